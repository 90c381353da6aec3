/*
 * Supplies the helper steps that a recognition pass applies to words, blocks, box-file texts and
 * page images. The functions keep no state between calls: results go into the WERD_RES, the page
 * or the lists handed in, or come back as a value. For fonts the order counts, as ChooseWordFonts
 * leaves a font and a vote count on a word and AssignPageFont then reads those votes across the
 * page and replaces the weak ones. The line-image helpers meet in the block's re_rotation, which
 * FindLineBlock uses to compare boxes in image coordinates and CutRectImage uses to cut a piece
 * and turn it upright.
 */
#include "pagepasses.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include <allheaders.h>

#include "ccstruct.h"
#include "errcode.h"
#include "polyblk.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The score of a run of words between two common word breaks.
struct RunScore {
  // Sum over the words of the run; a lower rating is the better one.
  float rating = 0.0f;
  // The worst certainty in the run. It starts at 0 and is only ever lowered, so a run is as
  // certain as its weakest word.
  float certainty = 0.0f;
  // Set when the run is empty or holds a word without a best choice; such a run can neither
  // replace the other nor be kept.
  bool bad = false;
  // Stays true only while each word that has a choice comes from a permuter in the accepted range.
  bool valid = true;
};

// Scores the half-open range [start, end). An empty range comes back bad and not valid, so a gap
// on one side loses to real words on the other.
RunScore ScoreRun(const PointerVector<WERD_RES> &words, int start, int end) {
  RunScore score;
  if (end <= start) {
    score.bad = true;
    score.valid = false;
    return score;
  }
  for (int i = start; i < end; ++i) {
    const WERD_CHOICE *choice = words[i]->best_choice;
    if (choice == nullptr) {
      // The loop goes on after a missing choice, but the bad flag already decides the comparison;
      // rating and certainty then cover only the remaining words.
      score.bad = true;
      continue;
    }
    score.rating += choice->rating();
    score.certainty = std::min(score.certainty, choice->certainty());
    // Only the dictionary-derived permuters count as valid words.
    if (choice->permuter() < PERM_USER_PATTERN || choice->permuter() > PERM_COMPOUND) {
      score.valid = false;
    }
  }
  return score;
}

// Past the end of the list this gives the smallest edge used here, so an exhausted list drops out
// of the max() in SelectBestWords.
int RightEdge(const PointerVector<WERD_RES> &words, int index) {
  return index < words.size() ? words[index]->word->bounding_box().right() : -INT32_MAX;
}

// Left edge of the word after index. With no such word it gives the largest edge, so a list at its
// last word cannot hold up a common break.
int NextLeftEdge(const PointerVector<WERD_RES> &words, int index) {
  return index + 1 < words.size() ? words[index + 1]->word->bounding_box().left() : INT32_MAX;
}

} // namespace

