/*
 * Checks the parameters that a Textord registers with its engine, and the clean-up that reduces a
 * page result to a single row. The clean-up tests build a page of two one-word rows, give the
 * words chosen certainties, run the clean-up under a numbered mode and then count the words that
 * are left.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../ccstruct/block_fixtures.h"
#include "../textord_fixture.h"
#include "pageres.h"
#include "unicharset.h"

namespace zorvangel {

// The fixed underlying type makes it valid to cast an arbitrary int to this enum, so the tests can
// pass modes by number.
enum PageSegMode : int {};

namespace {

using testing_blocks::MakeFlatRow;
using testing_blocks::MakeWord;
using testing_textord::TestTextord;

TEST(TextordParams, EightyThreeMemberParametersInTheEngineRegistry) {
  CCStruct engine;
  // The engine may hold parameters of its own, so the test compares the totals before and after
  // construction.
  size_t before = engine.params()->bool_params.size() + engine.params()->int_params.size() +
                  engine.params()->double_params.size();
  // Placement new needs a buffer aligned for Textord, which a plain byte array would not
  // guarantee.
  alignas(Textord) static unsigned char storage[sizeof(Textord)];
  Textord *textord = new (storage) Textord(&engine);
  const ParamsVectors *p = engine.params();
  size_t after = p->bool_params.size() + p->int_params.size() + p->double_params.size();
  // The total covers bool, int and double parameters; adding or removing a member parameter of
  // these kinds changes it.
  EXPECT_EQ(after - before, 83u);
  EXPECT_FALSE(textord->cjk_fixed_pitch());
  EXPECT_EQ(textord->page_top_right(), ICOORD(0, 0));
  EXPECT_EQ(textord->textord_max_noise_size, 7);
  // Exact comparison works because 1/64 is a power of two and has an exact binary form.
  EXPECT_EQ(textord->textord_noise_hfract, 1.0 / 64);
  EXPECT_STREQ(textord->tosp_old_to_method.info_str(), "Space stats use prechopping?");
}

// A page of two rows of one word each, recognised with the given
// certainties.
struct TwoRowPage {
  // Members are destroyed in reverse order, so page_res goes before the blocks and the character
  // set it was built on.
  BLOCK_LIST blocks;
  UNICHARSET unicharset;
  WERD_CHOICE *prev = nullptr;
  std::unique_ptr<PAGE_RES> page_res;
  explicit TwoRowPage(float upper, float lower) {
    auto *block = new BLOCK("", true, 0, 0, 0, 0, 200, 100);
    BLOCK_IT(&blocks).add_to_end(block);
    ROW_IT rows(block->row_list());
    ROW *up = MakeFlatRow(60, 20);
    WERD_IT(up->word_list()).add_to_end(MakeWord({TBOX(10, 60, 30, 80)}));
    ROW *low = MakeFlatRow(20, 20);
    WERD_IT(low->word_list()).add_to_end(MakeWord({TBOX(10, 20, 30, 40)}));
    // The upper row goes in first, so the walk below meets it first and gives it certainties[0].
    rows.add_to_end(up);
    rows.add_to_end(low);
    page_res = std::make_unique<PAGE_RES>(false, &blocks, &prev);
    PAGE_RES_IT it(page_res.get());
    float certainties[2] = {upper, lower};
    int i = 0;
    for (it.restart_page(); it.word() != nullptr; it.forward(), ++i) {
      auto *choice = new WERD_CHOICE(&unicharset);
      choice->set_certainty(certainties[i]);
      // The list and best_choice refer to the same object; FirstCertainty reads it through the
      // pointer.
      WERD_CHOICE_IT(&it.word()->best_choices).add_to_end(choice);
      it.word()->best_choice = choice;
    }
  }
  int Words() {
    int count = 0;
    PAGE_RES_IT it(page_res.get());
    for (it.restart_page(); it.word() != nullptr; it.forward())
      ++count;
    return count;
  }
  float FirstCertainty() {
    // Relies on a new iterator already standing on the first word, so the page must still have
    // one.
    PAGE_RES_IT it(page_res.get());
    return it.word()->best_choice->certainty();
  }
};

TEST(CleanupSingleRowResult, KeepsTheBestRowAndTheFirstOnTies) {
  {
    // -2 is the better certainty, so the lower row should survive although it comes second.
    TwoRowPage page(-5.0f, -2.0f);
    TestTextord().CleanupSingleRowResult(static_cast<PageSegMode>(7), page.page_res.get());
    EXPECT_EQ(page.Words(), 1);
    EXPECT_FLOAT_EQ(page.FirstCertainty(), -2.0f);
  }
  {
    TwoRowPage page(-3.0f, -3.0f);
    TestTextord().CleanupSingleRowResult(static_cast<PageSegMode>(13), page.page_res.get());
    EXPECT_EQ(page.Words(), 1);
    EXPECT_FLOAT_EQ(page.FirstCertainty(), -3.0f);
  }
  // These modes allow several rows, so both words must remain whatever their certainties.
  for (int mode : {1, 3, 6, 11, 12}) {
    TwoRowPage page(-5.0f, -2.0f);
    TestTextord().CleanupSingleRowResult(static_cast<PageSegMode>(mode), page.page_res.get());
    EXPECT_EQ(page.Words(), 2) << mode;
  }
}

} // namespace
} // namespace zorvangel
