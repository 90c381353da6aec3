/*
 * Compares, stores and moves font records whose names and spacing tables are raw heap pointers.
 * The write functions put out native binary values through FILE, and the read functions take the
 * same fields in the same order from a TFile, checking stored sizes against the bytes left before
 * they allocate. A FontInfo has no destructor, so its data is freed through
 * FontInfoDeleteCallback, which the table installs. Whatever copies a record into another table
 * must therefore null the pointers in the source, or the same data would be freed twice.
 */
#include "fontinfo.h"

#include <cstring>
#include <memory>

#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The fewest bytes a stored spacing entry takes: two gaps and the kern
// count.
constexpr uint64_t kMinSpacingEntryBytes = 2 * sizeof(int16_t) + sizeof(int32_t);

template <typename T>
bool WriteValue(FILE *f, const T &value) {
  return fwrite(&value, sizeof(value), 1, f) == 1;
}

// Writes a 32-bit count and then the raw elements. An empty vector writes only the count, as its
// data() may be null.
template <typename T>
bool WriteNumbers(FILE *f, const std::vector<T> &values) {
  auto count = static_cast<uint32_t>(values.size());
  return WriteValue(f, count) &&
         (values.empty() || fwrite(values.data(), sizeof(T), values.size(), f) == values.size());
}

} // namespace

// Style properties and spacing are ignored. A font without a name equals only another without one.
bool FontInfo::operator==(const FontInfo &rhs) const {
  if (name == nullptr || rhs.name == nullptr) {
    return name == rhs.name;
  }
  return strcmp(name, rhs.name) == 0;
}

// A kerned gap replaces the sum of the two plain gaps: with gap_after 3 and gap_before 2 the
// result is 5, but a kern of -1 for this pair gives -1. Both characters need an entry even when
// the kern is found, and spacing is left untouched on failure.
bool FontInfo::spacing_between(UNICHAR_ID prev_uch_id, UNICHAR_ID uch_id, int *spacing) const {
  const SpacingEntry *prev_spacing = spacing_for(prev_uch_id);
  const SpacingEntry *fsi = spacing_for(uch_id);
  if (prev_spacing == nullptr || fsi == nullptr) {
    return false;
  }
  size_t i = 0;
  for (; i < prev_spacing->kerned_ids.size(); ++i) {
    if (prev_spacing->kerned_ids[i] == uch_id) {
      break;
    }
  }
  if (i < prev_spacing->kerned_ids.size() && i < prev_spacing->kerned_gaps.size()) {
    *spacing = prev_spacing->kerned_gaps[i];
  } else {
    *spacing = prev_spacing->gap_after + fsi->gap_before;
  }
  return true;
}

// The engine_font_id is not part of either record, so reading leaves it as it was.
bool FontInfo::Serialize(FILE *fp) const {
  return write_info(fp, *this) && write_spacing_info(fp, *this);
}

bool FontInfo::DeSerialize(TFile *fp) {
  return read_info(fp, this) && read_spacing_info(fp, this);
}

// A null name is stored like an empty one, with length 0; read_info turns both into an empty
// string.
bool write_info(FILE *f, const FontInfo &fi) {
  int32_t size = fi.name != nullptr ? static_cast<int32_t>(strlen(fi.name)) : 0;
  return WriteValue(f, size) &&
         (size == 0 || fwrite(fi.name, 1, size, f) == static_cast<size_t>(size)) &&
         WriteValue(f, fi.properties);
}

bool read_info(TFile *f, FontInfo *fi) {
  uint32_t size;
  if (!f->DeSerialize(&size)) {
    return false;
  }
  // The length comes from the data, so it is checked before it decides the size of an allocation.
  if (size > kMaxSerializedCount || size > f->Remaining()) {
    tprintf("Font name of %u bytes is longer than the data holds\n", size);
    return false;
  }
  auto font_name = std::make_unique<char[]>(size + 1);
  if (size > 0 && f->FReadEndian(font_name.get(), 1, size) != size) {
    return false;
  }
  font_name[size] = '\0';
  // The old name is replaced only once the new one is complete, so a failed read of the name keeps
  // it. It must be null or come from new[], as it is freed here.
  delete[] fi->name;
  fi->name = font_name.release();
  return f->DeSerialize(&fi->properties);
}

