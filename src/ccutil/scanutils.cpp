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

// One conversion specification: "%", an optional "*", a width, length
// modifiers and the conversion character.
struct Spec {
  bool suppress = false;
  // -1 when the specification gives none.
  long width = -1;
  int rank = kRankInt;
  char conversion = '\0';
};

// Reads the specification that follows a "%". Returns the format position
// after its conversion character, or null when the format ends first.
const char *ReadSpec(const char *format, Spec *spec) {
  if (*format == '*') {
    spec->suppress = true;
    ++format;
  }
  if (IsDigit(static_cast<unsigned char>(*format))) {
    spec->width = 0;
    while (IsDigit(static_cast<unsigned char>(*format))) {
      if (spec->width < INT_MAX) {
        spec->width = spec->width * 10 + (*format - '0');
      }
      ++format;
    }
  }
  for (;; ++format) {
    char modifier = *format;
    if (modifier == 'h') {
      spec->rank = spec->rank > kRankChar ? spec->rank - 1 : kRankChar;
    } else if (modifier == 'l') {
      spec->rank = spec->rank < kRankLongLong ? spec->rank + 1 : kRankLongLong;
    } else if (modifier == 'j' || modifier == 'L' || modifier == 'q') {
      spec->rank = kRankLongLong;
    } else if (modifier == 't' || modifier == 'z') {
      spec->rank = kRankLong;
    } else {
      break;
    }
  }
  spec->conversion = *format;
  if (spec->conversion == '\0') {
    return nullptr;
  }
  return format + 1;
}

// What one conversion came to: done (go on with the format), a field that
// does not match, or the input ended where a field was expected.
enum class Outcome { kDone, kMismatch, kEnded };

Outcome ScanInteger(Input *in, const Spec &spec, va_list *ap, int *count) {
  in->SkipSpace();
  if (in->AtEnd()) {
    return Outcome::kEnded;
  }
  uint64_t value = 0;
  if (!ReadInteger(in, spec.conversion, &value)) {
    return Outcome::kMismatch;
  }
  if (!spec.suppress) {
    if (spec.conversion == 'p' || spec.conversion == 'P') {
      *va_arg(*ap, void **) = reinterpret_cast<void *>(static_cast<uintptr_t>(value));
    } else {
      StoreInteger(ap, spec.rank, value);
    }
    ++*count;
  }
  return Outcome::kDone;
}

Outcome ScanFloat(Input *in, const Spec &spec, va_list *ap, int *count) {
  in->SkipSpace();
  if (in->AtEnd()) {
    return Outcome::kEnded;
  }
  double value = 0.0;
  if (!ReadFloat(in, &value)) {
    return Outcome::kMismatch;
  }
  if (!spec.suppress) {
    if (spec.rank == kRankLong) {
      *va_arg(*ap, double *) = value;
    } else if (spec.rank == kRankLongLong) {
      *va_arg(*ap, long double *) = value;
    } else {
      *va_arg(*ap, float *) = static_cast<float>(value);
    }
    ++*count;
  }
  return Outcome::kDone;
}

// %s: a run of bytes up to white space, at most width of them.
Outcome ScanString(Input *in, const Spec &spec, va_list *ap, int *count) {
  int ch = in->Peek();
  if (ch == EOF) {
    return Outcome::kEnded;
  }
  if (IsSpace(ch)) {
    return Outcome::kMismatch;
  }
  char *target = spec.suppress ? nullptr : va_arg(*ap, char *);
  for (long n = 0; spec.width < 0 || n < spec.width; ++n) {
    ch = in->Get();
    if (ch == EOF || IsSpace(ch)) {
      in->Unget(ch);
      break;
    }
    if (target != nullptr) {
      *target++ = static_cast<char>(ch);
    }
  }
  if (target != nullptr) {
    *target = '\0';
    ++*count;
  }
  return Outcome::kDone;
}

// %c: exactly width bytes (one without a width), white space included, not
// terminated.
Outcome ScanChars(Input *in, const Spec &spec, va_list *ap, int *count) {
  char *target = spec.suppress ? nullptr : va_arg(*ap, char *);
  long n = spec.width < 0 ? 1 : spec.width;
  for (long i = 0; i < n; ++i) {
    int ch = in->Get();
    if (ch == EOF) {
      return Outcome::kEnded;
    }
    if (target != nullptr) {
      *target++ = static_cast<char>(ch);
    }
  }
  if (!spec.suppress) {
    ++*count;
  }
  return Outcome::kDone;
}

// %[: a run of bytes of the set that follows in the format; *format moves
// past the set.
Outcome ScanSet(Input *in, const Spec &spec, const char **format, va_list *ap, int *count) {
  bool members[256];
  *format = ReadSet(*format, members);
  if (*format == nullptr) {
    return Outcome::kMismatch;
  }
  char *target = spec.suppress ? nullptr : va_arg(*ap, char *);
  long n = 0;
  for (; spec.width < 0 || n < spec.width; ++n) {
    int ch = in->Get();
    if (ch == EOF || !members[static_cast<unsigned char>(ch)]) {
      in->Unget(ch);
      break;
    }
    if (target != nullptr) {
      *target++ = static_cast<char>(ch);
    }
  }
  if (n == 0) {
    return in->AtEnd() ? Outcome::kEnded : Outcome::kMismatch;
  }
  if (target != nullptr) {
    *target = '\0';
    ++*count;
  }
  return Outcome::kDone;
}

// Runs one conversion; *format is just after its conversion character and
// moves on past a set.
Outcome Convert(Input *in, const Spec &spec, const char **format, va_list *ap, int *count) {
  switch (spec.conversion) {
    case 'd':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'i':
    case 'p':
    case 'P':
      return ScanInteger(in, spec, ap, count);
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return ScanFloat(in, spec, ap, count);
    case 's':
      return ScanString(in, spec, ap, count);
    case 'c':
      return ScanChars(in, spec, ap, count);
    case '[':
      return ScanSet(in, spec, format, ap, count);
    case 'n':
      if (!spec.suppress) {
        StoreInteger(ap, spec.rank, static_cast<uint64_t>(in->consumed()));
        ++*count;
      }
      return Outcome::kDone;
    case '%': {
      int ch = in->Get();
      if (ch != '%') {
        in->Unget(ch);
        return Outcome::kMismatch;
      }
      return Outcome::kDone;
    }
    default:
      return Outcome::kMismatch;
  }
}

int VScan(FILE *stream, const char *format, va_list *ap) {
  Input in(stream);
  int count = 0;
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
    Spec spec;
    format = ReadSpec(format + 1, &spec);
    if (format == nullptr) {
      return count;
    }
    switch (Convert(&in, spec, &format, ap, &count)) {
      case Outcome::kDone:
        break;
      case Outcome::kMismatch:
        return count;
      case Outcome::kEnded:
        // Input that ends before the first field is an input failure.
        return count == 0 ? -1 : count;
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
