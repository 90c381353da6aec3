/*
 * Converts between the flat run of operands and operators in a content stream and the instruction
 * objects Python sees. In parsing, InstructionGrouper collects operands until an operator arrives
 * and then hands over an instruction or, once BI, ID and EI have passed, an inline image;
 * OperandGrouper gathers these in a Python list. In writing, unparse_content_stream takes such
 * objects, or plain pairs, and joins their text with line feeds. Both directions work under the
 * locks of the documents that own the objects, held by OwnerGuard or HeldOwner.
 */
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "content_stream.h"

#include <optional>
#include <utility>

#include "conversion.h"
#include "locks.h"
#include "owner_guard.h"
#include "ownership.h"
#include "repr.h"

namespace {

using Handle = QPDFObjectHandle;
constexpr Nested own = Nested::own_owners_only;

// The first handle that belongs to a document, else the first one given;
// it stands for a record when the record is locked.
const Handle &owned_first(std::initializer_list<const Handle *> candidates,
                          const std::vector<Handle> &rest) {
  // The candidates are tried before the rest and must not be empty, since the first one is the
  // fallback. The result refers to one of the arguments and lives no longer than they do.
  for (const Handle *h : candidates)
    if (const_cast<Handle *>(h)->getOwningQPDF() != nullptr)
      return *h;
  for (const Handle &h : rest)
    if (const_cast<Handle &>(h).getOwningQPDF() != nullptr)
      return h;
  return **candidates.begin();
}

const Handle &lock_handle(const ContentStreamInstruction &ins) {
  return owned_first({&ins.op}, ins.operands);
}

const Handle &lock_handle(const ContentStreamInlineImage &image) {
  return owned_first({&image.resources, &image.image_data}, image.image_object);
}

Handle inline_image_operator() {
  // A made-up operator that stands for the whole BI, ID, EI sequence. append_pair compares against
  // the same text, so the two must change together.
  return Handle::newOperator("INLINE IMAGE");
}

nb::object make_pdf_inline_image(const ContentStreamInlineImage &image) {
  nb::module_ package = nb::module_::import_("vexopdf");
  nb::dict kwargs;
  kwargs["image_data"] = handle_to_python(image.image_data);
  kwargs["image_object"] = nb::cast(ObjectList(image.image_object));
  Handle resources = image.resources;
  // Resources may be an uninitialized handle, when none were known, or a PDF null, when the stream
  // has no such key; in both cases the argument is left out.
  if (resources && !resources.isNull())
    kwargs["resources"] = handle_to_python(resources);
  return package.attr("PdfInlineImage")(**kwargs);
}

nb::list inline_image_operands(const ContentStreamInlineImage &image) {
  nb::list out;
  out.append(make_pdf_inline_image(image));
  return out;
}

// Holds one lock key at a time while instructions are written, moving to
// the next owner's lock as the owners change.
class HeldOwner {
 public:
  void take(const Handle &h) {
    // A null key means there is no owner to lock. A lock already held is then kept, so ownerless
    // operands between those of one document don't cause it to be released and taken again.
    const void *key = lock_key(h);
    if (key == nullptr) {
      if (!held)
        QpdfRegistry::wait_out_teardown();
      return;
    }
    if (held && key == held_key)
      return;
    // The old lock is given up before the new one is awaited, so this object never holds one
    // owner's lock while waiting for another's.
    release();
    held.emplace();
    held_key = key;
    try {
      held->acquire(key, true);
    } catch (...) {
      // held and held_key are set before acquire() can fail. Left in place, they would make the
      // next take() of the same key return early without a lock.
      release();
      throw;
    }
  }
  void release() {
    held.reset();
    held_key = nullptr;
  }

