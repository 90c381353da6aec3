// Page: one page of a document, over qpdf's page helper.
#pragma once

#include <cstdint>

#include <nanobind/nanobind.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace nb = nanobind;

// The zero-based position of the page dictionary in the document. ValueError
// when the page belongs to another document or none, or when qpdf cannot
// place it. Takes no lock: callers hold the owner guard.
uint64_t page_index(QPDF &owner, QPDFObjectHandle page);

// Refuses a page that would bring objects of another document into target's
// page tree: a page whose document is gone, or a direct page that is or
// holds another document's object (qpdf copies an indirect page of another
// document itself).
void check_page_to_place(QPDF &target, QPDFObjectHandle page);

// Registers Page.
void init_page(nb::module_ &m);
