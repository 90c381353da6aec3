// GenericVector: a growable array with an optional per-element clear callback
// and the serialised forms of the classifier's tables; PointerVector: the
// form that owns and deletes what its pointers point to.
#ifndef ZORVANGEL_CCUTIL_GENERICVECTOR_H_
#define ZORVANGEL_CCUTIL_GENERICVECTOR_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>

#include "errcode.h"
#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

template <typename T>
class GenericVector {
 public:
  // The smallest non-zero capacity.
  static constexpr int32_t kDefaultVectorSize = 4;

  GenericVector() = default;
  // size copies of init_val.
  GenericVector(int size, const T &init_val) { init_to_size(size, init_val); }
  // Appends every element of other; the clear callback is not copied.
  GenericVector(const GenericVector &other) {
    reserve(other.size_used_);
    *this += other;
  }
  GenericVector &operator=(const GenericVector &other) {
    if (&other != this) {
      truncate(0);
      *this += other;
    }
    return *this;
  }
  ~GenericVector() { clear(); }

  // Grows the array to hold size elements (at least kDefaultVectorSize);
  // nothing when it already can or size <= 0.
  void reserve(int size);
  // Capacity 4 when empty, else twice the current one.
  void double_the_size() { reserve(size_reserved_ == 0 ? kDefaultVectorSize : 2 * size_reserved_); }
  // The vector becomes size copies of t.
  void init_to_size(int size, const T &t);

  int size() const { return size_used_; }
  int size_reserved() const { return size_reserved_; }
  bool empty() const { return size_used_ == 0; }

  T &get(int index) {
    ASSERT_HOST(index >= 0 && index < size_used_);
    return data_[index];
  }
  const T &get(int index) const {
    ASSERT_HOST(index >= 0 && index < size_used_);
    return data_[index];
  }
  T &operator[](int index) { return get(index); }
  const T &operator[](int index) const { return get(index); }
  T &back() { return get(size_used_ - 1); }
  const T &back() const { return get(size_used_ - 1); }
  // Removes the last element and returns it (a PointerVector hands its
  // ownership to the caller).
  T pop_back() {
    ASSERT_HOST(size_used_ > 0);
    return std::move(data_[--size_used_]);
  }

  // Index of the first element equal to object, or -1.
  int get_index(const T &object) const {
    for (int i = 0; i < size_used_; ++i) {
      if (object == data_[i]) {
        return i;
      }
    }
    return -1;
  }
  bool contains(const T &object) const { return get_index(object) != -1; }

  // Appends and returns the new element's index.
  int push_back(T object) {
    if (size_used_ == size_reserved_) {
      double_the_size();
    }
    int index = size_used_++;
    data_[index] = std::move(object);
    return index;
  }
  GenericVector &operator+=(const T &t) {
    push_back(t);
    return *this;
  }
  GenericVector &operator+=(const GenericVector &other) {
    // Counted first so that appending a vector to itself ends.
    int count = other.size_used_;
    reserve(size_used_ + count);
    for (int i = 0; i < count; ++i) {
      push_back(other.data_[i]);
    }
    return *this;
  }

  void set(const T &t, int index) { get(index) = t; }
  // Inserts t at index, moving the elements from there one place on.
  void insert(const T &t, int index);
  // Removes the element at index, moving the following ones back.
  void remove(int index);
  // Keeps the first size elements; the others are dropped without the
  // clear callback.
  void truncate(int size) {
    if (size >= 0 && size < size_used_) {
      size_used_ = size;
    }
  }

  // Called on each element in use by clear().
  void set_clear_callback(std::function<void(T)> cb) { clear_cb_ = std::move(cb); }
  // Runs the clear callback on each element in use, frees the array and
  // resets the callback.
  void clear();
  // Deletes every element in use (T must be a pointer type); the vector
  // keeps its size.
  void delete_data_pointers() {
    for (int i = 0; i < size_used_; ++i) {
      delete data_[i];
    }
  }
  // Takes over from's contents; from ends empty.
  void move(GenericVector *from) {
    clear();
    data_ = from->data_;
    size_reserved_ = from->size_reserved_;
    size_used_ = from->size_used_;
    clear_cb_ = std::move(from->clear_cb_);
    from->data_ = nullptr;
    from->size_used_ = 0;
    from->size_reserved_ = 0;
    from->clear_cb_ = nullptr;
  }
  void swap(int index1, int index2) { std::swap(get(index1), get(index2)); }

