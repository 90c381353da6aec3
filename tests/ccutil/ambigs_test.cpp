#include "ambigs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "serialis.h"
#include "unicharset.h"

namespace zorvangel {
namespace {

// A small character set: the three special entries, then r n m a A ' t l
// at ids 3 to 10, with a and A each other's case.
class AmbigsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char *text : {"r", "n", "m", "a", "A", "'", "t", "l"}) {
      set_.unichar_insert(text);
      // As character-set files give it: an entry without a case partner is
      // its own other case.
      set_.set_other_case(set_.unichar_to_id(text), set_.unichar_to_id(text));
    }
    r_ = set_.unichar_to_id("r");
    n_ = set_.unichar_to_id("n");
    m_ = set_.unichar_to_id("m");
    a_ = set_.unichar_to_id("a");
    A_ = set_.unichar_to_id("A");
    apostrophe_ = set_.unichar_to_id("'");
    t_ = set_.unichar_to_id("t");
    set_.set_isalpha(a_, true);
    set_.set_islower(a_, true);
    set_.set_isalpha(A_, true);
    set_.set_isupper(A_, true);
    set_.set_other_case(a_, A_);
    set_.set_other_case(A_, a_);
    encoder_ = set_;
  }

  // Initialises the tables and loads text; returns what the loader said.
  bool Load(const std::string &text, int debug_level = 0, bool adaption = false) {
    ambigs_.InitUnicharAmbigs(set_, adaption);
    TFile file;
    EXPECT_TRUE(file.Open(text.data(), text.size()));
    return ambigs_.LoadUnicharAmbigs(encoder_, &file, debug_level, adaption, &set_);
  }

  // The rules of a table entry, in list order.
  static std::vector<const AmbigSpec *> Rules(const UnicharAmbigsVector &table, UNICHAR_ID id) {
    std::vector<const AmbigSpec *> rules;
    if (static_cast<size_t>(id) >= table.size() || table[id] == nullptr) {
      return rules;
    }
    AmbigSpec_IT it(table[id]);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      rules.push_back(it.data());
    }
    return rules;
  }

  static std::vector<UNICHAR_ID> Ids(const UNICHAR_ID *ids) {
    std::vector<UNICHAR_ID> result;
    for (int i = 0; i <= MAX_AMBIG_SIZE && ids[i] != INVALID_UNICHAR_ID; ++i) {
      result.push_back(ids[i]);
    }
    return result;
  }

  UNICHARSET set_;
  UNICHARSET encoder_;
  UnicharAmbigs ambigs_;
  UNICHAR_ID r_, n_, m_, a_, A_, apostrophe_, t_;
};

TEST_F(AmbigsTest, Version2RuleWithFragments) {
  ASSERT_TRUE(Load("v2\nrn m 0\n"));
  auto rules = Rules(ambigs_.dang_ambigs(), r_);
  ASSERT_EQ(rules.size(), 1u);
  const AmbigSpec *rule = rules[0];
  EXPECT_EQ(Ids(rule->wrong_ngram), (std::vector<UNICHAR_ID>{r_, n_}));
  EXPECT_EQ(rule->wrong_size, 2);
  EXPECT_EQ(rule->correct_id, m_);
  EXPECT_EQ(rule->type, DANGEROUS_AMBIG);
  UNICHAR_ID frag0 = set_.unichar_to_id("|m|0|2");
  UNICHAR_ID frag1 = set_.unichar_to_id("|m|1|2");
  ASSERT_NE(frag0, INVALID_UNICHAR_ID);
  ASSERT_NE(frag1, INVALID_UNICHAR_ID);
  EXPECT_EQ(Ids(rule->correct_fragments), (std::vector<UNICHAR_ID>{frag0, frag1}));
  EXPECT_TRUE(Rules(ambigs_.replace_ambigs(), r_).empty());
  // The tables keep the size they were given.
  EXPECT_EQ(ambigs_.dang_ambigs().size(), static_cast<size_t>(encoder_.size()));
}

