/*
 * Runs a recurrent layer whose gates each multiply one shared source row, made of the input, an
 * optional softmax feedback and the previous outputs, by their own matrix. Forward walks the steps
 * in order: it assembles the row, computes the gates, updates the cell, writes the output and
 * carries the state on, along x and, for two-dimensional layers, also along y. In training it
 * leaves the gates, states and source rows in members, which Backward reads while walking the same
 * steps in reverse. The weight deltas are summed once at the end, from the errors recorded at each
 * step.
 */
#include "lstm.h"

#include <algorithm>
#include <cmath>

#include "functions.h"
#include "intsimdmatrix.h"
#include "networkscratch.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The cell state is held within this range before the output is formed.
constexpr float kStateLimit = 100.0f;
// Gate errors, and state errors of one- and two-dimensional layers.
constexpr float kGateErrorLimit = 1.0f;
// two_d_ selects between these two limits; the wider one goes with cells that can receive state
// errors from two directions.
constexpr float kStateErrorLimit1d = 4.0f;
constexpr float kStateErrorLimit2d = 9.0f;

const IntSimdMatrix *Kernel() {
  return IntSimdMatrix::intSimdMatrix;
}

// Rounding applies only to int8 products, and only when a kernel is present; in other cases the
// row gets exactly count floats.
int RoundOutputsIf(bool int_mode, int count) {
  return int_mode && Kernel() != nullptr ? Kernel()->RoundUpOutputs(count) : count;
}

void ClipVector(int n, float lower, float upper, float *v) {
  for (int i = 0; i < n; ++i) {
    v[i] = std::max(lower, std::min(upper, v[i]));
  }
}

// The first f values become the binary digits of the best class.
void WriteBestClassBits(int n, int nf, float *vec) {
  // Without this test nf digits could be written past the n values of vec. A feedback width of 0,
  // which a single class gives, leaves vec untouched.
  if (nf <= 0 || n < nf) {
    return;
  }
  // The search must finish before the digits are written, because they overwrite the scores it
  // reads. The strict comparison keeps the lowest index among equal scores.
  int index = 0;
  float best_score = vec[0];
  for (int i = 1; i < n; ++i) {
    if (vec[i] > best_score) {
      best_score = vec[i];
      index = i;
    }
  }
  // The lowest digit comes first: class 5 with nf 3 gives 1, 0, 1. Values from nf on keep their
  // scores, which is harmless as the gates read only the first nf.
  for (int i = 0; i < nf; ++i, index >>= 1) {
    vec[i] = (index & 1) != 0 ? 1.0f : 0.0f;
  }
}

// The steps above and below the cursor's along y, or -1 where there is none.
void NeighboursAlongY(const StrideMap::Index &cursor, int *up, int *down) {
  // up and down are written only when a neighbour exists, so the caller must preset both to -1.
  // The offsets are applied to copies, which leaves the cursor in place for the loop that owns it.
  if (cursor.index(FLEX_HEIGHT) > 0) {
    StrideMap::Index up_index(cursor);
    if (up_index.AddOffset(-1, FLEX_HEIGHT)) {
      *up = up_index.t();
    }
  }
  if (!cursor.IsLast(FLEX_HEIGHT)) {
    StrideMap::Index down_index(cursor);
    if (down_index.AddOffset(1, FLEX_HEIGHT)) {
      *down = down_index.t();
    }
  }
}

} // namespace

// Number of softmax values that the next step's gates read: the whole output, its class index in
// binary, or nothing for layers without a softmax.
int LSTM::FeedbackWidth(int no) const {
  if (type_ == NT_LSTM_SOFTMAX) {
    return no;
  }
  if (type_ == NT_LSTM_BINARY_SOFTMAX) {
    // ceil(log2(no)), computed in integers.
    int bits = 0;
    // For 100 classes the loop passes 64 and stops at 128, giving 7 bits; for one class it gives
    // 0. The bound on bits is tested first, so the shift never reaches the sign bit.
    while (bits < 31 && (1 << bits) < no) {
      ++bits;
    }
    return bits;
  }
  return 0;
}

// The source width adds up the parts of the row that AssembleGateSource fills. With 10 inputs, 4
// states and a binary softmax over 100 classes it is 10 + 4 + 7 = 21, or 25 when two-dimensional,
// since the outputs of the step above take another 4. NT_LSTM and NT_SUMM_LSTM put out the cell
// outputs themselves, hence no must equal ns there.
LSTM::LSTM(const std::string &name, int ni, int ns, int no, bool two_dimensional, NetworkType type)
    : Network(type, name, ni, no),
      source_width_(ni + ns),
      state_width_(ns),
      feedback_width_(0),
      two_d_(two_dimensional) {
  if (two_dimensional) {
    source_width_ += ns;
  }
  if (type_ == NT_LSTM || type_ == NT_SUMM_LSTM) {
    ASSERT_HOST(no == ns);
  } else if (type_ == NT_LSTM_SOFTMAX || type_ == NT_LSTM_BINARY_SOFTMAX) {
    feedback_width_ = FeedbackWidth(no);
    softmax_layer_ = std::make_unique<FullyConnected>("LSTM Softmax", ns, no, NT_SOFTMAX);
  } else {
    tprintf("%d is invalid type of LSTM!\n", type);
    ASSERT_HOST(false);
  }
  source_width_ += feedback_width_;
}

