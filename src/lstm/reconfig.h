// Shrinks the image by whole factors in x and y, stacking each block of
// positions into one position with more features.
#ifndef ZORVANGEL_LSTM_RECONFIG_H_
#define ZORVANGEL_LSTM_RECONFIG_H_

#include "network.h"

namespace zorvangel {

class Reconfig : public Network {
 public:
  Reconfig(const std::string &name, int ni, int x_scale, int y_scale);
  ~Reconfig() override = default;

  StaticShape OutputShape(const StaticShape &input_shape) const override;
  std::string spec() const override;
  int XScaleFactor() const override { return x_scale_; }
  void DebugWeights() override;
  bool Serialize(TFile *fp) const override;
  bool DeSerialize(TFile *fp) override;
  void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
               NetworkScratch *scratch, NetworkIO *output) override;
  bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                NetworkIO *back_deltas) override;

 protected:
  // Calls visit(offset, t) for every cell of the block of output position
  // index that lies in its image, column by column: offset is the cell's
  // feature offset in the output, t its timestep in map.
  template <typename Visit>
  void VisitBlock(const StrideMap &map, const StrideMap::Index &index, Visit visit) const {
    StrideMap::Index origin(map, index.index(FLEX_BATCH), index.index(FLEX_HEIGHT) * y_scale_,
                            index.index(FLEX_WIDTH) * x_scale_);
    for (int x = 0; x < x_scale_; ++x) {
      for (int y = 0; y < y_scale_; ++y) {
        StrideMap::Index cell(origin);
        if (cell.AddOffset(x, FLEX_WIDTH) && cell.AddOffset(y, FLEX_HEIGHT)) {
          visit((x * y_scale_ + y) * ni_, cell.t());
        }
      }
    }
  }

  StrideMap input_map_;
  int32_t x_scale_;
  int32_t y_scale_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_RECONFIG_H_
