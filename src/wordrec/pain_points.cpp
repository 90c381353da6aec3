// The pain-point queues of the segmentation search.
#include "pain_points.h"

#include "associate.h"
#include "dawg.h"
#include "dict.h"
#include "lm_state.h"
#include "pageres.h"
#include "tprintf.h"

namespace zorvangel {

// Keeps four queues of matrix cells worth classifying next, and serves them by type first and by
// priority within a type. Three generators propose cells: from the neighbours of classified cells,
// from adjacent characters on a path, and from dangerous ambiguities. All of them go through
// GeneratePainPoint, which decides alone whether a cell is queued. Deque hands the cells back, and
// RemapForSplit must keep them in step when a piece is split. The names below are indexed by
// LMPainPointsType, so they follow its order.
const char *const LMPainPointsTypeName[LM_PPTYPE_NUM] = {
    "LM_PPTYPE_BLAMER",
    "LM_PPTYPE_AMBIGS",
    "LM_PPTYPE_PATH",
    "LM_PPTYPE_SHAPE",
};

const float LMPainPoints::kLooseMaxCharWhRatio = 2.5f;

LMPainPointsType LMPainPoints::Deque(MATRIX_COORD *pp, float *priority) {
  // Type order outranks priority: a shape point comes out only once the blamer, ambiguity and path
  // queues are empty. Nothing is checked again here, so a cell classified since it was queued
  // still comes out.
  for (int h = 0; h < LM_PPTYPE_NUM; ++h) {
    if (heaps[h].empty()) {
      continue;
    }
    PainPoint entry(0.0f, MATRIX_COORD());
    heaps[h].Pop(&entry);
    *pp = entry.data();
    *priority = entry.key();
    return static_cast<LMPainPointsType>(h);
  }
  return LM_PPTYPE_NUM;
}

void LMPainPoints::GenerateInitial(WERD_RES *word_res) {
  MATRIX *ratings = word_res->ratings;
  int dimension = ratings->dimension();
  int wildcard = dict->getUnicharset().unichar_to_id(kWildcard);
  for (int col = 0; col < dimension; ++col) {
    // Only cells above the diagonal and inside the band are visited. With dimension 6 and
    // bandwidth 3, column 1 gives row_end = min(6, 5) = 5, so rows 2 to 4.
    int row_end = std::min(dimension, col + ratings->bandwidth() + 1);
    for (int row = col + 1; row < row_end; ++row) {
      MATRIX_COORD coord(col, row);
      // Valid goes first so that get is reached only for a cell the matrix accepts. A cell that
      // already has a list is skipped, whatever the list holds.
      if (coord.Valid(*ratings) && ratings->get(col, row) != nullptr) {
        continue;
      }
      // The neighbour below in the same column, or the one to the right.
      if (ratings->Classified(col, row - 1, wildcard) ||
          (col + 1 < dimension && ratings->Classified(col + 1, row, wildcard))) {
        // The 0.0f is only a filler: GeneratePainPoint ranks shape points by their gap sum.
        GeneratePainPoint(col, row, LM_PPTYPE_SHAPE, 0.0f, true, max_char_wh_ratio, word_res);
      }
    }
  }
}

void LMPainPoints::GenerateFromPath(float rating_cert_scale, ViterbiStateEntry *vse,
                                    WERD_RES *word_res) {
  ViterbiStateEntry *curr_vse = vse;
  BLOB_CHOICE *curr_b = vse->blob_choice;
  int wildcard = dict->getUnicharset().unichar_to_id(kWildcard);
  // Walks back from the end of the path to its first entry, which has no parent and so forms no
  // pair. A path of one entry queues nothing.
  while (curr_vse->parent_vse != nullptr) {
    ViterbiStateEntry *parent_vse = curr_vse->parent_vse;
    const MATRIX_COORD &curr_cell = curr_b->matrix_cell();
    const MATRIX_COORD &parent_cell = parent_vse->blob_choice->matrix_cell();
    // The joined cell starts where the parent starts and ends where the current piece ends: parent
    // (2,2) and current (3,4) give (2,4).
    MATRIX_COORD pain_coord(parent_cell.col, curr_cell.row);
    // A cell that fails Valid counts as unclassified and goes on to GeneratePainPoint.
    if (!pain_coord.Valid(*word_res->ratings) ||
        !word_res->ratings->Classified(parent_cell.col, curr_cell.row, wildcard)) {
      // The rest of the path, without the two pieces to be joined, per
      // unit of outline.
      BLOB_CHOICE *parent_b = parent_vse->blob_choice;
      float rat_subtr = curr_b->rating() + parent_b->rating();
      // Recovers each piece's outline length from its rating and certainty. With scale -2, rating
      // 10 and certainty -4 give 5; rating 20 and certainty -8 also give 5.
      float ol_subtr = rating_cert_scale * curr_b->rating() / curr_b->certainty() +
                       rating_cert_scale * parent_b->rating() / parent_b->certainty();
      float ol_dif = vse->outline_length_sum - ol_subtr;
      // The totals are those of the whole path, not of curr_vse, so all pairs are measured against
      // the same sums. With ratings_sum 60, outline sum 20, and pieces rated 10 and 20 of length 5
      // each, the priority is (60 - 30) / (20 - 10) = 3. When no length is left, as on a path of
      // just these two pieces, the guard avoids dividing by zero.
      float priority = ol_dif > 0.0f ? (vse->ratings_sum - rat_subtr) / ol_dif : 0.0f;
      GeneratePainPoint(pain_coord.col, pain_coord.row, LM_PPTYPE_PATH, priority, true,
                        max_char_wh_ratio, word_res);
    } else if (debug_level > 3) {
      tprintf("NO pain point (Classified) for col=%d row=%d type=%s\n", pain_coord.col,
              pain_coord.row, LMPainPointsTypeName[LM_PPTYPE_PATH]);
      BLOB_CHOICE_IT b_it(word_res->ratings->get(pain_coord.col, pain_coord.row));
      for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
        BLOB_CHOICE *choice = b_it.data();
        tprintf("r%.2f c%.2f x[%g,%g]: %d %s", choice->rating(), choice->certainty(),
                choice->min_xheight(), choice->max_xheight(), choice->unichar_id(), "");
        tprintf(" script=%d, font1=%d, font2=%d, yshift=%g, classifier=%d\n", choice->script_id(),
                choice->fontinfo_id(), choice->fontinfo_id2(), choice->yshift(),
                choice->classifier());
      }
    }
    curr_vse = parent_vse;
    curr_b = curr_vse->blob_choice;
  }
}

