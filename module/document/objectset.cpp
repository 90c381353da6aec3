// ObjectSet, and the identity walks _action_chain and _reachable_objects.
#include "objectset.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include <nanobind/stl/string.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHelper.hh>

#include "content_scope.h"
#include "conversion.h"
#include "owner_guard.h"

namespace {

using Handle = QPDFObjectHandle;
constexpr Nested own = Nested::own_owners_only;

constexpr const char *kNoIdentity =
    "ObjectSet holds vexopdf.Object, or helpers such as vexopdf.Page; other values have no "
    "identity to track";

// For callers that need an identity: raises TypeError where object_identity returns nothing.
// __contains__ calls object_identity directly and answers False instead.
Handle identity_or_raise(nb::handle obj) {
  std::optional<Handle> id = object_identity(obj);
  if (!id)
    throw nb::type_error(kNoIdentity);
  return *id;
}

// Drops the set's copies; a deep direct structure that only the set still
// holds is taken apart without recursion.
void release_members(IdentitySet &members) noexcept {
  while (!members.empty()) {
    // Elements of a set are const in place; extracting the node gives release_handle a handle it
    // may modify.
    auto node = members.extract(members.begin());
    release_handle(node.value());
  }
}

// Pushes the children of a container so that they are popped in their own
// order. Stream data is never read.
void push_children(const Handle &container, std::vector<Handle> &stack) {
  // Only the entries above this mark are reversed, so what already waits on the stack keeps its
  // place. With X waiting, the array [A, B] makes X, A, B and then X, B, A: A is popped first.
  std::size_t mark = stack.size();
  if (container.isArray()) {
    for (auto &item : Handle(container).aitems())
      stack.push_back(item);
  } else {
    Handle dict = container.isStream() ? Handle(container).getDict() : container;
    for (auto &entry : dict.ditems())
      stack.push_back(entry.second);
  }
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
}

// The roots of _reachable_objects: anything that passes the iterable check.
struct Roots {
  nb::object obj;
};

} // namespace

namespace nanobind::detail {
template <>
struct type_caster<Roots> {
  NB_TYPE_CASTER(Roots, const_name("collections.abc.Iterable"))
  bool from_python(handle src, uint8_t, cleanup_list *) noexcept {
    if (!is_iterable(src))
      return false;
    // Only a reference is taken here. The items are read later, in the function body, where an
    // exception can propagate; this caster is noexcept.
    value.obj = borrow(src);
    return true;
  }
};
} // namespace nanobind::detail

std::optional<QPDFObjectHandle> object_identity(nb::handle obj) {
  // The returned copy refers to the same underlying object, so it has the same identity as the
  // handle inside the Python value.
  if (auto *h = bound_value<QPDFObjectHandle>(obj))
    return *h;
  if (auto *helper = bound_value<QPDFObjectHelper>(obj))
    return helper->getObjectHandle();
  return std::nullopt;
}

bool ObjectSet::add(const QPDFObjectHandle &h) {
  std::lock_guard<std::mutex> lock(mutex_);
  // True when the object was new to the set, false when a handle of the same object was already
  // there.
  return members_.insert(h).second;
}

void ObjectSet::discard(const QPDFObjectHandle &h) {
  // Declared outside the locked block so that the handle is released after the mutex is free;
  // taking a deep structure apart would otherwise keep other threads waiting. An object that is
  // not a member leaves the node empty.
  IdentitySet::node_type node;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    node = members_.extract(h);
  }
  if (node)
    release_handle(node.value());
}

void ObjectSet::clear() {
  IdentitySet old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap is short whatever the size of the set; the slow release follows without the lock.
    old.swap(members_);
  }
  release_members(old);
}

bool ObjectSet::contains(const QPDFObjectHandle &h) {
  std::lock_guard<std::mutex> lock(mutex_);
  return members_.count(h) != 0;
}

std::size_t ObjectSet::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return members_.size();
}

ObjectSet::~ObjectSet() {
  release_members(members_);
}

