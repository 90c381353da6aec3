#include "blobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <leptonica/allheaders.h>

#include "linlsq.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "outline_builder.h"
#include "stepblob.h"
#include "werd.h"

namespace zorvangel {
namespace {

// A new polygon of the rectangle, counter-clockwise from the bottom-left.
ZORVLINE *MakeRectLine(int left, int bottom, int right, int top) {
  auto l = static_cast<int16_t>(left);
  auto b = static_cast<int16_t>(bottom);
  auto r = static_cast<int16_t>(right);
  auto t = static_cast<int16_t>(top);
  return ZORVLINE::BuildFromOutlineList(
      MakeRing({TPOINT(l, b), TPOINT(r, b), TPOINT(r, t), TPOINT(l, t)})[0]);
}

// A new blob holding the given polygons in order.
TBLOB *MakeBlob(const std::vector<ZORVLINE *> &lines) {
  auto *blob = new TBLOB;
  ZORVLINE **tail = &blob->outlines;
  for (ZORVLINE *line : lines) {
    *tail = line;
    tail = &line->next;
  }
  return blob;
}

std::vector<TBOX> LineBoxes(const TBLOB &blob) {
  std::vector<TBOX> boxes;
  for (ZORVLINE *line = blob.outlines; line != nullptr; line = line->next) {
    boxes.push_back(line->bounding_box());
  }
  return boxes;
}

TEST(TPointTest, IsCrossed) {
  EXPECT_TRUE(TPOINT::IsCrossed(TPOINT(0, 0), TPOINT(10, 10), TPOINT(0, 10), TPOINT(10, 0)));
  // Meeting at an end point, collinear or apart: no crossing.
  EXPECT_FALSE(TPOINT::IsCrossed(TPOINT(0, 0), TPOINT(5, 5), TPOINT(5, 5), TPOINT(10, 0)));
  EXPECT_FALSE(TPOINT::IsCrossed(TPOINT(0, 0), TPOINT(5, 0), TPOINT(6, 0), TPOINT(9, 0)));
  EXPECT_FALSE(TPOINT::IsCrossed(TPOINT(0, 0), TPOINT(1, 1), TPOINT(5, 0), TPOINT(5, 10)));
  EXPECT_EQ(TPOINT(7, -3) / 2, TPOINT(3, -1));
}

TEST(ZorvLineTest, BuildCopyAndTransforms) {
  std::unique_ptr<ZORVLINE> line(MakeRectLine(0, 0, 10, 4));
  EXPECT_EQ(line->bounding_box(), TBOX(0, 0, 10, 4));
  EXPECT_EQ(line->start, TPOINT(0, 0));
  EXPECT_EQ(line->loop->vec, TPOINT(10, 0));
  ZORVLINE copy(*line);
  EXPECT_NE(copy.loop, line->loop);
  EXPECT_EQ(copy.loop->next->pos, TPOINT(10, 0));
  EXPECT_EQ(copy.loop->prev->pos, TPOINT(0, 4));
  EXPECT_EQ(copy.next, nullptr);
  copy.Move(ICOORD(5, -2));
  EXPECT_EQ(copy.bounding_box(), TBOX(5, -2, 15, 2));
  EXPECT_EQ(line->bounding_box(), TBOX(0, 0, 10, 4));
  copy.Scale(0.5f);
  EXPECT_EQ(copy.bounding_box(), TBOX(3, -1, 8, 1));
  line->Rotate(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(line->bounding_box(), TBOX(-4, 0, 0, 10));
  int min_xp = 0;
  int max_xp = 0;
  line->MinMaxCrossProduct(TPOINT(0, 1), &min_xp, &max_xp);
  EXPECT_EQ(min_xp, -4);
  EXPECT_EQ(max_xp, 0);
}

TEST(ZorvLineTest, HiddenEdgesDoNotCountForTheBox) {
  std::unique_ptr<ZORVLINE> line(ZORVLINE::BuildFromOutlineList(
      MakeRing({TPOINT(0, 0), TPOINT(10, 0), TPOINT(20, 5), TPOINT(10, 10), TPOINT(0, 10)})[0]));
  EXPECT_EQ(line->bounding_box(), TBOX(0, 0, 20, 10));
  // Both edges at (20, 5) hidden: that vertex no longer counts.
  line->loop->next->Hide();
  line->loop->next->next->Hide();
  line->ComputeBoundingBox();
  EXPECT_EQ(line->bounding_box(), TBOX(0, 0, 10, 10));
  // The walk starts after the hidden edges.
  EXPECT_EQ(line->FindBestStartPt(), line->loop->next->next->next);
}

TEST(ZorvLineTest, FindBestStartPtPrefersASourceChange) {
  C_OUTLINE *a = reinterpret_cast<C_OUTLINE *>(0x10);
  C_OUTLINE *b = reinterpret_cast<C_OUTLINE *>(0x20);
  EDGEPT *ring = MakeRing({TPOINT(0, 0), TPOINT(5, 0), TPOINT(5, 5), TPOINT(0, 5)})[0];
  ring->source_outline = a;
  ring->start_step = 7;
  ring->next->source_outline = a;
  ring->next->start_step = 9;
  ring->next->next->source_outline = b;
  ring->next->next->start_step = 2;
  ring->prev->source_outline = b;
  ring->prev->start_step = 4;
  ZORVLINE line;
  line.loop = ring;
  EXPECT_EQ(line.FindBestStartPt(), ring); // the predecessor's source differs
  ring->prev->source_outline = a;
  ring->next->next->source_outline = a;
  // One source all round: the smallest start step.
  EXPECT_EQ(line.FindBestStartPt(), ring->next->next);
  ZORVLINE empty;
  EXPECT_EQ(empty.FindBestStartPt(), nullptr);
}

TEST(TBlobTest, PolygonalCopyOfABlobWithAHole) {
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(0, 0, 20, 20));
  it.add_to_end(MakeRect(5, 5, 15, 15, true));
  C_BLOB cblob(&list);
  std::unique_ptr<TBLOB> blob(TBLOB::PolygonalCopy(false, &cblob));
  ASSERT_EQ(blob->NumOutlines(), 2);
  EXPECT_FALSE(blob->outlines->is_hole);
  EXPECT_TRUE(blob->outlines->next->is_hole);
  EXPECT_EQ(blob->bounding_box(), TBOX(0, 0, 20, 20));
  EXPECT_EQ(blob->outlines->next->bounding_box(), TBOX(5, 5, 15, 15));
  // Deep copies are independent.
  TBLOB copy(*blob);
  copy.Move(ICOORD(100, 0));
  EXPECT_EQ(copy.bounding_box(), TBOX(100, 0, 120, 20));
  EXPECT_EQ(blob->bounding_box(), TBOX(0, 0, 20, 20));
}

TEST(TBlobTest, FakeOutlinesGiveNoPolygonsAndTheOriginBox) {
  std::unique_ptr<C_BLOB> fake(C_BLOB::FakeBlob(TBOX(10, 10, 20, 20)));
  std::unique_ptr<TBLOB> blob(TBLOB::PolygonalCopy(true, fake.get()));
  EXPECT_EQ(blob->outlines, nullptr);
  EXPECT_EQ(blob->bounding_box(), TBOX(0, 0, 0, 0));
  TWERD word;
  word.blobs.push_back(blob.release());
  word.blobs.push_back(MakeBlob({MakeRectLine(10, 10, 20, 20)}));
  EXPECT_EQ(word.bounding_box(), TBOX(0, 0, 20, 20));
}

TEST(TBlobTest, DivisibleBlobs) {
  TPOINT location(99, 99);
  std::unique_ptr<TBLOB> single(MakeBlob({MakeRectLine(0, 0, 10, 10)}));
  EXPECT_FALSE(divisible_blob(single.get(), false, &location));
  // An outer polygon with a hole: holes do not count.
  std::unique_ptr<TBLOB> ring(MakeBlob({MakeRectLine(0, 0, 10, 10), MakeRectLine(3, 3, 7, 7)}));
  ring->outlines->next->is_hole = true;
  EXPECT_FALSE(divisible_blob(ring.get(), false, &location));
  EXPECT_EQ(location, TPOINT(99, 99));
  // Two dots side by side, 10 units apart.
  std::unique_ptr<TBLOB> dots(MakeBlob({MakeRectLine(0, 0, 2, 2), MakeRectLine(12, 0, 14, 2)}));
  EXPECT_TRUE(divisible_blob(dots.get(), false, &location));
  EXPECT_EQ(location, TPOINT(7, 1));
  // Stacked vertically: not divisible upright.
  std::unique_ptr<TBLOB> stacked(MakeBlob({MakeRectLine(0, 0, 4, 4), MakeRectLine(0, 10, 4, 14)}));
  EXPECT_FALSE(divisible_blob(stacked.get(), false, &location));
}

TEST(TBlobTest, DivideBlobsByLocation) {
  std::unique_ptr<TBLOB> blob(
      MakeBlob({MakeRectLine(0, 0, 2, 2), MakeRectLine(12, 0, 14, 2), MakeRectLine(1, 5, 3, 6)}));
  std::unique_ptr<TBLOB> other(TBLOB::ShallowCopy(*blob));
  EXPECT_EQ(other->outlines, nullptr);
  divide_blobs(blob.get(), other.get(), false, TPOINT(7, 1));
  EXPECT_EQ(LineBoxes(*blob), (std::vector<TBOX>{TBOX(0, 0, 2, 2), TBOX(1, 5, 3, 6)}));
  EXPECT_EQ(LineBoxes(*other), (std::vector<TBOX>{TBOX(12, 0, 14, 2)}));
  // Nothing on the other side leaves the other blob untouched.
  std::unique_ptr<TBLOB> empty_side(new TBLOB);
  divide_blobs(blob.get(), empty_side.get(), false, TPOINT(100, 0));
  EXPECT_EQ(empty_side->outlines, nullptr);
  EXPECT_EQ(blob->NumOutlines(), 2);
}

TEST(TBlobTest, CorrectBlobOrderAndDuplicates) {
  std::unique_ptr<TBLOB> right(MakeBlob({MakeRectLine(20, 0, 40, 10)}));
  std::unique_ptr<TBLOB> left(MakeBlob({MakeRectLine(0, 0, 20, 10)}));
  right->CorrectBlobOrder(left.get());
  EXPECT_EQ(right->bounding_box(), TBOX(0, 0, 20, 10));
  EXPECT_EQ(left->bounding_box(), TBOX(20, 0, 40, 10));
  std::unique_ptr<TBLOB> same(MakeBlob({MakeRectLine(0, 0, 20, 10)}));
  std::unique_ptr<TBLOB> same2(MakeBlob({MakeRectLine(5, 0, 15, 10)}));
  same->CorrectBlobOrder(same2.get());
  EXPECT_EQ(same->bounding_box(), TBOX(0, 0, 20, 10));

  // A second polygon on the first one's ring, as a split leaves it, is
  // dropped; the ring stays with the first.
  ZORVLINE *first = MakeRectLine(0, 0, 10, 10);
  auto *twin = new ZORVLINE;
  twin->loop = first->loop->next->next;
  twin->ComputeBoundingBox();
  first->is_hole = true;
  std::unique_ptr<TBLOB> dup(MakeBlob({first, twin, MakeRectLine(20, 0, 30, 10)}));
  dup->EliminateDuplicateOutlines();
  EXPECT_EQ(LineBoxes(*dup), (std::vector<TBOX>{TBOX(0, 0, 10, 10), TBOX(20, 0, 30, 10)}));
  EXPECT_EQ(dup->outlines, first);
  EXPECT_FALSE(dup->outlines->is_hole);
}

// The ring each polygon of the blob starts on, as the set of its vertices.
std::vector<std::vector<const EDGEPT *>> Rings(const ZORVLINE *chain) {
  std::vector<std::vector<const EDGEPT *>> rings;
  for (const ZORVLINE *line = chain; line != nullptr; line = line->next) {
    std::vector<const EDGEPT *> ring;
    const EDGEPT *pt = line->loop;
    do {
      ring.push_back(pt);
      pt = pt->next;
    } while (pt != line->loop);
    std::sort(ring.begin(), ring.end());
    rings.push_back(ring);
  }
  return rings;
}

// Two separate rings, one moved onto the other: the later polygon leaves the
// blob's chain, the kept one is no hole, and the dropped ring is held by the
// blob (freed with it, as the leak checker sees).
TEST(TBlobTest, ADuplicateWithARingOfItsOwnLeavesTheChain) {
  ZORVLINE *first = MakeRectLine(0, 0, 10, 10);
  ZORVLINE *second = MakeRectLine(40, 20, 50, 30);
  EDGEPT *second_ring = second->loop;
  second->Move(ICOORD(-40, -20));
  first->is_hole = true;
  second->is_hole = true;
  std::unique_ptr<TBLOB> blob(MakeBlob({first, second}));
  blob->EliminateDuplicateOutlines();
  ASSERT_EQ(blob->NumOutlines(), 1);
  EXPECT_EQ(blob->outlines, first);
  EXPECT_FALSE(first->is_hole);
  ASSERT_NE(blob->set_aside(), nullptr);
  EXPECT_EQ(blob->set_aside()->loop, second_ring);
  EXPECT_EQ(blob->set_aside()->next, nullptr);
  // The held ring moves with the blob, so that a seam undone later joins it
  // back where the kept polygons are.
  blob->Move(ICOORD(5, 5));
  EXPECT_EQ(second_ring->pos, TPOINT(5, 5));
  // So does normalisation, which scales and rotates as well: the two rings
  // stay point for point on each other.
  const FCOORD quarter_turn(0.0f, 1.0f);
  blob->Normalize(nullptr, &quarter_turn, nullptr, 5.0f, 5.0f, 2.0f, 2.0f, 3.0f, 7.0f, false,
                  nullptr);
  const EDGEPT *kept_pt = first->loop;
  const EDGEPT *held_pt = second_ring;
  do {
    EXPECT_EQ(held_pt->pos, kept_pt->pos);
    kept_pt = kept_pt->next;
    held_pt = held_pt->next;
  } while (kept_pt != first->loop);
  EXPECT_NE(first->loop->next->pos, TPOINT(10, 0));
  // A copy holds only the kept polygon.
  TBLOB copy(*blob);
  EXPECT_EQ(copy.NumOutlines(), 1);
  EXPECT_EQ(copy.set_aside(), nullptr);
  // Merging blobs takes the held rings along.
  TWERD word;
  word.blobs.push_back(MakeBlob({MakeRectLine(20, 0, 30, 10)}));
  word.blobs.push_back(blob.release());
  word.MergeBlobs(0, 2);
  ASSERT_EQ(word.NumBlobs(), 1u);
  EXPECT_EQ(word.blobs[0]->NumOutlines(), 2);
  ASSERT_NE(word.blobs[0]->set_aside(), nullptr);
  EXPECT_EQ(word.blobs[0]->set_aside()->loop, second_ring);
}

// Separate rings with one box (small three-point polygons, as a thin
// 1-bit page gives them): one polygon stays; the others leave the chain,
// each ring held once, by the kept polygon or set aside.
TEST(TBlobTest, EveryDroppedRingKeepsOneOwner) {
  std::vector<ZORVLINE *> lines;
  std::vector<EDGEPT *> own_rings;
  for (int i = 0; i < 16; ++i) {
    lines.push_back(ZORVLINE::BuildFromOutlineList(
        MakeRing({TPOINT(0, 0), TPOINT(2, 0), TPOINT(i % 2 == 0 ? 0 : 2, 2)})[0]));
    own_rings.push_back(lines.back()->loop);
    if (i % 4 == 3) {
      // A twin on this ring, starting at another vertex.
      auto *twin = new ZORVLINE;
      twin->loop = lines.back()->loop->next;
      twin->ComputeBoundingBox();
      lines.push_back(twin);
    }
  }
  std::unique_ptr<TBLOB> blob(MakeBlob(lines));
  ASSERT_EQ(blob->NumOutlines(), 20);
  blob->EliminateDuplicateOutlines();
  ASSERT_EQ(blob->NumOutlines(), 1);
  // Every ring once, each with one owner.
  std::vector<std::vector<const EDGEPT *>> rings = Rings(blob->outlines);
  std::vector<std::vector<const EDGEPT *>> held = Rings(blob->set_aside());
  EXPECT_EQ(held.size(), 15u);
  rings.insert(rings.end(), held.begin(), held.end());
  std::sort(rings.begin(), rings.end());
  EXPECT_EQ(std::unique(rings.begin(), rings.end()), rings.end());
  for (EDGEPT *ring : own_rings) {
    EXPECT_NE(std::find_if(rings.begin(), rings.end(),
                           [ring](const std::vector<const EDGEPT *> &r) {
                             return std::binary_search(r.begin(), r.end(), ring);
                           }),
              rings.end());
  }
}

TEST(TBlobTest, NormalizeMovesScalesAndShifts) {
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRectLine(100, 50, 110, 60)}));
  blob->Normalize(nullptr, nullptr, nullptr, 100.0f, 50.0f, 2.0f, 2.0f, 5.0f, 64.0f, true, nullptr);
  EXPECT_EQ(blob->bounding_box(), TBOX(5, 64, 25, 84));
  EXPECT_TRUE(blob->denorm().inverse());
  EXPECT_EQ(blob->denorm().x_origin(), 100.0f);
  std::unique_ptr<TBLOB> shallow(TBLOB::ShallowCopy(*blob));
  EXPECT_EQ(shallow->denorm().y_scale(), 2.0f);
  EXPECT_TRUE(shallow->denorm().inverse());
  // Without a block there is nothing to rotate for classification.
  EXPECT_EQ(blob->ClassifyNormalizeIfNeeded(), nullptr);
}

