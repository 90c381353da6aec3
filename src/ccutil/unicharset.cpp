// UNICHARSET entries, lookup, encoding, properties and scripts, and
// CHAR_FRAGMENT.
#include "unicharset.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "scanutils.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Normalised top position that separates x-height letters from cap-height
// letters.
constexpr int kMeanlineThreshold = 220;
// A script has an x-height when x-height letters are more than this fraction
// of the cap-height ones...
constexpr double kMinXHeightFraction = 0.25;
// ... and cap-height letters more than this fraction of the x-height ones.
constexpr double kMinCapHeightFraction = 0.05;

} // namespace

// Reports a broken invariant with the given condition text.
#define ZORV_ASSERT_TEXT(cond, text)                                                 \
  if (!(cond)) {                                                                     \
    ASSERT_FAILED.error(text, LOG_ABORT, "in file %s, line %d", __FILE__, __LINE__); \
  }

// The constructor inserts these in this order into an empty set, so the position of each text here
// is also its id. The third has the form of a fragment, and parses as text "Broken", position 0,
// total 1; has_special_codes relies on that.
const char *UNICHARSET::kSpecialUnicharCodes[SPECIAL_UNICHAR_CODES_COUNT] = {" ", "Joined",
                                                                             "|Broken|0|1"};

// Must be the first name in script_table, since post_load_setup asserts that its id is 0. It is
// also the name reported for script ids outside the table.
const char *UNICHARSET::null_script = "NULL";

// Each pair is a plain spelling, then the private-use character that stands for it.
// id_to_unichar_ext searches the second column and returns the first; the null pair ends the
// search.
const char *UNICHARSET::kCustomLigatures[][2] = {
    {"ct", "\xEE\x80\x83"},               // c + t -> U+E003
    {"\xC5\xBFh", "\xEE\x80\x86"},        // long-s + h -> U+E006
    {"\xC5\xBFi", "\xEE\x80\x87"},        // long-s + i -> U+E007
    {"\xC5\xBFl", "\xEE\x80\x88"},        // long-s + l -> U+E008
    {"\xC5\xBF\xC5\xBF", "\xEE\x80\x89"}, // long-s + long-s -> U+E009
    {nullptr, nullptr}};

// Tried in order at each position, and the first match wins. An empty replacement deletes the
// character. No replacement is longer than its key, which CleanupString uses when it reserves
// space.
const char *UNICHARSET::kCleanupMaps[][2] = {{"\xD9\x80", ""},       // ARABIC TATWEEL
                                             {"\xEF\xAC\x81", "fi"}, // LATIN SMALL LIGATURE FI
                                             {"\xEF\xAC\x82", "fl"}, // LATIN SMALL LIGATURE FL
                                             {nullptr, nullptr}};

// ---- CHAR_FRAGMENT.

std::string CHAR_FRAGMENT::to_string(const char *unichar, int pos, int total, bool natural) {
  // A character in a single piece is written bare, without separators or numbers.
  if (total == 1) {
    return unichar;
  }
  std::string result;
  result += kSeparator;
  result += unichar;
  result += kSeparator;
  result += std::to_string(pos);
  // The natural flag takes the place of the separator between the two numbers; parse_from_string
  // accepts it only there.
  result += natural ? kNaturalFlag : kSeparator;
  result += std::to_string(total);
  return result;
}

// Returns a new fragment that the caller must delete, or null when the whole string is not one
// fragment. unichar_insert calls it for each entry it stores, so null is the usual answer for
// ordinary text.
CHAR_FRAGMENT *CHAR_FRAGMENT::parse_from_string(const char *str) {
  if (str == nullptr) {
    return nullptr;
  }
  const size_t len = strlen(str);
  if (len < static_cast<size_t>(kMinLen) || str[0] != kSeparator) {
    return nullptr;
  }
  const char *text_end = str + len;
  // The character's text runs from byte 1 to the next separator at a
  // character start. A byte that cannot start a sequence is taken alone, and
  // a character cut short by the terminator makes the text no fragment.
  const char *unichar_start = str + 1;
  const char *ptr = unichar_start;
  while (ptr < text_end && *ptr != kSeparator) {
    int step = UNICHAR::utf8_step(ptr);
    if (step == 0) {
      step = 1;
    }
    if (step > text_end - ptr) {
      return nullptr;
    }
    ptr += step;
  }
  const ptrdiff_t unichar_len = ptr - unichar_start;
  // Rejects an empty text and one longer than a unichar, which bounds the copy below. Reaching the
  // end here means that no separator follows the text, so there are no numbers to read.
  if (unichar_len < 1 || unichar_len > kMaxUnicharLen || ptr >= text_end) {
    return nullptr;
  }
  long values[2] = {0, 0};
  bool natural = false;
  // The first round reads the position, the second the total. For "|Broken|0|1" ptr starts at the
  // second bar, and the rounds give 0 and 1. "|Broken|0" is turned down at the start of the second
  // round, as ptr is already at the end.
  for (int i = 0; i < 2; ++i) {
    if (ptr >= text_end) {
      return nullptr;
    }
    if (*ptr != kSeparator) {
      if (i == 1 && *ptr == kNaturalFlag) {
        natural = true;
      } else {
        return nullptr;
      }
    }
    ++ptr;
    values[i] = ParseDecimal(ptr, &ptr);
  }
  // Bytes left over after the total make the string an ordinary text: "|Broken|0|1x" is not a
  // fragment.
  if (ptr != text_end) {
    return nullptr;
  }
  auto *fragment = new CHAR_FRAGMENT;
  memcpy(fragment->unichar, unichar_start, unichar_len);
  fragment->unichar[unichar_len] = '\0';
  fragment->pos = static_cast<int16_t>(values[0]);
  fragment->total = static_cast<int16_t>(values[1]);
  fragment->natural = natural;
  return fragment;
}

