// LanguageModel: scores the ways a word's chunks group into characters with
// a Viterbi search over the ratings matrix, using the dictionary, the
// optional character n-gram, the consistency of case, script, punctuation,
// font and spacing, the fixed-pitch shape and the path-cost weights.
#ifndef ZORVANGEL_WORDREC_LANGUAGE_MODEL_H_
#define ZORVANGEL_WORDREC_LANGUAGE_MODEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "associate.h"
#include "choices.h"
#include "dict.h"
#include "fontinfo.h"
#include "lm_consistency.h"
#include "lm_state.h"
#include "params.h"
#include "params_model.h"

namespace zorvangel {

class BlamerBundle;
class LMPainPoints;
class WERD_RES;

// A choice whose other-case form is listed above it and cannot be told
// apart from it by size.
bool HasBetterCaseVariant(const UNICHARSET &unicharset, const BLOB_CHOICE *choice,
                          BLOB_CHOICE_LIST *choices);

class LanguageModel {
 public:
  LanguageModel(const FontInfoTable *fontinfo_table, Dict *dict);
  ~LanguageModel();
  LanguageModel(const LanguageModel &) = delete;
  LanguageModel &operator=(const LanguageModel &) = delete;

  // Fixes what stays the same over the search of one word.
  void InitForWord(const WERD_CHOICE *prev_word, bool fixed_pitch, float max_char_wh_ratio,
                   float rating_cert_scale);

  // Extends the paths ending at curr_col - 1 (parent_state) with every choice
  // of the cell (curr_col, curr_row); true when an entry was stored.
  bool UpdateState(bool just_classified, int curr_col, int curr_row, BLOB_CHOICE_LIST *choices,
                   LanguageModelState *parent_state, LMPainPoints *pain_points, WERD_RES *word_res,
                   BestChoiceBundle *bundle, BlamerBundle *blamer);

  bool AcceptableChoiceFound() const { return acceptable_choice_found; }

  // Not a top choice and not a system, user or frequent-words path.
  static bool PrunablePath(const ViterbiStateEntry &entry) {
    if (entry.top_choice_flags) {
      return false;
    }
    if (entry.dawg_info != nullptr && (entry.dawg_info->permuter == PERM_SYSTEM_DICT ||
                                       entry.dawg_info->permuter == PERM_USER_DICT ||
                                       entry.dawg_info->permuter == PERM_FREQ_DICT)) {
      return false;
    }
    return true;
  }
  // A dictionary path, a consistent one, or one the n-gram model likes.
  static bool AcceptablePath(const ViterbiStateEntry &entry) {
    return entry.dawg_info != nullptr || entry.consistency.IsConsistent() ||
           (entry.ngram_info != nullptr && !entry.ngram_info->pruned);
  }

  // The character's normalised form is exactly the one id (never for the
  // invalid id). Read from single_normed where InitForWord filled it.
  bool NormedIs(UNICHAR_ID id, UNICHAR_ID target) const {
    if (static_cast<size_t>(static_cast<uint32_t>(id)) < single_normed.size()) {
      return single_normed[id] == target && target != kNoSingleNormed;
    }
    return NormedIsPlain(id, target);
  }
  // The same from the character set itself.
  bool NormedIsPlain(UNICHAR_ID id, UNICHAR_ID target) const;
  // A hyphen or a slash: the mark between the parts of a compound.
  bool IsCompoundMarker(UNICHAR_ID id) const {
    return NormedIs(id, dict->hyphen_unichar_id()) || NormedIs(id, dict->slash_unichar_id());
  }

