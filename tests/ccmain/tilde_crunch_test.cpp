// Tilde crunching for the UNLV text: the grade of a word's text, the
// terrible and potential tests, the crunch walk with its runs, and the
// deletion walk at line starts and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "../dict/dict_fixtures.h"
#include "../wordrec/scripted_wordrec.h"
#include "boxword.h"
#include "matrix.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "polyblk.h"
#include "rejctmap.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// One word as the crunch sees it. Each byte of text is a character; a space
// is a failure.
struct WordPlan {
  std::string text;
  float rating = 1.0f;
  float certainty = -1.0f;
  // Characters accepted from the front; the rest are rejected.
  int accepted = 0;
  uint8_t permuter = PERM_TOP_CHOICE;
  // Blobs of the rebuilt word, one rectangular outline each, in normalised
  // units (x-height 128, baseline 64); none leaves the word without a
  // rebuilt word. The default passes every size test of the deletion.
  std::vector<TBOX> rebuilt = {TBOX(0, 64, 400, 192)};
};

// A terrible word: two failures out of three characters.
WordPlan Terrible(const std::string &text = "a  ") {
  WordPlan s;
  s.text = text;
  return s;
}
// A potential word only: a poor certainty, an acceptable grade.
WordPlan Potential(const std::string &text = "xq") {
  WordPlan s;
  s.text = text;
  s.certainty = -8.5f;
  return s;
}
// Neither: a sure word.
WordPlan Plain(const std::string &text = "xq") {
  WordPlan s;
  s.text = text;
  return s;
}

class TildeCrunchTest : public testing::Test {
 protected:
  void SetUp() override {
    FillCharset(&engine_.unicharset, true, "().,-'?/*!:;\"~^");
    engine_.language = "tst";
    MakeWordrecContainer(engine_.unicharset, &mgr_);
    ASSERT_TRUE(engine_.program_editup("", nullptr, &mgr_));
  }
  void TearDown() override {
    page_.reset();
    blocks_.reset();
    engine_.end_recog();
  }

