// Object's methods beyond the class itself, group by group in the order
// their overloads are tried.

#include "methods.h"

#include "method_groups.h"
#include "stream_data.h"

namespace {

nb::tuple objgen(Handle &h) {
  OwnerGuard guard(own, h);
  QPDFObjGen og = h.getObjGen();
  return nb::make_tuple(og.getObj(), og.getGen());
}

} // namespace

void init_object_methods(nb::class_<Handle> &cls) {
  // Overloads of one name (__getitem__, __setitem__) are tried in the order
  // they were added, so the groups keep this order.
  init_item_methods(cls);
  init_lookup_methods(cls);
  init_conversion_methods(cls);
  init_array_methods(cls);
  init_stream_methods(cls);
  cls.def_prop_ro("_objgen", &objgen).def_prop_ro("objgen", &objgen);
  init_parse_methods(cls);
  init_typed_getters(cls);
}
