// WERD: construction with the polarity vote, copying, joining, boxes and the
// handling of noise outlines.
#include "werd.h"

#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The polarity of a blob is that of its first outline; a blob without
// outlines has none.
bool HasPolarity(C_BLOB *blob) {
  return !blob->out_list()->empty();
}

// Needs a blob for which HasPolarity is true: without a first outline there is no flag to read.
// Both passes of the voting constructor test that first.
bool FirstOutlineInverse(C_BLOB *blob) {
  C_OUTLINE_IT it(blob->out_list());
  return it.data()->flag(COUT_INVERSE);
}

} // namespace

// Works in two passes, because the losing side is known only after the whole vote. The first pass
// rejects mixed blobs and counts the rest; the second moves out the blobs that lost. Blobs without
// outlines neither vote nor get rejected, so they stay in cblobs.
WERD::WERD(C_BLOB_LIST *blob_list, uint8_t blank_count, const char *text)
    : blanks_(blank_count), correct_(text != nullptr ? text : "") {
  C_BLOB_IT start_it(&cblobs);
  start_it.add_list_after(blob_list);
  if (cblobs.empty()) {
    return;
  }
  // Blobs whose outlines disagree among themselves are rejected; the others
  // vote for the polarity of the word.
  C_BLOB_IT rej_cblob_it(&rej_cblobs);
  int inverted_vote = 0;
  int non_inverted_vote = 0;
  C_BLOB_IT it(&cblobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    C_BLOB *blob = it.data();
    if (!HasPolarity(blob)) {
      continue;
    }
    bool blob_inverted = FirstOutlineInverse(blob);
    bool reject_blob = false;
    C_OUTLINE_IT o_it(blob->out_list());
    for (o_it.mark_cycle_pt(); !o_it.cycled_list() && !reject_blob; o_it.forward()) {
      // One outline that differs from the first settles it, and the loop ends there: flags of
      // inverse, inverse, normal reject the blob at the third outline.
      reject_blob = o_it.data()->flag(COUT_INVERSE) != blob_inverted;
    }
    if (reject_blob) {
      // The blob must leave cblobs before it can join the reject list, since its list link is part
      // of the blob itself. A rejected blob casts no vote.
      rej_cblob_it.add_after_then_move(it.extract());
    } else if (blob_inverted) {
      inverted_vote++;
    } else {
      non_inverted_vote++;
    }
  }
  // A tie counts as not inverse. With 3 inverse and 2 normal blobs the flag is set and the 2
  // normal ones are rejected below; with 2 against 2 it stays clear and the 2 inverse ones go.
  flags_.set(W_INVERSE, inverted_vote > non_inverted_vote);
  // Blobs of the losing polarity are rejected as well.
  it.set_to_list(&cblobs);
  // The first pass may have rejected every blob. The vote was then 0 to 0, which leaves W_INVERSE
  // clear.
  if (it.empty()) {
    return;
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    C_BLOB *blob = it.data();
    if (HasPolarity(blob) && FirstOutlineInverse(blob) != flags_[W_INVERSE]) {
      rej_cblob_it.add_after_then_move(it.extract());
    }
  }
}

// W_INVERSE comes over with the other flags, whatever the polarity of the blobs passed in. The
// clone's reject blobs are not carried over, so the new word starts with an empty reject list.
WERD::WERD(C_BLOB_LIST *blob_list, WERD *clone)
    : blanks_(clone->blanks_),
      flags_(clone->flags_),
      script_id_(clone->script_id_),
      correct_(clone->correct_) {
  C_BLOB_IT start_it(&cblobs);
  start_it.add_list_after(blob_list);
}

WERD &WERD::operator=(const WERD &source) {
  // Without this test, assigning a word to itself would clear its blob lists before they could be
  // copied.
  if (this == &source) {
    return *this;
  }
  blanks_ = source.blanks_;
  flags_ = source.flags_;
  script_id_ = source.script_id_;
  correct_ = source.correct_;
  cblobs.clear();
  cblobs.deep_copy(&source.cblobs, &C_BLOB::deep_copy);
  rej_cblobs.clear();
  rej_cblobs.deep_copy(&source.rej_cblobs, &C_BLOB::deep_copy);
  return *this;
}

// The blob passes through a temporary list because the cloning constructor takes a list. That
// constructor empties the list, so the blob outlives temp_blobs and belongs to the new word, which
// the caller owns. The blob must not be in a list when passed in.
WERD *WERD::ConstructFromSingleBlob(bool bol, bool eol, C_BLOB *blob) {
  C_BLOB_LIST temp_blobs;
  C_BLOB_IT temp_it(&temp_blobs);
  temp_it.add_after_then_move(blob);
  auto *blob_word = new WERD(&temp_blobs, this);
  // The clone brought this word's own row-end flags along, so both are overwritten with the values
  // for the new word.
  blob_word->set_flag(W_BOL, bol);
  blob_word->set_flag(W_EOL, eol);
  return blob_word;
}

