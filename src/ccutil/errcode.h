// Error kinds and the consistency assertion.
#ifndef ZORVANGEL_CCUTIL_ERRCODE_H_
#define ZORVANGEL_CCUTIL_ERRCODE_H_

#include <cstdint>

#include "tprintf.h"

namespace zorvangel {

// What ERRCODE::error does once its line is written.
enum ZorvErrorLogCode : int32_t {
  LOG_DEBUG_CONTINUE = -1,
  LOG_CONTINUE = 0,
  LOG_EXIT = 1,
  LOG_ABORT = 2,
};

class ERRCODE {
 public:
  constexpr explicit ERRCODE(const char *string) : message(string) {}
  void error(const char *caller, ZorvErrorLogCode action, const char *format, ...) const
#if defined(__GNUC__)
      __attribute__((format(printf, 4, 5)))
#endif
      ;
  void error(const char *caller, ZorvErrorLogCode action) const;

  const char *message;
};

constexpr ERRCODE ASSERT_FAILED("Assert failed");
constexpr ERRCODE BADERRACTION("Illegal error action");

// The consistency check: on a false condition, report the condition's text,
// the file and the line, and abort. Usable as an expression.
#define ASSERT_HOST(x)                                                                       \
  ((x) ? ((void)0)                                                                           \
       : ::zorvangel::ASSERT_FAILED.error(#x, ::zorvangel::LOG_ABORT, "in file %s, line %d", \
                                          __FILE__, __LINE__))

// The same, printing a diagnostic line of the caller's first.
#define ASSERT_HOST_MSG(x, ...)                                                           \
  do {                                                                                    \
    if (!(x)) {                                                                           \
      ::zorvangel::tprintf(__VA_ARGS__);                                                  \
      ::zorvangel::ASSERT_FAILED.error(#x, ::zorvangel::LOG_ABORT, "in file %s, line %d", \
                                       __FILE__, __LINE__);                               \
    }                                                                                     \
  } while (0)

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_ERRCODE_H_
