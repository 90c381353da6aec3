// The entry point and the module body of vexopdf._core: it stands on every
// other folder of the module and registers what they define.

#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>

#include <nanobind/stl/string.h>

#include <qpdf/DLL.h>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHelper.hh>
#include <qpdf/QUtil.hh>
#if ZORV_QPDF_GLOBAL_PARAMS
#include <qpdf/qpdf-c.h>
#endif

// Builds the Python extension module and runs its body at most once per process. PyInit__core
// hands the import system a definition whose exec slot calls core_exec, which starts nanobind,
// lets init_core_module register the classes and functions, and keeps a copy of the resulting
// namespace. A later import gets that copy instead of a second registration, and after a failed
// body it gets an ImportError. Many of the registered functions read or change settings shared by
// the whole process, so a change made through one document's code reaches the others.
static_assert(QPDF_MAJOR_VERSION >= 12, "the module is built against qpdf 12 or later");

#include "conversion.h"
#include "errors.h"
#include "index_arg.h"
#include "locks.h"
#include "mapped_memory.h"
#include "settings.h"
#include "translate.h"

#include "factories.h"
#include "namepath.h"
#include "object_class.h"

#include "content_check.h"
#include "content_stream.h"
#include "tokens.h"

#include "call_buffer.h"
#include "logger.h"
#include "objectset.h"
#include "page.h"
#include "pagelist.h"
#include "pdf.h"
#include "unpack.h"

#include "acroform.h"
#include "annotation.h"
#include "attachments.h"
#include "geometry.h"
#include "job.h"
#include "trees.h"

