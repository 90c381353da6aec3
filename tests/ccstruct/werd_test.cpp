/*
 * Checks a word class that holds accepted blobs and rejected blobs in two separate lists. Local
 * helpers build rectangle blobs, wrap them in lists and words, and reduce a list to its bounding
 * boxes, so most checks compare plain rectangles in list order. The tests follow blobs as they
 * enter a word, get sorted by polarity or size, are copied or moved between words, and are
 * exchanged for newly segmented ones. Ownership matters throughout: blobs and outlines are
 * allocated raw and handed to lists or words, and several checks confirm that the source list ends
 * up empty.
 */
#include "werd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "outline_builder.h"

namespace zorvangel {
namespace {

// A blob of one rectangle outline with the given polarity.
C_BLOB *PolarBlob(int left, int bottom, int right, int top, bool inverse) {
  C_OUTLINE *outline = MakeRect(left, bottom, right, top);
  // The polarity has to be in place before a word is built from the blob, because the word's
  // constructor reads it to sort and vote.
  outline->set_flag(COUT_INVERSE, inverse);
  return new C_BLOB(outline);
}

void Append(C_BLOB_LIST *list, C_BLOB *blob) {
  // The iterator is a temporary cursor on the list; the blob stays in the list after the cursor
  // goes away.
  C_BLOB_IT it(list);
  it.add_to_end(blob);
}

std::vector<TBOX> BlobBoxes(C_BLOB_LIST *list) {
  std::vector<TBOX> boxes;
  C_BLOB_IT it(list);
  // The list is circular, so the cycle mark is what ends the loop after one pass. An empty list
  // counts as cycled at once and gives an empty vector.
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    boxes.push_back(it.data()->bounding_box());
  }
  return boxes;
}

// A word of plain blobs at the given x ranges, 0..10 high.
WERD *MakeWord(const std::vector<std::pair<int, int>> &x_ranges) {
  C_BLOB_LIST blobs;
  for (const auto &range : x_ranges) {
    Append(&blobs, MakeRectBlob(range.first, 0, range.second, 10));
  }
  // The constructor takes the blobs out of the local list, so they outlive it. The caller owns the
  // returned word. Other tests rely on the single blank and the text "text" set here.
  return new WERD(&blobs, 1, "text");
}

TEST(WerdTest, ConstructorTakesTheBlobsAndTheText) {
  C_BLOB_LIST blobs;
  Append(&blobs, MakeRectBlob(0, 0, 5, 10));
  Append(&blobs, MakeRectBlob(7, 0, 12, 10));
  WERD word(&blobs, 2, "ab");
  EXPECT_TRUE(blobs.empty());
  EXPECT_EQ(word.blanks(), 2);
  EXPECT_EQ(word.text(), "ab");
  EXPECT_EQ(word.script_id(), 0);
  EXPECT_EQ(word.flags(), 0u);
  EXPECT_EQ(BlobBoxes(word.cblob_list()),
            (std::vector<TBOX>{TBOX(0, 0, 5, 10), TBOX(7, 0, 12, 10)}));
  // With no blobs there are no votes, so the word is not inverse and its box equals a default one.
  // A null text is stored as an empty string.
  C_BLOB_LIST none;
  WERD no_text(&none, 0, nullptr);
  EXPECT_EQ(no_text.text(), "");
  EXPECT_FALSE(no_text.flag(W_INVERSE));
  EXPECT_EQ(no_text.bounding_box(), TBOX());
}

// The majority polarity becomes the word's, and blobs of the other polarity go to the reject list.
// Two inverse against one normal makes the word inverse and rejects blob 2. A one to one tie
// counts as not inverse, so the inverse blob 0 is rejected.
TEST(WerdTest, PolarityVote) {
  struct Case {
    std::vector<bool> inverse;
    bool word_inverse;
    std::vector<int> rejected; // indices of the blobs that end rejected
  } cases[] = {
      {{true, true, false}, true, {2}},
      {{true, false}, false, {0}},
      {{false, false, false}, false, {}},
  };
  for (const auto &c : cases) {
    C_BLOB_LIST blobs;
    for (size_t i = 0; i < c.inverse.size(); ++i) {
      // Blob i spans 10i to 10i + 5, which lets an index be turned back into its box below: index
      // 2 gives 20 to 25.
      int left = static_cast<int>(i) * 10;
      Append(&blobs, PolarBlob(left, 0, left + 5, 10, c.inverse[i]));
    }
    WERD word(&blobs, 0, nullptr);
    EXPECT_EQ(word.flag(W_INVERSE), c.word_inverse);
    std::vector<TBOX> rejected;
    for (int index : c.rejected) {
      rejected.push_back(TBOX(index * 10, 0, index * 10 + 5, 10));
    }
    EXPECT_EQ(BlobBoxes(word.rej_cblob_list()), rejected);
    // The two lengths must add up to the input count, so a blob that vanished or was listed twice
    // would show here.
    EXPECT_EQ(word.cblob_list()->length() + word.rej_cblob_list()->length(),
              static_cast<int>(c.inverse.size()));
  }
}

TEST(WerdTest, BlobWithMixedOutlinesIsRejectedAndDoesNotVote) {
  C_OUTLINE *normal = MakeRect(0, 0, 5, 10);
  // This outline lies beside the normal one, not inside it, and the blob's box is the union of
  // both, 0 to 8.
  C_OUTLINE *inverse = MakeRect(6, 0, 8, 10);
  inverse->set_flag(COUT_INVERSE, true);
  auto *mixed = new C_BLOB(normal);
  C_OUTLINE_IT(mixed->out_list()).add_to_end(inverse);
  C_BLOB_LIST blobs;
  Append(&blobs, mixed);
  Append(&blobs, PolarBlob(20, 0, 25, 10, true));
  // If the mixed blob voted by its first outline, the count would be one normal to one inverse,
  // and a tie leaves the word not inverse. The flag being set therefore shows that its vote was
  // left out.
  WERD word(&blobs, 0, nullptr);
  // Only the second blob voted.
  EXPECT_TRUE(word.flag(W_INVERSE));
  EXPECT_EQ(BlobBoxes(word.rej_cblob_list()), (std::vector<TBOX>{TBOX(0, 0, 8, 10)}));
  EXPECT_EQ(word.cblob_list()->length(), 1);
}

TEST(WerdTest, RestrictedBoundingBoxes) {
  // The accepted blobs alone span 0 to 12 across and 0 to 10 high. That height decides whether a
  // reject blob is above, below or level with the word.
  std::unique_ptr<WERD> word(MakeWord({{0, 5}, {7, 12}}));
  C_BLOB_IT rej(word->rej_cblob_list());
  rej.add_to_end(MakeRectBlob(2, 14, 4, 16)); // a dot wholly above
  EXPECT_EQ(word->true_bounding_box(), TBOX(0, 0, 12, 10));
  EXPECT_EQ(word->bounding_box(), TBOX(0, 0, 12, 16));
  // The first argument admits reject blobs above the word and the second those below. The dot
  // starts at 14, over the top of 10, so it is left out here.
  EXPECT_EQ(word->restricted_bounding_box(false, true), TBOX(0, 0, 12, 10));
  rej.add_to_end(MakeRectBlob(8, -6, 9, -3));  // wholly below
  rej.add_to_end(MakeRectBlob(13, 5, 15, 12)); // shares height with the word
  // A reject blob that overlaps the word's height counts whatever the arguments are: 5 to 12 meets
  // 0 to 10, so the box grows to 15 across and 12 high.
  EXPECT_EQ(word->restricted_bounding_box(false, false), TBOX(0, 0, 15, 12));
  EXPECT_EQ(word->restricted_bounding_box(true, false), TBOX(0, 0, 15, 16));
  EXPECT_EQ(word->restricted_bounding_box(false, true), TBOX(0, -6, 15, 12));
}

TEST(WerdTest, MoveLeavesRejectBlobsInPlace) {
  std::unique_ptr<WERD> word(MakeWord({{0, 5}}));
  C_BLOB_IT(word->rej_cblob_list()).add_to_end(MakeRectBlob(20, 0, 22, 2));
  // Accepted blobs shift by 100 while the reject blob stays at 20, so the full box stretches from
  // 20 to 105 and no longer matches the shifted word.
  word->move(ICOORD(100, 0));
  EXPECT_EQ(word->true_bounding_box(), TBOX(100, 0, 105, 10));
  EXPECT_EQ(word->bounding_box(), TBOX(20, 0, 105, 10));
}

TEST(WerdTest, CleanNoiseRejectsSmallOutlines) {
  auto *blob = new C_BLOB(MakeRect(0, 0, 3, 4));                     // size 4
  C_OUTLINE_IT(blob->out_list()).add_to_end(MakeRect(10, 0, 15, 2)); // size 5
  C_BLOB_LIST blobs;
  Append(&blobs, blob);
  Append(&blobs, MakeRectBlob(20, 0, 22, 3)); // size 3: the blob empties
  // A 10 x 0 fake outline has size 0.
  C_OUTLINE_LIST fake;
  C_OUTLINE::FakeOutline(TBOX(30, 5, 40, 5), &fake);
  Append(&blobs, new C_BLOB(&fake));
  WERD word(&blobs, 0, nullptr);
  C_BLOB_IT(word.rej_cblob_list()).add_to_end(MakeRectBlob(50, 0, 51, 1));
  // An outline is noise when its size is below the limit, so size 5 survives a limit of 5. The
  // first blob loses its size 4 outline to a new reject blob and shrinks to 10 to 15; the other
  // two lose everything and leave the accepted list.
  word.CleanNoise(5.0f);
  EXPECT_EQ(BlobBoxes(word.cblob_list()), (std::vector<TBOX>{TBOX(10, 0, 15, 2)}));
  // New reject blobs go in order right after the first existing one.
  EXPECT_EQ(BlobBoxes(word.rej_cblob_list()),
            (std::vector<TBOX>{TBOX(50, 0, 51, 1), TBOX(0, 0, 3, 4), TBOX(20, 0, 22, 3),
                               TBOX(30, 5, 40, 5)}));
}

TEST(WerdTest, CopyOnPlacesCopiesByTheLeftEdge) {
  std::unique_ptr<WERD> word(MakeWord({{10, 15}}));
  std::unique_ptr<WERD> left(MakeWord({{0, 5}}));
  C_BLOB_IT(left->rej_cblob_list()).add_to_end(MakeRectBlob(1, 12, 2, 13));
  // The other word starts at 0, left of this word's 10, so its copies go in front. The reject blob
  // is copied as well.
  word->copy_on(left.get());
  EXPECT_EQ(BlobBoxes(word->cblob_list()),
            (std::vector<TBOX>{TBOX(0, 0, 5, 10), TBOX(10, 0, 15, 10)}));
  EXPECT_EQ(BlobBoxes(word->rej_cblob_list()), (std::vector<TBOX>{TBOX(1, 12, 2, 13)}));
  EXPECT_EQ(left->cblob_list()->length(), 1); // other is unchanged
  std::unique_ptr<WERD> same(MakeWord({{0, 3}}));
  // Both words now start at 0. Equal left edges do not count as further left, so the copy is
  // appended even though it lies over the first blob.
  word->copy_on(same.get());
  EXPECT_EQ(BlobBoxes(word->cblob_list()),
            (std::vector<TBOX>{TBOX(0, 0, 5, 10), TBOX(10, 0, 15, 10), TBOX(0, 0, 3, 10)}));
}

TEST(WerdTest, JoinOnAlwaysAppends) {
  std::unique_ptr<WERD> word(MakeWord({{10, 15}}));
  std::unique_ptr<WERD> left(MakeWord({{0, 5}}));
  C_BLOB_IT(left->rej_cblob_list()).add_to_end(MakeRectBlob(1, 12, 2, 13));
  // Unlike copying, joining moves the blobs and leaves the other word with both lists empty. They
  // go to the end although they lie further left.
  word->join_on(left.get());
  EXPECT_EQ(BlobBoxes(word->cblob_list()),
            (std::vector<TBOX>{TBOX(10, 0, 15, 10), TBOX(0, 0, 5, 10)}));
  EXPECT_EQ(word->rej_cblob_list()->length(), 1);
  EXPECT_TRUE(left->cblob_list()->empty());
  EXPECT_TRUE(left->rej_cblob_list()->empty());
}

TEST(WerdTest, CopiesAndClones) {
  std::unique_ptr<WERD> word(MakeWord({{0, 5}, {7, 9}}));
  word->set_flag(W_BOL, true);
  word->set_script_id(3);
  C_BLOB_IT(word->rej_cblob_list()).add_to_end(MakeRectBlob(1, 12, 2, 13));
  // The copy gets blobs of its own along with flags, script and text, and the original keeps its
  // lists for the checks that follow.
  WERD copy(*word);
  EXPECT_EQ(copy.cblob_list()->length(), 2);
  EXPECT_EQ(copy.rej_cblob_list()->length(), 1);
  EXPECT_TRUE(copy.flag(W_BOL));
  EXPECT_EQ(copy.script_id(), 3);
  EXPECT_EQ(copy.text(), "text");
  // A shallow copy carries the blanks and flags but no blobs.
  std::unique_ptr<WERD> shallow(word->shallow_copy());
  EXPECT_TRUE(shallow->cblob_list()->empty());
  EXPECT_EQ(shallow->blanks(), 1);
  EXPECT_TRUE(shallow->flag(W_BOL));
  std::unique_ptr<WERD> single(
      word->ConstructFromSingleBlob(false, true, MakeRectBlob(3, 3, 4, 4)));
  // Line start and line end come from the two arguments, not from the source word, which has W_BOL
  // set. The script is inherited.
  EXPECT_FALSE(single->flag(W_BOL));
  EXPECT_TRUE(single->flag(W_EOL));
  EXPECT_EQ(single->script_id(), 3);
  EXPECT_EQ(single->cblob_list()->length(), 1);
  // Assignment replaces the old contents: the two blobs and the reject blob held before are gone,
  // not added to.
  copy = *single;
  EXPECT_EQ(copy.cblob_list()->length(), 1);
  EXPECT_TRUE(copy.rej_cblob_list()->empty());
  // The result is the difference of the left edges, 0 - 3 = -3, so words sort from left to right.
  EXPECT_EQ(WERD::word_comparator(word.get(), single.get()), -3);
}

TEST(WerdTest, GetNoiseOutlinesHandsOutTheFirstOutlineOfEachRejectBlob) {
  std::unique_ptr<WERD> word(MakeWord({{0, 5}}));
  auto *two = new C_BLOB(MakeRect(20, 0, 22, 2));
  C_OUTLINE_IT(two->out_list()).add_to_end(MakeRect(30, 0, 32, 2));
  C_BLOB_IT rej(word->rej_cblob_list());
  rej.add_to_end(two);
  rej.add_to_end(new C_BLOB()); // nothing to hand out
  rej.add_to_end(MakeRectBlob(40, 0, 41, 1));
  std::vector<C_OUTLINE *> outlines;
  // The reject list is emptied and one outline per non-empty blob comes out. The second outline of
  // the first blob, at 30, is not returned, and the blob without outlines adds no null entry.
  word->GetNoiseOutlines(&outlines);
  EXPECT_TRUE(word->rej_cblob_list()->empty());
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_EQ(outlines[0]->bounding_box(), TBOX(20, 0, 22, 2));
  EXPECT_EQ(outlines[1]->bounding_box(), TBOX(40, 0, 41, 1));
  for (C_OUTLINE *outline : outlines) {
    // The outlines no longer belong to a blob, so the caller has to delete them.
    delete outline;
  }
}

TEST(WerdTest, AddSelectedOutlines) {
  std::unique_ptr<WERD> word(MakeWord({{10, 15}, {20, 25}}));
  C_BLOB_IT blob_it(word->cblob_list());
  // The target pointer stays valid while new blobs are added to the word, because blobs are linked
  // by pointer and not moved in memory.
  C_BLOB *second = blob_it.data_relative(1);
  std::vector<C_OUTLINE *> outlines = {MakeRect(0, 0, 2, 2),     // wanted, left of all: new blob
                                       MakeRect(3, 0, 4, 1),     // wanted, joins that run
                                       nullptr,                  // already used
                                       MakeRect(21, 11, 22, 12), // wanted into the second blob
                                       MakeRect(50, 0, 51, 1)};  // not wanted
  // The three vectors run in parallel by index. A wanted outline with a null target gets a new
  // blob, and a null outline is passed over even when wanted.
  std::vector<bool> wanted = {true, true, true, true, false};
  std::vector<C_BLOB *> targets = {nullptr, nullptr, nullptr, second, nullptr};
  // Starting from true shows that the call clears the value itself when nothing was added at the
  // right end.
  bool fuzzy = true;
  // The result is true because a new blob went in front of the first one. The outline at 21 grows
  // its target's top from 10 to 12, and the unwanted one ends as a reject blob.
  EXPECT_TRUE(word->AddSelectedOutlines(wanted, targets, outlines, &fuzzy));
  EXPECT_FALSE(fuzzy);
  EXPECT_EQ(BlobBoxes(word->cblob_list()),
            (std::vector<TBOX>{TBOX(0, 0, 4, 2), TBOX(10, 0, 15, 10), TBOX(20, 0, 25, 12)}));
  EXPECT_EQ(BlobBoxes(word->rej_cblob_list()), (std::vector<TBOX>{TBOX(50, 0, 51, 1)}));

  // Right of every blob: appended, and the next word may need joining.
  std::vector<C_OUTLINE *> right = {MakeRect(30, 0, 32, 2)};
  // The result reports additions at the front only, so an addition at the right end shows in the
  // last argument instead.
  EXPECT_FALSE(word->AddSelectedOutlines({true}, {nullptr}, right, &fuzzy));
  EXPECT_TRUE(fuzzy);
  EXPECT_EQ(word->cblob_list()->length(), 4);

  // A word with a fuzzy space in front gives no join request.
  word->set_flag(W_FUZZY_SP, true);
  std::vector<C_OUTLINE *> front = {MakeRect(-5, 0, -3, 2)};
  // The blob is still added, as the count of 5 shows; the flag only holds back the result. The
  // last argument may be null.
  EXPECT_FALSE(word->AddSelectedOutlines({true}, {nullptr}, front, nullptr));
  EXPECT_EQ(word->cblob_list()->length(), 5);
}

TEST(WerdTest, ConstructWerdWithNewBlobs) {
  std::unique_ptr<WERD> word(MakeWord({{0, 10}, {20, 30}, {40, 50}}));
  word->set_flag(W_EOL, true);
  C_BLOB_LIST all_blobs;
  // Two pieces inside the first blob, one mostly over the second; nothing
  // near the third.
  Append(&all_blobs, MakeRectBlob(0, 0, 4, 10));
  // This blob matches no old one and sits between matching ones, so the call must take blobs from
  // both sides and leave it in the list.
  Append(&all_blobs, MakeRectBlob(100, 0, 110, 10));
  Append(&all_blobs, MakeRectBlob(5, 0, 10, 10));
  Append(&all_blobs, MakeRectBlob(22, 0, 33, 10));
  C_BLOB_LIST orphans;
  // New blobs that lie over an old one move into the rebuilt word; 22 to 33 shares 8 of its 11
  // units with 20 to 30. The old third blob finds no partner and goes to the orphans, and the
  // source word ends empty.
  std::unique_ptr<WERD> rebuilt(word->ConstructWerdWithNewBlobs(&all_blobs, &orphans));
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_TRUE(rebuilt->flag(W_EOL));
  EXPECT_EQ(BlobBoxes(rebuilt->cblob_list()),
            (std::vector<TBOX>{TBOX(0, 0, 4, 10), TBOX(5, 0, 10, 10), TBOX(22, 0, 33, 10)}));
  EXPECT_EQ(BlobBoxes(&all_blobs), (std::vector<TBOX>{TBOX(100, 0, 110, 10)}));
  EXPECT_EQ(BlobBoxes(&orphans), (std::vector<TBOX>{TBOX(40, 0, 50, 10)}));
  EXPECT_TRUE(word->cblob_list()->empty());
}

TEST(WerdTest, ConstructWerdWithNewBlobsWithoutMatches) {
  std::unique_ptr<WERD> word(MakeWord({{0, 10}}));
  C_BLOB_LIST all_blobs;
  Append(&all_blobs, MakeRectBlob(100, 0, 110, 10));
  C_BLOB_LIST orphans;
  // Without a match there is no word to return, but the old blobs still move to the orphan list.
  EXPECT_EQ(word->ConstructWerdWithNewBlobs(&all_blobs, &orphans), nullptr);
  EXPECT_TRUE(word->cblob_list()->empty());
  EXPECT_EQ(BlobBoxes(&orphans), (std::vector<TBOX>{TBOX(0, 0, 10, 10)}));
  // Without an orphan list the old blobs come back to the word.
  std::unique_ptr<WERD> kept(MakeWord({{0, 10}}));
  // The candidate list can be used again because the failed call above left its blob there.
  EXPECT_EQ(kept->ConstructWerdWithNewBlobs(&all_blobs, nullptr), nullptr);
  EXPECT_EQ(BlobBoxes(kept->cblob_list()), (std::vector<TBOX>{TBOX(0, 0, 10, 10)}));
}

TEST(WerdTest, UnderSegmentedOldBlobIsDroppedWhenCovered) {
  // The old blobs 0..10 and 12..20 became one new blob 0..20, which only
  // the first old blob matches; the second is covered and dropped.
  std::unique_ptr<WERD> word(MakeWord({{0, 10}, {14, 20}}));
  C_BLOB_LIST all_blobs;
  Append(&all_blobs, MakeRectBlob(0, 0, 20, 10));
  C_BLOB_LIST orphans;
  std::unique_ptr<WERD> rebuilt(word->ConstructWerdWithNewBlobs(&all_blobs, &orphans));
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->cblob_list()->length(), 1);
  // The covered blob is not reported as an orphan, so a caller does not take it for one that lost
  // its place.
  EXPECT_TRUE(orphans.empty());
}

TEST(WerdTest, PrintWritesTheFlagWordInDecimalAndOctal) {
  std::unique_ptr<WERD> word(MakeWord({{0, 5}}));
  word->set_flag(W_BOL, true);
  word->set_flag(W_EOL, true);
  // The printout goes to standard error, so capturing has to start before the call.
  testing::internal::CaptureStderr();
  word->print();
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("Blanks= 1\n"), std::string::npos);
  EXPECT_NE(text.find("Bounding box=(0,0)->(5,10)\n"), std::string::npos);
  // The two flags set above contribute 8 and 16, which is 24 in decimal and 30 in octal, printed
  // with a leading zero.
  EXPECT_NE(text.find("Flags = 24 = 030\n"), std::string::npos);
  EXPECT_NE(text.find("   W_BOL = TRUE\n"), std::string::npos);
  EXPECT_NE(text.find("   W_SEGMENTED = FALSE\n"), std::string::npos);
  EXPECT_NE(text.find("Correct= text\nRejected cblob count = 0\nScript = 0\n"), std::string::npos);
}

} // namespace
} // namespace zorvangel
