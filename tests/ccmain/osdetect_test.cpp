// Orientation and script detection: the record's winners, the orientation
// and script votes of hand-made answers, the blob sample and its order,
// blob selection, and the page segmentation entry's use of a detection.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ccstruct/outline_builder.h"
#include "../classify/matching_fixtures.h"
#include "../dict/dict_fixtures.h"
#include "blobbox.h"
#include "colfind.h"
#include "file_text.h"
#include "fontinfo.h"
#include "ocrblock.h"
#include "osdetect.h"
#include "scoped_setting.h"
#include "scoped_temp_dir.h"
#include "stepblob.h"
#include "tab_vectors.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// An engine whose character set holds characters of several scripts.
class ScriptVoteTest : public testing::Test {
 protected:
  // Inserts each character before giving it a script, because set_script works on the id that
  // unichar_to_id returns. Only these six characters get a script, so Add can name no other text
  // and still find a script for it.
  void SetUp() override {
    UNICHARSET &set = engine_.unicharset;
    const struct {
      const char *text;
      const char *script;
    } chars[] = {{"a", "Latin"},
                 {"b", "Latin"},
                 {"7", "Common"},
                 {"\xe5\xb1\xb1", "Han"},
                 {"\xe3\x81\x82", "Hiragana"},
                 {"\xe3\x82\xa2", "Katakana"}};
    for (const auto &c : chars) {
      set.unichar_insert(c.text);
      set.set_script(set.unichar_to_id(c.text), c.script);
    }
    // The order fixes the font index: entry 0 gets properties 0 and entry 1 gets properties 16.
    // CombinedScriptsAndFrakturFonts passes 1 to Add to reach the second entry, so a font pushed
    // ahead of these would change what that test checks.
    for (uint32_t properties : {0u, 16u}) {
      FontInfo font;
      font.name = new char[2]{properties == 0 ? 'r' : 'f', '\0'};
      font.properties = properties;
      engine_.get_fontinfo_table().push_back(font);
    }
  }

  // A name the set does not know comes back as null_sid(), not as an error.
  // ConstructorAddsTheCombinedScriptsToTheSet relies on this to show that a script is still
  // absent.
  int Script(const char *name) const { return engine_.unicharset.get_script_id_from_name(name); }
  UNICHAR_ID Id(const char *text) const { return engine_.unicharset.unichar_to_id(text); }

  // A choice of the character in its own script, or in the given one.
  void Add(BLOB_CHOICE_LIST *list, const char *text, float certainty, int font = 0,
           int script = -2) {
    const UNICHAR_ID id = Id(text);
    // Only -2 stands for "the character's own script". Any other value is passed on unchecked,
    // which lets a test build a choice whose script id lies past the score rows.
    const int sid = script == -2 ? engine_.unicharset.get_script(id) : script;
    auto *choice =
        new BLOB_CHOICE(id, -certainty, certainty, sid, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC);
    choice->assign_fonts({ScoredFont(font, 100)});
    BLOB_CHOICE_IT it(list);
    // Appending keeps the order of the Add calls, and the detectors read a list from the front. A
    // test therefore has to add the choice meant as the best answer first.
    it.add_to_end(choice);
  }

  Zorvangel engine_;
  // googletest builds a new fixture for each test, so these scores start at 0. Detectors created
  // within one test write to this same record, and their votes add up.
  OSResults osr_;
};

TEST(OrientationIdTest, DegreesOfEachId) {
  // In range the value is (4 - id) * 90 modulo 360: id 1 gives 270 and id 3 gives 90. Ids on
  // either side of 0..3 give -1.
  const int cases[][2] = {{0, 0}, {1, 270}, {2, 180}, {3, 90}, {4, -1}, {-1, -1}};
  for (const auto &c : cases) {
    EXPECT_EQ(OrientationIdToValue(c[0]), c[1]) << c[0];
  }
}

