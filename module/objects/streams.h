// Buffer, StreamParser, ObjectHelper, the module's encoding functions and
// the stream, parsing and serialisation members of Object.
#pragma once

#include <nanobind/nanobind.h>

#include <qpdf/QPDFObjectHandle.hh>

namespace nb = nanobind;

void init_buffer(nb::module_ &m);
void init_stream_parser(nb::module_ &m);
void init_object_helper(nb::module_ &m);
void init_encoding_functions(nb::module_ &m);
// Rows of Object's method table from is_rectangle to _inline_image_raw_bytes.
void init_stream_methods(nb::class_<QPDFObjectHandle> &cls);
// Rows of Object's method table from parse to to_json.
void init_parse_methods(nb::class_<QPDFObjectHandle> &cls);
