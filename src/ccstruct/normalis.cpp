// DENORM: linear and nonlinear normalisation steps, their chains and the
// x-height test.
#include "normalis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <leptonica/allheaders.h>

#include "blobs.h"
#include "errcode.h"
#include "generic2darray.h"
#include "helpers.h"
#include "ocrblock.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

namespace {

// Where a character's top and bottom may lie, in normalised pixels, when
// the script has no case to pin them down.
constexpr float kSloppyTolerance = 4.0f;
// Slack added on either side of an x-height range.
constexpr float kFinalPixelTolerance = 0.125f;

// The table index of v: rounded to nearest and clipped to the table, so
// that any input, however far out, gives an entry.
int TableIndex(float v, size_t size) {
  // For a table of 11 entries, 3.6 gives 4, 12 gives 10 and -2 gives 0. Clipping comes before
  // rounding because a float too large for an int cannot be converted to one.
  auto last = static_cast<int>(size) - 1;
  // Written as a negated test because a comparison with a NaN is false, which sends it here too.
  if (!(v > 0.0f)) {
    return 0; // negative, or not a number
  }
  if (v >= static_cast<float>(last)) {
    return last;
  }
  return std::min(IntCastRounded(v), last);
}

// The index of the last entry not above value, or 0 below the first entry.
int LastIndexNotAbove(const std::vector<float> &table, float value) {
  // The binary search needs a table in rising order. In {0, 2, 2, 5} the value 2 gives index 2,
  // the last of the equal entries, 9 gives 3 and -1 gives 0.
  auto it = std::upper_bound(table.begin(), table.end(), value);
  auto index = static_cast<int>(it - table.begin());
  return index > 0 ? index - 1 : 0;
}

// Sets each cell of minruns to the shorter of its vertical and horizontal
// runs between edges, as if the box were edged all round.
void ComputeRunlengthImage(const TBOX &box, const std::vector<std::vector<int>> &x_coords,
                           const std::vector<std::vector<int>> &y_coords,
                           GENERIC_2D_ARRAY<int> *minruns) {
  int width = box.width();
  int height = box.height();
  ASSERT_HOST(minruns->dim1() == width);
  ASSERT_HOST(minruns->dim2() == height);
  static const std::vector<int> kNoEdges;
  // Each column is cut at its edges, which are offsets from the bottom of the box in rising order.
  // With height 10 and edges 3 and 7 the cells get runs of 3, 4 and 3. A repeated edge makes a gap
  // of 0 and writes nothing, and a column without edges is one run of the full height.
  for (int ix = 0; ix < width; ++ix) {
    const auto &column = static_cast<size_t>(ix) < y_coords.size() ? y_coords[ix] : kNoEdges;
    int y = 0;
    for (int y_coord : column) {
      int y_edge = ClipToRange(y_coord, 0, height);
      int gap = y_edge - y;
      for (; y < y_edge; ++y) {
        (*minruns)(ix, y) = gap;
      }
    }
    int gap = height - y;
    for (; y < height; ++y) {
      (*minruns)(ix, y) = gap;
    }
  }
  // The rows are cut the same way, but a cell is changed just where the horizontal run is shorter
  // than the vertical one already stored.
  for (int iy = 0; iy < height; ++iy) {
    const auto &row = static_cast<size_t>(iy) < x_coords.size() ? x_coords[iy] : kNoEdges;
    int x = 0;
    for (int x_coord : row) {
      int x_edge = ClipToRange(x_coord, 0, width);
      int gap = x_edge - x;
      for (; x < x_edge; ++x) {
        if (gap < (*minruns)(x, iy)) {
          (*minruns)(x, iy) = gap;
        }
      }
    }
    int gap = width - x;
    for (; x < width; ++x) {
      if (gap < (*minruns)(x, iy)) {
        (*minruns)(x, iy) = gap;
      }
    }
  }
}

// The edge density of each column and row (the sum over its cells of one
// over the run length), as fractions of the total, ending in 1.
void ComputeEdgeDensityProfiles(const TBOX &box, const GENERIC_2D_ARRAY<int> &minruns,
                                std::vector<float> &hx, std::vector<float> &hy) {
  int width = box.width();
  int height = box.height();
  hx.clear();
  hx.resize(width + 1, 0.0f);
  hy.clear();
  hy.resize(height + 1, 0.0f);
  double total = 0.0;
  for (int iy = 0; iy < height; ++iy) {
    for (int ix = 0; ix < width; ++ix) {
      int run = minruns(ix, iy);
      if (run == 0) {
        run = 1;
      }
      // Short runs weigh more: a cell in a run of 2 adds 0.5, one in a run of 10 adds 0.1. Each
      // cell adds the same amount to its column and its row, so one total serves both profiles.
      float density = 1.0f / run;
      hx[ix] += density;
      hy[iy] += density;
    }
    total += hy[iy];
  }
  // A box without area has no cells and a total of 0, which must not be divided by.
  if (total > 0.0) {
    for (int ix = 0; ix < width; ++ix) {
      hx[ix] = static_cast<float>(hx[ix] / total);
    }
    for (int iy = 0; iy < height; ++iy) {
      hy[iy] = static_cast<float>(hy[iy] / total);
    }
  }
  hx[width] = 1.0f;
  hy[height] = 1.0f;
}

} // namespace