  // A page of one block whose rows hold the given words; the first word of
  // a row is flagged as its line start and the last as its line end.
  PAGE_RES *Page(const std::vector<std::vector<WordPlan>> &rows, PolyBlockType type = PBT_COUNT) {
    page_.reset();
    blocks_ = std::make_unique<BLOCK_LIST>();
    BLOCK_IT block_it(blocks_.get());
    auto *block = new BLOCK("", true, 0, 0, 0, 0, 2000, 2000);
    if (type != PBT_COUNT) {
      block->pdblk.set_poly_block(new POLY_BLOCK(TBOX(0, 0, 2000, 2000), type));
    }
    ROW_IT row_it(block->row_list());
    std::vector<const WordPlan *> order;
    int y = 1900;
    for (const auto &row_specs : rows) {
      int32_t xstarts[2] = {-32767, 32767};
      double coeffs[3] = {0.0, 0.0, static_cast<double>(y)};
      auto *row = new ROW(1, xstarts, coeffs, 20.0f, 8.0f, -5.0f, 0, 0);
      WERD_IT word_it(row->word_list());
      int x = 10;
      for (size_t w = 0; w < row_specs.size(); ++w) {
        C_BLOB_LIST blobs;
        C_BLOB_IT blob_it(&blobs);
        blob_it.add_to_end(C_BLOB::FakeBlob(TBOX(x, y, x + 40, y + 20)));
        auto *word = new WERD(&blobs, 1, nullptr);
        word->set_flag(W_BOL, w == 0);
        word->set_flag(W_EOL, w + 1 == row_specs.size());
        word_it.add_to_end(word);
        order.push_back(&row_specs[w]);
        x += 60;
      }
      row->recalc_bounding_box();
      row_it.add_to_end(row);
      y -= 40;
    }
    block_it.add_to_end(block);
    page_ = std::make_unique<PAGE_RES>(false, blocks_.get(), &prev_best_);
    PAGE_RES_IT it(page_.get());
    size_t index = 0;
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      Fill(*order[index++], word);
    }
    return page_.get();
  }

  // A word result standing alone, for the tests of single words.
  WERD_RES *Alone(const WordPlan &spec) {
    Page({{spec}});
    return PAGE_RES_IT(page_.get()).word();
  }

  void Fill(const WordPlan &spec, WERD_RES *word) {
    const UNICHARSET &set = engine_.unicharset;
    word->uch_set = &set;
    word->engine = &engine_;
    const int len = static_cast<int>(spec.text.size());
    auto *choice = new WERD_CHOICE(&set);
    word->ratings = new MATRIX(std::max(len, 1), 1);
    word->box_word = new BoxWord;
    for (int i = 0; i < len; ++i) {
      const UNICHAR_ID id = set.unichar_to_id(spec.text.substr(i, 1).c_str());
      choice->append_unichar_id(id, 1, 0.0f, spec.certainty);
      auto *list = new BLOB_CHOICE_LIST;
      BLOB_CHOICE_IT list_it(list);
      list_it.add_to_end(
          new BLOB_CHOICE(id, 1.0f, spec.certainty, 0, 0.0f, 0.0f, 0.0f, CLASSIFIER_STATIC));
      word->ratings->put(i, i, list);
      word->box_word->InsertBox(static_cast<unsigned>(i), TBOX(10 * i, 0, 10 * i + 8, 20));
    }
    choice->set_rating(spec.rating);
    choice->set_certainty(spec.certainty);
    choice->set_permuter(spec.permuter);
    WERD_CHOICE_IT choice_it(&word->best_choices);
    choice_it.add_to_end(choice);
    word->best_choice = choice;
    word->reject_map.initialise(static_cast<uint16_t>(len));
    for (int i = spec.accepted; i < len; ++i) {
      word->reject_map[i].set_flag(R_POOR_MATCH);
    }
    if (!spec.rebuilt.empty()) {
      word->rebuild_word = new TWERD;
      for (const TBOX &b : spec.rebuilt) {
        word->rebuild_word->blobs.push_back(
            PolyBlob({Rect(b.left(), b.bottom(), b.right(), b.top())}));
      }
    }
  }

  // Takes every choice from the page's word at the given index, as a word
  // that recognition left without a result.
  WERD_RES *WithoutChoice(int index) {
    PAGE_RES_IT it(page_.get());
    for (int i = 0; i < index; ++i) {
      it.forward();
    }
    WERD_RES *word = it.word();
    WERD_CHOICE_IT choice_it(&word->best_choices);
    delete choice_it.extract();
    word->best_choice = nullptr;
    word->reject_map.initialise(0);
    return word;
  }

  std::vector<CrunchMode> Modes() {
    std::vector<CrunchMode> modes;
    PAGE_RES_IT it(page_.get());
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      modes.push_back(word->crunch_mode);
    }
    return modes;
  }

  std::vector<CrunchMode> Crunch(const std::vector<std::vector<WordPlan>> &rows) {
    PAGE_RES_IT it(Page(rows));
    engine_.tilde_crunch(it);
    return Modes();
  }

  Zorvangel engine_;
  ZorvdataManager mgr_;
  std::unique_ptr<BLOCK_LIST> blocks_;
  std::unique_ptr<PAGE_RES> page_;
  WERD_CHOICE *prev_best_ = nullptr;
};

constexpr CrunchMode N = CRUNCH_NONE;
constexpr CrunchMode K = CRUNCH_KEEP_SPACE;
constexpr CrunchMode L = CRUNCH_LOOSE_SPACE;
constexpr CrunchMode D = CRUNCH_DELETE;

