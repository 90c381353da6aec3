// Every float kernel against a scalar model of its own accumulation order:
// the results must agree to the bit, for lengths that exercise the full
// blocks and the leftovers.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dotproduct.h"
#include "simddetect.h"

namespace zorvangel {
namespace {

// Four running sums, one per lane. Leftovers all go into lane 0 before the lanes are joined, so
// for n = 6 the products 4 and 5 both land in p[0]. Float addition is not associative, so moving
// them after the final sum could change the last bits.
float ModelNative(const float *u, const float *v, int n) {
  float p[4] = {0, 0, 0, 0};
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    for (int j = 0; j < 4; ++j) {
      p[j] += u[k + j] * v[k + j];
    }
  }
  for (; k < n; ++k) {
    p[0] += u[k] * v[k];
  }
  return (p[0] + p[2]) + (p[1] + p[3]);
}

// Below four elements there is no full block and the plain generic loop decides the result.
// Otherwise the first block sets the lanes, and leftovers are added only after the lanes are
// joined in neighbouring pairs.
float ModelSSE(const float *u, const float *v, int n) {
  if (n < 4) {
    return DotProductGeneric(u, v, n);
  }
  float l[4];
  for (int j = 0; j < 4; ++j) {
    l[j] = u[j] * v[j];
  }
  int k = 4;
  for (; k + 4 <= n; k += 4) {
    for (int j = 0; j < 4; ++j) {
      l[j] += u[k + j] * v[k + j];
    }
  }
  float r = (l[0] + l[1]) + (l[2] + l[3]);
  for (; k < n; ++k) {
    r += u[k] * v[k];
  }
  return r;
}

// Joins its eight lanes one after another from lane 0, not in pairs, then adds the leftovers to
// that total.
float ModelAVX(const float *u, const float *v, int n) {
  float l[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    for (int j = 0; j < 8; ++j) {
      l[j] += u[k + j] * v[k + j];
    }
  }
  float r = l[0];
  for (int j = 1; j < 8; ++j) {
    r += l[j];
  }
  for (; k < n; ++k) {
    r += u[k] * v[k];
  }
  return r;
}

// Two sets of eight lanes take 16 elements per step, and each fused step rounds once instead of
// twice. For n = 33 two steps cover 32 elements and the last is added as a leftover.
float ModelFMA(const float *u, const float *v, int n) {
  float a[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  float b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    for (int j = 0; j < 8; ++j) {
      a[j] = std::fma(u[k + j], v[k + j], a[j]);
      b[j] = std::fma(u[k + 8 + j], v[k + 8 + j], b[j]);
    }
  }
  // Neighbouring lanes are paired within each half, with a and b interleaved by halves; the order
  // of h matters because it is summed left to right.
  float h[8] = {a[0] + a[1], a[2] + a[3], b[0] + b[1], b[2] + b[3],
                a[4] + a[5], a[6] + a[7], b[4] + b[5], b[6] + b[7]};
  float r = h[0];
  for (int j = 1; j < 8; ++j) {
    r += h[j];
  }
  for (; k < n; ++k) {
    r += u[k] * v[k];
  }
  return r;
}

// Folds 16 lanes to 8, then 4, by adding the upper half to the lower: z[0] meets z[8], and that
// sum then meets z[4] + z[12].
float ModelAVX512(const float *u, const float *v, int n) {
  float z[16] = {};
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    for (int j = 0; j < 16; ++j) {
      z[j] = std::fma(u[k + j], v[k + j], z[j]);
    }
  }
  float s[8];
  for (int i = 0; i < 8; ++i) {
    s[i] = z[i] + z[i + 8];
  }
  float t[4];
  for (int i = 0; i < 4; ++i) {
    t[i] = s[i] + s[i + 4];
  }
  float r = (t[0] + t[2]) + (t[1] + t[3]);
  for (; k < n; ++k) {
    r += u[k] * v[k];
  }
  return r;
}

struct KernelCase {
  const char *name;
  DotProductKernel kernel;
  DotProductKernel model;
  // Must be asked before kernel is called: a processor lacking the instructions could not run it.
  bool (*available)();
};

bool Always() {
  return true;
}
bool HasFMA() {
  return SIMDDetect::fma_available() && SIMDDetect::avx_available();
}

const KernelCase kKernels[] = {
    {"generic", DotProductGeneric, DotProductGeneric, Always},
    {"std::inner_product", DotProductStdInnerProduct, DotProductGeneric, Always},
    {"native", DotProductNative, ModelNative, Always},
    {"sse", DotProductSSE, ModelSSE, SIMDDetect::sse_available},
    {"avx", DotProductAVX, ModelAVX, SIMDDetect::avx_available},
    {"fma", DotProductFMA, ModelFMA, HasFMA},
    {"avx512f", DotProductAVX512F, ModelAVX512, SIMDDetect::avx512F_available},
};

class DotProductKernelTest : public ::testing::TestWithParam<KernelCase> {};

TEST_P(DotProductKernelTest, MatchesItsAccumulationOrderBitForBit) {
  const KernelCase &c = GetParam();
  if (!c.available()) {
    GTEST_SKIP() << c.name << " is not supported by this processor";
  }
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
  // Values on both sides of the block sizes 4, 8 and 16; 1023 gives 63 blocks of 16 and 15
  // leftovers.
  const int lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 512, 1023};
  for (int n : lengths) {
    // Offset by one float so that unaligned loads are exercised.
    std::vector<float> u(n + 1);
    std::vector<float> v(n + 1);
    for (int i = 0; i <= n; ++i) {
      u[i] = dist(rng);
      v[i] = dist(rng);
    }
    // Element 0 is filled but skipped by both calls, which is why the exact sum below starts at
    // index 1.
    float got = c.kernel(u.data() + 1, v.data() + 1, n);
    float want = c.model(u.data() + 1, v.data() + 1, n);
    EXPECT_EQ(got, want) << c.name << " n=" << n;
    // And close to the exact sum.
    double exact = 0;
    for (int i = 1; i <= n; ++i) {
      exact += static_cast<double>(u[i]) * v[i];
    }
    // The tolerance grows with the length, from 0.0001 at n = 0 to 0.1024 at n = 1023.
    EXPECT_NEAR(got, exact, 1e-4 * (n + 1)) << c.name << " n=" << n;
  }
}

TEST_P(DotProductKernelTest, EmptyVectorsGiveZero) {
  const KernelCase &c = GetParam();
  if (!c.available()) {
    GTEST_SKIP();
  }
  float x = 3.0f;
  // x is non-zero so that a kernel reading one element despite the zero length would return 9.
  EXPECT_EQ(c.kernel(&x, &x, 0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kernels, DotProductKernelTest, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<KernelCase> &info) {
                           std::string name = info.param.name;
                           for (char &ch : name) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "std::inner_product" becomes "std__inner_product". The cast matters
                             // because isalnum is undefined for negative char values.
                             if (!isalnum(static_cast<unsigned char>(ch))) {
                               ch = '_';
                             }
                           }
                           return name;
                         });

} // namespace
} // namespace zorvangel
