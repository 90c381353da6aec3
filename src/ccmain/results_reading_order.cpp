// Reading order: paragraph directions, word orders of lines with minor
// runs, symbol orders of words, and the texts with direction marks.
#include "results_reading_order.h"

#include <algorithm>

#include "errcode.h"
#include "helpers.h"
#include "ocrrow.h"
#include "params.h"
#include "tprintf.h"
#include "unicharset.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Both marks are invisible characters that only steer how a display orders the text around them.
const char *const kLeftToRightMark = "\u200E";
const char *const kRightToLeftMark = "\u200F";

const char *DirectionLetter(StrongScriptDirection dir) {
  switch (dir) {
    case StrongScriptDirection::DIR_NEUTRAL:
      return "N ";
    case StrongScriptDirection::DIR_LTR:
      return "L ";
    case StrongScriptDirection::DIR_RTL:
      return "R ";
    case StrongScriptDirection::DIR_MIXED:
      return "Z ";
  }
  return "? ";
}

// A missing row gives a null paragraph, so rows can be compared by paragraph without a check when
// there is no previous row.
const PARA *RowPara(const ROW_RES *row) {
  return row != nullptr && row->row != nullptr ? row->row->para() : nullptr;
}

} // namespace

// Copies the source's position, then moves to the first word of that line in reading order. The
// paragraph direction has to be set before the move, because the line order is worked out from it.
ResultIterator::ResultIterator(const LTRResultIterator &source) : LTRResultIterator(source) {
  in_minor_run_ = false;
  at_minor_run_start_ = false;
  preserve_interword_spaces_ = false;
  static const std::vector<BoolParam *> kNoParams;
  // Without an engine only the global parameters can supply the setting, and if it is found
  // nowhere, preserve_interword_spaces_ stays false.
  BoolParam *preserve = ParamUtils::FindParam<BoolParam>(
      "preserve_interword_spaces", GlobalParams()->bool_params,
      engine_ != nullptr ? engine_->params()->bool_params : kNoParams);
  if (preserve != nullptr) {
    preserve_interword_spaces_ = preserve->value();
  }
  paragraph_is_ltr_ = ComputeParagraphIsLtr();
  MoveToLogicalStartOfTextline();
}

ResultIterator::~ResultIterator() = default;

// The caller owns the returned object. It stands at the logical start of the line the source is
// on, as the constructor leaves it.
ResultIterator *ResultIterator::StartOfParagraph(const LTRResultIterator &source) {
  return new ResultIterator(source);
}

void ResultIterator::Begin() {
  PageIterator::Begin();
  // The direction may differ from that of the paragraph the iterator came from, so it is found
  // again before the line order is used.
  paragraph_is_ltr_ = ComputeParagraphIsLtr();
  in_minor_run_ = false;
  at_minor_run_start_ = false;
  MoveToLogicalStartOfTextline();
}

// Decides in three steps: a right-to-left first word settles it, then a left-to-right last word on
// the first line, then the count of words over the paragraph. It works on a plain
// LTRResultIterator copy, so words come in stored order and this iterator doesn't move.
bool ResultIterator::ComputeParagraphIsLtr() const {
  if (it_->word() == nullptr) {
    return true;
  }
  LTRResultIterator walk(*this);
  walk.RestartParagraph();
  if (walk.Empty(RIL_WORD)) {
    return true;
  }
  if (walk.WordDirection() == StrongScriptDirection::DIR_RTL) {
    return false;
  }
  int ltr_words = 0;
  int rtl_words = 0;
  StrongScriptDirection last = StrongScriptDirection::DIR_NEUTRAL;
  // After this loop last holds the direction of the first line's final word, and the walk stands
  // on the next line or at the end.
  do {
    last = walk.WordDirection();
    if (last == StrongScriptDirection::DIR_LTR) {
      ++ltr_words;
    } else if (last == StrongScriptDirection::DIR_RTL) {
      ++rtl_words;
    }
  } while (walk.Next(RIL_WORD) && !walk.IsAtBeginningOf(RIL_TEXTLINE));
  if (last == StrongScriptDirection::DIR_LTR) {
    return true;
  }
  // The counts of the first line are carried on. If the paragraph has just one line, the walk is
  // already at the next paragraph and nothing is added.
  while (!walk.Empty(RIL_BLOCK) && !walk.IsAtBeginningOf(RIL_PARA)) {
    StrongScriptDirection dir = walk.WordDirection();
    if (dir == StrongScriptDirection::DIR_LTR) {
      ++ltr_words;
    } else if (dir == StrongScriptDirection::DIR_RTL) {
      ++rtl_words;
    }
    if (!walk.Next(RIL_WORD)) {
      break;
    }
  }
  // A tie counts as left to right, and so does a paragraph with no word of a strong direction.
  return ltr_words >= rtl_words;
}

