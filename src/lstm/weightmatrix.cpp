/*
 * Holds one layer's weights, as floats or as int8 values with a scale per row, and does the
 * products, the training updates and the storage for them. The last column of a row is its bias.
 * In training, SumOuterTransposed fills deltas_, AddDeltas may merge those of another matrix, and
 * Update turns them into weight changes and refreshes the transposed copy that VectorDotMatrix
 * reads. ConvertToInt replaces the float weights with int8 ones, after which MatrixDotVector runs
 * on the kernel's shaped copy when there is a kernel.
 */
#include "weightmatrix.h"

#include <cmath>

#include "dotproduct.h"
#include "intsimdmatrix.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// With both dimensions at this limit the cell count still needs more than 32 bits, so the size
// checks below multiply in uint64_t.
constexpr int32_t kMaxDimension = 65535;
// Mode byte: int8 weights, Adam, and the current layout (float64 values).
constexpr uint8_t kModeInt8 = 1;
// The flags are added together: a float matrix trained with Adam stores 4 + 128 = 132, a plain
// int8 one 1 + 128 = 129.
constexpr uint8_t kModeAdam = 4;
constexpr uint8_t kModeFloat64 = 128;

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The value must already lie in int8
// range, as the cast does not saturate; callers scale or clamp first.
int8_t RoundToInt8(double h) {
  double r = h >= 0 ? std::trunc(h + 0.5) : -std::trunc(0.5 - h);
  return static_cast<int8_t>(r);
}

// Writes int32 rows and columns, a float64 fill value, then the cells row by row widened to
// float64. A 2 x 3 matrix takes 4 + 4 + 8 + 48 = 64 bytes.
bool Serialize(const GENERIC_2D_ARRAY<float> &array, TFile *fp) {
  int32_t rows = array.dim1();
  int32_t cols = array.dim2();
  if (!fp->Serialize(&rows) || !fp->Serialize(&cols)) {
    return false;
  }
  double fill = 0.0;
  if (!fp->Serialize(&fill)) {
    return false;
  }
  std::vector<double> row(cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      row[c] = array(r, c);
    }
    if (cols > 0 && !fp->Serialize(row.data(), cols)) {
      return false;
    }
  }
  return true;
}

// Reads a stored matrix of float64 values; the destination changes only
// when the whole record was there.
bool DeSerialize(TFile *fp, GENERIC_2D_ARRAY<float> &array) {
  int32_t rows;
  int32_t cols;
  if (!fp->DeSerialize(&rows) || !fp->DeSerialize(&cols)) {
    return false;
  }
  if (rows < 0 || rows > kMaxDimension || cols < 0 || cols > kMaxDimension) {
    tprintf("Weight matrix of %d x %d is out of range\n", rows, cols);
    return false;
  }
  // Read only to step over it; every cell has a stored value of its own.
  double fill;
  if (!fp->DeSerialize(&fill)) {
    return false;
  }
  // Compared with the data left before anything is allocated: a header of 65535 x 65535 alone
  // would otherwise ask for about 34 GB.
  uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
  if (cells * sizeof(double) > fp->Remaining()) {
    tprintf("Weight matrix of %d x %d is longer than its data\n", rows, cols);
    return false;
  }
  std::vector<double> values(cells);
  if (cells > 0 && !fp->DeSerialize(values.data(), cells)) {
    return false;
  }
  array.ResizeNoInit(rows, cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      array(r, c) = static_cast<float>(values[static_cast<size_t>(r) * cols + c]);
    }
  }
  return true;
}

} // namespace

void TransposedArray::Transpose(const GENERIC_2D_ARRAY<float> &input) {
  int rows = input.dim1();
  int cols = input.dim2();
  // No initial fill is needed because the loops write every cell.
  ResizeNoInit(cols, rows);
  for (int i = 0; i < rows; ++i) {
    const float *row = input[i];
    for (int j = 0; j < cols; ++j) {
      (*this)(j, i) = row[j];
    }
  }
}

