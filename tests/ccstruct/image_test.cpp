/*
 * Exercises the Image handle around a Leptonica Pix: null handles, shared clones, deep copies and
 * the bitwise operators. Copying a handle takes no reference, so each test has to call destroy for
 * the references it holds. Pixel counts and reference counts are read through Leptonica itself.
 */
#include "image.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

namespace zorvangel {
namespace {

TEST(ImageTest, NullHandleIsAnsweredWithoutLeptonica) {
  Image none;
  EXPECT_TRUE(none == nullptr);
  EXPECT_TRUE(none.isZero());
  EXPECT_EQ(none.clone(), nullptr);
  EXPECT_EQ(none.copy(), nullptr);
  none.destroy();
  EXPECT_EQ(none, nullptr);
  Image pix = pixCreate(4, 4, 1);
  EXPECT_EQ(none | pix, nullptr);
  EXPECT_EQ(pix & none, nullptr);
  // The null side must not take over pix's pointer, which is destroyed only once below.
  none |= pix;
  EXPECT_EQ(none, nullptr);
  pix |= none;
  EXPECT_TRUE(pix.isZero());
  pix.destroy();
}

TEST(ImageTest, CloneSharesAndDestroyReleasesOnce) {
  Image pix = pixCreate(8, 8, 8);
  Image clone = pix.clone();
  EXPECT_EQ(static_cast<Pix *>(clone), static_cast<Pix *>(pix));
  EXPECT_EQ(pixGetRefcount(pix), 2);
  // A plain copy of the handle takes no reference.
  Image alias = clone;
  EXPECT_EQ(pixGetRefcount(pix), 2);
  clone.destroy();
  // The first destroy nulled the handle, so this one has nothing to release and the reference held
  // by pix survives.
  clone.destroy();
  EXPECT_EQ(clone, nullptr);
  EXPECT_EQ(pixGetRefcount(pix), 1);
  (void)alias;
  pix.destroy();
}

TEST(ImageTest, CopyIsIndependent) {
  Image pix = pixCreate(8, 8, 1);
  Image copy = pix.copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(static_cast<Pix *>(copy), static_cast<Pix *>(pix));
  // A clone would show this pixel in pix as well; a copy must not.
  pixSetPixel(copy, 3, 3, 1);
  EXPECT_FALSE(copy.isZero());
  EXPECT_TRUE(pix.isZero());
  copy.destroy();
  pix.destroy();
}

TEST(ImageTest, OrAndAnd) {
  Image a = pixCreate(8, 8, 1);
  Image b = pixCreate(8, 8, 1);
  pixSetPixel(a, 1, 1, 1);
  pixSetPixel(a, 2, 2, 1);
  pixSetPixel(b, 2, 2, 1);
  pixSetPixel(b, 3, 3, 1);
  // a holds (1,1) and (2,2), b holds (2,2) and (3,3): the union has 3 pixels, the intersection 1.
  Image or_pix = a | b;
  Image and_pix = a & b;
  l_int32 count = 0;
  pixCountPixels(or_pix, &count, nullptr);
  EXPECT_EQ(count, 3);
  pixCountPixels(and_pix, &count, nullptr);
  EXPECT_EQ(count, 1);
  // The operands are unchanged by the new-image forms.
  pixCountPixels(a, &count, nullptr);
  EXPECT_EQ(count, 2);
  // The compound form returns its left operand, still on the same Pix, so same needs no destroy of
  // its own.
  Image &same = (a &= b);
  EXPECT_EQ(static_cast<Pix *>(same), static_cast<Pix *>(a));
  pixCountPixels(a, &count, nullptr);
  EXPECT_EQ(count, 1);
  b |= or_pix;
  pixCountPixels(b, &count, nullptr);
  EXPECT_EQ(count, 3);
  or_pix.destroy();
  and_pix.destroy();
  a.destroy();
  b.destroy();
}

TEST(ImageTest, DifferentDepthsFailWithoutChange) {
  // The severity is global to the process, so it is set back at the end for the tests that follow.
  setMsgSeverity(L_SEVERITY_NONE);
  Image binary = pixCreate(8, 8, 1);
  Image grey = pixCreate(8, 8, 8);
  pixSetPixel(binary, 0, 0, 1);
  EXPECT_EQ(binary | grey, nullptr);
  binary &= grey;
  // The set pixel is still there, so the failed operation neither cleared the image nor nulled the
  // handle.
  EXPECT_FALSE(binary.isZero());
  binary.destroy();
  grey.destroy();
  setMsgSeverity(L_SEVERITY_INFO);
}

} // namespace
} // namespace zorvangel
