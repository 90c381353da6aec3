// Leaving out classes that cannot add an answer: a class is not matched
// when even its best possible match would be dropped as too far below the
// best answer so far. The answers must be those of matching every class,
// to the bit, on the static, shape and adapted paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "classification_results.h"
#include "matching_fixtures.h"
#include "scoped_setting.h"
#include "shape_table.h"
#include "training_sample.h"

namespace zorvangel {
namespace {

// Empty when the lists agree in every field, else where they part.
std::string Difference(const std::vector<UnicharRating> &a, const std::vector<UnicharRating> &b) {
  std::ostringstream why;
  if (a.size() != b.size()) {
    why << "sizes " << a.size() << " and " << b.size();
    return why.str();
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const UnicharRating &x = a[i];
    const UnicharRating &y = b[i];
    bool same = x.unichar_id == y.unichar_id && std::memcmp(&x.rating, &y.rating, 4) == 0 &&
                x.adapted == y.adapted && x.config == y.config &&
                x.feature_misses == y.feature_misses && x.fonts.size() == y.fonts.size();
    for (size_t f = 0; same && f < x.fonts.size(); ++f) {
      same =
          x.fonts[f].fontinfo_id == y.fonts[f].fontinfo_id && x.fonts[f].score == y.fonts[f].score;
    }
    if (!same) {
      why << "entry " << i << ": " << x.unichar_id << " " << x.rating << " and " << y.unichar_id
          << " " << y.rating;
      return why.str();
    }
  }
  return "";
}

class ClassSkipTest : public testing::Test {
 protected:
  void SetUp() override {
    // Shapes of different proportions, sizes and heights, so that the
    // normalisation factors part the classes widely.
    blobs_.push_back(RectBlob(100, 0, 160, 60));
    blobs_.push_back(RectBlob(120, 0, 136, 90));
    blobs_.push_back(RectBlob(100, 30, 190, 46));
    blobs_.push_back(RectBlob(100, 0, 140, 70));
    blobs_.push_back(RectBlob(100, 50, 120, 70));
    blobs_.push_back(RectBlob(100, -20, 110, 80));
    blobs_.push_back(RingBlob(100, 0, 60, 16));
    blobs_.push_back(RingBlob(100, 0, 90, 10));
    blobs_.push_back(RingBlob(100, 40, 40, 8));
    blobs_.push_back(RingBlob(100, 0, 80, 30));
    letters_ = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", ".", "-"};
    std::vector<std::pair<std::string, const TBLOB *>> known;
    for (size_t i = 0; i < blobs_.size(); ++i) {
      known.emplace_back(letters_[i], blobs_[i].blob.get());
    }
    data_ = MakeStaticData(letters_, known);
    classify_.UseCharset(letters_);
    std::string err;
    ASSERT_TRUE(InitFromStaticData(data_, &mgr_, &classify_, &err)) << err;
    // The pruner passes every class with features, so that many are
    // matched per sample.
    classify_.classify_class_pruner_threshold.set_value(0);
  }

  // Every blob's sample, its varied copies and random samples.
  std::vector<std::unique_ptr<TrainingSample>> Samples() {
    std::vector<std::unique_ptr<TrainingSample>> samples;
    for (const HeldBlob &held : blobs_) {
      INT_FX_RESULT_STRUCT fx;
      std::vector<INT_FEATURE_STRUCT> bl;
      std::unique_ptr<TrainingSample> sample(BlobToTrainingSample(*held.blob, false, &fx, &bl));
      if (sample == nullptr) {
        continue;
      }
      for (int variant = 0; variant < 13; ++variant) {
        samples.emplace_back(sample->RandomizedCopy(variant));
      }
      samples.push_back(std::move(sample));
    }
    std::mt19937 rng(69);
    for (int i = 0; i < 150; ++i) {
      INT_FX_RESULT_STRUCT fx;
      fx.Length = static_cast<int32_t>(rng() % 3000 + 50);
      fx.Ymean = static_cast<int16_t>(rng() % 200);
      fx.Rx = static_cast<int16_t>(rng() % 300);
      fx.Ry = static_cast<int16_t>(rng() % 300);
      int bottom = static_cast<int>(rng() % 120);
      TBOX box(0, static_cast<int16_t>(bottom), 50, static_cast<int16_t>(bottom + rng() % 120));
      std::vector<INT_FEATURE_STRUCT> features(rng() % 90 + 1);
      for (INT_FEATURE_STRUCT &f : features) {
        f.X = static_cast<uint8_t>(rng());
        f.Y = static_cast<uint8_t>(rng());
        f.Theta = static_cast<uint8_t>(rng());
      }
      samples.emplace_back(TrainingSample::CopyFromFeatures(fx, box, features.data(),
                                                            static_cast<int>(features.size())));
    }
    return samples;
  }

