// Whole-document members of Pdf: checks, annotation flattening, qpdf JSON
// and the encryption state.

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>

#include <nanobind/stl/string.h>

#include "conversion.h"
#include "document.h"
#include "io_streams.h"
#include "nesting.h"
#include "page_tree.h"

namespace {

// Hands qpdf's log lines to a Python stream as text or bytes, as the stream
// takes them.
class Pl_PythonReport : public Pipeline {
 public:
  Pl_PythonReport(nb::object stream)
      : Pipeline("linearization report", nullptr), stream_(std::move(stream)) {
    // The choice is made once, by class: a stream derived from io.TextIOBase gets str, and any
    // other object gets bytes.
    text_ = nb::isinstance(stream_, nb::module_::import_("io").attr("TextIOBase"));
  }
  ~Pl_PythonReport() override {
    // The last reference to the logger may go away on a thread without the GIL, so the stream is
    // released here while the GIL is held, and the member's own destructor finds nothing left to
    // do.
    nb::gil_scoped_acquire gil;
    stream_.reset();
  }
  void write(const unsigned char *data, size_t len) override {
    nb::gil_scoped_acquire gil;
    // sys.stderr can be None in a process without a console; the report is then dropped.
    if (stream_.is_none())
      return;
    const char *chars = reinterpret_cast<const char *>(data);
    if (text_) {
      // "replace" turns bytes that are not UTF-8 into U+FFFD, so a warning quoting damaged data
      // does not end the check with a decoding error.
      PyObject *s = PyUnicode_DecodeUTF8(chars, static_cast<Py_ssize_t>(len), "replace");
      if (!s)
        throw nb::python_error();
      stream_.attr("write")(nb::steal(s));
    } else {
      stream_.attr("write")(nb::bytes(chars, len));
    }
  }
  // Flushes without closing, because the stream stays in use by its owner and may be sys.stderr
  // itself.
  void finish() override {
    nb::gil_scoped_acquire gil;
    if (!stream_.is_none() && nb::hasattr(stream_, "flush"))
      stream_.attr("flush")();
  }

 private:
  nb::object stream_;
  bool text_ = false;
};

// Sets sys.stderr to a stream and gives the document a logger that writes to
// it, for the scope's lifetime. The check's findings are qpdf warnings, so
// the document's warning suppression is lifted meanwhile.
class ReportScope {
 public:
  ReportScope(QPDF &q, nb::object stream) : q_(q) {
    sys_ = nb::module_::import_("sys");
    saved_stderr_ = sys_.attr("stderr");
    nb::setattr(sys_, "stderr", stream);
    saved_logger_ = q.getLogger();
    auto logger = QPDFLogger::create();
    auto out = std::make_shared<Pl_PythonReport>(stream);
    logger->setInfo(out);
    // Warnings alone go behind the closed-input alarm; info and error lines reach the stream
    // directly.
    logger->setWarn(alarm_on_closed_input(q, out));
    logger->setError(out);
    q.setLogger(logger);
    // The state to restore comes from the registry entry. With no entry, suppression is taken to
    // be on.
    std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q);
    suppress_ = entry ? entry->suppress_warnings : true;
    q.setSuppressWarnings(false);
  }
  // May run while a Python error is unwinding. The error scope sets that error aside, and the C
  // call reports failure by its result, so nothing is thrown out of the destructor.
  ~ReportScope() {
    q_.setSuppressWarnings(suppress_);
    q_.setLogger(saved_logger_);
    nb::error_scope scope;
    if (PyObject_SetAttrString(sys_.ptr(), "stderr", saved_stderr_.ptr()) != 0)
      PyErr_Clear();
  }
  ReportScope(const ReportScope &) = delete;
  ReportScope &operator=(const ReportScope &) = delete;

 private:
  QPDF &q_;
  nb::object sys_;
  nb::object saved_stderr_;
  std::shared_ptr<QPDFLogger> saved_logger_;
  bool suppress_ = true;
};

} // namespace

