/*
 * Multiplies each timestep of its input by one weight matrix and passes the products through the
 * activation that type_ selects. Forward sizes the output, calls SetupForward and runs
 * ForwardTimeStep over the steps; in training these leave behind the inputs and activations that
 * the backward pass reads, so Backward must follow a training Forward over the same steps.
 * BackwardTimeStep turns the deltas of one step into errors, and FinishBackward combines the
 * errors of all steps with the inputs into weight deltas. Another layer can embed this one by
 * calling the step methods itself in the same order.
 */
#include "fullyconnected.h"

#include <cmath>

#include "functions.h"
#include "intsimdmatrix.h"
#include "networkscratch.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// e to the power -86: the floor of every softmax value before normalising.
constexpr float kSoftmaxFloor = 4.4737793e-38f;

// Gives the room a row of products needs. A SIMD kernel may work on a padded number of outputs, so
// a buffer of exactly count floats could be too short for it; without a kernel the count is used
// as it is.
int RoundedOutputs(int count) {
  const IntSimdMatrix *kernel = IntSimdMatrix::intSimdMatrix;
  return kernel != nullptr ? kernel->RoundUpOutputs(count) : count;
}

} // namespace

void ApplySoftmax(int n, float *inout) {
  if (n <= 0) {
    return;
  }
  // The maximum is subtracted first so that the exponents are at most 0 and the exponential cannot
  // overflow. For the inputs 1 and 3 the differences are -2 and 0, the exponentials about 0.135
  // and 1, and after division by 1.135 the results are about 0.119 and 0.881.
  float max_output = inout[0];
  for (int i = 1; i < n; ++i) {
    if (inout[i] > max_output) {
      max_output = inout[i];
    }
  }
  float prob_total = 0.0f;
  for (int i = 0; i < n; ++i) {
    float prob = inout[i] - max_output;
    prob = prob < -86.0f ? kSoftmaxFloor : std::exp(std::min(prob, 0.0f));
    prob_total += prob;
    inout[i] = prob;
  }
  if (prob_total > 0.0f) {
    for (int i = 0; i < n; ++i) {
      inout[i] /= prob_total;
    }
  }
}

FullyConnected::FullyConnected(const std::string &name, int ni, int no, NetworkType type)
    : Network(type, name, ni, no) {}

StaticShape FullyConnected::OutputShape(const StaticShape &input_shape) const {
  // Types without a case here, such as NT_TANH and NT_RELU, keep LOSS_NONE. Apart from depth and
  // loss kind the result carries over the input shape.
  LossKind loss_type = LOSS_NONE;
  if (type_ == NT_SOFTMAX) {
    loss_type = LOSS_CTC;
  } else if (type_ == NT_SOFTMAX_NO_CTC) {
    loss_type = LOSS_SOFTMAX;
  } else if (type_ == NT_LOGISTIC) {
    loss_type = LOSS_LOGISTIC;
  }
  StaticShape result(input_shape);
  result.set_depth(no_);
  result.set_loss_kind(loss_type);
  return result;
}

std::string FullyConnected::spec() const {
  const char *letters = "Fm";
  switch (type_) {
    case NT_LOGISTIC:
      letters = "Fs";
      break;
    case NT_LIN_LOGISTIC:
      letters = "Fp";
      break;
    case NT_LIN_TANH:
      letters = "Fn";
      break;
    case NT_TANH:
      letters = "Ft";
      break;
    case NT_RELU:
      letters = "Fr";
      break;
    case NT_LINEAR:
      letters = "Fl";
      break;
    case NT_SOFTMAX:
      letters = "Fc";
      break;
    default:
      break;
  }
  return letters + std::to_string(no_);
}

// The test needs the state from before this call, so it comes ahead of the base class call that
// passes on the new one.
void FullyConnected::SetEnableTraining(TrainingState state) {
  // The training buffers are made when training first starts and kept.
  if (state == TRAIN_ON && training_state_ != TRAIN_ON) {
    matrix_.InitBackward();
  }
  Network::SetEnableTraining(state);
}

int FullyConnected::InitWeights(float range, TRand *randomizer) {
  Network::SetRandomizer(randomizer);
  // The extra column holds the bias weights: a layer of 10 inputs and 4 outputs asks for a 4 x 11
  // matrix.
  weight_count_ =
      matrix_.InitWeightsFloat(no_, ni_ + 1, HasFlag(NF_ADAM_UPDATE), range, randomizer);
  return weight_count_;
}

// Acts only on an NT_SOFTMAX layer whose output count equals old_no; otherwise the layer stays as
// it is and returns its present weight count. no_ must change together with the matrix, because
// Forward sizes its rows from no_.
int FullyConnected::RemapOutputs(int old_no, const std::vector<int> &code_map) {
  if (type_ == NT_SOFTMAX && no_ == old_no) {
    weight_count_ = matrix_.RemapOutputs(code_map);
    no_ = static_cast<int>(code_map.size());
  }
  return weight_count_;
}