 private:
  std::optional<SingleOwnerLock> held;
  const void *held_key = nullptr;
};

void append_unparsed(std::string &out, const Handle &h) {
  out += const_cast<Handle &>(h).unparse();
}

void append_inline_image(std::string &out, nb::handle image) {
  out += str_or_bytes_to_string(image.attr("unparse")());
}

void append_instruction(std::string &out, HeldOwner &owner, const ContentStreamInstruction &ins) {
  // One lock is taken for the whole instruction, chosen by the first handle that has an owner, the
  // operator being asked first.
  owner.take(lock_handle(ins));
  for (const Handle &operand : ins.operands) {
    append_unparsed(out, operand);
    out += ' ';
  }
  append_unparsed(out, ins.op);
}

void append_pair(std::string &out, HeldOwner &owner, nb::handle element, size_t n) {
  if (nb::len(element) != 2)
    throw nb::value_error(("Wrong number of operands at content stream instruction " +
                           std::to_string(n) + "; expected 2")
                              .c_str());
  // The operator is read before the operands, because it decides whether they are written one by
  // one or as a single inline image.
  nb::object op_item = element[nb::int_(1)];
  Handle op;
  if (PyUnicode_Check(op_item.ptr()) || PyBytes_Check(op_item.ptr())) {
    op = Handle::newOperator(str_or_bytes_to_string(op_item));
  } else {
    // Converted as a bound argument is: an int becomes an Integer and is
    // refused below, rather than failing the cast to the class itself.
    op = objecthandle_encode(op_item);
    if (!op.isOperator())
      throw nb::type_error(("At content stream instruction " + std::to_string(n) +
                            ", the operator is not of type vexopdf.Operator, bytes or str")
                               .c_str());
    owner.take(op);
  }
  nb::object operands = element[nb::int_(0)];
  if (op.getOperatorValue() == "INLINE IMAGE") {
    // For an inline image the first operand is the whole image, and the text comes from its own
    // unparse(), so neither operands nor operator are written separately.
    nb::object image = operands[nb::int_(0)];
    nb::object image_class = nb::module_::import_("vexopdf").attr("PdfInlineImage");
    if (!PyObject_IsInstance(image.ptr(), image_class.ptr()))
      throw nb::value_error(
          ("Expected PdfInlineImage as operand for instruction " + std::to_string(n)).c_str());
    append_inline_image(out, image);
    return;
  }
  for (nb::handle item : nb::iter(operands)) {
    Handle operand = objecthandle_encode(item);
    // The operands of a plain pair may belong to different documents, so the lock is chosen anew
    // for each one, after its conversion and before its text is read.
    owner.take(operand);
    append_unparsed(out, operand);
    out += ' ';
  }
  append_unparsed(out, op);
}

// An IndexError also ends Python's iteration by index, so a record can be unpacked into operands
// and operator.
[[noreturn]] void invalid_index(int index) {
  throw nb::index_error(("Invalid index " + std::to_string(index)).c_str());
}

} // namespace

void validate_operands(Handle h) {
  // Operators are scalars but never operands.
  if (is_scalar_type(h) && !h.isOperator())
    return;
  // Containers are checked down to their innermost items, so [1 [2 3]] passes but an operator or a
  // stream at any depth raises TypeError. Indirect containers are refused because a content stream
  // has no way to write a reference.
  switch (h.getTypeCode()) {
    case ::ot_array:
      if (h.isIndirect())
        throw nb::type_error("Indirect arrays are not allowed in content stream instructions");
      for (auto &item : h.getArrayAsVector())
        validate_operands(item);
      return;
    case ::ot_dictionary:
      if (h.isIndirect())
        throw nb::type_error(
            "Indirect dictionaries are not allowed in content stream instructions");
      for (auto &entry : h.getDictAsMap())
        validate_operands(entry.second);
      return;
    default:
      throw nb::type_error(
          "Only scalar types, arrays, and dictionaries are allowed in content streams.");
  }
}

ContentStreamInstruction::ContentStreamInstruction(std::vector<Handle> operands_, Handle op_)
    : operands(std::move(operands_)), op(std::move(op_)) {
  // The checks use the members, since the parameters have been moved from by now. A record that
  // passes has a true operator and only operands that can be written.
  if (!op.isOperator())
    throw nb::type_error("operator parameter must be a vexopdf.Operator");
  for (auto &operand : operands)
    validate_operands(operand);
}

ContentStreamInlineImage::ContentStreamInlineImage(std::vector<Handle> image_object_,
                                                   Handle image_data_, Handle resources_)
    : image_object(std::move(image_object_)),
      image_data(std::move(image_data_)),
      resources(std::move(resources_)) {}

InstructionGrouper::InstructionGrouper(Handle resources_) : resources(std::move(resources_)) {}

// For "0 0 m" the two numbers are stored and m hands them over as one instruction. Every operator
// leaves the list empty, so operands never carry over to the next one.
void InstructionGrouper::handleObject(Handle obj) {
  if (!obj.isOperator()) {
    operands.push_back(obj);
    return;
  }
  const std::string op_text = obj.getOperatorValue();
  if (!accepts_operator(op_text)) {
    // The operands of a refused operator go with it; kept, they would be taken for operands of the
    // next accepted one.
    operands.clear();
    return;
  }
  if (op_text == "BI") {
    parsing_inline_image = true;
  } else if (parsing_inline_image) {
    if (op_text == "ID") {
      // The operands between BI and ID are the image's keys and values. They are copied because
      // the list is cleared below, which leaves the image data as the first operand when EI
      // arrives.
      inline_metadata = operands;
    } else if (op_text == "EI") {
      // at(0) throws std::out_of_range if EI comes without any data before it.
      ContentStreamInlineImage image(inline_metadata, operands.at(0), resources);
      handle_inline_image(std::move(image));
      inline_metadata.clear();
      parsing_inline_image = false;
    }
  } else {
    handle_instruction(operands, obj, op_text);
  }
  operands.clear();
}

