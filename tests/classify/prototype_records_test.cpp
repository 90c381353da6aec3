// Prototype records: the text format read and written, derived densities,
// damaged text refused, the walk over a cluster's samples.
#include "prototype_records.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "serialis.h"
#include "shape_fixtures.h"

namespace zorvangel {
namespace {

void Open(const std::string &text, TFile *fp) {
  fp->Open(text.data(), text.size());
}

// Only the read itself runs under the stderr capture, so err holds just the reader's messages and
// is replaced on each call. The caller owns the returned prototype and passes it to FreePrototype;
// on failure the result is null and there is nothing to free.
PROTOTYPE *ReadOne(const std::string &text, uint16_t n, std::string *err, bool *damaged = nullptr) {
  TFile fp;
  Open(text, &fp);
  testing::internal::CaptureStderr();
  PROTOTYPE *proto = ReadPrototype(&fp, n, damaged);
  *err = testing::internal::GetCapturedStderr();
  return proto;
}

TEST(PrototypeText, DimensionLinesGiveKindRelevanceAndDerivedRanges) {
  TFile fp;
  Open("circular non-essential 0 1\nlinear essential -0.25 0.75\nlinear fuzzy 2 6\n", &fp);
  PARAM_DESC *desc = ReadParamDesc(&fp, 3);
  ASSERT_NE(desc, nullptr);
  EXPECT_TRUE(desc[0].Circular);
  EXPECT_TRUE(desc[0].NonEssential);
  EXPECT_FLOAT_EQ(desc[0].Range, 1.0f);
  EXPECT_FLOAT_EQ(desc[0].HalfRange, 0.5f);
  EXPECT_FLOAT_EQ(desc[0].MidRange, 0.5f);
  EXPECT_FALSE(desc[1].Circular);
  EXPECT_FALSE(desc[1].NonEssential);
  EXPECT_FLOAT_EQ(desc[1].MidRange, 0.25f);
  // Only "essential" is essential.
  EXPECT_TRUE(desc[2].NonEssential);
  EXPECT_FLOAT_EQ(desc[2].HalfRange, 2.0f);
  delete[] desc;
}

TEST(PrototypeText, DamagedSizeAndDimensionLinesFailWithAMessage) {
  struct Case {
    const char *text;
    uint16_t dimensions; // 0: read a sample size
    const char *message;
  };
  // Dimensions are counted from 0 in the messages: with one line present and two asked for, the
  // missing one is "dimension 1 of 2".
  const Case cases[] = {
      {"", 0, "Missing sample size"},
      {"four\n", 0, "Bad sample size"},
      {"-1\n", 0, "outside 0..65535"},
      {"65536\n", 0, "outside 0..65535"},
      {"linear essential 0 1\n", 2, "Missing dimension 1 of 2"},
      {"linear essential zero 1\n", 1, "Bad dimension line"},
      {"linear essential\n", 1, "Bad dimension line"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TFile fp;
    Open(c.text, &fp);
    testing::internal::CaptureStderr();
    if (c.dimensions == 0) {
      // The 7 is a marker: a failed read must leave the caller's value as it was.
      uint16_t size = 7;
      EXPECT_FALSE(ReadSampleSize(&fp, &size));
      EXPECT_EQ(size, 7);
    } else {
      EXPECT_EQ(ReadParamDesc(&fp, c.dimensions), nullptr);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos);
  }
  TFile fp;
  Open("65535\n", &fp);
  uint16_t size = 0;
  EXPECT_TRUE(ReadSampleSize(&fp, &size));
  // 65535 is the largest value a uint16_t can hold, so the upper limit itself must still be
  // accepted.
  EXPECT_EQ(size, 65535);
}

TEST(PrototypeText, SphericalPrototypeGetsItsDensities) {
  std::string err;
  PROTOTYPE *proto = ReadOne("significant spherical 12\n0.1 0.2\n0.04\n", 2, &err);
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(proto->significant);
  EXPECT_FALSE(proto->merged);
  EXPECT_EQ(proto->style, kSpherical);
  EXPECT_EQ(proto->sample_count, 12u);
  EXPECT_EQ(proto->cluster, nullptr);
  EXPECT_TRUE(proto->distributions.empty());
  EXPECT_FLOAT_EQ(Mean(proto, 0), 0.1f);
  EXPECT_FLOAT_EQ(Mean(proto, 1), 0.2f);
  EXPECT_FLOAT_EQ(proto->variance.value, 0.04f);
  // The density peak of a normal distribution is 1 / sqrt(2 * pi * variance): with 0.04 that is 1
  // / sqrt(0.2513) = 1.9947. The spherical style has one variance for both dimensions, so the
  // total is this value squared. The weight is 1 / 0.04 = 25 and the deviation sqrt(0.04) = 0.2.
  EXPECT_NEAR(proto->magnitude.value, 1.9947, 1e-4);
  EXPECT_FLOAT_EQ(proto->total_magnitude, proto->magnitude.value * proto->magnitude.value);
  EXPECT_FLOAT_EQ(proto->log_magnitude, logf(proto->total_magnitude));
  EXPECT_FLOAT_EQ(proto->weight.value, 25.0f);
  EXPECT_FLOAT_EQ(StandardDeviation(proto, 1), 0.2f);
  FreePrototype(proto);
}

TEST(PrototypeText, EllipticalPrototypesHaveOneSpreadPerDimension) {
  std::string err;
  PROTOTYPE *proto = ReadOne("insignificant elliptical 3\n1 2 3\n0.25 1 4\n", 3, &err);
  ASSERT_NE(proto, nullptr);
  EXPECT_FALSE(proto->significant);
  EXPECT_EQ(proto->style, kElliptical);
  EXPECT_FLOAT_EQ(proto->weight.values[0], 4.0f);
  EXPECT_FLOAT_EQ(proto->weight.values[2], 0.25f);
  EXPECT_FLOAT_EQ(StandardDeviation(proto, 2), 2.0f);
  // With a variance per dimension the total is the product of the separate peaks, here about 0.798
  // * 0.399 * 0.199 = 0.0635. It is worked out in double so that the check does not repeat the
  // float rounding of the code under test.
  double product = 1.0;
  for (float v : {0.25f, 1.0f, 4.0f}) {
    product *= 1.0 / sqrt(2.0 * M_PI * v);
  }
  EXPECT_NEAR(proto->total_magnitude, product, 1e-6);
  FreePrototype(proto);

  // No dimensions: a total magnitude of 1.
  proto = ReadOne("significant elliptical 1\n\n\n", 0, &err);
  ASSERT_NE(proto, nullptr);
  // The empty product is 1 and its logarithm 0, so a prototype without dimensions still has usable
  // totals.
  EXPECT_FLOAT_EQ(proto->total_magnitude, 1.0f);
  EXPECT_FLOAT_EQ(proto->log_magnitude, 0.0f);
  FreePrototype(proto);
}

TEST(PrototypeText, HeadersOutsideTheFormat) {
  std::string err;
  // "mixed" is written but not read: it reads as elliptical after a message.
  PROTOTYPE *proto = ReadOne("significant mixed 5\n1 2\n3 4\n", 2, &err);
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(err, "Invalid prototype style specification:mixed\n");
  EXPECT_EQ(proto->style, kElliptical);
  EXPECT_FLOAT_EQ(proto->variance.values[1], 4.0f);
  FreePrototype(proto);

  // Unlike "mixed", "automatic" is refused: the read ends with null and there is no fallback
  // style.
  EXPECT_EQ(ReadOne("significant automatic 5\n1 2\n", 2, &err), nullptr);
  EXPECT_EQ(err, "Invalid prototype style\n");

  // A header without its sample count is refused before the numbers are used, and the message
  // repeats the header text.
  EXPECT_EQ(ReadOne("significant spherical\n1 2\n", 2, &err), nullptr);
  EXPECT_EQ(err, "Invalid prototype: significant spherical\n");

  // A negative count breaks the format: null, and the caller is told.
  bool damaged = false;
  EXPECT_EQ(ReadOne("significant spherical -3\n1 2\n0.5\n", 2, &err, &damaged), nullptr);
  EXPECT_TRUE(damaged);
  EXPECT_NE(err.find("sample count -3"), std::string::npos);

  // Counts above 28 bits keep their low bits.
  proto = ReadOne("significant spherical 268435457\n1 2\n0.5\n", 2, &err);
  ASSERT_NE(proto, nullptr);
  // 268435457 is 2^28 + 1, so keeping the low 28 bits leaves 1.
  EXPECT_EQ(proto->sample_count, 1u);
  FreePrototype(proto);
}

TEST(PrototypeText, ShortNumberLinesLeaveZeros) {
  std::string err;
  PROTOTYPE *proto = ReadOne("significant elliptical 2\n0.5 x 7\n", 3, &err);
  ASSERT_NE(proto, nullptr);
  // Two separate failures are reported. The mean line stops at "x", so 0.5 is kept and the 7 after
  // it is not used; then the variance line is missing altogether. Neither makes ReadPrototype
  // return null, so a caller that needs complete numbers cannot rely on the pointer alone.
  EXPECT_EQ(err, "Read of 3 floats failed!\nHit EOF in ReadNFloats!\n");
  EXPECT_FLOAT_EQ(proto->mean[0], 0.5f);
  EXPECT_FLOAT_EQ(proto->mean[1], 0.0f);
  EXPECT_FLOAT_EQ(proto->mean[2], 0.0f);
  EXPECT_FLOAT_EQ(proto->variance.values[0], 0.0f);
  FreePrototype(proto);
}

// Returns the bytes that the writers produce. The dimension lines come before the prototype, the
// order in which the readers expect them, and either part can be left out by passing null.
std::string Written(uint16_t n, PROTOTYPE *proto, const PARAM_DESC *desc = nullptr) {
  return WrittenBytes([&](FILE *fp) {
    if (desc != nullptr) {
      WriteParamDesc(fp, n, desc);
    }
    if (proto != nullptr) {
      WritePrototype(fp, n, proto);
    }
    return true;
  });
}

// The expected strings fix every space. The sample count is padded to six columns, so 3 gets five
// spaces before it, while 123456 fills the field and touches the word "mixed". The German locale
// is tried because its decimal comma would otherwise turn 0.25 into text that does not match the
// format.
TEST(PrototypeText, WrittenFormIsExactInEveryLocale) {
  PROTOTYPE spherical_proto;
  spherical_proto.significant = false;
  spherical_proto.style = kSpherical;
  spherical_proto.sample_count = 3;
  spherical_proto.mean = {0.25f, -1.5f};
  spherical_proto.variance.value = 0.125f;
  const std::string spherical =
      "insignificant spherical     3\n\t  0.250000 -1.500000\n\t  0.125000\n";

  // The prototype only points at this local array, so it must not be passed to FreePrototype.
  float variances[2] = {0.5f, 2.0f};
  PROTOTYPE mixed_proto;
  mixed_proto.significant = true;
  mixed_proto.style = kMixed;
  mixed_proto.sample_count = 123456;
  mixed_proto.mean = {1.0f, 2.0f};
  // The mixed style has an extra line with one distribution name per dimension, between the means
  // and the variances.
  mixed_proto.distributions = {kUniform, kRandom};
  mixed_proto.variance.values = variances;
  const std::string mixed =
      "significant   mixed123456\n\t  1.000000  2.000000\n\t   uniform    random\n\t  0.500000  "
      "2.000000\n";

  PROTOTYPE automatic_proto;
  automatic_proto.style = kAutomatic;
  automatic_proto.sample_count = 1;
  automatic_proto.mean = {0.0f};
  // The automatic style has no variances to write, so the text ends right after the tab that would
  // start their line.
  const std::string automatic = "insignificant automatic     1\n\t  0.000000\n\t";

  // The initializers follow the field order Circular, NonEssential, Min, Max, Range, HalfRange,
  // MidRange. Only the first four reach the text; the last three can be derived again on reading.
  PARAM_DESC desc[2] = {{true, true, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f},
                        {false, false, -0.25f, 0.75f, 1.0f, 0.5f, 0.25f}};
  const std::string dimensions =
      "circular non-essential   0.000000   1.000000\n"
      "linear   essential      -0.250000   0.750000\n";

  const char *locales[] = {"C", "de_DE.UTF-8"};
  for (const char *locale : locales) {
    SCOPED_TRACE(locale);
    // The locale belongs to the whole process, so it has to be put back for later tests. The name
    // is copied into a string because a later setlocale call may overwrite the buffer it returned.
    std::string saved = setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so skipping the rest of the loop leaves no locale to
    // restore.
    if (setlocale(LC_ALL, locale) == nullptr) {
      continue; // the locale is not installed here
    }
    EXPECT_EQ(Written(2, &spherical_proto), spherical);
    EXPECT_EQ(Written(2, &mixed_proto), mixed);
    EXPECT_EQ(Written(1, &automatic_proto), automatic);
    EXPECT_EQ(Written(2, nullptr, desc), dimensions);
    setlocale(LC_ALL, saved.c_str());
  }
}

TEST(PrototypeText, WrittenPrototypesReadBack) {
  float variances[3] = {0.01f, 0.02f, 0.5f};
  PROTOTYPE proto;
  proto.significant = true;
  proto.style = kElliptical;
  proto.sample_count = 42;
  proto.mean = {0.125f, -0.0625f, 0.75f};
  proto.variance.values = variances;
  PARAM_DESC desc[3] = {{false, false, -0.25f, 0.75f, 1.0f, 0.5f, 0.25f},
                        {true, true, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f},
                        {false, true, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f}};
  // The sample size line is added by hand because Written produces only the dimension lines and
  // the prototype. The three readers then take their parts in turn from the same TFile, so their
  // order must match the text.
  std::string text = "3\n" + Written(3, &proto, desc);
  TFile fp;
  Open(text, &fp);
  uint16_t n = 0;
  ASSERT_TRUE(ReadSampleSize(&fp, &n));
  ASSERT_EQ(n, 3);
  PARAM_DESC *read_desc = ReadParamDesc(&fp, n);
  ASSERT_NE(read_desc, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read_desc[i].Circular, desc[i].Circular);
    EXPECT_EQ(read_desc[i].NonEssential, desc[i].NonEssential);
    EXPECT_FLOAT_EQ(read_desc[i].Min, desc[i].Min);
    EXPECT_FLOAT_EQ(read_desc[i].Max, desc[i].Max);
  }
  delete[] read_desc;
  PROTOTYPE *back = ReadPrototype(&fp, n);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->significant);
  EXPECT_EQ(back->style, kElliptical);
  EXPECT_EQ(back->sample_count, 42u);
  for (int i = 0; i < 3; ++i) {
    // The means and variances chosen here fit in the six decimals that are written, so nothing is
    // lost on the way through the text.
    EXPECT_FLOAT_EQ(back->mean[i], proto.mean[i]);
    EXPECT_FLOAT_EQ(back->variance.values[i], variances[i]);
  }
  FreePrototype(back);
}

TEST(PrototypeRecords, SamplesComeLeftToRightAndFreeingClearsTheClusterFlag) {
  // ((s0 s1) (s2 (s3 s4)))
  auto sample = [](int id) {
    auto *c = new CLUSTER;
    c->sample_count = 1;
    c->char_id = id;
    return c;
  };
  auto join = [](CLUSTER *l, CLUSTER *r) {
    auto *c = new CLUSTER;
    c->left = l;
    c->right = r;
    c->sample_count = l->sample_count + r->sample_count;
    return c;
  };
  CLUSTER *root = join(join(sample(0), sample(1)), join(sample(2), join(sample(3), sample(4))));
  // The walk keeps its position in a list that starts with just the root. NextSample updates the
  // list through the pointer and returns one leaf at a time; at the end it returns null and the
  // list is empty.
  list_rec *state = push(nullptr, root);
  std::vector<int> order;
  while (CLUSTER *s = NextSample(&state)) {
    order.push_back(s->char_id);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(state, nullptr);

  auto *proto = new PROTOTYPE;
  proto->style = kElliptical;
  proto->variance.values = new float[1];
  proto->magnitude.values = new float[1];
  proto->weight.values = new float[1];
  // Prototype and cluster are linked both ways: the prototype points at its cluster, and the
  // cluster's flag says that a prototype was made from it. FreeProtoList clears the flag and
  // empties the list but leaves the tree to its owner, which is why root is deleted separately
  // below.
  proto->cluster = root;
  root->prototype = true;
  list_rec *protos = push(nullptr, proto);
  FreeProtoList(&protos);
  EXPECT_EQ(protos, nullptr);
  EXPECT_FALSE(root->prototype);
  delete root; // the whole tree, checked by the sanitizer build
}

// All three stored values are 4, so the results show the rule for each distribution: a normal
// dimension gives sqrt(4) = 2, while uniform and random dimensions return the stored value itself.
// The automatic style gives 0 without regard to what is stored.
TEST(PrototypeRecords, StandardDeviationByDistribution) {
  float variances[3] = {4.0f, 4.0f, 4.0f};
  PROTOTYPE proto;
  proto.style = kMixed;
  proto.distributions = {kNormal, kUniform, kRandom};
  proto.variance.values = variances;
  EXPECT_FLOAT_EQ(StandardDeviation(&proto, 0), 2.0f);
  EXPECT_FLOAT_EQ(StandardDeviation(&proto, 1), 4.0f);
  EXPECT_FLOAT_EQ(StandardDeviation(&proto, 2), 4.0f);
  proto.style = kAutomatic;
  EXPECT_FLOAT_EQ(StandardDeviation(&proto, 0), 0.0f);
  proto.variance.values = nullptr;
}

} // namespace
} // namespace zorvangel
