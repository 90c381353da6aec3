// The caller's question that layout and the word searches ask in their long
// loops, so that a page given a deadline or a cancel callback stops soon
// after it, wherever the page is.
#ifndef ZORVANGEL_CCUTIL_STOP_TEST_H_
#define ZORVANGEL_CCUTIL_STOP_TEST_H_

#include <functional>

namespace zorvangel {

// True when the page is to stop; empty when nobody asks.
using StopTest = std::function<bool()>;

// Whether a test is given and answers true.
inline bool ShouldStop(const StopTest &test) {
  return test && test();
}

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_STOP_TEST_H_
