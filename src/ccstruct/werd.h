// WERD: one word of a text row: its blobs, the rejected blobs kept beside
// them, the blanks in front of it, its flags and script.
#ifndef ZORVANGEL_CCSTRUCT_WERD_H_
#define ZORVANGEL_CCSTRUCT_WERD_H_

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "intrusivelist.h"
#include "points.h"
#include "rect.h"
#include "stepblob.h"

namespace zorvangel {

// Flag bits of a word; bit 2 is reserved.
enum WERD_FLAGS {
  W_SEGMENTED = 0,          // correctly segmented
  W_ITALIC = 1,             // italic text
  W_BOL = 3,                // first word of its row
  W_EOL = 4,                // last word of its row
  W_NORMALIZED = 5,         // normalised
  W_SCRIPT_HAS_XHEIGHT = 6, // the script has an x-height
  W_SCRIPT_IS_LATIN = 7,    // the script is Latin
  W_DONT_CHOP = 8,          // must not be chopped
  W_REP_CHAR = 9,           // a run of one repeated character
  W_FUZZY_SP = 10,          // the space in front may be no space
  W_FUZZY_NON = 11,         // the non-space in front may be a space
  W_INVERSE = 12            // white on black, by a vote of its blobs
};

class WERD;
ELIST2IZEH(WERD)

class WERD : public ELIST2_LINK {
 public:
  WERD() = default;
  // Takes every blob of blob_list (left empty) and runs the polarity vote,
  // which may move blobs to the reject list and sets W_INVERSE.
  WERD(C_BLOB_LIST *blob_list, uint8_t blank_count, const char *text);
  // Takes every blob of blob_list; blanks, flags, script and text come from
  // clone. No vote.
  WERD(C_BLOB_LIST *blob_list, WERD *clone);
  // A deep copy; the copy is in no list.
  WERD(const WERD &source) : ELIST2_LINK(source) { *this = source; }
  ~WERD() = default;

  // Copies blanks, flags, script and text, and replaces both blob lists by
  // deep copies of the source's. The list link is not touched.
  WERD &operator=(const WERD &source);

  // A new word with this word's properties holding only blob.
  WERD *ConstructFromSingleBlob(bool bol, bool eol, C_BLOB *blob);
  // This word's properties without any blobs.
  WERD *shallow_copy();
  // Rebuilds the word from a new segmentation; null when none of the new
  // blobs belong to it. Unmatched old blobs go to orphan_blobs when given.
  WERD *ConstructWerdWithNewBlobs(C_BLOB_LIST *all_blobs, C_BLOB_LIST *orphan_blobs);

  C_BLOB_LIST *cblob_list() { return &cblobs; }
  const C_BLOB_LIST *cblob_list() const { return &cblobs; }
  C_BLOB_LIST *rej_cblob_list() { return &rej_cblobs; }
  const C_BLOB_LIST *rej_cblob_list() const { return &rej_cblobs; }

  uint8_t blanks() const { return blanks_; }
  void set_blanks(uint8_t new_blanks) { blanks_ = new_blanks; }
  int16_t script_id() const { return script_id_; }
  void set_script_id(int id) { script_id_ = static_cast<int16_t>(id); }
  // The word's correct text when known, else empty.
  const std::string &text() const { return correct_; }
  void set_text(const char *new_text) { correct_ = new_text != nullptr ? new_text : ""; }

  bool flag(WERD_FLAGS mask) const { return flags_[mask]; }
  void set_flag(WERD_FLAGS mask, bool value) { flags_.set(mask, value); }
  // The whole flag word.
  unsigned long flags() const { return flags_.to_ulong(); }

  // The box of all blobs of both lists; computed at each call.
  TBOX bounding_box() const;
  // The box of the blobs, plus the reject blobs that share height with it
  // and, as asked, those wholly above or below it.
  TBOX restricted_bounding_box(bool upper_dots, bool lower_dots) const;
  // The box of the blobs alone.
  TBOX true_bounding_box() const;

  // Moves the blobs; the reject blobs stay where they are.
  void move(const ICOORD vec);

  // Appends deep copies of other's blobs before or after this word's, by
  // which word starts further left.
  void copy_on(WERD *other);
  // Moves all of other's blobs to the ends of this word's lists.
  void join_on(WERD *other);

  // Moves every top-level outline smaller than size_threshold into a reject
  // blob of its own; blobs left empty are deleted.
  void CleanNoise(float size_threshold);
  // Empties the reject list, handing the first outline of each reject blob
  // to the caller.
  void GetNoiseOutlines(std::vector<C_OUTLINE *> *outlines);
  // Puts the wanted outlines into the word (into their target blobs, or into
  // new blobs in x order) and the others back among the reject blobs. True
  // when an outline went in front of the first blob of a word that has no
  // fuzzy-space flag. outlines, wanted and target_blobs are parallel.
  bool AddSelectedOutlines(const std::vector<bool> &wanted,
                           const std::vector<C_BLOB *> &target_blobs,
                           const std::vector<C_OUTLINE *> &outlines, bool *make_next_word_fuzzy);

  void print() const;

  // Orders words by the left edges of their boxes.
  static int word_comparator(const WERD *word1, const WERD *word2) {
    return word1->bounding_box().left() - word2->bounding_box().left();
  }

 private:
  uint8_t blanks_ = 0;
  std::bitset<16> flags_;
  int16_t script_id_ = 0;
  std::string correct_;
  C_BLOB_LIST cblobs;
  C_BLOB_LIST rej_cblobs;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_WERD_H_
