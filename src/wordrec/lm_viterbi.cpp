// LanguageModel members (language_model.h): the Viterbi step.
// The language model's Viterbi step: every choice of one ratings-matrix
// cell is appended to the usable paths ending just before it, each new path
// is scored, filtered and stored in the state of its last chunk or dropped.
#include "language_model.h"
#include "pageres.h"
#include "tprintf.h"

namespace zorvangel {

// Looks for the other case form of the choice ahead of it in the list. The choice must be an
// element of that list, since the walk stops by comparing addresses. For the list c, C the answer
// is true for C, as c comes first, and false for c, whose own element ends the walk.
bool HasBetterCaseVariant(const UNICHARSET &set, const BLOB_CHOICE *choice,
                          BLOB_CHOICE_LIST *choices) {
  UNICHAR_ID id = choice->unichar_id();
  if (id == INVALID_UNICHAR_ID) {
    return false;
  }
  UNICHAR_ID other = set.get_other_case(id);
  if (other == id || other == INVALID_UNICHAR_ID) {
    return false;
  }
  // Where the two case forms differ clearly in size, the size can tell them apart later, so the
  // list order is not allowed to rule one out here.
  if (set.SizesDistinct(id, other)) {
    return false;
  }
  BLOB_CHOICE_IT bc_it(choices);
  for (bc_it.mark_cycle_pt(); !bc_it.cycled_list(); bc_it.forward()) {
    BLOB_CHOICE *better = bc_it.data();
    if (better->unichar_id() == other) {
      return true;
    }
    if (better == choice) {
      return false;
    }
  }
  return false;
}

// Returns true when at least one entry was stored in the state of curr_row. A null parent_state
// means that the paths start with this cell; an existing but empty one means that no path reaches
// the cell, and the result is false.
bool LanguageModel::UpdateState(bool just_classified, int curr_col, int curr_row,
                                BLOB_CHOICE_LIST *choices, LanguageModelState *parent_state,
                                LMPainPoints *pain_points, WERD_RES *word_res,
                                BestChoiceBundle *bundle, BlamerBundle *blamer) {
  if (language_model_debug_level > 0) {
    tprintf("\nUpdateState: col=%d row=%d %s", curr_col, curr_row,
            just_classified ? "just_classified" : "");
    if (language_model_debug_level > 5) {
      tprintf("(parent=%p)\n", static_cast<void *>(parent_state));
    } else {
      tprintf("\n");
    }
  }
  const UNICHARSET &set = dict->getUnicharset();
  bool new_changed = false;
  // One denominator serves the whole cell, since it is computed from the full choice list. With
  // the n-gram model off it is passed on as 1 and no n-gram state is made from it.
  float denominator = language_model_ngram_on ? ComputeDenom(choices) : 1.0f;
  // Rows count from 0, so with a dimension of 5 a cell ending at row 4 completes the word, and its
  // entries are offered as word choices too.
  bool word_end = curr_row + 1 >= word_res->ratings->dimension();
  BLOB_CHOICE *first_lower = nullptr;
  BLOB_CHOICE *first_upper = nullptr;
  BLOB_CHOICE *first_digit = nullptr;
  bool has_alnum_mix = false;
  if (parent_state != nullptr) {
    if (parent_state->viterbi_state_entries.empty()) {
      if (language_model_debug_level > 0) {
        tprintf("No parents found to process\n");
      }
      return false;
    }
    // Marking again what is marked changes nothing: the flags are only
    // added to, the rivals found again.
    if (!parent_state->parent_marks_set) {
      // The result is 1 for mixed, 0 for not mixed and -1 for no entries, so it has to be compared
      // with 0 rather than used as a truth value.
      parent_state->parent_marks_mixed = SetTopParentLowerUpperDigit(parent_state) > 0;
      MarkCaseRivals(parent_state);
      parent_state->parent_marks_set = true;
    }
    // The mix counts only if letters and digits occur both among these choices and among the
    // parents. The call stands first in the condition because it also fills the three pointers
    // used for the flags below.
    if (GetTopLowerUpperDigit(choices, &first_lower, &first_upper, &first_digit) &&
        parent_state->parent_marks_mixed) {
      has_alnum_mix = true;
    }
  } else {
    // At the word start there is no parent to mix with, so the result is dropped and the call is
    // made for the three pointers alone.
    GetTopLowerUpperDigit(choices, &first_lower, &first_upper, &first_digit);
  }
  if (language_model_debug_level > 3 && parent_state != nullptr) {
    parent_state->Print("Parent viterbi list");
  }
  LanguageModelState *curr_state = bundle->beam[curr_row].get();
  // Without the debug texts of the skipped steps, what cannot store an
  // entry is not tried: a full state takes nothing more, and a choice's
  // prunable parents past the budget are skipped unseen.
  const bool quiet = language_model_debug_level <= 1;
  const int max_prunable = language_model_viterbi_list_max_num_prunable;
  // Each parent considered is printed at this level.
  const bool verbose_parents = language_model_debug_level > 2;
  if (parent_state != nullptr) {
    // The parent loop below runs on the arrays filled here, so this must come after the
    // empty-state return and before the first choice is taken.
    CollectParents(just_classified, parent_state);
  }

  BLOB_CHOICE_IT c_it(choices);
  for (c_it.mark_cycle_pt(); !c_it.cycled_list(); c_it.forward()) {
    if (quiet && curr_state->viterbi_state_entries_length >= language_model_viterbi_list_max_size) {
      break;
    }
    BLOB_CHOICE *choice = c_it.data();
    UNICHAR_ID id = choice->unichar_id();
    // A fragment is just a piece of a character and cannot extend a path by itself.
    if (set.get_fragment(id) != nullptr) {
      continue;
    }
    TopChoiceFlags flags = kXheightConsistentFlag;
    // The top-rating flag passes down the list until an entry has been stored. If the first choice
    // is a fragment, or all of its entries are dropped, the next choice still gets the flag.
    if (c_it.at_first() || !new_changed) {
      flags |= kTopRatingFlag;
    }
    if (choice == first_lower) {
      flags |= kTopLowerFlag;
    }
    if (choice == first_upper) {
      flags |= kTopUpperFlag;
    }
    if (choice == first_digit) {
      flags |= kTopDigitFlag;
    }
    if (parent_state == nullptr) {
      // A word does not start with the weaker of two case forms.
      if (HasBetterCaseVariant(set, choice, choices)) {
        continue;
      }
      // A capital is normal at the start of a lower-case word, so the top upper choice also stands
      // as the top lower one here.
      if (flags & kTopUpperFlag) {
        flags |= kTopLowerFlag;
      }
      // The compound assignment evaluates its right side even when new_changed is already true, so
      // a stored entry does not stop later choices from being tried. A short-circuit "or" would.
      new_changed |=
          AddViterbiStateEntry(flags, denominator, word_end, curr_col, curr_row, choice, curr_state,
                               nullptr, pain_points, word_res, bundle, blamer);
      continue;
    }
    const size_t count = usable_parents.size();
    const CharKind choice_kind = KindOf(set, id);
    int prunable_counter = 0;
    for (size_t i = 0; i < count; ++i) {
      // Once the budget is spent every prunable parent is skipped.
      if (prunable_counter >= max_prunable && language_model_debug_level <= 2) {
        // Jumps to the next parent that is not prunable, or to count when none is left. With a
        // budget of 1 and the parents P P K P K, where P is prunable and all of them fit, index 0
        // uses up the budget, 1 jumps to 2 and 3 jumps to 4. At the printing levels the jump is
        // off, so that each parent is still shown.
        i = next_kept_parent[i];
        if (i >= count) {
          break;
        }
      }
      ViterbiStateEntry *parent = usable_parents[i];
      const CharKind parent_kind = usable_parent_kinds[i];
      TopChoiceFlags parent_flags = 0;
      if (verbose_parents) {
        // Gives the same verdict as ParentFits below, but prints the parent first and works out
        // both character kinds again. The quiet path takes the kinds found once per choice and
        // once per parent.
        if (!ParentUsable(has_alnum_mix, choice, flags, set, word_res, parent, &parent_flags)) {
          continue;
        }
      } else if (!ParentFits(has_alnum_mix, choice, choice_kind, flags, set, word_res, parent,
                             parent_kind, &parent_flags)) {
        continue;
      }
      if (PrunablePath(*parent)) {
        // The parent is counted before it is tested, so one whose n-gram state is pruned uses up a
        // place in the budget although it is skipped. With the n-gram model on, a prunable parent
        // must carry an n-gram state, as it is read here without a null test.
        ++prunable_counter;
        if (prunable_counter > max_prunable ||
            (language_model_ngram_on && parent->ngram_info->pruned)) {
          continue;
        }
      }
      // Nor does a character that follows a non-alphanumeric one.
      if (!parent_kind.alpha && !parent_kind.digit && HasBetterCaseVariant(set, choice, choices)) {
        continue;
      }
      // The entry gets parent_flags, which the parent test filled in for this pair, not the flags
      // of the choice alone.
      new_changed |=
          AddViterbiStateEntry(parent_flags, denominator, word_end, curr_col, curr_row, choice,
                               curr_state, parent, pain_points, word_res, bundle, blamer);
      if (quiet &&
          curr_state->viterbi_state_entries_length >= language_model_viterbi_list_max_size) {
        break;
      }
    }
  }
  return new_changed;
}

// Links each cased entry to the first entry in the list that ends in its other case form, or to
// null if there is none. For the entries o, O, o both o entries get O as rival and O gets the
// first o. The list is kept by ascending cost, so the first match is the cheapest.
void LanguageModel::MarkCaseRivals(LanguageModelState *state) {
  const UNICHARSET &set = dict->getUnicharset();
  // The first entry of each id, index id + 1 so that the invalid id has a
  // slot: one pass instead of a search of the list per cased entry.
  size_t slots = static_cast<size_t>(set.size()) + 1;
  // The table is a member kept between calls and must hold nothing but nulls on entry. It is
  // filled afresh when the size of the character set differs; otherwise the last loop of the
  // previous call has emptied it.
  if (first_entry_of_id.size() != slots) {
    first_entry_of_id.assign(slots, nullptr);
  }
  // Maps an id to its index, or to slots when it does not fit. With 100 characters there are 101
  // slots: id -1 goes to 0, id 99 to 100, and id 100 gives 101, which means no slot.
  auto slot = [slots](UNICHAR_ID id) {
    int64_t index = static_cast<int64_t>(id) + 1;
    return index >= 0 && index < static_cast<int64_t>(slots) ? static_cast<size_t>(index) : slots;
  };
  ViterbiStateEntry_IT vit(&state->viterbi_state_entries);
  for (vit.mark_cycle_pt(); !vit.cycled_list(); vit.forward()) {
    size_t s = slot(vit.data()->blob_choice->unichar_id());
    // A slot that is taken is left alone, so the earliest entry of an id wins over later ones.
    if (s < slots && first_entry_of_id[s] == nullptr) {
      first_entry_of_id[s] = vit.data();
    }
  }
  ViterbiStateEntry_IT entry_it(&state->viterbi_state_entries);
  for (entry_it.mark_cycle_pt(); !entry_it.cycled_list(); entry_it.forward()) {
    ViterbiStateEntry *entry = entry_it.data();
    // Clears the link of an earlier marking, so that the entries passed over below do not keep an
    // old rival.
    entry->rival_vse = nullptr;
    UNICHAR_ID id = entry->blob_choice->unichar_id();
    if (!set.get_isupper(id) && !set.get_islower(id)) {
      continue;
    }
    UNICHAR_ID other = set.get_other_case(id);
    if (other == id) {
      continue;
    }
    size_t s = slot(other);
    if (s < slots) {
      entry->rival_vse = first_entry_of_id[s];
      continue;
    }
    // An id outside the set: only a walk can tell.
    ViterbiStateEntry_IT rival_it(&state->viterbi_state_entries);
    for (rival_it.mark_cycle_pt(); !rival_it.cycled_list(); rival_it.forward()) {
      if (rival_it.data()->blob_choice->unichar_id() == other) {
        entry->rival_vse = rival_it.data();
        break;
      }
    }
  }
  // Empties just the slots this list has touched, which is cheaper than wiping a table as large as
  // the character set. A pointer left behind would make the next state take an entry of this one
  // as a rival.
  ViterbiStateEntry_IT clear_it(&state->viterbi_state_entries);
  for (clear_it.mark_cycle_pt(); !clear_it.cycled_list(); clear_it.forward()) {
    size_t s = slot(clear_it.data()->blob_choice->unichar_id());
    if (s < slots) {
      first_entry_of_id[s] = nullptr;
    }
  }
}

// Finds the first lower-case, upper-case and digit choice, and returns whether letters and digits
// both occur. The three pointers must come in null, since one that is already set is kept. For 5,
// S, s they become s, S and 5 with a true result; for 5, 8 all three become 5 with a false one.
bool LanguageModel::GetTopLowerUpperDigit(BLOB_CHOICE_LIST *choices, BLOB_CHOICE **first_lower,
                                          BLOB_CHOICE **first_upper,
                                          BLOB_CHOICE **first_digit) const {
  const UNICHARSET &set = dict->getUnicharset();
  BLOB_CHOICE *first_unichar = nullptr;
  BLOB_CHOICE_IT c_it(choices);
  for (c_it.mark_cycle_pt(); !c_it.cycled_list(); c_it.forward()) {
    UNICHAR_ID id = c_it.data()->unichar_id();
    if (set.get_fragment(id) != nullptr) {
      continue;
    }
    if (first_unichar == nullptr) {
      first_unichar = c_it.data();
    }
    if (*first_lower == nullptr && set.get_islower(id)) {
      *first_lower = c_it.data();
    }
    // Upper here means a letter that is not lower case, so letters of scripts without case count
    // as upper.
    if (*first_upper == nullptr && set.get_isalpha(id) && !set.get_islower(id)) {
      *first_upper = c_it.data();
    }
    if (*first_digit == nullptr && set.get_isdigit(id)) {
      *first_digit = c_it.data();
    }
  }
  // The fallbacks below need a whole character, so a list made up of fragments alone stops the
  // program here.
  ASSERT_HOST(first_unichar != nullptr);
  // Taken before the fallbacks, which leave all three pointers set and would make almost any list
  // look mixed.
  bool mixed = (*first_lower != nullptr || *first_upper != nullptr) && *first_digit != nullptr;
  if (*first_lower == nullptr) {
    *first_lower = first_unichar;
  }
  if (*first_upper == nullptr) {
    *first_upper = first_unichar;
  }
  if (*first_digit == nullptr) {
    *first_digit = first_unichar;
  }
  return mixed;
}

// Sets the top flags on the entries whose last character has the best rating in its class; the
// cost of the path plays no part. Lower ratings are better, and on a tie the earlier entry stays.
// A class without an entry gives its flag to the entry rated best overall.
int LanguageModel::SetTopParentLowerUpperDigit(LanguageModelState *parent_state) const {
  if (parent_state == nullptr || parent_state->viterbi_state_entries.empty()) {
    return -1;
  }
  const UNICHARSET &set = dict->getUnicharset();
  ViterbiStateEntry *top_lower = nullptr;
  ViterbiStateEntry *top_upper = nullptr;
  ViterbiStateEntry *top_digit = nullptr;
  ViterbiStateEntry *top_choice = nullptr;
  float lower_rating = 0.0f;
  float upper_rating = 0.0f;
  float digit_rating = 0.0f;
  float top_rating = 0.0f;
  UNICHAR_ID top_id = INVALID_UNICHAR_ID;
  ViterbiStateEntry_IT vit(&parent_state->viterbi_state_entries);
  for (vit.mark_cycle_pt(); !vit.cycled_list(); vit.forward()) {
    ViterbiStateEntry *entry = vit.data();
    // An invalid id stands for its parent's character.
    ViterbiStateEntry *unichar_entry = entry;
    UNICHAR_ID id = unichar_entry->blob_choice->unichar_id();
    float rating = unichar_entry->blob_choice->rating();
    // Walks back to the nearest valid character and uses its rating as well. The flag still goes
    // to the entry in the list, not to the ancestor found. If the path runs out, the entry joins
    // no class but can still be the top choice.
    while (id == INVALID_UNICHAR_ID && unichar_entry->parent_vse != nullptr) {
      unichar_entry = unichar_entry->parent_vse;
      id = unichar_entry->blob_choice->unichar_id();
      rating = unichar_entry->blob_choice->rating();
    }
    if (id != INVALID_UNICHAR_ID) {
      if (set.get_islower(id)) {
        if (top_lower == nullptr || rating < lower_rating) {
          top_lower = entry;
          lower_rating = rating;
        }
      } else if (set.get_isalpha(id)) {
        if (top_upper == nullptr || rating < upper_rating) {
          top_upper = entry;
          upper_rating = rating;
        }
      } else if (set.get_isdigit(id)) {
        if (top_digit == nullptr || rating < digit_rating) {
          top_digit = entry;
          digit_rating = rating;
        }
      }
    }
    if (top_choice == nullptr || rating < top_rating) {
      top_choice = entry;
      top_rating = rating;
      top_id = id;
    }
  }
  // Must be known before the fallbacks are applied: it asks which classes really occur, not which
  // flags were handed out.
  bool mixed = (top_lower != nullptr || top_upper != nullptr) && top_digit != nullptr;
  (top_lower != nullptr ? top_lower : top_choice)->top_choice_flags |= kTopLowerFlag;
  (top_upper != nullptr ? top_upper : top_choice)->top_choice_flags |= kTopUpperFlag;
  (top_digit != nullptr ? top_digit : top_choice)->top_choice_flags |= kTopDigitFlag;
  top_choice->top_choice_flags |= kTopRatingFlag;
  // A hyphen or slash may be followed by anything.
  if (top_id != INVALID_UNICHAR_ID && IsCompoundMarker(top_id) &&
      (top_choice->top_choice_flags & (kTopLowerFlag | kTopUpperFlag | kTopDigitFlag))) {
    // With a hyphen rated best and the letter a as the only other parent, a gets the lower flag
    // and the hyphen the upper and digit flags by fallback. This step gives the hyphen the lower
    // flag too.
    top_choice->top_choice_flags |= kTopLowerFlag | kTopUpperFlag | kTopDigitFlag;
  }
  return mixed ? 1 : 0;
}

// Lists the parents to extend, with their character kinds, and builds the skip table UpdateState
// jumps through. The three arrays share one index and hold good until the next call.
void LanguageModel::CollectParents(bool just_classified, LanguageModelState *parent_state) {
  const UNICHARSET &set = dict->getUnicharset();
  usable_parents.clear();
  usable_parent_kinds.clear();
  ViterbiStateEntry_IT vit(&parent_state->viterbi_state_entries);
  for (vit.mark_cycle_pt(); !vit.cycled_list(); vit.forward()) {
    // A cell that was just classified has not been joined to any parent, so all parents are taken.
    // Otherwise the unchanged ones are left out.
    if (just_classified || vit.data()->changed) {
      usable_parents.push_back(vit.data());
      usable_parent_kinds.push_back(KindOf(set, vit.data()->blob_choice->unichar_id()));
    }
  }
  // The extra last element holds the count itself, so that a jump with no kept parent ahead ends
  // the loop.
  next_kept_parent.resize(usable_parents.size() + 1);
  size_t next = usable_parents.size();
  next_kept_parent[next] = next;
  // Going backwards lets one pass carry the nearest kept parent down. For P P K P K, with K kept,
  // the table becomes 2 2 2 4 4 5.
  for (size_t i = usable_parents.size(); i-- > 0;) {
    if (!PrunablePath(*usable_parents[i])) {
      next = i;
    }
    next_kept_parent[i] = next;
  }
}

bool LanguageModel::ParentUsable(bool mixed_alnum, const BLOB_CHOICE *choice,
                                 TopChoiceFlags blob_flags, const UNICHARSET &unicharset,
                                 WERD_RES *word_res, const ViterbiStateEntry *parent,
                                 TopChoiceFlags *flags) const {
  if (language_model_debug_level > 2) {
    parent->Print("Considering");
  }
  return ParentFits(mixed_alnum, choice, KindOf(unicharset, choice->unichar_id()), blob_flags,
                    unicharset, word_res, parent,
                    KindOf(unicharset, parent->blob_choice->unichar_id()), flags);
}

// Lets the size of the new choice decide between the two case forms of the parent. The parent must
// have a rival, as the link is followed without a test. The parent is refused when the choice fits
// the rival and not the parent; if it fits both or neither, the parent passes.
bool LanguageModel::RivalLetsPass(const BLOB_CHOICE *choice, const UNICHARSET &unicharset,
                                  WERD_RES *word_res, const ViterbiStateEntry *parent) const {
  const BLOB_CHOICE *parent_choice = parent->blob_choice;
  UNICHAR_ID parent_id = parent_choice->unichar_id();
  const BLOB_CHOICE *rival_choice = parent->rival_vse->blob_choice;
  UNICHAR_ID rival_id = rival_choice->unichar_id();
  if (language_model_debug_level > 4) {
    tprintf("Parent %s has competition %s\n", unicharset.id_to_unichar(parent_id),
            unicharset.id_to_unichar(rival_id));
  }
  // Forms of much the same size say nothing through position and height, so the comparison is left
  // out for them.
  if (unicharset.SizesDistinct(parent_id, rival_id)) {
    bool debug = language_model_debug_level > 4;
    bool rival_agrees = choice->PosAndSizeAgree(*rival_choice, word_res->x_height, debug);
    bool parent_agrees = choice->PosAndSizeAgree(*parent_choice, word_res->x_height, debug);
    if (rival_agrees && !parent_agrees) {
      return false;
    }
  }
  return true;
}

// Steps through the parents one call at a time and returns null at the end. The caller must have
// marked the cycle point of parent_it before the first call and must pass the same iterator on.
ViterbiStateEntry *LanguageModel::GetNextParentVSE(bool just_classified, bool mixed_alnum,
                                                   const BLOB_CHOICE *choice,
                                                   TopChoiceFlags blob_flags,
                                                   const UNICHARSET &unicharset, WERD_RES *word_res,
                                                   ViterbiStateEntry_IT *parent_it,
                                                   TopChoiceFlags *flags) const {
  for (; !parent_it->cycled_list(); parent_it->forward()) {
    ViterbiStateEntry *parent = parent_it->data();
    if (!just_classified && !parent->changed) {
      continue;
    }
    if (!ParentUsable(mixed_alnum, choice, blob_flags, unicharset, word_res, parent, flags)) {
      continue;
    }
    // Moves on before returning, or the next call would find the same parent again.
    parent_it->forward();
    return parent;
  }
  return nullptr;
}

// Scores one new path and either stores it in curr_state or drops it, returning true if it was
// stored. The cheap tests come first, so that consistency, shape and cost are worked out just for
// paths that still have a reason to stay. Until the entry is built, dawg and ngram belong to this
// method and must be deleted on each early return.
bool LanguageModel::AddViterbiStateEntry(TopChoiceFlags flags, float denominator, bool word_end,
                                         int curr_col, int curr_row, BLOB_CHOICE *b,
                                         LanguageModelState *curr_state, ViterbiStateEntry *parent,
                                         LMPainPoints *pain_points, WERD_RES *word_res,
                                         BestChoiceBundle *bundle, BlamerBundle *blamer) {
  const UNICHARSET &set = dict->getUnicharset();
  if (language_model_debug_level > 1) {
    tprintf("AddViterbiStateEntry for unichar %s rating=%.4f certainty=%.4f top_choice_flags=0x%x",
            set.id_to_unichar(b->unichar_id()), b->rating(), b->certainty(), flags);
    if (language_model_debug_level > 5) {
      tprintf(" parent_vse=%p\n", static_cast<void *>(parent));
    } else {
      tprintf("\n");
    }
  }
  ASSERT_HOST(curr_state != nullptr);
  if (curr_state->viterbi_state_entries_length >= language_model_viterbi_list_max_size) {
    if (language_model_debug_level > 1) {
      tprintf("AddViterbiStateEntry: viterbi list is full!\n");
    }
    return false;
  }

  LMDawgInfo *dawg = GenerateDawgInfo(word_end, curr_col, curr_row, *b, parent);
  float outline_length = rating_cert_scale * b->rating() / b->certainty();
  LMNgramInfo *ngram = nullptr;
  if (language_model_ngram_on) {
    ngram = GenerateNgramInfo(set.id_to_unichar(b->unichar_id()), b->certainty(), denominator,
                              curr_col, curr_row, outline_length, parent);
  }
  // A path is kept for one of two reasons: the dictionary or the n-gram model accepts it, or it
  // holds a top-choice flag.
  bool liked = dawg != nullptr || (ngram != nullptr && !ngram->pruned);
  if (!liked && flags == 0) {
    if (language_model_debug_level > 1) {
      tprintf("Language model components very early pruned this entry\n");
    }
    delete ngram;
    delete dawg;
    return false;
  }

  // Starts from the counts of the parent, so the verdict covers the whole path and not just its
  // last character.
  LMConsistencyInfo consistency(parent != nullptr ? &parent->consistency : nullptr);
  consistency.ComputeXheightConsistency(b, set.get_ispunctuation(b->unichar_id()));
  if (consistency.xheight_verdict == XH_INCONSISTENT) {
    flags &= ~kXheightConsistentFlag;
  }
  // The same test again, because the x-height flag may just have gone: flags of 0x10 on an
  // inconsistent path are now 0, and without a model behind it the path ends here.
  if (!liked && flags == 0) {
    if (language_model_debug_level > 1) {
      tprintf("Language model components early pruned this entry\n");
    }
    delete ngram;
    delete dawg;
    return false;
  }

  FillConsistencyInfo(curr_col, word_end, b, parent, word_res, &consistency);
  // A path the dictionary accepts is not held to the separate punctuation rule, so its mark is
  // taken back before the cost is computed.
  if (dawg != nullptr && consistency.punc_invalid) {
    consistency.punc_invalid = false;
  }

  AssociateStats stats;
  AssociateUtils::ComputeStats(curr_col, curr_row,
                               parent != nullptr ? &parent->associate_stats : nullptr,
                               parent != nullptr ? parent->length : 0, fixed_pitch,
                               max_char_wh_ratio, word_res, language_model_debug_level > 2, &stats);
  // Shape cost adds up along the path and one bad shape marks all that follows: a parent at 0.3
  // and a step of 0.1 give 0.4.
  if (parent != nullptr) {
    stats.shape_cost += parent->associate_stats.shape_cost;
    stats.bad_shape |= parent->associate_stats.bad_shape;
  }

  // The entry owns dawg and ngram from here on, so deleting it frees them. It is built with cost 0
  // because the cost is computed from the finished entry.
  auto *entry = new ViterbiStateEntry(
      parent, b, 0.0f, outline_length, consistency, stats, flags, dawg, ngram,
      language_model_debug_level > 0 ? set.id_to_unichar(b->unichar_id()) : nullptr);
  entry->cost = ComputeAdjustedPathCost(entry);
  if (language_model_debug_level > 2) {
    tprintf("Adjusted cost = %g\n", entry->cost);
  }

  // Runs before the keep test, since an entry that loses its last flag to a cheaper one may have
  // nothing left to keep it.
  if (!curr_state->viterbi_state_entries.empty() && entry->top_choice_flags) {
    GenerateTopChoiceInfo(entry, parent, curr_state);
  }

  // A path of another script survives only as the top-rated choice.
  bool keep = entry->top_choice_flags || liked;
  // Reads the flags handed in, not those left on the entry, so losing the top-rating flag to a
  // cheaper path does not by itself bring on the script rule.
  if (!(flags & kTopRatingFlag) && consistency.script_mismatch) {
    keep = false;
  }
  if (!keep) {
    if (language_model_debug_level > 1) {
      tprintf("Language model components did not like this entry\n");
    }
    delete entry;
    return false;
  }

  // Once the prunable budget is full, a prunable path must be cheaper than the recorded limit to
  // get in; an equal cost is refused. The limit starts at FLT_MAX.
  if (PrunablePath(*entry) &&
      curr_state->viterbi_state_entries_prunable_length >=
          language_model_viterbi_list_max_num_prunable &&
      entry->cost >= curr_state->viterbi_state_entries_prunable_max_cost) {
    if (language_model_debug_level > 1) {
      tprintf("Discarded ViterbiEntry with high cost %g max cost %g\n", entry->cost,
              curr_state->viterbi_state_entries_prunable_max_cost);
    }
    delete entry;
    return false;
  }

  if (word_end) {
    UpdateBestChoice(entry, pain_points, word_res, bundle, blamer);
    // An entry that became the best one is kept whatever its cost, because the bundle now points
    // to it and deleting it would leave that pointer dangling.
    if (entry->cost >= WERD_CHOICE::kBadRating && bundle->best_entry != entry) {
      if (language_model_debug_level > 1) {
        tprintf("Discarded ViterbiEntry with high cost %g\n", entry->cost);
      }
      delete entry;
      return false;
    }
  }

  // Placing must come first: the update needs the entry in the list and counted to find the new
  // prunable limit.
  PlaceViterbiStateEntry(entry, curr_state);
  UpdateTopChoicesAndPrunableCost(entry, curr_state);

  if (language_model_debug_level > 2) {
    entry->Print("New");
    if (language_model_debug_level > 5) {
      curr_state->Print("Updated viterbi list");
    }
  }
  return true;
}

void LanguageModel::PlaceViterbiStateEntry(ViterbiStateEntry *entry, LanguageModelState *state) {
  // Into the state by cost, before the first entry of equal or higher cost.
  // Placed so, the entries with a number for a cost stay in ascending order
  // (a NaN cost is never equal or higher, so it never stops the walk): when
  // the last entry is cheaper than the new one, no entry is of equal or
  // higher cost. Most entries of a long list go to its end.
  // The walk follows the links themselves, the previous one in hand: an
  // entry placed before another leaves the list's last entry as it is.
  using Links = RingLinks<ELIST_LINK>;
  ViterbiStateEntry *last = state->viterbi_state_entries.last();
  bool placed = false;
  // Written as "not cheaper" instead of "equal or higher" so that a NaN at the end still leads to
  // the walk. With costs 1, 3, 5 a new 6 skips the walk, and a new 3 goes in before the old 3.
  if (last != nullptr && !(last->cost < entry->cost)) {
    // The list is a ring, so the last entry comes before the first. Starting there lets an entry
    // be joined in ahead of the first one without a special case.
    ELIST_LINK *prev = last;
    ELIST_LINK *link = Links::next(last);
    for (;;) {
      if (static_cast<ViterbiStateEntry *>(link)->cost >= entry->cost) {
        Links::Join(prev, entry);
        Links::Join(entry, link);
        placed = true;
        break;
      }
      // The full circle was made without a match, which takes a NaN in the last or the new cost;
      // the entry then goes to the end.
      if (link == last) {
        break;
      }
      prev = link;
      link = Links::next(link);
    }
  }
  if (!placed) {
    ViterbiStateEntry_IT vit(&state->viterbi_state_entries);
    vit.add_to_end(entry);
  }
  ++state->viterbi_state_entries_length;
  // The new entry carries no parent marks and may change which entries are top, so the state must
  // be marked again before it next serves as parent.
  state->parent_marks_set = false;
  if (PrunablePath(*entry)) {
    ++state->viterbi_state_entries_prunable_length;
  }
}

void LanguageModel::UpdateTopChoicesAndPrunableCost(ViterbiStateEntry *entry,
                                                    LanguageModelState *state) {
  // Cheaper entries keep the flags to themselves; the prunable budget
  // fixes the cost above which later prunable entries are not wanted.
  if (state->viterbi_state_entries_prunable_length < language_model_viterbi_list_max_num_prunable &&
      !entry->top_choice_flags) {
    return;
  }
  ASSERT_HOST(!state->viterbi_state_entries.empty());
  // Counts down to the prunable entry that uses up the budget and records its cost as the limit.
  // With a budget of 2 and the costs 1 (prunable), 2 (kept), 4 and 5 (prunable), the limit is 4.
  int prunable_counter = language_model_viterbi_list_max_num_prunable;
  ViterbiStateEntry_IT vit(&state->viterbi_state_entries);
  for (vit.mark_cycle_pt(); !vit.cycled_list(); vit.forward()) {
    ViterbiStateEntry *e = vit.data();
    // Just the dearer entries lose the flags. On equal cost the older entry keeps them, since
    // GenerateTopChoiceInfo has already taken them from the new one.
    if (e->top_choice_flags && e != entry && e->cost > entry->cost) {
      e->top_choice_flags &= ~(entry->top_choice_flags);
    }
    if (prunable_counter > 0 && PrunablePath(*e)) {
      --prunable_counter;
    }
    if (prunable_counter == 0) {
      state->viterbi_state_entries_prunable_max_cost = e->cost;
      if (language_model_debug_level > 1) {
        tprintf("Set viterbi_state_entries_prunable_max_cost to %g\n",
                state->viterbi_state_entries_prunable_max_cost);
      }
      // A counter of -1 matches neither test above, so the limit is set once per walk, at the
      // lowest cost that qualifies.
      prunable_counter = -1;
    }
    // Without flags of its own the entry clears none: the rest of a long
    // list has nothing more to change.
    if (prunable_counter < 0 && !entry->top_choice_flags) {
      break;
    }
  }
}

// Takes from a new entry the flags that entries of lower or equal cost already hold. With flags
// 0x3 and cost 5, an entry at cost 2 holding 0x1 leaves 0x2, and one at cost 4 holding 0x2 leaves
// none. The entry must not be in the list yet, or it would clear its own flags.
void LanguageModel::GenerateTopChoiceInfo(ViterbiStateEntry *entry,
                                          const ViterbiStateEntry * /*parent*/,
                                          LanguageModelState *state) {
  ViterbiStateEntry_IT vit(&state->viterbi_state_entries);
  for (vit.mark_cycle_pt();
       !vit.cycled_list() && entry->top_choice_flags && entry->cost >= vit.data()->cost;
       vit.forward()) {
    entry->top_choice_flags &= ~(vit.data()->top_choice_flags);
  }
  if (language_model_debug_level > 2) {
    tprintf("GenerateTopChoiceInfo: top_choice_flags=0x%x\n", entry->top_choice_flags);
  }
}

} // namespace zorvangel
