// The run's gate: which writes it lets through, how it tells files apart
// without opening them, its deferred writes and its staged outputs.
#include "file_gate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "file_text.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// Runs in folder and comes back.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path &folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// Every spelling of one file that does not exist yet, and links to it
// (dangling, chained), resolves to one path; a file that exists is told by
// its inode whatever its name.
TEST(FileIdentityTest, SpellingsOfOneFileAreOneFile) {
  ScopedTempDir dir;
  InFolder in(dir.path());
  std::filesystem::create_directory("sub");
  std::filesystem::create_symlink("out.txt", "link1");
  std::filesystem::create_symlink("link1", "link2");
  std::filesystem::create_symlink(dir.Path("sub"), "folder_link");
  const std::string resolved = ResolvedPath("out.txt");
  EXPECT_EQ(resolved, std::filesystem::canonical(dir.path()).string() + "/out.txt");
  const std::string absolute = std::filesystem::canonical(dir.path()).string() + "/out.txt";
  for (const std::string &spelling :
       {std::string("./out.txt"), std::string("sub/../out.txt"), std::string(".//out.txt"),
        absolute, "/" + absolute, std::string("link1"), std::string("link2"),
        std::string("folder_link/../out.txt")}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(ResolvedPath(spelling), resolved);
    EXPECT_FALSE(IdentifyFile(spelling).exists);
  }
  EXPECT_NE(ResolvedPath("sub/out.txt"), resolved);
  EXPECT_EQ(ResolvedPath("folder_link/x"), ResolvedPath("sub/x"));

  WriteFileText("real.png", "image");
  std::filesystem::create_hard_link("real.png", "hard.png");
  const FileIdentity real = IdentifyFile("real.png");
  const FileIdentity hard = IdentifyFile("hard.png");
  EXPECT_TRUE(real.exists && real.plain);
  EXPECT_EQ(real.inode, hard.inode);
  EXPECT_NE(real.path, hard.path);
}

struct WriteCase {
  const char *name;
  // The reads and writes noted before the one asked: "r:path" or "w:path:writer".
  std::vector<std::string> before;
  std::string path;
  std::string writer;
  bool allowed;
  // What standard error must hold (empty: nothing).
  std::string says;
};

