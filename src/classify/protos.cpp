/*
 * Creates, grows and releases the floating-point classes and completes the line equations of their
 * prototypes. Slots and use are counted apart: entries from the Num count up to the MaxNum count
 * exist but are not in use. The add functions hand out the next index and enlarge an array only
 * when its slots run out, and the free functions release the bit words that the configurations
 * own.
 */
#include "protos.h"

#include <cmath>

#include "errcode.h"

namespace zorvangel {

CLASS_STRUCT *NewClass(int NumProtos, int NumConfigs) {
  auto *new_class = new CLASS_STRUCT;
  new_class->Prototypes.resize(NumProtos);
  new_class->Configurations.resize(NumConfigs, nullptr);
  new_class->MaxNumProtos = static_cast<int16_t>(NumProtos);
  new_class->MaxNumConfigs = static_cast<int16_t>(NumConfigs);
  new_class->font_set.reserve(4);
  return new_class;
}

int AddProtoToClass(CLASS_STRUCT *Class) {
  if (Class->NumProtos >= Class->MaxNumProtos) {
    // Rounds up to the next multiple of the increment, at least one slot more: 32 becomes 64, and
    // so does 40.
    int NewNumProtos = (Class->MaxNumProtos + PROTO_INCREMENT) / PROTO_INCREMENT * PROTO_INCREMENT;
    ASSERT_HOST(NewNumProtos <= MAX_NUM_PROTOS);
    // Resizing may move the array, so pointers to prototypes taken before this call must not be
    // used after it. Indexes stay valid.
    Class->Prototypes.resize(NewNumProtos);
    Class->MaxNumProtos = static_cast<int16_t>(NewNumProtos);
  }
  int index = Class->NumProtos++;
  ASSERT_HOST(Class->NumProtos <= MAX_NUM_PROTOS);
  return index;
}

int AddConfigToClass(CLASS_STRUCT *Class) {
  if (Class->NumConfigs >= Class->MaxNumConfigs) {
    int grown = (Class->MaxNumConfigs + CONFIG_INCREMENT) / CONFIG_INCREMENT * CONFIG_INCREMENT;
    Class->Configurations.resize(grown, nullptr);
    Class->MaxNumConfigs = static_cast<int16_t>(grown);
  }
  int MaxNumProtos = Class->MaxNumProtos;
  ASSERT_HOST(MaxNumProtos <= MAX_NUM_PROTOS);
  int index = Class->NumConfigs++;
  // The parentheses zero the words, so the configuration starts with no prototype in it.
  Class->Configurations[index] = new uint32_t[kConfigBitWords]();
  return index;
}

// Turns y = slope * x + intercept into unit-normal form. Angle 0.125 with centre (0.1, 0.3) has
// slope 1 and intercept 0.2, which gives A 0.707, B -0.707 and C 0.141. B is never positive.
void FillABC(PROTO_STRUCT *Proto) {
  auto slope = static_cast<float>(tan(2.0 * M_PI * static_cast<double>(Proto->Angle)));
  float intercept = Proto->Y - slope * Proto->X;
  float normalizer = 1.0f / std::sqrt(slope * slope + 1.0f);
  Proto->A = slope * normalizer;
  Proto->B = -normalizer;
  Proto->C = intercept * normalizer;
}

void FreeClassFields(CLASS_STRUCT *Class) {
  if (Class == nullptr) {
    return;
  }
  for (int i = 0; i < Class->NumConfigs && i < static_cast<int>(Class->Configurations.size());
       ++i) {
    delete[] Class->Configurations[i];
    // The null keeps a later FreeClass from deleting the same words twice.
    Class->Configurations[i] = nullptr;
  }
}

void FreeClass(CLASS_STRUCT *Class) {
  if (Class == nullptr) {
    return;
  }
  FreeClassFields(Class);
  delete Class;
}

} // namespace zorvangel
