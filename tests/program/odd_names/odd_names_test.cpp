// Every XML output of the program is well-formed whatever the image names,
// the document title and the language code hold: bytes that are not UTF-8,
// controls, a lone surrogate and markup characters, with the image given
// directly, in a list and in a streamed list.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "command_output.h"
#include "file_text.h"
#include "scoped_temp_dir.h"
#include "well_formed_xml.h"

namespace zorvangel {
namespace {

const std::string kSample = ZORV_SAMPLE_DIR;
const char *const kXmlOutputs[] = {"out.hocr", "out.xml", "out.page.xml"};

// The text as one shell word.
std::string Quoted(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Runs the program in folder for the three XML outputs; the exit code, -1
// when it did not exit.
int RunForXml(const ScopedTempDir &folder, const std::string &args, const std::string &language,
              const std::string &stdin_file = "") {
  std::string command = "cd " + Quoted(folder.str()) + " && " + Quoted(ZORV_PROGRAM) + " " + args +
                        " -l " + Quoted(language) + " --oem 1 --zorvdata-dir " +
                        Quoted(folder.str()) +
                        " --psm 6 -c zorvedit_create_hocr=1 -c zorvedit_create_alto=1"
                        " -c zorvedit_create_page_xml=1";
  if (!stdin_file.empty()) {
    command += " < " + Quoted(stdin_file);
  }
  command += " >/dev/null 2>&1";
  std::string ignored;
  const int status = RunCommand(command, &ignored);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ExpectWellFormedOutputs(const ScopedTempDir &folder) {
  for (const char *name : kXmlOutputs) {
    std::string complaint;
    EXPECT_TRUE(WellFormedXmlFile(folder.Path(name), &complaint)) << name << ": " << complaint;
  }
}

// A folder with the sample language under the given code and the sample
// image under the given name.
void Prepare(const ScopedTempDir &folder, const std::string &image, const std::string &language) {
  std::filesystem::copy_file(kSample + "/tiny.traineddata", folder.Path(language + ".traineddata"));
  std::filesystem::copy_file(kSample + "/tiny.png", folder.Path(image));
}

const char *const kOddImageNames[] = {
    "a\xff\xfe"
    "b.png",
    "a\x01"
    "b.png",
    "\xed\xa0\x80 & <'\">.png",
    "\xef\xbf\xbf\x1f.png",
};

TEST(OddNamesTest, ImageNamesGivenDirectlyInAListOrStreamed) {
  for (const std::string name : kOddImageNames) {
    SCOPED_TRACE(::testing::PrintToString(name));
    {
      SCOPED_TRACE("direct");
      ScopedTempDir folder("odd");
      Prepare(folder, name, "tiny");
      ASSERT_EQ(RunForXml(folder, Quoted(name) + " out", "tiny"), 0);
      ExpectWellFormedOutputs(folder);
    }
    {
      SCOPED_TRACE("list");
      ScopedTempDir folder("odd");
      Prepare(folder, name, "tiny");
      WriteFileText(folder.Path("pages.lst"), name + "\n");
      ASSERT_EQ(RunForXml(folder, "pages.lst out", "tiny"), 0);
      ExpectWellFormedOutputs(folder);
    }
    {
      SCOPED_TRACE("streamed");
      ScopedTempDir folder("odd");
      Prepare(folder, name, "tiny");
      WriteFileText(folder.Path("names"), name + "\n");
      ASSERT_EQ(RunForXml(folder, "stdin out -c stream_filelist=1", "tiny", folder.Path("names")),
                0);
      ExpectWellFormedOutputs(folder);
    }
  }
}

TEST(OddNamesTest, DocumentTitles) {
  for (const char *title : {"a\xff\xfe"
                            "b",
                            "a\x01"
                            "b",
                            "x\xed\xa0\x80y", "<t> & 'u' \"v\""}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(title)));
    ScopedTempDir folder("odd");
    Prepare(folder, "page.png", "tiny");
    ASSERT_EQ(RunForXml(folder, "page.png out -c " + Quoted(std::string("document_title=") + title),
                        "tiny"),
              0);
    ExpectWellFormedOutputs(folder);
  }
}

TEST(OddNamesTest, LanguageCodes) {
  for (const char *language : {"t'<&\"", "t\x01", "t\xff"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(language)));
    ScopedTempDir folder("odd");
    Prepare(folder, "page.png", language);
    ASSERT_EQ(RunForXml(folder, "page.png out", language), 0);
    ExpectWellFormedOutputs(folder);
    EXPECT_NE(ReadFileText(folder.Path("out.hocr")).find(" lang='t"), std::string::npos);
  }
}

} // namespace
} // namespace zorvangel
