// The records of the language model's Viterbi search: one entry per scored
// path ending in one blob choice, the entries ending at one chunk, and the
// search state of one word.
#ifndef ZORVANGEL_WORDREC_LM_STATE_H_
#define ZORVANGEL_WORDREC_LM_STATE_H_

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "associate.h"
#include "choices.h"
#include "dict.h"
#include "intrusivelist.h"
#include "lm_consistency.h"

namespace zorvangel {

// Top-choice flags of a path entry.
using TopChoiceFlags = uint8_t;
constexpr TopChoiceFlags kTopRatingFlag = 0x1;
constexpr TopChoiceFlags kTopLowerFlag = 0x2;
constexpr TopChoiceFlags kTopUpperFlag = 0x4;
constexpr TopChoiceFlags kTopDigitFlag = 0x8;
constexpr TopChoiceFlags kXheightConsistentFlag = 0x10;

// The dictionary state of a path that some automaton still accepts.
struct LMDawgInfo {
  LMDawgInfo(const DawgPositionVector &positions, PermuterType code)
      : dawg_positions(positions), permuter(code) {}
  DawgPositionVector dawg_positions;
  PermuterType permuter;
  // The ids a letter test after these positions may accept, found at the
  // first test: the search tests one parent against many letters.
  bool bound_found = false;
  LetterBound bound;
};

// The character n-gram state of a path.
struct LMNgramInfo {
  LMNgramInfo(const std::string &text, int length, bool is_pruned, float cost, float cl_cost)
      : context(text),
        context_length(length),
        pruned(is_pruned),
        ngram_cost(cost),
        ngram_cl_cost(cl_cost) {}
  std::string context;
  int32_t context_length;
  bool pruned;
  float ngram_cost;
  float ngram_cl_cost;
};

struct ViterbiStateEntry : public ELIST_LINK {
  // Takes over dawg and ngram; text, when given, starts the path text.
  ViterbiStateEntry(ViterbiStateEntry *parent, BLOB_CHOICE *choice, float path_cost,
                    float outline_length, const LMConsistencyInfo &consistency_info,
                    const AssociateStats &stats, TopChoiceFlags flags, LMDawgInfo *dawg,
                    LMNgramInfo *ngram, const char *text);
  ~ViterbiStateEntry();
  ViterbiStateEntry(const ViterbiStateEntry &) = delete;
  ViterbiStateEntry &operator=(const ViterbiStateEntry &) = delete;

  // The choice is a letter or a digit of the set.
  bool EndsInAlnum(const UNICHARSET &unicharset) const {
    if (blob_choice == nullptr) {
      return false;
    }
    UNICHAR_ID id = blob_choice->unichar_id();
    return unicharset.get_isalpha(id) || unicharset.get_isdigit(id);
  }
  // A dictionary path with good case, or a consistent path.
  bool PathConsistent() const {
    return (dawg_info != nullptr && consistency.NumBadCase() == 0) || consistency.IsConsistent();
  }
  void Print(const char *msg) const;

  BLOB_CHOICE *blob_choice;
  ViterbiStateEntry *parent_vse;
  ViterbiStateEntry *rival_vse = nullptr;
  std::unique_ptr<LMDawgInfo> dawg_info;
  std::unique_ptr<LMNgramInfo> ngram_info;
  std::unique_ptr<std::string> path_text;
  float cost;
  float ratings_sum;
  float min_certainty;
  int32_t adapted_count;
  int32_t length;
  float outline_length_sum;
  LMConsistencyInfo consistency;
  AssociateStats associate_stats;
  TopChoiceFlags top_choice_flags;
  bool changed = true;
};

ELISTIZEH(ViterbiStateEntry)

// The entries whose last character ends at one chunk.
struct LanguageModelState {
  LanguageModelState() = default;
  ~LanguageModelState() = default;
  LanguageModelState(const LanguageModelState &) = delete;
  LanguageModelState &operator=(const LanguageModelState &) = delete;

  void Clear();
  void Print(const char *msg) const;

  ViterbiStateEntry_LIST viterbi_state_entries;
  int32_t viterbi_state_entries_prunable_length = 0;
  float viterbi_state_entries_prunable_max_cost = FLT_MAX;
  int32_t viterbi_state_entries_length = 0;
  // The parents' marks (top-choice flags by class and case rivals) are set
  // on the entries as they stand, with whether letters and digits mix
  // among them: a state serves as parent for every row of the next column,
  // unchanged. Storing an entry or clearing the state unsets it.
  bool parent_marks_set = false;
  bool parent_marks_mixed = false;
};

// The search state of one word.
struct BestChoiceBundle {
  explicit BestChoiceBundle(int matrix_dimension);
  BestChoiceBundle(const BestChoiceBundle &) = delete;
  BestChoiceBundle &operator=(const BestChoiceBundle &) = delete;

  bool improved = false;
  std::vector<DANGERR_INFO> fixpt;
  // beam[i] holds the paths whose last character ends at chunk i.
  std::vector<std::unique_ptr<LanguageModelState>> beam;
  ViterbiStateEntry *best_entry = nullptr;
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_LM_STATE_H_
