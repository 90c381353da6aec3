// Every network record, damaged every way the sweep knows: loading must
// fail cleanly or give a network that runs without reading out of bounds.
#include <gtest/gtest.h>

#include "hostile_bytes.h"
#include "network_builders.h"
#include "networkscratch.h"
#include "tiny_language.h"

namespace zorvangel {
namespace {

std::string RecordOf(const Network &network) {
  return WriteRecord([&](TFile *fp) { return network.Serialize(fp); });
}

// What loaded saves, and the saved record loads again to a network that
// saves to the same bytes.
void ExpectRoundTrip(const Network &network) {
  // An ASSERT leaves just the function it stands in, so after a failure here LoadAndRun still goes
  // on to its forward runs.
  const std::string saved = RecordOf(network);
  ASSERT_FALSE(saved.empty());
  TFile fp;
  fp.Open(saved.data(), saved.size());
  std::unique_ptr<Network> again(Network::CreateFromFile(&fp));
  ASSERT_NE(again, nullptr) << network.spec();
  // The spec and training state are compared before the bytes, so a difference in them is reported
  // by name and not as two unequal binary strings.
  ASSERT_EQ(again->spec(), network.spec());
  ASSERT_EQ(again->training_state(), network.training_state());
  ASSERT_EQ(RecordOf(*again), saved);
}

// Runs a loaded series over a small line, with input in the given mode.
void RunForward(Network *network, bool int_mode) {
  // A layer may keep the pointer it is given, so each run sets a randomizer of its own. The one
  // from an earlier run ended with that call.
  TRand rand;
  network->SetRandomizer(&rand);
  StaticShape shape = network->InputShape();
  // A damaged record can load with huge sizes. The limits hold the input to at most 64 rows of 7
  // columns with 64 features, so a sweep stays quick. A network outside them has still been
  // through the round trip.
  if (shape.depth() <= 0 || shape.depth() > 64 || shape.height() > 64) {
    return;
  }
  // Height 0 stands for a height that varies, so a line of 4 rows is made up for it: 4 by 7 gives
  // 28 time steps. A fixed height of 36 gives 36 by 7, or 252.
  int height = shape.height() == 0 ? 4 : shape.height();
  int features = shape.depth();
  StrideMap map;
  map.SetStride({{shape.height() == 1 ? 1 : height, 7}});
  NetworkIO input;
  input.ResizeToMap(int_mode, map, features);
  for (int t = 0; t < input.Width(); ++t) {
    input.Randomize(t, 0, features, &rand);
  }
  NetworkIO output;
  NetworkScratch scratch;
  // The output is not compared with anything, as damaged weights have no right answer. Ending
  // without a bad memory access is what is being tested.
  network->Forward(false, input, nullptr, &scratch, &output);
}

// Loads bytes and, when they load, saves them back and runs the network in
// float and in int8, whatever form its weights have.
void LoadAndRun(const std::string &bytes) {
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  std::unique_ptr<Network> network(Network::CreateFromFile(&fp));
  // A refused load is a good result for damaged bytes. Just the records that are accepted have
  // more to prove.
  if (network == nullptr) {
    return;
  }
  ExpectRoundTrip(*network);
  // Damage to the type byte can turn the outermost record into some other layer that loads.
  // RunForward is meant for a series, so such a layer stops after its round trip.
  if (network->type() != NT_SERIES) {
    return;
  }
  // Both runs use the same network object, so whatever the float run leaves behind in the layers
  // is there when the int8 input arrives.
  RunForward(network.get(), false);
  RunForward(network.get(), true);
}

class NetworkHostileTest : public ::testing::Test {
 protected:
  // Builds a valid record for the sweeps to damage. The weights come from a default TRand, which
  // starts from the same seed each time, so the same arguments give the same starting weights.
  static std::string Record(bool training, bool int8, bool other = false) {
    std::unique_ptr<Series> network(other ? MakeOtherNetwork() : MakeSmallNetwork());
    TRand rand;
    ::testing::internal::CaptureStderr();
    network->InitWeights(0.3f, &rand);
    ::testing::internal::GetCapturedStderr();
    network->SetEnableTraining(training ? TRAIN_ON : TRAIN_OFF);
    // The update works on float weights, so it has to come after InitWeights and before the
    // conversion to int8.
    if (other) {
      network->Update(0.1f, 0.5f, 0.999f, 1);
    }
    // The training state set above is left as it is, so Record(true, true, true) gives an int8
    // network that is still marked as in training.
    if (int8) {
      network->ConvertToInt();
    }
    return WriteRecord([&](TFile *fp) { return network->Serialize(fp); });
  }
};

TEST_F(NetworkHostileTest, FloatRecord) {
  std::string valid = Record(false, false);
  // The undamaged record goes first and outside the capture, so any message it causes is seen in
  // the test log.
  LoadAndRun(valid);
  HostileBytes hostile(21);
  ::testing::internal::CaptureStderr();
  // googletest allows one stderr capture at a time. Since the whole sweep runs inside one,
  // LoadAndRun and the helpers it calls must not start another.
  hostile.Sweep(valid, 3000, 300, [](const std::string &bytes) { LoadAndRun(bytes); });
  ::testing::internal::GetCapturedStderr();
}

TEST_F(NetworkHostileTest, TrainingRecord) {
  std::string valid = Record(true, false);
  HostileBytes hostile(22);
  ::testing::internal::CaptureStderr();
  hostile.Sweep(valid, 3000, 300, [](const std::string &bytes) { LoadAndRun(bytes); });
  ::testing::internal::GetCapturedStderr();
}

TEST_F(NetworkHostileTest, Int8Record) {
  std::string valid = Record(false, true);
  HostileBytes hostile(23);
  ::testing::internal::CaptureStderr();
  hostile.Sweep(valid, 3000, 300, [](const std::string &bytes) { LoadAndRun(bytes); });
  ::testing::internal::GetCapturedStderr();
}

TEST_F(NetworkHostileTest, OtherLayerTypes) {
  for (bool training : {false, true}) {
    std::string valid = Record(training, false, true);
    TFile fp;
    fp.Open(valid.data(), valid.size());
    std::unique_ptr<Network> back(Network::CreateFromFile(&fp));
    ASSERT_NE(back, nullptr);
    // The spec is compared with a literal, so a layer that the builder, the writer or the loader
    // drops or changes shows up before any damage is done.
    EXPECT_EQ(back->spec(), "[1,0,0,1L2xy1R2(Fr2)RyFn3LE2Fc5Fm4]");
    // The bool adds 0 or 1, so the record without training gets 24 and the one with it gets 25.
    HostileBytes hostile(24 + training);
    ::testing::internal::CaptureStderr();
    hostile.Sweep(valid, 3000, 300, [](const std::string &bytes) { LoadAndRun(bytes); });
    ::testing::internal::GetCapturedStderr();
  }
  // In int8, and in int8 while still in training (its replicated group
  // then meets int8 input).
  for (bool training : {false, true}) {
    // Record captures stderr itself while it sets the weights, so it must return before the
    // capture below starts.
    std::string int8 = Record(training, true, true);
    // This gives 26 and 28, so neither run shares its number with the loop above.
    HostileBytes hostile(26 + 2 * training);
    ::testing::internal::CaptureStderr();
    LoadAndRun(int8);
    hostile.Sweep(int8, 3000, 300, [](const std::string &bytes) { LoadAndRun(bytes); });
    ::testing::internal::GetCapturedStderr();
  }
}

TEST_F(NetworkHostileTest, DeepNestingIsRefused) {
  // 1000 series headers, each the first child of the one before.
  RecordBuilder b;
  // Each header ends in a child count of 2, because a series of one layer is refused for that
  // alone. A loader without a depth limit would go one call deeper for each of the 1000 headers.
  for (int i = 0; i < 1000; ++i) {
    b.Put<int8_t>(NT_SERIES).Put<int8_t>(1).Put<int8_t>(1).Put<uint32_t>(0);
    b.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).PutString("s").Put<uint32_t>(2);
  }
  std::string bytes = b.str();
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Network::CreateFromFile(&fp), nullptr);
  // The bytes stop after the last header, so the load would fail even with no limit on depth. The
  // message is what shows that the depth was the reason.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("nested deeper"), std::string::npos);
}

