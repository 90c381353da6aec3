// The module's exception classes, the one translator of native exceptions
// into them, and Python errors on their way through qpdf.

#include "errors.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "translate.h"

namespace {

// Empty handles until init_exceptions fills them, so no set_error call may come earlier. A handle
// does not count references, and the classes are never released here.
ModuleExceptions exceptions;

// Python text of a C++ message; invalid UTF-8 (file names, object data) is
// replaced rather than turning the error into a UnicodeDecodeError.
nb::object message_text(const std::string &msg) {
  // The length is passed along, so a NUL inside the message survives. A stray byte such as 0xFF
  // becomes U+FFFD.
  PyObject *s = PyUnicode_DecodeUTF8(msg.data(), static_cast<Py_ssize_t>(msg.size()), "replace");
  if (!s)
    throw nb::python_error();
  return nb::steal(s);
}

void set_error(nb::handle type, const std::string &msg) {
  nb::object text = message_text(msg);
  PyErr_SetObject(type.ptr(), text.ptr());
}

PyObject *builtin_exception_type(nb::exception_type t) {
  switch (t) {
    case nb::exception_type::stop_iteration:
      return PyExc_StopIteration;
    case nb::exception_type::index_error:
      return PyExc_IndexError;
    case nb::exception_type::key_error:
      return PyExc_KeyError;
    case nb::exception_type::value_error:
      return PyExc_ValueError;
    case nb::exception_type::type_error:
      return PyExc_TypeError;
    case nb::exception_type::buffer_error:
      return PyExc_BufferError;
    case nb::exception_type::import_error:
      return PyExc_ImportError;
    case nb::exception_type::attribute_error:
      return PyExc_AttributeError;
    // Kinds without a case of their own, runtime_error among them, end up here.
    default:
      return PyExc_RuntimeError;
  }
}

// The binding library's translation of standard exceptions.
void set_standard_error(const std::exception_ptr &p) noexcept {
  try {
    // Rethrowing is how the held exception's type is found. The std::exception handler must stay
    // below its subclasses, or it would take them all. Types with no handler of their own, such as
    // std::underflow_error, reach it and become RuntimeError.
    std::rethrow_exception(p);
  } catch (const std::bad_alloc &e) {
    PyErr_SetString(PyExc_MemoryError, e.what());
  } catch (const std::domain_error &e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const std::invalid_argument &e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const std::length_error &e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const std::out_of_range &e) {
    PyErr_SetString(PyExc_IndexError, e.what());
  } catch (const std::range_error &e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const std::overflow_error &e) {
    PyErr_SetString(PyExc_OverflowError, e.what());
  } catch (const std::exception &e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "exception could not be translated");
  }
}

// A new exception class set as a module attribute; the returned handle is
// a strong reference kept for the process.
nb::handle new_exception(nb::module_ &m, const char *attr, const char *qualname, nb::handle bases) {
  PyObject *type = PyErr_NewException(qualname, bases.ptr(), nullptr);
  if (!type)
    throw nb::python_error();
  // Setting the attribute takes a reference of its own, so the one from PyErr_NewException remains
  // for the returned handle. On failure nobody would hold that one, hence the release.
  if (PyObject_SetAttrString(m.ptr(), attr, type) != 0) {
    Py_DECREF(type);
    throw nb::python_error();
  }
  return nb::handle(type);
}

} // namespace

void InputLost::set_python_error() const noexcept {
  // No cause means the object was built from a message, which is reported as a PdfError.
  if (!cause_) {
    set_error(exceptions.PdfError, message_);
    return;
  }
  try {
    std::rethrow_exception(cause_);
  } catch (const nb::python_error &e) {
    // A copy: the one held may be raised again by a later read.
    nb::python_error copy(e);
    copy.restore();
  } catch (...) {
    // A cause that is not a Python error goes through the full translation, as if a bound call had
    // thrown it.
    set_error_from_exception(std::current_exception());
  }
}

