/*
 * Tests ImageData records, the DocumentData files that store them as pages, and the DocumentCache
 * that serves pages from several documents by serial number. Small helpers make a line image and
 * put it in a record; the fixtures save such records to a temporary directory, and the tests load
 * them back by path. Messages go to stderr, which is captured either to check the text or to keep
 * the log short, and a capture must be ended before the next one starts.
 */
#include <allheaders.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "hostile_bytes.h"
#include "imagedata.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// A white 8-bit image with a black pixel in every third column of its middle row. The same size
// gives the same pixels, on which the byte comparison of shuffled documents relies.
Image MakeLine(int width, int height) {
  Pix *pix = pixCreate(width, height, 8);
  pixSetAllArbitrary(pix, 255);
  for (int x = 0; x < width; x += 3) {
    pixSetPixel(pix, x, height / 2, 0);
  }
  return pix;
}

// Builds from truth text alone, so the record has one text and no boxes. The text must not be
// empty: Build would return null and SetPix would be called on it. The caller owns the record.
ImageData *MakeRecord(const std::string &text, int width = 40, int height = 20) {
  ImageData *record = ImageData::Build("line", 0, "eng", nullptr, 0, text.c_str(), nullptr);
  record->SetPix(MakeLine(width, height));
  return record;
}

// A record with one box and its text, built from box-file text.
ImageData *MakeBoxedRecord() {
  // The last number of the box line is its page and has to match the page number 0 given to Build,
  // or the box would be left out.
  ImageData *record = ImageData::Build("line", 0, "eng", nullptr, 0, nullptr, "h 1 2 3 4 0\n");
  record->SetPix(MakeLine(40, 20));
  return record;
}

// Returns the stored form as a string, so that tests can compare, cut or damage it. A fatal
// assertion cannot be used in a function that returns a value, hence EXPECT_TRUE.
std::string Serialized(const ImageData &record) {
  std::vector<char> data;
  TFile fp;
  fp.OpenWrite(&data);
  EXPECT_TRUE(record.Serialize(&fp));
  return std::string(data.begin(), data.end());
}

TEST(ImageDataTest, TruthTextWithoutBoxes) {
  std::unique_ptr<ImageData> record(MakeRecord("abc"));
  EXPECT_EQ(record->transcription(), "abc");
  EXPECT_EQ(record->box_texts(), std::vector<std::string>{"abc"});
  EXPECT_TRUE(record->boxes().empty());
  std::vector<TBOX> boxes;
  int width = 0;
  int height = 0;
  float factor = 0;
  // The 40x20 image goes to height 10, so the factor is 10 / 20 = 0.5 and the width 20. With no
  // boxes of its own, the record answers with one box over the whole scaled image.
  Image scaled = record->PreScale(10, 48, &factor, &width, &height, &boxes);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(factor, 0.5f);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 10);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], TBOX(0, 0, 20, 10));
  scaled.destroy();
}

TEST(ImageDataTest, NoTextNoRecord) {
  ::testing::internal::CaptureStderr();
  // The truth text is empty and the box text null, so there is nothing to build a record from. The
  // message names the page and image passed in.
  EXPECT_EQ(ImageData::Build("img", 3, "", nullptr, 0, "", nullptr), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error: No text corresponding to page 3 from image img!\n");
}

TEST(ImageDataTest, BoxesByPageAndScaling) {
  ImageData record;
  record.SetPix(MakeLine(20, 10));
  record.set_page_number(2);
  // Only boxes of page 2 are kept, the first and the third, so the transcription joins "a" and "c"
  // and drops the "b" of page 1.
  record.AddBoxes({TBOX(3, 3, 5, 5), TBOX(6, 1, 8, 9), TBOX(1, 1, 2, 2)}, {"a", "b", "c"},
                  {2, 1, 2});
  EXPECT_EQ(record.transcription(), "ac");
  ASSERT_EQ(record.boxes().size(), 2u);
  std::vector<TBOX> boxes;
  // Scaling from height 10 to 5 halves the box (3,3,5,5) to 1.5 and 2.5. The low corner is rounded
  // down to 1 and the high corner up to 3, so the scaled box still covers its content. Outputs the
  // caller does not want may be null.
  Image scaled = record.PreScale(5, 48, nullptr, nullptr, nullptr, &boxes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], TBOX(1, 1, 3, 3));
  scaled.destroy();
  ImageData any;
  // Page number -1 accepts boxes of whatever page, here 4 and 7.
  any.set_page_number(-1);
  any.AddBoxes({TBOX(0, 0, 1, 1), TBOX(0, 0, 1, 1)}, {"x", "y"}, {4, 7});
  EXPECT_EQ(any.transcription(), "xy");
}

