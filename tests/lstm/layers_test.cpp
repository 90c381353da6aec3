// Forward passes of every layer against values worked out by hand.
#include <allheaders.h>

#include <cmath>

#include <gtest/gtest.h>

#include "functions.h"
#include "network_builders.h"
#include "networkscratch.h"

namespace zorvangel {
namespace {

// One image of height rows and width columns, feature f of (y, x) set by fn.
template <typename Fn>
NetworkIO MakeInput(int height, int width, int features, Fn fn, bool int_mode = false) {
  StrideMap map;
  map.SetStride({{height, width}});
  NetworkIO io;
  io.ResizeToMap(int_mode, map, features);
  std::vector<float> row(features);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int f = 0; f < features; ++f) {
        row[f] = fn(y, x, f);
      }
      // Time steps run along each row in turn: with width 3, (y 1, x 2) is step 5. The values are
      // passed as floats in int8 mode too, and WriteTimeStep does the conversion.
      io.WriteTimeStep(y * width + x, row.data());
    }
  }
  return io;
}

TEST(FullyConnectedTest, LinearIsTheMatrixProduct) {
  // No SIMD kernel is in use while this object lives, so the expected values are those of the
  // plain code on any machine.
  KernelScope kernels(nullptr);
  FullyConnected fc("fc", 2, 2, NT_LINEAR);
  // There is one row for each output, with the bias last: the first output is 1a + 2b + 0.5.
  SetWeights(&fc.matrix(), {{1, 2, 0.5f}, {-1, 3, -2}});
  fc.SetEnableTraining(TRAIN_OFF);
  NetworkIO input = MakeInput(1, 3, 2, [](int, int x, int f) { return x + f * 0.25f; });
  NetworkIO output;
  NetworkScratch scratch;
  fc.Forward(false, input, nullptr, &scratch, &output);
  for (int x = 0; x < 3; ++x) {
    float a = x;
    float b = x + 0.25f;
    // Exact comparison works because the values are multiples of a quarter, which floats hold
    // exactly. For x = 1, a is 1 and b is 1.25, giving 4 and 0.75.
    EXPECT_EQ(output.float_row(x)[0], a * 1 + b * 2 + 0.5f);
    EXPECT_EQ(output.float_row(x)[1], -a + b * 3 - 2);
  }
}

TEST(FullyConnectedTest, NonLinearities) {
  KernelScope kernels(nullptr);
  struct Case {
    NetworkType type;
    float (*fn)(float);
  };
  // Tanh and Logistic here are the library's own functions, so those two cases check that the
  // layer picks the right function, not how accurate it is.
  const Case cases[] = {
      {NT_TANH, [](float x) { return Tanh(x); }},
      {NT_LOGISTIC, [](float x) { return Logistic(x); }},
      {NT_RELU, [](float x) { return x <= 0 ? 0.0f : x; }},
      {NT_LIN_TANH, [](float x) { return std::max(-1.0f, std::min(1.0f, x)); }},
      {NT_LIN_LOGISTIC, [](float x) { return std::max(0.0f, std::min(1.0f, x)); }},
  };
  for (const Case &c : cases) {
    FullyConnected fc("fc", 1, 1, c.type);
    // Weight 1 and bias 0 pass the input through unchanged, so the output is the bare
    // non-linearity.
    SetWeights(&fc.matrix(), {{1.0f, 0.0f}});
    fc.SetEnableTraining(TRAIN_OFF);
    // The inputs are -1.5, -0.75, 0, 0.75 and 1.5, which reach both clipped ends, the straight
    // parts and zero.
    NetworkIO input = MakeInput(1, 5, 1, [](int, int x, int) { return -1.5f + 0.75f * x; });
    NetworkIO output;
    NetworkScratch scratch;
    fc.Forward(false, input, nullptr, &scratch, &output);
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(output.float_row(x)[0], c.fn(-1.5f + 0.75f * x)) << c.type << " " << x;
    }
  }
}

TEST(FullyConnectedTest, Softmax) {
  float equal[4] = {2, 2, 2, 2};
  ApplySoftmax(4, equal);
  for (float v : equal) {
    EXPECT_EQ(v, 0.25f);
  }
  float far[2] = {100, 0};
  ApplySoftmax(2, far);
  EXPECT_GT(far[1], 0.0f);
  // The gap of 100 is cut to 86 before the exponential: exp(-86) is 4.4737793e-38, still a normal
  // float, while exp(-100) is about 3.7e-44. The loser thus keeps a probability above zero.
  EXPECT_EQ(far[1], 4.4737793e-38f / (1.0f + 4.4737793e-38f));
}

