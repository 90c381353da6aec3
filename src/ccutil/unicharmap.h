// UNICHARMAP: the byte trie from the UTF-8 text of every entry of a
// character set to its unichar id.
#ifndef ZORVANGEL_CCUTIL_UNICHARMAP_H_
#define ZORVANGEL_CCUTIL_UNICHARMAP_H_

#include "unichar.h"

namespace zorvangel {

class UNICHARMAP {
 public:
  UNICHARMAP() = default;
  ~UNICHARMAP();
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

 private:
  struct UNICHARMAP_NODE {
    UNICHARMAP_NODE() = default;
    ~UNICHARMAP_NODE();
    UNICHARMAP_NODE(const UNICHARMAP_NODE &) = delete;
    UNICHARMAP_NODE &operator=(const UNICHARMAP_NODE &) = delete;

    UNICHARMAP_NODE *children = nullptr; // Next level of 256 nodes; owned.
    UNICHAR_ID id = INVALID_UNICHAR_ID;  // Id of the text ending here.
  };

  // The node of the last byte considered of the first length bytes, or null
  // when the path leaves the stored levels.
  const UNICHARMAP_NODE *Find(const char *unichar_repr, int length) const;

  UNICHARMAP_NODE *nodes = nullptr; // Top level of 256 nodes; owned.
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_UNICHARMAP_H_
