#include "convolve.h"

#include "networkscratch.h"
#include "tprintf.h"

namespace zorvangel {

Convolve::Convolve(const std::string &name, int ni, int half_x, int half_y)
    : Network(NT_CONVOLVE, name, ni, ni * (2 * half_x + 1) * (2 * half_y + 1)),
      half_x_(half_x),
      half_y_(half_y) {}

std::string Convolve::spec() const {
  return "C" + std::to_string(half_y_ * 2 + 1) + "," + std::to_string(half_x_ * 2 + 1);
}

void Convolve::DebugWeights() {
  tprintf("Must override Network::DebugWeights for type %d\n", type_);
}

bool Convolve::Serialize(TFile *fp) const {
  return Network::Serialize(fp) && fp->Serialize(&half_x_) && fp->Serialize(&half_y_);
}

bool Convolve::DeSerialize(TFile *fp) {
  if (!fp->DeSerialize(&half_x_) || !fp->DeSerialize(&half_y_)) {
    return false;
  }
  // The window sizes multiply the feature count: keep it a size a matrix
  // can take.
  constexpr int64_t kMaxOutputs = 65535;
  if (half_x_ < 0 || half_y_ < 0 || half_x_ > kMaxOutputs || half_y_ > kMaxOutputs ||
      static_cast<int64_t>(2 * half_x_ + 1) * (2 * half_y_ + 1) * ni_ > kMaxOutputs) {
    tprintf("Convolve layer window %d x %d does not fit\n", half_x_, half_y_);
    return false;
  }
  no_ = (2 * half_x_ + 1) * ni_ * (2 * half_y_ + 1);
  return true;
}

void Convolve::Forward(bool, const NetworkIO &input, const TransposedArray *, NetworkScratch *,
                       NetworkIO *output) {
  output->ResizeToMap(input.int_mode(), input.stride_map(), no_);
  if (input.Width() == 0) {
    return;
  }
  int y_scale = 2 * half_y_ + 1;
  StrideMap::Index dest_index(output->stride_map());
  do {
    int t = dest_index.t();
    int out_ix = 0;
    for (int x = -half_x_; x <= half_x_; ++x, out_ix += y_scale * ni_) {
      StrideMap::Index x_index(dest_index);
      if (!x_index.AddOffset(x, FLEX_WIDTH)) {
        output->Randomize(t, out_ix, y_scale * ni_, randomizer_);
      } else {
        int out_iy = out_ix;
        for (int y = -half_y_; y <= half_y_; ++y, out_iy += ni_) {
          StrideMap::Index y_index(x_index);
          if (!y_index.AddOffset(y, FLEX_HEIGHT)) {
            output->Randomize(t, out_iy, ni_, randomizer_);
          } else {
            output->CopyTimeStepGeneral(t, out_iy, ni_, input, y_index.t(), 0);
          }
        }
      }
    }
  } while (dest_index.Increment());
}

bool Convolve::Backward(bool, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                        NetworkIO *back_deltas) {
  back_deltas->ResizeToMap(fwd_deltas, ni_);
  NetworkScratch::IO delta_sum;
  delta_sum.ResizeFloat(fwd_deltas, ni_, scratch);
  delta_sum->Zero();
  int y_scale = 2 * half_y_ + 1;
  if (fwd_deltas.Width() > 0) {
    StrideMap::Index src_index(fwd_deltas.stride_map());
    do {
      int t = src_index.t();
      int out_ix = 0;
      for (int x = -half_x_; x <= half_x_; ++x, out_ix += y_scale * ni_) {
        StrideMap::Index x_index(src_index);
        if (x_index.AddOffset(x, FLEX_WIDTH)) {
          int out_iy = out_ix;
          for (int y = -half_y_; y <= half_y_; ++y, out_iy += ni_) {
            StrideMap::Index y_index(x_index);
            if (y_index.AddOffset(y, FLEX_HEIGHT)) {
              fwd_deltas.AddTimeStepPart(t, out_iy, ni_, delta_sum->f(y_index.t()));
            }
          }
        }
      }
    } while (src_index.Increment());
  }
  back_deltas->CopyAll(*delta_sum);
  return true;
}

} // namespace zorvangel
