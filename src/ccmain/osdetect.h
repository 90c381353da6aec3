// Orientation and script detection: a sample of a page's blobs is
// classified in each of four quarter turns, and the answers vote for an
// orientation and a script.
#ifndef ZORVANGEL_CCMAIN_OSDETECT_H_
#define ZORVANGEL_CCMAIN_OSDETECT_H_

#include <cstdint>
#include <vector>

#include "blobbox.h"
#include "matrix.h"

namespace zorvangel {

class UNICHARSET;
class Zorvangel;

// Script ids at or past this bound have no row entry and are not voted for.
constexpr int kMaxNumberOfScripts = 120;

// The current winner of a detection.
struct OSVerdict {
  // Best orientation id: 0 to 3 quarter turns.
  int32_t orientation = 0;
  // Best script id for that orientation.
  int32_t script = 0;
  // How far the best script is ahead of the second.
  float script_confidence = 0.0f;
  // Best orientation score minus the second-best.
  float orientation_confidence = 0.0f;
};

// Callers construct it zeroed; detection adds to whatever it holds, so one
// record can gather several pages.
class OSResults {
 public:
  OSResults() = default;

  // Best orientation from the scores; ties keep the lower id.
  void update_best_orientation();
  // The verdict's orientation becomes id, with no confidence.
  void set_best_orientation(int orientation_id);
  // Best script of an orientation from its row of script scores.
  void update_best_script(int orientation_id);
  // The best-scoring script that is neither "Common" nor "NULL", or -1.
  int get_best_script(int orientation_id) const;
  // Every orientation's nonzero script scores.
  void print_scores() const;
  // One orientation's nonzero script scores.
  void print_scores(int orientation_id) const;
  // Adds the other record's scores and takes its character set.
  void accumulate(const OSResults &other);

  float orientation_scores[4] = {};
  float script_scores[4][kMaxNumberOfScripts] = {};
  // Names the script ids of script_scores; not owned.
  const UNICHARSET *charset = nullptr;
  OSVerdict verdict;
};

// Orientation votes of blobs.
class OrientationDetector {
 public:
  OrientationDetector(const std::vector<int> *allowed_scripts, OSResults *results);
  // Adds one blob's vote from its choices in the four orientations.
  bool detect_blob(BLOB_CHOICE_LIST *scores);
  // Updates the verdict's orientation and returns it.
  int get_orientation();

 private:
  OSResults *osr_;
  const std::vector<int> *allowed_scripts_;
};

// Script votes of blobs.
class ScriptDetector {
 public:
  ScriptDetector(const std::vector<int> *allowed_scripts, OSResults *results, Zorvangel *engine);
  // Adds one blob's script votes from its choices in the four orientations.
  void detect_blob(BLOB_CHOICE_LIST *scores);
  // Updates the verdict's script for the orientation; true when sure.
  bool must_stop(int orientation);

  static const char *korean_script_;
  static const char *japanese_script_;
  static const char *fraktur_script_;

 private:
  OSResults *osr_;
  int katakana_id_;
  int hiragana_id_;
  int han_id_;
  int hangul_id_;
  int japanese_id_;
  int korean_id_;
  int latin_id_;
  int fraktur_id_;
  Zorvangel *engine_;
  const std::vector<int> *allowed_scripts_;
};

// Detects on the engine's binary page by itself; the file name finds the
// zone file. Returns the number of blobs evaluated, 0 when too few.
int orientation_and_script_detection(const char *filename, OSResults *osr, Zorvangel *engine);

// Selects the text-like blobs of the to-blocks and detects on them.
int os_detect(TO_BLOCK_LIST *port_blocks, OSResults *osr, Zorvangel *engine);

// Detects on blobs that layout analysis chose. A null record means a local
// one. Returns the number of blobs evaluated, 0 when too few.
int os_detect_blobs(const std::vector<int> *allowed_scripts, BLOBNBOX_CLIST *blob_list,
                    OSResults *osr, Zorvangel *engine);

// Classifies one blob in four orientations and lets both detectors vote.
// Always false: the caller never stops early.
bool os_detect_blob(BLOBNBOX *bbox, OrientationDetector *o, ScriptDetector *s, OSResults *osr,
                    Zorvangel *engine);

// Degrees of an orientation id: 0, 270, 180, 90; -1 for any other id.
int OrientationIdToValue(const int &id);

// The order in which n blobs are sampled: counter values with their lowest
// ceil(log2 n) bits reversed, those of n or more left out. It spreads the
// first evaluations over the whole list.
std::vector<int> BitReversedOrder(int n);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_OSDETECT_H_