bool write_spacing_info(FILE *f, const FontInfo &fi) {
  int32_t vec_size = fi.spacing_vec == nullptr ? 0 : static_cast<int32_t>(fi.spacing_vec->size());
  if (!WriteValue(f, vec_size)) {
    return false;
  }
  int16_t x_gap_invalid = -1;
  for (int32_t i = 0; i < vec_size; ++i) {
    const SpacingEntry *fs = (*fi.spacing_vec)[i];
    int32_t kern_size = fs == nullptr ? -1 : static_cast<int32_t>(fs->kerned_ids.size());
    if (fs == nullptr) {
      // A missing entry is written as gaps of -1 and a kern count of -1.
      if (!WriteValue(f, x_gap_invalid) || !WriteValue(f, x_gap_invalid) ||
          !WriteValue(f, kern_size)) {
        return false;
      }
    } else {
      if (!WriteValue(f, fs->gap_before) || !WriteValue(f, fs->gap_after) ||
          !WriteValue(f, kern_size)) {
        return false;
      }
    }
    // WriteNumbers adds its own counts, so two kerned ids are stored as 2, then 2 and the ids,
    // then 2 and the gaps. A kern count of 0 has no lists after it. The test on kern_size also
    // keeps a missing entry from being dereferenced.
    if (kern_size > 0 && (!WriteNumbers(f, fs->kerned_ids) || !WriteNumbers(f, fs->kerned_gaps))) {
      return false;
    }
  }
  return true;
}

bool read_spacing_info(TFile *f, FontInfo *fi) {
  int32_t vec_size;
  int32_t kern_size;
  if (!f->DeSerialize(&vec_size)) {
    return false;
  }
  // The sign must be checked before the casts to unsigned below, which would turn a negative size
  // into a huge one.
  if (vec_size < 0) {
    tprintf("Font spacing table has a negative size %d\n", vec_size);
    return false;
  }
  if (vec_size == 0) {
    return true;
  }
  // Each entry takes at least 8 bytes, so 100 entries need 800 left. The product is taken in 64
  // bits so that it cannot wrap.
  if (static_cast<uint32_t>(vec_size) > kMaxSerializedCount ||
      static_cast<uint64_t>(vec_size) * kMinSpacingEntryBytes > f->Remaining()) {
    tprintf("Font spacing table of %d entries is larger than the data holds\n", vec_size);
    return false;
  }
  // reserve_spacing overwrites the pointer without freeing what it held, so the old table has to
  // go first.
  if (fi->spacing_vec != nullptr) {
    // A table read earlier into the same font is not leaked.
    for (SpacingEntry *entry : *fi->spacing_vec) {
      delete entry;
    }
    delete fi->spacing_vec;
    fi->spacing_vec = nullptr;
  }
  fi->reserve_spacing(vec_size);
  for (int i = 0; i < vec_size; ++i) {
    // The unique_ptr frees the entry on an early return and when it is a missing one, whose slot
    // stays null. After a failure the entries already stored remain with the font, which still
    // owns them.
    auto fs = std::make_unique<SpacingEntry>();
    if (!f->DeSerialize(&fs->gap_before) || !f->DeSerialize(&fs->gap_after) ||
        !f->DeSerialize(&kern_size)) {
      return false;
    }
    if (kern_size < 0) {
      // A missing entry.
      continue;
    }
    if (kern_size > 0 && (!f->DeSerialize(fs->kerned_ids) || !f->DeSerialize(fs->kerned_gaps))) {
      return false;
    }
    fi->set_spacing(i, fs.release());
  }
  return true;
}

