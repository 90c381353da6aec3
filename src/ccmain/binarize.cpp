/*
 * Turns a page image into a one-bit image in which set bits are foreground. The thresholder holds
 * one image and a rectangle inside it; taking a new image resets the rectangle to the full size,
 * so a smaller one has to be set afterwards. From there one path finds a single Otsu threshold per
 * channel from histograms, decides which side of it is foreground and writes the bits through
 * lookup tables. The other path makes a grey cut of the rectangle and hands it to Leptonica's
 * tiled Sauvola or Otsu methods, with window and tile sizes scaled by the image resolution. An
 * image that is already one-bit skips both and is copied.
 */
#include "binarize.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <leptonica/allheaders.h>

#include "helpers.h"
#include "params.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A parameter's value by name, globals first, as the API reads it; the
// fallback when no parameter has the name.
template <class P, class V>
V ParamByName(const char *name, const std::vector<P *> &globals, const ParamsVectors *params,
              const std::vector<P *> ParamsVectors::*member, V fallback) {
  // Static because members may refer to it; with null params only the globals can supply the
  // value.
  static const std::vector<P *> kNone;
  const std::vector<P *> &members = params != nullptr ? params->*member : kNone;
  P *param = ParamUtils::FindParam<P>(name, globals, members);
  return param != nullptr ? static_cast<V>(param->value()) : fallback;
}

bool BoolByName(const char *name, const ParamsVectors *params) {
  return ParamByName<BoolParam, bool>(name, GlobalParams()->bool_params, params,
                                      &ParamsVectors::bool_params, false);
}

// An unknown name gives 0.0, which the callers' lower limits then raise where a size of zero would
// not work.
double DoubleByName(const char *name, const ParamsVectors *params) {
  return ParamByName<DoubleParam, double>(name, GlobalParams()->double_params, params,
                                          &ParamsVectors::double_params, 0.0);
}

#ifdef L_LITTLE_ENDIAN
// The threshold pass for one grey channel whose rectangle (left, width,
// height) starts at a whole source word; foreground is a value above the
// threshold, or at or below it when invert is set.
void ThresholdGreyRows(const l_uint32 *src_line, int src_wpl, int rect_left, int rect_width,
                       int rect_height, int threshold, bool invert, l_uint32 *out, int out_wpl) {
  // The test of every byte of the row's source words, in memory order: a
  // loop the compiler runs on vectors. Bytes past the row's last word stay 0.
  const int out_words = (rect_width + 31) / 32;
  // Rounded up to whole words because pixels lie in reverse byte order within a word: at width 5,
  // pixel 4 sits in memory byte 7, so all 8 bytes must be tested.
  const int row_bytes = (rect_width + 3) & ~3;
  std::vector<uint8_t> tests(static_cast<size_t>(out_words) * 32, 0);
  // Needs a threshold from -1 to 254, which the caller checks; 255 would wrap to 0 and make every
  // pixel pass.
  const auto above = static_cast<uint8_t>(threshold + 1); // value > threshold
  const auto flip = static_cast<uint8_t>(invert ? 1 : 0);
  const int used = rect_width & 31;
  for (int y = 0; y < rect_height; ++y, src_line += src_wpl, out += out_wpl) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(src_line + rect_left / 4);
    uint8_t *test = tests.data();
    for (int i = 0; i < row_bytes; ++i) {
      test[i] = static_cast<uint8_t>((bytes[i] >= above) ^ flip);
    }
    for (int w = 0; w < out_words; ++w, test += 32) {
      // Eight tests at a time into eight bits, bit m of mask from byte m.
      l_uint32 mask = 0;
      for (int q = 0; q < 4; ++q) {
        uint64_t eight;
        memcpy(&eight, test + 8 * q, sizeof(eight));
        // Works only because each test byte is 0 or 1: the partial products then fall on different
        // bits, so no carry disturbs the top byte.
        mask |= static_cast<l_uint32>((eight * 0x0102040810204080ull) >> 56) << (8 * q);
      }
      // Memory byte m holds pixel m ^ 3, which belongs at bit 31 - (m ^ 3),
      // that is m ^ 28: the nibbles in reverse order.
      mask = (mask >> 24) | ((mask >> 8) & 0xff00u) | ((mask << 8) & 0xff0000u) | (mask << 24);
      // Memory byte 0, which is pixel 3, shows the whole way: bit 0 of the mask moves to bit 24 in
      // the byte swap and to bit 28 here.
      mask = ((mask >> 4) & 0x0f0f0f0fu) | ((mask & 0x0f0f0f0fu) << 4);
      out[w] = mask;
    }
    // Clears the bits that came from padding bytes beyond the width: at width 5 only the top five
    // bits stay. The check for 0 also avoids a shift by 32, which is undefined.
    if (used != 0) {
      out[out_words - 1] &= ~0u << (32 - used);
    }
  }
}
#endif

} // namespace