LSTM::~LSTM() = default;

StaticShape LSTM::OutputShape(const StaticShape &input_shape) const {
  StaticShape result = input_shape;
  result.set_depth(no_);
  // A summarising layer puts out one step per line, so the width shrinks to 1.
  if (type_ == NT_SUMM_LSTM) {
    result.set_width(1);
  }
  // The softmax layer sets the depth and the loss kind, so its shape replaces the one built here.
  if (softmax_layer_ != nullptr) {
    return softmax_layer_->OutputShape(result);
  }
  return result;
}

// The number is the state width; a softmax layer appends its own text with the output count. An
// NT_LSTM_SOFTMAX layer of 256 states and 100 classes gives LS256Fc100.
std::string LSTM::spec() const {
  std::string text;
  if (type_ == NT_LSTM) {
    text = "Lfx" + std::to_string(state_width_);
  } else if (type_ == NT_SUMM_LSTM) {
    text = "Lfxs" + std::to_string(state_width_);
  } else if (type_ == NT_LSTM_SOFTMAX) {
    text = "LS" + std::to_string(state_width_);
  } else if (type_ == NT_LSTM_BINARY_SOFTMAX) {
    text = "LE" + std::to_string(state_width_);
  }
  if (softmax_layer_ != nullptr) {
    text += softmax_layer_->spec();
  }
  return text;
}

// The gates get their training buffers only on the change to TRAIN_ON, which has to be detected
// before the base class receives the new state. The softmax makes the same test for itself.
void LSTM::SetEnableTraining(TrainingState state) {
  if (state == TRAIN_ON && training_state_ != TRAIN_ON) {
    for (int w = 0; w < NumGates(); ++w) {
      gate_matrices_[w].InitBackward();
    }
  }
  Network::SetEnableTraining(state);
  if (softmax_layer_ != nullptr) {
    softmax_layer_->SetEnableTraining(state);
  }
}

int LSTM::InitWeights(float range, TRand *randomizer) {
  Network::SetRandomizer(randomizer);
  weight_count_ = 0;
  // Each gate gets one row per state and one column per source feature, plus a column for the
  // bias. The total includes the softmax weights, which RemapOutputs relies on when it swaps their
  // share.
  for (int w = 0; w < NumGates(); ++w) {
    weight_count_ += gate_matrices_[w].InitWeightsFloat(state_width_, source_width_ + 1,
                                                        HasFlag(NF_ADAM_UPDATE), range, randomizer);
  }
  if (softmax_layer_ != nullptr) {
    weight_count_ += softmax_layer_->InitWeights(range, randomizer);
  }
  return weight_count_;
}

int LSTM::RemapOutputs(int old_no, const std::vector<int> &code_map) {
  if (softmax_layer_ != nullptr) {
    // The softmax is fed back into the gates: a change of the feedback
    // width would leave the gate matrices a width they no longer read.
    int new_no = static_cast<int>(code_map.size());
    // With NT_LSTM_SOFTMAX the feedback is as wide as the output, so any change in the number of
    // classes is refused. With the binary form 100 classes can become 120, as both need 7 bits,
    // but not 130, which needs 8. A refusal leaves the layer and its weight count unchanged.
    if (softmax_layer_->NumOutputs() == old_no && FeedbackWidth(new_no) != feedback_width_) {
      tprintf("LSTM layer %s cannot remap %d outputs to %d: its feedback width would change\n",
              name_.c_str(), old_no, new_no);
      return weight_count_;
    }
    // The old softmax count has to be taken off before the remap replaces it; the gates' share of
    // the total stays.
    weight_count_ -= softmax_layer_->weight_count();
    weight_count_ += softmax_layer_->RemapOutputs(old_no, code_map);
    // The output is sized from the layer's own count.
    no_ = softmax_layer_->NumOutputs();
  }
  return weight_count_;
}

void LSTM::ConvertToInt() {
  for (int w = 0; w < NumGates(); ++w) {
    gate_matrices_[w].ConvertToInt();
  }
  if (softmax_layer_ != nullptr) {
    softmax_layer_->ConvertToInt();
  }
}

void LSTM::DebugWeights() {
  for (int w = 0; w < NumGates(); ++w) {
    std::string msg = name_ + " Gate weights " + std::to_string(w);
    gate_matrices_[w].Debug2D(msg.c_str());
  }
  if (softmax_layer_ != nullptr) {
    softmax_layer_->DebugWeights();
  }
}

// The order of the records is fixed by DeSerialize: base record, source width, gate matrices, then
// the softmax as a complete layer. Whether the layer is two-dimensional is not written, because
// the source width already tells it.
bool LSTM::Serialize(TFile *fp) const {
  if (!Network::Serialize(fp) || !fp->Serialize(&source_width_)) {
    return false;
  }
  for (int w = 0; w < NumGates(); ++w) {
    if (!gate_matrices_[w].Serialize(training(), fp)) {
      return false;
    }
  }
  return softmax_layer_ == nullptr || softmax_layer_->Serialize(fp);
}

