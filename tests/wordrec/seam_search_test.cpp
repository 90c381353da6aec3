// The seam search: grades, the bounded seam queue, combined seams and the
// seam picked for a whole blob.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "blobs.h"
#include "params.h"
#include "scripted_wordrec.h"
#include "seam.h"

namespace zorvangel {
namespace {

class SeamSearchTest : public ScriptedWordrecTest {
 protected:
  // A free-standing point whose bend is the given turn of a ring it owns.
  EDGEPT *Corner(TPOINT prev, TPOINT at, TPOINT next) {
    rings_.emplace_back(PolyBlob({{prev, at, next}}));
    return rings_.back()->outlines->loop->next;
  }
  // A one-split seam between two fresh points.
  SEAM *Seam(float priority, TPOINT a, TPOINT b) {
    EDGEPT *p1 = Corner(TPOINT(a.x - 1, a.y - 100), a, TPOINT(a.x + 1, a.y - 100));
    EDGEPT *p2 = Corner(TPOINT(b.x - 1, b.y + 100), b, TPOINT(b.x + 1, b.y + 100));
    return new SEAM(priority, (a + b) / 2, SPLIT(p1, p2));
  }
  // Every entry of the queue in storage order: key, priority, location and
  // the ends of every split, exact (NaN included).
  static std::vector<std::string> Layout(const SeamQueue &queue) {
    std::vector<std::string> entries;
    for (const auto &entry : queue.heap()) {
      const SEAM *seam = entry.data();
      char text[96];
      snprintf(text, sizeof(text), "%a %a %d %d %d", entry.key(), seam->priority(),
               seam->location().x, seam->location().y, seam->split_count());
      std::string line = text;
      for (int s = 0; s < seam->split_count(); ++s) {
        const SPLIT &split = seam->split(s);
        snprintf(text, sizeof(text), " %d,%d-%d,%d", split.point1->pos.x, split.point1->pos.y,
                 split.point2->pos.x, split.point2->pos.y);
        line += text;
      }
      entries.push_back(line);
    }
    return entries;
  }
  // A seam of one to three splits (none, now and then) at random places on
  // a small grid, so that piled seams often touch, share ends or tie.
  SEAM *RandomSeam(std::mt19937 *random) {
    auto pick = [random](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(*random);
    };
    auto point = [&pick]() {
      return TPOINT(static_cast<int16_t>(pick(0, 12) * 3), static_cast<int16_t>(pick(0, 15) * 4));
    };
    const float priority = static_cast<float>(pick(0, 120)) * 0.5f;
    const int count = pick(0, 15) == 0 ? 0 : pick(1, SEAM::kMaxNumSplits);
    if (count == 0) {
      return new SEAM(priority, point());
    }
    SEAM *seam = Seam(priority, point(), point());
    for (int s = 1; s < count; ++s) {
      std::unique_ptr<SEAM> more(Seam(1.0f, point(), point()));
      seam->AppendSplit(more->split(0));
    }
    return seam;
  }
  // Combines seam with the pile into a copy of the queue made by fill, once
  // quietly and once with chop_debug, which offers every combination whole:
  // the two queues must end the same.
  void ExpectQuietCombiningLikeDebug(const std::function<void(SeamQueue *, SeamPile *)> &fill,
                                     const SEAM &seam) {
    SeamQueue quiet_queue;
    SeamPile quiet_pile;
    fill(&quiet_queue, &quiet_pile);
    wordrec_.combine_seam(quiet_pile, &seam, &quiet_queue);
    SeamQueue debug_queue;
    SeamPile debug_pile;
    fill(&debug_queue, &debug_pile);
    {
      ScopedSetting<IntParam> debug(wordrec_.chop_debug, 1);
      wordrec_.combine_seam(debug_pile, &seam, &debug_queue);
    }
    EXPECT_EQ(Layout(debug_queue), Layout(quiet_queue));
  }
  std::vector<std::unique_ptr<TBLOB>> rings_;
};

TEST_F(SeamSearchTest, PartialPriorityAddsLengthAndSharpness) {
  // Ends 3 apart in x and 20 in y, each bending by -90.
  EDGEPT *p1 = Corner(TPOINT(0, 10), TPOINT(10, 10), TPOINT(10, 0));
  EDGEPT *p2 = Corner(TPOINT(13, 20), TPOINT(13, 30), TPOINT(23, 30));
  ASSERT_EQ(-90.0f, wordrec_.point_priority(p1));
  ASSERT_EQ(-90.0f, wordrec_.point_priority(p2));
  SPLIT split(p1, p2);
  EXPECT_NEAR(10.332f, wordrec_.grade_split_length(&split), 0.0005f);
  EXPECT_NEAR(10.8f, wordrec_.grade_sharpness(&split), 0.0001f);
  EXPECT_NEAR(21.13f, wordrec_.split_priority(&split), 0.005f);
  // Coinciding ends have no length; outward bends grade badly.
  SPLIT zero(p1, p1);
  EXPECT_EQ(0.0f, wordrec_.grade_split_length(&zero));
  EDGEPT *out = Corner(TPOINT(10, 0), TPOINT(10, 10), TPOINT(0, 10));
  SPLIT outward(out, out);
  EXPECT_NEAR((90.0f + 90.0f + 360.0f) * 0.06f, wordrec_.grade_sharpness(&outward), 0.0001f);
}

// The x weight may be set to any int: the weighted length saturates instead
// of wrapping round to a short (or negative, hence free) cut.
TEST_F(SeamSearchTest, AnyXWeightGivesASaturatedLength) {
  EDGEPT *p1 = Corner(TPOINT(0, 10), TPOINT(10, 10), TPOINT(10, 0));
  EDGEPT *p2 = Corner(TPOINT(13, 20), TPOINT(13, 30), TPOINT(23, 30));
  struct Case {
    int weight;
    int want;
  };
  const Case cases[] = {{3, 3 * 9 + 400}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {-1, -9 + 400}};
  for (const Case &c : cases) {
    ScopedSetting<IntParam> weight(wordrec_.chop_x_y_weight, c.weight);
    EXPECT_EQ(wordrec_.weighted_edgept_dist(p1, p2), c.want) << c.weight;
  }
  ScopedSetting<IntParam> weight(wordrec_.chop_x_y_weight, INT_MAX);
  SPLIT split(p1, p2);
  EXPECT_GT(wordrec_.grade_split_length(&split), 1000.0f);
}

TEST_F(SeamSearchTest, FullQueueKeepsTheOldSeamOnATie) {
  SeamQueue queue;
  for (int i = 0; i < 150; ++i) {
    wordrec_.add_seam_to_queue(static_cast<float>(i % 50), Seam(1.0f, TPOINT(0, 0), TPOINT(0, 10)),
                               &queue);
  }
  ASSERT_EQ(150, queue.size());
  // A seam equal to the worst (49) is dropped; a better one replaces it.
  wordrec_.add_seam_to_queue(49.0f, Seam(1.0f, TPOINT(0, 0), TPOINT(0, 10)), &queue);
  EXPECT_EQ(150, queue.size());
  int worst_count = 0;
  for (const auto &entry : queue.heap()) {
    worst_count += entry.key() == 49.0f ? 1 : 0;
  }
  EXPECT_EQ(3, worst_count);
  wordrec_.add_seam_to_queue(0.5f, Seam(1.0f, TPOINT(0, 0), TPOINT(0, 10)), &queue);
  EXPECT_EQ(150, queue.size());
  worst_count = 0;
  for (const auto &entry : queue.heap()) {
    worst_count += entry.key() == 49.0f ? 1 : 0;
  }
  EXPECT_EQ(2, worst_count);
  EXPECT_EQ(0.0f, queue.PeekTop().key());
  wordrec_.add_seam_to_queue(1.0f, nullptr, &queue); // ignored
  EXPECT_EQ(150, queue.size());
}

TEST_F(SeamSearchTest, CombinationRules) {
  struct Case {
    TPOINT a1, b1; // the new seam's split
    TPOINT a2, b2; // the piled seam's split
    float priority2;
    bool combined;
  };
  const Case cases[] = {
      {TPOINT(0, 0), TPOINT(0, 10), TPOINT(19, 20), TPOINT(19, 30), 1.0f, true},
      {TPOINT(0, 0), TPOINT(0, 10), TPOINT(20, 20), TPOINT(20, 30), 1.0f, false}, // 20 apart
      {TPOINT(0, 0), TPOINT(0, 10), TPOINT(5, 10), TPOINT(5, 30), 1.0f, false},   // y ranges touch
      {TPOINT(0, 0), TPOINT(0, 10), TPOINT(0, 10), TPOINT(3, 30), 1.0f, false},   // a shared end
      {TPOINT(0, 0), TPOINT(0, 10), TPOINT(5, 20), TPOINT(5, 30), 99.5f,
       false}, // sum not below 100
  };
  for (const Case &c : cases) {
    SeamPile pile;
    SeamDecPair piled(c.priority2, Seam(c.priority2, c.a2, c.b2));
    pile.Push(&piled);
    std::unique_ptr<SEAM> seam(Seam(1.0f, c.a1, c.b1));
    SeamQueue queue;
    wordrec_.combine_seam(pile, seam.get(), &queue);
    ASSERT_EQ(c.combined ? 1 : 0, queue.size()) << c.a2.x << "," << c.a2.y;
    if (c.combined) {
      const SEAM *combo = queue.PeekTop().data();
      EXPECT_EQ(2, combo->split_count());
      EXPECT_FLOAT_EQ(1.0f + c.priority2, combo->priority());
      EXPECT_FLOAT_EQ(1.0f + c.priority2, queue.PeekTop().key());
      // The truncated mean of (0,5) and (19,25).
      EXPECT_EQ(TPOINT(9, 15), combo->location());
    }
  }
  // Two and two splits make four: never combined; one and two may be.
  SeamPile pile;
  SEAM *two = Seam(1.0f, TPOINT(0, 40), TPOINT(0, 50));
  std::unique_ptr<SEAM> extra(Seam(1.0f, TPOINT(0, 60), TPOINT(0, 70)));
  two->AppendSplit(extra->split(0));
  SeamDecPair piled(1.0f, two);
  pile.Push(&piled);
  std::unique_ptr<SEAM> also_two(Seam(1.0f, TPOINT(5, 0), TPOINT(5, 10)));
  std::unique_ptr<SEAM> extra2(Seam(1.0f, TPOINT(5, 20), TPOINT(5, 30)));
  also_two->AppendSplit(extra2->split(0));
  SeamQueue queue;
  wordrec_.combine_seam(pile, also_two.get(), &queue);
  EXPECT_TRUE(queue.empty());
  std::unique_ptr<SEAM> one(Seam(1.0f, TPOINT(5, 0), TPOINT(5, 10)));
  wordrec_.combine_seam(pile, one.get(), &queue);
  ASSERT_EQ(1, queue.size());
  EXPECT_EQ(3, queue.PeekTop().data()->split_count());
}

// Combinations offered to a full queue: the quiet search skips building the
// ones the queue turns away, and must leave the queue just as the debug
// search does, which builds every combination and offers it whole.
TEST_F(SeamSearchTest, CombiningIntoAFullQueueMovesItAsOfferingEachSeam) {
  auto fill = [&](SeamQueue *queue, SeamPile *pile) {
    // Ties among the worst keys, so that which one leaves shows.
    for (int i = 0; i < 150; ++i) {
      wordrec_.add_seam_to_queue(static_cast<float>(10 + i % 7),
                                 Seam(1.0f, TPOINT(i, 0), TPOINT(i, 10)), queue);
    }
    // Piled seams whose sums with the new one fall below, on and above the
    // queue's worst key (16), some turned away one after another.
    const float piled[] = {12.0f, 15.0f, 14.0f, 15.0f, 9.0f, 15.5f, 13.0f, 15.0f, 17.0f, 15.2f};
    for (int i = 0; i < 10; ++i) {
      SeamDecPair pair(piled[i], Seam(piled[i], TPOINT(2 * i, 20), TPOINT(2 * i, 30)));
      pile->Push(&pair);
    }
  };
  std::unique_ptr<SEAM> seam(Seam(1.0f, TPOINT(3, 0), TPOINT(3, 10)));
  ExpectQuietCombiningLikeDebug(fill, *seam);
  SeamQueue quiet_queue;
  SeamPile quiet_pile;
  fill(&quiet_queue, &quiet_pile);
  wordrec_.combine_seam(quiet_pile, seam.get(), &quiet_queue);
  ASSERT_EQ(150, quiet_queue.size());
  // Some combinations went in: the sums of 1 with 9, 12, 13 and 14.
  int combined = 0;
  for (const auto &entry : quiet_queue.heap()) {
    combined += entry.data()->split_count() == 2 ? 1 : 0;
  }
  EXPECT_EQ(4, combined);
}

// A NaN key (absurd chop knobs can make one) leaves a seam queue out of
// heap order: here a seam of 30 sits above the worst leaf, 20, beside a NaN.
// Turning away a combination of 25 brings the 30 down among the leaves, so
// the next one of 25 is no longer turned away as the last entry would say.
TEST_F(SeamSearchTest, CombiningIntoAQueueLeftOutOfOrderByANaNMovesItAsOfferingEachSeam) {
  auto fill = [&](SeamQueue *queue, SeamPile *pile) {
    // Pushed in storage order, each key stays where it lands.
    for (int i = 0; i < 150; ++i) {
      float key = i == 0 ? 0.0f : i < 75 ? 10.0f : 15.0f;
      const int path[] = {1, 3, 8, 17, 36, 73};
      for (int level = 0; level < 6; ++level) {
        key = i == path[level] ? static_cast<float>(level + 1) : key;
      }
      key = i == 147 ? std::numeric_limits<float>::quiet_NaN() : key;
      key = i == 148 ? 20.0f : key;
      wordrec_.add_seam_to_queue(key, Seam(1.0f, TPOINT(i, 0), TPOINT(i, 10)), queue);
    }
    // One more, then the pop moves it from the end to the root and down the
    // path of small keys to entry 73, where the NaN beside the 20 stops it.
    SeamPair last(30.0f, Seam(1.0f, TPOINT(150, 0), TPOINT(150, 10)));
    queue->Push(&last);
    SeamPair top;
    queue->Pop(&top);
    for (int i = 0; i < 2; ++i) {
      SeamDecPair pair(24.0f, Seam(24.0f, TPOINT(2 * i, 20), TPOINT(2 * i, 30)));
      pile->Push(&pair);
    }
  };
  std::unique_ptr<SEAM> seam(Seam(1.0f, TPOINT(3, 0), TPOINT(3, 10)));
  ExpectQuietCombiningLikeDebug(fill, *seam);
}

// Random piles combined into random queues, empty, part full and full with
// many ties: the quiet search, which tests each pair in its own order and
// builds a seam that goes in where the seam it pushed out was, leaves the
// queue just as the debug search does.
TEST_F(SeamSearchTest, CombiningRandomPilesMovesTheQueueAsOfferingEachSeam) {
  int changed = 0;
  int refilled = 0;
  for (unsigned trial = 0; trial < 400; ++trial) {
    const unsigned seed = 1000 + trial;
    // The same queue and pile every time fill runs.
    auto fill = [this, seed](SeamQueue *queue, SeamPile *pile) {
      std::mt19937 random(seed);
      auto pick = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
      };
      const int queued = pick(0, 3) == 0 ? pick(0, 149) : 150 + pick(0, 20);
      const int spread = pick(1, 100);
      for (int i = 0; i < queued; ++i) {
        wordrec_.add_seam_to_queue(static_cast<float>(pick(0, spread)) * 0.5f, RandomSeam(&random),
                                   queue);
      }
      const int piled = pick(0, 60);
      for (int i = 0; i < piled; ++i) {
        SEAM *seam = RandomSeam(&random);
        SeamDecPair pair(seam->priority(), seam);
        pile->Push(&pair);
      }
    };
    std::mt19937 random(seed * 7919u);
    std::unique_ptr<SEAM> seam(RandomSeam(&random));
    SCOPED_TRACE(seed);
    ExpectQuietCombiningLikeDebug(fill, *seam);
    SeamQueue before;
    SeamPile pile;
    fill(&before, &pile);
    const std::vector<std::string> layout = Layout(before);
    wordrec_.combine_seam(pile, seam.get(), &before);
    changed += Layout(before) != layout ? 1 : 0;
    refilled += layout.size() == 150 && Layout(before) != layout ? 1 : 0;
  }
  // Both kinds of queue took combinations in many trials.
  EXPECT_GT(changed - refilled, 30);
  EXPECT_GT(refilled, 30);
}

TEST_F(SeamSearchTest, WeakSplitIsQueuedButNotEvaluated) {
  std::unique_ptr<TBLOB> blob(PolyBlob({Dumbbell(0, 60, 6, 10)}));
  EDGEPT *p1 = blob->outlines->loop->next->next;             // (60,25)
  EDGEPT *p2 = p1->next->next->next->next->next->next->next; // (60,35)
  ASSERT_EQ(TPOINT(60, 25), p1->pos);
  ASSERT_EQ(TPOINT(60, 35), p2->pos);
  SPLIT split(p1, p2);
  SeamQueue queue;
  SeamPile pile;
  SEAM *best = nullptr;
  wordrec_.choose_best_seam(&queue, &split, 60.0f, &best, blob.get(), &pile);
  EXPECT_EQ(nullptr, best);
  EXPECT_EQ(1, queue.size());
  // A good one is evaluated at once, and ends the search below the good
  // limit.
  wordrec_.choose_best_seam(&queue, &split, 10.0f, &best, blob.get(), &pile);
  ASSERT_NE(nullptr, best);
  EXPECT_LT(best->priority(), 50.0f);
  delete best;
}

TEST_F(SeamSearchTest, BestSeamOfABlobKeepsOnlyThePointsItUses) {
  {
    // A rectangle has no cut: nothing comes back and the ring is as before.
    std::unique_ptr<TBLOB> blob(PolyBlob({Rect(0, 0, 60, 60)}));
    auto before = RingPositions(*blob->outlines);
    EXPECT_EQ(nullptr, wordrec_.pick_good_seam(blob.get()));
    EXPECT_EQ(before, RingPositions(*blob->outlines));
  }
  {
    // An "m"-like blob: a wide arch with a notch in the floor between two
    // legs. The cut runs up from the notch, through a point that vertical
    // projection inserted in the roof.
    std::unique_ptr<TBLOB> blob(
        PolyBlob({{TPOINT(0, 0), TPOINT(50, 0), TPOINT(50, 30), TPOINT(56, 30), TPOINT(56, 0),
                   TPOINT(106, 0), TPOINT(106, 100), TPOINT(0, 100)}}));
    ScopedSetting<IntParam> area(wordrec_.chop_min_outline_area, 100);
    std::unique_ptr<SEAM> seam(wordrec_.pick_good_seam(blob.get()));
    ASSERT_NE(nullptr, seam);
    ASSERT_EQ(1, seam->split_count());
    std::vector<std::pair<int, int>> ring = RingPositions(*blob->outlines);
    // Every point of the ring is an original one or an end of the cut.
    const std::vector<std::pair<int, int>> original = {{0, 0},  {50, 0},  {50, 30},   {56, 30},
                                                       {56, 0}, {106, 0}, {106, 100}, {0, 100}};
    for (const auto &pos : ring) {
      bool known = std::find(original.begin(), original.end(), pos) != original.end();
      bool end = pos == std::make_pair<int, int>(seam->split(0).point1->pos.x,
                                                 seam->split(0).point1->pos.y) ||
                 pos == std::make_pair<int, int>(seam->split(0).point2->pos.x,
                                                 seam->split(0).point2->pos.y);
      EXPECT_TRUE(known || end) << pos.first << "," << pos.second;
    }
    EXPECT_LE(ring.size(), original.size() + 1);
  }
}

// A blob of the given box whose floor and roof have notches of random
// places, widths and depths: some have a seam, some none.
std::vector<TPOINT> NotchedBlob(std::mt19937 *random, int width, int height) {
  auto pick = [random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(*random);
  };
  auto p = [](int x, int y) { return TPOINT(static_cast<int16_t>(x), static_cast<int16_t>(y)); };
  std::vector<TPOINT> ring;
  ring.push_back(p(0, 0));
  for (int x = pick(8, 30); x + 12 < width; x += pick(14, 40)) {
    const int w = pick(2, 10);
    const int depth = pick(1, height / 2);
    ring.push_back(p(x, 0));
    ring.push_back(p(x + pick(-2, 2), depth));
    ring.push_back(p(x + w, depth + pick(-2, 2)));
    ring.push_back(p(x + w, 0));
  }
  ring.push_back(p(width, 0));
  ring.push_back(p(width, height));
  for (int x = width - pick(8, 30); x - 12 > 0; x -= pick(14, 40)) {
    const int w = pick(2, 10);
    const int depth = pick(3, height / 2);
    ring.push_back(p(x, height));
    ring.push_back(p(x, height - depth));
    ring.push_back(p(x - w, height - depth));
    ring.push_back(p(x - w, height));
  }
  ring.push_back(p(0, height));
  return ring;
}

// What pick_good_seam gave and left: the seam exactly, and the ring after.
std::string SearchResult(Wordrec *wordrec, TBLOB *blob) {
  std::unique_ptr<SEAM> seam(wordrec->pick_good_seam(blob));
  std::string text;
  if (seam != nullptr) {
    char line[96];
    snprintf(line, sizeof(line), "%a %d %d %d:", seam->priority(), seam->location().x,
             seam->location().y, seam->split_count());
    text += line;
    for (int s = 0; s < seam->split_count(); ++s) {
      const SPLIT &split = seam->split(s);
      snprintf(line, sizeof(line), " %d,%d-%d,%d", split.point1->pos.x, split.point1->pos.y,
               split.point2->pos.x, split.point2->pos.y);
      text += line;
    }
  }
  text += " ring";
  for (const auto &pos : RingPositions(*blob->outlines)) {
    text += " " + std::to_string(pos.first) + "," + std::to_string(pos.second);
  }
  return text;
}

bool HasSeam(const std::string &result) {
  return result.rfind(" ring", 0) != 0;
}

// Notched blobs of one box, so that only the whole outline tells them apart.
std::vector<std::vector<TPOINT>> NotchedBlobs(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::vector<std::vector<TPOINT>> shapes;
  for (int i = 0; i < count; ++i) {
    shapes.push_back(NotchedBlob(&random, 100, 80));
  }
  return shapes;
}

// The search of a new blob of the shape with nothing remembered; what was
// remembered before is back afterwards.
std::string FreshResult(Wordrec *wordrec, const std::vector<TPOINT> &shape) {
  const auto remembered = wordrec->blobs_without_seam_;
  wordrec->blobs_without_seam_.clear();
  std::unique_ptr<TBLOB> fresh(PolyBlob({shape}));
  const std::string result = SearchResult(wordrec, fresh.get());
  wordrec->blobs_without_seam_ = remembered;
  return result;
}

// The key as it is meant to read: every value's bytes appended in turn.
template <typename T>
void Append(const T &value, std::string *key) {
  key->append(reinterpret_cast<const char *>(&value), sizeof(value));
}

std::string AppendedKey(const Wordrec &wordrec, const TBLOB &blob) {
  std::string key;
  const int32_t ints[] = {wordrec.chop_vertical_creep ? 1 : 0, wordrec.chop_split_length,
                          wordrec.chop_same_distance,          wordrec.chop_min_outline_points,
                          wordrec.chop_seam_pile_size,         wordrec.chop_new_seam_pile ? 1 : 0,
                          wordrec.chop_inside_angle,           wordrec.chop_min_outline_area,
                          wordrec.chop_centered_maxwidth,      wordrec.chop_x_y_weight};
  const double doubles[] = {wordrec.chop_split_dist_knob,   wordrec.chop_overlap_knob,
                            wordrec.chop_center_knob,       wordrec.chop_sharpness_knob,
                            wordrec.chop_width_change_knob, wordrec.chop_ok_split,
                            wordrec.chop_good_split};
  Append(ints, &key);
  Append(doubles, &key);
  for (const ZORVLINE *outline = blob.outlines; outline != nullptr; outline = outline->next) {
    Append(outline->top_left, &key);
    Append(outline->bottom_right, &key);
    Append(outline->start, &key);
    Append(outline->is_hole, &key);
    int32_t count = 0;
    const EDGEPT *pt = outline->loop;
    do {
      ++count;
      Append(pt->pos, &key);
      Append(pt->vec, &key);
      Append(pt->hidden, &key);
      Append(pt->run_length, &key);
      Append(pt->dir, &key);
      Append(pt->fixed, &key);
      Append(pt->keep_mark, &key);
      Append(pt->chop_mark, &key);
      Append(pt->source_outline, &key);
      Append(pt->start_step, &key);
      Append(pt->step_count, &key);
      pt = pt->next;
    } while (pt != outline->loop);
    Append(count, &key);
  }
  return key;
}

// The key is made in one block; on blobs of one to three rings with every
// point field set at random, and under other settings, it holds exactly the
// bytes appended one value at a time.
TEST_F(SeamSearchTest, TheSearchKeyHoldsEveryValueInOrder) {
  std::mt19937 random(7);
  const std::vector<std::vector<TPOINT>> shapes = NotchedBlobs(11, 40);
  C_OUTLINE *const sources[] = {nullptr, reinterpret_cast<C_OUTLINE *>(0x1234560)};
  for (size_t i = 0; i < shapes.size(); ++i) {
    std::vector<std::vector<TPOINT>> rings = {shapes[i]};
    for (size_t extra = 0; extra < i % 3; ++extra) {
      rings.push_back(Rect(200 + 30 * extra, 0, 220 + 30 * extra, 10 + i));
    }
    std::unique_ptr<TBLOB> blob(PolyBlob(rings));
    for (ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
      outline->is_hole = (random() & 1) != 0;
      outline->start = TPOINT(static_cast<int16_t>(random() % 100), 3);
      EDGEPT *pt = outline->loop;
      do {
        pt->hidden = (random() & 1) != 0;
        pt->run_length = static_cast<uint8_t>(random());
        pt->dir = static_cast<int8_t>(random() % 8);
        pt->fixed = (random() & 1) != 0;
        pt->keep_mark = static_cast<uint8_t>(random());
        pt->chop_mark = static_cast<uint8_t>(random());
        pt->source_outline = sources[random() % 2];
        pt->start_step = static_cast<int>(random() % 5000);
        pt->step_count = static_cast<int>(random() % 50);
        pt = pt->next;
      } while (pt != outline->loop);
    }
    ScopedSetting<IntParam> area(wordrec_.chop_min_outline_area, 100 + static_cast<int>(i));
    ScopedSetting<DoubleParam> knob(wordrec_.chop_center_knob, 0.01 * static_cast<double>(i));
    ASSERT_EQ(AppendedKey(wordrec_, *blob), wordrec_.SeamSearchKey(*blob)) << "blob " << i;
  }
}

TEST_F(SeamSearchTest, BlobsRememberedWithoutASeamGetTheAnswerOfAFreshSearch) {
  // The limits change between rounds.
  const std::vector<std::vector<TPOINT>> shapes = NotchedBlobs(69, 60);
  struct Round {
    int min_area;
    double ok_split;
  };
  const Round rounds[] = {{2000, 100.0}, {100, 100.0}, {100, 40.0}, {2000, 25.0}};
  int found = 0;
  int none = 0;
  wordrec_.blobs_without_seam_.clear();
  for (const Round &round : rounds) {
    ScopedSetting<IntParam> area(wordrec_.chop_min_outline_area, round.min_area);
    ScopedSetting<DoubleParam> ok(wordrec_.chop_ok_split, round.ok_split);
    for (size_t i = 0; i < shapes.size(); ++i) {
      // Searched with all that the earlier searches remember, twice over...
      std::unique_ptr<TBLOB> warm(PolyBlob({shapes[i]}));
      std::unique_ptr<TBLOB> again(PolyBlob({shapes[i]}));
      const std::string warm_result = SearchResult(&wordrec_, warm.get());
      const std::string again_result = SearchResult(&wordrec_, again.get());
      // ...and with nothing remembered.
      const std::string fresh_result = FreshResult(&wordrec_, shapes[i]);
      EXPECT_EQ(fresh_result, warm_result) << "blob " << i;
      EXPECT_EQ(fresh_result, again_result) << "blob " << i;
      ++(HasSeam(fresh_result) ? found : none);
    }
  }
  // Both answers occur, in every round taken together.
  EXPECT_GT(found, 20);
  EXPECT_GT(none, 20);
}

// Every setting the search reads is part of what it remembers: a blob found
// without a seam under one value is searched again under another, both ways
// round.
TEST_F(SeamSearchTest, EverySettingThatDecidesASeamTellsRememberedBlobsApart) {
  const std::vector<std::vector<TPOINT>> shapes = NotchedBlobs(4, 40);
  struct Case {
    const char *name;
    const char *value;
    // A second setting held for both values; the little-chunk test needs
    // both of its limits before either tells.
    const char *with_name;
    const char *with_value;
  };
  const Case cases[] = {
      {"chop_split_length", "300", nullptr, nullptr},
      {"chop_same_distance", "12", nullptr, nullptr},
      {"chop_min_outline_points", "100", "chop_min_outline_area", "12000"},
      {"chop_min_outline_area", "12000", "chop_min_outline_points", "100"},
      {"chop_inside_angle", "-200", nullptr, nullptr},
      {"chop_split_dist_knob", "2", nullptr, nullptr},
      {"chop_overlap_knob", "5", nullptr, nullptr},
      {"chop_center_knob", "2", nullptr, nullptr},
      {"chop_centered_maxwidth", "0", nullptr, nullptr},
      {"chop_sharpness_knob", "0.3", nullptr, nullptr},
      {"chop_width_change_knob", "-5", nullptr, nullptr},
      {"chop_ok_split", "60", nullptr, nullptr},
      {"chop_x_y_weight", "40", nullptr, nullptr},
  };
  // A limit that leaves some of the blobs without a seam, so that a
  // setting may tip them either way.
  ScopedSetting<DoubleParam> ok(wordrec_.chop_ok_split, 30.0);
  ParamsVectors *params = wordrec_.params();
  auto set = [params](const char *name, const std::string &value) {
    return ParamUtils::SetParam(name, value.c_str(), SPC_NONE, params);
  };
  for (const Case &c : cases) {
    std::string standing;
    std::string with_standing;
    ASSERT_TRUE(ParamUtils::GetParamAsString(c.name, params, &standing)) << c.name;
    if (c.with_name != nullptr) {
      ASSERT_TRUE(ParamUtils::GetParamAsString(c.with_name, params, &with_standing));
      ASSERT_TRUE(set(c.with_name, c.with_value));
    }
    // Whether each blob has a seam under the standing value [0] and the
    // case's [1], each found with all that the other value left remembered.
    std::vector<bool> has_seam[2];
    for (const bool case_value_first : {true, false}) {
      wordrec_.blobs_without_seam_.clear();
      for (const bool use_case_value : {case_value_first, !case_value_first}) {
        ASSERT_TRUE(set(c.name, use_case_value ? c.value : standing));
        for (size_t i = 0; i < shapes.size(); ++i) {
          std::unique_ptr<TBLOB> warm(PolyBlob({shapes[i]}));
          const std::string warm_result = SearchResult(&wordrec_, warm.get());
          const std::string fresh_result = FreshResult(&wordrec_, shapes[i]);
          EXPECT_EQ(fresh_result, warm_result) << c.name << "=" << c.value << " blob " << i;
          has_seam[use_case_value ? 1 : 0].push_back(HasSeam(fresh_result));
        }
      }
    }
    ASSERT_TRUE(set(c.name, standing));
    if (c.with_name != nullptr) {
      ASSERT_TRUE(set(c.with_name, with_standing));
    }
    // The case tells only where some blob has a seam under one value and
    // none under the other.
    EXPECT_NE(has_seam[0], has_seam[1]) << c.name << "=" << c.value;
  }
}

// The chopper's marks on the points steer the search: no cut is projected
// onto a marked edge. A blob remembered without a seam says nothing of the
// same outline marked otherwise.
TEST_F(SeamSearchTest, MarkedAndUnmarkedOutlinesAreRememberedApart) {
  // A notch in the floor only: the one good cut runs from its tip straight
  // up to a point projected onto the flat roof.
  const std::vector<TPOINT> shape = {TPOINT(0, 0),   TPOINT(48, 0),   TPOINT(50, 40), TPOINT(52, 0),
                                     TPOINT(100, 0), TPOINT(100, 80), TPOINT(0, 80)};
  auto blob_of = [&shape](bool marked) {
    std::unique_ptr<TBLOB> blob(PolyBlob({shape}));
    EDGEPT *pt = blob->outlines->loop;
    do {
      pt->chop_mark = marked ? 1 : 0;
      pt = pt->next;
    } while (pt != blob->outlines->loop);
    return blob;
  };
  std::string fresh[2];
  for (const bool marked : {false, true}) {
    wordrec_.blobs_without_seam_.clear();
    std::unique_ptr<TBLOB> blob(blob_of(marked));
    fresh[marked ? 1 : 0] = SearchResult(&wordrec_, blob.get());
  }
  ASSERT_TRUE(HasSeam(fresh[0])) << "the unmarked blob has a seam";
  ASSERT_FALSE(HasSeam(fresh[1])) << "the marked blob has none";
  // Each searched after the other has been, twice.
  for (const bool marked : {false, true}) {
    wordrec_.blobs_without_seam_.clear();
    for (int round = 0; round < 2; ++round) {
      for (const bool which : {!marked, marked}) {
        std::unique_ptr<TBLOB> blob(blob_of(which));
        EXPECT_EQ(fresh[which ? 1 : 0], SearchResult(&wordrec_, blob.get()))
            << (which ? "marked" : "unmarked") << " round " << round;
      }
    }
  }
}

TEST_F(SeamSearchTest, ABlobWithoutASeamIsSearchedAfreshUnderOtherLimits) {
  // The "m" has a cut, but none good enough for a strict limit; the same
  // blob, unchanged, has it again once the limit is back.
  std::unique_ptr<TBLOB> blob(
      PolyBlob({{TPOINT(0, 0), TPOINT(50, 0), TPOINT(50, 30), TPOINT(56, 30), TPOINT(56, 0),
                 TPOINT(106, 0), TPOINT(106, 100), TPOINT(0, 100)}}));
  wordrec_.blobs_without_seam_.clear();
  {
    ScopedSetting<DoubleParam> ok(wordrec_.chop_ok_split, 1.0);
    ASSERT_EQ(nullptr, wordrec_.pick_good_seam(blob.get()));
    ASSERT_EQ(nullptr, wordrec_.pick_good_seam(blob.get()));
  }
  std::unique_ptr<SEAM> seam(wordrec_.pick_good_seam(blob.get()));
  EXPECT_NE(nullptr, seam);
}

} // namespace
} // namespace zorvangel