TEST_F(NetworkHostileTest, ShapesThatBreakTheLayersAreRefused) {
  // Saves the network and tells whether the loader takes it back. It captures stderr itself, so a
  // caller must end its own capture first, as the InitWeights step below does.
  auto load = [](const Network &network) {
    std::string bytes = WriteRecord([&](TFile *fp) { return network.Serialize(fp); });
    TFile fp;
    fp.Open(bytes.data(), bytes.size());
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Network> back(Network::CreateFromFile(&fp));
    ::testing::internal::GetCapturedStderr();
    return back != nullptr;
  };
  TRand rand;
  // A series whose second layer takes another width than the first gives.
  {
    Series series("s");
    series.AddToStack(new FullyConnected("a", 2, 3, NT_TANH));
    // The series holds this very layer and not a copy, so changing b's matrix later changes what
    // the series saves.
    auto *b = new FullyConnected("b", 3, 2, NT_TANH);
    series.AddToStack(b);
    ::testing::internal::CaptureStderr();
    series.InitWeights(0.1f, &rand);
    ::testing::internal::GetCapturedStderr();
    // The sound series must load first. That makes the changed matrix the one possible reason for
    // the refusal that follows.
    EXPECT_TRUE(load(series));
    // The sizes are rows, then columns. Five columns mean 4 inputs and a bias, while layer a gives
    // 3 outputs, so b would read one value past them.
    b->matrix().InitWeightsFloat(2, 5, false, 0.1f, &rand);
    EXPECT_FALSE(load(series));
  }
  // A series of one layer, a reversal of none, a pool of scale 0.
  {
    Series series("s");
    series.AddToStack(new FullyConnected("a", 2, 3, NT_TANH));
    EXPECT_FALSE(load(series));
    // No SetNetwork call follows, so the record has a reversal with no layer inside it.
    Reversed reversed("r", NT_RTL_REVERSED);
    EXPECT_FALSE(load(reversed));
    // The x scale comes before the y scale. The output width is the input width divided by the x
    // scale, which 0 makes impossible.
    Maxpool pool("m", 2, 0, 1);
    EXPECT_FALSE(load(pool));
  }
  // An LSTM gate of the wrong height.
  {
    LSTM lstm("l", 2, 3, 3, false, NT_LSTM);
    lstm.InitWeights(0.1f, &rand);
    EXPECT_TRUE(load(lstm));
    // With 2 inputs, 3 states and 3 outputs, a gate has 3 rows and 2 + 3 + 1 = 6 columns. Here the
    // columns are right and the 4 rows are one too many for the state.
    lstm.gate_matrix(LSTM::OUTPUT_GATE).InitWeightsFloat(4, 6, false, 0.1f, &rand);
    EXPECT_FALSE(load(lstm));
  }
}

