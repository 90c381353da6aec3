// Box application: pages rebuilt to the characters of a box file (character
// mode) or to its word and line boxes grouped by classification (word
// mode), the miss metric, the labelled-word search and its pruning.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "../common/scoped_temp_dir.h"
#include "../wordrec/scripted_wordrec.h"
#include "boxread.h"
#include "boxword.h"
#include "engine_test_util.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "serialis.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// An engine whose classifier answers runs of pieces by their indices; every
// other run reads as "?".
class ScriptedEngine : public Zorvangel {
 public:
  void Answer(int start, int end, const char *text, float rating = 1.0f) {
    answers_[{start, end}] = {text, rating};
  }
  BLOB_CHOICE_LIST *classify_piece(const std::vector<SEAM *> & /*seams*/, int16_t start,
                                   int16_t end, const char * /*description*/, TWERD * /*word*/,
                                   BlamerBundle * /*blamer_bundle*/) override {
    ++calls;
    auto found = answers_.find({start, end});
    std::pair<std::string, float> answer =
        found != answers_.end() ? found->second : std::make_pair(std::string("?"), 20.0f);
    auto *choices = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT(choices).add_to_end(
        new BLOB_CHOICE(unicharset.unichar_to_id(answer.first.c_str()), answer.second,
                        -answer.second, 0, 0.0f, 1000.0f, 0.0f, CLASSIFIER_STATIC));
    return choices;
  }
  int calls = 0;

 private:
  std::map<std::pair<int, int>, std::pair<std::string, float>> answers_;
};

// The search exactly as the plain exhaustive recursion does it, as the
// reference for the pruned search.
void Exhaustive(const std::vector<std::vector<std::pair<UNICHAR_ID, float>>> *table,
                const std::vector<int> &lengths, int pos, int length,
                const std::vector<UNICHAR_ID> &target, unsigned index, float rating,
                std::vector<int> *seg, float *best_rating, std::vector<int> *best_seg) {
  for (int len = 1; len <= lengths[pos]; ++len) {
    const auto &list = table[pos][len - 1];
    const std::pair<UNICHAR_ID, float> *match = nullptr;
    for (const auto &choice : list) {
      if (choice.first == target[index]) {
        match = &choice;
        break;
      }
    }
    if (match == nullptr) {
      continue;
    }
    seg->push_back(len);
    if (pos + len == length && index + 1 == target.size()) {
      if (best_seg->empty() || rating + match->second < *best_rating) {
        *best_seg = *seg;
        *best_rating = rating + match->second;
      }
    } else if (pos + len < length && index + 1 < target.size()) {
      Exhaustive(table, lengths, pos + len, length, target, index + 1, rating + match->second, seg,
                 best_rating, best_seg);
    }
    seg->pop_back();
  }
}

class BoxApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartTestRecogniser(&engine_, &mgr_));
    engine_.zorvedit_ocr_engine_mode.set_value(0);
  }
  void TearDown() override { engine_.end_recog(); }

  UNICHAR_ID Id(const char *text) const { return engine_.unicharset.unichar_to_id(text); }

  // A choices table over `length` pieces from answers per (start, len):
  // lists of (text, rating); a run without an answer has an empty list.
  struct Table {
    std::vector<std::vector<std::unique_ptr<BLOB_CHOICE_LIST>>> lists;
    std::vector<std::vector<std::pair<UNICHAR_ID, float>>> plain[1024];
    std::vector<int> lengths;
  };
  void Fill(Table *table, int length,
            const std::function<std::vector<std::pair<UNICHAR_ID, float>>(int, int)> &answers) {
    ASSERT_LE(length, 1024);
    table->lists.resize(length);
    table->lengths.resize(length);
    for (int i = 0; i < length; ++i) {
      for (int len = 1; len <= 4 && i + len <= length; ++len) {
        auto list = std::make_unique<BLOB_CHOICE_LIST>();
        BLOB_CHOICE_IT it(list.get());
        auto plain = answers(i, len);
        for (const auto &answer : plain) {
          it.add_to_end(new BLOB_CHOICE(answer.first, answer.second, -answer.second, 0, 0.0f,
                                        1000.0f, 0.0f, CLASSIFIER_STATIC));
        }
        table->lists[i].push_back(std::move(list));
        table->plain[i].push_back(plain);
      }
      table->lengths[i] = static_cast<int>(table->lists[i].size());
    }
  }

  // A table whose runs each offer every one of the three ids with a chance
  // of two in three, at ratings drawn by `rating`.
  void FillRandom(Table *table, int length, const UNICHAR_ID (&ids)[3], std::mt19937 *random,
                  const std::function<float()> &rating) {
    Fill(table, length, [&](int, int) {
      std::vector<std::pair<UNICHAR_ID, float>> list;
      for (UNICHAR_ID id : ids) {
        if ((*random)() % 3 != 0) {
          list.emplace_back(id, rating());
        }
      }
      return list;
    });
  }

  std::vector<int> Search(const Table &table, int length, const std::vector<UNICHAR_ID> &target,
                          float *best_rating) {
    std::vector<int> seg;
    std::vector<int> best;
    *best_rating = 0.0f;
    engine_.SearchForText(table.lists.data(), 0, static_cast<unsigned>(length), target, 0, 0.0f,
                          &seg, best_rating, &best);
    return best;
  }

  // A page of blocks with one row per entry of `rows`; each row holds words,
  // each word the x ranges of its rectangular blobs, at y 100..120 for the
  // first row, 50..70 for the second.
  using WordPlan = std::vector<std::pair<int, int>>;
  void BuildPage(const std::vector<std::vector<WordPlan>> &rows) {
    auto *block = new BLOCK("", true, 0, 0, 0, 0, 400, 200);
    ROW_IT row_it(block->row_list());
    int32_t xstarts[2] = {-32767, 32767};
    int bottom = 100;
    for (const auto &words : rows) {
      double coeffs[3] = {0.0, 0.0, static_cast<double>(bottom)};
      auto *row = new ROW(1, xstarts, coeffs, 20.0f, 8.0f, -5.0f, 0, 0);
      WERD_IT word_it(row->word_list());
      for (const WordPlan &plan : words) {
        C_BLOB_LIST blobs;
        C_BLOB_IT blob_it(&blobs);
        for (const auto &range : plan) {
          blob_it.add_to_end(MakeRectBlob(range.first, bottom, range.second, bottom + 20));
        }
        word_it.add_to_end(new WERD(&blobs, 1, nullptr));
      }
      row->recalc_bounding_box();
      row_it.add_to_end(row);
      bottom -= 50;
    }
    BLOCK_IT(&blocks_).add_to_end(block);
  }

  // Writes the box file beside dir/page.png: one line per (text, box, page).
  struct BoxLine {
    std::string text;
    TBOX box;
    int page = 0;
  };
  std::string WriteBoxes(const std::vector<BoxLine> &lines) {
    std::string data;
    for (const BoxLine &line : lines) {
      std::string text;
      // Texts with blanks are word or line boxes: "WordStr" lines.
      const bool words = line.text.find(' ') != std::string::npos;
      MakeBoxFileStr(words ? "WordStr" : line.text.c_str(), line.box, line.page, text);
      data += text + (words ? " #" + line.text : "") + "\n";
    }
    FILE *fp = fopen(dir_.Path("page.box").c_str(), "wb");
    EXPECT_NE(fp, nullptr);
    fwrite(data.data(), 1, data.size(), fp);
    fclose(fp);
    return dir_.Path("page.png");
  }

  // Runs ApplyBoxes, capturing what it prints.
  PAGE_RES *Apply(const std::string &image, bool find_segmentation) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    PAGE_RES *page = engine_.ApplyBoxes(image.c_str(), find_segmentation, &blocks_);
    printed_ = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return page;
  }

  static TBOX Box(int left, int bottom, int right, int top) {
    return TBOX(left, bottom, right, top);
  }

  ScriptedEngine engine_;
  ZorvdataManager mgr_;
  BLOCK_LIST blocks_;
  ScopedTempDir dir_{"boxes"};
  std::string printed_;
};

TEST(BoxMissMetricTest, SharesLeftUncovered) {
  struct Case {
    TBOX a;
    TBOX b;
    double want;
  };
  const Case cases[] = {
      {TBOX(0, 0, 10, 10), TBOX(0, 0, 10, 10), 0.0},
      {TBOX(0, 0, 10, 10), TBOX(20, 0, 30, 10), 1.0},
      {TBOX(0, 0, 10, 10), TBOX(5, 0, 15, 10), 0.25},
      // A box inside another: nothing of the small one is uncovered.
      {TBOX(0, 0, 10, 10), TBOX(0, 0, 5, 10), 0.0},
      // Boxes of no area are as far from anything as can be, never a
      // division by zero.
      {TBOX(5, 0, 5, 10), TBOX(0, 0, 10, 10), 1.0},
      {TBOX(0, 0, 10, 10), TBOX(0, 4, 10, 4), 1.0},
  };
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(BoxMissMetric(c.a, c.b), c.want);
    EXPECT_DOUBLE_EQ(BoxMissMetric(c.b, c.a), c.want);
  }
}

