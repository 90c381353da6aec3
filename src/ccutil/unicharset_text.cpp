// UNICHARSET members (unicharset.h): the text form.
// The text form of a UNICHARSET: a count line, then one line per entry in id
// order. Numbers are written and read in the classic "C" locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

#include "serialis.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

namespace {

// Lines are read through a buffer of this size; the rest of a longer line
// is discarded.
constexpr int kLineBufferSize = 256;
// Longest entry text taken from a line, and longest script name and
// normalised text. An entry text leaves room in the line buffer for a blank
// and the property field, so that whatever text a line gave can be written
// back on a line of its own.
constexpr size_t kMaxEntryToken = kLineBufferSize - 3;
constexpr size_t kMaxNameToken = 62;
// Most levels of the text lookup map a stored set (with the ambiguities
// loaded into it) may make, 256 MB.
// Each byte of an entry's text may add a level of 2 KB, so that a set of
// many long, distinct texts would otherwise cost some 2,000 times its own
// size. Real sets come nowhere near: the eng and osd sets make about 20
// levels; every CJK ideograph from U+4E00 to U+9FFF with 5,000 clusters of
// up to 8 code points from nine Indic scripts, far more than any real set,
// make about 29,000, and even 5,000 random CJK words of 2 to 8 ideographs
// on top stay under 100,000. A loader stops while the map still has room
// for the texts it may add next, so the doubling level buffer stops at
// this power of two.
constexpr size_t kMapBufferLevels = size_t{1} << 17;

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Reads the fields of one line the way a classic-locale stream does: every
// field skips the blanks before it, and a field is stored only when it was
// read whole.
class LineScanner {
 public:
  explicit LineScanner(const char *line) : line_(line), end_(line + strlen(line)) {}

  const char *position() const { return pos_; }
  void set_position(const char *pos) { pos_ = pos; }

  // A run of at most max_len non-blank bytes; the rest of a longer run is
  // left for the next field.
  bool Token(size_t max_len, std::string *value) {
    SkipBlanks();
    const char *start = pos_;
    while (pos_ < end_ && !IsBlank(*pos_) && static_cast<size_t>(pos_ - start) < max_len) {
      ++pos_;
    }
    if (pos_ == start) {
      return false;
    }
    value->assign(start, pos_);
    return true;
  }

  bool Char(char *value) {
    SkipBlanks();
    if (pos_ >= end_) {
      return false;
    }
    *value = *pos_++;
    return true;
  }

  bool Comma() {
    char ch = 0;
    return Char(&ch) && ch == ',';
  }

  // A field ends at a blank or at the end of the line.
  bool AtFieldEnd() const { return pos_ >= end_ || IsBlank(*pos_); }

  bool Int(int *value) { return Integer(10, value); }
  // Hexadecimal, with an optional 0x prefix.
  bool Hex(unsigned *value) { return Integer(16, value); }

  // A decimal floating-point number (no infinities or NaNs, as a stream).
  bool Float(float *value) {
    SkipBlanks();
    const char *start = pos_;
    const char *digits = start;
    if (digits < end_ && (*digits == '+' || *digits == '-')) {
      ++digits;
    }
    const bool starts_number =
        digits < end_ &&
        ((*digits >= '0' && *digits <= '9') ||
         (*digits == '.' && digits + 1 < end_ && digits[1] >= '0' && digits[1] <= '9'));
    if (!starts_number) {
      return false;
    }
    float result = 0.0f;
    const char *first = *start == '+' ? digits : start;
    auto [ptr, ec] = std::from_chars(first, end_, result, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
      // A stream reads a number too small for a float as zero and fails
      // only on one too large; so does this reader.
      double wide = 0.0;
      auto [wide_ptr, wide_ec] = std::from_chars(first, end_, wide, std::chars_format::general);
      bool tiny = wide_ec == std::errc() ? std::fabs(wide) < 1.0 : NegativeExponent(first, ptr);
      if (!tiny) {
        return false;
      }
      result = std::signbit(wide) || *first == '-' ? -0.0f : 0.0f;
      if (wide_ec == std::errc()) {
        result = static_cast<float>(wide);
      }
    } else if (ec != std::errc()) {
      return false;
    }
    pos_ = ptr;
    *value = result;
    return true;
  }

