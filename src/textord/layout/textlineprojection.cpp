/*
 * Builds a reduced 8-bit density map of the text on a page and rates boxes against it.
 * ConstructProjection pads the blobs along their likely line direction, cuts the padding at
 * non-text, counts the rectangles into pix_ and smooths the result. The Evaluate methods then
 * compare the density on both sides of a box's edges, and the distance methods walk the map
 * between two points. Image coordinates have y upwards while map rows run downwards, so lookups go
 * through the conversion helpers, which also scale and clamp. Until a map is built, gradients and
 * distances come out as 0.
 */
#include "textlineprojection.h"

#include <allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "aligned_runs.h"
#include "box_smooth.h"
#include "colpartition.h"
#include "helpers.h"
#include "image_rect.h"
#include "normalis.h"
#include "tprintf.h"

namespace zorvangel {

// Padding of a blob along its line, in box sizes, when the line direction is
// known, and when it is only suggested by one pair of mutual neighbours.
const int kOrientedPadFactor = 8;
const int kDefaultPadFactor = 2;
// A neighbour nearer than this many scale units keeps the cross padding off.
const int kMinLineSpacingFactor = 4;
// How far past its tab limits, in scale units, a padded box may reach.
const int kMaxTabStopOverrun = 6;
// Distance cost of a step that falls out of the density.
const int kWrongWayPenalty = 4;
// The parallel gap counts this many times less than the perpendicular one.
const int kParaPerpDistRatio = 4;
// A top plus bottom gradient of at least this much is firmly in a line.
const int kMinStrongTextValue = 6;

// One map pixel stands for scale_factor_ image pixels each way: a resolution of 300 gives 3. Below
// 50 the rounding gives 0, which is raised to 1 because the factor is used as a divisor.
TextlineProjection::TextlineProjection(int resolution) {
  scale_factor_ = IntCastRounded(resolution / 100.0);
  if (scale_factor_ < 1) {
    scale_factor_ = 1;
  }
}

TextlineProjection::~TextlineProjection() {
  pix_.destroy();
}

void TextlineProjection::ConstructProjection(TO_BLOCK *input_block, const FCOORD &rotation,
                                             Image nontext_map) {
  ASSERT_HOST(nontext_map != nullptr);
  pix_.destroy();
  int width = pixGetWidth(nontext_map);
  int height = pixGetHeight(nontext_map);
  TBOX image_box(0, 0, width, height);
  // The origins, the scale and pix_ must be in place before the blobs are projected, since
  // counting a rectangle converts its corners with them. The y origin is the image height, which
  // turns upward y into downward rows.
  x_origin_ = 0;
  y_origin_ = height;
  // Rounded up so that a partial last column still has a map pixel: a width of 1000 at scale 3
  // gives 334.
  int proj_width = (width + scale_factor_ - 1) / scale_factor_;
  int proj_height = (height + scale_factor_ - 1) / scale_factor_;
  pix_ = pixCreate(proj_width, proj_height, 8);
  ProjectBlobs(&input_block->blobs, rotation, image_box, nontext_map);
  ProjectBlobs(&input_block->large_blobs, rotation, image_box, nontext_map);
  // Smoothed in place: Leptonica's block convolution would hold a 32-bit
  // sum of the whole map besides a second map.
  BoxSmoothInPlace(pix_, 1, 1);
}

void TextlineProjection::MoveNonTextlineBlobs(BLOBNBOX_LIST *blobs,
                                              BLOBNBOX_LIST *small_blobs) const {
  BLOBNBOX_IT it(blobs);
  BLOBNBOX_IT small_it(small_blobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    const TBOX &box = blob->bounding_box();
    bool debug = AlignedBlob::WithinTestRegion(2, box.left(), box.bottom());
    // The box is passed without a DENORM, so the blobs must be in image coordinates. Blobs that
    // are clearly vertical stay, because this test looks at horizontal lines alone and would judge
    // them wrongly.
    if (BoxOutOfHTextline(box, nullptr, debug) && !blob->UniquelyVertical()) {
      blob->ClearNeighbours();
      small_it.add_to_end(it.extract());
    }
  }
}

int TextlineProjection::EvaluateColPartition(const ColPartition &part, const DENORM *denorm,
                                             bool debug) const {
  if (part.IsSingleton()) {
    return EvaluateBox(part.bounding_box(), denorm, debug);
  }
  return EvaluateMedianBoxes(part, part.bounding_box(), part.median_left(), part.median_bottom(),
                             part.median_right(), part.median_top(), denorm, debug);
}

int TextlineProjection::EvaluateTurnedColPartition(const ColPartition &part, const DENORM *denorm,
                                                   const FCOORD &deskew, bool debug) const {
  if (part.IsSingleton() || (deskew.x() == 1.0f && deskew.y() == 0.0f)) {
    return EvaluateColPartition(part, denorm, debug);
  }
  // The rows and columns through the medians are drawn in the upright
  // frame and followed back onto the page, so they run along the lines.
  DENORM upright;
  upright.SetupNormalization(nullptr, &deskew, denorm, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  TBOX box;
  ColPartition::BlobMedians medians;
  part.TurnedLimits(deskew, &box, &medians);
  return EvaluateMedianBoxes(part, box, medians.left, medians.bottom, medians.right, medians.top,
                             &upright, debug);
}

// The vertical rating uses the full height between the median left and right, the horizontal one
// the full width between the median bottom and top, so one odd blob does not shift the edges that
// matter. The stronger rating wins and a tie goes to horizontal: 5 and -8 give -8, 5 and -3 give
// 5.
int TextlineProjection::EvaluateMedianBoxes(const ColPartition &part, const TBOX &box,
                                            int median_left, int median_bottom, int median_right,
                                            int median_top, const DENORM *denorm,
                                            bool debug) const {
  // Each direction is rated on the box its blobs' medians give across it.
  TBOX vbox = box;
  vbox.set_left(median_left);
  vbox.set_right(median_right);
  int vresult = EvaluateBox(vbox, denorm, debug);
  TBOX hbox = box;
  hbox.set_top(median_top);
  hbox.set_bottom(median_bottom);
  int hresult = EvaluateBox(hbox, denorm, debug);
  if (debug) {
    tprintf("Partition hresult=%d, vresult=%d from:", hresult, vresult);
    box.print();
    part.Print();
  }
  return hresult >= -vresult ? hresult : vresult;
}

// Above 0 the box looks like part of a horizontal line, below 0 of a vertical one, and 0 shows no
// preference.
int TextlineProjection::EvaluateBox(const TBOX &box, const DENORM *denorm, bool debug) const {
  return EvaluateBoxInternal(box, denorm, debug, nullptr, nullptr, nullptr, nullptr);
}

bool TextlineProjection::BoxOutOfHTextline(const TBOX &box, const DENORM *denorm,
                                           bool debug) const {
  int grad1 = 0;
  int grad2 = 0;
  EvaluateBoxInternal(box, denorm, debug, &grad1, &grad2, nullptr, nullptr);
  int worst_result = std::min(grad1, grad2);
  int total_result = grad1 + grad2;
  // A strong edge outweighs a weak opposite one: top 9 and bottom -2 sum to 7, so the box is in a
  // line. With 3 and -1 the sum is 2 and the negative edge puts it out. On a flat map both are 0
  // and the box is not out.
  if (total_result >= kMinStrongTextValue) {
    return false;
  }
  return worst_result < 0;
}

int TextlineProjection::DistanceOfBoxFromPartition(const TBOX &box, const ColPartition &part,
                                                   const DENORM *denorm, bool debug) const {
  // A horizontal line is its band of median tops and bottoms, a vertical
  // one its band of median lefts and rights.
  TBOX part_box = part.bounding_box();
  bool horizontal = part.blob_type() == BRT_TEXT || part.blob_type() == BRT_HLINE;
  if (horizontal) {
    part_box.set_top(part.median_top());
    part_box.set_bottom(part.median_bottom());
  } else {
    part_box.set_left(part.median_left());
    part_box.set_right(part.median_right());
  }
  return DistanceOfBoxFromBox(box, part_box, horizontal, denorm, debug);
}

int TextlineProjection::DistanceOfBoxFromBox(const TBOX &from_box, const TBOX &to_box,
                                             bool horizontal_textline, const DENORM *denorm,
                                             bool debug) const {
  int parallel_gap = 0;
  TPOINT start_pt;
  TPOINT end_pt;
  if (horizontal_textline) {
    // The gap is negative for overlapping boxes, so adding the width gives how far the box sticks
    // out along the line. A box at 10..30 against a line at 20..100 gives -10 + 20 = 10, and a box
    // lying within the line gives 0.
    parallel_gap = from_box.x_gap(to_box) + from_box.width();
    start_pt.x = from_box.x_middle();
    end_pt.x = start_pt.x;
    // The walk starts at the edge that overhangs the line more. A box at 40..70 against a line at
    // 30..60 goes from 70 to 60; the min() makes both points equal when the box does not stick
    // out.
    if (from_box.top() - to_box.top() >= to_box.bottom() - from_box.bottom()) {
      start_pt.y = from_box.top();
      end_pt.y = std::min(to_box.top(), start_pt.y);
    } else {
      start_pt.y = from_box.bottom();
      end_pt.y = std::max(to_box.bottom(), start_pt.y);
    }
  } else {
    parallel_gap = from_box.y_gap(to_box) + from_box.height();
    start_pt.y = from_box.y_middle();
    end_pt.y = start_pt.y;
    if (from_box.right() - to_box.right() >= to_box.left() - from_box.left()) {
      start_pt.x = from_box.right();
      end_pt.x = std::min(to_box.right(), start_pt.x);
    } else {
      start_pt.x = from_box.left();
      end_pt.x = std::max(to_box.left(), start_pt.x);
    }
  }
  if (start_pt.x == end_pt.x && start_pt.y == end_pt.y) {
    // Already within the line across it: only the gap along it counts.
    return parallel_gap / kParaPerpDistRatio;
  }
  if (denorm != nullptr) {
    denorm->DenormTransform(nullptr, start_pt, &start_pt);
    denorm->DenormTransform(nullptr, end_pt, &end_pt);
  }
  int perpendicular_gap = 0;
  // The transform may have turned the points by a quarter, so the axis of the walk is chosen from
  // the transformed points and not from horizontal_textline.
  if (std::abs(start_pt.y - end_pt.y) >= std::abs(start_pt.x - end_pt.x)) {
    perpendicular_gap = VerticalDistance(debug, start_pt.x, start_pt.y, end_pt.y);
  } else {
    perpendicular_gap = HorizontalDistance(debug, start_pt.x, end_pt.x, start_pt.y);
  }
  return perpendicular_gap + parallel_gap / kParaPerpDistRatio;
}

// Walks the map from one pixel to another along one row or column, counting
// what each step does to the density.
static int DistanceAlong(const Image &pix, bool debug, int scale, int fixed, int from, int to,
                         bool along_x) {
  if (from == to) {
    return 0;
  }
  const l_uint32 *data = pixGetData(pix);
  int wpl = pixGetWpl(pix);
  auto value = [&](int moving) {
    int x = along_x ? moving : fixed;
    int y = along_x ? fixed : moving;
    return static_cast<int>(GET_DATA_BYTE(data + y * wpl, x));
  };
  // A fall in density costs 4, a flat step 1 and a rise a quarter, then the sum is scaled back to
  // image pixels. At scale 3 the values 5, 5, 3, 6 cost (1 + 4) * 3 + 1 * 3 / 4 = 15. Moving into
  // denser text is therefore cheap, and leaving it is expensive.
  int step = from < to ? 1 : -1;
  int prev = value(from);
  int distance = 0;
  int right_way_steps = 0;
  for (int pos = from + step; pos != to + step; pos += step) {
    int pixel = value(pos);
    if (debug) {
      tprintf("At (%d,%d), pix = %d, prev=%d\n", along_x ? pos : fixed, along_x ? fixed : pos,
              pixel, prev);
    }
    if (pixel < prev) {
      distance += kWrongWayPenalty;
    } else if (pixel > prev) {
      ++right_way_steps;
    } else {
      ++distance;
    }
    prev = pixel;
  }
  return distance * scale + right_way_steps * scale / 4;
}

int TextlineProjection::VerticalDistance(bool debug, int x, int y1, int y2) const {
  if (pix_ == nullptr) {
    return 0;
  }
  // Both ends are converted first, so points that fall in the same map pixel are at distance 0.
  x = ImageXToProjectionX(x);
  y1 = ImageYToProjectionY(y1);
  y2 = ImageYToProjectionY(y2);
  return DistanceAlong(pix_, debug, scale_factor_, x, y1, y2, false);
}

int TextlineProjection::HorizontalDistance(bool debug, int x1, int x2, int y) const {
  if (pix_ == nullptr) {
    return 0;
  }
  x1 = ImageXToProjectionX(x1);
  x2 = ImageXToProjectionX(x2);
  y = ImageYToProjectionY(y);
  return DistanceAlong(pix_, debug, scale_factor_, y, x1, x2, true);
}

// The offset pairs of the three gradients, in the order they are tried.
static const int kGradientOffsets[] = {-2, -1, -3};
// Map pixels between the two parallel segments of a pair: the pairs are -2 and 2, -1 and 3, -3 and
// 1. The centred pair comes first, and the others allow for an edge that is off by one map pixel.
static const int kGradientSpan = 4;

// The best of the three gradients across the segment.
static int BestGradient(const TextlineProjection &proj, const DENORM *denorm, TPOINT start_pt,
                        TPOINT end_pt, bool best_is_max) {
  int best = 0;
  bool first = true;
  for (int offset : kGradientOffsets) {
    // On an unturned page a larger offset lies lower for a row and further right for a column. The
    // gradient is thus positive where the density rises downwards or to the right.
    int gradient = proj.MeanPixelsInLineSegment(denorm, offset + kGradientSpan, start_pt, end_pt) -
                   proj.MeanPixelsInLineSegment(denorm, offset, start_pt, end_pt);
    if (first || (best_is_max ? gradient > best : gradient <= best)) {
      best = gradient;
      first = false;
    }
  }
  return best;
}

int TextlineProjection::BestMeanGradientInRow(const DENORM *denorm, int16_t min_x, int16_t max_x,
                                              int16_t y, bool best_is_max) const {
  return BestGradient(*this, denorm, TPOINT(min_x, y), TPOINT(max_x, y), best_is_max);
}

int TextlineProjection::BestMeanGradientInColumn(const DENORM *denorm, int16_t x, int16_t min_y,
                                                 int16_t max_y, bool best_is_max) const {
  return BestGradient(*this, denorm, TPOINT(x, min_y), TPOINT(x, max_y), best_is_max);
}

int TextlineProjection::MeanPixelsInLineSegment(const DENORM *denorm, int offset, TPOINT start_pt,
                                                TPOINT end_pt) const {
  if (pix_ == nullptr) {
    return 0;
  }
  TransformToPixCoords(denorm, &start_pt);
  TransformToPixCoords(denorm, &end_pt);
  TruncateToImageBounds(&start_pt);
  TruncateToImageBounds(&end_pt);
  int x_delta = end_pt.x - start_pt.x;
  int y_delta = end_pt.y - start_pt.y;
  bool along_x = std::abs(x_delta) >= std::abs(y_delta);
  if (along_x) {
    // Both ends fell in one map pixel, so the segment has no direction to be shifted across.
    if (x_delta == 0) {
      return 0;
    }
    // The sign follows the direction of travel, so a positive offset lies on the right-hand side
    // of the segment as seen on the page. This keeps inside and outside apart even when the
    // transform has turned the box.
    int shift = x_delta > 0 ? offset : -offset;
    start_pt.y = static_cast<int16_t>(start_pt.y + shift);
    end_pt.y = static_cast<int16_t>(end_pt.y + shift);
  } else {
    int shift = y_delta > 0 ? -offset : offset;
    start_pt.x = static_cast<int16_t>(start_pt.x + shift);
    end_pt.x = static_cast<int16_t>(end_pt.x + shift);
  }
  // The shift can push the segment off the map, so it is held to the border again before the
  // pixels are read.
  TruncateToImageBounds(&start_pt);
  TruncateToImageBounds(&end_pt);
  // The walk runs along the main axis, start and end both included.
  int main_start = along_x ? start_pt.x : start_pt.y;
  int main_end = along_x ? end_pt.x : end_pt.y;
  int cross_start = along_x ? start_pt.y : start_pt.x;
  int main_delta = main_end - main_start;
  int cross_delta = along_x ? end_pt.y - start_pt.y : end_pt.x - start_pt.x;
  const l_uint32 *data = pixGetData(pix_);
  int wpl = pixGetWpl(pix_);
  int step = main_delta >= 0 ? 1 : -1;
  int total = 0;
  int count = 0;
  for (int pos = main_start;; pos += step) {
    int cross = cross_start;
    if (main_delta != 0) {
      // A slanted segment is followed by interpolation: with a cross_delta of 2 over a main_delta
      // of 10, the walk is one pixel across by position 5.
      cross += IntCastRounded(static_cast<double>(cross_delta) * (pos - main_start) / main_delta);
    }
    int x = along_x ? pos : cross;
    int y = along_x ? cross : pos;
    total += GET_DATA_BYTE(data + y * wpl, x);
    ++count;
    if (pos == main_end) {
      break;
    }
  }
  return IntCastRounded(static_cast<double>(total) / count);
}

int TextlineProjection::EvaluateBoxInternal(const TBOX &box, const DENORM *denorm, bool debug,
                                            int *hgrad1, int *hgrad2, int *vgrad1,
                                            int *vgrad2) const {
  // The top and left edges are positive when the inside of the box is denser than the outside. For
  // the bottom and right the inside comes first in the difference, so the lowest gradient is
  // sought and its sign turned, which makes the four values comparable.
  int top_gradient = BestMeanGradientInRow(denorm, box.left(), box.right(), box.top(), true);
  int bottom_gradient =
      -BestMeanGradientInRow(denorm, box.left(), box.right(), box.bottom(), false);
  int left_gradient = BestMeanGradientInColumn(denorm, box.left(), box.bottom(), box.top(), true);
  int right_gradient =
      -BestMeanGradientInColumn(denorm, box.right(), box.bottom(), box.top(), false);
  if (debug) {
    tprintf("Gradients: top = %d, bottom = %d, left= %d, right= %d for box:", top_gradient,
            bottom_gradient, left_gradient, right_gradient);
    box.print();
  }
  // A pair of gradients is handed out just when both of its pointers are given.
  if (hgrad1 != nullptr && hgrad2 != nullptr) {
    *hgrad1 = top_gradient;
    *hgrad2 = bottom_gradient;
  }
  if (vgrad1 != nullptr && vgrad2 != nullptr) {
    *vgrad1 = left_gradient;
    *vgrad2 = right_gradient;
  }
  // The better edge of each direction counts, and negative edges count as 0: top 5, bottom 2, left
  // -1 and right 1 give 5 - 1 = 4.
  return std::max({top_gradient, bottom_gradient, 0}) -
         std::max({left_gradient, right_gradient, 0});
}

// Grows bbox, a copy of the blob's box, and tells ProjectBlobs whether to cut the result left and
// right or above and below. A blob without a clear direction or a mutual neighbour gets no
// padding.
bool TextlineProjection::PadBlobBox(BLOBNBOX *blob, TBOX *bbox) {
  const TBOX &blob_box = blob->bounding_box();
  int pad_limit = scale_factor_ * kMinLineSpacingFactor;
  int xpad = 0;
  int ypad = 0;
  bool padding_horizontally = false;
  // True when no neighbour lies in that direction within the pad limit.
  auto far_or_none = [&](BlobNeighbourDir dir) {
    BLOBNBOX *neighbour = blob->neighbours(dir);
    if (neighbour == nullptr) {
      return true;
    }
    int gap = DirHorizontal(dir) ? blob_box.x_gap(neighbour->bounding_box())
                                 : blob_box.y_gap(neighbour->bounding_box());
    return gap > pad_limit;
  };
  // True when the neighbour in dir names the blob as its own neighbour back.
  auto mutual = [&](BlobNeighbourDir dir) {
    BLOBNBOX *neighbour = blob->neighbours(dir);
    return neighbour != nullptr && neighbour->neighbours(DirOtherWay(dir)) == blob;
  };
  if (blob->UniquelyHorizontal()) {
    xpad = bbox->height() * kOrientedPadFactor;
    padding_horizontally = true;
    // Padding across the line is a single scale unit, and is left out when a neighbour is close,
    // so that lines set tightly do not grow together in the map.
    if (far_or_none(BND_ABOVE) && far_or_none(BND_BELOW)) {
      ypad = scale_factor_;
    }
  } else if (blob->UniquelyVertical()) {
    ypad = bbox->width() * kOrientedPadFactor;
    if (far_or_none(BND_LEFT) && far_or_none(BND_RIGHT)) {
      xpad = scale_factor_;
    }
  } else {
    // Without a clear direction both paddings may apply; horizontal then wins as the direction
    // reported.
    if (mutual(BND_ABOVE) || mutual(BND_BELOW)) {
      ypad = bbox->width() * kDefaultPadFactor;
    }
    if (mutual(BND_RIGHT) || mutual(BND_LEFT)) {
      xpad = bbox->height() * kDefaultPadFactor;
      padding_horizontally = true;
    }
  }
  // Grown in int and held to the 16-bit range of a box edge.
  auto clamp16 = [](int v) { return std::clamp(v, -INT16_MAX, static_cast<int>(INT16_MAX)); };
  int left = bbox->left() - xpad;
  int right = bbox->right() + xpad;
  // The blob's tab limits bound the horizontal padding: at scale 3 it may reach 18 pixels past
  // left_rule() or right_rule(), however large the pad factor made it.
  int max_pad = scale_factor_ * kMaxTabStopOverrun;
  left = std::max(left, blob->left_rule() - max_pad);
  right = std::min(right, blob->right_rule() + max_pad);
  bbox->set_left(clamp16(left));
  bbox->set_right(clamp16(right));
  bbox->set_bottom(clamp16(bbox->bottom() - ypad));
  bbox->set_top(clamp16(bbox->top() + ypad));
  return padding_horizontally;
}

void TextlineProjection::ProjectBlobs(BLOBNBOX_LIST *blobs, const FCOORD &rotation,
                                      const TBOX &nontext_map_box, Image nontext_map) {
  BLOBNBOX_IT it(blobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    TBOX bbox = blob->bounding_box();
    // Taken before the padding, since the tab limits can make that lopsided and the cuts below
    // must start from the blob itself.
    ICOORD middle((bbox.left() + bbox.right()) / 2, (bbox.bottom() + bbox.top()) / 2);
    bool spreading_horizontally = PadBlobBox(blob, &bbox);
    bbox.rotate(rotation);
    middle.rotate(rotation);
    // A rotation with x() of 0 is a quarter turn, so a box that was spread sideways now runs up
    // and down.
    if (rotation.x() == 0.0f) {
      spreading_horizontally = !spreading_horizontally;
    }
    bbox &= nontext_map_box;
    if (bbox.null_box()) {
      continue;
    }
    // The padding on each side of the middle stops at the nearest non-text
    // pixels on that side.
    int left = bbox.left();
    int bottom = bbox.bottom();
    int right = bbox.right();
    int top = bbox.top();
    if (spreading_horizontally) {
      // Clipping to the image can leave the middle outside the box, hence the clamp.
      int mid = std::clamp(static_cast<int>(middle.x()), left, right);
      TBOX box1(left, bottom, mid, top);
      TBOX box2(mid, bottom, right, top);
      TBOX found1 = BoundsWithinBox(nontext_map, box1);
      TBOX found2 = BoundsWithinBox(nontext_map, box2);
      if (!found1.null_box()) {
        left = found1.right();
      }
      if (!found2.null_box()) {
        right = found2.left();
      }
    } else {
      int mid = std::clamp(static_cast<int>(middle.y()), bottom, top);
      TBOX box1(left, mid, right, top);
      TBOX box2(left, bottom, right, mid);
      TBOX found1 = BoundsWithinBox(nontext_map, box1);
      TBOX found2 = BoundsWithinBox(nontext_map, box2);
      if (!found1.null_box()) {
        top = found1.bottom();
      }
      if (!found2.null_box()) {
        bottom = found2.top();
      }
    }
    TBOX kept(left, bottom, right, top);
    // The cuts stop at the middle from both sides, so the box cannot turn inside out, but it can
    // shrink to nothing when non-text reaches the middle. Such a blob adds no density.
    if (kept.area() > 0) {
      IncrementRectangle8Bit(kept);
    }
  }
}

namespace {

// Adds 1 to pixel x of an 8-bit row, saturating at 255.
void IncrementPixel(l_uint32 *line, int x) {
  int value = GET_DATA_BYTE(line, x);
  if (value < 255) {
    SET_DATA_BYTE(line, x, value + 1);
  }
}

} // namespace

void TextlineProjection::IncrementRectangle8Bit(const TBOX &box) {
  if (pix_ == nullptr) {
    return;
  }
  int scaled_left = ImageXToProjectionX(box.left());
  int scaled_top = ImageYToProjectionY(box.top());
  int scaled_right = ImageXToProjectionX(box.right());
  int scaled_bottom = ImageYToProjectionY(box.bottom());
  l_uint32 *data = pixGetData(pix_);
  int wpl = pixGetWpl(pix_);
  // Whole words hold pixels 4k .. 4k + 3 in some byte order; as every byte
  // of them is counted alike, they are counted as plain bytes, in a loop
  // the compiler vectorises. Only the partial words at the ends go pixel by
  // pixel.
  int first_word = (scaled_left + 3) / 4;
  int end_word = (scaled_right + 1) / 4;
  for (int y = scaled_top; y <= scaled_bottom; ++y) {
    l_uint32 *line = data + y * wpl;
    if (first_word >= end_word) {
      for (int x = scaled_left; x <= scaled_right; ++x) {
        IncrementPixel(line, x);
      }
      continue;
    }
    for (int x = scaled_left; x < first_word * 4; ++x) {
      IncrementPixel(line, x);
    }
    auto *bytes = reinterpret_cast<uint8_t *>(line + first_word);
    int count = (end_word - first_word) * 4;
    for (int i = 0; i < count; ++i) {
      // Adds 0 at 255, so a crowded spot stays at the maximum instead of wrapping to 0.
      bytes[i] += bytes[i] != 255;
    }
    for (int x = end_word * 4; x <= scaled_right; ++x) {
      IncrementPixel(line, x);
    }
  }
}

int TextlineProjection::ImageXToProjectionX(int x) const {
  x = (x - x_origin_) / scale_factor_;
  int width = pix_ == nullptr ? 1 : pixGetWidth(pix_);
  return std::clamp(x, 0, width - 1);
}

// With a height of 900 at scale 3 the map has rows 0 to 299: y = 900 gives row 0, and y = 0 gives
// 300, which the clamp brings back to 299.
int TextlineProjection::ImageYToProjectionY(int y) const {
  y = (y_origin_ - y) / scale_factor_;
  int height = pix_ == nullptr ? 1 : pixGetHeight(pix_);
  return std::clamp(y, 0, height - 1);
}

void TextlineProjection::TransformToPixCoords(const DENORM *denorm, TPOINT *pt) const {
  if (denorm != nullptr) {
    denorm->DenormTransform(nullptr, *pt, pt);
  }
  pt->x = static_cast<int16_t>(ImageXToProjectionX(pt->x));
  pt->y = static_cast<int16_t>(ImageYToProjectionY(pt->y));
}

void TextlineProjection::TruncateToImageBounds(TPOINT *pt) const {
  int width = pix_ == nullptr ? 1 : pixGetWidth(pix_);
  int height = pix_ == nullptr ? 1 : pixGetHeight(pix_);
  pt->x = static_cast<int16_t>(std::clamp(static_cast<int>(pt->x), 0, width - 1));
  pt->y = static_cast<int16_t>(std::clamp(static_cast<int>(pt->y), 0, height - 1));
}

// Takes map coordinates, with y downwards. A point outside the map reads as 0 here, while the
// conversion helpers move it to the border.
int TextlineProjection::MapValue(int x, int y) const {
  if (pix_ == nullptr || x < 0 || y < 0 || x >= static_cast<int>(pixGetWidth(pix_)) ||
      y >= static_cast<int>(pixGetHeight(pix_))) {
    return 0;
  }
  return GET_DATA_BYTE(pixGetData(pix_) + y * pixGetWpl(pix_), x);
}

TBOX BoundsWithinBox(Image pix, const TBOX &box) {
  // Leptonica refuses empty boxes with a message; they hold nothing anyway.
  if (box.null_box()) {
    return TBOX();
  }
  int im_height = pixGetHeight(pix);
  int x, y, width, height;
  TBOX result_box;
  // The rectangle is given by its top row counted downwards, and the result is turned back. In an
  // image 100 high, a box from 60 to 80 starts at row 20; foreground at row 25 with height 5
  // becomes bottom 70 and top 75. With none found the box stays null, which ProjectBlobs tests
  // for.
  if (ForegroundInRect(pix, box.left(), im_height - box.top(), box.width(), box.height(), &x, &y,
                       &width, &height)) {
    result_box = TBOX(x, im_height - y - height, x + width, im_height - y);
  }
  return result_box;
}

} // namespace zorvangel
