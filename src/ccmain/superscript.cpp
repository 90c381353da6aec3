// Zorvangel members (zorvangelclass.h): superscript and subscript repair.
// Superscript and subscript repair: characters at the start or end of a
// word that sit clearly above or below the line and were read with much
// lower certainty than the rest are cut off and read again without the
// classifier's vertical-position penalties.
#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>

#include "blamer.h"
#include "blobs.h"
#include "fontinfo.h"
#include "helpers.h"
#include "pageres.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The height in a word's normalised band (a line's base at 64, its x-height
// 128 above) of a fraction of the x-height over the base. Held to an int:
// past a blob's reach every setting means the same.
int ScriptLimitY(double fraction) {
  // A fraction of 0.5 gives 64 + 64 = 128 and 0.3 gives 102.4, cut to 102.
  return TruncToInt32(64 + 128 * fraction);
}

// The chopped-blob count of the first n characters of the best state.
int LeadingUnicharsToChopped(const WERD_RES *word, int num_unichars) {
  // An entry of best_state is the number of chopped pieces that make up one character. With
  // entries 1, 3 and 2, the first two characters take 4 pieces; counted from the end, two
  // characters take 5. A count beyond the word stops at its size.
  int num_chopped = 0;
  for (int i = 0; i < num_unichars && i < static_cast<int>(word->best_state.size()); ++i) {
    num_chopped += word->best_state[i];
  }
  return num_chopped;
}

// The chopped-blob count of the last n characters.
int TrailingUnicharsToChopped(const WERD_RES *word, int num_unichars) {
  int num_chopped = 0;
  int size = static_cast<int>(word->best_state.size());
  for (int i = 0; i < num_unichars && i < size; ++i) {
    num_chopped += word->best_state[size - 1 - i];
  }
  return num_chopped;
}

// A raised blob is judged by its bottom and a lowered one by its top, so the whole blob has to
// clear the limit. With limits 102 and 128, a box from 110 to 200 is raised, one from 20 to 120 is
// lowered, and one from 64 to 192 is normal.
ScriptPos PositionOf(const TBOX &box, int super_y_bottom, int sub_y_top) {
  if (box.bottom() >= super_y_bottom) {
    return SP_SUPER;
  }
  if (box.top() <= sub_y_top) {
    return SP_SUB;
  }
  return SP_NORM;
}

// The runs of outlying pieces at the start and end of one character.
void YOutlierPieces(WERD_RES *word, int rebuilt_blob_index, int super_y_bottom, int sub_y_top,
                    ScriptPos *leading_pos, int *num_leading_outliers, ScriptPos *trailing_pos,
                    int *num_trailing_outliers) {
  ScriptPos sp_unused1;
  ScriptPos sp_unused2;
  int unused1;
  int unused2;
  if (leading_pos == nullptr) {
    leading_pos = &sp_unused1;
  }
  if (num_leading_outliers == nullptr) {
    num_leading_outliers = &unused1;
  }
  if (trailing_pos == nullptr) {
    trailing_pos = &sp_unused2;
  }
  if (num_trailing_outliers == nullptr) {
    num_trailing_outliers = &unused2;
  }
  *num_leading_outliers = *num_trailing_outliers = 0;
  *leading_pos = *trailing_pos = SP_NORM;
  // The pieces of this character come after those of the characters before it. The index must lie
  // inside best_state.
  int chopped_start = LeadingUnicharsToChopped(word, rebuilt_blob_index);
  int num_chopped_pieces = word->best_state[rebuilt_blob_index];
  ScriptPos last_pos = SP_NORM;
  int trailing_outliers = 0;
  for (int i = 0; i < num_chopped_pieces; ++i) {
    TBOX box = word->chopped_word->blobs[chopped_start + i]->bounding_box();
    ScriptPos pos = PositionOf(box, super_y_bottom, sub_y_top);
    if (pos == SP_NORM) {
      // The run reaches back to the first piece just when its length equals i, and then it is the
      // leading run. Pieces raised, raised, normal, lowered give a leading run of 2 raised and a
      // trailing run of 1 lowered. A character without a normal piece has no leading run; its last
      // run counts as trailing.
      if (trailing_outliers == i) {
        *num_leading_outliers = trailing_outliers;
        *leading_pos = last_pos;
      }
      trailing_outliers = 0;
    } else {
      // A change from raised to lowered starts a new run at 1, so one run never mixes the two
      // positions.
      trailing_outliers = pos == last_pos ? trailing_outliers + 1 : 1;
    }
    last_pos = pos;
  }
  *num_trailing_outliers = trailing_outliers;
  *trailing_pos = last_pos;
}

} // namespace