DENORM::DENORM() {
  Init();
}

DENORM::DENORM(const DENORM &src) {
  *this = src;
}

DENORM &DENORM::operator=(const DENORM &src) {
  // Clear() would drop the rotation before it could be copied from the same object.
  if (this == &src) {
    return *this;
  }
  Clear();
  pix_ = src.pix_;
  inverse_ = src.inverse_;
  block_ = src.block_;
  if (src.rotation_ != nullptr) {
    rotation_ = std::make_unique<const FCOORD>(*src.rotation_);
  }
  // Just the pointer is taken, as for the block, so both copies lean on the same predecessor,
  // which must outlive them. The rotation above is a copy of its own.
  predecessor_ = src.predecessor_;
  x_origin_ = src.x_origin_;
  y_origin_ = src.y_origin_;
  x_scale_ = src.x_scale_;
  y_scale_ = src.y_scale_;
  final_xshift_ = src.final_xshift_;
  final_yshift_ = src.final_yshift_;
  return *this;
}

DENORM::~DENORM() = default;

void DENORM::Init() {
  pix_ = nullptr;
  inverse_ = false;
  block_ = nullptr;
  rotation_.reset();
  predecessor_ = nullptr;
  x_map_.reset();
  y_map_.reset();
  x_origin_ = 0.0f;
  y_origin_ = 0.0f;
  x_scale_ = 1.0f;
  y_scale_ = 1.0f;
  final_xshift_ = 0.0f;
  // With unit scale and no origin or rotation, a fresh object moves points up by the baseline
  // offset and changes nothing else.
  final_yshift_ = static_cast<float>(kBlnBaselineOffset);
}

// Frees the owned parts alone; origins, scales, shifts and the block and predecessor pointers keep
// their values until a setup or an assignment writes them.
void DENORM::Clear() {
  x_map_.reset();
  y_map_.reset();
  rotation_.reset();
}

void DENORM::SetupNormalization(const BLOCK *block, const FCOORD *rotation,
                                const DENORM *predecessor, float x_origin, float y_origin,
                                float x_scale, float y_scale, float final_xshift,
                                float final_yshift) {
  // Dropping the maps is what makes this a linear step, since the local transforms use the tables
  // whenever both exist. The rotation is copied, but block and predecessor are kept as pointers
  // and must stay alive as long as this object is used.
  Clear();
  block_ = block;
  if (rotation != nullptr) {
    rotation_ = std::make_unique<const FCOORD>(*rotation);
  }
  predecessor_ = predecessor;
  x_origin_ = x_origin;
  y_origin_ = y_origin;
  x_scale_ = x_scale;
  y_scale_ = y_scale;
  final_xshift_ = final_xshift;
  final_yshift_ = final_yshift;
}

