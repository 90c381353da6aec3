// ZorvBaseAPI members (baseapi.h) and the renderer: ALTO output.
// The ALTO page body, document head and renderer.
#include "alto_output.h"

#include <locale>
#include <memory>

#include "baseapi.h"
#include "helpers.h"
#include "polyblk.h"
#include "xml_escape.h"
#include "zorvangelclass.h"

namespace zorvangel {

std::string GetID(const char *name, int page_number, int counter) {
  std::ostringstream id;
  id.imbue(std::locale::classic());
  id << name;
  if (page_number != 0) {
    id << "_" << page_number;
  }
  id << "_" << counter;
  return id.str();
}

void AddBoxToAlto(const ResultIterator *it, PageIteratorLevel level, std::ostringstream &out) {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  it->BoundingBox(level, &left, &top, &right, &bottom);
  out << " HPOS=\"" << left << "\""
      << " VPOS=\"" << top << "\""
      << " WIDTH=\"" << right - left << "\""
      << " HEIGHT=\"" << bottom - top << "\"";
  if (level != RIL_WORD) {
    out << ">";
    return;
  }
  // Whole percent points as a fraction of one: 96 gives 0.96. The
  // iterator keeps the confidence within 0 to 100.
  int confidence = TruncToInt32(it->Confidence(RIL_WORD));
  out << " WC=\"" << confidence / 100 << "." << confidence % 100 / 10 << confidence % 10 << "\"";
}

std::string AltoPageText(ResultIterator *it, int page_number, int width, int height) {
  int cblock_count = 0;
  int block_count = 0;
  int line_count = 0;
  int string_count = 0;
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << "\t\t<Page WIDTH=\"" << width << "\" HEIGHT=\"" << height << "\" PHYSICAL_IMG_NR=\""
      << page_number << "\" ID=\"page_" << page_number << "\">\n"
      << "\t\t\t<PrintSpace HPOS=\"0\" VPOS=\"0\" WIDTH=\"" << width << "\" HEIGHT=\"" << height
      << "\">\n";

  while (!it->Empty(RIL_BLOCK)) {
    // Non-text blocks come first: an image block need not hold a word.
    const PolyBlockType type = it->BlockType();
    if (type == PBT_NOISE) {
      // Noise has no ALTO element; it is left out.
      it->Next(RIL_BLOCK);
      continue;
    }
    const char *element = nullptr;
    const char *end_tag = nullptr;
    if (PTIsImageType(type)) {
      element = "Illustration";
      end_tag = "</Illustration>";
    } else if (PTIsLineType(type)) {
      element = "GraphicalElement";
      end_tag = "</GraphicalElement >";
    }
    if (element != nullptr) {
      out << "\t\t\t\t<" << element << " ID=\"" << GetID("cblock", page_number, cblock_count)
          << "\"";
      AddBoxToAlto(it, RIL_BLOCK, out);
      out << end_tag << "\n";
      ++cblock_count;
      it->Next(RIL_BLOCK);
      continue;
    }
    if (it->Empty(RIL_WORD)) {
      it->Next(RIL_WORD);
      continue;
    }

    if (it->IsAtBeginningOf(RIL_BLOCK)) {
      out << "\t\t\t\t<ComposedBlock ID=\"" << GetID("cblock", page_number, cblock_count) << "\"";
      AddBoxToAlto(it, RIL_BLOCK, out);
      out << "\n";
    }
    if (it->IsAtBeginningOf(RIL_PARA)) {
      out << "\t\t\t\t\t<TextBlock ID=\"" << GetID("block", page_number, block_count) << "\"";
      AddBoxToAlto(it, RIL_PARA, out);
      out << "\n";
    }
    if (it->IsAtBeginningOf(RIL_TEXTLINE)) {
      out << "\t\t\t\t\t\t<TextLine ID=\"" << GetID("line", page_number, line_count) << "\"";
      AddBoxToAlto(it, RIL_TEXTLINE, out);
      out << "\n";
    }

    out << "\t\t\t\t\t\t\t<String ID=\"" << GetID("string", page_number, string_count) << "\"";
    AddBoxToAlto(it, RIL_WORD, out);
    out << " CONTENT=\"";

    bool last_word_in_line = it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD);
    bool last_word_in_para = it->IsAtFinalElement(RIL_PARA, RIL_WORD);
    bool last_word_in_block = it->IsAtFinalElement(RIL_BLOCK, RIL_WORD);
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    it->BoundingBox(RIL_WORD, &left, &top, &right, &bottom);

    do {
      std::unique_ptr<const char[]> symbol(it->GetUTF8Text(RIL_SYMBOL));
      if (symbol != nullptr && symbol[0] != '\0') {
        out << HOcrEscape(symbol.get());
      }
      it->Next(RIL_SYMBOL);
    } while (!it->Empty(RIL_BLOCK) && !it->IsAtBeginningOf(RIL_WORD));
    out << "\"/>";

    if (last_word_in_line) {
      out << "\n\t\t\t\t\t\t</TextLine>\n";
      ++line_count;
    } else {
      int next_left = 0;
      int next_top = 0;
      int next_right = 0;
      int next_bottom = 0;
      it->BoundingBox(RIL_WORD, &next_left, &next_top, &next_right, &next_bottom);
      out << "<SP WIDTH=\"" << next_left - right << "\" VPOS=\"" << top << "\" HPOS=\"" << right
          << "\"/>\n";
    }
    if (last_word_in_para) {
      out << "\t\t\t\t\t</TextBlock>\n";
      ++block_count;
    }
    if (last_word_in_block) {
      out << "\t\t\t\t</ComposedBlock>\n";
      ++cblock_count;
    }
    ++string_count;
  }
  out << "\t\t\t</PrintSpace>\n"
      << "\t\t</Page>\n";
  return out.str();
}

