// Training the adaptive classifier on a word the page read otherwise: the
// word is regrouped by the given text and its characters are learned.
#include <allheaders.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../wordrec/scripted_wordrec.h"
#include "adapted_templates.h"
#include "held_page_api.h"
#include "page_builder.h"
#include "pageres.h"

namespace zorvangel {
namespace {

// An engine whose classifier is scripted and whose adaptive templates the
// test can read.
class AdaptingEngine : public ScriptedRecogniser<Zorvangel> {
 public:
  using Classify::AdaptedTemplates;
};

// A held page over an engine that knows the letters and has empty adaptive
// templates.
class AdaptingPageAPI : public HeldPageAPI {
 public:
  AdaptingPageAPI() : HeldPageAPI(pixCreate(640, 100, 1), 300) {
    auto *engine = new AdaptingEngine;
    *engine->pix_binary_address() = pixCreate(640, 100, 1);
    engine->set_pix_original(Image(pixCreate(640, 100, 1)));
    engine->language = "tst";
    FillCharset(&engine->unicharset);
    MakeWordrecContainer(engine->unicharset, &mgr_);
    ok_ = engine->program_editup("", nullptr, &mgr_) && engine->InitAdaptiveClassifier(nullptr);
    engine->zorvedit_ocr_engine_mode.set_value(0);
    engine_.reset(engine);
    scripted_ = engine;
  }
  ~AdaptingPageAPI() override { scripted_->end_recog(); }

  PAGE_RES *HoldRecognisedPage(PageBuilder *builder) {
    HoldOwned(builder);
    page_recognised_ = true;
    return page_results_.get();
  }
  bool ok() const { return ok_; }
  AdaptingEngine *scripted() { return scripted_; }

 private:
  ZorvdataManager mgr_;
  AdaptingEngine *scripted_ = nullptr;
  bool ok_ = false;
};

TEST(WordAdaptationTest, AWordReadOtherwiseIsRegroupedByTheTextAndLearned) {
  PageBuilder builder;
  ASSERT_TRUE(builder.loaded());
  // The page reads "ab": two blobs, at 10..30 and 30..50 (the word's box
  // split evenly).
  WordPlan word = PageBuilder::Word(PageBuilder::Chars("ab"), TBOX(10, 40, 50, 60));
  RowPlan row;
  row.offset = 40;
  row.x_height = 20.0f;
  row.words.push_back(word);
  builder.AddBlock(TBOX(0, 0, 640, 100)).rows.push_back(row);
  AdaptingPageAPI api;
  ASSERT_TRUE(api.ok());
  PAGE_RES *page = api.HoldRecognisedPage(&builder);
  // The builder's blobs are bare boxes; learning needs their outlines.
  C_BLOB_LIST *blobs = PAGE_RES_IT(page).word()->word->cblob_list();
  blobs->clear();
  C_BLOB_IT blob_it(blobs);
  blob_it.add_to_end(MakeRectBlob(10, 40, 30, 60));
  blob_it.add_to_end(MakeRectBlob(30, 40, 50, 60));
  AdaptingEngine *engine = api.scripted();
  // The classifier reads the first blob as "a" and the second as "c".
  engine->default_answers = {};
  engine->Answer(10, 30, {{"a", 1.0f, -1.0f}});
  engine->Answer(30, 50, {{"c", 1.0f, -1.0f}});
  const UNICHAR_ID a = engine->unicharset.unichar_to_id("a");
  const UNICHAR_ID c = engine->unicharset.unichar_to_id("c");
  ASSERT_NE(engine->AdaptedTemplates, nullptr);
  ASSERT_TRUE(engine->AdaptedTemplates->Classes[a]->IsEmpty());
  ASSERT_TRUE(engine->AdaptedTemplates->Classes[c]->IsEmpty());
  api.SetPageSegMode(kPsmSingleLine);

  testing::internal::CaptureStderr();
  const bool adapted = api.AdaptToWordStr(kPsmSingleWord, "a c");
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(adapted) << printed;
  EXPECT_EQ(api.GetPageSegMode(), kPsmSingleLine);
  EXPECT_EQ(printed.find("FAILURE"), std::string::npos) << printed;
  // The word was regrouped by the given text: one piece per character, the
  // letters as its truth.
  WERD_RES *first = PAGE_RES_IT(api.page()).word();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->best_state, (std::vector<int>{1, 1}));
  EXPECT_EQ(first->correct_text, (std::vector<std::string>{"a", "c"}));
  // Both letters were learned; "b", which the page read, was not.
  EXPECT_FALSE(engine->AdaptedTemplates->Classes[a]->IsEmpty());
  EXPECT_FALSE(engine->AdaptedTemplates->Classes[c]->IsEmpty());
  EXPECT_TRUE(engine->AdaptedTemplates->Classes[engine->unicharset.unichar_to_id("b")]->IsEmpty());
  EXPECT_EQ(engine->AdaptedTemplates->NonEmptyClassCount, 2);
}

} // namespace
} // namespace zorvangel
