// Paragraph detection over one block of a page: the block's text lines
// become row records, the detector divides them, and the answer goes back
// into the block's paragraph list and the rows' paragraph links.
#include "paragraphs.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "paragraphs_internal.h"
#include "polyblk.h"
#include "results_reading_order.h"
#include "unicharset.h"
#include "werd.h"

namespace zorvangel {

namespace {

// The leading blanks that stand for a row's distance from the block's left
// edge in its text.
std::string LeadingBlanks(const RowInfo &info) {
  // FillRowInfo must have set both fields by now. A distance of 45 with a spacing of 10 gives 4
  // blanks; a negative count has to be caught, as std::string would take it for a huge length.
  int32_t count = info.left_distance / info.interword_space;
  return count > 0 ? std::string(count, ' ') : std::string();
}

// Before recognition only the segmentation is known: symbols become "x"
// and word results give the word count and boxes.
void FillBeforeRecognition(const MutableIterator &line, RowInfo *info) {
  PageIterator symbols(line);
  std::string placeholder;
  if (!symbols.Empty(RIL_WORD)) {
    bool in_first_word = true;
    do {
      // Two words of 2 and 3 symbols give "xx xxx", with "xx" as the first word and "xxx" as the
      // last. The last word's text is cleared at each word end except the line's final one, so it
      // ends up holding just the last word.
      placeholder += "x";
      if (in_first_word) {
        info->lword_text += "x";
      }
      info->rword_text += "x";
      if (symbols.IsAtFinalElement(RIL_WORD, RIL_SYMBOL) &&
          !symbols.IsAtFinalElement(RIL_TEXTLINE, RIL_SYMBOL)) {
        placeholder += " ";
        info->rword_text.clear();
        in_first_word = false;
      }
    } while (!symbols.IsAtFinalElement(RIL_TEXTLINE, RIL_SYMBOL) && symbols.Next(RIL_SYMBOL));
  }
  // A line without symbols keeps empty text and a word count of 0, which the later passes treat as
  // a blank row.
  if (placeholder.empty()) {
    return;
  }
  info->text = LeadingBlanks(*info) + placeholder;

  // Works on a copy, so the caller's line iterator does not move.
  PAGE_RES_IT words(*line.PageResIt());
  WERD_RES *word = words.restart_row();
  ROW_RES *this_row = words.row();
  WERD_RES *first = nullptr;
  WERD_RES *last = nullptr;
  while (this_row != nullptr && words.row() == this_row) {
    if (word != nullptr) {
      if (first == nullptr) {
        first = word;
      }
      // The same result met twice in a row counts as one word.
      if (word != last) {
        ++info->word_count;
      }
      last = word;
    }
    word = words.internal_forward(false, false);
  }
  if (first != nullptr) {
    info->lword_box = first->word->bounding_box();
    info->rword_box = last->word->bounding_box();
  }
}

void FillAfterRecognition(const MutableIterator &line, RowInfo *info) {
  // The text arrives as a heap array that this function has to free.
  const std::unique_ptr<char[]> line_text(line.GetUTF8Text(RIL_TEXTLINE));
  std::string text = line_text != nullptr ? line_text.get() : "";
  // Trailing ASCII white space goes; a byte of a longer character stops it.
  size_t length = text.size();
  while (length > 0) {
    // isspace is undefined for negative values, so the byte is made unsigned first. The bound
    // stops a byte such as 0xA0, white space in some locales, from being cut off the end of a
    // UTF-8 character.
    auto last_byte = static_cast<unsigned char>(text[length - 1]);
    if (last_byte > 0x7F || !isspace(last_byte)) {
      break;
    }
    --length;
  }
  if (length == 0) {
    return;
  }
  info->text = LeadingBlanks(*info) + text.substr(0, length);

  PAGE_RES_IT words(*line.PageResIt());
  WERD_RES *word = words.restart_row();
  ROW_RES *this_row = words.row();
  std::vector<WERD_RES *> counted;
  int ltr = 0;
  int rtl = 0;
  int leaders = 0;
  while (this_row != nullptr && words.row() == this_row) {
    // Words without a recognition result or with empty text are left out of the word count, the
    // direction vote and the choice of first and last word.
    if (word != nullptr && word->best_choice != nullptr &&
        !word->best_choice->text_string().empty()) {
      counted.push_back(word);
      const WERD_CHOICE &choice = *word->best_choice;
      const UNICHARSET *set = choice.unicharset();
      bool has_ltr = false;
      bool has_rtl = false;
      for (unsigned i = 0; set != nullptr && i < choice.length(); ++i) {
        UNICHAR_ID id = choice.unichar_id(i);
        // Ids the character set does not hold are passed over before their direction is asked for.
        if (!set->contains_unichar_id(id)) {
          continue;
        }
        switch (set->get_direction(id)) {
          case UNICHARSET::U_LEFT_TO_RIGHT:
          case UNICHARSET::U_ARABIC_NUMBER:
            has_ltr = true;
            break;
          case UNICHARSET::U_RIGHT_TO_LEFT:
          case UNICHARSET::U_RIGHT_TO_LEFT_ARABIC:
            has_rtl = true;
            break;
          default:
            break;
        }
      }
      // Each word has at most one vote per direction, however long it is; a word with characters
      // of both kinds votes for both and so changes nothing.
      ltr += has_ltr ? 1 : 0;
      rtl += has_rtl ? 1 : 0;
      if (word->word != nullptr && word->word->flag(W_REP_CHAR)) {
        ++leaders;
      }
    }
    word = words.internal_forward(false, false);
  }
  // A tie, also one of 0 to 0 on a line of plain punctuation, counts as left to right.
  info->left_to_right = ltr >= rtl;
  // It takes at least four words flagged as repeated characters to make a leader line.
  info->has_leaders = leaders > 3;
  info->word_count = static_cast<int32_t>(counted.size());
  // The line had text but no usable word: text and direction stay set, while the word fields keep
  // their defaults.
  if (counted.empty()) {
    return;
  }
  const WERD_RES *first = counted.front();
  const WERD_RES *last = counted.back();
  info->lword_text = first->best_choice->text_string();
  info->rword_text = last->best_choice->text_string();
  info->lword_box = first->word->bounding_box();
  info->rword_box = last->word->bounding_box();
  LeftWordAttributes(first->best_choice->unicharset(), first->best_choice, info->lword_text,
                     &info->lword_is_list_item, &info->lword_starts_idea, &info->lword_ends_idea);
  RightWordAttributes(last->best_choice->unicharset(), last->best_choice, info->rword_text,
                      &info->rword_is_list_item, &info->rword_starts_idea, &info->rword_ends_idea);
}

// Copies the row's measurements, then fills in the text. The distances and the spacing have to
// come first, because both fill functions turn them into leading blanks. The line must have a row
// result, which the caller checks.
void FillRowInfo(bool after_text_recognition, const MutableIterator &line, RowInfo *info) {
  info->left_to_right = true;
  info->has_leaders = false;
  info->word_count = 0;
  const ROW *row = line.PageResIt()->row()->row;
  info->left_distance = row->lmargin();
  info->right_distance = row->rmargin();
  info->has_drop_cap = row->has_drop_cap();
  info->x_height = row->x_height();
  // A row with no positive spacing takes its x-height instead, and at least 1, since LeadingBlanks
  // divides by this value.
  info->interword_space =
      row->space() > 0 ? row->space()
                       : std::max(static_cast<int32_t>(row->x_height()), static_cast<int32_t>(1));
  if (after_text_recognition) {
    FillAfterRecognition(line, info);
  } else {
    FillBeforeRecognition(line, info);
  }
}

} // namespace

// Runs in four steps: clear the old links and records, collect one RowInfo per line, let the
// detector name an owner for each, then walk the lines again to link them. The second walk has to
// pass over the same lines as the first, because owners are matched to rows by order alone.
bool DetectParagraphs(int debug_level, bool after_text_recognition,
                      const MutableIterator *block_start, std::vector<ParagraphModel *> *models,
                      const StopTest &stop_test) {
  if (block_start->Empty(RIL_TEXTLINE)) {
    return true;
  }
  BLOCK *block = block_start->PageResIt()->block()->block;
  // Every row loses its link before the records go, also a row the line
  // walk below never reaches (one without a row result), which would
  // otherwise keep pointing at a deleted record.
  ROW_IT rows(block->row_list());
  for (rows.mark_cycle_pt(); !rows.cycled_list(); rows.forward()) {
    rows.data()->set_para(nullptr);
  }
  block->para_list()->clear();
  const POLY_BLOCK *polygon = block->pdblk.poly_block();
  // A block without a polygon is treated as text.
  bool is_image_block = polygon != nullptr && !PTIsTextType(polygon->isA());

  MutableIterator line(*block_start);
  if (line.Empty(RIL_TEXTLINE)) {
    return true;
  }
  std::vector<RowInfo> row_infos;
  do {
    if (ShouldStop(stop_test)) {
      return false; // Every row's link is already cleared.
    }
    ROW_RES *row_res = line.PageResIt()->row();
    if (row_res == nullptr) {
      // In a do loop, continue goes to the condition below, so the walk still moves on to the next
      // line.
      continue;
    }
    row_res->row->set_para(nullptr);
    row_infos.emplace_back();
    FillRowInfo(after_text_recognition, line, &row_infos.back());
  } while (!line.IsAtFinalElement(RIL_BLOCK, RIL_TEXTLINE) && line.Next(RIL_TEXTLINE));

  if (!row_infos.empty()) {
    int32_t min_left = INT32_MAX;
    int32_t min_right = INT32_MAX;
    for (const auto &info : row_infos) {
      min_left = std::min(min_left, info.left_distance);
      min_right = std::min(min_right, info.right_distance);
    }
    // Moves the edges in to the rows, so that distances count from the text and not from the
    // block's border: left distances of 12 and 20 become 0 and 8. The blanks already put into each
    // row's text still follow the old distance.
    if (min_left > 0 || min_right > 0) {
      for (auto &info : row_infos) {
        info.left_distance -= min_left;
        info.right_distance -= min_right;
      }
    }
  }

  // The last time the stop test is asked in this function; the record list is still empty here, so
  // stopping leaves nothing half linked.
  if (ShouldStop(stop_test)) {
    return false;
  }
  std::vector<PARA *> row_owners;
  if (is_image_block) {
    // With all owners null, the whole image block becomes one paragraph, or none if no rows were
    // collected.
    row_owners.assign(row_infos.size(), nullptr);
    CanonicalizeDetectionResults(&row_owners, block->para_list());
  } else {
    DetectParagraphs(debug_level, &row_infos, &row_owners, block->para_list(), models);
  }

  // Goes back to the block's first line for the second walk.
  line = *block_start;
  for (PARA *owner : row_owners) {
    // Lines without a row result got no RowInfo and so have no owner. With owners P and Q for
    // three lines whose middle one has no result, P goes to the first line and Q to the third.
    while (line.PageResIt()->row() == nullptr) {
      // Every owner belongs to a line with a row result further on; a walk
      // that ends first leaves the remaining links unset.
      if (!line.Next(RIL_TEXTLINE)) {
        return true;
      }
    }
    line.PageResIt()->row()->row->set_para(owner);
    line.Next(RIL_TEXTLINE);
  }
  return true;
}

} // namespace zorvangel
