/*
 * Works out from the flag bits of a character whether it is rejected, and applies such flags to
 * whole words. The verdict rests on the numeric order of the REJ_FLAGS values: contiguous ranges
 * stand for rejection stages, and an accept flag overrides the stages tested after it. The word
 * map keeps one flag set per position and stores no verdict, so a newly set flag counts at the
 * next query. Reordering the enum would change verdicts.
 */
#include "rejctmap.h"

namespace zorvangel {

namespace {

// The names printed by full_print, in print order: the hyphen accept comes
// before the neural-network accept.
struct FlagName {
  REJ_FLAGS flag;
  const char *name;
};
// Rows are looked up by flag and not by position, so their order is free, but a new flag is not
// printed until it has a row.
const FlagName kFlagNames[] = {
    {R_ZORV_FAILURE, "R_ZORV_FAILURE"},
    {R_SMALL_XHT, "R_SMALL_XHT"},
    {R_EDGE_CHAR, "R_EDGE_CHAR"},
    {R_1IL_CONFLICT, "R_1IL_CONFLICT"},
    {R_POSTNN_1IL, "R_POSTNN_1IL"},
    {R_REJ_CBLOB, "R_REJ_CBLOB"},
    {R_MM_REJECT, "R_MM_REJECT"},
    {R_BAD_REPETITION, "R_BAD_REPETITION"},
    {R_POOR_MATCH, "R_POOR_MATCH"},
    {R_NOT_ZORV_ACCEPTED, "R_NOT_ZORV_ACCEPTED"},
    {R_CONTAINS_BLANKS, "R_CONTAINS_BLANKS"},
    {R_BAD_PERMUTER, "R_BAD_PERMUTER"},
    {R_HYPHEN, "R_HYPHEN"},
    {R_DUBIOUS, "R_DUBIOUS"},
    {R_NO_ALPHANUMS, "R_NO_ALPHANUMS"},
    {R_MOSTLY_REJ, "R_MOSTLY_REJ"},
    {R_XHT_FIXUP, "R_XHT_FIXUP"},
    {R_BAD_QUALITY, "R_BAD_QUALITY"},
    {R_DOC_REJ, "R_DOC_REJ"},
    {R_BLOCK_REJ, "R_BLOCK_REJ"},
    {R_ROW_REJ, "R_ROW_REJ"},
    {R_UNLV_REJ, "R_UNLV_REJ"},
    {R_HYPHEN_ACCEPT, "R_HYPHEN_ACCEPT"},
    {R_NN_ACCEPT, "R_NN_ACCEPT"},
    {R_MM_ACCEPT, "R_MM_ACCEPT"},
    {R_QUALITY_ACCEPT, "R_QUALITY_ACCEPT"},
    {R_MINIMAL_REJ_ACCEPT, "R_MINIMAL_REJ_ACCEPT"},
};

} // namespace

// The mask keeps the bits first to last. For R_POOR_MATCH (8) to R_BAD_PERMUTER (11), 0xFFF
// without the low 0xFF leaves 0xF00.
bool REJ::any_of(REJ_FLAGS first, REJ_FLAGS last) const {
  uint32_t mask = ((2u << last) - 1u) & ~((1u << first) - 1u);
  return (flags_ & mask) != 0;
}

bool REJ::is_perm_rejected() const {
  return any_of(R_ZORV_FAILURE, R_BAD_REPETITION);
}

// The tests run from the strongest flag down, and the first that applies decides. R_BAD_QUALITY
// with R_QUALITY_ACCEPT is accepted; adding R_DOC_REJ rejects it again, because that range is
// tested earlier.
bool REJ::is_rejected() const {
  if (flag(R_MINIMAL_REJ_ACCEPT)) {
    return false;
  }
  if (is_perm_rejected() || any_of(R_DOC_REJ, R_UNLV_REJ)) {
    return true;
  }
  if (flag(R_QUALITY_ACCEPT)) {
    return false;
  }
  if (flag(R_BAD_QUALITY)) {
    return true;
  }
  if (flag(R_MM_ACCEPT)) {
    return false;
  }
  if (any_of(R_HYPHEN, R_XHT_FIXUP)) {
    return true;
  }
  return any_of(R_POOR_MATCH, R_BAD_PERMUTER) && !flag(R_NN_ACCEPT) && !flag(R_HYPHEN_ACCEPT);
}

bool REJ::is_quality_recoverable() const {
  // Bits 0 to 21, the rejects, are kept and the accepts dropped. The is_rejected test is still
  // needed: R_BAD_PERMUTER with R_NN_ACCEPT is accepted, so there is nothing to recover.
  uint32_t rejects = flags_ & ((2u << R_UNLV_REJ) - 1u);
  return is_rejected() && rejects == (1u << R_BAD_PERMUTER);
}

char REJ::display_char() const {
  if (is_perm_rejected()) {
    return '0';
  }
  // This must precede the is_rejected test, which is true here as well.
  if (is_quality_recoverable()) {
    return '3';
  }
  if (is_rejected()) {
    return '2';
  }
  return '1';
}

void REJ::full_print(FILE *fp) const {
  for (const FlagName &entry : kFlagNames) {
    fprintf(fp, "%s: %s\n", entry.name, flag(entry.flag) ? "T" : "F");
  }
}

REJMAP &REJMAP::operator=(const REJMAP &source) {
  // Without this test, initialise would discard the flags before they were copied.
  if (&source == this) {
    return *this;
  }
  initialise(source.len);
  for (unsigned i = 0; i < len; ++i) {
    ptr[i] = source.ptr[i];
  }
  return *this;
}

void REJMAP::initialise(uint16_t length) {
  // make_unique value-initialises the array, so the flags start at 0, which is_rejected takes as
  // accepted.
  ptr = length > 0 ? std::make_unique<REJ[]>(length) : nullptr;
  len = length;
}

int16_t REJMAP::accept_count() const {
  int count = 0;
  for (unsigned i = 0; i < len; ++i) {
    if (ptr[i].is_accepted()) {
      ++count;
    }
  }
  return static_cast<int16_t>(count);
}

bool REJMAP::recoverable_rejects() const {
  for (unsigned i = 0; i < len; ++i) {
    if (ptr[i].is_recoverable()) {
      return true;
    }
  }
  return false;
}

bool REJMAP::quality_recoverable_rejects() const {
  for (unsigned i = 0; i < len; ++i) {
    if (ptr[i].is_quality_recoverable()) {
      return true;
    }
  }
  return false;
}

void REJMAP::remove_pos(uint16_t pos) {
  ASSERT_HOST(pos < len);
  ASSERT_HOST(len > 0);
  // With len already lowered, ptr[i + 1] stops at the old last element. Removing position 1 of 4
  // copies 2 to 1 and 3 to 2; the array is not reallocated.
  --len;
  for (unsigned i = pos; i < len; ++i) {
    ptr[i] = ptr[i + 1];
  }
}

void REJMAP::print(FILE *fp) const {
  fputc('"', fp);
  for (unsigned i = 0; i < len; ++i) {
    fputc(ptr[i].display_char(), fp);
  }
  fputc('"', fp);
}

void REJMAP::full_print(FILE *fp) const {
  for (unsigned i = 0; i < len; ++i) {
    ptr[i].full_print(fp);
    fprintf(fp, "\n");
  }
}

// With accepted_only, a rejected position keeps its earlier reasons unmixed;
// is_quality_recoverable depends on this, since one more reject bit makes it false.
void REJMAP::set_all(REJ_FLAGS rej_flag, bool accepted_only) {
  for (unsigned i = 0; i < len; ++i) {
    if (!accepted_only || ptr[i].is_accepted()) {
      ptr[i].set_flag(rej_flag);
    }
  }
}

// Permanent rejects go on rejected positions too, as they must turn a recoverable reject into a
// permanent one.
void REJMAP::rej_word_small_xht() {
  set_all(R_SMALL_XHT, false);
}
void REJMAP::rej_word_zorv_failure() {
  set_all(R_ZORV_FAILURE, false);
}
void REJMAP::rej_word_not_zorv_accepted() {
  set_all(R_NOT_ZORV_ACCEPTED, true);
}
void REJMAP::rej_word_contains_blanks() {
  set_all(R_CONTAINS_BLANKS, true);
}
void REJMAP::rej_word_bad_permuter() {
  set_all(R_BAD_PERMUTER, true);
}
void REJMAP::rej_word_xht_fixup() {
  set_all(R_XHT_FIXUP, true);
}
void REJMAP::rej_word_no_alphanums() {
  set_all(R_NO_ALPHANUMS, true);
}
void REJMAP::rej_word_mostly_rej() {
  set_all(R_MOSTLY_REJ, true);
}
void REJMAP::rej_word_bad_quality() {
  set_all(R_BAD_QUALITY, true);
}
void REJMAP::rej_word_doc_rej() {
  set_all(R_DOC_REJ, true);
}
void REJMAP::rej_word_block_rej() {
  set_all(R_BLOCK_REJ, true);
}
void REJMAP::rej_word_row_rej() {
  set_all(R_ROW_REJ, true);
}

} // namespace zorvangel
