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
#include "blread.h"
#include "boxread.h"
#include "document_input.h"
#include "errcode.h"
#include "file_gate.h"
#include "pagemodes.h"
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

// A list's page, or null after saying why. A name is one page, its first:
// a TIFF of more pages says so.
Pix *ReadListedPage(const std::string &name) {
  Pix *pix = pixRead(name.c_str());
  if (pix == nullptr) {
    tprintf("Image file %s cannot be read!\n", name.c_str());
    return nullptr;
  }
  struct stat found;
  // Counted only in a plain file: a FIFO read once cannot be read again.
  if (IsTiffFormat(pixGetInputFormat(pix)) && stat(name.c_str(), &found) == 0 &&
      S_ISREG(found.st_mode)) {
    FILE *fp = fopenReadStream(name.c_str());
    l_int32 pages = 0;
    if (fp != nullptr && tiffGetCount(fp, &pages) == 0 && pages > 1) {
      tprintf("Warning, the TIFF %s named in the list has %d pages; only its first is read\n",
              name.c_str(), pages);
    }
    if (fp != nullptr) {
      fclose(fp);
    }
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

FileGate *DocumentInput::gate() const {
  FileGate *run = RunFileGate();
  return run != nullptr ? run : own_gate_.get();
}

int DocumentInput::CountTiffPages() const {
  const int severity = setMsgSeverity(L_SEVERITY_NONE);
  FILE *fp = in_memory_ ? fopenReadFromMemory(reinterpret_cast<const l_uint8 *>(data_.data()),
                                              data_.size())
                        : fopenReadStream(name_.c_str());
  l_int32 pages = 0;
  if (fp == nullptr || tiffGetCount(fp, &pages) != 0) {
    pages = 0;
  }
  if (fp != nullptr) {
    fclose(fp);
  }
  setMsgSeverity(severity);
  return pages;
}

std::string DocumentInput::ListedRole(const std::string &image) const {
  return "the image " + image + " named in the list " +
         (from_stdin_ ? std::string("standard input") : name_);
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
      // Every page of the TIFF, when they were counted.
      for (int page = first; page == first || (page_number_ < 0 && page < tiff_pages_); ++page) {
        pages.emplace_back(page, name_);
      }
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

// What a stream is read in, and how much of it the format probe sees.
const size_t kChunk = 65536;

// The rest of a stream, whole.
void ReadAll(FILE *fp, std::string *bytes) {
  char chunk[kChunk];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), fp)) > 0) {
    bytes->append(chunk, got);
  }
}

// The rest of a stream up to its first NUL byte, which ends a list: an
// endless device (/dev/zero) is read no further than that. True when a
// NUL ended it.
bool ReadToNul(FILE *fp, std::string *bytes) {
  const size_t nul = bytes->find('\0');
  if (nul != std::string::npos) {
    bytes->resize(nul);
    return true;
  }
  char chunk[kChunk];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), fp)) > 0) {
    const void *found = memchr(chunk, '\0', got);
    if (found != nullptr) {
      bytes->append(chunk, static_cast<const char *>(found) - chunk);
      return true;
    }
    bytes->append(chunk, got);
  }
  return false;
}

// Whether bytes begin as a PNM header: "P1" to "P7", white space and
// comments, then the width's first digit or, in a PAM ("P7"), the first
// tag (or the end of the bytes, a header cut short). Camera files such as "P1010001.JPG", or a name
// such as "P1 scan.png", begin no header.
bool BeginsWithPnmHeader(const std::string &bytes) {
  if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '7') {
    return false;
  }
  bool spaced = false;
  for (size_t i = 2; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '#') {
      i = bytes.find_first_of("\r\n", i);
      if (i == std::string::npos) {
        return true; // Cut in a comment.
      }
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      return spaced && ((c >= '0' && c <= '9') || (bytes[1] == '7' && c >= 'A' && c <= 'Z'));
    }
    spaced = true;
  }
  return spaced;
}

// Whether bytes begin as an image format whose header is text: PNM,
// PostScript, PDF or GIF.
bool BeginsWithTextHeader(const std::string &bytes) {
  if (BeginsWithPnmHeader(bytes)) {
    return true;
  }
  for (const char *header : {"%!PS", "%PDF", "GIF87a", "GIF89a"}) {
    if (bytes.compare(0, strlen(header), header) == 0) {
      return true;
    }
  }
  return false;
}

