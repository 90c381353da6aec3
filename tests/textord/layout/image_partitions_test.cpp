#include <allheaders.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "colpartition.h"
#include "colpartitiongrid.h"
#include "layout_fixture.h"
#include "layout_pages.h"
#include "partition_fixture.h"
#include "photo_mask.h"
#include "stop_test.h"

namespace zorvangel {
namespace {

using testing_layout::DrawDitheredPhoto;
using testing_layout::Page;
using testing_layout::ScopedParam;
using testing_partition::BlobStore;

const FCOORD kNoRotation(1.0f, 0.0f);

// A 600 x 600 page: a photo mask drawn in image coordinates, the partition
// grid over the page, and text partitions of real blobs.
class ImagePage : public ::testing::Test {
 protected:
  ~ImagePage() override {
    // The grid owns nothing: delete what it still holds.
    ColPartitionGridSearch search(&grid_);
    search.StartFullSearch();
    ColPartition *part = nullptr;
    std::vector<ColPartition *> parts;
    while ((part = search.NextFullSearch()) != nullptr) {
      search.RemoveBBox();
      parts.push_back(part);
    }
    for (ColPartition *p : parts) {
      if (p->blob_type() == BRT_RECTIMAGE || p->blob_type() == BRT_POLYIMAGE) {
        p->DeleteBoxes();
      }
      delete p;
    }
  }

  // A photo given by its page box (y up).
  void DrawPhoto(const TBOX &box) {
    mask_.Fill(box.left(), 600 - box.top(), box.width(), box.height());
  }
  // A text partition of one blob per 20 pixels over box, in the grid.
  ColPartition *AddText(const TBOX &box, BlobTextFlowType flow) {
    ColPartition *part = new ColPartition(BRT_TEXT, ICOORD(0, 1));
    for (int x = box.left(); x + 16 <= box.right(); x += 20) {
      part->AddBox(store_.Add(x, box.bottom(), x + 16, box.top()));
    }
    part->ComputeLimits();
    part->ClaimBoxes();
    part->set_flow(flow);
    grid_.InsertBBox(true, true, part);
    return part;
  }
  void AddPart(ColPartition *part) { grid_.InsertBBox(true, true, part); }
  // A noise partition of one real blob, in the grid.
  ColPartition *AddNoise(const TBOX &box) {
    ColPartition *part = store_.Part({box}, BRT_NOISE);
    part->set_flow(BTFT_NONTEXT);
    AddPart(part);
    return part;
  }
  void Find(const StopTest &stop_test = nullptr) {
    ImageFind::FindImagePartitions(mask_.pix(), kNoRotation, kNoRotation, nullptr, nullptr, nullptr,
                                   &grid_, &big_parts_, stop_test);
  }
  // The grid's partitions of one region type, in full-search order.
  std::vector<ColPartition *> Parts(BlobRegionType type) {
    std::vector<ColPartition *> found;
    ColPartitionGridSearch search(&grid_);
    search.SetUniqueReturns(true);
    search.StartFullSearch();
    ColPartition *part = nullptr;
    while ((part = search.NextFullSearch()) != nullptr) {
      if (part->blob_type() == type) {
        found.push_back(part);
      }
    }
    return found;
  }
  bool InGrid(const ColPartition *wanted) {
    ColPartitionGridSearch search(&grid_);
    search.StartFullSearch();
    ColPartition *part = nullptr;
    while ((part = search.NextFullSearch()) != nullptr) {
      if (part == wanted) {
        return true;
      }
    }
    return false;
  }

  BlobStore store_;
  Page mask_{600, 600};
  ColPartitionGrid grid_{10, ICOORD(0, 0), ICOORD(600, 600)};
  ColPartition_LIST big_parts_;
};

TEST_F(ImagePage, APhotoAloneBecomesOneRectangularImage) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  Find();
  std::vector<ColPartition *> images = Parts(BRT_RECTIMAGE);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->bounding_box(), TBOX(100, 200, 300, 400));
  EXPECT_EQ(images[0]->flow(), BTFT_NONTEXT);
  EXPECT_EQ(images[0]->type(), PBT_UNKNOWN);
  EXPECT_EQ(images[0]->boxes_count(), 1);
  EXPECT_TRUE(Parts(BRT_POLYIMAGE).empty());
}