void DENORM::SetupNonLinear(const DENORM *predecessor, const TBOX &box, float target_width,
                            float target_height, float final_xshift, float final_yshift,
                            const std::vector<std::vector<int>> &x_coords,
                            const std::vector<std::vector<int>> &y_coords) {
  Clear();
  predecessor_ = predecessor;
  x_map_ = std::make_unique<std::vector<float>>();
  y_map_ = std::make_unique<std::vector<float>>();
  int width = box.width();
  int height = box.height();
  GENERIC_2D_ARRAY<int> minruns(width, height, 0);
  ComputeRunlengthImage(box, x_coords, y_coords, &minruns);
  ComputeEdgeDensityProfiles(box, minruns, *x_map_, *y_map_);
  // Cumulative tables that rise from about 0 to the target size, steeply
  // where the edges are dense.
  (*x_map_)[width] = target_width;
  // Runs from the top down because each entry still holds its own fraction when it is replaced,
  // while the entry above is already cumulative. Fractions 0.25, 0.5, 0.25 with a target of 8
  // become 0, 2, 6, with 8 at the end. Since no fraction is negative, a positive target gives the
  // rising order that LastIndexNotAbove needs.
  for (int x = width - 1; x >= 0; --x) {
    (*x_map_)[x] = (*x_map_)[x + 1] - (*x_map_)[x] * target_width;
  }
  (*y_map_)[height] = target_height;
  for (int y = height - 1; y >= 0; --y) {
    (*y_map_)[y] = (*y_map_)[y + 1] - (*y_map_)[y] * target_height;
  }
  // The maps are indexed by offset within the box, so its lower left corner is subtracted before
  // each lookup and added back when a point is denormalised.
  x_origin_ = box.left();
  y_origin_ = box.bottom();
  final_xshift_ = final_xshift;
  final_yshift_ = final_yshift;
}

void DENORM::LocalNormTransform(const TPOINT &pt, TPOINT *transformed) const {
  FCOORD src_pt(pt.x, pt.y);
  FCOORD float_result;
  LocalNormTransform(src_pt, &float_result);
  transformed->x = static_cast<int16_t>(IntCastRounded(float_result.x()));
  transformed->y = static_cast<int16_t>(IntCastRounded(float_result.y()));
}

void DENORM::LocalNormTransform(const FCOORD &pt, FCOORD *transformed) const {
  // The order is origin, scale, rotation, final shift, and LocalDenormTransform undoes it
  // backwards. With origin (100, 20), scale 2, no rotation and shift (5, 7), the point (110, 25)
  // becomes (10, 5), then (20, 10), then (25, 17).
  FCOORD src_pt(pt.x() - x_origin_, pt.y() - y_origin_);
  if (x_map_ != nullptr && y_map_ != nullptr) {
    // A point outside the box takes the first or last entry of the map, so it lands on the border
    // of the target area.
    transformed->set_x((*x_map_)[TableIndex(src_pt.x(), x_map_->size())]);
    transformed->set_y((*y_map_)[TableIndex(src_pt.y(), y_map_->size())]);
  } else {
    src_pt.set_x(src_pt.x() * x_scale_);
    src_pt.set_y(src_pt.y() * y_scale_);
    if (rotation_ != nullptr) {
      src_pt.rotate(*rotation_);
    }
    *transformed = src_pt;
  }
  *transformed += FCOORD(final_xshift_, final_yshift_);
}

void DENORM::NormTransform(const DENORM *first_norm, const TPOINT &pt, TPOINT *transformed) const {
  FCOORD src_pt(pt.x, pt.y);
  FCOORD float_result;
  NormTransform(first_norm, src_pt, &float_result);
  transformed->x = static_cast<int16_t>(IntCastRounded(float_result.x()));
  transformed->y = static_cast<int16_t>(IntCastRounded(float_result.y()));
}

void DENORM::NormTransform(const DENORM *first_norm, const FCOORD &pt, FCOORD *transformed) const {
  FCOORD src_pt(pt);
  // The recursion runs the earliest step first. In a chain A, B, C, calling C with first_norm B
  // takes pt in B's input space and applies B, then C. A null first_norm goes back to A, the step
  // without a predecessor, and its block, if set, turns the point first.
  if (first_norm != this) {
    if (predecessor_ != nullptr) {
      predecessor_->NormTransform(first_norm, pt, &src_pt);
    } else if (block_ != nullptr) {
      // Deskews image coordinates into the block's frame.
      FCOORD re_rotation = block_->re_rotation();
      src_pt.rotate(FCOORD(re_rotation.x(), -re_rotation.y()));
    }
  }
  LocalNormTransform(src_pt, transformed);
}

void DENORM::LocalDenormTransform(const TPOINT &pt, TPOINT *original) const {
  FCOORD src_pt(pt.x, pt.y);
  FCOORD float_result;
  LocalDenormTransform(src_pt, &float_result);
  original->x = static_cast<int16_t>(IntCastRounded(float_result.x()));
  original->y = static_cast<int16_t>(IntCastRounded(float_result.y()));
}

