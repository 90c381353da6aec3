// Checking of content streams against a table of operators with their
// operand signatures and against numeric and size limits, and a byte-level
// scan of raw content for malformed hex strings and inline images that
// cannot be delimited. The findings are plain tuples; their meaning is the
// Python package's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nanobind/nanobind.h>

#include <qpdf/QPDFObjectHandle.hh>

#include "content_stream.h"

namespace nb = nanobind;

struct OperatorRule {
  std::string signature;
  // The key of the operators dictionary; findings report the operator
  // through this very object.
  nb::object name;
  bool has_handler = false;
  bool pass_operands = false;
};

struct ContentLimits {
  int64_t min_integer = 0;
  int64_t max_integer = 0;
  double max_real = 0.0;
  double min_real = 0.0;
  uint64_t max_string = 0;
  uint64_t max_name = 0;
  std::optional<uint64_t> max_array;
  std::optional<uint64_t> max_dict;
  int32_t max_nesting = 0;
};

class ContentChecker {
 public:
  ContentChecker(nb::dict operators, nb::dict handlers, ContentLimits limits);

  // (findings, number of instructions) for a stream or an array of streams.
  std::pair<nb::list, uint64_t> check(QPDFObjectHandle &stream) const;

  const OperatorRule *find_rule(const std::string &op_text) const;
  bool object_within_limits(QPDFObjectHandle obj, int64_t depth) const;
  bool real_within_limits(const std::string &text) const;

 private:
  std::unordered_map<std::string, OperatorRule> operators;
  ContentLimits limits;
};

class ContentCheckCallbacks : public InstructionGrouper {
 public:
  ContentCheckCallbacks(QPDFObjectHandle resources, const ContentChecker *checker);

  void handle_instruction(std::vector<QPDFObjectHandle> &operands, const QPDFObjectHandle &op,
                          const std::string &op_text) override;
  void handle_inline_image(ContentStreamInlineImage image) override;

  nb::list findings() const { return results; }
  uint64_t instruction_count() const { return count; }

 private:
  void check_instruction(const std::vector<QPDFObjectHandle> &operands, const std::string &op_text);

  nb::list results;
  uint64_t count = 0;
  const ContentChecker *checker;
};

// (code, message) findings of malformed hex strings and of inline images
// whose data, as given in inline_images, cannot be found in data.
nb::list scan_raw_content(const std::string &data, const std::vector<std::string> &inline_images);

// Registers _ContentChecker and _scan_raw_content.
void init_content_check(nb::module_ &m);
