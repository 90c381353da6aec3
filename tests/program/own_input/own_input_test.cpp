// Runs that would destroy their own input, or fail before their first page,
// touch no file: the program refuses an output that is a file it reads,
// and checks its input before it opens any output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "command_output.h"
#include "file_text.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

const std::string kSample = ZORV_SAMPLE_DIR;
const std::string kTinyOptions = " -l tiny --oem 1 --zorvdata-dir '" + kSample + "' --psm 6";
const std::string kFourOutputs =
    " -c zorvedit_create_hocr=1 -c zorvedit_create_pdf=1 -c zorvedit_create_txt=1"
    " -c zorvedit_create_tsv=1";

struct RunResult {
  int exit_code = -1;
  std::string err;
};

// Runs the program in folder with args (and standard input from the file
// stdin_file, when given); its standard output is dropped.
RunResult RunProgram(const ScopedTempDir &folder, const std::string &args,
                     const std::string &stdin_file = "") {
  std::string command = "cd '" + folder.str() + "' && '" + ZORV_PROGRAM + "' " + args;
  if (!stdin_file.empty()) {
    command += " < '" + stdin_file + "'";
  }
  command += " 2>&1 >/dev/null";
  RunResult result;
  const int status = RunCommand(command, &result.err);
  result.exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A list of one image that the run reads well.
std::string OnePageList() {
  return kSample + "/tiny.png\n";
}

struct SameFileCase {
  const char *name;
  // Makes the input files in the folder.
  std::function<void(const ScopedTempDir &)> setup;
  // Input, output base and options.
  std::string args;
  // The file the run must leave as it was, and the output the refusal names.
  const char *kept;
  const char *output;
};

TEST(OwnInputTest, OutputThatIsAFileTheRunReadsIsRefused) {
  const SameFileCase cases[] = {
      {"list is the text output",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("images.txt"), OnePageList()); },
       "images.txt images", "images.txt", "images.txt"},
      {"list is the TSV output",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("list.tsv"), OnePageList()); },
       "list.tsv list -c zorvedit_create_tsv=1", "list.tsv", "list.tsv"},
      {"output is a link to the list",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("l2.txt"), OnePageList());
         std::filesystem::create_symlink("l2.txt", d.Path("link.txt"));
       },
       "l2.txt link", "l2.txt", "link.txt"},
      {"list named through ./",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("images.txt"), OnePageList()); },
       "./images.txt images", "images.txt", "images.txt"},
      {"list names an output",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("pages.lst"), OnePageList() + "out.hocr\n");
         WriteFileText(d.Path("out.hocr"), "earlier hOCR\n");
       },
       "pages.lst out -c zorvedit_create_hocr=1", "out.hocr", "out.hocr"},
      // The image reader falls back to the name's last part in the working
      // folder: that is the file the list names.
      {"list names an output by the image reader's fallback",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("pages.lst"), OnePageList() + "no/such/folder/out.txt\r\n");
         WriteFileText(d.Path("out.txt"), "earlier text\n");
       },
       "pages.lst out", "out.txt", "out.txt"},
  };
  for (const SameFileCase &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    c.setup(dir);
    const std::string before = ReadFileText(dir.Path(c.kept));
    const RunResult run = RunProgram(dir, c.args + kTinyOptions);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(ReadFileText(dir.Path(c.kept)), before);
    // One line, naming the output and the file it would overwrite.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(std::string("output file ") + c.output + " is "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("overwrite its own input"), std::string::npos) << run.err;
  }
}

