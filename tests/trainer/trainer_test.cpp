// The trainer end to end: the language data it writes loads through every
// component's loader and the classifier's initialisation, recognises
// glyphs rendered at a size it was not trained on, and comes out the same
// on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classify.h"
#include "dawg.h"
#include "default_language_data.h"
#include "dictionary_data.h"
#include "glyph_renderer.h"
#include "glyph_word.h"
#include "legacy_trainer.h"
#include "normalis.h"
#include "serialis.h"
#include "trainer_charset.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

// Characters the classifier cannot tell apart without context count as one.
std::string Equivalent(const std::string &text) {
  if (text == "l" || text == "I" || text == "|" || text == "1") {
    return "l";
  }
  if (text == "O" || text == "0") {
    return "O";
  }
  return text;
}

class TrainedData : public testing::Test {
 protected:
  // The data the build wrote (trained here when it has not): one training
  // is slow, so only the test of the training itself trains again.
  static void SetUpTestSuite() {
    testing::internal::CaptureStderr();
    data_ = new std::vector<char>(DefaultLanguageData());
    testing::internal::GetCapturedStderr();
    trained_ = !data_->empty();
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  // A classifier initialised from the trained data, as the engine does.
  static std::unique_ptr<Classify> Loaded(std::string *err) {
    auto classify = std::make_unique<Classify>();
    ZorvdataManager manager;
    if (!manager.LoadMemBuffer("trained", data_->data(), static_cast<int>(data_->size()))) {
      return nullptr;
    }
    TFile fp;
    if (!manager.GetComponent(ZORV_UNICHARSET, &fp) ||
        !classify->unicharset.load_from_file(&fp, false)) {
      return nullptr;
    }
    classify->data_path_prefix = "trained.";
    testing::internal::CaptureStderr();
    bool ok = classify->InitAdaptiveClassifier(&manager);
    *err = testing::internal::GetCapturedStderr();
    return ok ? std::move(classify) : nullptr;
  }

  static bool trained_;
  static std::vector<char> *data_;
};

bool TrainedData::trained_ = false;
std::vector<char> *TrainedData::data_ = nullptr;

TEST_F(TrainedData, EveryRenderIsLearnedTheBytesAreTheSameEachRunAndAllComponentsAreThere) {
  ASSERT_TRUE(trained_);
  const TrainerSettings settings = DefaultTrainerSettings();
  std::vector<char> again;
  TrainerReport report;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(TrainLegacyData(settings, &again, &report));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(again == *data_);
  // Every render of every glyph, the letters-only looks of the letters
  // alone, the looks limited to some characters or fonts of those alone,
  // less the characters a look leaves out. At the smallest size a light
  // face's full stop is too small for the training path, and the
  // monospaced faces have no ff, ffi and ffl; every other render is learned.
  const UNICHARSET charset = MakeTrainerCharset(settings.characters);
  auto renders_of = [&settings, &charset](const std::string &text, const std::string &font) {
    auto holds = [](const std::vector<std::string> &list, const std::string &item) {
      return std::find(list.begin(), list.end(), item) != list.end();
    };
    const bool letter = charset.get_isalpha(charset.unichar_to_id(text.c_str()));
    int renders = static_cast<int>(settings.sizes.size());
    for (const TrainerSettings::ScanRender &scan : settings.scan_renders) {
      renders += (!scan.letters_only || letter) && !holds(scan.left_out, text) &&
                         (scan.only.empty() || holds(scan.only, text)) &&
                         (scan.fonts.empty() || holds(scan.fonts, font))
                     ? 1
                     : 0;
    }
    return renders;
  };
  int renders = 0;
  int lacking_renders = 0;
  for (const std::string &file : settings.font_files) {
    GlyphRenderer renderer;
    ASSERT_TRUE(renderer.Open(file));
    for (const std::string &text : settings.characters) {
      const int of_text = renders_of(text, TrainerFontName(file));
      renders += of_text;
      if (renderer.Advance(RenderedCodePoint(text), 30) < 0) {
        lacking_renders += of_text;
      }
    }
  }
  EXPECT_EQ(report.samples + report.skipped, renders);
  EXPECT_GE(report.skipped, lacking_renders);
  EXPECT_LE(report.skipped, lacking_renders + 4);
  EXPECT_EQ(report.norm_prototypes, static_cast<int>(settings.characters.size()));
  EXPECT_GT(report.dictionary_words, 100000);
  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("trained", data_->data(), static_cast<int>(data_->size())));
  for (ZorvdataType type : {ZORV_UNICHARSET, ZORV_INTTEMP, ZORV_NORMPROTO, ZORV_PFFMTABLE,
                            ZORV_PUNC_DAWG, ZORV_WORD_DAWG, ZORV_NUMBER_DAWG, ZORV_UNICHARAMBIGS}) {
    EXPECT_TRUE(manager.IsComponentAvailable(type)) << type;
  }
  EXPECT_FALSE(manager.IsComponentAvailable(ZORV_SHAPETABLE));
}