WERD *WERD::shallow_copy() {
  auto *new_word = new WERD;
  new_word->blanks_ = blanks_;
  new_word->flags_ = flags_;
  new_word->script_id_ = script_id_;
  new_word->correct_ = correct_;
  return new_word;
}

TBOX WERD::bounding_box() const {
  return restricted_bounding_box(true, true);
}

TBOX WERD::restricted_bounding_box(bool upper_dots, bool lower_dots) const {
  TBOX box = true_bounding_box();
  // These edges are saved before the loop because box grows in it. Otherwise one accepted dot
  // could raise the top and let in a further dot beyond it.
  int bottom = box.bottom();
  int top = box.top();
  // Each reject blob is tested against the box of the good blobs, never
  // against the growing box.
  C_BLOB_IT it(const_cast<C_BLOB_LIST *>(&rej_cblobs));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TBOX dot_box = it.data()->bounding_box();
    // With y up and good blobs from 10 to 50, a reject blob whose bottom is 55 counts only with
    // upper_dots, and one whose top is 5 only with lower_dots. One that touches an edge, such as a
    // bottom of 50, is always taken.
    if ((upper_dots || dot_box.bottom() <= top) && (lower_dots || dot_box.top() >= bottom)) {
      box += dot_box;
    }
  }
  return box;
}

TBOX WERD::true_bounding_box() const {
  TBOX box;
  C_BLOB_IT it(const_cast<C_BLOB_LIST *>(&cblobs));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    box += it.data()->bounding_box();
  }
  return box;
}

void WERD::move(const ICOORD vec) {
  C_BLOB_IT it(&cblobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->move(vec);
  }
}

void WERD::copy_on(WERD *other) {
  // Decided once, before any blob is added, and used for both lists so that they are joined in the
  // same order. The boxes include reject blobs. Equal left edges put the copies at the end.
  bool reversed = other->bounding_box().left() < bounding_box().left();
  C_BLOB_LIST c_blobs;
  c_blobs.deep_copy(&other->cblobs, &C_BLOB::deep_copy);
  C_BLOB_IT c_blob_it(&cblobs);
  if (reversed) {
    c_blob_it.add_list_before(&c_blobs);
  } else {
    c_blob_it.move_to_last();
    c_blob_it.add_list_after(&c_blobs);
  }
  if (!other->rej_cblobs.empty()) {
    C_BLOB_LIST new_rej_c_blobs;
    new_rej_c_blobs.deep_copy(&other->rej_cblobs, &C_BLOB::deep_copy);
    C_BLOB_IT rej_c_blob_it(&rej_cblobs);
    if (reversed) {
      rej_c_blob_it.add_list_before(&new_rej_c_blobs);
    } else {
      rej_c_blob_it.move_to_last();
      rej_c_blob_it.add_list_after(&new_rej_c_blobs);
    }
  }
}

// Unlike copy_on, this leaves other without blobs and appends whatever the positions of the two
// words. The blanks, flags and text of both words stay as they were.
void WERD::join_on(WERD *other) {
  C_BLOB_IT blob_it(&cblobs);
  blob_it.move_to_last();
  blob_it.add_list_after(&other->cblobs);
  C_BLOB_IT rej_cblob_it(&rej_cblobs);
  rej_cblob_it.move_to_last();
  rej_cblob_it.add_list_after(&other->rej_cblobs);
}

void WERD::CleanNoise(float size_threshold) {
  C_BLOB_IT blob_it(&cblobs);
  C_BLOB_IT rej_it(&rej_cblobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    C_BLOB *blob = blob_it.data();
    C_OUTLINE_IT ol_it(blob->out_list());
    for (ol_it.mark_cycle_pt(); !ol_it.cycled_list(); ol_it.forward()) {
      C_OUTLINE *outline = ol_it.data();
      TBOX ol_box = outline->bounding_box();
      // Width and height are 0 for a null box, so such an outline has size 0.
      int ol_size = ol_box.width() > ol_box.height() ? ol_box.width() : ol_box.height();
      // The larger side decides, so a thin stroke survives: at a threshold of 5, an outline 2 wide
      // and 9 high has size 9 and stays. A size equal to the threshold stays too.
      if (ol_size < size_threshold) {
        auto *rej_blob = new C_BLOB(ol_it.extract());
        rej_it.add_after_then_move(rej_blob);
      }
    }
    // This also removes a blob that had no outlines to begin with.
    if (blob->out_list()->empty()) {
      delete blob_it.extract();
    }
  }
}

