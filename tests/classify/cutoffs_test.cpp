// The pffmtable component: class cutoffs from text, shape cutoffs before
// them when a shape table is loaded, and damaged components.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classifier_fixtures.h"

namespace zorvangel {
namespace {

class CutoffsTest : public testing::Test {
 protected:
  void SetUp() override { classify_.UseCharset({"a", "b", "c"}); }

  bool Load(const std::string &bytes, std::string *err, bool swap = false) {
    TFile fp;
    OpenBytes(bytes, swap, &fp);
    testing::internal::CaptureStderr();
    bool ok = classify_.ReadNewCutoffs(&fp, classify_.CharNormCutoffTable);
    *err = testing::internal::GetCapturedStderr();
    return ok;
  }
  uint16_t Cutoff(const char *text) const {
    return classify_.CharNormCutoffTable[classify_.Id(text)];
  }

  // The shape part: a count and that many values, in the given byte order.
  static std::string ShapePart(uint32_t count, const std::vector<uint16_t> &values, bool swap) {
    LayoutBytes b(swap);
    b.Put(count);
    for (uint16_t v : values) {
      b.Put(v);
    }
    return b.str();
  }

  TestClassify classify_;
};

TEST_F(CutoffsTest, TextLinesSetTheirClassesAndTheRestKeep1000) {
  struct Case {
    const char *text;
    int a, b, space; // expected cutoffs
  };
  const Case cases[] = {
      {"", 1000, 1000, 1000},
      {"NULL 12\na 30\n", 30, 1000, 12},
      {"a 30\na 31\n", 31, 1000, 1000},      // the later value holds
      {"a 30\nb x\nb 40\n", 30, 1000, 1000}, // a line that does not parse ends the table
      {"a 65537\nb -1\n", 1, 65535, 1000},   // the low 16 bits
      {"a 30\n\nb 40\n", 30, 1000, 1000},    // an empty line ends it too
      {"  b\t 7 trailing\n", 1000, 7, 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string err;
    ASSERT_TRUE(Load(c.text, &err));
    EXPECT_EQ(err, "");
    EXPECT_EQ(Cutoff("a"), c.a);
    EXPECT_EQ(Cutoff("b"), c.b);
    EXPECT_EQ(classify_.CharNormCutoffTable[0], c.space);
    EXPECT_EQ(classify_.CharNormCutoffTable[MAX_NUM_CLASSES - 1], 1000);
  }
}

TEST_F(CutoffsTest, ACharacterOutsideTheSetFailsTheLoadNamingTheLine) {
  std::string err;
  EXPECT_FALSE(Load("a 30\nb 31\nzz 5\nc 9\n", &err));
  EXPECT_EQ(err, "Damaged pffmtable: line 3 names \"zz\", which is not in the character set\n");
  EXPECT_EQ(Cutoff("b"), 31);
}

TEST_F(CutoffsTest, WithAShapeTableShapeCutoffsComeFirst) {
  classify_.static_shape_table_.reset(new ShapeTable(classify_.unicharset));
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap);
    std::string err;
    ASSERT_TRUE(Load(ShapePart(3, {5, 6, 700}, swap) + "b 40\n", &err, swap));
    EXPECT_EQ(err, "");
    EXPECT_EQ(classify_.shape_cutoffs_, (std::vector<uint16_t>{5, 6, 700}));
    EXPECT_EQ(Cutoff("b"), 40);
  }
  std::string err;
  ASSERT_TRUE(Load(ShapePart(0, {}, false) + "a 2\n", &err));
  EXPECT_TRUE(classify_.shape_cutoffs_.empty());
  EXPECT_EQ(Cutoff("a"), 2);
}

TEST_F(CutoffsTest, DamagedShapePartsAreReportedAndTheTextStillRead) {
  classify_.static_shape_table_.reset(new ShapeTable(classify_.unicharset));
  classify_.shape_cutoffs_ = {9, 9};
  struct Case {
    std::string bytes;
    std::vector<uint16_t> left; // the shape cutoffs afterwards
  };
  const Case cases[] = {
      {ShapePart(50000001, {}, false), {9, 9}},
      // More values than bytes left: refused before the vector grows.
      {ShapePart(40000000, {1, 2}, false), {9, 9}},
      {std::string("\x01\x00", 2), {9, 9}},
  };
  for (const Case &c : cases) {
    std::string err;
    ASSERT_TRUE(Load(c.bytes, &err));
    EXPECT_EQ(err, "Error during read of shapetable pffmtable!\n");
    EXPECT_EQ(classify_.shape_cutoffs_, c.left);
    EXPECT_EQ(Cutoff("a"), 1000);
  }
  // Counted values followed by text: the text after them is read.
  std::string err;
  ASSERT_TRUE(Load(ShapePart(1, {3}, false) + "c 8\n", &err));
  EXPECT_EQ(Cutoff("c"), 8);
}

} // namespace
} // namespace zorvangel