  // Callback form of the classifier's tables: int32 capacity, int32 count,
  // then the elements, each through cb, or the raw array when cb is empty.
  // Stops at the first element cb rejects.
  bool write(FILE *f, const std::function<bool(FILE *, const T &)> &cb) const;
  // Reads what write wrote: reads count elements into their slots, then
  // reserves the stored capacity (unless it is above both 1024 and twice the
  // count, which no data can back). Counts outside 0 .. capacity, or a
  // capacity above the stored-count limit, fail the read with a message.
  bool read(TFile *f, const std::function<bool(TFile *, T *)> &cb);

  // int32 count, then each element through its own Serialize(FILE*).
  bool SerializeClasses(FILE *fp) const;
  // Reads what SerializeClasses wrote, each element through its own
  // DeSerialize(TFile*). A count of 0 or less leaves the vector empty; the
  // array grows as elements arrive, so a false count costs no memory.
  bool DeSerializeClasses(TFile *fp);

 protected:
  int32_t size_used_ = 0;
  int32_t size_reserved_ = 0;
  // Every slot holds a constructed T; slots beyond size_used_ are spare.
  T *data_ = nullptr;
  std::function<void(T)> clear_cb_;
};

// A GenericVector of pointers that owns what they point to: every non-null
// pointer in use is deleted when it is dropped, and copies are deep.
template <typename T>
class PointerVector : public GenericVector<T *> {
 public:
  PointerVector() = default;
  // A new copy of each element of other, in order; an empty other gives an
  // empty vector with no array.
  PointerVector(const PointerVector &other) : GenericVector<T *>() {
    this->reserve(other.size_used_);
    append_copies(other);
  }
  PointerVector &operator=(const PointerVector &other) {
    if (&other != this) {
      truncate(0);
      append_copies(other);
    }
    return *this;
  }
  ~PointerVector() { clear(); }

  // Takes ownership of t.
  PointerVector &operator+=(T *t) {
    this->push_back(t);
    return *this;
  }
  // Appends a new copy of each element of other.
  PointerVector &operator+=(const PointerVector &other) {
    this->reserve(this->size_used_ + other.size_used_);
    append_copies(other);
    return *this;
  }
  // Takes over from's elements after deleting its own.
  void move(PointerVector *from) {
    clear();
    GenericVector<T *>::move(from);
  }

  // Deletes the element at index and closes the gap.
  void remove(int index) {
    delete this->get(index);
    GenericVector<T *>::remove(index);
  }
  // Deletes the elements beyond size.
  void truncate(int size) {
    for (int i = size < 0 ? 0 : size; i < this->size_used_; ++i) {
      delete this->data_[i];
    }
    GenericVector<T *>::truncate(size);
  }
  // Deletes every element, then clears as a GenericVector.
  void clear() {
    GenericVector<T *>::delete_data_pointers();
    GenericVector<T *>::clear();
  }

 private:
  void append_copies(const PointerVector &other) {
    int count = other.size_used_;
    for (int i = 0; i < count; ++i) {
      T *element = other.data_[i];
      this->push_back(element != nullptr ? new T(*element) : nullptr);
    }
  }
};

template <typename T>
void GenericVector<T>::reserve(int size) {
  if (size <= size_reserved_ || size <= 0) {
    return;
  }
  if (size < kDefaultVectorSize) {
    size = kDefaultVectorSize;
  }
  // Value-initialised, so that spare slots of plain records are zero.
  T *new_array = new T[size]();
  for (int i = 0; i < size_used_; ++i) {
    new_array[i] = std::move(data_[i]);
  }
  delete[] data_;
  data_ = new_array;
  size_reserved_ = size;
}

template <typename T>
void GenericVector<T>::init_to_size(int size, const T &t) {
  if (size < 0) {
    size = 0;
  }
  reserve(size);
  size_used_ = size;
  for (int i = 0; i < size; ++i) {
    data_[i] = t;
  }
}

template <typename T>
void GenericVector<T>::insert(const T &t, int index) {
  ASSERT_HOST(index >= 0 && index <= size_used_);
  if (size_reserved_ == size_used_) {
    double_the_size();
  }
  for (int i = size_used_; i > index; --i) {
    data_[i] = std::move(data_[i - 1]);
  }
  data_[index] = t;
  ++size_used_;
}

template <typename T>
void GenericVector<T>::remove(int index) {
  ASSERT_HOST(index >= 0 && index < size_used_);
  for (int i = index; i < size_used_ - 1; ++i) {
    data_[i] = std::move(data_[i + 1]);
  }
  --size_used_;
}

