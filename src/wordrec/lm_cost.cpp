// LanguageModel members (language_model.h): path consistency and cost.
// A path's consistency record (punctuation, case, script, character type,
// font and spacing), its features for the weights model, and its cost.
#include "language_model.h"
#include "pageres.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The gap font_id expects between characters a and u; false when the font
// is not in the table or has no spacing for either. A font id from a
// classifier answer is not trusted to lie inside the table.
bool ExpectedGap(const FontInfoTable &table, int font_id, UNICHAR_ID a, UNICHAR_ID u, int *gap) {
  if (font_id < 0 || font_id >= table.size()) {
    return false;
  }
  // The callers read gap only after a true result, so nothing here sets it to a default on
  // failure.
  return table[font_id].spacing_between(a, u, gap);
}

// Returns an empty string, not a null pointer, for an id outside the table or a font without a
// name, since the trace below hands the result straight to %s. A common font of -1 therefore
// prints as blank.
const char *FontName(const FontInfoTable &table, int font_id) {
  if (font_id < 0 || font_id >= table.size() || table[font_id].name == nullptr) {
    return "";
  }
  return table[font_id].name;
}

} // namespace

// Adds the character b to info, whose counters, punctuation edge and flags continue from the
// values they hold on entry. The parent supplies the previous character and its script, and
// without one the tests that compare neighbours are skipped. The font and spacing step comes last
// because it leaves the method early when a gap can't be judged; a check added after it would be
// skipped in those cases.
void LanguageModel::FillConsistencyInfo(int curr_col, bool word_end, BLOB_CHOICE *b,
                                        ViterbiStateEntry *parent, WERD_RES *word_res,
                                        LMConsistencyInfo *info) {
  const UNICHARSET &set = dict->getUnicharset();
  const UNICHAR_ID u = b->unichar_id();
  const BLOB_CHOICE *pb = parent != nullptr ? parent->blob_choice : nullptr;
  const UNICHAR_ID pu = pb != nullptr ? pb->unichar_id() : INVALID_UNICHAR_ID;
  const bool parent_alnum = pb != nullptr && (set.get_isalpha(pu) || set.get_isdigit(pu));
  const bool is_marker = IsCompoundMarker(u);

  if (set.get_ispunctuation(u)) {
    ++info->punc_count;
  }

  // The punctuation pattern: a run of letters and digits stays on one
  // placeholder edge; each part of a compound is matched anew.
  const Dawg *punc_dawg = dict->GetPuncDawg();
  // Once punc_invalid is set the pattern is not followed further, and NumBadPunc then reports the
  // whole punc_count, which keeps growing with later marks.
  if (punc_dawg != nullptr && !info->punc_invalid) {
    if (is_marker && parent_alnum) {
      // NO_EDGE without punc_invalid means "start from the root", so the part after the marker
      // begins a new pattern.
      info->punc_edge = NO_EDGE;
    } else {
      UNICHAR_ID pattern = u;
      // An apostrophe after a letter or digit counts as part of the word, so the run in "don't" is
      // not broken. At the start of a word it is matched as punctuation.
      if (set.get_isalpha(u) || set.get_isdigit(u) ||
          (NormedIs(u, dict->apostrophe_unichar_id()) && parent_alnum)) {
        pattern = kClassUnicharId;
      }
      // For "(abc)" the edge moves on "(", then on "a" as the placeholder; "b" and "c" find the
      // edge already on the placeholder and stay, and ")" moves it again.
      if (info->punc_edge == NO_EDGE || pattern != kClassUnicharId ||
          punc_dawg->edge_letter(info->punc_edge) != kClassUnicharId) {
        // Node 0 is the root where a pattern starts. As a result of next_node the same 0 means
        // there is nothing beyond the edge, so it has to be turned into NO_EDGE or an ended
        // pattern would silently start over.
        NodeRef node = 0;
        if (info->punc_edge != NO_EDGE) {
          node = punc_dawg->next_node(info->punc_edge);
          if (node == 0) {
            node = NO_EDGE; // the pattern ended there
          }
        }
        info->punc_edge =
            node == NO_EDGE ? NO_EDGE : punc_dawg->edge_char_of(node, pattern, word_end);
        if (info->punc_edge == NO_EDGE) {
          info->punc_invalid = true;
        }
      }
    }
  }

  // Case: each part of a compound is judged alone; the first capital of a
  // part is not out of place unless it follows a capital.
  if (parent != nullptr && !word_end && is_marker) {
    // Both counts are cleared together because NumBadCase takes the smaller of the two; a count
    // left from the previous part would be weighed against the new one. A marker that ends the
    // word clears nothing, so the last part keeps its result.
    info->lower_count = 0;
    info->non_initial_upper_count = 0;
  } else if (set.get_islower(u)) {
    ++info->lower_count;
  } else if (pb != nullptr && set.get_isupper(u)) {
    // In "McD" the "D" counts because a lower case letter came before it. In "AB" the "B" counts
    // too, but NumBadCase stays min(1, 0) = 0 until a lower case letter follows, as in "ABc",
    // which gives 1.
    if (set.get_isupper(pu) || info->lower_count > 0 || info->non_initial_upper_count > 0) {
      ++info->non_initial_upper_count;
    }
  }

  // Script: the Japanese kana go with Han; Common takes the path's script.
  info->script_id = set.get_script(u);
  if (set.han_sid() != set.null_sid()) {
    if ((set.hiragana_sid() != set.null_sid() && info->script_id == set.hiragana_sid()) ||
        (set.katakana_sid() != set.null_sid() && info->script_id == set.katakana_sid())) {
      info->script_id = set.han_sid();
    }
  }
  // A parent still at Common imposes nothing, so the first character with a script of its own sets
  // the path's script. Carrying that script through Common characters lets a later letter be
  // compared with the last real script and not with the mark between them.
  if (parent != nullptr && parent->consistency.script_id != set.common_sid()) {
    int parent_script = parent->consistency.script_id;
    if (info->script_id == set.common_sid()) {
      info->script_id = parent_script;
    } else if (info->script_id != parent_script) {
      info->script_mismatch = true;
    }
  }

  if (set.get_isalpha(u)) {
    ++info->alpha_count;
  } else if (set.get_isdigit(u)) {
    // The three counts feed NumBadCharType, where letters and digits cost only the smaller of
    // their counts: "abc1" gives 1 and "2024" gives 0. Punctuation is left out here because
    // punc_count already has it.
    ++info->digit_count;
  } else if (!set.get_ispunctuation(u)) {
    ++info->other_count;
  }

  // Font and spacing.
  if (fontinfo_table_->size() > 0 && pb != nullptr) {
    const FontInfoTable &table = *fontinfo_table_;
    int fid1 = b->fontinfo_id();
    int fid2 = b->fontinfo_id2();
    int prev_fid1 = pb->fontinfo_id();
    int prev_fid2 = pb->fontinfo_id2();
    int common = -1;
    // Either of the two fonts of one character may match either font of the other, with the first
    // font of b preferred. A shared id of -1 still counts as no common font, because the test
    // below asks for common >= 0.
    if (fid1 == prev_fid1 || fid1 == prev_fid2) {
      common = fid1;
    } else if (fid2 == prev_fid1 || fid2 == prev_fid2) {
      common = fid2;
    }
    if (language_model_debug_level > 1) {
      tprintf("pfont %s pfont %s font %s font2 %s common %s(%d)\n", FontName(table, prev_fid1),
              FontName(table, prev_fid2), FontName(table, fid1), FontName(table, fid2),
              FontName(table, common), common);
    }
    // Without blob widths there is no gap to measure. This return comes before font_mismatch is
    // set, so such words get neither a font nor a spacing mark.
    if (word_res->blob_widths.empty()) {
      return;
    }
    int expected = 0;
    if (common >= 0) {
      if (!ExpectedGap(table, common, pu, u, &expected)) {
        return;
      }
    } else {
      info->font_mismatch = true;
      int sum = 0;
      int found = 0;
      // With no shared font the expected gap is the mean over those of the four fonts that know
      // the pair, in whole numbers: gaps of 4 and 7 give 11 / 2 = 5. A font named twice weighs
      // twice.
      for (int fid : {prev_fid1, prev_fid2, fid1, fid2}) {
        int gap;
        if (ExpectedGap(table, fid, pu, u, &gap)) {
          sum += gap;
          ++found;
        }
      }
      if (found == 0) {
        return;
      }
      expected = sum / found;
    }
    int actual = word_res->GetBlobsGap(curr_col - 1);
    // An expected gap of 10 against an actual 4 gives 2.5 and is counted, while 10 against 5 gives
    // 2.0 and passes. A zero gap is tested apart to avoid the division, and differing signs, as
    // when blobs overlap, make the ratio negative and count as well.
    float ratio = actual != 0 ? static_cast<float>(expected) / actual : 0.0f;
    if (actual == 0 || ratio < 0.0f || ratio > 2.0f) {
      ++info->bad_space_count;
    }
    if (language_model_debug_level > 1) {
      tprintf("spacing for %s(%d) %s(%d) col %d: expected %g actual %d\n", set.id_to_unichar(pu),
              pu, set.id_to_unichar(u), u, curr_col, static_cast<double>(expected), actual);
    }
  }
}

