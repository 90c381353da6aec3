// Classify members (classify.h): the adapted templates and their file.
// Adapted templates: construction, the debug summary and the adapted-
// templates file. The file keeps the in-memory layout of the original
// records, pointer-sized holes included; readers skip the holes and writers
// fill them with zeros.
#include "adapted_templates.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "classify.h"
#include "serialis.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

namespace {

// Sizes of the file's fixed records.
constexpr size_t kTemplatesHeaderSize = 16 + 8 * MAX_NUM_CLASSES;
constexpr size_t kClassHeaderSize = 544;
constexpr size_t kTempProtoRecordSize = 32;
// The stored class count of a permanent configuration's ambiguities is a
// byte.
constexpr int kMaxStoredAmbigs = UINT8_MAX;
// Integer templates carry the font tables from this version on.
constexpr int kFirstVersionWithFonts = 4;

uint32_t *NewClearedBits(int words) {
  auto *bits = new uint32_t[words];
  std::fill(bits, bits + words, 0u);
  return bits;
}

template <typename T>
void WriteValue(FILE *file, const T &value) {
  fwrite(&value, sizeof(value), 1, file);
}

void WriteZeros(FILE *file, size_t count) {
  static const char kZeros[64] = {};
  while (count > 0) {
    size_t n = std::min(count, sizeof(kZeros));
    fwrite(kZeros, 1, n, file);
    count -= n;
  }
}

void FreeTempProto(void *element) {
  delete static_cast<TEMP_PROTO_ENTRY *>(element);
}

// A new integer class as adaptation starts it. Adapted classes keep no font
// set: their configurations name fonts directly.
INT_CLASS_STRUCT *NewAdaptedIntClass() {
  auto *int_class = new INT_CLASS_STRUCT(1, 1);
  int_class->font_set_id = -1;
  return int_class;
}

// Whether the integer templates that start here carry font tables (version
// 4 on), which their reader loads in place of the classifier's. Leaves the
// read position where it was.
bool IntTemplatesReplaceFonts(TFile *file) {
  uint64_t remaining = file->Remaining();
  uint32_t unicharset_size = 0;
  int32_t version_field = 0;
  bool replaces = file->DeSerialize(&unicharset_size) && file->DeSerialize(&version_field) &&
                  version_field <= -kFirstVersionWithFonts;
  file->Rewind();
  file->Skip(file->Remaining() - remaining);
  return replaces;
}

} // namespace

TEMP_CONFIG_STRUCT::TEMP_CONFIG_STRUCT(int last_proto_id, int font_info_id)
    : NumTimesSeen(1),
      ProtoWordCount(static_cast<uint8_t>((last_proto_id + 32) / 32)),
      LastProtoId(static_cast<uint16_t>(last_proto_id)),
      ProtoBits(NewClearedBits((last_proto_id + 32) / 32)),
      FontInfoId(font_info_id) {}

TEMP_CONFIG_STRUCT::~TEMP_CONFIG_STRUCT() {
  delete[] ProtoBits;
}

PERM_CONFIG_STRUCT::~PERM_CONFIG_STRUCT() {
  delete[] AmbigList;
}

ADAPT_CLASS_STRUCT::ADAPT_CLASS_STRUCT()
    : PermProtoBits(NewClearedBits(kAdaptedProtoWords)),
      PermConfigBits(NewClearedBits(kAdaptedConfigWords)) {
  for (ADAPTED_CONFIG &config : Configs) {
    config.Temp = nullptr;
  }
}

ADAPT_CLASS_STRUCT::~ADAPT_CLASS_STRUCT() {
  for (int i = 0; i < MAX_NUM_CONFIGS; ++i) {
    if (BitIsSet(PermConfigBits, i)) {
      delete Configs[i].Perm;
    } else {
      delete Configs[i].Temp;
    }
  }
  delete[] PermProtoBits;
  delete[] PermConfigBits;
  destroy_nodes(TempProtoList, FreeTempProto);
}

