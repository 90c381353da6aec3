// The recogniser's model: where the character set and recoder come from,
// the stored form's round trip, the dictionary, and the label helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dict.h"
#include "imagedata.h"
#include "lstmrecognizer.h"
#include "pageres.h"
#include "parallel.h"
#include "params.h"
#include "scoped_setting.h"
#include "tiny_language.h"
#include "tprintf.h"

namespace zorvangel {
namespace {

// The worst dictionary certainty handed to every decoding call here that produces words, about
// -3.57. The division is done in float and then widened to double.
const double kWorstDictCert = -25.0f / 7;

// Packs the parts into a container in memory and loads a new recogniser from it. The recogniser is
// returned even when the load fails, so a caller has to look at *loaded before using it. An empty
// lang gives a recogniser without a dictionary, even when the parts hold one.
std::unique_ptr<LSTMRecognizer> LoadFrom(const TinyParts &parts, const std::string &lang,
                                         bool *loaded, const std::string &name = "tiny") {
  // The container and the parameters are local, so the recogniser that is returned outlives both
  // of them.
  ZorvdataManager mgr;
  TinyContainer(&mgr, name, parts);
  auto recognizer = std::make_unique<LSTMRecognizer>();
  ParamsVectors params;
  *loaded = recognizer->Load(&params, lang, &mgr);
  return recognizer;
}

// Collects the text of each word's best choice in line order, so that one comparison checks the
// words, their number and their order. Each word must already have a best choice.
std::vector<std::string> Texts(const PointerVector<WERD_RES> &words) {
  std::vector<std::string> texts;
  for (int i = 0; i < words.size(); ++i) {
    texts.push_back(words[i]->best_choice->text_string());
  }
  return texts;
}

TEST(LSTMRecognizerTest, ConstructedEmpty) {
  LSTMRecognizer recognizer("/data/tny.");
  EXPECT_EQ(recognizer.null_char(), 2);
  EXPECT_FALSE(recognizer.UsesRecoder());
  EXPECT_FALSE(recognizer.OutputIsSoftmax());
  EXPECT_EQ(recognizer.GetDictionary(), nullptr);
  // A recogniser that has loaded nothing starts its generator from 1, not from a stored seed.
  EXPECT_EQ(recognizer.generator_state().seed(), 1u);
}

// Saves a built model, loads it back and compares field by field, then saves it again. The stored
// numbers 11, 42, 0.5, -1.25 and 3 all differ, so two fields swapped between writing and reading
// would show.
TEST(LSTMRecognizerTest, ModelRoundTripKeepsEveryField) {
  auto built = TinyRecognizer();
  std::vector<char> model = ModelBytes(*built);
  ASSERT_FALSE(model.empty());
  bool loaded = false;
  auto recognizer = LoadFrom({{ZORV_LSTM, model}}, "", &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(recognizer->GetModelText(), "tiny model");
  EXPECT_EQ(recognizer->model_flags_value(), kRecodeFlag);
  EXPECT_EQ(recognizer->null_char(), 2);
  int32_t stored, seed;
  float f1, f2, f3;
  recognizer->GetStoredFields(&stored, &seed, &f1, &f2, &f3);
  EXPECT_EQ(stored, 11);
  EXPECT_EQ(seed, 42);
  EXPECT_EQ(f1, 0.5f);
  EXPECT_EQ(f2, -1.25f);
  EXPECT_EQ(f3, 3.0f);
  EXPECT_EQ(recognizer->CharacterSet().size(), built->CharacterSet().size());
  // A CTC softmax is not plain per-timestep text.
  EXPECT_FALSE(recognizer->OutputIsSoftmax());
  EXPECT_EQ(recognizer->GetDictionary(), nullptr);
  // Equal bytes on the second save also cover what has no check of its own above, such as the
  // network's weights.
  EXPECT_EQ(ModelBytes(*recognizer), model);
  // Every line starts from the state the seed base gives.
  recognizer->ReseedGenerator();
  // 42 * 0x10000001 is 11274289194, which no longer fits in 32 bits, so the ULL suffixes matter.
  // The state expected below is one generator step past this seed, with the multiplication
  // wrapping modulo 2^64.
  const uint64_t line_seed = 42ULL * 0x10000001ULL;
  EXPECT_EQ(recognizer->generator_state().seed(),
            line_seed * 6364136223846793005ULL + 1442695040888963407ULL);
}

TEST(LSTMRecognizerTest, CharsetsComeFromComponentsOnlyWhenBothArePresent) {
  auto built = TinyRecognizer();
  // A recoder in its own component that differs from pass-through shows
  // where the recoder was read from.
  UnicharCompress shifted;
  std::vector<RecodedCharID> codes;
  // Space stays at code 0 and the other ids are reversed: with n entries id 1 gets n - 1 and id n
  // - 1 gets 1. The codes are still 0 to n - 1 without gaps or duplicates, so this recoder fits
  // the network just as pass-through does.
  for (int u = 0; u < built->CharacterSet().size(); ++u) {
    RecodedCharID code;
    code.SetCode(0, u == 0 ? 0 : built->CharacterSet().size() - u);
    codes.push_back(code);
  }
  shifted.SetupDirect(codes);
  // This container is only shown to the writer. Since it holds both a character set and a recoder,
  // ModelBytes leaves them out of the model, which is why bare_model comes out shorter than
  // full_model.
  ZorvdataManager with_both;
  TinyContainer(&with_both, "both",
                {{ZORV_LSTM_UNICHARSET, CharsetBytes(built->CharacterSet())},
                 {ZORV_LSTM_RECODER, RecoderBytes(shifted)}});
  std::vector<char> bare_model = ModelBytes(*built, &with_both);
  std::vector<char> full_model = ModelBytes(*built);
  EXPECT_LT(bare_model.size(), full_model.size());

  bool loaded = false;
  auto recognizer = LoadFrom({{ZORV_LSTM, bare_model},
                              {ZORV_LSTM_UNICHARSET, CharsetBytes(built->CharacterSet())},
                              {ZORV_LSTM_RECODER, RecoderBytes(shifted)}},
                             "", &loaded);
  ASSERT_TRUE(loaded);
  RecodedCharID code;
  recognizer->GetRecoder().EncodeUnichar(3, &code);
  // Id 3 has the code n - 3 in the component's recoder and 3 in a pass-through one, so this value
  // tells which of the two was read.
  EXPECT_EQ(code(0), built->CharacterSet().size() - 3);

  // With only one of the two components both come from the model.
  recognizer =
      LoadFrom({{ZORV_LSTM, full_model}, {ZORV_LSTM_RECODER, RecoderBytes(shifted)}}, "", &loaded);
  ASSERT_TRUE(loaded);
  recognizer->GetRecoder().EncodeUnichar(3, &code);
  // Code 3 instead of n - 3 shows that the recoder component was ignored and the copy inside the
  // full model was used.
  EXPECT_EQ(code(0), 3);

  // A model written without its character set cannot load on its own.
  ::testing::internal::CaptureStderr();
  recognizer = LoadFrom({{ZORV_LSTM, bare_model}}, "", &loaded);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(loaded);
  // A container with no components at all has no model to read, and that is a failed load too, not
  // an empty recogniser.
  recognizer = LoadFrom({}, "", &loaded);
  EXPECT_FALSE(loaded);
}

// Clears the flags before saving, so the stored model says nothing of a recoder. The load has to
// make up a pass-through one, in which every id is its own code, and from then on the recogniser
// counts as using a recoder.
TEST(LSTMRecognizerTest, ModelWithoutRecodeFlagGetsPassThrough) {
  auto built = TinyRecognizer();
  built->SetModelFields(0, 0, 0, 2, 0.0f, 0.0f, 0.0f);
  bool loaded = false;
  auto recognizer = LoadFrom({{ZORV_LSTM, ModelBytes(*built)}}, "", &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(recognizer->UsesRecoder());
  RecodedCharID code;
  for (int u = 0; u < recognizer->CharacterSet().size(); ++u) {
    recognizer->GetRecoder().EncodeUnichar(u, &code);
    EXPECT_EQ(code(0), u);
  }
  // Written back, the flag and a recoder record are there.
  std::vector<char> rewritten = ModelBytes(*recognizer);
  // The built recogniser still has its flags cleared and writes the short form, so the extra bytes
  // come from what the loaded one adds.
  EXPECT_GT(rewritten.size(), ModelBytes(*built).size());
  auto again = LoadFrom({{ZORV_LSTM, rewritten}}, "", &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(again->model_flags_value(), kRecodeFlag);
}

// Beside a container's own character set and recoder, a model without the
// recode flag is written back without it: with the flag the reload would
// take the container's recoder in place of the pass-through one it had.
TEST(LSTMRecognizerTest, PassThroughModelBesideAContainerRecoderSavesAsItLoaded) {
  auto built = TinyRecognizer();
  const UNICHARSET &set = built->CharacterSet();
  UnicharCompress reversed;
  std::vector<RecodedCharID> codes;
  // The reversed codes differ from pass-through for nearly every id, so taking the container's
  // recoder by mistake would fail the check on code(0) below.
  for (int u = 0; u < set.size(); ++u) {
    RecodedCharID code;
    code.SetCode(0, u == 0 ? 0 : set.size() - u);
    codes.push_back(code);
  }
  reversed.SetupDirect(codes);
  const TinyParts beside = {{ZORV_LSTM_UNICHARSET, CharsetBytes(set)},
                            {ZORV_LSTM_RECODER, RecoderBytes(reversed)}};
  ZorvdataManager mgr;
  TinyContainer(&mgr, "beside", beside);
  built->SetModelFields(0, 0, 0, 2, 0.0f, 0.0f, 0.0f);
  // Saving against a container that holds both components gives a model without its own character
  // set, so it can only be loaded beside them.
  const std::vector<char> model = ModelBytes(*built, &mgr);
  TinyParts parts = beside;
  // The model has to stay the last entry, because parts.back() is replaced below by the model as
  // it was saved again.
  parts.emplace_back(ZORV_LSTM, model);
  auto expect_pass_through = [](LSTMRecognizer &recognizer) {
    EXPECT_TRUE(recognizer.UsesRecoder());
    for (int u = 0; u < recognizer.CharacterSet().size(); ++u) {
      RecodedCharID code;
      recognizer.GetRecoder().EncodeUnichar(u, &code);
      EXPECT_EQ(code(0), u);
    }
  };
  bool loaded = false;
  auto first = LoadFrom(parts, "", &loaded);
  ASSERT_TRUE(loaded);
  expect_pass_through(*first);
  const std::vector<char> saved = ModelBytes(*first, &mgr);
  // The recogniser uses a recoder once loaded, yet the bytes must not gain the flag. If they did,
  // the second load would take the reversed codes.
  EXPECT_EQ(saved, model);
  parts.back().second = saved;
  auto second = LoadFrom(parts, "", &loaded);
  ASSERT_TRUE(loaded);
  expect_pass_through(*second);
  // Saved with its character set, the model carries flag and recoder.
  auto alone = LoadFrom({{ZORV_LSTM, ModelBytes(*second)}}, "", &loaded);
  ASSERT_TRUE(loaded);
  expect_pass_through(*alone);
  EXPECT_EQ(ModelBytes(*alone), ModelBytes(*second));
}

// Each case saves a model with one broken recoder or null and expects the load to fail with a
// message that names the trouble. The saving itself checks nothing, so the bad values reach the
// reader.
TEST(LSTMRecognizerTest, BadRecodersAndNullsFailTheLoad) {
  // The codes replace the recoder of the tiny model and null_char replaces its null. The message
  // is only a part of the expected text, searched for in what the load writes to stderr.
  struct Case {
    const char *name;
    std::vector<RecodedCharID> codes;
    int null_char;
    const char *message;
  };
  // Builds one code from its values in order, so {5, 7} would be a code of length two. The cases
  // below use length one.
  auto code_of = [](std::vector<int> values) {
    RecodedCharID code;
    for (size_t i = 0; i < values.size(); ++i) {
      code.SetCode(static_cast<int>(i), values[i]);
    }
    return code;
  };
  const int n = TinyCharset().size();
  std::vector<RecodedCharID> garbled, too_wide, extra_entry, negative, int_limit;
  // Each table is pass-through except for one id, so a failure can only come from that entry. For
  // example too_wide gives id 3 the code n + 4, while the outputs run from 0 to n - 1.
  for (int u = 0; u < n; ++u) {
    int_limit.push_back(code_of({u == 5 ? 2147483647 : u}));
    garbled.push_back(code_of({u == 0 ? 1 : u}));
    negative.push_back(code_of({u == 4 ? -3 : u}));
    too_wide.push_back(code_of({u == 3 ? n + 4 : u}));
    extra_entry.push_back(code_of({u}));
  }
  // This makes n + 1 entries. The added one repeats code 4, so the range of the codes still fits
  // and only the count is wrong. With null n, one past the last output, the same table is expected
  // to report the null's misfit.
  extra_entry.push_back(code_of({4}));
  Case cases[] = {
      {"garbled space", garbled, 2, "Space was garbled in recoding!!"},
      {"codes past the outputs", too_wide, 2, "does not fit"},
      {"null past the outputs", extra_entry, n, "does not fit"},
      {"entry past the set", extra_entry, 2, "Recoder has"},
      {"negative code", negative, 2, "negative code"},
      // Its range would wrap round to a negative number of outputs.
      {"code at the int limit", int_limit, 2, "has the code 2147483647, above the limit"},
  };
  for (const Case &c : cases) {
    auto built = TinyRecognizer();
    built->MutableRecoder()->SetupDirect(c.codes);
    built->SetModelFields(kRecodeFlag, 0, 0, c.null_char, 0.0f, 0.0f, 0.0f);
    // Starts as true, so a false afterwards must have been written by the load.
    bool loaded = true;
    ::testing::internal::CaptureStderr();
    LoadFrom({{ZORV_LSTM, ModelBytes(*built)}}, "", &loaded);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(loaded) << c.name;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
  }
}

// Decodes the same outputs with and without a dictionary. Both recognisers come from the same
// parts and differ only in the language name, so any change in the text is the dictionary's doing.
TEST(LSTMRecognizerTest, DictionaryLoadsAndChangesTheDecoding) {
  auto built = TinyRecognizer();
  const UNICHARSET &set = built->CharacterSet();
  const int n = set.size();
  const int a = TinyId(set, "a"), b = TinyId(set, "b"), c = TinyId(set, "c"), o = TinyId(set, "o");
  std::vector<char> model = ModelBytes(*built);
  TinyParts parts = {{ZORV_LSTM, model}, {ZORV_LSTM_WORD_DAWG, WordDawgBytes({"cab"}, set, "tny")}};
  bool loaded = false;
  auto with_dict = LoadFrom(parts, "tny", &loaded, "tiny-dict");
  ASSERT_TRUE(loaded);
  ASSERT_NE(with_dict->GetDictionary(), nullptr);
  auto without = LoadFrom(parts, "", &loaded, "tiny-dict");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(without->GetDictionary(), nullptr);

  // "o" is a little more likely than "a", but only "cab" is a word.
  NetworkIO outputs = MakeOutputs({PeakRow(n, 2, {{c, 0.9f}}), PeakRow(n, 2, {}),
                                   PeakRow(n, 2, {{o, 0.5f}, {a, 0.45f}}), PeakRow(n, 2, {}),
                                   PeakRow(n, 2, {{b, 0.9f}}), PeakRow(n, 2, {})});
  PointerVector<WERD_RES> words;
  without->DecodeOutputs(outputs, 1.0f, false, kWorstDictCert, TBOX(0, 0, 6, 6), &words, 0, 0);
  EXPECT_EQ(Texts(words), std::vector<std::string>{"cob"});
  // The words vector is used again on purpose: the single word expected below shows that decoding
  // replaces the earlier result and does not append to it.
  with_dict->DecodeOutputs(outputs, 1.0f, false, kWorstDictCert, TBOX(0, 0, 6, 6), &words, 0, 0);
  ASSERT_EQ(Texts(words), std::vector<std::string>{"cab"});
  // The permuter records that the word was found in the system word list, not just that its
  // letters won.
  EXPECT_EQ(words[0]->best_choice->permuter(), PERM_SYSTEM_DICT);
}

// Sets three parameters on the caller's side and checks which of them reach the recogniser's own
// dictionary. The two user file settings must be copied, while the switch for the system words
// must not.
TEST(LSTMRecognizerTest, DictionaryTakesOnlyTheUserFileParameters) {
  auto built = TinyRecognizer();
  const UNICHARSET &set = built->CharacterSet();
  ZorvdataManager mgr;
  TinyContainer(
      &mgr, "tiny-params",
      {{ZORV_LSTM, ModelBytes(*built)}, {ZORV_LSTM_WORD_DAWG, WordDawgBytes({"cab"}, set, "tny")}});
  // The load is written out here because LoadFrom passes an empty parameter list. The parameters
  // below join this list through their last argument, so it has to be declared before them.
  ParamsVectors params;
  StringParam suffix("my-words", "user_words_suffix", "", false, &params);
  StringParam patterns("/nowhere/patterns", "user_patterns_file", "", false, &params);
  BoolParam no_system(false, "load_system_dawg", "", false, &params);
  LSTMRecognizer recognizer;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(recognizer.Load(&params, "tny", &mgr));
  ::testing::internal::GetCapturedStderr();
  // A missing user file is only reported; the other automata still load.
  Dict *dict = recognizer.GetDictionary();
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->user_words_suffix.value(), "my-words");
  EXPECT_EQ(dict->user_patterns_file.value(), "/nowhere/patterns");
  EXPECT_EQ(dict->user_words_file.value(), "");
  // The caller turned this off, but the recogniser's dictionary keeps its own value and still
  // loads the system words.
  EXPECT_TRUE(dict->load_system_dawg);
}

TEST(LSTMRecognizerTest, MissingDictionaryLeavesTheLoadGood) {
  bool loaded = false;
  std::unique_ptr<LSTMRecognizer> recognizer;
  std::string err;
  {
    // The message looked for below depends on the log level, so the level is set for this block
    // only and put back at its end.
    ScopedSetting quiet(log_level, 0);
    // The model is built before the capture starts, so that stderr holds only what the load
    // writes.
    std::vector<char> model = ModelBytes(*TinyRecognizer());
    ::testing::internal::CaptureStderr();
    recognizer = LoadFrom({{ZORV_LSTM, model}}, "tny", &loaded, "tiny-nodict");
    err = ::testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(loaded);
  EXPECT_EQ(recognizer->GetDictionary(), nullptr);
  EXPECT_NE(err.find("Failed to load any lstm-specific dictionaries for lang tny!!"),
            std::string::npos);
}

TEST(LSTMRecognizerTest, ChoiceModeHandsAlternativesToTheWords) {
  auto recognizer = TinyRecognizer();
  const UNICHARSET &set = recognizer->CharacterSet();
  const int n = set.size();
  const int a = TinyId(set, "a"), b = TinyId(set, "b"), o = TinyId(set, "o");
  NetworkIO outputs = MakeOutputs({PeakRow(n, 2, {{a, 0.6f}, {o, 0.3f}}), PeakRow(n, 2, {}),
                                   PeakRow(n, 2, {{0, 0.9f}}), PeakRow(n, 2, {}),
                                   PeakRow(n, 2, {{b, 0.9f}}), PeakRow(n, 2, {})});
  PointerVector<WERD_RES> words;
  // The last two arguments are 1 and 2 here, where the other tests pass 0 and 0. They turn on the
  // collecting of alternatives for each symbol.
  recognizer->DecodeOutputs(outputs, 1.0f, false, kWorstDictCert, TBOX(0, 0, 6, 6), &words, 1, 2);
  // Label 0 in the third row is the space, so the six rows give two words of one letter each.
  ASSERT_EQ(Texts(words), (std::vector<std::string>{"a", "b"}));
  // The second word counts the space before it.
  EXPECT_EQ(words[0]->ctc_symbol_choices.size(), 1u);
  EXPECT_EQ(words[1]->ctc_symbol_choices.size(), 2u);
  ASSERT_FALSE(words[0]->ctc_symbol_choices[0].empty());
  // Alternatives are ordered by score: "a" has 0.6 in the first row and "o" 0.3.
  EXPECT_STREQ(words[0]->ctc_symbol_choices[0][0].first, "a");
  EXPECT_STREQ(words[0]->ctc_symbol_choices[0][1].first, "o");
  // The timesteps of all words must add up to the six output rows, so that no row is lost between
  // two words or counted in both.
  size_t steps = 0;
  for (int w = 0; w < words.size(); ++w) {
    steps += words[w]->timesteps.size();
    EXPECT_EQ(words[w]->segmented_timesteps.size(),
              static_cast<size_t>(words[w]->lstm_choice_count));
  }
  EXPECT_EQ(steps, 6u);
  RecodeBeamSearch *search = recognizer->GetBeamSearch();
  // After decoding, the search's working lists must be empty, or alternatives of this line could
  // leak into the next one.
  EXPECT_TRUE(search->char_alternatives.empty());
  EXPECT_TRUE(search->char_step_choices.empty());
  EXPECT_TRUE(search->excluded_codes.empty());
}

TEST(LSTMRecognizerTest, LabelsAndTheirText) {
  auto recognizer = TinyRecognizer();
  const UNICHARSET &set = recognizer->CharacterSet();
  const int n = set.size();
  const int a = TinyId(set, "a"), e = TinyId(set, "e");
  NetworkIO outputs =
      MakeOutputs({PeakRow(n, 2, {}), PeakRow(n, 2, {{e, 0.9f}}), PeakRow(n, 2, {{e, 0.9f}}),
                   PeakRow(n, 2, {}), PeakRow(n, 2, {{a, 0.9f}})});
  std::vector<int> labels, xcoords;
  recognizer->LabelsViaSimpleText(outputs, &labels, &xcoords);
  // The simple way drops nulls but does not join repeats, so the two "e" rows give two labels. The
  // xcoords hold the row of each label, 1, 2 and 4, and then the width 5 as the end of the last
  // one, which makes them one longer than the labels.
  EXPECT_EQ(labels, (std::vector<int>{e, e, a}));
  EXPECT_EQ(xcoords, (std::vector<int>{1, 2, 4, 5}));
  recognizer->LabelsViaReEncode(outputs, &labels, &xcoords);
  // Going through the beam search joins the neighbouring "e" rows into one character before it is
  // encoded again.
  EXPECT_EQ(labels, (std::vector<int>{e, a}));
  // Nulls (2) vanish from the text and label 0 becomes a space, so the trailing space is kept.
  EXPECT_EQ(recognizer->DecodeLabels({e, 2, a, 0, 2}), "ea ");
  EXPECT_STREQ(recognizer->DecodeSingleLabel(2), "<null>");
  EXPECT_STREQ(recognizer->DecodeSingleLabel(0), " ");
  EXPECT_STREQ(recognizer->DecodeSingleLabel(a), "a");

  float min_out, mean_out, sd;
  recognizer->OutputStats(outputs, &min_out, &mean_out, &sd);
  // The statistics work in int8 steps: 0.9 * 127 is 114.3, which becomes 114, and 114 / 127 is
  // about 0.8976. The tolerance is tight enough to tell that from 0.9. Null rows do not enter the
  // mean.
  EXPECT_NEAR(mean_out, 114.0f / 127, 1e-5);
  // With nothing but nulls there is no value to average, so fixed results come back: 0 for the
  // minimum and the mean, and 1 for the deviation.
  NetworkIO blank = MakeOutputs({PeakRow(n, 2, {}), PeakRow(n, 2, {})});
  recognizer->OutputStats(blank, &min_out, &mean_out, &sd);
  EXPECT_EQ(min_out, 0.0f);
  EXPECT_EQ(mean_out, 0.0f);
  EXPECT_EQ(sd, 1.0f);
}

// Decodes labels with a recoder in which a character can take two codes. The three inserted
// characters get ids 3, 4 and 5, after the entries a new character set already has.
TEST(LSTMRecognizerTest, MultiCodeLabelsDecode) {
  // Codes {5, 7} and {5, 8} and {6}: 5 alone is only a prefix.
  LSTMRecognizer recognizer;
  recognizer.CharacterSet().unichar_insert("x");
  recognizer.CharacterSet().unichar_insert("y");
  recognizer.CharacterSet().unichar_insert("z");
  // Gives each id a normalised form equal to its text, so the expected strings hold whichever of
  // the two the decoding reads.
  for (int id = 0; id < recognizer.CharacterSet().size(); ++id) {
    recognizer.CharacterSet().set_normed(id, recognizer.CharacterSet().id_to_unichar(id));
  }
  std::vector<RecodedCharID> codes(6);
  codes[0].SetCode(0, 0);
  // Ids 1 and 2 share code 9, which SetModelFields also makes the null, so 9 never stands for a
  // character in the checks below.
  codes[1].SetCode(0, 9);
  codes[2].SetCode(0, 9);
  codes[3].SetCode(0, 5);
  codes[3].SetCode(1, 7);
  codes[4].SetCode(0, 5);
  codes[4].SetCode(1, 8);
  codes[5].SetCode(0, 6);
  recognizer.MutableRecoder()->SetupDirect(codes);
  recognizer.SetModelFields(kRecodeFlag, 0, 0, 9, 0.0f, 0.0f, 0.0f);
  unsigned end = 0;
  int decoded = -1;
  // A null inside a character is skipped and the next code joins it.
  EXPECT_STREQ(recognizer.DecodeLabel({5, 9, 8, 6}, 0, &end, &decoded), "y");
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(decoded, 4);
  // The second 5 cannot follow the first, so nothing decodes. The end still moves on by one, and
  // that lets a caller that loops over the labels make progress.
  EXPECT_STREQ(recognizer.DecodeLabel({5, 5}, 0, &end, &decoded), "<Undecodable>");
  EXPECT_EQ(end, 1u);
  // A label that only begins a longer code has no text of its own and is shown as "..", unlike
  // labels that cannot be decoded.
  EXPECT_STREQ(recognizer.DecodeSingleLabel(5), "..");
  // 6 gives "z", 9 is skipped as null, 5 and 7 together give "x", and 0 gives the space.
  EXPECT_EQ(recognizer.DecodeLabels({6, 9, 5, 7, 0}), "zx ");
}

// Runs a whole line from image to words, then again through the overload that returns the raw
// outputs. The line box lies away from the origin, so boxes left in image coordinates would fail
// the checks on left and bottom.
TEST(LSTMRecognizerTest, LineImageDecodesToWordsWithBoxes) {
  auto recognizer = TinyRecognizer();
  ImageData line(false, TinyLineImage("ab ce"));
  PointerVector<WERD_RES> words;
  const TBOX line_box(100, 40, 122, 48);
  recognizer->RecognizeLine(line, 0.0f, false, kWorstDictCert, line_box, &words);
  ASSERT_EQ(Texts(words), (std::vector<std::string>{"ab", "ce"}));
  for (int w = 0; w < words.size(); ++w) {
    TBOX box = words[w]->word->bounding_box();
    EXPECT_GE(box.left(), line_box.left());
    EXPECT_LE(box.right(), line_box.right());
    EXPECT_EQ(box.bottom(), line_box.bottom());
    EXPECT_EQ(box.top(), line_box.top());
    EXPECT_GT(words[w]->best_choice->certainty(), -1.0f);
  }
  // The gap has to be strict: the space belongs to neither word's box.
  EXPECT_LT(words[0]->word->bounding_box().right(), words[1]->word->bounding_box().left());
  // Labels for training come from the same outputs.
  NetworkIO inputs, outputs;
  float scale = 0.0f;
  ASSERT_TRUE(
      recognizer->RecognizeLine(line, 0.0f, false, false, false, &scale, &inputs, &outputs));
  // A scale of exactly 1 shows that the line image is not resized for the network.
  EXPECT_EQ(scale, 1.0f);
  std::vector<int> labels, xcoords;
  recognizer->LabelsFromOutputs(outputs, &labels, &xcoords);
  EXPECT_EQ(recognizer->DecodeLabels(labels), "ab ce");
}

TEST(LSTMRecognizerTest, WeakLineIsRetriedInverted) {
  auto recognizer = TinyRecognizer();
  ImageData inverted(false, TinyLineImage("cab", 8, true));
  PointerVector<WERD_RES> words;
  const TBOX line_box(0, 0, 14, 8);
  // With the threshold 0.7 the poor first reading of light text on a dark ground leads to a second
  // try on the inverted image, and the better result is kept.
  recognizer->RecognizeLine(inverted, 0.7f, false, kWorstDictCert, line_box, &words);
  EXPECT_EQ(Texts(words), std::vector<std::string>{"cab"});
  // Without a threshold the dark ground is read as it stands.
  recognizer->RecognizeLine(inverted, 0.0f, false, kWorstDictCert, line_box, &words);
  EXPECT_NE(Texts(words), std::vector<std::string>{"cab"});
}

// The tiny model with a replicated group of two tanh layers between the
// columns and the softmax, in int8, stored with the training state given
// to the whole network and to the group.
std::vector<char> ReplicatedInt8Model(TrainingState whole, TrainingState group) {
  const int height = 8;
  const UNICHARSET set = TinyCharset();
  auto *series = new Series("rep");
  StaticShape shape;
  shape.Assign(1, height, 0, 1);
  series->AddToStack(new Input("input", shape));
  // Folds the 8 pixels of each column into 8 features of one timestep, which is the input width
  // the layers after it are built for.
  series->AddToStack(new Reconfig("columns", 1, 1, height));
  auto *replicated = new Parallel("group", NT_REPLICATED);
  for (int i = 0; i < 2; ++i) {
    // The two copies give 4 outputs each. Side by side they make the 8 inputs of the softmax
    // below, so the count, the size and that 8 have to change together.
    replicated->AddToStack(new FullyConnected("copy", height, 4, NT_TANH));
  }
  series->AddToStack(replicated);
  series->AddToStack(new FullyConnected("softmax", 8, set.size(), NT_SOFTMAX));
  TRand randomizer;
  // A fixed seed gives the same weights on every call, so models from different calls differ only
  // in the training state and their outputs can be compared exactly.
  randomizer.set_seed(3);
  ::testing::internal::CaptureStderr();
  series->InitWeights(0.5f, &randomizer);
  ::testing::internal::GetCapturedStderr();
  // The whole network is set first and the group second. The other way round, the setting for the
  // series would reach its layers and overwrite the group's.
  series->SetEnableTraining(whole);
  replicated->SetEnableTraining(group);
  series->ConvertToInt();
  LSTMRecognizer recognizer;
  recognizer.CharacterSet() = set;
  recognizer.MutableRecoder()->SetupPassThrough(set);
  recognizer.SetNetwork(series);
  // The int mode flag has to go with the weights converted above, so that the stored model
  // describes its network correctly.
  recognizer.SetModelFields(kRecodeFlag | kIntModeFlag, 0, 5, UNICHARSET::UNICHAR_BROKEN, 0.0f,
                            0.0f, 0.0f);
  return ModelBytes(recognizer);
}

// A layer stored in training keeps that state, and a replicated group in
// training shares a float transpose of its input with its children: int8
// input has none to give, and must neither be read as float nor change
// what recognition sees. Reached with the whole network in training, and
// with only the group in training under a series that is not.
TEST(LSTMRecognizerTest, TrainingReplicatedGroupRecognisesInt8Input) {
  ImageData line(false, TinyLineImage("ab ce"));
  const TBOX line_box(0, 0, 22, 8);
  bool loaded = false;
  // The reference model has no layer in training. Its outputs are what both cases below must give.
  auto frozen = LoadFrom({{ZORV_LSTM, ReplicatedInt8Model(TRAIN_OFF, TRAIN_OFF)}}, "", &loaded);
  ASSERT_TRUE(loaded);
  NetworkIO frozen_inputs, frozen_outputs;
  float scale = 0.0f;
  ASSERT_TRUE(frozen->RecognizeLine(line, 0.0f, false, false, false, &scale, &frozen_inputs,
                                    &frozen_outputs));
  // Without int8 inputs the case this test is about would not be reached and the comparison would
  // prove nothing.
  ASSERT_TRUE(frozen_inputs.int_mode());
  struct Case {
    const char *name;
    TrainingState whole;
    TrainingState group;
  } cases[] = {
      {"all in training", TRAIN_ON, TRAIN_ON},
      {"only the group in training", TRAIN_OFF, TRAIN_ON},
  };
  for (const Case &c : cases) {
    auto recognizer = LoadFrom({{ZORV_LSTM, ReplicatedInt8Model(c.whole, c.group)}}, "", &loaded);
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_EQ(recognizer->GetNetwork()->training(), c.whole == TRAIN_ON) << c.name;
    NetworkIO inputs, outputs;
    ASSERT_TRUE(
        recognizer->RecognizeLine(line, 0.0f, false, false, false, &scale, &inputs, &outputs))
        << c.name;
    // The widths must agree before the loop, which indexes the rows of both outputs by the same t.
    ASSERT_EQ(outputs.Width(), frozen_outputs.Width()) << c.name;
    for (int t = 0; t < outputs.Width(); ++t) {
      for (int f = 0; f < outputs.NumFeatures(); ++f) {
        // Exact equality is right here, since both models have the same weights and the training
        // state must not change a single value.
        EXPECT_EQ(outputs.float_row(t)[f], frozen_outputs.float_row(t)[f]) << c.name;
      }
    }
    PointerVector<WERD_RES> words;
    recognizer->RecognizeLine(line, 0.0f, false, kWorstDictCert, line_box, &words);
    // The model's training state is stored back as it was read.
    EXPECT_EQ(ModelBytes(*recognizer), ReplicatedInt8Model(c.whole, c.group)) << c.name;
  }
}

// In int mode only a softmax turns int8 input into float output; a model
// that ends in another layer gives int8 outputs, which nothing decodes:
// the line gives no words instead of stopping the program.
TEST(LSTMRecognizerTest, Int8ModelWithoutSoftmaxOutputGivesNoWords) {
  const int height = 8;
  const UNICHARSET set = TinyCharset();
  // The two types that must give no words include NT_SOFTMAX_NO_CTC, a softmax by name. NT_SOFTMAX
  // comes last as the counterpart that does produce float outputs.
  for (NetworkType last : {NT_SOFTMAX_NO_CTC, NT_TANH, NT_SOFTMAX}) {
    auto *series = new Series("plain");
    StaticShape shape;
    shape.Assign(1, height, 0, 1);
    series->AddToStack(new Input("input", shape));
    series->AddToStack(new Reconfig("columns", 1, 1, height));
    series->AddToStack(new FullyConnected("out", height, set.size(), last));
    TRand randomizer;
    ::testing::internal::CaptureStderr();
    series->InitWeights(0.5f, &randomizer);
    ::testing::internal::GetCapturedStderr();
    series->ConvertToInt();
    LSTMRecognizer built;
    built.CharacterSet() = set;
    built.MutableRecoder()->SetupPassThrough(set);
    built.SetNetwork(series);
    built.SetModelFields(kRecodeFlag | kIntModeFlag, 0, 0, UNICHARSET::UNICHAR_BROKEN, 0.0f, 0.0f,
                         0.0f);
    bool loaded = false;
    auto recognizer = LoadFrom({{ZORV_LSTM, ModelBytes(built)}}, "", &loaded);
    ASSERT_TRUE(loaded) << last;
    ImageData line(false, TinyLineImage("ab"));
    PointerVector<WERD_RES> words;
    ::testing::internal::CaptureStderr();
    recognizer->RecognizeLine(line, 0.5f, false, kWorstDictCert, TBOX(0, 0, 10, 8), &words);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (last == NT_SOFTMAX) {
      // The weights are random, so the words of this model mean nothing. Only the absence of an
      // error message is checked.
      EXPECT_EQ(err, "") << last;
    } else {
      EXPECT_EQ(words.size(), 0) << last;
      EXPECT_NE(err.find("Network output is int8"), std::string::npos) << last << err;
    }
  }
}

TEST(LSTMRecognizerTest, LineTooSmallOrUndecodableGivesNoWords) {
  auto recognizer = TinyRecognizer();
  PointerVector<WERD_RES> words;
  // An ImageData made without a picture stands for a line that gives the network nothing to read.
  // It must end in a message and an empty word list, not in a crash.
  ImageData empty;
  ::testing::internal::CaptureStderr();
  recognizer->RecognizeLine(empty, 0.0f, false, kWorstDictCert, TBOX(0, 0, 5, 5), &words);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(words.size(), 0);
  EXPECT_NE(err.find("Line cannot be recognized!!"), std::string::npos);
}

} // namespace
} // namespace zorvangel