TEST_F(ImagePage, AStrongLineAcrossCutsThePhotoIntoLinkedPieces) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  // 20 high, wider than the photo: cut 10 above and below its box.
  ColPartition *line = AddText(TBOX(40, 290, 360, 310), BTFT_STRONG_CHAIN);
  Find();
  EXPECT_TRUE(Parts(BRT_RECTIMAGE).empty());
  std::vector<ColPartition *> pieces = Parts(BRT_POLYIMAGE);
  ASSERT_EQ(pieces.size(), 2u);
  ColPartition *above = pieces[0]->bounding_box().bottom() > 300 ? pieces[0] : pieces[1];
  ColPartition *below = above == pieces[0] ? pieces[1] : pieces[0];
  EXPECT_EQ(above->bounding_box(), TBOX(100, 320, 300, 400));
  EXPECT_EQ(below->bounding_box(), TBOX(100, 200, 300, 280));
  EXPECT_EQ(above->SingletonPartner(false), below);
  EXPECT_EQ(below->SingletonPartner(true), above);
  EXPECT_EQ(line->flow(), BTFT_STRONG_CHAIN);
  EXPECT_EQ(line->blob_type(), BRT_TEXT);
}

TEST_F(ImagePage, PiecesNarrowToTheirBlackPixelsSideways) {
  // An L: a bar up the left side and a foot along the bottom.
  DrawPhoto(TBOX(100, 200, 140, 400));
  DrawPhoto(TBOX(100, 200, 300, 240));
  AddText(TBOX(40, 290, 360, 310), BTFT_STRONG_CHAIN);
  Find();
  std::vector<ColPartition *> pieces = Parts(BRT_POLYIMAGE);
  ASSERT_EQ(pieces.size(), 2u);
  ColPartition *above = pieces[0]->bounding_box().bottom() > 300 ? pieces[0] : pieces[1];
  ColPartition *below = above == pieces[0] ? pieces[1] : pieces[0];
  EXPECT_EQ(above->bounding_box(), TBOX(100, 320, 140, 400));
  // The lower piece keeps the cut edge at 280, above the foot's top (240).
  EXPECT_EQ(below->bounding_box(), TBOX(100, 200, 300, 280));
}

TEST_F(ImagePage, TextOnThePhotoStaysTextOnAnImage) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  ColPartition *caption = AddText(TBOX(140, 290, 260, 310), BTFT_STRONG_CHAIN);
  Find();
  EXPECT_EQ(caption->flow(), BTFT_IMAGE_TEXT);
  std::vector<ColPartition *> images = Parts(BRT_RECTIMAGE);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->bounding_box(), TBOX(100, 200, 300, 400));
}

TEST_F(ImagePage, TextBesideThePhotoLeavesItWhole) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  ColPartition *line = AddText(TBOX(320, 290, 560, 310), BTFT_STRONG_CHAIN);
  Find();
  std::vector<ColPartition *> images = Parts(BRT_RECTIMAGE);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->bounding_box(), TBOX(100, 200, 300, 400));
  EXPECT_EQ(line->flow(), BTFT_STRONG_CHAIN);
  EXPECT_TRUE(Parts(BRT_POLYIMAGE).empty());
}

TEST(ImagePartitionsOfAPage, ADitheredPhotoIsOneImageOrTwoPiecesAroundALine) {
  // A 300-dpi page with a dithered photo; its mask from the photo finder.
  Page page(1600, 2000);
  DrawDitheredPhoto(&page, 400, 600, 800, 600);
  Image mask = ImageFind::FindImages(page.pix(), nullptr);
  ASSERT_NE(mask, nullptr);
  // Page y of the photo: 800..1400.
  for (bool crossed : {false, true}) {
    Page photo_mask(mask.copy());
    BlobStore store;
    ColPartitionGrid grid(20, ICOORD(0, 0), ICOORD(1600, 2000));
    ColPartition *line = nullptr;
    if (crossed) {
      line = new ColPartition(BRT_TEXT, ICOORD(0, 1));
      for (int x = 300; x + 30 <= 1300; x += 40) {
        line->AddBox(store.Add(x, 1080, x + 30, 1120));
      }
      line->ComputeLimits();
      line->ClaimBoxes();
      line->set_flow(BTFT_STRONG_CHAIN);
      grid.InsertBBox(true, true, line);
    }
    ColPartition_LIST big_parts;
    ImageFind::FindImagePartitions(photo_mask.pix(), kNoRotation, kNoRotation, nullptr, nullptr,
                                   nullptr, &grid, &big_parts);
    std::vector<ColPartition *> images;
    std::vector<ColPartition *> pieces;
    ColPartitionGridSearch search(&grid);
    search.StartFullSearch();
    ColPartition *part = nullptr;
    while ((part = search.NextFullSearch()) != nullptr) {
      if (part->blob_type() == BRT_RECTIMAGE) {
        images.push_back(part);
      } else if (part->blob_type() == BRT_POLYIMAGE) {
        pieces.push_back(part);
      }
    }
    if (!crossed) {
      ASSERT_EQ(images.size(), 1u);
      EXPECT_TRUE(pieces.empty());
      EXPECT_TRUE(images[0]->bounding_box().major_overlap(TBOX(400, 800, 1200, 1400)));
    } else {
      EXPECT_TRUE(images.empty());
      ASSERT_EQ(pieces.size(), 2u);
      // Cut 20 above and below the 40-high line.
      for (ColPartition *piece : pieces) {
        const TBOX &box = piece->bounding_box();
        EXPECT_TRUE(box.bottom() >= 1140 || box.top() <= 1060);
      }
      EXPECT_TRUE(pieces[0]->SingletonPartner(true) == pieces[1] ||
                  pieces[0]->SingletonPartner(false) == pieces[1]);
    }
    ImageFind::TransferImagePartsToImageMask(kNoRotation, &grid, nullptr);
    if (line != nullptr) {
      grid.RemoveBBox(line);
      delete line;
    }
  }
  mask.destroy();
}