// Turns the directions of a line's words, in stored order, into their reading order. The result
// mixes word indexes with negative markers around minor runs and after mixed words. In a
// left-to-right paragraph L R N R L becomes 0, start, 3, 2, 1, end, 4.
void ResultIterator::CalculateTextlineOrder(bool paragraph_is_ltr,
                                            const std::vector<StrongScriptDirection> &directions,
                                            std::vector<int> *order) {
  order->clear();
  const int n = static_cast<int>(directions.size());
  if (n == 0) {
    return;
  }
  const StrongScriptDirection major =
      paragraph_is_ltr ? StrongScriptDirection::DIR_LTR : StrongScriptDirection::DIR_RTL;
  const StrongScriptDirection minor =
      paragraph_is_ltr ? StrongScriptDirection::DIR_RTL : StrongScriptDirection::DIR_LTR;
  const int step = paragraph_is_ltr ? 1 : -1;
  int i = paragraph_is_ltr ? 0 : n - 1;
  if (!paragraph_is_ltr && directions[n - 1] == StrongScriptDirection::DIR_NEUTRAL) {
    // A right-to-left line that ends in neutral words after a left-to-right
    // word reads that tail as one left-to-right run.
    int k = n - 1;
    // Finds the word before the neutral tail. If the whole line is neutral, k stops at 0 on a
    // neutral word and no run is made.
    while (k > 0 && directions[k] == StrongScriptDirection::DIR_NEUTRAL) {
      --k;
    }
    if (directions[k] == StrongScriptDirection::DIR_LTR) {
      int left = k;
      // The run reaches back over neutral and mixed words to the leftmost left-to-right word
      // before a right-to-left one. For R L N L N, k is 3 and left becomes 1, so the order is
      // start, 1, 2, 3, 4, end, 0.
      for (int m = k - 1; m >= 0 && directions[m] != StrongScriptDirection::DIR_RTL; --m) {
        if (directions[m] == StrongScriptDirection::DIR_LTR) {
          left = m;
        }
      }
      order->push_back(kMinorRunStart);
      for (int m = left; m < n; ++m) {
        order->push_back(m);
        if (directions[m] == StrongScriptDirection::DIR_MIXED) {
          order->push_back(kComplexWord);
        }
      }
      order->push_back(kMinorRunEnd);
      // The main loop goes on leftwards from the word before the run, so no index is listed twice.
      i = left - 1;
    }
  }
  auto inside = [n](int index) { return index >= 0 && index < n; };
  while (inside(i)) {
    if (directions[i] == minor) {
      int far = i;
      // The run first stretches to the last word before one of the major direction, then shrinks
      // back to its last minor word. Neutral words at its far end thus stay with the paragraph's
      // direction. The shrinking stops at i at the latest, as that word is minor.
      while (inside(far + step) && directions[far + step] != major) {
        far += step;
      }
      while (directions[far] != minor) {
        far -= step;
      }
      order->push_back(kMinorRunStart);
      // Words of the run are listed from the far end back to i, against the direction of the
      // paragraph.
      for (int m = far; m != i - step; m -= step) {
        order->push_back(m);
      }
      order->push_back(kMinorRunEnd);
      i = far + step;
    } else {
      order->push_back(i);
      if (directions[i] == StrongScriptDirection::DIR_MIXED) {
        order->push_back(kComplexWord);
      }
      i += step;
    }
  }
}

