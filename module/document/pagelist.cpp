// The page list of a document: a live view that asks qpdf for the current
// pages on every operation, and the iterator over a snapshot of them.

#include "pagelist.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "conversion.h"
#include "document.h"
#include "errors.h"
#include "index_arg.h"
#include "locks.h"
#include "owner_guard.h"
#include "ownership.h"
#include "page.h"
#include "page_tree.h"

namespace {

constexpr const char *nonexistent_page = "Accessing nonexistent PDF page number";
constexpr const char *one_based_range = "page access out of range in 1-based indexing";
constexpr const char *not_referenced = "vexopdf.Page is not referenced in the PDF";

// The class name of a value's type, with its module for classes made at run
// time.
std::string type_name_of(nb::handle value) {
  PyTypeObject *type = Py_TYPE(value.ptr());
  PyObject *name = PyType_GetName(type);
  if (!name) {
    PyErr_Clear();
    return "<unknown type>";
  }
  nb::object name_obj = nb::steal(name);
  Py_ssize_t size = 0;
  const char *text = PyUnicode_AsUTF8AndSize(name, &size);
  if (!text) {
    PyErr_Clear();
    return "<unknown type>";
  }
  std::string result(text, static_cast<size_t>(size));
  if (PyType_GetFlags(type) & Py_TPFLAGS_HEAPTYPE) {
    PyObject *module = PyObject_GetAttrString(reinterpret_cast<PyObject *>(type), "__module__");
    if (!module) {
      PyErr_Clear();
    } else {
      nb::object module_obj = nb::steal(module);
      if (PyUnicode_Check(module)) {
        const char *mtext = PyUnicode_AsUTF8AndSize(module, &size);
        if (mtext)
          result = std::string(mtext, static_cast<size_t>(size)) + "." + result;
        else
          PyErr_Clear();
      }
    }
  }
  return result;
}

// The page a Python value converts to, or none.
std::optional<QPDFPageObjectHelper> try_page(nb::handle value) {
  if (value.is_none())
    return std::nullopt;
  nb::detail::make_caster<QPDFPageObjectHelper> caster;
  nb::detail::cleanup_list cleanup(value.ptr());
  std::optional<QPDFPageObjectHelper> page;
  if (caster.from_python(value, static_cast<uint8_t>(nb::detail::cast_flags::convert), &cleanup))
    page.emplace(caster.operator QPDFPageObjectHelper &());
  cleanup.release();
  if (!page && PyErr_Occurred())
    PyErr_Clear();
  return page;
}

[[noreturn]] void raise_not_a_page(nb::handle value) {
  throw nb::type_error(
      ("only vexopdf pages can be assigned to a page list; tried to assign " + type_name_of(value))
          .c_str());
}

QPDFPageObjectHelper page_from_value(nb::handle value) {
  std::optional<QPDFPageObjectHelper> page = try_page(value);
  if (!page)
    raise_not_a_page(value);
  return std::move(*page);
}

// Every element of an iterable as a page; the first failure raises.
std::vector<QPDFPageObjectHelper> pages_from_iterable(const nb::iterable &values) {
  std::vector<QPDFPageObjectHelper> pages;
  for (nb::handle item : values)
    pages.push_back(page_from_value(item));
  return pages;
}

// The list's document first, then the owner of each page.
std::vector<const void *> page_lock_keys(QPDF *q, std::vector<QPDFPageObjectHelper> &pages) {
  std::vector<const void *> keys{q};
  for (QPDFPageObjectHelper &page : pages)
    keys.push_back(page.getObjectHandle().getOwningQPDF());
  return keys;
}

// What copying a page from another document through the list loses: form
// fields (widget annotations) and named destinations of link annotations.
struct CopyLoss {
  bool form_fields = false;
  bool named_destinations = false;

  bool complete() const { return form_fields && named_destinations; }

  void scan(QPDFObjectHandle page) {
    if (!form_fields)
      form_fields = has_widget(page);
    if (!named_destinations)
      named_destinations = has_named_destination(page);
  }

