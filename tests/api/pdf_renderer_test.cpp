// The searchable PDF renderer: the code-point encoder, the built-in font,
// the document frame and its cross-reference table, the text layer of a
// page and the page objects. Whole documents are checked by qpdf and
// poppler's command-line tools where they are installed.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "full_disk_renderer.h"
#include "held_page_api.h"
#include "page_builder.h"
#include "page_engine.h"
#include "pdf_renderer.h"
#include "quiet_regex.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// Overlapping matches count, since each search starts one byte after the last hit: "aa" is found
// twice in "aaa". The tests use pieces that cannot overlap themselves, such as "BT\n".
size_t Count(const std::string &text, const std::string &piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Runs a command; its standard output, or nullopt-like "<failed>" when it
// exits with an error.
bool RunTool(const std::string &command, std::string *output) {
  output->clear();
  // The command runs through the shell with standard error folded into standard output, so a
  // failed expectation can print what the tool complained about. The output gathered so far is
  // kept when the command fails.
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return false;
  }
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    output->append(buffer, got);
  }
  // pclose gives the wait status, which is 0 only for a normal exit with code 0; a tool killed by
  // a signal counts as failed too.
  return pclose(pipe) == 0;
}

// "command -v" is built into the shell that popen starts, so looking a tool up needs no further
// program. The checks that depend on a tool are left out where this is false.
bool HaveTool(const std::string &name) {
  std::string ignored;
  return RunTool("command -v " + name, &ignored);
}

// The project's own qpdf build, else one on the path.
std::string QpdfTool() {
  const char *own = "/opt/zorvangel/qpdf-12.2.0/bin/qpdf";
  if (std::ifstream(own).good()) {
    return own;
  }
  // An empty result stands for "no qpdf"; ExpectToolsAccept then leaves out the syntax check
  // instead of failing.
  return HaveTool("qpdf") ? "qpdf" : "";
}

uint32_t BigEndian32(const unsigned char *p) {
  // The bytes are widened to uint32_t before the shift; as plain int, a first byte of 0x80 or more
  // would be shifted into the sign bit. The bytes 00 01 00 00 give 0x00010000.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The TrueType checksum: the data read as big-endian 32-bit words and added modulo 2^32. A length
// that is no multiple of four is filled up with zeros, so with 6 bytes the second word is made of
// bytes 4 and 5 and two zeros.
uint32_t TableSum(const unsigned char *data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    unsigned char word[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && i + k < length; ++k) {
      word[k] = data[i + k];
    }
    sum += BigEndian32(word);
  }
  return sum;
}

// The cross-reference table of a whole document, checked against the file:
// every entry 20 bytes and pointing at its object, startxref at "xref".
// Returns the number of entries.
int CheckCrossReferences(const std::string &pdf) {
  // The search runs from the end, because the last startxref is the one that counts and stream
  // data before it could hold the same letters.
  const size_t startxref = pdf.rfind("startxref\n");
  EXPECT_NE(startxref, std::string::npos);
  if (startxref == std::string::npos) {
    return -1;
  }
  // "startxref\n" is 10 bytes long; stoul reads the digits after it and stops at the line end.
  const size_t xref = std::stoul(pdf.substr(startxref + 10));
  EXPECT_EQ(pdf.compare(xref, 5, "xref\n"), 0) << xref;
  std::smatch head;
  // This copy needs a name of its own: the match results hold iterators into the searched string,
  // so a temporary would leave them dangling.
  const std::string from_xref = pdf.substr(xref);
  EXPECT_TRUE(std::regex_search(from_xref, head, std::regex("^xref\n0 ([0-9]+)\n")));
  const int size = std::stoi(head[1].str());
  // The entries start right behind the matched head. For 10 entries the head "xref\n0 10\n" is 10
  // bytes long, so entry 0 lies at xref + 10.
  size_t entry = xref + head.length(0);
  // Entry 0 is no object but the head of the free list, which the PDF format gives the generation
  // 65535.
  EXPECT_EQ(pdf.substr(entry, 20), "0000000000 65535 f \n");
  for (int i = 1; i < size; ++i) {
    entry += 20;
    const std::string line = pdf.substr(entry, 20);
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]{10} 00000 n \n"))) << i << ": " << line;
    // The first ten digits are the byte offset of the object from the start of the file; the text
    // there must be the object's own number, so a shift by a single byte anywhere before it shows
    // up here.
    const size_t offset = std::stoul(line.substr(0, 10));
    const std::string want = std::to_string(i) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(offset, want.size(), want), 0) << "object " << i << " at " << offset;
  }
  EXPECT_EQ(pdf.compare(entry + 20, 8, "trailer\n"), 0);
  // The document information is expected to be the last object, hence size - 1: with 10 entries,
  // /Info is 9 0 R. The catalog stays object 1 whatever the number of pages.
  const std::string trailer = "trailer\n<<\n  /Size " + std::to_string(size) +
                              "\n  /Root 1 0 R\n  /Info " + std::to_string(size - 1) +
                              " 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  // The comparison runs to the end of the string, so bytes after %%EOF would fail it as well.
  EXPECT_EQ(pdf.substr(entry + 20), trailer);
  return size;
}

// Codes above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits
// 0x3D give D83D and whose lower ten bits 0x200 give DE00. The cases sit on both sides of each
// border: the surrogate range, 0xFFFF and 0x10FFFF.
TEST(Utf16HexOfCodepoint, EncodesUnitsAndDropsWhatIsNoCharacter) {
  struct Case {
    int code;
    bool ok;
    const char *hex;
  } cases[] = {
      {0x41, true, "0041"},        {0x0, true, "0000"},          {0xFFFF, true, "FFFF"},
      {0xD7FF, true, "D7FF"},      {0xE000, true, "E000"},       {0x10000, true, "D800DC00"},
      {0x1F600, true, "D83DDE00"}, {0x10FFFF, true, "DBFFDFFF"}, {0xD800, false, ""},
      {0xDFFF, false, ""},         {0x110000, false, ""},        {-1, false, ""},
  };
  for (const Case &c : cases) {
    // The buffer starts with a known text to show that a refused code writes nothing into it, not
    // even an empty string.
    char utf16[20] = "untouched";
    EXPECT_EQ(Utf16HexOfCodepoint(c.code, utf16), c.ok) << c.code;
    EXPECT_STREQ(utf16, c.ok ? c.hex : "untouched") << c.code;
  }
}

