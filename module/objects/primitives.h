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
