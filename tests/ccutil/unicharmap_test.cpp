#include "unicharmap.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvangel {
namespace {

class UnicharmapTest : public testing::Test {
 protected:
  void SetUp() override {
    map_.insert("a", 3);
    map_.insert("ab", 4);
  }
  UNICHARMAP map_;
};

TEST_F(UnicharmapTest, LookupsFollowTheStoredPaths) {
  EXPECT_EQ(map_.minmatch("abc"), 1);
  EXPECT_TRUE(map_.contains("ab", 2));
  EXPECT_TRUE(map_.contains("abc", 2));
  EXPECT_FALSE(map_.contains("abc", 3)); // No level below ab.
  EXPECT_TRUE(map_.contains("a", 1));
  EXPECT_EQ(map_.unichar_to_id("ab", 30), 4); // The walk stops at the NUL.
  EXPECT_EQ(map_.unichar_to_id("abc", 1), 3);
  EXPECT_FALSE(map_.contains("b", 1));
  EXPECT_EQ(map_.minmatch("b"), 0);
}

TEST_F(UnicharmapTest, LengthsOutsideOneToThirtyFindNothing) {
  EXPECT_FALSE(map_.contains("a", 0));
  EXPECT_FALSE(map_.contains("a", 31));
  EXPECT_FALSE(map_.contains("a", -1));
  EXPECT_FALSE(map_.contains("", 1));
  EXPECT_FALSE(map_.contains(nullptr, 1));
  EXPECT_EQ(map_.unichar_to_id("a", 0), INVALID_UNICHAR_ID);
  EXPECT_EQ(map_.unichar_to_id("", 1), INVALID_UNICHAR_ID);
}

TEST_F(UnicharmapTest, MissingPathIsAbsentNotACrash) {
  EXPECT_EQ(map_.unichar_to_id("xyz", 3), INVALID_UNICHAR_ID);
  EXPECT_EQ(map_.unichar_to_id("abz", 3), INVALID_UNICHAR_ID);
}

TEST_F(UnicharmapTest, ReinsertKeepsTheLaterIdAndEmptyTextIsIgnored) {
  map_.insert("ab", 7);
  map_.insert("", 9);
  EXPECT_EQ(map_.unichar_to_id("ab", 2), 7);
  EXPECT_EQ(map_.minmatch(""), 0);
}

TEST_F(UnicharmapTest, ClearEmptiesTheMap) {
  map_.clear();
  EXPECT_FALSE(map_.contains("a", 1));
  EXPECT_FALSE(map_.contains("ab", 2));
  EXPECT_EQ(map_.minmatch("abc"), 0);
  map_.insert("b", 1);
  EXPECT_TRUE(map_.contains("b", 1));
}

TEST(UnicharmapPrefixTest, PrefixOnlyNodeCarriesNoId) {
  UNICHARMAP map;
  map.insert("ab", 4);
  EXPECT_FALSE(map.contains("a", 1));
  EXPECT_EQ(map.minmatch("a"), 0);
  EXPECT_EQ(map.minmatch("abc"), 2);
}

TEST(UnicharmapBytesTest, HighBytesIndexAsUnsigned) {
  UNICHARMAP map;
  const std::string euro = "\xE2\x82\xAC";
  const std::string last(30, '\xFF');
  map.insert(euro.c_str(), 5);
  map.insert(last.c_str(), 6);
  EXPECT_EQ(map.unichar_to_id(euro.c_str(), 3), 5);
  EXPECT_TRUE(map.contains(last.c_str(), 30));
  EXPECT_EQ(map.minmatch((euro + "x").c_str()), 3);
}

} // namespace
} // namespace zorvangel
