// The module's exception classes, the raisers the other layers use and the
// one translator of native exceptions into those classes.
#pragma once

#include <exception>
#include <string>

#include <nanobind/nanobind.h>

namespace nb = nanobind;

// Set ForeignObjectError / DataDecodingError / DeletedObjectError as the
// pending Python error and throw nb::python_error so it reaches the caller
// unchanged.
[[noreturn]] void raise_foreign_object_error(const std::string &msg);
[[noreturn]] void raise_data_decoding_error(const std::string &msg);
[[noreturn]] void raise_deleted_object_error(const std::string &msg);

// The words every DeletedObjectError uses for an object whose document is gone.
inline constexpr const char kClosedOrDeletedPdf[] = "a closed or deleted vexopdf.Pdf";

// Sets the Python error that a bound call would raise for p: Python errors
// and the binding library's own exceptions as they are, then the module's
// translator, then the binding library's standard translation.
void set_error_from_exception(const std::exception_ptr &p) noexcept;

// The module's exception classes (the base VexopdfError is only a module
// attribute). Handles are strong references held for the process.
struct ModuleExceptions {
  nb::handle PdfError, ReferenceCycleError, PasswordError, DataDecodingError, JobUsageError,
      ForeignObjectError, DeletedObjectError, QpdfRuntimeError;
};
ModuleExceptions &module_exceptions();

// Creates the nine exception classes as attributes of the module.
void init_exceptions(nb::module_ &m);
// The translator the module body registers with the binding library.
void translate_qpdf_exception(const std::exception_ptr &p, void *);
