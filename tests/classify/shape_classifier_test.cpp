// The shape-classifier interface: its default behaviour over a scripted
// implementation, and the parts of the static adapter that need no
// templates.
#include "shape_classifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matching_fixtures.h"
#include "shape_table.h"
#include "training_sample.h"

namespace zorvangel {
namespace {

// Answers with the shapes it was given, remembering what it was asked.
class ScriptedClassifier : public ShapeClassifier {
 public:
  // The table is borrowed, not owned, and has to outlive the classifier.
  explicit ScriptedClassifier(const ShapeTable *table) : table_(table) {}

  int ClassifySample(const TrainingSample & /*sample*/, Image /*page_pix*/, int debug,
                     int keep_this, std::vector<ShapeRating> *results) override {
    asked_debug = debug;
    asked_keep = keep_this;
    *results = answers;
    // By default all answers count as valid. A test can set valid to a smaller number, and then
    // the returned count and the length of results differ, which shows which of the two the caller
    // obeys.
    return valid < 0 ? static_cast<int>(answers.size()) : valid;
  }
  const ShapeTable *GetShapeTable() const override { return table_; }

  std::vector<ShapeRating> answers;
  int valid = -1;
  // The start value -9 is not passed by any test here, so a check on these two fields fails if
  // ClassifySample was not reached.
  int asked_debug = -9;
  int asked_keep = -9;

 private:
  const ShapeTable *table_;
};

class ShapeClassifierTest : public testing::Test {
 protected:
  void SetUp() override {
    classify_.UseCharset({"a", "b", "c"});
    a_ = classify_.Id("a");
    b_ = classify_.Id("b");
    c_ = classify_.Id("c");
    // Shapes are numbered in the order of the AddShape calls, and the AddToShape calls below rely
    // on those numbers. The character set must be loaded first, since the table is built on it and
    // the ids come from it.
    table_ = std::make_unique<ShapeTable>(classify_.unicharset);
    // Shape 0 {a, b}, shape 1 {b, c}, shape 2 {a}, shape 3 {b}.
    table_->AddShape(a_, 10);
    table_->AddToShape(0, b_, 11);
    table_->AddShape(b_, 20);
    table_->AddToShape(1, c_, 21);
    table_->AddShape(a_, 30);
    table_->AddShape(b_, 40);
  }

  MatchClassify classify_;
  // Declared after classify_, so it is destroyed first, while the character set it refers to still
  // exists.
  std::unique_ptr<ShapeTable> table_;
  TrainingSample sample_;
  int a_ = 0;
  int b_ = 0;
  int c_ = 0;
};

TEST_F(ShapeClassifierTest, ShapeAnswersBecomeCharacterAnswersWithAllTheirFonts) {
  ScriptedClassifier classifier(table_.get());
  classifier.answers = {ShapeRating(0, 0.9f), ShapeRating(1, 0.8f)};
  std::vector<UnicharRating> results = {UnicharRating(7, 1.0f)}; // emptied first
  EXPECT_EQ(classifier.UnicharClassifySample(sample_, nullptr, 1, c_, &results), 3);
  EXPECT_EQ(classifier.asked_debug, 1);
  EXPECT_EQ(classifier.asked_keep, c_);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].unichar_id, a_);
  EXPECT_FLOAT_EQ(results[0].rating, 0.9f);
  EXPECT_EQ(results[1].unichar_id, b_);
  EXPECT_FLOAT_EQ(results[1].rating, 0.9f);
  EXPECT_EQ(results[2].unichar_id, c_);
  EXPECT_FLOAT_EQ(results[2].rating, 0.8f);
  std::vector<int> b_fonts;
  for (const ScoredFont &font : results[1].fonts) {
    b_fonts.push_back(font.fontinfo_id);
  }
  EXPECT_EQ(b_fonts, (std::vector<int>{11, 20}));

  // Only the answers the classifier calls valid count.
  classifier.valid = 1;
  // With one valid answer only shape 0 is expanded, which gives a and b, although shape 1 is still
  // in the vector.
  EXPECT_EQ(classifier.UnicharClassifySample(sample_, nullptr, 0, -1, &results), 2);
  EXPECT_EQ(&classifier.GetUnicharset(), &classify_.unicharset);
}

// The return value is the shape id, not the position in the answers: for a the match is the first
// answer, yet 2 is returned. For b, shape 2 is passed over and shape 1 wins at 0.7, so shape 3 is
// not needed. The result pointer may be null when only the id is wanted.
TEST_F(ShapeClassifierTest, BestShapeIsTheFirstAnswerHoldingTheCharacter) {
  ScriptedClassifier classifier(table_.get());
  classifier.answers = {ShapeRating(2, 0.9f), ShapeRating(1, 0.7f), ShapeRating(3, 0.6f)};
  ShapeRating best(-5, -5.0f);
  EXPECT_EQ(classifier.BestShapeForUnichar(sample_, nullptr, b_, &best), 1);
  EXPECT_EQ(classifier.asked_keep, b_);
  EXPECT_EQ(classifier.asked_debug, 0);
  EXPECT_EQ(best.shape_id, 1);
  EXPECT_FLOAT_EQ(best.rating, 0.7f);
  EXPECT_EQ(classifier.BestShapeForUnichar(sample_, nullptr, a_, nullptr), 2);

  // No answered shape holds the character: -1, the record untouched.
  classifier.answers = {ShapeRating(2, 0.9f)};
  ShapeRating untouched(-5, -5.0f);
  EXPECT_EQ(classifier.BestShapeForUnichar(sample_, nullptr, c_, &untouched), -1);
  EXPECT_EQ(untouched.shape_id, -5);
  EXPECT_EQ(untouched.rating, -5.0f);
}

