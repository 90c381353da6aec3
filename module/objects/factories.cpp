/*
 * Builds the Python classes Name, String, Array, Dictionary, Stream and their like, which act as
 * factories and as isinstance targets but are not the types of the values they make. Calling one
 * runs a make function as its __new__, which checks the argument, creates a qpdf handle and passes
 * it through handle_to_python, or returns an object that already fits. A metaclass answers
 * isinstance by comparing PDF type codes, with the help of a table that init_object_types fills as
 * it creates each class.
 */
#include <nanobind/stl/string.h>

#include "factories.h"

#include <array>

#include "conversion.h"
#include "errors.h"
#include "index_arg.h"
#include "owner_guard.h"
#include "ownership.h"
#include "primitives.h"

namespace {

using Handle = QPDFObjectHandle;

// The factory class of each type code.
std::array<PyObject *, 16> factory_table{};

[[noreturn]] void raise_attribute(const std::string &text) {
  raise_python(PyExc_AttributeError, text);
}

// Decides isinstance(instance, cls) by the PDF type of the instance. Values that are not bound
// objects are refused at once, so a plain Python 5 is not an Integer here.
bool instance_check(nb::handle cls, nb::handle instance) {
  auto *h = bound_value<Handle>(instance);
  if (!h)
    return false;
  int code = static_cast<int>(h->getTypeCode());
  // A class found in the table is settled by its slot alone. Empty slots are null and match no
  // class. Other classes, such as a Python subclass of a factory, fall through to the object_type
  // attribute that they carry or inherit.
  for (PyObject *slot : factory_table)
    if (slot == cls.ptr())
      return code >= 0 && code < 16 && factory_table[static_cast<size_t>(code)] == cls.ptr();
  try {
    nb::object value = cls.attr("object_type").attr("value");
    return nb::cast<int>(value) == code;
  } catch (nb::python_error &e) {
    // A class without object_type simply has no instances; other Python errors are passed on.
    if (e.matches(PyExc_AttributeError))
      return false;
    throw;
  }
}

nb::object make_name(nb::handle, nb::handle name) {
  if (PyBytes_Check(name.ptr()))
    throw nb::type_error("Name should be str");
  // An existing Name comes back as the same Python object, not a copy. make_integer, make_boolean
  // and make_real do likewise for their own types.
  if (auto *h = bound_value<Handle>(name))
    if (h->isName())
      return nb::borrow(name);
  if (!PyUnicode_Check(name.ptr()))
    throw nb::type_error("Name should be str");
  std::string text = str_or_bytes_to_string(name);
  if (text.empty() || text[0] != '/')
    throw nb::value_error("Name objects must begin with '/'");
  return handle_to_python(Handle::newName(text));
}

nb::object make_string(nb::handle, nb::handle s) {
  PyObject *o = s.ptr();
  // Binary input keeps its bytes unchanged, while str goes to newUnicodeString, which chooses the
  // PDF encoding. The size is passed explicitly below because the bytes may contain zeros.
  if (PyBytes_Check(o) || PyByteArray_Check(o) || PyMemoryView_Check(o)) {
    nb::object b = nb::steal(PyBytes_FromObject(o));
    if (!b.is_valid())
      throw nb::python_error();
    return handle_to_python(Handle::newString(
        std::string(PyBytes_AsString(b.ptr()), static_cast<size_t>(PyBytes_Size(b.ptr())))));
  }
  if (!PyUnicode_Check(o))
    throw nb::type_error("String should be a str or bytes");
  return handle_to_python(Handle::newUnicodeString(str_or_bytes_to_string(s)));
}

nb::object make_array(nb::handle, nb::handle a, nb::handle rectangle, nb::handle matrix) {
  // Strings are iterable, so without this early test "abc" would reach array_builder as three
  // elements.
  if (PyUnicode_Check(a.ptr()) || PyBytes_Check(a.ptr()))
    throw nb::type_error("Strings cannot be converted to arrays of chars");
  if (a.is_none())
    return handle_to_python(Handle::newArray());
  // Either class may be None when the module did not have it at start-up; it is then skipped.
  // PyObject_IsInstance returns -1 with an error set, so that is told apart from a plain no.
  for (nb::handle cls : {rectangle, matrix}) {
    if (!cls.is_valid() || cls.is_none())
      continue;
    int r = PyObject_IsInstance(a.ptr(), cls.ptr());
    if (r < 0)
      throw nb::python_error();
    if (r)
      return a.attr("as_array")();
  }
  if (auto *h = bound_value<Handle>(a))
    if (h->isArray())
      return a.attr("__copy__")();
  if (!is_iterable(a))
    throw nb::type_error("Array must be constructed from an iterable of objects");
  std::vector<Handle> items;
  // Both forms of a failed cast become one TypeError. Other Python errors, for example one raised
  // by the iterable itself, pass through unchanged.
  try {
    items = array_builder(a);
  } catch (nb::cast_error &) {
    throw nb::type_error("Array must be constructed from an iterable of objects");
  } catch (cast_failure &) {
    throw nb::type_error("Array must be constructed from an iterable of objects");
  }
  return handle_to_python(new_array_checked(items));
}

nb::object make_dictionary(nb::handle, nb::handle d, nb::kwargs kwargs) {
  if (kwargs.size() > 0) {
    // Anything but None conflicts with keywords, even an empty dict.
    if (!d.is_none())
      throw nb::value_error("Cannot use both a mapping object and keyword args");
    // Keywords cannot contain a slash in ordinary syntax, so it is added here: Dictionary(Type=x)
    // stores the key /Type.
    nb::dict items;
    for (auto [k, v] : kwargs)
      items[nb::str(("/" + nb::cast<std::string>(k)).c_str())] = v;
    return handle_to_python(new_dictionary_checked(dict_builder(items)));
  }
  if (auto *h = bound_value<Handle>(d))
    if (h->isDictionary())
      return d.attr("__copy__")();
  // Every false value gives an empty dictionary: None and {}, but also 0 or an empty str. A result
  // of -1 means that the truth test itself raised.
  int truth = PyObject_IsTrue(d.ptr());
  if (truth < 0)
    throw nb::python_error();
  if (!truth)
    return handle_to_python(Handle::newDictionary());
  if (!PyDict_Check(d.ptr())) {
    if (nb::hasattr(d, "keys"))
      throw nb::type_error(
          "Dictionary must be constructed from a dict with '/'-prefixed string keys");
    raise_attribute("object has no attribute 'keys'");
  }
  // The keys are checked in a pass of their own, so that a bad one is reported before dict_builder
  // handles any value.
  for (auto [k, v] : nb::borrow<nb::dict>(d)) {
    (void)v;
    if (!PyUnicode_Check(k.ptr()))
      raise_cast_error_text("bad cast");
    std::string key = str_or_bytes_to_string(k);
    if (key.empty() || key[0] != '/')
      throw nb::key_error("Dictionary created from strings must begin with '/'");
  }
  return handle_to_python(new_dictionary_checked(dict_builder(d)));
}

nb::object make_stream(nb::handle, nb::handle owner, nb::handle data, nb::handle d,
                       nb::kwargs kwargs, nb::handle dictionary_class) {
  if (data.is_none())
    throw nb::type_error("Must make Stream from binary data");
  nb::object dict;
  // The Dictionary class does the work, so its rules apply here too, including the refusal of d
  // together with keywords. It can run Python code and therefore comes before the lock is taken.
  if (!d.is_none() || kwargs.size() > 0)
    dict = dictionary_class(d, **kwargs);
  QPDF *owner_pdf = bound_value<QPDF>(owner);
  if (owner_pdf == nullptr)
    raise_cast_error_text("bad cast");
  QPDF &pdf = *owner_pdf;
  // Declared outside the block so that the handle outlives the lock; the conversion to Python
  // below locks the document for itself.
  Handle stream;
  {
    SingleOwnerLock lock;
    lock.acquire(&pdf, true);
    // The check precedes newStream, so a dictionary that is refused leaves no unused stream in the
    // document.
    if (dict.is_valid())
      check_not_foreign(&pdf, nb::cast<Handle &>(dict));
    stream = Handle::newStream(&pdf, str_or_bytes_to_string(data));
  }
  nb::object result = handle_to_python(stream);
  // Assigned through the Python attribute once the lock is released. Without a dictionary the
  // stream keeps the one it was created with.
  if (dict.is_valid())
    result.attr("stream_dict") = dict;
  return result;
}

nb::object make_integer(nb::handle, nb::handle val) {
  if (auto *h = bound_value<Handle>(val))
    if (h->isInteger())
      return nb::borrow(val);
  PyObject *index = nullptr;
  // A Python bool is an int as well, so True gives 1. Other types need __index__, which float and
  // str lack; if it raises, its error is replaced by the TypeError below.
  if (PyLong_Check(val.ptr())) {
    index = Py_NewRef(val.ptr());
  } else if (PyIndex_Check(val.ptr())) {
    index = PyNumber_Index(val.ptr());
    if (!index)
      PyErr_Clear();
  }
  if (!index)
    throw nb::type_error("Integer requires an integer value");
  nb::object i = nb::steal(index);
  int overflow = 0;
  long long value = PyLong_AsLongLongAndOverflow(i.ptr(), &overflow);
  // An int such as 2**63 raises OverflowError, but a value that came from __index__ is reported as
  // the wrong type.
  if (overflow) {
    if (PyLong_Check(val.ptr()))
      raise_python(PyExc_OverflowError, "value is out of range for a 64-bit PDF integer");
    throw nb::type_error("Integer requires an integer value");
  }
  // -1 is also a valid result, so the error flag has to be asked.
  if (value == -1 && PyErr_Occurred())
    throw nb::python_error();
  return handle_to_python(Handle::newInteger(value));
}

nb::object make_boolean(nb::handle, nb::handle val) {
  if (auto *h = bound_value<Handle>(val))
    if (h->isBool())
      return nb::borrow(val);
  // Identity is tested, not truth, so 1 and 0 are refused.
  if (val.ptr() != Py_True && val.ptr() != Py_False)
    throw nb::type_error("Boolean requires a boolean value");
  return handle_to_python(Handle::newBool(val.ptr() == Py_True));
}

nb::object make_real(nb::handle, nb::handle val, int places) {
  if (auto *h = bound_value<Handle>(val))
    if (h->isReal())
      return nb::borrow(val);
  // places limits the decimals of a float, and trailing zeros are trimmed: 1.5 with 6 places is
  // written 1.5. Other values are taken by their str() text and ignore places, so Decimal("1.50")
  // keeps its last zero.
  if (PyFloat_Check(val.ptr()))
    return handle_to_python(Handle::newReal(PyFloat_AsDouble(val.ptr()), places, true));
  return handle_to_python(Handle::newReal(nb::cast<std::string>(nb::str(val))));
}

nb::object random_name(nb::handle, IndexArg<int> length, const std::string &prefix) {
  // The length counts random bytes, not characters: the default of 16 gives a token of 22
  // characters. The prefix goes between the slash and the token.
  nb::object token = nb::module_::import_("secrets").attr("token_urlsafe")(length.value);
  return handle_to_python(Handle::newName("/" + prefix + nb::cast<std::string>(token)));
}

} // namespace