std::string AltoDocumentHead(const char *input_name, const char *version) {
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<alto xmlns=\"http://www.loc.gov/standards/alto/ns-v3#\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://www.loc.gov/standards/alto/ns-v3# "
      "http://www.loc.gov/alto/v3/alto-3-0.xsd\">\n"
      "\t<Description>\n"
      "\t\t<MeasurementUnit>pixel</MeasurementUnit>\n"
      "\t\t<sourceImageInformation>\n"
      "\t\t\t<fileName>";
  // A name holding '&', '<' or a quote would break the document.
  if (input_name != nullptr) {
    head += HOcrEscape(input_name);
  }
  head +=
      "</fileName>\n"
      "\t\t</sourceImageInformation>\n"
      "\t\t<OCRProcessing ID=\"OCR_0\">\n"
      "\t\t\t<ocrProcessingStep>\n"
      "\t\t\t\t<processingSoftware>\n"
      "\t\t\t\t\t<softwareName>zorvangel ";
  head += version;
  head +=
      "</softwareName>\n"
      "\t\t\t\t</processingSoftware>\n"
      "\t\t\t</ocrProcessingStep>\n"
      "\t\t</OCRProcessing>\n"
      "\t</Description>\n"
      "\t<Layout>\n";
  return head;
}

const char *AltoDocumentTail() {
  return "\t</Layout>\n</alto>\n";
}

char *ZorvBaseAPI::GetAltoText(ETEXT_DESC *monitor, int page_number) {
  if (engine_ == nullptr || (page_results_ == nullptr && Recognize(monitor) < 0)) {
    return nullptr;
  }
  if (input_name_.empty()) {
    SetInputName(nullptr);
  }
  std::unique_ptr<ResultIterator> it(GetIterator());
  if (it == nullptr) {
    return nullptr;
  }
  return NewCharArrayCopy(AltoPageText(it.get(), page_number, roi_width_, roi_height_));
}

char *ZorvBaseAPI::GetAltoText(int page_number) {
  return GetAltoText(nullptr, page_number);
}

ZorvAltoRenderer::ZorvAltoRenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "xml", "the ALTO output") {}

bool ZorvAltoRenderer::BeginDocumentHandler() {
  header_pending = true;
  return true;
}

bool ZorvAltoRenderer::AddImageHandler(ZorvBaseAPI *api) {
  if (header_pending) {
    AppendString(AltoDocumentHead(api->GetInputName(), ZorvBaseAPI::Version()).c_str());
    header_pending = false;
  }
  return AppendPageText(api->GetAltoText(nullptr, page_index));
}

bool ZorvAltoRenderer::EndDocumentHandler() {
  // A document without pages still needs its head to be well formed.
  if (header_pending) {
    AppendString(AltoDocumentHead(nullptr, ZorvBaseAPI::Version()).c_str());
    header_pending = false;
  }
  AppendString(AltoDocumentTail());
  // A short write must not pass for a finished document.
  return write_ok;
}

} // namespace zorvangel
