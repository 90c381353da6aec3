// AttachedFileSpec and AttachedFile over qpdf's file specification and
// embedded-file stream helpers. Metadata strings pass through unchanged.
#include "attachments.h"

#include <map>
#include <optional>

#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>

#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>

#include "conversion.h"
#include "owner_guard.h"
#include "ownership.h"
#include "primitives.h"
#include "stream_data.h"

namespace {

using Handle = QPDFObjectHandle;
constexpr Nested nested = Nested::with_nested_owners;
const std::string relationship_key = "/AFRelationship";

QPDFEFStreamObjectHelper file_of(QPDFFileSpecObjectHelper &spec, const std::string &key) {
  return QPDFEFStreamObjectHelper(spec.getEmbeddedFileStream(key));
}

// Keeps each attached file specification in the catalogue's /AF once.
void add_associated_file(QPDF &q, const Handle &spec) {
  Handle root = q.getRoot();
  Handle af = root.getKey("/AF");
  if (af.isNull()) {
    root.replaceKey("/AF", Handle::newArray(std::vector<Handle>{spec}));
  } else if (af.isArray()) {
    for (auto &item : af.aitems())
      if (item.isSameObjectAs(spec))
        return;
    af.appendItem(spec);
  }
}

void remove_associated_file(QPDF &q, const Handle &spec) {
  Handle root = q.getRoot();
  Handle af = root.getKey("/AF");
  if (!af.isArray())
    return;
  for (int i = af.getArrayNItems() - 1; i >= 0; --i)
    if (af.getArrayItem(i).isSameObjectAs(spec))
      af.eraseItem(i);
  if (af.getArrayNItems() == 0)
    root.removeKey("/AF");
}

void set_attachment(QPDFEmbeddedFileDocumentHelper &files, const std::string &name,
                    QPDFFileSpecObjectHelper &spec) {
  QPDF &q = files.getQPDF();
  SingleOwnerLock lock;
  lock.acquire(lock_key(q), true);
  auto old = files.getEmbeddedFile(name);
  if (old && !old->getObjectHandle().isSameObjectAs(spec.getObjectHandle()))
    remove_associated_file(q, old->getObjectHandle());
  files.replaceEmbeddedFile(name, spec);
  add_associated_file(q, spec.getObjectHandle());
}

nb::list attachment_names(QPDFEmbeddedFileDocumentHelper &files) {
  nb::list names;
  for (auto &entry : files.getEmbeddedFiles())
    names.append(nb::str(entry.first.c_str()));
  return names;
}

} // namespace

QPDFFileSpecObjectHelper make_attached_file_spec(
    QPDF &q, nb::bytes data, const std::string &description, const std::string &filename,
    const std::string &mime_type, const std::string &creation_date, const std::string &mod_date,
    QPDFObjectHandle relationship) {
  SingleOwnerLock lock;
  lock.acquire(lock_key(q), true);
  std::string content(data.c_str(), data.size());
  auto stream = QPDFEFStreamObjectHelper::createEFStream(q, content);
  auto spec = QPDFFileSpecObjectHelper::createFileSpec(q, filename, stream);
  if (!description.empty())
    spec.setDescription(description);
  if (!mime_type.empty())
    stream.setSubtype(mime_type);
  if (!creation_date.empty())
    stream.setCreationDate(creation_date);
  if (!mod_date.empty())
    stream.setModDate(mod_date);
  if (relationship.isName()) {
    Handle dict = spec.getObjectHandle();
    dict.replaceKey(relationship_key, adopt_for_insert(registered_owner(dict), relationship));
  }
  return spec;
}

