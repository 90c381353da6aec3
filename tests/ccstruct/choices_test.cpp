/*
 * Tests the results of recognition at two levels: BLOB_CHOICE, one candidate for a character, and
 * WERD_CHOICE, a word of characters that each cover a number of pieces, their state. Most word
 * tests build a word from the fixture's character set, apply one operation and read the characters
 * and states back. One long randomised test runs the editing operations against a plain vector
 * model. The last tests give the word a TWERD of box-shaped blobs and check the script positions
 * derived from their heights.
 */
#include "choices.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <string>
#include <vector>

#include "blobs.h"
#include "charset_fixture.h"
#include "outline_builder.h"
#include "rect.h"

namespace zorvangel {
namespace {

// The framework builds a new fixture object for each test, so a test may change set_, for instance
// a character's top and bottom, without touching the others.
class ChoicesTest : public testing::Test {
 protected:
  void SetUp() override { FillTestCharset(&set_); }

  UNICHAR_ID Id(const char *text) const { return set_.unichar_to_id(text); }

  // A word of the given characters, each covering the given number of pieces.
  WERD_CHOICE Word(const std::vector<const char *> &texts, const std::vector<int> &states) const {
    // Rating 1 and certainty -1 per character give a non-empty word of n characters the rating n
    // and the certainty -1, which later expectations rely on. states is indexed by the position in
    // texts, so it must be at least as long.
    WERD_CHOICE word(&set_);
    for (size_t i = 0; i < texts.size(); ++i) {
      word.append_unichar_id(Id(texts[i]), states[i], 1.0f, -1.0f);
    }
    return word;
  }

  std::vector<int> States(const WERD_CHOICE &word) const {
    std::vector<int> states;
    for (unsigned i = 0; i < word.length(); ++i) {
      states.push_back(word.state(i));
    }
    return states;
  }