bool check_linearization(QPDF &q, nb::handle stream) {
  // The check of a linearized file pushes inherited attributes down the
  // tree as a linearized save does.
  if (q.isLinearized())
    require_page_tree_without_loops(q);
  nb::module_ sys = nb::module_::import_("sys");
  nb::object target = stream.is_none() ? sys.attr("stderr") : nb::borrow(stream);
  ReportScope scope(q, target);
  try {
    // The result is computed before the scope ends, so findings still reach the target stream; the
    // handlers below also run with the scope active.
    return q.checkLinearization();
  } catch (nb::python_error &) {
    // nb::python_error is a std::exception too. Caught first, an error raised by the report
    // stream's write() is passed on instead of being turned into false below.
    throw;
  } catch (const std::exception &) {
    // With its warnings shown, qpdf 12.2 throws for a file that is not
    // linearized at all; such a file plainly fails the check.
    if (!q.isLinearized())
      return false;
    throw;
  }
}

// Runs the helpers for what they read, not for their answers: results are discarded, and trouble
// shows as an exception or a qpdf warning.
void check_document_structures(QPDF &q) {
  require_page_tree_to_list(q);
  QPDFAcroFormDocumentHelper(q).getFormFields();
  QPDFEmbeddedFileDocumentHelper(q).hasEmbeddedFiles();
  QPDFPageLabelDocumentHelper(q).hasPageLabels();
  QPDFOutlineDocumentHelper outlines(q);
  // The name need not exist. A string is looked up in the /Names tree, so resolving one makes qpdf
  // read that tree.
  outlines.resolveNamedDest(QPDFObjectHandle::newString("dummy"));
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
  // One page is enough to make the helper match the outlines to pages; a document without pages
  // has no front().
  if (!pages.empty())
    outlines.getOutlinesForPage(pages.front().getObjectHandle().getObjGen());
}

// Works in two passes: first the identities of the indirect fields reachable from /AcroForm
// /Fields are collected, then each widget climbs its /Parent chain looking for one of them.
// Without an /AcroForm the set is empty and every widget found counts as orphaned.
int count_orphaned_widgets(QPDF &q) {
  require_page_tree_to_list(q);
  std::set<QPDFObjGen> fields;
  QPDFObjectHandle acroform = q.getRoot().getKey("/AcroForm");
  if (acroform.isDictionary()) {
    QPDFObjectHandle top = acroform.getKey("/Fields");
    if (top.isArray()) {
      // An explicit stack keeps deeply nested /Kids from using up the call stack.
      std::vector<QPDFObjectHandle> stack = top.getArrayAsVector();
      while (!stack.empty()) {
        QPDFObjectHandle field = stack.back();
        stack.pop_back();
        if (!field.isDictionary())
          continue;
        // An indirect field is expanded once, which ends loops: if 5 0 R has the kids 6 0 R and 5
        // 0 R, the second visit to 5 inserts nothing and is dropped. Direct fields have no
        // identity to record and are expanded wherever they occur.
        if (!field.isIndirect() || fields.insert(field.getObjGen()).second) {
          QPDFObjectHandle kids = field.getKey("/Kids");
          if (kids.isArray())
            for (QPDFObjectHandle kid : kids.aitems())
              stack.push_back(kid);
        }
      }
    }
  }

  int orphaned = 0;
  for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(q).getAllPages()) {
    QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
    if (!annots.isArray())
      continue;
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (!annot.isDictionary())
        continue;
      QPDFObjectHandle subtype = annot.getKey("/Subtype");
      if (!subtype.isName() || subtype.getName() != "/Widget")
        continue;
      std::set<QPDFObjGen> visited;
      QPDFObjectHandle current = annot;
      bool orphan = true;
      // The visited set stops loops of indirect objects only; the limit also bounds chains of
      // direct dictionaries. The widget itself is the first of the 100, so at most 99 ancestors
      // are examined.
      for (int examined = 0; examined < 100; ++examined) {
        if (!current.isDictionary())
          break;
        if (current.isIndirect()) {
          QPDFObjGen og = current.getObjGen();
          // A widget merged with its field is in the set itself and is found in the first round.
          if (fields.count(og)) {
            orphan = false;
            break;
          }
          if (!visited.insert(og).second)
            break;
        }
        // A missing /Parent gives null, which fails the dictionary test above and leaves the
        // widget an orphan.
        current = current.getKey("/Parent");
      }
      if (orphan)
        ++orphaned;
    }
  }
  return orphaned;
}

