// BoxWord: the boxes of the characters (or pieces) of one word, with their
// union.
#ifndef ZORVANGEL_CCSTRUCT_BOXWORD_H_
#define ZORVANGEL_CCSTRUCT_BOXWORD_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "rect.h"

namespace zorvangel {

class BLOCK;
class WERD;
struct TWERD;

class BoxWord {
 public:
  BoxWord() = default;
  BoxWord(const BoxWord &src) { CopyFrom(src); }
  BoxWord &operator=(const BoxWord &src) {
    CopyFrom(src);
    return *this;
  }

  void CopyFrom(const BoxWord &src);

  // The blobs' boxes mapped back to image coordinates; the caller owns it.
  static BoxWord *CopyFromNormalized(TWERD *word);

  // Snaps each box to the exact blobs of the page word that it covers and
  // cuts it to the page word's box.
  void ClipToOriginalWord(const BLOCK *block, WERD *original_word);

  // Joins boxes start .. end - 1 into one.
  void MergeBoxes(unsigned start, unsigned end);
  // Inserts before index, or appends when index is past the end.
  void InsertBox(unsigned index, const TBOX &box);
  void ChangeBox(unsigned index, const TBOX &box);
  void DeleteBox(unsigned index);
  void DeleteAllBoxes();

  // Calls cb(i) for every box i that equals blob i of other exactly.
  void ProcessMatchedBlobs(const TWERD &other, const std::function<void(int)> &cb) const;

  const TBOX &bounding_box() const { return bbox_; }
  unsigned length() const { return length_; }
  const TBOX &BlobBox(unsigned index) const { return boxes_[index]; }

  void ComputeBoundingBox();

 private:
  TBOX bbox_;
  unsigned length_ = 0;
  std::vector<TBOX> boxes_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_BOXWORD_H_