  // Class k names shape k, which holds its own character and the next,
  // and the characters of one shape of another font.
  void UseShapes() {
    const int count = static_cast<int>(blobs_.size());
    auto *shapes = new ShapeTable(classify_.unicharset);
    for (int k = 0; k < count; ++k) {
      int id = classify_.Id(letters_[k].c_str());
      shapes->AddShape(id, 0);
      shapes->AddToShape(k, classify_.Id(letters_[(k + 1) % count].c_str()), 1);
      classify_.AddFontSet({k});
      classify_.StaticTemplates->Class[id]->font_set_id = classify_.fontset_table_.size() - 1;
    }
    classify_.static_shape_table_.reset(shapes);
    // The pruner reads a cutoff per class from the shapes' table.
    classify_.shape_cutoffs_.assign(classify_.StaticTemplates->NumClasses, 0);
    for (uint32_t c = 0; c < classify_.StaticTemplates->NumClasses; ++c) {
      classify_.shape_cutoffs_[c] = classify_.CharNormCutoffTable[c];
    }
  }

  // Runs every sample through static matching with and without leaving
  // classes out, under several pads and multipliers; returns the classes
  // left out.
  int64_t CompareStatic() {
    std::vector<std::unique_ptr<TrainingSample>> samples = Samples();
    int64_t skipped_before = classify_.hopeless_classes_skipped();
    const struct {
      double pad;
      int multiplier;
    } settings[] = {{0.0, 10}, {0.02, 10}, {0.15, 10}, {0.4, 10}, {0.1, 30}, {0.1, 0}, {0.1, -30}};
    for (const auto &setting : settings) {
      ScopedSetting<DoubleParam> pad(classify_.matcher_bad_match_pad, setting.pad);
      ScopedSetting<IntParam> multiplier(classify_.classify_integer_matcher_multiplier,
                                         setting.multiplier);
      for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE("pad " + std::to_string(setting.pad) + " multiplier " +
                     std::to_string(setting.multiplier) + " sample " + std::to_string(i));
        std::vector<UnicharRating> all;
        std::vector<UnicharRating> some;
        classify_.set_skip_hopeless_classes(false);
        classify_.CharNormTrainingSample(false, -1, *samples[i], &all);
        classify_.set_skip_hopeless_classes(true);
        classify_.CharNormTrainingSample(false, -1, *samples[i], &some);
        EXPECT_EQ(Difference(all, some), "");
      }
    }
    return classify_.hopeless_classes_skipped() - skipped_before;
  }

