// Page: the boxes, rotation, resources, content streams, images and form
// XObjects of one page dictionary, through qpdf's page helper. Anything the
// class does not define is passed on to the page dictionary's Object.
#include "page.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nanobind/stl/string.h>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Concatenate.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "conversion.h"
#include "errors.h"
#include "index_arg.h"
#include "owner_guard.h"
#include "ownership.h"
#include "page_tree.h"
#include "primitives.h"
#include "stream_data.h"
#include "tokens.h"

namespace {

using Handle = QPDFObjectHandle;
using Page = QPDFPageObjectHelper;
using Callbacks = QPDFObjectHandle::ParserCallbacks;
using Rect = QPDFObjectHandle::Rectangle;
using PageRef = nb::pointer_and_handle<Page>;
constexpr Nested nested = Nested::with_nested_owners;

// The document that owns the page dictionary; ValueError when there is none.
QPDF &attached_owner(Page &page) {
  QPDF *owner = page.getObjectHandle().getOwningQPDF();
  if (!owner)
    throw nb::value_error("Page is not attached to a Pdf");
  return *owner;
}

// Boxes are copied onto the page when shared, and a missing box is never
// filled in from its fallback.
Handle get_box(Page &page, const std::string &key) {
  OwnerGuard guard(nested, page);
  if (key == "/MediaBox")
    return page.getMediaBox(true);
  if (key == "/CropBox")
    return page.getCropBox(true, false);
  if (key == "/ArtBox")
    return page.getArtBox(true, false);
  if (key == "/BleedBox")
    return page.getBleedBox(true, false);
  return page.getTrimBox(true, false);
}

// A box is written on the page itself, never on an ancestor in the tree.
void set_page_box(Page &page, const std::string &key, const EncodableHandle &value) {
  OwnerGuard guard(nested, page, value);
  if (value.failed() || !value.value.isRectangle())
    throw nb::value_error("object is not a rectangle");
  Handle dict = page.getObjectHandle();
  QPDF *owner = registered_owner(dict);
  dict.replaceKey(key, adopt_for_insert(owner, value.value));
}

template <const char *Key>
void def_box(nb::class_<Page, QPDFObjectHelper> &cls, const char *name) {
  cls.def_prop_rw(
      name, [](Page &page) { return get_box(page, Key); },
      [](Page &page, const EncodableHandle &value) { set_page_box(page, Key, value); },
      nb::for_setter(nb::arg("value").none()));
}

constexpr char media_key[] = "/MediaBox";
constexpr char crop_key[] = "/CropBox";
constexpr char art_key[] = "/ArtBox";
constexpr char bleed_key[] = "/BleedBox";
constexpr char trim_key[] = "/TrimBox";

// The effective /Rotate, own or inherited, folded into 0..359. Anything but
// an integer counts as no rotation.
int page_rotation(Page &page) {
  OwnerGuard guard(nested, page);
  Handle rotate = page.getAttribute("/Rotate", false);
  int angle = rotate.isInteger() ? rotate.getIntValueAsInt() : 0;
  int rest = angle % 360;
  return rest < 0 ? rest + 360 : rest;
}

const char rotate_deprecation[] =
    "Passing 'relative' as a positional argument to Page.rotate() is deprecated; pass it as a "
    "keyword argument instead, e.g. page.rotate(90, relative=True). Positional support will be "
    "removed in vexopdf 11.";

// relative used to be the second positional argument; that form still
// works, with a warning.
void rotate_page(Page &page, int angle, const nb::args &args, nb::object relative) {
  size_t extra = args.size();
  if (extra >= 2)
    throw nb::type_error(("rotate() takes at most 2 positional arguments but " +
                          std::to_string(extra + 1) + " were given")
                             .c_str());
  if (extra == 1) {
    if (PyErr_WarnEx(PyExc_DeprecationWarning, rotate_deprecation, 1) != 0)
      throw nb::python_error();
    relative = args[0];
  }
  int truth = PyObject_IsTrue(relative.ptr());
  if (truth < 0)
    throw nb::python_error();
  OwnerGuard guard(nested, page);
  page.rotatePage(angle, truth != 0);
}

// The page's own /Resources, made empty first when the page has none of its
// own (an inherited one is left where it is).
Handle own_resources(Page &page) {
  OwnerGuard guard(nested, page);
  Handle dict = page.getObjectHandle();
  if (!dict.hasKey("/Resources"))
    dict.replaceKey("/Resources",
                    adopt_for_insert(registered_owner(dict), Handle::newDictionary()));
  Handle resources = dict.getKey("/Resources");
  if (!resources.isDictionary())
    throw nb::type_error("Page /Resources exists but is not a dictionary");
  return resources;
}

void add_contents_bytes(Page &page, nb::bytes contents, bool prepend) {
  OwnerGuard guard(nested, page);
  QPDF *owner = page.getObjectHandle().getOwningQPDF();
  if (!owner)
    throw std::logic_error("QPDFPageObjectHelper not attached to QPDF");
  std::string data(contents.c_str(), contents.size());
  page.addPageContents(Handle::newStream(owner, data), prepend);
}

ObjectMap images_recursive(Page &page) {
  OwnerGuard guard(nested, page);
  ObjectMap images;
  page.forEachImage(true,
                    [&](Handle &obj, Handle &, const std::string &key) { images[key] = obj; });
  return images;
}

// Stream data that qpdf makes from a page's content streams when it is read,
// with no end when the stream made is among the streams it is made from:
// reading it reads them, which read it again. The same provider entered
// again on one thread is that loop, and ends the read.
class ContentsProvider : public QPDFObjectHandle::StreamDataProvider {
 public:
  void provideStreamData(QPDFObjGen const &, Pipeline *pipeline) final {
    if (std::find(providing.begin(), providing.end(), this) != providing.end())
      throw StructureLoop(loop_message());
    providing.push_back(this);
    struct Done {
      ~Done() { providing.pop_back(); }
    } done;
    provide(pipeline);
  }

