// AssociateStats and AssociateUtils: how well a run of pieces col..row of a
// chopped word fits one character (width, inner gaps and, for fixed-pitch
// text, the gaps around it and the width pattern of the path so far).
#ifndef ZORVANGEL_WORDREC_ASSOCIATE_H_
#define ZORVANGEL_WORDREC_ASSOCIATE_H_

#include <cstdint>

namespace zorvangel {

class WERD_RES;

struct AssociateStats {
  AssociateStats() { Clear(); }

  void Clear() {
    shape_cost = 0.0f;
    bad_shape = false;
    full_wh_ratio = 0.0f;
    full_wh_ratio_total = 0.0f;
    full_wh_ratio_var = 0.0f;
    right_gap_too_small = false;
    gap_sum = 0;
  }

  float shape_cost;          // fixed-pitch shape cost of the join
  bool bad_shape;            // the join is not an acceptable character
  float full_wh_ratio;       // normalised width plus normalised right gap
  float full_wh_ratio_total; // sum of full_wh_ratio along the path
  float full_wh_ratio_var;   // squared deviations of full_wh_ratio along the path
  bool right_gap_too_small;  // the gap to the right neighbour is under kMinGap
  int32_t gap_sum;           // sum of the gaps inside the join
};

class AssociateUtils {
 public:
  // The smallest normalised gap that separates fixed-pitch characters.
  static const float kMinGap;
  // Above this normalised width a fixed-pitch character pays its width
  // squared.
  static const float kMaxFixedPitchCharAspectRatio;

  // Fills stats for the join col..row extending a path of parent_path_len
  // characters whose last statistics are parent_stats (null at the start).
  static void ComputeStats(int col, int row, const AssociateStats *parent_stats,
                           int parent_path_len, bool fixed_pitch, float max_char_wh_ratio,
                           WERD_RES *word_res, bool debug, AssociateStats *stats);

  static float FixedPitchWidthCost(float norm_width, float right_gap, bool end_pos,
                                   float max_char_wh_ratio);
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_ASSOCIATE_H_