// Starts at the source width, so the base record must have been read and type_, ni_ and no_ set
// beforehand. The remaining sizes are worked out from the first gate matrix and then checked
// against the others.
bool LSTM::DeSerialize(TFile *fp) {
  if (!fp->DeSerialize(&source_width_)) {
    return false;
  }
  feedback_width_ = FeedbackWidth(no_);
  two_d_ = false;
  if (!gate_matrices_[CELL_INPUT].DeSerialize(training(), fp)) {
    return false;
  }
  state_width_ = gate_matrices_[CELL_INPUT].output_count();
  int64_t one_d_width = static_cast<int64_t>(ni_) + feedback_width_ + state_width_;
  // Two-dimensional rows hold the state width twice. With 10 inputs, no feedback and 4 states, a
  // source width of 18 means two dimensions, 14 means one, and other widths are rejected below.
  two_d_ = source_width_ - feedback_width_ == ni_ + 2 * state_width_;
  // Every gate reads a row of source_width_ and writes state_width_ cells.
  if (!two_d_ && source_width_ != one_d_width) {
    tprintf("LSTM layer %s: source width %d does not fit %d inputs and %d states\n", name_.c_str(),
            source_width_, ni_, state_width_);
    return false;
  }
  // These types copy the cell outputs straight to the layer output, so a different count would
  // make the two rows disagree in length.
  if ((type_ == NT_LSTM || type_ == NT_SUMM_LSTM) && no_ != state_width_) {
    tprintf("LSTM layer %s: %d outputs for %d states\n", name_.c_str(), no_, state_width_);
    return false;
  }
  for (int w = CELL_INPUT + 1; w < NumGates(); ++w) {
    if (!gate_matrices_[w].DeSerialize(training(), fp)) {
      return false;
    }
  }
  // The loop starts again from the cell input, whose rows gave state_width_ but whose column count
  // has not been compared until now.
  for (int w = 0; w < NumGates(); ++w) {
    if (gate_matrices_[w].output_count() != state_width_ ||
        gate_matrices_[w].input_count() != source_width_) {
      tprintf("LSTM layer %s: gate %d matrix does not fit %d states of width %d\n", name_.c_str(),
              w, state_width_, source_width_);
      return false;
    }
  }
  softmax_layer_.reset();
  if (type_ == NT_LSTM_SOFTMAX || type_ == NT_LSTM_BINARY_SOFTMAX) {
    // The softmax was written with its own base record, so it is read back as a whole layer of
    // whatever type the record names.
    std::unique_ptr<Network> layer(Network::CreateFromFile(fp));
    if (layer == nullptr) {
      return false;
    }
    // The softmax must be a fully connected softmax over the cell outputs.
    if (layer->type() != NT_SOFTMAX || layer->NumInputs() != state_width_ ||
        layer->NumOutputs() != no_) {
      tprintf("LSTM layer %s: its softmax record does not fit\n", name_.c_str());
      return false;
    }
    // Ownership moves to softmax_layer_. The cast depends on the type test above, and a layer that
    // fails the test is freed by the local pointer.
    softmax_layer_.reset(static_cast<FullyConnected *>(layer.release()));
  }
  return true;
}

void LSTM::Update(float learning_rate, float momentum, float adam_beta, int num_samples) {
  for (int w = 0; w < NumGates(); ++w) {
    gate_matrices_[w].Update(learning_rate, momentum, adam_beta, num_samples);
  }
  if (softmax_layer_ != nullptr) {
    softmax_layer_->Update(learning_rate, momentum, adam_beta, num_samples);
  }
}

void LSTM::CountAlternators(const Network &other, float *same, float *changed) const {
  // The types must match before the cast, as the loop reads the other layer's members directly.
  ASSERT_HOST(other.type() == type_);
  const auto *lstm = static_cast<const LSTM *>(&other);
  for (int w = 0; w < NumGates(); ++w) {
    gate_matrices_[w].CountAlternators(lstm->gate_matrices_[w], same, changed);
  }
  if (softmax_layer_ != nullptr) {
    softmax_layer_->CountAlternators(*lstm->softmax_layer_, same, changed);
  }
}

// Prepares the members that outlive the pass. The cell input matrix stands for all gates in
// deciding whether rows are padded for the int8 kernel, so the gates must be converted together,
// as ConvertToInt does.
void LSTM::ResizeForward(const NetworkIO &input) {
  int rounded_inputs = source_width_;
  if (gate_matrices_[CELL_INPUT].int8_mode() && Kernel() != nullptr) {
    rounded_inputs = Kernel()->RoundUpInputs(source_width_);
  }
  gate_source_.ResizeToMap(input.int_mode(), input.stride_map(), rounded_inputs);
  // This is sized outside training too, because UpdateCell records a choice for every
  // two-dimensional step in either mode.
  forget_choice_.ResizeNoInit(input.Width(), state_width_);
  if (training()) {
    cell_states_.ResizeLikeFloat(input, state_width_);
    for (int w = 0; w < NumGates(); ++w) {
      gate_outputs_[w].ResizeLikeFloat(input, state_width_);
    }
  }
}