  UNICHARSET set_;
};

// The id is fixed at 3 and only the vertical shift and the x-height range vary, the values that
// PosAndSizeAgree is tested on.
BLOB_CHOICE Choice(float yshift, float min_xh, float max_xh) {
  return BLOB_CHOICE(3, 1.0f, -1.0f, 0, min_xh, max_xh, yshift, CLASSIFIER_STATIC);
}

TEST(BlobChoiceTest, PlaceholderAndCopyKeepTheirLinksApart) {
  BLOB_CHOICE fake;
  EXPECT_EQ(0, fake.unichar_id());
  EXPECT_EQ(-1, fake.fontinfo_id());
  EXPECT_EQ(-1, fake.fontinfo_id2());
  EXPECT_FLOAT_EQ(10.0f, fake.rating());
  EXPECT_FLOAT_EQ(-1.0f, fake.certainty());
  EXPECT_EQ(-1, fake.script_id());
  EXPECT_EQ(CLASSIFIER_FAKE, fake.classifier());
  EXPECT_FALSE(fake.IsClassified());

  // A choice that sits in a list, copied and assigned: the copies are not in
  // the list and the list still holds exactly its two elements.
  BLOB_CHOICE_LIST list;
  BLOB_CHOICE_IT it(&list);
  auto *first = new BLOB_CHOICE(5, 2.0f, -3.0f, 1, 0, 1, 0, CLASSIFIER_ADAPTED);
  first->assign_fonts({{4, 100}});
  it.add_to_end(first);
  it.add_to_end(new BLOB_CHOICE(6, 2.0f, -3.0f, 1, 0, 1, 0, CLASSIFIER_ADAPTED));
  BLOB_CHOICE copy(*first);
  BLOB_CHOICE assigned;
  assigned = *first;
  for (const BLOB_CHOICE *c : {&copy, &assigned}) {
    EXPECT_EQ(5, c->unichar_id());
    EXPECT_EQ(4, c->fontinfo_id());
    ASSERT_EQ(1u, c->fonts().size());
    EXPECT_EQ(CLASSIFIER_ADAPTED, c->classifier());
  }
  EXPECT_EQ(2, list.length());
  // Self-assignment changes nothing (through a reference, which compilers
  // do not flag as a slip).
  const BLOB_CHOICE &same = assigned;
  assigned = same;
  EXPECT_EQ(5, assigned.unichar_id());
}

TEST(BlobChoiceTest, AssignFontsPicksBestTwo) {
  struct Case {
    std::vector<ScoredFont> fonts;
    int best;
    int second;
  } cases[] = {
      {{{1, 5}, {2, 9}, {3, 9}, {4, 7}}, 2, 3}, // a tie beats only the second score
      {{}, -1, -1},
      {{{1, 0}, {2, 0}}, -1, -1},
      {{{7, 3}}, 7, -1},
      {{{1, 3}, {2, 8}}, 2, 1},
  };
  // In the first case font 2 reaches 9 before font 3 and stays best, font 3 takes second place by
  // its equal score, and font 4 with 7 drops out. In the last, the better font 2 pushes font 1
  // down to second. Scores of 0 do not qualify, so both ids stay -1, yet the full list is still
  // stored, as the size check shows.
  for (const Case &c : cases) {
    BLOB_CHOICE choice;
    choice.assign_fonts(c.fonts);
    EXPECT_EQ(c.best, choice.fontinfo_id());
    EXPECT_EQ(c.second, choice.fontinfo_id2());
    EXPECT_EQ(c.fonts.size(), choice.fonts().size());
  }
}

TEST(BlobChoiceTest, PosAndSizeAgree) {
  // With an x-height of 64 a shift difference of 4 still agrees and 4.5 does not, so the limit
  // lies between them and 4 itself is allowed.
  EXPECT_TRUE(Choice(0, 10, 30).PosAndSizeAgree(Choice(4, 10, 30), 64, false));
  EXPECT_FALSE(Choice(0, 10, 30).PosAndSizeAgree(Choice(4.5f, 10, 30), 64, false));
  // Narrow ranges: the denominator is raised to 1 and 0.5 / 1 passes.
  EXPECT_TRUE(Choice(0, 10, 10.5f).PosAndSizeAgree(Choice(0, 10, 10.5f), 64, false));
  // Disjoint ranges never agree.
  EXPECT_FALSE(Choice(0, 10, 20).PosAndSizeAgree(Choice(0, 30, 40), 64, false));
  // The denominator is capped at an eighth of the x-height: an overlap of 5
  // over a cap of 8 passes although the ranges are 20 wide.
  EXPECT_TRUE(Choice(0, 10, 30).PosAndSizeAgree(Choice(0, 25, 45), 64, false));
  // The last argument turns on the debug text. The shifts differ by 9, well over what passes, so
  // the baseline message is expected; both ids in it are the 3 set by Choice().
  testing::internal::CaptureStderr();
  Choice(0, 10, 30).PosAndSizeAgree(Choice(9, 10, 30), 64, true);
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find("Baseline diff 9 for 3 v 3"));
}

TEST_F(ChoicesTest, FindMatchingChoiceAndPrintedList) {
  BLOB_CHOICE_LIST list;
  EXPECT_EQ(nullptr, FindMatchingChoice(Id("a"), &list));
  testing::internal::CaptureStderr();
  print_ratings_list("", &list, set_);
  EXPECT_EQ(":<none>\n", testing::internal::GetCapturedStderr());

  BLOB_CHOICE_IT it(&list);
  it.add_to_end(new BLOB_CHOICE(Id("a"), 1.5f, -2.0f, 0, 1, 2, 0, CLASSIFIER_STATIC));
  it.add_to_end(new BLOB_CHOICE(Id("b"), 2.0f, -3.0f, 0, 1, 2, 0, CLASSIFIER_STATIC));
  it.add_to_end(new BLOB_CHOICE(Id("a"), 9.0f, -9.0f, 0, 1, 2, 0, CLASSIFIER_STATIC));
  // The list holds a twice, with ratings 1.5 and 9. The search returns the first match in list
  // order, not a merged or later one.
  BLOB_CHOICE *found = FindMatchingChoice(Id("a"), &list);
  ASSERT_NE(nullptr, found);
  EXPECT_FLOAT_EQ(1.5f, found->rating());
  EXPECT_EQ(nullptr, FindMatchingChoice(Id("c"), &list));

  testing::internal::CaptureStderr();
  // The list is refilled with one entry per character so that the whole printed text can be
  // compared. The iterator was placed on elements that clear() takes away, so it has to be set to
  // the list again before it adds, and found must not be used from here on.
  list.clear();
  it.set_to_list(&list);
  it.add_to_end(new BLOB_CHOICE(Id("a"), 1.5f, -2.0f, 0, 1, 2, 0, CLASSIFIER_STATIC));
  it.add_to_end(new BLOB_CHOICE(Id("b"), 2.0f, -3.0f, 0, 1, 2, 0, CLASSIFIER_STATIC));
  print_ratings_list("", &list, set_);
  std::string out = testing::internal::GetCapturedStderr();
  std::string expected =
      "r1.50 c-2.00 x[1,2]: " + std::to_string(Id("a")) + " " + set_.debug_str(Id("a")) +
      "\nr2.00 c-3.00 x[1,2]: " + std::to_string(Id("b")) + " " + set_.debug_str(Id("b")) + "\n";
  EXPECT_EQ(expected, out);
}

TEST(ScriptPosTest, Names) {
  EXPECT_STREQ("NORM", ScriptPosToString(SP_NORM));
  EXPECT_STREQ("SUB", ScriptPosToString(SP_SUB));
  EXPECT_STREQ("SUPER", ScriptPosToString(SP_SUPER));
  EXPECT_STREQ("DROPC", ScriptPosToString(SP_DROPC));
  // A value outside the four named positions still gives a printable name.
  EXPECT_STREQ("SP_UNKNOWN", ScriptPosToString(static_cast<ScriptPos>(7)));
}

TEST(PermuterTest, Names) {
  EXPECT_STREQ("None", WERD_CHOICE::permuter_name(PERM_NONE));
  EXPECT_STREQ("Top Choice", WERD_CHOICE::permuter_name(PERM_TOP_CHOICE));
  EXPECT_STREQ("Frequent Words Dictionary", WERD_CHOICE::permuter_name(PERM_FREQ_DICT));
  EXPECT_STREQ("Compound", WERD_CHOICE::permuter_name(PERM_COMPOUND));
  // Pinning the number catches a renumbering of the permuters, which would otherwise go unnoticed
  // where they are handled as plain integers.
  EXPECT_EQ(12, PERM_COMPOUND);
  EXPECT_FLOAT_EQ(100000.0f, WERD_CHOICE::kBadRating);
}

TEST_F(ChoicesTest, ConstructionFromText) {
  WERD_CHOICE empty("", set_);
  EXPECT_EQ(0u, empty.length());
  EXPECT_EQ(8u, empty.reserved());
  EXPECT_FLOAT_EQ(0.0f, empty.rating());
  EXPECT_FLOAT_EQ(0.0f, empty.certainty());

  // Characters made from text cover one piece each and have certainty 0. The lengths string holds
  // the byte length of each character as a char value, hence three bytes of value 1 rather than
  // the digits 111.
  WERD_CHOICE word("abc", set_);
  ASSERT_EQ(3u, word.length());
  EXPECT_EQ(Id("b"), word.unichar_id(1));
  EXPECT_EQ(1, word.state(2));
  EXPECT_FLOAT_EQ(0.0f, word.certainty(0));
  EXPECT_EQ("abc", word.text_string());
  EXPECT_EQ(std::string("\1\1\1"), word.lengths_string());
  EXPECT_EQ(PERM_NONE, word.permuter());

  // Neither x nor z is in the set. The word is not cut short to its valid start: the a is dropped
  // too, and the worst possible scores mark the result as unusable.
  WERD_CHOICE bad("axz", set_);
  EXPECT_EQ(0u, bad.length());
  EXPECT_FLOAT_EQ(WERD_CHOICE::kBadRating, bad.rating());
  EXPECT_FLOAT_EQ(-FLT_MAX, bad.certainty());

  // Certainty starts at the largest float so that the first appended character, whatever its
  // value, becomes the minimum.
  WERD_CHOICE fresh(&set_);
  EXPECT_FLOAT_EQ(FLT_MAX, fresh.certainty());
  EXPECT_FLOAT_EQ(FLT_MAX, fresh.max_x_height());
  EXPECT_FLOAT_EQ(1.0f, fresh.adjust_factor());
}

TEST_F(ChoicesTest, AppendGrowsAndSumsScores) {
  // Starting with no storage shows the growth: room for 0, then 1, 2 and 4 characters. A plain
  // doubling would stay at 0, so the step from 0 to 1 is a case of its own.
  WERD_CHOICE word(&set_, 0);
  EXPECT_EQ(0u, word.reserved());
  word.append_unichar_id(Id("a"), 1, 1.5f, -3.0f);
  EXPECT_EQ(1u, word.reserved());
  word.append_unichar_id(Id("b"), 2, 2.5f, -1.0f);
  EXPECT_EQ(2u, word.reserved());
  word.append_unichar_id(Id("c"), 1, 0.0f, -0.5f);
  EXPECT_EQ(4u, word.reserved());
  // Ratings add up, 1.5 + 2.5 + 0 = 4, while the certainty is that of the worst character, -3. The
  // states 1 + 2 + 1 give 4 pieces.
  EXPECT_FLOAT_EQ(4.0f, word.rating());
  EXPECT_FLOAT_EQ(-3.0f, word.certainty());
  EXPECT_EQ(4u, word.TotalOfStates());
  EXPECT_EQ(SP_NORM, word.BlobPosition(1));
  // An index past the end is answered with the normal position instead of reading beyond the
  // characters.
  EXPECT_EQ(SP_NORM, word.BlobPosition(99));
  EXPECT_TRUE(word.contains_unichar_id(Id("b")));
  EXPECT_FALSE(word.contains_unichar_id(Id("d")));
  EXPECT_EQ(
      set_.debug_str(Id("a")) + " " + set_.debug_str(Id("b")) + " " + set_.debug_str(Id("c")) + " ",
      word.debug_string());
}

TEST_F(ChoicesTest, CombiningPermuters) {
  struct Case {
    uint8_t first, second, result;
  } cases[] = {
      {PERM_SYSTEM_DICT, PERM_NUMBER, PERM_COMPOUND},
      {PERM_NONE, PERM_NUMBER, PERM_NUMBER},
      {PERM_NUMBER, PERM_NUMBER, PERM_NUMBER},
      {PERM_NUMBER, PERM_NONE, PERM_NUMBER},
  };
  // Two different permuters combine to PERM_COMPOUND, equal ones stay as they are, and PERM_NONE
  // gives way to the other from either side.
  for (const Case &c : cases) {
    WERD_CHOICE a = Word({"a"}, {1});
    a.set_permuter(c.first);
    WERD_CHOICE b = Word({"b", "c"}, {1, 2});
    b.set_permuter(c.second);
    // The second word gets values that must win over the first one's: certainty -7 against -1,
    // adjust factor 2 against the initial 1, and a set ambiguity flag. Only the ratings add up, 1
    // + 2 = 3.
    b.set_adjust_factor(2.0f);
    b.set_certainty(-7.0f);
    b.set_dangerous_ambig_found(true);
    a += b;
    EXPECT_EQ(c.result, a.permuter());
    EXPECT_EQ("abc", a.text_string());
    EXPECT_EQ((std::vector<int>{1, 1, 2}), States(a));
    EXPECT_FLOAT_EQ(3.0f, a.rating());
    EXPECT_FLOAT_EQ(-7.0f, a.certainty());
    EXPECT_FLOAT_EQ(2.0f, a.adjust_factor());
    EXPECT_TRUE(a.dangerous_ambig_found());
  }
}

TEST_F(ChoicesTest, CopyAndAssignment) {
  WERD_CHOICE word = Word({"a", "b", "c"}, {1, 2, 1});
  word.set_unichars_in_script_order(true);
  word.set_x_heights(3.0f, 9.0f);
  WERD_CHOICE copy(word);
  // The copy reserves exactly the three characters it holds.
  EXPECT_EQ(3u, copy.reserved());
  EXPECT_EQ("abc", copy.text_string());
  // The script order flag is not carried over by a copy, while the x-heights are.
  EXPECT_FALSE(copy.unichars_in_script_order());
  EXPECT_FLOAT_EQ(9.0f, copy.max_x_height());
  // The target has no room at all, so the assignment must grow it before the characters and states
  // are written.
  WERD_CHOICE small(&set_, 0);
  small = word;
  EXPECT_GE(small.reserved(), 3u);
  EXPECT_EQ((std::vector<int>{1, 2, 1}), States(small));
}

TEST_F(ChoicesTest, RemoveUnicharIdsMovesStates) {
  WERD_CHOICE word = Word({"a", "b", "c"}, {1, 2, 3});
  // Pieces of removed characters go to a neighbour so that the word still covers the same blobs.
  // Nothing stands before index 0, so c takes them: 3 + 1 + 2 = 6.
  word.remove_unichar_ids(0, 2);
  EXPECT_EQ((std::vector<int>{6}), States(word));
  EXPECT_EQ(Id("c"), word.unichar_id(0));

  WERD_CHOICE middle = Word({"a", "b", "c"}, {1, 2, 3});
  // With a character in front, that one takes the pieces: a becomes 1 + 2 = 3 and c keeps its 3.
  middle.remove_unichar_ids(1, 1);
  EXPECT_EQ((std::vector<int>{3, 3}), States(middle));
  EXPECT_EQ("ac", middle.text_string());

  WERD_CHOICE all = Word({"a", "b"}, {1, 2});
  // With no character left to take the pieces, their states are dropped.
  all.remove_unichar_ids(0, 2);
  EXPECT_EQ(0u, all.length());
}

// A word's characters follow a plain model of what each operation does,
// through long random runs that grow, shrink, copy, append to and reset the
// same word: every field of every character stays with its character,
// whether the storage is fresh, grown or reused.
TEST_F(ChoicesTest, CharactersFollowAModelThroughRandomEdits) {
  // The per-character fields that are compared after each step. The word's rating is not modelled.
  struct Char {
    UNICHAR_ID id;
    ScriptPos pos;
    int state;
    float certainty;
  };
  const char *kTexts[] = {"a", "b", "c", "d", "e", "A", "B", "C"};
  const ScriptPos kPositions[] = {SP_NORM, SP_SUB, SP_SUPER, SP_DROPC};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    // Gives 0 to n - 1. n must be positive, which is why the edits that pick a position first
    // check that the word is not empty.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto random_char = [&]() {
      // States run from 1 to 3 and certainties from 0 down to -19.5 in steps of 0.5. Such values
      // are exact in a float, so they can be compared with ASSERT_EQ. Braces evaluate the picks
      // from left to right, which keeps a seed's run repeatable.
      return Char{Id(kTexts[pick(8)]), SP_NORM, 1 + pick(3), -0.5f * static_cast<float>(pick(40))};
    };
    // Room for at most two characters at the start makes the storage grow early in a run.
    WERD_CHOICE word(&set_, pick(3));
    std::vector<Char> model;
    for (int step = 0; step < 300; ++step) {
      const unsigned length = static_cast<unsigned>(model.size());
      // Of the eight equally likely picks two append a character, one appends a whole word, and
      // the default branch takes the remaining 7.
      switch (pick(8)) {
        case 0:
        case 1: {
          Char c = random_char();
          word.append_unichar_id(c.id, c.state, 1.0f, c.certainty);
          model.push_back(c);
          break;
        }
        case 2:
          if (length > 0) {
            unsigned index = static_cast<unsigned>(pick(static_cast<int>(length)));
            Char c = random_char();
            BLOB_CHOICE choice(c.id, 2.0f, c.certainty, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC);
            // Replacing a character also returns its script position to normal, since the random
            // model character carries SP_NORM.
            word.set_blob_choice(index, c.state, &choice);
            model[index] = c;
          }
          break;
        case 3:
          if (length > 0) {
            unsigned start = static_cast<unsigned>(pick(static_cast<int>(length)));
            // Takes one or two characters but never more than remain from start on, since asking
            // for more aborts.
            int num = 1 + pick(static_cast<int>(std::min(2u, length - start)));
            word.remove_unichar_ids(start, num);
            // The model repeats the neighbour rule: the character before the gap takes the states,
            // or else the first one after it. The entries are erased only after this loop because
            // it still reads their states.
            for (int i = 0; i < num; ++i) {
              if (start > 0) {
                model[start - 1].state += model[start + i].state;
              } else if (start + num < length) {
                model[start + num].state += model[start + i].state;
              }
            }
            model.erase(model.begin() + start, model.begin() + start + num);
          }
          break;
        case 4: {
          ScriptPos pos = kPositions[pick(4)];
          word.SetAllScriptPositions(pos);
          for (Char &c : model) {
            c.pos = pos;
          }
          break;
        }
        case 5: {
          WERD_CHOICE second(&set_, pick(4));
          for (int n = pick(6); n > 0; --n) {
            Char c = random_char();
            second.append_unichar_id(c.id, c.state, 1.0f, c.certainty);
            model.push_back(c);
          }
          if (pick(2) == 0) {
            second.SetAllScriptPositions(SP_SUB);
            // The model's last second.length() entries are the ones that came from second; the
            // positions of earlier characters must stay as they are.
            for (size_t i = model.size() - second.length(); i < model.size(); ++i) {
              model[i].pos = SP_SUB;
            }
          }
          word += second;
          break;
        }
        case 6: {
          // Through a copy and an assignment into storage of another size.
          WERD_CHOICE copy(word);
          // The target has room for 0 to 11 characters and may already hold up to nine e's with
          // state 7 and certainty -9. Any of these surviving the assignment would show up in the
          // comparison, whether the storage is reused or replaced.
          WERD_CHOICE other(&set_, pick(12));
          for (int n = pick(10); n > 0; --n) {
            other.append_unichar_id(Id("e"), 7, 1.0f, -9.0f);
          }
          other = copy;
          word = other;
          break;
        }
        default:
          if (pick(6) == 0) {
            // Resetting empties the word but may leave it room for up to four characters, so later
            // appends meet storage of varying size.
            word.init(static_cast<unsigned>(pick(5)));
            model.clear();
          } else if (length > 0) {
            unsigned start = static_cast<unsigned>(pick(static_cast<int>(length)));
            // end lies between start + 1 and length, so the piece keeps at least one character. It
            // takes over ids, states and certainties, but its positions start out normal again.
            unsigned end =
                start + 1 + static_cast<unsigned>(pick(static_cast<int>(length - start)));
            word = word.shallow_copy(start, end);
            model = std::vector<Char>(model.begin() + start, model.begin() + end);
            for (Char &c : model) {
              c.pos = SP_NORM;
            }
          }
          break;
      }
      // Comparing after each step ties a mismatch to the edit that caused it, and the seed and
      // step in the message are enough to repeat the run.
      ASSERT_EQ(word.length(), model.size()) << "seed " << seed << " step " << step;
      ASSERT_GE(word.reserved(), word.length());
      for (unsigned i = 0; i < word.length(); ++i) {
        ASSERT_EQ(word.unichar_id(i), model[i].id) << "seed " << seed << " step " << step;
        ASSERT_EQ(word.state(i), model[i].state) << "seed " << seed << " step " << step;
        ASSERT_EQ(word.certainty(i), model[i].certainty) << "seed " << seed << " step " << step;
        ASSERT_EQ(word.BlobPosition(i), model[i].pos) << "seed " << seed << " step " << step;
      }
    }
  }
}