TEST_F(ImagePage, APhotoInsideOneTextPartitionMakesNoImage) {
  DrawPhoto(TBOX(150, 250, 270, 370));
  AddText(TBOX(100, 200, 320, 420), BTFT_CHAIN);
  Find();
  EXPECT_TRUE(Parts(BRT_RECTIMAGE).empty());
  EXPECT_TRUE(Parts(BRT_POLYIMAGE).empty());
}

TEST_F(ImagePage, SmallRectanglesAreDroppedButNotPolygonalPieces) {
  struct Case {
    int width, height;
    size_t kept;
  };
  for (const Case &c : {Case{99, 120, 0}, Case{120, 99, 0}, Case{100, 100, 1}}) {
    ImageFind::TransferImagePartsToImageMask(kNoRotation, &grid_, nullptr);
    pixClearAll(mask_.pix());
    DrawPhoto(TBOX(100, 200, 100 + c.width, 200 + c.height));
    Find();
    EXPECT_EQ(Parts(BRT_RECTIMAGE).size(), c.kept) << c.width << " x " << c.height;
  }
  // A polygonal piece far below 100 pixels stays.
  ImageFind::TransferImagePartsToImageMask(kNoRotation, &grid_, nullptr);
  pixClearAll(mask_.pix());
  DrawPhoto(TBOX(100, 200, 160, 260));
  AddText(TBOX(40, 225, 360, 235), BTFT_STRONG_CHAIN);
  Find();
  EXPECT_EQ(Parts(BRT_POLYIMAGE).size(), 2u);
}

TEST_F(ImagePage, ALoneRectangleAbsorbsANearImageButNotNoiseOrPieces) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  ColPartition *near_image = ColPartition::FakePartition(TBOX(320, 200, 420, 400), PBT_UNKNOWN,
                                                         BRT_RECTIMAGE, BTFT_NONTEXT);
  AddPart(near_image);
  ColPartition *noise = AddNoise(TBOX(100, 410, 300, 440));
  ColPartition *piece = ColPartition::FakePartition(TBOX(100, 160, 300, 190), PBT_UNKNOWN,
                                                    BRT_POLYIMAGE, BTFT_NONTEXT);
  AddPart(piece);
  Find();
  std::vector<ColPartition *> images = Parts(BRT_RECTIMAGE);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->bounding_box(), TBOX(100, 200, 420, 400));
  EXPECT_TRUE(InGrid(noise));
  EXPECT_TRUE(InGrid(piece));
}

// Images of 20 x 20 whose squared gap to the photo equals their area merge;
// one pixel further they stay (and go as too small). The grid's cells are
// 10 wide, so the ones at a gap of 20 start a cell beyond one that a search
// a pixel short reaches.
TEST_F(ImagePage, AnImageMergesAtAGapAsLongAsItsSide) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  for (const TBOX &box : {TBOX(320, 290, 340, 310), TBOX(190, 420, 210, 440),
                          TBOX(59, 290, 79, 310), TBOX(190, 159, 210, 179)}) {
    AddPart(ColPartition::FakePartition(box, PBT_UNKNOWN, BRT_RECTIMAGE, BTFT_NONTEXT));
  }
  Find();
  std::vector<ColPartition *> images = Parts(BRT_RECTIMAGE);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->bounding_box(), TBOX(100, 200, 340, 440));
}

// Specks inside an image that already spans most of the page leave it as it
// was; one just outside its edge, the last component, still stretches it.
class SpecksOnAPageImage : public ImagePage, public ::testing::WithParamInterface<bool> {};