// The working rows of one forward pass, borrowed from the scratch pool.
struct LSTM::ForwardRows {
  // Columns of the page whose state the recurrence along y keeps.
  int columns = 1;
  // Each row holds one gate's values for the current step, first as raw products and then after
  // the activation.
  NetworkScratch::FloatVec gates[GATE_COUNT];
  NetworkScratch::FloatVec state;
  NetworkScratch::FloatVec output;
  // Saved state and output of each column, for the recurrence along y.
  std::vector<NetworkScratch::FloatVec> column_states;
  std::vector<NetworkScratch::FloatVec> column_outputs;
  // Holds the softmax result of the last step, which the next step's source row reads; the binary
  // type replaces its leading values by class digits.
  NetworkScratch::FloatVec softmax;
  // A single row that turns the float cell output into int8 for the softmax matrix.
  NetworkScratch::IO int8_output;
  // The gate input row as floats, when the source is not int8.
  NetworkScratch::FloatVec source;
};

void LSTM::ResizeForwardOutput(const NetworkIO &input, NetworkIO *output) const {
  if (softmax_layer_ != nullptr) {
    output->ResizeLikeFloat(input, no_);
  } else if (type_ == NT_SUMM_LSTM) {
    output->ResizeXTo1(input, no_);
  } else {
    output->ResizeToMap(input, no_);
  }
}

void LSTM::InitForwardRows(const NetworkIO &input, NetworkScratch *scratch,
                           ForwardRows *rows) const {
  const int ns = state_width_;
  // The int8 kernel may fill more outputs than there are states, so the gate rows need the rounded
  // size; state and output are not written by a matrix and stay at ns.
  const int gate_room = RoundOutputsIf(gate_source_.int_mode(), ns);
  for (auto &line : rows->gates) {
    line.Init(ns, gate_room, scratch);
  }
  rows->state.Init(ns, ns, scratch);
  rows->output.Init(ns, ns, scratch);
  // The first step reads state and output before anything has been written to them, and scratch
  // memory may hold old values, so they must start at 0.
  std::fill_n(rows->state.get(), ns, 0.0f);
  std::fill_n(rows->output.get(), ns, 0.0f);
  // One saved row per column is enough, since a step needs nothing older than the line directly
  // above it.
  rows->columns = two_d_ ? input_stride_map_.DimensionSize(FLEX_WIDTH) : 1;
  if (two_d_) {
    rows->column_states.resize(rows->columns);
    rows->column_outputs.resize(rows->columns);
    for (int i = 0; i < rows->columns; ++i) {
      rows->column_states[i].Init(ns, ns, scratch);
      std::fill_n(rows->column_states[i].get(), ns, 0.0f);
      rows->column_outputs[i].Init(ns, ns, scratch);
      std::fill_n(rows->column_outputs[i].get(), ns, 0.0f);
    }
  }
  if (softmax_layer_ != nullptr) {
    const int softmax_room = Kernel() != nullptr ? Kernel()->RoundUpOutputs(no_) : no_;
    rows->softmax.Init(no_, softmax_room, scratch);
    std::fill_n(rows->softmax.get(), no_, 0.0f);
    if (input.int_mode()) {
      rows->int8_output.Resize2d(true, 1, ns, scratch);
    }
    // The null pointer makes the softmax record its own inputs in training: they are the cell
    // outputs, which come into being step by step.
    softmax_layer_->SetupForward(input, nullptr);
  }
  // The row may be wider than source_width_ (rounded for the int8 kernel).
  rows->source.Init(source_width_, gate_source_.NumFeatures(), scratch);
}

// Fills the row in the order input, feedback, output of the previous step, output of the step
// above. With 10 inputs, 7 feedback values and 4 states the parts start at 0, 10, 17 and 21.
// GatherOutputError uses the same offsets to pick errors out again, so the two must change
// together.
void LSTM::AssembleGateSource(int t, int slot, const NetworkIO &input, ForwardRows *rows) {
  const int ns = state_width_;
  gate_source_.CopyTimeStepGeneral(t, 0, ni_, input, t, 0);
  if (softmax_layer_ != nullptr) {
    gate_source_.WriteTimeStepPart(t, ni_, feedback_width_, rows->softmax);
  }
  gate_source_.WriteTimeStepPart(t, ni_ + feedback_width_, ns, rows->output);
  if (two_d_) {
    gate_source_.WriteTimeStepPart(t, ni_ + feedback_width_ + ns, ns, rows->column_outputs[slot]);
  }
  // Float gates read the row back from gate_source_, so they work on the same values that
  // AccumulateWeightDeltas later uses.
  if (!gate_source_.int_mode()) {
    gate_source_.ReadTimeStep(t, rows->source);
  }
}

// All gates read the row assembled for step t, which holds the outputs of earlier steps. None
// reads the new cell state, so the gates do not depend on each other's results.
void LSTM::ComputeGates(int t, ForwardRows *rows) const {
  const int ns = state_width_;
  auto gate_product = [&](int gate) {
    if (gate_source_.int_mode()) {
      gate_matrices_[gate].MatrixDotVector(gate_source_.int_row(t), rows->gates[gate]);
    } else {
      gate_matrices_[gate].MatrixDotVector(rows->source, rows->gates[gate]);
    }
  };
  auto logistic_gate = [&](int gate) {
    gate_product(gate);
    for (int i = 0; i < ns; ++i) {
      rows->gates[gate][i] = Logistic(rows->gates[gate][i]);
    }
  };
  gate_product(CELL_INPUT);
  for (int i = 0; i < ns; ++i) {
    rows->gates[CELL_INPUT][i] = Tanh(rows->gates[CELL_INPUT][i]);
  }
  logistic_gate(INPUT_GATE);
  logistic_gate(FORGET_GATE);
  if (two_d_) {
    logistic_gate(FORGET_GATE_Y);
  }
  logistic_gate(OUTPUT_GATE);
}

