#include "ownership.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nanobind/nanobind.h>

#include "errors.h"

namespace nb = nanobind;

namespace {

constexpr int kMaxDepth = 1000;

bool is_container(QPDFObjectHandle &h) {
  return h.isDictionary() || h.isArray();
}

const char kBelongsToAnother[] = "This object belongs to another Pdf";
const char kDirectAdvice[] =
    ". Remove it from that document first, or make it indirect there and use "
    "Pdf.copy_foreign().";
const char kIndirectText[] = "Attempting to add an object from a different vexopdf.Pdf";
const char kIndirectAdvice[] =
    ". Use vexopdf.copy_foreign to add objects from another file, or construct a new object.";

bool is_destroyed(QPDFObjectHandle h) {
  return h.isInitialized() && h.getTypeCode() == ::ot_destroyed;
}

// qpdf stores what was left of an object of a document that is gone, and
// only a later save fails on it, far from the cause: refuse it here.
[[noreturn]] void raise_destroyed(const std::string &location) {
  raise_deleted_object_error(std::string("Attempting to add an object from ") +
                             kClosedOrDeletedPdf + location);
}

struct ForeignSearch {
  QPDF *target;
  UnownedLockFlag &flag;
  std::unordered_set<const QPDFObject *> visited;
  bool indirect_kind = false;
  bool destroyed_kind = false;

  bool find(QPDFObjectHandle h, int depth, std::string &path) {
    if (depth > kMaxDepth || native_stack_nearly_full() || !h.isInitialized())
      return false;
    if (is_destroyed(h)) {
      destroyed_kind = true;
      return true;
    }
    if (h.isIndirect()) {
      indirect_kind = true;
      QPDF *owner = registered_owner(h);
      // A numbered object with no document is what is left of a closed one
      // (a trailer that took an object's place keeps the number): qpdf would
      // read it through the document that is gone.
      if (owner == nullptr) {
        destroyed_kind = true;
        return true;
      }
      return owner != target;
    }
    if (!is_container(h))
      return false;
    QPDF *owner = registered_owner(h);
    if (owner == target)
      return false;
    if (owner != nullptr) {
      indirect_kind = false;
      return true;
    }
    if (!visited.insert(h.getObjectPtr()).second)
      return false;
    flag.take();
    if (h.isDictionary()) {
      for (auto &item : h.getDictAsMap()) {
        if (find(item.second, depth + 1, path)) {
          path = item.first + path;
          return true;
        }
      }
    } else {
      auto items = h.getArrayAsVector();
      for (size_t i = 0; i < items.size(); ++i) {
        if (find(items[i], depth + 1, path)) {
          path = "[" + std::to_string(i) + "]" + path;
          return true;
        }
      }
    }
    return false;
  }
};

} // namespace

QPDF *registered_owner(const QPDFObjectHandle &h) {
  QPDF *owner = h.getOwningQPDF();
  if (owner == nullptr || !QpdfRegistry::find_lock(owner))
    return nullptr;
  return owner;
}

bool is_scalar_type(const QPDFObjectHandle &handle) {
  switch (const_cast<QPDFObjectHandle &>(handle).getTypeCode()) {
    case ::ot_null:
    case ::ot_boolean:
    case ::ot_integer:
    case ::ot_real:
    case ::ot_string:
    case ::ot_name:
    case ::ot_operator:
    case ::ot_inlineimage:
      return true;
    default:
      return false;
  }
}

bool is_unowned_direct(const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  return h.isInitialized() && !h.isIndirect() && !h.isNull() && h.getOwningQPDF() == nullptr;
}

void register_live_handle(QpdfEntry &entry, const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  if (!h.isInitialized())
    return;
  std::lock_guard<std::mutex> guard(entry.entry_mutex);
  auto &list = entry.live_handles;
  list.emplace_back(h.getObj());
  if (list.size() > std::max<size_t>(64, 2 * entry.live_handles_base)) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::weak_ptr<QPDFObject> &w) { return w.expired(); }),
               list.end());
    entry.live_handles_base = list.size();
  }
}

QPDFObjectHandle adopt_value(QPDF *target, QpdfEntry *entry, QPDFObjectHandle h, int depth,
                             UnownedLockFlag &flag) {
  if (depth > kMaxDepth || native_stack_nearly_full() || !h.isInitialized() || h.isIndirect())
    return h;
  QPDF *owner = registered_owner(h);
  if (is_scalar_type(h)) {
    if (owner == target)
      return h;
    QPDFObjectHandle copy = h.shallowCopy();
    copy.setObjectDescription(target, "");
    if (entry)
      register_live_handle(*entry, copy);
    return copy;
  }
  if (!is_container(h) || owner != nullptr)
    return h;
  flag.take();
  h.setObjectDescription(target, "");
  if (entry)
    register_live_handle(*entry, h);
  adopt_children(target, entry, h, depth, flag);
  return h;
}