 private:
  // Whether the number in [first, last) has an exponent below zero.
  static bool NegativeExponent(const char *first, const char *last) {
    for (const char *p = first; p + 1 < last; ++p) {
      if (*p == 'e' || *p == 'E') {
        return p[1] == '-';
      }
    }
    return false;
  }

  void SkipBlanks() {
    while (pos_ < end_ && IsBlank(*pos_)) {
      ++pos_;
    }
  }

  // A decimal number may carry a "+", a hexadecimal one a "0x" prefix.
  template <typename T>
  bool Integer(int base, T *value) {
    SkipBlanks();
    const char *start = pos_;
    if (base == 10 && end_ - start > 1 && *start == '+' && start[1] >= '0' && start[1] <= '9') {
      ++start;
    } else if (base == 16 && end_ - start > 2 && start[0] == '0' &&
               (start[1] == 'x' || start[1] == 'X')) {
      start += 2;
    }
    T result = 0;
    auto [ptr, ec] = std::from_chars(start, end_, result, base);
    if (ec != std::errc()) {
      return false;
    }
    pos_ = ptr;
    *value = result;
    return true;
  }

  const char *line_;
  const char *end_;
  const char *pos_ = line_;
};

// The fields of an entry line after its text and property bits.
struct EntryFields {
  int min_bottom = 0;
  int max_bottom = UINT8_MAX;
  int min_top = 0;
  int max_top = UINT8_MAX;
  float width = 0.0f;
  float width_sd = 0.0f;
  float bearing = 0.0f;
  float bearing_sd = 0.0f;
  float advance = 0.0f;
  float advance_sd = 0.0f;
  std::string script = UNICHARSET::null_script;
  int other_case = 0;
  int direction = 0;
  int mirror = 0;
  // Empty unless some attempt read it.
  std::string normed;
};

// The four ranges and, with_stats, the six statistics, joined by commas
// (blanks around a comma are allowed). The group ends at a blank or at the
// end of the line, so that a script name that begins like numbers is not
// taken for them.
bool ReadRanges(LineScanner &in, bool with_stats, EntryFields &f) {
  if (!(in.Int(&f.min_bottom) && in.Comma() && in.Int(&f.max_bottom) && in.Comma() &&
        in.Int(&f.min_top) && in.Comma() && in.Int(&f.max_top))) {
    return false;
  }
  if (with_stats &&
      !(in.Comma() && in.Float(&f.width) && in.Comma() && in.Float(&f.width_sd) && in.Comma() &&
        in.Float(&f.bearing) && in.Comma() && in.Float(&f.bearing_sd) && in.Comma() &&
        in.Float(&f.advance) && in.Comma() && in.Float(&f.advance_sd))) {
    return false;
  }
  return in.AtFieldEnd();
}

// The forms of the fields after the property bits, longest first: how many
// range and statistics numbers, how many ids after the script name
// (other_case, or other_case, direction and mirror), and the normed text.
struct EntryForm {
  int numbers; // 10, 4 or 0
  int ids;     // 3 or 1
  bool normed;
};
constexpr EntryForm kEntryForms[] = {
    {10, 3, true}, {10, 3, false}, {4, 3, false}, {4, 1, false}, {0, 1, false}};

// Tries the full form and the older, shorter ones in turn, each from the
// given position and from the defaults in f; the first that reads all its
// fields is taken. A rejected form leaves nothing behind. When none fits,
// the script name alone is read.
void ReadEntryFields(LineScanner &in, EntryFields &f) {
  const char *start = in.position();
  for (const EntryForm &form : kEntryForms) {
    in.set_position(start);
    EntryFields attempt = f;
    if ((form.numbers == 0 || ReadRanges(in, form.numbers == 10, attempt)) &&
        in.Token(kMaxNameToken, &attempt.script) && in.Int(&attempt.other_case) &&
        (form.ids == 1 || (in.Int(&attempt.direction) && in.Int(&attempt.mirror))) &&
        (!form.normed || in.Token(kMaxNameToken, &attempt.normed))) {
      f = std::move(attempt);
      return;
    }
  }
  in.set_position(start);
  in.Token(kMaxNameToken, &f.script);
}

// Reads the next line into buffer (kLineBufferSize bytes). The rest of a line
// too long for the buffer is read and dropped, so that its tail is not taken
// for the next line. False at the end of the data.
bool ReadLine(const std::function<char *(char *, int)> &fgets_cb, char *buffer) {
  // A byte after the last one fgets may write: it is overwritten by the
  // terminator only when the buffer was filled up.
  buffer[kLineBufferSize - 1] = 'x';
  if (fgets_cb(buffer, kLineBufferSize) == nullptr) {
    return false;
  }
  bool cut = buffer[kLineBufferSize - 1] == '\0' && buffer[kLineBufferSize - 2] != '\n';
  while (cut) {
    char rest[kLineBufferSize];
    rest[kLineBufferSize - 1] = 'x';
    if (fgets_cb(rest, kLineBufferSize) == nullptr) {
      break;
    }
    cut = rest[kLineBufferSize - 1] == '\0' && rest[kLineBufferSize - 2] != '\n';
  }
  return true;
}

// False, with a message, when a text field of entry line is not UTF-8: it
// would decode as no character, or as another entry's.
bool IsUtf8Field(int line, const std::string &field) {
  if (UNICHAR::IsValidUTF8(field)) {
    return true;
  }
  tprintf("Error: character set entry %d is not UTF-8 (the bytes %s)\n", line,
          UNICHAR::BytesAsHex(field).c_str());
  return false;
}

// At most max_len bytes of the UTF-8 text, cut where a character starts.
std::string WholeCharactersWithin(const std::string &text, size_t max_len) {
  size_t cut = std::min(text.size(), max_len);
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return text.substr(0, cut);
}

} // namespace

