#include <allheaders.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "blobbox.h"
#include "colpartition.h"
#include "layout_pages.h"
#include "partition_fixture.h"
#include "textlineprojection.h"

namespace zorvangel {
namespace {

using testing_layout::Page;

// A box for the projection: rule limits far away, so that only the padding
// rules decide its size.
BLOBNBOX *AddBlob(BLOBNBOX_LIST *list, int left, int bottom, int right, int top, bool horz,
                  bool vert) {
  auto *blob = new BLOBNBOX;
  blob->set_bounding_box(TBOX(left, bottom, right, top));
  blob->set_left_rule(-32000);
  blob->set_right_rule(32000);
  blob->set_horz_possible(horz);
  blob->set_vert_possible(vert);
  BLOBNBOX_IT it(list);
  it.add_to_end(blob);
  return blob;
}

// Links blobs as a chain of mutual neighbours in the two directions given.
void Chain(const std::vector<BLOBNBOX *> &blobs, BlobNeighbourDir forward) {
  for (size_t i = 0; i + 1 < blobs.size(); ++i) {
    blobs[i]->set_neighbours(forward, blobs[i + 1], true);
    blobs[i + 1]->set_neighbours(DirOtherWay(forward), blobs[i], true);
  }
}

// Ten letters 20 wide and 30 high, 10 apart, on a baseline at y 100.
std::vector<BLOBNBOX *> AddHorizontalLine(BLOBNBOX_LIST *list, int left, int bottom) {
  std::vector<BLOBNBOX *> line;
  for (int i = 0; i < 10; ++i) {
    int x = left + 30 * i;
    line.push_back(AddBlob(list, x, bottom, x + 20, bottom + 30, true, false));
  }
  Chain(line, BND_RIGHT);
  return line;
}

TEST(TextlineProjectionScale, ResolutionOverOneHundredRoundedAndAtLeastOne) {
  struct Case {
    int resolution;
    int scale;
  };
  for (const Case &c : {Case{300, 3}, Case{149, 1}, Case{150, 2}, Case{250, 3}, Case{0, 1},
                        Case{-300, 1}, Case{70, 1}, Case{600, 6}}) {
    TextlineProjection projection(c.resolution);
    EXPECT_EQ(projection.scale_factor(), c.scale) << c.resolution;
  }
}

TEST(TextlineProjectionMap, SizeIsTheCeilingOfTheScaledMapAndCoordinatesClip) {
  Page nontext(1000, 700);
  TO_BLOCK block;
  TextlineProjection projection(300);
  projection.ConstructProjection(&block, FCOORD(1.0f, 0.0f), nontext.pix());
  // 334 x 234 map pixels: the last column and row are 333 and 233.
  EXPECT_EQ(projection.ImageXToProjectionX(998), 332);
  EXPECT_EQ(projection.ImageXToProjectionX(999), 333);
  EXPECT_EQ(projection.ImageXToProjectionX(5000), 333);
  EXPECT_EQ(projection.ImageXToProjectionX(-50), 0);
  // Rows run down from the top of the image.
  EXPECT_EQ(projection.ImageYToProjectionY(700), 0);
  EXPECT_EQ(projection.ImageYToProjectionY(1), 233);
  EXPECT_EQ(projection.ImageYToProjectionY(-30), 233);
  EXPECT_EQ(projection.ImageYToProjectionY(900), 0);
  TPOINT pt(5000, -5000);
  projection.TruncateToImageBounds(&pt);
  EXPECT_EQ(pt.x, 333);
  EXPECT_EQ(pt.y, 0);
}

TEST(TextlineProjectionMap, RectanglesCoverEdgesInclusivelyAndSaturate) {
  Page nontext(20, 20);
  TO_BLOCK block;
  TextlineProjection projection(100);
  projection.ConstructProjection(&block, FCOORD(1.0f, 0.0f), nontext.pix());
  // Page box (0,0)->(9,9) covers map columns 0..9 and rows 11..19.
  projection.IncrementRectangle8Bit(TBOX(0, 0, 9, 9));
  EXPECT_EQ(projection.MapValue(0, 19), 1);
  EXPECT_EQ(projection.MapValue(9, 11), 1);
  EXPECT_EQ(projection.MapValue(10, 11), 0);
  EXPECT_EQ(projection.MapValue(9, 10), 0);
  for (int i = 0; i < 300; ++i) {
    projection.IncrementRectangle8Bit(TBOX(0, 0, 4, 4));
  }
  EXPECT_EQ(projection.MapValue(2, 17), 255);
  EXPECT_EQ(projection.MapValue(7, 17), 1);
}

TEST(TextlineProjectionMap, RandomRectanglesCountAsOnePixelAtATime) {
  // Odd widths put the rectangles' ends at every place in a word; counts
  // past 255 check the saturation on both the word and the pixel paths.
  std::mt19937 rng(5);
  for (int width : {1, 3, 5, 9, 37, 70}) {
    const int height = 13;
    Page nontext(width, height);
    TO_BLOCK block;
    TextlineProjection projection(100);
    projection.ConstructProjection(&block, FCOORD(1.0f, 0.0f), nontext.pix());
    std::vector<int> expected(width * height, 0);
    std::uniform_int_distribution<int> x_at(-3, width + 2);
    std::uniform_int_distribution<int> y_at(-3, height + 2);
    for (int i = 0; i < 2000; ++i) {
      int x1 = x_at(rng), x2 = x_at(rng), y1 = y_at(rng), y2 = y_at(rng);
      TBOX box(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
      projection.IncrementRectangle8Bit(box);
      int left = projection.ImageXToProjectionX(box.left());
      int right = projection.ImageXToProjectionX(box.right());
      int top = projection.ImageYToProjectionY(box.top());
      int bottom = projection.ImageYToProjectionY(box.bottom());
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          int &value = expected[y * width + x];
          value = std::min(value + 1, 255);
        }
      }
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(projection.MapValue(x, y), expected[y * width + x])
            << "width " << width << " at " << x << "," << y;
      }
    }
  }
}

