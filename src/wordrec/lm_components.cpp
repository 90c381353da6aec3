// LanguageModel members (language_model.h): the dictionary and n-gram components.
// The language model's dictionary component (walking the automata one
// character further) and character n-gram component (the path's n-gram
// cost from the dictionary's probability hook).
#include <cmath>
#include <cstring>
#include <string>

#include "language_model.h"
#include "tprintf.h"
#include "unichar.h"

namespace zorvangel {

// Extends a path by one character choice in two independent ways: through the dictionary automata
// and through the character n-gram model. Each way starts from the parent entry's record, or from
// what InitForWord prepared when there is no parent, and returns a newly allocated record for the
// longer path. The dictionary side passes its arguments and results through the shared dawg_args,
// which each call overwrites. The n-gram side turns classifier certainties into shares of the sum
// from ComputeDenom, adds the scaled n-gram cost and accumulates the totals along the path.
bool LanguageModel::NormedIsPlain(UNICHAR_ID id, UNICHAR_ID target) const {
  const UNICHARSET &set = dict->getUnicharset();
  if (id == INVALID_UNICHAR_ID || !set.contains_unichar_id(id)) {
    return false;
  }
  const std::vector<UNICHAR_ID> &normed = set.normed_ids(id);
  return normed.size() == 1 && normed[0] == target;
}

// Tries the cases in a fixed order: line-end hyphen, compound marker, then the ordinary letter
// test. A null result means that the path has left the dictionaries.
LMDawgInfo *LanguageModel::GenerateDawgInfo(bool word_end, int curr_col, int /*curr_row*/,
                                            const BLOB_CHOICE &b, const ViterbiStateEntry *parent) {
  const UNICHARSET &set = dict->getUnicharset();
  DawgPositionVector *active;
  PermuterType permuter;
  if (parent == nullptr) {
    active = &word_start_dawgs;
    permuter = PERM_NONE;
  } else {
    // A path that has left the dictionaries never comes back.
    if (parent->dawg_info == nullptr) {
      return nullptr;
    }
    active = &parent->dawg_info->dawg_positions;
    permuter = parent->dawg_info->permuter;
  }
  // The permuter goes in as the path's current kind and comes back from LetterIsOkay as the new
  // one, PERM_NONE meaning refusal.
  dawg_args.active_positions = active;
  dawg_args.permuter = permuter;
  const UNICHAR_ID id = b.unichar_id();

  // The first part of a word hyphenated at the end of its line.
  if (word_end && dict->is_last_word_on_line() && curr_col != 0 &&
      NormedIs(id, dict->hyphen_unichar_id())) {
    if (language_model_debug_level > 0) {
      tprintf("Hyphenated word found\n");
    }
    return new LMDawgInfo(*active, PERM_COMPOUND);
  }

  // A hyphen or slash between two dictionary words starts a compound.
  if (IsCompoundMarker(id) && (parent == nullptr || parent->dawg_info->permuter != PERM_NUMBER)) {
    if (language_model_debug_level > 0) {
      tprintf("Found compound marker\n");
    }
    // A marker cannot open or close a word, nor follow a path still marked as compound. With the
    // default minimum of 3, a parent of length 2 is refused and one of length 3 goes on.
    if (parent == nullptr || word_end || permuter == PERM_COMPOUND ||
        parent->length < language_model_min_compound_length) {
      return nullptr;
    }
    // One position at which a word automaton accepts the end of a word is enough. Positions
    // without a valid automaton or edge, and those already back in punctuation, say nothing about
    // a finished word.
    bool has_word_ending = false;
    for (const DawgPosition &pos : parent->dawg_info->dawg_positions) {
      if (pos.dawg_number < 0 || pos.dawg_number >= dict->NumDawgs()) {
        continue;
      }
      const Dawg *pdawg = dict->GetDawg(pos.dawg_number);
      if (pdawg == nullptr || pdawg->type() != DAWG_KIND_WORD || pos.returned_to_punc ||
          pos.dawg_edge == NO_EDGE) {
        continue;
      }
      if (pdawg->end_of_word(pos.dawg_edge)) {
        has_word_ending = true;
        break;
      }
    }
    if (!has_word_ending) {
      return nullptr;
    }
    if (language_model_debug_level > 0) {
      tprintf("Compound word found\n");
    }
    // The second part starts from the restart positions, not from the parent's, since it is a new
    // word to the automata.
    return new LMDawgInfo(compound_restart_dawgs, PERM_COMPOUND);
  }

  // The letter test, one normalised id after the other.
  const std::vector<UNICHAR_ID> &normed = set.normed_ids(id);
  // The shortcut needs a parent, whose record holds the bound, and a first normalised id to test.
  // It is skipped at the higher debug levels so that the letter test still runs and can log.
  if (parent != nullptr && !normed.empty() && language_model_debug_level <= 2 &&
      dict->dawg_debug_level == 0) {
    // Most letters fail; the parent's bound tells most failures at once. The
    // state is left as the failed test leaves it.
    LMDawgInfo &info = *parent->dawg_info;
    // Found once per parent record and kept there, so the other choices that extend the same
    // parent reuse it. It depends on dawg_positions, which must not change afterwards.
    if (!info.bound_found) {
      dict->BoundLetters(info.dawg_positions, &bound_children, &info.bound);
      info.bound_found = true;
    }
    // Refusing the first id is enough, as the loop below stops at its first failure. Passing
    // proves nothing, and LetterIsOkay still decides.
    if (!info.bound.MayAccept(set, normed[0])) {
      dawg_args.updated_positions->clear();
      dawg_args.word_can_end = false;
      dawg_args.permuter = PERM_NONE;
      dawg_args.active_positions = nullptr;
      return nullptr;
    }
  }
  DawgPositionVector scratch;
  for (size_t i = 0; i < normed.size(); ++i) {
    if (language_model_debug_level > 2) {
      tprintf("Test Letter OK for unichar %d, normed %d\n", id, normed[i]);
    }
    // A choice may normalise to several ids, and only the last of them can end the word; for two
    // ids at a word end the flags are false, then true.
    dict->LetterIsOkay(&dawg_args, set, normed[i], word_end && i == normed.size() - 1);
    if (dawg_args.permuter == PERM_NONE) {
      break;
    }
    // The next test reads its input from active_positions and writes updated_positions, so the
    // result is copied out to keep input and output apart.
    if (i + 1 < normed.size()) {
      scratch = *dawg_args.updated_positions;
      dawg_args.active_positions = &scratch;
    }
    if (language_model_debug_level > 2) {
      tprintf("Letter was OK for unichar %d, normed %d\n", id, normed[i]);
    }
  }
  // The pointer may refer to the local scratch vector, which is gone once this method returns.
  dawg_args.active_positions = nullptr;
  if (dawg_args.permuter != PERM_NONE) {
    return new LMDawgInfo(*dawg_args.updated_positions,
                          static_cast<PermuterType>(dawg_args.permuter));
  }
  if (language_model_debug_level > 3) {
    tprintf("Letter %s not OK!\n", set.id_to_unichar(id));
  }
  return nullptr;
}

// The certainty is expected to be negative, and closer to zero is better. The plain form maps -2
// to 0.5 and -40 to 0.025; the sigmoid gives 0.5 at zero and falls steeply as the certainty drops.
float LanguageModel::CertaintyProbability(float certainty) const {
  if (language_model_use_sigmoidal_certainty) {
    float scaled = static_cast<float>(-certainty / dict->certainty_scale);
    return static_cast<float>(1.0 / (1.0 + exp(10.0 * scaled)));
  }
  return -1.0f / certainty;
}

// Sums over the whole character set, so that a choice's value divided by it is a share. With 100
// ids, choices at -2 and -4 and the default non-match score, that is 0.5 + 0.25 + 98 * 0.025 =
// 3.2.
float LanguageModel::ComputeDenom(BLOB_CHOICE_LIST *choices) {
  if (choices->empty()) {
    return 1.0f;
  }
  float denominator = 0.0f;
  int count = 0;
  BLOB_CHOICE_IT c_it(choices);
  for (c_it.mark_cycle_pt(); !c_it.cycled_list(); c_it.forward()) {
    ASSERT_HOST(c_it.data() != nullptr);
    ++count;
    denominator += CertaintyProbability(c_it.data()->certainty());
  }
  // The characters the classifier did not offer count at the score of a
  // non-match.
  denominator += (dict->getUnicharset().size() - count) *
                 CertaintyProbability(static_cast<float>(language_model_ngram_nonmatch_score));
  return denominator;
}

// The caller must pass count as 0 and small as false, because count is only incremented and small
// is only ever set to true.
float LanguageModel::ComputeNgramCost(const char *text, float certainty, float denominator,
                                      const char *context, int *count, bool *small,
                                      float *ngram_cost) {
  const char *context_ptr = context;
  std::string extended_context; // made on the first extension only
  const char *ptr = text;
  const char *end = text + strlen(text);
  float prob = 0.0f;
  while (ptr < end) {
    int step = UNICHAR::utf8_step(ptr);
    if (step == 0) {
      break;
    }
    double p = dict->ProbabilityInContext(context_ptr, -1, ptr, step);
    if (language_model_debug_level > 1) {
      tprintf("prob(%s | %s)=%g\n", ptr, context_ptr, p);
    }
    prob = static_cast<float>(prob + p);
    ++(*count);
    if (language_model_ngram_use_only_first_uft8_step) {
      break;
    }
    // Each later character is judged with the earlier ones of the text added to its context. The
    // pointer is taken again after the append, which may move the buffer.
    if (ptr + step < end) {
      if (extended_context.empty()) {
        extended_context.reserve(strlen(context) + (end - ptr));
        extended_context = context;
      }
      extended_context.append(ptr, step);
      context_ptr = extended_context.c_str();
    }
    ptr += step;
  }
  // The mean over the steps, so 0.2 and 0.4 give 0.3. Without a step, prob stays 0 and is raised
  // to the floor below.
  if (*count > 0) {
    prob /= static_cast<float>(*count);
  }
  // The floor keeps the logarithm finite, and small lets GenerateNgramInfo mark the path as
  // pruned.
  if (prob < static_cast<float>(language_model_ngram_small_prob)) {
    if (language_model_debug_level > 0) {
      tprintf("Found small prob %g\n", prob);
    }
    prob = static_cast<float>(language_model_ngram_small_prob);
    *small = true;
  }
  *ngram_cost = static_cast<float>(-log2(prob));
  // With prob 0.25 the n-gram cost is 2, and a share of 0.5 costs 1; at the default scale of 0.03
  // the sum is 0.06 + 1 = 1.06.
  float share = CertaintyProbability(certainty) / denominator;
  float cost = static_cast<float>(*ngram_cost * language_model_ngram_scale_factor +
                                  -log2(static_cast<double>(share)));
  if (language_model_debug_level > 1) {
    tprintf("-log [ p(%s) * p(%s | %s) ] = -log2(%g*%g) = %g\n", text, text, context_ptr, share,
            prob, cost);
  }
  return cost;
}

// A parent must carry an ngram_info, which is read without a check.
LMNgramInfo *LanguageModel::GenerateNgramInfo(const char *text, float certainty, float denominator,
                                              int /*curr_col*/, int /*curr_row*/,
                                              float outline_length,
                                              const ViterbiStateEntry *parent) {
  const char *context;
  int context_length;
  if (parent == nullptr) {
    context = prev_word_context.c_str();
    context_length = prev_word_context_length;
  } else {
    context = parent->ngram_info->context.c_str();
    context_length = parent->ngram_info->context_length;
  }
  int count = 0;
  bool small = false;
  float ngram_cost = 0.0f;
  float cost = ComputeNgramCost(text, certainty, denominator, context, &count, &small, &ngram_cost);
  // Longer outlines weigh more: at the default factor of 16, a length of 8 halves the cost. The
  // plain n-gram cost is left unscaled.
  cost = static_cast<float>(cost * (outline_length / language_model_ngram_rating_factor));
  if (parent != nullptr) {
    cost += parent->ngram_info->ngram_cl_cost;
    ngram_cost += parent->ngram_info->ngram_cost;
  }
  // Keep at most the n-gram order of characters in the context.
  int remove = count + context_length - language_model_ngram_order;
  // With order 8, a context of 7 and 2 new characters, remove is 1 and the oldest character goes.
  // Stepping by whole UTF-8 characters avoids cutting one in half.
  if (remove > 0) {
    context_length -= remove;
    const char *end = context + strlen(context);
    while (remove > 0 && context < end) {
      int step = UNICHAR::utf8_step(context);
      if (step == 0) {
        break;
      }
      context += step;
      --remove;
    }
  }
  // Pruning is inherited, so a single floored probability marks every extension of the path.
  bool pruned = small || (parent != nullptr && parent->ngram_info->pruned);
  std::string new_context(context);
  new_context += text;
  return new LMNgramInfo(new_context, context_length + count, pruned, ngram_cost, cost);
}

} // namespace zorvangel