ImageThresholder::ImageThresholder() = default;

ImageThresholder::~ImageThresholder() {
  pix_.destroy();
}

// Releases only the image; the sizes and the rectangle keep their values until another image is
// set.
void ImageThresholder::Clear() {
  pix_.destroy();
}

// The pixels are copied, so the caller may free its buffer after the call. Zero bytes per pixel
// means packed one-bit rows with the leftmost pixel in the top bit.
void ImageThresholder::SetImage(const unsigned char *imagedata, int width, int height,
                                int bytes_per_pixel, int bytes_per_line) {
  int bpp = bytes_per_pixel * 8;
  if (bpp == 0) {
    bpp = 1;
  }
  Image pix = pixCreate(width, height, bpp == 24 ? 32 : bpp);
  if (pix != nullptr && imagedata != nullptr && width > 0) {
    l_uint32 *data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    switch (bpp) {
      case 1:
        for (int y = 0; y < height; ++y, data += wpl, imagedata += bytes_per_line) {
          for (int x = 0; x < width; ++x) {
            // A set input bit is paper.
            if (imagedata[x / 8] & (0x80 >> (x % 8))) {
              // Leptonica shows a set bit as black in one-bit images, so the input is inverted on
              // the way in.
              CLEAR_DATA_BIT(data, x);
            } else {
              SET_DATA_BIT(data, x);
            }
          }
        }
        break;
      case 8:
        for (int y = 0; y < height; ++y, data += wpl, imagedata += bytes_per_line) {
          for (int x = 0; x < width; ++x) {
            // The macro places the byte by its position within the 32-bit word, so a plain memcpy
            // of the row would scramble pixels on a little-endian machine.
            SET_DATA_BYTE(data, x, imagedata[x]);
          }
        }
        break;
      case 24:
      case 32:
        // Red in the most significant byte; RGB leaves the lowest byte 0.
        for (int y = 0; y < height; ++y, data += wpl, imagedata += bytes_per_line) {
          for (int x = 0; x < width; ++x) {
            const unsigned char *p = imagedata + bytes_per_pixel * x;
            // The RGB bytes 0x12, 0x34, 0x56 become 0x12345600.
            data[x] = (static_cast<l_uint32>(p[0]) << 24) | (static_cast<l_uint32>(p[1]) << 16) |
                      (static_cast<l_uint32>(p[2]) << 8) | (bytes_per_pixel == 4 ? p[3] : 0);
          }
        }
        break;
      default:
        tprintf("Cannot convert RAW image to Pix with bpp = %d\n", bpp);
        break;
    }
  } else if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) {
    tprintf("Cannot convert RAW image to Pix with bpp = %d\n", bpp);
  }
  SetImage(pix);
  pix.destroy();
}

void ImageThresholder::SetImage(Image pix) {
  Take(pix, false);
}

// The held image shares pixels with the caller's, so later writes by the caller show up here.
// Depths 2 and 4 are converted and therefore do not share.
void ImageThresholder::ShareImage(Image pix) {
  Take(pix, true);
}

