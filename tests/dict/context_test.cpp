// Letter test, word validity, case, hyphenation and the word-level checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "dict.h"
#include "dict_fixtures.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// Exercises the dictionary's letter test and the word checks built on it, with small automata
// packed in memory. Tests describe words as text or as id sequences, put the packed bytes in a
// container and load a new dictionary over it. Letters are then fed one by one, the updated
// positions of one step becoming the active positions of the next, or whole words go to the
// validity, case and punctuation checks. The character set is shared by the packed automata, the
// dictionary and the test words, so their ids agree.
class WordCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    FillCharset(&ccutil_.unicharset);
    ccutil_.language = "tst";
    set_ = &ccutil_.unicharset;
  }

  UNICHAR_ID Id(const char *text) const { return set_->unichar_to_id(text); }

  // A packed automaton of id sequences.
  std::vector<char> Ids(const std::vector<std::vector<UNICHAR_ID>> &words, DawgKind kind,
                        int permuter) {
    // The trie is built from ids and not from text, so that kClassUnicharId can stand in a
    // sequence where no single character would do.
    Trie trie(kind, "tst", permuter, set_->size(), 0);
    for (const auto &ids : words) {
      WERD_CHOICE w(set_);
      for (UNICHAR_ID id : ids) {
        w.append_unichar_id(id, 1, 0.0f, 0.0f);
      }
      trie.add_word_to_dawg(w);
    }
    // The packed form is a separate object owned here; only its bytes leave the method.
    std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
    return DawgBytes(*dawg);
  }

  // Loads a dictionary over a container of the given components.
  // With `patterns`, a user patterns file of those lines.
  void Load(const std::vector<std::pair<ZorvdataType, std::vector<char>>> &parts,
            const char *patterns = nullptr) {
    // The container is filled before the dictionary is made, because Load reads its components
    // from it.
    MakeContainer(&mgr_, "mem", parts);
    // A new dictionary replaces the old one, so a test may call this more than once and learnt
    // words do not carry over.
    dict_ = std::make_unique<Dict>(&ccutil_);
    if (patterns != nullptr) {
      std::string path = dir_.Path("patterns");
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the dictionary reads it. The path must also be set before Load.
      std::ofstream(path) << patterns;
      dict_->user_patterns_file = path;
    }
    dict_->SetupForLoad(nullptr);
    dict_->Load("tst", &mgr_);
    dict_->FinishLoad();
  }

  // Punctuation patterns: a bare word and a word between parentheses.
  std::vector<char> ParenPunc() {
    // kClassUnicharId marks the place of the word inside a pattern, so the second sequence reads
    // as an opening parenthesis, a word, a closing parenthesis.
    return Ids({{kClassUnicharId}, {Id("("), kClassUnicharId, Id(")")}}, DAWG_KIND_PUNCTUATION,
               PERM_PUNCTUATION);
  }

  WERD_CHOICE W(const char *text) const { return Word(text, *set_); }

  // Members are destroyed in reverse order, so the dictionary goes before the container and before
  // the CCUtil it was given a pointer to. set_ points into ccutil_ and owns nothing.
  CCUtil ccutil_;
  UNICHARSET *set_ = nullptr;
  ZorvdataManager mgr_;
  std::unique_ptr<Dict> dict_;
  ScopedTempDir dir_;
};

TEST_F(WordCheckTest, ClassIdAndInvalidIdAreRejectedWithoutTouchingTheLists) {
  Load({{ZORV_WORD_DAWG, DawgBytes(*PackWords({"cat"}, *set_))}});
  DawgPositionVector active;
  DawgPositionVector updated;
  dict_->default_dawgs(&active, false);
  // A made-up position that no step would produce; finding the list still at size one shows that a
  // refused id leaves it alone.
  updated.push_back(DawgPosition(5, 5, 5, 5, true));
  DawgArgs args(&active, &updated, PERM_SYSTEM_DICT);
  EXPECT_EQ(dict_->def_letter_is_okay(&args, *set_, kClassUnicharId, false), 0);
  EXPECT_EQ(args.permuter, 0);
  EXPECT_EQ(updated.size(), 1u);
  // The first refusal set the code to 0, so it is put back to let the second refusal show the same
  // reset.
  args.permuter = PERM_SYSTEM_DICT;
  EXPECT_EQ(dict_->def_letter_is_okay(&args, *set_, INVALID_UNICHAR_ID, true), 0);
  EXPECT_EQ(args.permuter, 0);
  EXPECT_EQ(updated.size(), 1u);
}