TEST_F(BoxApplicationTest, ConvertStringToUnicharsTokens) {
  struct Case {
    const char *text;
    bool ok;
    std::vector<const char *> ids;
  };
  const Case cases[] = {
      {"a b", true, {"a", "b"}}, {"a  b  ", true, {"a", "b"}}, {"", true, {}},
      {" a", false, {}},         {"a ab c", false, {"a"}},
  };
  for (const Case &c : cases) {
    std::vector<UNICHAR_ID> ids;
    EXPECT_EQ(engine_.ConvertStringToUnichars(c.text, &ids), c.ok) << c.text;
    std::vector<UNICHAR_ID> want;
    for (const char *s : c.ids) {
      want.push_back(Id(s));
    }
    EXPECT_EQ(ids, want) << c.text;
  }
}

TEST_F(BoxApplicationTest, SearchFindsTheCheapestSpellingAndKeepsTheFirstOfEqualOnes) {
  // Pieces: a | b b | c. "abc" by runs 1,2,1 (2 + 1 + 1) or 1,1... no: the
  // single second piece reads b too, but then the third alone must be c.
  Table table;
  const UNICHAR_ID a = Id("a"), b = Id("b"), c = Id("c");
  Fill(&table, 4, [&](int i, int len) -> std::vector<std::pair<UNICHAR_ID, float>> {
    if (i == 0 && len == 1)
      return {{a, 1.0f}};
    if (i == 1 && len == 1)
      return {{b, 2.0f}};
    if (i == 1 && len == 2)
      return {{c, 0.5f}, {b, 1.0f}};
    if (i == 2 && len == 1)
      return {{b, 2.0f}};
    if (i == 2 && len == 2)
      return {{c, 5.0f}};
    if (i == 3 && len == 1)
      return {{c, 1.0f}};
    return {};
  });
  float best = 0.0f;
  // 1,1,2 costs 1+2+5 = 8; 1,2,1 costs 1+1+1 = 3 (the later b of the list
  // still matches).
  EXPECT_EQ(Search(table, 4, {a, b, c}, &best), (std::vector<int>{1, 2, 1}));
  EXPECT_FLOAT_EQ(best, 3.0f);
  // Nothing spells "ca".
  EXPECT_TRUE(Search(table, 4, {c, a}, &best).empty());

  // Equal sums: the grouping with the shorter runs first wins.
  Table ties;
  Fill(&ties, 3, [&](int, int) -> std::vector<std::pair<UNICHAR_ID, float>> {
    return {{a, 1.0f}};
  });
  EXPECT_EQ(Search(ties, 3, {a, a}, &best), (std::vector<int>{1, 2}));
  EXPECT_FLOAT_EQ(best, 2.0f);
}

TEST_F(BoxApplicationTest, SearchAcceptsAOneForOneDangerousAmbiguity) {
  std::string rules = "v2\nc e 0\nr n m 0\n";
  TFile file;
  ASSERT_TRUE(file.Open(rules.data(), rules.size()));
  engine_.unichar_ambigs.InitUnicharAmbigs(engine_.unicharset, false);
  ASSERT_TRUE(engine_.unichar_ambigs.LoadUnicharAmbigs(engine_.unicharset, &file, 0, false,
                                                       &engine_.unicharset));
  const UNICHAR_ID a = Id("a"), c = Id("c"), e = Id("e"), r = Id("r"), m = Id("m");
  Table table;
  Fill(&table, 2, [&](int i, int len) -> std::vector<std::pair<UNICHAR_ID, float>> {
    if (len != 1)
      return {};
    return i == 0 ? std::vector<std::pair<UNICHAR_ID, float>>{{a, 1.0f}}
                  : std::vector<std::pair<UNICHAR_ID, float>>{{c, 1.0f}, {r, 1.0f}};
  });
  float best = 0.0f;
  // c stands for e through its one-character rule.
  EXPECT_EQ(Search(table, 2, {a, e}, &best), (std::vector<int>{1, 1}));
  // r n -> m has two wrong characters: r alone is no m.
  EXPECT_TRUE(Search(table, 2, {a, m}, &best).empty());
}

