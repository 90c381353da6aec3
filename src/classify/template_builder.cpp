// Classify members (classify.h): compiling integer templates.
// Compiling float prototypes into integer templates: prototype and
// configuration conversion, the proto pruner's bucket bits and the class
// pruner's scan-line fill.
#include "template_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "classify.h"
#include "helpers.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// floor((param + offset) * n) as a float, with values no bucket can take
// (not a number) at 0.
float BucketValue(float param, float offset, int num_buckets) {
  float value = floorf((param + offset) * static_cast<float>(num_buckets));
  return std::isnan(value) ? 0.0f : value;
}

// v clipped to lo..hi, else its floor.
int Truncate(float v, int lo, int hi) {
  // Both limits are tested while v is still a float, so a value far outside int's range never
  // reaches the cast.
  if (v < static_cast<float>(lo)) {
    return lo;
  }
  if (v > static_cast<float>(hi)) {
    return hi;
  }
  // The floor matters below zero: -38.4 becomes -39, where a plain cast would give -38.
  return static_cast<int>(floorf(v));
}

// Sets the bit of one prototype in one pruner bucket.
void SetProtoBit(uint32_t bucket[kProtoPrunerWords], int bit) {
  // Bit 37, for example, is bit 5 of word 1.
  bucket[bit / 32] |= 1u << (bit % 32);
}

// x wrapped into 0..63; for the parameters of valid prototypes this is the
// single step up or down the fill describes.
int WrapProtoBucket(int x) {
  // The remainder of a negative int is negative in C++, hence the added turn: -3 gives -3, then
  // 61, and the last remainder leaves 61 as it is.
  return ((x % NUM_PP_BUCKETS) + NUM_PP_BUCKETS) % NUM_PP_BUCKETS;
}

// Clamps first so that a steep slope cannot overflow the cast, then drops the fraction toward
// zero: -1.7 becomes -1.
int16_t TruncateToInt16(float value) {
  return static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

// The same limits, but to the nearest whole number: -1.7 becomes -2.
int16_t RoundToInt16(float value) {
  return static_cast<int16_t>(std::clamp(std::round(value), -32768.0f, 32767.0f));
}

// Heights are walked in 1/256ths of a y bucket: the high byte is the bucket, the low byte the
// fraction. The largest value has to fit the int16_t fields of TABLE_FILLER.
constexpr int kClassPrunerYSubBuckets = NUM_CP_BUCKETS * 256;

} // namespace

uint8_t Bucket8For(float param, float offset, int num_buckets) {
  float value = BucketValue(param, offset, num_buckets);
  // Clamped before narrowing, so out-of-range parameters land in an edge bucket instead of
  // wrapping. With offset 0.5 and 10 buckets, 0.13 falls in bucket 6 and -0.7 in bucket 0.
  return static_cast<uint8_t>(std::clamp(value, 0.0f, static_cast<float>(num_buckets - 1)));
}

uint16_t Bucket16For(float param, float offset, int num_buckets) {
  float value = BucketValue(param, offset, num_buckets);
  return static_cast<uint16_t>(std::clamp(value, 0.0f, static_cast<float>(num_buckets - 1)));
}

uint8_t CircBucketFor(float param, float offset, int num_buckets) {
  float value = BucketValue(param, offset, num_buckets);
  // fmodf keeps the sign of its first argument, so negative buckets need one more turn. With 64
  // buckets and no offset, -0.05 floors to -4 and ends as 60.
  float wrapped = fmodf(value, static_cast<float>(num_buckets));
  if (wrapped < 0.0f) {
    wrapped += static_cast<float>(num_buckets);
  }
  if (!(wrapped < static_cast<float>(num_buckets))) { // infinite values
    wrapped = 0.0f;
  }
  return static_cast<uint8_t>(wrapped);
}

// The inverse of the linear bucket formula: with offset 0.5, bucket 6 of 10 starts at 0.1 and ends
// at 0.2, where bucket 7 starts.
float BucketStart(int bucket, float offset, int num_buckets) {
  return static_cast<float>(bucket) / static_cast<float>(num_buckets) - offset;
}