TEST_F(WordCheckTest, StartPositionsWithAndWithoutPunctuation) {
  std::vector<char> words = DawgBytes(*PackWords({"cat"}, *set_));
  std::vector<char> number = Ids({{kClassUnicharId}}, DAWG_KIND_NUMBER, PERM_NUMBER);
  {
    Load({{ZORV_WORD_DAWG, words}, {ZORV_NUMBER_DAWG, number}});
    DawgPositionVector start;
    dict_->default_dawgs(&start, false);
    // With no punctuation dawg, each dawg starts on its own: 0 is the word dawg, 1 the number dawg
    // and 2 the document words. The -1 says that no punctuation dawg is involved.
    EXPECT_THAT(start, testing::ElementsAre(DawgPosition(0, NO_EDGE, -1, NO_EDGE, false),
                                            DawgPosition(1, NO_EDGE, -1, NO_EDGE, false),
                                            DawgPosition(2, NO_EDGE, -1, NO_EDGE, false)));
  }
  {
    Load({{ZORV_PUNC_DAWG, ParenPunc()}, {ZORV_WORD_DAWG, words}, {ZORV_NUMBER_DAWG, number}});
    DawgPositionVector start;
    dict_->default_dawgs(&start, false);
    // Word and number dawgs are entered only through the punctuation dawg;
    // the document words (a word dawg too) likewise.
    EXPECT_THAT(start, testing::ElementsAre(DawgPosition(-1, NO_EDGE, 0, NO_EDGE, false)));
  }
  {
    // A pattern dawg always starts directly, unless left out.
    std::string patterns = dir_.Path("p");
    std::ofstream(patterns) << "\\d\\d\n";
    // The punctuation dawg takes number 0 and the user patterns number 1, which the expected
    // positions below rely on.
    MakeContainer(&mgr_, "mem", {{ZORV_PUNC_DAWG, ParenPunc()}});
    dict_ = std::make_unique<Dict>(&ccutil_);
    dict_->user_patterns_file = patterns;
    dict_->SetupForLoad(nullptr);
    dict_->Load("tst", &mgr_);
    dict_->FinishLoad();
    DawgPositionVector with;
    dict_->default_dawgs(&with, false);
    EXPECT_THAT(with, testing::Contains(DawgPosition(1, NO_EDGE, -1, NO_EDGE, false)));
    DawgPositionVector without;
    // The second argument leaves the pattern dawgs out, so only the punctuation start remains.
    dict_->default_dawgs(&without, true);
    EXPECT_THAT(without, testing::ElementsAre(DawgPosition(-1, NO_EDGE, 0, NO_EDGE, false)));
    // The pattern asks for two digits: 42 fits, while 4a fails at its second character.
    EXPECT_EQ(dict_->valid_word(W("42")), PERM_USER_PATTERN);
    EXPECT_EQ(dict_->valid_word(W("4a")), 0);
  }
}

TEST_F(WordCheckTest, WordBetweenParenthesesWalksPunctuationAndWord) {
  Load({{ZORV_PUNC_DAWG, ParenPunc()}, {ZORV_WORD_DAWG, DawgBytes(*PackWords({"cat"}, *set_))}});
  DawgPositionVector lists[2];
  dict_->init_active_dawgs(&lists[0], false);
  DawgArgs args(&lists[0], &lists[1], PERM_NONE);
  // The swap exchanges the two list pointers, so the positions just written are the active ones
  // for the next letter and the old list is reused for output. The permuter stays in args from
  // step to step.
  auto step = [&](const char *ch, bool end) {
    int result = dict_->def_letter_is_okay(&args, *set_, Id(ch), end);
    std::swap(args.active_positions, args.updated_positions);
    return result;
  };
  // After the parenthesis no word has begun, so the code is punctuation only and each position
  // still has dawg number -1.
  EXPECT_EQ(step("(", false), PERM_PUNCTUATION);
  for (const DawgPosition &pos : *args.active_positions) {
    EXPECT_EQ(pos.dawg_number, -1);
  }
  // The first letter enters the word dawg through the pattern's word slot, which raises the code
  // to the system dictionary's.
  EXPECT_EQ(step("c", false), PERM_SYSTEM_DICT);
  EXPECT_EQ(step("a", false), PERM_SYSTEM_DICT);
  EXPECT_EQ(step("t", false), PERM_SYSTEM_DICT);
  EXPECT_EQ(step(")", true), PERM_SYSTEM_DICT);
  EXPECT_TRUE(args.word_can_end);
  // step has already swapped the lists, so the positions after the closing parenthesis are in
  // active_positions.
  EXPECT_TRUE(args.active_positions->at(0).returned_to_punc);
  EXPECT_EQ(dict_->valid_word(W("(cat)")), PERM_SYSTEM_DICT);
  EXPECT_EQ(dict_->valid_word(W("cat")), PERM_SYSTEM_DICT);
  // The first word lacks the closing mark the pattern needs; the second closes after "ca", which
  // is only a prefix of the stored word.
  EXPECT_EQ(dict_->valid_word(W("(cat")), 0);
  EXPECT_EQ(dict_->valid_word(W("(ca)")), 0);
  EXPECT_EQ(dict_->valid_word(W("")), 0);
}

