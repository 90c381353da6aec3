// The sorted window of values.
#include "sorted_floats.h"

namespace zorvangel {

// Every search starts from the first entry, so it does not matter where an earlier call left the
// shared iterator.
void SORTED_FLOATS::add(float value, int32_t key) {
  auto *new_float = new SortedFloatEntry(value, key);
  if (list.empty()) {
    it.add_after_stay_put(new_float);
    return;
  }
  it.move_to_first();
  // The walk halts on the last entry at the latest, so the test after it picks the side: with 2
  // and 5 in the list, 9 stops at 5 and goes after it, while 3 goes before it.
  while (!it.at_last() && it.data()->value < value) {
    it.forward();
  }
  if (it.data()->value < value) {
    it.add_after_stay_put(new_float);
  } else {
    it.add_before_stay_put(new_float);
  }
}

void SORTED_FLOATS::remove(int32_t key) {
  if (list.empty()) {
    return;
  }
  // An earlier remove() leaves the iterator on an extracted place, which must be left before
  // data() is read.
  if (it.current_extracted()) {
    it.move_to_first();
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data()->key == key) {
      delete it.extract();
      return;
    }
  }
}

float SORTED_FLOATS::operator[](int32_t index) {
  it.move_to_first();
  if (index == -1) {
    it.move_to_last();
    return it.data()->value;
  }
  if (index < 0) {
    return it.data()->value;
  }
  // The whole index counts: a window of 256 or more entries reads true.
  const int32_t length = list.length();
  // With 5 entries, index 7 takes 7 % 5 = 2 steps and gives the third smallest value.
  for (int32_t step = index % length; step > 0; --step) {
    it.forward();
  }
  return it.data()->value;
}

} // namespace zorvangel