float BucketEnd(int bucket, float offset, int num_buckets) {
  return static_cast<float>(bucket + 1) / static_cast<float>(num_buckets) - offset;
}

int ClassPrunerLevels() {
  // The pruner holds level + 1 in two bits: more than 3 levels would spill
  // into the next class.
  return ClipToRange(static_cast<int>(classify_num_cp_levels), 1, 3);
}

// The prototype's slot must already exist, so AddIntProto comes first. The length stored here is
// later summed by ConvertConfig.
void Classify::ConvertProto(PROTO_STRUCT *Proto, int ProtoId, INT_CLASS_STRUCT *Class) {
  ASSERT_HOST(ProtoId >= 0 && ProtoId < Class->NumProtos);
  INT_PROTO_STRUCT &proto =
      Class->ProtoSets[ProtoSetIndex(ProtoId)]->Protos[ProtoIndexInSet(ProtoId)];
  // A and C are signed fractions in 1/128ths; 1.0 would be 128 and is held at 127.
  proto.A = static_cast<int8_t>(Truncate(128.0f * Proto->A, -128, 127));
  // B is stored negated in 1/256ths, so -0.5 becomes 128 and a positive B becomes 0.
  proto.B = static_cast<uint8_t>(Truncate(-256.0f * Proto->B, 0, 255));
  proto.C = static_cast<int8_t>(Truncate(128.0f * Proto->C, -128, 127));
  float angle = 256.0f * Proto->Angle;
  // A quarter turn becomes 64. Values outside the single turn, and not-a-number, which fails the
  // inner comparison, become 0.
  proto.Angle = (angle < 0.0f || !(angle < 256.0f)) ? 0 : static_cast<uint8_t>(angle);
  // The length is counted in pico features, rounded to the nearest by the added half, and is at
  // least 1 so that no converted prototype weighs nothing.
  Class->ProtoLengths[ProtoId] =
      static_cast<uint8_t>(Truncate(Proto->Length / PicoFeatureLength + 0.5f, 1, 255));
  if (classify_learning_debug_level >= 2) {
    tprintf("Converted ffeat to (A=%d,B=%d,C=%d,L=%d)", proto.A, proto.B, proto.C,
            Class->ProtoLengths[ProtoId]);
  }
}

// Relies on ProtoLengths, so the class's prototypes have to be converted before its
// configurations.
void ConvertConfig(const uint32_t *config, int config_id, INT_CLASS_STRUCT *int_class) {
  if (config_id < 0 || config_id >= MAX_NUM_CONFIGS) {
    return; // no configuration bit or length slot for it
  }
  uint16_t total = 0;
  for (int p = 0; p < int_class->NumProtos; ++p) {
    if ((config[p / 32] >> (p % 32)) & 1u) {
      INT_PROTO_STRUCT &proto = int_class->ProtoSets[ProtoSetIndex(p)]->Protos[ProtoIndexInSet(p)];
      // The bit is or-ed in because one prototype may belong to several configurations.
      proto.Configs[config_id / 32] |= 1u << (config_id % 32);
      total = static_cast<uint16_t>(total + int_class->ProtoLengths[p]);
    }
  }
  int_class->ConfigLengths[config_id] = total;
}

void FillPPLinearBits(uint32_t param_table[NUM_PP_BUCKETS][kProtoPrunerWords], int bit,
                      float center, float spread, bool debug) {
  // Each end is clipped on one side only, so a range wholly off the table stays empty. Center 1.2
  // with spread 0.1 gives 70 to 63 and sets nothing, rather than marking the edge bucket.
  int first = Truncate((center - spread) * NUM_PP_BUCKETS, 0, INT32_MAX);
  int last = Truncate((center + spread) * NUM_PP_BUCKETS, INT32_MIN, NUM_PP_BUCKETS - 1);
  if (debug) {
    tprintf("Linear fill from %d to %d", first, last);
  }
  for (int i = first; i <= last; ++i) {
    SetProtoBit(param_table[i], bit);
  }
}

