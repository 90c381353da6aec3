// The Viterbi step's shortcuts against the plain rules: the other-case
// rival of each parent entry against a search of the list, and the step
// itself, which skips what cannot store an entry when no debug text is
// wanted, against the same step with the debug level that tries it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "language_model.h"
#include "lm_search_fixture.h"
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

// Storing an entry against the plain rules on a shadow of the list: into
// place before the first entry of equal or higher cost, then, when the
// prunable budget is reached or the entry has flags, one walk from the
// cheapest that clears the entry's flags from costlier entries and fixes the
// prunable limit at the entry where the budget runs out. Costs tie often and
// are sometimes NaN; some entries are dictionary paths, which are never
// prunable.
TEST_F(CaseRivalsTest, StoringAnEntryFollowsThePlainRules) {
  SetUpRecogniser(false);
  struct Shadow {
    int id;
    float cost;
    TopChoiceFlags flags;
    bool dictionary;
    bool Prunable() const { return flags == 0 && !dictionary; }
  };
  auto same_cost = [](float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; };
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const TopChoiceFlags kFlagSets[] = {kTopRatingFlag, kTopLowerFlag, kTopUpperFlag,
                                      kTopRatingFlag | kTopLowerFlag,
                                      kTopLowerFlag | kTopUpperFlag};
  std::mt19937 random(1553);
  for (int budget : {0, 1, 2, 3, 10}) {
    model().language_model_viterbi_list_max_num_prunable.set_value(budget);
    for (int round = 0; round < 60; ++round) {
      state_.Clear();
      choices_.clear();
      std::vector<Shadow> shadow;
      int prunable = 0;
      float max_cost = FLT_MAX;
      int count = 1 + static_cast<int>(random() % 25);
      for (int id = 0; id < count; ++id) {
        Shadow e{id, static_cast<float>(random() % 6), 0, random() % 4 == 0};
        if (random() % 15 == 0) {
          e.cost = kNaN;
        }
        if (random() % 3 == 0) {
          e.flags = kFlagSets[random() % std::size(kFlagSets)];
        }
        choices_.emplace_back(id, 1.0f, -1.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC);
        auto *entry = new ViterbiStateEntry(
            nullptr, &choices_.back(), 0.0f, 0.0f, LMConsistencyInfo(nullptr), AssociateStats(),
            e.flags,
            new LMDawgInfo(DawgPositionVector(), e.dictionary ? PERM_SYSTEM_DICT : PERM_NUMBER),
            nullptr, nullptr);
        entry->cost = e.cost;
        model().PlaceViterbiStateEntry(entry, &state_);
        model().UpdateTopChoicesAndPrunableCost(entry, &state_);

        size_t at = 0;
        while (at < shadow.size() && !(shadow[at].cost >= e.cost)) {
          ++at;
        }
        shadow.insert(shadow.begin() + static_cast<std::ptrdiff_t>(at), e);
        prunable += e.Prunable() ? 1 : 0;
        if (prunable >= budget || e.flags) {
          int counter = budget;
          for (Shadow &other : shadow) {
            if (other.flags && other.id != e.id && other.cost > e.cost) {
              other.flags &= ~e.flags;
            }
            if (counter > 0 && other.Prunable()) {
              --counter;
            }
            if (counter == 0) {
              max_cost = other.cost;
              counter = -1;
            }
          }
        }

        std::string where = "budget " + std::to_string(budget) + " round " + std::to_string(round) +
                            " entry " + std::to_string(id);
        ASSERT_EQ(state_.viterbi_state_entries_length, static_cast<int>(shadow.size())) << where;
        ASSERT_EQ(state_.viterbi_state_entries_prunable_length, prunable) << where;
        ASSERT_TRUE(same_cost(state_.viterbi_state_entries_prunable_max_cost, max_cost))
            << where << ": " << state_.viterbi_state_entries_prunable_max_cost << " against "
            << max_cost;
        ASSERT_EQ(state_.viterbi_state_entries.last()->blob_choice->unichar_id(), shadow.back().id)
            << where;
        ViterbiStateEntry_IT it(&state_.viterbi_state_entries);
        size_t i = 0;
        for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++i) {
          ASSERT_LT(i, shadow.size()) << where;
          EXPECT_EQ(it.data()->blob_choice->unichar_id(), shadow[i].id) << where << " at " << i;
          EXPECT_EQ(it.data()->top_choice_flags, shadow[i].flags) << where << " at " << i;
        }
        ASSERT_EQ(i, shadow.size()) << where;
      }
    }
  }
  model().language_model_viterbi_list_max_num_prunable.set_value(10);
}