TEST(FullyConnectedTest, SoftmaxOutputIsFloatForInt8Input) {
  KernelScope kernels(IntSimdMatrix::intSimdMatrix);
  for (NetworkType type : {NT_SOFTMAX, NT_TANH}) {
    FullyConnected fc("fc", 3, 4, type);
    TRand rand;
    fc.InitWeights(0.5f, &rand);
    fc.SetEnableTraining(TRAIN_OFF);
    fc.ConvertToInt();
    // The last argument makes the input int8, to match the converted weights.
    NetworkIO input = MakeInput(
        1, 2, 3, [](int, int x, int f) { return 0.1f * (x + f); }, true);
    NetworkIO output;
    NetworkScratch scratch;
    fc.Forward(false, input, nullptr, &scratch, &output);
    // Tanh passes int8 on to the next layer, while softmax gives float probabilities even though
    // its input and weights are int8.
    EXPECT_EQ(output.int_mode(), type == NT_TANH);
    EXPECT_EQ(output.Width(), 2);
  }
}

TEST(FullyConnectedTest, RemapOnlyTheMatchingSoftmax) {
  FullyConnected tanh("t", 2, 3, NT_TANH);
  TRand rand;
  int weights = tanh.InitWeights(0.1f, &rand);
  // The layer has 3 rows of 2 weights and a bias, so 9 weights. A tanh layer does not hold
  // classes, so the remap leaves it alone and returns the same 9.
  EXPECT_EQ(tanh.RemapOutputs(3, {0, 1}), weights);
  EXPECT_EQ(tanh.NumOutputs(), 3);
  FullyConnected softmax("s", 2, 3, NT_SOFTMAX);
  softmax.InitWeights(0.1f, &rand);
  // The old size given is 4 but the layer has 3 outputs, so it is not the layer meant and keeps
  // its 9 weights.
  EXPECT_EQ(softmax.RemapOutputs(4, {0, 1}), 9);
  // Now the old size matches: two classes remain, with 3 weights each, which makes 6.
  EXPECT_EQ(softmax.RemapOutputs(3, {0, 1}), 6);
  EXPECT_EQ(softmax.NumOutputs(), 2);
}

TEST(ConvolveTest, ZeroHalfWidthsCopy) {
  // The two zeros are the half widths in x and y. The window is then a single step, and the output
  // has as many features as the input.
  Convolve conv("c", 2, 0, 0);
  TRand rand;
  conv.SetRandomizer(&rand);
  NetworkIO input = MakeInput(2, 3, 2, [](int y, int x, int f) { return y * 10 + x + f * 0.5f; });
  NetworkIO output;
  NetworkScratch scratch;
  conv.Forward(false, input, nullptr, &scratch, &output);
  ASSERT_EQ(output.NumFeatures(), 2);
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(output.float_row(t)[0], input.float_row(t)[0]);
    EXPECT_EQ(output.float_row(t)[1], input.float_row(t)[1]);
  }
  // An unchanged seed shows that no random edge value was drawn, as a window of one step never
  // leaves the image.
  EXPECT_EQ(rand.seed(), TRand().seed());
}

TEST(ConvolveTest, WindowAndRandomEdges) {
  // Half widths 1 and 0 give a window of 3 columns by 1 row, so one input feature becomes three:
  // left, centre and right.
  Convolve conv("c", 1, 1, 0);
  TRand rand;
  conv.SetRandomizer(&rand);
  NetworkIO input = MakeInput(1, 3, 1, [](int, int x, int) { return 5.0f + x; });
  NetworkIO output;
  NetworkScratch scratch;
  conv.Forward(false, input, nullptr, &scratch, &output);
  ASSERT_EQ(output.NumFeatures(), 3);
  // Middle blocks equal the input at the same position.
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(output.float_row(x)[1], 5.0f + x);
  }
  // The middle column sees the whole line, 5, 6, 7, with no edge involved.
  EXPECT_EQ(output.float_row(1)[0], 5.0f);
  EXPECT_EQ(output.float_row(1)[2], 7.0f);
  // The edges are random values in [-1, 1].
  EXPECT_LE(std::fabs(output.float_row(0)[0]), 1.0f);
  EXPECT_LE(std::fabs(output.float_row(2)[2]), 1.0f);
  // The seed has moved on, so the edge values really were drawn from the randomizer.
  EXPECT_NE(rand.seed(), TRand().seed());
}