TEST_F(ChoicesTest, RemoveTooManyAborts) {
  WERD_CHOICE word = Word({"a", "b"}, {1, 1});
  // Start 1 plus 2 characters is 3, one more than the word holds. The plus sign is escaped because
  // the expected text is a regular expression.
  EXPECT_DEATH(word.remove_unichar_ids(1, 2), "start \\+ num <= length_");
}

TEST_F(ChoicesTest, MatrixCoordAndSplit) {
  WERD_CHOICE word = Word({"a", "b", "c"}, {1, 2, 3});
  // The column is the number of pieces before the character, 1 + 2 = 3, and the row is its last
  // piece, 3 + 3 - 1 = 5.
  MATRIX_COORD coord = word.MatrixCoord(2);
  EXPECT_EQ(3, coord.col);
  EXPECT_EQ(5, coord.row);
  EXPECT_EQ(0, word.MatrixCoord(0).col);
  EXPECT_EQ(0, word.MatrixCoord(0).row);

  WERD_CHOICE two = Word({"a", "b"}, {1, 2});
  // Piece 1 is the first of b's two, so splitting it raises b's state to 3. Splitting piece 0 then
  // raises a's state to 2.
  two.UpdateStateForSplit(1);
  EXPECT_EQ((std::vector<int>{1, 3}), States(two));
  two.UpdateStateForSplit(0);
  EXPECT_EQ((std::vector<int>{2, 3}), States(two));
  WERD_CHOICE unchanged = Word({"a", "b"}, {1, 2});
  // The word covers pieces 0 to 2, so a split at 5 belongs to none of its characters and leaves
  // the states alone.
  unchanged.UpdateStateForSplit(5);
  EXPECT_EQ((std::vector<int>{1, 2}), States(unchanged));
}

