// Dict: a recogniser's dictionary for one language: the word automata the
// letter test walks, the special automata consulted on their own, the
// document dictionary, the hyphen state carried across a line end, the
// word checks, the permutation search and the stopper's acceptance tests.
#ifndef ZORVANGEL_DICT_DICT_H_
#define ZORVANGEL_DICT_DICT_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ccutil.h"
#include "choices.h"
#include "dawg.h"
#include "dawg_cache.h"
#include "params.h"
#include "trie.h"
#include "zorvdatamanager.h"

namespace zorvangel {

class MATRIX;
class WERD_RES;

// The id a dawg uses for any character of a class: any digit in number
// dawgs, a class in pattern dawgs, the word itself in punctuation dawgs.
constexpr UNICHAR_ID kClassUnicharId = 0;

constexpr const char *kApostropheSymbol = "'";
constexpr const char *kQuestionSymbol = "?";
constexpr const char *kSlashSymbol = "/";
constexpr const char *kHyphenSymbol = "-";

// The most characters (and blob positions) the permutation search handles.
constexpr int MAX_WERD_LENGTH = 128;

// Which dawg kinds a position may move into from a dawg of a kind.
extern const bool kDawgSuccessors[4][4];

// Case pattern of a word: state by character class (other, upper, lower,
// digit); -1 is a case error.
extern const int32_t case_state_table[6][4];

enum XHeightConsistencyEnum { XH_GOOD = 0, XH_SUBNORMAL = 1, XH_INCONSISTENT = 2 };
// Names of the x-height verdicts, indexed by verdict.
extern const char *const XHeightConsistencyEnumName[3];

// One active position of a word in the automata.
struct DawgPosition {
  DawgPosition() = default;
  DawgPosition(int dawg_idx, EdgeRef dawgedge, int punc_idx, EdgeRef puncedge, bool backtopunc)
      : dawg_edge(dawgedge),
        punc_edge(puncedge),
        dawg_number(static_cast<int8_t>(dawg_idx)),
        punc_number(static_cast<int8_t>(punc_idx)),
        returned_to_punc(backtopunc) {}
  bool operator==(const DawgPosition &other) const {
    return dawg_edge == other.dawg_edge && punc_edge == other.punc_edge &&
           dawg_number == other.dawg_number && punc_number == other.punc_number &&
           returned_to_punc == other.returned_to_punc;
  }

  EdgeRef dawg_edge = NO_EDGE;
  EdgeRef punc_edge = NO_EDGE;
  int8_t dawg_number = -1;
  int8_t punc_number = -1;
  bool returned_to_punc = false;
};

class DawgPositionVector : public std::vector<DawgPosition> {
 public:
  // Appends the position unless an equal one is there; true when appended.
  bool append_if_new(const DawgPosition &position, bool debug, const char *message);
};

// The context of one letter test.
struct DawgArgs {
  DawgArgs(DawgPositionVector *active, DawgPositionVector *updated, int perm)
      : active_positions(active), updated_positions(updated), permuter(perm) {}

  DawgPositionVector *active_positions;
  DawgPositionVector *updated_positions;
  int permuter;
  bool word_can_end = false;
};

// The ids the letter test may accept after one set of positions, found once
// for the set: a test of an id outside it fails, so it need not be run.
struct LetterBound {
  // Ids from here up are not covered: they are always tested.
  static constexpr int kIds = 256;

  // False when the test could fail only for an id outside the bound: a
  // conservative "may", never a promise that the test passes.
  bool MayAccept(const UNICHARSET &unicharset, UNICHAR_ID id) const {
    if (!known || id < 0 || id >= kIds || id >= unicharset.size()) {
      return true;
    }
    if ((ids[id >> 6] >> (id & 63)) & 1) {
      return true;
    }
    return any_digit && unicharset.get_isdigit(id);
  }

  // False: no bound was found and every id is tested.
  bool known = false;
  // A number dawg takes any digit at one of the positions.
  bool any_digit = false;
  uint64_t ids[kIds / 64] = {};
};

// One ambiguity found in a word.
struct DANGERR_INFO {
  DANGERR_INFO() = default;
  DANGERR_INFO(int b, int e, bool d, bool n, UNICHAR_ID l)
      : begin_blob(b), end_blob(e), dangerous(d), is_ngram(n), leftmost_id(l) {}

