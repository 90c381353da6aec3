/*
 * Packs named language components into one container image and unpacks them again, holding each as
 * raw bytes in an array indexed by type. Loading from a file or a buffer ends in LoadMemBuffer,
 * which checks the header and copies the entries out; a deferred load takes the same path on the
 * first non-const GetComponent. Saving goes through Serialize, which computes fresh offsets from
 * the entry sizes. An empty entry means an absent component throughout, and is_loaded_ guards
 * saving and const access.
 */
#include "zorvdatamanager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Release number stored in the version entry of a container built here: the
// program's own.
constexpr char kVersionText[] = ZORVANGEL_VERSION;
// A version text for containers that carry none.
constexpr char kOldVersionText[] = "Pre-4.0.0";
// Entry counts above this are taken as the other byte order, and refused
// when still above it after reversal.
constexpr uint32_t kMaxNumEntries = 1000;
// Where the writer puts the first entry: the count and 24 offsets.
constexpr int64_t kHeaderSize = sizeof(int32_t) + ZORV_NUM_ENTRIES * sizeof(int64_t);

// For example, a count of 24 stored in the other byte order reads as 0x18000000; the first term
// brings 0x18 back to the low byte and the others give zero.
uint32_t ReverseBytes32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

bool ReadWholeFile(FileReader reader, const char *filename, std::vector<char> *data) {
  return reader == nullptr ? LoadDataFromFile(filename, data) : (*reader)(filename, data);
}

} // namespace

ZorvdataManager::ZorvdataManager() : ZorvdataManager(nullptr) {}

// The version entry is filled here, but is_loaded_ stays false, so GetComponent still tries to
// load first. Any later Clear empties this entry too.
ZorvdataManager::ZorvdataManager(FileReader reader) : reader_(reader) {
  SetVersionString(kVersionText);
}

void ZorvdataManager::LoadFileLater(const char *data_file_name) {
  Clear();
  data_file_name_ = data_file_name != nullptr ? data_file_name : "";
}

bool ZorvdataManager::Init(const char *data_file_name) {
  std::vector<char> data;
  // On failure the name is still remembered, so a later non-const GetComponent tries the file
  // again.
  if (data_file_name == nullptr || !ReadWholeFile(reader_, data_file_name, &data)) {
    // Not found or unreadable: the caller reports it.
    LoadFileLater(data_file_name);
    return false;
  }
  // LoadMemBuffer takes the size as an int, so a larger value must be refused before the cast
  // below.
  if (data.size() > static_cast<size_t>(INT_MAX)) {
    LoadFileLater(data_file_name);
    tprintf("Language data %s is too large: %zu bytes\n", data_file_name, data.size());
    return false;
  }
  return LoadMemBuffer(data_file_name, data.data(), static_cast<int>(data.size()));
}

bool ZorvdataManager::LoadMemBuffer(const char *name, const char *data, int size) {
  Clear();
  data_file_name_ = name != nullptr ? name : "";
  const char *shown = data_file_name_.c_str();
  if (size < 0 || (data == nullptr && size > 0)) {
    tprintf("Language data %s: invalid buffer of size %d\n", shown, size);
    return false;
  }
  // Only the header is read through the file; the largest one fits in
  // this many bytes, and copying the whole buffer for it would cost as much
  // as the entries.
  constexpr int kMaxHeaderSize = sizeof(uint32_t) + kMaxNumEntries * sizeof(int64_t);
  TFile fp;
  // At most 4 + 1000 * 8 = 8004 bytes are exposed to the header reads; entries are later copied
  // from data directly.
  fp.Open(data, static_cast<size_t>(std::min(size, kMaxHeaderSize)));
  uint32_t num_entries;
  if (!fp.DeSerialize(&num_entries)) {
    tprintf("Language data %s: too short for an entry count\n", shown);
    return false;
  }
  // A native count of 24 passes as it is, while 24 in the other order reads as 402653184 and turns
  // swapping on. The count was read before set_swap, so it has to be reversed by hand; the offsets
  // are read after it.
  swap_ = num_entries > kMaxNumEntries;
  entries_swapped_ = swap_;
  if (swap_) {
    fp.set_swap(true);
    num_entries = ReverseBytes32(num_entries);
    if (num_entries > kMaxNumEntries) {
      tprintf("Language data %s: invalid entry count %u\n", shown, num_entries);
      return false;
    }
  }
  std::vector<int64_t> offset_table(num_entries);
  if (num_entries > 0 && !fp.DeSerialize(offset_table.data(), num_entries)) {
    tprintf("Language data %s: offset table of %u entries is cut short\n", shown, num_entries);
    return false;
  }
  // Entries follow the offset table back to back in index order; the
  // offsets give their sizes and must agree with where each one starts.
  int64_t position = sizeof(int32_t) + static_cast<int64_t>(num_entries) * sizeof(int64_t);
  // Entries past the known types are not kept, but their offsets still serve below to find where
  // the last kept entry ends. A file with fewer entries leaves the remaining types empty.
  const uint32_t num_loaded = std::min<uint32_t>(num_entries, ZORV_NUM_ENTRIES);
  for (uint32_t i = 0; i < num_loaded; ++i) {
    const int64_t offset = offset_table[i];
    if (offset < 0) {
      continue;
    }
    if (offset != position) {
      tprintf("Language data %s: entry %u (%s) at offset %lld, expected %lld\n", shown, i,
              kZorvdataFileSuffixes[i], static_cast<long long>(offset),
              static_cast<long long>(position));
      return false;
    }
    uint32_t j = i + 1;
    // Absent entries have no position, so the end of this entry is the offset of the next present
    // one, or the end of the buffer if none follows. With 24 entries the data starts at 196;
    // offsets 196, -1, 296 give entry 0 the bytes 196 to 295, and position moves to 296, where
    // entry 2 must start.
    while (j < num_entries && offset_table[j] == -1) {
      ++j;
    }
    const int64_t end = j < num_entries ? offset_table[j] : static_cast<int64_t>(size);
    // Checked before the copy, since the offsets come from the data and would otherwise set the
    // copied range unchecked. An end equal to the offset passes and leaves an empty, hence absent,
    // entry.
    if (end < offset || end > size) {
      tprintf("Language data %s: entry %u (%s) ends at %lld, outside %lld..%d\n", shown, i,
              kZorvdataFileSuffixes[i], static_cast<long long>(end), static_cast<long long>(offset),
              size);
      return false;
    }
    // Copied straight from the checked range: sizing the entry first would
    // write every byte twice.
    entries_[i].assign(data + offset, data + end);
    position = end;
  }
  // Clear ran at the start, so an empty version here means the data had none. The substitute
  // becomes an ordinary entry and is written out by a later save.
  if (entries_[ZORV_VERSION].empty()) {
    SetVersionString(kOldVersionText);
  }
  is_loaded_ = true;
  return true;
}