TEST_F(AmbigsTest, ReplaceRuleAddsItsCorrectUnichar) {
  // The text is parsed against the encoder set, which knows the double
  // quote; the engine's set receives it.
  encoder_.unichar_insert("\"");
  ASSERT_FALSE(set_.contains_unichar("\""));
  ASSERT_TRUE(Load("v2\n'' \" 1\n"));
  auto rules = Rules(ambigs_.replace_ambigs(), apostrophe_);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_TRUE(set_.contains_unichar("\""));
  EXPECT_EQ(rules[0]->correct_id, set_.unichar_to_id("\""));
  EXPECT_EQ(rules[0]->type, REPLACE_AMBIG);
  EXPECT_TRUE(Rules(ambigs_.dang_ambigs(), apostrophe_).empty());
}

TEST_F(AmbigsTest, DuplicatesAreDroppedAndListsStaySorted) {
  ASSERT_TRUE(Load("v2\nrnn m 0\nrn m 0\nrn m 0\nr t 0\nrn mm 0\n"));
  auto rules = Rules(ambigs_.dang_ambigs(), r_);
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(Ids(rules[0]->wrong_ngram), (std::vector<UNICHAR_ID>{r_}));
  EXPECT_EQ(Ids(rules[1]->wrong_ngram), (std::vector<UNICHAR_ID>{r_, n_}));
  EXPECT_EQ(rules[1]->correct_id, m_);
  // Same wrong side: ordered by the correct fragments ("|m|..." before
  // "|mm|...", which were added later).
  EXPECT_EQ(Ids(rules[2]->wrong_ngram), (std::vector<UNICHAR_ID>{r_, n_}));
  EXPECT_EQ(rules[2]->correct_id, set_.unichar_to_id("mm"));
  EXPECT_TRUE(set_.get_isngram(rules[2]->correct_id));
  EXPECT_EQ(Ids(rules[3]->wrong_ngram), (std::vector<UNICHAR_ID>{r_, n_, n_}));
}

TEST_F(AmbigsTest, CaseAmbiguityKeepsItsOneToOneEntry) {
  ASSERT_TRUE(Load("v2\na A 2\nt l 2\nr n 0\n"));
  auto rules = Rules(ambigs_.dang_ambigs(), a_);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0]->type, CASE_AMBIG);
  ASSERT_NE(ambigs_.OneToOneDefiniteAmbigs(a_), nullptr);
  EXPECT_EQ(*ambigs_.OneToOneDefiniteAmbigs(a_), (UnicharIdVector{A_}));
  EXPECT_EQ(Rules(ambigs_.dang_ambigs(), t_)[0]->type, DEFINITE_AMBIG);
  EXPECT_EQ(*ambigs_.OneToOneDefiniteAmbigs(t_), (UnicharIdVector{set_.unichar_to_id("l")}));
  EXPECT_EQ(ambigs_.OneToOneDefiniteAmbigs(r_), nullptr);
  EXPECT_EQ(ambigs_.OneToOneDefiniteAmbigs(-1), nullptr);
  EXPECT_EQ(ambigs_.OneToOneDefiniteAmbigs(100000), nullptr);
}

TEST_F(AmbigsTest, Version2LinesThatAreSkipped) {
  struct Case {
    const char *line;
    const char *message; // at debug level 1; empty for a silent skip
  };
  const Case cases[] = {
      {"rn\tm 0", "Illegal ambiguity specification on line 2\n"},
      {"rn m", "Illegal ambiguity specification on line 2\n"},
      {"rn m 0 extra", "Illegal ambiguity specification on line 2\n"},
      {"rn m x", "Illegal ambiguity specification on line 2\n"},
      {"", "Illegal ambiguity specification on line 2\n"},
      {"rz m 0", ""}, // z is not in the set
      {"r z 0", ""},
      {"rrrrrrrrrrr m 0", "Too many unichars in ambiguity on line 2\n"},
      {"r nnnnnnnnnnn 0", "Too many unichars in ambiguity on line 2\n"},
  };
  for (const auto &c : cases) {
    UnicharAmbigs ambigs;
    ambigs.InitUnicharAmbigs(set_, false);
    std::string text = std::string("v2\n") + c.line + "\n";
    TFile file;
    ASSERT_TRUE(file.Open(text.data(), text.size()));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ambigs.LoadUnicharAmbigs(encoder_, &file, 1, false, &set_));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, std::string("Reading ambiguities\n") + c.message) << c.line;
    EXPECT_TRUE(Rules(ambigs.dang_ambigs(), r_).empty()) << c.line;
    EXPECT_TRUE(Rules(ambigs.replace_ambigs(), r_).empty()) << c.line;
  }
}

