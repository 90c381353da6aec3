// The five groups of Object's methods, one file each, and what more than
// one group uses. init_object_methods (methods.h) adds the groups in order.
#pragma once

#include <set>
#include <string>

#include <nanobind/nanobind.h>

#include "conversion.h"
#include "owner_guard.h"

using Handle = QPDFObjectHandle;

inline constexpr Nested own = Nested::own_owners_only;
inline constexpr Nested nested = Nested::with_nested_owners;

// Item and attribute access (item_methods.cpp).
void init_item_methods(nb::class_<Handle> &cls);
// Lookups, keys and iteration (lookup_methods.cpp).
void init_lookup_methods(nb::class_<Handle> &cls);
// Typed conversions of the object itself (conversion_methods.cpp).
void init_conversion_methods(nb::class_<Handle> &cls);
// Array editing (array_methods.cpp).
void init_array_methods(nb::class_<Handle> &cls);
// The typed getters (typed_getters.cpp).
void init_typed_getters(nb::class_<Handle> &cls);

inline nb::object converted(const Handle &h) {
  return handle_to_python(h);
}

// The keys of a dictionary, or of a stream's dictionary.
std::set<std::string> keys_of(Handle &h);

// Positions of a slice over n items.
struct SliceSpan {
  Py_ssize_t start, stop, step, length;
};
SliceSpan resolve_slice(nb::handle slice, Py_ssize_t n);

// A conversion to one kind of Python value, with a default and a coerce flag.
using ConvertWithDefault = nb::object (*)(Handle &, nb::handle, bool);
nb::object as_str_any(Handle &h, nb::handle dflt, bool);
nb::object as_bytes_any(Handle &h, nb::handle dflt, bool);
