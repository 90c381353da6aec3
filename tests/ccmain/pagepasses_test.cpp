// The engine-free pieces of the recognition passes: the best-words merge of
// the language retry, zone-file names, box-file lines, word image cutting,
// the block of a training line, the circle clean-up, font attribution,
// repeated-character words and truth choices.
#include "pagepasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>

#include "boxword.h"
#include "choices.h"
#include "ocrblock.h"
#include "pageres.h"
#include "polyblk.h"
#include "stepblob.h"
#include "tiny_language.h"
#include "werd.h"

namespace zorvangel {
namespace {

// Words of one fake blob per box; the fixture owns the page words.
class WordFactory {
 public:
  WERD *Word(std::initializer_list<TBOX> boxes) {
    C_BLOB_LIST blobs;
    C_BLOB_IT it(&blobs);
    for (const TBOX &box : boxes) {
      it.add_to_end(C_BLOB::FakeBlob(box));
    }
    words_.emplace_back(new WERD(&blobs, 1, nullptr));
    // Growing the vector moves the owning pointers but not the words, so addresses handed out
    // earlier stay valid.
    return words_.back().get();
  }

  // A result over a word of one box with a best choice of the given score;
  // no_choice leaves it without one.
  WERD_RES *Result(int left, int right, float rating, float certainty, uint8_t permuter,
                   bool no_choice = false) {
    // The result only refers to the factory's word, so the factory has to outlive it. The tests
    // declare the factory first, because locals are destroyed in reverse order.
    auto *res = new WERD_RES(Word({TBOX(left, 0, right, 10)}));
    if (!no_choice) {
      auto *choice = new WERD_CHOICE(&charset_, 1);
      choice->append_unichar_id(3, 1, rating, certainty);
      // The totals are set outright after the character is appended, so the word's scores are
      // exactly the figures of the test case.
      choice->set_rating(rating);
      choice->set_certainty(certainty);
      choice->set_permuter(permuter);
      res->LogNewCookedChoice(1, false, choice);
    }
    return res;
  }

  const UNICHARSET &charset() const { return charset_; }

