// The module's exception classes, the raisers the other layers use, the
// one translator of native exceptions into those classes, and the carrying
// of Python errors through qpdf.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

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

// A Python error of the given class with a text.
[[noreturn]] void raise_python(PyObject *type, const std::string &text);

// str(value) as UTF-8, never failing: such texts go into qpdf's messages.
std::string python_str_text(nb::handle value);
// "KeyError: 'k'": the class name and str() of a held Python exception,
// never failing.
std::string python_error_text(const nb::python_error &e);

// A Python exception on its way through qpdf, which reports the what() of
// whatever reaches its own handlers. The binding library's what() formats a
// traceback and aborts for an exception raised outside Python code, which
// has none: this one carries a text made beforehand.
class PythonErrorForQpdf : public nb::python_error {
 public:
  // Takes the pending Python error.
  explicit PythonErrorForQpdf(std::string text) : text_(std::move(text)) {}
  const char *what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Rethrows the Python error being handled, made safe to cross qpdf.
[[noreturn]] void rethrow_for_qpdf(nb::python_error &e);

// A byte source that can no longer deliver what its document was opened
// from: the stream raised, was closed, or was emptied or cut short under the
// document. qpdf turns whatever std::exception a read throws into a warning
// and a null object, and would go on to write a document of nulls as if it
// were whole. This is no std::exception, so it passes qpdf's handlers and
// fails the whole operation. It carries the error to raise: the stream's own
// (held as it was thrown), or the text of a PdfError.
class InputLost {
 public:
  explicit InputLost(std::exception_ptr cause) : cause_(std::move(cause)) {}
  explicit InputLost(std::string message) : message_(std::move(message)) {}

  // Sets the Python error this stands for, with the interpreter lock held.
  void set_python_error() const noexcept;

 private:
  std::exception_ptr cause_;
  std::string message_;
};

// A structure found to lead back to itself inside one of qpdf's own walks
// of it, which has no end of its own (stream data that qpdf makes from
// content holding that same stream). Like InputLost it is no std::exception:
// qpdf neither takes it for damage nor rewords it, and the whole operation
// fails with PdfError and this text.
class StructureLoop {
 public:
  explicit StructureLoop(std::string message) : message_(std::move(message)) {}
  const std::string &message() const { return message_; }

 private:
  std::string message_;
};

// One frame of the calling thread's stack of Python error captures: a
// Python decoder called by qpdf during a stream read leaves its exception
// here, so the read can raise it in place of qpdf's own error.
class PythonErrorCapture {
 public:
  // Who raised the error being kept.
  enum class Raiser { decoder, token_filter };

  // A frame that keeps only token filters' errors serves a document write:
  // there qpdf recovers from a failed decoder by keeping the stream
  // encoded, which loses nothing, but a failed filter would leave its edit
  // out of a write that reports success.
  explicit PythonErrorCapture(bool token_filters_only = false);
  PythonErrorCapture(const PythonErrorCapture &) = delete;
  PythonErrorCapture &operator=(const PythonErrorCapture &) = delete;
  ~PythonErrorCapture();

  // Raises the captured exception, if any.
  void rethrow_captured();
  bool has_captured() const { return captured_.has_value(); }

  // Keeps the pending Python error in the innermost frame when that frame
  // holds none yet, so the first error of a decoding wins; false without
  // a frame, or when the frame does not keep errors of this raiser.
  static bool capture_current(Raiser raiser = Raiser::decoder);
  // Whether capture_current would keep an error of this raiser.
  static bool keeps(Raiser raiser);

 private:
  PythonErrorCapture *previous_;
  bool token_filters_only_;
  std::optional<nb::python_error> captured_;
};