// A damaged recogniser model, character set or recoder fails the load, or
// loads into a model whose decoding stays inside its outputs.
// What loaded saves, with the same container beside it, to a model that
// loads again and saves to the same bytes, with the same character set and
// recoder.
void ExpectRecognizerRoundTrip(LSTMRecognizer &recognizer, const TinyParts &parts,
                               const ZorvdataManager &mgr) {
  const std::vector<char> saved = ModelBytes(recognizer, &mgr);
  ASSERT_FALSE(saved.empty());
  TinyParts again_parts;
  for (const auto &part : parts) {
    // Just the model part is replaced by the saved one. A damaged character set or recoder is
    // passed on as it was, so the second load must read it the same way as the first.
    again_parts.push_back(part.first == ZORV_LSTM ? std::make_pair(ZORV_LSTM, saved) : part);
  }
  ZorvdataManager again_mgr;
  TinyContainer(&again_mgr, "again", again_parts);
  LSTMRecognizer again;
  ParamsVectors params;
  ASSERT_TRUE(again.Load(&params, "", &again_mgr));
  ASSERT_EQ(ModelBytes(again, &again_mgr), saved);
  ASSERT_EQ(CharsetBytes(again.CharacterSet()), CharsetBytes(recognizer.CharacterSet()));
  ASSERT_EQ(RecoderBytes(again.GetRecoder()), RecoderBytes(recognizer.GetRecoder()));
  ASSERT_EQ(again.model_flags_value(), recognizer.model_flags_value());
}