void FullyConnected::ConvertToInt() {
  matrix_.ConvertToInt();
}

void FullyConnected::DebugWeights() {
  matrix_.Debug2D(name_.c_str());
}

bool FullyConnected::Serialize(TFile *fp) const {
  return Network::Serialize(fp) && matrix_.Serialize(training(), fp);
}

// Reads the matrix alone, although Serialize writes the base record ahead of it: the caller must
// have read that record, and ni_ and no_ must be set, before this runs.
bool FullyConnected::DeSerialize(TFile *fp) {
  if (!matrix_.DeSerialize(training(), fp)) {
    return false;
  }
  // The products read ni_ inputs and write no_ outputs per timestep.
  if (matrix_.output_count() != no_ || matrix_.input_count() != ni_) {
    tprintf("Fully connected layer %s has a %d x %d matrix for %d inputs and %d outputs\n",
            name_.c_str(), matrix_.output_count(), matrix_.input_count() + 1, ni_, no_);
    return false;
  }
  return true;
}

void FullyConnected::Update(float learning_rate, float momentum, float adam_beta, int num_samples) {
  matrix_.Update(learning_rate, momentum, adam_beta, num_samples);
}

void FullyConnected::CountAlternators(const Network &other, float *same, float *changed) const {
  ASSERT_HOST(other.type() == type_);
  const auto *fc = static_cast<const FullyConnected *>(&other);
  matrix_.CountAlternators(fc->matrix_, same, changed);
}

void FullyConnected::Forward(bool, const NetworkIO &input, const TransposedArray *input_transpose,
                             NetworkScratch *scratch, NetworkIO *output) {
  int width = input.Width();
  if (type_ == NT_SOFTMAX) {
    output->ResizeLikeFloat(input, no_);
  } else {
    output->ResizeToMap(input, no_);
  }
  SetupForward(input, input_transpose);
  NetworkScratch::FloatVec output_line(no_, RoundedOutputs(no_), scratch);
  NetworkScratch::FloatVec source_line(ni_, ni_, scratch);
  for (int t = 0; t < width; ++t) {
    if (input.int_mode()) {
      ForwardTimeStep(input.int_row(t), t, output_line);
    } else {
      input.ReadTimeStep(t, source_line);
      ForwardTimeStep(source_line, t, output_line);
    }
    output->WriteTimeStep(t, output_line);
    // The copy is taken after the write because the derivatives in BackwardTimeStep are functions
    // of the output value. NT_SOFTMAX needs no copy, as its errors come straight from the deltas.
    if (training() && type_ != NT_SOFTMAX) {
      activations_.CopyTimeStepFrom(t, *output, t);
    }
  }
  if (training() && type_ != NT_SOFTMAX) {
    activations_.ZeroInvalidElements();
  }
  output->ZeroInvalidElements();
}

// A transposed input given here is borrowed, so it must stay alive and unchanged until
// FinishBackward has read it. With a null pointer the float overload of ForwardTimeStep fills
// saved_inputs_ instead, one step at a time.
void FullyConnected::SetupForward(const NetworkIO &input, const TransposedArray *input_transpose) {
  if (training()) {
    activations_.ResizeToMap(input, no_);
    shared_inputs_ = input_transpose;
    if (shared_inputs_ == nullptr) {
      saved_inputs_.ResizeNoInit(ni_, input.Width());
    }
  }
}

// Applies the activation in place to the products that the two overloads below have just put in
// output_line.
void FullyConnected::ForwardTimeStep(int, float *output_line) {
  switch (type_) {
    case NT_TANH:
      for (int i = 0; i < no_; ++i) {
        output_line[i] = Tanh(output_line[i]);
      }
      break;
    case NT_LOGISTIC:
      for (int i = 0; i < no_; ++i) {
        output_line[i] = Logistic(output_line[i]);
      }
      break;
    case NT_LIN_LOGISTIC:
      for (int i = 0; i < no_; ++i) {
        float x = output_line[i];
        output_line[i] = x <= 0.0f ? 0.0f : (x >= 1.0f ? 1.0f : x);
      }
      break;
    case NT_LIN_TANH:
      for (int i = 0; i < no_; ++i) {
        float x = output_line[i];
        output_line[i] = x <= -1.0f ? -1.0f : (x >= 1.0f ? 1.0f : x);
      }
      break;
    case NT_RELU:
      for (int i = 0; i < no_; ++i) {
        if (output_line[i] <= 0.0f) {
          output_line[i] = 0.0f;
        }
      }
      break;
    case NT_LINEAR:
      break;
    case NT_SOFTMAX:
    case NT_SOFTMAX_NO_CTC:
      ApplySoftmax(no_, output_line);
      break;
    default:
      ASSERT_HOST_MSG(false, "Invalid fully-connected type!\n");
  }
}

