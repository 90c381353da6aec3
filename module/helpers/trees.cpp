// NameTree and NumberTree: one template over qpdf's two tree helpers, with a
// traits class for the points where they differ.
#include "trees.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nanobind/stl/string.h>

#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>

#include "conversion.h"
#include "equality.h"
#include "owner_guard.h"
#include "ownership.h"
#include "stream_data.h"

namespace {

using Handle = QPDFObjectHandle;
constexpr Nested nested = Nested::with_nested_owners;

struct NameTraits {
  using Tree = QPDFNameTreeObjectHelper;
  using Key = std::string;
  static constexpr const char *class_name = "NameTree";
  static constexpr const char *other_arg = "name";
  static constexpr const char *refusal = "NameTree must wrap a Dictionary that is owned by a Pdf";
  static bool has(Tree &t, const Key &k) { return t.hasName(k); }
  [[noreturn]] static void missing_get(const Key &k) { throw nb::key_error(k.c_str()); }
};

struct NumberTraits {
  using Tree = QPDFNumberTreeObjectHelper;
  using Key = long long;
  static constexpr const char *class_name = "NumberTree";
  static constexpr const char *other_arg = "key";
  static constexpr const char *refusal = "NumberTree must wrap a Dictionary that is owned by a Pdf";
  static bool has(Tree &t, Key k) { return t.hasIndex(k); }
  [[noreturn]] static void missing_get(Key k) { throw nb::index_error(std::to_string(k).c_str()); }
};

// The tree's Python object keeps the Pdf of q alive: the helper refers to
// the document, which must outlive it.
void keep_document_alive(nb::handle tree, QPDF *q) {
  nb::object pdf = nb::find(q);
  if (pdf.is_valid())
    nb::detail::keep_alive(tree.ptr(), pdf.ptr());
}

template <class Traits>
nb::class_<typename Traits::Tree, QPDFObjectHelper> bind_tree(nb::module_ &m) {
  using Tree = typename Traits::Tree;
  using Key = typename Traits::Key;
  // Keys are taken only as they stand: the binding layer would otherwise
  // turn the text "7" into the number 7.
  nb::class_<Tree, QPDFObjectHelper> cls(m, Traits::class_name, nb::type_slots(gc_slots));
  cls.def(
         "__init__",
         [](nb::pointer_and_handle<Tree> self, Handle &oh, bool auto_repair) {
           QPDF *q;
           {
             OwnerGuard guard(nested, oh);
             q = registered_owner(oh);
             if (!q)
               throw nb::value_error(Traits::refusal);
             new (self.p) Tree(oh, *q, auto_repair);
           }
           keep_document_alive(self.h, q);
         },
         nb::arg("oh"), nb::kw_only(), nb::arg("auto_repair") = true)
      .def_static(
          "new",
          [](QPDF &pdf, bool auto_repair) {
            OwnerGuard guard(nested, pdf);
            return Tree::newEmpty(pdf, auto_repair);
          },
          nb::arg("pdf"), nb::kw_only(), nb::arg("auto_repair") = true, nb::keep_alive<0, 1>())
      .def(
          "__contains__",
          [](Tree &tree, const Key &key) {
            OwnerGuard guard(nested, tree);
            return Traits::has(tree, key);
          },
          nb::arg(Traits::other_arg).noconvert())
      .def(
          "__contains__", [](Tree &, nb::handle) { return false; },
          nb::arg(Traits::other_arg).none())
      .def(
          "__getitem__",
          [](Tree &tree, const Key &key) {
            Handle found;
            {
              OwnerGuard guard(nested, tree);
              if (!tree.findObject(key, found))
                Traits::missing_get(key);
            }
            return handle_to_python(found);
          },
          nb::arg(Traits::other_arg).noconvert())
      .def(
          "__setitem__",
          [](Tree &tree, const Key &key, const EncodableHandle &value) {
            OwnerGuard guard(nested, tree, value);
            QPDF *q = registered_owner(tree.getObjectHandle());
            const Handle &v = value.get();
            check_tree_value_owner(v, q);
            tree.insert(key, adopt_for_placement(q, v));
          },
          nb::arg(Traits::other_arg).noconvert(), nb::arg("value").none())
      .def(
          "__delitem__",
          [](Tree &tree, const Key &key) {
            OwnerGuard guard(nested, tree);
            // A missing key is a KeyError in both trees, as the mapping
            // protocol requires.
            if (!tree.remove(key)) {
              if constexpr (std::is_same_v<Key, std::string>)
                throw nb::key_error(key.c_str());
              else {
                // The key itself, as a dict reports it.
                PyErr_SetObject(PyExc_KeyError, nb::int_(key).ptr());
                throw nb::python_error();
              }
            }
          },
          nb::arg(Traits::other_arg).noconvert())
      .def("__iter__",
           [](Tree &tree) {
             std::vector<Key> keys;
             {
               OwnerGuard guard(nested, tree);
               for (auto it = tree.begin(); it != tree.end(); ++it)
                 keys.push_back(it->first);
             }
             nb::list list;
             for (const Key &k : keys)
               list.append(nb::cast(k));
             return nb::iter(list);
           })
      .def("__len__", [](Tree &tree) {
        OwnerGuard guard(nested, tree);
        return tree.getAsMap().size();
      });
  return cls;
}

} // namespace

void init_nametree(nb::module_ &m) {
  auto cls = bind_tree<NameTraits>(m);
  cls.def("_as_map",
          [](QPDFNameTreeObjectHelper &tree) {
            OwnerGuard guard(nested, tree);
            return ObjectMap(tree.getAsMap());
          })
      .def_prop_ro("obj",
                   [](QPDFNameTreeObjectHelper &tree) {
                     Handle h;
                     {
                       OwnerGuard guard(nested, tree);
                       h = tree.getObjectHandle();
                     }
                     return handle_to_python(h);
                   })
      .def(
          "__eq__",
          [](QPDFNameTreeObjectHelper &a, QPDFNameTreeObjectHelper &b) {
            OwnerGuard guard(nested, a, b);
            return objecthandle_equal(a.getObjectHandle(), b.getObjectHandle());
          },
          nb::is_operator());
}

void init_numbertree(nb::module_ &m) {
  auto cls = bind_tree<NumberTraits>(m);
  cls.def("_as_map", [](QPDFNumberTreeObjectHelper &tree) {
    std::map<QPDFNumberTreeObjectHelper::numtree_number, Handle> entries;
    {
      OwnerGuard guard(nested, tree);
      entries = tree.getAsMap();
    }
    nb::dict out;
    for (auto &[k, v] : entries)
      out[nb::cast(k)] = handle_to_python(v);
    return out;
  });
}
