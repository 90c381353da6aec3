// The other-case rival each parent entry is given before a Viterbi step,
// checked against a plain search of the list for every entry.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "language_model.h"
#include "wordrec_fixtures.h"

namespace zorvangel {
namespace {

class CaseRivalsTest : public WordrecTest {
 protected:
  LanguageModel &model() { return *wordrec_.language_model_; }

  // Replaces the state's entries by one per id, in the order given.
  void Fill(const std::vector<UNICHAR_ID> &ids) {
    state_.Clear();
    choices_.clear();
    ViterbiStateEntry_IT it(&state_.viterbi_state_entries);
    for (UNICHAR_ID id : ids) {
      choices_.emplace_back(id, 1.0f, -1.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC);
      it.add_to_end(new ViterbiStateEntry(nullptr, &choices_.back(), 0.0f, 0.0f,
                                          LMConsistencyInfo(nullptr), AssociateStats(), 0, nullptr,
                                          nullptr, nullptr));
    }
  }

  // Each entry's rival by the rule itself: the first entry of the other
  // case, for cased entries only.
  std::vector<ViterbiStateEntry *> Expected() {
    const UNICHARSET &set = wordrec_.unicharset;
    std::vector<ViterbiStateEntry *> rivals;
    ViterbiStateEntry_IT it(&state_.viterbi_state_entries);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      ViterbiStateEntry *rival = nullptr;
      UNICHAR_ID id = it.data()->blob_choice->unichar_id();
      if ((set.get_isupper(id) || set.get_islower(id)) && set.get_other_case(id) != id) {
        ViterbiStateEntry_IT walk(&state_.viterbi_state_entries);
        for (walk.mark_cycle_pt(); !walk.cycled_list(); walk.forward()) {
          if (walk.data()->blob_choice->unichar_id() == set.get_other_case(id)) {
            rival = walk.data();
            break;
          }
        }
      }
      rivals.push_back(rival);
    }
    return rivals;
  }

  std::vector<ViterbiStateEntry *> Marked() {
    // Stale rivals must be overwritten.
    ViterbiStateEntry_IT it(&state_.viterbi_state_entries);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->rival_vse = it.data();
    }
    model().MarkCaseRivals(&state_);
    std::vector<ViterbiStateEntry *> rivals;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      rivals.push_back(it.data()->rival_vse);
    }
    return rivals;
  }

  std::vector<UNICHAR_ID> Ids(const std::string &text) const {
    std::vector<UNICHAR_ID> ids;
    for (char c : text) {
      ids.push_back(c == '~' ? INVALID_UNICHAR_ID : Id(std::string(1, c).c_str()));
    }
    return ids;
  }

  LanguageModelState state_;
  std::deque<BLOB_CHOICE> choices_;
};

TEST_F(CaseRivalsTest, EachCasedEntryGetsTheFirstEntryOfItsOtherCase) {
  SetUpRecogniser(false);
  struct Case {
    const char *what;
    const char *ids;         // '~' stands for the invalid id
    std::vector<int> rivals; // index of each entry's rival, -1 for none
  };
  const Case cases[] = {
      {"no rivals", "abc", {-1, -1, -1}},
      {"both ways", "aA", {1, 0}},
      {"the first of repeats", "aAbAa", {1, 0, -1, 0, 1}},
      {"digits and punctuation have none", "1a.A", {-1, 3, -1, 1}},
      {"the invalid id has none", "~aA~", {-1, 2, 1, -1}},
      {"one entry", "Q", {-1}},
  };
  for (const Case &c : cases) {
    Fill(Ids(c.ids));
    std::vector<ViterbiStateEntry *> entries;
    ViterbiStateEntry_IT it(&state_.viterbi_state_entries);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      entries.push_back(it.data());
    }
    std::vector<ViterbiStateEntry *> marked = Marked();
    ASSERT_EQ(marked.size(), c.rivals.size()) << c.what;
    for (size_t i = 0; i < marked.size(); ++i) {
      EXPECT_EQ(marked[i], c.rivals[i] < 0 ? nullptr : entries[c.rivals[i]])
          << c.what << " entry " << i;
    }
  }
}

// Random lists, also with other-case links to the invalid id and beyond
// the set, as a damaged character set could hold them.
TEST_F(CaseRivalsTest, RandomListsAgreeWithASearchOfTheList) {
  SetUpRecogniser(false);
  UNICHARSET &set = wordrec_.unicharset;
  set.set_other_case(Id("q"), INVALID_UNICHAR_ID);
  set.set_other_case(Id("Q"), set.size() + 7);
  set.set_other_case(Id("z"), Id("z"));
  std::vector<UNICHAR_ID> pool = Ids("abAByYqQzZ19.~");
  std::mt19937 random(61);
  for (int round = 0; round < 300; ++round) {
    std::vector<UNICHAR_ID> ids(random() % 40);
    for (UNICHAR_ID &id : ids) {
      id = pool[random() % pool.size()];
    }
    Fill(ids);
    ASSERT_EQ(Marked(), Expected()) << "round " << round;
  }
}

} // namespace
} // namespace zorvangel
