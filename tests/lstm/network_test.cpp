// The layer header, the factory, the stored form of whole networks and the
// layers' description texts.
#include <gtest/gtest.h>

#include "network_builders.h"
#include "networkscratch.h"

namespace zorvangel {
namespace {

// A header by hand: marker and name, or a type byte.
std::string Header(const std::string *type_name, int8_t type_byte, int8_t training, int32_t ni,
                   int32_t no) {
  // The reader takes these fields strictly in sequence, so the order and width of every Put
  // matter. Callers append the layer's own body to the returned string.
  RecordBuilder b;
  if (type_name != nullptr) {
    // A zero type byte announces that a name follows, so a header identified by byte needs a
    // nonzero type_byte.
    b.Put<int8_t>(0).PutString(*type_name);
  } else {
    b.Put<int8_t>(type_byte);
  }
  b.Put<int8_t>(training).Put<int8_t>(1).Put<uint32_t>(0).Put<int32_t>(ni).Put<int32_t>(no);
  b.Put<int32_t>(0).PutString("name");
  return b.str();
}

// The TFile reads from the caller's bytes, which stay alive through the call even when a temporary
// string is passed. A refused record comes back as a null pointer, which the tests compare with
// directly.
std::unique_ptr<Network> Load(const std::string &bytes) {
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  return std::unique_ptr<Network>(Network::CreateFromFile(&fp));
}

// Returning the stored form as a string lets two networks be compared byte for byte, weights
// included.
std::string Save(const Network &network) {
  return WriteRecord([&](TFile *fp) { return network.Serialize(fp); });
}

TEST(NetworkFactoryTest, TypeByNameOrByByte) {
  // A Reconfig body: two scales.
  RecordBuilder body;
  // The same body serves both layer types below, since each reads two int32 scales after its
  // header.
  body.Put<int32_t>(2).Put<int32_t>(3);
  std::string name = "Reconfig";
  auto by_name = Load(Header(&name, 0, 1, 10, 10) + body.str());
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name->type(), NT_RECONFIG);
  // The header says 10 outputs, but the layer works out its own count from the inputs and scales:
  // 10 * 2 * 3 = 60.
  EXPECT_EQ(by_name->NumOutputs(), 60);
  auto by_byte = Load(Header(nullptr, NT_MAXPOOL, 1, 10, 10) + body.str());
  ASSERT_NE(by_byte, nullptr);
  EXPECT_EQ(by_byte->type(), NT_MAXPOOL);
  EXPECT_EQ(by_byte->NumOutputs(), 10);
  EXPECT_TRUE(by_byte->training());
}

TEST(NetworkFactoryTest, NamesMatchExactly) {
  RecordBuilder body;
  body.Put<int32_t>(1).Put<int32_t>(1);
  // The names include one with the wrong case and one with a trailing space. The body is complete,
  // so a null result can come from nothing but the name.
  for (std::string name : {"reconfig", "Reconfig ", ""}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Load(Header(&name, 0, 1, 1, 1) + body.str()), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Invalid network layer type:" + name + "\n");
  }
  std::string invalid = "Invalid";
  ::testing::internal::CaptureStderr();
  // This name is refused too, but without a message, unlike the unknown names above.
  EXPECT_EQ(Load(Header(&invalid, 0, 1, 1, 1) + body.str()), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  std::string tensorflow = "TensorFlow";
  ::testing::internal::CaptureStderr();
  // No body is appended because the type is rejected by name, with a message of its own.
  EXPECT_EQ(Load(Header(&tensorflow, 0, 1, 1, 1)), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unsupported TensorFlow model\n");
  // Type bytes 27 and -3 are refused as well, again with a complete body behind the header.
  for (int8_t type : {int8_t{27}, int8_t{-3}}) {
    EXPECT_EQ(Load(Header(nullptr, type, 1, 1, 1) + body.str()), nullptr);
  }
}

TEST(NetworkFactoryTest, TrainingStateComesBackOnOrOff) {
  RecordBuilder body;
  body.Put<int32_t>(1).Put<int32_t>(1);
  std::string name = "Reconfig";
  // Just the stored value 1 turns training back on; 0, 2 and 3 all load as TRAIN_OFF instead of
  // being rejected.
  for (int8_t stored : {int8_t{0}, int8_t{1}, int8_t{2}, int8_t{3}}) {
    auto layer = Load(Header(&name, 0, stored, 1, 1) + body.str());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->training_state(), stored == 1 ? TRAIN_ON : TRAIN_OFF);
  }
}

TEST(NetworkFactoryTest, WholeNetworkRoundTrips) {
  std::unique_ptr<Series> network(MakeExampleNetwork());
  TRand rand;
  ::testing::internal::CaptureStderr();
  // InitWeights prints one line per layer to stderr, so the capture both checks the listing and
  // keeps the test output quiet.
  network->InitWeights(0.1f, &rand);
  std::string listing = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(listing.find("Num outputs,weights in Series:\n"), std::string::npos);
  // The count includes a bias for each output: (9 + 1) * 16 = 160. The 9 inputs are the 3 by 3
  // window that the convolution stacks from one feature.
  EXPECT_NE(listing.find("  Ft16:16, 160\n"), std::string::npos) << listing;
  // Training is switched off before saving, so this test covers the recognition form;
  // TrainingRecordsRoundTrip saves with training still on.
  network->SetEnableTraining(TRAIN_OFF);
  std::string bytes = Save(*network);
  auto back = Load(bytes);
  ASSERT_NE(back, nullptr);
  // The text is rebuilt from the loaded layers. The LSTM inside the reversal prints as Lrx, while
  // the one outside it prints as Lfx.
  EXPECT_EQ(back->spec(), "[1,36,0,1C3,3Ft16Mp3,3RxLrx48Lfx96Fc111]");
  EXPECT_EQ(back->type(), NT_SERIES);
  EXPECT_EQ(back->NumInputs(), network->NumInputs());
  EXPECT_EQ(back->NumOutputs(), 111);
  EXPECT_EQ(back->weight_count(), network->weight_count());
  // The pooling layer is the one that shrinks x here, by 3.
  EXPECT_EQ(back->XScaleFactor(), 3);
  // Saving the loaded copy must give the same bytes, which catches a field that is read but lost,
  // or written differently.
  EXPECT_EQ(Save(*back), bytes);
  StaticShape shape = back->InputShape();
  EXPECT_EQ(shape.height(), 36);
  StaticShape out = back->OutputShape(shape);
  EXPECT_EQ(out.depth(), 111);
  EXPECT_EQ(out.loss_kind(), LOSS_CTC);
  // The convolution keeps the height and the pooling divides it by 3: 36 / 3 = 12.
  EXPECT_EQ(out.height(), 12);
}

TEST(NetworkFactoryTest, TrainingRecordsRoundTrip) {
  std::unique_ptr<Series> network(MakeSmallNetwork());
  TRand rand;
  ::testing::internal::CaptureStderr();
  network->InitWeights(0.1f, &rand);
  ::testing::internal::GetCapturedStderr();
  // Training is left on, so the record has to carry the training state through the round trip as
  // well.
  std::string bytes = Save(*network);
  auto back = Load(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->training());
  EXPECT_EQ(Save(*back), bytes);
}

TEST(SpecTest, Texts) {
  // The text needs nothing but the structure, so no weights are initialised in this test. The
  // number of states, 128, comes before the number of outputs, 111.
  auto lstm_softmax = std::make_unique<LSTM>("l", 10, 128, 111, false, NT_LSTM_SOFTMAX);
  EXPECT_EQ(lstm_softmax->spec(), "LS128Fc111");
  auto bidi = std::make_unique<Parallel>("p", NT_PAR_BIDI_LSTM);
  bidi->AddToStack(new LSTM("a", 4, 48, 48, false, NT_SUMM_LSTM));
  bidi->AddToStack(new LSTM("b", 4, 48, 48, false, NT_SUMM_LSTM));
  // Two children with 48 outputs each make 96, and the text gives half of that.
  EXPECT_EQ(bidi->spec(), "Lbxs48");
  auto replicated = std::make_unique<Parallel>("r", NT_REPLICATED);
  for (int i = 0; i < 3; ++i) {
    replicated->AddToStack(new LSTM("a", 4, 32, 32, false, NT_LSTM));
  }
  // A replicated group prints the number of children and the text of one child.
  EXPECT_EQ(replicated->spec(), "R3(Lfx32)");
  auto transpose = std::make_unique<Reversed>("t", NT_XY_TRANSPOSE);
  transpose->SetNetwork(new LSTM("s", 4, 16, 16, false, NT_SUMM_LSTM));
  // A transposed child has its x direction printed as y, whereas the reversal below turns f into r
  // and keeps the x.
  EXPECT_EQ(transpose->spec(), "TxyLfys16");
  auto ttb = std::make_unique<Reversed>("t", NT_TTB_REVERSED);
  ttb->SetNetwork(new LSTM("s", 4, 16, 16, false, NT_SUMM_LSTM));
  EXPECT_EQ(ttb->spec(), "RyLrxs16");
  auto rev_series = std::make_unique<Reversed>("t", NT_RTL_REVERSED);
  auto *inner = new Series("s");
  inner->AddToStack(new FullyConnected("f", 2, 2, NT_LINEAR));
  rev_series->SetNetwork(inner);
  EXPECT_EQ(rev_series->spec(), "Rx[Fl2]");
  EXPECT_EQ(Series("s").spec(), "[]");
  EXPECT_EQ(Parallel("p", NT_PARALLEL).spec(), "()");
  EXPECT_EQ(FullyConnected("f", 2, 7, NT_SOFTMAX_NO_CTC).spec(), "Fm7");
  EXPECT_EQ(FullyConnected("f", 2, 7, NT_LOGISTIC).spec(), "Fs7");
  Parallel par2d("p", NT_PAR_2D_LSTM);
  for (int i = 0; i < 2; ++i) {
    par2d.AddToStack(new LSTM("a", 4, 15, 15, false, NT_LSTM));
  }
  // The children have 2 * 15 = 30 outputs together; a quarter of that is 7.5, which prints as 7.
  EXPECT_EQ(par2d.spec(), "L2xy7");
  Parallel bidi7("p", NT_PAR_BIDI_LSTM);
  bidi7.AddToStack(new LSTM("a", 4, 7, 7, false, NT_LSTM));
  // Halving truncates as well: 7 / 2 prints as 3.
  EXPECT_EQ(bidi7.spec(), "Lbx3");
  // The text lists the last two constructor arguments in reverse order, so 3, 2 becomes 2,3.
  EXPECT_EQ(Maxpool("m", 1, 3, 2).spec(), "Mp2,3");
  EXPECT_EQ(Reconfig("r", 1, 3, 2).spec(), "S2,3");
  // The convolution takes half-widths: 2 gives a window of 2 * 2 + 1 = 5 and 0 gives 1.
  EXPECT_EQ(Convolve("c", 1, 2, 0).spec(), "C1,5");
}

TEST(PlumbingTest, EnumerateAndFindLayers) {
  Series top("top");
  top.AddToStack(new FullyConnected("a", 2, 2, NT_LINEAR));
  auto *mid = new Series("mid");
  mid->AddToStack(new FullyConnected("b", 2, 2, NT_LINEAR));
  mid->AddToStack(new FullyConnected("c", 2, 2, NT_LINEAR));
  top.AddToStack(mid);
  top.AddToStack(new FullyConnected("d", 2, 2, NT_LINEAR));
  std::vector<std::string> layers;
  top.EnumerateLayers(nullptr, layers);
  // Containers are walked but not listed themselves: mid sits at index 1 and appears through its
  // children. Each listed id starts with a colon, while the ids passed to GetLayer below do not.
  EXPECT_EQ(layers, (std::vector<std::string>{":0", ":1:0", ":1:1", ":2"}));
  EXPECT_EQ(top.GetLayer("1:1")->name(), "c");
  EXPECT_EQ(top.GetLayer("2")->name(), "d");
  // An index past the end and a negative one both give null instead of reaching outside the stack.
  EXPECT_EQ(top.GetLayer("3"), nullptr);
  EXPECT_EQ(top.GetLayer("-1"), nullptr);
  // This network has no layer rates, so there is nothing to point to.
  EXPECT_EQ(top.LayerLearningRatePtr("0"), nullptr);
}

TEST(PlumbingTest, UpdateStoresLayerRates) {
  Series top("top");
  top.AddToStack(new FullyConnected("a", 2, 2, NT_LINEAR));
  top.AddToStack(new FullyConnected("b", 2, 2, NT_LINEAR));
  TRand rand;
  ::testing::internal::CaptureStderr();
  top.InitWeights(0.1f, &rand);
  ::testing::internal::GetCapturedStderr();
  // With this flag set, Update leaves its first argument as the rate of both children, and the
  // rates become part of the saved record.
  top.SetNetworkFlags(NF_LAYER_RATES);
  top.Update(0.25f, 0.5f, 0.999f, 1);
  EXPECT_EQ(top.learning_rates(), (std::vector<float>{0.25f, 0.25f}));
  ASSERT_NE(top.LayerLearningRatePtr("1"), nullptr);
  EXPECT_EQ(*top.LayerLearningRatePtr("1"), 0.25f);
  std::string bytes = Save(top);
  auto back = Load(bytes);
  ASSERT_NE(back, nullptr);
  // The cast holds because the saved network was a Series, so the loaded one is a Plumbing too.
  EXPECT_EQ(static_cast<Plumbing *>(back.get())->learning_rates(), top.learning_rates());
}

TEST(PlumbingTest, ContainerWithoutChildren) {
  Parallel empty("p", NT_PARALLEL);
  // A container with no children is a valid record and loads with zero inputs and outputs.
  auto back = Load(Save(empty));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->NumInputs(), 0);
  EXPECT_EQ(back->NumOutputs(), 0);
}

TEST(SeriesTest, SplitAtTurnsTheLastSoftmaxIntoTanh) {
  auto *series = new Series("s");
  series->AddToStack(new FullyConnected("a", 2, 3, NT_TANH));
  series->AddToStack(new FullyConnected("b", 3, 4, NT_SOFTMAX));
  Series *start;
  Series *end;
  ::testing::internal::CaptureStderr();
  // Two layers allow the indices 0 and 1. A bad index sets start to null and leaves the series
  // whole, so it can be split again below.
  series->SplitAt(5, &start, &end);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Invalid split index 5 must be in range [0,1]!\n");
  EXPECT_EQ(start, nullptr);
  // The layer at the split index stays in the first part. Splitting at the last layer therefore
  // leaves end empty, and start now ends in a tanh layer.
  series->SplitAt(1, &start, &end);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->stack().size(), 2u);
  EXPECT_EQ(start->stack()[1]->type(), NT_TANH);
  EXPECT_TRUE(end->stack().empty());
  // After the append the test no longer touches end, and start is the series it deletes.
  start->AppendSeries(end);
  EXPECT_EQ(start->stack().size(), 2u);
  delete start;
}

