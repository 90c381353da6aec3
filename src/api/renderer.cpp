// The renderer chain: the base every renderer derives from.
#include "renderer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "file_gate.h"
#include "tprintf.h"

namespace zorvangel {

// Gives each renderer one output and runs the begin, page and end calls down a chain linked
// through next_renderer. The public calls keep the document state and leave the format's part to
// the virtual handlers, which write through AppendString and AppendData. write_ok ties it
// together: a failed open, write or close clears it and nothing here sets it again, so later
// document calls on that renderer return before its handler runs. CloseOutput settles the file
// last, using document_ended to tell a whole document from a cut one.
ZorvResultRenderer::ZorvResultRenderer(const char *outputbase, const char *extension,
                                       const char *role)
    : out_stream(stdout), extension(extension), out_name("standard output") {
  if (strcmp(outputbase, "-") == 0 || strcmp(outputbase, "stdout") == 0) {
    return;
  }
  out_name = std::string(outputbase) + "." + extension;
  out_stream = nullptr;
  if (GateMayWrite(out_name, role, &open_name)) {
    out_stream = fopen(open_name.c_str(), "wb");
  } else {
    // No fopen ran on this path, so the refusal gets an error code of its own, as a failed fopen
    // would leave one.
    errno = EACCES;
  }
  if (out_stream == nullptr) {
    write_ok = false;
  }
}

ZorvResultRenderer::~ZorvResultRenderer() {
  CloseOutput();
  next_renderer.reset();
}

void ZorvResultRenderer::insert(ZorvResultRenderer *next) {
  if (next == nullptr) {
    return;
  }
  // Set aside first, since reset(next) would destroy the old tail. With a chain A, B, C, inserting
  // X that carries Y behind A gives A, X, Y, B, C.
  std::unique_ptr<ZorvResultRenderer> old_next = std::move(next_renderer);
  next_renderer.reset(next);
  if (old_next != nullptr) {
    ZorvResultRenderer *last = next;
    while (last->next_renderer != nullptr) {
      last = last->next_renderer.get();
    }
    last->next_renderer = std::move(old_next);
  }
}

bool ZorvResultRenderer::BeginDocument(const char *title) {
  if (!write_ok) {
    return false;
  }
  doc_title = title == nullptr ? "" : title;
  page_index = -1;
  document_ended = false;
  document_open = true;
  bool ok = BeginDocumentHandler() && write_ok;
  if (next_renderer != nullptr) {
    // The call stands left of && so that the next renderer is reached even when this handler
    // failed.
    ok = next_renderer->BeginDocument(title) && ok;
  }
  return ok;
}

bool ZorvResultRenderer::AddImage(ZorvBaseAPI *api) {
  if (!write_ok) {
    return false;
  }
  // Raised before the handler runs, so the first page is 0; a page that fails still uses up its
  // index.
  ++page_index;
  // A page whose output was lost fails, whatever the handler thought.
  bool ok = AddImageHandler(api) && write_ok;
  if (next_renderer != nullptr) {
    ok = next_renderer->AddImage(api) && ok;
  }
  return ok;
}

bool ZorvResultRenderer::EndDocument() {
  if (!write_ok) {
    return false;
  }
  bool ok = EndDocumentHandler() && write_ok;
  // Recorded before the rest of the chain is asked: a failure further down must not make
  // CloseOutput take this file for a cut one.
  document_ended = ok;
  document_open = false;
  if (next_renderer != nullptr) {
    ok = next_renderer->EndDocument() && ok;
  }
  return ok;
}

bool ZorvResultRenderer::EndUnfinishedDocument() {
  bool ok = true;
  // Walks the links itself, because EndDocument would stop at the first unhappy renderer. A second
  // call finds nothing open, writes nothing and returns true.
  for (ZorvResultRenderer *renderer = this; renderer != nullptr;
       renderer = renderer->next_renderer.get()) {
    if (renderer->document_open && renderer->write_ok) {
      renderer->document_ended = renderer->EndDocumentHandler() && renderer->write_ok;
      renderer->document_open = false;
      ok = renderer->document_ended && ok;
    }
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
  if (len < 0) {
    // Unclamped, a negative length would turn into a huge size_t in fwrite.
    len = 0;
  }
  // The stdio buffer takes a small write whole: only the flush tells
  // whether it reached the file.
  if (fwrite(s, 1, len, out_stream) != static_cast<size_t>(len) || fflush(out_stream) != 0) {
    WriteFailed();
  }
}

void ZorvResultRenderer::WriteFailed() {
  const int error = errno;
  if (write_ok) {
    tprintf("Error, could not write %s: %s\n", out_name.c_str(), strerror(error));
  }
  write_ok = false;
}

bool ZorvResultRenderer::CloseOutput() {
  if (out_stream == nullptr) {
    return write_ok;
  }
  FILE *stream = out_stream;
  // Cleared before closing, so a second close or the destructor leaves the stream alone and
  // AppendData fails from here on.
  out_stream = nullptr;
  if (stream == stdout) {
    if (fflush(stream) != 0) {
      WriteFailed();
    }
    // Standard output outlives the renderer; a later one starts clean.
    clearerr(stream);
  } else {
    // The file written, to tell it from whatever the name stands for when
    // it is removed: a link, a device or another file put in its place.
    struct stat written;
    const bool regular = fstat(fileno(stream), &written) == 0 && S_ISREG(written.st_mode);
    if (fclose(stream) != 0) {
      WriteFailed();
    }
    // Must come after fclose: a failed close clears write_ok, which makes even an ended document
    // count as unfinished.
    if (remove_unfinished && !(document_ended && write_ok)) {
      // A file cut short must not pass for a finished one.
      struct stat named;
      // lstat looks at a link itself, not its target, so a link under this name does not match the
      // inode written and stays in place.
      if (regular && lstat(open_name.c_str(), &named) == 0 && named.st_dev == written.st_dev &&
          named.st_ino == written.st_ino && remove(open_name.c_str()) == 0) {
        tprintf("Error, %s was not finished and is removed\n", out_name.c_str());
      } else {
        tprintf("Error, %s was not finished\n", out_name.c_str());
      }
      write_ok = false;
    }
  }
  return write_ok;
}

bool ZorvResultRenderer::close() {
  bool ok = CloseOutput();
  if (next_renderer != nullptr) {
    ok = next_renderer->close() && ok;
  }
  return ok;
}

bool ZorvResultRenderer::AppendPageText(char *text) {
  if (text == nullptr) {
    return false;
  }
  // The text must come from new char[]. The result only says that there was one; a failed write
  // shows in write_ok, which AddImage checks.
  std::unique_ptr<char[]> owned(text);
  AppendString(owned.get());
  return true;
}

} // namespace zorvangel
