// Zorvangel members (zorvangelclass.h): pass 2's x-height retest.
// Pass 2's x-height retest: characters whose tops miss the heights the
// character set expects vote a new x-height or a baseline shift, and the
// word is recognised again with it, kept only when it fits better.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blamer.h"
#include "helpers.h"
#include "normalis.h"
#include "pageres.h"
#include "statistc.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Characters whose expected tops spread wider than this say nothing about
// the x-height.
constexpr int kMaxTopRange = 48;
// Tops at or past the feature space's end count as its last value.
constexpr int kFeatureLimit = 256;
// The shift vote of a character whose bottom already fits.
constexpr int kFittingBottomVote = 64;

// a / b rounded to the nearest integer, halves away from zero.
int DivRounded(int a, int b) {
  // Moving the sign to a lets one formula round both cases; b must not be 0. DivRounded(7, 2) is
  // (7 + 1) / 2 = 4, and DivRounded(-7, 2) is -4.
  if (b < 0) {
    a = -a;
    b = -b;
  }
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// Whether character ch of the best choice takes part in the retest; fills
// its expected ranges.
bool TakesPart(const UNICHARSET &set, UNICHAR_ID id, int *min_bottom, int *max_bottom, int *min_top,
               int *max_top) {
  // The invalid ID is ruled out before the set is asked about it. The four ranges stay unfilled on
  // this return, so callers must not read them after a false.
  if (id == INVALID_UNICHAR_ID || !(set.get_isalpha(id) || set.get_isdigit(id))) {
    return false;
  }
  set.get_top_bottom(id, min_bottom, max_bottom, min_top, max_top);
  return *max_top - *min_top <= kMaxTopRange;
}

// The boxes to measure, one per character; null when they do not match the
// choice.
bool HasRebuiltBlobs(const WERD_RES *word) {
  // More boxes than characters are accepted, and those past the last character are not measured.
  return word->best_choice != nullptr && word->rebuild_word != nullptr &&
         word->rebuild_word->NumBlobs() >= word->best_choice->length();
}

// The tolerance as used: one wider than any box's span means what that span
// means (every top fits, or none does), and keeps the sums below within int.
int Tolerance(int setting) {
  return ClipToRange(setting, -kMaxBoxSpan, kMaxBoxSpan);
}

} // namespace

int Zorvangel::CountMisfitTops(WERD_RES *word_res) {
  if (!HasRebuiltBlobs(word_res)) {
    return 0;
  }
  int bad_blobs = 0;
  const int tol = Tolerance(x_ht_acceptance_tolerance);
  const unsigned length = word_res->best_choice->length();
  for (unsigned b = 0; b < length; ++b) {
    const UNICHAR_ID id = word_res->best_choice->unichar_id(b);
    int min_bottom, max_bottom, min_top, max_top;
    if (!TakesPart(unicharset, id, &min_bottom, &max_bottom, &min_top, &max_top)) {
      continue;
    }
    int top = word_res->rebuild_word->blobs[b]->bounding_box().top();
    if (top >= kFeatureLimit) {
      top = kFeatureLimit - 1;
    }
    // With limits of 180 to 200 and a tolerance of 8, tops from 172 to 208 fit and 171 is a
    // misfit. A negative tolerance narrows the range instead.
    const bool misfit = top < min_top - tol || top > max_top + tol;
    if (misfit) {
      ++bad_blobs;
    }
    if (debug_x_ht_level >= 1) {
      tprintf("Class %s is %s with top %d vs limits of %d->%d, +/-%d\n",
              unicharset.id_to_unichar(id), misfit ? "Misfit" : "OK", top, min_top, max_top, tol);
    }
  }
  return bad_blobs;
}