TEST(SampleOrderTest, BitReversedAndEveryIndexOnce) {
  EXPECT_EQ(BitReversedOrder(1), std::vector<int>({0}));
  // Five indices need three bits. Counting 0..7 with the bits reversed gives 0, 4, 2, 6, 1, 5, 3,
  // 7, and dropping the values from 5 up leaves 0, 4, 2, 1, 3.
  EXPECT_EQ(BitReversedOrder(5), std::vector<int>({0, 4, 2, 1, 3}));
  EXPECT_EQ(BitReversedOrder(10), std::vector<int>({0, 8, 4, 2, 6, 1, 9, 5, 3, 7}));
  EXPECT_TRUE(BitReversedOrder(0).empty());
  std::vector<int> order = BitReversedOrder(1000);
  ASSERT_EQ(order.size(), 1000u);
  // 1000 needs ten bits, so the first steps are halves and quarters of 1024. Any leading part of
  // the order is thus spread over the whole range and not bunched at its start.
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4),
            std::vector<int>({0, 512, 256, 768}));
  // The size is already known to be 1000, so finding no index twice is enough to show that none is
  // left out.
  std::vector<bool> seen(1000, false);
  for (int index : order) {
    ASSERT_FALSE(seen[index]) << index;
    seen[index] = true;
  }
}

TEST(OSResultsTest, BestOrientationKeepsTheLowerIdOnTiesAndTakesTheLead) {
  OSResults osr;
  // Ids 1 and 2 share the best score. The lower id wins, and since the runner-up is equal its
  // lead, the confidence, is 0. Raising id 1 to -0.5 below makes the lead -0.5 - (-1.0) = 0.5.
  const float scores[4] = {-3.0f, -1.0f, -1.0f, -2.5f};
  std::copy(scores, scores + 4, osr.orientation_scores);
  osr.update_best_orientation();
  EXPECT_EQ(osr.verdict.orientation, 1);
  EXPECT_FLOAT_EQ(osr.verdict.orientation_confidence, 0.0f);
  osr.orientation_scores[1] = -0.5f;
  osr.update_best_orientation();
  EXPECT_EQ(osr.verdict.orientation, 1);
  EXPECT_FLOAT_EQ(osr.verdict.orientation_confidence, 0.5f);
  // Setting the orientation by hand also clears the confidence: the 0.5 from the update before
  // must not survive.
  osr.set_best_orientation(3);
  EXPECT_EQ(osr.verdict.orientation, 3);
  EXPECT_EQ(osr.verdict.orientation_confidence, 0.0f);
}

TEST(OSResultsTest, BestScriptAndItsConfidence) {
  OSResults osr;
  // Nothing scored: script 1, confidence 2.
  osr.update_best_script(0);
  EXPECT_EQ(osr.verdict.script, 1);
  EXPECT_EQ(osr.verdict.script_confidence, 2.0f);
  // Id 0 never wins; the lead over the second is measured against 1.3.
  osr.script_scores[0][0] = 50.0f;
  osr.script_scores[0][5] = 3.0f;
  osr.script_scores[0][9] = 2.0f;
  osr.update_best_script(0);
  EXPECT_EQ(osr.verdict.script, 5);
  // The confidence is (best / second - 1) divided by 1.3f - 1 as a double: 3 / 2 - 1 = 0.5, which
  // gives about 1.67. The 50 under id 0 counts neither as the winner nor as the second.
  EXPECT_FLOAT_EQ(osr.verdict.script_confidence,
                  static_cast<float>((3.0 / 2.0 - 1.0) / 0.2999999523162842));
  // Only one script scored: the second is 0.
  OSResults single;
  single.script_scores[2][119] = 1.0f;
  single.update_best_script(2);
  EXPECT_EQ(single.verdict.script, 119);
  EXPECT_EQ(single.verdict.script_confidence, 2.0f);
}

TEST(OSResultsTest, BestNamedScriptSkipsCommonAndNull) {
  UNICHARSET set;
  set.add_script("Common");
  OSResults osr;
  osr.charset = &set;
  // The set holds no script that may win yet, so the answer is -1 and not an id.
  EXPECT_EQ(osr.get_best_script(0), -1);
  const int latin = set.add_script("Latin");
  const int greek = set.add_script("Greek");
  // A score of 0 is enough to win here. Latin and Greek are level at 0, and the one added first is
  // returned.
  EXPECT_EQ(osr.get_best_script(0), latin);
  osr.script_scores[0][greek] = 1.0f;
  osr.script_scores[0][set.get_script_id_from_name("Common")] = 5.0f;
  EXPECT_EQ(osr.get_best_script(0), greek);
  EXPECT_EQ(osr.verdict.script, 0); // the record is not changed
  // This record was never given a character set, so there are no names to choose from.
  OSResults none;
  EXPECT_EQ(none.get_best_script(0), -1);
}

