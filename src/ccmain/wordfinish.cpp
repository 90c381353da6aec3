// Finishing legacy words: fonts per word and per page, script positions and
// small capitals, and words of one repeated character.
#include "pagepasses.h"
#include "zorvangelclass.h"

namespace zorvangel {

void Zorvangel::set_word_fonts(WERD_RES *word) {
  ChooseWordFonts(get_fontinfo_table(), zorvedit_font_id, zorvedit_debug_fonts, word);
}

void Zorvangel::font_recognition_pass(PAGE_RES *page_res) {
  AssignPageFont(font_table_size_, page_res);
}

void Zorvangel::script_pos_pass(PAGE_RES *page_res) {
  MarkScriptPositions(page_res);
}

void Zorvangel::fix_rep_char(PAGE_RES_IT *page_res_it) {
  FixRepeatedCharWord(page_res_it->word());
}

} // namespace zorvangel