TEST_F(AmbigsTest, CountedForms) {
  // No version line: version 0, every rule dangerous; tabs separate too.
  ASSERT_TRUE(Load("2 r\tn  1 m\n"));
  auto rules = Rules(ambigs_.dang_ambigs(), r_);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(Ids(rules[0]->wrong_ngram), (std::vector<UNICHAR_ID>{r_, n_}));
  EXPECT_EQ(rules[0]->correct_id, m_);
  EXPECT_EQ(rules[0]->type, DANGEROUS_AMBIG);

  struct Case {
    const char *text;
    bool loaded; // a rule for r
    int type;
  };
  const Case cases[] = {
      {"v1\n2 r n 1 m\n", false, 0},  // version 1 needs its type
      {"v1\n2 r n 1 m 1\n", true, 1}, // a replace rule
      {"v\n1 r 1 t\n", true, 0},      // "v" alone is version 0
      {"v1\n2 r z 1 m 0\n", false, 0},  {"v1\n2 r n 2 m\n", false, 0},
      {"v1\n0 r 1 m 0\n", false, 0},    {"v1\nx r 1 m 0\n", false, 0},
      {"v1\n1 r 1 m x\n", false, 0},    {"v1\n11 r 1 m 0\n", false, 0},
      {"v1\r\n1 r 1 m 3\r\n", true, 3},
  };
  for (const auto &c : cases) {
    UNICHARSET set = encoder_;
    UnicharAmbigs ambigs;
    ambigs.InitUnicharAmbigs(set, false);
    TFile file;
    ASSERT_TRUE(file.Open(c.text, strlen(c.text)));
    ASSERT_TRUE(ambigs.LoadUnicharAmbigs(encoder_, &file, 0, false, &set));
    const UnicharAmbigsVector &table = c.type == 1 ? ambigs.replace_ambigs() : ambigs.dang_ambigs();
    auto found = Rules(table, r_);
    EXPECT_EQ(found.size(), c.loaded ? 1u : 0u) << c.text;
    if (c.loaded && !found.empty()) {
      EXPECT_EQ(found[0]->type, c.type) << c.text;
    }
  }
}

TEST_F(AmbigsTest, CountedFormMessages) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Load("11 r r r r r r r r r r r 1 m\n2 r z 1 m\n", 1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Reading ambiguities\n"
            "Too many unichars in ambiguity on line 1\n"
            "Illegal unichar z in ambiguity specification\n"
            "Illegal ambiguity specification on line 2\n");
}

TEST_F(AmbigsTest, AdaptionTables) {
  ASSERT_TRUE(Load("v2\nrn m 0\nt m 0\nr a 0\n", 0, true));
  ASSERT_NE(ambigs_.AmbigsForAdaption(r_), nullptr);
  // Descending ids, no repeats.
  EXPECT_EQ(*ambigs_.AmbigsForAdaption(r_), (UnicharIdVector{a_, m_}));
  EXPECT_EQ(*ambigs_.AmbigsForAdaption(n_), (UnicharIdVector{m_}));
  EXPECT_EQ(*ambigs_.AmbigsForAdaption(t_), (UnicharIdVector{m_}));
  ASSERT_NE(ambigs_.ReverseAmbigsForAdaption(m_), nullptr);
  EXPECT_EQ(*ambigs_.ReverseAmbigsForAdaption(m_), (UnicharIdVector{r_, n_, t_}));
  EXPECT_EQ(*ambigs_.ReverseAmbigsForAdaption(a_), (UnicharIdVector{r_}));
  EXPECT_EQ(ambigs_.AmbigsForAdaption(m_), nullptr);
}

