#include "errcode.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace zorvangel {

void ERRCODE::error(const char *caller, ZorvErrorLogCode action, const char *format, ...) const {
  std::string msg;
  if (caller != nullptr) {
    msg += caller;
    msg += ':';
  }
  msg += "Error:";
  msg += message;
  if (format != nullptr) {
    char detail[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(detail, sizeof(detail), format, args);
    va_end(args);
    msg += ':';
    msg += detail;
  }
  std::cerr << msg << '\n';
  switch (action) {
    case LOG_DEBUG_CONTINUE:
    case LOG_CONTINUE:
      return;
    case LOG_EXIT:
    case LOG_ABORT:
      abort();
    default:
      BADERRACTION.error("error", LOG_ABORT);
  }
}

void ERRCODE::error(const char *caller, ZorvErrorLogCode action) const {
  error(caller, action, nullptr);
}

} // namespace zorvangel