// True when this piece directly follows previous in the same character cut into the same number of
// pieces, such as position 1 of 3 after 0 of 3. The natural flag is not compared.
bool CHAR_FRAGMENT::is_continuation_of(const CHAR_FRAGMENT *previous) const {
  return previous != nullptr && strcmp(unichar, previous->unichar) == 0 &&
         total == previous->total && pos == previous->pos + 1;
}

// ---- UNICHAR_PROPERTIES.

UNICHARSET::UNICHAR_PROPERTIES::UNICHAR_PROPERTIES() {
  Init();
}

// Sets the fragment pointer to null without deleting what it pointed to, so an entry that owns a
// fragment must have it released first, as UNICHARSET::clear does.
void UNICHARSET::UNICHAR_PROPERTIES::Init() {
  isalpha = false;
  islower = false;
  isupper = false;
  isdigit = false;
  ispunctuation = false;
  isngram = false;
  enabled = false;
  SetRangesOpen();
  script_id = 0;
  other_case = 0;
  mirror = 0;
  direction = U_LEFT_TO_RIGHT;
  normed = "";
  fragment = nullptr;
}

namespace {

// Sets both vertical ranges to [low, high] and the six statistics to 0.
void SetRanges(UNICHARSET::UNICHAR_PROPERTIES *props, uint8_t low, uint8_t high) {
  props->min_bottom = low;
  props->max_bottom = high;
  props->min_top = low;
  props->max_top = high;
  props->width = 0.0f;
  props->width_sd = 0.0f;
  props->bearing = 0.0f;
  props->bearing_sd = 0.0f;
  props->advance = 0.0f;
  props->advance_sd = 0.0f;
}

} // namespace

// The widest ranges, 0 to 255, for an entry whose sizes are unknown. They leave min_top at 0, and
// post_load_setup takes a min_top above 0 as the sign that sizes were set.
void UNICHARSET::UNICHAR_PROPERTIES::SetRangesOpen() {
  SetRanges(this, 0, UINT8_MAX);
}

// The minimum 255 and maximum 0 contain no value, so widening them by a first value gives just
// that value: with 60, min(255, 60) and max(0, 60) make the range 60 to 60.
void UNICHARSET::UNICHAR_PROPERTIES::SetRangesEmpty() {
  SetRanges(this, UINT8_MAX, 0);
}

// ---- Construction.

UNICHARSET::UNICHARSET() {
  clear();
  for (const char *code : kSpecialUnicharCodes) {
    unichar_insert(code);
  }
  // unichar_insert leaves isngram false, so the flag is set here, after the entry exists.
  unichars[UNICHAR_JOINED].properties.isngram = true;
}

// The slots hold their fragments as raw pointers, which the vector would not delete; clear() does.
UNICHARSET::~UNICHARSET() {
  clear();
}

UNICHARSET::UNICHARSET(const UNICHARSET &src) {
  CopyExactly(src);
}

UNICHARSET &UNICHARSET::operator=(const UNICHARSET &src) {
  // Without this test, assigning a set to itself would clear the source before it is copied.
  if (this != &src) {
    // CopyExactly overwrites the slots without deleting their fragments and only adds to the trie,
    // so the old contents must go first.
    clear();
    CopyExactly(src);
  }
  return *this;
}

void UNICHARSET::CopyExactly(const UNICHARSET &src) {
  // This copies the fragment pointers, not the fragments. The loop below gives each slot its own
  // copy; otherwise both sets would delete the same object. The trie cannot be copied, so the loop
  // also rebuilds it from the texts.
  unichars = src.unichars;
  for (size_t id = 0; id < unichars.size(); ++id) {
    CHAR_FRAGMENT *&fragment = unichars[id].properties.fragment;
    if (fragment != nullptr) {
      fragment = new CHAR_FRAGMENT(*fragment);
    }
    // Only entries that the source's trie finds under their own id are in
    // it (an over-long placeholder is not).
    if (src.HasTrieEntry(static_cast<UNICHAR_ID>(id))) {
      ids.insert(unichars[id].representation, static_cast<UNICHAR_ID>(id));
    }
  }
  // The derived flags and script ids are taken over, not recomputed, so the copy is in the same
  // state as the source, whether or not post_load_setup had run there.
  script_table = src.script_table;
  top_bottom_set_ = src.top_bottom_set_;
  script_has_upper_lower_ = src.script_has_upper_lower_;
  script_has_xheight_ = src.script_has_xheight_;
  old_style_included_ = src.old_style_included_;
  null_sid_ = src.null_sid_;
  common_sid_ = src.common_sid_;
  latin_sid_ = src.latin_sid_;
  cyrillic_sid_ = src.cyrillic_sid_;
  greek_sid_ = src.greek_sid_;
  han_sid_ = src.han_sid_;
  hiragana_sid_ = src.hiragana_sid_;
  katakana_sid_ = src.katakana_sid_;
  thai_sid_ = src.thai_sid_;
  hangul_sid_ = src.hangul_sid_;
  default_sid_ = src.default_sid_;
}

