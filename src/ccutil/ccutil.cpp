// CCUtil: the root of the engine's class chain.
#include "ccutil.h"

#include <cstdlib>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#include <climits>
#endif

#include "tprintf.h"

namespace zorvangel {

namespace {

#if defined(_WIN32)
constexpr char kProgramPathSeparator = '\\';
#else
constexpr char kProgramPathSeparator = '/';
#endif

// The running program's full path; empty when it cannot be found or does not
// fit the buffer.
std::string ProgramPath() {
#if defined(_WIN32)
  char path[260];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) {
    return std::string();
  }
  return std::string(path, length);
#else
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
  if (length <= 0 || static_cast<size_t>(length) >= sizeof(path)) {
    return std::string();
  }
  return std::string(path, static_cast<size_t>(length));
#endif
}

enum class Entry { kPresent, kAbsent, kUnknown };

// Whether a file system entry of any kind has the path. A path whose status
// cannot be examined for another reason than its absence (access denied, a
// loop of links) is reported in one line as kUnknown.
Entry EntryAt(const std::string &path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return Entry::kAbsent;
  }
  if (error) {
    tprintf("Warning: cannot examine %s (%s), ignore it\n", path.c_str(), error.message().c_str());
    return Entry::kUnknown;
  }
  return Entry::kPresent;
}

// Choosing a data directory never ends the engine: a path that cannot be
// examined is passed over like a missing one.
bool EntryExists(const std::string &path) {
  return EntryAt(path) == Entry::kPresent;
}

} // namespace

CCUtil::CCUtil()
    : INT_INIT_MEMBER(ambigs_debug_level, 0, "Debug level for unichar ambiguities", &params_),
      BOOL_MEMBER(use_ambigs_for_adaption, false,
                  "Use ambigs for deciding whether to adapt to a character", &params_) {}

// The member parameters remove themselves from params_ (the bool first) as
// members destroyed before it.
CCUtil::~CCUtil() = default;

void CCUtil::main_setup(const std::string &argv0, const std::string &basename) {
  image_base_name = basename;

  const char *prefix = getenv("ZORVDATA_PREFIX");
  if (prefix != nullptr) {
    const Entry entry = EntryAt(prefix);
    if (entry == Entry::kAbsent) {
      tprintf("Warning: ZORVDATA_PREFIX %s does not exist, ignore it\n", prefix);
    }
    if (entry != Entry::kPresent) {
      prefix = nullptr;
    }
  }

  if (!argv0.empty()) {
    data_dir = argv0;
  } else if (prefix != nullptr) {
    data_dir = prefix;
  } else if (!data_dir.empty() && EntryExists(data_dir)) {
    // Keep the directory of an earlier set-up.
  } else {
    std::string program = ProgramPath();
    size_t cut = program.rfind(kProgramPathSeparator);
    if (cut != std::string::npos) {
      std::string beside = program.substr(0, cut) + "/zorvdata";
      if (EntryExists(beside)) {
        data_dir = beside;
      }
    }
  }

  if (data_dir.empty()) {
    data_dir = "./";
  }
  char last = data_dir.back();
  if (last != '/' && last != '\\') {
    data_dir += '/';
  }
}

} // namespace zorvangel
