// The program reads the sample page of prose with the languages the build
// trains, run with no option at all: from the build folder and from an
// install, each in a working folder that holds no data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "command_output.h"
#include "file_text.h"
#include "scoped_temp_dir.h"
#include "text_errors.h"

namespace zorvangel {
namespace {

// Edits that turn the text read into the truth, per character of the truth.
double CharacterErrorRate(const std::string &truth, const std::string &read) {
  const std::string t = Normalised(truth);
  return static_cast<double>(EditDistance(t, Normalised(read))) / static_cast<double>(t.size());
}

TEST(CharacterErrorRateTest, CountsEditsPerCharacterOfTheTruth) {
  struct Case {
    const char *truth;
    const char *read;
    double rate;
  };
  const Case cases[] = {
      {"the mill", "the mill", 0.0},
      {"the mill\n\nstands.\n", " the  mill\nstands.", 0.0}, // layout only
      {"abcd", "abxd", 0.25},                                // one substitution
      {"abcd", "abd", 0.25},                                 // one deletion
      {"abcd", "abcde", 0.25},                               // one insertion
      {"ab", "", 1.0},
      {"ab", "ba", 1.0},
  };
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(CharacterErrorRate(c.truth, c.read), c.rate) << c.truth << " / " << c.read;
  }
}

struct RunResult {
  int status = -1;
  std::string out;
};

// Runs the program in folder with ZORVDATA_PREFIX unset, so that only its
// own search finds the data; its standard error is dropped.
RunResult RunProgram(const std::string &program, const std::string &args,
                     const std::string &folder) {
  RunResult result;
  const std::string command =
      "cd '" + folder + "' && env -u ZORVDATA_PREFIX '" + program + "' " + args + " 2>/dev/null";
  result.status = RunCommand(command, &result.out);
  return result;
}

struct Program {
  const char *name;
  const char *path;
};

// Test names show the name, not the bytes.
void PrintTo(const Program &program, std::ostream *out) {
  *out << program.name;
}

class SamplePageTest : public ::testing::TestWithParam<Program> {};

TEST_P(SamplePageTest, ReadsThePageWithNoOption) {
  const std::string truth = ReadFileText(ZORV_SAMPLE_DIR "/page.txt");
  ASSERT_FALSE(truth.empty());
  ScopedTempDir folder;
  const RunResult run =
      RunProgram(GetParam().path, "'" ZORV_SAMPLE_DIR "/page.png' stdout", folder.path().string());
  ASSERT_EQ(run.status, 0);
  const double rate = CharacterErrorRate(truth, run.out);
  printf("character error rate %.4f\n", rate);
  // The page reads without an error today; the bound leaves a few
  // characters of room and stays far inside the 5 % a first run promises.
  EXPECT_LT(rate, 0.01) << run.out;
}

TEST_P(SamplePageTest, ListsTheDefaultLanguages) {
  ScopedTempDir folder;
  const RunResult run = RunProgram(GetParam().path, "--list-langs", folder.path().string());
  ASSERT_EQ(run.status, 0);
  const std::string program = GetParam().path;
  const std::string data = program.substr(0, program.rfind('/')) + "/zorvdata/";
  EXPECT_EQ(run.out, "List of available languages in \"" + data + "\" (2):\neng\nosd\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, SamplePageTest,
                         ::testing::Values(Program{"Built", ZORV_PROGRAM},
                                           Program{"Installed", ZORV_INSTALLED_PROGRAM}),
                         [](const ::testing::TestParamInfo<Program> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace zorvangel