TEST(ConvolveTest, NeighboursStayInTheirImage) {
  Convolve conv("c", 1, 1, 0);
  TRand rand;
  conv.SetRandomizer(&rand);
  StrideMap map;
  // Images of unequal width share one map padded to the wider, so 2 rows of 3 columns give 6
  // steps. The second image uses t = 3 and 4, and t = 5 is padding.
  map.SetStride({{1, 3}, {1, 2}});
  NetworkIO input;
  input.ResizeToMap(false, map, 1);
  for (int t = 0; t < 6; ++t) {
    // Real values start at 10, far outside the [-1, 1] of the random edges, so the two cannot be
    // mistaken for each other.
    input.float_row(t)[0] = 10.0f + t;
  }
  NetworkIO output;
  NetworkScratch scratch;
  conv.Forward(false, input, nullptr, &scratch, &output);
  // The second image starts at t = 3: its left neighbour is not t = 2.
  EXPECT_NE(output.float_row(3)[0], 12.0f);
  EXPECT_LE(std::fabs(output.float_row(3)[0]), 1.0f);
  EXPECT_EQ(output.float_row(3)[2], 14.0f);
  // Its right edge is random, not the padding at t = 5.
  EXPECT_LE(std::fabs(output.float_row(4)[2]), 1.0f);
}

TEST(ReconfigTest, StacksBlocksColumnByColumn) {
  Reconfig reconfig("r", 3, 2, 1);
  NetworkIO input = MakeInput(1, 5, 3, [](int, int x, int f) { return x * 10 + f; });
  NetworkIO output;
  NetworkScratch scratch;
  reconfig.Forward(false, input, nullptr, &scratch, &output);
  // An x scale of 2 turns 5 columns into 2 outputs, and the fifth column, which has no partner, is
  // dropped.
  ASSERT_EQ(output.Width(), 2);
  ASSERT_EQ(output.NumFeatures(), 6);
  for (int f = 0; f < 6; ++f) {
    // Output 0 holds 0, 1, 2, 10, 11, 12 and output 1 holds 20, 21, 22, 30, 31, 32: the features
    // of one column stay together.
    EXPECT_EQ(output.float_row(0)[f], (f / 3) * 10 + f % 3);
    EXPECT_EQ(output.float_row(1)[f], (2 + f / 3) * 10 + f % 3);
  }
  // The same joining along y: 4 rows of one column become 2, each holding two rows.
  Reconfig rows("r", 1, 1, 2);
  NetworkIO tall = MakeInput(4, 1, 1, [](int y, int, int) { return y; });
  rows.Forward(false, tall, nullptr, &scratch, &output);
  ASSERT_EQ(output.Width(), 2);
  EXPECT_EQ(output.float_row(0)[0], 0);
  EXPECT_EQ(output.float_row(0)[1], 1);
  EXPECT_EQ(output.float_row(1)[0], 2);
  EXPECT_EQ(output.float_row(1)[1], 3);
}

TEST(MaxpoolTest, KeepsTheFirstLargest) {
  Maxpool pool("m", 1, 2, 2);
  const float values[2][2] = {{1, 5}, {5, 3}}; // [y][x]
  NetworkIO input = MakeInput(2, 2, 1, [&](int y, int x, int) { return values[y][x]; });
  NetworkIO output;
  NetworkScratch scratch;
  pool.Forward(false, input, nullptr, &scratch, &output);
  ASSERT_EQ(output.Width(), 1);
  EXPECT_EQ(output.float_row(0)[0], 5);
  // (x 0, y 1) is visited before (x 1, y 0): t = 2.
  EXPECT_EQ(pool.maxes()(0, 0), 2);
  // With inputs of -3 and -2, a search that started from 0 would wrongly give 0.
  NetworkIO negative = MakeInput(1, 2, 1, [](int, int x, int) { return -3.0f + x; });
  Maxpool pairs("m", 1, 2, 1);
  pairs.Forward(false, negative, nullptr, &scratch, &output);
  EXPECT_EQ(output.float_row(0)[0], -2.0f);
}

