// ZorvBaseAPI members (baseapi.h) and DocumentInput: the input road.
// Whole documents: the input opened and checked before any output is made
// (an image, a multi-page TIFF, a list file or a streamed list), the files
// the run reads and writes, and the page loops that hand each page on.
#include <allheaders.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "baseapi.h"
#include "binarize.h"
#include "boxread.h"
#include "document_input.h"
#include "errcode.h"
#include "params.h"
#include "renderer.h"
#include "serialis.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

bool IsTiffFormat(int format) {
  return (format >= IFF_TIFF && format <= IFF_TIFF_ZIP) || format == IFF_TIFF_JPEG;
}

// Cuts trailing line ends.
void Chomp(std::string *line) {
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) {
    line->pop_back();
  }
}

// The names of a list text, cut at every line feed (an empty line is an
// empty name; a last line without one counts when not empty) and at their
// line ends.
std::vector<std::string> SplitList(const std::string &text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    names.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    Chomp(&names.back());
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return names;
}

// A list's page, or null after saying why.
Pix *ReadListedPage(const std::string &name) {
  Pix *pix = pixRead(name.c_str());
  if (pix == nullptr) {
    tprintf("Image file %s cannot be read!\n", name.c_str());
  }
  return pix;
}

// The selected page of a TIFF (page, when the selection is not negative),
// else the page at *offset, which moves on to the next one (0 after the
// last). From the bytes when there are some, else from the file.
Pix *ReadTiffPage(const unsigned char *data, size_t size, const char *filename, int page_number,
                  int page, size_t *offset) {
  if (page_number >= 0) {
    return data != nullptr ? pixReadMemTiff(data, size, page) : pixReadTiff(filename, page);
  }
  return data != nullptr ? pixReadMemFromMultipageTiff(data, size, offset)
                         : pixReadFromMultipageTiff(filename, offset);
}

// One whole line of the stream, however long; false at its end.
bool ReadLine(FILE *fp, std::string *line) {
  line->clear();
  int c;
  while ((c = fgetc(fp)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') {
      break;
    }
  }
  return !line->empty();
}

} // namespace

bool ZorvBaseAPI::ProcessPages(const char *filename, const char *retry_config, int timeout_millisec,
                               ZorvResultRenderer *renderer) {
  return ProcessPagesInternal(filename, retry_config, timeout_millisec, renderer) &&
         WriteTrainingFile();
}

bool ZorvBaseAPI::ProcessPages(DocumentInput *input, const char *retry_config, int timeout_millisec,
                               ZorvResultRenderer *renderer) {
  return ProcessInputPages(input, retry_config, timeout_millisec, renderer) && WriteTrainingFile();
}

bool ZorvBaseAPI::WriteTrainingFile() {
  if (engine_ != nullptr && engine_->zorvedit_train_from_boxes &&
      !engine_->WriteTRFile(output_name_.c_str())) {
    tprintf("Write of TR file failed: %s\n", output_name_.c_str());
    return false;
  }
  return true;
}

bool ZorvBaseAPI::ProcessPagesInternal(const char *filename, const char *retry_config,
                                       int timeout_millisec, ZorvResultRenderer *renderer) {
  DocumentInput input;
  return OpenInput(filename, &input) &&
         ProcessInputPages(&input, retry_config, timeout_millisec, renderer);
}

DocumentInput::~DocumentInput() {
  pixDestroy(&first_page_);
}

const DocumentInput::ReadFile *DocumentInput::FindRead(const char *path) const {
  return FindReadFrom(path, 0);
}

const DocumentInput::ReadFile *DocumentInput::FindReadFrom(const char *path, size_t from) const {
  struct stat named;
  if (stat(path, &named) != 0) {
    return nullptr; // A file not there yet is no input.
  }
  for (size_t f = from; f < files_.size(); ++f) {
    if (files_[f].device == named.st_dev && files_[f].inode == named.st_ino) {
      return &files_[f];
    }
  }
  return nullptr;
}

