// The loaders of stored data in this library, fed truncated, mutated and
// random copies of a valid stored form: each call must return, and what a
// successful load produced must be usable and, where the library writes the
// form too, save and load again to an equal object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "blread.h"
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
  const std::string valid = "100 200 300 50 Text\n0 0 10 10 Image\n-5 -5 20 20 Table\n"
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

} // namespace
} // namespace zorvangel
