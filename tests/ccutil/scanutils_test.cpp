#include "scanutils.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zorvangel {
namespace {

// A stream holding exactly the given bytes (zero bytes included), closed
// when the test ends.
class ScanInput {
 public:
  explicit ScanInput(const std::string &text) : fp_(tmpfile()) {
    EXPECT_NE(fp_, nullptr);
    fwrite(text.data(), 1, text.size(), fp_);
    rewind(fp_);
  }
  ~ScanInput() { fclose(fp_); }
  FILE *get() const { return fp_; }
  // What the scan left unread.
  std::string Rest() const {
    std::string rest;
    int ch;
    while ((ch = getc(fp_)) != EOF) {
      rest += static_cast<char>(ch);
    }
    return rest;
  }

 private:
  FILE *fp_;
};

TEST(TfscanfTest, ZoneLineAndEmptyInput) {
  ScanInput line("  10 20 -30 40 word\n");
  int a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(tfscanf(line.get(), "%d %d %d %d %*s", &a, &b, &c, &d), 4);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(c, -30);
  EXPECT_EQ(d, 40);
  EXPECT_EQ(line.Rest(), "\n");

  ScanInput empty("");
  EXPECT_EQ(tfscanf(empty.get(), "%d %d %d %d %*s", &a, &b, &c, &d), -1);
  ScanInput blanks(" \n\t ");
  EXPECT_EQ(tfscanf(blanks.get(), "%d", &a), -1);
  // An empty format counts nothing.
  ScanInput text("12");
  const char *empty_format = "";
  EXPECT_EQ(tfscanf(text.get(), empty_format, &a), 0);
  // The input ending after the first field: the count so far.
  EXPECT_EQ(tfscanf(text.get(), "%d %d", &a, &b), 1);
  EXPECT_EQ(a, 12);
}

TEST(TfscanfTest, FloatsAreAssembledFromTheirDigits) {
  struct Case {
    const char *text;
    float want;
    const char *rest;
  };
  const Case cases[] = {
      {"3.25", 3.25f, ""},    {"1e3", 1000.0f, ""},
      {"-0.5", -0.5f, ""},    {"2,5", 2.0f, ",5"},
      {"+7.", 7.0f, ""},      {".125x", 0.125f, "x"},
      {"2.5E-2", 0.025f, ""}, {"4e", 4.0f, ""},
      {"4e+z", 4.0f, "z"},    {"12345678.875", 12345678.875f, ""},
  };
  for (const auto &c : cases) {
    ScanInput in(c.text);
    float value = -99.0f;
    EXPECT_EQ(tfscanf(in.get(), "%f", &value), 1) << c.text;
    EXPECT_FLOAT_EQ(value, c.want) << c.text;
    EXPECT_EQ(in.Rest(), c.rest) << c.text;
  }
  // With "l" the target is a double and keeps double precision.
  ScanInput in("0.1 2");
  double d = 0.0;
  float f = 0.0f;
  EXPECT_EQ(tfscanf(in.get(), "%lf %g", &d, &f), 2);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(f, 2.0f);
}

TEST(TfscanfTest, Integers) {
  int value = 0;
  {
    ScanInput in("-17abc");
    EXPECT_EQ(tfscanf(in.get(), "%d", &value), 1);
    EXPECT_EQ(value, -17);
    EXPECT_EQ(in.Rest(), "abc");
  }
  struct Case {
    const char *format;
    const char *text;
    int want;
  };
  const Case cases[] = {
      {"%x", "0x1F", 31}, {"%X", "ff", 255}, {"%x", "0", 0},       {"%i", "0x10", 16},
      {"%i", "010", 8},   {"%i", "10", 10},  {"%i", "-0X1a", -26}, {"%o", "777", 511},
      {"%o", "78", 7},    {"%u", "+42", 42}, {"%d", "007", 7},
  };
  for (const auto &c : cases) {
    ScanInput in(c.text);
    value = -99;
    EXPECT_EQ(tfscanf(in.get(), c.format, &value), 1) << c.format << " " << c.text;
    EXPECT_EQ(value, c.want) << c.format << " " << c.text;
  }
}

// A number field without a digit is no number: nothing is stored, it does
// not count and the scan stops there, leaving what follows the sign unread.
TEST(TfscanfTest, ANumberWithoutDigitsStopsTheScan) {
  struct Case {
    const char *format;
    const char *text;
    int want;
    const char *rest;
  };
  const Case cases[] = {
      {"%d", "abc", 0, "abc"},     {"%d", "-x", 0, "x"},        {"%d", "-", 0, ""},
      {"%x", "g1", 0, "g1"},       {"%i", "+", 0, ""},          {"%f", "abc", 0, "abc"},
      {"%f", ".", 0, ""},          {"%f", "-e5", 0, "e5"},      {"%d %d", "12 x", 1, "x"},
      {"%f %f", "1.5 .x", 1, "x"}, {"%*d %d", "x 3", 0, "x 3"}, {"%d %s", "7 8", 2, ""},
  };
  for (const auto &c : cases) {
    ScanInput in(c.text);
    int ints[2] = {-99, -99};
    float floats[2] = {-99.0f, -99.0f};
    char word[8] = "";
    const bool is_float = strchr(c.format, 'f') != nullptr;
    const int got = is_float ? tfscanf(in.get(), c.format, &floats[0], &floats[1])
                    : strstr(c.format, "%s") != nullptr
                        ? tfscanf(in.get(), c.format, &ints[0], word)
                        : tfscanf(in.get(), c.format, &ints[0], &ints[1]);
    EXPECT_EQ(got, c.want) << c.format << " on " << c.text;
    EXPECT_EQ(in.Rest(), c.rest) << c.format << " on " << c.text;
    // The field that had no digit keeps what it held.
    if (is_float) {
      EXPECT_EQ(floats[c.want], -99.0f) << c.format << " on " << c.text;
    } else if (c.want < 2) {
      EXPECT_EQ(ints[c.want], -99) << c.format << " on " << c.text;
    }
  }
  // The 0 of a prefix is a digit: "0x" alone is the number 0.
  ScanInput prefix("0xg");
  int value = -99;
  EXPECT_EQ(tfscanf(prefix.get(), "%x", &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(prefix.Rest(), "g");
}

TEST(TfscanfTest, LengthsSelectTheTargetWidth) {
  ScanInput in("300 70000 -5 9000000000 4294967297 12");
  char hh = 0;
  short h = 0;
  long l = 0;
  long long ll = 0;
  int wrapped = 0;
  size_t z = 0;
  EXPECT_EQ(tfscanf(in.get(), "%hhd %hd %ld %lld %d %zu", &hh, &h, &l, &ll, &wrapped, &z), 6);
  EXPECT_EQ(hh, static_cast<char>(300));
  EXPECT_EQ(h, static_cast<short>(70000));
  EXPECT_EQ(l, -5);
  EXPECT_EQ(ll, 9000000000LL);
  EXPECT_EQ(wrapped, 1); // cut to 32 bits
  EXPECT_EQ(z, 12u);
}

TEST(TfscanfTest, Strings) {
  {
    ScanInput in("alpha beta");
    char word[16];
    EXPECT_EQ(tfscanf(in.get(), " %s", word), 1);
    EXPECT_STREQ(word, "alpha");
    EXPECT_EQ(in.Rest(), " beta");
  }
  {
    // "%d%s": the string conversion meets a blank and reads nothing.
    ScanInput in("12 abc");
    int value = 0;
    char word[16] = "unchanged";
    EXPECT_EQ(tfscanf(in.get(), "%d%s", &value, word), 1);
    EXPECT_EQ(value, 12);
    EXPECT_STREQ(word, "unchanged");
  }
  {
    // A width limits what is stored; the rest stays in the stream.
    ScanInput in("abcdefgh");
    char word[4];
    EXPECT_EQ(tfscanf(in.get(), "%3s", word), 1);
    EXPECT_STREQ(word, "abc");
    EXPECT_EQ(in.Rest(), "defgh");
  }
  {
    // Bytes above 127 are never white space.
    ScanInput in("caf\xc3\xa9 x");
    char word[16];
    EXPECT_EQ(tfscanf(in.get(), "%s", word), 1);
    EXPECT_STREQ(word, "caf\xc3\xa9");
  }
  {
    ScanInput in("a b");
    char chars[3];
    EXPECT_EQ(tfscanf(in.get(), "%3c", chars), 1);
    EXPECT_EQ(std::string(chars, 3), "a b");
    ScanInput short_in("ab");
    EXPECT_EQ(tfscanf(short_in.get(), "%3c", chars), -1);
  }
  {
    ScanInput in("abba-cd");
    char run[16];
    char rest[16];
    EXPECT_EQ(tfscanf(in.get(), "%[ab]%[^c]", run, rest), 2);
    EXPECT_STREQ(run, "abba");
    EXPECT_STREQ(rest, "-");
    EXPECT_EQ(in.Rest(), "cd");
    ScanInput none("xyz");
    EXPECT_EQ(tfscanf(none.get(), "%[ab]", run), 0);
    EXPECT_EQ(none.Rest(), "xyz");
    ScanInput bracket("]]a");
    EXPECT_EQ(tfscanf(bracket.get(), "%[]]", run), 1);
    EXPECT_STREQ(run, "]]");
  }
}

TEST(TfscanfTest, LiteralsPercentCountAndUnknownConversions) {
  int a = 0, b = 0, n = 0;
  {
    ScanInput in("  12 rest");
    EXPECT_EQ(tfscanf(in.get(), "%d%n", &a, &n), 2);
    EXPECT_EQ(n, 4); // the blanks skipped at the start count too
  }
  {
    ScanInput in("3,4");
    EXPECT_EQ(tfscanf(in.get(), "%d,%d", &a, &b), 2);
    EXPECT_EQ(b, 4);
    ScanInput mismatch("3;4");
    EXPECT_EQ(tfscanf(mismatch.get(), "%d,%d", &a, &b), 1);
    EXPECT_EQ(mismatch.Rest(), ";4");
    // A mismatch before any conversion is 0, not -1.
    ScanInput first("x1");
    EXPECT_EQ(tfscanf(first.get(), "y%d", &a), 0);
  }
  {
    ScanInput in("50% 7");
    EXPECT_EQ(tfscanf(in.get(), "%d%% %d", &a, &b), 2);
    EXPECT_EQ(b, 7);
  }
  {
    // Suppressed conversions read but neither store nor count.
    ScanInput in("1 2 3");
    a = b = 0;
    EXPECT_EQ(tfscanf(in.get(), "%*d %d %*d", &a), 1);
    EXPECT_EQ(a, 2);
  }
}

TEST(TfscanfTest, ZeroByteEndsTheInput) {
  ScanInput in(std::string("5\0 6", 4));
  int a = 0, b = 0;
  EXPECT_EQ(tfscanf(in.get(), "%d %d", &a, &b), 1);
  EXPECT_EQ(a, 5);
  ScanInput at_start(std::string("\0 6", 3));
  EXPECT_EQ(tfscanf(at_start.get(), "%d", &a), -1);
  char word[8] = "x";
  ScanInput in_word(std::string("ab\0cd", 5));
  EXPECT_EQ(tfscanf(in_word.get(), "%s", word), 1);
  EXPECT_STREQ(word, "ab");
}

// Runs in a forked child so that the locale search path is set before this
// process's first setlocale. Exits 0 when tfscanf read C-locale numbers
// under a decimal-comma locale.
[[noreturn]] void ScanUnderLocale(const std::string &locale_dir) {
  setenv("LOCPATH", locale_dir.c_str(), 1);
  if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    fprintf(stderr, "setlocale failed\n");
    _exit(2);
  }
  // The locale really writes decimal commas.
  char printed[32];
  snprintf(printed, sizeof(printed), "%.2f", 3.25);
  if (strcmp(printed, "3,25") != 0) {
    fprintf(stderr, "locale not active: %s\n", printed);
    _exit(3);
  }
  FILE *fp = tmpfile();
  fputs("3.25 1e3 -0.5 2,5", fp);
  rewind(fp);
  float a = 0, b = 0, c = 0, d = 0;
  int count = tfscanf(fp, "%f %f %f %f", &a, &b, &c, &d);
  int next = getc(fp);
  fclose(fp);
  if (count != 4 || a != 3.25f || b != 1000.0f || c != -0.5f || d != 2.0f || next != ',') {
    fprintf(stderr, "read %d: %g %g %g %g\n", count, a, b, c, d);
    _exit(4);
  }
  _exit(0);
}

TEST(ParseDecimalTest, ReadsAsStrtolDoes) {
  struct Case {
    const char *text;
    long value;
    int consumed; // bytes up to the end of the digits; 0 when none
  };
  const Case cases[] = {
      {"42", 42, 2},
      {" \t\n+17|", 17, 6},
      {"-0005n3", -5, 5},
      {"12.5", 12, 2},
      {"", 0, 0},
      {"  ", 0, 0},
      {"-", 0, 0},
      {"+ 3", 0, 0},
      {"x9", 0, 0},
      {"\xA0"
       "5",
       0, 0}, // bytes above 127 are no white space
      {"9223372036854775807", LONG_MAX, 19},
      {"9223372036854775808", LONG_MAX, 19},
      {"-9223372036854775808", LONG_MIN, 20},
      {"-99999999999999999999999", LONG_MIN, 24},
  };
  for (const Case &c : cases) {
    const char *end = nullptr;
    EXPECT_EQ(ParseDecimal(c.text, &end), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
    // The C library agrees wherever its locale is the classic one.
    char *lib_end = nullptr;
    EXPECT_EQ(strtol(c.text, &lib_end, 10), c.value) << c.text;
    EXPECT_EQ(lib_end - c.text, c.consumed) << c.text;
  }
}

TEST(TfscanfLocaleTest, DecimalCommaLocaleDoesNotChangeNumbers) {
  if (system("command -v localedef >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "localedef is not installed";
  }
  char dir_template[] = "/tmp/zorv_locale_XXXXXX";
  char *dir = mkdtemp(dir_template);
  ASSERT_NE(dir, nullptr);
  std::string locale_dir = dir;
  std::string command =
      "localedef -i de_DE -f UTF-8 '" + locale_dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  int status = system(command.c_str());
  bool built = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (built) {
    EXPECT_EXIT(ScanUnderLocale(locale_dir), testing::ExitedWithCode(0), "");
  }
  std::string cleanup = "rm -rf '" + locale_dir + "'";
  EXPECT_EQ(system(cleanup.c_str()), 0);
  if (!built) {
    GTEST_SKIP() << "the de_DE locale sources are not installed";
  }
}

} // namespace
} // namespace zorvangel
