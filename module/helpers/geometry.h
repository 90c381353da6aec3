// The Matrix and Rectangle value types.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

void init_matrix(nb::module_ &m);
void init_rectangle(nb::module_ &m);
