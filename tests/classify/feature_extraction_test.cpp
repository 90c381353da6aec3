// Integer feature extraction: segments into features, the direction
// tables, the two normalisations and the summary of a blob.
#include "feature_extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "helpers.h"
#include "matching_fixtures.h"
#include "training_sample.h"

namespace zorvangel {
namespace {

TEST(FeatureSegments, LengthDecidesTheCountAndFeaturesSitEvenly) {
  struct Case {
    FCOORD from;
    FCOORD to;
    std::vector<int> xs; // expected feature x positions (stored)
    std::vector<int> ys;
    int theta;
  };
  const Case cases[] = {
      {FCOORD(0, 0), FCOORD(6.3f, 0), {}, {}, 0},
      {FCOORD(0, 0), FCOORD(0, 0), {}, {}, 0},
      {FCOORD(0, 0), FCOORD(12.8f, 0), {6}, {0}, 128},
      {FCOORD(0, 0), FCOORD(25.6f, 0), {6, 19}, {0, 0}, 128},
      // The example segment: features at x = 16.4 and 29.2.
      {FCOORD(10, 20), FCOORD(35.6f, 20), {16, 29}, {20, 20}, 128},
      {FCOORD(50, 50), FCOORD(37.2f, 50), {44}, {50}, 0},
      {FCOORD(50, 50), FCOORD(50, 37.2f), {50}, {44}, 64},
      {FCOORD(50, 50), FCOORD(50, 62.8f), {50}, {56}, 192},
  };
  for (const Case &c : cases) {
    std::vector<INT_FEATURE_STRUCT> features;
    int made = ComputeFeatures(c.from, c.to, kStandardFeatureLength, &features);
    SCOPED_TRACE(testing::Message() << "to (" << c.to.x() << ", " << c.to.y() << ")");
    ASSERT_EQ(made, static_cast<int>(c.xs.size()));
    ASSERT_EQ(features.size(), c.xs.size());
    for (size_t i = 0; i < features.size(); ++i) {
      EXPECT_EQ(features[i].X, c.xs[i]);
      EXPECT_EQ(features[i].Y, c.ys[i]);
      EXPECT_EQ(features[i].Theta, c.theta);
      EXPECT_EQ(features[i].CP_misses, 0);
    }
  }
}

TEST(FeatureSegments, DirectionTablesPointAsTheFeatureDirectionsDo) {
  InitIntegerFX();
  InitIntegerFX(); // a second call changes nothing
  EXPECT_EQ(FeatureDirection(0).x(), -1.0f);
  EXPECT_EQ(FeatureDirection(0).y(), 1.2246469e-16f);
  EXPECT_NEAR(FeatureDirection(64).x(), 0.0f, 1e-6);
  EXPECT_NEAR(FeatureDirection(64).y(), -1.0f, 1e-6);
  EXPECT_NEAR(FeatureDirection(128).x(), 1.0f, 1e-6);
  EXPECT_NEAR(FeatureDirection(192).y(), 1.0f, 1e-6);
  // Each table entry agrees with the direction a feature of that vector gets.
  for (int theta = 0; theta < 256; theta += 5) {
    FCOORD dir = FeatureDirection(static_cast<uint8_t>(theta));
    EXPECT_EQ(dir.to_direction(), theta) << theta;
  }
}

// How many features of each direction, with directions rounded to the
// nearest quarter turn; off counts those more than 4 steps from one.
std::map<int, int> QuarterCounts(const std::vector<INT_FEATURE_STRUCT> &features, int *off) {
  std::map<int, int> counts;
  *off = 0;
  for (const INT_FEATURE_STRUCT &f : features) {
    int quarter = ((f.Theta + 32) / 64) % 4 * 64;
    int distance = std::abs(f.Theta - quarter);
    distance = std::min(distance, 256 - distance);
    if (distance > 4) {
      ++*off;
    }
    ++counts[quarter];
  }
  return counts;
}

// The smallest and largest X and Y of the features.
TBOX FeatureExtent(const std::vector<INT_FEATURE_STRUCT> &features) {
  TBOX extent;
  for (const INT_FEATURE_STRUCT &f : features) {
    extent += TBOX(f.X, f.Y, f.X, f.Y);
  }
  return extent;
}

TEST(BlobFeatures, ASquareGivesEdgeFeaturesInBothNormalisations) {
  InitIntegerFX();
  HeldBlob square = RectBlob(108, 50, 148, 90);
  std::vector<INT_FEATURE_STRUCT> bl;
  std::vector<INT_FEATURE_STRUCT> cn;
  INT_FX_RESULT_STRUCT fx;
  Classify::ExtractFeatures(*square.blob, false, &bl, &cn, &fx, nullptr);

  // Baseline features: each 40-unit side gives three, along the side.
  EXPECT_EQ(bl.size(), 12u);
  int off = 0;
  std::map<int, int> bl_quarters = QuarterCounts(bl, &off);
  EXPECT_EQ(off, 0);
  for (int quarter : {0, 64, 128, 192}) {
    EXPECT_EQ(bl_quarters[quarter], 3) << quarter;
  }
  // Only shifted: y stays, x is centred on 128.
  for (const INT_FEATURE_STRUCT &f : bl) {
    EXPECT_GE(f.Y, 50);
    EXPECT_LE(f.Y, 90);
    EXPECT_GE(f.X, 108 - 1);
    EXPECT_LE(f.X, 148 + 1);
  }

  // Character-normalised features follow the edges of the square, scaled
  // by its moments about its centre; only the fitted corners turn.
  ASSERT_FALSE(cn.empty());
  std::map<int, int> cn_quarters = QuarterCounts(cn, &off);
  EXPECT_LE(off, 8);
  for (int quarter : {0, 64, 128, 192}) {
    EXPECT_GE(cn_quarters[quarter], 6) << quarter;
  }
  TBOX extent = FeatureExtent(cn);
  FCOORD center;
  FCOORD moments;
  square.blob->ComputeMoments(&center, &moments);
  int half_side = IntCastRounded(20 * 51.2 / moments.x());
  EXPECT_NEAR(extent.left(), 128 - half_side, 1);
  EXPECT_NEAR(extent.right(), 128 + half_side, 1);
  EXPECT_NEAR(extent.bottom(), 128 - half_side, 1);
  EXPECT_NEAR(extent.top(), 128 + half_side, 1);

  EXPECT_EQ(fx.NumBL, 12);
  EXPECT_EQ(fx.NumCN, static_cast<int>(cn.size()));
  EXPECT_EQ(fx.Xmean, 128);
  EXPECT_EQ(fx.Ymean, 70);
  EXPECT_EQ(fx.Width, 40);
  EXPECT_EQ(fx.YBottom, 50);
  EXPECT_EQ(fx.YTop, 90);
  EXPECT_GT(fx.Length, 0);
}

TEST(BlobFeatures, MomentsAreCrossedAndTheExtentKeepsItsLowByte) {
  InitIntegerFX();
  // Tall and narrow, high above the byte range.
  HeldBlob bar = RectBlob(120, 300, 130, 360);
  std::vector<INT_FEATURE_STRUCT> bl;
  std::vector<INT_FEATURE_STRUCT> cn;
  INT_FX_RESULT_STRUCT fx;
  Classify::ExtractFeatures(*bar.blob, false, &bl, &cn, &fx, nullptr);
  FCOORD center;
  FCOORD moments;
  bar.blob->ComputeMoments(&center, &moments);
  EXPECT_EQ(fx.Rx, IntCastRounded(moments.y()));
  EXPECT_EQ(fx.Ry, IntCastRounded(moments.x()));
  EXPECT_GT(fx.Rx, fx.Ry);
  EXPECT_EQ(fx.YBottom, 300 & 0xff);
  EXPECT_EQ(fx.YTop, 360 & 0xff);
  EXPECT_EQ(fx.Width, 10);
}

TEST(BlobFeatures, OutlineCountsAccumulateOverTheOutlines) {
  InitIntegerFX();
  HeldBlob pair = MakeHeldBlob({MakeRect(40, 40, 80, 100), MakeRect(140, 40, 170, 70)});
  ASSERT_EQ(pair.blob->NumOutlines(), 2);
  std::vector<INT_FEATURE_STRUCT> bl;
  std::vector<INT_FEATURE_STRUCT> cn;
  INT_FX_RESULT_STRUCT fx;
  std::vector<int> counts = {99}; // emptied first
  Classify::ExtractFeatures(*pair.blob, false, &bl, &cn, &fx, &counts);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], counts[0]);
  EXPECT_EQ(counts[1], static_cast<int>(cn.size()));

