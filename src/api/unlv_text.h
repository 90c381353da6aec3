// UNLV text: the renderer of the page's single-byte text.
#ifndef ZORVANGEL_API_UNLV_TEXT_H_
#define ZORVANGEL_API_UNLV_TEXT_H_

#include "renderer.h"

namespace zorvangel {

// The page's UNLV text: Latin-1, '^' before rejected characters, '~' for
// crunched words.
class ZorvUnlvRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvUnlvRenderer(const char *outputbase);

 protected:
  bool AddImageHandler(ZorvBaseAPI *api) override;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_UNLV_TEXT_H_