TEST(TBlobTest, ClassifyNormalizeRotatesForTheBlock) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  block.set_classify_rotation(FCOORD(0.0f, 1.0f));
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRectLine(0, 0, 10, 20)}));
  blob->Normalize(&block, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, false, nullptr);
  std::unique_ptr<TBLOB> rotated(blob->ClassifyNormalizeIfNeeded());
  ASSERT_NE(rotated, nullptr);
  // Around (5, 10), a quarter turn, then up to 64 + (5 - 0).
  EXPECT_EQ(rotated->bounding_box(), TBOX(-10, 64, 10, 74));
  EXPECT_EQ(rotated->denorm().predecessor(), &blob->denorm());
  block.set_classify_rotation(FCOORD(1.0f, 0.0f));
  EXPECT_EQ(blob->ClassifyNormalizeIfNeeded(), nullptr);
}

TEST(TWerdTest, MergeBlobs) {
  TWERD word;
  for (int i = 0; i < 6; ++i) {
    word.blobs.push_back(MakeBlob({MakeRectLine(i * 10, 0, i * 10 + 5, 5)}));
  }
  TBLOB *old5 = word.blobs[5];
  word.MergeBlobs(2, 5);
  ASSERT_EQ(word.NumBlobs(), 4u);
  EXPECT_EQ(LineBoxes(*word.blobs[2]),
            (std::vector<TBOX>{TBOX(20, 0, 25, 5), TBOX(30, 0, 35, 5), TBOX(40, 0, 45, 5)}));
  EXPECT_EQ(word.blobs[3], old5);
  word.MergeBlobs(3, 3);
  word.MergeBlobs(5, 9);
  EXPECT_EQ(word.NumBlobs(), 4u);
  // Merging into a blob without polygons hands it the next one's intact.
  TWERD sparse;
  sparse.blobs.push_back(new TBLOB);
  sparse.blobs.push_back(MakeBlob({MakeRectLine(0, 0, 5, 5), MakeRectLine(6, 0, 8, 5)}));
  sparse.MergeBlobs(0, 2);
  ASSERT_EQ(sparse.NumBlobs(), 1u);
  EXPECT_EQ(sparse.blobs[0]->NumOutlines(), 2);
  // Copies are deep.
  TWERD copy(word);
  EXPECT_EQ(copy.NumBlobs(), 4u);
  EXPECT_NE(copy.blobs[0], word.blobs[0]);
  EXPECT_EQ(copy.bounding_box(), word.bounding_box());
}

