// The word recogniser layer: its parameters, the language model's, and
// the load-time and per-pass entry points.
#include "wordrec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_table.h"
#include "wordrec_fixtures.h"

namespace zorvangel {
namespace {

// Each row gives a type letter (b, i or d), the parameter's name, its default, an empty string,
// the help text and a flag. The table is a function-local static, built on the first call and
// shared by reference afterwards, so tests must not expect a private copy. Its defaults are what a
// freshly built recogniser is compared with, so changing a default or a help text in the
// recogniser means changing the row here too.
const std::vector<ParamRow> &WordrecTable() {
  static const std::vector<ParamRow> table = {
      {'b', "merge_fragments_in_matrix", 1, "",
       "Merge the fragments in the ratings matrix and delete them after merging", false},
      {'b', "wordrec_enable_assoc", 1, "", "Associator Enable", false},
      {'b', "force_word_assoc", 0, "",
       "force associator to run regardless of what enable_assoc is. This is used for CJK where "
       "component grouping is necessary.",
       false},
      {'i', "repair_unchopped_blobs", 1, "", "Fix blobs that aren't chopped", false},
      {'d', "zorvedit_certainty_threshold", -2.25, "", "Good blob limit", false},
      {'i', "chop_debug", 0, "", "Chop debug", false},
      {'b', "chop_enable", 1, "", "Chop enable", false},
      {'b', "chop_vertical_creep", 0, "", "Vertical creep", false},
      {'i', "chop_split_length", 10000, "", "Split Length", false},
      {'i', "chop_same_distance", 2, "", "Same distance", false},
      {'i', "chop_min_outline_points", 6, "", "Min Number of Points on Outline", false},
      {'i', "chop_seam_pile_size", 150, "", "Max number of seams in seam_pile", false},
      {'b', "chop_new_seam_pile", 1, "", "Use new seam_pile", false},
      {'i', "chop_inside_angle", -50, "", "Min Inside Angle Bend", false},
      {'i', "chop_min_outline_area", 2000, "", "Min Outline Area", false},
      {'d', "chop_split_dist_knob", 0.5, "", "Split length adjustment", false},
      {'d', "chop_overlap_knob", 0.9, "", "Split overlap adjustment", false},
      {'d', "chop_center_knob", 0.15, "", "Split center adjustment", false},
      {'i', "chop_centered_maxwidth", 90, "",
       "Width of (smaller) chopped blobs above which we don't care that a chop is not near the "
       "center.",
       false},
      {'d', "chop_sharpness_knob", 0.06, "", "Split sharpness adjustment", false},
      {'d', "chop_width_change_knob", 5.0, "", "Width change adjustment", false},
      {'d', "chop_ok_split", 100.0, "", "OK split limit", false},
      {'d', "chop_good_split", 50.0, "", "Good split limit", false},
      {'i', "chop_x_y_weight", 3, "", "X / Y  length weight", false},
      {'b', "assume_fixed_pitch_char_segment", 0, "",
       "include fixed-pitch heuristics in char segmentation", false},
      {'i', "wordrec_debug_level", 0, "", "Debug level for wordrec", false},
      {'i', "wordrec_max_join_chunks", 4, "", "Max number of broken pieces to associate", false},
      {'b', "wordrec_skip_no_truth_words", 0, "",
       "Only run OCR for words that had truth recorded in BlamerBundle", false},
      {'b', "wordrec_debug_blamer", 0, "", "Print blamer debug messages", false},
      {'b', "wordrec_run_blamer", 0, "", "Try to set the blame for errors", false},
      {'i', "segsearch_debug_level", 0, "", "SegSearch debug level", false},
      {'i', "segsearch_max_pain_points", 2000, "",
       "Maximum number of pain points stored in the queue", false},
      {'i', "segsearch_max_futile_classifications", 20, "",
       "Maximum number of pain point classifications per chunk that did not result in finding "
       "a better word choice.",
       false},
      {'d', "segsearch_max_char_wh_ratio", 2.0, "", "Maximum character width-to-height ratio",
       false},
      {'b', "save_alt_choices", 1, "",
       "Save alternative paths found during chopping and segmentation search", false},
  };
  return table;
}

// Kept apart from the recogniser's rows because a language model can also be built by itself, and
// then it registers just these. The blanks that end two of the help texts belong to the expected
// value; the listing test below looks for one of them. A row added here also changes the 23
// written out in the tests.
const std::vector<ParamRow> &LanguageModelTable() {
  static const std::vector<ParamRow> table = {
      {'i', "language_model_debug_level", 0, "", "Language model debug level", false},
      {'b', "language_model_ngram_on", 0, "", "Turn on/off the use of character ngram model", true},
      {'i', "language_model_ngram_order", 8, "", "Maximum order of the character ngram model",
       false},
      {'i', "language_model_viterbi_list_max_num_prunable", 10, "",
       "Maximum number of prunable (those for which PrunablePath() is true) entries in each "
       "viterbi list recorded in BLOB_CHOICEs",
       false},
      {'i', "language_model_viterbi_list_max_size", 500, "",
       "Maximum size of viterbi lists recorded in BLOB_CHOICEs", false},
      {'d', "language_model_ngram_small_prob", 0.000001, "",
       "To avoid overly small denominators use this as the floor of the probability returned "
       "by the ngram model.",
       false},
      {'d', "language_model_ngram_nonmatch_score", -40.0, "",
       "Average classifier score of a non-matching unichar.", false},
      {'b', "language_model_ngram_use_only_first_uft8_step", 0, "",
       "Use only the first UTF8 step of the given string when computing log probabilities.", false},
      {'d', "language_model_ngram_scale_factor", 0.03, "",
       "Strength of the character ngram model relative to the character classifier ", false},
      {'d', "language_model_ngram_rating_factor", 16.0, "",
       "Factor to bring log-probs into the same range as ratings when multiplied by outline "
       "length ",
       false},
      {'b', "language_model_ngram_space_delimited_language", 1, "", "Words are delimited by space",
       false},
      {'i', "language_model_min_compound_length", 3, "", "Minimum length of compound words", false},
      {'d', "language_model_penalty_non_freq_dict_word", 0.1, "",
       "Penalty for words not in the frequent word dictionary", false},
      {'d', "language_model_penalty_non_dict_word", 0.15, "", "Penalty for non-dictionary words",
       false},
      {'d', "language_model_penalty_punc", 0.2, "", "Penalty for inconsistent punctuation", false},
      {'d', "language_model_penalty_case", 0.1, "", "Penalty for inconsistent case", false},
      {'d', "language_model_penalty_script", 0.5, "", "Penalty for inconsistent script", false},
      {'d', "language_model_penalty_chartype", 0.3, "", "Penalty for inconsistent character type",
       false},
      {'d', "language_model_penalty_font", 0.0, "", "Penalty for inconsistent font", false},
      {'d', "language_model_penalty_spacing", 0.05, "", "Penalty for inconsistent spacing", false},
      {'d', "language_model_penalty_increment", 0.01, "", "Penalty increment", false},
      {'i', "wordrec_display_segmentations", 0, "", "Display Segmentations (ScrollView)", false},
      {'b', "language_model_use_sigmoidal_certainty", 0, "", "Use sigmoidal score for certainty",
       true},
  };
  return table;
}

TEST(WordrecParams, ThirtyFiveThenTheLanguageModelsTwentyThree) {
  // The sizes are checked first because the comparisons below walk these tables: a row lost from a
  // table would otherwise just go unchecked. The assertions stop the test before that can happen.
  ASSERT_EQ(WordrecTable().size(), 35u);
  ASSERT_EQ(LanguageModelTable().size(), 23u);
  Wordrec wordrec;
  const ParamsVectors &vec = *wordrec.params();
  ExpectParamTable(vec, WordrecTable());
  ExpectParamTable(vec, LanguageModelTable());
  // The classifier's come first, then the recogniser's, then the model's.
  EXPECT_LT(ParamIndex(vec.double_params, "speckle_rating_penalty"),
            ParamIndex(vec.double_params, "zorvedit_certainty_threshold"));
  // Positions are compared within one type's list, as each type has its own vector. These two rows
  // are the last double of the recogniser's table and the first double of the model's, so the pair
  // pins the border between the two groups.
  EXPECT_LT(ParamIndex(vec.double_params, "segsearch_max_char_wh_ratio"),
            ParamIndex(vec.double_params, "language_model_ngram_small_prob"));
  // The same border for the booleans: the last boolean row of the first table against the first
  // boolean row of the second.
  EXPECT_LT(ParamIndex(vec.bool_params, "save_alt_choices"),
            ParamIndex(vec.bool_params, "language_model_ngram_on"));
}

TEST(WordrecParams, DestroyingARecogniserRemovesExactlyItsOwn) {
  Wordrec kept;
  // Counted while a single recogniser exists. If a second one registered into the same lists, its
  // own count would come out larger than this, and the check inside the block would fail.
  const size_t before = ParamCount(*kept.params());
  {
    // The inner scope ends this recogniser's life before the checks that follow, so they see the
    // lists after its parameters have been taken out.
    Wordrec gone;
    EXPECT_EQ(ParamCount(*gone.params()), before);
  }
  EXPECT_EQ(ParamCount(*kept.params()), before);
  // The count alone would stay right if the wrong entries had gone and others been left behind, so
  // the rows themselves are compared as well.
  ExpectParamTable(*kept.params(), WordrecTable());
  ExpectParamTable(*kept.params(), LanguageModelTable());

  // A language model built over another engine's dictionary registers
  // there, and its destruction removes only its own 23.
  LanguageModel *extra = new LanguageModel(&kept.get_fontinfo_table(), &kept.getDict());
  // The recogniser already has a language model of its own, so its lists now hold two entries for
  // each of these 23 names. Removal therefore has to go by the parameter object and not by its
  // name.
  EXPECT_EQ(ParamCount(*kept.params()), before + 23);
  // The extra model keeps a pointer to the dictionary of the recogniser it was built over, so it
  // has to be deleted while that recogniser is still alive.
  delete extra;
  EXPECT_EQ(ParamCount(*kept.params()), before);
  // Shows that the entries left are still the first model's, with their defaults, after its
  // namesakes were removed.
  ExpectParamTable(*kept.params(), LanguageModelTable());
}

TEST(WordrecParams, TheListingShowsTheTwoBlankHelpText) {
  Wordrec wordrec;
  char *buffer = nullptr;
  size_t size = 0;
  // The stream allocates the buffer itself and sets the pointer and size on a flush or close.
  // Hence both are read after fclose, and the buffer is released with free.
  FILE *fp = open_memstream(&buffer, &size);
  ParamUtils::PrintParams(fp, wordrec.params());
  fclose(fp);
  std::string listing(buffer, size);
  free(buffer);
  // A listing line is name, tab, value, tab, help text, newline. The two blanks between "Y" and
  // "length" must come through unchanged.
  EXPECT_NE(listing.find("chop_x_y_weight\t3\tX / Y  length weight\n"), std::string::npos);
  // The name and its tab are matched without the value, so the test does not depend on how 0.03 is
  // printed. The next check picks up the end of the same help text, where a blank stands before
  // the newline.
  EXPECT_NE(listing.find("language_model_ngram_scale_factor\t"), std::string::npos);
  EXPECT_NE(listing.find("relative to the character classifier \n"), std::string::npos);
}

TEST_F(WordrecTest, EditupWithoutDataKeepsTheNameAndSavesTheSplitLimit) {
  wordrec_.image_file = "page";
  // Set before start-up because program_editup copies the limit into pass2_chop_ok_split. With 120
  // in place of the default 100, the copy can be told from a constant.
  wordrec_.chop_ok_split.set_value(120.0);
  SetUpRecogniser(false);
  EXPECT_EQ(wordrec_.image_file, "page");
  EXPECT_EQ(wordrec_.pass2_chop_ok_split, 120.0f);
  EXPECT_EQ(wordrec_.getDict().NumDawgs(), 0);

  // The fixture started the recogniser with an empty name, which left "page" alone; a name that is
  // not empty replaces it. This also starts the same recogniser a second time with no end_recog in
  // between.
  ASSERT_TRUE(wordrec_.program_editup("scan", nullptr, nullptr));
  EXPECT_EQ(wordrec_.image_file, "scan");
}

// Start-up saves the default split limit of 100, then the test sets 55. Pass 1 overwrites that
// with 70, and pass 2 brings back the saved 100, not the 55. The model counts its passes from
// zero, and learning is on in the first pass and off in the second.
TEST_F(WordrecTest, PassesSelectSplitLimitWeightsPassAndStopper) {
  SetUpRecogniser(false);
  ParamsModel &model = wordrec_.language_model_->params_model;
  // A value set after loading lasts only until the next pass set-up.
  wordrec_.chop_ok_split.set_value(55.0);
  wordrec_.set_pass1();
  EXPECT_EQ(wordrec_.chop_ok_split, 70.0);
  EXPECT_EQ(model.current_pass(), 0);
  EXPECT_TRUE(wordrec_.LearningEnabled);
  wordrec_.set_pass2();
  EXPECT_EQ(wordrec_.chop_ok_split, 100.0);
  EXPECT_EQ(model.current_pass(), 1);
  EXPECT_FALSE(wordrec_.LearningEnabled);
}

TEST_F(WordrecTest, EditupLoadsTheDictionaryAndEndRecogReleasesIt) {
  SetUpRecogniser(true);
  // The fixture's container holds three automata: punctuation, words and numbers.
  EXPECT_GE(wordrec_.getDict().NumDawgs(), 3);
  EXPECT_TRUE(wordrec_.AdaptiveStateReady());
  // TearDown calls end_recog again after this test, so releasing must leave the recogniser in a
  // state that can take a second call.
  EXPECT_EQ(wordrec_.end_recog(), 0);
  EXPECT_EQ(wordrec_.getDict().NumDawgs(), 0);
  EXPECT_FALSE(wordrec_.AdaptiveStateReady());
}

TEST_F(WordrecTest, EditupPassesOnAClassifierFailure) {
  // Set up by hand because SetUpRecogniser asserts that start-up succeeds, and here it must fail.
  FillCharset(&wordrec_.unicharset);
  wordrec_.data_path_prefix = "/nowhere/tst.";
  MakeWordrecContainer(wordrec_.unicharset, &mgr_);
  testing::internal::CaptureStderr();
  // Passing the manager as the second argument too is what makes the classifier look for its own
  // data; the fixture passes null there. The container has just the dictionary parts, so the load
  // fails with a message naming the missing component. The result is kept in a variable so that
  // the capture ends before anything is checked.
  bool ok = wordrec_.program_editup("", &mgr_, &mgr_);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_NE(err.find("ZORVDATA_INTTEMP"), std::string::npos);
  // Nothing more is loaded after the failure.
  EXPECT_EQ(wordrec_.getDict().NumDawgs(), 0);
}

TEST_F(WordrecTest, DictWordNeverAcceptsNumbers) {
  SetUpRecogniser(true);
  const UNICHARSET &set = wordrec_.unicharset;
  // "cat" is in the fixture's word list and "dog" is not, so the first gives the dictionary's
  // permuter and the second gives 0.
  EXPECT_EQ(wordrec_.dict_word(WERD_CHOICE("cat", set)), PERM_SYSTEM_DICT);
  EXPECT_EQ(wordrec_.dict_word(WERD_CHOICE("dog", set)), 0);
  // The number automaton knows "7", but the check asks without numbers.
  ASSERT_EQ(wordrec_.getDict().valid_word(WERD_CHOICE("7", set), true), PERM_NUMBER);
  EXPECT_EQ(wordrec_.dict_word(WERD_CHOICE("7", set)), 0);
}

TEST_F(WordrecTest, LanguageModelUsesTheClassifiersOwnTableAndDictionary) {
  SetUpRecogniser(false);
  const LanguageModel &model = *wordrec_.language_model_;
  // Addresses are compared, not contents: the model has to work on the classifier's own objects,
  // so that a dictionary loaded later is the one it consults.
  EXPECT_EQ(model.fontinfo_table_, &wordrec_.get_fontinfo_table());
  EXPECT_EQ(model.dict, &wordrec_.getDict());
  EXPECT_FALSE(model.AcceptableChoiceFound());
  EXPECT_EQ(model.dawg_args.active_positions, nullptr);
  // The list of updated positions exists from the start and is empty, while the active positions
  // stay null until they are pointed at something. Asserted, because the next line dereferences
  // it.
  ASSERT_NE(model.dawg_args.updated_positions, nullptr);
  EXPECT_TRUE(model.dawg_args.updated_positions->empty());
  EXPECT_EQ(model.dawg_args.permuter, PERM_NONE);
  EXPECT_FALSE(model.params_model.Initialized());
  EXPECT_EQ(wordrec_.previous_word_choice, nullptr);
}

// InitForWord's n-gram context, by previous word and settings.
TEST_F(WordrecTest, InitForWordSetsTheNgramContext) {
  // The dictionary is loaded here because the checks below expect the lists of starting automata
  // to be filled.
  SetUpRecogniser(true);
  UNICHARSET &set = wordrec_.unicharset;
  // Inserted into the character set so that a previous word can be built from it in the last case.
  set.unichar_insert("\xc3\xa9"); // a two-byte letter
  LanguageModel &model = *wordrec_.language_model_;

  // The model off: the context is neither made nor touched.
  model.prev_word_context = "kept";
  // A marker that InitForWord would overwrite if it built a context while the n-gram model is off.
  // The pitch flag, the width ratio, the scale and the starting automata are set even so.
  model.prev_word_context_length = 4;
  WERD_CHOICE cat("cat", set);
  model.InitForWord(&cat, true, 2.0f, -13.3f);
  EXPECT_EQ(model.prev_word_context, "kept");
  EXPECT_EQ(model.prev_word_context_length, 4);
  EXPECT_TRUE(model.fixed_pitch);
  EXPECT_EQ(model.max_char_wh_ratio, 2.0f);
  EXPECT_EQ(model.rating_cert_scale, -13.3f);
  EXPECT_FALSE(model.word_start_dawgs.empty());
  EXPECT_FALSE(model.compound_restart_dawgs.empty());

  model.language_model_ngram_on.set_value(true);
  struct Case {
    const char *previous; // null: no previous word
    bool space_delimited;
    const char *context;
    int length;
  };
  // A missing or empty previous word still gives one blank when words are delimited by spaces.
  // "cat" gives "cat " of length 4, or "cat" of length 3 without the delimiter. The length counts
  // characters and not bytes: the two-byte letter and its blank take three bytes but count as 2.
  const Case cases[] = {
      {nullptr, true, " ", 1},
      {"", true, " ", 1},
      {"cat", true, "cat ", 4},
      {"cat", false, "cat", 3},
      {"\xc3\xa9", true, "\xc3\xa9 ", 2},
  };
  for (const Case &c : cases) {
    model.language_model_ngram_space_delimited_language.set_value(c.space_delimited);
    WERD_CHOICE previous(&set);
    if (c.previous != nullptr) {
      previous = WERD_CHOICE(c.previous, set);
    }
    // Set to true in each round, so that the check at the end of the loop proves InitForWord
    // cleared it and did not just find it false.
    model.acceptable_choice_found = true;
    // The row with no text passes a null pointer, while the empty text passes a real word of no
    // characters; both must lead to the same context.
    model.InitForWord(c.previous != nullptr ? &previous : nullptr, false, 2.0f, -13.3f);
    EXPECT_EQ(model.prev_word_context, c.context) << (c.previous ? c.previous : "(none)");
    EXPECT_EQ(model.prev_word_context_length, c.length);
    EXPECT_FALSE(model.AcceptableChoiceFound());
  }
}

} // namespace
} // namespace zorvangel