void LoadRecognizer(const TinyParts &parts) {
  ZorvdataManager mgr;
  TinyContainer(&mgr, "hostile", parts);
  LSTMRecognizer recognizer;
  ParamsVectors params;
  if (!recognizer.Load(&params, "", &mgr)) {
    return;
  }
  ExpectRecognizerRoundTrip(recognizer, parts, mgr);
  // A whole line through the loaded network and the beam search.
  ImageData line(false, TinyLineImage("ab ce"));
  PointerVector<WERD_RES> line_words;
  // The results are not looked at. The call is there to take a loaded, possibly odd model through
  // scaling, the network and the search.
  recognizer.RecognizeLine(line, 0.5f, false, -3.5, TBOX(0, 0, 22, 8), &line_words);
  const int outputs = recognizer.GetNetwork()->NumOutputs();
  // The count comes from the loaded model, so it may be anything. The limit keeps the made-up rows
  // below small and t % outputs defined.
  if (outputs <= 0 || outputs > 256) {
    return;
  }
  std::vector<std::vector<float>> rows;
  for (int t = 0; t < 4; ++t) {
    rows.push_back(std::vector<float>(outputs, 1.0f / outputs));
    // The peak moves one class on with each step and wraps round: with 3 outputs it is at 0, 1, 2,
    // 0. The other entries stay at 1/3, so a row need not sum to 1.
    rows.back()[t % outputs] = 0.5f;
  }
  NetworkIO io = MakeOutputs(rows);
  PointerVector<WERD_RES> words;
  // This skips the network and gives the decoder its outputs directly, so the damaged recoder and
  // character set are used even if the network itself never favours these classes.
  recognizer.DecodeOutputs(io, 1.0f, false, -3.5, TBOX(0, 0, 4, 4), &words, 1, 1);
  std::vector<int> labels, xcoords;
  recognizer.LabelsFromOutputs(io, &labels, &xcoords);
  recognizer.DecodeLabels(labels);
}

