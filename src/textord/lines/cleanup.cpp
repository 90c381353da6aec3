// Textord members (textord.h): clean-up of blocks, rows and words.
#include "cleanup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errcode.h"
#include "helpers.h"
#include "ocrblock.h"
#include "polyblk.h"
#include "rowmaking.h"
#include "stepblob.h"
#include "textord.h"
#include "tprintf.h"
#include "werd.h"

namespace zorvangel {

// The greater side of a box; 0 for an empty box.
static int BoxSize(const TBOX &box) {
  return std::max<int>(box.width(), box.height());
}

// Counts of outline shapes of a row against its x-height.
struct NoiseCounts {
  // Counts outlines below textord_noise_sizelimit of the x-height, plus 2 for each blob over two
  // x-heights tall that does not open the row.
  int dots = 0;
  int norms = 0;
  // Stays 0 when character-like shapes are counted into norms, as clean_noise_from_words asks for.
  int super_norms = 0;
};

// Counts one blob of a word. With separate_super_norms, character-like
// outlines and unchoppable blobs go to the super-normal count, else to the
// normal count.
static void CountBlobShapes(const Textord &textord, C_BLOB *blob, bool dont_chop, float xheight,
                            bool first_blob_of_row, bool separate_super_norms, NoiseCounts *counts,
                            int *trans_count) {
  int &char_like = separate_super_norms ? counts->super_norms : counts->norms;
  // An unchoppable blob counts as character-like without a look at its outlines, but the size
  // tests further down still apply to it.
  if (dont_chop) {
    ++char_like;
  } else {
    C_OUTLINE_IT out_it(blob->out_list());
    if (!out_it.empty()) {
      for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
        C_OUTLINE *outline = out_it.data();
        const TBOX &ol_box = outline->bounding_box();
        int size = BoxSize(ol_box);
        if (size < textord.textord_noise_sizelimit * xheight) {
          ++counts->dots;
        }
        // Character-like means an outline with a hole whose height and width are both near the
        // x-height, as in an "o". With both fractions at 0.2 and an x-height of 30, each side must
        // lie between 24 and 36.
        if (!outline->child()->empty() &&
            ol_box.height() < (1 + textord.textord_noise_syfract) * xheight &&
            ol_box.height() > (1 - textord.textord_noise_syfract) * xheight &&
            ol_box.width() < (1 + textord.textord_noise_sxfract) * xheight &&
            ol_box.width() > (1 - textord.textord_noise_sxfract) * xheight) {
          ++char_like;
        }
      }
    }
  }
  TBOX blob_box = blob->bounding_box();
  int blob_size = BoxSize(blob_box);
  bool normal_size =
      blob_size >= textord.textord_noise_sizelimit * xheight && blob_size < xheight * 2;
  if (normal_size) {
    // Held at 1 or more so that a parameter of 0 cannot cause a division by zero. A blob of size
    // 40 with a fraction of 10 passes 4 to count_transitions.
    int sizefraction = std::max<int>(textord.textord_noise_sizefraction, 1);
    *trans_count = blob->count_transitions(blob_size / sizefraction);
    if (*trans_count < textord.textord_noise_translimit) {
      ++counts->norms;
    }
  } else if (blob_box.height() > xheight * 2 && !first_blob_of_row) {
    // The first blob of a row is exempt, so a large opening letter does not count as noise. A blob
    // that is long but low adds nothing here.
    counts->dots += 2;
  }
}