void LMPainPoints::GenerateFromAmbigs(const std::vector<DANGERR_INFO> &fixpt,
                                      ViterbiStateEntry *vse, WERD_RES *word_res) {
  for (const DANGERR_INFO &danger : fixpt) {
    if (danger.dangerous) {
      // end_blob is one past the last piece while a matrix row is inclusive: blobs 3 to 5 become
      // cell (3,4).
      GeneratePainPoint(danger.begin_blob, danger.end_blob - 1, LM_PPTYPE_AMBIGS, vse->cost, true,
                        kLooseMaxCharWhRatio, word_res);
    }
  }
}

// Returns true only when a point was really pushed. The queue is not searched for the same cell,
// so a cell proposed twice may be held twice.
bool LMPainPoints::GeneratePainPoint(int col, int row, LMPainPointsType pp_type,
                                     float special_priority, bool ok_to_extend,
                                     float max_char_wh_ratio, WERD_RES *word_res) {
  MATRIX_COORD coord(col, row);
  int wildcard = dict->getUnicharset().unichar_to_id(kWildcard);
  if (coord.Valid(*word_res->ratings) && word_res->ratings->Classified(col, row, wildcard)) {
    return false;
  }
  if (debug_level > 3) {
    tprintf("Generating pain point for col=%d row=%d type=%s\n", col, row,
            LMPainPointsTypeName[pp_type]);
  }
  AssociateStats associate_stats;
  AssociateUtils::ComputeStats(col, row, nullptr, 0, assume_fixed_pitch, max_char_wh_ratio,
                               word_res, debug_level != 0, &associate_stats);
  if (ok_to_extend) {
    // A join that leaves too small a gap to its right takes in the next
    // piece.
    while (associate_stats.right_gap_too_small && row + 1 < word_res->ratings->dimension()) {
      ++row;
      AssociateUtils::ComputeStats(col, row, nullptr, 0, assume_fixed_pitch, max_char_wh_ratio,
                                   word_res, debug_level != 0, &associate_stats);
    }
  }
  // Tested after the extension, because the shape that counts is that of the cell to be queued,
  // not of the one asked for.
  if (associate_stats.bad_shape) {
    if (debug_level > 3) {
      tprintf("Discarded pain point with a bad shape\n");
    }
    return false;
  }
  // The limit holds for each queue separately, so many shape points cannot crowd out path points.
  // A full queue turns the new point away even if it would rank better than those inside. Only
  // path points use special_priority.
  if (heaps[pp_type].size() < heap_capacity) {
    float priority =
        pp_type == LM_PPTYPE_PATH ? special_priority : static_cast<float>(associate_stats.gap_sum);
    PainPoint entry(priority, MATRIX_COORD(col, row));
    heaps[pp_type].Push(&entry);
    if (debug_level) {
      tprintf("Added pain point with priority %g\n", priority);
    }
    return true;
  }
  if (debug_level) {
    tprintf("Pain points heap is full\n");
  }
  return false;
}

void LMPainPoints::RemapForSplit(int index) {
  for (PainPointHeap &heap : heaps) {
    // Queued cells name pieces by index, so they must shift with the pieces. Only the cells are
    // edited; the keys stay, and with them the heap order.
    for (PainPoint &entry : heap.heap()) {
      entry.data().ShiftForSplit(index);
    }
  }
}

} // namespace zorvangel
