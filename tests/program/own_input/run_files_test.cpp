// The run's files through one gate, from outside: every road by which a
// run could change a file other than the outputs asked for is refused
// before that file is touched (exit 1, every file of the folder as it
// was), whoever the writer and however the file is spelled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_text.h"
#include "run_program.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

const std::string kSample = ZORV_SAMPLE_DIR;
const std::string kData = ZORV_DATA_DIR;
const std::string kTinyOptions = " -l tiny --oem 1 --zorvdata-dir '" + kSample + "' --psm 6";
const std::string kLegacyOptions = " -l eng --oem 0 --zorvdata-dir '" + kData + "' --psm 6";
// Ends the run after the engine started, before the input is read.
const std::string kEndsEarly = " -c zorvedit_pageseg_mode=99";

struct RefusedCase {
  std::string name;
  // Makes the files of the folder (a.png and a.box are always there).
  std::function<void(const ScopedTempDir &)> setup;
  // The command line after the program, run in the folder.
  std::string args;
  // Standard input, a file in the folder; none when empty.
  const char *stdin_file;
  // What standard error must hold.
  std::string says;
};

// Runs each case in a folder of its own: refused, with every file in the
// folder as it was before, and no file added.
void ExpectRefused(const std::vector<RefusedCase> &cases) {
  const std::string image = ReadFileText(kSample + "/tiny.png");
  const std::string boxes = ReadFileText(kSample + "/tiny.box");
  for (const RefusedCase &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileText(dir.Path("a.png"), image);
    WriteFileText(dir.Path("a.box"), boxes);
    c.setup(dir);
    const std::map<std::string, std::string> before = FolderContents(dir.path());
    const std::string stdin_file = c.stdin_file[0] != '\0' ? dir.Path(c.stdin_file) : "";
    const RunResult run = RunProgram(dir, c.args, stdin_file);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    const std::map<std::string, std::string> after = FolderContents(dir.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto &file : before) {
      auto found = after.find(file.first);
      ASSERT_NE(found, after.end()) << file.first << " is gone";
      EXPECT_EQ(found->second.size(), file.second.size()) << file.first;
      EXPECT_TRUE(found->second == file.second) << file.first << " changed";
    }
    for (const auto &file : after) {
      EXPECT_TRUE(before.count(file.first) != 0) << file.first << " was made";
    }
  }
}

void CopyImage(const ScopedTempDir &dir, const char *name) {
  WriteFileText(dir.Path(name), ReadFileText(kSample + "/tiny.png"));
}

