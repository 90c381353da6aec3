// Zorvangel members (zorvangelclass.h): box application.
// Rebuilding a page's words to the characters, words or lines of its box
// file: each kept word ends with its pieces grouped into characters, one
// truth text per character and a box per character.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boxread.h"
#include "boxword.h"
#include "choices.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "statistc.h"
#include "stepblob.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// A piece's choice before any classification: only its rating, which
// steers the chopper to the piece to cut next.
BLOB_CHOICE *PieceChoice(UNICHAR_ID id, float rating, float certainty) {
  return new BLOB_CHOICE(id, rating, certainty, -1, 0.0f, 0.0f, 0.0f, CLASSIFIER_FAKE);
}

// The closest box before or after index i with a non-zero area; boxes of
// zero width or height take no part in the miss metrics.
const TBOX *NeighbourBox(const std::vector<TBOX> &boxes, size_t i, int step) {
  // The index is signed so that a step back from box 0 gives -1 and ends the loop; an unsigned one
  // would wrap round to a huge value. With i = 0 and step = -1 the body does not run and the
  // result is null.
  for (auto j = static_cast<long>(i) + step; j >= 0 && j < static_cast<long>(boxes.size());
       j += step) {
    if (boxes[j].area() > 0) {
      return &boxes[j];
    }
  }
  return nullptr;
}

// Calls visit with an iterator at every word of every row of every block;
// it may extract the word.
void ForEachWord(BLOCK_LIST *block_list, const std::function<void(WERD_IT *)> &visit) {
  BLOCK_IT b_it(block_list);
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    ROW_IT r_it(b_it.data()->row_list());
    for (r_it.mark_cycle_pt(); !r_it.cycled_list(); r_it.forward()) {
      WERD_IT w_it(r_it.data()->word_list());
      for (w_it.mark_cycle_pt(); !w_it.cycled_list(); w_it.forward()) {
        visit(&w_it);
      }
    }
  }
}

// Whether the piece or blob misses the next box less than the current one;
// never when there is no next box.
bool NextBoxFitsBetter(const TBOX &blob_box, const TBOX &box, const TBOX *next_box, int debug) {
  // With no later box to compete, a piece that overlaps the current box stays with it.
  if (next_box == nullptr) {
    return false;
  }
  const double current_box_miss_metric = BoxMissMetric(blob_box, box);
  const double next_box_miss_metric = BoxMissMetric(blob_box, *next_box);
  if (debug > 2) {
    tprintf("Checking blob:");
    blob_box.print();
    tprintf("Current miss metric = %g, next = %g\n", current_box_miss_metric, next_box_miss_metric);
  }
  // The comparison is strict, so a piece that misses both boxes equally stays with the current
  // box.
  return current_box_miss_metric > next_box_miss_metric;
}

} // namespace

// Multiplies the uncovered share of one box by that of the other: 0 when either lies wholly inside
// the other, 1 when the overlap is 0. With areas 100 and 200 and an overlap of 50 it gives 50 *
// 150 / 100 / 200 = 0.375. A small piece inside a large box therefore scores a perfect 0, however
// little of the box it fills.
double BoxMissMetric(const TBOX &box1, const TBOX &box2) {
  const double area1 = box1.area();
  const double area2 = box2.area();
  // An empty box is covered by nothing: as far from the other as can be.
  if (area1 == 0.0 || area2 == 0.0) {
    return 1.0;
  }
  const double overlap_area = box1.intersection(box2).area();
  return (area1 - overlap_area) * (area2 - overlap_area) / area1 / area2;
}