void ImageThresholder::Take(Image pix, bool share) {
  pix_.destroy();
  if (pix == nullptr) {
    image_width_ = 0;
    image_height_ = 0;
    pix_channels_ = 0;
    scale_ = 1;
    Init();
    return;
  }
  image_width_ = pixGetWidth(pix);
  image_height_ = pixGetHeight(pix);
  const int depth = pixGetDepth(pix);
  // Packed depths 2 and 4 become 8 bits, since the channel count and the byte readers below need
  // whole bytes per sample.
  if (depth > 1 && depth < 8) {
    pix_ = pixConvertTo8(pix, false);
  } else {
    // Nothing here writes to the held image, so a shared one stays as the
    // caller left it.
    pix_ = share ? pix.clone() : Image(pixCopy(nullptr, pix));
  }
  // Depth 1 gives 0 channels, the mark of a one-bit image in the methods below; 8 gives 1, 24
  // gives 3 and 32 gives 4.
  pix_channels_ = pix_ != nullptr ? pixGetDepth(pix_) / 8 : 0;
  scale_ = 1;
  yres_ = pix_ != nullptr ? pixGetYRes(pix_) : 0;
  estimated_res_ = yres_;
  // Must come after the sizes are stored, because the rectangle is clamped to them.
  Init();
}

void ImageThresholder::Init() {
  SetRectangle(0, 0, image_width_, image_height_);
}

// In an image 100 wide, left -10 with width 50 keeps columns 0 to 39, and left 120 with width 10
// gives left 100 and width 0. A negative width or height counts as 0.
void ImageThresholder::SetRectangle(int left, int top, int width, int height) {
  // Every pixel reader relies on the rectangle lying inside the image; the
  // far edges are summed wide, so no caller's numbers can overflow.
  const int64_t right = std::clamp<int64_t>(int64_t{left} + std::max(width, 0), 0, image_width_);
  const int64_t bottom = std::clamp<int64_t>(int64_t{top} + std::max(height, 0), 0, image_height_);
  rect_left_ = std::clamp(left, 0, image_width_);
  rect_top_ = std::clamp(top, 0, image_height_);
  rect_width_ = static_cast<int>(std::max<int64_t>(right - rect_left_, 0));
  rect_height_ = static_cast<int>(std::max<int64_t>(bottom - rect_top_, 0));
}

void ImageThresholder::GetImageSizes(int *left, int *top, int *width, int *height, int *imagewidth,
                                     int *imageheight) {
  *left = rect_left_;
  *top = rect_top_;
  *width = rect_width_;
  *height = rect_height_;
  *imagewidth = image_width_;
  *imageheight = image_height_;
}

bool ImageThresholder::EmptyRectangle() const {
  return rect_width_ <= 0 || rect_height_ <= 0;
}

bool ImageThresholder::RefusesSize(int width, int height) {
  if (width > kMaxImageSide || height > kMaxImageSide) {
    tprintf("Image too large: (%d, %d)\n", width, height);
    return true;
  }
  return false;
}

bool ImageThresholder::TooLarge() const {
  return RefusesSize(image_width_, image_height_);
}

// Returns false without touching *pix when there is nothing to threshold or the image is too
// large.
bool ImageThresholder::ThresholdToPix(Image *pix) {
  if (IsEmpty() || TooLarge() || EmptyRectangle()) {
    return false;
  }
  if (pix_channels_ == 0) {
    // The cut may be a clone of the held image, so a copy is returned that the caller can change
    // freely.
    Image rect = GetPixRect();
    *pix = rect.copy();
    rect.destroy();
    return true;
  }
  Image src = pix_;
  // With a colormap the bytes are palette indexes, not brightness. Removing it can change the
  // depth, which is why the channel count is later read from src and not from pix_channels_.
  if (pixGetColormap(pix_) != nullptr) {
    src = pixRemoveColormap(pix_, REMOVE_CMAP_BASED_ON_SRC);
  }
  OtsuThresholdRectToPix(src, pix);
  if (src != pix_) {
    src.destroy();
  }
  return true;
}