TEST_F(ChoicesTest, BlobChoicesMakesMissingCell) {
  WERD_CHOICE word = Word({"a", "b"}, {1, 2});
  MATRIX ratings(3, 3);
  // b covers pieces 1 and 2, so its cell is column 1, row 2. The cell starts out empty; the call
  // puts a new list there, and the second call returns that same list.
  BLOB_CHOICE_LIST *list = word.blob_choices(1, &ratings);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(list, ratings.get(1, 2));
  EXPECT_EQ(list, word.blob_choices(1, &ratings));
  // The list is freed by hand and the cell keeps the old pointer, so ratings must not be read
  // after this.
  delete list;
}

TEST_F(ChoicesTest, PunctStrippedAndSuperscriptSpan) {
  WERD_CHOICE word = Word({"(", "a", "b", ")", "."}, {1, 1, 1, 1, 1});
  unsigned start, end;
  // The span is half open: start is the first character that is not punctuation and end is one
  // past the last, here a and b at 1 and 2.
  word.punct_stripped(&start, &end);
  EXPECT_EQ(1u, start);
  EXPECT_EQ(3u, end);
  WERD_CHOICE dots = Word({".", ".", "."}, {1, 1, 1});
  // With nothing but punctuation start runs to the end of the word and meets end there, which
  // gives an empty span.
  dots.punct_stripped(&start, &end);
  EXPECT_EQ(3u, start);
  EXPECT_EQ(3u, end);

  WERD_CHOICE digits = Word({"1", "a", "2", "3"}, {1, 1, 1, 1});
  int s, e;
  digits.GetNonSuperscriptSpan(&s, &e);
  EXPECT_EQ(0, s);
  EXPECT_EQ(4, e);
  // Now each character is raised, yet only digits are stripped, and only from the ends: 1 goes at
  // the front, 3 and 2 go at the back, and a stops both walks. That leaves the span from 1 to 2.
  digits.SetAllScriptPositions(SP_SUPER);
  digits.GetNonSuperscriptSpan(&s, &e);
  EXPECT_EQ(1, s);
  EXPECT_EQ(2, e);
}

