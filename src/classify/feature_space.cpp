/*
 * Numbers the cells of a grid laid over three coordinates of 0..255 and turns features into cell
 * numbers and back. Index and PositionFromIndex must agree on one layout, x slowest and direction
 * fastest, or a number would come back as another cell. Both divide or take remainders by the
 * counts that Init sets, so Init comes first. XYToFeatureIndex goes through both twice, once to
 * find the cell under a point and again when the direction is known.
 */
#include "feature_space.h"

#include <algorithm>
#include <cmath>

#include "tprintf.h"

namespace zorvangel {

namespace {
constexpr int kFeatureExtent = 256;
} // namespace

void IntFeatureSpace::Init(uint8_t xbuckets, uint8_t ybuckets, uint8_t thetabuckets) {
  x_buckets_ = xbuckets;
  y_buckets_ = ybuckets;
  theta_buckets_ = thetabuckets;
}

bool IntFeatureSpace::Serialize(FILE *fp) const {
  return fwrite(&x_buckets_, 1, 1, fp) == 1 && fwrite(&y_buckets_, 1, 1, fp) == 1 &&
         fwrite(&theta_buckets_, 1, 1, fp) == 1;
}

INT_FEATURE_STRUCT IntFeatureSpace::PositionFromBuckets(int x, int y, int theta) const {
  // Directions get no half-cell shift, as Index centres direction cells on their nominal value,
  // while x and y take the middle of the cell. With 10 buckets on each axis, bucket 3 gives x =
  // (768 + 128) / 10 = 89 but direction round(76.8) = 77, and Index maps both back to 3.
  int theta_value =
      static_cast<int>(std::round(static_cast<double>(kFeatureExtent) * theta / theta_buckets_));
  return INT_FEATURE_STRUCT((kFeatureExtent * x + kFeatureExtent / 2) / x_buckets_,
                            (kFeatureExtent * y + kFeatureExtent / 2) / y_buckets_, theta_value);
}

INT_FEATURE_STRUCT IntFeatureSpace::PositionFromIndex(int index) const {
  int x = index / (y_buckets_ * theta_buckets_);
  int y = (index / theta_buckets_) % y_buckets_;
  int t = index % theta_buckets_;
  return PositionFromBuckets(x, y, t);
}

int IntFeatureSpace::Index(const INT_FEATURE_STRUCT &f) const {
  int x = std::min(f.X * x_buckets_ / kFeatureExtent, x_buckets_ - 1);
  int y = std::min(f.Y * y_buckets_ / kFeatureExtent, y_buckets_ - 1);
  // Each direction cell is centred on its nominal direction, so the top
  // directions wrap into cell 0.
  int t = ((f.Theta * theta_buckets_ + kFeatureExtent / 2) / kFeatureExtent) % theta_buckets_;
  return (x * y_buckets_ + y) * theta_buckets_ + t;
}

void IntFeatureSpace::IndexFeatures(const INT_FEATURE_STRUCT *features, int num_features,
                                    std::vector<int> *indexes) const {
  indexes->clear();
  for (int f = 0; f < num_features; ++f) {
    indexes->push_back(Index(features[f]));
  }
}

void IntFeatureSpace::IndexAndSortFeatures(const INT_FEATURE_STRUCT *features, int num_features,
                                           std::vector<int> *indexes) const {
  IndexFeatures(features, num_features, indexes);
  std::sort(indexes->begin(), indexes->end());
}

int IntFeatureSpace::XYToFeatureIndex(int x, int y) const {
  INT_FEATURE_STRUCT feature(x, y, 0);
  // Indexes are never negative, so the first direction always gives one.
  int index = Index(feature);
  if (index < 0) {
    tprintf("(%d,%d) does not exist in feature space!\n", x, y);
    return -1;
  }
  feature = PositionFromIndex(index);
  tprintf("Click at (%d, %d) ->(%d, %d), ->(%d, %d)\n", x, y, feature.X, feature.Y, x - feature.X,
          y - feature.Y);
  int dx = x - feature.X;
  int dy = y - feature.Y;
  if (dx == 0 && dy == 0) {
    tprintf("(%d,%d):%d\n", feature.X, feature.Y, feature.Theta);
    return index;
  }
  // The angle is moved from -pi..pi to 0..256, so a point straight towards larger x gives 128. The
  // opposite one gives 256, which the byte cast turns into 0, the same direction.
  double angle = (std::atan2(static_cast<double>(dy), static_cast<double>(dx)) + M_PI) *
                 kFeatureExtent / (2 * M_PI);
  feature.Theta = static_cast<uint8_t>(static_cast<int>(angle + 0.5));
  index = Index(feature);
  if (index < 0) {
    tprintf("Feature failed to map to a valid index:");
    tprintf("(%d,%d):%d\n", feature.X, feature.Y, feature.Theta);
    return -1;
  }
  feature = PositionFromIndex(index);
  tprintf("(%d,%d):%d\n", feature.X, feature.Y, feature.Theta);
  return index;
}

} // namespace zorvangel
