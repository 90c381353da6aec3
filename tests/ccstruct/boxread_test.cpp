/*
 * Checks box files from the single line up to the whole file: making and parsing a line, reading
 * many lines from memory, and finding, opening and stepping through a file named after an image.
 * The parser and the readers report trouble on stderr, so most tests capture that stream and
 * compare the text along with the results. Tests of single lines go through Parse, while those of
 * files write them with BoxFileTest and hand the readers the image name. The same line rules are
 * checked again through the readers, where a bad line is either skipped or ends the reading.
 */
#include "boxread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// Everything one call of the parser yields, with the log beside the outputs. Text and box start
// out empty, so a failed parse must leave them so or clear them.
struct Parsed {
  bool ok;
  std::string text;
  TBOX box;
  int page;
  std::string log;
};

Parsed Parse(const std::string &line) {
  Parsed p;
  // A page number that no test line holds, so that a page of 0 after the call shows that the
  // parser set it.
  p.page = -9;
  // Only one capture of stderr can be open at a time, and GetCapturedStderr closes it. A test must
  // not call Parse while it has a capture of its own running.
  testing::internal::CaptureStderr();
  p.ok = ParseBoxFileStr(line.c_str(), &p.page, p.text, &p.box);
  p.log = testing::internal::GetCapturedStderr();
  return p;
}

TEST(BoxReadTest, MakeBoxFileStr) {
  std::string line;
  // The numbers are left, bottom, right, top and page. The second call reuses the string and must
  // replace its contents, not add to them.
  MakeBoxFileStr("a", TBOX(1, 2, 3, 4), 0, line);
  EXPECT_EQ("a 1 2 3 4 0", line);
  MakeBoxFileStr("a", TBOX(-5, 2, 3, 4), 0, line);
  EXPECT_EQ("a -5 2 3 4 0", line);
}

TEST(BoxReadTest, ParseLines) {
  // The page number may be left out and then reads as 0.
  Parsed plain = Parse("b 1 2 3 4");
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ("b", plain.text);
  EXPECT_EQ(TBOX(1, 2, 3, 4), plain.box);
  EXPECT_EQ(0, plain.page);

  // A text of several bytes comes back byte for byte, and the newline after the page number does
  // no harm.
  Parsed with_page = Parse("\xc3\xa9 10 20 30 40 3\n");
  ASSERT_TRUE(with_page.ok);
  EXPECT_EQ("\xc3\xa9", with_page.text);
  EXPECT_EQ(3, with_page.page);

  // In turn: a coordinate is missing, the right edge 5 lies left of 10, a coordinate is not a
  // number, and one does not fit in 32 bits. All give the same message, which quotes the line in
  // full.
  for (const char *bad : {"b 1 2 3", "a 10 20 5 30", "a 1 x 3 4", "a 1 2 3 99999999999"}) {
    Parsed p = Parse(bad);
    EXPECT_FALSE(p.ok) << bad;
    EXPECT_EQ("Bad box coordinates in boxfile string! " + std::string(bad) + "\n", p.log);
    EXPECT_EQ("", p.text);
    EXPECT_EQ(TBOX(), p.box);
  }
  // An empty line fails without a message, unlike every other failure here.
  Parsed empty = Parse("");
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ("", empty.log);

  // Coordinates beyond the 16 bits of a box are refused, not wrapped.
  Parsed huge = Parse("a 1 2 70000 4");
  EXPECT_FALSE(huge.ok);
  EXPECT_NE(std::string::npos, huge.log.find("out of range"));

  // Coordinates in range whose width or height a box cannot hold are refused
  // as such, not read as an empty box.
  for (const char *line : {"a -32767 0 32767 4", "a 0 -1 4 32767", "a -1 0 32767 4"}) {
    // The first line would be 65534 wide. The other two miss by one: 32767 + 1 = 32768, in height
    // and then in width.
    Parsed p = Parse(line);
    EXPECT_FALSE(p.ok) << line;
    EXPECT_EQ("Box too wide or too tall in boxfile string! " + std::string(line) + "\n", p.log);
    EXPECT_EQ(TBOX(), p.box);
  }
  // The widest and tallest box there is still reads.
  Parsed widest = Parse("a 0 -32767 32767 0");
  ASSERT_TRUE(widest.ok) << widest.log;
  EXPECT_EQ(widest.box.width(), 32767);
  EXPECT_EQ(widest.box.height(), 32767);
}

