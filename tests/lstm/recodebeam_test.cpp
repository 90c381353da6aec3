// The beam search on hand-made network outputs: paths, characters, words
// with boxes and choices, the dictionary's effect, and node ownership.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dict.h"
#include "lstmrecognizer.h"
#include "ocrrow.h"
#include "pageres.h"
#include "recodebeam.h"
#include "stepblob.h"
#include "tiny_language.h"
#include "werd.h"

namespace zorvangel {
namespace {

// With the pass-through recoder a code equals its unichar id, so this id can stand for the null
// output directly.
const int kNull = UNICHARSET::UNICHAR_BROKEN;
// This is about -3.57.
const double kWorstDictCert = -25.0f / 7;

// Sets up a small character set whose network codes are the unichar ids themselves, so rows can be
// written, and labels checked, with the same numbers. Tests that need other codes build their own
// recoder.
class RecodeBeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_ = TinyCharset();
    // The recoder has to be set up after the character set, because it takes its codes from it.
    recoder_.SetupPassThrough(set_);
    a_ = TinyId(set_, "a");
    b_ = TinyId(set_, "b");
    c_ = TinyId(set_, "c");
    o_ = TinyId(set_, "o");
  }
  // The network width equals the size of the character set, which already includes the null.
  int n() const { return set_.size(); }
  std::vector<float> Row(int code, float p = 0.9f) const {
    return PeakRow(n(), kNull, {{code, p}});
  }
  // Without any peak the null is left as the strongest output.
  std::vector<float> Blank() const { return PeakRow(n(), kNull, {}); }

  static std::vector<std::string> WordTexts(const PointerVector<WERD_RES> &words) {
    std::vector<std::string> texts;
    for (int i = 0; i < words.size(); ++i) {
      // A word without a best choice gets a marker text, so the comparison fails cleanly instead
      // of following a null pointer.
      texts.push_back(words[i]->best_choice == nullptr ? "<none>"
                                                       : words[i]->best_choice->text_string());
    }
    return texts;
  }
  static std::vector<TBOX> BlobBoxes(WERD_RES *word) {
    std::vector<TBOX> boxes;
    C_BLOB_IT it(word->word->cblob_list());
    // The blob list is circular, so the starting point is marked and the loop stops on coming back
    // to it.
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      boxes.push_back(it.data()->bounding_box());
    }
    return boxes;
  }

  UNICHARSET set_;
  UnicharCompress recoder_;
  int a_, b_, c_, o_;
};

TEST_F(RecodeBeamTest, RepeatsAndNullsCollapseToLabels) {
  RecodeBeamSearch search(recoder_, kNull, false, nullptr);
  // The two a rows have no null between them and merge into one label, starting at 0; b starts at
  // 3.
  NetworkIO outputs = MakeOutputs({Row(a_), Row(a_), Blank(), Row(b_), Blank()});
  search.Decode(outputs, 1.0, 0.0, RecodeBeamSearch::kCertaintyFloor, &set_);
  std::vector<int> labels, xcoords;
  search.ExtractBestPathAsLabels(&labels, &xcoords);
  EXPECT_EQ(labels, (std::vector<int>{a_, b_}));
  // There is one more coordinate than labels; the last one is the end of the line, 5 timesteps.
  EXPECT_EQ(xcoords, (std::vector<int>{0, 3, 5}));

  std::vector<int> ids;
  std::vector<float> certs, ratings;
  search.ExtractBestPathAsUnicharIds(false, &set_, &ids, &certs, &ratings, &xcoords);
  EXPECT_EQ(ids, (std::vector<int>{a_, b_}));
  EXPECT_EQ(xcoords, (std::vector<int>{0, 3, 5}));
  // The trailing null belongs to the last character: its rating sums it.
  ASSERT_EQ(ratings.size(), 2u);
  // The peak of b alone costs -log(0.9), about 0.105, so a larger rating means the null after it
  // was added.
  EXPECT_GT(ratings[1], -std::log(0.9f));
  // Certainties are logs of probabilities and cannot be positive.
  EXPECT_LE(certs[0], 0.0f);
}

