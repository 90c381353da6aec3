// Runs that would destroy their own input, or fail before their first page,
// touch no file: the program refuses an output that is a file it reads,
// and checks its input before it opens any output.
#include <allheaders.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_text.h"
#include "run_program.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

const std::string kSample = ZORV_SAMPLE_DIR;
const std::string kTinyOptions = " -l tiny --oem 1 --zorvdata-dir '" + kSample + "' --psm 6";
const std::string kFourOutputs =
    " -c zorvedit_create_hocr=1 -c zorvedit_create_pdf=1 -c zorvedit_create_txt=1"
    " -c zorvedit_create_tsv=1";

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
  // The file the run must leave as it was, the output the refusal names
  // and the writer it names.
  const char *kept;
  const char *output;
  const char *writer;
};

TEST(OwnInputTest, OutputThatIsAFileTheRunReadsIsRefused) {
  const SameFileCase cases[] = {
      {"list is the text output",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("images.txt"), OnePageList()); },
       "images.txt images", "images.txt", "images.txt", "the text output"},
      {"list is the TSV output",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("list.tsv"), OnePageList()); },
       "list.tsv list -c zorvedit_create_tsv=1", "list.tsv", "list.tsv", "the TSV output"},
      {"output is a link to the list",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("l2.txt"), OnePageList());
         std::filesystem::create_symlink("l2.txt", d.Path("link.txt"));
       },
       "l2.txt link", "l2.txt", "link.txt", "the text output"},
      {"list named through ./",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("images.txt"), OnePageList()); },
       "./images.txt images", "images.txt", "images.txt", "the text output"},
      {"list names an output",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("pages.lst"), OnePageList() + "out.hocr\n");
         WriteFileText(d.Path("out.hocr"), "earlier hOCR\n");
       },
       "pages.lst out -c zorvedit_create_hocr=1", "out.hocr", "out.hocr", "the hOCR output"},
      // The image reader falls back to the name's last part in the working
      // folder: that is the file the list names.
      {"list names an output by the image reader's fallback",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("pages.lst"), OnePageList() + "no/such/folder/out.txt\r\n");
         WriteFileText(d.Path("out.txt"), "earlier text\n");
       },
       "pages.lst out", "out.txt", "out.txt", "the text output"},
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
    EXPECT_NE(run.err.find(std::string("output file ") + c.output + " (" + c.writer + ") is "),
              std::string::npos)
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
    const char *writer;
    std::string options;
  } cases[] = {
      {"out.processed.tif", "zorvedit_write_images", kTinyOptions + " -c zorvedit_write_images=1"},
      {"out.lstmf", "zorvedit_train_line_recognizer",
       kTinyOptions + " -c zorvedit_train_line_recognizer=1"},
      {"out.tr", "zorvedit_train_from_boxes", kTinyOptions + " -c zorvedit_train_from_boxes=1"},
      {"out.osd", "the orientation output", " -l osd --psm 0 --zorvdata-dir '" + data + "'"},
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
    EXPECT_EQ(run.err, std::string("Error, the output file ") + c.output + " (" + c.writer +
                           ") is the input file in.png; the run would overwrite its own input\n");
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
    // link to the box file when it is not the box file) with its writer.
    const char *box;
    const char *output;
    const char *writer;
  } cases[] = {
      {"the image's box file", "page.png page" + line_boxes, "", "page.box", "page.box",
       "the box output"},
      {"the box file of an image the list names", "pages.lst page" + line_boxes, "", "page.box",
       "page.box", "the box output"},
      {"the box file of an image on standard input", "stdin stdin" + line_boxes, "page.png",
       "stdin.box", "stdin.box", "the box output"},
      {"line training", "page.png out -c zorvedit_train_line_recognizer=1", "", "page.box",
       "out.lstmf", "zorvedit_train_line_recognizer"},
      {"resegmenting by boxes",
       "page.png out -c zorvedit_resegment_from_boxes=1 -c zorvedit_write_images=1", "", "page.box",
       "out.processed.tif", "zorvedit_write_images"},
      {"ambiguity training", "page.png page -c zorvedit_ambigs_training=1", "", "page.box",
       "page.txt", "zorvedit_ambigs_training"},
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
    EXPECT_EQ(run.err, std::string("Error, the output file ") + c.output + " (" + c.writer +
                           ") is the box file " + c.box +
                           " the run reads; the run would overwrite its own input\n");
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
              "Error, the output file out.txt (the text output) is the file on standard input; the "
              "run would overwrite its own input\n");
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
      {"streamed list of a missing image",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("names"), "nosuch.png\n" + kSample + "/tiny.png\n");
       },
       "-c stream_filelist=1 stdin", "names", "Image file nosuch.png cannot be read!\n"},
      // The engine refuses a page this wide: it fails as an unreadable one.
      {"image too large",
       [](const ScopedTempDir &d) {
         Pix *pix = pixCreate(32768, 4, 1);
         ASSERT_EQ(pixWrite(d.Path("huge.png").c_str(), pix, IFF_PNG), 0);
         pixDestroy(&pix);
       },
       "huge.png", "", "Image too large: (32768, 4)\n"},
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