ADAPT_TEMPLATES_STRUCT::ADAPT_TEMPLATES_STRUCT() {
  std::fill(std::begin(Classes), std::end(Classes), nullptr);
}

ADAPT_TEMPLATES_STRUCT::ADAPT_TEMPLATES_STRUCT(const UNICHARSET &unicharset)
    : ADAPT_TEMPLATES_STRUCT() {
  IntTemplates = new INT_TEMPLATES_STRUCT;
  int count = std::min(static_cast<int>(unicharset.size()), MAX_NUM_CLASSES);
  for (int i = 0; i < count; ++i) {
    Classes[i] = new ADAPT_CLASS_STRUCT;
    AddIntClass(IntTemplates, i, NewAdaptedIntClass());
  }
}

ADAPT_TEMPLATES_STRUCT::~ADAPT_TEMPLATES_STRUCT() {
  uint32_t count = IntTemplates != nullptr ? IntTemplates->NumClasses : 0;
  for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(MAX_NUM_CLASSES); ++i) {
    delete Classes[i];
  }
  delete IntTemplates;
}

void AddAdaptedClass(ADAPT_TEMPLATES_STRUCT *templates, ADAPT_CLASS_STRUCT *adapted_class,
                     int class_id) {
  AddIntClass(templates->IntTemplates, class_id, NewAdaptedIntClass());
  templates->Classes[class_id] = adapted_class;
}

int Classify::GetFontinfoId(ADAPT_CLASS_STRUCT *Class, uint8_t ConfigId) {
  if (ConfigId >= MAX_NUM_CONFIGS) {
    return -1;
  }
  if (BitIsSet(Class->PermConfigBits, ConfigId)) {
    return Class->Configs[ConfigId].Perm != nullptr ? Class->Configs[ConfigId].Perm->FontInfoId
                                                    : -1;
  }
  return Class->Configs[ConfigId].Temp != nullptr ? Class->Configs[ConfigId].Temp->FontInfoId : -1;
}

void Classify::PrintAdaptedTemplates(FILE *File, ADAPT_TEMPLATES_STRUCT *Templates) {
  fprintf(File, "\n\nSUMMARY OF ADAPTED TEMPLATES:\n\n");
  fprintf(File, "Num classes = %d;  Num permanent classes = %d\n\n", Templates->NonEmptyClassCount,
          Templates->PermClassCount);
  fprintf(File, "   Id  NC NPC  NP NPP\n");
  fprintf(File, "------------------------\n");
  for (uint32_t i = 0; i < Templates->IntTemplates->NumClasses; ++i) {
    const INT_CLASS_STRUCT *int_class = Templates->IntTemplates->Class[i];
    const ADAPT_CLASS_STRUCT *adapted_class = Templates->Classes[i];
    if (adapted_class == nullptr || adapted_class->IsEmpty()) {
      continue;
    }
    size_t temp_protos = 0;
    for (const list_rec *cell = adapted_class->TempProtoList; cell != nullptr; cell = cell->next) {
      ++temp_protos;
    }
    fprintf(File, "%5u  %s %3d %3d %3d %3zd\n", i, unicharset.id_to_unichar(i),
            int_class->NumConfigs, adapted_class->PermConfigCount, int_class->NumProtos,
            static_cast<size_t>(int_class->NumProtos) - temp_protos);
  }
  fprintf(File, "\n");
}

// Reading. Every count is checked against the integer class it belongs to
// and against the bytes left, so that a damaged file fails with a message
// instead of reading past its data or building classes the matcher would
// index out of range.

