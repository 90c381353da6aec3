// Image: the engine's handle on one Leptonica image.
//
// A handle is a plain pointer: copying it shares the image without touching
// Leptonica's reference count. A reference obtained through clone, copy, | or
// & (or from a Leptonica call) is released exactly once with destroy.
#ifndef ZORVANGEL_CCSTRUCT_IMAGE_H_
#define ZORVANGEL_CCSTRUCT_IMAGE_H_

#include <cstddef>

struct Pix;

namespace zorvangel {

class Image {
 public:
  Image() = default;
  Image(Pix *pix) : pix_(pix) {} // NOLINT: converts from Leptonica's pointer
  Image(std::nullptr_t) {}       // NOLINT

  operator Pix *() const { return pix_; } // NOLINT: passes straight to Leptonica

  // A new reference to the same image; null for a null handle.
  Image clone() const;
  // A new, independent image with the same content; null for a null handle
  // or when Leptonica fails.
  Image copy() const;
  // Releases this handle's reference and leaves the handle null.
  void destroy();
  // True when no pixel is set, and for a null handle.
  bool isZero() const;

  // Pixel-wise OR and AND. The new-image forms give null when either handle
  // is null or Leptonica refuses (different depths); the in-place forms then
  // leave this image unchanged.
  Image operator|(Image other) const;
  Image &operator|=(Image other);
  Image operator&(Image other) const;
  Image &operator&=(Image other);

 private:
  Pix *pix_ = nullptr;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_IMAGE_H_
