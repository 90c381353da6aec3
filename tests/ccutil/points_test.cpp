/*
 * Checks integer points, float vectors, point lists and 128-step directions against worked values,
 * and the binary angle conversions against a plain reference. PlainDirection takes the angle of a
 * vector and hands it to PlainBinaryAngle, and the library's results must equal theirs exactly,
 * not just closely. Two angle scales are in play: the binary angle has 256 steps counted from -pi
 * and rounds to the nearest, while DIR128 has 128 steps counted from +x and takes the sector a
 * vector lies in. The tests share no state, so they can run in any order.
 */
#include "points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "serialis.h"

namespace zorvangel {
namespace {

TEST(IcoordTest, SetWithShrinkKeepsDirectionWithin16Bits) {
  struct Case {
    int x, y;
    int16_t want_x, want_y;
  };
  // Both coordinates are divided by the same whole factor, the smallest that brings the larger
  // magnitude down to 32767. For 100000 a factor of 3 still leaves 33333, so it takes 4, and y
  // follows: -50000 / 4 = -12500.
  const Case cases[] = {
      {40000, 9, 20000, 4},            // factor 2
      {32767, -32767, 32767, -32767},  // fits: unchanged
      {-32768, 0, -16384, 0},          // 32768 needs shrinking too
      {100000, -50000, 25000, -12500}, // factor 4
      {0, -70000, 0, -23333},          // factor 3, truncating toward zero
  };
  for (const auto &c : cases) {
    ICOORD pt;
    pt.set_with_shrink(c.x, c.y);
    EXPECT_EQ(pt.x(), c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(pt.y(), c.want_y) << c.x << "," << c.y;
  }
}

TEST(IcoordTest, SetupRenderPicksDominantAxis) {
  ICOORD major_step, minor_step;
  int major = -1, minor = -1;
  // The steps carry the signs and the two counts are magnitudes: -5 along x gives the step (-1, 0)
  // taken 5 times.
  ICOORD(-5, 3).setup_render(&major_step, &minor_step, &major, &minor);
  EXPECT_EQ(major_step, ICOORD(-1, 0));
  EXPECT_EQ(minor_step, ICOORD(0, 1));
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 3);

  ICOORD(2, -7).setup_render(&major_step, &minor_step, &major, &minor);
  EXPECT_EQ(major_step, ICOORD(0, -1));
  EXPECT_EQ(minor_step, ICOORD(1, 0));
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 2);

  // Equal magnitudes: x is the major axis.
  ICOORD(4, -4).setup_render(&major_step, &minor_step, &major, &minor);
  EXPECT_EQ(major_step, ICOORD(1, 0));
  EXPECT_EQ(minor_step, ICOORD(0, -1));

