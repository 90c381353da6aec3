// ZorvBaseAPI: the public entry to the recognition engine. One object is
// one recognition context: an engine loaded with languages, the image
// thresholder, and the blocks and results of the current page.
#ifndef ZORVANGEL_API_BASEAPI_H_
#define ZORVANGEL_API_BASEAPI_H_

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pageiterator.h"
#include "pagemodes.h"
#include "params.h"

struct Boxa;
struct Pix;
struct Pixa;

namespace zorvangel {

class Dawg;
class Dict;
class DocumentInput;
class EquationDetect;
class ETEXT_DESC;
class OSResults;
class ImageThresholder;
class LTRResultIterator;
class MutableIterator;
class ParagraphModel;
class ResultIterator;
class UNICHARSET;
class Zorvangel;
class ZorvResultRenderer;

// Reads a whole file into data; false when it cannot.
using FileReader = bool (*)(const char *filename, std::vector<char> *data);

// The letter test and the probability-in-context hook of a dictionary.
using DictFunc = int (Dict::*)(void *, const UNICHARSET &, int, bool) const;
using ProbabilityInContextFunc = double (Dict::*)(const char *, const char *, int, const char *,
                                                  int);

// Global parameters of the API.
BOOL_VAR_H(stream_filelist);
STRING_VAR_H(document_title);
STRING_VAR_H(classify_font_name);

// The font name of box training: the configured one, or, when that is
// "UnknownFont", the output base's part between the first '.' of its last
// path component and its last '.' ("UnknownFont" when there is no such part).
std::string BoxTrainingFontName(const std::string &configured, const std::string &output_base);

class ZorvBaseAPI {
 public:
  ZorvBaseAPI();
  virtual ~ZorvBaseAPI();
  ZorvBaseAPI(const ZorvBaseAPI &) = delete;
  ZorvBaseAPI &operator=(const ZorvBaseAPI &) = delete;

  // The build's version text.
  static const char *Version();

  // ---- Initialisation and lifetime
  // 0 on success, -1 on failure. With data_size > 0, data is a language
  // file in memory and language names it.
  int Init(const char *data, int data_size, const char *language, OcrEngineMode mode,
           char **configs, int configs_size, const std::vector<std::string> *vars_vec,
           const std::vector<std::string> *vars_values, bool set_only_non_debug_params,
           FileReader reader);
  int Init(const char *datapath, const char *language, OcrEngineMode mode, char **configs,
           int configs_size, const std::vector<std::string> *vars_vec,
           const std::vector<std::string> *vars_values, bool set_only_non_debug_params);
  int Init(const char *datapath, const char *language, OcrEngineMode mode) {
    return Init(datapath, language, mode, nullptr, 0, nullptr, nullptr, false);
  }
  int Init(const char *datapath, const char *language) {
    return Init(datapath, language, kOemDefault);
  }
  void End();
  void Clear();
  static void ClearPersistentCache();
  void InitForAnalysePage();

  // ---- Parameters
  bool SetVariable(const char *name, const char *value);
  bool SetDebugVariable(const char *name, const char *value);
  bool GetIntVariable(const char *name, int *value) const;
  bool GetBoolVariable(const char *name, bool *value) const;
  bool GetDoubleVariable(const char *name, double *value) const;
  const char *GetStringVariable(const char *name) const;
  bool GetVariableAsString(const char *name, std::string *val) const;
  void PrintVariables(FILE *fp) const;
  void PrintFontsTable(FILE *fp) const;
  void SetPageSegMode(PageSegMode mode);
  PageSegMode GetPageSegMode() const;
  void ReadConfigFile(const char *filename);
  void ReadDebugConfigFile(const char *filename);