void FillPPCircularBits(uint32_t param_table[NUM_PP_BUCKETS][kProtoPrunerWords], int bit,
                        float center, float spread, bool debug) {
  spread = std::min(spread, 0.5f);
  // The wide limits only keep the conversion to int in range; the wrap below brings both ends into
  // the table.
  int first = Truncate((center - spread) * NUM_PP_BUCKETS, -2 * NUM_PP_BUCKETS, 2 * NUM_PP_BUCKETS);
  int last = Truncate((center + spread) * NUM_PP_BUCKETS, -2 * NUM_PP_BUCKETS, 2 * NUM_PP_BUCKETS);
  first = WrapProtoBucket(first);
  last = WrapProtoBucket(last);
  if (debug) {
    tprintf("Circular fill from %d to %d", first, last);
  }
  // The end test follows the fill because first may lie above last. Center 0.02 with spread 0.05
  // runs from 62 through 63 and 0 up to 4. Both ends must be wrapped already, or the loop would
  // never meet last.
  for (int i = first;; i = (i + 1) % NUM_PP_BUCKETS) {
    SetProtoBit(param_table[i], bit);
    if (i == last) {
      break;
    }
  }
}

void AddProtoToProtoPruner(PROTO_STRUCT *proto, int proto_id, INT_CLASS_STRUCT *int_class,
                           bool debug) {
  if (proto_id >= int_class->NumProtos) {
    tprintf("AddProtoToProtoPruner:assert failed: %d < %d", proto_id, int_class->NumProtos);
  }
  // An id past NumProtos is only reported above; the fill still goes ahead if the id's set exists.
  if (proto_id < 0 || ProtoSetIndex(proto_id) >= int_class->NumProtoSets) {
    return; // no proto set holds it
  }
  PROTO_SET_STRUCT *proto_set = int_class->ProtoSets[ProtoSetIndex(proto_id)];
  int bit = ProtoIndexInSet(proto_id);

  // Table 2 holds the angle, tables 0 and 1 hold x and y. The pad is given in degrees and the
  // angle in turns, hence the division.
  FillPPCircularBits(proto_set->ProtoPruner[2], bit, proto->Angle,
                     static_cast<float>(classify_pp_angle_pad / 360.0), debug);

  double angle = 2.0 * M_PI * proto->Angle;
  double end = proto->Length / 2.0 + classify_pp_end_pad * PicoFeatureLength;
  double side = classify_pp_side_pad * PicoFeatureLength;
  double abs_cos = fabs(cos(angle));
  double abs_sin = fabs(sin(angle));

  // The reach along an axis is the larger of the two projections, not their sum. A horizontal
  // prototype gets the end pad in x and the side pad in y; a vertical one gets them swapped.
  double pad = std::max(abs_cos * end, abs_sin * side);
  // Adding 0.5 moves a coordinate centered on zero into the 0..1 range that the linear fill
  // spreads over its buckets.
  FillPPLinearBits(proto_set->ProtoPruner[0], bit, proto->X + 0.5f, static_cast<float>(pad), debug);
  pad = std::max(abs_sin * end, abs_cos * side);
  FillPPLinearBits(proto_set->ProtoPruner[1], bit, proto->Y + 0.5f, static_cast<float>(pad), debug);
}

// Level 0 has the loose pads, 1 the medium, and other levels the tight ones. End and side pads are
// turned from pico features into parameter units, the angle pad from degrees into turns.
void GetCPPadsForLevel(int level, float *end_pad, float *side_pad, float *angle_pad) {
  double end;
  double side;
  double angle;
  switch (level) {
    case 0:
      end = classify_cp_end_pad_loose;
      side = classify_cp_side_pad_loose;
      angle = classify_cp_angle_pad_loose;
      break;
    case 1:
      end = classify_cp_end_pad_medium;
      side = classify_cp_side_pad_medium;
      angle = classify_cp_angle_pad_medium;
      break;
    default:
      end = classify_cp_end_pad_tight;
      side = classify_cp_side_pad_tight;
      angle = classify_cp_angle_pad_tight;
      break;
  }
  *end_pad = static_cast<float>(end * PicoFeatureLength);
  *side_pad = static_cast<float>(side * PicoFeatureLength);
  *angle_pad = std::min(static_cast<float>(angle / 360.0), 0.5f);
}

