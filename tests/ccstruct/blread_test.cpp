// UNLV zone files: the record format, clipping to the page, hostile input,
// their names, and the page-sized block.
#include "blread.h"

#include <gtest/gtest.h>

#include <allheaders.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// The arguments follow the box's two corners: left, bottom, then right, top, with y growing
// upwards. Zone records in the tests give left, top, width, height with y growing downwards, so
// the two orders must not be mixed.
TBOX Box(int left, int bottom, int right, int top) {
  return TBOX(ICOORD(left, bottom), ICOORD(right, top));
}

// Gives each test a directory of its own, so the fixed base names used in the tests cannot meet
// files of another run. WriteZones records every path it creates, and TearDown depends on that
// record.
class ZoneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer with its own
    // terminating NUL rather than the string itself.
    std::string pattern = ::testing::TempDir() + "uznXXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    dir_ = buffer.data();
  }
  void TearDown() override {
    // The files must go first, because rmdir removes only an empty directory. A file made without
    // WriteZones would keep the directory alive.
    for (const std::string &file : files_) {
      std::remove(file.c_str());
    }
    rmdir(dir_.c_str());
  }

  // Writes base.uzn with the given bytes and returns the base name.
  std::string WriteZones(const std::string &base, const std::string &content) {
    std::string name = dir_ + "/" + base;
    std::string path = name + ".uzn";
    // Binary mode and an explicit length put the bytes on disk unchanged, including a NUL in the
    // middle of the content.
    FILE *fp = fopen(path.c_str(), "wb");
    EXPECT_NE(fp, nullptr);
    fwrite(content.data(), 1, content.size(), fp);
    fclose(fp);
    files_.push_back(path);
    return name;
  }

  // Reads a zone file, returning the result and what was printed.
  bool Read(std::string &name, int width, int height, BLOCK_LIST *blocks, std::string *output) {
    ::testing::internal::CaptureStderr();
    // The name goes in by reference and comes back with .uzn added. A test that needs the path
    // either builds it before this call or uses the changed name afterwards.
    bool result = read_unlv_file(name, width, height, blocks);
    *output = ::testing::internal::GetCapturedStderr();
    return result;
  }

  // Collects the bounding boxes in list order, so that one comparison checks the number of blocks,
  // their places and their sequence.
  static std::vector<TBOX> Boxes(BLOCK_LIST *blocks) {
    std::vector<TBOX> boxes;
    BLOCK_IT it(blocks);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      boxes.push_back(it.data()->pdblk.bounding_box());
    }
    return boxes;
  }

  std::string dir_;
  std::vector<std::string> files_;
};

// The page is 1000 high, so a zone top of 200 becomes y = 1000 - 200 = 800 and the bottom is 800 -
// 50 = 750. The right edge is 100 + 300 = 400.
TEST_F(ZoneFileTest, RecordBecomesBlockWithFlippedY) {
  std::string name = WriteZones("page", "100 200 300 50 Text\n");
  std::string path = name + ".uzn";
  BLOCK_LIST blocks;
  std::string output;
  ASSERT_TRUE(Read(name, 2000, 1000, &blocks, &output));
  EXPECT_EQ(name, path);
  EXPECT_EQ(output, "UZN file " + path + " loaded.\n");
  ASSERT_EQ(blocks.length(), 1);
  BLOCK *block = BLOCK_IT(&blocks).data();
  EXPECT_EQ(block->pdblk.bounding_box(), Box(100, 750, 400, 800));
  EXPECT_EQ(std::string(block->name()), path);
  EXPECT_TRUE(block->prop());
  EXPECT_EQ(block->kern(), 0);
  EXPECT_EQ(block->space(), 0);
  EXPECT_EQ(block->pdblk.poly_block(), nullptr);
}

