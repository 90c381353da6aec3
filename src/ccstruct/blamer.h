// BlamerBundle: the truth of one word and the diagnosis of why its
// recognition went wrong.
#ifndef ZORVANGEL_CCSTRUCT_BLAMER_H_
#define ZORVANGEL_CCSTRUCT_BLAMER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boxword.h"
#include "matrix.h"
#include "rect.h"

namespace zorvangel {

class DENORM;
class LMPainPoints;
class UNICHARSET;
class WERD_CHOICE;
class WERD_RES;
struct TWERD;

enum IncorrectResultReason {
  BLAME_CORRECT,                    // no error found
  BLAME_CLASSIFIER,                 // the classifier did not offer the truth
  BLAME_CHOPPER,                    // a truth character edge has no chop
  BLAME_CLASSIFIER_LM_TRADEOFF,     // classifier and language model chose wrong
  BLAME_PAGE_LAYOUT,                // the truth never reached the word
  BLAME_SEGSEARCH_HEURISTIC,        // the search did not queue a correct cell
  BLAME_SEGSEARCH_PAIN_POINT,       // the correct path was never explored
  BLAME_CLASSIFIER_OLD_LM_TRADEOFF, // a wrong non-dictionary choice after chopping
  BLAME_ADAPTATION,                 // an adapted template offered a wrong class
  BLAME_NO_TRUTH_SPLIT,             // the truth could not be split with the word
  BLAME_NO_TRUTH,                   // no usable truth
  BLAME_UNKNOWN,                    // no rule identified the cause
  BLAME_REASON_COUNT
};

// Names of the reasons, indexed by reason.
extern const char *const kIncorrectResultReasonNames[BLAME_REASON_COUNT];

// The number of path features the language model scores.
constexpr int kParamsTrainingFeatureCount = 24;

// One scored path of a segmentation search, kept for training the path-cost
// weights.
struct ParamsTrainingHypothesis {
  std::string str;
  float features[kParamsTrainingFeatureCount] = {};
  float cost = 0.0f;
};

class BlamerBundle {
 public:
  BlamerBundle() { ResetResults(); }
  // The source's truth and results; debug texts and hypotheses start empty.
  BlamerBundle(const BlamerBundle &other);
  BlamerBundle &operator=(const BlamerBundle &) = delete;
  ~BlamerBundle() = default;

  // Clears what one recognition attempt produced; keeps the truth, and the
  // reason when the record lacks truth.
  void ResetResults();
  void TakeTruthFrom(const BlamerBundle &other);
  void TakeResultsFrom(const BlamerBundle &other);

  void SetWordTruth(const UNICHARSET &unicharset, const char *truth_str, const TBOX &word_box);
  void SetSymbolTruth(const UNICHARSET &unicharset, const char *char_str, const TBOX &char_box);
  void SetRejectedTruth();

  bool LacksTruth() const { return reason_ == BLAME_NO_TRUTH || reason_ == BLAME_PAGE_LAYOUT; }
  bool HasDebugText() const { return !debug_text_.empty() || !misadaption_text_.empty(); }
  std::string TruthText() const;
  // The choice spells the truth in normalised texts.
  bool ChoiceIsCorrect(const WERD_CHOICE *word_choice) const;
  const char *IncorrectReason() const { return IncorrectReasonName(reason_); }
  static const char *IncorrectReasonName(IncorrectResultReason irr);

  void SetBlame(IncorrectResultReason irr, const std::string &msg, const WERD_CHOICE *choice,
                bool debug);
  void FillDebugString(const std::string &msg, const WERD_CHOICE *choice, std::string &debug) const;

  // The truth boxes in the word's normalised coordinates.
  void SetupNormTruthWord(const DENORM &denorm);

  int CorrectCellCount() const { return static_cast<int>(correct_segmentation_cols_.size()); }
  bool IsCorrectCell(int index, const MATRIX_COORD &coord) const {
    return correct_segmentation_cols_[index] == coord.col &&
           correct_segmentation_rows_[index] == coord.row;
  }
  void NoteCorrectPathRating(float rating) {
    if (rating < best_correct_segmentation_rating_) {
      best_correct_segmentation_rating_ = rating;
    }
  }
  void SetChoiceIsDictAndTop(bool value) { choice_is_dict_and_top_ = value; }
  void BeginHypothesisList() { params_training_hypotheses_.emplace_back(); }
  void AppendHypothesis(const ParamsTrainingHypothesis &hypothesis) {
    if (params_training_hypotheses_.empty()) {
      BeginHypothesisList();
    }
    params_training_hypotheses_.back().push_back(hypothesis);
  }