// Collects the directions of the line from its first stored word and passes them on. The entries
// therefore count steps from the start of the row, the same scale that LTRWordIndex uses. Both
// outputs are cleared even when the line has no words, and the source is not moved.
void ResultIterator::CalculateTextlineOrder(bool paragraph_is_ltr, const LTRResultIterator &source,
                                            std::vector<StrongScriptDirection> *directions_out,
                                            std::vector<int> *line_order) {
  std::vector<StrongScriptDirection> local_directions;
  std::vector<StrongScriptDirection> *found_directions =
      directions_out != nullptr ? directions_out : &local_directions;
  found_directions->clear();
  line_order->clear();
  LTRResultIterator line(source);
  line.RestartRow();
  if (line.Empty(RIL_WORD)) {
    return;
  }
  do {
    found_directions->push_back(line.WordDirection());
  } while (line.Next(RIL_WORD) && !line.IsAtBeginningOf(RIL_TEXTLINE));
  CalculateTextlineOrder(paragraph_is_ltr, *found_directions, line_order);
}

void ResultIterator::CalculateTextlineOrder(bool paragraph_is_ltr, const LTRResultIterator &source,
                                            std::vector<int> *line_order) {
  CalculateTextlineOrder(paragraph_is_ltr, source, nullptr, line_order);
}