TEST_F(WordCheckTest, NumberDawgMatchesAnyDigitButCountsOnlyWhenAllowed) {
  // Four class ids make a pattern for exactly four digits, so 1984 and 2025 match without being
  // stored, 198 is too short and 19a4 has a letter in a digit's place.
  std::vector<UNICHAR_ID> four(4, kClassUnicharId);
  Load({{ZORV_NUMBER_DAWG, Ids({four}, DAWG_KIND_NUMBER, PERM_NUMBER)}});
  for (const char *n : {"1984", "2025"}) {
    EXPECT_EQ(dict_->valid_word(W(n), true), PERM_NUMBER) << n;
    EXPECT_EQ(dict_->valid_word(W(n), false), 0) << n;
  }
  EXPECT_EQ(dict_->valid_word(W("198"), true), 0);
  EXPECT_EQ(dict_->valid_word(W("19a4"), true), 0);
}

TEST_F(WordCheckTest, HigherCodeWinsAndCompoundStays) {
  Load({{ZORV_WORD_DAWG, DawgBytes(*PackWords({"the", "of"}, *set_))},
        {ZORV_FREQ_DAWG, DawgBytes(*PackWords({"the"}, *set_))}});
  // The word is in both dawgs and gets the frequent-word code, while "of" is only in the word
  // dawg.
  EXPECT_EQ(dict_->valid_word(W("the")), PERM_FREQ_DICT);
  EXPECT_EQ(dict_->valid_word(W("of")), PERM_SYSTEM_DICT);
  // A punctuation-only step never overwrites a dictionary code; a compound
  // keeps its code while letters are accepted.
  DawgPositionVector a;
  DawgPositionVector b;
  dict_->default_dawgs(&a, false);
  DawgArgs args(&a, &b, PERM_COMPOUND);
  // The lists are not swapped, so both calls start from the same positions: "o" begins "of" and
  // keeps the compound code, "q" begins no stored word and gives 0.
  EXPECT_EQ(dict_->def_letter_is_okay(&args, *set_, Id("o"), false), PERM_COMPOUND);
  EXPECT_EQ(dict_->def_letter_is_okay(&args, *set_, Id("q"), false), 0);
}