TEST_F(ShapeClassifierTest, DuplicateAnswersAreFilteredByTheirCharacters) {
  ScriptedClassifier classifier(table_.get());
  // Shapes {a}, {a, b}, {b}, {a}: the last two add no new character.
  std::vector<ShapeRating> results = {ShapeRating(2, 0.9f), ShapeRating(0, 0.8f),
                                      ShapeRating(3, 0.7f), ShapeRating(2, 0.6f)};
  classifier.FilterDuplicateUnichars(&results);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].shape_id, 2);
  EXPECT_EQ(results[1].shape_id, 0);
  // A later answer is measured against every earlier one, kept or not.
  results = {ShapeRating(0, 0.9f), ShapeRating(0, 0.8f), ShapeRating(1, 0.7f)};
  classifier.FilterDuplicateUnichars(&results);
  ASSERT_EQ(results.size(), 2u);
  // Shape 1 survives because c is new, even though its b was already covered by shape 0.
  EXPECT_EQ(results[1].shape_id, 1);
}

// The flags appear as [J] and [B] after the rating. A character line ends with its font ids only
// if it has fonts, and the font scores are not printed.
TEST_F(ShapeClassifierTest, PrintingListsEveryAnswer) {
  ScriptedClassifier classifier(table_.get());
  ShapeRating joined(3, 0.25f);
  joined.joined = true;
  ShapeRating broken(0, 0.5f);
  broken.broken = true;
  testing::internal::CaptureStderr();
  classifier.PrintResults("Shapes", {joined, broken});
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed,
            "Shapes\n0.25:[J] " + table_->DebugStr(3) + "\n0.5:[B] " + table_->DebugStr(0) + "\n");

  UnicharRating with_fonts(b_, 0.75f);
  with_fonts.fonts = {ScoredFont(4, 100), ScoredFont(9, 50)};
  testing::internal::CaptureStderr();
  classifier.UnicharPrintResults("Chars", {UnicharRating(a_, 0.5f), with_fonts});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Chars\n0.5: c_id=3=a\n0.75: c_id=4=b Font Vector: 4 9\n");

  std::vector<ScrollView *> windows;
  // The default display has nothing to draw and returns the index it was given, so a caller can
  // chain such calls.
  EXPECT_EQ(classifier.DisplayClassifyAs(sample_, nullptr, a_, 6, windows), 6);
}

TEST_F(ShapeClassifierTest, WithoutItsOwnClassifySampleTheInterfaceAborts) {
  // Bare supplies the shape table but no ClassifySample. UnicharClassifySample therefore reaches
  // the base version, whose assertion ends the process with the message matched here.
  class Bare : public ShapeClassifier {
   public:
    explicit Bare(const ShapeTable *table) : table_(table) {}
    const ShapeTable *GetShapeTable() const override { return table_; }

   private:
    const ShapeTable *table_;
  };
  Bare bare(table_.get());
  std::vector<UnicharRating> results;
  EXPECT_DEATH(bare.UnicharClassifySample(sample_, nullptr, 0, -1, &results),
               "\"Must implement ClassifySample!\" == nullptr");
}

TEST_F(ShapeClassifierTest, TheStaticAdapterSpeaksForTheClassifier) {
  ZorvClassifier adapter(false, &classify_);
  // The adapter has no shape table, so the default way to the character set through the table
  // would not work; it answers with the classifier's own set instead.
  EXPECT_EQ(adapter.GetShapeTable(), nullptr);
  EXPECT_EQ(&adapter.GetUnicharset(), &classify_.unicharset);
  std::vector<ScrollView *> windows;
  testing::internal::CaptureStderr();
  // A negative id means that there is nothing to show and passes silently, while an id without
  // templates is reported. Both return the index 4 unchanged.
  EXPECT_EQ(adapter.DisplayClassifyAs(sample_, nullptr, -1, 4, windows), 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(adapter.DisplayClassifyAs(sample_, nullptr, 5, 4, windows), 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No built-in templates for class/shape 5\n");
  // Without static templates there is nothing to answer with.
  std::vector<UnicharRating> results = {UnicharRating(1, 1.0f)};
  EXPECT_EQ(adapter.UnicharClassifySample(sample_, nullptr, 0, -1, &results), 0);
  // The old entry must be gone even when nothing is classified, or a caller could take it for an
  // answer.
  EXPECT_TRUE(results.empty());
}

} // namespace
} // namespace zorvangel
