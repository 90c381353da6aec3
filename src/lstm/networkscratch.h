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
      for (T *item : stack_) {
        delete item;
      }
    }
    Stack(const Stack &) = delete;
    Stack &operator=(const Stack &) = delete;

    T *Borrow() {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stack_top_ == stack_.size()) {
        stack_.push_back(new T);
        flags_.push_back(false);
      }
      flags_[stack_top_] = true;
      return stack_[stack_top_++];
    }
    void Return(T *item) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t index = stack_top_; index > 0; --index) {
        if (stack_[index - 1] == item) {
          flags_[index - 1] = false;
          break;
        }
      }
      while (stack_top_ > 0 && !flags_[stack_top_ - 1]) {
        --stack_top_;
      }
    }
    size_t size() const { return stack_.size(); }
    size_t top() const { return stack_top_; }

   private:
    std::vector<T *> stack_;
    std::vector<bool> flags_;
    size_t stack_top_ = 0;
    std::mutex mutex_;
  };

  // A borrowed NetworkIO.
  class IO {
   public:
    IO() = default;
    IO(const NetworkIO &src, NetworkScratch *scratch) : int_mode_(scratch->int_mode_ && src.int_mode()), scratch_space_(scratch) {
      network_io_ = int_mode_ ? scratch_space_->int_stack_.Borrow() : scratch_space_->float_stack_.Borrow();
    }
    ~IO() {
      if (scratch_space_ == nullptr) {
        ASSERT_HOST(network_io_ == nullptr);
      } else if (int_mode_) {
        scratch_space_->int_stack_.Return(network_io_);
      } else {
        scratch_space_->float_stack_.Return(network_io_);
      }
    }
    IO(const IO &) = delete;
    IO &operator=(const IO &) = delete;

    // Sized like src to num_features, in src's mode.
    void Resize(const NetworkIO &src, int num_features, NetworkScratch *scratch) {
      if (scratch_space_ == nullptr) {
        int_mode_ = scratch->int_mode_ && src.int_mode();
        scratch_space_ = scratch;
        network_io_ = int_mode_ ? scratch_space_->int_stack_.Borrow() : scratch_space_->float_stack_.Borrow();
      }
      network_io_->ResizeToMap(src.int_mode(), src.stride_map(), num_features);
    }
    // Float, sized like src to num_features.
    void ResizeFloat(const NetworkIO &src, int num_features, NetworkScratch *scratch) {
      if (scratch_space_ == nullptr) {
        int_mode_ = false;
        scratch_space_ = scratch;
        network_io_ = scratch_space_->float_stack_.Borrow();
      }
      network_io_->ResizeFloat(src, num_features);
    }
    void Resize2d(bool int_mode, int width, int num_features, NetworkScratch *scratch) {
      if (scratch_space_ == nullptr) {
        int_mode_ = scratch->int_mode_ && int_mode;
        scratch_space_ = scratch;
        network_io_ = int_mode_ ? scratch_space_->int_stack_.Borrow() : scratch_space_->float_stack_.Borrow();
      }
      network_io_->Resize2d(int_mode, width, num_features);
    }

    NetworkIO &operator*() { return *network_io_; }
    NetworkIO *operator->() { return network_io_; }
    operator NetworkIO *() { return network_io_; }

   private:
    bool int_mode_ = false;
    NetworkIO *network_io_ = nullptr;
    NetworkScratch *scratch_space_ = nullptr;
  };

  // A borrowed float vector.
  class FloatVec {
   public:
    FloatVec() = default;
    FloatVec(int, int reserve, NetworkScratch *scratch) { Init(0, reserve, scratch); }
    ~FloatVec() {
      if (scratch_space_ != nullptr && vec_ != nullptr) {
        scratch_space_->vec_stack_.Return(vec_);
      }
    }
    FloatVec(const FloatVec &) = delete;
    FloatVec &operator=(const FloatVec &) = delete;
    // Movable, so that a pass can keep a vector of them.
    FloatVec(FloatVec &&other) noexcept
        : vec_(other.vec_), data_(other.data_), scratch_space_(other.scratch_space_) {
      other.vec_ = nullptr;
      other.data_ = nullptr;
      other.scratch_space_ = nullptr;
    }
    FloatVec &operator=(FloatVec &&) = delete;

    // Sized to reserve: the int8 kernels write whole registers, so the
    // room asked for is the rounded count. Entries it had keep their
    // values, new ones are 0.
    void Init(int, int reserve, NetworkScratch *scratch) {
      if (scratch_space_ != nullptr && vec_ != nullptr) {
        scratch_space_->vec_stack_.Return(vec_);
      }
      scratch_space_ = scratch;
      vec_ = scratch_space_->vec_stack_.Borrow();
      vec_->resize(reserve);
      data_ = vec_->data();
    }

    float &operator[](int i) { return data_[i]; }
    float *get() { return data_; }
    operator float *() const { return data_; }

   private:
    std::vector<float> *vec_ = nullptr;
    float *data_ = nullptr;
    NetworkScratch *scratch_space_ = nullptr;
  };

  // A borrowed TransposedArray, every element 0.
  class ArrayHolder {
   public:
    ArrayHolder() = default;
    ~ArrayHolder() {
      if (scratch_space_ != nullptr) {
        scratch_space_->array_stack_.Return(array_);
      }
    }
    ArrayHolder(const ArrayHolder &) = delete;
    ArrayHolder &operator=(const ArrayHolder &) = delete;

    void Init(int rows, int cols, NetworkScratch *scratch) {
      if (scratch_space_ != nullptr && array_ != nullptr) {
        scratch_space_->array_stack_.Return(array_);
      }
      scratch_space_ = scratch;
      array_ = scratch_space_->array_stack_.Borrow();
      array_->Resize(rows, cols, 0.0f);
    }

    TransposedArray *get() const { return array_; }
    operator TransposedArray *() const { return array_; }

   private:
    TransposedArray *array_ = nullptr;
    NetworkScratch *scratch_space_ = nullptr;
  };

  Stack<NetworkIO> &int_stack() { return int_stack_; }
  Stack<NetworkIO> &float_stack() { return float_stack_; }

 private:
  bool int_mode_ = false;
  Stack<NetworkIO> int_stack_;
  Stack<NetworkIO> float_stack_;
  Stack<std::vector<float>> vec_stack_;
  Stack<TransposedArray> array_stack_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_NETWORKSCRATCH_H_
