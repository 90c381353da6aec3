// Building integer templates from float prototypes: buckets, prototype and
// configuration conversion, the two pruners' regions, the level clamp, and
// whole templates compiled, written and read back.
#include "template_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "classifier_fixtures.h"
#include "scoped_setting.h"
#include "tprintf.h"

namespace zorvangel {
namespace {

// Follows float prototypes on their way to packed integer templates, from single buckets and
// fields through the bit tables of both pruners to whole templates that are compiled, written and
// read back. Proto makes the input and calls FillABC last, since the line's coefficients come from
// the position and angle set before it. Level and ProtoBit unpack single cells, so that filled
// regions can be compared with ranges worked out by hand. Positions run from -0.5 to 0.5 and
// angles are fractions of a full turn, so the first and last angle buckets are neighbours.
PROTO_STRUCT Proto(float x, float y, float angle, float length) {
  PROTO_STRUCT proto;
  proto.X = x;
  proto.Y = y;
  proto.Angle = angle;
  proto.Length = length;
  FillABC(&proto);
  return proto;
}

// The 2-bit level of class_id in cell (x, y, a).
int Level(const INT_TEMPLATES_STRUCT &t, int class_id, int x, int y, int a) {
  // Cells are laid out with x outermost, then y, then the angle, and each cell takes
  // kClassPrunerCellWords words. The class id selects the pruner, the word within the cell and the
  // shift within the word.
  const uint32_t *words = PrunerWords(t, ClassPrunerIndex(class_id));
  const uint32_t word =
      words[((x * NUM_CP_BUCKETS + y) * NUM_CP_BUCKETS + a) * kClassPrunerCellWords +
            ClassPrunerWord(class_id)];
  return (word >> ClassPrunerShift(class_id)) & 3;
}

std::unique_ptr<INT_TEMPLATES_STRUCT> TemplatesOf(int num_classes) {
  auto t = std::make_unique<INT_TEMPLATES_STRUCT>();
  // Ids are added in sequence from 0. The classes stay without prototypes, as the class pruner
  // tests look only at the pruner's cells.
  for (int c = 0; c < num_classes; ++c) {
    AddIntClass(t.get(), c, new INT_CLASS_STRUCT(1, 1));
  }
  return t;
}

bool InCircularRange(int a, int first, int last) {
  // A first bucket above the last means that the range runs through the end: {23, 0} takes in 23
  // and 0 and nothing between 1 and 22.
  return first <= last ? (a >= first && a <= last) : (a >= first || a <= last);
}

TEST(TemplateBuilder, BucketsClipOrWrap) {
  struct Case {
    float param, offset;
    int n;
    int linear, circular;
  };
  // The bucket is the floor of (param + offset) * n, then clipped or wrapped. For -0.6 that is
  // -2.4, floored to -3, which clips to 0 and wraps to 21; 1.25 gives 30, which clips to 23 and
  // wraps to 6. NAN must end in bucket 0 rather than in an undefined conversion.
  const Case cases[] = {
      {0.0f, 0.5f, 24, 12, 12},      {-0.5f, 0.5f, 24, 0, 0},   {-0.6f, 0.5f, 24, 0, 21},
      {0.5f, 0.5f, 24, 23, 0},       {0.49f, 0.5f, 24, 23, 23}, {-0.03f, 0.5f, 6144, 2887, 2887},
      {0.999f, 0.0f, 256, 255, 255}, {1.25f, 0.0f, 24, 23, 6},  {NAN, 0.0f, 24, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.param);
    EXPECT_EQ(Bucket16For(c.param, c.offset, c.n), c.linear);
    // The 8-bit functions can return 255 at most, so the case with 6144 buckets is left to
    // Bucket16For.
    if (c.n <= 256) {
      EXPECT_EQ(Bucket8For(c.param, c.offset, c.n), c.linear);
      EXPECT_EQ(CircBucketFor(c.param, c.offset, c.n), c.circular);
    }
  }
  EXPECT_FLOAT_EQ(BucketStart(12, 0.5f, 24), 0.0f);
  // Bucket 12 of 24 starts at 12/24 - 0.5 = 0 and is 1/24 wide.
  EXPECT_NEAR(BucketEnd(12, 0.5f, 24), 1.0f / 24, 1e-6);
}

TEST(TemplateBuilder, ConvertProtoClipsEveryField) {
  struct Case {
    float a, b, c, angle, length;
    int int_a, int_b, int_c, int_angle, int_length;
  };
  // A and C are scaled by 128 and floored, so -0.3 gives -38.4 and then -39. B is negated and
  // scaled by 256, so -0.5 gives 128 and 0.3 clips to 0. An angle outside [0, 1) becomes 0 and is
  // not wrapped, as -0.1 shows. Length is in units of 0.05, rounded and held to 1 to 255: 0.125 is
  // 2.5 units and gives 3.
  const Case cases[] = {
      {-1.5f, 0.3f, 0.5f, 0.999f, 0.0f, -128, 0, 64, 255, 1},
      {0.25f, -0.5f, -0.3f, 1.0f, 0.1f, 32, 128, -39, 0, 2},
      {1.0f, -1.0f, 2.0f, -0.1f, 20.0f, 127, 255, 127, 0, 255},
      {0.0f, 0.0f, 0.0f, 0.5f, 0.125f, 0, 0, 0, 128, 3},
  };
  TestClassify classify;
  INT_CLASS_STRUCT int_class(1, 1);
  ASSERT_EQ(AddIntProto(&int_class), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a);
    PROTO_STRUCT proto;
    proto.A = c.a;
    proto.B = c.b;
    proto.C = c.c;
    proto.Angle = c.angle;
    proto.Length = c.length;
    classify.ConvertProto(&proto, 0, &int_class);
    const INT_PROTO_STRUCT &p = int_class.ProtoSets[0]->Protos[0];
    EXPECT_EQ(p.A, c.int_a);
    EXPECT_EQ(p.B, c.int_b);
    EXPECT_EQ(p.C, c.int_c);
    EXPECT_EQ(p.Angle, c.int_angle);
    EXPECT_EQ(int_class.ProtoLengths[0], c.int_length);
  }
}

TEST(TemplateBuilder, ConfigurationsMarkTheirPrototypesAndSumLengths) {
  // With 64 prototypes to a set, 70 of them reach into a second one, where prototype 65 lies.
  INT_CLASS_STRUCT int_class(70, 3);
  for (int p = 0; p < 70; ++p) {
    ASSERT_EQ(AddIntProto(&int_class), p);
    // Every length is different, so the sum tells which prototypes were counted.
    int_class.ProtoLengths[p] = static_cast<uint8_t>(p + 1);
  }
  uint32_t none[kConfigBitWords] = {};
  uint32_t some[kConfigBitWords] = {};
  for (int p : {0, 2, 65}) {
    some[p / 32] |= 1u << (p % 32);
  }
  // A bit past NumProtos belongs to no prototype.
  some[3] |= 1u << 10;
  ASSERT_EQ(AddIntConfig(&int_class), 0);
  ASSERT_EQ(AddIntConfig(&int_class), 1);
  ConvertConfig(none, 0, &int_class);
  ConvertConfig(some, 33 % 32, &int_class);
  EXPECT_EQ(int_class.ConfigLengths[0], 0);
  // Prototypes 0, 2 and 65 have lengths 1, 3 and 66. Bit 10 of word 3 stands for prototype 106,
  // past the 70 there are, and adds nothing.
  EXPECT_EQ(int_class.ConfigLengths[1], 1 + 3 + 66);
  for (int p = 0; p < 70; ++p) {
    const INT_PROTO_STRUCT &proto = int_class.ProtoSets[p / 64]->Protos[p % 64];
    bool member = p == 0 || p == 2 || p == 65;
    // The input has a bit per prototype for one configuration; the result has a bit per
    // configuration in each prototype. Configuration 1 sets bit 1, hence 2.
    EXPECT_EQ(proto.Configs[0], member ? 2u : 0u) << p;
    EXPECT_EQ(proto.Configs[1], 0u);
  }
}

// The horizontal prototype at the centre, 0.1 long, with the default pads.
TEST(TemplateBuilder, HorizontalPrototypeFillsThreeNestedLevels) {
  auto t = TemplatesOf(8);
  PROTO_STRUCT proto = Proto(0.0f, 0.0f, 0.0f, 0.1f);
  AddProtoToClassPruner(&proto, 5, t.get());
  struct Region {
    int y0, y1, a0, a1;
  };
  // The centre lies on the lower edge of bucket 12, (0 + 0.5) * 24, so the regions reach to both
  // sides of it. For the loose one, a side pad of 2.5 * 0.05 is 3 buckets, which gives y from 9 to
  // 15. The angle ranges wrap around 0.
  const Region tight = {11, 12, 23, 0};
  const Region medium = {10, 13, 22, 1};
  const Region loose = {9, 15, 21, 3};
  auto inside = [](const Region &r, int y, int a) {
    return y >= r.y0 && y <= r.y1 && InCircularRange(a, r.a0, r.a1);
  };
  for (int x = 0; x < NUM_CP_BUCKETS; ++x) {
    for (int y = 0; y < NUM_CP_BUCKETS; ++y) {
      for (int a = 0; a < NUM_CP_BUCKETS; ++a) {
        int expected = 0;
        // The segment runs from -0.05 to 0.05, which is 10.8 to 13.2 in buckets. The x range is
        // the same at all three levels; only y and angle widen.
        if (x >= 10 && x <= 13) {
          expected = inside(tight, y, a)    ? 3
                     : inside(medium, y, a) ? 2
                     : inside(loose, y, a)  ? 1
                                            : 0;
        }
        ASSERT_EQ(Level(*t, 5, x, y, a), expected) << x << "," << y << "," << a;
        // A level that spilled out of its two bits would show up in a class next to 5.
        for (int other : {4, 6}) {
          ASSERT_EQ(Level(*t, other, x, y, a), 0);
        }
      }
    }
  }
  // A second prototype over the same cells keeps the higher level: the
  // vertical one's loose band reaches level 1 cells that are 3 here.
  PROTO_STRUCT vertical = Proto(0.0f, 0.0f, 0.25f, 0.1f);
  AddProtoToClassPruner(&vertical, 5, t.get());
  EXPECT_EQ(Level(*t, 5, 11, 11, 0), 3);
  EXPECT_EQ(Level(*t, 5, 11, 11, 6), 3); // the vertical's own tight cell
}

TEST(TemplateBuilder, LevelCountIsHeldToWhatTwoBitsCanStore) {
  struct Case {
    int levels;
    int tight_value; // at a cell of the tight region
    int loose_value; // at a cell only the loose region covers
  };
  // The setting is held to 1 to 3, as two bits cannot store more. The tight region gets the
  // resulting level count and the loose one gets 1, so with a single level both are 1.
  const Case cases[] = {{5, 3, 1}, {3, 3, 1}, {2, 2, 1}, {1, 1, 1}, {0, 1, 1}, {-4, 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.levels);
    ScopedSetting<IntParam> levels(classify_num_cp_levels, c.levels);
    auto t = TemplatesOf(8);
    PROTO_STRUCT proto = Proto(0.0f, 0.0f, 0.0f, 0.1f);
    AddProtoToClassPruner(&proto, 5, t.get());
    EXPECT_EQ(Level(*t, 5, 11, 11, 0), c.tight_value);
    // This cell is the outer corner of the loose region; its y of 15 is beyond the medium region's
    // 13.
    EXPECT_EQ(Level(*t, 5, 11, 15, 3), c.loose_value);
    // The neighbours' bits stay clear whatever the setting.
    for (int x = 0; x < NUM_CP_BUCKETS; ++x) {
      for (int y = 0; y < NUM_CP_BUCKETS; ++y) {
        for (int a = 0; a < NUM_CP_BUCKETS; ++a) {
          ASSERT_EQ(Level(*t, 4, x, y, a) | Level(*t, 6, x, y, a), 0);
        }
      }
    }
  }
}

// A slanted prototype's tight region covers every cell its segment passes
// through, and no level reaches beyond the loose pads.
TEST(TemplateBuilder, SlantedPrototypesCoverTheirSegment) {
  // The angles cover all four quadrants and leave out the multiples of a quarter turn, where the
  // segment would lie along an axis.
  const float kAngles[] = {0.06f, 0.125f, 0.2f, 0.3f, 0.375f, 0.45f, 0.56f, 0.7f, 0.8f, 0.94f};
  for (float angle : kAngles) {
    SCOPED_TRACE(angle);
    auto t = TemplatesOf(3);
    const float x0 = 0.05f;
    const float y0 = -0.1f;
    const float length = 0.3f;
    PROTO_STRUCT proto = Proto(x0, y0, angle, length);
    AddProtoToClassPruner(&proto, 2, t.get());
    const double radians = 2 * M_PI * angle;
    const int direction = CircBucketFor(angle, 0.0f, NUM_CP_BUCKETS);
    // Takes 41 points along the segment, both ends included.
    for (int step = -20; step <= 20; ++step) {
      double along = length / 2 * step / 20.0;
      int x = static_cast<int>(floor((x0 + along * cos(radians) + 0.5) * 24));
      int y = static_cast<int>(floor((y0 + along * sin(radians) + 0.5) * 24));
      ASSERT_EQ(Level(*t, 2, x, y, direction), 3) << "step " << step;
    }
    // Half length, loose end and side pads, and a bucket's diagonal.
    const double reach = length / 2 + 0.5 * 0.05 + 2.5 * 0.05 + sqrt(2.0) / 24;
    for (int x = 0; x < NUM_CP_BUCKETS; ++x) {
      for (int y = 0; y < NUM_CP_BUCKETS; ++y) {
        double cx = (x + 0.5) / 24 - 0.5 - x0;
        double cy = (y + 0.5) / 24 - 0.5 - y0;
        if (sqrt(cx * cx + cy * cy) > reach) {
          // Beyond the reach a cell must be empty for every direction, not only for the
          // prototype's own.
          for (int a = 0; a < NUM_CP_BUCKETS; ++a) {
            ASSERT_EQ(Level(*t, 2, x, y, a), 0) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(TemplateBuilder, PrototypeRegionsAtTheBorderAreClipped) {
  auto t = TemplatesOf(1);
  // The segment starts at x = -0.59, left of the grid, and ends at -0.39, which is bucket 2. Its y
  // of 0.49 falls in the top bucket, 23.
  PROTO_STRUCT proto = Proto(-0.49f, 0.49f, 0.0f, 0.2f);
  AddProtoToClassPruner(&proto, 0, t.get());
  EXPECT_EQ(Level(*t, 0, 0, 23, 0), 3);
  EXPECT_EQ(Level(*t, 0, 2, 23, 23), 3);
  // The end pad of 0.025 carries the region to 3.24, so bucket 4 is the first one that stays
  // clear.
  EXPECT_EQ(Level(*t, 0, 4, 23, 0), 0);
}

uint32_t ProtoBit(const INT_CLASS_STRUCT &c, int param, int bucket, int proto_id) {
  // The first index picks x, y or angle, as 0, 1 or 2. Prototype 97 is bit 33 of set 1, which is
  // bit 1 of that set's second word.
  const uint32_t *words = c.ProtoSets[proto_id / 64]->ProtoPruner[param][bucket];
  int bit = proto_id % 64;
  return (words[bit / 32] >> (bit % 32)) & 1u;
}

TEST(TemplateBuilder, ProtoPrunerBucketsOfAHorizontalPrototype) {
  INT_CLASS_STRUCT int_class(100, 1);
  for (int p = 0; p < 100; ++p) {
    AddIntProto(&int_class);
  }
  PROTO_STRUCT proto = Proto(0.0f, 0.0f, 0.0f, 0.1f);
  const int id = 97; // second proto set, second word
  AddProtoToProtoPruner(&proto, id, &int_class, false);
  for (int b = 0; b < NUM_PP_BUCKETS; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(ProtoBit(int_class, 0, b, id), b >= 27 && b <= 36 ? 1u : 0u);
    // With 64 buckets the centre is at 32, and y reaches 8 buckets to each side. The angle below
    // also reaches 8 each way, but around 0, so its range wraps from 56 to 8.
    EXPECT_EQ(ProtoBit(int_class, 1, b, id), b >= 24 && b <= 40 ? 1u : 0u);
    EXPECT_EQ(ProtoBit(int_class, 2, b, id), b >= 56 || b <= 8 ? 1u : 0u);
    // Prototype 96 is the next bit in the same word, and 33 has the same place in the first set,
    // so a wrong shift or a wrong set would be seen.
    EXPECT_EQ(ProtoBit(int_class, 2, b, id - 1) | ProtoBit(int_class, 2, b, 33), 0u);
  }
}

TEST(TemplateBuilder, ProtoPrunerFillsAndTheirDebugText) {
  uint32_t table[NUM_PP_BUCKETS][kProtoPrunerWords] = {};
  testing::internal::CaptureStderr();
  // 0.93 * 64 is 59.5 and 1.03 * 64 is 65.9, so the fill runs from 59 to 65, which wraps to 1.
  FillPPCircularBits(table, 0, 0.98f, 0.05f, true);
  // The lower end, -0.03, is clipped to bucket 0, and 0.07 * 64 = 4.5 ends the fill in bucket 4.
  FillPPLinearBits(table, 1, 0.02f, 0.05f, true);
  FillPPLinearBits(table, 2, 1.2f, 0.05f, true); // wholly outside: nothing
  // The third fill starts at 1.15 * 64 = 73.6 while its end is clipped to 63, so the start is past
  // the end and no bit is set. The messages carry no line breaks and so run together.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Circular fill from 59 to 1Linear fill from 0 to 4Linear fill from 73 to 63");
  for (int b = 0; b < NUM_PP_BUCKETS; ++b) {
    EXPECT_EQ(table[b][0] & 1u, b >= 59 || b <= 1 ? 1u : 0u) << b;
    EXPECT_EQ((table[b][0] >> 1) & 1u, b <= 4 ? 1u : 0u) << b;
    EXPECT_EQ((table[b][0] >> 2) & 1u, 0u);
  }
  // A prototype id past the class's count is reported; one beyond its proto
  // sets writes nothing.
  INT_CLASS_STRUCT int_class(1, 1);
  AddIntProto(&int_class);
  PROTO_STRUCT proto = Proto(0.0f, 0.0f, 0.0f, 0.1f);
  testing::internal::CaptureStderr();
  AddProtoToProtoPruner(&proto, 5, &int_class, false);
  AddProtoToProtoPruner(&proto, 300, &int_class, false);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "AddProtoToProtoPruner:assert failed: 5 < 1AddProtoToProtoPruner:assert failed: 300 < 1");
  // Id 5 is reported, but its bit is set all the same because the class's only proto set has room
  // for 64.
  EXPECT_EQ(ProtoBit(int_class, 2, 0, 5), 1u);
}

// Float classes of a small character set: "a" with a horizontal and a
// vertical prototype in two configurations, "b" with one slanted prototype.
class CompiledTemplates : public testing::Test {
 protected:
  void SetUp() override {
    classify_.UseCharset({"a", "b"});
    classify_.AddFont("Sans", 0, false);
    classify_.AddFont("Serif", 8, false);
    int size = classify_.unicharset.size();
    // The classes are indexed by character id, so there has to be one for every entry of the set,
    // the empty ones included.
    classes_.resize(size);
    for (CLASS_STRUCT &c : classes_) {
      c.font_set.clear();
    }
    CLASS_STRUCT &a = classes_[classify_.Id("a")];
    AddProto(&a, Proto(-0.2f, 0.1f, 0.0f, 0.2f));
    AddProto(&a, Proto(0.2f, -0.1f, 0.25f, 0.3f));
    AddConfig(&a, {0});
    // Prototype 0 belongs to both configurations and prototype 1 only to the second, so their
    // configuration bits must differ.
    AddConfig(&a, {0, 1});
    a.font_set = {0, 1};
    CLASS_STRUCT &b = classes_[classify_.Id("b")];
    AddProto(&b, Proto(0.0f, 0.0f, 0.125f, 0.4f));
    AddConfig(&b, {0});
    b.font_set = {1};
  }
  // The fields are released here while the vector still holds the classes; googletest runs this
  // also after a failed ASSERT in the test.
  void TearDown() override {
    for (CLASS_STRUCT &c : classes_) {
      FreeClassFields(&c);
    }
  }
  static void AddProto(CLASS_STRUCT *c, const PROTO_STRUCT &proto) {
    int id = AddProtoToClass(c);
    c->Prototypes[id] = proto;
  }
  static void AddConfig(CLASS_STRUCT *c, const std::vector<int> &protos) {
    int id = AddConfigToClass(c);
    for (int p : protos) {
      // One bit per prototype, 32 to a word, which is the form ConvertConfig takes.
      c->Configurations[id][p / 32] |= 1u << (p % 32);
    }
  }

  TestClassify classify_;
  std::vector<CLASS_STRUCT> classes_;
};

TEST_F(CompiledTemplates, EveryClassIsCompiledWithItsFontSet) {
  testing::internal::CaptureStderr();
  // The raw pointer returned goes straight into a unique_ptr, so a failing ASSERT further down
  // does not leak the templates.
  std::unique_ptr<INT_TEMPLATES_STRUCT> t(
      classify_.CreateIntTemplates(classes_.data(), classify_.unicharset));
  std::string err = testing::internal::GetCapturedStderr();
  const int size = classify_.unicharset.size();
  ASSERT_EQ(t->NumClasses, static_cast<uint32_t>(size));
  EXPECT_EQ(t->NumClassPruners, 1u);
  // Empty classes are reported, the space is not.
  std::string expected;
  // Starts at 1 because id 0 is the space, which is left out of the warnings.
  for (int id = 1; id < size; ++id) {
    if (id != classify_.Id("a") && id != classify_.Id("b")) {
      expected += "Warning: no protos/configs for " +
                  std::string(classify_.unicharset.id_to_unichar(id)) +
                  " in CreateIntTemplates()\n";
    }
  }
  EXPECT_EQ(err, expected);

  // Equal font sets share an entry.
  ASSERT_EQ(classify_.fontset_table_.size(), 3);
  EXPECT_EQ(t->Class[0]->font_set_id, 0);
  const INT_CLASS_STRUCT &a = *t->Class[classify_.Id("a")];
  const INT_CLASS_STRUCT &b = *t->Class[classify_.Id("b")];
  EXPECT_EQ(classify_.fontset_table_[a.font_set_id], (std::vector<int>{0, 1}));
  EXPECT_EQ(classify_.fontset_table_[b.font_set_id], (std::vector<int>{1}));

  ASSERT_EQ(a.NumProtos, 2);
  ASSERT_EQ(a.NumConfigs, 2);
  // In units of 0.05 the lengths 0.2 and 0.3 are 4 and 6. The second configuration has both
  // prototypes and sums to 10.
  EXPECT_EQ(a.ProtoLengths[0], 4);
  EXPECT_EQ(a.ProtoLengths[1], 6);
  EXPECT_EQ(a.ConfigLengths[0], 4);
  EXPECT_EQ(a.ConfigLengths[1], 10);
  // Prototype 0 has the bits of configurations 0 and 1, giving 3; prototype 1 has only that of
  // configuration 1, giving 2.
  EXPECT_EQ(a.ProtoSets[0]->Protos[0].Configs[0], 3u);
  EXPECT_EQ(a.ProtoSets[0]->Protos[1].Configs[0], 2u);
  // A quarter turn is 0.25 * 256 = 64 and an eighth is 32.
  EXPECT_EQ(a.ProtoSets[0]->Protos[1].Angle, 64);
  EXPECT_EQ(b.ProtoSets[0]->Protos[0].Angle, 32);
  // Each prototype reached its class's pruner at its own centre.
  EXPECT_EQ(Level(*t, classify_.Id("a"), 7, 14, 0), 3);
  EXPECT_EQ(Level(*t, classify_.Id("a"), 16, 9, 6), 3);
  EXPECT_EQ(Level(*t, classify_.Id("b"), 12, 12, 3), 3);
  // The same cell is filled for a, so the classes are kept apart.
  EXPECT_EQ(Level(*t, classify_.Id("b"), 7, 14, 0), 0);
}

TEST_F(CompiledTemplates, CompiledTemplatesReadBackInBothByteOrders) {
  testing::internal::CaptureStderr();
  std::unique_ptr<INT_TEMPLATES_STRUCT> t(
      classify_.CreateIntTemplates(classes_.data(), classify_.unicharset));
  testing::internal::GetCapturedStderr();
  const int size = classify_.unicharset.size();
  std::string bytes = WrittenBytes([&](FILE *fp) {
    classify_.WriteIntTemplates(fp, t.get(), classify_.unicharset);
    // The lambda reports success whatever happened in the writer, so the byte comparison below is
    // what detects a bad write.
    return true;
  });
  // The swapped pass reads what StoredTemplates builds and not what the writer wrote. This
  // equality in native order ties both passes to the same content.
  ASSERT_EQ(bytes, StoredTemplates(*t, 5, false, classify_, size));
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap);
    // A new classifier for each pass, so the fonts and font sets checked below must come from the
    // stored bytes and not from classify_.
    TestClassify reader;
    TFile fp;
    std::string stored = swap ? StoredTemplates(*t, 5, true, classify_, size) : bytes;
    OpenBytes(stored, swap, &fp);
    std::unique_ptr<INT_TEMPLATES_STRUCT> back(reader.ReadIntTemplates(&fp));
    ASSERT_NE(back, nullptr);
    ExpectSameTemplates(*t, *back, true);
    // Stops the test if the size is wrong, since the next line indexes the table at 1.
    ASSERT_EQ(reader.get_fontinfo_table().size(), 2);
    EXPECT_STREQ(reader.get_fontinfo_table()[1].name, "Serif");
    EXPECT_EQ(reader.get_fontset_table().size(), 3);
  }
}

} // namespace
} // namespace zorvangel
