/*
 * Checks the timestep buffer that layers pass to each other, and the scratch pool that lends such
 * buffers. A stride map gives a buffer its layout of images, rows and columns, and each timestep
 * then holds one row of features, as floats or as int8. The tests fill small buffers by hand or
 * from a Pix, run one operation and compare single cells with values worked out on paper. The
 * scratch tests follow buffers as they are lent and returned, first on the bare stack and then
 * through handles that give them back when their scope ends.
 */
#include <allheaders.h>

#include <gtest/gtest.h>

#include "lstm_test_util.h"
#include "networkio.h"
#include "networkscratch.h"

namespace zorvangel {
namespace {

// Each pair is the height and width of one image in the batch.
StrideMap MapOf(const std::vector<std::pair<int, int>> &sizes) {
  StrideMap map;
  map.SetStride(sizes);
  return map;
}

TEST(NetworkIOTest, ResizeToMapZeroesPaddingOnly) {
  NetworkIO io;
  io.Resize2d(false, 6, 1);
  for (int t = 0; t < 6; ++t) {
    io.float_row(t)[0] = 9.0f;
  }
  // Two lines of widths 3 and 2 share a width of 3, giving 2 * 3 = 6 timesteps, of which t = 5
  // alone is padding. The size equals the earlier one, so the old 9s survive wherever the resize
  // does not clear.
  io.ResizeToMap(false, MapOf({{1, 3}, {1, 2}}), 1);
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(io.float_row(t)[0], t == 5 ? 0.0f : 9.0f) << t;
  }
}

TEST(NetworkIOTest, Int8PaddingFollowsTheKernel) {
  {
    // With this kernel the feature count is rounded up to a multiple of 32: 5 needs 27 more and 33
    // needs 31. The braces end this scope before the next one sets no kernel.
    KernelScope kernels(&IntSimdMatrix::intSimdMatrixAVX2);
    EXPECT_EQ(NetworkIO::GetPadding(5), 27);
    EXPECT_EQ(NetworkIO::GetPadding(32), 0);
    EXPECT_EQ(NetworkIO::GetPadding(33), 31);
  }
  KernelScope none(nullptr);
  EXPECT_EQ(NetworkIO::GetPadding(5), 0);
}

TEST(NetworkIOTest, Int8Encoding) {
  NetworkIO io;
  io.Resize2d(true, 2, 2);
  float in[2] = {1.0f, -1.0f};
  io.WriteTimeStep(0, in);
  // The int8 range is symmetric: 1 maps to 127 and -1 to -127, so both come back exactly.
  EXPECT_EQ(io.int_row(0)[0], 127);
  EXPECT_EQ(io.int_row(0)[1], -127);
  float out[2];
  io.ReadTimeStep(0, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -1.0f);
  // White pixel saturates: (255 - 0) / 127.5 - 1 = 1, times 128, clipped.
  io.SetPixel(1, 0, 255, 0.0f, 127.5f);
  EXPECT_EQ(io.int_row(1)[0], 127);
  io.SetPixel(1, 1, 0, 0.0f, 127.5f);
  // A black pixel gives (0 - 0) / 127.5 - 1 = -1, times 128 is -128, which is clipped to -127.
  EXPECT_EQ(io.int_row(1)[1], -127);
}

TEST(NetworkIOTest, FromPixNormalisesAGreyLine) {
  // A grey line with alternating dark and light pixels in the middle row.
  Pix *pix = pixCreate(8, 3, 8);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 3; ++y) {
      pixSetPixel(pix, x, y, x % 2 == 0 ? 50 : 200);
    }
  }
  StaticShape shape;
  // Zero height and width take the size from the image: 8 * 3 = 24 timesteps with one feature
  // each.
  shape.Assign(1, 0, 0, 1);
  NetworkIO io;
  TRand rand;
  io.FromPix(shape, pix, &rand);
  EXPECT_EQ(io.Width(), 24);
  EXPECT_EQ(io.NumFeatures(), 1);
  // Three minima at 50 and three maxima at 200 in the middle row:
  // ile(0.25) = 51 - (3 - 1) / 3 and ile(0.75) = 201 - (3 - 2.25) / 3.
  float black = static_cast<float>(51.0 - 2.0 / 3.0);
  float white = static_cast<float>(201.0 - 0.75 / 3.0);
  float contrast = (white - black) * 0.5f;
  // With black 50.33, white 200.75 and contrast 75.21, the dark pixel lands near -1.004 and the
  // light one near 0.990, so values may pass -1 slightly.
  EXPECT_FLOAT_EQ(io.float_row(0)[0], (50 - black) / contrast - 1.0f);
  EXPECT_FLOAT_EQ(io.float_row(1)[0], (200 - black) / contrast - 1.0f);
  // An unchanged seed shows that no random numbers were drawn for this image.
  EXPECT_EQ(rand.seed(), TRand().seed());
  pixDestroy(&pix);
}

