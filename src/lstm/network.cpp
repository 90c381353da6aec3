/*
 * Holds the state common to all layers and writes the header that precedes a layer's body in a
 * stored model. CreateFromFile reads that header back field by field, so the order of the writes
 * in Serialize is a file format.
 */
#include "network.h"

#include "tprintf.h"

namespace zorvangel {

const char *const kTypeNames[NT_COUNT] = {
    "Invalid",     "Input",
    "Convolve",    "Maxpool",
    "Parallel",    "Replicated",
    "ParBidiLSTM", "DepParUDLSTM",
    "Par2dLSTM",   "Series",
    "Reconfig",    "RTLReversed",
    "TTBReversed", "XYTranspose",
    "LSTM",        "SummLSTM",
    "Logistic",    "LinLogistic",
    "LinTanh",     "Tanh",
    "Relu",        "Linear",
    "Softmax",     "SoftmaxNoCTC",
    "LSTMSoftmax", "LSTMBinarySoftmax",
    "TensorFlow",
};

Network::Network()
    : type_(NT_INVALID),
      training_state_(TRAIN_ON),
      needs_backprop_(true),
      network_flags_(0),
      ni_(0),
      no_(0),
      weight_count_(0),
      randomizer_(nullptr) {}

Network::Network(NetworkType type, const std::string &name, int ni, int no)
    : type_(type),
      training_state_(TRAIN_ON),
      needs_backprop_(true),
      network_flags_(0),
      ni_(ni),
      no_(no),
      weight_count_(0),
      name_(name),
      randomizer_(nullptr) {}

// Pausing acts only on a layer that is on, and resuming only on one that is paused, so a layer
// switched off stays off through a pause and resume.
void Network::SetEnableTraining(TrainingState state) {
  if (state == TRAIN_RESUME) {
    if (training_state_ == TRAIN_PAUSED) {
      training_state_ = TRAIN_ON;
    }
  } else if (state == TRAIN_PAUSED) {
    if (training_state_ == TRAIN_ON) {
      training_state_ = TRAIN_PAUSED;
    }
  } else {
    training_state_ = state;
  }
}

int Network::InitWeights(float, TRand *randomizer) {
  randomizer_ = randomizer;
  return 0;
}

bool Network::SetupNeedsBackprop(bool needs_backprop) {
  needs_backprop_ = needs_backprop;
  // A layer with weights answers true even when it is passed false.
  return needs_backprop || weight_count_ > 0;
}

bool Network::Serialize(TFile *fp) const {
  // A zero marker tells CreateFromFile that the type follows as a name; any other value is taken
  // as the type number itself.
  int8_t marker = 0;
  if (!fp->Serialize(&marker)) {
    return false;
  }
  std::string type_name = kTypeNames[type_];
  if (!fp->Serialize(type_name)) {
    return false;
  }
  int8_t data = training_state_;
  if (!fp->Serialize(&data)) {
    return false;
  }
  data = needs_backprop_;
  if (!fp->Serialize(&data)) {
    return false;
  }
  if (!fp->Serialize(&network_flags_) || !fp->Serialize(&ni_) || !fp->Serialize(&no_) ||
      !fp->Serialize(&weight_count_)) {
    return false;
  }
  return fp->Serialize(name_);
}

float Network::Random(float range) {
  ASSERT_HOST(randomizer_ != nullptr);
  return static_cast<float>(randomizer_->SignedRand(range));
}

} // namespace zorvangel
