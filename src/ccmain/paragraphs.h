// Paragraph detection over the rows of one block.
#ifndef ZORVANGEL_CCMAIN_PARAGRAPHS_H_
#define ZORVANGEL_CCMAIN_PARAGRAPHS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ocrpara.h"
#include "rect.h"
#include "stop_test.h"

namespace zorvangel {

class MutableIterator;

// What detection knows of one text line of a block. Distances are pixels
// from the block's boundaries; the word flags come from LeftWordAttributes
// and RightWordAttributes.
struct RowInfo {
  std::string text;
  bool left_to_right = false;
  bool has_leaders = false;
  bool has_drop_cap = false;
  int32_t left_distance = 0;
  int32_t right_distance = 0;
  float x_height = 0.0f;
  int32_t interword_space = 0;
  int32_t word_count = 0;
  TBOX lword_box;
  TBOX rword_box;
  std::string lword_text;
  std::string rword_text;
  bool lword_is_list_item = false;
  bool lword_starts_idea = false;
  bool lword_ends_idea = false;
  bool rword_is_list_item = false;
  bool rword_starts_idea = false;
  bool rword_ends_idea = false;
};

// Divides the rows of one block into paragraphs. row_owners gets one record
// per row; the records go into paragraphs in row order, which owns them; the
// models detection keeps are appended to models, whose owner is the caller.
void DetectParagraphs(int debug_level, std::vector<RowInfo> *row_infos,
                      std::vector<PARA *> *row_owners, PARA_LIST *paragraphs,
                      std::vector<ParagraphModel *> *models);

// Detects the paragraphs of the block at the iterator, links them to its
// rows and appends the models it creates, which the caller then owns. The
// stop test (when set) is asked before each line: once it answers true the
// block's rows are left without paragraphs and false is returned.
bool DetectParagraphs(int debug_level, bool after_text_recognition,
                      const MutableIterator *block_start, std::vector<ParagraphModel *> *models,
                      const StopTest &stop_test = StopTest());

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PARAGRAPHS_H_