// A fixed width cuts a wider line but never widens a narrower one: the
// buffer is sized from the image, so a huge stored width costs nothing.
TEST(NetworkIOTest, FromPixTakesTheImageWidthWithinAFixedWidth) {
  Pix *pix = pixCreate(8, 3, 8);
  pixSetAllArbitrary(pix, 128);
  struct Case {
    int shape_width;
    int width;
  } cases[] = {{0, 8}, {5, 5}, {8, 8}, {1000000000, 8}};
  // Zero leaves the width to the image, 5 cuts it, and anything wider than 8 stays at 8.
  for (const Case &c : cases) {
    StaticShape shape;
    shape.Assign(1, 3, c.shape_width, 1);
    NetworkIO io;
    TRand rand;
    io.FromPix(shape, pix, &rand);
    EXPECT_EQ(io.stride_map().DimensionSize(FLEX_WIDTH), c.width) << c.shape_width;
    EXPECT_EQ(io.Width(), 3 * c.width) << c.shape_width;
  }
  pixDestroy(&pix);
}

TEST(NetworkIOTest, FlatImageHasFullContrast) {
  Pix *pix = pixCreate(2, 2, 8);
  pixSetAllArbitrary(pix, 128);
  StaticShape shape;
  shape.Assign(1, 0, 0, 1);
  NetworkIO io;
  // No randomizer is needed for this image, so null is passed.
  io.FromPix(shape, pix, nullptr);
  // black 1, white 256, contrast 127.5.
  EXPECT_FLOAT_EQ(io.float_row(0)[0], (128 - 1.0f) / 127.5f - 1.0f);
  pixDestroy(&pix);
}

TEST(NetworkIOTest, Reversals) {
  NetworkIO src;
  // The rows hold 0 1 2 and 3 4 5, since t = y * 3 + x.
  src.ResizeToMap(false, MapOf({{2, 3}}), 1);
  for (int t = 0; t < 6; ++t) {
    src.float_row(t)[0] = t;
  }
  NetworkIO x;
  x.CopyWithXReversal(src);
  // Each row is reversed within itself, giving 2 1 0 and 5 4 3.
  EXPECT_EQ(x.float_row(0)[0], 2);
  EXPECT_EQ(x.float_row(3)[0], 5);
  NetworkIO y;
  y.CopyWithYReversal(src);
  // The rows swap places but keep their own order, giving 3 4 5 and 0 1 2.
  EXPECT_EQ(y.float_row(0)[0], 3);
  EXPECT_EQ(y.float_row(5)[0], 2);
  NetworkIO xy;
  xy.CopyWithXYTranspose(src);
  EXPECT_EQ(xy.stride_map().DimensionSize(FLEX_HEIGHT), 3);
  EXPECT_EQ(xy.stride_map().DimensionSize(FLEX_WIDTH), 2);
  // (y 0, x 2) goes to (y 2, x 0).
  EXPECT_EQ(xy.float_row(4)[0], 2);
  NetworkIO back;
  back.CopyWithXYTranspose(xy);
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(back.float_row(t)[0], t);
  }
}