void WERD::GetNoiseOutlines(std::vector<C_OUTLINE *> *outlines) {
  C_BLOB_IT rej_it(&rej_cblobs);
  // The loop runs until the list is empty, not for one cycle, as every pass extracts a blob.
  for (rej_it.mark_cycle_pt(); !rej_it.empty(); rej_it.forward()) {
    C_BLOB *blob = rej_it.extract();
    C_OUTLINE_IT ol_it(blob->out_list());
    // A reject blob without outlines has nothing to hand out and is dropped.
    if (!ol_it.empty()) {
      // The outline has to be taken out before its blob is deleted. From here the caller owns it
      // and can give it back through AddSelectedOutlines.
      outlines->push_back(ol_it.extract());
    }
    delete blob;
  }
}

bool WERD::AddSelectedOutlines(const std::vector<bool> &wanted,
                               const std::vector<C_BLOB *> &target_blobs,
                               const std::vector<C_OUTLINE *> &outlines,
                               bool *make_next_word_fuzzy) {
  // The number of outlines sets the length of the loop; the other two vectors may be longer but
  // not shorter.
  ASSERT_HOST(wanted.size() >= outlines.size() && target_blobs.size() >= outlines.size());
  bool outline_added_to_start = false;
  if (make_next_word_fuzzy != nullptr) {
    *make_next_word_fuzzy = false;
  }
  C_BLOB_IT rej_it(&rej_cblobs);
  for (size_t i = 0; i < outlines.size(); ++i) {
    C_OUTLINE *outline = outlines[i];
    if (outline == nullptr) {
      continue; // already used
    }
    if (!wanted[i]) {
      rej_it.add_to_end(new C_BLOB(outline));
      continue;
    }
    C_BLOB *target_blob = target_blobs[i];
    if (target_blob != nullptr) {
      C_OUTLINE_IT ol_it(target_blob->out_list());
      // Adding at the end keeps the blob's first outline, the one that gives its polarity. The
      // blob keeps its place in the word even if its left edge moves.
      ol_it.add_to_end(outline);
      continue;
    }
    // A new blob, placed in x order before the first blob further right.
    TBOX noise_box = outline->bounding_box();
    target_blob = new C_BLOB(outline);
    C_BLOB_IT blob_it(&cblobs);
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      C_BLOB *blob = blob_it.data();
      TBOX blob_box = blob->bounding_box();
      // Relies on cblobs being in order of left edges. With blobs at 10, 30 and 50, an outline at
      // 30 goes before the one at 50, so equal edges keep the older blob first.
      if (blob_box.left() > noise_box.left()) {
        if (blob_it.at_first() && !flag(W_FUZZY_SP) && !flag(W_FUZZY_NON)) {
          // The word may need joining to the one before it.
          outline_added_to_start = true;
        }
        blob_it.add_before_stay_put(target_blob);
        break;
      }
    }
    // True only when the search ran through without a break, so no blob starts further right. The
    // new blob then becomes the last one, which may alter the gap to the next word.
    if (blob_it.cycled_list()) {
      blob_it.add_to_end(target_blob);
      if (make_next_word_fuzzy != nullptr) {
        *make_next_word_fuzzy = true;
      }
    }
    // A run of wanted outlines without targets forms one blob.
    C_OUTLINE_IT ol_it(target_blob->out_list());
    // The first outline alone fixes the blob's place; the rest of the run joins it however far
    // away it lies. With three wanted outlines and a target for the third only, the first two
    // share a new blob. A null outline is skipped without ending the run.
    while (i + 1 < outlines.size() && wanted[i + 1] && target_blobs[i + 1] == nullptr) {
      ++i;
      if (outlines[i] != nullptr) {
        ol_it.add_to_end(outlines[i]);
      }
    }
  }
  return outline_added_to_start;
}

