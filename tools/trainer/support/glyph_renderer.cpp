// FreeType rendering of single characters into Leptonica bitmaps.
#include "glyph_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include <allheaders.h>

namespace zorvangel {

namespace {

FT_Face Face(void *face) {
  return static_cast<FT_Face>(face);
}

// The panose serif-style digits of sans faces (normal, obtuse,
// perpendicular sans, flared, rounded).
bool PanoseSans(uint8_t serif_style) {
  return serif_style >= 11 && serif_style <= 15;
}

// Whether the face's capital I stands on a foot clearly wider than its
// stem, judged from a large monochrome render: the ink span of the row just
// above the bottom against that of the middle row. Changes the face's size.
bool HasFootSerif(FT_Face face) {
  if (FT_Set_Pixel_Sizes(face, 0, 200) != 0 ||
      FT_Load_Char(face, 'I', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    return false;
  }
  const FT_Bitmap &bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.rows < 10) {
    return false;
  }
  auto span = [&bitmap](unsigned r) {
    const unsigned char *row = bitmap.buffer + static_cast<int64_t>(r) * bitmap.pitch;
    int first = -1;
    int last = -1;
    for (unsigned c = 0; c < bitmap.width; ++c) {
      if (row[c / 8] & (0x80 >> (c % 8))) {
        first = first < 0 ? static_cast<int>(c) : first;
        last = static_cast<int>(c);
      }
    }
    return first < 0 ? 0 : last - first + 1;
  };
  return 2 * span(bitmap.rows - 2) > 3 * span(bitmap.rows / 2);
}

// The face's ascender and descender at its current size, rounded up.
void SizeExtent(FT_Face face, int *ascent, int *descent) {
  *ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  *descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
}

} // namespace

void AddScanNoise(Pix *grey, double spread, unsigned seed) {
  // The sum of twelve uniform numbers less six is near enough Gaussian and
  // needs no library function whose last bit may differ between machines.
  std::mt19937 numbers(seed);
  const int width = pixGetWidth(grey);
  const int height = pixGetHeight(grey);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int64_t sum = 0;
      for (int i = 0; i < 12; ++i) {
        sum += numbers() >> 8; // 24 bits
      }
      const double gaussian = static_cast<double>(sum - 6 * (int64_t{1} << 24)) / (1 << 24);
      l_uint32 value = 0;
      pixGetPixel(grey, x, y, &value);
      const long noisy = std::lround(static_cast<double>(value) + spread * gaussian);
      pixSetPixel(grey, x, y, static_cast<l_uint32>(std::clamp(noisy, 0L, 255L)));
    }
  }
}

namespace {

// The grey glyph (taken and destroyed) blurred, given seeded noise and cut
// to 1 bit as the look says; null when Leptonica fails.
Pix *CutGrey(Pix *grey, const ScanLook &look) {
  if (look.blur > 0) {
    Pix *blurred = pixBlockconv(grey, look.blur, look.blur);
    pixDestroy(&grey);
    grey = blurred;
    if (grey == nullptr) {
      return nullptr;
    }
  }
  if (look.noise > 0.0) {
    AddScanNoise(grey, look.noise, look.seed);
  }
  Pix *binary = pixThresholdToBinary(grey, look.cut);
  pixDestroy(&grey);
  return binary;
}

// The glyph's coverage (covered(row, column), 0 to 255) drawn dark on white
// paper in a width by height page at (x0, y0), blurred, with seeded
// noise, and cut to 1 bit; null when nothing is left.
template <typename Covered>
Pix *ScannedGlyph(int width, int height, int x0, int y0, unsigned rows, unsigned columns,
                  Covered covered, const ScanLook &look) {
  Pix *grey = pixCreate(width, height, 8);
  pixSetAllArbitrary(grey, 255);
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < columns; ++c) {
      pixSetPixel(grey, x0 + static_cast<int>(c), y0 + static_cast<int>(r),
                  static_cast<l_uint32>(255 - covered(r, c)));
    }
  }
  return CutGrey(grey, look);
}

} // namespace

GlyphRenderer::GlyphRenderer() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) {
    library_ = library;
  }
}

GlyphRenderer::~GlyphRenderer() {
  if (face_ != nullptr) {
    FT_Done_Face(Face(face_));
  }
  if (library_ != nullptr) {
    FT_Done_FreeType(static_cast<FT_Library>(library_));
  }
}

