// TFile: the in-memory buffer through which every binary model is read and
// written, and the whole-file helpers LoadDataFromFile / SaveDataToFile.
//
// Stored form: numbers in the machine's byte order (reversed on read when the
// swap flag says the data came from the other byte order), strings and arrays
// as a uint32 count followed by the elements.
#ifndef ZORVANGEL_CCUTIL_SERIALIS_H_
#define ZORVANGEL_CCUTIL_SERIALIS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace zorvangel {

// Reads a whole file into a byte vector; true on success.
using FileReader = bool (*)(const char *filename, std::vector<char> *data);
// Writes a byte vector to a file; true on success.
using FileWriter = bool (*)(const std::vector<char> &data, const char *filename);

// Default FileReader: the whole file, which must hold 1 to INT_MAX - 1 bytes.
bool LoadDataFromFile(const char *filename, std::vector<char> *data);
// Default FileWriter: creates or truncates the file and writes every byte.
bool SaveDataToFile(const std::vector<char> &data, const char *filename);

// Largest element count, string length or byte count a reader accepts.
constexpr uint32_t kMaxSerializedCount = 50000000;

// Reverses the bytes of each of count items of size bytes, in place: the
// change between the two byte orders.
void ReverseItems(char *data, size_t size, size_t count);

class TFile {
 public:
  TFile() = default;
  ~TFile();
  TFile(const TFile &) = delete;
  TFile &operator=(const TFile &) = delete;

  // Read-openings. Each resets the position and clears the writing and swap
  // flags; the buffer is always one of this TFile's own.
  bool Open(const char *filename, FileReader reader);
  bool Open(const char *data, size_t size);
  // From the stream's current position to end_offset, or to the end of the
  // stream when end_offset is negative.
  bool Open(FILE *fp, int64_t end_offset);

  void set_swap(bool value) { swap_ = value; }
  // True when the numbers read are of the other byte order and turned.
  bool swap() const { return swap_; }

  // Plain numbers (integers of 8 to 64 bits, float, double). A stored bool is
  // one byte, read as true when it is not 0.
  template <typename T>
  std::enable_if_t<std::is_arithmetic_v<T>, bool> DeSerialize(T *data, size_t count = 1) {
    if constexpr (std::is_same_v<T, bool>) {
      for (size_t i = 0; i < count; ++i) {
        uint8_t byte;
        if (FRead(&byte, 1, 1) != 1) {
          return false;
        }
        data[i] = byte != 0;
      }
      return true;
    } else {
      return FReadEndian(data, sizeof(T), count) == count;
    }
  }
  bool DeSerialize(std::string &data);
  bool DeSerialize(std::vector<char> &data);
  // Numbers, strings, classes with DeSerialize(TFile*), or pointers to such
  // classes (each element created new; the vector then owns nothing by itself).
  template <typename T>
  bool DeSerialize(std::vector<T> &data);

  // Reads a uint32 size; a value above a quarter of the buffer means the data
  // is of the other byte order, so the swap flag is toggled and the value
  // reversed. A value above the stored-count limit even so fails the read
  // with a message and leaves the flag as it was.
  bool DeSerializeSize(int32_t *data);
  // Reads a uint32 count and skips count * size bytes (never past the end).
  bool DeSerializeSkip(size_t size = 1);
  // Skips count bytes (never past the end).
  bool Skip(size_t count);

  template <typename T>
  std::enable_if_t<std::is_arithmetic_v<T>, bool> Serialize(const T *data, size_t count = 1) {
    return FWrite(data, sizeof(T), count) == count;
  }
  bool Serialize(const std::string &data);
  bool Serialize(const std::vector<char> &data);
  template <typename T>
  bool Serialize(const std::vector<T> &data);

  // Copies the next line, with its line feed, of at most buffer_size - 1
  // bytes and terminates it; null when no byte was left.
  char *FGets(char *buffer, int buffer_size);
  // Reads up to count items of the given size (a null buffer skips them),
  // reversing the bytes of each when the swap flag is set. Returns the number
  // of whole items read.
  size_t FReadEndian(void *buffer, size_t size, size_t count);
  // As FReadEndian without byte reversal; a last partial item is consumed too.
  size_t FRead(void *buffer, size_t size, size_t count);
  TFile *Rewind();
  // Bytes left to read; 0 without a buffer or past the end. Readers check a
  // stored count against it before they allocate for it.
  uint64_t Remaining() const;