// Works in one of two orders. For character boxes the words are chopped first and their pieces
// then grouped box by box. With find_segmentation the blobs are first gathered into one word per
// box, and chopping and the search for characters follow. Failed boxes are reported and counted
// but do not stop the run. The caller gets a new PAGE_RES, or null when the boxes can't be read.
PAGE_RES *Zorvangel::ApplyBoxes(const char *filename, bool find_segmentation,
                                BLOCK_LIST *block_list) {
  std::vector<TBOX> boxes;
  std::vector<std::string> texts;
  std::vector<std::string> full_texts;
  // This return comes before any change to block_list, so a box file that can't be read leaves the
  // blocks as they were.
  if (!ReadAllBoxes(applybox_page, true, filename, &boxes, &texts, &full_texts, nullptr)) {
    return nullptr;
  }
  const size_t box_count = boxes.size();
  int box_failures = 0;
  PAGE_RES *page_res = find_segmentation ? nullptr : SetupApplyBoxes(boxes, block_list);
  // ResegmentWordBox takes a word with text as already labelled and passes over it, so text left
  // from earlier would hide that word from the boxes.
  ForEachWord(block_list, [](WERD_IT *w_it) { w_it->data()->set_text(""); });
  for (size_t i = 0; i < box_count; ++i) {
    if (boxes[i].area() <= 0) {
      // The miss metrics divide by the box's area.
      ++box_failures;
      ReportFailedBox(static_cast<int>(i), boxes[i], texts[i].c_str(),
                      "FAILURE! Box has zero width or height");
      continue;
    }
    const TBOX *next_box = NeighbourBox(boxes, i, 1);
    bool found;
    // The two modes label from different lists: word boxes take their label from texts, character
    // boxes from full_texts.
    if (find_segmentation) {
      found = ResegmentWordBox(block_list, boxes[i], next_box, texts[i].c_str());
    } else {
      const TBOX *prev_box = NeighbourBox(boxes, i, -1);
      found = ResegmentCharBox(page_res, prev_box, boxes[i], next_box, full_texts[i].c_str());
    }
    if (!found) {
      ++box_failures;
      ReportFailedBox(static_cast<int>(i), boxes[i], texts[i].c_str(),
                      "FAILURE! Couldn't find a matching blob");
    }
  }
  // In this mode the page result can be built only now, because the loop above moves blobs between
  // words and adds new words to the rows.
  if (find_segmentation) {
    page_res = SetupApplyBoxes(boxes, block_list);
    ReSegmentByClassification(page_res);
  }
  if (applybox_debug > 0) {
    tprintf("APPLY_BOXES:\n");
    tprintf("   Boxes read from boxfile:  %6d\n", static_cast<int>(box_count));
    if (box_failures > 0) {
      tprintf("   Boxes failed resegmentation:  %6d\n", box_failures);
    }
  }
  TidyUp(page_res);
  return page_res;
}

// Prepares the blocks for labelling: evens out the x-heights, drops words without blobs, and then
// cuts each remaining word into as many pieces as the chopper will give. The x-heights come first
// because each row is handed to the word set-up that follows. The caller owns the result.
PAGE_RES *Zorvangel::SetupApplyBoxes(const std::vector<TBOX> &boxes, BLOCK_LIST *block_list) {
  PreenXHeights(block_list);
  ForEachWord(block_list, [](WERD_IT *w_it) {
    WERD *word = w_it->data();
    if (word->cblob_list()->empty()) {
      // Words can be empty here because ResegmentWordBox has moved all their blobs into labelled
      // words. extract unlinks the word from the row and delete then frees it. MaximallyChopWord
      // asserts that a word it has set up has blobs.
      delete w_it->extract();
    } else {
      word->set_flag(W_FUZZY_SP, false);
      word->set_flag(W_FUZZY_NON, false);
    }
  });
  // Built after the empty words are gone, so that no word result stands for a deleted word.
  auto *page_res = new PAGE_RES(false, block_list, nullptr);
  PAGE_RES_IT pr_it(page_res);
  for (WERD_RES *word_res = pr_it.restart_page(); word_res != nullptr; word_res = pr_it.forward()) {
    MaximallyChopWord(boxes, pr_it.block()->block, pr_it.row()->row, word_res);
  }
  return page_res;
}

// Replaces the x-height of rows that stray from the median of all rows in the list. A row of few
// or unusual characters can have a poor estimate, and the words of that row are set up from it. An
// empty list is left alone, since the code below reads its first block.
void Zorvangel::PreenXHeights(BLOCK_LIST *block_list) {
  if (block_list->empty()) {
    return;
  }
  BLOCK_IT first_it(block_list);
  const int max_height = first_it.data()->pdblk.bounding_box().height();
  STATS heights(0, max_height - 1);
  BLOCK_IT b_it(block_list);
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    ROW_IT r_it(b_it.data()->row_list());
    for (r_it.mark_cycle_pt(); !r_it.cycled_list(); r_it.forward()) {
      heights.add(static_cast<int32_t>(std::lround(r_it.data()->x_height())), 1);
    }
  }
  const auto median = static_cast<float>(heights.median());
  BLOCK_IT block_it(block_list);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    ROW_IT r_it(block_it.data()->row_list());
    for (r_it.mark_cycle_pt(); !r_it.cycled_list(); r_it.forward()) {
      ROW *row = r_it.data();
      const float diff = std::fabs(row->x_height() - median);
      // The tolerance is an eighth of the median, in either direction. With a median of 24 it is
      // 3: a row of 26 keeps its height and a row of 28 is set to 24.
      if (diff > median * 0.125) {
        if (applybox_debug != 0) {
          tprintf("row xheight=%g, but median xheight = %g\n", row->x_height(), median);
        }
        row->set_x_height(median);
      }
    }
  }
}

