#include "imagedata.h"

#include <allheaders.h>

#include <cmath>
#include <thread>

#include "errcode.h"
#include "helpers.h"
#include "tprintf.h"

#if __has_include("boxread.h")
#  include "boxread.h"
#  define ZORV_HAVE_BOXREAD 1
#endif

namespace zorvangel {

ImageData::ImageData() : page_number_(-1), vertical_text_(false) {}

ImageData::ImageData(bool vertical, Image pix) : page_number_(0), vertical_text_(vertical) {
  SetPix(pix);
}

ImageData *ImageData::Build(const char *name, int page_number, const char *lang,
                            const char *imagedata, int imagedatasize, const char *truth_text,
                            const char *box_text) {
  auto *image_data = new ImageData();
  image_data->imagefilename_ = name;
  image_data->page_number_ = page_number;
  image_data->language_ = lang;
  if (imagedata != nullptr && imagedatasize > 0) {
    image_data->image_data_.assign(imagedata, imagedata + imagedatasize);
  }
  if (!image_data->AddBoxes(box_text)) {
    if (truth_text == nullptr || truth_text[0] == '\0') {
      tprintf("Error: No text corresponding to page %d from image %s!\n", page_number, name);
      delete image_data;
      return nullptr;
    }
    image_data->transcription_ = truth_text;
    image_data->box_texts_.emplace_back(truth_text);
  } else if (truth_text != nullptr && truth_text[0] != '\0' &&
             image_data->transcription_ != truth_text) {
    image_data->transcription_ = truth_text;
  }
  return image_data;
}

bool ImageData::Serialize(TFile *fp) const {
  if (!fp->Serialize(imagefilename_) || !fp->Serialize(&page_number_) ||
      !fp->Serialize(image_data_) || !fp->Serialize(language_) ||
      !fp->Serialize(transcription_)) {
    return false;
  }
  uint32_t count = static_cast<uint32_t>(boxes_.size());
  if (!fp->Serialize(&count)) {
    return false;
  }
  for (const TBOX &box : boxes_) {
    if (!box.Serialize(fp)) {
      return false;
    }
  }
  count = static_cast<uint32_t>(box_texts_.size());
  if (!fp->Serialize(&count)) {
    return false;
  }
  for (const std::string &text : box_texts_) {
    if (!fp->Serialize(text)) {
      return false;
    }
  }
  int8_t vertical = vertical_text_;
  return fp->Serialize(&vertical);
}

bool ImageData::DeSerialize(TFile *fp) {
  if (!fp->DeSerialize(imagefilename_) || !fp->DeSerialize(&page_number_) ||
      !fp->DeSerialize(image_data_) || !fp->DeSerialize(language_) ||
      !fp->DeSerialize(transcription_)) {
    return false;
  }
  uint32_t count;
  if (!fp->DeSerialize(&count)) {
    return false;
  }
  // Eight bytes per box: a count the data cannot hold is refused.
  if (count > kMaxSerializedCount || static_cast<uint64_t>(count) * 8 > fp->Remaining()) {
    tprintf("Image record of %s has %u boxes, more than its data\n", imagefilename_.c_str(), count);
    return false;
  }
  boxes_.clear();
  boxes_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TBOX box;
    if (!box.DeSerialize(fp)) {
      return false;
    }
    boxes_.push_back(box);
  }
  if (!fp->DeSerialize(&count)) {
    return false;
  }
  if (count > kMaxSerializedCount || static_cast<uint64_t>(count) * 4 > fp->Remaining()) {
    tprintf("Image record of %s has %u box texts, more than its data\n", imagefilename_.c_str(),
            count);
    return false;
  }
  box_texts_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    std::string text;
    if (!fp->DeSerialize(text)) {
      return false;
    }
    box_texts_.push_back(std::move(text));
  }
  int8_t vertical = 0;
  if (!fp->DeSerialize(&vertical)) {
    return false;
  }
  vertical_text_ = vertical != 0;
  return true;
}