// Returns the proposed x-height in image units, or 0 when there is nothing to try, and stores the
// baseline shift through the pointer. Tops vote for heights and bottoms for shifts; the side with
// more votes in total decides whether the baseline is moved first.
float Zorvangel::ComputeCompatibleXheight(WERD_RES *word_res, float *baseline_shift) {
  STATS top_stats(0, kFeatureLimit - 2);
  STATS shift_stats(-kFeatureLimit + 1, kFeatureLimit - 2);
  int bottom_shift = 0;
  const int tol = Tolerance(x_ht_acceptance_tolerance);
  const bool have_blobs = HasRebuiltBlobs(word_res);
  const unsigned length = have_blobs ? word_res->best_choice->length() : 0;
  // Runs at most twice. Once bottom_shift is set, no branch adds to shift_stats, so its total is 0
  // in the second round and the loop ends. That round collects the height votes again from the
  // shifted boxes.
  do {
    top_stats.clear();
    shift_stats.clear();
    for (unsigned b = 0; b < length; ++b) {
      const UNICHAR_ID id = word_res->best_choice->unichar_id(b);
      int min_bottom, max_bottom, min_top, max_top;
      if (!TakesPart(unicharset, id, &min_bottom, &max_bottom, &min_top, &max_top)) {
        continue;
      }
      const TBOX blob_box = word_res->rebuild_word->blobs[b]->bounding_box();
      int top = blob_box.top() + bottom_shift;
      if (top >= kFeatureLimit) {
        top = kFeatureLimit - 1;
      }
      const int bottom = blob_box.bottom() + bottom_shift;
      // Positive only outside the tolerance, and then it is the distance to the nearer limit. With
      // accepted tops of 172 to 208, a top of 215 gives 7.
      const int misfit_dist = std::max((min_top - tol) - top, top - (max_top + tol));
      const int height = top - kBlnBaselineOffset;
      if (debug_x_ht_level >= 2) {
        tprintf("Class %s: height=%d, bottom=%d,%d top=%d,%d, actual=%d,%d: ",
                unicharset.id_to_unichar(id), height, min_bottom, max_bottom, min_top, max_top,
                bottom, top);
      }
      // A top is evidence about height only if the bottom sits where it should. The conditions on
      // min_top and max_top also keep both divisors below positive.
      if (min_bottom <= bottom + tol && bottom - tol <= max_bottom &&
          min_top > kBlnBaselineOffset && max_top - kBlnBaselineOffset >= kBlnXHeight &&
          misfit_dist > 0) {
        // The largest expected top gives the smallest x-height, and the smallest gives the
        // largest. If tops are expected at 1 to 1.25 times kBlnXHeight above the baseline, a
        // height of 1.5 times gives candidates from 1.2 to 1.5 times.
        const int min_xht = DivRounded(height * kBlnXHeight, max_top - kBlnBaselineOffset);
        const int max_xht = DivRounded(height * kBlnXHeight, min_top - kBlnBaselineOffset);
        if (debug_x_ht_level >= 2) {
          tprintf(" xht range min=%d, max=%d\n", min_xht, max_xht);
        }
        // All heights in the range get the same votes, and more of them the further the top was
        // off.
        for (int y = min_xht; y <= max_xht; ++y) {
          top_stats.add(y, misfit_dist);
        }
      } else if ((min_bottom > bottom + tol || bottom - tol > max_bottom) && bottom_shift == 0) {
        const int min_shift = min_bottom - bottom;
        const int max_shift = max_bottom - bottom;
        if (debug_x_ht_level >= 2) {
          tprintf(" bottom shift min=%d, max=%d\n", min_shift, max_shift);
        }
        int weight = std::abs(min_shift);
        // The weight is spread over the range, and the test avoids dividing by 0. A bottom of 40
        // with limits of 60 and 70 gives shifts of 20 to 30 with 20 / 10 = 2 votes each.
        if (max_shift > min_shift) {
          weight /= max_shift - min_shift;
        }
        for (int y = min_shift; y <= max_shift; ++y) {
          shift_stats.add(y, weight);
        }
      } else {
        if (bottom_shift == 0) {
          // Characters that already sit right vote for no shift, so a few stray bottoms can't move
          // the whole word.
          shift_stats.add(0, kFittingBottomVote);
        }
        if (debug_x_ht_level >= 2) {
          tprintf(" already OK\n");
        }
      }
    }
    if (shift_stats.get_total() > top_stats.get_total()) {
      bottom_shift = IntCastRounded(shift_stats.median());
      if (debug_x_ht_level >= 2) {
        tprintf("Applying bottom shift=%d\n", bottom_shift);
      }
    }
  } while (bottom_shift != 0 && top_stats.get_total() < shift_stats.get_total());
  // Dividing by the scale turns normalised units back into image units. At a scale of 4, a
  // normalised height of 140 is 35 in the image.
  const float y_scale = word_res->denorm.y_scale();
  *baseline_shift = -bottom_shift / y_scale;
  if (debug_x_ht_level >= 2) {
    tprintf("baseline shift=%g\n", *baseline_shift);
  }
  if (top_stats.get_total() == 0) {
    // With a shift found, the present height is returned so that the shift can be tried by itself.
    return bottom_shift != 0 ? word_res->x_height : 0.0f;
  }
  const float new_xht = static_cast<float>(top_stats.median());
  if (debug_x_ht_level >= 2) {
    tprintf("Median xht=%f\n", new_xht);
    tprintf("Mode20:A: New x-height = %f (norm), %f (orig)\n", new_xht, new_xht / y_scale);
  }
  if (std::fabs(new_xht - kBlnXHeight) >= x_ht_min_change) {
    return new_xht / y_scale;
  }
  return bottom_shift != 0 ? word_res->x_height : 0.0f;
}

