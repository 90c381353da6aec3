// The records of the Viterbi search: path consistency's x-height part,
// path entries, their states and the per-word bundle.
#include "lm_state.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "language_model.h"

namespace zorvangel {
namespace {

// The shift comes first because it is what the tests vary most; the BLOB_CHOICE constructor takes
// it after the two x-heights. With the default range of 0 to FLT_MAX a character puts no limit on
// the x-height.
BLOB_CHOICE Choice(float yshift, float min_xheight = 0.0f, float max_xheight = FLT_MAX,
                   float rating = 1.0f, float certainty = -1.0f) {
  return BLOB_CHOICE(3, rating, certainty, 0, min_xheight, max_xheight, yshift, CLASSIFIER_STATIC);
}

// Verdicts of paths by the script positions (y shifts) of their
// characters, with the x-height ranges each character allows.
TEST(XHeightConsistency, VerdictsByPositionsAndRanges) {
  struct Step {
    float yshift;
    float min_xheight;
    float max_xheight;
    bool punctuation;
  };
  // The changes field is checked besides the verdict because the two can differ: ranges that do
  // not meet are inconsistent with 0 changes.
  struct Case {
    const char *what;
    std::vector<Step> steps;
    XHeightConsistencyEnum verdict;
    int changes;
  };
  // A first character adds no change, whatever its position. Later ones add the distance moved:
  // normal to superscript gives 1, superscript to subscript gives 2. Ranges of 100-120 and 130-140
  // fail because 130 lies above 120, so no x-height suits both. The tiny superscript, at most 30
  // high against a body of at least 100, reaches a ratio of 0.3 at best.
  const Case cases[] = {
      {"normal first", {{0, 0, 300, false}}, XH_GOOD, 0},
      {"superscript first", {{2.0f, 0, 300, false}}, XH_SUBNORMAL, 0},
      {"shift 1.0 is normal", {{0, 0, 300, false}, {1.0f, 0, 300, false}}, XH_GOOD, 0},
      {"shift 1.01 is superscript", {{0, 10, 300, false}, {1.01f, 0, 300, false}}, XH_SUBNORMAL, 1},
      {"shift -1.0 is normal", {{0, 0, 300, false}, {-1.0f, 0, 300, false}}, XH_GOOD, 0},
      {"super then sub", {{2.0f, 0, 300, false}, {-2.0f, 0, 300, false}}, XH_INCONSISTENT, 2},
      {"ranges that do not meet", {{0, 100, 120, false}, {0, 130, 140, false}}, XH_INCONSISTENT, 0},
      {"punctuation superscripts", {{0, 0, 300, false}, {2.0f, 0, 300, true}}, XH_INCONSISTENT, 1},
      {"a tiny superscript", {{0, 100, 300, false}, {2.0f, 0, 30, false}}, XH_INCONSISTENT, 1},
      // With no lower bound on the body the size ratio is not judged.
      {"ratio skipped", {{0, 0, 300, false}, {2.0f, 0, 30, false}}, XH_SUBNORMAL, 1},
  };
  for (const Case &c : cases) {
    LMConsistencyInfo info(nullptr);
    for (const Step &step : c.steps) {
      BLOB_CHOICE b = Choice(step.yshift, step.min_xheight, step.max_xheight);
      // Each step starts from a copy of the record so far, as a child path does from its parent,
      // so the verdict builds up in the order of the steps.
      LMConsistencyInfo next(&info);
      next.ComputeXheightConsistency(&b, step.punctuation);
      info = next;
    }
    EXPECT_EQ(info.xheight_verdict, c.verdict) << c.what;
    EXPECT_EQ(info.position_changes, c.changes) << c.what;
  }
}

TEST(XHeightConsistency, OnceInconsistentNothingChanges) {
  LMConsistencyInfo info(nullptr);
  BLOB_CHOICE sup = Choice(2.0f);
  BLOB_CHOICE sub = Choice(-2.0f, 40.0f, 50.0f);
  info.ComputeXheightConsistency(&sup, false);
  // Going from superscript straight to subscript is what makes the path inconsistent here, as in
  // the table above.
  info.ComputeXheightConsistency(&sub, false);
  ASSERT_EQ(info.xheight_verdict, XH_INCONSISTENT);
  // A copy by value, so that the checks below compare with the state before the extra character.
  LMConsistencyInfo before = info;
  // This character differs from the subscript in position and in range (10-20 against 40-50), so
  // an update that slipped through would show in the fields below.
  BLOB_CHOICE normal = Choice(0.0f, 10.0f, 20.0f);
  info.ComputeXheightConsistency(&normal, true);
  EXPECT_EQ(info.position_count[1], before.position_count[1]);
  EXPECT_EQ(info.xheight_min[1], before.xheight_min[1]);
  EXPECT_EQ(info.last_position, before.last_position);
  // Left unset on purpose: NormalXHeightRange must write both. For an inconsistent path it gives
  // the widest range, 0 to 32767, and not one narrowed by the characters seen.
  float low;
  float high;
  info.NormalXHeightRange(&low, &high);
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 32767.0f);
}

TEST(LMConsistencyInfo, FreshRecordAndDerivedCounts) {
  LMConsistencyInfo info(nullptr);
  EXPECT_EQ(info.punc_edge, NO_EDGE);
  // -1 stands for no position yet, which is how a first character can avoid counting as a change.
  EXPECT_EQ(info.last_position, -1);
  EXPECT_EQ(info.xheight_max[2], 256.0f);
  EXPECT_TRUE(info.IsConsistent());

  info.punc_count = 2;
  EXPECT_EQ(info.NumBadPunc(), 0); // only counted when the pattern failed
  info.punc_invalid = true;
  // The counts are uneven so that each derived number has one source: 1 lower against 4
  // non-initial upper gives 1 bad case, not 4. The bad character types are 2 punctuation marks, 1
  // other and 1 for the lone digit among 3 letters.
  info.alpha_count = 3;
  info.digit_count = 1;
  info.other_count = 1;
  info.lower_count = 1;
  info.non_initial_upper_count = 4;
  EXPECT_EQ(info.NumBadPunc(), 2);
  EXPECT_EQ(info.NumBadCase(), 1);
  EXPECT_EQ(info.NumBadCharType(), 2 + 1 + 1);
  EXPECT_FALSE(info.IsConsistent());
  // Copying through the pointer must carry punc_invalid as well as the counts; without it the 2
  // punctuation marks would drop out and the sum would be 2.
  LMConsistencyInfo copy(&info);
  EXPECT_EQ(copy.NumBadCharType(), 4);
}

// The parent holds the worse certainty and the adapted choice, so the child can pass only by
// taking both over: min(-3, -1) is -3, and the ratings add up to 2.0 + 1.5 = 3.5.
TEST(ViterbiStateEntry, SumsAlongThePathAndPrints) {
  BLOB_CHOICE first(5, 2.0f, -3.0f, 0, 0, FLT_MAX, 0, CLASSIFIER_ADAPTED);
  BLOB_CHOICE second(6, 1.5f, -1.0f, 0, 0, FLT_MAX, 0, CLASSIFIER_STATIC);
  LMConsistencyInfo fresh(nullptr);
  AssociateStats stats;
  auto *parent = new ViterbiStateEntry(nullptr, &first, 0.0f, 4.0f, fresh, stats, kTopRatingFlag,
                                       nullptr, nullptr, "c");
  auto *entry =
      new ViterbiStateEntry(parent, &second, 7.25f, 2.0f, fresh, stats, 0,
                            new LMDawgInfo(DawgPositionVector(), PERM_SYSTEM_DICT), nullptr, "a");
  EXPECT_EQ(entry->length, 2);
  EXPECT_EQ(entry->ratings_sum, 3.5f);
  EXPECT_EQ(entry->min_certainty, -3.0f);
  EXPECT_EQ(entry->adapted_count, 1);
  EXPECT_EQ(entry->outline_length_sum, 6.0f);
  ASSERT_NE(entry->path_text, nullptr);
  EXPECT_EQ(*entry->path_text, "ca");

  testing::internal::CaptureStderr();
  entry->Print("Test");
  // Flags of 0 are left out of the text, and the permuter appears because this entry has a
  // dictionary record. The plain entry below shows the reverse.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Test ViterbiStateEntry(NEW) str=ca with ratings_sum=3.5000 length=2 "
            "cost=7.250000 permuter=8 XH_GOOD\n");

