/*
 * Binds qpdf's buffers, parser callbacks and object helper, and the stream and parsing methods of
 * a PDF object, to Python. The bound calls reach qpdf under an OwnerGuard or inside call_guarded.
 * During a content stream parse control runs the other way, from qpdf through PyParserCallbacks
 * into Python methods. The enum of qpdf_dl_generalized has to be bound before init_stream_methods
 * runs, because nanobind converts default arguments when a method is defined.
 */
#include <nanobind/stl/pair.h>
#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/string.h>
#include <nanobind/trampoline.h>

#include "stream_data.h"

#include <memory>
#include <set>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFObjectHelper.hh>

#include "conversion.h"
#include "equality.h"
#include "nesting.h"
#include "object_class.h"
#include "owner_guard.h"
#include "primitives.h"

namespace {

constexpr Nested nested = Nested::with_nested_owners;

using Handle = QPDFObjectHandle;
using Callbacks = QPDFObjectHandle::ParserCallbacks;

// A str as strict UTF-8; a lone surrogate raises the encoding error.
std::string utf8_text(nb::str text) {
  Py_ssize_t size = 0;
  // The pointer belongs to the str, so the bytes are copied out; the explicit size keeps embedded
  // NULs.
  const char *data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (data == nullptr)
    throw nb::python_error();
  return std::string(data, static_cast<size_t>(size));
}

// The buffer is exported read-only and in place: the view's owner is the
// Python instance, which holds its share of qpdf's bytes.
int buffer_get(PyObject *self, Py_buffer *view, int flags) {
  if (view == nullptr) {
    PyErr_SetString(PyExc_BufferError, "NULL Py_buffer pointer");
    return -1;
  }
  // The view would expose qpdf's own bytes, so a request for a writable one is refused rather than
  // served with a copy.
  if ((flags & PyBUF_WRITABLE) == PyBUF_WRITABLE) {
    PyErr_SetString(PyExc_BufferError, "Buffer is read-only");
    return -1;
  }
  Buffer *b = nb::inst_ptr<Buffer>(self);
  view->buf = b->getBuffer();
  // A new reference, which PyBuffer_Release drops: it keeps the instance, and with it the bytes,
  // alive while a view is open.
  view->obj = Py_NewRef(self);
  view->len = static_cast<Py_ssize_t>(b->getSize());
  view->itemsize = 1;
  view->readonly = 1;
  view->ndim = 1;
  view->format = (flags & PyBUF_FORMAT) == PyBUF_FORMAT ? const_cast<char *>("B") : nullptr;
  const bool shapes = (flags & PyBUF_ND) == PyBUF_ND;
  // Shape and strides point at fields of the view itself, so nothing is allocated and no release
  // slot is needed. That works because items are one byte: for 12 bytes, len and the item count
  // are both 12.
  view->shape = shapes ? &view->len : nullptr;
  view->strides = shapes || (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? &view->itemsize : nullptr;
  view->suboffsets = nullptr;
  view->internal = nullptr;
  return 0;
}

PyType_Slot buffer_slots[] = {
    {Py_tp_traverse, reinterpret_cast<void *>(object_traverse)},
    {Py_tp_clear, reinterpret_cast<void *>(object_clear)},
    {Py_bf_getbuffer, reinterpret_cast<void *>(buffer_get)},
    {0, nullptr},
};

// Routes qpdf's callbacks to the Python instance's handle_object and
// handle_eof.
class PyParserCallbacks : public Callbacks {
 public:
  // The 2 is the number of virtual methods routed to Python and has to grow with them. Overriding
  // one handleObject would hide the base's other overload, hence the using line.
  NB_TRAMPOLINE(Callbacks, 2);
  using Callbacks::handleObject;

  void handleObject(QPDFObjectHandle h, size_t offset, size_t length) override {
    // Falls back to the base method when the Python class defines no handle_object, whereas a
    // missing handle_eof raises an error.
    NB_OVERRIDE_NAME("handle_object", handleObject, h, offset, length);
  }
  void handleEOF() override { NB_OVERRIDE_PURE_NAME("handle_eof", handleEOF); }
};

} // namespace

// Lets Python's cycle collector look into the instances: a subclass object may hold attributes
// that lead back to itself.
PyType_Slot gc_slots[] = {
    {Py_tp_traverse, reinterpret_cast<void *>(object_traverse)},
    {Py_tp_clear, reinterpret_cast<void *>(object_clear)},
    {0, nullptr},
};

void init_buffer(nb::module_ &m) {
  nb::class_<Buffer>(m, "Buffer", nb::type_slots(buffer_slots))
      .def("__bytes__", [](Buffer &b) { return call_guarded([&] { return to_bytes(b); }); })
      .def("__len__", [](Buffer &b) { return call_guarded([&] { return b.getSize(); }); });
}

void init_stream_parser(nb::module_ &m) {
  nb::class_<Callbacks, PyParserCallbacks>(m, "StreamParser", nb::type_slots(gc_slots))
      .def(nb::init<>())
      .def("handle_object",
           [](Callbacks &parser, Handle &h, size_t offset, size_t length) {
             OwnerGuard guard(nested, h);
             // The base's handling, not the virtual call: an override that
             // calls super().handle_object would otherwise reach itself.
             parser.Callbacks::handleObject(h, offset, length);
           })
      .def("handle_eof", [](Callbacks &parser) { call_guarded([&] { parser.handleEOF(); }); });
}

void init_object_helper(nb::module_ &m) {
  // is_operator makes a comparison with an unrelated type return NotImplemented, so Python can try
  // the other side instead of raising TypeError.
  nb::class_<QPDFObjectHelper>(m, "ObjectHelper", nb::type_slots(gc_slots))
      .def(
          "__eq__",
          [](QPDFObjectHelper &a, QPDFObjectHelper &b) {
            OwnerGuard guard(nested, a, b);
            return objecthandle_equal(a.getObjectHandle(), b.getObjectHandle());
          },
          nb::is_operator())
      .def_prop_ro("obj", [](QPDFObjectHelper &helper) {
        Handle h;
        {
          // Only the copy of the handle is made under the guard; h is declared outside so that
          // handle_to_python runs after the guard has ended.
          OwnerGuard guard(nested, helper);
          h = helper.getObjectHandle();
        }
        return handle_to_python(h);
      });
}

void init_encoding_functions(nb::module_ &m) {
  m.def(
      "_encode",
      [](const EncodableHandle &value) {
        Handle h;
        {
          OwnerGuard guard(nested, value);
          h = value.get();
        }
        return handle_to_python(h);
      },
      nb::arg("handle").none());
  m.def("unparse", [](const EncodableHandle &value) {
    OwnerGuard guard(nested, value);
    // unparseBinary gives a string object in hexadecimal form, unlike the unparse method on an
    // object, which may write it as literal text.
    return to_bytes(value.get().unparseBinary());
  });
}

void init_stream_methods(nb::class_<Handle> &cls) {
  cls.def_prop_ro("is_rectangle",
                  [](Handle &self) {
                    OwnerGuard guard(nested, self);
                    return self.isRectangle();
                  })
      .def(
          "get_stream_buffer",
          [](Handle &self, qpdf_stream_decode_level_e level) {
            OwnerGuard guard(nested, self);
            return get_stream_data_checked(self, level);
          },
          nb::arg("decode_level") = qpdf_dl_generalized)
      .def("get_raw_stream_buffer",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             // Raw data is not decoded, so there is no decoding failure to explain and qpdf is
             // called directly.
             return self.getRawStreamData();
           })
      .def(
          "read_bytes",
          [](Handle &self, qpdf_stream_decode_level_e level) {
            OwnerGuard guard(nested, self);
            return to_bytes(*get_stream_data_checked(self, level));
          },
          nb::arg("decode_level") = qpdf_dl_generalized)
      .def("read_raw_bytes",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return to_bytes(*self.getRawStreamData());
           })
      .def(
          "_write",
          [](Handle &self, nb::bytes data, const EncodableHandle &filter,
             const EncodableHandle &decode_parms) {
            OwnerGuard guard(nested, self, filter, decode_parms);
            std::string text = str_or_bytes_to_string(data);
            const Handle &f = filter.get();
            const Handle &d = decode_parms.get();
            // The data is stored as given: filter and decode_parms describe the encoding it
            // already has, and nothing is compressed here.
            self.replaceStreamData(text, f, d);
          },
          nb::arg("data"), nb::arg("filter").none(), nb::arg("decode_parms").none())
      .def("_inline_image_raw_bytes", [](Handle &self) {
        OwnerGuard guard(nested, self);
        return to_bytes(self.getInlineImageValue());
      });
}

