// Runs the program in a folder of its own, and what a folder holds, for
// the tests of runs that must leave files as they were.
#ifndef ZORVANGEL_TESTS_PROGRAM_OWN_INPUT_RUN_PROGRAM_H_
#define ZORVANGEL_TESTS_PROGRAM_OWN_INPUT_RUN_PROGRAM_H_

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>

#include "command_output.h"
#include "file_text.h"
#include "scoped_temp_dir.h"

namespace zorvangel {

struct RunResult {
  int exit_code = -1;
  std::string err;
};

// Runs the program in folder with args (and standard input from the file
// stdin_file, when given); its standard output is dropped.
inline RunResult RunProgram(const ScopedTempDir &folder, const std::string &args,
                            const std::string &stdin_file = "") {
  std::string command = "cd '" + folder.str() + "' && '" + ZORV_PROGRAM + "' " + args;
  if (!stdin_file.empty()) {
    command += " < '" + stdin_file + "'";
  }
  command += " 2>&1 >/dev/null";
  RunResult result;
  const int status = RunCommand(command, &result.err);
  result.exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Every entry under folder by its relative name: a file's bytes, a link's
// target ("-> target"), a folder as "/".
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path &folder) {
  std::map<std::string, std::string> contents;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      contents[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      contents[name] = "/";
    } else {
      contents[name] = ReadFileText(entry.path().string());
    }
  }
  return contents;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_PROGRAM_OWN_INPUT_RUN_PROGRAM_H_