TEST(ImageDataTest, BoxTextOfThePage) {
  // Page 1 of a three-page box text, a bad line skipped on the way.
  const char *box_text =
      "a 1 2 3 4 0\n"
      "b 5 6 7 8 1\n"
      "c x 6 7 8 1\n"
      "d 9 10 11 12 1\n"
      "e 1 1 2 2 2\n";
  ImageData record;
  record.set_page_number(1);
  ::testing::internal::CaptureStderr();
  // Lines "a" and "e" belong to pages 0 and 2. Line "c" has a letter where a number is due; it is
  // reported, and reading goes on to "d". The call succeeds because at least one box of the page
  // was found.
  EXPECT_TRUE(record.AddBoxes(box_text));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Bad box coordinates"), std::string::npos) << err;
  EXPECT_EQ(record.transcription(), "bd");
  EXPECT_EQ(record.boxes(), (std::vector<TBOX>{TBOX(5, 6, 7, 8), TBOX(9, 10, 11, 12)}));
  EXPECT_EQ(record.box_texts(), (std::vector<std::string>{"b", "d"}));

  // Boxes win over a truth text equal to them; no truth text is needed.
  std::unique_ptr<ImageData> built(
      ImageData::Build("img", 1, "eng", nullptr, 0, nullptr, box_text));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->transcription(), "bd");
  EXPECT_EQ(built->boxes().size(), 2u);
}

// AddBoxes returns false whenever the page ends up without a box. A null or empty text is a silent
// no, while a text that has content but yields no box for page 1 also prints an error.
TEST(ImageDataTest, BoxTextWithoutBoxesOfThePage) {
  struct Case {
    const char *box_text;
    bool prints;
  };
  const Case cases[] = {
      {nullptr, false},        {"", false}, {"\n\n", true}, {"a 1 2 3 4 0\n", true}, // another page
      {"a 7 2 3 4 1\n", true}, // a bad line only
  };
  for (const Case &c : cases) {
    ImageData record;
    record.set_page_number(1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(record.AddBoxes(c.box_text)) << (c.box_text ? c.box_text : "null");
    std::string err = ::testing::internal::GetCapturedStderr();
    // The record was given no image name, which leaves the gap before the exclamation mark.
    // Comparing with prints also checks that the quiet cases stay quiet.
    EXPECT_EQ(err.find("Error: No boxes for page 1 from image !\n") != std::string::npos, c.prints)
        << err;
    EXPECT_TRUE(record.boxes().empty());
  }
  // Build then falls back to the truth text.
  ::testing::internal::CaptureStderr();
  std::unique_ptr<ImageData> built(
      ImageData::Build("img", 1, "eng", nullptr, 0, "truth", "a 1 2 3 4 0\n"));
  ::testing::internal::GetCapturedStderr();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->transcription(), "truth");
  EXPECT_TRUE(built->boxes().empty());
}

TEST(ImageDataTest, VariableHeightKeepsSmallLines) {
  std::unique_ptr<ImageData> tall(MakeRecord("t", 50, 100));
  int height = 0;
  // A target height of 0 leaves the height to the image, up to the maximum of 48: 100 is reduced
  // to 48, while the line of 30 below keeps its size with factor 1 and is not enlarged.
  Image a = tall->PreScale(0, 48, nullptr, nullptr, &height, nullptr);
  EXPECT_EQ(height, 48);
  a.destroy();
  std::unique_ptr<ImageData> small(MakeRecord("s", 50, 30));
  float factor = 0;
  Image b = small->PreScale(0, 48, &factor, nullptr, &height, nullptr);
  EXPECT_EQ(height, 30);
  EXPECT_EQ(factor, 1.0f);
  b.destroy();
}

