// Reject flags of the characters of a word: REJ holds the flags of one
// character, REJMAP one REJ per character with whole-word setters.
#ifndef ZORVANGEL_CCSTRUCT_REJCTMAP_H_
#define ZORVANGEL_CCSTRUCT_REJCTMAP_H_

#include <cstdint>
#include <cstdio>
#include <memory>

#include "errcode.h"

namespace zorvangel {

// Flag bits, in the order of the rejection stages.
enum REJ_FLAGS : int {
  // Permanent rejects.
  R_ZORV_FAILURE,
  R_SMALL_XHT,
  R_EDGE_CHAR,
  R_1IL_CONFLICT,
  R_POSTNN_1IL,
  R_REJ_CBLOB,
  R_MM_REJECT,
  R_BAD_REPETITION,
  // Rejects before the neural-network accept.
  R_POOR_MATCH,
  R_NOT_ZORV_ACCEPTED,
  R_CONTAINS_BLANKS,
  R_BAD_PERMUTER,
  // Rejects between the neural-network and matrix-match accepts.
  R_HYPHEN,
  R_DUBIOUS,
  R_NO_ALPHANUMS,
  R_MOSTLY_REJ,
  R_XHT_FIXUP,
  // Between the matrix-match and quality accepts.
  R_BAD_QUALITY,
  // Between the quality and minimal-reject accepts.
  R_DOC_REJ,
  R_BLOCK_REJ,
  R_ROW_REJ,
  R_UNLV_REJ,
  // Accepts.
  R_NN_ACCEPT,
  R_HYPHEN_ACCEPT,
  R_MM_ACCEPT,
  R_QUALITY_ACCEPT,
  R_MINIMAL_REJ_ACCEPT
};

class REJ {
 public:
  REJ() = default;

  bool flag(REJ_FLAGS rej_flag) const { return (flags_ >> rej_flag) & 1u; }
  void set_flag(REJ_FLAGS rej_flag) { flags_ |= 1u << rej_flag; }
  void clear_flag(REJ_FLAGS rej_flag) { flags_ &= ~(1u << rej_flag); }

  bool is_perm_rejected() const;
  bool is_rejected() const;
  bool is_accepted() const { return !is_rejected(); }
  bool is_recoverable() const { return is_rejected() && !is_perm_rejected(); }
  // Rejected only for the permuter.
  bool is_quality_recoverable() const;
  // '0' permanent, '3' quality-recoverable, '2' rejected, '1' accepted.
  char display_char() const;

  // One line per flag, "T" or "F".
  void full_print(FILE *fp) const;

 private:
  // True when any flag from first to last (inclusive) is set.
  bool any_of(REJ_FLAGS first, REJ_FLAGS last) const;

  uint32_t flags_ = 0;
};

class REJMAP {
 public:
  REJMAP() = default;
  REJMAP(const REJMAP &source) { *this = source; }
  REJMAP &operator=(const REJMAP &source);

  // A new map of length accepted positions.
  void initialise(uint16_t length);

  int32_t length() const { return len; }
  REJ &operator[](uint16_t index) const {
    ASSERT_HOST(index < len);
    return ptr[index];
  }

  int16_t accept_count() const;
  bool recoverable_rejects() const;
  bool quality_recoverable_rejects() const;
  void remove_pos(uint16_t pos);

  // The display characters between double quotes, no newline.
  void print(FILE *fp) const;
  void full_print(FILE *fp) const;

  void rej_word_small_xht();
  void rej_word_zorv_failure();
  void rej_word_not_zorv_accepted();
  void rej_word_contains_blanks();
  void rej_word_bad_permuter();
  void rej_word_xht_fixup();
  void rej_word_no_alphanums();
  void rej_word_mostly_rej();
  void rej_word_bad_quality();
  void rej_word_doc_rej();
  void rej_word_block_rej();
  void rej_word_row_rej();

 private:
  // Sets the flag on every position, or on the accepted ones only.
  void set_all(REJ_FLAGS rej_flag, bool accepted_only);

  std::unique_ptr<REJ[]> ptr;
  uint16_t len = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_REJCTMAP_H_
