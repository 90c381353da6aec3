// A layer that maps every timestep through one weight matrix with a bias
// and applies the non-linearity, or softmax, of its type.
#ifndef ZORVANGEL_LSTM_FULLYCONNECTED_H_
#define ZORVANGEL_LSTM_FULLYCONNECTED_H_

#include "network.h"
#include "weightmatrix.h"

namespace zorvangel {

class FullyConnected : public Network {
 public:
  FullyConnected(const std::string &name, int ni, int no, NetworkType type);
  ~FullyConnected() override = default;

  StaticShape OutputShape(const StaticShape &input_shape) const override;
  std::string spec() const override;
  void SetEnableTraining(TrainingState state) override;
  int InitWeights(float range, TRand *randomizer) override;
  int RemapOutputs(int old_no, const std::vector<int> &code_map) override;
  void ConvertToInt() override;
  void DebugWeights() override;
  bool Serialize(TFile *fp) const override;
  bool DeSerialize(TFile *fp) override;
  void Update(float learning_rate, float momentum, float adam_beta, int num_samples) override;
  void CountAlternators(const Network &other, float *same, float *changed) const override;
  void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
               NetworkScratch *scratch, NetworkIO *output) override;
  bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                NetworkIO *back_deltas) override;

  // The steps of Forward and Backward, also driven by an owning LSTM.
  void SetupForward(const NetworkIO &input, const TransposedArray *input_transpose);
  void ForwardTimeStep(int t, float *output_line);
  void ForwardTimeStep(const float *float_input, int t, float *output_line);
  void ForwardTimeStep(const int8_t *int8_input, int t, float *output_line);
  void BackwardTimeStep(const NetworkIO &fwd_deltas, int t, float *error_line,
                        TransposedArray *error_record, float *backprop_line);
  void FinishBackward(const TransposedArray &error_record);

  const WeightMatrix &matrix() const { return matrix_; }
  WeightMatrix &matrix() { return matrix_; }

 private:
  WeightMatrix matrix_;
  TransposedArray saved_inputs_;
  const TransposedArray *shared_inputs_ = nullptr;
  NetworkIO activations_;
};

// Softmax over n values in place; no output is ever exactly 0.
void ApplySoftmax(int n, float *inout);

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_FULLYCONNECTED_H_
