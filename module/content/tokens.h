// qpdf's lexical tokens and token filters, as Python classes.
#pragma once

#include <memory>

#include <nanobind/nanobind.h>

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace nb = nanobind;

// A token filter whose work is done by Python: handle_token says which
// tokens take the place of each one qpdf delivers.
class TokenFilter : public QPDFObjectHandle::TokenFilter {
 public:
  TokenFilter() = default;
  ~TokenFilter() override = default;

  void handleToken(QPDFTokenizer::Token const &token) override;
  virtual nb::object handle_token(QPDFTokenizer::Token const &token) = 0;

 protected:
  // Sees each token the filter writes downstream, in order.
  virtual void wrote_token(QPDFTokenizer::Token const &) {}

 private:
  // Writes the tokens that handle_token returned.
  void write_result(nb::handle result);

  // Counts the calls of handleToken, to see a call made while one runs.
  unsigned long long calls_ = 0;
};

// A shared pointer for qpdf to hold a Python filter by; it keeps the Python
// object alive. qpdf may drop it while a document is torn down, on a thread
// without the interpreter lock, so the deleter takes that lock itself.
std::shared_ptr<QPDFObjectHandle::TokenFilter> token_filter_holder(nb::handle filter);

// Registers TokenType, Token, _QPDFTokenFilter and TokenFilter.
void init_tokens(nb::module_ &m);
