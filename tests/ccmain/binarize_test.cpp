/*
 * Builds small Leptonica images in memory and checks how they are turned into 1-bit images in
 * which a set bit is ink. Otsu's method reduces the histogram of each channel to a threshold and a
 * hi value, and a second pass turns these into bits; slow pixel-by-pixel versions serve as the
 * reference for both passes. The thresholder is given its image first, then if wanted a rectangle,
 * which is clipped to that image, and only then asked for a result. Sizes that the adaptive
 * methods derive from the resolution are read from their debug lines on stderr. Images are
 * released by OwnedImage or by an explicit destroy.
 */
#include "binarize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>

#include "params.h"

namespace zorvangel {
namespace {

using ::testing::HasSubstr;

// The thresholding parameters as an engine carries them, in a registry of
// their own.
class ThresholdParams {
 public:
  // Each parameter receives the address of params_, which lets Threshold find it through the
  // registry that params() hands out.
  ThresholdParams()
      : BOOL_MEMBER(thresholding_debug, false, "Debug the thresholding process", &params_),
        DOUBLE_MEMBER(thresholding_window_size, 0.33, "window", &params_),
        DOUBLE_MEMBER(thresholding_kfactor, 0.34, "k", &params_),
        DOUBLE_MEMBER(thresholding_tile_size, 0.33, "tile", &params_),
        DOUBLE_MEMBER(thresholding_smooth_kernel_size, 0.0, "smooth", &params_),
        DOUBLE_MEMBER(thresholding_score_fraction, 0.1, "fraction", &params_) {}
  // The pointer is to a member, so it is valid only as long as this object lives.
  ParamsVectors *params() { return &params_; }

 private:
  // Has to stay declared ahead of the parameters. Members are constructed in order of declaration
  // and destroyed in reverse, so the registry exists before the first parameter refers to it and
  // outlives the last.
  ParamsVectors params_;

 public:
  BoolParam thresholding_debug;
  DoubleParam thresholding_window_size;
  DoubleParam thresholding_kfactor;
  DoubleParam thresholding_tile_size;
  DoubleParam thresholding_smooth_kernel_size;
  DoubleParam thresholding_score_fraction;
};

// An owned Leptonica image for a test's life.
struct OwnedImage {
  // Takes over the caller's reference. Two owners made from the same handle would each destroy it,
  // so tests pass on .pix and not the owner.
  explicit OwnedImage(Image image) : pix(image) {}
  ~OwnedImage() { pix.destroy(); }
  Image pix;
};

Image Grey(int width, int height, int value) {
  Image pix = pixCreate(width, height, 8);
  pixSetAllArbitrary(pix, value);
  return pix;
}

// composeRGBPixel puts red, green and blue in the upper three bytes and leaves the lowest byte 0,
// so the fourth channel of such a page is uniform.
Image Rgb(int width, int height, int r, int g, int b) {
  Image pix = pixCreate(width, height, 32);
  l_uint32 value;
  composeRGBPixel(r, g, b, &value);
  pixSetAllArbitrary(pix, value);
  return pix;
}

void SetRgb(Image pix, int x, int y, int r, int g, int b) {
  l_uint32 value;
  composeRGBPixel(r, g, b, &value);
  pixSetPixel(pix, x, y, value);
}

// Meant for 1-bit images, where a set bit is black. On a grey page it would be true for every
// value but 0, the reverse of dark.
bool Black(Image pix, int x, int y) {
  l_uint32 value = 0;
  pixGetPixel(pix, x, y, &value);
  return value != 0;
}

// The caller owns the returned image. A failed call is recorded without ending the test, so the
// handle can be null and callers that need it assert first.
Image ThresholdMethod0(ImageThresholder *thresholder) {
  Image out;
  EXPECT_TRUE(thresholder->ThresholdToPix(&out));
  return out;
}

// A page of pseudo-random bytes, a quarter of them ink, dark on a lighter
// ground or (light) the other way round, so that each channel has a split.
Image Noise(int width, int height, int depth, uint32_t seed, bool light) {
  Image pix = pixCreate(width, height, depth);
  l_uint32 *data = pixGetData(pix);
  const int wpl = pixGetWpl(pix);
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    // Counts bytes and not pixels: a 32-bit row has four per pixel, and the fourth is filled too.
    // Padding bytes at the end of a row are not written.
    for (int n = 0; n < width * depth / 8; ++n) {
      // Unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same page on
      // every platform. The lowest bits of such a generator repeat after a few steps, which is why
      // only bits 8 and up are used.
      state = state * 1664525u + 1013904223u;
      // Ink lies in 0 to 89 and ground in 150 to 249, so the gap between them leaves room for a
      // split. Inverted for a light page, ink is 166 to 255 and ground 6 to 105.
      const int value = (state >> 24) % 4 == 0 ? (state >> 8) % 90 : 150 + (state >> 8) % 100;
      SET_DATA_BYTE(data + y * wpl, n, light ? 255 - value : value);
    }
  }
  return pix;
}

// The histogram of one channel and the foreground of the rectangle, a
// pixel and a channel at a time, as the definitions read.
void PlainHistogram(Image pix, int channel, int left, int top, int width, int height,
                    int *histogram) {
  // One channel for a grey page, four for a 32-bit one.
  const int channels = pixGetDepth(pix) / 8;
  std::fill(histogram, histogram + 256, 0);
  for (int y = top; y < top + height; ++y) {
    const l_uint32 *line = pixGetData(pix) + y * pixGetWpl(pix);
    for (int x = left; x < left + width; ++x) {
      // GET_DATA_BYTE counts bytes from left to right in the image whatever the byte order of the
      // machine, which a plain byte pointer into the words would not.
      ++histogram[GET_DATA_BYTE(line, x * channels + channel)];
    }
  }
}

// Takes its thresholds from OtsuThreshold itself, so a comparison with this image tests the pass
// over the pixels and not the choice of thresholds.
Image PlainThreshold(Image pix, int left, int top, int width, int height) {
  const int channels = pixGetDepth(pix) / 8;
  std::vector<int> thresholds;
  std::vector<int> hi_values;
  OtsuThreshold(pix, left, top, width, height, thresholds, hi_values);
  // pixCreate clears the image, so padding bits are 0 and pixels that no channel claims stay
  // background.
  Image out = pixCreate(width, height, 1);
  for (int y = 0; y < height; ++y) {
    const l_uint32 *line = pixGetData(pix) + (y + top) * pixGetWpl(pix);
    l_uint32 *out_line = pixGetData(out) + y * pixGetWpl(out);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int byte = GET_DATA_BYTE(line, (x + left) * channels + c);
        // With hi value 0 ink is above the threshold, with 1 it is at or below, and a negative one
        // leaves the channel out. For threshold 128 and hi value 1, byte 100 gives false == false,
        // which is ink. One channel is enough to set the bit.
        if (hi_values[c] >= 0 && (byte > thresholds[c]) == (hi_values[c] == 0)) {
          SET_DATA_BIT(out_line, x);
        }
      }
    }
  }
  return out;
}