namespace {

// Held across each call into qpdf's global parameters, so a read and a write made through this
// module cannot overlap.
std::mutex qpdf_globals_mutex;

struct QpdfGlobal {
  const char *name;
  uint32_t id;
};
// Acts as an allow-list: a name absent here is refused before qpdf is asked. The table is
// constant, so looking a name up needs no lock.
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

// Being noreturn lets get_qpdf_global end with this call, without a return value, when qpdf lacks
// the parameter interface.
[[noreturn]] void raise_rejected_global(const std::string &name) {
  throw nb::value_error(("qpdf rejected global parameter: " + name).c_str());
}

uint32_t get_qpdf_global(const std::string &name) {
  std::lock_guard<std::mutex> lock(qpdf_globals_mutex);
  // The lookup comes first so that an unknown name gets its own message, even in a build that
  // rejects every parameter. If it throws, the guard still releases the mutex.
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
  // Reading limit_errors through get_qpdf_global stays possible. The test stands outside the
  // conditional code, so both builds refuse a write with the same message.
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

void init_test_submodule(nb::module_ &m) {
  nb::module_ test = m.def_submodule("_test", "vexopdf._core test functions");
  test.def(
      "fopen_nonexistent_file",
      []() {
        // safe_fopen throws when the open fails, and that exception is what the test wants. The
        // close matters only if such a file happens to exist.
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
  test.def(
      "store_unchecked",
      [](QPDFObjectHandle &dictionary, const std::string &key, QPDFObjectHandle &value) {
        dictionary.replaceKey(key, value);
      },
      "Stores value under key as qpdf's own helpers may, without the module's checks: an "
      "object of another document, for tests of what a save does with one.");
  test.def(
      "guarded_copy",
      [](nb::handle map, size_t offset, size_t count) {
        Py_buffer view;
        if (PyObject_GetBuffer(map.ptr(), &view, PyBUF_SIMPLE) != 0)
          throw nb::python_error();
        size_t size = static_cast<size_t>(view.len);
        bool copied = false;
        // Testing offset first keeps size - offset from wrapping below zero, and comparing count
        // with that difference avoids an overflowing offset + count. With size 10, offset 8 and
        // count 3, 3 <= 2 is false, so nothing is copied and the call ends in a ValueError.
        if (offset <= size && count <= size - offset) {
          mapped_memory::prepare();
          std::string out(count, '\0');
          copied = mapped_memory::copy(out.data(), static_cast<const char *>(view.buf) + offset,
                                       count, view.buf, size);
        }
        // The view is needed until the copy is over, and is given back before the range error
        // below is thrown, which would otherwise leave the buffer exported.
        PyBuffer_Release(&view);
        if (offset > size || count > size - offset)
          throw nb::value_error("guarded_copy: the bytes lie outside the map");
        return copied;
      },
      nb::arg("map"), nb::arg("offset"), nb::arg("count"),
      "Copies bytes of a memory map as a document's reads do, under the bus-fault guard: False "
      "when the file no longer holds them.");
  test.def(
      "bytes_copied_for_streams", []() { return CallBuffer::bytes_copied(); },
      "The bytes copied so far into the blocks that Python streams' writes are handed.");
}

void init_module_functions(nb::module_ &m) {
  m.def("utf8_to_pdf_doc", [](const std::string &utf8, nb::bytes unknown) {
    // Only the first byte of unknown counts: b"xy" substitutes x, and empty bytes fall back to a
    // question mark.
    char unknown_char = unknown.size() > 0 ? unknown.c_str()[0] : '?';
    std::string pdfdoc;
    bool ok = QUtil::utf8_to_pdf_doc(utf8, pdfdoc, unknown_char);
    return nb::make_tuple(ok, to_bytes(pdfdoc));
  });
  m.def("pdf_doc_to_utf8", [](nb::bytes pdfdoc) {
    // Passing the size keeps zero bytes inside the data, where a plain C string would end at the
    // first one.
    return QUtil::pdf_doc_to_utf8(std::string(pdfdoc.c_str(), pdfdoc.size()));
  });
  m.def("_translate_qpdf_logic_error",
        [](const std::string &msg) { return translate_qpdf_logic_error(msg); });
  // Setters built on exchange return the former value, so a caller can restore it later.
  // set_flate_compression_level differs: it returns the level just set.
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
        // The shared pointer holds the entry for the length of the call, as
        // effective_explicit_mode receives only a raw pointer.
        std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q);
        return effective_explicit_mode(entry.get());
      },
      nb::arg("pdf"));
  m.def("_set_explicit_conversion_mode",
        [](bool value) { return explicit_conversion_default.exchange(value); });
  m.def(
      "_push_thread_conversion_mode",
      [](bool explicit_mode) { return push_thread_conversion_mode(explicit_mode); },
      nb::arg("explicit"));
  m.def(
      "_pop_thread_conversion_mode",
      [](IndexArg<uint64_t> token) { pop_thread_conversion_mode(token.value); }, nb::arg("token"));
  m.def("set_flate_compression_level", [](IndexArg<int> level_arg) {
    int level = level_arg;
    if (level < -1 || level > 9)
      throw nb::value_error("Flate compression level must be between 0 and 9 (or -1)");
    // The level is static state of Pl_Flate, so it applies to the process and not to one document.
    // -1 selects zlib's default.
    Pl_Flate::setCompressionLevel(level);
    return level;
  });
  m.def("_get_qpdf_global", &get_qpdf_global, nb::arg("name"));
  m.def("_set_qpdf_global", &set_qpdf_global, nb::arg("name"), nb::arg("value"));
  m.def("_unparse_content_stream",
        [](nb::iterable contents) { return unparse_content_stream(contents); });
}

// Only the first character decides: unset, empty, "0" and "01" mean no, while "1" and even "false"
// mean yes.
bool leak_warnings_wanted() {
  const char *v = std::getenv("VEXOPDF_NANOBIND_LEAK_WARNINGS");
  return v && v[0] != '\0' && v[0] != '0';
}

// The classes of the module are registered once per process; importing it
// again (after removal from sys.modules) must not register them twice, which
// the binding library treats as a fatal error.
enum class BodyState { not_run, running_or_failed, done };
// Moves from not_run to running_or_failed to done, and nothing moves it back.
BodyState body_state = BodyState::not_run;
PyObject *first_module_dict = nullptr; // copy of the namespace, kept for the process

// Fills a re-imported module with the very same class and function objects, so instances made
// before still match its classes. Returns 0, or -1 with a Python error set, as an exec slot must.
int copy_first_module(PyObject *module) {
  PyObject *target = PyModule_GetDict(module);
  if (!target)
    return -1;
  PyObject *key, *value;
  Py_ssize_t pos = 0;
  // PyDict_Next lends its references and needs the dictionary unchanged while it walks. Only
  // target is written to here.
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

// The module body: registers every class and function in a fixed order.
void init_core_module(nb::module_ &m) {
  if (!leak_warnings_wanted())
    nb::set_leak_warnings(false);

  import_decimal_class();

  m.attr("__doc__") = "vexopdf provides a Pythonic interface for qpdf";
  m.attr("__name__") = "vexopdf._core";

  m.def("qpdf_version", []() { return std::string(QPDF::QPDFVersion()); });

  // A class must be registered before any class derived from it and before
  // any function that takes one of its values as a default, since both are
  // resolved while registering: ObjectHelper, from init_object, comes before
  // the page and the helpers of forms, annotations, attachments and trees.
  // The typed factories come last because they read the classes registered
  // before them.
  init_logger();
  init_qpdf(m);
  init_pagelist(m);
  init_object(m);
  init_job(m);
  init_matrix(m);
  // Attaches the acroform property to the Pdf class it reads from the module, so init_qpdf must
  // have run by now.
  init_acroform(m);
  init_annotation(m);
  init_attachments(m);
  init_namepath(m);
  init_nametree(m);
  init_numbertree(m);
  init_page(m);
  init_content_stream(m);
  init_content_check(m);
  init_rectangle(m);
  init_tokens(m);
  init_objectset(m);
  init_unpack(m);
  init_object_types(m);

  init_test_submodule(m);
  init_module_functions(m);
  init_exceptions(m);
  // nanobind asks the newest translator first, so this one sees an exception before those
  // registered earlier.
  nb::register_exception_translator(&translate_qpdf_exception);
  m.attr("__threading__") = "gil";
}

// Called from C, so no exception may leave it: each failure becomes a Python error and -1.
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
    // A Python error already set says more than the C++ text, so it is kept.
    if (!PyErr_Occurred())
      PyErr_SetString(PyExc_ImportError, e.what());
    return -1;
  }
  if (PyErr_Occurred())
    return -1;
  // Set before the body runs, so a failure halfway sticks: a retry would register again the
  // classes that had succeeded. A failure of nanobind's own start, above, leaves not_run and can
  // be retried.
  body_state = BodyState::running_or_failed;
  try {
    nb::module_ m = nb::borrow<nb::module_>(module);
    init_core_module(m);
    // Taken before the state becomes done, so copy_first_module never meets a null dictionary.
    first_module_dict = PyDict_Copy(PyModule_GetDict(module));
    if (!first_module_dict)
      throw nb::python_error();
    body_state = BodyState::done;
    return 0;
  } catch (nb::python_error &e) {
    // Puts the caught error back as the current one, so that chain_error can make it the cause of
    // the ImportError. This handler must precede the std::exception one, which would also match.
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

// A size of 0 declares no per-module state: what the module keeps lives in process-wide variables,
// in line with the slot that refuses multiple interpreters.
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

// Registers nothing itself: the import system creates the module from this definition and then
// runs core_exec on it.
extern "C" NB_EXPORT PyObject *PyInit__core() {
  return PyModuleDef_Init(&core_def);
}
