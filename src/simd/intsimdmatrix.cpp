/*
 * Packs int8 weights into the order a vector kernel reads them, and computes the same kind of
 * product in plain C++ straight from the matrix. The packed order follows the register sizes of
 * the description Init is called on, so it suits only a kernel with those sizes. The plain product
 * needs no packing and no padding of u or v.
 */
#include "intsimdmatrix.h"

namespace zorvangel {

const IntSimdMatrix *IntSimdMatrix::intSimdMatrix = nullptr;
std::atomic<int> IntSimdMatrix::shaped_weights_{0};

void IntSimdMatrix::Init(const GENERIC_2D_ARRAY<int8_t> &w, std::vector<int8_t> &shaped,
                         int32_t &rounded_num_out) const {
  const int num_out = w.dim1();
  const int num_in = w.dim2() - 1;
  const int per_register = outputs_per_register_;
  const int group = inputs_per_group_;
  rounded_num_out = RoundUp(num_out, per_register);
  const int rounded_num_in = RoundUp(num_in, group);
  shaped.resize(static_cast<size_t>(rounded_num_in + 1) * rounded_num_out);
  size_t pos = 0;
  int output = 0;
  // Widest sets go first, and the kernel must walk the same sequence. With 8 outputs per register
  // and 8 registers, 20 outputs round to 24: one set of 16, then one of 8.
  for (int registers = max_registers_; registers >= 1; registers /= 2) {
    const int set = registers * per_register;
    for (; output + set <= rounded_num_out; output += set) {
      for (int g = 0; g < num_in; g += group) {
        for (int o = 0; o < set; ++o) {
          for (int i = 0; i < group; ++i) {
            int row = output + o;
            int col = g + i;
            // The column test also keeps the bias, at column num_in, out of the padded input
            // group.
            shaped[pos++] = row < num_out && col < num_in ? w(row, col) : 0;
          }
        }
      }
      // The biases follow the weights of their own set.
      for (int o = 0; o < set; ++o) {
        int row = output + o;
        shaped[pos++] = row < num_out ? w(row, num_in) : 0;
      }
    }
  }
}

void IntSimdMatrix::MatrixDotVector(const GENERIC_2D_ARRAY<int8_t> &w, const float *scales,
                                    const int8_t *u, float *v) {
  const int num_out = w.dim1();
  const int num_in = w.dim2() - 1;
  int i = 0;
  // Four rows per pass over the input.
  for (; i + 4 <= num_out; i += 4) {
    const int8_t *w0 = w[i];
    const int8_t *w1 = w[i + 1];
    const int8_t *w2 = w[i + 2];
    const int8_t *w3 = w[i + 3];
    int total0 = 0;
    int total1 = 0;
    int total2 = 0;
    int total3 = 0;
    for (int j = 0; j < num_in; ++j) {
      int x = u[j];
      total0 += w0[j] * x;
      total1 += w1[j] * x;
      total2 += w2[j] * x;
      total3 += w3[j] * x;
    }
    // The bias acts as a weight on a constant input of 127.
    v[i] = static_cast<float>(total0 + 127 * w0[num_in]) * scales[i];
    v[i + 1] = static_cast<float>(total1 + 127 * w1[num_in]) * scales[i + 1];
    v[i + 2] = static_cast<float>(total2 + 127 * w2[num_in]) * scales[i + 2];
    v[i + 3] = static_cast<float>(total3 + 127 * w3[num_in]) * scales[i + 3];
  }
  for (; i < num_out; ++i) {
    const int8_t *row = w[i];
    int total = 0;
    for (int j = 0; j < num_in; ++j) {
      total += row[j] * u[j];
    }
    v[i] = static_cast<float>(total + 127 * row[num_in]) * scales[i];
  }
}

} // namespace zorvangel