TEST(BoxReadTest, WordLinesMarksAndBlanks) {
  // For a word line the text is what follows the hash sign, inner blanks included, with the
  // carriage return and newline taken off.
  Parsed words = Parse("WordStr 5 6 70 80 1 #two words\r\n");
  ASSERT_TRUE(words.ok);
  EXPECT_EQ("two words", words.text);
  EXPECT_EQ(TBOX(5, 6, 70, 80), words.box);
  EXPECT_EQ(1, words.page);
  // Without a hash sign the line is read as an ordinary one, and its first word is the text.
  Parsed no_hash = Parse("WordStr 5 6 70 80 1");
  ASSERT_TRUE(no_hash.ok);
  EXPECT_EQ("WordStr", no_hash.text);
  // A hash sign with nothing but line ends after it names no words: the
  // line fails as any bad line does, rather than giving an empty text.
  for (const char *empty :
       {"WordStr 5 6 70 80 1 #", "WordStr 5 6 70 80 1 #\r\n", "WordStr 5 6 70 80 1 #\n\n"}) {
    Parsed p = Parse(empty);
    EXPECT_FALSE(p.ok) << empty;
    EXPECT_EQ("", p.text);
    EXPECT_EQ(TBOX(), p.box);
    EXPECT_EQ("Box file word line without words! " + std::string(empty) + "\n", p.log);
  }
  // Only line ends are stripped after the hash sign, so a single blank counts as words and is
  // returned.
  Parsed blank_words = Parse("WordStr 5 6 70 80 1 # \n");
  ASSERT_TRUE(blank_words.ok);
  EXPECT_EQ(" ", blank_words.text);

  // A byte order mark at the start is not part of the text. The literal is split because c is a
  // hex digit and would otherwise be read as part of the escape before it.
  Parsed bom = Parse(
      "\xef\xbb\xbf"
      "c 1 2 3 4 0");
  ASSERT_TRUE(bom.ok);
  EXPECT_EQ("c", bom.text);
  // The message quotes the line as it was given, with the mark still in front.
  Parsed bad_bom = Parse(
      "\xef\xbb\xbf"
      "c 1 2");
  EXPECT_EQ(
      "Bad box coordinates in boxfile string! \xef\xbb\xbf"
      "c 1 2\n",
      bad_bom.log);

  // A line that starts with a blank has that blank as its text; the second blank is the separator.
  Parsed blank = Parse("  1 2 3 4 0");
  ASSERT_TRUE(blank.ok);
  EXPECT_EQ(" ", blank.text);
  EXPECT_EQ(TBOX(1, 2, 3, 4), blank.box);

  // The column counts bytes from 1: a and b are columns 1 and 2, so the faulty byte is at 3.
  Parsed bad_utf8 = Parse("ab\xff 1 2 3 4");
  EXPECT_FALSE(bad_utf8.ok);
  EXPECT_EQ("Bad UTF-8 str \xff starts with 0xff at col 3\n", bad_utf8.log);
}

TEST(BoxReadTest, LongTextIsCutWithoutOverflow) {
  std::string line(2000, 'x');
  line += " 1 2 3 4";
  Parsed p = Parse(line);
  // The 1024th byte is taken as the separator and the numbers read from the
  // rest, which is more text here.
  EXPECT_FALSE(p.ok);
  // The y is byte 1024 and is swallowed as the separator, so the numbers start right after it. The
  // text keeps all 1023 bytes before it, the longest that fits.
  std::string cut(1023, 'x');
  cut += "y 1 2 3 4 0";
  Parsed exact = Parse(cut);
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(std::string(1023, 'x'), exact.text);
}