// What a list is: text lines up to the first NUL byte, which ends it (no
// control character but tab and line ends; names in any encoding), and,
// when a NUL follows, with a line end before it (the magic bytes of a
// format, "II*" of a TIFF, have none); no image header written as text
// begins it. Asked only of an input the format probe took for an image
// that does not read as one, so that a damaged image stays a damaged
// image.
bool IsListText(const std::string &bytes) {
  const size_t nul = bytes.find('\0');
  const size_t end = nul == std::string::npos ? bytes.size() : nul;
  if (end == 0 || BeginsWithTextHeader(bytes)) {
    return false;
  }
  bool line_end = false;
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n' || c == '\r') {
      line_end = true;
    } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
      return false;
    }
  }
  return nul == std::string::npos || line_end;
}

// The format the first bytes of a file or stream name, by their magic
// bytes alone (as for standard input, so that a damaged file is told by
// the same bytes), or IFF_UNKNOWN.
int ProbeFormat(const std::string &bytes) {
  // The probe reads up to 12 bytes whatever the size.
  l_uint8 head[16] = {0};
  memcpy(head, bytes.data(), std::min(bytes.size(), sizeof(head)));
  int format = IFF_UNKNOWN;
  if (bytes.empty() || findFileFormatBuffer(head, &format) != 0) {
    return IFF_UNKNOWN;
  }
  return format;
}

// The file a list's name is read from, found as the image reader finds
// it (it falls back to the name's last part in the working folder), by
// stat alone; empty when there is none.
std::string ListedFile(const std::string &name) {
  struct stat found;
  if (!name.empty() && stat(name.c_str(), &found) == 0) {
    return name;
  }
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos && slash + 1 < name.size()) {
    const std::string tail = name.substr(slash + 1);
    if (stat(tail.c_str(), &found) == 0) {
      return tail;
    }
  }
  return "";
}

// Notes the box file of a page, which box-driven runs read by the name
// the page is processed under.
bool NoteBoxFile(FileGate *gate, const std::string &page_name) {
  const std::string box_name = BoxFileName(page_name.c_str());
  return gate == nullptr || gate->NoteRead(box_name, "the box file " + box_name + " the run reads");
}

// Notes the zone file of a page, which the modes that read zones read by
// the name the page is processed under.
bool NoteZoneFile(FileGate *gate, const std::string &page_name) {
  const std::string zone_name = ZoneFileBase(page_name.c_str()) + ".uzn";
  return gate == nullptr ||
         gate->NoteRead(zone_name, "the zone file " + zone_name + " the run reads");
}

} // namespace

bool ZorvBaseAPI::ReadsBoxFiles() const {
  return engine_->zorvedit_resegment_from_boxes || engine_->zorvedit_resegment_from_line_boxes ||
         engine_->zorvedit_train_line_recognizer || engine_->zorvedit_ambigs_training;
}

bool ZorvBaseAPI::ReadsZoneFiles() const {
  const int mode = engine_->zorvedit_pageseg_mode;
  return mode != kPsmAuto && mode != kPsmAutoOnly;
}

bool ZorvBaseAPI::NotePageFiles(const DocumentInput &input, const std::string &page_name) {
  FileGate *gate = input.gate();
  return (!ReadsBoxFiles() || NoteBoxFile(gate, page_name)) &&
         (!ReadsZoneFiles() || NoteZoneFile(gate, page_name));
}

bool ZorvBaseAPI::NoteListedPage(const DocumentInput &input, const std::string &name) {
  FileGate *gate = input.gate();
  const std::string file = ListedFile(name);
  if (gate != nullptr && !gate->NoteRead(file.empty() ? name : file, input.ListedRole(name))) {
    return false;
  }
  return NotePageFiles(input, name);
}

bool ZorvBaseAPI::MayWritePageFile(const std::string &name, const char *writer,
                                   std::string *open_name) {
  if (RunFileGate() == nullptr && document_ != nullptr && document_->own_gate_ != nullptr) {
    return document_->own_gate_->MayWrite(name, writer, open_name);
  }
  return GateMayWrite(name, writer, open_name);
}