// Gives the order in which the word's symbols are read, as indexes into their stored left-to-right
// order. Each index from 0 to word_length_ - 1 appears once. Directions are first settled symbol
// by symbol, then grouped into stretches and listed from the right.
void ResultIterator::CalculateBlobOrder(std::vector<int> *blob_indices) const {
  blob_indices->clear();
  const WERD_RES *word = it_->word();
  if (word == nullptr) {
    return;
  }
  const int n = word_length_;
  const WERD_CHOICE *choice = word->best_choice;
  if (ReadsLeftToRight() || (choice != nullptr && choice->unichars_in_script_order())) {
    for (int i = 0; i < n; ++i) {
      blob_indices->push_back(i);
    }
    return;
  }
  // Symbols beyond the end of the choice, or with an id outside the set, keep this neutral class.
  std::vector<int> classes(n, UNICHARSET::U_OTHER_NEUTRAL);
  const UNICHARSET *set = word->uch_set;
  for (int i = 0; i < n; ++i) {
    if (choice == nullptr || set == nullptr || static_cast<unsigned>(i) >= choice->length()) {
      continue;
    }
    UNICHAR_ID id = choice->unichar_id(i);
    if (id >= 0 && id < set->size()) {
      classes[i] = set->get_direction(id);
    }
  }
  const int EN = UNICHARSET::U_EUROPEAN_NUMBER;
  const int ES = UNICHARSET::U_EUROPEAN_NUMBER_SEPARATOR;
  const int ET = UNICHARSET::U_EUROPEAN_NUMBER_TERMINATOR;
  const int CS = UNICHARSET::U_COMMON_NUMBER_SEPARATOR;
  const int ON = UNICHARSET::U_OTHER_NEUTRAL;
  const int L = UNICHARSET::U_LEFT_TO_RIGHT;
  const int R = UNICHARSET::U_RIGHT_TO_LEFT;
  // A single separator between two European digits joins the number.
  for (int i = 1; i + 1 < n; ++i) {
    // Two separators in a row are left alone, because each of them lacks a digit on one side. The
    // pattern digit, separator, digit becomes three digits.
    if ((classes[i] == ES || classes[i] == CS) && classes[i - 1] == EN && classes[i + 1] == EN) {
      classes[i] = EN;
    }
  }
  // Terminators next to a number belong to it.
  for (int i = 0; i < n; ++i) {
    if (classes[i] != ET) {
      continue;
    }
    int after = i + 1;
    while (after < n && classes[after] == ET) {
      ++after;
    }
    // Terminators before a number: for ET ET EN the first turn finds the digit at index 2 and
    // turns indexes 0 and 1 into digits.
    if (after < n && classes[after] == EN) {
      for (int k = i; k < after; ++k) {
        classes[k] = EN;
      }
    }
    int before = i - 1;
    while (before >= 0 && classes[before] == ET) {
      --before;
    }
    // Terminators after a number: for EN ET ET the turns at index 1 and index 2 each find a digit
    // on the left and join it.
    if (before >= 0 && classes[before] == EN) {
      for (int k = before; k <= i; ++k) {
        classes[k] = EN;
      }
    }
  }
  // Left-to-right stretches: letters and digits, passing over separators
  // and neutrals; everything else reads right to left.
  for (int i = 0; i < n;) {
    if (classes[i] == L || classes[i] == EN) {
      int last = i;
      // Separators and neutrals are only taken in when a letter or digit follows them. Those after
      // last fall to the right-to-left branch on the next turns, and so does the symbol that broke
      // the stretch.
      for (int j = i + 1; j < n; ++j) {
        if (classes[j] == L || classes[j] == EN) {
          last = j;
        } else if (classes[j] != CS && classes[j] != ON) {
          break;
        }
      }
      for (int k = i; k <= last; ++k) {
        classes[k] = L;
      }
      i = last + 1;
    } else {
      classes[i] = R;
      ++i;
    }
  }
  // Only L and R are left now. Symbols are taken from the right, but each L stretch is written
  // forwards, so R L L R gives 3, 1, 2, 0 and a number inside a right-to-left word keeps its
  // digits in order.
  for (int i = n - 1; i >= 0;) {
    if (classes[i] == R) {
      blob_indices->push_back(i);
      --i;
    } else {
      int start = i;
      while (start > 0 && classes[start - 1] == L) {
        --start;
      }
      for (int k = start; k <= i; ++k) {
        blob_indices->push_back(k);
      }
      i = start - 1;
    }
  }
  ASSERT_HOST(blob_indices->size() == static_cast<size_t>(word_length_));
}

// Counts the steps from the start of the row to the current word in stored order. If the line
// iterator runs out before reaching the word, the count so far is returned.
int ResultIterator::LTRWordIndex() const {
  int index = 0;
  LTRResultIterator line(*this);
  line.RestartRow();
  while (!line.PositionedAtSameWord(it_.get())) {
    if (!line.Next(RIL_WORD)) {
      break;
    }
    ++index;
  }
  return index;
}

// Puts the iterator on the symbol that is read first, which for a plain right-to-left word of 3
// symbols is index 2. When the order starts with 0 nothing is moved, so callers should arrive on
// the word's first stored symbol.
void ResultIterator::MoveToLogicalStartOfWord() {
  if (word_length_ == 0) {
    BeginWord(0);
    return;
  }
  std::vector<int> symbol_order;
  CalculateBlobOrder(&symbol_order);
  if (symbol_order.empty() || symbol_order[0] == 0) {
    return;
  }
  BeginWord(symbol_order[0]);
}