TEST(BoxReadTest, ReadMemBoxesPagesAndFailures) {
  // Lines for three pages, with empty lines between them and no newline after the last. Empty
  // lines must neither give a box nor count as errors.
  const char *data = "a 1 2 3 4 0\nb 1 2 3 4 1\n\n\nc 5 6 7 8 1\nd 1 2 3 4 2";
  std::vector<TBOX> boxes;
  std::vector<std::string> texts, box_texts;
  std::vector<int> pages;
  // The arguments are the page wanted, whether to skip blank texts, the data, whether to go on
  // after a bad line, and four outputs. Page 1 selects b and c only.
  ASSERT_TRUE(ReadMemBoxes(1, false, data, false, &boxes, &texts, &box_texts, &pages));
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), texts);
  EXPECT_EQ((std::vector<int>{1, 1}), pages);
  EXPECT_EQ(TBOX(5, 6, 7, 8), boxes[1]);
  box_texts.clear();
  // A page of -1 takes every page, and any output that is not wanted may be null.
  ASSERT_TRUE(ReadMemBoxes(-1, false, data, false, nullptr, nullptr, &box_texts, nullptr));
  EXPECT_EQ((std::vector<std::string>{"a 1 2 3 4 0", "b 1 2 3 4 1", "c 5 6 7 8 1", "d 1 2 3 4 2"}),
            box_texts);

  texts.clear();
  testing::internal::CaptureStderr();
  // Without the flag to go on, the bad second line ends the reading with failure. The box read
  // before it stays in the output, so a caller must not take a failed call's vectors for empty.
  EXPECT_FALSE(ReadMemBoxes(-1, false, "a 1 2 3 4\nbad\nc 1 2 3 4", false, nullptr, &texts, nullptr,
                            nullptr));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ((std::vector<std::string>{"a"}), texts);
  texts.clear();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReadMemBoxes(-1, false, "a 1 2 3 4\r\n\r\nc 1 2 3 4\r\n", true, nullptr, &texts,
                           nullptr, nullptr));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), texts);
  EXPECT_NE(std::string::npos, log.find("Box file format error on line 2; ignored"));

  // Finding no box at all is a failure even when bad lines are allowed.
  EXPECT_FALSE(ReadMemBoxes(-1, false, "\n\n\n", true, nullptr, nullptr, nullptr, nullptr));
  texts.clear();
  EXPECT_TRUE(
      ReadMemBoxes(-1, false, "  1 2 3 4\nx 1 2 3 4", false, nullptr, &texts, nullptr, nullptr));
  EXPECT_EQ((std::vector<std::string>{" ", "x"}), texts);
  texts.clear();
  // The same data as above with blank skipping on: the box whose text is one blank is dropped, and
  // the result is still a success because x remains.
  EXPECT_TRUE(
      ReadMemBoxes(-1, true, "  1 2 3 4\nx 1 2 3 4", false, nullptr, &texts, nullptr, nullptr));
  EXPECT_EQ((std::vector<std::string>{"x"}), texts);
}

// Puts box files into a directory made anew for each test, as each test gets its own fixture
// object.
class BoxFileTest : public testing::Test {
 protected:
  void Write(const std::string &name, const std::string &contents) {
    // Binary mode keeps carriage returns and newlines as written. The stream closes when the
    // method returns, so the contents are on disk before a reader opens the file.
    std::ofstream out(dir_.path().string() + "/" + name, std::ios::binary);
    out << contents;
  }
  // The box file name that ReadAllBoxes reports for a missing file.
  std::string NameFor(const std::string &image) {
    // The name is taken from the error message, between its first two single quotes. This works
    // only while no box file of that name exists and the path itself has no single quote.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadAllBoxes(-1, false, image.c_str(), nullptr, nullptr, nullptr, nullptr));
    std::string log = testing::internal::GetCapturedStderr();
    size_t open = log.find('\'');
    size_t close = log.find('\'', open + 1);
    EXPECT_NE(std::string::npos, log.find("Does it exists?\n"));
    return log.substr(open + 1, close - open - 1);
  }
  ScopedTempDir dir_;
};

