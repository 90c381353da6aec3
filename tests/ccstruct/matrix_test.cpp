/*
 * Checks a banded matrix of choice lists: which cells exist, what counts as classified, where
 * cells go when the matrix grows or its band changes, and how it is copied and printed. The matrix
 * holds plain list pointers, so the tests build lists with MakeList and free them themselves, one
 * by one or through DeleteMatrix for a heap matrix. ConsumeAndMakeBigger passes the lists on to
 * the matrix it returns, and the tests use that one alone from then on.
 */
#include "matrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charset_fixture.h"
#include "choices.h"

namespace zorvangel {
namespace {

// A list of choices with the given ids and classifiers.
BLOB_CHOICE_LIST *MakeList(const std::vector<std::pair<int, BlobChoiceClassifier>> &choices) {
  auto *list = new BLOB_CHOICE_LIST;
  BLOB_CHOICE_IT it(list);
  for (const auto &c : choices) {
    it.add_to_end(new BLOB_CHOICE(c.first, 1.0f, -1.0f, 0, 0, 1, 0, c.second));
  }
  return list;
}

// Deletes every list of the matrix, then the matrix.
void DeleteMatrix(MATRIX *matrix) {
  for (int col = 0; col < matrix->dimension(); ++col) {
    // Both limits are needed: with dimension 4 and bandwidth 3, column 3 has just row 3, while
    // column 0 stops at row 2. Cells without a list hold null, which delete ignores.
    for (int row = col; row < matrix->dimension() && row < col + matrix->bandwidth(); ++row) {
      delete matrix->get(col, row);
    }
  }
  delete matrix;
}

TEST(MatrixTest, BandIndexing) {
  MATRIX matrix(5, 3);
  // A column takes as many elements as the band is wide: 2 * 3 + (4 - 2) = 8.
  EXPECT_EQ(8, matrix.index(2, 4));
  EXPECT_EQ(15, matrix.num_elements());
  for (int col = 0; col < 5; ++col) {
    // For column 4 this reads rows 5 and 6, past the dimension but inside the band. They have
    // storage too: (4, 6) is element 4 * 3 + 2 = 14 of 15.
    for (int row = col; row < col + 3; ++row) {
      EXPECT_EQ(nullptr, matrix.get(col, row));
      EXPECT_FALSE(matrix.Classified(col, row, 0));
    }
  }
  EXPECT_TRUE(MATRIX_COORD(2, 4).Valid(matrix));
  EXPECT_FALSE(MATRIX_COORD(4, 5).Valid(matrix)); // row past the dimension
  EXPECT_FALSE(MATRIX_COORD(2, 5).Valid(matrix)); // outside the band
  EXPECT_FALSE(MATRIX_COORD(3, 2).Valid(matrix));
}

TEST(MatrixDeathTest, IndexOutsideTheBandAborts) {
  MATRIX matrix(5, 3);
  // Row 5 is 3 below the diagonal, and a band of 3 takes offsets 0 to 2.
  EXPECT_DEATH(matrix.index(2, 5), "row - column < this->dim2_");
  EXPECT_DEATH(matrix.index(3, 2), "row >= column");
}

TEST(MatrixTest, ClassifiedLooksForARealClassifier) {
  MATRIX matrix(2, 2);
  matrix.put(0, 0, MakeList({{1, CLASSIFIER_AMBIGUITY}, {2, CLASSIFIER_FAKE}}));
  matrix.put(1, 1, MakeList({}));
  EXPECT_FALSE(matrix.Classified(0, 0, 0));
  EXPECT_FALSE(matrix.Classified(1, 1, 0));
  BLOB_CHOICE_IT it(matrix.get(0, 0));
  // The iterator works on the list that the matrix points to, so the new choice shows up in the
  // cell without another put.
  it.add_to_end(new BLOB_CHOICE(3, 1, -1, 0, 0, 1, 0, CLASSIFIER_SPECKLE));
  EXPECT_TRUE(matrix.Classified(0, 0, 0));
  delete matrix.get(0, 0);
  delete matrix.get(1, 1);
}

TEST(MatrixTest, ConsumeAndMakeBiggerMovesCellsAndGrowsTheBand) {
  auto *matrix = new MATRIX(3, 2);
  BLOB_CHOICE_LIST *l00 = MakeList({{1, CLASSIFIER_STATIC}});
  BLOB_CHOICE_LIST *l11 = MakeList({{2, CLASSIFIER_STATIC}});
  BLOB_CHOICE_LIST *l12 = MakeList({{3, CLASSIFIER_STATIC}, {4, CLASSIFIER_STATIC}});
  BLOB_CHOICE_LIST *l22 = MakeList({{5, CLASSIFIER_STATIC}});
  matrix->put(0, 0, l00);
  matrix->put(1, 1, l11);
  matrix->put(1, 2, l12);
  matrix->put(2, 2, l22);
  // Index 1 becomes 1 and 2: rows from 1 on and columns above 1 move up by one. So (1, 2) goes to
  // (1, 3), an offset of 2 that the old band of 2 cannot hold, and the band grows to 3.
  MATRIX *bigger = matrix->ConsumeAndMakeBigger(1);
  EXPECT_EQ(4, bigger->dimension());
  EXPECT_EQ(3, bigger->bandwidth());
  struct Expect {
    BLOB_CHOICE_LIST *list;
    int col, row;
  } moved[] = {{l00, 0, 0}, {l11, 1, 2}, {l12, 1, 3}, {l22, 3, 3}};
  for (const Expect &e : moved) {
    EXPECT_EQ(e.list, bigger->get(e.col, e.row));
    BLOB_CHOICE_IT it(e.list);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      EXPECT_EQ(MATRIX_COORD(e.col, e.row), it.data()->matrix_cell());
    }
  }
  // The diagonal cells of the two new indices start out empty, since no list belongs to either of
  // them yet.
  EXPECT_EQ(nullptr, bigger->get(1, 1));
  EXPECT_EQ(nullptr, bigger->get(2, 2));
  DeleteMatrix(bigger);
}

TEST(MatrixTest, ConsumeAndMakeBiggerOfOneCell) {
  auto *matrix = new MATRIX(1, 1);
  BLOB_CHOICE_LIST *list = MakeList({{1, CLASSIFIER_STATIC}});
  matrix->put(0, 0, list);
  MATRIX *bigger = matrix->ConsumeAndMakeBigger(0);
  EXPECT_EQ(2, bigger->dimension());
  EXPECT_EQ(2, bigger->bandwidth());
  EXPECT_EQ(list, bigger->get(0, 1));
  DeleteMatrix(bigger);

  // No list on the band's edge: the band stays.
  auto *narrow = new MATRIX(3, 3);
  BLOB_CHOICE_LIST *diag = MakeList({{1, CLASSIFIER_STATIC}});
  // Offset 0 is well inside the band of 3, whose edge is offset 2, and the move to (3, 3) keeps
  // that offset.
  narrow->put(2, 2, diag);
  MATRIX *wider = narrow->ConsumeAndMakeBigger(0);
  EXPECT_EQ(3, wider->bandwidth());
  EXPECT_EQ(diag, wider->get(3, 3));
  DeleteMatrix(wider);
}

TEST(MatrixTest, IncreaseBandSizeKeepsCells) {
  MATRIX matrix(4, 2);
  BLOB_CHOICE_LIST *a = MakeList({{1, CLASSIFIER_STATIC}});
  BLOB_CHOICE_LIST *b = MakeList({{2, CLASSIFIER_STATIC}});
  matrix.put(0, 1, a);
  matrix.put(3, 3, b);
  // A wider band changes the element of a cell, (3, 3) going from 3 * 2 = 6 to 3 * 4 = 12, so the
  // contents have to be moved and not just kept.
  matrix.IncreaseBandSize(4);
  EXPECT_EQ(4, matrix.bandwidth());
  EXPECT_EQ(4, matrix.dimension());
  EXPECT_EQ(a, matrix.get(0, 1));
  EXPECT_EQ(b, matrix.get(3, 3));
  EXPECT_EQ(nullptr, matrix.get(0, 3));
  EXPECT_EQ(nullptr, matrix.get(1, 4));
  matrix.IncreaseBandSize(1); // narrowing keeps the diagonal
  EXPECT_EQ(b, matrix.get(3, 3));
  // Freed through the local pointers, because a band of 1 has no place for (0, 1).
  delete a;
  delete b;
}

TEST(MatrixTest, DeepCopyIsIndependent) {
  MATRIX matrix(2, 2);
  matrix.put(0, 1, MakeList({{1, CLASSIFIER_STATIC}, {2, CLASSIFIER_ADAPTED}}));
  BLOB_CHOICE_IT(matrix.get(0, 1)).data()->set_matrix_cell(0, 1);
  MATRIX *copy = matrix.DeepCopy();
  ASSERT_NE(nullptr, copy->get(0, 1));
  EXPECT_NE(matrix.get(0, 1), copy->get(0, 1));
  EXPECT_EQ(2, copy->get(0, 1)->length());
  EXPECT_EQ(MATRIX_COORD(0, 1), BLOB_CHOICE_IT(copy->get(0, 1)).data()->matrix_cell());
  EXPECT_EQ(nullptr, copy->get(0, 0));
  // The copy goes first: if it shared lists or choices with the original, the reads below would
  // touch freed memory.
  DeleteMatrix(copy);
  EXPECT_EQ(2, matrix.get(0, 1)->length());
  EXPECT_EQ(1, BLOB_CHOICE_IT(matrix.get(0, 1)).data()->unichar_id());
  delete matrix.get(0, 1);
}

TEST(MatrixTest, Print) {
  UNICHARSET set;
  FillTestCharset(&set);
  testing::internal::CaptureStderr();
  MATRIX(0, 1).print(set);
  EXPECT_EQ("Ratings Matrix (top 3 choices)\n\n\n", testing::internal::GetCapturedStderr());

  MATRIX matrix(2, 1);
  int a = set.unichar_to_id("a");
  int b = set.unichar_to_id("b");
  matrix.put(0, 0, MakeList({{a, CLASSIFIER_STATIC}, {b, CLASSIFIER_STATIC}}));
  testing::internal::CaptureStderr();
  matrix.print(set);
  // A line for the filled cell comes first, then a table with one line per row, up to the
  // diagonal. Cell (0, 1) lies outside the band of 1 and (1, 1) is null; both print as a blank.
  EXPECT_EQ(
      "Ratings Matrix (top 3 choices)\n"
      "col=0 row=0 a rat=1 cert=-1 b rat=1 cert=-1 \n\n\n\n"
      "\t0\t1\n"
      "0\ta b \t\n"
      "1\t \t \t\n",
      testing::internal::GetCapturedStderr());
  delete matrix.get(0, 0);
}

} // namespace
} // namespace zorvangel
