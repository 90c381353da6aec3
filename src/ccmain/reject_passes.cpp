// Zorvangel members (zorvangelclass.h): rejection and document quality over the page.
// Rejection on a whole-page view: how well each word's final segmentation
// matches the blobs it started with, the page's quality verdict, winning
// back characters rejected only for their permuter on a good page, and the
// rejection of whole pages, blocks and rows whose reject rate is too high.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "boxword.h"
#include "pageres.h"
#include "progress.h"
#include "rejctmap.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Whether the first byte of ch is one of the set's bytes.
bool InByteSet(const std::string &set, char ch) {
  // std::strchr also finds the zero byte that ends the string, so without the first test '\0'
  // would belong to every set. word_outline_errs passes '\0' for blobs that lie past the end of
  // the text.
  return ch != '\0' && std::strchr(set.c_str(), ch) != nullptr;
}

// Whether the word's final blobs can be compared with its starting boxes.
bool CanMatchBlobs(const WERD_RES *word) {
  return word->bln_boxes != nullptr && word->rebuild_word != nullptr &&
         !word->rebuild_word->blobs.empty();
}

// Reports each character whose final blob is one of the word's starting
// blobs, neither chopped nor joined. The starting boxes are kept in image
// coordinates, so the rebuilt blobs are taken there too before comparing.
void ForEachMatchedBlob(const WERD_RES *word, const std::function<void(int)> &cb) {
  // Without both box lists the callback never runs, so the qualities come out as 0 and
  // unrej_good_chs changes nothing.
  if (!CanMatchBlobs(word)) {
    return;
  }
  std::unique_ptr<BoxWord> rebuilt(BoxWord::CopyFromNormalized(word->rebuild_word));
  // Boxes are paired by index and must be equal on all sides, and the shorter list ends the walk.
  // If the second of three blobs was chopped, index 0 can still match, while indexes 1 and 2 now
  // hold the two halves. The index passed to cb is the one callers use in the word's reject_map.
  for (unsigned i = 0; i < word->bln_boxes->length() && i < rebuilt->length(); ++i) {
    if (word->bln_boxes->BlobBox(i) == rebuilt->BlobBox(i)) {
      cb(static_cast<int>(i));
    }
  }
}

} // namespace

// The iterator is left past the last word, so code that wants to visit the words again has to
// restart it first.
void reject_whole_page(PAGE_RES_IT &page_res_it) {
  page_res_it.restart_page();
  while (page_res_it.word() != nullptr) {
    page_res_it.word()->reject_map.rej_word_doc_rej();
    page_res_it.forward();
  }
  page_res_it.page_res->rejected = true;
}

int16_t Zorvangel::word_blob_quality(WERD_RES *word) {
  int16_t match_count = 0;
  ForEachMatchedBlob(word, [&](int) { ++match_count; });
  return match_count;
}

// Both counts come from a single walk, so the accepted count can't be larger than the match count.
// The outputs are zeroed first because a word that can't be compared never reaches the callback.
void Zorvangel::word_char_quality(WERD_RES *word, int16_t *match_count,
                                  int16_t *accepted_match_count) {
  *match_count = 0;
  *accepted_match_count = 0;
  ForEachMatchedBlob(word, [&](int index) {
    ++*match_count;
    if (word->reject_map[index].is_accepted()) {
      ++*accepted_match_count;
    }
  });
}

// Sums the outline differences over all final blobs. A word without rebuilt blobs or without a
// best choice gives 0, which here means nothing was measured.
int16_t Zorvangel::word_outline_errs(WERD_RES *word) {
  int16_t err_count = 0;
  if (word->rebuild_word == nullptr || word->best_choice == nullptr) {
    return 0;
  }
  const std::string &text = word->best_choice->text_string();
  for (size_t b = 0; b < word->rebuild_word->blobs.size(); ++b) {
    // A blob beyond the text gets '\0', which is in neither outline set, so it is expected to have
    // one outline.
    const char c = b < text.size() ? text[b] : '\0';
    err_count +=
        count_outline_errs(c, static_cast<int16_t>(word->rebuild_word->blobs[b]->NumOutlines()));
  }
  return err_count;
}