  int32_t begin_blob = 0;
  int32_t end_blob = 0;
  bool dangerous = false;
  bool is_ngram = false;
  UNICHAR_ID leftmost_id = INVALID_UNICHAR_ID;
};

// The fragment state after one blob position of the permutation search.
struct CHAR_FRAGMENT_INFO {
  UNICHAR_ID unichar_id = INVALID_UNICHAR_ID;
  const CHAR_FRAGMENT *fragment = nullptr;
  int32_t fragment_count = 0;
  float rating = 0.0f;
  float certainty = 0.0f;
};

using BLOB_CHOICE_LIST_VECTOR = std::vector<BLOB_CHOICE_LIST *>;

class Dict {
 public:
  using LetterTest = int (Dict::*)(void *void_dawg_args, const UNICHARSET &unicharset,
                                   UNICHAR_ID unichar_id, bool word_end) const;
  using ProbabilityHook = double (Dict::*)(const char *lang, const char *context, int context_bytes,
                                           const char *character, int character_bytes);
  using GoDeeperHook = void (Dict::*)(const char *debug,
                                      const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                                      int blob_index, const CHAR_FRAGMENT_INFO *prev,
                                      bool word_ending, WERD_CHOICE *word, float certainties[],
                                      float *limit, WERD_CHOICE *best, int *attempts_left,
                                      void *void_args);

  explicit Dict(CCUtil *ccutil);
  ~Dict();
  Dict(const Dict &) = delete;
  Dict &operator=(const Dict &) = delete;

  // The process-wide dawg cache, created on the first call and torn down at
  // exit.
  static DawgCache *GlobalDawgCache();

  const UNICHARSET &getUnicharset() const { return bound_ccutil->unicharset; }
  UNICHARSET &getUnicharset() { return bound_ccutil->unicharset; }
  const CCUtil *getCCUtil() const { return bound_ccutil; }
  CCUtil *getCCUtil() { return bound_ccutil; }
  int NumDawgs() const { return static_cast<int>(dawg_list.size()); }
  const Dawg *GetDawg(int index) const { return dawg_list[index]; }
  const Dawg *GetPuncDawg() const { return punctuation_dawg; }
  const Dawg *GetUnambigDawg() const { return unambiguous_words; }
  DawgCache *GetDawgCache() const { return shared_cache; }
  UNICHAR_ID apostrophe_unichar_id() const { return apostrophe_id; }
  UNICHAR_ID question_unichar_id() const { return question_id; }
  UNICHAR_ID slash_unichar_id() const { return slash_id; }
  UNICHAR_ID hyphen_unichar_id() const { return hyphen_id; }
  const std::vector<int> &successors(int index) const { return successor_lists[index]; }

  // Loading (calling order: SetupForLoad, Load or LoadLSTM, FinishLoad).
  void SetupForLoad(DawgCache *dawg_cache);
  void Load(const std::string &lang, ZorvdataManager *container);
  void LoadLSTM(const std::string &lang, ZorvdataManager *container);
  bool FinishLoad();
  void End();

  // Word validity.
  int def_letter_is_okay(void *void_dawg_args, const UNICHARSET &unicharset, UNICHAR_ID unichar_id,
                         bool word_end) const;
  // The letter test through the replaceable hook.
  int LetterIsOkay(void *void_dawg_args, const UNICHARSET &unicharset, UNICHAR_ID unichar_id,
                   bool word_end) const {
    return (this->*letter_test)(void_dawg_args, unicharset, unichar_id, word_end);
  }
  void ProcessPatternEdges(const Dawg *dawg, const DawgPosition &pos, UNICHAR_ID unichar_id,
                           bool word_end, DawgArgs *dawg_args, int *current_permuter) const;
  // Fills *bound with every id def_letter_is_okay could accept after
  // `positions`, at either word_end; leaves it unknown where no bound is
  // kept (another letter test, debugging, a pattern dawg, a position at a
  // dawg's root or in leading punctuation only). `children` is scratch.
  void BoundLetters(const DawgPositionVector &positions, NodeChildVector *children,
                    LetterBound *bound) const;
  void default_dawgs(DawgPositionVector *dawg_pos_vec, bool suppress_patterns) const;
  void init_active_dawgs(DawgPositionVector *active_dawgs, bool ambigs_mode) const;
  int valid_word(const WERD_CHOICE &word, bool numbers_ok) const;
  int valid_word(const WERD_CHOICE &word) const { return valid_word(word, false); }
  int case_ok(const WERD_CHOICE &word) const;
  bool IsSpaceDelimitedLang() const;