TEST(ImageDataTest, UndecodableBytesGiveNoImage) {
  ImageData record;
  ::testing::internal::CaptureStderr();
  // No image bytes were ever set, so there is nothing to decode. Callers have to expect null from
  // PreScale.
  EXPECT_EQ(record.PreScale(10, 48, nullptr, nullptr, nullptr, nullptr), nullptr);
  ::testing::internal::GetCapturedStderr();
}

TEST(ImageDataTest, RecordRoundTripsAndSkips) {
  std::unique_ptr<ImageData> record(MakeBoxedRecord());
  ASSERT_EQ(record->boxes().size(), 1u);
  std::string bytes = Serialized(*record);
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  ImageData back;
  ASSERT_TRUE(back.DeSerialize(&fp));
  EXPECT_EQ(back.transcription(), record->transcription());
  EXPECT_EQ(back.box_texts(), record->box_texts());
  EXPECT_EQ(back.boxes()[0], TBOX(1, 2, 3, 4));
  EXPECT_EQ(back.image_bytes(), record->image_bytes());
  EXPECT_EQ(back.language(), "eng");
  // Saving the loaded record again must give the same bytes, which also covers stored fields that
  // are not compared one by one.
  EXPECT_EQ(Serialized(back), bytes);
  EXPECT_EQ(fp.Remaining(), 0u);
  TFile skip;
  skip.Open(bytes.data(), bytes.size());
  // Skipping must consume exactly the bytes of one record; stopping short or running over would
  // put a reader in the middle of the next one.
  ASSERT_TRUE(ImageData::SkipDeSerialize(&skip));
  EXPECT_EQ(skip.Remaining(), 0u);
}

// A record keeps one text per box, or its transcription alone when it has
// no boxes; stored records with other counts are refused.
TEST(ImageDataTest, BoxAndTextCountsMustAgree) {
  // Writes a 32-bit count low byte first, so 2 becomes the bytes 2, 0, 0, 0.
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  ImageData two_boxes;
  // Both boxes are on page 0, which this record accepts without a page number being set, so each
  // keeps its text.
  two_boxes.AddBoxes({TBOX(0, 0, 1, 1), TBOX(2, 0, 3, 1)}, {"a", "b"}, {0, 0});
  const std::string both = Serialized(two_boxes);
  // The tail: text count, "a" and "b" with their lengths, the vertical flag.
  const std::string head = both.substr(0, both.size() - 15);
  // The tail cut off is 4 bytes of count, two texts of 4 + 1 bytes and 1 flag byte, 15 in all. If
  // the stored layout changes, this check stops the test before the rows built on head lose their
  // meaning.
  ASSERT_EQ(both.substr(head.size(), 4), le32(2));
  std::unique_ptr<ImageData> extra_text(MakeRecord("hello"));
  // The text "hello" stays and "h" is added to it. Serialize still writes such a record; it is
  // loading that refuses it.
  extra_text->AddBoxes({TBOX(1, 2, 3, 4)}, {"h"}, {0}); // 1 box, 2 texts
  std::unique_ptr<ImageData> text_only(MakeRecord("hello"));
  struct Case {
    const char *what;
    std::string bytes;
    bool readable;
  } cases[] = {
      {"a text per box", both, true},
      {"no boxes, no texts", Serialized(ImageData()), true},
      {"no boxes, the transcription", Serialized(*text_only), true},
      {"two boxes, one text", head + le32(1) + le32(1) + "a" + std::string(1, '\0'), false},
      {"two boxes, no text", head + le32(0) + std::string(1, '\0'), false},
      {"one box, two texts", Serialized(*extra_text), false},
  };
  for (const Case &c : cases) {
    TFile fp;
    fp.Open(c.bytes.data(), c.bytes.size());
    ImageData back;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(back.DeSerialize(&fp), c.readable) << c.what;
    const std::string messages = ::testing::internal::GetCapturedStderr();
    if (c.readable) {
      EXPECT_EQ(messages, "") << c.what;
      // The empty record passes by the first half, 0 == 0, and the one with only a transcription
      // by the second.
      EXPECT_TRUE(back.box_texts().size() == back.boxes().size() ||
                  (back.boxes().empty() && back.box_texts().size() == 1))
          << c.what;
    } else {
      EXPECT_NE(messages.find("box texts for"), std::string::npos) << c.what << ": " << messages;
    }
  }
}