// The odd set is looked up first and wins over outlines_2, since its characters are never counted
// as errors. A character in outlines_2 with 3 outlines gives |3 - 2| = 1, and one in neither set
// with 3 outlines gives |3 - 1| = 2.
int16_t Zorvangel::count_outline_errs(char c, int16_t outline_count) {
  if (InByteSet(outlines_odd, c)) {
    return 0;
  }
  const int expected = InByteSet(outlines_2, c) ? 2 : 1;
  return static_cast<int16_t>(std::abs(outline_count - expected));
}

// A character is won back only if its blob kept its starting box and its rejection is of the
// recoverable kind. Other rejected characters stay as they are.
void Zorvangel::unrej_good_chs(WERD_RES *word) {
  ForEachMatchedBlob(word, [&](int index) {
    if (word->reject_map[index].is_quality_recoverable()) {
      word->reject_map[index].set_flag(R_QUALITY_ACCEPT);
    }
  });
}

// Runs in two stages: a walk over the words that gathers quality sums in stats_, then a verdict on
// the whole page that steers quality_based_rejection. The verdict needs the totals of the finished
// walk, so the stages can't be merged.
void Zorvangel::rejection_passes(PAGE_RES *page_res, ETEXT_DESC *monitor,
                                 const TBOX *target_word_box, const char *word_config) {
  PAGE_RES_IT page_res_it(page_res);
  // In adaption test mode neither the walk nor the later rejection runs. Only the debug line can
  // still appear, with the sums as they stood on entry.
  if (!zorvedit_test_adaption) {
    int word_index = 0;
    for (page_res_it.restart_page(); page_res_it.word() != nullptr; page_res_it.forward()) {
      WERD_RES *word = page_res_it.word();
      // Counted before any word is skipped, so that progress also moves on over words that are not
      // processed.
      ++word_index;
      if (monitor != nullptr) {
        monitor->alive = true;
        // Without a pass-1 word count (pass 1 not run) there is no share to
        // report.
        if (stats_.page_word_count > 0) {
          // The product is formed before the integer division, so the share isn't lost to
          // truncation: word 7 of 20 gives 35 / 20 = 1 and a progress of 96, and the last word
          // gives 100.
          monitor->progress = static_cast<int16_t>(95 + 5 * word_index / stats_.page_word_count);
        }
      }
      // A word without rebuilt blobs is left out of the reject counts and the quality sums alike.
      if (word->rebuild_word == nullptr) {
        continue;
      }
      check_debug_pt(word, 70);
      if (target_word_box != nullptr &&
          !ProcessTargetWord(word->word->bounding_box(), *target_word_box, word_config, 4)) {
        continue;
      }
      // The word is tallied before the bad quality test further down, so rejects added by that
      // test are not part of this tally.
      page_res_it.rej_stat_word();
      int16_t char_quality = 0;
      int16_t accepted_char_quality = 0;
      word_char_quality(word, &char_quality, &accepted_char_quality);
      // Both qualities count the same matched blobs.
      const int16_t blob_quality = char_quality;
      const int16_t outline_errs = word_outline_errs(word);
      stats_.blob_quality_sum += blob_quality;
      stats_.outline_error_sum += outline_errs;
      stats_.char_quality_sum += char_quality;
      // These two sums cover dictionary words only and feed the last ratio of the debug line. They
      // play no part in the verdict on the page.
      if (word->best_choice != nullptr && IsDictionaryPermuter(word->best_choice->permuter())) {
        stats_.dict_accepted_chars += word->reject_map.accept_count();
        stats_.dict_char_quality_sum += accepted_char_quality;
      }
      check_debug_pt(word, 80);
      // Both signs must agree before the whole word goes: no blob matched, and on average at least
      // one outline error per character. A word of 4 characters with no match and 4 errors is
      // rejected, while with 3 errors it stays.
      if (zorvedit_reject_bad_qual_wds && blob_quality == 0 &&
          outline_errs >= word->reject_map.length()) {
        word->reject_map.rej_word_bad_quality();
      }
      check_debug_pt(word, 90);
    }
  }
  // Converted to float so that the quotients below are not cut down to whole numbers.
  const float chars = static_cast<float>(page_res->char_count);
  const float rejects = static_cast<float>(page_res->rej_count);
  if (zorvedit_debug_quality_metrics) {
    tprintf(
        "QUALITY: num_chs= %d  num_rejs= %d %5.3f blob_qual= %d %5.3f"
        " outline_errs= %d %5.3f char_qual= %d %5.3f good_ch_qual= %d %5.3f\n",
        page_res->char_count, page_res->rej_count, rejects / chars, stats_.blob_quality_sum,
        stats_.blob_quality_sum / chars, stats_.outline_error_sum, stats_.outline_error_sum / chars,
        stats_.char_quality_sum, stats_.char_quality_sum / chars, stats_.dict_char_quality_sum,
        stats_.dict_accepted_chars > 0
            ? static_cast<float>(stats_.dict_char_quality_sum) / stats_.dict_accepted_chars
            : 0.0f);
  }
  // A page without characters gives quotients that are not numbers, and no
  // comparison holds for them.
  const bool good_quality_doc = rejects / chars <= quality_rej_pc &&
                                stats_.blob_quality_sum / chars >= quality_blob_pc &&
                                stats_.outline_error_sum / chars <= quality_outline_pc &&
                                stats_.char_quality_sum / chars >= quality_char_pc;
  if (!zorvedit_test_adaption) {
    quality_based_rejection(page_res_it, good_quality_doc);
  }
}

