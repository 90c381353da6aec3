// The document handle: a shared pointer to QPDF whose deleter tears the
// document down under its own lock and removes it from the registry.

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include <nanobind/nanobind.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "registry.h"

namespace nb = nanobind;

namespace {

// Marks the registry as in teardown for the lifetime of the scope.
class TeardownScope {
 public:
  explicit TeardownScope(QpdfRegistry &reg) : reg_(reg) {
    reg_.teardown_lock.lock(false);
    reg_.teardown_count.fetch_add(1);
  }
  ~TeardownScope() {
    reg_.teardown_count.fetch_sub(1);
    reg_.teardown_lock.try_unlock();
  }
  TeardownScope(const TeardownScope &) = delete;
  TeardownScope &operator=(const TeardownScope &) = delete;

 private:
  QpdfRegistry &reg_;
};

void report_teardown_error(const char *what) noexcept {
  std::fprintf(stderr, "Exception in release_qpdf: %s\n", what);
}

void erase_entry(QPDF *qpdf, const std::shared_ptr<QpdfEntry> &held) {
  QpdfRegistry &reg = qpdf_registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  auto it = reg.entries.find(qpdf);
  // A newer document at the same address keeps its entry.
  if (it != reg.entries.end() && it->second == held)
    reg.entries.erase(it);
}

void teardown(QPDF *raw) {
  nb::gil_scoped_acquire gil;
  std::unique_ptr<QPDF> qpdf(raw); // destroyed on every path
  SingleOwnerLock doc_lock;
  doc_lock.acquire(raw, false);
  TeardownScope scope(qpdf_registry());
  std::exception_ptr detach_error;
  if (doc_lock.lock) {
    try {
      detach_object_descriptions(*doc_lock.lock, raw);
    } catch (...) {
      detach_error = std::current_exception();
    }
  }
  qpdf.reset();
  erase_entry(raw, doc_lock.lock);
  if (detach_error)
    std::rethrow_exception(detach_error);
}

void release_qpdf(QPDF *qpdf) noexcept {
  if (!Py_IsInitialized()) {
    // After interpreter shutdown no lock can be taken; nothing else can use
    // the document either.
    delete qpdf;
    return;
  }
  try {
    teardown(qpdf);
  } catch (nb::python_error &e) {
    e.discard_as_unraisable("release_qpdf");
  } catch (const std::exception &e) {
    report_teardown_error(e.what());
  } catch (...) {
    report_teardown_error("unknown exception");
  }
}

} // namespace

namespace {

// The trailer is no object of the table that qpdf's teardown lets go of, and
// neither are its direct parts: they would keep pointing at the freed
// document. The trailer itself counts as indirect once it has been put in an
// object's place. The walk keeps its own stack, for a deep trailer.
void detach_trailer(QPDF *qpdf) {
  QPDFObjectHandle trailer = qpdf->getTrailer();
  std::unordered_set<const QPDFObject *> visited;
  std::vector<QPDFObjectHandle> pending{trailer};
  while (!pending.empty()) {
    QPDFObjectHandle h = pending.back();
    pending.pop_back();
    bool top = h.isSameObjectAs(trailer);
    if (!h.isInitialized() || (h.isIndirect() && !top) || h.getOwningQPDF() != qpdf ||
        !visited.insert(h.getObjectPtr()).second)
      continue;
    h.setObjectDescription(nullptr, "");
    if (h.isDictionary()) {
      for (auto item : h.ditems())
        pending.push_back(item.second);
    } else if (h.isArray()) {
      for (auto item : h.aitems())
        pending.push_back(item);
    }
  }
}

} // namespace

void detach_object_descriptions(QpdfEntry &entry, QPDF *qpdf) {
  std::lock_guard<std::mutex> lock(entry.entry_mutex);
  for (auto &weak : entry.live_handles) {
    std::shared_ptr<QPDFObject> obj = weak.lock();
    if (!obj)
      continue;
    QPDFObjectHandle h(obj);
    if (h.getOwningQPDF() == qpdf)
      h.setObjectDescription(nullptr, "");
  }
  entry.live_handles.clear();
  entry.live_handles.shrink_to_fit();
  entry.live_handles_base = 0;
  detach_trailer(qpdf);
}

std::shared_ptr<QpdfEntry> require_qpdf_entry(QPDF *qpdf) {
  std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(qpdf);
  if (!entry)
    throw std::logic_error("Pdf is not present in the vexopdf QPDF registry");
  return entry;
}

std::shared_ptr<QPDF> register_qpdf(std::unique_ptr<QPDF> qpdf, ConversionMode mode) {
  QPDF *raw = qpdf.release();
  // Should the control block fail to allocate, the deleter runs on raw.
  std::shared_ptr<QPDF> handle(raw, release_qpdf);
  auto entry = std::make_shared<QpdfEntry>();
  {
    QpdfRegistry &reg = qpdf_registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.entries[raw] = entry;
  }
  require_qpdf_entry(raw)->conversion_mode = mode;
  return handle;
}

std::shared_ptr<QPDF> new_registered_qpdf(ConversionMode mode) {
  return register_qpdf(std::make_unique<QPDF>(), mode);
}
