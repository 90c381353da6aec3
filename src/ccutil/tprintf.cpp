#include "tprintf.h"

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

namespace zorvangel {

// Declaration order is construction order: log_level, debug_file, then the
// guard and zorverr; teardown runs the other way round.
INT_VAR(log_level, 2147483647, "Logging level");

static STRING_VAR(debug_file, "", "File to send tprintf output to");

namespace {

// Engines on several threads print at once. The lock makes the first open
// of the debug file and its close single, and keeps every write to it
// before its close: a file opened twice would lose the first stream's
// lines, one closed twice or written after its close is a use after free.
std::mutex debugfp_lock;

// The destination in use; only read and written under debugfp_lock.
FILE *debugfp = nullptr;

// True while debug_file is alive. Diagnostics printed by static objects of
// other files before it is constructed or after it is destroyed must not
// touch it.
bool debug_file_alive = false;

struct DebugFileGuard {
  DebugFileGuard() { debug_file_alive = true; }
  ~DebugFileGuard() { debug_file_alive = false; }
} debug_file_guard;

// get_debugfp's choice; the caller holds debugfp_lock.
FILE *CurrentDebugFp() {
  FILE *err = stderr;
  if (!debug_file_alive) {
    return debugfp != nullptr ? debugfp : err;
  }
  // One read of the name: another thread may be setting it.
  std::string name = debug_file.value();
  if (name.empty()) {
    if (debugfp != err) {
      if (debugfp != nullptr) {
        fclose(debugfp);
      }
      debugfp = err;
    }
    return err;
  }
  if (debugfp != nullptr && debugfp != err) {
    // Once open, the file stays the destination even if the name changes.
    return debugfp;
  }
#ifdef _WIN32
  if (name == "/dev/null") {
    name = "nul";
    debug_file.set_value(name);
  }
#endif
  debugfp = fopen(name.c_str(), "wb");
  return debugfp;
}

} // namespace

ZorvErrStream zorverr;

FILE *get_debugfp() {
  std::lock_guard<std::mutex> hold(debugfp_lock);
  return CurrentDebugFp();
}

void tprintf(const char *format, ...) {
  std::lock_guard<std::mutex> hold(debugfp_lock);
  FILE *fp = CurrentDebugFp();
  if (fp == nullptr) {
    // The debug file cannot be opened: keep the text rather than lose it.
    fp = stderr;
  }
  va_list args;
  va_start(args, format);
  vfprintf(fp, format, args);
  va_end(args);
}

FILE *ZorvStreamBuf::file() {
  // The only file this stream can hold besides stderr is a debug file; when
  // it is no longer the current one, it has been closed.
  if (file_ != nullptr && file_ != stderr && file_ != debugfp) {
    file_ = nullptr;
  }
  if (file_ == nullptr) {
    file_ = CurrentDebugFp();
  }
  return file_ != nullptr ? file_ : stderr;
}

std::streamsize ZorvStreamBuf::xsputn(const char *s, std::streamsize n) {
  if (n <= 0) {
    return 0;
  }
  std::lock_guard<std::mutex> hold(debugfp_lock);
  return static_cast<std::streamsize>(fwrite(s, 1, static_cast<size_t>(n), file()));
}

ZorvStreamBuf::int_type ZorvStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::eof();
  }
  std::lock_guard<std::mutex> hold(debugfp_lock);
  if (fputc(traits_type::to_char_type(c), file()) == EOF) {
    return traits_type::eof();
  }
  return c;
}

} // namespace zorvangel
