// The legacy road of the recognition passes: a word read in pass 1 and what
// the classifier and the document dictionary learn from it, pass 2's re-run,
// the x-height retest, pre-classification, the blame summary, and a page read
// by a legacy engine from pass 1 to the end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/page_builder.h"
#include "../common/scoped_setting.h"
#include "../dict/dict_fixtures.h"
#include "../wordrec/scripted_wordrec.h"
#include "legacy_fixture.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "pass_types.h"
#include "progress.h"
#include "trie.h"
#include "werd.h"
#include "word_results.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

TEST_F(LegacyPassesTest, PassOneReadsAWordAndMarksIt) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  auto word = Word(3);
  WordData data = Data(word.get());
  WERD_RES *in = word.get();
  PointerVector<WERD_RES> out;
  engine_.classify_word_pass1(data, &in, &out);
  EXPECT_TRUE(out.empty());
  ASSERT_NE(word->best_choice, nullptr);
  EXPECT_EQ(word->best_choice->text_string(), "ooo");
  ASSERT_NE(word->raw_choice, nullptr);
  ASSERT_NE(word->box_word, nullptr);
  EXPECT_EQ(word->box_word->length(), 3u);
  EXPECT_EQ(word->reject_map.length(), 3);
  EXPECT_FALSE(engine_.calls.empty());
}

TEST_F(LegacyPassesTest, AFailedWordIsNotSearched) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  auto word = Word(2);
  word->zorv_failed = true;
  WordData data = Data(word.get());
  WERD_RES *in = word.get();
  PointerVector<WERD_RES> out;
  engine_.classify_word_pass1(data, &in, &out);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(word->best_choice, nullptr);
}

// The adaptation mode decides whether the word's reading becomes the text
// the classifier learns; the document dictionary takes a sure word that no
// other dictionary knows.
TEST_F(LegacyPassesTest, PassOneLearnsAndFillsTheDocumentDictionary) {
  struct Case {
    int adaption_mode;
    bool doc_dict;
    bool learns;
    bool in_doc_dict;
  };
  const Case cases[] = {
      {0, false, false, false},
      {3, false, true, false}, // would-adapt or accepted
      {0, true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.adaption_mode);
    SCOPED_TRACE(c.doc_dict);
    ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
    ScopedSetting adapt(engine_.zorvedit_zorv_adaption_mode, c.adaption_mode);
    ScopedSetting doc(engine_.zorvedit_enable_doc_dict, c.doc_dict);
    engine_.single = {"o", 0.1f, -0.05f};
    Dict &dict = engine_.getDict();
    for (Trie *trie : {dict.document_trie, dict.pending_trie.get()}) {
      if (trie != nullptr) {
        trie->clear();
      }
    }
    auto word = Word(3);
    WordData data = Data(word.get());
    WERD_RES *in = word.get();
    PointerVector<WERD_RES> out;
    engine_.classify_word_pass1(data, &in, &out);
    ASSERT_NE(word->best_choice, nullptr);
    ASSERT_EQ(word->best_choice->text_string(), "ooo");
    if (c.learns) {
      EXPECT_EQ(word->correct_text, (std::vector<std::string>{"o", "o", "o"}));
    } else {
      EXPECT_TRUE(word->correct_text.empty());
    }
    WERD_CHOICE ooo("ooo", engine_.unicharset);
    EXPECT_EQ(engine_.getDict().valid_word(ooo) != 0, c.in_doc_dict);
  }
}

TEST_F(LegacyPassesTest, PassTwoRereadsOnlyWordsNotDone) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  struct Case {
    bool done;
    bool reread;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.done);
    engine_.calls.clear();
    auto word = Word(2);
    word->done = c.done;
    word->x_height = 0.0f;
    word->caps_height = 7.0f;
    WordData data = Data(word.get());
    WERD_RES *in = word.get();
    PointerVector<WERD_RES> out;
    engine_.classify_word_pass2(data, &in, &out);
    EXPECT_EQ(!engine_.calls.empty(), c.reread);
    if (c.reread) {
      ASSERT_NE(word->best_choice, nullptr);
      EXPECT_EQ(word->best_choice->text_string(), "oo");
      EXPECT_EQ(word->caps_height, 0.0f);
      EXPECT_EQ(word->x_height, row_->x_height());
    } else {
      EXPECT_EQ(word->caps_height, 7.0f);
    }
  }
}

TEST_F(LegacyPassesTest, PassTwoLeavesLineRecogniserEnginesAlone) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 1);
  auto word = Word(2);
  WordData data = Data(word.get());
  WERD_RES *in = word.get();
  PointerVector<WERD_RES> out;
  engine_.classify_word_pass2(data, &in, &out);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(word->best_choice, nullptr);
}

