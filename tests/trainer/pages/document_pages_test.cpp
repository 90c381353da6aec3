// How well the language data the build writes reads pages that stand for
// real documents, in faces the data never learned (Nimbus, Liberation):
// typeset text drawn through the faces' ligature glyphs, manual text with
// the marks of technical writing, 7- and 8-point small print and 10-point
// print at 150 dpi, and rough scans made from clean pages by blur, noise
// and a hard threshold. Typeset pages are drawn at four times the
// resolution and scaled to grey, as a document renderer anti-aliases
// them, and the engine thresholds them itself. Each group's character and
// word errors are printed and bounded a little above what the data
// reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <allheaders.h>

#include "baseapi.h"
#include "default_language_data.h"
#include "glyph_renderer.h"
#include "legacy_trainer.h"
#include "page_drawer.h"
#include "page_reading.h"
#include "page_text.h"
#include "pagemodes.h"
#include "pdf_renderer.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

const std::vector<std::string> &LigatureText() {
  static const std::vector<std::string> lines = {
      "The first file defines the official staff of the office and their fifty offers;",
      "a difficult flight left the fleet in a flurry of effort and affliction.",
      "Specific fields fill the profile: the suffix, the affix and the coffee stain.",
      "Fluent staff find the flow of traffic baffling, yet effective and swift.",
      "Define the filter first, then fix the flag before the final shuffle.",
      "Efficient firms offer affordable fees and flexible official forms."};
  return lines;
}

const std::vector<std::string> &ManualText() {
  static const std::vector<std::string> lines = {
      "More details can be found in section 4.2 of the reference manual.",
      "Keep the device between 5 and 40 \u00B0C; the default level is 3.",
      "\u2022 Press the reset button and hold it for ten seconds.",
      "\u2022 Enter the value as <name>=<value> and close it with {end}.",
      "The range is 10\u201320 mm \u2014 never more \u2014 and the bar | splits fields.",
      "Type \u201Chelp\u201D to list the commands; \u2018quit\u2019 leaves the menu."};
  return lines;
}

const std::vector<std::string> &ProseText() {
  static const std::vector<std::string> lines = {
      "The committee met on a cold morning and voted to spend its money on",
      "new books for the school library, with maps, stories and science titles.",
      "Its members asked the teachers to order them before the end of June,",
      "and the pupils were told to return every old book by the same date.",
      "Details of the order will be sent to each parent in the next letter."};
  return lines;
}

std::string Liberation(const char *style) {
  return std::string("/usr/share/fonts/truetype/liberation/Liberation") + style + ".ttf";
}

struct Ligature {
  const char *letters;
  uint32_t code_point;
  const char *glyph;
};

// Longest first, as a typesetter joins them.
const Ligature kLigatures[] = {{"ffi", 0xFB03, "\uFB03"},
                               {"ffl", 0xFB04, "\uFB04"},
                               {"ff", 0xFB00, "\uFB00"},
                               {"fi", 0xFB01, "\uFB01"},
                               {"fl", 0xFB02, "\uFB02"}};

// The text with each letter group the face has a ligature glyph for
// replaced by that glyph.
std::string Ligated(const std::string &text, GlyphRenderer *face) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool joined = false;
    for (const Ligature &ligature : kLigatures) {
      const std::string letters = ligature.letters;
      if (text.compare(i, letters.size(), letters) == 0 &&
          face->Advance(ligature.code_point, 40) > 0) {
        out += ligature.glyph;
        i += letters.size();
        joined = true;
        break;
      }
    }
    if (!joined) {
      out += text[i++];
    }
  }
  return out;
}

// Which bound a page counts towards.
enum Group { kLigatureGlyphs, kManual, kSmallPrint, kRoughScan };

struct DocumentPage {
  std::string name;
  Group group;
  std::string font_file;
  std::vector<std::string> truth;
  double points;
  int dpi;
  bool ligated = false;
  // Rough scans: the grey page blurred, noise of this spread (grey levels)
  // added and cut at this threshold; 0: the clean grey page.
  double noise = 0.0;
  int threshold = 0;
  // Typeset pages: the grey page's gamma (above 1 lightens thin strokes, as
  // a light renderer draws small print).
  double gamma = 1.0;
};

