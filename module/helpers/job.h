// The job interface: a complete qpdf run described by JSON or arguments.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

void init_job(nb::module_ &m);