  // Hyphenation across a line end.
  bool continues_hyphen_word() const { return held_hyphen_word != nullptr && !last_word_on_line; }
  int hyphen_prefix_length() const {
    return continues_hyphen_word() ? static_cast<int>(held_hyphen_word->length()) : 0;
  }
  bool has_hyphen_word() const { return held_hyphen_word != nullptr; }
  bool is_last_word_on_line() const { return last_word_on_line; }
  void copy_hyphen_info(WERD_CHOICE *word) const;
  bool ends_with_line_hyphen(const WERD_CHOICE &word) const;
  void reset_hyphen_vars(bool last_word_on_line_flag);
  void set_hyphen_word(const WERD_CHOICE &word, const DawgPositionVector &active_dawgs);

  // Word checks, rating adjustment and the document dictionary.
  int valid_punctuation(const WERD_CHOICE &word);
  bool valid_bigram(const WERD_CHOICE &word1, const WERD_CHOICE &word2) const;
  bool absolute_garbage(const WERD_CHOICE &word, const UNICHARSET &unicharset);
  void adjust_word(WERD_CHOICE *word, bool nonword, XHeightConsistencyEnum xheight_consistency,
                   float additional_adjust, bool modify_rating, bool debug);
  void add_document_word(const WERD_CHOICE &best_choice);
  double def_probability_in_context(const char *lang, const char *context, int context_bytes,
                                    const char *character, int character_bytes);
  double ProbabilityInContext(const char *context, int context_bytes, const char *character,
                              int character_bytes) {
    return (this->*probability_hook)(bound_ccutil->language.c_str(), context, context_bytes,
                                     character, character_bytes);
  }

  // Permutation search over per-blob choice lists.
  WERD_CHOICE *dawg_permute_and_select(const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                                       float rating_limit);
  void permute_choices(const char *debug, const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                       int blob_index, const CHAR_FRAGMENT_INFO *prev, WERD_CHOICE *word,
                       float certainties[], float *limit, WERD_CHOICE *best, int *attempts_left,
                       void *more_args);
  void append_choices(const char *debug, const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                      const BLOB_CHOICE &blob_choice, int blob_index,
                      const CHAR_FRAGMENT_INFO *prev, WERD_CHOICE *word, float certainties[],
                      float *limit, WERD_CHOICE *best, int *attempts_left, void *more_args);
  void go_deeper_dawg_fxn(const char *debug, const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                          int blob_index, const CHAR_FRAGMENT_INFO *prev, bool word_ending,
                          WERD_CHOICE *word, float certainties[], float *limit, WERD_CHOICE *best,
                          int *attempts_left, void *void_more_args);
  bool fragment_state_okay(UNICHAR_ID curr_unichar_id, float curr_rating, float curr_certainty,
                           const CHAR_FRAGMENT_INFO *prev, const char *debug, int word_ending,
                           CHAR_FRAGMENT_INFO *char_frag_info);

  // Stopper.
  void SetupStopperPass1() { reject_offset = 0.0f; }
  void SetupStopperPass2() {
    reject_offset = static_cast<float>(stopper_phase2_certainty_rejection_offset);
  }
  void EndDangerousAmbigs() {}
  bool AcceptableChoice(const WERD_CHOICE &best_choice, XHeightConsistencyEnum xheight);
  bool AcceptableResult(WERD_RES *word) const;
  int UniformCertainties(const WERD_CHOICE &word);
  int LengthOfShortestAlphaRun(const WERD_CHOICE &word) const;
  bool NoDangerousAmbig(WERD_CHOICE *best_choice, std::vector<DANGERR_INFO> *fixpt, bool repair,
                        MATRIX *ratings);
  void ReplaceAmbig(int wrong_ngram_begin_index, int wrong_ngram_size, UNICHAR_ID correct_ngram_id,
                    WERD_CHOICE *werd_choice, MATRIX *ratings);

