// Entry point, module body, module settings, exception classes and the one
// exception translator of vexopdf._core.

#include "errors.h"

#include "content_stream.h"
#include "factories.h"
#include "acroform.h"
#include "annotation.h"
#include "geometry.h"
#include "job.h"
#include "namepath.h"
#include "pagelist.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nanobind/stl/string.h>

#include <qpdf/DLL.h>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHelper.hh>
#include <qpdf/QUtil.hh>
#if ZORV_QPDF_GLOBAL_PARAMS
#include <qpdf/qpdf-c.h>
#endif

static_assert(QPDF_MAJOR_VERSION >= 12, "the module is built against qpdf 12 or later");

#include "index_arg.h"
#include "locks.h"
#include "logger.h"
#include "object.h"
#include "objectset.h"
#include "page.h"
#include "pdf.h"
#include "attachments.h"
#include "translate.h"
#include "trees.h"
#include "tokens.h"
#include "unpack.h"

std::atomic<uint32_t> decimal_precision{15};
std::atomic<bool> access_default_mmap{false};
std::atomic<bool> explicit_conversion_default{false};

namespace {

PyObject *decimal_type = nullptr; // strong reference, kept for the process
ModuleExceptions exceptions;

struct ThreadMode {
  uint64_t token;
  ConversionMode mode;
};
thread_local std::vector<ThreadMode> thread_conversion_modes;
thread_local uint64_t thread_conversion_counter = 0;

std::mutex qpdf_globals_mutex;

struct QpdfGlobal {
  const char *name;
  uint32_t id;
};
constexpr QpdfGlobal qpdf_globals[] = {
    {"limit_errors", 0x10020},
    {"default_limits", 0x11100},
    {"dct_throw_on_corrupt_data", 0x11400},
    {"doc_max_warnings", 0x12000},
    {"parser_max_nesting", 0x13000},
    {"parser_max_errors", 0x13001},
    {"parser_max_container_size", 0x13002},
    {"parser_max_container_size_damaged", 0x13003},
    {"max_stream_filters", 0x14000},
    {"dct_max_memory", 0x14020},
    {"dct_max_progressive_scans", 0x14021},
    {"flate_max_memory", 0x14030},
    {"png_max_memory", 0x14040},
    {"run_length_max_memory", 0x14050},
    {"tiff_max_memory", 0x14060},
};

uint32_t qpdf_global_param_id(const std::string &name) {
  for (const auto &g : qpdf_globals)
    if (name == g.name)
      return g.id;
  throw nb::value_error(("unknown qpdf global parameter: " + name).c_str());
}

[[noreturn]] void raise_rejected_global(const std::string &name) {
  throw nb::value_error(("qpdf rejected global parameter: " + name).c_str());
}

uint32_t get_qpdf_global(const std::string &name) {
  std::lock_guard<std::mutex> lock(qpdf_globals_mutex);
  uint32_t id = qpdf_global_param_id(name);
#if ZORV_QPDF_GLOBAL_PARAMS
  uint32_t value = 0;
  if (qpdf_global_get_uint32(static_cast<qpdf_param_e>(id), &value) != qpdf_r_ok)
    raise_rejected_global(name);
  return value;
#else
  // This qpdf has no global-parameter interface: it rejects every one.
  (void)id;
  raise_rejected_global(name);
#endif
}

void set_qpdf_global(const std::string &name, IndexArg<uint32_t> value) {
  uint32_t id = qpdf_global_param_id(name);
  if (name == "limit_errors")
    throw nb::value_error("limit_errors is read-only");
  std::lock_guard<std::mutex> lock(qpdf_globals_mutex);
#if ZORV_QPDF_GLOBAL_PARAMS
  if (qpdf_global_set_uint32(static_cast<qpdf_param_e>(id), value.value) != qpdf_r_ok)
    raise_rejected_global(name);
#else
  (void)id;
  (void)value;
  raise_rejected_global(name);
#endif
}

// Python text of a C++ message; invalid UTF-8 (file names, object data) is
// replaced rather than turning the error into a UnicodeDecodeError.
nb::object message_text(const std::string &msg) {
  PyObject *s = PyUnicode_DecodeUTF8(msg.data(), static_cast<Py_ssize_t>(msg.size()), "replace");
  if (!s)
    throw nb::python_error();
  return nb::steal(s);
}

void set_error(nb::handle type, const std::string &msg) {
  nb::object text = message_text(msg);
  PyErr_SetObject(type.ptr(), text.ptr());
}

void translate_qpdf_exception(const std::exception_ptr &p, void *) {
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
      int saved = errno;
      errno = t.err_no;
      PyErr_SetFromErrnoWithFilename(PyExc_OSError, t.filename.c_str());
      errno = saved;
      return;
    }
  }
  std::rethrow_exception(p);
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
    default:
      return PyExc_RuntimeError;
  }
}