TEST(MaxpoolTest, BackwardRoutesToTheWinner) {
  Maxpool pool("m", 1, 3, 1);
  NetworkIO input = MakeInput(1, 7, 1, [](int, int x, int) { return (x * 5) % 7; });
  NetworkIO output;
  NetworkScratch scratch;
  pool.Forward(false, input, nullptr, &scratch, &output);
  ASSERT_EQ(output.Width(), 2);
  NetworkIO deltas;
  // The deltas must have the shape of the pooled output, so they take its map: 2 steps, not 7.
  deltas.ResizeToMap(output, 1);
  deltas.float_row(0)[0] = 1.0f;
  deltas.float_row(1)[0] = 2.0f;
  NetworkIO back;
  // Backward uses the winners noted by the last Forward, so that call must come first and with
  // this input.
  EXPECT_TRUE(pool.Backward(false, deltas, &scratch, &back));
  // Values 0 5 3 1 6 4 2: winners at x = 1 and x = 4; x = 6 gets nothing.
  std::vector<float> want{0, 1, 0, 0, 2, 0, 0};
  for (int x = 0; x < 7; ++x) {
    EXPECT_EQ(back.float_row(x)[0], want[x]) << x;
  }
}

TEST(ParallelTest, PacksOutputsSideBySide) {
  KernelScope kernels(nullptr);
  Parallel parallel("p", NT_PARALLEL);
  // Both layers read the same 2 inputs, and their 3 and 5 outputs make the 8 features checked
  // below.
  auto *a = new FullyConnected("a", 2, 3, NT_LINEAR);
  auto *b = new FullyConnected("b", 2, 5, NT_LINEAR);
  TRand rand;
  a->InitWeights(0.5f, &rand);
  b->InitWeights(0.5f, &rand);
  parallel.AddToStack(a);
  parallel.AddToStack(b);
  parallel.SetEnableTraining(TRAIN_OFF);
  NetworkIO input = MakeInput(1, 2, 2, [](int, int x, int f) { return x - f; });
  NetworkIO output;
  NetworkScratch scratch;
  parallel.Forward(false, input, nullptr, &scratch, &output);
  ASSERT_EQ(output.NumFeatures(), 8);
  NetworkIO out_a;
  NetworkIO out_b;
  // The children run again on their own to give the values to compare with. The parallel layer
  // must not change them, only place them.
  a->Forward(false, input, nullptr, &scratch, &out_a);
  b->Forward(false, input, nullptr, &scratch, &out_b);
  for (int t = 0; t < 2; ++t) {
    for (int f = 0; f < 3; ++f) {
      EXPECT_EQ(output.float_row(t)[f], out_a.float_row(t)[f]);
    }
    for (int f = 0; f < 5; ++f) {
      // The second child's features start right after the 3 of the first.
      EXPECT_EQ(output.float_row(t)[3 + f], out_b.float_row(t)[f]);
    }
  }
  StaticShape shape;
  // The order is batch, height, width, depth. Width 0 stands for a width that varies, as it does
  // in a line.
  shape.Assign(1, 1, 0, 2);
  EXPECT_EQ(parallel.OutputShape(shape).depth(), 8);
}

TEST(ReversedTest, ReversalOfACopyIsTheInput) {
  Reversed reversed("r", NT_RTL_REVERSED);
  // The wrapper reverses the input, runs its child and reverses the result back. Around a layer
  // that copies, the two must cancel, so a reversal on one side alone would show.
  reversed.SetNetwork(new Convolve("c", 2, 0, 0));
  // The twelve values all differ, running from 0 to 5 in the first row and from 7 to 12 in the
  // second, so any step or feature out of place is noticed.
  NetworkIO input = MakeInput(2, 3, 2, [](int y, int x, int f) { return y * 7 + x * 2 + f; });
  NetworkIO output;
  NetworkScratch scratch;
  reversed.Forward(false, input, nullptr, &scratch, &output);
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(output.float_row(t)[0], input.float_row(t)[0]);
    EXPECT_EQ(output.float_row(t)[1], input.float_row(t)[1]);
  }
  Reversed transpose("t", NT_XY_TRANSPOSE);
  transpose.SetNetwork(new Convolve("c", 1, 0, 0));
  StaticShape shape;
  shape.Assign(1, 2, 5, 1);
  StaticShape out = transpose.OutputShape(shape);
  // The child works on the transposed 5 by 2 shape, and its output is transposed back, so the
  // caller sees 2 by 5 again.
  EXPECT_EQ(out.height(), 2);
  EXPECT_EQ(out.width(), 5);
}

