// _OwnerLock: holds the locks of the documents that own a set of objects for
// the length of a with block.

#include <memory>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjectHelper.hh>

#include "conversion.h"
#include "document.h"

namespace {

class OwnerLock {
 public:
  explicit OwnerLock(nb::list items) : items(std::move(items)) {}
  OwnerLock(OwnerLock &&other) noexcept
      : items(std::move(other.items)), held(std::move(other.held)) {}
  OwnerLock(const OwnerLock &) = delete;
  OwnerLock &operator=(const OwnerLock &) = delete;
  // Lets go of the locks before the list of items is destroyed.
  ~OwnerLock() { held.reset(); }

  nb::list items;
  // Null while no lock is held; enter() and __exit__ rely on this to tell the two states apart.
  std::unique_ptr<MultiOwnerLock> held;
};

// The address serves only as a key for the lock. Null comes back for an object without an owning
// document and for other Python types, and enter() leaves those out.
const void *owner_of(nb::handle item) {
  if (QPDF *q = bound_value<QPDF>(item))
    return q;
  if (QPDFObjectHandle *h = bound_value<QPDFObjectHandle>(item))
    return h->getOwningQPDF();
  if (QPDFObjectHelper *helper = bound_value<QPDFObjectHelper>(item))
    return helper->getObjectHandle().getOwningQPDF();
  return nullptr;
}

void enter(OwnerLock &self) {
  if (self.held)
    throw nb::value_error("_OwnerLock is already held");
  // Owners are looked up on each entry, so an object that gained an owner since construction is
  // covered.
  std::vector<const void *> keys;
  for (nb::handle item : self.items)
    if (const void *key = owner_of(item))
      keys.push_back(key);
  auto lock = std::make_unique<MultiOwnerLock>(keys);
  // Another thread may have entered while this one waited for the locks.
  if (self.held)
    throw nb::value_error("_OwnerLock is already held");
  // Stored only after the second check; if that check throws, the local lock is released on the
  // way out.
  self.held = std::move(lock);
}

} // namespace

void init_owner_lock(nb::module_ &m) {
  nb::class_<OwnerLock>(m, "_OwnerLock")
      .def("__init__",
           [](OwnerLock *self, nb::iterable iterable) {
             // Copying into a list lets a generator be passed, and lets the same object be entered
             // again after it has been exited.
             nb::list items;
             for (nb::handle item : iterable)
               items.append(item);
             new (self) OwnerLock(std::move(items));
           })
      .def("__enter__", [](OwnerLock &self) { enter(self); })
      .def(
          "__exit__",
          [](OwnerLock &self, nb::handle, nb::handle, nb::handle) { self.held.reset(); },
          nb::arg().none(), nb::arg().none(), nb::arg().none());
}
