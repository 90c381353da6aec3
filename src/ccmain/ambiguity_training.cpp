// Zorvangel members (zorvangelclass.h): ambiguity training.
// Ambiguity training: every reading of the words whose truth a word box
// file gives, appended to the page's training text.
#include "ambiguity_training.h"

#include <cstdio>
#include <string>
#include <vector>

#include "blread.h"
#include "boxread.h"
#include "choices.h"
#include "dict.h"
#include "errcode.h"
#include "file_gate.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Box edges this close are the same edge.
constexpr int kNearDistance = 2;
// Below this share of the page's words examined, the run warns.
constexpr double kLeastExaminedFraction = 0.85;

// The tolerance is inclusive on both sides: 100 matches 98 to 102 but not 103.
bool Near(int a, int b) {
  return a - b <= kNearDistance && b - a <= kNearDistance;
}

// The image name without its extension: the cut is made within the last
// path component only, so a dotted folder keeps the files beside the image.
std::string TrainingFileName(const char *image_name, const char *extension) {
  return ZoneFileBase(image_name) + extension;
}

} // namespace

// Stays on the current word if there is one, so a caller that wants the next word must step the
// iterator first. Blocks without words are skipped.
bool read_t(PAGE_RES_IT *page_res_it, TBOX *tbox) {
  while (page_res_it->block() != nullptr && page_res_it->word() == nullptr) {
    page_res_it->forward_with_empties();
  }
  if (page_res_it->word() == nullptr) {
    return false;
  }
  *tbox = page_res_it->word()->word->bounding_box();
  // A box with left -50, bottom 10, right -20, top 90 becomes left 10, bottom 20, right 90, top
  // 50.
  if (tbox->left() < 0) {
    // A word of a turned block: its box back in page coordinates.
    *tbox = TBOX(tbox->bottom(), -tbox->right(), tbox->top(), -tbox->left());
  }
  return true;
}

// The cell at (start, row) covers columns start to row as one character, so a path goes on at row
// + 1. With three columns and every cell filled and within the bandwidth, the splits are 0|1|2,
// 0|12, 01|2 and 012, multiplied by the choices in their cells, so output grows steeply with the
// dimension. A path that meets no filled cell before the last column writes nothing.
void PrintMatrixPaths(int start, int dimension, const MATRIX &ratings, int length,
                      const BLOB_CHOICE **blob_choices, const UNICHARSET &unicharset,
                      const char *label, FILE *output_file) {
  for (int row = start; row < dimension && row - start < ratings.bandwidth(); ++row) {
    BLOB_CHOICE_LIST *cell = ratings.get(start, row);
    if (cell == nullptr || cell->empty()) {
      continue;
    }
    BLOB_CHOICE_IT it(cell);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      // Overwrites the previous choice at this depth; the recursion refills the deeper slots, so
      // one array serves the whole walk.
      blob_choices[length] = it.data();
      if (row + 1 < dimension) {
        PrintMatrixPaths(row + 1, dimension, ratings, length + 1, blob_choices, unicharset, label,
                         output_file);
        continue;
      }
      float rating = 0.0f;
      // Starting from 0, the result is never positive: certainties -1.5 and -4 give -4.
      float certainty = 0.0f;
      for (int c = 0; c <= length; ++c) {
        const BLOB_CHOICE *choice = blob_choices[c];
        fprintf(output_file, "%s", unicharset.id_to_unichar(choice->unichar_id()));
        rating += choice->rating();
        if (choice->certainty() < certainty) {
          certainty = choice->certainty();
        }
      }
      fprintf(output_file, "\t%s\t%.4f\t%.4f\n", label, rating, certainty);
    }
  }
}

std::string Zorvangel::recog_training_file(const char *filename) {
  return TrainingFileName(filename, ".txt");
}

// The settings change before the file is opened and are not restored here, so they hold even when
// null is returned. Output is appended, so repeated runs on one image add up.
FILE *Zorvangel::init_recog_training(const char *filename) {
  if (zorvedit_ambigs_training) {
    zorvedit_zorv_adaption_mode.set_value(0);
    zorvedit_enable_doc_dict.set_value(false);
    getDict().stopper_no_acceptable_choices.set_value(true);
  }
  const std::string output_name = recog_training_file(filename);
  std::string open_name;
  if (!GateMayWrite(output_name, "zorvedit_ambigs_training", &open_name, true)) {
    return nullptr;
  }
  FILE *output_file = fopen(open_name.c_str(), "a+");
  if (output_file == nullptr) {
    tprintf("Error: Could not open file %s\n", output_name.c_str());
  }
  return output_file;
}

