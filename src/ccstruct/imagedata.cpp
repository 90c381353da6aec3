/*
 * Keeps line images encoded, with their text and boxes, and decodes them on request. A document
 * reads such records from a file, starting at a requested page and holding them until a memory
 * limit is passed; a cache maps a running serial number to a document and a page. A request goes
 * through GetPage to IsPageAvailable and, on a miss, through LoadPageInBackground to ReCachePages,
 * in the requesting thread. The page count tells a document's state: -1 not loaded, 0 empty or
 * failed, otherwise the count in the file. Documents own their pages, so reloading or unloading
 * ends the life of pointers handed out.
 */
#include "imagedata.h"

#include <allheaders.h>

#include <cmath>
#include <memory>
#include <thread>

#include "boxread.h"
#include "errcode.h"
#include "helpers.h"
#include "tprintf.h"

namespace zorvangel {

// Page number -1 makes AddBoxes accept boxes of every page.
ImageData::ImageData() : page_number_(-1), vertical_(false) {}

ImageData::ImageData(bool vertical, Image pix) : page_number_(0), vertical_(vertical) {
  SetPix(pix);
}

// The name and language go straight into std::string, so neither may be null; the image bytes,
// truth text and box text may be.
ImageData *ImageData::Build(const char *name, int page_number, const char *lang,
                            const char *image_bytes, int image_size, const char *truth_text,
                            const char *box_text) {
  auto record = std::make_unique<ImageData>();
  record->image_file_name_ = name;
  record->page_number_ = page_number;
  record->language_ = lang;
  if (image_bytes != nullptr && image_size > 0) {
    record->image_bytes_.assign(image_bytes, image_bytes + image_size);
  }
  // Boxes come first because they also fill the transcription. A truth text that differs then
  // replaces the transcription, while the box texts keep what the boxes said.
  if (!record->AddBoxes(box_text)) {
    if (truth_text == nullptr || truth_text[0] == '\0') {
      tprintf("Error: No text corresponding to page %d from image %s!\n", page_number, name);
      return nullptr;
    }
    record->transcription_ = truth_text;
    // The whole text becomes the single box text although there is no box: the one mismatch of
    // counts that DeSerialize accepts.
    record->box_texts_.emplace_back(truth_text);
  } else if (truth_text != nullptr && truth_text[0] != '\0' &&
             record->transcription_ != truth_text) {
    record->transcription_ = truth_text;
  }
  return record.release();
}

// The order of fields here is the file format. DeSerialize and SkipDeSerialize have to follow it
// step by step, or everything after the first difference is misread.
bool ImageData::Serialize(TFile *fp) const {
  if (!fp->Serialize(image_file_name_) || !fp->Serialize(&page_number_) ||
      !fp->Serialize(image_bytes_) || !fp->Serialize(language_) || !fp->Serialize(transcription_)) {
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
  int8_t vertical = vertical_;
  return fp->Serialize(&vertical);
}

// A failure may leave the record half filled, so the caller should drop it, as ReCachePages does.
bool ImageData::DeSerialize(TFile *fp) {
  if (!fp->DeSerialize(image_file_name_) || !fp->DeSerialize(&page_number_) ||
      !fp->DeSerialize(image_bytes_) || !fp->DeSerialize(language_) ||
      !fp->DeSerialize(transcription_)) {
    return false;
  }
  uint32_t count;
  if (!fp->DeSerialize(&count)) {
    return false;
  }
  // Eight bytes per box: a count the data cannot hold is refused.
  if (count > kMaxSerializedCount || static_cast<uint64_t>(count) * 8 > fp->Remaining()) {
    tprintf("Image record of %s has %u boxes, more than its data\n", image_file_name_.c_str(),
            count);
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
  // Four bytes per text at the least. The product is taken in 64 bits because in 32 bits it could
  // wrap: 0x40000000 * 4 would become 0 and pass.
  if (count > kMaxSerializedCount || static_cast<uint64_t>(count) * 4 > fp->Remaining()) {
    tprintf("Image record of %s has %u box texts, more than its data\n", image_file_name_.c_str(),
            count);
    return false;
  }
  // One text per box; a record without boxes may carry its transcription
  // as its only text.
  if (count != boxes_.size() && !(boxes_.empty() && count == 1)) {
    tprintf("Image record of %s has %u box texts for %zu boxes\n", image_file_name_.c_str(), count,
            boxes_.size());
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
  vertical_ = vertical != 0;
  return true;
}

// Moves past one record without building it, which lets ReCachePages reach later pages cheaply.
// The steps match Serialize: name, page number, image bytes, language, transcription, the boxes at
// 8 bytes each, the counted texts and the vertical byte.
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

// The handle comes by value but its reference is released here, so the caller's own copy must not
// be used or destroyed afterwards. A null image, or one that neither format can encode, leaves the
// record with no bytes.
void ImageData::SetPix(Image pix) {
  l_uint8 *data = nullptr;
  size_t size = 0;
  if (pix != nullptr) {
    l_int32 failed = pixWriteMem(&data, &size, pix, IFF_PNG);
    if (failed) {
      // Whatever the failed attempt allocated is released before the second one overwrites the
      // pointer.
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
  image_bytes_.assign(reinterpret_cast<char *>(data), reinterpret_cast<char *>(data) + size);
  lept_free(data);
  pix.destroy();
}

// Each call decodes anew, so repeated use costs time rather than memory held.
Image ImageData::GetPix() const {
  if (image_bytes_.empty()) {
    return nullptr;
  }
  return pixReadMem(reinterpret_cast<const l_uint8 *>(image_bytes_.data()), image_bytes_.size());
}

Image ImageData::PreScale(int target_height, int max_height, float *scale_factor, int *scaled_width,
                          int *scaled_height, std::vector<TBOX> *boxes) const {
  Image src_pix = GetPix();
  if (src_pix == nullptr) {
    // No image, or bytes that do not decode (a damaged document).
    tprintf("Cannot decode the image of page %d of %s\n", page_number_, image_file_name_.c_str());
    return nullptr;
  }
  int width = pixGetWidth(src_pix);
  int height = pixGetHeight(src_pix);
  // A target of 0 keeps the image's own height, capped at max_height: height 60 with a cap of 48
  // gives 48, height 30 stays 30.
  if (target_height == 0) {
    target_height = std::min(height, max_height);
  }
  // One factor serves both directions, which keeps the proportions: 200 x 48 brought to height 36
  // gives 0.75 and a width of 150.
  float factor = static_cast<float>(target_height) / height;
  // These are predicted sizes. The real ones replace them once scaling succeeds, so after a failed
  // scaling the caller still sees the prediction; after a failed decode the outputs are untouched.
  if (scaled_width != nullptr) {
    float w = width * factor;
    *scaled_width = static_cast<int>(w >= 0 ? std::trunc(w + 0.5f) : -std::trunc(0.5f - w));
  }
  if (scaled_height != nullptr) {
    *scaled_height = target_height;
  }
  Image pix = pixScale(src_pix, factor, factor);
  if (pix == nullptr) {
    tprintf("Scaling pix of size %d, %d by factor %g made null pix!!\n", width, height, factor);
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
      // Left and bottom round down, right and top round up, so that a scaled box still covers its
      // content: with factor 0.75, columns 10 to 21 become 7 to 16.
      boxes->push_back(TBOX(static_cast<int16_t>(std::floor(box.left() * factor)),
                            static_cast<int16_t>(std::floor(box.bottom() * factor)),
                            static_cast<int16_t>(std::ceil(box.right() * factor)),
                            static_cast<int16_t>(std::ceil(box.top() * factor))));
    }
    // A record without boxes yields one box over the whole scaled image, so the caller gets at
    // least one.
    if (boxes_.empty()) {
      boxes->push_back(
          TBOX(0, 0, static_cast<int16_t>(width * factor), static_cast<int16_t>(target_height)));
    }
  }
  if (scale_factor != nullptr) {
    *scale_factor = factor;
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
  // Parsing fills local vectors, so a failed parse adds nothing to the record.
  if (ReadMemBoxes(page_number_, false, box_text, true, &boxes, &texts, nullptr, &box_pages)) {
    AddBoxes(boxes, texts, box_pages);
    return true;
  }
  tprintf("Error: No boxes for page %d from image %s!\n", page_number_, image_file_name_.c_str());
  return false;
}

// Appends to what the record already holds, so a second call lengthens the transcription too. The
// shortest of the three vectors sets how many entries are looked at.
void ImageData::AddBoxes(const std::vector<TBOX> &boxes, const std::vector<std::string> &texts,
                         const std::vector<int> &box_pages) {
  for (size_t i = 0; i < box_pages.size() && i < boxes.size() && i < texts.size(); ++i) {
    // With page number 2, boxes of pages 0 and 1 are passed over; a negative page number takes
    // them all.
    if (page_number_ >= 0 && box_pages[i] != page_number_) {
      continue;
    }
    transcription_ += texts[i];
    boxes_.push_back(boxes[i]);
    box_texts_.push_back(texts[i]);
  }
}

DocumentData::DocumentData(const std::string &name)
    : name_(name),
      page_offset_(-1),
      page_count_(-1),
      memory_used_(0),
      memory_limit_(0),
      file_reader_(nullptr) {}

DocumentData::~DocumentData() {
  std::lock_guard<std::mutex> pages_lock(pages_lock_);
  std::lock_guard<std::mutex> lock(general_lock_);
  for (ImageData *page : pages_) {
    delete page;
  }
}

// The caller must hold pages_lock_. Offset, page count and memory total are left for the caller to
// set. Entries may be null, which delete accepts.
void DocumentData::ClearPages() {
  for (ImageData *page : pages_) {
    delete page;
  }
  pages_.clear();
}

// Only records where and how to load. Reading waits for the first page request, and pages already
// held stay until then.
void DocumentData::SetDocument(const char *filename, int64_t max_memory, FileReader reader) {
  std::lock_guard<std::mutex> pages_lock(pages_lock_);
  std::lock_guard<std::mutex> lock(general_lock_);
  name_ = filename;
  page_offset_ = -1;
  memory_limit_ = max_memory;
  file_reader_ = reader;
}

bool DocumentData::LoadDocument(const char *filename, int start_page, int64_t max_memory,
                                FileReader reader) {
  SetDocument(filename, max_memory, reader);
  // Set after SetDocument, which resets the offset to -1.
  page_offset_ = start_page;
  return ReCachePages();
}

// Writes the pages held now, not the full count of the source file: a count, then for each page a
// presence byte, followed by the record if there is one.
bool DocumentData::SaveDocument(const char *filename, FileWriter writer) {
  std::lock_guard<std::mutex> lock(pages_lock_);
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

// The page must not be null, since its size is read here. That size covers the encoded image
// bytes, not the texts or boxes.
void DocumentData::AddPageToDocument(ImageData *page) {
  std::lock_guard<std::mutex> lock(pages_lock_);
  pages_.push_back(page);
  std::lock_guard<std::mutex> general(general_lock_);
  memory_used_ += page->MemoryUsed();
}

// Also null for a negative index or a page stored as absent. The loop ends because a load either
// holds the requested page or leaves the count at 0, which IsPageAvailable answers with null.
const ImageData *DocumentData::GetPage(int index) {
  ImageData *page = nullptr;
  while (!IsPageAvailable(index, &page)) {
    int offset;
    {
      std::lock_guard<std::mutex> lock(pages_lock_);
      offset = page_offset_;
    }
    // An offset equal to the index means that another thread has claimed this load, so this one
    // just waits for it.
    if (offset != index) {
      LoadPageInBackground(index);
    }
    std::this_thread::yield();
  }
  return page;
}

// True means that the answer is final, even when it is null; false means that a load is needed.
bool DocumentData::IsPageAvailable(int index, ImageData **page) {
  std::lock_guard<std::mutex> lock(pages_lock_);
  int num_pages = PageCount();
  if (num_pages == 0 || index < 0) {
    *page = nullptr;
    return true;
  }
  if (num_pages > 0) {
    // With 10 pages in the file, offset 2 and 5 pages held, pages 2 to 6 are present. Index 13
    // becomes 3 and is found at pages_[1].
    index = ((index % num_pages) + num_pages) % num_pages;
    if (page_offset_ <= index && index < page_offset_ + static_cast<int>(pages_.size())) {
      *page = pages_[index - page_offset_];
      return true;
    }
  }
  return false;
}

// Returns after the reading is done, in the calling thread. Pages held before are dropped, so
// pointers to them become invalid.
void DocumentData::LoadPageInBackground(int index) {
  ImageData *page = nullptr;
  if (IsPageAvailable(index, &page)) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(pages_lock_);
    // Checked again under the lock, as another thread may have claimed the same page since the
    // test above.
    if (page_offset_ == index) {
      return;
    }
    // Setting the offset before the lock is released is what announces the claim to other threads.
    page_offset_ = index;
    ClearPages();
  }
  ReCachePages();
}

bool DocumentData::ReCachePages() {
  std::lock_guard<std::mutex> lock(pages_lock_);
  {
    std::lock_guard<std::mutex> general(general_lock_);
    // Zero from the start, so that each early return below leaves an empty document, not an
    // unloaded one that GetPage would keep retrying.
    page_count_ = 0;
    memory_used_ = 0;
  }
  ClearPages();
  std::string name = this->name();
  // An image file stands for a document of one page, with its text in a file beside it: "line.png"
  // goes with "line.gt.txt", of which the first line is read. A missing or empty text makes Build
  // refuse the record.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
    std::string text_name = name.substr(0, name.size() - 3) + "gt.txt";
    std::string line;
    if (FILE *fp = fopen(text_name.c_str(), "rb")) {
      int ch;
      while ((ch = fgetc(fp)) != EOF && ch != '\n') {
        line += static_cast<char>(ch);
      }
      fclose(fp);
    }
    std::unique_ptr<ImageData> record(
        ImageData::Build(name.c_str(), 0, "", nullptr, 0, line.c_str(), nullptr));
    if (record == nullptr) {
      return false;
    }
    Image pix = pixRead(name.c_str());
    if (pix == nullptr) {
      // Held without an image it would fail later, far from here.
      tprintf("Cannot read image %s\n", name.c_str());
      return false;
    }
    record->SetPix(pix);
    ImageData *held = record.release();
    pages_.push_back(held);
    page_offset_ = 0;
    std::lock_guard<std::mutex> general(general_lock_);
    page_count_ = 1;
    memory_used_ += held->MemoryUsed();
    return true;
  }
  TFile fp;
  int32_t count = 0;
  if (!fp.Open(name.c_str(), file_reader_) || !fp.DeSerializeSize(&count) || count <= 0) {
    tprintf("Deserialize header failed: %s\n", name.c_str());
    return false;
  }
  // The requested index may lie beyond the end: 12 in a document of 10 pages starts at page 2.
  page_offset_ %= count;
  int page = 0;
  for (; page < count; ++page) {
    int8_t present;
    if (!fp.DeSerialize(&present)) {
      break;
    }
    int64_t used;
    {
      std::lock_guard<std::mutex> general(general_lock_);
      used = memory_used_;
    }
    // The limit is tested before a page is added, so the total can pass it by one page: limit 100
    // with pages of 60 holds two. The first wanted page is tested at 0 and is therefore kept
    // whatever its size. Skipping goes on to the end of the file, so damage in later records is
    // still noticed.
    if (page < page_offset_ || (memory_limit_ > 0 && used > memory_limit_)) {
      if (present && !ImageData::SkipDeSerialize(&fp)) {
        break;
      }
      continue;
    }
    std::unique_ptr<ImageData> record;
    if (present) {
      record = std::make_unique<ImageData>();
      if (!record->DeSerialize(&fp)) {
        break;
      }
      if (record->image_file_name().empty()) {
        record->set_image_file_name(name);
        record->set_page_number(page);
      }
    }
    ImageData *held = record.release();
    // An absent page is held as null, to keep page n at pages_[n - page_offset_].
    pages_.push_back(held);
    std::lock_guard<std::mutex> general(general_lock_);
    if (held != nullptr) {
      memory_used_ += held->MemoryUsed();
    }
  }
  if (page < count) {
    tprintf("Deserialize failed: %s read %d/%d lines\n", name.c_str(), page, count);
    ClearPages();
    // Treated as empty: its pages can never be held, and a caller waiting
    // for one would wait for ever.
    std::lock_guard<std::mutex> general(general_lock_);
    page_count_ = 0;
    memory_used_ = 0;
    return false;
  }
  if (count > 1) {
    zorverr << "Loaded " << pages_.size() << "/" << count << " lines (" << page_offset_ + 1 << "-"
            << page_offset_ + static_cast<int>(pages_.size()) << ") of document " << name << "\n";
  }
  std::lock_guard<std::mutex> general(general_lock_);
  // The count of the whole file, even when the limit kept some pages out; indexes are taken modulo
  // this number.
  page_count_ = count;
  return !pages_.empty();
}

int64_t DocumentData::UnCache() {
  std::lock_guard<std::mutex> lock(pages_lock_);
  // Read before the total is cleared below, as the cache subtracts the result from its own sum.
  int64_t saved = memory_used();
  ClearPages();
  // With the old offset left in place, a later request for that page would look like a load in
  // progress.
  page_offset_ = -1;
  std::string name;
  {
    std::lock_guard<std::mutex> general(general_lock_);
    page_count_ = -1;
    memory_used_ = 0;
    name = name_;
  }
  tprintf("Unloaded document %s, saving %lld memory\n", name.c_str(),
          static_cast<long long>(saved));
  return saved;
}

// Seeded with the document's name, so the same name and page count give the same order each time.
// Reloading brings back the order of the file.
void DocumentData::Shuffle() {
  TRand random;
  random.set_seed(name_);
  int num_pages = static_cast<int>(pages_.size());
  for (int i = 0; i < num_pages; ++i) {
    int src = random.IntRand() % num_pages;
    int dest = random.IntRand() % num_pages;
    std::swap(pages_[src], pages_[dest]);
  }
}

DocumentCache::DocumentCache(int64_t max_memory) : memory_limit_(max_memory) {}

DocumentCache::~DocumentCache() {
  for (DocumentData *document : documents_) {
    delete document;
  }
}

bool DocumentCache::LoadDocuments(const std::vector<std::string> &filenames,
                                  CachingStrategy cache_strategy, FileReader reader) {
  strategy_ = cache_strategy;
  int64_t share = 0;
  if (strategy_ == CACHING_ROUND_ROBIN && !filenames.empty()) {
    // Round robin keeps all documents loaded at once, so each gets an equal part: 900 over 3 files
    // is 300. Sequential use leaves 0, meaning no limit per document, and GetPageSequential
    // unloads whole documents instead.
    share = memory_limit_ / static_cast<int64_t>(filenames.size());
  }
  for (const std::string &filename : filenames) {
    auto *document = new DocumentData(filename);
    document->SetDocument(filename.c_str(), share, reader);
    AddToCache(document);
  }
  if (!documents_.empty()) {
    // Documents load on demand, so this first request is what shows whether the data can be read.
    if (PageOfSerial(0) != nullptr) {
      return true;
    }
    tprintf("Load of page 0 failed!\n");
  }
  return false;
}

// The cache takes ownership and deletes the document in its destructor.
bool DocumentCache::AddToCache(DocumentData *data) {
  documents_.push_back(data);
  return true;
}

DocumentData *DocumentCache::FindDocument(const std::string &name) const {
  for (DocumentData *document : documents_) {
    if (document->name() == name) {
      return document;
    }
  }
  return nullptr;
}

int DocumentCache::TotalPages() {
  if (strategy_ == CACHING_SEQUENTIAL) {
    if (num_pages_per_doc_ == 0) {
      GetPageSequential(0);
    }
    // Takes every document to be as long as the first, without loading the rest: 10 pages and 3
    // documents give 30.
    return num_pages_per_doc_ * static_cast<int>(documents_.size());
  }
  int total_pages = 0;
  for (DocumentData *document : documents_) {
    // Loading is what makes the page count known.
    document->GetPage(0);
    total_pages += document->PageCount();
  }
  return total_pages;
}

// Needs at least one document, because of the division. With 3 documents, serial 7 is page 2 of
// document 1.
const ImageData *DocumentCache::GetPageRoundRobin(int serial) {
  int num_docs = static_cast<int>(documents_.size());
  int doc = serial % num_docs;
  const ImageData *page = documents_[doc]->GetPage(serial / num_docs);
  // Prepares up to 8 following serials. Staying below num_docs means that the current document is
  // not touched, so the page about to be returned stays valid.
  for (int offset = 1; offset <= 8 && offset < num_docs; ++offset) {
    doc = (serial + offset) % num_docs;
    int ahead = (serial + offset) / num_docs;
    documents_[doc]->LoadPageInBackground(ahead);
  }
  return page;
}

const ImageData *DocumentCache::GetPageSequential(int serial) {
  int num_docs = static_cast<int>(documents_.size());
  ASSERT_HOST(num_docs > 0);
  // The first document's length is taken once and used for all, so that a serial can be split
  // without opening the others.
  if (num_pages_per_doc_ == 0) {
    documents_[0]->GetPage(0);
    num_pages_per_doc_ = documents_[0]->PageCount();
    if (num_pages_per_doc_ == 0) {
      tprintf("First document cannot be empty!!\n");
      ASSERT_HOST(num_pages_per_doc_ > 0);
    }
    // The first document was opened just for its length, so it is unloaded when the wanted page
    // lies elsewhere.
    if (serial / num_pages_per_doc_ % num_docs > 0) {
      documents_[0]->UnCache();
    }
  }
  // With 10 pages per document and 3 documents, serial 25 is page 5 of document 2, and serial 30
  // wraps to document 0.
  int doc = serial / num_pages_per_doc_ % num_docs;
  const ImageData *page = documents_[doc]->GetPage(serial % num_pages_per_doc_);
  int64_t total = 0;
  for (DocumentData *document : documents_) {
    total += document->memory_used();
  }
  if (total >= memory_limit_) {
    int in_front = CountNeighbourDocs(doc, 1);
    // With 5 loaded documents in front, offsets 3 and then 2 are unloaded until the total is below
    // the limit. Offset 1 is spared, as it is read next.
    for (int offset = in_front - 2; offset > 1 && total >= memory_limit_; --offset) {
      int neighbour = (doc + offset) % num_docs;
      total -= documents_[neighbour]->UnCache();
    }
    int behind = CountNeighbourDocs(doc, -1);
    // Behind, the farthest goes first: -2, then -1. If all documents are loaded, the count is
    // positive and this loop does not run.
    for (int offset = behind; offset < 0 && total >= memory_limit_; ++offset) {
      int neighbour = (doc + offset + num_docs) % num_docs;
      total -= documents_[neighbour]->UnCache();
    }
  }
  int neighbour = (doc + 1) % num_docs;
  // Loads the next document ahead of need if memory allows. With a single document the neighbour
  // is the current one, already loaded, so its page is not lost.
  if (!documents_[neighbour]->IsLoaded() && total < memory_limit_) {
    documents_[neighbour]->LoadPageInBackground(0);
  }
  return page;
}

// The length of the unbroken run of loaded documents beside index, signed like dir, which must be
// 1 or -1. If offsets 1 and 2 are loaded and 3 is not, the result is 2; going backwards it would
// be -2. If all the others are loaded, it is num_docs in either direction.
int DocumentCache::CountNeighbourDocs(int index, int dir) {
  int num_docs = static_cast<int>(documents_.size());
  for (int offset = dir; abs(offset) < num_docs; offset += dir) {
    int neighbour_index = (index + offset + num_docs) % num_docs;
    if (!documents_[neighbour_index]->IsLoaded()) {
      return offset - dir;
    }
  }
  return num_docs;
}

} // namespace zorvangel