TEST_F(ChoicesTest, ShallowCopy) {
  WERD_CHOICE word = Word({"a", "b", "c", "d", "e"}, {1, 2, 1, 1, 1});
  // Takes the characters from 1 up to but not including 3. Their states come along, while the
  // rating of the piece is 0 rather than a share of the word's.
  WERD_CHOICE piece = word.shallow_copy(1, 3);
  EXPECT_EQ("bc", piece.text_string());
  EXPECT_EQ((std::vector<int>{2, 1}), States(piece));
  EXPECT_FLOAT_EQ(0.0f, piece.rating());
  EXPECT_FLOAT_EQ(-1.0f, piece.certainty());
  // A start beyond the end is not an error: it gives an empty word with the certainty of a fresh
  // one.
  WERD_CHOICE none = word.shallow_copy(3, 1);
  EXPECT_EQ(0u, none.length());
  EXPECT_FLOAT_EQ(FLT_MAX, none.certainty());
}

TEST_F(ChoicesTest, ReverseAndMirror) {
  WERD_CHOICE word = Word({"(", "a", "b"}, {1, 1, 1});
  word.reverse_and_mirror_unichar_ids();
  EXPECT_EQ("ba)", word.text_string());
  // In a word of odd length the middle character has no partner to swap with but must still be
  // mirrored.
  WERD_CHOICE odd = Word({"a", "(", "b"}, {1, 1, 1});
  odd.reverse_and_mirror_unichar_ids();
  EXPECT_EQ("b)a", odd.text_string());
}

