// Integer templates: the compiled, quantised form of the classifier's
// character prototypes, with their class and proto pruners, and the 4-byte
// integer feature every matcher consumes. The matchers read these records
// directly, so their layouts and bit orders are fixed.
#ifndef ZORVANGEL_CLASSIFY_INTEGER_TEMPLATES_H_
#define ZORVANGEL_CLASSIFY_INTEGER_TEMPLATES_H_

#include <cstdint>
#include <vector>

#include "helpers.h"
#include "params.h"
#include "points.h"

namespace zorvangel {

constexpr int MAX_NUM_CLASSES = 32767;
constexpr int CLASSES_PER_CP = 32;
constexpr int MAX_NUM_CLASS_PRUNERS = (MAX_NUM_CLASSES + CLASSES_PER_CP - 1) / CLASSES_PER_CP;
constexpr int NUM_CP_BUCKETS = 24;
constexpr int MAX_NUM_PROTOS = 512;
constexpr int PROTOS_PER_PROTO_SET = 64;
constexpr int MAX_NUM_PROTO_SETS = MAX_NUM_PROTOS / PROTOS_PER_PROTO_SET;
constexpr int NUM_PP_BUCKETS = 64;
constexpr int MAX_NUM_CONFIGS = 64;
// A class-pruner cell holds 2 bits for each of its 32 classes in 2 words.
constexpr int kClassPrunerCellWords = 2;
constexpr int kClassesPerPrunerWord = 16;
// Proto pruners bucket x, y and direction; 64 prototypes need 2 words.
constexpr int kProtoPrunerParams = 3;
constexpr int kProtoPrunerWords = PROTOS_PER_PROTO_SET / 32;
constexpr int kConfigWords = MAX_NUM_CONFIGS / 32;

// The unit of prototype lengths and of the pruner pads.
constexpr float PicoFeatureLength = 0.05f;

// Where class c sits in the class pruners, and where prototype p sits in
// its class's proto sets.
inline int ClassPrunerIndex(int c) {
  return c / CLASSES_PER_CP;
}
inline int ClassPrunerWord(int c) {
  return (c % CLASSES_PER_CP) / kClassesPerPrunerWord;
}
inline int ClassPrunerShift(int c) {
  return 2 * (c % kClassesPerPrunerWord);
}
inline uint32_t ClassPrunerMask(int c) {
  return 3u << ClassPrunerShift(c);
}
inline uint32_t ClassPrunerLevelValue(int level, int c) {
  return static_cast<uint32_t>(level + 1) << ClassPrunerShift(c);
}
inline int ProtoSetIndex(int p) {
  return p / PROTOS_PER_PROTO_SET;
}
inline int ProtoIndexInSet(int p) {
  return p % PROTOS_PER_PROTO_SET;
}

struct CLASS_PRUNER_STRUCT {
  uint32_t p[NUM_CP_BUCKETS][NUM_CP_BUCKETS][NUM_CP_BUCKETS][kClassPrunerCellWords];
};

struct INT_PROTO_STRUCT {
  int8_t A;
  uint8_t B;
  int8_t C;
  uint8_t Angle;
  uint32_t Configs[kConfigWords];
};

struct PROTO_SET_STRUCT {
  uint32_t ProtoPruner[kProtoPrunerParams][NUM_PP_BUCKETS][kProtoPrunerWords];
  INT_PROTO_STRUCT Protos[PROTOS_PER_PROTO_SET];
};

struct INT_CLASS_STRUCT {
  // Counts zero, no proto sets, no lengths: a reader fills the rest.
  INT_CLASS_STRUCT() = default;
  // Room for max_num_protos prototypes in all-zero proto sets; the second
  // argument is not used.
  INT_CLASS_STRUCT(int max_num_protos, int max_num_configs);
  ~INT_CLASS_STRUCT();
  INT_CLASS_STRUCT(const INT_CLASS_STRUCT &) = delete;
  INT_CLASS_STRUCT &operator=(const INT_CLASS_STRUCT &) = delete;