// Expects state to hold the state of the step to the left, or 0 at the start of a line, and leaves
// the new state in its place. column_states[slot] must still hold the step above.
void LSTM::UpdateCell(int t, int slot, bool has_above, ForwardRows *rows) {
  const int ns = state_width_;
  NetworkScratch::FloatVec *gates = rows->gates;
  float *state = rows->state;
  for (int i = 0; i < ns; ++i) {
    state[i] *= gates[FORGET_GATE][i];
  }
  if (two_d_) {
    // Each cell takes the state of the left or of the upper neighbour,
    // whichever forget gate is the more open; the choice is kept for training.
    int8_t *choice = forget_choice_[t];
    // A choice of 1 means the state came along x and 2 that it came from above. Cells without an
    // upper neighbour keep 1.
    std::fill_n(choice, ns, 1);
    if (has_above) {
      const float *above_state = rows->column_states[slot];
      for (int i = 0; i < ns; ++i) {
        // Equal gates keep the state from the left. With a left state of 2 and gate 0.5 the cell
        // holds 1; an upper state of 3 with gate 0.8 then replaces it by 2.4, and the two are
        // never added.
        if (gates[FORGET_GATE_Y][i] > gates[FORGET_GATE][i]) {
          state[i] = gates[FORGET_GATE_Y][i] * above_state[i];
          choice[i] = 2;
        }
      }
    }
  }
  // New content is added after forgetting: a cell input of 0.5 through an input gate of 0.4 raises
  // a state of 2.4 to 2.6.
  for (int i = 0; i < ns; ++i) {
    state[i] += gates[CELL_INPUT][i] * gates[INPUT_GATE][i];
  }
  ClipVector(ns, -kStateLimit, kStateLimit, state);
  if (training()) {
    for (int w = 0; w < NumGates(); ++w) {
      gate_outputs_[w].WriteTimeStep(t, gates[w]);
    }
  }
  // The tanh is applied to the output alone; the state itself is carried on without it.
  for (int i = 0; i < ns; ++i) {
    rows->output[i] = Tanh(state[i]) * gates[OUTPUT_GATE][i];
  }
  // The state is stored after clipping, so the backward pass computes its tanh from the value that
  // formed the output.
  if (training()) {
    cell_states_.WriteTimeStep(t, state);
  }
}

void LSTM::WriteStepOutput(const NetworkIO &input, const StrideMap::Index &cursor,
                           StrideMap::Index *output_cursor, ForwardRows *rows,
                           NetworkIO *output) const {
  const int t = cursor.t();
  if (softmax_layer_ != nullptr) {
    if (input.int_mode()) {
      rows->int8_output->WriteTimeStepPart(0, 0, state_width_, rows->output);
      softmax_layer_->ForwardTimeStep(rows->int8_output->int_row(0), t, rows->softmax);
    } else {
      softmax_layer_->ForwardTimeStep(rows->output, t, rows->softmax);
    }
    // The probabilities have to be written before the next lines turn the leading ones into class
    // digits: the output receives scores, while the following step is fed the digits.
    output->WriteTimeStep(t, rows->softmax);
    if (type_ == NT_LSTM_BINARY_SOFTMAX) {
      WriteBestClassBits(no_, feedback_width_, rows->softmax);
    }
  } else if (type_ == NT_SUMM_LSTM) {
    // The output has a single step per line, so its cursor moves on only when a line ends and runs
    // apart from the input cursor.
    if (cursor.IsLast(FLEX_WIDTH)) {
      output->WriteTimeStep(output_cursor->t(), rows->output);
      output_cursor->Increment();
    }
  } else {
    output->WriteTimeStep(t, rows->output);
  }
}

void LSTM::CarryForwardState(const StrideMap::Index &cursor, int slot, ForwardRows *rows) const {
  const int ns = state_width_;
  // The rows are saved before the clearing below, otherwise the line underneath would find zeros
  // in its last column.
  if (two_d_) {
    std::copy_n(rows->state.get(), ns, rows->column_states[slot].get());
    std::copy_n(rows->output.get(), ns, rows->column_outputs[slot].get());
  }
  // A new line starts from a clear state.
  if (cursor.IsLast(FLEX_WIDTH)) {
    std::fill_n(rows->state.get(), ns, 0.0f);
    std::fill_n(rows->output.get(), ns, 0.0f);
  }
}

