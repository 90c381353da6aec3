// Classify members (classify.h): the stored forms of the templates.
// The stored form of the static integer templates ("inttemp") and of the
// classifier's two font tables. Versions 0 to 5 are read; version 5 is
// written. A damaged file fails the load with a message and never stops the
// process.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "classify.h"
#include "errcode.h"
#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

constexpr int kCurrentVersion = 5;
// The first versions with classes in id order, with 64 configurations, with
// the font tables and only the used configuration lengths, and with spacing.
constexpr int kInIdOrder = 2;
constexpr int kWideConfigs = 3;
constexpr int kFontTables = 4;
constexpr int kSpacingTable = 5;

constexpr size_t kPrunerWords = sizeof(CLASS_PRUNER_STRUCT) / sizeof(uint32_t);
constexpr size_t kProtoPrunerWordCount = kProtoPrunerParams * NUM_PP_BUCKETS * kProtoPrunerWords;

template <typename T>
void WriteValue(FILE *f, const T &value) {
  fwrite(&value, sizeof(value), 1, f);
}

// Reads one font set: a count and that many font ids.
bool ReadFontSet(TFile *f, std::vector<int> *set) {
  uint32_t size;
  if (!f->DeSerialize(&size)) {
    return false;
  }
  if (size > kMaxSerializedCount ||
      static_cast<uint64_t>(size) * sizeof(int32_t) > f->Remaining()) {
    tprintf("Font set of %u fonts is larger than the data holds\n", size);
    return false;
  }
  set->resize(size);
  return size == 0 || f->DeSerialize(set->data(), size);
}

// Reads one class record of the given version into a fresh class; false
// after a message when the record is short or breaks a limit.
bool ReadClass(TFile *fp, int version, INT_CLASS_STRUCT *c) {
  if (!fp->DeSerialize(&c->NumProtos) || !fp->DeSerialize(&c->NumProtoSets) ||
      !fp->DeSerialize(&c->NumConfigs)) {
    tprintf("Bad read of inttemp!\n");
    return false;
  }
  int max_configs = version < kWideConfigs ? 32 : MAX_NUM_CONFIGS;
  if (c->NumProtoSets > MAX_NUM_PROTO_SETS ||
      c->NumProtos > c->NumProtoSets * PROTOS_PER_PROTO_SET || c->NumConfigs > max_configs) {
    tprintf("Damaged inttemp: a class of %u prototypes in %u sets and %u configurations\n",
            c->NumProtos, c->NumProtoSets, c->NumConfigs);
    // The destructor must not free sets that were never made.
    c->NumProtoSets = 0;
    return false;
  }
  uint8_t num_sets = c->NumProtoSets;
  c->NumProtoSets = 0;
  if (version == 0 && !fp->Skip(5 * sizeof(uint32_t))) {
    tprintf("Bad read of inttemp!\n");
    return false;
  }
  int stored_lengths = version < kFontTables ? max_configs : c->NumConfigs;
  if (stored_lengths > 0 && !fp->DeSerialize(c->ConfigLengths, stored_lengths)) {
    tprintf("Bad read of inttemp!\n");
    return false;
  }
  // Refused before anything is allocated for the sets.
  uint64_t set_bytes =
      kProtoPrunerWordCount * sizeof(uint32_t) +
      PROTOS_PER_PROTO_SET * (4 + (version < kWideConfigs ? 1 : 2) * sizeof(uint32_t));
  if (static_cast<uint64_t>(num_sets) * (PROTOS_PER_PROTO_SET + set_bytes) > fp->Remaining()) {
    tprintf("Bad read of inttemp!\n");
    return false;
  }
  if (num_sets > 0) {
    c->ProtoLengths.assign(static_cast<size_t>(num_sets) * PROTOS_PER_PROTO_SET, 0);
    if (!fp->DeSerialize(c->ProtoLengths.data(), c->ProtoLengths.size())) {
      tprintf("Bad read of inttemp!\n");
      return false;
    }
  }
  int config_words = version < kWideConfigs ? 1 : kConfigWords;
  // A set's prototypes are read as one block, four bytes and the
  // configuration words each, and taken apart here: a read per field made
  // most of the cost of loading the templates.
  const size_t proto_bytes = 4 + config_words * sizeof(uint32_t);
  std::vector<char> block(PROTOS_PER_PROTO_SET * proto_bytes);
  for (int s = 0; s < num_sets; ++s) {
    c->ProtoSets[s] = new PROTO_SET_STRUCT{};
    c->NumProtoSets = static_cast<uint8_t>(s + 1);
    PROTO_SET_STRUCT *set = c->ProtoSets[s];
    if (!fp->DeSerialize(&set->ProtoPruner[0][0][0], kProtoPrunerWordCount)) {
      tprintf("Bad read of inttemp!\n");
      return false;
    }
    if (fp->FRead(block.data(), 1, block.size()) != block.size()) {
      tprintf("Bad read of inttemp!\n");
      return false;
    }
    const char *at = block.data();
    for (INT_PROTO_STRUCT &proto : set->Protos) {
      proto.A = static_cast<int8_t>(at[0]);
      proto.B = static_cast<uint8_t>(at[1]);
      proto.C = static_cast<int8_t>(at[2]);
      proto.Angle = static_cast<uint8_t>(at[3]);
      memcpy(proto.Configs, at + 4, config_words * sizeof(uint32_t));
      if (fp->swap()) {
        ReverseItems(reinterpret_cast<char *>(proto.Configs), sizeof(uint32_t), config_words);
      }
      at += proto_bytes;
    }
  }
  if (version < kFontTables) {
    c->font_set_id = -1;
  } else if (!fp->DeSerialize(&c->font_set_id)) {
    tprintf("Bad read of inttemp!\n");
    return false;
  }
  return true;
}

