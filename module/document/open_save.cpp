// Opening documents from Python streams and saving them to Python streams.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QUtil.hh>

#include <nanobind/stl/string.h>

#include "conversion.h"
#include "document.h"
#include "errors.h"
#include "io_streams.h"
#include "nesting.h"
#include "objectset.h"
#include "page.h"
#include "page_tree.h"
#include "pdf.h"
#include "primitives.h"
#include "settings.h"

namespace {

void warn(const char *text) {
  if (PyErr_WarnEx(PyExc_UserWarning, text, 1) != 0)
    throw nb::python_error();
}

// A new registered document with the caller's reading options applied.
std::shared_ptr<QPDF> new_document_for_reading(ConversionMode mode, bool hex_password,
                                               bool ignore_xref_streams, bool suppress_warnings,
                                               bool attempt_recovery) {
  std::shared_ptr<QPDF> q = new_registered_qpdf(mode);
  configure_qpdf(*q);
  q->setSuppressWarnings(suppress_warnings);
  require_qpdf_entry(q.get())->suppress_warnings = suppress_warnings;
  q->setPasswordIsHexKey(hex_password);
  q->setIgnoreXRefStreams(ignore_xref_streams);
  q->setAttemptRecovery(attempt_recovery);
  return q;
}

void process_without_gil(QPDF &q, std::shared_ptr<ModuleInputSource> source,
                         const std::string &pw) {
  ModuleInputSource::Watch watch(source);
  {
    nb::gil_scoped_release nogil;
    q.processInputSource(source, pw.c_str());
  }
  watch.raise_kept();
  require_qpdf_entry(&q)->input = source;
}

// The source a document reads from, while qpdf holds it.
std::shared_ptr<ModuleInputSource> document_source(QPDF &q) {
  std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q);
  return entry ? std::dynamic_pointer_cast<ModuleInputSource>(entry->input.lock()) : nullptr;
}

// Reads what any write reads from the input: every object reachable from
// the trailer and the stored data of every stream. Not a write: one that
// does not decode turns off for good the filtering of streams it cannot
// decode (token filters among them), and a decoding one runs the filters.
void read_what_a_write_reads(QPDF &q) {
  Pl_Discard discard;
  for (QPDFObjectHandle &obj : reachable_objects({q.getTrailer()}))
    if (obj.isStream())
      obj.pipeStreamData(&discard, 0, qpdf_dl_none);
}

// What qpdf's closed source answers every read with; qpdf reports it as a
// warning about damage and keeps a null object in place of what it read.
constexpr const char *closed_source_answer =
    "QPDF operation attempted on a QPDF object with no input source";

// The warning stream of a document whose qpdf source was closed. A warning
// that a read met the closed source ends that read with the closed-input
// error instead, before qpdf puts a null object in place of what was lost,
// and marks the document so that no save over the loss succeeds. Other
// warnings go on, a line at a time, to where they went before (or nowhere).
class ClosedInputAlarm : public Pipeline {
 public:
  ClosedInputAlarm(std::shared_ptr<QpdfEntry> entry, std::string name,
                   std::shared_ptr<Pipeline> next)
      : Pipeline("closed input", nullptr),
        entry_(std::move(entry)),
        name_(std::move(name)),
        next_(std::move(next)) {}

  void write(const unsigned char *data, size_t len) override {
    line_.append(reinterpret_cast<const char *>(data), len);
    if (line_.find(closed_source_answer) != std::string::npos) {
      line_.clear();
      if (std::shared_ptr<QpdfEntry> entry = entry_.lock())
        entry->closed_input_failed = true;
      throw InputLost(closed_input_text(name_));
    }
    size_t end = line_.rfind('\n');
    if (end == std::string::npos)
      return;
    std::string whole = line_.substr(0, end + 1);
    line_.erase(0, end + 1);
    if (next_)
      next_->writeString(whole);
  }

  void finish() override {
    std::string rest;
    rest.swap(line_);
    if (!next_)
      return;
    if (!rest.empty())
      next_->writeString(rest);
    next_->finish();
  }

 private:
  std::weak_ptr<QpdfEntry> entry_;
  std::string name_;
  std::shared_ptr<Pipeline> next_;
  std::string line_;
};

