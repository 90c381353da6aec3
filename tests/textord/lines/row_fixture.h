// Test helpers: rows of blobs made from rectangles or from text rendered
// with Leptonica's bitmap font, in blocks ready for pitch and spacing.
#ifndef ZORVANGEL_TESTS_TEXTORD_ROW_FIXTURE_H_
#define ZORVANGEL_TESTS_TEXTORD_ROW_FIXTURE_H_

#include <allheaders.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../ccstruct/outline_builder.h"
#include "blobbox.h"
#include "ccstruct.h"
#include "quspline.h"
#include "stepblob.h"

namespace zorvangel {

// A box that owns its new blob.
inline BLOBNBOX *OwningBox(C_BLOB *blob) {
  auto *box = new BLOBNBOX(blob);
  box->set_owns_cblob(true);
  return box;
}

// A straight horizontal baseline at y over the whole plane.
inline QSPLINE FlatBaseline(int y) {
  int32_t xstarts[2] = {-32000, 32000};
  double coeffs[3] = {0.0, 0.0, static_cast<double>(y)};
  return QSPLINE(1, xstarts, coeffs);
}

// Appends a rectangle blob to the row.
inline void AddRectBlob(TO_ROW *row, int left, int bottom, int right, int top) {
  BLOBNBOX_IT it(row->blob_list());
  it.add_to_end(OwningBox(MakeRectBlob(left, bottom, right, top)));
}

// A new row with the given x-height and baseline y, no blobs yet.
inline TO_ROW *NewRow(float xheight, int baseline_y) {
  auto *row = new TO_ROW;
  row->xheight = xheight;
  row->baseline = FlatBaseline(baseline_y);
  return row;
}

// One blob per 8-connected component of a binary image, each made of one
// rectangle outline per horizontal run of its pixels, so that its box and
// its column projection are those of its ink. y runs upwards from the
// image's bottom; blobs come in order of left edge.
inline std::vector<C_BLOB *> BlobsFromPix(PIX *pix, int lift = 0) {
  std::vector<C_BLOB *> blobs;
  const int height = pixGetHeight(pix);
  PIXA *pixa = nullptr;
  BOXA *boxa = pixConnComp(pix, &pixa, 8);
  const int count = pixaGetCount(pixa);
  struct Found {
    int left;
    C_BLOB *blob;
  };
  std::vector<Found> found;
  for (int i = 0; i < count; ++i) {
    int x, y, w, h;
    pixaGetBoxGeometry(pixa, i, &x, &y, &w, &h);
    PIX *comp = pixaGetPix(pixa, i, L_CLONE);
    C_OUTLINE_LIST outlines;
    C_OUTLINE_IT out_it(&outlines);
    for (int r = 0; r < h; ++r) {
      int c = 0;
      while (c < w) {
        l_uint32 value = 0;
        pixGetPixel(comp, c, r, &value);
        if (value == 0) {
          ++c;
          continue;
        }
        int start = c;
        while (c < w) {
          pixGetPixel(comp, c, r, &value);
          if (value == 0) {
            break;
          }
          ++c;
        }
        int bottom = height - 1 - (y + r) + lift;
        out_it.add_to_end(MakeRect(x + start, bottom, x + c, bottom + 1));
      }
    }
    pixDestroy(&comp);
    found.push_back({x, new C_BLOB(&outlines)});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Found &a, const Found &b) { return a.left < b.left; });
  for (const Found &f : found) {
    blobs.push_back(f.blob);
  }
  pixaDestroy(&pixa);
  boxaDestroy(&boxa);
  return blobs;
}