TEST(FileGateTest, WritesThatTouchTheRunsFilesAreRefused) {
  const WriteCase cases[] = {
      {"a file no one reads", {"r:in.png"}, "out.txt", "the text output", true, ""},
      {"the input",
       {"r:in.png"},
       "in.png",
       "debug_file",
       false,
       "Error, the output file in.png (debug_file) is the input file in.png; the run would "
       "overwrite its own input\n"},
      {"the input through a hard link",
       {"r:in.png"},
       "hard.png",
       "the text output",
       false,
       "Error, the output file hard.png (the text output) is the input file in.png; the run "
       "would overwrite its own input\n"},
      {"the input through a link",
       {"r:in.png"},
       "soft.png",
       "the text output",
       false,
       "is the input file in.png"},
      {"another writer's file",
       {"w:out.txt:the text output"},
       "out.txt",
       "debug_file",
       false,
       "Error, out.txt (debug_file) is already written by another output of this run (the text "
       "output)\n"},
      {"another writer's file by another name",
       {"w:out.txt:the text output"},
       "./out.txt",
       "debug_file",
       false,
       "Error, the outputs out.txt (the text output) and ./out.txt (debug_file) are one file; the "
       "run would write both into it\n"},
      {"another writer's file through a dangling link",
       {"w:out.txt:the text output"},
       "dangling",
       "the hOCR output",
       false,
       "are one file"},
      {"the same writer again",
       {"w:out.txt:the document words"},
       "./out.txt",
       "the document words",
       true,
       ""},
      {"a device, by two writers", {"w:/dev/null:a"}, "/dev/null", "b", true, ""},
  };
  for (const WriteCase &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    InFolder in(dir.path());
    WriteFileText("in.png", "image");
    std::filesystem::create_hard_link("in.png", "hard.png");
    std::filesystem::create_symlink("in.png", "soft.png");
    std::filesystem::create_symlink("out.txt", "dangling");
    FileGate gate;
    for (const std::string &step : c.before) {
      if (step[0] == 'r') {
        ASSERT_TRUE(gate.NoteRead(step.substr(2), "the input file " + step.substr(2)));
      } else {
        const size_t colon = step.find(':', 2);
        ASSERT_TRUE(gate.MayWrite(step.substr(2, colon - 2), step.substr(colon + 1)));
      }
    }
    testing::internal::CaptureStderr();
    const bool allowed = gate.MayWrite(c.path, c.writer);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(allowed, c.allowed);
    EXPECT_EQ(gate.failed(), !c.allowed);
    if (c.says.empty() || c.says.back() == '\n') {
      EXPECT_EQ(err, c.says);
    } else {
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    EXPECT_EQ(ReadFileText("in.png"), "image");
  }
}

// A file read after it was written (a streamed name that is an output) is
// refused as it is noted, naming both; devices are never reads to spare.
TEST(FileGateTest, AReadOfAWrittenFileIsRefused) {
  ScopedTempDir dir;
  InFolder in(dir.path());
  FileGate gate;
  ASSERT_TRUE(gate.MayWrite("q.txt", "the text output"));
  EXPECT_TRUE(gate.MayWrite("/dev/null", "debug_file"));
  WriteFileText("q.txt", "text");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(gate.NoteRead("./q.txt", "the image ./q.txt named in the list standard input"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error, the output file q.txt (the text output) is the image ./q.txt named in the list "
            "standard input; the run would overwrite its own input\n");
  EXPECT_TRUE(gate.failed());
  EXPECT_TRUE(gate.NoteRead("/dev/null", "the input file /dev/null"));
  EXPECT_TRUE(gate.NoteRead("no_such_file", "the input file no_such_file"));
  // A refused run writes nothing more, and says nothing more of it.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(gate.MayWrite("other.txt", "the hOCR output"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Noting a FIFO must not open it: an open would wait for a writer, and a
// second reader would take the first one's data.
TEST(FileGateTest, AFifoIsNotedWithoutAnOpen) {
  ScopedTempDir dir;
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FileGate gate;
  EXPECT_TRUE(gate.NoteRead(fifo, "the input file pipe"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(gate.MayWrite(fifo, "the text output"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is the input file pipe"),
            std::string::npos);
}

TEST(FileGateTest, DeferredWritesRunAtOpenTheLastOfAKeyOnly) {
  FileGate gate;
  std::vector<std::string> ran;
  EXPECT_FALSE(gate.is_open());
  gate.Defer("listing", [&] { ran.push_back("listing 1"); });
  gate.Defer("debug", [&] { ran.push_back("debug"); });
  gate.Defer("listing", [&] { ran.push_back("listing 2"); });
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(gate.Open());
  EXPECT_TRUE(gate.is_open());
  EXPECT_EQ(ran, (std::vector<std::string>{"listing 2", "debug"}));
}

// Staged outputs are written beside the final file and moved into place by
// Commit; Discard leaves every final file as it was.
TEST(FileGateTest, StagedOutputsReachTheirFilesOnlyAtCommit) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "discarded");
    ScopedTempDir dir;
    InFolder in(dir.path());
    WriteFileText("old.txt", "old text\n");
    chmod("old.txt", 0640);
    WriteFileText("target.txt", "linked\n");
    std::filesystem::create_symlink("target.txt", "link.txt");
    WriteFileText("log.txt", "first\n");
    FileGate gate;
    gate.SetStaging(true);
    struct Write {
      const char *path;
      const char *mode;
      const char *text;
    } writes[] = {{"old.txt", "wb", "new text\n"},
                  {"new.txt", "wb", "created\n"},
                  {"link.txt", "wb", "through the link\n"},
                  {"log.txt", "ab", "second\n"}};
    for (const Write &w : writes) {
      std::string name;
      ASSERT_TRUE(
          gate.MayWrite(w.path, std::string("writer of ") + w.path, &name, w.mode[0] == 'a'));
      EXPECT_NE(name, w.path);
      FILE *staged = fopen(name.c_str(), w.mode);
      ASSERT_NE(staged, nullptr);
      fputs(w.text, staged);
      fclose(staged);
      // Reopened by its writer: the same staged file.
      std::string again;
      ASSERT_TRUE(gate.MayWrite(w.path, std::string("writer of ") + w.path, &again));
      EXPECT_EQ(again, name);
    }
    // Before the end, every final file is as it was.
    EXPECT_EQ(ReadFileText("old.txt"), "old text\n");
    EXPECT_FALSE(std::filesystem::exists("new.txt"));
    if (commit) {
      EXPECT_TRUE(gate.Commit());
      EXPECT_EQ(ReadFileText("old.txt"), "new text\n");
      EXPECT_EQ(ReadFileText("new.txt"), "created\n");
      EXPECT_EQ(ReadFileText("target.txt"), "through the link\n");
      EXPECT_TRUE(std::filesystem::is_symlink("link.txt"));
      EXPECT_EQ(ReadFileText("log.txt"), "first\nsecond\n");
      struct stat found;
      ASSERT_EQ(stat("old.txt", &found), 0);
      EXPECT_EQ(found.st_mode & 0777, 0640u);
    } else {
      gate.Discard();
      EXPECT_EQ(ReadFileText("target.txt"), "linked\n");
      EXPECT_EQ(ReadFileText("log.txt"), "first\n");
      EXPECT_FALSE(std::filesystem::exists("new.txt"));
    }
    // Nothing staged is left behind.
    int entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(".")) {
      EXPECT_EQ(entry.path().filename().string().find(".staged-"), std::string::npos)
          << entry.path();
      ++entries;
    }
    EXPECT_EQ(entries, commit ? 5 : 4);
  }
}

// Staging must not do what a direct write could not: a file its user may
// not write stays as it is (the open fails as it would), and a file that
// others may write, but its owner not, is still written, keeping its mode.
// Run as an ordinary user, since root may write any file.
TEST(FileGateTest, StagingWritesNoFileThatCouldNotBeWrittenDirectly) {
  ScopedTempDir dir;
  const bool root = geteuid() == 0;
  const uid_t user = root ? 65534 : geteuid();
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  WriteFileText(dir.Path("ro.txt"), "kept\n");
  ASSERT_EQ(chmod(dir.Path("ro.txt").c_str(), 0444), 0);
  if (root) {
    ASSERT_EQ(chown(dir.Path("ro.txt").c_str(), user, user), 0);
    // Owned by root: others may write it, its owner not.
    WriteFileText(dir.Path("shared.txt"), "old\n");
    ASSERT_EQ(chmod(dir.Path("shared.txt").c_str(), 0446), 0);
  }
  const auto check = [&dir, root]() {
    FileGate gate;
    gate.SetStaging(true);
    std::string name;
    if (!gate.MayWrite(dir.Path("ro.txt"), "one", &name) || name != dir.Path("ro.txt") ||
        fopen(name.c_str(), "wb") != nullptr) {
      return 1;
    }
    if (root) {
      if (!gate.MayWrite(dir.Path("shared.txt"), "two", &name) || name == dir.Path("shared.txt")) {
        return 2;
      }
      FILE *staged = fopen(name.c_str(), "wb");
      if (staged == nullptr || fputs("new\n", staged) < 0 || fclose(staged) != 0) {
        return 3;
      }
    }
    return gate.Commit() ? 0 : 4;
  };
  if (root) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      _exit(setgid(user) == 0 && setuid(user) == 0 ? check() : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileText(dir.Path("shared.txt")), "new\n");
    struct stat found;
    ASSERT_EQ(stat(dir.Path("shared.txt").c_str(), &found), 0);
    EXPECT_EQ(found.st_mode & 0777, 0446u);
  } else {
    EXPECT_EQ(check(), 0);
  }
  EXPECT_EQ(ReadFileText(dir.Path("ro.txt")), "kept\n");
}

// Without a run's gate (an API caller that set none) every write goes
// ahead as asked; with one, the helpers ask it.
TEST(FileGateTest, TheHelpersAskTheRunsGateWhenThereIsOne) {
  ScopedTempDir dir;
  InFolder in(dir.path());
  WriteFileText("in.png", "image");
  std::string name;
  EXPECT_TRUE(GateMayWrite("in.png", "the text output", &name));
  EXPECT_EQ(name, "in.png");
  EXPECT_TRUE(GateNoteRead("in.png", "the input file in.png"));
  FileGate gate;
  SetRunFileGate(&gate);
  EXPECT_TRUE(GateNoteRead("in.png", "the input file in.png"));
  testing::internal::CaptureStderr();
  errno = 0;
  EXPECT_EQ(GateOpen("in.png", "wb", "the text output"), nullptr);
  EXPECT_EQ(errno, EACCES);
  testing::internal::GetCapturedStderr();
  SetRunFileGate(nullptr);
  EXPECT_EQ(ReadFileText("in.png"), "image");
}

} // namespace
} // namespace zorvangel