// Distances on a hand-set map: a band of value 1 over map rows 20..29 of a
// 50 x 50 map at scale 2 (page rows 42..60).
class ProjectionDistance : public ::testing::Test {
 protected:
  void SetUp() override {
    projection_.ConstructProjection(&block_, FCOORD(1.0f, 0.0f), nontext_.pix());
    projection_.IncrementRectangle8Bit(TBOX(0, 42, 99, 60));
  }
  Page nontext_{100, 100};
  TO_BLOCK block_;
  TextlineProjection projection_{200};
};

TEST_F(ProjectionDistance, StepsCostByDirectionThroughTheDensity) {
  ASSERT_EQ(projection_.MapValue(10, 20), 1);
  ASSERT_EQ(projection_.MapValue(10, 19), 0);
  // Same map row: no distance.
  EXPECT_EQ(projection_.VerticalDistance(false, 20, 80, 79), 0);
  // Three flat steps up at scale 2: 3 x 2.
  EXPECT_EQ(projection_.VerticalDistance(false, 20, 80, 86), 6);
  // Leaving the band upward is one falling step: 4 x 2.
  EXPECT_EQ(projection_.VerticalDistance(false, 20, 60, 62), 8);
  // Entering it from above is one rising step: 2 / 4 = 0.
  EXPECT_EQ(projection_.VerticalDistance(false, 20, 62, 60), 0);
  // Rows 12..20: seven flat steps and a rise.
  EXPECT_EQ(projection_.VerticalDistance(false, 20, 76, 60), 14);
  // Along the band the map is flat: 5 steps.
  EXPECT_EQ(projection_.HorizontalDistance(false, 10, 20, 50), 10);
  EXPECT_EQ(projection_.HorizontalDistance(false, 20, 10, 50), 10);
}

TEST_F(ProjectionDistance, BoxesMeasureAcrossTheLineAndQuarterAlongIt) {
  // Within the other box's vertical range: (x gap + width) / 4.
  EXPECT_EQ(projection_.DistanceOfBoxFromBox(TBOX(10, 44, 20, 50), TBOX(40, 42, 90, 60), true,
                                             nullptr, false),
            (20 + 10) / 4);
  // Above the band the walk runs from the from-box's top down to the band's
  // top; the boxes overlap in x, so the parallel part is 0.
  TBOX above(40, 70, 50, 90);
  TBOX line(40, 42, 90, 60);
  int perpendicular = projection_.VerticalDistance(false, 45, 90, 60);
  EXPECT_EQ(projection_.DistanceOfBoxFromBox(above, line, true, nullptr, false),
            perpendicular + (-10 + 10) / 4);
  // Below the band the walk runs from the from-box's bottom up to the
  // band's bottom.
  TBOX below(40, 10, 50, 30);
  EXPECT_EQ(projection_.DistanceOfBoxFromBox(below, line, true, nullptr, false),
            projection_.VerticalDistance(false, 45, 10, 42));
}