// A size of 0 empties the entry, which makes the component absent.
void ZorvdataManager::OverwriteEntry(ZorvdataType type, const char *data, int size) {
  ASSERT_HOST(type >= 0 && type < ZORV_NUM_ENTRIES);
  ASSERT_HOST(size >= 0 && (data != nullptr || size == 0));
  is_loaded_ = true;
  entries_[type].assign(data, data + size);
}

bool ZorvdataManager::SaveFile(const char *filename, FileWriter writer) const {
  ASSERT_HOST(is_loaded_);
  std::vector<char> data;
  Serialize(&data);
  if (writer == nullptr) {
    return SaveDataToFile(data, filename);
  }
  return (*writer)(data, filename);
}

// Offsets must be complete before anything is written, because the table precedes the entries.
// With only entry 0 of 100 bytes and entry 23 of 5 bytes, they are 196 and 296, and the other 22
// are -1.
void ZorvdataManager::Serialize(std::vector<char> *data) const {
  ASSERT_HOST(is_loaded_);
  int64_t offset_table[ZORV_NUM_ENTRIES];
  int64_t offset = kHeaderSize;
  for (int i = 0; i < ZORV_NUM_ENTRIES; ++i) {
    if (entries_[i].empty()) {
      offset_table[i] = -1;
    } else {
      offset_table[i] = offset;
      offset += static_cast<int64_t>(entries_[i].size());
    }
  }
  int32_t num_entries = ZORV_NUM_ENTRIES;
  // The components are opaque bytes in the byte order they were loaded in;
  // the header is written in that order too, so that the file reads back
  // with the byte order its components need.
  if (entries_swapped_) {
    // Reversal comes after the offset arithmetic, which needs native values; the entry bytes
    // themselves are written untouched.
    ReverseItems(reinterpret_cast<char *>(&num_entries), sizeof(num_entries), 1);
    ReverseItems(reinterpret_cast<char *>(offset_table), sizeof(offset_table[0]), ZORV_NUM_ENTRIES);
  }
  TFile fp;
  fp.OpenWrite(data);
  fp.Serialize(&num_entries);
  fp.Serialize(offset_table, ZORV_NUM_ENTRIES);
  for (const auto &entry : entries_) {
    if (!entry.empty()) {
      fp.Serialize(entry.data(), entry.size());
    }
  }
}

void ZorvdataManager::Clear() {
  for (auto &entry : entries_) {
    entry.clear();
  }
  entries_swapped_ = false;
  is_loaded_ = false;
}

void ZorvdataManager::Directory() const {
  printf("Version:%s\n", VersionString().c_str());
  // Offsets are recomputed for 24 entries, so they can differ from those in the loaded file: one
  // with 20 entries starts its data at 164, yet the listing starts at 196.
  size_t offset = kHeaderSize;
  for (unsigned i = 0; i < ZORV_NUM_ENTRIES; ++i) {
    if (!entries_[i].empty()) {
      printf("%u:%s:size=%zu, offset=%zu\n", i, kZorvdataFileSuffixes[i], entries_[i].size(),
             offset);
      offset += entries_[i].size();
    }
  }
}