// Cleans each text block from small to large: tiny outlines go first, then the row is judged on
// what is left, and only a surviving row has its words cleaned and its baseline adjusted. Without
// clean_noise, text blocks are only checked for having rows. Blocks with a non-text polygon are
// kept and given placeholder content where they have none.
void Textord::cleanup_blocks(bool clean_noise, BLOCK_LIST *blocks) {
  BLOCK_IT block_it(blocks);
  int num_rows = 0;
  int num_rows_all = 0;
  int num_blocks = 0;
  int num_blocks_all = 0;
  if (block_it.empty()) {
    return;
  }
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    BLOCK *block = block_it.data();
    if (block->pdblk.poly_block() != nullptr && !block->pdblk.poly_block()->IsText()) {
      cleanup_nontext_block(block);
      continue;
    }
    ++num_blocks_all;
    ROW_IT row_it(block->row_list());
    if (clean_noise && !row_it.empty()) {
      for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
        ROW *row = row_it.data();
        ++num_rows_all;
        clean_small_noise_from_words(row);
        if (row->word_list()->empty() || (textord_noise_rejrows && clean_noise_from_row(row))) {
          // extract unlinks the row before it is deleted, and the iterator can still move forward
          // from the gap.
          delete row_it.extract();
        } else {
          if (textord_noise_rejwords) {
            clean_noise_from_words(row);
          }
          // A negative textord_blshift_maxshift switches the baseline adjustment off.
          if (textord_blshift_maxshift >= 0) {
            tweak_row_baseline(row, textord_blshift_maxshift, textord_blshift_xfraction);
          }
          ++num_rows;
        }
      }
    }
    // Reached by text blocks that never had a row as well as by those that just lost their last
    // one.
    if (block->row_list()->empty()) {
      delete block_it.extract();
    } else {
      ++num_blocks;
    }
    if (textord_noise_debug) {
      tprintf("cleanup_blocks: # rows = %d / %d\n", num_rows, num_rows_all);
    }
  }
  if (textord_noise_debug) {
    tprintf("cleanup_blocks: # blocks = %d / %d\n", num_blocks, num_blocks_all);
  }
}

// Makes sure that a non-text block has a row and that each of its rows has a word with a blob, by
// filling the gaps with fakes the size of the block or row.
void Textord::cleanup_nontext_block(BLOCK *block) {
  ROW_IT row_it(block->row_list());
  const TBOX &box = block->pdblk.bounding_box();
  if (row_it.empty()) {
    float height = box.height();
    int32_t xstarts[2] = {box.left(), box.right()};
    // A single segment with only a constant term, so the baseline is a level line along the bottom
    // of the block.
    double coeffs[3] = {0.0, 0.0, static_cast<double>(box.bottom())};
    row_it.add_to_end(
        new ROW(1, xstarts, coeffs, height / 2.0f, height / 4.0f, height / 4.0f, 0, 1));
    row_it.move_to_first();
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    ROW *row = row_it.data();
    WERD_IT w_it(row->word_list());
    if (w_it.empty()) {
      // A sole row stands for the whole block and its fake blob fills the block's box; with
      // several rows each uses its own box.
      TBOX fake_box = block->row_list()->singleton() ? box : row->bounding_box();
      C_BLOB_LIST blobs;
      C_BLOB_IT blob_it(&blobs);
      blob_it.add_to_end(C_BLOB::FakeBlob(fake_box));
      w_it.add_to_end(new WERD(&blobs, 0, nullptr));
      w_it.move_to_first();
    }
    for (w_it.mark_cycle_pt(); !w_it.cycled_list(); w_it.forward()) {
      WERD *word = w_it.data();
      ASSERT_HOST(!word->cblob_list()->empty());
    }
    row->recalc_bounding_box();
  }
}

void Textord::clean_small_noise_from_words(ROW *row) {
  WERD_IT word_it(row->word_list());
  if (word_it.empty()) {
    return;
  }
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    WERD *word = word_it.data();
    // Adding 0.5 before truncation rounds to the nearest whole number: a word 50 high with a
    // fraction of 0.05 gives 2.5 + 0.5 and so a min_size of 3.
    const int min_size = TruncToInt32(textord_noise_hfract * word->bounding_box().height() + 0.5);
    C_BLOB_IT blob_it(word->cblob_list());
    if (!blob_it.empty()) {
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        C_BLOB *blob = blob_it.data();
        C_OUTLINE_IT out_it(blob->out_list());
        if (!out_it.empty()) {
          for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
            out_it.data()->RemoveSmallRecursive(min_size, &out_it);
          }
        }
        // Emptiness is passed upwards: a blob without outlines is deleted here, a word without
        // blobs below, and a row without words by cleanup_blocks.
        if (blob->out_list()->empty()) {
          delete blob_it.extract();
        }
      }
    }
    if (word->cblob_list()->empty()) {
      // Has to happen before the extraction, since the next word is found relative to this one.
      // The last word is left out because the list is circular and a step forward would lead to
      // the first word.
      if (!word_it.at_last()) {
        word_it.data_relative(1)->set_flag(W_FUZZY_NON, false);
      }
      delete word_it.extract();
    }
  }
}

