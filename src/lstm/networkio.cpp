/*
 * Stores the values that pass between layers as a table of timesteps by features, held either as
 * floats or as int8 values where 127 stands for 1. The stride map gives each timestep its place in
 * batch, height and width, and it is set together with mode and table before data is written.
 * Images enter through FromPixes; layers then move data by single timesteps or by reversed,
 * transposed or packed copies. The scoring methods read float outputs as probabilities, and the
 * combiner pair mixes two outputs and derives the deltas that train the mixer.
 */
#include "networkio.h"

#include <algorithm>
#include <cfloat>

#include <allheaders.h>

#include "intsimdmatrix.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Rounded half away from zero and clipped to the int8 range that stands
// for -1 .. 1; -128 is never produced.
int8_t ClipToInt8(double x) {
  // Adding the half before truncating rounds 2.5 to 3 and -2.5 to -3, so positive and negative
  // values are treated alike.
  double r = x >= 0 ? std::trunc(x + 0.5) : -std::trunc(0.5 - x);
  r = std::min(127.0, std::max(-127.0, r));
  return static_cast<int8_t>(r);
}

// Black and contrast estimated from the local extremes of the middle row.
void EstimateBlackAndContrast(Image pix, float *black, float *contrast) {
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  STATS mins(0, 255);
  STATS maxes(0, 255);
  if (width >= 3) {
    int y = height / 2;
    const l_uint32 *line = pixGetData(pix) + pixGetWpl(pix) * y;
    int prev = GET_DATA_BYTE(line, 0);
    int curr = GET_DATA_BYTE(line, 1);
    for (int x = 1; x + 1 < width; ++x) {
      int next = GET_DATA_BYTE(line, x + 1);
      // One of the two comparisons may be an equality, so both ends of a flat valley count: in 5,
      // 3, 3, 5 each 3 is added. A cell with equal neighbours on both sides is not counted, so a
      // constant row yields no extremes.
      if ((curr < prev && curr <= next) || (curr <= prev && curr < next)) {
        mins.add(curr, 1);
      }
      if ((curr > prev && curr >= next) || (curr >= prev && curr > next)) {
        maxes.add(curr, 1);
      }
      prev = curr;
      curr = next;
    }
  }
  // A row without local extremes, or an image under three pixels wide, falls back to the full
  // range of 0 to 255.
  if (mins.get_total() == 0) {
    mins.add(0, 1);
  }
  if (maxes.get_total() == 0) {
    maxes.add(255, 1);
  }
  *black = static_cast<float>(mins.ile(0.25));
  float white = static_cast<float>(maxes.ile(0.75));
  *contrast = (white - *black) * 0.5f;
  // SetPixel divides by the contrast, so a white level at or below black must not leave it zero or
  // negative.
  if (*contrast <= 0.0f) {
    *contrast = 1.0f;
  }
}

} // namespace

int NetworkIO::GetPadding(int num_features) {
  const IntSimdMatrix *kernel = IntSimdMatrix::intSimdMatrix;
  if (kernel == nullptr) {
    return 0;
  }
  int g = kernel->inputs_per_register_;
  // Gives what is missing to the next multiple of the register's input count. With 8 inputs per
  // register, 10 features give 8 - 1 - (17 % 8) = 6, making 16, while 16 features give 0.
  return g - 1 - ((num_features + g - 1) % g);
}

NetworkIO &NetworkIO::operator=(const NetworkIO &src) {
  if (&src == this) {
    return *this;
  }
  floats_ = src.floats_;
  int width = src.int8s_.dim1();
  int num_features = src.int8s_.dim2();
  // The int8 table is sized with freshly computed padding and filled row by row, so only real
  // features are copied and never the padding.
  int8s_.ResizeNoInit(width, num_features, GetPadding(num_features));
  for (int t = 0; t < width; ++t) {
    std::copy_n(src.int8s_[t], num_features, int8s_[t]);
  }
  int_mode_ = src.int_mode_;
  stride_map_ = src.stride_map_;
  return *this;
}

void NetworkIO::Resize2d(bool int_mode, int width, int num_features) {
  // Without a stride map the table has no batch, height or width layout; callers that need one use
  // ResizeToMap.
  stride_map_ = StrideMap();
  int_mode_ = int_mode;
  if (int_mode_) {
    int8s_.ResizeNoInit(width, num_features, GetPadding(num_features));
  } else {
    floats_.ResizeNoInit(width, num_features);
  }
}

void NetworkIO::ResizeToMap(bool int_mode, const StrideMap &stride_map, int num_features) {
  stride_map_ = stride_map;
  int_mode_ = int_mode;
  if (int_mode_) {
    int8s_.ResizeNoInit(stride_map.TimestepCount(), num_features, GetPadding(num_features));
  } else {
    floats_.ResizeNoInit(stride_map.TimestepCount(), num_features);
  }
  // Images in a batch may be smaller than the slot they share. Their unused cells are cleared
  // here; the cells in use are left for the caller to write.
  ZeroInvalidElements();
}

