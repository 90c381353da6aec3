// The answers gathered for one blob while the matchers run, before they
// become the blob's choices.
#ifndef ZORVANGEL_CLASSIFY_CLASSIFICATION_RESULTS_H_
#define ZORVANGEL_CLASSIFY_CLASSIFICATION_RESULTS_H_

#include <cstdint>
#include <vector>

#include "class_pruner.h"
#include "shapes.h"

namespace zorvangel {

struct ADAPT_RESULTS {
  // Outline length in feature units; set by the matchers.
  int32_t blob_length = INT32_MAX;
  // Some answer names a whole character (not a fragment).
  bool has_whole_char = false;
  // The best whole-character answer: its character, place and rating.
  int32_t top_unichar_id = -1;
  int32_t top_match_index = -1;
  float top_rating = 0.0f;
  // At most one answer per character id.
  std::vector<UnicharRating> matches;
  std::vector<CP_RESULT_STRUCT> pruner_results;
};

// Higher ratings first; equal ratings by the smaller character id.
bool SortDescendingRating(const UnicharRating &a, const UnicharRating &b);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_CLASSIFICATION_RESULTS_H_