void InstructionGrouper::handleEOF() {
  // Operands left over at the end had no operator after them. The text is only stored here, during
  // the parse; warn_if_unfinished issues the warning afterwards.
  if (!operands.empty())
    warning = "Unexpected end of stream";
}

void InstructionGrouper::warn_if_unfinished() const {
  // A nonzero result means that the warning filters turned the warning into an exception, which is
  // already set in Python and has to be passed on.
  if (!warning.empty() && PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0)
    throw nb::python_error();
}

Handle stream_resources(Handle &stream) {
  // For anything but a single stream, such as an array of streams, the result is an uninitialized
  // handle, and inline images are then made without resources.
  return stream.isStream() ? stream.getDict().getKey("/Resources") : Handle();
}

bool InstructionGrouper::accepts_operator(const std::string &) {
  return true;
}

OperandGrouper::OperandGrouper(const std::string &operators, Handle resources_)
    : InstructionGrouper(std::move(resources_)) {
  size_t start = 0;
  // Names are separated by single spaces: "re f" gives re and f. An empty string adds nothing, and
  // accepts_operator then lets everything through.
  while (start < operators.size()) {
    size_t space = operators.find(' ', start);
    if (space == std::string::npos) {
      whitelist.insert(operators.substr(start));
      break;
    }
    whitelist.insert(operators.substr(start, space - start));
    start = space + 1;
  }
}

bool OperandGrouper::accepts_operator(const std::string &op) {
  if (whitelist.empty())
    return true;
  // q and Q save and restore the graphics state and only make sense in pairs, so listing either
  // one keeps both: with the whitelist "Q", a q is accepted too.
  if (!op.empty() && (op[0] == 'q' || op[0] == 'Q'))
    return whitelist.count("q") != 0 || whitelist.count("Q") != 0;
  return whitelist.count(op) != 0;
}

void OperandGrouper::handle_instruction(std::vector<Handle> &ops, const Handle &op,
                                        const std::string &) {
  // The constructor checks the operands and raises TypeError for those not allowed. It is given a
  // copy, as the caller clears the list right after.
  ContentStreamInstruction ins(ops, op);
  instructions.append(nb::cast(std::move(ins)));
}

void OperandGrouper::handle_inline_image(ContentStreamInlineImage image) {
  instructions.append(nb::cast(std::move(image)));
}