void NetworkIO::ResizeScaled(const NetworkIO &src, int x_scale, int y_scale, int num_features) {
  StrideMap stride_map = src.stride_map_;
  stride_map.ScaleXY(x_scale, y_scale);
  ResizeToMap(src.int_mode_, stride_map, num_features);
}

void NetworkIO::ResizeXTo1(const NetworkIO &src, int num_features) {
  StrideMap stride_map = src.stride_map_;
  stride_map.ReduceWidthTo1();
  ResizeToMap(src.int_mode_, stride_map, num_features);
}

void NetworkIO::Zero() {
  int width = Width();
  for (int t = 0; t < width; ++t) {
    if (int_mode_) {
      std::fill_n(int8s_[t], NumFeatures(), 0);
    } else {
      std::fill_n(floats_[t], NumFeatures(), 0.0f);
    }
  }
}

void NetworkIO::ZeroInvalidElements() {
  int num_features = NumFeatures();
  // Clears a run of timesteps as one block, which relies on consecutive rows being adjacent in
  // memory.
  auto zero = [this, num_features](int t, int count) {
    if (count <= 0) {
      return;
    }
    if (int_mode_) {
      std::fill_n(int8s_[t], static_cast<size_t>(count) * num_features, 0);
    } else {
      std::fill_n(floats_[t], static_cast<size_t>(count) * num_features, 0.0f);
    }
  };
  int batch = stride_map_.DimensionSize(FLEX_BATCH);
  int max_height = stride_map_.DimensionSize(FLEX_HEIGHT);
  int max_width = stride_map_.DimensionSize(FLEX_WIDTH);
  for (int b = 0; b < batch; ++b) {
    int own_height = stride_map_.heights()[b];
    int own_width = stride_map_.widths()[b];
    // The unused area is cleared in two parts: the right end of each row the image has, then all
    // full rows below it. For a 2 high, 3 wide image in a slot of 4 by 5 that is 2 * 2 cells and
    // then 2 * 5, which with the 6 used cells makes 20.
    if (own_width < max_width) {
      for (int y = 0; y < own_height; ++y) {
        StrideMap::Index index(stride_map_, b, y, own_width);
        zero(index.t(), max_width - own_width);
      }
    }
    if (own_height < max_height) {
      StrideMap::Index index(stride_map_, b, own_height, 0);
      zero(index.t(), (max_height - own_height) * max_width);
    }
  }
}

void NetworkIO::FromPix(const StaticShape &shape, const Image pix, TRand *randomizer) {
  std::vector<Image> pixes(1, pix);
  FromPixes(shape, pixes, randomizer);
}

void NetworkIO::FromPixes(const StaticShape &shape, const std::vector<Image> &pixes,
                          TRand *randomizer) {
  int slot_height = shape.height();
  int slot_width = shape.width();
  std::vector<std::pair<int, int>> sizes;
  for (Image pix : pixes) {
    int height = slot_height != 0 ? slot_height : pixGetHeight(pix);
    // The buffer is as wide as the image, within a fixed width: a stored
    // width far beyond any line would only be random padding.
    int width = pixGetWidth(pix);
    if (slot_width != 0 && slot_width < width) {
      width = slot_width;
    }
    sizes.emplace_back(height, width);
  }
  stride_map_ = StrideMap();
  stride_map_.SetStride(sizes);
  // The mode in force on entry is kept, so a caller that wants int8 input has to set it
  // beforehand.
  ResizeToMap(int_mode_, stride_map_, shape.depth());
  for (size_t b = 0; b < pixes.size(); ++b) {
    Image pix = pixes[b];
    float black = 0.0f;
    // Three-channel images skip the estimate and use these fixed values, which map 0 to -1 and 255
    // to 1.
    float contrast = 127.5f;
    if (shape.depth() != 3) {
      EstimateBlackAndContrast(pix, &black, &contrast);
    }
    // A shape of height 1 means that a whole pixel column forms one timestep, with the rows as its
    // features; otherwise each pixel is a timestep of its own.
    if (shape.height() == 1) {
      Copy1DGreyImage(static_cast<int>(b), pix, black, contrast, randomizer);
    } else {
      Copy2DImage(static_cast<int>(b), pix, black, contrast, randomizer);
    }
  }
}

void NetworkIO::Copy2DImage(int batch, Image pix, float black, float contrast, TRand *randomizer) {
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  int wpl = pixGetWpl(pix);
  StrideMap::Index index(stride_map_, batch, 0, 0);
  int t = index.t();
  int slot_height = stride_map_.DimensionSize(FLEX_HEIGHT);
  int slot_width = stride_map_.DimensionSize(FLEX_WIDTH);
  int num_features = NumFeatures();
  bool color = num_features == 3;
  if (width > slot_width) {
    width = slot_width;
  }
  const l_uint32 *data = pixGetData(pix);
  // t runs through the slot in row order and must advance by exactly slot_width per row. Rows
  // below the image start with x at 0 and are therefore filled with noise across their full width;
  // image rows beyond the slot are dropped.
  for (int y = 0; y < slot_height; ++y, data += wpl) {
    int x = 0;
    if (y < height) {
      for (x = 0; x < width; ++x, ++t) {
        if (color) {
          int f = 0;
          for (int c = COLOR_RED; c <= COLOR_BLUE; ++c) {
            int pixel = GET_DATA_BYTE(data + x, c);
            SetPixel(t, f++, pixel, black, contrast);
          }
        } else {
          int pixel = GET_DATA_BYTE(data, x);
          SetPixel(t, 0, pixel, black, contrast);
        }
      }
    }
    for (; x < slot_width; ++x) {
      Randomize(t++, 0, num_features, randomizer);
    }
  }
}

