// Recognition hypotheses: BLOB_CHOICE, one classifier answer for one run of
// blob pieces, and WERD_CHOICE, one hypothesis for the text of a word, with
// the permuter codes that say how a hypothesis was found.
#ifndef ZORVANGEL_CCSTRUCT_CHOICES_H_
#define ZORVANGEL_CCSTRUCT_CHOICES_H_

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "intrusivelist.h"
#include "matrix.h"
#include "unicharset.h"

namespace zorvangel {

class TBOX;
struct TWERD;

// Which producer made a classifier answer.
enum BlobChoiceClassifier {
  CLASSIFIER_STATIC,    // the static shape classifier, and the line recogniser
  CLASSIFIER_ADAPTED,   // templates adapted to the document
  CLASSIFIER_SPECKLE,   // the large-speckle answer
  CLASSIFIER_AMBIGUITY, // made up by the dictionary's ambiguity check
  CLASSIFIER_FAKE       // a placeholder for a word that was not classified
};

// Position of a character relative to its text line.
enum ScriptPos : int { SP_NORM, SP_SUB, SP_SUPER, SP_DROPC };

const char *ScriptPosToString(ScriptPos position);

// A font the classifier matched, with its score (0 worst, 65535 best).
struct ScoredFont {
  ScoredFont() = default;
  ScoredFont(int font_id, uint16_t font_score) : fontinfo_id(font_id), score(font_score) {}

  int32_t fontinfo_id = 0;
  uint16_t score = 0;
};

class BLOB_CHOICE : public ELIST_LINK {
 public:
  // The placeholder choice.
  BLOB_CHOICE();
  BLOB_CHOICE(int src_unichar_id, float src_rating, float src_cert, int src_script_id,
              float min_xheight, float max_xheight, float yshift, BlobChoiceClassifier c);
  // Copies never copy the list link: a copy is never in a list.
  BLOB_CHOICE(const BLOB_CHOICE &other);
  BLOB_CHOICE &operator=(const BLOB_CHOICE &other);

  // The element copier of whole-list copies.
  static BLOB_CHOICE *deep_copy(const BLOB_CHOICE *src) { return new BLOB_CHOICE(*src); }

  UNICHAR_ID unichar_id() const { return unichar_id_; }
  const std::vector<ScoredFont> &fonts() const { return fonts_; }
  int16_t fontinfo_id() const { return fontinfo_id_; }
  int16_t fontinfo_id2() const { return fontinfo_id2_; }
  float rating() const { return rating_; }
  float certainty() const { return certainty_; }
  int script_id() const { return script_id_; }
  const MATRIX_COORD &matrix_cell() const { return matrix_cell_; }
  float min_xheight() const { return min_xheight_; }
  float max_xheight() const { return max_xheight_; }
  float yshift() const { return yshift_; }
  BlobChoiceClassifier classifier() const { return classifier_; }
  // Made by a real classifier (static, adapted or speckle).
  bool IsClassified() const { return classifier_ <= CLASSIFIER_SPECKLE; }

  void set_unichar_id(UNICHAR_ID newunichar_id) { unichar_id_ = newunichar_id; }
  void set_rating(float newrat) { rating_ = newrat; }
  void set_certainty(float newrat) { certainty_ = newrat; }
  void set_matrix_cell(int col, int row) {
    matrix_cell_.col = col;
    matrix_cell_.row = row;
  }
  void set_classifier(BlobChoiceClassifier classifier) { classifier_ = classifier; }

  // Replaces the fonts and picks the best two by score; a tie never
  // displaces the best, and a score of 0 is never chosen.
  void assign_fonts(const std::vector<ScoredFont> &fonts);

  // True when both choices fit one baseline and x-height.
  bool PosAndSizeAgree(const BLOB_CHOICE &other, float x_height, bool debug) const;

  // One fragment without newline; the text is "" without a character set.
  void print(const UNICHARSET *unicharset) const;