TEST(SeriesTest, ChildrenRunInOrder) {
  KernelScope kernels(nullptr);
  // Both even and odd counts are tried, since the results are handed on from child to child. From
  // 1 the chain goes 3, 7, 15, 31, so the three cases end at 7, 15 and 31.
  for (int n : {2, 3, 4}) {
    Series series("s");
    for (int i = 0; i < n; ++i) {
      auto *fc = new FullyConnected("f", 1, 1, NT_LINEAR);
      SetWeights(&fc->matrix(), {{2.0f, 1.0f}});
      series.AddToStack(fc);
    }
    series.SetEnableTraining(TRAIN_OFF);
    NetworkIO input = MakeInput(1, 1, 1, [](int, int, int) { return 1.0f; });
    NetworkIO output;
    NetworkScratch scratch;
    series.Forward(false, input, nullptr, &scratch, &output);
    // x -> 2x + 1, n times, from 1.
    float want = 1.0f;
    for (int i = 0; i < n; ++i) {
      want = 2 * want + 1;
    }
    EXPECT_EQ(output.float_row(0)[0], want) << n;
  }
}

TEST(LSTMTest, OneStepByHand) {
  KernelScope kernels(nullptr);
  LSTM lstm("l", 1, 1, 1, false, NT_LSTM);
  // Gate rows: input x, previous output, bias.
  const float weights[4][3] = {
      {0.5f, 0.3f, 0.1f}, {1.0f, 0.2f, -0.2f}, {0.7f, 0.1f, 0.0f}, {-0.4f, 0.6f, 0.3f}};
  // The rows of the table follow the order of the gate enum: cell input, input gate, forget gate,
  // output gate.
  for (int g = 0; g < 4; ++g) {
    SetWeights(&lstm.gate_matrix(static_cast<LSTM::LstmGate>(g)),
               {{weights[g][0], weights[g][1], weights[g][2]}});
  }
  lstm.SetEnableTraining(TRAIN_OFF);
  const float x = 0.8f;
  NetworkIO input = MakeInput(1, 1, 1, [&](int, int, int) { return x; });
  NetworkIO output;
  NetworkScratch scratch;
  lstm.Forward(false, input, nullptr, &scratch, &output);
  // On the first step the previous output and state are zero, so the middle weights and the whole
  // forget row drop out. That leaves tanh(0.5), logistic(0.6) and logistic(-0.02).
  float ci = Tanh(weights[0][0] * x + weights[0][2]);
  float ig = Logistic(weights[1][0] * x + weights[1][2]);
  float og = Logistic(weights[3][0] * x + weights[3][2]);
  float state = ci * ig;
  EXPECT_FLOAT_EQ(output.float_row(0)[0], Tanh(state) * og);
}

TEST(LSTMTest, StateIsClipped) {
  KernelScope kernels(nullptr);
  LSTM lstm("l", 1, 1, 1, false, NT_LSTM);
  // Cell input and input gate saturate at 1, the forget gate keeps it all:
  // the state grows by 1 per step and stops at 100.
  SetWeights(&lstm.gate_matrix(LSTM::CELL_INPUT), {{0, 0, 50}});
  SetWeights(&lstm.gate_matrix(LSTM::INPUT_GATE), {{0, 0, 50}});
  SetWeights(&lstm.gate_matrix(LSTM::FORGET_GATE), {{0, 0, 50}});
  SetWeights(&lstm.gate_matrix(LSTM::OUTPUT_GATE), {{0, 0, 50}});
  // Backward is called below, so Forward has to run in training mode to keep what that needs.
  lstm.SetEnableTraining(TRAIN_ON);
  // 120 steps are 20 more than the state needs to reach 100. The input is 0 and its weights are
  // too, so the biases alone drive the gates.
  NetworkIO input = MakeInput(1, 120, 1, [](int, int, int) { return 0.0f; });
  NetworkIO output;
  NetworkScratch scratch;
  lstm.Forward(false, input, nullptr, &scratch, &output);
  NetworkIO deltas;
  deltas.ResizeToMap(output, 1);
  deltas.Zero();
  NetworkIO back;
  lstm.Backward(false, deltas, &scratch, &back);
  EXPECT_EQ(output.float_row(119)[0], Tanh(100.0f));
}

