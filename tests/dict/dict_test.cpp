/*
 * Checks how Dict loads, links, shares and gives back its word automata. The fixture packs small
 * word lists into an in-memory container, and its tests take a Dict through SetupForLoad, then
 * Load or LoadLSTM, then FinishLoad, and in some tests End, looking at its list, special pointers
 * and parameters along the way. The order matters: setup chooses the cache, loading fills the
 * list, and finishing links the entries as successors. The last test goes through a real file on
 * disk and the process-wide cache, which outlives a single test, so tests that use it purge it at
 * the end.
 */
#include "dict.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "dict_fixtures.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// Gives each test a fresh character set, temporary directory and full container. Dict keeps its
// parameters registered in ccutil_, so a Dict must not outlive the fixture; the tests keep theirs
// as locals.
class DictLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come first: the automata below are built from this set's ids and its size.
    FillCharset(&ccutil_.unicharset);
    ccutil_.language = "tst";
    // File suffixes are appended to this prefix, so "user-words" becomes "tst.user-words" in the
    // temporary directory.
    ccutil_.data_path_prefix = dir_.str() + "tst.";
    const UNICHARSET &set = ccutil_.unicharset;
    // The packed automaton is a temporary that lives until the end of the statement; the bytes are
    // a separate copy, so nothing dangles.
    word_ = DawgBytes(*PackWords({"the", "of", "cat"}, set));
    punc_ = DawgBytes(*PackWords({"(", ")"}, set, DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION));
    number_ = DawgBytes(*PackWords({"1"}, set, DAWG_KIND_NUMBER, PERM_NUMBER));
    freq_ = DawgBytes(*PackWords({"the"}, set));
    // The same bytes serve several components. word_ is packed as PERM_SYSTEM_DICT, yet the tests
    // expect PERM_COMPOUND when it is loaded as the bigram component, and freq_ comes back as
    // PERM_FREQ_DICT: the component decides the permuter, not the packing.
    MakeContainer(&full_, "full",
                  {{ZORV_PUNC_DAWG, punc_},
                   {ZORV_WORD_DAWG, word_},
                   {ZORV_NUMBER_DAWG, number_},
                   {ZORV_FREQ_DAWG, freq_},
                   {ZORV_UNAMBIG_DAWG, word_},
                   {ZORV_BIGRAM_DAWG, word_},
                   {ZORV_LSTM_PUNC_DAWG, punc_},
                   {ZORV_LSTM_WORD_DAWG, word_},
                   {ZORV_LSTM_NUMBER_DAWG, number_}});
  }

  // The stream is a temporary, so the content is flushed and closed before the path is returned
  // and a load may read it at once. Binary mode keeps "\n" as one byte on every platform.
  std::string File(const std::string &name, const std::string &content) {
    std::string path = dir_.Path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Lists the permuters in list order, so one comparison checks which automata were loaded, how
  // many there are and at which index each stands.
  static std::vector<int> Kinds(const Dict &dict) {
    std::vector<int> kinds;
    for (int i = 0; i < dict.NumDawgs(); ++i) {
      kinds.push_back(dict.GetDawg(i)->permuter());
    }
    return kinds;
  }

  ScopedTempDir dir_;
  CCUtil ccutil_;
  std::vector<char> word_, punc_, number_, freq_;
  ZorvdataManager full_;
};

