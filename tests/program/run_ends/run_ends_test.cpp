// How runs end: an engine started without models reads no page, a page
// that fails leaves every output a whole document of the pages before it,
// a resolution no output can hold is refused before any output is opened,
// and standard descriptors closed at the start are no files of the run.
#include <allheaders.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "file_text.h"
#include "scoped_temp_dir.h"
#include "well_formed_xml.h"

namespace zorvangel {
namespace {

const std::string kSample = ZORV_SAMPLE_DIR;
const std::string kTiny = " -l tiny --oem 1 --zorvdata-dir '" + kSample + "' --psm 6";
const std::string kLegacy = std::string(" -l eng --oem 0 --zorvdata-dir '") + ZORV_DATA_DIR + "'";
// What the tiny sample page reads.
const char *const kTinyText = "abc oe\ncab be\n";

struct RunResult {
  int exit_code = -1;
  // Standard error, and standard output after it when it is kept.
  std::string output;
};

// Runs the program in folder with args; redirections is the shell's tail
// of the command (by default standard error kept, standard output dropped).
RunResult RunProgram(const ScopedTempDir &folder, const std::string &args,
                     const std::string &redirections = "2>&1 >/dev/null") {
  const std::string command =
      "cd '" + folder.str() + "' && '" + ZORV_PROGRAM + "' " + args + " " + redirections;
  RunResult result;
  const int status = RunCommand(command, &result.output);
  result.exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void WritePng(Pix *pix, const std::string &path) {
  ASSERT_EQ(pixWrite(path.c_str(), pix, IFF_PNG), 0);
  pixDestroy(&pix);
}

// The project's own qpdf build, else one on the path, else none.
std::string Qpdf() {
  const char *own = "/opt/zorvangel/qpdf-12.2.0/bin/qpdf";
  if (std::ifstream(own).good()) {
    return own;
  }
  std::string found;
  RunCommand("command -v qpdf", &found);
  while (!found.empty() && found.back() == '\n') {
    found.pop_back();
  }
  return found;
}

TEST(RunEndsTest, AnEngineWithoutModelsReadsNoPageButFindsTheLayout) {
  const std::string no_models = " -c zorvedit_init_config_only=1";
  const std::string refusal =
      "Error, zorvedit_init_config_only starts the engine without models: it can analyse the "
      "layout (--psm 2) but not read text\n";
  const struct {
    const char *name;
    std::string options;
    const char *output;
  } refused[] = {
      {"legacy classifier", kLegacy, "out.txt"},
      {"line recogniser", kTiny, "out.txt"},
      {"orientation", std::string(" -l osd --psm 0 --zorvdata-dir '") + ZORV_DATA_DIR + "'",
       "out.osd"},
      {"orientation before layout", kLegacy + " --psm 1", "out.txt"},
      // The line boxes give the words their text through the models'
      // character set.
      {"text from line boxes",
       kLegacy + " -c zorvedit_resegment_from_line_boxes=1 -c zorvedit_train_from_boxes=1",
       "out.txt"},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileText(dir.Path(c.output), "earlier\n");
    const RunResult run = RunProgram(dir, "'" + kSample + "/tiny.png' out" + c.options + no_models);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, refusal);
    EXPECT_EQ(ReadFileText(dir.Path(c.output)), "earlier\n");
  }
  // Layout analysis is what such an engine is for.
  ScopedTempDir dir;
  RunResult run =
      RunProgram(dir, "'" + kSample + "/tiny.png' out" + kTiny + no_models + " --psm 2");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Deskew angle: "), std::string::npos) << run.output;
  // So are the training runs that take the words' text from the boxes.
  std::filesystem::copy_file(kSample + "/tiny.png", dir.Path("in.png"));
  std::filesystem::copy_file(kSample + "/tiny.box", dir.Path("in.box"));
  run = RunProgram(dir, "in.png out" + kLegacy + no_models +
                            " -c zorvedit_resegment_from_boxes=1 -c zorvedit_train_from_boxes=1");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_FALSE(ReadFileText(dir.Path("out.tr")).empty());
}

// Every output the program writes, of each format that has an end.
const std::string kAllOutputs =
    " -c zorvedit_create_hocr=1 -c zorvedit_create_alto=1 -c zorvedit_create_page_xml=1"
    " -c zorvedit_create_pdf=1 -c zorvedit_create_tsv=1 -c zorvedit_create_txt=1";

TEST(RunEndsTest, APageThatFailsLeavesEveryOutputWholeWithThePagesBefore) {
  const struct {
    const char *name;
    // Makes the input in the folder; returns the input argument.
    std::string (*setup)(const ScopedTempDir &);
    const char *options;
    const char *message;
    // The text output: the pages before, and the failing page where the
    // renderer that failed it stands before the text's in the chain.
    const char *text;
  } cases[] = {
      {"a TIFF page the engine refuses",
       [](const ScopedTempDir &d) {
         const std::string tiff = d.Path("two.tif");
         Pix *first = pixRead((kSample + "/tiny.png").c_str());
         Pix *wide = pixCreate(40000, 20, 1);
         EXPECT_EQ(pixWriteTiff(tiff.c_str(), first, IFF_TIFF_G4, "w"), 0);
         EXPECT_EQ(pixWriteTiff(tiff.c_str(), wide, IFF_TIFF_G4, "a"), 0);
         pixDestroy(&first);
         pixDestroy(&wide);
         return std::string("two.tif");
       },
       "", "Image too large: (40000, 20)\nError, page 2 of two.tif failed\n", kTinyText},
      {"a listed image that cannot be read",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("list.txt"), kSample + "/tiny.png\nmissing.png\n");
         return std::string("list.txt");
       },
       "", "Image file missing.png cannot be read!\n", kTinyText},
      // Its outputs, written beside their files, are moved into place.
      {"a streamed image that cannot be read",
       [](const ScopedTempDir &d) {
         WriteFileText(d.Path("names"), kSample + "/tiny.png\nmissing.png\n");
         return std::string("- < names");
       },
       " -c stream_filelist=1", "Image file missing.png cannot be read!\n", kTinyText},
      {"a listed page too small for the PDF at the resolution",
       [](const ScopedTempDir &d) {
         WritePng(pixCreate(10, 10, 1), d.Path("speck.png"));
         WriteFileText(d.Path("list.txt"), kSample + "/tiny.png\nspeck.png\n");
         return std::string("list.txt");
       },
       " --dpi 100000",
       "Error, a page of 10 x 10 pixels at 100000 dpi is too small for a PDF page\n"
       "Error, page 1 (speck.png) failed\n",
       "abc oe\ncab be\n\f"},
  };
  const std::string qpdf = Qpdf();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string input = c.setup(dir);
    const RunResult run = RunProgram(dir, input + " out" + kTiny + kAllOutputs + c.options);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    for (const char *xml : {"out.hocr", "out.xml", "out.page.xml"}) {
      std::string complaint;
      EXPECT_TRUE(WellFormedXmlFile(dir.Path(xml), &complaint)) << xml << ": " << complaint;
    }
    // The PDF is finished, not removed: one page.
    const std::string pdf = ReadFileText(dir.Path("out.pdf"));
    EXPECT_GT(pdf.size(), 6u) << run.output;
    EXPECT_EQ(pdf.substr(pdf.size() - std::min<size_t>(pdf.size(), 6)), "%%EOF\n");
    EXPECT_NE(pdf.find("/Count 1\n"), std::string::npos);
    if (!qpdf.empty()) {
      std::string checked;
      EXPECT_EQ(RunCommand("'" + qpdf + "' --check '" + dir.Path("out.pdf") + "' 2>&1", &checked),
                0)
          << checked;
    }
    EXPECT_EQ(ReadFileText(dir.Path("out.txt")), c.text);
    const std::string tsv = ReadFileText(dir.Path("out.tsv"));
    EXPECT_NE(tsv.find("\tabc\n"), std::string::npos) << tsv;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << "a staged file is left behind";
    }
  }
}