// ObjectType must already be in the module, or the lookup raises. Rectangle and Matrix must be
// there too if Array is to accept them, since they are looked up once, here.
void init_object_types(nb::module_ &m) {
  nb::module_ builtins = nb::module_::import_("builtins");
  nb::object type = builtins.attr("type");
  nb::object staticmethod = builtins.attr("staticmethod");
  nb::object classmethod = builtins.attr("classmethod");
  nb::object object_type = m.attr("ObjectType");
  nb::object rectangle = nb::getattr(m, "Rectangle", nb::none());
  nb::object matrix = nb::getattr(m, "Matrix", nb::none());

  nb::dict meta_ns;
  // Python looks for __instancecheck__ on the type of the class, so it has to sit on a metaclass.
  meta_ns["__instancecheck__"] =
      nb::cpp_function(&instance_check, nb::arg("instance").none(), nb::is_method());
  nb::object object_meta = type("_ObjectMeta", nb::make_tuple(type), meta_ns);

  nb::dict name_ns;
  // Python calls this after the normal lookup fails, so Name.random is still the method while
  // Name.Foo gives /Foo. Underscore names raise AttributeError, which keeps probes for special
  // attributes from receiving a PDF name.
  name_ns["__getattr__"] = nb::cpp_function(
      [](nb::handle, const std::string &attr) {
        if (!attr.empty() && attr[0] == '_')
          raise_attribute(attr);
        return handle_to_python(Handle::newName("/" + attr));
      },
      nb::arg("attr"), nb::is_method());
  name_ns["__setattr__"] = nb::cpp_function(
      [](nb::handle cls, const std::string &name, nb::handle value) {
        if ((!name.empty() && name[0] == '_') || name == "object_type") {
          // Calls the setter of type directly; a plain setattr on cls would come back to this
          // function.
          nb::module_::import_("builtins")
              .attr("type")
              .attr("__setattr__")(cls, nb::str(name.c_str()), value);
          return;
        }
        raise_attribute(
            "Attributes may not be set on vexopdf.Name. Perhaps you meant to modify a "
            "Dictionary rather than a Name?");
      },
      nb::arg("name"), nb::arg("value").none(), nb::is_method());
  name_ns["__getitem__"] = nb::cpp_function(
      [](nb::handle, nb::handle item) {
        // Subscripting raises in every case; the text only fills in the hint. Name["/Foo"]
        // suggests Name.Foo, and an item that is not a str leaves the text empty.
        std::string text;
        if (PyUnicode_Check(item.ptr())) {
          text = str_or_bytes_to_string(item);
          if (!text.empty() && text[0] == '/')
            text.erase(0, 1);
        }
        throw nb::type_error(("vexopdf.Name is not subscriptable. You probably meant:\n"
                              "    vexopdf.Name." +
                              text + "\nor\n    vexopdf.Name('/" + text + "')\n")
                                 .c_str());
      },
      nb::arg("item").none(), nb::is_method());
  nb::object name_meta = type("_NameObjectMeta", nb::make_tuple(object_meta), name_ns);

  auto make_class = [&](const char *name, nb::handle meta, const char *member, nb::object factory,
                        nb::object random) {
    nb::dict ns;
    nb::object member_value = object_type.attr(member);
    ns["object_type"] = member_value;
    ns["__module__"] = "vexopdf._core";
    ns["__qualname__"] = name;
    // type() makes __new__ static by itself only for plain Python functions, so a bound C++
    // function has to be wrapped.
    ns["__new__"] = staticmethod(factory);
    if (random.is_valid())
      ns["random"] = classmethod(random);
    nb::object cls = meta(name, nb::make_tuple(builtins.attr("object")), ns);
    int code = nb::cast<int>(member_value.attr("value"));
    // The table holds bare pointers, so it takes a reference of its own that is not given back. A
    // code outside 0 to 15 gets no slot, and instance_check then relies on object_type.
    if (code >= 0 && code < 16)
      factory_table[static_cast<size_t>(code)] = cls.inc_ref().ptr();
    m.attr(name) = cls;
    return cls;
  };

  make_class("Name", name_meta, "name_",
             nb::cpp_function(&make_name, nb::arg("cls"), nb::arg("name").none()),
             nb::cpp_function(&random_name, nb::arg("cls"), nb::arg("len_") = IndexArg<int>{16},
                              nb::arg("prefix") = std::string()));
  make_class("Operator", object_meta, "operator",
             nb::cpp_function(
                 [](nb::handle, nb::handle name) {
                   return handle_to_python(Handle::newOperator(str_or_bytes_to_string(name)));
                 },
                 nb::arg("cls"), nb::arg("name").none()),
             nb::object());
  make_class("String", object_meta, "string",
             nb::cpp_function(&make_string, nb::arg("cls"), nb::arg("s").none()), nb::object());
  make_class("Array", object_meta, "array",
             nb::cpp_function(
                 [rectangle, matrix](nb::handle cls, nb::handle a) {
                   return make_array(cls, a, rectangle, matrix);
                 },
                 nb::arg("cls"), nb::arg("a").none() = nb::none()),
             nb::object());
  // Kept because the Stream factory captures this class to build its dictionary argument, so
  // Dictionary has to be created first.
  nb::object dictionary =
      make_class("Dictionary", object_meta, "dictionary",
                 nb::cpp_function(&make_dictionary, nb::arg("cls"),
                                  nb::arg("d").none() = nb::none(), nb::arg("kwargs")),
                 nb::object());
  make_class("Stream", object_meta, "stream",
             nb::cpp_function(
                 [dictionary](nb::handle cls, nb::handle owner, nb::handle data, nb::handle d,
                              nb::kwargs kwargs) {
                   return make_stream(cls, owner, data, d, kwargs, dictionary);
                 },
                 nb::arg("cls"), nb::arg("owner").none(), nb::arg("data").none() = nb::none(),
                 nb::arg("d").none() = nb::none(), nb::arg("kwargs")),
             nb::object());
  make_class("Integer", object_meta, "integer",
             nb::cpp_function(&make_integer, nb::arg("cls"), nb::arg("val").none()), nb::object());
  make_class("Boolean", object_meta, "boolean",
             nb::cpp_function(&make_boolean, nb::arg("cls"), nb::arg("val").none()), nb::object());
  make_class(
      "Real", object_meta, "real",
      nb::cpp_function([](nb::handle cls, nb::handle val,
                          IndexArg<int> places) { return make_real(cls, val, places.value); },
                       nb::arg("cls"), nb::arg("val").none(), nb::arg("places") = IndexArg<int>{6}),
      nb::object());
}
