// Attached file specifications and the embedded files they point to.
#pragma once

#include <string>

#include <nanobind/nanobind.h>

#include <qpdf/QPDFFileSpecObjectHelper.hh>

namespace nb = nanobind;

// A new file specification with an embedded file of data; empty strings
// are not stored, and a relationship that is no name is ignored.
QPDFFileSpecObjectHelper make_attached_file_spec(
    QPDF &q, nb::bytes data, const std::string &description, const std::string &filename,
    const std::string &mime_type, const std::string &creation_date, const std::string &mod_date,
    QPDFObjectHandle relationship);

void init_attachments(nb::module_ &m);
