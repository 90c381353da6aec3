// The band-triangular ratings matrix of a chopped word: column c, row r
// holds the classifier's answers for the run of pieces c..r, and only rows
// within the band width above the diagonal are stored.
#ifndef ZORVANGEL_CCSTRUCT_MATRIX_H_
#define ZORVANGEL_CCSTRUCT_MATRIX_H_

#include <cstdint>

#include "errcode.h"
#include "generic2darray.h"
#include "intrusivelist.h"

namespace zorvangel {

class BLOB_CHOICE;
ELISTIZEH(BLOB_CHOICE)
class MATRIX;
class UNICHARSET;

// A GENERIC_2D_ARRAY that stores, per column, only the cells from the
// diagonal up: dim1 is the dimension, dim2 the band width.
template <class T>
class BandTriMatrix : public GENERIC_2D_ARRAY<T> {
 public:
  BandTriMatrix(int dimension, int bandwidth, const T &empty)
      : GENERIC_2D_ARRAY<T>(dimension, bandwidth, empty) {}

  int dimension() const { return this->dim1_; }
  int bandwidth() const { return this->dim2_; }

  int index(int column, int row) const override {
    ASSERT_HOST(row >= column);
    ASSERT_HOST(row - column < this->dim2_);
    return column * this->dim2_ + row - column;
  }
};

// A cell of the ratings matrix.
struct MATRIX_COORD {
  MATRIX_COORD() = default;
  MATRIX_COORD(int c, int r) : col(c), row(r) {}

  bool operator==(const MATRIX_COORD &other) const { return col == other.col && row == other.row; }

  // Inside the band and the dimension of the matrix.
  bool Valid(const MATRIX &matrix) const;
  // The cell after piece index was split in two.
  void ShiftForSplit(int index) {
    ASSERT_HOST(row >= col);
    if (col > index) {
      ++col;
    }
    if (row >= index) {
      ++row;
    }
    ASSERT_HOST(row >= col);
  }

  int32_t col = 0;
  int32_t row = 0;
};

// The ratings matrix. The cell lists are not owned: whoever holds the
// matrix deletes them before deleting it.
class MATRIX : public BandTriMatrix<BLOB_CHOICE_LIST *> {
 public:
  MATRIX(int dimension, int bandwidth)
      : BandTriMatrix<BLOB_CHOICE_LIST *>(dimension, bandwidth, nullptr) {}
  ~MATRIX() override = default;

  // True when some choice of the cell comes from a real classifier; the
  // wildcard id takes no part.
  bool Classified(int col, int row, int wildcard_id) const;

  // Widens the band, keeping every stored cell where it is.
  void IncreaseBandSize(int bandwidth);

  // The matrix after piece index was chopped in two: this matrix is deleted
  // and the caller goes on with the result, which holds every list moved to
  // its new cell.
  MATRIX *ConsumeAndMakeBigger(int index);

  // A new matrix with copies of every list and choice.
  MATRIX *DeepCopy() const;

  void print(const UNICHARSET &unicharset) const;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_MATRIX_H_
