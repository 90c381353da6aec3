// Integer templates, integer features and the feature-space grid.
#include "integer_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "feature_space.h"
#include "helpers.h"
#include "param_table.h"

namespace zorvangel {
namespace {

TEST(IntegerTemplatesTest, GlobalParametersAsTabulated) {
  ExpectParamTable(
      *GlobalParams(),
      {
          {'i', "classify_num_cp_levels", 3, "", "Number of Class Pruner Levels", false},
          {'d', "classify_cp_angle_pad_loose", 45.0, "", "Class Pruner Angle Pad Loose", false},
          {'d', "classify_cp_angle_pad_medium", 20.0, "", "Class Pruner Angle Pad Medium", false},
          {'d', "classify_cp_angle_pad_tight", 10.0, "", "CLass Pruner Angle Pad Tight", false},
          {'d', "classify_cp_end_pad_loose", 0.5, "", "Class Pruner End Pad Loose", false},
          {'d', "classify_cp_end_pad_medium", 0.5, "", "Class Pruner End Pad Medium", false},
          {'d', "classify_cp_end_pad_tight", 0.5, "", "Class Pruner End Pad Tight", false},
          {'d', "classify_cp_side_pad_loose", 2.5, "", "Class Pruner Side Pad Loose", false},
          {'d', "classify_cp_side_pad_medium", 1.2, "", "Class Pruner Side Pad Medium", false},
          {'d', "classify_cp_side_pad_tight", 0.6, "", "Class Pruner Side Pad Tight", false},
          {'d', "classify_pp_angle_pad", 45.0, "", "Proto Pruner Angle Pad", false},
          {'d', "classify_pp_end_pad", 0.5, "", "Proto Prune End Pad", false},
          {'d', "classify_pp_side_pad", 2.5, "", "Proto Pruner Side Pad", false},
      });
}

// AddIntClass takes ids in order from 0, so the loop adds 33 classes to cross the boundary between
// two pruners. A pruner serves 32 classes: ids 0 to 31 need one, and id 32 starts the second.
TEST(IntegerTemplatesTest, ClassPrunersFollowTheClasses) {
  auto templates = std::make_unique<INT_TEMPLATES_STRUCT>();
  EXPECT_EQ(templates->NumClasses, 0u);
  EXPECT_EQ(templates->NumClassPruners, 0u);
  for (int c = 0; c <= 32; ++c) {
    AddIntClass(templates.get(), c, new INT_CLASS_STRUCT(1, 1));
    EXPECT_EQ(templates->NumClassPruners, c < 32 ? 1u : 2u) << "after class " << c;
  }
  EXPECT_EQ(templates->NumClasses, 33u);
  // A new pruner holds only zeros: it is allocated when first written.
  EXPECT_EQ(templates->ClassPruners[1], nullptr);
  // The call takes a class id, not a pruner index: 32 / 32 = 1 selects the second pruner.
  CLASS_PRUNER_STRUCT *written = WritableClassPruner(templates.get(), 32);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(templates->ClassPruners[1], written);
  // Class 63 was never added, but its id falls in pruner 1 too (63 / 32 = 1). The call must return
  // the block already there, or values written through the first pointer would be lost.
  EXPECT_EQ(WritableClassPruner(templates.get(), 63), written);
  // Allocation is per pruner, so pruner 0 stays null although 32 classes belong to it. Code that
  // reads the array has to take null as all zeros.
  EXPECT_EQ(templates->ClassPruners[0], nullptr);
  const CLASS_PRUNER_STRUCT &pruner = *written;
  for (int w = 0; w < kClassPrunerCellWords; ++w) {
    EXPECT_EQ(pruner.p[23][23][23][w], 0u);
    EXPECT_EQ(pruner.p[0][0][0][w], 0u);
  }
  // Class 31: pruner 0, word 1, bit offset 30; level 2 is the value 3.
  EXPECT_EQ(ClassPrunerIndex(31), 0);
  // A class takes two bits, so a 32-bit word holds 16 classes: 31 / 16 = 1, and 31 % 16 = 15 gives
  // the offset 15 * 2 = 30.
  EXPECT_EQ(ClassPrunerWord(31), 1);
  EXPECT_EQ(ClassPrunerShift(31), 30);
  EXPECT_EQ(ClassPrunerMask(31), 0xc0000000u);
  EXPECT_EQ(ClassPrunerLevelValue(2, 31), 0xc0000000u);
  // The stored value is the level plus one, which keeps level 0 distinct from the 0 of an
  // unwritten cell. Class 33 is second in its pruner, so its 1 is shifted by 2.
  EXPECT_EQ(ClassPrunerLevelValue(0, 33), 1u << 2);
  EXPECT_EQ(ClassPrunerIndex(32), 1);
  // Within pruner 1, class 47 is number 15, the last in word 0, and class 48 is number 16, the
  // first in word 1.
  EXPECT_EQ(ClassPrunerWord(47), 0);
  EXPECT_EQ(ClassPrunerWord(48), 1);
  // The cell nesting: x slowest, the word fastest.
  EXPECT_EQ(&pruner.p[1][0][0][0] - &pruner.p[0][0][0][0], 24 * 24 * 2);
  EXPECT_EQ(&pruner.p[0][0][1][0] - &pruner.p[0][0][0][0], 2);
}

// An empty template expects id 0, so starting with id 1 already breaks the order. The statement
// runs in a child process, so its exit and its allocations don't touch the other tests.
TEST(IntegerTemplatesDeathTest, ClassesOutOfOrderEndTheProgram) {
  EXPECT_EXIT(
      {
        INT_TEMPLATES_STRUCT *templates = new INT_TEMPLATES_STRUCT;
        AddIntClass(templates, 1, new INT_CLASS_STRUCT(0, 0));
      },
      testing::ExitedWithCode(1),
      "Please make sure that classes are added to templates in increasing order of ClassIds\n");
}

TEST(IntegerTemplatesTest, ProtoSetsGrowWithThePrototypes) {
  struct Case {
    int max_protos;
    int sets;
  };
  // The constructor rounds up to whole sets of 64, so 65 prototypes need two. It only reserves
  // room: NumProtos stays 0 until AddIntProto hands out slots.
  for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{64, 1}, Case{65, 2}, Case{512, 8}}) {
    INT_CLASS_STRUCT int_class(c.max_protos, 0);
    EXPECT_EQ(int_class.NumProtoSets, c.sets) << c.max_protos;
    EXPECT_EQ(int_class.ProtoLengths.size(), static_cast<size_t>(c.sets) * 64) << c.max_protos;
    EXPECT_EQ(int_class.NumProtos, 0);
    EXPECT_EQ(int_class.font_set_id, 0);
  }
  // Starting with no sets makes AddIntProto allocate each one itself, when p reaches 0, 64, 128
  // and so on. ProtoLengths has to grow along with the sets, 64 entries at a time.
  INT_CLASS_STRUCT int_class(0, 0);
  ASSERT_EQ(AddIntProto(&int_class), 0);
  EXPECT_EQ(int_class.NumProtoSets, 1);
  EXPECT_EQ(int_class.ProtoLengths.size(), 64u);
  for (int p = 1; p < MAX_NUM_PROTOS; ++p) {
    ASSERT_EQ(AddIntProto(&int_class), p);
    EXPECT_EQ(int_class.NumProtoSets, p / 64 + 1);
  }
  EXPECT_EQ(int_class.NumProtoSets, 8);
  EXPECT_EQ(int_class.ProtoLengths.size(), 512u);
  // A full class reports -1 and changes neither count, so callers must check the result before
  // using it as an index.
  EXPECT_EQ(AddIntProto(&int_class), -1);
  EXPECT_EQ(int_class.NumProtos, 512);
  EXPECT_EQ(int_class.NumProtoSets, 8);
}