bool DocumentInput::Spares(const std::string &output) const {
  const ReadFile *read = FindRead(output.c_str());
  if (read != nullptr) {
    ReportOverwrite(output, *read);
  }
  return read == nullptr;
}

void DocumentInput::ReportOverwrite(const std::string &output, const ReadFile &read) const {
  if (read.box_file) {
    fprintf(stderr,
            "Error, the output file %s is the box file %s the run reads; the run would "
            "overwrite its own input\n",
            output.c_str(), read.name.c_str());
  } else if (read.listed) {
    const char *list = from_stdin_ ? "standard input" : name_.c_str();
    fprintf(stderr,
            "Error, the output file %s is the image %s named in the list %s; the run would "
            "overwrite its own input\n",
            output.c_str(), read.name.c_str(), list);
  } else if (from_stdin_) {
    fprintf(stderr,
            "Error, the output file %s is the file on standard input; the run would overwrite "
            "its own input\n",
            output.c_str());
  } else {
    fprintf(stderr,
            "Error, the output file %s is the input file %s; the run would overwrite its own "
            "input\n",
            output.c_str(), read.name.c_str());
  }
}

std::vector<std::pair<int, std::string>> DocumentInput::KnownPages() const {
  std::vector<std::pair<int, std::string>> pages;
  const int first = page_number_ < 0 ? 0 : page_number_;
  switch (kind_) {
    case Kind::kNone:
      break;
    case Kind::kImage:
      // A single image is page 0 whatever the selection.
      pages.emplace_back(0, name_);
      break;
    case Kind::kTiff:
      pages.emplace_back(first, name_);
      break;
    case Kind::kStreamList:
      if (have_first_name_) {
        pages.emplace_back(first, first_name_);
      }
      break;
    case Kind::kList:
      for (size_t n = first; n < names_.size(); ++n) {
        pages.emplace_back(static_cast<int>(n), names_[n]);
        if (page_number_ >= 0) {
          break;
        }
      }
      break;
  }
  return pages;
}

namespace {

// The whole rest of a stream.
void ReadAll(FILE *fp, std::string *bytes) {
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), fp)) > 0) {
    bytes->append(chunk, got);
  }
}

// Adds the file an open stream reads to the files of the run.
void AddReadFile(FILE *fp, const std::string &name, bool listed,
                 std::vector<DocumentInput::ReadFile> *files) {
  struct stat opened;
  // Without a file number (some file systems give none) files cannot be
  // told apart: such a file is left out rather than matching every other.
  if (fstat(fileno(fp), &opened) != 0 || opened.st_ino == 0) {
    return;
  }
  DocumentInput::ReadFile file;
  file.name = name;
  file.listed = listed;
  file.device = opened.st_dev;
  file.inode = opened.st_ino;
  files->push_back(file);
}

// The files the list's pages are read from, opened as the image reader
// opens them (it falls back to the name's last part in the working
// folder); names that open nowhere are left to the page loop to report.
void AddListedFiles(const std::vector<std::string> &names, int first, bool only_first,
                    std::vector<DocumentInput::ReadFile> *files) {
  const int severity = setMsgSeverity(L_SEVERITY_NONE);
  for (size_t n = first; n < names.size(); ++n) {
    FILE *fp = fopenReadStream(names[n].c_str());
    if (fp != nullptr) {
      AddReadFile(fp, names[n], true, files);
      fclose(fp);
    }
    if (only_first) {
      break;
    }
  }
  setMsgSeverity(severity);
}

// Adds the box file of a page to the files: box-driven runs read it by the
// name the page is processed under.
void AddBoxFile(const std::string &page_name, bool listed,
                std::vector<DocumentInput::ReadFile> *files) {
  const std::string box_name = BoxFileName(page_name.c_str());
  FILE *fp = fopen(box_name.c_str(), "rb");
  if (fp != nullptr) {
    const size_t before = files->size();
    AddReadFile(fp, box_name, listed, files);
    if (files->size() > before) {
      files->back().box_file = true;
    }
    fclose(fp);
  }
}

} // namespace

