// Texts, confidences and word attributes in stored order, and the choices
// of one symbol.
#include "results_stored_order.h"

#include <cstring>

#include "choices.h"
#include "errcode.h"
#include "fontinfo.h"
#include "helpers.h"
#include "matrix.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "unicharset.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Certainties far below zero do reach the lower bound: -25 gives 100 + 5 * -25 = -25, which is
// reported as 0.
float ClipConfidence(float value) {
  if (value < 0.0f) {
    return 0.0f;
  }
  return value > 100.0f ? 100.0f : value;
}

// Whether the walk from prev to the current position of it crossed a
// paragraph boundary: a new block (the end of the page counts) or a row of
// another paragraph.
bool ParagraphEnded(const PAGE_RES_IT &it) {
  // This test comes first because rows in two neighbouring blocks may both lack a paragraph. The
  // comparison of null with null at the end would then miss the boundary.
  if (it.block() != it.prev_block()) {
    return true;
  }
  const ROW *row = it.row() != nullptr ? it.row()->row : nullptr;
  const ROW *prev = it.prev_row() != nullptr ? it.prev_row()->row : nullptr;
  const PARA *para = row != nullptr ? row->para() : nullptr;
  const PARA *prev_para = prev != nullptr ? prev->para() : nullptr;
  // Rows without a paragraph link compare equal, so a run of them within a block counts as a
  // single paragraph.
  return para != prev_para;
}

// Walks the words of the element of level that starts at start, calling
// visit for each word and row_end after each row with whether the row
// closed its paragraph.
template <class Visit, class RowEnd>
void WalkElement(const PAGE_RES_IT &start, PageIteratorLevel level, Visit visit, RowEnd row_end) {
  // Walking a copy leaves the caller's iterator in place, which lets the const methods use this.
  PAGE_RES_IT it(start);
  for (;;) {
    do {
      visit(it.word());
      // Moving on before the test makes prev_row() the row of the word just visited, so the loop
      // stops with it on the first word of the next row.
      it.forward();
    } while (it.word() != nullptr && it.row() == it.prev_row());
    // Both flags compare the current position with the previous one, so they must be read before
    // the next forward() replaces the previous row and block.
    bool paragraph_ended = ParagraphEnded(it);
    bool block_changed = it.block() != it.prev_block();
    // Called before the check for the end of the page, so that the last row is closed like the
    // others.
    row_end(paragraph_ended);
    if (it.word() == nullptr) {
      return;
    }
    if (level == RIL_TEXTLINE) {
      return;
    }
    if (level == RIL_PARA && paragraph_ended) {
      return;
    }
    // A new block also sets paragraph_ended, so the text of a block finishes with the paragraph
    // separator as well as the line separator.
    if (level == RIL_BLOCK && paragraph_ended && block_changed) {
      return;
    }
  }
}

} // namespace

// With both separators defaulting to a newline, the last line of a paragraph is followed by two
// newlines and other lines by one.
LTRResultIterator::LTRResultIterator(PAGE_RES *page_res, Zorvangel *engine, int scale,
                                     int scaled_yres, int rect_left, int rect_top, int rect_width,
                                     int rect_height)
    : PageIterator(page_res, engine, scale, scaled_yres, rect_left, rect_top, rect_width,
                   rect_height),
      line_separator_("\n"),
      paragraph_separator_("\n") {}

LTRResultIterator::~LTRResultIterator() = default;

const char *LTRResultIterator::SymbolText(const UNICHARSET *set, UNICHAR_ID id) {
  if (set == nullptr || id < 0 || id >= set->size()) {
    return "";
  }
  return set->id_to_unichar_ext(id);
}

// best_choice must not be null; GetUTF8Text asserts this before calling. Ids the set does not hold
// are dropped, so the text can have fewer characters than the choice has ids, and positions in the
// two need not match.
std::string LTRResultIterator::ChoiceText(const WERD_RES *word) {
  std::string text;
  const WERD_CHOICE *choice = word->best_choice;
  const UNICHARSET *set = word->uch_set;
  for (unsigned i = 0; i < choice->length(); ++i) {
    UNICHAR_ID id = choice->unichar_id(i);
    if (set != nullptr && id >= 0 && id < set->size()) {
      text += set->id_to_unichar(id);
    }
  }
  return text;
}

