/*
 * Checks named parameters that register themselves in a registry and are then set, read, listed
 * and reset by name. The macros below put parameters in the global registry, and Owner keeps
 * others in a registry of its own. ParamUtils takes a member registry or null and also covers the
 * globals. The globals are shared by all tests in the binary, so the ParamsTest fixture resets
 * them before and after each test.
 */
#include "params.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scoped_setting.h"
#include "scoped_temp_dir.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <locale>
#include <memory>
#include <string>

#include "serialis.h"

// Globals of this test binary, registered before main like the engine's.
INT_VAR(ptest_int, 10, "An int for tests");
BOOL_VAR(ptest_bool, false, "A bool for tests");
STRING_VAR(ptest_string, "start", "A string for tests");
DOUBLE_VAR(ptest_double, 1.5, "A double for tests");
// Has the same name and kind as a member of Owner, to show which of the two a lookup by name
// finds.
INT_VAR(ptest_shared, 1, "Also a member name");
INT_INIT_VAR(ptest_init_int, 3, "An init-only int");
// Nothing in this declaration marks it as a debug parameter, yet is_debug() is expected to be true
// for it and false for ptest_int.
BOOL_VAR(ptest_display_bool, false, "A display flag");

namespace zorvangel {
namespace {

// An owner of member parameters, as an engine base is: the registry first, so
// it outlives the parameters.
class Owner {
 public:
  Owner()
      : INT_MEMBER(m_int, 5, "Member int", &params_),
        BOOL_MEMBER(m_bool, true, "Member bool", &params_),
        STRING_MEMBER(m_string, "member", "Member string", &params_),
        DOUBLE_MEMBER(m_double, 0.5, "Member double", &params_),
        INT_MEMBER(ptest_shared, 2, "Shadowed by the global", &params_),
        INT_INIT_MEMBER(m_init_int, 7, "Member init int", &params_) {}

  // Also has to be constructed before the parameters, as each of them registers through its
  // address.
  ParamsVectors params_;
  IntParam m_int;
  BoolParam m_bool;
  StringParam m_string;
  DoubleParam m_double;
  IntParam ptest_shared;
  IntParam m_init_int;
};

class ParamsTest : public testing::Test {
 protected:
  // Resets the globals along with the members, so each test starts from the defaults declared
  // above.
  void SetUp() override { ParamUtils::ResetToDefaults(&owner_.params_); }
  // Null limits the reset to the globals. The members need none, as owner_ is created anew for
  // each test.
  void TearDown() override { ParamUtils::ResetToDefaults(nullptr); }

  // Writes a parameter file and reads it back with the given source.
  bool ReadFile(const std::string &text, ParamSource source = ParamSource::kUser) {
    std::string path = tmp_.Path("params_test.config");
    {
      // The inner block closes the stream, so the text is in the file before it is read. Binary
      // mode keeps CR LF and bare line feeds exactly as the test wrote them.
      std::ofstream out(path, std::ios::binary);
      out << text;
    }
    // True means that something went wrong, the reverse of SetParam(), where true is the good
    // result.
    bool errors = ParamUtils::ReadParamsFile(path.c_str(), SPC_NONE, &owner_.params_, source);
    remove(path.c_str());
    return errors;
  }

