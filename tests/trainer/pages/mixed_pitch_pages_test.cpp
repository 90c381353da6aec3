// A page of two typewriter lines above a paragraph of ordinary prose, the
// paragraph's letters spaced a little apart so that its rows come close to
// a regular grid: the paragraph must still be read as proportional text,
// whole words and not letters cut into cells, whether the layout gives it a
// block of its own or one block holds the whole page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <allheaders.h>

#include "baseapi.h"
#include "legacy_trainer.h"
#include "page_drawer.h"
#include "page_reading.h"
#include "page_text.h"
#include "pagemodes.h"

namespace zorvangel {
namespace {

const std::vector<std::string> kTyped = {"$ asn1Coding pkix.asn assign.asn1",
                                         "Done: assign.out written, 23 bytes."};
const std::vector<std::string> kProse = {
    "For example, after generating the assign.out file from the example section of the",
    "asn1Coding command above, the following invocation will decode the DER data."};

// The typewriter lines, a blank line and the paragraph; the typewriter
// face's x-height and the paragraph's agree, so that their rows are alike.
std::vector<TextLine> MixedLines() {
  const std::string mono = std::string(kDejaVuFolder) + "DejaVuSansMono.ttf";
  const std::string serif = std::string(kDejaVuFolder) + "DejaVuSerif.ttf";
  std::vector<TextLine> lines = LinesInFont(kTyped, mono, 40);
  lines.push_back({TextRun{mono, 40, " "}});
  for (TextLine line : LinesInFont(kProse, serif, 42)) {
    for (TextRun &run : line) {
      run.tracking = 4;
    }
    lines.push_back(line);
  }
  return lines;
}

std::string ProseText() {
  std::string text;
  for (const std::string &line : kProse) {
    text += line + "\n";
  }
  return text;
}

// The lines read after the typewriter ones.
std::string ReadProse(Pix *pix, PageSegMode mode) {
  ZorvBaseAPI api;
  EXPECT_TRUE(InitFromDefaultData(&api));
  api.SetPageSegMode(mode);
  api.SetImage(pix);
  char *text = api.GetUTF8Text();
  std::string read = text != nullptr ? text : "";
  delete[] text;
  const size_t start = read.find(kTyped[1].substr(kTyped[1].size() - 6));
  return start == std::string::npos ? read : read.substr(start + 6);
}

TEST(MixedPitchPages, ProseBelowTypewriterLinesIsReadAsProportional) {
  PageLayout layout;
  layout.resolution = 300;
  layout.margin = 60;
  Image pix = DrawTextPage(MixedLines(), layout);
  ASSERT_NE(pix, nullptr);
  for (PageSegMode mode : {kPsmAuto, kPsmSingleColumn, kPsmSingleBlock, kPsmSparseText}) {
    SCOPED_TRACE(mode);
    const std::string read = ReadProse(pix, mode);
    // Cut into cells, most words of the paragraph come out wrong or run
    // together; read whole, one or two may be off.
    const Errors errors = Compare(ProseText(), read);
    EXPECT_LE(errors.word_errors, 3) << read;
    EXPECT_NE(read.find("the following invocation will decode"), std::string::npos) << read;
  }
  pix.destroy();
}

} // namespace
} // namespace zorvangel