// Text from a line upwards is gathered by WalkElement from the current word on. A paragraph's last
// line with the words "a" and "b" grows to "a b ", loses the final space, then gains both
// separators: "a b\n\n" with the defaults. A symbol index outside the choice gives an empty string
// rather than null.
char *LTRResultIterator::GetUTF8Text(PageIteratorLevel level) const {
  if (it_->word() == nullptr) {
    return nullptr;
  }
  const WERD_RES *word = it_->word();
  ASSERT_HOST(word->best_choice != nullptr);
  std::string text;
  switch (level) {
    case RIL_SYMBOL:
      if (symbol_index_ >= 0 &&
          static_cast<unsigned>(symbol_index_) < word->best_choice->length()) {
        text = SymbolText(word->uch_set, word->best_choice->unichar_id(symbol_index_));
      }
      break;
    case RIL_WORD:
      text = ChoiceText(word);
      break;
    case RIL_TEXTLINE:
    case RIL_PARA:
    case RIL_BLOCK:
      WalkElement(
          *it_, level,
          [&text](const WERD_RES *visited) {
            ASSERT_HOST(visited->best_choice != nullptr);
            text += ChoiceText(visited);
            text += ' ';
          },
          [&text, this](bool paragraph_ended) {
            // Removes the space added after the row's last word, so that it does not end up in
            // front of the line separator.
            if (!text.empty() && text.back() == ' ') {
              text.pop_back();
            }
            text += line_separator_;
            if (paragraph_ended) {
              text += paragraph_separator_;
            }
          });
      break;
  }
  return NewCharArrayCopy(text);
}

// GetUTF8Text appends this pointer to a std::string, so it must not be null; pass an empty string
// for no separator.
void LTRResultIterator::SetLineSeparator(const char *new_line) {
  line_separator_ = new_line;
}

void LTRResultIterator::SetParagraphSeparator(const char *new_para) {
  paragraph_separator_ = new_para;
}

// Certainty maps linearly to a percentage: 0 gives 100, -4 gives 80, and -20 or lower gives 0.
float LTRResultIterator::Confidence(PageIteratorLevel level) const {
  if (it_->word() == nullptr) {
    return 0.0f;
  }
  const WERD_RES *word = it_->word();
  float mean_certainty = 0.0f;
  switch (level) {
    case RIL_SYMBOL:
      ASSERT_HOST(word->best_choice != nullptr);
      if (symbol_index_ >= 0 &&
          static_cast<unsigned>(symbol_index_) < word->best_choice->length()) {
        mean_certainty = word->best_choice->certainty(symbol_index_);
      }
      break;
    case RIL_WORD:
      ASSERT_HOST(word->best_choice != nullptr);
      mean_certainty = word->best_choice->certainty();
      break;
    case RIL_TEXTLINE:
    case RIL_PARA:
    case RIL_BLOCK: {
      float sum = 0.0f;
      int count = 0;
      WalkElement(
          *it_, level,
          [&sum, &count](const WERD_RES *visited) {
            ASSERT_HOST(visited->best_choice != nullptr);
            // Each word counts once whatever its length: certainties of -2 and -6 average to -4, a
            // confidence of 80.
            sum += visited->best_choice->certainty();
            ++count;
          },
          [](bool) {});
      if (count > 0) {
        mean_certainty = sum / count;
      }
      break;
    }
    default:
      return 0.0f;
  }
  return ClipConfidence(100.0f + 5.0f * mean_certainty);
}

// The point size depends on the row and the resolution, not on the font, so it is worked out
// before the font is looked up. A null return can therefore still come with a usable *pointsize.
// The out pointers are written unchecked and must all be valid.
const char *LTRResultIterator::WordFontAttributes(bool *is_bold, bool *is_italic,
                                                  bool *is_underlined, bool *is_monospace,
                                                  bool *is_serif, bool *is_smallcaps,
                                                  int *pointsize, int *font_id) const {
  // Leaves *pointsize alone, because the exit for a missing font must keep the size already
  // computed.
  auto clear = [&]() {
    *is_bold = false;
    *is_italic = false;
    *is_underlined = false;
    *is_monospace = false;
    *is_serif = false;
    *is_smallcaps = false;
    *font_id = -1;
  };
  if (it_->word() == nullptr) {
    *pointsize = 0;
    clear();
    return nullptr;
  }
  *pointsize = 0;
  if (scaled_y_resolution_ > 0 && it_->row() != nullptr && it_->row()->row != nullptr) {
    const ROW *row = it_->row()->row;
    float row_height = row->x_height() + row->ascenders() - row->descenders();
    // Converts pixels to points at 72 to the inch. A height of 40 at a resolution of 300 gives
    // 9.6; adding 0.5 before truncation rounds that to 10.
    float points = row_height * 72.0f / static_cast<float>(scaled_y_resolution_);
    *pointsize = TruncToInt32(static_cast<double>(points) + 0.5);
  }
  const FontInfo *font = it_->word()->fontinfo;
  if (font == nullptr || font->name == nullptr) {
    clear();
    return nullptr;
  }
  *font_id = font->engine_font_id;
  *is_italic = font->is_italic();
  *is_bold = font->is_bold();
  *is_monospace = font->is_fixed_pitch();
  *is_serif = font->is_serif();
  *is_underlined = false;
  *is_smallcaps = it_->word()->small_caps;
  return font->name;
}

