// The input road from outside: inputs that are no plain file (FIFOs,
// devices), lists whose first bytes look like an image header, and a
// list's multi-page TIFF.
#include <allheaders.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "command_output.h"
#include "file_text.h"
#include "run_program.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

const std::string kSample = ZORV_SAMPLE_DIR;
const std::string kTinyOptions = " -l tiny --oem 1 --zorvdata-dir '" + kSample + "' --psm 6";
const std::string kText = "abc oe\ncab be\n";

// Runs script with bash in folder, the program named $Z; standard output
// dropped, standard error kept.
RunResult RunScript(const ScopedTempDir &folder, const std::string &script) {
  WriteFileText(folder.Path("run.sh"), "Z='" + std::string(ZORV_PROGRAM) + "'\n" + script + "\n");
  std::string err;
  const int status = RunCommand("cd '" + folder.str() + "' && bash run.sh 2>&1 >/dev/null", &err);
  RunResult result;
  result.exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = err;
  return result;
}

// A bound on the memory of the program, so that a reader of an endless
// device cannot take the machine's: on its address space, or under the
// address sanitizer (which reserves far more address space than it uses)
// on what it holds.
std::string MemoryBound() {
#if defined(__SANITIZE_ADDRESS__)
  return "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=4000\"; ";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=4000\"; ";
#else
  return "ulimit -v 4000000; ";
#endif
#else
  return "ulimit -v 4000000; ";
#endif
}

// A FIFO (and a process substitution, which is one) is read once, as
// standard input is, then taken for an image or a list: a second open
// would find its writer's bytes gone, or wait for ever.
TEST(InputRoadTest, AFifoIsReadOnceAsStandardInputIs) {
  const struct {
    const char *name;
    std::string script;
  } cases[] = {
      {"an image through a FIFO", "mkfifo pipe; cat a.png > pipe & timeout 60 $Z pipe out"},
      {"a list through a FIFO", "mkfifo pipe; cat list > pipe & timeout 60 $Z pipe out"},
      {"a TIFF through a FIFO", "mkfifo pipe; cat a.tif > pipe & timeout 60 $Z pipe out"},
      {"a list by process substitution", "timeout 60 $Z <(cat list) out"},
      {"an image by process substitution, with a PDF",
       "timeout 60 $Z <(cat a.png) out -c zorvedit_create_pdf=1 -c zorvedit_create_txt=1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileText(dir.Path("a.png"), ReadFileText(kSample + "/tiny.png"));
    Pix *pix = pixRead(dir.Path("a.png").c_str());
    ASSERT_NE(pix, nullptr);
    ASSERT_EQ(pixWrite(dir.Path("a.tif").c_str(), pix, IFF_TIFF_G4), 0);
    pixDestroy(&pix);
    WriteFileText(dir.Path("list"), "a.png\n");
    const RunResult run = RunScript(dir, c.script + kTinyOptions);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFileText(dir.Path("out.txt")), kText);
  }
}

// An endless device read as a list is read no further than its first NUL
// byte, which ends a list: named, on standard input or through a FIFO.
TEST(InputRoadTest, AnEndlessInputIsReadNoFurtherThanItsFirstNul) {
  const char *const scripts[] = {
      "timeout 120 $Z /dev/zero out",
      "timeout 120 $Z - out < /dev/zero",
      "timeout 120 $Z stdin out < /dev/zero",
      "mkfifo pipe; cat /dev/zero > pipe & timeout 120 $Z pipe out",
      // Random bytes, after one that starts no image format: the probe
      // cannot take the stream for an image, which is read whole.
      "{ printf x; cat /dev/urandom; } | timeout 120 $Z - out",
  };
  for (const char *script : scripts) {
    SCOPED_TRACE(script);
    ScopedTempDir dir;
    WriteFileText(dir.Path("out.txt"), "earlier text\n");
    const RunResult run = RunScript(dir, MemoryBound() + script + kTinyOptions);
    // Refused as an empty list or a list of unreadable names, not killed.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("Error during processing."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileText(dir.Path("out.txt")), "earlier text\n");
  }
}

// A list's name is one page, its first; a TIFF of more pages says how
// many it holds and that the others are not read.
TEST(InputRoadTest, AListedMultiPageTiffSaysOnlyItsFirstPageIsRead) {
  for (const char *options : {"", " -c stream_filelist=1"}) {
    SCOPED_TRACE(options[0] == '\0' ? "list file" : "streamed list");
    ScopedTempDir dir;
    WriteFileText(dir.Path("a.png"), ReadFileText(kSample + "/tiny.png"));
    WriteFileText(dir.Path("three.tif"), ReadFileText(kSample + "/blank3.tif"));
    WriteFileText(dir.Path("list"), "three.tif\na.png\n");
    const RunResult run =
        RunProgram(dir, std::string("list out") + options + kTinyOptions, dir.Path("list"));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("Warning, the TIFF three.tif named in the list has 3 pages; only its "
                           "first is read\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Warning, the TIFF a.png"), std::string::npos);
    // Page indices count the list's names.
    EXPECT_NE(run.err.find("Page 1 : a.png"), std::string::npos) << run.err;
  }
}

