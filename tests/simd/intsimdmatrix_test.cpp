// The int8 kernels: the kernel layout, and the exact agreement of the
// shaped kernels with the generic product on random matrices.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "intsimdmatrix.h"
#include "simddetect.h"

namespace zorvangel {
namespace {

// Values lie in [-127, 127], so -128 never occurs. The result depends on the seed and on all
// earlier draws from the same engine.
GENERIC_2D_ARRAY<int8_t> RandomMatrix(std::mt19937 &rng, int rows, int cols) {
  GENERIC_2D_ARRAY<int8_t> w(rows, cols, 0);
  std::uniform_int_distribution<int> dist(-127, 127);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      w(r, c) = static_cast<int8_t>(dist(rng));
    }
  }
  return w;
}

// The product told as a formula, one row at a time.
std::vector<float> Reference(const GENERIC_2D_ARRAY<int8_t> &w, const std::vector<float> &scales,
                             const int8_t *u) {
  // The last column of w holds the bias, so u needs only dim2() - 1 values.
  int num_in = w.dim2() - 1;
  std::vector<float> v(w.dim1());
  for (int i = 0; i < w.dim1(); ++i) {
    int total = 0;
    for (int j = 0; j < num_in; ++j) {
      total += w(i, j) * u[j];
    }
    // The bias acts like a weight whose input is 127. The sum stays an integer until a single cast
    // and a single multiply, which lets callers compare exactly. Weights {2, 3} with input 10 and
    // scale 0.5 give 20 + 381 = 401, then 200.5.
    v[i] = static_cast<float>(total + 127 * w(i, num_in)) * scales[i];
  }
  return v;
}

TEST(IntSimdMatrixTest, RoundUp) {
  EXPECT_EQ(IntSimdMatrix::RoundUp(0, 8), 0);
  EXPECT_EQ(IntSimdMatrix::RoundUp(1, 8), 8);
  EXPECT_EQ(IntSimdMatrix::RoundUp(8, 8), 8);
  EXPECT_EQ(IntSimdMatrix::RoundUp(9, 8), 16);
  EXPECT_EQ(IntSimdMatrix::intSimdMatrixAVX2.RoundUpInputs(33), 64);
  EXPECT_EQ(IntSimdMatrix::intSimdMatrixSSE.RoundUpOutputs(5), 5);
}

TEST(IntSimdMatrixTest, GenericProductMatchesFormula) {
  std::mt19937 rng(3);
  for (int rows : {1, 3, 4, 5, 9}) {
    for (int cols : {1, 2, 6, 40}) {
      auto w = RandomMatrix(rng, rows, cols);
      std::vector<float> scales(rows);
      for (auto &s : scales) {
        s = std::uniform_real_distribution<float>(0.0f, 0.01f)(rng);
      }
      std::vector<int8_t> u(cols);
      for (auto &x : u) {
        x = static_cast<int8_t>(std::uniform_int_distribution<int>(-127, 127)(rng));
      }
      std::vector<float> v(rows);
      IntSimdMatrix::MatrixDotVector(w, scales.data(), u.data(), v.data());
      // Vector equality has no tolerance, so a product that rounded at another point could fail
      // here.
      EXPECT_EQ(v, Reference(w, scales, u.data())) << rows << "x" << cols;
    }
  }
}

TEST(IntSimdMatrixTest, BiasOnlyMatrix) {
  GENERIC_2D_ARRAY<int8_t> w(2, 1, 0);
  w(0, 0) = 5;
  w(1, 0) = -7;
  float scales[2] = {0.5f, 0.25f};
  float v[2];
  // One column means bias only: there are no inputs, so the null pointer must never be read. The
  // results are 317.5 and -222.25.
  IntSimdMatrix::MatrixDotVector(w, scales, nullptr, v);
  EXPECT_EQ(v[0], static_cast<float>(127 * 5) * 0.5f);
  EXPECT_EQ(v[1], static_cast<float>(127 * -7) * 0.25f);
}