void LSTM::Forward(bool, const NetworkIO &input, const TransposedArray *, NetworkScratch *scratch,
                   NetworkIO *output) {
  // Map and step count are kept for Backward, which receives only deltas. They must be set before
  // InitForwardRows, which takes the number of columns from the map.
  input_stride_map_ = input.stride_map();
  input_steps_ = input.Width();
  ResizeForwardOutput(input, output);
  // This comes before InitForwardRows, which reads the mode and the padded width of gate_source_.
  ResizeForward(input);
  ForwardRows rows;
  InitForwardRows(input, scratch, &rows);
  // The loop below runs its body before testing the cursor, so an empty input has to leave here,
  // with the output already sized.
  if (input_steps_ == 0) {
    return;
  }
  StrideMap::Index cursor(input.stride_map());
  StrideMap::Index output_cursor(output->stride_map());
  do {
    const int t = cursor.t();
    bool has_above = false;
    if (two_d_) {
      StrideMap::Index above(cursor);
      has_above = above.AddOffset(-1, FLEX_HEIGHT);
    }
    // Steps are numbered along x first, so the remainder is the column. With 5 columns step 7 has
    // slot 2, where step 2, the one directly above, left its state and output.
    const int slot = t % rows.columns;
    AssembleGateSource(t, slot, input, &rows);
    ComputeGates(t, &rows);
    UpdateCell(t, slot, has_above, &rows);
    WriteStepOutput(input, cursor, &output_cursor, &rows, output);
    CarryForwardState(cursor, slot, &rows);
  } while (cursor.Increment());
}

// The working rows of one backward pass, borrowed from the scratch pool.
struct LSTM::BackwardRows {
  int columns = 1;
  NetworkScratch::FloatVec output_error;
  NetworkScratch::FloatVec state_error;
  // Between steps this still holds the source error of the step just handled, the one to the
  // right; GatherOutputError reads it before SumSourceError replaces it.
  NetworkScratch::FloatVec source_error;
  NetworkScratch::FloatVec gate_errors[GATE_COUNT];
  // Each gate's share of the source error.
  NetworkScratch::FloatVec source_error_parts[GATE_COUNT];
  // Each gate's errors over all steps, for the weight deltas.
  NetworkScratch::ArrayHolder gate_error_records[GATE_COUNT];
  // Saved errors of each column, for the recurrence along y.
  std::vector<NetworkScratch::FloatVec> column_state_errors;
  std::vector<NetworkScratch::FloatVec> column_source_errors;
  NetworkScratch::FloatVec softmax_error;
  NetworkScratch::ArrayHolder softmax_error_record;
};

// The running errors start at 0, as nothing follows the last step. The gate errors and their parts
// need no clearing, because ComputeGateErrors fills them at each step before they are summed.
void LSTM::InitBackwardRows(NetworkScratch *scratch, BackwardRows *rows) const {
  const int ns = state_width_;
  const int source_width = source_width_;
  rows->output_error.Init(ns, ns, scratch);
  rows->state_error.Init(ns, ns, scratch);
  std::fill_n(rows->state_error.get(), ns, 0.0f);
  rows->source_error.Init(source_width, source_width, scratch);
  std::fill_n(rows->source_error.get(), source_width, 0.0f);
  for (int w = 0; w < GATE_COUNT; ++w) {
    rows->gate_errors[w].Init(ns, ns, scratch);
    rows->source_error_parts[w].Init(source_width, source_width, scratch);
    rows->gate_error_records[w].Init(ns, input_steps_, scratch);
  }
  rows->columns = two_d_ ? input_stride_map_.DimensionSize(FLEX_WIDTH) : 1;
  if (two_d_) {
    rows->column_state_errors.resize(rows->columns);
    rows->column_source_errors.resize(rows->columns);
    for (int t = 0; t < rows->columns; ++t) {
      rows->column_state_errors[t].Init(ns, ns, scratch);
      std::fill_n(rows->column_state_errors[t].get(), ns, 0.0f);
      rows->column_source_errors[t].Init(source_width, source_width, scratch);
      std::fill_n(rows->column_source_errors[t].get(), source_width, 0.0f);
    }
  }
  if (softmax_layer_ != nullptr) {
    rows->softmax_error.Init(no_, no_, scratch);
    rows->softmax_error_record.Init(no_, input_steps_, scratch);
  }
}

// Builds the error of this step's cell output from the layer's own deltas and from the later steps
// whose source rows contained that output.
void LSTM::GatherOutputError(const NetworkIO &fwd_deltas, int t, bool last_x, int down, int slot,
                             StrideMap::Index *source_cursor, BackwardRows *rows) const {
  const int ns = state_width_;
  float *output_error = rows->output_error;
  if (type_ == NT_SUMM_LSTM) {
    // Only the last step of each line had an output.
    if (last_x) {
      // The deltas of a summarising layer have one step per line, so they are read through their
      // own cursor, which steps back once per line.
      fwd_deltas.ReadTimeStep(source_cursor->t(), output_error);
      source_cursor->Decrement();
    } else {
      std::fill_n(output_error, ns, 0.0f);
    }
  } else if (softmax_layer_ != nullptr) {
    // The softmax puts its error at the cell outputs into output_error and keeps its own errors in
    // the record for FinishBackward.
    softmax_layer_->BackwardTimeStep(fwd_deltas, t, rows->softmax_error,
                                     rows->softmax_error_record.get(), output_error);
  } else {
    fwd_deltas.ReadTimeStep(t, output_error);
  }
  // The output also fed the next step along x and the step below.
  if (!last_x) {
    for (int i = 0; i < ns; ++i) {
      // The offset skips the input and feedback parts of the row; with 10 inputs and 7 feedback
      // values the errors for 4 states lie at 17 to 20. The feedback part itself is not carried
      // back to the earlier step.
      output_error[i] += rows->source_error[ni_ + feedback_width_ + i];
    }
  }
  if (down >= 0) {
    // The slot was filled when the line below was processed and is overwritten only after this
    // step is finished, so it still belongs to the step below.
    const float *below = rows->column_source_errors[slot];
    for (int i = 0; i < ns; ++i) {
      output_error[i] += below[ni_ + feedback_width_ + ns + i];
    }
  }
}