void NetworkIO::Copy1DGreyImage(int batch, Image pix, float black, float contrast,
                                TRand *randomizer) {
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  // Each pixel row becomes one feature, so the image must already be scaled to the depth of the
  // input shape.
  ASSERT_HOST(height == NumFeatures());
  int wpl = pixGetWpl(pix);
  StrideMap::Index index(stride_map_, batch, 0, 0);
  int t = index.t();
  int slot_width = stride_map_.DimensionSize(FLEX_WIDTH);
  if (width > slot_width) {
    width = slot_width;
  }
  int x;
  for (x = 0; x < width; ++x, ++t) {
    for (int y = 0; y < height; ++y) {
      const l_uint32 *line = pixGetData(pix) + wpl * y;
      int pixel = GET_DATA_BYTE(line, x);
      SetPixel(t, y, pixel, black, contrast);
    }
  }
  for (; x < slot_width; ++x) {
    Randomize(t++, 0, height, randomizer);
  }
}

void NetworkIO::SetPixel(int t, int f, int pixel, float black, float contrast) {
  // Maps black to -1 and white to 1. With black 50 and contrast 75, pixel 125 gives 0 and pixel
  // 200 gives 1. Pixels beyond the two levels overshoot in float mode, where pixel 0 gives about
  // -1.67, but are clipped in int8 mode.
  float value = (pixel - black) / contrast - 1.0f;
  if (int_mode_) {
    int8s_(t, f) = ClipToInt8(value * 128.0);
  } else {
    floats_(t, f) = value;
  }
}

void NetworkIO::Randomize(int t, int offset, int num_features, TRand *randomizer) {
  // The generator is needed only when there is something to pad, so a null one goes unnoticed
  // until an image is smaller than its slot.
  ASSERT_HOST(randomizer != nullptr);
  if (int_mode_) {
    int8_t *line = int8s_[t] + offset;
    for (int i = 0; i < num_features; ++i) {
      line[i] = ClipToInt8(254.0 * randomizer->IntRand() / INT32_MAX - 127.0);
    }
  } else {
    float *line = floats_[t] + offset;
    for (int i = 0; i < num_features; ++i) {
      line[i] = static_cast<float>(2.0 * randomizer->IntRand() / INT32_MAX - 1.0);
    }
  }
}

Image NetworkIO::ToPix() const {
  int width = stride_map_.DimensionSize(FLEX_WIDTH);
  int height = stride_map_.DimensionSize(FLEX_HEIGHT);
  int num_features = NumFeatures();
  // Three features are drawn as one colour picture. Any other number is drawn as separate pictures
  // stacked downwards, feature f starting at row f * height.
  int bands = num_features == 3 ? 1 : num_features;
  // Leptonica refuses to create an image with a zero dimension, hence the minimum of 1 each way.
  Image pix = pixCreate(std::max(width, 1), std::max(height * bands, 1), 32);
  if (pix == nullptr) {
    return pix;
  }
  StrideMap::Index index(stride_map_);
  if (Width() == 0) {
    return pix;
  }
  auto clip = [](double v) {
    return static_cast<int>(std::min(255.0, std::max(0.0, std::round(v))));
  };
  do {
    int t = index.t();
    int x = index.index(FLEX_WIDTH);
    int y = index.index(FLEX_HEIGHT);
    if (num_features == 3) {
      int rgb[3];
      for (int c = 0; c < 3; ++c) {
        rgb[c] = int_mode_ ? int8s_(t, c) + 128 : clip((floats_(t, c) + 1.0) * 127.5);
      }
      pixSetPixel(pix, x, y, (rgb[0] << 24) | (rgb[1] << 16) | (rgb[2] << 8));
      // In a do-while loop this jumps to the condition, so the index still advances.
      continue;
    }
    for (int f = 0; f < num_features; ++f) {
      l_uint32 value;
      // With more than three features the sign is shown by colour and the magnitude by brightness:
      // yellow for zero and above, blue for negative values.
      if (num_features > 3) {
        int a;
        bool positive;
        if (int_mode_) {
          a = 2 * std::abs(static_cast<int>(int8s_(t, f)));
          positive = int8s_(t, f) >= 0;
        } else {
          a = clip(std::fabs(floats_(t, f)) * 255.0);
          positive = floats_(t, f) >= 0;
        }
        value = positive ? (a << 24) | (a << 16) : a << 8;
      } else {
        int grey = int_mode_ ? int8s_(t, f) + 128 : clip((floats_(t, f) + 1.0) * 127.5);
        value = (grey << 24) | (grey << 16) | (grey << 8);
      }
      pixSetPixel(pix, x, y + f * height, value);
    }
  } while (index.Increment());
  return pix;
}