// Leaves a set with no entries at all, not even the special codes that the constructor adds.
// Resetting old_style_included_ also turns the clean-up of texts on again.
void UNICHARSET::clear() {
  script_table.clear();
  for (UNICHAR_SLOT &slot : unichars) {
    delete slot.properties.fragment;
    slot.properties.fragment = nullptr;
  }
  unichars.clear();
  ids.clear();
  top_bottom_set_ = false;
  script_has_upper_lower_ = false;
  script_has_xheight_ = false;
  old_style_included_ = false;
  null_sid_ = 0;
  common_sid_ = 0;
  latin_sid_ = 0;
  cyrillic_sid_ = 0;
  greek_sid_ = 0;
  han_sid_ = 0;
  hiragana_sid_ = 0;
  katakana_sid_ = 0;
  thai_sid_ = 0;
  hangul_sid_ = 0;
  default_sid_ = 0;
}

// ---- Insertion.

std::string UNICHARSET::CleanupString(const char *utf8_str) {
  return CleanupString(utf8_str, utf8_str == nullptr ? 0 : strlen(utf8_str));
}

// Makes one pass and does not scan replaced text again. At most length bytes are read, fewer when
// a NUL comes first, so the input need not be terminated.
std::string UNICHARSET::CleanupString(const char *utf8_str, size_t length) {
  std::string result;
  if (utf8_str == nullptr) {
    return result;
  }
  const size_t in_view = strnlen(utf8_str, length);
  result.reserve(in_view);
  size_t pos = 0;
  while (pos < in_view) {
    bool replaced = false;
    for (int m = 0; kCleanupMaps[m][0] != nullptr; ++m) {
      const size_t key_len = strlen(kCleanupMaps[m][0]);
      // The length is tested first so that memcmp stays within the view. A ligature cut to its
      // first two bytes by length therefore matches nothing and is copied as it is.
      if (key_len <= in_view - pos && memcmp(utf8_str + pos, kCleanupMaps[m][0], key_len) == 0) {
        result += kCleanupMaps[m][1];
        pos += key_len;
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      // Going on by single bytes cannot match a key in the middle of a well-formed character,
      // because each key starts with a lead byte.
      result += utf8_str[pos++];
    }
  }
  return result;
}

namespace {

// Text that is not UTF-8 decodes to no character, or to another one's.
bool RefusedAsNotUtf8(const std::string &text) {
  if (UNICHAR::IsValidUTF8(text)) {
    return false;
  }
  tprintf("Character set entry refused: the bytes %s are not UTF-8\n",
          UNICHAR::BytesAsHex(text).c_str());
  return true;
}

} // namespace

// Appends the text with the next free id. Null, empty, already present and non-UTF-8 texts add
// nothing, nor does a text that existing entries spell while clean-up is on. There is no return
// value; a caller that needs to know compares size() before and after, as
// unichar_insert_compatible does.
void UNICHARSET::unichar_insert(const char *const unichar_repr, OldUncleanUnichars old_style) {
  if (unichar_repr == nullptr) {
    return;
  }
  if (old_style == OldUncleanUnichars::kTrue) {
    // Stays set until clear(), even if this text is then refused. From here on, insertions and
    // lookups use texts as given, without clean-up.
    old_style_included_ = true;
  }
  const std::string cleaned =
      old_style_included_ ? std::string(unichar_repr) : CleanupString(unichar_repr);
  if (cleaned.empty() || ids.contains(cleaned.c_str(), static_cast<int>(cleaned.size()))) {
    return;
  }
  // Text that is not UTF-8 decodes to no character, or to another one's.
  if (RefusedAsNotUtf8(cleaned)) {
    return;
  }
  if (!old_style_included_) {
    std::vector<UNICHAR_ID> encoding;
    // With "f" and "i" in the set, "fi" is spelled by them and gets no entry of its own. An
    // old-style set skips this test, so there it does get one.
    if (encode_string(cleaned.c_str(), true, &encoding, nullptr, nullptr)) {
      return; // Existing entries already spell it.
    }
  }
  // Taken before the slot is appended, when the size is still the index of the new slot.
  const UNICHAR_ID new_id = size();
  unichars.emplace_back();
  UNICHAR_SLOT &slot = unichars.back();
  const size_t copied = std::min(cleaned.size(), static_cast<size_t>(kMaxUnicharLen));
  memcpy(slot.representation, cleaned.data(), copied);
  slot.representation[copied] = '\0';
  if (cleaned.size() > static_cast<size_t>(kMaxUnicharLen)) {
    // The slot stays, without a trie entry, so later ids do not shift. Its
    // script id 0 must remain the null script even when it is the first
    // entry of the set. It keeps the whole text as its normalised form, so
    // that a saved set writes the text that makes it again.
    fprintf(stderr, "Utf8 buffer too big, size>%d for %s\n", kMaxUnicharLen, unichar_repr);
    // add_script gives id 0 to the first name in an empty table, and post_load_setup asserts that
    // the null script has that id.
    if (script_table.empty()) {
      add_script(null_script);
    }
    slot.properties.normed = cleaned;
    return;
  }
  set_script(new_id, null_script);
  CHAR_FRAGMENT *fragment = CHAR_FRAGMENT::parse_from_string(slot.representation);
  slot.properties.fragment = fragment;
  // A fragment takes the script of its whole character, but only if that character is already in
  // the set. Characters must therefore be inserted before their fragments, or the fragments keep
  // the null script.
  if (fragment != nullptr && contains_unichar(fragment->get_unichar())) {
    slot.properties.script_id = get_script(unichar_to_id(fragment->get_unichar()));
  }
  slot.properties.enabled = true;
  ids.insert(slot.representation, new_id);
}

// Adds the text with clean-up on if possible, and goes over to old style only when the text would
// otherwise be changed or left out. That switch affects the whole set, not just this entry.
void UNICHARSET::unichar_insert_compatible(const char *const unichar_repr) {
  if (unichar_repr == nullptr) {
    return;
  }
  const std::string cleaned = CleanupString(unichar_repr);
  // Refused once, and without switching the clean-up off for nothing.
  if (RefusedAsNotUtf8(unichar_repr)) {
    return;
  }
  // Clean-up would alter this text, for example turn the fi ligature into "fi", so only an
  // old-style insertion can keep it as given.
  if (cleaned != unichar_repr) {
    unichar_insert(unichar_repr, OldUncleanUnichars::kTrue);
    return;
  }
  const int old_size = size();
  unichar_insert(unichar_repr, OldUncleanUnichars::kFalse);
  // A text that is already an entry needs no old-style insertion; taking one
  // would switch the clean-up of every later lookup off for nothing.
  if (size() == old_size && unichar_repr[0] != '\0' &&
      !ids.contains(unichar_repr, static_cast<int>(strlen(unichar_repr)))) {
    // Reached when existing entries spell the text, such as "fi" after "f" and "i". The old-style
    // insertion omits that test and gives the text its own id.
    unichar_insert(unichar_repr, OldUncleanUnichars::kTrue);
  }
}

// The id must be valid. Finding the text is not enough: an over-long entry keeps only its first 30
// bytes, and another entry may have just those bytes as its text, so the id found is compared as
// well.
bool UNICHARSET::HasTrieEntry(UNICHAR_ID id) const {
  const char *text = unichars[id].representation;
  const int length = static_cast<int>(strlen(text));
  return ids.contains(text, length) && ids.unichar_to_id(text, length) == id;
}

// ---- Lookup.

UNICHAR_ID UNICHARSET::unichar_to_id(const char *const unichar_repr) const {
  if (unichar_repr == nullptr) {
    return INVALID_UNICHAR_ID;
  }
  const size_t length = strlen(unichar_repr);
  // A length above INT32_MAX is clamped, because converting it to int could give a negative
  // length, which the overload takes as no text.
  return unichar_to_id(
      unichar_repr, length > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(length));
}

UNICHAR_ID UNICHARSET::unichar_to_id(const char *const unichar_repr, int length) const {
  if (unichar_repr == nullptr || length <= 0) {
    return INVALID_UNICHAR_ID;
  }
  // The text gets the same treatment as at insertion, so with clean-up on the fi ligature finds an
  // entry "fi". In both branches reading ends at length or at a NUL.
  const std::string text = old_style_included_
                               ? std::string(unichar_repr, strnlen(unichar_repr, length))
                               : CleanupString(unichar_repr, length);
  const int text_length = static_cast<int>(text.size());
  if (!ids.contains(text.c_str(), text_length)) {
    return INVALID_UNICHAR_ID;
  }
  return ids.unichar_to_id(text.c_str(), text_length);
}

bool UNICHARSET::contains_unichar(const char *const unichar_repr) const {
  return unichar_to_id(unichar_repr) != INVALID_UNICHAR_ID;
}

bool UNICHARSET::contains_unichar(const char *const unichar_repr, int length) const {
  return unichar_to_id(unichar_repr, length) != INVALID_UNICHAR_ID;
}

const char *UNICHARSET::id_to_unichar(UNICHAR_ID id) const {
  if (id == INVALID_UNICHAR_ID) {
    return INVALID_UNICHAR;
  }
  ZORV_ASSERT_TEXT(contains_unichar_id(id), "static_cast<unsigned>(id) < this->size()");
  // Points into the slot itself. An insertion may move the slots and clear() destroys them, so the
  // pointer must not be kept across either.
  return unichars[id].representation;
}

const char *UNICHARSET::id_to_unichar_ext(UNICHAR_ID id) const {
  if (id == INVALID_UNICHAR_ID) {
    return INVALID_UNICHAR;
  }
  ZORV_ASSERT_TEXT(contains_unichar_id(id), "static_cast<unsigned>(id) < this->size()");
  const char *text = unichars[id].representation;
  // The second column of the table holds only private-use characters, so other texts need no
  // search. U+E003 comes back as "ct"; a private character that is not in the table is returned
  // unchanged.
  if (get_isprivate(id)) {
    for (int i = 0; kCustomLigatures[i][0] != nullptr; ++i) {
      if (strcmp(kCustomLigatures[i][1], text) == 0) {
        return kCustomLigatures[i][0];
      }
    }
  }
  return text;
}

bool UNICHARSET::eq(UNICHAR_ID unichar_id, const char *const unichar_repr) const {
  // The invalid id spells no entry, whatever its reported text.
  if (unichar_id == INVALID_UNICHAR_ID || unichar_repr == nullptr) {
    return false;
  }
  ZORV_ASSERT_TEXT(contains_unichar_id(unichar_id), "static_cast<unsigned>(id) < this->size()");
  // Compares the stored bytes without clean-up, unlike unichar_to_id: the fi ligature does not
  // equal an entry "fi" here.
  return strcmp(unichars[unichar_id].representation, unichar_repr) == 0;
}

// ---- Encoding.

int UNICHARSET::step(const char *str) const {
  if (str == nullptr) {
    return 0;
  }
  std::vector<UNICHAR_ID> encoding;
  std::vector<char> lengths;
  // The whole string is encoded, so the length of the first entry depends on what follows. With
  // entries "a", "ab" and "bc", "abc" splits into "a" and "bc" and gives 1, while "abd" gets
  // furthest with "ab" and gives 2.
  encode_string(str, true, &encoding, &lengths, nullptr);
  if (encoding.empty() || encoding[0] == INVALID_UNICHAR_ID) {
    return 0;
  }
  return lengths[0];
}

bool UNICHARSET::encodable_string(const char *str, unsigned *first_bad_position) const {
  std::vector<UNICHAR_ID> encoding;
  // On success the reported position is the length of the string; otherwise it is the furthest
  // byte that a split into entries reaches.
  return encode_string(str, true, &encoding, nullptr, first_bad_position);
}

// Runs the search below from str_pos until the string is used up. True means that entries cover
// all of it; a null or empty string counts as covered, with no ids. On failure the ids for the
// furthest prefix remain in encoding, followed, unless giving up, by INVALID_UNICHAR_ID for each
// skipped character and the ids after it.
bool UNICHARSET::encode_string(const char *str, bool give_up_on_failure,
                               std::vector<UNICHAR_ID> *encoding, std::vector<char> *lengths,
                               unsigned *encoded_length) const {
  encoding->clear();
  std::vector<UNICHAR_ID> working_encoding;
  std::vector<char> working_lengths;
  std::vector<char> best_lengths;
  const size_t full_length = str == nullptr ? 0 : strlen(str);
  // Texts of more than 2 GB are not strings anyone encodes; treat the rest as
  // not encodable rather than overflow the positions.
  const int str_length = full_length > static_cast<size_t>(INT32_MAX / 2)
                             ? INT32_MAX / 2
                             : static_cast<int>(full_length);
  // One flag for each byte position and one for the end. The flags last through all rounds, so a
  // position that led nowhere is not searched again.
  std::vector<bool> failed_positions(static_cast<size_t>(str_length) + 1, false);
  unsigned str_pos = 0;
  bool perfect = true;
  while (str_pos < static_cast<unsigned>(str_length)) {
    // str_pos is both the start of the search and its result: the search moves it to the furthest
    // position reached and stores the matching split in encoding and best_lengths.
    encode_string(str, static_cast<int>(str_pos), str_length, &working_encoding, &working_lengths,
                  &str_pos, encoding, &best_lengths, &failed_positions);
    if (str_pos < static_cast<unsigned>(str_length)) {
      perfect = false;
      if (give_up_on_failure) {
        break;
      }
      // Skips one character and goes on after it. With entries "a" and "b", "a?b" becomes the id
      // of "a", INVALID_UNICHAR_ID and the id of "b", with lengths 1, 1 and 1.
      int step = UNICHAR::utf8_step(str + str_pos);
      if (step == 0) {
        step = 1;
      }
      // A lead byte announcing more bytes than remain covers only the rest.
      if (static_cast<unsigned>(step) > static_cast<unsigned>(str_length) - str_pos) {
        step = static_cast<int>(static_cast<unsigned>(str_length) - str_pos);
      }
      encoding->push_back(INVALID_UNICHAR_ID);
      best_lengths.push_back(static_cast<char>(step));
      str_pos += step;
      // The search appends to the working vectors and copies them whole over the best ones. They
      // must start from all that is found so far, or the next round would drop the earlier ids.
      working_encoding = *encoding;
      working_lengths = best_lengths;
    }
  }
  if (lengths != nullptr) {
    *lengths = best_lengths;
  }
  if (encoded_length != nullptr) {
    *encoded_length = str_pos;
  }
  return perfect;
}

void UNICHARSET::encode_string(const char *str, int str_index, int str_length,
                               std::vector<UNICHAR_ID> *encoding, std::vector<char> *lengths,
                               unsigned *best_total_length, std::vector<UNICHAR_ID> *best_encoding,
                               std::vector<char> *best_lengths,
                               std::vector<bool> *failed_positions) const {
  // Depth-first search with an explicit stack, so that a long string cannot
  // exhaust the call stack. Each frame is one position of the current split
  // and the next entry length to try there.
  struct Frame {
    // Byte position in str where the entry tried by this frame starts.
    int index;
    // Length to try next. It is moved on before the position behind the entry is entered, so
    // returning to the frame continues with a longer entry.
    int length;
    // Number of ids chosen before this frame; backtracking cuts encoding and lengths to this size.
    size_t encoding_size;
  };
  std::vector<Frame> stack;
  // Arrives at a position: records the best split so far and, when the
  // position may lead further, opens a frame for it. True when it did.
  auto enter = [&](int index) {
    // Strictly greater, so among splits that reach equally far the first one found is kept.
    // Shorter entries are tried first.
    if (static_cast<unsigned>(index) > *best_total_length) {
      *best_total_length = index;
      *best_encoding = *encoding;
      if (best_lengths != nullptr) {
        *best_lengths = *lengths;
      }
    }
    // A position searched before cannot reach beyond the best already
    // recorded, which is at least as far as anything reachable from it.
    if (index == str_length || (*failed_positions)[index]) {
      return false;
    }
    // No entry shorter than this can match here, so the trial lengths start with it. 0 means that
    // no entry starts at this position.
    const int length = ids.minmatch(str + index);
    if (length == 0) {
      (*failed_positions)[index] = true;
      return false;
    }
    stack.push_back({index, length, encoding->size()});
    return true;
  };
  enter(str_index);
  while (!stack.empty()) {
    Frame &frame = stack.back();
    if (frame.length > kMaxUnicharLen || frame.index + frame.length > str_length) {
      // Every entry starting here was tried without covering the string.
      (*failed_positions)[frame.index] = true;
      stack.pop_back();
      // Removes the id that the parent frame added to get to the abandoned position, before the
      // parent tries its next length.
      if (!stack.empty()) {
        encoding->resize(stack.back().encoding_size);
        lengths->resize(stack.back().encoding_size);
      }
      continue;
    }
    // Copied out because enter() may push a frame, which can move the stack's storage and leave
    // the reference frame dangling.
    const int index = frame.index;
    const int length = frame.length;
    const size_t encoding_size = frame.encoding_size;
    // Trial lengths grow by whole characters: after a 1-byte "a" followed by a 2-byte character,
    // the next length is 3. At the terminator the step is 1, which takes the length past the
    // string and ends the frame on its next turn.
    int step = UNICHAR::utf8_step(str + index + length);
    frame.length += step == 0 ? 1 : step;
    if (!ids.contains(str + index, length)) {
      continue;
    }
    encoding->push_back(ids.unichar_to_id(str + index, length));
    lengths->push_back(static_cast<char>(length));
    const bool opened = enter(index + length);
    if (*best_total_length == static_cast<unsigned>(str_length)) {
      return; // The first complete split wins.
    }
    // No frame was opened behind this entry, so its id is taken off at once. If one was opened,
    // the id stays until that frame is popped.
    if (!opened) {
      encoding->resize(encoding_size);
      lengths->resize(encoding_size);
    }
  }
}

// ---- Diagnostics.

std::string UNICHARSET::debug_utf8_str(const char *str) {
  if (str == nullptr) {
    return std::string();
  }
  // The text is followed by its code points in hexadecimal, each with a space after it: "fi" gives
  // "fi [66 69 ]".
  std::string result = str;
  result += " [";
  char hex[16];
  for (size_t i = 0; str[i] != '\0';) {
    int step = UNICHAR::utf8_step(str + i);
    if (step == 0) {
      // The byte is sign-extended, so 80 is printed as ffffff80, which sets a stray byte apart
      // from code point 80.
      snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(static_cast<signed char>(str[i])));
      step = 1;
    } else {
      UNICHAR ch(str + i, step);
      snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(ch.first_uni()));
      // A character cut short by the terminator must not carry the walk past
      // it.
      for (int k = 1; k < step; ++k) {
        if (str[i + k] == '\0') {
          step = k;
          break;
        }
      }
    }
    result += hex;
    result += ' ';
    i += step;
  }
  result += ']';
  return result;
}

