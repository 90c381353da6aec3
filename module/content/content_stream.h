// Grouping of parsed content streams into instructions, and the two Python
// record classes of instructions.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <nanobind/nanobind.h>

#include <qpdf/QPDFObjectHandle.hh>

namespace nb = nanobind;

class ContentStreamInstruction {
 public:
  ContentStreamInstruction() = default;
  ContentStreamInstruction(std::vector<QPDFObjectHandle> operands, QPDFObjectHandle op);
  virtual ~ContentStreamInstruction() = default;
  ContentStreamInstruction(const ContentStreamInstruction &) = default;
  ContentStreamInstruction(ContentStreamInstruction &&) = default;
  ContentStreamInstruction &operator=(const ContentStreamInstruction &) = default;
  ContentStreamInstruction &operator=(ContentStreamInstruction &&) = default;

  std::vector<QPDFObjectHandle> operands;
  QPDFObjectHandle op;
};

class ContentStreamInlineImage {
 public:
  ContentStreamInlineImage() = default;
  ContentStreamInlineImage(std::vector<QPDFObjectHandle> image_object, QPDFObjectHandle image_data,
                           QPDFObjectHandle resources);
  virtual ~ContentStreamInlineImage() = default;
  ContentStreamInlineImage(const ContentStreamInlineImage &) = default;
  ContentStreamInlineImage(ContentStreamInlineImage &&) = default;
  ContentStreamInlineImage &operator=(const ContentStreamInlineImage &) = default;
  ContentStreamInlineImage &operator=(ContentStreamInlineImage &&) = default;

  std::vector<QPDFObjectHandle> image_object;
  QPDFObjectHandle image_data;
  QPDFObjectHandle resources;
};

// Raises TypeError unless h may stand in a content stream as an operand:
// a scalar, or a direct array or dictionary of such operands.
void validate_operands(QPDFObjectHandle h);

// The resources of a content stream: a stream's "/Resources" entry; none
// for an array of streams.
QPDFObjectHandle stream_resources(QPDFObjectHandle &stream);

// Gathers operands until their operator arrives; "BI" ... "ID" data "EI"
// becomes one inline image.
class InstructionGrouper : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit InstructionGrouper(QPDFObjectHandle resources);
  ~InstructionGrouper() override = default;

  using QPDFObjectHandle::ParserCallbacks::handleObject;
  void handleObject(QPDFObjectHandle obj) override;
  void handleEOF() override;

  virtual bool accepts_operator(const std::string &op);
  virtual void handle_instruction(std::vector<QPDFObjectHandle> &operands,
                                  const QPDFObjectHandle &op, const std::string &op_text) = 0;
  virtual void handle_inline_image(ContentStreamInlineImage image) = 0;

  // Issues the leftover-operands warning as a Python UserWarning; raises
  // when the warning filter makes it an error.
  void warn_if_unfinished() const;

 protected:
  std::vector<QPDFObjectHandle> operands;
  bool parsing_inline_image = false;
  std::vector<QPDFObjectHandle> inline_metadata;
  std::string warning;
  QPDFObjectHandle resources;
};

// Collects the instructions into a Python list, keeping only the operators
// of a whitelist when one is given.
class OperandGrouper : public InstructionGrouper {
 public:
  OperandGrouper(const std::string &operators, QPDFObjectHandle resources);

  bool accepts_operator(const std::string &op) override;
  void handle_instruction(std::vector<QPDFObjectHandle> &operands, const QPDFObjectHandle &op,
                          const std::string &op_text) override;
  void handle_inline_image(ContentStreamInlineImage image) override;

  nb::list result() const { return instructions; }

 private:
  std::set<std::string> whitelist;
  nb::list instructions;
};

// Writes instructions back as content-stream bytes, one per line.
nb::bytes unparse_content_stream(nb::handle contents);

// Registers ContentStreamInstruction and ContentStreamInlineImage.
void init_content_stream(nb::module_ &m);
