// UTF-8 primitives of UNICHAR.
#include "unichar.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

// clang-format off
const int8_t UNICHAR::utf8_bytes[256] = {
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
  3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

const int32_t UNICHAR::utf8_offsets[5] = {0, 0, 0x3080, 0xE2080, 0x3C82080};

namespace {

int StepOf(const char *utf8_str) {
  return UNICHAR::utf8_bytes[static_cast<unsigned char>(*utf8_str)];
}

// The range the byte after a lead byte must lie in: narrower than 80 to BF
// after E0 and F0 (over-long forms), ED (surrogates) and F4 (beyond
// 0x10FFFF).
void SecondByteRange(unsigned char lead, unsigned char *low, unsigned char *high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead == 0xE0) {
    *low = 0xA0;
  } else if (lead == 0xED) {
    *high = 0x9F;
  } else if (lead == 0xF0) {
    *low = 0x90;
  } else if (lead == 0xF4) {
    *high = 0x8F;
  }
}

} // namespace

int UNICHAR::utf8_valid_step(const char *utf8_str, int available) {
  if (utf8_str == nullptr || available < 1) {
    return 0;
  }
  const auto lead = static_cast<unsigned char>(utf8_str[0]);
  int step = StepOf(utf8_str);
  // C0 and C1 only start over-long forms; F5 to F7 only code points beyond
  // 0x10FFFF.
  if (step == 0 || lead == 0xC0 || lead == 0xC1 || lead > 0xF4 || step > available) {
    return 0;
  }
  // Byte by byte, so that a NUL ends the check before anything past it is
  // read.
  for (int i = 1; i < step; ++i) {
    const auto byte = static_cast<unsigned char>(utf8_str[i]);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (i == 1) {
      SecondByteRange(lead, &low, &high);
    }
    if (byte < low || byte > high) {
      return 0;
    }
  }
  return step;
}

bool UNICHAR::IsValidUTF8(const char *utf8_str, int length) {
  if (utf8_str == nullptr) {
    return length == 0;
  }
  for (int offset = 0; offset < length;) {
    int step = utf8_valid_step(utf8_str + offset, length - offset);
    if (step == 0) {
      return false;
    }
    offset += step;
  }
  return true;
}

bool UNICHAR::IsValidUTF8(const std::string &text) {
  return text.size() <= static_cast<size_t>(INT32_MAX) &&
         IsValidUTF8(text.data(), static_cast<int>(text.size()));
}

std::string UNICHAR::BytesAsHex(const std::string &text) {
  std::string hex;
  char digits[4];
  for (char byte : text) {
    snprintf(digits, sizeof(digits), "%02x",
             static_cast<unsigned>(static_cast<unsigned char>(byte)));
    if (!hex.empty()) {
      hex += ' ';
    }
    hex += digits;
  }
  return hex;
}

UNICHAR::UNICHAR() : len_(0) {
  memset(chars, 0, sizeof(chars));
}

UNICHAR::UNICHAR(const char *utf8_str, int len) : len_(0) {
  memset(chars, 0, sizeof(chars));
  if (utf8_str == nullptr) {
    return;
  }
  if (len < 0) {
    for (len = 0; len < kMaxUnicharLen && utf8_str[len] != '\0'; ++len) {
    }
  }
  int offset = 0;
  while (offset < len) {
    // Only well-formed characters are taken: a bad continuation byte, an
    // over-long form, a surrogate or a code point beyond 0x10FFFF ends the
    // text.
    int step = utf8_valid_step(utf8_str + offset, kMaxUnicharLen - offset);
    if (step == 0) {
      break;
    }
    offset += step;
  }
  memcpy(chars, utf8_str, offset);
  len_ = static_cast<uint8_t>(offset);
}

UNICHAR::UNICHAR(int unicode) : len_(0) {
  memset(chars, 0, sizeof(chars));
  if (unicode <= 0x7F) {
    chars[0] = static_cast<char>(unicode & 0xFF);
    len_ = 1;
  } else if (unicode <= 0x7FF) {
    chars[0] = static_cast<char>(0xC0 | (unicode >> 6));
    chars[1] = static_cast<char>(0x80 | (unicode & 0x3F));
    len_ = 2;
  } else if (unicode <= 0xFFFF) {
    chars[0] = static_cast<char>(0xE0 | (unicode >> 12));
    chars[1] = static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
    chars[2] = static_cast<char>(0x80 | (unicode & 0x3F));
    len_ = 3;
  } else if (unicode <= 0x10FFFF) {
    chars[0] = static_cast<char>(0xF0 | (unicode >> 18));
    chars[1] = static_cast<char>(0x80 | ((unicode >> 12) & 0x3F));
    chars[2] = static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
    chars[3] = static_cast<char>(0x80 | (unicode & 0x3F));
    len_ = 4;
  }
}

