// Orientation and script detection.
#include "osdetect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <allheaders.h>

#include "blobs.h"
#include "blread.h"
#include "choices.h"
#include "errcode.h"
#include "ocrblock.h"
#include "photo_mask.h"
#include "polyblk.h"
#include "rule_lines.h"
#include "tab_vectors.h"
#include "tprintf.h"
#include "unicharset.h"
#include "zorvangelclass.h"

namespace zorvangel {

// Finds which way up a page lies and which script it is written in, by letting a sample of its
// blobs vote. The page is cleared of rule lines and photos, its blobs are filtered by size and
// shape, and each sampled blob is classified in four turns. OrientationDetector and ScriptDetector
// both add their votes to one shared OSResults, from which the verdict is derived again after each
// blob. Orientation has to be settled before script, because script scores are kept in a separate
// row for each orientation.
const char *ScriptDetector::korean_script_ = "Korean";
const char *ScriptDetector::japanese_script_ = "Japanese";
const char *ScriptDetector::fraktur_script_ = "Fraktur";

namespace {

// The single-precision value of 1.3, minus 1: how far ahead the best
// script must be for a confidence of 1.
constexpr double kScriptLead = 0.2999999523162842;
// A blob sample is at most this many times the least.
constexpr int kMostSampleFactor = 5;
// Detection never trusts a resolution below this.
constexpr int kLeastResolution = 70;
// Blobs lower than this are too small to tell their orientation.
constexpr int kLeastBlobHeight = 10;
// Blobs more elongated than this are not characters.
constexpr float kMostAspectRatio = 2.0f;

// A null or empty list allows every script.
bool ScriptAllowed(const std::vector<int> *allowed, int script_id) {
  if (allowed == nullptr || allowed->empty()) {
    return true;
  }
  return std::find(allowed->begin(), allowed->end(), script_id) != allowed->end();
}

// Script ids that have a place in the score rows.
bool ScriptInRange(int script_id) {
  return script_id >= 0 && script_id < kMaxNumberOfScripts;
}

// The best orientation id and its lead over the second of a score row;
// ties keep the lower id.
void BestOrientation(const float scores[4], OSVerdict *verdict) {
  // Scores of -1, -3, -5 and -4 give orientation 0 with a confidence of 2. Four equal scores give
  // orientation 0 with confidence 0.
  int best = 0;
  float best_score = scores[0];
  float second_score = -HUGE_VALF;
  for (int i = 1; i < 4; ++i) {
    if (scores[i] > best_score) {
      second_score = best_score;
      best_score = scores[i];
      best = i;
    } else if (scores[i] > second_score) {
      second_score = scores[i];
    }
  }
  verdict->orientation = best;
  verdict->orientation_confidence = best_score - second_score;
}

// The best script of a row of script scores, ids 1 on, and how far it is
// ahead of the second.
void BestScript(const float row[kMaxNumberOfScripts], OSVerdict *verdict) {
  // Slot 0 is left out of the contest, so the script reported is at least 1.
  int best = 1;
  int second = 2;
  if (row[second] > row[best]) {
    std::swap(best, second);
  }
  for (int j = 3; j < kMaxNumberOfScripts; ++j) {
    if (row[j] > row[best]) {
      second = best;
      best = j;
    } else if (row[j] > row[second]) {
      second = j;
    }
  }
  verdict->script = best;
  // A runner-up without votes can't be divided by, so the confidence is fixed at 2. Otherwise a
  // lead of 12 votes to 10 gives 0.2 / 0.3, about 0.67. A row with no votes ends here too, as
  // script 1.
  if (row[second] == 0.0f) {
    verdict->script_confidence = 2.0f;
  } else {
    verdict->script_confidence =
        static_cast<float>((static_cast<double>(row[best]) / row[second] - 1.0) / kScriptLead);
  }
}

void PrintScriptScores(const OSResults &results, int orientation_id) {
  for (int j = 0; j < kMaxNumberOfScripts; ++j) {
    const float score = results.script_scores[orientation_id][j];
    if (score == 0.0f) {
      continue;
    }
    const char *name = "NULL";
    if (results.charset != nullptr && j < results.charset->get_script_table_size()) {
      name = results.charset->get_script_from_script_id(j);
    }
    tprintf("%12s\t: %f\n", name, score);
  }
}

} // namespace

void OSResults::update_best_orientation() {
  BestOrientation(orientation_scores, &verdict);
}

// An orientation imposed from outside carries no evidence, so its confidence is zero. The script
// verdict is left alone and has to be updated separately.
void OSResults::set_best_orientation(int orientation_id) {
  verdict.orientation = orientation_id;
  verdict.orientation_confidence = 0.0f;
}

void OSResults::update_best_script(int orientation_id) {
  BestScript(script_scores[orientation_id], &verdict);
}

// Unlike update_best_script, this goes by script names and leaves the verdict unchanged. Common
// and NULL are no real scripts and can't win; without a character set, or with no other script in
// it, the answer is -1.
int OSResults::get_best_script(int orientation_id) const {
  if (charset == nullptr) {
    return -1;
  }
  // Bounds the ids by both the score row and the script table, since either may be the shorter.
  const int limit = std::min(kMaxNumberOfScripts, charset->get_script_table_size());
  int best = -1;
  for (int j = 0; j < limit; ++j) {
    const char *name = charset->get_script_from_script_id(j);
    if (std::strcmp(name, "Common") == 0 || std::strcmp(name, "NULL") == 0) {
      continue;
    }
    if (best < 0 || script_scores[orientation_id][j] > script_scores[orientation_id][best]) {
      best = j;
    }
  }
  return best;
}

void OSResults::print_scores() const {
  for (int i = 0; i < 4; ++i) {
    tprintf("Orientation id #%d", i);
    print_scores(i);
  }
}

void OSResults::print_scores(int orientation_id) const {
  PrintScriptScores(*this, orientation_id);
}

// Orientation scores are sums of logarithms and script scores are counts, so both can simply be
// added. The verdict does not add up and is worked out anew, orientation first because it selects
// the script row.
void OSResults::accumulate(const OSResults &other) {
  for (int i = 0; i < 4; ++i) {
    orientation_scores[i] += other.orientation_scores[i];
    for (int j = 0; j < kMaxNumberOfScripts; ++j) {
      script_scores[i][j] += other.script_scores[i][j];
    }
  }
  charset = other.charset;
  update_best_orientation();
  update_best_script(verdict.orientation);
}

OrientationDetector::OrientationDetector(const std::vector<int> *allowed_scripts,
                                         OSResults *results)
    : osr_(results), allowed_scripts_(allowed_scripts) {}

// Turns the readings of one blob in its four turns into shares and adds their logarithms to the
// running scores, as if multiplying the evidence of independent blobs. The return value is false
// on every path and carries no result.
bool OrientationDetector::detect_blob(BLOB_CHOICE_LIST *scores) {
  float blob_scores[4] = {};
  float total = 0.0f;
  for (int i = 0; i < 4; ++i) {
    BLOB_CHOICE_IT it(&scores[i]);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      if (!ScriptAllowed(allowed_scripts_, it.data()->script_id())) {
        continue;
      }
      // Certainty 0 becomes 1, certainty -10 becomes 0.5 and certainty -20 becomes 0. Only the
      // first allowed choice of a list is used.
      blob_scores[i] = static_cast<float>(1.0 + 0.05 * it.data()->certainty());
      break;
    }
    total += blob_scores[i];
  }
  // No evidence in any turn: the blob leaves the scores as they were.
  if (total == 0.0f) {
    return false;
  }
  int positive = 0;
  float least = 0.0f;
  for (float score : blob_scores) {
    if (score > 0.0f) {
      if (positive == 0 || score < least) {
        least = score;
      }
      ++positive;
    }
  }
  // With a single reading the others get half of it, or all four turns would look alike. A lone
  // 0.8 fills the rest with 0.4, the total is 2.0, and the shares are 0.4, 0.2, 0.2 and 0.2.
  if (positive == 1) {
    least /= 2.0f;
  }
  for (float &score : blob_scores) {
    // Blanks must be filled before the logarithm, which has no finite value at zero.
    if (score == 0.0f) {
      score = least;
      total += least;
    }
  }
  if (total == 0.0f) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    osr_->orientation_scores[i] += std::log(blob_scores[i] / total);
  }
  return false;
}

