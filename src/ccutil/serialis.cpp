/*
 * Serializes through a memory buffer: the Open calls fill it from a file, an open stream or a byte
 * array, and reads then move offset_ through it. FRead is the bounded copy, and FReadEndian adds
 * byte reversal when swap_ is set. For output, OpenWrite must come first, FWrite appends, and
 * CloseWrite hands the whole buffer to a file or a writer callback. Asserts on is_writing_ keep
 * the two modes apart, and data_is_owned_ records whether the buffer is deleted here or belongs to
 * the caller.
 */
#include "serialis.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// 64-bit file positions on every platform.
int64_t Tell64(FILE *fp) {
#ifdef _WIN32
  return _ftelli64(fp);
#else
  return ftello(fp);
#endif
}

int Seek64(FILE *fp, int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(fp, offset, whence);
#else
  return fseeko(fp, static_cast<off_t>(offset), whence);
#endif
}

} // namespace

// Reverses the bytes within each item and leaves the order of items alone: with size 2, the bytes
// 1 2 3 4 become 2 1 4 3.
void ReverseItems(char *data, size_t size, size_t count) {
  for (size_t i = 0; i < count; ++i, data += size) {
    std::reverse(data, data + size);
  }
}

bool LoadDataFromFile(const char *filename, std::vector<char> *data) {
  if (filename == nullptr || data == nullptr) {
    return false;
  }
  FILE *fp = fopen(filename, "rb");
  if (fp == nullptr) {
    return false;
  }
  bool result = false;
  if (Seek64(fp, 0, SEEK_END) == 0) {
    int64_t size = Tell64(fp);
    // The size test also catches a failed Tell64, which gives -1. An empty file counts as a
    // failure, as does one of INT_MAX bytes or more.
    if (Seek64(fp, 0, SEEK_SET) == 0 && size > 0 && size < INT_MAX) {
      // One spare byte lets text readers terminate the data in place.
      data->reserve(static_cast<size_t>(size) + 1);
      data->resize(static_cast<size_t>(size));
      result = fread(data->data(), 1, data->size(), fp) == data->size();
    }
  }
  fclose(fp);
  return result;
}

bool SaveDataToFile(const std::vector<char> &data, const char *filename) {
  if (filename == nullptr) {
    return false;
  }
  FILE *fp = fopen(filename, "wb");
  if (fp == nullptr) {
    return false;
  }
  // An empty vector skips fwrite, as its data() may be null, and still leaves an empty file
  // behind.
  bool result = data.empty() || fwrite(data.data(), 1, data.size(), fp) == data.size();
  // Buffered bytes may reach the disk only at fclose, so a full disk can first show up here.
  if (fclose(fp) != 0) {
    result = false;
  }
  return result;
}

TFile::~TFile() {
  if (data_is_owned_) {
    delete data_;
  }
}

// A borrowed buffer is let go without deletion, since the caller still owns it. A buffer already
// owned keeps its contents, so callers clear or overwrite it themselves.
void TFile::EnsureOwnedBuffer() {
  if (!data_is_owned_) {
    data_ = new std::vector<char>;
    data_is_owned_ = true;
  }
}

bool TFile::Open(const char *filename, FileReader reader) {
  EnsureOwnedBuffer();
  data_->clear();
  offset_ = 0;
  is_writing_ = false;
  swap_ = false;
  if (reader == nullptr) {
    return LoadDataFromFile(filename, data_);
  }
  return (*reader)(filename, data_);
}

// Copies the bytes, so the caller may release its array afterwards. Size 0 is accepted and gives
// an empty buffer.
bool TFile::Open(const char *data, size_t size) {
  ASSERT_HOST(data != nullptr || size == 0);
  EnsureOwnedBuffer();
  offset_ = 0;
  is_writing_ = false;
  swap_ = false;
  if (size > 0) {
    data_->assign(data, data + size);
  } else {
    data_->clear();
  }
  return true;
}

