// The seeded generator and its text hash against reference values computed
// independently of this code.
#include "helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvangel {
namespace {

TEST(MurmurHash64ATest, ReferenceValues) {
  struct Case {
    const char *text;
    uint64_t seed;
    uint64_t hash;
  };
  for (Case c : {Case{"", 0, 0}, Case{"", 0xc70f6907, 0x553e93901e462a6eULL},
                 Case{"a", 0xc70f6907, 0x454ddee488c1ed6bULL},
                 Case{"abcdefgh", 0xc70f6907, 0x783db3e38db898bbULL},
                 Case{"abcdefghi", 0xc70f6907, 0xb4ec9257851c8aafULL},
                 Case{"eng.training_files.txt", 0xc70f6907, 0x8bc7d41323c59957ULL},
                 Case{"Hello, world!", 0, 11600739918808951577ULL}}) {
    std::string text(c.text);
    EXPECT_EQ(c.hash, MurmurHash64A(text.data(), text.size(), c.seed)) << '"' << text << '"';
  }
}

TEST(MurmurHash64ATest, UnalignedInputHashesAsAligned) {
  char buffer[32] = "xabcdefghijklmnop";
  std::string aligned("abcdefghijklmnop");
  EXPECT_EQ(MurmurHash64A(aligned.data(), aligned.size(), 7), MurmurHash64A(buffer + 1, 16, 7));
}

TEST(TRandTest, DrawsTheTopBitsOfTheLinearCongruentialState) {
  TRand rand;
  rand.set_seed(1);
  for (int expected : {908834774, 1093944153, 1392341196, 822192870, 1708211034}) {
    EXPECT_EQ(expected, rand.IntRand());
  }
}

TEST(TRandTest, TextSeedsUseTheHashOfTheText) {
  TRand rand;
  rand.set_seed(std::string("abc"));
  EXPECT_EQ(0x32d82bf8ed3dba39ULL, rand.seed());
  for (int expected : {1724093974, 86069149, 1591191253}) {
    EXPECT_EQ(expected, rand.IntRand());
  }
  TRand again;
  again.set_seed(std::string("abc"));
  EXPECT_EQ(1724093974, again.IntRand()) << "the same text gives the same sequence";
}

TEST(TRandTest, SignedRandScalesTheDrawIntoTheRange) {
  TRand rand;
  rand.set_seed(1);
  // 2 * 10 * 908834774 / 2147483647 - 10, in double.
  EXPECT_EQ(-1.5358165798409917, rand.SignedRand(10.0));
  for (int i = 0; i < 1000; ++i) {
    double value = rand.SignedRand(0.25);
    EXPECT_GE(value, -0.25);
    EXPECT_LE(value, 0.25);
  }
}

} // namespace
} // namespace zorvangel