TEST(IntegerTemplatesTest, NewPrototypesStartWithoutConfigurationsOrLength) {
  INT_CLASS_STRUCT int_class(64, 0);
  // The class already has room for 64 prototypes, so the two additions below need no new set and
  // this reference stays valid.
  INT_PROTO_STRUCT &slot = int_class.ProtoSets[0]->Protos[1];
  slot.Configs[0] = slot.Configs[1] = 0xffffffffu;
  int_class.ProtoLengths[1] = 40;
  // This call takes slot 0. The next one takes slot 1, whose leftover bits and length must be
  // cleared, or the new prototype would seem to belong to configurations.
  AddIntProto(&int_class);
  ASSERT_EQ(AddIntProto(&int_class), 1);
  EXPECT_EQ(slot.Configs[0] | slot.Configs[1], 0u);
  EXPECT_EQ(int_class.ProtoLengths[1], 0);
}

TEST(IntegerTemplatesTest, ConfigsCountUp) {
  INT_CLASS_STRUCT int_class(1, 1);
  // Nonzero lengths are planted first, so the zeros checked below can only come from AddIntConfig.
  int_class.ConfigLengths[0] = 9;
  int_class.ConfigLengths[1] = 9;
  EXPECT_EQ(AddIntConfig(&int_class), 0);
  EXPECT_EQ(AddIntConfig(&int_class), 1);
  EXPECT_EQ(int_class.NumConfigs, 2);
  EXPECT_EQ(int_class.ConfigLengths[0], 0);
  EXPECT_EQ(int_class.ConfigLengths[1], 0);
}