void DENORM::LocalDenormTransform(const FCOORD &pt, FCOORD *original) const {
  // The input is fully read into a local before original is written, so both may be the same
  // object, as they are when DenormTransform recurses.
  FCOORD rotated(pt.x() - final_xshift_, pt.y() - final_yshift_);
  if (x_map_ != nullptr && y_map_ != nullptr) {
    // The inverse lookup gives a whole offset into the box: in a map {0, 2, 6, 8} the value 5
    // gives offset 1. Positions that share a map value all come back as the last of them.
    original->set_x(LastIndexNotAbove(*x_map_, rotated.x()) + x_origin_);
    original->set_y(LastIndexNotAbove(*y_map_, rotated.y()) + y_origin_);
  } else {
    if (rotation_ != nullptr) {
      rotated.rotate(FCOORD(rotation_->x(), -rotation_->y()));
    }
    // Both scales must be nonzero here.
    original->set_x(rotated.x() / x_scale_ + x_origin_);
    original->set_y(rotated.y() / y_scale_ + y_origin_);
  }
}

void DENORM::DenormTransform(const DENORM *last_denorm, const TPOINT &pt, TPOINT *original) const {
  FCOORD src_pt(pt.x, pt.y);
  FCOORD float_result;
  // The whole chain is run in floats and rounded once at the end, so the steps do not add up
  // rounding errors.
  DenormTransform(last_denorm, src_pt, &float_result);
  original->x = static_cast<int16_t>(IntCastRounded(float_result.x()));
  original->y = static_cast<int16_t>(IntCastRounded(float_result.y()));
}

void DENORM::DenormTransform(const DENORM *last_denorm, const FCOORD &pt, FCOORD *original) const {
  LocalDenormTransform(pt, original);
  // Undoes this step first, then the earlier ones, and stops once last_denorm itself has been
  // undone. Null goes all the way back to the image, where the block's rotation reverses the turn
  // made in NormTransform.
  if (last_denorm != this) {
    if (predecessor_ != nullptr) {
      predecessor_->DenormTransform(last_denorm, *original, original);
    } else if (block_ != nullptr) {
      original->rotate(block_->re_rotation());
    }
  }
}

void DENORM::LocalNormBlob(TBLOB *blob) const {
  // Follows the order of LocalNormTransform, but rounds the moves to whole pixels and scales by
  // y_scale_ alone. The maps and predecessors take no part.
  ICOORD translation(static_cast<int16_t>(-IntCastRounded(x_origin_)),
                     static_cast<int16_t>(-IntCastRounded(y_origin_)));
  blob->Move(translation);
  if (y_scale_ != 1.0f) {
    blob->Scale(y_scale_);
  }
  if (rotation_ != nullptr) {
    blob->Rotate(*rotation_);
  }
  translation.set_x(static_cast<int16_t>(IntCastRounded(final_xshift_)));
  translation.set_y(static_cast<int16_t>(IntCastRounded(final_yshift_)));
  blob->Move(translation);
}

