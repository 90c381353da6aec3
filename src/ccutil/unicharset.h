// UNICHARSET: the character set of a language model. Every entry (a
// "unichar": one character, a ligature or a short n-gram, 1 to 30 bytes of
// UTF-8) gets a dense id, and carries its character properties, vertical
// position and size statistics, script, other case, direction, mirror,
// normalised form and, for pieces of split characters, a fragment record.
//
// Implemented in unicharset.cpp (entries, lookup, encoding, properties),
// unicharset_text.cpp (the text format) and unicharset_merge.cpp (copying,
// merging and properties of whole strings).
#ifndef ZORVANGEL_CCUTIL_UNICHARSET_H_
#define ZORVANGEL_CCUTIL_UNICHARSET_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "errcode.h"
#include "unichar.h"
#include "unicharmap.h"

namespace zorvangel {

class TFile;

// A piece of a character that is split over several blobs. Its text form is
// "|" character "|" pos ("|" or "n" when natural) total, or the character
// itself when total is 1.
class CHAR_FRAGMENT {
 public:
  // Minimum length of a fragment text: "|" + one byte + "|0|1".
  static const int kMinLen = 6;
  static const char kSeparator = '|';
  static const char kNaturalFlag = 'n';

  // Builds the fragment text of piece pos of total of the given character.
  static std::string to_string(const char *unichar, int pos, int total, bool natural);
  std::string to_string() const { return to_string(unichar, pos, total, natural); }

  // A new fragment owned by the caller, or null when the text is no fragment.
  static CHAR_FRAGMENT *parse_from_string(const char *str);

  const char *get_unichar() const { return unichar; }
  int get_pos() const { return pos; }
  int get_total() const { return total; }
  bool is_natural() const { return natural; }
  bool is_beginning() const { return pos == 0; }
  bool is_ending() const { return pos == total - 1; }
  // Same character and total, and this piece directly follows previous.
  bool is_continuation_of(const CHAR_FRAGMENT *previous) const;

 private:
  char unichar[kMaxUnicharLen + 1] = {};
  bool natural = false;
  int16_t pos = 0;
  int16_t total = 0;
};

// kTrue makes the set keep old-style texts: from then on texts are stored
// and looked up as given. Until then (kFalse) they are cleaned up, and an
// n-gram that existing entries already spell is not added.
enum class OldUncleanUnichars { kFalse, kTrue };

class UNICHARSET {
 public:
  // Ids of the entries that a new set holds.
  enum SpecialUnicharCodes {
    UNICHAR_SPACE,
    UNICHAR_JOINED,
    UNICHAR_BROKEN,
    SPECIAL_UNICHAR_CODES_COUNT
  };
  // Their texts.
  static const char *kSpecialUnicharCodes[SPECIAL_UNICHAR_CODES_COUNT];
  // The script of entries that have none; script id 0 of every set.
  static const char *null_script;
  // (ligature text, private-use character) pairs, ended by a null pair.
  static const char *kCustomLigatures[][2];
  // (key, replacement) substitutions of clean-up, ended by a null pair.
  static const char *kCleanupMaps[][2];

  // Unicode bidirectional classes, numbered as ICU numbers them.
  enum Direction : int32_t {
    U_LEFT_TO_RIGHT = 0,
    U_RIGHT_TO_LEFT = 1,
    U_EUROPEAN_NUMBER = 2,
    U_EUROPEAN_NUMBER_SEPARATOR = 3,
    U_EUROPEAN_NUMBER_TERMINATOR = 4,
    U_ARABIC_NUMBER = 5,
    U_COMMON_NUMBER_SEPARATOR = 6,
    U_BLOCK_SEPARATOR = 7,
    U_SEGMENT_SEPARATOR = 8,
    U_WHITE_SPACE_NEUTRAL = 9,
    U_OTHER_NEUTRAL = 10,
    U_LEFT_TO_RIGHT_EMBEDDING = 11,
    U_LEFT_TO_RIGHT_OVERRIDE = 12,
    U_RIGHT_TO_LEFT_ARABIC = 13,
    U_RIGHT_TO_LEFT_EMBEDDING = 14,
    U_RIGHT_TO_LEFT_OVERRIDE = 15,
    U_POP_DIRECTIONAL_FORMAT = 16,
    U_DIR_NON_SPACING_MARK = 17,
    U_BOUNDARY_NEUTRAL = 18,
    U_CHAR_DIRECTION_COUNT
  };

