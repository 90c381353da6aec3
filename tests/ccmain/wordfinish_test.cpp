// Finishing legacy words: font attribution per word and per page, small
// capitals and script positions, and repeated-character words.
#include "wordfinish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blobs.h"
#include "boxword.h"
#include "pageres.h"
#include "stepblob.h"
#include "tiny_language.h"
#include "werd.h"
#include "word_factory.h"

namespace zorvangel {
namespace {

// Copies a text, with its end mark, into an array from new[]. A FontInfo keeps only the pointer,
// and the string built in SetUp is gone at the end of its statement, so the name needs storage of
// its own.
char *NewName(const char *text) {
  char *name = new char[strlen(text) + 1];
  strcpy(name, text);
  return name;
}

// A word of one fake blob per answer list; the first answer of each list
// becomes the best choice.
class ClassifiedWord {
 public:
  // Each inner list needs at least one answer, since element 0 is read without a check. Blobs are
  // 8 wide at a pitch of 10, so blob 2 spans 20 to 28, and the same boxes go into the box word so
  // that blob and box indexes agree.
  ClassifiedWord(const UNICHARSET &set, const std::vector<std::vector<BLOB_CHOICE *>> &answers) {
    C_BLOB_LIST blobs;
    C_BLOB_IT it(&blobs);
    for (size_t i = 0; i < answers.size(); ++i) {
      it.add_to_end(C_BLOB::FakeBlob(TBOX(i * 10, 0, i * 10 + 8, 10)));
    }
    word_ = std::make_unique<WERD>(&blobs, 1, nullptr);
    res_ = std::make_unique<WERD_RES>(word_.get());
    res_->uch_set = &set;
    res_->chopped_word = new TWERD;
    res_->box_word = new BoxWord;
    std::vector<BLOB_CHOICE *> first;
    for (size_t i = 0; i < answers.size(); ++i) {
      res_->box_word->InsertBox(i, TBOX(i * 10, 0, i * 10 + 8, 10));
      first.push_back(answers[i][0]);
    }
    // This has to come before the loop below, which reads the ratings matrix. Only the first
    // answer of each blob goes in here, and those make up the best choice.
    res_->FakeClassifyWord(answers.size(), first.data());
    for (size_t i = 0; i < answers.size(); ++i) {
      BLOB_CHOICE_IT a_it(res_->ratings->get(i, i));
      // Cell (i, i) holds the answers for blob i alone. Starting at the last one and moving on
      // with every insertion keeps the order given: a list {x, y, z} reads x, y, z in the matrix
      // too.
      a_it.move_to_last();
      for (size_t k = 1; k < answers[i].size(); ++k) {
        a_it.add_after_then_move(answers[i][k]);
      }
    }
  }
  WERD_RES *res() { return res_.get(); }

