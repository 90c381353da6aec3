// The truth of a box-file word as a choice.
#include "applybox.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tiny_language.h"
#include "word_factory.h"

namespace zorvangel {
namespace {

TEST(TruthChoiceTest, FirstTokenOfEachEntryWithItsBlobCount) {
  UNICHARSET set = TinyCharset();
  WordFactory factory;
  WERD_RES res(factory.Word({TBOX(0, 0, 10, 10)}));
  res.uch_set = &set;
  // Character mode (the whole box line), word mode, blanks round a token,
  // an unknown character and an unlabelled piece.
  res.correct_text = {"a 0 0 10 10 0", "b", "  c  ", "z", ""};
  res.best_state = {1, 2, 1, 3, 2};
  std::unique_ptr<WERD_CHOICE> choice(TruthChoice(res, set));
  ASSERT_EQ(5u, choice->length());
  const std::vector<UNICHAR_ID> ids = {set.unichar_to_id("a"), set.unichar_to_id("b"),
                                       set.unichar_to_id("c"), INVALID_UNICHAR_ID,
                                       INVALID_UNICHAR_ID};
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_EQ(ids[i], choice->unichar_id(i)) << i;
    EXPECT_EQ(res.best_state[i], choice->state(i)) << i;
  }
  EXPECT_FLOAT_EQ(0.0f, choice->rating());
  EXPECT_FLOAT_EQ(0.0f, choice->certainty());
  EXPECT_EQ(PERM_NONE, choice->permuter());
}

} // namespace
} // namespace zorvangel
