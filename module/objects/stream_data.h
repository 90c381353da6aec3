// Buffer, StreamParser, ObjectHelper, the module's encoding functions and
// the stream, parsing and serialisation members of Object.
#pragma once

#include <nanobind/nanobind.h>

#include <qpdf/QPDFObjectHandle.hh>

namespace nb = nanobind;

// The type slots of a bound class that the cycle collector tracks and whose
// instances hold no Python references of their own: ObjectHelper and the
// classes derived from it, StreamParser.
extern PyType_Slot gc_slots[];

void init_buffer(nb::module_ &m);
void init_stream_parser(nb::module_ &m);
void init_object_helper(nb::module_ &m);
void init_encoding_functions(nb::module_ &m);
// Rows of Object's method table from is_rectangle to _inline_image_raw_bytes.
void init_stream_methods(nb::class_<QPDFObjectHandle> &cls);
// Rows of Object's method table from parse to to_json.
void init_parse_methods(nb::class_<QPDFObjectHandle> &cls);
