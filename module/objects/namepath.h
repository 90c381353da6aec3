// A path of dictionary keys and array indices into nested PDF objects.
#pragma once

#include <nanobind/nanobind.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace nb = nanobind;

class NamePath {
 public:
  using Component = std::variant<std::string, int32_t>;

  NamePath() = default;

  // A name from Python text: "/" is put before a non-empty text without it.
  static std::string normalize(const std::string &text);

  NamePath with_name(const std::string &text) const;
  // A name taken as it stands (the text of a PDF Name).
  NamePath with_raw_name(const std::string &name) const;
  NamePath with_index(int32_t index) const;

  const std::vector<Component> &components() const { return components_; }
  size_t size() const { return components_.size(); }
  bool empty() const { return components_.empty(); }

  // "NamePath" and the first count components.
  static std::string format_path(const NamePath &path, size_t count);

  bool operator==(const NamePath &other) const { return components_ == other.components_; }
  int64_t hash() const;

 private:
  std::vector<Component> components_;
};

// Registers _NamePath and NamePath.
void init_namepath(nb::module_ &m);