// Moves the 2-bit values of the old pruners, which hold the classes by
// stored index, to the positions of their class ids.
void ConvertOldPruners(const std::vector<std::unique_ptr<CLASS_PRUNER_STRUCT>> &old_pruners,
                       const std::vector<int32_t> &class_ids, INT_TEMPLATES_STRUCT *templates) {
  for (size_t i = 0; i < old_pruners.size(); ++i) {
    const uint32_t *old_words = &old_pruners[i]->p[0][0][0][0];
    for (size_t w = 0; w < kPrunerWords; ++w) {
      uint32_t word = old_words[w];
      if (word == 0) {
        continue;
      }
      // The word's position in the cell, and the cell's first word.
      size_t in_cell = w % kClassPrunerCellWords;
      size_t cell = w - in_cell;
      for (int b = 0; b < kClassesPerPrunerWord; ++b) {
        size_t stored = i * CLASSES_PER_CP + in_cell * kClassesPerPrunerWord + b;
        if (stored >= class_ids.size()) {
          continue;
        }
        uint32_t value = (word >> (2 * b)) & 3u;
        int id = class_ids[stored];
        // A zero into a pruner not yet allocated changes nothing.
        if (value == 0 && templates->ClassPruners[ClassPrunerIndex(id)] == nullptr) {
          continue;
        }
        uint32_t *new_words = &WritableClassPruner(templates, id)->p[0][0][0][0];
        uint32_t &target = new_words[cell + ClassPrunerWord(id)];
        target = (target & ~ClassPrunerMask(id)) | (value << ClassPrunerShift(id));
      }
    }
  }
}

} // namespace