void init_attachments(nb::module_ &m) {
  nb::class_<QPDFFileSpecObjectHelper, QPDFObjectHelper>(m, "AttachedFileSpec",
                                                         nb::type_slots(gc_slots))
      .def(
          "__init__",
          [](QPDFFileSpecObjectHelper *self, QPDF &q, nb::bytes data,
             const std::string &description, const std::string &filename,
             const std::string &mime_type, const std::string &creation_date,
             const std::string &mod_date, std::optional<Handle> relationship) {
            OwnerGuard guard(nested, q, own_key_only(relationship));
            Handle rel = relationship ? *relationship : Handle::newName("/Unspecified");
            new (self) QPDFFileSpecObjectHelper(make_attached_file_spec(
                q, data, description, filename, mime_type, creation_date, mod_date, rel));
          },
          nb::arg("q"), nb::arg("data"), nb::kw_only(), nb::arg("description") = "",
          nb::arg("filename") = "", nb::arg("mime_type") = "", nb::arg("creation_date") = "",
          nb::arg("mod_date") = "", nb::arg("relationship").none() = nb::none())
      .def_prop_rw(
          "description",
          [](QPDFFileSpecObjectHelper &spec) {
            OwnerGuard guard(nested, spec);
            return spec.getDescription();
          },
          [](QPDFFileSpecObjectHelper &spec, const std::string &value) {
            OwnerGuard guard(nested, spec);
            spec.setDescription(value);
          })
      .def_prop_rw(
          "filename",
          [](QPDFFileSpecObjectHelper &spec) {
            OwnerGuard guard(nested, spec);
            return spec.getFilename();
          },
          [](QPDFFileSpecObjectHelper &spec, const std::string &value) {
            OwnerGuard guard(nested, spec);
            spec.setFilename(value, "");
          })
      .def("get_all_filenames",
           [](QPDFFileSpecObjectHelper &spec) {
             std::map<std::string, std::string> names;
             {
               OwnerGuard guard(nested, spec);
               names = spec.getFilenames();
             }
             nb::dict out;
             for (auto &[key, name] : names)
               out[handle_to_python(Handle::newName(key))] = to_bytes(name);
             return out;
           })
      .def("get_file",
           [](QPDFFileSpecObjectHelper &spec) {
             OwnerGuard guard(nested, spec);
             return file_of(spec, "");
           })
      .def("get_file",
           [](QPDFFileSpecObjectHelper &spec, Handle &name) {
             OwnerGuard guard(nested, spec, name);
             if (!name.isName())
               throw nb::type_error("Argument must be a vexopdf.Name");
             return file_of(spec, name.getName());
           })
      .def_prop_rw(
          "relationship",
          [](QPDFFileSpecObjectHelper &spec) -> nb::object {
            Handle found;
            {
              OwnerGuard guard(nested, spec);
              Handle dict = spec.getObjectHandle();
              SingleOwnerLock lock;
              lock.acquire(lock_key(dict), true);
              try {
                found = object_get_key(dict, relationship_key);
              } catch (const std::exception &) {
                // An absent key reads as None.
                return nb::none();
              }
            }
            return handle_to_python(found);
          },
          [](QPDFFileSpecObjectHelper &spec, const EncodableHandle &value) {
            OwnerGuard guard(nested, spec, own_key_only(value));
            Handle dict = spec.getObjectHandle();
            const Handle &v = value.get();
            SingleOwnerLock lock;
            lock.acquire(lock_key(dict), true);
            if (v.isNull())
              object_del_key(dict, relationship_key);
            else
              object_set_key(dict, relationship_key, v);
          },
          nb::arg("value").none())
      .def("__repr__", [](QPDFFileSpecObjectHelper &spec) {
        std::string filename, description;
        {
          OwnerGuard guard(nested, spec);
          filename = spec.getFilename();
          description = spec.getDescription();
        }
        if (!filename.empty())
          return nb::str("<vexopdf._core.AttachedFileSpec for {!r}, description {!r}>")
              .attr("format")(filename, description);
        return nb::str("<vexopdf._core.AttachedFileSpec description {!r}>")
            .attr("format")(description);
      });

  nb::class_<QPDFEFStreamObjectHelper, QPDFObjectHelper>(m, "AttachedFile",
                                                         nb::type_slots(gc_slots))
      .def_prop_ro("size",
                   [](QPDFEFStreamObjectHelper &file) {
                     OwnerGuard guard(nested, file);
                     return static_cast<uint64_t>(file.getSize());
                   })
      .def_prop_rw(
          "mime_type",
          [](QPDFEFStreamObjectHelper &file) {
            OwnerGuard guard(nested, file);
            return file.getSubtype();
          },
          [](QPDFEFStreamObjectHelper &file, const std::string &value) {
            OwnerGuard guard(nested, file);
            file.setSubtype(value);
          })
      .def_prop_ro("md5",
                   [](QPDFEFStreamObjectHelper &file) {
                     std::string sum;
                     {
                       OwnerGuard guard(nested, file);
                       sum = file.getChecksum();
                     }
                     return to_bytes(sum);
                   })
      .def_prop_rw(
          "_creation_date",
          [](QPDFEFStreamObjectHelper &file) {
            OwnerGuard guard(nested, file);
            return file.getCreationDate();
          },
          [](QPDFEFStreamObjectHelper &file, const std::string &value) {
            OwnerGuard guard(nested, file);
            file.setCreationDate(value);
          })
      .def_prop_rw(
          "_mod_date",
          [](QPDFEFStreamObjectHelper &file) {
            OwnerGuard guard(nested, file);
            return file.getModDate();
          },
          [](QPDFEFStreamObjectHelper &file, const std::string &value) {
            OwnerGuard guard(nested, file);
            file.setModDate(value);
          })
      .def("read_bytes", [](QPDFEFStreamObjectHelper &file) {
        OwnerGuard guard(nested, file);
        Handle stream = file.getObjectHandle();
        auto data = get_stream_data_checked(stream, qpdf_dl_generalized);
        return to_bytes(*data);
      });

  nb::class_<QPDFEmbeddedFileDocumentHelper>(m, "Attachments")
      .def_prop_ro("_has_embedded_files",
                   [](QPDFEmbeddedFileDocumentHelper &files) {
                     OwnerGuard guard(nested, files);
                     return files.hasEmbeddedFiles();
                   })
      .def("__getitem__",
           [](QPDFEmbeddedFileDocumentHelper &files, const std::string &name) {
             OwnerGuard guard(nested, files);
             auto found = files.getEmbeddedFile(name);
             if (!found)
               throw nb::key_error(name.c_str());
             return QPDFFileSpecObjectHelper(*found);
           })
      .def("__setitem__",
           [](QPDFEmbeddedFileDocumentHelper &files, const std::string &name, nb::bytes data) {
             OwnerGuard guard(nested, files);
             auto spec = make_attached_file_spec(files.getQPDF(), data, "", name, "", "", "",
                                                 Handle::newName("/Unspecified"));
             set_attachment(files, name, spec);
           })
      .def("__setitem__",
           [](QPDFEmbeddedFileDocumentHelper &files, const std::string &name,
              QPDFFileSpecObjectHelper &spec) {
             OwnerGuard guard(nested, files, spec);
             if (spec.getFilename().empty())
               spec.setFilename(name, "");
             set_attachment(files, name, spec);
           })
      .def("__delitem__",
           [](QPDFEmbeddedFileDocumentHelper &files, const std::string &name) {
             OwnerGuard guard(nested, files);
             auto found = files.getEmbeddedFile(name);
             // A missing name is a KeyError, as the mapping protocol requires.
             if (!found)
               throw nb::key_error(name.c_str());
             remove_associated_file(files.getQPDF(), found->getObjectHandle());
             files.removeEmbeddedFile(name);
           })
      .def("__len__",
           [](QPDFEmbeddedFileDocumentHelper &files) {
             OwnerGuard guard(nested, files);
             return files.getEmbeddedFiles().size();
           })
      .def("__iter__",
           [](QPDFEmbeddedFileDocumentHelper &files) {
             OwnerGuard guard(nested, files);
             return nb::iter(attachment_names(files));
           })
      .def("__repr__", [](QPDFEmbeddedFileDocumentHelper &files) {
        OwnerGuard guard(nested, files);
        return nb::str("<vexopdf._core.Attachments: {}>").attr("format")(attachment_names(files));
      });

  // Pdf.attachments: a new mapping on every access, keeping its Pdf alive
  // since the helper refers to the document.
  nb::object pdf_type = nb::module_::import_("builtins").attr("getattr")(m, "Pdf");
  nb::object getter = nb::cpp_function(
      [](QPDF &q) {
        OwnerGuard guard(nested, q);
        return QPDFEmbeddedFileDocumentHelper(q);
      },
      nb::keep_alive<0, 1>());
  nb::setattr(pdf_type, "attachments", nb::module_::import_("builtins").attr("property")(getter));
}