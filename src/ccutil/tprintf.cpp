#include "tprintf.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace zorvangel {

// Declaration order is construction order: log_level, debug_file, then the
// guard and zorverr; teardown runs the other way round.
INT_VAR(log_level, 2147483647, "Logging level");

static STRING_VAR(debug_file, "", "File to send tprintf output to");

namespace {

// Engines on several threads print at once: the pointer is read on every
// print and written only when the destination changes.
std::atomic<FILE *> debugfp{nullptr};

// True while debug_file is alive. Diagnostics printed by static objects of
// other files before it is constructed or after it is destroyed must not
// touch it.
bool debug_file_alive = false;

struct DebugFileGuard {
  DebugFileGuard() { debug_file_alive = true; }
  ~DebugFileGuard() { debug_file_alive = false; }
} debug_file_guard;

} // namespace

ZorvErrStream zorverr;

FILE *get_debugfp() {
  FILE *err = stderr;
  FILE *current = debugfp.load();
  if (!debug_file_alive) {
    return current != nullptr ? current : err;
  }
  if (debug_file.empty()) {
    if (current != err) {
      if (current != nullptr) {
        fclose(current);
      }
      debugfp.store(err);
    }
    return err;
  }
  if (current != nullptr && current != err) {
    // Once open, the file stays the destination even if the name changes.
    return current;
  }
#ifdef _WIN32
  if (debug_file.value() == "/dev/null") {
    debug_file.set_value("nul");
  }
#endif
  current = fopen(debug_file.c_str(), "wb");
  debugfp.store(current);
  return current;
}

void tprintf(const char *format, ...) {
  FILE *fp = get_debugfp();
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
  // it is no longer the current one, get_debugfp has closed it.
  if (file_ != nullptr && file_ != stderr && file_ != debugfp.load()) {
    file_ = nullptr;
  }
  if (file_ == nullptr) {
    file_ = get_debugfp();
  }
  return file_ != nullptr ? file_ : stderr;
}

std::streamsize ZorvStreamBuf::xsputn(const char *s, std::streamsize n) {
  if (n <= 0) {
    return 0;
  }
  return static_cast<std::streamsize>(fwrite(s, 1, static_cast<size_t>(n), file()));
}

ZorvStreamBuf::int_type ZorvStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::eof();
  }
  if (fputc(traits_type::to_char_type(c), file()) == EOF) {
    return traits_type::eof();
  }
  return c;
}

} // namespace zorvangel
