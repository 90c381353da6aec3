// The hOCR, LSTM-box and WordStr-box renderers. The two box formats share
// the extension "box" with the plain box output; the command line refuses
// a second renderer on one file.
#ifndef ZORVANGEL_API_HOCR_BOX_RENDERERS_H_
#define ZORVANGEL_API_HOCR_BOX_RENDERERS_H_

#include "renderer.h"

namespace zorvangel {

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

// Character entries with their line's box, for training the line
// recogniser.
class ZorvLSTMBoxRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvLSTMBoxRenderer(const char *outputbase);

 protected:
  bool AddImageHandler(ZorvBaseAPI *api) override;
};

// One "WordStr" entry per text line.
class ZorvWordStrBoxRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvWordStrBoxRenderer(const char *outputbase);

 protected:
  bool AddImageHandler(ZorvBaseAPI *api) override;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_HOCR_BOX_RENDERERS_H_
