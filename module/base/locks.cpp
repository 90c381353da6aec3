#include "locks.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace {

const char kDeadlockText[] =
    "Deadlock avoided: this thread holds the lock of one Pdf and needs the lock of another, which "
    "is held by a thread that is waiting for the first. Code that runs while a Pdf is locked, such "
    "as a callback or the body of a `with pdf.lock()` block, may only use that Pdf.";

// Which lock each waiting thread waits for, for the deadlock check.
std::mutex wait_for_mutex;

std::unordered_map<PyThreadId, PdfLock *> &wait_for_map() {
  // Never destroyed: a daemon thread may still be asleep in a lock while
  // the process exits.
  static auto *map = new std::unordered_map<PyThreadId, PdfLock *>();
  return *map;
}

// Records a thread as waiting for a lock while it sleeps; refuses the wait
// when following the chain of waits leads back to the thread itself.
class WaitRegistration {
 public:
  WaitRegistration(PyThreadId t, PdfLock *lock, bool check_deadlock) : thread_(t) {
    std::lock_guard<std::mutex> guard(wait_for_mutex);
    auto &map = wait_for_map();
    if (check_deadlock) {
      const PdfLock *q = lock;
      for (int step = 0; step < 64; ++step) {
        PyThreadId c = q->owner.load(std::memory_order_relaxed);
        if (c == 0)
          break;
        if (c == t)
          throw DeadlockError();
        auto it = map.find(c);
        if (it == map.end())
          break;
        q = it->second;
      }
    }
    map[t] = lock;
  }
  WaitRegistration(const WaitRegistration &) = delete;
  WaitRegistration &operator=(const WaitRegistration &) = delete;
  ~WaitRegistration() {
    std::lock_guard<std::mutex> guard(wait_for_mutex);
    wait_for_map().erase(thread_);
  }

 private:
  PyThreadId thread_;
};

char unowned_container_sentinel;

void wake_sleepers(PdfLock &l) {
  if (l.waiters.load() <= 0)
    return;
  // A sleeper that tested owner under the mutex is either waiting on cond
  // already or sees the new owner.
  { std::lock_guard<std::mutex> guard(l.mutex); }
  l.cond.notify_all();
}

} // namespace

DeadlockError::DeadlockError() : std::runtime_error(kDeadlockText) {}

LockNotHeldError::LockNotHeldError()
    : std::runtime_error("cannot release a Pdf lock that this thread does not hold") {}

PdfLock unowned_container_lock;
const void *const unowned_container_key = &unowned_container_sentinel;

void PdfLock::lock(bool check_deadlock) {
  const PyThreadId t = PyThread_get_thread_ident();
  const PyThreadId current = owner.load(std::memory_order_relaxed);
  if (current == t) {
    ++count;
    return;
  }
  if (current == 0) {
    owner.store(t, std::memory_order_relaxed);
    count = 1;
    return;
  }
  {
    WaitRegistration registration(t, this, check_deadlock);
    waiters.fetch_add(1);
    while (owner.load(std::memory_order_relaxed) != 0) {
      PyThreadState *state = PyEval_SaveThread();
      {
        std::unique_lock<std::mutex> guard(mutex);
        while (owner.load(std::memory_order_relaxed) != 0)
          cond.wait(guard);
      }
      // Another thread may have taken the lock between the wake-up and the
      // re-acquisition of the interpreter lock: test again.
      PyEval_RestoreThread(state);
    }
    owner.store(t, std::memory_order_relaxed);
    waiters.fetch_sub(1);
  }
  count = 1;
}

bool PdfLock::try_unlock() noexcept {
  if (owner.load(std::memory_order_relaxed) != PyThread_get_thread_ident() || count <= 0)
    return false;
  if (--count != 0)
    return true;
  owner.store(0, std::memory_order_relaxed);
  wake_sleepers(*this);
  return true;
}

void PdfLock::unlock() {
  if (!try_unlock())
    throw LockNotHeldError();
}

void PdfLock::relock(int32_t saved_count) {
  if (saved_count == 0)
    return;
  lock(false);
  count = saved_count;
}

bool PdfLock::held_by_current_thread() const noexcept {
  return owner.load(std::memory_order_relaxed) == PyThread_get_thread_ident() && count > 0;
}

QpdfEntry::~QpdfEntry() {
  if (read_file >= 0)
    ::close(read_file);
}

QpdfRegistry &QpdfRegistry::instance() {
  static QpdfRegistry registry;
  return registry;
}

std::shared_ptr<QpdfEntry> QpdfRegistry::find_lock(const void *key) {
  if (key == nullptr)
    return {};
  QpdfRegistry &r = instance();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.entries.find(static_cast<QPDF *>(const_cast<void *>(key)));
  if (it == r.entries.end())
    return {};
  return it->second;
}

