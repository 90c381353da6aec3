/*
 * Checks parsed instructions and, separately, raw bytes. ContentChecker holds the operator table
 * and the limits, which stay unchanged after construction; check() gives qpdf's parser a fresh
 * ContentCheckCallbacks, whose base class groups the parsed objects into instructions. For each
 * one the callbacks ask the checker about operands and operator and append tuples carrying the
 * instruction's index. scan_raw_content works on the bytes without the parser, because the digits
 * of a hex string can't be seen once it is parsed.
 */
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "content_check.h"

#include <cmath>
#include <map>
#include <utility>

#include "conversion.h"
#include "owner_guard.h"
#include "primitives.h"
#include "text.h"
#include "typed.h"

namespace {

using Handle = QPDFObjectHandle;
// qpdf reads every stream of an array of streams: their documents are
// locked too.
constexpr Nested nested = Nested::with_nested_owners;

std::string utf8_of(nb::handle text) {
  return nb::cast<std::string>(text);
}

// Latin-1 gives each byte a character of its own, so an operator made of arbitrary bytes can still
// be reported, where decoding as UTF-8 could fail.
nb::str latin1_text(const std::string &bytes) {
  PyObject *text =
      PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr);
  if (text == nullptr)
    throw nb::python_error();
  return nb::steal<nb::str>(text);
}

// One letter describes one operand. A letter not listed here matches nothing, so a signature
// containing it can't be met.
bool signature_char_matches(char kind, Handle &operand) {
  switch (kind) {
    case 'D':
      return operand.isName() || operand.isDictionary();
    case 'N':
      return operand.isName();
    case 'a':
      return operand.isArray();
    case 'i':
      return operand.isInteger();
    case 'n':
      return operand.isInteger() || operand.isReal();
    case 's':
      return operand.isString();
    default:
      return false;
  }
}

// A signature has one letter per operand, in order, and "*" takes any operands. For example "nn"
// accepts 1 and 2.5 but not three numbers, and an empty signature accepts only an operator without
// operands.
bool signature_matches(const std::string &signature, const std::vector<Handle> &operands) {
  if (signature == "*")
    return true;
  if (signature.size() != operands.size())
    return false;
  for (size_t i = 0; i < operands.size(); ++i)
    if (!signature_char_matches(signature[i], const_cast<Handle &>(operands[i])))
      return false;
  return true;
}

// Zero bytes count as white space in PDF, while the vertical tab, which trim_blanks removes,
// doesn't.
bool is_pdf_whitespace(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_hex_digit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The "ID" at pos opens inline-image data only as a word of its own.
bool is_inline_image_operator(const std::string &data, size_t pos) {
  if (pos + 1 >= data.size() || data[pos] != 'I' || data[pos + 1] != 'D')
    return false;
  if (pos > 0) {
    unsigned char before = static_cast<unsigned char>(data[pos - 1]);
    // A closing delimiter ends the token before it, so the ID in ">>ID" counts, while the one in
    // "GRID" follows a letter and doesn't.
    if (!is_pdf_whitespace(before) && before != ')' && before != ']' && before != '>' &&
        before != '}')
      return false;
  }
  return pos + 2 == data.size() || is_pdf_whitespace(static_cast<unsigned char>(data[pos + 2]));
}

void append_finding(nb::list &out, const char *code, const char *message) {
  out.append(nb::make_tuple(nb::str(code), nb::str(message)));
}

} // namespace

ContentChecker::ContentChecker(nb::dict operator_table, nb::dict handlers, ContentLimits limits_)
    : limits(limits_) {
  for (auto [key, value] : operator_table) {
    OperatorRule rule;
    std::string text = utf8_of(key);
    rule.signature = utf8_of(value);
    rule.name = nb::borrow(key);
    operators[std::move(text)] = std::move(rule);
  }
  // Runs after the table is filled, since each handler is attached to an existing rule. The value
  // says whether findings for the operator carry its operands.
  for (auto [key, value] : handlers) {
    std::string text = utf8_of(key);
    auto found = operators.find(text);
    if (found == operators.end())
      throw nb::value_error("handler for an operator not in the table");
    found->second.has_handler = true;
    found->second.pass_operands = nb::cast<bool>(value);
  }
}

// The pointer stays valid as long as the checker, because the map isn't changed after
// construction.
const OperatorRule *ContentChecker::find_rule(const std::string &op_text) const {
  auto found = operators.find(op_text);
  return found == operators.end() ? nullptr : &found->second;
}

