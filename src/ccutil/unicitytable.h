// UnicityTable: a GenericVector that holds every value at most once;
// adding a value equal to one already held returns that one's index.
#ifndef ZORVANGEL_CCUTIL_UNICITYTABLE_H_
#define ZORVANGEL_CCUTIL_UNICITYTABLE_H_

#include <functional>

#include "genericvector.h"

namespace zorvangel {

template <typename T>
class UnicityTable {
 public:
  UnicityTable() = default;
  UnicityTable(const UnicityTable &) = delete;
  UnicityTable &operator=(const UnicityTable &) = delete;
  ~UnicityTable() { clear(); }

  int size() const { return table_.size(); }
  void reserve(int size) { table_.reserve(size); }
  const T &at(int id) const { return table_[id]; }
  T &at(int id) { return table_.get(id); }
  const T &operator[](int id) const { return table_[id]; }
  // The index of an equal value, or -1.
  int get_index(const T &object) const { return table_.get_index(object); }
  bool contains(const T &object) const { return table_.contains(object); }
  // Adds the value unless an equal one is held; returns its index.
  int push_back(const T &object) {
    int index = table_.get_index(object);
    return index >= 0 ? index : table_.push_back(object);
  }
  // Runs the clear callback on every value, which keeps the callback.
  void clear() {
    std::function<void(T)> cb = clear_cb_;
    table_.clear();
    table_.set_clear_callback(cb);
  }
  void set_clear_callback(const std::function<void(T)> &cb) {
    clear_cb_ = cb;
    table_.set_clear_callback(cb);
  }

 private:
  GenericVector<T> table_;
  std::function<void(T)> clear_cb_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_UNICITYTABLE_H_