int OrientationDetector::get_orientation() {
  osr_->update_best_orientation();
  return osr_->verdict.orientation;
}

ScriptDetector::ScriptDetector(const std::vector<int> *allowed_scripts, OSResults *results,
                               Zorvangel *engine)
    : osr_(results), engine_(engine), allowed_scripts_(allowed_scripts) {
  // Works on the engine's own character set, so building a detector can enlarge its script table.
  // The ids returned may lie past the score rows, hence the ScriptInRange checks before they are
  // used as an index.
  UNICHARSET &set = engine->unicharset;
  katakana_id_ = set.add_script("Katakana");
  hiragana_id_ = set.add_script("Hiragana");
  han_id_ = set.add_script("Han");
  hangul_id_ = set.add_script("Hangul");
  japanese_id_ = set.add_script(japanese_script_);
  korean_id_ = set.add_script(korean_script_);
  latin_id_ = set.add_script("Latin");
  fraktur_id_ = set.add_script(fraktur_script_);
}

// For each of the four turns the blob gives one vote to its best script, provided no second script
// comes close. Related scripts then receive a share, so that Japanese and Korean can win although
// their characters are classified as kana, Hangul or Han.
void ScriptDetector::detect_blob(BLOB_CHOICE_LIST *scores) {
  for (int i = 0; i < 4; ++i) {
    if (scores[i].empty()) {
      continue;
    }
    bool seen[kMaxNumberOfScripts] = {};
    // Negative means that no choice has been taken yet; scores are negated certainties, which are
    // otherwise zero or more.
    float best_score = -1.0f;
    int count = 0;
    int best_script = -1;
    int best_font = -1;
    std::string best_text;
    BLOB_CHOICE_IT it(&scores[i]);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const BLOB_CHOICE &choice = *it.data();
      const int script = choice.script_id();
      // An id past the rows has no score entry to vote in.
      if (!ScriptInRange(script) || !ScriptAllowed(allowed_scripts_, script) || seen[script]) {
        continue;
      }
      seen[script] = true;
      const char *text = engine_->unicharset.id_to_unichar(choice.unichar_id());
      if (best_score < 0.0f) {
        best_score = -choice.certainty();
        count = 1;
        best_script = script;
        best_text = text;
        // The margin is 1.0. With the best certainty at -2, another script at -2.5 makes the blob
        // ambiguous, while one at -3.5 does not.
        best_font = choice.fontinfo_id();
      } else if (-choice.certainty() < best_score + 1.0f) {
        ++count;
      }
      // Digits are shared by many scripts, so looking for a rival would prove little; the scan
      // stops with the count it has.
      if (best_text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
        break;
      }
      if (count >= 2) {
        break;
      }
    }
    // Zero means no allowed script was found, two means a rival was too close; neither votes.
    if (count != 1) {
      continue;
    }
    float *row = osr_->script_scores[i];
    row[best_script] += 1.0f;
    const FontInfoTable &fonts = engine_->get_fontinfo_table();
    // The vote just given to Latin is taken back and goes to Fraktur when the font of the best
    // choice is a Fraktur one.
    if (best_script == latin_id_ && best_font >= 0 && best_font < fonts.size() &&
        fonts.get(best_font).is_fraktur()) {
      row[latin_id_] -= 1.0f;
      if (ScriptInRange(fraktur_id_)) {
        row[fraktur_id_] += 1.0f;
      }
    }
    if ((best_script == katakana_id_ || best_script == hiragana_id_) &&
        ScriptInRange(japanese_id_)) {
      row[japanese_id_] += 1.0f;
    }
    if (best_script == hangul_id_ && ScriptInRange(korean_id_)) {
      row[korean_id_] += 1.0f;
    }
    // Han characters occur in several scripts, so they feed both. Ten Hiragana, ten Katakana and
    // ten Han blobs give Han 10 and Korean 7, but Japanese 10 + 10 + 3 = 23.
    if (best_script == han_id_) {
      if (ScriptInRange(korean_id_)) {
        row[korean_id_] += 0.7f;
      }
      if (ScriptInRange(japanese_id_)) {
        row[japanese_id_] += 0.3f;
      }
    }
  }
}

