// Wordrec: the word recogniser's level of the engine's class chain, between
// the shape classifier and the engine. It owns the parameters of chopping
// and of the segmentation search and the language model that scores
// segmentation paths, and offers the engine its word entry points.
#ifndef ZORVANGEL_WORDREC_WORDREC_H_
#define ZORVANGEL_WORDREC_WORDREC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "blobs.h"
#include "choices.h"
#include "classify.h"
#include "genericheap.h"
#include "kdpair.h"
#include "language_model.h"
#include "pain_points.h"
#include "params.h"
#include "rect.h"
#include "stop_test.h"

namespace zorvangel {

class BlamerBundle;
class SEAM;
class WERD_RES;
class ZorvdataManager;
struct TBLOB;
struct TWERD;

struct BestChoiceBundle;
struct DANGERR_INFO;

// What Viterbi work is pending for one column of the ratings matrix.
class SegSearchPending {
 public:
  SegSearchPending() = default;

  // Every cell of the column counts as just classified.
  void MarkColumnClassified() { whole_column_classified = true; }
  // The one cell of the column classified since the last update.
  void MarkRowClassified(int row) { just_classified_row = row; }
  // The parent states changed: every cell must be combined again.
  void MarkRevisit() { revisit_column = true; }
  void Clear() {
    just_classified_row = -1;
    revisit_column = false;
    whole_column_classified = false;
  }

  bool HasWork() const {
    return just_classified_row >= 0 || revisit_column || whole_column_classified;
  }
  bool RowJustClassified(int row) const {
    return row == just_classified_row || whole_column_classified;
  }
  // The one row to update, or -1 when the whole column has work.
  int OnlyRow() const {
    return whole_column_classified || revisit_column ? -1 : just_classified_row;
  }

 private:
  int32_t just_classified_row = -1;
  bool revisit_column = false;
  bool whole_column_classified = false;
};

// The chopper's heaps: candidate split points by bend angle, queued seams
// (best first) and the pile of evaluated seams (worst on top).
using PointPair = KDPairInc<float, EDGEPT *>;
using PointHeap = GenericHeap<PointPair>;
using SeamPair = KDPtrPairInc<float, SEAM>;
using SeamQueue = GenericHeap<SeamPair>;
using SeamDecPair = KDPtrPairDec<float, SEAM>;
using SeamPile = GenericHeap<SeamDecPair>;

struct SPLIT;

class Wordrec : public Classify {
 public:
  Wordrec();
  ~Wordrec() override;

  // Classifies the pieces start..end of the chopped word joined into one
  // blob; every choice of the new list (the caller's) carries the cell
  // (start, end). The word's blobs are as before when it returns.
  virtual BLOB_CHOICE_LIST *classify_piece(const std::vector<SEAM *> &seams, int16_t start,
                                           int16_t end, const char *description, TWERD *word,
                                           BlamerBundle *blamer_bundle);
  // Recognises one word on the legacy route, leaving the ratings matrix,
  // the choices and the best choice in it. The chopping driver and the
  // segmentation search complete it.
  virtual void cc_recog(WERD_RES *word);
  // A new list of the classifier's choices for the blob (the caller's).
  virtual BLOB_CHOICE_LIST *call_matcher(TBLOB *blob);
  // call_matcher, and the classifier's share of the blame when a record is
  // given.
  virtual BLOB_CHOICE_LIST *classify_blob(TBLOB *blob, const char *description, int color,
                                          BlamerBundle *blamer_bundle);

  // Loads a language's classifier data and dictionaries (either may be
  // null). False when the classifier's data could not be loaded.
  bool program_editup(const std::string &textbase, ZorvdataManager *init_classifier,
                      ZorvdataManager *init_dict);
  // Releases what program_editup loaded; always 0.
  int end_recog();
  // The same as end_recog; the time has no effect.
  void program_editdown(int32_t elapsed_time);
  void set_pass1();
  void set_pass2();
  // The dictionary's permuter code for the word, numbers never accepted.
  int dict_word(const WERD_CHOICE &word);

