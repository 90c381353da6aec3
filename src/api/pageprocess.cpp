// ZorvBaseAPI members (baseapi.h): the page road.
// The page road of the API object: image input, thresholding with the
// resolution rules, layout analysis, recognition and whole documents.
#include <allheaders.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "baseapi.h"
#include "binarize.h"
#include "boxread.h"
#include "document_input.h"
#include "equationdetect.h"
#include "errcode.h"
#include "ocrblock.h"
#include "osdetect.h"
#include "pageres.h"
#include "params.h"
#include "progress.h"
#include "renderer.h"
#include "serialis.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

constexpr int kMinRectSize = 10;

// The parameters a retry configuration names, global and the engine's, and
// their values before the retry, so that it can be undone exactly. Only
// what the retry changed is written back.
class ParamSnapshot {
 public:
  // The parameters the names stand for, as ParamUtils::SetParam finds them.
  ParamSnapshot(const std::vector<std::string> &names, ParamsVectors *members) {
    const ParamsVectors *globals = GlobalParams();
    for (const std::string &name : names) {
      Find(name, globals->int_params, members->int_params, &ints_);
      Find(name, globals->bool_params, members->bool_params, &bools_);
      Find(name, globals->double_params, members->double_params, &doubles_);
      Find(name, globals->string_params, members->string_params, &strings_);
    }
  }
  // True when a global parameter is among them: other engines see it too.
  bool any_global() const {
    return AnyGlobal(ints_) || AnyGlobal(bools_) || AnyGlobal(doubles_) || AnyGlobal(strings_);
  }
  void Take() {
    Take(&ints_);
    Take(&bools_);
    Take(&doubles_);
    Take(&strings_);
  }
  void Restore() const {
    Put(ints_);
    Put(bools_);
    Put(doubles_);
    Put(strings_);
  }

 private:
  template <class P, class V>
  static void Find(const std::string &name, const std::vector<P *> &global_vec,
                   const std::vector<P *> &member_vec, std::vector<std::pair<P *, V>> *values) {
    P *param = ParamUtils::FindParam<P>(name.c_str(), global_vec, member_vec);
    if (param == nullptr) {
      return;
    }
    for (const auto &value : *values) {
      if (value.first == param) {
        return;
      }
    }
    values->emplace_back(param, V());
  }
  template <class P, class V>
  static bool AnyGlobal(const std::vector<std::pair<P *, V>> &values) {
    for (const auto &value : values) {
      if (value.first->is_global()) {
        return true;
      }
    }
    return false;
  }
  template <class P, class V>
  static void Take(std::vector<std::pair<P *, V>> *values) {
    for (auto &value : *values) {
      value.second = value.first->value();
    }
  }
  template <class V>
  static bool Same(const V &a, const V &b) {
    return a == b;
  }
  // Equal to the last bit, so that a changed NaN or zero sign is put back.
  static bool Same(double a, double b) { return memcmp(&a, &b, sizeof(a)) == 0; }
  template <class P, class V>
  static void Put(const std::vector<std::pair<P *, V>> &values) {
    for (const auto &value : values) {
      if (!Same(value.first->value(), value.second)) {
        value.first->set_value(value.second);
      }
    }
  }

  std::vector<std::pair<IntParam *, int32_t>> ints_;
  std::vector<std::pair<BoolParam *, bool>> bools_;
  std::vector<std::pair<DoubleParam *, double>> doubles_;
  std::vector<std::pair<StringParam *, std::string>> strings_;
};

// Retries that set global parameters run one at a time: each sees its own
// settings through its recognition, and puts back what it found, not what
// another retry had set meanwhile.
std::mutex global_retry_lock;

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

bool ZorvBaseAPI::InternalSetImage() {
  if (engine_ == nullptr) {
    tprintf("Please call Init before attempting to set an image.\n");
    return false;
  }
  if (image_thresholder_ == nullptr) {
    image_thresholder_ = std::make_unique<ImageThresholder>();
  }
  ClearResults();
  return true;
}

void ZorvBaseAPI::SetImage(const unsigned char *imagedata, int width, int height,
                           int bytes_per_pixel, int bytes_per_line) {
  if (InternalSetImage()) {
    image_thresholder_->SetImage(imagedata, width, height, bytes_per_pixel, bytes_per_line);
    SetInputImage(image_thresholder_->GetPixRect());
  }
}

void ZorvBaseAPI::SetImage(Pix *pix) {
  SetPageImage(pix, false);
}