TEST(NetworkIOTest, PackingAndUnpacking) {
  NetworkIO wide;
  wide.ResizeToMap(false, MapOf({{1, 3}}), 4);
  wide.Zero();
  NetworkIO part;
  part.Resize2d(false, 2, 2);
  for (int t = 0; t < 2; ++t) {
    part.float_row(t)[0] = 1;
    part.float_row(t)[1] = 2;
  }
  // These marks sit in a row that part does not reach, one inside the packed slice and one outside
  // it.
  wide.float_row(2)[1] = 7;
  wide.float_row(2)[0] = 7;
  // The return value is the offset for the next slice: 1 + 2 = 3.
  EXPECT_EQ(wide.CopyPacking(part, 1), 3);
  EXPECT_EQ(wide.float_row(0)[1], 1);
  EXPECT_EQ(wide.float_row(1)[2], 2);
  // Only its own slice of the extra rows is cleared.
  EXPECT_EQ(wide.float_row(2)[1], 0);
  EXPECT_EQ(wide.float_row(2)[0], 7);
  NetworkIO out;
  out.CopyUnpacking(wide, 1, 2);
  EXPECT_EQ(out.NumFeatures(), 2);
  EXPECT_EQ(out.float_row(0)[1], 2);
}

TEST(NetworkIOTest, OutputAnalysis) {
  // Zero probability gives a floor of -20 instead of minus infinity.
  EXPECT_EQ(NetworkIO::ProbToCertainty(0.0f), -20.0f);
  EXPECT_EQ(NetworkIO::ProbToCertainty(1.0f), 0.0f);
  NetworkIO io;
  io.Resize2d(false, 3, 3);
  float rows[3][3] = {{0.1f, 0.8f, 0.1f}, {0.6f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.4f}};
  for (int t = 0; t < 3; ++t) {
    io.WriteTimeStep(t, rows[t]);
  }
  float score;
  EXPECT_EQ(io.BestLabel(0, &score), 1);
  EXPECT_FLOAT_EQ(score, std::log(0.8f));
  // With label 1 excluded, labels 0 and 2 tie at 0.1 and the first one wins.
  EXPECT_EQ(io.BestLabel(0, 1, -1, nullptr), 0);
  EXPECT_EQ(io.BestLabel(2, 2, -1, nullptr), 0);
  float rating = 5;
  float cert = 5;
  // An empty range has no best label, so the result is -1 and the outputs keep their old values.
  EXPECT_EQ(io.BestChoiceOverRange(2, 2, -1, 0, &rating, &cert), -1);
  EXPECT_EQ(rating, 5);
  io.ScoresOverRange(0, 1, 1, 0, &rating, &cert);
  // The log of 0.8 is about -0.223, so the rating is about 1.223.
  EXPECT_FLOAT_EQ(rating, 1 - std::log(0.8f));
  EXPECT_FLOAT_EQ(cert, std::log(0.8f));
  // Four labels cannot fit into three timesteps.
  EXPECT_EQ(io.PositionOfBestMatch({0, 0, 0, 0}, 0, 3), -1);
  EXPECT_EQ(io.PositionOfBestMatch({0}, 0, 3), 1);
  // The row maxima are 0.8, 0.6 and 0.4.
  EXPECT_FLOAT_EQ(io.MinOfMaxes(), 0.4f);
}

TEST(NetworkIOTest, SuspiciousTruthOnOneTimestep) {
  NetworkIO io;
  io.Resize2d(false, 1, 2);
  float row[2] = {-0.9f, 0.0f};
  io.WriteTimeStep(0, row);
  // The magnitude 0.9 lies between the two thresholds.
  EXPECT_TRUE(io.AnySuspiciousTruth(0.5f));
  EXPECT_FALSE(io.AnySuspiciousTruth(0.95f));
}

TEST(NetworkIOTest, Maxpool) {
  NetworkIO src;
  src.Resize2d(false, 2, 1);
  src.float_row(0)[0] = 1;
  src.float_row(1)[0] = 3;
  NetworkIO dest;
  dest.Resize2d(false, 1, 1);
  // The first timestep has to be copied in as the starting maximum; max_line then records which
  // source timestep supplied each feature.
  dest.CopyTimeStepFrom(0, src, 0);
  int max_line[1] = {0};
  dest.MaxpoolTimeStep(0, src, 1, max_line);
  EXPECT_EQ(dest.float_row(0)[0], 3);
  EXPECT_EQ(max_line[0], 1);
}

