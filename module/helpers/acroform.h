// Interactive form fields and the interactive form of a document.
#pragma once

#include <nanobind/nanobind.h>

namespace nb = nanobind;

// Registers FormFieldFlag, AcroFormField and AcroForm, and Pdf.acroform.
void init_acroform(nb::module_ &m);