WeightMatrix::~WeightMatrix() {
  ReleaseKernelWeights();
}

// counted_ pairs each AddShapedWeights with exactly one RemoveShapedWeights, so calling this
// again, or on a matrix that was never shaped, leaves the shared count alone.
void WeightMatrix::ReleaseKernelWeights() {
  if (counted_) {
    IntSimdMatrix::RemoveShapedWeights();
    counted_ = false;
  }
  kernel_weights_.clear();
}

// Needs int_weights_ and row_scales_ filled in beforehand. Without a kernel, kernel_weights_ stays
// empty, which is how MatrixDotVector knows to take the generic path.
void WeightMatrix::ShapeForKernel() {
  ReleaseKernelWeights();
  const IntSimdMatrix *kernel = IntSimdMatrix::intSimdMatrix;
  if (kernel == nullptr) {
    return;
  }
  int32_t rounded_num_out = 0;
  kernel->Init(int_weights_, kernel_weights_, rounded_num_out);
  // The kernel works on a rounded-up number of outputs, so the scales are padded with zeros to
  // match.
  row_scales_.resize(rounded_num_out, 0.0f);
  IntSimdMatrix::AddShapedWeights();
  counted_ = true;
}

// ni counts the bias column, so a layer with 10 inputs passes 11. A null randomizer leaves all
// weights at zero.
int WeightMatrix::InitWeightsFloat(int no, int ni, bool use_adam, float weight_range,
                                   TRand *randomizer) {
  int8_mode_ = false;
  ReleaseKernelWeights();
  float_weights_.Resize(no, ni, 0.0f);
  if (randomizer != nullptr && no > 0 && ni > 0) {
    for (int i = 0; i < no; ++i) {
      for (int j = 0; j < ni; ++j) {
        float_weights_(i, j) = static_cast<float>(randomizer->SignedRand(weight_range));
      }
    }
  }
  // Must be set before InitBackward, which sizes the Adam square sums only when this flag is on.
  adam_enabled_ = use_adam;
  InitBackward();
  return no * ni;
}

// Row i of the result is old row code_map[i]; an index outside the old rows takes the column means
// instead. With {2, -1, 0}, the new rows are old row 2, the means, and old row 0. The old weights
// are copied first because Resize overwrites them.
int WeightMatrix::RemapOutputs(const std::vector<int> &code_map) {
  GENERIC_2D_ARRAY<float> old_weights(float_weights_);
  int old_no = old_weights.dim1();
  int cols = old_weights.dim2();
  std::vector<float> means(cols, 0.0f);
  for (int c = 0; c < cols; ++c) {
    float sum = 0.0f;
    for (int r = 0; r < old_no; ++r) {
      sum += old_weights(r, c);
    }
    means[c] = old_no > 0 ? sum / old_no : 0.0f;
  }
  int new_no = static_cast<int>(code_map.size());
  float_weights_.Resize(new_no, cols, 0.0f);
  InitBackward();
  for (int i = 0; i < new_no; ++i) {
    int src = code_map[i];
    for (int c = 0; c < cols; ++c) {
      float_weights_(i, c) = src >= 0 && src < old_no ? old_weights(src, c) : means[c];
    }
  }
  return cols * new_no;
}

// Scales each row so that its largest magnitude becomes 127. With a maximum of 2.54 the scale is
// 0.02, and a weight of 1.0 is stored as 50. The float weights are dropped at the end, so this
// cannot be undone.
void WeightMatrix::ConvertToInt() {
  int rows = float_weights_.dim1();
  int cols = float_weights_.dim2();
  int_weights_.ResizeNoInit(rows, cols);
  row_scales_.clear();
  row_scales_.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    const float *row = float_weights_[i];
    float max_abs = 0.0f;
    for (int j = 0; j < cols; ++j) {
      max_abs = std::max(max_abs, std::fabs(row[j]));
    }
    float scale = max_abs / 127.0f;
    // The second division by 127 undoes the scaling of int8 inputs. In the row above, input 0.5
    // arrives as 64, and 50 * 64 * 0.02 / 127 is about 0.504, close to the exact 0.5.
    row_scales_.push_back(scale / 127.0f);
    // A row of zeros has scale 0; dividing by 1 instead avoids 0 / 0 and stores zeros.
    double divisor = scale == 0.0f ? 1.0 : scale;
    for (int j = 0; j < cols; ++j) {
      int_weights_(i, j) = RoundToInt8(row[j] / divisor);
    }
  }
  float_weights_.Resize(1, 1, 0.0f);
  int8_mode_ = true;
  ShapeForKernel();
}