  // Property bits of get_properties and of the text format.
  static const unsigned kAlphaBit = 1;
  static const unsigned kLowerBit = 2;
  static const unsigned kUpperBit = 4;
  static const unsigned kDigitBit = 8;
  static const unsigned kPunctuationBit = 16;

  // The record of one entry.
  struct UNICHAR_PROPERTIES {
    UNICHAR_PROPERTIES();
    // Flags false, ranges open, statistics 0, ids 0, normed empty, no
    // fragment; normed_ids is left as it is.
    void Init();
    // Bottom and top ranges 0 to 255, statistics 0.
    void SetRangesOpen();
    // Bottom and top ranges empty (minimum 255, maximum 0), statistics 0.
    void SetRangesEmpty();
    // True when the width or advance statistic is missing (0).
    bool AnyRangeEmpty() const;
    // Widens the ranges to cover src's, and takes each statistics pair of
    // src whose deviation is larger.
    void ExpandRangesFrom(const UNICHAR_PROPERTIES &src);
    // Copies every field except fragment, which stays this record's.
    void CopyFrom(const UNICHAR_PROPERTIES &src);

    bool isalpha;
    bool islower;
    bool isupper;
    bool isdigit;
    bool ispunctuation;
    bool isngram;
    bool enabled;
    // Ranges of the bottom and top of the character in normalised vertical
    // coordinates.
    uint8_t min_bottom;
    uint8_t max_bottom;
    uint8_t min_top;
    uint8_t max_top;
    // Means and standard deviations of width, left bearing and advance.
    float width;
    float width_sd;
    float bearing;
    float bearing_sd;
    float advance;
    float advance_sd;
    int32_t script_id;
    UNICHAR_ID other_case; // The same letter in the other case.
    Direction direction;
    UNICHAR_ID mirror; // Replaces the entry when right-to-left text is reversed.
    std::vector<UNICHAR_ID> normed_ids;
    std::string normed;
    CHAR_FRAGMENT *fragment; // Owned by the set; null for whole characters.
  };

  UNICHARSET();
  ~UNICHARSET();
  // Copies are exact: every entry, property, fragment, script and set-wide
  // field, at the same ids.
  UNICHARSET(const UNICHARSET &src);
  UNICHARSET &operator=(const UNICHARSET &src);

  // Removes every entry (the special ones too) and every script.
  void clear();

  // ---- Insertion.

  // Adds an entry for the NUL-terminated text unless it is already there (or,
  // in a clean set, existing entries already encode it).
  void unichar_insert(const char *const unichar_repr, OldUncleanUnichars old_style);
  void unichar_insert(const char *const unichar_repr) {
    unichar_insert(unichar_repr, OldUncleanUnichars::kFalse);
  }
  // Adds the text, turning on old-style texts only when that is needed.
  void unichar_insert_compatible(const char *const unichar_repr);

  // Applies the clean-up substitutions to the first length bytes (fewer when
  // a NUL comes first).
  static std::string CleanupString(const char *utf8_str);
  static std::string CleanupString(const char *utf8_str, size_t length);

  // ---- Lookup.

