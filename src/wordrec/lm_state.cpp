// Path entries, their states and the per-word bundle.
#include "lm_state.h"

#include "tprintf.h"

namespace zorvangel {

// Extends the parent's path by one character, or starts a path of length 1 when parent is null.
// Ratings, length, adapted count and outline length are summed, while certainty keeps the minimum:
// -3 after a parent at -5 stays -5. The cost, consistency record and shape statistics are stored
// as passed and not combined with the parent's here, so the caller must pass values that already
// cover the whole path.
ViterbiStateEntry::ViterbiStateEntry(ViterbiStateEntry *parent, BLOB_CHOICE *choice,
                                     float path_cost, float outline_length,
                                     const LMConsistencyInfo &consistency_info,
                                     const AssociateStats &stats, TopChoiceFlags flags,
                                     LMDawgInfo *dawg, LMNgramInfo *ngram, const char *text)
    : blob_choice(choice),
      parent_vse(parent),
      dawg_info(dawg),
      ngram_info(ngram),
      cost(path_cost),
      ratings_sum(choice->rating()),
      min_certainty(choice->certainty()),
      adapted_count(choice->classifier() == CLASSIFIER_ADAPTED ? 1 : 0),
      length(1),
      outline_length_sum(outline_length),
      consistency(consistency_info),
      associate_stats(stats),
      top_choice_flags(flags) {
  // Text is kept only when the caller supplies it; otherwise path_text stays null, which Print
  // checks.
  if (text != nullptr) {
    path_text = std::make_unique<std::string>();
  }
  if (parent != nullptr) {
    ratings_sum += parent->ratings_sum;
    if (parent->min_certainty < min_certainty) {
      min_certainty = parent->min_certainty;
    }
    adapted_count += parent->adapted_count;
    length += parent->length;
    outline_length_sum += parent->outline_length_sum;
    if (text != nullptr && parent->path_text != nullptr) {
      *path_text += *parent->path_text;
    }
  }
  if (text != nullptr) {
    *path_text += text;
  }
}

ViterbiStateEntry::~ViterbiStateEntry() = default;

void ViterbiStateEntry::Print(const char *msg) const {
  tprintf("%s ViterbiStateEntry", msg);
  if (changed) {
    tprintf("(NEW)");
  }
  if (path_text != nullptr) {
    tprintf(" str=%s", path_text->c_str());
  }
  tprintf(" with ratings_sum=%.4f length=%d cost=%.6f", ratings_sum, length, cost);
  if (top_choice_flags) {
    tprintf(" top_choice_flags=0x%x", top_choice_flags);
  }
  if (!PathConsistent()) {
    tprintf(" inconsistent=(punc %d case %d chartype %d script %d font %d)",
            consistency.NumBadPunc(), consistency.NumBadCase(), consistency.NumBadCharType(),
            consistency.script_mismatch, consistency.font_mismatch);
  }
  if (dawg_info != nullptr) {
    tprintf(" permuter=%d", dawg_info->permuter);
  }
  if (ngram_info != nullptr) {
    tprintf(" ngram_cl_cost=%g context=%s ngram pruned=%d", ngram_info->ngram_cl_cost,
            ngram_info->context.c_str(), ngram_info->pruned);
  }
  if (associate_stats.shape_cost > 0.0f) {
    tprintf(" shape_cost=%g", associate_stats.shape_cost);
  }
  // The verdict is used as an index, so the name table must follow the order of the enum. It is
  // printed for consistent paths too.
  tprintf(" %s", XHeightConsistencyEnumName[consistency.xheight_verdict]);
  tprintf("\n");
}

// The lengths and the cost bound describe the list and have to be reset along with it. FLT_MAX
// means no bound yet, so no finite cost lies above it.
void LanguageModelState::Clear() {
  viterbi_state_entries.clear();
  viterbi_state_entries_prunable_length = 0;
  viterbi_state_entries_prunable_max_cost = FLT_MAX;
  viterbi_state_entries_length = 0;
  parent_marks_set = false;
}

void LanguageModelState::Print(const char *msg) const {
  tprintf("%s VSEs (max_cost=%g prn_len=%d tot_len=%d):\n", msg,
          viterbi_state_entries_prunable_max_cost, viterbi_state_entries_prunable_length,
          viterbi_state_entries_length);
  // The list is walked, not changed.
  ViterbiStateEntry_IT vit(const_cast<ViterbiStateEntry_LIST *>(&viterbi_state_entries));
  for (vit.mark_cycle_pt(); !vit.cycled_list(); vit.forward()) {
    vit.data()->Print("");
  }
}

// Creates one empty state for each index below matrix_dimension, which must not be negative, since
// reserve would take it as a huge size. The states are held by pointer, so their addresses stay
// the same even if the vector moves its elements.
BestChoiceBundle::BestChoiceBundle(int matrix_dimension) {
  beam.reserve(matrix_dimension);
  for (int i = 0; i < matrix_dimension; ++i) {
    beam.push_back(std::make_unique<LanguageModelState>());
  }
}

} // namespace zorvangel