TEST_F(TrainedData, LoadsThroughTheClassifiersInitialisation) {
  ASSERT_TRUE(trained_);
  std::string err;
  std::unique_ptr<Classify> classify = Loaded(&err);
  ASSERT_NE(classify, nullptr) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(classify->AdaptiveStateReady());
  // The fonts came with the templates, named after their files, their
  // properties from the files (the URW faces carry no serif class: their
  // capital I tells; their demi weights are bold).
  const FontInfoTable &fonts = classify->get_fontinfo_table();
  const TrainerSettings settings = DefaultTrainerSettings();
  ASSERT_EQ(fonts.size(), static_cast<int>(settings.font_files.size()));
  std::map<std::string, uint32_t> properties;
  for (int i = 0; i < fonts.size(); ++i) {
    properties[fonts[i].name] = fonts[i].properties;
  }
  const std::pair<const char *, uint32_t> expected[] = {
      {"DejaVuSans", 0},
      {"DejaVuSans-Bold", kFontBold},
      {"DejaVuSansMono-Bold", kFontBold | kFontFixedPitch},
      {"DejaVuSerif-Bold", kFontBold | kFontSerif},
      {"DejaVuSans-Oblique", kFontItalic},
      {"DejaVuSerif-BoldItalic", kFontItalic | kFontBold | kFontSerif},
      {"C059-BdIta", kFontItalic | kFontBold | kFontSerif},
      {"P052-Roman", kFontSerif},
      {"URWBookman-Demi", kFontBold | kFontSerif},
      {"URWGothic-BookOblique", kFontItalic},
      {"URWGothic-Demi", kFontBold},
  };
  for (const auto &[name, bits] : expected) {
    if (properties.count(name) == 0 && name[0] != 'D') {
      continue; // the URW faces are not installed
    }
    ASSERT_EQ(properties.count(name), 1u) << name;
    EXPECT_EQ(properties[name], bits) << name;
  }
  EXPECT_EQ(properties.count("NimbusRoman-Regular"), 0u); // the tests' unseen faces
}