bool GlyphRenderer::Open(const std::string &path) {
  if (library_ == nullptr) {
    fprintf(stderr, "FreeType could not be initialised\n");
    return false;
  }
  if (face_ != nullptr) {
    FT_Done_Face(Face(face_));
    face_ = nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0) {
    fprintf(stderr, "Cannot read the font file %s\n", path.c_str());
    return false;
  }
  face_ = face;
  return true;
}

std::string GlyphRenderer::FontName() const {
  FT_Face face = Face(face_);
  std::string name = face->family_name != nullptr ? face->family_name : "Unknown";
  if (face->style_name != nullptr && std::string(face->style_name) != "Book" &&
      std::string(face->style_name) != "Regular") {
    name += std::string(" ") + face->style_name;
  }
  return name;
}

uint32_t GlyphRenderer::Properties() const {
  FT_Face face = Face(face_);
  uint32_t properties = 0;
  if (face->style_flags & FT_STYLE_FLAG_ITALIC) {
    properties |= kFontItalic;
  }
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Demi and semibold faces (weight 600 and up) do not all set the bold bit.
  if ((face->style_flags & FT_STYLE_FLAG_BOLD) || (os2 != nullptr && os2->usWeightClass >= 600)) {
    properties |= kFontBold;
  }
  if (FT_IS_FIXED_WIDTH(face)) {
    properties |= kFontFixedPitch;
  }
  if (os2 != nullptr && os2->panose[0] == 2) {
    if (!PanoseSans(os2->panose[1])) {
      properties |= kFontSerif; // a Latin text face whose strokes end in serifs
    }
  } else if (HasFootSerif(face)) {
    properties |= kFontSerif; // no classification in the file: its I tells
  }
  return properties;
}

int GlyphRenderer::XHeight(int pixel_size) {
  FT_Face face = Face(face_);
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version >= 2 && os2->sxHeight > 0) {
    return static_cast<int>(
        (static_cast<int64_t>(os2->sxHeight) * pixel_size + face->units_per_EM / 2) /
        face->units_per_EM);
  }
  // Without the table entry: the height of the x's ink.
  if (FT_Load_Char(face, 'x', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    return pixel_size / 2;
  }
  return face->glyph->bitmap_top;
}

bool GlyphRenderer::Render(uint32_t code_point, int pixel_size, int margin, RenderedGlyph *glyph) {
  return Render(code_point, pixel_size, margin, ScanLook(), glyph);
}

bool GlyphRenderer::Render(uint32_t code_point, int pixel_size, int margin, const ScanLook &look,
                           RenderedGlyph *glyph) {
  if (look.drawn_large) {
    return RenderLarge(code_point, pixel_size, margin, look, glyph);
  }
  FT_Face face = Face(face_);
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    return false;
  }
  glyph->x_height = XHeight(pixel_size);
  FT_UInt index = FT_Get_Char_Index(face, code_point);
  const FT_Int32 target = look.grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | target) != 0) {
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap &bitmap = slot->bitmap;
  const unsigned char mode = look.grey ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
  if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != mode) {
    return false;
  }
  auto covered = [&bitmap, &look](unsigned r, unsigned c) -> int {
    const unsigned char *row = bitmap.buffer + static_cast<int64_t>(r) * bitmap.pitch;
    if (look.grey) {
      return row[c];
    }
    return (row[c / 8] & (0x80 >> (c % 8))) != 0 ? 255 : 0;
  };
  // The cell: the face's ascender above the baseline and descender below.
  int ascent = 0;
  int descent = 0;
  SizeExtent(face, &ascent, &descent);
  const int left = std::max(0, static_cast<int>(slot->bitmap_left));
  const int width = left + static_cast<int>(bitmap.width) + 2 * margin;
  const int top_extra = std::max(0, slot->bitmap_top - ascent);
  const int bottom_extra = std::max(0, static_cast<int>(bitmap.rows) - slot->bitmap_top - descent);
  const int height = ascent + descent + top_extra + bottom_extra + 2 * margin;
  glyph->baseline_row = margin + top_extra + ascent;
  glyph->baseline_y = height - glyph->baseline_row;
  const int x0 = margin + left;
  const int y0 = glyph->baseline_row - slot->bitmap_top;

  Pix *pix = nullptr;
  if (!look.grey) {
    pix = pixCreate(width, height, 1);
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      for (unsigned c = 0; c < bitmap.width; ++c) {
        if (covered(r, c) != 0) {
          pixSetPixel(pix, x0 + static_cast<int>(c), y0 + static_cast<int>(r), 1);
        }
      }
    }
  } else {
    pix = ScannedGlyph(width, height, x0, y0, bitmap.rows, bitmap.width, covered, look);
  }
  if (pix == nullptr) {
    return false;
  }
  int ink_top_row = y0;
  int ink_rows = static_cast<int>(bitmap.rows);
  if (look.grey) {
    // The ink box of what was drawn: the blur and the cut move it.
    Box *box = nullptr;
    if (pixClipBoxToForeground(pix, nullptr, nullptr, &box) != 0 || box == nullptr) {
      pixDestroy(&pix);
      return false;
    }
    l_int32 bx = 0;
    l_int32 bw = 0;
    boxGetGeometry(box, &bx, &ink_top_row, &bw, &ink_rows);
    boxDestroy(&box);
  } else {
    l_int32 empty = 1;
    pixZero(pix, &empty);
    if (empty != 0) {
      pixDestroy(&pix);
      return false;
    }
  }
  glyph->pix = pix;
  glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
  glyph->pen_left = x0 - slot->bitmap_left;
  glyph->ink_top_y = height - ink_top_row;
  glyph->ink_bottom_y = height - (ink_top_row + ink_rows);
  return true;
}

