// Floating-point prototype classes: slot growth, configurations, line
// equations.
#include "protos.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorvangel {
namespace {

// The slot count MaxNumProtos is separate from the number of prototypes in use. Each add returns
// the index of the new prototype, so the first add on an empty class gives 0 and grows the slots
// to 32, and index 32, the 33rd add, is the first to need 64.
TEST(ProtosTest, PrototypeSlotsGrowInStepsOfThirtyTwo) {
  CLASS_STRUCT *c = NewClass(0, 0);
  EXPECT_EQ(c->MaxNumProtos, 0);
  EXPECT_EQ(AddProtoToClass(c), 0);
  EXPECT_EQ(c->MaxNumProtos, 32);
  EXPECT_EQ(c->Prototypes.size(), 32u);
  for (int p = 1; p < 32; ++p) {
    EXPECT_EQ(AddProtoToClass(c), p);
  }
  EXPECT_EQ(c->MaxNumProtos, 32);
  c->Prototypes[5].X = 0.25f;
  EXPECT_EQ(AddProtoToClass(c), 32);
  EXPECT_EQ(c->MaxNumProtos, 64);
  // Growing keeps what was there and zeroes the new slots.
  EXPECT_EQ(c->Prototypes[5].X, 0.25f);
  EXPECT_EQ(c->Prototypes[63].Length, 0.0f);
  FreeClass(c);
}

TEST(ProtosTest, NewClassHasTheAskedSlots) {
  CLASS_STRUCT *c = NewClass(10, 3);
  EXPECT_EQ(c->NumProtos, 0);
  EXPECT_EQ(c->NumConfigs, 0);
  EXPECT_EQ(c->MaxNumProtos, 10);
  EXPECT_EQ(c->MaxNumConfigs, 3);
  ASSERT_EQ(c->Configurations.size(), 3u);
  EXPECT_EQ(c->Configurations[2], nullptr);
  EXPECT_TRUE(c->font_set.empty());
  // Ten slots are used before any growth.
  for (int p = 0; p < 10; ++p) {
    AddProtoToClass(c);
  }
  EXPECT_EQ(c->MaxNumProtos, 10);
  AddProtoToClass(c);
  // Growth lands on a multiple of 32 instead of adding 32 to the old size: a class made with 10
  // slots goes to 32, not 42.
  EXPECT_EQ(c->MaxNumProtos, 32);
  FreeClass(c);
}

TEST(ProtosTest, ConfigurationSlotsGrowInStepsOfSixteen) {
  CLASS_STRUCT *c = NewClass(1, 16);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(AddConfigToClass(c), k);
  }
  c->Configurations[3][15] = 0x80000000u;
  EXPECT_EQ(AddConfigToClass(c), 16);
  EXPECT_EQ(c->MaxNumConfigs, 32);
  ASSERT_EQ(c->Configurations.size(), 32u);
  for (int w = 0; w < kConfigBitWords; ++w) {
    EXPECT_EQ(c->Configurations[16][w], 0u);
  }
  // Growing adds empty pointers. A configuration's words exist, zeroed, once AddConfigToClass has
  // returned its index, so slot 17 is still null after index 16 is handed out.
  EXPECT_EQ(c->Configurations[17], nullptr);
  EXPECT_EQ(c->Configurations[3][15], 0x80000000u);
  // Freeing the fields leaves the class usable again.
  FreeClassFields(c);
  EXPECT_EQ(c->Configurations[0], nullptr);
  FreeClassFields(nullptr);
  FreeClass(nullptr);
  FreeClass(c);
}

// Angle is a fraction of a full turn, so 0.125 is 45 degrees. Its slope of 1 gives the line x - y
// = 0, and dividing by sqrt(2) makes A and B 0.7071 and -0.7071. Half a turn has slope 0 again, so
// 0.5 gives the same A and B as 0.
TEST(ProtosTest, FillABCGivesTheUnitLineThroughTheCentre) {
  const struct {
    float angle, x, y, a, b, c;
  } kCases[] = {
      {0.0f, 0.1f, 0.2f, 0.0f, -1.0f, 0.2f},
      {0.125f, 0.0f, 0.0f, 0.70710677f, -0.70710677f, 0.0f},
      {0.5f, 0.3f, -0.1f, 0.0f, -1.0f, -0.1f},
  };
  for (const auto &k : kCases) {
    SCOPED_TRACE(k.angle);
    PROTO_STRUCT proto;
    proto.Angle = k.angle;
    proto.X = k.x;
    proto.Y = k.y;
    FillABC(&proto);
    EXPECT_NEAR(proto.A, k.a, 1e-6);
    EXPECT_NEAR(proto.B, k.b, 1e-6);
    EXPECT_NEAR(proto.C, k.c, 1e-6);
    // The centre lies on the line.
    EXPECT_NEAR(proto.A * proto.X + proto.B * proto.Y + proto.C, 0.0f, 1e-6);
  }
}

TEST(ProtosDeathTest, A513thPrototypeIsABrokenInvariant) {
  CLASS_STRUCT *c = NewClass(MAX_NUM_PROTOS, 0);
  for (int p = 0; p < MAX_NUM_PROTOS; ++p) {
    AddProtoToClass(c);
  }
  // The death test runs the add in a child process, so the full class here is unchanged and can
  // still be freed.
  EXPECT_DEATH(AddProtoToClass(c), "NewNumProtos <= MAX_NUM_PROTOS");
  FreeClass(c);
}

} // namespace
} // namespace zorvangel