  GoDeeperHook go_deeper_hook = nullptr;
  LetterTest letter_test = &Dict::def_letter_is_okay;
  ProbabilityHook probability_hook = &Dict::def_probability_in_context;

 private:
  // The certainty threshold a dictionary word with good case earns.
  float DictWordThreshold(const WERD_CHOICE &word, float threshold) const;
  // Steps of the ambiguity check. An entry matched at a position, with the
  // candidate's length in characters and blobs; false ends the walk there.
  // on_match(spec, ngram_length, num_blobs) is called in place, not through
  // a std::function: the walk runs at every character of every word and a
  // wrapped lambda of this size costs an allocation each time.
  // Compares the n-grams that start at position i of word with the table's
  // entries for that character, in table order, lengthening the candidate
  // as the entries ask, and reports every entry it equals.
  template <typename OnMatch>
  void WalkAmbigsAt(const UnicharAmbigsVector &table, const WERD_CHOICE &word, unsigned i,
                    const char *pass_name, OnMatch &&on_match) const;
  // Appends the record of a matched entry over num_blobs blobs from
  // begin_blob, when fixpt is given.
  void RecordAmbig(const AmbigSpec &spec, int begin_blob, int num_blobs, bool replace,
                   std::vector<DANGERR_INFO> *fixpt) const;
  // The replace pass: at each position the first matching entry replaces
  // its characters, which are not compared again.
  void ReplaceAmbigsInWord(WERD_CHOICE *word, std::vector<DANGERR_INFO> *fixpt, MATRIX *ratings);
  // The dangerous pass: one list per character holding the character, to
  // which every matching entry adds its correct fragments. True when an
  // entry that counts matched; the lists are made only then, in lists, and
  // ambig_blob_choices points at them; both are left empty otherwise.
  bool CollectDangerousAmbigs(const WERD_CHOICE &word, std::vector<DANGERR_INFO> *fixpt,
                              std::unique_ptr<BLOB_CHOICE_LIST[]> *lists,
                              BLOB_CHOICE_LIST_VECTOR *ambig_blob_choices) const;
  // True when the best dictionary word the lists spell uses a fragment; its
  // merged and n-gram characters are then recorded in fixpt.
  bool AmbigSpellsWord(const WERD_CHOICE &word, const BLOB_CHOICE_LIST_VECTOR &ambig_blob_choices,
                       std::vector<DANGERR_INFO> *fixpt);
  void RecordAlternativeAmbigs(const WERD_CHOICE &word, const WERD_CHOICE &alt_word,
                               std::vector<DANGERR_INFO> *fixpt) const;
  // The starting node of an edge reference in a dawg (0 for NO_EDGE, and
  // NO_EDGE when the word ended at the edge). Inline: the letter test asks
  // it for every active position.
  static NodeRef StartNode(const Dawg *dawg, EdgeRef edge) {
    if (edge == NO_EDGE) {
      return 0;
    }
    NodeRef node = dawg->next_node(edge);
    return node == 0 ? NO_EDGE : node;
  }
  // The edge's word-end bit; false for NO_EDGE, which packed dawgs cannot
  // look up.
  static bool EndsWord(const Dawg *dawg, EdgeRef edge) {
    return edge != NO_EDGE && dawg->end_of_word(edge);
  }
  // The id a dawg knows the character by: the class id for a digit in a
  // number dawg.
  UNICHAR_ID char_for_dawg(const UNICHARSET &unicharset, UNICHAR_ID ch, const Dawg *dawg) const {
    if (dawg->type() == DAWG_KIND_NUMBER && unicharset.get_isdigit(ch)) {
      return kClassUnicharId;
    }
    return ch;
  }
  // Loads the user-words or user-patterns trie when its file is named.
  void LoadUserTries(const std::string &lang);
  const Dawg *dawg_at(int index) const {
    return index >= 0 && index < static_cast<int>(dawg_list.size()) ? dawg_list[index] : nullptr;
  }

