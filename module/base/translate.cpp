/*
 * Rethrows a captured exception to recover its type, then sorts it by type, by error code and,
 * where these say too little, by searching the message for known phrases. classify_exception is
 * the entry; for logic errors it has translate_qpdf_logic_error rewrite the message and goes by
 * the kind of message reported back. The patterns are built once, on first use, and only read
 * afterwards. What no rule claims comes back as unhandled.
 */
#include "translate.h"

// Under the sanitizers gcc 12 warns that a std::function inside the standard
// library's own regex compiler may be used uninitialized: a false alarm.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include <qpdf/Constants.h>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFUsage.hh>

namespace {

const std::regex &decoding_error_re() {
  static const std::regex re(
      std::string("character out of range|broken end-of-data sequence in base 85 data|"
                  "unexpected z during base 85 decode|TIFFPredictor created with|"
                  "Pl_LZWDecoder:|Pl_Flate:|Pl_DCT:|stream inflate:|") +
          "Pl_JBIG2:",
      std::regex::ECMAScript | std::regex::icase);
  return re;
}

const std::regex &deleted_object_re() {
  static const std::regex re("operation for \\w+ attempted on object of type destroyed",
                             std::regex::ECMAScript | std::regex::icase);
  return re;
}

const std::regex &wrong_type_re() {
  // The lookahead (?!destroyed) leaves the phrase for destroyed objects to deleted_object_re,
  // which maps to another error class.
  static const std::regex re("operation for \\w+ attempted on object of type (?!destroyed)\\w+",
                             std::regex::ECMAScript | std::regex::icase);
  return re;
}

const std::regex &reference_cycle_re() {
  static const std::regex re("cycle of direct objects", std::regex::ECMAScript | std::regex::icase);
  return re;
}

bool found(const std::regex &re, const std::string &text) {
  return std::regex_search(text, re);
}

// Replaces every non-overlapping occurrence, never rescanning inserted text.
void replace_all(std::string &text, const std::string &from, const std::string &to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

TranslatedError make(ErrorClass kind, std::string message) {
  TranslatedError t;
  t.kind = kind;
  t.message = std::move(message);
  return t;
}

} // namespace

std::string translate_qpdf_logic_error(const std::string &msg, LogicMessageClass *cls) {
  // Applied from top to bottom, longer names before their prefixes. Were QPDF replaced first,
  // QPDFObjectHandle would become vexopdf.PdfObjectHandle and its own rule would find nothing.
  static const std::pair<const char *, const char *> rules[] = {
      {"Use QPDF::copyForeignObject to add objects from another file.",
       "Use vexopdf.copy_foreign to add objects from another file, or construct a new object."},
      {"QPDF::copyForeignObject", "vexopdf.copy_foreign"},
      {"QPDF::copyForeign", "vexopdf.copy_foreign"},
      {"QPDFObjectHandle", "vexopdf.Object"},
      {"QPDFPageObjectHelper", "vexopdf.Page"},
      {"QPDF", "vexopdf.Pdf"},
  };
  std::string text = msg;
  for (const auto &rule : rules)
    replace_all(text, rule.first, rule.second);
  if (cls) {
    // This test comes first because such a text contains "vexopdf." as well and would otherwise
    // count as a plain module message.
    if (text.find("vexopdf.copy_foreign") != std::string::npos)
      *cls = LogicMessageClass::foreign_object;
    else if (text.find("vexopdf.") != std::string::npos)
      *cls = LogicMessageClass::module_message;
    else
      *cls = LogicMessageClass::other;
  }
  return text;
}

TranslatedError classify_exception(const std::exception_ptr &p) {
  try {
    // Rethrowing is how the stored type is recovered, so p must not be null. The qpdf classes
    // derive from std::runtime_error, and their handlers must stay above the one for it.
    std::rethrow_exception(p);
  } catch (const QPDFExc &e) {
    std::string what = e.what();
    // qpdf reports typed use of an object of a destroyed document as a
    // QPDFExc rather than a plain runtime error.
    if (found(deleted_object_re(), what))
      return make(ErrorClass::deleted_object_error, std::move(what));
    return make(
        e.getErrorCode() == qpdf_e_password ? ErrorClass::password_error : ErrorClass::pdf_error,
        std::move(what));
  } catch (const QPDFSystemError &e) {
    // Without an errno there is nothing to build an OS error from, so the message alone is
    // reported as a PDF error.
    if (e.getErrno() != 0) {
      TranslatedError t = make(ErrorClass::os_error, e.what());
      t.err_no = e.getErrno();
      t.filename = e.getDescription();
      return t;
    }
    return make(ErrorClass::pdf_error, e.what());
  } catch (const QPDFUsage &e) {
    return make(ErrorClass::job_usage_error, e.what());
  } catch (const std::logic_error &e) {
    std::string what = e.what();
    if (found(reference_cycle_re(), what)) {
      // This message skips translate_qpdf_logic_error, so the one qpdf name expected in it is
      // replaced here.
      static const char *const make_indirect = "QPDF::makeIndirectObject";
      return make(ErrorClass::reference_cycle_error,
                  std::regex_replace(what, std::regex(make_indirect), "Pdf.make_indirect()"));
    }
    LogicMessageClass cls;
    std::string text = translate_qpdf_logic_error(what, &cls);
    switch (cls) {
      case LogicMessageClass::foreign_object:
        return make(ErrorClass::foreign_object_error, std::move(text));
      case LogicMessageClass::module_message:
        return make(ErrorClass::pdf_error, std::move(text));
      case LogicMessageClass::other:
        break;
    }
    // typeid compares the exact dynamic type: a plain std::logic_error is reported here, while a
    // derived one such as std::out_of_range is left unhandled for the binding library.
    if (typeid(e) == typeid(std::logic_error))
      return make(ErrorClass::qpdf_runtime_error, std::move(what));
    return TranslatedError{};
  } catch (const std::runtime_error &e) {
    std::string what = e.what();
    // The message tests run in order and the first match wins, so they must precede the exact type
    // test, which would claim each plain std::runtime_error.
    if (found(decoding_error_re(), what))
      return make(ErrorClass::data_decoding_error, std::move(what));
    if (found(deleted_object_re(), what))
      return make(ErrorClass::deleted_object_error, std::move(what));
    if (found(wrong_type_re(), what))
      return make(ErrorClass::pdf_error, std::move(what));
    if (typeid(e) == typeid(std::runtime_error))
      return make(ErrorClass::qpdf_runtime_error, std::move(what));
    return TranslatedError{};
  } catch (...) {
    return TranslatedError{};
  }
}
