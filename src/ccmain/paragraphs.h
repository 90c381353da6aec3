// Paragraph detection over the rows of one block.
#ifndef ZORVANGEL_CCMAIN_PARAGRAPHS_H_
#define ZORVANGEL_CCMAIN_PARAGRAPHS_H_

#include <vector>

namespace zorvangel {

class MutableIterator;
class ParagraphModel;

// Detects the paragraphs of the block at the iterator, links them to its
// rows and appends the models it creates, which the caller then owns.
void DetectParagraphs(int debug_level, bool after_text_recognition, const MutableIterator *block_start,
                      std::vector<ParagraphModel *> *models);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PARAGRAPHS_H_
