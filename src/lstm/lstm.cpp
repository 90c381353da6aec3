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
constexpr float kStateErrorLimit1d = 4.0f;
constexpr float kStateErrorLimit2d = 9.0f;

const IntSimdMatrix *Kernel() {
  return IntSimdMatrix::intSimdMatrix;
}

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
  if (nf <= 0 || n < nf) {
    return;
  }
  int index = 0;
  float best_score = vec[0];
  for (int i = 1; i < n; ++i) {
    if (vec[i] > best_score) {
      best_score = vec[i];
      index = i;
    }
  }
  for (int i = 0; i < nf; ++i, index >>= 1) {
    vec[i] = (index & 1) != 0 ? 1.0f : 0.0f;
  }
}

} // namespace

int LSTM::FeedbackWidth(int no) const {
  if (type_ == NT_LSTM_SOFTMAX) {
    return no;
  }
  if (type_ == NT_LSTM_BINARY_SOFTMAX) {
    // ceil(log2(no)), computed in integers.
    int bits = 0;
    while (bits < 31 && (1 << bits) < no) {
      ++bits;
    }
    return bits;
  }
  return 0;
}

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
    softmax_layer_ = new FullyConnected("LSTM Softmax", ns, no, NT_SOFTMAX);
  } else {
    tprintf("%d is invalid type of LSTM!\n", type);
    ASSERT_HOST(false);
  }
  source_width_ += feedback_width_;
}

LSTM::~LSTM() {
  delete softmax_layer_;
}

StaticShape LSTM::OutputShape(const StaticShape &input_shape) const {
  StaticShape result = input_shape;
  result.set_depth(no_);
  if (type_ == NT_SUMM_LSTM) {
    result.set_width(1);
  }
  if (softmax_layer_ != nullptr) {
    return softmax_layer_->OutputShape(result);
  }
  return result;
}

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
    if (softmax_layer_->NumOutputs() == old_no && FeedbackWidth(new_no) != feedback_width_) {
      tprintf("LSTM layer %s cannot remap %d outputs to %d: its feedback width would change\n",
              name_.c_str(), old_no, new_no);
      return weight_count_;
    }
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
  two_d_ = source_width_ - feedback_width_ == ni_ + 2 * state_width_;
  // Every gate reads a row of source_width_ and writes state_width_ cells.
  if (!two_d_ && source_width_ != one_d_width) {
    tprintf("LSTM layer %s: source width %d does not fit %d inputs and %d states\n", name_.c_str(),
            source_width_, ni_, state_width_);
    return false;
  }
  if ((type_ == NT_LSTM || type_ == NT_SUMM_LSTM) && no_ != state_width_) {
    tprintf("LSTM layer %s: %d outputs for %d states\n", name_.c_str(), no_, state_width_);
    return false;
  }
  for (int w = CELL_INPUT + 1; w < NumGates(); ++w) {
    if (!gate_matrices_[w].DeSerialize(training(), fp)) {
      return false;
    }
  }
  for (int w = 0; w < NumGates(); ++w) {
    if (gate_matrices_[w].output_count() != state_width_ ||
        gate_matrices_[w].input_count() != source_width_) {
      tprintf("LSTM layer %s: gate %d matrix does not fit %d states of width %d\n", name_.c_str(),
              w, state_width_, source_width_);
      return false;
    }
  }
  delete softmax_layer_;
  softmax_layer_ = nullptr;
  if (type_ == NT_LSTM_SOFTMAX || type_ == NT_LSTM_BINARY_SOFTMAX) {
    Network *layer = Network::CreateFromFile(fp);
    if (layer == nullptr) {
      return false;
    }
    // The softmax must be a fully connected softmax over the cell outputs.
    if (layer->type() != NT_SOFTMAX || layer->NumInputs() != state_width_ ||
        layer->NumOutputs() != no_) {
      tprintf("LSTM layer %s: its softmax record does not fit\n", name_.c_str());
      delete layer;
      return false;
    }
    softmax_layer_ = static_cast<FullyConnected *>(layer);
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
  ASSERT_HOST(other.type() == type_);
  const auto *lstm = static_cast<const LSTM *>(&other);
  for (int w = 0; w < NumGates(); ++w) {
    gate_matrices_[w].CountAlternators(lstm->gate_matrices_[w], same, changed);
  }
  if (softmax_layer_ != nullptr) {
    softmax_layer_->CountAlternators(*lstm->softmax_layer_, same, changed);
  }
}