// Cuts a word until the chopper finds no further seam, so that a character box can later be
// matched by joining neighbouring pieces. No classifier runs here: made-up ratings decide which
// piece is tried next. The same blob_choices list then gives the word its fake classification.
void Zorvangel::MaximallyChopWord(const std::vector<TBOX> &boxes, BLOCK *block, ROW *row,
                                  WERD_RES *word_res) {
  // A word that can't be set up still gets its rebuilt copy, but no chopping and no fake choices.
  if (!word_res->SetupForRecognition(unicharset, this, BestPageImage(), zorvedit_ocr_engine_mode,
                                     nullptr, classify_bln_numeric_mode, textord_use_cjk_fp_model,
                                     poly_allow_detailed_fx, row, block)) {
    word_res->CloneChoppedToRebuild();
    return;
  }
  if (chop_debug) {
    tprintf("Maximally chopping word at:");
    word_res->word->bounding_box().print();
  }
  std::vector<BLOB_CHOICE *> blob_choices;
  ASSERT_HOST(!word_res->chopped_word->blobs.empty());
  auto rating = static_cast<float>(INT8_MAX);
  for (size_t i = 0; i < word_res->chopped_word->NumBlobs(); ++i) {
    // The rating falls from blob to blob, so the chopper takes the first
    // of equal pieces first.
    blob_choices.push_back(PieceChoice(0, rating, -rating));
    rating -= 0.125f;
  }
  const double e = 2.718281828459045;
  int right_chop_index = 0;
  // With fixed pitch segmentation assumed, the word keeps the blobs it came with and goes straight
  // to the fake classification.
  if (!assume_fixed_pitch_char_segment) {
    unsigned blob_number;
    SEAM *seam;
    while ((seam = chop_one_blob(boxes, blob_choices, word_res, &blob_number)) != nullptr) {
      word_res->InsertSeam(static_cast<int>(blob_number), seam);
      BLOB_CHOICE *left_choice = blob_choices[blob_number];
      // Dividing by e puts both halves far below the pieces not yet cut, so those are tried first.
      // Starting from 127, 126.875 and 126.75, a cut of the first blob gives a left half of about
      // 46.72 and a right half of about 46.60, and the uncut 126.875 is then the highest.
      rating = static_cast<float>(left_choice->rating() / e);
      left_choice->set_rating(rating);
      left_choice->set_certainty(-rating);
      BLOB_CHOICE *right_choice = PieceChoice(++right_chop_index, rating - 0.125f, -rating);
      // The right half goes in directly after the left one, which keeps blob_choices in step with
      // the pieces of chopped_word: entry k must describe piece k both for the next chop and for
      // FakeClassifyWord.
      blob_choices.insert(blob_choices.begin() + blob_number + 1, right_choice);
    }
  }
  word_res->CloneChoppedToRebuild();
  word_res->FakeClassifyWord(static_cast<unsigned>(blob_choices.size()), blob_choices.data());
}