 private:
  UNICHAR_ID unichar_id_;
  std::vector<ScoredFont> fonts_;
  int16_t fontinfo_id_;
  int16_t fontinfo_id2_;
  float rating_;
  float certainty_;
  int32_t script_id_;
  MATRIX_COORD matrix_cell_;
  float min_xheight_;
  float max_xheight_;
  float yshift_;
  BlobChoiceClassifier classifier_;
};

// The first choice of the list with the id; null when none.
BLOB_CHOICE *FindMatchingChoice(UNICHAR_ID char_id, BLOB_CHOICE_LIST *bc_list);

void print_ratings_list(const char *msg, BLOB_CHOICE_LIST *ratings,
                        const UNICHARSET &current_unicharset);

// How a word hypothesis was found.
enum PermuterType : uint8_t {
  PERM_NONE,
  PERM_PUNCTUATION,
  PERM_TOP_CHOICE,
  PERM_LOWER_CASE,
  PERM_UPPER_CASE,
  PERM_NGRAM,
  PERM_NUMBER,
  PERM_USER_PATTERN,
  PERM_SYSTEM_DICT,
  PERM_DOC_DICT,
  PERM_USER_DICT,
  PERM_FREQ_DICT,
  PERM_COMPOUND,
  NUM_PERMUTER_TYPES
};

// Display names indexed by permuter code.
extern const char *const kPermuterTypeNames[NUM_PERMUTER_TYPES];

class WERD_CHOICE;
ELISTIZEH(WERD_CHOICE)

class WERD_CHOICE : public ELIST_LINK {
 public:
  static const float kBadRating;

  explicit WERD_CHOICE(const UNICHARSET *unicharset);
  WERD_CHOICE(const UNICHARSET *unicharset, int reserved);
  // The cleaned, encoded text with rating and certainty 0; the bad word
  // when the text does not encode.
  WERD_CHOICE(const char *src_string, const UNICHARSET &unicharset);
  WERD_CHOICE(const WERD_CHOICE &word);
  ~WERD_CHOICE() = default;

  // Copies the characters and scores; never the list link, the
  // script-order flag or the text caches.
  WERD_CHOICE &operator=(const WERD_CHOICE &source);
  WERD_CHOICE &operator+=(const WERD_CHOICE &second);

  static const char *permuter_name(uint8_t permuter);
  const char *permuter_name() const { return permuter_name(permuter_); }

  void init(unsigned reserved);
  void init(const char *src_string, const char *src_lengths, float src_rating, float src_certainty,
            uint8_t src_permuter);
  // No characters, the bad rating and the lowest certainty.
  void set_bad() {
    length_ = 0;
    rating_ = kBadRating;
    certainty_ = -FLT_MAX;
  }

  const UNICHARSET *unicharset() const { return unicharset_; }
  bool empty() const { return length_ == 0; }
  unsigned length() const { return length_; }
  unsigned reserved() const { return reserved_; }
  float adjust_factor() const { return adjust_factor_; }
  float rating() const { return rating_; }
  float certainty() const { return certainty_; }
  float min_x_height() const { return min_x_height_; }
  float max_x_height() const { return max_x_height_; }
  uint8_t permuter() const { return permuter_; }
  bool unichars_in_script_order() const { return unichars_in_script_order_; }
  bool dangerous_ambig_found() const { return dangerous_ambig_found_; }

  UNICHAR_ID unichar_id(unsigned index) const {
    ASSERT_HOST(index < length_);
    return slots_[index].unichar_id;
  }
  int state(unsigned index) const { return slots_[index].state; }
  float certainty(unsigned index) const { return slots_[index].certainty; }
  ScriptPos BlobPosition(unsigned index) const {
    return index < length_ ? slots_[index].script_pos : SP_NORM;
  }