PERM_CONFIG_STRUCT *Classify::ReadPermConfig(TFile *File) {
  uint8_t count;
  if (!File->DeSerialize(&count)) {
    return nullptr;
  }
  auto config = std::make_unique<PERM_CONFIG_STRUCT>();
  config->AmbigList = new int32_t[count + 1];
  if (!File->DeSerialize(config->AmbigList, count) || !File->DeSerialize(&config->FontInfoId)) {
    return nullptr;
  }
  config->AmbigList[count] = -1;
  for (int i = 0; i < count; ++i) {
    int32_t id = config->AmbigList[i];
    if (id < 0 || id >= static_cast<int32_t>(unicharset.size())) {
      tprintf("Damaged adapted templates: ambiguous class id %d of %d\n", id,
              static_cast<int>(unicharset.size()));
      return nullptr;
    }
  }
  return config.release();
}

TEMP_CONFIG_STRUCT *Classify::ReadTempConfig(TFile *File) {
  auto config = std::make_unique<TEMP_CONFIG_STRUCT>();
  if (!File->DeSerialize(&config->NumTimesSeen) || !File->DeSerialize(&config->ProtoWordCount) ||
      !File->DeSerialize(&config->LastProtoId) || !File->Skip(4 + 8) ||
      !File->DeSerialize(&config->FontInfoId) || !File->Skip(4)) {
    return nullptr;
  }
  if (config->ProtoWordCount == 0 || config->ProtoWordCount > kAdaptedProtoWords ||
      config->LastProtoId >= 32 * config->ProtoWordCount) {
    tprintf("Damaged adapted templates: %d proto words for last proto %d\n", config->ProtoWordCount,
            config->LastProtoId);
    return nullptr;
  }
  config->ProtoBits = NewClearedBits(config->ProtoWordCount);
  if (!File->DeSerialize(config->ProtoBits, config->ProtoWordCount)) {
    return nullptr;
  }
  return config.release();
}

ADAPT_CLASS_STRUCT *Classify::ReadAdaptedClass(TFile *File, const INT_CLASS_STRUCT &int_class) {
  auto adapted_class = std::make_unique<ADAPT_CLASS_STRUCT>();
  if (!File->DeSerialize(&adapted_class->PermConfigCount) ||
      !File->DeSerialize(&adapted_class->MaxTimesSeen) || !File->Skip(kClassHeaderSize - 2) ||
      !File->DeSerialize(adapted_class->PermProtoBits, kAdaptedProtoWords) ||
      !File->DeSerialize(adapted_class->PermConfigBits, kAdaptedConfigWords)) {
    return nullptr;
  }
  int32_t num_temp_protos;
  if (!File->DeSerialize(&num_temp_protos)) {
    return nullptr;
  }
  if (num_temp_protos < 0 || num_temp_protos > int_class.NumProtos ||
      static_cast<uint64_t>(num_temp_protos) * kTempProtoRecordSize > File->Remaining()) {
    tprintf("Damaged adapted templates: %d temporary protos in a class of %d\n", num_temp_protos,
            int_class.NumProtos);
    return nullptr;
  }
  list_rec *tail = nullptr;
  for (int i = 0; i < num_temp_protos; ++i) {
    auto proto = std::make_unique<TEMP_PROTO_ENTRY>();
    float values[7];
    if (!File->DeSerialize(&proto->ProtoIndex) || !File->Skip(2) || !File->DeSerialize(values, 7)) {
      return nullptr;
    }
    if (proto->ProtoIndex >= int_class.NumProtos) {
      tprintf("Damaged adapted templates: temporary proto %d of %d\n", proto->ProtoIndex,
              int_class.NumProtos);
      return nullptr;
    }
    proto->Proto.A = values[0];
    proto->Proto.B = values[1];
    proto->Proto.C = values[2];
    proto->Proto.X = values[3];
    proto->Proto.Y = values[4];
    proto->Proto.Angle = values[5];
    proto->Proto.Length = values[6];
    // Appended at the end so that the stored order, newest first, survives.
    list_rec *cell = new list_rec;
    cell->node = proto.release();
    if (tail == nullptr) {
      adapted_class->TempProtoList = cell;
    } else {
      tail->next = cell;
    }
    tail = cell;
  }
  int32_t num_configs;
  if (!File->DeSerialize(&num_configs)) {
    return nullptr;
  }
  if (num_configs < 0 || num_configs > MAX_NUM_CONFIGS || num_configs != int_class.NumConfigs) {
    tprintf("Damaged adapted templates: %d configurations in a class of %d\n", num_configs,
            int_class.NumConfigs);
    return nullptr;
  }
  for (int i = 0; i < num_configs; ++i) {
    if (BitIsSet(adapted_class->PermConfigBits, i)) {
      adapted_class->Configs[i].Perm = ReadPermConfig(File);
      if (adapted_class->Configs[i].Perm == nullptr) {
        return nullptr;
      }
    } else {
      adapted_class->Configs[i].Temp = ReadTempConfig(File);
      if (adapted_class->Configs[i].Temp == nullptr) {
        return nullptr;
      }
    }
  }
  // Permanent bits beyond the stored configurations would make the
  // destructor and the matcher treat empty slots as configurations.
  for (int i = num_configs; i < MAX_NUM_CONFIGS; ++i) {
    SetBitOff(adapted_class->PermConfigBits, i);
  }
  return adapted_class.release();
}