// What the engine writes while it starts (the parameter listing, the
// debug file) waits until the run knows every file it reads.
TEST(RunFilesTest, FilesWrittenWhileTheEngineStartsAreChecked) {
  const auto two_images = [](const ScopedTempDir &d) {
    CopyImage(d, "b.png");
    WriteFileText(d.Path("p.list"), "a.png\nb.png\n");
  };
  ExpectRefused({
      {"a parameter file names the input for the listing",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("cfg"), "zorvedit_write_params_to_file a.png\n");
       },
       "a.png out" + kTinyOptions + " cfg", "",
       "Error, the output file a.png (zorvedit_write_params_to_file) is the input file a.png; the "
       "run would overwrite its own input\n"},
      {"a parameter file names the input for the debug file, and a line warns",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("cfg"), "debug_file a.png\nno_such_parameter 1\n");
       },
       "a.png out" + kTinyOptions + " cfg", "",
       "Error, the output file a.png (debug_file) is the input file a.png"},
      {"the listing is an image the list names", two_images,
       "p.list out" + kTinyOptions + " -c zorvedit_write_params_to_file=b.png", "",
       "Error, the output file b.png (zorvedit_write_params_to_file) is the image b.png named in "
       "the list p.list"},
      {"the debug file is an image the list names", two_images,
       "p.list out" + kTinyOptions + " -c debug_file=b.png -c no_such_parameter=1", "",
       "Error, the output file b.png (debug_file) is the image b.png named in the list p.list"},
      {"the listing is the box file the run reads", [](const ScopedTempDir &) {},
       "a.png out" + kTinyOptions +
           " -c zorvedit_resegment_from_line_boxes=1 -c zorvedit_write_params_to_file=a.box",
       "", "(zorvedit_write_params_to_file) is the box file a.box the run reads"},
      {"the listing is the text output",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("out.txt"), "earlier text\n"); },
       "a.png out" + kTinyOptions + " -c zorvedit_write_params_to_file=out.txt", "",
       "Error, out.txt (zorvedit_write_params_to_file) is already written by another output of "
       "this run (the text output)\n"},
      // What waited for the refused debug file is not lost.
      {"the debug file is refused, and what waited for it is said", [](const ScopedTempDir &) {},
       "a.png out" + kTinyOptions + " -c debug_file=a.png -c no_such_parameter=1", "",
       "Warning: The parameter 'no_such_parameter' was not found.\n"},
      // A run that ends before it reads its input (here a mode out of
      // range) still writes what waited, against the files it names.
      {"a run that ends early: the listing is the input", [](const ScopedTempDir &) {},
       "a.png out" + kTinyOptions + kEndsEarly + " -c zorvedit_write_params_to_file=a.png", "",
       "Error, the output file a.png (zorvedit_write_params_to_file) is the input file a.png"},
      {"a run that ends early: the debug file is an image the list names", two_images,
       "p.list out" + kTinyOptions + kEndsEarly + " -c debug_file=b.png -c no_such_parameter=1", "",
       "Error, the output file b.png (debug_file) is the image b.png named in the list p.list"},
      {"a run that ends early: the adapted templates are an image the list names",
       [](const ScopedTempDir &d) {
         CopyImage(d, "out.a");
         WriteFileText(d.Path("p.list"), "out.a\n");
       },
       "p.list out" + kLegacyOptions + kEndsEarly + " -c classify_save_adapted_templates=1", "",
       "Error, the output file out.a (classify_save_adapted_templates) is the image out.a named "
       "in the list p.list"},
  });
  // Written as before when nothing clashes: the listing, and the debug
  // file with what the engine said while it started.
  ScopedTempDir dir;
  CopyImage(dir, "a.png");
  const RunResult run = RunProgram(dir, "a.png out" + kTinyOptions +
                                            " -c zorvedit_write_params_to_file=list.txt"
                                            " -c debug_file=debug.txt -c no_such_parameter=1");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileText(dir.Path("debug.txt")),
            "Warning: The parameter 'no_such_parameter' was not found.\n");
  EXPECT_NE(ReadFileText(dir.Path("list.txt")).find("debug_file\tdebug.txt\t"), std::string::npos);
  EXPECT_EQ(ReadFileText(dir.Path("out.txt")), "abc oe\ncab be\n");
}