std::string UNICHARSET::debug_str(UNICHAR_ID id) const {
  if (id == INVALID_UNICHAR_ID) {
    return INVALID_UNICHAR;
  }
  const UNICHAR_ID unichar_id = id;
  ASSERT_HOST(contains_unichar_id(unichar_id));
  const CHAR_FRAGMENT *fragment = unichars[id].properties.fragment;
  // A fragment is shown in its own notation, without code points or property letters.
  if (fragment != nullptr) {
    return fragment->to_string();
  }
  std::string result = debug_utf8_str(unichars[id].representation);
  const UNICHAR_PROPERTIES &props = unichars[id].properties;
  // A lower-case "a" comes out as "a [61 ]a". The digit and punctuation marks are added
  // independently, so unlike get_chartype this can show several properties.
  if (props.isalpha) {
    if (props.islower) {
      result += "a";
    } else if (props.isupper) {
      result += "A";
    } else {
      result += "x";
    }
  }
  if (props.isdigit) {
    result += "0";
  }
  if (props.ispunctuation) {
    result += "p";
  }
  return result;
}

// ---- Properties.

void UNICHARSET::set_top_bottom(UNICHAR_ID unichar_id, int min_bottom, int max_bottom, int min_top,
                                int max_top) {
  // Values outside a byte go to the nearest end: -5 becomes 0 and 300 becomes 255, where a bare
  // conversion would turn 300 into 44.
  auto clip = [](int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : (value > UINT8_MAX ? UINT8_MAX : value));
  };
  UNICHAR_PROPERTIES &props = mutable_props(unichar_id);
  props.min_bottom = clip(min_bottom);
  props.max_bottom = clip(max_bottom);
  props.min_top = clip(min_top);
  props.max_top = clip(max_top);
}