TEST(GlyphLessFont, TablesAndChecksumsAreSound) {
  // The array is one byte longer than the font: 572 bytes of font and a closing zero, which the
  // PDF embeds along with it.
  ASSERT_EQ(pdf_ttf_size, 573);
  EXPECT_EQ(pdf_ttf[572], 0);
  const unsigned char *font = pdf_ttf;
  const size_t size = 572;
  EXPECT_EQ(BigEndian32(font), 0x00010000u);
  const int tables = (font[4] << 8) | font[5];
  ASSERT_EQ(tables, 10);
  // The directory is expected in ascending order of the tags, capitals first, as the TrueType
  // format asks. The check for index 3 below relies on "head" standing fourth.
  const char *tags[] = {"OS/2", "cmap", "glyf", "head", "hhea",
                        "hmtx", "loca", "maxp", "name", "post"};
  // The tables may start only behind the 12-byte header and the 16-byte records: 12 + 16 * 10 =
  // 172. From then on this holds the end of the table before, so that no two tables overlap.
  size_t end = 12 + 16 * tables;
  for (int t = 0; t < tables; ++t) {
    const unsigned char *record = font + 12 + 16 * t;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(record), 4), tags[t]);
    const uint32_t offset = BigEndian32(record + 8);
    const uint32_t length = BigEndian32(record + 12);
    EXPECT_EQ(offset % 4, 0u) << tags[t];
    EXPECT_GE(offset, end) << tags[t];
    // This one is an ASSERT because TableSum reads the range next; a length past the font would
    // make it read outside the array.
    ASSERT_LE(offset + length, size) << tags[t];
    end = offset + length;
    uint32_t sum = TableSum(font + offset, length);
    if (t == 3) {
      // head's checksum is taken with its checksum adjustment as zero.
      sum -= BigEndian32(font + offset + 8);
      EXPECT_EQ(BigEndian32(font + offset + 12), 0x5F0F3CF5u);
      EXPECT_EQ((font[offset + 18] << 8) | font[offset + 19], 2048) << "units per em";
    }
    EXPECT_EQ(BigEndian32(record + 4), sum) << tags[t];
  }
  // The last table ends exactly where the font does, so no stray bytes follow it and the sum over
  // the file covers header, directory, tables and the padding between them only.
  EXPECT_EQ(end, size);
  // The whole file sums to the magic number.
  EXPECT_EQ(TableSum(font, size), 0xB1B0AFBAu);
}

TEST(GlyphLessFont, FreeTypeReadsItAsTrueType) {
  if (!HaveTool("fc-scan")) {
    GTEST_SKIP() << "no fc-scan";
  }
  ScopedTempDir dir("font");
  const std::string path = dir.Path("glyphless.ttf");
  // The font alone is written, without the closing zero of the array, so that the scan sees the
  // same 572 bytes whose checksums are tested above.
  WriteFileText(path, std::string(reinterpret_cast<const char *>(pdf_ttf), 572));
  std::string out;
  ASSERT_TRUE(
      RunTool("fc-scan --format '%{fontformat} %{outline} %{fontversion}\\n' " + path, &out))
      << out;
  // The version is a 16.16 fixed-point number, so 65536 is 1.0.
  EXPECT_EQ(out, "TrueType True 65536\n");
}

class PDFDocumentTest : public ::testing::Test {
 protected:
  // Writes a document without pages and returns its bytes. A second call in the same test writes
  // to the same file name again; datadir is the folder where the renderer looks for pdf.ttf.
  std::string Document(const char *title, const std::string &datadir) {
    std::string base = dir_.Path("doc");
    {
      // The inner scope closes the renderer before the file is read, so that buffered bytes have
      // reached it.
      ZorvPDFRenderer renderer(base.c_str(), datadir.c_str());
      EXPECT_TRUE(renderer.happy());
      EXPECT_TRUE(renderer.BeginDocument(title));
      EXPECT_TRUE(renderer.EndDocument());
    }
    return ReadFileText(base + ".pdf");
  }

  ScopedTempDir dir_{"pdf"};
};

TEST_F(PDFDocumentTest, ADocumentWithoutPagesIsComplete) {
  const std::string pdf = Document("", dir_.Path("no-such-folder"));
  // The version line takes 9 bytes and the comment of four high bytes with its percent sign and
  // line end another 6, which puts the catalog at offset 15. High bytes near the start tell
  // transfer programs that the file is binary.
  EXPECT_EQ(pdf.substr(0, 15), std::string("%PDF-1.5\n%\xDE\xAD\xBE\xEB\n"));
  const std::string catalog = "1 0 obj\n<<\n  /Type /Catalog\n  /Pages 2 0 R\n>>\nendobj\n";
  EXPECT_EQ(pdf.substr(15, catalog.size()), catalog);
  EXPECT_NE(pdf.find("2 0 obj\n<<\n  /Type /Pages\n  /Kids [ ]\n  /Count 0\n>>\nendobj\n"),
            std::string::npos);
  // Objects 1 to 8 are there in every document, so without pages the information takes number 9,
  // the one a first page would otherwise get.
  EXPECT_NE(pdf.find("9 0 obj\n<<\n  /Producer (Zorvangel " + std::string(ZorvBaseAPI::Version()) +
                     ")\n  /CreationDate (D:"),
            std::string::npos);
  // An empty title still carries the byte order mark FEFF and nothing after it.
  EXPECT_NE(pdf.find("  /Title <FEFF>\n>>\nendobj\n"), std::string::npos);
  // Byte-exact texts of the font objects.
  EXPECT_NE(pdf.find("  /FontBBox  [ 0 0 500 1000 ]\n"), std::string::npos);
  EXPECT_NE(pdf.find("/CMapName /Adobe-Identify-UCS def\n"), std::string::npos);
  EXPECT_NE(pdf.find("6 0 obj\n<< /Length 353 >>\nstream\n/CIDInit"), std::string::npos);
  EXPECT_NE(pdf.find("  /DW 500\n>>\nendobj\n"), std::string::npos);
  // No font file: the built-in font, with its trailing zero.
  const std::string font_head = "8 0 obj\n<<\n  /Length 573\n  /Length1 573\n>>\nstream\n";
  const size_t font_at = pdf.find(font_head);
  ASSERT_NE(font_at, std::string::npos);
  EXPECT_EQ(pdf.substr(font_at + font_head.size(), 573),
            std::string(reinterpret_cast<const char *>(pdf_ttf), 573));
  // The keyword follows the font's last byte directly, with no line end between; 17 is the length
  // of "endstream\nendobj\n".
  EXPECT_EQ(pdf.compare(font_at + font_head.size() + 573, 17, "endstream\nendobj\n"), 0);
  // Ten entries are the free entry 0 and objects 1 to 9.
  EXPECT_EQ(CheckCrossReferences(pdf), 10);
  // The page tree is found where it was written, at the end.
  EXPECT_GT(pdf.find("2 0 obj\n"), pdf.find("8 0 obj\n"));
}

TEST_F(PDFDocumentTest, TitlesAreUtf16WithByteOrderMark) {
  // In the second case the two bytes C3 A9 become the single unit 00E9, and the four bytes of the
  // emoji become the pair D83D DE00. A title that is not valid UTF-8 does not fail the document;
  // its title is left empty.
  struct Case {
    const char *title;
    const char *hex;
  } cases[] = {
      {"Ab", "<FEFF00410062>"},
      {"\xC3\xA9\xF0\x9F\x98\x80", "<FEFF00E9D83DDE00>"}, // e-acute and an emoji
      {"\xFF\xFE bad", "<FEFF>"},                         // not UTF-8: no characters
  };
  for (const Case &c : cases) {
    const std::string pdf = Document(c.title, dir_.Path("none"));
    EXPECT_NE(pdf.find(std::string("  /Title ") + c.hex + "\n"), std::string::npos) << c.hex;
  }
}