// Sizes the training arrays to the weights, bias column included, and zeroes them, so any gathered
// momentum is lost.
void WeightMatrix::InitBackward() {
  int rows = output_count();
  int cols = input_count() + 1;
  deltas_.Resize(rows, cols, 0.0f);
  momentum_updates_.Resize(rows, cols, 0.0f);
  transposed_weights_.Transpose(float_weights_);
  if (adam_enabled_) {
    delta_square_sums_.Resize(rows, cols, 0.0f);
  }
}

// The order of fields must match DeSerialize. For float weights the training flag must also be the
// same on both sides, since it decides whether update matrices follow the weights. Int8 weights
// ignore it.
bool WeightMatrix::Serialize(bool training, TFile *fp) const {
  uint8_t mode = (adam_enabled_ ? kModeAdam : 0) | (int8_mode_ ? kModeInt8 : 0) | kModeFloat64;
  if (!fp->Serialize(&mode)) {
    return false;
  }
  if (int8_mode_) {
    int32_t rows = int_weights_.dim1();
    int32_t cols = int_weights_.dim2();
    int8_t fill = int_weights_.empty_value();
    if (!fp->Serialize(&rows) || !fp->Serialize(&cols) || !fp->Serialize(&fill)) {
      return false;
    }
    for (int r = 0; r < rows; ++r) {
      if (cols > 0 && !fp->Serialize(int_weights_[r], cols)) {
        return false;
      }
    }
    // This count includes any padding added for a kernel, so it can exceed the number of rows.
    uint32_t count = static_cast<uint32_t>(row_scales_.size());
    if (!fp->Serialize(&count)) {
      return false;
    }
    for (float scale : row_scales_) {
      // Stored without the extra division by 127 that row_scales_ carries; DeSerialize divides by
      // 127 again.
      double value = static_cast<float>(127.0f * scale);
      if (!fp->Serialize(&value)) {
        return false;
      }
    }
    return true;
  }
  if (!zorvangel::Serialize(float_weights_, fp)) {
    return false;
  }
  if (training) {
    if (!zorvangel::Serialize(momentum_updates_, fp)) {
      return false;
    }
    if (adam_enabled_ && !zorvangel::Serialize(delta_square_sums_, fp)) {
      return false;
    }
  }
  return true;
}

