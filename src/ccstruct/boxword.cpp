#include "boxword.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "blobs.h"
#include "errcode.h"
#include "normalis.h"
#include "ocrblock.h"
#include "stepblob.h"
#include "werd.h"

namespace zorvangel {

// How far, in pixels, an edge of a polygonal box may lie from the page
// blobs' edge and still be snapped to it.
constexpr int kBoxClipTolerance = 2;

void BoxWord::CopyFrom(const BoxWord &src) {
  if (&src == this) {
    return;
  }
  bbox_ = src.bbox_;
  length_ = src.length_;
  boxes_.assign(src.boxes_.begin(), src.boxes_.begin() + src.length_);
}

BoxWord *BoxWord::CopyFromNormalized(TWERD *word) {
  auto *boxword = new BoxWord();
  boxword->length_ = word->NumBlobs();
  for (unsigned b = 0; b < boxword->length_; ++b) {
    TBLOB *tblob = word->blobs[b];
    TBOX blob_box;
    for (ZORVLINE *outline = tblob->outlines; outline != nullptr; outline = outline->next) {
      EDGEPT *edgept = outline->loop;
      if (edgept == nullptr) {
        continue;
      }
      do {
        if (!edgept->IsHidden() || !edgept->prev->IsHidden()) {
          TPOINT denormed;
          tblob->denorm().DenormTransform(nullptr, edgept->pos, &denormed);
          TBOX pt_box(denormed.x, denormed.y, denormed.x, denormed.y);
          blob_box += pt_box;
        }
        edgept = edgept->next;
      } while (edgept != outline->loop);
    }
    boxword->boxes_.push_back(blob_box);
  }
  boxword->ComputeBoundingBox();
  return boxword;
}

void BoxWord::ClipToOriginalWord(const BLOCK *block, WERD *original_word) {
  // The page blobs' boxes, taken once and ordered by left edge: a word of
  // thousands of pieces (a whole page read as one line) would otherwise be
  // walked once per box, and each join of a split word does this again.
  std::vector<TBOX> blob_boxes;
  int widest = 0;
  C_BLOB_IT b_it(original_word->cblob_list());
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    TBOX blob_box = b_it.data()->bounding_box();
    if (block != nullptr) {
      blob_box.rotate(block->re_rotation());
    }
    widest = std::max(widest, static_cast<int>(blob_box.width()));
    blob_boxes.push_back(blob_box);
  }
  std::sort(blob_boxes.begin(), blob_boxes.end(),
            [](const TBOX &a, const TBOX &b) { return a.left() < b.left(); });
  TBOX word_box = original_word->bounding_box();
  if (block != nullptr) {
    word_box.rotate(block->re_rotation());
  }
  for (unsigned i = 0; i < length_; ++i) {
    TBOX box = boxes_[i];
    // The polygonal approximation can be a pixel off.
    box = TBOX(static_cast<int16_t>(box.left() - 1), static_cast<int16_t>(box.bottom() - 1),
               static_cast<int16_t>(box.right() + 1), static_cast<int16_t>(box.top() + 1));
    // A blob overlaps the box only when its left edge lies within the
    // widest blob's width left of the box's left edge, and not beyond the
    // box's right edge.
    auto blob = std::lower_bound(blob_boxes.begin(), blob_boxes.end(), box.left() - widest,
                                 [](const TBOX &a, int left) { return a.left() < left; });
    TBOX original_box;
    for (; blob != blob_boxes.end() && blob->left() <= box.right(); ++blob) {
      if (blob->major_overlap(box)) {
        original_box += *blob;
      }
    }
    if (!original_box.null_box()) {
      if (abs(original_box.left() - box.left()) <= kBoxClipTolerance) {
        box.set_left(original_box.left());
      }
      if (abs(original_box.right() - box.right()) <= kBoxClipTolerance) {
        box.set_right(original_box.right());
      }
      if (abs(original_box.top() - box.top()) <= kBoxClipTolerance) {
        box.set_top(original_box.top());
      }
      if (abs(original_box.bottom() - box.bottom()) <= kBoxClipTolerance) {
        box.set_bottom(original_box.bottom());
      }
    }
    boxes_[i] = box.intersection(word_box);
  }
  ComputeBoundingBox();
}

void BoxWord::MergeBoxes(unsigned start, unsigned end) {
  start = std::min(start, length_);
  end = std::min(end, length_);
  if (end <= start + 1) {
    return;
  }
  for (unsigned i = start + 1; i < end; ++i) {
    boxes_[start] += boxes_[i];
  }
  int shrinkage = end - 1 - start;
  length_ -= shrinkage;
  for (unsigned i = start + 1; i < length_; ++i) {
    boxes_[i] = boxes_[i + shrinkage];
  }
  boxes_.resize(length_);
}

void BoxWord::InsertBox(unsigned index, const TBOX &box) {
  if (index < length_) {
    boxes_.insert(boxes_.begin() + index, box);
  } else {
    boxes_.push_back(box);
  }
  length_ = static_cast<unsigned>(boxes_.size());
  ComputeBoundingBox();
}

void BoxWord::ChangeBox(unsigned index, const TBOX &box) {
  ASSERT_HOST(index < length_);
  boxes_[index] = box;
  ComputeBoundingBox();
}

void BoxWord::DeleteBox(unsigned index) {
  ASSERT_HOST(index < length_);
  boxes_.erase(boxes_.begin() + index);
  --length_;
  ComputeBoundingBox();
}

void BoxWord::DeleteAllBoxes() {
  length_ = 0;
  boxes_.clear();
  bbox_ = TBOX();
}

void BoxWord::ComputeBoundingBox() {
  bbox_ = TBOX();
  for (unsigned i = 0; i < length_; ++i) {
    bbox_ += boxes_[i];
  }
}

void BoxWord::ProcessMatchedBlobs(const TWERD &other, const std::function<void(int)> &cb) const {
  for (unsigned i = 0; i < length_ && i < other.NumBlobs(); ++i) {
    TBOX blob_box = other.blobs[i]->bounding_box();
    if (blob_box == boxes_[i]) {
      cb(i);
    }
  }
}

} // namespace zorvangel
