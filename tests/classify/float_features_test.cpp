// Micro, outline and pico features of polygonal blobs.
#include "float_features.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "blob_fixtures.h"
#include "classify.h"
#include "feature_kinds.h"
#include "normalis.h"
#include "param_table.h"
#include "scoped_setting.h"

namespace zorvangel {
namespace {

using FeatureSetPtr = std::unique_ptr<FEATURE_SET_STRUCT>;

// A normalisation that leaves points where they are (the default one moves
// them up to the baseline offset).
DENORM Identity() {
  DENORM denorm;
  denorm.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  return denorm;
}

TEST(FloatFeatureParams, RegisteredWithTheirTextsAndDefaults) {
  ExpectParamTable(*GlobalParams(), {{'d', "classify_min_slope", 0.414213562, "",
                                      "Slope below which lines are called horizontal", false},
                                     {'d', "classify_max_slope", 2.414213562, "",
                                      "Slope above which lines are called vertical", false}});
  ExpectParamTable(*GlobalParams(),
                   {{'d', "classify_pico_feature_length", 0.05, "", "Pico Feature Length", false}});
}

// Pieces of one edge, in baseline-normalised units.
struct Piece {
  float y, direction, x;
};
std::vector<Piece> Pieces(const FEATURE_SET_STRUCT &set) {
  std::vector<Piece> pieces;
  for (int i = 0; i < set.NumFeatures; ++i) {
    const std::vector<float> &p = set.Features[i]->Params;
    EXPECT_EQ(set.Features[i]->Type, &PicoFeatDesc);
    pieces.push_back({p[0], p[1], p[2]});
  }
  return pieces;
}

TEST(PicoFeatureTest, AnEdgeIsCutIntoPiecesOfAboutTheFeatureLength) {
  struct Case {
    FPOINT start, end;
    std::vector<float> xs;
  };
  const Case cases[] = {
      {{0, 0}, {0.1f, 0}, {0.025f, 0.075f}},
      {{0, 0}, {0.02f, 0}, {0.01f}},        // short: one piece at the middle
      {{0, 0}, {0.08f, 0}, {0.02f, 0.06f}}, // 2.1 pieces: two
      {{0, 0}, {0.125f, 0}, {0.125f / 6, 0.0625f, 0.125f * 5 / 6}},
      {{0.1f, 0}, {0.1f, 0}, {0.1f}}, // no length, still one piece
  };
  for (const Case &c : cases) {
    FEATURE_SET_STRUCT set(kMaxPicoFeatures);
    FPOINT start = c.start;
    FPOINT end = c.end;
    ConvertSegmentToPicoFeat(&start, &end, &set);
    std::vector<Piece> pieces = Pieces(set);
    ASSERT_EQ(pieces.size(), c.xs.size()) << c.end.x;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_NEAR(pieces[i].x, c.xs[i], 1e-6);
      EXPECT_EQ(pieces[i].y, 0.0f);
      EXPECT_EQ(pieces[i].direction, 0.0f);
    }
  }
  // A vertical edge going down: direction three quarters, pieces along y.
  FEATURE_SET_STRUCT set(kMaxPicoFeatures);
  FPOINT start{0.5f, 0.1f};
  FPOINT end{0.5f, 0.0f};
  ConvertSegmentToPicoFeat(&start, &end, &set);
  std::vector<Piece> pieces = Pieces(set);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_FLOAT_EQ(pieces[0].y, 0.075f);
  EXPECT_FLOAT_EQ(pieces[1].y, 0.025f);
  EXPECT_FLOAT_EQ(pieces[0].direction, 0.75f);
  EXPECT_FLOAT_EQ(pieces[0].x, 0.5f);
}

// The piece length is a global parameter that parameter files reach. A
// zero, negative, tiny or undefined one must neither overflow the piece
// count nor spend long making pieces the set cannot hold.
TEST(PicoFeatureTest, OddPieceLengthsStayWithinTheSet) {
  const double lengths[] = {0.0,
                            -1.0,
                            1e-30,
                            1e-300,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
  for (double length : lengths) {
    ScopedSetting<DoubleParam> piece(classify_pico_feature_length, length);
    FEATURE_SET_STRUCT set(kMaxPicoFeatures);
    FPOINT start{0, 0};
    FPOINT end{1.0f, 0};
    ConvertSegmentToPicoFeat(&start, &end, &set);
    ConvertSegmentToPicoFeat(&start, &end, &set);
    EXPECT_GE(set.NumFeatures, 1) << length;
    EXPECT_LE(set.NumFeatures, kMaxPicoFeatures) << length;
    for (int i = 0; i < set.NumFeatures; ++i) {
      EXPECT_TRUE(std::isfinite(set.Features[i]->Params[2])) << length;
    }
  }
  // A tiny length fills the set; the pieces kept are the first ones.
  ScopedSetting<DoubleParam> piece(classify_pico_feature_length, 1e-6);
  FEATURE_SET_STRUCT set(kMaxPicoFeatures);
  FPOINT start{0, 0};
  FPOINT end{1.0f, 0};
  ConvertSegmentToPicoFeat(&start, &end, &set);
  ASSERT_EQ(set.NumFeatures, kMaxPicoFeatures);
  EXPECT_NEAR(set.Features[0]->Params[2], 0.5e-6, 1e-9);
  EXPECT_NEAR(set.Features[999]->Params[2], 999.5e-6, 1e-7);
}

TEST(PicoFeatureTest, ASetCloseToFullTakesOnlyWhatFits) {
  FEATURE_SET_STRUCT set(kMaxPicoFeatures);
  for (int i = 0; i < kMaxPicoFeatures - 1; ++i) {
    AddFeature(&set, new FEATURE_STRUCT(&PicoFeatDesc));
  }
  FPOINT start{0, 0};
  FPOINT end{0.5f, 0};
  ConvertSegmentToPicoFeat(&start, &end, &set);
  EXPECT_EQ(set.NumFeatures, kMaxPicoFeatures);
  EXPECT_NEAR(set.Features[999]->Params[2], 0.025f, 1e-6);
}

// A blob in baseline coordinates: the box from (0, 64) to (25.6, 89.6)
// normalises to the unit square scaled by a tenth.
class BlobFeatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    norm_ = std::make_unique<ScopedSetting<IntParam>>(classify_.classify_norm_method, 0);
  }