TEST(OSResultsTest, AccumulateAddsScoresAndRecomputesTheVerdict) {
  UNICHARSET set;
  OSResults first;
  first.orientation_scores[0] = -1.0f;
  first.orientation_scores[2] = -2.0f;
  first.script_scores[2][3] = 1.0f;
  OSResults second;
  second.charset = &set;
  second.orientation_scores[0] = -5.0f;
  second.orientation_scores[2] = -1.0f;
  second.script_scores[2][4] = 2.0f;
  // Scores are summed entry by entry, for example -1 + -5 = -6 for orientation 0, and the
  // character set is taken over from the second record because the first has none.
  first.accumulate(second);
  EXPECT_FLOAT_EQ(first.orientation_scores[0], -6.0f);
  EXPECT_FLOAT_EQ(first.orientation_scores[2], -3.0f);
  EXPECT_EQ(first.charset, &set);
  // Orientations 1 and 3 stay 0 and the first of them wins.
  EXPECT_EQ(first.verdict.orientation, 1);
  // With the two untouched zeros pushed down to -10, the summed scores decide: -3 for orientation
  // 2 beats -6 for orientation 0.
  first.orientation_scores[1] = first.orientation_scores[3] = -10.0f;
  first.update_best_orientation();
  EXPECT_EQ(first.verdict.orientation, 2);
  first.update_best_script(2);
  EXPECT_EQ(first.verdict.script, 4);
  // Row 2 now holds 1 for script 3 and 2 for script 4, one from each record, so the ratio is 2 and
  // the confidence about 3.33.
  EXPECT_FLOAT_EQ(first.verdict.script_confidence,
                  static_cast<float>((2.0 / 1.0 - 1.0) / 0.2999999523162842));
}

TEST_F(ScriptVoteTest, OrientationVoteFillsMissingOrientationsWithHalfTheLeast) {
  BLOB_CHOICE_LIST lists[4];
  Add(&lists[0], "a", -4.0f); // s = 0.8
  OrientationDetector detector(nullptr, &osr_);
  EXPECT_FALSE(detector.detect_blob(lists));
  // The three silent orientations each get half of the least answer, 0.4, so the total is 0.8 + 3
  // * 0.4 = 2. The shares are 0.4 and 0.2, and their logarithms are added to the scores.
  const float expected[4] = {std::log(0.4f), std::log(0.2f), std::log(0.2f), std::log(0.2f)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(osr_.orientation_scores[i], expected[i], 1e-6) << i;
  }
  EXPECT_EQ(detector.get_orientation(), 0);
  EXPECT_NEAR(osr_.verdict.orientation_confidence, std::log(0.4f) - std::log(0.2f), 1e-6);
}

TEST_F(ScriptVoteTest, OrientationVoteTakesTheFirstAllowedChoiceAndSkipsEmptyBlobs) {
  BLOB_CHOICE_LIST lists[4];
  OrientationDetector detector(nullptr, &osr_);
  detector.detect_blob(lists); // nothing answered: no vote
  for (float score : osr_.orientation_scores) {
    EXPECT_EQ(score, 0.0f);
  }
  // Orientation 0 answers only in Han, which is not allowed; orientation 1
  // answers Latin twice (s = 0.9 and 0.95): all but 1 get half of 0.9.
  Add(&lists[0], "\xe5\xb1\xb1", -1.0f);
  Add(&lists[1], "\xe5\xb1\xb1", -0.5f);
  // This is the choice that votes, although a more certain Han choice stands ahead of it: Han is
  // not in the allowed list. A certainty of -2 gives 1 - 2 / 20 = 0.9.
  Add(&lists[1], "a", -2.0f);
  Add(&lists[2], "\xe5\xb1\xb1", -0.1f);
  const std::vector<int> latin_only = {Script("Latin")};
  OrientationDetector allowed(&latin_only, &osr_);
  allowed.detect_blob(lists);
  // The total is 2.25, so orientation 1 gets a share of 0.4 and the others 0.2 each. Orientations
  // 0 and 2 answered only in Han and count as missing, however certain they were.
  const float total = 0.9f + 3 * 0.45f;
  EXPECT_NEAR(osr_.orientation_scores[1], std::log(0.9f / total), 1e-6);
  EXPECT_NEAR(osr_.orientation_scores[0], std::log(0.45f / total), 1e-6);
  EXPECT_EQ(allowed.get_orientation(), 1);
}

