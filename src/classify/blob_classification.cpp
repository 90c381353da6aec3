// Classify members (classify.h): blob classification.
// Blob classification: runs the adapted, static and ambiguity matchers on
// one blob, merges their answers, removes weak, surplus and implausible
// ones and turns the rest into rated choices, with noise and speckle
// answers as fallbacks.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>

#include "adapted_templates.h"
#include "blobs.h"
#include "classification_results.h"
#include "classify.h"
#include "errcode.h"
#include "feature_extraction.h"
#include "normalis.h"
#include "shape_classifier.h"
#include "shape_table.h"
#include "tprintf.h"
#include "training_sample.h"

namespace zorvangel {

namespace {

// The most choices a blob gets without a shape table.
constexpr int kMaxMatches = 10;

// Punctuation and digits, each separated by a blank; matched as substrings,
// so the blank of the noise answer counts as punctuation.
const char kPuncChars[] = ". , ; : / ` ~ ' - = \\ | \" ! _ ^";
// The blanks keep neighbours apart: a text such as "12" is not a substring here and so does not
// count as a digit.
const char kDigitChars[] = "0 1 2 3 4 5 6 7 8 9";
// Letters that read as roman numerals in numeric mode.
const char kRomanChars[] = "i v x I V X";

// The invalid id and ids outside the set count as whole characters.
bool IsFragment(const UNICHARSET &unicharset, int unichar_id) {
  return unicharset.contains_unichar_id(unichar_id) &&
         unicharset.get_fragment(unichar_id) != nullptr;
}

// Returns the number of matches when the id is not there. AddNewResult relies on this, since it is
// also the index a newly appended match gets.
int FindScoredUnichar(int unichar_id, const ADAPT_RESULTS &results) {
  for (size_t i = 0; i < results.matches.size(); ++i) {
    if (results.matches[i].unichar_id == unichar_id) {
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(results.matches.size());
}

// An id without a match scores 0, the same as the worst rating, so callers need no separate test
// for absence.
float ScoredUnichar(int unichar_id, const ADAPT_RESULTS &results) {
  int index = FindScoredUnichar(unichar_id, results);
  return index < static_cast<int>(results.matches.size()) ? results.matches[index].rating : 0.0f;
}

// Answers most blobs get at most.
constexpr size_t kCommonMatches = 24;

} // namespace

// Equal ratings are ordered by id, because std::sort does not keep the order of equal elements and
// the answers would otherwise not be well defined.
bool SortDescendingRating(const UnicharRating &a, const UnicharRating &b) {
  if (a.rating != b.rating) {
    return a.rating > b.rating;
  }
  return a.unichar_id < b.unichar_id;
}

// The steps depend on their order: weak matches go first, sorting puts the best in front, and only
// then can surplus punctuation be cut from the tail. The conversion also expects the best match
// first.
void Classify::AdaptiveClassifier(TBLOB *Blob, BLOB_CHOICE_LIST *Choices) {
  ASSERT_HOST(AdaptedTemplates != nullptr);
  ADAPT_RESULTS results;
  // Room for the answers a blob commonly gets, made at once.
  results.matches.reserve(kCommonMatches);
  DoAdaptiveMatch(Blob, &results);
  RemoveBadMatches(&results);
  std::sort(results.matches.begin(), results.matches.end(), SortDescendingRating);
  RemoveExtraPuncs(&results);
  // The top is worked out again because sorting moved the indexes and numeric mode may have
  // changed or dropped ids. Unlike the running top kept by AddNewResult, this one may be a
  // fragment.
  results.top_rating = 0.0f;
  results.top_unichar_id = -1;
  results.top_match_index = -1;
  for (size_t i = 0; i < results.matches.size(); ++i) {
    if (results.matches[i].rating > results.top_rating) {
      results.top_rating = results.matches[i].rating;
      results.top_unichar_id = results.matches[i].unichar_id;
      results.top_match_index = static_cast<int>(i);
    }
  }
  ConvertMatchesToChoices(Blob->denorm(), Blob->bounding_box(), &results, Choices);
  // A large speckle gets the extra choice even beside other answers. The empty case covers a blob
  // for which no match was made or kept.
  if (LargeSpeckle(*Blob) || Choices->empty()) {
    AddLargeSpeckleTo(results.blob_length, Choices);
  }
  if (matcher_debug_level >= 1) {
    tprintf("AD Matches =  ");
    PrintAdaptiveMatchResults(results);
  }
}

void Classify::DoAdaptiveMatch(TBLOB *Blob, ADAPT_RESULTS *Results) {
  INT_FX_RESULT_STRUCT fx_info;
  std::vector<INT_FEATURE_STRUCT> bl_features;
  std::unique_ptr<TrainingSample> sample(
      BlobToTrainingSample(*Blob, classify_nonlinear_norm, &fx_info, &bl_features));
  // Leaves the results as they were, without even a noise answer; AdaptiveClassifier then falls
  // back on the speckle choice.
  if (sample == nullptr || static_shape_classifier_ == nullptr) {
    return;
  }
  // With too few permanent classes the adapted templates are not consulted at all, and the static
  // matcher answers alone.
  if (AdaptedTemplates->PermClassCount < matcher_permanent_classes_min || zorv_cn_matching) {
    CharNormClassifier(Blob, *sample, Results);
  } else {
    // The adapted matcher goes first, and its answer decides what follows: nothing found or too
    // weak a top brings in the static matcher, and a good top with known ambiguities brings in the
    // ambiguity matcher. Otherwise its answers stand alone.
    int32_t *ambiguities =
        BaselineClassifier(Blob, bl_features, fx_info, AdaptedTemplates.get(), Results);
    if (Results->matches.empty()) {
      // This case ignores zorv_bn_matching, which holds back the two other follow-ups: with no
      // match at all the static matcher runs anyway.
      CharNormClassifier(Blob, *sample, Results);
    } else if (1.0f - Results->top_rating > static_cast<float>(matcher_reliable_adaptive_result) &&
               !zorv_bn_matching) {
      // Ratings run upwards and the limit is a distance, hence the subtraction: with a limit of
      // 0.1, a top rating of 0.85 is 0.15 away and calls for a second opinion. Both matchers'
      // answers are merged in Results.
      CharNormClassifier(Blob, *sample, Results);
    } else if (ambiguities != nullptr && ambiguities[0] >= 0 && !zorv_bn_matching &&
               StaticTemplates != nullptr) {
      AmbigClassifier(bl_features, fx_info, Blob, StaticTemplates.get(), AdaptedTemplates->Classes,
                      ambiguities, Results);
    }
  }
  // Fragments alone do not count as an answer, so noise is offered beside them as a whole
  // character.
  if (!Results->has_whole_char || Results->matches.empty()) {
    ClassifyAsNoise(Results);
  }
}

bool Classify::LooksLikeGarbage(TBLOB *blob) {
  BLOB_CHOICE_LIST ratings;
  AdaptiveClassifier(blob, &ratings);
  const UNICHARSET &unicharset = getDict().getUnicharset();
  if (classify_debug_character_fragments) {
    print_ratings_list("======================\nLooksLikeGarbage() got ", &ratings, unicharset);
  }
  BLOB_CHOICE_IT ratings_it(&ratings);
  // The first choice that is not a fragment decides alone, by its certainty. A blob with nothing
  // but fragments counts as garbage.
  for (ratings_it.mark_cycle_pt(); !ratings_it.cycled_list(); ratings_it.forward()) {
    if (IsFragment(unicharset, ratings_it.data()->unichar_id())) {
      continue;
    }
    return ratings_it.data()->certainty() <
           classify_character_fragments_garbage_certainty_threshold;
  }
  return true;
}

bool Classify::BelowTopRating(float rating, const ADAPT_RESULTS &results) const {
  // With a top of 0.9 and a pad of 0.15, a rating of 0.7 is below (0.85 < 0.9) and one of 0.8 is
  // not.
  return results.top_rating > rating + matcher_bad_match_pad;
}

// Keeps one match per character, with its best rating. A result that is not better than the one
// already there, or too far below the top, changes nothing.
void Classify::AddNewResult(const UnicharRating &new_result, ADAPT_RESULTS *results) {
  int old_match = FindScoredUnichar(new_result.unichar_id, *results);
  bool exists = old_match < static_cast<int>(results->matches.size());
  if (BelowTopRating(new_result.rating, *results) ||
      (exists && results->matches[old_match].rating >= new_result.rating)) {
    return;
  }
  bool fragment = IsFragment(unicharset, new_result.unichar_id);
  // Set only for a result that got past the test above, so a rejected whole character does not
  // suppress the noise answer.
  if (!fragment) {
    results->has_whole_char = true;
  }
  if (exists) {
    results->matches[old_match].rating = new_result.rating;
  } else {
    results->matches.push_back(new_result);
  }
  // Fragments never raise the running top, so they cannot push whole characters out through
  // BelowTopRating. For a new match, old_match is the size before the append and therefore its
  // index now.
  if (new_result.rating > results->top_rating && !fragment) {
    results->top_match_index = old_match;
    results->top_rating = new_result.rating;
    results->top_unichar_id = new_result.unichar_id;
  }
}

// The longer the outline, the less it looks like noise. With x as blob length over average noise
// size, the rating is 1 - x*x / (1 + x*x): 1.0 for length 0, 0.5 at the average and 0.2 at twice
// the average. AddNewResult may still reject it against a better top.
void Classify::ClassifyAsNoise(ADAPT_RESULTS *Results) {
  auto rating = static_cast<float>(Results->blob_length / matcher_avg_noise_size);
  rating *= rating;
  rating /= 1 + rating;
  AddNewResult(UnicharRating(UNICHARSET::UNICHAR_SPACE, 1.0f - rating), Results);
}

void Classify::RemoveBadMatches(ADAPT_RESULTS *Results) {
  // The limit uses the final top rating; matches accepted early, while the top was still low, are
  // weeded out here.
  auto threshold = static_cast<float>(Results->top_rating - matcher_bad_match_pad);
  std::vector<UnicharRating> &matches = Results->matches;
  size_t next_good = 0;
  if (classify_bln_numeric_mode) {
    int one = unicharset.contains_unichar("1") ? unicharset.unichar_to_id("1") : -1;
    int zero = unicharset.contains_unichar("0") ? unicharset.unichar_to_id("0") : -1;
    // Both scores are read before the loop, which overwrites the list in place as it closes the
    // gaps.
    float scored_one = ScoredUnichar(one, *Results);
    float scored_zero = ScoredUnichar(zero, *Results);
    for (size_t i = 0; i < matches.size(); ++i) {
      UnicharRating match = matches[i];
      if (match.rating < threshold) {
        continue;
      }
      int id = match.unichar_id;
      // In numeric mode, non-letters and roman numeral letters stay. An "l" or "O" becomes the
      // digit only if that digit did not itself reach the threshold; otherwise the digit is
      // already in the list and would appear twice. Other letters are dropped.
      if (!unicharset.get_isalpha(id) ||
          strstr(kRomanChars, unicharset.id_to_unichar(id)) != nullptr) {
        // kept as it is
      } else if (unicharset.eq(id, "l") && scored_one < threshold) {
        match.unichar_id = one;
      } else if (unicharset.eq(id, "O") && scored_zero < threshold) {
        match.unichar_id = zero;
      } else {
        match.unichar_id = -1;
      }
      // Also drops an "l" or "O" whose digit is not in the character set, since one or zero is
      // then -1.
      if (match.unichar_id != -1) {
        matches[next_good++] = match;
      }
    }
  } else {
    for (size_t i = 0; i < matches.size(); ++i) {
      if (matches[i].rating >= threshold) {
        matches[next_good++] = matches[i];
      }
    }
  }
  matches.resize(next_good);
}

// Keeps the first two punctuation marks and the first digit, which are the best rated because the
// list is already sorted. Other characters are untouched.
void Classify::RemoveExtraPuncs(ADAPT_RESULTS *Results) {
  int punc_count = 0;
  int digit_count = 0;
  size_t next_good = 0;
  std::vector<UnicharRating> &matches = Results->matches;
  for (size_t i = 0; i < matches.size(); ++i) {
    const char *text = unicharset.id_to_unichar(matches[i].unichar_id);
    bool keep = true;
    if (strstr(kPuncChars, text) != nullptr) {
      keep = punc_count < 2;
      ++punc_count;
    } else if (strstr(kDigitChars, text) != nullptr) {
      keep = digit_count < 1;
      ++digit_count;
    }
    if (keep) {
      matches[next_good++] = matches[i];
    }
  }
  matches.resize(next_good);
}

void Classify::ConvertMatchesToChoices(const DENORM &denorm, const TBOX &box,
                                       ADAPT_RESULTS *Results, BLOB_CHOICE_LIST *Choices) {
  ASSERT_HOST(Choices != nullptr);
  int max_matches = kMaxMatches;
  if (static_shape_table_ != nullptr) {
    // A shape table can only raise the limit: a largest shape of 8 characters gives 16, one of 4
    // gives 8 and leaves it at 10.
    int shape_limit = 2 * static_shape_table_->MaxNumUnichars();
    if (shape_limit > kMaxMatches) {
      max_matches = shape_limit;
    }
  }
  BLOB_CHOICE_IT choice_it(Choices);
  bool contains_nonfrag = false;
  float best_certainty = -FLT_MAX;
  int choices_length = 0;
  double certainty_scale = getDict().certainty_scale;
  for (const UnicharRating &result : Results->matches) {
    bool adapted = result.adapted;
    bool current_is_frag = IsFragment(unicharset, result.unichar_id);
    // The last place stays free for a whole character.
    if (choices_length >= max_matches - 1 && !contains_nonfrag && current_is_frag) {
      continue;
    }
    float rating;
    float certainty;
    // Without a length the rating formula would give 0, the best possible cost, so fixed poor
    // values are used.
    if (Results->blob_length == 0) {
      rating = 100.0f;
      certainty = -20.0f;
    } else {
      // Turns the rating round: 0 is now the best for both values, rating grows with cost and
      // certainty falls below 0. With a certainty scale of 20, a match of 0.9 has a distance of
      // 0.1 and a certainty of -2.
      float distance = 1.0f - result.rating;
      rating = static_cast<float>(Results->blob_length * rating_scale * distance);
      certainty = static_cast<float>(-certainty_scale * distance);
    }
    // The best certainty is capped at the threshold, so a very good first match does not prune too
    // hard. With a threshold of -2.5 and a factor of 2.5, an adapted match at -6 stays (-2.4) and
    // one at -7 goes (-2.8). Static matches are not pruned here.
    if (certainty > best_certainty) {
      best_certainty = std::min(certainty, static_cast<float>(classify_adapted_pruning_threshold));
    } else if (adapted && certainty / classify_adapted_pruning_factor < best_certainty) {
      continue;
    }
    float min_xheight;
    float max_xheight;
    float yshift;
    denorm.XHeightRange(result.unichar_id, unicharset, box, &min_xheight, &max_xheight, &yshift);
    // The new choice is handed to the caller's list below.
    auto *choice = new BLOB_CHOICE(
        result.unichar_id, rating, certainty, unicharset.get_script(result.unichar_id), min_xheight,
        max_xheight, yshift, adapted ? CLASSIFIER_ADAPTED : CLASSIFIER_STATIC);
    choice->assign_fonts(result.fonts);
    choice_it.add_to_end(choice);
    contains_nonfrag |= !current_is_frag;
    // Skipped matches do not count, so the limit applies to choices really added.
    ++choices_length;
    if (choices_length >= max_matches) {
      break;
    }
  }
  if (choices_length < static_cast<int>(Results->matches.size())) {
    Results->matches.resize(choices_length);
  }
}

// Prints the matches in the order they have; AdaptiveClassifier calls it last, when the list is
// sorted and no longer than the number of choices made from it.
void Classify::PrintAdaptiveMatchResults(const ADAPT_RESULTS &results) {
  for (const UnicharRating &match : results.matches) {
    tprintf("%s  ", unicharset.debug_str(match.unichar_id).c_str());
    fprintf(stderr, "Unichar-id=%d, rating=%g, adapted=%d, config=%c, misses=%u, %zu fonts\n",
            match.unichar_id, match.rating, match.adapted ? 1 : 0, static_cast<char>(match.config),
            static_cast<unsigned>(match.feature_misses), match.fonts.size());
  }
}

} // namespace zorvangel
