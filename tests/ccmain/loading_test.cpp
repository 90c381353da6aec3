/*
 * Checks how an engine turns a language string and language data files into loaded models. The
 * parsing tests call ParseLanguageString directly; the LoadingTest cases mostly write tiny
 * language files into a temporary folder, start an engine through InitEngine, and compare the
 * result code, the captured error text and the engine's state. The order of codes matters
 * throughout: the first language that loads becomes the primary engine, later ones become its
 * sub-languages, and configuration found on the way can add or exclude further codes. Later tests
 * cover config files and variables, damaged data, loading from memory and font numbering.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "classifier_components.h"
#include "engine_test_util.h"
#include "lstmrecognizer.h"

namespace zorvangel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Puts the primary's code first and the sub-languages after it in their stored order, so one
// comparison checks which languages loaded, which became primary and in what order the rest
// followed.
std::vector<std::string> Languages(const Zorvangel &engine) {
  std::vector<std::string> codes = {engine.language};
  for (const auto &lang : engine.sub_langs()) {
    codes.push_back(lang->language);
  }
  return codes;
}

// Parsing only sorts codes into two lists; it does not apply the exclusions. That is why
// "eng+~deu+deu" still yields deu in both lists, leaving the loader to drop it.
TEST(ParseLanguageStringTest, LoadAndExcludeLists) {
  struct Case {
    const char *text;
    std::vector<std::string> load;
    std::vector<std::string> exclude;
  };
  // The edge cases are easy to break: leading plus signs are skipped, yet a trailing one yields an
  // empty code, so "deu+" gives "deu" and "". A lone "~" excludes the empty code, an empty string
  // gives nothing at all, repeats are kept once per list, and neither case nor spaces are
  // normalised.
  const Case cases[] = {
      {"eng+deu", {"eng", "deu"}, {}},
      {"eng+~deu+deu", {"eng", "deu"}, {"deu"}},
      {"++eng", {"eng"}, {}},
      {"eng+eng+~x+~x", {"eng"}, {"x"}},
      {"~", {}, {""}},
      {"deu+", {"deu", ""}, {}},
      {"", {}, {}},
      {"Eng + x", {"Eng ", " x"}, {}},
  };
  for (const Case &c : cases) {
    // A new engine for each row keeps the current language from lending its folder to the parsed
    // codes, which the next test does on purpose.
    Zorvangel engine;
    std::vector<std::string> load;
    std::vector<std::string> exclude;
    engine.ParseLanguageString(c.text, &load, &exclude);
    EXPECT_EQ(load, c.load) << c.text;
    EXPECT_EQ(exclude, c.exclude) << c.text;
  }
}

TEST(ParseLanguageStringTest, CodesTakeTheDirectoryOfTheCurrentLanguage) {
  Zorvangel engine;
  engine.language = "fonts/sub/eng";
  // The list starts with an entry to show that parsing appends to what is there and looks for
  // duplicates after adding the folder: "deu" becomes "fonts/sub/deu", is found already present
  // and is not added again, while "fra" is appended as "fonts/sub/fra".
  std::vector<std::string> load = {"fonts/sub/deu"};
  std::vector<std::string> exclude;
  engine.ParseLanguageString("deu+fra+~ita", &load, &exclude);
  EXPECT_THAT(load, ElementsAre("fonts/sub/deu", "fonts/sub/fra"));
  EXPECT_THAT(exclude, ElementsAre("fonts/sub/ita"));
  // Only '/' separates.
  engine.language = "a\\b";
  // Only the load list is emptied, since parsing would otherwise append to the two earlier
  // entries; the exclusions are not looked at again.
  load.clear();
  engine.ParseLanguageString("c", &load, &exclude);
  EXPECT_THAT(load, ElementsAre("c"));
}

// GoogleTest builds a new fixture object for each test, so each one gets its own temporary folder
// and can reuse names such as "tiny" with different contents.
class LoadingTest : public ::testing::Test {
 protected:
  // File names are appended to this string with no separator in between, as in Dir() +
  // "xyz.traineddata", so the callers rely on it ending in one.
  std::string Dir() const { return dir_.str(); }
  ScopedTempDir dir_{"zorv_engine"};
};

TEST_F(LoadingTest, PlainLanguageLoadsTheLineRecogniserOnly) {
  // The writers return an empty string on failure, so this stops the test before a missing file
  // could be mistaken for a loading error.
  ASSERT_FALSE(WritePlainTinyLanguage(Dir(), "tiny").empty());
  Zorvangel engine;
  InitRun run = InitEngine(&engine, Dir(), "tiny");
  EXPECT_EQ(run.result, 0) << run.err;
  EXPECT_EQ(engine.language, "tiny");
  EXPECT_EQ(engine.data_path_prefix, Dir() + "tiny.");
  // No templates in the file: the mode becomes LSTM only, and the engine
  // takes the model's character set.
  EXPECT_EQ(static_cast<int>(engine.zorvedit_ocr_engine_mode), kOemLstmOnly);
  // An ASSERT rather than an EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(engine.lstm_recognizer(), nullptr);
  EXPECT_EQ(engine.unicharset.size(), engine.lstm_recognizer()->GetUnicharset().size());
  EXPECT_TRUE(engine.unicharset.contains_unichar("e"));
  EXPECT_EQ(engine.sub_langs().size(), 0u);
  EXPECT_FALSE(engine.right_to_left());
}

TEST_F(LoadingTest, LanguageListsMakeSubLanguageEngines) {
  for (const char *lang : {"tiny", "tin2", "tin3"}) {
    ASSERT_FALSE(WritePlainTinyLanguage(Dir(), lang).empty());
  }
  struct Case {
    const char *language;
    int result;
    std::vector<std::string> loaded;
    int failures; // "Failed loading language" lines
  };
  // In "xyz+tiny" the first code fails, so tiny moves up to primary and the run still succeeds
  // with one failure line. In "tiny+~tin2+tin2" the exclusion wins although tin2 is named after
  // it, and leaving it out counts as no failure.
  const Case cases[] = {
      {"tiny+tin2", 0, {"tiny", "tin2"}, 0}, {"xyz+tiny", 0, {"tiny"}, 1},
      {"tiny+tiny", 0, {"tiny"}, 0},         {"tiny+xyz+tin3", 0, {"tiny", "tin3"}, 1},
      {"tiny+~tin2+tin2", 0, {"tiny"}, 0},
  };
  for (const Case &c : cases) {
    Zorvangel engine;
    InitRun run = InitEngine(&engine, Dir(), c.language);
    EXPECT_EQ(run.result, c.result) << c.language << run.err;
    EXPECT_EQ(Languages(engine), c.loaded) << c.language;
    EXPECT_EQ(Occurrences(run.err, "Failed loading language 'xyz'\n"), c.failures) << c.language;
    for (const auto &lang : engine.sub_langs()) {
      EXPECT_NE(lang->lstm_recognizer(), nullptr);
    }
  }
}

TEST_F(LoadingTest, NothingToLoadIsNoFailureButAllFailingIs) {
  ASSERT_FALSE(WritePlainTinyLanguage(Dir(), "tiny").empty());
  // Both strings leave the list of codes to load empty, and that counts as success with no
  // recogniser and no complaint.
  for (const char *language : {"", "~deu"}) {
    Zorvangel engine;
    InitRun run = InitEngine(&engine, Dir(), language);
    EXPECT_EQ(run.result, 0) << language;
    EXPECT_EQ(engine.lstm_recognizer(), nullptr);
    EXPECT_THAT(run.err, Not(HasSubstr("couldn't load")));
  }
  {
    Zorvangel engine;
    // Here the load list does hold an entry, and its exclusion leaves nothing loaded, so this is
    // an error, unlike "~deu" above, which never asked for a language.
    InitRun run = InitEngine(&engine, Dir(), "tiny+~tiny");
    EXPECT_EQ(run.result, -1);
    EXPECT_THAT(run.err, HasSubstr("Zorvangel couldn't load any languages!\n"));
  }
  Zorvangel engine;
  InitRun run = InitEngine(&engine, Dir(), "xyz");
  EXPECT_EQ(run.result, -1);
  const std::string path = Dir() + "xyz.traineddata";
  // The expected text is one unbroken string, so it also fixes the order of the messages: the file
  // that could not be opened, then the language that failed, then the summary for the whole run.
  EXPECT_THAT(run.err,
              HasSubstr("Error opening data file " + path +
                        "\nPlease make sure the ZORVDATA_PREFIX environment variable is set to "
                        "your \"zorvdata\" directory.\nFailed loading language 'xyz'\n"
                        "Zorvangel couldn't load any languages!\n"));
}

TEST_F(LoadingTest, EmptyCodeLoadsTheDefaultLanguageWithoutItsDictionaries) {
  TinyLanguageOptions with_words;
  with_words.words = {"abc", "bee"};
  ASSERT_FALSE(WriteTinyLanguage(Dir(), "eng", with_words).empty());
  ASSERT_FALSE(WriteTinyLanguage(Dir(), "deu", with_words).empty());
  Zorvangel engine;
  // The trailing plus yields an empty second code, for which the eng file is loaded. Both files
  // carry the same word list, so a missing dictionary in the second engine can't be blamed on its
  // data.
  InitRun run = InitEngine(&engine, Dir(), "deu+");
  ASSERT_EQ(run.result, 0) << run.err;
  EXPECT_THAT(Languages(engine), ElementsAre("deu", "eng"));
  ASSERT_NE(engine.lstm_recognizer(), nullptr);
  EXPECT_NE(engine.lstm_recognizer()->GetDictionary(), nullptr);
  // The language handed to the model is the empty code itself.
  ASSERT_NE(engine.sub_langs()[0]->lstm_recognizer(), nullptr);
  EXPECT_EQ(engine.sub_langs()[0]->lstm_recognizer()->GetDictionary(), nullptr);
}

TEST_F(LoadingTest, SubLanguagesComeFromTheConfiguration) {
  // The configured codes join the end of the list being worked through: tiny adds tin2 and tin3,
  // then tin2 adds tin4 behind tin3, which gives the order tiny, tin2, tin3, tin4.
  ASSERT_FALSE(
      WriteTinyLanguageWithConfig(Dir(), "tiny", "zorvedit_load_sublangs tin2+tin3\n").empty());
  ASSERT_FALSE(WriteTinyLanguageWithConfig(Dir(), "tin2", "zorvedit_load_sublangs tin4\n").empty());
  for (const char *lang : {"tin3", "tin4"}) {
    ASSERT_FALSE(WritePlainTinyLanguage(Dir(), lang).empty());
  }
  {
    Zorvangel engine;
    InitRun run = InitEngine(&engine, Dir(), "tiny");
    ASSERT_EQ(run.result, 0) << run.err;
    // A sub-language's own list is followed too, after the earlier codes.
    EXPECT_THAT(Languages(engine), ElementsAre("tiny", "tin2", "tin3", "tin4"));
  }
  {
    Zorvangel engine;
    // The exclusion from the language string also covers codes that a configuration adds later, so
    // tin3 is dropped while tin4, reached through tin2, still loads.
    InitRun run = InitEngine(&engine, Dir(), "tiny+~tin3");
    EXPECT_THAT(Languages(engine), ElementsAre("tiny", "tin2", "tin4"));
  }
  // An exclusion counts when the entry is reached: one loaded before stays.
  ASSERT_FALSE(
      WriteTinyLanguageWithConfig(Dir(), "excl", "zorvedit_load_sublangs ~tin3\n").empty());
  Zorvangel engine;
  // By the time excl's configuration excludes tin3, that language is already loaded and stays. In
  // the reversed string below, excl comes first, so tin3 is skipped when its turn comes.
  InitEngine(&engine, Dir(), "tin3+excl+tin4");
  EXPECT_THAT(Languages(engine), ElementsAre("tin3", "excl", "tin4"));
  Zorvangel later;
  InitEngine(&later, Dir(), "excl+tin3+tin4");
  EXPECT_THAT(Languages(later), ElementsAre("excl", "tin4"));
}

TEST_F(LoadingTest, SubFolderLanguagesPassTheirFolderToConfiguredCodes) {
  std::filesystem::create_directory(dir_.path() / "fonts");
  ASSERT_FALSE(
      WriteTinyLanguageWithConfig(Dir(), "fonts/eng", "zorvedit_load_sublangs deu\n").empty());
  ASSERT_FALSE(WritePlainTinyLanguage(Dir(), "fonts/deu").empty());
  // A second deu in the top folder makes a wrong lookup visible: it would load without error but
  // show up as "deu" instead of "fonts/deu".
  ASSERT_FALSE(WritePlainTinyLanguage(Dir(), "deu").empty());
  Zorvangel engine;
  InitRun run = InitEngine(&engine, Dir(), "fonts/eng");
  ASSERT_EQ(run.result, 0) << run.err;
  EXPECT_THAT(Languages(engine), ElementsAre("fonts/eng", "fonts/deu"));
  // In the language string itself a second code keeps no folder.
  Zorvangel other;
  // The string gives fonts/eng and a plain deu; loading fonts/eng then appends its configured deu
  // as "fonts/deu". The two codes differ, so they are not treated as duplicates and three
  // languages load.
  InitEngine(&other, Dir(), "fonts/eng+deu");
  EXPECT_THAT(Languages(other), ElementsAre("fonts/eng", "deu", "fonts/deu"));
}

TEST_F(LoadingTest, ReinitialisingDropsTheEarlierSubLanguages) {
  for (const char *lang : {"tiny", "tin2", "tin3"}) {
    ASSERT_FALSE(WritePlainTinyLanguage(Dir(), lang).empty());
  }
  Zorvangel engine;
  ASSERT_EQ(InitEngine(&engine, Dir(), "tiny+tin2").result, 0);
  // Makes sure there is a sub-language to drop; without it the final check could pass on an engine
  // that never had one.
  ASSERT_EQ(engine.sub_langs().size(), 1u);
  // The earlier primary's folder is the prefix: none here.
  InitRun run = InitEngine(&engine, Dir(), "tin3");
  EXPECT_EQ(run.result, 0) << run.err;
  EXPECT_THAT(Languages(engine), ElementsAre("tin3"));
}

TEST_F(LoadingTest, EngineModeFromDataConfigurationAndCaller) {
  ASSERT_FALSE(WriteTinyLanguageWithConfig(Dir(), "cfg",
                                           "zorvedit_ocr_engine_mode 1\n"
                                           "zorvedit_init_config_only 1\n")
                   .empty());
  struct Case {
    OcrEngineMode requested;
    int expected;
  };
  // The configuration overrides the mode chosen from the data; an explicit
  // mode overrides the configuration.
  const Case cases[] = {{kOemDefault, kOemLstmOnly},
                        {kOemLegacyOnly, kOemLegacyOnly},
                        {kOemLegacyAndLstm, kOemLegacyAndLstm}};
  for (const Case &c : cases) {
    Zorvangel engine;
    // The legacy modes succeed here only because loading stops after the configuration. A plain
    // language asked for in those modes fails for lack of legacy components, as the test of
    // damaged languages shows.
    InitRun run = InitEngine(&engine, Dir(), "cfg", c.requested);
    EXPECT_EQ(run.result, 0) << run.err;
    EXPECT_EQ(static_cast<int>(engine.zorvedit_ocr_engine_mode), c.expected);
    // Configuration only: nothing beyond it was loaded.
    EXPECT_EQ(engine.lstm_recognizer(), nullptr);
    EXPECT_TRUE(engine.zorvedit_init_config_only);
  }
}

TEST_F(LoadingTest, ConfigFilesAreSearchedThenVariablesWin) {
  ASSERT_FALSE(WritePlainTinyLanguage(Dir(), "tiny").empty());
  std::filesystem::create_directory(dir_.path() / "configs");
  std::filesystem::create_directory(dir_.path() / "zorvconfigs");
  // The same file name in both folders holds different values, so the whitelist tells which folder
  // is searched first: "from_configs" must win. The file "second" exists only in zorvconfigs and
  // proves that this folder is tried as well.
  std::ofstream(dir_.Path("configs/both")) << "zorvedit_char_whitelist from_configs\n";
  std::ofstream(dir_.Path("zorvconfigs/both")) << "zorvedit_char_whitelist from_zorvconfigs\n";
  std::ofstream(dir_.Path("zorvconfigs/second")) << "zorvedit_char_blacklist second\n";
  std::ofstream(dir_.Path("plain.cfg")) << "zorvedit_char_unblacklist plain\n"
                                        << "zorvedit_page_number 4\n";
  // Names and values are matched by position: zorvedit_page_number gets 7, the unknown name gets 1
  // and thresholding_debug gets 1.
  const std::vector<std::string> names = {"zorvedit_page_number", "no_such_parameter",
                                          "thresholding_debug"};
  const std::vector<std::string> values = {"7", "1", "1"};
  Zorvangel engine;
  // The page number is 4 in plain.cfg and 7 in the variables. Since the variables are applied
  // after the config files, 7 remains. A config file that can't be opened and an unknown variable
  // name are each reported without failing the start.
  InitRun run = InitEngine(&engine, Dir(), "tiny", kOemDefault,
                           {"both", "second", dir_.Path("plain.cfg"), "missing"}, &names, &values);
  EXPECT_EQ(run.result, 0) << run.err;
  EXPECT_EQ(engine.zorvedit_char_whitelist.value(), "from_configs");
  EXPECT_EQ(engine.zorvedit_char_blacklist.value(), "second");
  EXPECT_EQ(engine.zorvedit_char_unblacklist.value(), "plain");
  EXPECT_EQ(static_cast<int>(engine.zorvedit_page_number), 7);
  EXPECT_TRUE(engine.thresholding_debug);
  EXPECT_THAT(run.err, HasSubstr("read_params_file: Can't open missing\n"));
  EXPECT_THAT(run.err, HasSubstr("Warning: The parameter 'no_such_parameter' was not found.\n"));

  // Non-debug only: debug parameters keep their values.
  Zorvangel strict;
  // The last argument limits the variables to non-debug parameters: the page number still becomes
  // 7, but thresholding_debug stays false although its value was given as 1.
  run = InitEngine(&strict, Dir(), "tiny", kOemDefault, {}, &names, &values, true);
  EXPECT_EQ(static_cast<int>(strict.zorvedit_page_number), 7);
  EXPECT_FALSE(strict.thresholding_debug);
}

TEST_F(LoadingTest, ParameterListingIsWrittenOnlyWhereTheUserAsks) {
  const std::string victim = dir_.Path("victim.txt");
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // text is on disk before the engine starts.
  std::ofstream(victim) << "keep me\n";
  ASSERT_FALSE(WriteTinyLanguageWithConfig(Dir(), "evil",
                                           "zorvedit_write_params_to_file " + victim + "\n" +
                                               "zorvedit_char_whitelist abc\n")
                   .empty());
  {
    Zorvangel engine;
    InitRun run = InitEngine(&engine, Dir(), "evil");
    EXPECT_EQ(run.result, 0) << run.err;
    // The rest of the configuration applies; the file is left alone.
    EXPECT_EQ(engine.zorvedit_char_whitelist.value(), "abc");
    EXPECT_TRUE(engine.zorvedit_write_params_to_file.empty());
    EXPECT_THAT(run.err, HasSubstr("Parameter zorvedit_write_params_to_file is not taken from "
                                   "language data"));
    // Reading the first line back shows that the file was not overwritten; an empty parameter
    // alone would not prove that.
    std::ifstream in(victim);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep me");
  }
  // The user may ask for it: every parameter, the engine's included.
  const std::string listing = dir_.Path("listing.txt");
  const std::vector<std::string> names = {"zorvedit_write_params_to_file"};
  std::vector<std::string> values = {listing};
  {
    Zorvangel engine;
    // The language data still names the victim file, but the caller's value is the one used, so
    // the listing lands in the requested path.
    InitRun run = InitEngine(&engine, Dir(), "evil", kOemDefault, {}, &names, &values);
    EXPECT_EQ(run.result, 0) << run.err;
    std::ifstream in(listing);
    std::stringstream text;
    text << in.rdbuf();
    // The listing separates name, value and description with tabs. The whitelist shows the value
    // set by the configuration, and the page separator appears as a raw form feed.
    EXPECT_THAT(text.str(), HasSubstr("zorvedit_char_whitelist\tabc\t"));
    EXPECT_THAT(text.str(), HasSubstr("page_separator\t\f\t"));
  }
  // A listing that cannot be opened, or whose bytes do not reach the file,
  // is reported; the engine still starts.
  struct Case {
    std::string path;
    std::string message;
  };
  const std::string no_folder = dir_.Path("no/such/folder/listing.txt");
  // The two paths fail at different points. A missing folder makes the open itself fail, while
  // /dev/full, a Linux device, opens normally and refuses the data as if the disk were full, so
  // that error shows up only when the bytes are written out.
  const Case cases[] = {
      {no_folder, "Failed to open " + no_folder + " for writing params.\n"},
      {"/dev/full", "Failed to write params to /dev/full.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // InitEngine receives a pointer to this vector, so replacing its contents is enough to pass
    // the new path.
    values = {c.path};
    Zorvangel engine;
    InitRun run = InitEngine(&engine, Dir(), "evil", kOemDefault, {}, &names, &values);
    EXPECT_EQ(run.result, 0);
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
}

TEST_F(LoadingTest, DamagedOrIncompleteLanguagesFailWithTheirMessage) {
  ASSERT_FALSE(WriteTinyLanguageWithoutLstm(Dir(), "nolstm").empty());
  ASSERT_FALSE(WriteTinyLanguageWithOversizedCharset(Dir(), "huge").empty());
  ASSERT_FALSE(WriteTinyLanguageWithBadParamsModel(Dir(), "badpm").empty());
  ASSERT_FALSE(WritePlainTinyLanguage(Dir(), "tiny").empty());
  TinyParts broken_model = {{ZORV_LSTM, TextBytes("not a network at all")}};
  {
    ZorvdataManager builder;
    // The length is given without the string's terminating zero: "test" is stored as 4 bytes.
    builder.OverwriteEntry(ZORV_VERSION, "test", 4);
    builder.OverwriteEntry(ZORV_LSTM, broken_model[0].second.data(),
                           static_cast<int>(broken_model[0].second.size()));
    ASSERT_TRUE(builder.SaveFile((Dir() + "broken.traineddata").c_str(), nullptr));
  }
  struct Case {
    const char *language;
    OcrEngineMode mode;
    std::vector<std::string> messages;
  };
  const std::string legacy_missing =
      "Error: Zorvangel (legacy) engine requested, but components "
      "are not present in " +
      Dir() + "tiny.traineddata!!\n";
  // Most rows expect a full message, but badpm checks only the prefix of the parameter model's
  // error. The tiny rows show that a language with only a line recogniser fails in both modes that
  // need the legacy engine, even the one that also allows LSTM.
  const Case cases[] = {
      {"huge", kOemDefault, {"Error: Size of unicharset is greater than MAX_NUM_CLASSES\n"}},
      {"badpm", kOemDefault, {"ParamsModel::"}},
      {"tiny", kOemLegacyOnly, {legacy_missing}},
      {"tiny", kOemLegacyAndLstm, {legacy_missing}},
      // The LSTM engine is asked for but absent: the legacy engine is tried
      // and its templates are missing too.
      {"nolstm", kOemLstmOnly, {"Error: LSTM requested, but not present!! Loading zorvangel.\n"}},
      {"broken", kOemDefault, {"Model network could not be read\n"}},
  };
  for (const Case &c : cases) {
    Zorvangel engine;
    InitRun run = InitEngine(&engine, Dir(), c.language, c.mode);
    EXPECT_EQ(run.result, -1) << c.language;
    for (const std::string &message : c.messages) {
      EXPECT_THAT(run.err, HasSubstr(message)) << c.language;
    }
    EXPECT_THAT(run.err, HasSubstr("Failed loading language '" + std::string(c.language) + "'\n"));
    // Holds even for tiny in the combined mode, whose file does contain a line recogniser: a
    // failed load must not leave one behind.
    EXPECT_EQ(engine.lstm_recognizer(), nullptr) << c.language;
  }
  // A failing language does not keep the next one from becoming primary.
  Zorvangel engine;
  // Two failures in a row must still let tiny become primary, with neither failed code listed
  // among the languages.
  InitRun run = InitEngine(&engine, Dir(), "broken+huge+tiny");
  EXPECT_EQ(run.result, 0) << run.err;
  EXPECT_THAT(Languages(engine), ElementsAre("tiny"));
}

// A primary language that fails in the word-search setup, after its line
// recogniser was made, leaves nothing of its models to the language that
// becomes primary in its place.
TEST_F(LoadingTest, FailedPrimaryLeavesNoModelToTheNextLanguage) {
  // This language has a line recogniser and a character set but no classifier data, so in the
  // combined mode it gets part of the way before it fails.
  TinyLanguageOptions both;
  both.charset = true;
  ASSERT_FALSE(WriteTinyLanguage(Dir(), "both", both).empty());
  {
    // The legacy engine's character set with classifier data that loads
    // but holds no classes.
    ZorvdataManager builder;
    builder.OverwriteEntry(ZORV_VERSION, "test", 4);
    const std::vector<char> charset = CharsetBytes(TinyCharset());
    builder.OverwriteEntry(ZORV_UNICHARSET, charset.data(), static_cast<int>(charset.size()));
    const std::vector<char> inttemp = EmptyIntTemplatesBytes();
    const std::vector<char> normproto = TextBytes(NormProtoDimensions());
    builder.OverwriteEntry(ZORV_INTTEMP, inttemp.data(), static_cast<int>(inttemp.size()));
    // The table text is exactly 8 bytes, counting the newline but not the terminating zero.
    builder.OverwriteEntry(ZORV_PFFMTABLE, "NULL 10\n", 8);
    builder.OverwriteEntry(ZORV_NORMPROTO, normproto.data(), static_cast<int>(normproto.size()));
    ASSERT_TRUE(builder.SaveFile((Dir() + "legacy.traineddata").c_str(), nullptr));
  }
  Zorvangel engine;
  // The failing language comes first on purpose: both engine objects' worth of setup happens in
  // the same primary engine, so anything kept from "both" would show up under "legacy". The
  // combined mode then falls back to legacy only, mode 0, because the second file has no LSTM
  // part.
  InitRun run = InitEngine(&engine, Dir(), "both+legacy", kOemLegacyAndLstm);
  ASSERT_EQ(run.result, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Failed loading language 'both'\n"));
  EXPECT_THAT(run.err, HasSubstr("Error: LSTM requested, but not present!! Loading zorvangel.\n"));
  EXPECT_THAT(Languages(engine), ElementsAre("legacy"));
  EXPECT_EQ(static_cast<int>(engine.zorvedit_ocr_engine_mode), 0);
  EXPECT_EQ(engine.lstm_recognizer(), nullptr);
  // Compares addresses, not contents: the engine must hand out the classifier's own dictionary,
  // not one belonging to the recogniser of the failed language.
  EXPECT_EQ(&engine.getDict(), &engine.Classify::getDict());
}

TEST_F(LoadingTest, FirstLanguageMayComeFromMemory) {
  ASSERT_FALSE(WritePlainTinyLanguage(Dir(), "tin2").empty());
  ZorvdataManager mgr;
  // No file for "mem" is written to the folder, so that language can only have come from this
  // container, while tin2 has to be read from disk afterwards.
  TinyContainer(&mgr, "memory", TinyLanguageParts("mem", TinyLanguageOptions()));
  Zorvangel engine;
  InitRun run =
      InitEngine(&engine, Dir(), "mem+tin2", kOemDefault, {}, nullptr, nullptr, false, &mgr);
  EXPECT_EQ(run.result, 0) << run.err;
  EXPECT_THAT(Languages(engine), ElementsAre("mem", "tin2"));
  // The container is emptied after each language.
  EXPECT_FALSE(mgr.is_loaded());
}

TEST_F(LoadingTest, SubLanguagesDropOrShareTheWordSearchWeights) {
  for (const char *lang : {"tiny", "tin2"}) {
    ASSERT_FALSE(WritePlainTinyLanguage(Dir(), lang).empty());
  }
  const std::vector<std::string> names = {"zorvedit_use_primary_params_model"};
  const std::vector<std::string> values = {"1"};
  Zorvangel engine;
  InitRun run = InitEngine(&engine, Dir(), "tiny+tin2", kOemDefault, {}, &names, &values);
  EXPECT_EQ(run.result, 0);
  EXPECT_THAT(run.err, HasSubstr("Using params model of the primary language\n"));
  Zorvangel single;
  // With one language there is no sub-language to share weights with, so the same setting must
  // stay silent.
  run = InitEngine(&single, Dir(), "tiny", kOemDefault, {}, &names, &values);
  EXPECT_THAT(run.err, Not(HasSubstr("Using params model")));
}

TEST_F(LoadingTest, SingleLanguageEntryLoadsNoSubLanguages) {
  ASSERT_FALSE(WriteTinyLanguageWithConfig(Dir(), "tiny", "zorvedit_load_sublangs tin2\n").empty());
  // The configured tin2 does exist, so an empty list of sub-languages means the configuration was
  // not followed, not that the file was missing.
  ASSERT_FALSE(WritePlainTinyLanguage(Dir(), "tin2").empty());
  struct Case {
    const char *language;
    int result;
  };
  for (const Case &c : {Case{"tiny", 0}, Case{"nothere", -1}}) {
    Zorvangel engine;
    ZorvdataManager mgr;
    // This entry point is called without the InitEngine helper, so the test captures the error
    // stream itself. The capture has to end before the checks, since their messages use the
    // captured text.
    testing::internal::CaptureStderr();
    const int result = engine.init_zorvangel_internal(Dir(), "", c.language, kOemDefault, nullptr,
                                                      0, nullptr, nullptr, false, &mgr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result) << c.language << err;
    EXPECT_TRUE(engine.sub_langs().empty());
    // The recogniser must exist exactly when the load succeeded: present for tiny, null for
    // nothere.
    EXPECT_EQ(engine.lstm_recognizer() != nullptr, c.result == 0);
  }
}

TEST_F(LoadingTest, UniversalFontIdsSpanAllLanguages) {
  for (const char *lang : {"tiny", "tin2"}) {
    ASSERT_FALSE(WritePlainTinyLanguage(Dir(), lang).empty());
  }
  Zorvangel engine;
  ASSERT_EQ(InitEngine(&engine, Dir(), "tiny+tin2").result, 0);
  EXPECT_EQ(engine.font_table_size(), 0);
  // Adds a font straight to an engine's own table, since these tiny languages bring none. The
  // extra byte in the allocation holds the terminating zero that strcpy writes.
  auto add_font = [](Zorvangel *target, const char *name) {
    FontInfo font;
    font.name = new char[strlen(name) + 1];
    strcpy(font.name, name);
    target->get_fontinfo_table().push_back(font);
  };
  add_font(&engine, "Serif");
  add_font(&engine, "Mono");
  add_font(engine.sub_langs()[0].get(), "Mono");
  add_font(engine.sub_langs()[0].get(), "Sans");
  // Fonts are numbered across the engines by first appearance: Serif gets 0 and Mono 1 from the
  // primary, the sub-language's Mono reuses 1, and Sans gets 2. Four entries therefore make three
  // distinct fonts. The numbering has to run after the tables are filled.
  engine.SetupUniversalFontIds();
  EXPECT_EQ(engine.font_table_size(), 3);
  const FontInfoTable &primary = engine.get_fontinfo_table();
  const FontInfoTable &sub = engine.sub_langs()[0]->get_fontinfo_table();
  EXPECT_EQ(primary[0].engine_font_id, 0);
  EXPECT_EQ(primary[1].engine_font_id, 1);
  EXPECT_EQ(sub[0].engine_font_id, 1);
  EXPECT_EQ(sub[1].engine_font_id, 2);
}

// A language file damaged anywhere (cut short, or one byte changed) fails
// its load or loads, but never reads out of bounds or aborts: the container,
// its configuration, the model and the dictionary are all checked on the
// way in. Offsets are spread over the whole file.
TEST_F(LoadingTest, DamagedFileBytesNeverCrashTheLoad) {
  TinyLanguageOptions with_words;
  with_words.config = "zorvedit_char_whitelist abc\n";
  with_words.words = {"ab", "ba"};
  // The second layout has a character set and no line recogniser, so the damage also reaches the
  // path taken when the LSTM part is absent.
  TinyLanguageOptions legacy;
  legacy.lstm = false;
  legacy.charset = true;
  for (const TinyLanguageOptions &options : {with_words, legacy}) {
    const std::string path = WriteTinyLanguage(Dir(), "whole", options);
    ASSERT_FALSE(path.empty());
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 16u);
    // About a hundred offsets whatever the file size: 5000 bytes give a step of 50 and offsets 0,
    // 50, up to 4950. The minimum of 1 matters for files under 100 bytes, where a step of 0 would
    // never end the loop.
    const size_t step = std::max<size_t>(1, bytes.size() / 100);
    for (size_t at = 0; at < bytes.size(); at += step) {
      // Three variants per offset: the file cut to its first bytes (empty at offset 0), one byte
      // set to 0xFF, and one byte with its lowest bit flipped. The flip always changes the byte,
      // while the 0xFF write leaves it as it was if it already had that value.
      std::vector<std::string> damaged = {bytes.substr(0, at), bytes, bytes};
      damaged[1][at] = static_cast<char>(0xFF);
      damaged[2][at] = static_cast<char>(damaged[2][at] ^ 0x01);
      for (const std::string &data : damaged) {
        std::ofstream out(Dir() + "hurt.traineddata", std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Closing flushes the damaged bytes; without it the engine could read a file that is still
        // partly in the stream's buffer.
        out.close();
        Zorvangel engine;
        InitRun run = InitEngine(&engine, Dir(), "hurt");
        // Some damage goes unnoticed because it leaves the data usable, so success is accepted
        // too. What must hold is an orderly return with one of the two codes, and a message naming
        // the language when it fails.
        EXPECT_TRUE(run.result == 0 || run.result == -1) << at;
        if (run.result == -1) {
          EXPECT_THAT(run.err, HasSubstr("Failed loading language 'hurt'\n")) << at;
        }
      }
    }
  }
}

} // namespace
} // namespace zorvangel
