// Shared operations on dictionaries, arrays, streams and reals: what a key
// is, which objects carry keys or items, and the errors every member that
// reads or changes them gives.
#pragma once

#include <nanobind/nanobind.h>

#include <optional>
#include <string>

#include "locks.h"

namespace nb = nanobind;

// A Stream copied with its data into a new stream; an array or dictionary
// as a new direct container holding the same child handles; a scalar copied.
QPDFObjectHandle object_copy(const QPDFObjectHandle &h);
// A plain finite number in decimal notation (digits, + - . e E only), else
// none.
std::optional<double> parse_finite_double(const std::string &text);
// The value of a Real whose text is a plain finite number, else none.
std::optional<double> parse_real_strict(const QPDFObjectHandle &real);

// Key text of a str (UTF-8 with surrogateescape) or bytes key.
std::string key_from_python(nb::handle key);
nb::str str_from_utf8_surrogateescape(const std::string &text);

void require_array(QPDFObjectHandle &h, const char *operation);
// The position of a possibly negative index inside the array.
int normalize_array_index(QPDFObjectHandle &h, int index);
void require_dict_or_stream(QPDFObjectHandle &h, const char *operation, const std::string &key);

bool dict_has_key(QPDFObjectHandle &h, QPDFObjectHandle &dict, const std::string &key);
bool object_has_key(QPDFObjectHandle &h, const std::string &key);
bool array_contains(QPDFObjectHandle &array, const QPDFObjectHandle &value);

QPDFObjectHandle object_get_key(QPDFObjectHandle &h, const std::string &key);
void object_set_key(QPDFObjectHandle &h, const std::string &key, const QPDFObjectHandle &value);
void object_del_key(QPDFObjectHandle &h, const std::string &key);

// Holds the lock of the value's document while it differs from the
// container's.
class ValueOwnerLock {
 public:
  ValueOwnerLock(const QPDFObjectHandle &container, const QPDFObjectHandle &value);
  ValueOwnerLock(const ValueOwnerLock &) = delete;
  ValueOwnerLock &operator=(const ValueOwnerLock &) = delete;

 private:
  SingleOwnerLock lock_;
};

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

std::string objgen_to_string(int number, int generation, char separator);
// "getStreamData" in a message becomes "read_bytes", the method the user
// called.
bool message_with_read_bytes(std::string &text);
// The reason a stream's decoding failed, found in the warnings qpdf issued
// for it since warning number `before`; the warning list is kept as it was.
std::optional<std::string> find_decode_warning(QPDF &pdf, QpdfEntry *entry, int number,
                                               int generation, size_t before);
// The decoded data of a stream, with the precise reason when decoding fails.
std::shared_ptr<Buffer> get_stream_data_checked(QPDFObjectHandle &stream,
                                                qpdf_stream_decode_level_e level);
