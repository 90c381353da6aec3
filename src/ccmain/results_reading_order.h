// Result iterators over a recognised page in reading order: each paragraph
// gets a direction, the words of a line follow it with runs of the other
// direction read in their own, and the symbols of a word in a right-to-left
// context follow a simplified bidirectional ordering. Texts carry U+200E and
// U+200F marks where runs of the other direction start and end.
#ifndef ZORVANGEL_CCMAIN_RESULTS_READING_ORDER_H_
#define ZORVANGEL_CCMAIN_RESULTS_READING_ORDER_H_

#include <string>
#include <vector>

#include "results_stored_order.h"

namespace zorvangel {

class ResultIterator : public LTRResultIterator {
 public:
  // Markers in a line's word order.
  static constexpr int kMinorRunStart = -1;
  static constexpr int kMinorRunEnd = -2;
  static constexpr int kComplexWord = -3;

  // A new iterator at the logical start of the text line of source; the
  // caller deletes it.
  static ResultIterator *StartOfParagraph(const LTRResultIterator &source);

  explicit ResultIterator(const LTRResultIterator &source);
  ~ResultIterator() override;

  void Begin() override;
  bool Next(PageIteratorLevel level) override;
  bool IsAtBeginningOf(PageIteratorLevel level) const override;
  bool IsAtFinalElement(PageIteratorLevel level, PageIteratorLevel element) const override;

  // Text in reading order with direction marks; a new array or null.
  virtual char *GetUTF8Text(PageIteratorLevel level) const;
  virtual const std::vector<std::vector<std::vector<TimestepAlternative>>> *GetRawLSTMTimesteps()
      const;
  virtual const std::vector<std::vector<TimestepAlternative>> *GetBestLSTMSymbolChoices() const;

  bool ParagraphIsLtr() const { return paragraph_is_ltr_; }
  int BlanksBeforeWord() const;

  // The word order of a line from its words' directions in stored order.
  static void CalculateTextlineOrder(bool paragraph_is_ltr,
                                     const std::vector<StrongScriptDirection> &directions,
                                     std::vector<int> *order);
  // The same for the text line of source; directions_out may be null.
  static void CalculateTextlineOrder(bool paragraph_is_ltr, const LTRResultIterator &source,
                                     std::vector<StrongScriptDirection> *directions_out,
                                     std::vector<int> *line_order);
  static void CalculateTextlineOrder(bool paragraph_is_ltr, const LTRResultIterator &source,
                                     std::vector<int> *line_order);

  // The symbol order of the current word.
  void CalculateBlobOrder(std::vector<int> *blob_indices) const;
  int LTRWordIndex() const;
  void MoveToLogicalStartOfTextline();
  void MoveToLogicalStartOfWord();
  bool IsAtFirstSymbolOfWord() const;
  bool IsAtFinalSymbolOfWord() const;

  void AppendUTF8WordText(std::string *text) const;
  void AppendSuffixMarks(std::string *text) const;
  void IterateAndAppendUTF8TextlineText(std::string *text);
  void AppendUTF8ParagraphText(std::string *text) const;
  bool BidiDebug(int min_level) const;

 protected:
  // The paragraph-direction rule applied to the current paragraph.
  bool ComputeParagraphIsLtr() const;
  bool ReadsLeftToRight() const { return paragraph_is_ltr_ != in_minor_run_; }

  bool paragraph_is_ltr_ = true;
  bool at_minor_run_start_ = false;
  bool in_minor_run_ = false;
  bool preserve_interword_spaces_ = false;
};

// The reading-order iterator that paragraph detection uses: it reaches the
// page-result iterator to change the rows' paragraph links.
class MutableIterator : public ResultIterator {
 public:
  explicit MutableIterator(const LTRResultIterator &source) : ResultIterator(source) {}
  MutableIterator(PAGE_RES *page_res, Zorvangel *engine, int scale, int scaled_yres, int rect_left,
                  int rect_top, int rect_width, int rect_height);
  ~MutableIterator() override;

  const PAGE_RES_IT *PageResIt() const { return it_.get(); }
};

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_RESULTS_READING_ORDER_H_
