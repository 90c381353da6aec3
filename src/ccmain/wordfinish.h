// Finishing legacy words: fonts per word and per page, script positions and
// small capitals, and words of one repeated character.
#ifndef ZORVANGEL_CCMAIN_WORDFINISH_H_
#define ZORVANGEL_CCMAIN_WORDFINISH_H_

#include "fontinfo.h"
#include "pageres.h"

namespace zorvangel {

// Gives a classified word its two likeliest fonts from the font scores of
// its characters' answers; a positive forced_font_id below the table size
// overrides them.
void ChooseWordFonts(const FontInfoTable &fonts, int forced_font_id, bool debug, WERD_RES *word);

// Gives the page's modal font to the words whose own font evidence is weak.
void AssignPageFont(int universal_font_count, PAGE_RES *page);

// Small capitals and sub- and superscript positions of every word.
void MarkScriptPositions(PAGE_RES *page);

// Makes every character of a repeated-character word the most frequent one.
void FixRepeatedCharWord(WERD_RES *word);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_WORDFINISH_H_