TEST_F(PDFDocumentTest, AFontFileInTheDataFolderIsEmbeddedWhole) {
  const std::string fonts = dir_.Path("data");
  ASSERT_EQ(system(("mkdir -p " + fonts).c_str()), 0);
  // The content is no font at all: the renderer is expected to copy the bytes without reading
  // them, with both lengths taken from the file's size.
  const std::string font(1000, 'F');
  WriteFileText(fonts + "/pdf.ttf", font);
  std::string pdf = Document("t", fonts);
  EXPECT_NE(pdf.find("8 0 obj\n<<\n  /Length 1000\n  /Length1 1000\n>>\nstream\n" + font +
                     "endstream\nendobj\n"),
            std::string::npos);
  EXPECT_EQ(CheckCrossReferences(pdf), 10);
  // An empty file gives way to the built-in font.
  WriteFileText(fonts + "/pdf.ttf", "");
  // The document is written again under the same name, so the new bytes replace those of the first
  // run.
  pdf = Document("t", fonts);
  EXPECT_NE(pdf.find("  /Length 573\n  /Length1 573\n"), std::string::npos);
}

TEST_F(PDFDocumentTest, ShortWritesFailTheHandlers) {
  // Writes to /dev/full fail with "no space left on device", which stands in for a disk that fills
  // up.
  FullDisk<ZorvPDFRenderer> renderer(dir_.Path("full").c_str(), "");
  if (!renderer.has_stream()) {
    GTEST_SKIP() << "no /dev/full";
  }
  // The failure has to show in the first handler already and then stick: the renderer stays
  // unhappy, and ending the document cannot turn it into a success.
  EXPECT_FALSE(renderer.BeginDocument("t"));
  EXPECT_FALSE(renderer.happy());
  EXPECT_FALSE(renderer.EndDocument());
}