void DocumentInput::NoteInputFile(const char *filename) {
  name_ = filename;
  from_stdin_ = strcmp(filename, "stdin") == 0 || strcmp(filename, "-") == 0;
  files_.clear();
  if (from_stdin_) {
    AddReadFile(stdin, "stdin", false, &files_);
    return;
  }
  FILE *fp = fopen(filename, "rb");
  if (fp != nullptr) {
    AddReadFile(fp, filename, false, &files_);
    fclose(fp);
  }
}

bool ZorvBaseAPI::ReadsBoxFiles() const {
  return engine_->zorvedit_resegment_from_boxes || engine_->zorvedit_resegment_from_line_boxes ||
         engine_->zorvedit_train_line_recognizer;
}

bool ZorvBaseAPI::OpenInput(const char *filename, DocumentInput *input) {
  if (engine_ == nullptr) {
    tprintf("Please call Init before attempting to set an image.\n");
    return false; // Nothing to read pages with.
  }
  pixDestroy(&input->first_page_);
  input->kind_ = DocumentInput::Kind::kNone;
  input->name_ = filename;
  input->data_.clear();
  input->names_.clear();
  input->first_name_.clear();
  input->have_first_name_ = false;
  input->files_.clear();
  input->outputs_.clear();
  input->next_offset_ = 0;
  input->page_number_ = engine_->zorvedit_page_number;
  input->from_stdin_ = strcmp(filename, "stdin") == 0 || strcmp(filename, "-") == 0;
  if (stream_filelist) {
    // The names come while the pages are read; the first one, and its
    // page, are read now, as a list file's are.
    input->kind_ = DocumentInput::Kind::kStreamList;
    input->from_stdin_ = true;
    AddReadFile(stdin, "stdin", false, &input->files_);
    return OpenStreamList(input);
  }
  FILE *fp = stdin;
  if (!input->from_stdin_) {
    if (strstr(filename, "://") != nullptr) {
      fprintf(stderr, "Error, this zorvangel has no URL support\n");
      return false;
    }
    fp = fopen(filename, "rb");
    if (fp == nullptr) {
      fprintf(stderr, "Error, cannot read input file %s: %s\n", filename, strerror(errno));
      return false;
    }
  }
  // Standard input redirected from a file is read whole before any output
  // is opened, but an output that is that file would still replace it.
  AddReadFile(fp, input->from_stdin_ ? "stdin" : filename, false, &input->files_);
  int format = IFF_UNKNOWN;
  bool found;
  if (input->from_stdin_) {
    // Standard input is read as bytes on every platform this builds on.
    ReadAll(stdin, &input->data_);
    const auto *data = reinterpret_cast<const l_uint8 *>(input->data_.data());
    found = !input->data_.empty() && findFileFormatBuffer(data, &format) == 0;
  } else {
    // A list shorter than an image header is no truncated image: the
    // probe's complaint would only mislead.
    const int severity = setMsgSeverity(L_SEVERITY_NONE);
    found = findFileFormat(filename, &format) == 0;
    setMsgSeverity(severity);
    if (!found || format == IFF_UNKNOWN) {
      ReadAll(fp, &input->data_);
    }
    fclose(fp);
  }
  if (!found || format == IFF_UNKNOWN) {
    return OpenList(input);
  }
  input->kind_ = IsTiffFormat(format) ? DocumentInput::Kind::kTiff : DocumentInput::Kind::kImage;
  if (ReadsBoxFiles()) {
    // Pages from standard input go by the input's name too ("stdin" or
    // "-"), and so does their box file.
    AddBoxFile(input->name_, false, &input->files_);
  }
  input->first_page_ = ReadFirstPage(*input, &input->next_offset_);
  return FirstPageTaken(input);
}

// The first page must be one the engine takes: a page it refuses fails the
// run before any output is opened, as an unreadable one does.
bool ZorvBaseAPI::FirstPageTaken(DocumentInput *input) {
  Pix *first = input->first_page_;
  if (first == nullptr) {
    return false;
  }
  if (ImageThresholder::RefusesSize(pixGetWidth(first), pixGetHeight(first))) {
    pixDestroy(&input->first_page_);
    return false;
  }
  return true;
}