// The letter bound against the letter test itself: on random dawgs, from
// every set of positions a random walk reaches, an id the bound refuses
// must fail the test at either word end. Sets with more than the bound's
// ids check that the ids beyond it are always tested. Other words go into
// the document trie, so that walks run through an unpacked trie, and the
// later seeds add a user patterns trie.
TEST_F(WordCheckTest, LetterBoundRefusesOnlyLettersTheTestRejects) {
  for (int extra : {0, 300}) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(testing::Message() << "extra ids " << extra << " seed " << seed);
      // Inserting a character twice keeps the first.
      for (int i = 0; i < extra; ++i) {
        set_->unichar_insert(("x" + std::to_string(i)).c_str());
      }
      // The seed fixes the generator, and the trace message names it, so a failing case can be run
      // again.
      std::mt19937 rng(seed);
      const int size = set_->size();
      auto pick = [&](const char *chars) {
        std::string s(1, chars[rng() % strlen(chars)]);
        return Id(s.c_str());
      };
      const char *letters = "abcdeABCDEst";
      const char *punc = "().,-'?/!:;\"";
      auto random_ids = [&](int min_length, int max_length, double digit, double high) {
        std::vector<UNICHAR_ID> ids;
        // Both ends are included: for 1 and 6 the remainder runs from 0 to 5 and the length from 1
        // to 6.
        int length = min_length + static_cast<int>(rng() % (max_length - min_length + 1));
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int k = 0; k < length; ++k) {
          double r = u(rng);
          if (r < digit) {
            ids.push_back(pick("0123456789"));
          } else if (r < digit + high && extra > 0) {
            // Picks one of the last twenty ids, size - 20 to size - 1. Without extra ids this
            // share falls to punctuation: with digit 0.05 and high 0.1, punctuation gets 0.2 in
            // place of 0.1, and letters keep 0.75 either way.
            ids.push_back(size - 1 - static_cast<int>(rng() % 20));
          } else if (r < digit + high + 0.1) {
            ids.push_back(pick(punc));
          } else {
            ids.push_back(pick(letters));
          }
        }
        return ids;
      };
      std::vector<std::vector<UNICHAR_ID>> words;
      std::vector<std::vector<UNICHAR_ID>> numbers;
      std::vector<std::vector<UNICHAR_ID>> puncs = {{kClassUnicharId},
                                                    {Id("("), kClassUnicharId, Id(")")},
                                                    {Id("\""), kClassUnicharId, Id("\"")}};
      for (int i = 0; i < 150; ++i) {
        words.push_back(random_ids(1, 6, 0.05, 0.1));
      }
      for (int i = 0; i < 20; ++i) {
        std::vector<UNICHAR_ID> n = random_ids(1, 4, 0.0, 0.0);
        for (UNICHAR_ID &id : n) {
          // About two thirds of the ids become the digit class, so the number dawg mixes class
          // edges with literal ones.
          if (rng() % 3 != 0) {
            id = kClassUnicharId;
          }
        }
        numbers.push_back(n);
      }
      for (int i = 0; i < 12; ++i) {
        std::vector<UNICHAR_ID> p = random_ids(0, 2, 0.0, 0.0);
        // Adding 1 to the size lets the word slot land at the end as well; an empty sequence
        // becomes the bare word pattern. The loop below turns the other ids into punctuation and
        // leaves the slot alone.
        p.insert(p.begin() + rng() % (p.size() + 1), kClassUnicharId);
        for (UNICHAR_ID &id : p) {
          if (id != kClassUnicharId) {
            id = pick(punc);
          }
        }
        puncs.push_back(p);
      }
      Load({{ZORV_PUNC_DAWG, Ids(puncs, DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION)},
            {ZORV_WORD_DAWG, Ids(words, DAWG_KIND_WORD, PERM_SYSTEM_DICT)},
            {ZORV_NUMBER_DAWG, Ids(numbers, DAWG_KIND_NUMBER, PERM_NUMBER)}},
           seed > 2 ? "\\d\\d\\d\n(\\d)\na\\a\\d\n" : nullptr);
      // These words are added after Load, because the document trie belongs to the dictionary that
      // Load has just created.
      for (int i = 0; i < 150; ++i) {
        std::vector<UNICHAR_ID> ids = random_ids(1, 6, 0.05, 0.1);
        WERD_CHOICE w(set_);
        for (UNICHAR_ID id : ids) {
          w.append_unichar_id(id, 1, 0.0f, 0.0f);
        }
        dict_->document_trie->add_word_to_dawg(w);
      }

      // The patterns add their class ids to the set.
      const int loaded_size = set_->size();
      DawgPositionVector start;
      dict_->default_dawgs(&start, false);
      NodeChildVector children;
      int known = 0;
      int refused = 0;
      int digit_sets = 0;
      int trie_sets = 0;
      int pattern_sets = 0;
      // Each walk starts afresh and takes at most eight letters, stopping early when no id is
      // accepted.
      for (int walk = 0; walk < 100; ++walk) {
        DawgPositionVector active = start;
        int permuter = PERM_NONE;
        for (int depth = 0; depth < 8; ++depth) {
          LetterBound bound;
          dict_->BoundLetters(active, &children, &bound);
          known += bound.known;
          digit_sets += bound.any_digit;
          for (const DawgPosition &pos : active) {
            const Dawg *dawg = pos.dawg_number >= 0 ? dict_->GetDawg(pos.dawg_number) : nullptr;
            // NO_EDGE marks a position that has not yet entered its dawg, so only positions
            // reached by at least one letter inside it are counted.
            if (dawg != nullptr && pos.dawg_edge != NO_EDGE) {
              trie_sets += dawg == dict_->document_trie && bound.known;
              pattern_sets += dawg->type() == DAWG_KIND_PATTERN;
            }
          }
          // loaded_size is the first id past the set. The bound must let it and the invalid id
          // through, since only the letter test decides about them.
          EXPECT_TRUE(bound.MayAccept(*set_, loaded_size));
          EXPECT_TRUE(bound.MayAccept(*set_, INVALID_UNICHAR_ID));
          std::vector<std::pair<UNICHAR_ID, DawgPositionVector>> passed;
          for (UNICHAR_ID id = 0; id < loaded_size; ++id) {
            for (bool word_end : {false, true}) {
              // Each trial gets its own output list and a copy of the permuter, so that trying
              // every id does not disturb the state of the walk.
              DawgPositionVector updated;
              DawgArgs args(&active, &updated, permuter);
              int result = dict_->def_letter_is_okay(&args, *set_, id, word_end);
              // The check runs one way only: a refusal by the bound must be a refusal by the test,
              // but the bound may let through an id that the test then rejects.
              if (!bound.MayAccept(*set_, id)) {
                ++refused;
                ASSERT_EQ(result, PERM_NONE) << "id " << set_->debug_str(id) << " depth " << depth;
              }
              if (id >= LetterBound::kIds) {
                EXPECT_TRUE(bound.MayAccept(*set_, id));
              }
              // The walk goes on after this letter, so only a pass that does not end the word
              // counts as a possible next step.
              if (result != PERM_NONE && !word_end) {
                passed.emplace_back(id, updated);
              }
            }
          }
          if (passed.empty()) {
            break;
          }
          const auto &next = passed[rng() % passed.size()];
          DawgPositionVector updated;
          DawgArgs args(&active, &updated, permuter);
          // The chosen letter is run again from the walk's own state, this time keeping its
          // permuter and its positions for the next depth.
          permuter = dict_->def_letter_is_okay(&args, *set_, next.first, false);
          active = updated;
        }
      }
      // The walks reach bounded sets, refuse letters and take digits by class.
      EXPECT_GT(known, 100);
      // These minimum counts keep the test from passing on walks where the bound refused nothing
      // or was not known.
      EXPECT_GT(refused, 1000);
      EXPECT_GT(digit_sets, 0);
      // They run inside the document trie, and inside the patterns where
      // those are loaded.
      EXPECT_GT(trie_sets, 100);
      // An equality, so seeds 1 and 2 must also meet no pattern dawg at all.
      EXPECT_EQ(pattern_sets > 0, seed > 2);
    }
  }
}

