// IntFeatureSpace: a coarse grid over the 256 x 256 x 256 space of integer
// features (x, y, direction), with the cells numbered, so that a sample can
// be held as a sorted list of cell indexes.
#ifndef ZORVANGEL_CLASSIFY_FEATURE_SPACE_H_
#define ZORVANGEL_CLASSIFY_FEATURE_SPACE_H_

#include <cstdint>
#include <cstdio>
#include <vector>

#include "integer_templates.h"

namespace zorvangel {

class IntFeatureSpace {
 public:
  IntFeatureSpace() = default;

  // The cell counts along x, y and direction; all must be non-zero before
  // any index is computed.
  void Init(uint8_t xbuckets, uint8_t ybuckets, uint8_t thetabuckets);
  // The three counts as single bytes, x first.
  bool Serialize(FILE *fp) const;

  int Size() const { return static_cast<int>(x_buckets_) * y_buckets_ * theta_buckets_; }
  // The representative feature of a cell.
  INT_FEATURE_STRUCT PositionFromBuckets(int x, int y, int theta) const;
  INT_FEATURE_STRUCT PositionFromIndex(int index) const;
  // The index of the cell holding f.
  int Index(const INT_FEATURE_STRUCT &f) const;
  // Empties indexes, then appends the index of each feature in order.
  void IndexFeatures(const INT_FEATURE_STRUCT *features, int num_features,
                     std::vector<int> *indexes) const;
  // As IndexFeatures, then sorted ascending (duplicates kept).
  void IndexAndSortFeatures(const INT_FEATURE_STRUCT *features, int num_features,
                            std::vector<int> *indexes) const;
  // The index of the cell nearest to a clicked point of a feature display.
  int XYToFeatureIndex(int x, int y) const;

 private:
  uint8_t x_buckets_ = 0;
  uint8_t y_buckets_ = 0;
  uint8_t theta_buckets_ = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_FEATURE_SPACE_H_