TEST_F(ScriptVoteTest, ConstructorAddsTheCombinedScriptsToTheSet) {
  const int before = engine_.unicharset.get_script_table_size();
  EXPECT_EQ(Script("Japanese"), engine_.unicharset.null_sid()); // not there yet
  const int han = Script("Han");
  ScriptDetector detector(nullptr, &osr_, &engine_);
  // Han, Latin, Hiragana and Katakana are in the set from SetUp and keep their ids. Japanese,
  // Korean, Fraktur and Hangul are appended, which is why their ids start at the old table size.
  EXPECT_EQ(engine_.unicharset.get_script_table_size(), before + 4); // + Hangul
  EXPECT_EQ(Script("Han"), han);
  for (const char *name : {"Japanese", "Korean", "Fraktur", "Hangul"}) {
    EXPECT_GE(Script(name), before) << name;
  }
}

TEST_F(ScriptVoteTest, ScriptVotesNeedOneClearScript) {
  const struct {
    const char *name;
    float second_certainty;
    float latin;
    float han;
  } cases[] = {
      {"close second: no vote", -2.5f, 0.0f, 0.0f},
      {"far second: the first votes", -3.5f, 1.0f, 0.0f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The record is made anew for each case, because votes add up and the first case must not leak
    // into the second.
    OSResults osr;
    ScriptDetector detector(nullptr, &osr, &engine_);
    BLOB_CHOICE_LIST lists[4];
    Add(&lists[0], "a", -2.0f);
    // If this choice counted as the second script, its distance of 0.2 would suppress the vote in
    // both cases. Skipping it leaves the Han choice to be compared, 0.5 away in the first case and
    // 1.5 in the second.
    Add(&lists[0], "b", -2.2f); // the same script: skipped
    Add(&lists[0], "\xe5\xb1\xb1", c.second_certainty);
    detector.detect_blob(lists);
    EXPECT_EQ(osr.script_scores[0][Script("Latin")], c.latin);
    EXPECT_EQ(osr.script_scores[0][Script("Han")], c.han);
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(osr.script_scores[i][Script("Latin")], 0.0f);
    }
  }
}

TEST_F(ScriptVoteTest, ADigitAnswerEndsTheList) {
  ScriptDetector detector(nullptr, &osr_, &engine_);
  BLOB_CHOICE_LIST lists[4];
  // The digit stands first and its script, Common, takes the whole vote. The Latin choice behind
  // it is only 0.1 worse and would otherwise have made the answer unclear.
  Add(&lists[2], "7", -1.0f);
  Add(&lists[2], "a", -1.1f); // would make two close scripts
  detector.detect_blob(lists);
  EXPECT_EQ(osr_.script_scores[2][Script("Common")], 1.0f);
  EXPECT_EQ(osr_.script_scores[2][Script("Latin")], 0.0f);
}

TEST_F(ScriptVoteTest, CombinedScriptsAndFrakturFonts) {
  ScriptDetector detector(nullptr, &osr_, &engine_);
  BLOB_CHOICE_LIST lists[4];
  Add(&lists[0], "\xe5\xb1\xb1", -1.0f);  // Han
  Add(&lists[1], "\xe3\x81\x82", -1.0f);  // Hiragana
  Add(&lists[2], "\xe3\x82\xa2", -1.0f);  // Katakana
  Add(&lists[3], "a", -1.0f, /*font=*/1); // Latin in a Fraktur font
  detector.detect_blob(lists);
  // One Han answer votes in three columns: fully for Han itself, and with 0.7 and 0.3 for the two
  // combined scripts that also use these characters.
  EXPECT_EQ(osr_.script_scores[0][Script("Han")], 1.0f);
  EXPECT_EQ(osr_.script_scores[0][Script("Korean")], 0.7f);
  EXPECT_EQ(osr_.script_scores[0][Script("Japanese")], 0.3f);
  EXPECT_EQ(osr_.script_scores[1][Script("Japanese")], 1.0f);
  EXPECT_EQ(osr_.script_scores[2][Script("Katakana")], 1.0f);
  EXPECT_EQ(osr_.script_scores[2][Script("Japanese")], 1.0f);
  // The Fraktur font moves the vote away from Latin instead of adding a second one.
  EXPECT_EQ(osr_.script_scores[3][Script("Latin")], 0.0f);
  EXPECT_EQ(osr_.script_scores[3][Script("Fraktur")], 1.0f);
  // A regular font keeps the vote in Latin.
  BLOB_CHOICE_LIST regular[4];
  Add(&regular[3], "a", -1.0f, 0);
  detector.detect_blob(regular);
  EXPECT_EQ(osr_.script_scores[3][Script("Latin")], 1.0f);
  EXPECT_TRUE(detector.must_stop(3) == (osr_.verdict.script_confidence > 1.0f));
}