// The bound stands for the plain letter test only: with another test in
// its place, or the dictionary's tracing on, every letter is tested.
TEST_F(WordCheckTest, LetterBoundOnlyForThePlainQuietTest) {
  Load({{ZORV_PUNC_DAWG, ParenPunc()}, {ZORV_WORD_DAWG, DawgBytes(*PackWords({"cat"}, *set_))}});
  DawgPositionVector start;
  DawgPositionVector after_c;
  dict_->default_dawgs(&start, false);
  DawgArgs args(&start, &after_c, PERM_NONE);
  // This call also fills after_c. Past the "c" of "cat" only "a" can follow, so the bound has
  // something to refuse.
  ASSERT_NE(dict_->def_letter_is_okay(&args, *set_, Id("c"), false), PERM_NONE);
  NodeChildVector children;
  LetterBound bound;
  dict_->BoundLetters(after_c, &children, &bound);
  ASSERT_TRUE(bound.known);
  EXPECT_TRUE(bound.MayAccept(*set_, Id("a")));
  EXPECT_FALSE(bound.MayAccept(*set_, Id("b")));

  dict_->dawg_debug_level.set_value(1);
  dict_->BoundLetters(after_c, &children, &bound);
  // The same bound object is reused and was known a moment ago, so false here shows that
  // BoundLetters resets it.
  EXPECT_FALSE(bound.known);
  EXPECT_TRUE(bound.MayAccept(*set_, Id("b")));
  // Tracing goes off again so that the next check depends on the replaced letter test alone.
  dict_->dawg_debug_level.set_value(0);

  // Only compared, never called.
  dict_->letter_test = nullptr;
  dict_->BoundLetters(after_c, &children, &bound);
  EXPECT_FALSE(bound.known);
  EXPECT_TRUE(bound.MayAccept(*set_, Id("b")));
}

// The word must be all capitals, all lower case or a capital followed by lower case, and the table
// adds the edge cases: a lone small letter fails but an empty word passes, and a digit passes
// after a capital in A1 but fails after a small letter in Ab1.
TEST_F(WordCheckTest, CaseOk) {
  struct Case {
    const char *word;
    int ok;
  } cases[] = {{"Hello", 1}, {"HELLO", 1}, {"hello", 1}, {"A1", 1}, {"x", 0},
               {"hEllo", 0}, {"", 1},      {"x-", 0},    {"1a", 0}, {"ABc", 0},
               {"a.", 0},    {"Ab1", 0},   {"(Hi)", 1},  {"12", 1}};
  // No component is loaded, so the results come from the characters and not from any word list.
  Load({});
  for (const Case &c : cases) {
    EXPECT_EQ(dict_->case_ok(W(c.word)), c.ok) << c.word;
  }
}

