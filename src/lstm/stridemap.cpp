/*
 * Converts positions (image, y, x) to a flat timestep t and steps a cursor over them, skipping the
 * padding. The largest sizes in shape_ fix the t increments, while heights_ and widths_ hold each
 * image's own limits. Each change of sizes therefore ends in ComputeTIncrements. An Index only
 * points to its map, so the map must outlive it, and t goes stale if the sizes change.
 */
#include "stridemap.h"

#include <algorithm>

namespace zorvangel {

int StrideMap::Index::MaxIndexOfDim(FlexDimensions dim) const {
  int max_index = stride_map_->shape_[dim] - 1;
  if (dim == FLEX_BATCH) {
    return max_index;
  }
  int batch = indices_[FLEX_BATCH];
  const std::vector<int> &sizes = dim == FLEX_HEIGHT ? stride_map_->heights_ : stride_map_->widths_;
  // With no sizes for this image, the padded limit from shape_ stands.
  if (batch >= 0 && batch < static_cast<int>(sizes.size())) {
    max_index = sizes[batch] - 1;
  }
  return max_index;
}

bool StrideMap::Index::IsValid() const {
  for (int d = 0; d < FLEX_COUNT; ++d) {
    if (indices_[d] < 0) {
      return false;
    }
  }
  // The batch is checked first because the height and width limits depend on it.
  if (indices_[FLEX_BATCH] >= stride_map_->shape_[FLEX_BATCH]) {
    return false;
  }
  return indices_[FLEX_HEIGHT] <= MaxIndexOfDim(FLEX_HEIGHT) &&
         indices_[FLEX_WIDTH] <= MaxIndexOfDim(FLEX_WIDTH);
}

bool StrideMap::Index::AddOffset(int offset, FlexDimensions dimension) {
  indices_[dimension] += offset;
  SetTFromIndices();
  return IsValid();
}

bool StrideMap::Index::Increment() {
  const int *inc = stride_map_->t_increments_;
  for (int d = FLEX_COUNT - 1; d >= 0; --d) {
    // Counts like an odometer, x fastest. For images of 1x3 and 2x2 (height x width), padded to
    // 2x3, the step from t 2 resets x and y and adds 6, landing on the second image and passing
    // over the padding at 3 to 5.
    if (!IsLast(static_cast<FlexDimensions>(d))) {
      t_ += inc[d];
      ++indices_[d];
      return true;
    }
    t_ -= inc[d] * indices_[d];
    indices_[d] = 0;
    // Now d is reset, move on to the next higher one.
  }
  return false;
}

bool StrideMap::Index::Decrement() {
  const int *inc = stride_map_->t_increments_;
  for (int d = FLEX_COUNT - 1; d >= 0; --d) {
    if (indices_[d] > 0) {
      --indices_[d];
      if (d == FLEX_BATCH) {
        // The previous image may have other limits.
        InitToLastOfBatch(indices_[FLEX_BATCH]);
      } else {
        t_ -= inc[d];
      }
      return true;
    }
    indices_[d] = MaxIndexOfDim(static_cast<FlexDimensions>(d));
    t_ += inc[d] * indices_[d];
  }
  return false;
}

void StrideMap::Index::InitToLastOfBatch(int batch) {
  // The batch must be set first, since MaxIndexOfDim reads it to find the other two limits.
  indices_[FLEX_BATCH] = batch;
  indices_[FLEX_HEIGHT] = MaxIndexOfDim(FLEX_HEIGHT);
  indices_[FLEX_WIDTH] = MaxIndexOfDim(FLEX_WIDTH);
  SetTFromIndices();
}

void StrideMap::Index::SetTFromIndices() {
  t_ = 0;
  for (int d = 0; d < FLEX_COUNT; ++d) {
    t_ += stride_map_->t_increments_[d] * indices_[d];
  }
}

void StrideMap::SetStride(const std::vector<std::pair<int, int>> &h_w_pairs) {
  int max_height = 0;
  int max_width = 0;
  for (const auto &hw : h_w_pairs) {
    heights_.push_back(hw.first);
    widths_.push_back(hw.second);
    max_height = std::max(max_height, hw.first);
    max_width = std::max(max_width, hw.second);
  }
  shape_[FLEX_BATCH] = static_cast<int>(heights_.size());
  shape_[FLEX_HEIGHT] = max_height;
  shape_[FLEX_WIDTH] = max_width;
  ComputeTIncrements();
}

void StrideMap::ScaleXY(int x_factor, int y_factor) {
  for (int &height : heights_) {
    height /= y_factor;
  }
  for (int &width : widths_) {
    width /= x_factor;
  }
  // Dividing the maximum agrees with dividing each size: heights 7 and 5 halve to 3 and 2, and the
  // maximum 7 to 3. Both factors must be nonzero.
  shape_[FLEX_HEIGHT] /= y_factor;
  shape_[FLEX_WIDTH] /= x_factor;
  ComputeTIncrements();
}

void StrideMap::ReduceWidthTo1() {
  for (int &width : widths_) {
    width = 1;
  }
  shape_[FLEX_WIDTH] = 1;
  ComputeTIncrements();
}

void StrideMap::TransposeXY() {
  std::swap(shape_[FLEX_HEIGHT], shape_[FLEX_WIDTH]);
  std::swap(heights_, widths_);
  ComputeTIncrements();
}

void StrideMap::ComputeTIncrements() {
  t_increments_[FLEX_WIDTH] = 1;
  // Rows are spaced by the padded width, not the image's own: a padded 2x3 map gives increments of
  // 1, 3 and 6.
  t_increments_[FLEX_HEIGHT] = shape_[FLEX_WIDTH];
  t_increments_[FLEX_BATCH] = shape_[FLEX_HEIGHT] * shape_[FLEX_WIDTH];
}

} // namespace zorvangel
