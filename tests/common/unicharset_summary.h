// A character set described line by line, for tests that compare two sets:
// every entry with each of its fields, then the set-wide fields. Statistics
// appear as the text form writes them (6 significant digits), the precision
// the stored form has.
#ifndef ZORVANGEL_TESTS_COMMON_UNICHARSET_SUMMARY_H_
#define ZORVANGEL_TESTS_COMMON_UNICHARSET_SUMMARY_H_

#include <cstdio>
#include <string>
#include <vector>

#include "unicharset.h"

namespace zorvangel {

// Turns a character set into lines of text, one per id in id order, then a line of script names
// and a line of set-wide flags. Two sets can then be compared as string vectors, and a mismatch
// shows the entry and the field that differ. The set is only read, and an empty set still gives
// the last two lines.
inline std::vector<std::string> DescribeUnicharset(const UNICHARSET &set) {
  std::vector<std::string> out;
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    int min_bottom, max_bottom, min_top, max_top;
    set.get_top_bottom(id, &min_bottom, &max_bottom, &min_top, &max_top);
    float stats[6];
    set.get_width_stats(id, &stats[0], &stats[1]);
    set.get_bearing_stats(id, &stats[2], &stats[3]);
    set.get_advance_stats(id, &stats[4], &stats[5]);
    char fields[400];
    // The looked-up id goes from id to text and back, so an entry whose text leads to another id
    // shows up here.
    snprintf(fields, sizeof(fields),
             "bits %x ngram %d enabled %d ranges %d,%d,%d,%d stats %g,%g,%g,%g,%g,%g "
             "looked up %d script %s case %d direction %d mirror %d",
             set.get_properties(id), set.get_isngram(id), set.get_enabled(id), min_bottom,
             max_bottom, min_top, max_top, stats[0], stats[1], stats[2], stats[3], stats[4],
             stats[5], set.unichar_to_id(set.id_to_unichar(id)),
             set.get_script_from_script_id(set.get_script(id)), set.get_other_case(id),
             set.get_direction(id), set.get_mirror(id));
    // The texts are joined as strings outside the fixed buffer, and the brackets keep an empty or
    // blank text visible.
    std::string line = std::to_string(id) + " [" + set.id_to_unichar(id) + "] " + fields +
                       " normed [" + set.get_normed_unichar(id) + "]";
    for (UNICHAR_ID normed : set.normed_ids(id)) {
      line += " " + std::to_string(normed);
    }
    // The fragment pointer is null for an entry that is not a fragment, so it is tested before
    // to_string.
    const CHAR_FRAGMENT *fragment = set.get_fragment(id);
    line += fragment == nullptr ? " no fragment" : " fragment " + fragment->to_string();
    out.push_back(line);
  }
  // Names are listed in script id order, so the same scripts numbered differently give a different
  // line.
  std::string scripts = "scripts";
  for (int s = 0; s < set.get_script_table_size(); ++s) {
    scripts += std::string(" ") + set.get_script_from_script_id(s);
  }
  out.push_back(scripts);
  char flags[300];
  snprintf(flags, sizeof(flags),
           "old style %d top bottom %d case %d x-height %d sids %d %d %d %d %d %d %d %d %d %d "
           "default %d",
           set.old_style_included(), set.top_bottom_set(), set.script_has_upper_lower(),
           set.script_has_xheight(), set.null_sid(), set.common_sid(), set.latin_sid(),
           set.cyrillic_sid(), set.greek_sid(), set.han_sid(), set.hiragana_sid(),
           set.katakana_sid(), set.thai_sid(), set.hangul_sid(), set.default_sid());
  out.push_back(flags);
  return out;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_UNICHARSET_SUMMARY_H_