 protected:
  virtual void provide(Pipeline *pipeline) = 0;
  virtual std::string loop_message() const = 0;

 private:
  // The providers running on this thread, innermost last.
  static thread_local std::vector<const ContentsProvider *> providing;
};

thread_local std::vector<const ContentsProvider *> ContentsProvider::providing;

// The data of a page's form XObject: the page's contents as they are when
// the form is read, as qpdf's own provider gives them. The form may be put
// into /Contents, or swapped into the place of a content stream.
class PageFormContents : public ContentsProvider {
 public:
  explicit PageFormContents(Handle page) : page_(std::move(page)) {}

 private:
  void provide(Pipeline *pipeline) override {
    Pl_Concatenate concat("concatenate", pipeline);
    std::string description = "contents from page object " + page_.getObjGen().unparse(' ');
    std::string all_description;
    page_.getKey("/Contents").pipeContentStreams(&concat, description, all_description);
    concat.manualFinish();
  }

  std::string loop_message() const override {
    return "the form XObject of page object " + page_.getObjGen().unparse(' ') +
           " is among that page's own contents: its data would never end";
  }

  Handle page_;
};

// The data of a page's coalesced content stream: the streams it replaced, as
// qpdf's own provider gives them. The coalesced stream may be swapped into
// the place of one of them.
class CoalescedContents : public ContentsProvider {
 public:
  CoalescedContents(Handle page, Handle streams)
      : page_(std::move(page)), streams_(std::move(streams)) {}

 private:
  void provide(Pipeline *pipeline) override {
    std::string description = "page object " + page_.getObjGen().unparse(' ');
    std::string all_description;
    streams_.pipeContentStreams(pipeline, description, all_description);
  }

  std::string loop_message() const override {
    return "the coalesced content stream of page object " + page_.getObjGen().unparse(' ') +
           " is among the streams it was made from: its data would never end";
  }

