// UTF-8 primitives of UNICHAR.
#include "unichar.h"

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

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

int StepOf(const char *utf8_str) {
  return UNICHAR::utf8_bytes[static_cast<unsigned char>(*utf8_str)];
}

} // namespace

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
    int step = StepOf(utf8_str + offset);
    if (step == 0 || offset + step > kMaxUnicharLen) {
      break;
    }
    // Continuation bytes are checked one by one, so a NUL ends the scan
    // before anything past it is read.
    int i = 1;
    while (i < step && IsContinuationByte(utf8_str[offset + i])) {
      ++i;
    }
    if (i < step) {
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
  int step = StepOf(chars);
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
  const int utf8_length = static_cast<int>(strlen(utf8_str));
  unicodes.reserve(utf8_length);
  const_iterator end_it = end(utf8_str, utf8_length);
  for (const_iterator it = begin(utf8_str, utf8_length); it != end_it;) {
    if (!it.is_legal()) {
      unicodes.clear();
      return unicodes;
    }
    // A last character cut short by the terminator would step past it and
    // never meet the end: the string is not UTF-8.
    if (StepOf(it.it_) > end_it.it_ - it.it_) {
      unicodes.clear();
      return unicodes;
    }
    unicodes.push_back(*it);
    ++it;
  }
  return unicodes;
}

std::string UNICHAR::UTF32ToUTF8(const std::vector<int32_t> &str32) {
  std::string utf8;
  for (int32_t ch : str32) {
    UNICHAR uni_ch(ch);
    int step = utf8_step(uni_ch.chars);
    if (uni_ch.utf8_len() == 0 || step <= 0) {
      return std::string();
    }
    utf8.append(uni_ch.chars, step);
  }
  return utf8;
}

} // namespace zorvangel