TEST_F(RecodeBeamTest, SimpleTextKeepsRepeatsAsCharacters) {
  // The third argument selects simple text, where every timestep is a character of its own and
  // repeats are not merged.
  RecodeBeamSearch search(recoder_, kNull, true, nullptr);
  search.Decode(MakeOutputs({Row(a_), Row(a_), Row(b_)}), 1.0, 0.0,
                RecodeBeamSearch::kCertaintyFloor, &set_);
  std::vector<int> labels, xcoords;
  search.ExtractBestPathAsLabels(&labels, &xcoords);
  EXPECT_EQ(labels, (std::vector<int>{a_, a_, b_}));
  EXPECT_EQ(xcoords, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(RecodeBeamTest, WordsSplitAtSpacesWithTouchingBoxesAndTheirCharacters) {
  RecodeBeamSearch search(recoder_, kNull, false, nullptr);
  const int space = UNICHARSET::UNICHAR_SPACE;
  // Ten timesteps: ab takes the first five, then a space with its null, then c with two nulls.
  NetworkIO outputs = MakeOutputs({Row(a_), Row(a_), Blank(), Row(b_), Blank(), Row(space), Blank(),
                                   Row(c_), Blank(), Blank()});
  search.Decode(outputs, 2.25, -0.085, kWorstDictCert, &set_);
  PointerVector<WERD_RES> words;
  const TBOX line_box(10, 5, 110, 25);
  search.ExtractBestPathAsWords(line_box, 2.0f, false, &set_, &words);
  ASSERT_EQ(WordTexts(words), (std::vector<std::string>{"ab", "c"}));
  EXPECT_EQ(words[0]->word->blanks(), 0);
  EXPECT_EQ(words[1]->word->blanks(), 1);
  // The count covers a word's characters plus the space before it: 2 + 0 for ab and 1 + 1 for c.
  EXPECT_EQ(words[0]->lstm_choice_count, 2);
  EXPECT_EQ(words[1]->lstm_choice_count, 2);
  // The search was built without a dictionary, so the word is credited to the top choice.
  EXPECT_EQ(words[0]->best_choice->permuter(), PERM_TOP_CHOICE);
  // The space after the first word and before the second sets both words'
  // space certainty (the lower of the two sides, 0 when there is none).
  EXPECT_LT(words[0]->space_certainty, 0.0f);
  EXPECT_EQ(words[0]->space_certainty, words[1]->space_certainty);

  // Each character is one blob; neighbours share the boundary between them.
  std::vector<TBOX> boxes = BlobBoxes(words[0]);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].left(), 10);
  EXPECT_EQ(boxes[0].right(), boxes[1].left());
  EXPECT_EQ(boxes[0].bottom(), 5);
  EXPECT_EQ(boxes[0].top(), 25);
  std::vector<TBOX> last = BlobBoxes(words[1]);
  ASSERT_EQ(last.size(), 1u);
  // A timestep maps to pixels as the left edge plus the scale times the step: 10 + 2 * 10 = 30.
  // The right edge of the line box, 110, plays no part.
  EXPECT_EQ(last[0].right(), 10 + 2 * 10);

  // The ratings hold the characters' own unichar ids, not their positions.
  for (int w = 0; w < words.size(); ++w) {
    const WERD_CHOICE &choice = *words[w]->best_choice;
    for (unsigned c = 0; c < choice.length(); ++c) {
      // A cell on the diagonal holds the choices for one blob by itself, and each character has
      // exactly one blob here.
      BLOB_CHOICE_LIST *list = words[w]->ratings->get(c, c);
      ASSERT_NE(list, nullptr);
      BLOB_CHOICE_IT it(list);
      EXPECT_EQ(it.data()->unichar_id(), choice.unichar_id(c));
      EXPECT_EQ(it.data()->matrix_cell().col, static_cast<int>(c));
    }
  }
  EXPECT_EQ(search.char_boundaries().front(), 0);
  // The last boundary is the number of timesteps.
  EXPECT_EQ(search.char_boundaries().back(), 10);
}

TEST_F(RecodeBeamTest, LeadingSpaceAndDoubleSpaces) {
  RecodeBeamSearch search(recoder_, kNull, false, nullptr);
  const int space = UNICHARSET::UNICHAR_SPACE;
  search.Decode(MakeOutputs({Row(space), Blank(), Row(a_), Blank(), Row(space), Blank(), Row(space),
                             Blank(), Row(b_)}),
                2.25, -0.085, kWorstDictCert, &set_);
  PointerVector<WERD_RES> words;
  search.ExtractBestPathAsWords(TBOX(0, 0, 90, 10), 1.0f, false, &set_, &words);
  // A space at the start is part of the first word; of two spaces the first
  // ends a word and the second starts the next one.
  ASSERT_EQ(WordTexts(words), (std::vector<std::string>{" a", " b"}));
  // The leading space is in the text but is not counted as a blank before the word.
  EXPECT_EQ(words[0]->word->blanks(), 0);
  EXPECT_EQ(words[1]->word->blanks(), 1);
  // The text has two characters, and the space that ended the first word adds one more.
  EXPECT_EQ(words[1]->lstm_choice_count, 3);
}