// The list already holds a page block, which must stay in front of the zones. The second record is
// spread over three lines, and the third starts with a tab and ends without a newline: 5 5 5 5
// gives top 100 - 5 = 95 and bottom 90.
TEST_F(ZoneFileTest, RecordsAppendInOrderAndLineBreaksAreBlanks) {
  std::string name = WriteZones("multi", "0 0 10 10 Text 20 0\n10 10\nImage\n\t5 5 5 5 Table");
  BLOCK_LIST blocks;
  FullPageBlock(100, 100, &blocks);
  std::string output;
  ASSERT_TRUE(Read(name, 100, 100, &blocks, &output));
  std::vector<TBOX> expected = {Box(0, 0, 100, 100), Box(0, 90, 10, 100), Box(20, 90, 30, 100),
                                Box(5, 90, 10, 95)};
  EXPECT_EQ(Boxes(&blocks), expected);
}

TEST_F(ZoneFileTest, MissingFileLeavesBlocksAndPrintsNothing) {
  std::string name = dir_ + "/absent";
  BLOCK_LIST blocks;
  FullPageBlock(10, 10, &blocks);
  std::string output;
  EXPECT_FALSE(Read(name, 10, 10, &blocks, &output));
  // The extension is added even when the file cannot be opened, so the caller's name changes on
  // failure too.
  EXPECT_EQ(name, dir_ + "/absent.uzn");
  EXPECT_EQ(output, "");
  EXPECT_EQ(blocks.length(), 1);
}

// A file of nothing but white space counts as loaded. Success therefore does not promise that the
// list has a block.
TEST_F(ZoneFileTest, EmptyFileLoadsNoBlock) {
  std::string name = WriteZones("empty", "  \n\n");
  BLOCK_LIST blocks;
  std::string output;
  EXPECT_TRUE(Read(name, 10, 10, &blocks, &output));
  EXPECT_TRUE(blocks.empty());
  // The name already ends in .uzn here, since Read has changed it.
  EXPECT_EQ(output, "UZN file " + name + " loaded.\n");
}

// Records before the faulty one are kept, and nothing after it is read: in the first case the
// valid third record gives no block, so the count stays at 1.
TEST_F(ZoneFileTest, ReadingStopsAtFirstRecordThatIsNotFourIntegers) {
  struct Case {
    const char *content;
    int blocks;
  };
  const Case cases[] = {
      {"1 2 3 4 Text\n10 20 abc 5 Text\n30 30 5 5 Text\n", 1}, // word in place of a number
      {"1 2 3 4 Text\n10 20 12abc 5 Text\n", 1},               // trailing garbage
      {"1 2 3 4 Text\n10 20 30\n", 1},                         // cut short
      {"1 2 3 4 Text\n10 20 30 99999999999 Text\n", 1},        // beyond int32
      {"1 2 3 4 Text\n- 20 30 40 Text\n", 1},                  // sign without digits
      {"1 2 3 4 Text\n10 20 30 40", 2},                        // last label may be missing
      {"+1 -2 3 4 Text\n", 1},                                 // signs are numbers
  };
  // The running index gives every case its own file name, and so its own entry in the list of
  // files to remove.
  int index = 0;
  for (const Case &c : cases) {
    std::string name = WriteZones("bad" + std::to_string(index++), c.content);
    std::string path = name + ".uzn";
    BLOCK_LIST blocks;
    std::string output;
    // Stopping early is still a success; only the block count and the printed line tell it from a
    // complete read.
    EXPECT_TRUE(Read(name, 100, 100, &blocks, &output)) << c.content;
    EXPECT_EQ(blocks.length(), c.blocks) << c.content;
    // One line either way.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    EXPECT_NE(output.find(path), std::string::npos) << output;
  }
}