TEST_F(ScriptVoteTest, AScriptIdPastTheRowsVotesOnlyForOrientation) {
  // An answer whose script id has no score entry: it cannot reach the
  // rows or the seen set, and the orientation vote still counts it.
  ScriptDetector scripts(nullptr, &osr_, &engine_);
  OrientationDetector orientations(nullptr, &osr_);
  BLOB_CHOICE_LIST lists[4];
  // kMaxNumberOfScripts is the first id without a score entry, and the next choice lies far beyond
  // it, so both the edge and a distant id are tried.
  Add(&lists[0], "a", -1.0f, 0, kMaxNumberOfScripts);
  Add(&lists[0], "a", -1.0f, 0, kMaxNumberOfScripts + 500);
  Add(&lists[1], "b", -9.0f, 0, kMaxNumberOfScripts);
  scripts.detect_blob(lists);
  orientations.detect_blob(lists);
  for (int i = 0; i < 4; ++i) {
    for (float score : osr_.script_scores[i]) {
      EXPECT_EQ(score, 0.0f);
    }
  }
  // Certainties of -1 and -9 give 0.95 and 0.55, so orientation 0 must lead although none of these
  // answers has a valid script id.
  EXPECT_GT(osr_.orientation_scores[0], osr_.orientation_scores[1]);
  EXPECT_NE(osr_.orientation_scores[0], 0.0f);
}

// One text block of layout's blobs; the to-block deletes its blobs, the
// holder deletes the block.
struct OneBlockPage {
  explicit OneBlockPage(int width) : block(new BLOCK("", true, 0, 0, 0, 0, width, 100)) {
    to_block = new TO_BLOCK(block);
    TO_BLOCK_IT(&blocks).add_to_end(to_block);
  }
  ~OneBlockPage() {
    // The to-block refers to the block, so it is deleted first, together with its blobs.
    blocks.clear();
    delete block;
  }
  void Add(C_BLOB *blob) { BLOBNBOX_IT(&to_block->blobs).add_to_end(new BLOBNBOX(blob)); }

  TO_BLOCK_LIST blocks;
  BLOCK *block;
  TO_BLOCK *to_block;
};

// Blob boxes of rectangles, owned by the test.
class BlobSampleTest : public testing::Test {
 protected:
  ~BlobSampleTest() override {
    // The list holds only pointers to the boxes, so it is emptied without deleting them. Each box
    // then gives up its outline blob, which is deleted separately from the box.
    list_.shallow_clear();
    for (BLOBNBOX *blob : owned_) {
      delete blob->remove_cblob();
      delete blob;
    }
  }
  // Blobs start 30 apart, so widths below 30 leave a gap between neighbours.
  void AddBlobs(int count, int width = 12, int height = 20) {
    BLOBNBOX_C_IT it(&list_);
    for (int i = 0; i < count; ++i) {
      auto *blob = new BLOBNBOX(MakeRectBlob(i * 30, 0, i * 30 + width, height));
      owned_.push_back(blob);
      it.add_to_end(blob);
    }
  }

  Zorvangel engine_;
  BLOBNBOX_CLIST list_;
  std::vector<BLOBNBOX *> owned_;
};

TEST_F(BlobSampleTest, TooFewBlobsKeepTheRecordAsItWas) {
  ScopedSetting<IntParam> least(engine_.min_characters_to_try, 50);
  // Half of the least is what has to be reached: 24 is one short of 25.
  AddBlobs(24);
  OSResults osr;
  osr.orientation_scores[2] = 1.0f;
  // This contradicts the scores, which favour orientation 2, so any recomputing of the verdict
  // before the early return would show.
  osr.verdict.orientation = 3;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int result = os_detect_blobs(nullptr, &list_, &osr, &engine_);
  const std::string out =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(out.find("Too few characters. Skipping this page\n"), std::string::npos) << out;
  EXPECT_EQ(osr.verdict.orientation, 3);
  // The character set is filled in even when the page is skipped.
  EXPECT_EQ(osr.charset, &engine_.unicharset);
  // No record: a local one is used and nothing breaks.
  testing::internal::CaptureStderr();
  EXPECT_EQ(os_detect_blobs(nullptr, &list_, nullptr, &engine_), 0);
  testing::internal::GetCapturedStderr();
}

