/*
 * Builds and frees the in-memory integer templates, and defines the pruner parameters. Templates
 * own their classes and class pruners, and a class owns its proto sets, so deleting the templates
 * frees the whole tree. Classes go in by consecutive id, and a class must be added before its
 * pruner is written, because adding it is what makes room for the pruner slot. Prototypes and
 * configurations are then numbered by the class's own counters.
 */
#include "integer_templates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "helpers.h"

namespace zorvangel {

INT_VAR(classify_num_cp_levels, 3, "Number of Class Pruner Levels");
DOUBLE_VAR(classify_cp_angle_pad_loose, 45.0, "Class Pruner Angle Pad Loose");
DOUBLE_VAR(classify_cp_angle_pad_medium, 20.0, "Class Pruner Angle Pad Medium");
DOUBLE_VAR(classify_cp_angle_pad_tight, 10.0, "CLass Pruner Angle Pad Tight");
DOUBLE_VAR(classify_cp_end_pad_loose, 0.5, "Class Pruner End Pad Loose");
DOUBLE_VAR(classify_cp_end_pad_medium, 0.5, "Class Pruner End Pad Medium");
DOUBLE_VAR(classify_cp_end_pad_tight, 0.5, "Class Pruner End Pad Tight");
DOUBLE_VAR(classify_cp_side_pad_loose, 2.5, "Class Pruner Side Pad Loose");
DOUBLE_VAR(classify_cp_side_pad_medium, 1.2, "Class Pruner Side Pad Medium");
DOUBLE_VAR(classify_cp_side_pad_tight, 0.6, "Class Pruner Side Pad Tight");
DOUBLE_VAR(classify_pp_angle_pad, 45.0, "Proto Pruner Angle Pad");
DOUBLE_VAR(classify_pp_end_pad, 0.5, "Proto Prune End Pad");
DOUBLE_VAR(classify_pp_side_pad, 2.5, "Proto Pruner Side Pad");

INT_CLASS_STRUCT::INT_CLASS_STRUCT(int max_num_protos, int /*max_num_configs*/) {
  // Rounds up to whole sets: 65 prototypes give (65 + 63) / 64 = 2 sets. NumProtos stays 0, so
  // AddIntProto fills these sets before it allocates more.
  NumProtoSets =
      static_cast<uint8_t>((max_num_protos + PROTOS_PER_PROTO_SET - 1) / PROTOS_PER_PROTO_SET);
  for (int s = 0; s < NumProtoSets; ++s) {
    ProtoSets[s] = new PROTO_SET_STRUCT{};
  }
  ProtoLengths.assign(static_cast<size_t>(NumProtoSets) * PROTOS_PER_PROTO_SET, 0);
}

INT_CLASS_STRUCT::~INT_CLASS_STRUCT() {
  // The count can hold values up to 255 but the array has MAX_NUM_PROTO_SETS entries, hence the
  // second bound.
  for (int s = 0; s < NumProtoSets && s < MAX_NUM_PROTO_SETS; ++s) {
    delete ProtoSets[s];
  }
}

INT_TEMPLATES_STRUCT::INT_TEMPLATES_STRUCT() {
  std::fill(std::begin(Class), std::end(Class), nullptr);
  std::fill(std::begin(ClassPruners), std::end(ClassPruners), nullptr);
}

INT_TEMPLATES_STRUCT::~INT_TEMPLATES_STRUCT() {
  for (uint32_t c = 0; c < NumClasses && c < static_cast<uint32_t>(MAX_NUM_CLASSES); ++c) {
    delete Class[c];
  }
  for (uint32_t p = 0; p < NumClassPruners && p < static_cast<uint32_t>(MAX_NUM_CLASS_PRUNERS);
       ++p) {
    // A pruner never written to is still null here, which delete ignores.
    delete ClassPruners[p];
  }
}

void AddIntClass(INT_TEMPLATES_STRUCT *templates, int class_id, INT_CLASS_STRUCT *int_class) {
  if (class_id != static_cast<int>(templates->NumClasses)) {
    fprintf(stderr,
            "Please make sure that classes are added to templates"
            " in increasing order of ClassIds\n");
    exit(1);
  }
  templates->Class[class_id] = int_class;
  templates->NumClasses++;
  // Adding the 33rd class makes 33 > 1 * 32, so a second pruner slot is counted.
  if (templates->NumClasses > templates->NumClassPruners * CLASSES_PER_CP) {
    templates->ClassPruners[templates->NumClassPruners++] = nullptr;
  }
}

CLASS_PRUNER_STRUCT *WritableClassPruner(INT_TEMPLATES_STRUCT *templates, int class_id) {
  // A reference to the slot itself, so that the allocation below is kept in the templates.
  CLASS_PRUNER_STRUCT *&pruner = templates->ClassPruners[ClassPrunerIndex(class_id)];
  if (pruner == nullptr) {
    pruner = new CLASS_PRUNER_STRUCT{};
  }
  return pruner;
}

int AddIntProto(INT_CLASS_STRUCT *int_class) {
  if (int_class->NumProtos >= MAX_NUM_PROTOS) {
    return -1;
  }
  int index = int_class->NumProtos++;
  // Compared after the increment: the 65th prototype (index 64) needs a second set when only one
  // exists.
  if (int_class->NumProtos > int_class->NumProtoSets * PROTOS_PER_PROTO_SET) {
    int_class->ProtoSets[int_class->NumProtoSets++] = new PROTO_SET_STRUCT{};
    int_class->ProtoLengths.resize(
        static_cast<size_t>(int_class->NumProtoSets) * PROTOS_PER_PROTO_SET, 0);
  }
  int_class->ProtoLengths[index] = 0;
  INT_PROTO_STRUCT &proto =
      int_class->ProtoSets[ProtoSetIndex(index)]->Protos[ProtoIndexInSet(index)];
  // Only the configuration bits are cleared; A, B, C and Angle keep what the slot held, for the
  // caller to set.
  for (uint32_t &word : proto.Configs) {
    word = 0;
  }
  return index;
}

int AddIntConfig(INT_CLASS_STRUCT *int_class) {
  int index = int_class->NumConfigs++;
  if (index < MAX_NUM_CONFIGS) { // past the limit there is no length to clear
    int_class->ConfigLengths[index] = 0;
  }
  return index;
}

// The limits are doubles, so 0.9f, which is slightly below 0.9, gives 5 and not 2. A NaN fails
// every test and gives 7.
int GetMatchColorFor(float evidence) {
  if (evidence >= 0.9) {
    return 2;
  }
  if (evidence >= 0.75) {
    return 5;
  }
  if (evidence >= 0.5) {
    return 3;
  }
  return 7;
}

} // namespace zorvangel