// Tops and bottoms in normalised space (baseline 64, x-height 128 above it).
std::unique_ptr<WERD_RES> MeasuredWord(const UNICHARSET &set, const std::string &text,
                                       const std::vector<TBOX> &boxes) {
  auto word = std::make_unique<WERD_RES>();
  word->uch_set = &set;
  word->best_choice = new WERD_CHOICE(text.c_str(), set);
  WERD_CHOICE_IT choice_it(&word->best_choices);
  choice_it.add_to_end(word->best_choice); // the word owns it
  word->rebuild_word = new TWERD;
  for (const TBOX &b : boxes) {
    word->rebuild_word->blobs.push_back(PolyBlob({Rect(b.left(), b.bottom(), b.right(), b.top())}));
  }
  word->x_height = 20.0f;
  return word;
}

TEST_F(LegacyPassesTest, MisfitTopsAndTheVotedHeight) {
  SetExpectedHeights();
  // 'c' may reach anywhere from 100 to 200: it neither misfits nor votes.
  engine_.unicharset.set_top_bottom(engine_.unicharset.unichar_to_id("c"), 60, 68, 100, 200);
  engine_.unicharset.post_load_setup();
  struct Case {
    std::string text;
    int bottom, top;
    int misfits;
    float x_height; // 0: no change worth trying
    float shift;
  };
  const Case cases[] = {
      {"oo", 64, 212, 2, 149.0f, 0.0f}, // 20 too tall: x-height range 144..153
      {"..", 64, 212, 0, 0.0f, 0.0f},   // punctuation takes no part
      {"cc", 64, 230, 0, 0.0f, 0.0f},   // top range too wide
      // Lifted by 20: the bottoms vote a shift of -20 and the word keeps its
      // x-height.
      {"oo", 84, 212, 2, 20.0f, 20.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.bottom) + "-" + std::to_string(c.top));
    auto word = MeasuredWord(engine_.unicharset, c.text,
                             {TBOX(0, c.bottom, 40, c.top), TBOX(50, c.bottom, 90, c.top)});
    EXPECT_EQ(engine_.CountMisfitTops(word.get()), c.misfits);
    float shift = -1.0f;
    EXPECT_NEAR(engine_.ComputeCompatibleXheight(word.get(), &shift), c.x_height, 1.0f);
    EXPECT_NEAR(shift, c.shift, 0.5f);
  }
  // A change smaller than x_ht_min_change is not worth a retry.
  ScopedSetting min_change(engine_.x_ht_min_change, 30);
  auto word = MeasuredWord(engine_.unicharset, "oo", {TBOX(0, 64, 40, 212), TBOX(50, 64, 90, 212)});
  float shift = 0.0f;
  EXPECT_EQ(engine_.ComputeCompatibleXheight(word.get(), &shift), 0.0f);
}

TEST_F(LegacyPassesTest, XHeightRetestKeepsABetterFittingReading) {
  SetExpectedHeights();
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  struct Case {
    ScriptedAnswer reread;
    bool accepted;
  };
  const Case cases[] = {
      {{"o", 0.5f, -0.2f}, true},  // fits and is surer
      {{"o", 1.0f, -0.5f}, false}, // fits, but no surer and no better rated
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.accepted);
    engine_.single = {"o", 1.0f, -0.5f};
    // 25 tall on a row of x-height 20: the normalised tops reach 224.
    auto word = Word(2, 25);
    engine_.match_word_pass_n(1, word.get(), row_.get(), block_.get());
    ASSERT_NE(word->best_choice, nullptr);
    ASSERT_EQ(engine_.CountMisfitTops(word.get()), 2);
    engine_.single = c.reread;
    engine_.calls.clear();
    EXPECT_EQ(engine_.TrainedXheightFix(word.get(), block_.get(), row_.get()), c.accepted);
    EXPECT_FALSE(engine_.calls.empty()); // re-read either way
    if (c.accepted) {
      EXPECT_NEAR(word->x_height, 25.0f, 0.5f);
      EXPECT_EQ(engine_.CountMisfitTops(word.get()), 0);
      EXPECT_FLOAT_EQ(word->best_choice->certainty(), -0.2f);
    } else {
      EXPECT_EQ(word->x_height, 20.0f);
      EXPECT_EQ(engine_.CountMisfitTops(word.get()), 2);
    }
  }
}

TEST_F(LegacyPassesTest, XHeightRetestWithoutMisfitsReadsNothingAgain) {
  SetExpectedHeights();
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  engine_.single = {".", 1.0f, -0.5f};
  auto word = Word(2, 25);
  engine_.match_word_pass_n(1, word.get(), row_.get(), block_.get());
  engine_.calls.clear();
  EXPECT_FALSE(engine_.TrainedXheightFix(word.get(), block_.get(), row_.get()));
  EXPECT_TRUE(engine_.calls.empty());
}

