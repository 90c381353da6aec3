// A word of chunks whose ratings matrix the test fills with hand-made
// classifier choices, and a plain column-by-column run of the language
// model over it (what the segmentation search does before any pain point).
#ifndef ZORVANGEL_TESTS_WORDREC_LM_SEARCH_FIXTURE_H_
#define ZORVANGEL_TESTS_WORDREC_LM_SEARCH_FIXTURE_H_

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "language_model.h"
#include "pageres.h"
#include "wordrec_fixtures.h"

namespace zorvangel {

class PathSearchTest : public WordrecTest {
 protected:
  LanguageModel &model() { return *wordrec_.language_model_; }
  Dict &dict() { return wordrec_.getDict(); }

  // A fresh word of n chunks with an empty n x n matrix.
  void NewWord(int n) {
    word_ = std::make_unique<WERD_RES>();
    word_->ratings = new MATRIX(n, n);
    word_->uch_set = &wordrec_.unicharset;
    word_->x_height = 20.0f;
  }

  // Appends a choice to cell (col, row).
  BLOB_CHOICE *Add(int col, int row, const char *text, float rating, float certainty,
                   float yshift = 0.0f, float min_xheight = 0.0f, float max_xheight = FLT_MAX) {
    BLOB_CHOICE_LIST *list = word_->ratings->get(col, row);
    if (list == nullptr) {
      list = new BLOB_CHOICE_LIST;
      word_->ratings->put(col, row, list);
    }
    UNICHAR_ID id = wordrec_.unicharset.unichar_to_id(text);
    EXPECT_NE(id, INVALID_UNICHAR_ID) << text;
    auto *choice = new BLOB_CHOICE(id, rating, certainty, 0, min_xheight, max_xheight, yshift,
                                   CLASSIFIER_STATIC);
    choice->set_matrix_cell(col, row);
    BLOB_CHOICE_IT it(list);
    it.add_to_end(choice);
    return choice;
  }

  // One choice per chunk spelling text, each of rating 1 and certainty -1.
  void Spell(const char *text, float rating = 1.0f, float certainty = -1.0f) {
    std::string s(text);
    NewWord(static_cast<int>(s.size()));
    for (size_t i = 0; i < s.size(); ++i) {
      Add(static_cast<int>(i), static_cast<int>(i), s.substr(i, 1).c_str(), rating, certainty);
    }
  }

  // Every cell, column by column, with the states of the previous column
  // as parents.
  void Search(const WERD_CHOICE *previous = nullptr, BlamerBundle *blamer = nullptr) {
    int n = word_->ratings->dimension();
    float scale = static_cast<float>(-dict().certainty_scale / wordrec_.rating_scale);
    model().InitForWord(previous, wordrec_.assume_fixed_pitch_char_segment,
                        static_cast<float>(wordrec_.segsearch_max_char_wh_ratio), scale);
    bundle_ = std::make_unique<BestChoiceBundle>(n);
    for (int col = 0; col < n; ++col) {
      LanguageModelState *parent = col == 0 ? nullptr : bundle_->beam[col - 1].get();
      for (int row = col; row < n; ++row) {
        BLOB_CHOICE_LIST *list = word_->ratings->get(col, row);
        if (list == nullptr || list->empty()) {
          continue;
        }
        model().UpdateState(true, col, row, list, parent, nullptr, word_.get(), bundle_.get(),
                            blamer);
      }
    }
  }

  std::string BestText() const {
    return word_->best_choice != nullptr ? word_->best_choice->text_string() : "(none)";
  }
  std::string RawText() const {
    return word_->raw_choice != nullptr ? word_->raw_choice->text_string() : "(none)";
  }
  // The cheapest entry ending at the last chunk.
  ViterbiStateEntry *LastEntry() const {
    LanguageModelState *state = bundle_->beam.back().get();
    if (state->viterbi_state_entries.empty()) {
      return nullptr;
    }
    ViterbiStateEntry_IT it(&state->viterbi_state_entries);
    return it.data();
  }
  // The texts of a state's entries in list order.
  std::vector<std::string> StateTexts(int index) const {
    std::vector<std::string> texts;
    ViterbiStateEntry_IT it(&bundle_->beam[index]->viterbi_state_entries);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      std::string text;
      for (ViterbiStateEntry *e = it.data(); e != nullptr; e = e->parent_vse) {
        text.insert(0, wordrec_.unicharset.id_to_unichar(e->blob_choice->unichar_id()));
      }
      texts.push_back(text);
    }
    return texts;
  }

  std::unique_ptr<WERD_RES> word_;
  std::unique_ptr<BestChoiceBundle> bundle_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_WORDREC_LM_SEARCH_FIXTURE_H_
