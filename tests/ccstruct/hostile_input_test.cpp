// The loaders of stored data in this library, fed truncated, mutated and
// random copies of a valid stored form: each call must return, and what a
// successful load produced must be usable and, where the library writes the
// form too, save and load again to an equal object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blread.h"
#include "boxread.h"
#include "fontinfo.h"
#include "hostile_bytes.h"
#include "ocrblock.h"
#include "rect.h"
#include "scoped_temp_dir.h"
#include "serialis.h"

namespace zorvangel {
namespace {

class HostileInputTest : public testing::Test {
 protected:
  void SetUp() override { testing::internal::CaptureStderr(); }
  void TearDown() override { testing::internal::GetCapturedStderr(); }
};

TEST_F(HostileInputTest, StoredBox) {
  const TBOX box(-300, 7, 32767, 1200);
  std::vector<char> data;
  TFile writer;
  writer.OpenWrite(&data);
  ASSERT_TRUE(box.Serialize(&writer));
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(box.Serialize(out));
  fclose(out);
  const std::string by_file(buffer, size);
  free(buffer);
  ASSERT_EQ(by_file, std::string(data.begin(), data.end()));

  HostileBytes hostile(21);
  hostile.Sweep(by_file, 3000, 300, [](const std::string &bytes) {
    for (bool swap : {false, true}) {
      TBOX loaded;
      TFile fp;
      if (!bytes.empty()) {
        fp.Open(bytes.data(), bytes.size());
      }
      fp.set_swap(swap);
      if (loaded.DeSerialize(&fp)) {
        ASSERT_GE(bytes.size(), 8u);
        loaded.area();
        loaded.width();
        std::vector<char> saved;
        TFile out;
        out.OpenWrite(&saved);
        ASSERT_TRUE(loaded.Serialize(&out));
        TFile in;
        ASSERT_TRUE(in.Open(saved.data(), saved.size()));
        TBOX again;
        ASSERT_TRUE(again.DeSerialize(&in));
        ASSERT_TRUE(again == loaded);
      }
      if (bytes.empty()) {
        continue;
      }
      std::string copy = bytes;
      FILE *in = fmemopen(copy.data(), copy.size(), "rb");
      ASSERT_NE(in, nullptr);
      if (loaded.DeSerialize(swap, in)) {
        ASSERT_GE(bytes.size(), 8u);
      }
      fclose(in);
    }
  });
}

// Zone files: page sizes from none to the largest, with every record kind a
// damaged file may leave behind.
TEST_F(HostileInputTest, ZoneFiles) {
  const std::string valid =
      "100 200 300 50 Text\n0 0 10 10 Image\n-5 -5 20 20 Table\n"
      "32000 32000 5000 5000 Text\n1 2 3 4\t5 6 7 8 Text\n";
  struct Page {
    int32_t width;
    int32_t height;
  };
  const Page pages[] = {{2000, 1000}, {0, 0}, {-10, 50}, {32767, 32767}, {INT32_MAX, INT32_MAX}};
  ScopedTempDir dir("hostile");
  const std::string base = dir.Path("zones");
  HostileBytes hostile(22);
  int round = 0;
  hostile.Sweep(valid, 500, 100, [&](const std::string &bytes) {
    FILE *fp = fopen((base + ".uzn").c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    const Page &page = pages[round++ % (sizeof(pages) / sizeof(pages[0]))];
    std::string name = base;
    BLOCK_LIST blocks;
    ASSERT_TRUE(read_unlv_file(name, page.width, page.height, &blocks));
    // Each zone is at least one record of four numbers.
    ASSERT_LE(static_cast<size_t>(blocks.length()), bytes.size() / 8 + 1);
    BLOCK_IT it(&blocks);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const TBOX &box = it.data()->pdblk.bounding_box();
      ASSERT_FALSE(box.null_box());
      ASSERT_GE(box.left(), 0);
      ASSERT_GE(box.bottom(), 0);
      if (page.width > 0 && page.height > 0) {
        ASSERT_LE(box.right(), page.width);
        ASSERT_LE(box.top(), page.height);
      }
    }
  });
}

TEST_F(HostileInputTest, FontTable) {
  FontInfoTable table;
  for (const char *name : {"Serif", "Mono Bold"}) {
    FontInfo font;
    font.name = new char[strlen(name) + 1];
    strcpy(font.name, name);
    font.properties = 5;
    font.reserve_spacing(3);
    auto *entry = new SpacingEntry;
    entry->gap_before = 2;
    entry->gap_after = -1;
    entry->kerned_ids = {1, 2};
    entry->kerned_gaps = {-4, 3};
    font.set_spacing(1, entry);
    font.set_spacing(2, new SpacingEntry);
    table.push_back(font);
  }
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(table.Serialize(out));
  fclose(out);
  const std::string valid(buffer, size);
  free(buffer);

  HostileBytes hostile(37);
  hostile.Sweep(valid, 3000, 300, [](const std::string &bytes) {
    for (bool swap : {false, true}) {
      FontInfoTable loaded;
      TFile fp;
      if (!bytes.empty()) {
        fp.Open(bytes.data(), bytes.size());
      }
      fp.set_swap(swap);
      if (loaded.DeSerialize(&fp)) {
        for (int i = 0; i < loaded.size(); ++i) {
          ASSERT_NE(nullptr, loaded[i].name);
          strlen(loaded[i].name);
          int spacing = 0;
          loaded[i].spacing_between(1, 2, &spacing);
        }
      }
    }
  });
}

TEST_F(HostileInputTest, BoxData) {
  const std::string valid =
      "\xef\xbb\xbf"
      "a 1 2 3 4 0\nWordStr 5 6 70 80 1 #two words\r\n\xc3\xa9 -3 0 9 12 2\n  1 2 3 4\n";
  HostileBytes hostile(41);
  hostile.Sweep(valid, 3000, 300, [](const std::string &bytes) {
    std::vector<TBOX> boxes;
    std::vector<std::string> texts, box_texts;
    std::vector<int> pages;
    if (ReadMemBoxes(-1, false, bytes.c_str(), true, &boxes, &texts, &box_texts, &pages)) {
      ASSERT_EQ(boxes.size(), texts.size());
      ASSERT_EQ(boxes.size(), pages.size());
      for (size_t i = 0; i < boxes.size(); ++i) {
        ASSERT_LE(boxes[i].left(), boxes[i].right());
        ASSERT_LE(texts[i].size(), 1023u);
        // An empty text is the mark of a failed parse, never a box's text.
        ASSERT_FALSE(texts[i].empty());
        // The rebuilt line reads back as the same box; its text too, unless
        // the text holds blanks (words), which a plain line cannot carry.
        if (texts[i].find_first_of(" \t", 1) == std::string::npos) {
          int page = -1;
          std::string text;
          TBOX box;
          ASSERT_TRUE(ParseBoxFileStr(box_texts[i].c_str(), &page, text, &box)) << box_texts[i];
          ASSERT_EQ(text, texts[i]);
          ASSERT_EQ(box, boxes[i]);
          ASSERT_EQ(page, pages[i]);
        }
      }
    }
  });
}

} // namespace
} // namespace zorvangel