TEST_P(SpecksOnAPageImage, LeaveItWholeUnlessOneLiesBeside) {
  const bool speck_beside = GetParam();
  AddPart(ColPartition::FakePartition(TBOX(50, 50, 550, 550), PBT_UNKNOWN, BRT_RECTIMAGE,
                                      BTFT_NONTEXT));
  // A small image inside goes with the first speck's merge.
  AddPart(ColPartition::FakePartition(TBOX(400, 100, 420, 110), PBT_UNKNOWN, BRT_RECTIMAGE,
                                      BTFT_NONTEXT));
  for (int y = 500; y >= 300; y -= 40) {
    for (int x = 100; x <= 500; x += 50) {
      DrawPhoto(TBOX(x, y, x + 4, y + 4));
    }
  }
  if (speck_beside) {
    // Lowest on the page, so the last component: 2 pixels off the edge.
    DrawPhoto(TBOX(552, 52, 556, 56));
  }
  Find();
  std::vector<ColPartition *> images = Parts(BRT_RECTIMAGE);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->bounding_box(),
            speck_beside ? TBOX(50, 50, 556, 550) : TBOX(50, 50, 550, 550));
  EXPECT_EQ(images[0]->flow(), BTFT_NONTEXT);
  EXPECT_EQ(images[0]->boxes_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(BesideOrNot, SpecksOnAPageImage, ::testing::Bool());

// Specks inside a page-wide image among noise partitions: the grid ends as
// the plain merging loop leaves it, in every cell's order. The loop's debug
// level takes the plain way.
struct SpeckledImagePage : ImagePage {
  using ImagePage::AddPart;
  using ImagePage::AddText;
  using ImagePage::DrawPhoto;
  using ImagePage::Find;
  using ImagePage::InGrid;
  using ImagePage::Parts;
  void TestBody() override {}
  // Every cell's partitions in walk order, by box, type, flow and the
  // number of partners above and below.
  std::vector<std::vector<int>> Cells() {
    std::vector<std::vector<int>> cells;
    ColPartitionGridSearch search(&grid_);
    search.StartFullSearch();
    ColPartition *part = nullptr;
    while ((part = search.NextFullSearch()) != nullptr) {
      const TBOX &box = part->bounding_box();
      cells.push_back({search.GridX(), search.GridY(), box.left(), box.bottom(), box.right(),
                       box.top(), part->blob_type(), part->flow(), part->upper_partners()->length(),
                       part->lower_partners()->length()});
    }
    return cells;
  }
  void Draw(bool twin) {
    AddPart(ColPartition::FakePartition(TBOX(50, 50, 550, 550), PBT_UNKNOWN, BRT_RECTIMAGE,
                                        BTFT_NONTEXT));
    for (int y = 60; y <= 540; y += 60) {
      AddNoise(TBOX(30 + y / 2, y, 34 + y / 2, y + 4));
    }
    if (twin) {
      // Noise of the very box the image ends with, before it in its cells.
      AddNoise(TBOX(50, 50, 556, 550));
    }
    for (int y = 500; y >= 100; y -= 40) {
      for (int x = 100; x <= 500; x += 50) {
        DrawPhoto(TBOX(x, y, x + 4, y + 4));
      }
    }
    // One speck just outside, met midway, stretches the image.
    DrawPhoto(TBOX(552, 300, 556, 304));
  }
};

// Finds the images of the page that draw makes on *quick, and on a page of
// its own the plain way (the merging loop's debug level, its trace
// dropped); true when every cell of the two ends the same and the stop
// test was asked as often.
bool EndsAsThePlainLoop(const std::function<void(SpeckledImagePage *)> &draw,
                        SpeckledImagePage *quick) {
  int quick_asks = 0;
  draw(quick);
  quick->Find([&quick_asks] {
    ++quick_asks;
    return false;
  });
  int plain_asks = 0;
  SpeckledImagePage plain;
  draw(&plain);
  {
    ScopedParam<IntParam, int> show(textord_tabfind_show_images, 2);
    testing::internal::CaptureStderr();
    plain.Find([&plain_asks] {
      ++plain_asks;
      return false;
    });
    testing::internal::GetCapturedStderr();
  }
  return quick->Cells() == plain.Cells() && quick_asks == plain_asks;
}

TEST(ImagePartitionsOfAPage, SpecksInAnImageAmongNoiseEndAsThePlainLoopLeavesThem) {
  for (bool twin : {false, true}) {
    SCOPED_TRACE(twin ? "with a twin" : "without a twin");
    SpeckledImagePage quick;
    quick.Draw(twin);
    quick.Find();
    SpeckledImagePage plain;
    plain.Draw(twin);
    {
      ScopedParam<IntParam, int> show(textord_tabfind_show_images, 2);
      plain.Find();
    }
    const std::vector<std::vector<int>> cells = quick.Cells();
    EXPECT_EQ(cells, plain.Cells());
    const std::vector<ColPartition *> images = quick.Parts(BRT_RECTIMAGE);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->bounding_box(), TBOX(50, 50, 556, 550));
  }
}