const char *LTRResultIterator::WordRecognitionLanguage() const {
  if (it_->word() == nullptr || it_->word()->engine == nullptr) {
    return nullptr;
  }
  return it_->word()->engine->language.c_str();
}

// The flags only record which directions occur, so the order and number of characters do not
// matter. U_ARABIC_NUMBER counts as left-to-right: a word of Arabic letters with such digits is
// DIR_MIXED, and the digits alone are DIR_LTR. A word whose characters set neither flag is
// DIR_NEUTRAL.
StrongScriptDirection LTRResultIterator::WordDirection() const {
  const WERD_RES *word = it_->word();
  if (word == nullptr || word->uch_set == nullptr || word->best_choice == nullptr ||
      word->best_choice->length() == 0) {
    return StrongScriptDirection::DIR_NEUTRAL;
  }
  const UNICHARSET *set = word->uch_set;
  bool has_rtl = false;
  bool has_ltr = false;
  for (unsigned i = 0; i < word->best_choice->length(); ++i) {
    UNICHAR_ID id = word->best_choice->unichar_id(i);
    if (id < 0 || id >= set->size()) {
      continue;
    }
    int direction = set->get_direction(id);
    if (direction == UNICHARSET::U_RIGHT_TO_LEFT ||
        direction == UNICHARSET::U_RIGHT_TO_LEFT_ARABIC) {
      has_rtl = true;
    }
    if (direction == UNICHARSET::U_LEFT_TO_RIGHT || direction == UNICHARSET::U_ARABIC_NUMBER) {
      has_ltr = true;
    }
  }
  if (has_rtl && has_ltr) {
    return StrongScriptDirection::DIR_MIXED;
  }
  if (has_rtl) {
    return StrongScriptDirection::DIR_RTL;
  }
  return has_ltr ? StrongScriptDirection::DIR_LTR : StrongScriptDirection::DIR_NEUTRAL;
}

bool LTRResultIterator::WordIsFromDictionary() const {
  if (it_->word() == nullptr || it_->word()->best_choice == nullptr) {
    return false;
  }
  // The answer comes from the permuter recorded with the best choice; no dictionary is searched
  // here.
  int permuter = it_->word()->best_choice->permuter();
  return permuter == PERM_SYSTEM_DICT || permuter == PERM_USER_DICT || permuter == PERM_FREQ_DICT;
}

bool LTRResultIterator::WordIsNumeric() const {
  if (it_->word() == nullptr || it_->word()->best_choice == nullptr) {
    return false;
  }
  return it_->word()->best_choice->permuter() == PERM_NUMBER;
}

// Without a current word the result is 1, not 0.
int LTRResultIterator::BlanksBeforeWord() const {
  if (it_->word() == nullptr) {
    return 1;
  }
  return it_->word()->word->blanks();
}

namespace {

bool SymbolAt(const PAGE_RES_IT *it, int index, ScriptPos position) {
  if (it->word() == nullptr || it->word()->best_choice == nullptr || index < 0) {
    return false;
  }
  const WERD_CHOICE *choice = it->word()->best_choice;
  // The length check must precede BlobPosition, which is given the index as it stands.
  return static_cast<unsigned>(index) < choice->length() && choice->BlobPosition(index) == position;
}

} // namespace

bool LTRResultIterator::SymbolIsSuperscript() const {
  return SymbolAt(it_.get(), symbol_index_, SP_SUPER);
}

bool LTRResultIterator::SymbolIsSubscript() const {
  return SymbolAt(it_.get(), symbol_index_, SP_SUB);
}

bool LTRResultIterator::SymbolIsDropcap() const {
  return SymbolAt(it_.get(), symbol_index_, SP_DROPC);
}