TEST_F(LegacyPassesTest, PreclassificationFillsTheDiagonalOnce) {
  auto word = Word(3);
  // Filled in place: the records own their results.
  std::vector<WordData> words(1);
  words[0] = Data(word.get());
  auto *result = new WERD_RES;
  result->InitForRetryRecognition(*word);
  result->SetupForRecognition(engine_.unicharset, &engine_, Image(), kOemLegacyOnly, nullptr, false,
                              false, false, row_.get(), block_.get());
  words[0].language_results.push_back(result);
  engine_.PrerecAllWordsPar(words);
  ASSERT_EQ(engine_.calls.size(), 3u);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(engine_.calls[b].description, "par");
    ASSERT_NE(result->ratings->get(b, b), nullptr);
  }
  // The chopping search finds the cells filled and does not classify again.
  engine_.calls.clear();
  engine_.match_word_pass_n(1, result, row_.get(), block_.get());
  ASSERT_NE(result->best_choice, nullptr);
  EXPECT_EQ(result->best_choice->text_string(), "ooo");
  for (const auto &call : engine_.calls) {
    EXPECT_NE(call.start, call.end) << "piece " << call.start << " read again";
  }
  // Cells read already are not read again.
  engine_.calls.clear();
  engine_.PrerecAllWordsPar(words);
  EXPECT_TRUE(engine_.calls.empty());
}

TEST_F(LegacyPageTest, ALegacyPageRunsItsPassesAndPostPasses) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting blamer(engine_.wordrec_run_blamer, true);
  PAGE_RES *page = Page();
  ETEXT_DESC monitor;
  ASSERT_TRUE(engine_.recog_all_words(page, &monitor, nullptr, nullptr, 0));
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"oo", "ooo"}));
  EXPECT_EQ(engine_.stats().page_word_count, 2);
  EXPECT_EQ(monitor.progress, 100);
  // The blame pass gave every word a record and counted its reason.
  int counted = 0;
  for (int count : page->blame_reasons) {
    counted += count;
  }
  EXPECT_EQ(counted, 2);
  PAGE_RES_IT it(page);
  for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
    EXPECT_NE(word->blamer_bundle, nullptr);
    EXPECT_EQ(word->reject_map.length(), static_cast<int>(word->best_choice->length()));
  }
}

// Pass 1 builds each word's normalised copy once, in its result, instead
// of twice; the page must end exactly as with both copies built.
TEST_F(LegacyPageTest, PassOneSetUpThroughTheResultReadsTheSame) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  std::string results[2];
  for (bool copy_only : {true, false}) {
    SCOPED_TRACE(copy_only);
    engine_.set_pass1_word_copy_only(copy_only);
    PAGE_RES *page = Page();
    std::vector<WordData> words;
    engine_.SetupAllWordsPassN(1, nullptr, nullptr, page, &words);
    ASSERT_EQ(words.size(), 2u);
    for (const WordData &data : words) {
      // The short road leaves the word's own copy unbuilt but its boxes set.
      EXPECT_EQ(data.word->chopped_word == nullptr, copy_only);
      ASSERT_NE(data.word->bln_boxes, nullptr);
      EXPECT_EQ(data.word->bln_boxes->length(), data.word->word->cblob_list()->length());
    }
    ASSERT_TRUE(engine_.recog_all_words(page, nullptr, nullptr, nullptr, 0));
    results[copy_only ? 0 : 1] = WordResults(page);
  }
  engine_.set_pass1_word_copy_only(true);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0].find(" bln none"), std::string::npos);
}

TEST_F(LegacyPageTest, AStopInPassTwoKeepsPassOnesReadings) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  // Pass 2 reports 70 % at its first word and 85 % at its second.
  for (int16_t stop_at : {70, 85}) {
    SCOPED_TRACE(stop_at);
    PAGE_RES *page = Page();
    struct Stop {
      ETEXT_DESC *monitor;
      int16_t at;
    };
    ETEXT_DESC monitor;
    Stop stop = {&monitor, stop_at};
    monitor.cancel_target = &stop;
    monitor.cancel = [](void *target, int) {
      const auto *s = static_cast<Stop *>(target);
      return s->monitor->progress >= s->at;
    };
    EXPECT_FALSE(engine_.recog_all_words(page, &monitor, nullptr, nullptr, 0));
    EXPECT_EQ(monitor.progress, stop_at);
    EXPECT_EQ(Texts(page), (std::vector<std::string>{"oo", "ooo"}));
  }
}

TEST_F(LegacyPageTest, PassOneAloneSkipsThePostPasses) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting blamer(engine_.wordrec_run_blamer, true);
  PAGE_RES *page = Page();
  ASSERT_TRUE(engine_.recog_all_words(page, nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"oo", "ooo"}));
  int counted = 0;
  for (int count : page->blame_reasons) {
    counted += count;
  }
  EXPECT_EQ(counted, 0);
}

TEST_F(LegacyPageTest, PreclassifiedPageReadsTheSame) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting parallel(engine_.zorvedit_parallelize, 1);
  PAGE_RES *page = Page();
  ASSERT_TRUE(engine_.recog_all_words(page, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"oo", "ooo"}));
  bool any_par = false;
  for (const auto &call : engine_.calls) {
    any_par = any_par || call.description == "par";
  }
  EXPECT_TRUE(any_par);
}

