// Typed access: one PDF object as one kind of Python value, with or without
// coercion and defaults; fallible lookups; the walk along a name path.
#pragma once

#include <nanobind/nanobind.h>

#include <cstdint>
#include <optional>
#include <string>

#include "conversion.h"
#include "namepath.h"
#include "primitives.h"

std::optional<int64_t> parse_int64_text(const std::string &text);

std::optional<int64_t> object_to_int(QPDFObjectHandle &h, bool coerce);
std::optional<bool> object_to_bool(QPDFObjectHandle &h, bool coerce);
std::optional<double> object_to_double(QPDFObjectHandle &h, bool coerce);
nb::object object_to_decimal(QPDFObjectHandle &h, bool coerce); // invalid: no value

nb::object object_as_int(QPDFObjectHandle &h, nb::handle dflt, bool coerce);
nb::object object_as_bool(QPDFObjectHandle &h, nb::handle dflt, bool coerce);
nb::object object_as_float(QPDFObjectHandle &h, nb::handle dflt, bool coerce);
nb::object object_as_decimal(QPDFObjectHandle &h, nb::handle dflt, bool coerce);
nb::object object_as_str(QPDFObjectHandle &h, nb::handle dflt);
nb::object object_as_bytes(QPDFObjectHandle &h, nb::handle dflt);
nb::object object_as_list(QPDFObjectHandle &h, nb::handle dflt);
nb::object object_as_dict(QPDFObjectHandle &h, nb::handle dflt);

ObjectList list_copy(QPDFObjectHandle &array);
ObjectMap mapping_copy(QPDFObjectHandle &dict);

[[noreturn]] void raise_expected_type(QPDFObjectHandle &h, const char *word);
nb::dict object_items_dict(QPDFObjectHandle &h, const char *method);
nb::object wrap_raw_object(const QPDFObjectHandle &h);

// Whether an exception is one of the module's own Python-class errors.
bool is_module_error(const std::exception &e);

std::optional<QPDFObjectHandle> try_get_key(QPDFObjectHandle &h, const std::string &key);
std::optional<QPDFObjectHandle> try_walk_name_path(QPDFObjectHandle &h, const NamePath &path);
QPDFObjectHandle walk_name_path(QPDFObjectHandle h, const NamePath &path, bool stop_before_last);

struct PathParent {
  QPDFObjectHandle parent;
  NamePath::Component last;
};
PathParent name_path_parent(QPDFObjectHandle &h, const NamePath &path, const char *verb);
void name_path_assign(QPDFObjectHandle &h, const NamePath &path, const QPDFObjectHandle &value);

// Registers unbox and the module functions as_int ... as_bytes.
void init_typed_access(nb::module_ &m);
