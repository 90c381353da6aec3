// A word recognised end to end through the classifier: static templates
// built along a square and a ring, and cc_recog over a word of the two.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../classify/matching_fixtures.h"
#include "../dict/dict_fixtures.h"
#include "pageres.h"
#include "wordrec.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

TEST(MatcherWordTest, CcRecogReadsAWordThroughTheClassifier) {
  HeldBlob square = RectBlob(100, 0, 160, 60);
  HeldBlob ring = RingBlob(100, 0, 60, 16);
  StaticData data =
      MakeStaticData({"a", "b", "c"}, {{"a", square.blob.get()}, {"b", ring.blob.get()}});
  Wordrec wordrec;
  TFile fp;
  fp.Open(data.unicharset.data(), data.unicharset.size());
  ASSERT_TRUE(wordrec.unicharset.load_from_file(&fp, false));
  wordrec.language = "tst";
  wordrec.data_path_prefix = "tst.";
  ZorvdataManager mgr;
  MakeContainer(
      &mgr, "tst.traineddata",
      {{ZORV_UNICHARSET, data.unicharset},
       {ZORV_INTTEMP, data.inttemp},
       {ZORV_PFFMTABLE, std::vector<char>(data.pffmtable.begin(), data.pffmtable.end())},
       {ZORV_NORMPROTO, std::vector<char>(data.normproto.begin(), data.normproto.end())}});
  testing::internal::CaptureStderr();
  bool loaded = wordrec.program_editup("", &mgr, nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded) << err;

  // The ring again, beside the square: "ab".
  HeldBlob second = RingBlob(200, 0, 60, 16);
  auto word = std::make_unique<WERD_RES>();
  word->chopped_word = new TWERD;
  word->chopped_word->blobs = {square.blob.release(), second.blob.release()};
  word->uch_set = &wordrec.unicharset;
  word->x_height = 60.0f;
  word->SetupBasicsFromChoppedWord(wordrec.unicharset);
  wordrec.cc_recog(word.get());
  ASSERT_NE(nullptr, word->best_choice);
  EXPECT_EQ("ab", word->best_choice->text_string());
  EXPECT_EQ((std::vector<int>{1, 1}), word->best_state);
  // Each piece's cell holds the classifier's static answers, stamped with
  // the cell.
  for (int i = 0; i < 2; ++i) {
    BLOB_CHOICE_IT it(word->ratings->get(i, i));
    ASSERT_FALSE(it.empty());
    EXPECT_EQ(CLASSIFIER_STATIC, it.data()->classifier());
    EXPECT_EQ(i, it.data()->matrix_cell().col);
    EXPECT_EQ(i, it.data()->matrix_cell().row);
  }
  wordrec.end_recog();
}

} // namespace
} // namespace zorvangel
