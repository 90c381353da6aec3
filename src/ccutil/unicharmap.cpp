// The character-set trie: one level of 256 nodes per byte of text.
#include "unicharmap.h"

namespace zorvangel {

namespace {
constexpr int kBranches = 256;

int Index(char byte) {
  return static_cast<unsigned char>(byte);
}
} // namespace

UNICHARMAP::UNICHARMAP_NODE::~UNICHARMAP_NODE() {
  delete[] children;
}

UNICHARMAP::~UNICHARMAP() {
  delete[] nodes;
}

void UNICHARMAP::insert(const char *const unichar_repr, UNICHAR_ID id) {
  if (unichar_repr == nullptr || *unichar_repr == '\0') {
    return;
  }
  UNICHARMAP_NODE **level = &nodes;
  const char *current = unichar_repr;
  UNICHARMAP_NODE *node = nullptr;
  while (*current != '\0') {
    if (*level == nullptr) {
      *level = new UNICHARMAP_NODE[kBranches];
    }
    node = &(*level)[Index(*current)];
    level = &node->children;
    ++current;
  }
  node->id = id;
}

const UNICHARMAP::UNICHARMAP_NODE *UNICHARMAP::Find(const char *unichar_repr, int length) const {
  const UNICHARMAP_NODE *level = nodes;
  for (int i = 0; level != nullptr; ++i) {
    const UNICHARMAP_NODE *node = &level[Index(unichar_repr[i])];
    if (i + 1 >= length || unichar_repr[i + 1] == '\0') {
      return node;
    }
    level = node->children;
  }
  return nullptr;
}

UNICHAR_ID UNICHARMAP::unichar_to_id(const char *const unichar_repr, int length) const {
  if (unichar_repr == nullptr || length < 1 || *unichar_repr == '\0') {
    return INVALID_UNICHAR_ID;
  }
  // Callers ask contains() first; a missing path still answers "absent"
  // rather than reading through a null level.
  const UNICHARMAP_NODE *node = Find(unichar_repr, length);
  return node != nullptr ? node->id : INVALID_UNICHAR_ID;
}

bool UNICHARMAP::contains(const char *const unichar_repr, int length) const {
  if (unichar_repr == nullptr || *unichar_repr == '\0' || length < 1 || length > kMaxUnicharLen) {
    return false;
  }
  const UNICHARMAP_NODE *node = Find(unichar_repr, length);
  return node != nullptr && node->id >= 0;
}

int UNICHARMAP::minmatch(const char *const unichar_repr) const {
  if (unichar_repr == nullptr) {
    return 0;
  }
  const UNICHARMAP_NODE *level = nodes;
  for (int i = 0; level != nullptr && unichar_repr[i] != '\0'; ++i) {
    const UNICHARMAP_NODE *node = &level[Index(unichar_repr[i])];
    if (node->id >= 0) {
      return i + 1;
    }
    level = node->children;
  }
  return 0;
}

void UNICHARMAP::clear() {
  delete[] nodes;
  nodes = nullptr;
}

} // namespace zorvangel