// Gives a document whose qpdf source is being closed a logger whose warnings
// pass the alarm; qpdf reports a warning only when it prints it, so the
// document prints from now on, into the alarm.
void watch_reads_after_close(QPDF &q, const std::shared_ptr<QpdfEntry> &entry) {
  std::shared_ptr<QPDFLogger> before = q.getLogger();
  std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
  logger->setInfo(before->getInfo());
  logger->setError(before->getError());
  if (std::shared_ptr<Pipeline> save = before->getSave(true))
    logger->setSave(save, false);
  std::shared_ptr<Pipeline> shown = entry->suppress_warnings ? nullptr : before->getWarn();
  logger->setWarn(std::make_shared<ClosedInputAlarm>(entry, *entry->closed_input, shown));
  q.setLogger(logger);
  q.setSuppressWarnings(false);
  entry->suppress_warnings = false;
}

// Marks a document whose qpdf source is closed, read from the input named.
void note_qpdf_close(QPDF &q, const std::string &name) {
  std::shared_ptr<QpdfEntry> entry = require_qpdf_entry(&q);
  if (!entry->closed_input) {
    entry->closed_input = name;
    watch_reads_after_close(q, entry);
  }
}

} // namespace

void close_input(QPDF &q) {
  if (std::shared_ptr<ModuleInputSource> source = document_source(q)) {
    source->close_input();
    return;
  }
  note_qpdf_close(q, q.getFilename());
  q.closeInputSource();
}

std::shared_ptr<Pipeline> alarm_on_closed_input(QPDF &q, std::shared_ptr<Pipeline> next) {
  std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q);
  if (!entry || !entry->closed_input)
    return next;
  return std::make_shared<ClosedInputAlarm>(entry, *entry->closed_input, std::move(next));
}

void require_writable_without_input(QPDF &q) {
  // What the closed input still holds fails this first read, before a byte
  // reaches the caller's file.
  std::shared_ptr<ModuleInputSource> source = document_source(q);
  if (source && source->input_closed()) {
    ModuleInputSource::Watch watch(source);
    read_what_a_write_reads(q);
    watch.raise_kept();
    return;
  }
  // qpdf's own closed source fails a read as damage: a warning and a null.
  std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q);
  if (!entry || !entry->closed_input)
    return;
  if (!entry->closed_input_failed) {
    size_t before = q.numWarnings();
    read_what_a_write_reads(q);
    entry->closed_input_failed = q.numWarnings() != before;
  }
  if (entry->closed_input_failed)
    throw InputLost(closed_input_text(*entry->closed_input));
}

void require_own_objects(QPDF &q) {
  // qpdf's plain writer refuses another document's object when it meets it;
  // a linearized one looks objects up by number, and would write this
  // document's object of the same number in its place. An object whose
  // document is gone has no owner, and the writer reports it as such. The
  // walk holds no list of what it found and steps over values that hold no
  // references: it runs before every linearized save.
  IdentitySet walked;
  std::vector<QPDFObjectHandle> stack{q.getTrailer()};
  auto push = [&stack](QPDFObjectHandle &&child) {
    if (child.isIndirect() || child.isArray() || child.isDictionary())
      stack.push_back(std::move(child));
  };
  while (!stack.empty()) {
    QPDFObjectHandle h = std::move(stack.back());
    stack.pop_back();
    if (h.isIndirect()) {
      QPDF *owner = h.getOwningQPDF();
      if (owner != &q) {
        if (owner != nullptr)
          raise_foreign_object_error(
              "vexopdf.Object from different vexopdf.Pdf found while writing.  Use "
              "vexopdf.copy_foreign to add objects from another file, or construct a new "
              "object.");
        continue;
      }
    }
    bool array = h.isArray();
    if (!array && !h.isDictionary() && !h.isStream())
      continue;
    if (!walked.insert(h).second)
      continue;
    if (array) {
      for (QPDFObjectHandle &item : h.getArrayAsVector())
        push(std::move(item));
    } else {
      for (auto &entry : (h.isStream() ? h.getDict() : h).getDictAsMap())
        push(std::move(entry.second));
    }
  }
}

