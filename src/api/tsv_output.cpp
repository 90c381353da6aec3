// ZorvBaseAPI members (baseapi.h) and the renderer: TSV output.
// TSV: the API's page rows and the renderer.
#include "tsv_output.h"

#include <memory>
#include <string>

#include "baseapi.h"
#include "helpers.h"
#include "results_reading_order.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Turns page results into tab-separated rows of twelve columns and writes them under a header.
// GetTSVText makes one pass with a result iterator: a word that begins a block, paragraph or line
// first puts out a row for it, then its own row. The running numbers restart whenever a level
// above them begins. Boxes come from the iterator as corners and are written as left, top, width
// and height.
void AddBoxToTSV(const PageIterator *it, PageIteratorLevel level, std::string *text) {
  int left, top, right, bottom;
  it->BoundingBox(level, &left, &top, &right, &bottom);
  *text += "\t" + std::to_string(left);
  *text += "\t" + std::to_string(top);
  *text += "\t" + std::to_string(right - left);
  *text += "\t" + std::to_string(bottom - top);
}

} // namespace

char *ZorvBaseAPI::GetTSVText(int page_number) {
  // Results from layout alone are enough: recognition runs only when there are none at all.
  if (engine_ == nullptr || (page_results_ == nullptr && Recognize(nullptr) < 0)) {
    return nullptr;
  }
  const int page = page_number + 1;
  int block = 0;
  int para = 0;
  int line = 0;
  int word = 0;
  // The page row takes its box from the roi_ fields, not from the iterator, so it can be written
  // even when there is no iterator.
  std::string text = "1\t" + std::to_string(page) + "\t0\t0\t0\t0\t" + std::to_string(roi_left_) +
                     "\t" + std::to_string(roi_top_) + "\t" + std::to_string(roi_width_) + "\t" +
                     std::to_string(roi_height_) + "\t-1\t\n";
  std::unique_ptr<ResultIterator> it(GetIterator());
  if (it == nullptr) {
    return NewCharArrayCopy(text);
  }
  // Captures the counters by reference, so they must be raised and reset before the call. The
  // second word of the first line on page 1 gives 5, 1, 1, 1, 1, 2.
  auto ids = [&](int level) {
    return std::to_string(level) + "\t" + std::to_string(page) + "\t" + std::to_string(block) +
           "\t" + std::to_string(para) + "\t" + std::to_string(line) + "\t" + std::to_string(word);
  };
  while (!it->Empty(RIL_BLOCK)) {
    if (it->Empty(RIL_WORD)) {
      // The outer loop does not advance by itself; without this step an element with no words
      // would hold it forever.
      it->Next(RIL_WORD);
      continue;
    }
    if (it->IsAtBeginningOf(RIL_BLOCK)) {
      ++block;
      // The checks below raise these to 1 in the same round when the word also begins a paragraph
      // and a line.
      para = line = word = 0;
      text += ids(2);
      AddBoxToTSV(it.get(), RIL_BLOCK, &text);
      text += "\t-1\t\n";
    }
    if (it->IsAtBeginningOf(RIL_PARA)) {
      ++para;
      line = word = 0;
      text += ids(3);
      AddBoxToTSV(it.get(), RIL_PARA, &text);
      text += "\t-1\t\n";
    }
    if (it->IsAtBeginningOf(RIL_TEXTLINE)) {
      ++line;
      word = 0;
      text += ids(4);
      AddBoxToTSV(it.get(), RIL_TEXTLINE, &text);
      text += "\t-1\t\n";
    }
    ++word;
    text += ids(5);
    AddBoxToTSV(it.get(), RIL_WORD, &text);
    if (!page_recognised_) {
      // Layout alone: the word has a box but neither text nor confidence,
      // and the result iterators take only recognised words.
      text += "\t-1\t\n";
      it->Next(RIL_WORD);
      continue;
    }
    char confidence[32];
    snprintf(confidence, sizeof(confidence), "\t%f\t",
             static_cast<double>(it->Confidence(RIL_WORD)));
    text += confidence;
    // The iterator already stands at the beginning of this word, so a test made first would end
    // the loop at once. It stops on the next word's first symbol, which is why the outer loop
    // needs no Next here.
    do {
      std::unique_ptr<char[]> symbol(it->GetUTF8Text(RIL_SYMBOL));
      if (symbol != nullptr) {
        text += symbol.get();
      }
      it->Next(RIL_SYMBOL);
    } while (!it->Empty(RIL_BLOCK) && !it->IsAtBeginningOf(RIL_WORD));
    text += "\n";
  }
  return NewCharArrayCopy(text);
}

ZorvTsvRenderer::ZorvTsvRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "tsv", "the TSV output") {}

ZorvTsvRenderer::ZorvTsvRenderer(const char *outputbase, bool font_info)
    : ZorvResultRenderer(outputbase, "tsv", "the TSV output"), font_info_(font_info) {}

bool ZorvTsvRenderer::BeginDocumentHandler() {
  AppendString(
      "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\t"
      "text\n");
  // A header that failed to write is still caught, as BeginDocument checks write_ok after this
  // handler.
  return true;
}

bool ZorvTsvRenderer::AddImageHandler(ZorvBaseAPI *api) {
  // page_index starts at 0 and GetTSVText adds 1, so the first page is numbered 1.
  return AppendPageText(api->GetTSVText(page_index));
}

bool ZorvTsvRenderer::EndDocumentHandler() {
  return true;
}

} // namespace zorvangel
