// The last steps of the trainer: prototypes of clustered samples become
// float classes and integer templates, the normalisation prototypes and
// the cutoffs become their text components, and the four components are
// assembled into one language-data file.
#ifndef ZORVANGEL_TESTS_TRAINER_LEGACY_DATA_H_
#define ZORVANGEL_TESTS_TRAINER_LEGACY_DATA_H_

#include <map>
#include <string>
#include <vector>

#include "classify.h"
#include "protos.h"
#include "prototype_records.h"
#include "unicharset.h"
#include "zorvdatamanager.h"

namespace zorvangel {

// A class holds at most this many prototypes and configurations.
constexpr int kMaxTrainedProtos = MAX_NUM_PROTOS;
constexpr int kMaxTrainedConfigs = 32;

// What the trainer learned of one character.
struct TrainedCharacter {
  // Micro-feature prototypes by font id (the index in the font table), in
  // font order; each font becomes one configuration. Not owned.
  std::map<int, std::vector<const PROTOTYPE *>> micro_protos;
  // Elliptical prototypes of the "cn" feature. Not owned.
  std::vector<const PROTOTYPE *> norm_protos;
  // The mean number of "if" features of its samples.
  int expected_features = 0;
};

// The float class of one character: one prototype per micro-feature
// prototype (centre, length and direction from the means of dimensions
// 0-3), one configuration per font, the class's font set the font ids.
// Prototypes past the class limit and fonts past the configuration limit
// are left out.
void MakeFloatClass(const TrainedCharacter &trained, CLASS_STRUCT *float_class);

// The normproto text: the sample-size line, the four "cn" dimension lines,
// then per character with prototypes a "char count" line and its
// elliptical prototypes.
std::string NormProtoText(const UNICHARSET &unicharset,
                          const std::map<int, TrainedCharacter> &characters);

// The pffmtable text: one "char cutoff" line per class, "NULL" naming the
// space; classes without samples get 0.
std::string CutoffText(const UNICHARSET &unicharset,
                       const std::map<int, TrainedCharacter> &characters);

// Compiles the float classes (indexed by class id) with classify's font
// tables and returns the stored inttemp component.
std::string IntTemplatesBytes(Classify *classify, std::vector<CLASS_STRUCT> *classes);

// The stored character set.
std::string UnicharsetText(const UNICHARSET &unicharset);

// The four components, and any others given by type (the dictionaries), in
// one container, as the bytes of the file.
std::vector<char> AssembleLanguageData(const std::string &unicharset, const std::string &inttemp,
                                       const std::string &normproto, const std::string &pffmtable,
                                       const std::map<ZorvdataType, std::string> &others = {});

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_LEGACY_DATA_H_
