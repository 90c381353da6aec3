// The tiny glyph page and its model: after text ordering, each word cut to
// its row and padded, as the line recogniser's word route cuts it, reads as
// the text the page was drawn from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>

#include "ccstruct.h"
#include "lstmwords.h"
#include "ocrblock.h"
#include "pagemodes.h"
#include "pass_types.h"
#include "textord.h"
#include "tiny_page.h"

namespace zorvangel {
namespace {

// One text-ordering stage for the whole test program: its parameters
// register with the stage's base.
Textord &OrderingStage() {
  static CCStruct *base = new CCStruct;
  static Textord *stage = new Textord(base);
  return *stage;
}

// The words of the page in the given mode, each read from its cut.
std::vector<std::string> ReadOrderedPage(Image binary, Image source, int mode) {
  const int width = pixGetWidth(binary);
  const int height = pixGetHeight(binary);
  BLOCK_LIST blocks;
  BLOCK_IT(&blocks).add_to_end(new BLOCK("", true, 0, 0, 0, 0, width, height));
  TO_BLOCK_LIST to_blocks;
  BLOBNBOX_LIST diacritics;
  float gradient = 0.0f;
  OrderingStage().TextordPage(static_cast<PageSegMode>(mode), FCOORD(1.0f, 0.0f), width, height,
                              binary, nullptr, nullptr, false, &diacritics, &blocks, &to_blocks,
                              &gradient);
  auto recognizer = TinyGlyphRecognizer();
  std::vector<std::string> texts;
  BLOCK_IT b_it(&blocks);
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    ROW_IT r_it(b_it.data()->row_list());
    for (r_it.mark_cycle_pt(); !r_it.cycled_list(); r_it.forward()) {
      ROW *row = r_it.data();
      WERD_IT w_it(row->word_list());
      for (w_it.mark_cycle_pt(); !w_it.cycled_list(); w_it.forward()) {
        TBOX box = w_it.data()->bounding_box();
        const float base = row->base_line((box.left() + box.right()) / 2);
        if (base + row->descenders() < box.bottom()) {
          box.set_bottom(static_cast<int16_t>(base + row->descenders()));
        }
        if (base + row->x_height() + row->ascenders() > box.top()) {
          box.set_top(static_cast<int16_t>(base + row->x_height() + row->ascenders()));
        }
        TBOX cut;
        std::unique_ptr<ImageData> data(
            CutRectImage(source, box, *b_it.data(), kWordImagePadding, &cut));
        EXPECT_EQ(kTinyCutAbove + kTinyGlyphHeight + kTinyCutBelow, cut.height())
            << "the model is built for this band";
        std::string text;
        if (data != nullptr) {
          PointerVector<WERD_RES> words;
          recognizer->RecognizeLine(*data, 0.0f, false, -25.0f / 7.0f, cut, &words);
          for (int i = 0; i < words.size(); ++i) {
            if (words[i]->best_choice != nullptr) {
              text += words[i]->best_choice->text_string();
            }
          }
        }
        texts.push_back(text);
      }
    }
  }
  return texts;
}

TEST(TinyGlyphPageTest, EveryWordReadsAfterTextOrdering) {
  for (const TinySamplePage &c : TinySamplePages()) {
    SCOPED_TRACE(c.name);
    Image binary = TinyGlyphPage(c.lines, 1);
    Image source = TinyGlyphPage(c.lines, c.depth);
    std::vector<std::string> expected;
    for (const std::string &line : c.lines) {
      size_t start = 0;
      while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) {
          end = line.size();
        }
        expected.push_back(line.substr(start, end - start));
        start = end + 1;
      }
    }
    EXPECT_EQ(expected, ReadOrderedPage(binary, source, c.mode));
    binary.destroy();
    source.destroy();
  }
}

} // namespace
} // namespace zorvangel