// An engine whose first language fails loads the next into the same tables:
// a second initialisation starts from empty tables of the new set's size, and
// only the rules loaded after it are there.
TEST_F(AmbigsTest, InitialisingAgainDropsTheRulesLoadedBefore) {
  ASSERT_TRUE(Load("v2\nrn m 0\nt m 1\nr a 0\n", 0, true));
  ASSERT_FALSE(Rules(ambigs_.dang_ambigs(), r_).empty());
  ASSERT_NE(ambigs_.ReverseAmbigsForAdaption(m_), nullptr);
  ASSERT_TRUE(Load("v2\nt a 0\n", 0, true));
  const size_t size = static_cast<size_t>(set_.size());
  EXPECT_EQ(ambigs_.dang_ambigs().size(), size);
  EXPECT_EQ(ambigs_.replace_ambigs().size(), size);
  EXPECT_TRUE(Rules(ambigs_.dang_ambigs(), r_).empty());
  EXPECT_TRUE(Rules(ambigs_.replace_ambigs(), t_).empty());
  EXPECT_EQ(ambigs_.OneToOneDefiniteAmbigs(t_), nullptr);
  EXPECT_EQ(ambigs_.AmbigsForAdaption(r_), nullptr);
  EXPECT_EQ(ambigs_.ReverseAmbigsForAdaption(m_), nullptr);
  std::vector<const AmbigSpec *> rules = Rules(ambigs_.dang_ambigs(), t_);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0]->correct_id, a_);
  ASSERT_NE(ambigs_.AmbigsForAdaption(t_), nullptr);
  EXPECT_EQ(*ambigs_.AmbigsForAdaption(t_), (UnicharIdVector{a_}));
}

TEST_F(AmbigsTest, AdaptionIdsBeyondTheTablesHaveNoReverseEntry) {
  // The double quote is known to the encoder set only: loading adds it to
  // the engine's set beyond the size of the tables, and the adaption list of
  // r then holds an id that the reverse table has no entry for.
  encoder_.unichar_insert("\"");
  ASSERT_TRUE(Load("v2\nr \" 0\n", 0, true));
  UNICHAR_ID quote = set_.unichar_to_id("\"");
  ASSERT_GE(static_cast<size_t>(quote), ambigs_.dang_ambigs().size());
  ASSERT_NE(ambigs_.AmbigsForAdaption(r_), nullptr);
  EXPECT_EQ(*ambigs_.AmbigsForAdaption(r_), (UnicharIdVector{quote}));
  EXPECT_EQ(ambigs_.ReverseAmbigsForAdaption(quote), nullptr);
}

TEST_F(AmbigsTest, AdaptionRequestedWithoutAdaptionTablesIsIgnored) {
  ambigs_.InitUnicharAmbigs(set_, false);
  std::string text = "v2\nrn m 0\n";
  TFile file;
  ASSERT_TRUE(file.Open(text.data(), text.size()));
  ASSERT_TRUE(ambigs_.LoadUnicharAmbigs(encoder_, &file, 0, true, &set_));
  EXPECT_EQ(Rules(ambigs_.dang_ambigs(), r_).size(), 1u);
  EXPECT_EQ(ambigs_.AmbigsForAdaption(r_), nullptr);
}

TEST_F(AmbigsTest, DamagedFilesNeitherAbortNorLoad) {
  struct Case {
    const char *what;
    std::string text;
    bool loads;
    size_t rules; // for r
  };
  const Case cases[] = {
      {"empty", "", false, 0},
      {"zero byte first", std::string("\0v2\nrn m 0\n", 11), false, 0},
      {"zero byte inside a line", std::string("v2\nrn\0 m 0\n", 11), true, 0},
      {"line in pieces", "v2\n" + std::string(1500, 'r') + " m 0\n", true, 0},
      {"huge counts", "v1\n2147483647 r n 99999999999 m 0\n", true, 0},
      {"negative count", "v1\n-3 r 1 m 0\n", true, 0},
      {"binary", std::string("v2\n\xff\xfe\x01 \x80 1\n"), true, 0},
      // A version beyond int is still "2 and above".
      {"huge version", "v99999999999999\nrn m 0\n", true, 1},
  };
  for (const auto &c : cases) {
    UNICHARSET set = encoder_;
    UnicharAmbigs ambigs;
    ambigs.InitUnicharAmbigs(set, true);
    TFile file;
    if (!c.text.empty()) {
      ASSERT_TRUE(file.Open(c.text.data(), c.text.size()));
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ambigs.LoadUnicharAmbigs(encoder_, &file, 0, true, &set), c.loads) << c.what;
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.empty(), c.loads) << c.what << ": " << out;
    EXPECT_EQ(Rules(ambigs.dang_ambigs(), r_).size(), c.rules) << c.what;
    EXPECT_TRUE(Rules(ambigs.replace_ambigs(), r_).empty()) << c.what;
  }
}