TEST(RunEndsTest, AResolutionNoOutputCanHoldIsRefusedBeforeAnyOutput) {
  const std::string pdf = " -c zorvedit_create_pdf=1";
  const struct {
    const char *name;
    std::string options;
    const char *output;
    const char *message; // null: the run succeeds
  } cases[] = {
      {"negative, PDF", " --dpi -1" + pdf, "out.pdf",
       "Error, the resolution -1 dpi (--dpi, user_defined_dpi) is negative\n"},
      {"negative, text", " -c user_defined_dpi=-5", "out.txt",
       "Error, the resolution -5 dpi (--dpi, user_defined_dpi) is negative\n"},
      {"the least int", " --dpi -2147483648" + pdf, "out.pdf",
       "Error, the resolution -2147483648 dpi (--dpi, user_defined_dpi) is negative\n"},
      // Not wrapped round to 1 dpi.
      {"beyond an int", " --dpi 4294967297" + pdf, "out.pdf",
       "Error, the resolution 4294967297 dpi (--dpi) is out of range\n"},
      {"a page under a hundredth of a point", " --dpi 2147483647" + pdf, "out.pdf",
       "Error, a page of 244 x 156 pixels at 2147483647 dpi is too small for a PDF page\n"},
      // Large values are used as they are: the text road corrects them, the
      // PDF page takes them.
      {"large, text", " --dpi 2147483647", "out.txt", nullptr},
      {"large, PDF", " --dpi 3000" + pdf, "out.pdf", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileText(dir.Path(c.output), "earlier\n");
    const RunResult run = RunProgram(dir, "'" + kSample + "/tiny.png' out" + kTiny + c.options);
    const std::string written = ReadFileText(dir.Path(c.output));
    if (c.message != nullptr) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.output, c.message);
      EXPECT_EQ(written, "earlier\n");
    } else {
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_NE(written, "earlier\n");
    }
  }
  ScopedTempDir dir;
  ASSERT_EQ(
      RunProgram(dir, "'" + kSample + "/tiny.png' out" + kTiny + " --dpi 3000" + pdf).exit_code, 0);
  EXPECT_NE(ReadFileText(dir.Path("out.pdf")).find("/MediaBox [0 0 5.86 3.74]"), std::string::npos);
}

