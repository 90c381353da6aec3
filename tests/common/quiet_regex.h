// <regex> for the tests. Under the sanitizers gcc 12 warns that a
// std::function inside the standard library's own regex compiler may be used
// uninitialized: a false alarm, silenced for that header alone.
#ifndef ZORVANGEL_TESTS_COMMON_QUIET_REGEX_H_
#define ZORVANGEL_TESTS_COMMON_QUIET_REGEX_H_

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif // ZORVANGEL_TESTS_COMMON_QUIET_REGEX_H_