// A damaged recoder fails its load, or loads into one whose codes lie in its
// range, whose prefix tables answer for every entry, and which saves and
// loads again to the same record.
TEST(RecoderHostileTest, DamagedRecodersFailCleanlyOrRoundTrip) {
  UnicharCompress recoder;
  auto code_of = [](std::vector<int> values) {
    RecodedCharID code;
    for (size_t i = 0; i < values.size(); ++i) {
      code.SetCode(static_cast<int>(i), values[i]);
    }
    return code;
  };
  // The six codes have lengths from 1 to 3. Entries 1 and 2 share {5}, and {1, 2} and {1, 3, 4}
  // share their first value, so both duplicates and common prefixes are covered. The largest
  // value, 5, needs a code range of at least 6.
  recoder.SetupDirect({code_of({0}), code_of({5}), code_of({5}), code_of({1, 2}),
                       code_of({1, 3, 4}), code_of({2})});
  const std::vector<char> valid = RecoderBytes(recoder);
  HostileBytes hostile(1818);
  ::testing::internal::CaptureStderr();
  hostile.Sweep(std::string(valid.begin(), valid.end()), 3000, 300, [](const std::string &bytes) {
    // Each damaged record is read in both byte orders. Swapped, a 32-bit 6 becomes 100663296,
    // which makes absurd sizes out of sound ones.
    for (bool swap : {false, true}) {
      TFile fp;
      fp.Open(bytes.data(), bytes.size());
      fp.set_swap(swap);
      UnicharCompress loaded;
      if (!loaded.DeSerialize(&fp)) {
        continue;
      }
      ASSERT_GE(loaded.CodeRange(), 0);
      for (int u = 0; u < loaded.EncoderSize(); ++u) {
        RecodedCharID code;
        loaded.EncodeUnichar(u, &code);
        for (int i = 0; i < code.length; ++i) {
          ASSERT_GE(code(i), 0);
          ASSERT_LT(code(i), loaded.CodeRange());
          // The answer does not matter here. The call makes the start table look up a code that is
          // known to be in range.
          loaded.IsValidStartCode(code(i));
        }
        if (code.length > 0) {
          // The result is not compared with u, because entries that share a code, such as 1 and 2
          // above, decode to a single one of them.
          ASSERT_NE(loaded.DecodeUnichar(code), INVALID_UNICHAR_ID);
          RecodedCharID prefix = code;
          // Dropping the last value gives the prefix that must list it: {1, 3, 4} becomes {1, 3}.
          // A code of length 1 leaves the empty prefix, which needs a list too.
          prefix.ShortenTo(code.length - 1);
          ASSERT_NE(loaded.FinalCodesFor(prefix), nullptr);
        }
      }
      const std::vector<char> saved = RecoderBytes(loaded);
      TFile again_fp;
      again_fp.Open(saved.data(), saved.size());
      UnicharCompress again;
      // The recoder was written afresh, so no swap is set here even when the damaged bytes were
      // read with one.
      ASSERT_TRUE(again.DeSerialize(&again_fp));
      ASSERT_EQ(RecoderBytes(again), saved);
      ASSERT_EQ(again.CodeRange(), loaded.CodeRange());
    }
  });
  ::testing::internal::GetCapturedStderr();
}

// The tiny model in int8, with the int mode flag.
std::unique_ptr<LSTMRecognizer> TinyInt8Recognizer() {
  auto built = TinyRecognizer();
  const std::string record = RecordOf(*built->GetNetwork());
  TFile fp;
  fp.Open(record.data(), record.size());
  Network *network = Network::CreateFromFile(&fp);
  // The conversion is done on a copy made by way of the record, and the copy then takes the place
  // of the recogniser's float network.
  network->ConvertToInt();
  built->SetNetwork(network);
  int32_t stored, seed;
  float f1, f2, f3;
  built->GetStoredFields(&stored, &seed, &f1, &f2, &f3);
  // The fields are set together, so the stored ones are read first and passed back unchanged. The
  // OR adds the int mode flag and keeps the others that are set.
  built->SetModelFields(built->model_flags_value() | kIntModeFlag, stored, seed, built->null_char(),
                        f1, f2, f3);
  return built;
}

TEST(RecognizerHostileTest, DamagedInt8ModelsFailCleanly) {
  auto built = TinyInt8Recognizer();
  const std::vector<char> model = ModelBytes(*built);
  LoadRecognizer({{ZORV_LSTM, model}});
  HostileBytes hostile(1717);
  ::testing::internal::CaptureStderr();
  // The counts are a tenth of those in the network sweeps. Each model that loads here goes through
  // a second load, a whole line and the decoder.
  hostile.Sweep(std::string(model.begin(), model.end()), 300, 30, [](const std::string &damaged) {
    LoadRecognizer({{ZORV_LSTM, std::vector<char>(damaged.begin(), damaged.end())}});
  });
  ::testing::internal::GetCapturedStderr();
}