  // Whether any item of the page's /Annots array passes the test.
  template <class Test>
  static bool any_annotation(QPDFObjectHandle page, Test test) {
    if (!page.isDictionary())
      return false;
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray())
      return false;
    for (QPDFObjectHandle annot : annots.aitems())
      if (test(annot))
        return true;
    return false;
  }

  static bool has_widget(QPDFObjectHandle page) {
    return any_annotation(
        page, [](QPDFObjectHandle annot) { return annot.isDictionaryOfType("", "/Widget"); });
  }

  static bool is_name_or_string(QPDFObjectHandle h) { return h.isString() || h.isName(); }

  static bool has_named_destination(QPDFObjectHandle page) {
    return any_annotation(page, [](QPDFObjectHandle annot) {
      if (!annot.isDictionary())
        return false;
      if (is_name_or_string(annot.getKey("/Dest")))
        return true;
      QPDFObjectHandle action = annot.getKey("/A");
      return action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo") &&
             is_name_or_string(action.getKey("/D"));
    });
  }

  void warn() const {
    if (!form_fields && !named_destinations)
      return;
    std::string part = form_fields && named_destinations
                           ? "interactive form fields or named destinations"
                       : form_fields ? "interactive form fields"
                                     : "named destinations";
    std::string message =
        "Copying pages from another Pdf with pages.extend() does not preserve " + part +
        "; form fields may not display in Adobe Acrobat and internal links may not resolve. "
        "Use Pdf.add_pages_from() to preserve them.";
    nb::module_ exceptions = nb::module_::import_("vexopdf._exceptions");
    nb::object category = exceptions.attr("PageCopyWarning");
    if (PyErr_WarnEx(category.ptr(), message.c_str(), 1) != 0)
      throw nb::python_error();
  }
};

QPDFObjGen id_of(QPDFPageObjectHelper &page) {
  return page.getObjectHandle().getObjGen();
}

// The walks, once per call, of the trees that placing pages hands to qpdf:
// the list's own, with the pages to place, and that of each other document
// a page comes from, whose inherited attributes qpdf may push down before it
// copies the page.
class PlacingCheck {
 public:
  explicit PlacingCheck(QPDF &target) : target_(&target), tree_(target) {}

  void placed(QPDFPageObjectHelper &page) {
    QPDFObjectHandle h = page.getObjectHandle();
    QPDF *owner = h.getOwningQPDF();
    if (owner && owner != target_ &&
        std::find(sources_.begin(), sources_.end(), owner) == sources_.end()) {
      require_page_tree_without_loops(*owner);
      sources_.push_back(owner);
    }
    tree_.check_placed(h);
  }

 private:
  QPDF *target_;
  PageTreeCheck tree_;
  std::vector<QPDF *> sources_;
};

class PageList {
 public:
  explicit PageList(std::shared_ptr<QPDF> q) : qpdf(std::move(q)), doc(*qpdf) {}

  std::shared_ptr<QPDF> qpdf;
  QPDFPageDocumentHelper doc;

  // qpdf keeps the page list; the helper's list is built afresh per call.
  size_t page_count() { return qpdf->getAllPages().size(); }

  uint64_t resolve_index(int64_t i) {
    if (i >= 0)
      return static_cast<uint64_t>(i);
    int64_t from_end = i + static_cast<int64_t>(page_count());
    if (from_end < 0)
      throw nb::index_error(nonexistent_page);
    return static_cast<uint64_t>(from_end);
  }

  QPDFPageObjectHelper page_at(uint64_t i) {
    std::vector<QPDFPageObjectHelper> pages = doc.getAllPages();
    if (i >= pages.size())
      throw nb::index_error(nonexistent_page);
    return pages[static_cast<size_t>(i)];
  }

