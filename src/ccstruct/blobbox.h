// Layout blob boxes, and the rows and blocks that hold them during layout
// and text-line analysis.
#ifndef ZORVANGEL_CCSTRUCT_BLOBBOX_H_
#define ZORVANGEL_CCSTRUCT_BLOBBOX_H_

#include <cmath>
#include <cstdint>

#include "conslist.h"
#include "image.h"
#include "intrusivelist.h"
#include "points.h"
#include "quspline.h"
#include "rect.h"
#include "statistc.h"
#include "stepblob.h"
#include "werd.h"

namespace zorvangel {

class BLOCK;
class ColPartition;

// The four neighbour directions of a blob box.
enum BlobNeighbourDir : int32_t { BND_LEFT, BND_BELOW, BND_RIGHT, BND_ABOVE, BND_COUNT };

// The kind of region a blob box belongs to. Values from BRT_UNKNOWN up are
// text types.
enum BlobRegionType : int32_t {
  BRT_NOISE,     // Noise.
  BRT_HLINE,     // Horizontal rule line.
  BRT_VLINE,     // Vertical rule line.
  BRT_RECTIMAGE, // Rectangular image.
  BRT_POLYIMAGE, // Non-rectangular image.
  BRT_UNKNOWN,   // Not yet classified.
  BRT_VERT_TEXT, // Vertical text.
  BRT_TEXT,      // Text.
  BRT_COUNT
};

// How text flows through a blob box.
enum BlobTextFlowType : int32_t {
  BTFT_NONE,          // Not decided.
  BTFT_NONTEXT,       // Not text.
  BTFT_NEIGHBOURS,    // Text on the evidence of its neighbours.
  BTFT_CHAIN,         // Part of a chain of text.
  BTFT_STRONG_CHAIN,  // Part of a strong chain of text.
  BTFT_TEXT_ON_IMAGE, // Text lying on an image.
  BTFT_LEADER,        // Part of a leader: a run of dots or dashes.
  BTFT_COUNT
};

// The special-text kind that equation detection assigns.
enum BlobSpecialTextType : int32_t {
  BSTT_NONE,    // Ordinary text.
  BSTT_ITALIC,  // Italic text.
  BSTT_DIGIT,   // A digit or a character easily taken for one.
  BSTT_MATH,    // A math symbol.
  BSTT_UNCLEAR, // Not read with any confidence.
  BSTT_SKIP,    // Not examined.
  BSTT_COUNT
};

// The tab-stop verdict for one edge of a blob box.
enum TabType : int32_t {
  TT_NONE,      // No tab.
  TT_DELETED,   // An earlier verdict withdrawn.
  TT_RAGGED,    // The edge may start or end a ragged column.
  TT_ALIGNED,   // The edge may lie on an aligned tab stop.
  TT_CONFIRMED, // The edge lies on a confirmed tab stop.
  TT_VLINE      // The edge lies on a vertical rule line.
};

// The opposite direction.
inline BlobNeighbourDir DirOtherWay(BlobNeighbourDir dir) {
  return static_cast<BlobNeighbourDir>((dir + 2) % BND_COUNT);
}
// Left and right are horizontal.
inline bool DirHorizontal(BlobNeighbourDir dir) {
  return dir == BND_LEFT || dir == BND_RIGHT;
}

class BLOBNBOX;
ELISTIZEH(BLOBNBOX)
CLISTIZEH(BLOBNBOX)

// One connected component with its box and the bookkeeping of layout
// analysis. A box deletes its blob only when it owns it.
class BLOBNBOX : public ELIST_LINK {
 public:
  BLOBNBOX() { Reset(); }
  // A box around srcblob, which it does not own until set_owns_cblob(true).
  explicit BLOBNBOX(C_BLOB *srcblob);
  BLOBNBOX(const BLOBNBOX &) = delete;
  BLOBNBOX &operator=(const BLOBNBOX &) = delete;
  ~BLOBNBOX();

  // Returns every field to its start value except the blob, the boxes, the
  // area, the horizontal and vertical stroke widths and the ownership; fills
  // in the area stroke width when it is unknown.
  void Reset();