TEST(LSTMTest, SummaryGivesOneOutputPerRow) {
  LSTM lstm("l", 1, 2, 2, false, NT_SUMM_LSTM);
  TRand rand;
  lstm.InitWeights(0.5f, &rand);
  lstm.SetEnableTraining(TRAIN_OFF);
  NetworkIO input = MakeInput(3, 4, 1, [](int y, int x, int) { return 0.1f * (x - y); });
  NetworkIO output;
  NetworkScratch scratch;
  lstm.Forward(false, input, nullptr, &scratch, &output);
  EXPECT_EQ(output.Width(), 3);
  // Each equals a plain LSTM's output at the last x of the row.
  LSTM plain("p", 1, 2, 2, false, NT_LSTM);
  // A second default TRand starts from the same seed, so both layers get the same weights and
  // their outputs can be compared exactly.
  TRand same;
  plain.InitWeights(0.5f, &same);
  plain.SetEnableTraining(TRAIN_OFF);
  NetworkIO full;
  plain.Forward(false, input, nullptr, &scratch, &full);
  for (int y = 0; y < 3; ++y) {
    // Rows are 4 steps long, so their last steps are t = 3, 7 and 11, while the summary has one
    // step for each row.
    EXPECT_EQ(output.float_row(y)[0], full.float_row(y * 4 + 3)[0]);
    EXPECT_EQ(output.float_row(y)[1], full.float_row(y * 4 + 3)[1]);
  }
}

TEST(LSTMTest, BinarySoftmaxFeedsBackTheBestClass) {
  LSTM lstm("l", 1, 2, 5, false, NT_LSTM_BINARY_SOFTMAX);
  // Classes 0 to 4 need three binary digits, so 3 values are fed back in place of 5.
  EXPECT_EQ(lstm.feedback_width(), 3);
  // A gate sees the 1 input, the 3 values fed back and the 2 states.
  EXPECT_EQ(lstm.source_width(), 1 + 3 + 2);
  LSTM plain("l", 1, 2, 5, false, NT_LSTM_SOFTMAX);
  EXPECT_EQ(plain.feedback_width(), 5);
}

TEST(LSTMTest, TwoDimensionalForgetChoice) {
  KernelScope kernels(nullptr);
  LSTM lstm("l", 1, 1, 1, true, NT_LSTM);
  // In two dimensions a gate sees the input, the state of the step to the left and that of the
  // step above. With the bias, each row of weights has 4 entries.
  ASSERT_EQ(lstm.source_width(), 3);
  SetWeights(&lstm.gate_matrix(LSTM::CELL_INPUT), {{1, 0, 0, 0.5f}});
  SetWeights(&lstm.gate_matrix(LSTM::INPUT_GATE), {{0, 0, 0, 1}});
  // The biases alone set the two forget gates: logistic(-3) is about 0.05 along x and logistic(3)
  // about 0.95 along y.
  SetWeights(&lstm.gate_matrix(LSTM::FORGET_GATE), {{0, 0, 0, -3}});
  SetWeights(&lstm.gate_matrix(LSTM::FORGET_GATE_Y), {{0, 0, 0, 3}});
  SetWeights(&lstm.gate_matrix(LSTM::OUTPUT_GATE), {{0, 0, 0, 1}});
  lstm.SetEnableTraining(TRAIN_OFF);
  NetworkIO input = MakeInput(2, 2, 1, [](int, int, int) { return 0.5f; });
  NetworkIO output;
  NetworkScratch scratch;
  lstm.Forward(false, input, nullptr, &scratch, &output);
  const auto &choice = lstm.forget_choice();
  // 1 stands for x and 2 for y. Steps 0 and 1 are in the top row, with nothing above them, so x is
  // used. In the second row the larger y gate wins.
  EXPECT_EQ(choice(0, 0), 1);
  EXPECT_EQ(choice(1, 0), 1);
  EXPECT_EQ(choice(2, 0), 2);
  EXPECT_EQ(choice(3, 0), 2);
}