TEST_F(RecodeBeamTest, OnlyNullsGiveNoWords) {
  RecodeBeamSearch search(recoder_, kNull, false, nullptr);
  NetworkIO outputs = MakeOutputs({Blank(), Blank(), Blank()});
  // The last argument turns on the recording of choices, so the calls below run in the same mode
  // as they do for real text.
  search.Decode(outputs, 2.25, -0.085, kWorstDictCert, &set_, 1);
  PointerVector<WERD_RES> words;
  search.ExtractBestPathAsWords(TBOX(0, 0, 30, 10), 1.0f, false, &set_, &words);
  EXPECT_EQ(words.size(), 0);
  // With no characters there is no start to record, just the end of the line at 3.
  EXPECT_EQ(search.char_boundaries(), std::vector<int>{3});
  // The whole sequence for choices has to cope with a line that has no characters and leave its
  // results empty.
  search.extractSymbolChoices(&set_);
  search.DecodeSecondaryBeams(outputs, 2.25, -0.085, kWorstDictCert, &set_);
  search.extractSymbolChoices(&set_);
  EXPECT_TRUE(search.char_alternatives.empty());
  EXPECT_TRUE(search.excluded_codes.empty());
}

TEST_F(RecodeBeamTest, OutputsNarrowerThanTheCodesAreRefused) {
  RecodeBeamSearch search(recoder_, kNull, false, nullptr);
  NetworkIO outputs;
  // Three features are fewer than the codes in use, so the search cannot look up every code in a
  // row.
  outputs.Resize2d(false, 4, 3);
  search.Decode(outputs, 1.0, 0.0, kWorstDictCert, &set_);
  std::vector<int> labels, xcoords;
  search.ExtractBestPathAsLabels(&labels, &xcoords);
  // A refused decode leaves no path, so both ways of extracting give empty results.
  EXPECT_TRUE(labels.empty());
  PointerVector<WERD_RES> words;
  search.ExtractBestPathAsWords(TBOX(0, 0, 4, 4), 1.0f, false, &set_, &words);
  EXPECT_EQ(words.size(), 0);
}

TEST_F(RecodeBeamTest, SecondaryPassFindsTheRunnerUpOfEachCharacter) {
  RecodeBeamSearch search(recoder_, kNull, false, nullptr);
  // Each character has a clear winner and a weaker rival: a over o, then b over c.
  NetworkIO outputs = MakeOutputs({PeakRow(n(), kNull, {{a_, 0.6f}, {o_, 0.3f}}), Blank(),
                                   PeakRow(n(), kNull, {{b_, 0.7f}, {c_, 0.2f}}), Blank()});
  search.Decode(outputs, 2.25, -0.085, kWorstDictCert, &set_, 1);
  // One list of choices is kept for every timestep.
  ASSERT_EQ(search.step_choices.size(), 4u);
  PointerVector<WERD_RES> words;
  search.ExtractBestPathAsWords(TBOX(0, 0, 4, 4), 1.0f, false, &set_, &words);
  ASSERT_EQ(WordTexts(words), std::vector<std::string>{"ab"});
  // The first call collects the winner of each character and marks its code as excluded. The
  // secondary decode then runs with those codes barred, and the second call adds what it found, so
  // the order of these three calls matters.
  search.extractSymbolChoices(&set_);
  search.DecodeSecondaryBeams(outputs, 2.25, -0.085, kWorstDictCert, &set_);
  search.extractSymbolChoices(&set_);
  ASSERT_EQ(search.char_alternatives.size(), 2u);
  ASSERT_EQ(search.char_alternatives[0].size(), 2u);
  // The winner of the main pass comes first and the runner-up from the secondary pass second.
  EXPECT_STREQ(search.char_alternatives[0][0].first, "a");
  EXPECT_STREQ(search.char_alternatives[0][1].first, "o");
  EXPECT_STREQ(search.char_alternatives[1][1].first, "c");
  EXPECT_EQ(search.excluded_codes[0].count(a_), 1u);
  // The runner-up is excluded too once it has been collected, so a further pass would have to find
  // something else.
  EXPECT_EQ(search.excluded_codes[0].count(o_), 1u);
  // The four timesteps are grouped under the two characters; flattening the groups below must give
  // all four back.
  search.segmentTimestepsByCharacters();
  ASSERT_EQ(search.char_step_choices.size(), 2u);
  auto flat = RecodeBeamSearch::combineSegmentedTimesteps(&search.char_step_choices);
  EXPECT_EQ(flat.size(), 4u);
}