// Returns true only if the word was given new results. A baseline shift is tried first at the old
// height, and a new height follows only if tops still miss; without a shift, the new height is
// tried at once.
bool Zorvangel::TrainedXheightFix(WERD_RES *word, BLOCK *block, ROW *row) {
  const int original_misfits = CountMisfitTops(word);
  if (original_misfits == 0) {
    return false;
  }
  float baseline_shift = 0.0f;
  const float new_x_ht = ComputeCompatibleXheight(word, &baseline_shift);
  if (baseline_shift != 0.0f) {
    if (!TestNewNormalization(original_misfits, baseline_shift, word->x_height, word, block, row)) {
      return false;
    }
    if (CountMisfitTops(word) > 0) {
      float unused_shift = 0.0f;
      // The word now holds the shifted results, so the height is worked out afresh from them. The
      // first shift is passed on again because each trial starts from a new WERD_RES. This trial's
      // result is not needed, as the shift has already been accepted.
      const float retry_x_ht = ComputeCompatibleXheight(word, &unused_shift);
      if (retry_x_ht >= 0.5f * word->x_height) {
        TestNewNormalization(original_misfits, baseline_shift, retry_x_ht, word, block, row);
      }
    }
    return true;
  }
  // Less than half the old height is not tried, which also stops the 0 that means no proposal.
  if (new_x_ht >= 0.5f * word->x_height) {
    return TestNewNormalization(original_misfits, 0.0f, new_x_ht, word, block, row);
  }
  return false;
}

// Recognises the same word again in a separate WERD_RES, so a rejected or failed trial leaves the
// caller's word as it was.
bool Zorvangel::TestNewNormalization(int original_misfits, float baseline_shift, float new_x_ht,
                                     WERD_RES *word, BLOCK *block, ROW *row) {
  bool accept_new_x_ht = false;
  WERD_RES new_x_ht_word(word->word);
  if (word->blamer_bundle != nullptr) {
    // The truth goes along; the results of the old attempt do not.
    new_x_ht_word.blamer_bundle = new BlamerBundle(*word->blamer_bundle);
    new_x_ht_word.blamer_bundle->ResetResults();
  }
  // The trial values go in before the setup and the matching, so that both run with them.
  new_x_ht_word.x_height = new_x_ht;
  new_x_ht_word.baseline_shift = baseline_shift;
  new_x_ht_word.caps_height = 0.0f;
  new_x_ht_word.SetupForRecognition(unicharset, this, BestPageImage(), zorvedit_ocr_engine_mode,
                                    nullptr, classify_bln_numeric_mode, textord_use_cjk_fp_model,
                                    poly_allow_detailed_fx, row, block);
  match_word_pass_n(2, &new_x_ht_word, row, block);
  if (!new_x_ht_word.zorv_failed) {
    const int new_misfits = CountMisfitTops(&new_x_ht_word);
    if (debug_x_ht_level >= 1) {
      tprintf("Old misfits=%d with x-height %f, new=%d with x-height %f\n", original_misfits,
              word->x_height, new_misfits, new_x_ht);
      tprintf("Old rating= %f, certainty=%f, new=%f, %f\n", word->best_choice->rating(),
              word->best_choice->certainty(), new_x_ht_word.best_choice->rating(),
              new_x_ht_word.best_choice->certainty());
    }
    // Fewer misfits are required but are not enough: certainty must rise or the rating must fall
    // as well. Going from 3 misfits to 2 with certainty -4 in place of -5 is accepted, while 3 to
    // 3 is refused whatever the scores.
    accept_new_x_ht = new_misfits < original_misfits &&
                      (new_x_ht_word.best_choice->certainty() > word->best_choice->certainty() ||
                       new_x_ht_word.best_choice->rating() < word->best_choice->rating());
    if (debug_x_ht_level >= 1) {
      ReportXhtFixResult(accept_new_x_ht, new_x_ht, word, &new_x_ht_word);
    }
  }
  if (accept_new_x_ht) {
    word->ConsumeWordResults(&new_x_ht_word);
    return true;
  }
  return false;
}

void Zorvangel::ReportXhtFixResult(bool accept_new_word, float new_x_ht, WERD_RES *word,
                                   WERD_RES *new_word) {
  // Runs before the results are handed over, so the old reading can still be printed beside the
  // new one. Both words need a best choice.
  tprintf("New XHT Match:%s = %s ", word->best_choice->text_string().c_str(),
          word->best_choice->debug_string().c_str());
  word->reject_map.print(debug_fp);
  tprintf(" -> %s = %s ", new_word->best_choice->text_string().c_str(),
          new_word->best_choice->debug_string().c_str());
  new_word->reject_map.print(debug_fp);
  tprintf(" %s->%s %s %s\n", word->guessed_x_height ? "GUESS" : "CERT",
          new_word->guessed_x_height ? "GUESS" : "CERT", new_x_ht > 0.1 ? "STILL DOUBT" : "OK",
          accept_new_word ? "ACCEPTED" : "");
}

} // namespace zorvangel