// Random pages of an image, specks inside it and near it, other images,
// and text that bounds how far each speck may look: every cell ends as the
// plain merging loop leaves it.
TEST(ImagePartitionsOfAPage, RandomSpeckledPagesEndAsThePlainLoopLeavesThem) {
  std::mt19937 random(6117);
  auto pick = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
  };
  for (int round = 0; round < 400; ++round) {
    const uint32_t seed = random();
    auto draw = [seed, &pick, &random](SpeckledImagePage *page) {
      random.seed(seed);
      const TBOX image(pick(40, 200), pick(40, 200), pick(300, 520), pick(300, 520));
      page->AddPart(ColPartition::FakePartition(image, PBT_UNKNOWN, BRT_RECTIMAGE, BTFT_NONTEXT));
      for (int i = pick(0, 4); i > 0; --i) {
        // Often just beyond an edge of the image.
        const int x = pick(0, 1) ? pick(0, 560) : image.right() + pick(1, 6);
        const int y = pick(0, 1) ? pick(0, 560) : image.top() + pick(1, 6);
        page->AddPart(ColPartition::FakePartition(TBOX(x, y, x + pick(4, 40), y + pick(4, 40)),
                                                  PBT_UNKNOWN, BRT_RECTIMAGE, BTFT_NONTEXT));
      }
      for (int i = pick(0, 3); i > 0; --i) {
        const int x = pick(0, 500);
        const int y = pick(0, 580);
        page->AddText(TBOX(x, y, x + pick(40, 100), y + 12),
                      pick(0, 1) == 0 ? BTFT_STRONG_CHAIN : BTFT_NEIGHBOURS);
      }
      for (int i = pick(2, 12); i > 0; --i) {
        // Mostly inside the image, now and then astride its edge or outside.
        const int x = pick(image.left() - 8, image.right() + 4);
        const int y = pick(image.bottom() - 8, image.top() + 4);
        page->DrawPhoto(TBOX(x, y, x + pick(2, 6), y + pick(2, 6)));
      }
    };
    SpeckledImagePage quick;
    ASSERT_TRUE(EndsAsThePlainLoop(draw, &quick)) << "round " << round;
  }
}

// Random pages of photos with big images and weak text partitions around
// them, some further than the merge search walks the grid (two cells) but
// big enough to merge from there, some at equal gaps on two sides, and
// specks: every cell ends as the plain merging loop leaves it.
TEST(ImagePartitionsOfAPage, BigPartsFarFromAPhotoEndAsThePlainLoopLeavesThem) {
  std::mt19937 random(8117);
  auto pick = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
  };
  int far_merges = 0;
  for (int round = 0; round < 300; ++round) {
    const uint32_t seed = random();
    std::vector<ColPartition *> far_parts;
    auto draw = [seed, &pick, &random, &far_parts](SpeckledImagePage *page) {
      random.seed(seed);
      far_parts.clear();
      const TBOX photo(pick(150, 250), pick(150, 250), pick(330, 430), pick(330, 430));
      page->DrawPhoto(photo);
      // The same gap to the left and right now and then.
      const int gap = pick(21, 90);
      for (int i = pick(1, 4); i > 0; --i) {
        const int side = pick(40, 120);
        const int gap_here = pick(0, 1) ? gap : pick(1, 90);
        int x = photo.right() + gap_here;
        int y = pick(photo.bottom() - 40, photo.top());
        switch (pick(0, 3)) {
          case 0:
            x = photo.left() - gap_here - side;
            break;
          case 1:
            x = pick(photo.left() - 40, photo.right());
            y = photo.top() + gap_here;
            break;
          case 2:
            x = pick(photo.left() - 40, photo.right());
            y = photo.bottom() - gap_here - side;
            break;
          default:
            break;
        }
        const TBOX box(std::max(x, 0), std::max(y, 0), std::min(x + side, 600),
                       std::min(y + side, 600));
        ColPartition *part = nullptr;
        if (pick(0, 2) == 0) {
          part = page->AddText(box, BTFT_NEIGHBOURS);
        } else {
          part = ColPartition::FakePartition(box, PBT_UNKNOWN, BRT_RECTIMAGE, BTFT_NONTEXT);
          page->AddPart(part);
        }
        if (gap_here > 20) {
          far_parts.push_back(part);
        }
      }
      for (int i = pick(0, 20); i > 0; --i) {
        const int x = pick(photo.left() - 60, photo.right() + 60);
        const int y = pick(photo.bottom() - 60, photo.top() + 60);
        page->DrawPhoto(TBOX(x, y, x + pick(2, 6), y + pick(2, 6)));
      }
    };
    SpeckledImagePage quick;
    ASSERT_TRUE(EndsAsThePlainLoop(draw, &quick)) << "round " << round;
    for (ColPartition *part : far_parts) {
      far_merges += quick.InGrid(part) ? 0 : 1;
    }
  }
  // The far ones do merge, often.
  EXPECT_GT(far_merges, 100);
}

