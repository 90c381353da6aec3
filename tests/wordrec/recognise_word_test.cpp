// Whole words on the legacy route with a scripted classifier: touching
// characters are chopped, broken ones joined.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "blamer.h"
#include "pageres.h"
#include "scripted_wordrec.h"

namespace zorvangel {
namespace {

using RecogniseWordTest = ScriptedWordrecTest;

std::string Text(const WERD_RES &word) {
  return word.best_choice != nullptr ? word.best_choice->text_string() : "(none)";
}

TEST_F(RecogniseWordTest, TouchingCharactersAreChoppedIntoTheWord) {
  // "of" as one blob: two 60-unit squares bridged at mid height.
  std::unique_ptr<WERD_RES> word = MakeWord({PolyBlob({Dumbbell(0, 60, 6, 10)})});
  wordrec_.Answer(0, 126, {{"m", 8.0f, -6.0f}});
  wordrec_.Answer(0, 60, {{"o", 1.0f, -0.5f}});
  // The cut runs down the left end of the bridge.
  wordrec_.Answer(60, 126, {{"f", 1.0f, -0.5f}});
  wordrec_.cc_recog(word.get());
  EXPECT_EQ("of", Text(*word));
  ASSERT_EQ(2u, word->chopped_word->NumBlobs());
  EXPECT_EQ(1u, word->seam_array.size());
  EXPECT_EQ(2, word->ratings->dimension());
  EXPECT_EQ((std::vector<int>{1, 1}), word->best_state);
  std::vector<std::string> descriptions;
  for (const auto &call : wordrec_.calls) {
    descriptions.push_back(call.description);
  }
  EXPECT_EQ((std::vector<std::string>{"Initial:", "Chop1", "Chop2"}), descriptions);
}

TEST_F(RecogniseWordTest, BrokenCharacterIsJoinedByAPainPoint) {
  // The "o" of "of" in two halves with a small gap, then an "f".
  std::unique_ptr<WERD_RES> word = BrokenOf();
  wordrec_.cc_recog(word.get());
  EXPECT_EQ("of", Text(*word));
  EXPECT_EQ(3u, word->chopped_word->NumBlobs());
  EXPECT_EQ((std::vector<int>{2, 1}), word->best_state);
  ASSERT_NE(nullptr, word->ratings->get(0, 1));
  EXPECT_FALSE(word->ratings->get(0, 1)->empty());
}

} // namespace
} // namespace zorvangel
