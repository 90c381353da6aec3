// Zorvangel members (zorvangelclass.h): dictionary and bigram correction.
// Dictionary and bigram correction: an alternative reading of a word, or
// of two words side by side, replaces the best one when a dictionary knows
// it and not the best one.
#include <string>
#include <vector>

#include "choices.h"
#include "dict.h"
#include "pageres.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The choice without superscript digits at its ends, as a bigram sees it.
WERD_CHOICE NonSuperscriptSpan(const WERD_CHOICE &choice) {
  int start = 0;
  int end = 0;
  choice.GetNonSuperscriptSpan(&start, &end);
  // The span is cut out as a new choice for the lookup alone. The stored choice keeps its
  // superscripts, so a replacement made later puts back the whole reading and not the shortened
  // one.
  return choice.shallow_copy(start, end);
}

// The dictionary of the engine that read the word.
Dict &WordDict(Zorvangel *fallback, const WERD_RES *word) {
  // A word with no engine recorded is judged by the engine that runs the pass.
  return word->engine != nullptr ? word->engine->getDict() : fallback->getDict();
}

// The most recorded pairs a debug line lists.
constexpr int kMaxPairsListed = 20;

} // namespace

// Tries a word's alternatives in list order. The first one the dictionary knows becomes the best
// choice, however its rating compares with those after it. Words with a single reading, or with no
// best choice, stay as they are.
void Zorvangel::dictionary_correction_pass(PAGE_RES *page_res) {
  PAGE_RES_IT word_it(page_res);
  for (WERD_RES *word = word_it.word(); word != nullptr; word = word_it.forward()) {
    if (word->best_choices.singleton() || word->best_choice == nullptr) {
      continue;
    }
    const Dict &dict = WordDict(this, word);
    if (dict.valid_word(*word->best_choice) != 0) {
      continue;
    }
    WERD_CHOICE_IT choice_it(&word->best_choices);
    for (choice_it.mark_cycle_pt(); !choice_it.cycled_list(); choice_it.forward()) {
      WERD_CHOICE *alternate = choice_it.data();
      if (dict.valid_word(*alternate) != 0) {
        if (zorvedit_bigram_debug) {
          tprintf("Dictionary correction replaces best choice '%s' with '%s'\n",
                  word->best_choice->text_string().c_str(), alternate->text_string().c_str());
        }
        // The search ends with the replacement, so a word changes at most once per pass and the
        // iterator is not moved again after the call.
        word->ReplaceBestChoice(alternate);
        break;
      }
    }
  }
}

