// Zorvangel members (zorvangelclass.h): space repair inside fixed-pitch words.
// Space repair inside fixed-pitch words: a small blob that the recogniser
// rejected may stand where a space was lost. The word is split there, and
// at the next noisiest blob, and so on; the best-reading split stays.
#include <algorithm>
#include <array>
#include <string>

#include "blobs.h"
#include "boxword.h"
#include "normalis.h"
#include "pageres.h"
#include "space_repair.h"
#include "stepblob.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The noise score of a blob that the reject map accepts.
constexpr float kNonNoiseScore = 0.8f * kBlnXHeight;
// Blobs a word may have for its noise scores to be measured.
constexpr int kNoiseTableSize = 512;

} // namespace

// Orders blobs from left to right by their left edges; equal edges compare as the same.
int c_blob_comparator(const C_BLOB *blob1, const C_BLOB *blob2) {
  return blob1->bounding_box().left() - blob2->bounding_box().left();
}

// Works on the word under the iterator and replaces it in the list by the best split found.
// Repeated-character words, joined words and their parts, and words without W_DONT_CHOP are passed
// over.
void Zorvangel::fix_sp_fp_word(WERD_RES_IT &word_res_it, ROW *row, BLOCK *block) {
  WERD_RES *word_res = word_res_it.data();
  if (word_res->word->flag(W_REP_CHAR) || word_res->combination || word_res->part_of_combo ||
      !word_res->word->flag(W_DONT_CHOP)) {
    return;
  }
  float junk;
  // Only the index matters here: without a noisy blob there is no place to split, and the word
  // need not be taken out of its list.
  if (worst_noise_blob(word_res, &junk) < 0) {
    return;
  }
  if (debug_fix_space_level > 1) {
    tprintf("FP fixspace working on \"%s\"\n",
            word_res->best_choice != nullptr ? word_res->best_choice->text_string().c_str() : "");
  }
  // break_noisiest_blob_word takes rejected blobs from the front until one lies right of the
  // split, which needs them in order from the left.
  word_res->word->rej_cblob_list()->sort(c_blob_comparator);
  WERD_RES_IT end_it = word_res_it;
  WERD_RES_LIST sub_word_list;
  // Start and end are the same element, so exactly one word moves into the sublist.
  sub_word_list.assign_to_sublist(&word_res_it, &end_it);
  fix_noisy_space_list(sub_word_list, row, block);
  int32_t new_length = sub_word_list.length();
  word_res_it.add_list_before(&sub_word_list);
  // Leaves the iterator on the last word put in, so the caller goes on behind the split. Three
  // words take two steps forward.
  for (; !word_res_it.at_last() && new_length > 1; --new_length) {
    word_res_it.forward();
  }
}

void Zorvangel::fix_noisy_space_list(WERD_RES_LIST &best_perm, ROW *row, BLOCK *block) {
  int16_t best_score = fp_eval_word_spacing(best_perm);
  dump_words(best_perm, best_score, 1, false);
  // The copy is marked joined, so it owns a copy of the page's word and
  // splitting it leaves the page alone.
  WERD_RES *word = WERD_RES_IT(&best_perm).data();
  word->combination = true;
  WERD_RES_LIST current_perm;
  WERD_RES_IT(&current_perm).add_to_end(CopyWordWithRatings(*word));
  // The mark was needed only while copying; the word in best_perm has to go on as an ordinary one.
  word->combination = false;
  break_noisiest_blob_word(current_perm);
  if (best_score == kPerfectSpacingScore) {
    dump_words(best_perm, kPerfectSpacingScore, 3, false);
    return;
  }
  SearchSpacings(best_perm, current_perm, best_score, row, block, &Zorvangel::fp_eval_word_spacing,
                 [this](WERD_RES_LIST &words) { break_noisiest_blob_word(words); });
}

