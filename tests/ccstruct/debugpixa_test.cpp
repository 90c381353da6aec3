/*
 * Checks a collector of debug images: pictures go in with a caption, leave together as one PDF,
 * and the collector is empty afterwards. The fixture gives each test its own temporary directory,
 * so a PDF left by one test cannot mislead another.
 */
#include "debugpixa.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <leptonica/allheaders.h>

namespace zorvangel {
namespace {

class DebugPixaTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and dir_ may
    // be set only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "debugpixa_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const char *name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(DebugPixaTest, AddsCaptionedCopiesAndWritesThemAsOnePdf) {
  DebugPixa pixa;
  EXPECT_EQ(pixa.size(), 0);
  Image binary = pixCreate(40, 20, 1);
  pixSetPixel(binary, 5, 5, 1);
  Image colour = pixCreate(30, 30, 32);
  pixa.AddPix(binary, "PageSegInput");
  pixa.AddPix(colour, "NoLines");
  pixa.AddPix(nullptr, "Nothing");
  EXPECT_EQ(pixa.size(), 2);
  // The images stay the caller's, untouched.
  EXPECT_EQ(pixGetRefcount(binary), 1);
  EXPECT_EQ(pixGetHeight(binary), 20);
  // Destroyed before WritePDF, so the PDF has to come from the collector's own copies.
  binary.destroy();
  colour.destroy();

  std::string file = Path("page_debug.pdf");
  pixa.WritePDF(file.c_str());
  EXPECT_EQ(pixa.size(), 0);
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in.good());
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
}

TEST_F(DebugPixaTest, WritesNothingWithoutImages) {
  DebugPixa pixa;
  std::string file = Path("empty_debug.pdf");
  pixa.WritePDF(file.c_str());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DebugPixaTest, ClearDropsTheImages) {
  DebugPixa pixa;
  Image grey = pixCreate(10, 10, 8);
  pixa.AddPix(grey, "grey");
  grey.destroy();
  EXPECT_EQ(pixa.size(), 1);
  pixa.Clear();
  EXPECT_EQ(pixa.size(), 0);
}

} // namespace
} // namespace zorvangel