void decode_all_streams_and_discard(QPDF &q, nb::object progress) {
  // A write lists the pages.
  require_page_tree_to_list(q);
  Pl_Discard discard;
  // Output is neither compressed nor linearized, since the bytes are thrown away and only the
  // decoding matters.
  auto write_once = [&](qpdf_stream_decode_level_e level) {
    QPDFWriter w(q);
    w.setOutputPipeline(&discard);
    w.setDecodeLevel(level);
    w.setLinearization(false);
    w.setCompressStreams(false);
    w.setRecompressFlate(false);
    if (!progress.is_none())
      w.registerProgressReporter(std::make_shared<VexoProgressReporter>(progress));
    w.write();
  };
  try {
    write_once(qpdf_dl_all);
  } catch (nb::python_error &e) {
    nb::object dependency_error =
        nb::module_::import_("vexopdf._exceptions").attr("DependencyError");
    // Only a missing decoder leads to the second pass; any other Python error leaves the function.
    if (!e.matches(dependency_error))
      throw;
    // A nonzero result means the warning filters turned the warning into an exception; it is
    // raised and no second pass is made.
    if (PyErr_WarnEx(PyExc_UserWarning,
                     "vexopdf is missing some specialized decoders (probably jbig2dec) so not "
                     "all stream contents can be tested.",
                     1) != 0)
      throw nb::python_error();
    // A writer that failed part way keeps the state of that write: the
    // second pass gets a writer of its own.
    write_once(qpdf_dl_generalized);
  }
}

// The masks are sums of annotation flag bits: 35 is Invisible 1, Hidden 2 and NoView 32, and 4 is
// Print. With /F 36 (Print and NoView), "print" draws the annotation because 36 & 3 is 0, while
// "screen" leaves it out because 36 & 35 is 32. An unknown mode is refused before the document is
// touched.
void flatten_annotations(QPDF &q, const std::string &mode) {
  int required = 0;
  int forbidden = 3; // Invisible, Hidden
  if (mode == "screen")
    forbidden = 35; // and NoView
  else if (mode == "print")
    required = 4;
  else if (mode != "all" && !mode.empty())
    throw nb::value_error("Mode must be one of 'all', 'screen', 'print'.");
  require_page_tree_to_list(q);
  note_copies_below(&q);
  QPDFPageDocumentHelper(q).flattenAnnotations(required, forbidden);
}

void write_qpdf_json(QPDF &q, nb::object stream, qpdf_stream_decode_level_e decode_level,
                     qpdf_json_stream_data_e json_stream_data, const std::string &file_prefix,
                     int version) {
  Pl_PythonOutput out("json output", std::move(stream));
  // The empty set at the end names no particular objects, which makes qpdf write all of them.
  q.writeJSON(version, &out, decode_level, json_stream_data, file_prefix, {});
  out.finish();
  out.raise_kept_error();
}

// The false leaves the stream open afterwards: closing it remains the caller's business.
void update_from_qpdf_json(QPDF &q, nb::object stream, const std::string &description) {
  q.updateFromJSON(
      std::make_shared<PythonStreamInputSource>(std::move(stream), description, false));
}

nb::dict encryption_data(QPDF &q) {
  int R = 0, P = 0, V = 0;
  QPDF::encryption_method_e stream_method = QPDF::e_unknown;
  QPDF::encryption_method_e string_method = QPDF::e_unknown;
  QPDF::encryption_method_e file_method = QPDF::e_unknown;
  nb::dict result;
  // An unencrypted document gives an empty dict, before any password or key is asked for.
  if (!q.isEncrypted(R, P, V, stream_method, string_method, file_method))
    return result;
  std::string user = q.getTrimmedUserPassword();
  std::string key = q.getEncryptionKey();
  result["R"] = R;
  result["P"] = P;
  result["V"] = V;
  result["stream"] = stream_method;
  result["string"] = string_method;
  result["file"] = file_method;
  // Password and key are arbitrary bytes that need not be valid UTF-8, so they are not passed as
  // str.
  result["user_passwd"] = to_bytes(user);
  result["encryption_key"] = to_bytes(key);
  return result;
}
