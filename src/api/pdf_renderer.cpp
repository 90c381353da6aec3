// The searchable PDF renderer: document frame, glyph-less font objects, the
// invisible text layer of a page and the page's objects.
#include "pdf_renderer.h"

#include <allheaders.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>

#include "baseapi.h"
#include "helpers.h"
#include "results_reading_order.h"
#include "tprintf.h"
#include "unichar.h"

namespace zorvangel {

namespace {

// Glyph 1 is half an em wide: 1000 / 2 in text space units.
constexpr int kCharWidth = 500;
constexpr int kDefaultFontsize = 8;

// Every CID shows glyph 1: 65536 big-endian entries of 1.
constexpr size_t kCIDToGIDMapSize = 2 * 65536;

const char kEndStreamObject[] = "endstream\nendobj\n";
constexpr int kEndStreamObjectLength = 17;

const char kToUnicodeCMap[] =
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo\n"
    "<<\n"
    "  /Registry (Adobe)\n"
    "  /Ordering (UCS)\n"
    "  /Supplement 0\n"
    ">> def\n"
    "/CMapName /Adobe-Identify-UCS def\n"
    "/CMapType 2 def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n"
    "1 beginbfrange\n"
    "<0000> <FFFF> <0000>\n"
    "endbfrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n";

void Classic(std::ostream &stream) {
  stream.imbue(std::locale::classic());
}

// Rounded to thousandths, halves away from zero; negative zero is zero.
double RoundToThousandths(double x) {
  double rounded = std::round(x * 1000.0) / 1000.0;
  return rounded == 0.0 ? 0.0 : rounded;
}

} // namespace

bool Utf16HexOfCodepoint(int code, char utf16[20]) {
  if (code < 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    tprintf("Dropping invalid codepoint %d\n", code);
    return false;
  }
  if (code < 0x10000) {
    snprintf(utf16, 20, "%04X", static_cast<unsigned>(code));
  } else {
    const unsigned high = ((static_cast<unsigned>(code) - 0x10000) >> 10) + 0xD800;
    const unsigned low = (static_cast<unsigned>(code) & 0x3FF) + 0xDC00;
    snprintf(utf16, 20, "%04X%04X", high, low);
  }
  return true;
}

ZorvPDFRenderer::ZorvPDFRenderer(const char *outputbase, const char *datadir, bool textonly)
    : ZorvResultRenderer(outputbase, "pdf", "the PDF output"),
      object_offsets{0},
      data_directory(datadir != nullptr ? datadir : ""),
      text_only(textonly) {
  // Without its cross-reference table and trailer a PDF is no PDF.
  remove_unfinished = true;
}

ZorvPDFRenderer::~ZorvPDFRenderer() = default;

void ZorvPDFRenderer::AppendPDFObjectDIY(size_t objectsize) {
  object_offsets.push_back(object_offsets.back() + objectsize);
  ++next_object_number;
}

void ZorvPDFRenderer::AppendPDFObject(const char *data) {
  AppendPDFObjectDIY(strlen(data));
  AppendString(data);
}

bool ZorvPDFRenderer::BeginDocumentHandler() {
  AppendPDFObject("%PDF-1.5\n%\xDE\xAD\xBE\xEB\n");
  AppendPDFObject("1 0 obj\n<<\n  /Type /Catalog\n  /Pages 2 0 R\n>>\nendobj\n");
  // The page tree is written at the end; its number is taken now.
  AppendPDFObject("");
  AppendPDFObject(
      "3 0 obj\n<<\n  /BaseFont /GlyphLessFont\n  /DescendantFonts [ 4 0 R ]\n"
      "  /Encoding /Identity-H\n  /Subtype /Type0\n  /ToUnicode 6 0 R\n  /Type /Font\n"
      ">>\nendobj\n");

  std::stringstream stream;
  Classic(stream);
  stream << "4 0 obj\n<<\n  /BaseFont /GlyphLessFont\n  /CIDToGIDMap 5 0 R\n"
            "  /CIDSystemInfo\n  <<\n     /Ordering (Identity)\n     /Registry (Adobe)\n"
            "     /Supplement 0\n  >>\n  /FontDescriptor 7 0 R\n  /Subtype /CIDFontType2\n"
            "  /Type /Font\n  /DW "
         << kCharWidth << "\n>>\nendobj\n";
  AppendPDFObject(stream.str().c_str());

  // CIDToGIDMap.
  std::vector<l_uint8> cidtogidmap(kCIDToGIDMapSize);
  for (size_t i = 0; i < kCIDToGIDMapSize; ++i) {
    cidtogidmap[i] = static_cast<l_uint8>(i % 2);
  }
  size_t compressed_length = 0;
  l_uint8 *compressed = zlibCompress(cidtogidmap.data(), kCIDToGIDMapSize, &compressed_length);
  if (compressed == nullptr) {
    // Without the map the font is unusable: the document cannot be begun.
    write_ok = false;
    return false;
  }
  stream.str("");
  stream << "5 0 obj\n<<\n  /Length " << compressed_length << " /Filter /FlateDecode\n>>\nstream\n";
  const std::string map_head = stream.str();
  AppendString(map_head.c_str());
  AppendData(reinterpret_cast<const char *>(compressed), static_cast<int>(compressed_length));
  lept_free(compressed);
  AppendData("endstream\n", 10);
  AppendData("endobj\n", 7);
  AppendPDFObjectDIY(map_head.size() + compressed_length + kEndStreamObjectLength);

  stream.str("");
  stream << "6 0 obj\n<< /Length " << (sizeof(kToUnicodeCMap) - 1) << " >>\nstream\n"
         << kToUnicodeCMap << "endstream\nendobj\n";
  AppendPDFObject(stream.str().c_str());

  stream.str("");
  stream << "7 0 obj\n<<\n  /Ascent 1000\n  /CapHeight 1000\n  /Descent -1\n  /Flags 5\n"
            "  /FontBBox  [ 0 0 "
         << kCharWidth
         << " 1000 ]\n  /FontFile2 8 0 R\n  /FontName /GlyphLessFont\n  /ItalicAngle 0\n"
            "  /StemV 80\n  /Type /FontDescriptor\n>>\nendobj\n";
  AppendPDFObject(stream.str().c_str());

  // The font program: the data directory's pdf.ttf, else the built-in one.
  std::vector<char> font;
  {
    std::ifstream in(data_directory + "/pdf.ttf", std::ios::in | std::ios::binary);
    if (in) {
      font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (in.bad()) {
        font.clear();
      }
    }
  }
  if (font.empty() || font.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    font.assign(reinterpret_cast<const char *>(pdf_ttf),
                reinterpret_cast<const char *>(pdf_ttf) + pdf_ttf_size);
  }
  stream.str("");
  stream << "8 0 obj\n<<\n  /Length " << font.size() << "\n  /Length1 " << font.size()
         << "\n>>\nstream\n";
  const std::string font_head = stream.str();
  AppendString(font_head.c_str());
  AppendData(font.data(), static_cast<int>(font.size()));
  AppendData("endstream\n", 10);
  AppendData("endobj\n", 7);
  AppendPDFObjectDIY(font_head.size() + font.size() + kEndStreamObjectLength);
  // A short write must not pass for a begun document.
  return write_ok;
}

namespace {

// A baseline from (x1, y1) to (x2, y2), in image pixels.
struct Baseline {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// Where a word begins on its line and how long it is, in points.
struct WordPlace {
  double x = 0.0;
  double y = 0.0;
  double length = 0.0;
};

// The text matrix of the last Tm.
struct TextMatrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
};

// The current line's baseline; a nearly level line is made level.
Baseline LineBaseline(ResultIterator *res_it, int ppi) {
  Baseline line;
  res_it->Baseline(RIL_TEXTLINE, &line.x1, &line.y1, &line.x2, &line.y2);
  // In 64 bits: a resolution of any size, and lines of any length.
  const int64_t two_ppi = 2 * static_cast<int64_t>(ppi);
  if (std::abs(static_cast<int64_t>(line.y2) - line.y1) * 72 < two_ppi &&
      std::abs(static_cast<int64_t>(line.x2) - line.x1) * 72 > two_ppi) {
    line.y1 = line.y2 = (line.y1 + line.y2) / 2;
  }
  return line;
}

// The word's direction: the block's for vertical text, else its own
// characters', else the previous word's.
WritingDirection WordWritingDirection(ResultIterator *res_it, WritingDirection previous) {
  zorvangel::Orientation orientation;
  WritingDirection writing_direction;
  TextlineOrder textline_order;
  float deskew_angle;
  res_it->Orientation(&orientation, &writing_direction, &textline_order, &deskew_angle);
  if (writing_direction == DIR_TTB) {
    return writing_direction;
  }
  switch (res_it->WordDirection()) {
    case StrongScriptDirection::DIR_LTR:
      return DIR_LTR;
    case StrongScriptDirection::DIR_RTL:
      return DIR_RTL;
    default:
      return previous;
  }
}

// The word's start projected onto the line, and its length.
WordPlace PlaceWord(ResultIterator *res_it, WritingDirection writing_direction,
                    const Baseline &line, int ppi, int page_height) {
  Baseline word;
  res_it->Baseline(RIL_WORD, &word.x1, &word.y1, &word.x2, &word.y2);
  int px = word.x1;
  int py = word.y1;
  if (writing_direction == DIR_RTL) {
    px = word.x2;
    py = word.y2;
  }
  const int dx = line.x2 - line.x1;
  const int dy = line.y2 - line.y1;
  const int l2 = dx * dx + dy * dy;
  double origin_x = line.x1;
  double origin_y = line.y1;
  if (l2 != 0) {
    const auto numerator = static_cast<int32_t>(static_cast<int64_t>(px - line.x2) * dx +
                                                static_cast<int64_t>(py - line.y2) * dy);
    const double t = numerator / static_cast<double>(l2);
    origin_x = line.x2 + t * dx;
    origin_y = line.y2 + t * dy;
  }
  const int wdx = word.x2 - word.x1;
  const int wdy = word.y2 - word.y1;
  WordPlace place;
  place.length = std::sqrt(static_cast<double>(wdx * wdx + wdy * wdy));
  place.x = origin_x * 72 / ppi;
  place.y = page_height - origin_y * 72 / ppi;
  place.length = place.length * 72.0 / ppi;
  return place;
}

// Sets a new text matrix along the line (Tm) or moves from the previous
// word (Td) in the current one.
void WriteWordPosition(bool new_matrix, WritingDirection writing_direction, const Baseline &line,
                       const WordPlace &place, double old_x, double old_y, TextMatrix *matrix,
                       std::ostream &pdf_str) {
  if (new_matrix) {
    const double theta =
        atan2(static_cast<double>(line.y1 - line.y2), static_cast<double>(line.x2 - line.x1));
    matrix->a = cos(theta);
    matrix->b = sin(theta);
    matrix->c = -sin(theta);
    matrix->d = cos(theta);
    if (writing_direction == DIR_RTL) {
      matrix->a = -cos(theta);
      matrix->b = -sin(theta);
    }
    pdf_str << " " << RoundToThousandths(matrix->a) << " " << RoundToThousandths(matrix->b) << " "
            << RoundToThousandths(matrix->c) << " " << RoundToThousandths(matrix->d) << " "
            << RoundToThousandths(place.x) << " " << RoundToThousandths(place.y) << " Tm ";
  } else {
    const double ddx = place.x - old_x;
    const double ddy = place.y - old_y;
    pdf_str << " " << RoundToThousandths(ddx * matrix->a + ddy * matrix->b) << " "
            << RoundToThousandths(ddx * matrix->c + ddy * matrix->d) << " Td ";
  }
}

// The word's font size in points, or the default where none is known.
int WordFontSize(ResultIterator *res_it) {
  int fontsize = 0;
  bool bold;
  bool italic;
  bool underlined;
  bool monospace;
  bool serif;
  bool smallcaps;
  int font_id;
  res_it->WordFontAttributes(&bold, &italic, &underlined, &monospace, &serif, &smallcaps, &fontsize,
                             &font_id);
  return fontsize <= 0 ? kDefaultFontsize : fontsize;
}

// Moves the iterator past the word, collecting its characters as UTF-16
// hex (a space after it when another word follows) and counting them.
std::string TakeWordHex(ResultIterator *res_it, int *length) {
  std::string pdf_word;
  *length = 0;
  do {
    std::unique_ptr<const char[]> grapheme(res_it->GetUTF8Text(RIL_SYMBOL));
    if (grapheme != nullptr && grapheme[0] != '\0') {
      for (int code : UNICHAR::UTF8ToUTF32(grapheme.get())) {
        char utf16[20];
        if (Utf16HexOfCodepoint(code, utf16)) {
          pdf_word += utf16;
          ++*length;
        }
      }
    }
    res_it->Next(RIL_SYMBOL);
  } while (!res_it->Empty(RIL_BLOCK) && !res_it->IsAtBeginningOf(RIL_WORD));
  if (res_it->IsAtBeginningOf(RIL_WORD)) {
    pdf_word += "0020";
  }
  return pdf_word;
}

} // namespace

char *ZorvPDFRenderer::GetPDFTextObjects(ZorvBaseAPI *api, double width, double height) {
  const int ppi = api->GetSourceYResolution();
  Baseline line;
  TextMatrix matrix;
  double old_x = 0.0;
  double old_y = 0.0;
  int old_fontsize = 0;
  WritingDirection old_writing_direction = DIR_LTR;
  bool new_block = true;
  // A text block's text object begins at its first word, so that a block
  // without words leaves no text object open.
  bool text_object_pending = false;

  std::stringstream pdf_str;
  Classic(pdf_str);
  pdf_str.precision(8);

  pdf_str << "q " << RoundToThousandths(width) << " 0 0 " << RoundToThousandths(height)
          << " 0 0 cm";
  if (!text_only) {
    pdf_str << " /Im1 Do";
  }
  pdf_str << " Q\n";

  std::unique_ptr<ResultIterator> res_it(api->GetIterator());
  if (res_it == nullptr || ppi <= 0) {
    return NewCharArrayCopy(pdf_str.str());
  }
  // The page height in whole points, as the text positions count it.
  const int page_height = static_cast<int>(height);

  while (!res_it->Empty(RIL_BLOCK)) {
    if (res_it->IsAtBeginningOf(RIL_BLOCK)) {
      if (!PTIsTextType(res_it->BlockType())) {
        res_it->Next(RIL_BLOCK);
        continue;
      }
      text_object_pending = true;
      old_fontsize = 0;
      new_block = true;
    }
    if (res_it->IsAtBeginningOf(RIL_TEXTLINE)) {
      line = LineBaseline(res_it.get(), ppi);
    }
    if (res_it->Empty(RIL_WORD)) {
      res_it->Next(RIL_WORD);
      continue;
    }
    if (text_object_pending) {
      pdf_str << "BT\n3 Tr"; // Begin text object, use invisible ink.
      text_object_pending = false;
    }

    const WritingDirection writing_direction =
        WordWritingDirection(res_it.get(), old_writing_direction);
    const WordPlace place = PlaceWord(res_it.get(), writing_direction, line, ppi, page_height);
    WriteWordPosition(writing_direction != old_writing_direction || new_block, writing_direction,
                      line, place, old_x, old_y, &matrix, pdf_str);
    old_writing_direction = writing_direction;

    const int fontsize = WordFontSize(res_it.get());
    if (fontsize != old_fontsize) {
      pdf_str << "/f-0-0 " << fontsize << " Tf ";
    }

    const bool last_word_in_line = res_it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD);
    const bool last_word_in_block = res_it->IsAtFinalElement(RIL_BLOCK, RIL_WORD);
    int pdf_word_len = 0;
    const std::string pdf_word = TakeWordHex(res_it.get(), &pdf_word_len);
    if (place.length > 0 && pdf_word_len > 0) {
      // 1000 / kCharWidth glyph widths make one em.
      const double h_stretch =
          1000 / kCharWidth * RoundToThousandths(100.0 * place.length / (fontsize * pdf_word_len));
      pdf_str << h_stretch << " Tz"
              << " [ <" << pdf_word << "> ] TJ";
    }
    if (last_word_in_line) {
      pdf_str << " \n";
    }
    if (last_word_in_block) {
      pdf_str << "ET\n"; // end the text object
    }
    new_block = false;
    old_fontsize = fontsize;
    old_x = place.x;
    old_y = place.y;
  }
  return NewCharArrayCopy(pdf_str.str());
}