  int size() const { return static_cast<int>(unichars.size()); }
  // The id, taken as unsigned, is below size: -1 is never contained.
  bool contains_unichar_id(UNICHAR_ID unichar_id) const {
    return static_cast<size_t>(static_cast<uint32_t>(unichar_id)) < unichars.size();
  }
  // Id of a whole text, INVALID_UNICHAR_ID when the set lacks it.
  UNICHAR_ID unichar_to_id(const char *const unichar_repr) const;
  UNICHAR_ID unichar_to_id(const char *const unichar_repr, int length) const;
  bool contains_unichar(const char *const unichar_repr) const;
  bool contains_unichar(const char *const unichar_repr, int length) const;
  // INVALID_UNICHAR for -1; any other id must be in the set.
  const char *id_to_unichar(UNICHAR_ID id) const;
  // As id_to_unichar, with a private-use ligature spelled as its letters.
  const char *id_to_unichar_ext(UNICHAR_ID id) const;
  // The entry's text equals the given text; false for INVALID_UNICHAR_ID.
  bool eq(UNICHAR_ID unichar_id, const char *const unichar_repr) const;

  // Byte length of the first unichar of the encoding of str (giving up at
  // the first failure); 0 when there is none.
  int step(const char *str) const;
  // Splits a UTF-8 string into ids: at each position the entries that start
  // there are tried shortest first, and the first split covering the rest
  // is taken, else the one reaching furthest. Without giving up, each
  // character that cannot be encoded becomes INVALID_UNICHAR_ID with its
  // byte length. lengths and encoded_length may be null.
  bool encode_string(const char *str, bool give_up_on_failure, std::vector<UNICHAR_ID> *encoding,
                     std::vector<char> *lengths, unsigned *encoded_length) const;
  // encode_string giving up at the first failure; the encoded byte length
  // goes to first_bad_position.
  bool encodable_string(const char *str, unsigned *first_bad_position) const;

  // Readable form of an entry for diagnostics.
  std::string debug_str(UNICHAR_ID id) const;
  // The text followed by the hexadecimal code points of its characters.
  static std::string debug_utf8_str(const char *str);

  // ---- Properties. Getters answer INVALID_UNICHAR_ID with a neutral value
  // where one exists; any other id outside the set is a broken invariant.

