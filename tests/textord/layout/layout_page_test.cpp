// A rendered 300-dpi page through the first steps of layout analysis.
#include <allheaders.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "layout_pages.h"
#include "ocrblock.h"
#include "rule_lines.h"
#include "tab_finder.h"

namespace zorvangel {
namespace {

using testing_layout::Page;
using testing_textord::TestTextord;

const char *const kLines[] = {
    "Lorem ipsum dolor sit amet, consectetur", "adipiscing elit, sed do eiusmod tempor",
    "incididunt ut labore et dolore magna",    "aliqua. Ut enim ad minim veniam, quis",
    "nostrud exercitation ullamco laboris",    "nisi ut aliquip ex ea commodo consequat.",
    "Duis aute irure dolor in reprehenderit",  "in voluptate velit esse cillum dolore eu",
};

// Two columns of text at x = 150 and x = 1250, rotated by degrees about the
// page centre.
Image TwoColumnPage(double degrees) {
  Page page(2400, 2600);
  L_Bmf *bmf = bmfCreate(nullptr, 10);
  for (int i = 0; i < 36; ++i) {
    l_int32 width = 0, overflow = 0;
    const char *text = kLines[i % 8];
    pixSetTextline(page.pix(), bmf, text, 1, 150, 300 + 55 * i, &width, &overflow);
    pixSetTextline(page.pix(), bmf, kLines[(i + 3) % 8], 1, 1250, 300 + 55 * i, &width, &overflow);
  }
  bmfDestroy(&bmf);
  if (degrees == 0.0) {
    return page.pix().copy();
  }
  return pixRotate(page.pix(), degrees * M_PI / 180.0, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0);
}

struct Analysis {
  BLOCK_LIST blocks;
  TO_BLOCK_LIST to_blocks;
  std::unique_ptr<TabFind> finder;
  explicit Analysis(Image pix) {
    int width = pixGetWidth(pix);
    int height = pixGetHeight(pix);
    BLOCK_IT(&blocks).add_to_end(new BLOCK("", true, 0, 0, 0, 0, width, height));
    TestTextord().find_components(pix, &blocks, &to_blocks);
    TabVector_LIST no_lines;
    finder =
        std::make_unique<TabFind>(20, ICOORD(0, 0), ICOORD(width, height), &no_lines, 0, 1, 300);
    finder->FindInitialTabVectors(nullptr, 20, 0.75, TO_BLOCK_IT(&to_blocks).data());
  }
  double SkewDegrees() const {
    ICOORD v = finder->vertical_skew();
    return std::atan2(static_cast<double>(v.x()), v.y()) * 180.0 / M_PI;
  }
  std::vector<TabVector *> LeftAligned() const {
    std::vector<TabVector *> found;
    TabVector_IT it(finder->vectors());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      if (it.data()->alignment() == TA_LEFT_ALIGNED && it.data()->BoxCount() >= 20) {
        found.push_back(it.data());
      }
    }
    return found;
  }
};

TEST(LayoutPage, LeftEdgesOfBothColumnsAndTheSkew) {
  for (double degrees : {0.0, 2.0, -2.0}) {
    Image pix = TwoColumnPage(degrees);
    Analysis analysis(pix);
    int height = pixGetHeight(pix);
    pix.destroy();
    // Leptonica turns clockwise for positive angles on a y-down image; on
    // the y-up page the vertical then leans to the right by the angle.
    EXPECT_NEAR(analysis.SkewDegrees(), degrees, 0.5) << degrees;
    std::vector<TabVector *> left = analysis.LeftAligned();
    ASSERT_EQ(left.size(), 2u) << degrees;
    // Column edges at the page's middle height, turned about the centre.
    double mid_y = height / 2.0;
    for (int i = 0; i < 2; ++i) {
      double expected = (i == 0 ? 150 : 1250) - 1200.0;
      expected = expected * std::cos(degrees * M_PI / 180.0) + 1200.0;
      EXPECT_NEAR(left[i]->XAtY(static_cast<int>(mid_y)), expected, 20) << degrees << " " << i;
    }
  }
}

} // namespace
} // namespace zorvangel
