// LMConsistencyInfo: what a segmentation path has seen so far of
// punctuation, case, script, character type, font, spacing and x-height,
// from which its consistency penalties are judged.
#ifndef ZORVANGEL_WORDREC_LM_CONSISTENCY_H_
#define ZORVANGEL_WORDREC_LM_CONSISTENCY_H_

#include <cstdint>

#include "dawg.h"
#include "dict.h"

namespace zorvangel {

class BLOB_CHOICE;

struct LMConsistencyInfo {
  // Script positions, the indices of the x-height arrays.
  static const int kSubscript = 0, kNormal = 1, kSuperscript = 2, kPositionCount = 3;

  // A copy of the parent's record, or the fresh record without one.
  explicit LMConsistencyInfo(const LMConsistencyInfo *parent) {
    if (parent == nullptr) {
      punc_edge = NO_EDGE;
      alpha_count = 0;
      digit_count = 0;
      punc_count = 0;
      other_count = 0;
      xheight_verdict = XH_GOOD;
      non_initial_upper_count = 0;
      lower_count = 0;
      script_id = 0;
      bad_space_count = 0;
      for (int i = 0; i < kPositionCount; ++i) {
        xheight_min[i] = 0.0f;
        xheight_max[i] = 256.0f;
        position_count[i] = 0;
        position_punc_count[i] = 0;
      }
      last_position = -1;
      position_changes = 0;
      punc_invalid = false;
      script_mismatch = false;
      font_mismatch = false;
    } else {
      *this = *parent;
    }
  }
  LMConsistencyInfo(const LMConsistencyInfo &) = default;
  LMConsistencyInfo &operator=(const LMConsistencyInfo &) = default;

  int NumBadPunc() const { return punc_invalid ? punc_count : 0; }
  int NumBadCase() const {
    return non_initial_upper_count < lower_count ? non_initial_upper_count : lower_count;
  }
  int NumBadCharType() const {
    return NumBadPunc() + other_count + (alpha_count < digit_count ? alpha_count : digit_count);
  }
  int NumBadSpacing() const { return bad_space_count; }
  bool IsConsistent() const {
    return NumBadPunc() == 0 && NumBadCase() == 0 && NumBadCharType() == 0 && !script_mismatch &&
           !font_mismatch && xheight_verdict != XH_INCONSISTENT;
  }
  // The x-height range of the normal position the path still allows.
  void NormalXHeightRange(float *min_height, float *max_height) const {
    if (xheight_verdict == XH_INCONSISTENT) {
      *min_height = 0.0f;
      *max_height = 32767.0f;
    } else {
      *min_height = xheight_min[kNormal];
      *max_height = xheight_max[kNormal];
    }
  }

  // Takes one more character into the x-height fields and the verdict.
  void ComputeXheightConsistency(const BLOB_CHOICE *b, bool is_punctuation);

  EdgeRef punc_edge;
  int32_t alpha_count;
  int32_t digit_count;
  int32_t punc_count;
  int32_t other_count;
  XHeightConsistencyEnum xheight_verdict;
  int32_t non_initial_upper_count;
  int32_t lower_count;
  int32_t script_id;
  int32_t bad_space_count;
  float xheight_min[kPositionCount];
  float xheight_max[kPositionCount];
  int16_t position_count[kPositionCount];
  int16_t position_punc_count[kPositionCount];
  int16_t last_position;
  int16_t position_changes;
  bool punc_invalid;
  bool script_mismatch;
  bool font_mismatch;
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_LM_CONSISTENCY_H_