void NoteNamedInput(const char *filename) {
  FileGate *gate = RunFileGate();
  if (gate == nullptr || filename == nullptr) {
    return;
  }
  const bool from_stdin = strcmp(filename, "stdin") == 0 || strcmp(filename, "-") == 0;
  if (from_stdin) {
    gate->NoteReadDescriptor(0, "the file on standard input");
    return; // Not read yet, and readable only once.
  }
  gate->NoteRead(filename, std::string("the input file ") + filename);
  struct stat found;
  if (stat(filename, &found) != 0 || !S_ISREG(found.st_mode)) {
    return; // A FIFO or a device is read once, by the run.
  }
  FILE *fp = fopen(filename, "rb");
  if (fp == nullptr) {
    return;
  }
  std::string bytes;
  ReadToNul(fp, &bytes);
  fclose(fp);
  // A run that reads box or zone files reads them by the page's name.
  if (ProbeFormat(bytes) != IFF_UNKNOWN && !IsListText(bytes)) {
    NoteBoxFile(gate, filename);
    NoteZoneFile(gate, filename);
    return;
  }
  for (const std::string &name : SplitList(bytes)) {
    const std::string file = ListedFile(name);
    gate->NoteRead(file.empty() ? name : file,
                   "the image " + name + " named in the list " + filename);
    NoteBoxFile(gate, name);
    NoteZoneFile(gate, name);
  }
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
  input->in_memory_ = false;
  input->names_.clear();
  input->first_name_.clear();
  input->have_first_name_ = false;
  input->next_offset_ = 0;
  input->tiff_pages_ = 0;
  input->page_number_ = engine_->zorvedit_page_number;
  input->from_stdin_ = strcmp(filename, "stdin") == 0 || strcmp(filename, "-") == 0;
  input->own_gate_.reset();
  if (RunFileGate() == nullptr) {
    // Without a run's gate the input keeps one of its own, which the pages'
    // own files are checked against.
    input->own_gate_ = std::make_unique<FileGate>();
    input->own_gate_->Open();
  }
  FileGate *gate = input->gate();
  if (stream_filelist) {
    // The names come while the pages are read; the first one, and its
    // page, are read now, as a list file's are.
    input->kind_ = DocumentInput::Kind::kStreamList;
    input->from_stdin_ = true;
    if (!gate->NoteReadDescriptor(0, "the file on standard input")) {
      return false;
    }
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
  struct Closer {
    FILE *fp;
    ~Closer() {
      if (fp != stdin) {
        fclose(fp);
      }
    }
  } closer{fp};
  // Standard input redirected from a file is read whole before any output
  // is opened, but an output that is that file would still replace it.
  if (!gate->NoteReadDescriptor(fileno(fp), input->from_stdin_
                                                ? "the file on standard input"
                                                : "the input file " + input->name_)) {
    return false;
  }
  // Anything but a plain file (standard input, a FIFO, a device) is read
  // once, as a stream: a second open would find its bytes gone or wait
  // for ever.
  struct stat opened;
  input->in_memory_ =
      input->from_stdin_ || fstat(fileno(fp), &opened) != 0 || !S_ISREG(opened.st_mode);
  // The format is told by the first bytes, as the probe of a stream
  // tells it; the bytes are kept for the list test below.
  std::string &data = input->data_;
  data.resize(kChunk);
  data.resize(fread(&data[0], 1, kChunk, fp));
  // A list shorter than an image header is no truncated image: the
  // probe's complaint would only mislead.
  const int severity = setMsgSeverity(L_SEVERITY_NONE);
  const int format = ProbeFormat(data);
  setMsgSeverity(severity);
  if (format == IFF_UNKNOWN) {
    ReadToNul(fp, &data);
    return OpenList(input);
  }
  if (input->in_memory_) {
    ReadAll(fp, &data); // An image is read whole.
  }
  input->kind_ = IsTiffFormat(format) ? DocumentInput::Kind::kTiff : DocumentInput::Kind::kImage;
  if (!NotePageFiles(*input, input->name_)) {
    // Pages from standard input go by the input's name too ("stdin" or
    // "-"), and so do their box and zone files.
    return false;
  }
  // The probe decides on a few bytes ("P1" of a camera's file names reads
  // as a PNM header): what does not read as an image but is text lines
  // is a list.
  const int quiet = setMsgSeverity(L_SEVERITY_NONE);
  input->first_page_ = ReadFirstPage(*input, &input->next_offset_, true);
  setMsgSeverity(quiet);
  if (input->first_page_ == nullptr) {
    if (!input->in_memory_ && ReadToNul(fp, &data)) {
      data += '\0'; // The NUL it stopped at.
    }
    if (IsListText(input->data_)) {
      input->kind_ = DocumentInput::Kind::kNone;
      input->in_memory_ = false;
      input->data_.resize(strlen(input->data_.c_str()));
      return OpenList(input);
    }
    // Reported as the image reader reports it.
    input->first_page_ = ReadFirstPage(*input, &input->next_offset_, false);
  }
  if (input->first_page_ != nullptr && input->kind_ == DocumentInput::Kind::kTiff &&
      engine_->zorvedit_write_images) {
    // Each page writes an image of its own, named by its page: all are
    // known before any output is opened.
    input->tiff_pages_ = input->CountTiffPages();
  }
  if (!input->in_memory_) {
    input->data_.clear();
  }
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
  if (!NoteListedPage(*input, line)) {
    return false;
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
  // Only the names from the selection on are read.
  for (size_t n = first; n < input->names_.size(); ++n) {
    if (!NoteListedPage(*input, input->names_[n])) {
      return false;
    }
    if (input->page_number_ >= 0) {
      break;
    }
  }
  if (first >= static_cast<int>(input->names_.size())) {
    return true; // No page from the selection on: an empty document.
  }
  input->first_page_ = ReadListedPage(input->names_[first]);
  return FirstPageTaken(input);
}

std::string ZorvBaseAPI::ProcessedImageName(int page_index) const {
  std::string name = output_name_ + ".processed";
  if (page_index > 0) {
    name += std::to_string(page_index);
  }
  return name + ".tif";
}

namespace {

// Whether the parameter name is set to something other than off.
bool IsSet(const ZorvBaseAPI &api, const char *name) {
  std::string value;
  return api.GetVariableAsString(name, &value) && !value.empty() && value != "0" &&
         value != "false" && value != "F" && value != "f";
}

} // namespace

std::vector<std::pair<std::string, std::string>> ZorvBaseAPI::RunOutputFiles(
    const DocumentInput &input) const {
  std::vector<std::pair<std::string, std::string>> files;
  if (engine_ == nullptr) {
    return files;
  }
  for (const auto &page : input.KnownPages()) {
    if (engine_->zorvedit_write_images) {
      files.emplace_back(ProcessedImageName(page.first), "zorvedit_write_images");
    }
    if (engine_->zorvedit_ambigs_training) {
      // Pages of one base (a page listed twice, x.png and x.tif) append to
      // one training text: one writer.
      files.emplace_back(Zorvangel::recog_training_file(page.second.c_str()),
                         "zorvedit_ambigs_training");
    }
  }
  if (engine_->zorvedit_train_line_recognizer) {
    files.emplace_back(output_name_ + ".lstmf", "zorvedit_train_line_recognizer");
  }
  if (engine_->zorvedit_train_from_boxes) {
    files.emplace_back(output_name_ + ".tr", "zorvedit_train_from_boxes");
  }
  for (const char *name :
       {"zorvedit_write_params_to_file", "debug_file", "output_ambig_words_file"}) {
    std::string value;
    if (GetVariableAsString(name, &value) && !value.empty()) {
      files.emplace_back(value, name);
    }
  }
  if (IsSet(*this, "classify_save_adapted_templates")) {
    files.emplace_back(engine_->image_file + ".a", "classify_save_adapted_templates");
  }
  if (IsSet(*this, "save_doc_words")) {
    files.emplace_back(engine_->image_file + ".doc", "save_doc_words");
  }
  if (IsSet(*this, "zorvedit_dump_pageseg_images") || IsSet(*this, "textord_tabfind_show_images") ||
      IsSet(*this, "devanagari_split_debugimage")) {
    files.emplace_back(engine_->image_base_name + "_debug.pdf", "the debug images");
  }
  if (IsSet(*this, "textord_tabfind_show_vlines")) {
    files.emplace_back("vhlinefinding.pdf", "textord_tabfind_show_vlines");
  }
  if (IsSet(*this, "textord_debug_tabfind")) {
    files.emplace_back("junknoisemask.png", "textord_debug_tabfind");
    files.emplace_back("junkccphotomask.png", "textord_debug_tabfind");
  }
  return files;
}

// The first page of an image or TIFF input, read as its page loop reads
// it; null after saying why, unless quiet.
Pix *ZorvBaseAPI::ReadFirstPage(const DocumentInput &input, size_t *next_offset, bool quiet) {
  const auto *data =
      input.in_memory_ ? reinterpret_cast<const l_uint8 *>(input.data_.data()) : nullptr;
  const char *filename = input.name_.c_str();
  if (input.kind_ == DocumentInput::Kind::kImage) {
    // An unreadable image says nothing of its own.
    return data != nullptr ? pixReadMem(data, input.data_.size()) : pixRead(filename);
  }
  *next_offset = 0;
  const int page = input.page_number_ < 0 ? 0 : input.page_number_;
  Pix *pix =
      ReadTiffPage(data, input.data_.size(), filename, input.page_number_, page, next_offset);
  if (pix == nullptr && !quiet) {
    fprintf(stderr, "Error, no page of %s can be read\n", filename);
  }
  return pix;
}

bool ZorvBaseAPI::ProcessInputPages(DocumentInput *input, const char *retry_config,
                                    int timeout_millisec, ZorvResultRenderer *renderer) {
  const int page_number = input->page_number_;
  // Without a run's gate, the pages check their own files against the
  // document's.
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
      (first == nullptr && (first = ReadFirstPage(*input, &next_offset, false)) == nullptr)) {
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
        input->in_memory_ ? reinterpret_cast<const l_uint8 *>(input->data_.data()) : nullptr;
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
      if (streamed && !NoteListedPage(*input, line)) {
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
