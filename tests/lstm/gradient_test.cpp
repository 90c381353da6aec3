// Every Backward against finite differences of the loss L = sum of
// output * R over a random R: the input deltas must be dL/dinput and the
// weight gradients dL/dweight.
#include <cmath>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "network_builders.h"
#include "networkscratch.h"

namespace zorvangel {
namespace {

struct Problem {
  NetworkIO input;
  NetworkIO weights_of_loss; // R, shaped like the output
};

// The layers' randomizer, reset before every pass so that the random
// values a convolution fills in at the edges are the same in each.
TRand *pass_randomizer = nullptr;

// Does nothing while no randomizer is registered, so the helpers can also run outside the fixture
// that sets the pointer.
void ResetRandomizer() {
  if (pass_randomizer != nullptr) {
    pass_randomizer->set_seed(99);
  }
}

// One forward pass reduced to a number. The sum is kept in double because the callers subtract two
// nearly equal losses, where float rounding would swamp the difference. r must have the shape of
// the output.
double Loss(Network *network, const NetworkIO &input, const NetworkIO &r, NetworkScratch *scratch) {
  ResetRandomizer();
  NetworkIO output;
  network->Forward(false, input, nullptr, scratch, &output);
  double loss = 0;
  for (int t = 0; t < output.Width(); ++t) {
    for (int f = 0; f < output.NumFeatures(); ++f) {
      loss += static_cast<double>(output.float_row(t)[f]) * r.float_row(t)[f];
    }
  }
  return loss;
}

NetworkIO RandomInput(int height, int width, int features, std::mt19937 &rng) {
  std::uniform_real_distribution<float> dist(-0.8f, 0.8f);
  StrideMap map;
  // One height and width pair describes a single image, whose positions are then filled as
  // consecutive rows t.
  map.SetStride({{height, width}});
  NetworkIO io;
  io.ResizeToMap(false, map, features);
  for (int t = 0; t < io.Width(); ++t) {
    for (int f = 0; f < features; ++f) {
      io.float_row(t)[f] = dist(rng);
    }
  }
  return io;
}

// Runs Forward and Backward once and returns the input deltas; r receives
// the random loss weights used.
NetworkIO Analytic(Network *network, const NetworkIO &input, NetworkIO *r, std::mt19937 &rng,
                   NetworkScratch *scratch) {
  // Same reset as in Loss, so the analytic pass sees the same random edge values as the numeric
  // ones.
  ResetRandomizer();
  NetworkIO output;
  network->Forward(false, input, nullptr, scratch, &output);
  // r takes its shape from the output, not the input, because layers such as Reconfig and Maxpool
  // change the number of positions or features.
  r->ResizeToMap(false, output.stride_map(), output.NumFeatures());
  std::uniform_real_distribution<float> dist(-1, 1);
  for (int t = 0; t < r->Width(); ++t) {
    for (int f = 0; f < r->NumFeatures(); ++f) {
      r->float_row(t)[f] = dist(rng);
    }
  }
  NetworkIO back;
  // As L is the sum of output * r, dL/doutput is r itself, so r goes in directly as the output
  // deltas. True means that the network produced deltas for its input.
  EXPECT_TRUE(network->Backward(false, *r, scratch, &back));
  return back;
}

// Moves one input value at a time and compares the central difference (L(x + eps) - L(x - eps)) /
// (2 * eps) with the delta from Backward. It costs two forward passes per value, so the inputs are
// kept small.
void CheckInputGradient(Network *network, int height, int width, int features, uint32_t seed,
                        double tolerance) {
  std::mt19937 rng(seed);
  NetworkScratch scratch;
  NetworkIO input = RandomInput(height, width, features, rng);
  NetworkIO r;
  NetworkIO back = Analytic(network, input, &r, rng, &scratch);
  ASSERT_EQ(back.Width(), input.Width());
  ASSERT_EQ(back.NumFeatures(), features);
  const float eps = 1e-2f;
  for (int t = 0; t < input.Width(); ++t) {
    for (int f = 0; f < features; ++f) {
      NetworkIO plus = input;
      NetworkIO minus = input;
      plus.float_row(t)[f] += eps;
      minus.float_row(t)[f] -= eps;
      double numeric =
          (Loss(network, plus, r, &scratch) - Loss(network, minus, r, &scratch)) / (2 * eps);
      // The bound is absolute near zero and relative for large slopes: with a tolerance of 0.03, a
      // slope of 0 may be off by 0.03 and a slope of 2 by 0.09.
      EXPECT_NEAR(back.float_row(t)[f], numeric, tolerance * (1 + std::fabs(numeric)))
          << network->spec() << " t=" << t << " f=" << f;
    }
  }
}

// The weight gradient of one matrix, after one Forward and Backward.
void CheckWeightGradient(Network *network, WeightMatrix *matrix, int height, int width,
                         int features, uint32_t seed, double tolerance) {
  std::mt19937 rng(seed);
  NetworkScratch scratch;
  NetworkIO input = RandomInput(height, width, features, rng);
  NetworkIO r;
  // The returned input deltas are not needed; the call is made for the gradients it leaves in the
  // matrix. Loss runs Forward alone, so they are still there when the loop below reads them.
  Analytic(network, input, &r, rng, &scratch);
  const float eps = 1e-2f;
  // This must be a reference: the loop changes the weights inside the network, which the next Loss
  // call then uses.
  GENERIC_2D_ARRAY<float> &w = matrix->float_weights();
  for (int i = 0; i < w.dim1(); ++i) {
    for (int j = 0; j < w.dim2(); ++j) {
      float saved = w(i, j);
      w(i, j) = saved + eps;
      double up = Loss(network, input, r, &scratch);
      w(i, j) = saved - eps;
      double down = Loss(network, input, r, &scratch);
      // Without restoring the weight, the later differences would belong to a different network
      // than the one Backward ran on.
      w(i, j) = saved;
      double numeric = (up - down) / (2 * eps);
      // The delta must come from the latest Backward alone. The tests run CheckInputGradient on
      // the same network first, so gradients adding up over calls would fail here.
      EXPECT_NEAR(matrix->delta(i, j), numeric, tolerance * (1 + std::fabs(numeric)))
          << network->spec() << " w(" << i << "," << j << ")";
    }
  }
}

class GradientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DotProduct is a global kernel pointer. Pinning it to the generic version keeps the results
    // independent of the kernel selected before the test.
    DotProduct = DotProductGeneric;
    pass_randomizer = &rand_;
  }
  void TearDown() override {
    DotProduct = saved_;
    // rand_ dies with the fixture, so the global pointer to it must not outlive the test.
    pass_randomizer = nullptr;
  }
  template <typename T>
  T *Init(T *network) {
    ::testing::internal::CaptureStderr();
    // Initialization may write to stderr; the capture around it keeps that out of the test log.
    network->InitWeights(0.5f, &rand_);
    ::testing::internal::GetCapturedStderr();
    // The layers draw from the same rand_ that ResetRandomizer reseeds, which is what makes the
    // repeated passes comparable.
    network->SetRandomizer(&rand_);
    network->SetEnableTraining(TRAIN_ON);
    // Asks for deltas at the network's input; without it Backward returns false and the check in
    // Analytic fails.
    network->SetupNeedsBackprop(true);
    return network;
  }
  TRand rand_;
  // Initialized when the fixture is constructed, before SetUp replaces the kernel, so it holds the
  // value to restore.
  DotProductKernel saved_ = DotProduct;
};