// Sets up a left-to-right walk over x buckets. YStart and YEnd follow the lower and upper edge of
// the padded rectangle, the deltas are their change per column, and Switch lists the corners by
// rising x, closed by a kLastSwitch entry.
void InitTableFiller(float end_pad, float side_pad, float angle_pad, const PROTO_STRUCT *proto,
                     TABLE_FILLER *filler) {
  const float x = proto->X;
  const float y = proto->Y;
  const float angle = proto->Angle;
  const float half_length = proto->Length / 2.0f;

  // AngleStart may be greater than AngleEnd when the range crosses zero; DoFill steps through the
  // angles modulo the bucket count.
  filler->AngleStart = CircBucketFor(angle - angle_pad, 0.0f, NUM_CP_BUCKETS);
  filler->AngleEnd = CircBucketFor(angle + angle_pad, 0.0f, NUM_CP_BUCKETS);
  filler->NextSwitch = 0;

  const double a = angle;
  // Within 0.0025 of a turn, 0.9 degrees, of these angles the sine is near zero, and the diagonal
  // slopes divide by it.
  if (fabs(a) < 0.0025 || fabs(a - 0.5) < 0.0025) {
    // Horizontal: one run of y buckets over all x buckets.
    filler->X = static_cast<int8_t>(Bucket8For(x - half_length - end_pad, 0.5f, NUM_CP_BUCKETS));
    filler->YStart = static_cast<int16_t>(Bucket16For(y - side_pad, 0.5f, kClassPrunerYSubBuckets));
    filler->YEnd = static_cast<int16_t>(Bucket16For(y + side_pad, 0.5f, kClassPrunerYSubBuckets));
    filler->StartDelta = 0;
    filler->EndDelta = 0;
    filler->Switch[0].Type = kLastSwitch;
    filler->Switch[0].X =
        static_cast<int8_t>(Bucket8For(x + half_length + end_pad, 0.5f, NUM_CP_BUCKETS));
    return;
  }
  // Here it is the cosine that is near zero.
  if (fabs(a - 0.25) < 0.0025 || fabs(a - 0.75) < 0.0025) {
    // Vertical: a few x buckets, each with the whole y run.
    filler->X = static_cast<int8_t>(Bucket8For(x - side_pad, 0.5f, NUM_CP_BUCKETS));
    filler->YStart =
        static_cast<int16_t>(Bucket16For(y - half_length - end_pad, 0.5f, kClassPrunerYSubBuckets));
    filler->YEnd =
        static_cast<int16_t>(Bucket16For(y + half_length + end_pad, 0.5f, kClassPrunerYSubBuckets));
    filler->StartDelta = 0;
    filler->EndDelta = 0;
    filler->Switch[0].Type = kLastSwitch;
    filler->Switch[0].X = static_cast<int8_t>(Bucket8For(x + side_pad, 0.5f, NUM_CP_BUCKETS));
    return;
  }

  // A diagonal: the rectangle's edges change slope at its corners.
  const float radians = static_cast<float>(2.0 * M_PI * a);
  const float c = fabsf(cosf(radians));
  const float s = fabsf(sinf(radians));
  const float l = half_length + end_pad;
  const float sp = side_pad;
  // Angles half a turn apart describe the same rectangle, so two quadrants share each case and the
  // absolute sine and cosine suffice.
  const bool rising = (angle > 0.0f && angle < 0.25f) || (angle > 0.5f && angle < 0.75f);

  float start_x;
  float start_y;
  float switch1_x;
  float switch1_y;
  // The start is the leftmost corner. Switch 1 is the other corner of the left end: the lowest
  // point when rising, the highest when falling.
  if (rising) {
    start_x = x - l * c - sp * s;
    start_y = y - l * s + sp * c;
    switch1_x = x - l * c + sp * s;
    switch1_y = y - l * s - sp * c;
  } else {
    start_x = x - l * c - sp * s;
    start_y = y + l * s - sp * c;
    switch1_x = x - l * c + sp * s;
    switch1_y = y + l * s + sp * c;
  }
  // The rectangle is symmetric about (x, y), so the remaining corners are mirror images of the
  // first two.
  const float end_x = 2.0f * x - start_x;
  const float switch2_x = 2.0f * x - switch1_x;
  const float switch2_y = 2.0f * y - switch1_y;

  FILL_SWITCH *switch1;
  FILL_SWITCH *switch2;
  // GetNextFill takes the corners in order of x. The mirrored corner comes first when the side
  // pad's share of x exceeds the half length's, as in short or steep prototypes.
  if (switch1_x > switch2_x) {
    switch1 = &filler->Switch[1];
    switch2 = &filler->Switch[0];
  } else {
    switch1 = &filler->Switch[0];
    switch2 = &filler->Switch[1];
  }

  // Slopes are in 1/256ths of a y bucket per x bucket, so 45 degrees gives -256 and 256. Rising
  // slopes are truncated and falling ones rounded, which can change the buckets filled.
  if (rising) {
    filler->StartDelta = TruncateToInt16(-(c / s * 256.0f));
    filler->EndDelta = TruncateToInt16(s / c * 256.0f);
  } else {
    filler->StartDelta = RoundToInt16(-(s / c * 256.0f));
    filler->EndDelta = RoundToInt16(c / s * 256.0f);
  }

  filler->X = static_cast<int8_t>(Bucket8For(start_x, 0.5f, NUM_CP_BUCKETS));
  // The edges spread apart from the start corner, so the first column's run is measured at its
  // right border, where it is tallest.
  float d = BucketEnd(filler->X, 0.5f, NUM_CP_BUCKETS) - start_x;
  if (rising) {
    filler->YStart =
        static_cast<int16_t>(Bucket16For(start_y - d * c / s, 0.5f, kClassPrunerYSubBuckets));
    filler->YEnd =
        static_cast<int16_t>(Bucket16For(start_y + d * s / c, 0.5f, kClassPrunerYSubBuckets));
  } else {
    filler->YStart =
        static_cast<int16_t>(Bucket16For(start_y - d * s / c, 0.5f, kClassPrunerYSubBuckets));
    filler->YEnd =
        static_cast<int16_t>(Bucket16For(start_y + d * c / s, 0.5f, kClassPrunerYSubBuckets));
  }

  switch1->X = static_cast<int8_t>(Bucket8For(switch1_x, 0.5f, NUM_CP_BUCKETS));
  switch1->Y = static_cast<int8_t>(Bucket8For(switch1_y, 0.5f, NUM_CP_BUCKETS));
  // The new edge is extended back to the left border of the corner's column. GetNextFill adds one
  // delta after loading YInit, which gives the edge's height at the left border of the next
  // column.
  float e = switch1_x - BucketStart(switch1->X, 0.5f, NUM_CP_BUCKETS);
  if (rising) {
    switch1->Type = kStartSwitch;
    switch1->Delta = filler->EndDelta;
    switch1->YInit =
        static_cast<int16_t>(Bucket16For(switch1_y - e * s / c, 0.5f, kClassPrunerYSubBuckets));
  } else {
    switch1->Type = kEndSwitch;
    switch1->Delta = filler->StartDelta;
    switch1->YInit =
        static_cast<int16_t>(Bucket16For(switch1_y + e * s / c, 0.5f, kClassPrunerYSubBuckets));
  }

  // The opposite corner turns the other edge, which takes over the slope that edge had not used so
  // far.
  switch2->X = static_cast<int8_t>(Bucket8For(switch2_x, 0.5f, NUM_CP_BUCKETS));
  switch2->Y = static_cast<int8_t>(Bucket8For(switch2_y, 0.5f, NUM_CP_BUCKETS));
  e = switch2_x - BucketStart(switch2->X, 0.5f, NUM_CP_BUCKETS);
  if (rising) {
    switch2->Type = kEndSwitch;
    switch2->Delta = filler->StartDelta;
    switch2->YInit =
        static_cast<int16_t>(Bucket16For(switch2_y + e * c / s, 0.5f, kClassPrunerYSubBuckets));
  } else {
    switch2->Type = kStartSwitch;
    switch2->Delta = filler->EndDelta;
    switch2->YInit =
        static_cast<int16_t>(Bucket16For(switch2_y - e * c / s, 0.5f, kClassPrunerYSubBuckets));
  }

  // The rightmost corner needs only its x: the walk stops at this entry without reading its other
  // fields.
  filler->Switch[2].Type = kLastSwitch;
  filler->Switch[2].X = static_cast<int8_t>(Bucket8For(end_x, 0.5f, NUM_CP_BUCKETS));
}