// Callers start at depth 0 and each container adds one. With max_nesting 1, [[]] passes, but [[1]]
// fails because the number sits at depth 2.
bool ContentChecker::object_within_limits(Handle obj, int64_t depth) const {
  if (depth > limits.max_nesting)
    return false;
  switch (obj.getTypeCode()) {
    case ::ot_null:
    case ::ot_boolean:
      return true;
    case ::ot_integer: {
      long long value = obj.getIntValue();
      return limits.min_integer <= value && value <= limits.max_integer;
    }
    case ::ot_real:
      return real_within_limits(obj.getRealValue());
    case ::ot_string:
      return obj.getStringValue().size() <= limits.max_string;
    case ::ot_name: {
      // qpdf keeps the leading "/" in a name's text.
      const std::string name = obj.getName();
      return (name.empty() ? 0 : name.size() - 1) <= limits.max_name;
    }
    case ::ot_array: {
      if (obj.isIndirect())
        return false;
      const int items = obj.getArrayNItems();
      // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
      // number. An unset limit skips the test.
      if (limits.max_array && static_cast<uint64_t>(items < 0 ? 0 : items) > *limits.max_array)
        return false;
      for (int i = 0; i < items; ++i)
        if (!object_within_limits(obj.getArrayItem(i), depth + 1))
          return false;
      return true;
    }
    case ::ot_dictionary: {
      if (obj.isIndirect())
        return false;
      const std::map<std::string, Handle> entries = obj.getDictAsMap();
      if (limits.max_dict && entries.size() > *limits.max_dict)
        return false;
      for (const auto &[key, value] : entries) {
        // Keys carry the leading slash too, so they are measured like names: /Foo counts as 3.
        if ((key.empty() ? 0 : key.size() - 1) > limits.max_name)
          return false;
        if (!object_within_limits(value, depth + 1))
          return false;
      }
      return true;
    }
    default:
      return false;
  }
}

bool ContentChecker::real_within_limits(const std::string &text) const {
  std::optional<double> parsed = parse_finite_double(trim_blanks(text));
  if (!parsed)
    return false;
  const double magnitude = std::fabs(*parsed);
  // The factor also refuses values just under the limit: with max_real 100, 99.99999995 fails.
  if (magnitude >= limits.max_real * 0.999999999)
    return false;
  if (limits.min_real > 0) {
    // A zero has no magnitude to compare with min_real, so its text decides: 0.00 passes, but a
    // zero written with any digit from 1 to 9 is refused.
    if (magnitude == 0.0)
      return text.find_first_of("123456789") == std::string::npos;
    return magnitude > limits.min_real * 1.000000001;
  }
  return true;
}

std::pair<nb::list, uint64_t> ContentChecker::check(Handle &stream) const {
  // Taken before the resources are read and held until the findings are returned, so the whole
  // parse runs under the lock.
  OwnerGuard guard(nested, stream);
  ContentCheckCallbacks callbacks(stream_resources(stream), this);
  Handle::parseContentStream(stream, &callbacks);
  callbacks.warn_if_unfinished();
  return {callbacks.findings(), callbacks.instruction_count()};
}

ContentCheckCallbacks::ContentCheckCallbacks(Handle resources_, const ContentChecker *checker_)
    : InstructionGrouper(std::move(resources_)), checker(checker_) {}

void ContentCheckCallbacks::handle_instruction(std::vector<Handle> &ops, const Handle &,
                                               const std::string &op_text) {
  // Raises on an operand that isn't allowed at all, such as an indirect array, before any finding
  // for this instruction is recorded.
  for (const Handle &operand : ops)
    validate_operands(operand);
  check_instruction(ops, op_text);
  // Raised only after the check, so the findings carry the zero-based index of their instruction.
  // Inline images raise it as well, which keeps later indexes in step.
  ++count;
}

void ContentCheckCallbacks::handle_inline_image(ContentStreamInlineImage image) {
  results.append(nb::make_tuple("inline", nb::int_(count), nb::cast(std::move(image))));
  ++count;
}

void ContentCheckCallbacks::check_instruction(const std::vector<Handle> &ops,
                                              const std::string &op_text) {
  // Each operand outside the limits gives its own finding, and the operator is still checked
  // afterwards. An unknown operator or a wrong signature then ends the check, so "op" is reported
  // only for a well-formed instruction.
  for (const Handle &operand : ops)
    if (!checker->object_within_limits(operand, 0))
      results.append(nb::make_tuple("limits", nb::int_(count), handle_to_python(operand)));
  const OperatorRule *rule = checker->find_rule(op_text);
  if (rule == nullptr) {
    results.append(nb::make_tuple("undefined", nb::int_(count), latin1_text(op_text)));
    return;
  }
  if (!signature_matches(rule->signature, ops)) {
    results.append(nb::make_tuple("operands", nb::int_(count), rule->name, handles_to_list(ops)));
    return;
  }
  if (rule->has_handler)
    results.append(nb::make_tuple("op", nb::int_(count), rule->name,
                                  rule->pass_operands ? handles_to_list(ops) : nb::list()));
}