  // ---- Names, languages, dictionaries
  void SetInputName(const char *name);
  const char *GetInputName();
  void SetOutputName(const char *name);
  const char *GetDatapath();
  const char *GetInitLanguagesAsString() const;
  void GetLoadedLanguagesAsVector(std::vector<std::string> *langs) const;
  // Throws when the data directory cannot be read.
  void GetAvailableLanguagesAsVector(std::vector<std::string> *langs) const;
  int IsValidWord(const char *word) const;
  bool IsValidCharacter(const char *utf8_character) const;
  const char *GetUnichar(int unichar_id) const;
  void SetDictFunc(DictFunc f);
  void SetProbabilityInContextFunc(ProbabilityInContextFunc f);
  const Dawg *GetDawg(int i) const;
  int NumDawgs() const;
  void set_min_orientation_margin(double margin);

  // ---- Image input and page processing
  void SetImage(const unsigned char *imagedata, int width, int height, int bytes_per_pixel,
                int bytes_per_line);
  void SetImage(Pix *pix);
  void SetInputImage(Pix *pix);
  Pix *GetInputImage();
  void SetSourceResolution(int ppi);
  int GetSourceYResolution();
  void SetRectangle(int left, int top, int width, int height);
  Pix *GetThresholdedImage();
  int GetThresholdedImageScaleFactor() const;
  void ClearAdaptiveClassifier();
  int Recognize(ETEXT_DESC *monitor);
  // Orientation and script of the page by the main engine; true when
  // enough characters were found.
  bool DetectOS(OSResults *results);
  char *ZorvangelRect(const unsigned char *imagedata, int bytes_per_pixel, int bytes_per_line,
                      int left, int top, int width, int height);
  bool ProcessPages(const char *filename, const char *retry_config, int timeout_millisec,
                    ZorvResultRenderer *renderer);
  // ProcessPages in two steps, so that nothing is written before the input
  // is known to be good: OpenInput reads standard input, a list or the
  // first page of an image and says why when it cannot (false); the second
  // form of ProcessPages then runs the document from what was read.
  bool OpenInput(const char *filename, DocumentInput *input);
  // The files the engine would write for the input besides the renderers'
  // whose names are known before any page is read (page images and
  // ambiguity training text of the pages known up front, training files,
  // the files parameters name), each with the writer that asks the run's
  // file gate for it, named as they will be opened.
  std::vector<std::pair<std::string, std::string>> RunOutputFiles(const DocumentInput &input) const;
  bool ProcessPages(DocumentInput *input, const char *retry_config, int timeout_millisec,
                    ZorvResultRenderer *renderer);
  bool ProcessPage(Pix *pix, int page_index, const char *filename, const char *retry_config,
                   int timeout_millisec, ZorvResultRenderer *renderer);

  // ---- Text results (new arrays the caller frees with delete[])
  char *GetUTF8Text();
  char *GetTSVText(int page_number);
  char *GetBoxText(int page_number);
  int MeanTextConf();
  int *AllWordConfidences();

  // ---- Layout and iterators (the caller owns them)
  PageIterator *AnalyseLayout();
  PageIterator *AnalyseLayout(bool merge_similar_words);
  ResultIterator *GetIterator();
  MutableIterator *GetMutableIterator();
  LTRResultIterator *GetLTRIterator();
  float GetGradient();
  void DetectParagraphs(bool after_text_recognition);

  // hOCR and training box page texts: new arrays the caller frees with
  // delete[]; null without an engine or when recognition fails. Each
  // recognises the current image first when there is no page result yet.
  char *GetHOCRText(ETEXT_DESC *monitor, int page_number);
  char *GetHOCRText(int page_number);
  char *GetLSTMBoxText(int page_number);
  char *GetWordStrBoxText(int page_number);

  // The ALTO Page element of the current page: a new array the caller
  // frees with delete[]; null without an engine or when recognition fails.
  char *GetAltoText(ETEXT_DESC *monitor, int page_number);
  char *GetAltoText(int page_number);

