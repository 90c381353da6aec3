// Textord members (textord.h): diacritics given to nearby words.
#include "diacritics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "ocrblock.h"
#include "ocrrow.h"
#include "polyblk.h"
#include "stepblob.h"
#include "textord.h"

namespace zorvangel {

// The padding lets a search with a mark's own box find words up to one word height away. A box
// from (100,50) to (200,70) is stored as (80,30) to (220,90). A box without height stays as it is.
WordWithBox::WordWithBox(WERD *word) : word_(word), bounding_box_(word->bounding_box()) {
  int height = bounding_box_.height();
  if (height > 0) {
    bounding_box_.pad(height, height);
  }
}

namespace {

// The boxes share at least half the height of one of them.
bool MajorYOverlap(const TBOX &box1, const TBOX &box2) {
  // Boxes apart in y give a negative overlap and fail. With heights 10 and 40, an overlap of 5 is
  // enough.
  int overlap = std::min(box1.top(), box2.top()) - std::max(box1.bottom(), box2.bottom());
  return overlap >= box1.height() / 2 || overlap >= box2.height() / 2;
}

// Blocks that share one rotation, and so one word grid.
struct RotationGroup {
  RotationGroup(BLOCK *block)
      : bounding_box(block->pdblk.bounding_box()),
        rotation(block->re_rotation()),
        angle(std::atan2(rotation.y(), rotation.x())),
        min_xheight(static_cast<float>(block->x_height())),
        blocks{block} {}

  TBOX bounding_box;
  FCOORD rotation;
  float angle;
  float min_xheight;
  std::vector<BLOCK *> blocks;
};

} // namespace

// Sorts the text blocks into groups by rotation, builds one word grid per group and offers all the
// diacritics to each grid. The blobs are only copied, so the list stays complete for the next
// group.
void Textord::TransferDiacriticsToBlockGroups(BLOBNBOX_LIST *diacritic_blobs, BLOCK_LIST *blocks) {
  // Blocks whose re-rotations differ by more than this go to separate groups.
  const double kMaxAngleDiff = 0.01;
  std::vector<std::unique_ptr<RotationGroup>> groups;
  BLOCK_IT bk_it(blocks);
  if (!bk_it.empty()) {
    for (bk_it.mark_cycle_pt(); !bk_it.cycled_list(); bk_it.forward()) {
      BLOCK *block = bk_it.data();
      if (block->pdblk.poly_block() != nullptr && !block->pdblk.poly_block()->IsText()) {
        continue;
      }
      FCOORD rotation = block->re_rotation();
      float angle = atan2f(rotation.y(), rotation.x());
      int best_g = -1;
      float best_angle_diff = FLT_MAX;
      for (size_t g = 0; g < groups.size(); ++g) {
        double angle_diff = std::fabs(angle - groups[g]->angle);
        // Takes the short way round the circle: angles of 3.14 and -3.14 differ by 6.28, which
        // becomes about 0.003 and keeps them in one group.
        if (angle_diff > M_PI) {
          angle_diff = std::fabs(angle_diff - 2.0 * M_PI);
        }
        if (angle_diff < best_angle_diff) {
          best_angle_diff = static_cast<float>(angle_diff);
          best_g = static_cast<int>(g);
        }
      }
      // With no groups yet, the difference is still FLT_MAX, so the first text block opens a group
      // and best_g is never used as -1.
      if (best_angle_diff > kMaxAngleDiff) {
        groups.push_back(std::make_unique<RotationGroup>(block));
      } else {
        RotationGroup *group = groups[best_g].get();
        group->blocks.push_back(block);
        group->bounding_box += block->pdblk.bounding_box();
        float x_height = static_cast<float>(block->x_height());
        if (x_height < group->min_xheight) {
          group->min_xheight = x_height;
        }
      }
    }
  }
  for (const auto &group : groups) {
    if (group->bounding_box.null_box()) {
      continue;
    }
    WordGrid word_grid(static_cast<int>(group->min_xheight), group->bounding_box.botleft(),
                       group->bounding_box.topright());
    // Owns the grid elements. The grid gets plain pointers, so the elements must live until the
    // transfer below is done; each is allocated on its own, so growth of the vector doesn't move
    // it.
    std::vector<std::unique_ptr<WordWithBox>> words;
    for (BLOCK *block : group->blocks) {
      ROW_IT row_it(block->row_list());
      if (row_it.empty()) {
        continue;
      }
      for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
        WERD_IT w_it(row_it.data()->word_list());
        if (w_it.empty()) {
          continue;
        }
        for (w_it.mark_cycle_pt(); !w_it.cycled_list(); w_it.forward()) {
          words.push_back(std::make_unique<WordWithBox>(w_it.data()));
          word_grid.InsertBBox(true, true, words.back().get());
        }
      }
    }
    FCOORD rotation = group->rotation;
    // Negating y inverts the rotation, for example (0,1) to (0,-1). The marks are thereby turned
    // into the frame of the group's word boxes.
    rotation.set_y(-rotation.y());
    TransferDiacriticsToWords(diacritic_blobs, rotation, &word_grid);
  }
}

