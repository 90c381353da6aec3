/*
 * Checks the progress monitor ETEXT_DESC by itself, without an engine. A box report enters through
 * box_callback, whose default passes percent and box on to progress_callback and returns its
 * answer. Record plays that plain callback; its arguments carry no context, so reports and answer
 * go through the globals g_reports and g_answer, which a test has to reset. Deadline and cancel
 * are set on the monitor and read back through DeadlinePassed and Cancelled.
 */
#include "progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvangel {
namespace {

struct Report {
  int progress, left, right, top, bottom;
};
std::vector<Report> g_reports;
bool g_answer = true;

bool Record(int progress, int left, int right, int top, int bottom) {
  g_reports.push_back({progress, left, right, top, bottom});
  return g_answer;
}

TEST(ProgressMonitor, DefaultHasNoCallbacksAndNoDeadline) {
  ETEXT_DESC monitor;
  EXPECT_EQ(monitor.progress, 0);
  EXPECT_FALSE(monitor.alive);
  EXPECT_EQ(monitor.cancel, nullptr);
  EXPECT_EQ(monitor.cancel_target, nullptr);
  EXPECT_EQ(monitor.progress_callback, nullptr);
  EXPECT_EQ(monitor.box_callback, &ETEXT_DESC::default_progress_func);
  EXPECT_EQ(monitor.deadline, 0);
  EXPECT_FALSE(monitor.DeadlinePassed());
  EXPECT_FALSE(monitor.Cancelled(5));
  // With no plain callback the box report goes on.
  EXPECT_TRUE(monitor.box_callback(&monitor, 1, 2, 3, 4));
}

TEST(ProgressMonitor, BoxReportForwardsPercentAndBoxAndAnswer) {
  g_reports.clear();
  ETEXT_DESC monitor;
  monitor.progress_callback = &Record;
  // A negative percent is handed on sign-extended, not as 65535.
  const int16_t percents[] = {0, 70, 100, -1};
  for (int16_t percent : percents) {
    monitor.progress = percent;
    // The answer is false at 100 alone, so a fixed return value could not pass.
    g_answer = percent != 100;
    EXPECT_EQ(monitor.box_callback(&monitor, 10, 20, 30, 40), percent != 100);
  }
  ASSERT_EQ(g_reports.size(), 4u);
  EXPECT_EQ(g_reports[1].progress, 70);
  EXPECT_EQ(g_reports[3].progress, -1);
  EXPECT_EQ(g_reports[0].left, 10);
  EXPECT_EQ(g_reports[0].right, 20);
  EXPECT_EQ(g_reports[0].top, 30);
  EXPECT_EQ(g_reports[0].bottom, 40);
  EXPECT_TRUE(ETEXT_DESC::default_progress_func(nullptr, 0, 0, 0, 0));
  g_answer = true;
}

TEST(ProgressMonitor, DeadlineInThePastOrFuture) {
  ETEXT_DESC monitor;
  monitor.SetDeadlineAfter(60 * 1000);
  EXPECT_GT(monitor.deadline, ETEXT_DESC::SteadyNow());
  EXPECT_FALSE(monitor.DeadlinePassed());
  // A negative delay puts the deadline behind the present moment.
  monitor.SetDeadlineAfter(-1);
  EXPECT_TRUE(monitor.DeadlinePassed());
  // A deadline a whole second and more away is counted in nanoseconds.
  const int64_t before = ETEXT_DESC::SteadyNow();
  monitor.SetDeadlineAfter(1500);
  // 1500 ms are 1,500,000,000 ns; the clock was read before the deadline was set, so the
  // difference can't be smaller.
  EXPECT_GE(monitor.deadline - before, 1500LL * 1000000);
  monitor.deadline = 0;
  EXPECT_FALSE(monitor.DeadlinePassed());
}

TEST(ProgressMonitor, CancelGetsTargetAndWordCount) {
  struct Seen {
    void *target = nullptr;
    int words = -1;
  };
  // Static, because a lambda that converts to a function pointer can't capture a local.
  static Seen seen;
  ETEXT_DESC monitor;
  int target = 0;
  monitor.cancel_target = &target;
  monitor.cancel = [](void *t, int words) {
    seen.target = t;
    seen.words = words;
    return words > 2;
  };
  EXPECT_FALSE(monitor.Cancelled(2));
  EXPECT_EQ(seen.target, &target);
  EXPECT_EQ(seen.words, 2);
  EXPECT_TRUE(monitor.Cancelled(3));
}

} // namespace
} // namespace zorvangel