char *LTRResultIterator::WordNormedUTF8Text() const {
  const WERD_RES *word = it_->word();
  if (word == nullptr) {
    return nullptr;
  }
  ASSERT_HOST(word->best_choice != nullptr);
  std::string text;
  const UNICHARSET *set = word->uch_set;
  for (unsigned i = 0; i < word->best_choice->length(); ++i) {
    UNICHAR_ID id = word->best_choice->unichar_id(i);
    if (set == nullptr || id < 0 || id >= set->size()) {
      continue;
    }
    if (id == 0) {
      text += ' ';
    } else {
      text += set->get_normed_unichar(id);
    }
  }
  return NewCharArrayCopy(text);
}

// A record without debug text also gives false. A true result establishes the preconditions of the
// two debug getters, which dereference the word and its record unchecked.
bool LTRResultIterator::HasBlamerInfo() const {
  return it_->word() != nullptr && it_->word()->blamer_bundle != nullptr &&
         it_->word()->blamer_bundle->HasDebugText();
}

const char *LTRResultIterator::GetBlamerDebug() const {
  return it_->word()->blamer_bundle->debug().c_str();
}

const char *LTRResultIterator::GetBlamerMisadaptionDebug() const {
  return it_->word()->blamer_bundle->misadaption_debug().c_str();
}

// A true result also means that the word and its blamer record exist; EquivalentToTruth and
// WordTruthUTF8Text rely on this and do not test them again.
bool LTRResultIterator::HasTruthString() const {
  if (it_->word() == nullptr || it_->word()->blamer_bundle == nullptr) {
    return false;
  }
  return !it_->word()->blamer_bundle->LacksTruth();
}

bool LTRResultIterator::EquivalentToTruth(const char *str) const {
  if (!HasTruthString()) {
    return false;
  }
  ASSERT_HOST(it_->word()->uch_set != nullptr);
  // str is encoded with the word's own character set, which is dereferenced here and so asserted
  // above.
  WERD_CHOICE choice(str, *it_->word()->uch_set);
  return it_->word()->blamer_bundle->ChoiceIsCorrect(&choice);
}

// The truth pieces are joined without separators. Null means there is no truth, as distinct from
// an empty text.
char *LTRResultIterator::WordTruthUTF8Text() const {
  if (!HasTruthString()) {
    return nullptr;
  }
  std::string text;
  for (const std::string &piece : it_->word()->blamer_bundle->truth_chars()) {
    text += piece;
  }
  return NewCharArrayCopy(text);
}

// *lattice_size is left unwritten when null is returned, so test the pointer before reading the
// size.
const char *LTRResultIterator::WordLattice(int *lattice_size) const {
  if (it_->word() == nullptr || it_->word()->blamer_bundle == nullptr) {
    return nullptr;
  }
  *lattice_size = it_->word()->blamer_bundle->lattice_size();
  return it_->word()->blamer_bundle->lattice_data();
}

const std::vector<std::vector<ParamsTrainingHypothesis>>
    *LTRResultIterator::GetParamsTrainingBundle() const {
  if (it_->word() == nullptr || it_->word()->blamer_bundle == nullptr) {
    return nullptr;
  }
  return &it_->word()->blamer_bundle->params_training_bundle();
}

