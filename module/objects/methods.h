// The second group of Object's methods: item and attribute access, lookups,
// keys and iteration, typed conversions and getters, array editing.
#pragma once

#include <nanobind/nanobind.h>

#include "conversion.h"

void init_object_methods(nb::class_<QPDFObjectHandle> &cls);