TEST(NetworkScratchTest, StackLendsFromTheTop) {
  NetworkScratch::Stack<std::vector<float>> stack;
  auto *a = stack.Borrow();
  auto *b = stack.Borrow();
  EXPECT_EQ(stack.top(), 2u);
  stack.Return(b);
  EXPECT_EQ(stack.top(), 1u);
  stack.Return(a);
  EXPECT_EQ(stack.top(), 0u);
  // Returned buffers are kept and lent again in the same order.
  EXPECT_EQ(stack.Borrow(), a);
  EXPECT_EQ(stack.Borrow(), b);
  // A hole below the top is not lent.
  stack.Return(a);
  EXPECT_EQ(stack.top(), 2u);
  auto *c = stack.Borrow();
  EXPECT_NE(c, a);
  EXPECT_EQ(stack.size(), 3u);
  // While c is out the top cannot drop past it; returning c then releases all three slots at once.
  stack.Return(b);
  stack.Return(c);
  EXPECT_EQ(stack.top(), 0u);
  // Unknown and repeated returns change nothing.
  std::vector<float> stranger;
  stack.Return(&stranger);
  stack.Return(c);
  EXPECT_EQ(stack.top(), 0u);
}

TEST(NetworkScratchTest, HandlesReturnTheirBuffers) {
  NetworkScratch scratch;
  NetworkIO int_src;
  int_src.Resize2d(true, 1, 1);
  {
    // The scratch mode decides which stack lends the buffer, not the type of the source, so an int
    // source still gets a float buffer here.
    NetworkScratch::IO io(int_src, &scratch);
    EXPECT_EQ(scratch.float_stack().top(), 1u);
    EXPECT_EQ(scratch.int_stack().top(), 0u);
    NetworkScratch::FloatVec vec(3, 16, &scratch);
    vec[15] = 1.0f;
    NetworkScratch::ArrayHolder array;
    array.Init(2, 3, &scratch);
    EXPECT_EQ(array.get()->dim2(), 3);
  }
  EXPECT_EQ(scratch.float_stack().top(), 0u);
  scratch.set_int_mode(true);
  {
    NetworkScratch::IO io(int_src, &scratch);
    EXPECT_EQ(scratch.int_stack().top(), 1u);
  }
  EXPECT_EQ(scratch.int_stack().top(), 0u);
  // A handle that never borrowed must also be destroyed without returning anything.
  NetworkScratch::IO unused;
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

TEST(NetworkIOTest, ToPixShowsFeaturesAsBands) {
  StrideMap map;
  map.SetStride({{2, 3}});
  NetworkIO io;
  io.ResizeToMap(false, map, 5);
  io.Zero();
  io.float_row(4)[2] = -1.0f; // (y 1, x 1), feature 2: blue
  io.float_row(0)[0] = 0.5f;  // (y 0, x 0), feature 0: yellow
  Pix *pix = io.ToPix();
  ASSERT_NE(pix, nullptr);
  EXPECT_EQ(pixGetWidth(pix), 3);
  EXPECT_EQ(pixGetHeight(pix), 10);
  l_uint32 value;
  // Each feature is a band of two pixel rows, so feature 2 starts at row 4 and y 1 falls on row 5.
  pixGetPixel(pix, 1, 1 + 2 * 2, &value);
  EXPECT_EQ(value, 255u << 8);
  pixGetPixel(pix, 0, 0, &value);
  EXPECT_EQ(value, (128u << 24) | (128u << 16));
  pixDestroy(&pix);
  NetworkIO grey;
  grey.ResizeToMap(true, map, 1);
  grey.Zero();
  pix = grey.ToPix();
  pixGetPixel(pix, 2, 1, &value);
  // A single feature is drawn in grey, with zero at the middle level.
  EXPECT_EQ(value, (128u << 24) | (128u << 16) | (128u << 8));
  pixDestroy(&pix);
}

} // namespace
} // namespace zorvangel