INT_TEMPLATES_STRUCT *Classify::ReadIntTemplates(TFile *fp) {
  auto templates = std::make_unique<INT_TEMPLATES_STRUCT>();
  uint32_t unicharset_size;
  int32_t version_field;
  if (!fp->DeSerialize(&unicharset_size) || !fp->DeSerialize(&version_field) ||
      !fp->DeSerialize(&templates->NumClassPruners)) {
    tprintf("Bad read of inttemp!\n");
    return nullptr;
  }
  int version = 0;
  uint32_t num_classes;
  if (version_field < 0) {
    if (version_field < -kCurrentVersion) {
      tprintf("Unknown inttemp version %d\n", version_field);
      return nullptr;
    }
    version = -version_field;
    if (!fp->DeSerialize(&num_classes)) {
      tprintf("Bad read of inttemp!\n");
      return nullptr;
    }
  } else {
    num_classes = static_cast<uint32_t>(version_field);
  }
  uint32_t num_pruners = templates->NumClassPruners;
  // The pruners' arrays, and the pruner's loops over them, assume one pruner
  // for each 32 classes.
  templates->NumClassPruners = 0;
  uint32_t needed_pruners = (num_classes + CLASSES_PER_CP - 1) / CLASSES_PER_CP;
  if (num_classes > static_cast<uint32_t>(MAX_NUM_CLASSES) ||
      num_pruners > static_cast<uint32_t>(MAX_NUM_CLASS_PRUNERS) ||
      (version >= kInIdOrder && num_pruners != needed_pruners)) {
    tprintf("Damaged inttemp: %u classes with %u class pruners\n", num_classes, num_pruners);
    return nullptr;
  }
  std::vector<int32_t> class_ids;
  if (version < kInIdOrder) {
    if (unicharset_size > static_cast<uint32_t>(MAX_NUM_CLASSES)) {
      tprintf("Damaged inttemp: character-set size %u\n", unicharset_size);
      return nullptr;
    }
    class_ids.resize(num_classes);
    if (!fp->Skip(unicharset_size * sizeof(int16_t)) ||
        (num_classes > 0 && !fp->DeSerialize(class_ids.data(), num_classes))) {
      tprintf("Bad read of inttemp!\n");
      return nullptr;
    }
    for (int32_t id : class_ids) {
      if (id < 0 || id >= MAX_NUM_CLASSES) {
        tprintf("Damaged inttemp: class id %d\n", id);
        return nullptr;
      }
    }
  }
  if (static_cast<uint64_t>(num_pruners) * sizeof(CLASS_PRUNER_STRUCT) > fp->Remaining()) {
    tprintf("Bad read of inttemp!\n");
    return nullptr;
  }
  std::vector<std::unique_ptr<CLASS_PRUNER_STRUCT>> old_pruners;
  for (uint32_t i = 0; i < num_pruners; ++i) {
    auto pruner = std::make_unique<CLASS_PRUNER_STRUCT>();
    if (!fp->DeSerialize(&pruner->p[0][0][0][0], kPrunerWords)) {
      tprintf("Bad read of inttemp!\n");
      return nullptr;
    }
    if (version >= kInIdOrder) {
      // A pruner of zeros is not kept: it holds classes nothing adapted.
      const uint32_t *words = &pruner->p[0][0][0][0];
      if (std::any_of(words, words + kPrunerWords, [](uint32_t w) { return w != 0; })) {
        templates->ClassPruners[i] = pruner.release();
      }
      templates->NumClassPruners = i + 1;
    } else {
      old_pruners.push_back(std::move(pruner));
    }
  }
  if (version < kInIdOrder) {
    int32_t max_id = 0;
    for (int32_t id : class_ids) {
      max_id = std::max(max_id, id);
    }
    templates->NumClassPruners = static_cast<uint32_t>(max_id / CLASSES_PER_CP + 1);
    ConvertOldPruners(old_pruners, class_ids, templates.get());
  }
  // NumClasses counts the classes stored so far, so that a failure frees
  // them; old files fill their slots out of order, so it goes to the end.
  templates->NumClasses = version < kInIdOrder ? static_cast<uint32_t>(MAX_NUM_CLASSES) : 0;
  for (uint32_t i = 0; i < num_classes; ++i) {
    auto int_class = std::make_unique<INT_CLASS_STRUCT>();
    if (!ReadClass(fp, version, int_class.get())) {
      return nullptr;
    }
    uint32_t slot = version < kInIdOrder ? static_cast<uint32_t>(class_ids[i]) : i;
    if (version < kInIdOrder && (slot == 0 || templates->Class[slot] != nullptr)) {
      // Slot 0 belongs to the class added below; either way an id below the
      // final count would be missing.
      tprintf("Non-contiguous class ids in inttemp\n");
      return nullptr;
    }
    templates->Class[slot] = int_class.release();
    if (version >= kInIdOrder) {
      templates->NumClasses = i + 1;
    }
  }
  if (version < kInIdOrder) {
    templates->Class[0] = new INT_CLASS_STRUCT(1, 1);
    templates->Class[0]->font_set_id = -1;
    for (uint32_t id = 0; id < static_cast<uint32_t>(MAX_NUM_CLASSES); ++id) {
      bool inside = id < num_classes + 1;
      if (inside && templates->Class[id] == nullptr) {
        tprintf("Non-contiguous class ids in inttemp\n");
        return nullptr;
      }
      if (!inside && templates->Class[id] != nullptr) {
        tprintf("Class id %u exceeds NumClassesIn (Templates) %u\n", id, num_classes + 1);
        return nullptr;
      }
    }
    templates->NumClasses = num_classes + 1;
  }
  if (version >= kFontTables) {
    // The fonts held so far are freed, not dropped.
    font_table_.clear();
    font_table_.set_clear_callback(FontInfoDeleteCallback);
    font_table_.read(fp, [](TFile *f, FontInfo *fi) { return read_info(f, fi); });
    if (version >= kSpacingTable) {
      // Read apart, as reading would empty the named fonts, then attached by
      // index; what has no font is freed with the spare table.
      FontInfoTable spacing;
      spacing.read(fp, [](TFile *f, FontInfo *fi) { return read_spacing_info(f, fi); });
      for (int i = 0; i < spacing.size() && i < font_table_.size(); ++i) {
        std::swap(font_table_[i].spacing_vec, spacing[i].spacing_vec);
      }
    }
    fontset_table_.clear();
    fontset_table_.read(fp, ReadFontSet);
    for (uint32_t c = 0; c < templates->NumClasses; ++c) {
      int32_t id = templates->Class[c]->font_set_id;
      if (id < -1 || id >= fontset_table_.size()) {
        tprintf("Damaged inttemp: class %u names font set %d of %d\n", c, id,
                fontset_table_.size());
        return nullptr;
      }
    }
  }
  return templates.release();
}