  Classify classify_;
  std::unique_ptr<ScopedSetting<IntParam>> norm_;
};

TEST_F(BlobFeatureTest, ARectangleGivesOneOutlineFeaturePerSideCentredOnX) {
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRect(256, 64, 768, 320)}));
  FeatureSetPtr set(classify_.ExtractOutlineFeatures(blob.get()));
  ASSERT_EQ(set->NumFeatures, 4);
  EXPECT_EQ(set->MaxNumFeatures, kMaxOutlineFeatures);
  float weighted_x = 0.0f;
  // Walking order: top (east), right (south), bottom (west), left (north).
  const float lengths[] = {2.0f, 1.0f, 2.0f, 1.0f};
  const float directions[] = {0.0f, 0.75f, 0.5f, 0.25f};
  const float ys[] = {1.0f, 0.5f, 0.0f, 0.5f};
  const float xs[] = {0.0f, 1.0f, 0.0f, -1.0f}; // about the centre x = 2
  for (int i = 0; i < 4; ++i) {
    const std::vector<float> &p = set->Features[i]->Params;
    EXPECT_EQ(set->Features[i]->Type, &OutlineFeatDesc);
    EXPECT_FLOAT_EQ(p[0], xs[i]) << i;
    EXPECT_FLOAT_EQ(p[1], ys[i]) << i;
    EXPECT_FLOAT_EQ(p[2], lengths[i]) << i;
    EXPECT_FLOAT_EQ(p[3], directions[i]) << i;
    weighted_x += p[0] * p[2];
  }
  EXPECT_NEAR(weighted_x, 0.0f, 1e-6);
}

