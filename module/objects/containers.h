// The Python list and mapping types of object handles.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

// Registers _ObjectList and _ObjectMapping.
void init_object_list(nb::module_ &m);
void init_object_mapping(nb::module_ &m);

// Deletes a method the binding library generated, when it did.
void remove_generated_method(nb::handle cls, const char *name);
