/*
 * Reads, changes and copies PDF dictionaries, arrays, streams and reals, and raises Python
 * exceptions for wrong types, keys and indexes. Key operations pass require_dict_or_stream and
 * then work on the result of dict_of, so a stream is handled as its dictionary. Ownership is kept
 * in step with the data: a write adopts the new value before storing it and then disowns the one
 * it displaced. Stream decoding runs under the owner's lock and searches qpdf's new warnings for
 * the reason of a failure.
 */
#include "primitives.h"

#include <stdexcept>
#include <string>

#include "equality.h"
#include "errors.h"
#include "ownership.h"
#include "text.h"
#include "translate.h"

QPDFObjectHandle object_copy(const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  // What is left of an object of a closed document. A value that was put in
  // an object's place keeps that object's number even where qpdf's teardown
  // does not reach it, and qpdf would read the copy through the document
  // that is gone: the error qpdf gives for the rest.
  if (h.getTypeCode() == ::ot_destroyed || (h.isIndirect() && registered_owner(h) == nullptr))
    throw std::logic_error("attempted to shallow copy QPDFObjectHandle from destroyed QPDF");
  // Streams are handled first because shallowCopy refuses them; copyStream makes the new stream in
  // the same document.
  if (h.isStream())
    return h.copyStream();
  // qpdf's shallowCopy copies nested direct containers, and 12.2's unsafe
  // form gives an array without its items; a new container over the same
  // child handles shares them under every version.
  if (h.isArray())
    return QPDFObjectHandle::newArray(h.getArrayAsVector());
  if (h.isDictionary())
    return QPDFObjectHandle::newDictionary(h.getDictAsMap());
  return h.shallowCopy();
}

std::optional<double> parse_real_strict(const QPDFObjectHandle &real) {
  std::string text = const_cast<QPDFObjectHandle &>(real).getRealValue();
  const char *space = " \t\n\r";
  size_t begin = text.find_first_not_of(space);
  if (begin == std::string::npos)
    return std::nullopt;
  // One past the last kept character: for " 1.5 " begin is 1, the last hit is 3 and end is 4, so
  // three characters are parsed.
  size_t end = text.find_last_not_of(space) + 1;
  return parse_finite_double(text.substr(begin, end - begin));
}

std::string key_from_python(nb::handle key) {
  if (PyBytes_Check(key.ptr())) {
    return std::string(PyBytes_AsString(key.ptr()), static_cast<size_t>(PyBytes_Size(key.ptr())));
  }
  if (PyUnicode_Check(key.ptr())) {
    // A lone surrogate such as U+DCFF becomes the raw byte 0xFF again, the inverse of
    // str_from_utf8_surrogateescape, so a key that is not valid UTF-8 survives the round trip.
    // Sizes are passed on explicitly, so an embedded NUL does not cut the key.
    nb::object encoded = key.attr("encode")("utf-8", "surrogateescape");
    return std::string(PyBytes_AsString(encoded.ptr()),
                       static_cast<size_t>(PyBytes_Size(encoded.ptr())));
  }
  throw nb::type_error("Key must be str or bytes");
}

nb::str str_from_utf8_surrogateescape(const std::string &text) {
  PyObject *s =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (!s)
    throw nb::python_error();
  return nb::steal<nb::str>(s);
}

void require_array(QPDFObjectHandle &h, const char *operation) {
  if (!h.isArray())
    throw nb::type_error((std::string("vexopdf.Object is not an Array: cannot ") + operation +
                          " object of type " + h.getTypeName())
                             .c_str());
}

// With five items, index -2 becomes 3, while -6 becomes -1 and 5 stays 5, and both raise
// IndexError. In an empty array no index is valid.
int normalize_array_index(QPDFObjectHandle &h, int index) {
  require_array(h, "index");
  const long long n = h.getArrayNItems();
  long long i = index;
  if (i < 0)
    i += n;
  if (i < 0 || i >= n)
    throw nb::index_error("array index out of range");
  return static_cast<int>(i);
}