bool WeightMatrix::DeSerialize(bool training, TFile *fp) {
  uint8_t mode;
  if (!fp->DeSerialize(&mode)) {
    return false;
  }
  if ((mode & kModeFloat64) == 0) {
    return DeSerializeOld(training, fp);
  }
  bool int8 = (mode & kModeInt8) != 0;
  bool adam = (mode & kModeAdam) != 0;
  if (int8) {
    int32_t rows;
    int32_t cols;
    if (!fp->DeSerialize(&rows) || !fp->DeSerialize(&cols)) {
      return false;
    }
    // Every row ends with its bias: a row needs at least that column.
    if (rows < 0 || rows > kMaxDimension || cols < 1 || cols > kMaxDimension) {
      tprintf("Int8 weight matrix of %d x %d is out of range\n", rows, cols);
      return false;
    }
    int8_t fill;
    if (!fp->DeSerialize(&fill)) {
      return false;
    }
    uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    if (cells > fp->Remaining()) {
      tprintf("Int8 weight matrix of %d x %d is longer than its data\n", rows, cols);
      return false;
    }
    // Values and scales go into locals first, so a short or mismatched int8 record fails before
    // any member changes.
    std::vector<int8_t> values(cells);
    if (cells > 0 && !fp->DeSerialize(values.data(), cells)) {
      return false;
    }
    uint32_t count;
    if (!fp->DeSerialize(&count)) {
      return false;
    }
    // The products read one scale per row.
    if (count < static_cast<uint32_t>(rows)) {
      tprintf("Int8 weight matrix has %u scales for %d rows\n", count, rows);
      return false;
    }
    if (static_cast<uint64_t>(count) * sizeof(double) > fp->Remaining()) {
      tprintf("Int8 weight matrix scales are longer than their data\n");
      return false;
    }
    std::vector<double> scales(count);
    if (count > 0 && !fp->DeSerialize(scales.data(), count)) {
      return false;
    }
    int8_mode_ = true;
    adam_enabled_ = adam;
    int_weights_.Resize(rows, cols, fill);
    for (int r = 0; r < rows; ++r) {
      std::copy(values.begin() + static_cast<size_t>(r) * cols,
                values.begin() + static_cast<size_t>(r + 1) * cols, int_weights_[r]);
    }
    row_scales_.clear();
    for (double value : scales) {
      row_scales_.push_back(static_cast<float>(value / 127.0));
    }
    float_weights_.Resize(1, 1, 0.0f);
    ShapeForKernel();
    if (IntSimdMatrix::intSimdMatrix != nullptr) {
      // The file may hold scales padded for a different kernel, so the list is cut or extended to
      // what this one needs.
      row_scales_.resize(IntSimdMatrix::intSimdMatrix->RoundUpOutputs(rows), 0.0f);
    }
    return true;
  }
  GENERIC_2D_ARRAY<float> weights;
  if (!zorvangel::DeSerialize(fp, weights)) {
    return false;
  }
  if (weights.dim2() < 1) {
    tprintf("Weight matrix of %d x %d has no bias column\n", weights.dim1(), weights.dim2());
    return false;
  }
  int8_mode_ = false;
  adam_enabled_ = adam;
  ReleaseKernelWeights();
  float_weights_ = weights;
  // Running forward needs just the weights; the gradient arrays and the transposed copy are not
  // set up on this path.
  if (!training) {
    return true;
  }
  InitBackward();
  GENERIC_2D_ARRAY<float> updates;
  if (!zorvangel::DeSerialize(fp, updates)) {
    return false;
  }
  // Update walks weights, deltas and updates with one flat index, so their shapes must agree.
  if (updates.dim1() != weights.dim1() || updates.dim2() != weights.dim2()) {
    tprintf("Weight updates of %d x %d do not match weights of %d x %d\n", updates.dim1(),
            updates.dim2(), weights.dim1(), weights.dim2());
    return false;
  }
  momentum_updates_ = updates;
  if (adam_enabled_) {
    GENERIC_2D_ARRAY<float> squares;
    if (!zorvangel::DeSerialize(fp, squares)) {
      return false;
    }
    if (squares.dim1() != weights.dim1() || squares.dim2() != weights.dim2()) {
      tprintf("Weight square sums do not match the weights\n");
      return false;
    }
    delta_square_sums_ = squares;
  }
  return true;
}

bool WeightMatrix::DeSerializeOld(bool, TFile *) {
  tprintf("Weight matrix in the older float layout is not supported\n");
  return false;
}