namespace {

// The file that a document of Job.create_pdf reads, which qpdf opened by its
// name (no source of the module's tells it): whether a write goes into it,
// and whether a write changed it (the write then lay over what the document
// reads). Watches nothing for any other document.
class NamedFileWatch {
 public:
  explicit NamedFileWatch(QPDF &q) {
    std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q);
    if (!entry || entry->read_file < 0 || entry->closed_input)
      return;
    fd_ = ::fcntl(entry->read_file, F_DUPFD_CLOEXEC, 0);
    if (fd_ >= 0 && fdio::file_state(fd_, before_) != 1) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~NamedFileWatch() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  NamedFileWatch(const NamedFileWatch &) = delete;
  NamedFileWatch &operator=(const NamedFileWatch &) = delete;

  bool is_open_on(int fd) const { return fdio::same_file(fd_, fd); }

  bool changed() const {
    fdio::FileState now;
    return fd_ >= 0 && fdio::file_state(fd_, now) == 1 && now != before_;
  }

 private:
  int fd_ = -1;
  fdio::FileState before_;
};

} // namespace

void require_not_read_from(QPDF &q, const std::string &path) {
  // A file that is not there yet is not the input; the standard output may
  // be open on it.
  int fd = path == "-" ? STDOUT_FILENO : ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0)
    return;
  std::shared_ptr<ModuleInputSource> source = document_source(q);
  bool same = source ? source->same_file_as(nb::none(), fd) : NamedFileWatch(q).is_open_on(fd);
  if (fd != STDOUT_FILENO)
    ::close(fd);
  if (same)
    throw nb::value_error(
        "cannot write a document into the file it is read from: write to another file, then "
        "replace this one with it");
}

void write_watching_input(QPDF &q, const std::function<void()> &write) {
  std::shared_ptr<ModuleInputSource> source = document_source(q);
  std::string name = q.getFilename();
  std::optional<NamedFileWatch> named;
  if (!source)
    named.emplace(q);
  // qpdf closes the input of a document it writes over its own input file
  // (a job's --replace-input) before it renames the new file over it, and
  // puts a source of its own in its place: the document reads on only what
  // it read before, as after Pdf._close.
  auto note_close = [&] {
    if (q.getFilename() != name)
      note_qpdf_close(q, source ? source->getName() : name);
  };
  ModuleInputSource::Watch watch(source);
  try {
    write();
  } catch (...) {
    note_close();
    throw;
  }
  note_close();
  watch.raise_kept();
  // What was written may mix the file as it was opened with what it became
  // since, or lie over it.
  if (source)
    source->check_unchanged();
  else if (named && named->changed())
    throw InputLost(changed_input_text(name));
}

ConversionMode parse_conversion_mode(nb::handle value) {
  if (value.is_none())
    return ConversionMode::unset;
  if (nb::isinstance<nb::str>(value)) {
    if (PyUnicode_CompareWithASCIIString(value.ptr(), "implicit") == 0)
      return ConversionMode::implicit;
    if (PyUnicode_CompareWithASCIIString(value.ptr(), "explicit") == 0)
      return ConversionMode::explicit_;
  }
  throw nb::value_error("conversion_mode must be 'implicit', 'explicit' or None");
}

void configure_qpdf(QPDF &q) {
  q.setSuppressWarnings(true);
  q.setImmediateCopyFrom(true);
  q.setLogger(QPDFLogger::defaultLogger());
}

std::string string_without_nul(nb::handle value, const std::string &label) {
  std::string result = str_or_bytes_to_string(value);
  if (result.find('\0') != std::string::npos)
    throw nb::value_error((label + " may not contain a NUL character").c_str());
  return result;
}

