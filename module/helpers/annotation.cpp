// Annotation: an annotation dictionary read through qpdf's annotation helper;
// AnnotationFlag: the flag bits of its /F entry.
#include "annotation.h"

#include <string>

#include <nanobind/stl/string.h>

#include <qpdf/QPDFAnnotationObjectHelper.hh>

#include "conversion.h"
#include "owner_guard.h"
#include "stream_data.h"

namespace {

using Handle = QPDFObjectHandle;
using Annot = QPDFAnnotationObjectHelper;
constexpr Nested nested = Nested::with_nested_owners;

} // namespace

void init_annotation(nb::module_ &m) {
  nb::enum_<pdf_annotation_flag_e>(m, "AnnotationFlag", nb::is_flag(), nb::is_arithmetic())
      .value("invisible", an_invisible)
      .value("hidden", an_hidden)
      .value("print", an_print)
      .value("no_zoom", an_no_zoom)
      .value("no_rotate", an_no_rotate)
      .value("no_view", an_no_view)
      .value("read_only", an_read_only)
      .value("locked", an_locked)
      .value("toggle_no_view", an_toggle_no_view)
      .value("locked_contents", an_locked_contents);

  nb::class_<Annot, QPDFObjectHelper> cls(m, "Annotation", nb::type_slots(gc_slots));
  cls.def("__init__",
          [](Annot *self, Handle &obj) {
            OwnerGuard guard(nested, obj);
            new (self) Annot(obj);
          })
      .def_prop_ro("subtype",
                   [](Annot &a) {
                     return handle_result([&] {
                       OwnerGuard guard(nested, a);
                       return a.getObjectHandle().getKey("/Subtype");
                     });
                   })
      .def_prop_ro("rect",
                   [](Annot &a) {
                     OwnerGuard guard(nested, a);
                     return a.getRect();
                   })
      .def_prop_ro("flags",
                   [](Annot &a) {
                     OwnerGuard guard(nested, a);
                     return a.getFlags();
                   })
      .def_prop_ro("appearance_state",
                   [](Annot &a) {
                     return handle_result([&] {
                       OwnerGuard guard(nested, a);
                       Handle state = a.getObjectHandle().getKey("/AS");
                       return state.isName() ? state : Handle::newNull();
                     });
                   })
      .def_prop_ro("appearance_dict",
                   [](Annot &a) {
                     return handle_result([&] {
                       OwnerGuard guard(nested, a);
                       return a.getAppearanceDictionary();
                     });
                   })
      .def(
          "get_appearance_stream",
          [](Annot &a, Handle &which) {
            return handle_result([&] {
              OwnerGuard guard(nested, a, which);
              return a.getAppearanceStream(which.getName(), "");
            });
          },
          nb::arg("which"))
      .def(
          "get_appearance_stream",
          [](Annot &a, Handle &which, Handle &state) {
            return handle_result([&] {
              OwnerGuard guard(nested, a, which, state);
              return a.getAppearanceStream(which.getName(), state.getName());
            });
          },
          nb::arg("which"), nb::arg("state"))
      .def(
          "get_page_content_for_appearance",
          [](Annot &a, Handle &name, int rotate, int required_flags, int forbidden_flags) {
            std::string content;
            {
              OwnerGuard guard(nested, a, name);
              content = a.getPageContentForAppearance(name.getName(), rotate, required_flags,
                                                      forbidden_flags);
            }
            return to_bytes(content);
          },
          nb::arg("name"), nb::arg("rotate").noconvert(), nb::arg("required_flags").noconvert() = 0,
          nb::arg("forbidden_flags").noconvert() = int(an_invisible | an_hidden));
}
