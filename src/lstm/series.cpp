/*
 * Chains layers so that each one's output is the next one's input, and combines their shapes,
 * specs, weights and scales into those of the whole. AddToStack keeps ni_ at the first child's
 * inputs and no_ at the last child's outputs. Forward climbs the stack and Backward descends it,
 * both alternating between two scratch buffers so that no layer reads the buffer it writes.
 * SplitAt and AppendSeries move child pointers between series and destroy the emptied one.
 */
#include "series.h"

#include "networkscratch.h"
#include "tprintf.h"

namespace zorvangel {

Series::Series(const std::string &name) : Plumbing(name) {
  type_ = NT_SERIES;
}

StaticShape Series::OutputShape(const StaticShape &input_shape) const {
  StaticShape result(input_shape);
  for (const Network *network : stack_) {
    result = network->OutputShape(result);
  }
  return result;
}

std::string Series::spec() const {
  std::string text("[");
  for (const Network *network : stack_) {
    text += network->spec();
  }
  return text + "]";
}

int Series::InitWeights(float range, TRand *randomizer) {
  // Starting from zero keeps a repeated call from adding to the old total.
  weight_count_ = 0;
  tprintf("Num outputs,weights in Series:\n");
  for (Network *network : stack_) {
    int weights = network->InitWeights(range, randomizer);
    tprintf("  %s:%d, %d\n", network->spec().c_str(), network->NumOutputs(), weights);
    weight_count_ += weights;
  }
  tprintf("Total weights = %d\n", weight_count_);
  return weight_count_;
}

int Series::RemapOutputs(int old_no, const std::vector<int> &code_map) {
  weight_count_ = 0;
  tprintf("Num (Extended) outputs,weights in Series:\n");
  for (Network *network : stack_) {
    int weights = network->RemapOutputs(old_no, code_map);
    tprintf("  %s:%d, %d\n", network->spec().c_str(), network->NumOutputs(), weights);
    weight_count_ += weights;
  }
  tprintf("Total weights = %d\n", weight_count_);
  // Remapping can change the last child's output count, so no_ is read again.
  if (!stack_.empty()) {
    no_ = stack_.back()->NumOutputs();
  }
  return weight_count_;
}

bool Series::SetupNeedsBackprop(bool needs_backprop) {
  // The member keeps what the layers before this series need, which is what Backward returns. The
  // local flag then passes through the children, each getting its predecessor's answer, and the
  // last answer goes to the caller.
  needs_backprop_ = needs_backprop;
  for (Network *network : stack_) {
    needs_backprop = network->SetupNeedsBackprop(needs_backprop);
  }
  return needs_backprop;
}

int Series::XScaleFactor() const {
  int factor = 1;
  for (const Network *network : stack_) {
    // Scales multiply along the chain: children with 2 and 3 shrink x by 6.
    factor *= network->XScaleFactor();
  }
  return factor;
}

void Series::CacheXScaleFactor(int factor) {
  if (!stack_.empty()) {
    stack_[0]->CacheXScaleFactor(factor);
  }
}

bool Series::FitsStack(const Network *network) const {
  // The same rule that AddToStack asserts, as a test: an empty series takes any first child, later
  // ones must match no_.
  return stack_.empty() || no_ == network->NumInputs();
}

void Series::AddToStack(Network *network) {
  if (stack_.empty()) {
    ni_ = network->NumInputs();
    no_ = network->NumOutputs();
  } else {
    ASSERT_HOST(no_ == network->NumInputs());
    no_ = network->NumOutputs();
  }
  stack_.push_back(network);
}

bool Series::DeSerialize(TFile *fp) {
  if (!Plumbing::DeSerialize(fp)) {
    return false;
  }
  // Forward and Backward need two children; a stored series with fewer
  // cannot be run.
  if (stack_.size() < 2) {
    tprintf("Series %s has %zu layers, fewer than 2\n", name_.c_str(), stack_.size());
    return false;
  }
  return true;
}

void Series::Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
                     NetworkScratch *scratch, NetworkIO *output) {
  int stack_size = static_cast<int>(stack_.size());
  ASSERT_HOST(stack_size > 1);
  NetworkScratch::IO b1(input, scratch);
  NetworkScratch::IO b2(input, scratch);
  // Only the first child gets input_transpose, because it belongs to the original input.
  stack_[0]->Forward(debug, input, input_transpose, scratch, b1);
  // Each round runs up to two layers. With three, layer 0 fills b1, layer 1 reads b1 into b2, and
  // layer 2 reads b2 into output. With two, layer 1 writes output and the return inside the loop
  // ends the run.
  for (int i = 1; i < stack_size; i += 2) {
    stack_[i]->Forward(debug, *b1, nullptr, scratch, i + 1 < stack_size ? b2 : output);
    if (i + 1 == stack_size) {
      return;
    }
    stack_[i + 1]->Forward(debug, *b2, nullptr, scratch, i + 2 < stack_size ? b1 : output);
  }
}

