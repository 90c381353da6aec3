// ZorvBaseAPI members (baseapi.h): the page road.
// One page through the API object: the image set, thresholding with the
// resolution rules, layout analysis, recognition and the page's outputs.
// Whole documents, and the input they are read from, are document_input.cpp.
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
#include "file_gate.h"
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

// Takes one page from image to output: the image is set, thresholded to a binary, split into
// blocks and recognised into page_results_, which a renderer can then write out. The steps pull
// each other in on demand: Recognize runs FindLines, which runs Threshold when the engine holds no
// binary. They share the engine, the thresholder, blocks_, page_results_ and the flags
// page_recognised_ and layout_empty_, and ClearResults takes the results back to the start
// whenever an image or a rectangle is set. An engine must exist before an image is set, and an
// image before layout or recognition. ProcessPageImage drives the whole sequence and, when it
// fails, can run it again under a retry configuration whose settings ParamSnapshot undoes.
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
  // Kept apart from the constructor so that the caller can look the parameters up, ask any_global,
  // take the lock if needed and only then read the values. Until this runs, the stored values are
  // just defaults, so Restore must not be called before it.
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
  // Collects the parameter of type P that goes by this name. A name without a match in these lists
  // is skipped, which lets the constructor try every name against all four types. The parameter's
  // address is the key for duplicates: a file that sets the same parameter twice yields one entry.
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
    // V() only holds the place; Take fills in the real value.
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
  // Serves the integer, boolean and string lists. For two doubles the plain overload below matches
  // equally well, and C++ then prefers it to the template. With == a NaN would differ from itself
  // and be rewritten each time, while 0.0 and -0.0 would pass as equal and the sign would stay
  // changed.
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

} // namespace

// The common start of the calls that set an image. It returns false, with a message, when there is
// no engine; otherwise the thresholder exists on return and nothing of the previous page's blocks
// or words is left. Callers must not touch the thresholder after a false return, as it may still
// be null.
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
    // The engine keeps the thresholder's view of the image as the original, so GetInputImage
    // returns this one and not the caller's buffer.
    SetInputImage(image_thresholder_->GetPixRect());
  }
}

void ZorvBaseAPI::SetImage(Pix *pix) {
  SetPageImage(pix, false);
}