// The page drawn at four times its resolution and scaled to grey.
Image GreyPage(const DocumentPage &page) {
  GlyphRenderer face;
  if (!face.Open(page.font_file)) {
    return Image();
  }
  std::vector<TextLine> lines;
  for (const std::string &text : page.truth) {
    const std::string drawn = page.ligated ? Ligated(text, &face) : text;
    lines.push_back({TextRun{page.font_file, Pixels(page.points, 4 * page.dpi), drawn}});
  }
  PageLayout layout;
  layout.margin = 4 * page.dpi / 5; // a fifth of an inch at the page's resolution
  Image sharp = DrawTextPage(lines, layout);
  if (sharp == nullptr) {
    return Image();
  }
  Image grey(pixScaleToGray4(sharp));
  sharp.destroy();
  pixSetResolution(grey, page.dpi, page.dpi);
  if (page.gamma != 1.0) {
    pixGammaTRC(grey, grey, static_cast<float>(page.gamma), 0, 255);
  }
  return grey;
}

// A scan of the grey page: a 3 by 3 blur, seeded Gaussian noise and a hard
// threshold, as a cheap scanner gives a printed page.
Image RoughScan(Pix *grey, double noise, int threshold, unsigned seed) {
  Image blurred(pixBlockconv(grey, 1, 1));
  AddScanNoise(blurred, noise, seed);
  Image binary(pixThresholdToBinary(blurred, threshold));
  blurred.destroy();
  pixSetResolution(binary, pixGetXRes(grey), pixGetYRes(grey));
  return binary;
}

std::vector<DocumentPage> Pages() {
  std::vector<DocumentPage> pages = {
      {"lig-roman", kLigatureGlyphs, Nimbus("Roman-Regular"), LigatureText(), 10, 300, true},
      {"lig-sans", kLigatureGlyphs, Nimbus("Sans-Regular"), LigatureText(), 10, 300, true},
      {"lig-libserif", kLigatureGlyphs, Liberation("Serif-Regular"), LigatureText(), 10, 300, true},
      {"lig-libsans", kLigatureGlyphs, Liberation("Sans-Regular"), LigatureText(), 11, 300, true},
      {"lig-roman-it", kLigatureGlyphs, Nimbus("Roman-Italic"), LigatureText(), 11, 300, true},
      {"man-roman", kManual, Nimbus("Roman-Regular"), ManualText(), 10, 300},
      {"man-sans", kManual, Nimbus("Sans-Regular"), ManualText(), 10, 300},
      {"man-libserif", kManual, Liberation("Serif-Regular"), ManualText(), 10, 300},
      {"man-mono", kManual, Liberation("Mono-Regular"), ManualText(), 10, 300},
      {"small7-roman", kSmallPrint, Nimbus("Roman-Regular"), ProseText(), 7, 300},
      {"small8-sans", kSmallPrint, Nimbus("Sans-Regular"), ProseText(), 8, 300},
      {"small7-libserif", kSmallPrint, Liberation("Serif-Regular"), ProseText(), 7, 300},
      {"small8-libsans", kSmallPrint, Liberation("Sans-Regular"), ProseText(), 8, 300},
      {"small10-150", kSmallPrint, Liberation("Serif-Regular"), ProseText(), 10, 150},
      {"small6-roman", kSmallPrint, Nimbus("Roman-Regular"), ProseText(), 6, 300},
      {"small6-sans", kSmallPrint, Nimbus("Sans-Regular"), ProseText(), 6, 300},
      {"small7-light", kSmallPrint, Nimbus("Roman-Regular"), ProseText(), 7, 300, false, 0, 0, 2.0},
      {"small8-light", kSmallPrint, Liberation("Serif-Regular"), ProseText(), 8, 300, false, 0, 0,
       2.5},
      {"small8-lightsans", kSmallPrint, Nimbus("Sans-Regular"), ProseText(), 8, 300, false, 0, 0,
       3.0},
      {"small10-150l", kSmallPrint, Nimbus("Roman-Regular"), ProseText(), 10, 150, false, 0, 0,
       2.0},
      {"rough-thin", kRoughScan, Nimbus("Roman-Regular"), ProseText(), 10, 300, false, 30, 100},
      {"rough-thick", kRoughScan, Liberation("Serif-Regular"), ProseText(), 10, 300, false, 25,
       175},
      {"rough-sans", kRoughScan, Nimbus("Sans-Regular"), ProseText(), 9, 300, false, 30, 128},
      {"rough-libsans", kRoughScan, Liberation("Sans-Regular"), ProseText(), 10, 300, false, 25,
       150},
      {"rough-roman8", kRoughScan, Nimbus("Roman-Regular"), ProseText(), 8, 300, false, 25, 110},
  };
  return pages;
}