  // ---- The Viterbi step
  bool GetTopLowerUpperDigit(BLOB_CHOICE_LIST *choices, BLOB_CHOICE **first_lower,
                             BLOB_CHOICE **first_upper, BLOB_CHOICE **first_digit) const;
  int SetTopParentLowerUpperDigit(LanguageModelState *parent_state) const;
  // Gives each cased entry of the state the first entry of its other case
  // (rival_vse), or null.
  void MarkCaseRivals(LanguageModelState *state);
  // Fills usable_parents with the parents a step may extend (changed ones
  // unless the cell is new), in list order, and next_kept_parent.
  void CollectParents(bool just_classified, LanguageModelState *parent_state);
  // GetNextParentVSE's test of one parent, flags set as it says.
  bool ParentUsable(bool mixed_alnum, const BLOB_CHOICE *choice, TopChoiceFlags blob_flags,
                    const UNICHARSET &unicharset, WERD_RES *word_res,
                    const ViterbiStateEntry *parent, TopChoiceFlags *flags) const;
  // Whether a character is a letter, a digit: what the test of a parent
  // asks of the choice and of the parent's own choice.
  struct CharKind {
    bool alpha;
    bool digit;
  };
  static CharKind KindOf(const UNICHARSET &unicharset, UNICHAR_ID id) {
    return {unicharset.get_isalpha(id), unicharset.get_isdigit(id)};
  }
  // The test itself, without the debug text, the kinds given: the step
  // finds each choice's kind once and each parent's once.
  bool ParentFits(bool mixed_alnum, const BLOB_CHOICE *choice, CharKind choice_kind,
                  TopChoiceFlags blob_flags, const UNICHARSET &unicharset, WERD_RES *word_res,
                  const ViterbiStateEntry *parent, CharKind parent_kind,
                  TopChoiceFlags *flags) const {
    *flags = blob_flags;
    if ((blob_flags & kTopUpperFlag) && !parent_kind.alpha && !parent_kind.digit) {
      *flags |= kTopLowerFlag;
    }
    *flags &= parent->top_choice_flags;
    // Letters and digits bind to their own kind.
    if (choice_kind.digit && parent_kind.alpha && (mixed_alnum || *flags == 0)) {
      return false;
    }
    if (choice_kind.alpha && parent_kind.digit && (mixed_alnum || *flags == 0)) {
      return false;
    }
    return parent->rival_vse == nullptr || RivalLetsPass(choice, unicharset, word_res, parent);
  }
  // False when the parent's other case fits the choice better: the parent
  // then gives way.
  bool RivalLetsPass(const BLOB_CHOICE *choice, const UNICHARSET &unicharset, WERD_RES *word_res,
                     const ViterbiStateEntry *parent) const;
  ViterbiStateEntry *GetNextParentVSE(bool just_classified, bool mixed_alnum,
                                      const BLOB_CHOICE *choice, TopChoiceFlags blob_flags,
                                      const UNICHARSET &unicharset, WERD_RES *word_res,
                                      ViterbiStateEntry_IT *parent_it, TopChoiceFlags *flags) const;
  bool AddViterbiStateEntry(TopChoiceFlags flags, float denominator, bool word_end, int curr_col,
                            int curr_row, BLOB_CHOICE *b, LanguageModelState *curr_state,
                            ViterbiStateEntry *parent, LMPainPoints *pain_points,
                            WERD_RES *word_res, BestChoiceBundle *bundle, BlamerBundle *blamer);
  // Puts a new entry into the state's list, ordered by cost, and counts it.
  void PlaceViterbiStateEntry(ViterbiStateEntry *entry, LanguageModelState *state);
  // After entry was placed: costlier entries lose entry's top-choice flags,
  // and once the prunable budget is reached the cost of its last prunable
  // entry becomes the state's prunable limit.
  void UpdateTopChoicesAndPrunableCost(ViterbiStateEntry *entry, LanguageModelState *state);
  void GenerateTopChoiceInfo(ViterbiStateEntry *entry, const ViterbiStateEntry *parent,
                             LanguageModelState *state);

  // ---- Dictionary and character n-gram components
  LMDawgInfo *GenerateDawgInfo(bool word_end, int curr_col, int curr_row, const BLOB_CHOICE &b,
                               const ViterbiStateEntry *parent);
  LMNgramInfo *GenerateNgramInfo(const char *text, float certainty, float denominator, int curr_col,
                                 int curr_row, float outline_length,
                                 const ViterbiStateEntry *parent);
  float ComputeNgramCost(const char *text, float certainty, float denominator, const char *context,
                         int *count, bool *small, float *ngram_cost);
  float ComputeDenom(BLOB_CHOICE_LIST *choices);
  // The probability of a classifier certainty.
  float CertaintyProbability(float certainty) const;

