// The typed object factories Name, Operator, String, Array, Dictionary,
// Stream, Integer, Boolean and Real, and their metaclasses.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

// Runs after ObjectType, Rectangle and Matrix exist on the module.
void init_object_types(nb::module_ &m);
