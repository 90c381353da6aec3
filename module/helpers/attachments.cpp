// AttachedFileSpec and AttachedFile over qpdf's file specification and
// embedded-file stream helpers. Metadata strings pass through unchanged.
#include "attachments.h"

#include <map>
#include <optional>

#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>

#include <qpdf/QPDFEFStreamObjectHelper.hh>

#include "conversion.h"
#include "owner_guard.h"
#include "ownership.h"
#include "primitives.h"

namespace {

using Handle = QPDFObjectHandle;
constexpr Nested own = Nested::own_owners_only;
const std::string relationship_key = "/AFRelationship";

int helper_traverse(PyObject *self, visitproc visit, void *arg) {
  Py_VISIT(Py_TYPE(self));
  return 0;
}

int helper_clear(PyObject *) {
  return 0;
}

PyType_Slot helper_slots[] = {
    {Py_tp_traverse, reinterpret_cast<void *>(helper_traverse)},
    {Py_tp_clear, reinterpret_cast<void *>(helper_clear)},
    {0, nullptr},
};

QPDFEFStreamObjectHelper file_of(QPDFFileSpecObjectHelper &spec, const std::string &key) {
  return QPDFEFStreamObjectHelper(spec.getEmbeddedFileStream(key));
}

} // namespace

QPDFFileSpecObjectHelper make_attached_file_spec(QPDF &q, nb::bytes data,
                                                 const std::string &description,
                                                 const std::string &filename,
                                                 const std::string &mime_type,
                                                 const std::string &creation_date,
                                                 const std::string &mod_date,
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
                                                         nb::type_slots(helper_slots))
      .def(
          "__init__",
          [](QPDFFileSpecObjectHelper *self, QPDF &q, nb::bytes data, const std::string &description,
             const std::string &filename, const std::string &mime_type,
             const std::string &creation_date, const std::string &mod_date,
             std::optional<Handle> relationship) {
            OwnerGuard guard(own, q, relationship);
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
            OwnerGuard guard(own, spec);
            return spec.getDescription();
          },
          [](QPDFFileSpecObjectHelper &spec, const std::string &value) {
            OwnerGuard guard(own, spec);
            spec.setDescription(value);
          })
      .def_prop_rw(
          "filename",
          [](QPDFFileSpecObjectHelper &spec) {
            OwnerGuard guard(own, spec);
            return spec.getFilename();
          },
          [](QPDFFileSpecObjectHelper &spec, const std::string &value) {
            OwnerGuard guard(own, spec);
            spec.setFilename(value, "");
          })
      .def("get_all_filenames",
           [](QPDFFileSpecObjectHelper &spec) {
             std::map<std::string, std::string> names;
             {
               OwnerGuard guard(own, spec);
               names = spec.getFilenames();
             }
             nb::dict out;
             for (auto &[key, name] : names)
               out[handle_to_python(Handle::newName(key))] = nb::bytes(name.data(), name.size());
             return out;
           })
      .def("get_file",
           [](QPDFFileSpecObjectHelper &spec) {
             OwnerGuard guard(own, spec);
             return file_of(spec, "");
           })
      .def("get_file",
           [](QPDFFileSpecObjectHelper &spec, Handle &name) {
             OwnerGuard guard(own, spec, name);
             if (!name.isName())
               throw nb::type_error("Argument must be a vexopdf.Name");
             return file_of(spec, name.getName());
           })
      .def_prop_rw(
          "relationship",
          [](QPDFFileSpecObjectHelper &spec) -> nb::object {
            Handle found;
            {
              OwnerGuard guard(own, spec);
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
            OwnerGuard guard(own, spec, value);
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
          OwnerGuard guard(own, spec);
          filename = spec.getFilename();
          description = spec.getDescription();
        }
        if (!filename.empty())
          return nb::str("<vexopdf._core.AttachedFileSpec for {!r}, description {!r}>")
              .attr("format")(filename, description);
        return nb::str("<vexopdf._core.AttachedFileSpec description {!r}>").attr("format")(description);
      });

  nb::class_<QPDFEFStreamObjectHelper, QPDFObjectHelper>(m, "AttachedFile", nb::type_slots(helper_slots))
      .def_prop_ro("size",
                   [](QPDFEFStreamObjectHelper &file) {
                     OwnerGuard guard(own, file);
                     return static_cast<uint64_t>(file.getSize());
                   })
      .def_prop_rw(
          "mime_type",
          [](QPDFEFStreamObjectHelper &file) {
            OwnerGuard guard(own, file);
            return file.getSubtype();
          },
          [](QPDFEFStreamObjectHelper &file, const std::string &value) {
            OwnerGuard guard(own, file);
            file.setSubtype(value);
          })
      .def_prop_ro("md5",
                   [](QPDFEFStreamObjectHelper &file) {
                     std::string sum;
                     {
                       OwnerGuard guard(own, file);
                       sum = file.getChecksum();
                     }
                     return nb::bytes(sum.data(), sum.size());
                   })
      .def_prop_rw(
          "_creation_date",
          [](QPDFEFStreamObjectHelper &file) {
            OwnerGuard guard(own, file);
            return file.getCreationDate();
          },
          [](QPDFEFStreamObjectHelper &file, const std::string &value) {
            OwnerGuard guard(own, file);
            file.setCreationDate(value);
          })
      .def_prop_rw(
          "_mod_date",
          [](QPDFEFStreamObjectHelper &file) {
            OwnerGuard guard(own, file);
            return file.getModDate();
          },
          [](QPDFEFStreamObjectHelper &file, const std::string &value) {
            OwnerGuard guard(own, file);
            file.setModDate(value);
          })
      .def("read_bytes", [](QPDFEFStreamObjectHelper &file) {
        OwnerGuard guard(own, file);
        Handle stream = file.getObjectHandle();
        auto data = get_stream_data_checked(stream, qpdf_dl_generalized);
        return nb::bytes(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
      });
}