// Merges two segmentations of the same line, run by run, into best_words. Both lists must run left
// to right in the same coordinates, since breaks are found by comparing box edges. Winning words
// change owner, new_words ends up empty, and the result is the number of new words taken minus the
// number of old words kept.
int SelectBestWords(double rating_ratio, double certainty_margin, bool debug,
                    PointerVector<WERD_RES> *new_words, PointerVector<WERD_RES> *best_words) {
  PointerVector<WERD_RES> &best = *best_words;
  PointerVector<WERD_RES> &fresh = *new_words;
  std::vector<WERD_RES *> output;
  int kept = 0;
  int taken = 0;
  int b = 0;
  int n = 0;
  while (b < best.size() || n < fresh.size()) {
    const int start_b = b;
    const int start_n = n;
    while (b < best.size() || n < fresh.size()) {
      const int b_right = RightEdge(best, b);
      const int n_right = RightEdge(fresh, n);
      const int b_next = NextLeftEdge(best, b);
      const int n_next = NextLeftEdge(fresh, n);
      // A common break lies where both current words end before either list's next word begins.
      // With old words ending at 50 and 100, the second starting at 55, and one new word ending at
      // 100, 100 < 55 fails and b advances; then both lists are at their last word and the run is
      // two old words against one new.
      if (std::max(b_right, n_right) < std::min(b_next, n_next)) {
        break;
      }
      // The list whose current word ends further left advances, and an exhausted list leaves the
      // step to the other one, so each turn makes progress and neither index passes its size.
      if ((b_right < n_right && b < best.size()) || n == fresh.size()) {
        ++b;
      } else {
        ++n;
      }
    }
    // The indices stand on the last word of the run, so the exclusive end is one further, unless
    // the list was already used up.
    const int end_b = b < best.size() ? b + 1 : b;
    const int end_n = n < fresh.size() ? n + 1 : n;
    const RunScore old_run = ScoreRun(best, start_b, end_b);
    const RunScore new_run = ScoreRun(fresh, start_n, end_n);
    // A new run wins over a bad old one, or by being better in both measures, or as dictionary
    // words replacing non-dictionary ones within the tolerances. With a ratio of 1.1 and a margin
    // of 1, an old invalid run of rating 20 and certainty -5 loses to a valid one of 21 and -5.5,
    // as 21 < 22 and -5.5 > -6. Ties keep the old run.
    const bool new_better =
        !new_run.bad &&
        (old_run.bad ||
         (new_run.certainty > old_run.certainty && new_run.rating < old_run.rating) ||
         (!old_run.valid && new_run.valid &&
          static_cast<double>(new_run.rating) <
              static_cast<double>(old_run.rating) * rating_ratio &&
          static_cast<double>(new_run.certainty) >
              static_cast<double>(old_run.certainty) - certainty_margin));
    if (new_better) {
      for (int i = start_n; i < end_n; ++i) {
        output.push_back(fresh[i]);
        // The slot is emptied so that clearing the list later does not delete a word that now sits
        // in output. Moved slots are not read again, since b and n only go forward.
        fresh[i] = nullptr;
        ++taken;
      }
    } else if (!old_run.bad) {
      // Reached only when the old run has a choice for each word; if both runs are bad, neither is
      // moved and that stretch of the line is dropped.
      for (int i = start_b; i < end_b; ++i) {
        output.push_back(best[i]);
        best[i] = nullptr;
        ++kept;
      }
    }
    if (debug) {
      tprintf("%d new words %s than %d old words: r: %g v %g c: %g v %g valid dict: %d v %d\n",
              end_n - start_n, new_better ? "better" : "worse", end_b - start_b, new_run.rating,
              old_run.rating, new_run.certainty, old_run.certainty, new_run.valid ? 1 : 0,
              old_run.valid ? 1 : 0);
    }
    b = end_b;
    n = end_n;
  }
  // What was not moved is deleted with the lists' clearing.
  best.clear();
  // Between the clearing and this loop the chosen words are held by plain pointers alone, so
  // nothing that can leave the function belongs in between.
  for (WERD_RES *word : output) {
    best.push_back(word);
  }
  fresh.clear();
  return taken - kept;
}

// Deletes the file once: the path is cleared afterwards, so a second call does nothing. The result
// of the deletion is ignored.
void OwnedFile::Remove() {
  if (!path_.empty()) {
    std::remove(path_.c_str());
    path_.clear();
  }
}

// An empty list counts as acceptable, so a caller that needs at least one word has to check for
// that itself.
bool WordsAllAcceptable(const PointerVector<WERD_RES> &words) {
  for (int i = 0; i < words.size(); ++i) {
    if (words[i]->zorv_failed || !words[i]->zorv_accepted) {
      return false;
    }
  }
  return true;
}

// A block without a polygon has no type to test and is taken as text.
bool BlockHoldsText(const BLOCK &block) {
  const POLY_BLOCK *poly = block.pdblk.poly_block();
  return poly == nullptr || PTIsTextType(poly->isA());
}

// Strips the last extension only: "scans/page.tif" gives "scans/page", "a.b.tif" gives "a.b", and
// "scans.v2/page" stays whole because its dot comes before the slash. A null name gives an empty
// string.
std::string ZoneFileBase(const char *image_name) {
  std::string base = image_name != nullptr ? image_name : "";
  const size_t slash = base.find_last_of("/\\");
  const size_t dot = base.rfind('.');
  // A dot in a folder name is no extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    base.resize(dot);
  }
  return base;
}

