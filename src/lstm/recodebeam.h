// The beam search that turns the per-timestep outputs of the line network
// into scored paths of recoder codes, optionally guided by a dictionary, and
// reads words, characters and labels off the best paths.
#ifndef ZORVANGEL_LSTM_RECODEBEAM_H_
#define ZORVANGEL_LSTM_RECODEBEAM_H_

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "choices.h"
#include "generic2darray.h"
#include "genericheap.h"
#include "kdpair.h"
#include "pageres.h"
#include "rect.h"
#include "unicharcompress.h"

namespace zorvangel {

class Dict;
class DawgPositionVector;
class NetworkIO;
class UNICHARSET;

// Class of an output code at one timestep.
enum TopNState { TOPN_BEST2, TOPN_TOP_N, TOPN_REST, TOPN_COUNT };

// What may follow a node.
enum NodeContinuation { CONT_ANYTHING, CONT_ONLY_DUP, CONT_NO_DUP, CONT_COUNT };

extern const char *kNodeContNames[];

// One step of one path. A node owns its dictionary positions: moving a node
// moves them, and the moved-from node is left without any.
struct RecodeNode {
  RecodeNode()
      : code(-1),
        unichar_id(INVALID_UNICHAR_ID),
        permuter(PERM_TOP_CHOICE),
        dawg_start(false),
        word_start(false),
        word_end(false),
        duplicate(false),
        certainty(0.0f),
        score(0.0f),
        prev(nullptr),
        dawg_positions(nullptr),
        code_hash(0) {}
  RecodeNode(int c, int uni_id, PermuterType perm, bool dawg_start_flag, bool word_start_flag,
             bool end, bool dup, float cert, float s, const RecodeNode *p,
             DawgPositionVector *positions, uint64_t hash)
      : code(c),
        unichar_id(uni_id),
        permuter(perm),
        dawg_start(dawg_start_flag),
        word_start(word_start_flag),
        word_end(end),
        duplicate(dup),
        certainty(cert),
        score(s),
        prev(p),
        dawg_positions(positions),
        code_hash(hash) {}
  RecodeNode(RecodeNode &&src) noexcept : dawg_positions(nullptr) { *this = std::move(src); }
  RecodeNode &operator=(RecodeNode &&src) noexcept;
  RecodeNode(const RecodeNode &) = delete;
  RecodeNode &operator=(const RecodeNode &) = delete;
  ~RecodeNode();

  void Print(int null_char, const UNICHARSET &unicharset, int depth) const;

  int code;
  int unichar_id;
  PermuterType permuter;
  bool dawg_start;
  bool word_start;
  bool word_end;
  bool duplicate;
  float certainty;
  float score;
  const RecodeNode *prev;
  DawgPositionVector *dawg_positions;
  uint64_t code_hash;
};

using RecodePair = KDPairInc<double, RecodeNode>;
using RecodeHeap = GenericHeap<RecodePair>;

// One alternative text of the choice lists: text owned by the character set.
using RecodeChoice = std::pair<const char *, float>;

class RecodeBeamSearch {
 public:
  // Capacity of the heaps by pending code length.
  static const int kBeamWidths[RecodedCharID::kMaxCodeLength + 1];
  static constexpr int kLengthSlots = RecodedCharID::kMaxCodeLength + 1;
  static constexpr int kHeapsPerStep = 2 * CONT_COUNT * kLengthSlots;
  // The lowest certainty with which a non-null code is continued.
  static constexpr float kCertaintyFloor = -20.0f;
  // The number of best codes that are classed and the length-0 capacity.
  static constexpr int kTopN = 5;
  // Outputs below this probability are not recorded as choices.
  static constexpr float kChoiceThreshold = 0.01f;

  RecodeBeamSearch(const UnicharCompress &recoder, int null_char, bool simple_text, Dict *dict);
  ~RecodeBeamSearch();
  RecodeBeamSearch(const RecodeBeamSearch &) = delete;
  RecodeBeamSearch &operator=(const RecodeBeamSearch &) = delete;

