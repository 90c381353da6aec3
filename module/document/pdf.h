// The document handle, the document registry's entry points and the Python
// document class Pdf.
#pragma once

#include <memory>

#include <nanobind/nanobind.h>

#include <qpdf/QPDF.hh>

#include "locks.h"

namespace nb = nanobind;

// How Pdf._open reads its input.
enum access_mode_e : int { access_default = 0, access_stream = 1, access_mmap = 2, access_mmap_only = 3 };

// Takes ownership of a new document, registers it and returns its handle,
// whose deleter tears the document down and unregisters it.
std::shared_ptr<QPDF> register_qpdf(std::unique_ptr<QPDF> qpdf, ConversionMode mode);
// An empty QPDF (not yet parsed), registered.
std::shared_ptr<QPDF> new_registered_qpdf(ConversionMode mode);
// The registry entry of a registered document; throws std::logic_error
// otherwise.
std::shared_ptr<QpdfEntry> require_qpdf_entry(QPDF *qpdf);
// Detaches the surviving objects recorded in the entry from the document
// being destroyed and empties the record.
void detach_object_descriptions(QpdfEntry &entry, QPDF *qpdf);

// None, "implicit" or "explicit"; anything else is ValueError.
ConversionMode parse_conversion_mode(nb::handle value);
// Warnings suppressed, immediate foreign copies, qpdf's default logger.
void configure_qpdf(QPDF &q);

// Registers Pdf and what it needs: its enumerations and XrefEntry.
void init_qpdf(nb::module_ &m);
