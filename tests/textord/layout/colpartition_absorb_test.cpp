// ColPartition::AbsorbAll against Absorb called once per partition: the
// same blobs in the same order with the same marks, the same box, keys,
// margins, medians and densities, and the same partner lists on both sides.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colpartition.h"
#include "partition_fixture.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_partition::BlobStore;

// One page's partitions: a target that takes in the others, and
// neighbours partnered with them that stay. Built the same way from the
// same seed every time.
struct World {
  BlobStore blobs;
  ColPartition *target = nullptr;
  std::vector<ColPartition *> others;
  std::vector<std::unique_ptr<ColPartition>> neighbours;
  // Held by a neighbour and listed by one of the others too.
  BLOBNBOX *foreign = nullptr;
  std::unique_ptr<ColPartition> owned_target;
  // Every blob's place in the order made, to tell blobs of one box apart.
  std::map<const BLOBNBOX *, int> ids;
  // The tabs some partitions' keys come from.
  TabVector left_tab;
  TabVector right_tab;

  ~World() {
    for (auto &neighbour : neighbours) {
      neighbour->DisownBoxesNoAssert();
    }
    if (owned_target != nullptr) {
      owned_target->DisownBoxesNoAssert();
    }
  }
};

enum class Layout { kSpecks, kTableRows, kSharedBoxes, kVertical, kLeaders };

// Each partition is a few blobs of a small box; the speck pages' ones are
// scattered, the table rows' ones are cells of three blobs in rows.
std::vector<TBOX> PartBoxes(Layout layout, int index, std::mt19937 *random) {
  std::vector<TBOX> boxes;
  if (layout == Layout::kTableRows) {
    const int x = 20 + (index % 6) * 150;
    const int y = 20 + (index / 6) * 40;
    for (int b = 0; b < 3; ++b) {
      boxes.emplace_back(x + 18 * b, y, x + 18 * b + 14, y + 20);
    }
    return boxes;
  }
  const int count = 1 + static_cast<int>((*random)() % 3);
  const int x = static_cast<int>((*random)() % 900);
  const int y = static_cast<int>((*random)() % 900);
  for (int b = 0; b < count; ++b) {
    const int side = 1 + static_cast<int>((*random)() % 6);
    boxes.emplace_back(x + 9 * b, y, x + 9 * b + side, y + side);
  }
  if (layout == Layout::kSharedBoxes && index % 5 == 1) {
    // Two blobs of one box: the order they sort in depends on the order
    // they come in.
    boxes.push_back(boxes.front());
  }
  return boxes;
}

void Build(Layout layout, unsigned seed, World *world) {
  std::mt19937 random(seed);
  // Tab keys outside some partitions, inside others.
  world->left_tab.set_sort_key(static_cast<int>(random() % 500));
  world->right_tab.set_sort_key(400 + static_cast<int>(random() % 500));
  const int count = 40;
  const BlobTextFlowType flows[] = {BTFT_CHAIN, BTFT_NEIGHBOURS, BTFT_STRONG_CHAIN, BTFT_LEADER};
  std::vector<ColPartition *> parts;
  for (int p = 0; p < count; ++p) {
    const BlobRegionType type =
        layout == Layout::kVertical && p % 7 == 3 ? BRT_VERT_TEXT : BRT_TEXT;
    ColPartition *part = world->blobs.Part(PartBoxes(layout, p, &random), type);
    part->set_flow(layout == Layout::kLeaders && p % 10 < 4 ? BTFT_LEADER : flows[random() % 4]);
    if (p % 4 == 2) {
      part->SetLeftTab(&world->left_tab);
    }
    if (p % 5 == 3) {
      part->SetRightTab(&world->right_tab);
    }
    part->set_left_margin(part->bounding_box().left() - static_cast<int>(random() % 30));
    part->set_right_margin(part->bounding_box().right() + static_cast<int>(random() % 30));
    part->SetSpecialBlobsDensity(BSTT_MATH, static_cast<float>(random() % 100) / 97.0f);
    if (p % 9 == 4) {
      // A blob nobody owns.
      const TBOX &box = part->bounding_box();
      part->AddBox(world->blobs.Add(box.right() + 3, box.bottom(), box.right() + 5, box.top()));
    }
    parts.push_back(part);
  }
  for (int n = 0; n < 8; ++n) {
    world->neighbours.emplace_back(
        world->blobs.Part({TBOX(100 * n, 960, 100 * n + 30 + n % 3, 980)}));
  }
  world->foreign = BLOBNBOX_C_IT(world->neighbours[0]->boxes()).data();
  parts[7]->AddBox(world->foreign);
  // Partners among the partitions taken in, and with the neighbours.
  for (int p = 0; p < count; ++p) {
    for (int link = 0; link < 2; ++link) {
      ColPartition *partner = random() % 3 == 0
                                  ? world->neighbours[random() % world->neighbours.size()].get()
                                  : parts[random() % count];
      if (partner != parts[p]) {
        parts[p]->AddPartner(random() % 2 == 0, partner);
      }
    }
  }
  for (int n = 0; n + 1 < static_cast<int>(world->neighbours.size()); ++n) {
    world->neighbours[n]->AddPartner(n % 2 == 0, world->neighbours[n + 1].get());
  }
  for (ColPartition *part : parts) {
    BLOBNBOX_C_IT it(part->boxes());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      world->ids.emplace(it.data(), static_cast<int>(world->ids.size()));
    }
  }
  world->target = parts[0];
  world->owned_target.reset(parts[0]);
  world->others.assign(parts.begin() + 1, parts.end());
}

