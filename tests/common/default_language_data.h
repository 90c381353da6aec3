// The language data the build writes beside the program (zorvdata/ in the
// build folder), read once per test process; when the build has not
// written it, the trainer makes it here.
#ifndef ZORVANGEL_TESTS_COMMON_DEFAULT_LANGUAGE_DATA_H_
#define ZORVANGEL_TESTS_COMMON_DEFAULT_LANGUAGE_DATA_H_

#include <cstdlib>
#include <string>
#include <vector>

#include "legacy_trainer.h"
#include "serialis.h"

namespace zorvangel {

// The bytes of the build's zorvdata/NAME, or of the trainer's run with the
// settings; empty when neither gave them.
inline std::vector<char> BuiltOrTrainedData(const char *name, const TrainerSettings &settings) {
  std::vector<char> bytes;
  const char *bindir = getenv("ZORV_TEST_BINDIR");
  if (bindir != nullptr &&
      LoadDataFromFile((std::string(bindir) + "/zorvdata/" + name).c_str(), &bytes)) {
    return bytes;
  }
  TrainerReport report;
  if (!TrainLegacyData(settings, &bytes, &report)) {
    bytes.clear();
  }
  return bytes;
}

// The default legacy data, eng.traineddata.
inline const std::vector<char> &DefaultLanguageData() {
  static const std::vector<char> data =
      BuiltOrTrainedData("eng.traineddata", DefaultTrainerSettings());
  return data;
}

// The orientation data, osd.traineddata.
inline const std::vector<char> &DefaultOsdData() {
  static const std::vector<char> data = BuiltOrTrainedData("osd.traineddata", OsdTrainerSettings());
  return data;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_DEFAULT_LANGUAGE_DATA_H_
