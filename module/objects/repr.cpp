/*
 * Builds the repr text by walking a PDF object recursively. objecthandle_repr takes the guard,
 * writes a lone scalar or operator directly and sends the rest to repr_inner, which appends to one
 * string while a shared ReprState carries the mode and the objects met so far. Strings, names and
 * keys go out through append_text. A walked object is put in angle brackets when the walk has
 * cleared `pure` or when it is neither dictionary nor array.
 */
#include <nanobind/stl/string.h>

#include "repr.h"

#include <set>

#include "conversion.h"
#include "owner_guard.h"
#include "settings.h"

namespace {

// One per objecthandle_repr call, passed by reference down the whole walk. `pure` only goes from
// true to false, and `seen` is not undone on the way back up, so an indirect container shared by
// two siblings is expanded no more than once.
struct ReprState {
  bool pure = true;
  unsigned count = 0;
  std::set<QPDFObjGen> seen;
  bool explicit_mode = false;
};

// Length of the well-formed UTF-8 sequence at text[i], 0 when none starts
// there (the same bytes Python's strict decoder refuses).
size_t utf8_sequence_length(const std::string &text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80)
    return 1;
  size_t n;
  unsigned char low = 0x80, high = 0xBF; // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0)
      low = 0xA0; // overlong
    else if (b == 0xED)
      high = 0x9F; // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0)
      low = 0x90; // overlong
    else if (b == 0xF4)
      high = 0x8F; // above U+10FFFF
  } else {
    return 0;
  }
  // The length test must come first, as it keeps the reads after it inside the text. E2 82 AC
  // gives 3, E2 82 at the end of the text gives 0, and ED A0 80 gives 0 because A0 is above 9F.
  if (text.size() - i < n || byte(i + 1) < low || byte(i + 1) > high)
    return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
      return 0;
  return n;
}

// Appends text; a byte that is not part of valid UTF-8 (a name read from a
// file may hold any byte) is written the way Python shows that byte after
// the "surrogateescape" decoding keys get, so the repr is always valid text.
void append_text(std::string &out, const std::string &text, bool escape_quotes) {
  static const char hex[] = "0123456789abcdef";
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8_sequence_length(text, i);
    if (n == 0) {
      const auto b = static_cast<unsigned char>(text[i]);
      out += "\\udc";
      out += hex[b >> 4];
      out += hex[b & 0xF];
      ++i;
      continue;
    }
    if (escape_quotes && n == 1 && (text[i] == '"' || text[i] == '\\'))
      out += '\\';
    out.append(text, i, n);
    i += n;
  }
}

void repr_quote(std::string &out, const std::string &text) {
  out += '"';
  append_text(out, text, true);
  out += '"';
}

std::string quoted(const std::string &text) {
  std::string out;
  repr_quote(out, text);
  return out;
}

std::string object_type_prefix(QPDFObjectHandle h, bool explicit_mode) {
  switch (h.getTypeCode()) {
    case ::ot_boolean:
      return explicit_mode ? "vexopdf.Boolean" : "";
    case ::ot_integer:
      return explicit_mode ? "vexopdf.Integer" : "";
    case ::ot_real:
      return explicit_mode ? "vexopdf.Real" : "";
    case ::ot_string:
      return "vexopdf.String";
    case ::ot_name:
      return "vexopdf.Name";
    case ::ot_array:
      return "vexopdf.Array";
    case ::ot_dictionary: {
      // Only a name can be shown as the type; qpdf refuses to read any other
      // value as one.
      QPDFObjectHandle type = h.getKey("/Type");
      if (type.isName()) {
        std::string prefix = "vexopdf.Dictionary(Type=\"";
        append_text(prefix, type.getName(), false);
        return prefix + "\")";
      }
      return "vexopdf.Dictionary";
    }
    case ::ot_stream:
      return "vexopdf.Stream";
    case ::ot_operator:
      return "vexopdf.Operator";
    case ::ot_inlineimage:
      return "vexopdf.InlineImage";
    default:
      return "";
  }
}

std::string object_scalar_text(QPDFObjectHandle h, bool explicit_mode) {
  switch (h.getTypeCode()) {
    case ::ot_null:
      return "None";
    case ::ot_boolean:
      return h.getBoolValue() ? "True" : "False";
    case ::ot_integer:
      return std::to_string(h.getIntValue());
    case ::ot_real:
      // The real's own text is used, not a double, so 1.50 keeps its last zero: Decimal('1.50'),
      // or vexopdf.Real('1.50') once object_scalar_repr adds the prefix in explicit mode.
      return explicit_mode ? "'" + h.getRealValue() + "'" : "Decimal('" + h.getRealValue() + "')";
    case ::ot_string:
      return quoted(h.getUTF8Value());
    case ::ot_name:
      return quoted(h.getName());
    case ::ot_operator:
      return quoted(h.getOperatorValue());
    default:
      return "";
  }
}

std::string object_scalar_repr(QPDFObjectHandle h, bool explicit_mode) {
  std::string prefix = object_type_prefix(h, explicit_mode);
  std::string text = object_scalar_text(h, explicit_mode);
  if (prefix.empty())
    return text;
  return prefix + "(" + text + ")";
}

