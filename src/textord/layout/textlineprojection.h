// A coarse density map of where text lines run on the page: blob boxes
// padded along their text line are counted into an 8-bit map at about 100
// pixels per inch, which then tells whether a box sits in a text line and how
// far a box is from a line when measured through the density.
#ifndef ZORVANGEL_TEXTORD_TEXTLINEPROJECTION_H_
#define ZORVANGEL_TEXTORD_TEXTLINEPROJECTION_H_

#include "blobbox.h"
#include "blobs.h"
#include "image.h"
#include "points.h"
#include "rect.h"

namespace zorvangel {

class ColPartition;
class DENORM;

// A blob nearer a partition than this many of its median heights, by
// TextlineProjection::DistanceOfBoxFromPartition, lies on its line.
const double kMaxNeighbourDistFactor = 1.5;

class TextlineProjection {
 public:
  // The scale is the resolution over 100, rounded, and at least 1.
  explicit TextlineProjection(int resolution);
  TextlineProjection(const TextlineProjection &) = delete;
  TextlineProjection &operator=(const TextlineProjection &) = delete;
  ~TextlineProjection();

  // Builds (or rebuilds) the map from the block's blobs and large blobs.
  // rotation turns blob coordinates into image coordinates; nontext_map is a
  // 1-bit image of the page's size at which blob padding stops.
  void ConstructProjection(TO_BLOCK *input_block, const FCOORD &rotation, Image nontext_map);

  // Moves the blobs of blobs that lie out of any horizontal text line (and
  // are not uniquely vertical) to the end of small_blobs, unlinked from their
  // neighbours.
  void MoveNonTextlineBlobs(BLOBNBOX_LIST *blobs, BLOBNBOX_LIST *small_blobs) const;

  // Positive when the partition lies in a horizontal text line, negative in a
  // vertical one.
  int EvaluateColPartition(const ColPartition &part, const DENORM *denorm, bool debug) const;
  // The same on a page whose lines are turned: deskew (a unit vector) turns
  // them level, and the partition is rated along them. (1, 0) gives
  // EvaluateColPartition's value.
  int EvaluateTurnedColPartition(const ColPartition &part, const DENORM *denorm,
                                 const FCOORD &deskew, bool debug) const;
  int EvaluateBox(const TBOX &box, const DENORM *denorm, bool debug) const;
  // True when the box sits off the body of any horizontal text line.
  bool BoxOutOfHTextline(const TBOX &box, const DENORM *denorm, bool debug) const;

  // Distances in image pixels, measured through the density: moving into a
  // text line costs little, crossing white space or leaving a line much.
  int DistanceOfBoxFromPartition(const TBOX &box, const ColPartition &part, const DENORM *denorm,
                                 bool debug) const;
  int DistanceOfBoxFromBox(const TBOX &from_box, const TBOX &to_box, bool horizontal_textline,
                           const DENORM *denorm, bool debug) const;
  int VerticalDistance(bool debug, int x, int y1, int y2) const;
  int HorizontalDistance(bool debug, int x1, int x2, int y) const;

  // The steepest mean density gradient across a row (positive when density
  // grows downward) or a column (positive when it grows to the right).
  int BestMeanGradientInRow(const DENORM *denorm, int16_t min_x, int16_t max_x, int16_t y,
                            bool best_is_max) const;
  int BestMeanGradientInColumn(const DENORM *denorm, int16_t x, int16_t min_y, int16_t max_y,
                               bool best_is_max) const;
  // The mean map value along the segment, shifted sideways by offset map
  // pixels (below a mostly horizontal segment, right of a mostly vertical
  // one, for positive offsets).
  int MeanPixelsInLineSegment(const DENORM *denorm, int offset, TPOINT start_pt,
                              TPOINT end_pt) const;
  // The evaluation, with the top/bottom and left/right gradient pairs stored
  // where both pointers of a pair are given.
  int EvaluateBoxInternal(const TBOX &box, const DENORM *denorm, bool debug, int *hgrad1,
                          int *hgrad2, int *vgrad1, int *vgrad2) const;

  // Pads box along the blob's text line; true when the padding is
  // horizontal.
  bool PadBlobBox(BLOBNBOX *blob, TBOX *bbox);
  void ProjectBlobs(BLOBNBOX_LIST *blobs, const FCOORD &rotation, const TBOX &nontext_map_box,
                    Image nontext_map);
  // Adds 1, saturating at 255, to every map pixel under box.
  void IncrementRectangle8Bit(const TBOX &box);

  // Image coordinates to map coordinates, clipped into the map.
  int ImageXToProjectionX(int x) const;
  int ImageYToProjectionY(int y) const;
  void TransformToPixCoords(const DENORM *denorm, TPOINT *pt) const;
  void TruncateToImageBounds(TPOINT *pt) const;

  int scale_factor() const { return scale_factor_; }
  // The map value at a map pixel; 0 without a map.
  int MapValue(int x, int y) const;

 private:
  // The partition's value from its box (in denorm's frame) and the medians
  // of its blobs' edges.
  int EvaluateMedianBoxes(const ColPartition &part, const TBOX &box, int median_left,
                          int median_bottom, int median_right, int median_top, const DENORM *denorm,
                          bool debug) const;
  int scale_factor_;
  int x_origin_ = 0;
  int y_origin_ = 0;
  Image pix_;
};

// The box of the set pixels of pix inside box (page coordinates over the
// image's height); the empty box when there are none.
TBOX BoundsWithinBox(Image pix, const TBOX &box);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_TEXTLINEPROJECTION_H_
