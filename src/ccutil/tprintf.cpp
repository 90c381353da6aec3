#include "tprintf.h"

#include <cstdarg>

namespace zorvangel {

// Placeholder until the parameter system provides debug_file.
FILE *get_debugfp() {
  return stderr;
}

void tprintf(const char *format, ...) {
  FILE *fp = get_debugfp();
  if (fp == nullptr) {
    return;
  }
  va_list args;
  va_start(args, format);
  vfprintf(fp, format, args);
  va_end(args);
}

} // namespace zorvangel