void LSTM::PropagateStateError(int t, bool last_x, int down, int slot, BackwardRows *rows) const {
  const int ns = state_width_;
  float *state_error = rows->state_error;
  if (!last_x) {
    // On entry state_error belongs to step t + 1. That step multiplied this state by its own
    // forget gate, so the error passes back through the same factor.
    const float *forget = gate_outputs_[FORGET_GATE].float_row(t + 1);
    for (int i = 0; i < ns; ++i) {
      state_error[i] *= forget[i];
    }
  }
  if (two_d_ && t + 1 < input_steps_) {
    // A cell that took the upper state passed no error along x.
    const int8_t *next_choice = forget_choice_[t + 1];
    for (int i = 0; i < ns; ++i) {
      if (next_choice[i] != 1) {
        state_error[i] = 0.0f;
      }
    }
    if (down >= 0) {
      const int8_t *down_choice = forget_choice_[down];
      const float *fy = gate_outputs_[FORGET_GATE_Y].float_row(down);
      const float *below = rows->column_state_errors[slot];
      for (int i = 0; i < ns; ++i) {
        // Only cells whose lower neighbour took this state receive its error, scaled by that
        // neighbour's y gate just as UpdateCell scaled the state.
        if (down_choice[i] == 2) {
          state_error[i] += below[i] * fy[i];
        }
      }
    }
  }
  const float *state = cell_states_.float_row(t);
  const float *og = gate_outputs_[OUTPUT_GATE].float_row(t);
  // The output is tanh(state) times the output gate, which gives this factor. At a state of 0 with
  // a gate of 0.5, an output error of 0.4 adds 1 * 0.5 * 0.4 = 0.2.
  for (int i = 0; i < ns; ++i) {
    float tanh_state = Tanh(state[i]);
    state_error[i] += (1.0f - tanh_state * tanh_state) * og[i] * rows->output_error[i];
  }
  const float state_clip = two_d_ ? kStateErrorLimit2d : kStateErrorLimit1d;
  ClipVector(ns, -state_clip, state_clip, state_error);
}

void LSTM::ComputeGateErrors(int t, int up, BackwardRows *rows) const {
  const int ns = state_width_;
  const float *state_error = rows->state_error;
  const float *output_error = rows->output_error;
  NetworkScratch::FloatVec *gate_errors = rows->gate_errors;
  // A gate that had no input at this step passes no error.
  auto finish_gate = [&](int gate, bool active) {
    if (active) {
      // Clipping comes first, so the source errors and the recorded errors for the weights are
      // based on the same limited values.
      ClipVector(ns, -kGateErrorLimit, kGateErrorLimit, gate_errors[gate]);
      gate_matrices_[gate].VectorDotMatrix(gate_errors[gate], rows->source_error_parts[gate]);
    } else {
      // Scratch rows may hold values from another step, and both the record and the sum over gates
      // read them even for an inactive gate, so they are set to 0.
      std::fill_n(gate_errors[gate].get(), ns, 0.0f);
      std::fill_n(rows->source_error_parts[gate].get(), source_width_, 0.0f);
    }
    TransposedArray *record = rows->gate_error_records[gate].get();
    for (int i = 0; i < ns; ++i) {
      (*record)(i, t) = gate_errors[gate][i];
    }
  };
  const float *state = cell_states_.float_row(t);
  const float *ci = gate_outputs_[CELL_INPUT].float_row(t);
  const float *ig = gate_outputs_[INPUT_GATE].float_row(t);
  const float *og = gate_outputs_[OUTPUT_GATE].float_row(t);
  // The state grew by cell input times input gate, so each factor's error is scaled by the other
  // one and by its own derivative. With a cell input of 0.5, an input gate of 0.8 and a state
  // error of 1, this gives 0.75 * 0.8 = 0.6, and the input gate below gets 0.8 * 0.2 * 0.5 = 0.08.
  for (int i = 0; i < ns; ++i) {
    gate_errors[CELL_INPUT][i] = (1.0f - ci[i] * ci[i]) * ig[i] * state_error[i];
  }
  finish_gate(CELL_INPUT, true);
  for (int i = 0; i < ns; ++i) {
    gate_errors[INPUT_GATE][i] = ig[i] * (1.0f - ig[i]) * ci[i] * state_error[i];
  }
  finish_gate(INPUT_GATE, true);
  if (t > 0) {
    const float *fg = gate_outputs_[FORGET_GATE].float_row(t);
    const float *prev_state = cell_states_.float_row(t - 1);
    for (int i = 0; i < ns; ++i) {
      gate_errors[FORGET_GATE][i] = fg[i] * (1.0f - fg[i]) * prev_state[i] * state_error[i];
    }
  }
  finish_gate(FORGET_GATE, t > 0);
  if (two_d_) {
    if (up >= 0) {
      const float *fy = gate_outputs_[FORGET_GATE_Y].float_row(t);
      const float *up_state = cell_states_.float_row(up);
      for (int i = 0; i < ns; ++i) {
        gate_errors[FORGET_GATE_Y][i] = fy[i] * (1.0f - fy[i]) * up_state[i] * state_error[i];
      }
    }
    finish_gate(FORGET_GATE_Y, up >= 0);
  }
  // The output gate acts after the state is formed, so its error comes from output_error and not
  // from state_error.
  for (int i = 0; i < ns; ++i) {
    float tanh_state = Tanh(state[i]);
    gate_errors[OUTPUT_GATE][i] = tanh_state * og[i] * (1.0f - og[i]) * output_error[i];
  }
  finish_gate(OUTPUT_GATE, true);
}

