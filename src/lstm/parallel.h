// A container that runs every child on the same input and packs their
// outputs side by side.
#ifndef ZORVANGEL_LSTM_PARALLEL_H_
#define ZORVANGEL_LSTM_PARALLEL_H_

#include "plumbing.h"
#include "weightmatrix.h"

namespace zorvangel {

class Parallel : public Plumbing {
 public:
  Parallel(const std::string &name, NetworkType type);
  ~Parallel() override = default;

  StaticShape OutputShape(const StaticShape &input_shape) const override;
  std::string spec() const override;
  bool DeSerialize(TFile *fp) override;
  void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
               NetworkScratch *scratch, NetworkIO *output) override;
  bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                NetworkIO *back_deltas) override;

 private:
  TransposedArray replica_transpose_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_PARALLEL_H_
