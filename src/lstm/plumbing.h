// The container layer: an ordered stack of owned child layers with one
// optional learning rate per child.
#ifndef ZORVANGEL_LSTM_PLUMBING_H_
#define ZORVANGEL_LSTM_PLUMBING_H_

#include <vector>

#include "network.h"

namespace zorvangel {

class Plumbing : public Network {
 public:
  explicit Plumbing(const std::string &name);
  ~Plumbing() override;

  StaticShape InputShape() const override {
    return stack_.empty() ? StaticShape() : stack_[0]->InputShape();
  }
  std::string spec() const override { return "Sub-classes of Plumbing must implement spec()!"; }
  bool IsPlumbingType() const override { return true; }
  void SetEnableTraining(TrainingState state) override;
  void SetNetworkFlags(uint32_t flags) override;
  int InitWeights(float range, TRand *randomizer) override;
  int RemapOutputs(int old_no, const std::vector<int> &code_map) override;
  void ConvertToInt() override;
  void SetRandomizer(TRand *randomizer) override;
  bool SetupNeedsBackprop(bool needs_backprop) override;
  int XScaleFactor() const override;
  void CacheXScaleFactor(int factor) override;
  void DebugWeights() override;
  bool Serialize(TFile *fp) const override;
  bool DeSerialize(TFile *fp) override;
  void Update(float learning_rate, float momentum, float adam_beta, int num_samples) override;
  void CountAlternators(const Network &other, float *same, float *changed) const override;
  // Takes ownership of network and keeps the widths in line.
  virtual void AddToStack(Network *network);

  // Appends the names (":i", ":i:j" ...) of every leaf of the subtree.
  void EnumerateLayers(const std::string *prefix, std::vector<std::string> &layers) const;
  Network *GetLayer(const char *id) const;
  float *LayerLearningRatePtr(const char *id);

  const std::vector<Network *> &stack() const { return stack_; }
  const std::vector<float> &learning_rates() const { return learning_rates_; }

 protected:
  // Whether a child of this width may join the stack; DeSerialize refuses
  // a stored child that does not fit instead of asserting.
  virtual bool FitsStack(const Network *network) const;
  // The child an id names (-1 for none); rest receives the id within it
  // when the child is a container, else null.
  int ChildOfId(const char *id, const char **rest) const;

  std::vector<Network *> stack_;
  std::vector<float> learning_rates_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_PLUMBING_H_