nb::list scan_raw_content(const std::string &data, const std::vector<std::string> &inline_images) {
  nb::list out;
  const size_t length = data.size();
  size_t pos = 0;
  size_t k = 0;
  const auto undelimited = [&out] {
    append_finding(out, "inline-image", "inline image data cannot be delimited");
  };
  while (pos < length) {
    const char c = data[pos];
    // Literal strings are skipped whole, so that a "<" or "ID" inside them isn't taken for syntax.
    // Balanced parentheses nest: in (a(b)c) the depth goes 1, 2, 1, 0 and the scan leaves at the
    // last one.
    if (c == '(') {
      int64_t depth = 0;
      while (pos < length) {
        const char s = data[pos];
        if (s == '\\') {
          // The escaped character is skipped with its backslash, so \( and \) don't change the
          // depth.
          pos += 2;
          continue;
        }
        ++pos;
        if (s == '(') {
          ++depth;
        } else if (s == ')') {
          --depth;
          if (depth == 0)
            break;
        }
      }
      // A backslash as the last byte moves pos one past the end, hence the clamp.
      pos = pos < length ? pos : length;
    } else if (c == '%') {
      const size_t eol = data.find_first_of("\r\n", pos);
      pos = eol == std::string::npos ? length : eol + 1;
    } else if (c == '<' && pos + 1 < length && data[pos + 1] == '<') {
      // Both bytes are taken at once, or the second "<" would be read as the start of a hex
      // string.
      pos += 2;
    } else if (c == '<') {
      const size_t close = data.find('>', pos + 1);
      // Without a closing ">" the rest of the data is examined as the string, and the scan ends
      // after it.
      const size_t stop = close == std::string::npos ? length : close;
      size_t digits = 0;
      bool bad = false;
      for (size_t i = pos + 1; i < stop; ++i) {
        const unsigned char h = static_cast<unsigned char>(data[i]);
        if (is_pdf_whitespace(h))
          continue;
        if (!is_hex_digit(h)) {
          bad = true;
          break;
        }
        ++digits;
      }
      // At most one finding per string: digits stop being counted at the first bad character, so
      // their parity means nothing then. <48 6> has three digits and is reported as odd.
      if (bad)
        append_finding(out, "6.1.6-2", "hex string contains non-hex characters");
      else if (digits % 2 != 0)
        append_finding(out, "6.1.6-1", "hex string has an odd number of digits");
      pos = close == std::string::npos ? length : close + 1;
    } else if (c == 'I' && is_inline_image_operator(data, pos)) {
      // Steps over "ID" and the single white-space byte after it. The clamp matters when "ID" ends
      // the data, since compare() throws for a position beyond the end.
      pos = pos + 3 < length ? pos + 3 : length;
      // Once an image can't be matched, the scan has no way to tell where its data ends, so it
      // stops rather than read image bytes as syntax.
      if (k >= inline_images.size()) {
        undelimited();
        return out;
      }
      const std::string &expected = inline_images[k++];
      if (data.compare(pos, expected.size(), expected) != 0 || length - pos < expected.size()) {
        undelimited();
        return out;
      }
      // The image bytes are jumped over unread, as they may contain parentheses or angle brackets
      // by chance.
      pos += expected.size();
    } else {
      ++pos;
    }
  }
  // Images that no "ID" was found for give one finding together, however many are left.
  if (k < inline_images.size())
    undelimited();
  return out;
}

void init_content_check(nb::module_ &m) {
  nb::class_<ContentChecker>(m, "_ContentChecker")
      .def(
          "__init__",
          [](ContentChecker *self, nb::dict operator_table, nb::dict handlers, int64_t min_integer,
             int64_t max_integer, double max_real, double min_real, uint64_t max_string,
             uint64_t max_name, std::optional<uint64_t> max_array, std::optional<uint64_t> max_dict,
             int32_t max_nesting) {
            ContentLimits limits{min_integer, max_integer, max_real, min_real,   max_string,
                                 max_name,    max_array,   max_dict, max_nesting};
            // nanobind passes storage that isn't constructed yet, so the object is built in place.
            new (self) ContentChecker(std::move(operator_table), std::move(handlers), limits);
          },
          nb::arg("operators"), nb::arg("handlers"), nb::arg("min_integer"), nb::arg("max_integer"),
          nb::arg("max_real"), nb::arg("min_real"), nb::arg("max_string"), nb::arg("max_name"),
          nb::arg("max_array").none(), nb::arg("max_dict").none(), nb::arg("max_nesting"))
      .def(
          "check",
          [](const ContentChecker &checker, Handle &stream) { return checker.check(stream); },
          nb::arg("stream"));

  m.def(
      "_scan_raw_content",
      [](nb::bytes data, const std::vector<nb::bytes> &inline_images) {
        std::vector<std::string> images;
        images.reserve(inline_images.size());
        // The size is passed along because image data may contain zero bytes, where a plain C
        // string would end.
        for (const nb::bytes &image : inline_images)
          images.emplace_back(image.c_str(), image.size());
        return scan_raw_content(std::string(data.c_str(), data.size()), images);
      },
      nb::arg("data"), nb::arg("inline_images"));
}
