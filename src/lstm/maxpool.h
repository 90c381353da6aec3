// Keeps, per feature, the largest value of each sx-by-sy window, and
// remembers which input position supplied it.
#ifndef ZORVANGEL_LSTM_MAXPOOL_H_
#define ZORVANGEL_LSTM_MAXPOOL_H_

#include "reconfig.h"

namespace zorvangel {

class Maxpool : public Reconfig {
 public:
  Maxpool(const std::string &name, int ni, int x_scale, int y_scale);
  ~Maxpool() override = default;

  std::string spec() const override;
  bool DeSerialize(TFile *fp) override;
  void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
               NetworkScratch *scratch, NetworkIO *output) override;
  bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                NetworkIO *back_deltas) override;

  const GENERIC_2D_ARRAY<int> &maxes() const { return winners_; }

 private:
  GENERIC_2D_ARRAY<int> winners_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_MAXPOOL_H_