// Random pages where a hollow photo frame, met first, grows into a big
// image that later specks inside it merge into; text of chain flow bounds
// how far each may look, so some specks stay beside it or inside it
// unmerged, and a strong line cuts others into pieces inside it: every
// cell ends as the plain merging loop leaves it.
TEST(ImagePartitionsOfAPage, SpecksInsideASettledFrameEndAsThePlainLoopLeavesThem) {
  std::mt19937 random(4423);
  auto pick = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
  };
  int kept_whole = 0;
  for (int round = 0; round < 300; ++round) {
    const uint32_t seed = random();
    auto draw = [seed, &pick, &random](SpeckledImagePage *page) {
      random.seed(seed);
      const TBOX frame(pick(20, 120), pick(20, 120), pick(360, 580), pick(360, 560));
      // The frame's top edge is the mask's first row, so it is met first.
      const int side = pick(3, 8);
      page->DrawPhoto(TBOX(frame.left(), frame.top() - side, frame.right(), frame.top()));
      page->DrawPhoto(TBOX(frame.left(), frame.bottom(), frame.right(), frame.bottom() + side));
      page->DrawPhoto(TBOX(frame.left(), frame.bottom(), frame.left() + side, frame.top()));
      page->DrawPhoto(TBOX(frame.right() - side, frame.bottom(), frame.right(), frame.top()));
      for (int i = pick(0, 3); i > 0; --i) {
        const int x = pick(0, 500);
        const int y = pick(0, 570);
        page->AddText(TBOX(x, y, x + pick(40, 140), y + pick(10, 16)),
                      pick(0, 2) == 0 ? BTFT_CHAIN : BTFT_NEIGHBOURS);
      }
      if (pick(0, 2) == 0) {
        // A strong line across the inside cuts the blots under it.
        const int y = pick(frame.bottom() + 20, frame.top() - 40);
        page->AddText(TBOX(frame.left() + side + 4, y, frame.right() - side - 4, y + 12),
                      BTFT_STRONG_CHAIN);
        for (int x = frame.left() + 30; x + 20 < frame.right(); x += pick(40, 120)) {
          page->DrawPhoto(TBOX(x, y - 10, x + pick(8, 20), y + 22));
        }
      }
      if (frame.width() > 300 && frame.height() > 300 && pick(0, 1) == 0) {
        // A blot big enough to stay, whose text-free box text across the
        // frame's edge keeps from reaching the whole frame.
        const int x = pick(frame.left() + side + 2, frame.left() + 60);
        const int y = pick(frame.bottom() + side + 2, frame.top() - side - 130);
        page->DrawPhoto(TBOX(x, y, x + pick(100, 120), y + pick(100, 120)));
        page->AddText(TBOX(frame.left() - 30, y + 40, x - 2, y + 52), BTFT_CHAIN);
      }
      for (int i = pick(20, 60); i > 0; --i) {
        // Mostly inside the frame, now and then beside it.
        const int x = pick(frame.left() - 10, frame.right() + 6);
        const int y = pick(frame.bottom() - 10, frame.top() + 6);
        page->DrawPhoto(TBOX(x, y, x + pick(2, 5), y + pick(2, 5)));
      }
    };
    SpeckledImagePage quick;
    ASSERT_TRUE(EndsAsThePlainLoop(draw, &quick)) << "round " << round;
    for (ColPartition *image : quick.Parts(BRT_RECTIMAGE)) {
      kept_whole += image->bounding_box().width() > 200 ? 1 : 0;
    }
  }
  // The pages do make the big images the specks merge into.
  EXPECT_GT(kept_whole, 100);
}

TEST_F(ImagePage, TextBetweenStopsTheMerge) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  ColPartition *near_image = ColPartition::FakePartition(TBOX(320, 200, 420, 400), PBT_UNKNOWN,
                                                         BRT_RECTIMAGE, BTFT_NONTEXT);
  AddPart(near_image);
  // A text column in the gap bounds the text-free box on the right.
  AddText(TBOX(302, 200, 318, 400), BTFT_CHAIN);
  Find();
  std::vector<ColPartition *> images = Parts(BRT_RECTIMAGE);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_TRUE(InGrid(near_image));
}

TEST_F(ImagePage, AFarImageIsNotMerged) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  // Gap 150: 150 squared is above the small image's area of 100 x 100.
  ColPartition *far_image = ColPartition::FakePartition(TBOX(450, 200, 550, 300), PBT_UNKNOWN,
                                                        BRT_RECTIMAGE, BTFT_NONTEXT);
  AddPart(far_image);
  Find();
  EXPECT_EQ(Parts(BRT_RECTIMAGE).size(), 2u);
  EXPECT_TRUE(InGrid(far_image));
}