  // A ring's hole is an outline of its own.
  HeldBlob ring = RingBlob(60, 60, 60, 15);
  bl.clear();
  cn.clear();
  Classify::ExtractFeatures(*ring.blob, false, &bl, &cn, &fx, &counts);
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts.back(), fx.NumCN);
}

TEST(BlobFeatures, HiddenOrMissingOutlinesGiveNothing) {
  InitIntegerFX();
  HeldBlob square = RectBlob(100, 100, 140, 140);
  EDGEPT *start = square.blob->outlines->loop;
  EDGEPT *pt = start;
  do {
    pt->Hide();
    pt = pt->next;
  } while (pt != start);
  std::vector<INT_FEATURE_STRUCT> bl;
  INT_FX_RESULT_STRUCT fx;
  std::unique_ptr<TrainingSample> sample(BlobToTrainingSample(*square.blob, false, &fx, &bl));
  EXPECT_EQ(sample, nullptr);
  EXPECT_TRUE(bl.empty());
  EXPECT_EQ(fx.NumBL, 0);
  EXPECT_EQ(fx.NumCN, 0);

  TBLOB empty;
  std::vector<INT_FEATURE_STRUCT> cn;
  Classify::ExtractFeatures(empty, false, &bl, &cn, &fx, nullptr);
  EXPECT_EQ(fx.NumCN, 0);
  EXPECT_EQ(fx.Width, 0);
}

