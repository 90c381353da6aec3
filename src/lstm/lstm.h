// The recurrent layer: an LSTM whose cells run along x one row at a time,
// optionally also along y, optionally with an internal softmax fed back.
#ifndef ZORVANGEL_LSTM_LSTM_H_
#define ZORVANGEL_LSTM_LSTM_H_

#include <memory>

#include "fullyconnected.h"
#include "network.h"
#include "weightmatrix.h"

namespace zorvangel {

class LSTM : public Network {
 public:
  enum LstmGate {
    CELL_INPUT,
    INPUT_GATE,
    FORGET_GATE,
    OUTPUT_GATE,
    FORGET_GATE_Y,
    GATE_COUNT,
  };

  LSTM(const std::string &name, int ni, int ns, int no, bool two_dimensional, NetworkType type);
  ~LSTM() override;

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

  void ResizeForward(const NetworkIO &input);

  bool two_dimensional() const { return two_d_; }
  int source_width() const { return source_width_; }
  int state_width() const { return state_width_; }
  int feedback_width() const { return feedback_width_; }
  const WeightMatrix &gate_matrix(LstmGate gate) const { return gate_matrices_[gate]; }
  WeightMatrix &gate_matrix(LstmGate gate) { return gate_matrices_[gate]; }
  const FullyConnected *softmax_layer() const { return softmax_layer_.get(); }
  const GENERIC_2D_ARRAY<int8_t> &forget_choice() const { return forget_choice_; }

 private:
  int NumGates() const { return two_d_ ? GATE_COUNT : GATE_COUNT - 1; }
  // The feedback width of a softmax layer of `no` classes.
  int FeedbackWidth(int no) const;

  // The steps of a forward pass, one time step at a time.
  struct ForwardRows;
  void ResizeForwardOutput(const NetworkIO &input, NetworkIO *output) const;
  void InitForwardRows(const NetworkIO &input, NetworkScratch *scratch, ForwardRows *rows) const;
  // Copies the input, the fed-back softmax and the previous outputs into the gate source.
  void AssembleGateSource(int t, int slot, const NetworkIO &input, ForwardRows *rows);
  void ComputeGates(int t, ForwardRows *rows) const;
  // The new cell state and the cell output, recorded for training.
  void UpdateCell(int t, int slot, bool has_above, ForwardRows *rows);
  void WriteStepOutput(const NetworkIO &input, const StrideMap::Index &cursor,
                       StrideMap::Index *output_cursor, ForwardRows *rows, NetworkIO *output) const;
  void CarryForwardState(const StrideMap::Index &cursor, int slot, ForwardRows *rows) const;

  // The steps of a backward pass, from the last time step to the first.
  struct BackwardRows;
  void InitBackwardRows(NetworkScratch *scratch, BackwardRows *rows) const;
  // The error at the cell output: from the layer above and from the steps it fed.
  void GatherOutputError(const NetworkIO &fwd_deltas, int t, bool last_x, int down, int slot,
                         StrideMap::Index *source_cursor, BackwardRows *rows) const;
  void PropagateStateError(int t, bool last_x, int down, int slot, BackwardRows *rows) const;
  void ComputeGateErrors(int t, int up, BackwardRows *rows) const;
  void SumSourceError(BackwardRows *rows) const;
  void AccumulateWeightDeltas(NetworkScratch *scratch, BackwardRows *rows);

  int32_t source_width_;
  int32_t state_width_;
  int32_t feedback_width_;
  bool two_d_;
  WeightMatrix gate_matrices_[GATE_COUNT];
  std::unique_ptr<FullyConnected> softmax_layer_;
  NetworkIO gate_source_;
  NetworkIO cell_states_;
  GENERIC_2D_ARRAY<int8_t> forget_choice_;
  NetworkIO gate_outputs_[GATE_COUNT];
  StrideMap input_stride_map_;
  int32_t input_steps_ = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_LSTM_H_
