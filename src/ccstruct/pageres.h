// Recognition results of a page: PAGE_RES holds one BLOCK_RES per block,
// each holds one ROW_RES per row, each holds the WERD_RES of its words;
// PAGE_RES_IT walks and edits the words in reading order.
#ifndef ZORVANGEL_CCSTRUCT_PAGERES_H_
#define ZORVANGEL_CCSTRUCT_PAGERES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "blamer.h"
#include "blobs.h"
#include "boxword.h"
#include "choices.h"
#include "genericvector.h"
#include "image.h"
#include "intrusivelist.h"
#include "matrix.h"
#include "normalis.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "rejctmap.h"
#include "seam.h"
#include "werd.h"

namespace zorvangel {

struct FontInfo;
class Zorvangel;

// How the UNLV output crunches a word.
enum CrunchMode : int32_t { CRUNCH_NONE, CRUNCH_KEEP_SPACE, CRUNCH_LOOSE_SPACE, CRUNCH_DELETE };

// The engine mode that needs no blobs to recognise a word.
constexpr int kLstmOnlyNormMode = 1;
// At most this many pieces are joined into one character.
constexpr int kMaxJoinedPieces = 4;

class WERD_RES;
ELISTIZEH(WERD_RES)
class ROW_RES;
ELISTIZEH(ROW_RES)
class BLOCK_RES;
ELISTIZEH(BLOCK_RES)

// One alternative of the line recogniser: its text (owned elsewhere) and
// its score.
using TimestepAlternative = std::pair<const char *, float>;

// Everything known about one word during recognition.
class WERD_RES : public ELIST_LINK {
 public:
  WERD_RES() = default;
  // Stands for the page word without owning it.
  explicit WERD_RES(WERD *the_word) : word(the_word) {}
  WERD_RES(const WERD_RES &source) : ELIST_LINK() { *this = source; }
  ~WERD_RES();

  // A deep copy of what later passes read; seams and ratings are not
  // copied, and the list link stays the target's own.
  WERD_RES &operator=(const WERD_RES &source);

  // ---- Set-up
  // True when the word was set up for recognition, false when it got a
  // placeholder result.
  bool SetupForRecognition(const UNICHARSET &unicharset_in, Zorvangel *zorv, Image pix,
                           int norm_mode, const TBOX *norm_box, bool numeric_mode,
                           bool use_body_size, bool allow_detailed_fx, ROW *row,
                           const BLOCK *block);
  void SetupBasicsFromChoppedWord(const UNICHARSET &unicharset_in);
  void SetupBlobWidthsAndGaps();
  void SetupWordScript(const UNICHARSET &unicharset_in);
  void SetupBlamerBundle();
  void SetupFake(const UNICHARSET &unicharset_in);
  // Takes ownership of the choices, not of the array.
  void FakeClassifyWord(unsigned blob_count, BLOB_CHOICE **choices);
  void FakeWordFromRatings(PermuterType permuter);

  // ---- Hypotheses
  // Keeps a copy as the raw choice when it is better; the caller keeps the
  // argument.
  bool LogNewRawChoice(WERD_CHOICE *word_choice);
  // Files the hypothesis; always takes ownership.
  bool LogNewCookedChoice(int max_num_choices, bool debug, WERD_CHOICE *word_choice);
  void FilterWordChoices(int debug_level);
  bool AlternativeChoiceAdjustmentsWorseThan(float threshold) const;
  bool IsAmbiguous();
  bool StatesAllValid();
  void ComputeAdaptionThresholds(float certainty_scale, float min_rating, float max_rating,
                                 float rating_margin, float *thresholds);
  void BestChoiceToCorrectText();

  // ---- Queries
  BLOB_CHOICE *GetBlobChoice(unsigned index) const;
  BLOB_CHOICE_LIST *GetBlobChoices(int index) const;
  int GetBlobsWidth(int start_blob, int last_blob) const;
  int GetBlobsGap(unsigned blob_index) const;
  bool PiecesAllNatural(int start, int count) const;

  // ---- Debug prints
  void DebugWordChoices(bool debug, const char *word_to_debug);
  void DebugTopChoice(const char *msg) const;
  void PrintBestChoices() const;

  // ---- Clearing
  void Clear();
  void ClearResults();
  void ClearWordChoices();
  void ClearRatings();

  // ---- Editing
  // Takes ownership of the seam.
  void InsertSeam(int blob_number, SEAM *seam);
  void RebuildBestState();
  void ReplaceBestChoice(WERD_CHOICE *choice);
  void CloneChoppedToRebuild();
  void SetupBoxWord();
  void SetScriptPositions();
  void SetAllScriptPositions(ScriptPos position);