void UNICHARSET::set_normed_ids(UNICHAR_ID unichar_id) {
  UNICHAR_PROPERTIES &props = mutable_props(unichar_id);
  props.normed_ids.clear();
  // The space entry stands for itself, whatever its normalised text says.
  if (unichar_id == UNICHAR_SPACE && unichars[unichar_id].representation[0] == ' ') {
    props.normed_ids.push_back(UNICHAR_SPACE);
  } else if (!encode_string(props.normed.c_str(), true, &props.normed_ids, nullptr, nullptr)) {
    // A failed encoding leaves the ids of the prefix that could be encoded. They are dropped, and
    // the entry becomes its own normalised form.
    props.normed_ids.clear();
    props.normed_ids.push_back(unichar_id);
  }
}

bool UNICHARSET::has_special_codes() const {
  // The size is tested first, so a cleared or short set is not indexed out of range. Only the last
  // special code is checked; its slot must hold both the exact text and a parsed fragment.
  return unichars.size() > UNICHAR_BROKEN &&
         unichars[UNICHAR_BROKEN].properties.fragment != nullptr &&
         strcmp(unichars[UNICHAR_BROKEN].representation, kSpecialUnicharCodes[UNICHAR_BROKEN]) == 0;
}

unsigned int UNICHARSET::get_properties(UNICHAR_ID id) const {
  unsigned int properties = 0;
  if (id == INVALID_UNICHAR_ID) {
    return properties;
  }
  if (get_isalpha(id)) {
    properties |= kAlphaBit;
  }
  if (get_islower(id)) {
    properties |= kLowerBit;
  }
  if (get_isupper(id)) {
    properties |= kUpperBit;
  }
  if (get_isdigit(id)) {
    properties |= kDigitBit;
  }
  if (get_ispunctuation(id)) {
    properties |= kPunctuationBit;
  }
  return properties;
}

