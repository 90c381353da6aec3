// Module-wide settings of vexopdf._core.

#include "settings.h"

#include <vector>

#include "locks.h"

std::atomic<uint32_t> decimal_precision{15};
std::atomic<bool> access_default_mmap{false};
std::atomic<bool> explicit_conversion_default{false};

namespace {

PyObject *decimal_type = nullptr; // strong reference, kept for the process

// Token and mode travel together so that a pop can find its own entry wherever it stands.
struct ThreadMode {
  uint64_t token;
  ConversionMode mode;
};
thread_local std::vector<ThreadMode> thread_conversion_modes;
thread_local uint64_t thread_conversion_counter = 0;

} // namespace

nb::handle decimal_class() {
  return nb::handle(decimal_type);
}

void import_decimal_class() {
  nb::object decimal = nb::module_::import_("decimal");
  // release() passes ownership to the raw pointer, so no destructor drops the reference after the
  // interpreter is gone. decimal_class() lends out borrowed handles, null until this has run.
  decimal_type = nb::object(decimal.attr("Decimal")).release().ptr();
}

bool effective_explicit_mode(const QpdfEntry *entry) {
  const auto &stack = thread_conversion_modes;
  // Only the top counts: a pushed implicit mode returns false here even when the document or the
  // process asks for explicit.
  if (!stack.empty())
    return stack.back().mode == ConversionMode::explicit_;
  if (entry && entry->conversion_mode != ConversionMode::unset)
    return entry->conversion_mode == ConversionMode::explicit_;
  return explicit_conversion_default.load();
}

uint64_t push_thread_conversion_mode(bool explicit_mode) {
  uint64_t token = thread_conversion_counter++;
  thread_conversion_modes.push_back(
      {token, explicit_mode ? ConversionMode::explicit_ : ConversionMode::implicit});
  return token;
}

void pop_thread_conversion_mode(uint64_t token) {
  auto &stack = thread_conversion_modes;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->token == token) {
      // base() of a reverse iterator points one past its element, hence std::next: with tokens 4,
      // 5, 6, popping 5 leaves 4, 6 and the mode of 6 in force.
      stack.erase(std::next(it).base());
      return;
    }
  }
}