TEST(LSTMTest, Int8ForwardIsCloseToFloat) {
  // The cast gives both list entries the same type, without which the loop over the braces would
  // not compile.
  for (const IntSimdMatrix *kernel :
       {static_cast<const IntSimdMatrix *>(nullptr), IntSimdMatrix::intSimdMatrix}) {
    KernelScope kernels(kernel);
    std::unique_ptr<Series> network(MakeSmallNetwork());
    TRand rand;
    ::testing::internal::CaptureStderr();
    network->InitWeights(0.3f, &rand);
    ::testing::internal::GetCapturedStderr();
    network->SetEnableTraining(TRAIN_OFF);
    TRand input_rand;
    network->SetRandomizer(&input_rand);
    // The values stay within 0.9 of zero, so none is clipped when the same input is made in int8.
    auto fn = [](int y, int x, int) { return std::sin(0.3f * x + y) * 0.9f; };
    NetworkIO input = MakeInput(4, 9, 1, fn);
    NetworkIO float_out;
    NetworkScratch scratch;
    // The seed is set to 5 before both runs, so any random values the layers draw are the same.
    // Otherwise the comparison would measure that noise too.
    input_rand.set_seed(5);
    network->Forward(false, input, nullptr, &scratch, &float_out);
    // The conversion changes the network in place, so the float run has to be done by now.
    network->ConvertToInt();
    input_rand.set_seed(5);
    NetworkIO int_input = MakeInput(4, 9, 1, fn, true);
    NetworkIO int_out;
    network->Forward(false, int_input, nullptr, &scratch, &int_out);
    ASSERT_EQ(int_out.Width(), float_out.Width());
    // The network must end in float even in int8 mode, which is what allows float_row to be read
    // below.
    ASSERT_FALSE(int_out.int_mode());
    for (int t = 0; t < float_out.Width(); ++t) {
      for (int f = 0; f < float_out.NumFeatures(); ++f) {
        EXPECT_NEAR(int_out.float_row(t)[f], float_out.float_row(t)[f], 0.05f);
      }
    }
  }
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

// Returns a new line of even grey that the caller must delete. The image is handed to the record,
// so it is not destroyed here.
ImageData *LineRecord(int width, int height) {
  ImageData *record = ImageData::Build("line", 0, "", nullptr, 0, "text", nullptr);
  Pix *pix = pixCreate(width, height, 8);
  pixSetAllArbitrary(pix, 200);
  record->SetPix(pix);
  return record;
}

TEST(InputTest, PrepareLSTMInputsScalesToTheNetworkHeight) {
  struct Case {
    int ni;
    int height;
    int want_height;
  };
  // A network with 36 inputs wants lines of height 36, so 60 is scaled by 0.6. With 0 any height
  // will do, but 100 is brought down to 48 and 30 stays as it is.
  for (Case c : {Case{36, 60, 36}, Case{0, 100, 48}, Case{0, 30, 30}}) {
    std::unique_ptr<ImageData> record(LineRecord(200, c.height));
    FullyConnected network("n", c.ni, 1, NT_LINEAR);
    float scale = 0;
    Image pix = Input::PrepareLSTMInputs(*record, &network, 1, nullptr, &scale);
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pixGetHeight(pix), c.want_height);
    EXPECT_FLOAT_EQ(scale, static_cast<float>(c.want_height) / c.height);
    // The prepared image belongs to the caller and is freed in each round.
    pix.destroy();
  }
  std::unique_ptr<ImageData> small(LineRecord(4, 36));
  FullyConnected network("n", 36, 1, NT_LINEAR);
  ::testing::internal::CaptureStderr();
  // At height 36 the scale is 1, so the width stays 4, below the minimum of 8 asked for here.
  EXPECT_EQ(Input::PrepareLSTMInputs(*small, &network, 8, nullptr, nullptr), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Image too small to scale!! (4x36 vs min width of 8)\n");
  ImageData empty;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Input::PrepareLSTMInputs(empty, &network, 1, nullptr, nullptr), nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Bad pix from ImageData!\n"),
            std::string::npos);
}

// A stored shape that no line could have is refused: every line would be
// scaled to its height, and its sizes multiply into the buffer's strides.
TEST(InputTest, StoredShapesBeyondALineAreRefused) {
  // The third case sits right at the limits and loads, with height 1024 and width 65535, while
  // height 1025 does not. The last case has a modest shape, yet its 5000 inputs alone get it
  // refused.
  struct Case {
    int ni;
    int fields[4]; // batch, height, width, depth
    bool loads;
  } cases[] = {
      {36, {1, 36, 0, 1}, true},           {0, {1, 0, 0, 1}, true},
      {1024, {1, 1024, 65535, 3}, true},   {36, {1, 36, 1000000000, 1}, false},
      {36, {1000000000, 36, 0, 1}, false}, {1025, {1, 1025, 0, 1}, false},
      {2000, {1, 1, 0, 2000}, false},      {5000, {1, 36, 0, 1}, false},
  };
  for (const Case &c : cases) {
    RecordBuilder b;
    // A type byte of 0 means that the type follows as a name, unlike the deep nesting test, which
    // writes the number itself.
    b.Put<int8_t>(0).PutString("Input").Put<int8_t>(0).Put<int8_t>(0).Put<uint32_t>(0);
    b.Put<int32_t>(c.ni).Put<int32_t>(c.fields[3]).Put<int32_t>(0).PutString("in");
    for (int f : c.fields) {
      b.Put<int32_t>(f);
    }
    b.Put<int32_t>(0);
    std::string bytes = b.str();
    TFile fp;
    fp.Open(bytes.data(), bytes.size());
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Network> layer(Network::CreateFromFile(&fp));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(layer != nullptr, c.loads) << c.ni << " " << c.fields[1] << " " << c.fields[2];
    if (!c.loads) {
      // The message is checked too, so a record refused for some other reason, such as a slip in
      // its layout, does not count.
      EXPECT_NE(err.find("larger than a line can be"), std::string::npos) << err;
    }
  }
}