  // ---- Merging
  void MergeAdjacentBlobs(unsigned index);
  bool ConditionalBlobMerge(const std::function<UNICHAR_ID(UNICHAR_ID, UNICHAR_ID)> &class_cb,
                            const std::function<bool(const TBOX &, const TBOX &)> &box_cb);
  UNICHAR_ID BothQuotes(UNICHAR_ID id1, UNICHAR_ID id2);
  UNICHAR_ID BothHyphens(UNICHAR_ID id1, UNICHAR_ID id2);
  UNICHAR_ID BothSpaces(UNICHAR_ID id1, UNICHAR_ID id2);
  static bool HyphenBoxesOverlap(const TBOX &box1, const TBOX &box2);
  void fix_quotes();
  void fix_hyphens();
  void merge_zorv_fails();

  // ---- Copying
  void CopySimpleFields(const WERD_RES &source);
  void ConsumeWordResults(WERD_RES *word);
  void InitForRetryRecognition(const WERD_RES &source);

  // The page word; owned only by a combination.
  WERD *word = nullptr;
  BoxWord *bln_boxes = nullptr;
  ROW *blob_row = nullptr;
  DENORM denorm;
  const UNICHARSET *uch_set = nullptr;
  TWERD *chopped_word = nullptr;
  std::vector<SEAM *> seam_array;
  std::vector<int> blob_widths;
  std::vector<int> blob_gaps;
  std::vector<std::vector<TimestepAlternative>> timesteps;
  std::vector<std::vector<std::vector<TimestepAlternative>>> segmented_timesteps;
  std::vector<std::vector<TimestepAlternative>> ctc_symbol_choices;
  bool leading_space = false;
  int32_t end = 0;
  MATRIX *ratings = nullptr;
  // Null or an element of best_choices.
  WERD_CHOICE *best_choice = nullptr;
  WERD_CHOICE *raw_choice = nullptr;
  WERD_CHOICE_LIST best_choices;
  BlamerBundle *blamer_bundle = nullptr;
  TWERD *rebuild_word = nullptr;
  BoxWord *box_word = nullptr;
  Zorvangel *engine = nullptr;
  std::vector<int> best_state;
  std::vector<std::string> correct_text;
  WERD_CHOICE *extra_choice = nullptr;
  REJMAP reject_map;
  bool zorv_failed = false;
  bool zorv_accepted = false;
  bool zorv_would_adapt = false;
  bool done = false;
  bool small_caps = false;
  bool odd_size = false;
  const FontInfo *fontinfo = nullptr;
  const FontInfo *fontinfo2 = nullptr;
  int8_t fontinfo_id_count = 0;
  int8_t fontinfo_id2_count = 0;
  bool guessed_x_height = true;
  bool guessed_caps_height = true;
  CrunchMode crunch_mode = CRUNCH_NONE;
  float x_height = 0.0f;
  float caps_height = 0.0f;
  float baseline_shift = 0.0f;
  float space_certainty = 0.0f;
  // Alternatives the line recogniser counted for the word.
  int32_t lstm_choice_count = 0;
  bool combination = false;
  bool part_of_combo = false;
  bool reject_spaces = false;
};

class ROW_RES : public ELIST_LINK {
 public:
  ROW_RES() = default;
  // The word results of the row; with merge set, close words of similar
  // size are joined into combinations.
  ROW_RES(bool merge_similar_words, ROW *the_row);

  ROW *row = nullptr;
  int32_t char_count = 0;
  int32_t rej_count = 0;
  int32_t whole_word_rej_count = 0;
  WERD_RES_LIST word_res_list;
};

class BLOCK_RES : public ELIST_LINK {
 public:
  BLOCK_RES() = default;
  BLOCK_RES(bool merge_similar_words, BLOCK *the_block);

  BLOCK *block = nullptr;
  int32_t char_count = 0;
  int32_t rej_count = 0;
  int16_t font_class = -1;
  int16_t row_count = 0;
  float x_height = -1.0f;
  bool font_assigned = false;
  ROW_RES_LIST row_res_list;
};

class PAGE_RES {
 public:
  PAGE_RES() = default;
  PAGE_RES(bool merge_similar_words, BLOCK_LIST *the_block_list,
           WERD_CHOICE **prev_word_best_choice_ptr);

  int32_t char_count = 0;
  int32_t rej_count = 0;
  BLOCK_RES_LIST block_res_list;
  bool rejected = false;
  // Outside the page result; every iterator step writes the previous word's
  // best choice into it.
  WERD_CHOICE **prev_word_best_choice = nullptr;
  std::vector<int> blame_reasons = std::vector<int>(BLAME_REASON_COUNT, 0);
  std::vector<std::string> misadaption_log;

