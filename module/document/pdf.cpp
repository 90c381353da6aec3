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
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <qpdf/QPDFPageObjectHelper.hh>

#include "conversion.h"
#include "document.h"
#include "owner_guard.h"
#include "ownership.h"
#include "page.h"
#include "page_tree.h"

namespace {

// Runs body under the owner guard of one document; the guard is released
// before the result is converted to Python.
template <class F>
auto with_document(QPDF &q, F &&body) {
  // The local guard outlives the evaluation of body's result and is destroyed as this function
  // returns. The plain auto return type drops references, so a body that yields a reference into
  // the document still hands back a copy made under the guard. A body that returns nothing works
  // too.
  OwnerGuard guard(Nested::own_owners_only, q);
  return body();
}

// Runs body under the owner guard of the document and of the owners of one
// object argument.
template <class A, class F>
auto with_document_and(QPDF &q, const A &arg, F &&body) {
  // Passing arg to the guard matters when it belongs to another document: both owners are then
  // covered while body runs. Methods that take an object or a page use this form, and those that
  // touch only q use with_document.
  OwnerGuard guard(Nested::with_nested_owners, q, arg);
  return body();
}

// The indirect object that h is or becomes in q.
QPDFObjectHandle make_indirect_in(QPDF &q, const QPDFObjectHandle &h) {
  // Both checks stand ahead of the branch, so a value they refuse by throwing never gets an object
  // number in q.
  check_make_indirect(h, &q);
  check_not_left_over(h);
  if (h.isIndirect()) {
    // An indirect object of another document would become shared by both.
    QPDF *owner = h.getOwningQPDF();
    // A handle without an owner, or one that q owns already, skips the foreign check and goes
    // straight to qpdf.
    if (owner != nullptr && owner != &q)
      check_not_foreign(&q, h);
    return q.makeIndirectObject(h);
  }
  // Only direct values get here: they have no object number of their own yet, so the checks on an
  // indirect object's owner above do not apply.
  return make_indirect_checked(&q, h);
}

// The largest object number an identity may name. No save writes a number
// from INT_MAX - 1 up, and no linearized save one from 2^30 (it sizes a table
// by twice the largest number); and qpdf files each new object under the
// next number above the largest it holds (make_indirect, copies, and one more
// for each save that writes object streams). Far below both limits, a
// document keeps room for more new objects than it could ever hold.
constexpr int kMaxObjectNumber = (1 << 29) - 1;

// An identity that a PDF can hold and a save can write: object numbers from
// 1 to kMaxObjectNumber, generations from 0. qpdf would file anything else
// in the object table, and every later save would fail on it or write
// references to it.
QPDFObjGen checked_objgen(int objid, int gen) {
  // The bound is 536870911, so (536870911, 0) passes while (536870912, 0), (0, 0) and (7, -1)
  // raise ValueError. Twice the largest accepted number is 1073741822, which still fits an int.
  if (objid <= 0 || objid > kMaxObjectNumber || gen < 0)
    throw nb::value_error(("invalid object identity (" + std::to_string(objid) + ", " +
                           std::to_string(gen) + "): the object number must be 1 to " +
                           std::to_string(kMaxObjectNumber) + " and the generation 0 or more")
                              .c_str());
  return QPDFObjGen(objid, gen);
}

// Lets the pair form of an identity go through the same bounds as two separate numbers, so both
// get_object overloads refuse the same input.
QPDFObjGen checked_objgen(const ObjGenArg &og) {
  return checked_objgen(og.first, og.second);
}

// Whether h is the stream numbered og in q.
bool is_own_stream_at(QPDF &q, QPDFObjGen og, const QPDFObjectHandle &h) {
  // All three tests are needed. Object numbers repeat between documents, so a stream numbered (5,
  // 0) elsewhere must fail on the owner, and a stream of q under another number must fail on the
  // identity.
  return h.isStream() && h.getOwningQPDF() == &q && h.getObjGen() == og;
}

// The error indicator has to be set first, because nb::python_error takes over whatever Python
// error is pending when it is constructed. That also means the caller must hold the GIL.
[[noreturn]] void refuse_page_copy() {
  PyErr_SetString(PyExc_NotImplementedError,
                  "Use vexopdf.Pdf.pages interface to copy pages from one PDF to another.");
  throw nb::python_error();
}

// The unset mode leaves the switch and becomes None, so Python sees "implicit", "explicit" or
// None. There is no default label, which lets a compiler warn when a new enumerator is not
// handled.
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

// The switch picks the accessors by type because qpdf's getters throw when asked for a field the
// entry's type does not have. A type 1 entry at byte 15 prints as <vexopdf.XrefEntry type=1
// offset=15>.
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

// Works in two stages: entries are copied into a C++ map under the guard, then the Python dict is
// built after the guard is gone. The map sorts by object number and then generation, so the dict's
// insertion order is (1, 0), (2, 0), (10, 0) and so on.
nb::dict xref_table(QPDF &q) {
  std::map<std::pair<int, int>, QPDFXRefEntry> table;
  with_document(q, [&] {
    for (const auto &item : q.getXRefTable())
      table.emplace(std::make_pair(item.first.getObj(), item.first.getGen()), item.second);
  });
  nb::dict result;
  for (const auto &item : table) {
    nb::object key = nb::make_tuple(item.first.first, item.first.second);
    // The entry is copied and the copy moved into a new Python object, so each XrefEntry stands
    // alone and does not point into the local map, which dies on return.
    result[key] = nb::cast(QPDFXRefEntry(item.second), nb::rv_policy::move);
  }
  return result;
}

// qpdf clears its list as getWarnings hands it over, so each warning is returned once: a second
// call gives only what has come up since, or an empty list.
nb::list warnings_of(QPDF &q) {
  std::vector<QPDFExc> warnings = with_document(q, [&] { return q.getWarnings(); });
  nb::list result;
  for (const auto &w : warnings) {
    std::string text = w.what();
    // Warning text can carry bytes taken from the file or its name, which need not be valid UTF-8.
    // With "replace", a stray 0xFF becomes U+FFFD, where a strict conversion would raise and lose
    // the warnings already taken from qpdf.
    PyObject *s =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    // A null result means Python has already set the error, and python_error carries it on to the
    // caller.
    if (!s)
      throw nb::python_error();
    // PyUnicode_DecodeUTF8 returns a new reference. steal takes it over, whereas borrow would add
    // a second one and leak the string.
    result.append(nb::steal(s));
  }
  return result;
}

// nanobind converts default arguments to Python objects when a method is defined. The methods of
// Pdf have defaults from these three enumerations, so the types must be registered before
// init_pdf_class runs.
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

// The fields that do not fit an entry's type read as None instead of raising. For an entry held in
// object stream 7 at index 3, offset is None, obj_stream_number is 7 and obj_stream_index is 3.
void init_xref_entry(nb::module_ &m) {
  nb::class_<QPDFXRefEntry>(m, "XrefEntry")
      .def_prop_ro("type", &QPDFXRefEntry::getType)
      .def_prop_ro("offset",
                   [](const QPDFXRefEntry &e) -> std::optional<qpdf_offset_t> {
                     // Without this test qpdf's getOffset would throw for free and compressed
                     // entries.
                     if (e.getType() != 1)
                       return std::nullopt;
                     return e.getOffset();
                   })
      .def_prop_ro("obj_stream_number",
                   [](const QPDFXRefEntry &e) -> std::optional<int> {
                     // Only type 2 entries live in an object stream; type 0 and type 1 give None
                     // here, as they do for the index below.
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

// AccessMode is the type of a default argument of _open, so this too has to run before
// init_pdf_class.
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

// Most bodies below follow one pattern: arguments are parsed or checked first, then the work on
// the document runs in a lambda under with_document or with_document_and, and the result is
// converted to Python once the guard is released.
void init_pdf_class(nb::module_ &m) {
  // dynamic_attr lets Python code attach its own attributes to a Pdf instance. The class object is
  // kept in a variable because the permission helper further down adds properties to it by name.
  nb::class_<QPDF> cls(m, "Pdf", nb::dynamic_attr());
  cls.def_static(
         "new",
         [](nb::handle conversion_mode) {
           // Parsing comes first, so an invalid mode raises before a document is created and
           // registered.
           ConversionMode mode = parse_conversion_mode(conversion_mode);
           std::shared_ptr<QPDF> q = new_registered_qpdf(mode);
           // A bare QPDF has no trailer or catalog. emptyPDF supplies them along with an empty
           // page tree, and must come before anything that reads the document.
           q->emptyPDF();
           configure_qpdf(*q);
           return q;
         },
         nb::kw_only(), nb::arg("conversion_mode").none() = nb::none())
      .def_static("_open", &open_pdf, nb::arg("stream"), nb::kw_only(),
                  nb::arg("password").none() = nb::str(""), nb::arg("hex_password") = false,
                  nb::arg("ignore_xref_streams") = false, nb::arg("suppress_warnings") = true,
                  nb::arg("attempt_recovery") = true, nb::arg("inherit_page_attributes") = true,
                  nb::arg("access_mode") = access_default, nb::arg("description") = "",
                  nb::arg("closing_stream") = false, nb::arg("conversion_mode").none() = nb::none())
      .def("__repr__",
           [](QPDF &q) {
             return with_document(
                 q, [&] { return "<vexopdf.Pdf description='" + q.getFilename() + "'>"; });
           })
      .def_prop_rw(
          "conversion_mode",
          [](QPDF &q) { return conversion_mode_name(require_qpdf_entry(&q)->conversion_mode); },
          [](QPDF &q, nb::handle value) {
            // A value that fails to parse throws here, which leaves the stored mode as it was.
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
      .def(
          "check_linearization",
          [](QPDF &q, nb::handle stream) {
            return with_document(q, [&] { return check_linearization(q, stream); });
          },
          nb::arg("stream").none() = nb::none())
      .def("get_warnings", &warnings_of)
      .def("show_xref_table", [](QPDF &q) { with_document(q, [&] { q.showXRefTable(); }); })
      .def("get_xref_table", &xref_table)
      .def(
          "fix_dangling_references",
          [](QPDF &q, bool force) { with_document(q, [&] { q.fixDanglingReferences(force); }); },
          nb::arg("force") = false)
      .def(
          "_write_qpdf_json",
          [](QPDF &q, nb::object stream, qpdf_stream_decode_level_e decode_level,
             qpdf_json_stream_data_e json_stream_data, const std::string &file_prefix,
             IndexArg<int> version) {
            with_document(q, [&] {
              write_qpdf_json(q, stream, decode_level, json_stream_data, file_prefix, version);
            });
          },
          nb::arg("stream"), nb::kw_only(), nb::arg("decode_level") = qpdf_dl_generalized,
          nb::arg("json_stream_data") = qpdf_sj_inline, nb::arg("file_prefix") = "",
          nb::arg("version") = IndexArg<int>{2})
      .def_static("_from_qpdf_json", &from_qpdf_json, nb::arg("stream"),
                  nb::arg("description") = "", nb::arg("conversion_mode").none() = nb::none())
      .def(
          "_update_from_qpdf_json",
          [](QPDF &q, nb::object stream, const std::string &description) {
            with_document(q, [&] {
              // Done ahead of the update, not after it, so that it has already happened if the
              // update throws with some objects replaced.
              forget_page_positions(q);
              update_from_qpdf_json(q, stream, description);
            });
          },
          nb::arg("stream"), nb::arg("description") = "")
      .def(
          "_add_page",
          [](QPDF &q, QPDFObjectHandle &page, bool first) {
            // The page may belong to another document, so the guard covers its owner as well. All
            // checks come before q.addPage, so a page refused by one of them is not added.
            with_document_and(q, page, [&] {
              check_page_to_place(q, page);
              QPDF *source = page.getOwningQPDF();
              // For a page of another document, qpdf first walks that document's page tree to push
              // inherited attributes down to the pages, then copies the page. A loop in that tree
              // has to be ruled out beforehand. A page without an owner has no such tree.
              if (source && source != &q)
                require_page_tree_without_loops(*source);
              PageTreeCheck(q).check_placed(page);
              q.addPage(page, first);
              // addPage returns nothing, and what it placed may not be the page passed in: a
              // foreign page is copied, and one already in the list is duplicated. The placed page
              // is therefore read back from the end it was added to. With three pages and first
              // false, that is the new fourth one.
              const std::vector<QPDFObjectHandle> &pages = q.getAllPages();
              adopt_into(&q, first ? pages.front() : pages.back());
            });
          },
          nb::arg("page"), nb::arg("first") = false)
      .def("remove_unreferenced_resources",
           [](QPDF &q) {
             with_document(q, [&] {
               // qpdf goes through the whole page list to remove resources, so the tree is checked
               // before anything is changed.
               require_page_tree_to_list(q);
               note_copies_below(&q);
               QPDFPageDocumentHelper(q).removeUnreferencedResources();
             });
           })
      .def(
          "_save",
          [](QPDF &q, nb::object stream, bool static_id, bool preserve_pdfa, nb::handle min_version,
             nb::handle force_version, bool fix_metadata_version, bool compress_streams,
             nb::handle stream_decode_level, qpdf_object_stream_e object_stream_mode,
             bool normalize_content, bool linearize, bool qdf, std::optional<nb::callable> progress,
             nb::handle encryption, bool recompress_flate, bool deterministic_id) {
            // The options are gathered before the guard is taken; only save_pdf itself runs under
            // it.
            SaveOptions options;
            options.static_id = static_id;
            options.preserve_pdfa = preserve_pdfa;
            // The handle parameters are borrowed from the call, so nb::borrow gives the options
            // their own references. None is stored like any other value and left for save_pdf to
            // interpret.
            options.min_version = nb::borrow(min_version);
            options.force_version = nb::borrow(force_version);
            options.fix_metadata_version = fix_metadata_version;
            options.compress_streams = compress_streams;
            options.stream_decode_level = nb::borrow(stream_decode_level);
            options.object_stream_mode = object_stream_mode;
            options.normalize_content = normalize_content;
            options.linearize = linearize;
            options.qdf = qdf;
            // When no callback is given, options.progress keeps its default-constructed value;
            // None is not stored in it.
            if (progress)
              options.progress = *progress;
            options.encryption = nb::borrow(encryption);
            options.recompress_flate = recompress_flate;
            options.deterministic_id = deterministic_id;
            with_document(q, [&] { save_pdf(q, stream, options); });
          },
          nb::arg("stream"), nb::kw_only(), nb::arg("static_id") = false,
          nb::arg("preserve_pdfa") = true, nb::arg("min_version").none() = nb::none(),
          nb::arg("force_version").none() = nb::none(), nb::arg("fix_metadata_version") = true,
          nb::arg("compress_streams") = true, nb::arg("stream_decode_level").none() = nb::none(),
          nb::arg("object_stream_mode") = qpdf_o_preserve, nb::arg("normalize_content") = false,
          nb::arg("linearize") = false, nb::arg("qdf") = false,
          nb::arg("progress").none() = nb::none(), nb::arg("encryption").none() = nb::none(),
          nb::arg("recompress_flate") = false, nb::arg("deterministic_id") = false)
      .def(
          "get_object",
          [](QPDF &q, ObjGenArg objgen) {
            // The identity is checked before the document is touched, so (0, 0) raises ValueError.
            // A valid number that the document does not use is no error: qpdf answers with a null
            // object.
            QPDFObjGen og = checked_objgen(objgen);
            return with_document(q, [&] { return q.getObjectByID(og.getObj(), og.getGen()); });
          },
          nb::arg("objgen"))
      .def(
          "get_object",
          [](QPDF &q, IndexArg<int> objid, IndexArg<int> gen) {
            QPDFObjGen og = checked_objgen(objid, gen);
            return with_document(q, [&] { return q.getObjectByID(og.getObj(), og.getGen()); });
          },
          nb::arg("objid"), nb::arg("gen"))
      .def_prop_ro("objects",
                   [](QPDF &q) { return with_document(q, [&] { return q.getAllObjects(); }); })
      .def(
          "make_indirect",
          [](QPDF &q, QPDFObjectHandle &h) {
            // This overload takes values that are already object handles. None cannot bind to the
            // reference parameter, so it goes to the overload below.
            return with_document_and(q, h, [&] { return make_indirect_in(q, h); });
          },
          nb::arg("h"))
      .def(
          "make_indirect",
          [](QPDF &q, const EncodableHandle &obj) {
            // Handles the values that Python code passes in plain form, None included, since the
            // argument is declared with none(). From here both overloads share make_indirect_in.
            return with_document_and(q, obj, [&] { return make_indirect_in(q, obj.get()); });
          },
          nb::arg("obj").none())
      .def(
          "copy_foreign",
          [](QPDF &q, QPDFObjectHandle &h) {
            return with_document_and(q, h, [&] {
              // The checks precede the copy because copyForeignObject files new objects in q as it
              // goes, and a refusal afterwards would leave them behind.
              check_not_left_over(h);
              take_nesting_bound(&q, h);
              // qpdf lists the pages of the object's document, to refuse a
              // page.
              if (QPDF *source = h.getOwningQPDF())
                require_page_tree_to_list(*source);
              // qpdf throws for a direct object or one that q owns. It also remembers what it
              // copied from each source, so copying the same object again yields the earlier copy,
              // and children shared by two copied objects are copied once.
              QPDFObjectHandle copy = q.copyForeignObject(h);
              adopt_into(&q, copy);
              return copy;
            });
          },
          nb::arg("h"))
      .def("copy_foreign",
           [](QPDF &q, QPDFPageObjectHelper &page) {
             // This overload exists to give a page a clear NotImplementedError; it never returns a
             // value.
             with_document_and(q, page, [&] { refuse_page_copy(); });
           })
      .def("_replace_object",
           [](QPDF &q, ObjGenArg objgen, QPDFObjectHandle &h) {
             // An invalid identity raises before the guard is taken and before h or the document
             // changes.
             QPDFObjGen og = checked_objgen(objgen);
             with_document_and(q, h, [&] {
               // A stream put back in its own place stays as it is: qpdf
               // would make the object a reference to itself.
               if (!is_own_stream_at(q, og, h)) {
                 // Stored as assignment stores a value: another document's
                 // object is refused, a free one is adopted.
                 QPDFObjectHandle value = adopt_for_insert(&q, h);
                 q.replaceObject(og, value);
                 // Into a place already filled, qpdf copies the value and
                 // turns the value itself into a reference to the place,
                 // owned by this document, wherever else it is held (a
                 // container, the trailer's slot). No teardown of qpdf's
                 // reaches it: recorded here, it loses its owner with the
                 // document, as an adopted free value does.
                 if (auto entry = QpdfRegistry::find_lock(&q))
                   register_live_handle(*entry, value);
               }
               // h refers to the handle behind the caller's Python object, so this assignment
               // redirects that object to the filled place. After a free dictionary is stored at
               // (5, 0), the caller's object is the indirect object 5 0, and edits through it
               // reach the document.
               h = q.getObject(og);
             });
           })
      .def("_count_orphaned_widgets",
           [](QPDF &q) { return with_document(q, [&] { return count_orphaned_widgets(q); }); })
      .def("_swap_objects",
           [](QPDF &q, ObjGenArg a, ObjGenArg b) {
             // Both identities are checked before the swap, so a bad second one leaves the first
             // object where it was.
             QPDFObjGen first = checked_objgen(a);
             QPDFObjGen second = checked_objgen(b);
             with_document(q, [&] { q.swapObjects(first, second); });
           })
      .def("_close", [](QPDF &q) { with_document(q, [&] { close_input(q); }); })
      .def("_check_document_structures",
           [](QPDF &q) { with_document(q, [&] { check_document_structures(q); }); })
      .def(
          "_decode_all_streams_and_discard",
          [](QPDF &q, std::optional<nb::callable> progress) {
            with_document(q, [&] {
              // A missing callback is passed on as None; the cast to nb::object gives both arms of
              // the conditional the same type.
              decode_all_streams_and_discard(q, progress ? nb::object(*progress) : nb::none());
            });
          },
          nb::arg("progress").none() = nb::none());
  // cls is captured by reference because the helper is used only while this function runs. The
  // inner lambda lives as long as the property, so it copies the member pointer; a reference to
  // test would dangle.
  auto permission = [&cls](const char *name, bool (QPDF::*test)()) {
    cls.def_prop_ro(name,
                    [test](QPDF &q) { return with_document(q, [&] { return (q.*test)(); }); });
  };
  // qpdf answers true to each of these tests when the document is not encrypted, so a document
  // from Pdf.new reports every permission as granted.
  permission("_allow_accessibility", &QPDF::allowAccessibility);
  permission("_allow_extract", &QPDF::allowExtractAll);
  permission("_allow_print_lowres", &QPDF::allowPrintLowRes);
  permission("_allow_print_highres", &QPDF::allowPrintHighRes);
  permission("_allow_modify_assembly", &QPDF::allowModifyAssembly);
  permission("_allow_modify_form", &QPDF::allowModifyForm);
  permission("_allow_modify_annotation", &QPDF::allowModifyAnnotation);
  permission("_allow_modify_other", &QPDF::allowModifyOther);
  cls.def_prop_ro("_encryption_data",
                  [](QPDF &q) { return with_document(q, [&] { return encryption_data(q); }); })
      .def_prop_ro(
          "user_password_matched",
          [](QPDF &q) { return with_document(q, [&] { return q.userPasswordMatched(); }); })
      .def_prop_ro(
          "owner_password_matched",
          [](QPDF &q) { return with_document(q, [&] { return q.ownerPasswordMatched(); }); })
      .def("generate_appearance_streams",
           [](QPDF &q) {
             with_document(q, [&] {
               // Generating appearances makes qpdf visit the widgets page by page, so the page
               // list has to be obtainable first. qpdf does nothing unless the form's
               // NeedAppearances flag is set, and clears the flag when done.
               require_page_tree_to_list(q);
               QPDFAcroFormDocumentHelper(q).generateAppearancesIfNeeded();
             });
           })
      .def(
          "flatten_annotations",
          [](QPDF &q, const std::string &mode) {
            with_document(q, [&] { flatten_annotations(q, mode); });
          },
          nb::arg("mode") = "all")
      .def("_acquire_lock",
           [](QPDF &q) {
             // Unlike the guards, this lock stays held after the call returns, so the caller must
             // pair it with _release_lock on the same thread. A document without a registry entry
             // is passed over in both methods.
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

// The order matters: the two enumeration steps come before init_pdf_class, which converts some of
// their values into default arguments. Putting the class first would make the import fail.
void init_qpdf(nb::module_ &m) {
  register_jbig2_filter();
  init_enums(m);
  init_xref_entry(m);
  init_owner_lock(m);
  init_late_enums(m);
  init_pdf_class(m);
}
