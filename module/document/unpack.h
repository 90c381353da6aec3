// Expansion of packed 2- and 4-bit image samples to one byte per sample.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

// Defines _unpack_subbyte_2bit and _unpack_subbyte_4bit on the module.
void init_unpack(nb::module_ &m);
