// Name trees and number trees as Python mappings.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

void init_nametree(nb::module_ &m);
void init_numbertree(nb::module_ &m);
