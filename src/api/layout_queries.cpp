// ZorvBaseAPI members (baseapi.h): layout-only queries.
// The API's layout-only queries: boxes and images of every element of one
// level, the first line's direction, and the blocks' text orientations.
#include <allheaders.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "baseapi.h"
#include "helpers.h"
#include "ocrblock.h"
#include "polyblk.h"
#include "results_reading_order.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// A block without a region polygon holds text.
bool IsTextBlock(const BLOCK *block) {
  const POLY_BLOCK *poly = block->pdblk.poly_block();
  return poly == nullptr || poly->IsText();
}

} // namespace

// Makes two passes over one iterator: the first counts the elements that pass the filter, so the
// arrays can be sized, and the second fills them at matching indexes. When GetIterator gives
// nothing, a layout analysis supplies the iterator; if that fails too, the result is null and the
// output pointers are not touched. The caller owns the returned Boxa, the Pixa and the two new[]
// arrays. Each of the three output pointers may be null.
Boxa *ZorvBaseAPI::GetComponentImages(PageIteratorLevel level, bool text_only, bool raw_image,
                                      int raw_padding, Pixa **pixa, int **blockids, int **paraids) {
  std::unique_ptr<PageIterator> it(GetIterator());
  if (it == nullptr) {
    it.reset(AnalyseLayout(false));
  }
  if (it == nullptr) {
    return nullptr;
  }
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  auto box_of = [&]() {
    // The raw form passes the same raw_padding here as to GetImage below. Both forms write the
    // shared corner variables, which hold the box of the latest call.
    return raw_image ? it->BoundingBox(level, raw_padding, &left, &top, &right, &bottom)
                     : it->BoundingBoxInternal(level, &left, &top, &right, &bottom);
  };
  // Both passes must use this one test: an element accepted in the second pass but not counted in
  // the first would be written past the end of the arrays.
  auto counted = [&]() { return box_of() && (!text_only || PTIsTextType(it->BlockType())); };

  int count = 0;
  do {
    if (counted()) {
      ++count;
    }
  } while (it->Next(level));

  Boxa *boxa = boxaCreate(count);
  if (pixa != nullptr) {
    *pixa = pixaCreate(count);
  }
  if (blockids != nullptr) {
    *blockids = new int[count];
  }
  if (paraids != nullptr) {
    *paraids = new int[count];
  }

  int block_number = 0;
  int para_number = 0;
  int index = 0;
  // The counting pass left the iterator at its end.
  it->Begin();
  do {
    if (!counted()) {
      // In a do-while loop this jumps to the condition, so Next still moves on.
      continue;
    }
    Box *box = boxCreate(left, top, right - left, bottom - top);
    // The box now belongs to boxa; the pixa below takes a clone of it, so both lists can be
    // destroyed independently.
    boxaAddBox(boxa, box, L_INSERT);
    if (pixa != nullptr) {
      Pix *pix = nullptr;
      if (raw_image) {
        // This call may overwrite left and top. The box is already built from them, and counted()
        // fetches them anew for the next element.
        pix = it->GetImage(level, raw_padding, engine_->pix_original(), &left, &top);
      } else {
        pix = it->GetBinaryImage(level);
      }
      pixaAddPix(*pixa, pix, L_INSERT);
      pixaAddBox(*pixa, box, L_CLONE);
    }
    if (paraids != nullptr) {
      (*paraids)[index] = para_number;
      if (it->IsAtFinalElement(RIL_PARA, level)) {
        ++para_number;
      }
    }
    if (blockids != nullptr) {
      (*blockids)[index] = block_number;
      if (it->IsAtFinalElement(RIL_BLOCK, level)) {
        ++block_number;
        // With blockids requested, paragraphs 0 and 1 of one block are followed by paragraph 0 of
        // the next.
        para_number = 0;
      }
    }
    ++index;
  } while (it->Next(level));
  return boxa;
}

Boxa *ZorvBaseAPI::GetRegions(Pixa **pixa) {
  return GetComponentImages(RIL_BLOCK, false, false, 0, pixa, nullptr, nullptr);
}