TEST_F(TildeCrunchTest, GarbageGrades) {
  struct Case {
    const char *text;
    uint8_t permuter;
    GARBAGE_LEVEL level;
    const char *why;
  };
  const Case cases[] = {
      {"a1b2", PERM_TOP_CHOICE, GARBAGE_OK, "isolated only, nothing bad: step 9"},
      {"hello", PERM_TOP_CHOICE, GARBAGE_NEVER_CRUNCH, "acceptable lower-case text"},
      {"xqzvw", PERM_TOP_CHOICE, GARBAGE_NEVER_CRUNCH, "lower-case run of 5 > 4"},
      {"aaaa", PERM_TOP_CHOICE, GARBAGE_OK, "repetition of 4 is never sensible"},
      {"x1", PERM_NUMBER, GARBAGE_OK, "a number"},
      {"a  ", PERM_TOP_CHOICE, GARBAGE_TERRIBLE, "failures outnumber the good"},
      {"   ", PERM_TOP_CHOICE, GARBAGE_TERRIBLE, "only failures"},
      {"ab.,", PERM_TOP_CHOICE, GARBAGE_OK, "two bad of four: dodgy 2"},
      {"a/*/", PERM_TOP_CHOICE, GARBAGE_DODGY, "three bad of four"},
      {"!", PERM_TOP_CHOICE, GARBAGE_DODGY, "one bad of one"},
      {"ab/cd/ef", PERM_TOP_CHOICE, GARBAGE_OK, "two bad of eight"},
      {"a/b/c/d", PERM_TOP_CHOICE, GARBAGE_DODGY, "bad and isolated over half"},
      {"abcde fgh", PERM_TOP_CHOICE, GARBAGE_NEVER_CRUNCH, "a long run beside a failure"},
      {"abcd efgh", PERM_TOP_CHOICE, GARBAGE_OK, "runs of 4 are not long"},
      {"ab c.", PERM_TOP_CHOICE, GARBAGE_DODGY, "a failure counts twice"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.why);
    WordPlan spec;
    spec.text = c.text;
    spec.permuter = c.permuter;
    WERD_RES *word = Alone(spec);
    EXPECT_EQ(engine_.garbage_word(word, false), c.level);
  }
}

TEST_F(TildeCrunchTest, GarbageGradeSwitches) {
  WordPlan spec;
  spec.text = "ab12";
  // Without the numerals the letters are not the majority.
  EXPECT_EQ(engine_.garbage_word(Alone(spec), false), GARBAGE_OK);
  {
    ScopedSetting numerals(engine_.crunch_include_numerals, true);
    ScopedSetting lower(engine_.crunch_leave_lc_strings, 1);
    EXPECT_EQ(engine_.garbage_word(Alone(spec), false), GARBAGE_NEVER_CRUNCH);
  }
  spec.text = "hello";
  ScopedSetting ok(engine_.crunch_leave_ok_strings, false);
  EXPECT_EQ(engine_.garbage_word(Alone(spec), false), GARBAGE_OK);
  // A dictionary word with a bad character is still fine.
  spec.text = "qz.";
  EXPECT_EQ(engine_.garbage_word(Alone(spec), true), GARBAGE_OK);
  EXPECT_EQ(engine_.garbage_word(Alone(spec), false), GARBAGE_OK);
  spec.text = "/*/";
  EXPECT_EQ(engine_.garbage_word(Alone(spec), true), GARBAGE_OK);
  EXPECT_EQ(engine_.garbage_word(Alone(spec), false), GARBAGE_DODGY);
}

TEST_F(TildeCrunchTest, TerribleAndPotentialTests) {
  struct Case {
    const char *text;
    float rating;
    float certainty;
    GARBAGE_LEVEL level;
    bool terrible;
    bool potential;
  };
  const Case cases[] = {
      {"  ", 1.0f, -1.0f, GARBAGE_TERRIBLE, true, true},        // only failures: mode 1
      {"abcdefghijkl", 900.0f, -1.0f, GARBAGE_OK, true, true},  // 900 / 10 > 80
      {"abcdefghijkl", 790.0f, -1.0f, GARBAGE_OK, false, true}, // 79 per ch, > 40
      {"ab", 10.0f, -1.0f, GARBAGE_TERRIBLE, true, true},       // the grade alone
      {"ab", 10.0f, -9.5f, GARBAGE_DODGY, true, true},          // poor certainty
      {"ab", 10.0f, -9.5f, GARBAGE_OK, false, true},            // poor certainty, fine grade
      {"ab", 130.0f, -1.0f, GARBAGE_DODGY, true, true},         // 65 per ch > 60
      {"ab", 130.0f, -1.0f, GARBAGE_OK, false, true},
      {"ab", 10.0f, -1.0f, GARBAGE_DODGY, false, true}, // the grade is an indicator
      {"ab", 10.0f, -1.0f, GARBAGE_OK, false, false},
      {"ab", 10.0f, -8.5f, GARBAGE_OK, false, true}, // poor certainty indicator
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.text << " " << c.rating << " " << c.certainty << " " << c.level);
    WordPlan spec;
    spec.text = c.text;
    spec.rating = c.rating;
    spec.certainty = c.certainty;
    WERD_RES *word = Alone(spec);
    EXPECT_EQ(engine_.terrible_word_crunch(word, c.level), c.terrible);
    EXPECT_EQ(engine_.potential_word_crunch(word, c.level, false), c.potential);
  }
}

