// Whole files as strings, for tests that write inputs and read outputs.
#ifndef ZORVANGEL_TESTS_COMMON_FILE_TEXT_H_
#define ZORVANGEL_TESTS_COMMON_FILE_TEXT_H_

#include <fstream>
#include <sstream>
#include <string>

namespace zorvangel {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void WriteFileText(const std::string &path, const std::string &content) {
  std::ofstream(path, std::ios::binary) << content;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_FILE_TEXT_H_