// A PDF without its cross-reference table and trailer is no PDF: a file
// whose document was not ended, or not written whole, is removed when the
// renderer closes, and the close reports the loss.
TEST_F(PDFDocumentTest, AnUnfinishedDocumentLeavesNoFile) {
  // The flags say which steps a case takes. The flag end is also the expected outcome: the file
  // stays, and close returns true, exactly when EndDocument was called, even after a refused page.
  struct Case {
    const char *name;
    bool begin;
    bool page;
    bool end;
    bool close;
  };
  const Case cases[] = {
      {"never begun", false, false, false, true},
      {"a page refused, then destroyed", true, true, false, false},
      {"a page refused, then closed", true, true, false, true},
      {"begun, not ended", true, false, false, true},
      {"a page refused, then ended", true, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = dir_.Path("unfinished");
    // The capture spans the whole life of the renderer, because in the case without a close the
    // message comes from the destructor.
    testing::internal::CaptureStderr();
    {
      ZorvPDFRenderer renderer(base.c_str(), "");
      ASSERT_TRUE(renderer.happy());
      if (c.begin) {
        EXPECT_TRUE(renderer.BeginDocument("t"));
      }
      if (c.page) {
        ZorvBaseAPI bare; // no engine, hence no page image
        // A refused page must not spoil the document: the last case ends it afterwards and keeps a
        // file without pages.
        EXPECT_FALSE(renderer.AddImage(&bare));
      }
      if (c.end) {
        renderer.EndDocument();
      }
      // Without the explicit close, the clean-up is left to the destructor, which has no result to
      // check; there only the message and the vanished file tell that it worked.
      if (c.close) {
        EXPECT_EQ(renderer.close(), c.end);
      }
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    // Checked after the renderer is gone. Opening the renderer creates the file, so even the case
    // that never begins a document has one to be removed.
    EXPECT_EQ(std::ifstream(base + ".pdf").good(), c.end);
    if (!c.end) {
      EXPECT_NE(messages.find("Error, " + base + ".pdf was not finished and is removed\n"),
                std::string::npos)
          << messages;
    }
  }
  // A finished document stays.
  const std::string base = dir_.Path("finished");
  {
    ZorvPDFRenderer renderer(base.c_str(), "");
    ASSERT_TRUE(renderer.BeginDocument("t"));
    ASSERT_TRUE(renderer.EndDocument());
    EXPECT_TRUE(renderer.close());
  }
  EXPECT_EQ(CheckCrossReferences(ReadFileText(base + ".pdf")), 10);
}

// Only the file the renderer wrote is removed: a name that is a link to
// it, or that another file has taken meanwhile, is left alone, and the
// close still fails.
TEST_F(PDFDocumentTest, AnUnfinishedDocumentRemovesOnlyTheFileItWrote) {
  namespace fs = std::filesystem;
  const std::string base = dir_.Path("kept");
  const std::string name = base + ".pdf";
  const std::string other = dir_.Path("other.pdf");
  // Each case sets the scene before the file is opened, may change it while the renderer still has
  // it open, and then looks at what the close left behind. The functions capture the paths by
  // reference, which outlive the loop.
  struct Case {
    const char *name;
    std::function<void()> before_open;
    std::function<void()> before_close;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a link to the file",
       [&] {
         // The target has to exist under its own name first; the renderer then opens the link and
         // writes through it into the other file.
         WriteFileText(other, "");
         fs::create_symlink(other, name);
       },
       [] {},
       [&] {
         EXPECT_TRUE(fs::is_symlink(name));
         EXPECT_TRUE(fs::exists(other));
       }},
      {"another file in its place", [] {},
       [&] {
         // A rename does not disturb the open stream: the renderer goes on writing to the same
         // file, now called other, while a different file takes over the name it was opened with.
         fs::rename(name, other);
         WriteFileText(name, "someone else's");
       },
       [&] {
         // Removing by name alone would delete this file, which the renderer did not write. Its
         // own unfinished file stays under the new name.
         EXPECT_EQ(ReadFileText(name), "someone else's");
         EXPECT_TRUE(fs::exists(other));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both names are cleared between the cases. Removing a link removes the link and not its
    // target, so each has to go by itself, and a name that does not exist is no error.
    fs::remove(name);
    fs::remove(other);
    c.before_open();
    testing::internal::CaptureStderr();
    {
      ZorvPDFRenderer renderer(base.c_str(), "");
      ASSERT_TRUE(renderer.happy());
      EXPECT_TRUE(renderer.BeginDocument("t"));
      c.before_close();
      EXPECT_FALSE(renderer.close());
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    // The message ends after "was not finished", without "and is removed", so it does not claim a
    // removal that did not happen.
    EXPECT_NE(messages.find("Error, " + name + " was not finished\n"), std::string::npos)
        << messages;
    c.check();
  }
}

TEST_F(PDFDocumentTest, AnUnopenableOutputLeavesTheRendererUnhappy) {
  ZorvPDFRenderer renderer("/nonexistent-folder/for/pdf", "");
  // The constructor reports the failed open only through happy(); the handlers called afterwards
  // must refuse instead of writing to a stream that was not opened.
  EXPECT_FALSE(renderer.happy());
  EXPECT_FALSE(renderer.BeginDocument("t"));
}

// Page geometry of the text-layer tests: A4 at 300 ppi, 595.2 x 841.92 pt.
constexpr int kA4Width = 2480;
// The height also turns the y axis: image points count down from the top, rows and boxes count up
// from the bottom, so image y 600 is 3508 - 600 = 2908 here.
constexpr int kA4Height = 3508;

// A row whose baseline runs through the image points (x_from, y_from) and
// (x_to, y_to), words given by their image x ranges; row height 50 pixels
// (12 points at 300 ppi).
RowPlan ImageRow(int x_from, int y_from, int x_to, int y_to,
                 const std::vector<std::pair<std::string, std::pair<int, int>>> &words) {
  RowPlan row;
  // The three add up to the row height: 30 + 12 - (-8) = 50 pixels. Descenders are negative
  // because they lie under the baseline.
  row.x_height = 30;
  row.ascenders = 12;
  row.descenders = -8;
  // The sign flips along with the y axis. For a line from (100, 500) to (1100, 510) the slope is
  // -0.01 and the offset 3008 + 0.01 * 100 = 3009, which at x = 100 gives 3008 again. The two x
  // values must differ, or this divides by zero.
  const double slope = -static_cast<double>(y_to - y_from) / (x_to - x_from);
  row.slope = slope;
  row.offset = (kA4Height - y_from) - slope * x_from;
  for (const auto &word : words) {
    const int left = word.second.first;
    const int right = word.second.second;
    // The height of the baseline at the word's left edge; the box reaches from 2 pixels under it
    // to 40 above.
    const int bottom = static_cast<int>(row.offset + slope * left);
    row.words.push_back(PageBuilder::Word(PageBuilder::Chars(word.first),
                                          TBOX(left, bottom - 2, right, bottom + 40)));
  }
  return row;
}

class PDFTextLayerTest : public ::testing::Test {
 protected:
  std::string TextLayer(bool text_only = false) {
    // Each call builds a new API and a new renderer around the same builder_, so a test can ask
    // for the layer twice, with and without the image. No document is begun, as the text objects
    // are made without one.
    HeldPageAPI api(pixCreate(kA4Width, kA4Height, 1), 300);
    api.Hold(&builder_);
    ZorvPDFRenderer renderer(dir_.Path("layer").c_str(), "", text_only);
    return TakeText(
        renderer.GetPDFTextObjects(&api, kA4Width * 72.0 / 300, kA4Height * 72.0 / 300));
  }

  PageBuilder builder_;
  ScopedTempDir dir_{"layer"};
};

TEST_F(PDFTextLayerTest, WordsArePlacedOnTheirBaselineAndStretchedToTheirLength) {
  BlockPlan &block = builder_.AddBlock(TBOX(200, 2000, 2100, 3000));
  block.rows.push_back(
      ImageRow(300, 600, 2000, 600, {{"Hello", {300, 900}}, {"wor", {1000, 2000}}}));
  // One pixel is 0.24 points. "Hello" starts at 300 * 0.24 = 72 and 2908 * 0.24 = 697.92, written
  // as 697. Its 600 pixels are 144 points, and five characters half an em wide at size 12 take 30,
  // hence a stretch of 480 percent. "wor" starts 700 pixels further on, the step of 168. The added
  // space does not count towards the stretch.
  EXPECT_EQ(TextLayer(),
            "q 595.2 0 0 841.92 0 0 cm /Im1 Do Q\n"
            "BT\n3 Tr 1 0 0 1 72 697 Tm /f-0-0 12 Tf 480 Tz [ <00480065006C006C006F0020> ] TJ"
            " 168 0 Td 1333.334 Tz [ <0077006F0072> ] TJ \nET\n");
}

TEST_F(PDFTextLayerTest, PagesWithoutTextBlocksGiveTheImageDrawingOnly) {
  builder_.AddBlock(TBOX(200, 2000, 2100, 3000), PBT_FLOWING_IMAGE);
  builder_.AddBlock(TBOX(200, 1000, 2100, 1002), PBT_HORZ_LINE);
  // The text-only layer drops the drawing of /Im1 but keeps the saved state and the scaling matrix
  // around it.
  EXPECT_EQ(TextLayer(), "q 595.2 0 0 841.92 0 0 cm /Im1 Do Q\n");
  EXPECT_EQ(TextLayer(true), "q 595.2 0 0 841.92 0 0 cm Q\n");
}

TEST_F(PDFTextLayerTest, ATextBlockWithoutWordsOpensNoTextObject) {
  // Text blocks without rows stand before and after the one with a word; neither may leave an
  // empty BT and ET pair behind.
  builder_.AddBlock(TBOX(200, 3000, 2100, 3300));
  BlockPlan &block = builder_.AddBlock(TBOX(200, 2000, 2100, 3000));
  block.rows.push_back(ImageRow(300, 600, 2000, 600, {{"ab", {300, 900}}}));
  builder_.AddBlock(TBOX(200, 100, 2100, 300), PBT_CAPTION_TEXT);
  const std::string layer = TextLayer();
  // The walk stops at the block after the word, so the word keeps its space.
  EXPECT_EQ(layer,
            "q 595.2 0 0 841.92 0 0 cm /Im1 Do Q\n"
            "BT\n3 Tr 1 0 0 1 72 697 Tm /f-0-0 12 Tf 1200 Tz [ <006100620020> ] TJ \nET\n");
}

TEST_F(PDFTextLayerTest, DirectionsSizesAndLineEnds) {
  // Line 1: left to right, right to left, then a neutral word that keeps
  // the direction before it. Line 2 of the same block: left to right again,
  // same size.
  BlockPlan &block = builder_.AddBlock(TBOX(200, 2000, 2100, 3000));
  block.rows.push_back(
      ImageRow(300, 600, 2000, 600,
               {{"ab", {300, 900}}, {"\u05d0\u05d1", {1000, 1600}}, {"!", {1700, 1800}}}));
  block.rows.push_back(ImageRow(300, 900, 2000, 900, {{"cd", {300, 900}}}));
  // A second block: its first word writes its font size again.
  BlockPlan &second = builder_.AddBlock(TBOX(200, 500, 2100, 1900));
  second.rows.push_back(ImageRow(300, 1500, 2000, 1500, {{"xo", {300, 900}}}));
  const std::string layer = TextLayer();
  SCOPED_TRACE(layer);
  // Searching backwards from position 0 can match only at the start, so this tests how the layer
  // begins.
  EXPECT_EQ(layer.rfind("q 595.2 0 0 841.92 0 0 cm /Im1 Do Q\n"
                        "BT\n3 Tr 1 0 0 1 72 697 Tm /f-0-0 12 Tf 1200 Tz [ <006100620020> ] TJ",
                        0),
            0u);
  // The right-to-left word starts at its right end, mirrored.
  EXPECT_NE(layer.find("] TJ -1 0 0 1 384 697 Tm "), std::string::npos);
  // The neutral word keeps that matrix: a step along the mirrored x.
  EXPECT_NE(layer.find("] TJ -48 0 Td "), std::string::npos);
  // Back to left to right: a new matrix, no new size.
  EXPECT_NE(layer.find(" \n 1 0 0 1 72 625 Tm 1200 Tz [ <006300640020> ] TJ \nET\n"),
            std::string::npos);
  EXPECT_NE(layer.find("BT\n3 Tr 1 0 0 1 72 481 Tm /f-0-0 12 Tf 1200 Tz [ <0078006F> ] TJ \nET\n"),
            std::string::npos);
  // One font size for each text object: the size has to be set again after every BT but not for a
  // new line in the same block.
  EXPECT_EQ(Count(layer, " Tf "), 2u);
  EXPECT_EQ(Count(layer, "BT\n"), 2u);
  EXPECT_EQ(Count(layer, "ET\n"), 2u);
  // Every word but the page's last ends with a space.
  EXPECT_EQ(Count(layer, "0020> ] TJ"), 4u);
}

TEST_F(PDFTextLayerTest, NearlyLevelLinesAreMadeLevel) {
  struct Case {
    // How many pixels the baseline falls over its length of 1000. The limit is 2 points, tested in
    // whole numbers as pixels * 72 against twice the 300 ppi: 7 pixels are 1.68 points, 10 pixels
    // are 2.4.
    int rise;
    const char *matrix;
  } cases[] = {
      {7, " 1 0 0 1 "},         // 7 * 72 < 600: level
      {10, " 1 -0.01 0.01 1 "}, // 10 * 72 = 720: kept
  };
  for (const Case &c : cases) {
    PageBuilder builder;
    BlockPlan &block = builder.AddBlock(TBOX(50, 2000, 2100, 3200));
    block.rows.push_back(ImageRow(100, 500, 1100, 500 + c.rise, {{"ab", {100, 1100}}}));
    HeldPageAPI api(pixCreate(kA4Width, kA4Height, 1), 300);
    api.Hold(&builder);
    ZorvPDFRenderer renderer(dir_.Path("level").c_str(), "");
    const std::string layer = TakeText(renderer.GetPDFTextObjects(&api, 595.2, 841.92));
    // A kept slope gives a rotation. For 10 pixels in 1000 the cosine is 0.99995, printed as 1,
    // and the sine 0.01; the second number is negative because the line falls to the right.
    EXPECT_NE(layer.find(std::string("BT\n3 Tr") + c.matrix), std::string::npos)
        << c.rise << ": " << layer;
  }
}

// The flattening test of a line compares with twice the resolution, which
// must not overflow at the largest one.
TEST_F(PDFTextLayerTest, AResolutionOfAnySizeIsCountedWithoutOverflow) {
  BlockPlan &block = builder_.AddBlock(TBOX(50, 2000, 2100, 3200));
  block.rows.push_back(ImageRow(100, 500, 1100, 503, {{"ab", {100, 1100}}}));
  // Twice this resolution is 4294967294, more than a 32-bit int can hold, so the product has to be
  // formed in a wider type.
  HeldPageAPI api(pixCreate(kA4Width, kA4Height, 1), 2147483647);
  api.Hold(&builder_);
  ZorvPDFRenderer renderer(dir_.Path("huge").c_str(), "");
  const std::string layer = TakeText(renderer.GetPDFTextObjects(&api, 0.01, 0.01));
  // Under 2 points high, and not over 2 points long: left as it runs.
  EXPECT_NE(layer.find("BT\n3 Tr 1 -0.003 0.003 1 "), std::string::npos) << layer;
}

// A page of the whole-document tests: one block, one row of words at the
// image's baseline y, each word 300 pixels wide.
void OneRowPage(PageBuilder *builder, int image_height, const std::vector<std::string> &words,
                int baseline_y = 300) {
  // Adds to a builder of the caller's. The image has to be higher than baseline_y, or the row
  // would lie under the page: 400 pixels with the default 300 put it at 100 from the bottom.
  BlockPlan &block = builder->AddBlock(TBOX(0, 0, 1190, image_height - 10));
  RowPlan row;
  row.x_height = 30;
  row.ascenders = 12;
  row.descenders = -8;
  row.offset = image_height - baseline_y;
  // The boxes are 250 pixels wide and start 300 apart, at 50, 350 and so on, which leaves gaps of
  // 50 between words. Two words end at 600, the full width of the smaller test images.
  int x = 50;
  for (const std::string &word : words) {
    row.words.push_back(PageBuilder::Word(
        PageBuilder::Chars(word),
        TBOX(x, static_cast<int>(row.offset), x + 250, static_cast<int>(row.offset) + 40)));
    x += 300;
  }
  block.rows.push_back(row);
}

class PDFPagesTest : public ::testing::Test {
 public:
  // Looked up before each test, because finding the tool may run a shell command and several
  // checks use the result.
  void SetUp() override { qpdf_ = QpdfTool(); }

  // Writes one document of the given pages (each an image file read back,
  // or a made image when the file name is empty) and returns its bytes.
  struct Page {
    Pix *image;
    std::string file;
    std::vector<std::string> words;
  };
  std::string Document(std::vector<Page> pages, bool text_only, const char *title = "Scans") {
    const std::string base = dir_.Path("doc");
    {
      ZorvPDFRenderer renderer(base.c_str(), dir_.Path("data").c_str(), text_only);
      EXPECT_TRUE(renderer.BeginDocument(title));
      for (Page &page : pages) {
        // Builder and API belong to one page and live until AddImage has returned; the renderer
        // outlives them all, so it must not depend on a page's data later on.
        PageBuilder builder;
        OneRowPage(&builder, pixGetHeight(page.image), page.words);
        HeldPageAPI api(page.image, 300);
        // With a file name the renderer can work from the input file itself; without one it has
        // just the image in memory to encode.
        if (!page.file.empty()) {
          api.SetInputName(page.file.c_str());
        }
        api.Hold(&builder);
        EXPECT_TRUE(renderer.AddImage(&api));
      }
      EXPECT_TRUE(renderer.EndDocument());
    }
    // ExpectToolsAccept reads this path, so a test that writes its document in another way has to
    // set path_ before calling it.
    path_ = base + ".pdf";
    return ReadFileText(path_);
  }

  // An image of the page size written as a file and read back.
  Pix *Written(Pix *image, const char *name, int format) {
    const std::string file = dir_.Path(name);
    EXPECT_EQ(pixWrite(file.c_str(), image, format), 0) << name;
    // The image passed in is used up here. Only the local pointer becomes null, so the caller must
    // go on with the returned image, which is null if the file could not be read.
    pixDestroy(&image);
    // Kept so that the test can name the file as the page's input and compare its bytes with the
    // document's.
    last_file_ = file;
    return pixRead(file.c_str());
  }

  // Runs the installed tools over the document at path_. The words are the text of all pages
  // joined by single spaces; the regular expression is matched against the table that pdfimages
  // prints. A tool that is not there is skipped without failing the test.
  void ExpectToolsAccept(const std::string &words, const std::string &images_regex) {
    std::string out;
    if (!qpdf_.empty()) {
      EXPECT_TRUE(RunTool(qpdf_ + " --check " + path_, &out)) << out;
      EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
    }
    if (HaveTool("pdftotext")) {
      EXPECT_TRUE(RunTool("pdftotext -q " + path_ + " -", &out)) << out;
      // pdftotext ends lines with line feeds and pages with form feeds. Each run of them becomes
      // one space and those at the end are dropped, so "ab cd\n\nHello wor\n\f" is compared as "ab
      // cd Hello wor".
      std::string flat;
      for (char ch : out) {
        if (ch != '\n' && ch != '\f') {
          flat += ch;
        } else if (!flat.empty() && flat.back() != ' ') {
          flat += ' ';
        }
      }
      while (!flat.empty() && flat.back() == ' ') {
        flat.pop_back();
      }
      EXPECT_EQ(flat, words);
    }
    if (HaveTool("pdffonts")) {
      EXPECT_TRUE(RunTool("pdffonts " + path_, &out)) << out;
      // The three answers are the columns for embedded, subset and Unicode map: the font must be
      // in the file, as a whole, and must have the map that makes its text searchable.
      EXPECT_TRUE(
          std::regex_search(out, std::regex("\nGlyphLessFont +CID TrueType +Identity-H +yes "
                                            "+no +yes ")))
          << out;
    }
    if (HaveTool("pdfimages")) {
      EXPECT_TRUE(RunTool("pdfimages -list " + path_, &out)) << out;
      EXPECT_TRUE(std::regex_search(out, std::regex(images_regex))) << out;
    }
  }

  ScopedTempDir dir_{"pdfpages"};
  std::string qpdf_;
  std::string path_;
  std::string last_file_;
};

TEST_F(PDFPagesTest, ThreePagesWithImages) {
  std::vector<Page> pages;
  const char *words[3][2] = {{"ab", "cd"}, {"Hello", "wor"}, {"xo", "e"}};
  for (auto &page_words : words) {
    pages.push_back({pixCreate(1240, 1754, 1), "", {page_words[0], page_words[1]}});
  }
  const std::string pdf = Document(std::move(pages), false);
  // Each page takes three objects, for the page, its contents and its image: 9 to 11, 12 to 14 and
  // 15 to 17. The information is 18, and the free entry 0 makes it 19.
  EXPECT_EQ(CheckCrossReferences(pdf), 19);
  // The numbers of the page objects. The media box is the image size at 300 ppi: 1240 * 0.24 =
  // 297.60 and 1754 * 0.24 = 420.96.
  for (int page : {9, 12, 15}) {
    const std::string object =
        std::to_string(page) +
        " 0 obj\n<<\n  /Type /Page\n  /Parent 2 0 R\n  /MediaBox [0 0 297.60 420.96]\n"
        "  /Contents " +
        std::to_string(page + 1) + " 0 R\n  /Resources\n  <<\n    /XObject << /Im1 " +
        std::to_string(page + 2) +
        " 0 R >>\n    /ProcSet [ /PDF /Text /ImageB /ImageI /ImageC ]\n"
        "    /Font << /f-0-0 3 0 R >>\n  >>\n>>\nendobj\n";
    EXPECT_NE(pdf.find(object), std::string::npos) << page;
  }
  EXPECT_NE(pdf.find("/Kids [ 9 0 R 12 0 R 15 0 R ]\n  /Count 3\n"), std::string::npos);
  EXPECT_NE(pdf.find("18 0 obj\n<<\n  /Producer"), std::string::npos);
  // A made bitonal image is G4-coded and keeps its sense.
  EXPECT_EQ(Count(pdf, "  /Filter /CCITTFaxDecode\n"), 3u);
  // In the decoding parameters a K below zero stands for pure two-dimensional coding, which is
  // Group 4.
  EXPECT_EQ(Count(pdf, "    /Colors 1\n    /K -1\n    /Columns 1240\n"), 3u);
  EXPECT_EQ(Count(pdf, "/Decode [1 0]"), 0u);
  // pdfimages counts images from 0 over the whole document, so the row for page 3 has number 2.
  ExpectToolsAccept("ab cd Hello wor xo e", "\n +3 +2 image +1240 +1754 +gray +1 +1 +ccitt ");
}

TEST_F(PDFPagesTest, TextOnlyPagesHaveNoImages) {
  std::vector<Page> pages;
  pages.push_back({pixCreate(1240, 1754, 1), "", {"ab"}});
  pages.push_back({pixCreate(1240, 1754, 1), "", {"cd"}});
  const std::string pdf = Document(std::move(pages), true);
  // Without an image a page takes two objects: 9 and 10, then 11 and 12. The information is 13,
  // which makes 14 entries.
  EXPECT_EQ(CheckCrossReferences(pdf), 14);
  EXPECT_NE(
      pdf.find("9 0 obj\n<<\n  /Type /Page\n  /Parent 2 0 R\n  /MediaBox [0 0 297.60 420.96]\n"
               "  /Contents 10 0 R\n  /Resources\n  <<\n        /ProcSet [ /PDF /Text /ImageB "
               "/ImageI /ImageC ]\n"),
      std::string::npos);
  EXPECT_NE(pdf.find("11 0 obj\n<<\n  /Type /Page"), std::string::npos);
  EXPECT_NE(pdf.find("/Kids [ 9 0 R 11 0 R ]\n  /Count 2\n"), std::string::npos);
  EXPECT_EQ(pdf.find("/XObject"), std::string::npos);
  EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
  // The expression covers the whole output: the heading and the line of dashes, with no image row
  // after them.
  ExpectToolsAccept("ab cd", "^page +num +type[^\n]*\n-+[- ]*\n$");
}

TEST_F(PDFPagesTest, EachEncodingGetsItsFilterAndColourSpace) {
  struct Case {
    const char *name;
    // Makes the page image. It is given the running test because Written notes the file name
    // there, which the loop below passes on as the page's input name.
    std::function<Pix *(PDFPagesTest *)> make;
    const char *filter;
    // Text expected in the image object. Where it runs on to "/Width", it also shows that no
    // /Decode entry stands between the two; [1 0] there would swap black and white.
    const char *colour_space;
    const char *images_regex;
  };
  const int w = 600;
  const int h = 400;
  std::vector<Case> cases = {
      {"bitonal png",
       [&](PDFPagesTest *t) { return t->Written(pixCreate(w, h, 1), "page.png", IFF_PNG); },
       "/FlateDecode", "  /ColorSpace /DeviceGray\n  /Decode [1 0]\n", " gray +1 +1 +image "},
      {"g4 tiff",
       [&](PDFPagesTest *t) { return t->Written(pixCreate(w, h, 1), "page.tif", IFF_TIFF_G4); },
       "/CCITTFaxDecode", "  /ColorSpace /DeviceGray\n  /Width", " gray +1 +1 +ccitt "},
      {"rgb jpeg",
       [&](PDFPagesTest *t) {
         Pix *rgb = pixCreate(w, h, 32);
         pixSetAllArbitrary(rgb, 0x40806000);
         return t->Written(rgb, "page.jpg", IFF_JFIF_JPEG);
       },
       "/DCTDecode", "  /ColorSpace /DeviceRGB\n", " rgb +3 +8 +jpeg "},
      {"four colours",
       [&](PDFPagesTest *t) {
         Pix *mapped = pixCreate(w, h, 2);
         PixColormap *colours = pixcmapCreate(2);
         pixcmapAddColor(colours, 255, 255, 255);
         pixcmapAddColor(colours, 0, 0, 0);
         pixcmapAddColor(colours, 255, 0, 0);
         pixcmapAddColor(colours, 0, 0, 255);
         // The colormap belongs to the image from here on and is freed with it. Its four colours
         // use up the 2 bits a pixel has, and the 3 expected after /DeviceRGB is the highest
         // index, not their number.
         pixSetColormap(mapped, colours);
         return t->Written(mapped, "mapped.png", IFF_PNG);
       },
       "/FlateDecode", "  /ColorSpace [ /Indexed /DeviceRGB 3 <", " index +1 +2 +image "},
      {"jpeg 2000",
       [&](PDFPagesTest *t) {
         Pix *rgb = pixCreate(w, h, 32);
         pixSetAllArbitrary(rgb, 0x20a0c000);
         return t->Written(rgb, "page.jp2", IFF_JP2);
       },
       "/JPXDecode", "  /ColorSpace /DeviceRGB\n", " rgb +3 +8 +jpx "},
      // No PDF encoding takes 16 bits a sample: the grey the engine reads.
      {"16-bit tiff",
       [&](PDFPagesTest *t) {
         Pix *grey = pixCreate(w, h, 16);
         pixSetAllArbitrary(grey, 0x8000);
         Pix *read = t->Written(grey, "deep.tif", IFF_TIFF_ZIP);
         // Makes sure that the file kept its 16 bits; with an image already reduced to 8 the case
         // would prove nothing.
         EXPECT_EQ(pixGetDepth(read), 16);
         return read;
       },
       "/FlateDecode", "  /ColorSpace /DeviceGray\n  /Width", " gray +1 +8 +image "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pix *image = c.make(this);
    ASSERT_NE(image, nullptr);
    std::vector<Page> pages;
    pages.push_back({image, last_file_, {"ab"}});
    const std::string pdf = Document(std::move(pages), false);
    // The first page has the numbers 9 for itself, 10 for its contents and 11 for its image.
    const size_t image_at = pdf.find("11 0 obj\n<<\n  /Length ");
    ASSERT_NE(image_at, std::string::npos);
    const std::string object = pdf.substr(image_at, pdf.find("endobj\n", image_at) - image_at);
    EXPECT_NE(object.find(std::string("  /Filter ") + c.filter + "\n"), std::string::npos)
        << object.substr(0, 300);
    EXPECT_NE(object.find(c.colour_space), std::string::npos) << object.substr(0, 300);
    EXPECT_NE(object.find("  /Width 600\n  /Height 400\n"), std::string::npos);
    // Objects 1 to 8, three for the page and the information as 12, plus the free entry.
    EXPECT_EQ(CheckCrossReferences(pdf), 13);
    ExpectToolsAccept("ab", c.images_regex);
    if (std::string(c.filter) == "/DCTDecode") {
      // A JPEG input is embedded as it stands.
      EXPECT_NE(pdf.find(ReadFileText(last_file_)), std::string::npos);
    }
  }
}

// A 16-bit page's image holds the high byte of each sample, the grey the
// engine recognises.
TEST_F(PDFPagesTest, ASixteenBitPageShowsTheGreyTheEngineReads) {
  const int w = 600;
  const int h = 400;
  Pix *deep = pixCreate(w, h, 16);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The low bytes are chosen so that other ways of reducing show: 0x12ab scaled and rounded
      // would give 0x13, and the low byte alone 0xab, where 0x12 is wanted.
      pixSetPixel(deep, x, y, x < w / 2 ? 0x12ab : 0xfe01);
    }
  }
  std::vector<Page> pages;
  pages.push_back({deep, "", {"ab"}});
  const std::string pdf = Document(std::move(pages), false);
  const size_t image_at = pdf.find("11 0 obj\n<<\n  /Length ");
  ASSERT_NE(image_at, std::string::npos);
  // ">>\nstream\n" is 10 bytes long, so this is the first byte of the compressed data.
  const size_t data_at = pdf.find(">>\nstream\n", image_at) + 10;
  // The text searched for above is 22 bytes long and ends just before the digits of the length.
  const size_t length = std::stoul(pdf.substr(image_at + 22));
  ASSERT_NE(pdf.find("  /BitsPerComponent 8\n  /Filter /FlateDecode\n", image_at),
            std::string::npos);
  // Predictor 1 means none, so the unpacked bytes are the samples themselves and can be compared
  // directly.
  ASSERT_NE(pdf.find("    /Predictor 1\n", image_at), std::string::npos);
  size_t size = 0;
  l_uint8 *samples =
      zlibUncompress(reinterpret_cast<const l_uint8 *>(pdf.data() + data_at), length, &size);
  ASSERT_NE(samples, nullptr);
  // One byte for each pixel and no filling at the row ends: 600 * 400 = 240000. The comparison
  // below indexes by y * w + x and depends on it.
  ASSERT_EQ(size, static_cast<size_t>(w * h));
  int wrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Wrong samples are counted and judged once, since an expectation for each pixel could print
      // 240000 failures.
      wrong += samples[y * w + x] != (x < w / 2 ? 0x12 : 0xfe);
    }
  }
  lept_free(samples);
  EXPECT_EQ(wrong, 0);
  ExpectToolsAccept("ab", " gray +1 +8 +image ");
}

TEST_F(PDFPagesTest, JpegQualityIsReadForEveryPage) {
  const std::string base = dir_.Path("quality");
  std::vector<size_t> lengths;
  {
    ZorvPDFRenderer renderer(base.c_str(), "");
    ASSERT_TRUE(renderer.BeginDocument(""));
    for (const char *quality : {"95", "20"}) {
      Pix *grey = pixCreate(600, 400, 8);
      for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
          // A pattern that changes from pixel to pixel; a plain area would compress to nearly the
          // same length at both qualities.
          pixSetPixel(grey, x, y, static_cast<l_uint32>((x * 7 + y * 13) % 256));
        }
      }
      PageBuilder builder;
      OneRowPage(&builder, 400, {"ab"});
      HeldPageAPI api(grey, 300);
      api.Hold(&builder);
      // The setting belongs to this page's engine and has to be alive while AddImage runs. Both
      // pages go into one document, so a quality read once at its beginning would give them equal
      // lengths.
      ScopedEngineParam setting(api.engine(), "jpg_quality", quality);
      ASSERT_TRUE(renderer.AddImage(&api));
    }
    ASSERT_TRUE(renderer.EndDocument());
  }
  const std::string pdf = ReadFileText(base + ".pdf");
  // The images of the first and the second page, three object numbers apart.
  for (int object : {11, 14}) {
    std::smatch match;
    // A named copy again, as the match refers into it. If the object were not in the document,
    // substr would throw and fail the test.
    const std::string from = pdf.substr(pdf.find(std::to_string(object) + " 0 obj\n"));
    ASSERT_TRUE(
        std::regex_search(from, match, std::regex("^[0-9]+ 0 obj\n<<\n  /Length ([0-9]+)\n")));
    lengths.push_back(std::stoul(match[1].str()));
  }
  EXPECT_GT(lengths[0], lengths[1]);
  EXPECT_EQ(Count(pdf, "  /Filter /DCTDecode\n"), 2u);
}