TEST_F(ImagePage, WeakTextUnderAnImageBecomesNoise) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  AddText(TBOX(40, 290, 360, 310), BTFT_STRONG_CHAIN);
  // Weak text inside the upper piece stays in the grid as noise.
  ColPartition *weak = AddText(TBOX(120, 340, 200, 360), BTFT_NEIGHBOURS);
  // Weak text half under the lower piece, half outside the image box, stays.
  ColPartition *outside = AddText(TBOX(260, 230, 340, 250), BTFT_NEIGHBOURS);
  // A big partition inside the image goes; the big list owns it.
  BLOBNBOX *big_blob = store_.Add(150, 210, 250, 270);
  ColPartition::MakeBigPartition(big_blob, &big_parts_);
  ASSERT_EQ(big_parts_.length(), 1);
  Find();
  EXPECT_EQ(weak->blob_type(), BRT_NOISE);
  EXPECT_EQ(weak->flow(), BTFT_NONTEXT);
  EXPECT_TRUE(InGrid(weak));
  BLOBNBOX_C_IT blob_it(weak->boxes());
  EXPECT_EQ(blob_it.data()->region_type(), BRT_NOISE);
  EXPECT_EQ(outside->blob_type(), BRT_TEXT);
  EXPECT_EQ(big_parts_.length(), 0);
  EXPECT_EQ(big_blob->region_type(), BRT_NOISE);
  EXPECT_EQ(big_blob->owner(), nullptr);
}

TEST_F(ImagePage, WeakTextInsideALoneRectangleIsSwallowed) {
  DrawPhoto(TBOX(100, 200, 300, 400));
  ColPartition *weak = AddText(TBOX(120, 340, 200, 360), BTFT_NEIGHBOURS);
  BLOBNBOX_C_IT blob_it(weak->boxes());
  BLOBNBOX *blob = blob_it.data();
  Find();
  EXPECT_FALSE(InGrid(weak));
  EXPECT_EQ(blob->owner(), nullptr);
  EXPECT_EQ(blob->region_type(), BRT_NOISE);
  EXPECT_EQ(Parts(BRT_RECTIMAGE).size(), 1u);
}

TEST_F(ImagePage, AnEmptyMaskAddsNothing) {
  ColPartition *line = AddText(TBOX(40, 290, 360, 310), BTFT_STRONG_CHAIN);
  Find();
  EXPECT_TRUE(InGrid(line));
  EXPECT_TRUE(Parts(BRT_RECTIMAGE).empty());
  EXPECT_TRUE(Parts(BRT_POLYIMAGE).empty());
}

TEST_F(ImagePage, TransferPaintsImagesAndLoneNoiseAndEmptiesTheGrid) {
  ColPartition *image = ColPartition::FakePartition(TBOX(100, 100, 200, 200), PBT_UNKNOWN,
                                                    BRT_RECTIMAGE, BTFT_NONTEXT);
  AddPart(image);
  AddNoise(TBOX(300, 300, 320, 320));
  AddNoise(TBOX(400, 400, 420, 420));
  // Touches the noise above and the image's right edge.
  ColPartition *text = AddText(TBOX(420, 380, 480, 400), BTFT_CHAIN);
  ColPartition *text2 = AddText(TBOX(200, 140, 260, 160), BTFT_STRONG_CHAIN);
  // Text within 4 pixels keeps the noise box its own size.
  AddNoise(TBOX(500, 100, 520, 120));
  AddText(TBOX(523, 100, 543, 120), BTFT_CHAIN);
  Page painted(600, 600);
  ImageFind::TransferImagePartsToImageMask(kNoRotation, &grid_, painted.pix());
  // The image's own box, text beside it or not: image rows 400..499.
  EXPECT_EQ(painted.CountIn(100, 400, 100, 100), 100 * 100);
  // Lone noise grows by 4 on every side.
  EXPECT_EQ(painted.CountIn(296, 276, 28, 28), 28 * 28);
  // Noise touching text is not painted at all; noise near text keeps its
  // box.
  EXPECT_EQ(painted.CountIn(390, 170, 40, 40), 0);
  EXPECT_EQ(painted.CountIn(500, 480, 20, 20), 20 * 20);
  EXPECT_EQ(painted.Count(), 100 * 100 + 28 * 28 + 20 * 20);
  EXPECT_TRUE(Parts(BRT_RECTIMAGE).empty());
  EXPECT_TRUE(Parts(BRT_NOISE).empty());
  EXPECT_TRUE(InGrid(text));
  EXPECT_TRUE(InGrid(text2));
}

TEST_F(ImagePage, TransferWithoutAMaskStillDiscards) {
  ColPartition *weak = AddText(TBOX(120, 340, 200, 360), BTFT_NEIGHBOURS);
  weak->set_blob_type(BRT_NOISE);
  BLOBNBOX_C_IT blob_it(weak->boxes());
  BLOBNBOX *blob = blob_it.data();
  AddPart(ColPartition::FakePartition(TBOX(100, 100, 200, 200), PBT_UNKNOWN, BRT_RECTIMAGE,
                                      BTFT_NONTEXT));
  ImageFind::TransferImagePartsToImageMask(kNoRotation, &grid_, nullptr);
  EXPECT_FALSE(InGrid(weak));
  EXPECT_TRUE(Parts(BRT_RECTIMAGE).empty());
  EXPECT_EQ(blob->owner(), nullptr);
  EXPECT_EQ(blob->region_type(), BRT_NOISE);
}

