// The abstract network layer: the fields every layer shares, the stored
// layer header and the factory that reads a stored layer tree.
#ifndef ZORVANGEL_LSTM_NETWORK_H_
#define ZORVANGEL_LSTM_NETWORK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "helpers.h"
#include "networkio.h"
#include "serialis.h"
#include "static_shape.h"

namespace zorvangel {

class NetworkScratch;
class TransposedArray;

enum NetworkType : int32_t {
  NT_INVALID,
  NT_INPUT,
  NT_CONVOLVE,
  NT_MAXPOOL,
  NT_PARALLEL,
  NT_REPLICATED,
  NT_PAR_BIDI_LSTM,
  NT_DEP_PAR_UD_LSTM,
  NT_PAR_2D_LSTM,
  NT_SERIES,
  NT_RECONFIG,
  NT_RTL_REVERSED,
  NT_TTB_REVERSED,
  NT_XY_TRANSPOSE,
  NT_LSTM,
  NT_SUMM_LSTM,
  NT_LOGISTIC,
  NT_LIN_LOGISTIC,
  NT_LIN_TANH,
  NT_TANH,
  NT_RELU,
  NT_LINEAR,
  NT_SOFTMAX,
  NT_SOFTMAX_NO_CTC,
  NT_LSTM_SOFTMAX,
  NT_LSTM_BINARY_SOFTMAX,
  NT_TENSORFLOW,
  NT_COUNT,
};

enum NetworkFlagBits : uint32_t {
  NF_LAYER_RATES = 64,
  NF_ADAM_UPDATE = 128,
};

enum TrainingState : int32_t {
  TRAIN_OFF,
  TRAIN_ON,
  TRAIN_PAUSED,
  TRAIN_RESUME,
};

// The stored type names, indexed by NetworkType.
extern const char *const kTypeNames[NT_COUNT];

class Network {
 public:
  Network();
  Network(NetworkType type, const std::string &name, int ni, int no);
  virtual ~Network() = default;
  Network(const Network &) = delete;
  Network &operator=(const Network &) = delete;

  NetworkType type() const { return type_; }
  // Only for splitting a series, which turns its trailing softmax into tanh.
  void set_type(NetworkType type) { type_ = type; }
  bool training() const { return training_state_ == TRAIN_ON; }
  TrainingState training_state() const { return training_state_; }
  bool needs_backprop() const { return needs_backprop_; }
  int weight_count() const { return weight_count_; }
  int NumInputs() const { return ni_; }
  int NumOutputs() const { return no_; }
  uint32_t network_flags() const { return network_flags_; }
  bool HasFlag(NetworkFlagBits flag) const { return (network_flags_ & flag) != 0; }
  const std::string &name() const { return name_; }

  virtual StaticShape InputShape() const { return StaticShape(); }
  virtual StaticShape OutputShape(const StaticShape &input_shape) const {
    StaticShape result(input_shape);
    result.set_depth(no_);
    return result;
  }
  virtual std::string spec() const = 0;
  virtual bool IsPlumbingType() const { return false; }
  virtual void SetEnableTraining(TrainingState state);
  virtual void SetNetworkFlags(uint32_t flags) { network_flags_ = flags; }
  virtual int InitWeights(float range, TRand *randomizer);
  virtual int RemapOutputs(int, const std::vector<int> &) { return 0; }
  virtual void ConvertToInt() {}
  virtual void SetRandomizer(TRand *randomizer) { randomizer_ = randomizer; }
  virtual bool SetupNeedsBackprop(bool needs_backprop);
  virtual int XScaleFactor() const { return 1; }
  virtual void CacheXScaleFactor(int) {}
  virtual void DebugWeights() = 0;
  // Writes the layer header; every layer writes its body after it.
  virtual bool Serialize(TFile *fp) const;
  // Reads the body only: the factory has read the header.
  virtual bool DeSerialize(TFile *fp) = 0;
  virtual void Update(float, float, float, int) {}
  virtual void CountAlternators(const Network &, float *, float *) const {}
  virtual void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
                       NetworkScratch *scratch, NetworkIO *output) = 0;
  virtual bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                        NetworkIO *back_deltas) = 0;

  // Reads one stored layer, with its children; null when it cannot be read.
  // Defined with the layer classes it builds (network_factory.cpp).
  static Network *CreateFromFile(TFile *fp);

  // A uniform value in [-range, range] from the randomizer.
  float Random(float range);

 protected:
  NetworkType type_;
  TrainingState training_state_;
  bool needs_backprop_;
  uint32_t network_flags_;
  int32_t ni_;
  int32_t no_;
  int32_t weight_count_;
  std::string name_;
  TRand *randomizer_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_NETWORK_H_
