/*
 * Checks which parameters a CCUtil registers, that they vanish with it, and how main_setup settles
 * data_dir. The set-up tests run against a temporary directory with ZORVDATA_PREFIX under their
 * control, setting data_dir beforehand where an earlier choice matters. They cover the argument,
 * the environment, the earlier directory and the fallback, along with the warnings for paths that
 * are missing or cannot be examined. The folder beside the program can only be tested from another
 * location, so the last test places the test binary in a new folder and runs it as a child
 * process.
 */
#include "ccutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "params.h"

namespace zorvangel {
namespace {

namespace fs = std::filesystem;

// An engine level above CCUtil with a member parameter of its own.
class DerivedEngine : public CCUtil {
 public:
  // The base class is built first, so params() is ready when the member registers itself, and
  // derived_level comes after the base's own integer parameter.
  DerivedEngine() : INT_MEMBER(derived_level, 7, "A parameter of the derived level", params()) {}
  IntParam derived_level;
};

TEST(CCUtilTest, ConstructionRegistersTheMemberParameters) {
  CCUtil ccutil;
  ParamsVectors *params = ccutil.params();
  ASSERT_EQ(params->int_params.size(), 1u);
  ASSERT_EQ(params->bool_params.size(), 1u);
  EXPECT_TRUE(params->string_params.empty());
  EXPECT_TRUE(params->double_params.empty());
  const IntParam *level = params->int_params[0];
  EXPECT_STREQ(level->name_str(), "ambigs_debug_level");
  EXPECT_TRUE(level->is_init());
  EXPECT_TRUE(level->is_debug());
  EXPECT_EQ(level->value(), 0);
  const BoolParam *adapt = params->bool_params[0];
  EXPECT_STREQ(adapt->name_str(), "use_ambigs_for_adaption");
  EXPECT_FALSE(adapt->is_init());
  EXPECT_FALSE(adapt->is_debug());
  EXPECT_FALSE(static_cast<bool>(ccutil.use_ambigs_for_adaption));

  // Reachable by name through the engine's registry.
  EXPECT_TRUE(ParamUtils::SetParam("ambigs_debug_level", "3", SPC_NONE, params));
  // Reads the member itself, which shows that setting by name reached this object's field.
  EXPECT_EQ(static_cast<int>(ccutil.ambigs_debug_level), 3);

  EXPECT_EQ(ccutil.unicharset.size(), 3);
  EXPECT_TRUE(ccutil.unichar_ambigs.dang_ambigs().empty());
  EXPECT_TRUE(ccutil.data_dir.empty());
  EXPECT_TRUE(ccutil.image_file.empty());
}

TEST(CCUtilTest, DestructionLeavesNoParameterBehind) {
  // The counts are taken before the engine exists and compared again after its scope has ended, so
  // a leftover registration would show as a difference.
  ParamsVectors *global = GlobalParams();
  size_t global_ints = global->int_params.size();
  size_t global_bools = global->bool_params.size();
  {
    DerivedEngine engine;
    ASSERT_EQ(engine.params()->int_params.size(), 2u);
    EXPECT_STREQ(engine.params()->int_params[1]->name_str(), "derived_level");
    // Member parameters never go to the global registry.
    EXPECT_EQ(global->int_params.size(), global_ints);
  }
  EXPECT_EQ(global->int_params.size(), global_ints);
  EXPECT_EQ(global->bool_params.size(), global_bools);
  // Equal counts alone would not reveal one parameter replaced by another, so the names are
  // checked as well.
  for (const IntParam *param : global->int_params) {
    EXPECT_STRNE(param->name_str(), "ambigs_debug_level");
  }
}

// main_setup with ZORVDATA_PREFIX under the test's control, restored after.
class MainSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    const char *prefix = getenv("ZORVDATA_PREFIX");
    // A variable that is set but empty differs from one that is unset, so this is remembered apart
    // from the text. The text is copied because later changes to the environment may invalidate
    // the pointer from getenv.
    had_prefix_ = prefix != nullptr;
    if (had_prefix_) {
      saved_prefix_ = prefix;
    }
    unsetenv("ZORVDATA_PREFIX");
    // mkdtemp replaces the X characters in place, so the template must be a writable array.
    char dir_template[] = "/tmp/zorv_ccutil_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    fs::create_directory(dir_ + "/data");
    std::ofstream(dir_ + "/file.txt") << "x";
  }
  void TearDown() override {
    if (had_prefix_) {
      setenv("ZORVDATA_PREFIX", saved_prefix_.c_str(), 1);
    } else {
      unsetenv("ZORVDATA_PREFIX");
    }
    // The overloads taking an error code keep a failed clean-up from throwing out of the fixture.
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  std::string dir_;
  bool had_prefix_ = false;
  std::string saved_prefix_;
};

TEST_F(MainSetupTest, ChoosesTheDirectoryInOrder) {
  struct Case {
    const char *what;
    std::string argument;
    const char *prefix;  // null: unset
    std::string earlier; // data_dir before the call
    std::string want;
  };
  const std::string data = dir_ + "/data";
  // The expected values show that a separator is added only where none is present: data gains a
  // slash, while a path already ending in a slash or backslash is kept as it is.
  const Case cases[] = {
      {"argument over the environment", "/no/such/dir", "@data", "", "/no/such/dir/"},
      {"argument with a trailing slash", "/no/such/dir/", nullptr, "", "/no/such/dir/"},
      {"argument ending in a backslash", "C:\\zorvdata\\", nullptr, "", "C:\\zorvdata\\"},
      {"environment without separator", "", "@data", "", data + "/"},
      {"environment with separator", "", "@data/", "", data + "/"},
      {"environment naming a file", "", "@file.txt", "", dir_ + "/file.txt/"},
      {"environment over an earlier directory", "", "@data", dir_ + "/file.txt", data + "/"},
      {"earlier directory kept", "", nullptr, data + "/", data + "/"},
      // Nothing else found: the earlier value stays even when it is gone.
      {"missing earlier directory", "", nullptr, dir_ + "/gone", dir_ + "/gone/"},
      {"nothing found", "", nullptr, "", "./"},
  };
  for (const auto &c : cases) {
    if (c.prefix == nullptr) {
      unsetenv("ZORVDATA_PREFIX");
    } else {
      std::string prefix = c.prefix;
      // The temporary directory has a new name for each test, so a leading @ in the table stands
      // for it: @data becomes dir_ followed by /data.
      if (prefix[0] == '@') {
        prefix = dir_ + "/" + prefix.substr(1);
      }
      setenv("ZORVDATA_PREFIX", prefix.c_str(), 1);
    }
    // A new object for each case keeps the directory chosen by one from becoming the earlier
    // directory of the next.
    CCUtil ccutil;
    ccutil.data_dir = c.earlier;
    testing::internal::CaptureStderr();
    ccutil.main_setup(c.argument, "page");
    // This holds for the prefix naming file.txt too: a path that exists is accepted without a
    // warning even when it is not a directory.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    EXPECT_EQ(ccutil.data_dir, c.want) << c.what;
    EXPECT_EQ(ccutil.image_base_name, "page") << c.what;
  }
}

TEST_F(MainSetupTest, MissingEnvironmentDirectoryIsReportedAndIgnored) {
  std::string missing = dir_ + "/missing";
  setenv("ZORVDATA_PREFIX", missing.c_str(), 1);
  CCUtil ccutil;
  ccutil.data_dir = dir_ + "/data";
  testing::internal::CaptureStderr();
  ccutil.main_setup("", "base");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: ZORVDATA_PREFIX " + missing + " does not exist, ignore it\n");
  // The next rule decides: the earlier directory exists.
  EXPECT_EQ(ccutil.data_dir, dir_ + "/data/");

  // A later set-up keeps the directory chosen before.
  unsetenv("ZORVDATA_PREFIX");
  // data_dir already ends in a slash from the first call and must not gain a second.
  ccutil.main_setup("", "second");
  EXPECT_EQ(ccutil.data_dir, dir_ + "/data/");
  EXPECT_EQ(ccutil.image_base_name, "second");
}

TEST_F(MainSetupTest, LoopingLinkIsReportedAndPassedOver) {
  // Not absent, yet its status cannot be examined: one line, then the next
  // rules decide, and nothing escapes the set-up.
  fs::create_symlink(dir_ + "/loop_b", dir_ + "/loop_a");
  // The two links point at each other, so following either never reaches a file and the status
  // call fails with an error other than absence.
  fs::create_symlink(dir_ + "/loop_a", dir_ + "/loop_b");
  const std::string loop = dir_ + "/loop_a";
  const std::string data = dir_ + "/data";

  setenv("ZORVDATA_PREFIX", loop.c_str(), 1);
  CCUtil ccutil;
  ccutil.data_dir = data;
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(ccutil.main_setup("", "base"));
  std::string out = testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 tests for a prefix. The system's error text in the
  // parentheses is left out of the comparison.
  EXPECT_EQ(out.rfind("Warning: cannot examine " + loop + " (", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(ccutil.data_dir, data + "/");

  // An earlier directory that cannot be examined is not kept as found; with
  // nothing else found it stays, as a missing one does.
  unsetenv("ZORVDATA_PREFIX");
  // A new object makes the looping path the earlier directory, not the one settled on above.
  CCUtil again;
  again.data_dir = loop;
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(again.main_setup("", "base"));
  out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("Warning: cannot examine " + loop + " (", 0), 0u) << out;
  EXPECT_EQ(again.data_dir, loop + "/");

  // A given directory is used without looking at it.
  CCUtil given;
  testing::internal::CaptureStderr();
  given.main_setup(loop, "base");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(given.data_dir, loop + "/");
}

TEST_F(MainSetupTest, UnexaminablePathIsReportedAndPassedOver) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "permissions do not bind the super-user";
  }
  std::string locked = dir_ + "/locked";
  fs::create_directory(locked);
  fs::create_directory(locked + "/inner");
  // Without search permission on the outer folder the inner one cannot be examined, although it
  // exists.
  fs::permissions(locked, fs::perms::none);
  std::string inner = locked + "/inner";
  setenv("ZORVDATA_PREFIX", inner.c_str(), 1);
  CCUtil ccutil;
  ccutil.data_dir = dir_ + "/data";
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(ccutil.main_setup("", "base"));
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("Warning: cannot examine " + inner + " (", 0), 0u) << out;
  EXPECT_EQ(ccutil.data_dir, dir_ + "/data/");
  // Access is given back so that TearDown can remove the contents of this folder.
  fs::permissions(locked, fs::perms::owner_all);
}