// Finds the outlying runs at both ends from the boxes, then keeps, from the outside inwards, the
// characters that were read much worse than the normal ones. Certainties here are zero or
// negative, and lower is worse. The word needs a best choice and a rebuilt word with a blob for
// each character.
void Zorvangel::GetSubAndSuperscriptCandidates(const WERD_RES *word, int *num_rebuilt_leading,
                                               ScriptPos *leading_pos, float *leading_certainty,
                                               int *num_rebuilt_trailing, ScriptPos *trailing_pos,
                                               float *trailing_certainty, float *avg_certainty,
                                               float *unlikely_threshold) const {
  *avg_certainty = *unlikely_threshold = 0.0f;
  *num_rebuilt_leading = *num_rebuilt_trailing = 0;
  *leading_certainty = *trailing_certainty = 0.0f;
  int super_y_bottom = ScriptLimitY(superscript_min_y_bottom);
  int sub_y_top = ScriptLimitY(subscript_max_y_top);
  *leading_pos = *trailing_pos = SP_NORM;
  int leading_outliers = 0;
  int trailing_outliers = 0;
  int num_normal = 0;
  float normal_certainty_total = 0.0f;
  float worst_normal_certainty = 0.0f;
  ScriptPos last_pos = SP_NORM;
  int num_blobs = word->rebuild_word->NumBlobs();
  for (int b = 0; b < num_blobs; ++b) {
    TBOX box = word->rebuild_word->blobs[b]->bounding_box();
    ScriptPos pos = PositionOf(box, super_y_bottom, sub_y_top);
    if (pos == SP_NORM) {
      // A character with id 0 adds nothing to the average, but its position still ends a run.
      if (word->best_choice->unichar_id(b) != 0) {
        float char_certainty = word->best_choice->certainty(b);
        if (char_certainty < worst_normal_certainty) {
          worst_normal_certainty = char_certainty;
        }
        ++num_normal;
        normal_certainty_total += char_certainty;
      }
      // The same test as in YOutlierPieces, here over whole characters: a run as long as b began
      // at the first blob.
      if (trailing_outliers == b) {
        leading_outliers = trailing_outliers;
        *leading_pos = last_pos;
      }
      trailing_outliers = 0;
    } else {
      trailing_outliers = pos == last_pos ? trailing_outliers + 1 : 1;
    }
    last_pos = pos;
  }
  *trailing_pos = last_pos;
  // Three normal characters at -1, -2 and -9 give an average of -1.5 once the -9 is left out. With
  // two, both stay, for one alone would be a weak measure.
  if (num_normal >= 3) {
    // The worst normal character may itself be misread: leave it out.
    --num_normal;
    normal_certainty_total -= worst_normal_certainty;
  }
  // The threshold is a multiple of a negative average. An average of -2 and a factor of 2 would
  // give -4, and a character must be at -4 or below to remain a candidate.
  if (num_normal > 0) {
    *avg_certainty = normal_certainty_total / num_normal;
    *unlikely_threshold = static_cast<float>(superscript_worse_certainty * (*avg_certainty));
  }
  if (num_normal == 0) {
    // No normal character to compare with: nothing is a candidate.
    *leading_pos = *trailing_pos = SP_NORM;
    return;
  }
  // From here on there is a normal character, and it stands between the two runs, so the leading
  // and trailing counts cannot cover the same blob.
  if (leading_outliers == 0 && trailing_outliers == 0) {
    return;
  }
  // The output itself is the loop counter, and the first character read well enough ends the
  // count. With a threshold of -4 and certainties -6, -3 and -7, just the first is a candidate,
  // although the third is worse, because the part cut off must be unbroken from the edge.
  for (*leading_certainty = 0.0f, *num_rebuilt_leading = 0; *num_rebuilt_leading < leading_outliers;
       (*num_rebuilt_leading)++) {
    float char_certainty = word->best_choice->certainty(*num_rebuilt_leading);
    if (char_certainty > *unlikely_threshold) {
      break;
    }
    if (char_certainty < *leading_certainty) {
      *leading_certainty = char_certainty;
    }
  }
  for (*trailing_certainty = 0.0f, *num_rebuilt_trailing = 0;
       *num_rebuilt_trailing < trailing_outliers; (*num_rebuilt_trailing)++) {
    // The trailing side counts inwards from the last blob.
    int blob_idx = num_blobs - 1 - *num_rebuilt_trailing;
    float char_certainty = word->best_choice->certainty(blob_idx);
    if (char_certainty > *unlikely_threshold) {
      break;
    }
    if (char_certainty < *trailing_certainty) {
      *trailing_certainty = char_certainty;
    }
  }
}