  std::vector<QPDFPageObjectHelper> pages_in_slice(const nb::slice &s) {
    std::vector<QPDFPageObjectHelper> pages = doc.getAllPages();
    auto [start, stop, step, length] = s.compute(pages.size());
    (void)stop;
    std::vector<QPDFPageObjectHelper> result;
    result.reserve(length);
    for (size_t k = 0; k < length; ++k)
      result.push_back(pages[static_cast<size_t>(start + static_cast<Py_ssize_t>(k) * step)]);
    return result;
  }

  void prepare_page(QPDFPageObjectHelper &page) {
    check_page_to_place(*qpdf, page.getObjectHandle());
  }

  // Returns the page placed, which qpdf may have copied.
  QPDFPageObjectHelper insert_page_at(uint64_t i, QPDFPageObjectHelper page) {
    prepare_page(page);
    if (i == page_count())
      doc.addPage(page, false);
    else
      doc.addPageAt(page, true, page_at(i));
    QPDFPageObjectHelper placed = page_at(i);
    adopt_into(qpdf.get(), placed.getObjectHandle());
    return placed;
  }

  void append_page(QPDFPageObjectHelper page) {
    prepare_page(page);
    doc.addPage(page, false);
    QPDFPageObjectHelper placed = page_at(page_count() - 1);
    adopt_into(qpdf.get(), placed.getObjectHandle());
  }

  void remove_page_at(uint64_t i) { doc.removePage(page_at(i)); }

  void replace_page_at(uint64_t i, QPDFPageObjectHelper page) {
    PlacingCheck(*qpdf).placed(page);
    size_t count = page_count();
    // A page assigned to its own place stays: inserting it while it is in
    // the tree would make qpdf copy it, and removing the original would
    // leave outlines and links pointing at a page that is gone.
    if (i < count && is_tree_page(page) && id_of(page) == page_at(i).getObjectHandle().getObjGen())
      return;
    insert_page_at(i, page);
    if (i != count)
      remove_page_at(i + 1);
  }

  // A page over the object with that identity; membership in the tree is
  // not checked.
  QPDFPageObjectHelper page_by_objgen(int objid, int gen) {
    QPDFObjectHandle h = qpdf->getObjectByObjGen(QPDFObjGen(objid, gen));
    if (!h.isPageObject())
      throw nb::value_error("Object is not a page");
    return QPDFPageObjectHelper(h);
  }

  void assign_slice(const nb::slice &s, std::vector<QPDFPageObjectHelper> &new_pages);
  void reverse();
  void extend_from(PageList &other);
  void extend_from(std::vector<QPDFPageObjectHelper> &pages);

 private:
  // A page object of this document (which may or may not be in its tree).
  bool is_own_indirect(QPDFPageObjectHelper &page) {
    QPDFObjectHandle h = page.getObjectHandle();
    return h.isIndirect() && h.getOwningQPDF() == qpdf.get();
  }
  bool is_tree_page(QPDFPageObjectHelper &page) {
    if (!is_own_indirect(page))
      return false;
    QPDFObjGen og = id_of(page);
    for (QPDFPageObjectHelper &p : doc.getAllPages())
      if (id_of(p) == og)
        return true;
    return false;
  }

  // One page of a new page order.
  struct Placement {
    QPDFPageObjectHelper page;
    // A page of this document's tree: it is moved (taken out and put back),
    // never copied, so it keeps its object number and everything that
    // refers to it still resolves.
    bool moved;
    // A replaced page to take out once this one is placed.
    std::optional<QPDFObjGen> remove_after;
  };

  void arrange(std::vector<Placement> &plan, const std::vector<QPDFObjGen> &remove_at_end,
               std::map<QPDFObjGen, QPDFPageObjectHelper> &by_id);
};