TEST_F(DictLoadTest, ParametersRegisterWithTheirDefaultsAndGoAway) {
  // CCUtil may hold parameters of its own, so the test compares totals before and after instead of
  // expecting zero.
  size_t before = ccutil_.params()->string_params.size() + ccutil_.params()->int_params.size() +
                  ccutil_.params()->bool_params.size() + ccutil_.params()->double_params.size();
  {
    Dict dict(&ccutil_);
    const ParamsVectors *p = ccutil_.params();
    size_t after = p->string_params.size() + p->int_params.size() + p->bool_params.size() +
                   p->double_params.size();
    // Counts all four parameter types together; adding or removing a Dict parameter means changing
    // this number.
    EXPECT_EQ(after - before, 36u);
    std::string value;
    struct Case {
      const char *name;
      const char *value;
    } cases[] = {{"user_words_suffix", ""},
                 {"load_system_dawg", "1"},
                 {"segment_penalty_dict_case_bad", "1.3125"},
                 {"stopper_nondict_certainty_base", "-2.5"},
                 {"doc_dict_certainty_threshold", "-2.25"},
                 {"max_permuter_attempts", "10000"},
                 {"zorvedit_truncate_wordchoice_log", "10"},
                 {"certainty_scale", "20"}};
    // Values are compared as text, so a true bool reads "1" and the double 20 reads "20" with no
    // decimals.
    for (const Case &c : cases) {
      ASSERT_TRUE(ParamUtils::GetParamAsString(c.name, p, &value)) << c.name;
      EXPECT_EQ(value, c.value) << c.name;
    }
    EXPECT_TRUE(dict.user_words_suffix.is_init());
    EXPECT_FALSE(dict.user_words_file.is_init());
    EXPECT_TRUE(dict.dawg_debug_level.is_debug());
    EXPECT_EQ(dict.letter_test, &Dict::def_letter_is_okay);
    EXPECT_EQ(dict.reject_offset, 0.0f);
  }
  const ParamsVectors *p = ccutil_.params();
  EXPECT_EQ(p->string_params.size() + p->int_params.size() + p->bool_params.size() +
                p->double_params.size(),
            before);
}

TEST_F(DictLoadTest, LoadOrderSpecialDawgsAndSuccessors) {
  Dict dict(&ccutil_);
  std::string words = File("words", "zebra\n");
  std::string patterns = File("patterns", "\\d\\d\n");
  // Both file names are set before Load, which is the step that reads them.
  dict.user_words_file = words;
  dict.user_patterns_file = patterns;
  dict.SetupForLoad(nullptr);
  dict.Load("tst", &full_);
  ASSERT_TRUE(dict.FinishLoad());
  // Indices used below: 0 punctuation, 1 words, 2 numbers, 3 frequent, 4 unambiguous, 5 user
  // words, 6 user patterns, 7 document words. The bigram automaton and the pending trie are not in
  // the list, so they are checked through their own pointers.
  EXPECT_THAT(Kinds(dict), testing::ElementsAre(PERM_PUNCTUATION, PERM_SYSTEM_DICT, PERM_NUMBER,
                                                PERM_FREQ_DICT, PERM_SYSTEM_DICT, PERM_USER_DICT,
                                                PERM_USER_PATTERN, PERM_DOC_DICT));
  EXPECT_EQ(dict.punctuation_dawg, dict.GetDawg(0));
  EXPECT_EQ(dict.frequent_words, dict.GetDawg(3));
  EXPECT_EQ(dict.unambiguous_words, dict.GetDawg(4));
  EXPECT_EQ(dict.document_trie, dict.GetDawg(7));
  ASSERT_NE(dict.bigram_words, nullptr);
  EXPECT_EQ(dict.bigram_words->permuter(), PERM_COMPOUND);
  ASSERT_NE(dict.pending_trie, nullptr);
  EXPECT_EQ(dict.pending_trie->permuter(), PERM_NONE);
  // Punctuation may lead into every other entry except the patterns at 6, and words and numbers
  // lead back to punctuation. Inserting a dawg earlier in the load order shifts all these indices.
  EXPECT_THAT(dict.successors(0), testing::ElementsAre(1, 2, 3, 4, 5, 7));
  EXPECT_THAT(dict.successors(1), testing::ElementsAre(0));
  EXPECT_THAT(dict.successors(2), testing::ElementsAre(0));
  EXPECT_TRUE(dict.successors(6).empty()); // patterns
  EXPECT_TRUE(dict.valid_word(Word("zebra", dict.getUnicharset())));
  dict.End();
  // Everything given back; the specials may not be used any more.
  EXPECT_EQ(dict.NumDawgs(), 0);
  EXPECT_EQ(dict.punctuation_dawg, nullptr);
  EXPECT_EQ(dict.frequent_words, nullptr);
  EXPECT_EQ(dict.unambiguous_words, nullptr);
  EXPECT_EQ(dict.bigram_words, nullptr);
  EXPECT_EQ(dict.document_trie, nullptr);
  EXPECT_EQ(dict.pending_trie, nullptr);
  dict.End(); // a second End does nothing
}

