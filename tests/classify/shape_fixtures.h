// Stored shapes and shape tables for the tests: written with the project's
// own writers into memory, and byte-swapped into the other machine order.
#ifndef ZORVANGEL_TESTS_CLASSIFY_SHAPE_FIXTURES_H_
#define ZORVANGEL_TESTS_CLASSIFY_SHAPE_FIXTURES_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "serialis.h"
#include "shapes.h"

namespace zorvangel {

// A shape's entries as (character id, fonts) pairs, in stored order.
using Pairs = std::vector<std::pair<int, std::vector<int>>>;

inline Pairs PairsOf(const Shape &shape) {
  Pairs out;
  for (int e = 0; e < shape.size(); ++e) {
    out.emplace_back(shape[e].unichar_id, shape[e].font_ids);
  }
  return out;
}

// What write(FILE *) puts into a stream.
template <typename Write>
std::string WrittenBytes(Write write) {
  char *data = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&data, &size);
  bool ok = write(fp);
  fclose(fp);
  std::string out(data, size);
  free(data);
  return ok ? out : std::string("write failed");
}

// Reverses the 4-byte value at *at and steps over it.
inline void SwapWord(std::string *bytes, size_t *at) {
  std::swap((*bytes)[*at], (*bytes)[*at + 3]);
  std::swap((*bytes)[*at + 1], (*bytes)[*at + 2]);
  *at += 4;
}

inline uint32_t WordAt(const std::string &bytes, size_t at) {
  uint32_t value;
  memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The shape record at *at, in the other byte order; *at steps over it.
inline void SwapShapeRecord(std::string *bytes, size_t *at) {
  ++*at; // the sorted byte
  uint32_t entries = WordAt(*bytes, *at);
  SwapWord(bytes, at);
  for (uint32_t e = 0; e < entries; ++e) {
    SwapWord(bytes, at); // the character id
    uint32_t fonts = WordAt(*bytes, *at);
    SwapWord(bytes, at);
    for (uint32_t f = 0; f < fonts; ++f) {
      SwapWord(bytes, at);
    }
  }
}

// A well-formed native "shapetable" in the other byte order.
inline std::string SwappedShapeTable(std::string bytes) {
  size_t at = 0;
  uint32_t count = WordAt(bytes, at);
  SwapWord(&bytes, &at);
  for (uint32_t s = 0; s < count; ++s) {
    if (bytes[at++] != 0) {
      SwapShapeRecord(&bytes, &at);
    }
  }
  return bytes;
}

// A reader over bytes, flagged foreign-endian when swap is set.
inline void OpenBytes(const std::string &bytes, bool swap, TFile *file) {
  file->Open(bytes.data(), bytes.size());
  file->set_swap(swap);
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CLASSIFY_SHAPE_FIXTURES_H_