// Finds for each mark the nearest word above and the nearest below, and gives a copy to one or
// both.
void Textord::TransferDiacriticsToWords(BLOBNBOX_LIST *diacritic_blobs, const FCOORD &rotation,
                                        WordGrid *word_grid) {
  WordSearch ws(word_grid);
  BLOBNBOX_IT b_it(diacritic_blobs);
  if (b_it.empty()) {
    return;
  }
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    BLOBNBOX *blobnbox = b_it.data();
    if (blobnbox->cblob() == nullptr) {
      continue;
    }
    TBOX blob_box = blobnbox->bounding_box();
    blob_box.rotate(rotation);
    ws.StartRectSearch(blob_box);
    WordWithBox *best_above_word = nullptr;
    WordWithBox *best_below_word = nullptr;
    int best_above_distance = 0;
    int best_below_distance = 0;
    for (WordWithBox *word = ws.NextRectSearch(); word != nullptr; word = ws.NextRectSearch()) {
      if (word->word()->flag(W_REP_CHAR)) {
        continue;
      }
      // Distances use the unpadded box, as the padding serves only to find candidates.
      TBOX word_box = word->true_bounding_box();
      int x_distance = blob_box.x_gap(word_box);
      int y_distance = blob_box.y_gap(word_box);
      if (x_distance > 0) {
        // Arabic-style marks sit beyond the end of a word to its left.
        if (word_box.right() < blob_box.left() && MajorYOverlap(blob_box, word_box)) {
          x_distance /= 2;
        }
        // A gap of 8 columns adds 8 to the distance, or 4 in the case halved above, so that word
        // wins more easily.
        y_distance += x_distance;
      }
      // Equal middles count as a word below.
      if (word_box.y_middle() > blob_box.y_middle() &&
          (best_above_word == nullptr || y_distance < best_above_distance)) {
        best_above_word = word;
        best_above_distance = y_distance;
      } else if (word_box.y_middle() <= blob_box.y_middle() &&
                 (best_below_word == nullptr || y_distance < best_below_distance)) {
        best_below_word = word;
        best_below_distance = y_distance;
      }
    }
    // The nearer word qualifies, and the other one does too if it is less than a blob height
    // farther. With a blob height of 8 and 4 to the word above, a word below at 10 also gets the
    // mark, but one at 12 does not.
    bool above_good = best_above_word != nullptr &&
                      (best_below_word == nullptr ||
                       best_above_distance < best_below_distance + blob_box.height());
    bool below_good = best_below_word != nullptr && best_below_word != best_above_word &&
                      (best_above_word == nullptr ||
                       best_below_distance < best_above_distance + blob_box.height());
    if (below_good) {
      // Each word gets its own copy, and only the copy is rotated, since later groups read the
      // original again.
      C_BLOB *copied_blob = C_BLOB::deep_copy(blobnbox->cblob());
      copied_blob->rotate(rotation);
      C_BLOB_IT c_it(best_below_word->RejBlobs());
      c_it.add_to_end(copied_blob);
    }
    if (above_good) {
      C_BLOB *copied_blob = C_BLOB::deep_copy(blobnbox->cblob());
      copied_blob->rotate(rotation);
      C_BLOB_IT c_it(best_above_word->RejBlobs());
      c_it.add_to_end(copied_blob);
    }
  }
}

} // namespace zorvangel