void QpdfRegistry::wait_out_teardown() {
  QpdfRegistry &r = instance();
  if (r.teardown_count.load() == 0)
    return;
  r.teardown_lock.lock(false);
  r.teardown_lock.try_unlock();
}

const void *lock_key(const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  if (QPDF *owner = h.getOwningQPDF()) {
    if (QpdfRegistry::find_lock(owner))
      return owner;
    // The owner has closed. qpdf reaches a direct object's owner when it
    // warns about the object, so the object is made free before any call.
    QpdfRegistry::wait_out_teardown();
    if (QpdfRegistry::find_lock(owner))
      return owner;
    if (!h.isIndirect() && !h.isDestroyed())
      h.setObjectDescription(nullptr, "");
    else
      return owner;
  }
  QpdfRegistry::wait_out_teardown();
  if (h.isDictionary() || h.isArray())
    return unowned_container_key;
  return nullptr;
}

const void *lock_key(const QPDFObjectHelper &helper) {
  return lock_key(const_cast<QPDFObjectHelper &>(helper).getObjectHandle());
}

// --- owner locks ---

namespace {

// Gives up the hold on a document lock that an owner lock took, if any.
void release_entry(std::shared_ptr<QpdfEntry> &entry) noexcept {
  if (entry) {
    entry->lock.try_unlock();
    entry.reset();
  }
}

// The tail of every owner lock over several keys: the teardown wait when a
// key led to no registered lock, then the unowned-container lock.
void after_document_locks(bool key_missing, bool needs_unowned, bool &holds_unowned) {
  if (key_missing)
    QpdfRegistry::wait_out_teardown(); // returns at once unless a teardown runs
  if (needs_unowned)
    take_unowned_lock(holds_unowned, true);
}

} // namespace

void take_unowned_lock(bool &holds_unowned, bool check_deadlock) {
  unowned_container_lock.lock(check_deadlock);
  holds_unowned = true;
}

SingleOwnerLock::~SingleOwnerLock() {
  release_unowned_lock(holds_unowned);
  release_entry(lock);
}

void SingleOwnerLock::acquire(const void *key, bool check_deadlock) {
  if (key != unowned_container_key)
    lock = QpdfRegistry::find_lock(key);
  if (lock) {
    try {
      lock->lock.lock(check_deadlock);
    } catch (...) {
      lock.reset();
      throw;
    }
    return;
  }
  QpdfRegistry::wait_out_teardown();
  if (key == unowned_container_key)
    take_unowned_lock(holds_unowned, check_deadlock);
}

PairOwnerLock::PairOwnerLock(const void *k1, const void *k2) {
  const bool needs_unowned = k1 == unowned_container_key || k2 == unowned_container_key;
  std::shared_ptr<QpdfEntry> a =
      k1 == unowned_container_key ? nullptr : QpdfRegistry::find_lock(k1);
  std::shared_ptr<QpdfEntry> b =
      k2 == unowned_container_key ? nullptr : QpdfRegistry::find_lock(k2);
  if (a == b) {
    first = std::move(a);
  } else if (!b || (a && a.get() < b.get())) {
    first = std::move(a);
    second = std::move(b);
  } else {
    first = std::move(b);
    second = std::move(a);
  }
  // Only locks actually taken are released on failure.
  std::shared_ptr<QpdfEntry> want_first = std::move(first);
  std::shared_ptr<QpdfEntry> want_second = std::move(second);
  try {
    if (want_first) {
      want_first->lock.lock(true);
      first = std::move(want_first);
    }
    if (want_second) {
      want_second->lock.lock(true);
      second = std::move(want_second);
    }
    after_document_locks(!first || (!second && k1 != k2), needs_unowned, holds_unowned);
  } catch (...) {
    release();
    throw;
  }
}

void PairOwnerLock::release() noexcept {
  release_unowned_lock(holds_unowned);
  release_entry(second);
  release_entry(first);
}

PairOwnerLock::~PairOwnerLock() {
  release();
}

MultiOwnerLock::MultiOwnerLock(const std::vector<const void *> &keys) {
  bool needs_unowned = false;
  bool missing = false;
  std::vector<std::shared_ptr<QpdfEntry>> wanted;
  wanted.reserve(keys.size());
  for (const void *k : keys) {
    if (k == unowned_container_key) {
      needs_unowned = true;
      missing = true;
      continue;
    }
    if (auto e = QpdfRegistry::find_lock(k))
      wanted.push_back(std::move(e));
    else
      missing = true;
  }
  std::sort(wanted.begin(), wanted.end(),
            [](const auto &x, const auto &y) { return x.get() < y.get(); });
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  locks.reserve(wanted.size());
  try {
    for (auto &e : wanted) {
      e->lock.lock(true);
      locks.push_back(std::move(e));
    }
    after_document_locks(missing, needs_unowned, holds_unowned);
  } catch (...) {
    release();
    throw;
  }
}

