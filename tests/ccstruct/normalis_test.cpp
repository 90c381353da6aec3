#include "normalis.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "blobs.h"
#include "ocrblock.h"
#include "unicharset.h"

namespace zorvangel {
namespace {

TPOINT Forward(const DENORM &denorm, const DENORM *first, TPOINT pt) {
  TPOINT out;
  denorm.NormTransform(first, pt, &out);
  return out;
}

TPOINT Backward(const DENORM &denorm, const DENORM *last, TPOINT pt) {
  TPOINT out;
  denorm.DenormTransform(last, pt, &out);
  return out;
}

TEST(DenormTest, FreshStepShiftsToTheBaseline) {
  DENORM denorm;
  EXPECT_EQ(Forward(denorm, nullptr, TPOINT(10, 20)), TPOINT(10, 84));
  EXPECT_EQ(Backward(denorm, nullptr, TPOINT(10, 84)), TPOINT(10, 20));
  EXPECT_EQ(denorm.pix(), nullptr);
  EXPECT_FALSE(denorm.inverse());
  EXPECT_EQ(denorm.block(), nullptr);
  EXPECT_EQ(denorm.RootDenorm(), &denorm);
}

TEST(DenormTest, LinearStep) {
  DENORM denorm;
  denorm.SetupNormalization(nullptr, nullptr, nullptr, 100.0f, 50.0f, 2.0f, 2.0f, 0.0f, 64.0f);
  EXPECT_EQ(Forward(denorm, nullptr, TPOINT(103, 51)), TPOINT(6, 66));
  EXPECT_EQ(Backward(denorm, nullptr, TPOINT(6, 66)), TPOINT(103, 51));
  // Rounding to nearest, halves away from zero: -1.5 becomes -2.
  DENORM half;
  half.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f);
  EXPECT_EQ(Forward(half, nullptr, TPOINT(-3, 3)), TPOINT(-2, 2));
  // The float result is rounded in single precision: the float just below
  // one half plus 0.5 rounds up to 1.
  DENORM near_half;
  near_half.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.49999997f,
                               -0.49999997f);
  EXPECT_EQ(Forward(near_half, nullptr, TPOINT(0, 0)), TPOINT(1, -1));
  TPOINT local;
  near_half.LocalNormTransform(TPOINT(0, 0), &local);
  EXPECT_EQ(local, TPOINT(1, -1));
}