// A streamed list's later names are known only as they come, after the
// outputs were opened: the outputs are written beside their files, so a
// refused name leaves every file as it was.
TEST(RunFilesTest, AStreamedNameThatIsAnOutputLeavesEveryFileAsItWas) {
  const std::string streamed = " -c stream_filelist=1";
  ExpectRefused({
      {"the second name's box file is the box output",
       [](const ScopedTempDir &d) {
         CopyImage(d, "page.png");
         WriteFileText(d.Path("page.box"), ReadFileText(kSample + "/tiny.box"));
         WriteFileText(d.Path("names"), "a.png\npage.png\n");
       },
       "stdin page" + streamed + kTinyOptions +
           " -c zorvedit_resegment_from_line_boxes=1 -c zorvedit_create_boxfile=1",
       "names",
       "Error, the output file page.box (the box output) is the box file page.box the run reads"},
      {"the second name is the text output",
       [](const ScopedTempDir &d) {
         CopyImage(d, "own.txt");
         WriteFileText(d.Path("names"), "a.png\nown.txt\n");
       },
       "stdin own" + streamed + kTinyOptions, "names",
       "Error, the output file own.txt (the text output) is the image own.txt named in the list "
       "standard input"},
      {"the third name is the second page's image",
       [](const ScopedTempDir &d) {
         CopyImage(d, "b.png");
         CopyImage(d, "out.processed1.tif");
         WriteFileText(d.Path("names"), "a.png\nb.png\nout.processed1.tif\n");
       },
       "stdin out" + streamed + kTinyOptions + " -c zorvedit_write_images=1", "names",
       "Error, the output file out.processed1.tif (zorvedit_write_images) is the image "
       "out.processed1.tif named in the list standard input"},
  });
  // A streamed run that is not refused writes its outputs as any other.
  ScopedTempDir dir;
  CopyImage(dir, "a.png");
  WriteFileText(dir.Path("names"), "a.png\na.png\n");
  WriteFileText(dir.Path("out.txt"), "earlier text\n");
  const RunResult run = RunProgram(
      dir, "stdin out -c zorvedit_write_images=1" + streamed + kTinyOptions, dir.Path("names"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileText(dir.Path("out.txt")), "abc oe\ncab be\n\fabc oe\ncab be\n");
  EXPECT_FALSE(ReadFileText(dir.Path("out.processed1.tif")).empty());
  EXPECT_EQ(FolderContents(dir.path()).size(), 5u);
}

// Writers deep in the engine, each given an input of the name it writes:
// as the image, and as a list's second name.
TEST(RunFilesTest, EveryWriterOfTheEngineAsksTheGate) {
  const struct {
    const char *file;
    const char *writer;
    std::string options;
  } writers[] = {
      {"out.a", "classify_save_adapted_templates",
       kLegacyOptions + " -c classify_save_adapted_templates=1"},
      {"out.doc", "save_doc_words", kLegacyOptions + " -c save_doc_words=1"},
      {"out_debug.pdf", "the debug images", kTinyOptions + " -c zorvedit_dump_pageseg_images=1"},
      {"out_debug.pdf", "the debug images", kTinyOptions + " -c textord_tabfind_show_images=1"},
      {"vhlinefinding.pdf", "textord_tabfind_show_vlines",
       kTinyOptions + " -c textord_tabfind_show_vlines=1"},
      {"junknoisemask.png", "textord_debug_tabfind", kTinyOptions + " -c textord_debug_tabfind=1"},
      {"junkccphotomask.png", "textord_debug_tabfind",
       kTinyOptions + " -c textord_debug_tabfind=1"},
  };
  std::vector<RefusedCase> cases;
  for (const auto &w : writers) {
    const std::string file = w.file;
    const auto setup = [file](const ScopedTempDir &d) {
      CopyImage(d, file.c_str());
      WriteFileText(d.Path("p.list"), "a.png\n" + file + "\n");
    };
    cases.push_back({w.file, setup, file + " out" + w.options, "",
                     "Error, the output file " + file + " (" + w.writer + ") is the input file " +
                         file + "; the run would overwrite its own input\n"});
    cases.push_back({w.file, setup, "p.list out" + w.options, "",
                     "Error, the output file " + file + " (" + w.writer + ") is the image " + file +
                         " named in the list p.list"});
  }
  ExpectRefused(cases);
}

// Files the pages write or read whose names are known before any output
// is opened: a refusal comes before any file is touched.
TEST(RunFilesTest, FilesOfEveryPageAreKnownBeforeAnyOutputOpens) {
  const auto earlier_text = [](const ScopedTempDir &d) {
    WriteFileText(d.Path("out.txt"), "earlier text\n");
  };
  ExpectRefused({
      {"a later TIFF page's image is the input",
       [earlier_text](const ScopedTempDir &d) {
         earlier_text(d);
         WriteFileText(d.Path("out.processed1.tif"), ReadFileText(kSample + "/blank3.tif"));
       },
       "out.processed1.tif out" + kTinyOptions + " -c zorvedit_write_images=1", "",
       "Error, the output file out.processed1.tif (zorvedit_write_images) is the input file "
       "out.processed1.tif"},
      {"the debug file is the page's zone file",
       [earlier_text](const ScopedTempDir &d) {
         earlier_text(d);
         WriteFileText(d.Path("a.uzn"), "0 0 60 30\n");
       },
       "a.png out" + kTinyOptions + " -c debug_file=a.uzn -c no_such_parameter=1", "",
       "Error, the output file a.uzn (debug_file) is the zone file a.uzn the run reads"},
      {"the listing is the zone file of an image the list names",
       [earlier_text](const ScopedTempDir &d) {
         earlier_text(d);
         CopyImage(d, "b.png");
         WriteFileText(d.Path("b.uzn"), "0 0 60 30\n");
         WriteFileText(d.Path("p.list"), "a.png\nb.png\n");
       },
       "p.list out" + kTinyOptions + " -c zorvedit_write_params_to_file=b.uzn", "",
       "(zorvedit_write_params_to_file) is the zone file b.uzn the run reads"},
  });
  // A mode that reads no zone file leaves the name free.
  ScopedTempDir dir;
  CopyImage(dir, "a.png");
  WriteFileText(dir.Path("a.uzn"), "0 0 60 30\n");
  const RunResult run = RunProgram(dir, "a.png out -l tiny --oem 1 --psm 3 --zorvdata-dir '" +
                                            kSample + "' -c zorvedit_write_params_to_file=a.uzn");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(ReadFileText(dir.Path("a.uzn")).find("zorvedit_write_params_to_file\ta.uzn"),
            std::string::npos);
}

// Files the run reads while it starts: user words and patterns, parameter
// files and the language data itself.
TEST(RunFilesTest, FilesReadWhileTheEngineStartsAreSpared) {
  ExpectRefused({
      {"user words",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("words.txt"), "abc\ncab\n"); },
       "a.png words --user-words words.txt" + kLegacyOptions, "",
       "Error, the output file words.txt (the text output) is the user words file words.txt"},
      {"user patterns",
       [](const ScopedTempDir &d) { WriteFileText(d.Path("pats.txt"), "\\d\\d\n"); },
       "a.png pats --user-patterns pats.txt" + kLegacyOptions, "",
       "Error, the output file pats.txt (the text output) is the user patterns file pats.txt"},
      {"a parameter file",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("run.txt"), "textord_debug_tabfind 0\n");
       },
       "a.png run" + kTinyOptions + " run.txt", "",
       "Error, the output file run.txt (the text output) is the parameter file run.txt"},
      {"the language data",
       [](const ScopedTempDir &d) {
         std::filesystem::create_directory(d.Path("data"));
         std::filesystem::copy_file(kSample + "/tiny.traineddata", d.Path("data/tiny.traineddata"));
       },
       "a.png out -l tiny --oem 1 --psm 6 --zorvdata-dir data"
       " -c zorvedit_write_params_to_file=data/tiny.traineddata",
       "",
       "Error, the output file data/tiny.traineddata (zorvedit_write_params_to_file) is the "
       "language data file data/tiny.traineddata"},
      // Read only at the first page that needs it, but known from the start.
      {"the orientation data",
       [](const ScopedTempDir &d) {
         std::filesystem::create_directory(d.Path("data"));
         std::filesystem::copy_file(kSample + "/tiny.traineddata", d.Path("data/tiny.traineddata"));
         std::filesystem::copy_file(kData + "/osd.traineddata", d.Path("data/osd.traineddata"));
       },
       "a.png out -l tiny --oem 1 --psm 6 --zorvdata-dir data"
       " -c debug_file=data/osd.traineddata -c no_such_parameter=1",
       "",
       "Error, the output file data/osd.traineddata (debug_file) is the language data file "
       "data/osd.traineddata"},
  });
  // One writer that writes its file again is no second writer: the
  // listing is written once for each language.
  ScopedTempDir dir;
  CopyImage(dir, "a.png");
  std::filesystem::create_directory(dir.Path("data"));
  std::filesystem::copy_file(kSample + "/tiny.traineddata", dir.Path("data/tiny.traineddata"));
  std::filesystem::copy_file(kData + "/eng.traineddata", dir.Path("data/eng.traineddata"));
  const RunResult run = RunProgram(dir,
                                   "a.png out -l tiny+eng --oem 1 --psm 6 --zorvdata-dir data"
                                   " -c zorvedit_write_params_to_file=list.txt");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(ReadFileText(dir.Path("list.txt")).find("zorvedit_write_params_to_file\tlist.txt"),
            std::string::npos);
}

