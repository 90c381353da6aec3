// Float classes, text components and the container of the legacy data.
#include "legacy_data.h"

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "feature_kinds.h"
#include "normalization_match.h"
#include "zorvdatamanager.h"

namespace zorvangel {

namespace {

// What writer puts into a C stream, as a string.
template <typename Write>
std::string StreamBytes(Write write) {
  // The stream allocates this buffer itself and sets both variables, so the buffer is released
  // with free() below.
  char *data = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&data, &size);
  write(fp);
  // Closing flushes the stream and settles data and size; read earlier, they could miss the last
  // writes. Taking size rather than stopping at a zero byte keeps binary output whole.
  fclose(fp);
  std::string bytes(data, size);
  free(data);
  return bytes;
}

const char *TextOf(const UNICHARSET &unicharset, int id) {
  // A literal space here would blur into the separator, leaving the line with no readable first
  // field.
  return id == 0 ? "NULL" : unicharset.id_to_unichar(id);
}

} // namespace

void MakeFloatClass(const TrainedCharacter &trained, CLASS_STRUCT *float_class) {
  for (const auto &[font_id, protos] : trained.micro_protos) {
    // Tested before a configuration is added, so font_set gains one entry for each configuration.
    // Fonts come in ascending id order, so the highest ids are the ones dropped.
    if (float_class->NumConfigs >= kMaxTrainedConfigs) {
      break;
    }
    int config = AddConfigToClass(float_class);
    for (const PROTOTYPE *prototype : protos) {
      // This leaves only the inner loop: the font keeps the prototypes added so far, and later
      // fonts still get a configuration, though an empty one.
      if (float_class->NumProtos >= kMaxTrainedProtos) {
        break;
      }
      int id = AddProtoToClass(float_class);
      PROTO_STRUCT &proto = float_class->Prototypes[id];
      // Micro features are centred already as the matcher expects them.
      proto.X = prototype->mean[0];
      proto.Y = prototype->mean[1];
      proto.Length = prototype->mean[2];
      proto.Angle = prototype->mean[3];
      FillABC(&proto);
      // One bit per prototype in 32-bit words: id 37 sets bit 5 of word 1. Prototypes are not
      // shared between fonts, so each bit is set in one configuration only.
      float_class->Configurations[config][id / 32] |= 1u << (id % 32);
    }
    float_class->font_set.push_back(font_id);
  }
}

std::string NormProtoText(const UNICHARSET &unicharset,
                          const std::map<int, TrainedCharacter> &characters) {
  std::string text = std::to_string(kCharNormDimensions) + "\n";
  text += StreamBytes(
      [](FILE *fp) { WriteParamDesc(fp, CharNormDesc.NumParams, CharNormDesc.ParamDesc); });
  for (const auto &[id, trained] : characters) {
    // Filtered first because the count is written ahead of the prototypes and must match how many
    // follow.
    std::vector<const PROTOTYPE *> elliptical;
    for (const PROTOTYPE *proto : trained.norm_protos) {
      if (proto->style == kElliptical) {
        elliptical.push_back(proto);
      }
    }
    if (elliptical.empty() || id == 0) {
      continue; // the space is matched without prototypes
    }
    text +=
        std::string(unicharset.id_to_unichar(id)) + " " + std::to_string(elliptical.size()) + "\n";
    text += StreamBytes([&](FILE *fp) {
      for (const PROTOTYPE *proto : elliptical) {
        WritePrototype(fp, kCharNormDimensions, const_cast<PROTOTYPE *>(proto));
      }
    });
  }
  return text;
}

std::string CutoffText(const UNICHARSET &unicharset,
                       const std::map<int, TrainedCharacter> &characters) {
  std::ostringstream text;
  // The classic locale keeps digit grouping out of the numbers: 1200 must not become "1,200".
  text.imbue(std::locale::classic());
  // Walks the character set, not the map, so characters without training still get their line, in
  // id order.
  for (int id = 0; id < unicharset.size(); ++id) {
    auto found = characters.find(id);
    int cutoff = found != characters.end() ? found->second.expected_features : 0;
    text << TextOf(unicharset, id) << " " << cutoff << "\n";
  }
  return text.str();
}

// Needs an entry in classes for each id of classify's character set. The float classes stay the
// caller's to free.
std::string IntTemplatesBytes(Classify *classify, std::vector<CLASS_STRUCT> *classes) {
  INT_TEMPLATES_STRUCT *templates =
      classify->CreateIntTemplates(classes->data(), classify->unicharset);
  std::string bytes = StreamBytes(
      [&](FILE *fp) { classify->WriteIntTemplates(fp, templates, classify->unicharset); });
  delete templates;
  return bytes;
}

std::string UnicharsetText(const UNICHARSET &unicharset) {
  std::string text;
  unicharset.save_to_string(text);
  return text;
}

std::vector<char> AssembleLanguageData(const std::string &unicharset, const std::string &inttemp,
                                       const std::string &normproto, const std::string &pffmtable,
                                       const std::map<ZorvdataType, std::string> &others) {
  ZorvdataManager manager;
  // These go in first, so an entry of the same type as one of the four below is replaced by it.
  for (const auto &[type, bytes] : others) {
    manager.OverwriteEntry(type, bytes.data(), static_cast<int>(bytes.size()));
  }
  manager.OverwriteEntry(ZORV_UNICHARSET, unicharset.data(), static_cast<int>(unicharset.size()));
  manager.OverwriteEntry(ZORV_INTTEMP, inttemp.data(), static_cast<int>(inttemp.size()));
  manager.OverwriteEntry(ZORV_NORMPROTO, normproto.data(), static_cast<int>(normproto.size()));
  manager.OverwriteEntry(ZORV_PFFMTABLE, pffmtable.data(), static_cast<int>(pffmtable.size()));
  std::vector<char> data;
  manager.Serialize(&data);
  return data;
}

} // namespace zorvangel