void LSTM::SumSourceError(BackwardRows *rows) const {
  const int source_width = source_width_;
  float *source_error = rows->source_error;
  // The copy discards the error of the later step, so GatherOutputError must already have taken
  // its share from it.
  std::copy_n(rows->source_error_parts[CELL_INPUT].get(), source_width, source_error);
  for (int w : {INPUT_GATE, FORGET_GATE, OUTPUT_GATE}) {
    for (int i = 0; i < source_width; ++i) {
      source_error[i] += rows->source_error_parts[w][i];
    }
  }
  // In one dimension ComputeGateErrors leaves the y gate's part unset, so it must not be added
  // there.
  if (two_d_) {
    for (int i = 0; i < source_width; ++i) {
      source_error[i] += rows->source_error_parts[FORGET_GATE_Y][i];
    }
  }
}

void LSTM::AccumulateWeightDeltas(NetworkScratch *scratch, BackwardRows *rows) {
  const int source_width = source_width_;
  NetworkScratch::ArrayHolder source_t;
  // The rows are turned so that features run along the first index and steps along the second, the
  // layout of the gate error records they are combined with.
  source_t.Init(source_width, input_steps_, scratch);
  // The gate source may be wider than source_width (int8 rows); only source_width columns count.
  for (int t = 0; t < input_steps_; ++t) {
    const float *row = gate_source_.float_row(t);
    for (int i = 0; i < source_width; ++i) {
      (*source_t.get())(i, t) = row[i];
    }
  }
  for (int w = 0; w < NumGates(); ++w) {
    gate_matrices_[w].SumOuterTransposed(*rows->gate_error_records[w].get(), *source_t.get(),
                                         false);
  }
  if (softmax_layer_ != nullptr) {
    softmax_layer_->FinishBackward(*rows->softmax_error_record.get());
  }
}

// Needs a preceding Forward in training mode, whose stored gates, states, choices, source rows and
// stride map it reads. The returned flag tells the caller whether to use back_deltas, which is
// filled in either case.
bool LSTM::Backward(bool, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                    NetworkIO *back_deltas) {
  // The size comes from the stored input map and not from the deltas, as a summarising layer gets
  // fewer delta steps than it had input steps.
  back_deltas->ResizeToMap(fwd_deltas.int_mode(), input_stride_map_, ni_);
  BackwardRows rows;
  InitBackwardRows(scratch, &rows);
  if (input_steps_ > 0) {
    // The steps run backwards, from the last of the last line.
    StrideMap::Index cursor(input_stride_map_);
    cursor.InitToLastOfBatch(input_stride_map_.DimensionSize(FLEX_BATCH) - 1);
    StrideMap::Index source_cursor(fwd_deltas.stride_map());
    source_cursor.InitToLastOfBatch(fwd_deltas.stride_map().DimensionSize(FLEX_BATCH) - 1);
    do {
      const int t = cursor.t();
      const bool last_x = cursor.IsLast(FLEX_WIDTH);
      int up = -1;
      int down = -1;
      if (two_d_) {
        NeighboursAlongY(cursor, &up, &down);
      }
      const int slot = t % rows.columns;
      // Forward cleared state and output at the end of each line, so no error may cross from the
      // start of the next line into this one.
      if (last_x) {
        std::fill_n(rows.source_error.get(), source_width_, 0.0f);
        std::fill_n(rows.state_error.get(), state_width_, 0.0f);
      }
      // The order of the four calls matters: the output error feeds the state error, both feed the
      // gate errors, and the new source error may replace the old one only after the first call
      // has read it.
      GatherOutputError(fwd_deltas, t, last_x, down, slot, &source_cursor, &rows);
      PropagateStateError(t, last_x, down, slot, &rows);
      ComputeGateErrors(t, up, &rows);
      SumSourceError(&rows);
      // The inputs come first in the source row, so the leading ni_ errors are those of the
      // layer's inputs.
      back_deltas->WriteTimeStep(t, rows.source_error);
      if (two_d_) {
        // The errors are kept for the step above, which will find them under the same slot.
        std::copy_n(rows.state_error.get(), state_width_, rows.column_state_errors[slot].get());
        std::copy_n(rows.source_error.get(), source_width_, rows.column_source_errors[slot].get());
      }
    } while (cursor.Decrement());
  }
  // The deltas are summed after the loop because the records are complete only once all steps have
  // been visited.
  AccumulateWeightDeltas(scratch, &rows);
  return needs_backprop_;
}

} // namespace zorvangel