class StepShortcutsTest : public PathSearchTest {
 protected:
  // A word of n chunks whose cells up to three chunks wide hold random
  // choices of mixed kinds, dictionary letters among them.
  void RandomWord(std::mt19937 *random, int n) {
    static const char *const kTexts[] = {"t", "h", "e", "c", "a", "o", "f", "T", "H", "C", "A",
                                         "O", ".", "-", "0", "1", "2", "3", "4", "5", "6", "7",
                                         "8", "9", "0", "1", "2", "3", "4", "5", "6", "7"};
    NewWord(n);
    for (int col = 0; col < n; ++col) {
      for (int row = col; row < n && row < col + 3; ++row) {
        int count = row == col ? 1 + (*random)() % 8 : static_cast<int>((*random)() % 3);
        for (int c = 0; c < count; ++c) {
          float rating = 0.5f + static_cast<float>((*random)() % 400) / 100.0f;
          float certainty = -0.2f - static_cast<float>((*random)() % 500) / 100.0f;
          Add(col, row, kTexts[(*random)() % std::size(kTexts)], rating, certainty);
        }
      }
    }
  }

  // Every state's entries: text, cost and flags, in list order; then the
  // best and raw choices.
  std::string Outcome() {
    std::string out;
    for (size_t i = 0; i < bundle_->beam.size(); ++i) {
      ViterbiStateEntry_IT it(&bundle_->beam[i]->viterbi_state_entries);
      std::vector<std::string> texts = StateTexts(static_cast<int>(i));
      size_t t = 0;
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++t) {
        out += texts[t] + " " + std::to_string(it.data()->cost) + " " +
               std::to_string(it.data()->top_choice_flags) + "\n";
      }
      out += "--\n";
    }
    out += BestText() + " " + RawText();
    if (word_->best_choice != nullptr) {
      out += " " + std::to_string(word_->best_choice->rating());
    }
    return out;
  }

  // The column-by-column search, then a second sweep in which only some
  // entries count as changed and no cell as new.
  std::string Run(std::mt19937 random, int debug_level) {
    model().language_model_debug_level.set_value(debug_level);
    testing::internal::CaptureStderr();
    Search();
    int n = word_->ratings->dimension();
    for (int col = 0; col < n; ++col) {
      ViterbiStateEntry_IT it(&bundle_->beam[col]->viterbi_state_entries);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        it.data()->changed = random() % 3 == 0;
      }
    }
    for (int col = 1; col < n; ++col) {
      for (int row = col; row < n; ++row) {
        BLOB_CHOICE_LIST *list = word_->ratings->get(col, row);
        if (list != nullptr && !list->empty()) {
          model().UpdateState(false, col, row, list, bundle_->beam[col - 1].get(), nullptr,
                              word_.get(), bundle_.get(), nullptr);
        }
      }
    }
    testing::internal::GetCapturedStderr();
    model().language_model_debug_level.set_value(0);
    return Outcome();
  }
};

// The parents' marks are kept from one step to the next while their state
// stands; a search that forgets them before every step is the plain form.
// After the column-by-column search the cells are stepped again in random
// order, so that states gain entries after serving as parents.
class ParentMarksTest : public StepShortcutsTest {
 protected:
  void Step(bool just_classified, int col, int row, bool forget) {
    BLOB_CHOICE_LIST *list = word_->ratings->get(col, row);
    if (list == nullptr || list->empty()) {
      return;
    }
    LanguageModelState *parent = col == 0 ? nullptr : bundle_->beam[col - 1].get();
    if (forget && parent != nullptr) {
      parent->parent_marks_set = false;
    }
    model().UpdateState(just_classified, col, row, list, parent, nullptr, word_.get(),
                        bundle_.get(), nullptr);
  }