// Looks for the first run of neighbouring, unclaimed pieces that overlap the box and fit it no
// worse than the next box, and merges that run into one character with the given text. The boxes
// should come in reading order, as each is weighed against its neighbours on either side. False
// means that nothing was labelled.
bool Zorvangel::ResegmentCharBox(PAGE_RES *page_res, const TBOX *prev_box, const TBOX &box,
                                 const TBOX *next_box, const char *correct_text) {
  if (applybox_debug > 1) {
    tprintf("\nAPPLY_BOX: in ResegmentCharBox() for %s\n", correct_text);
  }
  PAGE_RES_IT page_res_it(page_res);
  for (WERD_RES *word_res = page_res_it.word(); word_res != nullptr;
       word_res = page_res_it.forward()) {
    // Words without a box_word can't be matched by position and are passed over.
    if (word_res->box_word == nullptr || !word_res->box_word->bounding_box().major_overlap(box)) {
      continue;
    }
    if (applybox_debug > 1) {
      tprintf("Checking word box:");
      word_res->box_word->bounding_box().print();
    }
    const unsigned word_len = word_res->box_word->length();
    for (unsigned i = 0; i < word_len; ++i) {
      TBOX char_box = TBOX();
      unsigned blob_count = 0;
      // The run grows from piece i and ends at the first piece that lies off the box, is already
      // labelled or suits the next box better. If piece i itself fails a test, blob_count stays 0
      // and the outer loop tries the next start.
      for (; i + blob_count < word_len; ++blob_count) {
        const TBOX blob_box = word_res->box_word->BlobBox(i + blob_count);
        if (!blob_box.major_overlap(box)) {
          break;
        }
        if (!word_res->correct_text[i + blob_count].empty()) {
          break; // Claimed by an earlier box.
        }
        if (NextBoxFitsBetter(blob_box, box, next_box, applybox_debug)) {
          break;
        }
        char_box += blob_box;
      }
      if (blob_count == 0) {
        continue;
      }
      if (applybox_debug > 1) {
        tprintf("Index [%d, %d) seem good.\n", i, i + blob_count);
      }
      // A run that does not fit the box while the box overlaps a neighbour
      // is left to the neighbour.
      if (!char_box.almost_equal(box, 3) && ((next_box != nullptr && box.x_gap(*next_box) < -3) ||
                                             (prev_box != nullptr && prev_box->x_gap(box) < -3))) {
        // Ends the search for this box altogether: neither later pieces nor other words are tried.
        // The word has not been changed yet, so the pieces stay free for the neighbouring box. The
        // limit of -3 tolerates boxes that overlap by up to three pixels.
        return false;
      }
      // From here box_word, best_state and correct_text must change together, since all three are
      // indexed by character. If pieces 2, 3 and 4 match, their boxes become one at index 2,
      // best_state[2] becomes 3, and entries 3 and 4 are erased from the other two lists.
      word_res->box_word->MergeBoxes(i, i + blob_count);
      word_res->best_state[i] = static_cast<int>(blob_count);
      word_res->correct_text[i] = correct_text;
      // Erases the entries after the first of the run. For a run of one piece the range is empty
      // and nothing goes.
      word_res->best_state.erase(word_res->best_state.begin() + i + 1,
                                 word_res->best_state.begin() + i + blob_count);
      word_res->correct_text.erase(word_res->correct_text.begin() + i + 1,
                                   word_res->correct_text.begin() + i + blob_count);
      if (applybox_debug > 1) {
        tprintf("Best state = ");
        for (int state : word_res->best_state) {
          tprintf("%d ", state);
        }
        tprintf("\n");
        tprintf("Correct text = [[ ");
        for (const std::string &text : word_res->correct_text) {
          tprintf("%s ", text.c_str());
        }
        tprintf("]]\n");
      }
      if (applybox_debug > 2) {
        tprintf("%d Blobs match: blob box:", blob_count);
        word_res->box_word->BlobBox(i).print();
        tprintf("Matches box:");
        box.print();
        if (next_box != nullptr) {
          tprintf("With next box:");
          next_box->print();
        }
      }
      return true;
    }
  }
  if (applybox_debug > 0) {
    tprintf("FAIL!\n");
  }
  return false;
}

// Gathers the blobs that belong to one word box into a new word carrying the box's text, from
// whichever words, rows and blocks they lie in. The old words lose those blobs and may end up
// empty; SetupApplyBoxes deletes them afterwards. False means that no blob matched and no list was
// changed.
bool Zorvangel::ResegmentWordBox(BLOCK_LIST *block_list, const TBOX &box, const TBOX *next_box,
                                 const char *correct_text) {
  if (applybox_debug > 1) {
    tprintf("\nAPPLY_BOX: in ResegmentWordBox() for %s\n", correct_text);
  }
  // Kept outside the block and row loops, so that one box yields one word even when its blobs are
  // spread over several.
  WERD *new_word = nullptr;
  BLOCK_IT b_it(block_list);
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    BLOCK *block = b_it.data();
    if (!block->pdblk.bounding_box().major_overlap(box)) {
      continue;
    }
    ROW_IT r_it(block->row_list());
    for (r_it.mark_cycle_pt(); !r_it.cycled_list(); r_it.forward()) {
      ROW *row = r_it.data();
      if (!row->bounding_box().major_overlap(box)) {
        continue;
      }
      // The new word goes to the end of this list; the walk reaches it and
      // skips it by its text.
      WERD_IT w_it(row->word_list());
      for (w_it.mark_cycle_pt(); !w_it.cycled_list(); w_it.forward()) {
        WERD *word = w_it.data();
        if (applybox_debug > 2) {
          tprintf("Checking word:");
          word->bounding_box().print();
        }
        if (!word->text().empty()) {
          continue; // Labelled already.
        }
        if (!word->bounding_box().major_overlap(box)) {
          continue;
        }
        C_BLOB_IT blob_it(word->cblob_list());
        for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
          C_BLOB *blob = blob_it.data();
          const TBOX blob_box = blob->bounding_box();
          if (!blob_box.major_overlap(box)) {
            continue;
          }
          if (NextBoxFitsBetter(blob_box, box, next_box, applybox_debug)) {
            continue;
          }
          if (applybox_debug > 2) {
            tprintf("Blob match: blob:");
            blob_box.print();
            tprintf("Matches box:");
            box.print();
            if (next_box != nullptr) {
              tprintf("With next box:");
              next_box->print();
            }
          }
          // The word is made at the first matching blob, so a box that matches nothing leaves no
          // empty word behind. It goes into the row where that blob was found; blobs found later
          // in other rows join it there.
          if (new_word == nullptr) {
            new_word = word->shallow_copy();
            new_word->set_text(correct_text);
            w_it.add_to_end(new_word);
          }
          C_BLOB_IT new_blob_it(new_word->cblob_list());
          // extract hands the blob over instead of copying it, so it belongs to one word at a time
          // and a later box can't find it in the old word.
          new_blob_it.add_to_end(blob_it.extract());
        }
      }
    }
  }
  if (new_word == nullptr && applybox_debug > 0) {
    tprintf("FAIL!\n");
  }
  return new_word != nullptr;
}