TEST_F(DictLoadTest, LstmLoadTakesItsOwnComponents) {
  Dict dict(&ccutil_);
  dict.SetupForLoad(nullptr);
  dict.LoadLSTM("tst", &full_);
  ASSERT_TRUE(dict.FinishLoad());
  // full_ also holds the frequent, unambiguous and bigram components, so three entries show that
  // this path leaves them alone.
  EXPECT_THAT(Kinds(dict), testing::ElementsAre(PERM_PUNCTUATION, PERM_SYSTEM_DICT, PERM_NUMBER));
  EXPECT_EQ(dict.document_trie, nullptr);
  EXPECT_EQ(dict.pending_trie, nullptr);
  EXPECT_EQ(dict.bigram_words, nullptr);
  // Nothing to add document words to: ignored.
  dict.add_document_word(Word("zz", dict.getUnicharset()));
}

TEST_F(DictLoadTest, NothingToLoad) {
  Dict dict(&ccutil_);
  // Goes through pointers so that the assignment changes the dictionary's own parameters.
  for (BoolParam *p : {&dict.load_punc_dawg, &dict.load_system_dawg, &dict.load_number_dawg,
                       &dict.load_freq_dawg, &dict.load_unambig_dawg, &dict.load_bigram_dawg}) {
    *p = false;
  }
  dict.SetupForLoad(nullptr);
  dict.Load("tst", &full_);
  // Load still adds the document trie with every component switched off, so the list is not empty
  // and FinishLoad succeeds. The LSTM path adds no such trie, which leaves zero entries and makes
  // FinishLoad fail.
  EXPECT_THAT(Kinds(dict), testing::ElementsAre(PERM_DOC_DICT));
  EXPECT_TRUE(dict.FinishLoad());
  Dict lstm(&ccutil_);
  lstm.load_punc_dawg = false;
  lstm.load_system_dawg = false;
  lstm.load_number_dawg = false;
  lstm.SetupForLoad(nullptr);
  lstm.LoadLSTM("tst", &full_);
  EXPECT_EQ(lstm.NumDawgs(), 0);
  EXPECT_FALSE(lstm.FinishLoad());
}

TEST_F(DictLoadTest, UserFileNames) {
  File("tst.user-words", "zebra\n");
  File("chosen", "yak\n");
  {
    Dict dict(&ccutil_);
    dict.user_words_suffix = std::string("user-words");
    dict.SetupForLoad(nullptr);
    dict.Load("tst", &full_);
    EXPECT_TRUE(dict.valid_word(Word("zebra", dict.getUnicharset())));
  }
  {
    // The file, when named, wins over the suffix.
    Dict dict(&ccutil_);
    dict.user_words_suffix = std::string("user-words");
    dict.user_words_file = dir_.Path("chosen");
    dict.SetupForLoad(nullptr);
    dict.Load("tst", &full_);
    EXPECT_TRUE(dict.valid_word(Word("yak", dict.getUnicharset())));
    EXPECT_FALSE(dict.valid_word(Word("zebra", dict.getUnicharset())));
  }
  {
    Dict dict(&ccutil_);
    // Neither file exists. Each failure is reported with its full path, one taken from the file
    // parameter and one built from prefix and suffix, and loading carries on with the rest.
    dict.user_words_file = dir_.Path("missing");
    dict.user_patterns_suffix = std::string("nopatterns");
    dict.SetupForLoad(nullptr);
    testing::internal::CaptureStderr();
    dict.Load("tst", &full_);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, testing::HasSubstr("Error: failed to load " + dir_.Path("missing") + "\n"));
    EXPECT_THAT(log,
                testing::HasSubstr("Error: failed to load " + dir_.str() + "tst.nopatterns\n"));
    EXPECT_EQ(dict.NumDawgs(), 6); // five cached dawgs and the document words
  }
}

