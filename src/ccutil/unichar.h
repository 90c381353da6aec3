// UNICHAR: the UTF-8 text of one character-set entry, held inline, and the
// engine's UTF-8 primitives (sequence lengths, decoding, encoding, iteration
// over code points and whole-string conversions).
#ifndef ZORVANGEL_CCUTIL_UNICHAR_H_
#define ZORVANGEL_CCUTIL_UNICHAR_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zorvangel {

// The longest UTF-8 text, in bytes, that one unichar can hold.
constexpr int kMaxUnicharLen = 30;

// A unichar id numbers an entry of a character set (UNICHARSET).
using UNICHAR_ID = int32_t;
constexpr UNICHAR_ID INVALID_UNICHAR_ID = -1;
// The text reported for INVALID_UNICHAR_ID.
constexpr const char *INVALID_UNICHAR = "__INVALID_UNICHAR__";

class UNICHAR {
 public:
  // Length of the UTF-8 sequence that a byte starts, 0 when it cannot start
  // one. Purely positional: over-long forms and surrogates are not rejected.
  static const int8_t utf8_bytes[256];
  // Subtracted after accumulating a sequence of n bytes (value * 64 + byte).
  static const int32_t utf8_offsets[5];

  // The empty text.
  UNICHAR();
  // At most kMaxUnicharLen bytes of whole, well-formed characters from the
  // start of utf8_str (utf8_valid_step): the text ends at the first byte
  // that does not continue one. A negative len means up to the first NUL
  // byte. The bound len is only tested where a character starts.
  UNICHAR(const char *utf8_str, int len);
  // The UTF-8 encoding of one code point; empty above 0x10FFFF.
  explicit UNICHAR(int unicode);

  // Code point of the first character, 0 when the text does not start with
  // a well-formed one (a surrogate or a stray byte from a code point).
  int first_uni() const;
  int utf8_len() const { return len_; }
  // The stored bytes, always followed by a NUL byte (a NUL may also occur
  // inside the text; use utf8_len for its length).
  const char *utf8() const { return chars; }
  // A new NUL-terminated copy, utf8_len() + 1 bytes; free it with delete[].
  char *utf8_str() const;

  // utf8_bytes of the byte at utf8_str: 0 to 4, 1 for the NUL byte.
  static int utf8_step(const char *utf8_str);
  // Length of the well-formed UTF-8 sequence at utf8_str that fits in
  // available bytes; 0 for anything else: a byte that cannot lead, a
  // missing or bad continuation byte, an over-long form, a surrogate or a
  // code point beyond 0x10FFFF. Reading stops at the first bad byte.
  static int utf8_valid_step(const char *utf8_str, int available);
  // True when the length bytes are well-formed UTF-8 through and through.
  static bool IsValidUTF8(const char *utf8_str, int length);
  static bool IsValidUTF8(const std::string &text);
  // The bytes of text as two-digit hexadecimal numbers parted by spaces, to
  // name text that may not be UTF-8 in a message.
  static std::string BytesAsHex(const std::string &text);

  class const_iterator {
    using CI = const_iterator;

   public:
    // Steps over one character; an illegal byte is reported and skipped
    // alone.
    CI &operator++();
    // Code point at the position; 32 (a space) for an illegal lead byte, 0
    // for a sequence that is not well-formed (utf8_valid_step).
    int operator*() const;
    // Copies the character's bytes (no terminator) and returns their number;
    // one space for an illegal lead byte.
    int get_utf8(char *buf) const;
    // Byte length of the character, 1 for an illegal lead byte.
    int utf8_len() const;
    bool is_legal() const;

    friend bool operator==(const CI &lhs, const CI &rhs) { return lhs.it_ == rhs.it_; }
    friend bool operator!=(const CI &lhs, const CI &rhs) { return !(lhs == rhs); }

   private:
    friend class UNICHAR;
    explicit const_iterator(const char *it) : it_(it) {}

    const char *it_; // Not owned.
  };

  static const_iterator begin(const char *utf8_str, int byte_length);
  static const_iterator end(const char *utf8_str, int byte_length);

  // Code points of a NUL-terminated UTF-8 string; empty when any sequence
  // of it is not well-formed (utf8_valid_step), the last one cut short by
  // the end of the string included.
  static std::vector<int32_t> UTF8ToUTF32(const char *utf8_str);
  // UTF-8 text of code points; empty when any of them cannot be encoded
  // (negative, a surrogate or beyond 0x10FFFF).
  static std::string UTF32ToUTF8(const std::vector<int32_t> &str32);

 private:
  // The text, zero-padded, with one byte more than the longest text so that
  // it is always NUL-terminated.
  char chars[kMaxUnicharLen + 1];
  // Its length in bytes, 0 to kMaxUnicharLen. Kept apart from the text so
  // that a 29- or 30-byte text keeps both its terminator and its length.
  uint8_t len_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_UNICHAR_H_