// Words with ligature letters in the truth, and how many of them the
// reading holds.
struct LigatureWords {
  int words = 0;
  int right = 0;
  void Add(const LigatureWords &other) {
    words += other.words;
    right += other.right;
  }
  double Rate() const { return words > 0 ? 100.0 * right / words : 100; }
};

bool HasLigatureLetters(const std::string &word) {
  return word.find("ff") != std::string::npos || word.find("fi") != std::string::npos ||
         word.find("fl") != std::string::npos;
}

// A word with ligature letters is right when the reading holds it as often
// as the truth does.
LigatureWords CountLigatureWords(const std::string &truth, const std::string &read) {
  LigatureWords counted;
  std::map<std::string, int> wanted;
  std::map<std::string, int> got;
  for (const std::string &word : Words(truth)) {
    if (HasLigatureLetters(word)) {
      ++wanted[word];
    }
  }
  for (const std::string &word : Words(read)) {
    ++got[word];
  }
  for (const auto &[word, count] : wanted) {
    counted.words += count;
    counted.right += std::min(count, got[word]);
  }
  return counted;
}

struct Bound {
  Group group;
  const char *what;
  double character_error; // per cent, pooled over the group's pages
  double word_error;
};

TEST(DocumentPages, TheDefaultDataReadsLigaturesMarksSmallPrintAndRoughScans) {
  ZorvBaseAPI api;
  ASSERT_TRUE(InitFromDefaultData(&api));
  api.SetPageSegMode(kPsmSingleBlock);
  std::map<Group, Errors> pooled;
  LigatureWords ligatures;
  printf("%-16s %6s %6s  %s\n", "page", "char%", "word%", "reading");
  unsigned seed = 5;
  for (const DocumentPage &page : Pages()) {
    SCOPED_TRACE(page.name);
    Image pix = GreyPage(page);
    ASSERT_NE(pix, nullptr);
    if (page.threshold > 0) {
      Image scan = RoughScan(pix, page.noise, page.threshold, seed++);
      pix.destroy();
      pix = scan;
    }
    api.ClearAdaptiveClassifier();
    api.SetImage(pix);
    char *text = api.GetUTF8Text();
    ASSERT_NE(text, nullptr);
    const std::string read = text;
    delete[] text;
    pix.destroy();
    std::string truth;
    for (const std::string &line : page.truth) {
      truth += line + "\n";
    }
    const Errors errors = Compare(truth, read);
    if (page.group == kLigatureGlyphs) {
      ligatures.Add(CountLigatureWords(truth, read));
    }
    pooled[page.group].Add(errors);
    printf("%-16s %6.2f %6.2f  %s\n", page.name.c_str(), errors.CharacterRate(), errors.WordRate(),
           Normalised(read).c_str());
  }
  const Bound bounds[] = {
      {kLigatureGlyphs, "ligature glyphs", 0.25, 1.2},
      {kManual, "marks of manuals", 1.2, 3.0},
      {kSmallPrint, "small print", 2.9, 8.5},
      {kRoughScan, "rough scans", 5.6, 15.5},
  };
  for (const Bound &bound : bounds) {
    const Errors &errors = pooled[bound.group];
    printf("pooled %-20s char %.2f %% (%d of %d), word %.2f %% (%d of %d)\n", bound.what,
           errors.CharacterRate(), errors.character_errors, errors.characters, errors.WordRate(),
           errors.word_errors, errors.words);
    EXPECT_LE(errors.CharacterRate(), bound.character_error) << bound.what;
    EXPECT_LE(errors.WordRate(), bound.word_error) << bound.what;
  }
  printf("ligature words right: %.1f %% (%d of %d)\n", ligatures.Rate(), ligatures.right,
         ligatures.words);
  EXPECT_GE(ligatures.Rate(), 98.5);
}

