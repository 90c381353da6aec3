// Test helpers for blob features, adapted templates and classification:
// a classifier that shows its protected state, polygonal blobs made from
// chain-code rectangles and rings, and a small character set.
#ifndef ZORVANGEL_TESTS_CLASSIFY_MATCHING_FIXTURES_H_
#define ZORVANGEL_TESTS_CLASSIFY_MATCHING_FIXTURES_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../ccstruct/outline_builder.h"
#include "adapted_templates.h"
#include "blobs.h"
#include "classify.h"
#include "coutln.h"
#include "stepblob.h"
#include "classifier_fixtures.h"

namespace zorvangel {

// The classifier with the rest of its protected state in reach of the
// tests.
class MatchClassify : public TestClassify {
 public:
  using Classify::AdaptedTemplates;
  using Classify::BackupTemplates;
  using Classify::BaselineCutoffTable;
  using Classify::ConfigMaskAll;
  using Classify::int_matcher_;
  using Classify::ProtoMaskAll;
  using Classify::static_shape_classifier_;
};

// A polygonal blob with the chain-code blob its vertices point into.
struct HeldBlob {
  std::unique_ptr<C_BLOB> source;
  std::unique_ptr<TBLOB> blob;
};

// The outlines (owned by the blob from then on), nested by containment,
// approximated with their source steps kept, in image coordinates.
inline HeldBlob MakeHeldBlob(const std::vector<C_OUTLINE *> &outlines) {
  HeldBlob held;
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  for (C_OUTLINE *outline : outlines) {
    it.add_to_end(outline);
  }
  held.source = std::make_unique<C_BLOB>(&list);
  held.blob.reset(TBLOB::PolygonalCopy(true, held.source.get()));
  // An identity normalisation, so that the chain code and the polygon agree
  // (a default one shifts y by the baseline offset).
  held.blob->Normalize(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, false,
                       nullptr);
  return held;
}

inline HeldBlob RectBlob(int left, int bottom, int right, int top) {
  return MakeHeldBlob({MakeRect(left, bottom, right, top)});
}

// A square ring: an outer square with a square hole of the given margin.
inline HeldBlob RingBlob(int left, int bottom, int size, int margin) {
  return MakeHeldBlob({MakeRect(left, bottom, left + size, bottom + size),
                       MakeRect(left + margin, bottom + margin, left + size - margin,
                                bottom + size - margin, true)});
}

// Space, joined and broken, then the letters of letters in order.
inline void SmallCharset(UNICHARSET *set, const char *letters = "abcdefgh") {
  for (const char *p = letters; *p != '\0'; ++p) {
    std::string s(1, *p);
    set->unichar_insert(s.c_str());
    set->set_isalpha(set->unichar_to_id(s.c_str()), true);
  }
  for (int id = 0; id < set->size(); ++id) {
    set->set_normed(id, set->id_to_unichar(id));
  }
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CLASSIFY_MATCHING_FIXTURES_H_