// No result is expected for a given damaged input; what counts is that loading, scaling and
// skipping all return.
TEST(ImageDataTest, HostileRecords) {
  std::unique_ptr<ImageData> record(MakeBoxedRecord());
  ASSERT_EQ(record->boxes().size(), 1u);
  HostileBytes hostile(31);
  ::testing::internal::CaptureStderr();
  hostile.Sweep(Serialized(*record), 3000, 300, [](const std::string &bytes) {
    TFile fp;
    fp.Open(bytes.data(), bytes.size());
    ImageData back;
    if (back.DeSerialize(&fp)) {
      // A record can load and still hold damaged image bytes, so pix may be null here; destroy
      // accepts that.
      Image pix = back.PreScale(8, 48, nullptr, nullptr, nullptr, nullptr);
      pix.destroy();
    }
    TFile skip;
    skip.Open(bytes.data(), bytes.size());
    ImageData::SkipDeSerialize(&skip);
  });
  ::testing::internal::GetCapturedStderr();
}

// Each test runs on a fresh fixture object and so has a directory of its own, and file names can
// repeat between tests.
class DocumentDataTest : public ::testing::Test {
 protected:
  // A document of n pages saved under name; returns the file path.
  std::string Save(const std::string &name, int n, int width = 40) {
    DocumentData doc(name);
    for (int i = 0; i < n; ++i) {
      // Page i has the text "page" plus i and is width + i pixels wide, so by default three pages
      // are 40, 41 and 42 wide and can be told apart. The document takes over the raw record,
      // which is not deleted here.
      doc.AddPageToDocument(MakeRecord("page" + std::to_string(i), width + i));
    }
    std::string path = dir_.Path(name);
    EXPECT_TRUE(doc.SaveDocument(path.c_str(), nullptr));
    return path;
  }
  ScopedTempDir dir_;
};

TEST_F(DocumentDataTest, LoadsEveryPage) {
  std::string path = Save("a.lstmf", 3);
  DocumentData doc("x");
  ::testing::internal::CaptureStderr();
  // The two zeros are the first page to load and the memory limit; a limit of 0 loads all pages.
  ASSERT_TRUE(doc.LoadDocument(path.c_str(), 0, 0, nullptr));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Loaded 3/3 lines (1-3) of document " + path + "\n");
  EXPECT_EQ(doc.PageCount(), 3);
  ImageData *page = nullptr;
  // Page indices wrap around: 7 % 3 = 1, hence "page1". A negative index counts as available but
  // yields a null page, so the result alone does not promise a usable pointer.
  ASSERT_TRUE(doc.IsPageAvailable(7, &page));
  EXPECT_EQ(page->transcription(), "page1");
  ASSERT_TRUE(doc.IsPageAvailable(-1, &page));
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(doc.GetPage(2)->transcription(), "page2");
}

TEST_F(DocumentDataTest, StartPageAndMemoryLimit) {
  std::string path = Save("b.lstmf", 3);
  DocumentData doc("x");
  ::testing::internal::CaptureStderr();
  // The start page wraps as well: 5 % 3 = 2, so loading begins at the last page and page 0 is not
  // held.
  ASSERT_TRUE(doc.LoadDocument(path.c_str(), 5, 0, nullptr));
  ::testing::internal::GetCapturedStderr();
  ImageData *page = nullptr;
  EXPECT_TRUE(doc.IsPageAvailable(2, &page));
  EXPECT_FALSE(doc.IsPageAvailable(0, &page));
  DocumentData limited("y");
  ::testing::internal::CaptureStderr();
  // A limit of 1 is smaller than any page, yet one page is kept, so even a tiny budget gives the
  // reader something to work on.
  ASSERT_TRUE(limited.LoadDocument(path.c_str(), 0, 1, nullptr));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(limited.HeldPages(), 1u);
}