void NetworkIO::Print(int num) const {
  int num_features = NumFeatures();
  for (int y = 0; y < num_features; ++y) {
    for (int t = 0; t < Width(); ++t) {
      // A num of 0 prints all timesteps; otherwise only the first num and the last num are shown.
      // Each output line follows one feature through time.
      if (num == 0 || t < num || t + num >= Width()) {
        tprintf(" %g", Value(t, y));
      }
    }
    tprintf("\n");
  }
}

void NetworkIO::CopyTimeStepFrom(int dest_t, const NetworkIO &src, int src_t) {
  // Values are copied raw with no conversion between the modes, so both sides must agree. The
  // count comes from the destination, so the source needs at least as many features.
  ASSERT_HOST(int_mode_ == src.int_mode_);
  if (int_mode_) {
    std::copy_n(src.int8s_[src_t], int8s_.dim2(), int8s_[dest_t]);
  } else {
    std::copy_n(src.floats_[src_t], floats_.dim2(), floats_[dest_t]);
  }
}

void NetworkIO::CopyTimeStepGeneral(int dest_t, int dest_offset, int num_features,
                                    const NetworkIO &src, int src_t, int src_offset) {
  ASSERT_HOST(int_mode_ == src.int_mode_);
  if (int_mode_) {
    std::copy_n(src.int8s_[src_t] + src_offset, num_features, int8s_[dest_t] + dest_offset);
  } else {
    std::copy_n(src.floats_[src_t] + src_offset, num_features, floats_[dest_t] + dest_offset);
  }
}

void NetworkIO::ReadTimeStep(int t, float *output) const {
  int n = NumFeatures();
  if (int_mode_) {
    const int8_t *line = int8s_[t];
    for (int i = 0; i < n; ++i) {
      // Reverses the scaling of WriteTimeStepPart: 127 reads back as 1 and -127 as -1.
      output[i] = line[i] / 127.0f;
    }
  } else {
    std::copy_n(floats_[t], n, output);
  }
}

void NetworkIO::AddTimeStep(int t, float *inout) const {
  AddTimeStepPart(t, 0, NumFeatures(), inout);
}

void NetworkIO::AddTimeStepPart(int t, int offset, int num_features, float *inout) const {
  if (int_mode_) {
    const int8_t *line = int8s_[t] + offset;
    for (int i = 0; i < num_features; ++i) {
      inout[i] += line[i] / 127.0f;
    }
  } else {
    const float *line = floats_[t] + offset;
    for (int i = 0; i < num_features; ++i) {
      inout[i] += line[i];
    }
  }
}

void NetworkIO::WriteTimeStep(int t, const float *input) {
  WriteTimeStepPart(t, 0, NumFeatures(), input);
}

void NetworkIO::WriteTimeStepPart(int t, int offset, int num_features, const float *input) {
  if (int_mode_) {
    int8_t *line = int8s_[t] + offset;
    for (int i = 0; i < num_features; ++i) {
      // Anything outside -1 to 1 is lost to clipping here, while float mode stores the value
      // unchanged.
      line[i] = ClipToInt8(input[i] * 127.0);
    }
  } else {
    std::copy_n(input, num_features, floats_[t] + offset);
  }
}

void NetworkIO::MaxpoolTimeStep(int dest_t, const NetworkIO &src, int src_t, int *max_line) {
  ASSERT_HOST(int_mode_ == src.int_mode_);
  int dim = NumFeatures();
  if (int_mode_) {
    int8_t *dest = int8s_[dest_t];
    const int8_t *source = src.int8s_[src_t];
    for (int i = 0; i < dim; ++i) {
      // The comparison is strict, so equal values leave the earlier winner in place. The
      // destination row and max_line must already hold a first candidate, as Maxpool::Forward
      // arranges.
      if (source[i] > dest[i]) {
        dest[i] = source[i];
        max_line[i] = src_t;
      }
    }
  } else {
    float *dest = floats_[dest_t];
    const float *source = src.floats_[src_t];
    for (int i = 0; i < dim; ++i) {
      if (source[i] > dest[i]) {
        dest[i] = source[i];
        max_line[i] = src_t;
      }
    }
  }
}

void NetworkIO::ClipVector(int t, float range) {
  ASSERT_HOST(!int_mode_);
  float *v = floats_[t];
  int dim = floats_.dim2();
  for (int i = 0; i < dim; ++i) {
    v[i] = std::max(-range, std::min(range, v[i]));
  }
}

void NetworkIO::CopyAll(const NetworkIO &src) {
  ASSERT_HOST(src.int_mode_ == int_mode_);
  floats_ = src.floats_;
}

void NetworkIO::AddAllToFloat(const NetworkIO &src) {
  ASSERT_HOST(!int_mode_);
  ASSERT_HOST(!src.int_mode_);
  floats_ += src.floats_;
}

