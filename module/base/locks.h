// Per-document recursive locks, the document registry they live in, lock
// keys and the owner locks that take several document locks in one global
// order.
//
// Python threads run this module one at a time under the interpreter lock,
// but one operation on a document may give the interpreter lock up in the
// middle (a callback into Python, a long qpdf call). Each document therefore
// has a lock of its own that a thread holds for the whole operation. It is
// recursive per Python thread, sleeps without the interpreter lock and can
// refuse a wait that would close a cycle of waiting threads.
#pragma once

#include <Python.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFDocumentHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFObjectHelper.hh>

// How handles come back to Python: numbers as Python numbers (implicit) or
// always as objects (explicit); unset defers to the thread or the module.
enum class ConversionMode : uint8_t { unset = 0, implicit = 1, explicit_ = 2 };

// What PyThread_get_thread_ident returns.
using PyThreadId = unsigned long;

// A wait that would close a cycle of threads waiting for each other's locks.
class DeadlockError : public std::runtime_error {
 public:
  DeadlockError();
};

// Releasing a lock that the calling thread does not hold.
class LockNotHeldError : public std::runtime_error {
 public:
  LockNotHeldError();
};

class PdfLock {
 public:
  PdfLock() noexcept {}
  PdfLock(const PdfLock &) = delete;
  PdfLock &operator=(const PdfLock &) = delete;

  // Takes the lock for the calling thread; re-entrant. Must be called with
  // the interpreter lock held and returns with it held. Throws DeadlockError
  // only when check_deadlock is set and the wait would close a cycle.
  void lock(bool check_deadlock);
  // Gives up one level of the calling thread's hold; throws
  // LockNotHeldError when the calling thread holds no level.
  void unlock();
  // As unlock, but reports a lock not held by returning false.
  bool try_unlock() noexcept;
  // Restores a hold that was given up completely (saved_count 0: nothing).
  void relock(int32_t saved_count);

  bool held_by_current_thread() const noexcept;

  std::mutex mutex;
  std::condition_variable cond;
  std::atomic<int32_t> waiters{0};
  // Written only under the interpreter lock, but read by sleepers that have
  // given it up, so it is atomic; relaxed order suffices because every
  // decision is taken again under the interpreter lock.
  std::atomic<PyThreadId> owner{0};
  int32_t count = 0;
};

// The per-document registry record. The lock is the first member, so the
// entry's address is the lock's address.
struct QpdfEntry {
  PdfLock lock;
  ConversionMode conversion_mode = ConversionMode::unset;
  bool suppress_warnings = true;
  // The source qpdf reads the document from, once it is opened.
  std::weak_ptr<InputSource> input;
  // Set by Pdf._close of a document read through a source of qpdf's own:
  // the name it was read from (qpdf's close renames the document), and
  // whether a read has failed since (qpdf then keeps a null object for good).
  std::optional<std::string> closed_input;
  bool closed_input_failed = false;
  // For a document of Job.create_pdf, which qpdf reads from a file it
  // opened by its name, through no source of the module's: that file, opened
  // (O_PATH) as the document was made, so that a change of the working folder
  // or a rename since does not lead to another file. -1 for any other.
  int read_file = -1;
  // Set once qpdf has laid out the positions of the pages, which it does by
  // flattening the page tree the first time it looks a page up: later
  // look-ups walk no tree (module/document/page_tree.h). Read and set under
  // the document lock.
  bool page_positions_laid_out = false;
  std::mutex entry_mutex; // guards the two fields below
  std::vector<std::weak_ptr<QPDFObject>> live_handles;
  size_t live_handles_base = 0;
  // How deep, at most, a direct structure of the document lies, as far as
  // the module can tell (module/objects/nesting.h). qpdf's parser reads no
  // structure deeper than 499 levels.
  std::atomic<int> nesting_bound{499};

  QpdfEntry() = default;
  ~QpdfEntry();
  QpdfEntry(const QpdfEntry &) = delete;
  QpdfEntry &operator=(const QpdfEntry &) = delete;
};

