/*
 * Builds, stores and looks up short code sequences for the entries of a character set.
 * ComputeEncoding, SetupPassThrough, SetupDirect or DeSerialize fills encoder, the one table that
 * is saved. code_range and the decoding maps are derived from it, so a change of codes must be
 * followed by ComputeCodeRange and then SetupDecoder, which sizes its start-code table from
 * code_range. EncodeUnichar reads encoder by id, and DecodeUnichar goes back through the decoder
 * map.
 */
#include "unicharcompress.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "serialis.h"
#include "tprintf.h"
#include "unichar.h"
#include "unicharset.h"

namespace zorvangel {

namespace {

// Stored counts above this are taken for damage.
const uint32_t kMaxStoredEntries = 50000000;
// Han radical numbers are combined into a pre-hash in this base.
const int kRadicalBase = 29;
// Jamo counts of precomposed Hangul.
const int kLeadingJamos = 19;
const int kVowelJamos = 21;
const int kTrailingJamos = 28;
const int kFirstHangul = 0xAC00;
const int kNumHangul = kLeadingJamos * kVowelJamos * kTrailingJamos;

void AddUnique(std::vector<int> *list, int value) {
  if (std::find(list->begin(), list->end(), value) == list->end()) {
    list->push_back(value);
  }
}

// A whole decimal integer, nothing left over, inside int range.
bool ParseWholeInt(const std::string &piece, int *value) {
  const char *text = piece.c_str();
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  long number = strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

} // namespace

bool RecodedCharID::Serialize(TFile *fp) const {
  return fp->Serialize(&marker) && fp->Serialize(&length) && fp->Serialize(codes, length);
}

bool RecodedCharID::DeSerialize(TFile *fp) {
  if (!fp->DeSerialize(&marker) || !fp->DeSerialize(&length)) {
    return false;
  }
  // The length is checked before the codes are read, since a larger one would write past the
  // array.
  if (length < 0 || length > kMaxCodeLength) {
    length = 0;
    return false;
  }
  return fp->DeSerialize(codes, length);
}

// Leading, trailing and repeated delimiters leave nothing behind: "a  b " split at spaces gives
// "a" and "b". ComputeEncoding relies on this when it looks at the first character of a line.
std::vector<std::string> split(const std::string &text, char delimiter) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(delimiter, start);
    if (end == std::string::npos) {
      end = text.size();
    }
    if (end > start) {
      pieces.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return pieces;
}

UnicharCompress::UnicharCompress() : code_range(0) {}

UnicharCompress::UnicharCompress(const UnicharCompress &src) : code_range(0) {
  *this = src;
}

UnicharCompress::~UnicharCompress() {
  Cleanup();
}

UnicharCompress &UnicharCompress::operator=(const UnicharCompress &src) {
  if (this != &src) {
    // The decoding maps hold unique_ptr values and cannot be copied, so they are emptied here and
    // rebuilt from the copied encoder. code_range has to be set before SetupDecoder reads it.
    Cleanup();
    encoder = src.encoder;
    code_range = src.code_range;
    SetupDecoder();
  }
  return *this;
}

bool UnicharCompress::ComputeEncoding(const UNICHARSET &unicharset, int null_id,
                                      std::string *radical_stroke_table) {
  // Parse the whole table first so that a bad one leaves the recoder as it was.
  std::unordered_map<int, std::vector<int>> radicals;
  if (radical_stroke_table != nullptr) {
    std::vector<std::string> lines = split(*radical_stroke_table, '\n');
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string &line = lines[k];
      if (line[0] == '#') {
        continue;
      }
      std::vector<std::string> pieces = split(line, ' ');
      std::vector<int> numbers;
      bool good = pieces.size() >= 2;
      for (size_t p = 0; good && p < pieces.size(); ++p) {
        int number = 0;
        good = ParseWholeInt(pieces[p], &number);
        numbers.push_back(number);
      }
      if (!good) {
        tprintf("Invalid format in radical table at line %d: %s\n", static_cast<int>(k),
                line.c_str());
        return false;
      }
      // The first number is the code point and the rest are its radical codes: "19968 1 0" stores
      // {1, 0} under 19968. A second line for the same code point replaces the first.
      radicals[numbers[0]] = std::vector<int>(numbers.begin() + 1, numbers.end());
    }
  }
  // The space always takes code 0; a space anywhere but at entry 0 would
  // share that code with entry 0, and the two would decode as one.
  if (unicharset.size() > 0 &&
      strcmp(unicharset.id_to_unichar(UNICHARSET::UNICHAR_SPACE), " ") != 0) {
    tprintf("Character set entry 0 is \"%s\", not the space: it cannot be encoded\n",
            unicharset.id_to_unichar(UNICHARSET::UNICHAR_SPACE));
    return false;
  }
  // Text that is not UTF-8 would take the code of no character, or another
  // entry's.
  for (int u = 0; u < unicharset.size(); ++u) {
    const char *text = unicharset.id_to_unichar(u);
    if (!UNICHAR::IsValidUTF8(UNICHARSET::CleanupString(text))) {
      tprintf("Character set entry %d is not UTF-8 (the bytes %s): it cannot be encoded\n", u,
              UNICHAR::BytesAsHex(text).c_str());
      return false;
    }
  }
  // The checks above fail with the old encoding intact; from here on it is gone.
  encoder.clear();
  UNICHARSET direct_set;
  direct_set.clear();
  // Insertion order fixes the ids: the space gets 0 and "<nul>" gets 1, the value handed to
  // DefragmentCodeValues below.
  direct_set.unichar_insert(" ", OldUncleanUnichars::kTrue);
  if (null_id >= 0) {
    direct_set.unichar_insert("<nul>");
  }
  const int size = unicharset.size();
  const bool special = unicharset.has_special_codes();
  // Raw values are laid out in bands: direct codes from 0, jamo from size, radicals from size +
  // 68. With 100 entries the jamo start at 100 and the radicals at 168.
  const int hangul_offset = size;
  const int han_offset = hangul_offset + kLeadingJamos + kVowelJamos + kTrailingJamos;
  std::unordered_map<int, int> prehash_counts;
  // One extra round, with no text, gives the null character an entry of its own when its id is one
  // past the last character.
  for (int u = 0; u < size || (u == size && null_id == size); ++u) {
    RecodedCharID code;
    std::vector<int32_t> unicodes;
    if (u < size) {
      std::string cleaned = UNICHARSET::CleanupString(unicharset.id_to_unichar(u));
      unicodes = UNICHAR::UTF8ToUTF32(cleaned.c_str());
    }
    if (u < size && unicodes.size() == 1) {
      int unicode = unicodes[0];
      auto radical = radicals.find(unicode);
      int leading, vowel, trailing;
      if (radical != radicals.end()) {
        const std::vector<int> &list = radical->second;
        int count = static_cast<int>(list.size());
        int prehash = 0;
        // Folds the radicals into one number: {3, 4} gives 3 * 29 + 4 = 91. The unsigned
        // arithmetic lets a long list wrap without signed overflow.
        for (int r : list) {
          prehash = static_cast<int>(static_cast<uint32_t>(prehash) * kRadicalBase +
                                     static_cast<uint32_t>(r));
        }
        // The first character with a pre-hash uses its radicals as they are. Each later one needs
        // a slot for an extra code, so nine radicals fit only the first.
        int earlier = prehash_counts[prehash]++;
        if (count > RecodedCharID::kMaxCodeLength ||
            (earlier > 0 && count >= RecodedCharID::kMaxCodeLength)) {
          tprintf("Unichar %d=%s is too long to encode!!\n", u, unicharset.id_to_unichar(u));
          return false;
        }
        for (int j = 0; j < count; ++j) {
          code.SetCode(j, han_offset + list[j]);
        }
        if (earlier > 0) {
          // The second character with a given pre-hash ends in han_offset + 30 and the third in
          // han_offset + 31, which keeps characters with the same radicals apart.
          code.SetCode(count, han_offset + earlier + kRadicalBase);
        }
      } else if (DecomposeHangul(unicode, &leading, &vowel, &trailing)) {
        // A syllable takes three codes even when its trailing jamo is 0. With size 100 the three
        // parts start at 100, 119 and 140.
        code.SetCode(0, hangul_offset + leading);
        code.SetCode(1, hangul_offset + kLeadingJamos + vowel);
        code.SetCode(2, hangul_offset + kLeadingJamos + kVowelJamos + trailing);
      }
    }
    if (code.length == 0) {
      if (u == UNICHARSET::UNICHAR_SPACE) {
        code.SetCode(0, 0);
      } else if (u == null_id || (special && (u == UNICHARSET::UNICHAR_JOINED ||
                                              u == UNICHARSET::UNICHAR_BROKEN))) {
        // Without a null id the special entries have no code to take.
        if (null_id >= 0) {
          // Entries given the null code share one sequence, so the decoder map ends up with the
          // highest of their ids.
          code.SetCode(0, direct_set.unichar_to_id("<nul>"));
        }
      } else {
        for (int32_t unicode : unicodes) {
          if (code.length >= RecodedCharID::kMaxCodeLength) {
            tprintf("Unichar %d=%s is too long to encode!!\n", u, unicharset.id_to_unichar(u));
            return false;
          }
          // Codes go by code point, so text shared between entries shares codes: if "f" has 5 and
          // "i" has 6, an entry "fi" becomes 5,6.
          std::unique_ptr<char[]> utf8(UNICHAR(unicode).utf8_str());
          if (!direct_set.contains_unichar(utf8.get())) {
            direct_set.unichar_insert(utf8.get());
          }
          code.SetCode(code.length, direct_set.unichar_to_id(utf8.get()));
          // A code point found only inside longer entries adds a direct code without an entry of
          // its own; too many of them would outgrow the room allotted to direct codes.
          if (direct_set.size() > size + (special ? 0 : 1)) {
            tprintf("Code space expanded from original unicharset!!\n");
            return false;
          }
        }
      }
    }
    encoder.push_back(code);
  }
  // Give each code position its own range of values above the ones before.
  int offset = 0;
  for (int i = 0; i < RecodedCharID::kMaxCodeLength; ++i) {
    // Only values above han_offset raise the offset. If the largest radical code at position 0 is
    // 214, position 1 moves up by 215. When a position has none, the loop ends and later positions
    // stay unshifted.
    int largest = 0;
    // The extra null entry at index size can be left out: its single code sits at position 0,
    // where the offset is still 0.
    for (int u = 0; u < size; ++u) {
      RecodedCharID &code = encoder[u];
      if (code.length > i) {
        largest = std::max(largest, code.codes[i] - han_offset);
        code.codes[i] += offset;
      }
    }
    if (largest == 0) {
      break;
    }
    offset += largest + 1;
  }
  DefragmentCodeValues(null_id >= 0 ? 1 : -1);
  SetupDecoder();
  return true;
}

// Gives each value its own shift. With codes 0, 1, 3 and 6 in use and 1 as the null, 3 becomes 1,
// 6 becomes 2 and the null becomes 3. Equal codes stay equal and different ones stay different, so
// no two sequences merge.
void UnicharCompress::DefragmentCodeValues(int encoded_null) {
  ComputeCodeRange();
  const int range = code_range;
  if (range <= 0) {
    return;
  }
  std::vector<int> offsets(range, 0);
  for (const RecodedCharID &code : encoder) {
    for (int i = 0; i < code.length; ++i) {
      if (code.codes[i] >= 0) {
        offsets[code.codes[i]] = 1;
      }
    }
  }
  int shift = 0;
  // Each unused value, and the null, moves the values after it down by one. Until this loop
  // reaches a used value, its offsets slot is only a flag.
  for (int v = 0; v < range; ++v) {
    if (offsets[v] != 0 && v != encoded_null) {
      offsets[v] = shift;
    } else {
      --shift;
    }
  }
  // When a larger code is in use, this puts the null just above that code's new value: with range
  // 7 and a last shift of -4, the null at 1 gets 7 - 1 - 4 = 2 and becomes 3.
  if (encoded_null >= 0 && encoded_null < range) {
    offsets[encoded_null] = range - encoded_null + offsets[range - 1];
  }
  for (RecodedCharID &code : encoder) {
    for (int i = 0; i < code.length; ++i) {
      if (code.codes[i] >= 0) {
        code.codes[i] += offsets[code.codes[i]];
      }
    }
  }
  ComputeCodeRange();
}

void UnicharCompress::SetupPassThrough(const UNICHARSET &unicharset) {
  std::vector<RecodedCharID> codes;
  for (int u = 0; u < unicharset.size(); ++u) {
    RecodedCharID code;
    code.SetCode(0, u);
    codes.push_back(code);
  }
  // The added entry takes unicharset.size(), the first value that no character uses.
  if (!unicharset.has_special_codes()) {
    RecodedCharID code;
    code.SetCode(0, unicharset.size());
    codes.push_back(code);
  }
  SetupDirect(codes);
}

void UnicharCompress::SetupDirect(const std::vector<RecodedCharID> &codes) {
  encoder = codes;
  ComputeCodeRange();
  SetupDecoder();
}

void UnicharCompress::ComputeCodeRange() {
  // Wide enough that the largest int code cannot wrap the range round.
  int64_t largest = -1;
  for (const RecodedCharID &code : encoder) {
    for (int i = 0; i < code.length; ++i) {
      largest = std::max<int64_t>(largest, code.codes[i]);
    }
  }
  // An encoder without any codes leaves largest at -1, which gives a range of 0.
  code_range = static_cast<int>(std::min<int64_t>(largest + 1, INT_MAX));
}

// Besides the reverse map, this records what can follow each prefix. The sequence 5,7,9 puts 9 in
// final_codes under 5,7, then 7 in next_codes under 5, and 5 in next_codes under the empty prefix.
void UnicharCompress::SetupDecoder() {
  Cleanup();
  valid_start_codes.assign(std::max(code_range, 0), false);
  for (size_t c = 0; c < encoder.size(); ++c) {
    const RecodedCharID &code = encoder[c];
    decoder[code] = static_cast<int>(c);
    const int len = code.length;
    // An empty sequence starts nothing and extends no prefix.
    if (len == 0) {
      continue;
    }
    if (code.codes[0] >= 0 && code.codes[0] < code_range) {
      valid_start_codes[code.codes[0]] = true;
    }
    RecodedCharID prefix = code;
    prefix.ShortenTo(len - 1);
    auto final_it = final_codes.find(prefix);
    if (final_it != final_codes.end()) {
      // An earlier sequence created this prefix and recorded the path to it, so only the last code
      // can be new.
      AddUnique(final_it->second.get(), code.codes[len - 1]);
      continue;
    }
    final_codes[prefix] = std::make_unique<std::vector<int>>(1, code.codes[len - 1]);
    // Walks back to the empty prefix, stopping at the first one already known, because the shorter
    // ones were recorded when that one was created.
    for (int i = len - 2; i >= 0; --i) {
      prefix.ShortenTo(i);
      auto next_it = next_codes.find(prefix);
      if (next_it != next_codes.end()) {
        AddUnique(next_it->second.get(), code.codes[i]);
        break;
      }
      next_codes[prefix] = std::make_unique<std::vector<int>>(1, code.codes[i]);
    }
  }
}

void UnicharCompress::Cleanup() {
  decoder.clear();
  valid_start_codes.clear();
  next_codes.clear();
  final_codes.clear();
}

// An id of -1 arrives as the largest unsigned value and fails the size test. A result of 0 can
// also mean an entry with an empty sequence, and then code is overwritten.
int UnicharCompress::EncodeUnichar(unsigned unichar_id, RecodedCharID *code) const {
  if (unichar_id >= encoder.size()) {
    return 0;
  }
  *code = encoder[unichar_id];
  return code->length;
}

int UnicharCompress::DecodeUnichar(const RecodedCharID &code) const {
  // Hashing and comparing run over length unchecked, so a length beyond the array must not reach
  // the map. The empty sequence is refused even where the map holds one.
  if (code.length <= 0 || code.length > RecodedCharID::kMaxCodeLength) {
    return INVALID_UNICHAR_ID;
  }
  auto it = decoder.find(code);
  return it == decoder.end() ? INVALID_UNICHAR_ID : it->second;
}

bool UnicharCompress::Serialize(TFile *fp) const {
  uint32_t count = static_cast<uint32_t>(encoder.size());
  if (!fp->Serialize(&count)) {
    return false;
  }
  for (const RecodedCharID &code : encoder) {
    if (!code.Serialize(fp)) {
      return false;
    }
  }
  return true;
}

bool UnicharCompress::DeSerialize(TFile *fp) {
  uint32_t count;
  if (!fp->DeSerialize(&count)) {
    tprintf("Recoder is truncated before its entry count\n");
    return false;
  }
  if (count > kMaxStoredEntries) {
    tprintf("Recoder entry count %u is too large\n", count);
    return false;
  }
  // Grow as records arrive so that a damaged count cannot claim memory the
  // data does not back.
  encoder.clear();
  for (uint32_t i = 0; i < count; ++i) {
    RecodedCharID code;
    if (!code.DeSerialize(fp)) {
      tprintf("Recoder entry %u of %u is damaged or truncated\n", i, count);
      return false;
    }
    // Codes index network outputs; none can be negative or as large as a
    // count the loaders refuse.
    for (int c = 0; c < code.length; ++c) {
      if (code(c) < 0) {
        tprintf("Recoder entry %u has the negative code %d\n", i, code(c));
        return false;
      }
      if (static_cast<uint32_t>(code(c)) >= kMaxStoredEntries) {
        tprintf("Recoder entry %u has the code %d, above the limit of %u\n", i, code(c),
                kMaxStoredEntries);
        return false;
      }
    }
    encoder.push_back(code);
  }
  ComputeCodeRange();
  SetupDecoder();
  return true;
}

std::string UnicharCompress::GetEncodingAsString(const UNICHARSET &unicharset) const {
  std::string encoding;
  for (size_t c = 0; c < encoder.size(); ++c) {
    const RecodedCharID &code = encoder[c];
    // Where joined and broken both carry the null code, the repeat is left out so that the code is
    // listed once.
    if ((c == UNICHARSET::UNICHAR_JOINED || c == UNICHARSET::UNICHAR_BROKEN) &&
        code == encoder[c - 1]) {
      continue;
    }
    encoding += std::to_string(code.codes[0]);
    for (int i = 1; i < code.length; ++i) {
      encoding += ",";
      encoding += std::to_string(code.codes[i]);
    }
    encoding += "\t";
    if (c >= static_cast<size_t>(unicharset.size()) ||
        ((c == UNICHARSET::UNICHAR_JOINED || c == UNICHARSET::UNICHAR_BROKEN) &&
         unicharset.has_special_codes())) {
      encoding += "<nul>";
    } else {
      encoding += unicharset.id_to_unichar(static_cast<int>(c));
    }
    encoding += "\n";
  }
  return encoding;
}

bool UnicharCompress::DecomposeHangul(int unicode, int *leading, int *vowel, int *trailing) {
  if (unicode < kFirstHangul) {
    return false;
  }
  int offset = unicode - kFirstHangul;
  if (offset >= kNumHangul) {
    return false;
  }
  // For 0xD55C the offset is 10588 and per_leading is 588: leading is 18, the remaining 4 gives
  // vowel 0, and 10588 % 28 gives trailing 4.
  const int per_leading = kVowelJamos * kTrailingJamos;
  *leading = offset / per_leading;
  *vowel = (offset % per_leading) / kTrailingJamos;
  *trailing = offset % kTrailingJamos;
  return true;
}

} // namespace zorvangel