TEST_F(DictLoadTest, SharedCacheCountsFollowLoadAndEnd) {
  // Declared before both dictionaries, so it is destroyed after them.
  DawgCache cache;
  Dict first(&ccutil_);
  Dict second(&ccutil_);
  first.SetupForLoad(&cache);
  first.Load("tst", &full_);
  second.SetupForLoad(&cache);
  second.Load("tst", &full_);
  EXPECT_EQ(first.GetDawg(1), second.GetDawg(1));
  EXPECT_EQ(cache.Count(first.GetDawg(1)), 2);
  // Kept now because first loses its list in the next step, while the automaton itself stays in
  // the cache.
  const Dawg *word = first.GetDawg(1);
  // Setting up again ends the earlier load first.
  first.SetupForLoad(&cache);
  EXPECT_EQ(first.NumDawgs(), 0);
  EXPECT_EQ(cache.Count(word), 1);
  second.End();
  // The count goes 2, 1, 0 as each dictionary lets go; at 0 the entry is still known to the cache.
  // The bigram pointer is null after End, and the cache answers -1 for something it does not hold.
  EXPECT_EQ(cache.Count(word), 0);
  EXPECT_EQ(cache.Count(second.bigram_words), -1);
}

TEST_F(DictLoadTest, SymbolIdsAndMissingQuestionMark) {
  UNICHARSET &set = ccutil_.unicharset;
  Dict dict(&ccutil_);
  dict.SetupForLoad(nullptr);
  EXPECT_EQ(dict.hyphen_id, set.unichar_to_id("-"));
  EXPECT_EQ(dict.apostrophe_id, set.unichar_to_id("'"));
  EXPECT_EQ(dict.slash_id, set.unichar_to_id("/"));
  EXPECT_EQ(dict.question_id, set.unichar_to_id("?"));
  CCUtil plain;
  // This set lacks the question mark and the hyphen, so looking them up must give the invalid id
  // rather than fail.
  FillCharset(&plain.unicharset, true, "().");
  Dict other(&plain);
  other.SetupForLoad(nullptr);
  EXPECT_EQ(other.question_id, INVALID_UNICHAR_ID);
  EXPECT_EQ(other.hyphen_id, INVALID_UNICHAR_ID);
}

TEST_F(DictLoadTest, DifferentLanguagesNeverSucceedEachOther) {
  Dict dict(&ccutil_);
  dict.SetupForLoad(nullptr);
  dict.Load("tst", &full_);
  // Added after Load but before FinishLoad, which works out the successors. It is a word dawg like
  // the user words, so the language is what keeps it from following punctuation.
  auto *foreign = new Trie(DAWG_KIND_WORD, "xyz", PERM_USER_DICT, ccutil_.unicharset.size(), 0);
  dict.dawg_list.push_back(foreign); // owned and deleted by the dictionary
  ASSERT_TRUE(dict.FinishLoad());
  int last = dict.NumDawgs() - 1;
  EXPECT_THAT(dict.successors(0), testing::Not(testing::Contains(last)));
  EXPECT_TRUE(dict.successors(last).empty());
}

TEST_F(DictLoadTest, AmbigWordsFileIsNotTakenFromLanguageData) {
  Dict dict(&ccutil_);
  std::string target = dir_.Path("victim");
  std::string config = "output_ambig_words_file " + target + "\nstopper_debug_level 0\n";
  TFile file;
  file.Open(config.data(), config.size());
  testing::internal::CaptureStderr();
  // The same text is read twice and just the source differs: language data may not name this
  // output file, while the user may.
  ParamUtils::ReadParamsFromFp(SPC_NONE, &file, ccutil_.params(), ParamSource::kLanguageData);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Parameter output_ambig_words_file is not taken"));
  EXPECT_TRUE(dict.output_ambig_words_file.empty());
  TFile user;
  user.Open(config.data(), config.size());
  ParamUtils::ReadParamsFromFp(SPC_NONE, &user, ccutil_.params(), ParamSource::kUser);
  EXPECT_EQ(dict.output_ambig_words_file.value(), target);
}