struct QpdfRegistry {
  std::mutex mutex; // guards entries
  std::unordered_map<QPDF *, std::shared_ptr<QpdfEntry>> entries;
  PdfLock teardown_lock; // held by the thread that destroys a document
  std::atomic<int32_t> teardown_count{0};

  static QpdfRegistry &instance();
  // The entry (and so the lock) of the document at key, or empty.
  static std::shared_ptr<QpdfEntry> find_lock(const void *key);
  // Returns only after a document teardown in progress has finished.
  static void wait_out_teardown();
};

inline QpdfRegistry &qpdf_registry() {
  return QpdfRegistry::instance();
}

// The one lock for all direct dictionaries and arrays that no document owns.
extern PdfLock unowned_container_lock;
// Its lock key: an address no document can have.
extern const void *const unowned_container_key;

// Lock keys: a document address, unowned_container_key, or null.
const void *lock_key(const QPDFObjectHandle &h);
const void *lock_key(const QPDFObjectHelper &helper);
inline const void *lock_key(const QPDF &q) {
  return &q;
}
inline const void *lock_key(const QPDFDocumentHelper &helper) {
  return &helper.getQPDF();
}

// Holds the lock of one key.
class SingleOwnerLock {
 public:
  SingleOwnerLock() = default;
  SingleOwnerLock(const SingleOwnerLock &) = delete;
  SingleOwnerLock &operator=(const SingleOwnerLock &) = delete;
  ~SingleOwnerLock();

  void acquire(const void *key, bool check_deadlock);

  std::shared_ptr<QpdfEntry> lock;
  bool holds_unowned = false;
};

// Holds the locks of two keys, taken in address order.
class PairOwnerLock {
 public:
  PairOwnerLock(const void *k1, const void *k2);
  PairOwnerLock(const PairOwnerLock &) = delete;
  PairOwnerLock &operator=(const PairOwnerLock &) = delete;
  ~PairOwnerLock();

  std::shared_ptr<QpdfEntry> first;
  std::shared_ptr<QpdfEntry> second;
  bool holds_unowned = false;

 private:
  void release() noexcept;
};

// Holds the locks of any number of keys, taken in address order.
class MultiOwnerLock {
 public:
  explicit MultiOwnerLock(const std::vector<const void *> &keys);
  MultiOwnerLock(const void *k1, const void *k2, const void *k3)
      : MultiOwnerLock(std::vector<const void *>{k1, k2, k3}) {}
  MultiOwnerLock(const void *k1, const void *k2, const void *k3, const void *k4)
      : MultiOwnerLock(std::vector<const void *>{k1, k2, k3, k4}) {}
  MultiOwnerLock(const MultiOwnerLock &) = delete;
  MultiOwnerLock &operator=(const MultiOwnerLock &) = delete;
  ~MultiOwnerLock();

  std::vector<std::shared_ptr<QpdfEntry>> locks;
  bool holds_unowned = false;

 private:
  void release() noexcept;
};

// Takes one document's lock for the conversion of a result; a thread that
// holds unowned_container_lock gives it up while it waits.
void lock_owner_key(SingleOwnerLock &s, const void *key, bool check_deadlock);

// Takes unowned_container_lock and records it in holds_unowned; the release
// below gives it up again.
void take_unowned_lock(bool &holds_unowned, bool check_deadlock);
void release_unowned_lock(bool &holds_unowned) noexcept;

// Whether this thread's stack is close to its end. Python's limits do not
// bound native frames: a raised recursion limit, a sanitizer build or a
// thread with a small stack would overflow it, so every walk that recurses
// into nested containers also stops here.
bool native_stack_nearly_full() noexcept;

// Appends the owners of everything reachable from h through containers that
// no document owns.
void collect_nested_owners(const QPDFObjectHandle &h, std::vector<const void *> &out);
void add_nested_owners(std::vector<const void *> &out, const QPDFObjectHandle &h);
void add_nested_owners(std::vector<const void *> &out, const QPDFObjectHelper &helper);