void ZorvBaseAPI::SetPageImage(Pix *pix, bool share) {
  if (!InternalSetImage()) {
    return;
  }
  if (pixGetSpp(pix) == 4 && pixGetInputFormat(pix) == IFF_PNG) {
    // The thresholder reads colour, not transparency.
    Pix *opaque = pixRemoveAlpha(pix);
    pixSetSpp(opaque, 3);
    pixCopy(pix, opaque);
    pixDestroy(&opaque);
  }
  if (share) {
    image_thresholder_->ShareImage(pix);
  } else {
    image_thresholder_->SetImage(pix);
  }
  SetInputImage(image_thresholder_->GetPixRect());
}

void ZorvBaseAPI::SetInputImage(Pix *pix) {
  if (engine_ == nullptr) {
    // The image was handed over: it goes, as the engine would free it.
    tprintf("Please call Init before attempting to set an image.\n");
    pixDestroy(&pix);
    return;
  }
  engine_->set_pix_original(pix);
}

Pix *ZorvBaseAPI::GetInputImage() {
  return engine_ != nullptr ? engine_->pix_original() : nullptr;
}

void ZorvBaseAPI::SetSourceResolution(int ppi) {
  if (image_thresholder_ == nullptr) {
    tprintf("Please call SetImage before SetSourceResolution.\n");
    return;
  }
  image_thresholder_->SetSourceYResolution(ppi);
}

int ZorvBaseAPI::GetSourceYResolution() {
  return image_thresholder_ == nullptr ? -1 : image_thresholder_->GetSourceYResolution();
}

void ZorvBaseAPI::SetRectangle(int left, int top, int width, int height) {
  if (image_thresholder_ == nullptr) {
    return;
  }
  image_thresholder_->SetRectangle(left, top, width, height);
  ClearResults();
}

void ZorvBaseAPI::ClearResults() {
  if (engine_ != nullptr) {
    engine_->Clear();
  }
  page_results_.reset();
  page_recognised_ = false;
  layout_empty_ = false;
  if (blocks_ == nullptr) {
    blocks_ = std::make_unique<BLOCK_LIST>();
  } else {
    blocks_->clear();
  }
  para_models_.clear();
}

bool ZorvBaseAPI::Threshold(Pix **pix) {
  ASSERT_HOST(pix != nullptr);
  if (*pix != nullptr) {
    pixDestroy(pix);
  }
  int user_dpi = 0;
  GetIntVariable("user_defined_dpi", &user_dpi);
  if (user_dpi != 0) {
    if (user_dpi < kMinCredibleResolution || user_dpi > kMaxCredibleResolution) {
      tprintf("Warning: User defined image dpi is outside of expected range (%d - %d)!\n",
              kMinCredibleResolution, kMaxCredibleResolution);
    }
    image_thresholder_->SetSourceYResolution(user_dpi);
  } else {
    int resolution = image_thresholder_->GetScaledYResolution();
    if (resolution < kMinCredibleResolution || resolution > kMaxCredibleResolution) {
      if (resolution != 0) {
        tprintf("Warning: Invalid resolution %d dpi. Using %d instead.\n", resolution,
                kMinCredibleResolution);
      }
      image_thresholder_->SetSourceYResolution(kMinCredibleResolution);
    }
  }
  const int method = engine_->thresholding_method;
  if (method == static_cast<int>(ThresholdMethod::Otsu)) {
    Image binary;
    if (!image_thresholder_->ThresholdToPix(&binary)) {
      return false;
    }
    *pix = binary;
    if (!image_thresholder_->IsBinary()) {
      engine_->set_pix_thresholds(image_thresholder_->GetPixRectThresholds());
      engine_->set_pix_grey(image_thresholder_->GetPixRectGrey());
    } else {
      engine_->set_pix_thresholds(nullptr);
      engine_->set_pix_grey(nullptr);
    }
  } else {
    ThresholdResult result =
        image_thresholder_->Threshold(engine_->params(), static_cast<ThresholdMethod>(method));
    if (!result.ok) {
      result.grey.destroy();
      result.binary.destroy();
      result.thresholds.destroy();
      return false;
    }
    *pix = result.binary;
    engine_->set_pix_thresholds(result.thresholds);
    engine_->set_pix_grey(result.grey);
  }
  image_thresholder_->GetImageSizes(&roi_left_, &roi_top_, &roi_width_, &roi_height_, &full_width_,
                                    &full_height_);
  int estimated = image_thresholder_->GetScaledEstimatedResolution();
  int corrected = estimated;
  if (corrected < kMinCredibleResolution) {
    corrected = kMinCredibleResolution;
  } else if (corrected > kMaxCredibleResolution) {
    corrected = kMaxCredibleResolution;
  }
  if (corrected != estimated) {
    tprintf("Estimated internal resolution %d out of range! Corrected to %d.\n", estimated,
            corrected);
  }
  engine_->set_source_resolution(corrected);
  return true;
}