void init_content_stream(nb::module_ &m) {
  // Object's members that group a parsed content stream into instructions.
  // Contents may be a direct array of other documents' streams: the guards
  // of the parses lock the documents nested in their argument too.
  constexpr Nested nested = Nested::with_nested_owners;
  // Adds to the class already bound for QPDFObjectHandle, so that binding has to be registered
  // before this function runs.
  auto object_class = nb::borrow<nb::class_<Handle>>(nb::type<Handle>());
  object_class.def("_parse_page_contents_grouped", [](Handle &self, const std::string &whitelist) {
    // The guard comes before getKey, so that the lookup of the resources is covered as well as the
    // parse.
    OwnerGuard guard(nested, self);
    OperandGrouper grouper(whitelist, self.getKey("/Resources"));
    self.parsePageContents(&grouper);
    return grouper.result();
  });
  object_class.def_static("_parse_stream_grouped",
                          [](Handle &stream, const std::string &whitelist) {
                            OwnerGuard guard(nested, stream);
                            OperandGrouper grouper(whitelist, stream_resources(stream));
                            Handle::parseContentStream(stream, &grouper);
                            grouper.warn_if_unfinished();
                            return grouper.result();
                          });

  nb::class_<ContentStreamInstruction>(m, "ContentStreamInstruction")
      .def("__init__",
           [](ContentStreamInstruction *self, const ContentStreamInstruction &other) {
             OwnerGuard guard(own, lock_handle(other));
             new (self) ContentStreamInstruction(other);
           })
      .def("__init__",
           [](ContentStreamInstruction *self, nb::iterable operands, Handle &op) {
             std::vector<Handle> items;
             // Iterating may run Python code of any kind, so all items are collected and converted
             // before the guard below is taken.
             for (nb::handle item : operands)
               items.push_back(objecthandle_encode(item));
             // Without operands an uninitialized handle takes the place of the first owner,
             // because owned_first needs at least one candidate.
             Handle first_owned = items.empty() ? Handle() : owned_first({&items[0]}, items);
             OwnerGuard guard(own, first_owned, op);
             new (self) ContentStreamInstruction(std::move(items), op);
           })
      .def_prop_ro("operator",
                   [](ContentStreamInstruction &ins) { return handle_to_python(ins.op); })
      .def_prop_ro("operands",
                   [](ContentStreamInstruction &ins) { return ObjectList(ins.operands); })
      .def("__getitem__",
           [](ContentStreamInstruction &ins, int index) -> nb::object {
             if (index == 0 || index == -2)
               return nb::cast(ObjectList(ins.operands));
             if (index == 1 || index == -1)
               return handle_to_python(ins.op);
             invalid_index(index);
           })
      .def("__len__", [](ContentStreamInstruction &) { return 2; })
      .def("__repr__", [](ContentStreamInstruction &ins) {
        OwnerGuard guard(own, lock_handle(ins));
        nb::str operands = nb::repr(nb::cast(ObjectList(ins.operands)));
        return "vexopdf.ContentStreamInstruction(" + std::string(operands.c_str()) + ", " +
               objecthandle_repr(ins.op) + ")";
      });

  nb::class_<ContentStreamInlineImage>(m, "ContentStreamInlineImage")
      .def("__init__",
           [](ContentStreamInlineImage *self, const ContentStreamInlineImage &other) {
             OwnerGuard guard(own, lock_handle(other));
             new (self) ContentStreamInlineImage(other);
           })
      .def("__init__",
           [](ContentStreamInlineImage *self, nb::object image) {
             auto image_object = nb::cast<ObjectList>(image.attr("_image_object"));
             auto data = nb::cast<Handle>(image.attr("_data"));
             // A Python inline image is taken over without resources, so images made from this
             // record later have none either.
             new (self) ContentStreamInlineImage(std::move(image_object), data, Handle());
           })
      .def_prop_ro("operator",
                   [](ContentStreamInlineImage &image) {
                     Handle op;
                     {
                       OwnerGuard guard(own, lock_handle(image));
                       op = inline_image_operator();
                     }
                     return handle_to_python(op);
                   })
      .def_prop_ro("operands",
                   [](ContentStreamInlineImage &image) {
                     OwnerGuard guard(own, lock_handle(image));
                     return inline_image_operands(image);
                   })
      .def("__getitem__",
           [](ContentStreamInlineImage &image, int index) -> nb::object {
             OwnerGuard guard(own, lock_handle(image));
             if (index == 0 || index == -2)
               return inline_image_operands(image);
             if (index == 1 || index == -1)
               return handle_to_python(inline_image_operator());
             invalid_index(index);
           })
      .def("__len__",
           [](ContentStreamInlineImage &image) {
             OwnerGuard guard(own, lock_handle(image));
             return 2;
           })
      .def_prop_ro("iimage",
                   [](ContentStreamInlineImage &image) {
                     OwnerGuard guard(own, lock_handle(image));
                     return make_pdf_inline_image(image);
                   })
      .def("__repr__", [](ContentStreamInlineImage &image) {
        OwnerGuard guard(own, lock_handle(image));
        nb::str text = nb::repr(make_pdf_inline_image(image));
        return "<vexopdf.ContentStreamInlineImage([" + std::string(text.c_str()) +
               "], vexopdf.Operator('INLINE IMAGE'))>";
      });
}

nb::bytes unparse_content_stream(nb::handle contents) {
  // A list or tuple cannot run Python code between its items, so the lock
  // may stay held from one instruction to the next.
  const bool keep_lock = PyList_Check(contents.ptr()) || PyTuple_Check(contents.ptr());
  HeldOwner owner;
  std::string out;
  size_t n = 0;
  bool first = true;
  for (nb::handle element : nb::iter(contents)) {
    // Line feeds go between instructions only: there is none after the last, and empty contents
    // give empty bytes.
    if (!first)
      out += '\n';
    first = false;
    if (nb::isinstance<ContentStreamInstruction>(element)) {
      append_instruction(out, owner, nb::cast<ContentStreamInstruction &>(element));
    } else if (nb::isinstance<ContentStreamInlineImage>(element)) {
      auto &image = nb::cast<ContentStreamInlineImage &>(element);
      // Locked before the image is built, since building it reads the image's handles.
      owner.take(lock_handle(image));
      append_inline_image(out, make_pdf_inline_image(image));
    } else {
      append_pair(out, owner, element, n);
      ++n;
    }
    // Fetching the next item from another kind of iterable, such as a generator, may run Python
    // code, so the lock is given up before each step.
    if (!keep_lock)
      owner.release();
  }
  return to_bytes(out);
}