  // The steps still hold nonzero values from the call before, so these zeros show that a zero
  // vector overwrites the outputs instead of leaving them alone.
  ICOORD(0, 0).setup_render(&major_step, &minor_step, &major, &minor);
  EXPECT_EQ(major_step, ICOORD(0, 0));
  EXPECT_EQ(minor_step, ICOORD(0, 0));
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
}

TEST(IcoordTest, VectorArithmetic) {
  ICOORD a(3, 4), b(-2, 5);
  EXPECT_EQ(a + b, ICOORD(1, 9));
  EXPECT_EQ(a - b, ICOORD(5, -1));
  // On two points % is the dot product, -6 + 20 = 14, and * is the cross product, 15 + 8 = 23.
  EXPECT_EQ(a % b, 3 * -2 + 4 * 5);
  EXPECT_EQ(a * b, 3 * 5 - (-2) * 4);
  EXPECT_EQ(a * static_cast<int16_t>(3), ICOORD(9, 12));
  // Division truncates toward zero: -3.5 becomes -3, not -4.
  EXPECT_EQ(ICOORD(-7, 7) / static_cast<int16_t>(2), ICOORD(-3, 3));
  // Negation with ! is a quarter turn counter-clockwise, (x, y) to (-y, x).
  EXPECT_EQ(!a, ICOORD(-4, 3));
  EXPECT_FLOAT_EQ(a.sqlength(), 25.0f);
  EXPECT_FLOAT_EQ(a.length(), 5.0f);
  EXPECT_FLOAT_EQ(a.pt_to_pt_sqdist(b), 26.0f);
  EXPECT_NE(a, b);
  // The extreme coordinates do not overflow the squared length.
  EXPECT_FLOAT_EQ(ICOORD(-32768, -32768).sqlength(), 2147483648.0f);
}

TEST(IcoordTest, RotateRoundsHalfUp) {
  // A quarter turn counter-clockwise.
  ICOORD pt(3, 1);
  // Turning (x, y) by (c, s) gives (xc - ys, yc + xs), here (0 - 1, 0 + 3).
  pt.rotate(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(pt, ICOORD(-1, 3));
  // Half a turn.
  pt = ICOORD(5, -2);
  pt.rotate(FCOORD(-1.0f, 0.0f));
  EXPECT_EQ(pt, ICOORD(-5, 2));
  // (5, 0) by (0.5, 0.5): 2.5 becomes 3 in both coordinates.
  pt = ICOORD(5, 0);
  pt.rotate(FCOORD(0.5f, 0.5f));
  EXPECT_EQ(pt, ICOORD(3, 3));
  // (-5, 0) by (0.5, 0.5): -2.5 becomes -2.
  pt = ICOORD(-5, 0);
  // The rounding is floor(v + 0.5), so a negative half moves up; rounding halves away from zero
  // would give -3.
  pt.rotate(FCOORD(0.5f, 0.5f));
  EXPECT_EQ(pt, ICOORD(-2, -2));
}

TEST(IcoordTest, TFileRoundTripAndSwap) {
  std::vector<char> data;
  TFile out;
  out.OpenWrite(&data);
  ASSERT_TRUE(ICOORD(0x0102, -3).Serialize(&out));
  ASSERT_EQ(data.size(), 4u);

  TFile in;
  ASSERT_TRUE(in.Open(data.data(), data.size()));
  ICOORD back;
  ASSERT_TRUE(back.DeSerialize(&in));
  EXPECT_EQ(back, ICOORD(0x0102, -3));

  TFile swapped;
  ASSERT_TRUE(swapped.Open(data.data(), data.size()));
  swapped.set_swap(true);
  ASSERT_TRUE(back.DeSerialize(&swapped));
  EXPECT_EQ(back.x(), 0x0201);
  // -3 is stored as 0xfffd, and swapping its bytes gives 0xfdff. Without the cast the negative
  // 16-bit value would be compared with 65023 and never match.
  EXPECT_EQ(static_cast<uint16_t>(back.y()), 0xfdff);

  // Three bytes hold x but not y.
  TFile shorter;
  ASSERT_TRUE(shorter.Open(data.data(), 3));
  EXPECT_FALSE(back.DeSerialize(&shorter));
}

TEST(IcoordTest, FileRoundTripAndSwap) {
  FILE *fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  ASSERT_TRUE(ICOORD(0x0102, 0x0304).Serialize(fp));
  EXPECT_EQ(ftell(fp), 4);
  // C requires a reposition or flush between writing and reading the same stream, so this does
  // more than go back to the start.
  rewind(fp);
  ICOORD back;
  ASSERT_TRUE(back.DeSerialize(false, fp));
  EXPECT_EQ(back, ICOORD(0x0102, 0x0304));
  rewind(fp);
  ASSERT_TRUE(back.DeSerialize(true, fp));
  EXPECT_EQ(back, ICOORD(0x0201, 0x0403));
  // At the end of the file the read fails.
  EXPECT_FALSE(back.DeSerialize(false, fp));
  fclose(fp);
}

int CompareByX(const ICOORDELT *a, const ICOORDELT *b) {
  // The coordinates are 16-bit, so the difference cannot overflow an int.
  return a->x() - b->x();
}

TEST(IcoordeltTest, OwningListSortsAndCopiesPoints) {
  ICOORDELT_LIST list;
  ICOORDELT_IT it(&list);
  it.add_to_end(new ICOORDELT(5, 1));
  it.add_to_end(new ICOORDELT(ICOORD(-2, 7)));
  it.add_to_end(new ICOORDELT(3, 3));
  list.sort(CompareByX);

  ICOORDELT_LIST copy;
  copy.deep_copy(&list, ICOORDELT::deep_copy);
  std::vector<ICOORD> seen;
  ICOORDELT_IT copy_it(&copy);
  for (copy_it.mark_cycle_pt(); !copy_it.cycled_list(); copy_it.forward()) {
    seen.push_back(*copy_it.data());
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], ICOORD(-2, 7));
  EXPECT_EQ(seen[1], ICOORD(3, 3));
  EXPECT_EQ(seen[2], ICOORD(5, 1));
  // The copies are new objects.
  it.move_to_first();
  copy_it.move_to_first();
  // This compares addresses: both iterators stand on a point (-2, 7), but on separate objects.
  EXPECT_NE(it.data(), copy_it.data());
}

TEST(FcoordTest, Normalise) {
  FCOORD zero(0.0f, 0.0f);
  // A zero vector has no direction: the call reports false and leaves the vector as it was, rather
  // than dividing by a zero length.
  EXPECT_FALSE(zero.normalise());
  EXPECT_EQ(zero, FCOORD(0.0f, 0.0f));
  FCOORD v(3.0f, -4.0f);
  EXPECT_TRUE(v.normalise());
  EXPECT_FLOAT_EQ(v.x(), 0.6f);
  EXPECT_FLOAT_EQ(v.y(), -0.8f);
}

TEST(FcoordTest, ToDirectionUses256StepsFromMinusPi) {
  struct Case {
    float x, y;
    int want;
  };
  // The step is (angle + pi) * 128 / pi. For (0, 1) the angle is pi / 2, giving 1.5 * 128 = 192.
  const Case cases[] = {
      {1.0f, 0.0f, 128}, {-1.0f, 0.0f, 0}, // pi wraps from 256 to 0
      {0.0f, 1.0f, 192}, {0.0f, -1.0f, 64}, {1.0f, 1.0f, 160}, {-1.0f, -1.0f, 32},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FCOORD(c.x, c.y).to_direction(), c.want) << c.x << "," << c.y;
  }
}