std::shared_ptr<QPDF> open_pdf(nb::object stream, nb::handle password, bool hex_password,
                               bool ignore_xref_streams, bool suppress_warnings,
                               bool attempt_recovery, bool inherit_page_attributes,
                               access_mode_e access_mode, const std::string &description,
                               bool closing_stream, nb::handle conversion_mode) {
  ConversionMode mode = parse_conversion_mode(conversion_mode);
  std::string pw = string_without_nul(password, "Password");
  auto make_document = [&] {
    return new_document_for_reading(mode, hex_password, ignore_xref_streams, suppress_warnings,
                                    attempt_recovery);
  };
  std::shared_ptr<QPDF> q = make_document();

  if (access_mode == access_default)
    access_mode = access_default_mmap.load() ? access_mmap : access_stream;

  bool opened = false;
  if (access_mode == access_mmap || access_mode == access_mmap_only) {
    std::shared_ptr<MmapInputSource> source;
    try {
      source = std::make_shared<MmapInputSource>(stream, description, closing_stream);
      process_without_gil(*q, source, pw);
      opened = true;
    } catch (nb::python_error &) {
      if (access_mode == access_mmap_only)
        throw;
      // qpdf may have read part of the file already: the stream attempt
      // starts on a fresh document, and the abandoned source must not close
      // the stream it shares with that attempt.
      if (source)
        source->keep_stream_open();
      source.reset();
      q = make_document();
      stream.attr("seek")(0);
      access_mode = access_stream;
    }
  }
  if (!opened && access_mode == access_stream) {
    nb::object fd = nb::none();
    if (closing_stream)
      fd = nb::module_::import_("vexopdf._io").attr("input_fd")(stream);
    std::shared_ptr<ModuleInputSource> source;
    if (fd.is_none())
      source = std::make_shared<PythonStreamInputSource>(stream, description, closing_stream);
    else
      source = std::make_shared<FdInputSource>(stream, nb::cast<int>(fd), description);
    process_without_gil(*q, std::move(source), pw);
    opened = true;
  }
  if (!opened)
    throw std::logic_error("open_pdf: should have succeeded or thrown a Python exception");

  if (inherit_page_attributes) {
    nb::gil_scoped_release nogil;
    // qpdf lists the pages to push their attributes down, by recursion.
    require_page_tree_to_list(*q);
    q->pushInheritedAttributesToPage();
  }
  if (!pw.empty() && !q->isEncrypted())
    warn("A password was provided, but no password was needed to open this PDF.");
  return q;
}

std::shared_ptr<QPDF> from_qpdf_json(nb::object stream, const std::string &description,
                                     nb::handle conversion_mode) {
  ConversionMode mode = parse_conversion_mode(conversion_mode);
  std::shared_ptr<QPDF> q = new_registered_qpdf(mode);
  configure_qpdf(*q);
  q->createFromJSON(std::make_shared<PythonStreamInputSource>(stream, description, false));
  return q;
}

// ------------------------------------------------------------------ saving

VexoProgressReporter::VexoProgressReporter(nb::object callback) : callback_(std::move(callback)) {}

VexoProgressReporter::~VexoProgressReporter() {
  if (!Py_IsInitialized()) {
    callback_.release();
    return;
  }
  nb::gil_scoped_acquire gil;
  callback_.reset();
}

void VexoProgressReporter::reportProgress(int percent) {
  nb::gil_scoped_acquire gil;
  callback_(percent);
}

std::pair<std::string, int> parse_pdf_version(nb::handle value) {
  if (nb::isinstance<nb::str>(value))
    return {nb::cast<std::string>(value), 0};
  const char *bad = "PDF version must be a tuple: (str, int)";
  if (!PySequence_Check(value.ptr()) || PySequence_Size(value.ptr()) != 2) {
    PyErr_Clear();
    throw nb::type_error(bad);
  }
  try {
    nb::object text = nb::steal(PySequence_GetItem(value.ptr(), 0));
    nb::object level = nb::steal(PySequence_GetItem(value.ptr(), 1));
    if (!text.is_valid() || !level.is_valid())
      throw nb::python_error();
    std::string version = nb::cast<std::string>(text, false);
    int extension = nb::cast<int32_t>(level, false);
    return {version, extension};
  } catch (nb::python_error &) {
    PyErr_Clear();
  } catch (const nb::cast_error &) {
  }
  throw nb::type_error(bad);
}