// Spellings of one file that does not exist yet are one file: the folder
// resolved, ".", ".." and "//" removed, links followed, also a link (or a
// chain of them) whose target is not there yet.
TEST(RunFilesTest, SpellingsOfAFileNotThereYetAreOneFile) {
  const std::string tiff = " '" + kSample + "/blank3.tif'";
  std::vector<RefusedCase> cases;
  for (const std::string &base : {std::string("./out"), std::string("sub/../out")}) {
    cases.push_back(
        {base.c_str(),
         [](const ScopedTempDir &d) { std::filesystem::create_directory(d.Path("sub")); },
         tiff + " " + base + kTinyOptions + " -c debug_file=out.txt", "",
         "Error, the outputs " + base +
             ".txt (the text output) and out.txt "
             "(debug_file) are one file"});
  }
  cases.push_back({"./out.txt as the debug file", [](const ScopedTempDir &) {},
                   tiff + " out" + kTinyOptions + " -c debug_file=./out.txt", "",
                   "Error, the outputs out.txt (the text output) and ./out.txt (debug_file) are "
                   "one file"});
  cases.push_back({"a link whose target is not there yet",
                   [](const ScopedTempDir &d) {
                     std::filesystem::create_symlink("out.txt", d.Path("out.hocr"));
                   },
                   "a.png out txt hocr" + kTinyOptions, "", "are one file"});
  cases.push_back({"a chain of links",
                   [](const ScopedTempDir &d) {
                     std::filesystem::create_symlink("middle", d.Path("out.hocr"));
                     std::filesystem::create_symlink("./sub/../out.txt", d.Path("middle"));
                     std::filesystem::create_directory(d.Path("sub"));
                   },
                   "a.png out txt hocr" + kTinyOptions, "", "are one file"});
  ExpectRefused(cases);
  // The absolute path and "//" before it, from the folder itself.
  for (const std::string &prefix : {std::string(""), std::string("/")}) {
    SCOPED_TRACE(prefix + "absolute");
    ScopedTempDir dir;
    const std::string base = prefix + std::filesystem::canonical(dir.path()).string() + "/out";
    const RunResult run =
        RunProgram(dir, tiff + " '" + base + "'" + kTinyOptions + " -c debug_file=out.txt");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("are one file"), std::string::npos) << run.err;
    EXPECT_TRUE(FolderContents(dir.path()).empty());
  }
}

