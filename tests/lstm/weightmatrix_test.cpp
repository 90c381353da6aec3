#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "hostile_bytes.h"
#include "lstm_test_util.h"
#include "weightmatrix.h"

namespace zorvangel {
namespace {

TEST(WeightMatrixTest, RandomInitDrawsFromTheGenerator) {
  WeightMatrix m;
  TRand rand;
  rand.set_seed(42);
  TRand copy = rand;
  EXPECT_EQ(m.InitWeightsFloat(3, 4, false, 0.5f, &rand), 12);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      float want = static_cast<float>(copy.SignedRand(0.5));
      EXPECT_EQ(m.float_weights()(i, j), want);
      EXPECT_LE(std::fabs(want), 0.5f);
    }
  }
  EXPECT_EQ(rand.seed(), copy.seed());
}

TEST(WeightMatrixTest, FloatProducts) {
  KernelScope kernels(nullptr);
  WeightMatrix m;
  SetWeights(&m, {{1, 2, 3}, {-1, 0.5f, -2}});
  float u[2] = {10, 100};
  float v[2];
  m.MatrixDotVector(u, v);
  EXPECT_EQ(v[0], 1 * 10 + 2 * 100 + 3);
  EXPECT_EQ(v[1], -10 + 50 - 2);
  float e[2] = {1, 2};
  float back[2];
  m.VectorDotMatrix(e, back);
  EXPECT_EQ(back[0], 1 * 1 + 2 * -1);
  EXPECT_EQ(back[1], 1 * 2 + 2 * 0.5f);
  float inout[3] = {1, 1, 1};
  float scale[3] = {2, 3, 4};
  m.MultiplyAccumulate(scale, inout);
  EXPECT_EQ(inout[0], 3);
  EXPECT_EQ(inout[1], 7);
  EXPECT_EQ(inout[2], 13);
}

TEST(WeightMatrixTest, ConvertToIntScalesAndRounds) {
  KernelScope kernels(nullptr);
  WeightMatrix m;
  // Row 0: largest 2.54, so one step is 0.02; 0.01 is half a step.
  SetWeights(&m, {{2.54f, -2.54f, 0.01f, -0.01f}, {0, 0, 0, 0}});
  m.ConvertToInt();
  ASSERT_TRUE(m.int8_mode());
  EXPECT_EQ(m.int_weights()(0, 0), 127);
  EXPECT_EQ(m.int_weights()(0, 1), -127);
  EXPECT_EQ(std::abs(m.int_weights()(0, 2)), 1);
  EXPECT_EQ(m.int_weights()(0, 2), -m.int_weights()(0, 3));
  EXPECT_EQ(m.row_scales()[1], 0.0f);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(m.int_weights()(1, j), 0);
  }
  EXPECT_EQ(m.float_weights().dim1(), 1);
  int8_t u[3] = {127, 0, 0};
  float v[2];
  m.MatrixDotVector(u, v);
  // The bias -0.01 is half a step and rounds away from zero, to -0.02.
  EXPECT_NEAR(v[0], 2.54f - 0.02f, 1e-5);
  EXPECT_EQ(v[1], 0.0f);
}

TEST(WeightMatrixTest, Int8ProductApproximatesFloatForEveryKernel) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> dist(-1, 1);
  struct Case {
    const IntSimdMatrix *kernel;
    bool available;
  };
  for (Case c :
       {Case{nullptr, true}, Case{&IntSimdMatrix::intSimdMatrixSSE, SIMDDetect::sse_available()},
        Case{&IntSimdMatrix::intSimdMatrixAVX2, SIMDDetect::avx2_available()}}) {
    if (!c.available) {
      continue;
    }
    KernelScope kernels(c.kernel);
    const int rows = 13;
    const int inputs = 37;
    WeightMatrix m;
    std::vector<std::vector<float>> w(rows, std::vector<float>(inputs + 1));
    for (auto &row : w) {
      for (auto &x : row) {
        x = dist(rng);
      }
    }
    SetWeights(&m, w);
    std::vector<float> u(inputs);
    std::vector<int8_t> q(inputs + 64, 0);
    for (int j = 0; j < inputs; ++j) {
      q[j] = static_cast<int8_t>(std::lround(dist(rng) * 127));
      u[j] = q[j] / 127.0f;
    }
    std::vector<float> want(rows);
    m.MatrixDotVector(u.data(), want.data());
    m.ConvertToInt();
    std::vector<float> got(rows + 8);
    m.MatrixDotVector(q.data(), got.data());
    for (int i = 0; i < rows; ++i) {
      EXPECT_NEAR(got[i], want[i], 0.05f) << i;
    }
  }
}