// A page of words read in pass 1, whose choices the test then states.
class CorrectionTest : public LegacyPageTest {
 protected:
  CorrectionTest() { bigrams_ = {"of the", "of tho"}; }
  // Words of the page in order, after pass 1.
  std::vector<WERD_RES *> ReadPage(const std::vector<std::string> &texts) {
    return ReadRows({texts});
  }
  // Rows 40 apart from the top; blanks gives the blanks before each word
  // of the last row (1 when empty).
  std::vector<WERD_RES *> ReadRows(const std::vector<std::vector<std::string>> &rows,
                                   const std::vector<int> &blanks = {}) {
    pages_ = std::make_unique<PageBuilder>();
    BlockPlan &block = pages_->AddBlock(TBOX(0, 0, 800, 40 * static_cast<int>(rows.size()) + 40));
    for (size_t r = 0; r < rows.size(); ++r) {
      RowPlan row = PageBuilder::Row(rows[r], 40 * static_cast<int>(rows.size() - r), -1);
      for (size_t w = 0; w < row.words.size(); ++w) {
        row.words[w].no_result = true;
        if (r + 1 == rows.size() && w < blanks.size()) {
          row.words[w].blanks = blanks[w];
        }
      }
      block.rows.push_back(row);
    }
    page_ = pages_->Build(&engine_);
    MakeBlobsSolid(page_);
    PAGE_RES_IT it(page_);
    std::vector<WERD_RES *> words;
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      word->x_height = 20.0f;
      words.push_back(word);
    }
    ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
    EXPECT_TRUE(engine_.recog_all_words(page_, nullptr, nullptr, nullptr, 1));
    // Every character starts accepted; the tests state the rejects.
    for (WERD_RES *word : words) {
      EXPECT_NE(word->best_choice, nullptr);
      if (word->best_choice != nullptr) {
        word->reject_map.initialise(static_cast<uint16_t>(word->best_choice->length()));
      }
    }
    return words;
  }
  // The word's choices become these (text, rating), the first the best.
  void SetChoices(WERD_RES *word, const std::vector<std::pair<std::string, float>> &choices) {
    word->best_choices.clear();
    WERD_CHOICE_IT it(&word->best_choices);
    word->best_choice = nullptr;
    for (const auto &choice : choices) {
      auto *c = new WERD_CHOICE(choice.first.c_str(), engine_.unicharset);
      ASSERT_EQ(c->length(), word->chopped_word->NumBlobs()) << choice.first;
      c->set_rating(choice.second);
      it.add_to_end(c);
      if (word->best_choice == nullptr) {
        word->best_choice = c;
      }
    }
    word->reject_map.initialise(static_cast<uint16_t>(word->best_choice->length()));
    word->reject_map.rej_word_not_zorv_accepted();
  }
  std::unique_ptr<PageBuilder> pages_;
  // Two words read in pass 1 whose choices then become these.
  std::vector<WERD_RES *> ReadPair(const std::vector<std::pair<std::string, float>> &first,
                                   const std::vector<std::pair<std::string, float>> &second) {
    std::vector<WERD_RES *> words = ReadPage(
        {std::string(first[0].first.size(), 'o'), std::string(second[0].first.size(), 'o')});
    if (words.size() == 2) {
      SetChoices(words[0], first);
      SetChoices(words[1], second);
    }
    return words;
  }
  PAGE_RES *page_ = nullptr;
};

TEST_F(CorrectionTest, DictionaryCorrectionTakesTheFirstDictionaryAlternative) {
  struct Case {
    std::vector<std::pair<std::string, float>> choices;
    std::string after;
    bool replaced;
  };
  const Case cases[] = {
      {{{"tbe", 1.0f}, {"the", 2.0f}, {"thc", 3.0f}}, "the", true},
      {{{"tbe", 1.0f}, {"thc", 2.0f}, {"cat", 3.0f}, {"the", 4.0f}}, "cat", true},
      {{{"tbe", 1.0f}}, "tbe", false},                // nothing else to take
      {{{"the", 1.0f}, {"cat", 2.0f}}, "the", false}, // already a word
      {{{"tbe", 1.0f}, {"thc", 2.0f}}, "tbe", false}, // no alternative is
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.choices[0].first + " -> " + c.after);
    std::vector<WERD_RES *> words = ReadPage({"ooo"});
    ASSERT_EQ(words.size(), 1u);
    SetChoices(words[0], c.choices);
    engine_.dictionary_correction_pass(page_);
    EXPECT_EQ(words[0]->best_choice->text_string(), c.after);
    // A replaced reading is accepted whole; a kept one keeps its rejections.
    EXPECT_EQ(words[0]->reject_map.accept_count(), c.replaced ? 3 : 0);
  }
}