TEST(FcoordTest, FromDirectionInvertsToDirection) {
  for (int d = 0; d < 256; ++d) {
    FCOORD v;
    v.from_direction(static_cast<uint8_t>(d));
    EXPECT_NEAR(v.length(), 1.0f, 1e-6);
    EXPECT_EQ(v.to_direction(), d);
  }
  FCOORD v;
  v.from_direction(128);
  EXPECT_FLOAT_EQ(v.x(), 1.0f);
  EXPECT_NEAR(v.y(), 0.0f, 1e-7);
  EXPECT_DOUBLE_EQ(FCOORD::angle_from_direction(0), -M_PI);
  EXPECT_EQ(FCOORD::binary_angle_plus_pi(0.0), 128);
  EXPECT_EQ(FCOORD::binary_angle_plus_pi(M_PI), 0);
  // Rounded to the nearest step.
  EXPECT_EQ(FCOORD::binary_angle_plus_pi(-M_PI + 1.4 * M_PI / 128), 1);
  EXPECT_EQ(FCOORD::binary_angle_plus_pi(-M_PI + 1.6 * M_PI / 128), 2);
  // This angle is at step 255.6, which rounds to 256 and wraps to 0.
  EXPECT_EQ(FCOORD::binary_angle_plus_pi(M_PI - 0.4 * M_PI / 128), 0);
}

// The direction as first written: single-precision atan2, the scaling in
// double, std::round, the low 8 bits.
uint8_t PlainBinaryAngle(double radians) {
  constexpr double kPi = 3.14159265358979323846;
  // Going through int64_t before the mask lets 256 wrap to 0 and -1 to 255; converting an
  // out-of-range double straight to uint8_t would be undefined.
  return static_cast<uint8_t>(static_cast<int64_t>(std::round((radians + kPi) * 128.0 / kPi)) &
                              0xff);
}

uint8_t PlainDirection(const FCOORD &v) {
  // Float arguments select the single-precision atan2, and its result is widened only afterwards.
  // A double atan2 could land on the other side of a half step and break the exact comparison.
  return PlainBinaryAngle(std::atan2(v.y(), v.x()));
}