TEST(WeightMatrixTest, ScaleCountFollowsTheKernel) {
  if (!SIMDDetect::avx2_available()) {
    GTEST_SKIP();
  }
  std::string bytes;
  {
    KernelScope kernels(&IntSimdMatrix::intSimdMatrixAVX2);
    WeightMatrix m;
    SetWeights(&m, std::vector<std::vector<float>>(5, std::vector<float>{0.5f, 1.0f}));
    m.ConvertToInt();
    EXPECT_EQ(m.row_scales().size(), 8u);
    EXPECT_EQ(m.row_scales()[7], 0.0f);
    bytes = WriteRecord([&](TFile *fp) { return m.Serialize(false, fp); });
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x81);
    // mode, rows, cols, fill, 10 weights, then the count.
    uint32_t count;
    memcpy(&count, bytes.data() + 1 + 4 + 4 + 1 + 10, 4);
    EXPECT_EQ(count, 8u);
  }
  {
    KernelScope kernels(nullptr);
    WeightMatrix m;
    TFile fp;
    OpenRecord(bytes, &fp);
    ASSERT_TRUE(m.DeSerialize(false, &fp));
    EXPECT_EQ(m.row_scales().size(), 8u);
  }
  {
    KernelScope kernels(&IntSimdMatrix::intSimdMatrixSSE);
    WeightMatrix m;
    TFile fp;
    OpenRecord(bytes, &fp);
    ASSERT_TRUE(m.DeSerialize(false, &fp));
    EXPECT_EQ(m.row_scales().size(), 5u);
  }
}

TEST(WeightMatrixTest, FloatRecordRoundTripsWithTrainingState) {
  KernelScope kernels(nullptr);
  WeightMatrix m;
  SetWeights(&m, {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}, true);
  std::string plain = WriteRecord([&](TFile *fp) { return m.Serialize(false, fp); });
  std::string training = WriteRecord([&](TFile *fp) { return m.Serialize(true, fp); });
  EXPECT_EQ(static_cast<uint8_t>(plain[0]), 0x84);
  // Header + stored matrix (rows, cols, fill, 6 doubles), then two more.
  EXPECT_EQ(plain.size(), 1u + 16 + 48);
  EXPECT_EQ(training.size(), 1u + 3 * (16 + 48));
  WeightMatrix back;
  TFile fp;
  OpenRecord(training, &fp);
  ASSERT_TRUE(back.DeSerialize(true, &fp));
  EXPECT_TRUE(back.adam_enabled());
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(back.float_weights()(i, j), m.float_weights()(i, j));
    }
  }
  WeightMatrix plain_back;
  TFile fp2;
  OpenRecord(plain, &fp2);
  ASSERT_TRUE(plain_back.DeSerialize(false, &fp2));
  EXPECT_EQ(plain_back.output_count(), 2);
  EXPECT_EQ(plain_back.input_count(), 2);
}

TEST(WeightMatrixTest, Int8RecordRoundTrips) {
  KernelScope kernels(nullptr);
  WeightMatrix m;
  SetWeights(&m, {{0.1f, -0.2f, 0.3f}, {0.4f, 0.5f, -0.6f}}, true);
  m.ConvertToInt();
  std::string bytes = WriteRecord([&](TFile *fp) { return m.Serialize(true, fp); });
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x85);
  WeightMatrix back;
  TFile fp;
  OpenRecord(bytes, &fp);
  ASSERT_TRUE(back.DeSerialize(true, &fp));
  EXPECT_TRUE(back.int8_mode());
  ASSERT_EQ(back.row_scales().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(back.row_scales()[i], m.row_scales()[i]);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(back.int_weights()(i, j), m.int_weights()(i, j));
    }
  }
}