Boxa *ZorvBaseAPI::GetStrips(Pixa **pixa, int **blockids) {
  // Lines of blocks that are not text are kept here, unlike in GetTextlines.
  return GetComponentImages(RIL_TEXTLINE, false, false, 0, pixa, blockids, nullptr);
}

Boxa *ZorvBaseAPI::GetWords(Pixa **pixa) {
  return GetComponentImages(RIL_WORD, true, false, 0, pixa, nullptr, nullptr);
}

Boxa *ZorvBaseAPI::GetConnectedComponents(Pixa **pixa) {
  return GetComponentImages(RIL_SYMBOL, true, false, 0, pixa, nullptr, nullptr);
}

Boxa *ZorvBaseAPI::GetTextlines(bool raw_image, int raw_padding, Pixa **pixa, int **blockids,
                                int **paraids) {
  return GetComponentImages(RIL_TEXTLINE, true, raw_image, raw_padding, pixa, blockids, paraids);
}

bool ZorvBaseAPI::GetTextDirection(int *out_offset, float *out_slope) {
  std::unique_ptr<PageIterator> it(AnalyseLayout(false));
  if (it == nullptr) {
    return false;
  }
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  it->Baseline(RIL_TEXTLINE, &x1, &y1, &x2, &y2);
  // Keeps the divisor below at 1 or more, so a degenerate baseline gives a finite slope.
  if (x2 <= x1) {
    x2 = x1 + 1;
  }
  float slope = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
  int offset = TruncToInt32(y1 - x1 * slope);
  *out_slope = slope;
  *out_offset = offset;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  if (!it->BoundingBox(RIL_TEXTLINE, &left, &top, &right, &bottom)) {
    return false;
  }
  int left_y = IntCastRounded(left * slope + offset);
  int right_y = IntCastRounded(right * slope + offset);
  // Shifts the line down until its lower end meets the bottom of the box. A baseline from (80,200)
  // to (240,220) has slope 0.125 and offset 190; with the box bottom at 226 the offset becomes
  // 196. In a rectangle 1000 high the answers are then 804 and -0.125.
  offset += bottom - std::max(left_y, right_y);
  // Measured from the bottom of the rectangle, y upwards.
  *out_offset = roi_height_ - offset;
  *out_slope = -slope;
  return true;
}

void ZorvBaseAPI::GetBlockTextOrientations(int **block_orientation, bool **vertical_writing) {
  // The caller's pointers must be null or hold new[] arrays, as from an earlier call, because they
  // are freed first. On an early return both stay null.
  delete[] * block_orientation;
  *block_orientation = nullptr;
  delete[] * vertical_writing;
  *vertical_writing = nullptr;
  if (blocks_ == nullptr) {
    return;
  }
  BLOCK_IT block_it(blocks_.get());
  int num_blocks = 0;
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    if (IsTextBlock(block_it.data())) {
      ++num_blocks;
    }
  }
  if (num_blocks == 0) {
    tprintf("WARNING: Found no blocks\n");
    return;
  }
  *block_orientation = new int[num_blocks];
  *vertical_writing = new bool[num_blocks];
  int i = 0;
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    const BLOCK *block = block_it.data();
    // Must skip the same blocks as the counting loop, or i would leave the arrays.
    if (!IsTextBlock(block)) {
      continue;
    }
    FCOORD re_rotation = block->re_rotation();
    FCOORD classify_rotation = block->classify_rotation();
    double re_theta = atan2(re_rotation.y(), re_rotation.x());
    double classify_theta = atan2(classify_rotation.y(), classify_rotation.x());
    // Counts the turns that undo re_rotation relative to classify_rotation. With re_rotation (0,1)
    // and classify_rotation (1,0) the angles are a quarter turn and zero, which gives -1, then 3
    // after the wrap.
    double quarter_turns = -(re_theta - classify_theta) * 2.0 / M_PI;
    if (quarter_turns < 0.0) {
      quarter_turns += 4.0;
    }
    // Just below a whole turn rounds up to it: that is no turn at all.
    (*block_orientation)[i] = static_cast<int>(quarter_turns + 0.5) % 4;
    (*vertical_writing)[i] = classify_rotation.y() != 0.0f;
    ++i;
  }
}

} // namespace zorvangel
