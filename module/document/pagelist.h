// The page list of a document (Pdf.pages) and its iterator.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

// Registers _PageListIterator, PageList and the pages property of Pdf.
void init_pagelist(nb::module_ &m);
