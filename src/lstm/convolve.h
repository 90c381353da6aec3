// Gathers the features of a window of neighbours into one feature vector;
// positions outside the image get random values. No weights of its own.
#ifndef ZORVANGEL_LSTM_CONVOLVE_H_
#define ZORVANGEL_LSTM_CONVOLVE_H_

#include "network.h"

namespace zorvangel {

class Convolve : public Network {
 public:
  Convolve(const std::string &name, int ni, int half_x, int half_y);
  ~Convolve() override = default;

  std::string spec() const override;
  void DebugWeights() override;
  bool Serialize(TFile *fp) const override;
  bool DeSerialize(TFile *fp) override;
  void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
               NetworkScratch *scratch, NetworkIO *output) override;
  bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                NetworkIO *back_deltas) override;

 private:
  int32_t half_x_;
  int32_t half_y_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_CONVOLVE_H_