// The binding library's translation of standard exceptions.
void set_standard_error(const std::exception_ptr &p) noexcept {
  try {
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
  if (PyObject_SetAttrString(m.ptr(), attr, type) != 0) {
    Py_DECREF(type);
    throw nb::python_error();
  }
  return nb::handle(type);
}

void init_exceptions(nb::module_ &m) {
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
  nb::object bases = nb::make_tuple(base, nb::handle(PyExc_RuntimeError));
  exceptions.QpdfRuntimeError =
      new_exception(m, "QpdfRuntimeError", "vexopdf._core.QpdfRuntimeError", bases);
}

void init_test_submodule(nb::module_ &m) {
  nb::module_ test = m.def_submodule("_test", "vexopdf._core test functions");
  test.def(
      "fopen_nonexistent_file",
      []() {
        FILE *f = QUtil::safe_fopen("does_not_exist__42", "rb");
        if (f)
          fclose(f);
      },
      "Used to test that C++ system error -> Python exception propagation works.");
  test.def(
      "log_info", [](const std::string &s) { QPDFLogger::defaultLogger()->info(s); },
      "Used to test routing of qpdf's logger to Python logging.");
  test.def(
      "object_helper", [](QPDFObjectHandle &h) { return QPDFObjectHelper(h); },
      "A plain object helper over an object, for tests of ObjectHelper.");
}

void init_module_functions(nb::module_ &m) {
  m.def("utf8_to_pdf_doc", [](const std::string &utf8, nb::bytes unknown) {
    char unknown_char = unknown.size() > 0 ? unknown.c_str()[0] : '?';
    std::string pdfdoc;
    bool ok = QUtil::utf8_to_pdf_doc(utf8, pdfdoc, unknown_char);
    return nb::make_tuple(ok, nb::bytes(pdfdoc.data(), pdfdoc.size()));
  });
  m.def("pdf_doc_to_utf8", [](nb::bytes pdfdoc) {
    return QUtil::pdf_doc_to_utf8(std::string(pdfdoc.c_str(), pdfdoc.size()));
  });
  m.def("_translate_qpdf_logic_error",
        [](const std::string &msg) { return translate_qpdf_logic_error(msg); });
  m.def("set_decimal_precision",
        [](IndexArg<uint32_t> prec) { return decimal_precision.exchange(prec); });
  m.def("get_decimal_precision", []() { return decimal_precision.load(); });
  m.def("get_access_default_mmap", []() { return access_default_mmap.load(); });
  m.def("set_access_default_mmap", [](bool mmap) { return access_default_mmap.exchange(mmap); });
  m.def("_get_explicit_conversion_mode", []() { return explicit_conversion_default.load(); });
  m.def("_get_effective_explicit_mode", []() { return effective_explicit_mode(nullptr); });
  m.def(
      "_get_effective_explicit_mode_for",
      [](QPDF &q) {
        std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q);
        return effective_explicit_mode(entry.get());
      },
      nb::arg("pdf"));
  m.def("_set_explicit_conversion_mode",
        [](bool value) { return explicit_conversion_default.exchange(value); });
  m.def(
      "_push_thread_conversion_mode",
      [](bool explicit_mode) {
        uint64_t token = thread_conversion_counter++;
        thread_conversion_modes.push_back(
            {token, explicit_mode ? ConversionMode::explicit_ : ConversionMode::implicit});
        return token;
      },
      nb::arg("explicit"));
  m.def(
      "_pop_thread_conversion_mode",
      [](IndexArg<uint64_t> token) {
        auto &stack = thread_conversion_modes;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
          if (it->token == token.value) {
            stack.erase(std::next(it).base());
            return;
          }
        }
      },
      nb::arg("token"));
  m.def("set_flate_compression_level", [](IndexArg<int> level_arg) {
    int level = level_arg;
    if (level < -1 || level > 9)
      throw nb::value_error("Flate compression level must be between 0 and 9 (or -1)");
    Pl_Flate::setCompressionLevel(level);
    return level;
  });
  m.def("_get_qpdf_global", &get_qpdf_global, nb::arg("name"));
  m.def("_set_qpdf_global", &set_qpdf_global, nb::arg("name"), nb::arg("value"));
  m.def("_unparse_content_stream",
        [](nb::iterable contents) { return unparse_content_stream(contents); });
}

bool leak_warnings_wanted() {
  const char *v = std::getenv("VEXOPDF_NANOBIND_LEAK_WARNINGS");
  return v && v[0] != '\0' && v[0] != '0';
}

// The classes of the module are registered once per process; importing it
// again (after removal from sys.modules) must not register them twice, which
// the binding library treats as a fatal error.
enum class BodyState { not_run, running_or_failed, done };
BodyState body_state = BodyState::not_run;
PyObject *first_module_dict = nullptr; // copy of the namespace, kept for the process

