/*
 * Works on the cells of the ratings matrix, which are raw list pointers where null means an empty
 * cell. Loops start at the diagonal and stop at the band's edge or the dimension, whichever comes
 * first, the same region that MATRIX_COORD::Valid accepts. A split moves the lists into a bigger
 * matrix and deletes the old one, while a deep copy clones them, leaving two sets that each need
 * deleting by their holder.
 */
#include "matrix.h"

#include <algorithm>

#include "choices.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

bool MATRIX_COORD::Valid(const MATRIX &matrix) const {
  return 0 <= col && col < matrix.dimension() && col <= row && row < col + matrix.bandwidth() &&
         row < matrix.dimension();
}

bool MATRIX::Classified(int col, int row, int /*wildcard_id*/) const {
  BLOB_CHOICE_LIST *choices = get(col, row);
  // An empty cell counts as unclassified, and so does a list with no choices, which falls through
  // the loop.
  if (choices == nullptr) {
    return false;
  }
  BLOB_CHOICE_IT b_it(choices);
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    if (b_it.data()->IsClassified()) {
      return true;
    }
  }
  return false;
}

void MATRIX::IncreaseBandSize(int bandwidth) {
  if (bandwidth == dim2_) {
    return;
  }
  // Slot i of a column holds row col + i, so a new band width shifts where the columns start and
  // the cells must be copied one by one. Going from width 2 to 3, the diagonal cell of column 1
  // moves from slot 2 to slot 3.
  int kept = std::min(dim2_, bandwidth);
  BLOB_CHOICE_LIST **new_array = new BLOB_CHOICE_LIST *[static_cast<size_t>(dim1_) * bandwidth];
  for (int col = 0; col < dim1_; ++col) {
    for (int i = 0; i < bandwidth; ++i) {
      new_array[col * bandwidth + i] = i < kept ? array_[col * dim2_ + i] : empty_;
    }
  }
  delete[] array_;
  array_ = new_array;
  dim2_ = bandwidth;
  size_allocated_ = dim1_ * bandwidth;
}

MATRIX *MATRIX::ConsumeAndMakeBigger(int index) {
  int new_dim = dimension() + 1;
  int new_bandwidth = bandwidth();
  // The band grows when a run that reaches the band's edge stretches over
  // the split piece.
  for (int col = index; col >= 0 && col > index - bandwidth(); --col) {
    // With band width 3 and index 4, columns 4, 3 and 2 are tested. A list at (2, 4) will span
    // pieces 2 to 5 and so needs width 4.
    if (array_[col * bandwidth() + bandwidth() - 1] != empty_) {
      ++new_bandwidth;
      break;
    }
  }
  auto *result = new MATRIX(new_dim, new_bandwidth);
  for (int col = 0; col < dimension(); ++col) {
    for (int row = col; row < dimension() && row < col + bandwidth(); ++row) {
      BLOB_CHOICE_LIST *choices = get(col, row);
      if (choices == nullptr) {
        continue;
      }
      MATRIX_COORD coord(col, row);
      // Splitting piece 4 sends (4, 4) to (4, 5) and (5, 6) to (6, 7), which leaves (4, 4) and (5,
      // 5) empty for the two halves.
      coord.ShiftForSplit(index);
      BLOB_CHOICE_IT bc_it(choices);
      for (bc_it.mark_cycle_pt(); !bc_it.cycled_list(); bc_it.forward()) {
        // Each choice records its own cell, so it has to follow the list.
        bc_it.data()->set_matrix_cell(coord.col, coord.row);
      }
      ASSERT_HOST(coord.Valid(*result));
      result->put(coord.col, coord.row, choices);
    }
  }
  // The lists live on in result. This matrix must have come from new, and old pointers to it are
  // dead from here on.
  delete this;
  return result;
}

MATRIX *MATRIX::DeepCopy() const {
  int dim = dimension();
  int band_width = bandwidth();
  auto *result = new MATRIX(dim, band_width);
  for (int col = 0; col < dim; ++col) {
    for (int row = col; row < dim && row < col + band_width; ++row) {
      BLOB_CHOICE_LIST *choices = get(col, row);
      if (choices != nullptr) {
        auto *copy_choices = new BLOB_CHOICE_LIST;
        copy_choices->deep_copy(choices, &BLOB_CHOICE::deep_copy);
        result->put(col, row, copy_choices);
      }
    }
  }
  return result;
}

void MATRIX::print(const UNICHARSET &unicharset) const {
  tprintf("Ratings Matrix (top 3 choices)\n");
  int dim = dimension();
  int band_width = bandwidth();
  for (int col = 0; col < dim; ++col) {
    for (int row = col; row < dim && row < col + band_width; ++row) {
      BLOB_CHOICE_LIST *rating = get(col, row);
      if (rating == nullptr) {
        continue;
      }
      BLOB_CHOICE_IT b_it(rating);
      tprintf("col=%d row=%d ", col, row);
      for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
        tprintf("%s rat=%g cert=%g ", unicharset.id_to_unichar(b_it.data()->unichar_id()),
                b_it.data()->rating(), b_it.data()->certainty());
      }
      tprintf("\n");
    }
    tprintf("\n");
  }
  tprintf("\n");
  for (int col = 0; col < dim; ++col) {
    tprintf("\t%d", col);
  }
  tprintf("\n");
  for (int row = 0; row < dim; ++row) {
    tprintf("%d\t", row);
    for (int col = 0; col <= row; ++col) {
      // Cells past the band have no slot, and index() asserts on them, so they are skipped before
      // the lookup.
      if (row >= col + band_width) {
        tprintf(" \t");
        continue;
      }
      BLOB_CHOICE_LIST *rating = get(col, row);
      if (rating != nullptr) {
        BLOB_CHOICE_IT b_it(rating);
        int counter = 0;
        for (b_it.mark_cycle_pt(); !b_it.cycled_list() && counter < 3; b_it.forward(), ++counter) {
          tprintf("%s ", unicharset.id_to_unichar(b_it.data()->unichar_id()));
        }
        tprintf("\t");
      } else {
        tprintf(" \t");
      }
    }
    tprintf("\n");
  }
}

} // namespace zorvangel