std::string Describe(const TBOX &box) {
  return std::to_string(box.left()) + "," + std::to_string(box.bottom()) + "," +
         std::to_string(box.right()) + "," + std::to_string(box.top());
}

// A partner as its box, or the target by name.
std::string Partners(ColPartition_CLIST *list, const ColPartition *target) {
  std::string text;
  ColPartition_C_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    text += it.data() == target ? "target" : Describe(it.data()->bounding_box());
    text += " ";
  }
  return text;
}

std::string Describe(World *world) {
  ColPartition *part = world->target;
  std::string text =
      Describe(part->bounding_box()) + " margins " + std::to_string(part->left_margin()) + "," +
      std::to_string(part->right_margin()) + " keys " + std::to_string(part->left_key()) +
      (part->left_key_tab() ? "t" : "") + "," + std::to_string(part->right_key()) +
      (part->right_key_tab() ? "t" : "") + (part->left_gutter() ? " gutter" : "") + " flow " +
      std::to_string(part->flow()) + " type " + std::to_string(part->blob_type()) + " medians " +
      std::to_string(part->median_left()) + "," + std::to_string(part->median_bottom()) + "," +
      std::to_string(part->median_right()) + "," + std::to_string(part->median_top()) + "," +
      std::to_string(part->median_width()) + "," + std::to_string(part->median_height()) +
      " math " + std::to_string(part->SpecialBlobsDensity(BSTT_MATH)) + " good " +
      std::to_string(part->good_width()) + std::to_string(part->good_column()) + "\nblobs ";
  BLOBNBOX_C_IT it(part->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    text += std::to_string(world->ids[blob]) + ":" + Describe(blob->bounding_box()) + "/" +
            std::to_string(blob->flow()) + "/" + std::to_string(blob->region_type()) +
            (blob->owner() == part      ? ""
             : blob->owner() == nullptr ? "/none"
                                        : "/other") +
            " ";
  }
  text += "\nupper " + Partners(part->upper_partners(), part) + "\nlower " +
          Partners(part->lower_partners(), part);
  for (auto &neighbour : world->neighbours) {
    text += "\nneighbour " + Partners(neighbour->upper_partners(), part) + "| " +
            Partners(neighbour->lower_partners(), part);
  }
  return text;
}

TEST(ColPartitionAbsorbAll, GivesWhatAbsorbingOneByOneGives) {
  const struct {
    const char *name;
    Layout layout;
  } cases[] = {
      {"specks", Layout::kSpecks},
      {"table rows", Layout::kTableRows},
      {"blobs of one box", Layout::kSharedBoxes},
      {"vertical text among them", Layout::kVertical},
      {"leaders first", Layout::kLeaders},
  };
  const WidthCallback wide = [](int width) { return width > 300; };
  for (const auto &c : cases) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      World one_by_one;
      Build(c.layout, seed, &one_by_one);
      for (ColPartition *other : one_by_one.others) {
        one_by_one.target->Absorb(other, wide);
      }
      World all;
      Build(c.layout, seed, &all);
      all.target->AbsorbAll(all.others, wide);
      EXPECT_EQ(Describe(&all), Describe(&one_by_one));
      EXPECT_EQ(all.foreign->owner(), all.neighbours[0].get());
    }
  }
}