  // Segmentation search: from the classified cells to the best choice.
  void SegSearch(WERD_RES *word_res, BestChoiceBundle *best_choice_bundle,
                 BlamerBundle *blamer_bundle);
  void InitialSegSearch(WERD_RES *word_res, LMPainPoints *pain_points,
                        std::vector<SegSearchPending> *pending,
                        BestChoiceBundle *best_choice_bundle, BlamerBundle *blamer_bundle);
  // Settles every pending column from starting_col on, left to right.
  void UpdateSegSearchNodes(float rating_cert_scale, int starting_col,
                            std::vector<SegSearchPending> *pending, WERD_RES *word_res,
                            LMPainPoints *pain_points, BestChoiceBundle *best_choice_bundle,
                            BlamerBundle *blamer_bundle);
  // Classifies one pain point into the matrix and queues its neighbours.
  void ProcessSegSearchPainPoint(float pain_point_priority, const MATRIX_COORD &pain_point,
                                 const char *pain_point_type,
                                 std::vector<SegSearchPending> *pending, WERD_RES *word_res,
                                 LMPainPoints *pain_points, BlamerBundle *blamer_bundle);
  // Forgets every path so that an update from column 0 rebuilds them.
  void ResetNGramSearch(WERD_RES *word_res, BestChoiceBundle *best_choice_bundle,
                        std::vector<SegSearchPending> *pending);
  void InitBlamerForSegSearch(WERD_RES *word_res, LMPainPoints *pain_points,
                              BlamerBundle *blamer_bundle, std::string &blamer_debug);
  // The scale that turns a choice's rating/certainty into outline length.
  float RatingCertScale();

  // Split-point candidates of one blob.
  int angle_change(EDGEPT *point1, EDGEPT *point2, EDGEPT *point3);
  float point_priority(EDGEPT *point);
  bool is_inside_angle(EDGEPT *pt);
  void add_point_to_list(PointHeap *point_heap, EDGEPT *point);
  void new_min_point(EDGEPT *local_min, PointHeap *points);
  void new_max_point(EDGEPT *local_max, PointHeap *points);
  void prioritize_points(ZORVLINE *outline, PointHeap *points);
  EDGEPT *pick_close_point(EDGEPT *critical_point, EDGEPT *vertical_point, int *best_dist);
  bool near_point(EDGEPT *point, EDGEPT *line_pt_0, EDGEPT *line_pt_1, EDGEPT **near_pt);
  void vertical_projection_point(EDGEPT *split_point, EDGEPT *target_point, EDGEPT **best_point,
                                 EDGEPT_CLIST *new_points);
  // Both coordinates differ by less than chop_same_distance.
  bool points_close(const TPOINT &p1, const TPOINT &p2) const;
  // A cut from point to candidate would leave the blob at point or run
  // along its outline.
  bool split_leaves_outline(EDGEPT *point, EDGEPT *candidate);

  // Seam search and grading.
  SEAM *pick_good_seam(TBLOB *blob);
  void try_point_pairs(EDGEPT *points[], int16_t num_points, SeamQueue *seam_queue,
                       SeamPile *seam_pile, SEAM **seam, TBLOB *blob);
  void try_vertical_splits(EDGEPT *points[], int16_t num_points, EDGEPT_CLIST *new_points,
                           SeamQueue *seam_queue, SeamPile *seam_pile, SEAM **seam, TBLOB *blob);
  void choose_best_seam(SeamQueue *seam_queue, const SPLIT *split, float priority,
                        SEAM **seam_result, TBLOB *blob, SeamPile *seam_pile);
  void combine_seam(const SeamPile &seam_pile, const SEAM *seam, SeamQueue *seam_queue);
  void add_seam_to_queue(float new_priority, SEAM *new_seam, SeamQueue *seams);
  float grade_split_length(SPLIT *split);
  float grade_sharpness(SPLIT *split);
  // The partial priority of a split: its length and sharpness grades.
  float split_priority(SPLIT *split) { return grade_split_length(split) + grade_sharpness(split); }
  // The weighted squared length of a cut between two points.
  int weighted_edgept_dist(const EDGEPT *a, const EDGEPT *b) const;
  // Everything the seam search reads of a blob and of the parameters.
  std::string SeamSearchKey(const TBLOB &blob) const;

