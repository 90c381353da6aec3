// The character-set trie: one level of 256 nodes per byte of text, every
// level held in one array so that a set is built and freed in a few
// allocations rather than one per level.
#include "unicharmap.h"

#include <algorithm>
#include <cstring>

namespace zorvangel {

namespace {
constexpr size_t kBranches = 256;

size_t Index(char byte) {
  return static_cast<unsigned char>(byte);
}
} // namespace

uint32_t UNICHARMAP::AddLevel() {
  if (levels == capacity) {
    // A set's map has tens of levels; doubling keeps the copies few.
    const size_t grown = std::max<size_t>(capacity * 2, 8);
    std::unique_ptr<UNICHARMAP_NODE[]> larger(new UNICHARMAP_NODE[grown * kBranches]);
    if (levels > 0) {
      memcpy(larger.get(), nodes.get(), levels * kBranches * sizeof(UNICHARMAP_NODE));
    }
    nodes = std::move(larger);
    capacity = grown;
  }
  memset(&nodes[levels * kBranches], 0, kBranches * sizeof(UNICHARMAP_NODE));
  return static_cast<uint32_t>(levels++);
}

void UNICHARMAP::insert(const char *const unichar_repr, UNICHAR_ID id) {
  if (unichar_repr == nullptr || *unichar_repr == '\0') {
    return;
  }
  if (levels == 0) {
    AddLevel();
  }
  size_t level = 0;
  const char *current = unichar_repr;
  for (;;) {
    const size_t at = level * kBranches + Index(*current);
    ++current;
    if (*current == '\0') {
      nodes[at].inverted_id = ~static_cast<uint32_t>(id);
      return;
    }
    if (nodes[at].children == 0) {
      // AddLevel may move the array: index it again afterwards.
      const uint32_t fresh = AddLevel();
      nodes[at].children = fresh;
    }
    level = nodes[at].children;
  }
}

const UNICHARMAP::UNICHARMAP_NODE *UNICHARMAP::Find(const char *unichar_repr, int length) const {
  if (levels == 0) {
    return nullptr;
  }
  size_t level = 0;
  for (int i = 0;; ++i) {
    const UNICHARMAP_NODE *node = &nodes[level * kBranches + Index(unichar_repr[i])];
    if (i + 1 >= length || unichar_repr[i + 1] == '\0') {
      return node;
    }
    if (node->children == 0) {
      return nullptr;
    }
    level = node->children;
  }
}

UNICHAR_ID UNICHARMAP::unichar_to_id(const char *const unichar_repr, int length) const {
  if (unichar_repr == nullptr || length < 1 || *unichar_repr == '\0') {
    return INVALID_UNICHAR_ID;
  }
  // Callers ask contains() first; a missing path still answers "absent"
  // rather than reading past the stored levels.
  const UNICHARMAP_NODE *node = Find(unichar_repr, length);
  return node != nullptr ? node->id() : INVALID_UNICHAR_ID;
}

bool UNICHARMAP::contains(const char *const unichar_repr, int length) const {
  if (unichar_repr == nullptr || *unichar_repr == '\0' || length < 1 || length > kMaxUnicharLen) {
    return false;
  }
  const UNICHARMAP_NODE *node = Find(unichar_repr, length);
  return node != nullptr && node->id() >= 0;
}

int UNICHARMAP::minmatch(const char *const unichar_repr) const {
  if (unichar_repr == nullptr || levels == 0) {
    return 0;
  }
  size_t level = 0;
  for (int i = 0; unichar_repr[i] != '\0'; ++i) {
    const UNICHARMAP_NODE &node = nodes[level * kBranches + Index(unichar_repr[i])];
    if (node.id() >= 0) {
      return i + 1;
    }
    if (node.children == 0) {
      return 0;
    }
    level = node.children;
  }
  return 0;
}

void UNICHARMAP::clear() {
  // Gives the memory back, as the map of a cleared set is often not refilled.
  nodes.reset();
  levels = 0;
  capacity = 0;
}

} // namespace zorvangel