TEST_F(DocumentDataTest, DamagedDocumentsHoldNothingAndNeverHang) {
  std::string path = Save("c.lstmf", 3);
  std::string bytes;
  {
    // The inner blocks close their streams before the file is used again; bytes still in a buffer
    // would otherwise be missing from it.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Cut in the middle of the second page.
  std::string cut = dir_.Path("cut.lstmf");
  {
    std::ofstream out(cut, std::ios::binary);
    out << bytes.substr(0, bytes.size() * 2 / 3);
  }
  DocumentData doc("x");
  ::testing::internal::CaptureStderr();
  // The first page is intact in the cut file, but one unreadable page fails the whole load.
  EXPECT_FALSE(doc.LoadDocument(cut.c_str(), 0, 0, nullptr));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Deserialize failed: " + cut + " read "), std::string::npos) << err;
  // The document counts as empty: GetPage answers at once.
  EXPECT_EQ(doc.GetPage(1), nullptr);
  DocumentData missing("m");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(missing.LoadDocument(dir_.Path("none.lstmf").c_str(), 0, 0, nullptr));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Deserialize header failed"),
            std::string::npos);
  EXPECT_EQ(missing.GetPage(0), nullptr);
  // Every damaged form of the file.
  HostileBytes hostile(32);
  std::string damaged = dir_.Path("damaged.lstmf");
  ::testing::internal::CaptureStderr();
  hostile.Sweep(bytes, 300, 50, [&](const std::string &data) {
    {
      // The path is reused for each input, so truncation keeps the tail of a longer input out of a
      // shorter one.
      std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
      out << data;
    }
    DocumentData d("d");
    // The result is ignored because some changed files may still load. GetPage must return in
    // either case; waiting for a page that will not come would hang the sweep here.
    d.LoadDocument(damaged.c_str(), 0, 0, nullptr);
    d.GetPage(0);
  });
  ::testing::internal::GetCapturedStderr();
}

TEST_F(DocumentDataTest, SingleImageDocuments) {
  std::string png = dir_.Path("line.png");
  Image pix = MakeLine(30, 10);
  pixWrite(png.c_str(), pix, IFF_PNG);
  pix.destroy();
  DocumentData no_text("x");
  ::testing::internal::CaptureStderr();
  // No text file lies beside the image yet. The same image loads further down, once its text
  // exists.
  EXPECT_FALSE(no_text.LoadDocument(png.c_str(), 0, 0, nullptr));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(no_text.PageCount(), 0);
  {
    // The truth text is looked up beside the image, with .gt.txt in place of .png. Only its first
    // line counts, so "more" does not reach the transcription.
    std::ofstream out(dir_.Path("line.gt.txt"));
    out << "the text\nmore";
  }
  DocumentData doc("x");
  ASSERT_TRUE(doc.LoadDocument(png.c_str(), 0, 0, nullptr));
  const ImageData *page = doc.GetPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->transcription(), "the text");
  EXPECT_GT(page->MemoryUsed(), 0);
  // A text beside an image that cannot be read: no page, not success.
  std::string bad = dir_.Path("bad.png");
  {
    std::ofstream out(bad);
    out << "not an image";
  }
  {
    std::ofstream out(dir_.Path("bad.gt.txt"));
    out << "words";
  }
  DocumentData broken("x");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(broken.LoadDocument(bad.c_str(), 0, 0, nullptr));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(broken.GetPage(0), nullptr);
}