TEST_F(ChoicesTest, CaseAndPunctuationInsensitiveEquality) {
  WERD_CHOICE a = Word({"(", "A", "b", ")"}, {1, 1, 1, 1});
  WERD_CHOICE b = Word({"a", "B", "."}, {1, 1, 1});
  WERD_CHOICE c = Word({"a", "c"}, {1, 1});
  // Once the punctuation at the ends is stripped, Ab and aB remain, which differ only in case. The
  // words need not have the same number of punctuation marks.
  EXPECT_TRUE(EqualIgnoringCaseAndTerminalPunct(a, b));
  EXPECT_FALSE(EqualIgnoringCaseAndTerminalPunct(a, c));
  UNICHARSET other;
  // Words over different character sets are never equal here, as their ids cannot be compared.
  WERD_CHOICE foreign(&other);
  EXPECT_FALSE(EqualIgnoringCaseAndTerminalPunct(a, foreign));
}

TEST_F(ChoicesTest, TopScriptId) {
  UNICHARSET set;
  const char *kScripts[][2] = {
      {"a", "Latin"}, {"z", "Greek"}, {"y", "Cyrillic"}, {"r", "Arabic"}, {"q", "Hebrew"}};
  for (const auto &entry : kScripts) {
    set.unichar_insert(entry[0]);
    set.set_script(set.unichar_to_id(entry[0]), entry[1]);
  }
  int latin = set.get_script(set.unichar_to_id("a"));
  int greek = set.get_script(set.unichar_to_id("z"));
  // The tie below is expected to go to Greek because its id is the higher one, so that order is
  // checked first.
  ASSERT_LT(latin, greek);
  auto make = [&set](const std::string &text) {
    WERD_CHOICE word(&set);
    for (char ch : text) {
      word.append_unichar_id(set.unichar_to_id(std::string(1, ch).c_str()), 1, 0, 0);
    }
    return word;
  };
  EXPECT_EQ(latin, make("aaazz").GetTopScriptID());
  EXPECT_EQ(greek, make("aazz").GetTopScriptID());            // a tie goes to the higher id
  EXPECT_EQ(latin, make("aazyr").GetTopScriptID());           // 2 >= 5 / 2
  EXPECT_EQ(set.null_sid(), make("aazyrq").GetTopScriptID()); // 2 < 6 / 2
}