TEST_F(BoxApplicationTest, PrunedSearchPicksWhatTheExhaustiveSearchPicks) {
  std::mt19937 random(7);
  const UNICHAR_ID ids[] = {Id("a"), Id("b"), Id(".")};
  for (int trial = 0; trial < 300; ++trial) {
    const int length = 1 + static_cast<int>(random() % 10);
    Table table;
    // Ratings on a coarse grid make equal sums, and so ties, common.
    FillRandom(&table, length, ids, &random,
               [&] { return static_cast<float>(random() % 8) * 0.5f; });
    std::vector<UNICHAR_ID> target;
    const int target_length = 1 + static_cast<int>(random() % length);
    for (int t = 0; t < target_length; ++t) {
      target.push_back(ids[random() % 3]);
    }
    std::vector<int> seg;
    std::vector<int> want;
    float want_rating = 0.0f;
    Exhaustive(table.plain, table.lengths, 0, length, target, 0, 0.0f, &seg, &want_rating, &want);
    float got_rating = 0.0f;
    EXPECT_EQ(Search(table, length, target, &got_rating), want) << "trial " << trial;
    if (!want.empty()) {
      EXPECT_EQ(got_rating, want_rating) << "trial " << trial;
    }
  }
}

TEST_F(BoxApplicationTest, ALongLineOfDotsDoesNotHang) {
  // 600 pieces that read as a dot alone and in every run, spelled by 300
  // dots: an exhaustive search would visit more groupings than there are
  // atoms. Pairs are the cheapest runs.
  const UNICHAR_ID dot = Id(".");
  const int length = 600;
  Table table;
  Fill(&table, length, [&](int, int len) -> std::vector<std::pair<UNICHAR_ID, float>> {
    return {{dot, len == 2 ? 1.0f : 1.5f}};
  });
  float best = 0.0f;
  std::vector<int> seg = Search(table, length, std::vector<UNICHAR_ID>(300, dot), &best);
  EXPECT_EQ(seg, std::vector<int>(300, 2));
  EXPECT_FLOAT_EQ(best, 300.0f);
  // One dot too many for the pieces to give every dot a pair: still
  // answered, with the cheapest mix.
  seg = Search(table, length, std::vector<UNICHAR_ID>(301, dot), &best);
  ASSERT_EQ(seg.size(), 301u);
  EXPECT_FLOAT_EQ(best, 299.0f + 2 * 1.5f);
}

