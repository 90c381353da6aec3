// Zorvangel members (zorvangelclass.h): the segmentation of labelled words.
// Grouping the chopped pieces of a word that carries its text into the
// characters of that text, by classifying every run of up to four pieces.
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ambigs.h"
#include "ccutil.h"
#include "dict.h"
#include "pageres.h"
#include "seam.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The longest run of pieces classified as one character.
constexpr int kMaxGroupSize = 4;

// The first choice of the list that reads as the target: the target
// itself, or a character whose dangerous ambiguity maps exactly that one
// character to it. Null when none does.
const BLOB_CHOICE *MatchingChoice(BLOB_CHOICE_LIST *list, UNICHAR_ID target,
                                  const UnicharAmbigsVector *ambigs) {
  if (list == nullptr) {
    return nullptr;
  }
  BLOB_CHOICE_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const BLOB_CHOICE *choice = it.data();
    UNICHAR_ID id = choice->unichar_id();
    if (id == target) {
      return choice;
    }
    if (ambigs == nullptr || id < 0 || static_cast<size_t>(id) >= ambigs->size() ||
        (*ambigs)[id] == nullptr) {
      continue;
    }
    AmbigSpec_IT spec_it((*ambigs)[id]);
    for (spec_it.mark_cycle_pt(); !spec_it.cycled_list(); spec_it.forward()) {
      const AmbigSpec *spec = spec_it.data();
      if (spec->wrong_ngram[1] == INVALID_UNICHAR_ID && spec->correct_id == target) {
        return choice;
      }
    }
  }
  return nullptr;
}

// The search over (piece, character) states. The rating sums are float,
// added left to right, so which completion of a state is best can depend on
// the rating the state is reached with: a state is solved exactly once for
// each rating it is reached with, and what it found is remembered, so the
// grouping picked is the plain exhaustive search's. Whether a state is a
// dead end does not depend on the rating and is remembered once. A line of
// hundreds of pieces read alike with unequal ratings (dot leaders) reaches
// its states with ever new ratings; past a fixed number of solved states
// each further state is solved once only, for the first rating it is
// reached with, so that no line can hang. The visit order, shorter runs
// first and depth first, and the tie rule are the exhaustive search's.
class GroupingSearch {
 public:
  GroupingSearch(const std::vector<std::unique_ptr<BLOB_CHOICE_LIST>> *choices, unsigned length,
                 const std::vector<UNICHAR_ID> &target, const UnicharAmbigsVector *ambigs,
                 const UNICHARSET &charset, int debug)
      : choices_(choices),
        length_(length),
        target_(target),
        ambigs_(ambigs),
        charset_(charset),
        debug_(debug),
        states_(static_cast<size_t>(length) * target.size()),
        dead_(static_cast<size_t>(length) * target.size(), kUnknown) {}

  // The best completion from (pos, index) reached with the rating so far:
  // false when there is none, else the final rating and the run lengths.
  bool Complete(int pos, unsigned index, float rating, float *final_rating,
                std::vector<int> *runs) {
    if (!Solve(pos, index, rating, final_rating)) {
      return false;
    }
    // The exactly solved states lead the way; where one led to a state
    // solved for its first rating only, that state's chain ends the path.
    while (pos < static_cast<int>(length_)) {
      auto found = solved_.find(Key(pos, index, rating));
      if (found == solved_.end()) {
        break;
      }
      runs->push_back(found->second.len);
      rating += found->second.choice_rating;
      pos += found->second.len;
      ++index;
    }
    while (pos < static_cast<int>(length_)) {
      const State &s = At(pos, index);
      runs->push_back(s.len);
      pos += s.len;
      ++index;
    }
    return true;
  }

 private:
  // The most states solved for each of their ratings; beyond it a state is
  // solved for its first rating only.
  static constexpr size_t kMaxSolvedStates = 1 << 18;
  static constexpr signed char kUnknown = -1;

  struct State {
    bool explored = false;
    bool dead = true;
    // The best completion's first run and the rating of its choice; the
    // rest of the completion is the state it leads to.
    int len = 0;
    float choice_rating = 0.0f;
  };
  struct Solution {
    bool found = false;
    int len = 0;
    float choice_rating = 0.0f;
    float final_rating = 0.0f;
  };

  size_t Index(int pos, unsigned index) const {
    return static_cast<size_t>(pos) * target_.size() + index;
  }
  State &At(int pos, unsigned index) { return states_[Index(pos, index)]; }
  uint64_t Key(int pos, unsigned index, float rating) const {
    uint32_t bits;
    memcpy(&bits, &rating, sizeof(bits));
    return (static_cast<uint64_t>(Index(pos, index)) << 32) | bits;
  }