 private:
  UNICHARSET charset_ = TinyCharset();
  std::vector<std::unique_ptr<WERD>> words_;
};

// One merge to try: the words on both sides, and which of them should be left in which order.
// Ratings are costs, so lower is better, while certainties are negative and better near zero.
struct RunCase {
  const char *name;
  // Old and new words: left, right, rating, certainty, permuter, no choice.
  struct W {
    int left, right;
    float rating, certainty;
    uint8_t permuter;
    bool no_choice;
  };
  std::vector<W> old_words;
  std::vector<W> new_words;
  // The new words used minus the old words kept. Three new words in place of one old word give 3,
  // a kept old word gives -1, and one of each gives 0.
  int expected_result;
  // Which words make the result, "o0" for old word 0, "n1" for new word 1.
  std::vector<std::string> expected_words;
};

// Words are compared in runs that end where both lists have a break. Two pairs with the same gap
// are judged as two runs, while one word from 0 to 30 faces three narrow words as a single run,
// since the gaps inside it exist on one side only.
TEST(SelectBestWordsTest, RunsBetweenCommonBreaks) {
  const uint8_t top = PERM_TOP_CHOICE;
  const uint8_t dict = PERM_SYSTEM_DICT;
  const std::vector<RunCase> cases = {
      {"empty best list takes every new word",
       {},
       {{0, 10, 5, -1, top, false}, {20, 30, 5, -1, top, false}},
       2,
       {"n0", "n1"}},
      {"better certainty and rating wins",
       {{0, 10, 5, -3, top, false}},
       {{0, 10, 4, -2, top, false}},
       1,
       {"n0"}},
      {"worse run keeps the old word",
       {{0, 10, 4, -2, top, false}},
       {{0, 10, 5, -3, top, false}},
       -1,
       {"o0"}},
      {"higher certainty alone is not enough",
       {{0, 10, 4, -3, top, false}},
       {{0, 10, 5, -2, top, false}},
       -1,
       {"o0"}},
      {"dictionary run within the rating ratio and margin",
       {{0, 10, 10, -3, top, false}},
       {{0, 10, 14.9f, -8.4f, dict, false}},
       1,
       {"n0"}},
      {"dictionary run beyond the rating ratio",
       {{0, 10, 10, -3, top, false}},
       {{0, 10, 15.1f, -4, dict, false}},
       -1,
       {"o0"}},
      {"dictionary run beyond the certainty margin",
       {{0, 10, 10, -3, top, false}},
       {{0, 10, 11, -8.6f, dict, false}},
       -1,
       {"o0"}},
      {"dictionary rule needs an invalid old run",
       {{0, 10, 10, -3, dict, false}},
       {{0, 10, 11, -4, dict, false}},
       -1,
       {"o0"}},
      {"three new words replace one old word",
       {{0, 30, 9, -5, top, false}},
       {{0, 8, 1, -1, top, false}, {10, 18, 1, -1, top, false}, {22, 30, 1, -1, top, false}},
       3,
       {"n0", "n1", "n2"}},
      {"each run is judged alone",
       {{0, 10, 1, -1, top, false}, {20, 30, 9, -9, top, false}},
       {{0, 10, 9, -9, top, false}, {20, 30, 1, -1, top, false}},
       0,
       {"o0", "n1"}},
      {"a new word without a choice loses",
       {{0, 10, 9, -9, top, false}},
       {{0, 10, 0, 0, top, true}},
       -1,
       {"o0"}},
      {"both bad: neither is kept", {{0, 10, 0, 0, top, true}}, {{0, 10, 0, 0, top, true}}, 0, {}},
  };
  for (const RunCase &c : cases) {
    SCOPED_TRACE(c.name);
    WordFactory factory;
    PointerVector<WERD_RES> best;
    PointerVector<WERD_RES> fresh;
    // The merge hands over the results themselves and not copies. Their addresses are noted
    // beforehand, so that each survivor can be traced to its list and position.
    std::vector<const WERD_RES *> old_ptrs;
    std::vector<const WERD_RES *> new_ptrs;
    for (const auto &w : c.old_words) {
      best.push_back(
          factory.Result(w.left, w.right, w.rating, w.certainty, w.permuter, w.no_choice));
      old_ptrs.push_back(best.back());
    }
    for (const auto &w : c.new_words) {
      fresh.push_back(
          factory.Result(w.left, w.right, w.rating, w.certainty, w.permuter, w.no_choice));
      new_ptrs.push_back(fresh.back());
    }
    // The first figure is the rating ratio and the second the certainty margin of the dictionary
    // rule. Against an old run of 10 and -3 the limits are 10 * 1.5 = 15 and -3 - 5.5 = -8.5, so
    // 14.9 with -8.4 wins, while 15.1 or -8.6 loses.
    EXPECT_EQ(c.expected_result, SelectBestWords(1.5, 5.5, false, &fresh, &best));
    // The new list is emptied whichever side wins.
    EXPECT_EQ(0, fresh.size());
    ASSERT_EQ(static_cast<int>(c.expected_words.size()), best.size());
    for (int i = 0; i < best.size(); ++i) {
      const std::string &want = c.expected_words[i];
      // One digit after the letter is the index, so a case can name at most ten words per side.
      const int index = want[1] - '0';
      const WERD_RES *expected = want[0] == 'o' ? old_ptrs[index] : new_ptrs[index];
      EXPECT_EQ(expected, best[i]) << "word " << i << " should be " << want;
    }
  }
}

TEST(SelectBestWordsTest, DebugLineNamesTheRuns) {
  WordFactory factory;
  PointerVector<WERD_RES> best;
  PointerVector<WERD_RES> fresh;
  best.push_back(factory.Result(0, 10, 5, -3, PERM_TOP_CHOICE));
  fresh.push_back(factory.Result(0, 10, 4, -2, PERM_SYSTEM_DICT));
  ::testing::internal::CaptureStderr();
  // Only this call runs while stderr is captured. In the text the new run's figure comes before
  // the old one's, and "valid dict" is 1 for the new word because of its dictionary permuter.
  SelectBestWords(1.5, 5.5, true, &fresh, &best);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(
      std::string::npos,
      printed.find("1 new words better than 1 old words: r: 4 v 5 c: -2 v -3 valid dict: 1 v 0"))
      << printed;
}

TEST(WordsAllAcceptableTest, FailedOrUnacceptedWordSpoilsTheList) {
  WordFactory factory;
  PointerVector<WERD_RES> words;
  // A list with no words counts as acceptable, as nothing in it can spoil it.
  EXPECT_TRUE(WordsAllAcceptable(words));
  words.push_back(factory.Result(0, 10, 1, -1, PERM_TOP_CHOICE));
  words[0]->zorv_accepted = true;
  EXPECT_TRUE(WordsAllAcceptable(words));
  // The accepted flag is still set here, so failure alone must be enough to spoil the list.
  words[0]->zorv_failed = true;
  EXPECT_FALSE(WordsAllAcceptable(words));
  words[0]->zorv_failed = false;
  words[0]->zorv_accepted = false;
  EXPECT_FALSE(WordsAllAcceptable(words));
}

TEST(ZoneFileBaseTest, CutsOnlyTheLastComponentsExtension) {
  // Only a dot after the last slash starts an extension. The dot in "dir.v2/page" belongs to the
  // directory and stays, and "page.final.png" loses just its last part.
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"page.png", "page"},
      {"page.final.png", "page.final"},
      {"dir.v2/page", "dir.v2/page"},
      {"dir.v2/page.tif", "dir.v2/page"},
      {"a.b/c.d/page", "a.b/c.d/page"},
      {"noext", "noext"},
      {"", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.second, ZoneFileBase(c.first)) << c.first;
  }
  EXPECT_EQ("", ZoneFileBase(nullptr));
}

