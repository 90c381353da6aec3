// Small networks built in code for the layer tests.
#ifndef ZORVANGEL_TESTS_LSTM_NETWORK_BUILDERS_H_
#define ZORVANGEL_TESTS_LSTM_NETWORK_BUILDERS_H_

#include <memory>

#include "convolve.h"
#include "fullyconnected.h"
#include "input.h"
#include "lstm.h"
#include "lstm_test_util.h"
#include "maxpool.h"
#include "parallel.h"
#include "reconfig.h"
#include "reversed.h"
#include "series.h"

namespace zorvangel {

inline Input *MakeInput(int height, int depth) {
  StaticShape shape;
  shape.Assign(1, height, 0, depth);
  return new Input("input", shape);
}

// A recognition network of the usual shape, with every common layer type.
inline Series *MakeExampleNetwork() {
  auto *series = new Series("series");
  series->AddToStack(MakeInput(36, 1));
  series->AddToStack(new Convolve("conv", 1, 1, 1));
  series->AddToStack(new FullyConnected("tanh", 9, 16, NT_TANH));
  series->AddToStack(new Maxpool("pool", 16, 3, 3));
  auto *reversed = new Reversed("rev", NT_RTL_REVERSED);
  reversed->SetNetwork(new LSTM("lstm1", 16, 48, 48, false, NT_LSTM));
  series->AddToStack(reversed);
  series->AddToStack(new LSTM("lstm2", 48, 96, 96, false, NT_LSTM));
  series->AddToStack(new FullyConnected("softmax", 96, 111, NT_SOFTMAX));
  return series;
}

// A small network of every layer type that loads, for the damage sweep.
inline Series *MakeSmallNetwork() {
  auto *series = new Series("small");
  series->AddToStack(MakeInput(4, 1));
  series->AddToStack(new Convolve("conv", 1, 1, 0));
  series->AddToStack(new Maxpool("pool", 3, 1, 2));
  series->AddToStack(new Reconfig("reconfig", 3, 1, 2));
  auto *parallel = new Parallel("bidi", NT_PAR_BIDI_LSTM);
  parallel->AddToStack(new LSTM("fwd", 6, 2, 2, false, NT_LSTM));
  auto *reversed = new Reversed("rev", NT_RTL_REVERSED);
  reversed->SetNetwork(new LSTM("back", 6, 2, 2, false, NT_LSTM));
  parallel->AddToStack(reversed);
  series->AddToStack(parallel);
  auto *transpose = new Reversed("xy", NT_XY_TRANSPOSE);
  transpose->SetNetwork(new LSTM("summ", 4, 2, 2, false, NT_SUMM_LSTM));
  series->AddToStack(transpose);
  series->AddToStack(new LSTM("softmax_lstm", 2, 3, 4, false, NT_LSTM_SOFTMAX));
  series->AddToStack(new FullyConnected("out", 4, 5, NT_SOFTMAX));
  return series;
}

// The other layer types and flags: two-dimensional LSTMs in a Par2dLSTM,
// a replicated group, a binary softmax, a top-to-bottom reversal, layer
// learning rates and Adam.
inline Series *MakeOtherNetwork() {
  auto *series = new Series("other");
  series->AddToStack(MakeInput(0, 1));
  auto *quad = new Parallel("2d", NT_PAR_2D_LSTM);
  for (int i = 0; i < 2; ++i) {
    quad->AddToStack(new LSTM("q", 1, 2, 2, true, NT_LSTM));
  }
  series->AddToStack(quad);
  auto *replicated = new Parallel("rep", NT_REPLICATED);
  for (int i = 0; i < 2; ++i) {
    replicated->AddToStack(new FullyConnected("r", 4, 2, i == 0 ? NT_RELU : NT_LOGISTIC));
  }
  series->AddToStack(replicated);
  auto *ttb = new Reversed("ttb", NT_TTB_REVERSED);
  ttb->SetNetwork(new FullyConnected("lin", 4, 3, NT_LIN_TANH));
  series->AddToStack(ttb);
  series->AddToStack(new LSTM("bin", 3, 2, 5, false, NT_LSTM_BINARY_SOFTMAX));
  series->AddToStack(new FullyConnected("out", 5, 4, NT_SOFTMAX_NO_CTC));
  series->SetNetworkFlags(NF_LAYER_RATES | NF_ADAM_UPDATE);
  return series;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_LSTM_NETWORK_BUILDERS_H_