  // The final rating of the best completion from (pos, index) for exactly
  // this rating so far; false when the state has no completion.
  bool Solve(int pos, unsigned index, float rating, float *final_rating) {
    signed char &dead = dead_[Index(pos, index)];
    if (dead == 1) {
      return false;
    }
    const uint64_t key = Key(pos, index, rating);
    auto known = solved_.find(key);
    if (known != solved_.end()) {
      *final_rating = known->second.final_rating;
      return known->second.found;
    }
    if (solved_.size() >= kMaxSolvedStates) {
      const State &state = Explore(pos, index, rating);
      if (state.dead) {
        return false;
      }
      *final_rating = Fold(pos, index, rating);
      return true;
    }
    const Solution solution =
        Best(pos, index, rating,
             [this](int next, unsigned next_index, float next_rating, float *candidate) {
               return Solve(next, next_index, next_rating, candidate);
             });
    dead = solution.found ? 0 : 1;
    solved_.emplace(key, solution);
    *final_rating = solution.final_rating;
    return solution.found;
  }

  // The best completion from (pos, index) reached with the rating so far,
  // each longer run's rest completed by complete_rest(next piece, next
  // index, rating so far, final rating out), which returns whether there is
  // a completion.
  template <class CompleteRest>
  Solution Best(int pos, unsigned index, float rating, const CompleteRest &complete_rest) {
    Solution solution;
    const std::vector<std::unique_ptr<BLOB_CHOICE_LIST>> &lists = choices_[pos];
    for (size_t len = 1; len <= lists.size(); ++len) {
      const BLOB_CHOICE *choice = MatchingChoice(lists[len - 1].get(), target_[index], ambigs_);
      if (choice == nullptr) {
        continue;
      }
      const float choice_rating = choice->rating();
      float candidate = 0.0f;
      bool found = false;
      if (pos + len == length_ && index + 1 == target_.size()) {
        candidate = rating + choice_rating;
        found = true;
        if (debug_ > 2) {
          // Every complete grouping has one run per target character.
          zorverr << "Complete match, rating = " << candidate << ", best=" << solution.final_rating
                  << ", seglength=" << target_.size()
                  << ", best=" << (solution.found ? target_.size() : 0) << "\n";
        }
      } else if (pos + len < length_ && index + 1 < target_.size()) {
        if (debug_ > 3) {
          tprintf("Match found for %d=%s:%s, at %d+%d, recursing...\n", target_[index],
                  charset_.id_to_unichar(target_[index]),
                  choice->unichar_id() == target_[index] ? "Match" : "Ambig", pos,
                  static_cast<int>(len));
        }
        found = complete_rest(pos + static_cast<int>(len), index + 1, rating + choice_rating,
                              &candidate);
        if (debug_ > 3) {
          tprintf("End recursion for %d=%s\n", target_[index],
                  charset_.id_to_unichar(target_[index]));
        }
      }
      // The first completion wins ties: a later one must be strictly lower.
      if (found && (!solution.found || candidate < solution.final_rating)) {
        solution.found = true;
        solution.len = static_cast<int>(len);
        solution.choice_rating = choice_rating;
        solution.final_rating = candidate;
      }
    }
    return solution;
  }

  // The final rating of the state's best completion added left to right
  // onto the rating so far, as the exhaustive search sums a path.
  float Fold(int pos, unsigned index, float rating) {
    while (pos < static_cast<int>(length_)) {
      const State &s = At(pos, index);
      rating += s.choice_rating;
      pos += s.len;
      ++index;
    }
    return rating;
  }

  // The state solved for the first rating it is reached with only.
  const State &Explore(int pos, unsigned index, float rating) {
    State &state = At(pos, index);
    if (state.explored) {
      return state;
    }
    state.explored = true;
    const Solution solution =
        Best(pos, index, rating,
             [this](int next, unsigned next_index, float next_rating, float *candidate) {
               if (Explore(next, next_index, next_rating).dead) {
                 return false;
               }
               *candidate = Fold(next, next_index, next_rating);
               return true;
             });
    state.dead = !solution.found;
    state.len = solution.len;
    state.choice_rating = solution.choice_rating;
    return state;
  }

  const std::vector<std::unique_ptr<BLOB_CHOICE_LIST>> *choices_;
  unsigned length_;
  const std::vector<UNICHAR_ID> &target_;
  const UnicharAmbigsVector *ambigs_;
  const UNICHARSET &charset_;
  int debug_;
  std::vector<State> states_;
  // Per state: whether it is known to be a dead end (1), to have a
  // completion (0), or not yet known.
  std::vector<signed char> dead_;
  std::unordered_map<uint64_t, Solution> solved_;
};

} // namespace

