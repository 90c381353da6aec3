// The plain renderers: text and TSV.
#include <memory>

#include "baseapi.h"
#include "renderer.h"

namespace zorvangel {

ZorvTextRenderer::ZorvTextRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "txt") {}

bool ZorvTextRenderer::AddImageHandler(ZorvBaseAPI *api) {
  std::unique_ptr<char[]> text(api->GetUTF8Text());
  if (text == nullptr) {
    return false;
  }
  const char *separator = api->GetStringVariable("page_separator");
  // Between pages only: never before the first or after the last.
  if (separator != nullptr && separator[0] != '\0' && page_index > 0) {
    AppendString(separator);
  }
  AppendString(text.get());
  return true;
}

ZorvTsvRenderer::ZorvTsvRenderer(const char *outputbase) : ZorvResultRenderer(outputbase, "tsv") {}

ZorvTsvRenderer::ZorvTsvRenderer(const char *outputbase, bool font_info)
    : ZorvResultRenderer(outputbase, "tsv"), font_info_(font_info) {}

bool ZorvTsvRenderer::BeginDocumentHandler() {
  AppendString(
      "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\t"
      "text\n");
  return true;
}

bool ZorvTsvRenderer::AddImageHandler(ZorvBaseAPI *api) {
  return AppendPageText(api->GetTSVText(page_index));
}

bool ZorvTsvRenderer::EndDocumentHandler() {
  return true;
}

} // namespace zorvangel