void LSTM::ResizeForward(const NetworkIO &input) {
  int rounded_inputs = source_width_;
  if (gate_matrices_[CELL_INPUT].int8_mode() && Kernel() != nullptr) {
    rounded_inputs = Kernel()->RoundUpInputs(source_width_);
  }
  gate_source_.ResizeToMap(input.int_mode(), input.stride_map(), rounded_inputs);
  forget_choice_.ResizeNoInit(input.Width(), state_width_);
  if (training()) {
    cell_states_.ResizeLikeFloat(input, state_width_);
    for (int w = 0; w < NumGates(); ++w) {
      gate_outputs_[w].ResizeLikeFloat(input, state_width_);
    }
  }
}

void LSTM::Forward(bool, const NetworkIO &input, const TransposedArray *, NetworkScratch *scratch,
                   NetworkIO *output) {
  input_stride_map_ = input.stride_map();
  input_steps_ = input.Width();
  if (softmax_layer_ != nullptr) {
    output->ResizeLikeFloat(input, no_);
  } else if (type_ == NT_SUMM_LSTM) {
    output->ResizeXTo1(input, no_);
  } else {
    output->ResizeToMap(input, no_);
  }
  ResizeForward(input);
  const int ns = state_width_;
  const bool int_source = gate_source_.int_mode();
  const int gate_room = RoundOutputsIf(int_source, ns);
  NetworkScratch::FloatVec gate_lines[GATE_COUNT];
  for (auto &line : gate_lines) {
    line.Init(ns, gate_room, scratch);
  }
  NetworkScratch::FloatVec state_line;
  NetworkScratch::FloatVec output_line;
  state_line.Init(ns, ns, scratch);
  output_line.Init(ns, ns, scratch);
  std::fill_n(state_line.get(), ns, 0.0f);
  std::fill_n(output_line.get(), ns, 0.0f);
  // Saved state and output of each column, for the recurrence along y.
  int columns = two_d_ ? input_stride_map_.DimensionSize(FLEX_WIDTH) : 1;
  std::vector<NetworkScratch::FloatVec> states;
  std::vector<NetworkScratch::FloatVec> outputs;
  if (two_d_) {
    states.resize(columns);
    outputs.resize(columns);
    for (int i = 0; i < columns; ++i) {
      states[i].Init(ns, ns, scratch);
      std::fill_n(states[i].get(), ns, 0.0f);
      outputs[i].Init(ns, ns, scratch);
      std::fill_n(outputs[i].get(), ns, 0.0f);
    }
  }
  NetworkScratch::FloatVec softmax_line;
  NetworkScratch::IO int8_output;
  if (softmax_layer_ != nullptr) {
    const int softmax_room = Kernel() != nullptr ? Kernel()->RoundUpOutputs(no_) : no_;
    softmax_line.Init(no_, softmax_room, scratch);
    std::fill_n(softmax_line.get(), no_, 0.0f);
    if (input.int_mode()) {
      int8_output.Resize2d(true, 1, ns, scratch);
    }
    softmax_layer_->SetupForward(input, nullptr);
  }
  NetworkScratch::FloatVec source_line;
  // The row may be wider than source_width_ (rounded for the int8 kernel).
  source_line.Init(source_width_, gate_source_.NumFeatures(), scratch);
  if (input_steps_ == 0) {
    return;
  }
  StrideMap::Index cursor(input.stride_map());
  StrideMap::Index output_cursor(output->stride_map());
  do {
    int t = cursor.t();
    bool has_above = false;
    if (two_d_) {
      StrideMap::Index above(cursor);
      has_above = above.AddOffset(-1, FLEX_HEIGHT);
    }
    int slot = t % columns;
    // Assemble the gate input row.
    gate_source_.CopyTimeStepGeneral(t, 0, ni_, input, t, 0);
    if (softmax_layer_ != nullptr) {
      gate_source_.WriteTimeStepPart(t, ni_, feedback_width_, softmax_line);
    }
    gate_source_.WriteTimeStepPart(t, ni_ + feedback_width_, ns, output_line);
    if (two_d_) {
      gate_source_.WriteTimeStepPart(t, ni_ + feedback_width_ + ns, ns, outputs[slot]);
    }
    if (!int_source) {
      gate_source_.ReadTimeStep(t, source_line);
    }
    auto gate_product = [&](int gate) {
      if (int_source) {
        gate_matrices_[gate].MatrixDotVector(gate_source_.int_row(t), gate_lines[gate]);
      } else {
        gate_matrices_[gate].MatrixDotVector(source_line, gate_lines[gate]);
      }
    };
    gate_product(CELL_INPUT);
    for (int i = 0; i < ns; ++i) {
      gate_lines[CELL_INPUT][i] = Tanh(gate_lines[CELL_INPUT][i]);
    }
    for (int gate : {INPUT_GATE, FORGET_GATE}) {
      gate_product(gate);
      for (int i = 0; i < ns; ++i) {
        gate_lines[gate][i] = Logistic(gate_lines[gate][i]);
      }
    }
    if (two_d_) {
      gate_product(FORGET_GATE_Y);
      for (int i = 0; i < ns; ++i) {
        gate_lines[FORGET_GATE_Y][i] = Logistic(gate_lines[FORGET_GATE_Y][i]);
      }
    }
    gate_product(OUTPUT_GATE);
    for (int i = 0; i < ns; ++i) {
      gate_lines[OUTPUT_GATE][i] = Logistic(gate_lines[OUTPUT_GATE][i]);
    }
    // The cell update.
    for (int i = 0; i < ns; ++i) {
      state_line[i] *= gate_lines[FORGET_GATE][i];
    }
    if (two_d_) {
      int8_t *choice = forget_choice_[t];
      std::fill_n(choice, ns, 1);
      if (has_above) {
        const float *above_state = states[slot];
        for (int i = 0; i < ns; ++i) {
          if (gate_lines[FORGET_GATE_Y][i] > gate_lines[FORGET_GATE][i]) {
            state_line[i] = gate_lines[FORGET_GATE_Y][i] * above_state[i];
            choice[i] = 2;
          }
        }
      }
    }
    for (int i = 0; i < ns; ++i) {
      state_line[i] += gate_lines[CELL_INPUT][i] * gate_lines[INPUT_GATE][i];
    }
    ClipVector(ns, -kStateLimit, kStateLimit, state_line);
    if (training()) {
      for (int w = 0; w < NumGates(); ++w) {
        gate_outputs_[w].WriteTimeStep(t, gate_lines[w]);
      }
    }
    for (int i = 0; i < ns; ++i) {
      output_line[i] = Tanh(state_line[i]) * gate_lines[OUTPUT_GATE][i];
    }
    if (training()) {
      cell_states_.WriteTimeStep(t, state_line);
    }
    if (softmax_layer_ != nullptr) {
      if (input.int_mode()) {
        int8_output->WriteTimeStepPart(0, 0, ns, output_line);
        softmax_layer_->ForwardTimeStep(int8_output->int_row(0), t, softmax_line);
      } else {
        softmax_layer_->ForwardTimeStep(output_line, t, softmax_line);
      }
      output->WriteTimeStep(t, softmax_line);
      if (type_ == NT_LSTM_BINARY_SOFTMAX) {
        WriteBestClassBits(no_, feedback_width_, softmax_line);
      }
    } else if (type_ == NT_SUMM_LSTM) {
      if (cursor.IsLast(FLEX_WIDTH)) {
        output->WriteTimeStep(output_cursor.t(), output_line);
        output_cursor.Increment();
      }
    } else {
      output->WriteTimeStep(t, output_line);
    }
    if (two_d_) {
      std::copy_n(state_line.get(), ns, states[slot].get());
      std::copy_n(output_line.get(), ns, outputs[slot].get());
    }
    if (cursor.IsLast(FLEX_WIDTH)) {
      std::fill_n(state_line.get(), ns, 0.0f);
      std::fill_n(output_line.get(), ns, 0.0f);
    }
  } while (cursor.Increment());
}