// Produces the run for one column and moves the filler on to the next, so FillerDone has to be
// asked before each call.
void GetNextFill(TABLE_FILLER *filler, FILL_SPEC *fill) {
  fill->AngleStart = filler->AngleStart;
  fill->AngleEnd = filler->AngleEnd;
  fill->X = filler->X;
  fill->YStart = static_cast<int8_t>(filler->YStart >> 8);
  fill->YEnd = static_cast<int8_t>(filler->YEnd >> 8);

  // A loop, not a single test, since two corners can fall in the same column. A corner is the
  // extreme point of its edge, so its own bucket replaces the running height there.
  while (filler->X >= filler->Switch[filler->NextSwitch].X) {
    const FILL_SWITCH &next = filler->Switch[filler->NextSwitch];
    fill->X = filler->X = next.X;
    if (next.Type == kStartSwitch) {
      fill->YStart = next.Y;
      filler->StartDelta = next.Delta;
      filler->YStart = next.YInit;
    } else if (next.Type == kEndSwitch) {
      fill->YEnd = next.Y;
      filler->EndDelta = next.Delta;
      filler->YEnd = next.YInit;
    } else {
      // NextSwitch stays on the last entry, where FillerDone looks for it.
      break;
    }
    filler->NextSwitch++;
  }

  filler->X++;
  filler->YStart = static_cast<int16_t>(filler->YStart + filler->StartDelta);
  filler->YEnd = static_cast<int16_t>(filler->YEnd + filler->EndDelta);
}