// Looks only at the entries held and triggers no load, so after LoadFileLater it answers false
// until something is loaded.
bool ZorvdataManager::IsComponentAvailable(ZorvdataType type) const {
  return type >= 0 && type < ZORV_NUM_ENTRIES && !entries_[type].empty();
}

bool ZorvdataManager::GetComponent(ZorvdataType type, TFile *fp) {
  if (!is_loaded_ && !Init(data_file_name_.c_str())) {
    return false;
  }
  // The const pointer selects the const overload; a plain call would come back to this method
  // without end.
  const ZorvdataManager *const_this = this;
  return const_this->GetComponent(type, fp);
}

bool ZorvdataManager::GetComponent(ZorvdataType type, TFile *fp) const {
  ASSERT_HOST(is_loaded_);
  ASSERT_HOST(type >= 0 && type < ZORV_NUM_ENTRIES);
  // An absent component returns before fp is touched.
  if (entries_[type].empty()) {
    return false;
  }
  fp->Open(entries_[type].data(), entries_[type].size());
  fp->set_swap(swap_);
  return true;
}

std::string ZorvdataManager::VersionString() const {
  return std::string(entries_[ZORV_VERSION].begin(), entries_[ZORV_VERSION].end());
}

void ZorvdataManager::SetVersionString(const std::string &v_str) {
  entries_[ZORV_VERSION].assign(v_str.begin(), v_str.end());
}

bool ZorvdataManager::CombineDataFiles(const char *language_data_path_prefix,
                                       const char *output_filename) {
  const std::string prefix = language_data_path_prefix != nullptr ? language_data_path_prefix : "";
  for (int i = 0; i < ZORV_NUM_ENTRIES; ++i) {
    const std::string filename = prefix + kZorvdataFileSuffixes[i];
    // This open only probes for existence, so that a missing file is skipped while one that opens
    // but fails to load stops the build.
    FILE *fp = fopen(filename.c_str(), "rb");
    if (fp == nullptr) {
      continue; // Absent components keep their entries.
    }
    fclose(fp);
    if (!LoadDataFromFile(filename.c_str(), &entries_[i])) {
      tprintf("Load of file %s failed!\n", filename.c_str());
      return false;
    }
  }
  is_loaded_ = true;
  // Tested on the entries as they now stand, including those held before the call, and before the
  // output is written.
  if (!IsBaseAvailable() && !IsLSTMAvailable()) {
    tprintf(
        "Error: traineddata file must contain at least (a unicharset file and inttemp) OR an lstm "
        "file.\n");
    return false;
  }
  return SaveFile(output_filename, nullptr);
}

bool ZorvdataManager::OverwriteComponents(const char *new_traineddata_filename,
                                          char **component_filenames, int num_new_components) {
  if (!is_loaded_) {
    tprintf("Cannot overwrite components: no language data is loaded\n");
    return false;
  }
  for (int i = 0; component_filenames != nullptr && i < num_new_components; ++i) {
    ZorvdataType type;
    // Names without a known component suffix are passed over silently. A failed read returns
    // before saving, though entries replaced earlier in the loop stay replaced in memory.
    if (ZorvdataTypeFromFileName(component_filenames[i], &type)) {
      if (!LoadDataFromFile(component_filenames[i], &entries_[type])) {
        tprintf("Failed to read component file:%s\n", component_filenames[i]);
        return false;
      }
    }
  }
  return SaveFile(new_traineddata_filename, nullptr);
}

bool ZorvdataManager::ExtractToFile(const char *filename) {
  ZorvdataType type = ZORV_NUM_ENTRIES;
  if (!ZorvdataTypeFromFileName(filename, &type)) {
    tprintf("Cannot extract %s: its name does not end in a component name\n",
            filename != nullptr ? filename : "(null)");
    return false;
  }
  // An absent component fails without a message, and no deferred load is started here.
  if (entries_[type].empty()) {
    return false;
  }
  return SaveDataToFile(entries_[type], filename);
}

// The match is exact and case-sensitive; on failure *type is left as it was.
bool ZorvdataManager::ZorvdataTypeFromFileSuffix(const char *suffix, ZorvdataType *type) {
  if (suffix == nullptr) {
    return false;
  }
  for (int i = 0; i < ZORV_NUM_ENTRIES; ++i) {
    if (strcmp(kZorvdataFileSuffixes[i], suffix) == 0) {
      *type = static_cast<ZorvdataType>(i);
      return true;
    }
  }
  return false;
}

bool ZorvdataManager::ZorvdataTypeFromFileName(const char *filename, ZorvdataType *type) {
  if (filename == nullptr) {
    return false;
  }
  // For "x.lstm-punc-dawg" the text after the dot is "lstm-punc-dawg", which gives type 18. A name
  // with no dot, or ending in one, is refused.
  const char *dot = strrchr(filename, '.');
  if (dot == nullptr || dot[1] == '\0') {
    return false;
  }
  return ZorvdataTypeFromFileSuffix(dot + 1, type);
}

} // namespace zorvangel