TEST(IntegerFeatureTest, ConstructorsRoundAndClip) {
  struct Case {
    float x, y;
    int want_x, want_y;
  };
  // Rounding adds a half and truncates: 12.49 becomes 12.99 and gives 12, while 12.5 gives 13.
  // Huge values must clip to the ends instead of wrapping.
  for (const Case &c : {Case{-0.7f, 300.2f, 0, 255}, Case{12.49f, 12.5f, 12, 13},
                        Case{254.5f, 1e9f, 255, 255}, Case{-1e9f, 0.49f, 0, 0}}) {
    INT_FEATURE_STRUCT f(FCOORD(c.x, c.y), 77);
    EXPECT_EQ(f.X, c.want_x) << c.x;
    EXPECT_EQ(f.Y, c.want_y) << c.y;
    EXPECT_EQ(f.Theta, 77);
    EXPECT_EQ(f.CP_misses, 0);
  }
  // The integer constructor clips the direction as well: 400 becomes 255, not 400 - 256 = 144.
  INT_FEATURE_STRUCT f(-5, 128, 400);
  EXPECT_EQ(f.X, 0);
  EXPECT_EQ(f.Y, 128);
  EXPECT_EQ(f.Theta, 255);
  EXPECT_EQ(sizeof(INT_FEATURE_STRUCT), 4u);
}

// The coordinate rounding as first written: into 16 bits, saturating, then
// clipped to the feature space.
int PlainRoundedCoordinate(float value) {
  // The sum is made in double because in float the largest value below 0.5 plus 0.5 rounds up to
  // 1.0, giving 1 instead of 0. Clamping before the cast keeps the conversion to 16 bits defined,
  // so 1e9 becomes 32767 and then 255.
  double rounded = std::clamp(static_cast<double>(value) + 0.5, -32768.0, 32767.0);
  return ClipToRange<int>(static_cast<int16_t>(rounded), 0, 255);
}