TEST_F(WordCheckTest, HyphenStateAcrossALineEnd) {
  Load({{ZORV_WORD_DAWG, DawgBytes(*PackWords({"coop", "co"}, *set_))}});
  Dict &dict = *dict_;
  // True says that the coming word is the last on its line, which is what lets its final hyphen
  // count as a line hyphen.
  dict.reset_hyphen_vars(true);
  WERD_CHOICE first = W("co-");
  first.set_rating(5.0f);
  EXPECT_TRUE(dict.ends_with_line_hyphen(first));
  // A hyphen alone has no first part to carry over.
  EXPECT_FALSE(dict.ends_with_line_hyphen(W("-")));
  DawgPositionVector positions;
  dict.init_active_dawgs(&positions, false);
  // The positions after "co".
  DawgPositionVector after;
  DawgArgs args(&positions, &after, PERM_NONE);
  dict.def_letter_is_okay(&args, *set_, Id("c"), false);
  // The swap makes the positions after "c" the input for "o", so the positions after "co" end up
  // in args.updated_positions and are held with the word.
  std::swap(args.active_positions, args.updated_positions);
  dict.def_letter_is_okay(&args, *set_, Id("o"), false);
  dict.set_hyphen_word(first, *args.updated_positions);
  ASSERT_TRUE(dict.has_hyphen_word());
  // Two characters are held from "co-": the hyphen itself is dropped.
  EXPECT_EQ(dict.held_hyphen_word->length(), 2u);
  // A worse candidate does not replace the held one.
  WERD_CHOICE worse = W("ca-");
  worse.set_rating(9.0f);
  // A lower rating is better, so 9 does not displace 5. The second letter tells the two apart, as
  // "ca-" would have left an "a" there.
  dict.set_hyphen_word(worse, DawgPositionVector());
  EXPECT_EQ(dict.held_hyphen_word->unichar_id(1), Id("o"));
  EXPECT_FALSE(dict.continues_hyphen_word()); // still on the same line
  dict.reset_hyphen_vars(false);              // the first word of the next line
  ASSERT_TRUE(dict.continues_hyphen_word());
  EXPECT_EQ(dict.hyphen_prefix_length(), 2);
  // The held "co" and "op" together make the stored "coop", although "op" alone is no word.
  EXPECT_EQ(dict.valid_word(W("op")), PERM_SYSTEM_DICT);
  EXPECT_EQ(dict.valid_word(W("x")), 0);
  // Nothing is learnt while a first part is held.
  dict.add_document_word(W("zebra"));
  // The held part serves the first word of the next line only, so "op" is refused after this call.
  // "zebra" can be checked only now, since before it would have been tried as "cozebra".
  dict.reset_hyphen_vars(false); // any later call drops it
  EXPECT_FALSE(dict.has_hyphen_word());
  EXPECT_EQ(dict.valid_word(W("op")), 0);
  EXPECT_EQ(dict.valid_word(W("zebra")), 0);
  // reset(true) drops a held word too.
  dict.reset_hyphen_vars(true);
  dict.set_hyphen_word(first, DawgPositionVector());
  dict.reset_hyphen_vars(true);
  EXPECT_FALSE(dict.has_hyphen_word());
}

TEST_F(WordCheckTest, ValidPunctuation) {
  Load({{ZORV_PUNC_DAWG, ParenPunc()}});
  // The letters and the digit shrink to one word slot, so the word is matched as a parenthesis, a
  // word and a parenthesis.
  EXPECT_EQ(dict_->valid_punctuation(W("(ab1)")), 1);
  EXPECT_EQ(dict_->valid_punctuation(W("word")), 1);
  EXPECT_EQ(dict_->valid_punctuation(W("(ab")), 0);
  EXPECT_EQ(dict_->valid_punctuation(W("a\\b")), 0); // neither punctuation nor letter
  EXPECT_EQ(dict_->valid_punctuation(W("")), 0);
  // Built by hand, because the invalid id has no text that W could turn into it.
  WERD_CHOICE bad(set_);
  bad.append_unichar_id(INVALID_UNICHAR_ID, 1, 0, 0);
  EXPECT_EQ(dict_->valid_punctuation(bad), 0);
}

