/*
 * Checks the exact text that error reports and failed assertions write to standard error, and
 * whether they return or end the process. Reports that return are captured and compared in full,
 * while those that abort run as death tests matched against a pattern. A report is built from an
 * optional caller, the error's message and an optional formatted detail, joined by colons.
 */
#include "errcode.h"

#include <gtest/gtest.h>

#include "scoped_temp_dir.h"

#include <cstdio>
#include <string>

#include "params.h"
#include "tprintf.h"

namespace zorvangel {
namespace {

TEST(ErrcodeTest, ContinueWritesOneLineAndReturns) {
  testing::internal::CaptureStderr();
  // A null caller leaves out the leading name and its colon, and no format means no detail.
  ASSERT_FAILED.error(nullptr, LOG_CONTINUE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error:Assert failed\n");
}

TEST(ErrcodeTest, CallerMessageAndDetail) {
  testing::internal::CaptureStderr();
  ASSERT_FAILED.error("caller", LOG_DEBUG_CONTINUE, "%d items", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "caller:Error:Assert failed:3 items\n");
}

TEST(ErrcodeTest, DetailIsCutAt1023Characters) {
  // Longer than the limit, so the detail loses its last 977 characters, yet the line still ends in
  // a newline.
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

TEST(ErrcodeDeathTest, AssertionNamesTheSourceFileWithinTheTree) {
  int size = 0;
  // The anchors tie the pattern to the whole output, so the path must begin at tests, with no
  // leading build directory.
  EXPECT_DEATH(
      ASSERT_HOST(size > 0),
      "^size > 0:Error:Assert failed:in file tests/ccutil/errcode_test.cpp, line [0-9]+\n$");
}

TEST(ErrcodeDeathTest, IllegalActionReportsAndAborts) {
  // The value 3 is not an accepted action. The original error is still reported first, then a
  // second report from error itself names the bad action.
  EXPECT_DEATH(ASSERT_FAILED.error("x", static_cast<ZorvErrorLogCode>(3)),
               "x:Error:Assert failed\nerror:Error:Illegal error action");
}

TEST(ErrcodeTest, ReportIgnoresTheDebugFile) {
  ScopedTempDir tmp("errcode");
  const std::string path = tmp.Path("errcode_debug.log");
  ASSERT_TRUE(ParamUtils::SetParam("debug_file", path.c_str(), SPC_NONE, nullptr));
  testing::internal::CaptureStderr();
  tprintf("diagnostic\n");
  ASSERT_FAILED.error("here", LOG_CONTINUE, "%s", "detail");
  std::string err = testing::internal::GetCapturedStderr();
  // Clears the setting before the log is removed, so later tests in this process do not inherit
  // it.
  ParamUtils::SetParam("debug_file", "", SPC_NONE, nullptr);
  tprintf("%s", "");
  EXPECT_EQ(err, "here:Error:Assert failed:detail\n");
  remove(path.c_str());
}

TEST(ErrcodeTest, PassingAssertionsSayNothing) {
  int calls = 0;
  testing::internal::CaptureStderr();
  ASSERT_HOST(++calls == 1); // the condition is evaluated once
  ASSERT_HOST_MSG(calls == 1, "not printed %d\n", calls);
  // Usable as an expression and as a single statement in if/else.
  if (calls == 1)
    ASSERT_HOST_MSG(true, "x");
  else
    ++calls;
  (void)(ASSERT_HOST(true), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(calls, 1);
}

// The name becomes part of the test's name through the generator below, so it must be unique and
// made of letters and digits.
struct AbortCase {
  const char *name;
  // Held as a plain integer so that values outside the enumeration, such as -2, can stand in the
  // same table as the named actions.
  int action;
  const char *pattern;
};

class ErrcodeActionDeathTest : public testing::TestWithParam<AbortCase> {};

TEST_P(ErrcodeActionDeathTest, Aborts) {
  const AbortCase &c = GetParam();
  EXPECT_DEATH(ASSERT_FAILED.error("who", static_cast<ZorvErrorLogCode>(c.action), "%d", 7),
               c.pattern);
}

// The two named actions end after a single line, while -2 and 3 add the line about the illegal
// action before the process ends.
INSTANTIATE_TEST_SUITE_P(
    Actions, ErrcodeActionDeathTest,
    testing::Values(AbortCase{"Exit", LOG_EXIT, "^who:Error:Assert failed:7\n$"},
                    AbortCase{"Abort", LOG_ABORT, "^who:Error:Assert failed:7\n$"},
                    AbortCase{"MinusTwo", -2,
                              "^who:Error:Assert failed:7\nerror:Error:Illegal error action\n$"},
                    AbortCase{"Three", 3,
                              "^who:Error:Assert failed:7\nerror:Error:Illegal error action\n$"}),
    [](const testing::TestParamInfo<AbortCase> &info) { return std::string(info.param.name); });

TEST(ErrcodeDeathTest, AssertionWithMessagePrintsItFirst) {
  int count = 3;
  // The message is printed as given, so its own newline is what puts the assertion's report on a
  // separate line.
  EXPECT_DEATH(
      ASSERT_HOST_MSG(count == 0, "count is %d\n", count),
      "count is 3\ncount == 0:Error:Assert failed:in file .*errcode_test.cpp, line [0-9]+");
}

} // namespace
} // namespace zorvangel
