// Sorting of the C++ exceptions that leave bound calls into the module's
// Python exception classes. Kept free of Python so it can be tested alone.
#pragma once

#include <exception>
#include <string>

enum class ErrorClass {
  unhandled, // leave it to the binding library's own translation
  pdf_error,
  password_error,
  os_error, // errno and filename below
  job_usage_error,
  reference_cycle_error,
  foreign_object_error,
  data_decoding_error,
  deleted_object_error,
  qpdf_runtime_error,
};

struct TranslatedError {
  ErrorClass kind = ErrorClass::unhandled;
  std::string message;
  int err_no = 0;       // os_error only
  std::string filename; // os_error only
};

enum class LogicMessageClass { foreign_object, module_message, other };

// Rewrites qpdf's class names in a logic-error message into the names Python
// users see, and says what kind of message the result is.
std::string translate_qpdf_logic_error(const std::string &msg, LogicMessageClass *cls = nullptr);

// Sorts one exception. Never throws for the exception itself; an unhandled
// result means the caller rethrows the original.
TranslatedError classify_exception(const std::exception_ptr &p);