void Zorvangel::ReSegmentByClassification(PAGE_RES *page_res) {
  PAGE_RES_IT pr_it(page_res);
  WERD_RES *word_res;
  for (; (word_res = pr_it.word()) != nullptr; pr_it.forward()) {
    const WERD *word = word_res->word;
    if (word->text().empty()) {
      continue;
    }
    std::vector<UNICHAR_ID> target_text;
    if (!ConvertStringToUnichars(word->text().c_str(), &target_text)) {
      tprintf("APPLY_BOX: FAILURE: can't find class_id for '%s'\n", word->text().c_str());
      pr_it.DeleteCurrentWord();
      continue;
    }
    if (!FindSegmentation(target_text, word_res)) {
      tprintf("APPLY_BOX: FAILURE: can't find segmentation for '%s'\n", word->text().c_str());
      pr_it.DeleteCurrentWord();
      continue;
    }
  }
}

bool Zorvangel::ConvertStringToUnichars(const char *utf8, std::vector<UNICHAR_ID> *class_ids) {
  for (int step = 0; *utf8 != '\0'; utf8 += step) {
    const char *next_space = strchr(utf8, ' ');
    if (next_space == nullptr) {
      next_space = utf8 + strlen(utf8);
    }
    step = static_cast<int>(next_space - utf8);
    UNICHAR_ID class_id = unicharset.unichar_to_id(utf8, step);
    if (class_id == INVALID_UNICHAR_ID) {
      return false;
    }
    while (utf8[step] == ' ') {
      ++step;
    }
    class_ids->push_back(class_id);
  }
  return true;
}

bool Zorvangel::FindSegmentation(const std::vector<UNICHAR_ID> &target_text, WERD_RES *word_res) {
  word_res->best_state.clear();
  // A word without pieces (set up as a fake word) cannot be classified.
  if (word_res->box_word == nullptr || word_res->box_word->length() == 0 ||
      word_res->chopped_word == nullptr || target_text.empty()) {
    return false;
  }
  const unsigned word_length = word_res->box_word->length();
  std::vector<std::vector<std::unique_ptr<BLOB_CHOICE_LIST>>> table(word_length);
  for (unsigned i = 0; i < word_length; ++i) {
    for (unsigned j = 1; j <= kMaxGroupSize && i + j <= word_length; ++j) {
      std::unique_ptr<BLOB_CHOICE_LIST> list(classify_piece(
          word_res->seam_array, static_cast<int16_t>(i), static_cast<int16_t>(i + j - 1),
          "Applybox", word_res->chopped_word, word_res->blamer_bundle));
      if (applybox_debug > 2) {
        tprintf("%d+%d:", i, j);
        print_ratings_list("Segment:", list.get(), unicharset);
      }
      table[i].push_back(std::move(list));
    }
  }
  float best_rating = 0.0f;
  std::vector<int> search_segmentation;
  SearchForText(table.data(), 0, word_length, target_text, 0, 0.0f, &search_segmentation,
                &best_rating, &word_res->best_state);
  if (word_res->best_state.empty()) {
    // The word's own grouping: a seam without splits is a gap between blobs
    // that were apart before chopping.
    int blob_count = 1;
    for (const SEAM *seam : word_res->seam_array) {
      if (!seam->HasAnySplits()) {
        word_res->best_state.push_back(blob_count);
        blob_count = 1;
      } else {
        ++blob_count;
      }
    }
    word_res->best_state.push_back(blob_count);
    if (word_res->best_state.size() != target_text.size()) {
      word_res->best_state.clear();
      return false;
    }
  }
  word_res->correct_text.clear();
  for (UNICHAR_ID id : target_text) {
    word_res->correct_text.emplace_back(unicharset.id_to_unichar(id));
  }
  return true;
}

void Zorvangel::SearchForText(const std::vector<std::unique_ptr<BLOB_CHOICE_LIST>> *choices,
                              int choices_pos, unsigned choices_length,
                              const std::vector<UNICHAR_ID> &target_text, unsigned text_index,
                              float rating, std::vector<int> *segmentation, float *best_rating,
                              std::vector<int> *best_segmentation) {
  if (choices_pos < 0 || static_cast<unsigned>(choices_pos) >= choices_length ||
      text_index >= target_text.size()) {
    return;
  }
  const UnicharAmbigsVector *ambigs = nullptr;
  const CCUtil *tables = getDict().getCCUtil();
  if (tables != nullptr) {
    ambigs = &tables->unichar_ambigs.dang_ambigs();
  }
  GroupingSearch search(choices, choices_length, target_text, ambigs, unicharset, applybox_debug);
  float final_rating = 0.0f;
  std::vector<int> runs;
  if (!search.Complete(choices_pos, text_index, rating, &final_rating, &runs)) {
    return;
  }
  if (best_segmentation->empty() || final_rating < *best_rating) {
    *best_segmentation = *segmentation;
    best_segmentation->insert(best_segmentation->end(), runs.begin(), runs.end());
    *best_rating = final_rating;
  }
}

} // namespace zorvangel
