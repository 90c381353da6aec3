// The guard every bound call takes over its arguments: it locks the
// documents that own them (and, for direct containers of no document, the
// documents of the objects held inside), then re-reads the owners under the
// locks and starts over until two passes agree.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "locks.h"
// Every file that binds a call includes this header: the sequence casters
// must be seen before any vector caster is made.
#include "sequence_args.h"

// Whether the owners of objects nested in unowned containers are locked too.
enum class Nested : bool { own_owners_only = false, with_nested_owners = true };

// An argument that takes part in locking by its own key only.
template <class T>
struct OwnKeyOnly {
  const T &ref;
};
template <class T>
OwnKeyOnly<T> own_key_only(const T &v) {
  return OwnKeyOnly<T>{v};
}

// An optional object: None gives no key.
inline const void *lock_key(const std::optional<QPDFObjectHandle> &h) {
  return h ? lock_key(*h) : nullptr;
}
inline void add_nested_owners(std::vector<const void *> &out,
                              const std::optional<QPDFObjectHandle> &h) {
  if (h)
    add_nested_owners(out, *h);
}
// Documents and document helpers never contribute nested owners.
inline void add_nested_owners(std::vector<const void *> &, const QPDF &) {}
inline void add_nested_owners(std::vector<const void *> &, const QPDFDocumentHelper &) {}

template <class T>
const void *lock_key(const OwnKeyOnly<T> &a) {
  return lock_key(a.ref);
}
template <class T>
void add_nested_owners(std::vector<const void *> &, const OwnKeyOnly<T> &) {}

template <std::size_t N>
class OwnerGuard {
  using Base = std::conditional_t<
      N == 0, std::monostate,
      std::conditional_t<N == 1, SingleOwnerLock,
                         std::conditional_t<N == 2, PairOwnerLock, MultiOwnerLock>>>;

 public:
  template <class... Args, std::enable_if_t<sizeof...(Args) == N, int> = 0>
  explicit OwnerGuard(Nested nested_mode, const Args &...args) {
    std::array<const void *, N> keys{lock_key(args)...};
    std::vector<const void *> nested;
    for (;;) {
      if (nested.empty())
        take_base(keys);
      else
        take_nested(keys, nested);
      if (std::all_of(keys.begin(), keys.end(), [](const void *k) { return k == nullptr; }))
        return;
      std::array<const void *, N> new_keys{lock_key(args)...};
      std::vector<const void *> new_nested;
      if (nested_mode == Nested::with_nested_owners && new_keys == keys &&
          std::find(keys.begin(), keys.end(), unowned_container_key) != keys.end()) {
        (add_nested_owners(new_nested, args), ...);
        std::sort(new_nested.begin(), new_nested.end());
        new_nested.erase(std::unique(new_nested.begin(), new_nested.end()), new_nested.end());
      }
      if (new_keys == keys && new_nested == nested)
        return;
      // Release the nested slot first, as the destructor does.
      nested_.reset();
      base_.reset();
      keys = new_keys;
      nested = std::move(new_nested);
    }
  }
  OwnerGuard(const OwnerGuard &) = delete;
  OwnerGuard &operator=(const OwnerGuard &) = delete;
  ~OwnerGuard() {
    nested_.reset();
    base_.reset();
  }

 private:
  void take_base(const std::array<const void *, N> &keys) {
    if constexpr (N == 1) {
      base_.emplace();
      base_->acquire(keys[0], true);
    } else if constexpr (N == 2) {
      base_.emplace(keys[0], keys[1]);
    } else if constexpr (N >= 3) {
      base_.emplace(std::vector<const void *>(keys.begin(), keys.end()));
    }
  }
  void take_nested(const std::array<const void *, N> &keys,
                   const std::vector<const void *> &nested) {
    std::vector<const void *> all(keys.begin(), keys.end());
    all.insert(all.end(), nested.begin(), nested.end());
    nested_.emplace(all);
  }

  std::optional<Base> base_;
  std::optional<MultiOwnerLock> nested_;
};

template <class... Args>
OwnerGuard(Nested, const Args &...) -> OwnerGuard<sizeof...(Args)>;

// A guard over a list of handles taken at run time (element-wise comparisons
// of lists and mappings).
class HandleListGuard {
 public:
  explicit HandleListGuard(const std::vector<QPDFObjectHandle> &handles);
  HandleListGuard(const HandleListGuard &) = delete;
  HandleListGuard &operator=(const HandleListGuard &) = delete;

 private:
  std::optional<MultiOwnerLock> lock_;
};

// Runs a body that touches no lockable argument.
template <class F>
decltype(auto) call_guarded(F &&body) {
  OwnerGuard<0> guard(Nested::own_owners_only);
  return std::forward<F>(body)();
}