// Brings the tree into the order of the plan. The tree's current pages are
// mirrored as object ids so that a page already in place costs no qpdf call;
// pages that are to be removed may lie between pages in place.
void PageList::arrange(std::vector<Placement> &plan, const std::vector<QPDFObjGen> &remove_at_end,
                       std::map<QPDFObjGen, QPDFPageObjectHelper> &by_id) {
  std::vector<QPDFObjGen> current;
  for (QPDFPageObjectHelper &p : doc.getAllPages())
    current.push_back(id_of(p));
  std::set<QPDFObjGen> leaving(remove_at_end.begin(), remove_at_end.end());
  for (Placement &p : plan)
    if (p.remove_after)
      leaving.insert(*p.remove_after);

  size_t pos = 0;
  auto take_out = [&](QPDFObjGen og) {
    auto it = std::find(current.begin(), current.end(), og);
    if (it == current.end())
      return;
    doc.removePage(by_id.at(og));
    if (static_cast<size_t>(it - current.begin()) < pos)
      --pos;
    current.erase(it);
  };
  auto put = [&](QPDFPageObjectHelper &page) {
    QPDFPageObjectHelper placed = insert_page_at(pos, page);
    current.insert(current.begin() + static_cast<std::ptrdiff_t>(pos), id_of(placed));
    ++pos;
  };

  for (Placement &p : plan) {
    if (p.moved) {
      QPDFObjGen og = id_of(p.page);
      size_t at = pos;
      while (at < current.size() && current[at] != og && leaving.count(current[at]))
        ++at;
      if (at < current.size() && current[at] == og) {
        pos = at + 1;
      } else {
        auto it = std::find(current.begin(), current.end(), og);
        if (it != current.end()) {
          doc.removePage(p.page);
          if (static_cast<size_t>(it - current.begin()) < pos)
            --pos;
          current.erase(it);
        }
        put(p.page);
      }
    } else {
      put(p.page);
    }
    if (p.remove_after)
      take_out(*p.remove_after);
  }
  for (QPDFObjGen og : remove_at_end)
    take_out(og);
}

void PageList::assign_slice(const nb::slice &s, std::vector<QPDFPageObjectHelper> &new_pages) {
  std::vector<QPDFPageObjectHelper> pages = doc.getAllPages();
  auto [start, stop, step, length] = s.compute(pages.size());
  (void)stop;
  size_t n = new_pages.size();
  if (step != 1 && n != length)
    throw nb::value_error(("attempt to assign sequence of length " + std::to_string(n) +
                           " to extended slice of size " + std::to_string(length))
                              .c_str());

  // Refuse what cannot be placed before anything changes, so that a bad page
  // late in the list does not leave the slice half replaced.
  for (QPDFPageObjectHelper &page : new_pages)
    prepare_page(page);

  std::map<QPDFObjGen, QPDFPageObjectHelper> by_id;
  for (QPDFPageObjectHelper &p : pages)
    by_id.emplace(id_of(p), p);
  // The pages the assignment replaces. One of them that is assigned again is
  // put back as itself (its first occurrence only): inserting it while it is
  // still in the tree would make qpdf copy it, and removing the original
  // would leave outlines, links and annotations pointing at a page that is
  // gone. Any other page of the tree is copied, as qpdf does, and the
  // original stays where it is.
  std::set<QPDFObjGen> replaced_ids;
  for (size_t k = 0; k < length; ++k)
    replaced_ids.insert(
        id_of(pages[static_cast<size_t>(start + static_cast<Py_ssize_t>(k) * step)]));
  std::set<QPDFObjGen> claimed;
  std::vector<bool> moved(n, false);
  for (size_t k = 0; k < n; ++k) {
    if (!is_own_indirect(new_pages[k]))
      continue;
    QPDFObjGen og = id_of(new_pages[k]);
    if (replaced_ids.count(og) && claimed.insert(og).second)
      moved[k] = true;
  }

  PlacingCheck check(*qpdf);
  for (size_t k = 0; k < n; ++k)
    if (!moved[k])
      check.placed(new_pages[k]);

  std::vector<Placement> plan;
  std::vector<QPDFObjGen> remove_at_end;
  auto keep = [&](size_t j) {
    if (!claimed.count(id_of(pages[j])))
      plan.push_back(Placement{pages[j], true, std::nullopt});
  };
  auto place = [&](size_t k, std::optional<QPDFObjGen> replaced) {
    plan.push_back(Placement{new_pages[k], moved[k], replaced});
  };
  auto first = static_cast<size_t>(start);
  if (step == 1) {
    for (size_t j = 0; j < first; ++j)
      keep(j);
    for (size_t k = 0; k < n; ++k)
      place(k, std::nullopt);
    for (size_t j = first; j < first + length; ++j)
      if (!claimed.count(id_of(pages[j])))
        remove_at_end.push_back(id_of(pages[j]));
    for (size_t j = first + length; j < pages.size(); ++j)
      keep(j);
  } else {
    std::vector<std::optional<size_t>> slot(pages.size());
    for (size_t k = 0; k < length; ++k)
      slot[static_cast<size_t>(start + static_cast<Py_ssize_t>(k) * step)] = k;
    for (size_t j = 0; j < pages.size(); ++j) {
      if (!slot[j]) {
        keep(j);
        continue;
      }
      QPDFObjGen old = id_of(pages[j]);
      place(*slot[j], claimed.count(old) ? std::nullopt : std::optional<QPDFObjGen>(old));
    }
  }
  arrange(plan, remove_at_end, by_id);
}