bool FillerDone(const TABLE_FILLER *filler) {
  const FILL_SWITCH &next = filler->Switch[filler->NextSwitch];
  // X must have passed the last column, not just reached it, so that column is filled too.
  return filler->X > next.X && next.Type == kLastSwitch;
}

void DoFill(FILL_SPEC *fill, CLASS_PRUNER_STRUCT *pruner, uint32_t class_mask, uint32_t class_value,
            uint32_t word_index) {
  fill->X = ClipToRange<int8_t>(fill->X, 0, NUM_CP_BUCKETS - 1);
  if (fill->YStart < 0) {
    fill->YStart = 0;
  }
  if (fill->YEnd > NUM_CP_BUCKETS - 1) {
    fill->YEnd = NUM_CP_BUCKETS - 1;
  }
  // Clipping, or edges that have crossed, can leave no y buckets.
  if (fill->YEnd < fill->YStart) {
    return;
  }
  for (int y = fill->YStart; y <= fill->YEnd; ++y) {
    for (int angle = fill->AngleStart % NUM_CP_BUCKETS;; angle = (angle + 1) % NUM_CP_BUCKETS) {
      uint32_t &word = pruner->p[fill->X][y][angle][word_index];
      // Both sides sit in the class's own two bits, so they compare directly. A cell only ever
      // rises: a loose level cannot lower what a tighter level or another prototype wrote.
      if ((word & class_mask) < class_value) {
        word = (word & ~class_mask) | class_value;
      }
      if (angle == fill->AngleEnd % NUM_CP_BUCKETS) {
        break;
      }
    }
  }
}

