// Wordrec members (wordrec.h): the recognition entry points.
// The word recogniser's recognition entry points: one word on the legacy
// route, one blob, and one run of joined pieces.
#include <memory>

#include "blamer.h"
#include "blobs.h"
#include "dict.h"
#include "pageres.h"
#include "seam.h"
#include "werd.h"
#include "wordrec.h"

namespace zorvangel {

void Wordrec::cc_recog(WERD_RES *word) {
  getDict().reset_hyphen_vars(word->word != nullptr && word->word->flag(W_EOL));
  chop_word_main(word);
  word->DebugWordChoices(getDict().stopper_debug_level > 0, getDict().word_to_debug.c_str());
  ASSERT_HOST(word->StatesAllValid());
}

BLOB_CHOICE_LIST *Wordrec::call_matcher(TBLOB *blob) {
  // The classifier wants an upright blob; most are upright already.
  const std::unique_ptr<TBLOB> rotated_blob(blob->ClassifyNormalizeIfNeeded());
  auto *ratings = new BLOB_CHOICE_LIST;
  AdaptiveClassifier(rotated_blob != nullptr ? rotated_blob.get() : blob, ratings);
  return ratings;
}

BLOB_CHOICE_LIST *Wordrec::classify_blob(TBLOB *blob, const char * /*description*/, int /*color*/,
                                         BlamerBundle *blamer_bundle) {
  BLOB_CHOICE_LIST *choices = call_matcher(blob);
  if (blamer_bundle != nullptr) {
    blamer_bundle->BlameClassifier(getDict().getUnicharset(), blob->bounding_box(), *choices,
                                   wordrec_debug_blamer);
  }
  return choices;
}

BLOB_CHOICE_LIST *Wordrec::classify_piece(const std::vector<SEAM *> &seams, int16_t start,
                                          int16_t end, const char *description, TWERD *word,
                                          BlamerBundle *blamer_bundle) {
  if (end > start) {
    SEAM::JoinPieces(seams, word->blobs, start, end);
  }
  const int kWhite = 1; // the display colour; it does not change the result
  BLOB_CHOICE_LIST *choices = classify_blob(word->blobs[start], description, kWhite, blamer_bundle);
  BLOB_CHOICE_IT it(choices);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->set_matrix_cell(start, end);
  }
  if (end > start) {
    SEAM::BreakPieces(seams, word->blobs, start, end);
  }
  return choices;
}

} // namespace zorvangel