TEST_F(RecodeBeamTest, StepChoicesNameOutputsThroughTheRecoder) {
  // A computed encoding moves the codes away from the unichar ids.
  UnicharCompress computed;
  ASSERT_TRUE(computed.ComputeEncoding(set_, set_.size(), nullptr));
  RecodedCharID code_a, code_c;
  computed.EncodeUnichar(a_, &code_a);
  computed.EncodeUnichar(c_, &code_c);
  // The null takes the last code in this encoding, not the id used by the fixture.
  const int null_code = computed.CodeRange() - 1;
  // If the code were equal to the id, the test would pass even without any translation.
  ASSERT_NE(code_a(0), a_);
  RecodeBeamSearch search(computed, null_code, false, nullptr);
  std::vector<float> row =
      PeakRow(computed.CodeRange(), null_code, {{code_a(0), 0.5f}, {code_c(0), 0.3f}});
  search.Decode(MakeOutputs({row}), 1.0, 0.0, kWorstDictCert, &set_, 1);
  ASSERT_EQ(search.step_choices.size(), 1u);
  const auto &choices = search.step_choices[0];
  // The choices are ordered by falling probability, 0.5 for a and then 0.3 for c, with the null
  // last.
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_STREQ(choices[0].first, "a");
  EXPECT_FLOAT_EQ(choices[0].second, 0.5f);
  EXPECT_STREQ(choices[1].first, "c");
  EXPECT_STREQ(choices[2].first, ""); // the null
}

TEST_F(RecodeBeamTest, MultiCodeCharactersDecodeAcrossTimesteps) {
  UNICHARSET set = TinyCharset();
  // Hangul syllables are numbered as 588 times the lead, 28 times the vowel and the tail, counted
  // from 0xAC00. Using 1 for each gives a syllable with all three parts, and thus a three-code
  // encoding.
  char *hangul = UNICHAR(0xAC00 + 588 + 28 + 1).utf8_str();
  set.unichar_insert(hangul);
  const int hangul_id = set.unichar_to_id(hangul);
  // The caller owns the UTF-8 copy and frees it once the id has been looked up.
  delete[] hangul;
  UnicharCompress recoder;
  ASSERT_TRUE(recoder.ComputeEncoding(set, set.size(), nullptr));
  RecodedCharID code;
  ASSERT_EQ(recoder.EncodeUnichar(hangul_id, &code), 3);
  const int null_code = recoder.CodeRange() - 1;
  const int range = recoder.CodeRange();
  RecodeBeamSearch search(recoder, null_code, false, nullptr);
  // A null between two codes of one character does not split it.
  NetworkIO outputs =
      MakeOutputs({PeakRow(range, null_code, {{code(0), 0.9f}}), PeakRow(range, null_code, {}),
                   PeakRow(range, null_code, {{code(1), 0.9f}}),
                   PeakRow(range, null_code, {{code(2), 0.9f}}), PeakRow(range, null_code, {})});
  search.Decode(outputs, 1.0, 0.0, kWorstDictCert, &set);
  std::vector<int> ids, xcoords;
  std::vector<float> certs, ratings;
  search.ExtractBestPathAsUnicharIds(false, &set, &ids, &certs, &ratings, &xcoords);
  // All three codes must arrive before a character is complete, so the ids contain a single entry.
  EXPECT_EQ(ids, std::vector<int>{hangul_id});
  std::vector<int> labels;
  search.ExtractBestPathAsLabels(&labels, &xcoords);
  // Labels are raw codes, so the same path shows three of them here.
  EXPECT_EQ(labels, (std::vector<int>{code(0), code(1), code(2)}));
}

TEST(RecodeNodeTest, DictionaryPositionsHaveOneOwner) {
  // Each node gets a list of its own and takes over its ownership.
  RecodeNode first(1, 3, PERM_TOP_CHOICE, false, false, false, false, -1.0f, -1.0f, nullptr,
                   new DawgPositionVector, 7);
  RecodeNode second(2, 4, PERM_TOP_CHOICE, false, false, false, false, -2.0f, -2.0f, nullptr,
                    new DawgPositionVector, 8);
  DawgPositionVector *moved = first.dawg_positions;
  second = std::move(first); // second's own list is freed
  EXPECT_EQ(second.dawg_positions, moved);
  // The source gives up its pointer, otherwise both nodes would free the same list when they are
  // destroyed.
  EXPECT_EQ(first.dawg_positions, nullptr);
  // Move construction has to follow the same rule as move assignment.
  RecodeNode third(std::move(second));
  EXPECT_EQ(third.dawg_positions, moved);
  EXPECT_EQ(second.dawg_positions, nullptr);
  // The hash of first has travelled through both moves and replaced the 8 that second started
  // with.
  EXPECT_EQ(third.code_hash, 7u);
}

} // namespace
} // namespace zorvangel
