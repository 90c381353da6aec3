// Test helpers for blob features, adapted templates and classification:
// a classifier that shows its protected state, polygonal blobs made from
// chain-code rectangles and rings, prototypes along their features and
// adapted classes taught by the template-building steps.
#ifndef ZORVANGEL_TESTS_CLASSIFY_MATCHING_FIXTURES_H_
#define ZORVANGEL_TESTS_CLASSIFY_MATCHING_FIXTURES_H_

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../ccstruct/outline_builder.h"
#include "../dict/dict_fixtures.h"
#include "adapted_templates.h"
#include "blobs.h"
#include "classifier_components.h"
#include "classifier_fixtures.h"
#include "classify.h"
#include "coutln.h"
#include "feature_extraction.h"
#include "feature_summary.h"
#include "stepblob.h"
#include "template_builder.h"
#include "training_sample.h"

namespace zorvangel {

// The classifier with the rest of its protected state in reach of the
// tests.
class MatchClassify : public TestClassify {
 public:
  using Classify::AdaptedTemplates;
  using Classify::BackupTemplates;
  using Classify::BaselineCutoffTable;
  using Classify::ConfigMaskAll;
  using Classify::hopeless_classes_skipped;
  using Classify::int_matcher_;
  using Classify::ProtoMaskAll;
  using Classify::set_skip_hopeless_classes;
  using Classify::static_shape_classifier_;
};

// A polygonal blob with the chain-code blob its vertices point into.
struct HeldBlob {
  std::unique_ptr<C_BLOB> source;
  std::unique_ptr<TBLOB> blob;
};

// The outlines (owned by the blob from then on), nested by containment,
// approximated with their source steps kept, in image coordinates.
inline HeldBlob MakeHeldBlob(const std::vector<C_OUTLINE *> &outlines) {
  HeldBlob held;
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  for (C_OUTLINE *outline : outlines) {
    it.add_to_end(outline);
  }
  held.source = std::make_unique<C_BLOB>(&list);
  held.blob.reset(TBLOB::PolygonalCopy(true, held.source.get()));
  // An identity normalisation, so that the chain code and the polygon agree
  // (a default one shifts y by the baseline offset).
  held.blob->Normalize(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, false,
                       nullptr);
  return held;
}

inline HeldBlob RectBlob(int left, int bottom, int right, int top) {
  return MakeHeldBlob({MakeRect(left, bottom, right, top)});
}

// A square ring: an outer square with a square hole of the given margin.
inline HeldBlob RingBlob(int left, int bottom, int size, int margin) {
  return MakeHeldBlob({MakeRect(left, bottom, left + size, bottom + size),
                       MakeRect(left + margin, bottom + margin, left + size - margin,
                                bottom + size - margin, true)});
}

// Prototypes lying on the features: one per feature, one feature long, in
// the unit square the templates use.
inline std::vector<PROTO_STRUCT> ProtosAlong(const std::vector<INT_FEATURE_STRUCT> &features) {
  std::vector<PROTO_STRUCT> protos;
  for (const INT_FEATURE_STRUCT &f : features) {
    PROTO_STRUCT proto;
    proto.X = (f.X - 128.0f) / 256.0f;
    proto.Y = (f.Y - 128.0f) / 256.0f;
    proto.Angle = f.Theta / 256.0f;
    proto.Length = 12.8f / 256.0f;
    FillABC(&proto);
    protos.push_back(proto);
  }
  return protos;
}

// Teaches an adapted class one configuration of new prototypes by the
// template-building steps: each prototype goes into the integer class and
// both pruners, the configuration names them. A temporary configuration
// keeps its prototypes temporary; a permanent one makes them permanent and
// takes the ambiguity list. Returns the configuration id.
inline int AddLearnedConfig(Classify *classify, ADAPT_TEMPLATES_STRUCT *templates, int class_id,
                            std::vector<PROTO_STRUCT> protos, bool permanent, int font_id,
                            const std::vector<int32_t> &ambigs = {}) {
  ADAPT_CLASS_STRUCT *adapted = templates->Classes[class_id];
  INT_CLASS_STRUCT *int_class = templates->IntTemplates->Class[class_id];
  if (adapted->IsEmpty() && !protos.empty()) {
    ++templates->NonEmptyClassCount;
  }
  uint32_t config_bits[kAdaptedProtoWords] = {};
  int last_proto = -1;
  for (PROTO_STRUCT &proto : protos) {
    int proto_id = AddIntProto(int_class);
    if (proto_id < 0) {
      break;
    }
    classify->ConvertProto(&proto, proto_id, int_class);
    AddProtoToProtoPruner(&proto, proto_id, int_class, false);
    AddProtoToClassPruner(&proto, class_id, templates->IntTemplates);
    SetBitOn(config_bits, proto_id);
    last_proto = proto_id;
    if (permanent) {
      SetBitOn(adapted->PermProtoBits, proto_id);
    } else {
      auto *entry = new TEMP_PROTO_ENTRY;
      entry->ProtoIndex = static_cast<uint16_t>(proto_id);
      entry->Proto = proto;
      adapted->TempProtoList = push(adapted->TempProtoList, entry);
    }
  }
  int config_id = AddIntConfig(int_class);
  ConvertConfig(config_bits, config_id, int_class);
  if (permanent) {
    auto *config = new PERM_CONFIG_STRUCT;
    config->AmbigList = new int32_t[ambigs.size() + 1];
    for (size_t i = 0; i < ambigs.size(); ++i) {
      config->AmbigList[i] = ambigs[i];
    }
    config->AmbigList[ambigs.size()] = -1;
    config->FontInfoId = font_id;
    adapted->Configs[config_id].Perm = config;
    SetBitOn(adapted->PermConfigBits, config_id);
    if (adapted->PermConfigCount++ == 0) {
      templates->CountPermanentClass();
    }
  } else {
    auto *config = new TEMP_CONFIG_STRUCT(std::max(last_proto, 0), font_id);
    for (int w = 0; w < config->ProtoWordCount; ++w) {
      config->ProtoBits[w] = config_bits[w];
    }
    adapted->Configs[config_id].Temp = config;
  }
  return config_id;
}

// The BL (first) or CN (second) features of a blob.
inline std::vector<INT_FEATURE_STRUCT> FeaturesOf(const TBLOB &blob, bool character_normalised) {
  InitIntegerFX();
  std::vector<INT_FEATURE_STRUCT> bl;
  std::vector<INT_FEATURE_STRUCT> cn;
  INT_FX_RESULT_STRUCT fx;
  Classify::ExtractFeatures(blob, false, &bl, &cn, &fx, nullptr);
  return character_normalised ? cn : bl;
}
inline std::vector<INT_FEATURE_STRUCT> CnFeatures(const TBLOB &blob) {
  return FeaturesOf(blob, true);
}
inline std::vector<INT_FEATURE_STRUCT> BlFeatures(const TBLOB &blob) {
  return FeaturesOf(blob, false);
}

// The three required components of a static classifier that knows each
// listed character by the CN features of one blob: one configuration in
// font 0, the blob's feature count as cutoff, and normalisation prototypes
// without characters.
struct StaticData {
  std::vector<char> unicharset;
  std::vector<char> inttemp;
  std::string pffmtable;
  std::string normproto;
};

// What a test may change of that data.
struct StaticDataOptions {
  bool with_font = true;           // font 0 in the font table
  std::vector<int> font_set = {0}; // the font set of every known class
};

inline StaticData MakeStaticData(const std::vector<std::string> &letters,
                                 const std::vector<std::pair<std::string, const TBLOB *>> &known,
                                 const StaticDataOptions &options = StaticDataOptions()) {
  TestClassify builder;
  builder.UseCharset(letters);
  if (options.with_font) {
    builder.AddFont("testfont", 0, false);
  }
  const UNICHARSET &set = builder.unicharset;
  std::vector<CLASS_STRUCT> classes(set.size());
  StaticData data;
  std::string protos;
  for (const auto &entry : known) {
    int id = set.unichar_to_id(entry.first.c_str());
    CLASS_STRUCT &float_class = classes[id];
    std::vector<INT_FEATURE_STRUCT> features = CnFeatures(*entry.second);
    int config = AddConfigToClass(&float_class);
    for (const PROTO_STRUCT &proto : ProtosAlong(features)) {
      int p = AddProtoToClass(&float_class);
      float_class.Prototypes[p] = proto;
      SetBitOn(float_class.Configurations[config], p);
    }
    float_class.font_set = options.font_set;
    data.pffmtable += entry.first + " " + std::to_string(features.size()) + "\n";
    // One tight elliptical prototype at the blob's own size and position.
    INT_FX_RESULT_STRUCT fx;
    std::vector<INT_FEATURE_STRUCT> bl;
    std::unique_ptr<TrainingSample> sample(BlobToTrainingSample(*entry.second, false, &fx, &bl));
    std::ostringstream proto;
    proto.imbue(std::locale::classic());
    proto << entry.first << " 1\nsignificant elliptical 10\n";
    for (int d = 0; d < 4; ++d) {
      proto << " " << sample->cn_feature(d);
    }
    proto << "\n 0.0001 0.0001 0.0001 0.0001\n";
    protos += proto.str();
  }
  testing::internal::CaptureStderr(); // the classes left without prototypes
  std::unique_ptr<INT_TEMPLATES_STRUCT> templates(builder.CreateIntTemplates(classes.data(), set));
  data.inttemp.clear();
  testing::internal::GetCapturedStderr();
  // The stored layout without the writer's own font-set check, so that the
  // tests can also store what disagrees.
  std::string bytes = StoredTemplates(*templates, 5, false, builder, set.size());
  data.inttemp.assign(bytes.begin(), bytes.end());
  for (CLASS_STRUCT &float_class : classes) {
    FreeClassFields(&float_class);
  }
  data.normproto = NormProtoDimensions() + protos;
  std::string charset;
  set.save_to_string(charset);
  data.unicharset.assign(charset.begin(), charset.end());
  return data;
}

// Initialises the classifier, whose character set is the data's, from the
// data put in mgr as "tst.traineddata"; false with the messages in *err.
inline bool InitFromStaticData(const StaticData &data, ZorvdataManager *mgr, Classify *classify,
                               std::string *err) {
  classify->data_path_prefix = "tst.";
  MakeContainer(
      mgr, "tst.traineddata",
      {{ZORV_UNICHARSET, data.unicharset},
       {ZORV_INTTEMP, data.inttemp},
       {ZORV_PFFMTABLE, std::vector<char>(data.pffmtable.begin(), data.pffmtable.end())},
       {ZORV_NORMPROTO, std::vector<char>(data.normproto.begin(), data.normproto.end())}});
  testing::internal::CaptureStderr();
  bool ok = classify->InitAdaptiveClassifier(mgr);
  *err = testing::internal::GetCapturedStderr();
  return ok;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CLASSIFY_MATCHING_FIXTURES_H_