void NetworkIO::SubtractAllFromFloat(const NetworkIO &src) {
  ASSERT_HOST(!int_mode_);
  ASSERT_HOST(!src.int_mode_);
  floats_ -= src.floats_;
}

void NetworkIO::CopyWithNormalization(const NetworkIO &src, const NetworkIO &scale) {
  ASSERT_HOST(!int_mode_);
  ASSERT_HOST(!src.int_mode_);
  ASSERT_HOST(!scale.int_mode_);
  float src_max = src.floats_.MaxAbs();
  // An infinite maximum would turn the factor, and with it the whole result, into zeros or invalid
  // numbers.
  ASSERT_HOST(std::isfinite(src_max));
  float scale_max = scale.floats_.MaxAbs();
  ASSERT_HOST(std::isfinite(scale_max));
  // Scales the source so that its largest magnitude equals that of scale: maxima of 2 and 0.5 give
  // a factor of 0.25. An all-zero source would divide by zero, so the result is cleared instead.
  // The destination must already be large enough, as it is not resized here.
  if (src_max > 0.0f) {
    float factor = scale_max / src_max;
    for (int t = 0; t < src.Width(); ++t) {
      const float *source = src.floats_[t];
      float *dest = floats_[t];
      for (int i = 0; i < src.floats_.dim2(); ++i) {
        dest[i] = source[i] * factor;
      }
    }
  } else {
    floats_.Clear();
  }
}

void NetworkIO::CopyWithYReversal(const NetworkIO &src) {
  int num_features = src.NumFeatures();
  ResizeToMap(src.int_mode_, src.stride_map_, num_features);
  if (src.Width() == 0) {
    return;
  }
  StrideMap::Index image_cursor(src.stride_map_);
  do {
    int width = image_cursor.MaxIndexOfDim(FLEX_WIDTH) + 1;
    StrideMap::Index forward_cursor(image_cursor);
    StrideMap::Index reverse_cursor(image_cursor);
    // Starts on the last row while the forward cursor starts on the first. With three rows, row 0
    // goes to 2, row 1 to 1 and row 2 to 0.
    reverse_cursor.AddOffset(reverse_cursor.MaxIndexOfDim(FLEX_HEIGHT), FLEX_HEIGHT);
    do {
      int fwd_t = forward_cursor.t();
      int rev_t = reverse_cursor.t();
      // The order within a row is unchanged, so a row is copied as a run of consecutive timesteps.
      for (int x = 0; x < width; ++x) {
        CopyTimeStepFrom(rev_t++, src, fwd_t++);
      }
    } while (forward_cursor.AddOffset(1, FLEX_HEIGHT) && reverse_cursor.AddOffset(-1, FLEX_HEIGHT));
  } while (image_cursor.AddOffset(1, FLEX_BATCH));
}

void NetworkIO::CopyWithXReversal(const NetworkIO &src) {
  int num_features = src.NumFeatures();
  ResizeToMap(src.int_mode_, src.stride_map_, num_features);
  if (src.Width() == 0) {
    return;
  }
  StrideMap::Index image_cursor(src.stride_map_);
  do {
    StrideMap::Index moved_y(image_cursor);
    do {
      StrideMap::Index forward_cursor(moved_y);
      StrideMap::Index reverse_cursor(moved_y);
      // Each row is mirrored by itself, one cursor walking right from the first column while the
      // other walks left from the last.
      reverse_cursor.AddOffset(reverse_cursor.MaxIndexOfDim(FLEX_WIDTH), FLEX_WIDTH);
      do {
        CopyTimeStepFrom(reverse_cursor.t(), src, forward_cursor.t());
      } while (forward_cursor.AddOffset(1, FLEX_WIDTH) && reverse_cursor.AddOffset(-1, FLEX_WIDTH));
    } while (moved_y.AddOffset(1, FLEX_HEIGHT));
  } while (image_cursor.AddOffset(1, FLEX_BATCH));
}

void NetworkIO::CopyWithXYTranspose(const NetworkIO &src) {
  int num_features = src.NumFeatures();
  // The source must be a different object, because the map and table are replaced before any
  // source data is read.
  stride_map_ = src.stride_map_;
  stride_map_.TransposeXY();
  ResizeToMap(src.int_mode_, stride_map_, num_features);
  if (src.Width() == 0) {
    return;
  }
  StrideMap::Index src_image(src.stride_map_);
  StrideMap::Index dest_image(stride_map_);
  do {
    StrideMap::Index src_row(src_image);
    StrideMap::Index dest_column(dest_image);
    do {
      StrideMap::Index src_cell(src_row);
      StrideMap::Index dest_cell(dest_column);
      // A step along the source's width is a step along the destination's height, so the cell at
      // row 1, column 4 lands at row 4, column 1.
      do {
        CopyTimeStepFrom(dest_cell.t(), src, src_cell.t());
      } while (src_cell.AddOffset(1, FLEX_WIDTH) && dest_cell.AddOffset(1, FLEX_HEIGHT));
    } while (src_row.AddOffset(1, FLEX_HEIGHT) && dest_column.AddOffset(1, FLEX_WIDTH));
  } while (src_image.AddOffset(1, FLEX_BATCH) && dest_image.AddOffset(1, FLEX_BATCH));
}

