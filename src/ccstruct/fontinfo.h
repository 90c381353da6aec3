// Fonts of the shape classifier: FontInfo (name, style properties, engine
// id and optional per-character spacing), the font table and the stored
// records of fonts and font sets.
#ifndef ZORVANGEL_CCSTRUCT_FONTINFO_H_
#define ZORVANGEL_CCSTRUCT_FONTINFO_H_

#include <cstdint>
#include <cstdio>
#include <vector>

#include "choices.h"
#include "errcode.h"
#include "genericvector.h"
#include "unicitytable.h"

namespace zorvangel {

class TFile;

// Expected gaps around one character, and kerned gaps to particular
// following characters.
struct SpacingEntry {
  int16_t gap_before = 0;
  int16_t gap_after = 0;
  std::vector<int32_t> kerned_ids;
  std::vector<int16_t> kerned_gaps;
};

// One font. A plain record: copies share the name and spacing data, which
// the owning table frees through FontInfoDeleteCallback.
struct FontInfo {
  // Equal names make equal fonts.
  bool operator==(const FontInfo &rhs) const;

  // A new spacing table of size empty entries.
  void reserve_spacing(int size) { spacing_vec = new std::vector<SpacingEntry *>(size, nullptr); }
  // Takes ownership of the entry.
  void set_spacing(UNICHAR_ID uch_id, SpacingEntry *spacing_info) {
    ASSERT_HOST(static_cast<size_t>(uch_id) < spacing_vec->size());
    (*spacing_vec)[uch_id] = spacing_info;
  }
  const SpacingEntry *spacing_for(UNICHAR_ID uch_id) const {
    if (spacing_vec == nullptr || uch_id < 0 ||
        static_cast<size_t>(uch_id) >= spacing_vec->size()) {
      return nullptr;
    }
    return (*spacing_vec)[uch_id];
  }
  // The gap expected between prev_uch_id and uch_id; false when either has
  // no spacing data.
  bool spacing_between(UNICHAR_ID prev_uch_id, UNICHAR_ID uch_id, int *spacing) const;

  bool is_italic() const { return (properties & 1) != 0; }
  bool is_bold() const { return (properties & 2) != 0; }
  bool is_fixed_pitch() const { return (properties & 4) != 0; }
  bool is_serif() const { return (properties & 8) != 0; }
  bool is_fraktur() const { return (properties & 16) != 0; }

  // The name record, then the spacing record.
  bool Serialize(FILE *fp) const;
  bool DeSerialize(TFile *fp);

  char *name = nullptr;
  uint32_t properties = 0;
  int32_t engine_font_id = 0;
  std::vector<SpacingEntry *> *spacing_vec = nullptr;
};

bool write_info(FILE *f, const FontInfo &fi);
bool read_info(TFile *f, FontInfo *fi);
bool write_spacing_info(FILE *f, const FontInfo &fi);
bool read_spacing_info(TFile *f, FontInfo *fi);
bool write_set(FILE *f, const std::vector<int32_t> &fs);
// Frees the font's name, spacing entries and spacing table.
void FontInfoDeleteCallback(FontInfo f);

// The classifier's fonts; owns every font's data.
class FontInfoTable : public GenericVector<FontInfo> {
 public:
  FontInfoTable();
  ~FontInfoTable() = default;

  bool SetContainsFontProperties(int font_id, const std::vector<ScoredFont> &font_set) const;
  bool SetContainsMultipleFontProperties(const std::vector<ScoredFont> &font_set) const;

  // Takes the spacing tables of other's fonts, and the whole records of
  // fonts that this table lacks.
  void MoveSpacingInfoFrom(FontInfoTable *other);
  // Hands every font to target, which ends up owning their data.
  void MoveTo(UnicityTable<FontInfo> *target);

  bool Serialize(FILE *fp) const;
  bool DeSerialize(TFile *fp);
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_FONTINFO_H_