ThresholdResult ImageThresholder::Threshold(const ParamsVectors *params, ThresholdMethod method) {
  ThresholdResult result;
  // Layout boxes are 16-bit whatever the method.
  if (IsEmpty() || TooLarge() || EmptyRectangle()) {
    return result;
  }
  if (pix_channels_ == 0) {
    Image rect = GetPixRect();
    result.ok = true;
    result.binary = rect.copy();
    rect.destroy();
    return result;
  }
  Image grey = GetPixRectGrey();
  const int width = pixGetWidth(grey);
  const int height = pixGetHeight(grey);
  const bool debug = BoolByName("thresholding_debug", params);
  if (debug) {
    tprintf("\nimage width: %d  height: %d  ppi: %d\n", width, height, yres_);
  }
  Pix *thresholds = nullptr;
  Pix *binary = nullptr;
  l_ok status;
  // Sauvola needs at least 7 pixels on both sides; a smaller rectangle falls through to the tiled
  // Otsu method.
  if (method == ThresholdMethod::Sauvola && width > 6 && height > 6) {
    // Settings may be as large as they like: the products saturate.
    int window = TruncToInt32(yres_ * DoubleByName("thresholding_window_size", params));
    window = std::max(window, 7);
    // The cap comes last and so wins over the minimum of 7. It keeps 2 * half + 3 within the
    // shorter side, as Leptonica requires: a side of 7 gives window 4 and half 2, which needs
    // exactly 7.
    window = std::min(window, std::min(width, height) - 3);
    const int half = window / 2;
    int nx = 1;
    int ny = 1;
    int tile_width = width;
    int tile_height = height;
    // Rounds to the nearest count of tiles about 250 pixels wide: 375 gives 2 tiles of 187, and
    // 1000 gives 4 of 250.
    if (width > 374) {
      nx = (width + 125) / 250;
      tile_width = width / nx;
    }
    if (height > 374) {
      ny = (height + 125) / 250;
      tile_height = height / ny;
    }
    // A tile must be wider than half + 1, so a large window means fewer tiles: width 1000 with
    // half 300 drops from 4 tiles to 1000 / 302 = 3. The cap on the window keeps the count at 1 or
    // more.
    if (half + 1 >= tile_width) {
      nx = width / (half + 2);
    }
    if (half + 1 >= tile_height) {
      ny = height / (half + 2);
    }
    const double kfactor = std::max(DoubleByName("thresholding_kfactor", params), 0.0);
    if (debug) {
      tprintf("window size: %d  kfactor: %.3f  nx:%d  ny: %d\n", window, kfactor, nx, ny);
    }
    status = pixSauvolaBinarizeTiled(grey, half, static_cast<float>(kfactor), nx, ny, &thresholds,
                                     &binary);
  } else {
    // An image without a resolution has yres_ 0 and ends up with the minimum tile of 16.
    int tile = TruncToInt32(yres_ * DoubleByName("thresholding_tile_size", params));
    tile = std::max(tile, 16);
    const double smooth = std::max(DoubleByName("thresholding_smooth_kernel_size", params), 0.0);
    const int kernel = TruncToInt32(yres_ * smooth);
    // Leptonica takes the smoothing kernel as a half-width, and 0 turns smoothing off.
    const int half = kernel / 2;
    const double fraction = DoubleByName("thresholding_score_fraction", params);
    if (debug) {
      tprintf("tile size: %d  smooth_size: %d  score_fraction: %.2f\n", tile, kernel, fraction);
    }
    status = pixOtsuAdaptiveThreshold(grey, tile, tile, half, half, static_cast<float>(fraction),
                                      &thresholds, &binary);
  }
  result.ok = status == 0;
  // The result may share its grey pixels with the held image, when the rectangle is the whole of
  // an 8-bit grey image, so writing to them would change that image too.
  result.grey = grey;
  result.binary = binary;
  result.thresholds = thresholds;
  return result;
}

// The caller destroys the returned image in either case, but a full rectangle gives a clone that
// shares pixels while a smaller one gives its own cut.
Image ImageThresholder::GetPixRect() {
  if (rect_left_ == 0 && rect_top_ == 0 && rect_width_ == image_width_ &&
      rect_height_ == image_height_) {
    return pix_.clone();
  }
  Box *box = boxCreate(rect_left_, rect_top_, rect_width_, rect_height_);
  Image cut = pixClipRectangle(pix_, box, nullptr);
  boxDestroy(&box);
  return cut;
}

