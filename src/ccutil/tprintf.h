// Diagnostic output: tprintf, its destination and the zorverr stream.
#ifndef ZORVANGEL_CCUTIL_TPRINTF_H_
#define ZORVANGEL_CCUTIL_TPRINTF_H_

#include <cstdio>

namespace zorvangel {

// printf-style diagnostics to standard error or to the file named by the
// parameter debug_file.
void tprintf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The current diagnostic destination; may be null when debug_file names a
// file that cannot be opened.
FILE *get_debugfp();

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_TPRINTF_H_
