// Compiling floating-point prototypes into the integer form and writing
// their acceptance regions into the class and proto pruners.
#ifndef ZORVANGEL_CLASSIFY_TEMPLATE_BUILDER_H_
#define ZORVANGEL_CLASSIFY_TEMPLATE_BUILDER_H_

#include <cstdint>

#include "integer_templates.h"
#include "protos.h"

namespace zorvangel {

// Buckets of a parameter: floor((param + offset) * n), clipped to 0..n-1
// (the linear forms) or taken modulo n (the circular form).
uint8_t Bucket8For(float param, float offset, int num_buckets);
uint16_t Bucket16For(float param, float offset, int num_buckets);
uint8_t CircBucketFor(float param, float offset, int num_buckets);
// Where a bucket starts and ends in parameter units.
float BucketStart(int bucket, float offset, int num_buckets);
float BucketEnd(int bucket, float offset, int num_buckets);

// Sets bit config_id in every prototype of config (a bit vector over
// prototype ids) and totals their lengths.
void ConvertConfig(const uint32_t *config, int config_id, INT_CLASS_STRUCT *int_class);
void AddProtoToProtoPruner(PROTO_STRUCT *proto, int proto_id, INT_CLASS_STRUCT *int_class,
                           bool debug);
void FillPPLinearBits(uint32_t param_table[NUM_PP_BUCKETS][kProtoPrunerWords], int bit,
                      float center, float spread, bool debug);
void FillPPCircularBits(uint32_t param_table[NUM_PP_BUCKETS][kProtoPrunerWords], int bit,
                        float center, float spread, bool debug);
void AddProtoToClassPruner(PROTO_STRUCT *proto, int class_id, INT_TEMPLATES_STRUCT *templates);

// The scan-line walk over a prototype's padded rectangle.
struct FILL_SWITCH {
  int32_t Type; // 0 start, 1 end, 2 last
  int8_t X;
  int8_t Y;
  int16_t YInit;
  int16_t Delta;
};

struct TABLE_FILLER {
  uint8_t NextSwitch;
  uint8_t AngleStart;
  uint8_t AngleEnd;
  int8_t X;
  int16_t YStart;
  int16_t YEnd;
  int16_t StartDelta;
  int16_t EndDelta;
  FILL_SWITCH Switch[3];
};

struct FILL_SPEC {
  int8_t X;
  int8_t YStart;
  int8_t YEnd;
  uint8_t AngleStart;
  uint8_t AngleEnd;
};

constexpr int32_t kStartSwitch = 0;
constexpr int32_t kEndSwitch = 1;
constexpr int32_t kLastSwitch = 2;

// End, side and angle pads of one class-pruner level.
void GetCPPadsForLevel(int level, float *end_pad, float *side_pad, float *angle_pad);
void InitTableFiller(float end_pad, float side_pad, float angle_pad, const PROTO_STRUCT *proto,
                     TABLE_FILLER *filler);
void GetNextFill(TABLE_FILLER *filler, FILL_SPEC *fill);
bool FillerDone(const TABLE_FILLER *filler);
void DoFill(FILL_SPEC *fill, CLASS_PRUNER_STRUCT *pruner, uint32_t class_mask, uint32_t class_value,
            uint32_t word_index);

// classify_num_cp_levels held to the 1..3 that a 2-bit level can hold.
int ClassPrunerLevels();

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_TEMPLATE_BUILDER_H_
