// The second group of Object's methods: item and attribute access, lookups,
// keys and iteration, typed conversions and getters, array editing; one
// file each (method_groups.h), added in order by init_object_methods.
#pragma once

#include <nanobind/nanobind.h>

#include "conversion.h"

void init_object_methods(nb::class_<QPDFObjectHandle> &cls);
