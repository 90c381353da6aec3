// ZorvdataManager: the language-data container, one file holding up to 24
// opaque components (configuration, character sets, dictionaries, models).
//
// File layout: int32 entry count N (24 when written here), N int64 offsets
// (-1 for an absent entry), then the present entries back to back in index
// order. Little-endian as written; a count above 1000 means the file is of
// the other byte order, and every component handed out then carries the swap
// flag.
#ifndef ZORVANGEL_CCUTIL_ZORVDATAMANAGER_H_
#define ZORVANGEL_CCUTIL_ZORVDATAMANAGER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "serialis.h"

namespace zorvangel {

// Component types; the value is the entry's index in the container.
enum ZorvdataType : int32_t {
  ZORV_CONFIG,             // 0 "config"
  ZORV_UNICHARSET,         // 1 "unicharset"
  ZORV_UNICHARAMBIGS,      // 2 "unicharambigs"
  ZORV_INTTEMP,            // 3 "inttemp"
  ZORV_PFFMTABLE,          // 4 "pffmtable"
  ZORV_NORMPROTO,          // 5 "normproto"
  ZORV_PUNC_DAWG,          // 6 "punc-dawg"
  ZORV_WORD_DAWG,          // 7 "word-dawg"
  ZORV_NUMBER_DAWG,        // 8 "number-dawg"
  ZORV_FREQ_DAWG,          // 9 "freq-dawg"
  ZORV_FIXED_LENGTH_DAWGS, // 10 "fixed-length-dawgs", not read by the engine
  ZORV_CUBE_UNICHARSET,    // 11 "cube-unicharset", not read by the engine
  ZORV_CUBE_WORD_DAWG,     // 12 "cube-word-dawg", not read by the engine
  ZORV_SHAPETABLE,         // 13 "shapetable"
  ZORV_BIGRAM_DAWG,        // 14 "bigram-dawg"
  ZORV_UNAMBIG_DAWG,       // 15 "unambig-dawg"
  ZORV_PARAMS_MODEL,       // 16 "params-model"
  ZORV_LSTM,               // 17 "lstm"
  ZORV_LSTM_PUNC_DAWG,     // 18 "lstm-punc-dawg"
  ZORV_LSTM_WORD_DAWG,     // 19 "lstm-word-dawg"
  ZORV_LSTM_NUMBER_DAWG,   // 20 "lstm-number-dawg"
  ZORV_LSTM_UNICHARSET,    // 21 "lstm-unicharset"
  ZORV_LSTM_RECODER,       // 22 "lstm-recoder"
  ZORV_VERSION,            // 23 "version"
  ZORV_NUM_ENTRIES         // 24, the number of component types
};

// Component names by type; also the file-name suffix of a component kept
// outside a container.
inline constexpr const char *kZorvdataFileSuffixes[ZORV_NUM_ENTRIES] = {
    "config",          "unicharset",         "unicharambigs",
    "inttemp",         "pffmtable",          "normproto",
    "punc-dawg",       "word-dawg",          "number-dawg",
    "freq-dawg",       "fixed-length-dawgs", "cube-unicharset",
    "cube-word-dawg",  "shapetable",         "bigram-dawg",
    "unambig-dawg",    "params-model",       "lstm",
    "lstm-punc-dawg",  "lstm-word-dawg",     "lstm-number-dawg",
    "lstm-unicharset", "lstm-recoder",       "version",
};

class ZorvdataManager {
 public:
  ZorvdataManager();
  // reader reads whole files; null means LoadDataFromFile.
  explicit ZorvdataManager(FileReader reader);
  ZorvdataManager(const ZorvdataManager &) = default;
  ZorvdataManager &operator=(const ZorvdataManager &) = default;
  ~ZorvdataManager() = default;

  bool swap() const { return swap_; }
  bool is_loaded() const { return is_loaded_; }
  // The file the container came from, or the name given with a memory buffer.
  const std::string &GetDataFileName() const { return data_file_name_; }

  // Forgets the entries and remembers the name; the first non-const
  // GetComponent reads the file.
  void LoadFileLater(const char *data_file_name);
  // Reads the whole file and loads it. False when it cannot be read or is
  // not a valid container.
  bool Init(const char *data_file_name);
  // Loads a container image from memory under the given name.
  bool LoadMemBuffer(const char *name, const char *data, int size);
  // Replaces one entry by a copy of the bytes; the container counts as loaded.
  void OverwriteEntry(ZorvdataType type, const char *data, int size);

  // Writes the container (which must be loaded) with the writer, or
  // SaveDataToFile when it is null.
  bool SaveFile(const char *filename, FileWriter writer) const;
  // Writes the container (which must be loaded) into data, replacing it.
  void Serialize(std::vector<char> *data) const;
  // Empties every entry; the name and the byte order stay.
  void Clear();

  // Lists the version and each present entry with its size and its offset as
  // Serialize places it, on standard output.
  void Directory() const;

  bool IsComponentAvailable(ZorvdataType type) const;
  // The container can run the legacy engine.
  bool IsBaseAvailable() const {
    return IsComponentAvailable(ZORV_UNICHARSET) && IsComponentAvailable(ZORV_INTTEMP);
  }
  // The container can run the LSTM engine.
  bool IsLSTMAvailable() const { return IsComponentAvailable(ZORV_LSTM); }

  // Opens fp on a copy of the component, with the container's byte order.
  // False when the component is absent. This form first loads a container
  // prepared with LoadFileLater.
  bool GetComponent(ZorvdataType type, TFile *fp);
  // The same on a container that must already be loaded.
  bool GetComponent(ZorvdataType type, TFile *fp) const;

  std::string VersionString() const;
  void SetVersionString(const std::string &v_str);

  // Builds a container from the files prefix + component name and writes it.
  bool CombineDataFiles(const char *language_data_path_prefix, const char *output_filename);
  // Replaces entries of the loaded container by the named component files
  // (recognised by their suffix) and writes it to new_traineddata_filename.
  bool OverwriteComponents(const char *new_traineddata_filename, char **component_filenames,
                           int num_new_components);
  // Writes the component named by the file's suffix to that file.
  bool ExtractToFile(const char *filename);

  static bool ZorvdataTypeFromFileSuffix(const char *suffix, ZorvdataType *type);
  // Looks up the text after the last "." of the name.
  static bool ZorvdataTypeFromFileName(const char *filename, ZorvdataType *type);

 private:
  std::string data_file_name_;
  FileReader reader_ = nullptr;
  bool is_loaded_ = false;
  bool swap_ = false;
  // Whether the entries held are in the other byte order: set by a load
  // from such a file, cleared with the entries (swap_ outlives them).
  bool entries_swapped_ = false;
  std::vector<char> entries_[ZORV_NUM_ENTRIES];
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_ZORVDATAMANAGER_H_
