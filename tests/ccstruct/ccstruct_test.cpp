/*
 * Pins the line proportions of CCStruct and checks that it can be used, configured and destroyed
 * through a CCUtil pointer.
 */
#include "ccstruct.h"

#include <gtest/gtest.h>

#include <memory>

namespace zorvangel {
namespace {

TEST(CCStructTest, LineProportions) {
  EXPECT_DOUBLE_EQ(0.25, CCStruct::kDescenderFraction);
  EXPECT_DOUBLE_EQ(0.5, CCStruct::kXHeightFraction);
  EXPECT_DOUBLE_EQ(0.25, CCStruct::kAscenderFraction);
  EXPECT_DOUBLE_EQ(2.0 / 3.0, CCStruct::kXHeightCapRatio);
  // The three parts must fill the whole line: 0.25 + 0.5 + 0.25 = 1.
  EXPECT_DOUBLE_EQ(
      1.0, CCStruct::kDescenderFraction + CCStruct::kXHeightFraction + CCStruct::kAscenderFraction);
}

TEST(CCStructTest, IsACCUtilWithItsParameters) {
  // Deleted through the base, as the engine's owners do.
  std::unique_ptr<CCUtil> engine = std::make_unique<CCStruct>();
  ParamsVectors *params = engine->params();
  EXPECT_EQ(1u, params->int_params.size());
  EXPECT_EQ(1u, params->bool_params.size());
  // The directory goes in without a trailing slash and must come back with one.
  engine->main_setup("/some/dir", "img");
  EXPECT_EQ("/some/dir/", engine->data_dir);
}

} // namespace
} // namespace zorvangel