// The scripts a language reads, as ids of the detection engine's character
// set: every script but the null one, 0 where the detection set lacks it,
// appended without clearing and without removing repeats.
TEST(AddAllScriptsConvertedTest, ScriptsMapByNameOntoTheDetectionSet) {
  UNICHARSET language;
  const int latin = language.add_script("Latin");
  const int han = language.add_script("Han");
  UNICHARSET detection;
  detection.add_script("Cyrillic");
  const int detection_han = detection.add_script("Han");
  // An id of 0 is also the answer for a script the detection set lacks, so Han needs another id
  // for the two outcomes to be told apart.
  ASSERT_NE(detection_han, 0);
  // The value already in the list shows that the call appends and does not clear.
  std::vector<int> expected = {99};
  for (int i = 0; i < language.get_script_table_size(); ++i) {
    if (i == language.null_sid()) {
      continue;
    }
    // Han must map to its id in the detection set and Latin, which that set lacks, to 0. For other
    // scripts in the table, -1 means that the loop looks the id up by name.
    const int want = i == han ? detection_han : i == latin ? 0 : -1;
    expected.push_back(
        want >= 0 ? want
                  : detection.get_script_id_from_name(language.get_script_from_script_id(i)));
  }
  std::vector<int> allowed = {99};
  AddAllScriptsConverted(language, detection, &allowed);
  EXPECT_EQ(allowed, expected);
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), detection_han), allowed.end());
  // A second language adds its ids after the first's, repeats included.
  AddAllScriptsConverted(language, detection, &allowed);
  // The second call repeats the added ids but not the starting 99. With n expected entries the
  // list therefore grows from n to n + (n - 1).
  EXPECT_EQ(allowed.size(), 2 * expected.size() - 1);
}

TEST(BoxFileLinesTest, TabBoxesEndLinesAndBelongToNone) {
  // Each pair is a half-open range of box indices. In the first case {1, 3} takes boxes 1 and 2,
  // and the tab at 3 closes the line. Tabs in a row make no empty lines, and a last line without a
  // closing tab still counts.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::pair<int, int>>>> cases = {
      {{"\t", "a", "b", "\t", "c", "\t", "\t"}, {{1, 3}, {4, 5}}},
      {{"a", "b"}, {{0, 2}}},
      {{"\t", "\t"}, {}},
      {{}, {}},
      {{"a", "\t", "\t", "b"}, {{0, 1}, {3, 4}}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.second, BoxFileLines(c.first));
  }
}

