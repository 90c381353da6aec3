// UNICHARSET members (unicharset.h): merging and string properties.
// Building one UNICHARSET from another, and the properties of whole strings.
// Entries are matched by text, never by id; ids stored in properties and
// script ids are translated through texts and script names.
#include <cstring>

#include "unicharset.h"

namespace zorvangel {

namespace {

// Widens [*lower, *upper] to include x.
void UpdateRange(uint8_t x, uint8_t *lower, uint8_t *upper) {
  if (x < *lower) {
    *lower = x;
  }
  if (x > *upper) {
    *upper = x;
  }
}

} // namespace

bool UNICHARSET::UNICHAR_PROPERTIES::AnyRangeEmpty() const {
  return width == 0.0f || advance == 0.0f;
}

void UNICHARSET::UNICHAR_PROPERTIES::ExpandRangesFrom(const UNICHAR_PROPERTIES &src) {
  UpdateRange(src.min_bottom, &min_bottom, &max_bottom);
  UpdateRange(src.max_bottom, &min_bottom, &max_bottom);
  UpdateRange(src.min_top, &min_top, &max_top);
  UpdateRange(src.max_top, &min_top, &max_top);
  if (src.width_sd > width_sd) {
    width = src.width;
    width_sd = src.width_sd;
  }
  if (src.bearing_sd > bearing_sd) {
    bearing = src.bearing;
    bearing_sd = src.bearing_sd;
  }
  if (src.advance_sd > advance_sd) {
    advance = src.advance;
    advance_sd = src.advance_sd;
  }
}

void UNICHARSET::UNICHAR_PROPERTIES::CopyFrom(const UNICHAR_PROPERTIES &src) {
  // The fragment belongs to this record's set.
  CHAR_FRAGMENT *saved_fragment = fragment;
  *this = src;
  fragment = saved_fragment;
}

void UNICHARSET::set_ranges_empty() {
  for (UNICHAR_SLOT &slot : unichars) {
    slot.properties.SetRangesEmpty();
  }
}

bool UNICHARSET::GetStrProperties(const char *utf8_str, UNICHAR_PROPERTIES *props) const {
  props->Init();
  props->SetRangesEmpty();
  std::vector<UNICHAR_ID> encoding;
  if (utf8_str == nullptr || !encode_string(utf8_str, true, &encoding, nullptr, nullptr) ||
      encoding.empty()) {
    return false;
  }
  for (size_t n = 0; n < encoding.size(); ++n) {
    const UNICHAR_PROPERTIES &src = unichars[encoding[n]].properties;
    props->isalpha |= src.isalpha;
    props->islower |= src.islower;
    props->isupper |= src.isupper;
    props->isdigit |= src.isdigit;
    props->ispunctuation |= src.ispunctuation;
    props->isngram |= src.isngram;
    props->enabled |= src.enabled;
    UpdateRange(src.min_bottom, &props->min_bottom, &props->max_bottom);
    UpdateRange(src.max_bottom, &props->min_bottom, &props->max_bottom);
    UpdateRange(src.min_top, &props->min_top, &props->max_top);
    UpdateRange(src.max_top, &props->min_top, &props->max_top);
    // The bearing is measured from the start of the whole string.
    const float bearing = props->advance + src.bearing;
    if (n == 0 || bearing < props->bearing) {
      props->bearing = bearing;
      props->bearing_sd = props->advance_sd + src.bearing_sd;
    }
    props->advance += src.advance;
    props->advance_sd += src.advance_sd;
    props->width = src.width;
    props->width_sd = src.width_sd;
    if (n == 0) {
      props->script_id = src.script_id;
      props->other_case = src.other_case;
      props->mirror = src.mirror;
      props->direction = src.direction;
    }
    props->normed += src.normed;
  }
  if (encoding.size() > 1) {
    props->width = props->advance - props->bearing;
    props->width_sd = props->advance_sd + props->bearing_sd;
  }
  return true;
}

void UNICHARSET::ExpandRangesFromOther(const UNICHARSET &src) {
  for (UNICHAR_SLOT &slot : unichars) {
    UNICHAR_PROPERTIES properties;
    if (src.GetStrProperties(slot.representation, &properties)) {
      slot.properties.ExpandRangesFrom(properties);
    }
  }
}

UNICHAR_ID UNICHARSET::TranslatedId(const UNICHARSET &src, UNICHAR_ID id,
                                    UNICHAR_ID fallback) const {
  if (!src.contains_unichar_id(id)) {
    return fallback;
  }
  if (!src.HasTrieEntry(id)) {
    const bool copied = contains_unichar_id(id) && !HasTrieEntry(id) &&
                        strcmp(unichars[id].representation, src.unichars[id].representation) == 0;
    return copied ? id : fallback;
  }
  const char *text = src.id_to_unichar(id);
  return contains_unichar(text) ? unichar_to_id(text) : fallback;
}

void UNICHARSET::PartialSetPropertiesFromOther(int start_index, const UNICHARSET &src) {
  for (int ch = start_index < 0 ? 0 : start_index; ch < size(); ++ch) {
    // A slot the trie does not find has no text to look its properties up
    // by: its cut text may even be another entry's.
    if (!HasTrieEntry(ch)) {
      continue;
    }
    UNICHAR_PROPERTIES properties;
    if (!src.GetStrProperties(unichars[ch].representation, &properties)) {
      continue;
    }
    properties.script_id = add_script(src.get_script_from_script_id(properties.script_id));
    properties.other_case = TranslatedId(src, properties.other_case, ch);
    properties.mirror = TranslatedId(src, properties.mirror, ch);
    unichars[ch].properties.CopyFrom(properties);
    set_normed_ids(ch);
  }
}

void UNICHARSET::InsertCopiedEntry(const char *text) {
  const int old_size = size();
  unichar_insert_compatible(text);
  if (size() == old_size + 1) {
    return;
  }
  // Only a text that repeats an earlier one (possible after an over-long
  // placeholder) adds nothing; keep the ids in step with a slot of its own.
  unichars.emplace_back();
  UNICHAR_SLOT &slot = unichars.back();
  strncpy(slot.representation, text, kMaxUnicharLen);
  slot.representation[kMaxUnicharLen] = '\0';
  set_script(old_size, null_script);
}

void UNICHARSET::AppendUnfoundCopy(const UNICHARSET &src, UNICHAR_ID id) {
  // Script id 0 stays the null script, as insertion keeps it.
  if (script_table.empty()) {
    add_script(null_script);
  }
  const UNICHAR_SLOT &from = src.unichars[id];
  unichars.emplace_back();
  UNICHAR_SLOT &slot = unichars.back();
  memcpy(slot.representation, from.representation, sizeof(slot.representation));
  slot.properties.CopyFrom(from.properties);
  if (from.properties.fragment != nullptr) {
    slot.properties.fragment = new CHAR_FRAGMENT(*from.properties.fragment);
  }
  slot.properties.script_id = add_script(src.get_script_from_script_id(from.properties.script_id));
}

void UNICHARSET::CopyFrom(const UNICHARSET &src) {
  if (this == &src) {
    const UNICHARSET copy(src);
    CopyFrom(copy);
    return;
  }
  clear();
  for (int ch = 0; ch < src.size(); ++ch) {
    // A slot the source cannot find (an over-long text's placeholder) is
    // copied as it is: inserting its cut text would make a findable entry
    // that the source does not have.
    if (!src.HasTrieEntry(ch)) {
      AppendUnfoundCopy(src, ch);
      continue;
    }
    InsertCopiedEntry(src.unichars[ch].representation);
    unichars[ch].properties.ExpandRangesFrom(src.unichars[ch].properties);
  }
  PartialSetPropertiesFromOther(0, src);
  // Stored ids of the unfound copies that name entries found by text.
  for (int ch = 0; ch < src.size(); ++ch) {
    if (!src.HasTrieEntry(ch)) {
      unichars[ch].properties.other_case =
          TranslatedId(src, src.unichars[ch].properties.other_case, ch);
      unichars[ch].properties.mirror = TranslatedId(src, src.unichars[ch].properties.mirror, ch);
    }
  }
}

void UNICHARSET::AppendOtherUnicharset(const UNICHARSET &src) {
  if (this == &src) {
    const UNICHARSET copy(src);
    AppendOtherUnicharset(copy);
    return;
  }
  const int initial_used = size();
  for (int ch = 0; ch < src.size(); ++ch) {
    const UNICHAR_PROPERTIES &src_props = src.unichars[ch].properties;
    const char *utf8 = src.unichars[ch].representation;
    const UNICHAR_ID id = unichar_to_id(utf8);
    if (id != INVALID_UNICHAR_ID) {
      unichars[id].properties.ExpandRangesFrom(src_props);
    } else {
      const int old_size = size();
      unichar_insert_compatible(utf8);
      if (size() == old_size + 1) {
        unichars[old_size].properties.SetRangesEmpty();
      }
    }
  }
  PartialSetPropertiesFromOther(initial_used, src);
}

} // namespace zorvangel