// The word-at-a-time histogram and threshold pass give the bits of the
// plain computation, padding bits included, for rectangles that start and
// end inside a source word and an output word, on grey and colour pages.
TEST(OtsuThresholdTest, WordPassesMatchThePlainComputation) {
  struct Case {
    int depth, width, height, left, top, rect_width, rect_height;
    bool light;
  };
  // Widths 31, 32 and 33 lie round the 32 pixels of one output word. A left edge of 3 starts
  // inside a four-byte source word, 4 and 8 on a boundary. Left 4 with width 69 ends one byte into
  // source word 18 and fills two output words and 5 bits of a third.
  const Case cases[] = {
      {8, 1, 1, 0, 0, 1, 1, false},    {8, 31, 3, 0, 0, 31, 3, false},
      {8, 32, 2, 0, 0, 32, 2, true},   {8, 33, 4, 0, 0, 33, 4, false},
      {8, 100, 4, 4, 1, 69, 3, true},  {8, 200, 3, 8, 0, 192, 3, false},
      {8, 70, 3, 4, 0, 66, 3, false},  {8, 97, 5, 3, 1, 61, 3, false},
      {8, 100, 6, 1, 2, 2, 3, true},   {8, 130, 7, 5, 0, 123, 7, false},
      {8, 64, 3, 7, 1, 57, 2, true},   {32, 1, 2, 0, 0, 1, 2, false},
      {32, 33, 3, 0, 0, 33, 3, true},  {32, 70, 4, 2, 1, 65, 3, false},
      {32, 40, 5, 39, 4, 1, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " bpp " << c.width << "x" << c.height << " rect "
                                    << c.left << "," << c.top << " " << c.rect_width << "x"
                                    << c.rect_height << (c.light ? " light" : " dark"));
    // The seed depends on the case alone, so a failure can be repeated.
    OwnedImage page(Noise(c.width, c.height, c.depth, c.width * 31 + c.left, c.light));
    for (int channel = 0; channel < c.depth / 8; ++channel) {
      int expected[256];
      int got[256];
      PlainHistogram(page.pix, channel, c.left, c.top, c.rect_width, c.rect_height, expected);
      HistogramRect(page.pix, channel, c.left, c.top, c.rect_width, c.rect_height, got);
      EXPECT_TRUE(std::equal(expected, expected + 256, got)) << "channel " << channel;
    }
    ImageThresholder thresholder;
    thresholder.SetImage(page.pix);
    // Comes after SetImage, because the rectangle is clipped against the image held at that
    // moment.
    thresholder.SetRectangle(c.left, c.top, c.rect_width, c.rect_height);
    OwnedImage binary(ThresholdMethod0(&thresholder));
    OwnedImage expected(PlainThreshold(page.pix, c.left, c.top, c.rect_width, c.rect_height));
    ASSERT_NE(binary.pix, nullptr);
    // Equal widths mean equal words per line. The word comparison below relies on this and would
    // otherwise read past the end of the smaller image.
    ASSERT_EQ(pixGetWidth(binary.pix), c.rect_width);
    ASSERT_EQ(pixGetHeight(binary.pix), c.rect_height);
    // Whole words are compared, so a stray bit in the padding after the last pixel fails the test
    // too.
    const size_t words = static_cast<size_t>(pixGetWpl(expected.pix)) * c.rect_height;
    EXPECT_TRUE(std::equal(pixGetData(expected.pix), pixGetData(expected.pix) + words,
                           pixGetData(binary.pix)));
  }
}