// Labels and numbers are treated differently when they are long: the label is passed over and the
// next record still read, while the number ends the reading.
TEST_F(ZoneFileTest, LongTokens) {
  // A label of any length is skipped whole.
  std::string label(600, 'x');
  std::string name = WriteZones("longlabel", "1 2 3 4 " + label + "\n5 5 5 5 Text\n");
  BLOCK_LIST blocks;
  std::string output;
  EXPECT_TRUE(Read(name, 100, 100, &blocks, &output));
  EXPECT_EQ(blocks.length(), 2);
  // The loaded message alone shows that the long label was not cut into pieces that were then
  // taken for a faulty record.
  EXPECT_EQ(output, "UZN file " + name + " loaded.\n");
  // A number of 300 digits is no zone number, even when its value is small.
  std::string digits = std::string(299, '0') + "7";
  name = WriteZones("longnumber", "1 2 3 4 T\n" + digits + " 5 5 5 T\n");
  BLOCK_LIST more;
  EXPECT_TRUE(Read(name, 100, 100, &more, &output));
  EXPECT_EQ(more.length(), 1);
  // Records are counted from 1 in the message, so the long number belongs to record 2.
  EXPECT_NE(output.find("record 2 is not four integers"), std::string::npos) << output;
}

TEST_F(ZoneFileTest, NulByteEndsTheInput) {
  // The length of 13 takes in the newline but not the literal's own terminator. The NUL is then
  // added on purpose, with a well-formed record after it that must not be read.
  std::string content("1 2 3 4 Text\n", 13);
  content.push_back('\0');
  content += "5 5 5 5 Text\n";
  std::string name = WriteZones("nul", content);
  BLOCK_LIST blocks;
  std::string output;
  EXPECT_TRUE(Read(name, 100, 100, &blocks, &output));
  EXPECT_EQ(blocks.length(), 1);
}

// Each record is flipped and cut at the page edges. For 90 10 30 20 the x range 90 to 120 is cut
// to 90 to 100, and y runs from 80 - 30 = 50 to 80 - 10 = 70. In the last case the right edge is
// -70000 + 70010 = 10, which comes out right only if the sum is taken before the left edge is cut
// to 0.
TEST_F(ZoneFileTest, ZonesAreClippedToThePage) {
  struct Case {
    const char *record;
    TBOX expected;
  };
  // Page 100 wide, 80 high.
  const Case cases[] = {
      {"90 10 30 20 T", Box(90, 50, 100, 70)},     // past the right edge
      {"-10 10 30 20 T", Box(0, 50, 20, 70)},      // past the left edge
      {"10 -15 20 30 T", Box(10, 65, 30, 80)},     // above the top
      {"10 70 20 30 T", Box(10, 0, 30, 10)},       // below the bottom
      {"-5 -5 200 200 T", Box(0, 0, 100, 80)},     // over the whole page
      {"40000 0 10 10 T", TBOX()},                 // wholly to the right
      {"0 0 70000 70000 T", Box(0, 0, 100, 80)},   // beyond 16 bits, still on the page
      {"-70000 0 70010 10 T", Box(0, 70, 10, 80)}, // starts far left, ends on the page
  };
  int index = 0;
  for (const Case &c : cases) {
    std::string name = WriteZones("clip" + std::to_string(index++), c.record);
    BLOCK_LIST blocks;
    std::string output;
    ASSERT_TRUE(Read(name, 100, 80, &blocks, &output)) << c.record;
    std::vector<TBOX> boxes = Boxes(&blocks);
    // A null box in the table stands for a zone that must give no block at all, as opposed to an
    // empty block.
    if (c.expected.null_box()) {
      EXPECT_TRUE(boxes.empty()) << c.record;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.record;
      EXPECT_EQ(boxes[0], c.expected) << c.record;
    }
  }
}

// Three of the four are skipped: the first starts at x = 200 on a page 100 wide, the third has a
// negative width and the fourth a width of zero. They share one message with their count, printed
// before the loaded line.
TEST_F(ZoneFileTest, ZonesWithNothingOnThePageAreSkippedAndCounted) {
  std::string name = WriteZones("outside", "200 0 10 10 T\n0 0 10 10 T\n0 0 -5 10 T\n0 0 0 10 T\n");
  std::string path = name + ".uzn";
  BLOCK_LIST blocks;
  std::string output;
  ASSERT_TRUE(Read(name, 100, 100, &blocks, &output));
  EXPECT_EQ(Boxes(&blocks), std::vector<TBOX>{Box(0, 90, 10, 100)});
  EXPECT_EQ(output, "UZN file " + path + ": 3 zones outside the page were skipped.\nUZN file " +
                        path + " loaded.\n");
}