TEST_F(BoxFileTest, BoxFileNames) {
  std::string base = dir_.path().string() + "/";
  EXPECT_EQ(base + "page.box", NameFor(base + "page.png"));
  // Here .nrm is dropped along with .png, giving the plain base name.
  EXPECT_EQ(base + "scan.box", NameFor(base + "scan.nrm.png"));
  EXPECT_EQ(base + "noext.box", NameFor(base + "noext"));
  // The dot belongs to the directory, so nothing is cut.
  EXPECT_EQ(base + "dir.old/image.box", NameFor(base + "dir.old/image"));
  // A name that begins with a dot keeps its first part: .bin.png loses only .png.
  EXPECT_EQ(".bin.box", NameFor(".bin.png"));
  EXPECT_EQ(".box", NameFor(""));
}

TEST_F(BoxFileTest, ReadAllAndNextBox) {
  Write("page.box", "a 1 2 3 4 0\n b 1 2 3 4 0\nbad line\nc 5 6 7 8 1\n");
  std::string image = dir_.path().string() + "/page.tif";
  std::vector<std::string> texts;
  testing::internal::CaptureStderr();
  // The bad third line does not make the call fail, so reading a file this way goes on after
  // errors.
  EXPECT_TRUE(ReadAllBoxes(-1, true, image.c_str(), nullptr, &texts, nullptr, nullptr));
  testing::internal::GetCapturedStderr();
  // Only a text that is one blank is a blank box; " b" is a text.
  EXPECT_EQ((std::vector<std::string>{"a", " b", "c"}), texts);

  // The image name is passed, not the box name. Reading to the end closes the file, so the test
  // calls no fclose and must not use the pointer after a call has returned false.
  FILE *box_file = OpenBoxFile(image.c_str());
  ASSERT_NE(nullptr, box_file);
  int line_number = 0;
  std::string text;
  TBOX box;
  ASSERT_TRUE(ReadNextBox(&line_number, box_file, text, &box));
  EXPECT_EQ("a", text);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadNextBox(1, &line_number, box_file, text, &box));
  // The empty line in the message comes from the line's own newline followed by the one that the
  // message adds.
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                   "bad line\n\nBox file format error on line 3; ignored\n"));
  EXPECT_EQ("c", text);
  EXPECT_EQ(4, line_number);
  EXPECT_FALSE(ReadNextBox(&line_number, box_file, text, &box)); // closes the file

  // A word line without words is skipped by every reader, never returned
  // with an empty text.
  Write("words.box", "WordStr 1 2 3 4 0 #\r\nWordStr 1 2 9 9 0 #ok\n");
  std::string words_image = dir_.path().string() + "/words.png";
  std::vector<std::string> word_texts;
  std::vector<TBOX> word_boxes;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(
      ReadAllBoxes(-1, false, words_image.c_str(), &word_boxes, &word_texts, nullptr, nullptr));
  // When the only line is a word line without words, nothing is left to return and the read fails.
  EXPECT_FALSE(
      ReadMemBoxes(-1, false, "WordStr 1 2 3 4 0 #\n", false, nullptr, nullptr, nullptr, nullptr));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ((std::vector<std::string>{"ok"}), word_texts);
  EXPECT_EQ((std::vector<TBOX>{TBOX(1, 2, 9, 9)}), word_boxes);
  FILE *words_file = OpenBoxFile(words_image.c_str());
  ASSERT_NE(nullptr, words_file);
  int words_line = 0;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadNextBox(&words_line, words_file, text, &box));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ("ok", text);
  EXPECT_EQ(2, words_line);
  EXPECT_FALSE(ReadNextBox(&words_line, words_file, text, &box));

  // A file that exists but is empty fails as a missing one does, with a message of its own.
  Write("empty.box", "");
  std::string empty_image = dir_.path().string() + "/empty.png";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadAllBoxes(-1, false, empty_image.c_str(), nullptr, nullptr, nullptr, nullptr));
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find("No box data found in '"));
}

// The caller gets a null pointer and not an exit, and the message names the box file that was
// looked for, not the image.
TEST_F(BoxFileTest, OpenBoxFileReportsAMissingFile) {
  std::string image = dir_.path().string() + "/missing.png";
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, OpenBoxFile(image.c_str()));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, log.find("read_next_box"));
  EXPECT_NE(std::string::npos,
            log.find("Can't open box file " + dir_.path().string() + "/missing.box"));
}

} // namespace
} // namespace zorvangel