bool LSTM::Backward(bool, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                    NetworkIO *back_deltas) {
  back_deltas->ResizeToMap(fwd_deltas.int_mode(), input_stride_map_, ni_);
  const int ns = state_width_;
  const int source_width = source_width_;
  NetworkScratch::FloatVec output_error;
  output_error.Init(ns, ns, scratch);
  NetworkScratch::FloatVec state_error;
  state_error.Init(ns, ns, scratch);
  std::fill_n(state_error.get(), ns, 0.0f);
  NetworkScratch::FloatVec source_error;
  source_error.Init(source_width, source_width, scratch);
  std::fill_n(source_error.get(), source_width, 0.0f);
  NetworkScratch::FloatVec gate_error_lines[GATE_COUNT];
  NetworkScratch::FloatVec source_error_parts[GATE_COUNT];
  NetworkScratch::ArrayHolder gate_error_records[GATE_COUNT];
  for (int w = 0; w < GATE_COUNT; ++w) {
    gate_error_lines[w].Init(ns, ns, scratch);
    source_error_parts[w].Init(source_width, source_width, scratch);
    gate_error_records[w].Init(ns, input_steps_, scratch);
  }
  int columns = two_d_ ? input_stride_map_.DimensionSize(FLEX_WIDTH) : 1;
  std::vector<NetworkScratch::FloatVec> column_state_errors;
  std::vector<NetworkScratch::FloatVec> column_source_errors;
  if (two_d_) {
    column_state_errors.resize(columns);
    column_source_errors.resize(columns);
    for (int t = 0; t < columns; ++t) {
      column_state_errors[t].Init(ns, ns, scratch);
      std::fill_n(column_state_errors[t].get(), ns, 0.0f);
      column_source_errors[t].Init(source_width, source_width, scratch);
      std::fill_n(column_source_errors[t].get(), source_width, 0.0f);
    }
  }
  NetworkScratch::FloatVec softmax_error_line;
  NetworkScratch::ArrayHolder softmax_error_record;
  if (softmax_layer_ != nullptr) {
    softmax_error_line.Init(no_, no_, scratch);
    softmax_error_record.Init(no_, input_steps_, scratch);
  }
  const float state_clip = two_d_ ? kStateErrorLimit2d : kStateErrorLimit1d;
  if (input_steps_ > 0) {
    StrideMap::Index cursor(input_stride_map_);
    cursor.InitToLastOfBatch(input_stride_map_.DimensionSize(FLEX_BATCH) - 1);
    StrideMap::Index source_cursor(fwd_deltas.stride_map());
    source_cursor.InitToLastOfBatch(fwd_deltas.stride_map().DimensionSize(FLEX_BATCH) - 1);
    do {
      int t = cursor.t();
      bool last_x = cursor.IsLast(FLEX_WIDTH);
      int up = -1;
      int down = -1;
      if (two_d_) {
        if (cursor.index(FLEX_HEIGHT) > 0) {
          StrideMap::Index up_index(cursor);
          if (up_index.AddOffset(-1, FLEX_HEIGHT)) {
            up = up_index.t();
          }
        }
        if (!cursor.IsLast(FLEX_HEIGHT)) {
          StrideMap::Index down_index(cursor);
          if (down_index.AddOffset(1, FLEX_HEIGHT)) {
            down = down_index.t();
          }
        }
      }
      int slot = t % columns;
      if (last_x) {
        std::fill_n(source_error.get(), source_width, 0.0f);
        std::fill_n(state_error.get(), ns, 0.0f);
      }
      if (type_ == NT_SUMM_LSTM) {
        if (last_x) {
          fwd_deltas.ReadTimeStep(source_cursor.t(), output_error);
          source_cursor.Decrement();
        } else {
          std::fill_n(output_error.get(), ns, 0.0f);
        }
      } else if (softmax_layer_ != nullptr) {
        softmax_layer_->BackwardTimeStep(fwd_deltas, t, softmax_error_line,
                                         softmax_error_record.get(), output_error);
      } else {
        fwd_deltas.ReadTimeStep(t, output_error);
      }
      if (!last_x) {
        for (int i = 0; i < ns; ++i) {
          output_error[i] += source_error[ni_ + feedback_width_ + i];
        }
      }
      if (down >= 0) {
        const float *below = column_source_errors[slot];
        for (int i = 0; i < ns; ++i) {
          output_error[i] += below[ni_ + feedback_width_ + ns + i];
        }
      }
      if (!last_x) {
        const float *forget = gate_outputs_[FORGET_GATE].float_row(t + 1);
        for (int i = 0; i < ns; ++i) {
          state_error[i] *= forget[i];
        }
      }
      if (two_d_ && t + 1 < input_steps_) {
        const int8_t *next_choice = forget_choice_[t + 1];
        for (int i = 0; i < ns; ++i) {
          if (next_choice[i] != 1) {
            state_error[i] = 0.0f;
          }
        }
        if (down >= 0) {
          const int8_t *down_choice = forget_choice_[down];
          const float *fy = gate_outputs_[FORGET_GATE_Y].float_row(down);
          const float *below = column_state_errors[slot];
          for (int i = 0; i < ns; ++i) {
            if (down_choice[i] == 2) {
              state_error[i] += below[i] * fy[i];
            }
          }
        }
      }
      const float *state = cell_states_.float_row(t);
      const float *og = gate_outputs_[OUTPUT_GATE].float_row(t);
      for (int i = 0; i < ns; ++i) {
        float tanh_state = Tanh(state[i]);
        state_error[i] += (1.0f - tanh_state * tanh_state) * og[i] * output_error[i];
      }
      ClipVector(ns, -state_clip, state_clip, state_error);
      const float *ci = gate_outputs_[CELL_INPUT].float_row(t);
      const float *ig = gate_outputs_[INPUT_GATE].float_row(t);
      auto finish_gate = [&](int gate, bool active) {
        if (active) {
          ClipVector(ns, -kGateErrorLimit, kGateErrorLimit, gate_error_lines[gate]);
          gate_matrices_[gate].VectorDotMatrix(gate_error_lines[gate], source_error_parts[gate]);
        } else {
          std::fill_n(gate_error_lines[gate].get(), ns, 0.0f);
          std::fill_n(source_error_parts[gate].get(), source_width, 0.0f);
        }
        TransposedArray *record = gate_error_records[gate].get();
        for (int i = 0; i < ns; ++i) {
          (*record)(i, t) = gate_error_lines[gate][i];
        }
      };
      for (int i = 0; i < ns; ++i) {
        gate_error_lines[CELL_INPUT][i] = (1.0f - ci[i] * ci[i]) * ig[i] * state_error[i];
      }
      finish_gate(CELL_INPUT, true);
      for (int i = 0; i < ns; ++i) {
        gate_error_lines[INPUT_GATE][i] = ig[i] * (1.0f - ig[i]) * ci[i] * state_error[i];
      }
      finish_gate(INPUT_GATE, true);
      if (t > 0) {
        const float *fg = gate_outputs_[FORGET_GATE].float_row(t);
        const float *prev_state = cell_states_.float_row(t - 1);
        for (int i = 0; i < ns; ++i) {
          gate_error_lines[FORGET_GATE][i] =
              fg[i] * (1.0f - fg[i]) * prev_state[i] * state_error[i];
        }
      }
      finish_gate(FORGET_GATE, t > 0);
      if (two_d_) {
        if (up >= 0) {
          const float *fy = gate_outputs_[FORGET_GATE_Y].float_row(t);
          const float *up_state = cell_states_.float_row(up);
          for (int i = 0; i < ns; ++i) {
            gate_error_lines[FORGET_GATE_Y][i] =
                fy[i] * (1.0f - fy[i]) * up_state[i] * state_error[i];
          }
        }
        finish_gate(FORGET_GATE_Y, up >= 0);
      }
      for (int i = 0; i < ns; ++i) {
        float tanh_state = Tanh(state[i]);
        gate_error_lines[OUTPUT_GATE][i] = tanh_state * og[i] * (1.0f - og[i]) * output_error[i];
      }
      finish_gate(OUTPUT_GATE, true);
      // The source error is the sum of the gates' parts.
      std::copy_n(source_error_parts[CELL_INPUT].get(), source_width, source_error.get());
      for (int w : {INPUT_GATE, FORGET_GATE, OUTPUT_GATE}) {
        for (int i = 0; i < source_width; ++i) {
          source_error[i] += source_error_parts[w][i];
        }
      }
      if (two_d_) {
        for (int i = 0; i < source_width; ++i) {
          source_error[i] += source_error_parts[FORGET_GATE_Y][i];
        }
      }
      back_deltas->WriteTimeStep(t, source_error);
      if (two_d_) {
        std::copy_n(state_error.get(), ns, column_state_errors[slot].get());
        std::copy_n(source_error.get(), source_width, column_source_errors[slot].get());
      }
    } while (cursor.Decrement());
  }
  NetworkScratch::ArrayHolder source_t;
  source_t.Init(source_width, input_steps_, scratch);
  // The gate source may be wider than source_width (int8 rows); only source_width columns count.
  for (int t = 0; t < input_steps_; ++t) {
    const float *row = gate_source_.float_row(t);
    for (int i = 0; i < source_width; ++i) {
      (*source_t.get())(i, t) = row[i];
    }
  }
  for (int w = 0; w < NumGates(); ++w) {
    gate_matrices_[w].SumOuterTransposed(*gate_error_records[w].get(), *source_t.get(), false);
  }
  if (softmax_layer_ != nullptr) {
    softmax_layer_->FinishBackward(*softmax_error_record.get());
  }
  return needs_backprop_;
}

} // namespace zorvangel
