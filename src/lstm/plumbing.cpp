/*
 * Implements the shared behaviour of container layers: it owns an ordered stack of children and
 * forwards most network operations to each of them. AddToStack keeps the input and output sizes in
 * step with the stack, and DeSerialize rebuilds the stack through it. Layers inside nested
 * containers are addressed by colon-separated index paths, which EnumerateLayers writes and
 * ChildOfId reads one level at a time. Learning rates are held by the direct parent, at the same
 * index as the child.
 */
#include "plumbing.h"

#include <cstdlib>
#include <memory>

#include "tprintf.h"

namespace zorvangel {

// Input and output sizes start at 0 and are set as children join.
Plumbing::Plumbing(const std::string &name) : Network(NT_PARALLEL, name, 0, 0) {}

Plumbing::~Plumbing() {
  for (Network *network : stack_) {
    delete network;
  }
}

void Plumbing::SetEnableTraining(TrainingState state) {
  Network::SetEnableTraining(state);
  for (Network *network : stack_) {
    network->SetEnableTraining(state);
  }
}

void Plumbing::SetNetworkFlags(uint32_t flags) {
  Network::SetNetworkFlags(flags);
  for (Network *network : stack_) {
    network->SetNetworkFlags(flags);
  }
}

// The count restarts at zero, so calling this again replaces the total instead of adding to it.
int Plumbing::InitWeights(float range, TRand *randomizer) {
  weight_count_ = 0;
  for (Network *network : stack_) {
    weight_count_ += network->InitWeights(range, randomizer);
  }
  return weight_count_;
}

int Plumbing::RemapOutputs(int old_no, const std::vector<int> &code_map) {
  weight_count_ = 0;
  for (Network *network : stack_) {
    weight_count_ += network->RemapOutputs(old_no, code_map);
  }
  return weight_count_;
}

void Plumbing::ConvertToInt() {
  for (Network *network : stack_) {
    network->ConvertToInt();
  }
}

void Plumbing::SetRandomizer(TRand *randomizer) {
  for (Network *network : stack_) {
    network->SetRandomizer(randomizer);
  }
}

// Returns true when the caller asked for deltas or when at least one child reports a need. The
// loop has no early exit because each child must receive the setting. needs_backprop_ itself
// records only the caller's request, so the return value can be true while it stays false.
bool Plumbing::SetupNeedsBackprop(bool needs_backprop) {
  if (training()) {
    needs_backprop_ = needs_backprop;
    bool retval = needs_backprop;
    for (Network *network : stack_) {
      if (network->SetupNeedsBackprop(needs_backprop)) {
        retval = true;
      }
    }
    return retval;
  }
  needs_backprop_ = false;
  return false;
}

// The first child speaks for the whole stack; an empty stack scales by 1.
int Plumbing::XScaleFactor() const {
  return stack_.empty() ? 1 : stack_[0]->XScaleFactor();
}

void Plumbing::CacheXScaleFactor(int factor) {
  for (Network *network : stack_) {
    network->CacheXScaleFactor(factor);
  }
}

void Plumbing::DebugWeights() {
  for (Network *network : stack_) {
    network->DebugWeights();
  }
}

bool Plumbing::FitsStack(const Network *network) const {
  return stack_.empty() || ni_ == network->NumInputs();
}

// Children see the same input, so their input sizes must agree while their outputs add up: 32 and
// 48 give no_ = 80. The stack deletes the child later, so the caller must not.
void Plumbing::AddToStack(Network *network) {
  if (stack_.empty()) {
    ni_ = network->NumInputs();
    no_ = network->NumOutputs();
  } else {
    ASSERT_HOST(ni_ == network->NumInputs());
    no_ += network->NumOutputs();
  }
  stack_.push_back(network);
}

// Writes the base data, the child count, the children and, if NF_LAYER_RATES is set, a rate count
// with its rates. DeSerialize depends on this order.
bool Plumbing::Serialize(TFile *fp) const {
  if (!Network::Serialize(fp)) {
    return false;
  }
  uint32_t size = static_cast<uint32_t>(stack_.size());
  if (!fp->Serialize(&size)) {
    return false;
  }
  for (const Network *network : stack_) {
    if (!network->Serialize(fp)) {
      return false;
    }
  }
  if (HasFlag(NF_LAYER_RATES)) {
    uint32_t count = static_cast<uint32_t>(learning_rates_.size());
    if (!fp->Serialize(&count)) {
      return false;
    }
    if (count > 0 && !fp->Serialize(learning_rates_.data(), count)) {
      return false;
    }
  }
  return true;
}

// Reading starts at the child count, so the base data written by Serialize must already have been
// consumed. On failure the children added so far stay in the stack and remain owned by it.
bool Plumbing::DeSerialize(TFile *fp) {
  for (Network *network : stack_) {
    delete network;
  }
  stack_.clear();
  no_ = 0;
  uint32_t size;
  if (!fp->DeSerialize(&size)) {
    return false;
  }
  for (uint32_t i = 0; i < size; ++i) {
    std::unique_ptr<Network> network(CreateFromFile(fp));
    if (network == nullptr) {
      return false;
    }
    if (!FitsStack(network.get())) {
      tprintf("Layer %s does not fit container %s: %d inputs\n", network->name().c_str(),
              name_.c_str(), network->NumInputs());
      return false;
    }
    // Ownership passes to the stack only after the fit check; until then the unique_ptr frees a
    // rejected child.
    AddToStack(network.release());
  }
  if (HasFlag(NF_LAYER_RATES)) {
    uint32_t count;
    if (!fp->DeSerialize(&count)) {
      return false;
    }
    if (count == 0) {
      learning_rates_.clear();
      return true;
    }
    // The count is checked against the bytes left before resize, so a damaged count cannot trigger
    // a huge allocation.
    if (count > kMaxSerializedCount || count * sizeof(float) > fp->Remaining()) {
      tprintf("Container %s has %u learning rates, more than its data\n", name_.c_str(), count);
      return false;
    }
    learning_rates_.resize(count, 0.0f);
    return fp->DeSerialize(learning_rates_.data(), count);
  }
  return true;
}

void Plumbing::Update(float learning_rate, float momentum, float adam_beta, int num_samples) {
  for (size_t i = 0; i < stack_.size(); ++i) {
    if (HasFlag(NF_LAYER_RATES)) {
      if (i < learning_rates_.size()) {
        // This overwrites the parameter, so the value carries over to later children. With stored
        // rates {0.01}, three children and an argument of 0.002, child 0 uses 0.01 and children 1
        // and 2 store and use 0.01 too.
        learning_rate = learning_rates_[i];
      } else {
        // Growing the vector can move its storage, which invalidates pointers obtained from
        // LayerLearningRatePtr.
        learning_rates_.push_back(learning_rate);
      }
    }
    if (stack_[i]->training()) {
      stack_[i]->Update(learning_rate, momentum, adam_beta, num_samples);
    }
  }
}

// Compares children pairwise by position, so both containers must have the same type and the same
// number of children.
void Plumbing::CountAlternators(const Network &other, float *same, float *changed) const {
  ASSERT_HOST(other.type() == type_);
  const auto *plumbing = static_cast<const Plumbing *>(&other);
  ASSERT_HOST(plumbing->stack_.size() == stack_.size());
  for (size_t i = 0; i < stack_.size(); ++i) {
    stack_[i]->CountAlternators(*plumbing->stack_[i], same, changed);
  }
}

// A null prefix means the root. Child 2 inside container 1 is listed as ":1:2"; containers
// themselves are not listed.
void Plumbing::EnumerateLayers(const std::string *prefix, std::vector<std::string> &layers) const {
  for (size_t i = 0; i < stack_.size(); ++i) {
    std::string id = prefix != nullptr ? *prefix : std::string();
    id += ":" + std::to_string(i);
    if (stack_[i]->IsPlumbingType()) {
      static_cast<const Plumbing *>(stack_[i])->EnumerateLayers(&id, layers);
    } else {
      layers.push_back(id);
    }
  }
}

// Expects the id to start with the number, so the leading colon of an enumerated name must be
// dropped: "1:2" gives index 1 with rest "2". When -1 is returned, rest is left unset, so callers
// must test the index first.
int Plumbing::ChildOfId(const char *id, const char **rest) const {
  char *next_id;
  long index = strtol(id, &next_id, 10);
  if (index < 0 || index >= static_cast<long>(stack_.size())) {
    return -1;
  }
  if (stack_[index]->IsPlumbingType()) {
    // An id may not stop at a container; a further index has to follow.
    ASSERT_HOST(*next_id == ':');
    *rest = next_id + 1;
  } else {
    *rest = nullptr;
  }
  return static_cast<int>(index);
}

Network *Plumbing::GetLayer(const char *id) const {
  const char *rest;
  int index = ChildOfId(id, &rest);
  if (index < 0) {
    return nullptr;
  }
  if (rest != nullptr) {
    return static_cast<const Plumbing *>(stack_[index])->GetLayer(rest);
  }
  return stack_[index];
}

float *Plumbing::LayerLearningRatePtr(const char *id) {
  const char *rest;
  int index = ChildOfId(id, &rest);
  if (index < 0) {
    return nullptr;
  }
  if (rest != nullptr) {
    return static_cast<Plumbing *>(stack_[index])->LayerLearningRatePtr(rest);
  }
  // The vector can be shorter than the stack, for instance before the first Update with
  // NF_LAYER_RATES fills it.
  if (index >= static_cast<int>(learning_rates_.size())) {
    return nullptr;
  }
  return &learning_rates_[index];
}

} // namespace zorvangel
