// The page texts of the hOCR, LSTM-box and WordStr-box outputs, built from
// a result iterator and the few page facts they need, so the API's page
// text calls and the renderers share one writer each.
#ifndef ZORVANGEL_API_PAGE_TEXTS_H_
#define ZORVANGEL_API_PAGE_TEXTS_H_

#include <string>

#include "results_reading_order.h"
#include "results_stored_order.h"

namespace zorvangel {

// What the hOCR page element needs beyond the results.
struct HOcrPageSettings {
  int page_number = 0;
  // Empty gives "unknown".
  std::string input_name;
  int rect_left = 0;
  int rect_top = 0;
  int rect_width = 0;
  int rect_height = 0;
  int y_resolution = 0;
  bool font_info = false;
  bool char_boxes = false;
  int lstm_choice_mode = 0;
  double rating_coefficient = 5.0;
};

// The page element of one page; it walks it to the end.
std::string HOcrPageText(ResultIterator *it, const HOcrPageSettings &settings);

// The XHTML head up to the opening body tag, with the escaped title.
std::string HOcrDocumentHead(const char *title, const char *version, bool font_info);
// What closes the document after the last page.
const char *HOcrDocumentTail();

// One entry per symbol with its line's box, a space entry between words
// and a tab entry at each line end; it walks it to the end.
std::string LSTMBoxPageText(LTRResultIterator *it, int image_height, int page_number);
// Fields 3 to 6 of an LSTM box entry.
void AddBoxToLSTM(int right, int bottom, int top, int image_height, int page_number,
                  std::string *text);

// One "WordStr" entry per line with its words, each followed by its
// end-of-line entry; it walks it to the end.
std::string WordStrBoxPageText(LTRResultIterator *it, int image_height, int page_number);

} // namespace zorvangel

#endif // ZORVANGEL_API_PAGE_TEXTS_H_