  Handle page_;
  Handle streams_;
};

// qpdf's form XObject of the page, its data given by the provider above.
Handle form_xobject_of(Page &page, bool handle_transformations) {
  Handle form = page.getFormXObjectForPage(handle_transformations);
  if (form.isStream())
    form.replaceStreamData(std::make_shared<PageFormContents>(page.getObjectHandle()),
                           Handle::newNull(), Handle::newNull());
  return form;
}

// qpdf's coalescing of the page's content streams into one, its data given
// by the provider above.
void coalesce_contents(Page &page) {
  Handle dict = page.getObjectHandle();
  Handle streams = dict.getKey("/Contents");
  page.coalesceContentStreams();
  Handle coalesced = dict.getKey("/Contents");
  if (streams.isArray() && coalesced.isStream())
    coalesced.replaceStreamData(std::make_shared<CoalescedContents>(dict, streams),
                                Handle::newNull(), Handle::newNull());
}

nb::bytes filtered_contents(Page &page, TokenFilter &tf) {
  std::string data;
  {
    OwnerGuard guard(nested, page);
    // A filter's exception is raised as it stands, also when qpdf recovers
    // from it on its own.
    PythonErrorCapture capture;
    Pl_Buffer buffer("filter_page");
    try {
      page.filterContents(&tf, &buffer);
    } catch (...) {
      capture.rethrow_captured();
      throw;
    }
    capture.rethrow_captured();
    data = buffer.getString();
  }
  return to_bytes(data);
}

// What qpdf attaches for one Python filter. A filter that qpdf runs writes
// to the pipeline of the stage it is attached to, and qpdf clears that
// pipeline when the stage ends: one filter object attached twice to the same
// content would send the tokens of its second stage nowhere. Each attachment
// therefore gets a filter of its own that hands every token to the Python one.
// Each attachment also sums up what it writes per run for the log of a
// linearized save.
class AttachedFilter : public TokenFilter {
 public:
  explicit AttachedFilter(nb::handle filter)
      : held(token_filter_holder(filter)), target(static_cast<TokenFilter *>(held.get())) {}

  nb::object handle_token(QPDFTokenizer::Token const &token) override {
    return target->handle_token(token);
  }

  void handleEOF() override {
    TokenFilter::handleEOF();
    FilterRuns *runs = FilterRuns::active();
    if (runs) {
      start_run(runs);
      runs->add(this, digest);
    }
    run_serial = 0;
  }

 protected:
  void wrote_token(QPDFTokenizer::Token const &token) override {
    FilterRuns *runs = FilterRuns::active();
    if (!runs)
      return;
    start_run(runs);
    mix(static_cast<unsigned char>(token.getType()));
    const std::string &raw = token.getRawValue();
    for (char c : raw)
      mix(static_cast<unsigned char>(c));
    // The length ends the token, so that no two token lists sum up alike
    // by their bytes alone.
    for (size_t n = raw.size(), i = 0; i < sizeof n; ++i)
      mix(static_cast<unsigned char>(n >> (8 * i)));
  }

 private:
  // A run that failed part way is left behind: what a run of another save
  // wrote starts afresh.
  void start_run(const FilterRuns *runs) {
    if (run_serial == runs->serial())
      return;
    run_serial = runs->serial();
    digest = fnv_offset;
  }
  void mix(unsigned char byte) { digest = (digest ^ byte) * fnv_prime; }

  static constexpr uint64_t fnv_offset = 14695981039346656037ull;
  static constexpr uint64_t fnv_prime = 1099511628211ull;
  uint64_t run_serial = 0;
  uint64_t digest = fnv_offset;

