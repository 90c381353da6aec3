// Image: reference handling and pixel-wise logic through Leptonica.
#include "image.h"

#include <leptonica/allheaders.h>

namespace zorvangel {

// Null handles are answered here, so that Leptonica never reports an error
// for an image that was simply absent.

Image Image::clone() const {
  return pix_ != nullptr ? pixClone(pix_) : nullptr;
}

Image Image::copy() const {
  return pix_ != nullptr ? pixCopy(nullptr, pix_) : nullptr;
}

void Image::destroy() {
  if (pix_ != nullptr) {
    pixDestroy(&pix_);
  }
  pix_ = nullptr;
}

bool Image::isZero() const {
  if (pix_ == nullptr) {
    return true;
  }
  l_int32 empty = 0;
  if (pixZero(pix_, &empty) != 0) {
    return true;
  }
  return empty != 0;
}

Image Image::operator|(Image other) const {
  if (pix_ == nullptr || other.pix_ == nullptr) {
    return nullptr;
  }
  return pixOr(nullptr, pix_, other.pix_);
}

Image &Image::operator|=(Image other) {
  if (pix_ != nullptr && other.pix_ != nullptr) {
    pixOr(pix_, pix_, other.pix_);
  }
  return *this;
}

Image Image::operator&(Image other) const {
  if (pix_ == nullptr || other.pix_ == nullptr) {
    return nullptr;
  }
  return pixAnd(nullptr, pix_, other.pix_);
}

Image &Image::operator&=(Image other) {
  if (pix_ != nullptr && other.pix_ != nullptr) {
    pixAnd(pix_, pix_, other.pix_);
  }
  return *this;
}

} // namespace zorvangel