  // Mirrors the box in the y axis.
  void reflect_box_in_y_axis();
  // Rotates the box; a diacritic keeps its base-character range, rotated.
  void rotate_box(FCOORD rotation);
  // Rotates the blob and the box, then takes the box from the rotated blob.
  void rotate(FCOORD rotation);
  // Grows the box by other's and marks other joined; the outlines stay.
  void merge(BLOBNBOX *other);
  // Moves other's outlines into this box's blob and takes the new box.
  void really_merge(BLOBNBOX *other);

  // The box from the blob; the base-character range and the baseline follow.
  void compute_bounding_box();

  // Per direction the gap to the neighbour there; 32767 without one.
  void NeighbourGaps(int gaps[BND_COUNT]) const;
  // The smaller and larger horizontal and vertical gaps, the larger replaced
  // by the smaller when only the larger exceeds the box's larger dimension.
  void MinMaxGapsClipped(int *h_min, int *h_max, int *v_min, int *v_max) const;
  // Drops the neighbours that are unowned noise.
  void CleanNeighbours();
  static void CleanNeighbours(BLOBNBOX_LIST *boxes);
  // Clears all neighbours and their good flags.
  void ClearNeighbours();
  // The number of good-neighbour flags set.
  int GoodTextBlob() const;
  // The number of neighbours that are noise.
  int NoisyNeighbours() const;
  // Decides horizontal or vertical flow from the shape alone.
  bool DefiniteIndividualFlow();
  // False when one box sticks out beyond the other's column edge.
  bool ConfirmNoTabViolation(const BLOBNBOX &other) const;
  bool MatchingStrokeWidth(const BLOBNBOX &other, double fractional_tolerance,
                           double constant_tolerance) const;
  // Sets and returns the baseline estimate: the box bottom, or the blob's
  // own estimate when there is a blob.
  int16_t EstimateBaselinePosition();
  // Edge offsets of every blob of the list, with thresholds from the
  // thresholds image when both images are given.
  static void ComputeEdgeOffsets(Image thresholds, Image grey, BLOBNBOX_LIST *boxes);
  // The box of the part of the blob between the two x limits.
  TBOX BoundsWithinLimits(int left, int right);
  // Cuts a box that holds several pitch-sized characters into pieces; the
  // new pieces go after end_it's box. rotation is not used.
  void chop(BLOBNBOX_IT *start_it, BLOBNBOX_IT *end_it, FCOORD rotation, float xheight);
  // Deletes every unowned noise box of the list with its blob, owned or not.
  static void DeleteNoiseBlobs(BLOBNBOX_LIST *boxes);

  // Blob and ownership.
  C_BLOB *cblob() const { return cblob_; }
  void set_cblob(C_BLOB *blob) { cblob_ = blob; }
  // Hands the blob to the caller: the box no longer has or owns it.
  C_BLOB *remove_cblob() {
    C_BLOB *blob = cblob_;
    cblob_ = nullptr;
    owns_cblob_ = false;
    return blob;
  }
  bool owns_cblob() const { return owns_cblob_; }
  void set_owns_cblob(bool value) { owns_cblob_ = value; }

  // The box; setting it also sets the base-character range and the
  // baseline from it.
  const TBOX &bounding_box() const { return box_; }
  void set_bounding_box(const TBOX &new_box) {
    box_ = new_box;
    set_diacritic_box(new_box);
    baseline_y_ = new_box.bottom();
  }
  const TBOX &red_box() const { return red_box_; }
  bool reduced() const { return reduced_; }
  void set_red_box(const TBOX &new_box) {
    red_box_ = new_box;
    reduced_ = true;
  }
  int32_t area() const { return area_; }

  int32_t repeated_set() const { return repeated_set_; }
  void set_repeated_set(int32_t set_id) { repeated_set_ = set_id; }
  TabType left_tab_type() const { return left_tab_type_; }
  void set_left_tab_type(TabType new_type) { left_tab_type_ = new_type; }
  TabType right_tab_type() const { return right_tab_type_; }
  void set_right_tab_type(TabType new_type) { right_tab_type_ = new_type; }
  BlobRegionType region_type() const { return region_type_; }
  void set_region_type(BlobRegionType new_type) { region_type_ = new_type; }
  BlobTextFlowType flow() const { return flow_; }
  void set_flow(BlobTextFlowType value) { flow_ = value; }
  BlobSpecialTextType spt_type() const { return spt_type_; }
  void set_spt_type(BlobSpecialTextType new_type) { spt_type_ = new_type; }
  bool joined() const { return joined_; }
  void set_joined(bool value) { joined_ = value; }