bool write_set(FILE *f, const std::vector<int32_t> &fs) {
  auto size = static_cast<int32_t>(fs.size());
  return WriteValue(f, size) &&
         (fs.empty() || fwrite(fs.data(), sizeof(int32_t), fs.size(), f) == fs.size());
}

// The record arrives by value, so the caller's pointers are not reset; it must null them or
// discard its record.
void FontInfoDeleteCallback(FontInfo f) {
  if (f.spacing_vec != nullptr) {
    for (SpacingEntry *entry : *f.spacing_vec) {
      delete entry;
    }
    delete f.spacing_vec;
  }
  delete[] f.name;
}

FontInfoTable::FontInfoTable() {
  set_clear_callback(FontInfoDeleteCallback);
}

// The whole property word must match: a bold italic font does not match one that is only bold.
// Each id must be a valid index into this table.
bool FontInfoTable::SetContainsFontProperties(int font_id,
                                              const std::vector<ScoredFont> &font_set) const {
  uint32_t properties = get(font_id).properties;
  for (const ScoredFont &f : font_set) {
    if (get(f.fontinfo_id).properties == properties) {
      return true;
    }
  }
  return false;
}

bool FontInfoTable::SetContainsMultipleFontProperties(
    const std::vector<ScoredFont> &font_set) const {
  if (font_set.empty()) {
    return false;
  }
  uint32_t first_font = font_set[0].fontinfo_id;
  uint32_t properties = get(first_font).properties;
  // Comparing with the first font is enough, since if any two differ, at least one of them differs
  // from the first.
  for (size_t f = 1; f < font_set.size(); ++f) {
    if (get(font_set[f].fontinfo_id).properties != properties) {
      return true;
    }
  }
  return false;
}

void FontInfoTable::MoveSpacingInfoFrom(FontInfoTable *other) {
  set_clear_callback(FontInfoDeleteCallback);
  for (int i = 0; i < other->size(); ++i) {
    std::vector<SpacingEntry *> *spacing_vec = other->get(i).spacing_vec;
    if (spacing_vec == nullptr) {
      continue;
    }
    int target_index = get_index(other->get(i));
    // A font known here keeps its own name and properties and only has its spacing table replaced.
    // Fonts without spacing were passed over above, even if new.
    if (target_index < 0) {
      // The font is new here: take the whole record.
      push_back(other->get(i));
      // The copy now owns the name. In the other branch the name stays with other, which still has
      // to free it.
      other->get(i).name = nullptr;
    } else {
      FontInfo &target = get(target_index);
      if (target.spacing_vec != nullptr) {
        for (SpacingEntry *entry : *target.spacing_vec) {
          delete entry;
        }
        delete target.spacing_vec;
      }
      target.spacing_vec = spacing_vec;
    }
    other->get(i).spacing_vec = nullptr;
  }
}

// The target is emptied first, so a name found there can only come from an earlier duplicate in
// this table. This table keeps its size, but its records are left without names and spacing.
void FontInfoTable::MoveTo(UnicityTable<FontInfo> *target) {
  target->clear();
  target->set_clear_callback(FontInfoDeleteCallback);
  for (int i = 0; i < size(); ++i) {
    FontInfo &font = get(i);
    if (target->get_index(font) >= 0) {
      // The target already holds a font of this name.
      FontInfoDeleteCallback(font);
    } else {
      target->push_back(font);
    }
    font.name = nullptr;
    font.spacing_vec = nullptr;
  }
}

bool FontInfoTable::Serialize(FILE *fp) const {
  auto count = static_cast<int32_t>(size());
  if (!WriteValue(fp, count)) {
    return false;
  }
  for (int i = 0; i < size(); ++i) {
    if (!get(i).Serialize(fp)) {
      return false;
    }
  }
  return true;
}

// The old fonts must be cleared before the read refills the table, while their pointers are still
// reachable.
bool FontInfoTable::DeSerialize(TFile *fp) {
  // Fonts held so far are freed, not dropped.
  clear();
  set_clear_callback(FontInfoDeleteCallback);
  return DeSerializeClasses(fp);
}

} // namespace zorvangel
