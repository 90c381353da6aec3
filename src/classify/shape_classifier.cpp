// The default behaviour of the shape-classifier interface and the adapter
// over the static templates.
#include "shape_classifier.h"

#include <string>

#include "classify.h"
#include "errcode.h"
#include "shape_table.h"
#include "tprintf.h"
#include "training_sample.h"
#include "unicharset.h"

namespace zorvangel {

// Classifies into shapes through ClassifySample, then spreads each shape over its characters.
// Earlier contents of results are discarded. The shape table is used without a check, so it must
// be present.
int ShapeClassifier::UnicharClassifySample(const TrainingSample &sample, Image page_pix, int debug,
                                           int keep_this, std::vector<UnicharRating> *results) {
  results->clear();
  std::vector<ShapeRating> shape_results;
  int num_shape_results = ClassifySample(sample, page_pix, debug, keep_this, &shape_results);
  const ShapeTable *shapes = GetShapeTable();
  // One slot per character of the set, -1 at the start. The same map is passed for every shape, so
  // what one call records in it is there for the next.
  std::vector<int> unichar_map(shapes->unicharset()->size(), -1);
  // The second bound guards against a returned count larger than the list.
  for (int r = 0; r < num_shape_results && r < static_cast<int>(shape_results.size()); ++r) {
    shapes->AddShapeToResults(shape_results[r], &unichar_map, results);
  }
  return static_cast<int>(results->size());
}

// Stops the program with a message. UnicharClassifySample and BestShapeForUnichar above and below
// call this method, so a subclass that keeps either of them has to override it.
int ShapeClassifier::ClassifySample(const TrainingSample & /*sample*/, Image /*page_pix*/,
                                    int /*debug*/, int /*keep_this*/,
                                    std::vector<ShapeRating> * /*results*/) {
  ASSERT_FAILED.error("\"Must implement ClassifySample!\" == nullptr", LOG_ABORT,
                      "in file %s, line %d", "src/classify/shapeclassifier", 60);
  return 0;
}

// Asks ClassifySample to keep unichar_id and returns the first answer whose shape contains it,
// which is the best one only if the answers come best first. Without a match it returns -1 and
// leaves *result untouched; result may be null when only the id is wanted.
int ShapeClassifier::BestShapeForUnichar(const TrainingSample &sample, Image page_pix,
                                         int unichar_id, ShapeRating *result) {
  const ShapeTable *shapes = GetShapeTable();
  std::vector<ShapeRating> results;
  int num_results = ClassifySample(sample, page_pix, 0, unichar_id, &results);
  for (int r = 0; r < num_results && r < static_cast<int>(results.size()); ++r) {
    if (shapes->GetShape(results[r].shape_id).ContainsUnichar(unichar_id)) {
      if (result != nullptr) {
        *result = results[r];
      }
      return results[r].shape_id;
    }
  }
  return -1;
}

const UNICHARSET &ShapeClassifier::GetUnicharset() const {
  return *GetShapeTable()->unicharset();
}

// Draws nothing, so the index comes back unchanged.
int ShapeClassifier::DisplayClassifyAs(const TrainingSample & /*sample*/, Image /*page_pix*/,
                                       int /*unichar_id*/, int index,
                                       std::vector<ScrollView *> & /*windows*/) {
  return index;
}

// Prints one line per answer, with the ids of its fonts when it has any. The ids must be valid in
// the set that GetUnicharset returns.
void ShapeClassifier::UnicharPrintResults(const char *context,
                                          const std::vector<UnicharRating> &results) const {
  tprintf("%s\n", context);
  for (const UnicharRating &result : results) {
    tprintf("%g: c_id=%d=%s", result.rating, result.unichar_id,
            GetUnicharset().id_to_unichar(result.unichar_id));
    if (!result.fonts.empty()) {
      tprintf(" Font Vector:");
      for (const ScoredFont &font : result.fonts) {
        tprintf(" %d", font.fontinfo_id);
      }
    }
    tprintf("\n");
  }
}

// [J] marks an answer flagged as joined and [B] one flagged as broken; both can appear on one
// line.
void ShapeClassifier::PrintResults(const char *context,
                                   const std::vector<ShapeRating> &results) const {
  tprintf("%s\n", context);
  for (const ShapeRating &result : results) {
    tprintf("%g:", result.rating);
    if (result.joined) {
      tprintf("[J]");
    }
    if (result.broken) {
      tprintf("[B]");
    }
    tprintf(" %s\n", GetShapeTable()->DebugStr(result.shape_id).c_str());
  }
}

// Drops an answer when every character of its shape already occurs in earlier answers. With shapes
// {a, b}, {b} and {b, c} the second goes, and the third stays because of c. The order of the list
// decides what is kept, and the first answer always stays.
void ShapeClassifier::FilterDuplicateUnichars(std::vector<ShapeRating> *results) const {
  std::vector<ShapeRating> filtered_results;
  const ShapeTable *shapes = GetShapeTable();
  for (size_t r = 0; r < results->size(); ++r) {
    if (r > 0) {
      const Shape &shape_r = shapes->GetShape((*results)[r].shape_id);
      int c;
      for (c = 0; c < shape_r.size(); ++c) {
        int unichar_id = shape_r[c].unichar_id;
        size_t s;
        // Comparing with the unfiltered list loses nothing: the characters of a dropped answer
        // were themselves all named before it.
        for (s = 0; s < r; ++s) {
          if (shapes->GetShape((*results)[s].shape_id).ContainsUnichar(unichar_id)) {
            break;
          }
        }
        if (s == r) {
          break; // a character no earlier answer named
        }
      }
      // The loop ran to its end, so no new character was found. A later shape with no characters
      // ends up here too and is dropped.
      if (c == shape_r.size()) {
        continue;
      }
    }
    filtered_results.push_back((*results)[r]);
  }
  *results = filtered_results;
}

// Leaves the work to CharNormTrainingSample, which gives characters directly, so no shape list is
// built on the way. The page image is not used.
int ZorvClassifier::UnicharClassifySample(const TrainingSample &sample, Image /*page_pix*/,
                                          int debug, int keep_this,
                                          std::vector<UnicharRating> *results) {
  // The debug levels belong to the shared Classify object, so they are saved as plain numbers and
  // put back after the call. Otherwise one debugged sample would leave later ones verbose.
  int old_matcher_level = classify_->matcher_debug_level;
  int old_matcher_flags = classify_->matcher_debug_flags;
  int old_classify_level = classify_->classify_debug_level;
  if (debug) {
    classify_->matcher_debug_level.set_value(2);
    classify_->matcher_debug_flags.set_value(25);
    classify_->classify_debug_level.set_value(3);
  }
  classify_->CharNormTrainingSample(pruner_only_, keep_this, sample, results);
  if (debug) {
    classify_->matcher_debug_level.set_value(old_matcher_level);
    classify_->matcher_debug_flags.set_value(old_matcher_flags);
    classify_->classify_debug_level.set_value(old_classify_level);
  }
  return static_cast<int>(results->size());
}

// The table stays owned by the Classify object; the caller must not delete the pointer. It is null
// when no table is held.
const ShapeTable *ZorvClassifier::GetShapeTable() const {
  return classify_->static_shape_table_.get();
}

// Reads the set from the Classify object directly, so unlike the base version it needs no shape
// table.
const UNICHARSET &ZorvClassifier::GetUnicharset() const {
  return classify_->unicharset;
}

// Opens no window and only reports when the character has no built-in templates. A negative id is
// passed over silently, and index is returned unchanged in every case.
int ZorvClassifier::DisplayClassifyAs(const TrainingSample & /*sample*/, Image /*page_pix*/,
                                      int unichar_id, int index,
                                      std::vector<ScrollView *> & /*windows*/) {
  if (unichar_id >= 0) {
    const INT_TEMPLATES_STRUCT *templates = classify_->StaticTemplates.get();
    // The order matters: the templates must exist and the id must lie within both limits before
    // Class is indexed. The cast to unsigned relies on the test for negative ids above.
    bool has_class = templates != nullptr && unichar_id < MAX_NUM_CLASSES &&
                     static_cast<uint32_t>(unichar_id) < templates->NumClasses &&
                     templates->Class[unichar_id] != nullptr;
    if (!has_class) {
      tprintf("No built-in templates for class/shape %d\n", unichar_id);
    }
  }
  return index;
}

} // namespace zorvangel