// Runs inside a copy of this test program placed beside a "zorvdata"
// folder; skipped in the ordinary run.
TEST(CCUtilBesideProgramTest, FindsTheFolderNextToTheProgram) {
  const char *result_file = getenv("ZORV_TEST_DATA_DIR_FILE");
  if (result_file == nullptr) {
    GTEST_SKIP() << "only run by the test that places the program";
  }
  // With no argument, no environment and no earlier directory, the folder beside the program is
  // what remains before the fallback.
  unsetenv("ZORVDATA_PREFIX");
  CCUtil ccutil;
  ccutil.main_setup("", "base");
  // The parent discards this process's output, so the result travels through a file.
  std::ofstream(result_file) << ccutil.data_dir;
}

TEST(CCUtilBesideProgramTest, ProgramPlacedBesideZorvdata) {
  char self[PATH_MAX];
  // readlink does not terminate the text, so one byte is held back and the terminator is written
  // at the returned length.
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  // A folder on the same file system as the program, so that it can be
  // linked rather than copied.
  fs::path program(self);
  std::string base = (program.parent_path() / "zorv_beside_XXXXXX").string();
  // mkdtemp needs a writable, terminated buffer, and the iterators copy only the characters, so
  // the terminator is appended by hand.
  std::vector<char> dir_template(base.begin(), base.end());
  dir_template.push_back('\0');
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  fs::path dir(dir_template.data());
  fs::create_directory(dir / "zorvdata");
  fs::path copy = dir / "engine_tests";
  std::error_code ec;
  fs::create_hard_link(program, copy, ec);
  // A hard link can be refused, for example across file systems; copying the program serves as
  // well.
  if (ec) {
    fs::copy_file(program, copy, ec);
    ASSERT_FALSE(ec) << ec.message();
  }

  std::string result_file = (dir / "result").string();
  // The variable is set for the child alone, which is what makes the other test run there instead
  // of skipping. The filter selects only that test, so the copy does not start further copies. The
  // quotes let the paths contain spaces.
  std::string command = "ZORV_TEST_DATA_DIR_FILE='" + result_file + "' '" + copy.string() +
                        "' --gtest_filter=CCUtilBesideProgramTest.FindsTheFolderNextToTheProgram"
                        " >/dev/null 2>&1";
  int status = system(command.c_str());
  std::string data_dir;
  // system has waited for the child, so the file is complete by now. If the child wrote none, the
  // string stays empty and the last comparison fails.
  std::getline(std::ifstream(result_file), data_dir);
  std::string expected = (dir / "zorvdata").string() + "/";
  // Removed ahead of the assertions, because a failing ASSERT returns at once and would leave the
  // folder behind.
  fs::remove_all(dir, ec);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(data_dir, expected);
}

} // namespace
} // namespace zorvangel
