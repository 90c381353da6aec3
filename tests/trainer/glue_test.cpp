// The trainer's glue: rendering with Debian's DejaVu fonts, the font
// properties read from the files, the character set, one rendered
// character as a word ready for training, and the components the trainer
// writes read back through the classifier's own loaders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>

#include "../classify/classifier_fixtures.h"
#include "glyph_renderer.h"
#include "glyph_word.h"
#include "legacy_data.h"
#include "normalis.h"
#include "trainer_charset.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

// Follows the trainer's data from a font file to finished language data. GlyphRenderer turns a
// character into a bitmap with its baseline and ink box; VerticalRanges folds such renders into
// the character set, and GlyphWord wraps one as a normalised word. The later tests skip rendering:
// a fixture supplies hand-made prototypes, which are written as components, assembled in memory
// and loaded again by a second classifier. Bitmaps, prototypes and float classes are released by
// hand, so each test pairs what it creates with a destroy or free call.
const char kFontDir[] = "/usr/share/fonts/truetype/dejavu/";

// The properties are compared for equality, not tested bit by bit, so a flag too many fails as
// surely as a missing one: the Mono Bold file must give fixed pitch and bold together, and no
// serif. Each case opens its own renderer, so nothing can carry over from the font before.
TEST(GlyphRenderer, FontNamesAndPropertiesComeFromTheFiles) {
  struct Case {
    const char *file;
    const char *name;
    uint32_t properties;
  };
  const Case cases[] = {
      {"DejaVuSans.ttf", "DejaVu Sans", 0},
      {"DejaVuSans-Bold.ttf", "DejaVu Sans Bold", kFontBold},
      {"DejaVuSansMono.ttf", "DejaVu Sans Mono", kFontFixedPitch},
      {"DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono Bold", kFontFixedPitch | kFontBold},
      {"DejaVuSerif.ttf", "DejaVu Serif", kFontSerif},
      {"DejaVuSerif-Bold.ttf", "DejaVu Serif Bold", kFontSerif | kFontBold},
      {"DejaVuSerif-Italic.ttf", "DejaVu Serif Italic", kFontSerif | kFontItalic},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    GlyphRenderer renderer;
    ASSERT_TRUE(renderer.Open(std::string(kFontDir) + c.file));
    EXPECT_EQ(renderer.FontName(), c.name);
    EXPECT_EQ(renderer.Properties(), c.properties);
  }
  GlyphRenderer renderer;
  // The message is part of what Open promises, down to its newline, so stderr is captured and
  // compared whole.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(renderer.Open("/nonexistent/font.ttf"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot read the font file /nonexistent/font.ttf\n");
}