void FullyConnected::ForwardTimeStep(const float *float_input, int t, float *output_line) {
  if (training() && shared_inputs_ == nullptr) {
    for (int i = 0; i < ni_; ++i) {
      saved_inputs_(i, t) = float_input[i];
    }
  }
  matrix_.MatrixDotVector(float_input, output_line);
  ForwardTimeStep(t, output_line);
}

void FullyConnected::ForwardTimeStep(const int8_t *int8_input, int t, float *output_line) {
  matrix_.MatrixDotVector(int8_input, output_line);
  ForwardTimeStep(t, output_line);
}

namespace {

// The derivatives take the activation's output y, not its argument, so the arguments need not be
// kept from the forward pass. A logistic output of 0.5 gives 0.5 * 0.5 = 0.25.
struct LogisticDerivative {
  float operator()(float y) const { return y * (1.0f - y); }
};
struct TanhDerivative {
  float operator()(float y) const { return 1.0f - y * y; }
};
// The strict bounds give 0 at exactly 0 and 1, the values that clipping produces, so a clipped
// output passes no error back.
struct LinLogisticDerivative {
  float operator()(float y) const { return 0.0f < y && y < 1.0f ? 1.0f : 0.0f; }
};
struct LinTanhDerivative {
  float operator()(float y) const { return -1.0f < y && y < 1.0f ? 1.0f : 0.0f; }
};
struct ReluDerivative {
  float operator()(float y) const { return y > 0.0f ? 1.0f : 0.0f; }
};

} // namespace

// Leaves the errors at the activation's input in error_line and files them under step t of
// error_record. A null backprop_line skips only the product that carries them back to the layer's
// inputs; the record is filled regardless, since the weight deltas depend on it.
void FullyConnected::BackwardTimeStep(const NetworkIO &fwd_deltas, int t, float *error_line,
                                      TransposedArray *error_record, float *backprop_line) {
  switch (type_) {
    case NT_TANH:
      activations_.FuncProduct<TanhDerivative>(fwd_deltas, t, error_line);
      break;
    case NT_LOGISTIC:
      activations_.FuncProduct<LogisticDerivative>(fwd_deltas, t, error_line);
      break;
    case NT_LIN_LOGISTIC:
      activations_.FuncProduct<LinLogisticDerivative>(fwd_deltas, t, error_line);
      break;
    case NT_LIN_TANH:
      activations_.FuncProduct<LinTanhDerivative>(fwd_deltas, t, error_line);
      break;
    case NT_RELU:
      activations_.FuncProduct<ReluDerivative>(fwd_deltas, t, error_line);
      break;
    // No derivative is applied here, so for the softmax types the deltas must already be errors at
    // the input of the softmax.
    case NT_LINEAR:
    case NT_SOFTMAX:
    case NT_SOFTMAX_NO_CTC:
      fwd_deltas.ReadTimeStep(t, error_line);
      break;
    default:
      ASSERT_HOST_MSG(false, "Invalid fully-connected type!\n");
  }
  if (backprop_line != nullptr) {
    matrix_.VectorDotMatrix(error_line, backprop_line);
  }
  for (int i = 0; i < no_; ++i) {
    (*error_record)(i, t) = error_line[i];
  }
}

// Runs once, after BackwardTimeStep has filled the record for all steps, and reads the inputs from
// wherever SetupForward arranged for them to be.
void FullyConnected::FinishBackward(const TransposedArray &error_record) {
  if (shared_inputs_ == nullptr) {
    matrix_.SumOuterTransposed(error_record, saved_inputs_, true);
  } else {
    matrix_.SumOuterTransposed(error_record, *shared_inputs_, true);
  }
}

// Returns whether back_deltas holds errors for the layer before. When needs_backprop_ is false it
// is sized but no step is written to it, while the weight deltas are still summed.
bool FullyConnected::Backward(bool, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                              NetworkIO *back_deltas) {
  back_deltas->ResizeToMap(fwd_deltas, ni_);
  int width = fwd_deltas.Width();
  NetworkScratch::FloatVec error_line(no_, no_, scratch);
  NetworkScratch::FloatVec input_errors;
  if (needs_backprop_) {
    input_errors.Init(ni_, ni_, scratch);
  }
  NetworkScratch::ArrayHolder error_record;
  error_record.Init(no_, width, scratch);
  for (int t = 0; t < width; ++t) {
    float *backprop_line = needs_backprop_ ? input_errors.get() : nullptr;
    BackwardTimeStep(fwd_deltas, t, error_line, error_record, backprop_line);
    if (backprop_line != nullptr) {
      back_deltas->WriteTimeStep(t, backprop_line);
    }
  }
  FinishBackward(*error_record.get());
  if (needs_backprop_) {
    back_deltas->ZeroInvalidElements();
    return true;
  }
  return false;
}

} // namespace zorvangel
