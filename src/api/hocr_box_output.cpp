// The API's hOCR and training box page texts and their renderers.
#include <memory>
#include <string>

#include "baseapi.h"
#include "helpers.h"
#include "hocr_box_renderers.h"
#include "page_texts.h"
#include "results_reading_order.h"
#include "zorvangelclass.h"

namespace zorvangel {

// Recognises the page only when no results are held yet, so a second call formats the existing
// results and leaves the monitor unused. Gives null when there is no engine, when recognition
// returns a negative value or when no iterator can be had; otherwise the caller gets its own
// character array.
char *ZorvBaseAPI::GetHOCRText(ETEXT_DESC *monitor, int page_number) {
  if (engine_ == nullptr || (page_results_ == nullptr && Recognize(monitor) < 0)) {
    return nullptr;
  }
  // HOcrPageText sees only this struct and the iterator, so whatever it needs of the API's state
  // is copied here first.
  HOcrPageSettings settings;
  settings.page_number = page_number;
  settings.input_name = input_name_;
  settings.rect_left = roi_left_;
  settings.rect_top = roi_top_;
  settings.rect_width = roi_width_;
  settings.rect_height = roi_height_;
  settings.y_resolution = GetSourceYResolution();
  GetBoolVariable("hocr_font_info", &settings.font_info);
  GetBoolVariable("hocr_char_boxes", &settings.char_boxes);
  settings.lstm_choice_mode = engine_->lstm_choice_mode;
  settings.rating_coefficient = engine_->lstm_rating_coefficient;
  std::unique_ptr<ResultIterator> it(GetIterator());
  if (it == nullptr) {
    return nullptr;
  }
  return NewCharArrayCopy(HOcrPageText(it.get(), settings));
}

char *ZorvBaseAPI::GetHOCRText(int page_number) {
  return GetHOCRText(nullptr, page_number);
}

char *ZorvBaseAPI::GetLSTMBoxText(int page_number) {
  if (engine_ == nullptr || (page_results_ == nullptr && Recognize(nullptr) < 0)) {
    return nullptr;
  }
  // The box formats walk the left-to-right iterator, not the reading order iterator that hOCR
  // uses.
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
  // The height handed on is full_height_, not that of the selected rectangle, which hOCR reports.
  return NewCharArrayCopy(WordStrBoxPageText(it.get(), full_height_, page_number));
}

ZorvHOcrRenderer::ZorvHOcrRenderer(const char *outputbase) : ZorvHOcrRenderer(outputbase, false) {}

ZorvHOcrRenderer::ZorvHOcrRenderer(const char *outputbase, bool font_info)
    : ZorvResultRenderer(outputbase, "hocr"), font_info_(font_info) {}

bool ZorvHOcrRenderer::BeginDocumentHandler() {
  AppendString(HOcrDocumentHead(doc_title.c_str(), ZorvBaseAPI::Version(), font_info_).c_str());
  // A short write must not pass for a finished head.
  return write_ok;
}

bool ZorvHOcrRenderer::AddImageHandler(ZorvBaseAPI *api) {
  // HOcrPageText adds one to the index for its ids: index 0 gives page_1, while ppageno stays 0.
  return AppendPageText(api->GetHOCRText(nullptr, page_index));
}

bool ZorvHOcrRenderer::EndDocumentHandler() {
  // Closes the body and html elements the head left open; without it the file is not well-formed
  // XHTML.
  AppendString(HOcrDocumentTail());
  return write_ok;
}

ZorvLSTMBoxRenderer::ZorvLSTMBoxRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "box") {}

bool ZorvLSTMBoxRenderer::AddImageHandler(ZorvBaseAPI *api) {
  // Only the page handler is overridden here, so this class adds no head or tail of its own around
  // the pages.
  return AppendPageText(api->GetLSTMBoxText(page_index));
}

ZorvWordStrBoxRenderer::ZorvWordStrBoxRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "box") {}

bool ZorvWordStrBoxRenderer::AddImageHandler(ZorvBaseAPI *api) {
  return AppendPageText(api->GetWordStrBoxText(page_index));
}

} // namespace zorvangel