void require_dict_or_stream(QPDFObjectHandle &h, const char *operation, const std::string &key) {
  if (!h.isDictionary() && !h.isStream())
    throw nb::value_error((std::string("vexopdf.Object is not a Dictionary or Stream: cannot ") +
                           operation + " key '" + key + "' on object of type " + h.getTypeName())
                              .c_str());
}

ValueOwnerLock::ValueOwnerLock(const QPDFObjectHandle &container, const QPDFObjectHandle &value) {
  QPDF *value_owner = registered_owner(value);
  QPDF *container_owner = registered_owner(container);
  // Nothing is locked for a value with no registered owner or with the container's own, so this
  // class gives no cover for the container's document.
  if (value_owner != nullptr && value_owner != container_owner)
    lock_owner_key(lock_, value_owner, true);
}

bool dict_has_key(QPDFObjectHandle &h, QPDFObjectHandle &dict, const std::string &key) {
  // A closed owner is as good as none: qpdf must not be reached through it.
  if (registered_owner(h) != nullptr)
    return dict.hasKey(key);
  // Without an owner for h, the value is fetched and tested under the lock of the other document
  // it may belong to. As with hasKey, a key that holds null counts as missing.
  QPDFObjectHandle value = dict.getKey(key);
  ValueOwnerLock lock(h, value);
  return !value.isNull();
}

namespace {

// The returned handle shares the dictionary with the stream, so a change made through it changes
// the stream.
QPDFObjectHandle dict_of(QPDFObjectHandle &h) {
  return h.isStream() ? h.getDict() : h;
}

} // namespace

bool object_has_key(QPDFObjectHandle &h, const std::string &key) {
  require_dict_or_stream(h, "check existence of", key);
  QPDFObjectHandle dict = dict_of(h);
  return dict_has_key(h, dict, key);
}

bool array_contains(QPDFObjectHandle &array, const QPDFObjectHandle &value) {
  if (!array.isArray())
    throw std::logic_error("vexopdf.Object is not an Array");
  for (auto &item : array.getArrayAsVector())
    if (objecthandle_equal(item, value))
      return true;
  return false;
}

QPDFObjectHandle object_get_key(QPDFObjectHandle &h, const std::string &key) {
  require_dict_or_stream(h, "get", key);
  QPDFObjectHandle dict = dict_of(h);
  // getKey answers null for a missing key, so absence must be settled here to become a KeyError.
  if (!dict_has_key(h, dict, key))
    throw nb::key_error(key.c_str());
  QPDFObjectHandle value = dict.getKey(key);
  return adopt_dict_value(h, dict, key, value);
}

void object_set_key(QPDFObjectHandle &h, const std::string &key, const QPDFObjectHandle &value) {
  require_dict_or_stream(h, "set", key);
  if (const_cast<QPDFObjectHandle &>(value).isNull())
    throw nb::value_error("PDF Dictionary keys may not be set to None - use 'del' to remove");
  if (key.empty() || key[0] != '/')
    throw nb::key_error("PDF Dictionary keys must begin with '/'");
  if (h.isStream() && key == "/Length")
    throw nb::key_error("/Length may not be modified");
  QPDFObjectHandle dict = dict_of(h);
  QPDF *owner = registered_owner(h);
  std::optional<QPDFObjectHandle> old;
  // Fetched before the replacement; afterwards the displaced value could no longer be found and
  // disowned.
  if (dict.hasKey(key))
    old = dict.getKey(key);
  // Runs before adoption and replacement, so a refused value leaves the dictionary as it was.
  check_no_direct_cycle(dict, value);
  QPDFObjectHandle stored = adopt_for_insert(owner, h, value);
  dict.replaceKey(key, stored);
  // Setting a key to the object it already holds must not disown that object, since the dictionary
  // still uses it.
  if (old && !old->isSameObjectAs(stored))
    disown_direct(owner, *old);
}

void object_del_key(QPDFObjectHandle &h, const std::string &key) {
  require_dict_or_stream(h, "delete", key);
  if (h.isStream() && key == "/Length")
    throw nb::key_error("/Length may not be deleted");
  QPDFObjectHandle dict = dict_of(h);
  if (!dict.hasKey(key))
    throw nb::key_error(key.c_str());
  QPDFObjectHandle old = dict.getKey(key);
  dict.removeKey(key);
  disown_direct(registered_owner(h), old);
}