TEST(IntSimdMatrixTest, AVX2LayoutOfSetsAndGroups) {
  const IntSimdMatrix &m = IntSimdMatrix::intSimdMatrixAVX2;
  struct Case {
    int num_out;
    int num_in;
    int rounded_out;
  };
  // One row is padded to 8; 72 splits into sets of 64 + 8, and 120 into 64 + 32 + 16 + 8. The last
  // case has biases but no inputs.
  for (Case c : {Case{1, 5, 8}, Case{72, 3, 72}, Case{120, 8, 120}, Case{64, 0, 64}}) {
    GENERIC_2D_ARRAY<int8_t> w(c.num_out, c.num_in + 1, 0);
    for (int r = 0; r < c.num_out; ++r) {
      for (int col = 0; col <= c.num_in; ++col) {
        // Weights run from 1 to 100 and are never zero, so padding cannot be mistaken for a
        // weight.
        w(r, col) = static_cast<int8_t>((r * 7 + col) % 100 + 1);
      }
    }
    std::vector<int8_t> shaped;
    int32_t rounded = 0;
    m.Init(w, shaped, rounded);
    EXPECT_EQ(rounded, c.rounded_out);
    int rounded_in = IntSimdMatrix::RoundUp(c.num_in, 4);
    // Each output takes its padded inputs plus one bias byte: for 1x5 that is (8 + 1) * 8 = 72. A
    // wrong size stops the test before the walk can index past the end.
    ASSERT_EQ(shaped.size(), static_cast<size_t>(rounded_in + 1) * rounded);
    // Walk the sets as the layout describes and check every byte.
    size_t pos = 0;
    int output = 0;
    for (int set : {64, 32, 16, 8}) {
      while (output + set <= rounded) {
        for (int g = 0; g < c.num_in; g += 4) {
          for (int o = 0; o < set; ++o) {
            for (int i = 0; i < 4; ++i) {
              int row = output + o;
              int col = g + i;
              // Four consecutive inputs of one output lie together, then the next output's four.
              // For 1x5 the second group starts with w(0, 4), 0, 0, 0, and rows 1 to 7 are all
              // zero.
              int8_t want = row < c.num_out && col < c.num_in ? w(row, col) : 0;
              ASSERT_EQ(shaped[pos++], want);
            }
          }
        }
        // The biases of a set follow all of its input groups, one byte per output.
        for (int o = 0; o < set; ++o) {
          int row = output + o;
          ASSERT_EQ(shaped[pos++], row < c.num_out ? w(row, c.num_in) : 0);
        }
        output += set;
        // Only the 64 set repeats. What remains is below 64, so each smaller size is needed at
        // most once.
        if (set < 64) {
          break;
        }
      }
    }
    EXPECT_EQ(pos, shaped.size());
  }
}

TEST(IntSimdMatrixTest, SSELayoutIsRowMajor) {
  std::mt19937 rng(5);
  auto w = RandomMatrix(rng, 3, 6);
  std::vector<int8_t> shaped;
  int32_t rounded = 0;
  IntSimdMatrix::intSimdMatrixSSE.Init(w, shaped, rounded);
  EXPECT_EQ(rounded, 3);
  // 3 rows of 6 bytes, with no padding; the bias stays last in its row.
  ASSERT_EQ(shaped.size(), 18u);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(shaped[r * 6 + c], w(r, c));
    }
  }
}

struct ShapedCase {
  const char *name;
  const IntSimdMatrix *matrix;
  bool (*available)();
};

class ShapedKernelTest : public ::testing::TestWithParam<ShapedCase> {};

TEST_P(ShapedKernelTest, MatchesGenericExactly) {
  const ShapedCase &c = GetParam();
  // This must come before the kernel runs, since executing instructions the processor lacks would
  // kill the whole test program.
  if (!c.available()) {
    GTEST_SKIP() << c.name << " is not supported by this processor";
  }
  const IntSimdMatrix &m = *c.matrix;
  std::mt19937 rng(11);
  for (int num_out : {1, 7, 8, 9, 64, 72, 120, 200}) {
    for (int num_in : {0, 1, 5, 31, 32, 33, 100}) {
      auto w = RandomMatrix(rng, num_out, num_in + 1);
      // Extreme values as well as random ones.
      w(0, 0) = -127;
      std::vector<int8_t> shaped;
      int32_t rounded = 0;
      m.Init(w, shaped, rounded);
      // Scales cover the padded rows too, and their zeros belong to outputs that do not exist.
      std::vector<float> scales(rounded, 0.0f);
      for (int i = 0; i < num_out; ++i) {
        scales[i] = std::uniform_real_distribution<float>(0.0f, 0.01f)(rng);
      }
      // Inputs are zero-padded to the kernel's rounded width; the extra element keeps the vector
      // non-empty when there are no inputs.
      std::vector<int8_t> u(m.RoundUpInputs(num_in) + 1, 0);
      for (int j = 0; j < num_in; ++j) {
        u[j] = static_cast<int8_t>(std::uniform_int_distribution<int>(-127, 127)(rng));
      }
      if (num_in > 0) {
        u[0] = 127;
      }
      std::vector<float> generic(num_out);
      IntSimdMatrix::MatrixDotVector(w, scales.data(), u.data(), generic.data());
      // The -1 fill shows whether the kernel really wrote the padded outputs, which must come back
      // as 0.
      std::vector<float> v(rounded, -1.0f);
      // The second argument counts the bias column, as w.dim2() does.
      m.kernel_(num_out, num_in + 1, shaped.data(), scales.data(), u.data(), v.data());
      for (int i = 0; i < num_out; ++i) {
        // The SSE kernel adds the bias term in float; exact for these sizes.
        ASSERT_EQ(v[i], generic[i]) << c.name << " " << num_out << "x" << num_in << " row " << i;
      }
      for (int i = num_out; i < rounded; ++i) {
        EXPECT_EQ(v[i], 0.0f);
      }
    }
  }
}

const ShapedCase kShaped[] = {
    {"avx2", &IntSimdMatrix::intSimdMatrixAVX2, SIMDDetect::avx2_available},
    {"sse", &IntSimdMatrix::intSimdMatrixSSE, SIMDDetect::sse_available},
};

INSTANTIATE_TEST_SUITE_P(Kernels, ShapedKernelTest, ::testing::ValuesIn(kShaped),
                         [](const ::testing::TestParamInfo<ShapedCase> &info) {
                           // The name becomes the test's suffix, so it must be unique and use only
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace zorvangel
