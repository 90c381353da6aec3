// The ALTO (version 3) XML output: the page body the API hands out, the
// pieces it is built from, and the renderer that adds the document head
// and tail.
#ifndef ZORVANGEL_API_ALTO_OUTPUT_H_
#define ZORVANGEL_API_ALTO_OUTPUT_H_

#include <sstream>
#include <string>

#include "renderer.h"
#include "results_reading_order.h"

namespace zorvangel {

// name, then "_" and the page number unless it is 0, then "_" and counter.
std::string GetID(const char *name, int page_number, int counter);

// HPOS, VPOS, WIDTH and HEIGHT of the element's box; then ">" for every
// level but the word, which gets its WC and stays open.
void AddBoxToAlto(const ResultIterator *it, PageIteratorLevel level, std::ostringstream &out);

// The Page element of one page of width by height pixels; it walks the
// iterator to the end.
std::string AltoPageText(ResultIterator *it, int page_number, int width, int height);

// Everything before the first Page element; input_name may be null.
std::string AltoDocumentHead(const char *input_name, const char *version);
// What closes the document after the last page.
const char *AltoDocumentTail();

class ZorvAltoRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvAltoRenderer(const char *outputbase);

 protected:
  bool BeginDocumentHandler() override;
  bool AddImageHandler(ZorvBaseAPI *api) override;
  bool EndDocumentHandler() override;

 private:
  // Set by each document's start; cleared once its head is written.
  bool header_pending = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_ALTO_OUTPUT_H_