  std::string RunMarks(std::mt19937 random, bool forget) {
    int n = word_->ratings->dimension();
    float scale = static_cast<float>(-dict().certainty_scale / wordrec_.rating_scale);
    model().InitForWord(nullptr, false, static_cast<float>(wordrec_.segsearch_max_char_wh_ratio),
                        scale);
    bundle_ = std::make_unique<BestChoiceBundle>(n);
    std::vector<std::pair<int, int>> cells;
    for (int col = 0; col < n; ++col) {
      for (int row = col; row < n; ++row) {
        Step(true, col, row, forget);
        cells.emplace_back(col, row);
      }
    }
    for (int sweep = 0; sweep < 2; ++sweep) {
      for (int col = 0; col < n; ++col) {
        ViterbiStateEntry_IT it(&bundle_->beam[col]->viterbi_state_entries);
        for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
          it.data()->changed = random() % 3 == 0;
        }
      }
      std::shuffle(cells.begin(), cells.end(), random);
      for (const auto &cell : cells) {
        Step(random() % 4 == 0, cell.first, cell.second, forget);
      }
    }
    return Outcome();
  }
};

TEST_F(ParentMarksTest, KeptMarksGiveThePlainOutcome) {
  SetUpRecogniser(true);
  std::mt19937 random(4242);
  for (int max_size : {500, 6}) {
    model().language_model_viterbi_list_max_size.set_value(max_size);
    for (int round = 0; round < 60; ++round) {
      int n = 2 + static_cast<int>(random() % 6);
      uint32_t lattice_seed = random();
      uint32_t sweep_seed = random();
      std::mt19937 lattice(lattice_seed);
      RandomWord(&lattice, n);
      std::string kept = RunMarks(std::mt19937(sweep_seed), false);
      lattice.seed(lattice_seed);
      RandomWord(&lattice, n);
      std::string plain = RunMarks(std::mt19937(sweep_seed), true);
      ASSERT_EQ(kept, plain) << "size " << max_size << " round " << round;
    }
  }
  model().language_model_viterbi_list_max_size.set_value(500);
}

// The parents a step may extend: all of them for a new cell, else the
// changed ones; and where the next one that is not prunable stands.
TEST_F(CaseRivalsTest, AStepCollectsItsParentsAndWhereTheNextKeptOneStands) {
  SetUpRecogniser(false);
  struct Case {
    const char *what;
    std::vector<bool> changed;
    std::vector<bool> flagged; // a top-choice flag: not prunable
    bool just_classified;
    std::vector<int> parents; // indexes into the state
    std::vector<size_t> kept; // next_kept_parent, one more than parents
  };
  const Case cases[] = {
      {"a new cell takes all",
       {false, true, false},
       {true, false, false},
       true,
       {0, 1, 2},
       {0, 3, 3, 3}},
      {"else the changed ones",
       {false, true, false, true},
       {true, false, true, true},
       false,
       {1, 3},
       {1, 1, 2}},
      {"none changed", {false, false}, {true, true}, false, {}, {0}},
      {"all prunable", {true, true}, {false, false}, false, {0, 1}, {2, 2, 2}},
  };
  for (const Case &c : cases) {
    Fill(Ids(std::string(c.changed.size(), 'a')));
    std::vector<ViterbiStateEntry *> entries;
    ViterbiStateEntry_IT it(&state_.viterbi_state_entries);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      ViterbiStateEntry *entry = it.data();
      entry->changed = c.changed[entries.size()];
      entry->top_choice_flags = c.flagged[entries.size()] ? kTopRatingFlag : 0;
      entries.push_back(entry);
    }
    model().CollectParents(c.just_classified, &state_);
    std::vector<ViterbiStateEntry *> expected;
    for (int index : c.parents) {
      expected.push_back(entries[index]);
    }
    EXPECT_EQ(model().usable_parents, expected) << c.what;
    EXPECT_EQ(model().next_kept_parent, c.kept) << c.what;
  }
}