// The threshold pass opened to a caller with thresholds of its own.
class OpenThresholder : public ImageThresholder {
 public:
  using ImageThresholder::ThresholdRectToPix;
};

// A grey pixel is foreground when its value is above the threshold (or at
// or below it, for hi-value 1), whatever the threshold: below every value,
// above every value, or at the byte range's ends.
TEST(OtsuThresholdTest, ThresholdPassTakesAnyThreshold) {
  OwnedImage page(Noise(40, 3, 8, 7, false));
  OpenThresholder thresholder;
  thresholder.SetImage(page.pix);
  // The values on both sides of the byte range catch a threshold that is narrowed to a byte or
  // overflows. At 256 no byte is above, so hi value 0 gives an empty image and 1 a full one; at -1
  // it is the other way round.
  for (int threshold : {INT_MIN, -1000, -2, -1, 0, 128, 254, 255, 256, 1000, INT_MAX}) {
    for (int hi_value : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "threshold " << threshold << " hi " << hi_value);
      Image out;
      thresholder.ThresholdRectToPix(page.pix, 1, {threshold}, {hi_value}, &out);
      OwnedImage binary(out);
      ASSERT_NE(binary.pix, nullptr);
      // Counting the mismatches gives one message for a combination instead of up to 120.
      int wrong = 0;
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 40; ++x) {
          l_uint32 value = 0;
          pixGetPixel(page.pix, x, y, &value);
          const bool foreground = (static_cast<int>(value) > threshold) == (hi_value == 0);
          wrong += Black(binary.pix, x, y) != foreground ? 1 : 0;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(OtsuStatsTest, SplitsTwoPeaksAndRefusesOne) {
  // H receives the total of the histogram, 10 + 30 = 40, and omega0 the pixels at or below the
  // threshold, here the 10 of value 20.
  int histogram[256] = {};
  histogram[20] = 10;
  histogram[200] = 30;
  int H = 0;
  int omega0 = 0;
  // Every t from 20 to 199 gives the same split; the lowest is kept.
  EXPECT_EQ(OtsuStats(histogram, &H, &omega0), 20);
  EXPECT_EQ(H, 40);
  EXPECT_EQ(omega0, 10);
  int single[256] = {};
  single[77] = 50;
  // One value cannot be divided: the result is -1 and nothing counts as below, yet H is still
  // filled in.
  EXPECT_EQ(OtsuStats(single, &H, &omega0), -1);
  EXPECT_EQ(H, 50);
  EXPECT_EQ(omega0, 0);
  // Only the value 255 cannot be split off.
  int top[256] = {};
  top[254] = 3;
  top[255] = 4;
  // The threshold belongs to the lower class, so 254 separates 254 from 255. Both output pointers
  // may be null.
  EXPECT_EQ(OtsuStats(top, nullptr, nullptr), 254);
}

TEST(OtsuThresholdTest, UniformImageHasNoThresholdAndIsAllBackground) {
  OwnedImage grey(Grey(20, 10, 140));
  std::vector<int> thresholds;
  std::vector<int> hi_values;
  // The return value is the number of channels, and both vectors get one entry for each.
  EXPECT_EQ(OtsuThreshold(grey.pix, 0, 0, 20, 10, thresholds, hi_values), 1);
  EXPECT_EQ(thresholds, std::vector<int>{-1});
  // Threshold -1 with hi value 1 asks for bytes at or below -1. There are none, so the page comes
  // out as background without a special case in the pixel pass.
  EXPECT_EQ(hi_values, std::vector<int>{1});

  ImageThresholder thresholder;
  thresholder.SetImage(grey.pix);
  OwnedImage binary(ThresholdMethod0(&thresholder));
  EXPECT_TRUE(binary.pix.isZero());
  OwnedImage fill(thresholder.GetPixRectThresholds());
  ASSERT_NE(fill.pix, nullptr);
  l_uint32 value = 0;
  pixGetPixel(fill.pix, 5, 5, &value);
  // The image of thresholds holds 128 where there was no split, since -1 does not fit in a byte.
  EXPECT_EQ(value, 128u);
}

TEST(OtsuThresholdTest, DarkTextOnLightAndLightTextOnDark) {
  // Text is the minority: 10 % dark on light, then 20 % light on dark.
  struct Case {
    int ground, ink;
    int expected_hi;
  };
  const Case cases[] = {{230, 30, 1}, {30, 230, 0}};
  for (const Case &c : cases) {
    OwnedImage grey(Grey(10, 10, c.ground));
    const int inked = c.expected_hi == 1 ? 10 : 20;
    for (int i = 0; i < inked; ++i) {
      // Fills from the top row down, 10 pixels for one row or 20 for two. So (0, 0) is ink and (9,
      // 9) ground in both cases.
      pixSetPixel(grey.pix, i % 10, i / 10, c.ink);
    }
    std::vector<int> thresholds;
    std::vector<int> hi_values;
    OtsuThreshold(grey.pix, 0, 0, 10, 10, thresholds, hi_values);
    EXPECT_EQ(hi_values[0], c.expected_hi) << c.ground;
    // The darker value itself is an acceptable threshold because equal counts as below; the
    // lighter value would leave nothing above it.
    EXPECT_GE(thresholds[0], 30);
    EXPECT_LT(thresholds[0], 230);

    ImageThresholder thresholder;
    thresholder.SetImage(grey.pix);
    OwnedImage binary(ThresholdMethod0(&thresholder));
    ASSERT_EQ(pixGetDepth(binary.pix), 1);
    l_int32 count = 0;
    pixCountPixels(binary.pix, &count, nullptr);
    EXPECT_EQ(count, inked) << c.ground;
    EXPECT_TRUE(Black(binary.pix, 0, 0));
    EXPECT_FALSE(Black(binary.pix, 9, 9));
  }
}

TEST(OtsuThresholdTest, RgbChannelsDecideTogetherOrTheStrongestAlone) {
  // Two channels with a clear minority each: either one makes ink.
  OwnedImage two(Rgb(10, 10, 200, 200, 200));
  SetRgb(two.pix, 0, 0, 10, 200, 200); // dark only in red
  SetRgb(two.pix, 1, 0, 200, 10, 200); // dark only in green
  ImageThresholder thresholder;
  thresholder.SetImage(two.pix);
  // Red and green each have 1 dark pixel in 100. Blue is uniform and must add no ink, or (2, 0)
  // would be black as well.
  OwnedImage binary(ThresholdMethod0(&thresholder));
  EXPECT_TRUE(Black(binary.pix, 0, 0));
  EXPECT_TRUE(Black(binary.pix, 1, 0));
  EXPECT_FALSE(Black(binary.pix, 2, 0));

  // No channel has a clear majority: the channel farthest from an even
  // split decides, the others are ignored.
  OwnedImage even(Rgb(10, 10, 200, 200, 200));
  for (int x = 0; x < 10; ++x) {
    for (int y = 0; y < 10; ++y) {
      const bool red_dark = y < 4;    // 40 % dark in red
      const bool green_dark = y >= 5; // 50 % dark in green
      SetRgb(even.pix, x, y, red_dark ? 10 : 200, green_dark ? 10 : 200, 200);
    }
  }
  std::vector<int> thresholds;
  std::vector<int> hi_values;
  // Four channels and not three: the unused byte of a 32-bit pixel is counted with the colours.
  EXPECT_EQ(OtsuThreshold(even.pix, 0, 0, 10, 10, thresholds, hi_values), 4);
  // Red has 40 of 100 pixels dark and green 50, so red is farther from half and decides. The -1 of
  // the others tells the pixel pass to skip them.
  EXPECT_EQ(hi_values[0], 1);
  EXPECT_EQ(hi_values[1], -1);
  EXPECT_EQ(hi_values[2], -1);
  thresholder.SetImage(even.pix);
  OwnedImage by_red(ThresholdMethod0(&thresholder));
  EXPECT_TRUE(Black(by_red.pix, 0, 0));
  EXPECT_FALSE(Black(by_red.pix, 0, 7)); // green-dark only
}

TEST(ImageThresholderTest, BinaryInputIsCopiedByEveryMethod) {
  OwnedImage page(pixCreate(30, 20, 1));
  pixSetPixel(page.pix, 3, 4, 1);
  ThresholdParams params;
  ImageThresholder thresholder;
  thresholder.SetImage(page.pix);
  EXPECT_TRUE(thresholder.IsBinary());
  OwnedImage method0(ThresholdMethod0(&thresholder));
  // Has to be another image and not a second reference, as callers write to the result.
  EXPECT_NE(method0.pix, page.pix);
  EXPECT_TRUE(Black(method0.pix, 3, 4));
  EXPECT_EQ(thresholder.GetPixRectThresholds(), nullptr);
  for (ThresholdMethod method : {ThresholdMethod::LeptonicaOtsu, ThresholdMethod::Sauvola}) {
    ThresholdResult result = thresholder.Threshold(params.params(), method);
    EXPECT_TRUE(result.ok);
    // A page that is already binary is not thresholded, so there is neither a grey image nor one
    // of thresholds to return, and only the binary one needs to be destroyed.
    EXPECT_EQ(result.grey, nullptr);
    EXPECT_EQ(result.thresholds, nullptr);
    ASSERT_NE(result.binary, nullptr);
    EXPECT_NE(result.binary, page.pix);
    EXPECT_TRUE(Black(result.binary, 3, 4));
    EXPECT_EQ(pixGetWidth(result.binary), 30);
    result.binary.destroy();
  }
}

TEST(ImageThresholderTest, EveryMethodRefusesASideOver32767) {
  ThresholdParams params;
  struct Case {
    int width, height, depth;
  };
  const Case cases[] = {{32768, 2, 8}, {2, 32768, 8}, {32768, 2, 1}};
  for (const Case &c : cases) {
    OwnedImage page(pixCreate(c.width, c.height, c.depth));
    ImageThresholder thresholder;
    thresholder.SetImage(page.pix);
    Image out;
    // One capture spans all three calls, so the message is expected three times: once from
    // ThresholdToPix and once from each method.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(thresholder.ThresholdToPix(&out));
    for (ThresholdMethod method : {ThresholdMethod::LeptonicaOtsu, ThresholdMethod::Sauvola}) {
      ThresholdResult result = thresholder.Threshold(params.params(), method);
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.binary, nullptr);
      EXPECT_EQ(result.grey, nullptr);
      EXPECT_EQ(result.thresholds, nullptr);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line =
        "Image too large: (" + std::to_string(c.width) + ", " + std::to_string(c.height) + ")\n";
    size_t count = 0;
    // Searching on from at + 1 steps over the match just counted; from at the loop would never
    // end.
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 3u) << err;
  }
  // 32767 itself is accepted.
  OwnedImage edge(pixCreate(32767, 2, 1));
  ImageThresholder thresholder;
  thresholder.SetImage(edge.pix);
  OwnedImage out(ThresholdMethod0(&thresholder));
  EXPECT_EQ(pixGetWidth(out.pix), 32767);
}

TEST(ImageThresholderTest, EmptyThresholderDoesNotSucceed) {
  ThresholdParams params;
  ImageThresholder thresholder;
  Image out;
  // No image was set, and both entry points have to report this instead of returning an empty
  // success.
  EXPECT_FALSE(thresholder.ThresholdToPix(&out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(thresholder.Threshold(params.params(), ThresholdMethod::Sauvola).ok);
}

// The tiling that the debug lines report.
std::string DebugLines(int width, int height, int ppi, ThresholdMethod method,
                       ThresholdParams *params, bool *ok) {
  OwnedImage grey(Grey(width, height, 200));
  // A single dark pixel gives the page a second value.
  pixSetPixel(grey.pix, 1, 1, 0);
  // Set before SetImage, since the thresholder takes its resolution from the image it is given.
  pixSetResolution(grey.pix, ppi, ppi);
  ImageThresholder thresholder;
  thresholder.SetImage(grey.pix);
  params->thresholding_debug = true;
  testing::internal::CaptureStderr();
  ThresholdResult result = thresholder.Threshold(params->params(), method);
  std::string err = testing::internal::GetCapturedStderr();
  // Switched off again because callers reuse the same parameters for further runs.
  params->thresholding_debug = false;
  *ok = result.ok;
  if (result.ok) {
    EXPECT_EQ(pixGetDepth(result.binary), 1);
    EXPECT_EQ(pixGetWidth(result.binary), width);
    EXPECT_EQ(pixGetDepth(result.grey), 8);
    EXPECT_NE(result.thresholds, nullptr);
  }
  result.grey.destroy();
  result.binary.destroy();
  result.thresholds.destroy();
  return err;
}

TEST(ImageThresholderTest, SauvolaAndTiledOtsuSizesFollowTheResolution) {
  ThresholdParams params;
  struct Case {
    int width, height;
    ThresholdMethod method;
    const char *line;
  };
  // At 300 ppi the setting 0.33 gives 0.33 * 300 = 99 pixels for window and tile alike. Widths 374
  // and 375 sit on either side of the step from one tile to two.
  const Case cases[] = {
      {375, 1000, ThresholdMethod::Sauvola, "window size: 99  kfactor: 0.340  nx:2  ny: 4\n"},
      {374, 1000, ThresholdMethod::Sauvola, "window size: 99  kfactor: 0.340  nx:1  ny: 4\n"},
      // Too narrow for Sauvola: the tiled Otsu runs instead.
      {6, 1000, ThresholdMethod::Sauvola, "tile size: 99  smooth_size: 0  score_fraction: 0.10\n"},
      {400, 300, ThresholdMethod::LeptonicaOtsu,
       "tile size: 99  smooth_size: 0  score_fraction: 0.10\n"},
  };
  for (const Case &c : cases) {
    bool ok = false;
    const std::string err = DebugLines(c.width, c.height, 300, c.method, &params, &ok);
    EXPECT_THAT(err, HasSubstr(c.line)) << c.width;
    EXPECT_THAT(err, HasSubstr("\nimage width: " + std::to_string(c.width) +
                               "  height: " + std::to_string(c.height) + "  ppi: 300\n"));
    EXPECT_TRUE(ok) << c.width;
  }
  // The window never exceeds the short side less 3; tiles stay 16 or more;
  // a negative k counts as 0.
  params.thresholding_kfactor = -1.0;
  bool ok = false;
  // The short side of 30 less 3 leaves 27, below the 99 that the resolution asks for.
  EXPECT_THAT(DebugLines(40, 30, 300, ThresholdMethod::Sauvola, &params, &ok),
              HasSubstr("window size: 27  kfactor: 0.000  nx:1  ny: 1\n"));
  params.thresholding_smooth_kernel_size = 0.1;
  // 0.33 * 10 = 3.3 is raised to the least tile of 16, while the smoothing size 0.1 * 10 = 1 is
  // used as it is. The negative k set above is still in force but has no part in this method.
  EXPECT_THAT(DebugLines(100, 100, 10, ThresholdMethod::LeptonicaOtsu, &params, &ok),
              HasSubstr("tile size: 16  smooth_size: 1  score_fraction: 0.10\n"));
}

TEST(ImageThresholderTest, SetImageKeepsOrWidensTheDepth) {
  struct Case {
    int depth;
    bool colormap;
    int held_depth;
  };
  const Case cases[] = {{1, false, 1}, {2, false, 8},   {4, false, 8},  {8, false, 8},
                        {8, true, 8},  {16, false, 16}, {32, false, 32}};
  for (const Case &c : cases) {
    OwnedImage page(pixCreate(12, 9, c.depth));
    if (c.colormap) {
      // Index 0 is white and index 1 black, so the cleared page is white and the one pixel set to
      // 1 is dark. pixSetColormap hands the map to the page, which frees it.
      PIXCMAP *map = pixcmapCreate(8);
      pixcmapAddColor(map, 255, 255, 255);
      pixcmapAddColor(map, 0, 0, 0);
      pixSetColormap(page.pix, map);
      pixSetPixel(page.pix, 2, 2, 1);
    }
    // The two resolutions differ so that the checks below show which one is used, the vertical.
    pixSetResolution(page.pix, 150, 200);
    ImageThresholder thresholder;
    thresholder.SetImage(page.pix);
    EXPECT_EQ(thresholder.IsBinary(), c.held_depth == 1) << c.depth;
    EXPECT_EQ(thresholder.GetSourceYResolution(), 200);
    EXPECT_EQ(thresholder.GetScaledEstimatedResolution(), 200);
    OwnedImage rect(thresholder.GetPixRect());
    // Depths 2 and 4 are widened to 8, the others kept; a colour map survives in the image held
    // and is only removed from the grey version.
    EXPECT_EQ(pixGetDepth(rect.pix), c.held_depth) << c.depth;
    EXPECT_EQ(pixGetColormap(rect.pix) != nullptr, c.colormap);
    OwnedImage grey(thresholder.GetPixRectGrey());
    EXPECT_EQ(pixGetDepth(grey.pix), 8) << c.depth;
    EXPECT_EQ(pixGetColormap(grey.pix), nullptr);
    if (c.colormap) {
      // The map goes before thresholding: the one dark pixel is ink.
      OwnedImage binary(ThresholdMethod0(&thresholder));
      EXPECT_TRUE(Black(binary.pix, 2, 2));
      EXPECT_FALSE(Black(binary.pix, 3, 3));
    }
  }
}

// A shared image is held without a copy where no conversion is needed, and
// no method's binary image writes through to the caller's pixels.
TEST(ImageThresholderTest, SharedImageIsHeldAsItIsAndNeverWritten) {
  struct Case {
    int depth;
    bool held_as_given;
  };
  // Depth 2 has to be converted to 8 bits and therefore cannot share the caller's pixels.
  const Case cases[] = {{1, true}, {2, false}, {8, true}, {32, true}};
  ThresholdParams params;
  for (const Case &c : cases) {
    OwnedImage page(pixCreate(40, 30, c.depth));
    // White is 0 at one bit, the three colour bytes full at 32, and otherwise the largest value of
    // the depth: (1 << 2) - 1 = 3, (1 << 8) - 1 = 255.
    const l_uint32 white = c.depth == 1 ? 0 : (c.depth == 32 ? 0xffffff00 : (1u << c.depth) - 1);
    pixSetAllArbitrary(page.pix, white);
    // A dark block: ink at every depth (1-bit ink is set, the others dark).
    for (int y = 10; y < 20; ++y) {
      for (int x = 5; x < 25; ++x) {
        pixSetPixel(page.pix, x, y, c.depth == 1 ? 1 : 0);
      }
    }
    // A separate copy of the pixels, not another reference, or the comparison at the end would
    // compare the page with itself.
    OwnedImage before(pixCopy(nullptr, page.pix));
    ImageThresholder thresholder;
    thresholder.ShareImage(page.pix);
    {
      OwnedImage rect(thresholder.GetPixRect());
      // Compares the pixel buffers and not the handles, which shows sharing even if the Pix around
      // the data is a new one.
      EXPECT_EQ(pixGetData(rect.pix) == pixGetData(page.pix), c.held_as_given) << c.depth;
    }
    OwnedImage method0(ThresholdMethod0(&thresholder));
    ASSERT_NE(method0.pix, nullptr) << c.depth;
    EXPECT_TRUE(Black(method0.pix, 10, 15)) << c.depth;
    EXPECT_NE(pixGetData(method0.pix), pixGetData(page.pix)) << c.depth;
    // Layout writes to the binary image (line removal): the page stays.
    pixSetAll(method0.pix);
    for (ThresholdMethod method : {ThresholdMethod::LeptonicaOtsu, ThresholdMethod::Sauvola}) {
      ThresholdResult result = thresholder.Threshold(params.params(), method);
      ASSERT_TRUE(result.ok) << c.depth;
      EXPECT_NE(pixGetData(result.binary), pixGetData(page.pix)) << c.depth;
      // Overwrites the whole result, so any memory shared with the page would show in the
      // comparison below.
      pixSetAll(result.binary);
      result.grey.destroy();
      result.binary.destroy();
      result.thresholds.destroy();
    }
    l_int32 same = 0;
    pixEqual(page.pix, before.pix, &same);
    EXPECT_TRUE(same) << c.depth;
    // The held image does not change either: thresholding again gives the
    // first binary image.
    OwnedImage again(ThresholdMethod0(&thresholder));
    EXPECT_TRUE(Black(again.pix, 10, 15)) << c.depth;
    EXPECT_FALSE(Black(again.pix, 30, 25)) << c.depth;
  }
}

TEST(ImageThresholderTest, RawRowsOfEachPixelSize) {
  ImageThresholder thresholder;
  // One bit per pixel, set bits are paper; the row has a padding byte.
  const unsigned char bits[] = {0xFF, 0x0F, 0x00, 0xAA, 0xAA, 0x00};
  // The arguments after the data are width, height, bytes per pixel (0 stands for one bit) and
  // bytes per row. 16 pixels take two bytes, so the third byte of each row is skipped.
  thresholder.SetImage(bits, 16, 2, 0, 3);
  EXPECT_TRUE(thresholder.IsBinary());
  OwnedImage one(thresholder.GetPixRect());
  for (int x = 0; x < 8; ++x) {
    EXPECT_FALSE(Black(one.pix, x, 0)) << x;
  }
  // Of 0x0F the four high bits are clear, so pixels 8 to 11 are ink and 12 to 15 paper. 0xAA in
  // the second row alternates, starting with paper.
  EXPECT_TRUE(Black(one.pix, 8, 0));
  EXPECT_FALSE(Black(one.pix, 12, 0));
  EXPECT_FALSE(Black(one.pix, 0, 1));
  EXPECT_TRUE(Black(one.pix, 1, 1));

  const unsigned char rgb[] = {10, 20, 30, 40, 50, 60};
  thresholder.SetImage(rgb, 2, 1, 3, 6);
  OwnedImage colour(thresholder.GetPixRect());
  ASSERT_EQ(pixGetDepth(colour.pix), 32);
  l_uint32 value = 0;
  pixGetPixel(colour.pix, 1, 0, &value);
  l_int32 r, g, b;
  extractRGBValues(value, &r, &g, &b);
  EXPECT_EQ(r, 40);
  EXPECT_EQ(g, 50);
  EXPECT_EQ(b, 60);
  // Three-byte input leaves the lowest byte of the 32-bit pixel at 0.
  EXPECT_EQ(value & 0xff, 0u);

  const unsigned char words[] = {1, 2, 3, 4};
  thresholder.SetImage(words, 1, 1, 4, 4);
  OwnedImage packed(thresholder.GetPixRect());
  pixGetPixel(packed.pix, 0, 0, &value);
  // Four-byte pixels are taken over as they are, the first byte in the highest position.
  EXPECT_EQ(value, 0x01020304u);

  const unsigned char grey[] = {7, 9, 11};
  thresholder.SetImage(grey, 3, 1, 1, 3);
  OwnedImage eight(thresholder.GetPixRect());
  pixGetPixel(eight.pix, 2, 0, &value);
  EXPECT_EQ(value, 11u);

  testing::internal::CaptureStderr();
  thresholder.SetImage(grey, 1, 1, 2, 2);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("Cannot convert RAW image to Pix with bpp = 16\n"));
  // A depth Leptonica cannot make leaves the thresholder empty.
  testing::internal::CaptureStderr();
  // Five bytes per pixel would be 40 bits. The grey image held until now must be gone too, not
  // kept as if the call had not happened.
  thresholder.SetImage(grey, 1, 1, 5, 5);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(thresholder.IsEmpty());
}

TEST(ImageThresholderTest, RectangleIsClippedAndCutOut) {
  OwnedImage page(Grey(20, 10, 255));
  pixSetPixel(page.pix, 15, 8, 0);
  ImageThresholder thresholder;
  thresholder.SetImage(page.pix);
  int l, t, w, h, iw, ih;
  thresholder.GetImageSizes(&l, &t, &w, &h, &iw, &ih);
  // The sizes come as left, top, width and height of the rectangle, then width and height of the
  // image. Without SetRectangle the rectangle is the whole image.
  EXPECT_EQ(std::vector<int>({l, t, w, h, iw, ih}), std::vector<int>({0, 0, 20, 10, 20, 10}));
  // Whole image: new references to the held copy, not cuts.
  OwnedImage whole(thresholder.GetPixRect());
  OwnedImage again(thresholder.GetPixRect());
  EXPECT_EQ(static_cast<Pix *>(whole.pix), static_cast<Pix *>(again.pix));
  EXPECT_NE(static_cast<Pix *>(whole.pix), static_cast<Pix *>(page.pix));
  thresholder.SetRectangle(10, 5, 50, 50);
  thresholder.GetImageSizes(&l, &t, &w, &h, &iw, &ih);
  EXPECT_EQ(std::vector<int>({l, t, w, h}), std::vector<int>({10, 5, 10, 5}));
  // The far edges are worked out before clipping: -5 + 8 = 3 leaves a width of 3 from the left
  // border, and -5 + 100 = 95 is cut to the height of 10.
  thresholder.SetRectangle(-5, -5, 8, 100);
  thresholder.GetImageSizes(&l, &t, &w, &h, &iw, &ih);
  EXPECT_EQ(std::vector<int>({l, t, w, h}), std::vector<int>({0, 0, 3, 10}));
  // Far edges beyond the int range clip like any other.
  thresholder.SetRectangle(5, 2, INT_MAX, INT_MAX);
  thresholder.GetImageSizes(&l, &t, &w, &h, &iw, &ih);
  EXPECT_EQ(std::vector<int>({l, t, w, h}), std::vector<int>({5, 2, 15, 8}));
  // Here the far edges are INT_MIN + INT_MAX = -1, left of and above the image, so the rectangle
  // is empty rather than negative in size.
  thresholder.SetRectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  thresholder.GetImageSizes(&l, &t, &w, &h, &iw, &ih);
  EXPECT_EQ(std::vector<int>({l, t, w, h}), std::vector<int>({0, 0, 0, 0}));
  thresholder.SetRectangle(10, 5, 10, 5);
  OwnedImage cut(thresholder.GetPixRect());
  EXPECT_EQ(pixGetWidth(cut.pix), 10);
  EXPECT_EQ(pixGetHeight(cut.pix), 5);
  OwnedImage binary(ThresholdMethod0(&thresholder));
  EXPECT_EQ(pixGetWidth(binary.pix), 10);
  // Coordinates in the result count from the corner of the rectangle: (15, 8) less (10, 5) is (5,
  // 3).
  EXPECT_TRUE(Black(binary.pix, 5, 3));
  l_int32 count = 0;
  pixCountPixels(binary.pix, &count, nullptr);
  EXPECT_EQ(count, 1);
}

// A rectangle that holds no pixel of the image, grey or binary, gives no
// binary image, and no method claims success without one.
TEST(ImageThresholderTest, RectangleOutsideTheImageIsRefused) {
  ThresholdParams params;
  // Grey pages go through the thresholds and binary ones are cut out directly, so both routes have
  // to refuse.
  for (int depth : {8, 1}) {
    OwnedImage page(depth == 8 ? Grey(20, 10, 200) : Image(pixCreate(20, 10, 1)));
    ImageThresholder thresholder;
    thresholder.SetImage(page.pix);
    // Right of the image, starting exactly at its lower border, without width, and with a negative
    // height.
    const int rects[][4] = {{30, 0, 5, 5}, {0, 10, 5, 5}, {3, 3, 0, 4}, {3, 3, 4, -2}};
    for (const auto &r : rects) {
      thresholder.SetRectangle(r[0], r[1], r[2], r[3]);
      Image out;
      // Keeps the messages of the refused calls out of the test log; their text is not checked.
      testing::internal::CaptureStderr();
      EXPECT_FALSE(thresholder.ThresholdToPix(&out)) << depth << " " << r[0] << "," << r[1];
      EXPECT_EQ(out, nullptr);
      for (ThresholdMethod method : {ThresholdMethod::LeptonicaOtsu, ThresholdMethod::Sauvola}) {
        ThresholdResult result = thresholder.Threshold(params.params(), method);
        EXPECT_FALSE(result.ok) << depth << " " << r[0] << "," << r[1];
        EXPECT_EQ(result.binary, nullptr);
        // A refused call may still hand back these two images, so they are released even though ok
        // is false.
        result.grey.destroy();
        result.thresholds.destroy();
      }
      testing::internal::GetCapturedStderr();
    }
  }
}

// Window, tile and smoothing settings far beyond any image saturate instead
// of wrapping: the window still shrinks to the short side less 3 and the
// tile is as large as an int allows, so both methods still succeed.
TEST(ImageThresholderTest, HugeSizeSettingsSaturate) {
  ThresholdParams params;
  params.thresholding_window_size = 1e30;
  params.thresholding_tile_size = 1e30;
  params.thresholding_smooth_kernel_size = 1e30;
  bool ok = false;
  EXPECT_THAT(DebugLines(40, 30, 300, ThresholdMethod::Sauvola, &params, &ok),
              HasSubstr("window size: 27  kfactor: 0.340  nx:1  ny: 1\n"));
  EXPECT_TRUE(ok);
  // 2147483647 is the largest int: 1e30 * 300 is far beyond it, and converting such a value to int
  // unchecked is undefined behaviour.
  EXPECT_THAT(DebugLines(40, 30, 300, ThresholdMethod::LeptonicaOtsu, &params, &ok),
              HasSubstr("tile size: 2147483647  smooth_size: 2147483647  score_fraction: 0.10\n"));
  EXPECT_TRUE(ok);
  params.thresholding_window_size = -1e30;
  params.thresholding_tile_size = -1e30;
  // Far below zero the window stops at its lower limit of 7, as the tile does at 16 in the next
  // call.
  EXPECT_THAT(DebugLines(40, 30, 300, ThresholdMethod::Sauvola, &params, &ok),
              HasSubstr("window size: 7  kfactor: 0.340  nx:1  ny: 1\n"));
  // Back to no smoothing, so that the last line shows the effect of the negative tile size alone.
  params.thresholding_smooth_kernel_size = 0.0;
  EXPECT_THAT(DebugLines(40, 30, 300, ThresholdMethod::LeptonicaOtsu, &params, &ok),
              HasSubstr("tile size: 16  smooth_size: 0  score_fraction: 0.10\n"));
  EXPECT_TRUE(ok);
}

} // namespace
} // namespace zorvangel