TEST_F(BoxApplicationTest, PrunedSearchPicksWhatTheExhaustiveSearchPicksWhenSumsRound) {
  // Ratings off the binary grid: float sums round, and which of two nearly
  // equal completions of a state is best depends on the rating the state is
  // reached with. A state solved only for the first rating it was reached
  // with picked another grouping in about one table in a thousand.
  std::mt19937 random(11);
  const UNICHAR_ID ids[] = {Id("a"), Id("b"), Id(".")};
  int differences = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const int length = 2 + static_cast<int>(random() % 14);
    Table table;
    FillRandom(&table, length, ids, &random,
               [&] { return static_cast<float>(random() % 8) * 0.1f + 3.3f; });
    std::vector<UNICHAR_ID> target;
    const int target_length = 1 + static_cast<int>(random() % length);
    for (int t = 0; t < target_length; ++t) {
      target.push_back(ids[random() % 2]);
    }
    std::vector<int> seg;
    std::vector<int> want;
    float want_rating = 0.0f;
    Exhaustive(table.plain, table.lengths, 0, length, target, 0, 0.0f, &seg, &want_rating, &want);
    float got_rating = 0.0f;
    const std::vector<int> got = Search(table, length, target, &got_rating);
    if (got != want || (!want.empty() && got_rating != want_rating)) {
      ++differences;
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(BoxApplicationTest, ALongLineOfUnevenlyRatedDotsDoesNotHang) {
  // Every run rates differently, so nearly every way into a state brings a
  // new rating: the search must stop solving states per rating and still
  // answer with a full grouping.
  const UNICHAR_ID dot = Id(".");
  const int length = 800;
  std::mt19937 random(3);
  Table table;
  Fill(&table, length, [&](int, int) -> std::vector<std::pair<UNICHAR_ID, float>> {
    return {{dot, 1.0f + static_cast<float>(random() % 1000) / 997.0f}};
  });
  float best = 0.0f;
  std::vector<int> seg = Search(table, length, std::vector<UNICHAR_ID>(400, dot), &best);
  ASSERT_EQ(seg.size(), 400u);
  int pieces = 0;
  for (int run : seg) {
    EXPECT_GE(run, 1);
    EXPECT_LE(run, 4);
    pieces += run;
  }
  EXPECT_EQ(pieces, length);
}

TEST_F(BoxApplicationTest, CharacterModeMergesLabelsAndDropsUnlabelledWords) {
  // Row 1: "ab" and "cd" with c in two pieces; row 2: a word no box claims.
  BuildPage({{{{10, 25}, {30, 45}}, {{60, 70}, {72, 85}, {100, 115}}}, {{{10, 25}}}});
  const std::string image = WriteBoxes({
      {"a", Box(10, 100, 25, 120)},
      {"b", Box(30, 100, 45, 120)},
      {"c", Box(60, 100, 85, 120)},
      {"z", Box(90, 100, 90, 120)},  // no width
      {"q", Box(10, 50, 25, 70), 1}, // another page's line
      {"d", Box(100, 100, 115, 120)},
  });
  std::unique_ptr<PAGE_RES> page(Apply(image, false));
  ASSERT_NE(page, nullptr);
  EXPECT_NE(printed_.find("APPLY_BOXES: boxfile line 4/z ((90,100),(90,120)): FAILURE! Box has "
                          "zero width or height\n"),
            std::string::npos)
      << printed_;
  EXPECT_NE(printed_.find("   Boxes read from boxfile:       5\n"), std::string::npos) << printed_;
  EXPECT_NE(printed_.find("   Boxes failed resegmentation:       1\n"), std::string::npos);
  EXPECT_NE(printed_.find("   1 remaining unlabelled words deleted.\n"), std::string::npos);
  std::vector<WERD_RES *> words = PageWords(page.get());
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0]->best_state, (std::vector<int>{1, 1}));
  EXPECT_EQ(words[0]->correct_text,
            (std::vector<std::string>{"a 10 100 25 120 0", "b 30 100 45 120 0"}));
  EXPECT_EQ(words[1]->best_state, (std::vector<int>{2, 1}));
  EXPECT_EQ(words[1]->correct_text,
            (std::vector<std::string>{"c 60 100 85 120 0", "d 100 100 115 120 0"}));
  ASSERT_EQ(words[1]->box_word->length(), 2u);
  EXPECT_EQ(words[1]->box_word->BlobBox(0), Box(60, 100, 85, 120));
  ASSERT_NE(words[1]->best_choice, nullptr);
  EXPECT_EQ(words[1]->best_choice->length(), 2u);
  EXPECT_EQ(words[1]->rebuild_word->NumBlobs(), 2u);
  EXPECT_TRUE(words[0]->word->flag(W_BOL));
  EXPECT_FALSE(words[0]->word->flag(W_EOL));
  EXPECT_FALSE(words[1]->word->flag(W_BOL));
  EXPECT_TRUE(words[1]->word->flag(W_EOL));
}

TEST_F(BoxApplicationTest, CharacterModeRunsAndNeighbours) {
  struct Case {
    const char *name;
    std::vector<BoxLine> lines;
    std::vector<int> best_state;
    int failures;
  };
  // One word of three pieces at 10..20, 22..32, 34..44.
  const Case cases[] = {
      // The middle piece overlaps the second box a little: it fits the
      // first better, and neighbours that overlap by 3 are allowed.
      {"overlap of 3", {{"a", Box(10, 100, 33, 120)}, {"b", Box(30, 100, 44, 120)}}, {2, 1}, 0},
      // A box 4 off its run while overlapping the next box by 4 fails; the
      // next box still takes its pieces.
      {"off and overlapping",
       {{"a", Box(6, 100, 26, 120)}, {"b", Box(22, 100, 44, 120)}},
       {1, 2},
       1},
      // The same box without a neighbour is accepted: the last box needs no
      // metric.
      {"off alone", {{"a", Box(6, 100, 26, 120)}}, {1, 1, 1}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    blocks_.clear();
    BuildPage({{{{10, 20}, {22, 32}, {34, 44}}}});
    std::unique_ptr<PAGE_RES> page(Apply(WriteBoxes(c.lines), false));
    ASSERT_NE(page, nullptr);
    std::vector<WERD_RES *> words = PageWords(page.get());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->best_state, c.best_state);
    EXPECT_EQ(Occurrences(printed_, "FAILURE! Couldn't find a matching blob"), c.failures)
        << printed_;
  }
}

