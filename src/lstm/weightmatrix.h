// The weights of one fully connected transform: float for training, int8
// with one scale per row for fast recognition, and the training state of
// momentum and Adam updates.
#ifndef ZORVANGEL_LSTM_WEIGHTMATRIX_H_
#define ZORVANGEL_LSTM_WEIGHTMATRIX_H_

#include <cstdint>
#include <vector>

#include "generic2darray.h"
#include "helpers.h"

namespace zorvangel {

// A float array whose rows are the columns of the array it was made from.
class TransposedArray : public GENERIC_2D_ARRAY<float> {
 public:
  TransposedArray() = default;
  TransposedArray(int dim1, int dim2) : GENERIC_2D_ARRAY<float>(dim1, dim2, 0.0f) {}
  ~TransposedArray() override = default;

  // Becomes the transpose of input: element (j, i) = input(i, j).
  void Transpose(const GENERIC_2D_ARRAY<float> &input);
};

class WeightMatrix {
 public:
  WeightMatrix() = default;
  ~WeightMatrix();
  // Shaped int8 weights are counted by the kernel selection; a matrix is
  // moved into place, never copied.
  WeightMatrix(const WeightMatrix &) = delete;
  WeightMatrix &operator=(const WeightMatrix &) = delete;

  // A new float matrix of no rows and ni columns (inputs + 1), drawn from
  // [-weight_range, weight_range] when a randomizer is given. Returns no * ni.
  int InitWeightsFloat(int no, int ni, bool use_adam, float weight_range, TRand *randomizer);
  // Rebuilds the rows for a new output set: row i becomes old row
  // code_map[i], or the mean row for a negative entry. Returns cols * rows.
  int RemapOutputs(const std::vector<int> &code_map);
  // Switches to int8 weights with one scale per row, for good.
  void ConvertToInt();
  // Prepares the gradient and update arrays.
  void InitBackward();

  bool Serialize(bool training, TFile *fp) const;
  bool DeSerialize(bool training, TFile *fp);
  // The older float layout, which is not supported: always refused.
  bool DeSerializeOld(bool training, TFile *fp);

  int output_count() const { return int8_mode_ ? int_weights_.dim1() : float_weights_.dim1(); }
  int input_count() const { return (int8_mode_ ? int_weights_.dim2() : float_weights_.dim2()) - 1; }
  bool int8_mode() const { return int8_mode_; }
  bool adam_enabled() const { return adam_enabled_; }
  const float *float_row(int index) const { return float_weights_[index]; }
  float delta(int i, int j) const { return deltas_(i, j); }
  const GENERIC_2D_ARRAY<int8_t> &int_weights() const { return int_weights_; }
  const std::vector<float> &row_scales() const { return row_scales_; }
  const std::vector<int8_t> &kernel_weights() const { return kernel_weights_; }
  const GENERIC_2D_ARRAY<float> &float_weights() const { return float_weights_; }
  GENERIC_2D_ARRAY<float> &float_weights() { return float_weights_; }
  const GENERIC_2D_ARRAY<float> &momentum_updates() const { return momentum_updates_; }

  // v = W (u, 1): u holds NumInputs() values, v receives NumOutputs().
  void MatrixDotVector(const float *u, float *v) const;
  // The int8 product. With a kernel selected, u must be readable for
  // RoundUpInputs(NumInputs()) bytes and v writable for
  // RoundUpOutputs(NumOutputs()) floats.
  void MatrixDotVector(const int8_t *u, float *v) const;
  // v = u W without the bias column: u holds NumOutputs() values.
  void VectorDotMatrix(const float *u, float *v) const;
  // inout[c] += w(0, c) * v[c] over the columns of the first row.
  void MultiplyAccumulate(const float *v, float *inout);
  // deltas = u v^T over the timesteps, with the bias column the sum of u.
  void SumOuterTransposed(const TransposedArray &u, const TransposedArray &v, bool parallel);
  void Update(float learning_rate, float momentum, float adam_beta, int num_samples);
  void AddDeltas(const WeightMatrix &other);
  void CountAlternators(const WeightMatrix &other, float *same, float *changed) const;
  void Debug2D(const char *msg);

 private:
  // Lays the int8 weights out for the selected kernel, if any.
  void ShapeForKernel();
  void ReleaseKernelWeights();

  GENERIC_2D_ARRAY<float> float_weights_;
  GENERIC_2D_ARRAY<int8_t> int_weights_;
  TransposedArray transposed_weights_;
  bool int8_mode_ = false;
  bool adam_enabled_ = false;
  std::vector<float> row_scales_;
  GENERIC_2D_ARRAY<float> deltas_;
  GENERIC_2D_ARRAY<float> momentum_updates_;
  GENERIC_2D_ARRAY<float> delta_square_sums_;
  std::vector<int8_t> kernel_weights_;
  // True while kernel_weights_ is counted as shaped for the kernel.
  bool counted_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_WEIGHTMATRIX_H_