// Goes to the word read first in this line and sets the minor run flags to match. The direction in
// paragraph_is_ltr_ must already be right for the line.
void ResultIterator::MoveToLogicalStartOfTextline() {
  std::vector<int> line_order;
  RestartRow();
  CalculateTextlineOrder(paragraph_is_ltr_, static_cast<const LTRResultIterator &>(*this),
                         &line_order);
  size_t i = 0;
  // Only markers ahead of the first word matter here. For the order start, 1, 2, end, 0 the first
  // word is 1 and it opens a minor run.
  for (; i < line_order.size() && line_order[i] < 0; ++i) {
    if (line_order[i] == kMinorRunStart) {
      in_minor_run_ = true;
    } else if (line_order[i] == kMinorRunEnd) {
      in_minor_run_ = false;
    }
  }
  if (in_minor_run_) {
    at_minor_run_start_ = true;
  }
  if (i >= line_order.size()) {
    return;
  }
  // The base class Next is called by name, as it steps in stored order. The Next of this class
  // follows the reading order and comes back to this method at the end of a line.
  for (int step = 0; step < line_order[i]; ++step) {
    PageIterator::Next(RIL_WORD);
  }
  MoveToLogicalStartOfWord();
}

bool ResultIterator::IsAtFirstSymbolOfWord() const {
  if (it_->word() == nullptr) {
    return true;
  }
  std::vector<int> symbol_order;
  CalculateBlobOrder(&symbol_order);
  return symbol_order.empty() || symbol_order[0] == symbol_index_;
}

// Final means last to be read, so in a plain right-to-left word it is the symbol with index 0.
bool ResultIterator::IsAtFinalSymbolOfWord() const {
  if (it_->word() == nullptr) {
    return true;
  }
  std::vector<int> symbol_order;
  CalculateBlobOrder(&symbol_order);
  return symbol_order.empty() || symbol_order.back() == symbol_index_;
}

// Moves in reading order. A symbol step falls through to the next word at the end of a word, and a
// word step to the next line at the end of a line.
bool ResultIterator::Next(PageIteratorLevel level) {
  if (it_->block() == nullptr) {
    return false;
  }
  switch (level) {
    case RIL_BLOCK:
    case RIL_PARA:
    case RIL_TEXTLINE:
      if (!PageIterator::Next(level)) {
        return false;
      }
      // Lines further down in a paragraph share its direction, so it is worked out only on
      // entering the first one.
      if (IsWithinFirstTextlineOfParagraph()) {
        paragraph_is_ltr_ = ComputeParagraphIsLtr();
      }
      in_minor_run_ = false;
      MoveToLogicalStartOfTextline();
      return it_->block() != nullptr;
    case RIL_SYMBOL: {
      std::vector<int> symbol_order;
      CalculateBlobOrder(&symbol_order);
      size_t next_position = 0;
      while (next_position < symbol_order.size() && symbol_order[next_position] != symbol_index_) {
        ++next_position;
      }
      ++next_position;
      // If the current symbol is the last in the order or isn't found in it, the position is past
      // the end and the next word is taken.
      if (next_position < symbol_order.size()) {
        BeginWord(symbol_order[next_position]);
        // The start of a minor run belongs to the word's first symbol only; otherwise GetUTF8Text
        // would put the mark before each symbol.
        at_minor_run_start_ = false;
        return true;
      }
      return Next(RIL_WORD);
    }
    case RIL_WORD: {
      if (it_->word() == nullptr) {
        return Next(RIL_BLOCK);
      }
      std::vector<int> line_order;
      int current_index = LTRWordIndex();
      CalculateTextlineOrder(paragraph_is_ltr_, *this, &line_order);
      int last_word_entry = static_cast<int>(line_order.size()) - 1;
      // Drops the markers at the end, so last_word_entry points at the last word to be read. The
      // search below stops before it, which sends that word on to the next line.
      while (last_word_entry > 0 && line_order[last_word_entry] < 0) {
        --last_word_entry;
      }
      for (int i = 0; i < last_word_entry; ++i) {
        if (line_order[i] != current_index) {
          continue;
        }
        int j = i + 1;
        // Passes the markers between this word and the next while keeping in_minor_run_ up to
        // date. In 0, start, 3, 2, 1, end, 4 the step from 0 sets the flag and lands on 3, and the
        // step from 1 clears it and lands on 4.
        for (; j < last_word_entry && line_order[j] < 0; ++j) {
          if (line_order[j] == kMinorRunStart) {
            in_minor_run_ = true;
          } else if (line_order[j] == kMinorRunEnd) {
            in_minor_run_ = false;
          }
        }
        // Looks at the entry right before the new word. With no marker in between, that entry is
        // the old word's index, so the flag is cleared.
        at_minor_run_start_ = line_order[j - 1] == kMinorRunStart;
        if (BidiDebug(3)) {
          tprintf("Next(RIL_WORD): %d -> %d\n", current_index, line_order[j]);
        }
        // The next word to read may lie before the current one in stored order, so the steps are
        // counted afresh from the start of the row.
        PageIterator::RestartRow();
        for (int step = 0; step < line_order[j]; ++step) {
          PageIterator::Next(RIL_WORD);
        }
        MoveToLogicalStartOfWord();
        return true;
      }
      if (BidiDebug(3)) {
        tprintf("Next(RIL_WORD): %d -> EOL\n", current_index);
      }
      return Next(RIL_TEXTLINE);
    }
  }
  ASSERT_HOST(false);
  return false;
}

