// A word recogniser over the dictionary tests' character set, with
// dictionaries of its own (the, of, cat, co-op; bracket and full-stop
// punctuation patterns; numbers of one or two digits) loaded through program_editup.
#ifndef ZORVANGEL_TESTS_WORDREC_WORDREC_FIXTURES_H_
#define ZORVANGEL_TESTS_WORDREC_WORDREC_FIXTURES_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../dict/dict_fixtures.h"
#include "wordrec.h"
#include "zorvdatamanager.h"

namespace zorvangel {

// The stored form of an automaton of id sequences.
inline std::vector<char> PackIds(const UNICHARSET &set,
                                 const std::vector<std::vector<UNICHAR_ID>> &sequences,
                                 DawgKind kind, int permuter) {
  Trie trie(kind, "tst", permuter, set.size(), 0);
  for (const auto &ids : sequences) {
    WERD_CHOICE entry(&set);
    for (UNICHAR_ID id : ids) {
      entry.append_unichar_id(id, 1, 0.0f, 0.0f);
    }
    trie.add_word_to_dawg(entry);
  }
  std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
  return DawgBytes(*dawg);
}

// A container of its own name keeps its automata apart from the others in
// the process-wide cache, which is keyed by the name.
inline void MakeWordrecContainer(const UNICHARSET &set, ZorvdataManager *mgr,
                                 const std::vector<std::string> &words = {"the", "of", "cat",
                                                                          "co-op"},
                                 const std::string &name = "tst.traineddata") {
  std::vector<char> word = DawgBytes(*PackWords(words, set));
  // Punctuation patterns, kClassUnicharId standing for the word: a bare
  // word, one between brackets, and one followed by a full stop.
  std::vector<char> punc =
      PackIds(set,
              {{kClassUnicharId},
               {set.unichar_to_id("("), kClassUnicharId, set.unichar_to_id(")")},
               {kClassUnicharId, set.unichar_to_id(".")}},
              DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION);
  // Numbers of one or two digits, kClassUnicharId standing for a digit.
  std::vector<char> number = PackIds(set, {{kClassUnicharId}, {kClassUnicharId, kClassUnicharId}},
                                     DAWG_KIND_NUMBER, PERM_NUMBER);
  MakeContainer(mgr, name,
                {{ZORV_PUNC_DAWG, punc}, {ZORV_WORD_DAWG, word}, {ZORV_NUMBER_DAWG, number}});
}

// Gives a recogniser (the word layer or the engine above it) the fixtures'
// character set and a container of its own automata, and starts it.
template <typename Recogniser>
bool StartTestRecogniser(Recogniser *recogniser, ZorvdataManager *mgr) {
  FillCharset(&recogniser->unicharset);
  recogniser->language = "tst";
  MakeWordrecContainer(recogniser->unicharset, mgr);
  return recogniser->program_editup("", nullptr, mgr);
}

// A recogniser whose dictionary is loaded (or not).
class WordrecTest : public testing::Test {
 protected:
  void SetUpRecogniser(bool load_dictionary) {
    FillCharset(&wordrec_.unicharset);
    wordrec_.language = "tst";
    if (load_dictionary) {
      MakeWordrecContainer(wordrec_.unicharset, &mgr_);
      ASSERT_TRUE(wordrec_.program_editup("", nullptr, &mgr_));
    } else {
      ASSERT_TRUE(wordrec_.program_editup("", nullptr, nullptr));
    }
  }
  void TearDown() override { wordrec_.end_recog(); }

  UNICHAR_ID Id(const char *text) const { return wordrec_.unicharset.unichar_to_id(text); }

  Wordrec wordrec_;
  ZorvdataManager mgr_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_WORDREC_WORDREC_FIXTURES_H_
