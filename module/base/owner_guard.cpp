/*
 * Locks the owners of a run-time list of handles in rounds, until the owners read under the locks
 * match the ones locked.
 */
#include "owner_guard.h"

HandleListGuard::HandleListGuard(const std::vector<QPDFObjectHandle> &handles) {
  auto keys_of = [&handles]() {
    std::vector<const void *> keys;
    keys.reserve(handles.size());
    for (const auto &h : handles)
      keys.push_back(lock_key(h));
    return keys;
  };
  std::vector<const void *> keys = keys_of();
  std::vector<const void *> nested;
  for (;;) {
    std::vector<const void *> all = keys;
    all.insert(all.end(), nested.begin(), nested.end());
    lock_.emplace(all);
    if (std::all_of(keys.begin(), keys.end(), [](const void *k) { return k == nullptr; }))
      return;
    std::vector<const void *> new_keys = keys_of();
    std::vector<const void *> new_nested;
    // For an unowned array holding an object of document A, round one finds A under the unowned
    // lock alone, and round two locks both and agrees.
    if (new_keys == keys &&
        std::find(keys.begin(), keys.end(), unowned_container_key) != keys.end()) {
      for (const auto &h : handles)
        add_nested_owners(new_nested, h);
      std::sort(new_nested.begin(), new_nested.end());
      new_nested.erase(std::unique(new_nested.begin(), new_nested.end()), new_nested.end());
    }
    if (new_keys == keys && new_nested == nested)
      return;
    // Everything is let go first, since adding a lower address to held locks would break the
    // global order.
    lock_.reset();
    keys = std::move(new_keys);
    nested = std::move(new_nested);
  }
}