// Rows count down from the top of the bitmap while the fields ending in _y count up from its
// bottom. In a bitmap 30 rows high, a baseline_row of 24 means a baseline_y of 6.
TEST(GlyphRenderer, CharactersSitOnTheBaseline) {
  GlyphRenderer renderer;
  ASSERT_TRUE(renderer.Open(std::string(kFontDir) + "DejaVuSans.ttf"));
  struct Case {
    uint32_t code;
    bool descends; // ink below the baseline
    bool tall;     // ink well above the x-height
  };
  const Case cases[] = {{'x', false, false}, {'p', true, false}, {'d', false, true},
                        {'H', false, true},  {'g', true, false}, {'.', false, false}};
  for (int size : {20, 36}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << static_cast<char>(c.code) << " at " << size);
      RenderedGlyph glyph;
      ASSERT_TRUE(renderer.Render(c.code, size, 4, &glyph));
      const int height = pixGetHeight(glyph.pix);
      EXPECT_EQ(glyph.baseline_y, height - glyph.baseline_row);
      // Integer bounds that catch a wrong scale without fixing the font's exact x-height: at size
      // 20 it must be 7 to 12 pixels, at size 36 it must be 13 to 23.
      EXPECT_GT(glyph.x_height, size / 3);
      EXPECT_LT(glyph.x_height, size * 2 / 3);
      // The ink box as rendered, in bottom-up coordinates.
      BOX *box = nullptr;
      pixClipToForeground(glyph.pix, nullptr, &box);
      // Without ink there is no box, and the geometry below would have nothing to measure.
      ASSERT_NE(box, nullptr);
      int x, y, w, h;
      boxGetGeometry(box, &x, &y, &w, &h);
      boxDestroy(&box);
      EXPECT_EQ(glyph.ink_top_y, height - y);
      // y + h is the first row under the ink, so a letter standing on the baseline has
      // ink_bottom_y equal to baseline_y. With height 30, y 5 and h 19, the top is 25 and the
      // bottom is 6.
      EXPECT_EQ(glyph.ink_bottom_y, height - (y + h));
      // The 4 given to Render is the margin, so no ink may start further left than that.
      EXPECT_GE(x, 4);
      // Comparing two booleans checks both directions: a descender must show, and a letter without
      // one must not reach more than a pixel below the baseline, which leaves room for overshoot.
      EXPECT_EQ(c.descends, glyph.ink_bottom_y < glyph.baseline_y - 1);
      EXPECT_LE(std::abs(glyph.ink_bottom_y - glyph.baseline_y), c.descends ? size : 1);
      // The slack grows with the size, 2 pixels at 20 and 4 at 36, so the top of an x is not taken
      // for an ascender.
      EXPECT_EQ(c.tall, glyph.ink_top_y > glyph.baseline_y + glyph.x_height + size / 8);
      glyph.pix.destroy();
    }
  }
  // A code point the font lacks renders nothing.
  RenderedGlyph glyph;
  EXPECT_FALSE(renderer.Render(0xE000, 20, 4, &glyph));
  // A space has no ink to box, so it is refused just like a missing glyph; callers cannot tell the
  // two apart by the result.
  EXPECT_FALSE(renderer.Render(' ', 20, 4, &glyph));
}

TEST(TrainerCharset, PropertiesAndCasePairs) {
  UNICHARSET set = MakeTrainerCharset(TrainerCharacters());
  // The set holds three entries beyond the characters given, so a dropped character shows up in
  // the sum.
  EXPECT_EQ(set.size(), static_cast<int>(TrainerCharacters().size()) + 3);
  const UNICHAR_ID a = set.unichar_to_id("a");
  const UNICHAR_ID upper_a = set.unichar_to_id("A");
  const UNICHAR_ID seven = set.unichar_to_id("7");
  const UNICHAR_ID comma = set.unichar_to_id(",");
  EXPECT_TRUE(set.get_isalpha(a));
  EXPECT_TRUE(set.get_islower(a));
  EXPECT_FALSE(set.get_isupper(a));
  EXPECT_TRUE(set.get_isupper(upper_a));
  EXPECT_EQ(set.get_other_case(a), upper_a);
  EXPECT_EQ(set.get_other_case(upper_a), a);
  EXPECT_TRUE(set.get_isdigit(seven));
  EXPECT_FALSE(set.get_isalpha(seven));
  EXPECT_TRUE(set.get_ispunctuation(comma));
  // The stored set reads back with every property.
  UNICHARSET back;
  std::string text = UnicharsetText(set);
  TFile fp;
  fp.Open(text.data(), text.size());
  ASSERT_TRUE(back.load_from_file(&fp, false));
  EXPECT_EQ(back.size(), set.size());
  // Both ids come from the reloaded set, so this tests that the case pair itself was stored, not
  // that two sets happen to number alike.
  EXPECT_EQ(back.get_other_case(back.unichar_to_id("q")), back.unichar_to_id("Q"));
  EXPECT_TRUE(back.get_ispunctuation(back.unichar_to_id("?")));
}