void WeightMatrix::MatrixDotVector(const float *u, float *v) const {
  if (int8_mode_) {
    // Float input to int8 weights (a model mixing both forms): quantised
    // as the buffers would, with room for whole kernel registers.
    int num_in = input_count();
    const IntSimdMatrix *kernel = IntSimdMatrix::intSimdMatrix;
    std::vector<int8_t> quantised(kernel != nullptr ? kernel->RoundUpInputs(num_in) : num_in, 0);
    for (int j = 0; j < num_in; ++j) {
      // Inputs are expected within -1 to 1, and anything beyond saturates: 0.5 becomes 64 and 3.0
      // becomes 127. Clamping comes before rounding to keep the cast in range.
      quantised[j] = RoundToInt8(std::min(127.0, std::max(-127.0, u[j] * 127.0)));
    }
    int rows = output_count();
    std::vector<float> result(kernel != nullptr ? kernel->RoundUpOutputs(rows) : rows);
    MatrixDotVector(quantised.data(), result.data());
    // The kernel may fill padded outputs as well, so it writes to a local buffer and only the real
    // rows reach v.
    std::copy_n(result.data(), rows, v);
    return;
  }
  int rows = float_weights_.dim1();
  int num_in = float_weights_.dim2() - 1;
  for (int i = 0; i < rows; ++i) {
    const float *row = float_weights_[i];
    // The bias is added as if it had a constant input of 1.
    v[i] = DotProduct(row, u, num_in) + row[num_in];
  }
}

// Each overload hands over to the other only when the input form and the weight form differ. The
// second call then finds them matching, so the two cannot call each other endlessly.
void WeightMatrix::MatrixDotVector(const int8_t *u, float *v) const {
  if (!int8_mode_) {
    // Int8 input to float weights (a model mixing both forms).
    int num_in = input_count();
    std::vector<float> values(num_in);
    for (int j = 0; j < num_in; ++j) {
      values[j] = u[j] / 127.0f;
    }
    MatrixDotVector(values.data(), v);
    return;
  }
  // The shaped weights suit only the kernel that ShapeForKernel used, so intSimdMatrix must not
  // change while they exist.
  if (!kernel_weights_.empty()) {
    IntSimdMatrix::intSimdMatrix->kernel_(int_weights_.dim1(), int_weights_.dim2(),
                                          kernel_weights_.data(), row_scales_.data(), u, v);
  } else {
    IntSimdMatrix::MatrixDotVector(int_weights_, row_scales_.data(), u, v);
  }
}

// Computes v[j] as the sum of weight(i, j) * u[i]. The transposed copy makes each weight column a
// contiguous row for DotProduct. The bias column is skipped, since it has no input to pass an
// error back to.
void WeightMatrix::VectorDotMatrix(const float *u, float *v) const {
  int num_in = transposed_weights_.dim1() - 1;
  int rows = transposed_weights_.dim2();
  for (int j = 0; j < num_in; ++j) {
    v[j] = DotProduct(transposed_weights_[j], u, rows);
  }
}

// Works element by element on row 0 alone, treating its last column like the others rather than as
// a bias.
void WeightMatrix::MultiplyAccumulate(const float *v, float *inout) {
  int cols = float_weights_.dim2();
  const float *row = float_weights_[0];
  for (int c = 0; c < cols; ++c) {
    inout[c] = inout[c] + row[c] * v[c];
  }
}

// Both arguments have time steps as columns. Output row {1, 2} and input row {3, 4} give 1 * 3 + 2
// * 4 = 11, and the bias cell gets 1 + 2 = 3. Cells are overwritten, not added to.
void WeightMatrix::SumOuterTransposed(const TransposedArray &u, const TransposedArray &v, bool) {
  int num_outputs = deltas_.dim1();
  int num_inputs = deltas_.dim2() - 1;
  int steps = u.dim2();
  for (int i = 0; i < num_outputs; ++i) {
    const float *u_row = u[i];
    for (int j = 0; j < num_inputs; ++j) {
      deltas_(i, j) = DotProduct(u_row, v[j], steps);
    }
    float total = 0.0f;
    for (int k = 0; k < steps; ++k) {
      total += u_row[k];
    }
    deltas_(i, num_inputs) = total;
  }
}

