// A short window of values kept in ascending order, for running medians,
// and the median of values that wrap round at a modulus.
#ifndef ZORVANGEL_TEXTORD_SORTED_FLOATS_H_
#define ZORVANGEL_TEXTORD_SORTED_FLOATS_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "intrusivelist.h"

namespace zorvangel {

// One value of the window with the key it is removed by.
class SortedFloatEntry : public ELIST_LINK {
 public:
  SortedFloatEntry() = default;
  SortedFloatEntry(float value, int32_t key) : value(value), key(key) {}

  float value = 0.0f;
  int32_t key = 0;
};

ELISTIZEH(SortedFloatEntry)

class SORTED_FLOATS {
 public:
  SORTED_FLOATS() : it(&list) {}
  SORTED_FLOATS(const SORTED_FLOATS &) = delete;
  SORTED_FLOATS &operator=(const SORTED_FLOATS &) = delete;

  // Inserts value before the first entry that is not smaller.
  void add(float value, int32_t key);
  // Deletes the entry with the key, if there is one.
  void remove(int32_t key);
  // The value index places after the smallest, counting round past the
  // largest; -1 is the largest and any other negative index the smallest.
  // The list must not be empty.
  float operator[](int32_t index);

 private:
  SortedFloatEntry_LIST list;
  SortedFloatEntry_IT it;
};

// The median of the values: the one at index size / 2 once sorted (0 for
// none). The values are reordered. The modulus does not change the choice: values
// either side of the wrap-around point are taken as they are.
template <typename T>
T MedianOfCircularValues(T /*modulus*/, std::vector<T> &values) {
  if (values.empty()) {
    return T();
  }
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  return values[middle];
}

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_SORTED_FLOATS_H_
