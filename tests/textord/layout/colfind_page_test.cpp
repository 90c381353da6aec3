// Rendered pages through the whole column finder: a two-column page under a
// heading with a photo and a rule, the sparse and single-column modes, a
// skewed page and an empty one.
#include <allheaders.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "colfind_pages.h"
#include "polyblk.h"

namespace zorvangel {
namespace {

using testing_colfind::EmptyPage;
using testing_colfind::LayoutRun;
using testing_colfind::RotatedColumnPage;
using testing_colfind::TwoColumnPage;
namespace page = testing_colfind;

// Image y (down) to page y (up).
int PageY(int image_y) {
  return page::kPageHeight - image_y;
}

PolyBlockType BlockType(const BLOCK *block) {
  return block->pdblk.poly_block()->isA();
}

std::string Describe(BLOCK_LIST *blocks) {
  std::string text;
  BLOCK_IT it(blocks);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const TBOX &box = it.data()->pdblk.bounding_box();
    text += std::to_string(BlockType(it.data())) + ":(" + std::to_string(box.left()) + "," +
            std::to_string(box.bottom()) + ")-(" + std::to_string(box.right()) + "," +
            std::to_string(box.top()) + ") ";
  }
  return text;
}

TEST(ColumnFinderPage, TwoColumnsReadHeadingThenLeftThenRightWithThePhotoAnImage) {
  Image pix = TwoColumnPage(true);
  LayoutRun run(pix, 3);
  pix.destroy();
  ASSERT_TRUE(run.analysed);
  EXPECT_EQ(run.result, 0);
  SCOPED_TRACE(Describe(&run.blocks));
  EXPECT_EQ(run.blocks.length(), run.to_blocks.length());
  // Text blocks by place: 0 heading, 1 left column, 2 right column.
  std::vector<int> order;
  int image_blocks = 0;
  BLOCK_IT it(&run.blocks);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const BLOCK *block = it.data();
    const TBOX &box = block->pdblk.bounding_box();
    const PolyBlockType type = BlockType(block);
    if (PTIsImageType(type)) {
      ++image_blocks;
      // The photo's block covers the photo.
      EXPECT_LT(box.left(), page::kRightColumnX + 50);
      EXPECT_GT(box.right(), page::kRightColumnX + 850);
      EXPECT_GT(box.top(), PageY(page::kPhotoTop) - 50);
      EXPECT_LT(box.bottom(), PageY(page::kPhotoTop + page::kPhotoHeight) + 50);
      continue;
    }
    if (!PTIsTextType(type)) {
      continue;
    }
    // No text block lies on the rule alone.
    EXPECT_FALSE(box.top() < PageY(page::kRuleY) + 10 && box.bottom() > PageY(page::kRuleY) - 15)
        << "a text block on the rule";
    if (box.bottom() > PageY(page::kRuleY)) {
      order.push_back(0);
    } else if (box.right() < page::kRightColumnX - 50) {
      order.push_back(1);
    } else if (box.left() > page::kRightColumnX - 100) {
      order.push_back(2);
    } else {
      ADD_FAILURE() << "a text block across both columns";
    }
  }
  EXPECT_EQ(image_blocks, 1);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), 0);
  EXPECT_EQ(std::count(order.begin(), order.end(), 0), 1);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(order.back(), 2);
}

TEST(ColumnFinderPage, SparseTextMakesOneBlockPerTextLine) {
  Image pix = TwoColumnPage(false);
  LayoutRun run(pix, 11);
  pix.destroy();
  ASSERT_TRUE(run.analysed);
  SCOPED_TRACE(Describe(&run.blocks));
  // Every line of both columns and the heading is a partition of its own.
  EXPECT_EQ(run.to_blocks.length(), 2 * page::kColumnLines + 1);
  TO_BLOCK_IT it(&run.to_blocks);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_EQ(it.data()->row_list.length(), 1);
    // One line high: the heading's font is the largest.
    EXPECT_LT(it.data()->block->pdblk.bounding_box().height(), 70);
  }
  EXPECT_EQ(run.reskew, FCOORD(1.0f, 0.0f));
  EXPECT_EQ(run.deskew, FCOORD(1.0f, 0.0f));
}

