#include "paragraphs.h"

namespace zorvangel {

// Until the detector exists every block is one paragraph: its rows keep no
// paragraph record, which the iterators read as one shared paragraph, and
// no model is made.
void DetectParagraphs(int /*debug_level*/, bool /*after_text_recognition*/,
                      const MutableIterator * /*block_start*/,
                      std::vector<ParagraphModel *> * /*models*/) {}

} // namespace zorvangel