TEST(DenormTest, RotatedStep) {
  FCOORD rotation(0.0f, 1.0f);
  DENORM denorm;
  denorm.SetupNormalization(nullptr, &rotation, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(Forward(denorm, nullptr, TPOINT(1, 0)), TPOINT(0, 1));
  EXPECT_EQ(Backward(denorm, nullptr, TPOINT(0, 1)), TPOINT(1, 0));
  // The rotation is a private copy.
  rotation = FCOORD(1.0f, 0.0f);
  ASSERT_NE(denorm.rotation(), nullptr);
  EXPECT_EQ(*denorm.rotation(), FCOORD(0.0f, 1.0f));
  DENORM copy(denorm);
  EXPECT_NE(copy.rotation(), denorm.rotation());
  EXPECT_EQ(Forward(copy, nullptr, TPOINT(1, 0)), TPOINT(0, 1));
  // Assigning an unrotated step takes the rotation away with the rest.
  copy = DENORM();
  EXPECT_EQ(copy.rotation(), nullptr);
  EXPECT_EQ(Forward(copy, nullptr, TPOINT(1, 0)), TPOINT(1, 64));
}

TEST(DenormTest, Chains) {
  DENORM a;
  a.SetupNormalization(nullptr, nullptr, nullptr, 10.0f, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f);
  DENORM b;
  b.SetupNormalization(nullptr, nullptr, &a, 0.0f, 5.0f, 3.0f, 3.0f, 1.0f, 2.0f);
  EXPECT_EQ(b.RootDenorm(), &a);
  FCOORD pt(13.0f, 4.0f);
  FCOORD via_a;
  a.NormTransform(nullptr, pt, &via_a);
  FCOORD expected;
  b.LocalNormTransform(via_a, &expected);
  FCOORD chained;
  b.NormTransform(nullptr, pt, &chained);
  EXPECT_EQ(chained, expected);
  FCOORD local_only;
  b.NormTransform(&b, pt, &local_only);
  FCOORD local;
  b.LocalNormTransform(pt, &local);
  EXPECT_EQ(local_only, local);
  // Backwards, to b alone and all the way.
  FCOORD back_b;
  b.DenormTransform(&b, chained, &back_b);
  FCOORD local_back;
  b.LocalDenormTransform(chained, &local_back);
  EXPECT_EQ(back_b, local_back);
  FCOORD back_all;
  b.DenormTransform(nullptr, chained, &back_all);
  EXPECT_NEAR(back_all.x(), 13.0f, 1e-4);
  EXPECT_NEAR(back_all.y(), 4.0f, 1e-4);
  // (13, 4) -> (6, 8) -> (19, 11).
  EXPECT_EQ(Forward(b, nullptr, TPOINT(13, 4)), TPOINT(19, 11));
}

TEST(DenormTest, BlockRotationDeskewsBeforeTheFirstStep) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  block.set_re_rotation(FCOORD(0.6f, 0.8f));
  DENORM denorm;
  denorm.SetupNormalization(&block, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  FCOORD forward;
  denorm.NormTransform(nullptr, FCOORD(10.0f, 0.0f), &forward);
  EXPECT_NEAR(forward.x(), 6.0f, 1e-5);
  EXPECT_NEAR(forward.y(), -8.0f, 1e-5);
  FCOORD back;
  denorm.DenormTransform(nullptr, forward, &back);
  EXPECT_NEAR(back.x(), 10.0f, 1e-5);
  EXPECT_NEAR(back.y(), 0.0f, 1e-5);
  // Starting at this step skips the block rotation.
  FCOORD local;
  denorm.NormTransform(&denorm, FCOORD(10.0f, 0.0f), &local);
  EXPECT_EQ(local, FCOORD(10.0f, 0.0f));
}

TEST(DenormTest, NonLinearStepOnAnEmptyBox) {
  DENORM denorm;
  std::vector<std::vector<int>> x_coords(4);
  std::vector<std::vector<int>> y_coords(4);
  denorm.SetupNonLinear(nullptr, TBOX(10, 20, 14, 24), 4.0f, 4.0f, 0.0f, 0.0f, x_coords, y_coords);
  ASSERT_NE(denorm.x_map(), nullptr);
  EXPECT_EQ(*denorm.x_map(), (std::vector<float>{0, 1, 2, 3, 4}));
  EXPECT_EQ(*denorm.y_map(), (std::vector<float>{0, 1, 2, 3, 4}));
  FCOORD out;
  denorm.LocalNormTransform(FCOORD(12.0f, 21.0f), &out);
  EXPECT_EQ(out, FCOORD(2.0f, 1.0f));
  // Left of the origin: the first entry; beyond the box: the last.
  denorm.LocalNormTransform(FCOORD(5.0f, 1000.0f), &out);
  EXPECT_EQ(out, FCOORD(0.0f, 4.0f));
  denorm.LocalNormTransform(FCOORD(-1e30f, 1e30f), &out);
  EXPECT_EQ(out, FCOORD(0.0f, 4.0f));
  // Backwards: below the first entry gives index 0, an entry its index.
  denorm.LocalDenormTransform(FCOORD(-1.0f, 2.0f), &out);
  EXPECT_EQ(out, FCOORD(10.0f, 22.0f));
  denorm.LocalDenormTransform(FCOORD(2.5f, 9.0f), &out);
  EXPECT_EQ(out, FCOORD(12.0f, 24.0f));
}

TEST(DenormTest, NonLinearTablesFollowTheEdgeDensity) {
  // Edges at x = 1 in both rows: column 0 has runs of 1, the others of 2.
  DENORM denorm;
  std::vector<std::vector<int>> x_coords = {{1}, {1}};
  std::vector<std::vector<int>> y_coords(4);
  denorm.SetupNonLinear(nullptr, TBOX(0, 0, 4, 2), 10.0f, 4.0f, 1.0f, 2.0f, x_coords, y_coords);
  const std::vector<float> &x_map = *denorm.x_map();
  ASSERT_EQ(x_map.size(), 5u);
  const float expected_x[] = {0.0f, 4.0f, 6.0f, 8.0f, 10.0f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(x_map[i], expected_x[i], 1e-5) << i;
  }
  EXPECT_NEAR((*denorm.y_map())[1], 2.0f, 1e-5);
  // A target of 0 makes every entry equal: the last equal entry is found.
  DENORM flat;
  flat.SetupNonLinear(nullptr, TBOX(10, 0, 14, 2), 0.0f, 4.0f, 0.0f, 0.0f, x_coords, y_coords);
  FCOORD out;
  flat.LocalDenormTransform(FCOORD(0.0f, 0.0f), &out);
  EXPECT_EQ(out.x(), 14.0f);
}

TEST(DenormTest, CopyOfANonLinearStepIsLinear) {
  DENORM denorm;
  denorm.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 2.0f, 3.0f, 0.0f, 0.0f);
  std::vector<std::vector<int>> none(4);
  denorm.SetupNonLinear(nullptr, TBOX(10, 20, 14, 24), 4.0f, 4.0f, 1.0f, 2.0f, none, none);
  DENORM copy(denorm);
  EXPECT_EQ(copy.x_map(), nullptr);
  EXPECT_EQ(copy.y_map(), nullptr);
  // The origins and shifts of the nonlinear set-up, the scales from before.
  FCOORD out;
  copy.LocalNormTransform(FCOORD(12.0f, 21.0f), &out);
  EXPECT_EQ(out, FCOORD(2.0f * 2.0f + 1.0f, 1.0f * 3.0f + 2.0f));
  DENORM assigned;
  assigned = denorm;
  EXPECT_EQ(assigned.x_map(), nullptr);
  // Assigned over, the nonlinear step itself loses its tables.
  denorm = copy;
  EXPECT_EQ(denorm.x_map(), nullptr);
  EXPECT_EQ(denorm.y_map(), nullptr);
  denorm.LocalNormTransform(FCOORD(12.0f, 21.0f), &out);
  EXPECT_EQ(out, FCOORD(2.0f * 2.0f + 1.0f, 1.0f * 3.0f + 2.0f));
}