// The automatic mode and the single-column one alike.
TEST(ColumnFinderPage, ASkewedPageIsReskewedAndItsBlocksHoldTheirText) {
  for (auto [mode, degrees] : {std::pair{3, 2.0}, {3, -2.0}, {4, 2.0}, {4, -2.0}}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << degrees << " degrees");
    Image pix = RotatedColumnPage(degrees);
    LayoutRun run(pix, mode);
    ASSERT_TRUE(run.analysed);
    // Leptonica turns clockwise for a positive angle; the page's text then
    // leans by the opposite angle in page coordinates.
    const double reskew_degrees = std::atan2(run.reskew.y(), run.reskew.x()) * 180.0 / M_PI;
    EXPECT_NEAR(reskew_degrees, -degrees, 0.5);
    EXPECT_NEAR(std::atan2(run.deskew.y(), run.deskew.x()) * 180.0 / M_PI, degrees, 0.5);
    ASSERT_FALSE(run.to_blocks.empty());
    // Block output turned the blocks back by the reskew and took every blob's
    // box from its outline again, so both are in page coordinates: each blob
    // lies in its block, on ink of the page.
    TO_BLOCK_IT it(&run.to_blocks);
    int blobs = 0;
    int on_ink = 0;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      BLOCK *block = it.data()->block;
      TBOX block_box = block->pdblk.bounding_box();
      block_box.pad(5, 5);
      BLOBNBOX_IT blob_it(&it.data()->blobs);
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        const TBOX &box = blob_it.data()->bounding_box();
        const ICOORD point((box.left() + box.right()) / 2, (box.bottom() + box.top()) / 2);
        EXPECT_TRUE(block_box.contains(point));
        ++blobs;
        // The blob's box holds ink of the page.
        Box *near = boxCreate(box.left(), page::kPageHeight - box.top(), box.width(), box.height());
        Pix *clip = pixClipRectangle(pix, near, nullptr);
        l_int32 count = 0;
        if (clip != nullptr) {
          pixCountPixels(clip, &count, nullptr);
          pixDestroy(&clip);
        }
        boxDestroy(&near);
        on_ink += count > 0 ? 1 : 0;
      }
    }
    EXPECT_GT(blobs, 500);
    EXPECT_EQ(on_ink, blobs);
    pix.destroy();
  }
}

// The text blocks of a run, with the number of blobs each holds.
std::vector<std::pair<const BLOCK *, int>> TextBlocks(LayoutRun *run) {
  std::vector<std::pair<const BLOCK *, int>> blocks;
  TO_BLOCK_IT it(&run->to_blocks);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (PTIsTextType(BlockType(it.data()->block))) {
      blocks.emplace_back(it.data()->block, it.data()->blobs.length());
    }
  }
  return blocks;
}

TEST(ColumnFinderPage, ARightToLeftPageReadsItsRightColumnFirstWithItsRuleInPlace) {
  for (bool right_to_left : {false, true}) {
    SCOPED_TRACE(right_to_left ? "right to left" : "left to right");
    Image pix = TwoColumnPage(false);
    LayoutRun run(pix, 3, right_to_left);
    pix.destroy();
    ASSERT_TRUE(run.analysed);
    SCOPED_TRACE(Describe(&run.blocks));
    // The rule under the heading is a line block where the rule is, mirrored
    // back like every other block.
    int rules = 0;
    BLOCK_IT it(&run.blocks);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      if (BlockType(it.data()) == PBT_HORZ_LINE) {
        ++rules;
        const TBOX &box = it.data()->pdblk.bounding_box();
        EXPECT_NEAR(box.left(), page::kLeftColumnX, 5);
        EXPECT_NEAR(box.right(), page::kPageWidth - page::kLeftColumnX, 5);
      }
    }
    EXPECT_EQ(rules, 1);
    // The two columns' blocks in reading order: the right one first on a
    // right-to-left page.
    std::vector<int> columns; // 1 left column, 2 right column
    for (const auto &entry : TextBlocks(&run)) {
      const BLOCK *block = entry.first;
      EXPECT_EQ(block->right_to_left(), right_to_left);
      const TBOX &box = block->pdblk.bounding_box();
      EXPECT_GE(box.left(), 0);
      if (box.bottom() < PageY(page::kRuleY)) {
        columns.push_back(box.left() > page::kRightColumnX - 100 ? 2 : 1);
      }
    }
    std::vector<int> expected = {1, 2};
    if (right_to_left) {
      expected = {2, 1};
    }
    EXPECT_EQ(columns, expected);
  }
}

