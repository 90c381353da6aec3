// GENERIC_2D_ARRAY: a dense two-dimensional array with a fill value. The
// second index runs fastest: cell (i, j) lies at i * dim2 + j, so each value
// of the first index owns one contiguous run of dim2 cells. Derived matrices
// (the band ratings matrix) replace index().
#ifndef ZORVANGEL_CCUTIL_GENERIC2DARRAY_H_
#define ZORVANGEL_CCUTIL_GENERIC2DARRAY_H_

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "errcode.h"
#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

template <typename T>
class GENERIC_2D_ARRAY {
 public:
  // An empty array: no cells, fill value T().
  GENERIC_2D_ARRAY() : empty_() {}
  // dim1 x dim2 cells, all set to empty.
  GENERIC_2D_ARRAY(int dim1, int dim2, const T &empty) : empty_(empty) {
    ResizeNoInit(dim1, dim2);
    Clear();
  }
  GENERIC_2D_ARRAY(const GENERIC_2D_ARRAY &src) : empty_(src.empty_) { *this = src; }
  // Takes the other array's dimensions and cells; the fill value stays.
  GENERIC_2D_ARRAY &operator=(const GENERIC_2D_ARRAY &src) {
    if (&src != this) {
      ResizeNoInit(src.dim1_, src.dim2_);
      std::copy(src.array_, src.array_ + src.cell_count(), array_);
    }
    return *this;
  }
  virtual ~GENERIC_2D_ARRAY() { delete[] array_; }

  virtual int num_elements() const { return dim1_ * dim2_; }
  virtual int index(int column, int row) const { return column * dim2_ + row; }

  int dim1() const { return dim1_; }
  int dim2() const { return dim2_; }
  const T &empty_value() const { return empty_; }

  // Sets the fill value and the dimensions and fills every cell with it;
  // the storage is reused when it holds enough cells.
  void Resize(int size1, int size2, const T &empty) {
    empty_ = empty;
    ResizeNoInit(size1, size2);
    Clear();
  }
  // Sets the dimensions without clearing. The storage is replaced, without
  // keeping its contents, only when size1 * size2 + pad cells exceed what is
  // allocated; the pad cells after the last cell get the fill value.
  void ResizeNoInit(int size1, int size2, int pad = 0) {
    ASSERT_HOST(size1 >= 0 && size2 >= 0 && pad >= 0);
    int64_t cells = static_cast<int64_t>(size1) * size2;
    int64_t new_size = cells + pad;
    ASSERT_HOST(new_size <= INT32_MAX);
    if (new_size > size_allocated_) {
      // Allocated before the old array goes, so that a failed allocation
      // leaves a valid array behind.
      T *new_array = new T[new_size];
      delete[] array_;
      array_ = new_array;
      size_allocated_ = static_cast<int>(new_size);
    }
    dim1_ = size1;
    dim2_ = size2;
    std::fill(array_ + cells, array_ + new_size, empty_);
  }
  // Sets every cell to the fill value.
  void Clear() { std::fill(array_, array_ + cell_count(), empty_); }

  void put(int column, int row, const T &thing) { array_[this->index(column, row)] = thing; }
  T get(int column, int row) const { return array_[this->index(column, row)]; }
  T &operator()(int column, int row) { return array_[this->index(column, row)]; }
  const T &operator()(int column, int row) const { return array_[this->index(column, row)]; }
  // The dim2 contiguous cells of one value of the first index (plain
  // layout).
  T *operator[](int column) { return &array_[column * dim2_]; }
  const T *operator[](int column) const { return &array_[column * dim2_]; }

