// The pool of temporary buffers that the layers of one network borrow
// during a pass: handles borrow on construction or first sizing and give
// the buffer back when they end, so buffers are reused from line to line.
#ifndef ZORVANGEL_LSTM_NETWORKSCRATCH_H_
#define ZORVANGEL_LSTM_NETWORKSCRATCH_H_

#include <mutex>
#include <vector>

#include "errcode.h"
#include "networkio.h"
#include "weightmatrix.h"

namespace zorvangel {

class NetworkScratch {
 public:
  NetworkScratch() = default;
  ~NetworkScratch() = default;
  NetworkScratch(const NetworkScratch &) = delete;
  NetworkScratch &operator=(const NetworkScratch &) = delete;

  bool int_mode() const { return int_mode_; }
  void set_int_mode(bool int_mode) { int_mode_ = int_mode; }

  // A stack of items created on demand and kept for reuse. Borrow always
  // lends the slot at the top; Return frees the item's slot and lowers the
  // top past free slots.
  template <typename T>
  class Stack {
   public:
    Stack() = default;
    ~Stack() {
      for (T *item : items_) {
        delete item;
      }
    }
    Stack(const Stack &) = delete;
    Stack &operator=(const Stack &) = delete;

    T *Borrow() {
      std::lock_guard<std::mutex> lock(mutex_);
      if (top_ == items_.size()) {
        items_.push_back(new T);
        lent_.push_back(false);
      }
      lent_[top_] = true;
      return items_[top_++];
    }
    void Return(T *item) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t index = top_; index > 0; --index) {
        if (items_[index - 1] == item) {
          lent_[index - 1] = false;
          break;
        }
      }
      while (top_ > 0 && !lent_[top_ - 1]) {
        --top_;
      }
    }
    size_t size() const { return items_.size(); }
    size_t top() const { return top_; }

   private:
    std::vector<T *> items_;
    std::vector<bool> lent_;
    size_t top_ = 0;
    std::mutex mutex_;
  };

  // A borrowed NetworkIO.
  class IO {
   public:
    IO() = default;
    IO(const NetworkIO &src, NetworkScratch *scratch)
        : int_mode_(scratch->int_mode_ && src.int_mode()), pool_(scratch) {
      network_io_ = int_mode_ ? pool_->int_stack_.Borrow() : pool_->float_stack_.Borrow();
    }
    ~IO() {
      if (pool_ == nullptr) {
        ASSERT_HOST(network_io_ == nullptr);
      } else if (int_mode_) {
        pool_->int_stack_.Return(network_io_);
      } else {
        pool_->float_stack_.Return(network_io_);
      }
    }
    IO(const IO &) = delete;
    IO &operator=(const IO &) = delete;

    // Sized like src to num_features, in src's mode.
    void ResizeLike(const NetworkIO &src, int num_features, NetworkScratch *scratch) {
      if (pool_ == nullptr) {
        int_mode_ = scratch->int_mode_ && src.int_mode();
        pool_ = scratch;
        network_io_ = int_mode_ ? pool_->int_stack_.Borrow() : pool_->float_stack_.Borrow();
      }
      network_io_->ResizeToMap(src.int_mode(), src.stride_map(), num_features);
    }
    // Float, sized like src to num_features.
    void ResizeLikeFloat(const NetworkIO &src, int num_features, NetworkScratch *scratch) {
      if (pool_ == nullptr) {
        int_mode_ = false;
        pool_ = scratch;
        network_io_ = pool_->float_stack_.Borrow();
      }
      network_io_->ResizeLikeFloat(src, num_features);
    }
    void Resize2d(bool int_mode, int width, int num_features, NetworkScratch *scratch) {
      if (pool_ == nullptr) {
        int_mode_ = scratch->int_mode_ && int_mode;
        pool_ = scratch;
        network_io_ = int_mode_ ? pool_->int_stack_.Borrow() : pool_->float_stack_.Borrow();
      }
      network_io_->Resize2d(int_mode, width, num_features);
    }

    NetworkIO &operator*() { return *network_io_; }
    NetworkIO *operator->() { return network_io_; }
    operator NetworkIO *() { return network_io_; }

   private:
    bool int_mode_ = false;
    NetworkIO *network_io_ = nullptr;
    NetworkScratch *pool_ = nullptr;
  };

  // A borrowed float vector.
  class FloatVec {
   public:
    FloatVec() = default;
    FloatVec(int, int reserve, NetworkScratch *scratch) { Init(0, reserve, scratch); }
    ~FloatVec() {
      if (pool_ != nullptr && vector_ != nullptr) {
        pool_->vector_stack_.Return(vector_);
      }
    }
    FloatVec(const FloatVec &) = delete;
    FloatVec &operator=(const FloatVec &) = delete;
    // Movable, so that a pass can keep a vector of them.
    FloatVec(FloatVec &&other) noexcept
        : vector_(other.vector_), data_(other.data_), pool_(other.pool_) {
      other.vector_ = nullptr;
      other.data_ = nullptr;
      other.pool_ = nullptr;
    }
    FloatVec &operator=(FloatVec &&) = delete;

    // Sized to reserve: the int8 kernels write whole registers, so the
    // room asked for is the rounded count. Entries it had keep their
    // values, new ones are 0.
    void Init(int, int reserve, NetworkScratch *scratch) {
      if (pool_ != nullptr && vector_ != nullptr) {
        pool_->vector_stack_.Return(vector_);
      }
      pool_ = scratch;
      vector_ = pool_->vector_stack_.Borrow();
      vector_->resize(reserve);
      data_ = vector_->data();
    }

    float &operator[](int i) { return data_[i]; }
    float *get() { return data_; }
    operator float *() const { return data_; }

   private:
    std::vector<float> *vector_ = nullptr;
    float *data_ = nullptr;
    NetworkScratch *pool_ = nullptr;
  };

  // A borrowed TransposedArray, every element 0.
  class ArrayHolder {
   public:
    ArrayHolder() = default;
    ~ArrayHolder() {
      if (pool_ != nullptr) {
        pool_->array_stack_.Return(array_);
      }
    }
    ArrayHolder(const ArrayHolder &) = delete;
    ArrayHolder &operator=(const ArrayHolder &) = delete;

    void Init(int rows, int cols, NetworkScratch *scratch) {
      if (pool_ != nullptr && array_ != nullptr) {
        pool_->array_stack_.Return(array_);
      }
      pool_ = scratch;
      array_ = pool_->array_stack_.Borrow();
      array_->Resize(rows, cols, 0.0f);
    }

    TransposedArray *get() const { return array_; }
    operator TransposedArray *() const { return array_; }

   private:
    TransposedArray *array_ = nullptr;
    NetworkScratch *pool_ = nullptr;
  };

  Stack<NetworkIO> &int_stack() { return int_stack_; }
  Stack<NetworkIO> &float_stack() { return float_stack_; }

 private:
  bool int_mode_ = false;
  Stack<NetworkIO> int_stack_;
  Stack<NetworkIO> float_stack_;
  Stack<std::vector<float>> vector_stack_;
  Stack<TransposedArray> array_stack_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_NETWORKSCRATCH_H_
