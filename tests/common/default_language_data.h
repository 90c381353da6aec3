// The legacy language data the build writes beside the program
// (zorvdata/eng.traineddata in the build folder), read once per test
// process; when the build has not written it, the trainer makes it here.
#ifndef ZORVANGEL_TESTS_COMMON_DEFAULT_LANGUAGE_DATA_H_
#define ZORVANGEL_TESTS_COMMON_DEFAULT_LANGUAGE_DATA_H_

#include <cstdlib>
#include <string>
#include <vector>

#include "legacy_trainer.h"
#include "serialis.h"

namespace zorvangel {

// Empty when neither the file nor the trainer gave the data.
inline const std::vector<char> &DefaultLanguageData() {
  static const std::vector<char> data = [] {
    std::vector<char> bytes;
    const char *bindir = getenv("ZORV_TEST_BINDIR");
    if (bindir != nullptr &&
        LoadDataFromFile((std::string(bindir) + "/zorvdata/eng.traineddata").c_str(), &bytes)) {
      return bytes;
    }
    TrainerReport report;
    if (!TrainLegacyData(DefaultTrainerSettings(), &bytes, &report)) {
      bytes.clear();
    }
    return bytes;
  }();
  return data;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_DEFAULT_LANGUAGE_DATA_H_
