// UNICHARMAP: the byte trie from the UTF-8 text of every entry of a
// character set to its unichar id.
#ifndef ZORVANGEL_CCUTIL_UNICHARMAP_H_
#define ZORVANGEL_CCUTIL_UNICHARMAP_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "unichar.h"

namespace zorvangel {

class UNICHARMAP {
 public:
  UNICHARMAP() = default;
  UNICHARMAP(const UNICHARMAP &) = delete;
  UNICHARMAP &operator=(const UNICHARMAP &) = delete;

  // Stores a NUL-terminated text under id, replacing an id stored for it
  // before. The empty text is ignored.
  void insert(const char *const unichar_repr, UNICHAR_ID id);

  // The id of the first length bytes of the text (fewer when a NUL comes
  // first); INVALID_UNICHAR_ID when length is below 1, the text is empty, or
  // no stored text is exactly that text.
  UNICHAR_ID unichar_to_id(const char *const unichar_repr, int length) const;

  // Whether the first length bytes (fewer when a NUL comes first) are a
  // stored text; false for a null or empty text and for a length outside 1
  // to kMaxUnicharLen.
  bool contains(const char *const unichar_repr, int length) const;

  // Length in bytes of the shortest prefix of the NUL-terminated text that is
  // a stored text; 0 when there is none.
  int minmatch(const char *const unichar_repr) const;

  // Frees every level; the map is empty afterwards.
  void clear();

  // Number of levels of 256 nodes in use: what a loader of stored texts
  // watches to bound the map's memory.
  size_t level_count() const { return levels; }

 private:
  // All zero bytes is an empty node, so that a level is made by memset.
  struct UNICHARMAP_NODE {
    // Number of the level of 256 nodes below this one; 0 (the top level,
    // never a child) when there is none.
    uint32_t children;
    // The complement of the id of the text ending here: 0 is
    // INVALID_UNICHAR_ID.
    uint32_t inverted_id;
    UNICHAR_ID id() const { return static_cast<UNICHAR_ID>(~inverted_id); }
  };

 public:
  // Bytes of one level.
  static constexpr size_t kLevelBytes = 256 * sizeof(UNICHARMAP_NODE);

 private:
  // The node of the last byte considered of the first length bytes, or null
  // when the path leaves the stored levels.
  const UNICHARMAP_NODE *Find(const char *unichar_repr, int length) const;

  // Appends a level of empty nodes; its number.
  uint32_t AddLevel();

  // Level n is nodes[256 n] to nodes[256 n + 255], of levels in use out of
  // capacity; null when nothing is stored.
  std::unique_ptr<UNICHARMAP_NODE[]> nodes;
  size_t levels = 0;
  size_t capacity = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_UNICHARMAP_H_