// Fills the whole array, so the caller needs to initialise nothing. The length class is added to
// the _SHORT index, which requires the short, medium and long features of each kind to be
// consecutive in the enum: length 3 gives offset 0, 4 to 6 give 1, and 7 gives 2.
void LanguageModel::ExtractFeaturesFromPath(const ViterbiStateEntry &entry, float features[]) {
  for (int f = 0; f < PTRAIN_NUM_FEATURE_TYPES; ++f) {
    features[f] = 0.0f;
  }
  // Short, medium and long paths have features of their own.
  int len = entry.length <= 3 ? 0 : (entry.length <= 6 ? 1 : 2);
  if (entry.dawg_info != nullptr) {
    switch (entry.dawg_info->permuter) {
      case PERM_NUMBER:
      case PERM_USER_PATTERN:
        // A path of digits alone is kept apart from other number patterns: "2024" has 4 digits in
        // length 4, while "3.14" has 3 in length 4 and sets the NUM feature.
        if (entry.consistency.digit_count == entry.length) {
          features[PTRAIN_DIGITS_SHORT + len] = 1.0f;
        } else {
          features[PTRAIN_NUM_SHORT + len] = 1.0f;
        }
        break;
      case PERM_DOC_DICT:
        features[PTRAIN_DOC_SHORT + len] = 1.0f;
        break;
      case PERM_SYSTEM_DICT:
      case PERM_USER_DICT:
      case PERM_COMPOUND:
        features[PTRAIN_DICT_SHORT + len] = 1.0f;
        break;
      case PERM_FREQ_DICT:
        features[PTRAIN_FREQ_SHORT + len] = 1.0f;
        break;
      default:
        break;
    }
  }
  features[PTRAIN_SHAPE_COST_PER_CHAR] = entry.associate_stats.shape_cost / entry.length;
  if (entry.ngram_info != nullptr) {
    features[PTRAIN_NGRAM_COST_PER_CHAR] = entry.ngram_info->ngram_cost / entry.length;
  }
  features[PTRAIN_NUM_BAD_CASE] = entry.consistency.NumBadCase();
  features[PTRAIN_XHEIGHT_CONSISTENCY] = entry.consistency.xheight_verdict;
  // A dictionary path reports 0 here, just as ConsistencyPenalty leaves character types out for
  // it.
  features[PTRAIN_NUM_BAD_CHAR_TYPE] =
      entry.dawg_info == nullptr ? entry.consistency.NumBadCharType() : 0;
  features[PTRAIN_NUM_BAD_SPACING] = entry.consistency.NumBadSpacing();
  features[PTRAIN_RATING_PER_CHAR] =
      entry.outline_length_sum > 0.0f ? entry.ratings_sum / entry.outline_length_sum : 0.0f;
}

