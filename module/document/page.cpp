// Page: the boxes, rotation, resources, content streams, images and form
// XObjects of one page dictionary, through qpdf's page helper. Anything the
// class does not define is passed on to the page dictionary's Object.
#include "page.h"

#include <stdexcept>
#include <string>

#include <nanobind/stl/string.h>

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "conversion.h"
#include "owner_guard.h"

namespace {

using Handle = QPDFObjectHandle;
using Page = QPDFPageObjectHelper;
constexpr Nested own = Nested::own_owners_only;

int page_traverse(PyObject *self, visitproc visit, void *arg) {
  Py_VISIT(Py_TYPE(self));
  return 0;
}

int page_clear(PyObject *) {
  return 0;
}

PyType_Slot page_slots[] = {
    {Py_tp_traverse, reinterpret_cast<void *>(page_traverse)},
    {Py_tp_clear, reinterpret_cast<void *>(page_clear)},
    {0, nullptr},
};

// The document that owns the page dictionary; ValueError when there is none.
QPDF &attached_owner(Page &page) {
  QPDF *owner = page.getObjectHandle().getOwningQPDF();
  if (!owner)
    throw nb::value_error("Page is not attached to a Pdf");
  return *owner;
}

} // namespace

uint64_t page_index(QPDF &owner, QPDFObjectHandle page) {
  if (page.getOwningQPDF() != &owner)
    throw nb::value_error("Page is not in this Pdf");
  int index = 0;
  try {
    index = owner.findPage(page);
  } catch (const QPDFExc &) {
    throw nb::value_error("Page is not consistently registered with Pdf");
  }
  if (index < 0)
    throw std::logic_error("Page index is negative");
  return static_cast<uint64_t>(index);
}

void init_page(nb::module_ &m) {
  nb::class_<Page, QPDFObjectHelper> cls(m, "Page", nb::type_slots(page_slots));
  cls.def("__init__",
          [](Page *self, Handle &obj) {
            OwnerGuard guard(own, obj);
            new (self) Page(obj);
          })
      .def("__init__",
           [](Page *self, Page &other) {
             OwnerGuard guard(own, other);
             new (self) Page(other.getObjectHandle());
           })
      .def_prop_ro("index", [](Page &page) {
        OwnerGuard guard(own, page);
        return page_index(attached_owner(page), page.getObjectHandle());
      });

  cls.attr("__hash__") = nb::none();
}