TEST_F(PDFPagesTest, PagesThatCannotBeWrittenAreRefused) {
  const std::string base = dir_.Path("refused");
  ZorvPDFRenderer renderer(base.c_str(), "");
  ASSERT_TRUE(renderer.BeginDocument(""));
  // No engine, hence no image: nothing is written.
  ZorvBaseAPI bare;
  EXPECT_FALSE(renderer.AddImage(&bare));
  const std::string after_begin = ReadFileText(base + ".pdf");
  EXPECT_EQ(after_begin.find(" 0 obj\n<<\n  /Type /Page\n"), std::string::npos);
  // No usable resolution.
  ZorvPDFRenderer second(dir_.Path("second").c_str(), "");
  ASSERT_TRUE(second.BeginDocument(""));
  PageBuilder builder;
  OneRowPage(&builder, 400, {"ab"});
  // Pixels are turned into points by dividing by the resolution, so 0 gives no page size.
  HeldPageAPI api(pixCreate(600, 400, 1), 0);
  api.Hold(&builder);
  EXPECT_FALSE(second.AddImage(&api));
  EXPECT_EQ(ReadFileText(dir_.Path("second.pdf")).find("/Type /Page\n"), std::string::npos);
}

// A page whose image the PDF cannot carry (a four-colour JPEG, which it
// would take as the file stands) fails without a trace: the document
// ended after it holds the pages before, whole.
TEST_F(PDFPagesTest, APageThatFailsLeavesTheDocumentWhole) {
  // The head of an 8 x 8 CMYK JPEG: enough for its kind to be read.
  const unsigned char cmyk[] = {
      0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x14, 0x08, 0x00, 0x08, 0x00, 0x08, 0x04, 1,    0x11, 0, 2,
      0x11, 0,    3,    0x11, 0,    4,    0x11, 0,    0xFF, 0xDA, 0x00, 0x0E, 0x04, 1,    0, 2,
      0,    3,    0,    4,    0,    0x00, 0x3F, 0x00, 0,    0,    0,    0,    0xFF, 0xD9};
  const std::string jpeg = dir_.Path("cmyk.jpg");
  // Only this file is four-coloured; the image held for the page is an ordinary grey one. The
  // refusal therefore has to come from looking at the input file.
  WriteFileText(jpeg, std::string(reinterpret_cast<const char *>(cmyk), sizeof(cmyk)));
  Pix *grey = pixCreate(600, 400, 8);
  pixSetAll(grey);
  const std::string base = dir_.Path("failed");
  {
    ZorvPDFRenderer renderer(base.c_str(), "");
    ASSERT_TRUE(renderer.BeginDocument(""));
    PageBuilder first;
    OneRowPage(&first, 400, {"ab"});
    HeldPageAPI good(pixCreate(600, 400, 1), 300);
    good.Hold(&first);
    // A good page goes first, to show that the failure after it harms neither its objects nor the
    // list of pages.
    ASSERT_TRUE(renderer.AddImage(&good));
    PageBuilder second;
    OneRowPage(&second, 400, {"cd"});
    HeldPageAPI bad(grey, 300);
    bad.SetInputName(jpeg.c_str());
    bad.Hold(&second);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(renderer.AddImage(&bad));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error, the PDF cannot hold the image of " + jpeg + "\n");
    // Ending must still succeed: a page that could not be added is no write error and leaves the
    // renderer usable.
    ASSERT_TRUE(renderer.EndDocument());
  }
  path_ = base + ".pdf";
  const std::string pdf = ReadFileText(path_);
  // The same 13 entries as for a document of one page, so the failed page has used up no object
  // number.
  EXPECT_EQ(CheckCrossReferences(pdf), 13);
  EXPECT_NE(pdf.find("/Kids [ 9 0 R ]\n  /Count 1\n"), std::string::npos);
  EXPECT_EQ(Count(pdf, "/Type /Page\n"), 1u);
  ExpectToolsAccept("ab", "\n +1 +0 image +600 +400 ");
}