TEST(FcoordTest, DirectionsMatchThePlainRoundingBitForBit) {
  // Every integer vector of the feature space's reach, and its halves and
  // tenths (the fractions normalised features land on).
  for (int y = -255; y <= 255; ++y) {
    for (int x = -255; x <= 255; ++x) {
      for (float scale : {1.0f, 0.5f, 0.1f}) {
        FCOORD v(static_cast<float>(x) * scale, static_cast<float>(y) * scale);
        ASSERT_EQ(v.to_direction(), PlainDirection(v)) << v.x() << "," << v.y();
      }
    }
  }
  // Random floats of every magnitude and sign, with zeros of both signs,
  // subnormals and infinities among them.
  std::mt19937 random(69);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  // 2^-149 is the smallest subnormal float. With mantissas of magnitude at most 1, the top
  // exponent 127 cannot overflow.
  std::uniform_int_distribution<int> exponent(-149, 127);
  const float specials[] = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
  // Both returns must be float for the lambda's return type to be deduced; std::ldexp gives float
  // for a float mantissa.
  auto pick = [&]() {
    if (random() % 8 == 0) {
      return specials[random() % std::size(specials)];
    }
    return std::ldexp(mantissa(random), exponent(random));
  };
  for (int i = 0; i < 1000000; ++i) {
    // The order of the two pick() calls is unspecified, so which draw becomes x may differ between
    // compilers.
    FCOORD v(pick(), pick());
    ASSERT_EQ(v.to_direction(), PlainDirection(v)) << v.x() << "," << v.y();
  }
}

TEST(FcoordTest, BinaryAnglesRoundHalvesLikeTheLibrary) {
  // Angles within a few units in the last place of each half step, above
  // and below the half turns, where a rounding that ties the wrong way or
  // truncates shows; and angles large enough to leave the fast rounding.
  constexpr double kPi = 3.14159265358979323846;
  int exact_halves = 0;
  for (int k = -600; k <= 600; ++k) {
    // This inverts the step formula, so the angle lies at step k + 0.5 up to rounding error. With
    // k from -600 to 600, steps below 0 and above 256 are covered too.
    double radians = (k + 0.5) * kPi / 128.0 - kPi;
    // Backing off 16 representable values lets the 32 upward moves below straddle the half step.
    for (int ulp = 0; ulp < 16; ++ulp) {
      radians = std::nextafter(radians, -1e9);
    }
    for (int ulp = 0; ulp < 32; ++ulp) {
      double steps = (radians + kPi) * 128.0 / kPi;
      if (steps == std::floor(steps) + 0.5) {
        ++exact_halves;
      }
      ASSERT_EQ(FCOORD::binary_angle_plus_pi(radians), PlainBinaryAngle(radians)) << radians;
      radians = std::nextafter(radians, 1e9);
    }
  }
  // Guards the test itself: if the walk seldom hit a true tie, the comparisons above would pass
  // without exercising tie rounding.
  EXPECT_GT(exact_halves, 100);
  // The largest angle, 2e17, scales to about 8.1e18 steps, still below the int64_t limit of about
  // 9.2e18, so the reference's cast stays defined.
  for (double radians : {1e13, -1e13, 1.1e14, -1.1e14, 3e15, -3e15, 1e17, -1e17, 2e17, -2e17}) {
    for (int ulp = 0; ulp < 8; ++ulp) {
      EXPECT_EQ(FCOORD::binary_angle_plus_pi(radians), PlainBinaryAngle(radians)) << radians;
      // Moving toward zero shrinks either sign, which keeps the values within that limit.
      radians = std::nextafter(radians, 0.0);
    }
  }
}

TEST(FcoordTest, NearestPointOnLine) {
  FCOORD pt(3.0f, 4.0f);
  // The arguments are a point on the line and a direction, not two points. The direction need not
  // have unit length: here it is 2 long.
  FCOORD foot = pt.nearest_pt_on_line(FCOORD(0.0f, 1.0f), FCOORD(2.0f, 0.0f));
  EXPECT_FLOAT_EQ(foot.x(), 3.0f);
  EXPECT_FLOAT_EQ(foot.y(), 1.0f);
  // The dot product 3 + 4 = 7 over the squared length 2 puts the foot 3.5 directions from the
  // origin.
  foot = pt.nearest_pt_on_line(FCOORD(0.0f, 0.0f), FCOORD(1.0f, 1.0f));
  EXPECT_FLOAT_EQ(foot.x(), 3.5f);
  EXPECT_FLOAT_EQ(foot.y(), 3.5f);
}

