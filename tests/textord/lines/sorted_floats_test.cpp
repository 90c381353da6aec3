// The sorted window of values and the circular median.
#include <gtest/gtest.h>

#include <vector>

#include "sorted_floats.h"

namespace zorvangel {
namespace {

TEST(SortedFloats, KeepsValuesInOrder) {
  SORTED_FLOATS window;
  window.add(3.0f, 1);
  window.add(1.0f, 2);
  window.add(2.0f, 3);
  EXPECT_EQ(window[0], 1.0f);
  EXPECT_EQ(window[1], 2.0f);
  EXPECT_EQ(window[2], 3.0f);
  EXPECT_EQ(window[-1], 3.0f);
  EXPECT_EQ(window[-5], 1.0f);
  EXPECT_EQ(window[3], 1.0f); // Round past the largest.
  window.remove(2);
  EXPECT_EQ(window[0], 2.0f);
  window.remove(99); // Absent: nothing changes.
  EXPECT_EQ(window[1], 3.0f);
}

TEST(SortedFloats, EqualValuesNewestFirstAndRemovalByKey) {
  SORTED_FLOATS window;
  window.add(5.0f, 1);
  window.add(5.0f, 2);
  window.add(7.0f, 3);
  window.remove(2);
  window.remove(3);
  EXPECT_EQ(window[0], 5.0f);
  window.remove(1);
  window.add(4.0f, 9); // The emptied window takes new values.
  EXPECT_EQ(window[0], 4.0f);
}

TEST(SortedFloats, WindowOf300ReadsItsTrueMiddle) {
  // A window of 256 or more entries once read the wrong median because the
  // index kept only its low 8 bits.
  SORTED_FLOATS window;
  for (int i = 0; i < 300; ++i) {
    window.add(static_cast<float>(i), i);
  }
  EXPECT_EQ(window[150], 150.0f);
  EXPECT_EQ(window[299], 299.0f);
  EXPECT_EQ(window[256], 256.0f);
}

TEST(CircularMedian, PlainMedianOfTheValues) {
  std::vector<double> odd = {0.3, 0.1, 0.2};
  EXPECT_EQ(MedianOfCircularValues(3.14159, odd), 0.2);
  std::vector<double> even = {4, 1, 3, 2};
  EXPECT_EQ(MedianOfCircularValues(10.0, even), 3.0);
  std::vector<double> one = {7.5};
  EXPECT_EQ(MedianOfCircularValues(10.0, one), 7.5);
}

} // namespace
} // namespace zorvangel

#include "baselinedetect.h"
#include "row_fixture.h"

namespace zorvangel {
namespace {

TEST(BaselineDetectTeardown, FreesEveryBlockAndRowButNoLayoutData) {
  // The sanitizer build reports anything the detector leaks or frees twice.
  TextPage page({"two rows of text", "for the detector"}, 6, 0, 1);
  auto empty = new TO_BLOCK;
  TO_BLOCK_IT(&page.blocks).add_to_end(empty);
  {
    BaselineDetect detector(0, FCOORD(1.0f, 0.0f), &page.blocks);
    EXPECT_EQ(detector.blocks().size(), 2u);
  }
  // The layout rows and their blobs are untouched.
  EXPECT_EQ(page.first_block()->row_list.length(), 2);
  TO_ROW *row = TO_ROW_IT(&page.first_block()->row_list).data();
  EXPECT_GT(row->blob_list()->length(), 5);
}

} // namespace
} // namespace zorvangel