void PageList::reverse() {
  // Each page moved is one edit of qpdf's: the tree is checked once.
  require_page_tree_without_loops(*qpdf);
  std::vector<QPDFPageObjectHelper> pages = doc.getAllPages();
  std::map<QPDFObjGen, QPDFPageObjectHelper> by_id;
  std::vector<Placement> plan;
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
    by_id.emplace(id_of(*it), *it);
    plan.push_back(Placement{*it, true, std::nullopt});
  }
  arrange(plan, {}, by_id);
}

void PageList::extend_from(PageList &other) {
  std::vector<QPDFPageObjectHelper> pages = other.doc.getAllPages();
  PlacingCheck check(*qpdf);
  for (QPDFPageObjectHelper &page : pages)
    check.placed(page);
  if (other.qpdf.get() != qpdf.get()) {
    CopyLoss loss;
    for (QPDFPageObjectHelper &page : pages) {
      loss.scan(page.getObjectHandle());
      if (loss.complete())
        break;
    }
    loss.warn();
  }
  for (QPDFPageObjectHelper &page : pages)
    append_page(page);
}

void PageList::extend_from(std::vector<QPDFPageObjectHelper> &pages) {
  PlacingCheck check(*qpdf);
  for (QPDFPageObjectHelper &page : pages)
    check.placed(page);
  CopyLoss loss;
  for (QPDFPageObjectHelper &page : pages) {
    if (page.getObjectHandle().getOwningQPDF() != qpdf.get())
      loss.scan(page.getObjectHandle());
    append_page(page);
  }
  loss.warn();
}

class PageListIterator {
 public:
  PageListIterator(std::shared_ptr<QPDF> q, std::vector<QPDFPageObjectHelper> snapshot)
      : qpdf(std::move(q)), pages(std::move(snapshot)) {}
  PageListIterator(const PageListIterator &other)
      : qpdf(other.qpdf), index(other.index.load()), pages(other.pages) {}
  PageListIterator &operator=(const PageListIterator &) = delete;

  std::optional<QPDFPageObjectHelper> next() {
    if (index.load() < pages.size()) {
      uint64_t at = index.fetch_add(1);
      if (at < pages.size())
        return pages[static_cast<size_t>(at)];
    }
    return std::nullopt;
  }

  std::shared_ptr<QPDF> qpdf;
  std::atomic<uint64_t> index{0};
  std::vector<QPDFPageObjectHelper> pages;
};