// Draws text with the bitmap font: each glyph in a cell of cell_width
// pixels when cell_width > 0 (monospaced), else glyph after glyph with
// the font's own widths and kern pixels between glyphs. The text's
// baseline lies baseline_from_top pixels below the image's top.
inline void DrawText(PIX *pix, L_BMF *bmf, const std::string &text, int x0, int baseline_from_top,
                     int cell_width, int kern) {
  int x = x0;
  for (char ch : text) {
    PIX *glyph = bmfGetPix(bmf, ch);
    if (glyph == nullptr) {
      x += cell_width > 0 ? cell_width : kern;
      continue;
    }
    int glyph_base = 0;
    bmfGetBaseline(bmf, ch, &glyph_base);
    const int w = pixGetWidth(glyph);
    const int h = pixGetHeight(glyph);
    if (cell_width > 0) {
      // The ink is centred in its cell, as a monospaced face sets it.
      BOX *ink = nullptr;
      PIX *clipped = nullptr;
      pixClipToForeground(glyph, &clipped, &ink);
      if (clipped != nullptr) {
        int ix, iy, iw, ih;
        boxGetGeometry(ink, &ix, &iy, &iw, &ih);
        pixRasterop(pix, x + (cell_width - iw) / 2, baseline_from_top - glyph_base + iy, iw, ih,
                    PIX_SRC | PIX_DST, clipped, 0, 0);
        pixDestroy(&clipped);
        boxDestroy(&ink);
      }
      x += cell_width;
    } else {
      pixRasterop(pix, x, baseline_from_top - glyph_base, w, h, PIX_SRC | PIX_DST, glyph, 0, 0);
      x += w + kern;
    }
    pixDestroy(&glyph);
  }
}

// A page of rows of text, one row per line, traced into a block: every
// row gets its blobs, the x-height of a rendered 'x' and a flat baseline.
struct TextPage {
  TextPage(const std::vector<std::string> &lines, int font_size, int cell_width, int kern) {
    bmf = bmfCreate(nullptr, font_size);
    PIX *x_glyph = bmfGetPix(bmf, 'x');
    const int glyph_height = pixGetHeight(x_glyph);
    pixDestroy(&x_glyph);
    int x_base = 0;
    bmfGetBaseline(bmf, 'x', &x_base);
    const int line_height = glyph_height * 2;
    const int base_from_top = glyph_height / 2 + x_base;
    const int width =
        40 + static_cast<int>(std::max_element(lines.begin(), lines.end(),
                                               [](const std::string &a, const std::string &b) {
                                                 return a.size() < b.size();
                                               })
                                  ->size()) *
                 (cell_width > 0 ? cell_width : glyph_height);
    PIX *x_pix = pixCreate(line_height, line_height, 1);
    DrawText(x_pix, bmf, "x", 0, base_from_top, 0, 0);
    BOX *x_box = nullptr;
    pixClipToForeground(x_pix, nullptr, &x_box);
    int bx, by, bw, bh;
    boxGetGeometry(x_box, &bx, &by, &bw, &bh);
    xheight = static_cast<float>(bh);
    boxDestroy(&x_box);
    pixDestroy(&x_pix);
    block = std::make_unique<TO_BLOCK>();
    block->xheight = xheight;
    block->line_size = xheight * 2;
    TO_ROW_IT row_it(&block->row_list);
    for (size_t i = 0; i < lines.size(); ++i) {
      PIX *pix = pixCreate(width, line_height, 1);
      DrawText(pix, bmf, lines[i], 20, base_from_top, cell_width, kern);
      // Each line is traced on its own and lifted to its place on the page.
      const int lift = (static_cast<int>(lines.size()) - static_cast<int>(i)) * line_height;
      TO_ROW *row = NewRow(xheight, line_height - base_from_top + lift);
      BLOBNBOX_IT box_it(row->blob_list());
      for (C_BLOB *blob : BlobsFromPix(pix, lift)) {
        box_it.add_to_end(OwningBox(blob));
      }
      row_it.add_to_end(row);
      pixDestroy(&pix);
    }
    TO_BLOCK_IT block_it(&blocks);
    block_it.add_to_end(block.release());
    bmfDestroy(&bmf);
  }
  TO_BLOCK *first_block() { return TO_BLOCK_IT(&blocks).data(); }

  L_BMF *bmf = nullptr;
  float xheight = 0.0f;
  std::unique_ptr<TO_BLOCK> block;
  TO_BLOCK_LIST blocks;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_ROW_FIXTURE_H_