 private:
  std::unique_ptr<WERD> word_;
  // Declared after word_ so that it is destroyed first, as the result was built on a raw pointer
  // to that word.
  std::unique_ptr<WERD_RES> res_;
};

// The certainty is the negated rating, so a rating of 3 comes with a certainty of -3 and a lower
// rating is better on both scales.
BLOB_CHOICE *Answer(UNICHAR_ID id, float rating, const std::vector<ScoredFont> &fonts = {}) {
  auto *choice = new BLOB_CHOICE(id, rating, -rating, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC);
  choice->assign_fonts(fonts);
  return choice;
}

class FontsTest : public ::testing::Test {
 protected:
  // Six fonts whose index equals their id, 0 to 5, so a test can name a font by its place in the
  // table. The first id out of range is 6.
  void SetUp() override {
    for (int f = 0; f < 6; ++f) {
      FontInfo font;
      font.name = NewName(("font" + std::to_string(f)).c_str());
      font.engine_font_id = f;
      table_.push_back(font);
    }
  }
  UNICHARSET set_ = TinyCharset();
  FontInfoTable table_;
};

// A score of 65535 counts as one. Fonts 0 and 3 get it from two blobs each and total 2, while font
// 5 totals 1 and is left out. The tie goes to font 0, the lower index. Ids 9 and -1 are not in the
// table and must add nothing.
TEST_F(FontsTest, TwoBestTotalsInPerfectScoreUnits) {
  const UNICHAR_ID a = set_.unichar_to_id("a");
  ClassifiedWord word(set_, {{Answer(a, 1, {{0, 65535}, {3, 65535}})},
                             {Answer(a, 1, {{0, 65535}, {3, 65535}, {5, 65535}})},
                             {Answer(a, 1, {{9, 65535}, {-1, 65535}})}});
  ChooseWordFonts(table_, 0, false, word.res());
  EXPECT_EQ(&table_[0], word.res()->fontinfo);
  EXPECT_EQ(2, word.res()->fontinfo_id_count);
  EXPECT_EQ(&table_[3], word.res()->fontinfo2);
  EXPECT_EQ(2, word.res()->fontinfo_id2_count);
}

// Without any font scores the two counts differ although both fonts are null: the first is 1, the
// second 0.
TEST_F(FontsTest, NoScoresGiveNoFontAndCountOne) {
  const UNICHAR_ID a = set_.unichar_to_id("a");
  ClassifiedWord word(set_, {{Answer(a, 1)}, {Answer(a, 1)}});
  ChooseWordFonts(table_, 0, false, word.res());
  EXPECT_EQ(nullptr, word.res()->fontinfo);
  EXPECT_EQ(1, word.res()->fontinfo_id_count);
  EXPECT_EQ(nullptr, word.res()->fontinfo2);
  EXPECT_EQ(0, word.res()->fontinfo_id2_count);
}

// Two hundred perfect scores total 200, which is more than the signed 8-bit count can hold, so 127
// is the most that may be stored.
TEST_F(FontsTest, LargeTotalsAreCappedAt127) {
  const UNICHAR_ID a = set_.unichar_to_id("a");
  std::vector<std::vector<BLOB_CHOICE *>> answers;
  for (int i = 0; i < 200; ++i) {
    answers.push_back({Answer(a, 1, {{2, 65535}})});
  }
  ClassifiedWord word(set_, answers);
  ChooseWordFonts(table_, 0, false, word.res());
  EXPECT_EQ(&table_[2], word.res()->fontinfo);
  EXPECT_EQ(127, word.res()->fontinfo_id_count);
}

TEST_F(FontsTest, ForcedFontAndAnInvalidOne) {
  const UNICHAR_ID a = set_.unichar_to_id("a");
  ClassifiedWord word(set_, {{Answer(a, 1, {{1, 65535}})}});
  // A font id above zero overrides the evidence: the blob votes for font 1, yet font 4 is chosen
  // with the full count of 127 and no second font.
  ChooseWordFonts(table_, 4, false, word.res());
  EXPECT_EQ(&table_[4], word.res()->fontinfo);
  EXPECT_EQ(127, word.res()->fontinfo_id_count);
  EXPECT_EQ(nullptr, word.res()->fontinfo2);

  ::testing::internal::CaptureStderr();
  // Id 6 equals the table size, so it is the first invalid one. The call must report it and then
  // use the blob scores again, which give font 1 a total of 1.
  ChooseWordFonts(table_, 6, false, word.res());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, printed.find("Error, invalid font ID provided: must be below 6.\n"
                                            "Falling back to font auto-detection.\n"));
  EXPECT_EQ(&table_[1], word.res()->fontinfo);
  EXPECT_EQ(1, word.res()->fontinfo_id_count);
}

TEST_F(FontsTest, PageFontReplacesWeakEvidence) {
  // Word lengths and first counts: which words keep their own font.
  struct Case {
    int length;
    int count;
    bool keeps;
  };
  // The pairs sit on both sides of the limit: 7 of 10 keeps its font and 6 of 10 does not, 3 of 3
  // keeps it and 2 of 3 does not.
  const std::vector<Case> cases = {
      {10, 8, true}, {10, 7, true}, {10, 6, false}, {3, 3, true}, {3, 2, false}, {4, 3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " characters, count " + std::to_string(c.count));
    const UNICHAR_ID a = set_.unichar_to_id("a");
    std::vector<std::vector<BLOB_CHOICE *>> answers;
    for (int i = 0; i < c.length; ++i) {
      answers.push_back({Answer(a, 1)});
    }
    ClassifiedWord word(set_, answers);
    // A page of one block, one row and the word, with a strong page font.
    BLOCK_LIST blocks;
    BLOCK_IT b_it(&blocks);
    auto *block = new BLOCK("", true, 0, 0, 0, 0, 1000, 100);
    b_it.add_to_end(block);
    PAGE_RES page;
    BLOCK_RES_IT br_it(&page.block_res_list);
    auto *block_res = new BLOCK_RES;
    block_res->block = block;
    br_it.add_to_end(block_res);
    auto *row_res = new ROW_RES;
    ROW_RES_IT rr_it(&block_res->row_res_list);
    rr_it.add_to_end(row_res);
    WERD_RES_IT wr_it(&row_res->word_res_list);
    // The strong word carrying the page font 5.
    ClassifiedWord strong(set_, {{Answer(a, 1)}});
    // The row gets a copy because ClassifiedWord goes on owning its result through a unique_ptr.
    // The same holds for the tested word below.
    WERD_RES *strong_copy = new WERD_RES(*strong.res());
    strong_copy->fontinfo = &table_[5];
    strong_copy->fontinfo_id_count = 100;
    wr_it.add_to_end(strong_copy);
    WERD_RES *own = new WERD_RES(*word.res());
    own->fontinfo = &table_[1];
    // Font and count are written directly, without ChooseWordFonts, so that any pairing of length
    // and count can be tried.
    own->fontinfo_id_count = static_cast<int8_t>(c.count);
    wr_it.add_to_end(own);
    AssignPageFont(6, &page);
    if (c.keeps) {
      EXPECT_EQ(&table_[1], own->fontinfo);
      EXPECT_EQ(c.count, own->fontinfo_id_count);
    } else {
      EXPECT_EQ(&table_[5], own->fontinfo);
      // A replaced font counts as weak evidence: the word gets 1, not the 100 of the word that
      // supplied the font.
      EXPECT_EQ(1, own->fontinfo_id_count);
    }
  }
}

// A cased set: upper-case A, B and C, lower-case b.
UNICHARSET CasedCharset() {
  UNICHARSET set;
  for (const char *letter : {"A", "B", "C", "b"}) {
    set.unichar_insert(letter);
    const UNICHAR_ID id = set.unichar_to_id(letter);
    set.set_isalpha(id, true);
    set.set_isupper(id, letter[0] != 'b');
    set.set_islower(id, letter[0] == 'b');
  }
  // Runs once all the case flags are in place, because it works from the finished entries. The
  // test below asserts script_has_xheight before it relies on the set.
  set.post_load_setup();
  return set;
}

TEST(MarkScriptPositionsTest, SmallCapitalsByHeightAndCase) {
  const UNICHARSET set = CasedCharset();
  ASSERT_TRUE(set.script_has_xheight());
  constexpr int kBlockXHeight = 30;
  struct Case {
    const char *text;
    float share_of_block_height;
    bool after_repeated_word;
    bool small_caps;
  };
  // With a block x-height of 30, a share of 0.6 gives 18, which is small enough for small
  // capitals. At 0.9 the word has 27, too close to normal text, and at 0.4 it has 12, too small.
  // "AbC" fails at 18 because of its lower-case letter.
  const std::vector<Case> cases = {
      {"ABC", 0.6f, false, true},
      {"AbC", 0.6f, false, false},
      {"ABC", 0.9f, false, false},
      {"ABC", 0.4f, false, false},
      // The word after a repeated-character word still gets its turn.
      {"ABC", 0.6f, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.share_of_block_height));
    BLOCK_LIST blocks;
    auto *block = new BLOCK("", true, 0, 0, 0, 0, 1000, 100);
    block->set_xheight(kBlockXHeight);
    BLOCK_IT(&blocks).add_to_end(block);
    PAGE_RES page;
    auto *block_res = new BLOCK_RES;
    block_res->block = block;
    BLOCK_RES_IT(&page.block_res_list).add_to_end(block_res);
    auto *row_res = new ROW_RES;
    ROW_RES_IT(&block_res->row_res_list).add_to_end(row_res);
    WERD_RES_IT wr_it(&row_res->word_res_list);
    auto add_word = [&](const std::string &text) {
      std::vector<std::vector<BLOB_CHOICE *>> answers;
      for (char ch : text) {
        answers.push_back({Answer(set.unichar_to_id(std::string(1, ch).c_str()), 1.0f)});
      }
      auto word = std::make_unique<ClassifiedWord>(set, answers);
      auto *copy = new WERD_RES(*word->res());
      copy->x_height = kBlockXHeight * c.share_of_block_height;
      wr_it.add_to_end(copy);
      // The caller holds the ClassifiedWord beside the copy, which keeps the underlying WERD alive
      // while the page is processed.
      return std::make_pair(std::move(word), copy);
    };
    std::pair<std::unique_ptr<ClassifiedWord>, WERD_RES *> repeated;
    if (c.after_repeated_word) {
      repeated = add_word("AAA");
      // "AAA" is all upper case at 18 of 30 and would pass as small capitals, so only this flag
      // can account for it staying unmarked below.
      repeated.second->word->set_flag(W_REP_CHAR, true);
    }
    auto word = add_word(c.text);
    MarkScriptPositions(&page);
    EXPECT_EQ(c.small_caps, word.second->small_caps);
    if (repeated.second != nullptr) {
      EXPECT_FALSE(repeated.second->small_caps) << "a repeated-character word is passed over";
    }
  }
}