// Returns true when the row should be thrown away as noise. It only counts and decides;
// cleanup_blocks does the deleting.
bool Textord::clean_noise_from_row(ROW *row) {
  NoiseCounts counts;
  int trans_count = 0;
  float xheight = row->x_height();
  bool testing = textord_show_blobs && textord_test_y > row->base_line(textord_test_x) &&
                 textord_test_y < row->base_line(textord_test_x) + xheight;
  WERD_IT word_it(row->word_list());
  TBOX blob_box;
  bool first = true;
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    WERD *word = word_it.data();
    C_BLOB_IT blob_it(word->cblob_list());
    if (blob_it.empty()) {
      continue;
    }
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      C_BLOB *blob = blob_it.data();
      CountBlobShapes(*this, blob, word->flag(W_DONT_CHOP), xheight, first, true, &counts,
                      &trans_count);
      first = false;
      blob_box = blob->bounding_box();
      if (testing) {
        tprintf("Blob at (%d,%d) -> (%d,%d), ols=%d, tc=%d, bldiff=%g\n", blob_box.left(),
                blob_box.bottom(), blob_box.right(), blob_box.top(), blob->out_list()->length(),
                trans_count, blob_box.bottom() - row->base_line(blob_box.left()));
      }
    }
  }
  // With a ratio of 2 and 3 normal shapes, 7 dots pass the test and 6 do not. The minimum of 3
  // dots protects a row with few shapes, where even one dot would outweigh 0 norms.
  bool dot_test = counts.dots > counts.norms * textord_noise_normratio && counts.dots > 2;
  if (textord_noise_debug) {
    tprintf("Row ending at (%d,%g):", blob_box.right(), row->base_line(blob_box.right()));
    tprintf(" R=%g, dc=%d, nc=%d, %s\n",
            counts.norms > 0 ? static_cast<float>(counts.dots) / counts.norms : 9999.0f,
            counts.dots, counts.norms, dot_test ? "REJECTED" : "ACCEPTED");
  }
  // Enough character-like shapes save the row, however many dots it has.
  return counts.super_norms < textord_noise_sncount && dot_test;
}

// Works in two sweeps, because whether a doubtful word is cleaned depends on how many words of the
// whole row are clearly bad.
void Textord::clean_noise_from_words(ROW *row) {
  WERD_IT word_it(row->word_list());
  if (word_it.empty() || textord_no_rejects) {
    return;
  }
  float xheight = row->x_height();
  std::vector<int> verdicts;
  int dud_words = 0;
  int ok_words = 0;
  bool first = true;
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    WERD *word = word_it.data();
    NoiseCounts counts;
    int trans_count = 0;
    C_BLOB_IT blob_it(word->cblob_list());
    if (!blob_it.empty()) {
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        CountBlobShapes(*this, blob_it.data(), word->flag(W_DONT_CHOP), xheight, first, false,
                        &counts, &trans_count);
        first = false;
      }
    }
    int verdict = 0;
    if (counts.dots > 2 && !word->flag(W_REP_CHAR)) {
      // With a ratio of 2 and 2 normal shapes, 9 dots exceed 8 and give verdict 2, while 5 dots
      // exceed only 4 and give the doubtful verdict 1.
      if (counts.dots > counts.norms * textord_noise_normratio * 2) {
        verdict = 2;
      } else if (counts.dots > counts.norms * textord_noise_normratio) {
        verdict = 1;
      }
    }
    // Words without blobs also get an entry, so that index stays in step with the words in the
    // second sweep.
    verdicts.push_back(verdict);
    if (verdict == 2) {
      ++dud_words;
    } else {
      ++ok_words;
    }
  }
  size_t index = 0;
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward(), ++index) {
    // Doubtful words are counted as ok above, and are cleaned only if the clearly bad words
    // outnumber all the others.
    if (verdicts[index] == 2 || (verdicts[index] == 1 && dud_words > ok_words)) {
      word_it.data()->CleanNoise(textord_noise_sizelimit * xheight);
    }
  }
}