TEST(TWerdTest, PolygonalCopyOfAWord) {
  C_BLOB_LIST blobs;
  C_BLOB_IT it(&blobs);
  it.add_to_end(MakeRectBlob(0, 0, 10, 20));
  it.add_to_end(MakeRectBlob(12, 0, 20, 20));
  WERD word(&blobs, 0, nullptr);
  word.set_flag(W_SCRIPT_IS_LATIN, true);
  std::unique_ptr<TWERD> tword(TWERD::PolygonalCopy(false, &word));
  EXPECT_TRUE(tword->is_latin);
  ASSERT_EQ(tword->NumBlobs(), 2u);
  EXPECT_EQ(tword->blobs[1]->bounding_box(), TBOX(12, 0, 20, 20));
  EXPECT_EQ(tword->bounding_box(), TBOX(0, 0, 20, 20));
}

TEST(TWerdTest, BaselineNormalisationWithoutARow) {
  TWERD word;
  word.blobs.push_back(MakeBlob({MakeRectLine(100, 50, 110, 82)}));
  word.blobs.push_back(MakeBlob({MakeRectLine(120, 50, 130, 66)}));
  DENORM word_denorm;
  word.BLNormalize(nullptr, nullptr, nullptr, false, 32.0f, 0.0f, false,
                   static_cast<OcrEngineMode>(1), nullptr, &word_denorm);
  // x-height 32 becomes 128: scale 4 from the word's bottom-left corner.
  EXPECT_EQ(word.blobs[0]->bounding_box(), TBOX(0, 0, 40, 128));
  EXPECT_EQ(word.blobs[1]->bounding_box(), TBOX(80, 0, 120, 64));
  EXPECT_EQ(word_denorm.x_scale(), 4.0f);
  TPOINT corner;
  word_denorm.NormTransform(nullptr, TPOINT(100, 50), &corner);
  EXPECT_EQ(corner, TPOINT(0, 0));
}