TEST_F(WordCheckTest, ValidBigram) {
  {
    // With no bigram dawg loaded, an ordinary pair is refused.
    Load({});
    EXPECT_FALSE(dict_->valid_bigram(W("the"), W("cat")));
  }
  // Digits are stored as question marks, so one entry covers 2nd, 7nd and the like.
  Load({{ZORV_BIGRAM_DAWG, DawgBytes(*PackWords({"?nd place", "of the"}, *set_))}});
  // A single punctuation mark is accepted beside any word here, on either side, but the row of
  // three dots below is not.
  EXPECT_TRUE(dict_->valid_bigram(W(","), W("anything")));
  EXPECT_FALSE(dict_->valid_bigram(W("..."), W("the")));
  EXPECT_TRUE(dict_->valid_bigram(W("the"), W("-")));
  EXPECT_TRUE(dict_->valid_bigram(W("2nd"), W("place")));
  // The digit becomes a question mark and the comma is stripped, which leaves the stored pair "?nd
  // place".
  EXPECT_TRUE(dict_->valid_bigram(W("7nd"), W("place,")));
  EXPECT_TRUE(dict_->valid_bigram(W("(of"), W("the)")));
  // Order matters: only "of the" is stored.
  EXPECT_FALSE(dict_->valid_bigram(W("the"), W("of")));
}

TEST_F(WordCheckTest, AbsoluteGarbage) {
  Load({});
  EXPECT_FALSE(dict_->absolute_garbage(W("((((((((("), *set_));
  // Five letters and digits out of ten characters are enough, while four out of ten in the next
  // word are not. The parentheses above contain none and still pass, because the word is shorter
  // than ten.
  EXPECT_FALSE(dict_->absolute_garbage(W(".....abc12"), *set_));
  EXPECT_TRUE(dict_->absolute_garbage(W("......abc1"), *set_));
}

TEST_F(WordCheckTest, AdjustWordFactors) {
  // The punctuation check needs a pattern dawg: the bare word pattern accepts "ab", and "a(b" fits
  // neither pattern and counts as garbage.
  Load({{ZORV_PUNC_DAWG, ParenPunc()}});
  struct Case {
    const char *word;
    bool nonword;
    XHeightConsistencyEnum xheight;
    float extra;
    float factor;
  } cases[] = {
      {"A", false, XH_INCONSISTENT, 0.5f, 0.5f + 1.1f},           // one character: no x-height
      {"a", false, XH_GOOD, 0.0f, 1.3125f},                       // a lone lower-case letter
      {"ab", false, XH_SUBNORMAL, 0.0f, 0.125f + 1.1f},           // good case
      {"aB", false, XH_GOOD, 0.0f, 1.3125f},                      // bad case
      {"ab", true, XH_GOOD, 0.0f, 1.25f},                         // nonword, fine otherwise
      {"xY", true, XH_INCONSISTENT, 0.25f, 0.25f + 0.25f + 1.5f}, // garbage: case
      {"a(b", true, XH_GOOD, 0.0f, 1.5f},                         // garbage: punctuation
  };
  for (const Case &c : cases) {
    // The expected factor is a sum: the extra amount, a penalty for the x-height and a base for
    // the kind of word. For "xY" that is 0.25 + 0.25 + 1.5 = 2.0.
    WERD_CHOICE w = W(c.word);
    w.set_rating(6.0f);
    w.set_permuter(c.nonword ? PERM_TOP_CHOICE : PERM_SYSTEM_DICT);
    dict_->adjust_word(&w, c.nonword, c.xheight, c.extra, true, false);
    EXPECT_FLOAT_EQ(w.adjust_factor(), c.factor) << c.word;
    // The rating is padded by 4 before scaling and the pad is taken off afterwards. A factor of
    // 1.25 gives 10 * 1.25 - 4 = 8.5.
    EXPECT_FLOAT_EQ(w.rating(), (6.0f + 4.0f) * w.adjust_factor() - 4.0f) << c.word;
  }
  WERD_CHOICE kept = W("ab");
  kept.set_rating(6.0f);
  // With the fifth argument false the factor is still worked out and stored, but the rating stays
  // at 6.
  dict_->adjust_word(&kept, false, XH_GOOD, 0.0f, false, false);
  EXPECT_FLOAT_EQ(kept.rating(), 6.0f);
  EXPECT_FLOAT_EQ(kept.adjust_factor(), 1.1f);
}