  bool get_isalpha(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return false;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.isalpha;
  }
  bool get_islower(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return false;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.islower;
  }
  bool get_isupper(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return false;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.isupper;
  }
  bool get_isdigit(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return false;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.isdigit;
  }
  bool get_ispunctuation(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return false;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.ispunctuation;
  }
  bool get_isngram(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return false;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.isngram;
  }
  // False for INVALID_UNICHAR_ID, which no recogniser may output.
  bool get_enabled(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return false;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.enabled;
  }
  void get_top_bottom(UNICHAR_ID unichar_id, int *min_bottom, int *max_bottom, int *min_top,
                      int *max_top) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      *min_bottom = *min_top = 0;
      *max_bottom = *max_top = 256;
      return;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    const UNICHAR_PROPERTIES &props = unichars[unichar_id].properties;
    *min_bottom = props.min_bottom;
    *max_bottom = props.max_bottom;
    *min_top = props.min_top;
    *max_top = props.max_top;
  }
  void get_width_stats(UNICHAR_ID unichar_id, float *width, float *width_sd) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      *width = *width_sd = 0.0f;
      return;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    *width = unichars[unichar_id].properties.width;
    *width_sd = unichars[unichar_id].properties.width_sd;
  }
  void get_bearing_stats(UNICHAR_ID unichar_id, float *bearing, float *bearing_sd) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      *bearing = *bearing_sd = 0.0f;
      return;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    *bearing = unichars[unichar_id].properties.bearing;
    *bearing_sd = unichars[unichar_id].properties.bearing_sd;
  }
  void get_advance_stats(UNICHAR_ID unichar_id, float *advance, float *advance_sd) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      *advance = *advance_sd = 0.0f;
      return;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    *advance = unichars[unichar_id].properties.advance;
    *advance_sd = unichars[unichar_id].properties.advance_sd;
  }
  int get_script(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return null_sid_;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.script_id;
  }
  UNICHAR_ID get_other_case(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return INVALID_UNICHAR_ID;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.other_case;
  }
  Direction get_direction(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return U_OTHER_NEUTRAL;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.direction;
  }
  UNICHAR_ID get_mirror(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return INVALID_UNICHAR_ID;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.mirror;
  }
  // " " for id 0, else the normalised text (possibly empty).
  const std::string &get_normed_unichar(UNICHAR_ID unichar_id) const {
    static const std::string kSpace(" ");
    if (unichar_id == UNICHAR_SPACE) {
      return kSpace;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.normed;
  }
  // The ids that encode the normalised text.
  const std::vector<UNICHAR_ID> &normed_ids(UNICHAR_ID unichar_id) const {
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.normed_ids;
  }
  const CHAR_FRAGMENT *get_fragment(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return nullptr;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties.fragment;
  }

  void set_isalpha(UNICHAR_ID unichar_id, bool value) { mutable_props(unichar_id).isalpha = value; }
  void set_islower(UNICHAR_ID unichar_id, bool value) { mutable_props(unichar_id).islower = value; }
  void set_isupper(UNICHAR_ID unichar_id, bool value) { mutable_props(unichar_id).isupper = value; }
  void set_isdigit(UNICHAR_ID unichar_id, bool value) { mutable_props(unichar_id).isdigit = value; }
  void set_ispunctuation(UNICHAR_ID unichar_id, bool value) {
    mutable_props(unichar_id).ispunctuation = value;
  }
  void set_isngram(UNICHAR_ID unichar_id, bool value) { mutable_props(unichar_id).isngram = value; }
  // Each value is clipped to 0 to 255.
  void set_top_bottom(UNICHAR_ID unichar_id, int min_bottom, int max_bottom, int min_top,
                      int max_top);
  void set_width_stats(UNICHAR_ID unichar_id, float width, float width_sd) {
    mutable_props(unichar_id).width = width;
    mutable_props(unichar_id).width_sd = width_sd;
  }
  void set_bearing_stats(UNICHAR_ID unichar_id, float bearing, float bearing_sd) {
    mutable_props(unichar_id).bearing = bearing;
    mutable_props(unichar_id).bearing_sd = bearing_sd;
  }
  void set_advance_stats(UNICHAR_ID unichar_id, float advance, float advance_sd) {
    mutable_props(unichar_id).advance = advance;
    mutable_props(unichar_id).advance_sd = advance_sd;
  }
  // The script becomes add_script of the name.
  void set_script(UNICHAR_ID unichar_id, const char *value) {
    mutable_props(unichar_id).script_id = add_script(value);
  }
  void set_other_case(UNICHAR_ID unichar_id, UNICHAR_ID other_case) {
    mutable_props(unichar_id).other_case = other_case;
  }
  void set_direction(UNICHAR_ID unichar_id, Direction value) {
    mutable_props(unichar_id).direction = value;
  }
  void set_mirror(UNICHAR_ID unichar_id, UNICHAR_ID mirror) {
    mutable_props(unichar_id).mirror = mirror;
  }
  // Sets the normalised text and empties normed_ids.
  void set_normed(UNICHAR_ID unichar_id, const char *normed) {
    mutable_props(unichar_id).normed = normed;
    mutable_props(unichar_id).normed_ids.clear();
  }
  // Rebuilds normed_ids of one entry from its normalised text.
  void set_normed_ids(UNICHAR_ID unichar_id);

  // The id itself when it is lower-case, else its other case.
  UNICHAR_ID to_lower(UNICHAR_ID unichar_id) const {
    if (unichar_id == INVALID_UNICHAR_ID) {
      return INVALID_UNICHAR_ID;
    }
    ASSERT_HOST(contains_unichar_id(unichar_id));
    if (unichars[unichar_id].properties.islower) {
      return unichar_id;
    }
    return unichars[unichar_id].properties.other_case;
  }

  // Entry 2 exists, is a fragment and its text is "|Broken|0|1".
  bool has_special_codes() const;
  // Property bits of the entry; 0 for INVALID_UNICHAR_ID.
  unsigned int get_properties(UNICHAR_ID unichar_id) const;
  // 'A' upper, 'a' lower, 'x' other letter, '0' digit, 'p' punctuation, else
  // 0; 0 for INVALID_UNICHAR_ID.
  char get_chartype(UNICHAR_ID unichar_id) const;
  // The first code point lies in the private-use range U+E000 to U+F8FF.
  bool get_isprivate(UNICHAR_ID unichar_id) const;
  // The top ranges of the two entries do not overlap (touching counts as
  // distinct).
  bool SizesDistinct(UNICHAR_ID id1, UNICHAR_ID id2) const;
  // More entries are right-to-left (1, 5 or 13) than left-to-right (0).
  bool major_right_to_left() const;
  // Some normalised text holds the same code point twice in a row.
  bool AnyRepeatedUnicodes() const;
  // True for INVALID_UNICHAR_ID; otherwise false only when the entry's
  // script is Han, Hiragana, Katakana, Thai or Hangul.
  bool IsSpaceDelimited(UNICHAR_ID unichar_id) const;

  // Enables every entry when the whitelist is null or empty, else only the
  // whitelisted ones; then disables the blacklisted ones and enables the
  // unblacklisted ones. Lists are UTF-8 strings split by the encoder.
  void set_black_and_whitelist(const char *blacklist, const char *whitelist,
                               const char *unblacklist);

  // Derives the set-wide fields once the entries are complete.
  void post_load_setup();

  // ---- Scripts.

  // Id of a script name, appending it when it is new.
  int add_script(const char *script);
  // Id of a script name; 0 (the null script) when the table lacks it.
  int get_script_id_from_name(const char *script_name) const;
  // The name of a script id; "NULL" outside the table.
  const char *get_script_from_script_id(int id) const;
  int get_script_table_size() const { return static_cast<int>(script_table.size()); }

  bool top_bottom_set() const { return top_bottom_set_; }
  bool script_has_upper_lower() const { return script_has_upper_lower_; }
  bool script_has_xheight() const { return script_has_xheight_; }
  bool old_style_included() const { return old_style_included_; }
  int null_sid() const { return null_sid_; }
  int common_sid() const { return common_sid_; }
  int latin_sid() const { return latin_sid_; }
  int cyrillic_sid() const { return cyrillic_sid_; }
  int greek_sid() const { return greek_sid_; }
  int han_sid() const { return han_sid_; }
  int hiragana_sid() const { return hiragana_sid_; }
  int katakana_sid() const { return katakana_sid_; }
  int thai_sid() const { return thai_sid_; }
  int hangul_sid() const { return hangul_sid_; }
  int default_sid() const { return default_sid_; }

  // ---- Text format.

  // Replaces str by the text form of the whole set; always true.
  bool save_to_string(std::string &str) const;
  // Replaces the set by the text that fgets_cb delivers line by line (the
  // contract of fgets: at most size - 1 bytes and a NUL, null at the end).
  // Fails, with one diagnostic line, on a damaged text.
  bool load_via_fgets(const std::function<char *(char *, int)> &fgets_cb, bool skip_fragments);
  bool load_from_file(TFile *file, bool skip_fragments);
  bool load_from_file(FILE *file, bool skip_fragments);

  // Whether texts more entries, of up to kMaxUnicharLen bytes each, fit the
  // text lookup map within the memory that loaders of stored texts (this
  // set's text form, ambiguity files) let it take.
  bool map_has_room(int texts) const;
  // That memory in MB, for the loaders' messages.
  static size_t map_limit_mb();

  // ---- Copying and merging.

  // SetRangesEmpty on every entry.
  void set_ranges_empty();
  // The combined properties of the entries that the string encodes to; false
  // when it is empty or cannot be encoded completely.
  bool GetStrProperties(const char *utf8_str, UNICHAR_PROPERTIES *props) const;
  // Widens every entry's ranges from src's properties of its text.
  void ExpandRangesFromOther(const UNICHARSET &src);
  // Entries from start_index on take src's properties of their texts, with
  // script, other case and mirror translated through names and texts.
  void PartialSetPropertiesFromOther(int start_index, const UNICHARSET &src);
  // An entry-by-entry copy of src at the same ids, properties derived through
  // texts; the set-wide fields wait for post_load_setup.
  void CopyFrom(const UNICHARSET &src);
  // Adds the entries of src that this set lacks, after its own, and widens
  // the ranges of those it has.
  void AppendOtherUnicharset(const UNICHARSET &src);

 private:
  struct UNICHAR_SLOT {
    char representation[kMaxUnicharLen + 1];
    UNICHAR_PROPERTIES properties;
  };

  // The search step of encode_string, from str_index. failed_positions marks
  // positions already searched without covering the rest of the string;
  // searching them again could not reach further than the best so far.
  void encode_string(const char *str, int str_index, int str_length,
                     std::vector<UNICHAR_ID> *encoding, std::vector<char> *lengths,
                     unsigned *best_total_length, std::vector<UNICHAR_ID> *best_encoding,
                     std::vector<char> *best_lengths, std::vector<bool> *failed_positions) const;

  // Inserts the text for a copy; when no entry is created (a repeated text)
  // appends one without a trie entry, so the ids stay those of the source.
  void InsertCopiedEntry(const char *text);
  // Appends a copy of src's entry id, which the trie of src does not find
  // (an over-long placeholder): its text and properties as they are, no
  // trie entry, so the copy neither finds it nor mistakes another entry for
  // it.
  void AppendUnfoundCopy(const UNICHARSET &src, UNICHAR_ID id);
  // The id in this set of the id stored in an entry of src (other case,
  // mirror), by text; an entry src cannot find by text maps to its copy
  // under the same id, anything else to fallback.
  UNICHAR_ID TranslatedId(const UNICHARSET &src, UNICHAR_ID id, UNICHAR_ID fallback) const;
  // Deep copy of src into this (cleared) set.
  void CopyExactly(const UNICHARSET &src);
  // The trie finds the entry's text under the entry's own id; false for the
  // placeholder of an over-long text and for a copy's repeated text.
  bool HasTrieEntry(UNICHAR_ID id) const;
  // Replaces stored other-case and mirror ids that name no entry: -1 stays,
  // anything else outside the set becomes the entry's own id.
  void ClampStoredIds();

  UNICHAR_PROPERTIES &mutable_props(UNICHAR_ID unichar_id) {
    ASSERT_HOST(contains_unichar_id(unichar_id));
    return unichars[unichar_id].properties;
  }

  std::vector<UNICHAR_SLOT> unichars;
  UNICHARMAP ids;
  std::vector<std::string> script_table;
  bool top_bottom_set_ = false;
  bool script_has_upper_lower_ = false;
  bool script_has_xheight_ = false;
  bool old_style_included_ = false;
  int null_sid_ = 0;
  int common_sid_ = 0;
  int latin_sid_ = 0;
  int cyrillic_sid_ = 0;
  int greek_sid_ = 0;
  int han_sid_ = 0;
  int hiragana_sid_ = 0;
  int katakana_sid_ = 0;
  int thai_sid_ = 0;
  int hangul_sid_ = 0;
  int default_sid_ = 0;
};

// Line source over a C stream (not owned) for load_via_fgets.
class LocalFilePointer {
 public:
  explicit LocalFilePointer(FILE *stream) : fp_(stream) {}
  char *fgets(char *dst, int size) { return ::fgets(dst, size, fp_); }

 private:
  FILE *fp_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_UNICHARSET_H_
