// The character-normalisation prototypes: per character a few statistical
// summaries of its size and vertical position.
#ifndef ZORVANGEL_CLASSIFY_NORMALIZATION_MATCH_H_
#define ZORVANGEL_CLASSIFY_NORMALIZATION_MATCH_H_

#include <cstdint>
#include <vector>

#include "feature_sets.h"
#include "feature_summary.h"
#include "oldlist.h"
#include "params.h"

namespace zorvangel {

struct NormProtoTable {
  NormProtoTable() = default;
  ~NormProtoTable();
  NormProtoTable(const NormProtoTable &) = delete;
  NormProtoTable &operator=(const NormProtoTable &) = delete;

  uint16_t param_count = 0;
  int32_t class_count = 0;
  PARAM_DESC *param_desc = nullptr; // owned, param_count entries
  // One list of owned PROTOTYPEs per character id; null when empty.
  std::vector<list_rec *> class_protos;
};

// The dimensions of a "cn" feature.
constexpr int kCharNormDimensions = 4;

// 10 x parameter 1 of a "cn" feature: the outline length in units of 256.
float ActualOutlineLength(FEATURE_STRUCT *feature);
// A new set holding the one "cn" feature of the summary.
FEATURE_SET_STRUCT *ExtractCharNormFeatures(const INT_FX_RESULT_STRUCT &fx_info);

DOUBLE_VAR_H(classify_norm_adj_midpoint);
DOUBLE_VAR_H(classify_norm_adj_curl);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_NORMALIZATION_MATCH_H_
