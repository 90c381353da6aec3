#include "tprintf.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "file_gate.h"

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

// While the run's gate is not yet open (the engine is starting and the
// files the run reads are not all known), the debug file's text waits in
// memory here; the gate writes it out when it opens.
FILE *pending_fp = nullptr;
char *pending_bytes = nullptr;
size_t pending_size = 0;

// A debug file the gate refused: its text goes to standard error.
std::string refused_name;

// True while debug_file is alive. Diagnostics printed by static objects of
// other files before it is constructed or after it is destroyed must not
// touch it.
bool debug_file_alive = false;

struct DebugFileGuard {
  DebugFileGuard() { debug_file_alive = true; }
  ~DebugFileGuard() { debug_file_alive = false; }
} debug_file_guard;

FILE *CurrentDebugFp();

// Closes the waiting text's stream and hands its bytes to fp (standard
// error when null); the caller holds debugfp_lock.
void EndPending(FILE *fp) {
  if (pending_fp == nullptr) {
    return;
  }
  if (debugfp == pending_fp) {
    debugfp = nullptr;
  }
  fclose(pending_fp);
  pending_fp = nullptr;
  if (fp == nullptr) {
    fp = CurrentDebugFp();
  }
  if (pending_size > 0) {
    fwrite(pending_bytes, 1, pending_size, fp != nullptr ? fp : stderr);
  }
  free(pending_bytes);
  pending_bytes = nullptr;
  pending_size = 0;
}

// get_debugfp's choice; the caller holds debugfp_lock.
FILE *CurrentDebugFp() {
  FILE *err = stderr;
  if (!debug_file_alive) {
    return debugfp != nullptr ? debugfp : err;
  }
  // One read of the name: another thread may be setting it.
  std::string name = debug_file.value();
  if (name.empty()) {
    EndPending(err);
    if (debugfp != err) {
      if (debugfp != nullptr) {
        fclose(debugfp);
      }
      debugfp = err;
    }
    return err;
  }
  if (pending_fp != nullptr && RunFileGate() == nullptr) {
    // The gate went away unopened (the run was refused): the waiting text
    // goes to standard error, and the file is never opened.
    refused_name = name;
    EndPending(err);
    debugfp = err;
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
  if (name == refused_name) {
    return err;
  }
  FileGate *gate = RunFileGate();
#ifndef _WIN32
  if (gate != nullptr && !gate->is_open()) {
    pending_fp = open_memstream(&pending_bytes, &pending_size);
    if (pending_fp != nullptr) {
      gate->Defer("debug_file", [] {
        std::lock_guard<std::mutex> hold(debugfp_lock);
        EndPending(nullptr);
      });
      debugfp = pending_fp;
      return debugfp;
    }
  }
#endif
  std::string open_name;
  if (!GateMayWrite(name, "debug_file", &open_name)) {
    refused_name = name;
    return err;
  }
  debugfp = fopen(open_name.c_str(), "wb");
  return debugfp;
}

} // namespace

ZorvErrStream zorverr;

void RefuseDebugFile() {
  std::lock_guard<std::mutex> hold(debugfp_lock);
  const std::string name = debug_file_alive ? debug_file.value() : std::string();
  if (!name.empty()) {
    refused_name = name;
  }
  EndPending(stderr);
  if (debugfp != nullptr && debugfp != stderr) {
    // A staged debug file the gate removed: what follows goes where the
    // rest of the run's messages go.
    fclose(debugfp);
  }
  debugfp = nullptr;
}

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