TEST(InputTest, PreparePixInputConvertsDepth) {
  Pix *binary = pixCreate(20, 10, 1);
  StaticShape grey;
  // The shape asks for height 20 and depth 1, while the image is 20 wide, 10 high and one bit
  // deep, so it must be both scaled and made grey.
  grey.Assign(1, 20, 0, 1);
  NetworkIO input;
  TRand rand;
  Input::PreparePixInput(grey, binary, &rand, &input);
  EXPECT_EQ(input.stride_map().DimensionSize(FLEX_HEIGHT), 20);
  EXPECT_EQ(input.NumFeatures(), 1);
  StaticShape color;
  // Depth 3 asks for colour, so the 8-bit image must give three features for each step.
  color.Assign(1, 10, 0, 3);
  Pix *eight = pixCreate(20, 10, 8);
  Input::PreparePixInput(color, eight, &rand, &input);
  EXPECT_EQ(input.NumFeatures(), 3);
  // The images are still the caller's after PreparePixInput, so they are freed here.
  pixDestroy(&binary);
  pixDestroy(&eight);
}

TEST(InputTest, ForwardCopiesInt8WithItsMap) {
  Input layer("i", 1, 1);
  StrideMap map;
  map.SetStride({{2, 3}});
  NetworkIO in;
  in.ResizeToMap(true, map, 1);
  for (int t = 0; t < 6; ++t) {
    // The values run from 0 to 50, which fits int8, and they differ, so a step copied to the wrong
    // place would show.
    in.int_row(t)[0] = static_cast<int8_t>(t * 10);
  }
  NetworkIO out;
  NetworkScratch scratch;
  layer.Forward(false, in, nullptr, &scratch, &out);
  EXPECT_TRUE(out.int_mode());
  EXPECT_EQ(out.stride_map().DimensionSize(FLEX_HEIGHT), 2);
  EXPECT_EQ(out.int_row(5)[0], 50);
  ::testing::internal::CaptureStderr();
  // Input is the first layer, with nothing before it to pass deltas to, so the call reports this
  // and returns false.
  EXPECT_FALSE(layer.Backward(false, out, &scratch, &in));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Input::Backward should not be called!!\n");
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

TEST(LSTMTest, RemapKeepsTheFeedbackWidthInLine) {
  TRand rand;
  LSTM binary("b", 2, 3, 5, false, NT_LSTM_BINARY_SOFTMAX);
  binary.InitWeights(0.1f, &rand);
  // Five to six classes: still three binary digits fed back.
  binary.RemapOutputs(5, {0, 1, 2, 3, 4, -1});
  EXPECT_EQ(binary.NumOutputs(), 6);
  // The inner softmax makes the classes, so it has to grow along with the LSTM that contains it.
  EXPECT_EQ(binary.softmax_layer()->NumOutputs(), 6);
  NetworkIO input;
  StrideMap map;
  map.SetStride({{1, 3}});
  input.ResizeToMap(false, map, 2);
  input.Zero();
  binary.SetEnableTraining(TRAIN_OFF);
  NetworkIO output;
  NetworkScratch scratch;
  // Running it shows that the gates still fit: 2 inputs, 3 digits and 3 states are 8 values,
  // before the remap and after it.
  binary.Forward(false, input, nullptr, &scratch, &output);
  EXPECT_EQ(output.NumFeatures(), 6);
  // A fed-back softmax would need wider gates: refused.
  LSTM full("f", 2, 3, 5, false, NT_LSTM_SOFTMAX);
  int weights = full.InitWeights(0.1f, &rand);
  ::testing::internal::CaptureStderr();
  // This LSTM feeds back a value for each class, so its gates see 2 + 5 + 3 = 10 values, where two
  // classes would leave 7. The same weight count comes back, which shows that nothing was
  // remapped.
  EXPECT_EQ(full.RemapOutputs(5, {0, 1}), weights);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot remap"), std::string::npos);
  EXPECT_EQ(full.NumOutputs(), 5);
}

} // namespace
} // namespace zorvangel