// Turns the labels into finished words. Words with at least one labelled character get a word
// choice that follows best_state; words with none are deleted. A second walk then rebuilds the
// state and boxes of what is left. It must run after all boxes have been applied, because a word
// not yet labelled would be lost.
void Zorvangel::TidyUp(PAGE_RES *page_res) {
  int ok_blob_count = 0;
  int bad_blob_count = 0;
  int ok_word_count = 0;
  int unlabelled_words = 0;
  PAGE_RES_IT pr_it(page_res);
  for (WERD_RES *word_res = pr_it.restart_page(); word_res != nullptr; word_res = pr_it.forward()) {
    const auto entries = static_cast<int>(word_res->correct_text.size());
    auto word_choice = std::make_unique<WERD_CHOICE>(word_res->uch_set, entries);
    word_choice->set_permuter(PERM_TOP_CHOICE);
    int blob_match_count = 0;
    for (int c = 0; c < entries; ++c) {
      if (!word_res->correct_text[c].empty()) {
        ++blob_match_count;
      }
      // The choice records only how many pieces each character spans. Its ids are invalid, as the
      // truth is held in correct_text and not in the choice.
      word_choice->append_unichar_id(INVALID_UNICHAR_ID, word_res->best_state[c], 1.0f, -1.0f);
    }
    if (blob_match_count > 0) {
      ok_blob_count += blob_match_count;
      bad_blob_count += entries - blob_match_count;
      if (entries > blob_match_count) {
        // Counts kept words that still have unlabelled characters, the figure printed beside
        // bad_blob_count below. A word of five entries with three labelled adds 3 good blobs, 2
        // bad ones and 1 here.
        ++ok_word_count;
      }
      // Must come before the next call: release() empties word_choice, and get() would then give
      // null.
      word_res->LogNewRawChoice(word_choice.get());
      // The word result takes the choice over.
      word_res->LogNewCookedChoice(1, false, word_choice.release());
    } else {
      ++unlabelled_words;
      if (applybox_debug > 0) {
        tprintf("APPLY_BOXES: Unlabelled word at :");
        word_res->word->bounding_box().print();
      }
      pr_it.DeleteCurrentWord();
    }
  }
  // The line flags need a walk of their own after the deletions, since a word's neighbours are
  // settled only once the unlabelled words have gone.
  pr_it.restart_page();
  for (WERD_RES *word_res = pr_it.word(); word_res != nullptr; word_res = pr_it.forward()) {
    word_res->RebuildBestState();
    word_res->SetupBoxWord();
    // A word starts a line when the word before it is in another row, and ends one when the word
    // after it is. A row with a single word left gets both flags.
    word_res->word->set_flag(W_BOL, pr_it.row() != pr_it.prev_row());
    word_res->word->set_flag(W_EOL, pr_it.row() != pr_it.next_row());
  }
  if (applybox_debug > 0) {
    tprintf("   Found %d good blobs.\n", ok_blob_count);
    if (bad_blob_count > 0) {
      tprintf("   Leaving %d unlabelled blobs in %d words.\n", bad_blob_count, ok_word_count);
    }
    if (unlabelled_words > 0) {
      tprintf("   %d remaining unlabelled words deleted.\n", unlabelled_words);
    }
  }
}

void Zorvangel::ReportFailedBox(int boxfile_lineno, const TBOX &box, const char *box_ch,
                                const char *err_msg) {
  tprintf("APPLY_BOXES: boxfile line %d/%s ((%d,%d),(%d,%d)): %s\n", boxfile_lineno + 1, box_ch,
          box.left(), box.bottom(), box.right(), box.top(), err_msg);
}

} // namespace zorvangel
