/*
 * Checks the list of blob boxes of a word and the bounding box kept with it, which has to follow
 * every insert, change, merge, delete and clip. Most tests build a word with Make from four fixed
 * boxes and compare single boxes and the total after each edit. The later ones bring in page words
 * made of rectangular blobs, to clip boxes against them, to build boxes from their polygon form
 * and to match boxes to blobs.
 */
#include "boxword.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blobs.h"
#include "block_fixtures.h"
#include "werd.h"

namespace zorvangel {
namespace {

// Inserting at the current length appends, so the boxes keep the order given.
BoxWord Make(const std::vector<TBOX> &boxes) {
  BoxWord word;
  for (const TBOX &box : boxes) {
    word.InsertBox(word.length(), box);
  }
  return word;
}

// The boxes run from left to right with gaps and unequal heights. kC sets the highest top, 12, and
// kD the right edge, 30, so a total of (0, 0, 30, 12) needs them both.
const TBOX kA(0, 0, 5, 10), kB(6, 0, 10, 10), kC(12, 2, 15, 12), kD(20, 0, 30, 8);

TEST(BoxWordTest, EmptyAndBoundingBox) {
  BoxWord word;
  EXPECT_EQ(0u, word.length());
  EXPECT_TRUE(word.bounding_box().null_box());
  word.ComputeBoundingBox();
  EXPECT_EQ(TBOX(), word.bounding_box());
  BoxWord four = Make({kA, kB, kC, kD});
  EXPECT_EQ(TBOX(0, 0, 30, 12), four.bounding_box());
  four.DeleteAllBoxes();
  EXPECT_EQ(0u, four.length());
  EXPECT_EQ(TBOX(), four.bounding_box());
}

// The end index is exclusive: 1 to 3 joins kB and kC into (6, 0, 15, 12). A range of one box
// changes nothing, and an end past the last box, such as 99, is cut to the length.
TEST(BoxWordTest, MergeBoxes) {
  struct Case {
    unsigned start, end;
    std::vector<TBOX> expected;
  } cases[] = {
      {1, 3, {kA, TBOX(6, 0, 15, 12), kD}},
      {2, 3, {kA, kB, kC, kD}},
      {2, 99, {kA, kB, TBOX(12, 0, 30, 12)}},
      {0, 4, {TBOX(0, 0, 30, 12)}},
  };
  for (const Case &c : cases) {
    BoxWord word = Make({kA, kB, kC, kD});
    word.MergeBoxes(c.start, c.end);
    ASSERT_EQ(c.expected.size(), word.length());
    for (unsigned i = 0; i < word.length(); ++i) {
      EXPECT_EQ(c.expected[i], word.BlobBox(i));
    }
  }
}

TEST(BoxWordTest, InsertChangeDeleteAndCopy) {
  BoxWord word = Make({kA, kB, kC});
  // Index 7 is past the end of three boxes, so the box is appended at index 3.
  word.InsertBox(7, kD);
  ASSERT_EQ(4u, word.length());
  EXPECT_EQ(kD, word.BlobBox(3));
  word.InsertBox(0, TBOX(-5, 0, -1, 3));
  EXPECT_EQ(-5, word.bounding_box().left());
  // The box replaced here was the only one reaching to -5. The left edge returns to 0 only if the
  // total is computed anew and not just widened.
  word.ChangeBox(0, kA);
  EXPECT_EQ(0, word.bounding_box().left());
  // The list is now kA, kA, kB, kC, kD. Without the last, kC has the rightmost edge, 15.
  word.DeleteBox(4);
  EXPECT_EQ(15, word.bounding_box().right());
  BoxWord copy(word);
  word.DeleteBox(0);
  EXPECT_EQ(4u, copy.length());
  EXPECT_EQ(3u, word.length());
  copy = word;
  EXPECT_EQ(3u, copy.length());
  // Index 3 equals the length, the first invalid one. The call runs in a child process, which must
  // die with this text on stderr.
  EXPECT_DEATH(word.DeleteBox(3), "index < length_");
}

TEST(BoxWordTest, ClipToOriginalWordSnapsNearEdges) {
  std::unique_ptr<WERD> page_word(testing_blocks::MakeWord({TBOX(9, 10, 22, 30)}));
  // The box is first grown by one pixel to (9, 9, 21, 31). Each edge then moves to the blob's edge
  // if that is at most 2 away: right 21 to 22, bottom 9 to 10, top 31 to 30.
  BoxWord word = Make({TBOX(10, 10, 20, 30)});
  word.ClipToOriginalWord(nullptr, page_word.get());
  EXPECT_EQ(TBOX(9, 10, 22, 30), word.BlobBox(0));
  EXPECT_EQ(TBOX(9, 10, 22, 30), word.bounding_box());

  // An edge further than 2 pixels off keeps the grown edge; the page word's
  // box still cuts it.
  std::unique_ptr<WERD> wide(testing_blocks::MakeWord({TBOX(10, 10, 26, 30), TBOX(0, 0, 2, 40)}));
  // The grown right edge is 21 and the blob's is 26, 5 away, so 21 stays. The other three edges
  // are 1 away and snap.
  BoxWord far = Make({TBOX(10, 10, 20, 30)});
  far.ClipToOriginalWord(nullptr, wide.get());
  EXPECT_EQ(TBOX(10, 10, 21, 30), far.BlobBox(0));

  BoxWord empty;
  empty.ClipToOriginalWord(nullptr, page_word.get());
  EXPECT_EQ(0u, empty.length());
}

// The page blobs are searched by position: a wide blob that starts far to
// the left of the box, listed after the others, still counts, and a blob
// right of the box does not.
TEST(BoxWordTest, ClipToOriginalWordFindsAWideBlobFromTheLeft) {
  // The second blob starts at 22, just past the grown right edge of 21. The wide blob's left edge
  // at 0 is 9 away from the grown 9, so the left edge does not snap.
  std::unique_ptr<WERD> page_word(
      testing_blocks::MakeWord({TBOX(50, 0, 60, 50), TBOX(22, 12, 24, 28), TBOX(0, 10, 21, 30)}));
  BoxWord word = Make({TBOX(10, 10, 20, 30)});
  word.ClipToOriginalWord(nullptr, page_word.get());
  // Grown to (9, 9, 21, 31), then snapped to the wide blob's top and bottom.
  EXPECT_EQ(TBOX(9, 10, 21, 30), word.BlobBox(0));
}

TEST(BoxWordTest, ProcessMatchedBlobsAndCopyFromNormalized) {
  std::unique_ptr<WERD> page_word(
      testing_blocks::MakeWord({TBOX(0, 0, 10, 20), TBOX(12, 0, 20, 20), TBOX(25, 0, 30, 20)}));
  std::unique_ptr<TWERD> polygons(TWERD::PolygonalCopy(false, page_word.get()));
  polygons->ComputeBoundingBoxes();
  // The identity normalisation maps the points back as they are, less its
  // baseline offset.
  std::unique_ptr<BoxWord> from_polygons(BoxWord::CopyFromNormalized(polygons.get()));
  ASSERT_EQ(3u, from_polygons->length());
  EXPECT_EQ(polygons->blobs[1]->bounding_box().width(), from_polygons->BlobBox(1).width());

  // Boxes 0 and 2 are copies of the boxes of blobs 0 and 2, while the others equal no blob's box.
  // The callback must run for just those two, in ascending order.
  BoxWord five =
      Make({polygons->blobs[0]->bounding_box(), kB, polygons->blobs[2]->bounding_box(), kC, kD});
  std::vector<int> matched;
  five.ProcessMatchedBlobs(*polygons, [&matched](int i) { matched.push_back(i); });
  EXPECT_EQ((std::vector<int>{0, 2}), matched);

  // A word without blobs still gives an object, with no boxes and a null total, and not a null
  // pointer.
  TWERD no_blobs;
  std::unique_ptr<BoxWord> none(BoxWord::CopyFromNormalized(&no_blobs));
  EXPECT_EQ(0u, none->length());
  EXPECT_EQ(TBOX(), none->bounding_box());
}

} // namespace
} // namespace zorvangel
