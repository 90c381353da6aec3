// TSV: a row of level, numbers, box, confidence and text for every page,
// block, paragraph, line and word, and the renderer that writes them under
// one header row.
#ifndef ZORVANGEL_API_TSV_OUTPUT_H_
#define ZORVANGEL_API_TSV_OUTPUT_H_

#include "renderer.h"

namespace zorvangel {

// Tab-separated boxes and texts of every element.
class ZorvTsvRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvTsvRenderer(const char *outputbase);
  ZorvTsvRenderer(const char *outputbase, bool font_info);

 protected:
  bool BeginDocumentHandler() override;
  bool AddImageHandler(ZorvBaseAPI *api) override;
  bool EndDocumentHandler() override;

 private:
  [[maybe_unused]] bool font_info_ = false; // accepted as hOCR takes it; not written
};

} // namespace zorvangel

#endif // ZORVANGEL_API_TSV_OUTPUT_H_
