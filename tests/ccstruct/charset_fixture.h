// A small character set for result tests: lower and upper letters a..e,
// digits 0..3, punctuation and quotes, with their properties.
#ifndef ZORVANGEL_TESTS_CCSTRUCT_CHARSET_FIXTURE_H_
#define ZORVANGEL_TESTS_CCSTRUCT_CHARSET_FIXTURE_H_

#include <cstring>

#include "unicharset.h"

namespace zorvangel {

// Inserts each character before asking for its id, then marks its class. Letters go in as lower
// and upper pairs linked through other_case in both directions, so either form leads to the other.
inline void FillTestCharset(UNICHARSET *set) {
  const char *kLower[] = {"a", "b", "c", "d", "e"};
  const char *kUpper[] = {"A", "B", "C", "D", "E"};
  for (int i = 0; i < 5; ++i) {
    set->unichar_insert(kLower[i]);
    set->unichar_insert(kUpper[i]);
    UNICHAR_ID lower = set->unichar_to_id(kLower[i]);
    UNICHAR_ID upper = set->unichar_to_id(kUpper[i]);
    set->set_isalpha(lower, true);
    set->set_islower(lower, true);
    set->set_isalpha(upper, true);
    set->set_isupper(upper, true);
    set->set_other_case(lower, upper);
    set->set_other_case(upper, lower);
  }
  for (const char *digit : {"0", "1", "2", "3"}) {
    set->unichar_insert(digit);
    set->set_isdigit(set->unichar_to_id(digit), true);
  }
  for (const char *punct : {"(", ")", ".", "-", "~", "'", "`", "\""}) {
    set->unichar_insert(punct);
    set->set_ispunctuation(set->unichar_to_id(punct), true);
  }
  // Each id first mirrors to itself; the two parentheses are pointed at each other only
  // afterwards, since this loop would overwrite them.
  for (UNICHAR_ID id = 0; id < set->size(); ++id) {
    set->set_mirror(id, id);
    // The special codes at the front of the set get no normed form; the other characters use their
    // own text.
    if (id >= UNICHARSET::SPECIAL_UNICHAR_CODES_COUNT) {
      set->set_normed(id, set->id_to_unichar(id));
    }
  }
  set->set_mirror(set->unichar_to_id("("), set->unichar_to_id(")"));
  set->set_mirror(set->unichar_to_id(")"), set->unichar_to_id("("));
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCSTRUCT_CHARSET_FIXTURE_H_