ADAPT_TEMPLATES_STRUCT *Classify::ReadAdaptedTemplates(TFile *File) {
  auto templates = std::make_unique<ADAPT_TEMPLATES_STRUCT>();
  uint8_t stored_perm_count;
  if (File->Remaining() < kTemplatesHeaderSize || !File->Skip(8) ||
      !File->DeSerialize(&templates->NonEmptyClassCount) ||
      !File->DeSerialize(&stored_perm_count) || !File->Skip(kTemplatesHeaderSize - 13)) {
    tprintf("Damaged adapted templates: the header is cut short\n");
    return nullptr;
  }
  // The integer templates replace the font tables as they are read. Keep
  // the current ones aside until the whole file has proved sound.
  FontInfoTable saved_fonts;
  saved_fonts.move(&font_table_);
  font_table_.set_clear_callback(FontInfoDeleteCallback);
  GenericVector<std::vector<int>> saved_fontsets;
  saved_fontsets.move(&fontset_table_);
  bool read_ok = true;
  bool replaces_fonts = IntTemplatesReplaceFonts(File);
  templates->IntTemplates = ReadIntTemplates(File);
  if (templates->IntTemplates == nullptr) {
    read_ok = false;
  } else if (templates->IntTemplates->NumClasses != static_cast<uint32_t>(unicharset.size())) {
    // Learning and matching index the classes by the set's character ids.
    tprintf("Damaged adapted templates: %u classes for a character set of %d\n",
            templates->IntTemplates->NumClasses, static_cast<int>(unicharset.size()));
    read_ok = false;
  }
  if (read_ok) {
    for (uint32_t i = 0; i < templates->IntTemplates->NumClasses; ++i) {
      const INT_CLASS_STRUCT *int_class = templates->IntTemplates->Class[i];
      templates->Classes[i] = int_class != nullptr ? ReadAdaptedClass(File, *int_class) : nullptr;
      if (templates->Classes[i] == nullptr) {
        tprintf("Damaged adapted templates: class %u cannot be read\n", i);
        read_ok = false;
        break;
      }
    }
  }
  if (read_ok && replaces_fonts && StaticTemplates != nullptr && !StaticDataConsistent()) {
    // The file's font tables have replaced those the static classes name;
    // matching would index font sets that are not there.
    tprintf("Damaged adapted templates: their font tables disagree with the static data\n");
    read_ok = false;
  }
  if (!read_ok || !replaces_fonts) {
    font_table_.clear();
    font_table_.move(&saved_fonts);
    fontset_table_.clear();
    fontset_table_.move(&saved_fontsets);
  }
  if (!read_ok) {
    return nullptr;
  }
  // The classes themselves tell the count; the stored byte is not trusted.
  templates->PermClassCount = 0;
  for (uint32_t i = 0; i < templates->IntTemplates->NumClasses; ++i) {
    if (templates->Classes[i]->PermConfigCount > 0) {
      templates->CountPermanentClass();
    }
  }
  return templates.release();
}