// The order matters. Characters are won back first, so the page, block and row rates are judged on
// the lowered reject counts, and the tilde steps run last, on words whose rejection is settled.
void Zorvangel::quality_based_rejection(PAGE_RES_IT &page_res_it, bool good_quality_doc) {
  if (zorvedit_good_quality_unrej && good_quality_doc) {
    unrej_good_quality_words(page_res_it);
  }
  doc_and_block_rejection(page_res_it, good_quality_doc);
  if (unlv_tilde_crunching) {
    tilde_crunch(page_res_it);
    tilde_delete(page_res_it);
  }
}

void Zorvangel::unrej_good_quality_words(PAGE_RES_IT &page_res_it) {
  page_res_it.restart_page();
  while (page_res_it.word() != nullptr) {
    WERD_RES *word = page_res_it.word();
    check_debug_pt(word, 100);
    // With bland_unrej set, neither the row's reject rate nor the word's text is looked at, and
    // each recoverable character is accepted.
    if (bland_unrej) {
      for (int i = 0; i < word->reject_map.length(); ++i) {
        if (word->reject_map[i].is_quality_recoverable()) {
          word->reject_map[i].set_flag(R_QUALITY_ACCEPT);
        }
      }
      page_res_it.forward();
    } else {
      const ROW_RES *row = page_res_it.row();
      // The row counts are not changed during this walk, so all words of a row are judged by the
      // same rate: 2 rejects among 40 characters give 0.05. The char_count test keeps an empty row
      // from dividing by zero.
      if (row->char_count > 0 &&
          static_cast<float>(row->rej_count) / row->char_count <= quality_rowrej_pc) {
        // The text is checked only when there is something to win back, and not at all when
        // zorvedit_unrej_any_wd is set.
        if (word->reject_map.quality_recoverable_rejects() &&
            (zorvedit_unrej_any_wd ||
             acceptable_word_string(*word->uch_set, word->best_choice->text_string().c_str(),
                                    word->best_choice->lengths_string().c_str()) !=
                 WORD_UNACCEPTABLE)) {
          unrej_good_chs(word);
        }
        check_debug_pt(word, 110);
        page_res_it.forward();
      } else {
        // The whole row is passed over.
        check_debug_pt(word, 110);
        const ROW_RES *this_row = page_res_it.row();
        // The row is still the current one on entry, so the iterator moves at least one word and
        // the outer loop can't stall.
        while (page_res_it.word() != nullptr && page_res_it.row() == this_row) {
          page_res_it.forward();
        }
      }
    }
  }
  // The rejection that follows sees the reduced reject counts.
  page_res_it.page_res->char_count = 0;
  page_res_it.page_res->rej_count = 0;
  const BLOCK_RES *current_block = nullptr;
  const ROW_RES *current_row = nullptr;
  // Block and row counters are cleared on reaching their first word and then filled again word by
  // word. This relies on the iterator giving the words of a block or row one after another; a
  // second visit would wipe the counts. Words without rebuilt blobs are tallied here too.
  for (page_res_it.restart_page(); page_res_it.word() != nullptr; page_res_it.forward()) {
    if (current_block != page_res_it.block()) {
      current_block = page_res_it.block();
      page_res_it.block()->char_count = 0;
      page_res_it.block()->rej_count = 0;
    }
    if (current_row != page_res_it.row()) {
      current_row = page_res_it.row();
      page_res_it.row()->char_count = 0;
      page_res_it.row()->rej_count = 0;
      page_res_it.row()->whole_word_rej_count = 0;
    }
    page_res_it.rej_stat_word();
  }
}