bool ImageData::SkipDeSerialize(TFile *fp) {
  if (!fp->DeSerializeSkip() || !fp->Skip(sizeof(int32_t)) || !fp->DeSerializeSkip() ||
      !fp->DeSerializeSkip() || !fp->DeSerializeSkip() || !fp->DeSerializeSkip(8)) {
    return false;
  }
  uint32_t count;
  if (!fp->DeSerialize(&count)) {
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!fp->DeSerializeSkip()) {
      return false;
    }
  }
  return fp->Skip(1);
}

void ImageData::SetPix(Image pix) {
  l_uint8 *data = nullptr;
  size_t size = 0;
  if (pix != nullptr) {
    l_int32 failed = pixWriteMem(&data, &size, pix, IFF_PNG);
    if (failed) {
      lept_free(data);
      data = nullptr;
      size = 0;
      failed = pixWriteMem(&data, &size, pix, IFF_PNM);
    }
    if (failed) {
      lept_free(data);
      data = nullptr;
      size = 0;
    }
  }
  image_data_.assign(reinterpret_cast<char *>(data), reinterpret_cast<char *>(data) + size);
  lept_free(data);
  pix.destroy();
}

Image ImageData::GetPix() const {
  if (image_data_.empty()) {
    return nullptr;
  }
  return pixReadMem(reinterpret_cast<const l_uint8 *>(image_data_.data()), image_data_.size());
}

Image ImageData::PreScale(int target_height, int max_height, float *scale_factor,
                          int *scaled_width, int *scaled_height, std::vector<TBOX> *boxes) const {
  Image src_pix = GetPix();
  if (src_pix == nullptr) {
    // No image, or bytes that do not decode (a damaged document).
    tprintf("Cannot decode the image of page %d of %s\n", page_number_, imagefilename_.c_str());
    return nullptr;
  }
  int input_width = pixGetWidth(src_pix);
  int input_height = pixGetHeight(src_pix);
  if (target_height == 0) {
    target_height = std::min(input_height, max_height);
  }
  float im_factor = static_cast<float>(target_height) / input_height;
  if (scaled_width != nullptr) {
    float w = input_width * im_factor;
    *scaled_width = static_cast<int>(w >= 0 ? std::trunc(w + 0.5f) : -std::trunc(0.5f - w));
  }
  if (scaled_height != nullptr) {
    *scaled_height = target_height;
  }
  Image pix = pixScale(src_pix, im_factor, im_factor);
  if (pix == nullptr) {
    tprintf("Scaling pix of size %d, %d by factor %g made null pix!!\n", input_width,
            input_height, im_factor);
    src_pix.destroy();
    return nullptr;
  }
  if (scaled_width != nullptr) {
    *scaled_width = pixGetWidth(pix);
  }
  if (scaled_height != nullptr) {
    *scaled_height = pixGetHeight(pix);
  }
  src_pix.destroy();
  if (boxes != nullptr) {
    boxes->clear();
    for (const TBOX &box : boxes_) {
      boxes->push_back(TBOX(static_cast<int16_t>(std::floor(box.left() * im_factor)),
                            static_cast<int16_t>(std::floor(box.bottom() * im_factor)),
                            static_cast<int16_t>(std::ceil(box.right() * im_factor)),
                            static_cast<int16_t>(std::ceil(box.top() * im_factor))));
    }
    if (boxes_.empty()) {
      boxes->push_back(TBOX(0, 0, static_cast<int16_t>(input_width * im_factor),
                            static_cast<int16_t>(target_height)));
    }
  }
  if (scale_factor != nullptr) {
    *scale_factor = im_factor;
  }
  return pix;
}

bool ImageData::AddBoxes(const char *box_text) {
  if (box_text == nullptr || box_text[0] == '\0') {
    return false;
  }
  std::vector<TBOX> boxes;
  std::vector<std::string> texts;
  std::vector<int> box_pages;
#ifdef ZORV_HAVE_BOXREAD
  if (ReadMemBoxes(page_number_, false, box_text, true, &boxes, &texts, nullptr, &box_pages)) {
    AddBoxes(boxes, texts, box_pages);
    return true;
  }
#endif
  tprintf("Error: No boxes for page %d from image %s!\n", page_number_, imagefilename_.c_str());
  return false;
}