bool GlyphRenderer::RenderLarge(uint32_t code_point, int pixel_size, int margin,
                                const ScanLook &look, RenderedGlyph *glyph) {
  RenderedGlyph large;
  if (!Render(code_point, 4 * pixel_size, 4 * margin, ScanLook(), &large)) {
    return false;
  }
  // Paper above and to the right so that the baseline and the page's edges
  // fall on the four-pixel grid.
  const int top = (4 - large.baseline_row % 4) % 4 + (look.phase_row & 3);
  const int left = look.phase_column & 3;
  const int width = (left + pixGetWidth(large.pix) + 3) / 4 * 4;
  const int height = (top + pixGetHeight(large.pix) + 3) / 4 * 4;
  Pix *padded = pixCreate(width, height, 1);
  if (padded == nullptr) {
    large.pix.destroy();
    return false;
  }
  pixRasterop(padded, left, top, pixGetWidth(large.pix), pixGetHeight(large.pix), PIX_SRC,
              large.pix, 0, 0);
  large.pix.destroy();
  Pix *grey = pixScaleToGray4(padded);
  pixDestroy(&padded);
  if (grey == nullptr) {
    return false;
  }
  Pix *pix = CutGrey(grey, look);
  Box *box = nullptr;
  if (pix == nullptr || pixClipBoxToForeground(pix, nullptr, nullptr, &box) != 0 ||
      box == nullptr) {
    pixDestroy(&pix);
    return false;
  }
  l_int32 bx = 0;
  l_int32 bw = 0;
  l_int32 ink_top_row = 0;
  l_int32 ink_rows = 0;
  boxGetGeometry(box, &bx, &ink_top_row, &bw, &ink_rows);
  boxDestroy(&box);
  // XHeight may measure an x at the face's current size: set it back.
  if (FT_Set_Pixel_Sizes(Face(face_), 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    pixDestroy(&pix);
    return false;
  }
  const int rows = pixGetHeight(pix);
  glyph->pix = pix;
  glyph->baseline_row = (top + large.baseline_row) / 4;
  glyph->baseline_y = rows - glyph->baseline_row;
  glyph->x_height = XHeight(pixel_size);
  glyph->advance = (large.advance + 2) / 4;
  glyph->pen_left = (left + large.pen_left) / 4;
  glyph->ink_top_y = rows - ink_top_row;
  glyph->ink_bottom_y = rows - (ink_top_row + ink_rows);
  return true;
}

int GlyphRenderer::Advance(uint32_t code_point, int pixel_size) {
  FT_Face face = Face(face_);
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    return -1;
  }
  // The flags Render uses: hinting changes the advance.
  const FT_UInt index = FT_Get_Char_Index(face, code_point);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    return -1;
  }
  return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

bool GlyphRenderer::LineExtent(int pixel_size, int *ascent, int *descent) {
  FT_Face face = Face(face_);
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    return false;
  }
  SizeExtent(face, ascent, descent);
  return true;
}

} // namespace zorvangel
