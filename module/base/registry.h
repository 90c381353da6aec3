// The document registry's entry points: every document the module creates
// is registered, and its handle's deleter tears it down and unregisters it.
#pragma once

#include <memory>

#include <qpdf/QPDF.hh>

#include "locks.h"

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
