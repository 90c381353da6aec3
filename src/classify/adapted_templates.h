// Adapted templates: what the classifier has learned about the current
// document. They sit on integer templates, so the integer matcher scores a
// blob against them as against the static ones, and add the bookkeeping of
// adaptation: temporary prototypes and configurations, how often each
// temporary configuration was seen, and the ambiguities of permanent ones.
#ifndef ZORVANGEL_CLASSIFY_ADAPTED_TEMPLATES_H_
#define ZORVANGEL_CLASSIFY_ADAPTED_TEMPLATES_H_

#include <cstdint>

#include "integer_templates.h"
#include "oldlist.h"
#include "protos.h"

namespace zorvangel {

class UNICHARSET;

// Bit i of a bit vector is bit (i mod 32) of word i / 32.
inline bool BitIsSet(const uint32_t *bits, int i) {
  return ((bits[i / 32] >> (i % 32)) & 1u) != 0;
}
inline void SetBitOn(uint32_t *bits, int i) {
  bits[i / 32] |= 1u << (i % 32);
}
inline void SetBitOff(uint32_t *bits, int i) {
  bits[i / 32] &= ~(1u << (i % 32));
}

// A configuration that is still being confirmed.
struct TEMP_CONFIG_STRUCT {
  TEMP_CONFIG_STRUCT() = default;
  // Seen once, with cleared bits for prototypes 0..last_proto_id.
  TEMP_CONFIG_STRUCT(int last_proto_id, int font_info_id);
  ~TEMP_CONFIG_STRUCT();
  TEMP_CONFIG_STRUCT(const TEMP_CONFIG_STRUCT &) = delete;
  TEMP_CONFIG_STRUCT &operator=(const TEMP_CONFIG_STRUCT &) = delete;

  uint8_t NumTimesSeen = 0;
  // Words of ProtoBits: (LastProtoId + 32) / 32.
  uint8_t ProtoWordCount = 0;
  uint16_t LastProtoId = 0;
  uint32_t *ProtoBits = nullptr;
  // Index into the font table; 0 when the word had no font, -1 when its
  // font is not in the table.
  int32_t FontInfoId = -1;
};

// A confirmed configuration.
struct PERM_CONFIG_STRUCT {
  PERM_CONFIG_STRUCT() = default;
  ~PERM_CONFIG_STRUCT();
  PERM_CONFIG_STRUCT(const PERM_CONFIG_STRUCT &) = delete;
  PERM_CONFIG_STRUCT &operator=(const PERM_CONFIG_STRUCT &) = delete;

  // Class ids the character was confused with, ending with -1; owned
  // (new[]).
  int32_t *AmbigList = nullptr;
  int32_t FontInfoId = -1;
};

// A configuration slot: PermConfigBits says which member is in use.
union ADAPTED_CONFIG {
  TEMP_CONFIG_STRUCT *Temp;
  PERM_CONFIG_STRUCT *Perm;
};

// A prototype that is not yet permanent.
struct TEMP_PROTO_ENTRY {
  uint16_t ProtoIndex = 0;
  PROTO_STRUCT Proto;
};

struct ADAPT_CLASS_STRUCT {
  ADAPT_CLASS_STRUCT();
  ~ADAPT_CLASS_STRUCT();
  ADAPT_CLASS_STRUCT(const ADAPT_CLASS_STRUCT &) = delete;
  ADAPT_CLASS_STRUCT &operator=(const ADAPT_CLASS_STRUCT &) = delete;

  // No permanent configuration and no temporary prototype.
  bool IsEmpty() const { return PermConfigCount == 0 && TempProtoList == nullptr; }

  uint8_t PermConfigCount = 0;
  uint8_t MaxTimesSeen = 0;
  uint32_t *PermProtoBits = nullptr;  // kProtoMaskWords words
  uint32_t *PermConfigBits = nullptr; // kConfigMaskWords words
  // Owned TEMP_PROTO_ENTRY records, newest first.
  list_rec *TempProtoList = nullptr;
  ADAPTED_CONFIG Configs[MAX_NUM_CONFIGS];
};

struct ADAPT_TEMPLATES_STRUCT {
  // One empty class and one integer class per character of the set.
  explicit ADAPT_TEMPLATES_STRUCT(const UNICHARSET &unicharset);
  // Nothing at all: the file reader fills it.
  ADAPT_TEMPLATES_STRUCT();
  ~ADAPT_TEMPLATES_STRUCT();
  ADAPT_TEMPLATES_STRUCT(const ADAPT_TEMPLATES_STRUCT &) = delete;
  ADAPT_TEMPLATES_STRUCT &operator=(const ADAPT_TEMPLATES_STRUCT &) = delete;

  INT_TEMPLATES_STRUCT *IntTemplates = nullptr;
  int32_t NonEmptyClassCount = 0;
  // Classes with at least one permanent configuration: a byte, as the file
  // keeps it, held at 255 rather than wrapping (a wrapped count would read
  // as too few permanent classes and switch the adapted matcher off).
  uint8_t PermClassCount = 0;
  void CountPermanentClass() {
    if (PermClassCount < UINT8_MAX) {
      ++PermClassCount;
    }
  }
  ADAPT_CLASS_STRUCT *Classes[MAX_NUM_CLASSES];
};

// Words of the proto and configuration bit vectors of adapted classes.
constexpr int kAdaptedProtoWords = MAX_NUM_PROTOS / 32;
constexpr int kAdaptedConfigWords = MAX_NUM_CONFIGS / 32;

// Adds an integer class with room for 1 prototype and 1 configuration at
// class_id (the next id) and stores adapted_class (owned) in its slot.
void AddAdaptedClass(ADAPT_TEMPLATES_STRUCT *templates, ADAPT_CLASS_STRUCT *adapted_class,
                     int class_id);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_ADAPTED_TEMPLATES_H_
