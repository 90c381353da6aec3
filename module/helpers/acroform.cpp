// AcroFormField over qpdf's form-field helper, FormFieldFlag, and AcroForm
// over qpdf's interactive-form document helper.
#include "acroform.h"

#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <qpdf/DLL.h>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFMatrix.hh>

#include "conversion.h"
#include "errors.h"
#include "owner_guard.h"
#include "ownership.h"
#include "page_tree.h"
#include "stream_data.h"

// Optional documents and forms (None gives a null pointer) lock nothing
// when absent. Declared at global scope, where QPDF itself is declared, so
// that the guard's calls find them by argument lookup.
static const void *lock_key(const QPDF *q) {
  return q;
}
static const void *lock_key(const QPDFAcroFormDocumentHelper *form) {
  return form ? lock_key(*form) : nullptr;
}
template <class T>
static void add_nested_owners(std::vector<const void *> &, const T *) {}

namespace {

using Handle = QPDFObjectHandle;
using Field = QPDFFormFieldObjectHelper;
using Form = QPDFAcroFormDocumentHelper;
using Annot = QPDFAnnotationObjectHelper;
using Page = QPDFPageObjectHelper;
constexpr Nested nested = Nested::with_nested_owners;

// The fields named in a set of object identities, fetched from q in the
// set's order.
std::vector<Field> fields_of(QPDF &q, const std::set<QPDFObjGen> &ids) {
  std::vector<Field> out;
  out.reserve(ids.size());
  for (const QPDFObjGen &og : ids)
    out.emplace_back(q.getObjectByObjGen(og));
  return out;
}

// A value stored into a field follows the document's rules for every stored
// value: nothing of another document, direct parts adopted, nothing nested
// too deep below the field (which may itself be direct).
Handle stored_value(const Field &field, const Handle &value) {
  Handle dict = field.getObjectHandle();
  return adopt_for_insert(registered_owner(dict), dict, value);
}

// The same for a field that qpdf adds to the /Fields array of the catalog's
// /AcroForm; where there is none yet, qpdf makes one.
Handle stored_field(Form &form, const Handle &field) {
  QPDF &q = form.getQPDF();
  Handle root = q.getRoot();
  Handle acroform = root.getKey("/AcroForm");
  note_read_child(root, acroform);
  if (acroform.isDictionary()) {
    Handle fields = acroform.getKey("/Fields");
    note_read_child(acroform, fields);
    if (fields.isArray())
      return adopt_for_insert(&q, fields, field);
  }
  return adopt_for_placement(&q, field);
}

// Whether h belongs to a document other than q (an object of no document
// belongs to none).
bool of_other_document(const Handle &h, const QPDF *q) {
  const QPDF *owner = h.getOwningQPDF();
  return owner != nullptr && q != nullptr && owner != q;
}

void set_field_value(Field &field, const Handle &value, bool need_appearance) {
  OwnerGuard guard(nested, field, value);
  field.setV(stored_value(field, value), need_appearance);
}

void set_field_text(Field &field, const std::string &text, bool need_appearance) {
  OwnerGuard guard(nested, field);
  field.setV(text, need_appearance);
}

// qpdf makes the appearance stream in the field's document and stores it
// into the annotation, or writes into the annotation's own normal appearance
// stream (its /AP /N, or the stream of its state there) the field's text and
// the font of the field's document. A direct annotation may hold another
// document's objects there: qpdf would store this document's font into that
// document's stream.
void check_appearance_targets(Field &f, Annot &annot) {
  const QPDF *q = f.getObjectHandle().getOwningQPDF();
  if (of_other_document(annot.getObjectHandle(), q))
    raise_foreign_object_error(
        "generate_appearance: annot is an annotation of another vexopdf.Pdf than the field's");
  Handle appearances = annot.getAppearanceDictionary();
  Handle normal = appearances.isDictionary() ? appearances.getKey("/N") : Handle::newNull();
  for (const Handle &h : {appearances, normal, annot.getAppearanceStream("/N")})
    if (of_other_document(h, q))
      raise_foreign_object_error(
          "generate_appearance: the appearance of annot (its /AP or /AP /N) holds objects of "
          "another vexopdf.Pdf than the field's; qpdf would write the field's appearance and "
          "font into them");
}

void bind_flags(nb::module_ &m) {
  nb::enum_<pdf_form_field_flag_e>(m, "FormFieldFlag", nb::is_flag(), nb::is_arithmetic())
      .value("read_only", ff_all_read_only)
      .value("required", ff_all_required)
      .value("no_export", ff_all_no_export)
      .value("btn_no_toggle_off", ff_btn_no_toggle_off)
      .value("btn_radio", ff_btn_radio)
      .value("btn_pushbutton", ff_btn_pushbutton)
      .value("btn_radios_in_unison", ff_btn_radios_in_unison)
      .value("tx_multiline", ff_tx_multiline)
      .value("tx_password", ff_tx_password)
      .value("tx_file_select", ff_tx_file_select)
      .value("tx_do_not_spell_check", ff_tx_do_not_spell_check)
      .value("tx_do_not_scroll", ff_tx_do_not_scroll)
      .value("tx_comb", ff_tx_comb)
      .value("tx_rich_text", ff_tx_rich_text)
      .value("ch_combo", ff_ch_combo)
      .value("ch_edit", ff_ch_edit)
      .value("ch_sort", ff_ch_sort)
      .value("ch_multi_select", ff_ch_multi_select)
      .value("ch_do_not_spell_check", ff_ch_do_not_spell_check)
      .value("ch_commit_on_sel_change", ff_ch_commit_on_sel_change);
}

// A read-only property that returns what one call on the helper returns,
// made under the guard of the helper's document.
template <class Cls, class F>
void guarded_property(Cls &cls, const char *name, F call) {
  cls.def_prop_ro(name, [call](typename Cls::Type &helper) {
    OwnerGuard guard(nested, helper);
    return call(helper);
  });
}

// The same for calls that return an object handle.
template <class Cls, class F>
void guarded_object_property(Cls &cls, const char *name, F call) {
  cls.def_prop_ro(name, [call](typename Cls::Type &helper) {
    return handle_result([&] {
      OwnerGuard guard(nested, helper);
      return call(helper);
    });
  });
}

// A method that makes one call on the helper with the given arguments, under
// the guard of the helper's document and the arguments' owners.
template <class... Args, class Cls, class F, class... Extra>
void guarded_call(Cls &cls, const char *name, F call, const Extra &...extra) {
  cls.def(
      name,
      [call](typename Cls::Type &helper, Args... args) {
        OwnerGuard guard(nested, helper, args...);
        return call(helper, args...);
      },
      extra...);
}

void bind_field(nb::module_ &m) {
  nb::class_<Field, QPDFObjectHelper> cls(m, "AcroFormField", nb::type_slots(gc_slots));
  cls.def("__init__", [](Field *self, Handle &obj) {
    OwnerGuard guard(nested, obj);
    new (self) Field(obj);
  });
  guarded_property(cls, "is_null", [](Field &f) { return f.isNull(); });
  guarded_property(cls, "parent", [](Field &f) { return f.getParent(); });
  guarded_property(cls, "top_level_field", [](Field &f) { return f.getTopLevelField(); });
  guarded_property(cls, "field_type", [](Field &f) { return f.getFieldType(); });
  guarded_property(cls, "fully_qualified_name", [](Field &f) { return f.getFullyQualifiedName(); });
  guarded_property(cls, "partial_name", [](Field &f) { return f.getPartialName(); });
  guarded_property(cls, "alternate_name", [](Field &f) { return f.getAlternativeName(); });
  guarded_property(cls, "mapping_name", [](Field &f) { return f.getMappingName(); });
  guarded_object_property(cls, "default_value", [](Field &f) { return f.getDefaultValue(); });
  guarded_property(cls, "default_value_as_string",
                   [](Field &f) { return f.getDefaultValueAsString(); });
  guarded_property(cls, "default_appearance",
                   [](Field &f) { return to_bytes(f.getDefaultAppearance()); });
  guarded_object_property(cls, "default_resources",
                          [](Field &f) { return f.getDefaultResources(); });
  guarded_property(cls, "quadding", [](Field &f) { return f.getQuadding(); });
  guarded_property(cls, "flags", [](Field &f) { return f.getFlags(); });
  guarded_property(cls, "is_text", [](Field &f) { return f.isText(); });
  guarded_property(cls, "is_checkbox", [](Field &f) { return f.isCheckbox(); });
  // Checked means a check box whose value is a name other than /Off.
  guarded_property(cls, "is_checked", [](Field &f) {
    if (!f.isCheckbox())
      return false;
    Handle v = f.getValue();
    return v.isName() && v.getName() != "/Off";
  });
  guarded_property(cls, "is_radio_button", [](Field &f) { return f.isRadioButton(); });
  guarded_property(cls, "is_pushbutton", [](Field &f) { return f.isPushbutton(); });
  guarded_property(cls, "is_choice", [](Field &f) { return f.isChoice(); });
  guarded_property(cls, "choices", [](Field &f) { return f.getChoices(); });

  // The property setters always ask for appearances to be regenerated.
  cls.def_prop_rw(
         "value",
         [](Field &f) {
           return handle_result([&] {
             OwnerGuard guard(nested, f);
             return f.getValue();
           });
         },
         [](Field &f, Handle &value) { set_field_value(f, value, true); })
      .def_prop_rw(
          "value_as_string",
          [](Field &f) {
            OwnerGuard guard(nested, f);
            return f.getValueAsString();
          },
          [](Field &f, const std::string &text) { set_field_text(f, text, true); })
      .def(
          "get_inheritable_field_value",
          [](Field &f, const std::string &name) {
            return handle_result([&] {
              OwnerGuard guard(nested, f);
              return f.getInheritableFieldValue(name);
            });
          },
          nb::arg("name"))
      .def(
          "get_inheritable_field_value_as_string",
          [](Field &f, const std::string &name) {
            OwnerGuard guard(nested, f);
            return f.getInheritableFieldValueAsString(name);
          },
          nb::arg("name"))
      .def(
          "get_inheritable_field_value_as_name",
          [](Field &f, const std::string &name) {
            return handle_result([&] {
              OwnerGuard guard(nested, f);
              std::string found = f.getInheritableFieldValueAsName(name);
              // No such name reads as the empty name, never as None.
              return Handle::newName(found.empty() ? "/" : found);
            });
          },
          nb::arg("name"))
      .def(
          "set_value",
          [](Field &f, Handle &value, bool need_appearance) {
            set_field_value(f, value, need_appearance);
          },
          nb::arg("value"), nb::arg("need_appearance") = true)
      .def(
          "set_value",
          [](Field &f, const std::string &value, bool need_appearance) {
            set_field_text(f, value, need_appearance);
          },
          nb::arg("value"), nb::arg("need_appearance") = true)
      .def(
          "generate_appearance",
          [](Field &f, Annot &annot) {
            OwnerGuard guard(nested, f, annot);
            check_appearance_targets(f, annot);
            f.generateAppearance(annot);
          },
          nb::arg("annot"));
}

// qpdf reads the old annotations as objects of from_qpdf (of this form's
// document when it is None) and looks their fields up in from_acroform as
// that document's form. Anything else gives new annotations and fields made
// of another document's objects, and old field numbers of the wrong document.
void check_transform_sources(const Form &form, const Handle &old_annots, const QPDF *from_qpdf,
                             const Form *from_acroform) {
  const QPDF *source = from_qpdf ? from_qpdf : &form.getQPDF();
  if (from_acroform && &from_acroform->getQPDF() != source)
    throw nb::value_error(
        "transform_annotations: from_acroform must be the form of from_qpdf (of this form's "
        "document when from_qpdf is None)");
  auto elsewhere = [source](const Handle &h) { return of_other_document(h, source); };
  bool foreign = elsewhere(old_annots);
  if (!foreign && old_annots.isArray()) {
    for (const Handle &annot : old_annots.getArrayAsVector()) {
      if (elsewhere(annot)) {
        foreign = true;
        break;
      }
    }
  }
  if (foreign)
    raise_foreign_object_error(
        "transform_annotations: old_annots holds objects of another vexopdf.Pdf than from_qpdf "
        "(than this form's document when from_qpdf is None)");
}

// A set of object identities as a list of (number, generation) tuples.
nb::list objgen_list(const std::set<QPDFObjGen> &ids) {
  nb::list out;
  for (const QPDFObjGen &og : ids)
    out.append(nb::make_tuple(og.getObj(), og.getGen()));
  return out;
}

// qpdf removes fields by object number: an object of another document would
// remove whichever field of this document has the same numbers.
void check_removable(const Form &form, const Handle &h) {
  if (h.isDestroyed()) {
    raise_deleted_object_error(std::string("remove_fields was given an object of ") +
                               kClosedOrDeletedPdf);
  }
  if (of_other_document(h, &form.getQPDF()))
    raise_foreign_object_error(
        "remove_fields was given an object of another vexopdf.Pdf; only fields of this "
        "form's own document can be removed");
}

template <class Items>
void remove_fields(Form &form, const Items &items) {
  OwnerGuard guard(nested, form);
  std::set<QPDFObjGen> ids;
  for (const auto &item : items) {
    Handle h;
    if constexpr (std::is_same_v<typename Items::value_type, Handle>)
      h = item;
    else
      h = item.getObjectHandle();
    check_removable(form, h);
    ids.insert(h.getObjGen());
  }
  form.removeFormFields(ids);
}

// qpdf takes the receiving page to be one of this form's pages and the
// source form to be the form of the source page's document; given others, it
// writes this document's objects into another document's page, or copies the
// fields of a third document.
void check_copy_sources(const Form &form, const Page &to_page, const Page &from_page,
                        const Form &from_acroform) {
  if (of_other_document(to_page.getObjectHandle(), &form.getQPDF()))
    raise_foreign_object_error(
        "fix_copied_annotations: to_page is a page of another vexopdf.Pdf; it must be a page "
        "of this form's document");
  if (of_other_document(from_page.getObjectHandle(), &from_acroform.getQPDF()))
    throw nb::value_error(
        "fix_copied_annotations: from_acroform must be the form of from_page's document");
}

void raise_no_validate() {
  PyErr_SetString(PyExc_NotImplementedError,
                  "AcroForm.validate needs qpdf's form validation, which qpdf " QPDF_VERSION
                  " does not have");
  throw nb::python_error();
}

void bind_form(nb::module_ &m) {
  nb::class_<Form> cls(m, "AcroForm", nb::type_slots(gc_slots));
  // The helper refers to the document: the form keeps its Pdf alive.
  cls.def(
      "__init__",
      [](Form *self, QPDF &pdf) {
        OwnerGuard guard(nested, pdf);
        // The form lists the pages to find their widget annotations.
        require_page_tree_to_list(pdf);
        new (self) Form(pdf);
      },
      nb::keep_alive<1, 2>());
  guarded_property(cls, "exists", [](Form &form) { return form.hasAcroForm(); });
  guarded_property(cls, "fields", [](Form &form) { return form.getFormFields(); });
  cls.def_prop_rw(
         "needs_appearances",
         [](Form &form) {
           OwnerGuard guard(nested, form);
           return form.getNeedAppearances();
         },
         [](Form &form, bool value) {
           OwnerGuard guard(nested, form);
           form.setNeedAppearances(value);
         })
      .def(
          "validate",
          [](Form &form, bool repair) {
            OwnerGuard guard(nested, form);
#if ZORV_QPDF_FORM_VALIDATE
            form.validate(repair);
#else
            (void)repair;
            raise_no_validate();
#endif
          },
          nb::arg("repair") = true);
  guarded_call<>(cls, "invalidate_cache", [](Form &form) { form.invalidateCache(); });
  // A field is stored as assignment stores a value: another document's
  // object is refused, a free one is adopted.
  guarded_call<Field &>(
      cls, "add_field",
      [](Form &form, Field &field) {
        stored_field(form, field.getObjectHandle());
        form.addFormField(field);
      },
      nb::arg("field"));
  cls.def(
         "add_and_rename_fields",
         [](Form &form, const ObjectList &fields) {
           OwnerGuard guard(nested, form);
           for (const Handle &field : fields)
             stored_field(form, field);
           form.addAndRenameFormFields(ObjectList(fields));
         },
         nb::arg("fields"))
      .def(
          "remove_fields",
          [](Form &form, const std::vector<QPDFObjectHelper> &fields) {
            remove_fields(form, fields);
          },
          nb::arg("fields"))
      .def(
          "remove_fields",
          [](Form &form, const ObjectList &fields) { remove_fields(form, fields); },
          nb::arg("fields"))
      .def(
          "set_field_name",
          [](Form &form, Field &field, const std::string &name) {
            OwnerGuard guard(nested, form, field);
            // The form records the name under the field's numbers, which would
            // name one of its own fields.
            if (of_other_document(field.getObjectHandle(), &form.getQPDF()))
              raise_foreign_object_error(
                  "set_field_name: field is a field of another vexopdf.Pdf than the form's");
            form.setFormFieldName(field, name);
          },
          nb::arg("field"), nb::arg("name"))
      .def(
          "get_fields_with_qualified_name",
          [](Form &form, const std::string &name) {
            OwnerGuard guard(nested, form);
            return fields_of(form.getQPDF(), form.getFieldsWithQualifiedName(name));
          },
          nb::arg("name"));
  guarded_call<Field &>(
      cls, "get_annotations_for_field",
      [](Form &form, Field &field) { return form.getAnnotationsForField(field); },
      nb::arg("field"));
  guarded_call<Page>(
      cls, "get_widget_annotations_for_page",
      [](Form &form, Page page) { return form.getWidgetAnnotationsForPage(page); },
      nb::arg("page"));
  guarded_call<Page>(
      cls, "get_form_fields_for_page",
      [](Form &form, Page page) { return form.getFormFieldsForPage(page); }, nb::arg("page"));
  guarded_call<Annot &>(
      cls, "get_field_for_annotation",
      [](Form &form, Annot &annotation) { return form.getFieldForAnnotation(annotation); },
      nb::arg("annotation"));
  guarded_call<>(cls, "generate_appearances_if_needed",
                 [](Form &form) { form.generateAppearancesIfNeeded(); });
  guarded_call<>(cls, "disable_digital_signatures",
                 [](Form &form) { form.disableDigitalSignatures(); });
  cls.def(
         "fix_copied_annotations",
         [](Form &form, Page to_page, Page from_page, Form &from_acroform) {
           OwnerGuard guard(nested, form, to_page, from_page, from_acroform);
           check_copy_sources(form, to_page, from_page, from_acroform);
           take_nesting_bound(&form.getQPDF(), from_page.getObjectHandle());
           std::set<QPDFObjGen> added;
           form.fixCopiedAnnotations(to_page.getObjectHandle(), from_page.getObjectHandle(),
                                     from_acroform, &added);
           return fields_of(form.getQPDF(), added);
         },
         nb::arg("to_page"), nb::arg("from_page"), nb::arg("from_acroform"))
      .def(
          "transform_annotations",
          [](Form &form, Handle &old_annots, std::optional<QPDFMatrix> matrix, QPDF *from_qpdf,
             Form *from_acroform) {
            ObjectList new_annots;
            ObjectList new_fields;
            std::set<QPDFObjGen> old_fields;
            {
              OwnerGuard guard(nested, form, old_annots, from_qpdf, from_acroform);
              check_transform_sources(form, old_annots, from_qpdf, from_acroform);
              take_nesting_bound(&form.getQPDF(), from_qpdf);
              // Given this form's own document and no form, qpdf 12.2 reads
              // through a null form (a crash): the form is this one, as qpdf
              // takes it when no document is given.
              Form *source_form = from_acroform;
              if (!source_form && from_qpdf == &form.getQPDF())
                source_form = &form;
              form.transformAnnotations(old_annots, new_annots, new_fields, old_fields,
                                        matrix ? *matrix : QPDFMatrix(), from_qpdf, source_form);
            }
            nb::object annots = nb::cast(std::move(new_annots));
            nb::object fields = nb::cast(std::move(new_fields));
            return nb::make_tuple(annots, fields, objgen_list(old_fields));
          },
          nb::arg("old_annots"), nb::arg("matrix").none() = nb::none(),
          nb::arg("from_qpdf").none() = nb::none(), nb::arg("from_acroform").none() = nb::none());
}

} // namespace

void init_acroform(nb::module_ &m) {
  bind_flags(m);
  bind_field(m);
  bind_form(m);

  // Pdf.acroform: a new form on every access, keeping its Pdf alive.
  nb::object builtins = nb::module_::import_("builtins");
  nb::object getter = nb::cpp_function(
      [](QPDF &q) {
        OwnerGuard guard(nested, q);
        require_page_tree_to_list(q);
        return Form(q);
      },
      nb::keep_alive<0, 1>());
  nb::setattr(builtins.attr("getattr")(m, "Pdf"), "acroform", builtins.attr("property")(getter));
}