  // ---- Boxes and images of every element of one level (the caller owns
  // the box array, the image array and the id arrays, which are new int
  // arrays freed with delete[]); null when no layout can be had.
  Boxa *GetComponentImages(PageIteratorLevel level, bool text_only, bool raw_image, int raw_padding,
                           Pixa **pixa, int **blockids, int **paraids);
  Boxa *GetRegions(Pixa **pixa);
  Boxa *GetStrips(Pixa **pixa, int **blockids);
  Boxa *GetWords(Pixa **pixa);
  Boxa *GetConnectedComponents(Pixa **pixa);
  Boxa *GetTextlines(bool raw_image, int raw_padding, Pixa **pixa, int **blockids, int **paraids);
  // The first line's baseline: offset from the rectangle's bottom and
  // slope, y upwards.
  bool GetTextDirection(int *out_offset, float *out_slope);
  // Quarter turns and vertical writing of each text block; both arrays
  // (new, freed with delete[]) replace, and free, what the pointers held.
  void GetBlockTextOrientations(int **block_orientation, bool **vertical_writing);

  // PAGE XML of the current page, its Page element left open: a new array
  // the caller frees with delete[]; null without an engine or when
  // recognition fails.
  char *GetPAGEText(ETEXT_DESC *monitor, int page_number);
  char *GetPAGEText(int page_number);

  // ---- Legacy outputs, orientation and word adaptation
  // The page's UNLV text (Latin-1): a new array freed with delete[]; null
  // without an engine or when recognition fails.
  char *GetUNLVText();
  // The six-line orientation and script report of the current image: a
  // new array freed with delete[]; null when detection fails.
  char *GetOsdText(int page_number);
  // Degrees (a multiple of 90), orientation confidence, script name and
  // script confidence; each output may be null.
  bool DetectOrientationScript(int *orient_deg, float *orient_conf, const char **script_name,
                               float *script_conf);
  // Trains the adaptive classifier on the first word of the current image,
  // read in mode, as the text wordstr.
  bool AdaptToWordStr(PageSegMode mode, const char *wordstr);

  Zorvangel *zorvangel() const { return engine_.get(); }
  // True once initialised when the engine or any sub-language engine runs
  // another mode than the line recogniser alone.
  bool AnyEngineNotLstmOnly() const;
  // True when the engine holds the models that reading text, and finding
  // the orientation, need; an engine started with the configuration only
  // (zorvedit_init_config_only) serves layout analysis and the training
  // runs that read no text.
  bool HasModels() const;