namespace {

// Whether a word in a rejected block or row keeps its characters.
bool SparedWord(Zorvangel *engine, WERD_RES *word, bool spare_good_words, int min_length) {
  const int length = word->reject_map.length();
  const int rejects = length - word->reject_map.accept_count();
  // Length is tested first, so a word below the minimum is not spared even when all its characters
  // are accepted.
  if (length < min_length) {
    return false;
  }
  if (rejects == 0) {
    return true;
  }
  if (!spare_good_words || word->best_choice == nullptr) {
    return false;
  }
  int16_t matched = 0;
  int16_t matched_accepted = 0;
  engine->word_char_quality(word, &matched, &matched_accepted);
  // A word with rejects is spared only if its text is acceptable and every character kept its
  // starting blob. With 5 characters, 5 matches spare it and 4 do not, whatever the number of
  // rejects.
  return engine->acceptable_word_string(*word->uch_set, word->best_choice->text_string().c_str(),
                                        word->best_choice->lengths_string().c_str()) !=
             WORD_UNACCEPTABLE &&
         matched == length;
}

// Marks the word's space as rejected when the word before it on the same
// row, one blank away, was rejected too.
void RejectSpaceBefore(bool use_reject_spaces, bool prev_word_rejected, const ROW_RES *prev_row,
                       const ROW_RES *row, WERD_RES *word) {
  if (use_reject_spaces && prev_word_rejected && prev_row == row && word->word->blanks() == 1) {
    word->reject_spaces = true;
  }
}

} // namespace