TEST(BlobFeatures, NonLinearNormalisationStaysInTheFeatureSpace) {
  InitIntegerFX();
  HeldBlob ring = RingBlob(20, 20, 80, 20);
  std::vector<INT_FEATURE_STRUCT> bl;
  std::vector<INT_FEATURE_STRUCT> linear;
  std::vector<INT_FEATURE_STRUCT> nonlinear;
  INT_FX_RESULT_STRUCT fx;
  Classify::ExtractFeatures(*ring.blob, false, &bl, &linear, &fx, nullptr);
  bl.clear();
  Classify::ExtractFeatures(*ring.blob, true, &bl, &nonlinear, &fx, nullptr);
  ASSERT_FALSE(nonlinear.empty());
  // The non-linear target spreads the ring's edges over the 255-unit space,
  // wider than the moment scaling makes it: more features, further apart.
  EXPECT_GT(nonlinear.size(), linear.size());
  EXPECT_GT(FeatureExtent(nonlinear).width(), FeatureExtent(linear).width());
}

TEST(BlobFeatures, TheSampleCarriesTheBoxInImageCoordinates) {
  InitIntegerFX();
  HeldBlob square = RectBlob(100, 100, 160, 130);
  // The blob as the classifier gets it: scaled by 2 about the origin.
  square.blob.reset(TBLOB::PolygonalCopy(true, square.source.get()));
  square.blob->Normalize(nullptr, nullptr, nullptr, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f, false,
                         nullptr);
  std::vector<INT_FEATURE_STRUCT> bl;
  INT_FX_RESULT_STRUCT fx;
  std::unique_ptr<TrainingSample> sample(BlobToTrainingSample(*square.blob, false, &fx, &bl));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->bounding_box(), TBOX(100, 100, 160, 130));
  EXPECT_EQ(sample->num_features(), static_cast<uint32_t>(fx.NumCN));
  EXPECT_EQ(sample->outline_length(), fx.Length);
  EXPECT_EQ(sample->class_id(), -1);
  // The geometry is that of the normalised blob.
  EXPECT_EQ(sample->geo_feature(TrainingSample::kGeoBottom), 200);
  EXPECT_EQ(sample->geo_feature(TrainingSample::kGeoTop), 260);
  EXPECT_EQ(sample->geo_feature(TrainingSample::kGeoWidth), 120);
  EXPECT_FALSE(bl.empty());
}

TEST(BlobFeatures, CharacterFeaturesGoThroughTheWholeNormalisation) {
  InitIntegerFX();
  HeldBlob plain = RingBlob(100, 20, 60, 16);
  HeldBlob scaled = RingBlob(100, 20, 60, 16);
  // Chain-code points are in image coordinates: they must pass the blob's
  // own normalisation too, so that scaling the blob changes nothing.
  scaled.blob.reset(TBLOB::PolygonalCopy(true, scaled.source.get()));
  scaled.blob->Normalize(nullptr, nullptr, nullptr, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f, false,
                         nullptr);
  std::vector<INT_FEATURE_STRUCT> a = CnFeatures(*plain.blob);
  std::vector<INT_FEATURE_STRUCT> b = CnFeatures(*scaled.blob);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].X, b[i].X, 1) << i;
    EXPECT_NEAR(a[i].Y, b[i].Y, 1) << i;
    EXPECT_NEAR(a[i].Theta, b[i].Theta, 1) << i;
  }
}

TEST(BlobFeatures, EdgeRecordsGiveTheGradientDirections) {
  InitIntegerFX();
  C_OUTLINE *outline = MakeRect(100, 20, 160, 80);
  outline->ComputeBinaryOffsets();
  HeldBlob square = MakeHeldBlob({outline});
  C_OUTLINE_IT it(square.source->out_list());
  ASSERT_TRUE(it.data()->has_edge_offsets());
  std::vector<INT_FEATURE_STRUCT> cn = CnFeatures(*square.blob);
  ASSERT_FALSE(cn.empty());
  int off = 0;
  std::map<int, int> quarters = QuarterCounts(cn, &off);
  EXPECT_LE(off, 8);
  for (int quarter : {0, 64, 128, 192}) {
    EXPECT_GE(quarters[quarter], 6) << quarter;
  }
  // The same square without edge records: the same sides.
  HeldBlob bare = RectBlob(100, 20, 160, 80);
  EXPECT_NEAR(static_cast<double>(CnFeatures(*bare.blob).size()), static_cast<double>(cn.size()),
              4.0);
}

} // namespace
} // namespace zorvangel