// Peels the filled outline inwards one erosion at a time and watches the number of connected
// components in what is left of the image. The count rises as the ring breaks up and falls once it
// has gone, and the picture at that low point is returned as a new image. Null means that an image
// could not be made or that the count never fell.
Image RemoveEnclosingCircle(Image binary) {
  Image inverse = pixInvert(nullptr, binary);
  Image fill = pixCreateTemplate(binary);
  if (inverse == nullptr || fill == nullptr) {
    inverse.destroy();
    fill.destroy();
    return nullptr;
  }
  // Everything the border cannot reach through background: the shapes and
  // their enclosed insides.
  pixSetOrClearBorder(fill, 1, 1, 1, 1, PIX_SET);
  // The set border pixels are the seed and the inverted image is the mask, so the fill spreads
  // through background only. Being 4-connected, it cannot slip diagonally through an 8-connected
  // outline.
  pixSeedfillBinary(fill, fill, inverse, 4);
  pixInvert(fill, fill);
  inverse.destroy();
  int max_count = 0;
  int min_count = INT_MAX;
  Image best = nullptr;
  Image candidate = nullptr;
  for (int i = 1; i < 8; ++i) {
    candidate.destroy();
    pixErodeBrick(fill, fill, 3, 3);
    candidate = binary & fill;
    l_int32 count = 0;
    if (candidate == nullptr || pixCountConnComp(candidate, 8, &count) != 0) {
      break;
    }
    // A new maximum also resets the minimum, so a fall is measured from the latest peak. For
    // counts 5, 9, 3, 3 the peak moves to 9, the third image is saved at 3, and the fourth turn
    // ends the loop because 3 is no lower.
    if (i == 1 || count > max_count) {
      max_count = count;
      min_count = count;
    } else if (count < min_count) {
      best.destroy();
      best = candidate.copy();
      min_count = count;
    } else {
      break;
    }
  }
  candidate.destroy();
  fill.destroy();
  return best;
}

// Cuts the padded box out of the page image, turned so that the block's text stands as it does in
// block coordinates. The caller owns the result. revised_box is written even when null is
// returned; on success it describes the clipped area, turned back by the inverse rotation if the
// block is rotated.
ImageData *CutRectImage(Image page_image, const TBOX &box, const BLOCK &block, int padding,
                        TBOX *revised_box) {
  TBOX wbox = box;
  wbox.pad(padding, padding);
  *revised_box = wbox;
  const FCOORD rotation = block.re_rotation();
  // Quarter turns back to the image.
  int turns = 0;
  if (rotation.y() > 0.0f) {
    turns = 1;
  } else if (rotation.x() < 0.0f) {
    turns = 2;
  } else if (rotation.y() < 0.0f) {
    turns = 3;
  }
  // A box that overlaps the block is taken to be in the block's own coordinates and is turned to
  // the image; any other box is taken to refer to the image already.
  if (block.pdblk.bounding_box().major_overlap(*revised_box)) {
    revised_box->rotate(rotation);
  }
  if (page_image == nullptr) {
    return nullptr;
  }
  const int width = pixGetWidth(page_image);
  const int height = pixGetHeight(page_image);
  *revised_box &= TBOX(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  if (revised_box->null_box()) {
    return nullptr;
  }
  // Boxes here have y growing upwards while Leptonica counts rows from the top, so the top edge is
  // flipped: in an image 1000 high, a box from 860 to 900 starts at row 100 and is 40 rows high.
  Box *clip = boxCreate(revised_box->left(), height - revised_box->top(), revised_box->width(),
                        revised_box->height());
  Image piece = pixClipRectangle(page_image, clip, nullptr);
  boxDestroy(&clip);
  if (piece == nullptr) {
    return nullptr;
  }
  bool vertical = false;
  if (turns > 0) {
    Image turned = pixRotateOrth(piece, turns);
    piece.destroy();
    piece = turned;
  }
  // Shallow images are brought to 8 bits after the turn; deeper ones keep their depth.
  if (piece != nullptr && pixGetDepth(piece) < 8) {
    Image grey = pixConvertTo8(piece, false);
    piece.destroy();
    piece = grey;
  }
  if (piece == nullptr) {
    return nullptr;
  }
  if (turns > 0) {
    // Negating y gives the inverse rotation, so (0, 1) is undone by (0, -1). This must come after
    // the clipping, which needs image coordinates.
    revised_box->rotate(FCOORD(rotation.x(), -rotation.y()));
    vertical = turns == 1 || turns == 3;
  }
  return new ImageData(vertical, piece);
}

// Picks the text block with the largest overlap area. line_box must be in image coordinates; on a
// tie the earlier block stays, and null comes back when no text block has a major overlap.
BLOCK *FindLineBlock(const TBOX &line_box, BLOCK_LIST *blocks) {
  BLOCK *best_block = nullptr;
  int best_overlap = 0;
  BLOCK_IT b_it(blocks);
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    BLOCK *block = b_it.data();
    if (!BlockHoldsText(*block)) {
      continue;
    }
    // The rotation is applied to a copy of the box, so the block itself is unchanged.
    TBOX block_box = block->pdblk.bounding_box();
    block_box.rotate(block->re_rotation());
    if (block_box.major_overlap(line_box)) {
      const int overlap = block_box.intersection(line_box).area();
      if (overlap > best_overlap) {
        best_overlap = overlap;
        best_block = block;
      }
    }
  }
  return best_block;
}