namespace {

// The number of leaf pages under node, or none when part of the tree lies
// beyond the depth limit: a count that cannot be known is not rewritten, so
// the /Count entries above such a subtree stay as they were.
std::optional<long long> fix_page_tree_counts(QPDFObjectHandle node, std::set<QPDFObjGen> &visited,
                                              int depth) {
  if (depth > 100)
    return std::nullopt;
  if (node.isIndirect()) {
    if (!visited.insert(node.getObjGen()).second)
      return 0;
  }
  long long sum = 0;
  bool known = true;
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (kids.isArray()) {
    for (QPDFObjectHandle kid : kids.aitems()) {
      if (!kid.isDictionary())
        continue;
      if (kid.hasKey("/Kids")) {
        std::optional<long long> below = fix_page_tree_counts(kid, visited, depth + 1);
        if (below)
          sum += *below;
        else
          known = false;
      } else {
        sum += 1;
      }
    }
  }
  if (!known)
    return std::nullopt;
  QPDFObjectHandle count = node.getKey("/Count");
  if (!count.isInteger() || count.getIntValue() != sum)
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(sum));
  return sum;
}

bool is_exact_bool(nb::handle h) {
  return h.is(Py_True) || h.is(Py_False);
}

std::string encryption_password(nb::dict settings, int R, const char *key) {
  if (!settings.contains(key))
    return std::string();
  nb::object value = settings[key];
  std::string label = std::string("Encryption ") + key;
  if (value.is_none())
    throw nb::value_error((label + " may not be None; use empty string?").c_str());
  std::string password = string_without_nul(value, label);
  if (R >= 5)
    return password;
  std::string pdfdoc;
  if (!QUtil::utf8_to_pdf_doc(password, pdfdoc, '?'))
    throw nb::value_error(
        "Encryption level is R3/R4 and password is not encodable as PDFDocEncoding");
  return pdfdoc;
}

// A misspelt setting would otherwise be ignored and its default taken: an
// empty password or a permission the caller meant to withhold.
void check_encryption_keys(nb::dict settings) {
  static const char *const known[] = {"R", "owner", "user", "allow", "aes", "metadata"};
  for (auto [key, value] : settings) {
    (void)value;
    bool found = false;
    if (nb::isinstance<nb::str>(key))
      for (const char *name : known)
        found = found || PyUnicode_CompareWithASCIIString(key.ptr(), name) == 0;
    if (!found)
      throw nb::value_error(("unknown encryption setting " + python_str_text(nb::repr(key)) +
                             "; the settings are 'R', 'owner', 'user', 'allow', 'aes' and "
                             "'metadata'")
                                .c_str());
  }
}