TEST(TWerdTest, BaselineNormalisationWithARow) {
  // A horizontal baseline at y = 10.
  int32_t xstarts[] = {-1000, 1000};
  double coeffs[] = {0.0, 0.0, 10.0};
  ROW row(1, xstarts, coeffs, 20.0f, 5.0f, -5.0f, 0, 0);
  TWERD word;
  word.blobs.push_back(MakeBlob({MakeRectLine(40, 10, 60, 30)}));
  DENORM word_denorm;
  word.BLNormalize(nullptr, &row, nullptr, false, 20.0f, 0.0f, false, static_cast<OcrEngineMode>(1),
                   nullptr, &word_denorm);
  TPOINT on_baseline;
  word_denorm.NormTransform(nullptr, TPOINT(50, 10), &on_baseline);
  EXPECT_EQ(on_baseline, TPOINT(0, 64));
  TPOINT x_height_line;
  word_denorm.NormTransform(nullptr, TPOINT(50, 30), &x_height_line);
  EXPECT_EQ(x_height_line, TPOINT(0, 192));
  EXPECT_EQ(word.blobs[0]->bounding_box(), TBOX(-64, 64, 64, 192));
}

TEST(TWerdTest, NumericModePutsEachBlobOnItsOwnBottom) {
  TWERD word;
  word.blobs.push_back(MakeBlob({MakeRectLine(0, 0, 10, 64)}));   // tall: the word scale
  word.blobs.push_back(MakeBlob({MakeRectLine(20, 30, 30, 38)})); // short: at most 1.5 x
  word.BLNormalize(nullptr, nullptr, nullptr, false, 32.0f, 0.0f, true,
                   static_cast<OcrEngineMode>(1), nullptr, nullptr);
  // Word scale 4: 512 / 192 is below it, 512 / 24 above 1.5 times it.
  EXPECT_EQ(word.blobs[0]->bounding_box(), TBOX(0, 0, 40, 256));
  EXPECT_EQ(word.blobs[1]->bounding_box(), TBOX(120, 0, 180, 48));
}

