// The engine-free pieces of page segmentation: the scripts the orientation
// detector may report, and the circle clean-up of the circle-word mode.
#include "pagesegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <allheaders.h>

#include "unicharset.h"

namespace zorvangel {
namespace {

// The scripts a language reads, as ids of the detection engine's character
// set: every script but the null one, 0 where the detection set lacks it,
// appended without clearing and without removing repeats.
TEST(AddAllScriptsConvertedTest, ScriptsMapByNameOntoTheDetectionSet) {
  UNICHARSET language;
  const int latin = language.add_script("Latin");
  const int han = language.add_script("Han");
  UNICHARSET detection;
  detection.add_script("Cyrillic");
  const int detection_han = detection.add_script("Han");
  ASSERT_NE(detection_han, 0);
  std::vector<int> expected = {99};
  for (int i = 0; i < language.get_script_table_size(); ++i) {
    if (i == language.null_sid()) {
      continue;
    }
    const int want = i == han ? detection_han : i == latin ? 0 : -1;
    expected.push_back(
        want >= 0 ? want
                  : detection.get_script_id_from_name(language.get_script_from_script_id(i)));
  }
  std::vector<int> allowed = {99};
  AddAllScriptsConverted(language, detection, &allowed);
  EXPECT_EQ(allowed, expected);
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), detection_han), allowed.end());
  // A second language adds its ids after the first's, repeats included.
  AddAllScriptsConverted(language, detection, &allowed);
  EXPECT_EQ(allowed.size(), 2 * expected.size() - 1);
}

// A 1-bit page with a filled square inside a ring, or the square alone.
Image RingPage(bool with_ring) {
  Image pix(pixCreate(120, 120, 1));
  pixRasterop(pix, 50, 50, 20, 20, PIX_SET, nullptr, 0, 0);
  if (with_ring) {
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 120; ++x) {
        const int dx = x - 60;
        const int dy = y - 60;
        const int r2 = dx * dx + dy * dy;
        if (r2 >= 45 * 45 && r2 <= 48 * 48) {
          pixSetPixel(pix, x, y, 1);
        }
      }
    }
  }
  return pix;
}

TEST(RemoveEnclosingCircleTest, RingGoesWordStays) {
  Image page = RingPage(true);
  Image cleaned = RemoveEnclosingCircle(page);
  ASSERT_NE(nullptr, cleaned);
  l_uint32 value = 0;
  pixGetPixel(cleaned, 60, 60, &value);
  EXPECT_EQ(1u, value) << "the enclosed square stays";
  pixGetPixel(cleaned, 60, 13, &value);
  EXPECT_EQ(0u, value) << "the ring is gone";
  l_int32 count = 0;
  pixCountConnComp(cleaned, 8, &count);
  EXPECT_EQ(1, count);
  cleaned.destroy();
  page.destroy();
}

TEST(RemoveEnclosingCircleTest, NoCircleLeavesNothingToReplace) {
  Image page = RingPage(false);
  Image cleaned = RemoveEnclosingCircle(page);
  EXPECT_EQ(nullptr, cleaned);
  cleaned.destroy();
  page.destroy();
}

} // namespace
} // namespace zorvangel