  uint16_t NumProtos = 0;
  uint8_t NumProtoSets = 0;
  uint8_t NumConfigs = 0;
  PROTO_SET_STRUCT *ProtoSets[MAX_NUM_PROTO_SETS] = {};
  std::vector<uint8_t> ProtoLengths;
  uint16_t ConfigLengths[MAX_NUM_CONFIGS] = {};
  int32_t font_set_id = 0;
};

struct INT_TEMPLATES_STRUCT {
  INT_TEMPLATES_STRUCT();
  ~INT_TEMPLATES_STRUCT();
  INT_TEMPLATES_STRUCT(const INT_TEMPLATES_STRUCT &) = delete;
  INT_TEMPLATES_STRUCT &operator=(const INT_TEMPLATES_STRUCT &) = delete;

  uint32_t NumClasses = 0;
  uint32_t NumClassPruners = 0;
  INT_CLASS_STRUCT *Class[MAX_NUM_CLASSES];
  // A pruner whose levels are all zero may be null: most classes of the
  // adapted templates are never adapted, and the pruner passes over them.
  // Write through WritableClassPruner.
  CLASS_PRUNER_STRUCT *ClassPruners[MAX_NUM_CLASS_PRUNERS];
};

// Built once per feature point, so inline.
struct INT_FEATURE_STRUCT {
  INT_FEATURE_STRUCT() : X(0), Y(0), Theta(0), CP_misses(0) {}
  // Rounds the position and clips it to the feature space.
  INT_FEATURE_STRUCT(const FCOORD &pos, uint8_t theta)
      : X(RoundedCoordinate(pos.x())), Y(RoundedCoordinate(pos.y())), Theta(theta), CP_misses(0) {}
  INT_FEATURE_STRUCT(int x, int y, int theta)
      : X(static_cast<uint8_t>(ClipToRange(x, 0, 255))),
        Y(static_cast<uint8_t>(ClipToRange(y, 0, 255))),
        Theta(static_cast<uint8_t>(ClipToRange(theta, 0, 255))),
        CP_misses(0) {}

  uint8_t X;
  uint8_t Y;
  uint8_t Theta;
  int8_t CP_misses;

 private:
  // A coordinate rounded as a 16-bit integer would hold it, then clipped to
  // the feature space. Values beyond 16 bits saturate instead of wrapping,
  // so whatever truncates below 1 is 0 and whatever reaches 255 is 255 (a
  // NaN is 0): only the values between need the conversion.
  static uint8_t RoundedCoordinate(float value) {
    double rounded = static_cast<double>(value) + 0.5;
    if (!(rounded >= 1.0)) {
      return 0;
    }
    if (rounded >= 255.0) {
      return 255;
    }
    return static_cast<uint8_t>(static_cast<int>(rounded));
  }
};

// Stores class (owned from now on) under class_id, which must be the next
// id; any other id ends the program. A new pruner is counted but left null
// (all zero) until something is written into it.
void AddIntClass(INT_TEMPLATES_STRUCT *templates, int class_id, INT_CLASS_STRUCT *int_class);
// The pruner that holds class_id's levels, allocated all zero on first use;
// class_id must lie within the templates' pruners.
CLASS_PRUNER_STRUCT *WritableClassPruner(INT_TEMPLATES_STRUCT *templates, int class_id);
// The index of a new prototype, or -1 when the class is full.
int AddIntProto(INT_CLASS_STRUCT *int_class);
// The index of a new configuration; callers keep the count at most 64.
int AddIntConfig(INT_CLASS_STRUCT *int_class);
// A display colour code for a match evidence.
int GetMatchColorFor(float evidence);

INT_VAR_H(classify_num_cp_levels);
DOUBLE_VAR_H(classify_cp_angle_pad_loose);
DOUBLE_VAR_H(classify_cp_angle_pad_medium);
DOUBLE_VAR_H(classify_cp_angle_pad_tight);
DOUBLE_VAR_H(classify_cp_end_pad_loose);
DOUBLE_VAR_H(classify_cp_end_pad_medium);
DOUBLE_VAR_H(classify_cp_end_pad_tight);
DOUBLE_VAR_H(classify_cp_side_pad_loose);
DOUBLE_VAR_H(classify_cp_side_pad_medium);
DOUBLE_VAR_H(classify_cp_side_pad_tight);
DOUBLE_VAR_H(classify_pp_angle_pad);
DOUBLE_VAR_H(classify_pp_end_pad);
DOUBLE_VAR_H(classify_pp_side_pad);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_INTEGER_TEMPLATES_H_