// Edge sampling.

TEST(TBlobEdgesTest, PolygonEdgesWithoutSourceOutline) {
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRectLine(0, 0, 10, 10)}));
  std::vector<std::vector<int>> x_coords;
  std::vector<std::vector<int>> y_coords;
  blob->GetEdgeCoords(TBOX(0, 0, 10, 10), x_coords, y_coords);
  ASSERT_EQ(x_coords.size(), 10u);
  ASSERT_EQ(y_coords.size(), 10u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(x_coords[i], (std::vector<int>{0, 10})) << i;
    EXPECT_EQ(y_coords[i], (std::vector<int>{0, 10})) << i;
  }
  EXPECT_TRUE(x_coords[9].empty());
  EXPECT_TRUE(y_coords[9].empty());
}

TEST(TBlobEdgesTest, MomentsAndPreciseBoxOfASquare) {
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRectLine(10, 20, 20, 30)}));
  FCOORD center;
  FCOORD second;
  int weight = blob->ComputeMoments(&center, &second);
  EXPECT_EQ(weight, 40);
  EXPECT_FLOAT_EQ(center.x(), 15.0f);
  EXPECT_FLOAT_EQ(center.y(), 25.0f);
  EXPECT_GT(second.x(), 1.0f);
  EXPECT_FLOAT_EQ(second.x(), second.y());
  TBOX precise;
  blob->GetPreciseBoundingBox(&precise);
  EXPECT_EQ(precise, TBOX(10, 20, 20, 30));
}