  int16_t left_rule() const { return left_rule_; }
  void set_left_rule(int16_t new_left) { left_rule_ = new_left; }
  int16_t right_rule() const { return right_rule_; }
  void set_right_rule(int16_t new_right) { right_rule_ = new_right; }
  int16_t left_crossing_rule() const { return left_crossing_rule_; }
  void set_left_crossing_rule(int16_t new_left) { left_crossing_rule_ = new_left; }
  int16_t right_crossing_rule() const { return right_crossing_rule_; }
  void set_right_crossing_rule(int16_t new_right) { right_crossing_rule_ = new_right; }

  int16_t base_char_top() const { return base_char_top_; }
  int16_t base_char_bottom() const { return base_char_bottom_; }
  int16_t baseline_y() const { return baseline_y_; }
  // A diacritic's base-character range differs from its own box.
  bool IsDiacritic() const {
    return base_char_top_ != box_.top() || base_char_bottom_ != box_.bottom();
  }
  void set_diacritic_box(const TBOX &diacritic_box) {
    base_char_top_ = diacritic_box.top();
    base_char_bottom_ = diacritic_box.bottom();
  }
  void set_base_char_range(int16_t top, int16_t bottom) {
    base_char_top_ = top;
    base_char_bottom_ = bottom;
  }
  BLOBNBOX *base_char_blob() const { return base_char_blob_; }
  void set_base_char_blob(BLOBNBOX *blob) { base_char_blob_ = blob; }

  int32_t line_crossings() const { return line_crossings_; }
  void set_line_crossings(int32_t value) { line_crossings_ = value; }

  ColPartition *owner() const { return owner_; }
  void set_owner(ColPartition *new_owner) { owner_ = new_owner; }

  BLOBNBOX *neighbours(BlobNeighbourDir n) const { return neighbours_[n]; }
  bool good_stroke_neighbours(BlobNeighbourDir n) const { return good_stroke_neighbours_[n]; }
  void set_neighbours(BlobNeighbourDir n, BLOBNBOX *neighbour, bool good) {
    neighbours_[n] = neighbour;
    good_stroke_neighbours_[n] = good;
  }

  float horz_stroke_width() const { return horz_stroke_width_; }
  void set_horz_stroke_width(float width) { horz_stroke_width_ = width; }
  float vert_stroke_width() const { return vert_stroke_width_; }
  void set_vert_stroke_width(float width) { vert_stroke_width_ = width; }
  float area_stroke_width() const { return area_stroke_width_; }

  bool horz_possible() const { return horz_possible_; }
  void set_horz_possible(bool value) { horz_possible_ = value; }
  bool vert_possible() const { return vert_possible_; }
  void set_vert_possible(bool value) { vert_possible_ = value; }
  bool UniquelyHorizontal() const { return horz_possible_ && !vert_possible_; }
  bool UniquelyVertical() const { return vert_possible_ && !horz_possible_; }
  bool leader_on_left() const { return leader_on_left_; }
  void set_leader_on_left(bool flag) { leader_on_left_ = flag; }
  bool leader_on_right() const { return leader_on_right_; }
  void set_leader_on_right(bool flag) { leader_on_right_ = flag; }

  static bool IsTextType(BlobRegionType type) { return type >= BRT_UNKNOWN; }
  static bool IsLineType(BlobRegionType type) { return type == BRT_HLINE || type == BRT_VLINE; }
  static bool IsImageType(BlobRegionType type) {
    return type == BRT_RECTIMAGE || type == BRT_POLYIMAGE;
  }
  static bool IsVerticalType(BlobRegionType type) {
    return type == BRT_VLINE || type == BRT_VERT_TEXT;
  }

