// The input of a document run, opened and checked before any output is
// made: a run that cannot read its first page fails while every output
// file is still as it was, and a caller can refuse outputs that are files
// the run reads.
#ifndef ZORVANGEL_API_DOCUMENT_INPUT_H_
#define ZORVANGEL_API_DOCUMENT_INPUT_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct Pix;

namespace zorvangel {

class DocumentInput {
 public:
  // A file the run reads, as it was opened.
  struct ReadFile {
    std::string name;
    // False for the input itself, true for an image a list names.
    bool listed = false;
    // True for the box file of an image, which box-driven runs read.
    bool box_file = false;
    dev_t device = 0;
    ino_t inode = 0;
  };

  DocumentInput() = default;
  ~DocumentInput();
  DocumentInput(const DocumentInput &) = delete;
  DocumentInput &operator=(const DocumentInput &) = delete;

  // The name the input was opened by.
  const std::string &name() const { return name_; }
  bool from_stdin() const { return from_stdin_; }
  // The first page, read when the input was opened; null when there is
  // none (a list naming no page from the selection on) or it was taken.
  const Pix *first_page() const { return first_page_; }
  // The file the run reads that path stands for (links followed), or null;
  // null also when path names no file.
  const ReadFile *FindRead(const char *path) const;
  // Records the file filename names ("stdin" or "-": standard input) as
  // the input, without reading it: enough for Spares before the engine
  // starts.
  void NoteInputFile(const char *filename);
  // False, after saying which, when output is a file the run reads:
  // opening it for writing would destroy the input before it is read.
  bool Spares(const std::string &output) const;
  // The names of the pages known before the run starts: the image, the
  // list's from the selection on, or a streamed list's first name.
  // Each with the page index it is processed under.
  std::vector<std::pair<int, std::string>> KnownPages() const;
  // The files the run writes, as they will be opened. The pages read later
  // (a streamed list's names, and their box files) are checked against
  // them, and against the files the pages themselves have written.
  void SetOutputs(std::vector<std::string> outputs) { outputs_ = std::move(outputs); }

 private:
  friend class ZorvBaseAPI;

  enum class Kind { kNone, kStreamList, kList, kTiff, kImage };

  // FindRead among the files from index from on.
  const ReadFile *FindReadFrom(const char *path, size_t from) const;
  // Says that output is the file read, naming both.
  void ReportOverwrite(const std::string &output, const ReadFile &read) const;

  Kind kind_ = Kind::kNone;
  std::string name_;
  // The bytes of standard input; empty for a file.
  std::string data_;
  bool from_stdin_ = false;
  // The page selection the input was opened for.
  int page_number_ = -1;
  // The names of a list, lines cut at their line ends.
  std::vector<std::string> names_;
  // A streamed list's first name from the selection on, read up front
  // (have_first_name_ false when the stream holds none).
  std::string first_name_;
  bool have_first_name_ = false;
  // The first page the run reads, already read; null when the list names
  // no page from the selection on. Processing takes it over.
  Pix *first_page_ = nullptr;
  // Where the TIFF page after the first one starts (0: none follows).
  size_t next_offset_ = 0;
  std::vector<ReadFile> files_;
  // The files the run writes: those known up front, then those its pages
  // wrote, as they are written.
  std::vector<std::string> outputs_;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_DOCUMENT_INPUT_H_