// The ligatures are entries of their own, spelled as their letters, found
// by their glyphs' code points too, and stay so when the stored set is read
// back; the marks of technical text are punctuation.
TEST(TrainerCharset, LigaturesAreEntriesOfTheirLettersAndMarksArePunctuation) {
  UNICHARSET set = MakeTrainerCharset(TrainerCharacters());
  UNICHARSET back;
  const std::string text = UnicharsetText(set);
  TFile fp;
  fp.Open(text.data(), text.size());
  ASSERT_TRUE(back.load_from_file(&fp, false));
  // The fresh and the reloaded set go through the same checks, so a property that is lost in
  // writing or reading fails under the second pointer alone.
  for (const UNICHARSET *one : {&set, &back}) {
    for (const char *ligature : {"ff", "fi", "fl", "ffi", "ffl"}) {
      SCOPED_TRACE(ligature);
      ASSERT_TRUE(one->contains_unichar(ligature));
      const UNICHAR_ID id = one->unichar_to_id(ligature);
      EXPECT_STREQ(one->id_to_unichar(id), ligature);
      EXPECT_TRUE(one->get_isalpha(id));
      EXPECT_TRUE(one->get_islower(id));
      EXPECT_FALSE(one->get_isupper(one->get_other_case(id))); // no capital "F"
      // A lookup of the single letter must not land on an entry that merely begins with it.
      EXPECT_NE(one->unichar_to_id("f"), id);
    }
    // The glyphs' own code points are cleaned to the letters on lookup.
    EXPECT_EQ(one->unichar_to_id("\uFB01"), one->unichar_to_id("fi"));
    EXPECT_EQ(one->unichar_to_id("\uFB02"), one->unichar_to_id("fl"));
    for (const char *mark : {"<", "}", "\u2022", "\u2014", "\u201C", "\u00B0"}) {
      SCOPED_TRACE(mark);
      ASSERT_TRUE(one->contains_unichar(mark));
      EXPECT_TRUE(one->get_ispunctuation(one->unichar_to_id(mark)));
      EXPECT_FALSE(one->get_isalpha(one->unichar_to_id(mark)));
    }
  }
  // The way back from an entry to what is drawn: ligature letters give the code point of their one
  // glyph, a single character gives itself, and two letters with no ligature, such as "ab", give
  // 0.
  EXPECT_EQ(RenderedCodePoint("ffi"), 0xFB03u);
  EXPECT_EQ(RenderedCodePoint("a"), static_cast<uint32_t>('a'));
  EXPECT_EQ(RenderedCodePoint("\u2022"), 0x2022u);
  EXPECT_EQ(RenderedCodePoint("ab"), 0u);
}

// A scan's look: a lower cut thins the glyph and a higher one thickens it,
// blur and noise roughen it, and the same seed gives the same pixels.
TEST(GlyphRenderer, ScanLooksThinThickenAndRepeatWithTheirSeed) {
  GlyphRenderer renderer;
  ASSERT_TRUE(renderer.Open(std::string(kFontDir) + "DejaVuSerif.ttf"));
  // Returns the number of ink pixels of an "e" drawn with the given look. It uses EXPECT_TRUE
  // because the ASSERT macros return without a value and cannot stand in a function that returns
  // one.
  auto ink = [&renderer](const ScanLook &look, RenderedGlyph *kept = nullptr) {
    RenderedGlyph glyph;
    EXPECT_TRUE(renderer.Render('e', 30, 6, look, &glyph));
    l_int32 count = 0;
    pixCountPixels(glyph.pix, &count, nullptr);
    // With kept given, the bitmap passes to the caller, who must destroy it; otherwise it ends
    // here.
    if (kept != nullptr) {
      *kept = glyph;
    } else {
      glyph.pix.destroy();
    }
    return count;
  };
  // The three looks are copies that differ in their cut alone. Grey levels under the cut become
  // ink, so going from 70 to 128 to 200 takes in more and more of the pale edge around the
  // strokes.
  ScanLook thin;
  thin.grey = true;
  thin.cut = 70;
  ScanLook middle = thin;
  middle.cut = 128;
  ScanLook thick = thin;
  thick.cut = 200;
  EXPECT_LT(ink(thin), ink(middle));
  EXPECT_LT(ink(middle), ink(thick));
  ScanLook rough = middle;
  rough.blur = 1;
  rough.noise = 40;
  rough.seed = 3;
  RenderedGlyph first;
  RenderedGlyph second;
  ink(rough, &first);
  ink(rough, &second);
  l_int32 same = 0;
  pixEqual(first.pix, second.pix, &same);
  EXPECT_EQ(same, 1);
  // The bitmap is released before the same variable takes the render with the next seed;
  // overwriting it would leak the first one.
  second.pix.destroy();
  rough.seed = 4;
  ink(rough, &second);
  pixEqual(first.pix, second.pix, &same);
  EXPECT_EQ(same, 0);
  // The ink box is the drawn ink's: it lies inside the page and the
  // baseline is where the clean render has it.
  RenderedGlyph clean;
  ASSERT_TRUE(renderer.Render('e', 30, 6, &clean));
  // The baseline comes from the font's layout and must match exactly, while blur and noise may
  // move the edges of the ink, hence the two pixels of tolerance there.
  EXPECT_EQ(first.baseline_y, clean.baseline_y);
  EXPECT_NEAR(first.ink_bottom_y, clean.ink_bottom_y, 2);
  EXPECT_NEAR(first.ink_top_y, clean.ink_top_y, 2);
  first.pix.destroy();
  second.pix.destroy();
  clean.pix.destroy();
  // A cut no grey level is under leaves no ink.
  ScanLook none = middle;
  none.cut = 0;
  RenderedGlyph empty;
  EXPECT_FALSE(renderer.Render('e', 30, 6, none, &empty));
}