char UNICHARSET::get_chartype(UNICHAR_ID id) const {
  if (id == INVALID_UNICHAR_ID) {
    return 0;
  }
  // The first match decides, so case is tested before isalpha: a letter with both isupper and
  // isalpha gives 'A', and 'x' is left for letters without case.
  if (get_isupper(id)) {
    return 'A';
  }
  if (get_islower(id)) {
    return 'a';
  }
  if (get_isalpha(id)) {
    return 'x';
  }
  if (get_isdigit(id)) {
    return '0';
  }
  if (get_ispunctuation(id)) {
    return 'p';
  }
  return 0;
}

bool UNICHARSET::get_isprivate(UNICHAR_ID unichar_id) const {
  UNICHAR uc(id_to_unichar(unichar_id), -1);
  const int uni = uc.first_uni();
  // The range is the private-use area of the basic plane, and only the first character of the text
  // counts. For INVALID_UNICHAR_ID the text starts with an underscore, so the answer is false.
  return uni >= 0xE000 && uni <= 0xF8FF;
}

bool UNICHARSET::SizesDistinct(UNICHAR_ID id1, UNICHAR_ID id2) const {
  int min_bottom1, max_bottom1, min_top1, max_top1;
  int min_bottom2, max_bottom2, min_top2, max_top2;
  get_top_bottom(id1, &min_bottom1, &max_bottom1, &min_top1, &max_top1);
  get_top_bottom(id2, &min_bottom2, &max_bottom2, &min_top2, &max_top2);
  // Only the top ranges decide. They are distinct when they do not overlap or merely touch: 100 to
  // 150 and 150 to 200 give 150 >= 150, true; 100 to 160 and 150 to 200 give 150 >= 160, false.
  return std::max(min_top1, min_top2) >= std::min(max_top1, max_top2);
}

