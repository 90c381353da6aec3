// The Python class Object over qpdf's object handle and the module's
// constructors of new objects.
#pragma once

#include <nanobind/nanobind.h>

#include "conversion.h"

namespace nb = nanobind;

// Registers ObjectType, Object and its members and the scalar constructors.
// Called once by the module body, after the document class and page list.
void init_object(nb::module_ &m);

// Instances of the module's classes hold no Python references; the
// collector needs only the type.
int object_traverse(PyObject *self, visitproc visit, void *arg);
int object_clear(PyObject *self);
