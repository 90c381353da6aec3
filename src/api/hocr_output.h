// hOCR: the page element of each page, the document's head and tail, and
// the renderer that writes them.
#ifndef ZORVANGEL_API_HOCR_OUTPUT_H_
#define ZORVANGEL_API_HOCR_OUTPUT_H_

#include <string>

#include "renderer.h"
#include "results_reading_order.h"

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

// An XHTML document with one page element per page.
class ZorvHOcrRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvHOcrRenderer(const char *outputbase);
  // font_info adds the font capabilities to the head.
  ZorvHOcrRenderer(const char *outputbase, bool font_info);

 protected:
  bool BeginDocumentHandler() override;
  bool AddImageHandler(ZorvBaseAPI *api) override;
  bool EndDocumentHandler() override;

 private:
  bool font_info_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_HOCR_OUTPUT_H_
