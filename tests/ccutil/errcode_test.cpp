#include "errcode.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvangel {
namespace {

TEST(ErrcodeTest, ContinueWritesOneLineAndReturns) {
  testing::internal::CaptureStderr();
  ASSERT_FAILED.error(nullptr, LOG_CONTINUE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error:Assert failed\n");
}

TEST(ErrcodeTest, CallerMessageAndDetail) {
  testing::internal::CaptureStderr();
  ASSERT_FAILED.error("caller", LOG_DEBUG_CONTINUE, "%d items", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "caller:Error:Assert failed:3 items\n");
}

TEST(ErrcodeTest, DetailIsCutAt1023Characters) {
  std::string longtext(2000, 'x');
  testing::internal::CaptureStderr();
  ASSERT_FAILED.error(nullptr, LOG_CONTINUE, "%s", longtext.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error:Assert failed:" + std::string(1023, 'x') + "\n");
}

TEST(ErrcodeDeathTest, FailedAssertionAbortsWithConditionText) {
  int size = 0;
  EXPECT_DEATH(ASSERT_HOST(size > 0), "size > 0:Error:Assert failed:in file .*, line [0-9]+");
}

TEST(ErrcodeDeathTest, IllegalActionReportsAndAborts) {
  EXPECT_DEATH(ASSERT_FAILED.error("x", static_cast<ZorvErrorLogCode>(3)),
               "x:Error:Assert failed\nerror:Error:Illegal error action");
}

} // namespace
} // namespace zorvangel