int NetworkIO::CopyPacking(const NetworkIO &src, int feature_offset) {
  ASSERT_HOST(int_mode_ == src.int_mode_);
  int width = src.Width();
  ASSERT_HOST(width <= Width());
  int num_features = src.NumFeatures();
  ASSERT_HOST(num_features + feature_offset <= NumFeatures());
  if (int_mode_) {
    for (int t = 0; t < width; ++t) {
      std::copy_n(src.int8s_[t], num_features, int8s_[t] + feature_offset);
    }
    // A source with fewer timesteps leaves a tail, which is cleared in its own feature columns
    // only; columns packed by other calls are untouched.
    for (int t = width; t < int8s_.dim1(); ++t) {
      std::fill_n(int8s_[t] + feature_offset, num_features, 0);
    }
  } else {
    for (int t = 0; t < width; ++t) {
      std::copy_n(src.floats_[t], num_features, floats_[t] + feature_offset);
    }
    for (int t = width; t < floats_.dim1(); ++t) {
      std::fill_n(floats_[t] + feature_offset, num_features, 0.0f);
    }
  }
  // The result is the offset for the next source, so calls can be chained: 16 features packed at
  // offset 0 return 16, and a further 32 packed there return 48.
  return num_features + feature_offset;
}

void NetworkIO::CopyUnpacking(const NetworkIO &src, int feature_offset, int num_features) {
  ResizeToMap(src.int_mode_, src.stride_map_, num_features);
  // A source sized without a map has more rows than its map lays out.
  int width = std::min(Width(), src.Width());
  // Keeps the copies below from reading past the end of a source row: taking 32 features at offset
  // 16 needs a source with at least 48.
  ASSERT_HOST(num_features + feature_offset <= src.NumFeatures());
  if (int_mode_) {
    for (int t = 0; t < width; ++t) {
      std::copy_n(src.int8s_[t] + feature_offset, num_features, int8s_[t]);
    }
  } else {
    for (int t = 0; t < width; ++t) {
      std::copy_n(src.floats_[t] + feature_offset, num_features, floats_[t]);
    }
  }
}

void NetworkIO::Transpose(TransposedArray *dest) const {
  int width = Width();
  // Features become rows and timesteps columns. Only the float table is read, so the buffer must
  // be in float mode.
  dest->ResizeNoInit(NumFeatures(), width);
  for (int t = 0; t < width; ++t) {
    const float *row = floats_[t];
    for (int f = 0; f < NumFeatures(); ++f) {
      (*dest)(f, t) = row[f];
    }
  }
}

void NetworkIO::MaxpoolBackward(const NetworkIO &fwd, const GENERIC_2D_ARRAY<int> &maxes) {
  ASSERT_HOST(!int_mode_);
  // Positions that won no window must end up with a zero gradient, and the loop below writes only
  // to the winners.
  Zero();
  StrideMap::Index index(fwd.stride_map_);
  if (fwd.Width() == 0) {
    return;
  }
  do {
    int t = index.t();
    const int *max_line = maxes[t];
    const float *fwd_line = fwd.floats_[t];
    int num_features = fwd.floats_.dim2();
    for (int i = 0; i < num_features; ++i) {
      // The winner is looked up per feature, so one output timestep can send its gradients to
      // several input timesteps.
      floats_[max_line[i]][i] = fwd_line[i];
    }
  } while (index.Increment());
}

float NetworkIO::ProbToCertainty(float prob) {
  // The threshold is e to the power of -20, so the logarithm meets the floor without a jump. Zero
  // and negative inputs get the floor too, which keeps the sums in ScoresOverRange finite.
  return prob > 2.0611537e-9f ? std::log(prob) : -20.0f;
}

int NetworkIO::BestLabel(int t, int not_this, int not_that, float *score) const {
  ASSERT_HOST(!int_mode_);
  int best_index = -1;
  float best_score = -FLT_MAX;
  const float *line = floats_[t];
  for (int i = 0; i < floats_.dim2(); ++i) {
    // Passing -1 for not_this or not_that excludes nothing, as no index matches it. Ties go to the
    // lowest label, and -1 is returned when no label qualifies.
    if (line[i] > best_score && i != not_this && i != not_that) {
      best_score = line[i];
      best_index = i;
    }
  }
  if (score != nullptr) {
    *score = best_index >= 0 ? ProbToCertainty(best_score) : -20.0f;
  }
  return best_index;
}

