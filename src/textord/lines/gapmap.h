// The gap map of a block: the columns in which big gaps run through most of
// the block's rows, as they do between the columns of a table.
#ifndef ZORVANGEL_TEXTORD_GAPMAP_H_
#define ZORVANGEL_TEXTORD_GAPMAP_H_

#include <cstdint>
#include <vector>

#include "blobbox.h"
#include "params.h"

namespace zorvangel {

BOOL_VAR_H(gapmap_debug);
BOOL_VAR_H(gapmap_use_ends);
BOOL_VAR_H(gapmap_no_isolated_quanta);
DOUBLE_VAR_H(gapmap_big_gaps);

class GAPMAP {
 public:
  explicit GAPMAP(TO_BLOCK *block);
  GAPMAP(const GAPMAP &) = delete;
  GAPMAP &operator=(const GAPMAP &) = delete;

  // Whether the stretch from left to right touches a full bucket.
  bool table_gap(int16_t left, int16_t right) const;

  int16_t row_count = 0;
  int16_t left_limit = INT16_MAX;
  int16_t right_limit = -INT16_MAX;
  int16_t bucket_width = 0;
  std::vector<int16_t> bucket_counts;
  int16_t last_bucket = 0;
  bool has_table_gaps = false;

 private:
  // Crossed in more than half the rows.
  bool full(int32_t bucket) const { return bucket_counts[bucket] > row_count / 2; }
  // Adds one crossing to the buckets first to last.
  void add_crossing(int32_t first, int32_t last);
  // The map without buckets.
  void make_empty();
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_GAPMAP_H_