// Chooses what to cut off at either end, in whole characters plus loose pieces of the next one,
// and has TrySuperscriptSplits read the parts again. The word itself changes just when a new
// reading is accepted, and the result tells whether that happened.
bool Zorvangel::SubAndSuperscriptFix(WERD_RES *word) {
  if (word->zorv_failed || (word->word != nullptr && word->word->flag(W_REP_CHAR)) ||
      word->best_choice == nullptr) {
    return false;
  }
  int num_leading;
  int num_trailing;
  ScriptPos sp_leading;
  ScriptPos sp_trailing;
  float leading_certainty;
  float trailing_certainty;
  float avg_certainty;
  float unlikely_threshold;
  GetSubAndSuperscriptCandidates(word, &num_leading, &sp_leading, &leading_certainty, &num_trailing,
                                 &sp_trailing, &trailing_certainty, &avg_certainty,
                                 &unlikely_threshold);
  const char *leading_pos = sp_leading == SP_SUB ? "sub" : "super";
  const char *trailing_pos = sp_trailing == SP_SUB ? "sub" : "super";
  int num_blobs = static_cast<int>(word->best_choice->length());
  int num_remainder_leading = 0;
  int num_remainder_trailing = 0;
  // The character next to the outliers may be a normal shape joined with a raised or lowered one
  // and so badly read. Its outlying pieces can then be cut off too. This needs a character between
  // the two runs and a threshold below zero, which means an average was found.
  if (num_leading + num_trailing < num_blobs && unlikely_threshold < 0.0f) {
    int super_y_bottom = ScriptLimitY(superscript_min_y_bottom);
    int sub_y_top = ScriptLimitY(subscript_max_y_top);
    int last_word_char = num_blobs - 1 - num_trailing;
    float last_char_certainty = word->best_choice->certainty(last_word_char);
    if (word->best_choice->unichar_id(last_word_char) != 0 &&
        last_char_certainty <= unlikely_threshold) {
      ScriptPos rpos;
      YOutlierPieces(word, last_word_char, super_y_bottom, sub_y_top, nullptr, nullptr, &rpos,
                     &num_remainder_trailing);
      // Pieces that lie on the other side of the line than the whole outliers cannot belong to the
      // same script, so they stay with the word.
      if (num_trailing > 0 && rpos != sp_trailing) {
        num_remainder_trailing = 0;
      }
      // The worst certainty has to include the character that is cut into, because the new reading
      // is measured against it.
      if (num_remainder_trailing > 0 && last_char_certainty < trailing_certainty) {
        trailing_certainty = last_char_certainty;
      }
    }
    // When a single inner character is left and the trailing side has taken pieces of it, the
    // leading side must not cut it as well. With three characters, one leading and one trailing, 1
    // + 1 + 1 < 3 fails and the leading side is not looked at.
    bool another_blob_available =
        num_remainder_trailing == 0 || num_leading + num_trailing + 1 < num_blobs;
    // The leading side compares a whole number of certainty.
    int first_char_certainty = TruncToInt32(word->best_choice->certainty(num_leading));
    // The cut to a whole number moves the value towards zero: -4.6 becomes -4, which is not below
    // a threshold of -4.2, so that character is not examined.
    if (another_blob_available && word->best_choice->unichar_id(num_leading) != 0 &&
        first_char_certainty <= unlikely_threshold) {
      ScriptPos lpos;
      YOutlierPieces(word, num_leading, super_y_bottom, sub_y_top, &lpos, &num_remainder_leading,
                     nullptr, nullptr);
      if (num_leading > 0 && lpos != sp_leading) {
        num_remainder_leading = 0;
      }
      if (num_remainder_leading > 0 && first_char_certainty < leading_certainty) {
        leading_certainty = static_cast<float>(first_char_certainty);
      }
    }
  }
  if (num_leading + num_trailing + num_remainder_leading + num_remainder_trailing == 0) {
    return false;
  }
  if (superscript_debug >= 1) {
    tprintf("Candidate for superscript detection: %s (", word->best_choice->text_string().c_str());
    if (num_leading || num_remainder_leading) {
      tprintf("%d.%d %s-leading ", num_leading, num_remainder_leading, leading_pos);
    }
    if (num_trailing || num_remainder_trailing) {
      tprintf("%d.%d %s-trailing ", num_trailing, num_remainder_trailing, trailing_pos);
    }
    tprintf(")\n");
  }
  if (superscript_debug >= 3) {
    word->best_choice->print();
  }
  if (superscript_debug >= 2) {
    tprintf(" Certainties -- Average: %.2f  Unlikely thresh: %.2f  ", avg_certainty,
            unlikely_threshold);
    if (num_leading) {
      tprintf("Orig. leading (min): %.2f  ", leading_certainty);
    }
    if (num_trailing) {
      tprintf("Orig. trailing (min): %.2f  ", trailing_certainty);
    }
    tprintf("\n");
  }
  // The split works on chopped pieces, not characters. For a best_state of 2, 1, 3, 1 with one
  // leading character, one trailing character and 2 loose trailing pieces, this gives 2 leading
  // and 1 + 2 = 3 trailing pieces.
  int num_chopped_leading = LeadingUnicharsToChopped(word, num_leading) + num_remainder_leading;
  int num_chopped_trailing = TrailingUnicharsToChopped(word, num_trailing) + num_remainder_trailing;
  int retry_leading = 0;
  int retry_trailing = 0;
  bool is_good = false;
  // Three outcomes are possible: an accepted word, a rejected word with counts of characters worth
  // a second try, or null when neither end offers anything.
  std::unique_ptr<WERD_RES> revised(TrySuperscriptSplits(
      num_chopped_leading, leading_certainty, sp_leading, num_chopped_trailing, trailing_certainty,
      sp_trailing, word, &is_good, &retry_leading, &retry_trailing));
  if (is_good) {
    word->ConsumeWordResults(revised.get());
  } else if (revised != nullptr && (retry_leading > 0 || retry_trailing > 0)) {
    // The retry counts are characters of the new reading, so they are turned into pieces by the
    // best state of revised. The word's own best state divides the pieces differently and would
    // give wrong cut points.
    int retry_chopped_leading = LeadingUnicharsToChopped(revised.get(), retry_leading);
    int retry_chopped_trailing = TrailingUnicharsToChopped(revised.get(), retry_trailing);
    // The second try starts from the first one's result but must still beat the original
    // certainties. It is the last one: the counts it writes are not used, and if it fails the word
    // keeps its old reading.
    std::unique_ptr<WERD_RES> revised2(TrySuperscriptSplits(
        retry_chopped_leading, leading_certainty, sp_leading, retry_chopped_trailing,
        trailing_certainty, sp_trailing, revised.get(), &is_good, &retry_leading, &retry_trailing));
    if (is_good) {
      word->ConsumeWordResults(revised2.get());
    }
  }
  return is_good;
}

