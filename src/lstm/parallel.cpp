/*
 * Runs a stack of child layers on one shared input and joins their outputs along the feature axis,
 * so its depth is the sum of the children's depths. Forward packs the child results at a running
 * feature offset and Backward cuts the incoming deltas at the same offsets, so both must walk
 * stack_ in the same order. The deltas that the children pass back are summed and then averaged.
 * The 2D LSTM type gives each child its own buffers, while the other types reuse one scratch
 * buffer from child to child.
 */
#include "parallel.h"

#include <memory>

#include "networkscratch.h"
#include "tprintf.h"

namespace zorvangel {

// Plumbing's constructor sets NT_PARALLEL; the type stored here then selects the branches in spec,
// Forward and Backward.
Parallel::Parallel(const std::string &name, NetworkType type) : Plumbing(name) {
  type_ = type;
}

// Takes every dimension but the depth from the first child and adds up the depths: children of
// depth 16 and 32 give 48. An empty stack yields the input shape with depth 0.
StaticShape Parallel::OutputShape(const StaticShape &input_shape) const {
  if (stack_.empty()) {
    StaticShape result(input_shape);
    result.set_depth(0);
    return result;
  }
  StaticShape result = stack_[0]->OutputShape(input_shape);
  int depth = result.depth();
  for (size_t i = 1; i < stack_.size(); ++i) {
    depth += stack_[i]->OutputShape(input_shape).depth();
  }
  result.set_depth(depth);
  return result;
}

std::string Parallel::spec() const {
  std::string text;
  if (type_ == NT_PAR_2D_LSTM) {
    // no_ is the total over the children, so it is divided back to a per-direction size: 64
    // outputs print as L2xy16.
    text = "L2xy" + std::to_string(no_ / 4);
  } else if (type_ == NT_PAR_BIDI_LSTM) {
    bool summing = !stack_.empty() && stack_[0]->type() == NT_SUMM_LSTM;
    text = (summing ? "Lbxs" : "Lbx") + std::to_string(no_ / 2);
  } else if (type_ == NT_REPLICATED) {
    text = "R" + std::to_string(stack_.size()) + "(";
    if (!stack_.empty()) {
      // Only the first child is described, after the child count, so the replicas are taken to be
      // alike.
      text += stack_[0]->spec();
    }
    text += ")";
  } else {
    text = "(";
    for (const Network *network : stack_) {
      text += network->spec();
    }
    text += ")";
  }
  return text;
}

namespace {

// Writes zeros to features offset to offset + count - 1 at each timestep, leaving the columns of
// the other children untouched.
void ZeroFeatures(NetworkIO *output, int offset, int count) {
  std::vector<float> zeros(count, 0.0f);
  for (int t = 0; t < output->Width(); ++t) {
    output->WriteTimeStepPart(t, offset, count, zeros.data());
  }
}

} // namespace

bool Parallel::DeSerialize(TFile *fp) {
  // The base call fills stack_, so the width check has to come after it.
  if (!Plumbing::DeSerialize(fp)) {
    return false;
  }
  // The outputs are packed side by side: every child must keep the width.
  for (const Network *network : stack_) {
    if (network->XScaleFactor() != stack_[0]->XScaleFactor()) {
      tprintf("Parallel layer %s: children scale x by %d and %d\n", name_.c_str(),
              stack_[0]->XScaleFactor(), network->XScaleFactor());
      return false;
    }
  }
  return true;
}

void Parallel::Forward(bool debug, const NetworkIO &input, const TransposedArray *,
                       NetworkScratch *scratch, NetworkIO *output) {
  // Children print debug output only under a plain NT_PARALLEL container.
  bool child_debug = debug && type_ == NT_PARALLEL;
  int stack_size = static_cast<int>(stack_.size());
  if (type_ == NT_PAR_2D_LSTM) {
    // One buffer per child, all alive until packing, so no child's Forward overwrites the result
    // of another.
    std::vector<std::unique_ptr<NetworkScratch::IO>> results;
    for (int i = 0; i < stack_size; ++i) {
      results.push_back(std::make_unique<NetworkScratch::IO>(input, scratch));
      (*results[i])->ResizeToMap(input, stack_[i]->NumOutputs());
    }
    for (int i = 0; i < stack_size; ++i) {
      stack_[i]->Forward(child_debug, input, nullptr, scratch, *results[i]);
    }
    if (stack_size == 0) {
      return;
    }
    // The width map and number mode come from the first child's result, while the depth is the
    // full no_.
    output->ResizeToMap(**results[0], no_);
    int offset = 0;
    for (int i = 0; i < stack_size; ++i) {
      const NetworkIO &result = **results[i];
      if (result.Width() > output->Width() || result.int_mode() != output->int_mode()) {
        tprintf("Parallel layer %s: child %d does not match the first\n", name_.c_str(), i);
        ZeroFeatures(output, offset, stack_[i]->NumOutputs());
        // The offset moves on even for a rejected child, so later children keep their columns.
        // With 16, 32 and 16 outputs, a rejected second child leaves zeros in 16 to 47 and the
        // third still starts at 48.
        offset += stack_[i]->NumOutputs();
        continue;
      }
      offset = output->CopyPacking(result, offset);
    }
    return;
  }
  NetworkScratch::IO result(input, scratch);
  const TransposedArray *shared_transpose = nullptr;
  // The shared transpose is kept for training's backward pass, and only a
  // float input has float rows to transpose: with int8 input (a model
  // stored in training and run in int8) each child keeps its own record.
  if (training() && type_ == NT_REPLICATED && !input.int_mode()) {
    // The input is transposed once here and shared, instead of once per replica.
    input.Transpose(&replica_transpose_);
    shared_transpose = &replica_transpose_;
  }
  int offset = 0;
  for (int i = 0; i < stack_size; ++i) {
    stack_[i]->Forward(child_debug, input, shared_transpose, scratch, result);
    if (i == 0) {
      // The output can be sized only after child 0 has run, because its result supplies the map.
      output->ResizeToMap(*result, no_);
    } else if (result->Width() != output->Width() || result->int_mode() != output->int_mode()) {
      // Only a damaged model gets here (children that scale y apart, or
      // give int8 and float outputs): its features stay 0.
      tprintf("Parallel layer %s: child %d does not match the first\n", name_.c_str(), i);
      ZeroFeatures(output, offset, stack_[i]->NumOutputs());
      offset += stack_[i]->NumOutputs();
      continue;
    }
    offset = output->CopyPacking(*result, offset);
  }
}

bool Parallel::Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                        NetworkIO *back_deltas) {
  bool child_debug = debug && type_ == NT_PARALLEL;
  int stack_size = static_cast<int>(stack_.size());
  if (type_ == NT_PAR_2D_LSTM) {
    std::vector<std::unique_ptr<NetworkScratch::IO>> child_deltas;
    std::vector<std::unique_ptr<NetworkScratch::IO>> child_back_deltas;
    int feature_offset = 0;
    for (int i = 0; i < stack_size; ++i) {
      int num_features = stack_[i]->NumOutputs();
      child_deltas.push_back(std::make_unique<NetworkScratch::IO>(fwd_deltas, scratch));
      child_back_deltas.push_back(std::make_unique<NetworkScratch::IO>(fwd_deltas, scratch));
      (*child_deltas[i])->ResizeToMap(fwd_deltas, num_features);
      (*child_back_deltas[i])->ResizeToMap(fwd_deltas, stack_[i]->NumInputs());
      (*child_deltas[i])->CopyUnpacking(fwd_deltas, feature_offset, num_features);
      feature_offset += num_features;
    }
    for (int i = 0; i < stack_size; ++i) {
      // Child 0 writes straight into back_deltas, which then serves as the running total; the loop
      // below therefore adds from child 1.
      stack_[i]->Backward(child_debug, **child_deltas[i], scratch,
                          i == 0 ? back_deltas : static_cast<NetworkIO *>(*child_back_deltas[i]));
    }
    if (needs_backprop_) {
      for (int i = 1; i < stack_size; ++i) {
        back_deltas->AddAllToFloat(**child_back_deltas[i]);
      }
    }
  } else {
    NetworkScratch::IO sum;
    NetworkScratch::IO deltas(fwd_deltas, scratch);
    bool started = false;
    int feature_offset = 0;
    for (int i = 0; i < stack_size; ++i) {
      int num_features = stack_[i]->NumOutputs();
      deltas->CopyUnpacking(fwd_deltas, feature_offset, num_features);
      feature_offset += num_features;
      // back_deltas is handed to each child in turn as its output, so the results are gathered in
      // sum before the next child runs. A child that returns false adds nothing.
      if (stack_[i]->Backward(child_debug, *deltas, scratch, back_deltas)) {
        // The sum starts at the first child that produced deltas.
        if (!started) {
          sum.ResizeLikeFloat(*back_deltas, back_deltas->NumFeatures(), scratch);
          sum->CopyAll(*back_deltas);
          started = true;
        } else if (back_deltas->NumFeatures() == sum->NumFeatures()) {
          sum->AddAllToFloat(*back_deltas);
        }
      }
    }
    if (needs_backprop_ && started) {
      back_deltas->CopyAll(*sum);
    }
  }
  if (needs_backprop_ && stack_size > 0) {
    // Turns the sum into an average over all children: four children give a factor of 0.25. The
    // stack_size test above keeps the division away from zero.
    float factor = 1.0f / stack_size;
    GENERIC_2D_ARRAY<float> *values = back_deltas->mutable_float_storage();
    *values *= factor;
  }
  return needs_backprop_;
}

} // namespace zorvangel