// A page of 1-bit pixels with one black rectangle in image coordinates.
Image PageWithInk(int width, int height, int depth) {
  Image pix(pixCreate(width, height, depth));
  // Only the 8-bit page needs filling, because 0 is black there. In a 1-bit image the zeros of a
  // new image are already white, so both depths give a blank page.
  if (depth == 8) {
    pixSetAllArbitrary(pix, 255);
  }
  return pix;
}

TEST(CutRectImageTest, PadsClipsAndMakesEightBit) {
  Image page = PageWithInk(100, 50, 1);
  BLOCK block("", true, 0, 0, 0, 0, 100, 50);
  TBOX revised;
  // The box grows by 4 on each side, from (10, 10, 30, 20) to (6, 6, 34, 24), which makes a piece
  // of 28 by 18 pixels. The page is 1-bit, so the depth of 8 shows a conversion.
  std::unique_ptr<ImageData> data(CutRectImage(page, TBOX(10, 10, 30, 20), block, 4, &revised));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(TBOX(6, 6, 34, 24), revised);
  Image piece = data->GetPix();
  ASSERT_NE(nullptr, piece);
  EXPECT_EQ(8, pixGetDepth(piece));
  EXPECT_EQ(28, pixGetWidth(piece));
  EXPECT_EQ(18, pixGetHeight(piece));
  piece.destroy();

  // A box at the page's edge is clipped to the page.
  data.reset(CutRectImage(page, TBOX(90, 40, 100, 50), block, 4, &revised));
  ASSERT_NE(nullptr, data);
  // Left and bottom move out by the padding, to 86 and 36. Right and top stay at the page limits
  // of 100 and 50 and don't become 104 and 54.
  EXPECT_EQ(TBOX(86, 36, 100, 50), revised);

  // Nothing on the page: no image.
  data.reset(CutRectImage(page, TBOX(200, 200, 220, 210), block, 4, &revised));
  EXPECT_EQ(nullptr, data);
  page.destroy();
}

