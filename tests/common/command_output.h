// A shell command's standard output, for tests that run programs.
#ifndef ZORVANGEL_TESTS_COMMON_COMMAND_OUTPUT_H_
#define ZORVANGEL_TESTS_COMMON_COMMAND_OUTPUT_H_

#include <cstdio>
#include <string>

namespace zorvangel {

// Runs command through the shell and appends its standard output to *out;
// the wait status pclose gives, or -1 when the command cannot be started.
inline int RunCommand(const std::string &command, std::string *out) {
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    out->append(buffer, got);
  }
  return pclose(pipe);
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_COMMAND_OUTPUT_H_