TEST(IntegerFeatureTest, RoundingMatchesThePlainFormBitForBit) {
  std::vector<float> values;
  // A thousand floats either side of every edge of the rounding, the
  // clipping and the 16-bit saturation.
  for (float edge : {-32768.5f, -32768.0f, -1.5f,    -1.0f,    -0.5f,    0.0f,    0.5f,
                     1.0f,      1.5f,      127.5f,   253.5f,   254.0f,   254.5f,  255.0f,
                     255.5f,    256.0f,    32766.5f, 32767.0f, 32767.5f, 65535.5f}) {
    float up = edge;
    float down = edge;
    for (int i = 0; i < 1000; ++i) {
      values.push_back(up);
      values.push_back(down);
      up = std::nextafter(up, std::numeric_limits<float>::infinity());
      down = std::nextafter(down, -std::numeric_limits<float>::infinity());
    }
  }
  // Every sixteenth across the feature space and beyond it.
  for (int k = -600 * 16; k <= 600 * 16; ++k) {
    values.push_back(static_cast<float>(k) / 16.0f);
  }
  // Random finite floats of every magnitude, the zeros and infinities.
  std::mt19937 random(69);
  // Reinterpreting random bits spreads the values over the exponents, so tiny and huge ones both
  // turn up, which a uniform range would hardly give. The fixed seed makes a failure repeatable.
  while (values.size() < 1500000) {
    uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    if (!std::isnan(value)) {
      values.push_back(value);
    }
  }
  for (float v :
       {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    values.push_back(v);
  }
  // Pairing each value with its mirror from the other end tests it once as x and once as y,
  // without a second pass.
  for (size_t i = 0; i < values.size(); ++i) {
    float x = values[i];
    float y = values[values.size() - 1 - i];
    INT_FEATURE_STRUCT f(FCOORD(x, y), 5);
    // ASSERT stops at the first mismatch, which avoids flooding the log from 1.5 million pairs.
    ASSERT_EQ(f.X, PlainRoundedCoordinate(x)) << x;
    ASSERT_EQ(f.Y, PlainRoundedCoordinate(y)) << y;
  }
  // A NaN (which the plain form cannot convert) is 0.
  INT_FEATURE_STRUCT nan_feature(FCOORD(std::nanf(""), 7.0f), 5);
  EXPECT_EQ(nan_feature.X, 0);
  EXPECT_EQ(nan_feature.Y, 7);
}

TEST(IntegerTemplatesTest, MatchColours) {
  struct Case {
    float evidence;
    int colour;
  };
  // 0.75 and 0.5 are exact in binary and fall in the upper of their two bands. 0.9f is stored
  // slightly below 0.9 and gets the lower band's colour.
  for (const Case &c : {Case{1.0f, 2}, Case{0.9f, 5}, Case{0.91f, 2}, Case{0.75f, 5},
                        Case{0.74f, 3}, Case{0.5f, 3}, Case{0.49f, 7}, Case{-1.0f, 7}}) {
    EXPECT_EQ(GetMatchColorFor(c.evidence), c.colour) << c.evidence;
  }
}

TEST(IntFeatureSpaceTest, CellsAndRepresentatives) {
  IntFeatureSpace space;
  // An index is (x * 24 + y) * 16 + direction, so (23, 23, 0) is 575 * 16 = 9200.
  space.Init(24, 24, 16);
  EXPECT_EQ(space.Size(), 24 * 24 * 16);
  // (255, 255, 255): x and y cell 23, direction 255 wraps to cell 0.
  EXPECT_EQ(space.Index(INT_FEATURE_STRUCT(255, 255, 255)), 9200);
  INT_FEATURE_STRUCT back = space.PositionFromIndex(9200);
  EXPECT_EQ(back.X, 250);
  EXPECT_EQ(back.Y, 250);
  EXPECT_EQ(back.Theta, 0);
  struct Case {
    int theta;
    int cell;
  };
  // Direction cells are 16 wide and centred on multiples of 16, so cell 0 runs from 248 through
  // 255 to 7, and cell 15, centred on 240, ends at 247.
  for (const Case &c : {Case{248, 0}, Case{255, 0}, Case{0, 0}, Case{7, 0}, Case{8, 1}, Case{23, 1},
                        Case{24, 2}, Case{247, 15}}) {
    EXPECT_EQ(space.Index(INT_FEATURE_STRUCT(0, 0, c.theta)), c.cell) << c.theta;
  }
  // Every cell's representative lies in that cell.
  for (int index = 0; index < space.Size(); index += 37) {
    // The step of 37 shares no factor with 24 or 16, so the 250 sampled indexes vary in x, y and
    // direction alike.
    EXPECT_EQ(space.Index(space.PositionFromIndex(index)), index);
  }
  // Theta rounds halves away from zero: 256 * 1 / 3 = 85.33, 256 * 3 / 6 = 128.
  IntFeatureSpace odd;
  // Counts that don't divide 256 evenly bring out the rounding: x and y truncate, as in 640 / 3 =
  // 213, while directions round to nearest.
  odd.Init(3, 5, 6);
  EXPECT_EQ(odd.PositionFromBuckets(0, 0, 2).Theta, 85);
  EXPECT_EQ(odd.PositionFromBuckets(2, 4, 3).Theta, 128);
  EXPECT_EQ(odd.PositionFromBuckets(2, 4, 3).X, (512 + 128) / 3);
  EXPECT_EQ(odd.PositionFromBuckets(2, 4, 3).Y, (1024 + 128) / 5);
  IntFeatureSpace wide;
  wide.Init(1, 1, 5);
  EXPECT_EQ(wide.PositionFromBuckets(0, 0, 4).Theta, 205); // 204.8
  EXPECT_EQ(wide.PositionFromBuckets(0, 0, 0).X, 128);
}

TEST(IntFeatureSpaceTest, IndexingKeepsOrderAndSortingKeepsDuplicates) {
  IntFeatureSpace space;
  space.Init(24, 24, 16);
  // Index 40 is (0, 2, 8), index 7 is (0, 0, 7).
  const INT_FEATURE_STRUCT features[] = {space.PositionFromIndex(40), space.PositionFromIndex(7),
                                         space.PositionFromIndex(40)};
  // The stale entries show that IndexFeatures replaces the contents of the vector instead of
  // appending to them.
  std::vector<int> indexes = {99, 98};
  space.IndexFeatures(features, 3, &indexes);
  EXPECT_EQ(indexes, (std::vector<int>{40, 7, 40}));
  space.IndexAndSortFeatures(features, 3, &indexes);
  EXPECT_EQ(indexes, (std::vector<int>{7, 40, 40}));
  // A count of 0 must still clear the result of the previous call, though the array itself isn't
  // empty.
  space.IndexFeatures(features, 0, &indexes);
  EXPECT_TRUE(indexes.empty());
}

TEST(IntFeatureSpaceTest, SerializeWritesTheThreeCounts) {
  IntFeatureSpace space;
  space.Init(24, 24, 16);
  char buffer[16] = {};
  FILE *fp = fmemopen(buffer, sizeof(buffer), "wb");
  ASSERT_NE(fp, nullptr);
  EXPECT_TRUE(space.Serialize(fp));
  // The position has to be read while the stream is open, and the buffer only after fclose, which
  // flushes the buffered bytes into it. Three bytes means one per count.
  long written = ftell(fp);
  fclose(fp);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(buffer[0], 24);
  EXPECT_EQ(buffer[1], 24);
  EXPECT_EQ(buffer[2], 16);
}

TEST(IntFeatureSpaceTest, ClickedPointsMapToNearbyCells) {
  IntFeatureSpace space;
  space.Init(24, 24, 16);
  // XYToFeatureIndex reports each click on stderr, so one capture spans both calls and is read
  // once after them.
  testing::internal::CaptureStderr();
  // (5, 5) is the representative of cell (0, 0): direction 0 is kept.
  EXPECT_EQ(space.XYToFeatureIndex(5, 5), 0);
  // (20, 5): representative (16, 5); the offset points along +x, direction
  // 128, which is cell 8.
  EXPECT_EQ(space.XYToFeatureIndex(20, 5), (1 * 24 + 0) * 16 + 8);
  std::string out = testing::internal::GetCapturedStderr();
  // The report shows the click, the representative position and the offset between them, then the
  // feature with its direction. Searching for the text allows other output around it.
  EXPECT_NE(out.find("Click at (5, 5) ->(5, 5), ->(0, 0)\n(5,5):0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Click at (20, 5) ->(16, 5), ->(4, 0)\n(16,5):128\n"), std::string::npos)
      << out;
}

} // namespace
} // namespace zorvangel
