// A page the tiny language can be read from after text ordering, and the
// second tiny model that reads it.
//
// Every letter of the tiny language is drawn as the same hollow box with
// one inner bar; the bar's slot tells the letter (a at the top, e at the
// bottom). Text ordering sees a row of equal, non-solid blobs: it finds
// their rows and words, and gives each row an x-height of two thirds of the
// glyph height, with ascender rise and descender drop half of that. A
// word's image, widened to its row and padded, therefore runs from
// kTinyCutAbove pixels above the glyphs to kTinyCutBelow pixels below them,
// and the model is built for exactly that band: each letter's score rises
// with ink in its own slot and falls with ink in the others, so the box's
// sides, the gaps and the background all give the null.
#ifndef ZORVANGEL_TESTS_COMMON_TINY_PAGE_H_
#define ZORVANGEL_TESTS_COMMON_TINY_PAGE_H_

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>

#include "tiny_language.h"

namespace zorvangel {

constexpr int kTinyGlyphWidth = 16;
constexpr int kTinyGlyphHeight = 44;
constexpr int kTinyGlyphStroke = 2;
constexpr int kTinyGlyphGap = 4;
constexpr int kTinyBarHeight = 4;
// Page margins and the blank band between lines: wide enough that no word
// image is clipped by the page or reaches the next line.
constexpr int kTinyPageMargin = 12;
constexpr int kTinyPageTop = 8;
constexpr int kTinyPageBottom = 28;
constexpr int kTinyLineGap = 32;
// The band of a word image round its glyphs.
constexpr int kTinyCutAbove = 4;
constexpr int kTinyCutBelow = 19;

// The slot of a letter's bar, from the top of the glyph's inside.
inline int TinyBarTop(int slot) {
  const int inside = kTinyGlyphHeight - 2 * kTinyGlyphStroke;
  const int slot_height = inside / static_cast<int>(TinyLetters().size());
  return kTinyGlyphStroke + slot * slot_height + (slot_height - kTinyBarHeight) / 2;
}

// The slots of the drawn space: the first and the last together.
inline std::vector<int> TinySpaceSlots() {
  return {0, static_cast<int>(TinyLetters().size()) - 1};
}

// Draws one glyph with its top-left corner at (x, y) in image coordinates,
// a bar in each of the slots.
inline void DrawTinyGlyph(Image pix, int x, int y, const std::vector<int> &slots) {
  pixRasterop(pix, x, y, kTinyGlyphWidth, kTinyGlyphHeight, PIX_SET, nullptr, 0, 0);
  pixRasterop(pix, x + kTinyGlyphStroke, y + kTinyGlyphStroke,
              kTinyGlyphWidth - 2 * kTinyGlyphStroke, kTinyGlyphHeight - 2 * kTinyGlyphStroke,
              PIX_CLR, nullptr, 0, 0);
  for (int slot : slots) {
    pixRasterop(pix, x + kTinyGlyphStroke, y + TinyBarTop(slot),
                kTinyGlyphWidth - 2 * kTinyGlyphStroke, kTinyBarHeight, PIX_SET, nullptr, 0, 0);
  }
}

// The left edge of the glyph at character index i of a line.
inline int TinyGlyphLeft(int i) {
  return kTinyPageMargin + i * (kTinyGlyphWidth + kTinyGlyphGap);
}

// The top of line l of a page.
inline int TinyLineTop(int l) {
  return kTinyPageTop + l * (kTinyGlyphHeight + kTinyLineGap);
}

// A page of lines of tiny-language text, 1-bit, or 8-bit with black ink on
// white. A space is a gap between words; '_' draws the glyph that the model
// reads as a space, so that text ordering keeps its neighbours in one word
// and the line recogniser splits them.
inline Image TinyGlyphPage(const std::vector<std::string> &lines, int depth = 1) {
  size_t longest = 0;
  for (const std::string &line : lines) {
    longest = std::max(longest, line.size());
  }
  const int width = TinyGlyphLeft(static_cast<int>(longest)) + kTinyPageMargin;
  const int count = static_cast<int>(lines.size());
  const int height = TinyLineTop(count) - kTinyLineGap + kTinyPageBottom;
  Image pix(pixCreate(width, height, 1));
  for (int l = 0; l < count; ++l) {
    for (size_t i = 0; i < lines[l].size(); ++i) {
      const int slot = TinyRow(lines[l].substr(i, 1));
      const int left = TinyGlyphLeft(static_cast<int>(i));
      if (lines[l][i] == '_') {
        DrawTinyGlyph(pix, left, TinyLineTop(l), TinySpaceSlots());
      } else if (lines[l][i] != ' ' && slot >= 0) {
        DrawTinyGlyph(pix, left, TinyLineTop(l), {slot});
      }
    }
  }
  if (depth == 8) {
    Image grey(pixConvertTo8(pix, false));
    pix.destroy();
    return grey;
  }
  return pix;
}

// The share of network row i (of height rows over the word band) that lies
// within rows [top, bottom) of the band, in pixels from its top.
inline float TinyRowOverlap(int i, int rows, int top, int bottom) {
  const float band = static_cast<float>(kTinyCutAbove + kTinyGlyphHeight + kTinyCutBelow);
  const float scale = band / static_cast<float>(rows);
  const float row_top = i * scale;
  const float row_bottom = (i + 1) * scale;
  const float overlap =
      std::min(row_bottom, static_cast<float>(bottom)) - std::max(row_top, static_cast<float>(top));
  return overlap > 0.0f ? overlap / scale : 0.0f;
}

// The recogniser for tiny glyph pages, its input height height. A small
// gain reads the same text with little certainty.
inline std::unique_ptr<LSTMRecognizer> TinyGlyphRecognizer(int height = 32, float gain = 24.0f) {
  auto recognizer = std::make_unique<LSTMRecognizer>();
  recognizer->CharacterSet() = TinyCharset();
  const UNICHARSET &set = recognizer->CharacterSet();
  recognizer->MutableRecoder()->SetupPassThrough(set);
  const int letters = static_cast<int>(TinyLetters().size());
  const int null_code = UNICHARSET::UNICHAR_BROKEN;
  Network *network = TinyNetwork(height, set.size(), {}, null_code);
  auto *series = static_cast<Series *>(network);
  auto *softmax = static_cast<FullyConnected *>(series->stack().back());
  GENERIC_2D_ARRAY<float> &weights = softmax->matrix().float_weights();
  // Ink amount u = (1 - x) / 2 of input x; each letter's score in u is the
  // ink in its slot less the ink in the other slots.
  std::vector<std::vector<float>> slot_rows(letters, std::vector<float>(height, 0.0f));
  for (int k = 0; k < letters; ++k) {
    const int top = kTinyCutAbove + TinyBarTop(k);
    for (int i = 0; i < height; ++i) {
      slot_rows[k][i] = TinyRowOverlap(i, height, top, top + kTinyBarHeight);
    }
  }
  float weakest = 0.0f;
  for (int o = 0; o < set.size(); ++o) {
    for (int i = 0; i <= height; ++i) {
      weights[o][i] = 0.0f;
    }
    weights[o][height] = -gain;
  }
  for (int k = 0; k < letters; ++k) {
    const int code = TinyId(set, TinyLetters()[k].c_str());
    float self = 0.0f;
    float bias = 0.0f;
    for (int i = 0; i < height; ++i) {
      float w = slot_rows[k][i];
      for (int j = 0; j < letters; ++j) {
        if (j != k) {
          w -= slot_rows[j][i];
        }
      }
      self += w * slot_rows[k][i];
      weights[code][i] = -gain * w / 2.0f;
      bias += gain * w / 2.0f;
    }
    weights[code][height] = bias;
    weakest = k == 0 ? self : std::min(weakest, self);
  }
  // The null wins until a letter has half its own slot's ink.
  weights[null_code][height] = gain * weakest / 2.0f;
  // The space rises with ink in both its slots and falls with ink in the
  // others; its offset keeps it below a letter with one of its slots.
  const std::vector<int> space_slots = TinySpaceSlots();
  float space_bias = -gain * weakest * 1.25f;
  for (int i = 0; i < height; ++i) {
    float w = 0.0f;
    for (int k = 0; k < letters; ++k) {
      const bool own = std::find(space_slots.begin(), space_slots.end(), k) != space_slots.end();
      w += own ? slot_rows[k][i] : -slot_rows[k][i];
    }
    weights[UNICHARSET::UNICHAR_SPACE][i] = -gain * w / 2.0f;
    space_bias += gain * w / 2.0f;
  }
  weights[UNICHARSET::UNICHAR_SPACE][height] = space_bias;
  recognizer->SetNetwork(network);
  recognizer->SetModelFields(kRecodeFlag, 11, 42, null_code, 0.5f, -1.25f, 3.0f);
  recognizer->SetModelText("tiny glyph model");
  return recognizer;
}

// Sample pages of lines that the glyph model reads after text ordering,
// each with the page-segmentation mode that reads it and the depth of the
// page as given (the binary page for layout is always 1-bit).
struct TinySamplePage {
  const char *name;
  std::vector<std::string> lines;
  int mode;
  int depth;
};

inline const std::vector<TinySamplePage> &TinySamplePages() {
  static const std::vector<TinySamplePage> pages = {
      {"lines in a block, 1-bit", {"abc oe cab", "boa ace", "cobe eco", "ee aa bb"}, 6, 1},
      {"lines in a block, 8-bit", {"abc oe cab", "ee aa bb"}, 6, 8},
      {"one line, 1-bit", {"boa oboe cab"}, 7, 1},
      {"one line, 8-bit", {"ace coco"}, 7, 8},
  };
  return pages;
}

// Writes dir/lang.traineddata (dir ends in '/') holding the glyph model
// with its character set inside, and optionally an LSTM word automaton;
// returns its path, or an empty path when it cannot be written.
inline std::string WriteTinyGlyphLanguage(const std::string &dir, const std::string &lang,
                                          const std::vector<std::string> &words = {},
                                          float gain = 24.0f) {
  ZorvdataManager builder;
  builder.OverwriteEntry(ZORV_VERSION, "test", 4);
  const std::vector<char> model = ModelBytes(*TinyGlyphRecognizer(32, gain));
  builder.OverwriteEntry(ZORV_LSTM, model.data(), static_cast<int>(model.size()));
  if (!words.empty()) {
    const std::vector<char> dawg = WordDawgBytes(words, TinyCharset(), lang);
    builder.OverwriteEntry(ZORV_LSTM_WORD_DAWG, dawg.data(), static_cast<int>(dawg.size()));
  }
  const std::string path = dir + lang + ".traineddata";
  return builder.SaveFile(path.c_str(), nullptr) ? path : std::string();
}

// Box-file lines of a glyph page (y up, the page height given), with the
// tab box that closes each line and one before the first, as line training
// reads them; every box names the page of a multi-page image.
inline std::string TinyPageBoxes(const std::vector<std::string> &lines, int page_height,
                                 int page_number = 0) {
  const std::string page_field = " " + std::to_string(page_number) + "\n";
  std::string boxes = "\t 0 0 1 1" + page_field;
  for (size_t l = 0; l < lines.size(); ++l) {
    const int top = page_height - TinyLineTop(static_cast<int>(l));
    for (size_t i = 0; i < lines[l].size(); ++i) {
      if (lines[l][i] == ' ') {
        continue;
      }
      const int left = TinyGlyphLeft(static_cast<int>(i));
      boxes += lines[l].substr(i, 1) + " " + std::to_string(left) + " " +
               std::to_string(top - kTinyGlyphHeight) + " " +
               std::to_string(left + kTinyGlyphWidth) + " " + std::to_string(top) + page_field;
    }
    boxes += "\t 0 0 1 1" + page_field;
  }
  return boxes;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_TINY_PAGE_H_
