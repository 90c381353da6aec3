// Sorting of C++ exceptions into the module's Python exception classes.

#include "translate.h"

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFUsage.hh>

namespace {

// Runs a table of thrown errors through classify_exception and compares the class and text that
// come back, then checks system errors and the rewriting of logic error text by direct calls. Each
// row of the table builds its exception on demand through ptr, which wraps a value without
// throwing it. The class depends on the exception's type and, for several types, on words in its
// message, so some rows differ in only one of the two. Where the message should come through
// unchanged, what_of reads the expected text from the same exception object.
template <class E>
std::exception_ptr ptr(E e) {
  // The pointer holds an object of the static type E, so a derived type must be passed as itself:
  // DerivedRuntimeError passed as a std::runtime_error would be sliced and sorted as a plain one.
  return std::make_exception_ptr(std::move(e));
}

// The file name, object and offset are fixed; QPDFExc works them into what() around the message,
// which is why the rows built here expect "*" and not the bare message.
QPDFExc qpdf_exc(qpdf_error_code_e code, const std::string &message) {
  return QPDFExc(code, "file.pdf", "object 1 0", 42, message);
}

// A runtime error of a derived type, as the module's own errors are.
struct DerivedRuntimeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// For a row of kind unhandled the message is not compared, so its empty text there is only a
// filler.
struct Case {
  const char *name;
  std::function<std::exception_ptr()> make;
  ErrorClass kind;
  std::string message; // expected text; "*" means the exception's what()
};

// An exception_ptr gives no direct access to its object, so the text is read by throwing it again
// and catching it by reference.
std::string what_of(const std::exception_ptr &p) {
  try {
    std::rethrow_exception(p);
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "";
  }
}

// Used by both a QPDFExc row and a std::runtime_error row, to show that the text leads to the same
// class from either type.
const std::string destroyed = "operation for dictionary attempted on object of type destroyed: x";

const Case cases[] = {
    {"password", [] { return ptr(qpdf_exc(qpdf_e_password, "invalid password")); },
     ErrorClass::password_error, "*"},
    {"damaged", [] { return ptr(qpdf_exc(qpdf_e_damaged_pdf, "xref not found")); },
     ErrorClass::pdf_error, "*"},
    {"destroyed qpdf exc", [] { return ptr(qpdf_exc(qpdf_e_object, destroyed)); },
     ErrorClass::deleted_object_error, "*"},
    {"wrong type qpdf exc",
     [] {
       // Carries the same error code as the destroyed row above; only the type named in the text
       // keeps it from being a deleted object.
       return ptr(
           qpdf_exc(qpdf_e_object, "operation for integer attempted on object of type dictionary"));
     },
     ErrorClass::pdf_error, "*"},
    {"usage", [] { return ptr(QPDFUsage("bad option")); }, ErrorClass::job_usage_error,
     "bad option"},
    {"system error without errno", [] { return ptr(QPDFSystemError("read thing", 0)); },
     ErrorClass::pdf_error, "*"},
    {"reference cycle",
     [] {
       // The method name stands at both ends, so the expected text shows that each occurrence is
       // rewritten, not just the first.
       return ptr(std::logic_error(
           "QPDF::makeIndirectObject: cycle of direct objects; QPDF::makeIndirectObject"));
     },
     ErrorClass::reference_cycle_error,
     "Pdf.make_indirect(): cycle of direct objects; Pdf.make_indirect()"},
    {"reference cycle any case",
     [] { return ptr(std::invalid_argument("Cycle Of Direct Objects")); },
     ErrorClass::reference_cycle_error, "Cycle Of Direct Objects"},
    {"foreign object",
     [] {
       return ptr(std::logic_error(
           "QPDF::x: Use QPDF::copyForeignObject to add objects from another file."));
     },
     ErrorClass::foreign_object_error,
     "vexopdf.Pdf::x: Use vexopdf.copy_foreign to add objects from another file, or construct a "
     "new object."},
    {"module message", [] { return ptr(std::logic_error("QPDFObjectHandle: not a dictionary")); },
     ErrorClass::pdf_error, "vexopdf.Object: not a dictionary"},
    {"module message of a subclass",
     [] { return ptr(std::invalid_argument("QPDFPageObjectHelper broke")); }, ErrorClass::pdf_error,
     "vexopdf.Page broke"},
    {"registry miss",
     [] { return ptr(std::logic_error("Pdf is not present in the vexopdf QPDF registry")); },
     ErrorClass::pdf_error, "Pdf is not present in the vexopdf vexopdf.Pdf registry"},
    {"plain logic error", [] { return ptr(std::logic_error("something odd")); },
     ErrorClass::qpdf_runtime_error, "something odd"},
    {"plain invalid argument", [] { return ptr(std::invalid_argument("something odd")); },
     ErrorClass::unhandled, ""},
    {"flate in lower case",
     [] { return ptr(std::runtime_error("pl_flate: inflate: data: incorrect header check")); },
     ErrorClass::data_decoding_error, "*"},
    {"jbig2", [] { return ptr(std::runtime_error("Pl_JBIG2: no decoder")); },
     ErrorClass::data_decoding_error, "*"},
    {"base 85", [] { return ptr(std::runtime_error("unexpected z during base 85 decode")); },
     ErrorClass::data_decoding_error, "*"},
    {"decoding text in a derived type", [] { return ptr(DerivedRuntimeError("Pl_DCT: bad data")); },
     ErrorClass::data_decoding_error, "*"},
    {"destroyed runtime error", [] { return ptr(std::runtime_error(destroyed)); },
     ErrorClass::deleted_object_error, "*"},
    {"wrong type runtime error",
     [] {
       // The wording about an object's type lifts this out of the class that a plain runtime error
       // such as "io trouble" gets.
       return ptr(std::runtime_error(
           "operation for stream attempted on object of type null: returning null"));
     },
     ErrorClass::pdf_error, "*"},
    {"plain runtime error", [] { return ptr(std::runtime_error("io trouble")); },
     ErrorClass::qpdf_runtime_error, "io trouble"},
    {"derived runtime error", [] { return ptr(DerivedRuntimeError("Deadlock avoided")); },
     ErrorClass::unhandled, ""},
    {"range error", [] { return ptr(std::range_error("too big")); }, ErrorClass::unhandled, ""},
    {"bad alloc", [] { return ptr(std::bad_alloc()); }, ErrorClass::unhandled, ""},
    {"not an exception", [] { return std::make_exception_ptr(42); }, ErrorClass::unhandled, ""},
};

TEST(ClassifyException, SortsEachKind) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Kept in a variable so that what_of below reads the very object that was classified.
    std::exception_ptr p = c.make();
    TranslatedError t = classify_exception(p);
    EXPECT_EQ(t.kind, c.kind);
    if (c.kind != ErrorClass::unhandled) {
      EXPECT_EQ(t.message, c.message == "*" ? what_of(p) : c.message);
    }
  }
}