std::vector<QPDFObjectHandle> action_chain(const QPDFObjectHandle &action) {
  IdentitySet seen;
  std::vector<Handle> result;
  // An explicit stack in place of recursion, so a long /Next chain cannot exhaust the call stack.
  std::vector<Handle> stack{action};
  while (!stack.empty()) {
    Handle h = stack.back();
    stack.pop_back();
    // Ends a branch at a missing /Next, which getKey returns as null, and at an action already
    // seen, which stops cycles.
    if (!h.isDictionary() || !seen.insert(h).second)
      continue;
    result.push_back(h);
    Handle next = h.getKey("/Next");
    if (next.isArray()) {
      // Pushed last to first: for /Next [B, C], B is popped first, and everything reached from B
      // is listed before C.
      for (int i = next.getArrayNItems(); i-- > 0;)
        stack.push_back(next.getArrayItem(i));
    } else {
      stack.push_back(next);
    }
  }
  return result;
}

std::vector<QPDFObjectHandle> reachable_objects(const std::vector<QPDFObjectHandle> &roots) {
  IdentitySet seen;
  std::vector<Handle> result;
  // Copied in reverse so that the first root is on top of the stack.
  std::vector<Handle> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    Handle h = stack.back();
    stack.pop_back();
    bool container = h.isDictionary() || h.isArray() || h.isStream();
    if (h.isIndirect()) {
      // These scalars are neither listed nor marked as seen. Indirect strings and names go on and
      // are listed.
      if (h.isNull() || h.isBool() || h.isInteger() || h.isReal())
        continue;
      // Objects are marked when popped, not when pushed, so one may wait on the stack several
      // times; the first pop decides its place in the result.
      if (!seen.insert(h).second)
        continue;
      result.push_back(h);
      if (container)
        push_children(h, stack);
    } else if (container && seen.insert(h).second) {
      // A direct container is walked once but not listed, since only indirect objects are results.
      // Direct scalars are dropped.
      push_children(h, stack);
    }
  }
  return result;
}

void init_objectset(nb::module_ &m) {
  nb::class_<ObjectSet> cls(m, "ObjectSet");
  cls.def(
         "__init__",
         [](ObjectSet *self, nb::handle objects) {
           // Filled before the ObjectSet is constructed, so an item without identity raises while
           // there is no half-built set to destroy.
           IdentitySet members;
           if (!objects.is_none()) {
             if (!is_iterable(objects))
               throw nb::cast_error();
             for (nb::handle item : nb::borrow<nb::iterable>(objects))
               members.insert(identity_or_raise(item));
           }
           new (self) ObjectSet(std::move(members));
         },
         nb::arg("objects").none() = nb::none())
      .def(
          "add",
          [](ObjectSet &set, nb::handle obj) {
            Handle h = identity_or_raise(obj);
            return call_guarded([&] { return set.add(h); });
          },
          nb::arg("obj").none())
      .def(
          "discard",
          [](ObjectSet &set, nb::handle obj) {
            Handle h = identity_or_raise(obj);
            call_guarded([&] { set.discard(h); });
          },
          nb::arg("obj").none())
      .def("clear", [](ObjectSet &set) { call_guarded([&] { set.clear(); }); })
      .def(
          "__contains__",
          [](ObjectSet &set, nb::handle obj) {
            std::optional<Handle> h = object_identity(obj);
            // The test of h comes first, so a value without identity gives False and the empty
            // optional is not dereferenced.
            return h && call_guarded([&] { return set.contains(*h); });
          },
          nb::arg("obj").none())
      .def("__len__", [](ObjectSet &set) { return call_guarded([&] { return set.size(); }); })
      .def("__repr__", [](ObjectSet &set) {
        std::size_t n = call_guarded([&] { return set.size(); });
        return "<vexopdf.ObjectSet of " + std::to_string(n) + (n == 1 ? " object>" : " objects>");
      });
  // The set is mutable, so Python's hash() is made to raise TypeError for it.
  cls.attr("__hash__") = nb::none();

  init_content_scope(m);

  m.def("_action_chain", [](Handle &action) {
    // Declared outside the guarded block, so the Python list is built after the guard has ended.
    std::vector<Handle> chain;
    {
      OwnerGuard guard(own, action);
      chain = action_chain(action);
    }
    return handles_to_list(chain);
  });
  m.def("_reachable_objects", [](QPDF &q, const Roots &roots) {
    std::vector<Handle> handles;
    // Iterating may run Python code, so the roots are collected before the guard is taken; an item
    // that is not an Object raises before the walk starts.
    for (nb::handle item : nb::borrow<nb::iterable>(roots.obj))
      handles.push_back(nb::cast<Handle &>(item));
    std::vector<Handle> found;
    {
      OwnerGuard guard(own, q);
      found = reachable_objects(handles);
    }
    return handles_to_list(found);
  });
}