void AddProtoToClassPruner(PROTO_STRUCT *proto, int class_id, INT_TEMPLATES_STRUCT *templates) {
  CLASS_PRUNER_STRUCT *pruner = WritableClassPruner(templates, class_id);
  uint32_t word_index = static_cast<uint32_t>(ClassPrunerWord(class_id));
  uint32_t class_mask = ClassPrunerMask(class_id);
  // Runs from the tightest level to the loosest, so each wider region adds its lower value around
  // the cells already set.
  for (int level = ClassPrunerLevels() - 1; level >= 0; --level) {
    float end_pad;
    float side_pad;
    float angle_pad;
    GetCPPadsForLevel(level, &end_pad, &side_pad, &angle_pad);
    uint32_t class_value = ClassPrunerLevelValue(level, class_id);
    TABLE_FILLER filler;
    InitTableFiller(end_pad, side_pad, angle_pad, proto, &filler);
    while (!FillerDone(&filler)) {
      FILL_SPEC fill;
      GetNextFill(&filler, &fill);
      DoFill(&fill, pruner, class_mask, class_value, word_index);
    }
  }
}

// FloatProtos needs an entry for each id of target_unicharset. The caller owns the result, and
// font sets not yet known are added to fontset_table_.
INT_TEMPLATES_STRUCT *Classify::CreateIntTemplates(CLASS_STRUCT *FloatProtos,
                                                   const UNICHARSET &target_unicharset) {
  auto *templates = new INT_TEMPLATES_STRUCT;
  const bool debug = classify_learning_debug_level >= 2;
  for (int class_id = 0; class_id < target_unicharset.size(); ++class_id) {
    CLASS_STRUCT *float_class = &FloatProtos[class_id];
    // Only a warning: an empty class is still added below, so each character id keeps its class.
    // The space is expected to be empty.
    if (float_class->NumProtos == 0 && float_class->NumConfigs == 0 &&
        strcmp(target_unicharset.id_to_unichar(class_id), " ") != 0) {
      tprintf("Warning: no protos/configs for %s in CreateIntTemplates()\n",
              target_unicharset.id_to_unichar(class_id));
    }
    auto *int_class = new INT_CLASS_STRUCT(float_class->NumProtos, float_class->NumConfigs);
    // Looking the set up first lets classes with equal font sets share one index.
    int font_set_id = fontset_table_.get_index(float_class->font_set);
    if (font_set_id < 0) {
      font_set_id = fontset_table_.push_back(float_class->font_set);
    }
    int_class->font_set_id = font_set_id;
    AddIntClass(templates, class_id, int_class);
    for (int p = 0; p < float_class->NumProtos; ++p) {
      int proto_id = AddIntProto(int_class);
      if (proto_id < 0) {
        break; // the class is full
      }
      PROTO_STRUCT *proto = &float_class->Prototypes[p];
      // Conversion fills the integer prototype, then both pruners are marked from the float
      // values, which have not lost precision.
      ConvertProto(proto, proto_id, int_class);
      AddProtoToProtoPruner(proto, proto_id, int_class, debug);
      AddProtoToClassPruner(proto, class_id, templates);
    }
    // A class holds at most MAX_NUM_CONFIGS configurations.
    for (int c = 0; c < float_class->NumConfigs && c < MAX_NUM_CONFIGS; ++c) {
      int config_id = AddIntConfig(int_class);
      // All prototypes of the class are in place by now, as the configuration's total length needs
      // them.
      ConvertConfig(float_class->Configurations[c], config_id, int_class);
    }
  }
  return templates;
}

} // namespace zorvangel