// Besides answering, this writes the script verdict for the given orientation into the shared
// results. os_detect_blob calls it for that effect and ignores the answer.
bool ScriptDetector::must_stop(int orientation) {
  osr_->update_best_script(orientation);
  return osr_->verdict.script_confidence > 1.0f;
}

// Returns each index from 0 to n - 1 once, in an order whose early part is already spread over the
// whole range. For n = 5 three bits are used; the reversed counters 0, 4, 2, 6, 1, 5, 3, 7 lose
// those above 4 and leave 0, 4, 2, 1, 3.
std::vector<int> BitReversedOrder(int n) {
  std::vector<int> order;
  if (n <= 0) {
    return order;
  }
  int bits = 0;
  while ((1 << bits) < n) {
    ++bits;
  }
  order.reserve(n);
  for (int counter = 0; counter < (1 << bits); ++counter) {
    int reversed = 0;
    for (int b = 0; b < bits; ++b) {
      if ((counter >> b) & 1) {
        reversed |= 1 << (bits - 1 - b);
      }
    }
    if (reversed < n) {
      order.push_back(reversed);
    }
  }
  return order;
}

// Ids count quarter turns one way and degrees the other, so id 1 is 270 and id 3 is 90. An unknown
// id gives -1, which callers must not take for an angle.
int OrientationIdToValue(const int &id) {
  switch (id) {
    case 0:
      return 0;
    case 1:
      return 270;
    case 2:
      return 180;
    case 3:
      return 90;
    default:
      return -1;
  }
}

