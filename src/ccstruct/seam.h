// Chops of polygonal blobs: SPLIT, one straight cut across an outline
// between two of its points, and SEAM, up to three splits applied together
// between two pieces of a chopped word.
#ifndef ZORVANGEL_CCSTRUCT_SEAM_H_
#define ZORVANGEL_CCSTRUCT_SEAM_H_

#include <cstdint>
#include <vector>

#include "blobs.h"
#include "params.h"
#include "rect.h"

namespace zorvangel {

// Nothing reads it; kept for the word search's seam picker.
BOOL_VAR_H(wordrec_display_splits);

struct SPLIT {
  SPLIT() = default;
  SPLIT(EDGEPT *pt1, EDGEPT *pt2) : point1(pt1), point2(pt2) {}

  // The box spanned by the two points.
  TBOX bounding_box() const;
  // Boxes of the two sides: the ring walks from point1 to point2 and from
  // point2 to point1.
  TBOX Box12() const;
  TBOX Box21() const;

  // Both points lie within the box of some outline of the blob.
  bool ContainedByBlob(const TBLOB &blob) const;
  bool ContainedByOutline(const ZORVLINE &outline) const;

  void Hide() const;
  void Reveal() const;

  // The grade of the split for the chop search; lower is better.
  float FullPriority(int xmin, int xmax, double overlap_knob, int centered_maxwidth,
                     double center_knob, double width_change_knob) const;
  bool IsHealthy(const TBLOB &blob, int min_points, int min_area) const;
  // One side is a short run of points enclosing a small area.
  bool IsLittleChunk(int min_points, int min_area) const;

  // Cuts the ring in two along the split and appends the two new outlines
  // to the chain.
  void SplitOutlineList(ZORVLINE *outlines) const;
  void SplitOutline() const;
  // The inverse; two outlines on the ring go to the front of the blob's
  // chain, for the caller to recompute and weed out.
  void UnsplitOutlineList(TBLOB *blob) const;
  void UnsplitOutlines() const;

  void Print() const;

  // An end of this split is at the position of an end of other.
  bool SharesPosition(const SPLIT &other) const {
    return point1->pos == other.point1->pos || point1->pos == other.point2->pos ||
           point2->pos == other.point1->pos || point2->pos == other.point2->pos;
  }

  EDGEPT *point1 = nullptr;
  EDGEPT *point2 = nullptr;
};

// A new point at (x, y) inserted between prev and next; the source outline
// steps of the edge it cuts are divided between prev and it.
EDGEPT *make_edgept(int16_t x, int16_t y, EDGEPT *next, EDGEPT *prev);
// Unlinks and deletes a point, giving its steps back to its predecessor.
void remove_edgept(EDGEPT *point);

class SEAM {
 public:
  static constexpr int kMaxNumSplits = 3;

  SEAM(float priority, const TPOINT &location) : priority_(priority), location_(location) {}
  SEAM(float priority, const TPOINT &location, const SPLIT &split)
      : priority_(priority), location_(location), split_count_(1) {
    splits_[0] = split;
  }

  float priority() const { return priority_; }
  void set_priority(float priority) { priority_ = priority; }
  const TPOINT &location() const { return location_; }
  uint8_t reach_right() const { return reach_right_; }
  uint8_t reach_left() const { return reach_left_; }
  int split_count() const { return split_count_; }
  const SPLIT &split(int index) const { return splits_[index]; }
  bool HasAnySplits() const { return split_count_ > 0; }

  TBOX bounding_box() const;

  // For the chopper's combined seams: a new location, and one more split
  // (refused, false, once the seam holds kMaxNumSplits).
  void set_location(const TPOINT &location) { location_ = location; }
  bool AppendSplit(const SPLIT &split) {
    if (split_count_ >= kMaxNumSplits) {
      return false;
    }
    splits_[split_count_++] = split;
    return true;
  }
  // One of the splits ends at point.
  bool UsesPoint(const EDGEPT *point) const {
    for (int s = 0; s < split_count_; ++s) {
      if (splits_[s].point1 == point || splits_[s].point2 == point) {
        return true;
      }
    }
    return false;
  }

  // Only the first split is tested; a seam without splits is healthy.
  bool IsHealthy(const TBLOB &blob, int min_points, int min_area) const;

  // Finds the blobs around index that hold each split and, with modify
  // set, records how far they reach; false when a split is in none.
  bool FindBlobWidth(const std::vector<TBLOB *> &blobs, int index, bool modify);
  // Tests every seam for the places they will have once this one is
  // inserted at insert_index.
  bool PrepareToInsertSeam(const std::vector<SEAM *> &seams, const std::vector<TBLOB *> &blobs,
                           int insert_index, bool modify);

  // Splits blob, moving the far side into other_blob.
  void ApplySeam(bool italic_blob, TBLOB *blob, TBLOB *other_blob) const;
  // Joins other_blob back into blob and deletes other_blob.
  void UndoSeam(TBLOB *blob, TBLOB *other_blob) const;

  void Hide() const;
  void Reveal() const;

  // Makes blobs first..last one chain of outlines, hiding the seams wholly
  // inside the run; BreakPieces undoes it.
  static void JoinPieces(const std::vector<SEAM *> &seams, const std::vector<TBLOB *> &blobs,
                         int first, int last);
  static void BreakPieces(const std::vector<SEAM *> &seams, const std::vector<TBLOB *> &blobs,
                          int first, int last);

  float FullPriority(int xmin, int xmax, double overlap_knob, int centered_maxwidth,
                     double center_knob, double width_change_knob) const;
  // The same, found by cutting the outline with the other splits and
  // undoing the cuts.
  float CutFullPriority(int xmin, int xmax, double overlap_knob, int centered_maxwidth,
                        double center_knob, double width_change_knob) const;

  void Print(const char *label) const;
  static void PrintSeams(const char *label, const std::vector<SEAM *> &seams);

 private:
  float priority_;
  TPOINT location_;
  uint8_t reach_right_ = 0;
  uint8_t reach_left_ = 0;
  uint8_t split_count_ = 0;
  SPLIT splits_[kMaxNumSplits];
};

// Replaces the vector's contents (not deleting them) by an empty seam
// between every pair of adjacent blobs of the word.
void start_seam_list(TWERD *word, std::vector<SEAM *> *seam_array);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_SEAM_H_
