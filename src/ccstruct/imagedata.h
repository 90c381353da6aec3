// Line images with their truth text and boxes, kept encoded in memory, and
// the training documents and document caches that hold them.
#ifndef ZORVANGEL_CCSTRUCT_IMAGEDATA_H_
#define ZORVANGEL_CCSTRUCT_IMAGEDATA_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "image.h"
#include "rect.h"
#include "serialis.h"

namespace zorvangel {

// The strategies of DocumentCache for handing out pages.
enum CachingStrategy {
  // Each document is read in turn, as few as possible in memory.
  CACHING_SEQUENTIAL,
  // Pages are taken from every document in turn.
  CACHING_ROUND_ROBIN,
};

class ImageData {
 public:
  ImageData();
  // Takes and frees the image.
  ImageData(bool vertical, Image pix);
  ~ImageData() = default;

  // A new record from an encoded image, its truth text and box-file text;
  // null (with a message) when there is neither a box nor a truth text.
  static ImageData *Build(const char *name, int page_number, const char *lang,
                          const char *image_bytes, int image_size, const char *truth_text,
                          const char *box_text);

  bool Serialize(TFile *fp) const;
  bool DeSerialize(TFile *fp);
  static bool SkipDeSerialize(TFile *fp);

  const std::string &image_file_name() const { return image_file_name_; }
  void set_image_file_name(const std::string &name) { image_file_name_ = name; }
  int page_number() const { return page_number_; }
  void set_page_number(int num) { page_number_ = num; }
  const std::vector<char> &image_bytes() const { return image_bytes_; }
  const std::string &language() const { return language_; }
  void set_language(const std::string &lang) { language_ = lang; }
  const std::string &transcription() const { return transcription_; }
  const std::vector<TBOX> &boxes() const { return boxes_; }
  const std::vector<std::string> &box_texts() const { return box_texts_; }
  const std::string &box_text(int index) const { return box_texts_[index]; }
  bool vertical() const { return vertical_; }

  // Encodes the image (PNG, else PNM) as the record's bytes; frees it.
  void SetPix(Image pix);
  // A newly decoded image, owned by the caller; null without bytes.
  Image GetPix() const;
  // A scaled copy of the image for the network input, owned by the
  // caller, or null. The outputs may be null.
  Image PreScale(int target_height, int max_height, float *scale_factor, int *scaled_width,
                 int *scaled_height, std::vector<TBOX> *boxes) const;

  int MemoryUsed() const { return static_cast<int>(image_bytes_.size()); }

  bool AddBoxes(const char *box_text);
  void AddBoxes(const std::vector<TBOX> &boxes, const std::vector<std::string> &texts,
                const std::vector<int> &box_pages);

 private:
  std::string image_file_name_;
  int32_t page_number_;
  std::vector<char> image_bytes_;
  std::string language_;
  std::string transcription_;
  std::vector<TBOX> boxes_;
  std::vector<std::string> box_texts_;
  bool vertical_;
};

// One training document: pages loaded wholly or from an offset up to a
// memory limit. The pages lock is always taken before the general lock.
class DocumentData {
 public:
  explicit DocumentData(const std::string &name);
  ~DocumentData();
  DocumentData(const DocumentData &) = delete;
  DocumentData &operator=(const DocumentData &) = delete;

  void SetDocument(const char *filename, int64_t max_memory, FileReader reader);
  bool LoadDocument(const char *filename, int start_page, int64_t max_memory, FileReader reader);
  bool SaveDocument(const char *filename, FileWriter writer);
  // Takes ownership of page.
  void AddPageToDocument(ImageData *page);

  std::string name() const {
    std::lock_guard<std::mutex> lock(general_lock_);
    return name_;
  }
  int PageCount() const {
    std::lock_guard<std::mutex> lock(general_lock_);
    return page_count_;
  }
  size_t HeldPages() const { return pages_.size(); }
  int64_t memory_used() const {
    std::lock_guard<std::mutex> lock(general_lock_);
    return memory_used_;
  }
  bool IsLoaded() const { return PageCount() >= 0; }

  // The page of index (taken modulo the page count), loading as needed;
  // null for an empty document. The document keeps the page.
  const ImageData *GetPage(int index);
  bool IsPageAvailable(int index, ImageData **page);
  void LoadPageInBackground(int index);
  bool ReCachePages();
  int64_t UnCache();
  void Shuffle();

 private:
  void ClearPages();

  std::string name_;
  std::vector<ImageData *> pages_;
  int page_offset_;
  int page_count_;
  int64_t memory_used_;
  int64_t memory_limit_;
  FileReader file_reader_;
  std::mutex pages_lock_;
  mutable std::mutex general_lock_;
};

// Several documents handing out pages by a running serial number.
class DocumentCache {
 public:
  explicit DocumentCache(int64_t max_memory);
  ~DocumentCache();
  DocumentCache(const DocumentCache &) = delete;
  DocumentCache &operator=(const DocumentCache &) = delete;

  bool LoadDocuments(const std::vector<std::string> &filenames, CachingStrategy cache_strategy,
                     FileReader reader);
  bool AddToCache(DocumentData *data);
  DocumentData *FindDocument(const std::string &name) const;
  const ImageData *PageOfSerial(int serial) {
    return strategy_ == CACHING_ROUND_ROBIN ? GetPageRoundRobin(serial) : GetPageSequential(serial);
  }
  const ImageData *GetPageRoundRobin(int serial);
  const ImageData *GetPageSequential(int serial);
  int TotalPages();
  int CountNeighbourDocs(int index, int dir);

  const std::vector<DocumentData *> &documents() const { return documents_; }

 private:
  std::vector<DocumentData *> documents_;
  CachingStrategy strategy_ = CACHING_SEQUENTIAL;
  int num_pages_per_doc_ = 0;
  int64_t memory_limit_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_IMAGEDATA_H_