// Splits box-file texts into half-open index ranges at the tab entries. Leading, trailing and
// doubled tabs make no empty lines: a, b, tab, tab, c gives (0, 2) and (4, 5).
std::vector<std::pair<int, int>> BoxFileLines(const std::vector<std::string> &texts) {
  std::vector<std::pair<int, int>> lines;
  const int count = static_cast<int>(texts.size());
  int start = 0;
  while (start < count && texts[start] == "\t") {
    ++start;
  }
  while (start < count) {
    int end = start;
    while (end < count && texts[end] != "\t") {
      ++end;
    }
    lines.emplace_back(start, end);
    start = end;
    while (start < count && texts[start] == "\t") {
      ++start;
    }
  }
  return lines;
}

// Adds up the font scores of the word's chosen blobs and stores the two best fonts with their vote
// counts. The word keeps pointers into fonts, so the table must outlive it and its entries must
// not move.
void ChooseWordFonts(const FontInfoTable &fonts, int forced_font_id, bool debug, WERD_RES *word) {
  // Words of the line recogniser have no pieces and no font scores.
  if (word->chopped_word == nullptr || fonts.size() == 0) {
    return;
  }
  ASSERT_HOST(word->best_choice != nullptr);
  // Font 0 cannot be forced, since 0 and below mean automatic choice. A forced font gets the
  // highest count, while an id beyond the table only prints an error and falls through to the
  // scoring.
  if (forced_font_id > 0) {
    if (forced_font_id < fonts.size()) {
      word->fontinfo = &fonts[forced_font_id];
      word->fontinfo2 = nullptr;
      word->fontinfo_id_count = INT8_MAX;
      word->fontinfo_id2_count = 0;
      return;
    }
    tprintf(
        "Error, invalid font ID provided: must be below %d.\n"
        "Falling back to font auto-detection.\n",
        fonts.size());
  }
  if (debug) {
    tprintf("Examining fonts in %s\n", word->best_choice->debug_string().c_str());
  }
  std::vector<int> totals(fonts.size(), 0);
  for (unsigned b = 0; b < word->best_choice->length(); ++b) {
    const BLOB_CHOICE *choice = word->GetBlobChoice(b);
    if (choice == nullptr) {
      continue;
    }
    for (const ScoredFont &font : choice->fonts()) {
      if (font.fontinfo_id >= 0 && font.fontinfo_id < fonts.size()) {
        totals[font.fontinfo_id] += font.score;
      }
    }
  }
  int font_id1 = -1;
  int font_id2 = -1;
  int score1 = 0;
  int score2 = 0;
  for (int f = 0; f < fonts.size(); ++f) {
    if (debug && totals[f] > 0) {
      tprintf("Font %s, total score = %d\n", fonts[f].name, totals[f]);
    }
    // The old leader moves down to second place before it is replaced. Strict comparisons keep the
    // lower id on a tie and leave fonts with a total of 0 out of both places.
    if (totals[f] > score1) {
      score2 = score1;
      font_id2 = font_id1;
      score1 = totals[f];
      font_id1 = f;
    } else if (totals[f] > score2) {
      score2 = totals[f];
      font_id2 = f;
    }
  }
  // With no scores at all the font is null, yet the first count is still 1 because of its lower
  // clamp, so test the pointer and not the count.
  word->fontinfo = font_id1 >= 0 ? &fonts[font_id1] : nullptr;
  word->fontinfo2 = font_id2 >= 0 ? &fonts[font_id2] : nullptr;
  // Counts are in perfect-score equivalents.
  word->fontinfo_id_count = static_cast<int8_t>(std::clamp(score1 / UINT16_MAX, 1, INT8_MAX));
  // The division truncates and the floor here is 0: a second total of 40000 gives 0 votes, though
  // fontinfo2 is still set.
  word->fontinfo_id2_count = static_cast<int8_t>(std::clamp(score2 / UINT16_MAX, 0, INT8_MAX));
  if (debug && score1 > 0) {
    if (word->fontinfo_id2_count > 0 && font_id2 >= 0) {
      tprintf("Word modal font=%s, score=%d, 2nd choice %s/%d\n", fonts[font_id1].name,
              word->fontinfo_id_count, fonts[font_id2].name, word->fontinfo_id2_count);
    } else {
      tprintf("Word modal font=%s, score=%d. No 2nd choice\n", fonts[font_id1].name,
              word->fontinfo_id_count);
    }
  }
}