TEST(RecognizerHostileTest, DamagedModelsFailCleanly) {
  auto built = TinyRecognizer();
  const std::vector<char> model = ModelBytes(*built);
  const std::vector<char> charset = CharsetBytes(built->CharacterSet());
  const std::vector<char> recoder = RecoderBytes(built->GetRecoder());
  ZorvdataManager split_mgr;
  // With the character set and recoder in the container, ModelBytes leaves them out of the model.
  // The two later sweeps need that bare model, so that the loader takes these parts from the
  // container.
  TinyContainer(&split_mgr, "split",
                {{ZORV_LSTM_UNICHARSET, charset}, {ZORV_LSTM_RECODER, recoder}});
  const std::vector<char> bare_model = ModelBytes(*built, &split_mgr);
  auto bytes = [](const std::string &s) { return std::vector<char>(s.begin(), s.end()); };
  HostileBytes hostile(1616);
  ::testing::internal::CaptureStderr();
  hostile.Sweep(std::string(model.begin(), model.end()), 300, 30, [&](const std::string &damaged) {
    LoadRecognizer({{ZORV_LSTM, bytes(damaged)}});
  });
  // From here one part is damaged at a time and the other two are whole, so a refusal can be
  // traced to the damaged part.
  hostile.Sweep(std::string(recoder.begin(), recoder.end()), 200, 20,
                [&](const std::string &damaged) {
                  LoadRecognizer({{ZORV_LSTM, bare_model},
                                  {ZORV_LSTM_UNICHARSET, charset},
                                  {ZORV_LSTM_RECODER, bytes(damaged)}});
                });
  hostile.Sweep(std::string(charset.begin(), charset.end()), 200, 20,
                [&](const std::string &damaged) {
                  LoadRecognizer({{ZORV_LSTM, bare_model},
                                  {ZORV_LSTM_UNICHARSET, bytes(damaged)},
                                  {ZORV_LSTM_RECODER, recoder}});
                });
  ::testing::internal::GetCapturedStderr();
}

// Every cut, whichever item it falls in, fails the load and says so.
TEST(RecognizerHostileTest, TruncatedModelNeverLoads) {
  auto built = TinyRecognizer();
  const std::vector<char> model = ModelBytes(*built);
  // The cuts run from a single byte to one byte short of the whole model.
  for (size_t len = 1; len < model.size(); ++len) {
    ZorvdataManager mgr;
    TinyContainer(&mgr, "cut",
                  {{ZORV_LSTM, std::vector<char>(model.begin(), model.begin() + len)}});
    LSTMRecognizer recognizer;
    ParamsVectors params;
    ::testing::internal::CaptureStderr();
    // The checks inside the capture are EXPECTs, which do not return. An ASSERT could leave the
    // capture open, and the next round would then fail to start its own.
    EXPECT_FALSE(recognizer.Load(&params, "", &mgr)) << len;
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "") << len;
  }
}

// A recoder component cut short fails the load with a message too.
TEST(RecognizerHostileTest, TruncatedRecoderComponentNeverLoads) {
  auto built = TinyRecognizer();
  const std::vector<char> charset = CharsetBytes(built->CharacterSet());
  const std::vector<char> recoder = RecoderBytes(built->GetRecoder());
  ZorvdataManager split_mgr;
  TinyContainer(&split_mgr, "split",
                {{ZORV_LSTM_UNICHARSET, charset}, {ZORV_LSTM_RECODER, recoder}});
  const std::vector<char> bare_model = ModelBytes(*built, &split_mgr);
  // The bare model and the character set are whole in each round, so the cut recoder is the sole
  // cause of a failure.
  for (size_t len = 1; len < recoder.size(); ++len) {
    ZorvdataManager mgr;
    TinyContainer(&mgr, "cut",
                  {{ZORV_LSTM, bare_model},
                   {ZORV_LSTM_UNICHARSET, charset},
                   {ZORV_LSTM_RECODER, std::vector<char>(recoder.begin(), recoder.begin() + len)}});
    LSTMRecognizer recognizer;
    ParamsVectors params;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(recognizer.Load(&params, "", &mgr)) << len;
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "") << len;
  }
}

} // namespace
} // namespace zorvangel