 private:
  C_BLOB *cblob_ = nullptr;
  TBOX box_;
  TBOX red_box_;
  int32_t area_ = 0;
  int32_t repeated_set_ = 0;
  TabType left_tab_type_ = TT_NONE;
  TabType right_tab_type_ = TT_NONE;
  BlobRegionType region_type_ = BRT_UNKNOWN;
  BlobTextFlowType flow_ = BTFT_NONE;
  BlobSpecialTextType spt_type_ = BSTT_SKIP;
  bool joined_ = false;
  bool reduced_ = false;
  int16_t left_rule_ = 0;
  int16_t right_rule_ = 0;
  int16_t left_crossing_rule_ = 0;
  int16_t right_crossing_rule_ = 0;
  int16_t base_char_top_ = 0;
  int16_t base_char_bottom_ = 0;
  int16_t baseline_y_ = 0;
  int32_t line_crossings_ = 0;
  BLOBNBOX *base_char_blob_ = nullptr;
  ColPartition *owner_ = nullptr;
  BLOBNBOX *neighbours_[BND_COUNT] = {};
  float horz_stroke_width_ = 0.0f;
  float vert_stroke_width_ = 0.0f;
  float area_stroke_width_ = 0.0f;
  bool good_stroke_neighbours_[BND_COUNT] = {};
  bool horz_possible_ = false;
  bool vert_possible_ = false;
  bool leader_on_left_ = false;
  bool leader_on_right_ = false;
  bool owns_cblob_ = false;
};

// The vertical extent of the blob's top-level outline points with
// leftx <= x <= rightx after rotation by rotation; ymin and ymax keep
// 2^31 and -2^31 when no point qualifies.
void find_cblob_limits(C_BLOB *blob, float leftx, float rightx, FCOORD rotation, float &ymin,
                       float &ymax);
// The same without rotation.
void find_cblob_vlimits(C_BLOB *blob, float leftx, float rightx, float &ymin, float &ymax);
// The horizontal extent of the points with bottomy <= y <= topy.
void find_cblob_hlimits(C_BLOB *blob, float bottomy, float topy, float &xmin, float &xmax);
// A rotated copy of the blob, owned by the caller.
C_BLOB *crotate_cblob(C_BLOB *blob, FCOORD rotation);
// The current box united with the boxes of the following chopped pieces;
// leaves the iterator on the next box that has a blob and is not joined.
TBOX box_next(BLOBNBOX_IT *it);
// The current box alone; leaves the iterator on the next box not joined.
TBOX box_next_pre_chopped(BLOBNBOX_IT *it);

// A text row under construction.
class TO_ROW : public ELIST2_LINK {
 public:
  static const int kErrorWeight = 3;

  TO_ROW() { clear(); }
  // A row of the one box blob with a band from bottom to top, narrowed or
  // widened towards row_size.
  TO_ROW(BLOBNBOX *blob, float top, float bottom, float row_size);
  TO_ROW(const TO_ROW &) = delete;
  TO_ROW &operator=(const TO_ROW &) = delete;
  ~TO_ROW() = default;

  // Resets the statistics; merged, the lists, the baseline and the
  // projection stay.
  void clear();

  // Appends the box and lets the band grow gradually towards row_size.
  void add_blob(BLOBNBOX *blob, float top, float bottom, float row_size);
  // Inserts the box in order of left edge, after boxes with an equal left.
  void insert_blob(BLOBNBOX *blob);
  // The vertical projection of the row's blobs into projection.
  void compute_vertical_projection();

  BLOBNBOX_LIST *blob_list() { return &blobs_; }
  WERD_LIST *rep_words() { return &rep_words_; }

  float y_min() const { return y_min_; }
  float y_max() const { return y_max_; }
  float initial_y_min() const { return initial_y_min_; }
  void set_limits(float new_min, float new_max) {
    y_min_ = new_min;
    y_max_ = new_max;
  }

  // The row's fitted line y = m x + c and its error.
  float m() const { return m_; }
  float c() const { return c_; }
  float error() const { return error_; }
  void set_line(float new_m, float new_c, float new_error) {
    m_ = new_m;
    c_ = new_c;
    error_ = new_error;
  }
  // The line fitted with a gradient given from outside the row; y_origin and
  // credibility follow from it.
  float para_c() const { return para_c_; }
  float para_error() const { return para_error_; }
  float y_origin() const { return y_origin_; }
  float credibility() const { return credibility_; }
  void set_parallel_line(float gradient, float new_c, float new_error) {
    para_c_ = new_c;
    para_error_ = new_error;
    y_origin_ = new_c / std::sqrt(1 + gradient * gradient);
    credibility_ = blobs_.length() - kErrorWeight * new_error;
  }