TEST_F(WordCheckTest, FrequentWordsEarnTheirOwnFactorAndCode) {
  Load({{ZORV_FREQ_DAWG, DawgBytes(*PackWords({"the"}, *set_))}});
  WERD_CHOICE w = W("the");
  // Starts with the system dictionary's code, so that the change to the frequent-word code below
  // is visible.
  w.set_permuter(PERM_SYSTEM_DICT);
  testing::internal::CaptureStderr();
  dict_->adjust_word(&w, false, XH_GOOD, 0.0f, true, true);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("Word: the"));
  EXPECT_EQ(w.permuter(), PERM_FREQ_DICT);
  // A frequent word gets 1.0, lower than the 1.1 of an ordinary good word, so its rating is not
  // raised.
  EXPECT_FLOAT_EQ(w.adjust_factor(), 1.0f);
}

TEST_F(WordCheckTest, DocumentWordsGoThroughThePendingWords) {
  ccutil_.image_file = dir_.Path("page");
  Load({{ZORV_WORD_DAWG, DawgBytes(*PackWords({"cat"}, *set_))}});
  Dict &dict = *dict_;
  // Learnt words are also written to a file named after the image with .doc added, which is read
  // back below.
  dict.save_doc_words = true;
  auto with_certainty = [&](const char *text, float certainty) {
    WERD_CHOICE w = W(text);
    w.set_certainty(certainty);
    return w;
  };
  // Two capitals: pending first, then learnt.
  dict.add_document_word(with_certainty("OK", -1.0f)); // below the pending threshold
  EXPECT_FALSE(dict.pending_trie->word_in_dawg(W("OK")));
  // Certainty 0 is enough for the pending trie, but the word is not valid yet. Only the second
  // sighting moves it into the document words.
  dict.add_document_word(with_certainty("OK", 0.0f));
  EXPECT_EQ(dict.valid_word(W("OK")), 0);
  EXPECT_TRUE(dict.pending_trie->word_in_dawg(W("OK")));
  dict.add_document_word(with_certainty("OK", 0.0f));
  EXPECT_EQ(dict.valid_word(W("OK")), PERM_DOC_DICT);
  // Good enough: straight in. Too uncertain: nowhere.
  dict.add_document_word(with_certainty("dog", -1.0f));
  EXPECT_EQ(dict.valid_word(W("dog")), PERM_DOC_DICT);
  dict.add_document_word(with_certainty("emu", -3.0f));
  EXPECT_EQ(dict.valid_word(W("emu")), 0);
  EXPECT_FALSE(dict.pending_trie->word_in_dawg(W("emu")));
  // Repeated letters, a known word, one character, and two lower-case.
  dict.add_document_word(with_certainty("zzzz", 0.0f));
  dict.add_document_word(with_certainty("cat", 0.0f));
  dict.add_document_word(with_certainty("q", 0.0f));
  dict.add_document_word(with_certainty("ab", 0.0f));
  EXPECT_EQ(dict.valid_word(W("zzzz")), 0);
  EXPECT_FALSE(dict.pending_trie->word_in_dawg(W("ab")));
  std::ifstream saved(dir_.Path("page.doc"));
  std::stringstream content;
  content << saved.rdbuf();
  // Just the two learnt words are in the file, in the order they were learnt; entering the pending
  // trie writes nothing.
  EXPECT_EQ(content.str(), W("OK").debug_string() + "\n" + W("dog").debug_string() + "\n");
  // An unwritable file is reported; the word is still learnt.
  ccutil_.image_file = dir_.Path("no/such/folder/page");
  testing::internal::CaptureStderr();
  dict.add_document_word(with_certainty("yak", -1.0f));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Error: Could not open file"));
  EXPECT_EQ(dict.valid_word(W("yak")), PERM_DOC_DICT);
  // The document reset empties both tries.
  dict.document_trie->clear();
  dict.pending_trie->clear();
  EXPECT_EQ(dict.valid_word(W("dog")), 0);
}

TEST_F(WordCheckTest, SpaceDelimitedLanguage) {
  Load({});
  EXPECT_TRUE(dict_->IsSpaceDelimitedLang());
  // The default function and the member ProbabilityInContext both give 0.0 for this context, the
  // second with -1 as the context length.
  EXPECT_EQ(dict_->def_probability_in_context("tst", "ab", 2, "c", 1), 0.0);
  EXPECT_EQ(dict_->ProbabilityInContext("ab", -1, "c", 1), 0.0);
}

} // namespace
} // namespace zorvangel