bool UNICHARSET::save_to_string(std::string &str) const {
  str = std::to_string(unichars.size()) + "\n";
  for (int id = 0; id < size(); ++id) {
    const UNICHAR_PROPERTIES &props = unichars[id].properties;
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    // An over-long text's placeholder is written with its whole text (as
    // far as a line can carry it), which reads back as the same placeholder.
    std::string text = id_to_unichar(id);
    if (!HasTrieEntry(id) && props.normed.size() > text.size()) {
      text = WholeCharactersWithin(props.normed, kMaxEntryToken);
    }
    if (text == " ") {
      stream << "NULL " << std::hex << get_properties(id) << std::dec << ' '
             << get_script_from_script_id(props.script_id) << ' ' << props.other_case << '\n';
    } else {
      stream << text << ' ' << std::hex << get_properties(id) << std::dec << ' '
             << static_cast<int>(props.min_bottom) << ',' << static_cast<int>(props.max_bottom)
             << ',' << static_cast<int>(props.min_top) << ',' << static_cast<int>(props.max_top)
             << ',' << props.width << ',' << props.width_sd << ',' << props.bearing << ','
             << props.bearing_sd << ',' << props.advance << ',' << props.advance_sd << ' '
             << get_script_from_script_id(props.script_id) << ' ' << props.other_case << ' '
             << static_cast<int>(props.direction) << ' ' << props.mirror << ' '
             << (props.normed.empty() ? text : props.normed) << "\t# " << debug_str(id) << '\n';
    }
    str += stream.str();
  }
  return true;
}