bool os_detect_blob(BLOBNBOX *bbox, OrientationDetector *o, ScriptDetector *s, OSResults *osr,
                    Zorvangel *engine) {
  // Both settings belong to the engine and stay changed after the return.
  engine->zorv_cn_matching.set_value(true);
  engine->zorv_bn_matching.set_value(false);
  C_BLOB *blob = bbox->cblob();
  std::unique_ptr<TBLOB> tblob(TBLOB::PolygonalCopy(engine->poly_allow_detailed_fx, blob));
  const TBOX box = tblob->bounding_box();
  if (box.width() <= 0 || box.height() <= 0) {
    // An empty box has no scale; such a blob cannot vote.
    return false;
  }
  const float x_mid = (box.left() + box.right()) * 0.5f;
  const float y_mid = (box.bottom() + box.top()) * 0.5f;
  // Each turn scales the side that becomes the height to 128. A box 64 wide and 32 high is scaled
  // by 4 upright or upside down and by 2 on its side.
  const float height_scale = 128.0f / box.height();
  const float width_scale = 128.0f / box.width();
  const FCOORD rotations[4] = {FCOORD(1.0f, 0.0f), FCOORD(0.0f, 1.0f), FCOORD(-1.0f, 0.0f),
                               FCOORD(0.0f, -1.0f)};
  // The origin is the middle of the edge that ends up at the bottom after the turn: the bottom
  // itself, then left, top and right. The turned blob therefore always stands on the baseline.
  const float x_origins[4] = {x_mid, static_cast<float>(box.left()), x_mid,
                              static_cast<float>(box.right())};
  const float y_origins[4] = {static_cast<float>(box.bottom()), y_mid,
                              static_cast<float>(box.top()), y_mid};
  const float scales[4] = {height_scale, width_scale, height_scale, width_scale};
  BLOB_CHOICE_LIST ratings[4];
  for (int i = 0; i < 4; ++i) {
    // Normalize changes the blob in place, so each turn starts from a fresh copy.
    TBLOB copy(*tblob);
    copy.Normalize(nullptr, &rotations[i], nullptr, x_origins[i], y_origins[i], scales[i],
                   scales[i], 0.0f, static_cast<float>(kBlnBaselineOffset), false, nullptr);
    engine->AdaptiveClassifier(&copy, &ratings[i]);
  }
  tblob.reset();
  o->detect_blob(ratings);
  s->detect_blob(ratings);
  // must_stop needs the row of the current best orientation, so this blob's orientation votes have
  // to be in before it is called.
  const int orientation = o->get_orientation();
  s->must_stop(orientation);
  (void)osr;
  for (BLOB_CHOICE_LIST &list : ratings) {
    list.clear();
  }
  return false;
}

// Returns how many blobs were sampled, or 0 when there are too few. With min_characters_to_try at
// 50, fewer than 25 blobs are skipped and at most 250 are used. The verdict is not updated on a
// skip.
int os_detect_blobs(const std::vector<int> *allowed_scripts, BLOBNBOX_CLIST *blob_list,
                    OSResults *osr, Zorvangel *engine) {
  OSResults local;
  if (osr == nullptr) {
    osr = &local;
  }
  // Borrowed from the engine, so the results must not be used for script names after the engine is
  // gone.
  osr->charset = &engine->unicharset;
  OrientationDetector o(allowed_scripts, osr);
  ScriptDetector s(allowed_scripts, osr, engine);
  const int least = engine->min_characters_to_try;
  const int most = kMostSampleFactor * least;
  const int n = blob_list->length();
  const int real_max = std::min(n, most);
  if (real_max < least / 2) {
    tprintf("Too few characters. Skipping this page\n");
    return 0;
  }
  std::vector<BLOBNBOX *> blobs;
  blobs.reserve(n);
  BLOBNBOX_C_IT it(blob_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    blobs.push_back(it.data());
  }
  // The order covers all n blobs although only real_max are used. Taking the first ones of the
  // list instead would sample just one end of the page.
  const std::vector<int> order = BitReversedOrder(n);
  for (int k = 0; k < real_max; ++k) {
    os_detect_blob(blobs[order[k]], &o, &s, osr, engine);
  }
  osr->update_best_orientation();
  osr->update_best_script(osr->verdict.orientation);
  return real_max;
}