  // Releases the Python filter under the interpreter lock, whichever thread
  // drops the attachment.
  std::shared_ptr<QPDFObjectHandle::TokenFilter> held;
  TokenFilter *target;
};

// qpdf applies the filter whenever it writes the page, so the Python filter
// must live as long as the document: the Pdf keeps a list of them.
void add_token_filter(Page &page, TokenFilter &tf) {
  QPDF *owner;
  {
    OwnerGuard guard(nested, page);
    owner = page.getObjectHandle().getOwningQPDF();
  }
  nb::object pdf = owner ? nb::find(owner) : nb::none();
  if (!pdf.is_valid())
    pdf = nb::none();
  nb::object refs = nb::getattr(pdf, "_token_filter_refs", nb::none());
  if (!PyList_Check(refs.ptr())) {
    nb::setattr(pdf, "_token_filter_refs", nb::list());
    refs = nb::getattr(pdf, "_token_filter_refs");
  }
  nb::object filter = nb::find(&tf);
  nb::borrow<nb::list>(refs).append(filter);
  OwnerGuard guard(nested, page);
  page.addContentTokenFilter(std::make_shared<AttachedFilter>(filter));
}

nb::object page_label(Page &page) {
  uint64_t index;
  Handle label;
  {
    OwnerGuard guard(nested, page);
    QPDF &owner = attached_owner(page);
    index = page_index(owner, page.getObjectHandle());
    label = QPDFPageLabelDocumentHelper(owner).getLabelForPage(static_cast<long long>(index));
  }
  if (label.isNull())
    return nb::str(std::to_string(index + 1).c_str());
  nb::object helpers = nb::module_::import_("vexopdf._cpphelpers");
  nb::object text = helpers.attr("label_from_label_dict")(handle_to_python(label));
  if (!PyUnicode_Check(text.ptr()))
    throw nb::cast_error();
  return text;
}

// The page dictionary as an Object, made afresh for every delegated call.
nb::object page_object(Page &page) {
  return handle_to_python(page.getObjectHandle());
}

// Names the class knows (properties, methods) keep their own meaning; any
// other name is a key of the page dictionary.
bool class_has(nb::handle self, nb::handle name) {
  nb::object cls = self.attr("__class__");
  return nb::hasattr(cls, name);
}

nb::object builtin_object() {
  return nb::module_::import_("builtins").attr("object");
}

thread_local FilterRuns *active_runs = nullptr;
std::atomic<uint64_t> last_runs_serial{0};

} // namespace

FilterRuns::FilterRuns() : previous_(active_runs), serial_(++last_runs_serial) {
  active_runs = this;
}

FilterRuns::~FilterRuns() {
  active_runs = previous_;
}

FilterRuns *FilterRuns::active() {
  return active_runs;
}

void FilterRuns::add(const void *filter, uint64_t digest) {
  runs_[filter].push_back(digest);
}

bool FilterRuns::runs_agree() const {
  for (const auto &item : runs_) {
    const std::vector<uint64_t> &digests = item.second;
    if (std::adjacent_find(digests.begin(), digests.end(), std::not_equal_to<>()) != digests.end())
      return false;
  }
  return true;
}

void check_page_to_place(QPDF &target, QPDFObjectHandle page) {
  // qpdf would take the empty remains of a page whose document is gone for
  // a direct page and put them into the tree.
  if (page.getTypeCode() == ::ot_destroyed)
    raise_deleted_object_error(std::string("the page belongs to ") + kClosedOrDeletedPdf);
  if (!page.isIndirect()) {
    check_not_foreign(&target, page);
    check_store_depth(&target, page);
  }
  take_nesting_bound(&target, page);
}

void FilterRuns::require_runs_agree() const {
  if (!runs_agree())
    raise_python(module_exceptions().PdfError.ptr(),
                 "a content token filter wrote other tokens in one pass of the linearized save "
                 "than in another, so the file written does not hold together: a filter must "
                 "write the same tokens each time it runs (or save without linearize)");
}

uint64_t page_index(QPDF &owner, QPDFObjectHandle page) {
  if (page.getOwningQPDF() != &owner)
    throw nb::value_error("Page is not in this Pdf");
  require_page_tree_for_look_up(owner);
  int index = 0;
  try {
    index = owner.findPage(page);
  } catch (const QPDFExc &) {
    throw nb::value_error("Page is not consistently registered with Pdf");
  }
  note_page_positions_laid_out(owner);
  if (index < 0)
    throw std::logic_error("Page index is negative");
  return static_cast<uint64_t>(index);
}