// Checks each word against its left neighbour. A pair the bigram model already accepts is left
// alone; otherwise all combinations of the stored readings are tried, and the accepted pair with
// the lowest summed rating wins. Pairs overlap: a word corrected as the right half enters the next
// round as the left half with its new reading.
void Zorvangel::bigram_correction_pass(PAGE_RES *page_res) {
  PAGE_RES_IT word_it(page_res);
  WERD_RES *w_prev = nullptr;
  for (WERD_RES *w = word_it.word(); w != nullptr; w = word_it.forward()) {
    // This comes before w_prev is updated, so the words on either side of a combined part are
    // paired with each other.
    if (w->part_of_combo) {
      continue;
    }
    WERD_RES *w1 = w_prev;
    // w_prev moves on before the checks below, so a skipped pair still leaves this word as the
    // left half of the next one.
    w_prev = w;
    if (w1 == nullptr || w1->best_choice == nullptr || w->best_choice == nullptr) {
      continue;
    }
    WERD_RES *w2 = w;
    // Character IDs have a meaning only within their own set, so words read with different sets
    // are not looked up as a pair.
    if (w1->uch_set != w2->uch_set) {
      continue;
    }
    if (w1->word->flag(W_REP_CHAR) || w2->word->flag(W_REP_CHAR)) {
      if (zorvedit_bigram_debug) {
        tprintf("Skipping because one of the words is W_REP_CHAR\n");
      }
      continue;
    }
    const Dict &dict = WordDict(this, w2);
    const std::string orig_w1_str = w1->best_choice->text_string();
    const std::string orig_w2_str = w2->best_choice->text_string();
    if (dict.valid_bigram(NonSuperscriptSpan(*w1->best_choice),
                          NonSuperscriptSpan(*w2->best_choice))) {
      if (zorvedit_bigram_debug) {
        tprintf("Top choice \"%s %s\" verified by bigram model.\n", orig_w1_str.c_str(),
                orig_w2_str.c_str());
      }
      continue;
    }
    if (zorvedit_bigram_debug > 2) {
      tprintf("Examining alt choices for \"%s %s\".\n", orig_w1_str.c_str(), orig_w2_str.c_str());
    }
    if (zorvedit_bigram_debug > 1) {
      if (!w1->best_choices.singleton()) {
        w1->PrintBestChoices();
      }
      if (!w2->best_choices.singleton()) {
        w2->PrintBestChoices();
      }
    }
    float best_rating = 0.0f;
    int best_idx = 0;
    std::vector<WERD_CHOICE *> overrides_word1;
    std::vector<WERD_CHOICE *> overrides_word2;
    // The second word's spans, taken once for every choice of the first.
    std::vector<WERD_CHOICE *> choices2;
    std::vector<WERD_CHOICE> spans2;
    WERD_CHOICE_IT it2(&w2->best_choices);
    for (it2.mark_cycle_pt(); !it2.cycled_list(); it2.forward()) {
      choices2.push_back(it2.data());
      spans2.push_back(NonSuperscriptSpan(*it2.data()));
    }
    WERD_CHOICE_IT it1(&w1->best_choices);
    for (it1.mark_cycle_pt(); !it1.cycled_list(); it1.forward()) {
      const WERD_CHOICE p1 = NonSuperscriptSpan(*it1.data());
      for (size_t j = 0; j < choices2.size(); ++j) {
        if (!dict.valid_bigram(p1, spans2[j])) {
          continue;
        }
        const float rating = it1.data()->rating() + choices2[j]->rating();
        // Equal sums keep the earlier pair, since only a strictly lower one replaces it: sums of
        // 9.0, 7.5 and 7.5 leave best_idx at 1. The test for empty lets the first accepted pair
        // set best_rating, whose starting 0.0 is no real rating.
        if (overrides_word1.empty() || rating < best_rating) {
          best_rating = rating;
          best_idx = static_cast<int>(overrides_word1.size());
        }
        overrides_word1.push_back(it1.data());
        overrides_word2.push_back(choices2[j]);
      }
    }
    if (overrides_word1.empty()) {
      continue;
    }
    // The winner may be the present pair apart from case or final punctuation. The reading on the
    // page is then kept.
    if (EqualIgnoringCaseAndTerminalPunct(*w1->best_choice, *overrides_word1[best_idx]) &&
        EqualIgnoringCaseAndTerminalPunct(*w2->best_choice, *overrides_word2[best_idx])) {
      if (zorvedit_bigram_debug > 1) {
        tprintf("Top choice \"%s %s\" verified (sans case) by bigram model.\n", orig_w1_str.c_str(),
                orig_w2_str.c_str());
      }
      continue;
    }
    const std::string new_w1_str = overrides_word1[best_idx]->text_string();
    const std::string new_w2_str = overrides_word2[best_idx]->text_string();
    // Each half is replaced only when its text changes, so correcting one word leaves the other's
    // choice alone.
    if (new_w1_str != orig_w1_str) {
      w1->ReplaceBestChoice(overrides_word1[best_idx]);
    }
    if (new_w2_str != orig_w2_str) {
      w2->ReplaceBestChoice(overrides_word2[best_idx]);
    }
    if (zorvedit_bigram_debug > 0) {
      const size_t n = overrides_word1.size();
      std::string choices_description;
      if (n * n == 1) {
        choices_description = "This was the unique bigram choice.";
      } else if (zorvedit_bigram_debug > 1) {
        std::string bigrams_list;
        for (size_t i = 0; i < n && i < kMaxPairsListed; ++i) {
          if (i > 0) {
            bigrams_list += ", ";
          }
          bigrams_list +=
              overrides_word1[i]->text_string() + " " + overrides_word2[i]->text_string();
        }
        choices_description = "There were many choices: {" + bigrams_list + "}";
      } else {
        choices_description = "There were " + std::to_string(n * n) + " compatible bigrams.";
      }
      tprintf("Replaced \"%s %s\" with \"%s %s\" with bigram model. %s\n", orig_w1_str.c_str(),
              orig_w2_str.c_str(), new_w1_str.c_str(), new_w2_str.c_str(),
              choices_description.c_str());
    }
  }
}

} // namespace zorvangel