  // Word chopping driver.
  void chop_word_main(WERD_RES *word);
  void improve_by_chopping(float rating_cert_scale, WERD_RES *word,
                           BestChoiceBundle *best_choice_bundle, BlamerBundle *blamer_bundle,
                           LMPainPoints *pain_points, std::vector<SegSearchPending> *pending);
  SEAM *chop_one_blob(const std::vector<TBOX> &boxes,
                      const std::vector<BLOB_CHOICE *> &blob_choices, WERD_RES *word_res,
                      unsigned *blob_number);
  SEAM *improve_one_blob(const std::vector<BLOB_CHOICE *> &blob_choices,
                         std::vector<DANGERR_INFO> *fixpt, bool italic_blob, WERD_RES *word,
                         unsigned *blob_number);
  SEAM *chop_overlapping_blob(const std::vector<TBOX> &boxes, bool italic_blob, WERD_RES *word_res,
                              unsigned *blob_number);
  SEAM *chop_numbered_blob(TWERD *word, int32_t blob_number, bool italic_blob,
                           const std::vector<SEAM *> &seams);
  SEAM *attempt_blob_chop(TWERD *word, TBLOB *blob, int32_t blob_number, bool italic_blob,
                          const std::vector<SEAM *> &seams);
  int select_blob_to_split(const std::vector<BLOB_CHOICE *> &blob_choices, float rating_ceiling);
  int select_blob_to_split_from_fixpt(std::vector<DANGERR_INFO> *fixpt);

  // Member parameters, in registration order.
  BoolParam merge_fragments_in_matrix;
  BoolParam wordrec_enable_assoc;
  BoolParam force_word_assoc;
  IntParam repair_unchopped_blobs;
  DoubleParam zorvedit_certainty_threshold;
  IntParam chop_debug;
  BoolParam chop_enable;
  BoolParam chop_vertical_creep;
  IntParam chop_split_length;
  IntParam chop_same_distance;
  IntParam chop_min_outline_points;
  IntParam chop_seam_pile_size;
  BoolParam chop_new_seam_pile;
  IntParam chop_inside_angle;
  IntParam chop_min_outline_area;
  DoubleParam chop_split_dist_knob;
  DoubleParam chop_overlap_knob;
  DoubleParam chop_center_knob;
  IntParam chop_centered_maxwidth;
  DoubleParam chop_sharpness_knob;
  DoubleParam chop_width_change_knob;
  DoubleParam chop_ok_split;
  DoubleParam chop_good_split;
  IntParam chop_x_y_weight;
  BoolParam assume_fixed_pitch_char_segment;
  IntParam wordrec_debug_level;
  IntParam wordrec_max_join_chunks;
  BoolParam wordrec_skip_no_truth_words;
  BoolParam wordrec_debug_blamer;
  BoolParam wordrec_run_blamer;
  IntParam segsearch_debug_level;
  IntParam segsearch_max_pain_points;
  IntParam segsearch_max_futile_classifications;
  DoubleParam segsearch_max_char_wh_ratio;
  BoolParam save_alt_choices;

  // Scores segmentation paths; made with the classifier's own font table
  // and dictionary.
  std::unique_ptr<LanguageModel> language_model_;
  // chop_ok_split as configured when the language was loaded.
  float pass2_chop_ok_split = 0.0f;
  // The seam search's keys of the blobs it found no seam in and left as
  // they were: after each cut the word's worst pieces are offered again, and
  // most of them are the same unchoppable blobs. Emptied for each word.
  std::unordered_set<std::string> blobs_without_seam_;
  // The best choice of the previous word, not owned; the page result keeps
  // a pointer to this member.
  WERD_CHOICE *previous_word_choice = nullptr;
  // Asked between the chops and the joins of one word's search, so that a
  // page that runs out of time does not finish a long word first; set by
  // the recognition passes while they run with a monitor (it asks the
  // deadline only). A stopped search ends as one whose joins ran out: the
  // word keeps its best choice so far.
  StopTest word_stop_test;
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_WORDREC_H_