TEST_F(CorrectionTest, BigramCorrectionTakesTheCheapestKnownPair) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, float>> first, second;
    std::string after1, after2;
    bool first_kept; // the first word's best choice is the same object
  };
  const Case cases[] = {
      {"second word mended", {{"of", 1.0f}}, {{"tbe", 1.0f}, {"the", 2.0f}}, "of", "the", true},
      {"already a pair", {{"of", 1.0f}}, {{"the", 1.0f}, {"tho", 0.5f}}, "of", "the", true},
      {"tie: first found",
       {{"of", 2.5f}},
       {{"tbe", 1.0f}, {"the", 2.5f}, {"tho", 2.5f}},
       "of",
       "the",
       true},
      {"cheaper later",
       {{"of", 2.5f}},
       {{"tbe", 1.0f}, {"the", 2.5f}, {"tho", 2.4f}},
       "of",
       "tho",
       true},
      {"both mended",
       {{"ot", 1.0f}, {"of", 2.0f}},
       {{"tbe", 1.0f}, {"the", 2.0f}},
       "of",
       "the",
       false},
      {"no pair known", {{"ot", 1.0f}}, {{"tbe", 1.0f}, {"cat", 2.0f}}, "ot", "tbe", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WERD_RES *> words = ReadPair(c.first, c.second);
    ASSERT_EQ(words.size(), 2u);
    const WERD_CHOICE *first_before = words[0]->best_choice;
    engine_.bigram_correction_pass(page_);
    EXPECT_EQ(words[0]->best_choice->text_string(), c.after1);
    EXPECT_EQ(words[1]->best_choice->text_string(), c.after2);
    EXPECT_EQ(words[0]->best_choice == first_before, c.first_kept);
  }
}

TEST_F(CorrectionTest, BigramCorrectionLeavesCaseAndRepeatedWordsAlone) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, float>> first, second;
    bool repeated;
  };
  const Case cases[] = {
      // Of The. fails as a pair, of the passes, but differs only in case
      // and end punctuation.
      {"case and stop", {{"Of", 1.0f}, {"of", 2.0f}}, {{"Tho.", 1.0f}, {"tho.", 2.0f}}, false},
      {"repeated word", {{"of", 1.0f}}, {{"tbe", 1.0f}, {"the", 2.0f}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WERD_RES *> words = ReadPair(c.first, c.second);
    ASSERT_EQ(words.size(), 2u);
    if (c.repeated) {
      words[1]->word->set_flag(W_REP_CHAR, true);
    }
    engine_.bigram_correction_pass(page_);
    EXPECT_EQ(words[0]->best_choice->text_string(), c.first[0].first);
    EXPECT_EQ(words[1]->best_choice->text_string(), c.second[0].first);
  }
}

TEST(OutlineErrorsTest, ExpectedOutlineCounts) {
  Zorvangel engine;
  struct Case {
    char c;
    int16_t outlines;
    int16_t errors;
  };
  const Case cases[] = {{'a', 1, 0}, {'a', 3, 2}, {'a', 0, 1}, {'i', 2, 0},
                        {'i', 3, 1}, {'%', 3, 0}, {'|', 5, 0}, {':', 1, 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(engine.count_outline_errs(c.c, c.outlines), c.errors) << c.c << " " << c.outlines;
  }
}

class RejectionTest : public CorrectionTest {
 protected:
  // Rejects the first `count` characters of the word for a poor match.
  static void Reject(WERD_RES *word, int count) {
    for (int i = 0; i < count; ++i) {
      word->reject_map[i].set_flag(R_POOR_MATCH);
    }
  }
  static std::vector<int> AcceptCounts(const std::vector<WERD_RES *> &words) {
    std::vector<int> counts;
    for (const WERD_RES *word : words) {
      counts.push_back(word->reject_map.accept_count());
    }
    return counts;
  }
  void SetUp() override {
    CorrectionTest::SetUp();
    // No word of these pages is a dictionary word, and no reject is won
    // back unless a test says so.
    unrej_ = std::make_unique<ScopedSetting<BoolParam>>(engine_.zorvedit_good_quality_unrej, false);
  }
  void TearDown() override {
    unrej_.reset();
    CorrectionTest::TearDown();
  }
  std::unique_ptr<ScopedSetting<BoolParam>> unrej_;
};

TEST_F(RejectionTest, APageOfMostlyRejectsIsRejectedWhole) {
  std::vector<WERD_RES *> words = ReadPage({"ooo", "ooo", "o"});
  Reject(words[0], 3);
  Reject(words[1], 3);
  engine_.rejection_passes(page_, nullptr, nullptr, nullptr);
  EXPECT_TRUE(page_->rejected);
  EXPECT_EQ(page_->char_count, 7);
  EXPECT_EQ(page_->rej_count, 6);
  EXPECT_TRUE(words[2]->reject_map[0].flag(R_DOC_REJ));
  EXPECT_FALSE(words[0]->reject_map[0].flag(R_DOC_REJ)); // rejected already
  EXPECT_EQ(AcceptCounts(words), (std::vector<int>{0, 0, 0}));
}

// A block of 50 % rejects: perfect words of two characters or more are
// spared, a one-character word is not; the space before a rejected word
// that follows a rejected word one blank away is rejected too.
TEST_F(RejectionTest, BlockRejectionSparesPerfectWords) {
  struct Case {
    int blanks;
    bool space_rejected;
  };
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.blanks);
    std::vector<WERD_RES *> words = ReadRows({{"oo", "o", "ooooo"}}, {1, 1, c.blanks});
    Reject(words[2], 4);
    engine_.rejection_passes(page_, nullptr, nullptr, nullptr);
    EXPECT_FALSE(page_->rejected);
    EXPECT_EQ(AcceptCounts(words), (std::vector<int>{2, 0, 0}));
    EXPECT_TRUE(words[1]->reject_map[0].flag(R_BLOCK_REJ));
    EXPECT_TRUE(words[2]->reject_map[4].flag(R_BLOCK_REJ));
    EXPECT_FALSE(words[1]->reject_spaces); // its neighbour was spared
    EXPECT_EQ(words[2]->reject_spaces, c.space_rejected);
  }
}