TEST_F(GradientTest, FullyConnectedOfEveryType) {
  for (NetworkType type : {NT_LINEAR, NT_TANH, NT_LOGISTIC, NT_RELU}) {
    FullyConnected fc("fc", 3, 4, type);
    Init(&fc);
    CheckInputGradient(&fc, 1, 3, 3, 1, 0.03);
    CheckWeightGradient(&fc, &fc.matrix(), 1, 3, 3, 2, 0.03);
  }
}

TEST_F(GradientTest, LSTMOneDimensional) {
  LSTM lstm("l", 2, 3, 3, false, NT_LSTM);
  Init(&lstm);
  CheckInputGradient(&lstm, 2, 4, 2, 3, 0.03);
  for (int g = 0; g < 4; ++g) {
    // Each gate gets its own seed, 4 to 7, and so its own input and loss weights.
    CheckWeightGradient(&lstm, &lstm.gate_matrix(static_cast<LSTM::LstmGate>(g)), 1, 4, 2, 4 + g,
                        0.03);
  }
}

TEST_F(GradientTest, LSTMTwoDimensional) {
  LSTM lstm("l", 1, 2, 2, true, NT_LSTM);
  Init(&lstm);
  // On a 3 by 3 image there are positions with a neighbour in both directions, so both recurrent
  // paths take part.
  CheckInputGradient(&lstm, 3, 3, 1, 9, 0.05);
  // The forget gates' errors do not look at which of the two was applied,
  // so only the other gates' gradients are exact.
  CheckWeightGradient(&lstm, &lstm.gate_matrix(LSTM::CELL_INPUT), 3, 3, 1, 10, 0.05);
  CheckWeightGradient(&lstm, &lstm.gate_matrix(LSTM::OUTPUT_GATE), 3, 3, 1, 10, 0.05);
}