TEST(FcoordTest, RotateAndProducts) {
  FCOORD v(2.0f, 1.0f);
  v.rotate(FCOORD(0.0f, 1.0f));
  EXPECT_FLOAT_EQ(v.x(), -1.0f);
  EXPECT_FLOAT_EQ(v.y(), 2.0f);
  FCOORD a(1.0f, 2.0f), b(3.0f, -1.0f);
  EXPECT_FLOAT_EQ(a % b, 1.0f);
  EXPECT_FLOAT_EQ(a * b, -7.0f);
  EXPECT_EQ(!a, FCOORD(-2.0f, 1.0f));
  EXPECT_FLOAT_EQ(FCOORD(0.0f, 2.0f).angle(), static_cast<float>(M_PI / 2));
}

TEST(Dir128Test, FromVector) {
  struct Case {
    float x, y;
    int want;
  };
  // Steps run counter-clockwise from +x. A zero vector gives 0 even with a negative zero x, where
  // atan2 would report pi and so step 64.
  const Case cases[] = {
      {1, 0, 0},
      {-1, 0, 64},
      {0, 1, 32},
      {0, -1, 96},
      {1, 1, 16},
      {-1, 1, 48},
      {-1, -1, 80},
      {1, -1, 112},
      {0.0f, 0.0f, 0},
      {-0.0f, 0.0f, 0},
      {1.0f, -1e-4f, 127}, // just clockwise of +x: the last
                           // sector
      {1.0f, 1e-4f, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DIR128(FCOORD(c.x, c.y)).get_dir(), c.want) << c.x << "," << c.y;
  }
}

TEST(Dir128Test, TableMatchesItsDefinition) {
  EXPECT_EQ(idirtab[0], ICOORD(1000, 0));
  EXPECT_EQ(idirtab[1], ICOORD(998, 49));
  EXPECT_EQ(idirtab[4], ICOORD(980, 195));
  EXPECT_EQ(idirtab[32], ICOORD(0, 1000));
  EXPECT_EQ(idirtab[64], ICOORD(-1000, 0));
  // Sector boundaries follow the truncated table entries, not exact multiples of the step angle.
  // Entry 1, (998, 49), has an angle of about 0.04906, just under the exact 0.04909, yet must map
  // to 1.
  for (int k = 0; k < 128; ++k) {
    double angle = 2 * M_PI * k / 128;
    // Truncation is toward zero on both sides of the axes, so 998.79 gives 998 and -998.79 gives
    // -998. It also absorbs the tiny nonzero cosine computed at k = 32.
    EXPECT_EQ(idirtab[k].x(), static_cast<int>(std::trunc(1000 * std::cos(angle)))) << k;
    EXPECT_EQ(idirtab[k].y(), static_cast<int>(std::trunc(1000 * std::sin(angle)))) << k;
    // Every table direction maps back to its own step.
    EXPECT_EQ(DIR128(FCOORD(idirtab[k])).get_dir(), k);
  }
}

TEST(Dir128Test, ArithmeticWraps) {
  EXPECT_EQ(DIR128(130).get_dir(), 2);
  EXPECT_EQ(DIR128(-1).get_dir(), 127);
  // Values more than a full turn below zero wrap too: -129 + 256 = 127.
  EXPECT_EQ(DIR128(-129).get_dir(), 127);
  EXPECT_EQ((DIR128(100) + DIR128(40)).get_dir(), 12);
  DIR128 d(120);
  d += DIR128(10);
  EXPECT_EQ(d.get_dir(), 2);
  // Differences come back in -64..64.
  EXPECT_EQ(DIR128(2) - DIR128(120), 10);
  // 120 - 2 = 118 is more than half a turn, so 128 is taken off to give the shorter way round.
  EXPECT_EQ(DIR128(120) - DIR128(2), -10);
  // Exactly half a turn is not folded to one sign: 64 and -64 both occur, depending on the order
  // of the operands.
  EXPECT_EQ(DIR128(64) - DIR128(0), 64);
  EXPECT_EQ(DIR128(0) - DIR128(64), -64);
  EXPECT_EQ(DIR128(96) - DIR128(0), -32);
}

} // namespace
} // namespace zorvangel