// A page's size is written in hundredths of a point: a resolution at which
// a side would be less fails the page before anything is written. Large
// resolutions are otherwise taken as they are.
TEST_F(PDFPagesTest, APageTooSmallForItsResolutionIsRefused) {
  // 2480 pixels at 3000 ppi are 2480 * 72 / 3000 = 59.52 points. One pixel at 7200 is exactly
  // 0.01, the smallest size allowed; at 7201 it is just under that, and the page is refused for
  // its width although its 50 pixels of height would do.
  const struct {
    int width, height, ppi;
    const char *media_box; // null: refused
  } cases[] = {
      {2480, 3508, 3000, "[0 0 59.52 84.19]"},
      {1, 1, 7200, "[0 0 0.01 0.01]"},
      {1, 50, 7201, nullptr},
      {600, 400, 2147483647, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ppi);
    // The resolution is part of the name, so each case reads back a file of its own.
    const std::string base = dir_.Path("small" + std::to_string(c.ppi));
    ZorvPDFRenderer renderer(base.c_str(), "", true);
    ASSERT_TRUE(renderer.BeginDocument(""));
    PageBuilder builder;
    // The builder holds no blocks and the renderer is text-only, which leaves the page size as the
    // one thing that can decide the outcome.
    HeldPageAPI api(pixCreate(c.width, c.height, 1), c.ppi);
    api.Hold(&builder);
    testing::internal::CaptureStderr();
    const bool added = renderer.AddImage(&api);
    const std::string messages = testing::internal::GetCapturedStderr();
    const std::string pdf = ReadFileText(base + ".pdf");
    if (c.media_box != nullptr) {
      EXPECT_TRUE(added) << messages;
      EXPECT_NE(pdf.find(std::string("/MediaBox ") + c.media_box), std::string::npos) << pdf;
    } else {
      EXPECT_FALSE(added);
      EXPECT_EQ(pdf.find("/Type /Page\n"), std::string::npos);
      EXPECT_EQ(messages, "Error, a page of " + std::to_string(c.width) + " x " +
                              std::to_string(c.height) + " pixels at " + std::to_string(c.ppi) +
                              " dpi is too small for a PDF page\n");
    }
  }
}