  // An iterator over block_res_list standing at the block as a walk from
  // the first block leaves it, and the block's place in the list; false
  // when the block is not among those the page result was built with. The
  // places are found by the constructor and only read afterwards: the
  // blocks of a built page result never change (only its words do), and
  // one filled by hand has no places, so that its restarts walk the page.
  bool FindBlockInWalk(const BLOCK_RES *block, BLOCK_RES_IT *at, size_t *index) const;
  BLOCK_RES *BlockAtPlace(size_t index) const { return block_walk_[index].data(); }

 private:
  std::vector<BLOCK_RES_IT> block_walk_;
  std::unordered_map<const BLOCK_RES *, size_t> block_places_;
};

// Walks the words of a page; a null pointer in a triple is the start or
// end of the page.
class PAGE_RES_IT {
 public:
  PAGE_RES_IT() = default;
  explicit PAGE_RES_IT(PAGE_RES *the_page_res) : page_res(the_page_res) { restart_page(); }

  bool operator==(const PAGE_RES_IT &other) const { return cmp(other) == 0; }
  bool operator!=(const PAGE_RES_IT &other) const { return cmp(other) != 0; }
  int cmp(const PAGE_RES_IT &other) const;

  WERD_RES *restart_page() { return start_page(false); }
  WERD_RES *restart_page_with_empties() { return start_page(true); }
  WERD_RES *start_page(bool empty_ok);
  // Back to the first word of the current row; with empty_ok the walk, and
  // so the next position, counts blocks without text.
  WERD_RES *restart_row(bool empty_ok = false);
  // Back to the first word of the current paragraph, counting blocks
  // without text as a walk with empties does: where a walk from the page's
  // start by forward_paragraph would stop last before passing this place.
  WERD_RES *restart_paragraph();

  // One step; forward and forward_with_empties are its two common forms.
  WERD_RES *internal_forward(bool new_block, bool empty_ok);
  WERD_RES *forward() { return internal_forward(false, false); }
  WERD_RES *forward_with_empties() { return internal_forward(false, true); }
  WERD_RES *forward_paragraph();
  WERD_RES *forward_block();

  // A new result for new_word, which it owns, with the clone's simple
  // fields, inserted before the current word.
  WERD_RES *InsertSimpleCloneWord(const WERD_RES &clone_res, WERD *new_word);
  // Replaces the current word by the given results, moving the real blobs
  // under their fake blobs; the vector is emptied.
  void ReplaceCurrentWord(PointerVector<WERD_RES> *words);
  void DeleteCurrentWord();
  void MakeCurrentWordFuzzy();
  void rej_stat_word();
  void ResetWordIterator();

  WERD_RES *prev_word() const { return prev_word_res; }
  ROW_RES *prev_row() const { return prev_row_res; }
  BLOCK_RES *prev_block() const { return prev_block_res; }
  WERD_RES *word() const { return word_res; }
  ROW_RES *row() const { return row_res; }
  BLOCK_RES *block() const { return block_res; }
  WERD_RES *next_word() const { return next_word_res; }
  ROW_RES *next_row() const { return next_row_res; }
  BLOCK_RES *next_block() const { return next_block_res; }

  PAGE_RES *page_res = nullptr;

 private:
  // Sets the walk at the row's first word as a walk from the page's start
  // would leave it there; false, with the walk undefined, when the block or
  // row is not on the page or the walk never stops in the row.
  bool start_row(BLOCK_RES *target_block, ROW_RES *target_row, bool empty_ok);

  WERD_RES *prev_word_res = nullptr;
  ROW_RES *prev_row_res = nullptr;
  BLOCK_RES *prev_block_res = nullptr;
  WERD_RES *word_res = nullptr;
  ROW_RES *row_res = nullptr;
  BLOCK_RES *block_res = nullptr;
  WERD_RES *next_word_res = nullptr;
  ROW_RES *next_row_res = nullptr;
  BLOCK_RES *next_block_res = nullptr;
  BLOCK_RES_IT block_res_it;
  ROW_RES_IT row_res_it;
  WERD_RES_IT word_res_it;
  WERD_RES_IT current_word_it;
  WERD_RES_IT next_word_it;
};

// Moves the source's current blob after the destination's current one,
// replacing it by a fake blob limited to the clip box when it sticks out.
TBOX MoveAndClipBlob(C_BLOB_IT *src_it, C_BLOB_IT *dest_it, const TBOX &clip_box);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_PAGERES_H_