bool UNICHARSET::major_right_to_left() const {
  int ltr_count = 0;
  int rtl_count = 0;
  for (const UNICHAR_SLOT &slot : unichars) {
    const Direction dir = slot.properties.direction;
    if (dir == U_LEFT_TO_RIGHT) {
      ++ltr_count;
    }
    if (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC || dir == U_ARABIC_NUMBER) {
      ++rtl_count;
    }
  }
  // Entries of other directions count for neither side. A tie, the empty set included, is not
  // right-to-left. Entries whose direction was never set count as left-to-right, the value Init
  // gives.
  return rtl_count > ltr_count;
}

bool UNICHARSET::AnyRepeatedUnicodes() const {
  const int start_id = has_special_codes() ? SPECIAL_UNICHAR_CODES_COUNT : 0;
  for (int id = start_id; id < size(); ++id) {
    const std::vector<int32_t> unicodes = UNICHAR::UTF8ToUTF32(get_normed_unichar(id).c_str());
    // Compares neighbours only, so "aba" has no repeat. A normalised text that is not UTF-8
    // decodes to an empty list and is passed over.
    for (size_t u = 1; u < unicodes.size(); ++u) {
      if (unicodes[u - 1] == unicodes[u]) {
        return true;
      }
    }
  }
  return false;
}

bool UNICHARSET::IsSpaceDelimited(UNICHAR_ID unichar_id) const {
  if (unichar_id == INVALID_UNICHAR_ID) {
    return true;
  }
  const int script_id = get_script(unichar_id);
  // A script id of 0 is the null script, or the id recorded for a script
  // the set does not have: it names none of the five.
  if (script_id == null_sid_) {
    return true;
  }
  return script_id != han_sid_ && script_id != thai_sid_ && script_id != hangul_sid_ &&
         script_id != hiragana_sid_ && script_id != katakana_sid_;
}