TEST(TBlobEdgesTest, EmptyBlob) {
  TBLOB blob;
  FCOORD center(3.0f, 3.0f);
  FCOORD second;
  EXPECT_EQ(blob.ComputeMoments(&center, &second), 0);
  EXPECT_EQ(center, FCOORD(0.0f, 0.0f));
  EXPECT_EQ(second, FCOORD(1.0f, 1.0f));
  TBOX precise(1, 2, 3, 4);
  blob.GetPreciseBoundingBox(&precise);
  EXPECT_EQ(precise, TBOX());
}

TEST(TBlobEdgesTest, SamplesThroughTheSourceOutline) {
  // With detailed features the sampling runs through the chain-code steps
  // at their midpoints: a 10 x 6 rectangle crosses each row twice.
  std::unique_ptr<C_BLOB> cblob(MakeRectBlob(0, 0, 10, 6));
  std::unique_ptr<TBLOB> blob(TBLOB::PolygonalCopy(true, cblob.get()));
  ASSERT_NE(blob->outlines->loop->source_outline, nullptr);
  // A fresh normalisation shifts y by the baseline offset; make it the
  // identity.
  blob->Normalize(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, false, nullptr);
  std::vector<std::vector<int>> x_coords;
  std::vector<std::vector<int>> y_coords;
  blob->GetEdgeCoords(TBOX(0, 0, 10, 6), x_coords, y_coords);
  for (int iy = 1; iy < 5; ++iy) {
    EXPECT_EQ(x_coords[iy], (std::vector<int>{0, 10})) << iy;
  }
  // The walk does not close the ring: the segment from the last step back
  // to the first (the bottom-left corner) is missing, and the top-right
  // corner's crossings round onto grid lines. 28 unit segments along the
  // sides and two corner pieces of 0.71 weigh 29.
  FCOORD center;
  FCOORD second;
  EXPECT_EQ(blob->ComputeMoments(&center, &second), 29);
  EXPECT_GT(center.x(), 5.0f);
  EXPECT_GT(center.y(), 3.0f);
  // Edge records of strength 0 everywhere leave nothing to sample.
  C_OUTLINE_IT ol_it(cblob->out_list());
  Image flat = pixCreate(20, 20, 8);
  pixSetAllArbitrary(flat, 128);
  ol_it.data()->ComputeEdgeOffsets(100, flat);
  flat.destroy();
  for (int s = 0; s < ol_it.data()->pathlength(); ++s) {
    ASSERT_EQ(ol_it.data()->edge_strength_at_index(s), 0);
  }
  EXPECT_EQ(blob->ComputeMoments(&center, &second), 0);
}