void NetworkIO::ScoresOverRange(int t_start, int t_end, int choice, int null_ch, float *rating,
                                float *certainty) const {
  ASSERT_HOST(!int_mode_);
  *rating = 0.0f;
  *certainty = 0.0f;
  if (t_end <= t_start || t_end <= 0) {
    return;
  }
  // Tracks the cheapest path in three states: 0 is nulls before the choice, 1 is the choice
  // itself, 2 is nulls after it. Ratings add up negative log probabilities, so lower is better,
  // and certs keeps the worst certainty along the same path.
  float ratings[3] = {0.0f, 0.0f, 0.0f};
  float certs[3] = {0.0f, 0.0f, 0.0f};
  for (int t = t_start; t < t_end; ++t) {
    const float *line = floats_[t];
    float score = ProbToCertainty(line[choice]);
    float zero = ProbToCertainty(line[null_ch]);
    if (t == t_start) {
      // Trailing nulls cannot come before the choice has been seen, so this state starts out
      // unreachable.
      ratings[2] = FLT_MAX;
      ratings[1] = -score;
      certs[1] = score;
    } else {
      // Going from state 2 down to 1 makes each state inherit its predecessor's value from the
      // previous timestep; the other direction would let a path pass through two states in one
      // step.
      for (int i = 2; i >= 1; --i) {
        if (ratings[i] > ratings[i - 1]) {
          ratings[i] = ratings[i - 1];
          certs[i] = certs[i - 1];
        }
      }
      ratings[2] -= zero;
      if (zero < certs[2]) {
        certs[2] = zero;
      }
      ratings[1] -= score;
      if (score < certs[1]) {
        certs[1] = score;
      }
    }
    ratings[0] -= zero;
    if (zero < certs[0]) {
      certs[0] = zero;
    }
  }
  // State 0 is left out because the choice must occur at least once. Each timestep also adds 1 to
  // the rating. Take choice scores of -0.1 and -3 with null scores of -3 and -0.1: state 2 ends at
  // 0.2 and state 1 at 3.1, so the rating is 0.2 + 2 = 2.2 and the certainty -0.1.
  int best_i = ratings[2] < ratings[1] ? 2 : 1;
  *rating = ratings[best_i] + t_end - t_start;
  *certainty = certs[best_i];
}

int NetworkIO::BestChoiceOverRange(int t_start, int t_end, int not_this, int null_ch, float *rating,
                                   float *certainty) const {
  // For an empty range the rating and certainty are left as the caller had them.
  if (t_end <= t_start) {
    return -1;
  }
  int best_choice = -1;
  float best_rating = 0.0f;
  for (int c = 0; c < NumFeatures(); ++c) {
    if (c == not_this || c == null_ch) {
      continue;
    }
    ScoresOverRange(t_start, t_end, c, null_ch, rating, certainty);
    if (best_choice < 0 || *rating < best_rating) {
      best_rating = *rating;
      best_choice = c;
    }
  }
  if (best_choice < 0) {
    *rating = 0.0f;
    *certainty = 0.0f;
    return -1;
  }
  // The loop used the caller's rating and certainty as working space, so they now hold the last
  // candidate's values and are computed again for the winner.
  ScoresOverRange(t_start, t_end, best_choice, null_ch, rating, certainty);
  return best_choice;
}

double NetworkIO::ScoreOfLabels(const std::vector<int> &labels, int start) const {
  double score = 0.0;
  for (size_t i = 0; i < labels.size(); ++i) {
    // Adds raw activations with one label per consecutive timestep; the caller must make sure that
    // start plus the label count stays within the table.
    score += floats_(start + static_cast<int>(i), labels[i]);
  }
  return score;
}

int NetworkIO::PositionOfBestMatch(const std::vector<int> &labels, int start, int end) const {
  int length = static_cast<int>(labels.size());
  // The end is exclusive: 4 labels between 0 and 10 can start at 0 to 6. Labels that do not fit
  // leave the loop empty and give -1, and ties go to the earliest start.
  int last_start = end - length;
  int best_start = -1;
  double best_score = 0.0;
  for (int s = start; s <= last_start; ++s) {
    double score = ScoreOfLabels(labels, s);
    if (best_start < 0 || score > best_score) {
      best_score = score;
      best_start = s;
    }
  }
  return best_start;
}

float NetworkIO::MinOfMaxes() const {
  float smallest = 0.0f;
  int width = Width();
  int num_features = NumFeatures();
  for (int t = 0; t < width; ++t) {
    float max_value = -FLT_MAX;
    for (int i = 0; i < num_features; ++i) {
      // In int8 mode the result stays in raw int8 units and is not scaled to 1. A buffer without
      // timesteps gives 0.
      float value = int_mode_ ? static_cast<float>(int8s_(t, i)) : floats_(t, i);
      max_value = std::max(max_value, value);
    }
    if (t == 0 || max_value < smallest) {
      smallest = max_value;
    }
  }
  return smallest;
}

void NetworkIO::SetActivations(int t, int label, float ok_score) {
  ASSERT_HOST(!int_mode_);
  int num_classes = NumFeatures();
  // The remainder is shared evenly so that the row sums to 1: with 5 classes and an ok_score of
  // 0.9 the other four get 0.025 each.
  float other_score = (1.0f - ok_score) / (num_classes - 1);
  float *targets = floats_[t];
  for (int i = 0; i < num_classes; ++i) {
    targets[i] = other_score;
  }
  targets[label] = ok_score;
}