// Finds the font with the most votes on the page and gives it to words whose own font has too
// little support. It needs the fonts and counts of the words to be set already, and changes
// nothing when there are no votes.
void AssignPageFont(int universal_font_count, PAGE_RES *page) {
  if (universal_font_count <= 0) {
    return;
  }
  STATS fonts(0, universal_font_count - 1);
  PAGE_RES_IT it(page);
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    const WERD_RES *word = it.word();
    if (word->fontinfo != nullptr) {
      fonts.add(word->fontinfo->engine_font_id, word->fontinfo_id_count);
    }
    if (word->fontinfo2 != nullptr) {
      fonts.add(word->fontinfo2->engine_font_id, word->fontinfo_id2_count);
    }
  }
  if (fonts.get_total() == 0) {
    return;
  }
  const int page_font_id = fonts.mode();
  const int8_t page_font_count =
      static_cast<int8_t>(std::min(fonts.pile_count(page_font_id), static_cast<int32_t>(INT8_MAX)));
  if (page_font_count == 0) {
    return;
  }
  const FontInfo *page_font = nullptr;
  // The histogram holds ids only, so the words are searched again for a FontInfo that carries the
  // winning id.
  for (it.restart_page(); it.word() != nullptr && page_font == nullptr; it.forward()) {
    const WERD_RES *word = it.word();
    if (word->fontinfo != nullptr && word->fontinfo->engine_font_id == page_font_id) {
      page_font = word->fontinfo;
    } else if (word->fontinfo2 != nullptr && word->fontinfo2->engine_font_id == page_font_id) {
      page_font = word->fontinfo2;
    }
  }
  ASSERT_HOST(page_font != nullptr);
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    WERD_RES *word = it.word();
    const int length =
        word->best_choice != nullptr ? static_cast<int>(word->best_choice->length()) : 0;
    const int count = word->fontinfo_id_count;
    // A word keeps its font if the votes equal its length, or, above three characters, reach three
    // quarters of it in integer arithmetic: 6 of 8 or 3 of 5 is enough, while a word of three
    // needs exactly 3.
    if (!(count == length || (length > 3 && count >= length * 3 / 4))) {
      word->fontinfo = page_font;
      // The low count marks the font as borrowed from the page and not voted for by the word
      // itself.
      word->fontinfo_id_count = 1;
    }
  }
}

// Decides for each word whether it is in small capitals, then has it set its script positions.
// Repeated-character words and words without a best choice are passed over.
void MarkScriptPositions(PAGE_RES *page) {
  PAGE_RES_IT it(page);
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    WERD_RES *word = it.word();
    if (word->word->flag(W_REP_CHAR) || word->best_choice == nullptr) {
      continue;
    }
    const WERD_CHOICE &choice = *word->best_choice;
    float height = word->x_height;
    // A height outside the range that the chosen characters allow is replaced by the middle of
    // that range.
    if (height < choice.min_x_height() || height > choice.max_x_height()) {
      height = (choice.min_x_height() + choice.max_x_height()) / 2.0f;
    }
    const float block_height = static_cast<float>(it.block()->block->x_height());
    const float small_cap = block_height * static_cast<float>(CCStruct::kXHeightCapRatio);
    // Half the gap between the two heights is the tolerance either way. If the ratio were 0.75, a
    // block height of 40 would give 30 with a tolerance of 5, so word heights from 25 to 35 would
    // pass.
    const float delta = (block_height - small_cap) / 2.0f;
    if (word->uch_set != nullptr && word->uch_set->script_has_xheight() &&
        small_cap - delta <= height && height <= small_cap + delta && choice.length() > 0) {
      int upper = 0;
      int lower = 0;
      for (unsigned i = 0; i < choice.length(); ++i) {
        const UNICHAR_ID id = choice.unichar_id(i);
        if (word->uch_set->get_isupper(id)) {
          ++upper;
        } else if (word->uch_set->get_islower(id)) {
          ++lower;
        }
      }
      // Digits and punctuation count on neither side, so a word without capitals is not marked.
      // The flag is only ever set here, not cleared.
      if (upper > 0 && lower == 0) {
        word->small_caps = true;
      }
    }
    word->SetScriptPositions();
  }
}