void adopt_children(QPDF *target, QpdfEntry *entry, QPDFObjectHandle c, int depth,
                    UnownedLockFlag &flag) {
  if (depth > kMaxDepth || native_stack_nearly_full())
    return;
  if (c.isDictionary()) {
    std::vector<std::pair<std::string, QPDFObjectHandle>> changed;
    for (auto item : c.ditems()) {
      QPDFObjectHandle adopted = adopt_value(target, entry, item.second, depth + 1, flag);
      if (!adopted.isSameObjectAs(item.second))
        changed.emplace_back(item.first, adopted);
    }
    for (auto &change : changed)
      c.replaceKey(change.first, change.second);
  } else if (c.isArray()) {
    std::vector<std::pair<int, QPDFObjectHandle>> changed;
    int index = 0;
    for (auto item : c.aitems()) {
      QPDFObjectHandle adopted = adopt_value(target, entry, item, depth + 1, flag);
      if (!adopted.isSameObjectAs(item))
        changed.emplace_back(index, adopted);
      ++index;
    }
    for (auto &change : changed)
      c.setArrayItem(change.first, change.second);
  } else if (c.isStream()) {
    adopt_children(target, entry, c.getDict(), depth + 1, flag);
  }
}

void check_not_foreign(QPDF *target, const QPDFObjectHandle &h, UnownedLockFlag &flag) {
  if (target == nullptr)
    return;
  ForeignSearch search{target, flag, {}};
  std::string path;
  if (!search.find(h, 0, path))
    return;
  std::string location = path.empty() ? std::string() : " (found at " + path + ")";
  if (search.destroyed_kind)
    raise_destroyed(location);
  if (search.indirect_kind)
    raise_foreign_object_error(kIndirectText + location + kIndirectAdvice);
  raise_foreign_object_error(kBelongsToAnother + location + kDirectAdvice);
}

void check_not_foreign(QPDF *target, const QPDFObjectHandle &h) {
  UnownedLockFlag flag;
  check_not_foreign(target, h, flag);
}

namespace {

// What adopt_for_insert does once the depth of the value is checked.
QPDFObjectHandle adopt_checked(QPDF *target, const QPDFObjectHandle &h) {
  if (target == nullptr) {
    // Parts of a free container are searched when it is stored into a
    // document.
    if (is_destroyed(h))
      raise_destroyed("");
    return h;
  }
  UnownedLockFlag flag;
  check_not_foreign(target, h, flag);
  auto entry = QpdfRegistry::find_lock(target);
  return adopt_value(target, entry.get(), h, 0, flag);
}

} // namespace

QPDFObjectHandle adopt_for_insert(QPDF *target, const QPDFObjectHandle &h) {
  check_store_depth(target, h);
  return adopt_checked(target, h);
}

QPDFObjectHandle adopt_for_insert(QPDF *target, const QPDFObjectHandle &holder,
                                  const QPDFObjectHandle &h) {
  check_store_depth(target, holder, h);
  return adopt_checked(target, h);
}

QPDFObjectHandle adopt_for_placement(QPDF *target, const QPDFObjectHandle &h) {
  check_placed_depth(target, h);
  return adopt_checked(target, h);
}

void adopt_into(QPDF *target, const QPDFObjectHandle &container) {
  if (target == nullptr)
    return;
  auto entry = QpdfRegistry::find_lock(target);
  UnownedLockFlag flag;
  adopt_children(target, entry.get(), container, 0, flag);
}

void check_not_left_over(const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  if (h.isIndirect() && (is_destroyed(h) || registered_owner(h) == nullptr))
    raise_destroyed("");
}

void check_make_indirect(const QPDFObjectHandle &handle, QPDF *target) {
  QPDFObjectHandle h = handle;
  if (h.isIndirect() || is_scalar_type(h))
    return;
  QPDF *owner = registered_owner(h);
  if (owner != nullptr && owner != target)
    raise_foreign_object_error(std::string(kBelongsToAnother) + kDirectAdvice);
}

QPDFObjectHandle make_indirect_checked(QPDF *target, const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  UnownedLockFlag flag;
  check_not_foreign(target, h, flag);
  check_store_depth(target, h);
  QPDFObjectHandle value;
  if (is_scalar_type(h)) {
    value = h.shallowCopy();
    value.setObjectDescription(nullptr, "");
  } else {
    value = h;
    if (registered_owner(h) == nullptr)
      flag.take();
  }
  QPDFObjectHandle result = target->makeIndirectObject(value);
  result.setObjectDescription(target, "object $OG");
  auto entry = QpdfRegistry::find_lock(target);
  adopt_children(target, entry.get(), result, 0, flag);
  return result;
}