Image ImageThresholder::GetPixRectGrey() {
  Image pix = GetPixRect();
  if (pix == nullptr) {
    return pix;
  }
  // An 8-bit image with a colormap does not take this shortcut, because its bytes are indexes and
  // not grey values.
  if (pixGetDepth(pix) == 8 && pixGetColormap(pix) == nullptr) {
    return pix;
  }
  if (pixGetDepth(pix) == 24) {
    Image wide = pixConvert24To32(pix);
    pix.destroy();
    pix = wide;
  }
  Image grey = pixConvertTo8(pix, false);
  pix.destroy();
  return grey;
}

// Every pixel of the returned image has the same value, the grey Otsu threshold. A one-bit image
// has none and gives null.
Image ImageThresholder::GetPixRectThresholds() {
  if (pix_channels_ == 0) {
    return nullptr;
  }
  Image grey = GetPixRectGrey();
  if (grey == nullptr) {
    return nullptr;
  }
  const int width = pixGetWidth(grey);
  const int height = pixGetHeight(grey);
  std::vector<int> thresholds;
  std::vector<int> hi_values;
  // The grey image is already cut to the rectangle, so its own origin is used.
  OtsuThreshold(grey, 0, 0, width, height, thresholds, hi_values);
  grey.destroy();
  Image pix = pixCreate(width, height, 8);
  // Falls back to 128 when the channel was undecided, with threshold -1, or when the threshold is
  // 0.
  const int threshold = !thresholds.empty() && thresholds[0] > 0 ? thresholds[0] : 128;
  pixSetAllArbitrary(pix, threshold);
  return pix;
}

void ImageThresholder::OtsuThresholdRectToPix(Image src_pix, Image *out_pix) const {
  std::vector<int> thresholds;
  std::vector<int> hi_values;
  const int num_channels = OtsuThreshold(src_pix, rect_left_, rect_top_, rect_width_, rect_height_,
                                         thresholds, hi_values);
  ThresholdRectToPix(src_pix, num_channels, thresholds, hi_values, out_pix);
}

void ImageThresholder::ThresholdRectToPix(Image src_pix, int num_channels,
                                          const std::vector<int> &thresholds,
                                          const std::vector<int> &hi_values, Image *pix) const {
  *pix = pixCreate(rect_width_, rect_height_, 1);
  if (*pix == nullptr) {
    return;
  }
  pixSetXRes(*pix, pixGetXRes(src_pix));
  pixSetYRes(*pix, pixGetYRes(src_pix));
  // Which values of each channel are foreground, as one table per channel;
  // a channel without a hi-value never is. A pixel is foreground when any
  // channel says so.
  std::vector<uint8_t> foreground(static_cast<size_t>(num_channels) * 256, 0);
  std::vector<int> used;
  for (int c = 0; c < num_channels; ++c) {
    if (hi_values[c] < 0) {
      continue;
    }
    used.push_back(c);
    for (int value = 0; value < 256; ++value) {
      // With threshold 120, a hi-value of 1 makes 0 to 120 foreground and a hi-value of 0 makes
      // 121 to 255 foreground.
      foreground[c * 256 + value] = (value > thresholds[c]) == (hi_values[c] == 0);
    }
  }
  l_uint32 *out = pixGetData(*pix);
  const int out_wpl = pixGetWpl(*pix);
  const l_uint32 *src = pixGetData(src_pix);
  const int src_wpl = pixGetWpl(src_pix);
  const l_uint32 *src_line = src + static_cast<size_t>(rect_top_) * src_wpl;
  if (used.empty()) {
    return; // all background, which pixCreate already is
  }
  const bool one_channel = used.size() == 1;
  const uint8_t *table = foreground.data() + used[0] * 256;
  const int first = used[0];
#ifdef L_LITTLE_ENDIAN
  // The byte test needs threshold + 1 to be a byte value.
  if (num_channels == 1 && (rect_left_ & 3) == 0 && thresholds[0] >= -1 && thresholds[0] < 255) {
    ThresholdGreyRows(src_line, src_wpl, rect_left_, rect_width_, rect_height_, thresholds[0],
                      hi_values[0] != 0, out, out_wpl);
    return;
  }
#endif
  for (int y = 0; y < rect_height_; ++y, src_line += src_wpl, out += out_wpl) {
    // Whole output words at a time: 32 pixels, the first in the top bit.
    for (int x0 = 0; x0 < rect_width_; x0 += 32) {
      const int count = std::min(32, rect_width_ - x0);
      l_uint32 bits = 0;
      if (one_channel) {
        // Byte index of the first sample: left 10, four channels and channel 1 give 41 for x0 0.
        int n = (x0 + rect_left_) * num_channels + first;
        for (int i = 0; i < count; ++i, n += num_channels) {
          bits |= static_cast<l_uint32>(table[GET_DATA_BYTE(src_line, n)]) << (31 - i);
        }
      } else {
        for (int i = 0; i < count; ++i) {
          const int n = (x0 + i + rect_left_) * num_channels;
          l_uint32 bit = 0;
          for (int c : used) {
            bit |= foreground[c * 256 + GET_DATA_BYTE(src_line, n + c)];
          }
          bits |= bit << (31 - i);
        }
      }
      // Bits past the right edge stay 0, because bits starts at 0 and only count of them are
      // filled.
      out[x0 / 32] = bits;
    }
  }
}