TEST(RunEndsTest, ClosedStandardDescriptorsAreNoFilesOfTheRun) {
  ScopedTempDir dir;
  const std::string three = "'" + kSample + "/blank3.tif'";
  ASSERT_EQ(RunProgram(dir, three + " reference" + kTiny).exit_code, 0);
  const std::string reference = ReadFileText(dir.Path("reference.txt"));
  ASSERT_EQ(reference, "\f\f");
  const struct {
    const char *name;
    std::string args;
    const char *redirections;
    int exit_code;
  } cases[] = {
      // The messages of each page go nowhere, not into the text.
      {"error closed", three + " out" + kTiny, "2>&-", 0},
      {"error and input closed", three + " out" + kTiny, "2>&- <&-", 0},
      {"output closed", three + " out" + kTiny, "2>/dev/null >&-", 0},
      // Text for a closed standard output is lost: the run fails.
      {"output closed, text to it", three + " stdout" + kTiny, "2>/dev/null >&-", 1},
      // A closed standard input holds no image.
      {"input closed, read from it", "stdin out" + kTiny, "2>/dev/null <&-", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.Path("out.txt"));
    const RunResult run = RunProgram(dir, c.args, c.redirections);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    if (c.exit_code == 0) {
      EXPECT_EQ(ReadFileText(dir.Path("out.txt")), reference);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir.Path("out.txt")));
    }
  }
}

} // namespace
} // namespace zorvangel