TEST_F(ChoicesTest, ScriptPositionOf) {
  UNICHAR_ID a = Id("a");
  // The bottom normally lies between 60 and 70 and the top between 180 and 200; the boxes below
  // are measured against these ranges.
  set_.set_top_bottom(a, 60, 70, 180, 200);
  struct Case {
    TBOX box;
    ScriptPos expected;
  } cases[] = {
      {TBOX(0, -128, 10, 300), SP_DROPC}, {TBOX(0, -127, 10, 300), SP_NORM},
      {TBOX(0, 20, 10, 150), SP_SUB},  // top below 180 - 20 and bottom below 44
      {TBOX(0, 50, 10, 150), SP_NORM}, // bottom not below 44
      {TBOX(0, 91, 10, 250), SP_SUPER},   {TBOX(0, 90, 10, 250), SP_NORM},
  };
  // The cases sit on either side of each limit. A bottom of -128 makes a drop cap and -127 does
  // not. For a superscript the bottom must lie above 70 + 20 = 90, so 91 counts and 90 does not.
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, WERD_CHOICE::ScriptPositionOf(false, set_, c.box, a));
  }
}

TEST_F(ChoicesTest, PrintFormats) {
  WERD_CHOICE word = Word({"a", "b"}, {1, 2});
  testing::internal::CaptureStderr();
  word.print_state("st");
  EXPECT_EQ("st 1 2\n", testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  word.print("w");
  std::string out = testing::internal::GetCapturedStderr();
  // The match stops after the lower x-height, because the upper one is still the largest float and
  // prints as a very long number.
  EXPECT_EQ(0u, out.find("w : ab : R=2, C=-1, F=1, Perm=0, xht=[0,"));
  EXPECT_NE(std::string::npos,
            out.find("pos\tNORM\tNORM\nstr\ta\tb\nstate:\t1 \t2 \nC\t-1.000\t-1.000\n"));
}

// A polygonal blob whose one polygon is the box.
TBLOB *BoxBlob(int left, int bottom, int right, int top) {
  // The corners run clockwise with y up, starting at the bottom left.
  std::vector<TPOINT> corners = {TPOINT(left, bottom), TPOINT(left, top), TPOINT(right, top),
                                 TPOINT(right, bottom)};
  std::vector<EDGEPT *> points = MakeRing(corners);
  auto *blob = new TBLOB;
  blob->outlines = new ZORVLINE;
  blob->outlines->loop = points[0];
  // The box is computed from the loop, so the loop has to be in place first.
  blob->outlines->ComputeBoundingBox();
  return blob;
}

TEST_F(ChoicesTest, SetScriptPositionsAndTheWrongBaselineRule) {
  UNICHAR_ID a = Id("a");
  set_.set_top_bottom(a, 60, 70, 180, 200);
  TWERD word;
  word.blobs.push_back(BoxBlob(0, 64, 10, 192));   // normal
  word.blobs.push_back(BoxBlob(12, 100, 20, 250)); // superscript
  word.blobs.push_back(BoxBlob(22, 100, 30, 250));
  word.blobs.push_back(BoxBlob(32, 100, 40, 250));
  WERD_CHOICE choice = Word({"a", "a", "a", "a"}, {1, 1, 1, 1});
  choice.SetScriptPositions(false, &word);
  EXPECT_EQ(SP_NORM, choice.BlobPosition(0));
  // Three of the four characters are raised. That is exactly three quarters, and the positions are
  // thrown out only above that share.
  EXPECT_EQ(SP_SUPER, choice.BlobPosition(1)); // 4 x 3 is not above 3 x 4
  // For small caps the raised blobs are not taken as superscripts, although the boxes are the
  // same.
  choice.SetScriptPositions(true, &word);      // small caps
  EXPECT_EQ(SP_NORM, choice.BlobPosition(1));

  // Every character raised: the baseline must be wrong.
  TWERD raised;
  for (int b = 0; b < 4; ++b) {
    raised.blobs.push_back(BoxBlob(b * 10, 100, b * 10 + 8, 250));
  }
  // Now 4 x 4 = 16 is above 3 x 4 = 12, so the raised positions are put down to a wrong baseline
  // and reset.
  choice.SetScriptPositions(false, &raised);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(SP_NORM, choice.BlobPosition(i));
  }
  // Two pieces for one character: the union of their boxes counts.
  WERD_CHOICE joined = Word({"a", "a", "a"}, {1, 2, 1});
  // The second character joins blobs 1 and 2 into a box from 100 to 250, which is still raised.
  // Two of three characters are raised, and 4 x 2 = 8 is below 3 x 3 = 9, so the positions stand.
  joined.SetScriptPositions(false, &word);
  EXPECT_EQ(SP_SUPER, joined.BlobPosition(1));
  // States that do not cover the blobs leave every position normal.
  WERD_CHOICE short_word = Word({"a"}, {1});
  // Starting from SP_SUB shows that the mismatch resets the position rather than leaving the old
  // one. The state covers one piece and the word has four blobs.
  short_word.SetAllScriptPositions(SP_SUB);
  short_word.SetScriptPositions(false, &word);
  EXPECT_EQ(SP_NORM, short_word.BlobPosition(0));
}

// A character that covers no piece takes no blob: the next character's
// pieces start where it stands, and the walk stays inside the word.
TEST_F(ChoicesTest, SetScriptPositionsWithAnEmptyState) {
  UNICHAR_ID a = Id("a");
  set_.set_top_bottom(a, 60, 70, 180, 200);
  TWERD word;
  word.blobs.push_back(BoxBlob(0, 64, 10, 192));   // normal
  word.blobs.push_back(BoxBlob(12, 100, 20, 250)); // superscript alone
  // Both quiet and verbose runs are made, so that the code printing debug text meets the empty
  // state as well.
  for (int debug : {0, 2}) {
    // The states 0 and 2 add up to the two blobs, so they match the word even though the first
    // character has no blob. The union for the second runs from 64 to 250; its bottom is not above
    // 90, so it is no superscript.
    WERD_CHOICE choice = Word({"a", "a"}, {0, 2});
    testing::internal::CaptureStderr();
    choice.SetScriptPositions(false, &word, debug);
    testing::internal::GetCapturedStderr();
    // The second character covers both blobs, so their union is normal.
    EXPECT_EQ(SP_NORM, choice.BlobPosition(1)) << debug;
  }
}

} // namespace
} // namespace zorvangel