// The rectangle must lie inside the image, as nothing is clamped here except the channel, and
// histogram must have room for 256 counts.
void HistogramRect(Image src_pix, int channel, int left, int top, int width, int height,
                   int *histogram) {
  const int num_channels = pixGetDepth(src_pix) / 8;
  channel = std::clamp(channel, 0, std::max(num_channels - 1, 0));
  memset(histogram, 0, sizeof(*histogram) * 256);
  const l_uint32 *data = pixGetData(src_pix);
  const int wpl = pixGetWpl(src_pix);
  // Four sets of counts, one per byte of a word, so that a run of one value
  // does not wait on a single counter; they are summed at the end.
  std::vector<int> counts(4 * 256, 0);
  int *const c0 = counts.data();
  int *const c1 = c0 + 256;
  int *const c2 = c1 + 256;
  int *const c3 = c2 + 256;
  for (int y = top; y < top + height; ++y) {
    const l_uint32 *line = data + static_cast<size_t>(y) * wpl;
    if (num_channels == 1) {
      // Bytes left .. left + width - 1; whole words in the middle.
      int x = left;
      const int end = left + width;
      // Goes bytewise to the next word boundary: left 5 and width 10 read 5 to 7 here, 8 to 11 as
      // one word and 12 to 14 in the last loop.
      for (; x < end && (x & 3) != 0; ++x) {
        ++c0[GET_DATA_BYTE(line, x)];
      }
      for (; x + 4 <= end; x += 4) {
        const l_uint32 word = line[x >> 2];
        ++c0[word >> 24];
        ++c1[(word >> 16) & 0xff];
        ++c2[(word >> 8) & 0xff];
        ++c3[word & 0xff];
      }
      for (; x < end; ++x) {
        ++c1[GET_DATA_BYTE(line, x)];
      }
    } else if (num_channels == 4) {
      // One word a pixel, channel 0 in the top byte.
      const int shift = 24 - 8 * channel;
      int x = 0;
      for (; x + 2 <= width; x += 2) {
        ++c0[(line[left + x] >> shift) & 0xff];
        ++c1[(line[left + x + 1] >> shift) & 0xff];
      }
      for (; x < width; ++x) {
        ++c2[(line[left + x] >> shift) & 0xff];
      }
    } else {
      for (int x = 0; x < width; ++x) {
        ++c0[GET_DATA_BYTE(line, (x + left) * num_channels + channel)];
      }
    }
  }
  for (int i = 0; i < 256; ++i) {
    histogram[i] = c0[i] + c1[i] + c2[i] + c3[i];
  }
}

