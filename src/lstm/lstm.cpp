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
constexpr float kStateClip = 100.0f;
// Gate errors, and state errors of one- and two-dimensional layers.
constexpr float kErrClip = 1.0f;
constexpr float kStateErrClip1d = 4.0f;
constexpr float kStateErrClip2d = 9.0f;

const IntSimdMatrix *Kernel() { return IntSimdMatrix::intSimdMatrix; }

int RoundOutputsIf(bool int_mode, int count) {
  return int_mode && Kernel() != nullptr ? Kernel()->RoundUpOutputs(count) : count;
}

void ClipVector(int n, float lower, float upper, float *v) {
  for (int i = 0; i < n; ++i) {
    v[i] = std::max(lower, std::min(upper, v[i]));
  }
}

// The first f values become the binary digits of the best class.
void CodeInBinary(int n, int nf, float *vec) {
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

LSTM::LSTM(const std::string &name, int ni, int ns, int no, bool two_dimensional,
           NetworkType type)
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

LSTM::~LSTM() { delete softmax_layer_; }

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
    weight_count_ += gate_matrices_[w].InitWeightsFloat(
        state_width_, source_width_ + 1, TestFlag(NF_ADAM_UPDATE), range, randomizer);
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
    weight_count_ -= softmax_layer_->num_weights();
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
    if (!gate_matrices_[w].Serialize(IsTraining(), fp)) {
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
  if (!gate_matrices_[CELL_INPUT].DeSerialize(IsTraining(), fp)) {
    return false;
  }
  state_width_ = gate_matrices_[CELL_INPUT].NumOutputs();
  int64_t one_d_width = static_cast<int64_t>(ni_) + feedback_width_ + state_width_;
  two_d_ = source_width_ - feedback_width_ == ni_ + 2 * state_width_;
  // Every gate reads a row of source_width_ and writes state_width_ cells.
  if (!two_d_ && source_width_ != one_d_width) {
    tprintf("LSTM layer %s: source width %d does not fit %d inputs and %d states\n",
            name_.c_str(), source_width_, ni_, state_width_);
    return false;
  }
  if ((type_ == NT_LSTM || type_ == NT_SUMM_LSTM) && no_ != state_width_) {
    tprintf("LSTM layer %s: %d outputs for %d states\n", name_.c_str(), no_, state_width_);
    return false;
  }
  for (int w = CELL_INPUT + 1; w < NumGates(); ++w) {
    if (!gate_matrices_[w].DeSerialize(IsTraining(), fp)) {
      return false;
    }
  }
  for (int w = 0; w < NumGates(); ++w) {
    if (gate_matrices_[w].NumOutputs() != state_width_ ||
        gate_matrices_[w].NumInputs() != source_width_) {
      tprintf("LSTM layer %s: gate %d matrix does not fit %d states of width %d\n",
              name_.c_str(), w, state_width_, source_width_);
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
  if (gate_matrices_[CELL_INPUT].int_mode() && Kernel() != nullptr) {
    rounded_inputs = Kernel()->RoundUpInputs(source_width_);
  }
  gate_source_.ResizeToMap(input.int_mode(), input.stride_map(), rounded_inputs);
  forget_choice_.ResizeNoInit(input.Width(), state_width_);
  if (IsTraining()) {
    cell_states_.ResizeFloat(input, state_width_);
    for (int w = 0; w < NumGates(); ++w) {
      gate_outputs_[w].ResizeFloat(input, state_width_);
    }
  }
}

void LSTM::Forward(bool, const NetworkIO &input, const TransposedArray *,
                   NetworkScratch *scratch, NetworkIO *output) {
  input_stride_map_ = input.stride_map();
  input_steps_ = input.Width();
  if (softmax_layer_ != nullptr) {
    output->ResizeFloat(input, no_);
  } else if (type_ == NT_SUMM_LSTM) {
    output->ResizeXTo1(input, no_);
  } else {
    output->ResizeToMap(input, no_);
  }
  ResizeForward(input);
  const int ns = state_width_;
  const bool int_source = gate_source_.int_mode();
  const int gate_room = RoundOutputsIf(int_source, ns);
  NetworkScratch::FloatVec temp_lines[WT_COUNT];
  for (auto &line : temp_lines) {
    line.Init(ns, gate_room, scratch);
  }
  NetworkScratch::FloatVec curr_state;
  NetworkScratch::FloatVec curr_output;
  curr_state.Init(ns, ns, scratch);
  curr_output.Init(ns, ns, scratch);
  std::fill_n(curr_state.get(), ns, 0.0f);
  std::fill_n(curr_output.get(), ns, 0.0f);
  // Saved state and output of each column, for the recurrence along y.
  int buf_width = two_d_ ? input_stride_map_.Size(FLEX_WIDTH) : 1;
  std::vector<NetworkScratch::FloatVec> states;
  std::vector<NetworkScratch::FloatVec> outputs;
  if (two_d_) {
    states.resize(buf_width);
    outputs.resize(buf_width);
    for (int i = 0; i < buf_width; ++i) {
      states[i].Init(ns, ns, scratch);
      std::fill_n(states[i].get(), ns, 0.0f);
      outputs[i].Init(ns, ns, scratch);
      std::fill_n(outputs[i].get(), ns, 0.0f);
    }
  }
  NetworkScratch::FloatVec softmax_output;
  NetworkScratch::IO int_output;
  if (softmax_layer_ != nullptr) {
    const int softmax_room =
        Kernel() != nullptr ? Kernel()->RoundUpOutputs(no_) : no_;
    softmax_output.Init(no_, softmax_room, scratch);
    std::fill_n(softmax_output.get(), no_, 0.0f);
    if (input.int_mode()) {
      int_output.Resize2d(true, 1, ns, scratch);
    }
    softmax_layer_->SetupForward(input, nullptr);
  }
  NetworkScratch::FloatVec curr_input;
  // The row may be wider than source_width_ (rounded for the int8 kernel).
  curr_input.Init(source_width_, gate_source_.NumFeatures(), scratch);
  if (input_steps_ == 0) {
    return;
  }
  StrideMap::Index dest_index(input.stride_map());
  StrideMap::Index sum_index(output->stride_map());
  do {
    int t = dest_index.t();
    bool has_above = false;
    if (two_d_) {
      StrideMap::Index above(dest_index);
      has_above = above.AddOffset(-1, FLEX_HEIGHT);
    }
    int slot = t % buf_width;
    // Assemble the gate input row.
    gate_source_.CopyTimeStepGeneral(t, 0, ni_, input, t, 0);
    if (softmax_layer_ != nullptr) {
      gate_source_.WriteTimeStepPart(t, ni_, feedback_width_, softmax_output);
    }
    gate_source_.WriteTimeStepPart(t, ni_ + feedback_width_, ns, curr_output);
    if (two_d_) {
      gate_source_.WriteTimeStepPart(t, ni_ + feedback_width_ + ns, ns, outputs[slot]);
    }
    if (!int_source) {
      gate_source_.ReadTimeStep(t, curr_input);
    }
    auto gate_product = [&](int gate) {
      if (int_source) {
        gate_matrices_[gate].MatrixDotVector(gate_source_.i(t), temp_lines[gate]);
      } else {
        gate_matrices_[gate].MatrixDotVector(curr_input, temp_lines[gate]);
      }
    };
    gate_product(CELL_INPUT);
    for (int i = 0; i < ns; ++i) {
      temp_lines[CELL_INPUT][i] = Tanh(temp_lines[CELL_INPUT][i]);
    }
    for (int gate : {INPUT_GATE, FORGET_GATE}) {
      gate_product(gate);
      for (int i = 0; i < ns; ++i) {
        temp_lines[gate][i] = Logistic(temp_lines[gate][i]);
      }
    }
    if (two_d_) {
      gate_product(FORGET_GATE_Y);
      for (int i = 0; i < ns; ++i) {
        temp_lines[FORGET_GATE_Y][i] = Logistic(temp_lines[FORGET_GATE_Y][i]);
      }
    }
    gate_product(OUTPUT_GATE);
    for (int i = 0; i < ns; ++i) {
      temp_lines[OUTPUT_GATE][i] = Logistic(temp_lines[OUTPUT_GATE][i]);
    }
    // The cell update.
    for (int i = 0; i < ns; ++i) {
      curr_state[i] *= temp_lines[FORGET_GATE][i];
    }
    if (two_d_) {
      int8_t *choice = forget_choice_[t];
      std::fill_n(choice, ns, 1);
      if (has_above) {
        const float *above_state = states[slot];
        for (int i = 0; i < ns; ++i) {
          if (temp_lines[FORGET_GATE_Y][i] > temp_lines[FORGET_GATE][i]) {
            curr_state[i] = temp_lines[FORGET_GATE_Y][i] * above_state[i];
            choice[i] = 2;
          }
        }
      }
    }
    for (int i = 0; i < ns; ++i) {
      curr_state[i] += temp_lines[CELL_INPUT][i] * temp_lines[INPUT_GATE][i];
    }
    ClipVector(ns, -kStateClip, kStateClip, curr_state);
    if (IsTraining()) {
      for (int w = 0; w < NumGates(); ++w) {
        gate_outputs_[w].WriteTimeStep(t, temp_lines[w]);
      }
    }
    for (int i = 0; i < ns; ++i) {
      curr_output[i] = Tanh(curr_state[i]) * temp_lines[OUTPUT_GATE][i];
    }
    if (IsTraining()) {
      cell_states_.WriteTimeStep(t, curr_state);
    }
    if (softmax_layer_ != nullptr) {
      if (input.int_mode()) {
        int_output->WriteTimeStepPart(0, 0, ns, curr_output);
        softmax_layer_->ForwardTimeStep(int_output->i(0), t, softmax_output);
      } else {
        softmax_layer_->ForwardTimeStep(curr_output, t, softmax_output);
      }
      output->WriteTimeStep(t, softmax_output);
      if (type_ == NT_LSTM_BINARY_SOFTMAX) {
        CodeInBinary(no_, feedback_width_, softmax_output);
      }
    } else if (type_ == NT_SUMM_LSTM) {
      if (dest_index.IsLast(FLEX_WIDTH)) {
        output->WriteTimeStep(sum_index.t(), curr_output);
        sum_index.Increment();
      }
    } else {
      output->WriteTimeStep(t, curr_output);
    }
    if (two_d_) {
      std::copy_n(curr_state.get(), ns, states[slot].get());
      std::copy_n(curr_output.get(), ns, outputs[slot].get());
    }
    if (dest_index.IsLast(FLEX_WIDTH)) {
      std::fill_n(curr_state.get(), ns, 0.0f);
      std::fill_n(curr_output.get(), ns, 0.0f);
    }
  } while (dest_index.Increment());
}

bool LSTM::Backward(bool, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                    NetworkIO *back_deltas) {
  back_deltas->ResizeToMap(fwd_deltas.int_mode(), input_stride_map_, ni_);
  const int ns = state_width_;
  const int na = source_width_;
  NetworkScratch::FloatVec outputerr;
  outputerr.Init(ns, ns, scratch);
  NetworkScratch::FloatVec curr_stateerr;
  curr_stateerr.Init(ns, ns, scratch);
  std::fill_n(curr_stateerr.get(), ns, 0.0f);
  NetworkScratch::FloatVec curr_sourceerr;
  curr_sourceerr.Init(na, na, scratch);
  std::fill_n(curr_sourceerr.get(), na, 0.0f);
  NetworkScratch::FloatVec gate_errors[WT_COUNT];
  NetworkScratch::FloatVec sourceerr_temps[WT_COUNT];
  NetworkScratch::ArrayHolder gate_errors_t[WT_COUNT];
  for (int w = 0; w < WT_COUNT; ++w) {
    gate_errors[w].Init(ns, ns, scratch);
    sourceerr_temps[w].Init(na, na, scratch);
    gate_errors_t[w].Init(ns, input_steps_, scratch);
  }
  int buf_width = two_d_ ? input_stride_map_.Size(FLEX_WIDTH) : 1;
  std::vector<NetworkScratch::FloatVec> stateerr;
  std::vector<NetworkScratch::FloatVec> sourceerr;
  if (two_d_) {
    stateerr.resize(buf_width);
    sourceerr.resize(buf_width);
    for (int t = 0; t < buf_width; ++t) {
      stateerr[t].Init(ns, ns, scratch);
      std::fill_n(stateerr[t].get(), ns, 0.0f);
      sourceerr[t].Init(na, na, scratch);
      std::fill_n(sourceerr[t].get(), na, 0.0f);
    }
  }
  NetworkScratch::FloatVec softmax_errors;
  NetworkScratch::ArrayHolder softmax_errors_t;
  if (softmax_layer_ != nullptr) {
    softmax_errors.Init(no_, no_, scratch);
    softmax_errors_t.Init(no_, input_steps_, scratch);
  }
  const float state_clip = two_d_ ? kStateErrClip2d : kStateErrClip1d;
  if (input_steps_ > 0) {
    StrideMap::Index dest_index(input_stride_map_);
    dest_index.InitToLastOfBatch(input_stride_map_.Size(FLEX_BATCH) - 1);
    StrideMap::Index src_index(fwd_deltas.stride_map());
    src_index.InitToLastOfBatch(fwd_deltas.stride_map().Size(FLEX_BATCH) - 1);
    do {
      int t = dest_index.t();
      bool at_last_x = dest_index.IsLast(FLEX_WIDTH);
      int up_pos = -1;
      int down_pos = -1;
      if (two_d_) {
        if (dest_index.index(FLEX_HEIGHT) > 0) {
          StrideMap::Index up_index(dest_index);
          if (up_index.AddOffset(-1, FLEX_HEIGHT)) {
            up_pos = up_index.t();
          }
        }
        if (!dest_index.IsLast(FLEX_HEIGHT)) {
          StrideMap::Index down_index(dest_index);
          if (down_index.AddOffset(1, FLEX_HEIGHT)) {
            down_pos = down_index.t();
          }
        }
      }
      int slot = t % buf_width;
      if (at_last_x) {
        std::fill_n(curr_sourceerr.get(), na, 0.0f);
        std::fill_n(curr_stateerr.get(), ns, 0.0f);
      }
      if (type_ == NT_SUMM_LSTM) {
        if (at_last_x) {
          fwd_deltas.ReadTimeStep(src_index.t(), outputerr);
          src_index.Decrement();
        } else {
          std::fill_n(outputerr.get(), ns, 0.0f);
        }
      } else if (softmax_layer_ != nullptr) {
        softmax_layer_->BackwardTimeStep(fwd_deltas, t, softmax_errors, softmax_errors_t.get(),
                                         outputerr);
      } else {
        fwd_deltas.ReadTimeStep(t, outputerr);
      }
      if (!at_last_x) {
        for (int i = 0; i < ns; ++i) {
          outputerr[i] += curr_sourceerr[ni_ + feedback_width_ + i];
        }
      }
      if (down_pos >= 0) {
        const float *below = sourceerr[slot];
        for (int i = 0; i < ns; ++i) {
          outputerr[i] += below[ni_ + feedback_width_ + ns + i];
        }
      }
      if (!at_last_x) {
        const float *forget = gate_outputs_[FORGET_GATE].f(t + 1);
        for (int i = 0; i < ns; ++i) {
          curr_stateerr[i] *= forget[i];
        }
      }
      if (two_d_ && t + 1 < input_steps_) {
        const int8_t *next_choice = forget_choice_[t + 1];
        for (int i = 0; i < ns; ++i) {
          if (next_choice[i] != 1) {
            curr_stateerr[i] = 0.0f;
          }
        }
        if (down_pos >= 0) {
          const int8_t *down_choice = forget_choice_[down_pos];
          const float *fy = gate_outputs_[FORGET_GATE_Y].f(down_pos);
          const float *below = stateerr[slot];
          for (int i = 0; i < ns; ++i) {
            if (down_choice[i] == 2) {
              curr_stateerr[i] += below[i] * fy[i];
            }
          }
        }
      }
      const float *state = cell_states_.f(t);
      const float *og = gate_outputs_[OUTPUT_GATE].f(t);
      for (int i = 0; i < ns; ++i) {
        float tanh_state = Tanh(state[i]);
        curr_stateerr[i] += (1.0f - tanh_state * tanh_state) * og[i] * outputerr[i];
      }
      ClipVector(ns, -state_clip, state_clip, curr_stateerr);
      const float *ci = gate_outputs_[CELL_INPUT].f(t);
      const float *ig = gate_outputs_[INPUT_GATE].f(t);
      auto finish_gate = [&](int gate, bool active) {
        if (active) {
          ClipVector(ns, -kErrClip, kErrClip, gate_errors[gate]);
          gate_matrices_[gate].VectorDotMatrix(gate_errors[gate], sourceerr_temps[gate]);
        } else {
          std::fill_n(gate_errors[gate].get(), ns, 0.0f);
          std::fill_n(sourceerr_temps[gate].get(), na, 0.0f);
        }
        TransposedArray *record = gate_errors_t[gate].get();
        for (int i = 0; i < ns; ++i) {
          (*record)(i, t) = gate_errors[gate][i];
        }
      };
      for (int i = 0; i < ns; ++i) {
        gate_errors[CELL_INPUT][i] = (1.0f - ci[i] * ci[i]) * ig[i] * curr_stateerr[i];
      }
      finish_gate(CELL_INPUT, true);
      for (int i = 0; i < ns; ++i) {
        gate_errors[INPUT_GATE][i] = ig[i] * (1.0f - ig[i]) * ci[i] * curr_stateerr[i];
      }
      finish_gate(INPUT_GATE, true);
      if (t > 0) {
        const float *fg = gate_outputs_[FORGET_GATE].f(t);
        const float *prev_state = cell_states_.f(t - 1);
        for (int i = 0; i < ns; ++i) {
          gate_errors[FORGET_GATE][i] = fg[i] * (1.0f - fg[i]) * prev_state[i] * curr_stateerr[i];
        }
      }
      finish_gate(FORGET_GATE, t > 0);
      if (two_d_) {
        if (up_pos >= 0) {
          const float *fy = gate_outputs_[FORGET_GATE_Y].f(t);
          const float *up_state = cell_states_.f(up_pos);
          for (int i = 0; i < ns; ++i) {
            gate_errors[FORGET_GATE_Y][i] = fy[i] * (1.0f - fy[i]) * up_state[i] * curr_stateerr[i];
          }
        }
        finish_gate(FORGET_GATE_Y, up_pos >= 0);
      }
      for (int i = 0; i < ns; ++i) {
        float tanh_state = Tanh(state[i]);
        gate_errors[OUTPUT_GATE][i] = tanh_state * og[i] * (1.0f - og[i]) * outputerr[i];
      }
      finish_gate(OUTPUT_GATE, true);
      // The source error is the sum of the gates' parts.
      std::copy_n(sourceerr_temps[CELL_INPUT].get(), na, curr_sourceerr.get());
      for (int w : {INPUT_GATE, FORGET_GATE, OUTPUT_GATE}) {
        for (int i = 0; i < na; ++i) {
          curr_sourceerr[i] += sourceerr_temps[w][i];
        }
      }
      if (two_d_) {
        for (int i = 0; i < na; ++i) {
          curr_sourceerr[i] += sourceerr_temps[FORGET_GATE_Y][i];
        }
      }
      back_deltas->WriteTimeStep(t, curr_sourceerr);
      if (two_d_) {
        std::copy_n(curr_stateerr.get(), ns, stateerr[slot].get());
        std::copy_n(curr_sourceerr.get(), na, sourceerr[slot].get());
      }
    } while (dest_index.Decrement());
  }
  NetworkScratch::ArrayHolder source_t;
  source_t.Init(na, input_steps_, scratch);
  // The gate source may be wider than na (int8 rows); only na columns count.
  for (int t = 0; t < input_steps_; ++t) {
    const float *row = gate_source_.f(t);
    for (int i = 0; i < na; ++i) {
      (*source_t.get())(i, t) = row[i];
    }
  }
  for (int w = 0; w < NumGates(); ++w) {
    gate_matrices_[w].SumOuterTransposed(*gate_errors_t[w].get(), *source_t.get(), false);
  }
  if (softmax_layer_ != nullptr) {
    softmax_layer_->FinishBackward(*softmax_errors_t.get());
  }
  return needs_backprop_;
}

} // namespace zorvangel
