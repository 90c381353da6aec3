// Throughput of the float dot product and of the int8 matrix-times-vector
// product, for every kernel this processor can run, at the sizes of real
// networks. Run by hand; prints GFLOP/s (float) and GOP/s (int8), one
// multiply and one add counted as two operations.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "dotproduct.h"
#include "intsimdmatrix.h"
#include "simddetect.h"
#include "weightmatrix.h"

namespace zorvangel {
namespace {

// Builds its benchmark list at run time, because which kernels can be used is known only once the
// processor has been asked. Two tables pair a kernel with a test of the processor, and RegisterAll
// crosses them with kSizes, handing kernel and size to one of two timing functions. Those fill
// their inputs from fixed seeds before the timed loop, so kernels of one type and size work on the
// same numbers.
struct FloatKernel {
  const char *name;
  DotProductKernel function;
  bool (*available)();
};

bool Always() {
  return true;
}
// Joins two tests in one function, since a table row holds a single function pointer.
bool HasFMA() {
  return SIMDDetect::fma_available() && SIMDDetect::avx_available();
}

const FloatKernel kFloatKernels[] = {
    {"generic", DotProductGeneric, Always},
    {"native", DotProductNative, Always},
    {"sse", DotProductSSE, SIMDDetect::sse_available},
    {"avx", DotProductAVX, SIMDDetect::avx_available},
    {"fma", DotProductFMA, HasFMA},
    {"avx512f", DotProductAVX512F, SIMDDetect::avx512F_available},
};

// A float matrix-times-vector product of rows x cols through one kernel,
// as WeightMatrix runs it: one dot product per row.
void FloatMatrixDotVector(benchmark::State &state, DotProductKernel kernel, int rows, int cols) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-1, 1);
  std::vector<float> w(static_cast<size_t>(rows) * cols);
  std::vector<float> u(cols);
  std::vector<float> v(rows);
  for (float &x : w) {
    x = dist(rng);
  }
  for (float &x : u) {
    x = dist(rng);
  }
  for (auto _ : state) {
    for (int i = 0; i < rows; ++i) {
      v[i] = kernel(&w[static_cast<size_t>(i) * cols], u.data(), cols);
    }
    // Nothing reads v, so without these two calls the compiler could drop the products being
    // timed.
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  // At 512 x 512 one iteration counts 2 x 512 x 512 = 524,288 operations. The leading 2.0 keeps
  // the whole product in floating point, where an int could overflow over many iterations.
  state.counters["GFLOP/s"] =
      benchmark::Counter(2.0 * rows * cols * state.iterations(), benchmark::Counter::kIsRate,
                         benchmark::Counter::kIs1000);
}

struct IntKernel {
  const char *name;
  const IntSimdMatrix *matrix;
  bool (*available)();
};

// A null matrix selects the plain MatrixDotVector path, which takes the weights unshaped.
const IntKernel kIntKernels[] = {
    {"generic", nullptr, Always},
    {"sse", &IntSimdMatrix::intSimdMatrixSSE, SIMDDetect::sse_available},
    {"avx2", &IntSimdMatrix::intSimdMatrixAVX2, SIMDDetect::avx2_available},
};

void IntMatrixDotVector(benchmark::State &state, const IntSimdMatrix *matrix, int rows, int cols) {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> dist(-127, 127);
  // cols inputs plus the bias column.
  GENERIC_2D_ARRAY<int8_t> w(rows, cols + 1, 0);
  for (int i = 0; i < rows; ++i) {
    // The bound includes j == cols, so the bias column gets random weights too.
    for (int j = 0; j <= cols; ++j) {
      w(i, j) = static_cast<int8_t>(dist(rng));
    }
  }
  std::vector<int8_t> shaped;
  // Init may change this count, so scales and v are sized only after it.
  int32_t rounded_rows = rows;
  if (matrix != nullptr) {
    matrix->Init(w, shaped, rounded_rows);
  }
  std::vector<float> scales(rounded_rows, 0.001f);
  int padded = matrix != nullptr ? matrix->RoundUpInputs(cols) : cols;
  // Entries from cols up to the padded length stay zero.
  std::vector<int8_t> u(padded, 0);
  for (int j = 0; j < cols; ++j) {
    u[j] = static_cast<int8_t>(dist(rng));
  }
  std::vector<float> v(rounded_rows);
  for (auto _ : state) {
    if (matrix != nullptr) {
      matrix->kernel_(rows, cols + 1, shaped.data(), scales.data(), u.data(), v.data());
    } else {
      IntSimdMatrix::MatrixDotVector(w, scales.data(), u.data(), v.data());
    }
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  // The bias column is left out of the count: 96 x 192 gives 36,864 operations, though each row
  // holds 193 weights.
  state.counters["GOP/s"] =
      benchmark::Counter(2.0 * rows * cols * state.iterations(), benchmark::Counter::kIsRate,
                         benchmark::Counter::kIs1000);
}

const int kSizes[][2] = {{512, 512}, {96, 192}, {384, 97}};

void RegisterAll() {
  for (const auto &size : kSizes) {
    int rows = size[0];
    int cols = size[1];
    for (const FloatKernel &k : kFloatKernels) {
      // Running a kernel the processor lacks would end the program on an illegal instruction.
      if (!k.available()) {
        continue;
      }
      std::string name =
          std::string("float/") + k.name + "/" + std::to_string(rows) + "x" + std::to_string(cols);
      benchmark::RegisterBenchmark(name.c_str(), FloatMatrixDotVector, k.function, rows, cols);
    }
    for (const IntKernel &k : kIntKernels) {
      if (!k.available()) {
        continue;
      }
      std::string name =
          std::string("int8/") + k.name + "/" + std::to_string(rows) + "x" + std::to_string(cols);
      benchmark::RegisterBenchmark(name.c_str(), IntMatrixDotVector, k.matrix, rows, cols);
    }
  }
}

} // namespace
} // namespace zorvangel

int main(int argc, char **argv) {
  // Must come before RunSpecifiedBenchmarks, which runs only what is registered by then.
  zorvangel::RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
