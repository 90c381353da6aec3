// How one sequence of timesteps lies over a batch of images of different
// sizes: the images one after another, each padded to the largest height
// and width, x fastest, then y, then image.
#ifndef ZORVANGEL_LSTM_STRIDEMAP_H_
#define ZORVANGEL_LSTM_STRIDEMAP_H_

#include <cstdint>
#include <utility>
#include <vector>

namespace zorvangel {

enum FlexDimensions {
  FLEX_BATCH,
  FLEX_HEIGHT,
  FLEX_WIDTH,
  FLEX_COUNT,
};

class StrideMap {
 public:
  // A cursor over the valid positions of the map.
  class Index {
   public:
    explicit Index(const StrideMap &stride_map) : stride_map_(&stride_map) {
      indices_[FLEX_BATCH] = indices_[FLEX_HEIGHT] = indices_[FLEX_WIDTH] = 0;
    }
    Index(const StrideMap &stride_map, int batch, int y, int x) : stride_map_(&stride_map) {
      indices_[FLEX_BATCH] = batch;
      indices_[FLEX_HEIGHT] = y;
      indices_[FLEX_WIDTH] = x;
      SetTFromIndices();
    }

    int t() const { return t_; }
    int index(FlexDimensions dimension) const { return indices_[dimension]; }

    // The largest valid index of dimension for the current image.
    int MaxIndexOfDim(FlexDimensions dim) const;
    bool IsValid() const;
    bool IsLast(FlexDimensions dimension) const {
      return MaxIndexOfDim(dimension) == index(dimension);
    }
    // Moves by offset along dim and answers IsValid(); the indices stay
    // moved even when invalid.
    bool AddOffset(int offset, FlexDimensions dimension);
    // Steps to the next (previous) valid position; false at the end, where
    // Increment leaves the cursor at the first position.
    bool Increment();
    bool Decrement();
    void InitToLastOfBatch(int batch);

   private:
    void SetTFromIndices();

    const StrideMap *stride_map_;
    int t_ = 0;
    int indices_[FLEX_COUNT];
  };

  StrideMap() = default;

  // Sets the images of a map that holds none: (height, width) per image.
  void SetStride(const std::vector<std::pair<int, int>> &h_w_pairs);
  void ScaleXY(int x_factor, int y_factor);
  void ReduceWidthTo1();
  void TransposeXY();

  int DimensionSize(FlexDimensions dimension) const { return shape_[dimension]; }
  int TimestepCount() const { return t_increments_[FLEX_BATCH] * shape_[FLEX_BATCH]; }
  int TIncrement(FlexDimensions dimension) const { return t_increments_[dimension]; }
  const std::vector<int> &heights() const { return heights_; }
  const std::vector<int> &widths() const { return widths_; }

 private:
  void ComputeTIncrements();

  int shape_[FLEX_COUNT] = {0, 0, 0};
  int t_increments_[FLEX_COUNT] = {0, 0, 0};
  std::vector<int> heights_;
  std::vector<int> widths_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_STRIDEMAP_H_
