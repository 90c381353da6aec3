// The input of a document run, opened and checked before any output is
// made: a run that cannot read its first page fails while every output
// file is still as it was. The files it reads are noted with the run's
// file gate.
#ifndef ZORVANGEL_API_DOCUMENT_INPUT_H_
#define ZORVANGEL_API_DOCUMENT_INPUT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct Pix;

namespace zorvangel {

class FileGate;

// The files a command line's input names, noted with the run's file gate
// by stat alone, for a run that ends before it read its input: the input,
// and when it is a plain file holding a list, the images it names with
// their box and zone files.
void NoteNamedInput(const char *filename);

class DocumentInput {
 public:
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
  // A list streamed on standard input: its later names are known only as
  // the pages are read.
  bool streamed() const { return kind_ == Kind::kStreamList; }
  // The names of the pages known before the run starts: the image, the
  // list's from the selection on, or a streamed list's first name.
  // Each with the page index it is processed under.
  std::vector<std::pair<int, std::string>> KnownPages() const;

 private:
  friend class ZorvBaseAPI;

  enum class Kind { kNone, kStreamList, kList, kTiff, kImage };

  // How a refusal names a name of the list.
  std::string ListedRole(const std::string &image) const;
  // The gate the files of the input are noted with: the run's, or without
  // one the input's own, which the pages' own files (page images,
  // ambiguity training text) are checked against; null before OpenInput.
  FileGate *gate() const;
  // The pages of a TIFF input, or 0 when they cannot be counted.
  int CountTiffPages() const;

  Kind kind_ = Kind::kNone;
  std::string name_;
  // The input's bytes when it is read as a stream (standard input, a FIFO,
  // a device), or a list's text; empty for an image read from its file.
  std::string data_;
  bool from_stdin_ = false;
  // The input is read from data_, not from its file.
  bool in_memory_ = false;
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
  // A TIFF's pages, counted when the run writes an image of each (0: not
  // counted).
  int tiff_pages_ = 0;
  // The gate of an input opened with no run's gate installed.
  std::unique_ptr<FileGate> own_gate_;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_DOCUMENT_INPUT_H_
