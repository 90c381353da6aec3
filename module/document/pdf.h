// The Python document class Pdf and what opening a document needs of it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nanobind/nanobind.h>

#include <qpdf/QPDF.hh>

#include "locks.h"
#include "registry.h"

namespace nb = nanobind;

// How Pdf._open reads its input.
enum access_mode_e : int {
  access_default = 0,
  access_stream = 1,
  access_mmap = 2,
  access_mmap_only = 3
};

// Fails, before anything is written, a save of a document whose input was
// closed while it still holds objects or stream data not read before.
void require_writable_without_input(QPDF &q);

// Fails, before anything is written, a write of a document that reaches an
// object of another document (qpdf's helpers may leave one there).
void require_own_objects(QPDF &q);

// Fails, before anything is written, a write into the file at path (the
// standard output for "-") when it is the file the document reads.
void require_not_read_from(QPDF &q, const std::string &path);

// Runs write, which writes the document, then fails as a lost input when
// its input was lost meanwhile or its file is no longer as it was at the
// open, as a save does before it reports success.
void write_watching_input(QPDF &q, const std::function<void()> &write);

// Registers Pdf and what it needs: its enumerations and XrefEntry.
void init_qpdf(nb::module_ &m);