// Splits the list once, at the noisiest blob of all its words. With blob 3 of 8 chosen, blobs 0 to
// 2 move to a new word on the left, blob 3 is deleted, and blobs 4 to 7 stay in the old word. An
// emptied list is the sign that no split was possible.
void Zorvangel::break_noisiest_blob_word(WERD_RES_LIST &words) {
  WERD_RES_IT word_it(&words);
  WERD_RES_IT worst_word_it;
  float worst_noise_score = 9999.0f;
  int worst_blob_index = -1;
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    float noise_score;
    const int blob_index = worst_noise_blob(word_it.data(), &noise_score);
    // A lower score means more noise. The strict comparison keeps the earlier word on a tie.
    if (blob_index >= 0 && noise_score < worst_noise_score) {
      worst_noise_score = noise_score;
      worst_blob_index = blob_index;
      worst_word_it = word_it;
    }
  }
  WERD_RES *word_res = worst_blob_index >= 0 ? worst_word_it.data() : nullptr;
  // The chosen blob indexes the word's characters; a word whose page blobs
  // do not reach that far cannot be split there.
  if (word_res == nullptr || worst_blob_index >= word_res->word->cblob_list()->length()) {
    words.clear();
    return;
  }
  C_BLOB_LIST new_blob_list;
  C_BLOB_IT blob_it(word_res->word->cblob_list());
  C_BLOB_IT new_blob_it(&new_blob_list);
  for (int i = 0; i < worst_blob_index; ++i) {
    new_blob_it.add_after_then_move(blob_it.extract());
    blob_it.forward();
  }
  // Read before the blob is deleted, because the rejected blobs are divided at this edge further
  // down.
  const int16_t noise_left = blob_it.data()->bounding_box().left();
  delete blob_it.extract();
  auto *new_word = new WERD(&new_blob_list, word_res->word);
  // The new word is the left part, so it can't end the line; the old word, now the right part, no
  // longer begins it and has one blank before it.
  new_word->set_flag(W_EOL, false);
  word_res->word->set_flag(W_BOL, false);
  word_res->word->set_blanks(1);
  C_BLOB_IT rej_it(word_res->word->rej_cblob_list());
  C_BLOB_IT new_rej_it(new_word->rej_cblob_list());
  while (!rej_it.empty() && rej_it.data()->bounding_box().left() < noise_left) {
    new_rej_it.add_after_then_move(rej_it.extract());
    rej_it.forward();
  }
  auto *new_word_res = new WERD_RES(new_word);
  new_word_res->combination = true;
  worst_word_it.add_before_then_move(new_word_res);
  // The old results describe the undivided word and would not match the blobs that are left.
  word_res->ClearResults();
}

// Returns the index of the lowest-scoring blob below the small-outline limit, or -1. The score is
// written only once a candidate range exists, so callers must look at the index before they use
// it.
int16_t Zorvangel::worst_noise_blob(WERD_RES *word_res, float *worst_noise_score) {
  const float small_limit = static_cast<float>(kBlnXHeight * fixsp_small_outlines_size);
  if (word_res->rebuild_word == nullptr || word_res->box_word == nullptr) {
    return -1;
  }
  const int box_count = static_cast<int>(word_res->box_word->length());
  // A longer word than the table holds is left as it is.
  if (box_count < 5 || box_count > kNoiseTableSize) {
    return -1;
  }
  // Only blobs that have a polygon and a reject-map entry are measured.
  int n = box_count;
  n = std::min(n, static_cast<int>(word_res->rebuild_word->NumBlobs()));
  n = std::min(n, static_cast<int>(word_res->reject_map.length()));
  const bool debug = debug_fix_space_level > 5;
  if (debug) {
    tprintf("FP fixspace Noise metrics for \"%s\": ",
            word_res->best_choice != nullptr ? word_res->best_choice->text_string().c_str() : "");
  }
  std::array<float, kNoiseTableSize> noise;
  for (int i = 0; i < n; ++i) {
    // An accepted blob gets the fixed score whatever its size, so a small but well-read character,
    // such as a full stop, counts as non-noise in the range search below.
    noise[i] = word_res->reject_map[i].is_accepted()
                   ? kNonNoiseScore
                   : blob_noise_score(word_res->rebuild_word->blobs[i]);
    if (debug) {
      tprintf("%1.1f ", noise[i]);
    }
  }
  if (debug) {
    tprintf("\n");
  }
  // The candidates lie between the first and the last fixsp_non_noise_limit
  // blobs that are not noise.
  const int limit = fixsp_non_noise_limit;
  int start = 0;
  if (limit > 0) {
    int seen = 0;
    int i = 0;
    for (; i < n && seen < limit; ++i) {
      if (noise[i] >= kNonNoiseScore) {
        ++seen;
      }
    }
    if (seen < limit) {
      return -1;
    }
    // i has already moved past the last blob counted. With a limit of 1 and 8 blobs whose first
    // and last are accepted, the range becomes 1 to 6.
    start = i;
  }
  int end = n - 1;
  if (limit > 0) {
    int seen = 0;
    int i = n - 1;
    for (; i >= 0 && seen < limit; --i) {
      if (noise[i] >= kNonNoiseScore) {
        ++seen;
      }
    }
    if (seen < limit) {
      return -1;
    }
    end = i;
  }
  if (start > end) {
    return -1;
  }
  *worst_noise_score = small_limit;
  int16_t result = -1;
  for (int i = start; i <= end; ++i) {
    // Starting from the small limit, only smaller scores qualify, and of equal ones the leftmost
    // stays.
    if (noise[i] < *worst_noise_score) {
      *worst_noise_score = noise[i];
      result = static_cast<int16_t>(i);
    }
  }
  return result;
}