TEST_F(AmbigsTest, ManyDistinctRulesStopBeforeTheSetsMapGrowsHuge) {
  // Each rule of ten wrong unichars adds its random ten-letter correct text
  // and ten fragments of it to the set: some 30 levels of 2 KB of its lookup
  // map for a line of 22 bytes. These 6,000 lines would make it pass 256 MB;
  // the load stops there, with a message, keeping the rules before.
  std::mt19937 rng(5);
  const char kLetters[] = "rnmatl";
  std::string text = "v2\n";
  std::string first;
  for (int i = 0; i < 6000; ++i) {
    std::string correct;
    for (int c = 0; c < MAX_AMBIG_SIZE; ++c) {
      correct += kLetters[rng() % 6];
    }
    if (i == 0) {
      first = correct;
    }
    text += std::string(MAX_AMBIG_SIZE, 'r') + " " + correct + " 0\n";
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Load(text));
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(out.rfind("Error: ambiguity on line ", 0), 0u) << out;
  EXPECT_NE(out.find(" takes the character set's lookup map past the limit of 256 MB\n"),
            std::string::npos)
      << out;
  const auto rules = Rules(ambigs_.dang_ambigs(), r_);
  EXPECT_GT(rules.size(), 2000u);
  EXPECT_LT(rules.size(), 6000u);
  // The map never passed its limit.
  EXPECT_TRUE(set_.map_has_room(0));
  const UNICHAR_ID first_id = set_.unichar_to_id(first.c_str());
  ASSERT_NE(first_id, INVALID_UNICHAR_ID);
  EXPECT_TRUE(std::any_of(rules.begin(), rules.end(), [first_id](const AmbigSpec *rule) {
    return rule->correct_id == first_id;
  }));
}

TEST_F(AmbigsTest, RulesOutsideTheTablesOrTheSetAreSkipped) {
  // The tables are sized to a smaller set than the one parsing the text: a
  // rule starting with a unichar beyond them must not index past them.
  UNICHARSET small;
  small.unichar_insert("r");
  UnicharAmbigs ambigs;
  ambigs.InitUnicharAmbigs(small, false);
  std::string text = "v2\nm r 0\nn r 2\n";
  TFile file;
  ASSERT_TRUE(file.Open(text.data(), text.size()));
  EXPECT_TRUE(ambigs.LoadUnicharAmbigs(encoder_, &file, 0, false, &set_));
  for (const auto *list : ambigs.dang_ambigs()) {
    EXPECT_EQ(list, nullptr);
  }

  // A correct side too long to be one unichar would get an invalid id and a
  // placeholder entry: the rule is skipped and the set left alone.
  std::string long_correct =
      "v2\nr " + std::string(31, 'm') + " 0\nrn " + std::string(26, 'm') + " 0\n";
  int size_before = set_.size();
  ASSERT_TRUE(Load(long_correct));
  EXPECT_EQ(set_.size(), size_before);
  EXPECT_TRUE(Rules(ambigs_.dang_ambigs(), r_).empty());
}