// A list streamed on standard input: its first name and page are read
// before any output is opened, and every later name (with its box file)
// is checked against the files the run has written before it is read.
TEST(OwnInputTest, StreamedNamesAreCheckedAgainstTheOutputs) {
  const std::string line_boxes =
      " -c zorvedit_resegment_from_line_boxes=1 -c zorvedit_create_boxfile=1";
  const std::string other = kSample + "/tiny.png";
  const struct {
    const char *name;
    // The names streamed, and the output base and options.
    std::string names;
    std::string args;
    // A file the run must leave as it was (empty: none), and the refusal.
    const char *kept;
    std::string says;
  } cases[] = {
      {"first name is the text output", "own.txt\n", "own", "own.txt",
       "Error, the output file own.txt (the text output) is the image own.txt named in the list "
       "standard input; the run would overwrite its own input\n"},
      {"first name's box file is the box output", "page.png\n", "page" + line_boxes, "page.box",
       "Error, the output file page.box (the box output) is the box file page.box the run reads; "
       "the run would overwrite its own input\n"},
      {"later name is the text output", other + "\nq.txt\n", "q", "",
       "Error, the output file q.txt (the text output) is the image q.txt named in the list "
       "standard input; the run would overwrite its own input\n"},
      {"later name's box file is the box output", other + "\npage.png\n", "page" + line_boxes, "",
       "the box file page.box the run reads"},
      // The second page's image is written before the third name is read.
      {"later name is a page image the run wrote", other + "\n" + other + "\nout.processed1.tif\n",
       "out -c zorvedit_write_images=1", "",
       "Error, the output file out.processed1.tif (zorvedit_write_images) is the image "
       "out.processed1.tif named in the list standard input; the run would overwrite its own "
       "input\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string image = ReadFileText(kSample + "/tiny.png");
    WriteFileText(dir.Path("page.png"), image);
    WriteFileText(dir.Path("own.txt"), image);
    WriteFileText(dir.Path("q.txt"), image);
    WriteFileText(dir.Path("page.box"), ReadFileText(kSample + "/tiny.box"));
    WriteFileText(dir.Path("names"), c.names);
    const std::string before = c.kept[0] != '\0' ? ReadFileText(dir.Path(c.kept)) : "";
    const RunResult run = RunProgram(
        dir, "stdin " + c.args + " -c stream_filelist=1" + kTinyOptions, dir.Path("names"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    if (c.kept[0] != '\0') {
      EXPECT_EQ(ReadFileText(dir.Path(c.kept)), before);
    }
  }
  // A refused name leaves every file as it was: the outputs of a streamed
  // list are written beside their files until the run ends.
  ScopedTempDir dir;
  WriteFileText(dir.Path("names"), OnePageList() + "q.txt\n");
  WriteFileText(dir.Path("q.txt"), "earlier text\n");
  WriteFileText(dir.Path("q.hocr"), "earlier hOCR\n");
  const RunResult run =
      RunProgram(dir,
                 "stdin q -c stream_filelist=1 -c zorvedit_create_hocr=1 -c zorvedit_create_txt=1" +
                     kTinyOptions,
                 dir.Path("names"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(ReadFileText(dir.Path("q.txt")), "earlier text\n");
  EXPECT_EQ(ReadFileText(dir.Path("q.hocr")), "earlier hOCR\n");
  size_t entries = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3u) << "no staged file is left behind";
}

// Two outputs that are one file, by name or through a link, are refused
// before any output is opened; the refusal names both.
TEST(OwnInputTest, OutputsThatAreOneFileAreRefused) {
  const std::string text_and_hocr = " -c zorvedit_create_txt=1 -c zorvedit_create_hocr=1";
  const struct {
    const char *name;
    std::function<void(const ScopedTempDir &)> setup;
    std::string args;
    std::vector<const char *> kept;
    std::string says;
  } cases[] = {
      {"hard link",
       [](const ScopedTempDir &d) {
         std::filesystem::create_hard_link(d.Path("out.txt"), d.Path("out.hocr"));
       },
       "out" + text_and_hocr,
       {"out.txt"},
       "Error, the outputs out.hocr (the hOCR output) and out.txt (the text output) are one file; "
       "the run would write both into it\n"},
      {"symbolic link",
       [](const ScopedTempDir &d) {
         std::filesystem::create_symlink("out.txt", d.Path("out.hocr"));
       },
       "out" + text_and_hocr,
       {"out.txt"},
       "Error, the outputs out.hocr (the hOCR output) and out.txt (the text output) are one file; "
       "the run would write both into it\n"},
      {"two box formats",
       [](const ScopedTempDir &) {},
       "out -c zorvedit_create_boxfile=1 -c zorvedit_create_lstmbox=1",
       {"out.box"},
       "Error, out.box (the box output) is already written by another output of this run (the "
       "LSTM box output)\n"},
      {"text and two box formats",
       [](const ScopedTempDir &) {},
       "out -c zorvedit_create_txt=1 -c zorvedit_create_boxfile=1 "
       "-c zorvedit_create_wordstrbox=1",
       {"out.txt", "out.box"},
       "Error, out.box (the WordStr box output) is already written by another output of this run "
       "(the box output)\n"},
      {"a parameter names a renderer's file",
       [](const ScopedTempDir &) {},
       "out -c output_ambig_words_file=out.txt",
       {"out.txt"},
       "Error, out.txt (output_ambig_words_file) is already written by another output of this run "
       "(the text output)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileText(dir.Path("out.txt"), "MY OLD TEXT\n");
    WriteFileText(dir.Path("out.box"), "MY OLD BOXES\n");
    c.setup(dir);
    const RunResult run = RunProgram(dir, "'" + kSample + "/tiny.png' " + c.args + kTinyOptions);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.says);
    for (const char *kept : c.kept) {
      EXPECT_EQ(ReadFileText(dir.Path(kept)),
                strcmp(kept, "out.box") == 0 ? "MY OLD BOXES\n" : "MY OLD TEXT\n")
          << kept;
    }
  }
  // Devices take any number of writers.
  ScopedTempDir dir;
  const RunResult run = RunProgram(dir, "'" + kSample + "/tiny.png' out" + kTinyOptions +
                                            " -c debug_file=/dev/null"
                                            " -c output_ambig_words_file=/dev/null");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileText(dir.Path("out.txt")), "abc oe\ncab be\n");
}

// Files a run writes beside its renderers' outputs: the page images of
// later pages, the ambiguity training text beside each page image and the
// files parameters name. Each is refused when it is a file the run reads.
TEST(OwnInputTest, FilesThePagesAndParametersWriteAreOutputs) {
  const std::string image = ReadFileText(kSample + "/tiny.png");
  const std::string boxes = ReadFileText(kSample + "/tiny.box");
  const std::string tiff = ReadFileText(kSample + "/blank3.tif");
  const std::string training = " -c zorvedit_ambigs_training=1";
  const struct {
    const char *name;
    std::string args;
    // The file that must stay as it was, and its content.
    const char *kept;
    std::string content;
    std::string says;
  } cases[] = {
      // Known only when its page comes: checked before it is written.
      {"second page image of a TIFF is the TIFF",
       "out.processed1.tif out -c zorvedit_write_images=1", "out.processed1.tif", tiff,
       "Error, the output file out.processed1.tif (zorvedit_write_images) "
       "is the input file out.processed1.tif; the run "
       "would overwrite its own input\n"},
      {"second page image is the list's third image", "abc.lst out -c zorvedit_write_images=1",
       "out.processed1.tif", image,
       "Error, the output file out.processed1.tif (zorvedit_write_images) "
       "is the image out.processed1.tif named in the "
       "list abc.lst; the run would overwrite its own input\n"},
      {"training text is the image", "x.txt out" + training, "x.txt", image,
       "Error, the output file x.txt (zorvedit_ambigs_training) "
       "is the input file x.txt; the run would overwrite its own "
       "input\n"},
      {"training text is the list", "pages.txt out" + training, "pages.txt", "pages.png\n",
       "Error, the output file pages.txt (zorvedit_ambigs_training) "
       "is the input file pages.txt; the run would overwrite "
       "its own input\n"},
      {"parameter listing is the image", "img.png out -c zorvedit_write_params_to_file=img.png",
       "img.png", image,
       "Error, the output file img.png (zorvedit_write_params_to_file) "
       "is the input file img.png; the run would overwrite its "
       "own input\n"},
      {"debug file is the image", "img.png out -c debug_file=img.png", "img.png", image,
       "Error, the output file img.png (debug_file) "
       "is the input file img.png; the run would overwrite its "
       "own input\n"},
      {"debug file is an image the list names", "abc.lst out -c debug_file=pages.png", "pages.png",
       image,
       "Error, the output file pages.png (debug_file) "
       "is the image pages.png named in the list abc.lst; the "
       "run would overwrite its own input\n"},
      {"ambiguous words file is the image", "img.png out -c output_ambig_words_file=img.png",
       "img.png", image,
       "Error, the output file img.png (output_ambig_words_file) "
       "is the input file img.png; the run would overwrite its "
       "own input\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    for (const char *name : {"img.png", "x.txt", "pages.png", "out.processed1.tif"}) {
      WriteFileText(dir.Path(name), image);
    }
    WriteFileText(dir.Path("x.box"), boxes);
    WriteFileText(dir.Path("pages.box"), boxes);
    WriteFileText(dir.Path("pages.txt"), "pages.png\n");
    WriteFileText(dir.Path("abc.lst"), "img.png\npages.png\nout.processed1.tif\n");
    if (strcmp(c.kept, "out.processed1.tif") == 0 && c.content == tiff) {
      WriteFileText(dir.Path(c.kept), tiff);
    }
    const RunResult run = RunProgram(dir, c.args + kTinyOptions);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileText(dir.Path(c.kept)), c.content);
  }
}

// The ambiguity training text is appended to by every page of its base: a
// list naming one image twice, or two images of one base, is no clash.
TEST(OwnInputTest, PagesOfOneBaseShareTheirTrainingText) {
  for (const char *list : {"x.png\nx.png\n", "x.png\nx.tif\n"}) {
    SCOPED_TRACE(list);
    ScopedTempDir dir;
    const std::string image = ReadFileText(kSample + "/tiny.png");
    WriteFileText(dir.Path("x.png"), image);
    WriteFileText(dir.Path("x.tif"), image);
    WriteFileText(dir.Path("x.box"), ReadFileText(kSample + "/tiny.box"));
    WriteFileText(dir.Path("pages"), list);
    const RunResult run = RunProgram(dir, "pages out -c zorvedit_ambigs_training=1" + kTinyOptions);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.Path("x.txt")));
  }
}

// A language list that loads nothing leaves the engine nothing to read
// with: the run is refused before any output is opened.
TEST(OwnInputTest, LanguageListThatLoadsNothingIsRefused) {
  for (const char *languages : {"", "~tiny", "~"}) {
    SCOPED_TRACE(std::string("-l '") + languages + "'");
    ScopedTempDir dir;
    WriteFileText(dir.Path("o.txt"), "earlier text\n");
    const RunResult run =
        RunProgram(dir, "'" + kSample + "/tiny.png' o --oem 1 --psm 6 --zorvdata-dir '" + kSample +
                            "' -l '" + languages + "'");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              std::string("Error, the language list '") + languages + "' loads no language\n");
    EXPECT_EQ(ReadFileText(dir.Path("o.txt")), "earlier text\n");
  }
}

} // namespace
} // namespace zorvangel