TEST_F(BlobSampleTest, NoLeastEvaluatesNothingButRecomputesTheVerdict) {
  ScopedSetting<IntParam> least(engine_.min_characters_to_try, 0);
  AddBlobs(3);
  OSResults osr;
  osr.orientation_scores[2] = 1.0f;
  osr.script_scores[2][7] = 4.0f;
  testing::internal::CaptureStderr();
  EXPECT_EQ(os_detect_blobs(nullptr, &list_, &osr, &engine_), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Too few"), std::string::npos) << err;
  // The scores set by hand now decide, unlike after the "too few" return: orientation 2 has the
  // best score, and script 7 the best in that orientation's row.
  EXPECT_EQ(osr.verdict.orientation, 2);
  EXPECT_EQ(osr.verdict.script, 7);
}

TEST_F(BlobSampleTest, SelectionKeepsTallEnoughSquarishBlobsOfTextBlocks) {
  // With a least of 2, one selected blob is enough to classify (which the
  // untrained engine cannot do) and none gives the "too few" message: the
  // blobs here are all rejected.
  ScopedSetting<IntParam> least(engine_.min_characters_to_try, 2);
  OneBlockPage page(400);
  page.Add(MakeRectBlob(0, 0, 30, 9));   // too low
  page.Add(MakeRectBlob(50, 0, 90, 12)); // too long
  OSResults osr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(os_detect(&page.blocks, &osr, &engine_), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Too few characters"), std::string::npos) << err;
}

TEST_F(BlobSampleTest, WholePageDetectionRefusesANullName) {
  OSResults osr;
  EXPECT_THROW(orientation_and_script_detection(nullptr, &osr, &engine_), std::logic_error);
}

TEST_F(BlobSampleTest, ABlobWithAnEmptyBoxIsSkipped) {
  // Layout can hand over a blob without outlines; its scale would be
  // infinite, so it is never normalised or classified (the untrained
  // engine would abort if it were).
  ScopedSetting<IntParam> least(engine_.min_characters_to_try, 1);
  auto *blob = new BLOBNBOX(new C_BLOB());
  owned_.push_back(blob);
  BLOBNBOX_C_IT(&list_).add_to_end(blob);
  OSResults osr;
  // The skipped blob still counts in the returned number; only the untouched scores show that it
  // was not classified.
  EXPECT_EQ(os_detect_blobs(nullptr, &list_, &osr, &engine_), 1);
  for (float score : osr.orientation_scores) {
    EXPECT_EQ(score, 0.0f);
  }
  EXPECT_TRUE(engine_.zorv_cn_matching);
  EXPECT_FALSE(engine_.zorv_bn_matching);
}

// An L-shaped glyph: none of its quarter turns looks like another.
std::vector<ICOORD> LetterL(int x, int turns) {
  std::vector<ICOORD> points = {ICOORD(0, 0),   ICOORD(40, 0),  ICOORD(40, 12),
                                ICOORD(12, 12), ICOORD(12, 60), ICOORD(0, 60)};
  for (int t = 0; t < turns; ++t) {
    // A clockwise quarter turn (y up), then back to positive coordinates.
    for (ICOORD &p : points) {
      // The turn maps (x, y) to (y, -x): (40, 0) becomes (0, -40) and (0, 60) becomes (60, 0). The
      // new x is an old y and never negative, so only y has to be shifted back, here by 40.
      p = ICOORD(p.y(), static_cast<int16_t>(-p.x()));
    }
    int16_t low_y = 0;
    for (const ICOORD &p : points) {
      low_y = std::min(low_y, p.y());
    }
    for (ICOORD &p : points) {
      p = ICOORD(p.x(), static_cast<int16_t>(p.y() - low_y));
    }
  }
  // The offset comes last, so the glyph turns about its own corner and not about the page's
  // origin.
  for (ICOORD &p : points) {
    p = ICOORD(static_cast<int16_t>(p.x() + x), p.y());
  }
  return points;
}

// A detection engine whose static templates know the upright L.
class TrainedDetectionTest : public testing::Test {
 protected:
  void SetUp() override {
    HeldBlob upright = MakeHeldBlob({MakeOutline(LetterL(0, 0))});
    StaticData data = MakeStaticData({"L"}, {{"L", upright.blob.get()}});
    TFile fp;
    fp.Open(data.unicharset.data(), data.unicharset.size());
    ASSERT_TRUE(engine_.unicharset.load_from_file(&fp, false));
    // The script is set by hand before any detection, since the script vote looks it up through
    // the character set.
    engine_.unicharset.set_script(engine_.unicharset.unichar_to_id("L"), "Latin");
    engine_.data_path_prefix = "osd.";
    MakeContainer(
        &mgr_, "osd.traineddata",
        {{ZORV_UNICHARSET, data.unicharset},
         {ZORV_INTTEMP, data.inttemp},
         {ZORV_PFFMTABLE, std::vector<char>(data.pffmtable.begin(), data.pffmtable.end())},
         {ZORV_NORMPROTO, std::vector<char>(data.normproto.begin(), data.normproto.end())}});
    testing::internal::CaptureStderr();
    const bool ok = engine_.InitAdaptiveClassifier(&mgr_);
    // The captured text is fetched before the assertion, because a failed ASSERT leaves SetUp at
    // once and the capture would stay open.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << err;
  }
  void TearDown() override { engine_.EndAdaptiveClassifier(); }

  ZorvdataManager mgr_;
  // Declared after the manager, so it is destroyed before the manager it was initialised from.
  Zorvangel engine_;
};

TEST_F(TrainedDetectionTest, EachQuarterTurnOfThePageIsFound) {
  ScopedSetting<IntParam> least(engine_.min_characters_to_try, 4);
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    OneBlockPage page(2000);
    for (int i = 0; i < 12; ++i) {
      page.Add(new C_BLOB(MakeOutline(LetterL(i * 100, turns))));
    }
    OSResults osr;
    testing::internal::CaptureStderr();
    const int evaluated = os_detect(&page.blocks, &osr, &engine_);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(evaluated, 12);
    // The orientation id equals the number of clockwise quarter turns of the page. One turn gives
    // id 1, which OrientationIdToValue maps to 270 degrees.
    EXPECT_EQ(osr.verdict.orientation, turns);
    EXPECT_GT(osr.verdict.orientation_confidence, 0.0f);
    EXPECT_EQ(osr.charset, &engine_.unicharset);
    EXPECT_GT(osr.script_scores[turns][engine_.unicharset.get_script_id_from_name("Latin")], 0.0f);
  }
}

// A page of rendered L glyphs (1 bit, ink 1), turned clockwise by the
// given quarter turns.
Image RenderedPage(int turns, int resolution = 300) {
  Image page = pixCreate(1400, 200, 1);
  for (int i = 0; i < 12; ++i) {
    // The last glyph starts at 50 + 11 * 110 = 1260 and ends at 1300, within the page width of
    // 1400.
    const int x = 50 + i * 110;
    const int y = 60; // top of the glyph, y down
    pixRasterop(page, x, y, 12, 60, PIX_SET, nullptr, 0, 0);
    // The foot starts 60 - 12 = 48 below the top. With y pointing down this draws the same 40 by
    // 60 L that LetterL describes with y pointing up.
    pixRasterop(page, x, y + 48, 40, 12, PIX_SET, nullptr, 0, 0);
  }
  // For no turn the clone is a second reference, so destroying the page below leaves the result
  // valid in both branches.
  Image turned = turns == 0 ? page.clone() : Image(pixRotateOrth(page, turns));
  page.destroy();
  // Set after the turn, so the returned image has exactly the requested resolution, including 0.
  pixSetResolution(turned, resolution, resolution);
  return turned;
}

TEST_F(TrainedDetectionTest, AWholeRenderedPageInEachQuarterTurn) {
  ScopedSetting<IntParam> least(engine_.min_characters_to_try, 4);
  ScopedTempDir dir;
  const std::string image = dir.Path("page.png");
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    *engine_.pix_binary_address() = RenderedPage(turns);
    OSResults osr;
    testing::internal::CaptureStderr();
    // No image is written under this name. The page comes from the engine's binary image, which is
    // set before each call and destroyed after it.
    const int evaluated = orientation_and_script_detection(image.c_str(), &osr, &engine_);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(evaluated, 12) << err;
    EXPECT_EQ(osr.verdict.orientation, turns) << err;
    engine_.pix_binary_address()->destroy();
  }
}

