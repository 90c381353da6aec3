// The Python document class Pdf, its enumerations and XrefEntry.

#include "pdf.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nanobind/stl/optional.h>
#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/string.h>

#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include "conversion.h"
#include "owner_guard.h"

namespace {

// Runs body under the owner guard of one document; the guard is released
// before the result is converted to Python.
template <class F>
auto with_document(QPDF &q, F &&body) {
  OwnerGuard guard(Nested::own_owners_only, q);
  return body();
}

const char *const bad_conversion_mode = "conversion_mode must be 'implicit', 'explicit' or None";

nb::object conversion_mode_name(ConversionMode mode) {
  switch (mode) {
    case ConversionMode::implicit:
      return nb::str("implicit");
    case ConversionMode::explicit_:
      return nb::str("explicit");
    case ConversionMode::unset:
      break;
  }
  return nb::none();
}

std::string xref_entry_repr(const QPDFXRefEntry &e) {
  switch (e.getType()) {
    case 1:
      return "<vexopdf.XrefEntry type=1 offset=" + std::to_string(e.getOffset()) + ">";
    case 2:
      return "<vexopdf.XrefEntry type=2 obj_stream_number=" +
             std::to_string(e.getObjStreamNumber()) +
             " obj_stream_index=" + std::to_string(e.getObjStreamIndex()) + ">";
    default:
      return "<vexopdf.XrefEntry type=0 (free)>";
  }
}

nb::dict xref_table(QPDF &q) {
  std::map<std::pair<int, int>, QPDFXRefEntry> table;
  with_document(q, [&] {
    for (const auto &item : q.getXRefTable())
      table.emplace(std::make_pair(item.first.getObj(), item.first.getGen()), item.second);
  });
  nb::dict result;
  for (const auto &item : table) {
    nb::object key = nb::make_tuple(item.first.first, item.first.second);
    result[key] = nb::cast(QPDFXRefEntry(item.second), nb::rv_policy::move);
  }
  return result;
}

nb::list warnings_of(QPDF &q) {
  std::vector<QPDFExc> warnings = with_document(q, [&] { return q.getWarnings(); });
  nb::list result;
  for (const auto &w : warnings) {
    std::string text = w.what();
    PyObject *s =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (!s)
      throw nb::python_error();
    result.append(nb::steal(s));
  }
  return result;
}

void init_enums(nb::module_ &m) {
  nb::enum_<qpdf_object_stream_e>(m, "ObjectStreamMode")
      .value("disable", qpdf_o_disable)
      .value("preserve", qpdf_o_preserve)
      .value("generate", qpdf_o_generate);
  nb::enum_<qpdf_stream_decode_level_e>(m, "StreamDecodeLevel")
      .value("none", qpdf_dl_none)
      .value("generalized", qpdf_dl_generalized)
      .value("specialized", qpdf_dl_specialized)
      .value("all", qpdf_dl_all);
  nb::enum_<qpdf_json_stream_data_e>(m, "JSONStreamData")
      .value("none", qpdf_sj_none)
      .value("inline", qpdf_sj_inline)
      .value("file", qpdf_sj_file);
}

void init_xref_entry(nb::module_ &m) {
  nb::class_<QPDFXRefEntry>(m, "XrefEntry")
      .def_prop_ro("type", &QPDFXRefEntry::getType)
      .def_prop_ro("offset",
                   [](const QPDFXRefEntry &e) -> std::optional<qpdf_offset_t> {
                     if (e.getType() != 1)
                       return std::nullopt;
                     return e.getOffset();
                   })
      .def_prop_ro("obj_stream_number",
                   [](const QPDFXRefEntry &e) -> std::optional<int> {
                     if (e.getType() != 2)
                       return std::nullopt;
                     return e.getObjStreamNumber();
                   })
      .def_prop_ro("obj_stream_index",
                   [](const QPDFXRefEntry &e) -> std::optional<int> {
                     if (e.getType() != 2)
                       return std::nullopt;
                     return e.getObjStreamIndex();
                   })
      .def("__repr__", &xref_entry_repr);
}

void init_late_enums(nb::module_ &m) {
  nb::enum_<QPDF::encryption_method_e>(m, "EncryptionMethod")
      .value("none", QPDF::e_none)
      .value("unknown", QPDF::e_unknown)
      .value("rc4", QPDF::e_rc4)
      .value("aes", QPDF::e_aes)
      .value("aesv3", QPDF::e_aesv3);
  nb::enum_<access_mode_e>(m, "AccessMode")
      .value("default", access_default)
      .value("stream", access_stream)
      .value("mmap", access_mmap)
      .value("mmap_only", access_mmap_only);
}

void init_pdf_class(nb::module_ &m) {
  nb::class_<QPDF>(m, "Pdf")
      .def_static(
          "new",
          [](nb::handle conversion_mode) {
            ConversionMode mode = parse_conversion_mode(conversion_mode);
            std::shared_ptr<QPDF> q = new_registered_qpdf(mode);
            q->emptyPDF();
            configure_qpdf(*q);
            return q;
          },
          nb::kw_only(), nb::arg("conversion_mode").none() = nb::none())
      .def("__repr__",
           [](QPDF &q) {
             return with_document(
                 q, [&] { return "<vexopdf.Pdf description='" + q.getFilename() + "'>"; });
           })
      .def_prop_rw(
          "conversion_mode",
          [](QPDF &q) { return conversion_mode_name(require_qpdf_entry(&q)->conversion_mode); },
          [](QPDF &q, nb::handle value) {
            ConversionMode mode = parse_conversion_mode(value);
            require_qpdf_entry(&q)->conversion_mode = mode;
          },
          nb::for_setter(nb::arg("value").none()))
      .def_prop_ro("filename",
                   [](QPDF &q) { return with_document(q, [&] { return q.getFilename(); }); })
      .def_prop_ro("pdf_version",
                   [](QPDF &q) { return with_document(q, [&] { return q.getPDFVersion(); }); })
      .def_prop_ro("extension_level",
                   [](QPDF &q) { return with_document(q, [&] { return q.getExtensionLevel(); }); })
      .def_prop_ro("Root", [](QPDF &q) { return with_document(q, [&] { return q.getRoot(); }); })
      .def_prop_ro("trailer",
                   [](QPDF &q) { return with_document(q, [&] { return q.getTrailer(); }); })
      .def_prop_ro("is_encrypted",
                   [](QPDF &q) { return with_document(q, [&] { return q.isEncrypted(); }); })
      .def_prop_ro("is_linearized",
                   [](QPDF &q) { return with_document(q, [&] { return q.isLinearized(); }); })
      .def("get_warnings", &warnings_of)
      .def("show_xref_table", [](QPDF &q) { with_document(q, [&] { q.showXRefTable(); }); })
      .def("get_xref_table", &xref_table)
      .def(
          "fix_dangling_references",
          [](QPDF &q, bool force) { with_document(q, [&] { q.fixDanglingReferences(force); }); },
          nb::arg("force") = false)
      .def("remove_unreferenced_resources",
           [](QPDF &q) {
             with_document(q, [&] { QPDFPageDocumentHelper(q).removeUnreferencedResources(); });
           })
      .def("_close", [](QPDF &q) { with_document(q, [&] { q.closeInputSource(); }); })
      .def_prop_ro(
          "user_password_matched",
          [](QPDF &q) { return with_document(q, [&] { return q.userPasswordMatched(); }); })
      .def_prop_ro(
          "owner_password_matched",
          [](QPDF &q) { return with_document(q, [&] { return q.ownerPasswordMatched(); }); })
      .def("generate_appearance_streams",
           [](QPDF &q) {
             with_document(q, [&] { QPDFAcroFormDocumentHelper(q).generateAppearancesIfNeeded(); });
           })
      .def("_acquire_lock",
           [](QPDF &q) {
             if (std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q))
               entry->lock.lock(true);
           })
      .def("_release_lock", [](QPDF &q) {
        // Only the holder may release; another thread's hold stays intact
        // and the call raises.
        if (std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q))
          entry->lock.unlock();
      });
}

} // namespace

ConversionMode parse_conversion_mode(nb::handle value) {
  if (value.is_none())
    return ConversionMode::unset;
  if (nb::isinstance<nb::str>(value)) {
    if (PyUnicode_CompareWithASCIIString(value.ptr(), "implicit") == 0)
      return ConversionMode::implicit;
    if (PyUnicode_CompareWithASCIIString(value.ptr(), "explicit") == 0)
      return ConversionMode::explicit_;
  }
  throw nb::value_error(bad_conversion_mode);
}

void configure_qpdf(QPDF &q) {
  q.setSuppressWarnings(true);
  q.setImmediateCopyFrom(true);
  q.setLogger(QPDFLogger::defaultLogger());
}

void init_qpdf(nb::module_ &m) {
  init_enums(m);
  init_xref_entry(m);
  init_late_enums(m);
  init_pdf_class(m);
}
