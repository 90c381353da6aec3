// How well the language data the build writes reads ordinary prose: pages
// with digits and punctuation in faces the data never learned (the Nimbus
// faces) at 300, 200 and 150 dpi, one turned 2 degrees, one mixing bold and
// italic, and the learned DejaVu faces, each with its truth text. The
// character and word errors per page and pooled are printed as a table;
// the bounds sit a little above what the data reaches, so that a change
// that loses accuracy fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <allheaders.h>

#include "baseapi.h"
#include "default_language_data.h"
#include "legacy_trainer.h"
#include "page_drawer.h"
#include "page_reading.h"
#include "page_text.h"
#include "pagemodes.h"

namespace zorvangel {
namespace {

const std::vector<std::string> &Committee() {
  static const std::vector<std::string> lines = {
      "The committee met on 14 March 2019, at 9:30 in the morning,",
      "and voted 7 to 2 to spend $4,250 on new books for the school.",
      "About 18% of the pupils had asked for more science titles;",
      "the rest wanted stories, maps and (of course) a few comics.",
      "Mr. Hale said: \"We will order them by the end of June.\"",
      "Call 555-0142 or write to Box 36, Leeds, if you can help!"};
  return lines;
}

const std::vector<std::string> &Mill() {
  static const std::vector<std::string> lines = {
      "In 1987 the old mill on River Road was sold for $310,000.",
      "Its new owners, a family of five, turned the ground floor",
      "into a bakery that opens at 6 in the morning; on a good day",
      "they sell 250 loaves, 80 pies and 3 large cakes to visitors.",
      "Prices rose by 2.5% last year, yet the queue is still long.",
      "Why? Ask anyone in town: the bread is simply the best there is."};
  return lines;
}

std::string DejaVu(const char *file) {
  return std::string(kDejaVuFolder) + file;
}

// Which bound a page counts towards.
enum Group { kUnseenClean, kUnseenHard, kMono200, kStyles, kLearned };

struct ProsePage {
  const char *name;
  Group group;
  std::vector<TextLine> lines;
  int dpi = 300;
  double turn_degrees = 0.0;
};

// Lines alternating the four styles of one family, run by run.
std::vector<TextLine> StyledLines(const std::vector<std::string> &texts, int size) {
  const std::string faces[] = {Nimbus("Roman-Regular"), Nimbus("Roman-Bold"),
                               Nimbus("Roman-Italic"), Nimbus("Roman-BoldItalic")};
  std::vector<TextLine> lines;
  int face = 0;
  for (const std::string &text : texts) {
    TextLine line;
    std::istringstream in(text);
    std::string word;
    std::string run;
    int words = 0;
    // Three words a run, so that every line holds several faces.
    while (in >> word) {
      run += (run.empty() ? "" : " ") + word;
      if (++words % 3 == 0) {
        line.push_back(TextRun{faces[face++ % 4], size, run + " "});
        run.clear();
      }
    }
    if (!run.empty()) {
      line.push_back(TextRun{faces[face++ % 4], size, run});
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<ProsePage> Pages() {
  const std::string roman = Nimbus("Roman-Regular");
  const std::string sans = Nimbus("Sans-Regular");
  const std::string mono = Nimbus("MonoPS-Regular");
  std::vector<ProsePage> pages = {
      {"roman10", kUnseenClean, LinesInFont(Committee(), roman, Pixels(10, 300))},
      {"roman12", kUnseenClean, LinesInFont(Mill(), roman, Pixels(12, 300))},
      {"sans10", kUnseenClean, LinesInFont(Mill(), sans, Pixels(10, 300))},
      {"sans12", kUnseenClean, LinesInFont(Committee(), sans, Pixels(12, 300))},
      {"mono10", kUnseenClean, LinesInFont(Committee(), mono, Pixels(10, 300))},
      {"mono12", kUnseenClean, LinesInFont(Mill(), mono, Pixels(12, 300))},
      {"roman200", kUnseenHard, LinesInFont(Committee(), roman, Pixels(12, 200)), 200},
      {"roman150", kUnseenHard, LinesInFont(Mill(), roman, Pixels(12, 150)), 150},
      // A typewriter face at 200 dpi: its l, 1 and I differ by a few
      // pixels of serif.
      {"mono200a", kMono200, LinesInFont(Committee(), mono, Pixels(11, 200)), 200},
      {"mono200b", kMono200, LinesInFont(Mill(), mono, Pixels(11, 200)), 200},
      {"turned2", kUnseenHard, LinesInFont(Mill(), sans, Pixels(12, 300)), 300, 2.0},
      {"styles", kStyles, StyledLines(Committee(), Pixels(12, 300))},
      {"dejavu10", kLearned, LinesInFont(Mill(), DejaVu("DejaVuSerif.ttf"), Pixels(10, 300))},
      {"dejavu12", kLearned, LinesInFont(Committee(), DejaVu("DejaVuSans.ttf"), Pixels(12, 300))},
  };
  return pages;
}

TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutions) {
  EXPECT_EQ(EditDistance(std::string("kitten"), std::string("sitting")), 3);
  EXPECT_EQ(EditDistance(std::string(""), std::string("abc")), 3);
  EXPECT_EQ(EditDistance(std::string("abc"), std::string("abc")), 0);
  EXPECT_EQ(EditDistance(Words("the old mill"), Words("the mill")), 1);
  EXPECT_EQ(Normalised("  a \n b  c\n"), "a b c");
}

Image Render(const ProsePage &page) {
  PageLayout layout;
  layout.resolution = page.dpi;
  layout.margin = 60;
  Image drawn = DrawTextPage(page.lines, layout);
  if (drawn == nullptr || page.turn_degrees == 0.0) {
    return drawn;
  }
  Image turned = pixRotate(drawn, static_cast<float>(page.turn_degrees * M_PI / 180.0),
                           L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0);
  drawn.destroy();
  return turned;
}

struct Bound {
  Group group;
  const char *what;
  double character_error; // per cent, pooled over the group's pages
  double word_error;
};

TEST(ProsePages, TheDefaultDataReadsUnseenFacesItalicsAndDigits) {
  ZorvBaseAPI api;
  ASSERT_TRUE(InitFromDefaultData(&api));
  api.SetPageSegMode(kPsmSingleBlock);
  std::map<Group, Errors> pooled;
  printf("%-10s %6s %6s  %s\n", "page", "char%", "word%", "reading");
  for (const ProsePage &page : Pages()) {
    SCOPED_TRACE(page.name);
    Image pix = Render(page);
    ASSERT_NE(pix, nullptr);
    // Each page is read as if alone: nothing adapted to one page helps the next.
    api.ClearAdaptiveClassifier();
    api.SetImage(pix);
    char *text = api.GetUTF8Text();
    ASSERT_NE(text, nullptr);
    const std::string read = text;
    delete[] text;
    pix.destroy();
    const Errors errors = Compare(LinesText(page.lines), read);
    pooled[page.group].Add(errors);
    printf("%-10s %6.2f %6.2f  %s\n", page.name, errors.CharacterRate(), errors.WordRate(),
           Normalised(read).c_str());
  }
  const Bound bounds[] = {
      {kUnseenClean, "unseen faces, 300 dpi", 0.15, 0.7},
      {kUnseenHard, "unseen faces, 200/150 dpi and turned", 0.5, 2.0},
      {kMono200, "unseen monospaced face, 200 dpi", 0.3, 1.5},
      {kStyles, "bold and italic", 0.5, 2.0},
      {kLearned, "learned faces", 0.2, 1.5},
  };
  for (const Bound &bound : bounds) {
    const Errors &errors = pooled[bound.group];
    printf("pooled %-40s char %.2f %% (%d of %d), word %.2f %% (%d of %d)\n", bound.what,
           errors.CharacterRate(), errors.character_errors, errors.characters, errors.WordRate(),
           errors.word_errors, errors.words);
    EXPECT_LE(errors.CharacterRate(), bound.character_error) << bound.what;
    EXPECT_LE(errors.WordRate(), bound.word_error) << bound.what;
  }
}

// The number of lines of text holding something other than blanks.
int TextLines(const std::string &text) {
  int lines = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t") != std::string::npos) {
      ++lines;
    }
  }
  return lines;
}

// In a monospaced face every blank is one pitch wide, as wide as a narrow
// gutter, and a column of blanks that happens to run down a paragraph must
// not split it: the automatic layout reads such a page as one column, line
// by line, as the single-block mode does.
TEST(ProsePages, MonospacedProseIsOneColumnInTheAutomaticLayout) {
  ZorvBaseAPI api;
  ASSERT_TRUE(InitFromDefaultData(&api));
  const std::string mono = Nimbus("MonoPS-Regular");
  const ProsePage pages[] = {
      {"mono10", kUnseenClean, LinesInFont(Committee(), mono, Pixels(10, 300))},
      {"mono12", kUnseenClean, LinesInFont(Mill(), mono, Pixels(12, 300))},
      {"dejavumono12", kLearned,
       LinesInFont(Mill(), DejaVu("DejaVuSansMono.ttf"), Pixels(12, 300))},
  };
  for (const ProsePage &page : pages) {
    SCOPED_TRACE(page.name);
    Image pix = Render(page);
    ASSERT_NE(pix, nullptr);
    Errors errors[2];
    std::string reads[2];
    const PageSegMode modes[2] = {kPsmSingleBlock, kPsmAuto};
    for (int m = 0; m < 2; ++m) {
      api.SetPageSegMode(modes[m]);
      api.ClearAdaptiveClassifier();
      api.SetImage(pix);
      char *text = api.GetUTF8Text();
      ASSERT_NE(text, nullptr);
      reads[m] = text;
      delete[] text;
      errors[m] = Compare(LinesText(page.lines), reads[m]);
    }
    pix.destroy();
    printf("%-12s word%% single block %.2f, automatic %.2f\n", page.name, errors[0].WordRate(),
           errors[1].WordRate());
    EXPECT_EQ(TextLines(reads[1]), static_cast<int>(page.lines.size())) << reads[1];
    EXPECT_LE(errors[1].WordRate(), errors[0].WordRate() + 2.0) << reads[1];
  }
}

} // namespace
} // namespace zorvangel
