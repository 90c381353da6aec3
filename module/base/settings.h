// Module-wide settings of vexopdf._core: the decimal precision of reals, the
// default access mode and the conversion modes.
#pragma once

#include <atomic>
#include <cstdint>

#include <nanobind/nanobind.h>

namespace nb = nanobind;

struct QpdfEntry;

// Significant digits used when a PDF real becomes a Python Decimal.
extern std::atomic<uint32_t> decimal_precision;
// Opening with AccessMode.default tries a memory map first when set.
extern std::atomic<bool> access_default_mmap;
// The process-wide default of explicit conversion.
extern std::atomic<bool> explicit_conversion_default;

// decimal.Decimal, imported once by the module body and kept for the process.
nb::handle decimal_class();
void import_decimal_class();

// Whether scalar objects convert explicitly: the thread's pushed mode wins,
// then the document's own mode (entry may be null: no document), then the
// process default.
bool effective_explicit_mode(const QpdfEntry *entry);

// The calling thread's stack of conversion modes: a push returns a token
// unique in the thread; a pop removes that token's entry wherever it stands
// (an unknown token changes nothing).
uint64_t push_thread_conversion_mode(bool explicit_mode);
void pop_thread_conversion_mode(uint64_t token);