// Each kind of file a run writes besides the renderers' texts, made a
// hard link to the input image: the refusal goes by the file, not its name.
TEST(OwnInputTest, EveryFileTheRunWritesIsCheckedAgainstTheInput) {
  const std::string data = ZORV_DATA_DIR;
  const struct {
    const char *output;
    std::string options;
  } cases[] = {
      {"out.processed.tif", kTinyOptions + " -c zorvedit_write_images=1"},
      {"out.lstmf", kTinyOptions + " -c zorvedit_train_line_recognizer=1"},
      {"out.tr", kTinyOptions + " -c zorvedit_train_from_boxes=1"},
      {"out.osd", " -l osd --psm 0 --zorvdata-dir '" + data + "'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.output);
    ScopedTempDir dir;
    const std::string image = ReadFileText(kSample + "/tiny.png");
    WriteFileText(dir.Path("in.png"), image);
    std::filesystem::create_hard_link(dir.Path("in.png"), dir.Path(c.output));
    const RunResult run = RunProgram(dir, "in.png out" + c.options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(ReadFileText(dir.Path("in.png")), image);
    EXPECT_EQ(run.err, std::string("Error, the output file ") + c.output +
                           " is the input file in.png; the run would overwrite its own input\n");
  }
}

// Runs driven by boxes read each page's box file, which an output of the
// same base, or one linked to it, would replace before it is read. Pages
// from standard input take their box file from the input's name.
TEST(OwnInputTest, TheBoxFileOfAPageIsAFileTheRunReads) {
  const std::string line_boxes =
      " -c zorvedit_resegment_from_line_boxes=1 -c zorvedit_create_boxfile=1";
  const struct {
    const char *name;
    // Input, output base and options.
    std::string args;
    // Standard input, a file in the folder; none when empty.
    const char *stdin_file;
    // The box file the run reads, and the output the refusal names (a
    // link to the box file when it is not the box file).
    const char *box;
    const char *output;
  } cases[] = {
      {"the image's box file", "page.png page" + line_boxes, "", "page.box", "page.box"},
      {"the box file of an image the list names", "pages.lst page" + line_boxes, "", "page.box",
       "page.box"},
      {"the box file of an image on standard input", "stdin stdin" + line_boxes, "page.png",
       "stdin.box", "stdin.box"},
      {"line training", "page.png out -c zorvedit_train_line_recognizer=1", "", "page.box",
       "out.lstmf"},
      {"resegmenting by boxes",
       "page.png out -c zorvedit_resegment_from_boxes=1 -c zorvedit_write_images=1", "", "page.box",
       "out.processed.tif"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileText(dir.Path("page.png"), ReadFileText(kSample + "/tiny.png"));
    const std::string boxes = ReadFileText(kSample + "/tiny.box");
    WriteFileText(dir.Path(c.box), boxes);
    if (strcmp(c.box, c.output) != 0) {
      std::filesystem::create_symlink(c.box, dir.Path(c.output));
    }
    WriteFileText(dir.Path("pages.lst"), "page.png\n");
    const std::string stdin_file = c.stdin_file[0] != '\0' ? dir.Path(c.stdin_file) : "";
    const RunResult run = RunProgram(dir, c.args + kTinyOptions, stdin_file);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(ReadFileText(dir.Path(c.box)), boxes);
    EXPECT_EQ(run.err, std::string("Error, the output file ") + c.output + " is the box file " +
                           c.box + " the run reads; the run would overwrite its own input\n");
  }
  // Another base reads the boxes and writes its own.
  ScopedTempDir dir;
  WriteFileText(dir.Path("page.png"), ReadFileText(kSample + "/tiny.png"));
  WriteFileText(dir.Path("page.box"), ReadFileText(kSample + "/tiny.box"));
  const RunResult run = RunProgram(dir, "page.png other" + line_boxes + kTinyOptions);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(ReadFileText(dir.Path("other.box")).empty());
}

// Standard input redirected from a file the run would write: an image,
// a list and a list streamed name by name.
TEST(OwnInputTest, StandardInputFromAnOutputIsRefused) {
  const struct {
    const char *name;
    std::string content;
    // The input name, and options after the output base.
    const char *input;
    const char *options;
  } cases[] = {
      {"image", ReadFileText(kSample + "/tiny.png"), "-", ""},
      {"list", OnePageList(), "stdin", ""},
      {"streamed list", OnePageList(), "any", " -c stream_filelist=1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileText(dir.Path("out.txt"), c.content);
    const RunResult run = RunProgram(dir, std::string(c.input) + " out" + c.options + kTinyOptions,
                                     dir.Path("out.txt"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(ReadFileText(dir.Path("out.txt")), c.content);
    EXPECT_EQ(run.err,
              "Error, the output file out.txt is the file on standard input; the run would "
              "overwrite its own input\n");
  }
}

const char *const kOutputs[] = {"p.txt", "p.hocr", "p.tsv", "p.pdf"};

struct FailedInputCase {
  const char *name;
  std::function<void(const ScopedTempDir &)> setup;
  std::string input;
  // Standard input, a file in the folder; none when empty.
  const char *stdin_file;
  // What standard error must hold.
  const char *says;
};

TEST(OwnInputTest, RunThatFailsBeforeItsFirstPageKeepsEarlierOutputs) {
  const FailedInputCase cases[] = {
      {"missing image", [](const ScopedTempDir &) {}, "nosuch.png", "",
       "Error, cannot read input file nosuch.png: No such file or directory\n"
       "Error during processing.\n"},
      {"truncated image",
       [](const ScopedTempDir &d) {
         const std::string png = ReadFileText(kSample + "/tiny.png");
         WriteFileText(d.Path("cut.png"), png.substr(0, png.size() / 2));
       },
       "cut.png", "", "Error during processing.\n"},
      {"empty list", [](const ScopedTempDir &d) { WriteFileText(d.Path("empty.txt"), ""); },
       "empty.txt", "", "Error during processing.\n"},
      {"list of a missing image",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("list.txt"), "nosuch.png\n"); },
       "list.txt", "", "Image file nosuch.png cannot be read!\n"},
      {"garbage on standard input",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("junk"), std::string("\x01\x7fjunk", 6));
       },
       "-", "junk", "cannot be read!\n"},
      {"cut TIFF on standard input",
       [](const ScopedTempDir &d) {
         const std::string tiff = ReadFileText(kSample + "/blank3.tif");
         WriteFileText(d.Path("cut.tif"), tiff.substr(0, 16));
       },
       "stdin", "cut.tif", "Error, no page of stdin can be read\n"},
  };
  for (const FailedInputCase &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // A normal run writes the four outputs.
    const RunResult first =
        RunProgram(dir, "'" + kSample + "/tiny.png' p" + kTinyOptions + kFourOutputs);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    std::vector<std::string> before;
    for (const char *output : kOutputs) {
      before.push_back(ReadFileText(dir.Path(output)));
      EXPECT_FALSE(before.back().empty()) << output;
    }
    EXPECT_EQ(before[0], "abc oe\ncab be\n");
    c.setup(dir);
    const std::string stdin_file = c.stdin_file[0] != '\0' ? dir.Path(c.stdin_file) : "";
    const RunResult run = RunProgram(dir, c.input + " p" + kTinyOptions + kFourOutputs, stdin_file);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    for (size_t o = 0; o < before.size(); ++o) {
      EXPECT_EQ(ReadFileText(dir.Path(kOutputs[o])), before[o]) << kOutputs[o];
    }
  }
}

} // namespace
} // namespace zorvangel