int os_detect(TO_BLOCK_LIST *port_blocks, OSResults *osr, Zorvangel *engine) {
  BLOBNBOX_CLIST filtered;
  BLOBNBOX_C_IT filtered_it(&filtered);
  TO_BLOCK_IT block_it(port_blocks);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_BLOCK *to_block = block_it.data();
    const POLY_BLOCK *poly = to_block->block->pdblk.poly_block();
    // Blocks known to hold something other than text don't vote; a block without a polygon does.
    if (poly != nullptr && !poly->IsText()) {
      continue;
    }
    BLOBNBOX_IT blob_it(&to_block->blobs);
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *bbox = blob_it.data();
      const TBOX box = bbox->cblob()->bounding_box();
      if (box.null_box() || box.height() < kLeastBlobHeight) {
        continue;
      }
      const float width = box.width();
      const float height = box.height();
      // The larger of the two ratios catches both tall and flat blobs: 10 by 25 gives 2.5 and is
      // dropped. Empty boxes were skipped above, so neither side is zero.
      if (std::max(height / width, width / height) > kMostAspectRatio) {
        continue;
      }
      filtered_it.add_to_end(bbox);
    }
  }
  const int result = os_detect_blobs(nullptr, &filtered, osr, engine);
  // The blobs still belong to their blocks; only the links of this list are released.
  filtered.shallow_clear();
  return result;
}

// Needs the engine's binary image to be set. The file name serves to look for a zone file beside
// the page. Cleaning comes first and blob finding second, since lines and photos would otherwise
// yield blobs that vote.
int orientation_and_script_detection(const char *filename, OSResults *osr, Zorvangel *engine) {
  if (filename == nullptr) {
    throw std::logic_error("orientation detection needs the page's file name");
  }
  std::string name = ZoneFileBase(filename);
  ASSERT_HOST_MSG(engine->pix_binary() != nullptr, "zorv->pix_binary() != nullptr");
  Image pix = engine->pix_binary();
  const int width = pixGetWidth(pix);
  const int height = pixGetHeight(pix);
  BLOCK_LIST blocks;
  // Without zones the whole page becomes one block.
  if (!read_unlv_file(name, width, height, &blocks)) {
    FullPageBlock(width, height, &blocks);
  }
  ASSERT_HOST_MSG(pix != nullptr, "pix != nullptr");
  // An image that records no resolution reports 0 and lands here as well.
  int resolution = pixGetXRes(pix);
  if (resolution < kLeastResolution) {
    tprintf("Warning. Invalid resolution %d dpi. Using %d instead.\n", resolution,
            kLeastResolution);
    resolution = kLeastResolution;
  }
  int vertical_x = 0;
  int vertical_y = 1;
  TabVector_LIST v_lines;
  TabVector_LIST h_lines;
  LineFinder::FindAndRemoveLines(resolution, false, pix, &vertical_x, &vertical_y, nullptr,
                                 &v_lines, &h_lines);
  v_lines.clear();
  h_lines.clear();
  Image mask = ImageFind::FindImages(pix, nullptr);
  if (mask != nullptr) {
    // Writes into pix itself, so the photo pixels are gone before components are looked for.
    pixSubtract(pix, pix, mask);
    mask.destroy();
  }
  // Its entries point into blocks, which is declared earlier and therefore outlives it.
  TO_BLOCK_LIST port_blocks;
  engine->textord().find_components(pix, &blocks, &port_blocks);
  if (port_blocks.empty()) {
    engine->textord().find_components(pix, &blocks, &port_blocks);
  } else {
    engine->textord().filter_blobs(ICOORD(width, height), &port_blocks, true);
  }
  return os_detect(&port_blocks, osr, engine);
}

} // namespace zorvangel