// Beginnings are judged in reading order, and each wider level builds on the narrower one. Past
// the last block the answer is false, while a block without words counts as the beginning of every
// level.
bool ResultIterator::IsAtBeginningOf(PageIteratorLevel level) const {
  if (it_->block() == nullptr) {
    return false;
  }
  if (it_->word() == nullptr) {
    return true;
  }
  if (level == RIL_SYMBOL) {
    return true;
  }
  bool at_word_start = IsAtFirstSymbolOfWord();
  if (level == RIL_WORD) {
    return at_word_start;
  }
  // The start of the line is found on a copy, so the position and flags of this iterator stay
  // unchanged.
  ResultIterator line_start(*this);
  line_start.MoveToLogicalStartOfTextline();
  bool at_line_start = at_word_start && line_start.PositionedAtSameWord(it_.get());
  if (level == RIL_TEXTLINE) {
    return at_line_start;
  }
  // The word read first can lie in the middle of the row, where the previous row is the row
  // itself. Going back to the first stored word makes prev_row() and prev_block() refer to what
  // comes before the line.
  line_start.RestartRow();
  const PAGE_RES_IT *start = line_start.it_.get();
  bool at_block_start = at_line_start && start->block() != start->prev_block();
  if (level == RIL_BLOCK) {
    return at_block_start;
  }
  bool at_para_start =
      at_block_start || (at_line_start && RowPara(start->row()) != RowPara(start->prev_row()));
  if (level == RIL_PARA) {
    return at_para_start;
  }
  ASSERT_HOST(false);
  return false;
}

// Takes one step of size element on a copy and checks that this step also begins each wider level
// up to level. For the last symbol of a line it tests the word first and then the text line.
bool ResultIterator::IsAtFinalElement(PageIteratorLevel level, PageIteratorLevel element) const {
  if (Empty(element)) {
    return true;
  }
  ResultIterator next(*this);
  next.Next(element);
  if (next.Empty(element)) {
    return true;
  }
  while (element > level) {
    element = static_cast<PageIteratorLevel>(element - 1);
    if (!next.IsAtBeginningOf(element)) {
      return false;
    }
  }
  return true;
}

int ResultIterator::BlanksBeforeWord() const {
  if (ComputeParagraphIsLtr()) {
    return LTRResultIterator::BlanksBeforeWord();
  }
  // In a right-to-left paragraph the stored blanks are not used: a word has one blank before it
  // unless it begins the line.
  return IsAtBeginningOf(RIL_TEXTLINE) ? 0 : 1;
}