void init_parse_methods(nb::class_<Handle> &cls) {
  cls.def_static(
      "parse",
      [](nb::bytes stream, nb::str description) {
        Handle h = call_guarded([&] {
          // No document is passed, so text with an indirect reference such as 5 0 R is refused by
          // qpdf.
          Handle parsed = Handle::parse(str_or_bytes_to_string(stream), utf8_text(description));
          // qpdf parses one level more than may be stored anywhere.
          check_direct_depth(parsed);
          return parsed;
        });
        return handle_to_python(h);
      },
      nb::arg("stream"), nb::arg("description") = "");
  // Contents may be a direct array of other documents' streams: the guard
  // of the parse locks the documents nested in its argument too.
  cls.def_static("_parse_stream", [](Handle &stream, Callbacks &parser) {
    OwnerGuard guard(nested, stream);
    // The guard stays held while the parser's Python methods run.
    Handle::parseContentStream(stream, &parser);
  });
  cls.def(
         "_get_unique_resource_name",
         [](Handle &self, const std::string &prefix, int min_suffix) {
           OwnerGuard guard(nested, self);
           // min_suffix is taken by reference and comes back as the number used: with /Im0 and
           // /Im1 present, "/Im" and 0 give "/Im2" and 2. The tuple must therefore be built after
           // the call.
           std::string name = self.getUniqueResourceName(prefix, min_suffix);
           return nb::make_tuple(nb::str(name.data(), name.size()), min_suffix);
         },
         nb::arg("prefix") = "", nb::arg("min_suffix") = 0)
      .def("_get_resource_names",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             nb::set names;
             for (const std::string &name : self.getResourceNames())
               names.add(nb::str(name.data(), name.size()));
             return names;
           })
      .def(
          "unparse",
          [](Handle &self, bool resolved) {
            OwnerGuard guard(nested, self);
            // For an indirect object unparse gives just the reference, such as 7 0 R;
            // unparseResolved gives the content.
            return to_bytes(resolved ? self.unparseResolved() : self.unparse());
          },
          nb::arg("resolved").noconvert() = false)
      .def(
          "to_json",
          [](Handle &self, bool dereference, int schema_version) {
            OwnerGuard guard(nested, self);
            std::string text;
            // Pl_String appends to text by reference, so text is declared first to outlive the
            // pipeline, and it is read only after finish.
            Pl_String out("json", nullptr, text);
            self.writeJSON(schema_version, &out, dereference, 0);
            out.finish();
            return to_bytes(text);
          },
          nb::arg("dereference").noconvert() = false, nb::arg("schema_version") = 2);
}