bool ZorvPDFRenderer::imageToPDFObj(Pix *pix, const char *filename, int32_t objnum,
                                    char **pdf_object, int32_t *pdf_object_size, int jpg_quality) {
  if (pdf_object_size == nullptr || pdf_object == nullptr) {
    return false;
  }
  *pdf_object = nullptr;
  *pdf_object_size = 0;
  if (filename == nullptr && pix == nullptr) {
    return false;
  }

  // The PDF's image encodings take at most 8 bits a sample: a 16-bit page
  // is shown as the grey the engine reads it as, made from the image, not
  // the file.
  Pix *image = pix;
  // Leptonica reads the file again for its bytes: only a plain file can be
  // (a FIFO or standard input was read once, into the image).
  struct stat found;
  const char *image_file =
      filename != nullptr && stat(filename, &found) == 0 && S_ISREG(found.st_mode) ? filename
                                                                                   : nullptr;
  Pix *eight_bits = nullptr;
  if (pix != nullptr && pixGetDepth(pix) == 16) {
    eight_bits = pixConvertTo8(pix, false);
    if (eight_bits == nullptr) {
      return false;
    }
    image = eight_bits;
    image_file = nullptr;
  }
  // Leptonica's compressed-image record has no accessors: its fields are
  // the interface.
  L_COMP_DATA *cid = nullptr;
  const int sad = l_generateCIDataForPdf(image_file, image, jpg_quality, &cid);
  pixDestroy(&eight_bits);
  if (sad != 0 || cid == nullptr) {
    l_CIDataDestroy(&cid);
    return false;
  }

  const char *filter;
  std::string filter_extra;
  switch (cid->type) {
    case L_FLATE_ENCODE:
      filter = "/FlateDecode";
      break;
    case L_JPEG_ENCODE:
      filter = "/DCTDecode";
      break;
    case L_G4_ENCODE:
      filter = "/CCITTFaxDecode";
      filter_extra = "    /K -1\n";
      break;
    case L_JP2K_ENCODE:
      filter = "/JPXDecode";
      break;
    default:
      l_CIDataDestroy(&cid);
      return false;
  }

  std::stringstream colorspace;
  Classic(colorspace);
  if (cid->ncolors > 0) {
    if (cid->cmapdatahex == nullptr) {
      l_CIDataDestroy(&cid);
      return false;
    }
    colorspace << "  /ColorSpace [ /Indexed /DeviceRGB " << (cid->ncolors - 1) << " "
               << cid->cmapdatahex << " ]\n";
  } else {
    switch (cid->spp) {
      case 1:
        // A bitonal PNG stores white as 1.
        if (cid->bps == 1 && pix != nullptr && pixGetInputFormat(pix) == IFF_PNG) {
          colorspace << "  /ColorSpace /DeviceGray\n"
                        "  /Decode [1 0]\n";
        } else {
          colorspace << "  /ColorSpace /DeviceGray\n";
        }
        break;
      case 3:
        colorspace << "  /ColorSpace /DeviceRGB\n";
        break;
      default:
        l_CIDataDestroy(&cid);
        return false;
    }
  }

  const int predictor = (cid->predictor) ? 14 : 1;

  std::stringstream b1;
  Classic(b1);
  b1 << objnum << " 0 obj\n"
     << "<<\n"
        "  /Length "
     << cid->nbytescomp
     << "\n"
        "  /Subtype /Image\n";

  std::stringstream b2;
  Classic(b2);
  b2 << "  /Width " << cid->w
     << "\n"
        "  /Height "
     << cid->h
     << "\n"
        "  /BitsPerComponent "
     << cid->bps
     << "\n"
        "  /Filter "
     << filter
     << "\n"
        "  /DecodeParms\n"
        "  <<\n"
        "    /Predictor "
     << predictor
     << "\n"
        "    /Colors "
     << cid->spp << "\n"
     << filter_extra << "    /Columns " << cid->w
     << "\n"
        "    /BitsPerComponent "
     << cid->bps
     << "\n"
        "  >>\n"
        ">>\n"
        "stream\n";

  const std::string head = b1.str();
  const std::string space = colorspace.str();
  const std::string body = b2.str();
  const size_t total =
      head.size() + space.size() + body.size() + cid->nbytescomp + kEndStreamObjectLength;
  if (cid->datacomp == nullptr ||
      total > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    l_CIDataDestroy(&cid);
    return false;
  }
  *pdf_object_size = static_cast<int32_t>(total);
  *pdf_object = new char[total];
  char *p = *pdf_object;
  memcpy(p, head.data(), head.size());
  p += head.size();
  memcpy(p, space.data(), space.size());
  p += space.size();
  memcpy(p, body.data(), body.size());
  p += body.size();
  memcpy(p, cid->datacomp, cid->nbytescomp);
  p += cid->nbytescomp;
  memcpy(p, kEndStreamObject, kEndStreamObjectLength);
  l_CIDataDestroy(&cid);
  return true;
}