namespace {

// The version-5 layout. Static classes name a font set with one entry per
// configuration; adapted classes keep none, so their check is skipped and an
// id outside the table is stored as "no font set".
void WriteTemplatesLayout(FILE *File, INT_TEMPLATES_STRUCT *Templates,
                          const UNICHARSET &target_unicharset, const FontInfoTable &font_table,
                          const GenericVector<std::vector<int>> &fontset_table,
                          bool check_font_sets) {
  uint32_t unicharset_size = target_unicharset.size();
  if (Templates->NumClasses != unicharset_size) {
    tprintf(
        "Warning: executing WriteIntTemplates() with %d classes in"
        " Templates, while target_unicharset size is %u\n",
        Templates->NumClasses, unicharset_size);
  }
  WriteValue(File, unicharset_size);
  WriteValue(File, static_cast<int32_t>(-kCurrentVersion));
  WriteValue(File, Templates->NumClassPruners);
  WriteValue(File, Templates->NumClasses);
  static const CLASS_PRUNER_STRUCT kBlankPruner{};
  for (uint32_t p = 0; p < Templates->NumClassPruners; ++p) {
    const CLASS_PRUNER_STRUCT *pruner = Templates->ClassPruners[p];
    fwrite(pruner != nullptr ? pruner : &kBlankPruner, sizeof(CLASS_PRUNER_STRUCT), 1, File);
  }
  for (uint32_t c = 0; c < Templates->NumClasses; ++c) {
    const INT_CLASS_STRUCT *int_class = Templates->Class[c];
    int32_t font_set_id = int_class->font_set_id;
    if (check_font_sets) {
      // A caller that breaks this has lost track of its fonts.
      ASSERT_HOST(font_set_id >= 0 && font_set_id < fontset_table.size());
      ASSERT_HOST(int_class->NumConfigs == fontset_table[font_set_id].size());
    } else if (font_set_id < 0 || font_set_id >= fontset_table.size()) {
      font_set_id = -1;
    }
    WriteValue(File, int_class->NumProtos);
    WriteValue(File, int_class->NumProtoSets);
    WriteValue(File, int_class->NumConfigs);
    fwrite(int_class->ConfigLengths, sizeof(uint16_t), int_class->NumConfigs, File);
    if (int_class->NumProtoSets > 0) {
      fwrite(int_class->ProtoLengths.data(), 1,
             static_cast<size_t>(int_class->NumProtoSets) * PROTOS_PER_PROTO_SET, File);
    }
    for (int s = 0; s < int_class->NumProtoSets; ++s) {
      const PROTO_SET_STRUCT *set = int_class->ProtoSets[s];
      fwrite(set->ProtoPruner, sizeof(set->ProtoPruner), 1, File);
      for (const INT_PROTO_STRUCT &proto : set->Protos) {
        WriteValue(File, proto.A);
        WriteValue(File, proto.B);
        WriteValue(File, proto.C);
        WriteValue(File, proto.Angle);
        fwrite(proto.Configs, sizeof(uint32_t), kConfigWords, File);
      }
    }
    WriteValue(File, font_set_id);
  }
  font_table.write(File, [](FILE *f, const FontInfo &fi) { return write_info(f, fi); });
  font_table.write(File, [](FILE *f, const FontInfo &fi) { return write_spacing_info(f, fi); });
  fontset_table.write(File, [](FILE *f, const std::vector<int> &fs) { return write_set(f, fs); });
}

} // namespace

void Classify::WriteIntTemplates(FILE *File, INT_TEMPLATES_STRUCT *Templates,
                                 const UNICHARSET &target_unicharset) {
  WriteTemplatesLayout(File, Templates, target_unicharset, font_table_, fontset_table_, true);
}

void Classify::WriteAdaptedIntTemplates(FILE *File, INT_TEMPLATES_STRUCT *Templates) {
  WriteTemplatesLayout(File, Templates, unicharset, font_table_, fontset_table_, false);
}

} // namespace zorvangel
