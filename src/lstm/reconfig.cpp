/*
 * Folds each block of x_scale_ by y_scale_ input positions into one output position, and spreads
 * deltas back over the same cells. Forward saves the input's stride map in input_map_, and
 * Backward sizes its result from it, so a Backward belongs to the Forward just before it. Both
 * walk the smaller, scaled map and leave it to VisitBlock to pair cells with feature offsets.
 */
#include "reconfig.h"

#include "tprintf.h"

namespace zorvangel {

Reconfig::Reconfig(const std::string &name, int ni, int x_scale, int y_scale)
    : Network(NT_RECONFIG, name, ni, ni * x_scale * y_scale),
      x_scale_(x_scale),
      y_scale_(y_scale) {}

StaticShape Reconfig::OutputShape(const StaticShape &input_shape) const {
  StaticShape result = input_shape;
  // Whole division drops the remainder: a width of 7 with x_scale_ 2 gives 3.
  result.set_height(result.height() / y_scale_);
  result.set_width(result.width() / x_scale_);
  if (type_ != NT_MAXPOOL) {
    result.set_depth(result.depth() * y_scale_ * x_scale_);
  }
  return result;
}

std::string Reconfig::spec() const {
  // The y scale comes first here, the reverse of the constructor's argument order.
  return "S" + std::to_string(y_scale_) + "," + std::to_string(x_scale_);
}

void Reconfig::DebugWeights() {
  tprintf("Must override Network::DebugWeights for type %d\n", type_);
}

bool Reconfig::Serialize(TFile *fp) const {
  return Network::Serialize(fp) && fp->Serialize(&x_scale_) && fp->Serialize(&y_scale_);
}

bool Reconfig::DeSerialize(TFile *fp) {
  // Only the scales are read, though Serialize writes the base part first, so that part must be
  // consumed before this call.
  if (!fp->DeSerialize(&x_scale_) || !fp->DeSerialize(&y_scale_)) {
    return false;
  }
  // The scales divide the image sizes and, except in pooling, which keeps
  // its features, multiply the features.
  constexpr int64_t kMaxOutputs = 65535;
  const bool stacks = type_ != NT_MAXPOOL;
  // Bounding each scale first keeps the 64-bit product of the three factors from overflowing.
  if (x_scale_ < 1 || y_scale_ < 1 || x_scale_ > kMaxOutputs || y_scale_ > kMaxOutputs ||
      (stacks && static_cast<int64_t>(x_scale_) * y_scale_ * ni_ > kMaxOutputs)) {
    tprintf("Layer %s has impossible scales %d, %d\n", name_.c_str(), x_scale_, y_scale_);
    return false;
  }
  no_ = stacks ? ni_ * x_scale_ * y_scale_ : ni_;
  return true;
}

void Reconfig::Forward(bool, const NetworkIO &input, const TransposedArray *, NetworkScratch *,
                       NetworkIO *output) {
  output->ResizeScaled(input, x_scale_, y_scale_, no_);
  input_map_ = input.stride_map();
  // The do loop runs its body before testing the cursor, so an empty output has to leave here.
  if (output->Width() == 0) {
    return;
  }
  StrideMap::Index cursor(output->stride_map());
  do {
    int out_t = cursor.t();
    VisitBlock(input.stride_map(), cursor, [&](int offset, int src_t) {
      // With y_scale_ 2 and ni_ 3, the cell at x 1, y 0 fills features from (1 * 2 + 0) * 3 = 6.
      output->CopyTimeStepGeneral(out_t, offset, ni_, input, src_t, 0);
    });
  } while (cursor.Increment());
}

bool Reconfig::Backward(bool, const NetworkIO &fwd_deltas, NetworkScratch *,
                        NetworkIO *back_deltas) {
  back_deltas->ResizeToMap(fwd_deltas.int_mode(), input_map_, ni_);
  // Positions beyond the last whole block receive no delta.
  back_deltas->Zero();
  if (fwd_deltas.Width() == 0) {
    return needs_backprop_;
  }
  StrideMap::Index source_cursor(fwd_deltas.stride_map());
  do {
    int t = source_cursor.t();
    VisitBlock(back_deltas->stride_map(), source_cursor, [&](int offset, int dest_t) {
      back_deltas->CopyTimeStepGeneral(dest_t, 0, ni_, fwd_deltas, t, offset);
    });
  } while (source_cursor.Increment());
  return needs_backprop_;
}

} // namespace zorvangel
