// BaselineDetect members (baselinedetect.h): the destructor.
// Teardown of the page's baseline detector: it owns its blocks, and each
// block owns its rows.
#include "baselinedetect.h"

namespace zorvangel {

BaselineDetect::~BaselineDetect() {
  for (BaselineBlock *block : blocks_) {
    if (block == nullptr) {
      continue;
    }
    for (BaselineRow *row : block->rows()) {
      delete row;
    }
    block->rows().clear();
    delete block;
  }
  blocks_.clear();
}

} // namespace zorvangel
