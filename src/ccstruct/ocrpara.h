// The paragraph record of a text block.
#ifndef ZORVANGEL_CCSTRUCT_OCRPARA_H_
#define ZORVANGEL_CCSTRUCT_OCRPARA_H_

#include "intrusivelist.h"

namespace zorvangel {

class ParagraphModel;

// One paragraph of a block. Paragraph detection creates the records; the
// block's PARA_LIST owns them and each row points at its own record.
class PARA : public ELIST_LINK {
 public:
  PARA() = default;

  // The model that describes the paragraph's alignment and indents; not
  // owned, null when the paragraph has none.
  const ParagraphModel *model = nullptr;
  // The paragraph's first line starts a list item.
  bool list_item = false;
  // The very first paragraph of the block, or one that continues text from
  // before the block.
  bool crown = false;
  // The first line begins with a drop capital.
  bool has_drop_cap = false;
};

ELISTIZEH(PARA)

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_OCRPARA_H_