TEST(WidenToRowTest, RowHeightAtTheBoxMiddle) {
  struct Case {
    const char *name;
    double slope, base;
    float x_height, ascenders, descenders;
    TBOX box, widened;
  };
  // In the sloping case the baseline at x = 50 is 0.5 * 50 = 25, so the box runs from 25 - 5 = 20
  // to 25 + 10 + 5 = 40. Its left edge would have given 15 and 35. In the last case the bottom
  // works out at -32760 - 15 = -32775, beyond the 16-bit range, and stops at -32767.
  const std::vector<Case> cases = {
      // Baseline 100 at the middle x = 15: bottom 100 - 6.5, top 100 + 20 + 7.5,
      // both truncated.
      {"flat", 0.0, 100.0, 20.0f, 7.5f, -6.5f, TBOX(10, 100, 20, 110), TBOX(10, 93, 20, 127)},
      // The baseline at the middle (x = 50) of a sloping row, not at its left.
      {"sloping", 0.5, 0.0, 10.0f, 5.0f, -5.0f, TBOX(40, 30, 60, 35), TBOX(40, 20, 60, 40)},
      // Edges the box already passes stay.
      {"taller box", 0.0, 100.0, 20.0f, 5.0f, -5.0f, TBOX(0, 50, 10, 200), TBOX(0, 50, 10, 200)},
      // A row at the top of the largest page: the top stops at the range.
      {"page top", 0.0, 32760.0, 10.0f, 5.0f, -5.0f, TBOX(0, 32756, 10, 32765),
       TBOX(0, 32755, 10, INT16_MAX)},
      {"page bottom", 0.0, -32760.0, 10.0f, 5.0f, -15.0f, TBOX(0, -32760, 10, -32750),
       TBOX(0, -INT16_MAX, 10, -32745)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t xstarts[] = {-32000, 32000};
    // The coefficients are the square term, the slope and the height at x = 0, so the single
    // segment is the straight line slope * x + base.
    double coeffs[] = {0.0, c.slope, c.base};
    ROW row(1, xstarts, coeffs, c.x_height, c.ascenders, c.descenders, 0, 0);
    EXPECT_EQ(c.widened, WidenToRow(c.box, row));
  }
}

TEST(CutRectImageTest, WidestPageKeepsItsEdges) {
  // The padding of a box that reaches the last coordinate must not wrap
  // round: the whole page is still cut, as in the single-word mode.
  const int width = INT16_MAX;
  Image page = PageWithInk(width, 20, 1);
  BLOCK block("", true, 0, 0, 0, 0, width, 20);
  TBOX revised;
  std::unique_ptr<ImageData> data(CutRectImage(page, TBOX(0, 0, width, 20), block, 4, &revised));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(TBOX(0, 0, width, 20), revised);
  Image piece = data->GetPix();
  ASSERT_NE(nullptr, piece);
  EXPECT_EQ(width, pixGetWidth(piece));
  EXPECT_EQ(20, pixGetHeight(piece));
  piece.destroy();
  page.destroy();
}

TEST(CutRectImageTest, ReRotationTurnsThePiece) {
  struct Case {
    const char *name;
    FCOORD rotation;
    TBOX internal;
    bool vertical;
    int width, height;
  };
  // Internal boxes that the re-rotation brings onto the page at (6,6)..
  const std::vector<Case> cases = {
      {"quarter turn", FCOORD(0.0f, 1.0f), TBOX(10, -30, 30, -20), true, 28, 18},
      {"half turn", FCOORD(-1.0f, 0.0f), TBOX(-30, -20, -10, -10), false, 28, 18},
      {"none", FCOORD(1.0f, 0.0f), TBOX(10, 10, 30, 20), false, 28, 18},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image page = PageWithInk(200, 200, 8);
    BLOCK block("", true, 0, 0, -100, -100, 100, 100);
    block.set_re_rotation(c.rotation);
    TBOX revised;
    std::unique_ptr<ImageData> data(CutRectImage(page, c.internal, block, 4, &revised));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(c.vertical, data->vertical());
    // The padding is added to the box as it was passed in, before any rotation. The caller can
    // thus use the returned box with the block's own coordinates.
    TBOX padded = c.internal;
    padded.pad(4, 4);
    EXPECT_EQ(padded, revised) << "the out box is back in internal coordinates";
    Image piece = data->GetPix();
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(c.width, pixGetWidth(piece));
    EXPECT_EQ(c.height, pixGetHeight(piece));
    piece.destroy();
    page.destroy();
  }
}

TEST(FindLineBlockTest, LargestIntersectionOfATextBlockWins) {
  BLOCK_LIST blocks;
  BLOCK_IT it(&blocks);
  auto *left = new BLOCK("left", true, 0, 0, 0, 0, 60, 100);
  auto *right = new BLOCK("right", true, 0, 0, 40, 0, 200, 100);
  auto *image = new BLOCK("image", true, 0, 0, 0, 0, 200, 100);
  image->pdblk.set_poly_block(new POLY_BLOCK(TBOX(0, 0, 200, 100), PBT_FLOWING_IMAGE));
  // The image block covers the whole area and comes first, so it would win on overlap and on order
  // alike. Only its type rules it out.
  it.add_to_end(image);
  it.add_to_end(left);
  it.add_to_end(right);
  // Overlaps both text blocks, the right one more.
  EXPECT_EQ(right, FindLineBlock(TBOX(30, 10, 150, 20), &blocks));
  // This box shares columns 0 to 50 with the left block but only 40 to 50 with the right one. The
  // box before it shared 30 columns with the left block and 110 with the right.
  EXPECT_EQ(left, FindLineBlock(TBOX(0, 10, 50, 20), &blocks));
  EXPECT_EQ(nullptr, FindLineBlock(TBOX(300, 300, 320, 310), &blocks));
}

// A 1-bit page with a filled square inside a ring, or the square alone.
Image RingPage(bool with_ring) {
  Image pix(pixCreate(120, 120, 1));
  pixRasterop(pix, 50, 50, 20, 20, PIX_SET, nullptr, 0, 0);
  if (with_ring) {
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 120; ++x) {
        const int dx = x - 60;
        const int dy = y - 60;
        const int r2 = dx * dx + dy * dy;
        // The ring is made of the pixels between 45 and 48 away from (60, 60). The square's
        // corners are less than 15 away from that point, so square and ring never touch and are
        // separate components.
        if (r2 >= 45 * 45 && r2 <= 48 * 48) {
          pixSetPixel(pix, x, y, 1);
        }
      }
    }
  }
  return pix;
}

