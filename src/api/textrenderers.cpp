// ZorvTextRenderer members (renderer.h): the plain text renderer.
// The plain text renderer.
#include <memory>

#include "baseapi.h"
#include "renderer.h"

namespace zorvangel {

ZorvTextRenderer::ZorvTextRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "txt", "the text output") {}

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

} // namespace zorvangel
