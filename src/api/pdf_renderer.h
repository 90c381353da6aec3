// The searchable PDF renderer: every page shows its image under an
// invisible text layer drawn in a built-in glyph-less font, so viewers and
// text extractors find each word where it stands. The renderer writes the
// PDF syntax itself, one page at a time, keeping only object numbers and
// byte offsets between pages.
#ifndef ZORVANGEL_API_PDF_RENDERER_H_
#define ZORVANGEL_API_PDF_RENDERER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "renderer.h"

struct Pix;

namespace zorvangel {

// The built-in glyph-less TrueType font, followed by one zero byte that is
// written and declared with it.
extern const unsigned char pdf_ttf[];
extern const int pdf_ttf_size;

// Writes the UTF-16BE code units of one code point as upper-case hex into
// utf16 (4 or 8 digits); false, with nothing written, for surrogates and
// values outside Unicode.
bool Utf16HexOfCodepoint(int code, char utf16[20]);

class ZorvPDFRenderer : public ZorvResultRenderer {
 public:
  // datadir is where the font file "pdf.ttf" may stand; without it the
  // built-in font is embedded. textonly leaves the page images out.
  ZorvPDFRenderer(const char *outputbase, const char *datadir, bool textonly = false);
  ~ZorvPDFRenderer() override;

  // The uncompressed content stream of the API's current page, width and
  // height in points: the image drawing and one invisible text object per
  // text block. A new array the caller frees with delete[].
  char *GetPDFTextObjects(ZorvBaseAPI *api, double width, double height);

  // The image XObject numbered objnum for pix (or the file it was read
  // from): a new buffer the caller frees with delete[], and its length.
  static bool imageToPDFObj(Pix *pix, const char *filename, int32_t objnum, char **pdf_object,
                            int32_t *pdf_object_size, int jpg_quality);

  // Whether a page of width x height pixels at ppi dots per inch makes a
  // PDF page whose size can be written (each side at least a hundredth of
  // a point); false after saying why.
  static bool PageFits(int width, int height, int ppi);

 protected:
  bool BeginDocumentHandler() override;
  bool AddImageHandler(ZorvBaseAPI *api) override;
  bool EndDocumentHandler() override;

 private:
  // Books an object of objectsize bytes that was written piecewise.
  void AppendPDFObjectDIY(size_t objectsize);
  // Books and writes an object given whole.
  void AppendPDFObject(const char *data);

  // The number the next object gets; the file header counts as object 0.
  int32_t next_object_number = 0;
  // Entry i is where object i starts; the last entry is the end of the
  // last object.
  std::vector<uint64_t> object_offsets;
  std::vector<int32_t> page_object_numbers;
  std::string data_directory;
  bool text_only = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_PDF_RENDERER_H_