TEST_F(TildeCrunchTest, SensibleStringsEscapeTheCertaintyIndicator) {
  WordPlan spec;
  spec.text = "the";
  spec.certainty = -8.5f;
  WERD_RES *word = Alone(spec);
  EXPECT_TRUE(engine_.potential_word_crunch(word, GARBAGE_OK, true));
  ScopedSetting leave(engine_.crunch_leave_accept_strings, true);
  EXPECT_FALSE(engine_.potential_word_crunch(word, GARBAGE_OK, true));
  ScopedSetting two(engine_.crunch_pot_indicators, 2);
  EXPECT_FALSE(engine_.potential_word_crunch(word, GARBAGE_DODGY, true));
  spec.rating = 150.0f;
  EXPECT_TRUE(engine_.potential_word_crunch(Alone(spec), GARBAGE_DODGY, true));
}

TEST_F(TildeCrunchTest, CrunchRuns) {
  struct Case {
    const char *name;
    std::vector<std::vector<WordPlan>> rows;
    std::vector<CrunchMode> modes;
  };
  WordPlan accepted = Terrible();
  accepted.accepted = 1;
  const Case cases[] = {
      {"terrible alone", {{Plain(), Terrible(), Plain()}}, {N, K, N}},
      {"potential run before a terrible word", {{Potential(), Potential(), Terrible()}}, {K, K, K}},
      {"potential run before a plain word", {{Potential(), Potential(), Plain()}}, {N, N, N}},
      {"potential words after a terrible one",
       {{Terrible(), Potential(), Potential(), Plain(), Potential()}},
       {K, K, K, N, N}},
      {"an accepted character breaks the run", {{Potential(), accepted, Terrible()}}, {N, N, K}},
      {"runs go on across line ends", {{Potential()}, {Potential()}, {Terrible()}}, {K, K, K}},
      {"sensible strings are never crunched", {{Terrible(), Potential("hello")}}, {K, N}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Crunch(c.rows), c.modes);
  }
}

// A word that recognition left without a result (here the first of the
// second line) is passed over by the grading but lies inside a run crunched
// over it; the walks and their debug lines must cope with it, and deletion
// at a line start drops it (it has no characters).
TEST_F(TildeCrunchTest, RunsCrunchedOverAWordWithoutResult) {
  ScopedSetting debug(engine_.crunch_debug, 1);
  PAGE_RES_IT it(Page({{Plain(), Potential()}, {Plain(), Terrible()}}));
  WithoutChoice(2);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  engine_.tilde_crunch(it);
  EXPECT_EQ(Modes(), (std::vector<CrunchMode>{N, K, K, K}));
  engine_.tilde_delete(it);
  const std::string out =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("P1 CRUNCHING: \"\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("BOL CRUNCH DELETING(1): \"\"\n"), std::string::npos) << out;
  EXPECT_EQ(Modes(), (std::vector<CrunchMode>{N, K, D, K}));
}

TEST_F(TildeCrunchTest, BlocksThatAreNotTextAreSkipped) {
  for (PolyBlockType type : {PBT_FLOWING_IMAGE, PBT_EQUATION, PBT_NOISE}) {
    SCOPED_TRACE(type);
    PAGE_RES_IT it(Page({{Terrible(), Terrible()}}, type));
    engine_.tilde_crunch(it);
    EXPECT_EQ(Modes(), (std::vector<CrunchMode>{N, N}));
  }
  PAGE_RES_IT it(Page({{Terrible()}}, PBT_TABLE));
  engine_.tilde_crunch(it);
  EXPECT_EQ(Modes(), std::vector<CrunchMode>{K});
}

TEST_F(TildeCrunchTest, EarlyConversionRejectsTheChangedCharacters) {
  WordPlan spec;
  spec.text = "~^a";
  spec.accepted = 3;
  WERD_RES *word = Alone(spec);
  engine_.convert_bad_unlv_chs(word);
  EXPECT_EQ(word->best_choice->text_string(), "- a");
  EXPECT_FALSE(word->reject_map[0].is_accepted());
  EXPECT_FALSE(word->reject_map[1].is_accepted());
  EXPECT_TRUE(word->reject_map[2].is_accepted());
  EXPECT_TRUE(word->reject_map[0].flag(R_UNLV_REJ));

  // Converted before the accepted characters are counted: a word whose
  // only accepted character was "~" becomes crunchable.
  WordPlan tilde = Terrible("~  ");
  tilde.accepted = 1;
  EXPECT_EQ(Crunch({{tilde}}), std::vector<CrunchMode>{N});
  ScopedSetting early(engine_.crunch_early_convert_bad_unlv_chs, true);
  EXPECT_EQ(Crunch({{tilde}}), std::vector<CrunchMode>{K});
}