// A page set with ligature glyphs comes out spelled with letters in every
// format: the text, hOCR, ALTO, PAGE, TSV, the three box formats, the UNLV
// text and the searchable PDF's text layer.
TEST(DocumentPages, EveryOutputSpellsLigaturesAsLetters) {
  ZorvBaseAPI api;
  ASSERT_TRUE(InitFromDefaultData(&api));
  api.SetPageSegMode(kPsmSingleBlock);
  const DocumentPage page = {"lig-outputs",
                             kLigatureGlyphs,
                             Nimbus("Roman-Regular"),
                             {"The official office files fifty flat offers."},
                             12,
                             300,
                             true};
  Image pix = GreyPage(page);
  ASSERT_NE(pix, nullptr);
  api.SetImage(pix);
  ASSERT_EQ(api.Recognize(nullptr), 0);
  using Getter = char *(*)(ZorvBaseAPI *);
  const std::pair<const char *, Getter> formats[] = {
      {"text", [](ZorvBaseAPI *a) { return a->GetUTF8Text(); }},
      {"hOCR", [](ZorvBaseAPI *a) { return a->GetHOCRText(0); }},
      {"ALTO", [](ZorvBaseAPI *a) { return a->GetAltoText(0); }},
      {"PAGE", [](ZorvBaseAPI *a) { return a->GetPAGEText(0); }},
      {"TSV", [](ZorvBaseAPI *a) { return a->GetTSVText(0); }},
      {"box", [](ZorvBaseAPI *a) { return a->GetBoxText(0); }},
      {"LSTM box", [](ZorvBaseAPI *a) { return a->GetLSTMBoxText(0); }},
      {"WordStr box", [](ZorvBaseAPI *a) { return a->GetWordStrBoxText(0); }},
      {"UNLV", [](ZorvBaseAPI *a) { return a->GetUNLVText(); }},
  };
  for (const auto &[name, get] : formats) {
    SCOPED_TRACE(name);
    std::unique_ptr<char[]> text(get(&api));
    ASSERT_NE(text, nullptr);
    // No code point of U+FB00 to U+FB04 (EF AC 80 to 84) is written.
    EXPECT_EQ(strstr(text.get(), "\xEF\xAC"), nullptr) << text.get();
  }
  // The whole words stand in the plain text, the hOCR and the TSV; the box
  // formats give a ligature's letters as one symbol or one by one.
  for (const auto &[name, get] : {formats[0], formats[1], formats[4]}) {
    SCOPED_TRACE(name);
    std::unique_ptr<char[]> text(get(&api));
    for (const char *word : {"official", "office", "files", "fifty", "flat", "offers"}) {
      EXPECT_NE(strstr(text.get(), word), nullptr) << word << " in " << text.get();
    }
  }
  ScopedTempDir dir("ligpdf");
  const std::string base = dir.Path("out");
  {
    ZorvPDFRenderer pdf(base.c_str(), "", true);
    ASSERT_TRUE(pdf.happy());
    ASSERT_TRUE(pdf.BeginDocument("ligatures"));
    ASSERT_TRUE(pdf.AddImage(&api));
    ASSERT_TRUE(pdf.EndDocument());
  }
  pix.destroy();
  if (system("command -v pdftotext >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftotext is not installed";
  }
  // A PDF that pdftotext cannot read fails the test, it is not skipped.
  const std::string command = "pdftotext -q '" + base + ".pdf' - 2>/dev/null";
  FILE *reader = popen(command.c_str(), "r");
  ASSERT_NE(reader, nullptr);
  std::string layer;
  char chunk[256];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof(chunk), reader)) > 0) {
    layer.append(chunk, got);
  }
  ASSERT_EQ(pclose(reader), 0) << "pdftotext cannot read " << base << ".pdf";
  EXPECT_EQ(layer.find("\xEF\xAC"), std::string::npos) << layer;
  EXPECT_NE(layer.find("official office files fifty"), std::string::npos) << layer;
}

} // namespace
} // namespace zorvangel
