// An API object that holds a hand-built page result over a Leptonica-made
// page image at a set resolution, as if the page had just been recognised:
// the page texts and renderers walk it without running recognition.
#ifndef ZORVANGEL_TESTS_API_HELD_PAGE_API_H_
#define ZORVANGEL_TESTS_API_HELD_PAGE_API_H_

#include <allheaders.h>

#include "baseapi.h"
#include "binarize.h"
#include "page_builder.h"
#include "page_engine.h"
#include "zorvangelclass.h"

namespace zorvangel {

class HeldPageAPI : public ZorvBaseAPI {
 public:
  // Takes over image (a reference the caller made); the page is
  // image-sized.
  HeldPageAPI(Pix *image, int ppi) {
    const int width = pixGetWidth(image);
    const int height = pixGetHeight(image);
    engine_ = MakePageEngine(width, height);
    image_thresholder_ = std::make_unique<ImageThresholder>();
    image_thresholder_->SetImage(Image(image));
    image_thresholder_->SetSourceYResolution(ppi);
    engine_->set_pix_original(Image(image));
    roi_width_ = width;
    roi_height_ = height;
    full_width_ = width;
    full_height_ = height;
  }
  ~HeldPageAPI() override {
    // The builder owns the page result, unless it was handed over.
    if (!owns_page_) {
      (void)page_results_.release();
    }
  }

  // Builds the page and holds it as the current result.
  void Hold(PageBuilder *builder) { page_results_.reset(builder->Build(engine_.get())); }
  // The same, with the page result and its blocks handed to the API, which
  // may replace them.
  void HoldOwned(PageBuilder *builder) {
    page_results_.reset(builder->Build(engine_.get()));
    builder->ReleasePage();
    blocks_.reset(builder->ReleaseBlocks());
    owns_page_ = true;
  }
  PAGE_RES *page() { return page_results_.get(); }
  Zorvangel *engine() { return engine_.get(); }

 private:
  bool owns_page_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_API_HELD_PAGE_API_H_