TEST(BoundsWithinBox, FindsTheForegroundInPageCoordinates) {
  Page pix(100, 100);
  pix.Fill(30, 20, 10, 5); // Image rows 20..24 are page rows 75..79.
  TBOX found = BoundsWithinBox(pix.pix(), TBOX(0, 0, 100, 100));
  EXPECT_EQ(found, TBOX(30, 75, 40, 80));
  // Clipped to the box asked about.
  EXPECT_EQ(BoundsWithinBox(pix.pix(), TBOX(35, 0, 100, 78)), TBOX(35, 75, 40, 78));
  EXPECT_TRUE(BoundsWithinBox(pix.pix(), TBOX(50, 0, 100, 100)).null_box());
  // An empty box holds nothing and asks Leptonica nothing.
  EXPECT_TRUE(BoundsWithinBox(pix.pix(), TBOX(35, 50, 35, 90)).null_box());
}

TEST(TextlinePadding, PadsAlongTheLineAndStopsNearTabs) {
  TextlineProjection projection(300); // Scale 3: pad limit 12, overrun 18.
  BLOBNBOX_LIST list;
  // Uniquely horizontal, alone: 8 x height sideways, the scale up and down.
  BLOBNBOX *alone = AddBlob(&list, 100, 100, 110, 120, true, false);
  TBOX box = alone->bounding_box();
  EXPECT_TRUE(projection.PadBlobBox(alone, &box));
  EXPECT_EQ(box, TBOX(-60, 97, 270, 123));
  // A neighbour above within the pad limit keeps the cross padding off;
  // one further away does not.
  BLOBNBOX *near_above = AddBlob(&list, 100, 130, 110, 140, true, false);
  alone->set_neighbours(BND_ABOVE, near_above, false);
  box = alone->bounding_box();
  projection.PadBlobBox(alone, &box);
  EXPECT_EQ(box, TBOX(-60, 100, 270, 120));
  BLOBNBOX *far_above = AddBlob(&list, 100, 133, 110, 140, true, false);
  alone->set_neighbours(BND_ABOVE, far_above, false);
  box = alone->bounding_box();
  projection.PadBlobBox(alone, &box);
  EXPECT_EQ(box, TBOX(-60, 97, 270, 123));
  // Tab limits hold the padding to 18 past them.
  alone->set_left_rule(90);
  alone->set_right_rule(150);
  box = alone->bounding_box();
  projection.PadBlobBox(alone, &box);
  EXPECT_EQ(box, TBOX(72, 97, 168, 123));

  // A very tall letter's padding stops at the edge of the coordinate range
  // instead of wrapping round it.
  BLOBNBOX *tall = AddBlob(&list, 100, 0, 120, 4100, true, false);
  tall->set_left_rule(-32767);
  tall->set_right_rule(32767);
  box = tall->bounding_box();
  projection.PadBlobBox(tall, &box);
  EXPECT_EQ(box.left(), 100 - 8 * 4100);
  EXPECT_EQ(box.right(), 32767);

  // Uniquely vertical: 8 x width up and down, false.
  BLOBNBOX *vert = AddBlob(&list, 300, 300, 320, 310, false, true);
  box = vert->bounding_box();
  EXPECT_FALSE(projection.PadBlobBox(vert, &box));
  EXPECT_EQ(box, TBOX(297, 140, 323, 470));

  // Undecided: padded only toward mutual neighbours, by twice the size.
  BLOBNBOX *a = AddBlob(&list, 500, 500, 510, 520, true, true);
  BLOBNBOX *b = AddBlob(&list, 515, 500, 525, 520, true, true);
  box = a->bounding_box();
  EXPECT_FALSE(projection.PadBlobBox(a, &box));
  EXPECT_EQ(box, a->bounding_box());
  a->set_neighbours(BND_RIGHT, b, false); // One way only: still nothing.
  box = a->bounding_box();
  EXPECT_FALSE(projection.PadBlobBox(a, &box));
  EXPECT_EQ(box, a->bounding_box());
  b->set_neighbours(BND_LEFT, a, false);
  box = a->bounding_box();
  EXPECT_TRUE(projection.PadBlobBox(a, &box));
  EXPECT_EQ(box, TBOX(460, 500, 550, 520));
}

// A page with one horizontal line of ten letters, at scale 1.
class ProjectedLine : public ::testing::Test {
 protected:
  void Build(Image nontext) {
    line_ = AddHorizontalLine(&block_.blobs, 100, 100);
    projection_.ConstructProjection(&block_, FCOORD(1.0f, 0.0f), nontext);
  }
  TO_BLOCK block_;
  std::vector<BLOBNBOX *> line_;
  TextlineProjection projection_{100};
};