// With share set the thresholder is given the image through ShareImage, otherwise through
// SetImage. Either way the caller's Pix may be altered: a PNG with four samples per pixel loses
// its alpha channel in place.
void ZorvBaseAPI::SetPageImage(Pix *pix, bool share) {
  if (!InternalSetImage()) {
    return;
  }
  if (pixGetSpp(pix) == 4 && pixGetInputFormat(pix) == IFF_PNG) {
    // The thresholder reads colour, not transparency.
    Pix *opaque = pixRemoveAlpha(pix);
    pixSetSpp(opaque, 3);
    // Writes the opaque pixels back into the caller's Pix, so that the pointer stays valid for the
    // code below. The sample count of 3 is copied along, so setting the same Pix again, as a retry
    // does, skips this step.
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

// The old blocks and words belong to the previous rectangle. Without ClearResults, FindLines would
// see that blocks_ is filled and return at once with the old layout.
void ZorvBaseAPI::SetRectangle(int left, int top, int width, int height) {
  if (image_thresholder_ == nullptr) {
    return;
  }
  image_thresholder_->SetRectangle(left, top, width, height);
  ClearResults();
}

// Puts the page state back to "nothing analysed" but keeps the image in the thresholder, so that
// layout and recognition can run again on it. The words go before the blocks because page_results_
// was built over blocks_. On return blocks_ is not null, which FindLines relies on.
void ZorvBaseAPI::ClearResults() {
  if (engine_ != nullptr) {
    engine_->Clear();
  }
  page_results_.reset();
  page_recognised_ = false;
  // Empty blocks_ alone can't tell a page not yet analysed from one analysed and found blank; this
  // flag marks the second case, and FindLines tests both.
  layout_empty_ = false;
  if (blocks_ == nullptr) {
    blocks_ = std::make_unique<BLOCK_LIST>();
  } else {
    blocks_->clear();
  }
  para_models_.clear();
}

// Makes the binary image of the current rectangle and hands it to the caller through pix; an image
// already there is destroyed first, so *pix must be null or a valid Pix. The engine and the
// thresholder must both exist, which the callers here check. On success the engine has also
// received the threshold and grey images, the region's sizes and a source resolution. On failure
// *pix is left null.
bool ZorvBaseAPI::Threshold(Pix **pix) {
  ASSERT_HOST(pix != nullptr);
  if (*pix != nullptr) {
    pixDestroy(pix);
  }
  int user_dpi = 0;
  GetIntVariable("user_defined_dpi", &user_dpi);
  // A nonzero user value wins over the image's own resolution and is applied even when it draws
  // the warning. Zero means that the user set none.
  if (user_dpi != 0) {
    if (user_dpi < kMinCredibleResolution || user_dpi > kMaxCredibleResolution) {
      tprintf("Warning: User defined image dpi is outside of expected range (%d - %d)!\n",
              kMinCredibleResolution, kMaxCredibleResolution);
    }
    image_thresholder_->SetSourceYResolution(user_dpi);
  } else {
    int resolution = image_thresholder_->GetScaledYResolution();
    if (resolution < kMinCredibleResolution || resolution > kMaxCredibleResolution) {
      // A resolution of 0 is replaced without a warning, since the image simply states none; other
      // values outside the range are reported first.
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
      // An image that is already binary gets no threshold or grey image here, so both are set to
      // null rather than left as an earlier page set them.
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
  // Unlike the user's value above, the estimate is clamped: one below the minimum becomes the
  // minimum, one above the maximum becomes the maximum, and the engine works with the corrected
  // figure.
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

// Thresholds on first use and stores the result in the engine, so later calls and FindLines reuse
// the same binary. The caller gets a reference of its own and must release it with pixDestroy.
// Null means that no engine or image was set, or that thresholding failed.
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

// Runs layout analysis once per image and fills blocks_. It returns 0 on success, also for a blank
// page, and -1 on failure. *stopped tells whether the monitor's deadline or cancel callback ended
// the analysis; it can be true with either return value, so callers must not read it as failure.
int ZorvBaseAPI::FindLines(ETEXT_DESC *monitor, bool *stopped) {
  *stopped = false;
  if (image_thresholder_ == nullptr || image_thresholder_->IsEmpty()) {
    tprintf("Please call SetImage before attempting recognition.\n");
    return -1;
  }
  // Blocks that went through recognition are not reused: a second Recognize starts again from a
  // clean layout. Blocks that were only laid out pass this test and are kept by the next one.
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

  // The detector is built on first use and kept for later pages. It needs the data path; without
  // one the page is still analysed, just with a warning.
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

  // An orientation engine loaded for an earlier page is reused. The block below runs only when the
  // mode asks for orientation and none is loaded yet.
  Zorvangel *osd = osd_engine_.get();
  const int mode = engine_->zorvedit_pageseg_mode;
  if ((mode == kPsmOsdOnly || mode == kPsmAutoOsd || mode == kPsmSparseTextOsd) &&
      osd_engine_ == nullptr) {
    if (init_languages_ == "osd") {
      if (!ReadyToRead()) {
        return -1; // The orientation is found by the classifier.
      }
      // The main engine was itself loaded with "osd", so it does the detection. It is borrowed,
      // not stored in osd_engine_, which would make two owners of one object.
      osd = engine_.get();
    } else {
      osd_engine_ = std::make_unique<Zorvangel>();
      ZorvdataManager mgr(file_reader_);
      if (init_data_path_.empty()) {
        tprintf(
            "Warning: Auto orientation and script detection requested, but data path is "
            "undefined\n");
        // A missing data path or a failed load is not fatal: osd becomes null below and layout
        // goes on without orientation detection. As osd_engine_ stays empty, the next page tries
        // the load again.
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
  // Without a monitor the test stays an empty function. With one, it latches: once *stopped is
  // true, the deadline and the callback are not asked again and every later call answers true.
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

// Returns true only when detection gives a positive result. It needs an image and an engine that
// is ready to read. The binary is made here if the engine has none after the clearing.
bool ZorvBaseAPI::DetectOS(OSResults *results) {
  if (engine_ == nullptr || image_thresholder_ == nullptr || image_thresholder_->IsEmpty() ||
      !ReadyToRead()) {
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

// Takes a training font name from the output name when none was configured, that is when the
// setting still reads "UnknownFont". The name is what lies between the first and the last dot of
// the file part: in "out/eng.arial.exp0" the dots are at 7 and 13, so five characters from
// position 8 give "arial". With fewer than two dots, as in "eng.arial", the configured value is
// returned.
std::string BoxTrainingFontName(const std::string &configured, const std::string &output_base) {
  if (configured != "UnknownFont") {
    return configured;
  }
  const size_t slash = output_base.rfind('/');
  // The search starts behind the last slash, so that a dot in a directory name, as in "v1.2/eng",
  // is not taken for the first one.
  const size_t first = output_base.find('.', slash == std::string::npos ? 0 : slash + 1);
  const size_t last = output_base.rfind('.');
  if (first == std::string::npos || last == std::string::npos || first >= last) {
    return configured;
  }
  return output_base.substr(first + 1, last - first - 1);
}

// Recognises the current page into page_results_, returning 0 on success and -1 on failure. After
// layout exactly one way is taken: training or correcting from boxes, writing ambiguity training
// data, or reading the words. The box-based branches return before the ReadyToRead test, so they
// do not depend on it.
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
  // A blank page is a success: callers get an empty result instead of a null one.
  if (blocks_->empty()) {
    page_results_ =
        std::make_unique<PAGE_RES>(false, blocks_.get(), &engine_->previous_word_choice);
    return 0;
  }
  engine_->SetBlackAndWhitelist();
  // Set before any word is read, so that the early returns below count too: after a failure the
  // next FindLines clears the results and does not build on half-processed blocks.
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
  // Recognition proper: the classifier or the network reads the words.
  if (!ReadyToRead()) {
    page_results_.reset();
    return -1;
  }
  if (engine_->zorvedit_ambigs_training) {
    // The run's gate is asked by the writer itself; without one the text
    // is checked against the document's files here.
    if (RunFileGate() == nullptr &&
        !MayWritePageFile(Zorvangel::recog_training_file(input_name_.c_str()),
                          "zorvedit_ambigs_training", nullptr)) {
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
  // When the setting is off, paragraphs are found from layout alone, before the words are read;
  // otherwise after them, with the text to go by. If the setting can't be read, text_based keeps
  // its default of true.
  if (GetBoolVariable("paragraph_text_based", &text_based) && !text_based) {
    if (!DetectParagraphs(false, monitor)) {
      // No word has been read at this point, so the page ends as one stopped in layout does.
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
  // Built after blocks_ was emptied, so it holds no words, yet page_results_ is not null. The flag
  // below then makes the next FindLines start from ClearResults.
  page_results_ = std::make_unique<PAGE_RES>(false, blocks_.get(), &engine_->previous_word_choice);
  page_recognised_ = true;
}

// Reads one rectangle of a raw buffer in a single call. Null is returned, before the current image
// is touched, when there is no engine or a side is under kMinRectSize: 9 by 50 is refused, 10 by
// 10 is accepted.
char *ZorvBaseAPI::ZorvangelRect(const unsigned char *imagedata, int bytes_per_pixel,
                                 int bytes_per_line, int left, int top, int width, int height) {
  if (engine_ == nullptr || width < kMinRectSize || height < kMinRectSize) {
    return nullptr;
  }
  if (!InternalSetImage()) {
    return nullptr;
  }
  // Zero bytes per pixel stands for one bit per pixel. The image width follows from the line
  // length: 80 bytes give 80 * 8 / 1 = 640 pixels, and 1920 bytes at 3 bytes per pixel give 1920 *
  // 8 / 24 = 640. The height is top + height, so the buffer need not reach below the rectangle.
  int bits_per_pixel = bytes_per_pixel == 0 ? 1 : bytes_per_pixel * 8;
  image_thresholder_->SetImage(imagedata, bytes_per_line * 8 / bits_per_pixel, top + height,
                               bytes_per_pixel, bytes_per_line);
  SetInputImage(image_thresholder_->GetPixRect());
  SetRectangle(left, top, width, height);
  return GetUTF8Text();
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

// The shared body of ProcessPage and ProcessReadPage, which differ only in share. It returns true
// when the page was processed, its image, if asked for, was written, and the renderer, if given,
// accepted it.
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
    // The iterator only shows whether layout worked and is freed at once; the blocks stay in this
    // object for the renderer.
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
  // Done before the retry, which sets the image again and clears the results. A lost image does
  // not stop the retry, but it fails the page at the end, before the renderer is called.
  if (engine_->zorvedit_write_images) {
    Pix *page_pix = GetThresholdedImage();
    if (page_pix != nullptr) {
      const std::string name = ProcessedImageName(page_index);
      // Leptonica does not report a write that the disk refused: the image
      // is coded in memory and written here, checked through its close.
      // Lost output fails the page, as a renderer's does.
      l_uint8 *coded = nullptr;
      size_t coded_size = 0;
      std::string open_name;
      if (!MayWritePageFile(name, "zorvedit_write_images", &open_name)) {
        image_lost = true;
      } else if (pixWriteMem(&coded, &coded_size, page_pix, IFF_TIFF_G4) != 0 || coded == nullptr) {
        tprintf("Error, could not write %s: the image could not be coded\n", name.c_str());
        image_lost = true;
      } else if (!SaveDataToFile(std::vector<char>(coded, coded + coded_size), open_name.c_str())) {
        tprintf("Error, could not write %s: %s\n", name.c_str(), strerror(errno));
        image_lost = true;
      }
      // Reached by all three failures as well as by success; coded is still null if nothing was
      // coded, which lept_free accepts. page_pix is this function's own reference, so it is
      // released here too.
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
      // Collecting the names has read through the file, so it goes back to the start for the
      // values to be read below. If the file did not open, names stays empty and fp is not read
      // again.
      fp.Rewind();
    }
    ParamSnapshot saved(names, engine_->params());
    std::unique_lock<std::mutex> shared_settings(global_retry_lock, std::defer_lock);
    // The lock comes before Take: otherwise the snapshot could hold values that another retry had
    // set for itself, and Restore would make them permanent. It is held until the function
    // returns, so past Restore. A retry that names only the engine's own parameters skips it and
    // need not wait.
    if (saved.any_global()) {
      shared_settings.lock();
    }
    saved.Take();
    if (!names.empty()) {
      ParamUtils::ReadParamsFromFp(SPC_NON_INIT_ONLY, &fp, engine_->params());
    }
    // Setting the image again clears the failed attempt's results, so that thresholding and layout
    // are also redone under the retry's settings and not just the reading of words.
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
