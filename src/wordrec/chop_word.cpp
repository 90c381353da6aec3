// Wordrec members (wordrec.h): the word chopping driver.
// The word chopping driver: classifies a word's pieces, chooses which piece
// to cut, cuts it, checks the cut and undoes a bad one, and keeps the
// ratings matrix, the search state and the pain points in step after each
// good cut.
#include <algorithm>
#include <cfloat>
#include <vector>

#include "blamer.h"
#include "blobs.h"
#include "dict.h"
#include "lm_state.h"
#include "pageres.h"
#include "pain_points.h"
#include "seam.h"
#include "tprintf.h"
#include "werd.h"
#include "wordrec.h"

namespace zorvangel {

namespace {

// Chopping inside the search stops at this many pieces.
constexpr int kMaxNumChunks = 64;

// Keep marks: 1 on every point, 2 on each outline's start, so that a failed
// cut can drop every point added since.
void mark_outline_points(TBLOB *blob) {
  for (ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
    EDGEPT *pt = outline->loop;
    do {
      pt->keep_mark = 1;
      pt = pt->next;
    } while (pt != outline->loop);
    // Set after the walk, because the walk gives every point of the ring a 1, the start included.
    outline->loop->keep_mark = 2;
  }
}

// Each outline back to its marked points, starting where it started.
void restore_marked_outlines(TBLOB *blob) {
  for (ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
    EDGEPT *start = outline->loop;
    EDGEPT *first = start;
    // outline->loop may stand on another point after a cut, so the ring is searched for the point
    // marked 2.
    do {
      if (first->keep_mark == 2) {
        break;
      }
      first = first->next;
    } while (first != start);
    if (first->keep_mark != 2) {
      first = start;
    }
    EDGEPT *pt = first->next;
    while (pt != first) {
      // The successor is read first, because the removal takes pt out of the ring.
      EDGEPT *next = pt->next;
      if (pt->keep_mark == 0) {
        remove_edgept(pt);
      }
      pt = next;
    }
    outline->loop = first;
    // A dropped point may have defined an edge of the box, so the box is computed again from the
    // points that remain.
    outline->ComputeBoundingBox();
  }
}

// Some outline's ring has a missing link.
bool has_broken_outline(const TBLOB *blob) {
  for (const ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
    const EDGEPT *pt = outline->loop;
    if (pt == nullptr) {
      return true;
    }
    // The link is tested before each step, since the walk ends by coming back to its start and a
    // gap would lead it to a null point.
    do {
      if (pt->next == nullptr) {
        return true;
      }
      pt = pt->next;
    } while (pt != outline->loop);
  }
  return false;
}

// An end of one of seam's splits is at the position of an end of a split
// of a seam already in the word.
bool shares_split_ends(const std::vector<SEAM *> &seams, const SEAM &seam) {
  for (const SEAM *other : seams) {
    for (int s = 0; s < seam.split_count(); ++s) {
      for (int t = 0; t < other->split_count(); ++t) {
        if (seam.split(s).SharesPosition(other->split(t))) {
          return true;
        }
      }
    }
  }
  return false;
}

// The seam when the cut it made is sound; otherwise the cut is undone, the
// second half leaves the word and null is returned.
SEAM *CheckSeam(int blob_number, TWERD *word, TBLOB *blob, TBLOB *other_blob,
                const std::vector<SEAM *> &seams, SEAM *seam) {
  // The order of the tests matters: boxes and splits are read once the seam and the outlines of
  // both halves are known to exist, and each later group is skipped after a refusal.
  bool refused = seam == nullptr || blob->outlines == nullptr || other_blob->outlines == nullptr;
  if (!refused) {
    TBOX box = blob->bounding_box();
    TBOX other_box = other_blob->bounding_box();
    // If one half's box lies inside the other's, the cut has not produced two neighbouring pieces.
    refused = box.contains(other_box) || other_box.contains(box) || has_broken_outline(other_blob);
  }
  // Each split must belong to both halves, as the cut leaves its edge on either side. A seam
  // without splits passes this test.
  for (int s = 0; !refused && s < seam->split_count(); ++s) {
    refused =
        !seam->split(s).ContainedByBlob(*blob) || !seam->split(s).ContainedByBlob(*other_blob);
  }
  if (!refused) {
    refused = shares_split_ends(seams, *seam) ||
              !seam->PrepareToInsertSeam(seams, word->blobs, blob_number, false);
  }
  if (refused) {
    // Erasing drops the pointer from the word but does not free the blob, so the second half is
    // still there for UndoSeam. Without a seam nothing was cut, and the copy is deleted here
    // instead.
    word->blobs.erase(word->blobs.begin() + blob_number + 1);
    if (seam != nullptr) {
      seam->UndoSeam(blob, other_blob);
      delete seam;
    } else {
      delete other_blob;
    }
    return nullptr;
  }
  return seam;
}

} // namespace

// Fills the ratings matrix, runs the search over it and then settles the word's result. An
// existing matrix is kept, and its cell (0, 0) alone decides whether the pieces still have to be
// classified. The steps after the search need a best choice, so one is made from the ratings if
// the search found none.
void Wordrec::chop_word_main(WERD_RES *word) {
  // A word's blobs are its own: the blobs of earlier words do not return.
  blobs_without_seam_.clear();
  int num_blobs = word->chopped_word->NumBlobs();
  if (word->ratings == nullptr) {
    // A band below one piece would make every cell unreachable.
    word->ratings = new MATRIX(num_blobs, std::max(1, static_cast<int>(wordrec_max_join_chunks)));
  }
  if (word->ratings->get(0, 0) == nullptr) {
    for (int b = 0; b < num_blobs; ++b) {
      BLOB_CHOICE_LIST *choices =
          classify_piece(word->seam_array, static_cast<int16_t>(b), static_cast<int16_t>(b),
                         "Initial:", word->chopped_word, word->blamer_bundle);
      word->ratings->put(b, b, choices);
    }
  } else {
    // Classified beforehand: each choice learns its cell.
    for (int col = 0; col < word->ratings->dimension(); ++col) {
      for (int row = col;
           row < word->ratings->dimension() && row < col + word->ratings->bandwidth(); ++row) {
        // The loop stays inside the band of the matrix: with a bandwidth of 4, column 2 covers
        // rows 2 to 5.
        BLOB_CHOICE_LIST *choices = word->ratings->get(col, row);
        if (choices == nullptr) {
          continue;
        }
        BLOB_CHOICE_IT bc_it(choices);
        for (bc_it.mark_cycle_pt(); !bc_it.cycled_list(); bc_it.forward()) {
          bc_it.data()->set_matrix_cell(col, row);
        }
      }
    }
  }
  // Sized by the number of pieces at the start; improve_by_chopping inserts one more beam entry
  // for each cut.
  BestChoiceBundle bundle(word->ratings->dimension());
  SegSearch(word, &bundle, word->blamer_bundle);
  if (word->best_choice == nullptr) {
    word->FakeWordFromRatings(PERM_TOP_CHOICE);
  }
  word->RebuildBestState();
  // A last word that ends in a hyphen leaves the dictionary's hyphen state as it is, for the word
  // that continues it on the next line. Another last word clears it.
  if (word->word != nullptr && word->word->flag(W_EOL) &&
      !getDict().ends_with_line_hyphen(*word->best_choice)) {
    getDict().reset_hyphen_vars(true);
  }
  if (wordrec_debug_level > 0) {
    tprintf("Final Ratings Matrix:\n");
    word->ratings->print(getDict().getUnicharset());
  }
  word->FilterWordChoices(getDict().stopper_debug_level);
}

// Each round cuts one piece, brings the data kept per piece into line with the new numbering,
// classifies the two halves and updates the search. The rounds end when no piece can be cut, an
// acceptable choice is found, the word has kMaxNumChunks pieces or ShouldStop says so. The first
// round runs without testing the last three.
void Wordrec::improve_by_chopping(float rating_cert_scale, WERD_RES *word,
                                  BestChoiceBundle *best_choice_bundle, BlamerBundle *blamer_bundle,
                                  LMPainPoints *pain_points,
                                  std::vector<SegSearchPending> *pending) {
  do {
    // Built anew each round, because a cut renumbers the pieces after it. The first choice in a
    // diagonal cell stands for its piece, and null marks a piece without choices, which
    // select_blob_to_split takes first.
    std::vector<BLOB_CHOICE *> blob_choices;
    int num_blobs = word->ratings->dimension();
    for (int i = 0; i < num_blobs; ++i) {
      BLOB_CHOICE_LIST *choices = word->ratings->get(i, i);
      if (choices == nullptr || choices->empty()) {
        blob_choices.push_back(nullptr);
      } else {
        BLOB_CHOICE_IT bc_it(choices);
        blob_choices.push_back(bc_it.data());
      }
    }
    unsigned blob_number;
    SEAM *seam =
        improve_one_blob(blob_choices, &best_choice_bundle->fixpt, false, word, &blob_number);
    if (seam == nullptr) {
      break;
    }
    // Must come before the steps below, which use the numbering after the cut. Cutting piece 2 of
    // pieces 0 to 4 gives halves 2 and 3, and the old pieces 3 and 4 become 4 and 5. Beam and
    // pending get an empty entry at 2, so that they keep one entry per piece.
    word->InsertSeam(static_cast<int>(blob_number), seam);
    best_choice_bundle->beam.insert(best_choice_bundle->beam.begin() + blob_number,
                                    std::make_unique<LanguageModelState>());
    // These entries hold piece numbers from before the cut and would now point at the wrong
    // pieces.
    best_choice_bundle->fixpt.clear();
    pain_points->RemapForSplit(static_cast<int>(blob_number));
    pending->insert(pending->begin() + blob_number, SegSearchPending());
    MATRIX_COORD coord(static_cast<int>(blob_number), static_cast<int>(blob_number));
    // The halves are new pieces without ratings, so each diagonal cell is processed before the
    // search nodes are updated.
    ProcessSegSearchPainPoint(0.0f, coord, "Chop1", pending, word, pain_points, blamer_bundle);
    coord.col = coord.row = static_cast<int>(blob_number) + 1;
    ProcessSegSearchPainPoint(0.0f, coord, "Chop2", pending, word, pain_points, blamer_bundle);
    // The update normally starts at the cut piece. With the n-gram model the state of the whole
    // word is reset, so it has to start again from piece 0.
    if (language_model_->language_model_ngram_on) {
      ResetNGramSearch(word, best_choice_bundle, pending);
      blob_number = 0;
    }
    UpdateSegSearchNodes(rating_cert_scale, static_cast<int>(blob_number), pending, word,
                         pain_points, best_choice_bundle, blamer_bundle);
  } while (!language_model_->AcceptableChoiceFound() &&
           word->ratings->dimension() < kMaxNumChunks && !ShouldStop(word_stop_test));

  // Blame is laid here just when none has been recorded so far and the best choice is still wrong.
  if (word->blamer_bundle != nullptr &&
      word->blamer_bundle->incorrect_result_reason() == BLAME_CORRECT &&
      !word->blamer_bundle->ChoiceIsCorrect(word->best_choice)) {
    // Dictionary, user-pattern and compound words.
    bool valid_permuter = word->best_choice != nullptr &&
                          word->best_choice->permuter() >= PERM_USER_PATTERN &&
                          word->best_choice->permuter() <= PERM_COMPOUND;
    word->blamer_bundle->BlameClassifierOrLangModel(word, getDict().getUnicharset(), valid_permuter,
                                                    wordrec_debug_blamer);
  }
}

// Tries pieces until one yields a sound cut. It ends because a suggestion from fixpt is used once
// and the list then cleared, while each failed choice by rating lowers the ceiling. When no
// candidate is left, blob_number holds -1 converted to unsigned, so the caller must look at the
// returned seam first.
SEAM *Wordrec::improve_one_blob(const std::vector<BLOB_CHOICE *> &blob_choices,
                                std::vector<DANGERR_INFO> *fixpt, bool italic_blob, WERD_RES *word,
                                unsigned *blob_number) {
  float rating_ceiling = FLT_MAX;
  while (true) {
    int blob = select_blob_to_split_from_fixpt(fixpt);
    if (chop_debug) {
      tprintf("blob_number from fixpt = %d\n", blob);
    }
    bool split_point_from_dict = blob != -1;
    // fixpt may be null, but then the selection has returned -1 and this branch is not taken.
    if (split_point_from_dict) {
      fixpt->clear();
    } else {
      blob = select_blob_to_split(blob_choices, rating_ceiling);
    }
    if (chop_debug) {
      tprintf("blob_number = %d\n", blob);
    }
    *blob_number = static_cast<unsigned>(blob);
    if (blob == -1) {
      return nullptr;
    }
    SEAM *seam = chop_numbered_blob(word->chopped_word, blob, italic_blob, word->seam_array);
    if (seam != nullptr) {
      return seam;
    }
    // An unclassified piece has no rating to lower the ceiling with, and the selection would
    // return the same piece again, so the search for a cut ends here.
    if (blob_choices[blob] == nullptr) {
      return nullptr;
    }
    if (!split_point_from_dict) {
      // Only pieces rated strictly better than the one that would not cut.
      rating_ceiling = blob_choices[blob]->rating();
    }
  }
}

// Accepts a dangerous n-gram entry that spans exactly two neighbouring pieces and returns the
// first of them: begin 3 and end 4 give 3, while begin 3 and end 5 are passed over. A null list
// gives -1, as does one without such an entry.
int Wordrec::select_blob_to_split_from_fixpt(std::vector<DANGERR_INFO> *fixpt) {
  if (fixpt == nullptr) {
    return -1;
  }
  for (const DANGERR_INFO &danger : *fixpt) {
    if (danger.end_blob == danger.begin_blob + 1 && danger.dangerous && danger.is_ngram) {
      return danger.begin_blob;
    }
  }
  return -1;
}

// A higher rating is worse. With ratings 4, 12 and 9, all with certainties under the threshold,
// the first call returns piece 1. If that cannot be cut, the ceiling of 12 leads to piece 2, then
// the ceiling of 9 to piece 0, and after that to -1. Of equal ratings the first one wins.
int Wordrec::select_blob_to_split(const std::vector<BLOB_CHOICE *> &blob_choices,
                                  float rating_ceiling) {
  if (chop_debug) {
    if (rating_ceiling < FLT_MAX) {
      tprintf("rating_ceiling = %8.4f\n", rating_ceiling);
    } else {
      tprintf("rating_ceiling = No Limit\n");
    }
  }
  int worst_index = -1;
  float worst = 0.0f;
  for (size_t x = 0; x < blob_choices.size(); ++x) {
    const BLOB_CHOICE *choice = blob_choices[x];
    if (choice == nullptr) {
      return static_cast<int>(x); // an unclassified piece is cut first
    }
    // The test of worst_index lets the first candidate in even when its rating is 0, which would
    // not beat the initial worst.
    if (choice->rating() < rating_ceiling && choice->certainty() < zorvedit_certainty_threshold &&
        (worst_index < 0 || choice->rating() > worst)) {
      worst_index = static_cast<int>(x);
      worst = choice->rating();
    }
  }
  return worst_index;
}

SEAM *Wordrec::chop_numbered_blob(TWERD *word, int32_t blob_number, bool italic_blob,
                                  const std::vector<SEAM *> &seams) {
  return attempt_blob_chop(word, word->blobs[blob_number], blob_number, italic_blob, seams);
}

// On success blob keeps one half, the other stands right after it in the word, and the caller gets
// a seam that is not yet in the word's seam array. On failure the word has its former number of
// blobs and null is returned.
SEAM *Wordrec::attempt_blob_chop(TWERD *word, TBLOB *blob, int32_t blob_number, bool italic_blob,
                                 const std::vector<SEAM *> &seams) {
  // The marks must be set before a seam is looked for, so that points added from here on can be
  // told from the old ones.
  if (repair_unchopped_blobs) {
    mark_outline_points(blob);
  }
  TBLOB *other_blob = TBLOB::ShallowCopy(*blob);
  // The second half enters the word before the cut is checked, because CheckSeam erases position
  // blob_number + 1 when it refuses.
  word->blobs.insert(word->blobs.begin() + blob_number + 1, other_blob);
  SEAM *seam = nullptr;
  TPOINT location;
  if (prioritize_division && divisible_blob(blob, italic_blob, &location)) {
    // A division seam has priority 0, so ComputeStats does not count it as a bad character edge in
    // fixed-pitch text, as it does a seam of positive priority.
    seam = new SEAM(0.0f, location);
  } else {
    seam = pick_good_seam(blob);
  }
  if (chop_debug) {
    if (seam != nullptr) {
      seam->Print("Good seam picked=");
    } else {
      tprintf("\n** no seam picked *** \n");
    }
  }
  if (seam != nullptr) {
    seam->ApplySeam(italic_blob, blob, other_blob);
  }
  seam = CheckSeam(blob_number, word, blob, other_blob, seams, seam);
  if (seam == nullptr) {
    if (repair_unchopped_blobs) {
      restore_marked_outlines(blob);
    }
    // Second attempt, by division, after the picked seam failed. CheckSeam has already disposed of
    // the first copy, so a fresh one is made from the restored blob. With prioritize_division set,
    // division has had its turn above and is not repeated.
    if (allow_blob_division && !prioritize_division &&
        divisible_blob(blob, italic_blob, &location)) {
      other_blob = TBLOB::ShallowCopy(*blob);
      word->blobs.insert(word->blobs.begin() + blob_number + 1, other_blob);
      seam = new SEAM(0.0f, location);
      seam->ApplySeam(italic_blob, blob, other_blob);
      seam = CheckSeam(blob_number, word, blob, other_blob, seams, seam);
    }
  }
  if (seam != nullptr) {
    // An accepted cut is not cut again.
    for (int s = 0; s < seam->split_count(); ++s) {
      seam->split(s).point1->chop_mark = 1;
      seam->split(s).point2->chop_mark = 1;
    }
  }
  return seam;
}

// Goes through the pieces from the left and returns the first sound cut, with its piece in
// blob_number. A piece whose cut fails is passed over and the loop moves on to the next.
SEAM *Wordrec::chop_overlapping_blob(const std::vector<TBOX> &boxes, bool italic_blob,
                                     WERD_RES *word_res, unsigned *blob_number) {
  TWERD *word = word_res->chopped_word;
  for (*blob_number = 0; *blob_number < word->NumBlobs(); ++*blob_number) {
    TBLOB *blob = word->blobs[*blob_number];
    TBOX box = blob->bounding_box();
    TPOINT topleft(box.left(), box.top());
    TPOINT botright(box.right(), box.bottom());
    TPOINT original_topleft;
    TPOINT original_botright;
    // The corners are taken back through the word's normalisation, because the given boxes are
    // compared in the original coordinates.
    word_res->denorm.DenormTransform(nullptr, topleft, &original_topleft);
    word_res->denorm.DenormTransform(nullptr, botright, &original_botright);
    TBOX original_box(original_topleft.x, original_botright.y, original_botright.x,
                      original_topleft.y);
    bool almost_equal_box = false;
    int num_overlap = 0;
    int32_t area = original_box.area();
    for (const TBOX &b : boxes) {
      // The share is measured against the piece's own area, and a piece of zero area gets 0
      // instead of a division by zero. For a piece of 40 by 20, an overlap of 100 is exactly 0.125
      // and does not count, while 101 does.
      double fraction =
          area > 0 ? static_cast<double>(original_box.intersection(b).area()) / area : 0.0;
      if (fraction > 0.125) {
        ++num_overlap;
      }
      if (original_box.almost_equal(b, 3)) {
        almost_equal_box = true;
      }
    }
    TPOINT location;
    // A piece is tried if it can be divided, or if it covers parts of two or more boxes without
    // nearly matching one of them.
    if (divisible_blob(blob, italic_blob, &location) || (!almost_equal_box && num_overlap > 1)) {
      SEAM *seam = attempt_blob_chop(word, blob, static_cast<int32_t>(*blob_number), italic_blob,
                                     word_res->seam_array);
      if (seam != nullptr) {
        return seam;
      }
    }
  }
  *blob_number = static_cast<unsigned>(-1);
  return nullptr;
}

// Makes a single cut and leaves the matrix and the seam array to the caller. The ratings path
// passes no fixpt list, so there the piece is chosen by rating alone. Both paths treat the blob as
// italic.
SEAM *Wordrec::chop_one_blob(const std::vector<TBOX> &boxes,
                             const std::vector<BLOB_CHOICE *> &blob_choices, WERD_RES *word_res,
                             unsigned *blob_number) {
  if (prioritize_division) {
    return chop_overlapping_blob(boxes, true, word_res, blob_number);
  }
  return improve_one_blob(blob_choices, nullptr, true, word_res, blob_number);
}

} // namespace zorvangel
