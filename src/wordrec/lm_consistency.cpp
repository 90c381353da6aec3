// The x-height part of a path's consistency record.
#include "lm_consistency.h"

#include <cstdlib>

#include "choices.h"

namespace zorvangel {

void LMConsistencyInfo::ComputeXheightConsistency(const BLOB_CHOICE *b, bool is_punctuation) {
  if (xheight_verdict == XH_INCONSISTENT) {
    return; // once inconsistent, always inconsistent
  }
  int previous = last_position;
  int pos;
  if (b->yshift() > 1.0f) {
    pos = kSuperscript;
  } else if (b->yshift() < -1.0f) {
    pos = kSubscript;
  } else {
    pos = kNormal;
  }
  last_position = static_cast<int16_t>(pos);
  ++position_count[pos];
  if (is_punctuation) {
    ++position_punc_count[pos];
  }
  if (previous != -1) {
    position_changes = static_cast<int16_t>(position_changes + abs(previous - pos));
  }
  if (b->min_xheight() > xheight_min[pos]) {
    xheight_min[pos] = b->min_xheight();
  }
  if (b->max_xheight() < xheight_max[pos]) {
    xheight_max[pos] = b->max_xheight();
  }
  if (previous == -1) {
    // The first character decides only whether the word starts in the
    // normal position.
    xheight_verdict = position_count[kNormal] == 1 ? XH_GOOD : XH_SUBNORMAL;
    return;
  }
  for (int i = 0; i < kPositionCount; ++i) {
    if (xheight_max[i] < xheight_min[i]) {
      xheight_verdict = XH_INCONSISTENT;
      return;
    }
  }
  // Sub- and superscripts are rarely mostly punctuation.
  if (position_punc_count[kSubscript] > 0.4 * position_count[kSubscript] ||
      position_punc_count[kSuperscript] > 0.4 * position_count[kSuperscript]) {
    xheight_verdict = XH_INCONSISTENT;
    return;
  }
  // Nor are they far smaller than the body text.
  if (xheight_min[kNormal] > 0.0f) {
    double sub_ratio = static_cast<double>(xheight_max[kSubscript]) / xheight_min[kNormal];
    double sup_ratio = static_cast<double>(xheight_max[kSuperscript]) / xheight_min[kNormal];
    if (sub_ratio < 0.4 || sup_ratio < 0.4) {
      xheight_verdict = XH_INCONSISTENT;
      return;
    }
  }
  if (position_changes > 1) {
    xheight_verdict = XH_INCONSISTENT;
    return;
  }
  xheight_verdict = (position_count[kSubscript] == 0 && position_count[kSuperscript] == 0)
                        ? XH_GOOD
                        : XH_SUBNORMAL;
}

} // namespace zorvangel