  // Without a text there is no path text and no " str=" part.
  auto *plain = new ViterbiStateEntry(nullptr, &second, 1.0f, 1.0f, fresh, stats, 0x3, nullptr,
                                      nullptr, nullptr);
  // A new entry starts as changed; clearing the mark removes "(NEW)" from the print.
  plain->changed = false;
  EXPECT_EQ(plain->path_text, nullptr);
  testing::internal::CaptureStderr();
  plain->Print("P");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "P ViterbiStateEntry with ratings_sum=1.5000 length=1 cost=1.000000 "
            "top_choice_flags=0x3 XH_GOOD\n");
  delete plain;
  // The child goes before the parent it was built on.
  delete entry;
  delete parent;
}

TEST(ViterbiStateEntry, PrunableUnlessTopOrAStrongDictionary) {
  BLOB_CHOICE b = Choice(0.0f);
  LMConsistencyInfo fresh(nullptr);
  AssociateStats stats;
  struct Case {
    int permuter; // -1: no dictionary record
    TopChoiceFlags flags;
    bool prunable;
  };
  // Either protection is enough: a top choice flag without a dictionary record, or a system, user
  // or frequent word permuter without a flag. Number and compound permuters do not protect a path.
  const Case cases[] = {
      {-1, 0, true},
      {-1, kTopLowerFlag, false},
      {PERM_NUMBER, 0, true},
      {PERM_COMPOUND, 0, true},
      {PERM_SYSTEM_DICT, 0, false},
      {PERM_USER_DICT, 0, false},
      {PERM_FREQ_DICT, 0, false},
  };
  for (const Case &c : cases) {
    LMDawgInfo *dawg = c.permuter < 0 ? nullptr
                                      : new LMDawgInfo(DawgPositionVector(),
                                                       static_cast<PermuterType>(c.permuter));
    ViterbiStateEntry entry(nullptr, &b, 0.0f, 1.0f, fresh, stats, c.flags, dawg, nullptr, nullptr);
    // The unary plus promotes the flags to int, so a failure shows them as a number even if their
    // type is as small as a character.
    EXPECT_EQ(LanguageModel::PrunablePath(entry), c.prunable) << c.permuter << " " << +c.flags;
  }
}

