#include <nanobind/stl/string.h>
#include <nanobind/trampoline.h>

#include "tokens.h"

#include <stdexcept>
#include <string>

#include "conversion.h"
#include "errors.h"
#include "primitives.h"

namespace {

using Token = QPDFTokenizer::Token;

// Strict UTF-8 decoding; a bad byte raises Python's decoding error.
nb::str utf8_str(const std::string &s) {
  PyObject *text = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict");
  if (text == nullptr)
    throw nb::python_error();
  return nb::steal<nb::str>(text);
}

class TokenFilterTrampoline : public TokenFilter {
 public:
  NB_TRAMPOLINE(TokenFilter, 1);

  // The ticket of the override takes the interpreter lock.
  nb::object handle_token(Token const &token) override {
    NB_OVERRIDE_PURE(handle_token, Token(token));
  }
};

} // namespace

void TokenFilter::write_result(nb::handle result) {
  if (result.is_none())
    return;
  if (nb::hasattr(result, "__iter__")) {
    for (nb::handle item : nb::iter(result)) {
      if (!nb::isinstance<Token>(item))
        throw nb::type_error("returned object that is not a token");
      Token token = nb::cast<Token>(item);
      writeToken(token);
      wrote_token(token);
    }
    return;
  }
  if (!nb::isinstance<Token>(result))
    throw nb::type_error("returned object that is not a token");
  Token token = nb::cast<Token>(result);
  writeToken(token);
  wrote_token(token);
}

void TokenFilter::handleToken(Token const &token) {
  using Capture = PythonErrorCapture;
  nb::gil_scoped_acquire gil;
  // qpdf turns what leaves a filter into a warning of its own and, while it
  // writes a document, keeps the stream unfiltered. Where the operation that
  // runs the filter keeps the error, it raises it in place of qpdf's outcome;
  // elsewhere the error goes through qpdf, in a form qpdf can report.
  const bool kept = Capture::keeps(Capture::Raiser::token_filter);
  const unsigned long long call = ++calls_;
  try {
    nb::object result = handle_token(token);
    // qpdf points a filter at the pipeline of the stage that runs it. Python
    // code that made qpdf run this filter again (reading or writing the same
    // content) has moved that pointer to a stage that is gone.
    if (calls_ != call)
      throw std::runtime_error("the token filter was run again while it was running");
    write_result(result);
    return;
  } catch (nb::python_error &e) {
    if (!kept)
      rethrow_for_qpdf(e);
    e.restore();
  } catch (const std::exception &e) {
    // A result that is not a token, a filter run again while it runs, or
    // the binding's own refusal of a filter without handle_token.
    if (!kept)
      throw;
    auto *builtin = dynamic_cast<const nb::builtin_exception *>(&e);
    bool type_error = builtin && builtin->type() == nb::exception_type::type_error;
    PyErr_SetString(type_error ? PyExc_TypeError : PyExc_RuntimeError, e.what());
  }
  Capture::capture_current(Capture::Raiser::token_filter);
  throw std::runtime_error("the token filter raised an exception");
}

std::shared_ptr<QPDFObjectHandle::TokenFilter> token_filter_holder(nb::handle filter) {
  TokenFilter *native = nb::cast<TokenFilter *>(filter);
  nb::object keep = nb::borrow(filter);
  PyObject *owner = keep.release().ptr();
  return std::shared_ptr<QPDFObjectHandle::TokenFilter>(
      native, [owner](QPDFObjectHandle::TokenFilter *) {
        if (!Py_IsInitialized())
          return; // the interpreter is gone, and the filter with it
        nb::gil_scoped_acquire gil;
        Py_DECREF(owner);
      });
}

void init_tokens(nb::module_ &m) {
  nb::enum_<QPDFTokenizer::token_type_e>(m, "TokenType")
      .value("bad", QPDFTokenizer::tt_bad)
      .value("array_close", QPDFTokenizer::tt_array_close)
      .value("array_open", QPDFTokenizer::tt_array_open)
      .value("brace_close", QPDFTokenizer::tt_brace_close)
      .value("brace_open", QPDFTokenizer::tt_brace_open)
      .value("dict_close", QPDFTokenizer::tt_dict_close)
      .value("dict_open", QPDFTokenizer::tt_dict_open)
      .value("integer", QPDFTokenizer::tt_integer)
      .value("name_", QPDFTokenizer::tt_name)
      .value("real", QPDFTokenizer::tt_real)
      .value("string", QPDFTokenizer::tt_string)
      .value("null", QPDFTokenizer::tt_null)
      .value("bool", QPDFTokenizer::tt_bool)
      .value("word", QPDFTokenizer::tt_word)
      .value("eof", QPDFTokenizer::tt_eof)
      .value("space", QPDFTokenizer::tt_space)
      .value("comment", QPDFTokenizer::tt_comment)
      .value("inline_image", QPDFTokenizer::tt_inline_image);

  nb::class_<Token>(m, "Token")
      .def("__init__",
           [](Token *self, QPDFTokenizer::token_type_e type, nb::bytes raw) {
             new (self) Token(type, std::string(raw.c_str(), raw.size()));
           })
      .def_prop_ro("type_", &Token::getType)
      .def_prop_ro("value", [](const Token &t) { return utf8_str(t.getValue()); })
      .def_prop_ro("raw_value", [](const Token &t) { return to_bytes(t.getRawValue()); })
      .def_prop_ro("error_msg", [](const Token &t) { return utf8_str(t.getErrorMessage()); })
      .def(
          "__repr__",
          [](const Token &t) {
            nb::str format("vexopdf.Token({}, {})");
            return nb::str(format.attr("format")(nb::cast(t.getType()), to_bytes(t.getRawValue())));
          })
      .def(
          "__eq__", [](const Token &a, const Token &b) { return a == b; }, nb::is_operator());

  nb::class_<QPDFObjectHandle::TokenFilter>(m, "_QPDFTokenFilter");

  nb::class_<TokenFilter, QPDFObjectHandle::TokenFilter, TokenFilterTrampoline>(m, "TokenFilter")
      .def(nb::init<>())
      .def("handle_token", &TokenFilter::handle_token, nb::arg("token"));
}