  int32_t num_repeated_sets() const { return num_repeated_sets_; }
  void set_num_repeated_sets(int32_t num_sets) { num_repeated_sets_ = num_sets; }

  // One diagnostic line through tprintf.
  void print() const;

  bool merged = false;
  bool all_caps = false;
  bool used_dm_model = false;
  int16_t projection_left = 0;
  int16_t projection_right = 0;
  int32_t pitch_decision = 0;
  float fixed_pitch = 0.0f;
  float fp_space = 0.0f;
  float fp_nonsp = 0.0f;
  float pr_space = 0.0f;
  float pr_nonsp = 0.0f;
  float spacing = 0.0f;
  float xheight = 0.0f;
  int32_t xheight_evidence = 0;
  float ascrise = 0.0f;
  float descdrop = 0.0f;
  float body_size = 0.0f;
  int32_t min_space = 0;
  int32_t max_nonspace = 0;
  int32_t space_threshold = 0;
  float kern_size = 0.0f;
  float space_size = 0.0f;

 private:
  WERD_LIST rep_words_;

 public:
  // Character cell positions found by pitch analysis.
  ICOORDELT_LIST char_cells;
  QSPLINE baseline;
  STATS projection;

 private:
  BLOBNBOX_LIST blobs_;
  float y_min_ = 0.0f;
  float y_max_ = 0.0f;
  float initial_y_min_ = 0.0f;
  float m_ = 0.0f;
  float c_ = 0.0f;
  float error_ = 0.0f;
  float para_c_ = 0.0f;
  float para_error_ = 0.0f;
  float y_origin_ = 0.0f;
  float credibility_ = 0.0f;
  int32_t num_repeated_sets_ = -1;
};

ELIST2IZEH(TO_ROW)

// A block of the page under layout analysis: its boxes by size class and its
// rows. Destroying it deletes the blobs of the boxes still in its five lists,
// owned or not; the BLOCK is not deleted.
class TO_BLOCK : public ELIST_LINK {
 public:
  TO_BLOCK() { clear(); }
  explicit TO_BLOCK(BLOCK *src_block);
  TO_BLOCK(const TO_BLOCK &) = delete;
  TO_BLOCK &operator=(const TO_BLOCK &) = delete;
  ~TO_BLOCK();

  // block null, statistics 0, key_row null; the lists stay.
  void clear();

  // Edge offsets of the blobs of blobs, small_blobs and noise_blobs.
  void ComputeEdgeOffsets(Image thresholds, Image grey);
  // Drops unowned noise neighbours, then deletes unowned noise boxes, in
  // blobs, small_blobs, noise_blobs and large_blobs.
  void DeleteUnownedNoise();
  // Re-sorts the boxes of the four size lists by size.
  void ReSetAndReFilterBlobs();

  BLOBNBOX_LIST blobs;
  BLOBNBOX_LIST underlines;
  BLOBNBOX_LIST noise_blobs;
  BLOBNBOX_LIST small_blobs;
  BLOBNBOX_LIST large_blobs;
  BLOCK *block = nullptr;
  int32_t pitch_decision = 0;
  float line_spacing = 0.0f;
  float line_size = 0.0f;
  float max_blob_size = 0.0f;
  float baseline_offset = 0.0f;
  float xheight = 0.0f;
  float fixed_pitch = 0.0f;
  float kern_size = 0.0f;
  float space_size = 0.0f;
  int32_t min_space = 0;
  int32_t max_nonspace = 0;
  float fp_space = 0.0f;
  float fp_nonsp = 0.0f;
  float pr_space = 0.0f;
  float pr_nonsp = 0.0f;
  TO_ROW *key_row = nullptr;
  TO_ROW_LIST row_list;
};

ELISTIZEH(TO_BLOCK)

// The vertical projection of the blob's outlines.
void vertical_cblob_projection(C_BLOB *blob, STATS *stats);
// The vertical projection of the outline and its children: each step right
// takes y away at its column, each step left adds y.
void vertical_coutline_projection(C_OUTLINE *outline, STATS *stats);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_BLOBBOX_H_
