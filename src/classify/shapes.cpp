/*
 * Holds what a shape can stand for, a list of character ids each with its font ids, and provides
 * the set tests, the growth and the file format for it. Growth goes through AddToShape, which
 * keeps one entry per character and each font once in it. The flag unichars_sorted_ links the
 * methods: adding a further character clears it, SortUnichars sets it, and IsEqualUnichars sorts
 * only where it is clear. Reading mirrors writing field by field, with each stored count checked
 * before it sizes a vector.
 */
#include "shapes.h"

#include <algorithm>

namespace zorvangel {

namespace {

template <typename T>
bool WriteValues(const T *data, size_t count, FILE *fp) {
  // An empty vector may give a null data pointer, so a count of 0 succeeds without calling fwrite.
  return count == 0 || fwrite(data, sizeof(T), count, fp) == count;
}

// Reads a stored count that may be at most kMaxShapeCount and must leave
// room for count records of at least min_record_size bytes: a damaged count
// fails here instead of sizing a vector for data that is not there.
bool ReadCount(TFile *fp, size_t min_record_size, uint32_t *count) {
  if (fp->FReadEndian(count, sizeof(*count), 1) != 1) {
    return false;
  }
  // Dividing the remaining bytes avoids a product that could overflow. With 20 bytes left and
  // records of at least 8, a count of 2 passes and 3 fails.
  return *count <= kMaxShapeCount && *count <= fp->Remaining() / min_record_size;
}

} // namespace

bool UnicharAndFonts::Serialize(FILE *fp) const {
  uint32_t count = static_cast<uint32_t>(font_ids.size());
  return WriteValues(&unichar_id, 1, fp) && WriteValues(&count, 1, fp) &&
         WriteValues(font_ids.data(), font_ids.size(), fp);
}

bool UnicharAndFonts::DeSerialize(TFile *fp) {
  uint32_t count;
  if (fp->FReadEndian(&unichar_id, sizeof(unichar_id), 1) != 1 ||
      !ReadCount(fp, sizeof(int32_t), &count)) {
    return false;
  }
  font_ids.resize(count);
  return count == 0 || fp->FReadEndian(font_ids.data(), sizeof(int32_t), count) == count;
}

// A comparator in the style of qsort: negative, zero or positive as the left id is below, equal to
// or above the right one.
int UnicharAndFonts::SortByUnicharId(const void *a, const void *b) {
  const auto *left = static_cast<const UnicharAndFonts *>(a);
  const auto *right = static_cast<const UnicharAndFonts *>(b);
  // Wraps as the 32-bit difference does; ids are never far apart in practice.
  return static_cast<int32_t>(static_cast<uint32_t>(left->unichar_id) -
                              static_cast<uint32_t>(right->unichar_id));
}

bool UnicharAndFonts::StdSortByUnicharId(const UnicharAndFonts &a, const UnicharAndFonts &b) {
  return a.unichar_id < b.unichar_id;
}

bool Shape::Serialize(FILE *fp) const {
  uint8_t sorted = unichars_sorted_ ? 1 : 0;
  uint32_t count = static_cast<uint32_t>(unichars_.size());
  if (!WriteValues(&sorted, 1, fp) || !WriteValues(&count, 1, fp)) {
    return false;
  }
  for (const UnicharAndFonts &entry : unichars_) {
    if (!entry.Serialize(fp)) {
      return false;
    }
  }
  return true;
}

bool Shape::DeSerialize(TFile *fp) {
  uint8_t sorted;
  if (fp->FReadEndian(&sorted, 1, 1) != 1) {
    return false;
  }
  // Kept with the entries because IsEqualUnichars relies on it to skip sorting.
  unichars_sorted_ = sorted != 0;
  // An entry is at least its id and its font count.
  uint32_t count;
  if (!ReadCount(fp, 2 * sizeof(int32_t), &count)) {
    return false;
  }
  unichars_.resize(count);
  for (UnicharAndFonts &entry : unichars_) {
    if (!entry.DeSerialize(fp)) {
      return false;
    }
  }
  return true;
}

void Shape::AddToShape(int unichar_id, int font_id) {
  for (UnicharAndFonts &entry : unichars_) {
    if (entry.unichar_id == unichar_id) {
      std::vector<int32_t> &fonts = entry.font_ids;
      // A repeated pair changes nothing. A new font for a known character leaves the order of the
      // ids as it was, so the sorted flag stays.
      if (std::find(fonts.begin(), fonts.end(), font_id) == fonts.end()) {
        fonts.push_back(font_id);
      }
      return;
    }
  }
  unichars_.emplace_back(unichar_id, font_id);
  // The new id goes to the end whatever its value, so only a shape of one entry is known to be in
  // order.
  unichars_sorted_ = unichars_.size() <= 1;
}

void Shape::AddShape(const Shape &other) {
  for (const UnicharAndFonts &entry : other.unichars_) {
    // Works pair by pair, so shared characters gain just the fonts they lack. An entry without
    // fonts brings nothing over.
    for (int font : entry.font_ids) {
      AddToShape(entry.unichar_id, font);
    }
  }
  unichars_sorted_ = unichars_.size() <= 1;
}

bool Shape::ContainsUnicharAndFont(int unichar_id, int font_id) const {
  for (const UnicharAndFonts &entry : unichars_) {
    if (entry.unichar_id == unichar_id) {
      const std::vector<int32_t> &fonts = entry.font_ids;
      // The first entry with the id decides, as AddToShape never makes a second one for it.
      return std::find(fonts.begin(), fonts.end(), font_id) != fonts.end();
    }
  }
  return false;
}

bool Shape::ContainsUnichar(int unichar_id) const {
  return std::any_of(unichars_.begin(), unichars_.end(),
                     [unichar_id](const UnicharAndFonts &e) { return e.unichar_id == unichar_id; });
}

bool Shape::ContainsFont(int font_id) const {
  for (const UnicharAndFonts &entry : unichars_) {
    const std::vector<int32_t> &fonts = entry.font_ids;
    if (std::find(fonts.begin(), fonts.end(), font_id) != fonts.end()) {
      return true;
    }
  }
  return false;
}

namespace {

// The property bits of a font, or nothing for an id the table lacks (only a
// damaged shape table names one).
bool FontProperties(const FontInfoTable &font_table, int font_id, uint32_t *properties) {
  if (font_id < 0 || font_id >= font_table.size()) {
    return false;
  }
  *properties = font_table[font_id].properties;
  return true;
}

} // namespace

bool Shape::ContainsFontProperties(const FontInfoTable &font_table, uint32_t properties) const {
  for (const UnicharAndFonts &entry : unichars_) {
    for (int font : entry.font_ids) {
      uint32_t bits;
      // The whole set of bits must be equal: a font with bits 3 does not match a query for 1.
      if (FontProperties(font_table, font, &bits) && bits == properties) {
        return true;
      }
    }
  }
  return false;
}

bool Shape::ContainsMultipleFontProperties(const FontInfoTable &font_table) const {
  bool have_first = false;
  uint32_t first = 0;
  for (const UnicharAndFonts &entry : unichars_) {
    for (int font : entry.font_ids) {
      uint32_t bits;
      // Unknown fonts are passed over before the first value is taken, so they can neither set it
      // nor count as a difference. Bits 1, 1, 4 give true; a single known font gives false.
      if (!FontProperties(font_table, font, &bits)) {
        continue;
      }
      if (!have_first) {
        have_first = true;
        first = bits;
      } else if (bits != first) {
        return true;
      }
    }
  }
  return false;
}

bool Shape::operator==(const Shape &other) const {
  // Inclusion both ways compares the pairs as sets, so the order of characters and fonts does not
  // matter.
  return IsSubsetOf(other) && other.IsSubsetOf(*this);
}

bool Shape::IsSubsetOf(const Shape &other) const {
  for (const UnicharAndFonts &entry : unichars_) {
    for (int font : entry.font_ids) {
      if (!other.ContainsUnicharAndFont(entry.unichar_id, font)) {
        return false;
      }
    }
  }
  return true;
}

// Compares the characters alone, not their fonts. It may sort both shapes in place, which is why
// neither is const: positions of entries taken before the call may no longer hold. Shapes of
// different size return early and stay unsorted.
bool Shape::IsEqualUnichars(Shape *other) {
  if (unichars_.size() != other->unichars_.size()) {
    return false;
  }
  if (!unichars_sorted_) {
    SortUnichars();
  }
  if (!other->unichars_sorted_) {
    other->SortUnichars();
  }
  for (size_t i = 0; i < unichars_.size(); ++i) {
    if (unichars_[i].unichar_id != other->unichars_[i].unichar_id) {
      return false;
    }
  }
  return true;
}

void Shape::SortUnichars() {
  std::sort(unichars_.begin(), unichars_.end(), UnicharAndFonts::StdSortByUnicharId);
  unichars_sorted_ = true;
}

int UnicharRating::FirstResultWithUnichar(const std::vector<UnicharRating> &results,
                                          int unichar_id) {
  for (size_t r = 0; r < results.size(); ++r) {
    if (results[r].unichar_id == unichar_id) {
      return static_cast<int>(r);
    }
  }
  return -1;
}

} // namespace zorvangel
