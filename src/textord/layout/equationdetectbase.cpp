// The equation detector's interface: only the debug drawing has a body.
#include "equationdetectbase.h"

#include <allheaders.h>

#include "blobbox.h"
#include "errcode.h"

namespace zorvangel {

EquationDetectBase::~EquationDetectBase() = default;

void EquationDetectBase::RenderSpecialText(Image pix, BLOBNBOX *blob) {
  ASSERT_HOST(pix != nullptr && pixGetDepth(pix) == 32 && blob != nullptr);
  const TBOX &tbox = blob->bounding_box();
  const int height = pixGetHeight(pix);
  // Page y runs upwards, image rows downwards.
  Box *box = boxCreate(tbox.left(), height - tbox.top(), tbox.width(), tbox.height());
  const int kLineWidth = 5;
  switch (blob->spt_type()) {
    case BSTT_MATH:
      pixRenderBoxArb(pix, box, kLineWidth, 255, 0, 0);
      break;
    case BSTT_DIGIT:
      pixRenderBoxArb(pix, box, kLineWidth, 0, 255, 255);
      break;
    case BSTT_ITALIC:
    case BSTT_UNCLEAR:
      pixRenderBoxArb(pix, box, kLineWidth, 0, 255, 0);
      break;
    default:
      pixRenderBoxArb(pix, box, kLineWidth, 255, 255, 0);
      break;
  }
  boxDestroy(&box);
}

} // namespace zorvangel
