// Module-wide settings, exception classes and error raisers of vexopdf._core
// that the object model shares with the document side.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include <nanobind/nanobind.h>

namespace nb = nanobind;

struct QpdfEntry;

// Whether scalar objects convert explicitly: the thread's pushed mode wins,
// then the document's own mode (entry may be null: no document), then the
// process default.
bool effective_explicit_mode(const QpdfEntry *entry);

// Set ForeignObjectError / DataDecodingError as the pending Python error and
// throw nb::python_error so it reaches the caller unchanged.
[[noreturn]] void raise_foreign_object_error(const std::string &msg);
[[noreturn]] void raise_data_decoding_error(const std::string &msg);

// Sets the Python error that a bound call would raise for p: Python errors
// and the binding library's own exceptions as they are, then the module's
// translator, then the binding library's standard translation.
void set_error_from_exception(const std::exception_ptr &p) noexcept;

// Significant digits used when a PDF real becomes a Python Decimal.
extern std::atomic<uint32_t> decimal_precision;

// decimal.Decimal, imported once by the module body and kept for the process.
nb::handle decimal_class();

// The module's exception classes (the base VexopdfError is only a module
// attribute). Handles are strong references held for the process.
struct ModuleExceptions {
  nb::handle PdfError, ReferenceCycleError, PasswordError, DataDecodingError, JobUsageError,
      ForeignObjectError, DeletedObjectError, QpdfRuntimeError;
};
ModuleExceptions &module_exceptions();