// The ambiguous-words file ends the run when it cannot be opened (known
// before any page is read, without making the file) or written.
TEST(RunFilesTest, AnAmbiguousWordsFileThatCannotBeWrittenFailsTheRun) {
  const std::string args = "'" + kSample + "/tiny.png' out" + kLegacyOptions;
  {
    SCOPED_TRACE("a folder that does not exist");
    ScopedTempDir dir;
    WriteFileText(dir.Path("out.txt"), "earlier text\n");
    const RunResult run = RunProgram(dir, args + " -c output_ambig_words_file=nodir/words.txt");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Failed to open output_ambig_words_file nodir/words.txt\n");
    EXPECT_EQ(ReadFileText(dir.Path("out.txt")), "earlier text\n");
  }
  {
    SCOPED_TRACE("a full disk");
    ScopedTempDir dir;
    const RunResult run = RunProgram(dir, args + " -c output_ambig_words_file=/dev/full");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Failed to write output_ambig_words_file /dev/full\n");
  }
  {
    SCOPED_TRACE("written");
    ScopedTempDir dir;
    const RunResult run = RunProgram(dir, args + " -c output_ambig_words_file=words.txt");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(ReadFileText(dir.Path("words.txt")).empty());
  }
}

} // namespace
} // namespace zorvangel