TEST_F(ZoneFileTest, ClippedZoneMasksStayInsideThePage) {
  // A zone far past the bottom-right corner: its block and mask must not
  // reach outside the 60 x 40 page image.
  std::string name = WriteZones("mask", "50 30 1000 1000 Text\n");
  BLOCK_LIST blocks;
  std::string output;
  ASSERT_TRUE(Read(name, 60, 40, &blocks, &output));
  ASSERT_EQ(blocks.length(), 1);
  BLOCK *block = BLOCK_IT(&blocks).data();
  TBOX page = Box(0, 0, 60, 40);
  EXPECT_TRUE(page.contains(block->pdblk.bounding_box()));
  TBOX mask_box;
  // The vector (1, 0) is a rotation by zero, so the mask keeps the block's own orientation and
  // size.
  Image mask = block->pdblk.render_mask(FCOORD(1.0f, 0.0f), &mask_box);
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(page.contains(mask_box));
  // Copy the mask into a page image at its place: every pixel lands inside.
  Image page_pix = pixCreate(60, 40, 1);
  // Image rows count from the top and box coordinates from the bottom, hence 40 - top for the row.
  // pixRasterop quietly drops pixels outside the destination, so its zero result proves little;
  // the count below is what shows that none were lost.
  EXPECT_EQ(pixRasterop(page_pix, mask_box.left(), 40 - mask_box.top(), pixGetWidth(mask),
                        pixGetHeight(mask), PIX_SRC, mask, 0, 0),
            0);
  l_int32 count = 0;
  pixCountPixels(page_pix, &count, nullptr);
  EXPECT_EQ(count, 10 * 10);
  mask.destroy();
  page_pix.destroy();
  // Every scanline of the block lies on the page.
  BLOCK_LINE_IT lines(&block->pdblk);
  // The top is exclusive: the line at y covers y to y + 1, so the last one asked for is top - 1.
  for (int y = mask_box.bottom(); y < mask_box.top(); ++y) {
    int16_t width = 0;
    int16_t start = lines.get_line(y, width);
    EXPECT_GE(start, 0);
    EXPECT_LE(start + width, 60);
  }
}

// The second call must append to the list and not replace the first block. The name is empty
// because no zone file stands behind these blocks.
TEST(FullPageBlockTest, AppendsPageSizedBlock) {
  BLOCK_LIST blocks;
  FullPageBlock(2480, 3508, &blocks);
  FullPageBlock(10, 20, &blocks);
  ASSERT_EQ(blocks.length(), 2);
  BLOCK_IT it(&blocks);
  EXPECT_EQ(it.data()->pdblk.bounding_box(), Box(0, 0, 2480, 3508));
  EXPECT_STREQ(it.data()->name(), "");
  EXPECT_TRUE(it.data()->prop());
  it.forward();
  EXPECT_EQ(it.data()->pdblk.bounding_box(), Box(0, 0, 10, 20));
}

// A dot counts only after the last slash, so dir.v2/page stays whole, and only the last of several
// extensions goes: page.final.png gives page.final.
TEST(ZoneFileBaseTest, CutsOnlyTheLastComponentsExtension) {
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"page.png", "page"},
      {"page.final.png", "page.final"},
      {"dir.v2/page", "dir.v2/page"},
      {"dir.v2/page.tif", "dir.v2/page"},
      {"a.b/c.d/page", "a.b/c.d/page"},
      {"noext", "noext"},
      {"", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.second, ZoneFileBase(c.first)) << c.first;
  }
  // A null name is accepted and gives the same empty base as an empty one.
  EXPECT_EQ("", ZoneFileBase(nullptr));
}

} // namespace
} // namespace zorvangel