// Small pages where a step reads what the steps before it left: a key
// taken from a partition taken in must be weighed against the box so far,
// at its middle on a skewed page; a blob another partition holds must not
// widen that box; and the blobs of partitions that do not own them keep
// their own flow even under a leader flow.
enum class Step { kSkewedKeys, kHeldBlob, kNotOwned };

ColPartition *SmallPart(World *world, const std::vector<TBOX> &boxes, bool owns) {
  auto *part = new ColPartition(BRT_TEXT, ICOORD(0, 1));
  part->set_owns_blobs(owns);
  for (const TBOX &box : boxes) {
    BLOBNBOX *blob = world->blobs.Add(box.left(), box.bottom(), box.right(), box.top(), BTFT_CHAIN);
    world->ids.emplace(blob, static_cast<int>(world->ids.size()));
    part->AddBox(blob);
  }
  part->ComputeLimits();
  if (owns) {
    part->ClaimBoxes();
  }
  return part;
}

void BuildSteps(Step step, World *world) {
  const bool owns = step != Step::kNotOwned;
  std::vector<ColPartition *> parts;
  const int bottoms[] = {100, 1000, 300};
  for (int p = 0; p < 3; ++p) {
    const int left = step == Step::kSkewedKeys ? 100 : 100 + 20 * p;
    const int bottom = step == Step::kSkewedKeys ? bottoms[p] : 100;
    parts.push_back(SmallPart(world, {TBOX(left, bottom, left + 10, bottom + 10)}, owns));
  }
  if (step == Step::kSkewedKeys) {
    // Keys of x * 10 - y: the first two make a key of 1000 - 555 together,
    // under the third one's tab.
    for (ColPartition *part : parts) {
      part->set_vertical(ICOORD(1, 10));
      part->ComputeLimits();
    }
    world->left_tab.set_sort_key(300);
  } else {
    world->left_tab.set_sort_key(50);
  }
  parts[2]->SetLeftTab(&world->left_tab);
  if (step == Step::kHeldBlob) {
    world->neighbours.emplace_back(world->blobs.Part({TBOX(0, 100, 10, 110)}));
    world->foreign = BLOBNBOX_C_IT(world->neighbours[0]->boxes()).data();
    parts[1]->AddBox(world->foreign);
  }
  if (step == Step::kNotOwned) {
    for (ColPartition *part : parts) {
      part->set_flow(BTFT_LEADER);
    }
  }
  world->target = parts[0];
  world->owned_target.reset(parts[0]);
  world->others.assign(parts.begin() + 1, parts.end());
}

TEST(ColPartitionAbsorbAll, StepsWeighWhatTheStepsBeforeLeft) {
  const struct {
    const char *name;
    Step step;
    const char *keys;
  } cases[] = {
      {"keys at the middle of a skewed box", Step::kSkewedKeys, " keys 300t,"},
      {"a blob held by another partition", Step::kHeldBlob, " keys 50t,"},
      {"leaders that own no blobs", Step::kNotOwned, " keys 50t,"},
  };
  const WidthCallback wide = [](int width) { return width > 300; };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    World one_by_one;
    BuildSteps(c.step, &one_by_one);
    for (ColPartition *other : one_by_one.others) {
      one_by_one.target->Absorb(other, wide);
    }
    World all;
    BuildSteps(c.step, &all);
    all.target->AbsorbAll(all.others, wide);
    const std::string described = Describe(&all);
    EXPECT_EQ(described, Describe(&one_by_one));
    EXPECT_NE(described.find(c.keys), std::string::npos) << described;
    if (c.step == Step::kNotOwned) {
      EXPECT_EQ(described.find("/" + std::to_string(BTFT_LEADER) + "/"), std::string::npos)
          << described;
    }
  }
}

TEST(ColPartitionAbsorbAll, NothingToTakeLeavesThePartitionAsItWas) {
  World world;
  Build(Layout::kSpecks, 3, &world);
  for (ColPartition *other : world.others) {
    world.target->Absorb(other, WidthCallback());
  }
  const std::string before = Describe(&world);
  world.target->AbsorbAll({}, [](int) { return true; });
  EXPECT_EQ(Describe(&world), before);
}

} // namespace
} // namespace zorvangel
