// ZorvBaseAPI members (baseapi.h) and the renderers: box output.
// The box formats: the page texts, the API's calls and the renderers.
#include "box_output.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "baseapi.h"
#include "helpers.h"
#include "zorvangelclass.h"

namespace zorvangel {

// Recognises the page first if that has not been done, then writes one line per symbol into a
// buffer sized up front. A missing engine or failed recognition gives null, while a missing
// iterator gives an empty string; the buffer comes from new[].
char *ZorvBaseAPI::GetBoxText(int page_number) {
  if (engine_ == nullptr || (!page_recognised_ && Recognize(nullptr) < 0)) {
    return nullptr;
  }
  int blob_count = 0;
  const int utf8_length = TextLength(&blob_count);
  const int total_length = utf8_length + 31 * blob_count + 136;
  char *result = new char[total_length];
  result[0] = '\0';
  int output_length = 0;
  std::unique_ptr<LTRResultIterator> it(GetLTRIterator());
  if (it == nullptr) {
    return result;
  }
  do {
    int left, top, right, bottom;
    // In a do-while loop, continue jumps to the condition, so a skipped symbol still advances the
    // iterator.
    if (!it->BoundingBox(RIL_SYMBOL, &left, &top, &right, &bottom)) {
      continue;
    }
    std::unique_ptr<char[]> symbol(it->GetUTF8Text(RIL_SYMBOL));
    if (symbol == nullptr) {
      continue;
    }
    // Spaces separate the fields of a line, so a space inside the symbol would shift the numbers
    // after it.
    for (char *c = symbol.get(); *c != '\0'; ++c) {
      if (*c == ' ') {
        *c = '~';
      }
    }
    // Image rows count down from the top, box rows up from the bottom: with a height of 1000, top
    // 100 and bottom 140 are written as 900 and 860.
    snprintf(result + output_length, total_length - output_length, "%s %d %d %d %d %d\n",
             symbol.get(), left, full_height_ - bottom, right, full_height_ - top, page_number);
    // Measured from the buffer because snprintf returns the untruncated length, which could move
    // the offset past the end.
    output_length += static_cast<int>(strlen(result + output_length));
    // Another entry is started only with at least 136 bytes free: of 1000 bytes, 864 used goes on
    // and 865 stops.
    if (output_length + 135 >= total_length) {
      break;
    }
  } while (it->Next(RIL_SYMBOL));
  return result;
}

// The caller has already written the text and the left edge, and adds the line end. Height 1000,
// right 300, bottom 140, top 100 and page 0 append " 860 305 900 0".
void AddBoxToLSTM(int right, int bottom, int top, int image_height, int page_number,
                  std::string *text) {
  *text += " " + std::to_string(image_height - bottom);
  *text += " " + std::to_string(right + 5);
  *text += " " + std::to_string(image_height - top);
  *text += " " + std::to_string(page_number);
}

// Separators are written late, when the next symbol shows that a word or line has ended, so the
// box variables must outlive each pass.
std::string LSTMBoxPageText(LTRResultIterator *it, int image_height, int page_number) {
  std::string text;
  bool first_entry = true;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  while (!it->Empty(RIL_BLOCK)) {
    if (it->Empty(RIL_SYMBOL)) {
      it->Next(RIL_SYMBOL);
      continue;
    }
    // A line's first symbol also begins a word, so the line test comes first; otherwise a line end
    // would get a space entry instead of a tab.
    if (!first_entry) {
      // The held box is still the previous line's.
      if (it->IsAtBeginningOf(RIL_TEXTLINE)) {
        text += "\t " + std::to_string(left);
        AddBoxToLSTM(right, bottom, top, image_height, page_number, &text);
        text += "\n";
      } else if (it->IsAtBeginningOf(RIL_WORD)) {
        text += "  " + std::to_string(left);
        AddBoxToLSTM(right, bottom, top, image_height, page_number, &text);
        text += "\n";
      }
    }
    // Refreshed only after the separators above, or a tab entry would carry the new line's box.
    it->BoundingBox(RIL_TEXTLINE, &left, &top, &right, &bottom);
    do {
      std::unique_ptr<const char[]> symbol(it->GetUTF8Text(RIL_SYMBOL));
      // A symbol without text still gets its box fields below.
      if (symbol != nullptr) {
        text += symbol.get();
      }
      it->Next(RIL_SYMBOL);
    } while (!it->Empty(RIL_BLOCK) && !it->IsAtBeginningOf(RIL_SYMBOL));
    text += " " + std::to_string(left);
    AddBoxToLSTM(right, bottom, top, image_height, page_number, &text);
    text += "\n";
    first_entry = false;
  }
  // No later symbol triggers the last line's tab entry, so it is added here; a page without
  // symbols stays empty.
  if (!first_entry) {
    text += "\t " + std::to_string(left);
    AddBoxToLSTM(right, bottom, top, image_height, page_number, &text);
    text += "\n";
  }
  return text;
}

namespace {

// Starts with a line feed because the line's entry is still open after its last word. With right
// at 300, the end entry spans 301 to 305.
void AddWordStrLineEnd(int right, int bottom, int top, int image_height, int page_number,
                       std::string *text) {
  *text += "\n\t " + std::to_string(right + 1);
  *text += " " + std::to_string(image_height - bottom);
  *text += " " + std::to_string(right + 5);
  *text += " " + std::to_string(image_height - top);
  *text += " " + std::to_string(page_number);
  *text += "\n";
}

} // namespace

std::string WordStrBoxPageText(LTRResultIterator *it, int image_height, int page_number) {
  std::string text;
  bool no_line_yet = true;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  while (!it->Empty(RIL_BLOCK)) {
    if (it->Empty(RIL_WORD)) {
      it->Next(RIL_WORD);
      continue;
    }
    if (it->IsAtBeginningOf(RIL_TEXTLINE)) {
      if (!no_line_yet) {
        // Closes the previous line while the variables still hold its box; the next call
        // overwrites them.
        AddWordStrLineEnd(right, bottom, top, image_height, page_number, &text);
      }
      it->BoundingBox(RIL_TEXTLINE, &left, &top, &right, &bottom);
      text += "WordStr " + std::to_string(left) + " " + std::to_string(image_height - bottom) +
              " " + std::to_string(right) + " " + std::to_string(image_height - top) + " " +
              std::to_string(page_number) + " #";
      no_line_yet = false;
    }
    do {
      std::unique_ptr<const char[]> word(it->GetUTF8Text(RIL_WORD));
      if (word != nullptr) {
        text += word.get();
      }
      // Follows the last word too, so a line's text ends in a space.
      text += " ";
      it->Next(RIL_WORD);
    } while (!it->Empty(RIL_BLOCK) && !it->IsAtBeginningOf(RIL_WORD));
  }
  // The last line gets its end entry whenever a line entry was written,
  // also when its box touches the image's left or top edge.
  if (!no_line_yet) {
    AddWordStrLineEnd(right, bottom, top, image_height, page_number, &text);
  }
  return text;
}

// Existing page results are reused, and recognition runs only when there are none. Unlike
// GetBoxText, a missing iterator gives null here.
char *ZorvBaseAPI::GetLSTMBoxText(int page_number) {
  if (engine_ == nullptr || (page_results_ == nullptr && Recognize(nullptr) < 0)) {
    return nullptr;
  }
  std::unique_ptr<LTRResultIterator> it(GetLTRIterator());
  if (it == nullptr) {
    return nullptr;
  }
  return NewCharArrayCopy(LSTMBoxPageText(it.get(), full_height_, page_number));
}

char *ZorvBaseAPI::GetWordStrBoxText(int page_number) {
  if (engine_ == nullptr || (page_results_ == nullptr && Recognize(nullptr) < 0)) {
    return nullptr;
  }
  std::unique_ptr<LTRResultIterator> it(GetLTRIterator());
  if (it == nullptr) {
    return nullptr;
  }
  // The iterator is used up by this walk, so each call takes a fresh one.
  return NewCharArrayCopy(WordStrBoxPageText(it.get(), full_height_, page_number));
}

ZorvBoxTextRenderer::ZorvBoxTextRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "box", "the box output") {}

bool ZorvBoxTextRenderer::AddImageHandler(ZorvBaseAPI *api) {
  return AppendPageText(api->GetBoxText(page_index));
}

ZorvLSTMBoxRenderer::ZorvLSTMBoxRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "box", "the LSTM box output") {}

bool ZorvLSTMBoxRenderer::AddImageHandler(ZorvBaseAPI *api) {
  return AppendPageText(api->GetLSTMBoxText(page_index));
}

ZorvWordStrBoxRenderer::ZorvWordStrBoxRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "box", "the WordStr box output") {}

bool ZorvWordStrBoxRenderer::AddImageHandler(ZorvBaseAPI *api) {
  return AppendPageText(api->GetWordStrBoxText(page_index));
}

} // namespace zorvangel
