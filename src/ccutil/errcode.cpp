#include "errcode.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace zorvangel {

namespace {

// Reports always go to standard error, whatever debug_file says, so that a
// failure is seen even when diagnostics are redirected.
void Report(const ERRCODE &code, const char *caller, ZorvErrorLogCode action, const char *detail) {
  std::string msg;
  if (caller != nullptr) {
    msg += caller;
    msg += ':';
  }
  msg += "Error:";
  msg += code.message;
  if (detail != nullptr) {
    msg += ':';
    msg += detail;
  }
  std::cerr << msg << "\n";
  switch (action) {
    case LOG_DEBUG_CONTINUE:
    case LOG_CONTINUE:
      return;
    case LOG_EXIT:
    case LOG_ABORT:
      abort();
    default:
      BADERRACTION.error("error", LOG_ABORT);
      abort(); // not reached: the report above aborts
  }
}

} // namespace

void ERRCODE::error(const char *caller, ZorvErrorLogCode action, const char *format, ...) const {
  if (format == nullptr) {
    Report(*this, caller, action, nullptr);
    return;
  }
  // A longer detail is cut: the report itself must never fail.
  char detail[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(detail, sizeof(detail), format, args);
  va_end(args);
  Report(*this, caller, action, detail);
}

void ERRCODE::error(const char *caller, ZorvErrorLogCode action) const {
  Report(*this, caller, action, nullptr);
}

} // namespace zorvangel
