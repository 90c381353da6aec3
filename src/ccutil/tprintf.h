// Diagnostic output: tprintf, its destination and the zorverr stream.
#ifndef ZORVANGEL_CCUTIL_TPRINTF_H_
#define ZORVANGEL_CCUTIL_TPRINTF_H_

#include <cstdio>
#include <ostream>
#include <streambuf>

#include "params.h"

namespace zorvangel {

// Verbosity threshold, set on the command line with --loglevel.
INT_VAR_H(log_level);

// printf-style diagnostics to standard error or to the file named by the
// parameter debug_file. Nothing is appended; callers write their own
// newlines.
void tprintf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The current diagnostic destination: standard error while debug_file is
// empty, else the file it names, opened ("wb") on the first call after it
// became non-empty and kept until a call sees it empty again. Null when that
// file cannot be opened; the next call tries again.
FILE *get_debugfp();

// The run was refused: the text waiting for the debug file goes to
// standard error, and so does every later line; the file is never opened.
void RefuseDebugFile();

// Unbuffered stream buffer that writes to the diagnostic destination it
// found on its first write.
class ZorvStreamBuf : public std::streambuf {
 public:
  ZorvStreamBuf() = default;
  ~ZorvStreamBuf() override = default;

 protected:
  std::streamsize xsputn(const char *s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  // The destination to write to now; never null. The caller holds the
  // destination's lock.
  FILE *file();

  FILE *file_ = nullptr;
};

// Output stream for diagnostics written with the stream operators.
class ZorvErrStream : public std::ostream {
 public:
  ZorvErrStream() : std::ostream(nullptr) { rdbuf(&buf_); }

 private:
  ZorvStreamBuf buf_;
};

extern ZorvErrStream zorverr;

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_TPRINTF_H_
