// ImageThresholder: holds the page image, the rectangle of it to recognise
// and its resolution, and turns the rectangle into the binary image that
// layout analysis and recognition use, with the grey and threshold images
// kept beside it.
#ifndef ZORVANGEL_CCMAIN_BINARIZE_H_
#define ZORVANGEL_CCMAIN_BINARIZE_H_

#include <cstdint>
#include <vector>

#include "image.h"

namespace zorvangel {

struct ParamsVectors;

enum class ThresholdMethod : int {
  Otsu = 0,          // the thresholder's own global Otsu on every channel
  LeptonicaOtsu = 1, // Leptonica's tiled adaptive Otsu
  Sauvola = 2,       // Leptonica's tiled Sauvola
};

// Layout boxes are 16-bit: no image side may exceed this.
constexpr int kMaxImageSide = 32767;

// The range of believable page resolutions. The lowest is also what a page
// whose image gives no resolution is given, and the mark of such a page.
constexpr int kMinCredibleResolution = 70;
constexpr int kMaxCredibleResolution = 2400;

// What Threshold gives: the caller owns the three images.
struct ThresholdResult {
  bool ok = false;
  Image grey;
  Image binary;
  Image thresholds;
};

class ImageThresholder {
 public:
  ImageThresholder();
  virtual ~ImageThresholder();

  // True, after saying so, for an image of a size thresholding refuses.
  static bool RefusesSize(int width, int height);
  ImageThresholder(const ImageThresholder &) = delete;
  ImageThresholder &operator=(const ImageThresholder &) = delete;

  // Drops the held image; sizes, rectangle and resolution stay.
  virtual void Clear();
  bool IsEmpty() const { return pix_ == nullptr; }

  // Takes a copy of the image (2- to 7-bit images become 8-bit grey), its
  // resolution, and the whole image as the rectangle. The caller keeps its
  // image. A null image leaves the thresholder empty.
  void SetImage(Image pix);
  // The same without the copy: the thresholder keeps a reference to the
  // caller's pixels, for a caller that will not write to them again. Saves
  // a whole page of memory.
  void ShareImage(Image pix);
  // Builds an image from raw rows (bytes per pixel 0 for 1-bit with set
  // bits as background, 1 grey, 3 RGB, 4 packed words) and takes it as
  // above.
  void SetImage(const unsigned char *imagedata, int width, int height, int bytes_per_pixel,
                int bytes_per_line);

  // The rectangle to recognise, clipped to the image.
  void SetRectangle(int left, int top, int width, int height);
  virtual void GetImageSizes(int *left, int *top, int *width, int *height, int *imagewidth,
                             int *imageheight);

  int GetScaleFactor() const { return scale_; }
  int GetSourceYResolution() const { return yres_; }
  int GetScaledYResolution() const { return scale_ * yres_; }
  int GetScaledEstimatedResolution() const { return scale_ * estimated_res_; }
  void SetSourceYResolution(int ppi) {
    yres_ = ppi;
    estimated_res_ = ppi;
  }
  bool IsBinary() const { return pix_channels_ == 0; }

  // Method 0 into *pix; false for an image too large for layout boxes or an
  // empty rectangle.
  virtual bool ThresholdToPix(Image *pix);
  // Methods 1 and 2; the parameters are read by name from the global
  // registry and then from params (the engine's).
  virtual ThresholdResult Threshold(const ParamsVectors *params, ThresholdMethod method);

  // New references the caller owns.
  Image GetPixRect();
  virtual Image GetPixRectThresholds();
  virtual Image GetPixRectGrey();

 protected:
  // The rectangle becomes the whole image.
  virtual void Init();
  void Take(Image pix, bool share);

  void OtsuThresholdRectToPix(Image src_pix, Image *out_pix) const;
  void ThresholdRectToPix(Image src_pix, int num_channels, const std::vector<int> &thresholds,
                          const std::vector<int> &hi_values, Image *pix) const;

  // True, with the message, when either side of the held image is too long.
  bool TooLarge() const;
  // True when the rectangle, clipped to the image, holds no pixel: there is
  // nothing to threshold.
  bool EmptyRectangle() const;

  Image pix_;
  int image_width_ = 0;
  int image_height_ = 0;
  int pix_channels_ = 0;
  int scale_ = 1;
  int yres_ = 300;
  int estimated_res_ = 300;
  int rect_left_ = 0;
  int rect_top_ = 0;
  int rect_width_ = 0;
  int rect_height_ = 0;
};

// Counts the bytes of one channel over the rectangle into 256 buckets.
void HistogramRect(Image src_pix, int channel, int left, int top, int width, int height,
                   int *histogram);
// Global Otsu over a histogram: the best threshold, or -1 when none splits
// it into two non-empty classes. *H_out is the total count, *omega0_out the
// count at or below the threshold (either may be null).
int OtsuStats(const int *histogram, int *H_out, int *omega0_out);
// Thresholds and hi-values per channel of the rectangle; returns the number
// of channels.
int OtsuThreshold(Image src_pix, int left, int top, int width, int height,
                  std::vector<int> &thresholds, std::vector<int> &hi_values);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_BINARIZE_H_