// Makes the whole word one character, the most frequent in its best choice, and sees that each
// existing choice list has an entry for it. The word is left unchanged if no list offers that
// character.
void FixRepeatedCharWord(WERD_RES *word) {
  WERD_CHOICE *choice = word->best_choice;
  if (choice == nullptr || choice->length() == 0 || word->ratings == nullptr) {
    return;
  }
  // Distinct characters in order of first appearance, with their counts.
  std::vector<std::pair<UNICHAR_ID, int>> counts;
  for (unsigned i = 0; i < choice->length(); ++i) {
    const UNICHAR_ID id = choice->unichar_id(i);
    auto found = std::find_if(counts.begin(), counts.end(),
                              [id](const std::pair<UNICHAR_ID, int> &c) { return c.first == id; });
    if (found == counts.end()) {
      counts.emplace_back(id, 1);
    } else {
      ++found->second;
    }
  }
  auto winner = counts.begin();
  for (auto c = counts.begin(); c != counts.end(); ++c) {
    // The strict comparison lets the character that appeared first win a tie.
    if (c->second > winner->second) {
      winner = c;
    }
  }
  const UNICHAR_ID best_id = winner->first;
  const BLOB_CHOICE *exemplar = nullptr;
  for (unsigned i = 0; i < choice->length(); ++i) {
    BLOB_CHOICE_LIST *answers = word->GetBlobChoices(static_cast<int>(i));
    if (answers == nullptr) {
      continue;
    }
    const BLOB_CHOICE *answer = FindMatchingChoice(best_id, answers);
    // The lowest rating is the best, so the exemplar is the classifier's strongest answer for this
    // character.
    if (answer != nullptr && (exemplar == nullptr || answer->rating() < exemplar->rating())) {
      exemplar = answer;
    }
  }
  if (exemplar == nullptr) {
    tprintf("Failed to find a choice for %s, occurring %d times\n",
            word->uch_set->debug_str(best_id).c_str(), winner->second);
    return;
  }
  // The exemplar may sit in a list that gets a copy inserted; copy it first.
  const BLOB_CHOICE best_answer(*exemplar);
  // Set only now that an exemplar is certain, so a failed attempt does not mark the word as done.
  word->done = true;
  for (unsigned i = 0; i < choice->length(); ++i) {
    BLOB_CHOICE_LIST *answers = word->GetBlobChoices(static_cast<int>(i));
    if (answers != nullptr && FindMatchingChoice(best_id, answers) == nullptr) {
      BLOB_CHOICE_IT a_it(answers);
      a_it.move_to_first();
      // The copy goes in ahead of the list's first entry, and the list takes ownership of it.
      a_it.add_before_then_move(new BLOB_CHOICE(best_answer));
    }
    choice->set_unichar_id(best_id, i);
  }
  // The reject map is started afresh at the word's length, since its characters may just have
  // changed.
  word->reject_map.initialise(static_cast<uint16_t>(choice->length()));
}

// Builds a choice from the labels in correct_text, one character per piece; the caller owns it.
// Ids are looked up in charset while the choice carries word.uch_set, so both must number the
// characters alike.
WERD_CHOICE *TruthChoice(const WERD_RES &word, const UNICHARSET &charset) {
  const int count = static_cast<int>(word.correct_text.size());
  auto *choice = new WERD_CHOICE(word.uch_set, count);
  for (int i = 0; i < count; ++i) {
    const std::string &text = word.correct_text[i];
    // Only the first space-separated token is the label: " A 10 20" gives "A". Blank texts and
    // tokens not in charset keep the invalid id.
    const size_t start = text.find_first_not_of(' ');
    UNICHAR_ID id = INVALID_UNICHAR_ID;
    if (start != std::string::npos) {
      const size_t end = text.find(' ', start);
      const std::string token =
          text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (charset.contains_unichar(token.c_str())) {
        id = charset.unichar_to_id(token.c_str());
      }
    }
    // An unlabelled piece keeps its blob count so the choice covers the word.
    const int blobs = i < static_cast<int>(word.best_state.size()) ? word.best_state[i] : 1;
    choice->append_unichar_id(id, blobs, 0.0f, 0.0f);
  }
  return choice;
}

} // namespace zorvangel