bool Series::Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                      NetworkIO *back_deltas) {
  if (!training()) {
    return false;
  }
  int stack_size = static_cast<int>(stack_.size());
  ASSERT_HOST(stack_size > 1);
  NetworkScratch::IO b1(fwd_deltas, scratch);
  NetworkScratch::IO b2(fwd_deltas, scratch);
  // A child that is not training, or whose Backward returns false, ends the pass, and the layers
  // below it are not run.
  if (!stack_.back()->training() || !stack_.back()->Backward(debug, fwd_deltas, scratch, b1)) {
    return false;
  }
  // The mirror image of Forward: with three layers, layer 2 fills b1, layer 1 fills b2 and layer 0
  // writes back_deltas. An even number of layers leaves at i == 0, an odd one after the loop.
  for (int i = stack_size - 2; i >= 0; i -= 2) {
    if (!stack_[i]->training() ||
        !stack_[i]->Backward(debug, *b1, scratch, i > 0 ? b2 : back_deltas)) {
      return false;
    }
    if (i == 0) {
      return needs_backprop_;
    }
    if (!stack_[i - 1]->training() ||
        !stack_[i - 1]->Backward(debug, *b2, scratch, i > 1 ? b1 : back_deltas)) {
      return false;
    }
  }
  return needs_backprop_;
}

void Series::SplitAt(unsigned last_start, Series **start, Series **end) {
  *start = nullptr;
  *end = nullptr;
  // last_start is the index of the last child of the first part: 1 with four children gives two
  // and two. On a bad index both results stay null and this series is kept as it was.
  if (last_start >= stack_.size()) {
    zorverr << "Invalid split index " << last_start << " must be in range [0," << stack_.size() - 1
            << "]!\n";
    return;
  }
  auto *first = new Series("MasterSeries");
  auto *second = new Series("BoostedSeries");
  for (unsigned s = 0; s <= last_start; ++s) {
    // True only when last_start names the last child, which leaves the second series empty.
    if (s + 1 == stack_.size() && stack_[s]->type() == NT_SOFTMAX) {
      // The master part no longer ends the network: its softmax becomes
      // a tanh layer.
      stack_[s]->set_type(NT_TANH);
    }
    first->AddToStack(stack_[s]);
    stack_[s] = nullptr;
  }
  for (unsigned s = last_start + 1; s < stack_.size(); ++s) {
    second->AddToStack(stack_[s]);
    stack_[s] = nullptr;
  }
  *start = first;
  *end = second;
  // This series must have been created with new, and the caller may not use it after a successful
  // split.
  delete this;
}

void Series::AppendSeries(Network *src) {
  ASSERT_HOST(src->type() == NT_SERIES);
  auto *src_series = static_cast<Series *>(src);
  for (auto &layer : src_series->stack_) {
    // AddToStack asserts the join, so the first child of src must take as many inputs as this
    // series has outputs.
    AddToStack(layer);
    layer = nullptr;
  }
  delete src;
}

} // namespace zorvangel