std::string stream_data_repr(QPDFObjectHandle stream, int depth) {
  const std::string cut = "<...>";
  if (depth > 1)
    return cut;
  QPDFObjectHandle length = stream.getDict().getKey("/Length");
  unsigned int n = 0;
  // Tested before any decoding, so a stream with a stated length over 10000, or with no integer
  // /Length, is not read just for its repr.
  if (!length.isInteger() || !length.getValueAsUInt(n) || n > 10000)
    return cut;
  std::shared_ptr<Buffer> data;
  try {
    data = stream.getStreamData(qpdf_dl_generalized);
  } catch (QPDFExc &) {
    return cut;
  }
  const size_t size = data->getSize();
  // 25 bytes show as the repr of the first 20 followed by three dots; exactly 20 show without
  // dots.
  const size_t shown = std::min<size_t>(size, 20);
  nb::object bytes = nb::steal(PyBytes_FromStringAndSize(
      reinterpret_cast<const char *>(data->getBuffer()), static_cast<Py_ssize_t>(shown)));
  if (!bytes.is_valid())
    throw nb::python_error();
  nb::object text = nb::steal(PyObject_Repr(bytes.ptr()));
  if (!text.is_valid())
    throw nb::python_error();
  std::string result = nb::cast<std::string>(text);
  if (size > 20)
    result += "...";
  return result;
}

void repr_inner(std::string &out, QPDFObjectHandle h, int depth, int indent, ReprState &st) {
  // Entered on every level, since nested direct containers have no object number and `seen` cannot
  // stop them.
  PythonRecursionCheck check(" objecthandle_repr_inner");
  if (!h.isScalar()) {
    QPDFObjGen og = h.getObjGen();
    if (st.seen.count(og) != 0) {
      st.pure = false;
      out +=
          "<.get_object(" + std::to_string(og.getObj()) + "," + std::to_string(og.getGen()) + ")>";
      return;
    }
    // Direct objects share the number 0 0; if it were recorded, every later direct container would
    // look like a repeat.
    if (og.getObj() != 0 || og.getGen() != 0)
      st.seen.insert(og);
  }
  // A page met below the root is only named, which keeps the walk from spilling into other pages;
  // a page that is the root is written out.
  if (depth != 0 && h.isIndirect() && h.isPageObject()) {
    out += "<Pdf.pages.from_objgen(" + std::to_string(h.getObjectID()) + "," +
           std::to_string(h.getGeneration()) + ")>";
    return;
  }
  ++st.count;
  // From the 41st counted object on, anything two or more levels down is cut, while the root's own
  // items are still written.
  if (st.count > 40 && depth >= 2) {
    st.pure = false;
    out += "<...>";
    return;
  }
  const qpdf_object_type_e code = h.getTypeCode();
  switch (code) {
    // Inside a container these go without their type: a name is "/A" here, but vexopdf.Name("/A")
    // when it is the root.
    case ::ot_null:
    case ::ot_string:
    case ::ot_name:
      out += object_scalar_text(h, st.explicit_mode);
      break;
    case ::ot_boolean:
    case ::ot_integer:
    case ::ot_real:
    case ::ot_operator:
      out += object_scalar_repr(h, st.explicit_mode);
      break;
    case ::ot_array: {
      out += "[ ";
      bool first = true;
      for (auto &item : h.getArrayAsVector()) {
        if (!first)
          out += ", ";
        first = false;
        repr_inner(out, item, depth + 1, indent, st);
      }
      out += " ]";
      break;
    }
    case ::ot_dictionary: {
      out += "{\n";
      bool first = true;
      for (const auto &key : h.getKeys()) {
        if (!first)
          out += ",\n";
        first = false;
        out += std::string(static_cast<size_t>(indent) * 2 + 2, ' ');
        repr_quote(out, key);
        QPDFObjectHandle value = h.getKey(key);
        // Following /Parent would climb into the page tree and from there reach the other pages.
        if (key == "/Parent" && value.isPagesObject()) {
          out += ": <reference to /Pages>";
        } else {
          out += ": ";
          repr_inner(out, value, depth + 1, indent + 1, st);
        }
      }
      out += "\n" + std::string(static_cast<size_t>(indent) * 2, ' ') + "}";
      break;
    }
    case ::ot_stream:
      st.pure = false;
      out += "vexopdf.Stream(owner=<...>, data=" + stream_data_repr(h, depth) + ", ";
      repr_inner(out, h.getDict(), depth + 1, indent, st);
      out += ")";
      break;
    case ::ot_inlineimage:
      out += "vexopdf.InlineImage(data=<...>)";
      break;
    default:
      out += "Unexpected qpdf object type value: " + std::to_string(static_cast<int>(code));
      break;
  }
}

} // namespace

std::string objecthandle_repr(const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  if (h.isDestroyed())
    return "<Object was inside a closed or deleted vexopdf.Pdf>";
  HandleListGuard guard({h});
  auto entry = QpdfRegistry::find_lock(h.getOwningQPDF());
  ReprState st;
  st.explicit_mode = effective_explicit_mode(entry.get());
  // An operator does not count as a scalar in qpdf, so it is asked for separately. Strings and
  // names keep the type prefix here that repr_inner leaves out.
  if (h.isScalar() || h.isOperator())
    return object_scalar_repr(h, st.explicit_mode);
  std::string inner;
  repr_inner(inner, h, 0, 0, st);
  if (h.isDictionary() || h.isArray()) {
    std::string text = object_type_prefix(h, st.explicit_mode) + "(" + inner + ")";
    return st.pure ? text : "<" + text + ">";
  }
  // Streams and inline images arrive with their type already written by repr_inner.
  return "<" + inner + ">";
}
