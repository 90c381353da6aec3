// Zorvangel members (zorvangelclass.h): language loading and the models of one language.
// Language loading and engine initialisation.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classify.h"
#include "file_gate.h"
#include "lstmrecognizer.h"
#include "params.h"
#include "serialis.h"
#include "tprintf.h"
#include "zorvangelclass.h"
#include "zorvdatamanager.h"

namespace zorvangel {

namespace {

// Tests a path by really opening it and closing it at once, so the caller has to open it again by
// name.
bool Readable(const std::string &path) {
  FILE *fp = fopen(path.c_str(), "rb");
  if (fp == nullptr) {
    return false;
  }
  fclose(fp);
  return true;
}

// Writes the listing to path through the run's gate. A listing that
// cannot be written is reported and the engine goes on.
void WriteListing(const std::string &path, const std::string &listing) {
  std::string name;
  // The gate may refuse the path, and then nothing is written and no message comes from here. When
  // it agrees, name holds the path that is opened, while the messages below show the path that was
  // asked for.
  if (!GateMayWrite(path, "zorvedit_write_params_to_file", &name)) {
    return;
  }
  FILE *params_file = fopen(name.c_str(), "wb");
  if (params_file == nullptr) {
    tprintf("Failed to open %s for writing params.\n", path.c_str());
    return;
  }
  // A listing cut short is reported as a failed open is.
  const bool written = fwrite(listing.data(), 1, listing.size(), params_file) == listing.size() &&
                       fflush(params_file) == 0 && ferror(params_file) == 0;
  // The file is closed even after a failed write, so the handle does not leak. The result counts
  // too, because buffered bytes can still fail to reach the disk at this point.
  const bool closed = fclose(params_file) == 0;
  if (!written || !closed) {
    tprintf("Failed to write params to %s.\n", path.c_str());
  }
}

} // namespace

// Prints the parameters into memory first and only then decides when the text goes to disk. The
// listing therefore shows the values at the time of this call, even if the write is put off and
// parameters change in between.
void Zorvangel::WriteParamsListing(const std::string &path) {
  std::string listing;
  char *bytes = nullptr;
  size_t size = 0;
  FILE *memory = open_memstream(&bytes, &size);
  if (memory == nullptr) {
    tprintf("Failed to write params to %s.\n", path.c_str());
    return;
  }
  ParamUtils::PrintParams(memory, params());
  // The stream must be closed before bytes and size are read, as open_memstream brings them up to
  // date on a flush or close. The buffer comes from malloc and belongs to this method, hence the
  // free() once it is copied.
  fclose(memory);
  listing.assign(bytes, size);
  free(bytes);
  // Without a gate, or with one already open, the listing is written at once. Otherwise the
  // deferred call holds its own copies of path and listing, because it runs after this method has
  // returned.
  FileGate *gate = RunFileGate();
  if (gate != nullptr && !gate->is_open()) {
    // The files the run reads are not all known yet: the listing is
    // written when they are.
    gate->Defer("zorvedit_write_params_to_file " + path,
                [path, listing] { WriteListing(path, listing); });
    return;
  }
  WriteListing(path, listing);
}

// Looks in configs/ under the data directory, then in zorvconfigs/, and last takes the name as
// given, relative to the working directory. The last form is returned untested, so the result may
// name a file that does not exist. data_dir is joined without a separator and must end in one.
std::string Zorvangel::config_file_path(const char *filename) const {
  std::string path = data_dir + "configs/" + filename;
  if (!Readable(path)) {
    path = data_dir + "zorvconfigs/" + filename;
    if (!Readable(path)) {
      path = filename;
    }
  }
  return path;
}

void Zorvangel::read_config_file(const char *filename, SetParamConstraint constraint) {
  const std::string path = config_file_path(filename);
  // The read is noted before it happens, so that the gate knows this file when it later decides on
  // a write.
  GateNoteRead(path, "the parameter file " + path);
  ParamUtils::ReadParamsFile(path.c_str(), constraint, params());
}

// Loads one language into this engine in a fixed order: open the container, pick a default mode,
// apply the container's own configuration, then the config files, then the named variables, then
// an explicit mode, and finally the models. Later steps override earlier ones, so moving a step
// changes which setting wins. For data_dir "/d/" and language "eng" the container is
// "/d/eng.traineddata". An empty language means "eng".
bool Zorvangel::init_zorvangel_lang_data(const std::string & /*data_path*/,
                                         const std::string &language, OcrEngineMode engine_mode,
                                         char **config_files, int config_file_count,
                                         const std::vector<std::string> *variable_names,
                                         const std::vector<std::string> *variable_values,
                                         bool non_debug_only, ZorvdataManager *mgr) {
  // The data directory is the one main_setup resolved.
  this->language = language.empty() ? "eng" : language;
  data_path_prefix = data_dir + this->language + ".";
  const std::string container_path = data_path_prefix + "traineddata";

  // A manager that is already loaded is used as it is: no file is opened for it, so none is noted
  // as read.
  if (!mgr->is_loaded()) {
    GateNoteRead(container_path, "the language data file " + container_path);
  }
  if (!mgr->is_loaded() && !mgr->Init(container_path.c_str())) {
    tprintf("Error opening data file %s\n", container_path.c_str());
    tprintf(
        "Please make sure the ZORVDATA_PREFIX environment variable is set to your "
        "\"zorvdata\" directory.\n");
    return false;
  }

  // Chosen before any configuration, so a configuration may override it.
  if (engine_mode == kOemDefault) {
    // The default follows what the container holds. Without an LSTM component the mode is legacy
    // only, with LSTM but no base components it is LSTM only, and with both it is the combined
    // mode.
    if (!mgr->IsComponentAvailable(ZORV_LSTM)) {
      zorvedit_ocr_engine_mode.set_value(kOemLegacyOnly);
    } else if (!mgr->IsBaseAvailable()) {
      zorvedit_ocr_engine_mode.set_value(kOemLstmOnly);
    } else {
      zorvedit_ocr_engine_mode.set_value(kOemLegacyAndLstm);
    }
  }

  // A data file must not choose files that the engine writes.
  TFile fp;
  if (mgr->GetComponent(ZORV_CONFIG, &fp)) {
    ParamUtils::ReadParamsFromFp(SPC_NONE, &fp, params(), ParamSource::kLanguageData);
  }

  // This constraint covers the config files and the variables below, but not the container's own
  // configuration above, which is read with SPC_NONE.
  const SetParamConstraint constraint = non_debug_only ? SPC_NON_DEBUG_ONLY : SPC_NONE;
  for (int i = 0; i < config_file_count; ++i) {
    read_config_file(config_files[i], constraint);
  }
  if (variable_names != nullptr && variable_values != nullptr) {
    // Names and values are paired by index. If the lists differ in length, the surplus entries of
    // the longer one are ignored, and a name that cannot be set gives a warning without failing
    // the language.
    const size_t count = std::min(variable_names->size(), variable_values->size());
    for (size_t i = 0; i < count; ++i) {
      const char *name = (*variable_names)[i].c_str();
      if (!ParamUtils::SetParam(name, (*variable_values)[i].c_str(), constraint, params())) {
        tprintf("Warning: The parameter '%s' was not found.\n", name);
      }
    }
  }

  // Tested after the configurations and variables, since any of them may set this parameter. An
  // explicit engine_mode is stored later, so the listing shows the mode that the configurations
  // left.
  if (!zorvedit_write_params_to_file.empty()) {
    WriteParamsListing(zorvedit_write_params_to_file.value());
  }

  // An explicit mode wins over every configuration.
  if (engine_mode != kOemDefault) {
    zorvedit_ocr_engine_mode.set_value(engine_mode);
  }
  // Success here means that parameters are set but no model is loaded. Callers test the same flag
  // before they go on to program_editup.
  if (zorvedit_init_config_only) {
    return true;
  }
  // A language that fails keeps no model of its own behind.
  if (!LoadModels(container_path, language, mgr)) {
    DropModels();
    return false;
  }
  return true;
}

// Empties the models but keeps language_model_ itself, so the engine can take another language
// afterwards.
void Zorvangel::DropModels() {
  lstm_recognizer_.reset();
  language_model_->params_model.Clear();
}

// Fills the recogniser, the character set, the ambiguities and the params model from the
// container. On false some of these may already be filled, and the caller has to call DropModels.
bool Zorvangel::LoadModels(const std::string &container_path, const std::string &language,
                           ZorvdataManager *mgr) {
  TFile fp;
  // Copied once, because the fallback below changes the parameter. With LSTM requested but absent,
  // the parameter becomes legacy only and legacy_charset stays true, so loading goes on with the
  // container's own character set.
  const int mode = zorvedit_ocr_engine_mode;
  bool legacy_charset = true;
  if (mode == kOemLstmOnly || mode == kOemLegacyAndLstm) {
    if (!mgr->IsComponentAvailable(ZORV_LSTM)) {
      tprintf("Error: LSTM requested, but not present!! Loading zorvangel.\n");
      zorvedit_ocr_engine_mode.set_value(kOemLegacyOnly);
    } else {
      // Frees the previous model before the new one is built, so the two are not held in memory
      // together.
      lstm_recognizer_.reset();
      lstm_recognizer_ = std::make_unique<LSTMRecognizer>(data_path_prefix);
      if (!lstm_recognizer_->Load(params(), lstm_use_matrix ? language : std::string(), mgr)) {
        // A model that does not load fails this language, not the program.
        tprintf("Error: The LSTM model in %s could not be loaded\n", container_path.c_str());
        return false;
      }
      // In LSTM-only mode the character set comes from the recogniser and the container needs no
      // ZORV_UNICHARSET. In the combined mode the container's set is still loaded below, and its
      // absence fails the language.
      if (mode == kOemLstmOnly) {
        unicharset.CopyFrom(lstm_recognizer_->GetUnicharset());
        legacy_charset = false;
      }
    }
  }
  if (legacy_charset) {
    if (!mgr->GetComponent(ZORV_UNICHARSET, &fp) || !unicharset.load_from_file(&fp, false)) {
      tprintf(
          "Error: Zorvangel (legacy) engine requested, but components are not present in "
          "%s!!\n",
          container_path.c_str());
      return false;
    }
  }
  // A set of exactly MAX_NUM_CLASSES entries is still accepted.
  if (unicharset.size() > MAX_NUM_CLASSES) {
    tprintf("Error: Size of unicharset is greater than MAX_NUM_CLASSES\n");
    return false;
  }
  right_to_left_ = unicharset.major_right_to_left();

  UNICHARSET encoder_unicharset;
  // The loaders below also receive a pointer to the live unicharset. This copy gives both of them
  // the set as it was loaded, whatever the first one does to the live set.
  encoder_unicharset.CopyFrom(unicharset);
  unichar_ambigs.InitUnicharAmbigs(unicharset, use_ambigs_for_adaption);
  unichar_ambigs.LoadUniversal(encoder_unicharset, &unicharset);
  if (!zorvedit_ambigs_training && mgr->GetComponent(ZORV_UNICHARAMBIGS, &fp)) {
    unichar_ambigs.LoadUnicharAmbigs(encoder_unicharset, &fp, ambigs_debug_level,
                                     use_ambigs_for_adaption, &unicharset);
  }

  // The component is fetched anew for each pass, so the second does not start where the first
  // stopped reading. A container without it is accepted, but one that is present and does not load
  // fails the language.
  for (int pass = 0; pass < 2; ++pass) {
    language_model_->params_model.SelectPass(pass);
    if (mgr->GetComponent(ZORV_PARAMS_MODEL, &fp) &&
        !language_model_->params_model.LoadFromFp(this->language.c_str(), &fp)) {
      return false;
    }
  }
  return true;
}

// Splits a list such as "eng+~fra+deu": eng and deu go to load_list, and fra, marked by '~', goes
// to exclude_list. Codes are appended once each, so repeated calls can extend the same lists. If
// the engine's language is "script/Latin", the code "deu" is stored as "script/deu".
void Zorvangel::ParseLanguageString(const std::string &language_string,
                                    std::vector<std::string> *load_list,
                                    std::vector<std::string> *exclude_list) {
  // Codes take the directory of the engine's current language.
  std::string prefix;
  const size_t slash = language.rfind('/');
  if (slash != std::string::npos) {
    prefix = language.substr(0, slash + 1);
  }
  std::string remains = language_string;
  while (!remains.empty()) {
    // Trailing '+' signs leave an empty code, which is kept too.
    remains.erase(0, std::min(remains.find_first_not_of('+'), remains.size()));
    std::vector<std::string> *target = load_list;
    if (!remains.empty() && remains[0] == '~') {
      target = exclude_list;
      remains.erase(0, 1);
    }
    const size_t end = remains.find('+');
    const std::string code = prefix + remains.substr(0, end);
    remains = end == std::string::npos ? std::string() : remains.substr(end);
    if (std::find(target->begin(), target->end(), code) == target->end()) {
      target->push_back(code);
    }
  }
}

// Loads the languages of a '+' list. The first one that succeeds goes into this engine, and later
// ones get engines of their own in sub_langs_. A language that fails is reported and skipped, and
// the result is -1 only if there were codes to load and none succeeded.
int Zorvangel::init_zorvangel(const std::string &data_path, const std::string &output_base,
                              const std::string &language, OcrEngineMode engine_mode,
                              char **config_files, int config_file_count,
                              const std::vector<std::string> *variable_names,
                              const std::vector<std::string> *variable_values, bool non_debug_only,
                              ZorvdataManager *mgr) {
  std::vector<std::string> load_list;
  std::vector<std::string> exclude_list;
  ParseLanguageString(language, &load_list, &exclude_list);

  sub_langs_.clear();
  main_setup(data_path, output_base);

  bool loaded_primary = false;
  // The list grows while it is walked: languages bring their sub-languages.
  for (size_t i = 0; i < load_list.size(); ++i) {
    const std::string code = load_list[i];
    // Checked when a code's turn comes, not when it is listed, because languages loaded earlier
    // may have added exclusions. An exclusion does not remove a language that is already loaded.
    if (std::find(exclude_list.begin(), exclude_list.end(), code) != exclude_list.end()) {
      continue;
    }
    Zorvangel *engine = this;
    std::unique_ptr<Zorvangel> sub_lang;
    // While no language has succeeded, the next code is tried in this same engine.
    if (loaded_primary) {
      sub_lang = std::make_unique<Zorvangel>();
      engine = sub_lang.get();
      engine->main_setup(data_path, output_base);
    }
    bool ok = engine->init_zorvangel_lang_data(data_path, code, engine_mode, config_files,
                                               config_file_count, variable_names, variable_values,
                                               non_debug_only, mgr);
    if (ok && !engine->zorvedit_init_config_only) {
      // Read after loading, because LoadModels may have changed the mode from LSTM to legacy. In
      // LSTM-only mode null is passed in place of the manager.
      ZorvdataManager *templates = engine->zorvedit_ocr_engine_mode == kOemLstmOnly ? nullptr : mgr;
      // An engine whose classifier data do not load cannot be used.
      ok = engine->program_editup(output_base, templates, templates);
    }
    // The manager is shared by the whole list. If it stayed loaded, the is_loaded() test in
    // init_zorvangel_lang_data would skip opening the next container and read this language's
    // components again.
    mgr->Clear();
    if (!ok) {
      tprintf("Failed loading language '%s'\n", code.c_str());
      // A failed sub-language goes with sub_lang. The word-search setup may
      // fail after the models loaded; the next language loads into this
      // engine and must not inherit them.
      if (engine == this) {
        DropModels();
      }
      continue;
    }
    if (!loaded_primary) {
      loaded_primary = true;
      // The added codes go to the end of the list being walked, and duplicates are dropped, so two
      // languages that name each other do not make the loop endless.
      ParseLanguageString(zorvedit_load_sublangs.value(), &load_list, &exclude_list);
    } else {
      sub_langs_.push_back(std::move(sub_lang));
      ParseLanguageString(engine->zorvedit_load_sublangs.value(), &load_list, &exclude_list);
    }
  }

  if (!loaded_primary && !load_list.empty()) {
    tprintf("Zorvangel couldn't load any languages!\n");
    return -1;
  }
  // With a single language its own params model stays. With several, they either share the
  // primary's model or have none, so their results are not weighed by different models.
  if (!sub_langs_.empty()) {
    if (zorvedit_use_primary_params_model) {
      for (const auto &lang : sub_langs_) {
        lang->language_model_->params_model.Copy(language_model_->params_model);
      }
      tprintf("Using params model of the primary language\n");
    } else {
      language_model_->params_model.Clear();
      for (const auto &lang : sub_langs_) {
        lang->language_model_->params_model.Clear();
      }
    }
  }
  SetupUniversalFontIds();
  return 0;
}

// Loads exactly one language: the string is not split at '+', sub-languages are not followed, and
// mgr is not cleared afterwards.
int Zorvangel::init_zorvangel_internal(const std::string &data_path, const std::string &output_base,
                                       const std::string &language, OcrEngineMode engine_mode,
                                       char **config_files, int config_file_count,
                                       const std::vector<std::string> *variable_names,
                                       const std::vector<std::string> *variable_values,
                                       bool non_debug_only, ZorvdataManager *mgr) {
  // Resolve the data directory as init_zorvangel does, or no file is found.
  main_setup(data_path, output_base);
  if (!init_zorvangel_lang_data(data_path, language, engine_mode, config_files, config_file_count,
                                variable_names, variable_values, non_debug_only, mgr)) {
    return -1;
  }
  if (zorvedit_init_config_only) {
    return 0;
  }
  ZorvdataManager *templates = zorvedit_ocr_engine_mode == kOemLstmOnly ? nullptr : mgr;
  if (!program_editup(output_base, templates, templates)) {
    DropModels();
    return -1;
  }
  return 0;
}

// Gives fonts of the same name the same id in every engine. If the primary has Arial and Times and
// a sub-language has Times and Courier, the primary's ids are 0 and 1, the other's are 1 and 2,
// and font_table_size_ is 3. Fonts without a name count as "" and share one id.
void Zorvangel::SetupUniversalFontIds() {
  // Refers to the engines' font records; frees nothing.
  std::vector<const char *> names;
  auto collect = [&names](const FontInfoTable &table) {
    for (int i = 0; i < table.size(); ++i) {
      const char *name = table[i].name != nullptr ? table[i].name : "";
      bool known = false;
      for (const char *seen : names) {
        known = known || strcmp(seen, name) == 0;
      }
      if (!known) {
        names.push_back(name);
      }
    }
  };
  auto assign = [&names](FontInfoTable &table) {
    for (int i = 0; i < table.size(); ++i) {
      const char *name = table[i].name != nullptr ? table[i].name : "";
      table[i].engine_font_id = -1;
      for (size_t n = 0; n < names.size(); ++n) {
        if (strcmp(names[n], name) == 0) {
          table[i].engine_font_id = static_cast<int32_t>(n);
          break;
        }
      }
    }
  };
  // Names are collected from every engine before ids are given out. The primary comes first, so
  // its fonts take the lowest ids.
  collect(get_fontinfo_table());
  for (const auto &lang : sub_langs_) {
    collect(lang->get_fontinfo_table());
  }
  assign(get_fontinfo_table());
  for (const auto &lang : sub_langs_) {
    assign(lang->get_fontinfo_table());
  }
  font_table_size_ = static_cast<int>(names.size());
}

void Zorvangel::end_zorvangel() {
  end_recog();
}

} // namespace zorvangel