float LanguageModel::RepeatedPenalty(int count, double penalty) const {
  if (count == 0) {
    return 0.0f;
  }
  if (count == 1) {
    return static_cast<float>(penalty);
  }
  return static_cast<float>(penalty + language_model_penalty_increment * (count - 1));
}

// A dictionary path pays only for case and script. Other paths pay for bad punctuation in two
// terms, because NumBadCharType includes NumBadPunc. The x-height verdict adds nothing here; it
// reaches the cost only as a feature of the weights model.
float LanguageModel::ConsistencyPenalty(const ViterbiStateEntry &entry) const {
  const LMConsistencyInfo &info = entry.consistency;
  if (entry.dawg_info != nullptr) {
    return RepeatedPenalty(info.NumBadCase(), language_model_penalty_case) +
           (info.script_mismatch ? static_cast<float>(language_model_penalty_script) : 0.0f);
  }
  return RepeatedPenalty(info.NumBadPunc(), language_model_penalty_punc) +
         RepeatedPenalty(info.NumBadCase(), language_model_penalty_case) +
         RepeatedPenalty(info.NumBadCharType(), language_model_penalty_chartype) +
         RepeatedPenalty(info.NumBadSpacing(), language_model_penalty_spacing) +
         (info.script_mismatch ? static_cast<float>(language_model_penalty_script) : 0.0f) +
         (info.font_mismatch ? static_cast<float>(language_model_penalty_font) : 0.0f);
}

