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
  shape.SetShape(1, height, 0, depth);
  return new Input("input", shape);
}

// The network of the specification example: every common layer type.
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

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_LSTM_NETWORK_BUILDERS_H_
