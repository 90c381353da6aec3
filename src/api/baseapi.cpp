// The API object: lifetime, initialisation, parameters, languages and
// dictionaries.
#include "baseapi.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "binarize.h"
#include "dawg_cache.h"
#include "dict.h"
#include "equationdetect.h"
#include "file_gate.h"
#include "fontinfo.h"
#include "ocrblock.h"
#include "pageres.h"
#include "tprintf.h"
#include "unicharset.h"
#include "zorvangelclass.h"
#include "zorvdatamanager.h"

namespace zorvangel {

BOOL_VAR(stream_filelist, false, "Stream a filelist from stdin");
STRING_VAR(document_title, "", "Title of output document (used for hOCR and PDF output)");
STRING_VAR(classify_font_name, "UnknownFont", "Default font name to be used in training");

namespace {

// The parameter of that name in one kind's vector: global registry first,
// then the engine's.
template <class T>
T *LookUp(const char *name, const Zorvangel *engine, std::vector<T *> ParamsVectors::*kind) {
  // An empty list stands for the engine's parameters when there is no engine, so the search still
  // covers the global ones.
  static const std::vector<T *> kNone;
  // The cast lets the const getters call params(). The pointer LookUp returns is still writable,
  // so its callers must keep to reading it.
  const std::vector<T *> &members =
      engine == nullptr ? kNone : const_cast<Zorvangel *>(engine)->params()->*kind;
  return ParamUtils::FindParam<T>(name, GlobalParams()->*kind, members);
}

// Stores the value of the named parameter; false when there is none.
template <class T, class V>
bool GetValue(const char *name, const Zorvangel *engine, std::vector<T *> ParamsVectors::*kind,
              V *value) {
  T *param = LookUp<T>(name, engine, kind);
  // *value stays as it was when the name is not found, so a caller must check the result or preset
  // a default.
  if (param == nullptr) {
    return false;
  }
  *value = param->value();
  return true;
}

// Appends the languages below dir (relative paths, extension cut off).
// Links to directories are followed, but every directory is visited once,
// so a link back up the tree cannot make the walk loop.
void AddAvailableLanguages(const std::filesystem::path &root, const std::filesystem::path &dir,
                           std::set<std::pair<dev_t, ino_t>> *visited,
                           std::vector<std::string> *langs) {
  // stat follows links, so a linked directory yields the device and inode of its target. Failure
  // is fatal only for the root; below it, a directory that vanished or cannot be examined is
  // skipped and the listing goes on.
  struct stat info;
  if (stat(dir.c_str(), &info) != 0) {
    if (dir == root) {
      throw std::filesystem::filesystem_error("cannot list the data directory", dir,
                                              std::error_code(errno, std::generic_category()));
    }
    return;
  }
  // Device and inode identify a directory whatever path led to it. A failed insert means it was
  // entered before, so a directory reachable by two paths is listed under the first one met.
  if (!visited->insert({info.st_dev, info.st_ino}).second) {
    return;
  }
  std::error_code error;
  std::filesystem::directory_iterator it(
      dir, std::filesystem::directory_options::skip_permission_denied, error);
  if (error) {
    if (dir == root) {
      throw std::filesystem::filesystem_error("cannot list the data directory", dir, error);
    }
    return; // An unreadable folder below is passed over.
  }
  for (const std::filesystem::directory_entry &entry : it) {
    std::error_code entry_error;
    // With the error overload, an entry whose status cannot be read counts as no directory and
    // falls through to the extension test instead of throwing.
    if (entry.is_directory(entry_error)) {
      AddAvailableLanguages(root, entry.path(), visited, langs);
    } else if (entry.path().extension() == ".traineddata") {
      // The path is taken relative to the root, not to dir, so subfolders stay in the name: with
      // root /data, /data/script/Latin.traineddata becomes script/Latin.
      std::filesystem::path relative = entry.path().lexically_relative(root);
      langs->push_back(relative.replace_extension().string());
    }
  }
}

} // namespace

// Defined here rather than in the header, which only forward-declares the classes its unique_ptr
// members own; creating and destroying those members needs the complete types.
ZorvBaseAPI::ZorvBaseAPI() = default;

ZorvBaseAPI::~ZorvBaseAPI() {
  End();
}

const char *ZorvBaseAPI::Version() {
  return ZORVANGEL_VERSION;
}

// Keeps the present engine when path, mode and languages match the last successful Init, and
// otherwise builds a new one. A kept engine skips init_zorvangel, so configs, the variable lists
// and reader take effect only when an engine is built.
int ZorvBaseAPI::Init(const char *data, int data_size, const char *language, OcrEngineMode mode,
                      char **configs, int configs_size, const std::vector<std::string> *vars_vec,
                      const std::vector<std::string> *vars_values, bool set_only_non_debug_params,
                      FileReader reader) {
  const std::string language_text = language == nullptr ? "" : language;
  // With data in memory there is no path, so the language name takes its place as the key that
  // later calls are compared with.
  std::string datapath = data_size > 0 ? language_text : (data == nullptr ? "" : data);
  bool reuse = false;
  if (engine_ != nullptr) {
    // Both recorded settings must be non-empty, which rules out an engine whose Init failed or one
    // made by SetVariable before any Init. Such an engine is replaced, and the values set on its
    // own parameters go with it. The languages match either as the text given last time or as the
    // engine's own language name.
    reuse = !init_data_path_.empty() && !init_languages_.empty() && init_data_path_ == datapath &&
            last_engine_mode_ == mode &&
            (init_languages_ == language_text || engine_->language == language_text);
    if (!reuse) {
      engine_.reset();
    }
  }
  if (!reuse) {
    engine_ = std::make_unique<Zorvangel>();
    // An empty layout of another engine's is not kept.
    layout_empty_ = false;
    // A null reader keeps the one from an earlier Init. End does not clear it either, so it
    // carries over to the next engine.
    if (reader != nullptr) {
      file_reader_ = reader;
    }
    ZorvdataManager mgr(file_reader_);
    if (data_size > 0) {
      mgr.LoadMemBuffer(language_text.c_str(), data, data_size);
    }
    if (engine_->init_zorvangel(datapath, output_name_, language_text, mode, configs, configs_size,
                                vars_vec, vars_values, set_only_non_debug_params, &mgr) != 0) {
      // The failed engine stays for listings, but the recorded settings are
      // cleared so that no later Init reuses it.
      init_data_path_.clear();
      init_languages_.clear();
      return -1;
    }
  }
  init_data_path_ = datapath;
  // An empty path is recorded as the directory the engine settled on. If that is /data/, a later
  // Init naming /data/ can reuse the engine, while one with an empty path again compares "" with
  // /data/ and loads anew.
  if (init_data_path_.empty() && !engine_->data_dir.empty()) {
    init_data_path_ = engine_->data_dir;
  }
  // Read later, at the first page that needs them: noted now, so that no
  // file the run writes is one of them.
  for (const char *other : {"osd", "equ"}) {
    // The parts are joined without a separator, so data_dir has to end in one: /data/ gives
    // /data/osd.traineddata.
    const std::string path = engine_->data_dir + other + ".traineddata";
    GateNoteRead(path, "the language data file " + path);
  }
  init_languages_ = language_text;
  last_engine_mode_ = mode;
  // A reused engine may have adapted to earlier pages; the reset makes it start as a new one would
  // in that respect.
  if (reuse) {
    engine_->ResetAdaptiveClassifier();
  }
  return 0;
}

int ZorvBaseAPI::Init(const char *datapath, const char *language, OcrEngineMode mode,
                      char **configs, int configs_size, const std::vector<std::string> *vars_vec,
                      const std::vector<std::string> *vars_values, bool set_only_non_debug_params) {
  // A data_size of 0 marks the first argument as a path, and the null reader leaves the current
  // file reader in place.
  return Init(datapath, 0, language, mode, configs, configs_size, vars_vec, vars_values,
              set_only_non_debug_params, nullptr);
}

void ZorvBaseAPI::End() {
  // Clear drops the image and the page state (results, blocks, models).
  Clear();
  // In this order: the engine last, since the others may refer to it.
  image_thresholder_.reset();
  blocks_.reset();
  osd_engine_.reset();
  equation_detector_.reset();
  engine_.reset();
  input_name_.clear();
  output_name_.clear();
  init_data_path_.clear();
  init_languages_.clear();
}

// Drops what belongs to the current image but keeps the engine with its languages and parameters,
// so the next image needs no new Init.
void ZorvBaseAPI::Clear() {
  if (image_thresholder_ != nullptr) {
    image_thresholder_->Clear();
  }
  ClearResults();
  if (engine_ != nullptr) {
    engine_->set_pix_original(nullptr);
  }
}

// Static because the dictionary cache is global and not owned by one API object.
void ZorvBaseAPI::ClearPersistentCache() {
  Dict::GlobalDawgCache()->PurgeUnusedDawgs();
}

// Makes an engine without loading any language, and does nothing when one exists. No path or
// language is recorded, so a later Init replaces this engine.
void ZorvBaseAPI::InitForAnalysePage() {
  if (engine_ == nullptr) {
    engine_ = std::make_unique<Zorvangel>();
    engine_->InitAdaptiveClassifier(nullptr);
  }
}

bool ZorvBaseAPI::AnyEngineNotLstmOnly() const {
  return engine_ != nullptr && engine_->AnyEngineNotLstmOnly();
}

bool ZorvBaseAPI::HasModels() const {
  return engine_ != nullptr && engine_->HasModels();
}

bool ZorvBaseAPI::ReadyToRead() const {
  if (HasModels()) {
    return true;
  }
  tprintf(
      "Error, the engine has no models to read with: it was started with the configuration "
      "only\n");
  return false;
}

// The engine is made on demand because its own parameters live in it, and it stays even when the
// name proves unknown. Values meant for recognition have to be set after Init, since Init replaces
// an engine made here.
bool ZorvBaseAPI::SetVariable(const char *name, const char *value) {
  if (engine_ == nullptr) {
    engine_ = std::make_unique<Zorvangel>();
  }
  return ParamUtils::SetParam(name, value, SPC_NON_INIT_ONLY, engine_->params());
}

bool ZorvBaseAPI::SetDebugVariable(const char *name, const char *value) {
  if (engine_ == nullptr) {
    engine_ = std::make_unique<Zorvangel>();
  }
  return ParamUtils::SetParam(name, value, SPC_DEBUG_ONLY, engine_->params());
}

// The member pointer selects the vector searched, so a name that exists only with another type
// gives false. The bool and double getters work the same way.
bool ZorvBaseAPI::GetIntVariable(const char *name, int *value) const {
  return GetValue(name, engine_.get(), &ParamsVectors::int_params, value);
}

bool ZorvBaseAPI::GetBoolVariable(const char *name, bool *value) const {
  return GetValue(name, engine_.get(), &ParamsVectors::bool_params, value);
}

bool ZorvBaseAPI::GetDoubleVariable(const char *name, double *value) const {
  return GetValue(name, engine_.get(), &ParamsVectors::double_params, value);
}

const char *ZorvBaseAPI::GetStringVariable(const char *name) const {
  StringParam *p = LookUp(name, engine_.get(), &ParamsVectors::string_params);
  // Null means there is no string parameter of that name, which differs from a parameter whose
  // value is empty.
  return p == nullptr ? nullptr : p->c_str();
}

// Without an engine only the global parameters answer.
bool ZorvBaseAPI::GetVariableAsString(const char *name, std::string *val) const {
  return ParamUtils::GetParamAsString(name, engine_ != nullptr ? engine_->params() : nullptr, val);
}

void ZorvBaseAPI::PrintVariables(FILE *fp) const {
  ParamUtils::PrintParams(fp, engine_ != nullptr ? engine_->params() : nullptr);
}

void ZorvBaseAPI::PrintFontsTable(FILE *fp) const {
  if (engine_ == nullptr) {
    return;
  }
  const auto &table = engine_->get_fontinfo_table();
  // Entry 0 is left out; the printed ID is the index in the table.
  for (int i = 1; i < static_cast<int>(table.size()); ++i) {
    const FontInfo &font = table[i];
    fprintf(fp, "ID=%3d: %s is_italic=%s is_bold=%s is_fixed_pitch=%s is_serif=%s is_fraktur=%s\n",
            i, font.name, font.is_italic() ? "true" : "false", font.is_bold() ? "true" : "false",
            font.is_fixed_pitch() ? "true" : "false", font.is_serif() ? "true" : "false",
            font.is_fraktur() ? "true" : "false");
  }
}

void ZorvBaseAPI::SetPageSegMode(PageSegMode mode) {
  if (engine_ == nullptr) {
    engine_ = std::make_unique<Zorvangel>();
  }
  // The mode is held as an engine parameter, not in this object, so it is lost when Init or End
  // drops the engine.
  engine_->zorvedit_pageseg_mode.set_value(mode);
}

PageSegMode ZorvBaseAPI::GetPageSegMode() const {
  if (engine_ == nullptr) {
    return kPsmSingleBlock;
  }
  // The inner cast reads the parameter's integer value; the outer one turns it into the enum
  // without a range check.
  return static_cast<PageSegMode>(static_cast<int>(engine_->zorvedit_pageseg_mode));
}

// Config files set the engine's parameters: there must be an engine.
static bool CanReadConfig(const Zorvangel *engine, const char *filename) {
  if (engine == nullptr) {
    tprintf("Please call Init before reading a config file: %s\n",
            filename != nullptr ? filename : "");
    return false;
  }
  return true;
}

void ZorvBaseAPI::ReadConfigFile(const char *filename) {
  if (CanReadConfig(engine_.get(), filename)) {
    engine_->read_config_file(filename, SPC_NON_INIT_ONLY);
  }
}

void ZorvBaseAPI::ReadDebugConfigFile(const char *filename) {
  if (CanReadConfig(engine_.get(), filename)) {
    engine_->read_config_file(filename, SPC_DEBUG_ONLY);
  }
}

void ZorvBaseAPI::SetInputName(const char *name) {
  // Null and "" are stored alike, and GetInputName reports both as null.
  input_name_ = name == nullptr ? "" : name;
}

const char *ZorvBaseAPI::GetInputName() {
  return input_name_.empty() ? nullptr : input_name_.c_str();
}

void ZorvBaseAPI::SetOutputName(const char *name) {
  // Init hands this name to init_zorvangel, so it has to be set before Init to count there.
  output_name_ = name == nullptr ? "" : name;
}

const char *ZorvBaseAPI::GetDatapath() {
  return engine_ != nullptr ? engine_->data_dir.c_str() : "";
}

// The text as passed to the last successful Init, empty after a failed one or after End.
// GetLoadedLanguagesAsVector asks the engine itself instead.
const char *ZorvBaseAPI::GetInitLanguagesAsString() const {
  return init_languages_.c_str();
}

void ZorvBaseAPI::GetLoadedLanguagesAsVector(std::vector<std::string> *langs) const {
  langs->clear();
  if (engine_ == nullptr) {
    return;
  }
  // The main language comes first, followed by the sub-languages in the engine's order.
  langs->push_back(engine_->language);
  for (const auto &sub : engine_->sub_langs()) {
    langs->push_back(sub->language);
  }
}

void ZorvBaseAPI::GetAvailableLanguagesAsVector(std::vector<std::string> *langs) const {
  langs->clear();
  if (engine_ == nullptr) {
    return;
  }
  std::filesystem::path root(engine_->data_dir);
  std::set<std::pair<dev_t, ino_t>> visited;
  AddAvailableLanguages(root, root, &visited, langs);
  // Directory iteration has no defined order, so sorting makes the result repeatable.
  std::sort(langs->begin(), langs->end());
}

int ZorvBaseAPI::IsValidWord(const char *word) const {
  // Without an engine there is no dictionary to accept a word.
  if (engine_ == nullptr) {
    return 0;
  }
  Dict &dict = engine_->getDict();
  WERD_CHOICE choice(word, dict.getUnicharset());
  return dict.valid_word(choice, false);
}

bool ZorvBaseAPI::IsValidCharacter(const char *utf8_character) const {
  return engine_ != nullptr && engine_->unicharset.contains_unichar(utf8_character);
}

const char *ZorvBaseAPI::GetUnichar(int unichar_id) const {
  if (engine_ == nullptr) {
    return nullptr;
  }
  return engine_->unicharset.id_to_unichar(unichar_id);
}

// Sets the main engine's dictionary only and, unlike SetVariable, makes no engine: a call before
// Init has no effect.
void ZorvBaseAPI::SetDictFunc(DictFunc f) {
  if (engine_ != nullptr) {
    engine_->getDict().letter_test = f;
  }
}

void ZorvBaseAPI::SetProbabilityInContextFunc(ProbabilityInContextFunc f) {
  if (engine_ == nullptr) {
    return;
  }
  // The hook goes to the sub-languages' dictionaries as well. They belong to the present engine,
  // so it must be set again after an Init that builds a new one.
  engine_->getDict().probability_hook = f;
  for (const auto &sub : engine_->sub_langs()) {
    sub->getDict().probability_hook = f;
  }
}

const Dawg *ZorvBaseAPI::GetDawg(int i) const {
  // Valid indices run from 0 to NumDawgs() - 1: with three dawgs, 2 gives the last and 3 gives
  // null.
  if (engine_ == nullptr || i < 0 || i >= NumDawgs()) {
    return nullptr;
  }
  return engine_->getDict().GetDawg(i);
}

int ZorvBaseAPI::NumDawgs() const {
  return engine_ == nullptr ? 0 : engine_->getDict().NumDawgs();
}

// As with SetVariable, an engine made here is replaced by the next Init, and the margin with it.
void ZorvBaseAPI::set_min_orientation_margin(double margin) {
  if (engine_ == nullptr) {
    engine_ = std::make_unique<Zorvangel>();
  }
  engine_->min_orientation_margin.set_value(margin);
}

} // namespace zorvangel
