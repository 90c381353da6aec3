// Pieces of the page recognition passes that need no engine: merging the
// words of two languages, cutting word images, finding the block of a
// training line, the circle clean-up of the circle-word mode, the zone-file
// name of a page, and the font, script and repeated-character finishing of
// legacy words.
#ifndef ZORVANGEL_CCMAIN_PAGEPASSES_H_
#define ZORVANGEL_CCMAIN_PAGEPASSES_H_

#include <string>
#include <vector>

#include "fontinfo.h"
#include "genericvector.h"
#include "image.h"
#include "imagedata.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "rect.h"
#include "unicharset.h"

namespace zorvangel {

class Zorvangel;

// One word of a recognition pass: the page's result for it (which the
// words a classifier returns may replace), its row and block, the record
// before it in the pass, and one scratch result per language engine,
// sub-language engines first and the primary engine last.
struct WordData {
  WordData() = default;
  // The iterator's current word, row and block.
  explicit WordData(const PAGE_RES_IT &page_res_it)
      : word(page_res_it.word()), row(page_res_it.row()->row), block(page_res_it.block()->block) {}

  WERD_RES *word = nullptr;
  ROW *row = nullptr;
  BLOCK *block = nullptr;
  WordData *previous_word = nullptr;
  PointerVector<WERD_RES> language_results;
};

// A file that its holder made: removed when another takes its place, when
// it is dropped, and with the holder.
class OwnedFile {
 public:
  OwnedFile() = default;
  ~OwnedFile() { Remove(); }
  OwnedFile(const OwnedFile &) = delete;
  OwnedFile &operator=(const OwnedFile &) = delete;

  const std::string &path() const { return path_; }
  bool empty() const { return path_.empty(); }
  void Take(const std::string &path) {
    Remove();
    path_ = path;
  }
  void Remove();

 private:
  std::string path_;
};

// A word classifier of a pass: it fills out_words with new results, or
// leaves it empty and puts its result into *in_word.
using WordRecognizer = void (Zorvangel::*)(const WordData &word_data, WERD_RES **in_word,
                                           PointerVector<WERD_RES> *out_words);

// Word images are cut with this much margin on each side.
constexpr int kWordImagePadding = 4;

// Merges new_words into best_words run by run: wherever both lists share a
// word break, the better run of words between breaks wins. The words of
// new_words move into best_words or are deleted; new_words ends empty.
// Returns the number of new words taken minus the number of old words kept.
int SelectBestWords(double rating_ratio, double certainty_margin, bool debug,
                    PointerVector<WERD_RES> *new_words, PointerVector<WERD_RES> *best_words);

// Every word not failed and accepted.
bool WordsAllAcceptable(const PointerVector<WERD_RES> &words);

// A block without a polygon, or one whose polygon holds text.
bool BlockHoldsText(const BLOCK &block);

// The name of a page's zone file without ".uzn": the image name cut at the
// last '.' of its last path component.
std::string ZoneFileBase(const char *image_name);

// Appends to allowed_ids the id in osd_set of every script of sid_set but
// its null script (0 where osd_set lacks the script); duplicates stay.
void AddAllScriptsConverted(const UNICHARSET &sid_set, const UNICHARSET &osd_set,
                            std::vector<int> *allowed_ids);

// In the circle-word mode, keeps only what lies inside a closed curve round
// the word: the binary image with the curve eroded away, or a null image
// when no erosion separates anything.
Image RemoveEnclosingCircle(Image binary);

// The word box grown to the whole height of its row at the box's middle:
// down to the descenders, up to the ascenders, within the coordinate range.
TBOX WidenToRow(const TBOX &word_box, const ROW &row);

// Cuts box (internal coordinates, padded by padding) out of page_image,
// turned upright by the block's re-rotation; revised_box receives the padded
// box clipped to the page, back in internal coordinates. Null when nothing of
// the box lies on the page.
ImageData *CutRectImage(Image page_image, const TBOX &box, const BLOCK &block, int padding,
                        TBOX *revised_box);

// The text block that holds most of a training line, or null.
BLOCK *FindLineBlock(const TBOX &line_box, BLOCK_LIST *blocks);

// The first and end indices of each text line of a box file's boxes: a box
// whose text is a single tab ends a line, and tab boxes belong to no line.
std::vector<std::pair<int, int>> BoxFileLines(const std::vector<std::string> &texts);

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

// A choice spelled from the word's truth: one character per best-state
// entry, the first blank-separated token of its correct text (the invalid
// id when the set lacks it or the entry is empty), with that entry's blob
// count, rating and certainty 0.
WERD_CHOICE *TruthChoice(const WERD_RES &word, const UNICHARSET &charset);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PAGEPASSES_H_