void MultiOwnerLock::release() noexcept {
  release_unowned_lock(holds_unowned);
  for (auto it = locks.rbegin(); it != locks.rend(); ++it)
    (*it)->lock.try_unlock();
  locks.clear();
}

MultiOwnerLock::~MultiOwnerLock() {
  release();
}

void release_unowned_lock(bool &holds_unowned) noexcept {
  if (!holds_unowned)
    return;
  unowned_container_lock.try_unlock();
  holds_unowned = false;
}

void lock_owner_key(SingleOwnerLock &s, const void *key, bool check_deadlock) {
  s.lock = QpdfRegistry::find_lock(key);
  if (!s.lock) {
    QpdfRegistry::wait_out_teardown();
    return;
  }
  PdfLock &l = s.lock->lock;
  const PyThreadId t = PyThread_get_thread_ident();
  const PyThreadId current = l.owner.load(std::memory_order_relaxed);
  if (current == t) {
    ++l.count;
    return;
  }
  if (current == 0) {
    l.owner.store(t, std::memory_order_relaxed);
    l.count = 1;
    return;
  }
  // Another thread holds the document: give up the unowned-container lock
  // for the wait so that a thread holding the document can take it.
  int32_t saved = 0;
  if (unowned_container_lock.owner.load(std::memory_order_relaxed) == t) {
    saved = unowned_container_lock.count;
    unowned_container_lock.count = 0;
    unowned_container_lock.owner.store(0, std::memory_order_relaxed);
    wake_sleepers(unowned_container_lock);
  }
  try {
    l.lock(check_deadlock);
  } catch (...) {
    s.lock.reset();
    unowned_container_lock.relock(saved);
    throw;
  }
  unowned_container_lock.relock(saved);
}

// --- nested owners ---

namespace {

// The lowest address this thread's stack may reach before a nested step,
// less a reserve for the calls a step makes below its check; 0 when the
// stack's bounds are not known.
uintptr_t stack_floor() noexcept {
  thread_local const uintptr_t floor = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
      return uintptr_t{0};
    void *low = nullptr;
    size_t size = 0;
    const int rc = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0)
      return uintptr_t{0};
    return reinterpret_cast<uintptr_t>(low) + std::min<size_t>(size / 4, 256 * 1024);
  }();
  return floor;
}

} // namespace

bool native_stack_nearly_full() noexcept {
  char here;
  return reinterpret_cast<uintptr_t>(&here) < stack_floor();
}

namespace {

constexpr int kMaxNestedDepth = 1000;

void visit_nested(QPDFObjectHandle h, int depth, std::unordered_set<const QPDFObject *> &visited,
                  std::vector<const void *> &out);

void look_at_child(QPDFObjectHandle c, int depth, std::unordered_set<const QPDFObject *> &visited,
                   std::vector<const void *> &out) {
  if (!c.isInitialized())
    return;
  if (c.isIndirect()) {
    if (QPDF *owner = c.getOwningQPDF())
      out.push_back(owner);
    return;
  }
  if (c.isDictionary() || c.isArray()) {
    if (QPDF *owner = c.getOwningQPDF()) {
      out.push_back(owner);
      return;
    }
    visit_nested(c, depth + 1, visited, out);
  }
}

void visit_nested(QPDFObjectHandle h, int depth, std::unordered_set<const QPDFObject *> &visited,
                  std::vector<const void *> &out) {
  if (depth > kMaxNestedDepth || native_stack_nearly_full())
    return;
  if (!visited.insert(h.getObjectPtr()).second)
    return;
  if (h.isDictionary()) {
    for (auto &item : h.getDictAsMap())
      look_at_child(item.second, depth, visited, out);
  } else if (h.isArray()) {
    for (auto &item : h.getArrayAsVector())
      look_at_child(item, depth, visited, out);
  }
}

} // namespace

void collect_nested_owners(const QPDFObjectHandle &h, std::vector<const void *> &out) {
  std::unordered_set<const QPDFObject *> visited;
  visit_nested(h, 0, visited, out);
}

void add_nested_owners(std::vector<const void *> &out, const QPDFObjectHandle &h) {
  if (!h.isInitialized())
    return;
  if (lock_key(h) == unowned_container_key)
    collect_nested_owners(h, out);
}

void add_nested_owners(std::vector<const void *> &out, const QPDFObjectHelper &helper) {
  add_nested_owners(out, const_cast<QPDFObjectHelper &>(helper).getObjectHandle());
}