// The drawn-large look: the glyph drawn at four times the size and scaled
// down lands where the plain render has it (baseline, ink box, advance) at
// every place on the grid, the place changes the pixels, the same place
// gives the same pixels, and a lower cut thins it.
TEST(GlyphRenderer, DrawnLargeLookKeepsTheGlyphsPlaceAndFollowsItsGrid) {
  GlyphRenderer renderer;
  ASSERT_TRUE(renderer.Open(std::string(kFontDir) + "DejaVuSerif.ttf"));
  RenderedGlyph clean;
  ASSERT_TRUE(renderer.Render('e', 21, 6, &clean));
  ScanLook large;
  large.grey = true;
  large.drawn_large = true;
  large.cut = 160;
  auto render = [&renderer](const ScanLook &look) {
    RenderedGlyph glyph;
    EXPECT_TRUE(renderer.Render('e', 21, 6, look, &glyph));
    return glyph;
  };
  std::vector<RenderedGlyph> placed;
  // The four rounds use the row and column places (0,3), (1,2), (2,1) and (3,0), so each row place
  // and each column place occurs once without drawing all sixteen pairs.
  for (int phase = 0; phase < 4; ++phase) {
    SCOPED_TRACE(phase);
    ScanLook look = large;
    look.phase_row = phase;
    look.phase_column = 3 - phase;
    placed.push_back(render(look));
    const RenderedGlyph &glyph = placed.back();
    ASSERT_NE(glyph.pix, nullptr);
    EXPECT_EQ(glyph.x_height, clean.x_height);
    EXPECT_NEAR(glyph.advance, clean.advance, 1);
    // Distances from the baseline are compared rather than raw heights, so a bitmap with a row
    // more or less below the glyph does not count as a shift.
    EXPECT_NEAR(glyph.ink_bottom_y - glyph.baseline_y, clean.ink_bottom_y - clean.baseline_y, 1);
    EXPECT_NEAR(glyph.ink_top_y - glyph.baseline_y, clean.ink_top_y - clean.baseline_y, 1);
    EXPECT_NEAR(glyph.baseline_row, clean.baseline_row, 2);
    EXPECT_NEAR(pixGetWidth(glyph.pix), pixGetWidth(clean.pix), 2);
  }
  // One differing bitmap is enough: some places may happen to give the same pixels as the first.
  int differing = 0;
  for (size_t i = 1; i < placed.size(); ++i) {
    l_int32 same = 0;
    pixEqual(placed[0].pix, placed[i].pix, &same);
    differing += same == 0 ? 1 : 0;
  }
  EXPECT_GT(differing, 0);
  // Repeats the place of placed[0], row 0 and column 3, with the row left at its default. A fresh
  // render must match that earlier one pixel for pixel.
  ScanLook first = large;
  first.phase_column = 3;
  RenderedGlyph again = render(first);
  l_int32 same = 0;
  pixEqual(placed[0].pix, again.pix, &same);
  EXPECT_EQ(same, 1);
  // Same place as again, so the cut, 60 against 160, is the one thing that can change the count of
  // ink pixels.
  ScanLook light = first;
  light.cut = 60;
  RenderedGlyph thin = render(light);
  l_int32 thin_ink = 0;
  l_int32 full_ink = 0;
  pixCountPixels(thin.pix, &thin_ink, nullptr);
  pixCountPixels(again.pix, &full_ink, nullptr);
  EXPECT_LT(thin_ink, full_ink);
  // The list holds pointers because the elements of a braced list are const copies, on which
  // destroy could not be called.
  for (RenderedGlyph *glyph : {&clean, &again, &thin}) {
    glyph->pix.destroy();
  }
  for (RenderedGlyph &glyph : placed) {
    glyph.pix.destroy();
  }
}

