// ImageFind members (photo_mask.h): rectangular components.
// The photo mask's connected components, each made an exact rectangle when
// it nearly is one, and image slices shrunk to the pixels they hold.
#include <allheaders.h>

#include "photo_mask.h"

namespace zorvangel {

// Fractions of a side's length for finding a nearly rectangular component:
// a line with fewer set pixels than the minimum lies outside it, one with
// more than the maximum is its edge, and at most the gradient's share of
// lines may lie in between.
const double kMinRectangularFraction = 0.125;
const double kMaxRectangularFraction = 0.75;
const double kMaxRectangularGradient = 0.1;

// The set pixels of row (or column) line of pix between other_start and
// other_end (exclusive).
static int CountLinePixels(Image pix, bool rows, int line, int other_start, int other_end) {
  const l_uint32 *data = pixGetData(pix);
  int wpl = pixGetWpl(pix);
  int count = 0;
  for (int i = other_start; i < other_end; ++i) {
    int x = rows ? i : line;
    int y = rows ? line : i;
    count += GET_DATA_BIT(data + y * wpl, x);
  }
  return count;
}

// Walks the lines from *start toward end (exclusive) looking for a sharp
// edge: true when a full line is met before more than edge_width partial
// ones. The first line that is not nearly empty becomes the new *start.
static bool ScanForEdge(Image pix, bool rows, int *start, int end, int step, int other_start,
                        int other_end, int min_count, int max_count, int edge_width) {
  int mid_lines = 0;
  for (int line = *start; line != end; line += step) {
    int count = CountLinePixels(pix, rows, line, other_start, other_end);
    if (count < min_count && mid_lines == 0) {
      continue;
    }
    if (mid_lines == 0) {
      *start = line;
    }
    if (count > max_count) {
      return true;
    }
    if (++mid_lines > edge_width) {
      return false;
    }
  }
  return false;
}

// Whether the component is a rectangle with slightly ragged edges; if so
// [x_start, x_end) x [y_start, y_end) is that rectangle.
static bool NearlyRectangular(Image pix, double min_fraction, double max_fraction,
                              double max_skew_gradient, int *x_start, int *x_end, int *y_start,
                              int *y_end) {
  *x_start = 0;
  *x_end = pixGetWidth(pix);
  *y_start = 0;
  *y_end = pixGetHeight(pix);
  bool top_done = false;
  bool bottom_done = false;
  bool left_done = false;
  bool right_done = false;
  bool any_cut = true;
  while (any_cut) {
    any_cut = false;
    int width = *x_end - *x_start;
    int min_count = static_cast<int>(width * min_fraction);
    int max_count = static_cast<int>(width * max_fraction);
    int edge_width = static_cast<int>(width * max_skew_gradient);
    if (ScanForEdge(pix, true, y_start, *y_end, 1, *x_start, *x_end, min_count, max_count,
                    edge_width) &&
        !top_done) {
      top_done = true;
      any_cut = true;
    }
    --*y_end;
    if (ScanForEdge(pix, true, y_end, *y_start, -1, *x_start, *x_end, min_count, max_count,
                    edge_width) &&
        !bottom_done) {
      bottom_done = true;
      any_cut = true;
    }
    ++*y_end;
    int height = *y_end - *y_start;
    min_count = static_cast<int>(height * min_fraction);
    max_count = static_cast<int>(height * max_fraction);
    edge_width = static_cast<int>(height * max_skew_gradient);
    if (ScanForEdge(pix, false, x_start, *x_end, 1, *y_start, *y_end, min_count, max_count,
                    edge_width) &&
        !left_done) {
      left_done = true;
      any_cut = true;
    }
    --*x_end;
    if (ScanForEdge(pix, false, x_end, *x_start, -1, *y_start, *y_end, min_count, max_count,
                    edge_width) &&
        !right_done) {
      right_done = true;
      any_cut = true;
    }
    ++*x_end;
  }
  // An empty rectangle (possible only for a degenerate component) is no
  // rectangle: an image of no size cannot be made for it.
  return top_done && bottom_done && left_done && right_done && *x_end > *x_start &&
         *y_end > *y_start;
}

void ImageFind::ConnCompAndRectangularize(Image pix, DebugPixa *pixa_debug, Boxa **boxa,
                                          Pixa **pixa) {
  *boxa = nullptr;
  *pixa = nullptr;
  bool debug = pixa_debug != nullptr && textord_tabfind_show_images != 0;
  if (debug) {
    pixa_debug->AddPix(pix, "Conncompimage");
  }
  *boxa = pixConnComp(pix, pixa, 8);
  int npixes = 0;
  if (*boxa != nullptr && *pixa != nullptr) {
    npixes = pixaGetCount(*pixa);
  }
  for (int i = 0; i < npixes; ++i) {
    Image component = pixaGetPix(*pixa, i, L_CLONE);
    if (debug) {
      pixa_debug->AddPix(component, "A component");
    }
    int x_start = 0;
    int x_end = 0;
    int y_start = 0;
    int y_end = 0;
    if (NearlyRectangular(component, kMinRectangularFraction, kMaxRectangularFraction,
                          kMaxRectangularGradient, &x_start, &x_end, &y_start, &y_end)) {
      Pix *simple_pix = pixCreate(x_end - x_start, y_end - y_start, 1);
      pixSetAll(simple_pix);
      pixaReplacePix(*pixa, i, simple_pix, nullptr);
      l_int32 x = 0;
      l_int32 y = 0;
      l_int32 width = 0;
      l_int32 height = 0;
      boxaGetBoxGeometry(*boxa, i, &x, &y, &width, &height);
      Box *simple_box = boxCreate(x + x_start, y + y_start, x_end - x_start, y_end - y_start);
      boxaReplaceBox(*boxa, i, simple_box);
    }
    component.destroy();
  }
}

void ImageFind::AttemptToShrinkBox(const FCOORD &rotation, const FCOORD &rerotation,
                                   const TBOX &im_box, Image image_pix, TBOX *slice) {
  TBOX rotated_box(*slice);
  rotated_box.rotate(rerotation);
  TBOX rotated_im_box(im_box);
  rotated_im_box.rotate(rerotation);
  if (rotated_box.null_box()) {
    return;
  }
  int left = rotated_box.left() - rotated_im_box.left();
  int top = rotated_im_box.top() - rotated_box.top();
  Box *input_box = boxCreate(left, top, rotated_box.width(), rotated_box.height());
  Box *output_box = nullptr;
  pixClipBoxToForeground(image_pix, input_box, nullptr, &output_box);
  if (output_box != nullptr) {
    l_int32 x = 0;
    l_int32 y = 0;
    l_int32 width = 0;
    l_int32 height = 0;
    boxGetGeometry(output_box, &x, &y, &width, &height);
    TBOX cropped(rotated_im_box.left() + x, rotated_im_box.top() - y - height,
                 rotated_im_box.left() + x + width, rotated_im_box.top() - y);
    cropped.rotate(rotation);
    // Only the sides change: the cut edges above and below must stay where
    // the text line put them.
    slice->set_left(cropped.left());
    slice->set_right(cropped.right());
    boxDestroy(&output_box);
  }
  boxDestroy(&input_box);
}

} // namespace zorvangel
