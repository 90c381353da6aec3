// Key and data pairs ordered by their key, for heaps and sorted vectors.
#ifndef ZORVANGEL_CCUTIL_KDPAIR_H_
#define ZORVANGEL_CCUTIL_KDPAIR_H_

#include <memory>
#include <utility>

namespace zorvangel {

// The data comes first so that a pointer to the data of a pair in a heap can
// be turned back into a pointer to the pair.
template <typename Key, typename Data>
struct KDPair {
  KDPair() = default;
  KDPair(Key k, Data d) : data_(std::move(d)), key_(std::move(k)) {}

  bool operator==(const KDPair &other) const { return key_ == other.key_; }

  Data &data() { return data_; }
  const Data &data() const { return data_; }
  Key &key() { return key_; }
  const Key &key() const { return key_; }

  Data data_;
  Key key_;
};

// Ordered by increasing key: the smaller key goes first.
template <typename Key, typename Data>
struct KDPairInc : public KDPair<Key, Data> {
  KDPairInc() = default;
  KDPairInc(Key k, Data d) : KDPair<Key, Data>(std::move(k), std::move(d)) {}

  bool operator<(const KDPairInc &other) const { return this->key_ < other.key_; }
  // The pair whose data_ is *data_ptr.
  static KDPairInc *RecastDataPointer(Data *data_ptr) {
    return reinterpret_cast<KDPairInc *>(data_ptr);
  }
};

// Ordered by decreasing key: the larger key goes first.
template <typename Key, typename Data>
struct KDPairDec : public KDPair<Key, Data> {
  KDPairDec() = default;
  KDPairDec(Key k, Data d) : KDPair<Key, Data>(std::move(k), std::move(d)) {}

  bool operator<(const KDPairDec &other) const { return this->key_ > other.key_; }
  static KDPairDec *RecastDataPointer(Data *data_ptr) {
    return reinterpret_cast<KDPairDec *>(data_ptr);
  }
};

// A key and an owned pointer. Moving a pair moves the ownership; a pair that
// is destroyed, or whose pointer is replaced, deletes what it owns.
template <typename Key, typename Data>
class KDPtrPair {
 public:
  KDPtrPair() = default;
  // The pair takes d.
  KDPtrPair(Key k, Data *d) : data_(d), key_(std::move(k)) {}
  KDPtrPair(KDPtrPair &&src) noexcept = default;
  KDPtrPair &operator=(KDPtrPair &&src) noexcept = default;
  KDPtrPair(const KDPtrPair &) = delete;
  KDPtrPair &operator=(const KDPtrPair &) = delete;
  ~KDPtrPair() = default;

  bool operator==(const KDPtrPair &other) const { return key_ == other.key_; }

  // Replaces the owned object, deleting the old one.
  void set_data(Data *new_data) {
    if (new_data != data_.get()) {
      data_.reset(new_data);
    }
  }
  // Gives up ownership of the data and returns it.
  Data *extract_data() { return data_.release(); }
  Data *data() const { return data_.get(); }
  Key &key() { return key_; }
  const Key &key() const { return key_; }

 protected:
  std::unique_ptr<Data> data_;
  Key key_{};
};

template <typename Key, typename Data>
class KDPtrPairInc : public KDPtrPair<Key, Data> {
 public:
  KDPtrPairInc() = default;
  KDPtrPairInc(Key k, Data *d) : KDPtrPair<Key, Data>(std::move(k), d) {}

  bool operator<(const KDPtrPairInc &other) const { return this->key_ < other.key_; }
};

template <typename Key, typename Data>
class KDPtrPairDec : public KDPtrPair<Key, Data> {
 public:
  KDPtrPairDec() = default;
  KDPtrPairDec(Key k, Data *d) : KDPtrPair<Key, Data>(std::move(k), d) {}

  bool operator<(const KDPtrPairDec &other) const { return this->key_ > other.key_; }
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_KDPAIR_H_