TEST(NetworkTest, RandomStaysInRange) {
  FullyConnected a("a", 1, 1, NT_LINEAR);
  FullyConnected b("b", 1, 1, NT_LINEAR);
  TRand shared;
  a.SetRandomizer(&shared);
  b.SetRandomizer(&shared);
  // A default TRand starts from the same seed as shared, so it predicts the whole sequence.
  // Drawing from a and b in turn must follow that one sequence, which fails if either layer keeps
  // a generator of its own.
  TRand copy;
  for (int i = 0; i < 100; ++i) {
    float value = (i % 2 == 0 ? a : b).Random(0.5f);
    EXPECT_LE(std::fabs(value), 0.5f);
    EXPECT_EQ(value, static_cast<float>(copy.SignedRand(0.5)));
  }
}

TEST(NetworkFactoryTest, PoolingWindowsDoNotMultiplyTheFeatures) {
  // Pooling keeps ni features however large its window; only the stacking
  // layer multiplies them by the window.
  struct Case {
    std::string type;
    int32_t ni;
    int32_t x_scale;
    int32_t y_scale;
    bool loads;
    // This is left at 0 for refused cases, where it is not checked.
    int no;
  };
  // Stacking 300 features over a 16 by 16 window would give 76800 outputs and is refused, while
  // 255 * 256 = 65280 loads. Maxpool accepts even the largest window listed but not a zero scale.
  const Case cases[] = {
      {"Maxpool", 300, 16, 16, true, 300},    {"Maxpool", 65535, 65535, 65535, true, 65535},
      {"Maxpool", 4, 0, 2, false, 0},         {"Reconfig", 300, 16, 16, false, 0},
      {"Reconfig", 255, 16, 16, true, 65280},
  };
  for (const Case &c : cases) {
    RecordBuilder b;
    b.Put<int32_t>(c.x_scale).Put<int32_t>(c.y_scale);
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Network> layer = Load(Header(&c.type, 0, 0, c.ni, c.ni) + b.str());
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(layer != nullptr, c.loads) << c.type << " " << c.ni << " " << c.x_scale;
    if (layer != nullptr) {
      EXPECT_EQ(layer->NumOutputs(), c.no);
      EXPECT_EQ(layer->XScaleFactor(), c.x_scale);
    }
  }
}

TEST(NetworkTest, DefaultsOfWeightlessLayers) {
  Maxpool pool("m", 4, 2, 2);
  std::vector<int> map{0, 1};
  // A layer without weights has nothing to remap, so the call returns 0 and the output count stays
  // 4.
  EXPECT_EQ(pool.RemapOutputs(4, map), 0);
  EXPECT_EQ(pool.NumOutputs(), 4);
  ::testing::internal::CaptureStderr();
  // Maxpool falls back to the base class here, and the message gives the layer type as a number.
  pool.DebugWeights();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Must override Network::DebugWeights for type 3\n");
  Convolve conv("c", 1, 2, 0);
  StaticShape shape;
  shape.Assign(1, 36, 0, 1);
  StaticShape out = conv.OutputShape(shape);
  // A 5 by 1 window over one feature stacks 1 * 5 * 1 = 5 features; the height is unchanged.
  EXPECT_EQ(out.depth(), 5);
  EXPECT_EQ(out.height(), 36);
}

} // namespace
} // namespace zorvangel