std::string objgen_to_string(int number, int generation, char separator) {
  return std::to_string(number) + separator + std::to_string(generation);
}

bool message_with_read_bytes(std::string &text) {
  const std::string from = "getStreamData";
  size_t at = text.find(from);
  if (at == std::string::npos)
    return false;
  text.replace(at, from.size(), "read_bytes");
  return true;
}

std::optional<std::string> find_decode_warning(QPDF &pdf, QpdfEntry *entry, int number,
                                               int generation, size_t before) {
  if (pdf.numWarnings() <= before)
    return std::nullopt;
  const std::string prefix =
      "error decoding stream data for object " + objgen_to_string(number, generation, ' ') + ": ";
  // getWarnings empties the document's list as it returns it, which is why the loop below has to
  // hand every warning back.
  std::vector<QPDFExc> warnings = pdf.getWarnings();
  std::optional<std::string> reason;
  // Starting at `before` leaves out older warnings for the same object. For object 7 0, "error
  // decoding stream data for object 7 0: bad code" gives "bad code".
  for (size_t i = before; i < warnings.size(); ++i) {
    const std::string &detail = warnings[i].getMessageDetail();
    if (detail.size() >= prefix.size() && detail.compare(0, prefix.size(), prefix) == 0) {
      reason = detail.substr(prefix.size());
      break;
    }
  }
  // Put the warnings back without printing them a second time.
  const bool silence = entry != nullptr && !entry->suppress_warnings;
  // Only a document that is not already suppressed is silenced, and it is set back below; a
  // suppressed one keeps its setting.
  if (silence)
    pdf.setSuppressWarnings(true);
  for (const QPDFExc &w : warnings)
    pdf.warn(w);
  if (silence)
    pdf.setSuppressWarnings(false);
  return reason;
}

std::shared_ptr<Buffer> get_stream_data_checked(QPDFObjectHandle &stream,
                                                qpdf_stream_decode_level_e level) {
  QPDF *pdf = registered_owner(stream);
  SingleOwnerLock lock;
  if (pdf != nullptr)
    lock.acquire(pdf, true);
  PythonErrorCapture capture;
  // Read under the lock and before decoding, so that warnings past this count are the ones this
  // read caused.
  const size_t before = pdf ? pdf->numWarnings() : 0;
  try {
    return stream.getStreamData(level);
  } catch (QPDFExc &e) {
    // Comes first in each handler, so that a captured Python error takes precedence over the C++
    // exception.
    capture.rethrow_captured();
    std::optional<std::string> reason;
    if (pdf != nullptr) {
      auto entry = QpdfRegistry::find_lock(pdf);
      reason = find_decode_warning(*pdf, entry.get(), stream.getObjectID(), stream.getGeneration(),
                                   before);
    }
    std::string message = reason ? *reason : e.getMessageDetail();
    message_with_read_bytes(message);
    QPDFExc rebuilt(e.getErrorCode(), e.getFilename(),
                    "object " + objgen_to_string(stream.getObjectID(), stream.getGeneration(), ','),
                    e.getFilePosition(), message);
    if (reason)
      raise_data_decoding_error(rebuilt.what());
    // The handlers below belong to the same try and do not catch this. QPDFExc derives from
    // std::runtime_error, so its handler has to stand ahead of that one.
    throw rebuilt;
  } catch (const std::runtime_error &e) {
    capture.rethrow_captured();
    // Data held in memory is decoded without qpdf's warning path, so a
    // decoder's own error arrives as it is, and libjpeg's messages carry no
    // prefix the translation could know. A plain runtime error that the
    // translation would leave unsorted is a decoder's, as it is when the
    // data is read from the file.
    if (classify_exception(std::current_exception()).kind == ErrorClass::qpdf_runtime_error)
      raise_data_decoding_error(e.what());
    throw;
  } catch (...) {
    capture.rethrow_captured();
    throw;
  }
}