  Owner owner_;
  ScopedTempDir tmp_{"params"};
};

TEST_F(ParamsTest, ConstructionRegistersAndComputesFlags) {
  const ParamsVectors *globals = GlobalParams();
  EXPECT_THAT(globals->int_params, testing::Contains(&ptest_int));
  // The three are m_int, ptest_shared and m_init_int. The global ints are not in this registry.
  EXPECT_EQ(owner_.params_.int_params.size(), 3u);
  EXPECT_EQ(owner_.params_.int_params[0], &owner_.m_int);
  EXPECT_EQ(ptest_int.value(), 10);
  EXPECT_EQ(ptest_int.default_value(), 10);
  EXPECT_STREQ(ptest_int.name_str(), "ptest_int");
  EXPECT_STREQ(ptest_int.info_str(), "An int for tests");
  EXPECT_FALSE(ptest_int.is_debug());
  EXPECT_TRUE(ptest_display_bool.is_debug());
  EXPECT_TRUE(ptest_init_int.is_init());
  EXPECT_TRUE(owner_.m_init_int.is_init());
}

TEST(ParamsLifetimeTest, DestroyedOwnerLeavesNoParameterBehind) {
  ParamsVectors registry;
  IntParam keep(1, "keep_int", "stays", false, &registry);
  {
    // The three objects go in reverse order, so each has to remove its own entry from a registry
    // that outlives it and leave keep alone.
    IntParam a(1, "a_int", "", false, &registry);
    StringParam s("x", "a_string", "", false, &registry);
    IntParam b(2, "b_int", "", false, &registry);
    EXPECT_EQ(registry.int_params.size(), 3u);
  }
  ASSERT_EQ(registry.int_params.size(), 1u);
  EXPECT_EQ(registry.int_params[0], &keep);
  EXPECT_TRUE(registry.string_params.empty());

  // An Owner registers its parameters with its own registry, so creating and destroying one must
  // not change the global count.
  size_t globals_before = GlobalParams()->int_params.size();
  { auto owner = std::make_unique<Owner>(); }
  EXPECT_EQ(GlobalParams()->int_params.size(), globals_before);
}

TEST(ParamsLifetimeTest, RemoveParamTakesFirstMatchAndKeepsOrder) {
  ParamsVectors registry;
  IntParam a(1, "a", "", false, &registry);
  IntParam b(2, "b", "", false, &registry);
  IntParam c(3, "c", "", false, &registry);
  // b is still alive and merely no longer registered. Its later destruction then meets the same
  // absent entry that the next call tests.
  ParamUtils::RemoveParam<IntParam>(&b, &registry.int_params);
  EXPECT_THAT(registry.int_params, testing::ElementsAre(&a, &c));
  ParamUtils::RemoveParam<IntParam>(&b, &registry.int_params); // absent: no change
  EXPECT_THAT(registry.int_params, testing::ElementsAre(&a, &c));
}

struct TextCase {
  const char *text;
  int32_t expected;
};

TEST_F(ParamsTest, IntTextsReadLikeAClassicStream) {
  // Each case starts from 10, so an expected 10 means that the text did not change the value.
  // Reading stops at the first character that does not fit: 12abc gives 12 and 0x10 gives 0. Too
  // large a number is cut to INT_MAX. INT_MIN marks a text without a number, so it cannot be set
  // even when written out exactly.
  const TextCase cases[] = {
      {"42", 42},
      {" -7", -7},
      {"+3", 3},
      {"12abc", 12},
      {"0x10", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", 10}, // beyond the range below: the INT_MIN marker
      {"abc", 10},
      {" ", 10},
      {"-2147483648", 10},
      {"-", 10},
      {"2147483647", INT_MAX},
  };
  for (const TextCase &c : cases) {
    ptest_int.set_value(10);
    // True even for a text such as abc that changes nothing: the result tells that the name was
    // found, not that a value was stored.
    EXPECT_TRUE(ParamUtils::SetParam("ptest_int", c.text, SPC_NONE, &owner_.params_));
    EXPECT_EQ(ptest_int.value(), c.expected) << "text '" << c.text << "'";
  }
}

TEST_F(ParamsTest, BoolTextsLookAtTheFirstCharacterOnly) {
  struct BoolCase {
    const char *text;
    bool start;
    bool expected;
  } cases[] = {
      {"yes", false, true},    {"T", false, true},   {"1", false, true},  {"true", false, true},
      {"Y", false, true},      {"t", false, true},   {"no", true, false}, {"false", true, false},
      {"0", true, false},      {"F", true, false},   {"N", true, false},  {"maybe", true, true},
      {"maybe", false, false}, {" 1", false, false}, {"2", true, true},
  };
  // Known texts start from the opposite value, so success needs a real change. The unknown text
  // maybe is tried from both values and keeps each. A leading blank is not skipped here, unlike
  // with numbers, so " 1" counts as unknown.
  for (const BoolCase &c : cases) {
    ptest_bool.set_value(c.start);
    EXPECT_TRUE(ParamUtils::SetParam("ptest_bool", c.text, SPC_NONE, &owner_.params_));
    EXPECT_EQ(ptest_bool.value(), c.expected) << "text '" << c.text << "'";
  }
}

TEST_F(ParamsTest, DoubleTextsReadLikeAClassicStream) {
  struct DoubleCase {
    const char *text;
    double expected;
  } cases[] = {
      {"0.25", 0.25},
      {"1e-3", 0.001},
      {"-2.5E+2", -250.0},
      {"1,5", 1.0},
      {"abc", 9.0},
      {"inf", 9.0},
      {"nan", 9.0},
      {" 3", 3.0},
      {"1e999", 1.7976931348623157e308},
      {"-1e999", -1.7976931348623157e308},
  };
  // 9.0 stands for no change, as with abc, inf and nan. In 1,5 the reading stops at the comma and
  // gives 1, and a number beyond the range becomes the largest finite double with its sign.
  for (const DoubleCase &c : cases) {
    ptest_double.set_value(9.0);
    EXPECT_TRUE(ParamUtils::SetParam("ptest_double", c.text, SPC_NONE, &owner_.params_));
    EXPECT_EQ(ptest_double.value(), c.expected) << "text '" << c.text << "'";
  }
}

// A user locale whose decimal point is a comma must not change how
// parameter texts are read or written.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character with value 3 asks for groups of three digits, so a stream using this locale
  // would write 1234567 as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(ParamsTest, NumbersIgnoreTheUsersLocale) {
  // As the global locale it is picked up by every stream created from here on. The locale object
  // takes over the facet made with new and deletes it.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  ParamUtils::SetParam("ptest_double", "2.75", SPC_NONE, &owner_.params_);
  ParamUtils::SetParam("ptest_int", "1234567", SPC_NONE, &owner_.params_);
  std::string text;
  ParamUtils::GetParamAsString("ptest_double", &owner_.params_, &text);
  std::string int_text;
  ParamUtils::GetParamAsString("ptest_int", &owner_.params_, &int_text);
  bool errors = ReadFile("m_double 0.125\n");
  // Put back before the checks, so these run and print under the earlier locale.
  std::locale::global(previous);

  EXPECT_EQ(ptest_double.value(), 2.75);
  EXPECT_EQ(text, "2.75");
  EXPECT_EQ(ptest_int.value(), 1234567);
  EXPECT_EQ(int_text, "1234567");
  EXPECT_FALSE(errors);
  EXPECT_EQ(owner_.m_double.value(), 0.125);
}

TEST_F(ParamsTest, EmptyTextSetsOnlyStrings) {
  EXPECT_TRUE(ParamUtils::SetParam("ptest_string", "", SPC_NONE, &owner_.params_));
  EXPECT_EQ(ptest_string.value(), "");
  // An empty text is refused for anything but a string, and the result is false although the name
  // exists. An unreadable text such as abc gives true.
  EXPECT_FALSE(ParamUtils::SetParam("ptest_int", "", SPC_NONE, &owner_.params_));
  EXPECT_EQ(ptest_int.value(), 10);
  EXPECT_FALSE(ParamUtils::SetParam("no_such_param", "1", SPC_NONE, &owner_.params_));
}

TEST_F(ParamsTest, GlobalHidesMemberOfTheSameKindAndName) {
  // The global wins and the member of the same kind keeps its 2. Reading by name follows the same
  // rule, so it returns the value just set.
  EXPECT_TRUE(ParamUtils::SetParam("ptest_shared", "9", SPC_NONE, &owner_.params_));
  EXPECT_EQ(ptest_shared.value(), 9);
  EXPECT_EQ(owner_.ptest_shared.value(), 2);
  std::string text;
  EXPECT_TRUE(ParamUtils::GetParamAsString("ptest_shared", &owner_.params_, &text));
  EXPECT_EQ(text, "9");
}

TEST_F(ParamsTest, NameOfTwoKindsSetsBoth) {
  ParamsVectors registry;
  IntParam as_int(0, "twin", "", false, &registry);
  DoubleParam as_double(0.0, "twin", "", false, &registry);
  StringParam as_string("", "twin", "", false, &registry);
  // Each kind is looked up separately, so one call sets all three. The int stops reading at the
  // dot and gets 4, the double gets 4.5, and the string takes the text as it is.
  EXPECT_TRUE(ParamUtils::SetParam("twin", "4.5", SPC_NONE, &registry));
  EXPECT_EQ(as_int.value(), 4);
  EXPECT_EQ(as_double.value(), 4.5);
  EXPECT_EQ(as_string.value(), "4.5");
}

TEST_F(ParamsTest, ConstraintsDecideWhatChangesButNotTheResult) {
  struct ConstraintCase {
    SetParamConstraint constraint;
    // Expected effect on ptest_display_bool, the debug parameter of the three that are tried.
    bool display_changes;
    bool log_like_changes; // a plain non-debug, non-init parameter
    // Expected effect on m_init_int, which is init-only but not a debug parameter.
    bool init_changes;
  } cases[] = {
      {SPC_NONE, true, true, true},
      {SPC_DEBUG_ONLY, true, false, false},
      {SPC_NON_DEBUG_ONLY, false, true, true},
      {SPC_NON_INIT_ONLY, true, true, false},
      {static_cast<SetParamConstraint>(7), false, false, false},
  };
  for (const ConstraintCase &c : cases) {
    // Without a reset for each row, a value set under one constraint would look like a change
    // under the next.
    ParamUtils::ResetToDefaults(&owner_.params_);
    EXPECT_TRUE(ParamUtils::SetParam("ptest_display_bool", "1", c.constraint, &owner_.params_));
    EXPECT_TRUE(ParamUtils::SetParam("log_level", "5", c.constraint, &owner_.params_));
    EXPECT_TRUE(ParamUtils::SetParam("m_init_int", "8", c.constraint, &owner_.params_));
    EXPECT_EQ(ptest_display_bool.value(), c.display_changes) << c.constraint;
    std::string level;
    // The parameter has no variable in this test, so it is read by name. A null member registry is
    // enough because it is a global.
    ParamUtils::GetParamAsString("log_level", nullptr, &level);
    EXPECT_EQ(level == "5", c.log_like_changes) << c.constraint;
    EXPECT_EQ(owner_.m_init_int.value() == 8, c.init_changes) << c.constraint;
  }
}

TEST_F(ParamsTest, ValuesAsText) {
  // A failed lookup must leave the output string alone, which this text makes visible.
  std::string text = "untouched";
  EXPECT_FALSE(ParamUtils::GetParamAsString("no_such_param", &owner_.params_, &text));
  EXPECT_EQ(text, "untouched");

  ptest_bool.set_value(true);
  ASSERT_TRUE(ParamUtils::GetParamAsString("ptest_bool", &owner_.params_, &text));
  EXPECT_EQ(text, "1");
  ASSERT_TRUE(ParamUtils::GetParamAsString("m_bool", &owner_.params_, &text));
  EXPECT_EQ(text, "1");
  owner_.m_bool.set_value(false);
  ASSERT_TRUE(ParamUtils::GetParamAsString("m_bool", &owner_.params_, &text));
  EXPECT_EQ(text, "0");

  ptest_int.set_value(-42);
  ASSERT_TRUE(ParamUtils::GetParamAsString("ptest_int", &owner_.params_, &text));
  EXPECT_EQ(text, "-42");

  // Doubles are written with at most six significant digits: 123456 fits, while 1234567 is rounded
  // to 1.23457e+06. Reading such a text back can therefore give a slightly different value.
  const std::pair<double, const char *> doubles[] = {
      {0.1, "0.1"},     {0.5, "0.5"},         {0.00001, "1e-05"}, {1234567.0, "1.23457e+06"},
      {-250.0, "-250"}, {123456.0, "123456"},
  };
  for (const auto &d : doubles) {
    ptest_double.set_value(d.first);
    ASSERT_TRUE(ParamUtils::GetParamAsString("ptest_double", &owner_.params_, &text));
    EXPECT_EQ(text, d.second);
  }

  ASSERT_TRUE(ParamUtils::GetParamAsString("m_string", &owner_.params_, &text));
  EXPECT_EQ(text, "member");
}

TEST_F(ParamsTest, ResetToDefaultsCoversGlobalsAndMembers) {
  ptest_int.set_value(99);
  ptest_string.set_value("changed");
  owner_.m_double.set_value(7.0);
  owner_.m_bool.set_value(false);
  ParamUtils::ResetToDefaults(nullptr);
  EXPECT_EQ(ptest_int.value(), 10);
  EXPECT_EQ(ptest_string.value(), "start");
  EXPECT_EQ(owner_.m_double.value(), 7.0); // not in the given registries
  ParamUtils::ResetToDefaults(&owner_.params_);
  EXPECT_EQ(owner_.m_double.value(), 0.5);
  EXPECT_TRUE(owner_.m_bool.value());
}

TEST_F(ParamsTest, StringResetFromAnotherRegistry) {
  ParamsVectors other;
  StringParam source("from other", "m_string", "", false, &other);
  // Takes over the value of the parameter with the same kind and name in the given registry,
  // although the two belong to different owners.
  owner_.m_string.ResetFrom(&other);
  EXPECT_EQ(owner_.m_string.value(), "from other");
  // Differs from the default, so the next call also shows that ResetFrom() copies the current
  // value. Copying the default would bring back member.
  owner_.m_string.set_value("mine");
  owner_.m_string.ResetFrom(&owner_.params_); // finds itself: no change
  EXPECT_EQ(owner_.m_string.value(), "mine");
  ParamsVectors empty;
  // Without a parameter of this name in the registry the value stays as it is.
  owner_.m_string.ResetFrom(&empty);
  EXPECT_EQ(owner_.m_string.value(), "mine");
}

// The worked example of the file format: comments, blank lines, separators,
// CR LF line ends and inner blanks.
TEST_F(ParamsTest, ParameterFileExample) {
  testing::internal::CaptureStderr();
  // The name ends at the first blank or tab, and blanks before the value are skipped. Blanks
  // inside and after the value belong to it, but a CR before the line feed does not. A # starts a
  // comment only at the beginning of a line, so m_string receives it as text. The last line needs
  // no line feed.
  bool errors = ReadFile(
      "# a comment line\n"
      "\n"
      "ptest_int 42\n"
      "ptest_bool\tT\r\n"
      "ptest_string   a value  with blanks  \n"
      "\r\n"
      "m_double 0.25\n"
      "m_string # not a comment\n"
      "ptest_double -2.5E+2");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(errors);
  EXPECT_EQ(ptest_int.value(), 42);
  EXPECT_TRUE(ptest_bool.value());
  EXPECT_EQ(ptest_string.value(), "a value  with blanks  ");
  EXPECT_EQ(owner_.m_double.value(), 0.25);
  EXPECT_EQ(owner_.m_string.value(), "# not a comment");
  EXPECT_EQ(ptest_double.value(), -250.0);
}

TEST_F(ParamsTest, FileLinesWithoutValueOrName) {
  testing::internal::CaptureStderr();
  // A name alone passes an empty text: ptest_string becomes empty, while ptest_int refuses it and
  // is reported as not found. The indented # is no comment, because the line starts with a blank;
  // its name is empty, which gives the second warning with nothing after the colon.
  bool errors = ReadFile("ptest_string\nptest_int\n  # indented\nptest_bool 1\n");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(errors);
  EXPECT_EQ(ptest_string.value(), "");
  EXPECT_EQ(ptest_int.value(), 10);
  EXPECT_TRUE(ptest_bool.value()); // later lines still apply
  EXPECT_EQ(log,
            "Warning: Parameter not found: ptest_int\n"
            "Warning: Parameter not found: \n");
}

TEST_F(ParamsTest, UnknownNameWarnsAndOtherLinesApply) {
  testing::internal::CaptureStderr();
  bool errors = ReadFile("no_such_param 1\nm_int 6\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: Parameter not found: no_such_param\n");
  // One unknown name makes the whole read report an error, but the values of the other lines are
  // set and stay set.
  EXPECT_TRUE(errors);
  EXPECT_EQ(owner_.m_int.value(), 6);
}

TEST_F(ParamsTest, LongLinesAreReadWhole) {
  // A line of any length is one line: its tail is never taken for a line of
  // its own, in a value or in a comment.
  const std::string tail = " ptest_int 77";
  // The name with its blank takes 13 characters and the tail another 13, so 274 letters fill the
  // line to 300.
  const std::string value_300 = std::string(300 - 13 - tail.size(), 'v') + tail;
  const std::string value_long = std::string(10000, 'w') + tail;
  struct Case {
    const char *what;
    std::string text;
    std::string string_value;
  };
  const Case cases[] = {
      {"300 characters", "ptest_string " + value_300 + "\n", value_300},
      {"past a piece, CR LF", "ptest_string " + value_long + "\r\n", value_long},
      {"last line, no line feed", "m_int 9\nptest_string " + value_long, value_long},
      {"comment", "#" + std::string(400, 'c') + tail + "\n", "start"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Brings ptest_string back to start, the value that the comment case expects to find
    // unchanged.
    ParamUtils::ResetToDefaults(&owner_.params_);
    testing::internal::CaptureStderr();
    bool errors = ReadFile(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(errors);
    EXPECT_EQ(ptest_string.value(), c.string_value);
    // Each text ends with " ptest_int 77". A reader that split the line just before it would set
    // this parameter to 77.
    EXPECT_EQ(ptest_int.value(), 10);
  }

  // The names of the lines are read the same way.
  const std::string data = "ptest_string " + value_long + "\nm_int 3\n";
  TFile fp;
  ASSERT_TRUE(fp.Open(data.data(), data.size()));
  // A value cut into pieces would show here as additional names.
  EXPECT_THAT(ParamUtils::ParamNamesFromFp(&fp), testing::ElementsAre("ptest_string", "m_int"));
}

TEST_F(ParamsTest, MissingOrEmptyFileIsAnError) {
  std::string missing = tmp_.Path("no_such_file.config");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ParamUtils::ReadParamsFile(missing.c_str(), SPC_NONE, &owner_.params_));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "read_params_file: Can't open " + missing + "\n");

  std::string empty = tmp_.Path("empty.config");
  { std::ofstream out(empty); }
  testing::internal::CaptureStderr();
  // This file exists and can be opened, but with no content it counts as unreadable and gives the
  // same message as a missing one.
  EXPECT_TRUE(ParamUtils::ReadParamsFile(empty.c_str(), SPC_NONE, &owner_.params_));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "read_params_file: Can't open " + empty + "\n");
  remove(empty.c_str());
}

TEST_F(ParamsTest, ReadFromTFileUsesTheRestOfTheData) {
  const std::string data = "ptest_int 5\nm_int 11\n";
  TFile fp;
  ASSERT_TRUE(fp.Open(data.data(), data.size()));
  char first[64];
  // Takes the ptest_int line, so reading the parameters starts at the second line. That is why
  // ptest_int keeps its 10 below.
  ASSERT_NE(fp.FGets(first, sizeof(first)), nullptr); // consumed by the caller
  EXPECT_FALSE(ParamUtils::ReadParamsFromFp(SPC_NONE, &fp, &owner_.params_));
  EXPECT_EQ(ptest_int.value(), 10);
  EXPECT_EQ(owner_.m_int.value(), 11);
}

TEST_F(ParamsTest, LanguageDataCannotRedirectDiagnostics) {
  const std::string target = tmp_.Path("params_test_debug.log");
  // A file left from an earlier run would make the check at the end find one that this test did
  // not create.
  remove(target.c_str());
  testing::internal::CaptureStderr();
  bool errors = ReadFile("debug_file " + target + "\nm_int 12\n", ParamSource::kLanguageData);
  std::string log = testing::internal::GetCapturedStderr();
  // The ignored line does not count as an error: it leaves a message that names the parameter, and
  // the next line is applied as usual.
  EXPECT_FALSE(errors);
  EXPECT_EQ(owner_.m_int.value(), 12);
  std::string value;
  ASSERT_TRUE(ParamUtils::GetParamAsString("debug_file", nullptr, &value));
  EXPECT_EQ(value, "");
  EXPECT_THAT(log, testing::HasSubstr("debug_file"));
  // Null means that the file could not be opened for reading, so the ignored setting did not
  // create it either.
  EXPECT_EQ(fopen(target.c_str(), "rb"), nullptr);

  // From a user's file it still works (set only, nothing printed meanwhile).
  EXPECT_FALSE(ReadFile("debug_file " + target + "\n", ParamSource::kUser));
  ASSERT_TRUE(ParamUtils::GetParamAsString("debug_file", nullptr, &value));
  EXPECT_EQ(value, target);
  // Switches the redirection off again at once, before anything is printed to the file.
  ParamUtils::SetParam("debug_file", "", SPC_NONE, nullptr);
}

TEST_F(ParamsTest, FileUnderDebugOnlyConstraintSetsOnlyDebugParameters) {
  std::string path = tmp_.Path("params_debug_only.config");
  {
    std::ofstream out(path, std::ios::binary);
    out << "ptest_display_bool 1\nptest_int 77\n";
  }
  // Called directly because the fixture's ReadFile() passes SPC_NONE. A parameter passed over by
  // the constraint is not an error, so the result is false although ptest_int was not set.
  EXPECT_FALSE(ParamUtils::ReadParamsFile(path.c_str(), SPC_DEBUG_ONLY, &owner_.params_));
  remove(path.c_str());
  EXPECT_TRUE(ptest_display_bool.value());
  EXPECT_EQ(ptest_int.value(), 10);
}

TEST_F(ParamsTest, NoMemberRegistrySearchesOnlyGlobals) {
  // m_int exists, but only in the registry of owner_, which this call does not get. The name
  // therefore counts as unknown.
  EXPECT_FALSE(ParamUtils::SetParam("m_int", "3", SPC_NONE, nullptr));
  EXPECT_EQ(owner_.m_int.value(), 5);
  std::string text;
  EXPECT_FALSE(ParamUtils::GetParamAsString("m_int", nullptr, &text));
  EXPECT_TRUE(ParamUtils::SetParam("ptest_int", "3", SPC_NONE, nullptr));
  EXPECT_EQ(ptest_int.value(), 3);
}

TEST_F(ParamsTest, ListingHoldsGlobalsThenMembersByKind) {
  ParamsVectors registry;
  // Created in the order int, double, string, bool, while the listing is expected as int, bool,
  // string, double. The order thus comes from the kind and not from the registration.
  IntParam i(-3, "l_int", "an int", false, &registry);
  DoubleParam d(0.1, "l_double", "a double", false, &registry);
  StringParam s("two words", "l_string", "a string", false, &registry);
  BoolParam b(true, "l_bool", "a bool", false, &registry);

  std::string path = tmp_.Path("listing.txt");
  FILE *fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  ParamUtils::PrintParams(fp, &registry);
  fclose(fp);
  std::ifstream in(path, std::ios::binary);
  std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  remove(path.c_str());

  // The global part comes first and holds this binary's globals.
  EXPECT_THAT(listing, testing::HasSubstr("ptest_int\t10\tAn int for tests\n"));
  EXPECT_THAT(listing, testing::HasSubstr("ptest_double\t1.5\tA double for tests\n"));
  EXPECT_THAT(listing, testing::HasSubstr("log_level\t2147483647\tLogging level\n"));
  EXPECT_THAT(listing, testing::HasSubstr("debug_file\t\tFile to send tprintf output to\n"));
  const std::string members =
      "l_int\t-3\tan int\n"
      "l_bool\t1\ta bool\n"
      "l_string\ttwo words\ta string\n"
      "l_double\t0.1\ta double\n";
  // Stops the test if the listing is too short. The subtraction in the next line would otherwise
  // wrap round and substr() would throw.
  ASSERT_GE(listing.size(), members.size());
  EXPECT_EQ(listing.substr(listing.size() - members.size()), members);
  // Ints of the globals come before their bools, strings and doubles.
  EXPECT_LT(listing.find("ptest_int\t"), listing.find("ptest_bool\t"));
  EXPECT_LT(listing.find("ptest_bool\t"), listing.find("ptest_string\t"));
  EXPECT_LT(listing.find("ptest_string\t"), listing.find("ptest_double\t"));
}

TEST_F(ParamsTest, ListingWithoutMembersHasOnlyGlobals) {
  std::string path = tmp_.Path("listing_globals.txt");
  FILE *fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  ParamUtils::PrintParams(fp, nullptr);
  fclose(fp);
  std::ifstream in(path, std::ios::binary);
  std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  remove(path.c_str());
  EXPECT_THAT(listing, testing::HasSubstr("ptest_int\t"));
  EXPECT_THAT(listing, testing::Not(testing::HasSubstr("m_int\t")));
  // Each parameter takes exactly one line, so the number of line feeds must equal the number of
  // registered globals of all four kinds.
  size_t lines = std::count(listing.begin(), listing.end(), '\n');
  const ParamsVectors *g = GlobalParams();
  EXPECT_EQ(lines, g->int_params.size() + g->bool_params.size() + g->string_params.size() +
                       g->double_params.size());
}

// The test setter gives back the value a parameter had, not its default,
// also when the scope is left early; nested setters unwind in order.
TEST(ScopedSettingTest, RestoresTheSavedValueOfEveryKind) {
  // Differs from the default of 10, so a setter that went back to the default instead of the saved
  // value would be noticed.
  ptest_int = 42;
  ptest_string = "before";
  const double double_before = ptest_double.value();
  const bool bool_before = ptest_bool.value();
  auto leave_early = [](bool fail) {
    ScopedSetting number(ptest_int, 7);
    ScopedSetting outer(ptest_double, 9.0);
    // The second setter on the same parameter saves 9.0, the value set by the first. Destruction
    // runs in reverse order, so 9.0 is put back first and then the original value; the other order
    // would leave 9.0 behind.
    ScopedSetting inner(ptest_double, -1.0);
    ScopedSetting flag(ptest_bool, true);
    ScopedSetting text(ptest_string, "during");
    EXPECT_EQ(ptest_int.value(), 7);
    EXPECT_EQ(ptest_double.value(), -1.0);
    EXPECT_STREQ(ptest_string.c_str(), "during");
    if (fail) {
      return;
    }
    ptest_int = 8; // a change inside the scope is undone too
  };
  // Both ways out of the scope are tried, and the values must be the same after each.
  for (bool fail : {true, false}) {
    leave_early(fail);
    EXPECT_EQ(ptest_int.value(), 42);
    EXPECT_EQ(ptest_double.value(), double_before);
    EXPECT_EQ(ptest_bool.value(), bool_before);
    EXPECT_STREQ(ptest_string.c_str(), "before");
  }
  // This test has no fixture that resets the globals, so it brings back the defaults itself.
  ptest_int.ResetToDefault();
  ptest_string.ResetToDefault();
}

} // namespace
} // namespace zorvangel