TEST_F(ProjectedLine, LettersRateAsHorizontalAndStraysAsOut) {
  Page nontext(800, 300);
  Build(nontext.pix());
  const TBOX letter = line_[4]->bounding_box();
  EXPECT_GT(projection_.EvaluateBox(letter, nullptr, false), 0);
  EXPECT_FALSE(projection_.BoxOutOfHTextline(letter, nullptr, false));
  // A small blob sitting on the line's top edge is out of it.
  TBOX on_top(230, 131, 236, 140);
  EXPECT_TRUE(projection_.BoxOutOfHTextline(on_top, nullptr, false));
  TBOX hanging_below(230, 90, 236, 99);
  EXPECT_TRUE(projection_.BoxOutOfHTextline(hanging_below, nullptr, false));
  // Inside one line's body, whatever its size.
  EXPECT_FALSE(projection_.BoxOutOfHTextline(TBOX(150, 100, 380, 130), nullptr, false));
}

TEST_F(ProjectedLine, PartitionsRateOnTheirMedianBands) {
  Page nontext(800, 300);
  Build(nontext.pix());
  testing_partition::BlobStore store;
  ColPartition *single = store.Part({line_[3]->bounding_box()});
  EXPECT_EQ(projection_.EvaluateColPartition(*single, nullptr, false),
            projection_.EvaluateBox(single->bounding_box(), nullptr, false));
  // A partition of the line's letters plus a tall stray: the median band
  // still finds the line.
  ColPartition *words = store.Part({line_[2]->bounding_box(), line_[3]->bounding_box(),
                                    line_[4]->bounding_box(), TBOX(220, 100, 230, 200)});
  EXPECT_GT(projection_.EvaluateColPartition(*words, nullptr, false), 0);
  delete single;
  delete words;
}

// Three lines of thirty letters climbing at four degrees on a 300 dpi
// page: a level band through the middle line's medians cuts across it and
// rates it undecided (-1 to 1, typed unknown); a band along the line
// follows it and rates it a text chain (3 or more).
TEST(TextlineProjectionTurned, APartitionOfATurnedLineRatesAsTextAlongItsSkew) {
  const double angle = 4.0 * M_PI / 180.0;
  TO_BLOCK block;
  testing_partition::BlobStore store;
  std::vector<TBOX> middle;
  for (int row = 0; row < 3; ++row) {
    std::vector<BLOBNBOX *> line;
    for (int i = 0; i < 30; ++i) {
      const int x = 100 + 40 * i;
      const int y = 100 + 80 * row + static_cast<int>(std::lround(40 * i * std::tan(angle)));
      line.push_back(AddBlob(&block.blobs, x, y, x + 30, y + 30, true, false));
      if (row == 1) {
        middle.push_back(line.back()->bounding_box());
      }
    }
    Chain(line, BND_RIGHT);
  }
  Page nontext(1500, 400);
  TextlineProjection projection(300);
  projection.ConstructProjection(&block, FCOORD(1.0f, 0.0f), nontext.pix());
  ColPartition *part = store.Part(middle);
  const int level = projection.EvaluateColPartition(*part, nullptr, false);
  const FCOORD deskew(static_cast<float>(std::cos(angle)), static_cast<float>(-std::sin(angle)));
  const int along = projection.EvaluateTurnedColPartition(*part, nullptr, deskew, false);
  EXPECT_LE(level, 1);
  EXPECT_GE(along, 3);
  // Without a skew the two ratings agree.
  EXPECT_EQ(projection.EvaluateTurnedColPartition(*part, nullptr, FCOORD(1.0f, 0.0f), false),
            level);
  delete part;
}

TEST_F(ProjectedLine, StraysMoveUnlessUniquelyVertical) {
  Page nontext(800, 300);
  BLOBNBOX *stray = AddBlob(&block_.blobs, 230, 131, 236, 140, false, false);
  BLOBNBOX *vertical_stray = AddBlob(&block_.blobs, 330, 131, 336, 140, false, true);
  Build(nontext.pix());
  stray->set_neighbours(BND_BELOW, line_[4], false);
  BLOBNBOX_LIST small_blobs;
  projection_.MoveNonTextlineBlobs(&block_.blobs, &small_blobs);
  ASSERT_EQ(small_blobs.length(), 1);
  BLOBNBOX_IT small_it(&small_blobs);
  EXPECT_EQ(small_it.data(), stray);
  EXPECT_EQ(stray->neighbours(BND_BELOW), nullptr);
  EXPECT_EQ(block_.blobs.length(), 11);
  BLOBNBOX_IT it(&block_.blobs);
  bool vertical_kept = false;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    vertical_kept |= it.data() == vertical_stray;
  }
  EXPECT_TRUE(vertical_kept);
}