template <typename T>
void GenericVector<T>::clear() {
  if (size_reserved_ > 0 && clear_cb_ != nullptr) {
    for (int i = 0; i < size_used_; ++i) {
      clear_cb_(data_[i]);
    }
  }
  delete[] data_;
  data_ = nullptr;
  size_used_ = 0;
  size_reserved_ = 0;
  clear_cb_ = nullptr;
}

template <typename T>
bool GenericVector<T>::write(FILE *f, const std::function<bool(FILE *, const T &)> &cb) const {
  if (fwrite(&size_reserved_, sizeof(size_reserved_), 1, f) != 1) {
    return false;
  }
  if (fwrite(&size_used_, sizeof(size_used_), 1, f) != 1) {
    return false;
  }
  if (cb) {
    for (int i = 0; i < size_used_; ++i) {
      if (!cb(f, data_[i])) {
        return false;
      }
    }
  } else if (size_used_ > 0) {
    if (fwrite(data_, sizeof(T), size_used_, f) != static_cast<size_t>(size_used_)) {
      return false;
    }
  }
  return true;
}

template <typename T>
bool GenericVector<T>::read(TFile *f, const std::function<bool(TFile *, T *)> &cb) {
  int32_t reserved;
  int32_t count;
  if (f->FReadEndian(&reserved, sizeof(reserved), 1) != 1 ||
      f->FReadEndian(&count, sizeof(count), 1) != 1) {
    return false;
  }
  if (reserved < 0 || static_cast<uint32_t>(reserved) > kMaxSerializedCount) {
    tprintf("Vector capacity %d is out of range\n", reserved);
    return false;
  }
  if (count < 0 || count > reserved) {
    tprintf("Vector count %d is out of range for capacity %d\n", count, reserved);
    return false;
  }
  // The array grows as elements actually arrive, so a false capacity or
  // count costs no memory beyond the data; the stored capacity is reserved
  // in full once the elements are in, unless it is far above their count.
  constexpr int32_t kTrustedCount = 1024;
  reserve(std::min(count, kTrustedCount));
  for (int i = 0; i < count;) {
    if (i == size_reserved_) {
      reserve(size_reserved_ > count / 2 ? count : size_reserved_ * 2);
    }
    int piece = (cb ? i + 1 : std::min(count, size_reserved_)) - i;
    // Slots that were not in use may hold stale values: they start empty.
    for (int j = i; j < i + piece; ++j) {
      data_[j] = T();
    }
    if (cb) {
      size_used_ = i + 1;
      if (!cb(f, data_ + i)) {
        return false;
      }
    } else {
      size_t got = f->FReadEndian(data_ + i, sizeof(T), piece);
      size_used_ = i + static_cast<int32_t>(got);
      if (got != static_cast<size_t>(piece)) {
        tprintf("Vector data is cut short: %d of %d elements\n", size_used_, count);
        return false;
      }
    }
    i += piece;
  }
  size_used_ = count;
  if (reserved <= std::max(kTrustedCount, count * 2)) {
    reserve(reserved);
  }
  return true;
}

template <typename T>
bool GenericVector<T>::SerializeClasses(FILE *fp) const {
  if (fwrite(&size_used_, sizeof(size_used_), 1, fp) != 1) {
    return false;
  }
  for (int i = 0; i < size_used_; ++i) {
    if (!data_[i].Serialize(fp)) {
      return false;
    }
  }
  return true;
}

template <typename T>
bool GenericVector<T>::DeSerializeClasses(TFile *fp) {
  int32_t count;
  if (fp->FReadEndian(&count, sizeof(count), 1) != 1) {
    return false;
  }
  truncate(0);
  if (count <= 0) {
    return true;
  }
  if (static_cast<uint32_t>(count) > kMaxSerializedCount) {
    tprintf("Vector count %d exceeds the limit of %u\n", count, kMaxSerializedCount);
    return false;
  }
  // Room for the whole count only while it is small; beyond that the array
  // doubles as elements actually arrive.
  constexpr int32_t kTrustedCount = 1024;
  reserve(count < kTrustedCount ? count : kTrustedCount);
  for (int i = 0; i < count; ++i) {
    push_back(T());
    if (!data_[i].DeSerialize(fp)) {
      return false;
    }
  }
  return true;
}

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_GENERICVECTOR_H_