// Rows of a block that is not rejected: a row of 50 % rejects is rejected
// unless whole-word rejects make 70 % or more of them.
TEST_F(RejectionTest, RowRejectionUnlessWholeWordsMakeTheRejects) {
  struct Case {
    const char *name;
    int first_rejects;  // of "oooo"
    int second_rejects; // of "ooooo"
    std::vector<int> after;
  };
  const Case cases[] = {
      {"whole words protect the row", 4, 1, {5, 5, 0, 4, 1}},
      {"scattered rejects", 3, 2, {5, 5, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WERD_RES *> words = ReadRows({{"ooooo", "ooooo"}, {"oooo", "ooooo", "o"}});
    ASSERT_EQ(words.size(), 5u);
    Reject(words[2], c.first_rejects);
    Reject(words[3], c.second_rejects);
    engine_.rejection_passes(page_, nullptr, nullptr, nullptr);
    EXPECT_EQ(AcceptCounts(words), c.after);
    EXPECT_EQ(words[4]->reject_map[0].flag(R_ROW_REJ), c.after[4] == 0);
  }
}

// On a good page the characters rejected only for their permuter and
// matched to their starting blobs are won back, and the counts recounted.
TEST_F(RejectionTest, AGoodPageWinsBackPermuterRejects) {
  ScopedSetting unrej(engine_.zorvedit_good_quality_unrej, true);
  struct Case {
    bool test_adaption;
    int accepted;
    int rejects;
  };
  for (const Case c : {Case{false, 5, 0}, Case{true, 4, 0}}) {
    SCOPED_TRACE(c.test_adaption);
    ScopedSetting adaption(engine_.zorvedit_test_adaption, c.test_adaption);
    std::vector<WERD_RES *> words = ReadRows({{"ooooo", "ooooo", "ooooo", "ooooo"}});
    words[1]->reject_map[2].set_flag(R_BAD_PERMUTER);
    engine_.rejection_passes(page_, nullptr, nullptr, nullptr);
    EXPECT_EQ(words[1]->reject_map.accept_count(), c.accepted);
    EXPECT_EQ(words[1]->reject_map[2].flag(R_QUALITY_ACCEPT), !c.test_adaption);
    EXPECT_EQ(page_->rej_count, c.rejects); // no statistics at all when testing adaption
  }
}

// The quality sums hold a dense page's counts (more than a 16-bit sum can);
// a run without pass 1 has no word count to report progress by.
TEST_F(RejectionTest, QualitySumsAndProgress) {
  std::vector<WERD_RES *> words = ReadPage({"ooo", "oo"});
  engine_.stats().blob_quality_sum = 32766;
  engine_.stats().char_quality_sum = 32766;
  engine_.stats().outline_error_sum = 32767;
  ETEXT_DESC monitor;
  monitor.progress = 42;
  engine_.stats().page_word_count = 0;
  engine_.rejection_passes(page_, &monitor, nullptr, nullptr);
  EXPECT_EQ(monitor.progress, 42);
  EXPECT_EQ(engine_.stats().blob_quality_sum, 32771);
  EXPECT_EQ(engine_.stats().char_quality_sum, 32771);
  EXPECT_EQ(engine_.stats().outline_error_sum, 32767);
  words = ReadPage({"ooo", "oo"});
  engine_.stats().page_word_count = 2;
  engine_.rejection_passes(page_, &monitor, nullptr, nullptr);
  EXPECT_EQ(monitor.progress, 100);
}

// A word of one solid blob over box, with the given flags and blanks.
std::unique_ptr<WERD> BoxWordOf(const TBOX &box, bool eol, uint8_t blanks) {
  C_BLOB_LIST blobs;
  C_BLOB_IT it(&blobs);
  it.add_to_end(MakeRectBlob(box.left(), box.bottom(), box.right(), box.top()));
  auto word = std::make_unique<WERD>(&blobs, blanks, nullptr);
  word->set_flag(W_EOL, eol);
  return word;
}

TEST(LineEndTest, CodesByFlagsBlocksBlanksAndRoom) {
  // Word space 10; the block's right edge at 300.
  BLOCK block("", true, 0, 10, 0, 0, 300, 100);
  BLOCK other("", true, 0, 10, 0, 200, 300, 300);
  struct Case {
    const char *name;
    bool eol;
    bool next_exists;
    bool same_block;
    uint8_t next_blanks;
    int word_right, next_width;
    char code;
  };
  const Case cases[] = {
      {"not a line end", false, false, true, 0, 100, 20, 0},
      {"last word", true, false, true, 0, 100, 20, 10},
      {"next in another block", true, true, false, 0, 100, 20, 10},
      {"blanks before the next", true, true, true, 1, 100, 20, 13},
      {"room left for the next", true, true, true, 0, 250, 30, 13}, // 300-250-10 = 40 > 30
      {"no room for the next", true, true, true, 0, 250, 40, 10},   // 40 > 40 fails
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto word = BoxWordOf(TBOX(c.word_right - 20, 10, c.word_right, 30), c.eol, 1);
    auto next = BoxWordOf(TBOX(10, 50, 10 + c.next_width, 70), false, c.next_blanks);
    EXPECT_EQ(determine_newline_type(word.get(), &block, c.next_exists ? next.get() : nullptr,
                                     c.next_exists ? (c.same_block ? &block : &other) : nullptr),
              c.code);
  }
}

class OutputPassTest : public LegacyPassesTest {
 protected:
  // A recognised word of the given characters, every one rejected with the
  // given flag (none: the map is all accepted).
  std::unique_ptr<WERD_RES> Rejected(const std::vector<std::string> &chars, int rejects,
                                     REJ_FLAGS flag, float rating = 1.0f) {
    auto word = std::make_unique<WERD_RES>();
    word->uch_set = &engine_.unicharset;
    word->engine = &engine_;
    word->word = &plain_;
    auto *choice = new WERD_CHOICE(&engine_.unicharset);
    for (const std::string &ch : chars) {
      choice->append_unichar_id(engine_.unicharset.unichar_to_id(ch.c_str()), 1, 0.0f, -1.0f);
    }
    choice->set_rating(rating);
    WERD_CHOICE_IT it(&word->best_choices);
    it.add_to_end(choice);
    word->best_choice = choice;
    word->reject_map.initialise(static_cast<uint16_t>(chars.size()));
    for (int i = 0; i < rejects; ++i) {
      word->reject_map[i].set_flag(flag);
    }
    return word;
  }
  WERD plain_;
};

TEST_F(OutputPassTest, SuspectLevelsAcceptSelectedRejects) {
  struct Case {
    const char *name;
    int level;
    REJ_FLAGS flag;
    int accepted;
  };
  const Case cases[] = {
      {"default level leaves the map", 99, R_ROW_REJ, 0},
      {"level 0 accepts all", 0, R_1IL_CONFLICT, 4},
      {"level 2 accepts row rejects", 2, R_ROW_REJ, 4},
      {"level 2 keeps 1/I/l conflicts", 2, R_1IL_CONFLICT, 0},
      {"level 1 accepts 1/I/l conflicts", 1, R_1IL_CONFLICT, 4},
      {"level 1 keeps a poor match of an odd word", 1, R_POOR_MATCH, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedSetting level(engine_.suspect_level, c.level);
    auto word = Rejected({"x", "Q", "z", "w"}, 4, c.flag, 100.0f);
    engine_.set_unlv_suspects(word.get());
    EXPECT_EQ(word->reject_map.accept_count(), c.accepted);
  }
  // An acceptable lower-case word of more than two characters gets back
  // its recoverable rejects at level 1.
  ScopedSetting level(engine_.suspect_level, 1);
  auto good = Rejected({"c", "a", "t", "s"}, 4, R_POOR_MATCH, 100.0f);
  engine_.set_unlv_suspects(good.get());
  EXPECT_EQ(good->reject_map.accept_count(), 4);
}

TEST_F(OutputPassTest, NumberStrings) {
  struct Case {
    const char *text;
    bool acceptable;
  };
  const Case cases[] = {{"(12)", true}, {"-3.5%", true}, {"12%)", true}, {"12.5.", true},
                        {"", true},     {"1a", false},   {"a1", false},  {"12%x", false}};
  for (const Case &c : cases) {
    const std::string lengths(std::string(c.text).size(), '\1');
    EXPECT_EQ(engine_.acceptable_number_string(c.text, lengths.c_str()), c.acceptable) << c.text;
  }
}

TEST_F(OutputPassTest, CrunchedWordsKeepTheMarkState) {
  PageQualityStats &st = engine_.stats();
  st = PageQualityStats();
  PageBuilder builder;
  BlockPlan &block = builder.AddBlock(TBOX(0, 0, 400, 100));
  RowPlan row = PageBuilder::Row({"ab", "cd"}, 20, -1);
  block.rows.push_back(row);
  PAGE_RES *page = builder.Build(&engine_);
  PAGE_RES_IT it(page);
  // Two crunched words on one line: one mark only.
  it.word()->crunch_mode = CRUNCH_LOOSE_SPACE;
  engine_.write_results(it, 0, false);
  EXPECT_TRUE(st.reject_mark_written);
  EXPECT_TRUE(st.after_reject_mark);
  EXPECT_FALSE(st.after_newline);
  st.after_reject_mark = false; // as if something else came between
  it.forward();
  it.word()->crunch_mode = CRUNCH_LOOSE_SPACE;
  engine_.write_results(it, 0, false);
  EXPECT_FALSE(st.after_reject_mark); // no second mark
  // A deleted word makes no mark, but a forced line end still ends the line.
  st = PageQualityStats();
  st.empty_block_pending = false;
  it.word()->crunch_mode = CRUNCH_DELETE;
  engine_.write_results(it, 0, true);
  EXPECT_FALSE(st.reject_mark_written);
  EXPECT_TRUE(st.after_newline);
  EXPECT_TRUE(st.empty_block_pending);
}

TEST_F(OutputPassTest, MinimalRejectionKeepsRejectedSpaces) {
  PageBuilder builder;
  BlockPlan &block = builder.AddBlock(TBOX(0, 0, 400, 100));
  block.rows.push_back(PageBuilder::Row({"abc"}, 20, -1));
  PAGE_RES *page = builder.Build(&engine_);
  PAGE_RES_IT it(page);
  WERD_RES *word = it.word();
  auto *choice = new WERD_CHOICE(&engine_.unicharset);
  for (const char *ch : {"a", " ", "b"}) {
    choice->append_unichar_id(engine_.unicharset.unichar_to_id(ch), 1, 0.0f, -1.0f);
  }
  word->best_choices.clear();
  WERD_CHOICE_IT cit(&word->best_choices);
  cit.add_to_end(choice);
  word->best_choice = choice;
  word->uch_set = &engine_.unicharset;
  word->reject_map.initialise(3);
  for (int i = 0; i < 3; ++i) {
    word->reject_map[i].set_flag(R_POOR_MATCH);
  }
  ScopedSetting minimal(engine_.zorvedit_minimal_rejection, true);
  engine_.write_results(it, 10, true);
  EXPECT_TRUE(word->reject_map[0].is_accepted());
  EXPECT_TRUE(word->reject_map[1].is_rejected());
  EXPECT_TRUE(word->reject_map[2].is_accepted());
}

TEST_F(LegacyPageTest, TheOutputPassRunsWithAMonitorOrForUnlv) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting level(engine_.suspect_level, 0);
  struct Case {
    bool monitor;
    bool unlv;
    bool ran;
  };
  for (const Case c :
       {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
    SCOPED_TRACE(std::to_string(c.monitor) + std::to_string(c.unlv));
    ScopedSetting unlv(engine_.zorvedit_write_unlv, c.unlv);
    PAGE_RES *page = Page();
    // Every character rejected by the rejection passes' page verdict.
    ScopedSetting doc(engine_.zorvedit_reject_doc_percent, -1.0);
    ETEXT_DESC monitor;
    ASSERT_TRUE(engine_.recog_all_words(page, c.monitor ? &monitor : nullptr, nullptr, nullptr, 0));
    PAGE_RES_IT it(page);
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      // Suspect level 0 takes back every reject in the output pass.
      EXPECT_EQ(word->reject_map.accept_count() == word->reject_map.length(), c.ran);
    }
  }
}

TEST_F(LegacyPageTest, ASelectedWordIsReadOnItsOwnAndLeavesNoTrace) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting metrics(engine_.zorvedit_debug_quality_metrics, true);
  PAGE_RES *page = Page();
  ASSERT_TRUE(engine_.recog_all_words(page, nullptr, nullptr, nullptr, 1));
  engine_.calls.clear();
  // The first word "oo" lies at x 10..60 on the row at y 20..40.
  TBOX selection(5, 15, 40, 45);
  engine_.recog_pseudo_word(page, selection);
  EXPECT_FALSE(engine_.calls.empty());
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"oo", "ooo"}));
  // Nothing selected: nothing read.
  engine_.calls.clear();
  TBOX nowhere(500, 500, 510, 510);
  engine_.recog_pseudo_word(page, nowhere);
  EXPECT_TRUE(engine_.calls.empty());
}

} // namespace
} // namespace zorvangel