void setup_encryption(QPDFWriter &w, nb::handle encryption) {
  nb::dict settings;
  if (PyTuple_Check(encryption.ptr()))
    settings = nb::cast<nb::dict>(encryption.attr("_asdict")());
  else if (PyDict_Check(encryption.ptr()))
    settings = nb::borrow<nb::dict>(encryption);
  else
    throw nb::type_error("encryption must be an Encryption object, dict, bool, or None");

  check_encryption_keys(settings);

  int R = 6;
  if (settings.contains("R")) {
    nb::object r = settings["R"];
    if (!PyLong_Check(r.ptr()))
      throw nb::type_error("Encryption level 'R' must be an integer");
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(r.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred())
      throw nb::python_error();
    if (overflow != 0 || value < 2 || value > 6)
      throw nb::value_error("Invalid encryption level: must be 2, 3, 4 or 6");
    R = static_cast<int>(value);
    if (R == 5)
      warn("Encryption R=5 is deprecated");
  }

  std::string owner = encryption_password(settings, R, "owner");
  std::string user = encryption_password(settings, R, "user");

  bool accessibility = false, extract = false, modify_assembly = false, modify_annotation = false,
       modify_form = false, modify_other = false, print_lowres = false, print_highres = false;
  if (settings.contains("allow")) {
    nb::object allow = settings["allow"];
    auto read = [&](const char *name) { return nb::cast<bool>(allow.attr(name), false); };
    accessibility = read("accessibility");
    extract = read("extract");
    modify_assembly = read("modify_assembly");
    modify_annotation = read("modify_annotation");
    modify_form = read("modify_form");
    modify_other = read("modify_other");
    print_lowres = read("print_lowres");
    print_highres = read("print_highres");
  }
  qpdf_r3_print_e print = print_highres  ? qpdf_r3p_full
                          : print_lowres ? qpdf_r3p_low
                                         : qpdf_r3p_none;

  bool aes = R >= 4;
  bool metadata = R >= 4;
  if (settings.contains("aes")) {
    nb::object v = settings["aes"];
    if (!is_exact_bool(v))
      throw nb::type_error("aes must be bool");
    aes = v.is(Py_True);
  }
  if (settings.contains("metadata")) {
    nb::object v = settings["metadata"];
    if (!is_exact_bool(v))
      throw nb::type_error("metadata must be bool");
    metadata = v.is(Py_True);
  }
  if (metadata && R < 4)
    throw nb::value_error("Cannot encrypt metadata when R < 4");
  if (aes && R < 4)
    throw nb::value_error("Cannot encrypt with AES when R < 4");
  if (R == 6 && !aes)
    throw nb::value_error("When R = 6, AES encryption must be enabled");
  if (metadata && !aes)
    throw nb::value_error("Cannot encrypt metadata unless AES encryption is enabled");

  const char *u = user.c_str();
  const char *o = owner.c_str();
  switch (R) {
    case 2:
      w.setR2EncryptionParametersInsecure(u, o, print != qpdf_r3p_none, modify_assembly, extract,
                                          modify_annotation);
      break;
    case 3:
      w.setR3EncryptionParametersInsecure(u, o, accessibility, extract, modify_assembly,
                                          modify_annotation, modify_form, modify_other, print);
      break;
    case 4:
      w.setR4EncryptionParametersInsecure(u, o, accessibility, extract, modify_assembly,
                                          modify_annotation, modify_form, modify_other, print,
                                          metadata, aes);
      break;
    case 5:
      w.setR5EncryptionParameters(u, o, accessibility, extract, modify_assembly, modify_annotation,
                                  modify_form, modify_other, print, metadata);
      break;
    default:
      w.setR6EncryptionParameters(u, o, accessibility, extract, modify_assembly, modify_annotation,
                                  modify_form, modify_other, print, metadata);
      break;
  }
}

void fix_metadata_pdf_version(QPDF &q, const std::string &version) {
  nb::object pdf = nb::find(&q);
  if (!pdf.is_valid())
    throw std::logic_error("fix_metadata_pdf_version: the document has no Python object");
  nb::module_::import_("vexopdf._cpphelpers").attr("update_xmp_pdfversion")(pdf, version);
}

// A write that fails in a stream's filtering turns the stream's filtering
// off for every later write. After a failed token filter that would let the
// next save leave the filter out and report success: put the filtering back
// on. A stream whose decoding fails again is again written as it is stored.
void restore_filter_on_write(QPDF &q) {
  try {
    for (QPDFObjectHandle &obj : q.getAllObjects())
      if (obj.isStream() && !obj.getFilterOnWrite())
        obj.setFilterOnWrite(true);
  } catch (const std::exception &) {
    // The filter's exception is the one to report.
  }
}

// Raises the exception of a token filter that failed during the write.
void raise_filter_error(QPDF &q, PythonErrorCapture &capture) {
  if (!capture.has_captured())
    return;
  restore_filter_on_write(q);
  capture.rethrow_captured();
}

} // namespace