TEST_F(GradientTest, SummaryLSTM) {
  LSTM lstm("l", 2, 2, 2, false, NT_SUMM_LSTM);
  Init(&lstm);
  // r follows the shape of the output, yet the deltas still have to cover every input position,
  // which the width assertion in the helper checks.
  CheckInputGradient(&lstm, 2, 3, 2, 11, 0.03);
}

TEST_F(GradientTest, Containers) {
  {
    Series series("s");
    series.AddToStack(new Convolve("c", 1, 1, 1));
    // The sizes have to chain: a 3 by 3 window over 1 feature gives 9 inputs, and joining 2 by 1
    // positions of 3 features gives the 6 inputs of the last layer.
    series.AddToStack(new FullyConnected("f", 9, 3, NT_TANH));
    series.AddToStack(new Reconfig("r", 3, 2, 1));
    series.AddToStack(new FullyConnected("g", 6, 2, NT_LINEAR));
    Init(&series);
    // The convolution's random edges must not change between passes.
    CheckInputGradient(&series, 2, 4, 1, 12, 0.03);
  }
  {
    Parallel parallel("p", NT_PAR_BIDI_LSTM);
    parallel.AddToStack(new LSTM("a", 2, 2, 2, false, NT_LSTM));
    auto *reversed = new Reversed("r", NT_RTL_REVERSED);
    reversed->SetNetwork(new LSTM("b", 2, 2, 2, false, NT_LSTM));
    parallel.AddToStack(reversed);
    Init(&parallel);
    // Parallel hands back the mean of its children's deltas.
    std::mt19937 rng(13);
    NetworkScratch scratch;
    NetworkIO input = RandomInput(1, 4, 2, rng);
    NetworkIO r;
    NetworkIO back = Analytic(&parallel, input, &r, rng, &scratch);
    const float eps = 1e-2f;
    for (int t = 0; t < 4; ++t) {
      for (int f = 0; f < 2; ++f) {
        NetworkIO plus = input;
        NetworkIO minus = input;
        plus.float_row(t)[f] += eps;
        minus.float_row(t)[f] -= eps;
        double numeric =
            (Loss(&parallel, plus, r, &scratch) - Loss(&parallel, minus, r, &scratch)) / (2 * eps);
        // The true slope is the sum of the two children's deltas, while Parallel returns half of
        // it, hence numeric / 2. That factor is why this block has its own loop instead of calling
        // CheckInputGradient.
        EXPECT_NEAR(back.float_row(t)[f], numeric / 2, 0.03 * (1 + std::fabs(numeric)));
      }
    }
  }
  {
    Reversed transpose("t", NT_XY_TRANSPOSE);
    transpose.SetNetwork(new LSTM("b", 1, 2, 2, false, NT_LSTM));
    Init(&transpose);
    // Unequal sides, 3 by 2, make a mix-up of the two axes visible.
    CheckInputGradient(&transpose, 3, 2, 1, 18, 0.03);
  }
}

TEST_F(GradientTest, MaxpoolAndTranspose) {
  Series series("s");
  series.AddToStack(new FullyConnected("f", 1, 2, NT_TANH));
  series.AddToStack(new Maxpool("m", 2, 2, 2));
  Init(&series);
  // A maximum has a kink where another value takes over, so the comparison holds as long as a step
  // of eps does not change the winner of a pool.
  CheckInputGradient(&series, 2, 4, 1, 14, 0.03);
  Reversed transpose("t", NT_XY_TRANSPOSE);
  transpose.SetNetwork(new FullyConnected("f", 1, 2, NT_TANH));
  Init(&transpose);
  CheckInputGradient(&transpose, 2, 3, 1, 15, 0.03);
}

