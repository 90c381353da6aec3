// Formatted input from a C stream, independent of the locale.
#include "scanutils.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>

namespace zorvangel {

namespace {

// Integer sizes from char to long long; the length modifiers step through
// them.
enum Rank { kRankChar = -2, kRankShort = -1, kRankInt = 0, kRankLong = 1, kRankLongLong = 2 };

// Byte-wise white space as the C locale has it; bytes above 127 never are.
bool IsSpace(int ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool IsDigit(int ch) {
  return ch >= '0' && ch <= '9';
}

// The value of ch as a digit of base, or -1.
int DigitValue(int ch, int base) {
  int value;
  if (ch >= '0' && ch <= '9') {
    value = ch - '0';
  } else if (ch >= 'a' && ch <= 'f') {
    value = ch - 'a' + 10;
  } else if (ch >= 'A' && ch <= 'F') {
    value = ch - 'A' + 10;
  } else {
    return -1;
  }
  return value < base ? value : -1;
}

// The stream with the number of bytes consumed since the call began. A zero
// byte reads as the end of the input and stays in the stream.
class Input {
 public:
  explicit Input(FILE *stream) : stream_(stream) {}

  // The next byte, or EOF at the end of the input.
  int Get() {
    int ch = getc(stream_);
    if (ch == EOF) {
      return EOF;
    }
    if (ch == 0) {
      ungetc(ch, stream_);
      return EOF;
    }
    ++consumed_;
    return ch;
  }
  // Gives back the byte that Get returned last.
  void Unget(int ch) {
    if (ch != EOF) {
      ungetc(ch, stream_);
      --consumed_;
    }
  }
  int Peek() {
    int ch = Get();
    Unget(ch);
    return ch;
  }
  void SkipSpace() {
    int ch;
    do {
      ch = Get();
    } while (IsSpace(ch));
    Unget(ch);
  }
  bool AtEnd() { return Peek() == EOF; }
  int64_t consumed() const { return consumed_; }

 private:
  FILE *stream_;
  int64_t consumed_ = 0;
};

// Takes an optional sign whose byte is *ch, reading the byte after it into
// *ch. True for "-".
bool TakeSign(Input *in, int *ch) {
  if (*ch != '+' && *ch != '-') {
    return false;
  }
  const bool negative = *ch == '-';
  *ch = in->Get();
  return negative;
}

void StoreInteger(va_list *ap, int rank, uint64_t value) {
  switch (rank) {
    case kRankChar:
      *va_arg(*ap, char *) = static_cast<char>(value);
      break;
    case kRankShort:
      *va_arg(*ap, short *) = static_cast<short>(value);
      break;
    case kRankInt:
      *va_arg(*ap, int *) = static_cast<int>(value);
      break;
    case kRankLong:
      *va_arg(*ap, long *) = static_cast<long>(value);
      break;
    default:
      *va_arg(*ap, long long *) = static_cast<long long>(value);
      break;
  }
}

// An integer in the base that the conversion and, for i and p, its prefix
// select. Digits accumulate in 64 bits, wrapping on overflow. False when the
// field has no digit: a reader must not take such a field for 0.
bool ReadInteger(Input *in, char conversion, uint64_t *result) {
  int ch = in->Get();
  const bool negative = TakeSign(in, &ch);
  int base = 10;
  // The 0 of a prefix is a digit of its own.
  bool any_digit = false;
  switch (conversion) {
    case 'o':
      base = 8;
      break;
    case 'x':
    case 'X':
      base = 16;
      if (ch == '0') {
        any_digit = true;
        ch = in->Get();
        if (ch == 'x' || ch == 'X') {
          ch = in->Get();
        }
      }
      break;
    case 'i':
    case 'p':
    case 'P':
      if (ch == '0') {
        any_digit = true;
        ch = in->Get();
        if (ch == 'x' || ch == 'X') {
          base = 16;
          ch = in->Get();
        } else {
          base = 8;
        }
      }
      break;
    default:
      break;
  }
  uint64_t value = 0;
  int digit;
  while ((digit = DigitValue(ch, base)) >= 0) {
    value = value * base + digit;
    any_digit = true;
    ch = in->Get();
  }
  in->Unget(ch);
  *result = negative ? ~value + 1 : value;
  return any_digit;
}

// A decimal number with optional fraction and exponent, built from its
// digits so that the locale plays no part. False when neither its integer
// part nor its fraction has a digit.
bool ReadFloat(Input *in, double *result) {
  int ch = in->Get();
  const bool negative = TakeSign(in, &ch);
  uint64_t int_part = 0;
  bool any_digit = false;
  while (IsDigit(ch)) {
    int_part = int_part * 10 + (ch - '0');
    any_digit = true;
    ch = in->Get();
  }
  double value = static_cast<double>(int_part);
  if (ch == '.') {
    uint64_t fraction = 0;
    double divisor = 1.0;
    ch = in->Get();
    while (IsDigit(ch)) {
      fraction = fraction * 10 + (ch - '0');
      divisor *= 10.0;
      any_digit = true;
      ch = in->Get();
    }
    value += static_cast<double>(fraction) / divisor;
  }
  if (any_digit && (ch == 'e' || ch == 'E')) {
    ch = in->Get();
    const bool negative_exponent = TakeSign(in, &ch);
    int exponent = 0;
    while (IsDigit(ch)) {
      // Far beyond the range of double already: stop growing.
      if (exponent < 100000) {
        exponent = exponent * 10 + (ch - '0');
      }
      ch = in->Get();
    }
    if (negative_exponent) {
      exponent = -exponent;
    }
    value *= std::pow(10.0, exponent);
  }
  in->Unget(ch);
  *result = negative ? -value : value;
  return any_digit;
}

// The members of a [ ] set, read from the format just after the "[". The
// "]" that directly follows "[" or "[^" is a member. Returns the format
// position after the closing "]", or null when there is none.
const char *ReadSet(const char *format, bool members[256]) {
  bool invert = false;
  if (*format == '^') {
    invert = true;
    ++format;
  }
  for (int i = 0; i < 256; ++i) {
    members[i] = false;
  }
  if (*format == ']') {
    members[static_cast<unsigned char>(']')] = true;
    ++format;
  }
  while (*format != '\0' && *format != ']') {
    members[static_cast<unsigned char>(*format)] = true;
    ++format;
  }
  if (*format != ']') {
    return nullptr;
  }
  if (invert) {
    for (int i = 0; i < 256; ++i) {
      members[i] = !members[i];
    }
  }
  return format + 1;
}

int VScan(FILE *stream, const char *format, va_list *ap) {
  Input in(stream);
  int count = 0;
  // The call's result when the input ends where a field is expected.
  auto ended = [&count]() { return count == 0 ? -1 : count; };

  in.SkipSpace();
  while (*format != '\0') {
    unsigned char fc = static_cast<unsigned char>(*format);
    if (IsSpace(fc)) {
      in.SkipSpace();
      ++format;
      continue;
    }
    if (fc != '%') {
      int ch = in.Get();
      if (ch != fc) {
        in.Unget(ch);
        return count;
      }
      ++format;
      continue;
    }
    // A conversion specification.
    ++format;
    bool suppress = false;
    if (*format == '*') {
      suppress = true;
      ++format;
    }
    long width = -1;
    if (IsDigit(static_cast<unsigned char>(*format))) {
      width = 0;
      while (IsDigit(static_cast<unsigned char>(*format))) {
        if (width < INT_MAX) {
          width = width * 10 + (*format - '0');
        }
        ++format;
      }
    }
    int rank = kRankInt;
    for (;; ++format) {
      char modifier = *format;
      if (modifier == 'h') {
        rank = rank > kRankChar ? rank - 1 : kRankChar;
      } else if (modifier == 'l') {
        rank = rank < kRankLongLong ? rank + 1 : kRankLongLong;
      } else if (modifier == 'j' || modifier == 'L' || modifier == 'q') {
        rank = kRankLongLong;
      } else if (modifier == 't' || modifier == 'z') {
        rank = kRankLong;
      } else {
        break;
      }
    }
    char conversion = *format;
    if (conversion == '\0') {
      return count;
    }
    ++format;
    switch (conversion) {
      case 'd':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'i':
      case 'p':
      case 'P': {
        in.SkipSpace();
        if (in.AtEnd()) {
          return ended();
        }
        uint64_t value = 0;
        if (!ReadInteger(&in, conversion, &value)) {
          return count;
        }
        if (!suppress) {
          if (conversion == 'p' || conversion == 'P') {
            *va_arg(*ap, void **) = reinterpret_cast<void *>(static_cast<uintptr_t>(value));
          } else {
            StoreInteger(ap, rank, value);
          }
          ++count;
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        in.SkipSpace();
        if (in.AtEnd()) {
          return ended();
        }
        double value = 0.0;
        if (!ReadFloat(&in, &value)) {
          return count;
        }
        if (!suppress) {
          if (rank == kRankLong) {
            *va_arg(*ap, double *) = value;
          } else if (rank == kRankLongLong) {
            *va_arg(*ap, long double *) = value;
          } else {
            *va_arg(*ap, float *) = static_cast<float>(value);
          }
          ++count;
        }
        break;
      }
      case 's': {
        int ch = in.Peek();
        if (ch == EOF) {
          return ended();
        }
        if (IsSpace(ch)) {
          return count;
        }
        char *target = suppress ? nullptr : va_arg(*ap, char *);
        for (long n = 0; width < 0 || n < width; ++n) {
          ch = in.Get();
          if (ch == EOF || IsSpace(ch)) {
            in.Unget(ch);
            break;
          }
          if (target != nullptr) {
            *target++ = static_cast<char>(ch);
          }
        }
        if (target != nullptr) {
          *target = '\0';
          ++count;
        }
        break;
      }
      case 'c': {
        char *target = suppress ? nullptr : va_arg(*ap, char *);
        long n = width < 0 ? 1 : width;
        for (long i = 0; i < n; ++i) {
          int ch = in.Get();
          if (ch == EOF) {
            return ended();
          }
          if (target != nullptr) {
            *target++ = static_cast<char>(ch);
          }
        }
        if (!suppress) {
          ++count;
        }
        break;
      }
      case '[': {
        bool members[256];
        format = ReadSet(format, members);
        if (format == nullptr) {
          return count;
        }
        char *target = suppress ? nullptr : va_arg(*ap, char *);
        long n = 0;
        for (; width < 0 || n < width; ++n) {
          int ch = in.Get();
          if (ch == EOF || !members[static_cast<unsigned char>(ch)]) {
            in.Unget(ch);
            break;
          }
          if (target != nullptr) {
            *target++ = static_cast<char>(ch);
          }
        }
        if (n == 0) {
          return in.AtEnd() ? ended() : count;
        }
        if (target != nullptr) {
          *target = '\0';
          ++count;
        }
        break;
      }
      case 'n':
        if (!suppress) {
          StoreInteger(ap, rank, static_cast<uint64_t>(in.consumed()));
          ++count;
        }
        break;
      case '%': {
        int ch = in.Get();
        if (ch != '%') {
          in.Unget(ch);
          return count;
        }
        break;
      }
      default:
        return count;
    }
  }
  return count;
}

} // namespace

long ParseDecimal(const char *str, const char **end) {
  const char *p = str;
  while (IsSpace(static_cast<unsigned char>(*p))) {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (!IsDigit(static_cast<unsigned char>(*p))) {
    *end = str;
    return 0;
  }
  // Accumulated as a magnitude up to that of LONG_MIN, then saturated.
  const uint64_t limit =
      negative ? static_cast<uint64_t>(LONG_MAX) + 1 : static_cast<uint64_t>(LONG_MAX);
  uint64_t value = 0;
  for (; IsDigit(static_cast<unsigned char>(*p)); ++p) {
    const auto digit = static_cast<uint64_t>(*p - '0');
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  *end = p;
  if (negative) {
    return value == limit ? LONG_MIN : -static_cast<long>(value);
  }
  return static_cast<long>(value);
}

int tfscanf(FILE *stream, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int result = VScan(stream, format, &ap);
  va_end(ap);
  return result;
}

} // namespace zorvangel
