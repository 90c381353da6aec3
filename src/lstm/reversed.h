// A container of one child that sees its input mirrored in x, in y, or
// with x and y exchanged, and whose output is turned back.
#ifndef ZORVANGEL_LSTM_REVERSED_H_
#define ZORVANGEL_LSTM_REVERSED_H_

#include "plumbing.h"

namespace zorvangel {

class Reversed : public Plumbing {
 public:
  Reversed(const std::string &name, NetworkType type);
  ~Reversed() override = default;

  StaticShape OutputShape(const StaticShape &input_shape) const override;
  std::string spec() const override;
  bool DeSerialize(TFile *fp) override;
  void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
               NetworkScratch *scratch, NetworkIO *output) override;
  bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                NetworkIO *back_deltas) override;

  // Makes network the only child; a child held before is not deleted.
  void SetNetwork(Network *network);
  Network *GetChild() const { return stack_.empty() ? nullptr : stack_[0]; }

 private:
  void ReverseData(const NetworkIO &source, NetworkIO *target) const;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_REVERSED_H_