  // ---- Consistency and cost
  void FillConsistencyInfo(int curr_col, bool word_end, BLOB_CHOICE *b, ViterbiStateEntry *parent,
                           WERD_RES *word_res, LMConsistencyInfo *info);
  static void ExtractFeaturesFromPath(const ViterbiStateEntry &entry, float features[]);
  float ComputeAdjustedPathCost(ViterbiStateEntry *entry);
  // The penalty of count repeats of a problem whose first costs penalty.
  float RepeatedPenalty(int count, double penalty) const;
  // The sum of the consistency penalties of a path.
  float ConsistencyPenalty(const ViterbiStateEntry &entry) const;

  // ---- Word construction and best-choice update
  WERD_CHOICE *ConstructWord(ViterbiStateEntry *entry, WERD_RES *word_res,
                             std::vector<DANGERR_INFO> *fixpt, BlamerBundle *blamer,
                             bool *truth_path);
  void UpdateBestChoice(ViterbiStateEntry *entry, LMPainPoints *pain_points, WERD_RES *word_res,
                        BestChoiceBundle *bundle, BlamerBundle *blamer);

  // Member parameters, in registration order.
  IntParam language_model_debug_level;
  BoolParam language_model_ngram_on;
  IntParam language_model_ngram_order;
  IntParam language_model_viterbi_list_max_num_prunable;
  IntParam language_model_viterbi_list_max_size;
  DoubleParam language_model_ngram_small_prob;
  DoubleParam language_model_ngram_nonmatch_score;
  BoolParam language_model_ngram_use_only_first_uft8_step;
  DoubleParam language_model_ngram_scale_factor;
  DoubleParam language_model_ngram_rating_factor;
  BoolParam language_model_ngram_space_delimited_language;
  IntParam language_model_min_compound_length;
  DoubleParam language_model_penalty_non_freq_dict_word;
  DoubleParam language_model_penalty_non_dict_word;
  DoubleParam language_model_penalty_punc;
  DoubleParam language_model_penalty_case;
  DoubleParam language_model_penalty_script;
  DoubleParam language_model_penalty_chartype;
  DoubleParam language_model_penalty_font;
  DoubleParam language_model_penalty_spacing;
  DoubleParam language_model_penalty_increment;
  IntParam wordrec_display_segmentations;
  BoolParam language_model_use_sigmoidal_certainty;

 public:
  // The argument record of every dictionary letter test; owns the vector
  // of reached positions.
  DawgArgs dawg_args;
  // Turns a choice's rating-to-certainty ratio into an outline length.
  float rating_cert_scale = 0.0f;
  // The classifier's fonts, not owned.
  const FontInfoTable *fontinfo_table_;
  // Not owned; every character-set lookup uses its set.
  Dict *dict;
  // Set up for each word by InitForWord.
  bool fixed_pitch = false;
  float max_char_wh_ratio = 0.0f;
  // The n-gram context carried over from the previous word.
  std::string prev_word_context;
  int32_t prev_word_context_length = 0;
  // Where a word starts in the automata, and where the second part of a
  // compound starts.
  DawgPositionVector word_start_dawgs;
  DawgPositionVector compound_restart_dawgs;
  // Scratch of the letter bounds.
  NodeChildVector bound_children;
  bool acceptable_choice_found = false;
  // For each id of the character set, its normalised form when that is a
  // single id, else kNoSingleNormed: the steps ask it for every choice.
  static constexpr UNICHAR_ID kNoSingleNormed = INT32_MIN;
  std::vector<UNICHAR_ID> single_normed;
  // MarkCaseRivals' table, all null between calls.
  std::vector<ViterbiStateEntry *> first_entry_of_id;
  // One step's parents, and for each index the first at or after it that
  // is not prunable (the size when none is).
  std::vector<ViterbiStateEntry *> usable_parents;
  std::vector<size_t> next_kept_parent;
  // The kind of each usable parent's choice.
  std::vector<CharKind> usable_parent_kinds;
  // The path-cost weights; Wordrec selects the pass, the engine loads them.
  ParamsModel params_model;
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_LANGUAGE_MODEL_H_