bool ZorvBaseAPI::OpenStreamList(DocumentInput *input) {
  std::string line;
  for (int skip = 0; skip < input->page_number_ && ReadLine(stdin, &line); ++skip) {
  }
  input->have_first_name_ = ReadLine(stdin, &line);
  if (!input->have_first_name_) {
    return true; // No page from the selection on: an empty document.
  }
  Chomp(&line);
  input->first_name_ = line;
  AddListedFiles({line}, 0, true, &input->files_);
  if (ReadsBoxFiles()) {
    AddBoxFile(line, true, &input->files_);
  }
  input->first_page_ = ReadListedPage(line);
  return FirstPageTaken(input);
}

// Not an image: a list of image names, up to its first NUL byte.
bool ZorvBaseAPI::OpenList(DocumentInput *input) {
  input->kind_ = DocumentInput::Kind::kList;
  input->data_.resize(strlen(input->data_.c_str()));
  if (input->data_.empty()) {
    return false;
  }
  input->names_ = SplitList(input->data_);
  if (input->names_.empty()) {
    return false;
  }
  const int first = input->page_number_ < 0 ? 0 : input->page_number_;
  AddListedFiles(input->names_, first, input->page_number_ >= 0, &input->files_);
  if (ReadsBoxFiles()) {
    // The list itself has no box file; its images have.
    const size_t files = input->files_.size();
    for (size_t f = 0; f < files; ++f) {
      if (input->files_[f].listed) {
        // A copy: the files grow under the name.
        const std::string image = input->files_[f].name;
        AddBoxFile(image, true, &input->files_);
      }
    }
  }
  if (first >= static_cast<int>(input->names_.size())) {
    return true; // No page from the selection on: an empty document.
  }
  input->first_page_ = ReadListedPage(input->names_[first]);
  return FirstPageTaken(input);
}

bool ZorvBaseAPI::AdmitStreamedPage(DocumentInput *input, const std::string &name) {
  const size_t from = input->files_.size();
  AddListedFiles({name}, 0, true, &input->files_);
  if (ReadsBoxFiles()) {
    AddBoxFile(name, true, &input->files_);
  }
  for (const std::string &output : input->outputs_) {
    const DocumentInput::ReadFile *read = input->FindReadFrom(output.c_str(), from);
    if (read != nullptr) {
      input->ReportOverwrite(output, *read);
      return false;
    }
  }
  return true;
}

bool ZorvBaseAPI::MayWritePageFile(const std::string &name) {
  if (document_ == nullptr) {
    return true; // A page of the caller's own: no files read to spare.
  }
  if (!document_->Spares(name)) {
    return false;
  }
  std::vector<std::string> &outputs = document_->outputs_;
  if (std::find(outputs.begin(), outputs.end(), name) == outputs.end()) {
    outputs.push_back(name);
  }
  return true;
}

std::string ZorvBaseAPI::ProcessedImageName(int page_index) const {
  std::string name = output_name_ + ".processed";
  if (page_index > 0) {
    name += std::to_string(page_index);
  }
  return name + ".tif";
}

std::vector<std::string> ZorvBaseAPI::PageOutputFiles(const DocumentInput &input) const {
  std::vector<std::string> files;
  if (engine_ == nullptr) {
    return files;
  }
  for (const auto &page : input.KnownPages()) {
    if (engine_->zorvedit_write_images) {
      files.push_back(ProcessedImageName(page.first));
    }
    if (engine_->zorvedit_ambigs_training) {
      // Pages of one base (a page listed twice, x.png and x.tif) append to
      // one training text: that is no clash.
      const std::string training = Zorvangel::recog_training_file(page.second.c_str());
      if (std::find(files.begin(), files.end(), training) == files.end()) {
        files.push_back(training);
      }
    }
  }
  return files;
}

