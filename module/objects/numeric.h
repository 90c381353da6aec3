// Integer and Real objects as Python numbers.
#pragma once

#include <nanobind/nanobind.h>

#include "locks.h"

namespace nb = nanobind;

// An Integer as int; a Real as Decimal of its exact text, or float when
// want_float; raises TypeError for a malformed Real or any other type.
nb::object number_value(const QPDFObjectHandle &h, bool want_float);

// Adds the conversion methods, unary operators, ordering comparisons and
// binary operators to Object.
void init_numeric(nb::class_<QPDFObjectHandle> &cls);