void save_pdf(QPDF &q, nb::object stream, const SaveOptions &o) {
  require_writable_without_input(q);
  std::string identifier = nb::cast<std::string>(nb::repr(stream));
  nb::module_ os = nb::module_::import_("os");
  nb::object fd = nb::module_::import_("vexopdf._io").attr("output_fd")(stream);
  // Writing into the file the document still reads from would overwrite
  // objects before qpdf reads them (or, for a file opened for writing, they
  // are gone already). Checked before the walks below, which read it.
  int out_fd = fd.is_none() ? -1 : nb::cast<int>(fd);
  std::shared_ptr<ModuleInputSource> source = document_source(q);
  std::optional<NamedFileWatch> named;
  if (!source)
    named.emplace(q);
  if (source ? source->same_file_as(stream, out_fd) : named->is_open_on(out_fd))
    throw nb::value_error(
        "cannot save a document into the file it is read from: save to another file, then "
        "replace this one with it");
  check_written_depth(q);
  // A linearized save walks the tree as qpdf's page edits do, and every
  // save writes a tree that must open again.
  require_page_tree_to_write(q, o.linearize);
  if (o.linearize)
    require_own_objects(q);
  if (q.everCalledGetAllPages()) {
    QPDFObjectHandle pages = q.getRoot().getKey("/Pages");
    if (pages.isDictionary()) {
      std::set<QPDFObjGen> visited;
      fix_page_tree_counts(pages, visited, 0);
    }
  }

  // Declared before the writer, which holds it, so it outlives the writer.
  std::unique_ptr<OutputSink> pipeline;
  QPDFWriter w(q);
  if (o.static_id)
    w.setStaticID(true);
  if (o.deterministic_id)
    w.setDeterministicID(true);
  w.setNewlineBeforeEndstream(o.preserve_pdfa);
  if (!o.min_version.is_none()) {
    auto [version, extension] = parse_pdf_version(o.min_version);
    w.setMinimumPDFVersion(version, extension);
  }
  w.setCompressStreams(o.compress_streams);
  if (!o.stream_decode_level.is_none())
    w.setDecodeLevel(nb::cast<qpdf_stream_decode_level_e>(o.stream_decode_level));
  else if (!o.compress_streams)
    w.setDecodeLevel(qpdf_dl_none);
  w.setObjectStreamMode(o.object_stream_mode);
  w.setRecompressFlate(o.recompress_flate);

  ModuleInputSource::Watch watch(source);
  int descriptor = -1;
  if (fd.is_none()) {
    pipeline = std::make_unique<Pl_PythonOutput>(identifier.c_str(), stream);
  } else {
    stream.attr("flush")();
    os.attr("lseek")(fd, stream.attr("tell")(), 0);
    descriptor = out_fd;
    pipeline = std::make_unique<Pl_FdOutput>(identifier.c_str(), descriptor);
  }
  w.setOutputPipeline(pipeline.get());

  bool no_encryption = o.encryption.is_none() || o.encryption.equal(nb::bool_(false));
  if (!no_encryption && (o.normalize_content || !o.stream_decode_level.is_none()))
    throw nb::value_error(
        "cannot save with encryption and normalize_content or stream_decode_level");
  if (!no_encryption && o.encryption.equal(nb::bool_(true))) {
    if (!q.isEncrypted())
      throw nb::value_error("can't preserve encryption parameters on a file with no encryption");
    w.setPreserveEncryption(true);
  } else if (no_encryption) {
    w.setPreserveEncryption(false);
  } else {
    setup_encryption(w, o.encryption);
  }

  if (o.normalize_content && o.linearize)
    throw nb::value_error("cannot save with both normalize_content and linearize");
  w.setContentNormalization(o.normalize_content);
  w.setLinearization(o.linearize);
  w.setQDFMode(o.qdf);

  if (!o.force_version.is_none()) {
    auto [version, extension] = parse_pdf_version(o.force_version);
    w.forcePDFVersion(version, extension);
  }
  if (o.fix_metadata_version)
    fix_metadata_pdf_version(q, w.getFinalVersion());
  if (!o.progress.is_none())
    w.registerProgressReporter(std::make_shared<VexoProgressReporter>(o.progress));

  // A token filter that fails while qpdf writes its page leaves the page
  // unfiltered in the output: the save raises the filter's exception.
  PythonErrorCapture capture(true);
  std::optional<FilterRuns> filter_runs;
  if (o.linearize)
    filter_runs.emplace();
  try {
    w.write();
    pipeline->raise_kept_error();
    watch.raise_kept();
    // What was written may mix the file as it was opened with what it
    // became since, or lie over it.
    if (source)
      source->check_unchanged();
    else if (named->changed())
      throw InputLost(changed_input_text(q.getFilename()));
  } catch (...) {
    raise_filter_error(q, capture);
    throw;
  }

  if (descriptor >= 0)
    stream.attr("seek")(os.attr("lseek")(fd, 0, 1));
  raise_filter_error(q, capture);
  if (filter_runs)
    filter_runs->require_runs_agree();
}