// The first page of an image or TIFF input, read as its page loop reads
// it; null after saying why.
Pix *ZorvBaseAPI::ReadFirstPage(const DocumentInput &input, size_t *next_offset) {
  const auto *data =
      input.from_stdin_ ? reinterpret_cast<const l_uint8 *>(input.data_.data()) : nullptr;
  const char *filename = input.name_.c_str();
  if (input.kind_ == DocumentInput::Kind::kImage) {
    // An unreadable image says nothing of its own.
    return data != nullptr ? pixReadMem(data, input.data_.size()) : pixRead(filename);
  }
  *next_offset = 0;
  const int page = input.page_number_ < 0 ? 0 : input.page_number_;
  Pix *pix =
      ReadTiffPage(data, input.data_.size(), filename, input.page_number_, page, next_offset);
  if (pix == nullptr) {
    fprintf(stderr, "Error, no page of %s can be read\n", filename);
  }
  return pix;
}

bool ZorvBaseAPI::ProcessInputPages(DocumentInput *input, const char *retry_config,
                                    int timeout_millisec, ZorvResultRenderer *renderer) {
  const int page_number = input->page_number_;
  // The pages check the files they write against the files read.
  struct Reading {
    explicit Reading(DocumentInput **slot, DocumentInput *input) : slot(slot) { *slot = input; }
    ~Reading() { *slot = nullptr; }
    DocumentInput **slot;
  } reading(&document_, input);
  if (input->kind_ == DocumentInput::Kind::kStreamList) {
    return ProcessListPages(stdin, nullptr, input, retry_config, timeout_millisec, renderer,
                            page_number);
  }
  if (input->kind_ == DocumentInput::Kind::kList) {
    return ProcessListPages(nullptr, &input->names_, input, retry_config, timeout_millisec,
                            renderer, page_number);
  }
  // The first page is taken over; a second run of the input reads it again.
  Pix *first = input->first_page_;
  input->first_page_ = nullptr;
  size_t next_offset = input->next_offset_;
  if (input->kind_ == DocumentInput::Kind::kNone ||
      (first == nullptr && (first = ReadFirstPage(*input, &next_offset)) == nullptr)) {
    return false;
  }
  if (renderer != nullptr && !renderer->BeginDocument(document_title.value().c_str())) {
    pixDestroy(&first);
    return false;
  }
  const char *filename = input->name_.c_str();
  bool ok;
  if (input->kind_ == DocumentInput::Kind::kTiff) {
    const auto *data =
        input->from_stdin_ ? reinterpret_cast<const l_uint8 *>(input->data_.data()) : nullptr;
    ok = ProcessTiffPages(data, input->data_.size(), filename, first, next_offset, retry_config,
                          timeout_millisec, renderer, page_number);
  } else {
    ok = ProcessReadPage(first, 0, filename, retry_config, timeout_millisec, renderer);
    pixDestroy(&first);
  }
  if (!ok) {
    return false;
  }
  return renderer == nullptr || renderer->EndDocument();
}

bool ZorvBaseAPI::ProcessPagesFileList(FILE *fp, std::string *buf, const char *retry_config,
                                       int timeout_millisec, ZorvResultRenderer *renderer,
                                       int zorvedit_page_number) {
  if (fp == nullptr && buf == nullptr) {
    return false;
  }
  std::vector<std::string> names;
  if (fp == nullptr) {
    if (buf->empty()) {
      return false;
    }
    names = SplitList(*buf);
    if (names.empty()) {
      return false;
    }
  }
  return ProcessListPages(fp, fp != nullptr ? nullptr : &names, nullptr, retry_config,
                          timeout_millisec, renderer, zorvedit_page_number);
}