TEST(RemoveEnclosingCircleTest, RingGoesWordStays) {
  Image page = RingPage(true);
  Image cleaned = RemoveEnclosingCircle(page);
  ASSERT_NE(nullptr, cleaned);
  l_uint32 value = 0;
  pixGetPixel(cleaned, 60, 60, &value);
  EXPECT_EQ(1u, value) << "the enclosed square stays";
  // This pixel is 47 above the centre, within the ring's band of 45 to 48.
  pixGetPixel(cleaned, 60, 13, &value);
  EXPECT_EQ(0u, value) << "the ring is gone";
  l_int32 count = 0;
  // A single component means that no fragments of the ring are left beside the square.
  pixCountConnComp(cleaned, 8, &count);
  EXPECT_EQ(1, count);
  cleaned.destroy();
  page.destroy();
}

TEST(RemoveEnclosingCircleTest, NoCircleLeavesNothingToReplace) {
  Image page = RingPage(false);
  Image cleaned = RemoveEnclosingCircle(page);
  // A null result tells the caller that no circle was found and that the page stays as it is.
  EXPECT_EQ(nullptr, cleaned);
  cleaned.destroy();
  page.destroy();
}

char *NewName(const char *text) {
  // One more byte is needed for the closing zero. The memory comes from new[], so it has to be
  // released with delete[].
  char *name = new char[strlen(text) + 1];
  strcpy(name, text);
  return name;
}

// A word of one fake blob per answer list; the first answer of each list
// becomes the best choice.
class ClassifiedWord {
 public:
  ClassifiedWord(const UNICHARSET &set, const std::vector<std::vector<BLOB_CHOICE *>> &answers) {
    C_BLOB_LIST blobs;
    C_BLOB_IT it(&blobs);
    for (size_t i = 0; i < answers.size(); ++i) {
      // Blobs are 8 wide at steps of 10, which leaves a gap of 2 between neighbours. The word's
      // boxes below repeat the same figures, so box i lies on blob i.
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
      // Each answer list needs at least one entry, because its first one is read without a check.
      first.push_back(answers[i][0]);
    }
    res_->FakeClassifyWord(answers.size(), first.data());
    for (size_t i = 0; i < answers.size(); ++i) {
      // Cell (i, i) of the ratings holds the choices for blob i alone. The first answer is already
      // there, and the others go in behind it in the order given.
      BLOB_CHOICE_IT a_it(res_->ratings->get(i, i));
      a_it.move_to_last();
      for (size_t k = 1; k < answers[i].size(); ++k) {
        a_it.add_after_then_move(answers[i][k]);
      }
    }
  }
  WERD_RES *res() { return res_.get(); }

 private:
  // The word is declared before the result that points to it, so the result is destroyed first.
  std::unique_ptr<WERD> word_;
  std::unique_ptr<WERD_RES> res_;
};

BLOB_CHOICE *Answer(UNICHAR_ID id, float rating, const std::vector<ScoredFont> &fonts = {}) {
  // The certainty is the negated rating, so an answer with a lower rating is also the more certain
  // one.
  auto *choice = new BLOB_CHOICE(id, rating, -rating, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC);
  choice->assign_fonts(fonts);
  return choice;
}

class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each font's id equals its place in the table, so ids 0 to 5 are valid and 6 is the first one
    // that is not.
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

TEST_F(FontsTest, TwoBestTotalsInPerfectScoreUnits) {
  const UNICHAR_ID a = set_.unichar_to_id("a");
  ClassifiedWord word(set_, {{Answer(a, 1, {{0, 65535}, {3, 65535}})},
                             {Answer(a, 1, {{0, 65535}, {3, 65535}, {5, 65535}})},
                             {Answer(a, 1, {{9, 65535}, {-1, 65535}})}});
  // A score of 65535 counts as one full character. Fonts 0 and 3 both reach 2 and font 5 only 1,
  // and the tie goes to the lower id. Ids 9 and -1 lie outside the table and must be passed over.
  ChooseWordFonts(table_, 0, false, word.res());
  EXPECT_EQ(&table_[0], word.res()->fontinfo);
  EXPECT_EQ(2, word.res()->fontinfo_id_count);
  EXPECT_EQ(&table_[3], word.res()->fontinfo2);
  EXPECT_EQ(2, word.res()->fontinfo_id2_count);
}

