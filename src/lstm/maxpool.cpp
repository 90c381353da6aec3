/*
 * Shrinks a feature map by keeping the largest value of each feature in each window, and sends
 * gradients back to the positions that won. Forward records the winning timesteps and the input's
 * stride map, and Backward relies on both, so it has to follow a Forward on the matching input.
 */
#include "maxpool.h"

namespace zorvangel {

Maxpool::Maxpool(const std::string &name, int ni, int x_scale, int y_scale)
    : Reconfig(name, ni, x_scale, y_scale) {
  type_ = NT_MAXPOOL;
  no_ = ni;
}

std::string Maxpool::spec() const {
  return "Mp" + std::to_string(y_scale_) + "," + std::to_string(x_scale_);
}

bool Maxpool::DeSerialize(TFile *fp) {
  bool result = Reconfig::DeSerialize(fp);
  no_ = ni_;
  return result;
}

void Maxpool::Forward(bool, const NetworkIO &input, const TransposedArray *, NetworkScratch *,
                      NetworkIO *output) {
  output->ResizeScaled(input, x_scale_, y_scale_, no_);
  winners_.ResizeNoInit(output->Width(), ni_);
  input_map_ = input.stride_map();
  if (output->Width() == 0) {
    return;
  }
  StrideMap::Index cursor(output->stride_map());
  do {
    int out_t = cursor.t();
    StrideMap::Index source_cursor(input.stride_map(), cursor.index(FLEX_BATCH),
                                   cursor.index(FLEX_HEIGHT) * y_scale_,
                                   cursor.index(FLEX_WIDTH) * x_scale_);
    int in_t = source_cursor.t();
    // Seeding the output and the winners with the window's first cell gives MaxpoolTimeStep a real
    // value to compare against; on a tie the cell visited earlier keeps its place.
    output->CopyTimeStepFrom(out_t, input, in_t);
    int *max_line = winners_[out_t];
    for (int i = 0; i < ni_; ++i) {
      max_line[i] = in_t;
    }
    VisitBlock(input.stride_map(), cursor,
               [&](int, int src_t) { output->MaxpoolTimeStep(out_t, input, src_t, max_line); });
  } while (cursor.Increment());
}

bool Maxpool::Backward(bool, const NetworkIO &fwd_deltas, NetworkScratch *,
                       NetworkIO *back_deltas) {
  back_deltas->ResizeToMap(fwd_deltas.int_mode(), input_map_, ni_);
  back_deltas->MaxpoolBackward(fwd_deltas, winners_);
  return true;
}

} // namespace zorvangel