bool UNICHARSET::load_via_fgets(const std::function<char *(char *, int)> &fgets_cb,
                                bool skip_fragments) {
  clear();
  char buffer[kLineBufferSize];
  if (!ReadLine(fgets_cb, buffer)) {
    tprintf("Error: character set text is empty\n");
    return false;
  }
  const char *count_start = buffer;
  while (IsBlank(*count_start)) {
    ++count_start;
  }
  int64_t count = 0;
  const char *count_end = buffer + strlen(buffer);
  if (count_start < count_end && *count_start == '+') {
    ++count_start;
  }
  const std::errc count_error = std::from_chars(count_start, count_end, count, 10).ec;
  if (count_error != std::errc() && count_error != std::errc::result_out_of_range) {
    tprintf("Error: character set has no entry count\n");
    return false;
  }
  if (count_error == std::errc::result_out_of_range ||
      count > static_cast<int64_t>(kMaxSerializedCount)) {
    tprintf("Error: character set count is above the limit of %u entries\n", kMaxSerializedCount);
    return false;
  }
  if (count < 1) {
    post_load_setup();
    return true;
  }
  const int unicharset_size = static_cast<int>(count);
  for (int line = 0; line < unicharset_size; ++line) {
    if (!ReadLine(fgets_cb, buffer)) {
      tprintf("Error: character set ends after %d of its %d entries\n", line, unicharset_size);
      ClampStoredIds();
      return false;
    }
    LineScanner in(buffer);
    std::string text;
    unsigned properties = 0;
    if (!in.Token(kMaxEntryToken, &text) || !in.Hex(&properties)) {
      tprintf("%s:%d failed\n", __FILE__, __LINE__);
      ClampStoredIds();
      return false;
    }
    EntryFields f;
    f.other_case = unicharset_size;
    f.mirror = unicharset_size;
    ReadEntryFields(in, f);
    if (!IsUtf8Field(line, text)) {
      ClampStoredIds();
      return false;
    }

    if (skip_fragments) {
      CHAR_FRAGMENT *fragment = CHAR_FRAGMENT::parse_from_string(text.c_str());
      const bool several_pieces = fragment != nullptr && fragment->get_total() > 1;
      delete fragment;
      if (several_pieces) {
        continue;
      }
    }
    const int old_size = size();
    if (text == "NULL") {
      unichar_insert(" ");
    } else {
      unichar_insert_compatible(text.c_str());
    }
    if (!map_has_room(1)) {
      tprintf("Error: character set entry %d takes its lookup map past the limit of %zu MB\n", line,
              map_limit_mb());
      ClampStoredIds();
      return false;
    }
    // A line whose text repeats an entry (or that otherwise adds none) has
    // no entry of its own to describe.
    if (size() != old_size + 1) {
      continue;
    }
    const UNICHAR_ID id = old_size;
    // The placeholder of an over-long text keeps what insertion gave it:
    // default properties, not enabled, and the whole text as its normalised
    // form, which the writer writes back in place of the cut text.
    if (!HasTrieEntry(id)) {
      continue;
    }
    if (!IsUtf8Field(line, f.normed)) {
      ClampStoredIds();
      return false;
    }
    set_isalpha(id, (properties & kAlphaBit) != 0);
    set_islower(id, (properties & kLowerBit) != 0);
    set_isupper(id, (properties & kUpperBit) != 0);
    set_isdigit(id, (properties & kDigitBit) != 0);
    set_ispunctuation(id, (properties & kPunctuationBit) != 0);
    set_isngram(id, false);
    set_script(id, f.script.c_str());
    unichars[id].properties.enabled = true;
    set_top_bottom(id, f.min_bottom, f.max_bottom, f.min_top, f.max_top);
    set_width_stats(id, f.width, f.width_sd);
    set_bearing_stats(id, f.bearing, f.bearing_sd);
    set_advance_stats(id, f.advance, f.advance_sd);
    set_direction(id, static_cast<Direction>(f.direction));
    // Ids outside the file's entries name nothing: the entry's own id stands
    // for "none". -1 is kept.
    auto stored_id = [&](int value) {
      return value >= INVALID_UNICHAR_ID && value < unicharset_size ? value : id;
    };
    set_other_case(id, stored_id(f.other_case));
    set_mirror(id, stored_id(f.mirror));
    set_normed(id, f.normed.empty() ? text.c_str() : f.normed.c_str());
  }
  ClampStoredIds();
  post_load_setup();
  return true;
}

bool UNICHARSET::map_has_room(int texts) const {
  return ids.level_count() + static_cast<size_t>(texts) * kMaxUnicharLen <= kMapBufferLevels;
}

size_t UNICHARSET::map_limit_mb() {
  return kMapBufferLevels * UNICHARMAP::kLevelBytes >> 20;
}

void UNICHARSET::ClampStoredIds() {
  for (int id = 0; id < size(); ++id) {
    UNICHAR_PROPERTIES &props = unichars[id].properties;
    if (props.other_case != INVALID_UNICHAR_ID && !contains_unichar_id(props.other_case)) {
      props.other_case = id;
    }
    if (props.mirror != INVALID_UNICHAR_ID && !contains_unichar_id(props.mirror)) {
      props.mirror = id;
    }
  }
}

bool UNICHARSET::load_from_file(TFile *file, bool skip_fragments) {
  if (file == nullptr) {
    tprintf("Error: no file to read the character set from\n");
    return false;
  }
  return load_via_fgets([file](char *buffer, int size) { return file->FGets(buffer, size); },
                        skip_fragments);
}

bool UNICHARSET::load_from_file(FILE *file, bool skip_fragments) {
  if (file == nullptr) {
    tprintf("Error: no file to read the character set from\n");
    return false;
  }
  LocalFilePointer lfp(file);
  return load_via_fgets([&lfp](char *buffer, int size) { return lfp.fgets(buffer, size); },
                        skip_fragments);
}

} // namespace zorvangel