TEST_F(FontsTest, NoScoresGiveNoFontAndCountOne) {
  const UNICHAR_ID a = set_.unichar_to_id("a");
  ClassifiedWord word(set_, {{Answer(a, 1)}, {Answer(a, 1)}});
  ChooseWordFonts(table_, 0, false, word.res());
  EXPECT_EQ(nullptr, word.res()->fontinfo);
  // Without any font evidence the first count is still 1 while the second is 0, so a count alone
  // doesn't show that a font was found.
  EXPECT_EQ(1, word.res()->fontinfo_id_count);
  EXPECT_EQ(nullptr, word.res()->fontinfo2);
  EXPECT_EQ(0, word.res()->fontinfo_id2_count);
}

TEST_F(FontsTest, LargeTotalsAreCappedAt127) {
  const UNICHAR_ID a = set_.unichar_to_id("a");
  std::vector<std::vector<BLOB_CHOICE *>> answers;
  // The total comes to 200 full scores, more than the signed 8-bit count can hold, so it must stop
  // at 127 and not wrap to a negative number.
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
  // A font id above 0 overrides the evidence, here for font 1, and gets the highest count. With 0,
  // as in the tests above, the font is worked out from the scores.
  ChooseWordFonts(table_, 4, false, word.res());
  EXPECT_EQ(&table_[4], word.res()->fontinfo);
  EXPECT_EQ(127, word.res()->fontinfo_id_count);
  EXPECT_EQ(nullptr, word.res()->fontinfo2);

  ::testing::internal::CaptureStderr();
  // The table has six fonts, so 6 is just past the end. The outcome must be the same as with no
  // forced font: font 1 with its single vote.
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
  // The figures fit a limit of three quarters, rounded down: 10 * 3 / 4 = 7 keeps the font and 6
  // does not, and 4 * 3 / 4 = 3 keeps it. A word of three characters needs all three.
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
    WERD_RES *strong_copy = new WERD_RES(*strong.res());
    strong_copy->fontinfo = &table_[5];
    // With a count of 100 this word outweighs the other one, whose count is 8 at most, so font 5
    // becomes the page font.
    strong_copy->fontinfo_id_count = 100;
    wr_it.add_to_end(strong_copy);
    WERD_RES *own = new WERD_RES(*word.res());
    // Font and count are set directly, so the outcome depends only on the page font step and not
    // on how a word picks its own font.
    own->fontinfo = &table_[1];
    own->fontinfo_id_count = static_cast<int8_t>(c.count);
    wr_it.add_to_end(own);
    AssignPageFont(6, &page);
    if (c.keeps) {
      EXPECT_EQ(&table_[1], own->fontinfo);
      EXPECT_EQ(c.count, own->fontinfo_id_count);
    } else {
      EXPECT_EQ(&table_[5], own->fontinfo);
      // A replaced font is recorded with a count of 1, however strong the page font's own evidence
      // was.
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
  // This has to follow the loop, because the set's summary facts, such as whether its script has
  // an x-height, are worked out from the case flags set there.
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
  // With a block x-height of 30 the words are 18, 27 or 12 high. Only 18 counts as small capitals:
  // 27 is too close to normal size and 12 too small. The lower-case letter in "AbC" rules that
  // word out at the very height where "ABC" passes.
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
    // Appends a word to the row and returns the added copy together with the object it was copied
    // from.
    auto add_word = [&](const std::string &text) {
      std::vector<std::vector<BLOB_CHOICE *>> answers;
      for (char ch : text) {
        answers.push_back({Answer(set.unichar_to_id(std::string(1, ch).c_str()), 1.0f)});
      }
      auto word = std::make_unique<ClassifiedWord>(set, answers);
      auto *copy = new WERD_RES(*word->res());
      copy->x_height = kBlockXHeight * c.share_of_block_height;
      wr_it.add_to_end(copy);
      // The source word travels with the copy, because it would otherwise be destroyed when the
      // lambda returns, together with the data it owns.
      return std::make_pair(std::move(word), copy);
    };
    std::pair<std::unique_ptr<ClassifiedWord>, WERD_RES *> repeated;
    if (c.after_repeated_word) {
      repeated = add_word("AAA");
      // The flag must be set before the positions are marked. "AAA" has the same height and case
      // as a small-capitals word, so only the flag keeps it from being marked as one.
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
  // Seven dots and one colon make the dot the most frequent character. The dot at index 2 has the
  // lowest rating, 0.5, and so is the best answer to copy from.
  for (int i = 0; i < 8; ++i) {
    if (i == 4) {
      answers.push_back({Answer(colon, 2.0f)});
    } else {
      answers.push_back({Answer(dot, i == 2 ? 0.5f : 3.0f)});
    }
  }
  ClassifiedWord word(set, answers);
  WERD_RES *res = word.res();
  res->done = false;
  // The map starts with a length that doesn't match the word, so the final length of 8 shows that
  // it was set up afresh.
  res->reject_map.initialise(3);
  FixRepeatedCharWord(res);
  EXPECT_TRUE(res->done);
  ASSERT_EQ(8u, res->best_choice->length());
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(dot, res->best_choice->unichar_id(i)) << i;
  }
  BLOB_CHOICE_IT it(res->GetBlobChoices(4));
  EXPECT_EQ(dot, it.data()->unichar_id());
  EXPECT_FLOAT_EQ(0.5f, it.data()->rating());
  // The colon stays behind the copied dot, which makes two answers. Blob 0 already had a dot, so
  // nothing is added there and its list keeps one entry.
  EXPECT_EQ(2, res->GetBlobChoices(4)->length());
  EXPECT_EQ(1, res->GetBlobChoices(0)->length());
  EXPECT_EQ(8, res->reject_map.length());
  EXPECT_EQ(8, res->reject_map.accept_count());
}

TEST(FixRepeatedCharWordTest, WordWithoutAnswersIsLeftAlone) {
  WordFactory factory;
  std::unique_ptr<WERD_RES> res(factory.Result(0, 10, 1.0f, -1.0f, PERM_TOP_CHOICE));
  // The factory gives its words a best choice but no ratings matrix, and that is the condition
  // this test depends on.
  ASSERT_EQ(nullptr, res->ratings);
  FixRepeatedCharWord(res.get());
  EXPECT_FALSE(res->done);
  EXPECT_EQ(1u, res->best_choice->length());
}

TEST(TruthChoiceTest, FirstTokenOfEachEntryWithItsBlobCount) {
  UNICHARSET set = TinyCharset();
  WordFactory factory;
  WERD_RES res(factory.Word({TBOX(0, 0, 10, 10)}));
  res.uch_set = &set;
  // Character mode (the whole box line), word mode, blanks round a token,
  // an unknown character and an unlabelled piece.
  res.correct_text = {"a 0 0 10 10 0", "b", "  c  ", "z", ""};
  // Each entry is the number of blobs behind the text at the same index, and the choice has to
  // carry these numbers over as its states.
  res.best_state = {1, 2, 1, 3, 2};
  std::unique_ptr<WERD_CHOICE> choice(TruthChoice(res, set));
  ASSERT_EQ(5u, choice->length());
  // Only the first token counts, so the box coordinates after "a" and the blanks round "c" are
  // dropped. An unknown character and an unlabelled piece become INVALID_UNICHAR_ID and are not
  // left out, which keeps the choice in step with the blob counts.
  const std::vector<UNICHAR_ID> ids = {set.unichar_to_id("a"), set.unichar_to_id("b"),
                                       set.unichar_to_id("c"), INVALID_UNICHAR_ID,
                                       INVALID_UNICHAR_ID};
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_EQ(ids[i], choice->unichar_id(i)) << i;
    EXPECT_EQ(res.best_state[i], choice->state(i)) << i;
  }
  // The truth was not produced by a classifier, so it carries zero scores and no permuter.
  EXPECT_FLOAT_EQ(0.0f, choice->rating());
  EXPECT_FLOAT_EQ(0.0f, choice->certainty());
  EXPECT_EQ(PERM_NONE, choice->permuter());
}

} // namespace
} // namespace zorvangel