TEST_F(TrainedDetectionTest, TheZoneFileIsTheImageNameWithinItsLastComponent) {
  ScopedSetting<IntParam> least(engine_.min_characters_to_try, 4);
  ScopedTempDir dir;
  std::filesystem::create_directories(dir.path() / "scan.v2");
  // The zone of page.final.uzn holds no glyph: nothing is found. The
  // decoys, named by a cut at the wrong dot, must not be read.
  WriteFileText(dir.Path("scan.v2/page.final.uzn"), "0 0 30 30 Text\n");
  // Cutting page.final.png at the first dot of its last component would lead here, to a zone
  // holding all the glyphs instead of none.
  WriteFileText(dir.Path("scan.v2/page.uzn"), "0 0 1400 200 Text\n");
  // The name scan.v2/other has no dot in its last component. A cut at the last dot of the whole
  // path would fall in the directory name and give scan.uzn.
  WriteFileText(dir.Path("scan.uzn"), "0 0 1400 200 Text\n");
  const struct {
    std::string image;
    int evaluated;
  } cases[] = {
      {dir.Path("scan.v2/page.final.png"), 0},
      {dir.Path("scan.v2/other"), 12}, // no zone file: the whole page
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.image);
    *engine_.pix_binary_address() = RenderedPage(0, 0);
    OSResults osr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(orientation_and_script_detection(c.image.c_str(), &osr, &engine_), c.evaluated);
    const std::string err = testing::internal::GetCapturedStderr();
    // Both cases use a page rendered with resolution 0, so the fallback must be reported whether
    // or not a zone file is found.
    EXPECT_NE(err.find("Warning. Invalid resolution 0 dpi. Using 70 instead.\n"), std::string::npos)
        << err;
    engine_.pix_binary_address()->destroy();
  }
}