  // The main pass over all timesteps of a float output.
  void Decode(const NetworkIO &output, double dict_ratio, double cert_offset,
              double worst_dict_cert, const UNICHARSET *charset, int lstm_choice_mode = 0);
  void Decode(const GENERIC_2D_ARRAY<float> &output, double dict_ratio, double cert_offset,
              double worst_dict_cert, const UNICHARSET *charset);
  // One more pass that leaves out the codes already found per character.
  void DecodeSecondaryBeams(const NetworkIO &output, double dict_ratio, double cert_offset,
                            double worst_dict_cert, const UNICHARSET *charset,
                            int lstm_choice_mode = 0);

  // ---- Results of the last Decode.
  void ExtractBestPathAsLabels(std::vector<int> *labels, std::vector<int> *xcoords) const;
  void ExtractBestPathAsUnicharIds(bool debug, const UNICHARSET *unicharset,
                                   std::vector<int> *unichar_ids, std::vector<float> *certs,
                                   std::vector<float> *ratings, std::vector<int> *xcoords) const;
  void ExtractBestPathAsWords(const TBOX &line_box, float scale_factor, bool debug,
                              const UNICHARSET *unicharset, PointerVector<WERD_RES> *words,
                              int lstm_choice_mode = 0);
  void extractSymbolChoices(const UNICHARSET *unicharset);
  void segmentTimestepsByCharacters();
  static std::vector<std::vector<RecodeChoice>> combineSegmentedTimesteps(
      std::vector<std::vector<std::vector<RecodeChoice>>> *segmentedTimesteps);

  static void ExtractPathAsUnicharIds(const std::vector<const RecodeNode *> &best_nodes,
                                      std::vector<int> *unichar_ids, std::vector<float> *certs,
                                      std::vector<float> *ratings, std::vector<int> *xcoords,
                                      std::vector<int> *character_boundaries = nullptr);
  static void calculateCharBoundaries(std::vector<int> *starts, std::vector<int> *ends,
                                      std::vector<int> *character_boundaries, int maxWidth);

  // ---- Debug printers.
  void DebugBeams(const UNICHARSET &unicharset) const;
  void DebugPath(const UNICHARSET *unicharset, const std::vector<const RecodeNode *> &path) const;
  void DebugUnicharPath(const UNICHARSET *unicharset, const std::vector<const RecodeNode *> &path,
                        const std::vector<int> &unichar_ids, const std::vector<float> &certs,
                        const std::vector<float> &ratings, const std::vector<int> &xcoords) const;
  void PrintBeam2(bool uids, int num_outputs, const UNICHARSET *charset, bool secondary) const;

  static int HeapIndex(bool is_dawg, int cont, int length) {
    return (is_dawg * CONT_COUNT + cont) * kLengthSlots + length;
  }

  // Per timestep of the last Decode with a choice mode, the likely outputs.
  std::vector<std::vector<RecodeChoice>> step_choices;
  // Per character of the best path, the step choices of its timesteps.
  std::vector<std::vector<std::vector<RecodeChoice>>> char_step_choices;
  // Per character of the best path, one alternative per pass.
  std::vector<std::vector<RecodeChoice>> char_alternatives;
  // Per character of the best path, the codes the next pass leaves out.
  std::vector<std::unordered_set<int>> excluded_codes;

  // For tests and debugging: the character boundaries of the last words.
  const std::vector<int> &char_boundaries() const { return char_boundaries_; }

 private:
  // Everything kept for one timestep.
  struct RecodeBeam {
    RecodeBeam() { Clear(); }
    void Clear();
    RecodeHeap heaps[kHeapsPerStep];
    RecodeNode best_dawg_starts[CONT_COUNT];
  };