// The format probe decides on a few bytes: a list of camera files
// ("P1010001.JPG", "P1" is a PNM header) or of names starting with "BM"
// (a BMP's) is a list, since it does not read as an image and is text
// lines; a damaged image is still reported as a damaged image.
TEST(InputRoadTest, AListIsTakenForAnImageOnlyWhenItReadsAsOne) {
  const std::string png = ReadFileText(kSample + "/tiny.png");
  ScopedTempDir images;
  Pix *pix = pixRead((kSample + "/tiny.png").c_str());
  ASSERT_NE(pix, nullptr);
  ASSERT_EQ(pixWrite(images.Path("a.bmp").c_str(), pix, IFF_BMP), 0);
  ASSERT_EQ(pixWrite(images.Path("a.pbm").c_str(), pix, IFF_PNM), 0);
  ASSERT_EQ(pixWrite(images.Path("a.tif").c_str(), pix, IFF_TIFF_G4), 0);
  FILE *ascii = fopen(images.Path("ascii.pbm").c_str(), "wb");
  ASSERT_NE(ascii, nullptr);
  ASSERT_EQ(pixWriteStreamAsciiPnm(ascii, pix), 0);
  ASSERT_EQ(fclose(ascii), 0);
  Pix *grey = pixConvertTo8(pix, false);
  ASSERT_NE(grey, nullptr);
  ASSERT_EQ(pixWrite(images.Path("a.jpg").c_str(), grey, IFF_JFIF_JPEG), 0);
  pixDestroy(&grey);
  pixDestroy(&pix);
  const std::string bmp = ReadFileText(images.Path("a.bmp"));
  const std::string pbm = ReadFileText(images.Path("a.pbm"));
  const std::string tiff = ReadFileText(images.Path("a.tif"));
  const std::string ascii_pbm = ReadFileText(images.Path("ascii.pbm"));
  const std::string jpeg = ReadFileText(images.Path("a.jpg"));
  const struct {
    const char *name;
    std::string input;
    bool on_stdin;
    // A list read well (both its pages), or else a damaged image.
    bool list;
  } cases[] = {
      {"camera files", "P1010001.JPG\nP1010002.JPG\n", false, true},
      {"camera files on standard input", "P1010001.JPG\nP1010002.JPG\n", true, true},
      {"camera files with CRLF", "P1010001.JPG\r\nP1010002.JPG\r\n", false, true},
      {"names starting with BM", "BM_0001.png\nBM_0002.png\n", false, true},
      {"names starting with BM on standard input", "BM_0001.png\nBM_0002.png\n", true, true},
      {"a cut PNG", png.substr(0, png.size() / 2), false, false},
      {"a cut BMP", bmp.substr(0, 40), false, false},
      {"a cut BMP on standard input", bmp.substr(0, 40), true, false},
      {"a cut JPEG", jpeg.substr(0, jpeg.size() / 2), false, false},
      {"names in Latin-1 starting with BM", "BM_caf\xe9.png\nBM_caf\xe9.png\n", false, true},
      // "P1" and a space, as a PNM header begins, but no size after it.
      {"names starting with P1 and a space", "P1 scan.png\nP1 scan 2.png\n", false, true},
      // Headers that are text lines, or that the probe of a file reads
      // further than its first bytes.
      {"a cut PNM", pbm.substr(0, pbm.size() / 2), false, false},
      {"a cut PNM on standard input", pbm.substr(0, pbm.size() / 2), true, false},
      {"a PNM written as text, cut", ascii_pbm.substr(0, ascii_pbm.size() / 2), false, false},
      {"a PNM header alone", "P1\n", false, false},
      {"a PNM header with a comment, cut", "P4\n# made here\n4", false, false},
      {"a PAM header, cut", "P7\nWIDTH 4\n", false, false},
      {"a cut TIFF", tiff.substr(0, tiff.size() / 2), false, false},
      {"PostScript", "%!PS-Adobe-3.0\nshowpage\n", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    for (const char *name : {"P1010001.JPG", "P1010002.JPG", "BM_0001.png", "BM_0002.png",
                             "BM_caf\xe9.png", "P1 scan.png", "P1 scan 2.png"}) {
      WriteFileText(dir.Path(name), png);
    }
    WriteFileText(dir.Path("input"), c.input);
    const RunResult run = c.on_stdin ? RunProgram(dir, "- out" + kTinyOptions, dir.Path("input"))
                                     : RunProgram(dir, "input out" + kTinyOptions);
    if (c.list) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(ReadFileText(dir.Path("out.txt")), kText + "\f" + kText);
    } else {
      EXPECT_EQ(run.exit_code, 1) << run.err;
      EXPECT_EQ(run.err.find("cannot be read!"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("Error during processing.\n"), std::string::npos) << run.err;
    }
  }
}

} // namespace
} // namespace zorvangel
