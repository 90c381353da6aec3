// ETEXT_DESC: the progress and cancel monitor that a caller hands to
// recognition. Recognition polls it once per word: it writes the progress
// percentage and the alive flag, reports the current word's box, and stops
// when the deadline has passed or the cancel callback says so.
#ifndef ZORVANGEL_CCMAIN_PROGRESS_H_
#define ZORVANGEL_CCMAIN_PROGRESS_H_

#include <cstdint>

namespace zorvangel {

class ETEXT_DESC;

// Called with the monitor's cancel target and the number of words of the
// pass; true stops recognition.
using CancelFunc = bool (*)(void *cancel_target, int words);
// The caller's plain progress report: percent and the current word's box.
using ProgressFunc = bool (*)(int progress, int left, int right, int top, int bottom);
// The report that recognition calls: the monitor and the current word's box.
using BoxProgressFunc = bool (*)(ETEXT_DESC *monitor, int left, int right, int top, int bottom);

class ETEXT_DESC {
 public:
  ETEXT_DESC() = default;

  // Percent done, 0 to 100; written by recognition.
  int16_t progress = 0;
  // Set by recognition while a pass works.
  bool alive = false;
  // Optional; null means recognition is never cancelled by the caller.
  CancelFunc cancel = nullptr;
  // Handed to the cancel callback as its first argument.
  void *cancel_target = nullptr;
  // Optional plain progress callback, called by default_progress_func.
  ProgressFunc progress_callback = nullptr;
  // What recognition calls per word; by default the forwarding function.
  BoxProgressFunc box_callback = &ETEXT_DESC::default_progress_func;
  // Steady-clock time in nanoseconds after which recognition stops; 0 is no
  // deadline.
  int64_t deadline = 0;

  // The deadline becomes now plus the given milliseconds.
  void SetDeadlineAfter(int64_t milliseconds);
  // True when a deadline is set and has passed.
  bool DeadlinePassed() const;
  // True when the cancel callback is set and, asked with the word count,
  // answers true.
  bool Cancelled(int words) const { return cancel != nullptr && cancel(cancel_target, words); }

  // The steady clock in nanoseconds, the time base of the deadline.
  static int64_t SteadyNow();

  // Calls the monitor's plain progress callback with its percent and the
  // box, and returns its answer; true when there is none.
  static bool default_progress_func(ETEXT_DESC *monitor, int left, int right, int top, int bottom);
};

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PROGRESS_H_