  // Divides this record's truth between the records of two halves of the
  // word at the boundary between word1_right and word2_left.
  void SplitBundle(int word1_right, int word2_left, bool debug, BlamerBundle *bundle1,
                   BlamerBundle *bundle2) const;
  // Takes the blames of the two halves of a word that is joined again.
  void JoinBlames(const BlamerBundle &bundle1, const BlamerBundle &bundle2, bool debug);

  // Blame rules of the legacy word route, in the order they meet a word.
  // Classifier or adaptation blame for one classified blob.
  void BlameClassifier(const UNICHARSET &unicharset, const TBOX &blob_box,
                       const BLOB_CHOICE_LIST &choices, bool debug);
  // The cells of the correct segmentation from the chopped blobs.
  void SetupCorrectSegmentation(const TWERD *word, bool debug);
  // Blame after chopping alone, for a wrong best choice.
  void BlameClassifierOrLangModel(const WERD_RES *word, const UNICHARSET &unicharset,
                                  bool valid_permuter, bool debug);
  // A truth character edge without a chop.
  void SetChopperBlame(const WERD_RES *word, bool debug);
  bool GuidedSegsearchNeeded(const WERD_CHOICE *best_choice) const;
  // Starts the guided search: queues the unclassified correct cells. Lives
  // with the pain points in the word recogniser.
  void InitForSegSearch(const WERD_CHOICE *best_choice, MATRIX *ratings, int wildcard_id,
                        bool debug, std::string &debug_str, LMPainPoints *pain_points,
                        double max_char_wh_ratio, WERD_RES *word_res);
  void FinishSegSearch(const WERD_CHOICE *best_choice, bool debug, std::string &debug_str);
  void SetMisAdaptionDebug(const WERD_CHOICE *best_choice, bool debug);
  // The final attribution of one word; gives it a record when it has none.
  static void LastChanceBlame(bool debug, WERD_RES *word);

  bool has_truth_char_boxes() const { return has_truth_char_boxes_; }
  bool guided_search_running() const { return guided_search_running_; }
  // A guided search for the correct segmentation is under way.
  bool GuidedSegsearchStillGoing() const { return guided_search_running_; }
  void set_guided_search_running(bool value) { guided_search_running_ = value; }
  bool choice_is_dict_and_top() const { return choice_is_dict_and_top_; }
  int norm_tolerance() const { return norm_tolerance_; }
  const BoxWord &truth_boxes() const { return truth_boxes_; }
  const BoxWord &norm_truth_word() const { return norm_truth_word_; }
  const std::vector<std::string> &truth_chars() const { return truth_chars_; }
  IncorrectResultReason incorrect_result_reason() const { return reason_; }
  const std::string &debug() const { return debug_text_; }
  const std::string &misadaption_debug() const { return misadaption_text_; }
  void set_misadaption_debug(const std::string &text) { misadaption_text_ = text; }
  std::vector<int> &correct_segmentation_cols() { return correct_segmentation_cols_; }
  std::vector<int> &correct_segmentation_rows() { return correct_segmentation_rows_; }
  float best_correct_segmentation_rating() const { return best_correct_segmentation_rating_; }
  const char *lattice_data() const { return lattice_bytes_.get(); }
  int lattice_size() const { return lattice_length_; }
  const std::vector<std::vector<ParamsTrainingHypothesis>> &params_training_bundle() const {
    return params_training_hypotheses_;
  }

 private:
  bool has_truth_char_boxes_ = false;
  bool guided_search_running_ = false;
  bool choice_is_dict_and_top_ = false;
  int32_t norm_tolerance_ = 0;
  BoxWord truth_boxes_;
  BoxWord norm_truth_word_;
  std::vector<std::string> truth_chars_;
  IncorrectResultReason reason_ = BLAME_CORRECT;
  std::string debug_text_;
  std::string misadaption_text_;
  std::vector<int> correct_segmentation_cols_;
  std::vector<int> correct_segmentation_rows_;
  float best_correct_segmentation_rating_ = 0.0f;
  int32_t lattice_length_ = 0;
  std::unique_ptr<char[]> lattice_bytes_;
  std::vector<std::vector<ParamsTrainingHypothesis>> params_training_hypotheses_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_BLAMER_H_