// Flat-bottomed letters drawn large stand exactly on the baseline where
// the drawing's baseline falls within a quarter pixel of a row boundary:
// the vertical ranges and the features learn where the ink sits.
TEST(GlyphRenderer, DrawnLargeFlatLettersStandOnTheBaseline) {
  GlyphRenderer renderer;
  ASSERT_TRUE(renderer.Open(std::string(kFontDir) + "DejaVuSerif.ttf"));
  for (const char letter : {'x', 'n', 'z', 'm'}) {
    // Just the places 0 and 1 are held to an exact baseline; the other two put the drawing's
    // baseline further from a row boundary.
    for (int phase = 0; phase < 2; ++phase) {
      SCOPED_TRACE(std::string(1, letter) + " at " + std::to_string(phase));
      ScanLook look;
      look.grey = true;
      look.drawn_large = true;
      look.cut = 96;
      look.phase_row = phase;
      look.phase_column = 2;
      RenderedGlyph glyph;
      ASSERT_TRUE(renderer.Render(letter, 21, 6, look, &glyph));
      // No tolerance here, unlike the plain renders above, which may be a pixel off.
      EXPECT_EQ(glyph.ink_bottom_y, glyph.baseline_y);
      EXPECT_EQ(pixGetHeight(glyph.pix) - glyph.baseline_row, glyph.baseline_y);
      glyph.pix.destroy();
    }
  }
}

