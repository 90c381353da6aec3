// A container that runs its children one after another, the output of
// each feeding the next.
#ifndef ZORVANGEL_LSTM_SERIES_H_
#define ZORVANGEL_LSTM_SERIES_H_

#include "plumbing.h"

namespace zorvangel {

class Series : public Plumbing {
 public:
  explicit Series(const std::string &name);
  ~Series() override = default;

  StaticShape OutputShape(const StaticShape &input_shape) const override;
  std::string spec() const override;
  int InitWeights(float range, TRand *randomizer) override;
  int RemapOutputs(int old_no, const std::vector<int> &code_map) override;
  bool SetupNeedsBackprop(bool needs_backprop) override;
  int XScaleFactor() const override;
  void CacheXScaleFactor(int factor) override;
  bool DeSerialize(TFile *fp) override;
  void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
               NetworkScratch *scratch, NetworkIO *output) override;
  bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                NetworkIO *back_deltas) override;
  void AddToStack(Network *network) override;

  // Splits into two new series at last_start and destroys this one.
  void SplitAt(unsigned last_start, Series **start, Series **end);
  // Moves src's children to the end of this series and destroys src.
  void AppendSeries(Network *src);

 protected:
  bool FitsStack(const Network *network) const override;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_SERIES_H_