TEST_F(BlobFeatureTest, OutlineFeaturesStopAtAHundredInWalkingOrder) {
  std::unique_ptr<TBLOB> blob(MakeBlob({MakePolygon(150, 2000, 2000, 1500)}));
  FeatureSetPtr set(classify_.ExtractOutlineFeatures(blob.get()));
  ASSERT_EQ(set->NumFeatures, kMaxOutlineFeatures);
  // The same edges computed from the normalised ring itself.
  list_rec *outlines = ConvertBlob(blob.get());
  auto *outline = static_cast<list_rec *>(outlines->node);
  NormalizeOutline(outline, 0.0f);
  list_rec *cell = outline;
  for (int i = 0; i < kMaxOutlineFeatures; ++i, cell = cell->next) {
    FPOINT a = PointAt(cell)->Point;
    FPOINT b = PointAt(cell->next)->Point;
    EXPECT_FLOAT_EQ(set->Features[i]->Params[1], (a.y + b.y) / 2) << i;
    EXPECT_FLOAT_EQ(set->Features[i]->Params[2], DistanceBetween(a, b)) << i;
  }
  FreeOutlines(outlines);
}

TEST_F(BlobFeatureTest, PicoFeaturesCoverEveryEdgeAndAreCentredOnX) {
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRect(0, 64, 256, 128)}));
  // Sides of 1 and 0.25: 20 and 5 pieces each.
  FeatureSetPtr set(classify_.ExtractPicoFeatures(blob.get()));
  ASSERT_EQ(set->NumFeatures, 50);
  EXPECT_EQ(set->MaxNumFeatures, kMaxPicoFeatures);
  float mean_x = 0.0f;
  for (int i = 0; i < set->NumFeatures; ++i) {
    mean_x += set->Features[i]->Params[2];
  }
  EXPECT_NEAR(mean_x / set->NumFeatures, 0.0f, 1e-6);
  // The first piece of the top edge, which runs east from the top-left.
  EXPECT_FLOAT_EQ(set->Features[0]->Params[0], 0.25f);
  EXPECT_FLOAT_EQ(set->Features[0]->Params[1], 0.0f);
  EXPECT_NEAR(set->Features[0]->Params[2], 0.025f - 0.5f, 1e-6);
}

TEST_F(BlobFeatureTest, OtherMethodsLeaveBlobCoordinatesUncentred) {
  ScopedSetting<IntParam> raw(classify_.classify_norm_method, 2);
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRect(10, 20, 30, 60)}));
  FeatureSetPtr set(classify_.ExtractOutlineFeatures(blob.get()));
  ASSERT_EQ(set->NumFeatures, 4);
  EXPECT_FLOAT_EQ(set->Features[0]->Params[0], 20.0f);
  EXPECT_FLOAT_EQ(set->Features[0]->Params[1], 60.0f);
}

TEST_F(BlobFeatureTest, HiddenEdgesAndMissingBlobsGiveNoFeatures) {
  std::unique_ptr<TBLOB> hidden(MakeBlob({MakeRect(0, 64, 256, 320, {0, 1, 2, 3})}));
  FeatureSetPtr outline(classify_.ExtractOutlineFeatures(hidden.get()));
  FeatureSetPtr pico(classify_.ExtractPicoFeatures(hidden.get()));
  EXPECT_EQ(outline->NumFeatures, 0);
  EXPECT_EQ(pico->NumFeatures, 0);
  DENORM identity;
  EXPECT_EQ(ExtractMicros(hidden.get(), identity), nullptr);

  FeatureSetPtr null_outline(classify_.ExtractOutlineFeatures(nullptr));
  FeatureSetPtr null_pico(classify_.ExtractPicoFeatures(nullptr));
  EXPECT_EQ(null_outline->NumFeatures, 0);
  EXPECT_EQ(null_outline->MaxNumFeatures, kMaxOutlineFeatures);
  EXPECT_EQ(null_pico->NumFeatures, 0);
  EXPECT_EQ(ExtractMicros(nullptr, identity), nullptr);
  EXPECT_TRUE(BlobMicroFeatures(nullptr, identity).empty());

  // One hidden side of a rectangle: three outline features, and the pico
  // features skip that side.
  std::unique_ptr<TBLOB> one(MakeBlob({MakeRect(0, 64, 256, 320, {1})}));
  FeatureSetPtr three(classify_.ExtractOutlineFeatures(one.get()));
  EXPECT_EQ(three->NumFeatures, 3);
  FeatureSetPtr pieces(classify_.ExtractPicoFeatures(one.get()));
  EXPECT_EQ(pieces->NumFeatures, 60);
}