  // The single characters an n-gram character spells (encode_string of its
  // text), kept per id with the text and the set's size they were found
  // for: the permuter asks for them at every step through the character.
  // End forgets them all.
  const std::vector<UNICHAR_ID> &UnigramsOf(const UNICHARSET &unicharset, UNICHAR_ID id);
  struct UnigramRecord {
    int set_size = -1;
    std::string text;
    std::vector<UNICHAR_ID> unigrams;
  };
  std::vector<UnigramRecord> unigram_records_;

  CCUtil *bound_ccutil;
  // The ambiguous-words file could not be opened or written; not tried
  // again.
  bool ambig_words_file_failed_ = false;
  // Appends a found word and a space to the ambiguous-words file, opened
  // (through the run's gate) at the first one. A file that cannot be
  // opened or written fails the run.
  void WriteAmbigWord(const WERD_CHOICE &word);
  // Closes the ambiguous-words file, reporting data it lost.
  void CloseAmbigWordsFile();

 public:
  float reject_offset = 0.0f;
  UNICHAR_ID apostrophe_id = INVALID_UNICHAR_ID;
  UNICHAR_ID question_id = INVALID_UNICHAR_ID;
  UNICHAR_ID slash_id = INVALID_UNICHAR_ID;
  UNICHAR_ID hyphen_id = INVALID_UNICHAR_ID;
  std::unique_ptr<WERD_CHOICE> held_hyphen_word;
  DawgPositionVector held_hyphen_positions;
  bool last_word_on_line = false;
  DawgCache *shared_cache = nullptr;
  bool owns_shared_cache = false;
  std::vector<Dawg *> dawg_list;
  std::vector<std::vector<int>> successor_lists;
  std::unique_ptr<Trie> pending_trie;
  Dawg *bigram_words = nullptr;
  Dawg *frequent_words = nullptr;
  Dawg *unambiguous_words = nullptr;
  Dawg *punctuation_dawg = nullptr;
  Trie *document_trie = nullptr;
  FILE *ambig_words_file = nullptr;

  StringParam user_words_file;
  StringParam user_words_suffix;
  StringParam user_patterns_file;
  StringParam user_patterns_suffix;
  BoolParam load_system_dawg;
  BoolParam load_freq_dawg;
  BoolParam load_unambig_dawg;
  BoolParam load_punc_dawg;
  BoolParam load_number_dawg;
  BoolParam load_bigram_dawg;
  DoubleParam xheight_penalty_subscripts;
  DoubleParam xheight_penalty_inconsistent;
  DoubleParam segment_penalty_dict_frequent_word;
  DoubleParam segment_penalty_dict_case_ok;
  DoubleParam segment_penalty_dict_case_bad;
  DoubleParam segment_penalty_dict_nonword;
  DoubleParam segment_penalty_garbage;
  StringParam output_ambig_words_file;
  IntParam dawg_debug_level;
  IntParam hyphen_debug_level;
  BoolParam use_only_first_uft8_step;
  DoubleParam certainty_scale;
  DoubleParam stopper_nondict_certainty_base;
  DoubleParam stopper_phase2_certainty_rejection_offset;
  IntParam stopper_smallword_size;
  DoubleParam stopper_certainty_per_char;
  DoubleParam stopper_allowable_character_badness;
  IntParam stopper_debug_level;
  BoolParam stopper_no_acceptable_choices;
  IntParam zorvedit_truncate_wordchoice_log;
  StringParam word_to_debug;
  BoolParam segment_nonalphabetic_script;
  BoolParam save_doc_words;
  DoubleParam doc_dict_pending_threshold;
  DoubleParam doc_dict_certainty_threshold;
  IntParam max_permuter_attempts;
};

} // namespace zorvangel

#endif // ZORVANGEL_DICT_DICT_H_
