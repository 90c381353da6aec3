// PAGE XML output: the renderer, which writes the document head once and
// each page's text, and the line geometry that turns the boxes and
// baselines of the result iterator into line and word polygons.
#ifndef ZORVANGEL_API_PAGE_XML_H_
#define ZORVANGEL_API_PAGE_XML_H_

#include <sstream>
#include <string>

#include "pageiterator.h"
#include "renderer.h"

struct Pta;

namespace zorvangel {

class ResultIterator;

class ZorvPAGERenderer : public ZorvResultRenderer {
 public:
  explicit ZorvPAGERenderer(const char *outputbase);

 protected:
  bool BeginDocumentHandler() override;
  bool AddImageHandler(ZorvBaseAPI *api) override;
  bool EndDocumentHandler() override;

 private:
  // The document head is still to be written.
  bool begin_document = false;
  // A Page element was written and is not closed yet.
  bool page_open = false;
};

// The XML declaration, the root element and the metadata; input_name (may
// be null) is named by the metadata when it is a locator.
std::string PAGEDocumentHead(const char *input_name, const char *version);

// "left-to-right", "right-to-left", "top-to-bottom", else "bottom-to-top".
const char *WritingDirectionToStr(int wd);

// Line geometry. Every operation said to consume its list destroys it and
// returns a new one.
// A bag of level segments (point pairs) as one step line over its x range,
// keeping per column the highest (upper) or lowest segment. Consumes pts.
Pta *RecalcPolygonline(Pta *pts, bool upper);
// Sorted by x, one point (the smallest y) per x. Consumes pts.
Pta *SortBaseline(Pta *pts, WritingDirection direction);
// The baseline cut to the x range of the line's bottom edge and simplified;
// at least two points. Consumes nothing.
Pta *ClipAndSimplifyBaseline(Pta *bottom_pts, Pta *baseline_pts, WritingDirection direction);
// The four corners of the list's bounding box, clockwise from the top
// left. Consumes pts.
Pta *PolygonToBoxCoords(Pta *pts);
// x and y swapped in every point. Consumes pts.
Pta *TransposePolygonline(Pta *pts);
// The points in reverse order, copied or cloned as type says. Consumes pts.
Pta *ReversePolygonline(Pta *pts, int type);
// A new empty list. Consumes pts.
Pta *DestroyAndCreatePta(Pta *pts);

// Coords and Baseline tags, each on the rest of its line.
void AddBoxToPAGE(const ResultIterator *it, PageIteratorLevel level, std::stringstream &page_str);
void AddPointsToPAGE(Pta *pts, std::stringstream &str);
void AddBaselinePtsToPAGE(Pta *pts, std::stringstream &str);

} // namespace zorvangel

#endif // ZORVANGEL_API_PAGE_XML_H_
