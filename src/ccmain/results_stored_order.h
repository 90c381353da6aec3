// Result iterators over a recognised page in stored (left-to-right) order:
// LTRResultIterator answers each element's text, confidence and word
// attributes; ChoiceIterator walks the alternative choices of one symbol.
#ifndef ZORVANGEL_CCMAIN_RESULTS_STORED_ORDER_H_
#define ZORVANGEL_CCMAIN_RESULTS_STORED_ORDER_H_

#include <memory>
#include <string>
#include <vector>

#include "blamer.h"
#include "pageiterator.h"
#include "pageres.h"

namespace zorvangel {

class Zorvangel;

// A word's direction as its characters give it. Scoped: the page
// iterator's WritingDirection spells the same names with other values.
enum class StrongScriptDirection : int {
  DIR_NEUTRAL = 0,
  DIR_LTR = 1,
  DIR_RTL = 2,
  DIR_MIXED = 3,
};

class ChoiceIterator;

class LTRResultIterator : public PageIterator {
  friend class ChoiceIterator;

 public:
  LTRResultIterator(PAGE_RES *page_res, Zorvangel *engine, int scale, int scaled_yres,
                    int rect_left, int rect_top, int rect_width, int rect_height);
  ~LTRResultIterator() override;

  // The element's text as a new array the caller deletes with delete[];
  // null when there is no current word.
  char *GetUTF8Text(PageIteratorLevel level) const;

  // The texts must outlive the iterator.
  void SetLineSeparator(const char *new_line);
  void SetParagraphSeparator(const char *new_para);

  // 0 to 100; 0 without a current word.
  float Confidence(PageIteratorLevel level) const;

  // The font name (owned by the font table) or null.
  const char *WordFontAttributes(bool *is_bold, bool *is_italic, bool *is_underlined,
                                 bool *is_monospace, bool *is_serif, bool *is_smallcaps,
                                 int *pointsize, int *font_id) const;

  const char *WordRecognitionLanguage() const;
  StrongScriptDirection WordDirection() const;
  bool WordIsFromDictionary() const;
  bool WordIsNumeric() const;
  int BlanksBeforeWord() const;

  bool SymbolIsSuperscript() const;
  bool SymbolIsSubscript() const;
  bool SymbolIsDropcap() const;

  // The normalised forms of the best choice's characters; a new array.
  char *WordNormedUTF8Text() const;

  bool HasBlamerInfo() const;
  // Preconditions: a current word with a blamer record.
  const char *GetBlamerDebug() const;
  const char *GetBlamerMisadaptionDebug() const;
  bool HasTruthString() const;
  bool EquivalentToTruth(const char *str) const;
  char *WordTruthUTF8Text() const;
  const char *WordLattice(int *lattice_size) const;
  const std::vector<std::vector<ParamsTrainingHypothesis>> *GetParamsTrainingBundle() const;

 protected:
  // The text of one character id of the word's set; empty for ids the set
  // does not hold, so texts stay valid.
  static const char *SymbolText(const UNICHARSET *set, UNICHAR_ID id);
  // The best choice's text rebuilt from its ids.
  static std::string ChoiceText(const WERD_RES *word);

  const char *line_separator_;
  const char *paragraph_separator_;
};

class ChoiceIterator {
 public:
  // The iterator must stand at a word.
  explicit ChoiceIterator(const LTRResultIterator &result_it);
  ~ChoiceIterator() = default;
  ChoiceIterator(const ChoiceIterator &) = delete;
  ChoiceIterator &operator=(const ChoiceIterator &) = delete;

  bool Next();
  const char *GetUTF8Text() const;
  float Confidence() const;
  // The time steps of the symbol, or null.
  std::vector<std::vector<TimestepAlternative>> *Timesteps() const;

 private:
  bool LstmMode() const {
    return lstm_available_ && lstm_choices_ != nullptr && !lstm_choices_->empty();
  }

  WERD_RES *word_;
  // Over the symbol's classifier choices; null when it has none.
  std::unique_ptr<BLOB_CHOICE_IT> choice_list_;
  std::vector<TimestepAlternative> *lstm_choices_ = nullptr;
  size_t lstm_position_ = 0;
  const int &symbol_index_;
  double rating_coefficient_ = 5.0;
  int blanks_before_word_ = 0;
  bool lstm_available_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_RESULTS_STORED_ORDER_H_