// Builds a stored record by hand.
struct RecordWriter {
  std::vector<char> data;
  template <typename T>
  RecordWriter &Put(T value) {
    const char *p = reinterpret_cast<const char *>(&value);
    data.insert(data.end(), p, p + sizeof(T));
    return *this;
  }
  std::string str() const { return std::string(data.begin(), data.end()); }
};

bool Reads(const std::string &bytes, bool training = false) {
  WeightMatrix m;
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  return m.DeSerialize(training, &fp);
}

TEST(WeightMatrixTest, DamagedRecordsFail) {
  // Dimensions at and beyond the limit.
  RecordWriter ok_max;
  ok_max.Put<uint8_t>(0x80).Put<int32_t>(65535).Put<int32_t>(1).Put<double>(0.0);
  for (int i = 0; i < 65535; ++i) {
    ok_max.Put<double>(0.5);
  }
  EXPECT_TRUE(Reads(ok_max.str()));
  // No bias column.
  RecordWriter no_bias;
  no_bias.Put<uint8_t>(0x81).Put<int32_t>(3).Put<int32_t>(0).Put<int8_t>(0).Put<uint32_t>(3);
  no_bias.Put<double>(1).Put<double>(1).Put<double>(1);
  EXPECT_FALSE(Reads(no_bias.str()));
  for (int32_t rows : {65536, -1}) {
    RecordWriter bad;
    bad.Put<uint8_t>(0x80).Put<int32_t>(rows).Put<int32_t>(1).Put<double>(0.0);
    EXPECT_FALSE(Reads(bad.str())) << rows;
  }
  // A large shape with no data behind it is refused before allocating.
  RecordWriter big;
  big.Put<uint8_t>(0x81).Put<int32_t>(65535).Put<int32_t>(65535).Put<int8_t>(0);
  EXPECT_FALSE(Reads(big.str()));
  // Fewer scales than rows.
  RecordWriter few;
  few.Put<uint8_t>(0x81).Put<int32_t>(2).Put<int32_t>(1).Put<int8_t>(0).Put<int8_t>(1).Put<int8_t>(
      2);
  few.Put<uint32_t>(1).Put<double>(0.5);
  EXPECT_FALSE(Reads(few.str()));
  // A scale count running past the data.
  RecordWriter past;
  past.Put<uint8_t>(0x81).Put<int32_t>(1).Put<int32_t>(1).Put<int8_t>(0).Put<int8_t>(1);
  past.Put<uint32_t>(0xffffffff);
  EXPECT_FALSE(Reads(past.str()));
  // The older layout.
  RecordWriter old;
  old.Put<uint8_t>(0x00).Put<int32_t>(1).Put<int32_t>(1);
  EXPECT_FALSE(Reads(old.str()));
  // Training arrays of another shape than the weights.
  RecordWriter mismatch;
  mismatch.Put<uint8_t>(0x80).Put<int32_t>(1).Put<int32_t>(1).Put<double>(0).Put<double>(1.0);
  mismatch.Put<int32_t>(2).Put<int32_t>(1).Put<double>(0).Put<double>(1.0).Put<double>(1.0);
  EXPECT_FALSE(Reads(mismatch.str(), true));
}

TEST(WeightMatrixTest, HostileRecordsNeverCrash) {
  KernelScope kernels(IntSimdMatrix::intSimdMatrix);
  WeightMatrix m;
  SetWeights(&m, {{0.1f, -0.2f, 0.3f}, {0.4f, 0.5f, -0.6f}}, true);
  std::string float_bytes = WriteRecord([&](TFile *fp) { return m.Serialize(true, fp); });
  m.ConvertToInt();
  std::string int_bytes = WriteRecord([&](TFile *fp) { return m.Serialize(false, fp); });
  HostileBytes hostile(7);
  for (const std::string &valid : {float_bytes, int_bytes}) {
    hostile.Sweep(valid, 2000, 200, [](const std::string &bytes) {
      Reads(bytes, true);
      Reads(bytes, false);
    });
  }
}