// Rebuilds the baseline from left to right as a new spline. A blob that is tall enough and whose
// bottom lies near the old baseline gets a level piece at its own bottom; elsewhere the old
// segments are copied.
void tweak_row_baseline(ROW *row, double blshift_maxshift, double blshift_xfraction) {
  int blob_count = 0;
  WERD_IT word_it(row->word_list());
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    blob_count += word_it.data()->cblob_list()->length();
  }
  if (blob_count == 0) {
    return;
  }
  // These references point into the baseline the row still holds, which base_line also reads in
  // the loop. The new spline is therefore built in separate arrays and set only at the end.
  const QSPLINE &baseline = row->baseline();
  int segments = baseline.segments();
  if (segments <= 0) {
    return;
  }
  const std::vector<int32_t> &xcoords = baseline.xcoords();
  const std::vector<QUADRATIC> &quads = baseline.quadratics();
  // A blob adds at most one piece of its own and an old segment at most one more when it is passed
  // or copied at the end, so blob_count + segments pieces are enough. The starts need one entry
  // more for the right end.
  std::vector<int32_t> xstarts(blob_count + segments + 1);
  std::vector<double> coeffs((blob_count + segments) * 3);
  int src_index = 0;
  int dest_index = 0;
  xstarts[0] = xcoords[0];
  float xheight = row->x_height();
  auto copy_quad = [&](int src) {
    coeffs[dest_index * 3] = quads[src].a;
    coeffs[dest_index * 3 + 1] = quads[src].b;
    coeffs[dest_index * 3 + 2] = quads[src].c;
  };
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    C_BLOB_IT blob_it(word_it.data()->cblob_list());
    if (blob_it.empty()) {
      continue;
    }
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      TBOX blob_box = blob_it.data()->bounding_box();
      float x_centre = (blob_box.left() + blob_box.right()) / 2.0f;
      // Both tests are in units of the x-height: at 20, a bottom 3 pixels off the line gives 0.15
      // and a blob 12 high gives 0.6.
      float ydiff = std::fabs(blob_box.bottom() - row->base_line(x_centre)) / xheight;
      if (ydiff < blshift_maxshift && blob_box.height() / xheight > blshift_xfraction) {
        // The previous piece may end beyond this blob's centre when blobs overlap. If it ended at
        // 51 and the blob spans 40..60, the new piece starts at 40 instead; otherwise it starts
        // where the last one ended and also covers the gap.
        if (xstarts[dest_index] >= x_centre) {
          xstarts[dest_index] = blob_box.left();
        }
        coeffs[dest_index * 3] = 0;
        coeffs[dest_index * 3 + 1] = 0;
        coeffs[dest_index * 3 + 2] = blob_box.bottom();
        ++dest_index;
        xstarts[dest_index] = blob_box.right() + 1;
      } else if (xstarts[dest_index] <= x_centre) {
        // Moves on to the old segment under the blob's centre, and stops at the last one so that
        // src_index + 1 stays a valid index.
        while (src_index < segments - 1 && xcoords[src_index + 1] <= x_centre) {
          // An old segment that ends before the new spline's current end is already covered and is
          // passed without a copy.
          if (xcoords[src_index + 1] > xstarts[dest_index]) {
            copy_quad(src_index);
            ++dest_index;
            xstarts[dest_index] = xcoords[src_index + 1];
          }
          ++src_index;
        }
        copy_quad(src_index);
        ++dest_index;
        // The piece runs to the end of the old segment, so following blobs whose centres lie
        // before that end get no copy of their own.
        xstarts[dest_index] = xcoords[src_index + 1];
      }
    }
  }
  // Old segments that end within the new spline are dropped; the rest are copied so that the
  // baseline still reaches its old right end.
  while (src_index < segments && xcoords[src_index + 1] <= xstarts[dest_index]) {
    ++src_index;
  }
  while (src_index < segments) {
    copy_quad(src_index);
    ++dest_index;
    xstarts[dest_index] = xcoords[src_index + 1];
    ++src_index;
  }
  row->set_baseline(QSPLINE(dest_index, xstarts.data(), coeffs.data()));
}

} // namespace zorvangel
