// ObjectCache: a reference-counted cache of shared, read-only objects keyed
// by text. An object stays in the cache when its count drops to 0, so a later
// request hands it out again without loading; DeleteUnusedObjects drops those.
#ifndef ZORVANGEL_CCUTIL_OBJECT_CACHE_H_
#define ZORVANGEL_CCUTIL_OBJECT_CACHE_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tprintf.h"

namespace zorvangel {

template <typename T>
class ObjectCache {
 public:
  ObjectCache() = default;
  ObjectCache(const ObjectCache &) = delete;
  ObjectCache &operator=(const ObjectCache &) = delete;

  // Objects nobody holds are deleted; the others are reported and left
  // alone, since their holders may still use them.
  ~ObjectCache() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (CacheEntry &entry : entries_) {
      if (entry.count < 1) {
        delete entry.object;
      } else {
        tprintf(
            "ObjectCache(%p)::~ObjectCache(): WARNING! LEAK! object %p still has count %d "
            "(id %s)\n",
            static_cast<void *>(this), static_cast<void *>(entry.object), entry.count,
            entry.id.c_str());
      }
    }
  }

  // The object under id, one more reference counted. The first request
  // loads it (under the lock, so concurrent first requests load once); a
  // failed load (null) is remembered and answered null until purged.
  T *Get(const std::string &id, const std::function<T *()> &loader) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (CacheEntry &entry : entries_) {
      if (entry.id == id) {
        if (entry.object != nullptr) {
          ++entry.count;
        }
        return entry.object;
      }
    }
    entries_.push_back(CacheEntry{id, nullptr, 0});
    size_t index = entries_.size() - 1;
    T *object = loader();
    entries_[index].object = object;
    entries_[index].count = object != nullptr ? 1 : 0;
    return object;
  }

  // Gives one reference back; false when the cache does not hold object.
  bool Free(T *object) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (CacheEntry &entry : entries_) {
      if (entry.object == object) {
        --entry.count;
        return true;
      }
    }
    return false;
  }

  // Deletes every object nobody holds, and forgets remembered failures.
  void DeleteUnusedObjects() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<CacheEntry> kept;
    for (CacheEntry &entry : entries_) {
      if (entry.count <= 0) {
        delete entry.object;
      } else {
        kept.push_back(entry);
      }
    }
    entries_.swap(kept);
  }

  // The count held for object; -1 when the cache does not hold it.
  int32_t Count(const T *object) const {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const CacheEntry &entry : entries_) {
      if (entry.object == object) {
        return entry.count;
      }
    }
    return -1;
  }

 private:
  struct CacheEntry {
    std::string id;
    T *object;
    int32_t count;
  };

  mutable std::mutex mutex_;
  std::vector<CacheEntry> entries_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_OBJECT_CACHE_H_
