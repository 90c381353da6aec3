// The bus-fault handler of the module's memory maps.

#include "mapped_memory.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace mapped_memory {

namespace {

// The guarded read the calling thread is in, if any.
struct Guard {
  const char *begin;
  const char *end;
  sigjmp_buf jump;
};

thread_local Guard *current = nullptr;
// Guarded reads under way on any thread: a fault elsewhere leaves the
// thread-local state of threads that never read a map untouched.
std::atomic<int> active{0};
struct sigaction previous {};
std::mutex install_mutex;
std::atomic<bool> installed{false};

struct Copy {
  void *to;
  const void *from;
  size_t count;
};

void copy_body(void *context) {
  auto *c = static_cast<Copy *>(context);
  std::memcpy(c->to, c->from, c->count);
}

// Set once a handler installed with SA_RESETHAND has run: the system would
// have put the default action back in its place.
std::atomic<bool> previous_reset{false};

// What the handler before this one would have done with the signal.
void pass_on(int signal, siginfo_t *info, void *context) {
  // A fault of an instruction (a positive code) repeats when the handler
  // returns; one the earlier action ignores would repeat for ever, and the
  // system ends the process instead, as the default action does.
  bool fault = info != nullptr && info->si_code > 0;
  bool reset = previous_reset.load(std::memory_order_relaxed);
  // SIG_DFL and SIG_IGN read the same through either member of the union.
  if (reset || previous.sa_handler == SIG_DFL || (fault && previous.sa_handler == SIG_IGN)) {
    // The default action, as if this handler had never been there: a fault
    // repeats when the handler returns, and a signal that was sent is sent
    // again.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    if (!fault)
      raise(signal);
    return;
  }
  if (previous.sa_handler == SIG_IGN)
    return;
  if (previous.sa_flags & SA_RESETHAND)
    previous_reset.store(true, std::memory_order_relaxed);
  if (previous.sa_flags & SA_SIGINFO)
    previous.sa_sigaction(signal, info, context);
  else
    previous.sa_handler(signal);
}

// Whether the process sent the signal to itself (raise, or kill of its own
// id), rather than the hardware or another process.
bool sent_by_this_process(const siginfo_t *info) {
  return (info->si_code == SI_USER || info->si_code == SI_TKILL) && info->si_pid == getpid();
}

void on_bus_fault(int signal, siginfo_t *info, void *context) {
  // A fault of the hardware (a positive code) at an address inside the map
  // this thread is reading. A handler installed after this one may pass the
  // fault on by putting this one back and raising the signal again, as
  // Python's faulthandler does: the code and the address are lost then, but
  // a signal the process raised while this thread is inside a guarded copy
  // can only be that copy's fault. A signal from another process, or one
  // raised while this thread copies nothing, is no copy's fault.
  // The thread-local is read last: its first read on a thread that never
  // copied may allocate, which a signal handler must not do.
  bool fault = info != nullptr && info->si_code > 0;
  if ((fault || (info != nullptr && sent_by_this_process(info))) &&
      active.load(std::memory_order_relaxed) > 0) {
    Guard *guard = current;
    const char *at = static_cast<const char *>(info->si_addr);
    if (guard != nullptr && (!fault || (at >= guard->begin && at < guard->end)))
      siglongjmp(guard->jump, 1);
  }
  pass_on(signal, info, context);
}

} // namespace

bool prepare() {
  if (installed.load(std::memory_order_acquire))
    return true;
  std::lock_guard<std::mutex> lock(install_mutex);
  if (installed.load(std::memory_order_relaxed))
    return true;
  struct sigaction action {};
  action.sa_sigaction = on_bus_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &previous) != 0)
    return false;
  installed.store(true, std::memory_order_release);
  return true;
}

bool run_guarded(const void *map, size_t size, void (*body)(void *), void *context) {
  Guard guard;
  guard.begin = static_cast<const char *>(map);
  guard.end = guard.begin + size;
  Guard *outer = current;
  if (sigsetjmp(guard.jump, 0) != 0) {
    active.fetch_sub(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    current = outer;
    // The jump left the handler with the signal still blocked (the mask is
    // not saved, which would cost a system call per read).
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
    return false;
  }
  current = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  active.fetch_add(1, std::memory_order_relaxed);
  body(context);
  active.fetch_sub(1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  current = outer;
  return true;
}

bool copy(void *to, const void *from, size_t count, const void *map, size_t size) {
  Copy c{to, from, count};
  return run_guarded(map, size, copy_body, &c);
}

} // namespace mapped_memory
