/*
 * Keeps deadlines on the steady clock, so setting the wall clock neither shortens nor prolongs a
 * run, and forwards box reports to the caller's simpler callback.
 */
#include "progress.h"

#include <chrono>

namespace zorvangel {

int64_t ETEXT_DESC::SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ETEXT_DESC::SetDeadlineAfter(int64_t milliseconds) {
  // One millisecond is 1000000 nanoseconds, so 250 adds 250000000.
  deadline = SteadyNow() + milliseconds * 1000000;
}

bool ETEXT_DESC::DeadlinePassed() const {
  return deadline != 0 && deadline < SteadyNow();
}

bool ETEXT_DESC::default_progress_func(ETEXT_DESC *monitor, int left, int right, int top,
                                       int bottom) {
  if (monitor == nullptr || monitor->progress_callback == nullptr) {
    return true;
  }
  return monitor->progress_callback(monitor->progress, left, right, top, bottom);
}

} // namespace zorvangel