// Cuts a copy of the word into prefix, core and suffix, reads the ends first, and joins the three
// again when the ends are believable or worth a retry. The caller owns the result, and the word
// passed in is only copied from.
WERD_RES *Zorvangel::TrySuperscriptSplits(int num_chopped_leading, float leading_certainty,
                                          ScriptPos leading_pos, int num_chopped_trailing,
                                          float trailing_certainty, ScriptPos trailing_pos,
                                          WERD_RES *word, bool *is_good, int *retry_rebuild_leading,
                                          int *retry_rebuild_trailing) {
  int num_chopped = word->chopped_word->NumBlobs();
  *retry_rebuild_leading = *retry_rebuild_trailing = 0;
  std::unique_ptr<BlamerBundle> bb0;
  std::unique_ptr<BlamerBundle> bb1;
  std::unique_ptr<WERD_RES> prefix;
  std::unique_ptr<WERD_RES> core;
  if (num_chopped_leading > 0) {
    // The prefix starts as a copy of the whole word; the split leaves it the leading pieces and
    // moves the rest to core.
    prefix = std::make_unique<WERD_RES>(*word);
    split_word(prefix.get(), num_chopped_leading, &core, &bb0);
  } else {
    core = std::make_unique<WERD_RES>(*word);
  }
  std::unique_ptr<WERD_RES> suffix;
  if (num_chopped_trailing > 0) {
    // The cut point counts within core, which has already lost the leading pieces. Of 7 pieces
    // with 2 leading and 3 trailing, core holds 5 and is cut after its second.
    int split_pt = num_chopped - num_chopped_trailing - num_chopped_leading;
    split_word(core.get(), split_pt, &suffix, &bb1);
  }
  // The multipliers are settings of the engine as a whole, so the values found here must come back
  // before anything else is read.
  const int saved_cp_multiplier = classify_class_pruner_multiplier;
  const int saved_im_multiplier = classify_integer_matcher_multiplier;
  // A cut-off piece is read without vertical-position penalties.
  auto recognize_cut_off = [&](WERD_RES *piece, const char *which, int num_piece_blobs,
                               const char *side, ScriptPos pos) {
    classify_class_pruner_multiplier.set_value(0);
    classify_integer_matcher_multiplier.set_value(0);
    if (superscript_debug >= 3) {
      tprintf(" recognizing %s %d chopped blobs\n", which, num_piece_blobs);
    }
    recog_word_recursive(piece);
    if (superscript_debug >= 2) {
      tprintf(" The %s bits look like %s %s\n", side, ScriptPosToString(pos),
              piece->best_choice->text_string().c_str());
    }
    // Put back after each piece and not at the end of the method, since the core is read later and
    // needs the usual penalties.
    classify_class_pruner_multiplier.set_value(saved_cp_multiplier);
    classify_integer_matcher_multiplier.set_value(saved_im_multiplier);
  };
  if (prefix != nullptr) {
    recognize_cut_off(prefix.get(), "first", num_chopped_leading, "leading", leading_pos);
  }
  if (superscript_debug >= 3) {
    tprintf(" recognizing middle %d chopped blobs\n",
            num_chopped - num_chopped_leading - num_chopped_trailing);
  }
  if (suffix != nullptr) {
    recognize_cut_off(suffix.get(), "last", num_chopped_trailing, "trailing", trailing_pos);
  }
  // The two ends are judged in separate statements so that a bad prefix does not skip the suffix,
  // whose retry count would then stay 0. The new certainty has to be better by a factor: with 0.5
  // and an old worst of -8, each new character must reach -4.
  bool good_prefix =
      prefix == nullptr ||
      BelievableSuperscript(superscript_debug >= 1, *prefix,
                            static_cast<float>(superscript_bettered_certainty * leading_certainty),
                            retry_rebuild_leading, nullptr);
  bool good_suffix =
      suffix == nullptr ||
      BelievableSuperscript(superscript_debug >= 1, *suffix,
                            static_cast<float>(superscript_bettered_certainty * trailing_certainty),
                            nullptr, retry_rebuild_trailing);
  *is_good = good_prefix && good_suffix;
  // Returning before the core is read saves the work when the result would be of no use. With a
  // retry count the word is still completed though rejected, because the caller needs its best
  // state to place the next cut.
  if (!*is_good && *retry_rebuild_leading == 0 && *retry_rebuild_trailing == 0) {
    return nullptr;
  }
  recog_word_recursive(core.get());
  if (suffix != nullptr) {
    // The positions are set while the suffix is still apart; once joined, its characters could no
    // longer be told from the core's by piece.
    suffix->SetAllScriptPositions(trailing_pos);
    join_words(core.get(), std::move(suffix), std::move(bb1));
  }
  // The joins undo the splits in reverse order: the suffix goes back to the core first, then the
  // core to the prefix. The prefix then holds the whole word and takes the place of core.
  if (prefix != nullptr) {
    prefix->SetAllScriptPositions(leading_pos);
    join_words(prefix.get(), std::move(core), std::move(bb0));
    core = std::move(prefix);
  }
  if (superscript_debug >= 1) {
    tprintf("%s superscript fix: %s\n", *is_good ? "ACCEPT" : "REJECT",
            core->best_choice->text_string().c_str());
  }
  return core.release();
}