// Writing: little-endian, as the records lie in memory; write results are
// not checked, as the file format gives no way to report them.

void Classify::WritePermConfig(FILE *File, PERM_CONFIG_STRUCT *Config) {
  int count = 0;
  if (Config->AmbigList != nullptr) {
    while (count < kMaxStoredAmbigs && Config->AmbigList[count] > 0) {
      ++count;
    }
  }
  WriteValue(File, static_cast<uint8_t>(count));
  if (count > 0) {
    fwrite(Config->AmbigList, sizeof(int32_t), count, File);
  }
  WriteValue(File, Config->FontInfoId);
}

void Classify::WriteTempConfig(FILE *File, TEMP_CONFIG_STRUCT *Config) {
  if (Config == nullptr) {
    // A slot learning never filled: an unseen configuration of no
    // prototype, so that the file still reads.
    TEMP_CONFIG_STRUCT empty(0, -1);
    empty.NumTimesSeen = 0;
    WriteTempConfig(File, &empty);
    return;
  }
  WriteValue(File, Config->NumTimesSeen);
  WriteValue(File, Config->ProtoWordCount);
  WriteValue(File, Config->LastProtoId);
  WriteZeros(File, 4 + 8);
  WriteValue(File, Config->FontInfoId);
  WriteZeros(File, 4);
  fwrite(Config->ProtoBits, sizeof(uint32_t), Config->ProtoWordCount, File);
}

void Classify::WriteAdaptedClass(FILE *File, ADAPT_CLASS_STRUCT *Class, int NumConfigs) {
  WriteValue(File, Class->PermConfigCount);
  WriteValue(File, Class->MaxTimesSeen);
  WriteZeros(File, kClassHeaderSize - 2);
  fwrite(Class->PermProtoBits, sizeof(uint32_t), kAdaptedProtoWords, File);
  fwrite(Class->PermConfigBits, sizeof(uint32_t), kAdaptedConfigWords, File);
  int32_t num_temp_protos = 0;
  for (const list_rec *cell = Class->TempProtoList; cell != nullptr; cell = cell->next) {
    ++num_temp_protos;
  }
  WriteValue(File, num_temp_protos);
  for (const list_rec *cell = Class->TempProtoList; cell != nullptr; cell = cell->next) {
    const auto *proto = static_cast<const TEMP_PROTO_ENTRY *>(cell->node);
    WriteValue(File, proto->ProtoIndex);
    WriteZeros(File, 2);
    const float values[7] = {proto->Proto.A, proto->Proto.B,     proto->Proto.C,     proto->Proto.X,
                             proto->Proto.Y, proto->Proto.Angle, proto->Proto.Length};
    fwrite(values, sizeof(float), 7, File);
  }
  WriteValue(File, static_cast<int32_t>(NumConfigs));
  for (int i = 0; i < NumConfigs; ++i) {
    if (BitIsSet(Class->PermConfigBits, i)) {
      PERM_CONFIG_STRUCT empty;
      WritePermConfig(File, Class->Configs[i].Perm != nullptr ? Class->Configs[i].Perm : &empty);
    } else {
      WriteTempConfig(File, Class->Configs[i].Temp);
    }
  }
}

void Classify::WriteAdaptedTemplates(FILE *File, ADAPT_TEMPLATES_STRUCT *Templates) {
  WriteZeros(File, 8);
  WriteValue(File, Templates->NonEmptyClassCount);
  WriteValue(File, Templates->PermClassCount);
  WriteZeros(File, kTemplatesHeaderSize - 13);
  WriteAdaptedIntTemplates(File, Templates->IntTemplates);
  for (uint32_t i = 0; i < Templates->IntTemplates->NumClasses; ++i) {
    WriteAdaptedClass(File, Templates->Classes[i], Templates->IntTemplates->Class[i]->NumConfigs);
  }
}

} // namespace zorvangel