float LanguageModel::ComputeAdjustedPathCost(ViterbiStateEntry *entry) {
  ASSERT_HOST(entry != nullptr);
  if (params_model.Initialized()) {
    float features[PTRAIN_NUM_FEATURE_TYPES];
    ExtractFeaturesFromPath(*entry, features);
    float cost = params_model.ComputeCost(features);
    if (language_model_debug_level > 3) {
      tprintf("ComputeAdjustedPathCost %g ParamsModel features:\n", cost);
      if (language_model_debug_level > 4) {
        for (int f = 0; f < PTRAIN_NUM_FEATURE_TYPES; ++f) {
          tprintf("%s=%g\n", kParamsTrainingFeatureTypeName[f], features[f]);
        }
      }
    }
    // The model's cost is scaled by outline length, so that paths of different extent have costs
    // that grow with the outline they cover, as ratings do.
    return cost * entry->outline_length_sum;
  }
  float factor = 1.0f;
  // A path outside the dictionary pays this and the next penalty. With a minimum compound length
  // of 3, a path of length 6 also pays three increments.
  if (entry->dawg_info == nullptr || entry->dawg_info->permuter != PERM_FREQ_DICT) {
    factor += language_model_penalty_non_freq_dict_word;
  }
  if (entry->dawg_info == nullptr) {
    factor += language_model_penalty_non_dict_word;
    if (entry->length > language_model_min_compound_length) {
      // In double: the minimum may be set to any int.
      factor += (static_cast<double>(entry->length) - language_model_min_compound_length) *
                language_model_penalty_increment;
    }
  }
  if (entry->associate_stats.shape_cost > 0.0f) {
    factor += entry->associate_stats.shape_cost / static_cast<float>(entry->length);
  }
  if (language_model_ngram_on) {
    // This branch returns before ConsistencyPenalty is applied, and it needs an ngram record on
    // every entry that gets here.
    ASSERT_HOST(entry->ngram_info != nullptr);
    return factor * entry->ngram_info->ngram_cl_cost;
  }
  return (factor + ConsistencyPenalty(*entry)) * entry->ratings_sum;
}

} // namespace zorvangel
