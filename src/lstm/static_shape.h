// The shape a layer takes or gives: batch, height, width, depth and the
// loss kind of an output.
#ifndef ZORVANGEL_LSTM_STATIC_SHAPE_H_
#define ZORVANGEL_LSTM_STATIC_SHAPE_H_

#include <cstdint>

namespace zorvangel {

// Carries the sizes and loss kind of a layer's data as a plain value that a layer can copy, adjust
// through the setters and return.
enum LossKind {
  LOSS_NONE,
  LOSS_CTC,
  LOSS_SOFTMAX,
  LOSS_LOGISTIC,
};

class StaticShape {
 public:
  StaticShape() = default;

  // Sets the four sizes only; the loss kind keeps its earlier value.
  void Assign(int batch, int height, int width, int depth) {
    batch_ = batch;
    height_ = height;
    width_ = width;
    depth_ = depth;
  }

  int batch() const { return batch_; }
  void set_batch(int value) { batch_ = value; }
  int height() const { return height_; }
  void set_height(int value) { height_ = value; }
  int width() const { return width_; }
  void set_width(int value) { width_ = value; }
  int depth() const { return depth_; }
  void set_depth(int value) { depth_ = value; }
  // The kind is stored as a 32-bit integer, so it is cast back here.
  LossKind loss_kind() const { return static_cast<LossKind>(loss_kind_); }
  void set_loss_kind(LossKind value) { loss_kind_ = value; }

  // The loss kind counts too: two shapes of equal sizes differ if one is LOSS_CTC and the other
  // LOSS_NONE.
  bool operator==(const StaticShape &other) const {
    return batch_ == other.batch_ && height_ == other.height_ && width_ == other.width_ &&
           depth_ == other.depth_ && loss_kind_ == other.loss_kind_;
  }

 private:
  int32_t batch_ = 0;
  int32_t height_ = 0;
  int32_t width_ = 0;
  int32_t depth_ = 0;
  int32_t loss_kind_ = LOSS_NONE;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_STATIC_SHAPE_H_