// Adds the mark that has to follow the current word. Only markers directly behind the word in the
// line order count, and the last of them decides.
void ResultIterator::AppendSuffixMarks(std::string *text) const {
  if (it_->word() == nullptr) {
    return;
  }
  std::vector<int> line_order;
  CalculateTextlineOrder(paragraph_is_ltr_, *this, &line_order);
  int current_index = LTRWordIndex();
  auto found = std::find(line_order.begin(), line_order.end(), current_index);
  if (found == line_order.end()) {
    return;
  }
  // Real markers are negative, so 0 means that none was found. A run start behind the word adds
  // nothing here, since its mark is written in front of the next word.
  int last_marker = 0;
  for (++found; found != line_order.end() && *found < 0; ++found) {
    last_marker = *found;
  }
  if (last_marker == kComplexWord) {
    *text += ReadsLeftToRight() ? kLeftToRightMark : kRightToLeftMark;
  } else if (last_marker == kMinorRunEnd) {
    *text += paragraph_is_ltr_ ? kLeftToRightMark : kRightToLeftMark;
  }
}

// Writes the word in the order it is read, with the mark that opens a minor run before it and the
// suffix marks after it. A word without a best choice stops the program at the assertion.
void ResultIterator::AppendUTF8WordText(std::string *text) const {
  const WERD_RES *word = it_->word();
  if (word == nullptr) {
    return;
  }
  ASSERT_HOST(word->best_choice != nullptr);
  if (at_minor_run_start_) {
    *text += ReadsLeftToRight() ? kLeftToRightMark : kRightToLeftMark;
  }
  std::vector<int> symbol_order;
  CalculateBlobOrder(&symbol_order);
  for (int index : symbol_order) {
    if (static_cast<unsigned>(index) < word->best_choice->length()) {
      *text += SymbolText(word->uch_set, word->best_choice->unichar_id(index));
    }
  }
  AppendSuffixMarks(text);
}

// Appends the current line and leaves the iterator at the start of the next one, or at the end.
// Callers count on this move to go from line to line, so a line without words steps on as well.
void ResultIterator::IterateAndAppendUTF8TextlineText(std::string *text) {
  if (Empty(RIL_WORD)) {
    Next(RIL_WORD);
    return;
  }
  if (BidiDebug(1)) {
    std::vector<int> line_order;
    std::vector<StrongScriptDirection> found_directions;
    CalculateTextlineOrder(paragraph_is_ltr_, *this, &found_directions, &line_order);
    const void *row = it_->row();
    const char *para_dir = paragraph_is_ltr_ ? "ltr" : "rtl";
    tprintf("Strong Script dirs     [%p/P=%s]: ", row, para_dir);
    for (StrongScriptDirection dir : found_directions) {
      tprintf("%s", DirectionLetter(dir));
    }
    tprintf("\n");
    tprintf("Logical textline order [%p/P=%s]: ", row, para_dir);
    for (int entry : line_order) {
      tprintf("%d ", entry);
    }
    tprintf("\n");
  }
  int word_count = 0;
  do {
    // Without the setting, words are parted by one space and the first has none. With it, the
    // stored blanks are used, also in front of the first word.
    int blanks =
        preserve_interword_spaces_ ? it_->word()->word->blanks() : (word_count > 0 ? 1 : 0);
    text->append(blanks, ' ');
    AppendUTF8WordText(text);
    ++word_count;
    if (BidiDebug(2)) {
      tprintf("Num spaces=%d, text=%s\n", blanks, text->c_str());
    }
  } while (Next(RIL_WORD) && !IsAtBeginningOf(RIL_TEXTLINE));
  if (BidiDebug(1)) {
    tprintf("%d words printed\n", word_count);
  }
  *text += line_separator_;
  // The iterator is already beyond the line, so this asks whether the next line opens a paragraph.
  // At the end of the page the test is false and no paragraph separator is added.
  if (IsAtBeginningOf(RIL_PARA)) {
    *text += paragraph_separator_;
  }
}