// The score is the largest width or height among the outlines, so low means noisy. A blob without
// a usable outline scores 0.
float Zorvangel::blob_noise_score(TBLOB *blob) {
  int16_t size = 0;
  int outline_count = 0;
  for (ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
    ++outline_count;
    const TBOX box = outline->bounding_box();
    if (!box.null_box()) {
      size = std::max(size, std::max(box.width(), box.height()));
    }
  }
  // Many outlines make a blob count as larger: size 20 with 6 outlines becomes 40. Lying far above
  // or below the baseline halves it again, to 20.
  if (outline_count > 5) {
    size = static_cast<int16_t>(size * 2);
  }
  const TBOX box = blob->bounding_box();
  if (box.bottom() > kBlnBaselineOffset * 4 || box.top() < kBlnBaselineOffset / 2) {
    size = static_cast<int16_t>(size / 2);
  }
  return static_cast<float>(size);
}

// Scores a way of spacing the words; higher is better. A word counts only if it is done, accepted
// or found in a dictionary. Six blobs of which five are accepted and one is small give 5 - 1 = 4.
int16_t Zorvangel::fp_eval_word_spacing(WERD_RES_LIST &word_res_list) {
  const float small_limit = static_cast<float>(kBlnXHeight * fixsp_small_outlines_size);
  int16_t score = 0;
  WERD_RES_IT word_it(&word_res_list);
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    WERD_RES *word = word_it.data();
    const WERD_CHOICE *choice = word->best_choice;
    if (word->rebuild_word == nullptr || choice == nullptr) {
      continue;
    }
    const uint8_t permuter = choice->permuter();
    if (!(word->done || word->zorv_accepted || permuter == PERM_SYSTEM_DICT ||
          permuter == PERM_FREQ_DICT || permuter == PERM_USER_DICT || safe_dict_word(word) > 0)) {
      continue;
    }
    // A word read with another character set has its own ids, so the space must be looked up in
    // that set.
    const UNICHARSET &set = word->uch_set != nullptr ? *word->uch_set : unicharset;
    const UNICHAR_ID space = set.unichar_to_id(" ");
    for (unsigned i = 0; i < choice->length() && i < word->rebuild_word->NumBlobs(); ++i) {
      if (choice->unichar_id(i) == space) {
        --score;
      } else if (blob_noise_score(word->rebuild_word->blobs[i]) < small_limit) {
        --score;
      } else if (static_cast<int>(i) < word->reject_map.length() &&
                 word->reject_map[i].is_accepted()) {
        // A blob that is large enough but rejected neither adds nor takes away.
        ++score;
      }
    }
  }
  // A negative sum becomes 0, so poor spacings can't be told apart below that.
  return score < 0 ? 0 : score;
}

} // namespace zorvangel
