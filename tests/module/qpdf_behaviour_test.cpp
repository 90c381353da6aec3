// What the module relies on qpdf to answer, checked against the qpdf it is
// built with: where qpdf answers otherwise, the module keeps an answer of its
// own, and a change of qpdf that moves one of these shows here first.

#include "translate.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <qpdf/DLL.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace {

TEST(QpdfBehaviourTest, IsQpdf12OrLater) {
  EXPECT_GE(QPDF_MAJOR_VERSION, 12);
  EXPECT_EQ(std::string(QPDF::QPDFVersion()), QPDF_VERSION);
}

QPDFObjectHandle root_of_a_closed_document() {
  auto pdf = QPDF::create();
  pdf->emptyPDF();
  return pdf->getRoot();
}

// Typed access to an object whose document is gone: qpdf throws its own
// exception class (not a plain runtime error) with the "destroyed" type text,
// which the translator sorts as a deleted object all the same.
TEST(QpdfBehaviourTest, ObjectOfADestroyedDocumentRaisesDeletedObject) {
  QPDFObjectHandle kept = root_of_a_closed_document();
  ASSERT_TRUE(kept.isDestroyed());
  EXPECT_EQ(std::string(kept.getTypeName()), "destroyed");
  std::exception_ptr error;
  try {
    kept.getKey("/Pages");
  } catch (...) {
    error = std::current_exception();
  }
  ASSERT_TRUE(error);
  bool is_qpdf_exc = false;
  try {
    std::rethrow_exception(error);
  } catch (const QPDFExc &e) {
    is_qpdf_exc = true;
    EXPECT_NE(std::string(e.what()).find("attempted on object of type destroyed"),
              std::string::npos)
        << e.what();
  } catch (...) {
  }
  EXPECT_TRUE(is_qpdf_exc);
  EXPECT_EQ(classify_exception(error).kind, ErrorClass::deleted_object_error);
}

// Copying such an object is a logic error naming the destroyed document.
TEST(QpdfBehaviourTest, CopyOfADestroyedObjectIsALogicError) {
  QPDFObjectHandle kept = root_of_a_closed_document();
  try {
    kept.shallowCopy();
    FAIL() << "copied a destroyed object";
  } catch (const std::logic_error &e) {
    EXPECT_NE(std::string(e.what()).find("destroyed QPDF"), std::string::npos) << e.what();
  }
}

// shallowCopy still copies nested direct containers; only the unsafe form
// shares them, which is what a copy that keeps its children's identity needs.
TEST(QpdfBehaviourTest, ShallowCopyCopiesNestedDirectContainers) {
  QPDFObjectHandle inner = QPDFObjectHandle::newArray();
  QPDFObjectHandle outer = QPDFObjectHandle::newDictionary();
  outer.replaceKey("/Inner", inner);

  QPDFObjectHandle copied = outer.shallowCopy();
  copied.getKey("/Inner").appendItem(QPDFObjectHandle::newInteger(1));
  EXPECT_EQ(inner.getArrayNItems(), 0);

  QPDFObjectHandle shared = outer.unsafeShallowCopy();
  shared.getKey("/Inner").appendItem(QPDFObjectHandle::newInteger(2));
  EXPECT_EQ(inner.getArrayNItems(), 1);
  EXPECT_TRUE(shared.getKey("/Inner").isSameObjectAs(inner));

  // The copy itself is a new container either way.
  shared.replaceKey("/Other", QPDFObjectHandle::newNull());
  EXPECT_FALSE(outer.hasKey("/Other"));
}

// qpdf does not refuse a direct container stored inside itself: refusing a
// reference cycle is the module's own job.
TEST(QpdfBehaviourTest, DirectSelfInsertionIsNotRefused) {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  EXPECT_NO_THROW(array.appendItem(array));
  EXPECT_EQ(array.getArrayNItems(), 1);
  // Break the cycle so the array can be freed.
  array.eraseItem(0);
  EXPECT_EQ(array.getArrayNItems(), 0);
}

} // namespace
