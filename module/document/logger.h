// Module-body pieces of vexopdf._core that only the document side shares
// among its own files.
#pragma once

#include <atomic>

#include <nanobind/nanobind.h>

namespace nb = nanobind;

// Opening with AccessMode.default tries a memory map first when set.
extern std::atomic<bool> access_default_mmap;
// The process-wide default of explicit conversion.
extern std::atomic<bool> explicit_conversion_default;

// The module body: registers every class and function in a fixed order.
void init_core_module(nb::module_ &m);

// Routes qpdf's default logger into the Python logger "vexopdf._core".
void init_logger();
// Gives qpdf's default logger its discard pipeline again.
void disable_logger_bridge();