// Whether a parent takes a choice, and the flags the path keeps: the test
// that finds the kinds itself and the one given them, alike. 'o' and 'O'
// differ in size, 'c' and 'C' do not; a rival that the choice fits better
// by position and size makes its parent give way.
TEST_F(CaseRivalsTest, AParentTakesAChoiceByKindFlagsAndCaseRival) {
  SetUpRecogniser(false);
  UNICHARSET &set = wordrec_.unicharset;
  set.set_top_bottom(Id("o"), 0, 0, 150, 170);
  set.set_top_bottom(Id("O"), 0, 0, 190, 210);
  set.set_top_bottom(Id("c"), 0, 0, 150, 200);
  set.set_top_bottom(Id("C"), 0, 0, 160, 210);
  const TopChoiceFlags kRating = kTopRatingFlag;
  const TopChoiceFlags kLower = kTopLowerFlag;
  const TopChoiceFlags kUpper = kTopUpperFlag;
  const TopChoiceFlags kDigit = kTopDigitFlag;
  struct Case {
    const char *what;
    const char *choice;
    const char *parent;
    const char *rival; // nullptr for none; its x-height range is 50..70
    float choice_low;  // the choice's x-height range; the parent's is 20..40
    TopChoiceFlags blob_flags;
    TopChoiceFlags parent_flags;
    bool mixed;
    bool usable;
    TopChoiceFlags flags;
  };
  const Case cases[] = {
      {"a letter after a letter, no flag shared", "a", "b", nullptr, 20, kLower, 0, true, true, 0},
      {"a digit after a letter on a shared flag", "1", "a", nullptr, 20, kRating | kDigit, kRating,
       false, true, kRating},
      {"a digit after a letter, no flag shared", "1", "a", nullptr, 20, kDigit, kLower, false,
       false, 0},
      {"a digit after a letter where kinds mix", "1", "a", nullptr, 20, kRating, kRating, true,
       false, kRating},
      {"a letter after a digit on a shared flag", "a", "1", nullptr, 20, kRating, kRating, false,
       true, kRating},
      {"a letter after a digit, no flag shared", "a", "1", nullptr, 20, kLower, kDigit, false,
       false, 0},
      {"a letter after a digit where kinds mix", "a", "1", nullptr, 20, kRating, kRating, true,
       false, kRating},
      {"a top upper after punctuation is a top lower too", "A", ".", nullptr, 20, kUpper, kLower,
       false, true, kLower},
      {"a top upper after punctuation keeps its own", "A", ".", nullptr, 20, kUpper, kUpper, false,
       true, kUpper},
      {"a top upper after a letter is not", "A", "a", nullptr, 20, kUpper, kLower, false, true, 0},
      {"a top upper after a digit is not: the kinds bind", "A", "1", nullptr, 20, kUpper, kLower,
       false, false, 0},
      {"a digit after punctuation where kinds mix", "1", ".", nullptr, 20, 0, 0, true, true, 0},
      {"punctuation after a letter where kinds mix", ".", "a", nullptr, 20, kRating, 0, true, true,
       0},
      {"a choice that fits the parent", "x", "o", "O", 20, kRating, kRating, false, true, kRating},
      {"a choice that fits the rival only", "x", "o", "O", 50, kRating, kRating, false, false,
       kRating},
      {"a rival of the same size", "x", "c", "C", 50, kRating, kRating, false, true, kRating},
      {"a choice that fits both", "x", "o", "O", 35, kRating, kRating, false, true, kRating},
  };
  WERD_RES word;
  word.x_height = 64.0f;
  for (const Case &c : cases) {
    state_.Clear();
    choices_.clear();
    ViterbiStateEntry_IT it(&state_.viterbi_state_entries);
    auto add = [&](const char *text, float low) {
      choices_.emplace_back(Id(text), 1.0f, -1.0f, 0, low, low + 20.0f, 0.0f, CLASSIFIER_STATIC);
      auto *entry =
          new ViterbiStateEntry(nullptr, &choices_.back(), 0.0f, 0.0f, LMConsistencyInfo(nullptr),
                                AssociateStats(), 0, nullptr, nullptr, nullptr);
      it.add_to_end(entry);
      return entry;
    };
    ViterbiStateEntry *parent = add(c.parent, 20.0f);
    parent->top_choice_flags = c.parent_flags;
    if (c.rival != nullptr) {
      parent->rival_vse = add(c.rival, 50.0f);
    }
    BLOB_CHOICE choice(Id(c.choice), 1.0f, -1.0f, 0, c.choice_low, c.choice_low + 20.0f, 0.0f,
                       CLASSIFIER_STATIC);
    TopChoiceFlags plain_flags = 0xff;
    bool plain =
        model().ParentUsable(c.mixed, &choice, c.blob_flags, set, &word, parent, &plain_flags);
    TopChoiceFlags fast_flags = 0xff;
    bool fast = model().ParentFits(c.mixed, &choice, LanguageModel::KindOf(set, Id(c.choice)),
                                   c.blob_flags, set, &word, parent,
                                   LanguageModel::KindOf(set, Id(c.parent)), &fast_flags);
    EXPECT_EQ(plain, c.usable) << c.what;
    EXPECT_EQ(fast, c.usable) << c.what;
    EXPECT_EQ(plain_flags, c.flags) << c.what;
    EXPECT_EQ(fast_flags, c.flags) << c.what;
  }
}