TEST_F(AmbigsTest, DebugPrintOfTheTables) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Load("v2\nrn m 0\n", 2));
  std::string out = testing::internal::GetCapturedStderr();
  std::string fragments = std::to_string(set_.unichar_to_id("|m|0|2")) + " " +
                          std::to_string(set_.unichar_to_id("|m|1|2")) + " ";
  EXPECT_NE(out.find("Dangerous Ambiguities for " + set_.debug_str(r_) + ":\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("wrong_ngram:r n ( " + std::to_string(r_) + " " + std::to_string(n_) + " )\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("correct_fragments:|m|0|2 |m|1|2 ( " + fragments + ")\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("Replaceable"), std::string::npos);
}

TEST_F(AmbigsTest, UniversalRulesLoadIntoTheTables) {
  for (const char *text : {"i",
                           "c",
                           "d",
                           "e",
                           "o",
                           "x",
                           "E",
                           "Y",
                           "T",
                           "b",
                           "c",
                           "u",
                           "J",
                           "q",
                           "`",
                           "\xE2\x80\x98",
                           "\xE2\x80\x99",
                           ",",
                           "\"",
                           "\xE2\x80\x9C",
                           "\xE2\x80\x9E"}) {
    set_.unichar_insert(text);
  }
  encoder_ = set_;
  ambigs_.InitUnicharAmbigs(set_, false);
  ambigs_.LoadUniversal(encoder_, &set_);

  auto has_rule = [&](const UnicharAmbigsVector &table, const char *wrong, const char *correct) {
    std::vector<UNICHAR_ID> ids;
    EXPECT_TRUE(encoder_.encode_string(wrong, true, &ids, nullptr, nullptr)) << wrong;
    for (const AmbigSpec *rule : Rules(table, ids[0])) {
      if (Ids(rule->wrong_ngram) == ids && rule->correct_id == set_.unichar_to_id(correct)) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has_rule(ambigs_.dang_ambigs(), "rn", "m"));
  EXPECT_TRUE(has_rule(ambigs_.dang_ambigs(), "m", "rn"));
  EXPECT_TRUE(has_rule(ambigs_.dang_ambigs(), "cl", "d"));
  EXPECT_TRUE(has_rule(ambigs_.replace_ambigs(), "''", "\""));
  EXPECT_TRUE(has_rule(ambigs_.replace_ambigs(), "`\xE2\x80\x99", "\""));
  EXPECT_TRUE(has_rule(ambigs_.replace_ambigs(), "\xE2\x80\x98\xE2\x80\x98", "\xE2\x80\x9C"));
  EXPECT_TRUE(has_rule(ambigs_.replace_ambigs(), ",,", "\xE2\x80\x9E"));
  EXPECT_TRUE(has_rule(ambigs_.replace_ambigs(), "cuJ", "qu"));
  // Rules whose unichars the set lacks (accented letters here) are skipped.
  EXPECT_FALSE(set_.contains_unichar("\xC3\xB3"));

  // Every line of the built-in list parses once its characters are known.
  UNICHARSET full;
  std::string list = kUniversalAmbigsFile;
  size_t start = list.find('\n') + 1;
  int lines = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    std::string line = list.substr(start, end - start);
    std::vector<std::string> fields;
    size_t pos = 0;
    for (size_t space; (space = line.find(' ', pos)) != std::string::npos; pos = space + 1) {
      fields.push_back(line.substr(pos, space - pos));
    }
    fields.push_back(line.substr(pos));
    ASSERT_EQ(fields.size(), 3u) << line;
    for (int side = 0; side < 2; ++side) {
      for (size_t i = 0; i < fields[side].size();) {
        int step = UNICHAR::utf8_step(fields[side].c_str() + i);
        ASSERT_GT(step, 0) << line;
        full.unichar_insert(fields[side].substr(i, step).c_str());
        i += step;
      }
    }
    EXPECT_TRUE(fields[2] == "0" || fields[2] == "1") << line;
    ++lines;
    start = end + 1;
  }
  UNICHARSET full_encoder = full;
  UnicharAmbigs all;
  all.InitUnicharAmbigs(full, false);
  std::string text = kUniversalAmbigsFile;
  TFile file;
  ASSERT_TRUE(file.Open(text.data(), text.size()));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(all.LoadUnicharAmbigs(full_encoder, &file, 1, false, &full));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Reading ambiguities\n");
  int loaded = 0;
  for (const auto *table : {&all.dang_ambigs(), &all.replace_ambigs()}) {
    for (const auto *list : *table) {
      loaded += list == nullptr ? 0 : list->length();
    }
  }
  EXPECT_EQ(loaded, lines);
}

} // namespace
} // namespace zorvangel
