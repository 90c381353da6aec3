// Floating-point prototypes and the classes that collect them, before they
// are quantised into integer templates.
#ifndef ZORVANGEL_CLASSIFY_PROTOS_H_
#define ZORVANGEL_CLASSIFY_PROTOS_H_

#include <cstdint>
#include <vector>

#include "integer_templates.h"

namespace zorvangel {

// Prototype slots grow by this many, configuration slots by the next.
constexpr int PROTO_INCREMENT = 32;
constexpr int CONFIG_INCREMENT = 16;
// Words of a configuration: one bit per possible prototype.
constexpr int kConfigBitWords = MAX_NUM_PROTOS / 32;

// One straight piece of a character outline in the normalised unit square.
struct PROTO_STRUCT {
  // The line A x + B y + C = 0, (A, B) a unit vector.
  float A = 0.0f;
  float B = 0.0f;
  float C = 0.0f;
  // The centre, each in [-0.5, 0.5).
  float X = 0.0f;
  float Y = 0.0f;
  // Direction as a fraction of a turn, [0, 1).
  float Angle = 0.0f;
  float Length = 0.0f;
};

struct CLASS_STRUCT {
  int16_t NumProtos = 0;
  int16_t MaxNumProtos = 0;
  int16_t NumConfigs = 0;
  int16_t MaxNumConfigs = 0;
  std::vector<PROTO_STRUCT> Prototypes;
  // Each configuration in use owns kConfigBitWords words (bit p set when
  // prototype p belongs to it); slots not in use are null.
  std::vector<uint32_t *> Configurations;
  // The fonts the class was trained on.
  std::vector<int> font_set;
};

CLASS_STRUCT *NewClass(int NumProtos, int NumConfigs);
// The index of a new zeroed prototype; slots grow as needed.
int AddProtoToClass(CLASS_STRUCT *Class);
// The index of a new empty configuration; slots grow as needed.
int AddConfigToClass(CLASS_STRUCT *Class);
// Completes the line equation of Proto from its centre and angle.
void FillABC(PROTO_STRUCT *Proto);
// Frees the configurations in use; the class and its arrays stay.
void FreeClassFields(CLASS_STRUCT *Class);
// Frees the configurations and the class.
void FreeClass(CLASS_STRUCT *Class);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_PROTOS_H_