 protected:
  virtual bool Threshold(Pix **pix);
  bool InternalSetImage();
  // SetImage; with share the engine keeps the caller's pixels, not a copy,
  // so the caller must not write to them while the engine holds them.
  void SetPageImage(Pix *pix, bool share);
  // ProcessPage for a page the caller read for this call alone and frees
  // straight after: its pixels are shared, not copied.
  bool ProcessReadPage(Pix *pix, int page_index, const char *filename, const char *retry_config,
                       int timeout_millisec, ZorvResultRenderer *renderer);
  bool ProcessPageImage(Pix *pix, bool share, int page_index, const char *filename,
                        const char *retry_config, int timeout_millisec,
                        ZorvResultRenderer *renderer);
  void ClearResults();
  int FindLines();
  // The same, with layout polling the monitor (when given) as recognition
  // does; *stopped tells whether it stopped the page.
  int FindLines(ETEXT_DESC *monitor, bool *stopped);
  // Paragraph detection polling the monitor (when given) line by line;
  // false when it stopped the page.
  bool DetectParagraphs(bool after_text_recognition, ETEXT_DESC *monitor);
  // Ends a page stopped before its words are read as a page stopped in
  // layout: no blocks, an empty result, recognition failed.
  void EndStoppedPage();
  int TextLength(int *blob_count) const;
  bool ProcessPagesInternal(const char *filename, const char *retry_config, int timeout_millisec,
                            ZorvResultRenderer *renderer);
  bool ProcessPagesFileList(FILE *fp, std::string *buf, const char *retry_config,
                            int timeout_millisec, ZorvResultRenderer *renderer,
                            int zorvedit_page_number);
  bool ProcessPagesMultipageTiff(const unsigned char *data, size_t size, const char *filename,
                                 const char *retry_config, int timeout_millisec,
                                 ZorvResultRenderer *renderer, int zorvedit_page_number);
  bool ProcessInputPages(DocumentInput *input, const char *retry_config, int timeout_millisec,
                         ZorvResultRenderer *renderer);
  // The page loops. first, when not null, is the first page already read
  // (the loop takes it over); for a TIFF, first_offset is where the page
  // after it starts.
  // input, when not null, is the list or streamed list opened for the
  // run: its first page is read already, and so is a streamed list's
  // selection up to its first name.
  bool ProcessListPages(FILE *fp, const std::vector<std::string> *names, DocumentInput *input,
                        const char *retry_config, int timeout_millisec,
                        ZorvResultRenderer *renderer, int zorvedit_page_number);
  // Notes the file a list names (and its box and zone files where the run
  // reads them) with the input's file gate; false, after the gate said
  // which, when it is one of the files the run writes.
  bool NoteListedPage(const DocumentInput &input, const std::string &name);
  // Notes the box and zone files of a page, where the run reads them.
  bool NotePageFiles(const DocumentInput &input, const std::string &page_name);
  // Asks whether a page may write one of its own files (a page image, the
  // ambiguity training text): through the run's gate, or without one
  // against the files of the document being read; *open_name as for
  // GateMayWrite.
  bool MayWritePageFile(const std::string &name, const char *writer, std::string *open_name);
  std::string ProcessedImageName(int page_index) const;
  bool ProcessTiffPages(const unsigned char *data, size_t size, const char *filename, Pix *first,
                        size_t first_offset, const char *retry_config, int timeout_millisec,
                        ZorvResultRenderer *renderer, int zorvedit_page_number);
  bool OpenList(DocumentInput *input);
  bool OpenStreamList(DocumentInput *input);
  // False, after saying why, when the input holds no first page or one the
  // engine refuses; the refused page is dropped.
  bool FirstPageTaken(DocumentInput *input);
  // Whether the parameters make the run read the box file of every page.
  bool ReadsBoxFiles() const;
  // Whether the page segmentation mode reads the zone file of every page.
  bool ReadsZoneFiles() const;
  Pix *ReadFirstPage(const DocumentInput &input, size_t *next_offset, bool quiet);
  // False, after saying why, when the engine has no models to read with.
  bool ReadyToRead() const;
  // The box-training file after a document; true when none is asked for.
  bool WriteTrainingFile();

  std::unique_ptr<Zorvangel> engine_;
  // The orientation engine, when the main language is not osd itself.
  std::unique_ptr<Zorvangel> osd_engine_;
  // Made on first need when equation detection is on.
  std::unique_ptr<EquationDetect> equation_detector_;
  FileReader file_reader_ = nullptr;
  std::unique_ptr<ImageThresholder> image_thresholder_;
  // The paragraph models of the page; its rows point at them.
  std::vector<std::unique_ptr<ParagraphModel>> para_models_;
  std::unique_ptr<BLOCK_LIST> blocks_;
  std::unique_ptr<PAGE_RES> page_results_;
  // The document input being processed, while ProcessPages runs it.
  DocumentInput *document_ = nullptr;
  std::string input_name_;
  std::string output_name_;
  std::string init_data_path_;
  std::string init_languages_;
  OcrEngineMode last_engine_mode_ = kOemDefault;
  bool page_recognised_ = false;
  // Layout analysis ran to its end on the current image and found no
  // blocks: FindLines gives that result again rather than analysing anew,
  // as it does when it found blocks.
  bool layout_empty_ = false;
  int roi_left_ = 0;
  int roi_top_ = 0;
  int roi_width_ = 0;
  int roi_height_ = 0;
  int full_width_ = 0;
  int full_height_ = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_BASEAPI_H_