TEST(FixRepeatedCharWordTest, MostFrequentCharacterWithItsBestAnswer) {
  UNICHARSET set = TinyCharset({".", ":"});
  const UNICHAR_ID dot = set.unichar_to_id(".");
  const UNICHAR_ID colon = set.unichar_to_id(":");
  std::vector<std::vector<BLOB_CHOICE *>> answers;
  for (int i = 0; i < 8; ++i) {
    if (i == 4) {
      answers.push_back({Answer(colon, 2.0f)});
    } else {
      // Blob 2 carries the best rating for the dot, 0.5 against 3.0 elsewhere, so the answer
      // handed to blob 4 can be recognised by its rating.
      answers.push_back({Answer(dot, i == 2 ? 0.5f : 3.0f)});
    }
  }
  ClassifiedWord word(set, answers);
  WERD_RES *res = word.res();
  res->done = false;
  // A length of 3 does not fit the eight blobs, so the check for 8 below shows that the map is set
  // up anew.
  res->reject_map.initialise(3);
  FixRepeatedCharWord(res);
  EXPECT_TRUE(res->done);
  ASSERT_EQ(8u, res->best_choice->length());
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(dot, res->best_choice->unichar_id(i)) << i;
  }
  // Blob 4 had only a colon. The dot goes in front of it, which makes two answers, while blob 0
  // already had a dot and stays at one.
  BLOB_CHOICE_IT it(res->GetBlobChoices(4));
  EXPECT_EQ(dot, it.data()->unichar_id());
  EXPECT_FLOAT_EQ(0.5f, it.data()->rating());
  EXPECT_EQ(2, res->GetBlobChoices(4)->length());
  EXPECT_EQ(1, res->GetBlobChoices(0)->length());
  EXPECT_EQ(8, res->reject_map.length());
  EXPECT_EQ(8, res->reject_map.accept_count());
}

TEST(FixRepeatedCharWordTest, WordWithoutAnswersIsLeftAlone) {
  WordFactory factory;
  // The factory owns the WERD but not the result, so the test must hold the result itself, and the
  // factory is declared first to outlive it.
  std::unique_ptr<WERD_RES> res(factory.Result(0, 10, 1.0f, -1.0f, PERM_TOP_CHOICE));
  ASSERT_EQ(nullptr, res->ratings);
  FixRepeatedCharWord(res.get());
  EXPECT_FALSE(res->done);
  EXPECT_EQ(1u, res->best_choice->length());
}

} // namespace
} // namespace zorvangel
