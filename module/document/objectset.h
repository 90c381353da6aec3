// Sets of PDF objects by identity, and the walks over the object graph that
// use them: the chain of an action's /Next entries, the indirect objects
// reachable from some roots and the content scopes of a page.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nanobind/nanobind.h>

#include <qpdf/QPDFObjectHandle.hh>

namespace nb = nanobind;

// Two handles are one object when they refer to the same underlying qpdf
// object; every handle of one indirect object does. A handle that refers to
// nothing has the identity null.
inline const void *identity_of(const QPDFObjectHandle &h) {
  return h.getObjectPtr();
}

struct IdentityHash {
  std::size_t operator()(const QPDFObjectHandle &h) const noexcept {
    return std::hash<const void *>()(identity_of(h));
  }
};
struct IdentityEqual {
  bool operator()(const QPDFObjectHandle &a, const QPDFObjectHandle &b) const noexcept {
    return identity_of(a) == identity_of(b);
  }
};

// Holds a copy of each member's handle, which keeps the member alive and so
// its address from being reused while it is in the set.
using IdentitySet = std::unordered_set<QPDFObjectHandle, IdentityHash, IdentityEqual>;

// The identity of a Python value: the handle of an Object, or the handle that
// an ObjectHelper (a Page among them) wraps; nothing for any other value.
std::optional<QPDFObjectHandle> object_identity(nb::handle obj);

// The object set behind the Python class ObjectSet.
class ObjectSet {
 public:
  ObjectSet() = default;
  explicit ObjectSet(IdentitySet members) : members_(std::move(members)) {}
  ~ObjectSet();
  ObjectSet(const ObjectSet &) = delete;
  ObjectSet &operator=(const ObjectSet &) = delete;

  bool add(const QPDFObjectHandle &h);
  void discard(const QPDFObjectHandle &h);
  void clear();
  bool contains(const QPDFObjectHandle &h);
  std::size_t size();

 private:
  std::mutex mutex_;
  IdentitySet members_;
};

// The distinct action dictionaries reached from action through /Next,
// depth first in pre-order.
std::vector<QPDFObjectHandle> action_chain(const QPDFObjectHandle &action);
// The distinct indirect objects other than null, boolean, integer and real
// reachable from the roots, depth first in pre-order, roots first to last.
std::vector<QPDFObjectHandle> reachable_objects(const std::vector<QPDFObjectHandle> &roots);

// Registers ObjectSet, _ContentScopeKind, _ContentScopeWalk, _action_chain
// and _reachable_objects.
void init_objectset(nb::module_ &m);