// Loads the bytes from the current position up to end_offset, or to the stream's end when that is
// negative: position 100 and end_offset 300 give 200 bytes. The stream must be seekable. A failure
// before the buffer is touched leaves this object as it was.
bool TFile::Open(FILE *fp, int64_t end_offset) {
  int64_t current_pos = Tell64(fp);
  if (current_pos < 0) {
    return false;
  }
  // The stream's end bounds what can be read: an end offset beyond it fails
  // here rather than sizing the buffer for bytes that are not there.
  if (Seek64(fp, 0, SEEK_END) != 0) {
    return false;
  }
  int64_t stream_end = Tell64(fp);
  if (stream_end < 0 || Seek64(fp, current_pos, SEEK_SET) != 0) {
    return false;
  }
  if (end_offset < 0) {
    end_offset = stream_end;
  }
  if (end_offset < current_pos || end_offset > stream_end) {
    return false;
  }
  auto size = static_cast<uint64_t>(end_offset - current_pos);
  // Matters where size_t has 32 bits, as the cast below would otherwise cut the size short.
  if (size > SIZE_MAX) {
    return false;
  }
  EnsureOwnedBuffer();
  offset_ = 0;
  is_writing_ = false;
  swap_ = false;
  data_->resize(static_cast<size_t>(size));
  return fread(data_->data(), 1, data_->size(), fp) == data_->size();
}

// Answers 0 when there is no buffer or offset_ is at or past its end, so the unsigned subtraction
// cannot wrap.
uint64_t TFile::Remaining() const {
  if (data_ == nullptr || offset_ >= data_->size()) {
    return 0;
  }
  return data_->size() - offset_;
}

void TFile::Advance(uint64_t bytes) {
  offset_ += std::min(bytes, Remaining());
}

// Lets a caller refuse a damaged count before sizing memory by it. A count of 1000 with 4-byte
// items needs 4000 bytes and fails if 3999 remain.
bool TFile::CountFits(uint32_t count, size_t min_item_size) const {
  if (count > kMaxSerializedCount) {
    tprintf("Serialized count %u exceeds the limit of %u\n", count, kMaxSerializedCount);
    return false;
  }
  uint64_t needed = static_cast<uint64_t>(count) * min_item_size;
  if (needed > Remaining()) {
    tprintf("Serialized count %u needs %llu bytes but only %llu remain\n", count,
            static_cast<unsigned long long>(needed), static_cast<unsigned long long>(Remaining()));
    return false;
  }
  return true;
}

bool TFile::DeSerialize(std::string &data) {
  return DeSerializeNumbers(data);
}

bool TFile::DeSerialize(std::vector<char> &data) {
  return DeSerializeNumbers(data);
}

bool TFile::DeSerializeSize(int32_t *data) {
  uint32_t size;
  if (FReadEndian(&size, sizeof(size), 1) != 1) {
    return false;
  }
  bool swapped = false;
  // In a 100-byte buffer the limit is 25. A count of 3 in the other byte order reads as 50331648,
  // is reversed to 3, and later FReadEndian calls then swap as well.
  if (size > data_->size() / 4) {
    // Too large to be a count of this buffer: the data is of the other byte
    // order.
    ReverseItems(reinterpret_cast<char *>(&size), sizeof(size), 1);
    swapped = true;
  }
  // A count too large in both byte orders is damage, not a byte order.
  if (size > kMaxSerializedCount) {
    tprintf("Serialized size %u exceeds the limit of %u\n", size, kMaxSerializedCount);
    return false;
  }
  // Toggled rather than set, because size was read under the current swap_, and done only once the
  // count is accepted, so a refused one leaves the byte order alone.
  if (swapped) {
    swap_ = !swap_;
  }
  *data = static_cast<int32_t>(size);
  return true;
}