int UNICHAR::first_uni() const {
  // The text from a code point may hold a surrogate or a stray byte.
  int step = utf8_valid_step(chars, std::max(1, static_cast<int>(len_)));
  if (step == 0) {
    return 0;
  }
  // Unsigned arithmetic: a 4-byte lead accumulates past INT32_MAX before the
  // offset is taken off.
  uint32_t uni = static_cast<unsigned char>(chars[0]);
  for (int i = 1; i < step; ++i) {
    uni = (uni << 6) + static_cast<unsigned char>(chars[i]);
  }
  return static_cast<int>(uni - static_cast<uint32_t>(utf8_offsets[step]));
}

char *UNICHAR::utf8_str() const {
  char *str = new char[len_ + 1];
  memcpy(str, chars, len_);
  str[len_] = '\0';
  return str;
}

int UNICHAR::utf8_step(const char *utf8_str) {
  return StepOf(utf8_str);
}

UNICHAR::const_iterator &UNICHAR::const_iterator::operator++() {
  ASSERT_HOST(it_ != nullptr);
  int step = StepOf(it_);
  if (step > 0) {
    it_ += step;
    return *this;
  }
  tprintf("ERROR: Illegal UTF8 encountered.\n");
  for (int i = 0; i < 5 && it_[i] != '\0'; ++i) {
    tprintf("Index %d char = 0x%x\n", i, static_cast<int>(static_cast<signed char>(it_[i])));
  }
  ++it_;
  return *this;
}

int UNICHAR::const_iterator::operator*() const {
  ASSERT_HOST(it_ != nullptr);
  int step = StepOf(it_);
  if (step == 0) {
    tprintf("WARNING: Illegal UTF8 encountered\n");
    return ' ';
  }
  return UNICHAR(it_, step).first_uni();
}

int UNICHAR::const_iterator::get_utf8(char *buf) const {
  ASSERT_HOST(it_ != nullptr);
  int step = StepOf(it_);
  if (step == 0) {
    tprintf("WARNING: Illegal UTF8 encountered\n");
    buf[0] = ' ';
    return 1;
  }
  // strncpy semantics: bytes after an early NUL are padded, never read.
  int i = 0;
  for (; i < step && it_[i] != '\0'; ++i) {
    buf[i] = it_[i];
  }
  for (; i < step; ++i) {
    buf[i] = '\0';
  }
  return step;
}

int UNICHAR::const_iterator::utf8_len() const {
  ASSERT_HOST(it_ != nullptr);
  int step = StepOf(it_);
  if (step == 0) {
    tprintf("WARNING: Illegal UTF8 encountered\n");
    return 1;
  }
  return step;
}

bool UNICHAR::const_iterator::is_legal() const {
  return StepOf(it_) > 0;
}

UNICHAR::const_iterator UNICHAR::begin(const char *utf8_str, int /*byte_length*/) {
  return const_iterator(utf8_str);
}

UNICHAR::const_iterator UNICHAR::end(const char *utf8_str, int byte_length) {
  return const_iterator(utf8_str + byte_length);
}

std::vector<int32_t> UNICHAR::UTF8ToUTF32(const char *utf8_str) {
  std::vector<int32_t> unicodes;
  if (utf8_str == nullptr) {
    return unicodes;
  }
  const size_t utf8_length = strlen(utf8_str);
  unicodes.reserve(utf8_length);
  // Every sequence must be well-formed, or the text is not UTF-8: a
  // sequence decoded in spite of a bad byte would give code point 0, or the
  // code point of another character.
  for (size_t offset = 0; offset < utf8_length;) {
    const size_t left = utf8_length - offset;
    int step = utf8_valid_step(utf8_str + offset, left > 4 ? 4 : static_cast<int>(left));
    if (step == 0) {
      unicodes.clear();
      return unicodes;
    }
    unicodes.push_back(UNICHAR(utf8_str + offset, step).first_uni());
    offset += step;
  }
  return unicodes;
}

std::string UNICHAR::UTF32ToUTF8(const std::vector<int32_t> &str32) {
  std::string utf8;
  for (int32_t ch : str32) {
    UNICHAR uni_ch(ch);
    // Neither a negative value nor a surrogate is a character.
    int step = ch < 0 ? 0 : utf8_valid_step(uni_ch.chars, uni_ch.utf8_len());
    if (step <= 0) {
      return std::string();
    }
    utf8.append(uni_ch.chars, step);
  }
  return utf8;
}

} // namespace zorvangel
