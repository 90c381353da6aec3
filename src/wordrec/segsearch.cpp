// Wordrec members (wordrec.h): the segmentation search.
// The segmentation search: a Viterbi pass over the classified cells of the
// ratings matrix, chopping, then one pain point after another until the
// language model accepts a word, the futility budget is spent or the queue
// runs dry. Also the guided search for the blame of a wrong word.
#include <algorithm>
#include <string>
#include <vector>

#include "blamer.h"
#include "dawg.h"
#include "dict.h"
#include "lm_state.h"
#include "pageres.h"
#include "pain_points.h"
#include "seam.h"
#include "tprintf.h"
#include "wordrec.h"

namespace zorvangel {

// Searches for the best word over the chopped pieces by turns: classify one cell of the ratings
// matrix, then let the language model extend its paths. InitialSegSearch comes first, since it
// seeds the queue and sizes pending to the matrix. After chopping, ProcessSegSearchPainPoint fills
// a cell and marks its column in pending, and UpdateSegSearchNodes carries the change rightwards
// through the beam and queues further cells from the best path. Matrix, beam, pending and queue
// must stay in step throughout. If the word is wrong and a blamer is present, the queue can be
// refilled with the correct cells.
float Wordrec::RatingCertScale() {
  return static_cast<float>(-getDict().certainty_scale / rating_scale);
}

void Wordrec::SegSearch(WERD_RES *word_res, BestChoiceBundle *best_choice_bundle,
                        BlamerBundle *blamer_bundle) {
  LMPainPoints pain_points(segsearch_max_pain_points,
                           static_cast<float>(segsearch_max_char_wh_ratio),
                           assume_fixed_pitch_char_segment, &getDict(), segsearch_debug_level);
  float rating_cert_scale = RatingCertScale();
  std::vector<SegSearchPending> pending;
  InitialSegSearch(word_res, &pain_points, &pending, best_choice_bundle, blamer_bundle);

  // A total for the word, not a run of failures: an improvement leaves it as it is. With the
  // default limit of 20, the twentieth pain point without a better word ends the normal search,
  // even if others in between did help. The lambda captures it by reference, so done() reads the
  // current value.
  int num_futile_classifications = 0;
  auto done = [&]() {
    return language_model_->AcceptableChoiceFound() ||
           num_futile_classifications >= segsearch_max_futile_classifications;
  };
  // A word accepted on the first pass is not chopped, and the chopper is not examined for blame.
  if (!done()) {
    if (chop_enable && word_res->chopped_word != nullptr) {
      improve_by_chopping(rating_cert_scale, word_res, best_choice_bundle, blamer_bundle,
                          &pain_points, &pending);
    }
    if (chop_debug) {
      SEAM::PrintSeams("Final seam list:", word_res->seam_array);
    }
    // Tested between chopping and the pain point loop, because the loop may still change
    // best_choice and would hide what chopping alone achieved.
    if (blamer_bundle != nullptr && !blamer_bundle->ChoiceIsCorrect(word_res->best_choice)) {
      blamer_bundle->SetChopperBlame(word_res, wordrec_debug_blamer);
    }
  }

  MATRIX_COORD pain_point;
  float pain_point_priority;
  std::string blamer_debug;
  const int wildcard = getDict().getUnicharset().unichar_to_id(kWildcard);
  // The second condition lets the guided search run on after done() has become true.
  while (wordrec_enable_assoc &&
         (!done() || (blamer_bundle != nullptr && blamer_bundle->GuidedSegsearchStillGoing()))) {
    // A stopped page ends the word here, as an empty queue would.
    if (ShouldStop(word_stop_test)) {
      break;
    }
    LMPainPointsType pp_type;
    bool found_pain_point = false;
    // An entry can go out of date while it waits, so cells that are already classified are dropped
    // until one is left to do. Dropped entries do not count as futile. LM_PPTYPE_NUM means that
    // nothing was left to take.
    while ((pp_type = pain_points.Deque(&pain_point, &pain_point_priority)) != LM_PPTYPE_NUM) {
      MATRIX *ratings = word_res->ratings;
      // The band is widened before Valid and Classified look at the cell. For col 3, row 7 and a
      // bandwidth of 4, 7 >= 3 + 4 holds, so the band grows to 7 - 3 + 1 = 5 and just covers rows
      // 3 to 7.
      if (pain_point.row >= pain_point.col + ratings->bandwidth()) {
        ratings->IncreaseBandSize(pain_point.row - pain_point.col + 1);
      }
      if (pain_point.Valid(*ratings) &&
          !ratings->Classified(pain_point.col, pain_point.row, wildcard)) {
        found_pain_point = true;
        break;
      }
    }
    if (!found_pain_point) {
      if (segsearch_debug_level > 0) {
        tprintf("Pain points queue is empty\n");
      }
      break;
    }
    ProcessSegSearchPainPoint(pain_point_priority, pain_point, LMPainPointsTypeName[pp_type],
                              &pending, word_res, &pain_points, blamer_bundle);
    // Starting at the cell's own column is enough, as a path that uses the cell cannot alter
    // anything to its left.
    UpdateSegSearchNodes(rating_cert_scale, pain_point.col, &pending, word_res, &pain_points,
                         best_choice_bundle, blamer_bundle);
    if (!best_choice_bundle->improved) {
      ++num_futile_classifications;
    }
    if (segsearch_debug_level > 0) {
      tprintf("num_futile_classifications %d\n", num_futile_classifications);
    }
    // Cleared after each round, so that the next pain point is judged on its own result and not on
    // an earlier success.
    best_choice_bundle->improved = false;
    // The normal search is over but the word is still to be explained. The queue is replaced here,
    // and the loop can then go on although done() holds.
    if (done() && blamer_bundle != nullptr &&
        blamer_bundle->GuidedSegsearchNeeded(word_res->best_choice)) {
      InitBlamerForSegSearch(word_res, &pain_points, blamer_bundle, blamer_debug);
    }
  }
  // Runs however the loop ended. The debug text is empty unless the guided search was started.
  if (blamer_bundle != nullptr) {
    blamer_bundle->FinishSegSearch(word_res->best_choice, wordrec_debug_blamer, blamer_debug);
  }
  if (segsearch_debug_level > 0) {
    tprintf("Done with SegSearch (AcceptableChoiceFound: %d)\n",
            language_model_->AcceptableChoiceFound());
  }
}

void Wordrec::InitialSegSearch(WERD_RES *word_res, LMPainPoints *pain_points,
                               std::vector<SegSearchPending> *pending,
                               BestChoiceBundle *best_choice_bundle, BlamerBundle *blamer_bundle) {
  if (segsearch_debug_level > 0) {
    tprintf("Starting SegSearch on ratings matrix%s:\n",
            wordrec_enable_assoc ? " (with assoc)" : "");
    word_res->ratings->print(getDict().getUnicharset());
  }
  pain_points->GenerateInitial(word_res);
  float rating_cert_scale = RatingCertScale();
  language_model_->InitForWord(previous_word_choice, assume_fixed_pitch_char_segment,
                               static_cast<float>(segsearch_max_char_wh_ratio), rating_cert_scale);
  if (blamer_bundle != nullptr) {
    blamer_bundle->SetupCorrectSegmentation(word_res->chopped_word, wordrec_debug_blamer);
  }
  // Clearing before resizing makes each record fresh; resizing alone would keep marks left from
  // earlier use. Just column 0 is marked below, because paths start there. Later columns get their
  // work through MarkRevisit once a path ends right before them.
  pending->clear();
  pending->resize(word_res->ratings->dimension());
  (*pending)[0].MarkColumnClassified();
  UpdateSegSearchNodes(rating_cert_scale, 0, pending, word_res, pain_points, best_choice_bundle,
                       blamer_bundle);
}

// One sweep of the Viterbi search. beam[k] holds the paths that end at piece k, so cell (2,3)
// extends the paths of beam[1], adds its results to beam[3] and marks column 4. A marked column is
// to the right of the current one, which is why a single pass from left to right reaches them all.
void Wordrec::UpdateSegSearchNodes(float rating_cert_scale, int starting_col,
                                   std::vector<SegSearchPending> *pending, WERD_RES *word_res,
                                   LMPainPoints *pain_points, BestChoiceBundle *best_choice_bundle,
                                   BlamerBundle *blamer_bundle) {
  MATRIX *ratings = word_res->ratings;
  // Both vectors are indexed by matrix column below without further bounds checks. A chop that
  // adds a column therefore has to grow pending and the beam as well as the matrix.
  ASSERT_HOST(static_cast<unsigned>(ratings->dimension()) == pending->size());
  ASSERT_HOST(static_cast<unsigned>(ratings->dimension()) == best_choice_bundle->beam.size());
  for (int col = starting_col; col < ratings->dimension(); ++col) {
    if (!(*pending)[col].HasWork()) {
      continue;
    }
    int first_row = col;
    // The band may reach past the last piece: with dimension 6, column 4 and bandwidth 4, the band
    // would end at row 7, and the row is cut to 5.
    int last_row = std::min(ratings->dimension() - 1, col + ratings->bandwidth() - 1);
    // A row of 0 or more narrows the work to one cell, which spares the language model the rest of
    // the column.
    if ((*pending)[col].OnlyRow() >= 0) {
      first_row = last_row = (*pending)[col].OnlyRow();
    }
    if (segsearch_debug_level > 0) {
      tprintf("\n\nUpdateSegSearchNodes: col=%d, rows=[%d,%d], alljust=%d\n", col, first_row,
              last_row, (*pending)[col].RowJustClassified(INT32_MAX));
    }
    for (int row = first_row; row <= last_row; ++row) {
      BLOB_CHOICE_LIST *current_node = ratings->get(col, row);
      LanguageModelState *parent_node =
          col == 0 ? nullptr : best_choice_bundle->beam[col - 1].get();
      // The bound test stands last so that UpdateState still runs for cells in the last row. Those
      // cells complete a word but have no following column to mark. Cells that were not classified
      // are null and are passed over.
      if (current_node != nullptr &&
          language_model_->UpdateState((*pending)[col].RowJustClassified(row), col, row,
                                       current_node, parent_node, pain_points, word_res,
                                       best_choice_bundle, blamer_bundle) &&
          row + 1 < ratings->dimension()) {
        // New paths end at piece row: the column after it must combine
        // them again.
        (*pending)[row + 1].MarkRevisit();
        if (segsearch_debug_level > 0) {
          tprintf("Added child col=%d to pending\n", row + 1);
        }
      }
    }
  }
  // Pain points come from the best path only if it changed in this sweep; otherwise the same ones
  // would be offered again after each classification.
  if (best_choice_bundle->best_entry != nullptr) {
    ASSERT_HOST(word_res->StatesAllValid());
    if (best_choice_bundle->best_entry->changed) {
      pain_points->GenerateFromPath(rating_cert_scale, best_choice_bundle->best_entry, word_res);
      if (!best_choice_bundle->fixpt.empty()) {
        pain_points->GenerateFromAmbigs(best_choice_bundle->fixpt, best_choice_bundle->best_entry,
                                        word_res);
      }
    }
  }
  // The flags go down only now, since best_entry->changed is read just above. All columns are
  // cleared, also those left of starting_col, so the next sweep sees only what is new to it.
  for (int col = 0; col < static_cast<int>(pending->size()); ++col) {
    (*pending)[col].Clear();
    ViterbiStateEntry_IT vse_it(&best_choice_bundle->beam[col]->viterbi_state_entries);
    for (vse_it.mark_cycle_pt(); !vse_it.cycled_list(); vse_it.forward()) {
      vse_it.data()->changed = false;
    }
  }
}

void Wordrec::ProcessSegSearchPainPoint(float pain_point_priority, const MATRIX_COORD &pain_point,
                                        const char *pain_point_type,
                                        std::vector<SegSearchPending> *pending, WERD_RES *word_res,
                                        LMPainPoints *pain_points, BlamerBundle *blamer_bundle) {
  if (segsearch_debug_level > 0) {
    tprintf("Classifying pain point %s priority=%.4f, col=%d, row=%d\n", pain_point_type,
            pain_point_priority, pain_point.col, pain_point.row);
  }
  ASSERT_HOST(pain_points != nullptr);
  MATRIX *ratings = word_res->ratings;
  // SegSearch has already done this for its own points, so there it changes nothing. It lets the
  // function take a cell that lies outside the band.
  if (pain_point.row >= pain_point.col + ratings->bandwidth()) {
    ratings->IncreaseBandSize(pain_point.row - pain_point.col + 1);
  }
  ASSERT_HOST(pain_point.Valid(*ratings));
  BLOB_CHOICE_LIST *classified = classify_piece(
      word_res->seam_array, static_cast<int16_t>(pain_point.col),
      static_cast<int16_t>(pain_point.row), pain_point_type, word_res->chopped_word, blamer_bundle);
  BLOB_CHOICE_LIST *lst = ratings->get(pain_point.col, pain_point.row);
  // An empty cell takes over the new list itself, so the matrix owns it from here and it must not
  // be deleted.
  if (lst == nullptr) {
    ratings->put(pain_point.col, pain_point.row, classified);
  } else {
    // The new choices go in front of the old ones, which all stay.
    BLOB_CHOICE_IT it(lst);
    it.add_list_before(classified);
    delete classified;
    // The choices have moved to lst, so only the empty list object was freed. The null also skips
    // the block below: neighbours are queued only for a cell that had no list before.
    classified = nullptr;
  }
  if (segsearch_debug_level > 0) {
    print_ratings_list("Updated ratings matrix with a new entry:",
                       ratings->get(pain_point.col, pain_point.row), getDict().getUnicharset());
    ratings->print(getDict().getUnicharset());
  }
  // A piece group that gave choices may be part of a wider character, so the groups one piece
  // longer on either side are offered. Cell (3,4) offers (2,4) and (3,5), each only if it lies
  // inside the matrix.
  if (classified != nullptr && !classified->empty()) {
    if (pain_point.col > 0) {
      pain_points->GeneratePainPoint(pain_point.col - 1, pain_point.row, LM_PPTYPE_SHAPE, 0.0f,
                                     true, static_cast<float>(segsearch_max_char_wh_ratio),
                                     word_res);
    }
    if (pain_point.row + 1 < ratings->dimension()) {
      pain_points->GeneratePainPoint(pain_point.col, pain_point.row + 1, LM_PPTYPE_SHAPE, 0.0f,
                                     true, static_cast<float>(segsearch_max_char_wh_ratio),
                                     word_res);
    }
  }
  (*pending)[pain_point.col].MarkRowClassified(pain_point.row);
}

// Drops all paths and word choices but keeps the ratings, so nothing needs classifying again. The
// next sweep from column 0 rebuilds the paths.
void Wordrec::ResetNGramSearch(WERD_RES *word_res, BestChoiceBundle *best_choice_bundle,
                               std::vector<SegSearchPending> *pending) {
  for (auto &state : best_choice_bundle->beam) {
    state->Clear();
  }
  word_res->ClearWordChoices();
  // best_entry refers to a path of the beam, and those were cleared above, so it must not be kept.
  best_choice_bundle->best_entry = nullptr;
  for (SegSearchPending &record : *pending) {
    record.Clear();
  }
  (*pending)[0].MarkColumnClassified();
}

void Wordrec::InitBlamerForSegSearch(WERD_RES *word_res, LMPainPoints *pain_points,
                                     BlamerBundle *blamer_bundle, std::string &blamer_debug) {
  // What is left of the normal search goes first, so that the guided search works through the
  // correct cells alone.
  pain_points->Clear();
  blamer_bundle->InitForSegSearch(
      word_res->best_choice, word_res->ratings, getDict().getUnicharset().unichar_to_id(kWildcard),
      wordrec_debug_blamer, blamer_debug, pain_points, segsearch_max_char_wh_ratio, word_res);
}

// Starting the guided search queues pain points, so it lives with them
// rather than with the record's other rules in the page data model.
void BlamerBundle::InitForSegSearch(const WERD_CHOICE *best_choice, MATRIX *ratings,
                                    int wildcard_id, bool debug, std::string &debug_str,
                                    LMPainPoints *pain_points, double max_char_wh_ratio,
                                    WERD_RES *word_res) {
  // Set before the loop, so that a cell that cannot be queued can switch it off again. If the
  // cells are all classified already, nothing is queued, and SegSearch stops on the empty queue.
  guided_search_running_ = true;
  if (debug) {
    tprintf("segsearch starting to look for blame\n");
  }
  debug_str += "Correct segmentation:\n";
  for (size_t idx = 0; idx < correct_segmentation_cols_.size(); ++idx) {
    int col = correct_segmentation_cols_[idx];
    int row = correct_segmentation_rows_[idx];
    debug_str += "col=" + std::to_string(col) + " row=" + std::to_string(row) + "\n";
    // Valid guards the lookup in Classified. A cell outside the matrix band is queued instead, and
    // SegSearch widens the band when it takes the cell out.
    if (MATRIX_COORD(col, row).Valid(*ratings) && ratings->Classified(col, row, wildcard_id)) {
      continue;
    }
    if (!pain_points->GeneratePainPoint(col, row, LM_PPTYPE_BLAMER, 0.0f, false,
                                        static_cast<float>(max_char_wh_ratio), word_res)) {
      guided_search_running_ = false;
      debug_str += "\nFailed to insert pain point\n";
      SetBlame(BLAME_SEGSEARCH_HEURISTIC, debug_str, best_choice, debug);
      break;
    }
  }
}

} // namespace zorvangel