// Skips a counted array without reading its items: count 5 and size 4 move 20 bytes on. Advance
// stops at the end of the data, so true says only that the count was read.
bool TFile::DeSerializeSkip(size_t size) {
  uint32_t count;
  if (!DeSerialize(&count)) {
    return false;
  }
  // The product fits in 64 bits for any item size below 2^32; larger item
  // sizes saturate, which ends at the end of the data all the same.
  uint64_t bytes = size > UINT32_MAX ? UINT64_MAX : static_cast<uint64_t>(count) * size;
  Advance(bytes);
  return true;
}

bool TFile::Skip(size_t count) {
  Advance(count);
  return true;
}

bool TFile::Serialize(const std::string &data) {
  return SerializeNumbers(data);
}

bool TFile::Serialize(const std::vector<char> &data) {
  return SerializeNumbers(data);
}

// Reads a line and keeps its newline. With buffer_size 4, "abcdef" comes back as "abc" and then
// "def". Null means that no byte was stored, as at the end of the data.
char *TFile::FGets(char *buffer, int buffer_size) {
  ASSERT_HOST(!is_writing_);
  if (buffer_size <= 0) {
    return nullptr;
  }
  int size = 0;
  while (size + 1 < buffer_size && Remaining() > 0) {
    char ch = (*data_)[offset_++];
    buffer[size++] = ch;
    if (ch == '\n') {
      break;
    }
  }
  buffer[size] = '\0';
  return size > 0 ? buffer : nullptr;
}

size_t TFile::FReadEndian(void *buffer, size_t size, size_t count) {
  size_t num_read = FRead(buffer, size, count);
  // Only the num_read whole items are reversed; the bytes of a partial item at the end stay as
  // they were read.
  if (swap_ && size > 1 && buffer != nullptr) {
    ReverseItems(static_cast<char *>(buffer), size, num_read);
  }
  return num_read;
}

size_t TFile::FRead(void *buffer, size_t size, size_t count) {
  ASSERT_HOST(!is_writing_);
  ASSERT_HOST(size > 0);
  uint64_t remaining = Remaining();
  uint64_t required = remaining;
  // Dividing first avoids a wrapped product; a request too large for size_t simply takes all that
  // remains.
  if (count <= SIZE_MAX / size) {
    required = std::min<uint64_t>(static_cast<uint64_t>(size) * count, remaining);
  }
  if (required > 0 && buffer != nullptr) {
    memcpy(buffer, data_->data() + offset_, static_cast<size_t>(required));
  }
  offset_ += required;
  // Counts whole items, though a partial one is copied and consumed too: with 10 bytes left, 3
  // items of 4 bytes return 2 and leave offset_ at the end.
  return static_cast<size_t>(required / size);
}

// Keeps swap_, so a byte order already detected still applies on the second pass.
TFile *TFile::Rewind() {
  ASSERT_HOST(!is_writing_);
  offset_ = 0;
  return this;
}

// A vector passed in is emptied and written to directly; it stays the caller's and must outlive
// its use here. With null, an owned buffer collects the output.
void TFile::OpenWrite(std::vector<char> *data) {
  offset_ = 0;
  if (data != nullptr) {
    if (data_is_owned_) {
      delete data_;
    }
    data_ = data;
    data_is_owned_ = false;
  } else {
    EnsureOwnedBuffer();
  }
  is_writing_ = true;
  swap_ = false;
  data_->clear();
}

bool TFile::CloseWrite(const char *filename, FileWriter writer) {
  ASSERT_HOST(is_writing_);
  if (writer == nullptr) {
    return SaveDataToFile(*data_, filename);
  }
  return (*writer)(*data_, filename);
}

size_t TFile::FWrite(const void *buffer, size_t size, size_t count) {
  ASSERT_HOST(is_writing_);
  ASSERT_HOST(size > 0);
  // Keeps size * count from wrapping, which would append too few bytes while still reporting count
  // items.
  ASSERT_HOST(SIZE_MAX / size > count);
  size_t total = size * count;
  if (total > 0) {
    const char *data = static_cast<const char *>(buffer);
    data_->insert(data_->end(), data, data + total);
  }
  return count;
}

} // namespace zorvangel