// Picks the sources of alternatives for the current symbol: the LSTM lists, the classifier's list,
// or both, in which case LstmMode() prefers the LSTM one. symbol_index_ is a reference into
// result_it, which must therefore outlive this object. If result_it moves, Timesteps() follows the
// new index while the word and the chosen lists stay as they were.
ChoiceIterator::ChoiceIterator(const LTRResultIterator &result_it)
    : symbol_index_(result_it.symbol_index_) {
  ASSERT_HOST(result_it.it_->word() != nullptr);
  word_ = result_it.it_->word();
  // The word's engine decides; a word without one falls back to the
  // iterator's engine.
  Zorvangel *engine = word_->engine != nullptr ? word_->engine : result_it.engine_;
  // Without any engine, lstm_available_ stays false and only the classifier's choices can be used.
  bool legacy_wanted = true;
  if (engine != nullptr) {
    lstm_available_ = !engine->AllEnginesLegacyOnly();
    // A choice mode of 0 asks for the classifier's list even when all engines are LSTM only.
    legacy_wanted =
        engine->AnyEngineNotLstmOnly() || static_cast<int>(engine->lstm_choice_mode) == 0;
    rating_coefficient_ = engine->lstm_rating_coefficient;
  }
  blanks_before_word_ = word_->word != nullptr ? word_->word->blanks() : 0;
  auto &lists = word_->ctc_symbol_choices;
  if (lstm_available_ && !lists.empty()) {
    // The lists may begin with entries for the blanks before the word, and the symbol index must
    // then be shifted past them. With one blank, symbol 2 reads list 3; if the first list starts
    // with something other than a space, there is no shift and it reads list 2.
    if (!lists[0].empty() && strcmp(lists[0][0].first, " ") != 0) {
      blanks_before_word_ = 0;
    }
    size_t position = static_cast<size_t>(symbol_index_ + blanks_before_word_);
    if (symbol_index_ >= 0 && position < lists.size()) {
      lstm_choices_ = &lists[position];
      auto &list = *lstm_choices_;
      // This erases from the word's own record, not from a copy, so later iterators find the
      // spaces gone. erase() returns the following entry, hence the advance only when an entry is
      // kept. If nothing remains, LstmMode() is false and the classifier's list, if present, is
      // used instead.
      for (auto entry = list.begin(); entry != list.end();) {
        if (strcmp(entry->first, " ") == 0) {
          entry = list.erase(entry);
        } else {
          ++entry;
        }
      }
    }
  }
  // The index has to fit both the best choice and the ratings matrix, as GetBlobChoices is called
  // with it directly.
  if (legacy_wanted && word_->ratings != nullptr && word_->best_choice != nullptr &&
      symbol_index_ >= 0 && static_cast<unsigned>(symbol_index_) < word_->best_choice->length() &&
      symbol_index_ < word_->ratings->dimension()) {
    BLOB_CHOICE_LIST *choices = word_->GetBlobChoices(symbol_index_);
    if (choices != nullptr && !choices->empty()) {
      choice_list_ = std::make_unique<BLOB_CHOICE_IT>(choices);
      // The list is circular, so the starting point must be marked for cycled_list() in Next() to
      // tell when the walk has come round.
      choice_list_->mark_cycle_pt();
    }
  }
  lstm_position_ = 0;
}

// A new iterator already stands on the first alternative, so read it before calling Next(), as in
// a do-while loop. After a false return the LSTM position stays on the last alternative, whereas
// the classifier iterator has wrapped round to its start.
bool ChoiceIterator::Next() {
  if (LstmMode()) {
    if (lstm_position_ + 1 >= lstm_choices_->size()) {
      return false;
    }
    ++lstm_position_;
    return true;
  }
  if (choice_list_ == nullptr) {
    return false;
  }
  choice_list_->forward();
  return !choice_list_->cycled_list();
}

// Null means the symbol has no alternatives at all; an empty string means the current one has an
// id its set does not hold.
const char *ChoiceIterator::GetUTF8Text() const {
  if (LstmMode()) {
    return (*lstm_choices_)[lstm_position_].first;
  }
  if (choice_list_ == nullptr) {
    return nullptr;
  }
  UNICHAR_ID id = choice_list_->data()->unichar_id();
  const UNICHARSET *set = word_->uch_set;
  if (set == nullptr || id < 0 || id >= set->size()) {
    return "";
  }
  return set->id_to_unichar_ext(id);
}

float ChoiceIterator::Confidence() const {
  float confidence;
  if (LstmMode()) {
    // Here a larger stored value means a worse match: with a coefficient of 5, a value of 2 gives
    // 90. Classifier certainties run the other way, so -2 gives 90 below.
    confidence =
        static_cast<float>(100.0 - rating_coefficient_ * (*lstm_choices_)[lstm_position_].second);
  } else {
    if (choice_list_ == nullptr) {
      return 0.0f;
    }
    confidence = 100.0f + 5.0f * choice_list_->data()->certainty();
  }
  return ClipConfidence(confidence);
}

std::vector<std::vector<TimestepAlternative>> *ChoiceIterator::Timesteps() const {
  if (!lstm_available_ || symbol_index_ < 0) {
    return nullptr;
  }
  // Applies the same blank shift that the constructor settled on for the symbol lists, so both are
  // indexed alike.
  size_t position = static_cast<size_t>(symbol_index_ + blanks_before_word_);
  if (position >= word_->segmented_timesteps.size()) {
    return nullptr;
  }
  // Points into the word's record, so the caller must not delete it, and changes made through it
  // alter the word.
  return &word_->segmented_timesteps[position];
}

} // namespace zorvangel