void init_page(nb::module_ &m) {
  nb::class_<Page, QPDFObjectHelper> cls(m, "Page", nb::type_slots(gc_slots));
  cls.def("__init__",
          [](Page *self, Handle &obj) {
            OwnerGuard guard(nested, obj);
            new (self) Page(obj);
          })
      .def("__init__",
           [](Page *self, Page &other) {
             OwnerGuard guard(nested, other);
             new (self) Page(other.getObjectHandle());
           })
      .def("__copy__",
           [](Page &page) {
             OwnerGuard guard(nested, page);
             return page.shallowCopyPage();
           })
      .def_prop_ro("_images",
                   [](Page &page) {
                     OwnerGuard guard(nested, page);
                     return ObjectMap(page.getImages());
                   })
      .def_prop_ro("form_xobjects", [](Page &page) {
        OwnerGuard guard(nested, page);
        return ObjectMap(page.getFormXObjects());
      });
  def_box<media_key>(cls, "mediabox");
  def_box<crop_key>(cls, "cropbox");
  def_box<art_key>(cls, "artbox");
  def_box<bleed_key>(cls, "bleedbox");
  def_box<trim_key>(cls, "trimbox");
  cls.def(
         "externalize_inline_images",
         [](Page &page, IndexArg<uint64_t> min_size, bool shallow) {
           OwnerGuard guard(nested, page);
           note_copies_below(registered_owner(page.getObjectHandle()), page.getObjectHandle());
           page.externalizeInlineImages(static_cast<size_t>(min_size.value), shallow);
         },
         nb::arg("min_size") = 0, nb::arg("shallow") = false)
      .def(
          "rotate",
          [](Page &page, IndexArg<int> angle, nb::args args, nb::object relative) {
            rotate_page(page, angle, args, std::move(relative));
          },
          nb::arg("angle"), nb::arg("args"), nb::kw_only(), nb::arg("relative").none() = false)
      .def_prop_rw("rotation", &page_rotation,
                   [](Page &page, IndexArg<int> angle) {
                     OwnerGuard guard(nested, page);
                     page.rotatePage(angle, false);
                   })
      .def_prop_ro("resources", &own_resources)
      .def("contents_coalesce",
           [](Page &page) {
             OwnerGuard guard(nested, page);
             coalesce_contents(page);
           })
      .def(
          "_contents_add",
          [](Page &page, Handle &contents, bool prepend) {
            OwnerGuard guard(nested, page, contents);
            // A stream of another document would make the page unsavable,
            // and dangle once that document is gone.
            check_not_foreign(registered_owner(page.getObjectHandle()), contents);
            page.addPageContents(contents, prepend);
          },
          nb::arg("contents"), nb::kw_only(), nb::arg("prepend") = false)
      .def("_contents_add", &add_contents_bytes, nb::arg("contents"), nb::kw_only(),
           nb::arg("prepend") = false)
      .def("remove_unreferenced_resources",
           [](Page &page) {
             OwnerGuard guard(nested, page);
             note_copies_below(registered_owner(page.getObjectHandle()), page.getObjectHandle());
             page.removeUnreferencedResources();
           })
      .def(
          "as_form_xobject",
          [](Page &page, bool handle_transformations) {
            OwnerGuard guard(nested, page);
            note_copies_below(registered_owner(page.getObjectHandle()), page.getObjectHandle());
            return form_xobject_of(page, handle_transformations);
          },
          nb::arg("handle_transformations") = true)
      .def(
          "calc_form_xobject_placement",
          [](Page &page, Handle &formx, Handle &name, const Rect &rect, bool invert_transformations,
             bool allow_shrink, bool allow_expand) {
            std::string content;
            {
              OwnerGuard guard(nested, page, formx, name);
              content = page.placeFormXObject(formx, name.getName(), rect, invert_transformations,
                                              allow_shrink, allow_expand);
            }
            return to_bytes(content);
          },
          nb::arg("formx"), nb::arg("name"), nb::arg("rect"), nb::kw_only(),
          nb::arg("invert_transformations") = true, nb::arg("allow_shrink") = true,
          nb::arg("allow_expand") = false)
      .def(
          "get_matrix_for_form_xobject_placement",
          [](Page &page, Handle &fo, const Rect &rect, bool invert_transformations,
             bool allow_shrink, bool allow_expand) {
            OwnerGuard guard(nested, page, fo);
            return page.getMatrixForFormXObjectPlacement(fo, rect, invert_transformations,
                                                         allow_shrink, allow_expand);
          },
          nb::arg("fo"), nb::arg("rect"), nb::kw_only(), nb::arg("invert_transformations") = true,
          nb::arg("allow_shrink") = true, nb::arg("allow_expand") = false)
      .def(
          "get_matrix_for_transformations",
          [](Page &page, bool invert) {
            OwnerGuard guard(nested, page);
            return QPDFMatrix(page.getMatrixForTransformations(invert));
          },
          nb::arg("invert") = false)
      .def("flatten_rotation",
           [](Page &page) {
             OwnerGuard guard(nested, page);
             page.flattenRotation(nullptr);
           })
      .def(
          "copy_annotations",
          [](Page &page, Page &from_page, nb::object matrix) {
            QPDFMatrix cm = matrix.is_none() ? QPDFMatrix() : nb::cast<QPDFMatrix>(matrix);
            OwnerGuard guard(nested, page, from_page);
            page.copyAnnotations(from_page, cm, nullptr, nullptr);
          },
          nb::arg("from_page"), nb::arg("matrix").none() = nb::none())
      .def("get_resources",
           [](Page &page) {
             OwnerGuard guard(nested, page);
             Handle resources = page.getAttribute("/Resources", false);
             return resources.isDictionary() ? resources : Handle::newNull();
           })
      .def(
          "_get_inherited",
          [](Page &page, const std::string &key) {
            OwnerGuard guard(nested, page);
            return page.getAttribute(key, false);
          },
          nb::arg("key"))
      .def_prop_ro("_images_recursive", &images_recursive)
      .def("get_filtered_contents", &filtered_contents, nb::arg("tf"))
      .def("add_content_token_filter", &add_token_filter, nb::arg("tf"))
      .def(
          "parse_contents",
          [](Page &page, Callbacks &stream_parser) {
            OwnerGuard guard(nested, page);
            page.parseContents(&stream_parser);
          },
          nb::arg("stream_parser"))
      .def("__getattr__",
           [](Page &page, nb::str name) { return nb::getattr(page_object(page), name); })
      .def(
          "__setattr__",
          [](PageRef self, nb::str name, nb::object value) {
            if (class_has(self.h, name))
              builtin_object().attr("__setattr__")(self.h, name, value);
            else
              nb::setattr(page_object(*self.p), name, value);
          },
          nb::arg("name"), nb::arg("value").none())
      .def("__delattr__",
           [](PageRef self, nb::str name) {
             if (class_has(self.h, name))
               builtin_object().attr("__delattr__")(self.h, name);
             else
               nb::delattr(page_object(*self.p), name);
           })
      .def(
          "__getitem__",
          [](Page &page, nb::object key) { return nb::object(page_object(page)[key]); },
          nb::arg().none())
      .def(
          "__setitem__",
          [](Page &page, nb::object key, nb::object value) { page_object(page)[key] = value; },
          nb::arg().none(), nb::arg().none())
      .def(
          "__delitem__",
          [](Page &page, nb::object key) {
            if (PyObject_DelItem(page_object(page).ptr(), key.ptr()) != 0)
              throw nb::python_error();
          },
          nb::arg().none())
      .def(
          "__contains__",
          [](Page &page, nb::object key) {
            int found = PySequence_Contains(page_object(page).ptr(), key.ptr());
            if (found < 0)
              throw nb::python_error();
            return found != 0;
          },
          nb::arg().none())
      .def(
          "get",
          [](Page &page, nb::object key, nb::object default_) -> nb::object {
            PyObject *item = PyObject_GetItem(page_object(page).ptr(), key.ptr());
            if (item)
              return nb::steal(item);
            if (!PyErr_ExceptionMatches(PyExc_KeyError))
              throw nb::python_error();
            PyErr_Clear();
            return default_;
          },
          nb::arg("key").none(), nb::arg("default").none() = nb::none())
      .def_prop_ro("index",
                   [](Page &page) {
                     OwnerGuard guard(nested, page);
                     return page_index(attached_owner(page), page.getObjectHandle());
                   })
      .def_prop_ro("label", &page_label);

  cls.attr("__hash__") = nb::none();
}