void check_tree_value_owner(const QPDFObjectHandle &handle, QPDF *target) {
  QPDFObjectHandle h = handle;
  if (!h.isIndirect())
    return;
  if (registered_owner(h) == nullptr)
    raise_destroyed("");
  QPDF *owner = h.getOwningQPDF();
  if (owner != target)
    raise_foreign_object_error(std::string(kIndirectText) + kIndirectAdvice);
}

namespace {

// Adopts a value read out of a document's container that no document owns,
// and stores the adopted form back in its place.
template <class Store>
QPDFObjectHandle adopt_read_child(const QPDFObjectHandle &container, const QPDFObjectHandle &value,
                                  Store store) {
  note_read_child(container, value);
  if (!is_unowned_direct(value))
    return value;
  QPDF *owner = registered_owner(container);
  if (owner == nullptr)
    return value;
  auto entry = QpdfRegistry::find_lock(owner);
  UnownedLockFlag flag;
  QPDFObjectHandle adopted = adopt_value(owner, entry.get(), value, 0, flag);
  if (!adopted.isSameObjectAs(value))
    store(adopted);
  return adopted;
}

} // namespace

QPDFObjectHandle adopt_dict_value(const QPDFObjectHandle &container, QPDFObjectHandle dict,
                                  const std::string &key, const QPDFObjectHandle &value) {
  return adopt_read_child(container, value,
                          [&](const QPDFObjectHandle &adopted) { dict.replaceKey(key, adopted); });
}

QPDFObjectHandle adopt_array_item(const QPDFObjectHandle &array, int index,
                                  const QPDFObjectHandle &item) {
  return adopt_read_child(array, item, [&](const QPDFObjectHandle &adopted) {
    const_cast<QPDFObjectHandle &>(array).setArrayItem(index, adopted);
  });
}

void adopt_children_if_needed(const QPDFObjectHandle &owner, const QPDFObjectHandle &handle) {
  QPDFObjectHandle c = handle;
  note_read_children(owner, c);
  bool needed = false;
  if (c.isDictionary()) {
    for (auto item : c.ditems())
      if (is_unowned_direct(item.second)) {
        needed = true;
        break;
      }
  } else if (c.isArray()) {
    for (auto item : c.aitems())
      if (is_unowned_direct(item)) {
        needed = true;
        break;
      }
  }
  if (needed)
    adopt_into(registered_owner(owner), c);
}

namespace {

void disown_walk(QPDF *owner, QPDFObjectHandle h, int depth, UnownedLockFlag &flag) {
  if (depth > kMaxDepth || native_stack_nearly_full() || !h.isInitialized() || h.isIndirect())
    return;
  if (h.getOwningQPDF() != owner)
    return;
  if (is_container(h))
    flag.take();
  h.setObjectDescription(nullptr, "");
  if (h.isDictionary()) {
    for (auto item : h.ditems())
      disown_walk(owner, item.second, depth + 1, flag);
  } else if (h.isArray()) {
    for (auto item : h.aitems())
      disown_walk(owner, item, depth + 1, flag);
  }
}

} // namespace

void disown_direct(QPDF *owner, const QPDFObjectHandle &h) {
  QPDFObjectHandle value = h;
  if (owner == nullptr || !value.isInitialized() || value.isIndirect())
    return;
  UnownedLockFlag flag;
  disown_walk(owner, value, 0, flag);
}

void disown_removed(const QPDFObjectHandle &container, const QPDFObjectHandle &removed) {
  disown_direct(registered_owner(container), removed);
}

namespace {

bool holds_object(QPDFObjectHandle value, const QPDFObjectHandle &target) {
  std::unordered_set<const QPDFObject *> visited;
  std::vector<QPDFObjectHandle> pending{value};
  while (!pending.empty()) {
    QPDFObjectHandle h = pending.back();
    pending.pop_back();
    if (!h.isInitialized() || h.isIndirect())
      continue;
    if (h.isSameObjectAs(target))
      return true;
    if (!is_container(h) || !visited.insert(h.getObjectPtr()).second)
      continue;
    for (auto &child : direct_children(h))
      pending.push_back(child);
  }
  return false;
}

} // namespace

void check_no_direct_cycle(const QPDFObjectHandle &container, const QPDFObjectHandle &value) {
  QPDFObjectHandle c = container;
  if (!c.isInitialized() || c.isIndirect())
    return;
  if (holds_object(value, c))
    throw std::logic_error("storing this object here would make a cycle of direct objects");
}