TEST_F(DictLoadTest, GlobalCacheIsOneObject) {
  EXPECT_EQ(Dict::GlobalDawgCache(), Dict::GlobalDawgCache());
  Dict dict(&ccutil_);
  dict.SetupForLoad(Dict::GlobalDawgCache());
  // The cache was passed in, so the dictionary borrows it and must not delete it.
  EXPECT_FALSE(dict.owns_shared_cache);
  dict.Load("tst", &full_);
  dict.End();
  // Comes after End, since entries still in use have a count above 0.
  Dict::GlobalDawgCache()->PurgeUnusedDawgs();
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

// A language-data file written by the project's writers, read back the way
// an engine starts: the character set from the container, then the
// dictionary through the process-wide cache.
TEST(DictLanguageDataTest, WrittenLanguageDataLoadsAndAnswers) {
  ScopedTempDir dir;
  UNICHARSET source;
  FillCharset(&source);
  std::string set_text;
  ASSERT_TRUE(source.save_to_string(set_text));
  std::vector<char> set_bytes(set_text.begin(), set_text.end());
  std::vector<char> words = DawgBytes(*PackWords({"the", "of", "cat", "co-op"}, source));
  // A number dawg holds the class id where any digit may stand.
  Trie number_trie(DAWG_KIND_NUMBER, "tst", PERM_NUMBER, source.size(), 0);
  // One class id forms the whole word, so the automaton accepts any single digit without listing
  // all ten.
  WERD_CHOICE any_digit(&source);
  any_digit.append_unichar_id(kClassUnicharId, 1, 0.0f, 0.0f);
  ASSERT_TRUE(number_trie.add_word_to_dawg(any_digit));
  std::unique_ptr<SquishedDawg> number_dawg(number_trie.trie_to_dawg());
  std::vector<char> numbers = DawgBytes(*number_dawg);
  ZorvdataManager builder;
  builder.OverwriteEntry(ZORV_UNICHARSET, set_bytes.data(), static_cast<int>(set_bytes.size()));
  builder.OverwriteEntry(ZORV_LSTM_WORD_DAWG, words.data(), static_cast<int>(words.size()));
  builder.OverwriteEntry(ZORV_LSTM_NUMBER_DAWG, numbers.data(), static_cast<int>(numbers.size()));
  std::string path = dir.Path("tst.traineddata");
  ASSERT_TRUE(builder.SaveFile(path.c_str(), nullptr));

  CCUtil ccutil;
  ccutil.language = "tst";
  ccutil.data_path_prefix = dir.str() + "tst.";
  ZorvdataManager mgr;
  ASSERT_TRUE(mgr.Init(path.c_str()));
  TFile set_file;
  ASSERT_TRUE(mgr.GetComponent(ZORV_UNICHARSET, &set_file));
  // The automata store character ids, so the reloaded set must give each character the same id as
  // source did, or no lookup would match.
  ASSERT_TRUE(ccutil.unicharset.load_from_file(&set_file, false));
  // Must exist before LoadLSTM, which picks it up through the suffix set below.
  std::ofstream(dir.Path("tst.user-words")) << "zebra\n";
  Dict dict(&ccutil);
  dict.user_words_suffix = std::string("user-words");
  dict.SetupForLoad(Dict::GlobalDawgCache());
  dict.LoadLSTM("tst", &mgr);
  ASSERT_TRUE(dict.FinishLoad());
  const UNICHARSET &set = dict.getUnicharset();
  for (const char *w : {"the", "of", "cat", "co-op", "zebra"}) {
    EXPECT_NE(dict.valid_word(WERD_CHOICE(w, set)), 0) << w;
  }
  EXPECT_EQ(dict.valid_word(WERD_CHOICE("dog", set)), 0);
  // "7" was never added as such; it matches through the class id, and the result names the kind of
  // dawg that accepted it.
  EXPECT_EQ(dict.valid_word(WERD_CHOICE("7", set), true), PERM_NUMBER);
  // A second engine over the same file shares the cached automata.
  Dict other(&ccutil);
  ZorvdataManager again;
  // Records the path without reading the file. That again is still not loaded after LoadLSTM
  // proves that the cache supplied the automata.
  again.LoadFileLater(path.c_str());
  other.SetupForLoad(Dict::GlobalDawgCache());
  other.LoadLSTM("tst", &again);
  EXPECT_EQ(other.GetDawg(0), dict.GetDawg(0));
  EXPECT_FALSE(again.is_loaded());
  other.End();
  dict.End();
  Dict::GlobalDawgCache()->PurgeUnusedDawgs();
}

} // namespace
} // namespace zorvangel
