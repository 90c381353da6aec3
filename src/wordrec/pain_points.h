// LMPainPoints: the four bounded queues of ratings-matrix cells that the
// segmentation search should classify next, each rated by the statistics
// of joining its pieces.
#ifndef ZORVANGEL_WORDREC_PAIN_POINTS_H_
#define ZORVANGEL_WORDREC_PAIN_POINTS_H_

#include <cstdint>
#include <vector>

#include "genericheap.h"
#include "kdpair.h"
#include "matrix.h"

namespace zorvangel {

class Dict;
class WERD_RES;
struct DANGERR_INFO;
struct ViterbiStateEntry;

// The sources of pain points, in the order their queues are served.
enum LMPainPointsType {
  LM_PPTYPE_BLAMER,
  LM_PPTYPE_AMBIGS,
  LM_PPTYPE_PATH,
  LM_PPTYPE_SHAPE,
  LM_PPTYPE_NUM
};

extern const char *const LMPainPointsTypeName[LM_PPTYPE_NUM];

using PainPoint = KDPairInc<float, MATRIX_COORD>;
using PainPointHeap = GenericHeap<PainPoint>;

class LMPainPoints {
 public:
  // The width-to-height limit of ambiguity pain points.
  static const float kLooseMaxCharWhRatio;

  LMPainPoints(int max, float rat, bool fp, const Dict *d, int deb)
      : heap_capacity(max),
        max_char_wh_ratio(rat),
        assume_fixed_pitch(fp),
        dict(d),
        debug_level(deb) {}

  // Empties every queue.
  void Clear() {
    for (PainPointHeap &heap : heaps) {
      heap.clear();
    }
  }

  // Moves the best point of the first non-empty queue out; LM_PPTYPE_NUM
  // (outputs untouched) when every queue is empty.
  LMPainPointsType Deque(MATRIX_COORD *pp, float *priority);

  // Shape pain points next to every classified cell.
  void GenerateInitial(WERD_RES *word_res);
  // Joins of neighbouring characters along the best path ending at vse.
  void GenerateFromPath(float rating_cert_scale, ViterbiStateEntry *vse, WERD_RES *word_res);
  // The dangerous ambiguities of the best choice.
  void GenerateFromAmbigs(const std::vector<DANGERR_INFO> &fixpt, ViterbiStateEntry *vse,
                          WERD_RES *word_res);

  // Queues (col, row) unless it is classified, of bad shape or its queue is
  // full; with ok_to_extend, a join whose right gap is too small takes in
  // the pieces to its right first.
  bool GeneratePainPoint(int col, int row, LMPainPointsType pp_type, float special_priority,
                         bool ok_to_extend, float max_char_wh_ratio, WERD_RES *word_res);

  // Shifts every queued cell after piece index was split in two.
  void RemapForSplit(int index);

  // The queue of one type, for inspection.
  const PainPointHeap &heap(LMPainPointsType type) const { return heaps[type]; }

 private:
  PainPointHeap heaps[LM_PPTYPE_NUM];
  int32_t heap_capacity;
  float max_char_wh_ratio;
  bool assume_fixed_pitch;
  const Dict *dict;
  int32_t debug_level;
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_PAIN_POINTS_H_
