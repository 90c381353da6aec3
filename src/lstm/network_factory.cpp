// Network members (network.h): CreateFromFile, the layer factory.
// The factory that reads a stored layer and builds its class. It knows every
// layer type, so it sits above all of them; the base class knows none.
#include <memory>

#include "convolve.h"
#include "fullyconnected.h"
#include "input.h"
#include "lstm.h"
#include "maxpool.h"
#include "network.h"
#include "parallel.h"
#include "reconfig.h"
#include "reversed.h"
#include "series.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A stored tree nested deeper than this is refused rather than read by a
// recursion that could exhaust the stack.
constexpr int kMaxNesting = 100;
thread_local int nesting = 0;

struct NestingGuard {
  NestingGuard() { ++nesting; }
  ~NestingGuard() { --nesting; }
};

} // namespace

Network *Network::CreateFromFile(TFile *fp) {
  if (nesting >= kMaxNesting) {
    tprintf("Network layers are nested deeper than %d\n", kMaxNesting);
    return nullptr;
  }
  NestingGuard guard;
  int type = NT_INVALID;
  int8_t marker;
  if (fp->DeSerialize(&marker)) {
    if (marker == 0) {
      std::string type_name;
      if (fp->DeSerialize(type_name)) {
        int found = NT_INVALID;
        for (int i = 0; i < NT_COUNT; ++i) {
          if (type_name == kTypeNames[i]) {
            found = i;
            break;
          }
        }
        if (found == NT_INVALID && type_name != kTypeNames[NT_INVALID]) {
          tprintf("Invalid network layer type:%s\n", type_name.c_str());
        }
        type = found;
      }
    } else {
      type = marker;
    }
  }
  int8_t training;
  int8_t needs_backprop;
  uint32_t flags;
  int32_t ni;
  int32_t no;
  int32_t weight_count;
  std::string name;
  if (!fp->DeSerialize(&training) || !fp->DeSerialize(&needs_backprop) ||
      !fp->DeSerialize(&flags) || !fp->DeSerialize(&ni) || !fp->DeSerialize(&no) ||
      !fp->DeSerialize(&weight_count) || !fp->DeSerialize(name)) {
    return nullptr;
  }
  if (type <= NT_INVALID || type >= NT_COUNT) {
    return nullptr;
  }
  if (type == NT_TENSORFLOW) {
    tprintf("Unsupported TensorFlow model\n");
    return nullptr;
  }
  // Sizes a layer body will be checked against; a negative one or one no
  // matrix could have is refused here.
  constexpr int32_t kMaxWidth = 65535;
  if (ni < 0 || ni > kMaxWidth || no < 0 || no > kMaxWidth) {
    tprintf("Network layer %s has impossible sizes ni=%d no=%d\n", name.c_str(), ni, no);
    return nullptr;
  }
  std::unique_ptr<Network> network;
  auto net_type = static_cast<NetworkType>(type);
  switch (net_type) {
    case NT_INPUT:
      network = std::make_unique<Input>(name, ni, no);
      break;
    case NT_CONVOLVE:
      network = std::make_unique<Convolve>(name, ni, 0, 0);
      break;
    case NT_MAXPOOL:
      network = std::make_unique<Maxpool>(name, ni, 0, 0);
      break;
    case NT_PARALLEL:
    case NT_REPLICATED:
    case NT_PAR_BIDI_LSTM:
    case NT_DEP_PAR_UD_LSTM:
    case NT_PAR_2D_LSTM:
      network = std::make_unique<Parallel>(name, net_type);
      break;
    case NT_SERIES:
      network = std::make_unique<Series>(name);
      break;
    case NT_RECONFIG:
      network = std::make_unique<Reconfig>(name, ni, 0, 0);
      break;
    case NT_RTL_REVERSED:
    case NT_TTB_REVERSED:
    case NT_XY_TRANSPOSE:
      network = std::make_unique<Reversed>(name, net_type);
      break;
    case NT_LSTM:
    case NT_SUMM_LSTM:
    case NT_LSTM_SOFTMAX:
    case NT_LSTM_BINARY_SOFTMAX:
      network = std::make_unique<LSTM>(name, ni, no, no, false, net_type);
      break;
    case NT_LOGISTIC:
    case NT_LIN_LOGISTIC:
    case NT_LIN_TANH:
    case NT_TANH:
    case NT_RELU:
    case NT_LINEAR:
    case NT_SOFTMAX:
    case NT_SOFTMAX_NO_CTC:
      network = std::make_unique<FullyConnected>(name, ni, no, net_type);
      break;
    default:
      return nullptr;
  }
  network->training_state_ = training == TRAIN_ON ? TRAIN_ON : TRAIN_OFF;
  network->needs_backprop_ = needs_backprop != 0;
  network->network_flags_ = flags;
  network->weight_count_ = weight_count;
  if (!network->DeSerialize(fp)) {
    return nullptr;
  }
  return network.release();
}

} // namespace zorvangel