// The guard of a member that touches only the list's document.
// Every call of the list may be the first to have qpdf list the pages.
struct ListGuard {
  explicit ListGuard(PageList &pl) : guard(Nested::own_owners_only, *pl.qpdf) {
    require_page_tree_to_list(*pl.qpdf);
  }
  OwnerGuard<1> guard;
};

} // namespace

void init_pagelist(nb::module_ &m) {
  nb::class_<PageListIterator>(m, "_PageListIterator")
      .def("__iter__", [](PageListIterator &it) { return PageListIterator(it); })
      .def("__next__", [](PageListIterator &it) {
        std::optional<QPDFPageObjectHelper> page = it.next();
        if (!page) {
          // StopIteration with no arguments, as the end of a Python iterator.
          PyErr_SetNone(PyExc_StopIteration);
          throw nb::python_error();
        }
        return std::move(*page);
      });

  nb::class_<PageList>(m, "PageList")
      .def("__getitem__",
           [](PageList &pl, IndexArg<int64_t> index) {
             ListGuard guard(pl);
             return pl.page_at(pl.resolve_index(index));
           })
      .def("__getitem__",
           [](PageList &pl, const nb::slice &s) {
             std::vector<QPDFPageObjectHelper> pages;
             {
               ListGuard guard(pl);
               pages = pl.pages_in_slice(s);
             }
             nb::list result;
             for (QPDFPageObjectHelper &page : pages)
               result.append(nb::cast(std::move(page)));
             return result;
           })
      .def(
          "__setitem__",
          [](PageList &pl, IndexArg<int64_t> index, nb::object value) {
            std::optional<QPDFPageObjectHelper> page = try_page(value);
            std::optional<QPDFObjectHandle> key;
            if (page)
              key = page->getObjectHandle();
            OwnerGuard guard(Nested::with_nested_owners, *pl.qpdf, key);
            if (!page)
              raise_not_a_page(value);
            require_page_tree_to_list(*pl.qpdf);
            pl.replace_page_at(pl.resolve_index(index), *page);
          },
          nb::arg(), nb::arg().none())
      .def("__setitem__",
           [](PageList &pl, const nb::slice &s, const nb::iterable &value) {
             std::vector<QPDFPageObjectHelper> pages = pages_from_iterable(value);
             MultiOwnerLock lock(page_lock_keys(pl.qpdf.get(), pages));
             require_page_tree_to_list(*pl.qpdf);
             pl.assign_slice(s, pages);
           })
      .def("__delitem__",
           [](PageList &pl, IndexArg<int64_t> index) {
             ListGuard guard(pl);
             require_page_tree_without_loops(*pl.qpdf);
             pl.remove_page_at(pl.resolve_index(index));
           })
      .def("__delitem__",
           [](PageList &pl, const nb::slice &s) {
             ListGuard guard(pl);
             require_page_tree_without_loops(*pl.qpdf);
             for (QPDFPageObjectHelper &page : pl.pages_in_slice(s))
               pl.doc.removePage(page);
           })
      .def("__len__",
           [](PageList &pl) {
             ListGuard guard(pl);
             return pl.page_count();
           })
      .def(
          "p",
          [](PageList &pl, IndexArg<int64_t> pnum) {
            ListGuard guard(pl);
            if (pnum.value <= 0)
              throw nb::index_error(one_based_range);
            return pl.page_at(static_cast<uint64_t>(pnum.value - 1));
          },
          nb::arg("pnum"))
      .def(
          "__iter__",
          [](PageList &pl) {
            ListGuard guard(pl);
            return PageListIterator(pl.qpdf, pl.doc.getAllPages());
          },
          nb::keep_alive<0, 1>())
      .def(
          "insert",
          [](PageList &pl, IndexArg<int64_t> index, QPDFPageObjectHelper &page) {
            OwnerGuard guard(Nested::with_nested_owners, *pl.qpdf, page);
            PlacingCheck(*pl.qpdf).placed(page);
            pl.insert_page_at(pl.resolve_index(index), page);
          },
          nb::arg("index"), nb::arg("obj"))
      .def(
          "insert",
          [](PageList &, IndexArg<int64_t>, nb::object) {
            throw nb::type_error("only vexopdf.Page can be inserted to PageList");
          },
          nb::arg("index"), nb::arg("obj").none())
      .def("reverse",
           [](PageList &pl) {
             ListGuard guard(pl);
             pl.reverse();
           })
      .def(
          "append",
          [](PageList &pl, QPDFPageObjectHelper &page) {
            OwnerGuard guard(Nested::with_nested_owners, *pl.qpdf, page);
            PlacingCheck(*pl.qpdf).placed(page);
            pl.append_page(page);
          },
          nb::arg("page"))
      .def(
          "append",
          [](PageList &, nb::object) {
            throw nb::type_error("only vexopdf.Page can be appended to PageList");
          },
          nb::arg("page").none())
      .def(
          "extend",
          [](PageList &pl, PageList &other) {
            OwnerGuard guard(Nested::own_owners_only, *pl.qpdf, *other.qpdf);
            require_page_tree_to_list(*other.qpdf);
            pl.extend_from(other);
          },
          nb::arg("other"))
      .def(
          "extend",
          [](PageList &pl, const nb::iterable &iterable) {
            std::vector<QPDFPageObjectHelper> pages = pages_from_iterable(iterable);
            MultiOwnerLock lock(page_lock_keys(pl.qpdf.get(), pages));
            pl.extend_from(pages);
          },
          nb::arg("iterable"))
      .def("remove",
           [](PageList &pl, QPDFPageObjectHelper &page) {
             OwnerGuard guard(Nested::with_nested_owners, *pl.qpdf, page);
             // qpdf finds the page by its object number alone, so a page of
             // another document would remove this document's page that
             // happens to have the same number.
             if (page.getObjectHandle().getOwningQPDF() != pl.qpdf.get())
               throw nb::value_error(not_referenced);
             require_page_tree_without_loops(*pl.qpdf);
             try {
               pl.doc.removePage(page);
             } catch (const QPDFExc &) {
               throw nb::value_error(not_referenced);
             }
           })
      .def(
          "remove",
          [](PageList &pl, IndexArg<int64_t> p) {
            ListGuard guard(pl);
            if (p.value <= 0)
              throw nb::index_error(one_based_range);
            require_page_tree_without_loops(*pl.qpdf);
            pl.remove_page_at(static_cast<uint64_t>(p.value - 1));
          },
          nb::arg("p"))
      .def("index",
           [](PageList &pl, QPDFObjectHandle &obj) {
             OwnerGuard guard(Nested::with_nested_owners, *pl.qpdf, obj);
             return page_index(*pl.qpdf, obj);
           })
      .def("index",
           [](PageList &pl, QPDFPageObjectHelper &page) {
             OwnerGuard guard(Nested::with_nested_owners, *pl.qpdf, page);
             return page_index(*pl.qpdf, page.getObjectHandle());
           })
      .def("__repr__",
           [](PageList &pl) {
             ListGuard guard(pl);
             return "<vexopdf._core.PageList len=" + std::to_string(pl.page_count()) + ">";
           })
      .def("from_objgen",
           [](PageList &pl, IndexArg<int> objid, IndexArg<int> gen) {
             ListGuard guard(pl);
             return pl.page_by_objgen(objid.value, gen.value);
           })
      .def("from_objgen", [](PageList &pl, ObjGenArg og) {
        ListGuard guard(pl);
        return pl.page_by_objgen(og.first, og.second);
      });

  // Pdf.pages: a new live list on every access, holding its own reference
  // to the document.
  nb::object pdf_type = nb::getattr(m, "Pdf");
  nb::object getter = nb::cpp_function([](std::shared_ptr<QPDF> q) {
    OwnerGuard guard(Nested::own_owners_only, *q);
    return PageList(std::move(q));
  });
  nb::setattr(pdf_type, "pages", nb::module_::import_("builtins").attr("property")(getter));
}