// Pairs words with boxes like a merge of two sorted lists. This relies on both running down the
// page and from left to right, because neither side steps back. The output file is left open for
// the caller.
void Zorvangel::recog_training_segmented(const char *filename, PAGE_RES *page_res,
                                         ETEXT_DESC * /*monitor*/, FILE *output_file) {
  if (output_file == nullptr) {
    return;
  }
  const std::string box_name = TrainingFileName(filename, ".box");
  FILE *box_file = fopen(box_name.c_str(), "r");
  if (box_file == nullptr) {
    tprintf("Error: Could not open file %s\n", box_name.c_str());
    return;
  }
  PAGE_RES_IT page_res_it(page_res);
  page_res_it.restart_page_with_empties();
  int line_number = 0;
  int examined = 0;
  std::string label;
  TBOX word_box;
  TBOX box;
  bool keep_going;
  bool box_open = true;
  // ReadNextBox closes the file when it reaches its end.
  auto next_box = [&]() {
    if (!box_open) {
      return false;
    }
    box_open = ReadNextBox(applybox_page, &line_number, box_file, label, &box);
    return box_open;
  };
  do {
    keep_going = read_t(&page_res_it, &word_box);
    keep_going &= next_box();
    while (keep_going && !Near(word_box.bottom(), box.bottom())) {
      // Y grows upward. With the word at 500, a box at 470 lies lower and moves the word on, while
      // a box at 520 is dropped.
      if (box.bottom() < word_box.bottom()) {
        page_res_it.forward_with_empties();
        keep_going = read_t(&page_res_it, &word_box);
      } else {
        keep_going = next_box();
      }
    }
    while (keep_going && !Near(word_box.left(), box.left())) {
      if (box.left() > word_box.left()) {
        page_res_it.forward_with_empties();
        keep_going = read_t(&page_res_it, &word_box);
      } else {
        keep_going = next_box();
      }
    }
    // If the right or top edge disagrees, the word and the box are both given up, since the next
    // round starts with a new pair.
    if (keep_going && Near(word_box.right(), box.right()) && Near(word_box.top(), box.top())) {
      ambigs_classify_and_output(label.c_str(), &page_res_it, output_file);
      ++examined;
    }
    page_res_it.forward_with_empties();
  } while (keep_going);
  if (box_open) {
    // The words ran out first.
    fclose(box_file);
  }
  int total = 0;
  for (page_res_it.restart_page_with_empties(); page_res_it.block() != nullptr;
       page_res_it.forward_with_empties()) {
    WERD_RES *word = page_res_it.word();
    if (word == nullptr) {
      continue;
    }
    if (word->uch_set == nullptr) {
      word->SetupFake(unicharset);
    }
    ++total;
  }
  // Of 100 words, 84 examined give the warning and 85 do not; a page without words gives none.
  if (examined < kLeastExaminedFraction * total) {
    tprintf("Warning: only a small part of the words of %s was examined: %d of %d.\n", filename,
            examined, total);
  }
  tprintf("recog_training_segmented: examined %d / %d words.\n", examined, total);
}

void Zorvangel::ambigs_classify_and_output(const char *label, PAGE_RES_IT *pr_it,
                                           FILE *output_file) {
  fflush(stdout);
  WordData word_data(*pr_it);
  SetupWordPassN(1, &word_data);
  classify_word_and_language(1, pr_it, &word_data);
  WERD_RES *werd_res = word_data.word;
  ASSERT_HOST(werd_res->best_choice != nullptr);
  std::vector<UNICHAR_ID> encoding;
  // Only the success of the encoding matters. The word is already classified by now, and the
  // caller counts it as examined even if no line is written.
  if (!unicharset.encode_string(label, true, &encoding, nullptr, nullptr)) {
    tprintf("Not outputting illegal unichar %s\n", label);
    return;
  }
  if (werd_res->ratings == nullptr) {
    return;
  }
  const int dimension = werd_res->ratings->dimension();
  // One slot per column is enough, since each step of a path uses up at least one column.
  std::vector<const BLOB_CHOICE *> slots(dimension);
  PrintMatrixPaths(0, dimension, *werd_res->ratings, 0, slots.data(), unicharset, label,
                   output_file);
}

} // namespace zorvangel
