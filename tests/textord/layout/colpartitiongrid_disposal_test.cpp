// Whole-grid operations of the partition grid: blob retyping, deleting
// partitions by kind, joining hanging labels to their entries, rebuilding
// the grid for new page coordinates, and extracting every text partition as
// a block of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "colpartitiongrid.h"
#include "ocrblock.h"
#include "partition_grid_fixture.h"
#include "polyblk.h"

namespace zorvangel {
namespace {

using testing_grid::GridPage;
using testing_grid::LooseBlob;
using testing_grid::PartsOf;

std::vector<BLOBNBOX *> BlobsOf(ColPartition *part) {
  std::vector<BLOBNBOX *> blobs;
  BLOBNBOX_C_IT it(part->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    blobs.push_back(it.data());
  }
  return blobs;
}

// Partitions of the grid whose boxes overlap box.
size_t FoundAt(ColPartitionGrid *grid, const TBOX &box) {
  ColPartition_CLIST found;
  grid->FindOverlappingPartitions(box, nullptr, &found);
  return found.length();
}

// Frees a list of fake blobs together with their outlines, which the
// boxes do not own.
void FreeFakeBlobs(BLOBNBOX_LIST *blobs) {
  BLOBNBOX_IT it(blobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    delete it.data()->remove_cblob();
  }
  blobs->clear();
}

TEST(ColPartitionGridRetype, NoiseBlobsLeaveTextPartitionsAndEmptiedOnesGo) {
  GridPage page;
  ColPartition *all_noise = page.Line(0, 100, 200, 120, 3);
  ColPartition *mixed = page.Line(0, 300, 400, 320, 4);
  std::vector<BLOBNBOX *> noise_blobs = BlobsOf(all_noise);
  for (BLOBNBOX *blob : noise_blobs) {
    blob->set_region_type(BRT_NOISE);
  }
  std::vector<BLOBNBOX *> mixed_blobs = BlobsOf(mixed);
  mixed_blobs.back()->set_region_type(BRT_NOISE);
  mixed_blobs[0]->set_flow(BTFT_LEADER);
  mixed->set_flow(BTFT_STRONG_CHAIN);
  BLOBNBOX_LIST im_blobs;
  page.grid()->ReTypeBlobs(&im_blobs);
  EXPECT_TRUE(im_blobs.empty());

  std::vector<ColPartition *> parts = PartsOf(page.grid());
  ASSERT_EQ(parts, std::vector<ColPartition *>{mixed});
  for (BLOBNBOX *blob : noise_blobs) {
    EXPECT_EQ(blob->owner(), nullptr);
  }
  // The mixed line shrank to its text blobs and is listed by its new box.
  EXPECT_EQ(mixed->boxes_count(), 3);
  EXPECT_EQ(mixed->bounding_box().right(), mixed_blobs[2]->bounding_box().right());
  EXPECT_EQ(mixed_blobs.back()->owner(), nullptr);
  EXPECT_EQ(FoundAt(page.grid(), mixed_blobs.back()->bounding_box()), 0u);
  page.grid()->AssertNoDuplicates();
  // Flows are copied, except onto leader blobs.
  EXPECT_EQ(mixed_blobs[0]->flow(), BTFT_LEADER);
  EXPECT_EQ(mixed_blobs[1]->flow(), BTFT_STRONG_CHAIN);
  EXPECT_EQ(mixed_blobs[1]->region_type(), BRT_TEXT);
}

TEST(ColPartitionGridRetype, ImageBlobsAreCollectedAndNoisePartitionsFreeTheirFakeBlobs) {
  GridPage page;
  ColPartition *image = ColPartition::FakePartition(TBOX(100, 100, 400, 400), PBT_FLOWING_IMAGE,
                                                    BRT_RECTIMAGE, BTFT_NONTEXT);
  page.grid()->InsertBBox(true, true, image);
  BLOBNBOX *image_blob = BlobsOf(image)[0];
  // A noise partition of a real blob and a fake one.
  ColPartition *noise = page.Line(500, 500, 520, 520, 1, BRT_NOISE, BTFT_NONTEXT, PBT_NOISE);
  BLOBNBOX *real_blob = BlobsOf(noise)[0];
  BLOBNBOX *fake = new BLOBNBOX(C_BLOB::FakeBlob(TBOX(530, 500, 540, 520)));
  page.grid()->RemoveBBox(noise);
  noise->AddBox(fake);
  noise->ComputeLimits();
  noise->ClaimBoxes();
  page.grid()->InsertBBox(true, true, noise);

  BLOBNBOX_LIST im_blobs;
  BLOBNBOX_IT im_it(&im_blobs);
  BLOBNBOX *earlier = LooseBlob(0, 0, 5, 5);
  im_it.add_to_end(earlier);
  page.grid()->ReTypeBlobs(&im_blobs);

  // The image stays, its blob follows the list's first element.
  EXPECT_EQ(PartsOf(page.grid()), std::vector<ColPartition *>{image});
  ASSERT_EQ(im_blobs.length(), 2);
  im_it.move_to_first();
  EXPECT_EQ(im_it.data(), earlier);
  EXPECT_EQ(im_it.data_relative(1), image_blob);
  // The noise partition went; its real blob is left without an owner.
  EXPECT_EQ(real_blob->owner(), nullptr);
  EXPECT_EQ(real_blob->region_type(), BRT_NOISE);

  page.grid()->RemoveBBox(image);
  image->DisownBoxes();
  delete image;
  FreeFakeBlobs(&im_blobs);
}

TEST(ColPartitionGridRetypeDeathTest, AFakeNoiseBlobInATextPartitionIsABrokenInvariant) {
  GridPage page;
  ColPartition *line = page.Line(0, 100, 200, 120, 2);
  BLOBNBOX *fake = new BLOBNBOX(C_BLOB::FakeBlob(TBOX(210, 100, 220, 120)));
  fake->set_region_type(BRT_NOISE);
  page.grid()->RemoveBBox(line);
  line->AddBox(fake);
  line->ComputeLimits();
  page.grid()->InsertBBox(true, true, line);
  BLOBNBOX_LIST im_blobs;
  EXPECT_DEATH(page.grid()->ReTypeBlobs(&im_blobs), "blob->cblob\\(\\)->area\\(\\) != 0");
  page.grid()->RemoveBBox(line);
  line->RemoveBox(fake);
  page.grid()->InsertBBox(true, true, line);
  delete fake->remove_cblob();
  delete fake;
}

TEST(ColPartitionGridDelete, UnknownPartitionsAndTheirBlobsGo) {
  GridPage page;
  TO_BLOCK block;
  BLOBNBOX_IT block_it(&block.blobs);
  auto make = [&](int left, BlobRegionType type) {
    auto *part = new ColPartition(type, ICOORD(0, 1));
    for (int i = 0; i < 3; ++i) {
      BLOBNBOX *blob = LooseBlob(left + 20 * i, 100, left + 20 * i + 15, 120);
      blob->set_region_type(type);
      block_it.add_to_end(blob);
      part->AddBox(blob);
    }
    part->ComputeLimits();
    part->ClaimBoxes();
    page.grid()->InsertBBox(true, true, part);
    return part;
  };
  ColPartition *text = make(0, BRT_TEXT);
  make(200, BRT_UNKNOWN);
  make(400, BRT_UNKNOWN);
  EXPECT_EQ(block.blobs.length(), 9);
  page.grid()->DeleteUnknownParts(&block);
  EXPECT_EQ(PartsOf(page.grid()), std::vector<ColPartition *>{text});
  EXPECT_EQ(block.blobs.length(), 3);
  BLOBNBOX_IT it(&block.blobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_EQ(it.data()->owner(), text);
  }
  page.grid()->RemoveBBox(text);
  text->DisownBoxes();
  delete text;
}

// A label at the very edge of the page and one left out as noise join the
// entry lines on their baselines; a short line in a margin that prose runs
// through stays a line of its own; an empty grid is left as it is.
TEST(ColPartitionGridLabels, HangingLabelsJoinTheirEntriesAndOnlyThem) {
  const WidthCallback any_width = [](int) { return true; };
  {
    TO_BLOCK empty_block;
    BLOBNBOX *speck = LooseBlob(10, 500, 40, 530);
    BLOBNBOX_IT(&empty_block.noise_blobs).add_to_end(speck);
    GridPage empty;
    empty.grid()->MergeHangingLabels(&empty_block, any_width);
    EXPECT_TRUE(PartsOf(empty.grid()).empty());
    EXPECT_EQ(speck->owner(), nullptr);
  }
  // The block goes last: the grid's partitions still list its noise blob.
  TO_BLOCK block;
  BLOBNBOX *noise_label = LooseBlob(10, 300, 40, 330);
  noise_label->set_region_type(BRT_NOISE);
  BLOBNBOX_IT(&block.noise_blobs).add_to_end(noise_label);
  GridPage page;
  // Entries of small letters, labels of capitals.
  ColPartition *label = page.Line(0, 500, 30, 530, 2);
  ColPartition *entry = page.Line(60, 500, 900, 522, 10);
  ColPartition *noise_entry = page.Line(60, 300, 900, 322, 10);
  ColPartition *short_line = page.Line(0, 100, 30, 130, 2);
  ColPartition *short_entry = page.Line(60, 100, 900, 122, 10);
  ColPartition *prose = page.Line(0, 150, 900, 180, 10);
  const std::vector<BLOBNBOX *> label_blobs = BlobsOf(label);
  page.grid()->MergeHangingLabels(&block, any_width);

  const std::vector<ColPartition *> parts = PartsOf(page.grid());
  EXPECT_EQ(parts.size(), 5u);
  for (ColPartition *kept : {entry, noise_entry, short_line, short_entry, prose}) {
    EXPECT_NE(std::find(parts.begin(), parts.end(), kept), parts.end());
  }
  for (BLOBNBOX *blob : label_blobs) {
    EXPECT_EQ(blob->owner(), entry);
  }
  EXPECT_EQ(entry->boxes_count(), 12);
  EXPECT_EQ(entry->bounding_box().left(), 0);
  EXPECT_EQ(FoundAt(page.grid(), TBOX(0, 505, 30, 525)), 1u);
  EXPECT_EQ(noise_label->owner(), noise_entry);
  EXPECT_EQ(noise_entry->boxes_count(), 11);
  EXPECT_EQ(noise_entry->bounding_box().left(), 10);
  EXPECT_EQ(short_line->boxes_count(), 2);
  EXPECT_EQ(short_entry->boxes_count(), 10);
  page.grid()->AssertNoDuplicates();
}

// At the top of the tallest page the margin a label is checked in reaches
// past the page's last coordinate: a line of prose through it still keeps
// the short line beside it from joining the entry.
TEST(ColPartitionGridLabels, TheMarginIsCheckedAtTheTopOfTheTallestPage) {
  GridPage page(10, ICOORD(0, 0), ICOORD(1000, INT16_MAX));
  ColPartition *short_line = page.Line(0, 32700, 30, 32730, 2);
  ColPartition *entry = page.Line(60, 32700, 900, 32722, 10);
  page.Line(0, 32650, 900, 32680, 10);
  TO_BLOCK block;
  page.grid()->MergeHangingLabels(&block, [](int) { return true; });
  EXPECT_EQ(short_line->boxes_count(), 2);
  EXPECT_EQ(entry->boxes_count(), 10);
}

TEST(ColPartitionGridDelete, NonLeaderPartitionsKeepOnlyTheirLeaderBlobs) {
  GridPage page;
  ColPartition *leader = page.Line(0, 100, 200, 105, 8, BRT_TEXT, BTFT_LEADER);
  ColPartition *with_dots = page.Line(0, 200, 400, 220, 4);
  std::vector<BLOBNBOX *> dots = BlobsOf(with_dots);
  dots[1]->set_flow(BTFT_LEADER);
  dots[2]->set_flow(BTFT_LEADER);
  ColPartition *plain = page.Line(0, 300, 400, 320, 4);
  std::vector<BLOBNBOX *> plain_blobs = BlobsOf(plain);
  page.grid()->DeleteNonLeaderParts();
  std::vector<ColPartition *> parts = PartsOf(page.grid());
  EXPECT_EQ(parts, (std::vector<ColPartition *>{with_dots, leader}));
  EXPECT_EQ(leader->boxes_count(), 8);
  EXPECT_EQ(with_dots->boxes_count(), 2);
  EXPECT_EQ(with_dots->flow(), BTFT_LEADER);
  EXPECT_EQ(with_dots->bounding_box().left(), dots[1]->bounding_box().left());
  EXPECT_EQ(dots[0]->owner(), nullptr);
  for (BLOBNBOX *blob : plain_blobs) {
    EXPECT_EQ(blob->owner(), nullptr);
  }
  page.grid()->AssertNoDuplicates();
}

TEST(ColPartitionGridDelete, DeletePartsEmptiesTheGridButKeepsTheBlobs) {
  GridPage page;
  ColPartition *line = page.Line(0, 100, 200, 120);
  std::vector<BLOBNBOX *> blobs = BlobsOf(line);
  page.Line(0, 300, 400, 320);
  page.grid()->DeleteParts();
  EXPECT_TRUE(PartsOf(page.grid()).empty());
  for (BLOBNBOX *blob : blobs) {
    EXPECT_EQ(blob->owner(), nullptr);
    EXPECT_EQ(blob->bounding_box().top(), 120);
  }
}

TEST(ColPartitionGridRebuild, ReflectionMirrorsTheGridAndTwiceGivesItBack) {
  GridPage page(10, ICOORD(0, 0), ICOORD(1000, 1000));
  ColPartition *line = page.Line(100, 100, 300, 120);
  ColPartition *other = page.Line(600, 500, 900, 520);
  auto reflect = [&page]() {
    // The caller mirrors the blobs first.
    for (ColPartition *part : PartsOf(page.grid())) {
      for (BLOBNBOX *blob : BlobsOf(part)) {
        blob->reflect_box_in_y_axis();
      }
    }
    page.grid()->ReflectInYAxis();
  };
  reflect();
  EXPECT_EQ(page.grid()->bleft(), ICOORD(-1000, 0));
  EXPECT_EQ(page.grid()->tright(), ICOORD(0, 1000));
  EXPECT_EQ(line->bounding_box(), TBOX(-300, 100, -100, 120));
  EXPECT_EQ(other->bounding_box(), TBOX(-900, 500, -600, 520));
  EXPECT_EQ(FoundAt(page.grid(), TBOX(-300, 100, -100, 120)), 1u);
  // The blobs run left to right again.
  EXPECT_LT(BlobsOf(line)[0]->bounding_box().left(), BlobsOf(line)[1]->bounding_box().left());
  reflect();
  EXPECT_EQ(page.grid()->bleft(), ICOORD(0, 0));
  EXPECT_EQ(page.grid()->tright(), ICOORD(1000, 1000));
  EXPECT_EQ(line->bounding_box(), TBOX(100, 100, 300, 120));
  EXPECT_EQ(other->bounding_box(), TBOX(600, 500, 900, 520));
  page.grid()->AssertNoDuplicates();
}

TEST(ColPartitionGridRebuild, DeskewAndRecomputeBoundsRefileEveryPartition) {
  {
    GridPage page(10, ICOORD(0, 0), ICOORD(1000, 500));
    ColPartition *line = page.Line(100, 100, 300, 120);
    // A quarter turn: the caller rotates the blobs first.
    FCOORD quarter(0.0f, 1.0f);
    for (BLOBNBOX *blob : BlobsOf(line)) {
      blob->rotate(quarter);
    }
    page.grid()->Deskew(quarter);
    EXPECT_EQ(page.grid()->bleft(), ICOORD(-500, 0));
    EXPECT_EQ(page.grid()->tright(), ICOORD(0, 1000));
    EXPECT_EQ(line->bounding_box(), TBOX(-120, 100, -100, 300));
    EXPECT_EQ(FoundAt(page.grid(), TBOX(-120, 100, -100, 300)), 1u);
  }
  {
    GridPage page(10, ICOORD(0, 0), ICOORD(1000, 1000));
    ColPartition *line = page.Line(100, 100, 300, 120);
    page.grid()->RecomputeBounds(20, ICOORD(0, 0), ICOORD(2000, 1000), ICOORD(1, 10));
    EXPECT_EQ(page.grid()->gridsize(), 20);
    EXPECT_EQ(page.grid()->gridwidth(), 100);
    EXPECT_EQ(line->vertical(), ICOORD(1, 10));
    // Keys follow the new vertical: x * 10 - y at the middle height.
    EXPECT_EQ(line->left_key(), 100 * 10 - 110);
    EXPECT_EQ(FoundAt(page.grid(), line->bounding_box()), 1u);
  }
}

TEST(ColPartitionGridExtract, EachTextPartitionBecomesABlockOfOneRow) {
  GridPage page;
  page.Line(100, 800, 500, 820, 4, BRT_TEXT, BTFT_CHAIN, PBT_FLOWING_TEXT, true);
  // Vertical text 30 wide, of blobs stacked up.
  auto *vertical = new ColPartition(BRT_VERT_TEXT, ICOORD(0, 1));
  for (int i = 0; i < 3; ++i) {
    vertical->AddBox(LooseBlob(600, 300 + 40 * i, 630, 330 + 40 * i));
  }
  vertical->ComputeLimits();
  vertical->ClaimBoxes();
  page.grid()->InsertBBox(true, true, vertical);
  const float vertical_median_width = static_cast<float>(vertical->median_width());
  page.Line(100, 500, 300, 520, 2, BRT_UNKNOWN, BTFT_NONE, PBT_UNKNOWN, true);
  // No blocks: an image, an unknown partition of one blob, noise.
  page.Line(100, 100, 400, 400, 1, BRT_RECTIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE, true);
  page.Line(700, 100, 720, 120, 1, BRT_UNKNOWN, BTFT_NONE, PBT_UNKNOWN, true);
  page.Line(800, 100, 820, 120, 2, BRT_NOISE, BTFT_NONE, PBT_NOISE, true);

  BLOCK_LIST blocks;
  TO_BLOCK_LIST to_blocks;
  page.grid()->ExtractPartitionsAsBlocks(&blocks, &to_blocks);
  EXPECT_TRUE(PartsOf(page.grid()).empty());
  ASSERT_EQ(blocks.length(), 3);
  ASSERT_EQ(to_blocks.length(), 3);
  // Walk order: top row first.
  TO_BLOCK_IT it(&to_blocks);
  std::vector<TO_BLOCK *> made;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    made.push_back(it.data());
  }
  EXPECT_EQ(made[0]->block->pdblk.bounding_box(), TBOX(100, 800, 500, 820));
  EXPECT_EQ(made[0]->block->pdblk.poly_block()->isA(), PBT_FLOWING_TEXT);
  EXPECT_EQ(made[0]->line_spacing, 20.0f);
  EXPECT_EQ(made[0]->max_blob_size, 21.0f);
  EXPECT_EQ(made[1]->block->pdblk.poly_block()->isA(), PBT_FLOWING_TEXT);
  EXPECT_EQ(made[1]->block->pdblk.bounding_box(), TBOX(100, 500, 300, 520));
  // Vertical text is measured across.
  EXPECT_EQ(made[2]->block->pdblk.poly_block()->isA(), PBT_VERTICAL_TEXT);
  EXPECT_EQ(made[2]->line_spacing, 30.0f);
  EXPECT_EQ(made[2]->max_blob_size, 31.0f);
  EXPECT_EQ(made[2]->line_size, vertical_median_width);
  for (TO_BLOCK *to_block : made) {
    ASSERT_EQ(to_block->row_list.length(), 1);
    EXPECT_EQ(to_block->block->name(), std::string());
  }
  TO_ROW_IT row_it(&made[2]->row_list);
  EXPECT_EQ(row_it.data()->blob_list()->length(), 3);
}

} // namespace
} // namespace zorvangel