TEST(LanguageModelState, ClearAndPrint) {
  LanguageModelState state;
  // Set by hand while the list stays empty: Print reports these stored fields and does not count
  // the entries, hence tot_len=3 with nothing listed.
  state.viterbi_state_entries_length = 3;
  state.viterbi_state_entries_prunable_length = 2;
  state.viterbi_state_entries_prunable_max_cost = 5.0f;
  testing::internal::CaptureStderr();
  state.Print("Empty");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Empty VSEs (max_cost=5 prn_len=2 tot_len=3):\n");
  state.Clear();
  EXPECT_EQ(state.viterbi_state_entries_length, 0);
  EXPECT_EQ(state.viterbi_state_entries_prunable_length, 0);
  // FLT_MAX rather than 0, so that after a clear no finite cost exceeds the limit.
  EXPECT_EQ(state.viterbi_state_entries_prunable_max_cost, FLT_MAX);

  BLOB_CHOICE b = Choice(0.0f);
  LMConsistencyInfo fresh(nullptr);
  AssociateStats stats;
  state.viterbi_state_entries.clear();
  ViterbiStateEntry_IT it(&state.viterbi_state_entries);
  it.add_to_end(
      new ViterbiStateEntry(nullptr, &b, 1.0f, 1.0f, fresh, stats, 0, nullptr, nullptr, nullptr));
  testing::internal::CaptureStderr();
  state.Print("One");
  std::string printed = testing::internal::GetCapturedStderr();
  // Each entry starts on a new line after the header. The search covers just the start of the
  // entry's text, since its full form is checked in the test of ViterbiStateEntry.
  EXPECT_NE(printed.find("\n ViterbiStateEntry(NEW) with ratings_sum=1.0000"), std::string::npos)
      << printed;
  state.Clear();
  EXPECT_TRUE(state.viterbi_state_entries.empty());
}

TEST(BestChoiceBundle, OneEmptyStatePerChunk) {
  BestChoiceBundle bundle(4);
  ASSERT_EQ(bundle.beam.size(), 4u);
  // The beam holds pointers, so the loop also shows that each of the 4 states has been allocated,
  // not merely that the vector has 4 slots.
  for (auto &state : bundle.beam) {
    EXPECT_TRUE(state->viterbi_state_entries.empty());
  }
  EXPECT_EQ(bundle.best_entry, nullptr);
  EXPECT_FALSE(bundle.improved);
}

} // namespace
} // namespace zorvangel