// The dictionaries load as the engine loads them: the word automaton spells
// the list's words and their capitalised forms, the number automaton
// accepts numbers with separators, currency and percentages, and the
// punctuation automaton wraps a word in quotes and brackets.
TEST_F(TrainedData, DictionariesHoldWordsNumbersAndPunctuation) {
  ASSERT_TRUE(trained_);
  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("trained", data_->data(), static_cast<int>(data_->size())));
  TFile fp;
  ASSERT_TRUE(manager.GetComponent(ZORV_UNICHARSET, &fp));
  UNICHARSET set;
  ASSERT_TRUE(set.load_from_file(&fp, false));
  auto load = [&manager](ZorvdataType type, DawgKind kind, int permuter) {
    TFile file;
    auto dawg = std::make_unique<SquishedDawg>(kind, "eng", permuter, 0);
    EXPECT_TRUE(manager.GetComponent(type, &file) && dawg->read_squished_dawg(&file)) << type;
    dawg->set_root_edge_count(); // as the engine's loader does
    return dawg;
  };
  const auto words = load(ZORV_WORD_DAWG, DAWG_KIND_WORD, PERM_SYSTEM_DICT);
  for (const char *word : {"mill", "Mill", "the", "The", "owners", "queue", "isn't"}) {
    EXPECT_TRUE(words->word_in_dawg(WERD_CHOICE(word, set))) << word;
  }
  for (const char *word : {"VOW", "mi11", "tHe"}) {
    EXPECT_FALSE(words->word_in_dawg(WERD_CHOICE(word, set))) << word;
  }
  // A word with ligature letters is also spelled with the ligature entries
  // a typeset page reads: three-letter groups first, or pairs only.
  auto spelled = [&set](const std::vector<const char *> &entries) {
    WERD_CHOICE word(&set);
    for (const char *entry : entries) {
      word.append_unichar_id(set.unichar_to_id(entry), 1, 0, 0);
    }
    return word;
  };
  const std::vector<std::vector<const char *>> spellings = {
      {"f", "i", "l", "e"},           {"fi", "l", "e"},           {"o", "f", "f", "i", "c", "e"},
      {"o", "ffi", "c", "e"},         {"o", "ff", "i", "c", "e"}, {"b", "a", "ffl", "e", "d"},
      {"b", "a", "ff", "l", "e", "d"}};
  for (const auto &entries : spellings) {
    EXPECT_TRUE(words->word_in_dawg(spelled(entries))) << entries[0] << entries[1];
  }
  // Patterns spell each digit, and the word round punctuation, as id 0.
  auto pattern = [&set](const std::string &text, char as_class) {
    WERD_CHOICE word(&set);
    for (char c : text) {
      const bool in_class =
          as_class == 'd' ? isdigit(static_cast<unsigned char>(c)) != 0 : c == ' ';
      word.append_unichar_id(in_class ? 0 : set.unichar_to_id(std::string(1, c).c_str()), 1, 0, 0);
    }
    return word;
  };
  const auto numbers = load(ZORV_NUMBER_DAWG, DAWG_KIND_NUMBER, PERM_NUMBER);
  for (const char *number :
       {"7", "2019", "4,250", "$310,000", "2.5%", "555-0142", "9:30", "14/03/2019", "-3.75"}) {
    EXPECT_TRUE(numbers->word_in_dawg(pattern(number, 'd'))) << number;
  }
  for (const char *number : {"4,25", "1.2.3.4.5", "%5"}) {
    EXPECT_FALSE(numbers->word_in_dawg(pattern(number, 'd'))) << number;
  }
  const auto punctuation = load(ZORV_PUNC_DAWG, DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION);
  for (const char *text : {" ", " ,", "( )", "(\" \"", " .\"", " ).", "-", "&"}) {
    EXPECT_TRUE(punctuation->word_in_dawg(pattern(text, 'w'))) << text;
  }
  // The marks of typeset and technical text wrap and stand alone too.
  const auto word_between = [&set](const char *before, const char *after) {
    WERD_CHOICE word(&set);
    if (before[0] != '\0') {
      word.append_unichar_id(set.unichar_to_id(before), 1, 0, 0);
    }
    word.append_unichar_id(0, 1, 0, 0);
    if (after[0] != '\0') {
      word.append_unichar_id(set.unichar_to_id(after), 1, 0, 0);
    }
    return word;
  };
  EXPECT_TRUE(punctuation->word_in_dawg(word_between("\u201C", "\u201D")));
  EXPECT_TRUE(punctuation->word_in_dawg(word_between("<", ">")));
  for (const char *alone : {"\u2022", "\u2014", "|"}) {
    WERD_CHOICE word(&set);
    word.append_unichar_id(set.unichar_to_id(alone), 1, 0, 0);
    EXPECT_TRUE(punctuation->word_in_dawg(word)) << alone;
  }
  for (const char *text : {") (", " ((", ",,"}) {
    EXPECT_FALSE(punctuation->word_in_dawg(pattern(text, 'w'))) << text;
  }
}

// A word list that cannot be read, that is not UTF-8 or that spells
// nothing in the set stops the trainer with a message.
TEST(DictionaryWords, UnreadableOrForeignListsFail) {
  const UNICHARSET set = MakeTrainerCharset(TrainerCharacters());
  std::vector<std::string> words;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadDictionaryWords("/nonexistent/words", set, &words));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot read the word list"),
            std::string::npos);
  const std::string foreign = testing::TempDir() + "foreign_words";
  FILE *fp = fopen(foreign.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fputs("\xc3\xa9t\xc3\xa9\n\xc3\xa0\n", fp);
  ASSERT_EQ(fclose(fp), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadDictionaryWords(foreign, set, &words));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("holds no word"), std::string::npos);
  // Words outside the set are passed over; lower-case words gain their
  // capitalised form; repeats go.
  fp = fopen(foreign.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fputs(
      "b\xc3\xa9"
      "b\xc3\xa9\nmill\nUSA\nmill\n",
      fp);
  ASSERT_EQ(fclose(fp), 0);
  ASSERT_TRUE(ReadDictionaryWords(foreign, set, &words));
  EXPECT_EQ(words, (std::vector<std::string>{"Mill", "USA", "mill"}));
  // A list that is not UTF-8 (here Latin-1) is refused, not read as words
  // of unknown letters.
  fp = fopen(foreign.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fputs(
      "mill\nb\xe9"
      "b\xe9\nUSA\n",
      fp);
  ASSERT_EQ(fclose(fp), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadDictionaryWords(foreign, set, &words));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is not UTF-8 at line 2"),
            std::string::npos);
}