// Either returns with a Python error set or throws the exception again, which tells the caller
// that this translator does not handle it.
void translate_qpdf_exception(const std::exception_ptr &p, void *) {
  try {
    std::rethrow_exception(p);
  } catch (const InputLost &lost) {
    lost.set_python_error();
    return;
  } catch (const StructureLoop &loop) {
    set_error(exceptions.PdfError, loop.message());
    return;
  } catch (...) {
  }
  // InputLost and StructureLoop are dealt with above. Everything else was swallowed by the empty
  // handler and is sorted by kind here.
  TranslatedError t = classify_exception(p);
  ModuleExceptions &ex = exceptions;
  switch (t.kind) {
    case ErrorClass::unhandled:
      std::rethrow_exception(p);
    case ErrorClass::pdf_error:
      return set_error(ex.PdfError, t.message);
    case ErrorClass::password_error:
      return set_error(ex.PasswordError, t.message);
    case ErrorClass::job_usage_error:
      return set_error(ex.JobUsageError, t.message);
    case ErrorClass::reference_cycle_error:
      return set_error(ex.ReferenceCycleError, t.message);
    case ErrorClass::foreign_object_error:
      return set_error(ex.ForeignObjectError, t.message);
    case ErrorClass::data_decoding_error:
      return set_error(ex.DataDecodingError, t.message);
    case ErrorClass::deleted_object_error:
      return set_error(ex.DeletedObjectError, t.message);
    case ErrorClass::qpdf_runtime_error:
      return set_error(ex.QpdfRuntimeError, t.message);
    case ErrorClass::os_error: {
      // PyErr_SetFromErrnoWithFilename reads errno to choose the class: an err_no of ENOENT yields
      // FileNotFoundError. The thread's own errno is put back afterwards.
      int saved = errno;
      errno = t.err_no;
      PyErr_SetFromErrnoWithFilename(PyExc_OSError, t.filename.c_str());
      errno = saved;
      return;
    }
  }
  std::rethrow_exception(p);
}

void init_exceptions(nb::module_ &m) {
  // Creation order matters: the base comes first, and PdfError must exist before
  // ReferenceCycleError and DataDecodingError, which derive from it.
  nb::handle base =
      new_exception(m, "VexopdfError", "vexopdf._core.VexopdfError", nb::handle(PyExc_Exception));
  exceptions.PdfError = new_exception(m, "PdfError", "vexopdf._core.PdfError", base);
  exceptions.ReferenceCycleError = new_exception(
      m, "ReferenceCycleError", "vexopdf._core.ReferenceCycleError", exceptions.PdfError);
  exceptions.PasswordError = new_exception(m, "PasswordError", "vexopdf._core.PasswordError", base);
  exceptions.DataDecodingError =
      new_exception(m, "DataDecodingError", "vexopdf._core.DataDecodingError", exceptions.PdfError);
  exceptions.JobUsageError = new_exception(m, "JobUsageError", "vexopdf._core.JobUsageError", base);
  exceptions.ForeignObjectError =
      new_exception(m, "ForeignObjectError", "vexopdf._core.ForeignObjectError", base);
  exceptions.DeletedObjectError =
      new_exception(m, "DeletedObjectError", "vexopdf._core.DeletedObjectError", base);
  // With two bases, the class is caught by handlers for VexopdfError and by those for the built-in
  // RuntimeError.
  nb::object bases = nb::make_tuple(base, nb::handle(PyExc_RuntimeError));
  exceptions.QpdfRuntimeError =
      new_exception(m, "QpdfRuntimeError", "vexopdf._core.QpdfRuntimeError", bases);
}

void set_error_from_exception(const std::exception_ptr &p) noexcept {
  try {
    std::rethrow_exception(p);
  } catch (nb::python_error &e) {
    // Python errors must be taken out before the later steps. nb::python_error is also a
    // std::exception, so the standard translation would turn a KeyError into a RuntimeError.
    e.restore();
    return;
  } catch (nb::builtin_exception &e) {
    PyErr_SetString(builtin_exception_type(e.type()), e.what());
    return;
  } catch (...) {
  }
  try {
    translate_qpdf_exception(p, nullptr);
  } catch (...) {
    // Translates what the module's translator threw, which is p itself when it was passed on
    // unhandled.
    set_standard_error(std::current_exception());
  }
}