void ImageData::AddBoxes(const std::vector<TBOX> &boxes, const std::vector<std::string> &texts,
                         const std::vector<int> &box_pages) {
  for (size_t i = 0; i < box_pages.size() && i < boxes.size() && i < texts.size(); ++i) {
    if (page_number_ >= 0 && box_pages[i] != page_number_) {
      continue;
    }
    transcription_ += texts[i];
    boxes_.push_back(boxes[i]);
    box_texts_.push_back(texts[i]);
  }
}

DocumentData::DocumentData(const std::string &name)
    : document_name_(name),
      pages_offset_(-1),
      total_pages_(-1),
      memory_used_(0),
      max_memory_(0),
      reader_(nullptr) {}

DocumentData::~DocumentData() {
  std::lock_guard<std::mutex> pages_lock(pages_mutex_);
  std::lock_guard<std::mutex> lock(general_mutex_);
  for (ImageData *page : pages_) {
    delete page;
  }
}

void DocumentData::ClearPages() {
  for (ImageData *page : pages_) {
    delete page;
  }
  pages_.clear();
}

void DocumentData::SetDocument(const char *filename, int64_t max_memory, FileReader reader) {
  std::lock_guard<std::mutex> pages_lock(pages_mutex_);
  std::lock_guard<std::mutex> lock(general_mutex_);
  document_name_ = filename;
  pages_offset_ = -1;
  max_memory_ = max_memory;
  reader_ = reader;
}

bool DocumentData::LoadDocument(const char *filename, int start_page, int64_t max_memory,
                                FileReader reader) {
  SetDocument(filename, max_memory, reader);
  pages_offset_ = start_page;
  return ReCachePages();
}

bool DocumentData::SaveDocument(const char *filename, FileWriter writer) {
  std::lock_guard<std::mutex> lock(pages_mutex_);
  TFile fp;
  fp.OpenWrite(nullptr);
  int32_t count = static_cast<int32_t>(pages_.size());
  bool ok = fp.Serialize(&count);
  for (size_t i = 0; ok && i < pages_.size(); ++i) {
    int8_t present = pages_[i] != nullptr;
    ok = fp.Serialize(&present) && (pages_[i] == nullptr || pages_[i]->Serialize(&fp));
  }
  if (!ok || !fp.CloseWrite(filename, writer)) {
    tprintf("Serialize failed: %s\n", filename);
    return false;
  }
  return true;
}

void DocumentData::AddPageToDocument(ImageData *page) {
  std::lock_guard<std::mutex> lock(pages_mutex_);
  pages_.push_back(page);
  std::lock_guard<std::mutex> general(general_mutex_);
  memory_used_ += page->MemoryUsed();
}

const ImageData *DocumentData::GetPage(int index) {
  ImageData *page = nullptr;
  while (!IsPageAvailable(index, &page)) {
    int offset;
    {
      std::lock_guard<std::mutex> lock(pages_mutex_);
      offset = pages_offset_;
    }
    if (offset != index) {
      LoadPageInBackground(index);
    }
    std::this_thread::yield();
  }
  return page;
}

bool DocumentData::IsPageAvailable(int index, ImageData **page) {
  std::lock_guard<std::mutex> lock(pages_mutex_);
  int num_pages = NumPages();
  if (num_pages == 0 || index < 0) {
    *page = nullptr;
    return true;
  }
  if (num_pages > 0) {
    index = ((index % num_pages) + num_pages) % num_pages;
    if (pages_offset_ <= index && index < pages_offset_ + static_cast<int>(pages_.size())) {
      *page = pages_[index - pages_offset_];
      return true;
    }
  }
  return false;
}

void DocumentData::LoadPageInBackground(int index) {
  ImageData *page = nullptr;
  if (IsPageAvailable(index, &page)) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(pages_mutex_);
    if (pages_offset_ == index) {
      return;
    }
    pages_offset_ = index;
    ClearPages();
  }
  ReCachePages();
}

