// A private folder for one test, removed with everything in it afterwards.
// Tests run in parallel processes, so fixed file names under the shared
// temporary folder would collide; every test that writes files uses one.
#ifndef ZORVANGEL_TESTS_COMMON_SCOPED_TEMP_DIR_H_
#define ZORVANGEL_TESTS_COMMON_SCOPED_TEMP_DIR_H_

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zorvangel {

class ScopedTempDir {
 public:
  explicit ScopedTempDir(const char *prefix = "zorv") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    dir_ = pattern;
  }
  ~ScopedTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScopedTempDir(const ScopedTempDir &) = delete;
  ScopedTempDir &operator=(const ScopedTempDir &) = delete;

  const std::filesystem::path &path() const { return dir_; }
  // The folder's path with a trailing separator.
  std::string str() const { return dir_.string() + "/"; }
  // The path of a file in the folder.
  std::string Path(const std::string &name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_SCOPED_TEMP_DIR_H_