  std::vector<HeldBlob> blobs_;
  std::vector<std::string> letters_;
  StaticData data_;
  ZorvdataManager mgr_;
  MatchClassify classify_;
};

TEST_F(ClassSkipTest, StaticAnswersAreThoseOfMatchingEveryClass) {
  // Otherwise the comparison would show nothing.
  EXPECT_GT(CompareStatic(), 100);
}

// Strictly below, as AddNewResult drops: a class whose best possible
// answer ties the top rating less the pad is still matched.
TEST_F(ClassSkipTest, AClassIsLeftOutOnlyStrictlyBelowTheTopLessThePad) {
  const int a = classify_.Id("a");
  std::vector<uint8_t> cn_factors(classify_.unicharset.size(), 40);
  const INT_CLASS_STRUCT *templ = classify_.StaticTemplates->Class[a];
  auto best = static_cast<float>(
      classify_.ComputeCorrectedRating(false, a, 0.0, 0.75, 0, 0, 60, 12, 10, cn_factors.data()));
  ASSERT_GT(best, 0.0f);
  auto hopeless = [&](float top, double pad) {
    ScopedSetting<DoubleParam> pad_setting(classify_.matcher_bad_match_pad, pad);
    ADAPT_RESULTS results;
    results.top_rating = top;
    return classify_.ClassIsHopelessAt(nullptr, a, templ, 0.75, 0, 60, 0.0f, 12, 10,
                                       cn_factors.data(), results);
  };
  EXPECT_FALSE(hopeless(best, 0.0));
  EXPECT_TRUE(hopeless(std::nextafter(best, 2.0f), 0.0));
  EXPECT_FALSE(hopeless(std::nextafter(best, 2.0f), 0.1));
  EXPECT_FALSE(hopeless(best + 0.09f, 0.1));
  EXPECT_TRUE(hopeless(best + 0.11f, 0.1));
  // A disabled character adds nothing, so any top leaves it out.
  classify_.unicharset.set_black_and_whitelist("a", nullptr, nullptr);
  EXPECT_TRUE(hopeless(0.01f, 0.1));
}

TEST_F(ClassSkipTest, ShapeAnswersAreThoseOfMatchingEveryClass) {
  UseShapes();
  // A disabled character is never an answer.
  classify_.unicharset.set_black_and_whitelist("c", nullptr, nullptr);
  EXPECT_GT(CompareStatic(), 100);
}

TEST_F(ClassSkipTest, TheSkipIsOffWhereItCouldChangeAnything) {
  std::vector<std::unique_ptr<TrainingSample>> samples = Samples();
  auto skipped = [&] {
    int64_t before = classify_.hopeless_classes_skipped();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const auto &sample : samples) {
      std::vector<UnicharRating> results;
      classify_.CharNormTrainingSample(false, -1, *sample, &results);
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return classify_.hopeless_classes_skipped() - before;
  };
  // Output per class, a negative pad or miss scale: every class is matched.
  {
    ScopedSetting<IntParam> flags(classify_.matcher_debug_flags, 1);
    EXPECT_EQ(skipped(), 0);
  }
  {
    ScopedSetting<IntParam> level(classify_.classify_debug_level, 2);
    EXPECT_EQ(skipped(), 0);
  }
  {
    ScopedSetting<DoubleParam> pad(classify_.matcher_bad_match_pad, -0.01);
    EXPECT_EQ(skipped(), 0);
  }
  {
    ScopedSetting<DoubleParam> scale(classify_.zorvedit_class_miss_scale, -0.01);
    EXPECT_EQ(skipped(), 0);
  }
  EXPECT_GT(skipped(), 0);
}

TEST_F(ClassSkipTest, AdaptedAndAmbiguityAnswersAreThoseOfMatchingEveryClass) {
  for (size_t k = 0; k < blobs_.size(); ++k) {
    AddLearnedConfig(&classify_, classify_.AdaptedTemplates.get(),
                     classify_.Id(letters_[k].c_str()), ProtosAlong(BlFeatures(*blobs_[k].blob)),
                     true, 0);
  }
  std::vector<int32_t> every_class;
  for (size_t k = 0; k < blobs_.size(); ++k) {
    every_class.push_back(classify_.Id(letters_[k].c_str()));
  }
  every_class.push_back(-1);
  for (double pad : {0.0, 0.15, 0.4}) {
    ScopedSetting<DoubleParam> pad_setting(classify_.matcher_bad_match_pad, pad);
    for (size_t k = 0; k < blobs_.size(); ++k) {
      SCOPED_TRACE("pad " + std::to_string(pad) + " blob " + std::to_string(k));
      TBLOB *blob = blobs_[k].blob.get();
      INT_FX_RESULT_STRUCT fx;
      std::vector<INT_FEATURE_STRUCT> bl;
      std::unique_ptr<TrainingSample> sample(BlobToTrainingSample(*blob, false, &fx, &bl));
      ASSERT_NE(sample, nullptr);
      ADAPT_RESULTS all;
      ADAPT_RESULTS some;
      classify_.set_skip_hopeless_classes(false);
      classify_.BaselineClassifier(blob, bl, fx, classify_.AdaptedTemplates.get(), &all);
      classify_.AmbigClassifier(bl, fx, blob, classify_.StaticTemplates.get(), nullptr,
                                every_class.data(), &all);
      classify_.set_skip_hopeless_classes(true);
      classify_.BaselineClassifier(blob, bl, fx, classify_.AdaptedTemplates.get(), &some);
      classify_.AmbigClassifier(bl, fx, blob, classify_.StaticTemplates.get(), nullptr,
                                every_class.data(), &some);
      EXPECT_EQ(Difference(all.matches, some.matches), "");
      EXPECT_EQ(all.top_rating, some.top_rating);
      EXPECT_EQ(all.top_unichar_id, some.top_unichar_id);
      EXPECT_EQ(all.has_whole_char, some.has_whole_char);
    }
  }
}

// The ambiguity matcher has no pruner factors to decide a class at once:
// every character is bounded with its own factor and position penalty,
// with and without shapes.
TEST_F(ClassSkipTest, AmbiguityAnswersAreThoseOfMatchingEveryClass) {
  std::vector<int32_t> every_class;
  for (size_t k = 0; k < blobs_.size(); ++k) {
    every_class.push_back(classify_.Id(letters_[k].c_str()));
  }
  every_class.push_back(-1);
  // Three characters that pay for sitting outside their heights.
  ScopedSetting<DoubleParam> junk(classify_.classify_misfit_junk_penalty, 0.3);
  for (const char *misfit : {"h", "i", "j"}) {
    classify_.unicharset.set_isalpha(classify_.Id(misfit), false);
    classify_.unicharset.set_top_bottom(classify_.Id(misfit), 0, 30, 40, 90);
  }
  // Each drawn blob with its own features, and random features in boxes
  // of every height, some near a drawn blob's.
  struct Case {
    const TBLOB *blob;
    INT_FX_RESULT_STRUCT fx;
    std::vector<INT_FEATURE_STRUCT> features;
  };
  std::vector<Case> cases;
  for (const HeldBlob &held : blobs_) {
    Case c{held.blob.get(), {}, {}};
    std::unique_ptr<TrainingSample> sample(
        BlobToTrainingSample(*held.blob, false, &c.fx, &c.features));
    ASSERT_NE(sample, nullptr);
    cases.push_back(c);
  }
  std::mt19937 rng(69);
  std::vector<HeldBlob> boxes;
  for (int i = 0; i < 16; ++i) {
    int bottom = static_cast<int>(rng() % 100) - 10;
    boxes.push_back(RectBlob(100, bottom, 105 + static_cast<int>(rng() % 100),
                             bottom + 5 + static_cast<int>(rng() % 110)));
  }
  const size_t drawn = cases.size();
  for (int i = 0; i < 400; ++i) {
    Case c = cases[rng() % drawn];
    c.blob = boxes[rng() % boxes.size()].blob.get();
    // Short outlines, where the normalisation weighs most.
    c.fx.Length = static_cast<int32_t>(rng() % 600 + 20);
    c.fx.Ymean = static_cast<int16_t>(rng() % 200);
    c.fx.Rx = static_cast<int16_t>(rng() % 300);
    c.fx.Ry = static_cast<int16_t>(rng() % 300);
    if (i % 4 == 0) {
      c.features.resize(rng() % 90 + 1);
    }
    for (INT_FEATURE_STRUCT &f : c.features) {
      if (i % 4 == 0 || rng() % 8 == 0) {
        f.X = static_cast<uint8_t>(rng());
        f.Y = static_cast<uint8_t>(rng());
        f.Theta = static_cast<uint8_t>(rng());
      }
    }
    cases.push_back(c);
  }
  for (bool shaped : {false, true}) {
    if (shaped) {
      UseShapes();
    }
    int64_t skipped_before = classify_.hopeless_classes_skipped();
    for (double pad : {0.0, 0.1, 0.4}) {
      for (int multiplier : {10, 30}) {
        ScopedSetting<DoubleParam> pad_setting(classify_.matcher_bad_match_pad, pad);
        ScopedSetting<IntParam> multiplier_setting(classify_.classify_integer_matcher_multiplier,
                                                   multiplier);
        for (size_t i = 0; i < cases.size(); ++i) {
          SCOPED_TRACE(std::string(shaped ? "shapes" : "classes") + " pad " + std::to_string(pad) +
                       " multiplier " + std::to_string(multiplier) + " case " + std::to_string(i));
          const Case &c = cases[i];
          ADAPT_RESULTS all;
          ADAPT_RESULTS some;
          classify_.set_skip_hopeless_classes(false);
          classify_.AmbigClassifier(c.features, c.fx, c.blob, classify_.StaticTemplates.get(),
                                    nullptr, every_class.data(), &all);
          classify_.set_skip_hopeless_classes(true);
          classify_.AmbigClassifier(c.features, c.fx, c.blob, classify_.StaticTemplates.get(),
                                    nullptr, every_class.data(), &some);
          EXPECT_EQ(Difference(all.matches, some.matches), "");
          EXPECT_EQ(all.top_rating, some.top_rating);
          EXPECT_EQ(all.top_unichar_id, some.top_unichar_id);
        }
      }
    }
    // Otherwise the comparison would show nothing.
    EXPECT_GT(classify_.hopeless_classes_skipped() - skipped_before, 50);
  }
}

} // namespace
} // namespace zorvangel
