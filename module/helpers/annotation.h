// One annotation of a page, and the annotation flags.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

void init_annotation(nb::module_ &m);
