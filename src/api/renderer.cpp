// The renderer chain: the base every renderer derives from.
#include "renderer.h"

#include <cstring>
#include <memory>

namespace zorvangel {

ZorvResultRenderer::ZorvResultRenderer(const char *outputbase, const char *extension)
    : out_stream(stdout), extension(extension) {
  if (strcmp(outputbase, "-") == 0 || strcmp(outputbase, "stdout") == 0) {
    return;
  }
  std::string path = std::string(outputbase) + "." + extension;
  out_stream = fopen(path.c_str(), "wb");
  if (out_stream == nullptr) {
    write_ok = false;
  }
}

ZorvResultRenderer::~ZorvResultRenderer() {
  if (out_stream == stdout) {
    clearerr(out_stream);
  } else if (out_stream != nullptr) {
    fclose(out_stream);
  }
  delete next_renderer;
}

void ZorvResultRenderer::insert(ZorvResultRenderer *next) {
  if (next == nullptr) {
    return;
  }
  ZorvResultRenderer *old_next = next_renderer;
  next_renderer = next;
  if (old_next != nullptr) {
    ZorvResultRenderer *last = next;
    while (last->next_renderer != nullptr) {
      last = last->next_renderer;
    }
    last->next_renderer = old_next;
  }
}

bool ZorvResultRenderer::BeginDocument(const char *title) {
  if (!write_ok) {
    return false;
  }
  doc_title = title == nullptr ? "" : title;
  page_index = -1;
  bool ok = BeginDocumentHandler();
  if (next_renderer != nullptr) {
    ok = next_renderer->BeginDocument(title) && ok;
  }
  return ok;
}

bool ZorvResultRenderer::AddImage(ZorvBaseAPI *api) {
  if (!write_ok) {
    return false;
  }
  ++page_index;
  bool ok = AddImageHandler(api);
  if (next_renderer != nullptr) {
    ok = next_renderer->AddImage(api) && ok;
  }
  return ok;
}

bool ZorvResultRenderer::EndDocument() {
  if (!write_ok) {
    return false;
  }
  bool ok = EndDocumentHandler();
  if (next_renderer != nullptr) {
    ok = next_renderer->EndDocument() && ok;
  }
  return ok;
}

bool ZorvResultRenderer::BeginDocumentHandler() {
  return write_ok;
}

bool ZorvResultRenderer::EndDocumentHandler() {
  return write_ok;
}

void ZorvResultRenderer::AppendString(const char *s) {
  if (s == nullptr) {
    return;
  }
  AppendData(s, static_cast<int>(strlen(s)));
}

void ZorvResultRenderer::AppendData(const char *s, int len) {
  if (out_stream == nullptr) {
    write_ok = false;
    return;
  }
  size_t written = fwrite(s, 1, len, out_stream);
  if (written != static_cast<size_t>(len)) {
    write_ok = false;
  }
  fflush(out_stream);
}

bool ZorvResultRenderer::AppendPageText(char *text) {
  if (text == nullptr) {
    return false;
  }
  std::unique_ptr<char[]> owned(text);
  AppendString(owned.get());
  return true;
}

} // namespace zorvangel