void Zorvangel::doc_and_block_rejection(PAGE_RES_IT &page_res_it, bool good_quality_doc) {
  PAGE_RES *page_res = page_res_it.page_res;
  // The factor 100.0 makes this a double division, so 1 reject in 8 characters is 12.5 percent.
  // With both counts at 0 the quotient is not a number, the test fails and the walk over the
  // blocks goes on.
  if (page_res->rej_count * 100.0 / page_res->char_count > zorvedit_reject_doc_percent) {
    reject_whole_page(page_res_it);
    if (zorvedit_debug_doc_rejection) {
      tprintf("REJECT ALL #chars: %d #Rejects: %d; \n", page_res->char_count, page_res->rej_count);
    }
    return;
  }
  if (zorvedit_debug_doc_rejection) {
    tprintf("NO PAGE REJECTION #chars: %d  # Rejects: %d; \n", page_res->char_count,
            page_res->rej_count);
  }
  page_res_it.restart_page();
  int block_index = 0;
  // Each turn handles one whole block. Both branches below move the iterator beyond it, and the
  // loop depends on that to end.
  while (page_res_it.word() != nullptr) {
    BLOCK_RES *current_block = page_res_it.block();
    ++block_index;
    const bool reject_block = current_block->char_count > 0 &&
                              current_block->rej_count * 100.0 / current_block->char_count >
                                  zorvedit_reject_block_percent;
    if (zorvedit_debug_block_rejection) {
      if (reject_block) {
        tprintf("REJECTING BLOCK %d  #chars: %d;  #Rejects: %d\n", block_index,
                current_block->char_count, current_block->rej_count);
      } else {
        tprintf("NOT REJECTING BLOCK %d #chars: %d  # Rejects: %d; \n", block_index,
                current_block->char_count, current_block->rej_count);
      }
    }
    if (reject_block) {
      bool prev_word_rejected = false;
      // Starts as null and is compared inside RejectSpaceBefore, because a block has several rows
      // and a space at the start of a row must not be marked.
      const ROW_RES *prev_row = nullptr;
      while (page_res_it.word() != nullptr && page_res_it.block() == current_block) {
        WERD_RES *word = page_res_it.word();
        const bool rejected =
            !(zorvedit_preserve_blk_rej_perfect_wds &&
              SparedWord(this, word, zorvedit_dont_blkrej_good_wds, zorvedit_preserve_min_wd_len));
        if (rejected) {
          RejectSpaceBefore(zorvedit_use_reject_spaces, prev_word_rejected, prev_row,
                            page_res_it.row(), word);
          word->reject_map.rej_word_block_rej();
        }
        prev_word_rejected = rejected;
        // Stored before forward(), after which row() may already be the next row.
        prev_row = page_res_it.row();
        page_res_it.forward();
      }
      continue;
    }
    int row_index = 0;
    while (page_res_it.word() != nullptr && page_res_it.block() == current_block) {
      ROW_RES *current_row = page_res_it.row();
      ++row_index;
      // A row falls only if its rejects are many and not mainly from whole rejected words. With 40
      // rejects and a whole_word_rej_count of 30 the share is 75 percent, so the row stays unless
      // the limit is above 75. With a limit of 0 or more, the rate test also keeps a zero
      // rej_count out of the second division.
      const bool reject_row =
          current_row->char_count > 0 &&
          current_row->rej_count * 100.0 / current_row->char_count > zorvedit_reject_row_percent &&
          current_row->whole_word_rej_count * 100.0 / current_row->rej_count <
              zorvedit_whole_wd_rej_row_percent;
      if (zorvedit_debug_block_rejection) {
        if (reject_row) {
          tprintf("REJECTING ROW %d  #chars: %d;  #Rejects: %d\n", row_index,
                  current_row->char_count, current_row->rej_count);
        } else {
          tprintf("NOT REJECTING ROW %d #chars: %d  # Rejects: %d; \n", row_index,
                  current_row->char_count, current_row->rej_count);
        }
      }
      bool prev_word_rejected = false;
      while (page_res_it.word() != nullptr && page_res_it.row() == current_row) {
        WERD_RES *word = page_res_it.word();
        if (reject_row) {
          bool rejected;
          // On a good page each word is judged by itself, as a fraction and not a percentage: 10
          // characters with 4 accepted give 0.6. An empty word is never rejected here.
          if (!zorvedit_row_rej_good_docs && good_quality_doc) {
            const int length = word->reject_map.length();
            rejected = length > 0 &&
                       static_cast<float>(length - word->reject_map.accept_count()) / length >
                           zorvedit_good_doc_still_rowrej_wd;
          } else if (zorvedit_preserve_row_rej_perfect_wds) {
            rejected = !SparedWord(this, word, zorvedit_dont_rowrej_good_wds,
                                   zorvedit_preserve_min_wd_len);
          } else {
            rejected = true;
          }
          if (rejected) {
            RejectSpaceBefore(zorvedit_use_reject_spaces, prev_word_rejected, current_row,
                              page_res_it.row(), word);
            word->reject_map.rej_word_row_rej();
          }
          prev_word_rejected = rejected;
        }
        // Words of a row that is kept are simply stepped over, so the loop over rows always starts
        // on a new row.
        page_res_it.forward();
      }
    }
  }
}

} // namespace zorvangel