void raise_foreign_object_error(const std::string &msg) {
  // The error must be pending before the throw, because the nb::python_error constructor fetches
  // it from the interpreter.
  set_error(exceptions.ForeignObjectError, msg);
  throw nb::python_error();
}

void raise_data_decoding_error(const std::string &msg) {
  set_error(exceptions.DataDecodingError, msg);
  throw nb::python_error();
}

void raise_deleted_object_error(const std::string &msg) {
  set_error(exceptions.DeletedObjectError, msg);
  throw nb::python_error();
}

ModuleExceptions &module_exceptions() {
  return exceptions;
}

[[noreturn]] void raise_python(PyObject *type, const std::string &text) {
  PyErr_SetString(type, text.c_str());
  throw nb::python_error();
}

std::string python_str_text(nb::handle value) {
  PyObject *text = PyObject_Str(value.ptr());
  PyObject *utf8 = text ? PyUnicode_AsEncodedString(text, "utf-8", "backslashreplace") : nullptr;
  Py_XDECREF(text);
  if (utf8 == nullptr) {
    // Reached when either str() or the encoding failed. The error is dropped so that none stays
    // pending behind the fallback text.
    PyErr_Clear();
    return "(no text)";
  }
  std::string out(PyBytes_AsString(utf8), static_cast<size_t>(PyBytes_Size(utf8)));
  Py_DECREF(utf8);
  return out;
}

std::string python_error_text(const nb::python_error &e) {
  PyObject *kind = PyObject_GetAttrString(e.type().ptr(), "__name__");
  if (kind == nullptr)
    PyErr_Clear();
  std::string out = kind ? python_str_text(kind) : "Exception";
  Py_XDECREF(kind);
  return out + ": " + python_str_text(e.value());
}

// Call this only inside the handler that caught e: the bare throw below rethrows the exception
// being handled.
void rethrow_for_qpdf(nb::python_error &e) {
  if (e.traceback().is_valid())
    throw;
  // The text is made first because restore() hands the error back to the interpreter and leaves e
  // empty. The PythonErrorForQpdf constructor then fetches that pending error again.
  std::string text = python_error_text(e);
  e.restore();
  throw PythonErrorForQpdf(std::move(text));
}

namespace {

// Head of a per-thread list linked through previous_. Frames must end in the reverse order of
// their creation, since each destructor puts back the head its constructor found.
thread_local PythonErrorCapture *innermost_capture = nullptr;

} // namespace

PythonErrorCapture::PythonErrorCapture(bool token_filters_only)
    : previous_(innermost_capture), token_filters_only_(token_filters_only) {
  innermost_capture = this;
}

PythonErrorCapture::~PythonErrorCapture() {
  innermost_capture = previous_;
}

void PythonErrorCapture::rethrow_captured() {
  if (!captured_)
    return;
  // Moved out and reset before the throw, so the frame is empty again and could capture another
  // error.
  nb::python_error e = std::move(*captured_);
  captured_.reset();
  throw e;
}

bool PythonErrorCapture::keeps(Raiser raiser) {
  PythonErrorCapture *frame = innermost_capture;
  // Only the innermost frame decides; outer ones are not asked. If it keeps token filters' errors
  // only, a decoder's error is refused even when an outer frame would accept it.
  return frame != nullptr && (!frame->token_filters_only_ || raiser == Raiser::token_filter);
}

bool PythonErrorCapture::capture_current(Raiser raiser) {
  PythonErrorCapture *frame = innermost_capture;
  // On false a pending error stays pending, and the caller still has to deal with it.
  if (!keeps(raiser) || !PyErr_Occurred())
    return false;
  // A later error is discarded, yet the result is still true: in both branches the interpreter is
  // left with no pending error. The emplace fetches the error through the nb::python_error
  // constructor, which clears it.
  if (frame->captured_)
    PyErr_Clear();
  else
    frame->captured_.emplace();
  return true;
}