TEST(ClassifyException, SystemErrorWithErrnoCarriesErrnoAndDescription) {
  // A nonzero errno makes this an os_error; the table's row with errno 0 ends as a pdf_error. The
  // description given to QPDFSystemError comes back whole as the filename.
  TranslatedError t = classify_exception(ptr(QPDFSystemError("open missing.pdf", ENOENT)));
  EXPECT_EQ(t.kind, ErrorClass::os_error);
  EXPECT_EQ(t.err_no, ENOENT);
  EXPECT_EQ(t.filename, "open missing.pdf");
}

TEST(TranslateLogicError, ClassifiesRewrittenText) {
  LogicMessageClass cls;
  EXPECT_EQ(translate_qpdf_logic_error("QPDF::copyForeign twice QPDF::copyForeign", &cls),
            "vexopdf.copy_foreign twice vexopdf.copy_foreign");
  EXPECT_EQ(cls, LogicMessageClass::foreign_object);
  // Names that touch are both replaced, with no separator needed between them.
  EXPECT_EQ(translate_qpdf_logic_error("QPDFQPDF", &cls), "vexopdf.Pdfvexopdf.Pdf");
  EXPECT_EQ(cls, LogicMessageClass::module_message);
  // Nothing is rewritten here, yet the class is foreign_object: a message that already holds the
  // module's own name counts like one that gained it by rewriting.
  EXPECT_EQ(translate_qpdf_logic_error("vexopdf.copy_foreign already", &cls),
            "vexopdf.copy_foreign already");
  EXPECT_EQ(cls, LogicMessageClass::foreign_object);
  EXPECT_EQ(translate_qpdf_logic_error("no names here", &cls), "no names here");
  EXPECT_EQ(cls, LogicMessageClass::other);
  EXPECT_EQ(translate_qpdf_logic_error("", &cls), "");
  EXPECT_EQ(cls, LogicMessageClass::other);
}

} // namespace