TEST(ImageComponents, NearlyRectangularComponentsBecomeFullRectangles) {
  Page mask(400, 400);
  // A 100 x 80 block with a ragged top (a short stub above it) and a thin
  // whisker on its right.
  mask.Fill(50, 60, 100, 80);
  mask.Fill(60, 55, 5, 5);
  mask.Fill(150, 100, 3, 2);
  // An L, which is no rectangle.
  mask.Fill(200, 200, 20, 150);
  mask.Fill(200, 330, 150, 20);
  Boxa *boxa = nullptr;
  Pixa *pixa = nullptr;
  ImageFind::ConnCompAndRectangularize(mask.pix(), nullptr, &boxa, &pixa);
  ASSERT_NE(boxa, nullptr);
  ASSERT_NE(pixa, nullptr);
  ASSERT_EQ(boxaGetCount(boxa), 2);
  for (int i = 0; i < 2; ++i) {
    l_int32 x, y, w, h;
    boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
    Pix *pix = pixaGetPix(pixa, i, L_CLONE);
    l_int32 count = 0;
    pixCountPixels(pix, &count, nullptr);
    if (x < 100) {
      EXPECT_EQ(x, 50);
      EXPECT_EQ(y, 60);
      EXPECT_EQ(w, 100);
      EXPECT_EQ(h, 80);
      EXPECT_EQ(count, 100 * 80);
    } else {
      EXPECT_EQ(w, 150);
      EXPECT_EQ(h, 150);
      EXPECT_EQ(count, 20 * 150 + 150 * 20 - 20 * 20);
    }
    pixDestroy(&pix);
  }
  boxaDestroy(&boxa);
  pixaDestroy(&pixa);
}

TEST(ImageComponents, ShrinkingMovesOnlyTheSides) {
  // The component image covers page box (100,100)->(300,300); its only
  // foreground is a 20 x 10 patch at image (50, 60).
  Page component(200, 200);
  component.Fill(50, 60, 20, 10);
  TBOX im_box(100, 100, 300, 300);
  TBOX slice(100, 150, 300, 280);
  ImageFind::AttemptToShrinkBox(kNoRotation, kNoRotation, im_box, component.pix(), &slice);
  EXPECT_EQ(slice, TBOX(150, 150, 170, 280));
  // A slice without foreground is left as it was.
  TBOX empty(250, 100, 300, 120);
  ImageFind::AttemptToShrinkBox(kNoRotation, kNoRotation, im_box, component.pix(), &empty);
  EXPECT_EQ(empty, TBOX(250, 100, 300, 120));
}

TEST(ImageComponents, WeakPartsMustLieInsideAndMostlyUnderTheImage) {
  BlobStore store;
  ColPartition_LIST image_parts;
  ColPartition_IT it(&image_parts);
  it.add_to_end(
      ColPartition::FakePartition(TBOX(0, 0, 100, 50), PBT_UNKNOWN, BRT_POLYIMAGE, BTFT_NONTEXT));
  TBOX im_box(0, 0, 100, 100);
  struct Case {
    TBOX box;
    BlobTextFlowType flow;
    bool weak;
  };
  for (const Case &c : {
           Case{TBOX(10, 10, 30, 30), BTFT_CHAIN, true},         // All under.
           Case{TBOX(10, 10, 30, 30), BTFT_STRONG_CHAIN, false}, // Strong.
           Case{TBOX(10, 40, 30, 70), BTFT_NEIGHBOURS, false},   // A third under.
           Case{TBOX(10, 30, 30, 51), BTFT_NONE, true},          // 20 of 21 rows.
           Case{TBOX(10, 25, 30, 75), BTFT_NONE, false},         // Exactly half.
           Case{TBOX(90, 10, 110, 30), BTFT_NONTEXT, false},     // Sticks out.
       }) {
    ColPartition *part = store.Part({c.box});
    part->set_flow(c.flow);
    EXPECT_EQ(ImageFind::TestWeakIntersectedPart(im_box, &image_parts, part), c.weak)
        << c.box.left() << "," << c.box.bottom() << " flow " << c.flow;
    delete part;
  }
  it.move_to_first();
  ColPartition *image = it.extract();
  image->DeleteBoxes();
  delete image;
}

TEST_F(ImagePage, DebugOutputGoesToTheCollection) {
  ScopedParam<IntParam, int> show(textord_tabfind_show_images, 2);
  DrawPhoto(TBOX(100, 200, 300, 400));
  DebugPixa pixa;
  ImageFind::FindImagePartitions(mask_.pix(), kNoRotation, kNoRotation, nullptr, nullptr, &pixa,
                                 &grid_, &big_parts_);
  EXPECT_EQ(Parts(BRT_RECTIMAGE).size(), 1u);
}

} // namespace
} // namespace zorvangel
