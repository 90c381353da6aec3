// Sends what the standard error stream gets to /dev/null for the rest of a
// scope, for set-up steps whose listings nobody reads.
#ifndef ZORVANGEL_TESTS_COMMON_QUIET_STDERR_H_
#define ZORVANGEL_TESTS_COMMON_QUIET_STDERR_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace zorvangel {

class QuietStderr {
 public:
  QuietStderr() {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) {
      dup2(null, STDERR_FILENO);
    }
    if (null >= 0) {
      close(null);
    }
  }
  ~QuietStderr() {
    fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr &) = delete;
  QuietStderr &operator=(const QuietStderr &) = delete;

 private:
  int saved_ = -1;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_QUIET_STDERR_H_