void NetworkIO::EnsureBestLabel(int t, int label) {
  ASSERT_HOST(!int_mode_);
  int best_label = BestLabel(t, -1, -1, nullptr);
  if (best_label != label) {
    int num_classes = NumFeatures();
    float *targets = floats_[t];
    for (int c = 0; c < num_classes; ++c) {
      if (c == label) {
        // Moves the label two thirds of the way to 1 while the others shrink to a third, so a row
        // that sums to 1 still does. A label at 0.2 rises to about 0.73 and a rival at 0.5 drops
        // to about 0.17, which puts the label on top.
        targets[c] = static_cast<float>(targets[c] + (1.0 - targets[c]) * (2.0 / 3.0));
      } else {
        targets[c] /= 3.0f;
      }
    }
  }
}

bool NetworkIO::AnySuspiciousTruth(float confidence_thr) const {
  int num_features = NumFeatures();
  int width = Width();
  for (int t = 0; t < width; ++t) {
    const float *features = floats_[t];
    for (int y = 0; y < num_features; ++y) {
      float grad = features[y];
      if (grad < -confidence_thr) {
        // A strongly negative value counts only if neither neighbour in time is clearly positive
        // for the same feature. With a threshold of 0.5, a -0.6 beside a 0.3 is passed over, since
        // 0.3 is not below 0.25. At either end of the line the absent neighbour raises no
        // objection.
        if ((t == 0 || floats_(t - 1, y) < confidence_thr / 2) &&
            (t + 1 == width || floats_(t + 1, y) < confidence_thr / 2)) {
          return true;
        }
      }
    }
  }
  return false;
}

void NetworkIO::CombineOutputs(const NetworkIO &base_output, const NetworkIO &combiner_output) {
  int no = base_output.NumFeatures();
  // The combiner's extra last feature is the weight given to the base output; the rest of the mix
  // comes from the combiner itself.
  ASSERT_HOST(combiner_output.NumFeatures() == no + 1);
  ResizeToMap(base_output, no);
  int width = Width();
  if (int_mode_) {
    for (int t = 0; t < width; ++t) {
      int8_t *out_row = int8s_[t];
      const int8_t *base_row = base_output.int8s_[t];
      const int8_t *combiner_row = combiner_output.int8s_[t];
      float weight = static_cast<float>(combiner_row[no]) / 127.0f;
      float other_weight = 1.0f - weight;
      for (int i = 0; i < no; ++i) {
        // Both rows are already in int8 units, so only the weight was scaled. A weight of 0.75
        // with values 80 and 40 gives 60 + 10 = 70.
        out_row[i] = ClipToInt8(base_row[i] * weight + combiner_row[i] * other_weight);
      }
    }
  } else {
    for (int t = 0; t < width; ++t) {
      float *out_row = floats_[t];
      const float *base_row = base_output.floats_[t];
      const float *combiner_row = combiner_output.floats_[t];
      float weight = combiner_row[no];
      float other_weight = 1.0f - weight;
      for (int i = 0; i < no; ++i) {
        out_row[i] = base_row[i] * weight + combiner_row[i] * other_weight;
      }
    }
  }
}

void NetworkIO::ComputeCombinerDeltas(const NetworkIO &fwd_deltas, const NetworkIO &base_output) {
  ASSERT_HOST(!int_mode_);
  int no = NumFeatures() - 1;
  ASSERT_HOST(fwd_deltas.NumFeatures() == no);
  ASSERT_HOST(base_output.NumFeatures() == no);
  int width = Width();
  for (int t = 0; t < width; ++t) {
    const float *delta_row = fwd_deltas.floats_[t];
    const float *base_row = base_output.floats_[t];
    float *combiner_row = floats_[t];
    // This buffer holds the combiner's outputs on entry and its deltas on return. The weight is
    // saved first because its cell is overwritten last.
    float weight = combiner_row[no];
    float other_weight = 1.0f - weight;
    float largest_change = 0.0f;
    for (int i = 0; i < no; ++i) {
      float output = base_row[i] * weight + combiner_row[i] * other_weight;
      // A delta is target minus output, so adding it to the mixed output recovers the target, from
      // which the combiner's own delta is then taken.
      float target = output + delta_row[i];
      combiner_row[i] = target - combiner_row[i];
      float change = std::fabs(target - base_row[i]);
      if (change > largest_change) {
        largest_change = change;
      }
    }
    // The base output missed some target by at least 0.5, so the weight is driven towards 0 and
    // the combiner keeps the deltas that lead it to the targets.
    if (largest_change >= 0.5f) {
      combiner_row[no] = 0.0f - weight;
    } else {
      for (int i = 0; i < no; ++i) {
        // Here the base output is close enough and the weight is driven towards 1. Taking 1 from a
        // positive delta turns a target of 1 into 0: a combiner value of 0.3 has delta 0.7, which
        // becomes -0.3.
        if (combiner_row[i] > 0.0f) {
          combiner_row[i] -= 1.0f;
        }
      }
      combiner_row[no] = 1.0f - weight;
    }
  }
}

} // namespace zorvangel