bool ZorvBaseAPI::ProcessListPages(FILE *fp, const std::vector<std::string> *names,
                                   DocumentInput *input, const char *retry_config,
                                   int timeout_millisec, ZorvResultRenderer *renderer,
                                   int zorvedit_page_number) {
  int page = zorvedit_page_number < 0 ? 0 : zorvedit_page_number;
  // The first page is taken over; a second run of the input reads it again.
  Pix *first = nullptr;
  if (input != nullptr) {
    first = input->first_page_;
    input->first_page_ = nullptr;
  }
  const bool streamed = input != nullptr && input->kind_ == DocumentInput::Kind::kStreamList;
  std::string line;
  if (fp != nullptr && !streamed) {
    for (int skip = 0; skip < page && ReadLine(fp, &line); ++skip) {
    }
  }
  if (renderer != nullptr && !renderer->BeginDocument(document_title.value().c_str())) {
    pixDestroy(&first);
    return false;
  }
  for (;; ++page) {
    // Names are taken whole, however long.
    if (streamed && first != nullptr) {
      line = input->first_name_;
    } else if (fp != nullptr) {
      if ((streamed && !input->have_first_name_) || !ReadLine(fp, &line)) {
        break;
      }
      Chomp(&line);
      if (streamed && !AdmitStreamedPage(input, line)) {
        return false;
      }
    } else {
      if (page >= static_cast<int>(names->size())) {
        break;
      }
      line = (*names)[page];
    }
    Chomp(&line);
    Pix *pix = first != nullptr ? first : ReadListedPage(line);
    first = nullptr;
    if (pix == nullptr) {
      return false;
    }
    tprintf("Page %u : %s\n", static_cast<unsigned>(page), line.c_str());
    bool ok = ProcessReadPage(pix, page, line.c_str(), retry_config, timeout_millisec, renderer);
    pixDestroy(&pix);
    if (!ok) {
      fprintf(stderr, "Error, page %u (%s) failed\n", static_cast<unsigned>(page), line.c_str());
      return false;
    }
    if (zorvedit_page_number >= 0) {
      break;
    }
  }
  pixDestroy(&first);
  return renderer == nullptr || renderer->EndDocument();
}

bool ZorvBaseAPI::ProcessPagesMultipageTiff(const unsigned char *data, size_t size,
                                            const char *filename, const char *retry_config,
                                            int timeout_millisec, ZorvResultRenderer *renderer,
                                            int zorvedit_page_number) {
  return ProcessTiffPages(data, size, filename, nullptr, 0, retry_config, timeout_millisec,
                          renderer, zorvedit_page_number);
}

bool ZorvBaseAPI::ProcessTiffPages(const unsigned char *data, size_t size, const char *filename,
                                   Pix *first, size_t first_offset, const char *retry_config,
                                   int timeout_millisec, ZorvResultRenderer *renderer,
                                   int zorvedit_page_number) {
  size_t offset = first != nullptr ? first_offset : 0;
  // Where each page after the first starts: a file whose pages lead back to
  // one already read would otherwise be read for ever.
  std::set<size_t> page_offsets;
  for (int page = zorvedit_page_number < 0 ? 0 : zorvedit_page_number;; ++page) {
    Pix *pix = first != nullptr
                   ? first
                   : ReadTiffPage(data, size, filename, zorvedit_page_number, page, &offset);
    first = nullptr;
    if (pix == nullptr) {
      if (page == 0 || zorvedit_page_number >= 0) {
        // Nothing was read: a TIFF whose pages cannot be decoded is no
        // document.
        fprintf(stderr, "Error, no page of %s can be read\n", filename);
        return false;
      }
      // The page before said another one follows (the end of the file
      // ends the loop below): the file is cut short or damaged. The pages
      // read are kept, ended as a document, and the run fails.
      fprintf(stderr, "Error, page %d of %s cannot be read\n", page + 1, filename);
      if (renderer != nullptr) {
        renderer->EndDocument();
      }
      return false;
    }
    if (offset != 0 || page > 0) {
      tprintf("Page %d\n", page + 1);
    }
    SetVariable("applybox_page", std::to_string(page).c_str());
    bool ok = ProcessReadPage(pix, page, filename, retry_config, timeout_millisec, renderer);
    pixDestroy(&pix);
    if (!ok) {
      fprintf(stderr, "Error, page %d of %s failed\n", page + 1, filename);
      return false;
    }
    if (zorvedit_page_number >= 0 || offset == 0) {
      return true;
    }
    if (!page_offsets.insert(offset).second) {
      fprintf(stderr, "Error, the pages of %s lead back to page %d\n", filename, page + 1);
      return false;
    }
  }
}

} // namespace zorvangel