TEST(ColumnFinderPage, VerticalLinesTurnThePageAndItsBlocksForRecognition) {
  Image pix = page::VerticalTextPage();
  LayoutRun run(pix, 3);
  pix.destroy();
  ASSERT_TRUE(run.analysed);
  SCOPED_TRACE(Describe(&run.blocks));
  const auto blocks = TextBlocks(&run);
  ASSERT_GE(blocks.size(), 2u);
  int columns = 0;
  for (const auto &entry : blocks) {
    // The page was turned a quarter to make its lines horizontal; blocks
    // stay in that frame, and their re-rotation takes them back to the page,
    // where a column's upright lines stand side by side: wider than tall.
    // Characters are classified turned.
    const BLOCK *block = entry.first;
    EXPECT_EQ(block->re_rotation(), FCOORD(0.0f, -1.0f));
    EXPECT_EQ(block->classify_rotation(), FCOORD(0.0f, -1.0f));
    TBOX box = block->pdblk.bounding_box();
    box.rotate(block->re_rotation());
    EXPECT_TRUE(TBOX(0, 0, page::kPageHeight, page::kPageWidth).contains(box));
    if (entry.second > 100) {
      ++columns;
      EXPECT_GT(box.width(), box.height());
    }
  }
  EXPECT_EQ(columns, 2);
}

TEST(ColumnFinderPage, LeadersRulesAndSpecksMakeNoTextBlocksOfTheirOwn) {
  struct Case {
    const char *name;
    Image pix;
  };
  const std::vector<Case> cases = {
      {"contents page", page::ContentsPage()},
      {"ruled table", page::RuledTablePage()},
      {"speckle", page::SpecklePage()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LayoutRun run(c.pix, 3);
    Image pix = c.pix;
    pix.destroy();
    ASSERT_TRUE(run.analysed);
    SCOPED_TRACE(Describe(&run.blocks));
    const auto blocks = TextBlocks(&run);
    EXPECT_FALSE(blocks.empty());
    for (const auto &entry : blocks) {
      const TBOX &box = entry.first->pdblk.bounding_box();
      // Each text block holds letters: more than a speck or two, and some
      // height.
      EXPECT_GT(entry.second, 2) << "box bottom " << box.bottom();
      EXPECT_GT(box.height(), 10) << "box bottom " << box.bottom();
    }
  }
}

TEST(ColumnFinderPage, AnEmptyPageSaysSoAndGivesNoBlocks) {
  // A page with a few specks has blobs but no text for columns.
  testing_layout::Page speck(page::kPageWidth, page::kPageHeight);
  speck.Fill(1000, 1000, 3, 3);
  speck.Fill(1400, 2000, 3, 3);
  ::testing::internal::CaptureStderr();
  LayoutRun run(speck.pix(), 3);
  const std::string log = ::testing::internal::GetCapturedStderr();
  if (run.analysed) {
    EXPECT_NE(log.find("Empty page!!"), std::string::npos) << log;
    EXPECT_EQ(run.result, 0);
  }
  EXPECT_TRUE(run.blocks.empty());
  EXPECT_TRUE(run.to_blocks.empty());
  // A blank page has no blobs at all: no finder is made.
  Image blank = EmptyPage();
  LayoutRun none(blank, 3);
  blank.destroy();
  EXPECT_TRUE(none.blocks.empty());
}

} // namespace
} // namespace zorvangel