// Tries each split into values up to t and values above t, and returns the one that separates the
// two groups best, or -1 if all pixels share one value. With 30 pixels at 50 and 70 at 200 it
// returns 50 and a lower count of 30.
int OtsuStats(const int *histogram, int *H_out, int *omega0_out) {
  int H = 0;
  double mu_T = 0.0;
  for (int i = 0; i < 256; ++i) {
    H += histogram[i];
    mu_T += static_cast<double>(i) * histogram[i];
  }
  int best_t = -1;
  int best_omega_0 = 0;
  double best_sig_sq_B = 0.0;
  int omega_0 = 0;
  double mu_t = 0.0;
  for (int t = 0; t < 255; ++t) {
    omega_0 += histogram[t];
    mu_t += static_cast<double>(t) * histogram[t];
    if (omega_0 == 0) {
      continue;
    }
    const int omega_1 = H - omega_0;
    // The upper group stays empty from here on, so no later split can count; this also avoids
    // dividing by 0.
    if (omega_1 == 0) {
      break;
    }
    const double mu_0 = mu_t / omega_0;
    const double mu_1 = (mu_T - mu_t) / omega_1;
    const double d = mu_1 - mu_0;
    // The between-class variance without its division by H squared, which does not move the
    // maximum. Starting with a double keeps the product of the two counts from overflowing an int.
    const double sig_sq_B = ((omega_0 * d) * omega_1) * d;
    // The strict comparison keeps the lowest t among equals, such as all values in a gap between
    // two peaks.
    if (best_t < 0 || sig_sq_B > best_sig_sq_B) {
      best_sig_sq_B = sig_sq_B;
      best_t = t;
      best_omega_0 = omega_0;
    }
  }
  if (H_out != nullptr) {
    *H_out = H;
  }
  if (omega0_out != nullptr) {
    *omega0_out = best_omega_0;
  }
  return best_t;
}

int OtsuThreshold(Image src_pix, int left, int top, int width, int height,
                  std::vector<int> &thresholds, std::vector<int> &hi_values) {
  const int num_channels = pixGetDepth(src_pix) / 8;
  thresholds.resize(num_channels);
  hi_values.resize(num_channels);
  bool any_good_hivalue = false;
  int best_hi_value = 1;
  int best_hi_index = 0;
  double best_hi_dist = 0.0;
  for (int ch = 0; ch < num_channels; ++ch) {
    thresholds[ch] = -1;
    hi_values[ch] = -1;
    int histogram[256];
    HistogramRect(src_pix, ch, left, top, width, height, histogram);
    int H;
    int best_omega_0;
    const int best_t = OtsuStats(histogram, &H, &best_omega_0);
    if (best_omega_0 == 0 || best_omega_0 == H) {
      // All pixels on one side: the channel says nothing.
      continue;
    }
    thresholds[ch] = best_t;
    const double omega = best_omega_0;
    // The smaller side is taken as foreground: if 80 of 100 pixels are at or below the threshold,
    // the bright 20 are; if 10 are, the dark 10 are.
    if (omega > 0.75 * H) {
      any_good_hivalue = true;
      hi_values[ch] = 0;
    } else if (omega < 0.25 * H) {
      any_good_hivalue = true;
      hi_values[ch] = 1;
    } else {
      const int hi_value = omega < 0.5 * H ? 1 : 0;
      const double hi_dist = hi_value ? static_cast<double>(H - best_omega_0) : omega;
      // For a channel without a clear majority, only the one with the largest background is
      // remembered: 30 of 100 dark pixels score 70 and beat 40, which score 60.
      if (hi_dist > best_hi_dist) {
        best_hi_dist = hi_dist;
        best_hi_value = hi_value;
        best_hi_index = ch;
      }
    }
  }
  // Used only if no channel was clear; otherwise the unclear ones keep hi-value -1 and are
  // ignored. On an image of one colour the threshold stays -1 with hi-value 1, so no value is
  // foreground and the output is blank.
  if (!any_good_hivalue && num_channels > 0) {
    // Without a candidate, index 0 gets hi-value 1.
    hi_values[best_hi_index] = best_hi_value;
  }
  return num_channels;
}

} // namespace zorvangel