bool DocumentData::ReCachePages() {
  std::lock_guard<std::mutex> lock(pages_mutex_);
  {
    std::lock_guard<std::mutex> general(general_mutex_);
    total_pages_ = 0;
    memory_used_ = 0;
  }
  ClearPages();
  std::string name = document_name();
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
    std::string gt_name = name.substr(0, name.size() - 3) + "gt.txt";
    std::string line;
    if (FILE *fp = fopen(gt_name.c_str(), "rb")) {
      int ch;
      while ((ch = fgetc(fp)) != EOF && ch != '\n') {
        line += static_cast<char>(ch);
      }
      fclose(fp);
    }
    ImageData *image_data = ImageData::Build(name.c_str(), 0, "", nullptr, 0, line.c_str(), nullptr);
    if (image_data == nullptr) {
      return false;
    }
    Image pix = pixRead(name.c_str());
    if (pix == nullptr) {
      // Held without an image it would fail later, far from here.
      tprintf("Cannot read image %s\n", name.c_str());
      delete image_data;
      return false;
    }
    image_data->SetPix(pix);
    pages_.push_back(image_data);
    pages_offset_ = 0;
    std::lock_guard<std::mutex> general(general_mutex_);
    total_pages_ = 1;
    memory_used_ += image_data->MemoryUsed();
    return true;
  }
  TFile fp;
  int32_t loaded_pages = 0;
  if (!fp.Open(name.c_str(), reader_) || !fp.DeSerializeSize(&loaded_pages) || loaded_pages <= 0) {
    tprintf("Deserialize header failed: %s\n", name.c_str());
    return false;
  }
  pages_offset_ %= loaded_pages;
  int page = 0;
  for (; page < loaded_pages; ++page) {
    int8_t non_null;
    if (!fp.DeSerialize(&non_null)) {
      break;
    }
    int64_t used;
    {
      std::lock_guard<std::mutex> general(general_mutex_);
      used = memory_used_;
    }
    if (page < pages_offset_ || (max_memory_ > 0 && used > max_memory_)) {
      if (non_null && !ImageData::SkipDeSerialize(&fp)) {
        break;
      }
      continue;
    }
    ImageData *image_data = nullptr;
    if (non_null) {
      image_data = new ImageData();
      if (!image_data->DeSerialize(&fp)) {
        delete image_data;
        break;
      }
      if (image_data->imagefilename().empty()) {
        image_data->set_imagefilename(name);
        image_data->set_page_number(page);
      }
    }
    pages_.push_back(image_data);
    std::lock_guard<std::mutex> general(general_mutex_);
    if (image_data != nullptr) {
      memory_used_ += image_data->MemoryUsed();
    }
  }
  if (page < loaded_pages) {
    tprintf("Deserialize failed: %s read %d/%d lines\n", name.c_str(), page, loaded_pages);
    ClearPages();
    // Treated as empty: its pages can never be held, and a caller waiting
    // for one would wait for ever.
    std::lock_guard<std::mutex> general(general_mutex_);
    total_pages_ = 0;
    memory_used_ = 0;
    return false;
  }
  if (loaded_pages > 1) {
    zorverr << "Loaded " << pages_.size() << "/" << loaded_pages << " lines (" << pages_offset_ + 1
            << "-" << pages_offset_ + static_cast<int>(pages_.size()) << ") of document " << name
            << "\n";
  }
  std::lock_guard<std::mutex> general(general_mutex_);
  total_pages_ = loaded_pages;
  return !pages_.empty();
}

int64_t DocumentData::UnCache() {
  std::lock_guard<std::mutex> lock(pages_mutex_);
  int64_t memory_saved = memory_used();
  ClearPages();
  pages_offset_ = -1;
  std::string name;
  {
    std::lock_guard<std::mutex> general(general_mutex_);
    total_pages_ = -1;
    memory_used_ = 0;
    name = document_name_;
  }
  tprintf("Unloaded document %s, saving %lld memory\n", name.c_str(),
          static_cast<long long>(memory_saved));
  return memory_saved;
}

void DocumentData::Shuffle() {
  TRand random;
  random.set_seed(document_name_);
  int num_pages = static_cast<int>(pages_.size());
  for (int i = 0; i < num_pages; ++i) {
    int src = random.IntRand() % num_pages;
    int dest = random.IntRand() % num_pages;
    std::swap(pages_[src], pages_[dest]);
  }
}

DocumentCache::DocumentCache(int64_t max_memory) : max_memory_(max_memory) {}

DocumentCache::~DocumentCache() {
  for (DocumentData *document : documents_) {
    delete document;
  }
}