TEST(DenormTest, PrintListsTheChain) {
  DENORM first;
  first.SetupNormalization(nullptr, nullptr, nullptr, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
  first.set_inverse(true);
  FCOORD rotation(0.0f, 1.0f);
  DENORM second;
  second.SetupNormalization(nullptr, &rotation, &first, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 64.0f);
  testing::internal::CaptureStderr();
  second.Print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Input Origin = (0.5, 0)\n"
            "Scale = (1, 1)\n"
            "Rotation = (0, 1)\n"
            "Final Origin = (0, 64)\n"
            "Predecessor:\n"
            "Inverse\n"
            "Input Origin = (1, 2)\n"
            "Scale = (3, 4)\n"
            "Final Origin = (5, 6)\n");
  DENORM nonlinear;
  std::vector<std::vector<int>> none(1);
  nonlinear.SetupNonLinear(nullptr, TBOX(0, 0, 1, 1), 2.0f, 2.0f, 0.0f, 0.0f, none, none);
  testing::internal::CaptureStderr();
  nonlinear.Print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Input Origin = (0, 0)\nx map:\n0 2 \ny map:\n0 2 \nFinal Origin = (0, 0)\n");
}

// A character set with an x-height letter "x" and a short mark "'".
class XHeightRangeTest : public testing::Test {
 protected:
  void SetUp() override {
    unicharset_.unichar_insert("x");
    unicharset_.unichar_insert("'");
    x_id_ = unicharset_.unichar_to_id("x");
    mark_id_ = unicharset_.unichar_to_id("'");
    unicharset_.set_isalpha(x_id_, true);
    unicharset_.set_islower(x_id_, true);
    unicharset_.set_top_bottom(x_id_, 64, 64, 192, 192);
    unicharset_.set_top_bottom(mark_id_, 150, 170, 80, 200);
    unicharset_.post_load_setup();
    // An image x-height of 32 pixels: scale 4, baseline at 64.
    denorm_.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 4.0f, 4.0f, 0.0f, 64.0f);
  }
  UNICHARSET unicharset_;
  DENORM denorm_;
  int x_id_ = 0;
  int mark_id_ = 0;
};

TEST_F(XHeightRangeTest, AgreeingCharacter) {
  float min_xht = 0.0f;
  float max_xht = 0.0f;
  float yshift = 1.0f;
  denorm_.XHeightRange(x_id_, unicharset_, TBOX(0, 64, 20, 192), &min_xht, &max_xht, &yshift);
  EXPECT_EQ(yshift, 0.0f);
  // t = 0.25 x 128 x 128; min height 192 - 64 - 4, max height 128 + 4.
  EXPECT_FLOAT_EQ(max_xht, static_cast<float>(4096.0 / 124) + 0.125f);
  EXPECT_FLOAT_EQ(min_xht, static_cast<float>(4096.0 / 132) - 0.125f);
  EXPECT_LT(min_xht, 32.0f);
  EXPECT_GT(max_xht, 32.0f);
}

TEST_F(XHeightRangeTest, ShiftedCharacter) {
  float min_xht = 0.0f;
  float max_xht = 0.0f;
  float yshift = 0.0f;
  // 20 units low at both ends: shifted back up, by 5 image pixels.
  denorm_.XHeightRange(x_id_, unicharset_, TBOX(0, 44, 20, 172), &min_xht, &max_xht, &yshift);
  EXPECT_FLOAT_EQ(yshift, -5.0f);
  EXPECT_FLOAT_EQ(max_xht, static_cast<float>(4096.0 / 124) + 0.125f);
}

