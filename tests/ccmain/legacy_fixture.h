// The legacy-page fixture of the ccmain tests: an engine whose classifier
// is scripted piece by piece, word results set up for recognition on one
// row, and a small page of two words read through the driver.
#ifndef ZORVANGEL_TESTS_CCMAIN_LEGACY_FIXTURE_H_
#define ZORVANGEL_TESTS_CCMAIN_LEGACY_FIXTURE_H_

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../common/page_builder.h"
#include "../dict/dict_fixtures.h"
#include "../wordrec/scripted_wordrec.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "pass_types.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

// Single pieces are read as `single`; a run of joined pieces is garbage, so
// the search keeps one character per blob.
class PieceEngine : public ScriptedRecogniser<Zorvangel> {
 public:
  using Zorvangel::set_pass1_word_copy_only;
  BLOB_CHOICE_LIST *classify_piece(const std::vector<SEAM *> & /*seams*/, int16_t start,
                                   int16_t end, const char *description, TWERD *word,
                                   BlamerBundle * /*blamer_bundle*/) override {
    const TBOX box = RecordCall(start, end, description, word);
    ScriptedAnswer answer = start == end ? single : joined;
    if (start == end && !by_width.empty()) {
      answer.text = ByWidth(box.width());
    }
    auto *choices = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT(choices).add_to_end(NewChoice(answer, start, end));
    return choices;
  }
  // Pre-classification reads whole blobs; answered as single pieces.
  BLOB_CHOICE_LIST *classify_blob(TBLOB *blob, const char *description, int /*color*/,
                                  BlamerBundle * /*blamer_bundle*/) override {
    calls.push_back({-1, -1, description, blob->bounding_box()});
    auto *choices = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(choices);
    it.add_to_end(new BLOB_CHOICE(unicharset.unichar_to_id(single.text.c_str()), single.rating,
                                  single.certainty, 0, 0.0f, 1000.0f, 0.0f, CLASSIFIER_STATIC));
    return choices;
  }
  ScriptedAnswer single = {"o", 1.0f, -0.5f};
  ScriptedAnswer joined = {"?", 30.0f, -15.0f};
  // When set, a single piece reads as the text of the nearest width: page
  // widths of words of x-height 20, which normalisation scales by 6.4.
  std::vector<std::pair<int, std::string>> by_width;

 private:
  std::string ByWidth(int normalised_width) const {
    std::string best = single.text;
    double best_distance = 1e9;
    for (const auto &entry : by_width) {
      const double distance = std::abs(entry.first * 6.4 - normalised_width);
      if (distance < best_distance) {
        best_distance = distance;
        best = entry.second;
      }
    }
    return best;
  }
};

// The page builder's blobs are boxes without outlines; recognition needs
// outlines, so each becomes a solid rectangle of its box.
inline void MakeBlobsSolid(PAGE_RES *page) {
  PAGE_RES_IT it(page);
  for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
    std::vector<TBOX> boxes;
    C_BLOB_IT blob_it(word->word->cblob_list());
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      boxes.push_back(blob_it.data()->bounding_box());
    }
    word->word->cblob_list()->clear();
    for (const TBOX &box : boxes) {
      blob_it.add_to_end(MakeRectBlob(box.left(), box.bottom(), box.right(), box.top()));
    }
  }
}

class LegacyPassesTest : public testing::Test {
 protected:
  void SetUp() override {
    FillCharset(&engine_.unicharset);
    engine_.language = "tst";
    if (bigrams_.empty()) {
      MakeWordrecContainer(engine_.unicharset, &mgr_);
    } else {
      const UNICHARSET &set = engine_.unicharset;
      std::vector<char> words = DawgBytes(*PackWords({"the", "of", "cat", "tho"}, set));
      std::vector<char> punc =
          PackIds(set, {{kClassUnicharId}, {kClassUnicharId, set.unichar_to_id(".")}},
                  DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION);
      std::vector<char> pairs = DawgBytes(*PackWords(bigrams_, set, DAWG_KIND_WORD, PERM_COMPOUND));
      MakeContainer(&mgr_, "bigram.traineddata",
                    {{ZORV_PUNC_DAWG, punc}, {ZORV_WORD_DAWG, words}, {ZORV_BIGRAM_DAWG, pairs}});
    }
    ASSERT_TRUE(engine_.program_editup("", nullptr, &mgr_));
    int32_t xstarts[2] = {-32767, 32767};
    double coeffs[3] = {0.0, 0.0, 0.0};
    row_ = std::make_unique<ROW>(1, xstarts, coeffs, 20.0f, 8.0f, -5.0f, 0, 0);
    block_ = std::make_unique<BLOCK>("", true, 0, 0, 0, -10, 400, 60);
  }
  void TearDown() override { engine_.end_recog(); }

  // A page word of `count` blobs, each 15 wide and `height` tall on the
  // baseline, set up for recognition by the engine.
  std::unique_ptr<WERD_RES> Word(int count, int height = 20) {
    C_BLOB_LIST blobs;
    C_BLOB_IT blob_it(&blobs);
    for (int i = 0; i < count; ++i) {
      blob_it.add_to_end(MakeRectBlob(10 + 20 * i, 0, 25 + 20 * i, height));
    }
    werds_.push_back(std::make_unique<WERD>(&blobs, 1, nullptr));
    auto word = std::make_unique<WERD_RES>(werds_.back().get());
    word->x_height = row_->x_height();
    word->SetupForRecognition(engine_.unicharset, &engine_, Image(), kOemLegacyOnly, nullptr, false,
                              false, false, row_.get(), block_.get());
    return word;
  }
  WordData Data(WERD_RES *word) {
    WordData data;
    data.word = word;
    data.row = row_.get();
    data.block = block_.get();
    return data;
  }
  // 'o' expects its bottom at 60..68 and its top at 188..196.
  void SetExpectedHeights() {
    engine_.unicharset.set_top_bottom(engine_.unicharset.unichar_to_id("o"), 60, 68, 188, 196);
    engine_.unicharset.post_load_setup();
  }

  // Word pairs of the bigram dictionary; none when empty.
  std::vector<std::string> bigrams_;
  PieceEngine engine_;
  ZorvdataManager mgr_;
  std::unique_ptr<ROW> row_;
  std::unique_ptr<BLOCK> block_;
  std::vector<std::unique_ptr<WERD>> werds_;
};

// A page of two words through the driver on a legacy engine.
class LegacyPageTest : public LegacyPassesTest {
 protected:
  // A new page each time.
  PAGE_RES *Page() {
    builder_ = std::make_unique<PageBuilder>();
    BlockPlan &block = builder_->AddBlock(TBOX(0, 0, 300, 100));
    RowPlan row = PageBuilder::Row({"oo", "ooo"}, 20, -1);
    row.x_height = 20.0f;
    for (WordPlan &word : row.words) {
      word.no_result = true;
    }
    block.rows.push_back(row);
    PAGE_RES *page = builder_->Build(&engine_);
    MakeBlobsSolid(page);
    PAGE_RES_IT it(page);
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      word->x_height = 20.0f;
    }
    return page;
  }
  std::vector<std::string> Texts(PAGE_RES *page) {
    std::vector<std::string> texts;
    PAGE_RES_IT it(page);
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      texts.push_back(word->best_choice != nullptr ? word->best_choice->text_string() : "<none>");
    }
    return texts;
  }
  std::unique_ptr<PageBuilder> builder_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCMAIN_LEGACY_FIXTURE_H_