// A piece is believable when each character is certain enough, not too small, not punctuation and
// not italic. If one fails, the lengths of the good runs at the left and right ends are reported
// for a smaller cut. When all pass, left_ok and right_ok are not written and keep the caller's
// values. The word must have a best choice and a blob for each character.
bool Zorvangel::BelievableSuperscript(bool debug, const WERD_RES &word, float certainty_threshold,
                                      int *left_ok, int *right_ok) const {
  unsigned initial_ok_run_count = 0;
  unsigned ok_run_count = 0;
  float worst_certainty = 0.0f;
  const WERD_CHOICE &wc = *word.best_choice;
  const UNICHARSET &set = *wc.unicharset();
  const FontInfoTable &font_table = get_fontinfo_table();
  for (unsigned i = 0; i < wc.length(); ++i) {
    TBLOB *blob = word.rebuild_word->blobs[i];
    UNICHAR_ID unichar_id = wc.unichar_id(i);
    float char_certainty = wc.certainty(i);
    bool bad_certainty = char_certainty < certainty_threshold;
    bool is_punc = set.get_ispunctuation(unichar_id);
    bool is_italic = word.fontinfo != nullptr && word.fontinfo->is_italic();
    BLOB_CHOICE *choice = word.GetBlobChoice(i);
    // The fonts of the single character, when known, override the word's font set above.
    if (choice != nullptr && !font_table.empty()) {
      int font_id1 = choice->fontinfo_id();
      bool font1_is_italic =
          font_id1 >= 0 && font_id1 < font_table.size() && font_table.get(font_id1).is_italic();
      int font_id2 = choice->fontinfo_id2();
      // Both font guesses must be italic, or the first one alone when there is no second. An
      // upright second guess is enough to let the character pass.
      is_italic =
          font1_is_italic &&
          (font_id2 < 0 || (font_id2 < font_table.size() && font_table.get(font_id2).is_italic()));
    }
    // The fraction stays at 1 and passes the height test when there is nothing to compare with.
    float height_fraction = 1.0f;
    float char_height = blob->bounding_box().height();
    float normal_height = char_height;
    if (wc.unicharset()->top_bottom_set()) {
      int min_bot;
      int max_bot;
      int min_top;
      int max_top;
      wc.unicharset()->get_top_bottom(unichar_id, &min_bot, &max_bot, &min_top, &max_top);
      // The expected height is the mean of two spans. Bottoms from 60 to 68 and tops from 184 to
      // 200 give 132 and 124, so 128.
      float hi_height = max_top - max_bot;
      float lo_height = min_top - min_bot;
      normal_height = (hi_height + lo_height) / 2;
      // Characters that are normally lower than the x-height are not tested for size. For a normal
      // height of 128, a blob 96 high gives 0.75.
      if (normal_height >= 128) {
        height_fraction = char_height / normal_height;
      }
    }
    // An invalid id has no height to expect, so its size is not held against it; its certainty
    // still counts.
    if (unichar_id == INVALID_UNICHAR_ID) {
      height_fraction = 1.0f;
    }
    bool bad_height = height_fraction < superscript_scaledown_ratio;
    if (debug) {
      if (is_italic) {
        tprintf(" Rejecting: superscript is italic.\n");
      }
      if (is_punc) {
        tprintf(" Rejecting: punctuation present.\n");
      }
      const char *char_str = wc.unicharset()->id_to_unichar(unichar_id);
      if (bad_certainty) {
        tprintf(
            " Rejecting: don't believe character %s with certainty %.2f "
            "which is less than threshold %.2f\n",
            char_str, char_certainty, certainty_threshold);
      }
      if (bad_height) {
        tprintf(
            " Rejecting: character %s seems too small @ %.2f versus "
            "expected %.2f\n",
            char_str, char_height, normal_height);
      }
    }
    if (bad_certainty || bad_height || is_punc || is_italic) {
      // The run equals i just when no character failed before, so this catches the good run at the
      // left edge. The order good, good, bad, good ends with 2 on the left and 1 on the right.
      if (ok_run_count == i) {
        initial_ok_run_count = ok_run_count;
      }
      ok_run_count = 0;
    } else {
      ++ok_run_count;
    }
    if (char_certainty < worst_certainty) {
      worst_certainty = char_certainty;
    }
  }
  // The last run covers the whole word just when nothing reset it. An empty reading passes as
  // well, since 0 equals 0.
  bool all_ok = ok_run_count == wc.length();
  if (all_ok && debug) {
    tprintf(" Accept: worst revised certainty is %.2f\n", worst_certainty);
  }
  if (!all_ok) {
    if (left_ok != nullptr) {
      *left_ok = static_cast<int>(initial_ok_run_count);
    }
    if (right_ok != nullptr) {
      *right_ok = static_cast<int>(ok_run_count);
    }
  }
  return all_ok;
}

} // namespace zorvangel