bool DocumentCache::LoadDocuments(const std::vector<std::string> &filenames,
                                  CachingStrategy cache_strategy, FileReader reader) {
  cache_strategy_ = cache_strategy;
  int64_t fair_share_memory = 0;
  if (cache_strategy_ == CS_ROUND_ROBIN && !filenames.empty()) {
    fair_share_memory = max_memory_ / static_cast<int64_t>(filenames.size());
  }
  for (const std::string &filename : filenames) {
    auto *document = new DocumentData(filename);
    document->SetDocument(filename.c_str(), fair_share_memory, reader);
    AddToCache(document);
  }
  if (!documents_.empty()) {
    if (GetPageBySerial(0) != nullptr) {
      return true;
    }
    tprintf("Load of page 0 failed!\n");
  }
  return false;
}

bool DocumentCache::AddToCache(DocumentData *data) {
  documents_.push_back(data);
  return true;
}

DocumentData *DocumentCache::FindDocument(const std::string &document_name) const {
  for (DocumentData *document : documents_) {
    if (document->document_name() == document_name) {
      return document;
    }
  }
  return nullptr;
}

int DocumentCache::TotalPages() {
  if (cache_strategy_ == CS_SEQUENTIAL) {
    if (num_pages_per_doc_ == 0) {
      GetPageSequential(0);
    }
    return num_pages_per_doc_ * static_cast<int>(documents_.size());
  }
  int total_pages = 0;
  for (DocumentData *document : documents_) {
    document->GetPage(0);
    total_pages += document->NumPages();
  }
  return total_pages;
}

const ImageData *DocumentCache::GetPageRoundRobin(int serial) {
  int num_docs = static_cast<int>(documents_.size());
  int doc_index = serial % num_docs;
  const ImageData *doc = documents_[doc_index]->GetPage(serial / num_docs);
  for (int offset = 1; offset <= 8 && offset < num_docs; ++offset) {
    doc_index = (serial + offset) % num_docs;
    int page = (serial + offset) / num_docs;
    documents_[doc_index]->LoadPageInBackground(page);
  }
  return doc;
}

const ImageData *DocumentCache::GetPageSequential(int serial) {
  int num_docs = static_cast<int>(documents_.size());
  ASSERT_HOST(num_docs > 0);
  if (num_pages_per_doc_ == 0) {
    documents_[0]->GetPage(0);
    num_pages_per_doc_ = documents_[0]->NumPages();
    if (num_pages_per_doc_ == 0) {
      tprintf("First document cannot be empty!!\n");
      ASSERT_HOST(num_pages_per_doc_ > 0);
    }
    if (serial / num_pages_per_doc_ % num_docs > 0) {
      documents_[0]->UnCache();
    }
  }
  int doc_index = serial / num_pages_per_doc_ % num_docs;
  const ImageData *doc = documents_[doc_index]->GetPage(serial % num_pages_per_doc_);
  int64_t total_memory = 0;
  for (DocumentData *document : documents_) {
    total_memory += document->memory_used();
  }
  if (total_memory >= max_memory_) {
    int num_in_front = CountNeighbourDocs(doc_index, 1);
    for (int offset = num_in_front - 2; offset > 1 && total_memory >= max_memory_; --offset) {
      int next_index = (doc_index + offset) % num_docs;
      total_memory -= documents_[next_index]->UnCache();
    }
    int num_behind = CountNeighbourDocs(doc_index, -1);
    for (int offset = num_behind; offset < 0 && total_memory >= max_memory_; ++offset) {
      int next_index = (doc_index + offset + num_docs) % num_docs;
      total_memory -= documents_[next_index]->UnCache();
    }
  }
  int next_index = (doc_index + 1) % num_docs;
  if (!documents_[next_index]->IsCached() && total_memory < max_memory_) {
    documents_[next_index]->LoadPageInBackground(0);
  }
  return doc;
}

int DocumentCache::CountNeighbourDocs(int index, int dir) {
  int num_docs = static_cast<int>(documents_.size());
  for (int offset = dir; abs(offset) < num_docs; offset += dir) {
    int offset_index = (index + offset + num_docs) % num_docs;
    if (!documents_[offset_index]->IsCached()) {
      return offset - dir;
    }
  }
  return num_docs;
}

} // namespace zorvangel