TEST_F(BoxApplicationTest, APieceOverlappedByTwoBoxesGoesToTheOneItFitsBetter) {
  struct Case {
    const char *name;
    TBOX first;
    TBOX second;
    std::vector<int> best_state;
  };
  // One word of three pieces at 10..18, 20..36, 38..50; the middle piece
  // overlaps both boxes strongly, and the boxes overlap by 1 at most.
  const Case cases[] = {
      // Miss metrics 0.278 (first) against 0.266 (second).
      {"second fits better", Box(10, 100, 28, 120), Box(27, 100, 50, 120), {1, 2}},
      // 0.230 against 0.318.
      {"first fits better", Box(10, 100, 29, 120), Box(28, 100, 50, 120), {2, 1}},
      // Mirror images about the piece: equal metrics keep it for the
      // current box.
      {"equal metrics", Box(10, 100, 28, 120), Box(28, 100, 46, 120), {2, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    blocks_.clear();
    BuildPage({{{{10, 18}, {20, 36}, {38, 50}}}});
    std::unique_ptr<PAGE_RES> page(Apply(WriteBoxes({{"a", c.first}, {"b", c.second}}), false));
    ASSERT_NE(page, nullptr);
    std::vector<WERD_RES *> words = PageWords(page.get());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->best_state, c.best_state);
    ASSERT_EQ(words[0]->correct_text.size(), 2u);
    EXPECT_EQ(words[0]->correct_text[0].substr(0, 2), "a ");
    EXPECT_EQ(words[0]->correct_text[1].substr(0, 2), "b ");
    EXPECT_EQ(Occurrences(printed_, "FAILURE"), 0) << printed_;
  }
}

// Box files a user may feed in by mistake or on purpose: coordinates past
// the 16-bit range or wrapping it, boxes off the page or upside down,
// invalid UTF-8, characters the engine does not know, thousands of lines.
// Neither mode may crash, read out of bounds or label a word wrongly.
TEST_F(BoxApplicationTest, HostileBoxFilesFailBoxByBox) {
  std::string data =
      "a 99999 100 100000 120 0\n"     // out of range: the line is ignored
      "b -32767 100 32767 120 0\n"     // wider than a box can hold
      "c -500 -500 -400 -400 0\n"      // off the page, negative
      "d 5000 5000 6000 6000 0\n"      // off the page
      "e 30 120 45 100 0\n"            // upside down: ignored
      "\xff\xfe 30 100 45 120 0\n"     // not UTF-8
      "\xe4\xb8\x80 10 100 25 120 0\n" // not in the character set
      "WordStr 10 100 25 120 0 #\n";   // a word line without words
  for (int i = 0; i < 3000; ++i) {
    data += "x 300 150 310 160 0\n"; // thousands of boxes matching nothing
  }
  for (bool find_segmentation : {false, true}) {
    SCOPED_TRACE(find_segmentation ? "word mode" : "character mode");
    blocks_.clear();
    BuildPage({{{{10, 25}, {30, 45}}}});
    FILE *fp = fopen(dir_.Path("page.box").c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(data.data(), 1, data.size(), fp);
    fclose(fp);
    ScopedSetting quiet(engine_.applybox_debug, 0);
    std::unique_ptr<PAGE_RES> page(Apply(dir_.Path("page.png"), find_segmentation));
    ASSERT_NE(page, nullptr);
    // Whatever was kept carries texts for all of its characters or none.
    for (WERD_RES *word : PageWords(page.get())) {
      EXPECT_EQ(word->best_state.size(), word->correct_text.size());
      if (find_segmentation) {
        // The only box over the word is the unknown character's.
        ADD_FAILURE() << "a word was kept in word mode";
      }
    }
    if (find_segmentation) {
      EXPECT_NE(printed_.find("APPLY_BOX: FAILURE: can't find class_id for"), std::string::npos)
          << printed_.substr(0, 2000);
    }
  }
}

TEST_F(BoxApplicationTest, WordModeGathersALineAndGroupsItByClassification) {
  // A line box over the blobs of two source words; "c" is two pieces that
  // read as c only together.
  BuildPage({{{{10, 25}, {30, 45}}, {{60, 70}, {72, 85}, {100, 115}}}, {{{10, 25}}}});
  engine_.Answer(0, 0, "a");
  engine_.Answer(1, 1, "b");
  engine_.Answer(2, 3, "c");
  engine_.Answer(4, 4, "d");
  const std::string image = WriteBoxes({{"a b c d", Box(5, 98, 120, 122)}});
  std::unique_ptr<PAGE_RES> page(Apply(image, true));
  ASSERT_NE(page, nullptr);
  std::vector<WERD_RES *> words = PageWords(page.get());
  ASSERT_EQ(words.size(), 1u) << printed_;
  EXPECT_EQ(words[0]->word->text(), "a b c d");
  EXPECT_EQ(words[0]->best_state, (std::vector<int>{1, 1, 2, 1}));
  EXPECT_EQ(words[0]->correct_text, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_EQ(words[0]->box_word->length(), 4u);
  EXPECT_EQ(words[0]->box_word->BlobBox(2), Box(60, 100, 85, 120));
  EXPECT_TRUE(words[0]->word->flag(W_BOL));
  EXPECT_TRUE(words[0]->word->flag(W_EOL));
  // The source words lost their blobs and are gone from the row.
  ROW_IT row_it(BLOCK_IT(&blocks_).data()->row_list());
  EXPECT_EQ(row_it.data()->word_list()->length(), 1);
  EXPECT_NE(printed_.find("1 remaining unlabelled words deleted"), std::string::npos);
}

TEST_F(BoxApplicationTest, WordModeFailuresDeleteTheWord) {
  struct Case {
    const char *text;
    const char *message;
    size_t words;
  };
  // Five pieces from two source blobs are impossible with rectangles, so
  // the word's own grouping is one piece per blob: two blobs, two pieces.
  const Case cases[] = {
      {"a \xe2\x82\xac", "APPLY_BOX: FAILURE: can't find class_id for 'a \xe2\x82\xac'\n", 0},
      // Nothing reads x, but the blobs give two characters: kept.
      {"x y", nullptr, 1},
      {"x y z", "APPLY_BOX: FAILURE: can't find segmentation for 'x y z'\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    blocks_.clear();
    BuildPage({{{{10, 25}, {30, 45}}}});
    engine_.calls = 0;
    std::unique_ptr<PAGE_RES> page(Apply(WriteBoxes({{c.text, Box(5, 98, 50, 122)}}), true));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(PageWords(page.get()).size(), c.words);
    if (c.message != nullptr) {
      EXPECT_NE(printed_.find(c.message), std::string::npos) << printed_;
    } else {
      EXPECT_EQ(PageWords(page.get())[0]->best_state, (std::vector<int>{1, 1}));
    }
  }
  // The unknown character is found before any classification.
  blocks_.clear();
  BuildPage({{{{10, 25}}}});
  engine_.calls = 0;
  std::unique_ptr<PAGE_RES> page(Apply(WriteBoxes({{"\xe2\x82\xac", Box(5, 98, 50, 122)}}), true));
  EXPECT_EQ(engine_.calls, 0);
}

TEST_F(BoxApplicationTest, NoUsableBoxFileGivesNoPageAndLeavesTheBlocks) {
  BuildPage({{{{10, 25}}}});
  WERD_IT(ROW_IT(BLOCK_IT(&blocks_).data()->row_list()).data()->word_list()).data()->set_text("k");
  // Only another page's lines.
  std::unique_ptr<PAGE_RES> page(Apply(WriteBoxes({{"a", Box(10, 100, 25, 120), 2}}), false));
  EXPECT_EQ(page, nullptr);
  // No box file at all.
  page.reset(Apply(dir_.Path("none.png"), true));
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(
      WERD_IT(ROW_IT(BLOCK_IT(&blocks_).data()->row_list()).data()->word_list()).data()->text(),
      "k");
}

TEST_F(BoxApplicationTest, FarRowXHeightsGetTheMedian) {
  BuildPage({{{{10, 25}}}, {{{10, 25}}}, {{{10, 25}}}, {{{10, 25}}}});
  ROW_IT row_it(BLOCK_IT(&blocks_).data()->row_list());
  // Rounded 14, 16, 16, 19: the median is 16.5, and 12.5% of it 2.0625.
  const float heights[] = {14.0f, 16.0f, 16.0f, 18.5625f};
  for (float h : heights) {
    row_it.data()->set_x_height(h);
    row_it.forward();
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  engine_.PreenXHeights(&blocks_);
  std::string printed =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  std::vector<float> got;
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    got.push_back(row_it.data()->x_height());
  }
  // 2.5 away is too far; exactly 12.5% away keeps its own.
  EXPECT_EQ(got, (std::vector<float>{16.5f, 16.0f, 16.0f, 18.5625f}));
  EXPECT_NE(printed.find("row xheight=14, but median xheight = 16.5\n"), std::string::npos)
      << printed;
}

TEST_F(BoxApplicationTest, TidyUpKeepsPartlyLabelledWords) {
  BuildPage({{{{10, 20}, {22, 32}, {34, 44}}}});
  std::unique_ptr<PAGE_RES> page(engine_.SetupApplyBoxes({}, &blocks_));
  std::vector<WERD_RES *> words = PageWords(page.get());
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->best_state, (std::vector<int>{1, 1, 1}));
  words[0]->correct_text = {"a", "", "c"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  engine_.TidyUp(page.get());
  std::string printed =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  words = PageWords(page.get());
  ASSERT_EQ(words.size(), 1u);
  ASSERT_NE(words[0]->best_choice, nullptr);
  EXPECT_EQ(words[0]->best_choice->length(), 3u);
  EXPECT_FLOAT_EQ(words[0]->best_choice->rating(), 3.0f);
  EXPECT_FLOAT_EQ(words[0]->best_choice->certainty(), -1.0f);
  EXPECT_EQ(words[0]->best_choice->unichar_id(0), INVALID_UNICHAR_ID);
  EXPECT_NE(printed.find("   Found 2 good blobs.\n   Leaving 1 unlabelled blobs in 1 words.\n"),
            std::string::npos)
      << printed;
}

TEST_F(BoxApplicationTest, MaximalChoppingCutsTouchingCharactersAndRatesThePieces) {
  // One blob of two squares joined by a thin bridge, beside a plain square.
  auto *block = new BLOCK("", true, 0, 0, 0, 0, 400, 200);
  int32_t xstarts[2] = {-32767, 32767};
  double coeffs[3] = {0.0, 0.0, 100.0};
  auto *row = new ROW(1, xstarts, coeffs, 40.0f, 16.0f, -10.0f, 0, 0);
  C_BLOB_LIST blobs;
  C_BLOB_IT blob_it(&blobs);
  std::vector<ICOORD> outline;
  for (const TPOINT &p : Dumbbell(10, 40, 8, 6)) {
    outline.emplace_back(p.x, static_cast<int16_t>(p.y + 100));
  }
  blob_it.add_to_end(new C_BLOB(MakeOutline(outline)));
  blob_it.add_to_end(MakeRectBlob(120, 100, 160, 140));
  WERD_IT(row->word_list()).add_to_end(new WERD(&blobs, 1, nullptr));
  row->recalc_bounding_box();
  ROW_IT(block->row_list()).add_to_end(row);
  BLOCK_IT(&blocks_).add_to_end(block);
  std::unique_ptr<PAGE_RES> page(engine_.SetupApplyBoxes({}, &blocks_));
  std::vector<WERD_RES *> words = PageWords(page.get());
  ASSERT_EQ(words.size(), 1u);
  WERD_RES *word = words[0];
  ASSERT_EQ(word->box_word->length(), 3u) << "the bridge was not cut";
  EXPECT_EQ(word->best_state, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(word->correct_text, (std::vector<std::string>(3, "")));
  // Pieces start at 127 falling by 1/8; the cut piece's rating is divided
  // by e and its new right half is rated 1/8 below it.
  const auto cut = static_cast<float>(127.0f / 2.718281828459045);
  const float want[] = {cut, cut - 0.125f, 126.875f};
  const float certainty[] = {-cut, -cut, -126.875f};
  for (int i = 0; i < 3; ++i) {
    BLOB_CHOICE_LIST *list = word->ratings->get(i, i);
    ASSERT_NE(list, nullptr);
    BLOB_CHOICE *choice = BLOB_CHOICE_IT(list).data();
    EXPECT_EQ(choice->rating(), want[i]) << i;
    EXPECT_EQ(choice->certainty(), certainty[i]) << i;
    EXPECT_EQ(choice->classifier(), CLASSIFIER_FAKE);
  }
  // The cut is a seam with a split; the gap between the blobs has none, so
  // the word's own grouping is 2, 1.
  ASSERT_EQ(word->seam_array.size(), 2u);
  EXPECT_TRUE(word->seam_array[0]->HasAnySplits());
  EXPECT_FALSE(word->seam_array[1]->HasAnySplits());
  // Nothing reads x or y: a two-character text takes that grouping.
  word->word->set_text("x y");
  testing::internal::CaptureStderr();
  engine_.ReSegmentByClassification(page.get());
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(PageWords(page.get()).size(), 1u);
  EXPECT_EQ(word->best_state, (std::vector<int>{2, 1}));
  EXPECT_EQ(word->correct_text, (std::vector<std::string>{"x", "y"}));
  // Three characters do not fit two blobs: the word goes.
  word->word->set_text("x y z");
  testing::internal::CaptureStderr();
  engine_.ReSegmentByClassification(page.get());
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "APPLY_BOX: FAILURE: can't find segmentation for 'x y z'\n"),
            std::string::npos);
  EXPECT_TRUE(PageWords(page.get()).empty());
}

} // namespace
} // namespace zorvangel