Pix *ZorvBaseAPI::GetThresholdedImage() {
  if (engine_ == nullptr || image_thresholder_ == nullptr) {
    return nullptr;
  }
  if (engine_->pix_binary() == nullptr) {
    Pix *binary = nullptr;
    if (!Threshold(&binary)) {
      return nullptr;
    }
    *engine_->pix_binary_address() = binary;
  }
  return engine_->pix_binary().clone();
}

int ZorvBaseAPI::GetThresholdedImageScaleFactor() const {
  return image_thresholder_ == nullptr ? 0 : image_thresholder_->GetScaleFactor();
}

void ZorvBaseAPI::ClearAdaptiveClassifier() {
  if (engine_ == nullptr) {
    return;
  }
  engine_->ResetAdaptiveClassifier();
  engine_->ResetDocumentDictionary();
}

int ZorvBaseAPI::FindLines() {
  bool stopped = false;
  return FindLines(nullptr, &stopped);
}

int ZorvBaseAPI::FindLines(ETEXT_DESC *monitor, bool *stopped) {
  *stopped = false;
  if (image_thresholder_ == nullptr || image_thresholder_->IsEmpty()) {
    tprintf("Please call SetImage before attempting recognition.\n");
    return -1;
  }
  if (page_recognised_) {
    ClearResults();
  }
  if (!blocks_->empty() || layout_empty_) {
    return 0; // Layout is done for this image.
  }
  if (engine_ == nullptr) {
    engine_ = std::make_unique<Zorvangel>();
    engine_->InitAdaptiveClassifier(nullptr);
  }
  if (engine_->pix_binary() == nullptr) {
    Pix *binary = nullptr;
    if (!Threshold(&binary)) {
      return -1;
    }
    *engine_->pix_binary_address() = binary;
  }
  engine_->PrepareForPageseg();

  if (engine_->textord_equation_detect) {
    if (equation_detector_ == nullptr && init_data_path_.empty()) {
      tprintf("Warning: Could not set equation detector\n");
    } else {
      if (equation_detector_ == nullptr) {
        equation_detector_ = std::make_unique<EquationDetect>(init_data_path_.c_str(), nullptr);
      }
      engine_->SetEquationDetect(equation_detector_.get());
    }
  }

  Zorvangel *osd = osd_engine_.get();
  const int mode = engine_->zorvedit_pageseg_mode;
  if ((mode == kPsmOsdOnly || mode == kPsmAutoOsd || mode == kPsmSparseTextOsd) &&
      osd_engine_ == nullptr) {
    if (init_languages_ == "osd") {
      osd = engine_.get();
    } else {
      osd_engine_ = std::make_unique<Zorvangel>();
      ZorvdataManager mgr(file_reader_);
      if (init_data_path_.empty()) {
        tprintf(
            "Warning: Auto orientation and script detection requested, but data path is "
            "undefined\n");
        osd_engine_.reset();
      } else if (osd_engine_->init_zorvangel(init_data_path_, "", "osd", kOemLegacyOnly, nullptr, 0,
                                             nullptr, nullptr, false, &mgr) != 0) {
        tprintf(
            "Warning: Auto orientation and script detection requested, but osd language failed "
            "to load\n");
        osd_engine_.reset();
      } else {
        osd_engine_->set_source_resolution(image_thresholder_->GetSourceYResolution());
      }
      osd = osd_engine_.get();
    }
  }
  OSResults osr;
  StopTest stop_test;
  if (monitor != nullptr) {
    // No word exists yet: the cancel callback is asked with 0 words.
    stop_test = [monitor, stopped] {
      monitor->alive = true;
      *stopped = *stopped || monitor->DeadlinePassed() || monitor->Cancelled(0);
      return *stopped;
    };
  }
  if (engine_->SegmentPage(input_name_.c_str(), blocks_.get(), osd, &osr, stop_test) < 0) {
    // Without blocks a later call analyses the page again.
    blocks_->clear();
    return -1;
  }
  engine_->PrepareForZorvOCR(blocks_.get(), osd, &osr);
  // A stopped layout may have found nothing only for want of time.
  layout_empty_ = blocks_->empty() && !*stopped;
  return 0;
}