// The page segmentation entry's reading of a detection: the detection
// engine finds too few blobs, so the hand-filled record decides.
TEST(PageOrientationTest, MarginScriptAndTextDirectionDecideTheTurn) {
  const struct {
    const char *name;
    int mode;
    float best;
    float others;
    int orientation;
    const char *script;
    bool vertical;
    int turn;
    bool cjk;
    const char *message;
  } cases[] = {
      {"strong margin", kPsmAutoOsd, -1.0f, -20.0f, 2, "Latin", false, 2, false, nullptr},
      {"weak upside-down Latin", kPsmAutoOsd, -1.0f, -1.5f, 2, "Latin", false, 0, false,
       "OSD: Weak margin (0.50), horiz textlines, not CJK: Don't rotate.\n"},
      {"weak upside-down vertical text", kPsmAutoOsd, -1.0f, -1.5f, 2, "Latin", true, 2, false,
       "OSD: Weak margin (0.50) for 0 blob text block, but using orientation anyway: 2\n"},
      {"weak upside-down Han", kPsmSparseTextOsd, -1.0f, -1.5f, 2, "Han", false, 2, true,
       "but using orientation anyway: 2\n"},
      {"weak quarter turn", kPsmAutoOsd, -1.0f, -2.0f, 1, "Latin", false, 1, false,
       "OSD: Weak margin (1.00) for 0 blob text block, but using orientation anyway: 1\n"},
      {"Korean by name", kPsmAutoOsd, -1.0f, -20.0f, 3, "Korean", false, 3, true, nullptr},
      {"orientation only", kPsmOsdOnly, -1.0f, -20.0f, 3, "Latin", false, 0, false, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Zorvangel engine;
    Zorvangel osd;
    ScopedSetting<IntParam> least(osd.min_characters_to_try, 50);
    OSResults osr;
    for (int i = 0; i < 4; ++i) {
      // The margin is the best score less the others: -1.0 - (-1.5) = 0.5 and -1.0 - (-2.0) = 1.0
      // are weak, 19 is strong. Among the weak cases only the upside-down turn of horizontal Latin
      // text is dropped.
      osr.orientation_scores[i] = i == c.orientation ? c.best : c.others;
    }
    // The verdict must be filled in as well, because detection stops at "too few" and does not
    // derive it from the scores.
    osr.verdict.orientation = c.orientation;
    // The id has to come from the detection engine's character set; the script is later recognised
    // by its name there.
    osr.verdict.script = osd.unicharset.add_script(c.script);
    TabVector_LIST vlines;
    TabVector_LIST hlines;
    ColumnFinder finder(10, ICOORD(0, 0), ICOORD(400, 300), 300, false, 0.75, &vlines, &hlines, 0,
                        1);
    BLOBNBOX_CLIST blobs;
    testing::internal::CaptureStderr();
    const int turn = engine.DetectPageOrientation(static_cast<PageSegMode>(c.mode), &osd, &osr,
                                                  &blobs, c.vertical, &finder);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(turn, c.turn);
    // Whether the script is CJK is reported through the finder and not in the return value, so a
    // finder is built for each case.
    EXPECT_EQ(finder.cjk_text(), c.cjk);
    EXPECT_NE(err.find("Too few characters"), std::string::npos) << err;
    if (c.message != nullptr) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    } else {
      // With a strong margin, or when only the orientation is asked for, no message about the
      // margin is printed at all.
      EXPECT_EQ(err.find("OSD:"), std::string::npos) << err;
    }
  }
}

} // namespace
} // namespace zorvangel