TEST(PDFImageObject, MissingArgumentsGiveNoObject) {
  // Both results start with values no call would return, to show that they are reset even when the
  // call fails. The pointer is not valid and must not be followed or freed.
  char *object = reinterpret_cast<char *>(1);
  int32_t size = 7;
  EXPECT_FALSE(ZorvPDFRenderer::imageToPDFObj(nullptr, nullptr, 11, &object, &size, 85));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(size, 0);
  Pix *pix = pixCreate(8, 8, 1);
  EXPECT_FALSE(ZorvPDFRenderer::imageToPDFObj(pix, nullptr, 11, nullptr, &size, 85));
  EXPECT_FALSE(ZorvPDFRenderer::imageToPDFObj(pix, nullptr, 11, &object, nullptr, 85));
  // The same image serves three calls, so imageToPDFObj leaves it to the caller. Without a file
  // name the image data is encoded from the Pix.
  ASSERT_TRUE(ZorvPDFRenderer::imageToPDFObj(pix, nullptr, 11, &object, &size, 85));
  // Built with the size and not as a C string, since the compressed data may contain zero bytes.
  const std::string text(object, size);
  EXPECT_EQ(text.rfind("11 0 obj\n<<\n  /Length ", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 17), "endstream\nendobj\n");
  // The object comes from new[] and belongs to the caller, so it needs delete[] and not free.
  delete[] object;
  pixDestroy(&pix);
}

} // namespace
} // namespace zorvangel
