// FreeType rendering of whole lines into one Leptonica page.
#include "page_drawer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <map>

#include <allheaders.h>

namespace zorvangel {

namespace {

// The faces a page needs, opened once each and closed together.
class FaceSet {
 public:
  FaceSet() {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
    }
  }
  ~FaceSet() {
    // Faces belong to the library, so they are closed first; FT_Done_FreeType would otherwise
    // destroy them and leave the map's pointers dangling.
    for (auto &entry : faces_) {
      FT_Done_Face(entry.second);
    }
    if (library_ != nullptr) {
      FT_Done_FreeType(library_);
    }
  }
  // A copy would hold the same handles, and both destructors would release them.
  FaceSet(const FaceSet &) = delete;
  FaceSet &operator=(const FaceSet &) = delete;

  // The face of the file at the given pixel size, or null after a message.
  FT_Face At(const std::string &path, int pixel_size) {
    if (library_ == nullptr) {
      fprintf(stderr, "FreeType could not be initialised\n");
      return nullptr;
    }
    auto found = faces_.find(path);
    FT_Face face = nullptr;
    if (found != faces_.end()) {
      face = found->second;
    } else if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) {
      fprintf(stderr, "Cannot read the font file %s\n", path.c_str());
      return nullptr;
    } else {
      faces_[path] = face;
    }
    // The size is set on cached faces too, because one face serves all sizes of its file. A
    // returned face therefore keeps its size only until the next call for that path, so a run must
    // be finished before the next face is requested.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
      fprintf(stderr, "Cannot set %s to %d pixels\n", path.c_str(), pixel_size);
      return nullptr;
    }
    return face;
  }

 private:
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
};

// Whole pixels; descent is counted as positive below the baseline.
struct LineMetrics {
  int width = 0;
  int ascent = 0;
  int descent = 0;
};

// Draws (or, without a page, only measures) one line with its baseline at
// row baseline, starting at column left; returns false when a font fails.
bool DrawLine(FaceSet *faces, const TextLine &line, Pix *page, int left, int baseline,
              LineMetrics *metrics) {
  int x = left;
  for (const TextRun &run : line) {
    FT_Face face = faces->At(run.font_file, run.pixel_size);
    if (face == nullptr) {
      return false;
    }
    // FreeType gives these in 1/64 pixel; adding 63 before the shift rounds up, so 1857 (29.02
    // pixels) becomes 30. The largest value over the runs wins, and a run holding just a blank
    // still gives its line full height.
    metrics->ascent =
        std::max(metrics->ascent, static_cast<int>((face->size->metrics.ascender + 63) >> 6));
    metrics->descent =
        std::max(metrics->descent, static_cast<int>((-face->size->metrics.descender + 63) >> 6));
    for (unsigned char c : run.text) {
      // A glyph that fails to load adds neither ink nor advance, in measuring and drawing alike,
      // so both passes agree on the width.
      if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        continue;
      }
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap &bitmap = slot->bitmap;
      if (page != nullptr && bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        const int x0 = x + slot->bitmap_left;
        const int y0 = baseline - slot->bitmap_top;
        for (unsigned r = 0; r < bitmap.rows; ++r) {
          const unsigned char *bits = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
          for (unsigned col = 0; col < bitmap.width; ++col) {
            // Pixels are packed eight to a byte, leftmost in the high bit: column 10 is tested in
            // byte 1 with mask 0x20.
            if (bits[col / 8] & (0x80 >> (col % 8))) {
              // Out-of-page pixels are ignored by Leptonica.
              pixSetPixel(page, x0 + static_cast<int>(col), y0 + static_cast<int>(r), 1);
            }
          }
        }
      }
      // The advance is rounded to the nearest pixel, 600/64 giving 9. Tracking follows the last
      // character as well and so counts in the width.
      x += static_cast<int>((slot->advance.x + 32) >> 6) + run.tracking;
    }
  }
  metrics->width = x - left;
  return true;
}

} // namespace

Image DrawTextPage(const std::vector<TextLine> &lines, int margin) {
  FaceSet faces;
  std::vector<LineMetrics> metrics(lines.size());
  int width = 100;
  int height = 100;
  if (!lines.empty()) {
    width = 0;
    height = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!DrawLine(&faces, lines[i], nullptr, 0, 0, &metrics[i])) {
        return Image();
      }
      // Integer division drops the fraction: ascent 30 and descent 8 take 47 rows. The drawing
      // loop must step by the same formula to stay within this height.
      width = std::max(width, metrics[i].width);
      // A quarter of the line's size again as leading.
      height += (metrics[i].ascent + metrics[i].descent) * 5 / 4;
    }
  }
  Pix *page = pixCreate(width + 2 * margin, height + 2 * margin, 1);
  int top = margin;
  for (size_t i = 0; i < lines.size(); ++i) {
    LineMetrics drawn;
    DrawLine(&faces, lines[i], page, margin, top + metrics[i].ascent, &drawn);
    top += (metrics[i].ascent + metrics[i].descent) * 5 / 4;
  }
  return Image(page);
}

std::vector<TextLine> LinesInFont(const std::vector<std::string> &texts,
                                  const std::string &font_file, int pixel_size) {
  std::vector<TextLine> lines;
  for (const std::string &text : texts) {
    // Each text becomes a single run with default tracking; callers wanting spaced letters alter
    // the runs afterwards.
    lines.push_back({TextRun{font_file, pixel_size, text}});
  }
  return lines;
}

} // namespace zorvangel