  void ExtractBestPaths(std::vector<const RecodeNode *> *best_nodes,
                        std::vector<const RecodeNode *> *second_nodes) const;
  void ExtractPath(const RecodeNode *node, std::vector<const RecodeNode *> *path) const;
  void ExtractPath(const RecodeNode *node, std::vector<const RecodeNode *> *path,
                   int limiter) const;
  WERD_RES *InitializeWord(bool leading_space, const TBOX &line_box, int word_start, int word_end,
                           float space_certainty, const UNICHARSET *unicharset,
                           const std::vector<int> &xcoords, float scale_factor);

  void ComputeTopN(const float *outputs, int num_outputs, int top_n);
  void ComputeSecTopN(std::unordered_set<int> *exList, const float *outputs, int num_outputs,
                      int top_n);
  void DecodeStep(const float *outputs, int t, double dict_ratio, double cert_offset,
                  double worst_dict_cert, const UNICHARSET *charset, bool debug = false);
  void DecodeSecondaryStep(const float *outputs, int t, double dict_ratio, double cert_offset,
                           double worst_dict_cert, const UNICHARSET *charset, bool debug = false);
  // The body of both steps, on the given list of beams.
  void DecodeStepOn(std::vector<RecodeBeam *> *beams, const float *outputs, int t,
                    double dict_ratio, double cert_offset, double worst_dict_cert,
                    const UNICHARSET *charset, bool debug);
  void SaveMostCertainChoices(const float *outputs, int num_outputs, const UNICHARSET *charset,
                              int xCoord);
  void ContinueContext(const RecodeNode *prev, int index, const float *outputs,
                       TopNState top_n_flag, const UNICHARSET *unicharset, double dict_ratio,
                       double cert_offset, double worst_dict_cert, RecodeBeam *step);
  void ContinueUnichar(int code, int unichar_id, float cert, float worst_dict_cert,
                       float dict_ratio, bool use_dawgs, NodeContinuation cont,
                       const RecodeNode *prev, RecodeBeam *step);
  void ContinueDawg(int code, int unichar_id, float cert, NodeContinuation cont,
                    const RecodeNode *prev, RecodeBeam *step);
  void PushInitialDawgIfBetter(int code, int unichar_id, PermuterType permuter, bool start,
                               bool end, float cert, NodeContinuation cont, const RecodeNode *prev,
                               RecodeBeam *step);
  void PushDupOrNoDawgIfBetter(int length, bool dup, int code, int unichar_id, float cert,
                               float worst_dict_cert, float dict_ratio, bool use_dawgs,
                               NodeContinuation cont, const RecodeNode *prev, RecodeBeam *step);
  void PushHeapIfBetter(int max_size, int code, int unichar_id, PermuterType permuter,
                        bool dawg_start, bool word_start, bool end, bool dup, float cert,
                        const RecodeNode *prev, DawgPositionVector *d, RecodeHeap *heap);
  void PushHeapIfBetter(int max_size, RecodeNode *node, RecodeHeap *heap);
  bool UpdateHeapIfMatched(RecodeNode *new_node, RecodeHeap *heap);
  uint64_t ComputeCodeHash(int code, bool dup, const RecodeNode *prev) const;
  // Fresh initial dictionary positions, owned by the caller.
  DawgPositionVector *InitialDawgs() const;
  void DebugBeamPos(const UNICHARSET &unicharset, const RecodeHeap &heap) const;

  std::vector<int> char_boundaries_;
  const UnicharCompress &recoder_;
  std::vector<RecodeBeam *> beams_;
  std::vector<RecodeBeam *> secondary_beams_;
  int beam_count_;
  std::vector<TopNState> code_classes_;
  int best_code_;
  int runner_up_code_;
  GenericHeap<KDPairInc<float, int>> class_heap_;
  Dict *dict_;
  bool space_delimited_;
  bool simple_text_;
  int null_char_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_RECODEBEAM_H_