bool ZorvBaseAPI::DetectOS(OSResults *results) {
  if (engine_ == nullptr || image_thresholder_ == nullptr || image_thresholder_->IsEmpty()) {
    return false;
  }
  // Detection reads the page afresh: later text results recognise again.
  ClearResults();
  if (engine_->pix_binary() == nullptr) {
    Pix *binary = nullptr;
    if (!Threshold(&binary)) {
      return false;
    }
    *engine_->pix_binary_address() = binary;
  }
  const char *name = input_name_.empty() ? "noname.tif" : input_name_.c_str();
  return orientation_and_script_detection(name, results, engine_.get()) > 0;
}

std::string BoxTrainingFontName(const std::string &configured, const std::string &output_base) {
  if (configured != "UnknownFont") {
    return configured;
  }
  const size_t slash = output_base.rfind('/');
  const size_t first = output_base.find('.', slash == std::string::npos ? 0 : slash + 1);
  const size_t last = output_base.rfind('.');
  if (first == std::string::npos || last == std::string::npos || first >= last) {
    return configured;
  }
  return output_base.substr(first + 1, last - first - 1);
}

int ZorvBaseAPI::Recognize(ETEXT_DESC *monitor) {
  if (engine_ == nullptr) {
    return -1;
  }
  bool stopped = false;
  if (FindLines(monitor, &stopped) != 0) {
    if (stopped) {
      EndStoppedPage();
    }
    return -1;
  }
  page_results_.reset();
  if (blocks_->empty()) {
    page_results_ =
        std::make_unique<PAGE_RES>(false, blocks_.get(), &engine_->previous_word_choice);
    return 0;
  }
  engine_->SetBlackAndWhitelist();
  page_recognised_ = true;
  const bool merge = !engine_->AllEnginesLegacyOnly();
  if (engine_->zorvedit_resegment_from_line_boxes) {
    page_results_.reset(engine_->ApplyBoxes(input_name_.c_str(), true, blocks_.get()));
  } else if (engine_->zorvedit_resegment_from_boxes) {
    page_results_.reset(engine_->ApplyBoxes(input_name_.c_str(), false, blocks_.get()));
  } else {
    page_results_ =
        std::make_unique<PAGE_RES>(merge, blocks_.get(), &engine_->previous_word_choice);
  }
  if (page_results_ == nullptr) {
    return -1;
  }
  if (engine_->zorvedit_train_line_recognizer) {
    // Line training data from the page's box file; the words take its text.
    if (!engine_->TrainLineRecognizer(input_name_.c_str(), output_name_, blocks_.get())) {
      return -1;
    }
    engine_->CorrectClassifyWords(page_results_.get());
    return 0;
  }
  if (engine_->zorvedit_make_boxes_from_boxes) {
    engine_->CorrectClassifyWords(page_results_.get());
    return 0;
  }
  if (engine_->interactive_display_mode) {
    page_results_.reset();
    return -1;
  }
  if (engine_->zorvedit_train_from_boxes) {
    engine_->ApplyBoxTraining(BoxTrainingFontName(classify_font_name.value(), output_name_),
                              page_results_.get());
    return 0;
  }
  if (engine_->zorvedit_ambigs_training) {
    if (!MayWritePageFile(Zorvangel::recog_training_file(input_name_.c_str()))) {
      return -1;
    }
    FILE *training_output = engine_->init_recog_training(input_name_.c_str());
    if (training_output == nullptr) {
      return -1;
    }
    engine_->recog_training_segmented(input_name_.c_str(), page_results_.get(), monitor,
                                      training_output);
    fclose(training_output);
    return 0;
  }
  bool text_based = true;
  if (GetBoolVariable("paragraph_text_based", &text_based) && !text_based) {
    if (!DetectParagraphs(false, monitor)) {
      EndStoppedPage();
      return -1;
    }
    return engine_->recog_all_words(page_results_.get(), monitor, nullptr, nullptr, 0) ? 0 : -1;
  }
  if (!engine_->recog_all_words(page_results_.get(), monitor, nullptr, nullptr, 0)) {
    return -1;
  }
  // A page stopped here keeps every word it read; only the paragraphs of
  // the blocks not reached are missing.
  return DetectParagraphs(true, monitor) ? 0 : -1;
}

void ZorvBaseAPI::EndStoppedPage() {
  // A page stopped in layout fails as one stopped in recognition does,
  // with what it read so far: nothing.
  page_results_.reset();
  blocks_->clear();
  page_results_ = std::make_unique<PAGE_RES>(false, blocks_.get(), &engine_->previous_word_choice);
  page_recognised_ = true;
}

