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
  int window_height = 2 * half_y_ + 1;
  StrideMap::Index cursor(output->stride_map());
  do {
    int t = cursor.t();
    int x_block = 0;
    for (int x = -half_x_; x <= half_x_; ++x, x_block += window_height * ni_) {
      StrideMap::Index moved_x(cursor);
      if (!moved_x.AddOffset(x, FLEX_WIDTH)) {
        output->Randomize(t, x_block, window_height * ni_, randomizer_);
      } else {
        int y_block = x_block;
        for (int y = -half_y_; y <= half_y_; ++y, y_block += ni_) {
          StrideMap::Index moved_y(moved_x);
          if (!moved_y.AddOffset(y, FLEX_HEIGHT)) {
            output->Randomize(t, y_block, ni_, randomizer_);
          } else {
            output->CopyTimeStepGeneral(t, y_block, ni_, input, moved_y.t(), 0);
          }
        }
      }
    }
  } while (cursor.Increment());
}

bool Convolve::Backward(bool, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                        NetworkIO *back_deltas) {
  back_deltas->ResizeToMap(fwd_deltas, ni_);
  NetworkScratch::IO sum;
  sum.ResizeLikeFloat(fwd_deltas, ni_, scratch);
  sum->Zero();
  int window_height = 2 * half_y_ + 1;
  if (fwd_deltas.Width() > 0) {
    StrideMap::Index source_cursor(fwd_deltas.stride_map());
    do {
      int t = source_cursor.t();
      int x_block = 0;
      for (int x = -half_x_; x <= half_x_; ++x, x_block += window_height * ni_) {
        StrideMap::Index moved_x(source_cursor);
        if (moved_x.AddOffset(x, FLEX_WIDTH)) {
          int y_block = x_block;
          for (int y = -half_y_; y <= half_y_; ++y, y_block += ni_) {
            StrideMap::Index moved_y(moved_x);
            if (moved_y.AddOffset(y, FLEX_HEIGHT)) {
              fwd_deltas.AddTimeStepPart(t, y_block, ni_, sum->float_row(moved_y.t()));
            }
          }
        }
      }
    } while (source_cursor.Increment());
  }
  back_deltas->CopyAll(*sum);
  return true;
}

} // namespace zorvangel
