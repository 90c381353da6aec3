// The int8 matrix-times-vector kernels and the weight layout each one reads.
#ifndef ZORVANGEL_SIMD_INTSIMDMATRIX_H_
#define ZORVANGEL_SIMD_INTSIMDMATRIX_H_

#include <atomic>
#include <cstdint>
#include <vector>

#include "generic2darray.h"

namespace zorvangel {

// A plain description of one int8 kernel: the function and the register
// sizes that fix its weight layout and the padding of its buffers.
struct IntSimdMatrix {
  // num_cols is the number of inputs plus one (the bias column).
  using KernelFunction = void (*)(int num_out, int num_cols, const int8_t *shaped_weights,
                                  const float *scales, const int8_t *u, float *v);

  // Reorders w (num_out rows, num_in + 1 columns, the last the bias) into
  // the layout the kernel reads; rounded_num_out receives the padded output
  // count.
  void Init(const GENERIC_2D_ARRAY<int8_t> &w, std::vector<int8_t> &shaped,
            int32_t &rounded_num_out) const;

  // The generic product on the unshaped matrix: v[i] = float(sum_j w(i, j)
  // u[j] + 127 bias_i) * scales[i].
  static void MatrixDotVector(const GENERIC_2D_ARRAY<int8_t> &w, const float *scales,
                              const int8_t *u, float *v);

  static int RoundUp(int count, int factor) { return (count + factor - 1) / factor * factor; }
  int RoundUpInputs(int count) const { return RoundUp(count, inputs_per_register_); }
  int RoundUpOutputs(int count) const { return RoundUp(count, outputs_per_register_); }

  KernelFunction kernel_;
  int32_t outputs_per_register_;
  int32_t max_registers_;
  int32_t inputs_per_register_;
  int32_t inputs_per_group_;

  // Weight matrices laid out for the selected kernel count themselves here,
  // so that the kernel is not switched under them.
  static void AddShapedWeights() { shaped_weights_.fetch_add(1); }
  static void RemoveShapedWeights() { shaped_weights_.fetch_sub(1); }
  static int ShapedWeightCount() { return shaped_weights_.load(); }

  static const IntSimdMatrix intSimdMatrixAVX2;
  static const IntSimdMatrix intSimdMatrixSSE;
  // The selected description; null selects the generic product.
  static const IntSimdMatrix *intSimdMatrix;

 private:
  static std::atomic<int> shaped_weights_;
};

} // namespace zorvangel

#endif // ZORVANGEL_SIMD_INTSIMDMATRIX_H_