  // Writes into the given vector (kept by the caller), or into an owned
  // buffer when it is null. Empties the buffer.
  void OpenWrite(std::vector<char> *data);
  // Saves the written bytes with the writer, or SaveDataToFile when null.
  bool CloseWrite(const char *filename, FileWriter writer);
  size_t FWrite(const void *buffer, size_t size, size_t count);

 private:
  // Moves the read position forward, stopping at the end of the data, so
  // that no later read can reach outside the buffer.
  void Advance(uint64_t bytes);
  // Checks a stored count against the limit and the bytes that remain for
  // count items of at least min_item_size bytes; prints why when it fails.
  bool CountFits(uint32_t count, size_t min_item_size) const;
  void EnsureOwnedBuffer();
  // The stored forms of strings and of vectors of numbers: a uint32 count,
  // then the numbers back to back.
  template <typename Numbers>
  bool DeSerializeNumbers(Numbers &data);
  // Reads the stored count of a string or vector; a count of 0 empties it.
  // False when no count is there.
  template <typename Container>
  bool DeSerializeCount(Container &data, uint32_t *size) {
    if (!DeSerialize(size)) {
      return false;
    }
    if (*size == 0) {
      data.clear();
    }
    return true;
  }
  template <typename Numbers>
  bool SerializeNumbers(const Numbers &data);

  // Either this file's own buffer (data_is_owned_) or the caller's, which
  // outlives it.
  std::vector<char> *data_ = nullptr;
  // 64 bits and never beyond the data's size, so that a large skip cannot
  // wrap back into the data.
  uint64_t offset_ = 0;
  bool data_is_owned_ = false;
  bool is_writing_ = false;
  bool swap_ = false;
};

template <typename Numbers>
bool TFile::DeSerializeNumbers(Numbers &data) {
  using T = typename Numbers::value_type;
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>,
                "only numbers are stored back to back");
  uint32_t size;
  if (!DeSerializeCount(data, &size)) {
    return false;
  }
  if (size == 0) {
    return true;
  }
  if (!CountFits(size, sizeof(T))) {
    return false;
  }
  data.resize(size);
  return DeSerialize(&data[0], size);
}

template <typename Numbers>
bool TFile::SerializeNumbers(const Numbers &data) {
  if (data.size() > UINT32_MAX) {
    return false;
  }
  auto size = static_cast<uint32_t>(data.size());
  return Serialize(&size) && (size == 0 || Serialize(&data[0], size));
}

template <typename T>
bool TFile::DeSerialize(std::vector<T> &data) {
  if constexpr (std::is_arithmetic_v<T>) {
    return DeSerializeNumbers(data);
  } else {
    uint32_t size;
    if (!DeSerializeCount(data, &size)) {
      return false;
    }
    if (size == 0) {
      return true;
    }
    // A stored string takes at least its 4-byte length; the stored size of
    // other elements is theirs to know.
    if (!CountFits(size, std::is_same_v<T, std::string> ? sizeof(uint32_t) : 0)) {
      return false;
    }
    // Elements are appended as they are read, so that memory follows the
    // data actually there, not the stored count.
    data.clear();
    for (uint32_t i = 0; i < size; ++i) {
      if constexpr (std::is_same_v<T, std::string>) {
        data.emplace_back();
        if (!DeSerialize(data.back())) {
          return false;
        }
      } else if constexpr (std::is_pointer_v<T>) {
        auto *item = new std::remove_pointer_t<T>;
        if (!item->DeSerialize(this)) {
          delete item;
          return false;
        }
        data.push_back(item);
      } else {
        data.emplace_back();
        if (!data.back().DeSerialize(this)) {
          return false;
        }
      }
    }
    return true;
  }
}

template <typename T>
bool TFile::Serialize(const std::vector<T> &data) {
  if constexpr (std::is_arithmetic_v<T>) {
    return SerializeNumbers(data);
  } else {
    if (data.size() > UINT32_MAX) {
      return false;
    }
    auto size = static_cast<uint32_t>(data.size());
    if (!Serialize(&size)) {
      return false;
    }
    for (const auto &item : data) {
      bool written;
      if constexpr (std::is_same_v<T, std::string>) {
        written = Serialize(item);
      } else if constexpr (std::is_pointer_v<T>) {
        written = item->Serialize(this);
      } else {
        written = item.Serialize(this);
      }
      if (!written) {
        return false;
      }
    }
    return true;
  }
}

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_SERIALIS_H_