int copy_first_module(PyObject *module) {
  PyObject *target = PyModule_GetDict(module);
  if (!target)
    return -1;
  PyObject *key, *value;
  Py_ssize_t pos = 0;
  while (PyDict_Next(first_module_dict, &pos, &key, &value)) {
    // The import system's own entries describe the new module.
    static const char *const own[] = {"__spec__", "__loader__", "__file__", "__package__"};
    bool skip = false;
    for (const char *name : own)
      skip = skip || PyUnicode_CompareWithASCIIString(key, name) == 0;
    if (!skip && PyDict_SetItem(target, key, value) != 0)
      return -1;
  }
  return 0;
}

int core_exec(PyObject *module) noexcept {
  if (body_state == BodyState::done)
    return copy_first_module(module);
  if (body_state == BodyState::running_or_failed) {
    PyErr_SetString(PyExc_ImportError,
                    "vexopdf._core failed to initialize earlier in this process");
    return -1;
  }
  try {
    nb::detail::init(NB_DOMAIN_STR);
  } catch (const std::exception &e) {
    if (!PyErr_Occurred())
      PyErr_SetString(PyExc_ImportError, e.what());
    return -1;
  }
  if (PyErr_Occurred())
    return -1;
  body_state = BodyState::running_or_failed;
  try {
    nb::module_ m = nb::borrow<nb::module_>(module);
    init_core_module(m);
    first_module_dict = PyDict_Copy(PyModule_GetDict(module));
    if (!first_module_dict)
      throw nb::python_error();
    body_state = BodyState::done;
    return 0;
  } catch (nb::python_error &e) {
    e.restore();
    nb::chain_error(PyExc_ImportError, "Encountered an error while initializing the extension.");
  } catch (const std::exception &e) {
    PyErr_SetString(PyExc_ImportError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_ImportError, "unknown error while initializing the extension");
  }
  return -1;
}

PyModuleDef_Slot core_slots[] = {
    {Py_mod_exec, reinterpret_cast<void *>(&core_exec)},
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {0, nullptr},
};

PyModuleDef core_def = {
    PyModuleDef_HEAD_INIT,
    "_core",    // m_name
    nullptr,    // m_doc
    0,          // m_size
    nullptr,    // m_methods
    core_slots, // m_slots
    nullptr,    // m_traverse
    nullptr,    // m_clear
    nullptr,    // m_free
};

} // namespace

bool effective_explicit_mode(const QpdfEntry *entry) {
  const auto &stack = thread_conversion_modes;
  if (!stack.empty())
    return stack.back().mode == ConversionMode::explicit_;
  if (entry && entry->conversion_mode != ConversionMode::unset)
    return entry->conversion_mode == ConversionMode::explicit_;
  return explicit_conversion_default.load();
}

void set_error_from_exception(const std::exception_ptr &p) noexcept {
  try {
    std::rethrow_exception(p);
  } catch (nb::python_error &e) {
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
    set_standard_error(std::current_exception());
  }
}

void raise_foreign_object_error(const std::string &msg) {
  set_error(exceptions.ForeignObjectError, msg);
  throw nb::python_error();
}

void raise_data_decoding_error(const std::string &msg) {
  set_error(exceptions.DataDecodingError, msg);
  throw nb::python_error();
}

nb::handle decimal_class() {
  return nb::handle(decimal_type);
}

ModuleExceptions &module_exceptions() {
  return exceptions;
}

void init_core_module(nb::module_ &m) {
  if (!leak_warnings_wanted())
    nb::set_leak_warnings(false);

  {
    nb::object decimal = nb::module_::import_("decimal");
    decimal_type = nb::object(decimal.attr("Decimal")).release().ptr();
  }

  m.attr("__doc__") = "vexopdf provides a Pythonic interface for qpdf";
  m.attr("__name__") = "vexopdf._core";

  m.def("qpdf_version", []() { return std::string(QPDF::QPDFVersion()); });

  init_logger();
  init_qpdf(m);
  init_pagelist(m);
  init_object(m);
  init_job(m);
  init_matrix(m);
  init_acroform(m);
  init_annotation(m);
  init_attachments(m);
  init_namepath(m);
  init_nametree(m);
  init_numbertree(m);
  init_page(m);
  init_content_stream(m);
  init_rectangle(m);
  init_tokens(m);
  init_objectset(m);
  init_unpack(m);
  init_object_types(m);

  init_test_submodule(m);
  init_module_functions(m);
  init_exceptions(m);
  nb::register_exception_translator(&translate_qpdf_exception);
  m.attr("__threading__") = "gil";
}

extern "C" NB_EXPORT PyObject *PyInit__core() {
  return PyModuleDef_Init(&core_def);
}
