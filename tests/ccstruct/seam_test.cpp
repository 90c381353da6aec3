#include "seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "block_fixtures.h"
#include "outline_builder.h"
#include "werd.h"

namespace zorvangel {
namespace {

// A blob of one polygon over the ring.
TBLOB *BlobOf(EDGEPT *start) {
  auto *blob = new TBLOB;
  blob->outlines = new ZORVLINE;
  blob->outlines->loop = start;
  blob->outlines->ComputeBoundingBox();
  return blob;
}

// The ring from start in next order, as positions.
std::vector<std::pair<int, int>> Walk(EDGEPT *start) {
  std::vector<std::pair<int, int>> out;
  EDGEPT *pt = start;
  do {
    out.emplace_back(pt->pos.x, pt->pos.y);
    pt = pt->next;
  } while (pt != start && out.size() < 100);
  return out;
}

TEST(SeamTest, StartSeamList) {
  std::unique_ptr<WERD> one(testing_blocks::MakeWord({TBOX(0, 0, 10, 20)}));
  std::unique_ptr<TWERD> single(TWERD::PolygonalCopy(false, one.get()));
  std::vector<SEAM *> seams;
  start_seam_list(single.get(), &seams);
  EXPECT_TRUE(seams.empty());

  TWERD word;
  word.blobs.push_back(
      BlobOf(MakeRing({TPOINT(0, 0), TPOINT(0, 20), TPOINT(10, 20), TPOINT(10, 0)})[0]));
  word.blobs.push_back(
      BlobOf(MakeRing({TPOINT(14, 2), TPOINT(14, 22), TPOINT(30, 22), TPOINT(30, 2)})[0]));
  start_seam_list(&word, &seams);
  ASSERT_EQ(1u, seams.size());
  EXPECT_EQ(12, seams[0]->location().x);
  EXPECT_EQ(11, seams[0]->location().y);
  EXPECT_FALSE(seams[0]->HasAnySplits());
  EXPECT_TRUE(seams[0]->IsHealthy(*word.blobs[0], 1, 1));
  seams[0]->set_priority(5.0f);
  EXPECT_FLOAT_EQ(0.0f, seams[0]->FullPriority(0, 0, 1, 1, 1, 1));
  delete seams[0];
}

// The two sides of a split across a ring laid out along x: the first
// runs over xs1, the second over xs2.
struct Sides {
  std::vector<EDGEPT *> points;
  SPLIT split;
};

Sides MakeSides(int left1, int right1, int left2, int right2) {
  // point1 -> side 1 -> point2 -> side 2 -> point1.
  std::vector<TPOINT> ring = {TPOINT(left1, 0),  TPOINT(right1, 0),  TPOINT(right1, 5),
                              TPOINT(left2, 10), TPOINT(right2, 10), TPOINT(right2, 15)};
  Sides sides;
  sides.points = MakeRing(ring);
  sides.split = SPLIT(sides.points[0], sides.points[3]);
  return sides;
}

void DeleteRing(const std::vector<EDGEPT *> &points) {
  for (EDGEPT *pt : points) {
    delete pt;
  }
}

TEST(SeamTest, SplitFullPriorityTerms) {
  Sides sides = MakeSides(0, 10, 0, 10);
  // Side boxes: point1..point2 covers x 0..10; point2..point1 covers 0..10.
  EXPECT_FLOAT_EQ(999.0f, sides.split.FullPriority(-5, 50, 1, 0, 0, 0));
  // Total overlap: 100, plus the width-change term 20 - (10 - 10) = 20.
  EXPECT_FLOAT_EQ(100.0f + 20.0f * 0.5f, sides.split.FullPriority(5, 5, 1, 0, 0, 0.5));
  DeleteRing(sides.points);
}

TEST(SeamTest, SplitPriorityOverlapAndCentreCap) {
  // Box12 is x 0..10 (points 0,1,2,3), Box21 is x 0..12 (points 3,4,5,0).
  Sides sides = MakeSides(0, 10, 7, 12);
  TBOX box1 = sides.split.Box12();
  TBOX box2 = sides.split.Box21();
  ASSERT_EQ(10, box1.width());
  ASSERT_EQ(12, box2.width());
  // Overlap 10 = min width: total overlap.
  EXPECT_FLOAT_EQ(100.0f, sides.split.FullPriority(5, 5, 1, 0, 0, 0));
  DeleteRing(sides.points);

  // Widths 2 and 40 with a narrow side: the centre term is capped at 25.
  std::vector<EDGEPT *> ring = MakeRing(
      {TPOINT(0, 0), TPOINT(2, 0), TPOINT(2, 5), TPOINT(3, 10), TPOINT(43, 10), TPOINT(43, 15)});
  SPLIT narrow(ring[0], ring[2]);
  // Box12: x 0..2 (width 2); Box21: x 0..43 (width 43); overlap 2 = min width.
  EXPECT_FLOAT_EQ(100.0f + 25.0f, narrow.FullPriority(1, 1, 0, 10, 5, 0));
  DeleteRing(ring);
}

TEST(SeamTest, SplitAndUnsplitRestoreTheRing) {
  std::vector<EDGEPT *> ring =
      MakeRing({TPOINT(0, 0), TPOINT(0, 10), TPOINT(10, 10), TPOINT(10, 0)});
  C_OUTLINE *outline = MakeRect(0, 0, 10, 10);
  ring[0]->source_outline = outline;
  ring[0]->start_step = 0;
  ring[0]->step_count = 10;
  ring[2]->source_outline = outline;
  ring[2]->start_step = 20;
  ring[2]->step_count = 10;
  auto before = Walk(ring[0]);
  SPLIT split(ring[0], ring[2]);
  split.SplitOutline();
  // Two rings of three points each.
  EXPECT_EQ(3u, Walk(ring[0]).size());
  EXPECT_EQ(3u, Walk(ring[2]).size());
  EXPECT_EQ(nullptr, ring[0]->source_outline);
  split.UnsplitOutlines();
  EXPECT_EQ(before, Walk(ring[0]));
  EXPECT_EQ(outline, ring[0]->source_outline);
  EXPECT_EQ(10, ring[0]->step_count);
  EXPECT_EQ(20, ring[2]->start_step);
  EXPECT_EQ(TPOINT(0, 10), ring[0]->vec);
  EXPECT_EQ(TPOINT(0, -10), ring[2]->vec);
  DeleteRing(ring);
  delete outline;
}

TEST(SeamTest, MakeAndRemoveEdgePointShareTheSteps) {
  C_OUTLINE *outline = MakeRect(0, 0, 10, 10);
  std::vector<EDGEPT *> ring =
      MakeRing({TPOINT(0, 0), TPOINT(10, 0), TPOINT(10, 10), TPOINT(0, 10)});
  ring[0]->source_outline = outline;
  ring[0]->start_step = 0;
  ring[0]->step_count = 10;
  EDGEPT *middle = make_edgept(4, 0, ring[1], ring[0]);
  EXPECT_EQ(outline, middle->source_outline);
  EXPECT_EQ(4, ring[0]->step_count);
  EXPECT_EQ(4, middle->start_step);
  EXPECT_EQ(6, middle->step_count);
  EXPECT_EQ(TPOINT(4, 0), ring[0]->vec);
  EXPECT_EQ(TPOINT(6, 0), middle->vec);
  remove_edgept(middle);
  EXPECT_EQ(10, ring[0]->step_count);
  EXPECT_EQ(ring[1], ring[0]->next);
  EXPECT_EQ(TPOINT(10, 0), ring[0]->vec);
  // Not cutting an edge: no steps to share.
  EDGEPT *apart = make_edgept(5, 5, ring[2], ring[0]);
  EXPECT_EQ(nullptr, apart->source_outline);
  DeleteRing(ring);
  delete apart;
  delete outline;
}

TEST(SeamTest, HideRevealAndPrint) {
  std::vector<EDGEPT *> ring =
      MakeRing({TPOINT(0, 0), TPOINT(0, 10), TPOINT(10, 10), TPOINT(10, 0)});
  SEAM seam(1.5f, TPOINT(5, 5), SPLIT(ring[0], ring[2]));
  seam.Hide();
  for (EDGEPT *pt : ring) {
    EXPECT_TRUE(pt->hidden);
  }
  seam.Reveal();
  for (EDGEPT *pt : ring) {
    EXPECT_FALSE(pt->hidden);
  }
  testing::internal::CaptureStderr();
  seam.Print("S");
  EXPECT_EQ("S   1.50 @ (5,5), p=0, n=0 (0,0)--(10,10)\n", testing::internal::GetCapturedStderr());
  std::vector<SEAM *> seams = {&seam};
  testing::internal::CaptureStderr();
  SEAM::PrintSeams("L", seams);
  EXPECT_EQ("L\n 0:      1.50 @ (5,5), p=0, n=0 (0,0)--(10,10)\n\n",
            testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  SEAM::PrintSeams("L", {});
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(TBOX(0, 0, 10, 10), seam.bounding_box());
  DeleteRing(ring);
}

// Positions are compared, not point identities, and every pairing of ends
// counts.
TEST(SeamTest, SplitSharesPositionOfAnyEnd) {
  struct Case {
    TPOINT a1, a2, b1, b2;
    bool shared;
  };
  const Case cases[] = {
      {TPOINT(0, 0), TPOINT(5, 9), TPOINT(0, 0), TPOINT(7, 7), true},  // first with first
      {TPOINT(0, 0), TPOINT(5, 9), TPOINT(7, 7), TPOINT(0, 0), true},  // first with second
      {TPOINT(0, 0), TPOINT(5, 9), TPOINT(5, 9), TPOINT(7, 7), true},  // second with first
      {TPOINT(0, 0), TPOINT(5, 9), TPOINT(7, 7), TPOINT(5, 9), true},  // second with second
      {TPOINT(0, 0), TPOINT(5, 9), TPOINT(0, 9), TPOINT(5, 0), false}, // same xs and ys only
      {TPOINT(0, 0), TPOINT(5, 9), TPOINT(1, 0), TPOINT(5, 8), false}, // one off
  };
  for (const Case &c : cases) {
    EDGEPT a1, a2, b1, b2;
    a1.pos = c.a1;
    a2.pos = c.a2;
    b1.pos = c.b1;
    b2.pos = c.b2;
    SPLIT a(&a1, &a2);
    SPLIT b(&b1, &b2);
    EXPECT_EQ(c.shared, a.SharesPosition(b)) << c.b1.x << "," << c.b1.y;
    EXPECT_EQ(c.shared, b.SharesPosition(a)) << c.b1.x << "," << c.b1.y;
  }
}

TEST(SeamTest, FindBlobWidthRecordsReach) {
  std::vector<TBLOB *> blobs;
  std::vector<std::vector<EDGEPT *>> rings;
  for (int b = 0; b < 4; ++b) {
    int x = b * 20;
    rings.push_back(MakeRing({TPOINT(x, 0), TPOINT(x, 10), TPOINT(x + 10, 10), TPOINT(x + 10, 0)}));
    blobs.push_back(BlobOf(rings.back()[0]));
  }
  // A split inside blob 2 only.
  SEAM seam(0.0f, TPOINT(45, 5), SPLIT(rings[2][0], rings[2][2]));
  EXPECT_TRUE(seam.FindBlobWidth(blobs, 0, true));
  EXPECT_EQ(2, seam.reach_right());
  EXPECT_EQ(0, seam.reach_left());
  EXPECT_TRUE(seam.FindBlobWidth(blobs, 3, false));
  EXPECT_EQ(2, seam.reach_right()); // unchanged without modify
  EXPECT_TRUE(seam.FindBlobWidth(blobs, 3, true));
  EXPECT_EQ(1, seam.reach_left());
  // Inserted between pieces 2 and 3, the seams before and after it are
  // checked at their new places.
  SEAM before(0.0f, TPOINT(15, 5));
  SEAM after(0.0f, TPOINT(55, 5));
  std::vector<SEAM *> seams = {&before, &after};
  EXPECT_TRUE(seam.PrepareToInsertSeam(seams, blobs, 1, true));
  EXPECT_EQ(1, seam.reach_right());
  SEAM lost(0.0f, TPOINT(0, 0), SPLIT(rings[2][0], rings[2][2]));
  std::vector<TBLOB *> two(blobs.begin(), blobs.begin() + 2);
  EXPECT_FALSE(lost.FindBlobWidth(two, 0, true));
  std::vector<SEAM *> none;
  EXPECT_FALSE(lost.PrepareToInsertSeam(none, two, 3, true));
  SEAM empty(0.0f, TPOINT(0, 0));
  EXPECT_TRUE(empty.FindBlobWidth(blobs, 1, true));
  for (TBLOB *blob : blobs) {
    delete blob;
  }
}

// The boxes of the blob's polygons in chain order.
std::vector<TBOX> Boxes(const TBLOB &blob) {
  std::vector<TBOX> boxes;
  for (const ZORVLINE *line = blob.outlines; line != nullptr; line = line->next) {
    boxes.push_back(line->bounding_box());
  }
  return boxes;
}

// A cut whose left piece has exactly the box of another, separate polygon
// of the blob: the piece leaves the chain as a duplicate, but its ring (it
// holds an end of the split) stays with the blob, and undoing the seam
// joins the pieces again.
TEST(SeamTest, APieceWithTheBoxOfAnotherPolygonIsSetAsideUntilTheSeamIsUndone) {
  std::vector<EDGEPT *> square =
      MakeRing({TPOINT(0, 0), TPOINT(10, 0), TPOINT(10, 10), TPOINT(0, 10)});
  std::vector<EDGEPT *> bar = MakeRing(
      {TPOINT(0, 0), TPOINT(10, 0), TPOINT(20, 0), TPOINT(20, 10), TPOINT(10, 10), TPOINT(0, 10)});
  auto blob = std::unique_ptr<TBLOB>(BlobOf(square[0]));
  blob->outlines->next = new ZORVLINE;
  blob->outlines->next->loop = bar[0];
  blob->ComputeBoundingBoxes();
  TBLOB *other = TBLOB::ShallowCopy(*blob);
  SEAM seam(0.0f, TPOINT(10, 5), SPLIT(bar[1], bar[4]));
  blob->outlines->is_hole = true;
  seam.ApplySeam(false, blob.get(), other);
  EXPECT_EQ(Boxes(*blob), (std::vector<TBOX>{TBOX(0, 0, 10, 10)}));
  EXPECT_FALSE(blob->outlines->is_hole);
  EXPECT_EQ(blob->outlines->loop, square[0]);
  ASSERT_NE(blob->set_aside(), nullptr);
  EXPECT_EQ(blob->set_aside()->bounding_box(), TBOX(0, 0, 10, 10));
  EXPECT_EQ(Boxes(*other), (std::vector<TBOX>{TBOX(10, 0, 20, 10)}));
  seam.UndoSeam(blob.get(), other);
  // The joined ring has its kept polygon again; nothing stays set aside.
  EXPECT_EQ(blob->set_aside(), nullptr);
  std::vector<TBOX> boxes = Boxes(*blob);
  std::sort(boxes.begin(), boxes.end(),
            [](const TBOX &a, const TBOX &b) { return a.width() < b.width(); });
  EXPECT_EQ(boxes, (std::vector<TBOX>{TBOX(0, 0, 10, 10), TBOX(0, 0, 20, 10)}));
}

TEST(SeamTest, JoinThenBreakRestoresTheChains) {
  std::vector<TBLOB *> blobs;
  for (int b = 0; b < 3; ++b) {
    int x = b * 20;
    blobs.push_back(
        BlobOf(MakeRing({TPOINT(x, 0), TPOINT(x, 10), TPOINT(x + 10, 10), TPOINT(x + 10, 0)})[0]));
  }
  std::vector<ZORVLINE *> firsts = {blobs[0]->outlines, blobs[1]->outlines, blobs[2]->outlines};
  std::vector<SEAM *> seams = {new SEAM(0, TPOINT(15, 5)), new SEAM(0, TPOINT(35, 5))};
  SEAM::JoinPieces(seams, blobs, 0, 2);
  EXPECT_EQ(firsts[1], blobs[0]->outlines->next);
  EXPECT_EQ(firsts[2], blobs[1]->outlines->next);
  EXPECT_EQ(3, blobs[0]->NumOutlines());
  SEAM::BreakPieces(seams, blobs, 0, 2);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(firsts[b], blobs[b]->outlines);
    EXPECT_EQ(nullptr, blobs[b]->outlines->next);
  }
  for (SEAM *seam : seams) {
    delete seam;
  }
  for (TBLOB *blob : blobs) {
    delete blob;
  }
}

// Everything of the rings that a seam's grading may touch, with next and
// prev as indexes into points.
std::vector<std::string> RingState(const std::vector<EDGEPT *> &points) {
  std::vector<std::string> state;
  for (const EDGEPT *pt : points) {
    auto index = [&points](const EDGEPT *p) {
      return static_cast<int>(std::find(points.begin(), points.end(), p) - points.begin());
    };
    state.push_back(std::to_string(pt->pos.x) + "," + std::to_string(pt->pos.y) + " " +
                    std::to_string(pt->vec.x) + "," + std::to_string(pt->vec.y) + " " +
                    std::to_string(index(pt->next)) + " " + std::to_string(index(pt->prev)) + " " +
                    std::to_string(pt->step_count));
  }
  return state;
}

// The grade of a seam of several splits is that of its first split on the
// outline as the others cut it. Cuts made with stand-ins must give what
// making and undoing real ones gives, to the bit, and leave the rings as
// they leave them: random seams across two random rings (some of whose
// vecs and prevs are out of date), in twin copies, one graded each way.
TEST(SeamTest, StandInCutsGradeAndLeaveTheRingsAsMadeCuts) {
  std::mt19937 random(4711);
  auto pick = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  int shared = 0;
  int multi = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<TPOINT> rings[2];
    for (auto &ring : rings) {
      const int size = pick(4, 14);
      for (int i = 0; i < size; ++i) {
        ring.push_back(
            TPOINT(static_cast<int16_t>(pick(-30, 60)), static_cast<int16_t>(pick(-10, 40))));
      }
    }
    // Twin copies: [0] graded with stand-ins, [1] by cutting.
    std::vector<EDGEPT *> points[2];
    for (auto &copy : points) {
      for (const auto &ring : rings) {
        std::vector<EDGEPT *> made = MakeRing(ring);
        copy.insert(copy.end(), made.begin(), made.end());
      }
    }
    const int total = static_cast<int>(points[0].size());
    for (int i = 0; i < total; ++i) {
      if (pick(0, 4) == 0) {
        const TPOINT stale(static_cast<int16_t>(pick(-5, 5)), static_cast<int16_t>(pick(-5, 5)));
        points[0][i]->vec = points[1][i]->vec = stale;
      }
      if (pick(0, 6) == 0) {
        const int other = pick(0, total - 1);
        points[0][i]->prev = points[0][other];
        points[1][i]->prev = points[1][other];
      }
    }
    // Ends of one to three splits, distinct but now and then an end of the
    // first split used again by another one, which only the cutting path
    // may take.
    const int count = pick(1, SEAM::kMaxNumSplits);
    std::vector<int> ends;
    while (static_cast<int>(ends.size()) < 2 * count) {
      const int end = pick(0, total - 1);
      if (std::find(ends.begin(), ends.end(), end) == ends.end()) {
        ends.push_back(end);
      }
    }
    if (count > 1 && pick(0, 15) == 0) {
      ends[pick(2, 2 * count - 1)] = ends[pick(0, 1)];
    }
    std::unique_ptr<SEAM> seams[2];
    const float priority = static_cast<float>(pick(0, 80)) * 0.25f;
    for (int c = 0; c < 2; ++c) {
      seams[c] = std::make_unique<SEAM>(priority, TPOINT(0, 0),
                                        SPLIT(points[c][ends[0]], points[c][ends[1]]));
      for (int s = 1; s < count; ++s) {
        seams[c]->AppendSplit(SPLIT(points[c][ends[2 * s]], points[c][ends[2 * s + 1]]));
      }
    }
    std::vector<int> sorted = ends;
    std::sort(sorted.begin(), sorted.end());
    const bool distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    {
      const int xmin = pick(-40, 30);
      const int xmax = xmin + pick(0, 90);
      const double overlap = pick(0, 8) * 0.25;
      const int centered = pick(0, 40);
      const double center = pick(0, 8) * 0.5;
      const double width_change = pick(-8, 8) * 0.5;
      const float walked =
          seams[0]->FullPriority(xmin, xmax, overlap, centered, center, width_change);
      const float cut =
          seams[1]->CutFullPriority(xmin, xmax, overlap, centered, center, width_change);
      EXPECT_EQ(0, std::memcmp(&walked, &cut, sizeof(float)))
          << "trial " << trial << ": " << walked << " vs " << cut;
      EXPECT_EQ(RingState(points[1]), RingState(points[0])) << "trial " << trial;
      shared += distinct ? 0 : 1;
      multi += distinct && count > 1 ? 1 : 0;
    }
    for (auto &copy : points) {
      DeleteRing(copy);
    }
  }
  EXPECT_GT(multi, 1000);
  EXPECT_GT(shared, 20);
}

} // namespace
} // namespace zorvangel
