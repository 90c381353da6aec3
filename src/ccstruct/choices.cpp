/*
 * Keeps recognition results at two levels: scored answers for single characters, and whole words
 * built as a row of slots, one per character. Each slot's state is the number of blob pieces its
 * character covers, and running sums of the states lead from a character to its pieces in
 * SetScriptPositions and to its cell of the ratings matrix in MatrixCoord. Edits to a word
 * therefore have to keep the states in step with the blobs they describe. Appending and joining
 * add up ratings and keep the lowest certainty. Ids are looked up in the character set the word
 * points to but does not own, so the set must outlive the word.
 */
#include "choices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blobs.h"
#include "errcode.h"
#include "normalis.h"
#include "rect.h"
#include "tprintf.h"

namespace zorvangel {

// How far, in baseline-normalised units, a character must sit below its
// usual place to be a subscript or above it to be a superscript, and the
// bottom at or under which it is a drop capital.
constexpr int kMinSubscriptOffset = 20;
constexpr int kMinSuperscriptOffset = 20;
constexpr int kMaxDropCapBottom = -128;

const char *ScriptPosToString(ScriptPos position) {
  switch (position) {
    case SP_NORM:
      return "NORM";
    case SP_SUB:
      return "SUB";
    case SP_SUPER:
      return "SUPER";
    case SP_DROPC:
      return "DROPC";
  }
  // Reached only by a value outside the enumeration, since each named position returns above.
  return "SP_UNKNOWN";
}

// ---- BLOB_CHOICE

BLOB_CHOICE::BLOB_CHOICE()
    : unichar_id_(UNICHARSET::UNICHAR_SPACE),
      fontinfo_id_(-1),
      fontinfo_id2_(-1),
      rating_(10.0f),
      certainty_(-1.0f),
      script_id_(-1),
      min_xheight_(0.0f),
      max_xheight_(0.0f),
      yshift_(0.0f),
      classifier_(CLASSIFIER_FAKE) {}

// Both font ids stay at -1, meaning no font, until assign_fonts finds one with a score above 0.
BLOB_CHOICE::BLOB_CHOICE(int src_unichar_id, float src_rating, float src_cert, int src_script_id,
                         float min_xheight, float max_xheight, float yshift, BlobChoiceClassifier c)
    : unichar_id_(src_unichar_id),
      fontinfo_id_(-1),
      fontinfo_id2_(-1),
      rating_(src_rating),
      certainty_(src_cert),
      script_id_(src_script_id),
      min_xheight_(min_xheight),
      max_xheight_(max_xheight),
      yshift_(yshift),
      classifier_(c) {}

// The link base is built fresh rather than copied, and the assignment below fills in the fields,
// so there is one list of fields to maintain.
BLOB_CHOICE::BLOB_CHOICE(const BLOB_CHOICE &other) : ELIST_LINK() {
  *this = other;
}

BLOB_CHOICE &BLOB_CHOICE::operator=(const BLOB_CHOICE &other) {
  // The link base's own assignment leaves the link alone; a choice that is
  // assigned to must not be in a list.
  if (&other == this) {
    return *this;
  }
  // Fields are copied by hand so that the link stays out of it; a new member has to be added here
  // too, or both kinds of copy lose it.
  unichar_id_ = other.unichar_id_;
  fonts_ = other.fonts_;
  fontinfo_id_ = other.fontinfo_id_;
  fontinfo_id2_ = other.fontinfo_id2_;
  rating_ = other.rating_;
  certainty_ = other.certainty_;
  script_id_ = other.script_id_;
  matrix_cell_ = other.matrix_cell_;
  min_xheight_ = other.min_xheight_;
  max_xheight_ = other.max_xheight_;
  yshift_ = other.yshift_;
  classifier_ = other.classifier_;
  return *this;
}

// One pass keeps the two highest scores seen so far. Scores 300, 500, 400 make the first font
// best, then the second best with the first as runner-up, then the third the runner-up, because
// 400 beats 300. A later font that ties with the best can still become second. Ids are narrowed to
// 16 bits, so they have to fit in that range.
void BLOB_CHOICE::assign_fonts(const std::vector<ScoredFont> &fonts) {
  fonts_ = fonts;
  int best_score = 0;
  int second_score = 0;
  fontinfo_id_ = -1;
  fontinfo_id2_ = -1;
  for (const ScoredFont &font : fonts_) {
    if (font.score > best_score) {
      fontinfo_id2_ = fontinfo_id_;
      second_score = best_score;
      fontinfo_id_ = static_cast<int16_t>(font.fontinfo_id);
      best_score = font.score;
    } else if (font.score > second_score) {
      fontinfo_id2_ = static_cast<int16_t>(font.fontinfo_id);
      second_score = font.score;
    }
  }
}

bool BLOB_CHOICE::PosAndSizeAgree(const BLOB_CHOICE &other, float x_height, bool debug) const {
  float baseline_diff = std::fabs(yshift() - other.yshift());
  // Baselines may differ by a sixteenth of the x-height at most: with an x_height of 128, a shift
  // difference of 8 still passes.
  if (baseline_diff > 0.0625 * x_height) {
    if (debug) {
      tprintf("Baseline diff %g for %d v %d\n", baseline_diff, unichar_id_, other.unichar_id_);
    }
    return false;
  }
  double this_range = max_xheight() - min_xheight();
  double other_range = other.max_xheight() - other.min_xheight();
  double denominator = std::min(this_range, other_range);
  // The overlap is measured against the narrower range, held to at least 1 so that an empty range
  // cannot divide by zero, and otherwise to at most an eighth of the x-height so that wide ranges
  // need not overlap by half. For [100,120] and [110,140] at x_height 128, the narrower range of
  // 20 is cut to 16, and the overlap of 10 gives 0.625, which agrees. Ranges that do not meet give
  // a negative value and fail.
  if (denominator < 1.0) {
    denominator = 1.0;
  } else if (denominator > 0.125 * x_height) {
    denominator = 0.125 * x_height;
  }
  double overlap = (std::min(max_xheight(), other.max_xheight()) -
                    std::max(min_xheight(), other.min_xheight())) /
                   denominator;
  if (debug) {
    tprintf("PosAndSize for %d v %d: bl diff = %g, ranges %g, %g / %g ->%g\n", unichar_id_,
            other.unichar_id_, baseline_diff, this_range, other_range, denominator, overlap);
  }
  return overlap >= 0.5;
}

void BLOB_CHOICE::print(const UNICHARSET *unicharset) const {
  std::string text = unicharset != nullptr ? unicharset->debug_str(unichar_id_) : "";
  tprintf("r%.2f c%.2f x[%g,%g]: %d %s", rating_, certainty_, min_xheight_, max_xheight_,
          unichar_id_, text.c_str());
}

// Walks the list from the front and hands back the element itself, not a copy; it stays linked in
// the list, so changes made through the pointer show there.
BLOB_CHOICE *FindMatchingChoice(UNICHAR_ID char_id, BLOB_CHOICE_LIST *bc_list) {
  BLOB_CHOICE_IT choice_it(bc_list);
  for (choice_it.mark_cycle_pt(); !choice_it.cycled_list(); choice_it.forward()) {
    if (choice_it.data()->unichar_id() == char_id) {
      return choice_it.data();
    }
  }
  return nullptr;
}

void print_ratings_list(const char *msg, BLOB_CHOICE_LIST *ratings,
                        const UNICHARSET &current_unicharset) {
  if (ratings->empty()) {
    tprintf("%s:<none>\n", msg);
    return;
  }
  if (*msg != '\0') {
    tprintf("%s\n", msg);
  }
  BLOB_CHOICE_IT c_it(ratings);
  for (c_it.mark_cycle_pt(); !c_it.cycled_list(); c_it.forward()) {
    c_it.data()->print(&current_unicharset);
    // BLOB_CHOICE::print ends without a newline, so one is written between entries here and the
    // last entry gets its own after the loop.
    if (!c_it.at_last()) {
      tprintf("\n");
    }
  }
  tprintf("\n");
  fflush(stdout);
}

// ---- WERD_CHOICE

const float WERD_CHOICE::kBadRating = 100000.0f;

// The order must follow PermuterType, since the code is the index. A type added there without a
// name here would leave a null pointer at the end of the table.
const char *const kPermuterTypeNames[NUM_PERMUTER_TYPES] = {
    "None",
    "Punctuation",
    "Top Choice",
    "Top Lower Case",
    "Top Upper Case",
    "Ngram",
    "Number",
    "User Pattern",
    "System Dictionary",
    "Document Dictionary",
    "User Dictionary",
    "Frequent Words Dictionary",
    "Compound",
};

const char *WERD_CHOICE::permuter_name(uint8_t permuter) {
  // Codes past the table do not occur; answer the first name rather than
  // read beyond it.
  return permuter < NUM_PERMUTER_TYPES ? kPermuterTypeNames[permuter] : kPermuterTypeNames[0];
}

WERD_CHOICE::WERD_CHOICE(const UNICHARSET *unicharset) : unicharset_(unicharset) {
  init(8);
}

// A reserve of 0 or less makes a word with no slots, which is still usable because
// append_unichar_id grows it on demand.
WERD_CHOICE::WERD_CHOICE(const UNICHARSET *unicharset, int reserved) : unicharset_(unicharset) {
  init(reserved > 0 ? static_cast<unsigned>(reserved) : 0);
}

// The text counts as encoded only if the encoder consumed all of the cleaned string; a partial
// encoding yields the bad word, not a shortened one.
WERD_CHOICE::WERD_CHOICE(const char *src_string, const UNICHARSET &unicharset)
    : unicharset_(&unicharset) {
  std::string cleaned = UNICHARSET::CleanupString(src_string);
  std::vector<UNICHAR_ID> encoding;
  std::vector<char> lengths;
  unsigned encoded_length = 0;
  if (unicharset.encode_string(cleaned.c_str(), true, &encoding, &lengths, &encoded_length) &&
      encoded_length == cleaned.size()) {
    // The lengths become a string with one byte per character, the form init expects. init counts
    // characters with strlen, so a length of 0 would end the string early.
    std::string src_lengths(lengths.begin(), lengths.end());
    init(cleaned.c_str(), src_lengths.c_str(), 0.0f, 0.0f, PERM_NONE);
  } else {
    init(8);
    // Has to follow init, which would otherwise overwrite the bad rating and certainty with its
    // own defaults.
    set_bad();
  }
}

// init allocates exactly enough slots for the assignment and also sets the fields the assignment
// leaves alone, such as the script-order flag, to their defaults.
WERD_CHOICE::WERD_CHOICE(const WERD_CHOICE &word) : ELIST_LINK(), unicharset_(word.unicharset_) {
  init(word.length());
  *this = word;
}

// The only place besides init that changes the slot count; reserved_ must equal slots_.size(),
// because the growth checks look at reserved_ alone. Slots that remain keep their contents.
void WERD_CHOICE::resize_slots(unsigned reserved) {
  reserved_ = reserved;
  slots_.resize(reserved);
}

// Drops the characters and resets the scores. Certainty starts at FLT_MAX so that the first
// appended character's certainty wins the minimum. The text caches need no reset, since they are
// rebuilt at each request.
void WERD_CHOICE::init(unsigned reserved) {
  slots_.assign(reserved, Slot());
  reserved_ = reserved;
  length_ = 0;
  adjust_factor_ = 1.0f;
  rating_ = 0.0f;
  certainty_ = FLT_MAX;
  min_x_height_ = 0.0f;
  max_x_height_ = FLT_MAX;
  permuter_ = PERM_NONE;
  unichars_in_script_order_ = false;
  dangerous_ambig_found_ = false;
}

// Fills the word from text cut up by src_lengths, one byte count per character, or one byte per
// character when it is null. "abc" with lengths 1 and 2 gives two characters, "a" and "bc". The id
// lookup needs unicharset_ to be set already.
void WERD_CHOICE::init(const char *src_string, const char *src_lengths, float src_rating,
                       float src_certainty, uint8_t src_permuter) {
  int src_string_len = static_cast<int>(strlen(src_string));
  if (src_string_len == 0) {
    init(8);
  } else {
    unsigned count = src_lengths != nullptr ? static_cast<unsigned>(strlen(src_lengths))
                                            : static_cast<unsigned>(src_string_len);
    init(count);
    length_ = count;
    int offset = 0;
    for (unsigned i = 0; i < count; ++i) {
      int unichar_length = src_lengths != nullptr ? src_lengths[i] : 1;
      // A lengths string that runs past the text would read beyond it.
      unichar_length = std::max(0, std::min(unichar_length, src_string_len - offset));
      slots_[i].unichar_id = unicharset_->unichar_to_id(src_string + offset, unichar_length);
      // Nothing is known here about the blobs, so each character is taken to cover one piece.
      slots_[i].state = 1;
      slots_[i].certainty = src_certainty;
      offset += unichar_length;
    }
  }
  // Set after the inner init in both branches, so an empty text also ends up with the caller's
  // scores and permuter.
  adjust_factor_ = 1.0f;
  rating_ = src_rating;
  certainty_ = src_certainty;
  permuter_ = src_permuter;
  dangerous_ambig_found_ = false;
}

void WERD_CHOICE::double_the_size() {
  // Zero has to be a special case: doubling it would leave it at zero, and the loops in the
  // assignment operators that grow until there is room would never end.
  resize_slots(reserved_ == 0 ? 1 : 2 * reserved_);
}

// The rating is added to the word's and the certainty lowers the word's if it is smaller.
// Appending (1.5, -1) and then (2.0, -3) to a fresh word gives rating 3.5 and certainty -3.
void WERD_CHOICE::append_unichar_id(UNICHAR_ID unichar_id, int blob_count, float rating,
                                    float certainty) {
  if (length_ == reserved_) {
    double_the_size();
  }
  slots_[length_].unichar_id = unichar_id;
  slots_[length_].state = blob_count;
  slots_[length_].certainty = certainty;
  slots_[length_].script_pos = SP_NORM;
  ++length_;
  rating_ += rating;
  certainty_ = std::min(certainty_, certainty);
}

// Overwrites a slot that must already exist, so index has to be below reserved_. The length is not
// changed either; a caller filling slots this way sets it separately.
void WERD_CHOICE::set_blob_choice(unsigned index, int blob_count, const BLOB_CHOICE *blob_choice) {
  slots_[index].unichar_id = blob_choice->unichar_id();
  slots_[index].script_pos = SP_NORM;
  slots_[index].state = blob_count;
  slots_[index].certainty = blob_choice->certainty();
}

// Removes num characters from start on while keeping the total of the states, so the word still
// spans the same blobs. States 2, 1, 3 without the middle character become 3, 3, and without the
// first also 3, 3, since pieces go to the left neighbour if there is one and else to the right.
// Removing every character leaves no one to take them. The word's rating and certainty stay as
// they were.
void WERD_CHOICE::remove_unichar_ids(unsigned start, int num) {
  ASSERT_HOST(start + num <= length_);
  // The removed characters' pieces go to a neighbour.
  for (int i = 0; i < num; ++i) {
    if (start > 0) {
      slots_[start - 1].state += slots_[start + i].state;
    } else if (start + num < length_) {
      slots_[start + num].state += slots_[start + i].state;
    }
  }
  // Closes the gap only after the pieces were handed over, because this shift overwrites the
  // removed slots and their states.
  for (unsigned i = start; i + num < length_; ++i) {
    slots_[i].unichar_id = slots_[i + num].unichar_id;
    slots_[i].script_pos = slots_[i + num].script_pos;
    slots_[i].state = slots_[i + num].state;
    slots_[i].certainty = slots_[i + num].certainty;
  }
  length_ -= num;
}

// Swaps ids from both ends inwards, replacing each by its mirror, as for brackets whose direction
// flips with the reading order. Only the ids move; states, certainties and script positions stay
// in their slots.
void WERD_CHOICE::reverse_and_mirror_unichar_ids() {
  for (unsigned i = 0; i < length_ / 2; ++i) {
    UNICHAR_ID tmp = slots_[i].unichar_id;
    slots_[i].unichar_id = unicharset_->get_mirror(slots_[length_ - 1 - i].unichar_id);
    slots_[length_ - 1 - i].unichar_id = unicharset_->get_mirror(tmp);
  }
  // With an odd length the loop stops short of the middle character, which keeps its place but
  // still needs mirroring: of 5 characters the loop handles two pairs and this handles index 2.
  if (length_ % 2 != 0) {
    slots_[length_ / 2].unichar_id = unicharset_->get_mirror(slots_[length_ / 2].unichar_id);
  }
}

// Adds a piece to the character that covers the zero-based blob_position, after that blob was cut
// in two. With states 2, 3 and position 2, the running total 2 is not above 2 but 5 is, so the
// second state becomes 4. A position past the last piece changes nothing.
void WERD_CHOICE::UpdateStateForSplit(int blob_position) {
  int total_chunks = 0;
  for (unsigned i = 0; i < length_; ++i) {
    total_chunks += slots_[i].state;
    if (total_chunks > blob_position) {
      ++slots_[i].state;
      return;
    }
  }
}

void WERD_CHOICE::SetAllScriptPositions(ScriptPos position) {
  for (unsigned i = 0; i < length_; ++i) {
    slots_[i].script_pos = position;
  }
}

ScriptPos WERD_CHOICE::ScriptPositionOf(bool print_debug, const UNICHARSET &unicharset,
                                        const TBOX &blob_box, UNICHAR_ID unichar_id) {
  ScriptPos retval = SP_NORM;
  int top = blob_box.top();
  int bottom = blob_box.bottom();
  int min_bottom, max_bottom, min_top, max_top;
  unicharset.get_top_bottom(unichar_id, &min_bottom, &max_bottom, &min_top, &max_top);

  // The limits come from the range in which this character usually lies. With min_top 180 and
  // max_bottom 70, a subscript must have its top below 160, and a superscript its bottom above 90.
  int sub_thresh_top = min_top - kMinSubscriptOffset;
  int sub_thresh_bot = kBlnBaselineOffset - kMinSubscriptOffset;
  int sup_thresh_bot = max_bottom + kMinSuperscriptOffset;
  // The drop capital is tested first, as a box that low could pass for a subscript as well. A
  // subscript needs both its top and bottom low, so a letter with a mere descender is not taken
  // for one.
  if (bottom <= kMaxDropCapBottom) {
    retval = SP_DROPC;
  } else if (top < sub_thresh_top && bottom < sub_thresh_bot) {
    retval = SP_SUB;
  } else if (bottom > sup_thresh_bot) {
    retval = SP_SUPER;
  }

  if (print_debug) {
    const char *pos = ScriptPosToString(retval);
    tprintf(
        "%s Character %s[bot:%d top: %d]  bot_range[%d,%d]  top_range[%d, %d] "
        "sub_thresh[bot:%d top:%d]  sup_thresh_bot %d\n",
        pos, unicharset.id_to_unichar(unichar_id), bottom, top, min_bottom, max_bottom, min_top,
        max_top, sub_thresh_bot, sub_thresh_top, sup_thresh_bot);
  }
  return retval;
}

void WERD_CHOICE::SetScriptPositions(bool small_caps, TWERD *word, int debug) {
  for (unsigned i = 0; i < length_; ++i) {
    slots_[i].script_pos = SP_NORM;
  }
  // The states can only assign blobs to characters if they add up to the blob count; if not, all
  // positions stay normal as reset above.
  if (word->blobs.empty() || word->NumBlobs() != TotalOfStates()) {
    return;
  }

  int position_counts[4] = {0, 0, 0, 0};
  const unsigned num_blobs = word->NumBlobs();
  unsigned chunk_index = 0;
  for (unsigned blob_index = 0; blob_index < length_; ++blob_index) {
    int uni_id = unichar_id(blob_index);
    // A character of no pieces has the empty box; the walk never passes
    // the last blob.
    int pieces = slots_.empty() ? 1 : std::max(slots_[blob_index].state, 0);
    TBOX blob_box;
    for (int i = 0; i < pieces && chunk_index < num_blobs; ++i, ++chunk_index) {
      blob_box += word->blobs[chunk_index]->bounding_box();
    }
    slots_[blob_index].script_pos = ScriptPositionOf(false, *unicharset_, blob_box, uni_id);
    // With small_caps set, subscript and superscript verdicts are dropped and only a drop capital
    // stands.
    if (small_caps && slots_[blob_index].script_pos != SP_DROPC) {
      slots_[blob_index].script_pos = SP_NORM;
    }
    ++position_counts[slots_[blob_index].script_pos];
  }
  // Most characters sub- or superscript means the baseline was wrong.
  if (4 * position_counts[SP_SUB] > 3 * static_cast<int>(length_) ||
      4 * position_counts[SP_SUPER] > 3 * static_cast<int>(length_)) {
    if (debug >= 2) {
      tprintf(
          "Most characters of %s are subscript or superscript.\n"
          "That seems wrong, so I'll assume we got the baseline wrong\n",
          text_string().c_str());
    }
    // Takes back both kinds, whichever one passed the limit of three quarters; drop capitals stay.
    // Of 8 characters 7 are needed, since 4 * 6 is not above 3 * 8. The counts are updated along
    // the way because the debug test below reads them.
    for (unsigned i = 0; i < length_; ++i) {
      ScriptPos sp = slots_[i].script_pos;
      if (sp == SP_SUB || sp == SP_SUPER) {
        ASSERT_HOST(position_counts[sp] > 0);
        --position_counts[sp];
        ++position_counts[SP_NORM];
        slots_[i].script_pos = SP_NORM;
      }
    }
  }

  // Level 1 reports only words with a character out of the normal position, and only those
  // characters; level 2 reports everything.
  if ((debug >= 1 && position_counts[SP_NORM] < static_cast<int>(length_)) || debug >= 2) {
    tprintf("SetScriptPosition on %s\n", text_string().c_str());
    unsigned chunk = 0;
    for (unsigned blob_index = 0; blob_index < length_; ++blob_index) {
      if ((debug >= 2 || slots_[blob_index].script_pos != SP_NORM) && chunk < num_blobs) {
        TBLOB *tblob = word->blobs[chunk];
        ScriptPositionOf(true, *unicharset_, tblob->bounding_box(), unichar_id(blob_index));
      }
      // Advances for characters that are not printed too, so that chunk stays at the first piece
      // of the next one.
      chunk += slots_.empty() ? 1 : std::max(slots_[blob_index].state, 0);
    }
  }
}

bool WERD_CHOICE::contains_unichar_id(UNICHAR_ID unichar_id) const {
  for (unsigned i = 0; i < length_; ++i) {
    if (slots_[i].unichar_id == unichar_id) {
      return true;
    }
  }
  return false;
}

bool WERD_CHOICE::has_rtl_unichar_id() const {
  for (unsigned i = 0; i < length_; ++i) {
    UNICHAR_ID id = slots_[i].unichar_id;
    // An invalid id has no direction to look up, so it is passed over and the search goes on.
    if (id == INVALID_UNICHAR_ID) {
      continue;
    }
    UNICHARSET::Direction dir = unicharset_->get_direction(id);
    if (dir == UNICHARSET::U_RIGHT_TO_LEFT || dir == UNICHARSET::U_RIGHT_TO_LEFT_ARABIC) {
      return true;
    }
  }
  return false;
}

unsigned WERD_CHOICE::TotalOfStates() const {
  unsigned total_chunks = 0;
  for (unsigned i = 0; i < length_; ++i) {
    total_chunks += slots_[i].state;
  }
  return total_chunks;
}

// With states 2, 1, 3, character 0 covers pieces 0 to 1 and gets (0, 1), and character 2 starts
// after 3 pieces and gets (3, 5).
MATRIX_COORD WERD_CHOICE::MatrixCoord(unsigned index) const {
  int col = 0;
  for (unsigned i = 0; i < index; ++i) {
    col += slots_[i].state;
  }
  int row = col + slots_[index].state - 1;
  return MATRIX_COORD(col, row);
}

// A missing list is created and stored in the matrix, so this can change ratings although the word
// is const. The states must describe the same pieces that the matrix is indexed by, or the wrong
// cell is used.
BLOB_CHOICE_LIST *WERD_CHOICE::blob_choices(unsigned index, MATRIX *ratings) const {
  MATRIX_COORD coord = MatrixCoord(index);
  BLOB_CHOICE_LIST *result = ratings->get(coord.col, coord.row);
  if (result == nullptr) {
    result = new BLOB_CHOICE_LIST;
    ratings->put(coord.col, coord.row, result);
  }
  return result;
}

// Gives a half-open range: for the five characters of "(ab)." start is 1 and end is 3. Punctuation
// inside the word stays, and an invalid id stops the trimming. A word of nothing but punctuation
// gives an empty range at its end.
void WERD_CHOICE::punct_stripped(unsigned *start, unsigned *end) const {
  *start = 0;
  *end = length_;
  while (*start < length_ && slots_[*start].unichar_id != INVALID_UNICHAR_ID &&
         unicharset_->get_ispunctuation(slots_[*start].unichar_id)) {
    ++*start;
  }
  while (*end > *start && slots_[*end - 1].unichar_id != INVALID_UNICHAR_ID &&
         unicharset_->get_ispunctuation(slots_[*end - 1].unichar_id)) {
    --*end;
  }
}

// Trims superscript digits, such as footnote marks, from both ends; a superscript that is not a
// digit stops the trimming. The tail goes first and bounds the second loop, so a word made up of
// superscript digits gives 0 and 0.
void WERD_CHOICE::GetNonSuperscriptSpan(int *pstart, int *pend) const {
  int end = static_cast<int>(length_);
  while (end > 0 && unicharset_->get_isdigit(slots_[end - 1].unichar_id) &&
         BlobPosition(end - 1) == SP_SUPER) {
    --end;
  }
  int start = 0;
  while (start < end && unicharset_->get_isdigit(slots_[start].unichar_id) &&
         BlobPosition(start) == SP_SUPER) {
    ++start;
  }
  *pstart = start;
  *pend = end;
}

// Copies ids, states and certainties of the range from start up to but not including end; a
// reversed range gives an empty word. Slots hold no rating, so the copy's rating is 0, while its
// certainty is the lowest in the range. Script positions come out normal.
WERD_CHOICE WERD_CHOICE::shallow_copy(unsigned start, unsigned end) const {
  ASSERT_HOST(start <= length_);
  ASSERT_HOST(end <= length_);
  if (end < start) {
    end = start;
  }
  WERD_CHOICE retval(unicharset_, static_cast<int>(end - start));
  for (unsigned i = start; i < end; ++i) {
    retval.append_unichar_id(slots_[i].unichar_id, slots_[i].state, 0.0f, slots_[i].certainty);
  }
  return retval;
}

// Each character adds one byte to the lengths, the byte count of its text, which is the layout
// init reads back. word_lengths_str may be null when only the text is wanted.
void WERD_CHOICE::string_and_lengths(std::string *word_str, std::string *word_lengths_str) const {
  word_str->clear();
  if (word_lengths_str != nullptr) {
    word_lengths_str->clear();
  }
  for (unsigned i = 0; i < length_; ++i) {
    const char *ch = unicharset_->id_to_unichar_ext(slots_[i].unichar_id);
    *word_str += ch;
    if (word_lengths_str != nullptr) {
      *word_lengths_str += static_cast<char>(strlen(ch));
    }
  }
}

std::string WERD_CHOICE::debug_string() const {
  std::string word_str;
  for (unsigned i = 0; i < length_; ++i) {
    word_str += unicharset_->debug_str(slots_[i].unichar_id);
    word_str += " ";
  }
  return word_str;
}

int WERD_CHOICE::GetTopScriptID() const {
  unsigned max_script = unicharset_->get_script_table_size();
  std::vector<unsigned> sid(max_script, 0);
  for (unsigned x = 0; x < length_; ++x) {
    int script_id = unicharset_->get_script(unichar_id(x));
    if (script_id >= 0 && static_cast<unsigned>(script_id) < max_script) {
      ++sid[script_id];
    }
  }
  // Hiragana and Katakana count as Han where the set has Han.
  if (unicharset_->han_sid() != unicharset_->null_sid()) {
    int han = unicharset_->han_sid();
    int kana[2] = {unicharset_->hiragana_sid(), unicharset_->katakana_sid()};
    for (int script : kana) {
      if (script != unicharset_->null_sid() && script >= 0 &&
          static_cast<unsigned>(script) < max_script && han >= 0 &&
          static_cast<unsigned>(han) < max_script) {
        // The count is moved, not copied, so that kana characters are not counted under two
        // scripts.
        sid[han] += sid[script];
        sid[script] = 0;
      }
    }
  }
  int max_sid = 0;
  for (unsigned x = 1; x < max_script; ++x) {
    // On equal counts the script with the higher id wins.
    if (sid[x] >= sid[max_sid]) {
      max_sid = static_cast<int>(x);
    }
  }
  // The winner needs at least length_ / 2 characters, rounded down, so 2 of 5 are enough. The size
  // is tested first because an empty table has no entry to read.
  if (max_script == 0 || sid[max_sid] < length_ / 2) {
    max_sid = unicharset_->null_sid();
  }
  return max_sid;
}

WERD_CHOICE &WERD_CHOICE::operator=(const WERD_CHOICE &source) {
  if (&source == this) {
    return *this;
  }
  // Capacity doubles until the source fits, from 8 over 16 to 32 for 20 characters, and never
  // shrinks, so a word that is reused stops allocating.
  while (reserved_ < source.length()) {
    double_the_size();
  }
  unicharset_ = source.unicharset_;
  for (unsigned i = 0; i < source.length(); ++i) {
    slots_[i].unichar_id = source.slots_[i].unichar_id;
    slots_[i].state = source.slots_[i].state;
    slots_[i].certainty = source.slots_[i].certainty;
    slots_[i].script_pos = source.slots_[i].script_pos;
  }
  length_ = source.length();
  adjust_factor_ = source.adjust_factor_;
  rating_ = source.rating_;
  certainty_ = source.certainty_;
  min_x_height_ = source.min_x_height_;
  max_x_height_ = source.max_x_height_;
  permuter_ = source.permuter_;
  dangerous_ambig_found_ = source.dangerous_ambig_found_;
  return *this;
}

// Appends the second word's characters. Both words must share one character set, as an id from
// another set would name a different character. The larger adjust factor and a dangerous ambiguity
// on either side carry over; the x-height range remains that of the first word.
WERD_CHOICE &WERD_CHOICE::operator+=(const WERD_CHOICE &second) {
  ASSERT_HOST(unicharset_ == second.unicharset_);
  while (reserved_ < length_ + second.length()) {
    double_the_size();
  }
  for (unsigned i = 0; i < second.length(); ++i) {
    slots_[length_ + i].unichar_id = second.slots_[i].unichar_id;
    slots_[length_ + i].state = second.slots_[i].state;
    slots_[length_ + i].certainty = second.slots_[i].certainty;
    slots_[length_ + i].script_pos = second.BlobPosition(i);
  }
  length_ += second.length();
  if (second.adjust_factor_ > adjust_factor_) {
    adjust_factor_ = second.adjust_factor_;
  }
  rating_ += second.rating();
  if (second.certainty() < certainty_) {
    certainty_ = second.certainty();
  }
  if (second.dangerous_ambig_found_) {
    dangerous_ambig_found_ = true;
  }
  // An unset permuter gives way to the other word's, and two different ones become compound:
  // number with none stays number, number with system dictionary turns into compound.
  if (permuter_ == PERM_NONE) {
    permuter_ = second.permuter();
  } else if (second.permuter() != PERM_NONE && second.permuter() != permuter_) {
    permuter_ = PERM_COMPOUND;
  }
  return *this;
}

// Writes a summary line, then tab-separated rows for position, text, state and certainty, with one
// column per character.
void WERD_CHOICE::print(const char *msg) const {
  tprintf("%s : ", msg);
  for (unsigned i = 0; i < length_; ++i) {
    tprintf("%s", unicharset_->id_to_unichar(slots_[i].unichar_id));
  }
  tprintf(" : R=%g, C=%g, F=%g, Perm=%d, xht=[%g,%g], ambig=%d\n", rating_, certainty_,
          adjust_factor_, permuter_, min_x_height_, max_x_height_, dangerous_ambig_found_);
  tprintf("pos");
  for (unsigned i = 0; i < length_; ++i) {
    tprintf("\t%s", ScriptPosToString(slots_[i].script_pos));
  }
  tprintf("\nstr");
  for (unsigned i = 0; i < length_; ++i) {
    tprintf("\t%s", unicharset_->id_to_unichar(slots_[i].unichar_id));
  }
  tprintf("\nstate:");
  for (unsigned i = 0; i < length_; ++i) {
    tprintf("\t%d ", slots_[i].state);
  }
  tprintf("\nC");
  for (unsigned i = 0; i < length_; ++i) {
    tprintf("\t%.3f", slots_[i].certainty);
  }
  tprintf("\n");
}

void WERD_CHOICE::print_state(const char *msg) const {
  tprintf("%s", msg);
  for (unsigned i = 0; i < length_; ++i) {
    tprintf(" %d", slots_[i].state);
  }
  tprintf("\n");
}

// Compares ids, not text, so words over different character sets are unequal even if they read the
// same. Two words made only of punctuation are equal, since nothing is left of either.
bool EqualIgnoringCaseAndTerminalPunct(const WERD_CHOICE &word1, const WERD_CHOICE &word2) {
  const UNICHARSET *uchset = word1.unicharset();
  if (word2.unicharset() != uchset) {
    return false;
  }
  unsigned w1start, w1end;
  word1.punct_stripped(&w1start, &w1end);
  unsigned w2start, w2end;
  word2.punct_stripped(&w2start, &w2end);
  if (w1end - w1start != w2end - w2start) {
    return false;
  }
  for (unsigned i = 0; i < w1end - w1start; ++i) {
    if (uchset->to_lower(word1.unichar_id(w1start + i)) !=
        uchset->to_lower(word2.unichar_id(w2start + i))) {
      return false;
    }
  }
  return true;
}

} // namespace zorvangel
