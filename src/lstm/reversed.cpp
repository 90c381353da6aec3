/*
 * Runs one child on a mirrored or transposed view of the data and turns the result back. Forward
 * and Backward take the same path: ReverseData into scratch, the child, then ReverseData again.
 * One method serves both ways because each of the three turns is its own inverse. type_ picks the
 * turn, and OutputShape and spec depend on it too.
 */
#include "reversed.h"

#include <algorithm>

#include "networkscratch.h"
#include "tprintf.h"

namespace zorvangel {

Reversed::Reversed(const std::string &name, NetworkType type) : Plumbing(name) {
  type_ = type;
}

StaticShape Reversed::OutputShape(const StaticShape &input_shape) const {
  if (stack_.empty()) {
    return input_shape;
  }
  // Mirroring keeps the sizes, but a transposed child must be asked with them swapped. For height
  // 48 and width 100 it sees width 48; if it halves that, the result is height 24, width 100.
  if (type_ == NT_XY_TRANSPOSE) {
    StaticShape x_shape(input_shape);
    x_shape.set_width(input_shape.height());
    x_shape.set_height(input_shape.width());
    x_shape = stack_[0]->OutputShape(x_shape);
    StaticShape result(x_shape);
    result.set_width(x_shape.height());
    result.set_height(x_shape.width());
    return result;
  }
  return stack_[0]->OutputShape(input_shape);
}

std::string Reversed::spec() const {
  std::string text(type_ == NT_RTL_REVERSED ? "Rx" : (type_ == NT_TTB_REVERSED ? "Ry" : "Txy"));
  std::string child = stack_.empty() ? std::string() : stack_[0]->spec();
  // Only a child spec starting with L is rewritten, and in the whole string: Lfx64 becomes RxLrx64
  // when mirrored in x, or TxyLfy64 when transposed.
  if (!child.empty() && child[0] == 'L') {
    char from = type_ == NT_XY_TRANSPOSE ? 'x' : 'f';
    char to = type_ == NT_XY_TRANSPOSE ? 'y' : 'r';
    std::replace(child.begin(), child.end(), from, to);
  }
  return text + child;
}

bool Reversed::DeSerialize(TFile *fp) {
  if (!Plumbing::DeSerialize(fp)) {
    return false;
  }
  // Forward and Backward run exactly one child.
  if (stack_.size() != 1) {
    tprintf("Reversed layer %s has %zu layers instead of 1\n", name_.c_str(), stack_.size());
    return false;
  }
  return true;
}

void Reversed::SetNetwork(Network *network) {
  stack_.clear();
  AddToStack(network);
}

void Reversed::ReverseData(const NetworkIO &source, NetworkIO *target) const {
  if (type_ == NT_RTL_REVERSED) {
    target->CopyWithXReversal(source);
  } else if (type_ == NT_TTB_REVERSED) {
    target->CopyWithYReversal(source);
  } else {
    // Any type other than the two mirrored ones is transposed.
    target->CopyWithXYTranspose(source);
  }
}

void Reversed::Forward(bool debug, const NetworkIO &input, const TransposedArray *,
                       NetworkScratch *scratch, NetworkIO *output) {
  NetworkScratch::IO reversed_in(input, scratch);
  ReverseData(input, reversed_in);
  NetworkScratch::IO reversed_out(input, scratch);
  // The caller's transposed input is not passed on, since it does not match the turned data.
  stack_[0]->Forward(debug, *reversed_in, nullptr, scratch, reversed_out);
  ReverseData(*reversed_out, output);
}

bool Reversed::Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                        NetworkIO *back_deltas) {
  NetworkScratch::IO reversed_in(fwd_deltas, scratch);
  ReverseData(fwd_deltas, reversed_in);
  NetworkScratch::IO reversed_out(fwd_deltas, scratch);
  // When the child returns false, back_deltas is left unwritten.
  if (stack_[0]->Backward(debug, *reversed_in, scratch, reversed_out)) {
    ReverseData(*reversed_out, back_deltas);
    return true;
  }
  return false;
}

} // namespace zorvangel