void UNICHARSET::set_black_and_whitelist(const char *blacklist, const char *whitelist,
                                         const char *unblacklist) {
  // A missing or empty whitelist means no restriction, so every entry starts enabled. The lists
  // are then applied as whitelist, blacklist, unblacklist, and the later one wins for an entry
  // named twice.
  const bool def_enabled = whitelist == nullptr || whitelist[0] == '\0';
  for (UNICHAR_SLOT &slot : unichars) {
    slot.properties.enabled = def_enabled;
  }
  std::vector<UNICHAR_ID> encoding;
  auto set_listed = [&](const char *list, bool value) {
    // Does not give up on failure, so a character the set lacks does not cut off the rest of the
    // list. The list is split into entries, shorter ones first: where "f", "i" and "fi" all exist,
    // "fi" names the first two.
    encode_string(list, false, &encoding, nullptr, nullptr);
    for (UNICHAR_ID id : encoding) {
      if (id != INVALID_UNICHAR_ID) {
        unichars[id].properties.enabled = value;
      }
    }
  };
  if (!def_enabled) {
    set_listed(whitelist, true);
  }
  if (blacklist != nullptr && blacklist[0] != '\0') {
    set_listed(blacklist, false);
  }
  if (unblacklist != nullptr && unblacklist[0] != '\0') {
    set_listed(unblacklist, true);
  }
}

// Recomputes what is derived from the entries: the size and case flags, the normalised ids, the
// script ids and the default script. Run it again after changing entries, properties or scripts,
// as insertion does not update these.
void UNICHARSET::post_load_setup() {
  top_bottom_set_ = false;
  int net_case_alphas = 0;
  int x_height_alphas = 0;
  int cap_height_alphas = 0;
  for (int id = 0; id < size(); ++id) {
    const UNICHAR_PROPERTIES &props = unichars[id].properties;
    if (props.min_top > 0) {
      top_bottom_set_ = true;
    }
    if (props.isalpha) {
      // Letters with case count up and those without count down, so the sum is positive only when
      // cased letters are the majority.
      if (props.islower || props.isupper) {
        ++net_case_alphas;
      } else {
        --net_case_alphas;
      }
      // Both ends of the top range must lie on the same side of the threshold. A range across it,
      // such as the open range 0 to 255, counts for neither kind.
      if (props.min_top < kMeanlineThreshold && props.max_top < kMeanlineThreshold) {
        ++x_height_alphas;
      } else if (props.min_top > kMeanlineThreshold && props.max_top > kMeanlineThreshold) {
        ++cap_height_alphas;
      }
    }
    set_normed_ids(id);
  }
  script_has_upper_lower_ = net_case_alphas > 0;
  // Without case, both kinds of letter must be present in fair numbers. With 10 x-height and 30
  // cap-height letters, 10 > 7.5 and 30 > 0.5 hold; with 10 and 0, 0 > 0.5 fails.
  script_has_xheight_ =
      script_has_upper_lower_ || (x_height_alphas > cap_height_alphas * kMinXHeightFraction &&
                                  cap_height_alphas > x_height_alphas * kMinCapHeightFraction);

  null_sid_ = get_script_id_from_name(null_script);
  // The lookup also answers 0 for a missing name, so this fails only when the null script is
  // stored at another position.
  ASSERT_HOST(null_sid_ == 0);
  common_sid_ = get_script_id_from_name("Common");
  latin_sid_ = get_script_id_from_name("Latin");
  cyrillic_sid_ = get_script_id_from_name("Cyrillic");
  greek_sid_ = get_script_id_from_name("Greek");
  han_sid_ = get_script_id_from_name("Han");
  hiragana_sid_ = get_script_id_from_name("Hiragana");
  katakana_sid_ = get_script_id_from_name("Katakana");
  thai_sid_ = get_script_id_from_name("Thai");
  hangul_sid_ = get_script_id_from_name("Hangul");

  // The script with the most letters, apart from Common; ties keep the
  // lower id.
  std::vector<int> script_counts(script_table.size(), 0);
  for (const UNICHAR_SLOT &slot : unichars) {
    // Ids outside the table are left out, as they would index past the counts.
    if (slot.properties.isalpha && slot.properties.script_id >= 0 &&
        static_cast<size_t>(slot.properties.script_id) < script_counts.size()) {
      ++script_counts[slot.properties.script_id];
    }
  }
  // The null script is the first candidate, so another must have strictly more letters to replace
  // it. With counts null 5, Common 40, Latin 30 and Greek 30, in that order, the result is Latin.
  default_sid_ = 0;
  for (size_t s = 1; s < script_counts.size(); ++s) {
    if (script_counts[s] > script_counts[default_sid_] && static_cast<int>(s) != common_sid_) {
      default_sid_ = static_cast<int>(s);
    }
  }
}

// ---- Scripts.

int UNICHARSET::add_script(const char *script) {
  // Names are kept once, and an id is the position in the table. Since names are only appended,
  // ids stay the same until clear().
  for (size_t i = 0; i < script_table.size(); ++i) {
    if (script_table[i] == script) {
      return static_cast<int>(i);
    }
  }
  script_table.emplace_back(script);
  return static_cast<int>(script_table.size()) - 1;
}

int UNICHARSET::get_script_id_from_name(const char *script_name) const {
  for (size_t i = 0; i < script_table.size(); ++i) {
    if (script_table[i] == script_name) {
      return static_cast<int>(i);
    }
  }
  // An unknown name gives the same answer as the null script, so callers cannot tell the two apart
  // from the id alone.
  return 0;
}

const char *UNICHARSET::get_script_from_script_id(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= script_table.size()) {
    return null_script;
  }
  // The pointer belongs to the string in the table; adding a script may move the strings, so it
  // must not be kept across that.
  return script_table[id].c_str();
}

} // namespace zorvangel