// Empties cblobs while matching, so afterwards this word holds old blobs only if the fallback at
// the end returns some. The matched new blobs leave all_blobs.
WERD *WERD::ConstructWerdWithNewBlobs(C_BLOB_LIST *all_blobs, C_BLOB_LIST *orphan_blobs) {
  C_BLOB_LIST new_werd_blobs;
  C_BLOB_IT new_blobs_it(&new_werd_blobs);
  C_BLOB_LIST not_found_blobs;
  C_BLOB_IT not_found_it(&not_found_blobs);
  // Every new blob inside or mostly over an old blob of the word is taken.
  C_BLOB_IT werd_blobs_it(&cblobs);
  for (werd_blobs_it.mark_cycle_pt(); !werd_blobs_it.cycled_list(); werd_blobs_it.forward()) {
    C_BLOB *werd_blob = werd_blobs_it.extract();
    TBOX werd_blob_box = werd_blob->bounding_box();
    bool found = false;
    C_BLOB_IT all_blobs_it(all_blobs);
    for (all_blobs_it.mark_cycle_pt(); !all_blobs_it.cycled_list(); all_blobs_it.forward()) {
      C_BLOB *a_blob = all_blobs_it.data();
      TBOX a_blob_box = a_blob->bounding_box();
      if (a_blob_box.null_box()) {
        tprintf("Bounding box couldn't be ascertained\n");
      }
      if (werd_blob_box.contains(a_blob_box) || werd_blob_box.major_overlap(a_blob_box)) {
        // Extraction gives a new blob to the first old blob that claims it. A later old blob under
        // the same new one then finds nothing and is left to the second pass.
        new_blobs_it.add_after_then_move(all_blobs_it.extract());
        found = true;
      }
    }
    if (found) {
      delete werd_blob;
    } else {
      not_found_it.add_after_then_move(werd_blob);
    }
  }
  // An old blob that an under-segmented new blob already covers is dropped.
  not_found_it.set_to_list(&not_found_blobs);
  for (not_found_it.mark_cycle_pt(); !not_found_it.cycled_list(); not_found_it.forward()) {
    C_BLOB *not_found = not_found_it.data();
    TBOX not_found_box = not_found->bounding_box();
    C_BLOB_IT existing_blobs_it(&new_werd_blobs);
    for (existing_blobs_it.mark_cycle_pt(); !existing_blobs_it.cycled_list();
         existing_blobs_it.forward()) {
      TBOX a_blob_box = existing_blobs_it.data()->bounding_box();
      if ((not_found_box.major_overlap(a_blob_box) || a_blob_box.major_overlap(not_found_box)) &&
          not_found_box.y_overlap_fraction(a_blob_box) > 0.8) {
        delete not_found_it.extract();
        // The search must stop here, because the old blob is gone and a second match would extract
        // it again.
        break;
      }
    }
  }
  if (orphan_blobs != nullptr) {
    C_BLOB_IT orphan_blobs_it(orphan_blobs);
    orphan_blobs_it.move_to_last();
    // This hands the unmatched blobs to the caller and empties not_found_blobs, so the fallback
    // below has none left to restore when orphan_blobs is given.
    orphan_blobs_it.add_list_after(&not_found_blobs);
  }
  WERD *new_werd = nullptr;
  if (!new_werd_blobs.empty()) {
    // The properties are cloned without a new vote. This word's reject blobs stay with it.
    new_werd = new WERD(&new_werd_blobs, this);
  } else {
    // Nothing matched: the word keeps the old blobs still held.
    C_BLOB_IT this_list_it(&cblobs);
    this_list_it.add_list_after(&not_found_blobs);
  }
  return new_werd;
}

void WERD::print() const {
  tprintf("Blanks= %d\n", blanks_);
  bounding_box().print();
  // The whole flag word in decimal and then octal: W_BOL and W_EOL alone give 8 + 16, printed as
  // 24 = 030. W_INVERSE has no line of its own below and shows only here, as 4096.
  tprintf("Flags = %lu = 0%lo\n", flags_.to_ulong(), flags_.to_ulong());
  tprintf("   W_SEGMENTED = %s\n", flags_[W_SEGMENTED] ? "TRUE" : "FALSE");
  tprintf("   W_ITALIC = %s\n", flags_[W_ITALIC] ? "TRUE" : "FALSE");
  tprintf("   W_BOL = %s\n", flags_[W_BOL] ? "TRUE" : "FALSE");
  tprintf("   W_EOL = %s\n", flags_[W_EOL] ? "TRUE" : "FALSE");
  tprintf("   W_NORMALIZED = %s\n", flags_[W_NORMALIZED] ? "TRUE" : "FALSE");
  tprintf("   W_SCRIPT_HAS_XHEIGHT = %s\n", flags_[W_SCRIPT_HAS_XHEIGHT] ? "TRUE" : "FALSE");
  tprintf("   W_SCRIPT_IS_LATIN = %s\n", flags_[W_SCRIPT_IS_LATIN] ? "TRUE" : "FALSE");
  tprintf("   W_DONT_CHOP = %s\n", flags_[W_DONT_CHOP] ? "TRUE" : "FALSE");
  tprintf("   W_REP_CHAR = %s\n", flags_[W_REP_CHAR] ? "TRUE" : "FALSE");
  tprintf("   W_FUZZY_SP = %s\n", flags_[W_FUZZY_SP] ? "TRUE" : "FALSE");
  tprintf("   W_FUZZY_NON = %s\n", flags_[W_FUZZY_NON] ? "TRUE" : "FALSE");
  tprintf("Correct= %s\n", correct_.c_str());
  tprintf("Rejected cblob count = %d\n", rej_cblobs.length());
  tprintf("Script = %d\n", script_id_);
}

} // namespace zorvangel
