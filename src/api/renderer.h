// Result renderers: each writes one output format of a document, page by
// page, asking the API object for the page's results. Renderers form a
// chain whose head owns the rest; one call on the head feeds every format.
#ifndef ZORVANGEL_API_RENDERER_H_
#define ZORVANGEL_API_RENDERER_H_

#include <cstdio>
#include <memory>
#include <string>

namespace zorvangel {

class ZorvBaseAPI;

class ZorvResultRenderer {
 public:
  virtual ~ZorvResultRenderer();

  // Links next (with whatever hangs behind it) directly behind this
  // renderer; the chain takes ownership.
  void insert(ZorvResultRenderer *next);

  // Each passes on down the chain and returns true only when every
  // renderer succeeded; an unhappy renderer answers false at once.
  bool BeginDocument(const char *title);
  bool AddImage(ZorvBaseAPI *api);
  bool EndDocument();
  // Ends the document of this renderer and of every one behind it that
  // began one and has not ended it, passing over unhappy ones: a run that
  // stops early keeps the pages written as a whole document. True when
  // each end succeeded.
  bool EndUnfinishedDocument();

  // False once the output could not be opened or a write, flush or close
  // failed.
  bool happy() const { return write_ok; }
  ZorvResultRenderer *next() const { return next_renderer.get(); }

  // Closes the output of this renderer and of every one behind it (standard
  // output is flushed, not closed); false when any of them lost data. A
  // file system may refuse written data only here. Writes after it fail.
  bool close();

 protected:
  // Writes to standard output when outputbase is "-" or "stdout", else to
  // outputbase + "." + extension, opened through the run's file gate as
  // role ("the text output"), which names it when the gate refuses it.
  ZorvResultRenderer(const char *outputbase, const char *extension, const char *role);

  virtual bool BeginDocumentHandler();
  virtual bool AddImageHandler(ZorvBaseAPI *api) = 0;
  virtual bool EndDocumentHandler();

  // Write and flush; a short write or a failed flush makes the renderer
  // unhappy and is reported once with the output's name.
  void AppendString(const char *s);
  void AppendData(const char *s, int len);
  // Writes a page text the API handed over and frees it; false when there
  // was none.
  bool AppendPageText(char *text);

  // Subclasses read these; only the base writes them.
  std::unique_ptr<ZorvResultRenderer> next_renderer;
  // Null when the output could not be opened.
  FILE *out_stream;
  // The format's file extension, without the dot.
  const char *extension;
  // The title given to the last BeginDocument.
  std::string doc_title;
  // Index of the current page within the document: -1 before the first.
  int page_index = -1;
  bool write_ok = true;
  // Set by a format that is of no use unless whole (one whose end holds the
  // index of the rest): its file is removed when it is closed before the
  // document was ended with every write done, as long as its name still
  // stands for that file itself (not a link to it); either way the close
  // fails.
  bool remove_unfinished = false;

 private:
  // Reports the system's reason for the first failed write, flush or close.
  void WriteFailed();
  // Closes or flushes this renderer's own output; false when data was lost.
  bool CloseOutput();

  // The output as messages name it: its path, or "standard output".
  std::string out_name;
  // The file opened: out_name, or the staged file the gate gave for it.
  std::string open_name;
  // True once EndDocument succeeded.
  bool document_ended = false;
  // Between a BeginDocument that reached this renderer and its end.
  bool document_open = false;
};

// Plain text, pages separated by the page_separator parameter.
class ZorvTextRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvTextRenderer(const char *outputbase);

 protected:
  bool AddImageHandler(ZorvBaseAPI *api) override;
};

// The page's six-line orientation and script report.
class ZorvOsdRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvOsdRenderer(const char *outputbase);

 protected:
  bool AddImageHandler(ZorvBaseAPI *api) override;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_RENDERER_H_