TEST_F(XHeightRangeTest, ImageScaleIsDividedInDoublePrecision) {
  // Scale 3: the quotient of the float distance and the float height differs
  // between single and double precision, and the results take the double.
  DENORM denorm;
  denorm.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 3.0f, 3.0f, 0.0f, 64.0f);
  const TBOX box(0, 44, 20, 172);
  const float ydiff = (172 - 44) + 2.0f;
  FCOORD low;
  FCOORD high;
  denorm.DenormTransform(nullptr, FCOORD(10.0f, 44.0f), &low);
  denorm.DenormTransform(nullptr, FCOORD(10.0f, 44.0f + ydiff), &high);
  const float dist = high.pt_to_pt_dist(low);
  const double yscale = static_cast<double>(dist) / ydiff;
  const double t = yscale * 128 * 128;
  const double single_t = (dist / ydiff) * 128.0 * 128.0;
  ASSERT_NE(static_cast<float>(t / 125.0), static_cast<float>(single_t / 125.0));
  float min_xht = 0.0f;
  float max_xht = 0.0f;
  float yshift = 0.0f;
  denorm.XHeightRange(x_id_, unicharset_, box, &min_xht, &max_xht, &yshift);
  // 20 units low at both ends; after the shift the height is 128, the
  // tolerance one image pixel (3 units).
  EXPECT_EQ(yshift, static_cast<float>(-20 * yscale));
  EXPECT_EQ(max_xht, static_cast<float>(t / (192 - 64 - 3.0)) + 0.125f);
  EXPECT_EQ(min_xht, static_cast<float>(t / (192 - 64 + 3.0)) - 0.125f);
}

TEST_F(XHeightRangeTest, ShortCharactersKeepTheFullRange) {
  DENORM unit;
  unit.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 64.0f);
  float min_xht = 1.0f;
  float max_xht = 1.0f;
  float yshift = 0.0f;
  // min_top 80 with tolerance 1: min height 15 is too short to judge, but
  // the vertical shift is still measured (bottom 40 is 110 below 150, top
  // 70 is 10 below 80: shift -60).
  unit.XHeightRange(mark_id_, unicharset_, TBOX(0, 40, 10, 70), &min_xht, &max_xht, &yshift);
  EXPECT_EQ(min_xht, 0.0f);
  EXPECT_EQ(max_xht, FLT_MAX);
  EXPECT_FLOAT_EQ(yshift, -60.0f);
  // The invalid id has ranges 0..256 everywhere: nothing to judge.
  unit.XHeightRange(-1, unicharset_, TBOX(0, 64, 10, 192), &min_xht, &max_xht, &yshift);
  EXPECT_EQ(max_xht, FLT_MAX);
  EXPECT_EQ(yshift, 0.0f);
}

TEST_F(XHeightRangeTest, WithoutVerticalStatistics) {
  UNICHARSET plain;
  plain.unichar_insert("x");
  plain.post_load_setup();
  float min_xht = 1.0f;
  float max_xht = 1.0f;
  float yshift = 1.0f;
  denorm_.XHeightRange(plain.unichar_to_id("x"), plain, TBOX(0, 64, 20, 192), &min_xht, &max_xht,
                       &yshift);
  EXPECT_EQ(min_xht, 0.0f);
  EXPECT_EQ(max_xht, 3.4028235e38f);
  EXPECT_EQ(yshift, 0.0f);
}

TEST_F(XHeightRangeTest, UnknownIdIsABrokenInvariant) {
  float min_xht;
  float max_xht;
  float yshift;
  EXPECT_DEATH(
      denorm_.XHeightRange(99, unicharset_, TBOX(0, 64, 20, 192), &min_xht, &max_xht, &yshift),
      "contains_unichar_id\\(unichar_id\\)");
}

TEST(DenormBlobTest, LocalNormBlobRoundsTheOrigins) {
  // Move by -round(origin), scale by y_scale, then move by round(shifts).
  DENORM denorm;
  denorm.SetupNormalization(nullptr, nullptr, nullptr, 2.5f, -2.5f, 1.0f, 2.0f, 0.4f, 10.6f);
  TBLOB blob;
  EDGEPT *pts[4];
  const TPOINT corners[4] = {TPOINT(3, -3), TPOINT(5, -3), TPOINT(5, 0), TPOINT(3, 0)};
  for (int i = 0; i < 4; ++i) {
    pts[i] = new EDGEPT;
    pts[i]->pos = corners[i];
  }
  for (int i = 0; i < 4; ++i) {
    pts[i]->next = pts[(i + 1) % 4];
    pts[i]->prev = pts[(i + 3) % 4];
  }
  blob.outlines = ZORVLINE::BuildFromOutlineList(pts[0]);
  denorm.LocalNormBlob(&blob);
  // (3, -3) - (3, -3) = (0, 0), x 2, + (0, 11).
  EXPECT_EQ(blob.bounding_box(), TBOX(0, 11, 4, 17));
}

} // namespace
} // namespace zorvangel