TEST_F(DocumentDataTest, ShuffleIsReproducible) {
  DocumentData one("one");
  one.AddPageToDocument(MakeRecord("only"));
  // With one page there is nothing to swap, and the document must still save afterwards.
  one.Shuffle();
  std::string path = dir_.Path("one.lstmf");
  ASSERT_TRUE(one.SaveDocument(path.c_str(), nullptr));
  DocumentData first("s");
  DocumentData second("s");
  for (int i = 0; i < 5; ++i) {
    first.AddPageToDocument(MakeRecord(std::to_string(i)));
    second.AddPageToDocument(MakeRecord(std::to_string(i)));
  }
  // Both documents have the same name and the same pages in the same order. Equal files then show
  // that no random state is carried over from one shuffle to the next.
  first.Shuffle();
  second.Shuffle();
  std::string p1 = dir_.Path("p1");
  std::string p2 = dir_.Path("p2");
  ASSERT_TRUE(first.SaveDocument(p1.c_str(), nullptr));
  ASSERT_TRUE(second.SaveDocument(p2.c_str(), nullptr));
  std::ifstream f1(p1, std::ios::binary);
  std::ifstream f2(p2, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string b1((std::istreambuf_iterator<char>(f1)), std::istreambuf_iterator<char>());
  std::string b2((std::istreambuf_iterator<char>(f2)), std::istreambuf_iterator<char>());
  EXPECT_EQ(b1, b2);
}

TEST_F(DocumentDataTest, CacheHandsOutPagesBySerial) {
  std::string a = Save("a.lstmf", 2);
  std::string b = Save("b.lstmf", 2);
  for (CachingStrategy strategy : {CACHING_SEQUENTIAL, CACHING_ROUND_ROBIN}) {
    DocumentCache cache(1 << 30);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(cache.LoadDocuments({a, b}, strategy, nullptr));
    EXPECT_EQ(cache.TotalPages(), 4);
    const ImageData *page = cache.PageOfSerial(1);
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(page, nullptr);
    // Sequentially, serial 1 is the second page of the first document. Round robin takes turns
    // over the two documents: 1 % 2 = 1 picks b and 1 / 2 = 0 its first page.
    EXPECT_EQ(page->transcription(), strategy == CACHING_SEQUENTIAL ? "page1" : "page0");
    EXPECT_NE(cache.FindDocument(b), nullptr);
    EXPECT_EQ(cache.FindDocument("none"), nullptr);
  }
  DocumentCache single(100);
  single.AddToCache(new DocumentData("x"));
  // The only document has no neighbour in direction 1, and the answer is 1, not 0.
  EXPECT_EQ(single.CountNeighbourDocs(0, 1), 1);
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

// Page texts here start with the document's name, as in "a0" and "b1", so one transcription tells
// both the document and the page. That lets these tests see which file a serial number led to.
class DocumentCacheTest : public ::testing::Test {
 protected:
  std::string Save(const std::string &name, int n) {
    DocumentData doc(name);
    for (int i = 0; i < n; ++i) {
      doc.AddPageToDocument(MakeRecord(name + std::to_string(i)));
    }
    std::string path = dir_.Path(name);
    EXPECT_TRUE(doc.SaveDocument(path.c_str(), nullptr));
    return path;
  }
  ScopedTempDir dir_;
};

TEST_F(DocumentCacheTest, SequentialUnloadsWhatIsBehindWhenOverBudget) {
  std::vector<std::string> names{Save("a", 2), Save("b", 2), Save("c", 2)};
  // With a budget of 1, a single loaded document is already over it, which forces the unloading
  // checked below.
  DocumentCache cache(1);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(cache.LoadDocuments(names, CACHING_SEQUENTIAL, nullptr));
  // Loading the list does not read the second document yet; asking for one of its pages does.
  EXPECT_FALSE(cache.documents()[1]->IsLoaded());
  // With two pages in each document, 2 / 2 = 1 picks b and 2 % 2 = 0 its first page. That leaves a
  // behind the reading position, so it is the one given up.
  const ImageData *page = cache.PageOfSerial(2);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->transcription(), "b0");
  EXPECT_FALSE(cache.documents()[0]->IsLoaded());
  EXPECT_TRUE(cache.documents()[1]->IsLoaded());
  EXPECT_NE(err.find("Unloaded document " + names[0]), std::string::npos) << err;
  // Serial numbers wrap around the documents.
  ::testing::internal::CaptureStderr();
  // 7 / 2 = 3 wraps to document 0 of the three, and 7 % 2 = 1 is its second page. That document
  // was unloaded above, so it has to be read from disk again.
  page = cache.PageOfSerial(7);
  ::testing::internal::GetCapturedStderr();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->transcription(), "a1");
}

TEST_F(DocumentCacheTest, RoundRobinSharesTheBudget) {
  std::vector<std::string> names{Save("a", 3), Save("b", 3)};
  DocumentCache cache(1 << 20);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(cache.LoadDocuments(names, CACHING_ROUND_ROBIN, nullptr));
  // Serial 3 over two documents is document 3 % 2 = 1 and page 3 / 2 = 1, hence "b1".
  EXPECT_EQ(cache.PageOfSerial(3)->transcription(), "b1");
  EXPECT_EQ(cache.TotalPages(), 6);
  ::testing::internal::GetCapturedStderr();
  DocumentCache empty(100);
  // An empty list is a failure, since there would be no page to serve for any serial number.
  EXPECT_FALSE(empty.LoadDocuments({}, CACHING_ROUND_ROBIN, nullptr));
}

} // namespace
} // namespace zorvangel
