// What the module relies on qpdf to answer, checked against the qpdf it is
// built with: where qpdf answers otherwise, the module keeps an answer of its
// own, and a change of qpdf that moves one of these shows here first.

#include "translate.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <qpdf/DLL.h>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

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

// The kids of the page tree's root, by object number.
std::vector<int> root_kids(QPDF &pdf) {
  std::vector<int> ids;
  for (QPDFObjectHandle kid : pdf.getRoot().getKey("/Pages").getKey("/Kids").aitems())
    ids.push_back(kid.getObjectID());
  return ids;
}

// qpdf lays out the positions of the pages once, flattening the tree (and
// pushing its attributes down) as it does, and afterwards looks pages up by
// them without walking the tree, so that a loop made in the tree later is not
// walked; rebuilding its list of pages lays them out again. The module walks
// the tree before a look-up only until it has seen them laid out, and never
// makes qpdf rebuild the list.
TEST(QpdfBehaviourTest, PagePositionsAreLaidOutOnce) {
  auto pdf = QPDF::create();
  pdf->emptyPDF();
  QPDFObjectHandle root = pdf->getRoot().getKey("/Pages");
  QPDFObjectHandle node = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
  QPDFObjectHandle kids = QPDFObjectHandle::newArray();
  for (int i = 0; i < 2; ++i) {
    QPDFObjectHandle page =
        pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 10 10] >>"));
    page.replaceKey("/Parent", node);
    kids.appendItem(page);
  }
  auto nest = [&] {
    node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    node.replaceKey("/Kids", kids);
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
    node.replaceKey("/Parent", root);
    for (QPDFObjectHandle page : kids.aitems())
      page.replaceKey("/Parent", node);
    root.replaceKey("/Kids", QPDFObjectHandle::parse(pdf.get(), "[" + node.unparse() + "]"));
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
  };
  nest();
  QPDFObjectHandle first = kids.getArrayItem(0);
  const std::vector<int> pages{first.getObjectID(), kids.getArrayItem(1).getObjectID()};
  ASSERT_EQ(pdf->getAllPages().size(), 2u);
  ASSERT_EQ(root_kids(*pdf), std::vector<int>{node.getObjectID()});

  EXPECT_EQ(pdf->findPage(first), 0);
  EXPECT_EQ(root_kids(*pdf), pages);
  nest();
  EXPECT_EQ(pdf->findPage(first), 0);
  EXPECT_EQ(root_kids(*pdf), std::vector<int>{node.getObjectID()});

  pdf->updateAllPagesCache();
  EXPECT_EQ(pdf->findPage(first), 0);
  EXPECT_EQ(root_kids(*pdf), pages);
}

// qpdf's own check, when it lists the pages, refuses a node met twice even
// where it is no loop (the module's walk refuses the same), and copies a
// page met twice.
TEST(QpdfBehaviourTest, ListingThePagesRefusesANodeMetTwice) {
  // The root lists twice either one page or one node holding a page.
  auto read = [](bool node_twice) {
    auto pdf = QPDF::create();
    pdf->emptyPDF();
    QPDFObjectHandle root = pdf->getRoot().getKey("/Pages");
    QPDFObjectHandle page =
        pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 10 10] >>"));
    QPDFObjectHandle kid = page;
    if (node_twice) {
      kid = pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Count 1 >>"));
      QPDFObjectHandle below = QPDFObjectHandle::newArray();
      below.appendItem(page);
      kid.replaceKey("/Kids", below);
      kid.replaceKey("/Parent", root);
    }
    page.replaceKey("/Parent", node_twice ? kid : root);
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    kids.appendItem(kid);
    kids.appendItem(kid);
    root.replaceKey("/Kids", kids);
    return pdf;
  };
  EXPECT_EQ(read(false)->getAllPages().size(), 2u);
  EXPECT_THROW(read(true)->getAllPages(), QPDFExc);
}

// Something a stream's provider throws that is no std::exception comes out
// of qpdf's reads and writes as it was thrown: qpdf's handlers catch only
// standard exceptions.
TEST(QpdfBehaviourTest, ProviderErrorsOfNoStandardClassPassThrough) {
  struct Thrown {};
  class Provider : public QPDFObjectHandle::StreamDataProvider {
   public:
    void provideStreamData(QPDFObjGen const &, Pipeline *) override { throw Thrown(); }
  };
  auto pdf = QPDF::create();
  pdf->emptyPDF();
  QPDFObjectHandle stream = pdf->newStream();
  stream.replaceStreamData(std::make_shared<Provider>(), QPDFObjectHandle::newNull(),
                           QPDFObjectHandle::newNull());
  pdf->getRoot().replaceKey("/Data", stream);
  Pl_Discard discard;
  EXPECT_THROW(stream.pipeStreamData(&discard, 0, qpdf_dl_none), Thrown);
  for (bool linearize : {false, true}) {
    QPDFWriter writer(*pdf);
    writer.setOutputPipeline(&discard);
    writer.setLinearization(linearize);
    EXPECT_THROW(writer.write(), Thrown);
  }
}

} // namespace