char *ZorvBaseAPI::ZorvangelRect(const unsigned char *imagedata, int bytes_per_pixel,
                                 int bytes_per_line, int left, int top, int width, int height) {
  if (engine_ == nullptr || width < kMinRectSize || height < kMinRectSize) {
    return nullptr;
  }
  if (!InternalSetImage()) {
    return nullptr;
  }
  int bits_per_pixel = bytes_per_pixel == 0 ? 1 : bytes_per_pixel * 8;
  image_thresholder_->SetImage(imagedata, bytes_per_line * 8 / bits_per_pixel, top + height,
                               bytes_per_pixel, bytes_per_line);
  SetInputImage(image_thresholder_->GetPixRect());
  SetRectangle(left, top, width, height);
  return GetUTF8Text();
}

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

bool ZorvBaseAPI::ProcessPage(Pix *pix, int page_index, const char *filename,
                              const char *retry_config, int timeout_millisec,
                              ZorvResultRenderer *renderer) {
  return ProcessPageImage(pix, false, page_index, filename, retry_config, timeout_millisec,
                          renderer);
}

bool ZorvBaseAPI::ProcessReadPage(Pix *pix, int page_index, const char *filename,
                                  const char *retry_config, int timeout_millisec,
                                  ZorvResultRenderer *renderer) {
  return ProcessPageImage(pix, true, page_index, filename, retry_config, timeout_millisec,
                          renderer);
}

bool ZorvBaseAPI::ProcessPageImage(Pix *pix, bool share, int page_index, const char *filename,
                                   const char *retry_config, int timeout_millisec,
                                   ZorvResultRenderer *renderer) {
  SetInputName(filename);
  SetPageImage(pix, share);
  if (engine_ == nullptr) {
    return false; // SetImage has said why.
  }
  bool failed = false;
  const int mode = engine_->zorvedit_pageseg_mode;
  if (mode == kPsmAutoOnly) {
    std::unique_ptr<PageIterator> it(AnalyseLayout());
    failed = it == nullptr;
  } else if (mode == kPsmOsdOnly) {
    failed = FindLines() != 0;
  } else if (timeout_millisec > 0) {
    ETEXT_DESC monitor;
    monitor.cancel = nullptr;
    monitor.cancel_target = nullptr;
    monitor.SetDeadlineAfter(timeout_millisec);
    failed = Recognize(&monitor) < 0;
  } else {
    failed = Recognize(nullptr) < 0;
  }

  bool image_lost = false;
  if (engine_->zorvedit_write_images) {
    Pix *page_pix = GetThresholdedImage();
    if (page_pix != nullptr) {
      const std::string name = ProcessedImageName(page_index);
      // Leptonica does not report a write that the disk refused: the image
      // is coded in memory and written here, checked through its close.
      // Lost output fails the page, as a renderer's does.
      l_uint8 *coded = nullptr;
      size_t coded_size = 0;
      if (!MayWritePageFile(name)) {
        image_lost = true;
      } else if (pixWriteMem(&coded, &coded_size, page_pix, IFF_TIFF_G4) != 0 || coded == nullptr) {
        tprintf("Error, could not write %s: the image could not be coded\n", name.c_str());
        image_lost = true;
      } else if (!SaveDataToFile(std::vector<char>(coded, coded + coded_size), name.c_str())) {
        tprintf("Error, could not write %s: %s\n", name.c_str(), strerror(errno));
        image_lost = true;
      }
      lept_free(coded);
      pixDestroy(&page_pix);
    }
  }

  if (failed && retry_config != nullptr && retry_config[0] != '\0') {
    // The settings before the retry come back from memory: a listing
    // written to a file would not read back as a parameter file. The file
    // is read once, for the names and for the values.
    const std::string path = engine_->config_file_path(retry_config);
    TFile fp;
    std::vector<std::string> names;
    if (ParamUtils::OpenParamsFile(path.c_str(), &fp)) {
      names = ParamUtils::ParamNamesFromFp(&fp);
      fp.Rewind();
    }
    ParamSnapshot saved(names, engine_->params());
    std::unique_lock<std::mutex> shared_settings(global_retry_lock, std::defer_lock);
    if (saved.any_global()) {
      shared_settings.lock();
    }
    saved.Take();
    if (!names.empty()) {
      ParamUtils::ReadParamsFromFp(SPC_NON_INIT_ONLY, &fp, engine_->params());
    }
    SetPageImage(pix, share);
    Recognize(nullptr);
    saved.Restore();
  }
  if (image_lost) {
    return false;
  }
  if (!failed && renderer != nullptr) {
    return renderer->AddImage(this);
  }
  return !failed;
}

} // namespace zorvangel