TEST_F(ProjectedLine, PaddingStopsAtNonTextPixels) {
  Page nontext(800, 300);
  // A photo edge right of the line, crossing its band (page rows 80..150).
  nontext.Fill(450, 150, 10, 70);
  Build(nontext.pix());
  int row = projection_.ImageYToProjectionY(115);
  EXPECT_GT(projection_.MapValue(440, row), 0);
  EXPECT_EQ(projection_.MapValue(470, row), 0);
  // Without the photo the padding runs on past it.
  TextlineProjection open(100);
  Page empty(800, 300);
  open.ConstructProjection(&block_, FCOORD(1.0f, 0.0f), empty.pix());
  EXPECT_GT(open.MapValue(470, row), 0);
}

TEST(TextlineProjectionVertical, ColumnsOfVerticalTextRateNegative) {
  Page nontext(400, 800);
  TO_BLOCK block;
  std::vector<BLOBNBOX *> column;
  for (int i = 0; i < 10; ++i) {
    int y = 600 - 30 * i;
    column.push_back(AddBlob(&block.blobs, 200, y, 230, y + 20, false, true));
  }
  Chain(column, BND_BELOW);
  TextlineProjection projection(100);
  projection.ConstructProjection(&block, FCOORD(1.0f, 0.0f), nontext.pix());
  EXPECT_LT(projection.EvaluateBox(column[5]->bounding_box(), nullptr, false), 0);
  // A quarter turn swaps the sense: the column becomes a horizontal line.
  TO_BLOCK turned;
  for (int i = 0; i < 10; ++i) {
    int x = 100 + 30 * i;
    AddBlob(&turned.blobs, x, -330, x + 20, -300, false, true);
  }
  TextlineProjection rotated(100);
  rotated.ConstructProjection(&turned, FCOORD(0.0f, 1.0f), nontext.pix());
  // (x, y) -> (-y, x): the blobs stand at x 300..330, y 100..400.
  EXPECT_GT(rotated.MapValue(rotated.ImageXToProjectionX(315), rotated.ImageYToProjectionY(250)),
            0);
}

TEST(TextlineProjectionSegment, CoincidingPointsAndFlatMapsAverageSimply) {
  Page nontext(100, 100);
  TO_BLOCK block;
  TextlineProjection projection(100);
  projection.ConstructProjection(&block, FCOORD(1.0f, 0.0f), nontext.pix());
  projection.IncrementRectangle8Bit(TBOX(0, 0, 99, 49));
  projection.IncrementRectangle8Bit(TBOX(0, 0, 99, 49));
  // Both points in one map pixel.
  EXPECT_EQ(projection.MeanPixelsInLineSegment(nullptr, 0, TPOINT(10, 30), TPOINT(10, 30)), 0);
  // A row inside the raised half, and one moved into it from above.
  EXPECT_EQ(projection.MeanPixelsInLineSegment(nullptr, 0, TPOINT(10, 30), TPOINT(60, 30)), 2);
  EXPECT_EQ(projection.MeanPixelsInLineSegment(nullptr, 0, TPOINT(10, 70), TPOINT(60, 70)), 0);
  // Page row 51 is map row 49, the last row above the raised half; moved by
  // +2 rows the segment lies inside it.
  EXPECT_EQ(projection.MeanPixelsInLineSegment(nullptr, 2, TPOINT(10, 51), TPOINT(60, 51)), 2);
  // A column running down through both halves: 2 over half its points.
  int mean = projection.MeanPixelsInLineSegment(nullptr, 0, TPOINT(10, 0), TPOINT(10, 99));
  EXPECT_EQ(mean, 1);
  // Gradients at the edge of the raised half: density grows downward.
  EXPECT_GT(projection.BestMeanGradientInRow(nullptr, 10, 60, 50, true), 0);
  EXPECT_EQ(projection.BestMeanGradientInRow(nullptr, 10, 60, 80, true), 0);
  EXPECT_EQ(projection.BestMeanGradientInColumn(nullptr, 50, 10, 40, true), 0);
}

} // namespace
} // namespace zorvangel