TEST(TBlobEdgesTest, SegmentsOfAnUnevenPolygon) {
  // A vertical edge adds only to the rows, a horizontal one only to the
  // columns; the slanted edge adds to both.
  std::unique_ptr<TBLOB> blob(MakeBlob({ZORVLINE::BuildFromOutlineList(
      MakeRing({TPOINT(0, 0), TPOINT(4, 0), TPOINT(4, 2), TPOINT(0, 6)})[0])}));
  std::vector<std::vector<int>> x_coords;
  std::vector<std::vector<int>> y_coords;
  blob->GetEdgeCoords(TBOX(0, 0, 4, 6), x_coords, y_coords);
  EXPECT_EQ(x_coords[0], (std::vector<int>{0, 4}));
  EXPECT_EQ(x_coords[3], (std::vector<int>{0, 3}));
  EXPECT_EQ(y_coords[1], (std::vector<int>{0, 5}));
  LLSQ accumulator;
  blob->CollectEdges(TBOX(0, 0, 4, 6), nullptr, &accumulator, nullptr, nullptr);
  // Each segment weighs its length: the total weight is the perimeter.
  EXPECT_NEAR(accumulator.count(), 4 + 2 + std::sqrt(32.0) + 6, 1e-5);
}

} // namespace
} // namespace zorvangel