// Renders of two sizes go into one range per character, which works only if each is first brought
// to the normalised scale, where the baseline is at 64 and the x-height is 128.
TEST(TrainerCharset, VerticalRangesFromRenders) {
  UNICHARSET set = MakeTrainerCharset({"x", "p"});
  GlyphRenderer renderer;
  ASSERT_TRUE(renderer.Open(std::string(kFontDir) + "DejaVuSerif.ttf"));
  // Sized by the whole set, since Add is given the character's id in it.
  VerticalRanges ranges(set.size());
  for (int size : {24, 40}) {
    for (const char *text : {"x", "p"}) {
      RenderedGlyph glyph;
      ASSERT_TRUE(renderer.Render(text[0], size, 3, &glyph));
      ranges.Add(set.unichar_to_id(text), glyph);
      glyph.pix.destroy();
    }
  }
  // Comes after the last Add: the set receives the lowest and highest values gathered up to this
  // point.
  ranges.StoreInto(&set);
  int min_bottom, max_bottom, min_top, max_top;
  set.get_top_bottom(set.unichar_to_id("x"), &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_NEAR(min_bottom, kBlnBaselineOffset, 8);
  // On the normalised scale the top of an x belongs at 64 + 128 = 192, so 182 to 202 passes; the
  // bottom may lie from 56 to 72.
  EXPECT_NEAR(max_top, kBlnBaselineOffset + kBlnXHeight, 10);
  EXPECT_LE(min_bottom, max_bottom);
  EXPECT_LE(min_top, max_top);
  set.get_top_bottom(set.unichar_to_id("p"), &min_bottom, &max_bottom, &min_top, &max_top);
  // max_bottom is the highest bottom seen, so even the shallowest render of "p" must end below 44,
  // more than 20 units under the baseline.
  EXPECT_LT(max_bottom, kBlnBaselineOffset - 20);
}

// Setup has to keep separate outlines together and normalise them; "i" brings two pieces of ink
// and "B" brings holes.
TEST(GlyphWord, ARenderedCharacterBecomesAWordOfOneBlob) {
  UNICHARSET set = MakeTrainerCharset({"i", "B"});
  GlyphRenderer renderer;
  ASSERT_TRUE(renderer.Open(std::string(kFontDir) + "DejaVuSans.ttf"));
  for (const char *text : {"i", "B"}) {
    SCOPED_TRACE(text);
    RenderedGlyph glyph;
    ASSERT_TRUE(renderer.Render(text[0], 32, 5, &glyph));
    GlyphWord word;
    ASSERT_TRUE(word.Setup(glyph, set, text));
    // The dot of the i and the holes of the B are all in the one blob.
    ASSERT_EQ(word.word()->cblob_list()->length(), 1);
    WERD_RES *res = word.word_res();
    ASSERT_NE(res->chopped_word, nullptr);
    EXPECT_EQ(res->chopped_word->NumBlobs(), 1);
    EXPECT_EQ(res->correct_text, std::vector<std::string>{text});
    // The one character of the truth is made of the one blob, so the state is a single 1.
    EXPECT_EQ(res->best_state, std::vector<int>{1});
    // Normalised, the baseline lies at 64 and the x-height at 128 above it.
    TBOX box = res->chopped_word->blobs[0]->bounding_box();
    EXPECT_NEAR(box.bottom(), kBlnBaselineOffset, 4);
    // Both the dot of the "i" and the top of the "B" rise above the x-height line at 192.
    EXPECT_GT(box.top(), kBlnBaselineOffset + kBlnXHeight);
    glyph.pix.destroy();
  }
  // The page has no ink, but its baseline and x-height are plausible, so the refusal can be put
  // down to the missing outlines.
  RenderedGlyph blank;
  blank.pix = pixCreate(20, 20, 1);
  blank.baseline_y = 5;
  blank.x_height = 8;
  GlyphWord word;
  EXPECT_FALSE(word.Setup(blank, set, "i"));
  blank.pix.destroy();
}

// Hand-made prototypes of two characters in two fonts, through the
// trainer's last steps and back through the classifier's loaders.
class LegacyComponents : public testing::Test {
 protected:
  // The two characters differ on purpose. "a" has micro prototypes in fonts 0 and 1, "b" in font 1
  // alone, so a mix-up of configuration number and font number shows. "a" also has one elliptical
  // and one spherical norm prototype, which makes the writer's choice between them visible.
  void SetUp() override {
    classify_.UseCharset({"a", "b"});
    classify_.AddFont("DejaVu Sans", 0, false);
    classify_.AddFont("DejaVu Serif", kFontSerif, false);
    a_ = classify_.Id("a");
    b_ = classify_.Id("b");
    TrainedCharacter &a = characters_[a_];
    a.micro_protos[0] = {Micro(-0.1f, 0.1f, 0.2f, 0.0f), Micro(0.1f, 0.0f, 0.3f, 0.25f)};
    a.micro_protos[1] = {Micro(0.0f, 0.2f, 0.1f, 0.5f)};
    a.norm_protos = {Norm(kElliptical, 0.1f), Norm(kSpherical, 0.2f)};
    a.expected_features = 31;
    TrainedCharacter &b = characters_[b_];
    b.micro_protos[1] = {Micro(0.05f, -0.05f, 0.4f, 0.125f)};
    b.norm_protos = {Norm(kElliptical, 0.3f), Norm(kElliptical, 0.4f)};
    b.expected_features = 17;
  }
  // The characters hold plain pointers, so the prototypes must live until the test body is done
  // and are freed here once each.
  void TearDown() override {
    for (PROTOTYPE *proto : owned_) {
      FreePrototype(proto);
    }
  }
  // The mean is laid out as x, y, length and angle, followed by two unused zeros. The angle is a
  // fraction of a full turn, so 0.25 stands for a vertical stroke.
  const PROTOTYPE *Micro(float x, float y, float length, float angle) {
    auto *proto = new PROTOTYPE;
    proto->style = kSpherical;
    proto->mean = {x, y, length, angle, 0.0f, 0.0f};
    owned_.push_back(proto);
    return proto;
  }
  const PROTOTYPE *Norm(PrototypeStyle style, float y) {
    auto *proto = new PROTOTYPE;
    proto->significant = true;
    proto->style = style;
    proto->sample_count = 9;
    proto->mean = {y, 0.5f, 0.25f, 0.125f};
    // The style decides how the variance is stored: one number for a spherical prototype, an array
    // with a value for each of the four dimensions for an elliptical one. Style and storage must
    // agree, or later code would take a number for a pointer.
    if (style == kSpherical) {
      proto->variance.value = 0.01f;
    } else {
      proto->variance.values = new float[4]{0.01f, 0.02f, 0.03f, 0.04f};
      proto->magnitude.values = new float[4]();
      proto->weight.values = new float[4]();
    }
    owned_.push_back(proto);
    return proto;
  }

  TestClassify classify_;
  int a_ = 0;
  int b_ = 0;
  std::map<int, TrainedCharacter> characters_;
  // Owner of each prototype made by Micro and Norm; characters_ merely points to them.
  std::vector<PROTOTYPE *> owned_;
};

TEST_F(LegacyComponents, FloatClassesHaveAConfigurationPerFont) {
  CLASS_STRUCT a;
  MakeFloatClass(characters_[a_], &a);
  // The prototypes of all fonts are laid end to end in font order: two of font 0 at places 0 and
  // 1, then the one of font 1 at place 2.
  ASSERT_EQ(a.NumProtos, 3);
  ASSERT_EQ(a.NumConfigs, 2);
  EXPECT_EQ(a.font_set, (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(a.Prototypes[1].X, 0.1f);
  EXPECT_FLOAT_EQ(a.Prototypes[1].Length, 0.3f);
  EXPECT_FLOAT_EQ(a.Prototypes[1].Angle, 0.25f);
  EXPECT_NEAR(fabsf(a.Prototypes[1].A), 1.0f, 1e-6); // FillABC of a vertical line
  // A configuration is a bit mask over the class's prototypes. Font 0 uses places 0 and 1, giving
  // 1 + 2 = 3; font 1 uses place 2, giving 4.
  EXPECT_EQ(a.Configurations[0][0], 3u);
  EXPECT_EQ(a.Configurations[1][0], 4u);
  FreeClassFields(&a);

  // At most 32 fonts make configurations.
  TrainedCharacter many;
  // Of the 40 fonts, eight are over the limit. They must add no prototypes either, or NumProtos
  // would exceed the 32 expected below.
  for (int font = 0; font < 40; ++font) {
    many.micro_protos[font] = {Micro(0.0f, 0.0f, 0.1f, 0.0f)};
  }
  CLASS_STRUCT c;
  MakeFloatClass(many, &c);
  EXPECT_EQ(c.NumConfigs, kMaxTrainedConfigs);
  EXPECT_EQ(c.NumProtos, kMaxTrainedConfigs);
  EXPECT_EQ(c.font_set.size(), static_cast<size_t>(kMaxTrainedConfigs));
  FreeClassFields(&c);
}

TEST_F(LegacyComponents, EveryComponentReadsBackThroughItsLoader) {
  const std::string normproto = NormProtoText(classify_.unicharset, characters_);
  const std::string pffmtable = CutoffText(classify_.unicharset, characters_);
  // Indexed by character id and as long as the whole set, so ids without training keep an empty
  // class.
  std::vector<CLASS_STRUCT> classes(classify_.unicharset.size());
  for (const auto &[id, trained] : characters_) {
    MakeFloatClass(trained, &classes[id]);
  }
  // Output on stderr while the templates are built is swallowed to keep the test log quiet; it is
  // not checked.
  testing::internal::CaptureStderr();
  const std::string inttemp = IntTemplatesBytes(&classify_, &classes);
  testing::internal::GetCapturedStderr();
  // The templates are bytes by now, so the float classes can go. The loop also meets classes that
  // were never filled.
  for (CLASS_STRUCT &c : classes) {
    FreeClassFields(&c);
  }
  const std::vector<char> file =
      AssembleLanguageData(UnicharsetText(classify_.unicharset), inttemp, normproto, pffmtable);

  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("trained", file.data(), static_cast<int>(file.size())));
  TestClassify reader;
  TFile fp;
  ASSERT_TRUE(manager.GetComponent(ZORV_UNICHARSET, &fp));
  // The character set is loaded before the other components because the text tables name
  // characters, as in the line "NULL 0", and their ids have to be found in the reader's own set.
  ASSERT_TRUE(reader.unicharset.load_from_file(&fp, false));
  EXPECT_EQ(reader.unicharset.size(), classify_.unicharset.size());

  ASSERT_TRUE(manager.GetComponent(ZORV_INTTEMP, &fp));
  std::unique_ptr<INT_TEMPLATES_STRUCT> templates(reader.ReadIntTemplates(&fp));
  ASSERT_NE(templates, nullptr);
  EXPECT_EQ(templates->NumClasses, static_cast<uint32_t>(reader.unicharset.size()));
  EXPECT_EQ(templates->Class[a_]->NumProtos, 3);
  EXPECT_EQ(templates->Class[a_]->NumConfigs, 2);
  EXPECT_EQ(templates->Class[b_]->NumConfigs, 1);
  ASSERT_EQ(reader.get_fontinfo_table().size(), 2);
  EXPECT_STREQ(reader.get_fontinfo_table()[1].name, "DejaVu Serif");
  EXPECT_EQ(reader.get_fontinfo_table()[1].properties, kFontSerif);
  // "b" has one configuration, number 0, and its font set maps that to font 1, DejaVu Serif.
  // Without the set, configuration 0 would be mistaken for DejaVu Sans.
  EXPECT_EQ(reader.get_fontset_table()[templates->Class[b_]->font_set_id], std::vector<int>{1});

  ASSERT_TRUE(manager.GetComponent(ZORV_NORMPROTO, &fp));
  testing::internal::CaptureStderr();
  reader.NormPrototypes.reset(reader.ReadNormProtos(&fp));
  // An entry the loader complained about would show here, even if the counts below came out right.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(reader.NormPrototypes, nullptr);
  int a_protos = 0;
  int b_protos = 0;
  for (list_rec *l = reader.NormPrototypes->class_protos[a_]; l != nullptr; l = l->next) {
    ++a_protos;
  }
  for (list_rec *l = reader.NormPrototypes->class_protos[b_]; l != nullptr; l = l->next) {
    ++b_protos;
  }
  EXPECT_EQ(a_protos, 1); // only elliptical prototypes are written
  EXPECT_EQ(b_protos, 2);

  ASSERT_TRUE(manager.GetComponent(ZORV_PFFMTABLE, &fp));
  ASSERT_TRUE(reader.ReadNewCutoffs(&fp, reader.CharNormCutoffTable));
  EXPECT_EQ(reader.CharNormCutoffTable[a_], 31);
  EXPECT_EQ(reader.CharNormCutoffTable[b_], 17);
  // Id 0 was never trained, so its cutoff is 0; the table still has a line for it, written under
  // the name NULL.
  EXPECT_EQ(reader.CharNormCutoffTable[0], 0);
  EXPECT_EQ(pffmtable.substr(0, 7), "NULL 0\n");

  // The same input gives the same bytes.
  EXPECT_EQ(NormProtoText(classify_.unicharset, characters_), normproto);
  // The templates and cutoffs are the strings from above, so this compares the text of the
  // character set and the assembly of the parts.
  EXPECT_EQ(
      AssembleLanguageData(UnicharsetText(classify_.unicharset), inttemp, normproto, pffmtable),
      file);
}

} // namespace
} // namespace zorvangel