void DENORM::XHeightRange(int unichar_id, const UNICHARSET &unicharset, const TBOX &bbox,
                          float *min_xht, float *max_xht, float *yshift) const {
  *yshift = 0.0f;
  *min_xht = 0.0f;
  *max_xht = FLT_MAX;
  // Without recorded positions the outputs keep the values just set, which accept any x-height.
  if (!unicharset.top_bottom_set()) {
    return;
  }
  // One image pixel, or more for scripts whose letters have no case.
  double tolerance = y_scale();
  if (!unicharset.script_has_upper_lower()) {
    tolerance = y_scale() * kSloppyTolerance;
  }
  int min_bottom;
  int max_bottom;
  int min_top;
  int max_top;
  unicharset.get_top_bottom(unichar_id, &min_bottom, &max_bottom, &min_top, &max_top);
  // The scale of normalised pixels to image pixels at the character.
  float midx = (bbox.left() + bbox.right()) * 0.5f;
  // The extra 2 keeps the divisor of yscale above zero for a box of no height.
  float ydiff = (bbox.top() - bbox.bottom()) + 2.0f;
  FCOORD mid_bot(midx, bbox.bottom());
  FCOORD tmid_bot;
  FCOORD mid_high(midx, bbox.bottom() + ydiff);
  FCOORD tmid_high;
  DenormTransform(nullptr, mid_bot, &tmid_bot);
  DenormTransform(nullptr, mid_high, &tmid_high);
  // Measures the distance between two denormalised points, so it covers the scales of the whole
  // chain and does not depend on how the block is turned. If 40 normalised pixels span 20 in the
  // image, yscale is 0.5.
  double yscale = static_cast<double>(tmid_high.pt_to_pt_dist(tmid_bot)) / ydiff;
  int top = ClipToRange<int>(bbox.top(), 0, kBlnCellHeight - 1);
  int bottom = ClipToRange<int>(bbox.bottom(), 0, kBlnCellHeight - 1);
  // How far the character sits off its recorded position, top and bottom.
  int bottom_shift = 0;
  // The tolerance decides whether there is a shift, but the shift is measured from the limit
  // itself. With limits 60 and 68 and a tolerance of 2, a bottom of 69 gives 0, 75 gives 7 and 57
  // gives -3.
  if (bottom < min_bottom - tolerance) {
    bottom_shift = bottom - min_bottom;
  } else if (bottom > max_bottom + tolerance) {
    bottom_shift = bottom - max_bottom;
  }
  int top_shift = 0;
  if (top < min_top - tolerance) {
    top_shift = top - min_top;
  } else if (top > max_top + tolerance) {
    top_shift = top - max_top;
  }
  int shift = 0;
  // Both ends off in the same direction mean the character is displaced, not differently sized.
  // Shifts of 6 at the top and 10 at the bottom give 8, while 5 and -5 give 0. A raised bottom
  // counts even when the top is in range, so 0 and 10 give 5.
  if ((top_shift >= 0 && bottom_shift > 0) || (top_shift < 0 && bottom_shift < 0)) {
    shift = (top_shift + bottom_shift) / 2;
  }
  // Taking the displacement out lets a raised or lowered character be judged by its size.
  top -= shift;
  *yshift = static_cast<float>(shift * yscale);
  double max_height = max_top - kBlnBaselineOffset;
  if (max_top == kBlnCellHeight - 1) {
    // Tests the unclipped top. The larger limit lowers min_xht, so a very tall box admits smaller
    // x-heights.
    max_height = bbox.top() > 224 ? 255 : 191;
  }
  double min_height = min_top - kBlnBaselineOffset - tolerance;
  double height = top - kBlnBaselineOffset;
  // Characters too short to judge (punctuation) keep the full range.
  if (min_height > kBlnXHeight / 8.0 && height > 0) {
    // yscale * height is the character's height in the image. If that is 60 and the recorded
    // heights, widened by the tolerance, run from 100 to 140, the x-height lies between 60/140 and
    // 60/100 of kBlnXHeight. The smallest recorded height therefore gives the largest x-height.
    double t = yscale * height * kBlnXHeight;
    *max_xht = static_cast<float>(t / min_height) + kFinalPixelTolerance;
    *min_xht = static_cast<float>(t / (max_height + tolerance)) - kFinalPixelTolerance;
  }
}

void DENORM::Print() const {
  if (pix_ != nullptr) {
    tprintf("Pix dimensions %d x %d x %d\n", pixGetWidth(pix_), pixGetHeight(pix_),
            pixGetDepth(pix_));
  }
  if (inverse_) {
    tprintf("Inverse\n");
  }
  if (block_ != nullptr) {
    FCOORD re_rotation = block_->re_rotation();
    if (re_rotation.x() != 1.0f) {
      tprintf("Block rotation %g, %g\n", re_rotation.x(), re_rotation.y());
    }
  }
  tprintf("Input Origin = (%g, %g)\n", x_origin_, y_origin_);
  if (x_map_ != nullptr && y_map_ != nullptr) {
    tprintf("x map:\n");
    for (float x : *x_map_) {
      tprintf("%g ", x);
    }
    tprintf("\ny map:\n");
    for (float y : *y_map_) {
      tprintf("%g ", y);
    }
    tprintf("\n");
  } else {
    tprintf("Scale = (%g, %g)\n", x_scale_, y_scale_);
    if (rotation_ != nullptr) {
      tprintf("Rotation = (%g, %g)\n", rotation_->x(), rotation_->y());
    }
  }
  tprintf("Final Origin = (%g, %g)\n", final_xshift_, final_yshift_);
  if (predecessor_ != nullptr) {
    tprintf("Predecessor:\n");
    // Prints the chain from this step back to the first, the reverse of the order in which
    // NormTransform applies it.
    predecessor_->Print();
  }
}

} // namespace zorvangel
