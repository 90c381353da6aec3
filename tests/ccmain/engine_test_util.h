// Shared pieces of the engine suites: initialising an engine over a folder
// of tiny languages while capturing what it prints.
#ifndef ZORVANGEL_TESTS_CCMAIN_ENGINE_TEST_UTIL_H_
#define ZORVANGEL_TESTS_CCMAIN_ENGINE_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params.h"
#include "scoped_temp_dir.h"
#include "tiny_language.h"
#include "zorvangelclass.h"
#include "zorvdatamanager.h"

namespace zorvangel {

// Runs init_zorvangel on the engine over the folder, capturing what it
// prints.
struct InitRun {
  int result = 0;
  std::string err;
};

inline InitRun InitEngine(Zorvangel *engine, const std::string &dir, const std::string &language,
                          OcrEngineMode mode = kOemDefault,
                          const std::vector<std::string> &configs = {},
                          const std::vector<std::string> *names = nullptr,
                          const std::vector<std::string> *values = nullptr,
                          bool non_debug_only = false, ZorvdataManager *mgr = nullptr) {
  ZorvdataManager own;
  std::vector<std::string> config_copy = configs;
  std::vector<char *> config_ptrs;
  for (std::string &name : config_copy) {
    config_ptrs.push_back(name.data());
  }
  testing::internal::CaptureStderr();
  InitRun run;
  run.result = engine->init_zorvangel(dir, "", language, mode, config_ptrs.data(),
                                      static_cast<int>(config_ptrs.size()), names, values,
                                      non_debug_only, mgr != nullptr ? mgr : &own);
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

// How often text occurs in haystack.
inline int Occurrences(const std::string &haystack, const std::string &text) {
  int count = 0;
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) {
    ++count;
  }
  return count;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCMAIN_ENGINE_TEST_UTIL_H_