bool ZorvPDFRenderer::AddImageHandler(ZorvBaseAPI *api) {
  // The page image lives in the engine: without one there is no page.
  if (api->zorvangel() == nullptr) {
    return false;
  }
  Pix *pix = api->GetInputImage();
  const char *filename = api->GetInputName();
  const int ppi = api->GetSourceYResolution();
  if (pix == nullptr || ppi <= 0 || !PageFits(pixGetWidth(pix), pixGetHeight(pix), ppi)) {
    return false;
  }
  const int32_t obj = next_object_number;
  const double width = pixGetWidth(pix) * 72.0 / ppi;
  const double height = pixGetHeight(pix) * 72.0 / ppi;

  // What can fail is made before anything is written: a page that fails
  // leaves the document as it was, so that it can still be ended whole.
  std::unique_ptr<char[]> pdftext(GetPDFTextObjects(api, width, height));
  const size_t pdftext_length = strlen(pdftext.get());
  size_t len = 0;
  l_uint8 *comp_pdftext =
      zlibCompress(reinterpret_cast<l_uint8 *>(pdftext.get()), pdftext_length, &len);
  if (comp_pdftext == nullptr) {
    return false;
  }
  std::unique_ptr<char[]> pdf_object;
  int32_t objsize = 0;
  if (!text_only) {
    int jpg_quality = 85;
    api->GetIntVariable("jpg_quality", &jpg_quality);
    char *image_object = nullptr;
    if (!imageToPDFObj(pix, filename, obj + 2, &image_object, &objsize, jpg_quality)) {
      tprintf("Error, the PDF cannot hold the image of %s\n",
              filename != nullptr ? filename : "the page");
      lept_free(comp_pdftext);
      return false;
    }
    pdf_object.reset(image_object);
  }

  std::stringstream xobject;
  Classic(xobject);
  if (!text_only) {
    xobject << "/XObject << /Im1 " << (obj + 2) << " 0 R >>\n";
  }

  // The page object.
  std::stringstream stream;
  Classic(stream);
  stream << std::fixed << std::setprecision(2);
  stream << obj << " 0 obj\n<<\n  /Type /Page\n  /Parent 2 0 R\n  /MediaBox [0 0 " << width << " "
         << height << "]\n  /Contents " << (obj + 1) << " 0 R\n  /Resources\n  <<\n    "
         << xobject.str()
         << "    /ProcSet [ /PDF /Text /ImageB /ImageI /ImageC ]\n"
            "    /Font << /f-0-0 3 0 R >>\n  >>\n>>\nendobj\n";
  page_object_numbers.push_back(obj);
  AppendPDFObject(stream.str().c_str());

  // The content stream.
  stream.str("");
  stream << (obj + 1) << " 0 obj\n<<\n  /Length " << len << " /Filter /FlateDecode\n>>\nstream\n";
  const std::string content_head = stream.str();
  AppendString(content_head.c_str());
  AppendData(reinterpret_cast<const char *>(comp_pdftext), static_cast<int>(len));
  lept_free(comp_pdftext);
  AppendData("endstream\n", 10);
  AppendData("endobj\n", 7);
  AppendPDFObjectDIY(content_head.size() + len + kEndStreamObjectLength);

  // The page image.
  if (!text_only) {
    AppendData(pdf_object.get(), objsize);
    AppendPDFObjectDIY(objsize);
  }
  return write_ok;
}