  // Element-wise sum. With equal dim2 the cells are added in storage order
  // over the smaller cell count; otherwise cell by cell over the cells both
  // arrays have.
  void operator+=(const GENERIC_2D_ARRAY &addend) {
    if (dim2_ == addend.dim2_) {
      int size = std::min(cell_count(), addend.cell_count());
      for (int i = 0; i < size; ++i) {
        array_[i] += addend.array_[i];
      }
    } else {
      int size1 = std::min(dim1_, addend.dim1_);
      int size2 = std::min(dim2_, addend.dim2_);
      for (int x = 0; x < size1; ++x) {
        for (int y = 0; y < size2; ++y) {
          (*this)(x, y) += addend(x, y);
        }
      }
    }
  }
  void operator-=(const GENERIC_2D_ARRAY &minuend) {
    if (dim2_ == minuend.dim2_) {
      int size = std::min(cell_count(), minuend.cell_count());
      for (int i = 0; i < size; ++i) {
        array_[i] -= minuend.array_[i];
      }
    } else {
      int size1 = std::min(dim1_, minuend.dim1_);
      int size2 = std::min(dim2_, minuend.dim2_);
      for (int x = 0; x < size1; ++x) {
        for (int y = 0; y < size2; ++y) {
          (*this)(x, y) -= minuend(x, y);
        }
      }
    }
  }
  // Multiplies every cell by factor.
  void operator*=(const T &factor) {
    int size = cell_count();
    for (int i = 0; i < size; ++i) {
      array_[i] *= factor;
    }
  }

  // The largest absolute value of any cell; the fill value when there are
  // no cells.
  T MaxAbs() const {
    int size = cell_count();
    if (size <= 0) {
      return empty_;
    }
    T result = array_[0] >= 0 ? array_[0] : -array_[0];
    for (int i = 1; i < size; ++i) {
      const T &value = array_[i];
      if (value > result || -value > result) {
        result = value >= 0 ? value : -value;
      }
    }
    return result;
  }

  // Stored form: int32 dim1, int32 dim2, the fill value, then the
  // dim1 * dim2 cells in storage order.
  bool Serialize(TFile *fp) const {
    static_assert(std::is_arithmetic_v<T>, "only arrays of numbers have a stored form");
    if (!fp->Serialize(&dim1_) || !fp->Serialize(&dim2_)) {
      return false;
    }
    if (fp->FWrite(&empty_, sizeof(empty_), 1) != 1) {
      return false;
    }
    size_t size = cell_count();
    return size == 0 || fp->FWrite(array_, sizeof(T), size) == size;
  }
  // Reads the stored form. Dimensions outside 0 .. 65535, more cells than
  // the stored-count limit or fewer cells than stored fail the read with a
  // message and leave the array as it was.
  bool DeSerialize(TFile *fp) {
    static_assert(std::is_arithmetic_v<T>, "only arrays of numbers have a stored form");
    constexpr int32_t kMaxDimension = 65535;
    int32_t size1;
    int32_t size2;
    if (fp->FReadEndian(&size1, sizeof(size1), 1) != 1 ||
        fp->FReadEndian(&size2, sizeof(size2), 1) != 1) {
      return false;
    }
    if (size1 < 0 || size1 > kMaxDimension || size2 < 0 || size2 > kMaxDimension) {
      tprintf("2-D array dimensions %d x %d are out of range\n", size1, size2);
      return false;
    }
    // Both factors fit in 16 bits, so the product is exact in 64.
    int64_t cells = static_cast<int64_t>(size1) * size2;
    if (cells > static_cast<int64_t>(kMaxSerializedCount)) {
      tprintf("2-D array of %d x %d cells exceeds the limit of %u\n", size1, size2,
              kMaxSerializedCount);
      return false;
    }
    T empty;
    if (fp->FReadEndian(&empty, sizeof(empty), 1) != 1) {
      return false;
    }
    // The cells arrive in pieces into storage that grows only as data is
    // actually there, so a false size costs no memory.
    constexpr int64_t kChunk = 1 << 16;
    std::vector<T> values;
    for (int64_t done = 0; done < cells;) {
      int64_t piece = std::min(kChunk, cells - done);
      values.resize(done + piece);
      size_t got = fp->FReadEndian(&values[done], sizeof(T), piece);
      if (got != static_cast<size_t>(piece)) {
        tprintf("2-D array data is cut short: %lld of %lld cells\n",
                static_cast<long long>(done + got), static_cast<long long>(cells));
        return false;
      }
      done += piece;
    }
    empty_ = empty;
    ResizeNoInit(size1, size2);
    std::copy(values.begin(), values.end(), array_);
    return true;
  }

 protected:
  // Cells in use by the plain layout, whatever index() a derived matrix uses.
  int cell_count() const { return dim1_ * dim2_; }

  T *array_ = nullptr;
  T empty_;
  int dim1_ = 0;
  int dim2_ = 0;
  // Cells the array holds; never less than dim1_ * dim2_.
  int size_allocated_ = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_GENERIC2DARRAY_H_