  void set_unichar_id(UNICHAR_ID unichar_id, unsigned index) {
    ASSERT_HOST(index < length_);
    slots_[index].unichar_id = unichar_id;
  }
  void set_length(unsigned len) { length_ = len; }
  void set_rating(float new_val) { rating_ = new_val; }
  void set_certainty(float new_val) { certainty_ = new_val; }
  void set_adjust_factor(float factor) { adjust_factor_ = factor; }
  void set_permuter(uint8_t perm) { permuter_ = perm; }
  void set_x_heights(float min_height, float max_height) {
    min_x_height_ = min_height;
    max_x_height_ = max_height;
  }
  void set_dangerous_ambig_found(bool value) { dangerous_ambig_found_ = value; }
  void set_unichars_in_script_order(bool in_script_order) {
    unichars_in_script_order_ = in_script_order;
  }

  void double_the_size();
  void append_unichar_id(UNICHAR_ID unichar_id, int blob_count, float rating, float certainty);
  // Character index becomes the choice's unichar covering blob_count pieces;
  // the word's scores are not touched.
  void set_blob_choice(unsigned index, int blob_count, const BLOB_CHOICE *blob_choice);
  void remove_unichar_ids(unsigned start, int num);
  void remove_last_unichar_id() { --length_; }
  void remove_unichar_id(unsigned index) { remove_unichar_ids(index, 1); }
  void reverse_and_mirror_unichar_ids();
  void UpdateStateForSplit(int blob_position);
  void SetAllScriptPositions(ScriptPos position);
  void SetScriptPositions(bool small_caps, TWERD *word, int debug = 0);

  bool contains_unichar_id(UNICHAR_ID unichar_id) const;
  bool has_rtl_unichar_id() const;
  unsigned TotalOfStates() const;
  // Column: the pieces before character index; row: its last piece.
  MATRIX_COORD MatrixCoord(unsigned index) const;
  // The list of the cell character index covers, made when it is empty.
  BLOB_CHOICE_LIST *blob_choices(unsigned index, MATRIX *ratings) const;
  void punct_stripped(unsigned *start, unsigned *end) const;
  void GetNonSuperscriptSpan(int *start, int *end) const;
  WERD_CHOICE shallow_copy(unsigned start, unsigned end) const;

  void string_and_lengths(std::string *word_str, std::string *word_lengths_str) const;
  const std::string &text_string() const {
    string_and_lengths(&text_cache_, &lengths_cache_);
    return text_cache_;
  }
  const std::string &lengths_string() const {
    string_and_lengths(&text_cache_, &lengths_cache_);
    return lengths_cache_;
  }
  std::string debug_string() const;
  int GetTopScriptID() const;

  void print(const char *msg) const;
  void print() const { print(""); }
  void print_state(const char *msg) const;

  static ScriptPos ScriptPositionOf(bool print_debug, const UNICHARSET &unicharset,
                                    const TBOX &blob_box, UNICHAR_ID unichar_id);

 private:
  void resize_slots(unsigned reserved);

  const UNICHARSET *unicharset_;
  // What the word holds at one character. One array of these, not one array
  // per field, so that making a word costs one allocation: words are made
  // and dropped by the thousand on every line.
  struct Slot {
    UNICHAR_ID unichar_id = 0;
    ScriptPos script_pos = SP_NORM;
    int state = 0;
    float certainty = 0.0f;
  };
  std::vector<Slot> slots_;
  unsigned reserved_ = 0;
  unsigned length_ = 0;
  float adjust_factor_ = 1.0f;
  float rating_ = 0.0f;
  float certainty_ = FLT_MAX;
  float min_x_height_ = 0.0f;
  float max_x_height_ = FLT_MAX;
  uint8_t permuter_ = PERM_NONE;
  bool unichars_in_script_order_ = false;
  bool dangerous_ambig_found_ = false;
  mutable std::string text_cache_;
  mutable std::string lengths_cache_;
};

// Equal when lower-cased and stripped of leading and trailing punctuation.
bool EqualIgnoringCaseAndTerminalPunct(const WERD_CHOICE &word1, const WERD_CHOICE &word2);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_CHOICES_H_
