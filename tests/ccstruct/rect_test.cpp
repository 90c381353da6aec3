/*
 * Checks TBOX at its limits: empty and zero-extent boxes, touching borders, rounding in rotation,
 * and the bytes it reads and writes. The geometry tests run an operation on small boxes and
 * compare the result with values worked out by hand. The serial tests send boxes through TFile and
 * FILE, with and without byte swapping, and also feed in data that stops partway through a box.
 */
#include "rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "serialis.h"

namespace zorvangel {
namespace {

std::string Text(const TBOX &box) {
  std::string text;
  box.print_to_str(text);
  return text;
}

TEST(TBoxTest, EmptyBoxIsNullWithZeroExtent) {
  TBOX box;
  EXPECT_EQ(box.left(), 32767);
  EXPECT_EQ(box.bottom(), 32767);
  EXPECT_EQ(box.right(), -32767);
  EXPECT_EQ(box.top(), -32767);
  EXPECT_TRUE(box.null_box());
  // The stored edges are inverted, so a plain right - left would be -65534; the extents of a null
  // box read 0 instead.
  EXPECT_EQ(box.width(), 0);
  EXPECT_EQ(box.height(), 0);
  EXPECT_EQ(box.area(), 0);
  EXPECT_EQ(Text(box), "(32767,32767)->(-32767,-32767)");
}

TEST(TBoxTest, CornerConstructorNormalisesAndEdgeConstructorDoesNot) {
  EXPECT_EQ(TBOX(ICOORD(10, 40), ICOORD(30, 20)), TBOX(10, 20, 30, 40));
  TBOX raw(30, 40, 10, 20);
  EXPECT_EQ(raw.left(), 30);
  EXPECT_TRUE(raw.null_box());
}

TEST(TBoxTest, ZeroHeightBoxIsNullAndHasNoWidthEither) {
  TBOX flat(0, 5, 10, 5);
  EXPECT_TRUE(flat.null_box());
  // One collapsed axis is enough: the height is 5 - 5 = 0, so width() gives 0 too, although left
  // and right are 10 apart.
  EXPECT_EQ(flat.width(), 0);
  EXPECT_EQ(flat.area(), 0);
  EXPECT_EQ(TBOX(0, 0, 10, 20).area(), 200);
}

TEST(TBoxTest, TouchingBoxesOverlapInANullBoxThatIsNotTheEmptyBox) {
  TBOX a(0, 0, 10, 10);
  TBOX b(10, 0, 20, 10);
  // Borders belong to the box, so sharing x = 10 is an overlap. The common part runs from max(0,
  // 10) to min(10, 20): zero width, but with its position kept, so comparing with TBOX() can't
  // replace null_box().
  EXPECT_TRUE(a.overlap(b));
  TBOX common = a.intersection(b);
  EXPECT_EQ(common, TBOX(10, 0, 10, 10));
  EXPECT_EQ(common.area(), 0);
  EXPECT_TRUE(common.null_box());
  EXPECT_NE(common, TBOX());
}

TEST(TBoxTest, DisjointBoxesIntersectInTheEmptyBox) {
  TBOX a(0, 0, 10, 10);
  TBOX b(11, 0, 20, 10);
  EXPECT_FALSE(a.overlap(b));
  EXPECT_EQ(a.intersection(b), TBOX());
  a &= b;
  EXPECT_EQ(a, TBOX());
  TBOX c(0, 0, 10, 10);
  c &= TBOX(5, 5, 20, 20);
  EXPECT_EQ(c, TBOX(5, 5, 10, 10));
}

TEST(TBoxTest, UnionsWithTheEmptyBox) {
  TBOX empty;
  TBOX box(1, 2, 3, 4);
  EXPECT_EQ(empty.bounding_union(box), box);
  // Two empty boxes give the full range here, while += below leaves an empty accumulator empty, so
  // the two unions are not interchangeable.
  EXPECT_EQ(empty.bounding_union(TBOX()), TBOX(-32767, -32767, 32767, 32767));
  TBOX accumulated;
  accumulated += TBOX();
  EXPECT_EQ(accumulated, TBOX());
  accumulated += box;
  accumulated += TBOX(-5, 3, 0, 10);
  EXPECT_EQ(accumulated, TBOX(-5, 2, 3, 10));
}

TEST(TBoxTest, RotateLargeCoversAllFourCorners) {
  TBOX box(0, 0, 10, 20);
  // (0, 1) is a quarter turn taking (x, y) to (-y, x), so the corner (10, 20) lands on (-20, 10).
  box.rotate_large(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(box, TBOX(-20, 0, 0, 10));

  // At 45 degrees rotate keeps only the two rotated corners, a thin box;
  // rotate_large holds the whole rotated square.
  const float c = std::sqrt(0.5f);
  TBOX thin(0, 0, 10, 10);
  // This turns (0, 0) and (10, 10) into (0, 0) and about (0, 14.1). The other corners go to about
  // (7.1, 7.1) and (-7.1, 7.1), which widen only the rotate_large box.
  thin.rotate(FCOORD(c, c));
  TBOX large(0, 0, 10, 10);
  large.rotate_large(FCOORD(c, c));
  EXPECT_EQ(thin, TBOX(0, 0, 0, 14));
  EXPECT_EQ(large, TBOX(-7, 0, 7, 14));
  EXPECT_TRUE(large.contains(thin));
}

TEST(TBoxTest, RotationRoundsHalfUp) {
  // (5, 0) by (0.5, 0.5): x = 2.5 -> 3, y = 2.5 -> 3; (-5, 0): -2.5 -> -2.
  TBOX box(-5, 0, 5, 0);
  box.rotate(FCOORD(0.5f, 0.5f));
  EXPECT_EQ(box, TBOX(-2, -2, 3, 3));
}

TEST(TBoxTest, AlmostEqual) {
  TBOX a(10, 20, 30, 40);
  EXPECT_TRUE(a.almost_equal(a, 0));
  EXPECT_FALSE(a.almost_equal(TBOX(10, 20, 30, 41), 0));
  // The tolerance is inclusive and applies to each edge: all four are off by exactly 2 here, while
  // left 13 below is off by 3.
  EXPECT_TRUE(a.almost_equal(TBOX(12, 18, 28, 42), 2));
  EXPECT_FALSE(a.almost_equal(TBOX(13, 20, 30, 40), 2));
  // x_almost_equal ignores bottom and top.
  EXPECT_TRUE(a.x_almost_equal(TBOX(11, -100, 29, 100), 1));
  EXPECT_FALSE(a.x_almost_equal(TBOX(12, 20, 30, 40), 1));
}

TEST(TBoxTest, YOverlapFractionOfAFlatBox) {
  TBOX flat(0, 5, 10, 5);
  // A height of 0 can't serve as divisor, so the result is 1 or 0 by whether y = 5 lies within the
  // other box.
  EXPECT_EQ(flat.y_overlap_fraction(TBOX(0, 0, 10, 10)), 1.0);
  EXPECT_EQ(flat.y_overlap_fraction(TBOX(0, 6, 10, 10)), 0.0);
  TBOX box(0, 0, 10, 10);
  EXPECT_DOUBLE_EQ(box.y_overlap_fraction(TBOX(0, 5, 10, 20)), 0.5);
  EXPECT_EQ(box.y_overlap_fraction(TBOX(0, 20, 10, 30)), 0.0);
}

TEST(TBoxTest, MajorOverlap) {
  struct Case {
    TBOX other;
    bool expected;
  } cases[] = {
      {TBOX(5, 0, 30, 10), true},                                // 2 x 5 >= min(10, 25)
      {TBOX(6, 0, 30, 10), false},                               // 2 x 4 < 10
      {TBOX(0, 5, 10, 30), true},                                // the same in y
      {TBOX(0, 6, 10, 30), false}, {TBOX(20, 0, 30, 10), false}, // apart
  };
  TBOX box(0, 0, 10, 10);
  for (const auto &c : cases) {
    EXPECT_EQ(box.major_overlap(c.other), c.expected) << Text(c.other);
  }
}

TEST(TBoxTest, GapsContainmentAndPadding) {
  TBOX a(0, 0, 10, 10);
  EXPECT_EQ(a.x_gap(TBOX(15, 0, 20, 10)), 5);
  // The gap is the larger left minus the smaller right, so an overlap comes out negative: 8 - 10 =
  // -2.
  EXPECT_EQ(a.x_gap(TBOX(8, 0, 20, 10)), -2);
  EXPECT_EQ(a.y_gap(TBOX(0, 13, 10, 20)), 3);
  EXPECT_TRUE(a.contains(ICOORD(0, 10)));
  EXPECT_TRUE(a.contains(ICOORD(10, 0)));
  EXPECT_FALSE(a.contains(ICOORD(11, 5)));
  EXPECT_TRUE(a.contains(TBOX(0, 0, 10, 10)));
  EXPECT_FALSE(a.contains(TBOX(0, 0, 11, 10)));
  TBOX padded = a;
  padded.pad(2, 3);
  EXPECT_EQ(padded, TBOX(-2, -3, 12, 13));
  padded.move(ICOORD(2, 3));
  EXPECT_EQ(padded, TBOX(0, 0, 14, 16));
  EXPECT_EQ(a.x_middle(), 5);
  EXPECT_DOUBLE_EQ(a.overlap_fraction(TBOX(5, 0, 20, 10)), 0.5);
}

TEST(TBoxTest, PrintToStrAppends) {
  std::string text = "box ";
  TBOX(-1, 2, 30, -4).print_to_str(text);
  EXPECT_EQ(text, "box (-1,2)->(30,-4)");
}

TEST(TBoxTest, PrintWritesTheBoundingBoxLine) {
  testing::internal::CaptureStderr();
  TBOX(1, 2, 3, 4).print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bounding box=(1,2)->(3,4)\n");
}

TEST(TBoxSerialTest, TFileRoundTripAndLayout) {
  std::vector<char> data;
  TFile writer;
  writer.OpenWrite(&data);
  TBOX box(-3, 4, 500, -32767);
  ASSERT_TRUE(box.Serialize(&writer));
  ASSERT_EQ(data.size(), 8u);
  // left, bottom, right, top, little-endian on this machine.
  EXPECT_EQ(static_cast<unsigned char>(data[0]), 0xfd);
  // Each edge takes two bytes, so right starts at byte 4; 500 is 0x01f4, stored as f4 then 01.
  EXPECT_EQ(static_cast<unsigned char>(data[4]), 0xf4);
  EXPECT_EQ(static_cast<unsigned char>(data[5]), 0x01);
  TFile reader;
  ASSERT_TRUE(reader.Open(data.data(), data.size()));
  TBOX read_back;
  ASSERT_TRUE(read_back.DeSerialize(&reader));
  EXPECT_EQ(read_back, box);
}

TEST(TBoxSerialTest, TFileReadSwapsForeignData) {
  const char data[] = {1, 2, 0, 1, 0, 0, 0, 0};
  TFile reader;
  ASSERT_TRUE(reader.Open(data, sizeof(data)));
  reader.set_swap(true);
  TBOX box;
  ASSERT_TRUE(box.DeSerialize(&reader));
  EXPECT_EQ(box.left(), 0x0102);
  EXPECT_EQ(box.bottom(), 1);
}

TEST(TBoxSerialTest, ShortTFileReadFailsWithAMessage) {
  const char data[] = {1, 0, 2, 0, 3, 0};
  TFile reader;
  ASSERT_TRUE(reader.Open(data, sizeof(data)));
  TBOX box;
  testing::internal::CaptureStderr();
  // The first corner uses four of the six bytes and the second finds only two. A failed read can
  // thus leave the box partly overwritten.
  EXPECT_FALSE(box.DeSerialize(&reader));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  // The first corner was read before the data ran out.
  EXPECT_EQ(box.left(), 1);
  EXPECT_EQ(box.bottom(), 2);
}

TEST(TBoxSerialTest, FileRoundTripSwapAndShortRead) {
  // One file holds three records back to back, of 8, 8 and 5 bytes, and the reads below must
  // follow that order.
  FILE *fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  TBOX box(7, -8, 9, 10);
  ASSERT_TRUE(box.Serialize(fp));
  const unsigned char swapped[] = {1, 2, 0, 5, 0, 0, 0, 0};
  ASSERT_EQ(fwrite(swapped, 1, sizeof(swapped), fp), sizeof(swapped));
  const unsigned char partial[] = {9, 0, 9, 0, 9};
  ASSERT_EQ(fwrite(partial, 1, sizeof(partial), fp), sizeof(partial));
  // C requires a repositioning call between writing to a stream and reading from it.
  rewind(fp);
  TBOX read_back;
  ASSERT_TRUE(read_back.DeSerialize(false, fp));
  EXPECT_EQ(read_back, box);
  TBOX swapped_box;
  ASSERT_TRUE(swapped_box.DeSerialize(true, fp));
  EXPECT_EQ(swapped_box.left(), 258);
  EXPECT_EQ(swapped_box.bottom(), 5);
  TBOX short_box;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(short_box.DeSerialize(false, fp));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(short_box.left(), 9);
  fclose(fp);
}

} // namespace
} // namespace zorvangel