// Names stay out of the word automaton: a rare name one letter from a
// common word ("Cali", "Call") would make the common word ambiguous. Month
// and day names and all-capital abbreviations stay, with their plurals and
// possessives, as do the pronoun's contractions and a capitalised entry
// whose lower-case form is a word; a list of names alone spells nothing.
TEST(DictionaryWords, NamesAreLeftOut) {
  const UNICHARSET set = MakeTrainerCharset(TrainerCharacters());
  const std::string list = testing::TempDir() + "names_words";
  const auto write = [&list](const char *text) {
    FILE *fp = fopen(list.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fputs(text, fp);
    ASSERT_EQ(fclose(fp), 0);
  };
  write(
      "Cali\ncall\nGail's\nJune\nJune's\nMondays\nUSA\nHale\nhale\nMcCall\nX\n"
      "Cali's\nAls\nUSA's\nTVs\nI'm\nI've\n\nMary\r\nmill\r\nMill\r\n");
  std::vector<std::string> words;
  ASSERT_TRUE(ReadDictionaryWords(list, set, &words));
  EXPECT_EQ(words, (std::vector<std::string>{"Call", "Hale", "I'm", "I've", "June", "June's",
                                             "Mill", "Mondays", "TVs", "USA", "USA's", "X", "call",
                                             "hale", "mill"}));
  write("Cali\nMary\r\nCali's\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadDictionaryWords(list, set, &words));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("holds no word"), std::string::npos);
}

TEST_F(TrainedData, GlyphsOfAnUntrainedSizeAreRecognised) {
  ASSERT_TRUE(trained_);
  std::string err;
  std::unique_ptr<Classify> classify = Loaded(&err);
  ASSERT_NE(classify, nullptr) << err;
  const TrainerSettings settings = DefaultTrainerSettings();
  int total = 0;
  int right = 0;
  std::map<std::string, int> wrong;
  for (const std::string &file : settings.font_files) {
    GlyphRenderer renderer;
    ASSERT_TRUE(renderer.Open(file));
    for (int size : {23, 36}) {
      for (const std::string &text : settings.characters) {
        RenderedGlyph glyph;
        if (renderer.Advance(RenderedCodePoint(text), size) < 0) {
          continue; // a ligature the face lacks
        }
        ASSERT_TRUE(renderer.Render(RenderedCodePoint(text), size, 6, &glyph));
        GlyphWord word;
        ASSERT_TRUE(word.Setup(glyph, classify->unicharset, text));
        BLOB_CHOICE_LIST choices;
        classify->AdaptiveClassifier(word.word_res()->chopped_word->blobs[0], &choices);
        ++total;
        if (!choices.empty()) {
          BLOB_CHOICE_IT it(&choices);
          std::string best = classify->unicharset.id_to_unichar(it.data()->unichar_id());
          if (Equivalent(best) == Equivalent(text)) {
            ++right;
          } else {
            ++wrong[TrainerFontName(file) + " " + std::to_string(size) + " " + text + "->" + best];
          }
        }
        glyph.pix.destroy();
      }
    }
  }
  double accuracy = static_cast<double>(right) / total;
  std::string mistakes;
  for (const auto &[what, count] : wrong) {
    mistakes += what + "; ";
  }
  RecordProperty("accuracy", std::to_string(accuracy));
  printf("Trained legacy data: %d of %d glyphs right (%.1f %%); wrong: %s\n", right, total,
         100.0 * accuracy, mistakes.c_str());
  EXPECT_GE(accuracy, 0.95) << mistakes;
}

// A look limited to some faces names trained faces, never the tests'
// unseen ones; one that names none of the trainer's faces fails the run
// instead of learning nothing.
TEST(TrainerSettings, LooksLimitedToFacesNameTrainedFaces) {
  const TrainerSettings settings = DefaultTrainerSettings();
  std::vector<std::string> trained;
  for (const std::string &file : settings.font_files) {
    trained.push_back(TrainerFontName(file));
  }
  int limited = 0;
  for (const TrainerSettings::ScanRender &scan : settings.scan_renders) {
    limited += scan.fonts.empty() ? 0 : 1;
    for (const std::string &font : scan.fonts) {
      SCOPED_TRACE(font);
      EXPECT_EQ(font.rfind("Nimbus", 0), std::string::npos);
      EXPECT_EQ(font.rfind("Liberation", 0), std::string::npos);
      if (std::find(trained.begin(), trained.end(), font) == trained.end()) {
        // Only a URW face may be missing, where the package is not installed.
        EXPECT_FALSE(std::filesystem::exists(std::string(kUrwFolder) + font + ".otf"));
        EXPECT_NE(font.rfind("DejaVu", 0), 0u);
      }
    }
  }
  EXPECT_GT(limited, 0);

  TrainerSettings misspelt;
  misspelt.font_files = {std::string(kDejaVuFolder) + "DejaVuSerif.ttf"};
  misspelt.sizes = {30};
  misspelt.characters = {"e", "o"};
  ScanLook look;
  look.grey = true;
  misspelt.scan_renders.push_back({21, look, false, {}, {}, {"DejaVu-Serif", "C059Roman"}});
  std::vector<char> data;
  TrainerReport report;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(TrainLegacyData(misspelt, &data, &report));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("names none of the trained fonts: DejaVu-Serif C059Roman"), std::string::npos)
      << err;
  EXPECT_TRUE(data.empty());
}

// The orientation data: letters and digits only, each with its script,
// every glyph learned on its own ink box (so every character's vertical
// range is the one box detection normalises to), the same bytes each run.
TEST(OsdData, ScriptsInkBoxRangesAndTheSameBytesEachRun) {
  const TrainerSettings settings = OsdTrainerSettings();
  std::vector<char> data;
  std::vector<char> again;
  TrainerReport report;
  testing::internal::CaptureStderr();
  const bool made = TrainLegacyData(settings, &data, &report);
  const bool remade = TrainLegacyData(settings, &again, &report);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(made && remade);
  EXPECT_TRUE(again == data);
  EXPECT_EQ(report.samples, static_cast<int>(settings.font_files.size() * settings.sizes.size() *
                                             settings.characters.size()));
  EXPECT_EQ(report.skipped, 0);

  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("osd", data.data(), static_cast<int>(data.size())));
  TFile fp;
  ASSERT_TRUE(manager.GetComponent(ZORV_UNICHARSET, &fp));
  UNICHARSET set;
  ASSERT_TRUE(set.load_from_file(&fp, false));
  EXPECT_EQ(set.size(), 62 + 3);
  EXPECT_FALSE(set.contains_unichar("."));
  for (const char *text : {"a", "Q", "z", "0", "7"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(set.contains_unichar(text));
    const UNICHAR_ID id = set.unichar_to_id(text);
    const bool letter = isalpha(static_cast<unsigned char>(text[0])) != 0;
    EXPECT_STREQ(set.get_script_from_script_id(set.get_script(id)), letter ? "Latin" : "Common");
    int min_bottom, max_bottom, min_top, max_top;
    set.get_top_bottom(id, &min_bottom, &max_bottom, &min_top, &max_top);
    EXPECT_EQ(min_bottom, kBlnBaselineOffset);
    EXPECT_EQ(max_bottom, kBlnBaselineOffset);
    EXPECT_EQ(min_top, kBlnBaselineOffset + kBlnXHeight);
    EXPECT_EQ(max_top, kBlnBaselineOffset + kBlnXHeight);
  }

  // It loads as the detection engine loads it.
  Classify classify;
  classify.unicharset = set;
  classify.data_path_prefix = "osd.";
  testing::internal::CaptureStderr();
  const bool ok = classify.InitAdaptiveClassifier(&manager);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ok) << err;
  EXPECT_EQ(err, "");
}

} // namespace
} // namespace zorvangel