TEST_F(StepShortcutsTest, TheQuietStepStoresWhatTheVerboseStepStores) {
  SetUpRecogniser(true);
  struct Limits {
    int max_prunable;
    int max_size;
  };
  // The defaults, a small prunable budget, states that fill up, and states
  // that take one entry or none.
  const Limits limits[] = {{10, 500}, {2, 500}, {0, 500}, {1, 500}, {3, 4},
                           {1, 2},    {10, 1},  {0, 1},   {10, 0}};
  std::mt19937 random(6112);
  for (const Limits &limit : limits) {
    model().language_model_viterbi_list_max_num_prunable.set_value(limit.max_prunable);
    model().language_model_viterbi_list_max_size.set_value(limit.max_size);
    for (int round = 0; round < 40; ++round) {
      int n = 2 + static_cast<int>(random() % 5);
      uint32_t lattice_seed = random();
      std::mt19937 sweep(random());
      std::mt19937 lattice(lattice_seed);
      RandomWord(&lattice, n);
      std::string quiet = Run(sweep, 0);
      lattice.seed(lattice_seed);
      RandomWord(&lattice, n);
      std::string verbose = Run(sweep, 3);
      ASSERT_EQ(quiet, verbose) << "budget " << limit.max_prunable << " size " << limit.max_size
                                << " round " << round;
      // At this level a full state is still tried, but the budget is kept.
      lattice.seed(lattice_seed);
      RandomWord(&lattice, n);
      ASSERT_EQ(Run(sweep, 2), verbose)
          << "budget " << limit.max_prunable << " size " << limit.max_size << " round " << round;
    }
  }
  model().language_model_viterbi_list_max_num_prunable.set_value(10);
  model().language_model_viterbi_list_max_size.set_value(500);
}

// The step's outcome on random words, for budgets and sizes of every kind,
// is pinned by a digest taken before the list passes learnt to stop early
// and to append without a walk: each state's entries, costs and flags, the
// best and raw choices. Every state's list is also in cost order, which the
// append without a walk relies on.
TEST_F(StepShortcutsTest, TheStepKeepsItsOutcomeOnRandomWords) {
  SetUpRecogniser(true);
  struct Limits {
    int max_prunable;
    int max_size;
  };
  const Limits limits[] = {{10, 500}, {2, 500}, {0, 500}, {1, 500}, {3, 4}, {1, 2}, {10, 1}};
  std::mt19937 random(1969);
  uint64_t digest = 1469598103934665603ull;
  for (const Limits &limit : limits) {
    model().language_model_viterbi_list_max_num_prunable.set_value(limit.max_prunable);
    model().language_model_viterbi_list_max_size.set_value(limit.max_size);
    for (int round = 0; round < 30; ++round) {
      int n = 2 + static_cast<int>(random() % 6);
      RandomWord(&random, n);
      std::mt19937 sweep(random());
      for (char c : Run(sweep, 0)) {
        digest = (digest ^ static_cast<uint8_t>(c)) * 1099511628211ull;
      }
      for (size_t i = 0; i < bundle_->beam.size(); ++i) {
        ViterbiStateEntry_IT it(&bundle_->beam[i]->viterbi_state_entries);
        float cost = -FLT_MAX;
        for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
          ASSERT_GE(it.data()->cost, cost)
              << "budget " << limit.max_prunable << " round " << round << " state " << i;
          cost = it.data()->cost;
        }
      }
    }
  }
  model().language_model_viterbi_list_max_num_prunable.set_value(10);
  model().language_model_viterbi_list_max_size.set_value(500);
  EXPECT_EQ(digest, 9185828483130630700ull);
}

} // namespace
} // namespace zorvangel