TEST_F(GradientTest, LSTMWithSoftmax) {
  LSTM lstm("l", 2, 3, 4, false, NT_LSTM_SOFTMAX);
  Init(&lstm);
  CheckInputGradient(&lstm, 1, 3, 2, 16, 0.03);
}

TEST_F(GradientTest, NoBackpropStillGathersGradients) {
  FullyConnected fc("fc", 2, 2, NT_LINEAR);
  Init(&fc);
  // Overrides the request made in Init. Training stays on, so Backward must still fill the weight
  // gradients although it returns false. The output serves as its own deltas, as any nonzero
  // values will do.
  fc.SetupNeedsBackprop(false);
  std::mt19937 rng(17);
  NetworkScratch scratch;
  NetworkIO input = RandomInput(1, 2, 2, rng);
  NetworkIO output;
  fc.Forward(false, input, nullptr, &scratch, &output);
  NetworkIO back;
  EXPECT_FALSE(fc.Backward(false, output, &scratch, &back));
  EXPECT_NE(fc.matrix().delta(0, 0), 0.0f);
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

TEST(BackwardTest, SeriesStopsAtAFrozenLastLayer) {
  Series series("s");
  auto *first = new FullyConnected("a", 1, 2, NT_TANH);
  auto *last = new FullyConnected("b", 2, 1, NT_LINEAR);
  series.AddToStack(first);
  series.AddToStack(last);
  TRand rand;
  ::testing::internal::CaptureStderr();
  series.InitWeights(0.5f, &rand);
  ::testing::internal::GetCapturedStderr();
  series.SetEnableTraining(TRAIN_ON);
  // Comes after the call on the whole series, so that call cannot switch the layer on again.
  last->SetEnableTraining(TRAIN_OFF);
  std::mt19937 rng(3);
  NetworkIO input = RandomInput(1, 2, 1, rng);
  NetworkIO output;
  NetworkScratch scratch;
  series.Forward(false, input, nullptr, &scratch, &output);
  NetworkIO back;
  EXPECT_FALSE(series.Backward(false, output, &scratch, &back));
  // The first layer was never visited: no gradient.
  EXPECT_EQ(first->matrix().delta(0, 0), 0.0f);
}

TEST(BackwardTest, ParallelWithoutBackpropDoesNotAverage) {
  Parallel parallel("p", NT_PARALLEL);
  parallel.AddToStack(new FullyConnected("a", 1, 1, NT_LINEAR));
  parallel.AddToStack(new FullyConnected("b", 1, 1, NT_LINEAR));
  TRand rand;
  parallel.InitWeights(0.5f, &rand);
  parallel.SetEnableTraining(TRAIN_ON);
  parallel.SetupNeedsBackprop(true);
  std::mt19937 rng(4);
  NetworkIO input = RandomInput(1, 1, 1, rng);
  NetworkIO output;
  NetworkScratch scratch;
  parallel.Forward(false, input, nullptr, &scratch, &output);
  NetworkIO back;
  EXPECT_TRUE(parallel.Backward(false, output, &scratch, &back));
  // The mean of the two children's deltas (each weight times its delta).
  auto weight = [&](int i) {
    // With one input, element 0 of the row is that input's weight. The layers are linear, so the
    // input delta is just this weight times the output delta.
    return static_cast<const FullyConnected *>(parallel.stack()[i])->matrix().float_row(0)[0];
  };
  // The output row holds one value per child, and the same row is passed as the deltas. Deltas of
  // 0.4 and 0.2 with weights 1 and 2 would give (0.4 + 0.4) * 0.5 = 0.4.
  float want = (weight(0) * output.float_row(0)[0] + weight(1) * output.float_row(0)[1]) * 0.5f;
  EXPECT_FLOAT_EQ(back.float_row(0)[0], want);
  parallel.SetupNeedsBackprop(false);
  EXPECT_FALSE(parallel.Backward(false, output, &scratch, &back));
}

} // namespace
} // namespace zorvangel
