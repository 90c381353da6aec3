// DawgCache: the squished dawgs of language-data containers, each read once
// per process and shared by every dictionary that asks for the same
// container and component. DawgLoader reads one component.
#ifndef ZORVANGEL_DICT_DAWG_CACHE_H_
#define ZORVANGEL_DICT_DAWG_CACHE_H_

#include <cstdint>
#include <string>

#include "dawg.h"
#include "object_cache.h"
#include "zorvdatamanager.h"

namespace zorvangel {

class DawgCache {
 public:
  DawgCache() = default;
  DawgCache(const DawgCache &) = delete;
  DawgCache &operator=(const DawgCache &) = delete;

  // The shared dawg of the container's component, one more reference
  // counted; null when the component cannot be loaded. The key is the
  // container's name followed by the component's entry name.
  Dawg *GetSquishedDawg(const std::string &lang, ZorvdataType component, int debug_level,
                        ZorvdataManager *container);
  // Gives one reference back; false when the cache does not hold dawg (the
  // caller owns it then).
  bool ReleaseDawg(Dawg *dawg) { return dawgs_.Free(dawg); }
  // Deletes every dawg nobody holds.
  void PurgeUnusedDawgs() { dawgs_.DeleteUnusedObjects(); }
  // References held on dawg; -1 when the cache does not hold it.
  int32_t Count(const Dawg *dawg) const { return dawgs_.Count(dawg); }

 private:
  ObjectCache<Dawg> dawgs_;
};

// Reads one dawg component of a container.
class DawgLoader {
 public:
  DawgLoader(const std::string &lang, ZorvdataManager *container, ZorvdataType component,
             int debug_level)
      : lang_(lang), container_(container), component_(component), debug_level_(debug_level) {}

  // A new dawg, or null when the component is absent, is no dawg type, or
  // does not read as a squished dawg.
  SquishedDawg *Load();

 private:
  std::string lang_;
  ZorvdataManager *container_;
  ZorvdataType component_;
  int debug_level_;
};

} // namespace zorvangel

#endif // ZORVANGEL_DICT_DAWG_CACHE_H_