bool ZorvPDFRenderer::PageFits(int width, int height, int ppi) {
  // The page's size is written in hundredths of a point.
  if (ppi > 0 && std::min(width, height) * 72.0 / ppi >= 0.01) {
    return true;
  }
  tprintf("Error, a page of %d x %d pixels at %d dpi is too small for a PDF page\n", width, height,
          ppi);
  return false;
}

bool ZorvPDFRenderer::EndDocumentHandler() {
  // The page tree starts where the file now ends.
  object_offsets[2] = object_offsets.back();
  std::stringstream stream;
  Classic(stream);
  stream << 2 << " 0 obj\n<<\n  /Type /Pages\n  /Kids [ ";
  AppendString(stream.str().c_str());
  size_t pages_objsize = stream.str().size();
  for (const int32_t page_object : page_object_numbers) {
    stream.str("");
    stream << page_object << " 0 R ";
    AppendString(stream.str().c_str());
    pages_objsize += stream.str().size();
  }
  stream.str("");
  stream << "]\n  /Count " << page_object_numbers.size() << "\n>>\nendobj\n";
  AppendString(stream.str().c_str());
  pages_objsize += stream.str().size();
  object_offsets.back() += pages_objsize; // manual housekeeping

  // The title as UTF-16BE with its byte-order mark.
  std::string utf16_title = "FEFF";
  for (int code : UNICHAR::UTF8ToUTF32(doc_title.c_str())) {
    char utf16[20];
    if (Utf16HexOfCodepoint(code, utf16)) {
      utf16_title += utf16;
    }
  }

  char *datestr = l_getFormattedDate();
  stream.str("");
  stream << next_object_number << " 0 obj\n<<\n  /Producer (Zorvangel " << ZorvBaseAPI::Version()
         << ")\n  /CreationDate (D:" << (datestr != nullptr ? datestr : "") << ")\n  /Title <"
         << utf16_title << ">\n>>\nendobj\n";
  lept_free(datestr);
  AppendPDFObject(stream.str().c_str());

  stream.str("");
  stream << "xref\n0 " << next_object_number << "\n0000000000 65535 f \n";
  AppendString(stream.str().c_str());
  for (int i = 1; i < next_object_number; ++i) {
    stream.str("");
    stream.width(10);
    stream.fill('0');
    stream << object_offsets[i];
    stream << " 00000 n \n";
    AppendString(stream.str().c_str());
  }
  stream.str("");
  stream << "trailer\n<<\n  /Size " << next_object_number << "\n  /Root 1 0 R\n  /Info "
         << (next_object_number - 1) << " 0 R\n>>\nstartxref\n"
         << object_offsets.back() << "\n%%EOF\n";
  AppendString(stream.str().c_str());
  // A document cut short must not pass for a finished one.
  return write_ok;
}

} // namespace zorvangel