TEST(WeightMatrixTest, UpdateWithMomentum) {
  WeightMatrix m;
  SetWeights(&m, {{1.0f, 2.0f}});
  TransposedArray errors(1, 1);
  TransposedArray inputs(1, 1);
  errors(0, 0) = 1.0f;
  inputs(0, 0) = 3.0f;
  m.SumOuterTransposed(errors, inputs, true);
  EXPECT_EQ(m.delta(0, 0), 3.0f);
  EXPECT_EQ(m.delta(0, 1), 1.0f);
  // Momentum 0: nothing applied, updates cleared.
  m.Update(0.5f, 0.0f, 0.999f, 1);
  EXPECT_EQ(m.float_weights()(0, 0), 1.0f);
  EXPECT_EQ(m.momentum_updates()(0, 0), 0.0f);
  // Momentum 0.5: the updates are added, then halved.
  m.SumOuterTransposed(errors, inputs, true);
  m.Update(0.5f, 0.5f, 0.999f, 1);
  EXPECT_EQ(m.float_weights()(0, 0), 1.0f + 1.5f);
  EXPECT_EQ(m.float_weights()(0, 1), 2.0f + 0.5f);
  EXPECT_EQ(m.momentum_updates()(0, 0), 0.75f);
}

TEST(WeightMatrixTest, AdamUpdate) {
  WeightMatrix m;
  SetWeights(&m, {{1.0f, 2.0f}}, true);
  TransposedArray errors(1, 1);
  TransposedArray inputs(1, 1);
  errors(0, 0) = 2.0f;
  inputs(0, 0) = 1.0f;
  m.SumOuterTransposed(errors, inputs, true);
  m.Update(0.1f, 0.9f, 0.999f, 1);
  // One step of Adam from zero moments moves each weight by about the
  // corrected rate, in the direction of the delta.
  double rate = static_cast<float>(0.1 * std::sqrt(1 - 0.999)) / (1 - 0.9);
  EXPECT_NEAR(m.float_weights()(0, 0), 1.0 + rate * 0.1 / std::sqrt(0.001), 1e-4);
  // num_samples 0 takes the plain path: momentum 0.9 applies the update.
  WeightMatrix p;
  SetWeights(&p, {{1.0f, 2.0f}}, true);
  p.SumOuterTransposed(errors, inputs, true);
  p.Update(0.1f, 0.9f, 0.999f, 0);
  EXPECT_FLOAT_EQ(p.float_weights()(0, 0), 1.2f);
}

TEST(WeightMatrixTest, RemapOutputs) {
  WeightMatrix m;
  SetWeights(&m, {{1, 2}, {3, 4}, {5, 6}});
  EXPECT_EQ(m.RemapOutputs({2, -1, 0}), 6);
  EXPECT_EQ(m.float_weights()(0, 0), 5);
  EXPECT_EQ(m.float_weights()(1, 0), 3);
  EXPECT_EQ(m.float_weights()(1, 1), 4);
  EXPECT_EQ(m.float_weights()(2, 1), 2);
}

TEST(WeightMatrixTest, CountAlternators) {
  WeightMatrix a;
  WeightMatrix b;
  SetWeights(&a, {{0, 0}});
  SetWeights(&b, {{0, 0}});
  TransposedArray e(1, 1);
  TransposedArray in(1, 1);
  e(0, 0) = 1;
  in(0, 0) = 2;
  a.SumOuterTransposed(e, in, true);
  a.Update(1, -1, 0, 0);
  e(0, 0) = -1;
  b.SumOuterTransposed(e, in, true);
  b.Update(1, -1, 0, 0);
  float same = 0;
  float changed = 0;
  a.CountAlternators(b, &same, &changed);
  EXPECT_EQ(changed, 4 + 1);
  EXPECT_EQ(same, 0);
}

TEST(WeightMatrixTest, Debug2DBuckets) {
  WeightMatrix m;
  SetWeights(&m, {{1.0f, 4.0f, 0.25f, 0.001f, 0.0f, 1e-6f}});
  ::testing::internal::CaptureStderr();
  m.Debug2D("heading");
  std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("heading\n", 0), 0u) << out;
}

TEST(TransposedArrayTest, Transpose) {
  GENERIC_2D_ARRAY<float> a(2, 3, 0.0f);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      a(i, j) = i * 10 + j;
    }
  }
  TransposedArray t;
  t.Transpose(a);
  EXPECT_EQ(t.dim1(), 3);
  EXPECT_EQ(t.dim2(), 2);
  EXPECT_EQ(t(2, 1), 12);
}

} // namespace
} // namespace zorvangel
