/*
 * Checks the engine class from the outside: the parameters it registers, the page state it holds,
 * and how a primary engine works with its sub-language engines. The parameter tests build bare
 * engines and compare names, defaults, help texts and flags through the registry that params()
 * returns. The class test fills an engine with images and settings, then calls Clear to see what
 * goes and what stays. The remaining tests share a fixture that writes two tiny languages to a
 * temporary directory and loads both, so that calls on the primary engine can be observed in the
 * other one.
 */
#include "zorvangelclass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>

#include "dict.h"
#include "engine_test_util.h"
#include "lstmrecognizer.h"
#include "ocrblock.h"

namespace zorvangel {
namespace {

using ::testing::ElementsAre;

// Collects the names from index from to the end, in registration order, and gives an empty list
// when from is at or past the end. The names are copied into strings, so they outlive the engine
// they came from.
template <class P>
std::vector<std::string> Names(const std::vector<P *> &params, size_t from) {
  std::vector<std::string> names;
  for (size_t i = from; i < params.size(); ++i) {
    names.push_back(params[i]->name_str());
  }
  return names;
}

// The engine's own parameters of one kind: after those of its bases and
// before those of its text orderer, which registers in the same registry.
template <class P>
std::vector<std::string> OwnNames(const std::vector<P *> ParamsVectors::*kind) {
  // The registry has no mark for who added a parameter, so the engine's share is found by
  // counting. A bare Wordrec tells how many entries come first. An orderer registers in holder, so
  // holder's surplus over bare is the number of entries that come last.
  Wordrec bases;
  CCStruct bare;
  CCStruct holder;
  Textord orderer(&holder);
  Zorvangel engine;
  const std::vector<P *> &all = engine.params()->*kind;
  const size_t from = (bases.params()->*kind).size();
  const size_t after = (holder.params()->*kind).size() - (bare.params()->*kind).size();
  std::vector<std::string> names = Names(all, from);
  // Cuts the orderer's entries off the end. The sizes are unsigned, so this relies on the orderer
  // adding no more entries than were collected.
  names.resize(names.size() - after);
  return names;
}

TEST(EngineParametersTest, EngineAddsItsOwnTwoHundredAndFourInOrder) {
  const std::vector<std::string> bools = OwnNames(&ParamsVectors::bool_params);
  const std::vector<std::string> ints = OwnNames(&ParamsVectors::int_params);
  const std::vector<std::string> doubles = OwnNames(&ParamsVectors::double_params);
  const std::vector<std::string> strings = OwnNames(&ParamsVectors::string_params);
  // The sizes are asserted, not just expected, because the checks below index into the lists and
  // call front and back, which need entries to be there. The four counts make up the total: 93 +
  // 44 + 50 + 17 = 204.
  ASSERT_EQ(bools.size(), 93u);
  ASSERT_EQ(ints.size(), 44u);
  ASSERT_EQ(doubles.size(), 50u);
  ASSERT_EQ(strings.size(), 17u);
  // First and last of each kind, and one in the middle, in registration
  // order.
  EXPECT_EQ(bools.front(), "zorvedit_resegment_from_boxes");
  EXPECT_EQ(bools[60], "zorvedit_create_tsv");
  EXPECT_EQ(bools.back(), "pageseg_apply_music_mask");
  EXPECT_EQ(ints.front(), "zorvedit_pageseg_mode");
  EXPECT_EQ(ints[2], "zorvedit_ocr_engine_mode");
  EXPECT_EQ(ints.back(), "lstm_choice_iterations");
  EXPECT_EQ(doubles.front(), "invert_threshold");
  EXPECT_EQ(doubles.back(), "lstm_rating_coefficient");
  EXPECT_EQ(strings.front(), "zorvedit_char_blacklist");
  EXPECT_EQ(strings.back(), "page_separator");
  // Every name once.
  std::set<std::string> unique;
  // All four kinds go into one set, so a name used twice shows up even when the two parameters are
  // of different types. One repeated name would leave 203.
  for (const auto *list : {&bools, &ints, &doubles, &strings}) {
    unique.insert(list->begin(), list->end());
  }
  EXPECT_EQ(unique.size(), 204u);
}

TEST(EngineParametersTest, DefaultsHelpTextsAndFlags) {
  Zorvangel engine;
  // The casts read the stored value out of the parameter object. Mode 6 is a single block in the
  // list of the help text checked further down.
  EXPECT_EQ(static_cast<int>(engine.zorvedit_pageseg_mode), 6);
  EXPECT_EQ(static_cast<int>(engine.zorvedit_ocr_engine_mode), 3);
  EXPECT_EQ(static_cast<int>(engine.zorvedit_page_number), -1);
  EXPECT_EQ(static_cast<int>(engine.zorvedit_zorv_adaption_mode), 39);
  // Exact comparison of doubles is fine here, since the defaults are stored as written and no
  // arithmetic touches them.
  EXPECT_EQ(static_cast<double>(engine.test_pt_x), 99999.99);
  EXPECT_EQ(static_cast<double>(engine.suspect_accept_rating), -999.9);
  EXPECT_EQ(static_cast<double>(engine.invert_threshold), 0.7);
  EXPECT_TRUE(engine.zorvedit_do_invert);
  EXPECT_TRUE(engine.page_xml_polygon);
  EXPECT_FALSE(engine.zorvedit_create_txt);
  EXPECT_EQ(engine.page_separator.value(), "\f");
  EXPECT_EQ(engine.chs_leading_punct.value(), "('`\"");
  EXPECT_EQ(engine.chs_trailing_punct2.value(), ")'`\"");
  EXPECT_EQ(engine.outlines_odd.value(), "%| ");
  EXPECT_EQ(engine.outlines_2.value(), "ij!?%\":;");
  EXPECT_EQ(engine.conflict_set_I_l_1.value(), "Il1[]");
  EXPECT_EQ(engine.unrecognised_char.value(), "|");
  EXPECT_STREQ(engine.zorvedit_pageseg_mode.info_str(),
               "Page seg mode: 0=osd only, 1=auto+osd, 2=auto_only, 3=auto, 4=column, "
               "5=block_vert, 6=block, 7=line, 8=word, 9=word_circle, 10=char,11=sparse_text, "
               "12=sparse_text+osd, 13=raw_line (Values from PageSegMode enum in "
               "zorvangel/publictypes)");
  EXPECT_STREQ(engine.superscript_bettered_certainty.info_str(),
               "What reduction in badness do we think sufficient to choose a superscript over "
               "what we'd thought.  For example, a value of 0.6 means we want to reduce badness "
               "of certainty by at least 40%");
  EXPECT_STREQ(engine.zorvedit_create_hocr.info_str(), "Write .html hOCR output file");

  // Init-only: exactly two. Debug: exactly the twenty whose names say so.
  std::vector<std::string> init_only;
  std::vector<std::string> debug;
  // The registry also lists parameters of the bases and the text orderer, and some of those may
  // carry the same flags. Names not in own are skipped so that the two lists speak for the engine
  // alone.
  auto visit = [&](const auto &list, const std::vector<std::string> &own) {
    for (const auto *param : list) {
      if (std::find(own.begin(), own.end(), param->name_str()) == own.end()) {
        continue;
      }
      if (param->is_init()) {
        init_only.push_back(param->name_str());
      }
      if (param->is_debug()) {
        debug.push_back(param->name_str());
      }
    }
  };
  // The order of these four calls matters: ElementsAre compares positions, so the expected names
  // run through bools, ints, doubles and strings, each in registration order.
  visit(engine.params()->bool_params, OwnNames(&ParamsVectors::bool_params));
  visit(engine.params()->int_params, OwnNames(&ParamsVectors::int_params));
  visit(engine.params()->double_params, OwnNames(&ParamsVectors::double_params));
  visit(engine.params()->string_params, OwnNames(&ParamsVectors::string_params));
  EXPECT_THAT(init_only, ElementsAre("zorvedit_init_config_only", "zorvedit_ocr_engine_mode"));
  EXPECT_THAT(
      debug,
      ElementsAre("thresholding_debug", "zorvedit_adaption_debug", "zorvedit_display_outwords",
                  "zorvedit_timing_debug", "zorvedit_debug_fonts", "zorvedit_debug_block_rejection",
                  "zorvedit_debug_doc_rejection", "zorvedit_debug_quality_metrics",
                  "zorvedit_rejection_debug", "interactive_display_mode", "bidi_debug",
                  "applybox_debug", "zorvedit_bigram_debug", "debug_noise_removal",
                  "debug_x_ht_level", "multilang_debug_level", "paragraph_debug_level",
                  "crunch_debug", "debug_fix_space_level", "superscript_debug"));
}

// The help texts that --print-parameters lists beside each name.
TEST(EngineParametersTest, HelpTextsOfTheListing) {
  Zorvangel engine;
  const ParamsVectors &own = *engine.params();
  // Looks a name up in all four typed lists through the common Param base. The text starts as a
  // marker that matches no row, so a parameter that is not registered fails its row with a
  // readable message instead of a null pointer.
  auto help = [&own](const char *name) {
    std::string text = "(not registered)";
    auto look = [&](const auto &list) {
      for (const Param *param : list) {
        if (strcmp(param->name_str(), name) == 0) {
          text = param->info_str();
        }
      }
    };
    look(own.bool_params);
    look(own.int_params);
    look(own.double_params);
    look(own.string_params);
    return text;
  };
  const std::pair<const char *, const char *> rows[] = {
      {"bidi_debug", "Debug level for BiDi"},
      {"bland_unrej", "unrej potential with no checks"},
      {"chs_trailing_punct1", "1st Trailing punctuation"},
      {"chs_trailing_punct2", "2nd Trailing punctuation"},
      {"debug_fix_space_level", "Contextual fixspace debug"},
      {"enable_noise_removal",
       "Remove and conditionally reassign small outlines when they confuse layout analysis, "
       "determining diacritics vs noise"},
      {"fixsp_done_mode", "What constitutes done for spacing"},
      {"fixsp_non_noise_limit", "How many non-noise blbs either side?"},
      {"fixsp_small_outlines_size", "Small if lt xht x this"},
      {"numeric_punctuation", "Punct. chs expected WITHIN numbers"},
      {"outlines_2", "Non standard number of outlines"},
      {"outlines_odd", "Non standard number of outlines"},
      {"pageseg_apply_music_mask", "Detect music staff and remove intersecting components"},
      {"poly_allow_detailed_fx", "Allow feature extractors to see the original outline"},
      {"quality_blob_pc", "good_quality_doc gte good blobs limit"},
      {"quality_char_pc", "good_quality_doc gte good char limit"},
      {"quality_min_initial_alphas_reqd", "alphas in a good word"},
      {"quality_outline_pc", "good_quality_doc lte outline error limit"},
      {"quality_rej_pc", "good_quality_doc lte rejection limit"},
      {"quality_rowrej_pc", "good_quality_doc gte good char limit"},
      {"test_pt", "Test for point"},
      {"textord_tabfind_aligned_gap_fraction",
       "Fraction of height used as a minimum gap for aligned blobs."},
      {"textord_tabfind_force_vertical_text", "Force using vertical text page mode"},
      {"textord_tabfind_show_vlines", "Debug line finding"},
      {"textord_tabfind_vertical_text", "Enable vertical detection"},
      {"textord_tabfind_vertical_text_ratio",
       "Fraction of textlines deemed vertical to use vertical page mode"},
      {"zorvedit_bigram_debug", "Amount of debug output for bigram correction."},
      {"zorvedit_debug_block_rejection", "Block and Row stats"},
      {"zorvedit_debug_doc_rejection", "Page stats"},
      {"zorvedit_debug_fonts", "Output font info per char"},
      {"zorvedit_debug_quality_metrics", "Output data to debug file"},
      {"zorvedit_dont_blkrej_good_wds", "Use word segmentation quality metric"},
      {"zorvedit_dont_rowrej_good_wds", "Use word segmentation quality metric"},
      {"zorvedit_enable_bigram_correction",
       "Enable correction based on the word bigram dictionary."},
      {"zorvedit_enable_dict_correction", "Enable single word correction based on the dictionary."},
      {"zorvedit_enable_doc_dict", "Add words to the document dictionary"},
      {"zorvedit_font_id", "Font ID to use or zero"},
      {"zorvedit_good_doc_still_rowrej_wd", "rej good doc wd if more than this fraction rejected"},
      {"zorvedit_good_quality_unrej", "Reduce rejection on good docs"},
      {"zorvedit_prefer_joined_punct", "Reward punctuation joins"},
      {"zorvedit_preserve_blk_rej_perfect_wds",
       "Only rej partially rejected words in block rejection"},
      {"zorvedit_preserve_min_wd_len", "Only preserve wds longer than this"},
      {"zorvedit_preserve_row_rej_perfect_wds",
       "Only rej partially rejected words in row rejection"},
      {"zorvedit_reject_bad_qual_wds", "Reject all bad quality wds"},
      {"zorvedit_reject_block_percent", "%rej allowed before rej whole block"},
      {"zorvedit_reject_doc_percent", "%rej allowed before rej whole doc"},
      {"zorvedit_reject_row_percent", "%rej allowed before rej whole row"},
      {"zorvedit_row_rej_good_docs", "Apply row rejection to good docs"},
      {"zorvedit_test_adaption", "Test adaption criteria"},
      {"zorvedit_unrej_any_wd", "Don't bother with word plausibility"},
      {"zorvedit_use_reject_spaces", "Reject spaces?"},
      {"zorvedit_whole_wd_rej_row_percent",
       "Number of row rejects in whole word rejects which prevents whole row rejection"},
      {"zorvedit_zorv_adaption_mode", "Adaptation decision algorithm for zorv"},
  };
  // The name is added to the message because the two texts alone would not always tell which row
  // failed: outlines_2 and outlines_odd, for example, share one help text.
  for (const auto &[name, text] : rows) {
    EXPECT_EQ(help(name), text) << name;
  }
}

TEST(EngineParametersTest, SettingByNameHonoursTheFlagsAndEachEngineIsItsOwn) {
  Zorvangel engine;
  Zorvangel other;
  // As the API's SetVariable does: init-only ones are skipped.
  EXPECT_TRUE(
      ParamUtils::SetParam("zorvedit_ocr_engine_mode", "1", SPC_NON_INIT_ONLY, engine.params()));
  EXPECT_TRUE(
      ParamUtils::SetParam("zorvedit_init_config_only", "1", SPC_NON_INIT_ONLY, engine.params()));
  // The mode is still 3 although the call returned true. The result therefore does not tell
  // whether a value was changed, and a caller that needs to know must read the value back.
  EXPECT_EQ(static_cast<int>(engine.zorvedit_ocr_engine_mode), 3);
  EXPECT_FALSE(engine.zorvedit_init_config_only);
  // Without a constraint the same name and value do take effect, so it was the init-only flag that
  // held the change back above.
  EXPECT_TRUE(ParamUtils::SetParam("zorvedit_ocr_engine_mode", "1", SPC_NONE, engine.params()));
  EXPECT_EQ(static_cast<int>(engine.zorvedit_ocr_engine_mode), 1);
  // As SetDebugVariable does.
  ParamUtils::SetParam("thresholding_debug", "1", SPC_DEBUG_ONLY, engine.params());
  // This parameter does not carry the debug flag, so under the debug-only constraint its value has
  // to stay 0, while thresholding_debug just above is switched on.
  ParamUtils::SetParam("thresholding_method", "2", SPC_DEBUG_ONLY, engine.params());
  EXPECT_TRUE(engine.thresholding_debug);
  EXPECT_EQ(static_cast<int>(engine.thresholding_method), 0);
  // An empty text is a value.
  ParamUtils::SetParam("page_separator", "", SPC_NONE, engine.params());
  EXPECT_EQ(engine.page_separator.value(), "");
  ParamUtils::SetParam("zorvedit_char_whitelist", "abc", SPC_NONE, engine.params());
  EXPECT_EQ(engine.zorvedit_char_whitelist.value(), "abc");
  // Registries belong to one engine each. The second engine keeps its empty whitelist and its form
  // feed separator after both were changed in the first.
  EXPECT_EQ(other.zorvedit_char_whitelist.value(), "");
  EXPECT_EQ(other.page_separator.value(), "\f");
}

TEST(EngineParametersTest, ValuesReadByNameAsText) {
  Zorvangel engine;
  std::string value;
  EXPECT_TRUE(ParamUtils::GetParamAsString("zorvedit_pageseg_mode", engine.params(), &value));
  EXPECT_EQ(value, "6");
  // A double with a whole value is printed without a decimal part, so the text is "5" and not
  // "5.0".
  EXPECT_TRUE(ParamUtils::GetParamAsString("lstm_rating_coefficient", engine.params(), &value));
  EXPECT_EQ(value, "5");
  EXPECT_TRUE(ParamUtils::GetParamAsString("file_type", engine.params(), &value));
  EXPECT_EQ(value, ".tif");
}

// Fresh engine state, and what Clear drops and keeps.
TEST(EngineClassTest, MembersStartEmptyAndClearDropsThePageState) {
  // Declared before the engine, so the directory is removed only after the engine has been
  // destroyed.
  ScopedTempDir dir("zorv_clear");
  Zorvangel engine;
  EXPECT_EQ(engine.most_recently_used(), &engine);
  // The vector (1, 0) is the cosine and sine of a zero angle, so a fresh engine rotates nothing,
  // neither for deskewing nor back.
  EXPECT_EQ(engine.deskew().x(), 1.0f);
  EXPECT_EQ(engine.deskew().y(), 0.0f);
  EXPECT_EQ(engine.reskew().x(), 1.0f);
  EXPECT_EQ(engine.scaled_factor(), -1);
  EXPECT_EQ(engine.source_resolution(), 0);
  EXPECT_EQ(engine.pix_binary(), nullptr);
  EXPECT_EQ(engine.equation_detect(), nullptr);
  const PageQualityStats &stats = engine.stats();
  EXPECT_EQ(stats.page_word_count, 0);
  EXPECT_FALSE(stats.reject_mark_written);
  EXPECT_TRUE(stats.after_newline);
  EXPECT_FALSE(stats.after_reject_mark);
  EXPECT_TRUE(stats.empty_block_pending);

  // The directory and base name given here decide where the debug pages go: the base "page" leads
  // to the file page_debug.pdf looked for below.
  engine.main_setup(dir.str(), dir.Path("page"));
  Image original = pixCreate(10, 10, 8);
  engine.set_pix_original(original);
  *engine.pix_binary_address() = pixCreate(10, 10, 1);
  engine.set_pix_grey(pixCreate(10, 10, 8));
  engine.set_pix_thresholds(pixCreate(10, 10, 8));
  // This and the following values differ from the defaults checked above. Otherwise a reset by
  // Clear could not be told from a value that was never changed.
  engine.set_deskew(FCOORD(0.5f, 0.5f));
  engine.set_gradient(0.25f);
  engine.set_source_resolution(300);
  engine.stats().page_word_count = 5;

  const std::string pdf = dir.Path("page_debug.pdf");
  engine.Clear();
  // Nothing collected, nothing written.
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // Clear drops what was derived from the page, namely the binary, grey and threshold images, the
  // deskew and the gradient. The original image, the source resolution and the word count stay, so
  // a caller who starts a new page has to replace those itself.
  EXPECT_EQ(engine.pix_original(), original);
  EXPECT_EQ(engine.pix_binary(), nullptr);
  EXPECT_EQ(engine.pix_grey(), nullptr);
  EXPECT_EQ(engine.pix_thresholds(), nullptr);
  EXPECT_EQ(engine.scaled_color(), nullptr);
  EXPECT_EQ(engine.deskew().x(), 1.0f);
  EXPECT_EQ(engine.gradient(), 0.0f);
  EXPECT_EQ(engine.source_resolution(), 300);
  EXPECT_EQ(engine.stats().page_word_count, 5);

  Image shown = pixCreate(20, 20, 1);
  engine.pixa_debug().AddPix(shown, "first");
  // The test gives up its handle before Clear runs, so the debug page has to be written from what
  // the engine holds.
  shown.destroy();
  engine.Clear();
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(engine.pixa_debug().size(), 0);
  // Removing the file makes the last check count: the collection was emptied by the previous
  // Clear, so another one must not write the file again.
  std::filesystem::remove(pdf);
  engine.Clear();
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

class EngineWithLanguagesTest : public ::testing::Test {
 protected:
  // The first language named in "tiny+tin2" becomes the primary engine and the second its only
  // sub-language. They differ in that only the first is given words. A failed assertion here keeps
  // the test body from running, so sub_ is never null in a test.
  void SetUp() override {
    TinyLanguageOptions with_words;
    with_words.words = {"abc", "bee"};
    ASSERT_FALSE(WriteTinyLanguage(dir_.str(), "tiny", with_words).empty());
    ASSERT_FALSE(WritePlainTinyLanguage(dir_.str(), "tin2").empty());
    InitRun run = InitEngine(&engine_, dir_.str(), "tiny+tin2");
    ASSERT_EQ(run.result, 0) << run.err;
    ASSERT_EQ(engine_.sub_langs().size(), 1u);
    sub_ = engine_.sub_langs()[0].get();
  }

  // The members are destroyed in reverse order, so the engine goes before its data directory. The
  // pointer sub_ owns nothing and is valid for as long as engine_ keeps its list of sub-languages.
  ScopedTempDir dir_{"zorv_langs"};
  Zorvangel engine_;
  Zorvangel *sub_ = nullptr;
};

TEST_F(EngineWithLanguagesTest, DictionaryFollowsTheEngineMode) {
  ASSERT_NE(engine_.lstm_recognizer()->GetDictionary(), nullptr);
  // No legacy automata, an LSTM engine somewhere: the recogniser's.
  EXPECT_EQ(&engine_.getDict(), engine_.lstm_recognizer()->GetDictionary());
  // Setting the primary engine alone to legacy is not enough, because the sub-language still runs
  // in a mode with a recogniser and one such engine decides for all.
  engine_.zorvedit_ocr_engine_mode.set_value(kOemLegacyOnly);
  EXPECT_EQ(&engine_.getDict(), engine_.lstm_recognizer()->GetDictionary());
  sub_->zorvedit_ocr_engine_mode.set_value(kOemLegacyOnly);
  // Now no engine uses a recogniser, so the primary falls back to the dictionary of its Classify
  // base.
  EXPECT_EQ(&engine_.getDict(), &engine_.Classify::getDict());
  // Without a recogniser's dictionary the legacy one, whatever the mode.
  EXPECT_EQ(&sub_->getDict(), &sub_->Classify::getDict());
}

TEST_F(EngineWithLanguagesTest, PrimaryListsHoldForEveryCharacterSet) {
  engine_.zorvedit_char_whitelist.set_value("ab");
  engine_.zorvedit_char_blacklist.set_value("b");
  engine_.zorvedit_char_unblacklist.set_value("");
  // The sub-language gets a list that contradicts the primary one. It must have no effect, which
  // the check on "e" below confirms, even for the sub-language's own sets.
  sub_->zorvedit_char_whitelist.set_value("e");
  // The lists are plain parameters until this call carries them into the character sets, so it has
  // to be repeated after every change to them.
  engine_.SetBlackAndWhitelist();
  const std::vector<const UNICHARSET *> sets = {
      &engine_.unicharset, &engine_.lstm_recognizer()->GetUnicharset(), &sub_->unicharset,
      &sub_->lstm_recognizer()->GetUnicharset()};
  // With whitelist "ab" and blacklist "b", "a" is enabled, "b" is disabled because the blacklist
  // wins over the whitelist, and "e" is disabled because it is not whitelisted. Each engine has
  // two sets, its own and the recogniser's, and all four must agree.
  for (const UNICHARSET *set : sets) {
    EXPECT_TRUE(set->get_enabled(set->unichar_to_id("a")));
    EXPECT_FALSE(set->get_enabled(set->unichar_to_id("b")));
    EXPECT_FALSE(set->get_enabled(set->unichar_to_id("e")));
  }
  engine_.zorvedit_char_whitelist.set_value("");
  engine_.zorvedit_char_blacklist.set_value("");
  engine_.SetBlackAndWhitelist();
  // An empty whitelist means no restriction, not that nothing is allowed, so "b" is enabled again
  // once both lists are empty.
  EXPECT_TRUE(sub_->unicharset.get_enabled(sub_->unicharset.unichar_to_id("b")));
}

TEST_F(EngineWithLanguagesTest, OriginalImageReachesEverySubLanguage) {
  Image page = pixCreate(8, 8, 8);
  engine_.set_pix_original(page);
  EXPECT_EQ(engine_.pix_original(), page);
  // The same image is expected here, not one with equal pixels, hence the comparison of handles.
  EXPECT_EQ(sub_->pix_original(), page);
  // Each engine holds its own reference.
  EXPECT_EQ(pixGetRefcount(page), 2);
  // The count of 2 is made up by the two engines, so the primary took over the test's own
  // reference. Setting null releases both, and that is why the test neither uses nor destroys page
  // afterwards.
  engine_.set_pix_original(nullptr);
  EXPECT_EQ(sub_->pix_original(), nullptr);
}

TEST_F(EngineWithLanguagesTest, HeadlineSplittingKeepsTheUnsplitImageForRecognition) {
  Image page = pixCreate(40, 20, 1);
  pixSetPixel(page, 5, 5, 1);
  BLOCK_LIST blocks;
  struct Case {
    int pageseg, ocr;
    bool pageseg_split;
  };
  // Strategies outside 0 to 2 count as 0.
  const Case cases[] = {{0, 0, false}, {1, 0, true}, {7, -3, false}, {0, 2, false}};
  for (const Case &c : cases) {
    *engine_.pix_binary_address() = page.clone();
    // The strategies are set on the sub-language only, yet they decide about the primary engine's
    // image: a request from one language is enough to split the page for all.
    sub_->pageseg_devanagari_split_strategy.set_value(c.pageseg);
    sub_->ocr_devanagari_split_strategy.set_value(c.ocr);
    engine_.PrepareForPageseg();
    // A split shows as a different image handle. Strategy 1 gives one, while 7 is out of range,
    // counts as 0 and leaves the handle as it was.
    EXPECT_EQ(engine_.pix_binary() != page, c.pageseg_split) << c.pageseg;
    // The sub-language engine has the image from before any split.
    EXPECT_EQ(sub_->pix_binary(), page);
    // Must follow PrepareForPageseg, as it ends the splitting begun there. Whatever layout
    // analysis worked on, the binary image is the unsplit page again, and the splitter no longer
    // holds an original.
    engine_.PrepareForZorvOCR(&blocks, nullptr, nullptr);
    EXPECT_EQ(engine_.pix_binary(), page) << c.pageseg;
    EXPECT_EQ(engine_.splitter().orig_pix(), nullptr);
    // Releases the binary image in both engines, so that the next round starts from a new clone
    // and no reference is carried over.
    engine_.Clear();
    EXPECT_EQ(sub_->pix_binary(), nullptr);
  }
  // Every round handed the engine a clone. A count of 1 shows that all of those references, and
  // the ones passed on to the sub-language, were given back and that only the test's own is left
  // to destroy.
  EXPECT_EQ(pixGetRefcount(page), 1);
  page.destroy();
}

TEST_F(EngineWithLanguagesTest, ResetsReachEverySubLanguage) {
  // Tries exist only where a dictionary was loaded; the resets must not
  // stumble over engines without them.
  engine_.ResetDocumentDictionary();
  engine_.ResetAdaptiveClassifier();
  // The resets are called on the primary engine alone, so the failure count is read from the
  // sub-language. For the dictionaries there is no value to compare, and the test only requires
  // that the call returns.
  EXPECT_EQ(sub_->NumAdaptationsFailed, 0);
}

} // namespace
} // namespace zorvangel