// deltas_ is scaled in place, so it has to be filled again before the next call. Changes are added
// to the weights, so the deltas must point the way the weights should move.
void WeightMatrix::Update(float learning_rate, float momentum, float adam_beta, int num_samples) {
  if (adam_enabled_ && momentum > 0.0f && num_samples > 0) {
    // Corrects for averages that start at zero. At the first sample, with momentum 0.9 and
    // adam_beta 0.999, the rate is multiplied by sqrt(0.001) / 0.1, about 0.316. For large counts
    // both powers fade and the factor nears 1.
    if (num_samples < 200000) {
      double corrected = static_cast<float>(
          learning_rate * std::sqrt(1.0 - std::pow(static_cast<double>(adam_beta), num_samples)));
      learning_rate = static_cast<float>(
          corrected / (1.0 - std::pow(static_cast<double>(momentum), num_samples)));
    }
    int size = deltas_.dim1() * deltas_.dim2();
    float *sq = size > 0 ? &delta_square_sums_(0, 0) : nullptr;
    const float *d = size > 0 ? &deltas_(0, 0) : nullptr;
    // The squares need the raw deltas, so this runs before the learning rate is multiplied in.
    for (int k = 0; k < size; ++k) {
      sq[k] = sq[k] * adam_beta + ((1.0f - adam_beta) * d[k]) * d[k];
    }
    deltas_ *= learning_rate * (1.0f - momentum);
    momentum_updates_ *= momentum;
    momentum_updates_ += deltas_;
    float epsilon = learning_rate * 1e-8f;
    float *w = size > 0 ? &float_weights_(0, 0) : nullptr;
    const float *m = size > 0 ? &momentum_updates_(0, 0) : nullptr;
    for (int k = 0; k < size; ++k) {
      double change = m[k] / (std::sqrt(static_cast<double>(sq[k])) + epsilon);
      w[k] = static_cast<float>(w[k] + change);
    }
  } else {
    deltas_ *= learning_rate;
    momentum_updates_ += deltas_;
    // With rate 0.1, momentum 0.5 and a delta of 1 each time, the weight moves by 0.1 and then by
    // 0.05 + 0.1 = 0.15. Zero momentum clears the updates without moving the weights, and a
    // negative one just lets them accumulate.
    if (momentum > 0.0f) {
      float_weights_ += momentum_updates_;
    }
    if (momentum >= 0.0f) {
      momentum_updates_ *= momentum;
    }
  }
  transposed_weights_.Transpose(float_weights_);
}

// Has to run before Update, which scales deltas_, and needs matrices of equal shape.
void WeightMatrix::AddDeltas(const WeightMatrix &other) {
  deltas_ += other.deltas_;
}

// Adds to the caller's totals without resetting them. Updates of 0.2 and -0.3 add 0.06 to changed;
// those with equal signs add their product to same.
void WeightMatrix::CountAlternators(const WeightMatrix &other, float *same, float *changed) const {
  int rows = momentum_updates_.dim1();
  int cols = momentum_updates_.dim2();
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      float product = momentum_updates_(i, j) * other.momentum_updates_(i, j);
      if (product < 0.0f) {
        *changed -= product;
      } else {
        *same += product;
      }
    }
  }
}

void WeightMatrix::Debug2D(const char *msg) {
  STATS histogram(0, 15);
  auto add = [&histogram](double x) {
    int bucket = 15;
    // Buckets are rounded negative powers of two: 0.25 falls in 2, magnitudes of 1 and above in 0.
    // Zero has no logarithm and stays in 15 with the tiniest values.
    if (x != 0.0) {
      float l = static_cast<float>(-std::log2(std::fabs(x)));
      double r = l >= 0 ? std::trunc(l + 0.5) : -std::trunc(0.5 - l);
      bucket = static_cast<int>(std::min(15.0, std::max(0.0, r)));
    }
    histogram.add(bucket, 1);
  };
  if (int8_mode_) {
    for (int i = 0; i < int_weights_.dim1(); ++i) {
      for (int j = 0; j < int_weights_.dim2(); ++j) {
        add(static_cast<float>(int_weights_(i, j) * row_scales_[i]));
      }
    }
  } else {
    for (int i = 0; i < float_weights_.dim1(); ++i) {
      for (int j = 0; j < float_weights_.dim2(); ++j) {
        add(float_weights_(i, j));
      }
    }
  }
  tprintf("%s\n", msg);
  histogram.print();
}

} // namespace zorvangel