void ResultIterator::AppendUTF8ParagraphText(std::string *text) const {
  ResultIterator walk(*this);
  walk.RestartParagraph();
  walk.MoveToLogicalStartOfTextline();
  if (walk.Empty(RIL_WORD)) {
    return;
  }
  // The test has to come after the first line, because the walk starts on the beginning of a
  // paragraph and would otherwise stop at once.
  do {
    walk.IterateAndAppendUTF8TextlineText(text);
  } while (walk.it_->block() != nullptr && !walk.IsAtBeginningOf(RIL_PARA));
}

// The text comes back as a new character array that the caller has to free, or as null when there
// is no word. All walking is done on copies, so the iterator stays where it is.
char *ResultIterator::GetUTF8Text(PageIteratorLevel level) const {
  if (it_->word() == nullptr) {
    return nullptr;
  }
  std::string text;
  switch (level) {
    case RIL_BLOCK: {
      ResultIterator walk(*this);
      // Begins with the paragraph the iterator stands in and goes on until the block changes or no
      // paragraph is left.
      do {
        walk.AppendUTF8ParagraphText(&text);
      } while (walk.Next(RIL_PARA) && walk.it_->block() == it_->block());
      break;
    }
    case RIL_PARA:
      AppendUTF8ParagraphText(&text);
      break;
    case RIL_TEXTLINE: {
      ResultIterator walk(*this);
      walk.MoveToLogicalStartOfTextline();
      walk.IterateAndAppendUTF8TextlineText(&text);
      break;
    }
    case RIL_WORD:
      AppendUTF8WordText(&text);
      break;
    case RIL_SYMBOL: {
      const WERD_RES *word = it_->word();
      ASSERT_HOST(word->best_choice != nullptr);
      if (at_minor_run_start_) {
        text += ReadsLeftToRight() ? kLeftToRightMark : kRightToLeftMark;
      }
      if (symbol_index_ >= 0 &&
          static_cast<unsigned>(symbol_index_) < word->best_choice->length()) {
        text += SymbolText(word->uch_set, word->best_choice->unichar_id(symbol_index_));
      }
      // The suffix marks go with the symbol read last, so the symbol texts of a word joined in
      // reading order give the same text as the word.
      if (IsAtFinalSymbolOfWord()) {
        AppendSuffixMarks(&text);
      }
      break;
    }
  }
  return NewCharArrayCopy(text);
}

const std::vector<std::vector<std::vector<TimestepAlternative>>>
    *ResultIterator::GetRawLSTMTimesteps() const {
  if (it_->word() == nullptr) {
    return nullptr;
  }
  // The result points into the current word's data, so the caller must not free it or keep it
  // longer than the page results.
  return &it_->word()->segmented_timesteps;
}

const std::vector<std::vector<TimestepAlternative>> *ResultIterator::GetBestLSTMSymbolChoices()
    const {
  if (it_->word() == nullptr) {
    return nullptr;
  }
  return &it_->word()->ctc_symbol_choices;
}

// If neither the global nor the engine's parameters hold the setting, the level stays at 1.
// BidiDebug(1) is then true, and BidiDebug(2) and BidiDebug(3) are false.
bool ResultIterator::BidiDebug(int min_level) const {
  int debug_level = 1;
  static const std::vector<IntParam *> kNoParams;
  IntParam *param = ParamUtils::FindParam<IntParam>(
      "bidi_debug", GlobalParams()->int_params,
      engine_ != nullptr ? engine_->params()->int_params : kNoParams);
  if (param != nullptr) {
    debug_level = param->value();
  }
  return debug_level >= min_level;
}

// Builds a plain iterator over the page and hands it to the base constructor, which also moves to
// the first word in reading order.
MutableIterator::MutableIterator(PAGE_RES *page_res, Zorvangel *engine, int scale, int scaled_yres,
                                 int rect_left, int rect_top, int rect_width, int rect_height)
    : ResultIterator(LTRResultIterator(page_res, engine, scale, scaled_yres, rect_left, rect_top,
                                       rect_width, rect_height)) {}

MutableIterator::~MutableIterator() = default;

} // namespace zorvangel