TEST(MicroFeatureTest, ARectangleGivesItsFourSidesInReverseWalkingOrder) {
  // With an identity normalisation the character space puts 127 at 0.
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRect(127, 127, 383, 255)}));
  DENORM identity = Identity();
  FeatureSetPtr set(ExtractMicros(blob.get(), identity));
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->NumFeatures, 4);
  EXPECT_EQ(set->MaxNumFeatures, 4);
  // Extraction starts at the first corner after the first mark: right,
  // bottom, left, top; the set lists them in reverse.
  struct Side {
    float x, y, length, direction;
  };
  const Side sides[] = {{0.5f, 0.5f, 1.0f, 0.0f},    // top, east
                        {0.0f, 0.25f, 0.5f, 0.25f},  // left, north
                        {0.5f, 0.0f, 1.0f, 0.5f},    // bottom, west
                        {1.0f, 0.25f, 0.5f, 0.75f}}; // right, south
  for (int i = 0; i < 4; ++i) {
    const std::vector<float> &p = set->Features[i]->Params;
    EXPECT_EQ(set->Features[i]->Type, &MicroFeatureDesc);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_FLOAT_EQ(p[0], sides[i].x) << i;
    EXPECT_FLOAT_EQ(p[1], sides[i].y) << i;
    EXPECT_FLOAT_EQ(p[2], sides[i].length) << i;
    EXPECT_FLOAT_EQ(p[3], sides[i].direction) << i;
    EXPECT_EQ(p[4], 0.0f);
    EXPECT_EQ(p[5], 0.0f);
  }
}

TEST(MicroFeatureTest, LaterOutlinesComeFirstAndStraightRunsAreOneFeature) {
  // A ring of two outlines; the outer one has a bottom of three collinear
  // pieces, which makes one feature.
  std::unique_ptr<TBLOB> blob(
      MakeBlob({MakeLine({{127, 127}, {191, 127}, {255, 127}, {383, 127}, {383, 383}, {127, 383}}),
                MakeRect(191, 191, 319, 319)}));
  DENORM identity = Identity();
  MicroFeatureList list = BlobMicroFeatures(blob.get(), identity);
  std::vector<MicroFeature> features(list.begin(), list.end());
  ASSERT_EQ(features.size(), 8u);
  // The chain's last outline (the hole) is converted first, so its sides
  // come last; the outer outline's bottom is one straight run of length 1.
  EXPECT_FLOAT_EQ(features[4][2], 0.5f);
  EXPECT_FLOAT_EQ(features[2][2], 1.0f);
  EXPECT_FLOAT_EQ(features[2][1], 0.0f);
  EXPECT_FLOAT_EQ(features[2][3], 0.5f);
}

TEST(MicroFeatureTest, AnOutlineOfOnePointOrNoneAddsNothing) {
  MicroFeatureList list;
  list = ConvertToMicroFeatures(nullptr, std::move(list));
  EXPECT_TRUE(list.empty());
  auto *point = new MFEDGEPT{{0, 0}, 0, false, true, east, east};
  list_rec *outline = push(nullptr, point);
  outline->next = outline;
  list = ConvertToMicroFeatures(outline, std::move(list));
  EXPECT_TRUE(list.empty());
  FreeMFOutline(outline);
}

} // namespace
} // namespace zorvangel