TEST_F(TildeCrunchTest, EarlyMergeJoinsAdjacentFailures) {
  PAGE_RES_IT it(Page({{Terrible("a  ")}}));
  engine_.tilde_crunch(it);
  WERD_RES *word = PAGE_RES_IT(page_.get()).word();
  EXPECT_EQ(word->best_choice->text_string(), "a ");
  EXPECT_EQ(word->reject_map.length(), 2);

  ScopedSetting early(engine_.crunch_early_merge_zorv_fails, false);
  PAGE_RES_IT late(Page({{Terrible("a  ")}}));
  engine_.tilde_crunch(late);
  word = PAGE_RES_IT(page_.get()).word();
  EXPECT_EQ(word->best_choice->text_string(), "a  ");
  engine_.tilde_delete(late);
  EXPECT_EQ(word->best_choice->text_string(), "a ");
}

TEST_F(TildeCrunchTest, DeletableTests) {
  struct Case {
    const char *name;
    WordPlan spec;
    CrunchMode mode;
    int16_t code;
  };
  auto with = [](std::function<void(WordPlan *)> change) {
    WordPlan s = Plain("abc");
    change(&s);
    return s;
  };
  const Case cases[] = {
      {"fine", Plain("abc"), N, 0},
      {"no characters", with([](WordPlan *s) { s->text = ""; }), D, 1},
      {"60 units high", with([](WordPlan *s) { s->rebuilt = {TBOX(0, 64, 400, 124)}; }), D, 4},
      {"small outlines", with([](WordPlan *s) {
         s->rebuilt = {TBOX(0, 64, 70, 120), TBOX(100, 130, 170, 192)};
       }),
       D, 5},
      {"failures", with([](WordPlan *s) { s->text = "   "; }), L, 2},
      {"failures not over two thirds", with([](WordPlan *s) { s->text = "a  "; }), N, 0},
      {"poor certainty", with([](WordPlan *s) { s->certainty = -11.0f; }), L, 7},
      {"poor rating", with([](WordPlan *s) { s->rating = 190.0f; }), L, 8},
      {"low", with([](WordPlan *s) { s->rebuilt = {TBOX(0, -200, 400, -10)}; }), L, 9},
      {"high", with([](WordPlan *s) { s->rebuilt = {TBOX(0, 300, 400, 420)}; }), L, 10},
      {"tall", with([](WordPlan *s) { s->rebuilt = {TBOX(0, 0, 400, 400)}; }), L, 11},
      {"narrow", with([](WordPlan *s) { s->rebuilt = {TBOX(0, 64, 300, 192)}; }), L, 3},
      {"no rebuilt word", with([](WordPlan *s) { s->rebuilt.clear(); }), L, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WERD_RES *word = Alone(c.spec);
    word->crunch_mode = CRUNCH_KEEP_SPACE;
    int16_t code = -1;
    EXPECT_EQ(engine_.word_deletable(word, &code), c.mode);
    EXPECT_EQ(code, c.code);
    word->crunch_mode = CRUNCH_NONE;
    EXPECT_EQ(engine_.word_deletable(word, &code), CRUNCH_NONE);
    EXPECT_EQ(code, 0);
  }
}

TEST_F(TildeCrunchTest, NoiseOutlines) {
  TWERD word;
  EXPECT_TRUE(engine_.noise_outlines(&word)); // no outlines at all
  word.blobs.push_back(PolyBlob({Rect(0, 0, 76, 76), Rect(100, 0, 170, 50)}));
  EXPECT_TRUE(engine_.noise_outlines(&word));
  word.blobs.push_back(PolyBlob({Rect(200, 0, 277, 20)}));
  EXPECT_FALSE(engine_.noise_outlines(&word));
}

// The deletion walk over crunched words at line starts and ends. Words are
// crunched by hand here; `small` is deletable (60 units high), `plain` is
// crunched but not deletable.
TEST_F(TildeCrunchTest, DeletionAtLineStartsAndEnds) {
  WordPlan small = Plain("abc");
  small.rebuilt = {TBOX(0, 64, 400, 124)};
  const WordPlan plain = Plain("abc");
  const WordPlan uncrunched = Plain("xyz");
  struct Case {
    const char *name;
    std::vector<std::vector<WordPlan>> rows;
    std::vector<CrunchMode> before;
    std::vector<CrunchMode> after;
  };
  const Case cases[] = {
      {"at a line start", {{small, uncrunched}}, {K, N}, {D, N}},
      {"in mid-line", {{uncrunched, small, uncrunched}}, {N, K, N}, {N, K, N}},
      {"a run that ends the line", {{uncrunched, small, small}}, {N, K, K}, {N, D, D}},
      {"a run broken before the end",
       {{uncrunched, small, plain, small}},
       {N, K, K, K},
       {N, K, K, D}},
      {"a run from a line start goes on",
       {{small, small}, {small, uncrunched}},
       {K, K, K, N},
       {D, D, D, N}},
      {"a line-start run stops at an undeletable word",
       {{small, plain, small, uncrunched}},
       {K, K, K, N},
       {D, K, K, N}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PAGE_RES_IT it(Page(c.rows));
    size_t i = 0;
    for (WERD_RES *word = it.restart_page(); word != nullptr; word = it.forward()) {
      word->crunch_mode = c.before[i++];
    }
    engine_.tilde_delete(it);
    EXPECT_EQ(Modes(), c.after);
  }
}

// The rejection passes end with both walks when the switch is on.
TEST_F(TildeCrunchTest, QualityRejectionRunsTheCrunchWhenAsked) {
  WordPlan small = Terrible();
  small.rebuilt = {TBOX(0, 64, 400, 124)};
  for (bool crunching : {false, true}) {
    SCOPED_TRACE(crunching);
    ScopedSetting unlv(engine_.unlv_tilde_crunching, crunching);
    PAGE_RES_IT it(Page({{small, Plain()}}));
    engine_.quality_based_rejection(it, false);
    EXPECT_EQ(Modes(),
              crunching ? (std::vector<CrunchMode>{D, N}) : (std::vector<CrunchMode>{N, N}));
  }
}

// After a word that ends in a failure, the output pass merges a leading
// failure of the next word into its second character; a word of a single
// failure has none and stays as it is.
TEST_F(TildeCrunchTest, OutputPassMergesALeadingFailureOnlyWithASecondCharacter) {
  ScopedSetting unlv(engine_.unlv_tilde_crunching, true);
  struct Case {
    const char *second;
    const char *after;
  };
  const Case cases[] = {{" b", " "}, {" ", " "}, {"b ", "b "}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.second);
    WordPlan first = Plain("a ");
    WordPlan second = Plain(c.second);
    second.rebuilt.assign(second.text.size(), TBOX(0, 64, 400, 192));
    PAGE_RES_IT it(Page({{first, second}}));
    it.forward();
    it.word()->word->set_blanks(0);
    engine_.output_pass(it, nullptr);
    it.restart_page();
    it.forward();
    EXPECT_EQ(it.word()->best_choice->text_string(), c.after);
    EXPECT_EQ(it.word()->reject_map.length(), static_cast<int>(strlen(c.after)));
  }
}

// The switches that take crunched and empty words as normal ones must not
// send a word without any choice down the normal road (nothing to merge,
// mark or settle there); the words around it are still settled.
TEST_F(TildeCrunchTest, OutputPassKeepsAWordWithoutChoiceOffTheNormalRoad) {
  for (const bool zero_kelvin : {false, true}) {
    SCOPED_TRACE(zero_kelvin ? "zero kelvin" : "word for word");
    ScopedSetting kelvin(engine_.zorvedit_zero_kelvin_rejection, zero_kelvin);
    ScopedSetting word_for_word(engine_.zorvedit_word_for_word, !zero_kelvin);
    ScopedSetting zero(engine_.zorvedit_zero_rejection, true);
    PAGE_RES_IT it(Page({{Plain("ab"), Plain("cd"), Plain("ef")}}));
    WithoutChoice(1);
    engine_.output_pass(it, nullptr);
    // The last word was settled: its rejected character is accepted again.
    it.restart_page();
    it.forward();
    it.forward();
    EXPECT_EQ(it.word()->reject_map.accept_count(), 2);
  }
}

} // namespace
} // namespace zorvangel
