// ZorvBaseAPI members (baseapi.h) and the renderer: hOCR output.
// hOCR: the page element, the document's head and tail, the API's page
// text and the renderer.
#include "hocr_output.h"

#include <cmath>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <vector>

#include "baseapi.h"
#include "helpers.h"
#include "polyblk.h"
#include "xml_escape.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Takes over an array allocated with new[], so that it is freed with delete[] when the pointer
// leaves its scope. Null is accepted and gives an empty pointer, which the caller must test before
// indexing.
std::unique_ptr<const char[]> Owned(const char *text) {
  return std::unique_ptr<const char[]>(text);
}

// The title of a block, paragraph or line element: its box and, for a
// line, its angle or baseline and its heights.
void AddBoxTitle(const ResultIterator *it, PageIteratorLevel level, std::ostringstream &out) {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  it->BoundingBox(level, &left, &top, &right, &bottom);
  // The title attribute stays open from here until the closing quote at the end, so a line's extra
  // fields can be appended to the box.
  out << " title=\"bbox " << left << " " << top << " " << right << " " << bottom;
  if (level == RIL_TEXTLINE) {
    zorvangel::Orientation orientation = ORIENT_UP;
    WritingDirection writing_direction = DIR_LTR;
    TextlineOrder textline_order = LINES_TTB;
    float deskew_angle = 0.0f;
    it->Orientation(&orientation, &writing_direction, &textline_order, &deskew_angle);
    // A turned line gets an angle and no baseline: an orientation value of 1 gives 360 - 90 = 270,
    // 2 gives 180 and 3 gives 90.
    if (orientation != ORIENT_UP) {
      out << "; textangle " << 360 - orientation * 90;
    } else {
      int x1 = 0;
      int y1 = 0;
      int x2 = 0;
      int y2 = 0;
      // The baseline is written relative to the bottom left corner of the line's box. With left
      // 100 and bottom 250, a baseline from (100, 245) to (500, 249) becomes (0, -5) to (400, -1):
      // slope 4 / 400 = 0.01, offset -5, written as "baseline 0.01 -5".
      if (it->Baseline(RIL_TEXTLINE, &x1, &y1, &x2, &y2)) {
        x1 -= left;
        x2 -= left;
        y1 -= bottom;
        y2 -= bottom;
        // Equal x values would divide by zero in the slope, so such a line gets no baseline field.
        if (x1 != x2) {
          double slope = static_cast<double>(y2 - y1) / (x2 - x1);
          double offset = y1 - slope * x1;
          out << "; baseline " << std::round(slope * 1000.0) / 1000.0 << " "
              << std::round(offset * 1000.0) / 1000.0;
        }
      }
    }
    float row_height = 0.0f;
    float descenders = 0.0f;
    float ascenders = 0.0f;
    it->RowAttributes(&row_height, &descenders, &ascenders);
    // The sign of the descenders is turned for the output: a value of -7.5 is written as 7.5.
    out << "; x_size " << row_height << "; x_descenders " << -descenders << "; x_ascenders "
        << ascenders;
  }
  out << "\">";
}

// The ids of a page's per-character elements restart with each word.
struct ChoiceCounters {
  // page_id is set once for the page and word once for each word, both from outside; the writers
  // below advance the other three as they emit elements.
  int page_id = 1;
  int word = 1;
  int symbol = 1;
  int timestep = 1;
  int choice = 1;
};

void WriteChoice(const char *text, const std::string &confidence, int indent,
                 ChoiceCounters *counters, std::ostringstream &out) {
  // The confidence comes in as finished text because the callers format it differently: whole
  // percents for time steps, decimals for the other alternatives.
  out << "\n"
      << std::string(indent, ' ') << "<span class='ocrx_cinfo'"
      << " id='"
      << "choice_" << counters->page_id << "_" << counters->word << "_" << counters->choice << "'"
      << " title='x_confs " << confidence << "'>" << HOcrEscape(text) << "</span>";
  // Counting here, not in the callers, keeps the choice ids of a word distinct even when its
  // choices are spread over several time steps or symbols.
  ++counters->choice;
}

// One symbol's time steps, each with its alternatives and probabilities.
void WriteTimesteps(const std::vector<std::vector<TimestepAlternative>> &steps, int indent,
                    ChoiceCounters *counters, std::ostringstream &out) {
  for (const auto &timestep : steps) {
    out << "\n"
        << std::string(indent, ' ') << "<span class='ocrx_cinfo'"
        << " id='"
        << "timestep" << counters->page_id << "_" << counters->word << "_" << counters->timestep
        << "'>";
    for (const auto &entry : timestep) {
      // The probability is written as a whole percentage: 0.874 becomes 87. The extra indent puts
      // the choice inside its time step.
      WriteChoice(entry.first, std::to_string(TruncToInt32(entry.second * 100)), indent + 1,
                  counters, out);
    }
    out << "</span>";
    ++counters->timestep;
  }
}

std::string FloatText(float value) {
  std::ostringstream text;
  // The classic locale keeps the decimal point a dot whatever the global locale is, so the number
  // stays readable to hOCR parsers.
  text.imbue(std::locale::classic());
  text.precision(8);
  text << value;
  return text.str();
}

float ClippedConfidence(double value) {
  float confidence = static_cast<float>(value);
  if (confidence < 0.0f) {
    return 0.0f;
  }
  return confidence > 100.0f ? 100.0f : confidence;
}

// Where the walk of a page stands: the element counters, whose values make
// the ids, and the paragraph a word's direction and language are told
// against.
struct PageWalk {
  int page_id = 1;
  // The counts start at 1 and hold the number of the element that is open or comes next. Each one
  // moves on only when its element has been written to the end, so an id written at an opening is
  // still current while the contents are written.
  int block_count = 1;
  int para_count = 1;
  int line_count = 1;
  int word_count = 1;
  ChoiceCounters counters;
  bool paragraph_ltr = true;
  // Not owned: it is the pointer the iterator gave for the paragraph's first word, or null when
  // that word has no language.
  const char *paragraph_language = nullptr;
};

// The element of an image or separator block, or nothing for noise. False,
// with nothing written, for a block of text.
bool WriteBlockWithoutText(ResultIterator *it, PolyBlockType block_type, PageWalk *walk,
                           std::ostringstream &out) {
  const char *box_class = nullptr;
  switch (block_type) {
    case PBT_FLOWING_IMAGE:
    case PBT_HEADING_IMAGE:
    case PBT_PULLOUT_IMAGE:
      box_class = "ocr_photo";
      break;
    case PBT_HORZ_LINE:
    case PBT_VERT_LINE:
      box_class = "ocr_separator";
      break;
    case PBT_NOISE:
      // Noise has no element and counts as nothing.
      return true;
    // False sends the caller on to the text path, so a block type not listed above is treated as
    // text.
    default:
      return false;
  }
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  // A block without text has no line box: its own box stands in.
  if (!it->BoundingBox(RIL_TEXTLINE, &left, &top, &right, &bottom)) {
    it->BoundingBox(RIL_BLOCK, &left, &top, &right, &bottom);
  }
  out << "   <div class='" << box_class << "' id='block_" << walk->page_id << "_"
      << walk->block_count << "' title=\"bbox " << left << " " << top << " " << right << " "
      << bottom << "\"></div>\n";
  // Images and separators share the counter with text blocks, so a text block followed by a photo
  // on page 1 gets block_1_1 and block_1_2.
  ++walk->block_count;
  return true;
}

// The block, paragraph and line elements that open at the word.
void WriteRegionOpenings(ResultIterator *it, PolyBlockType block_type, PageWalk *walk,
                         std::ostringstream &out) {
  const int page_id = walk->page_id;
  // The tests run from the outermost element to the innermost. The first word of a block opens all
  // three in this order, and WriteWord closes them in reverse, which keeps the nesting valid.
  if (it->IsAtBeginningOf(RIL_BLOCK)) {
    walk->paragraph_ltr = true;
    out << "   <div class='ocr_carea'"
        << " id='"
        << "block_" << page_id << "_" << walk->block_count << "'";
    AddBoxTitle(it, RIL_BLOCK, out);
  }
  if (it->IsAtBeginningOf(RIL_PARA)) {
    out << "\n    <p class='ocr_par'";
    // Kept in the walk because WriteWord gives a word its own dir only where it departs from the
    // paragraph's.
    walk->paragraph_ltr = it->ParagraphIsLtr();
    if (!walk->paragraph_ltr) {
      out << " dir='rtl'";
    }
    out << " id='"
        << "par_" << page_id << "_" << walk->para_count << "'";
    // The paragraph takes the language of its first word; later words are compared with it and
    // name their own only when it differs.
    walk->paragraph_language = it->WordRecognitionLanguage();
    if (walk->paragraph_language != nullptr) {
      out << " lang='" << HOcrEscape(walk->paragraph_language) << "'";
    }
    AddBoxTitle(it, RIL_PARA, out);
  }
  if (it->IsAtBeginningOf(RIL_TEXTLINE)) {
    out << "\n     <span class='";
    // The block's type decides the class of its lines; text of a type not listed is an ordinary
    // line.
    switch (block_type) {
      case PBT_HEADING_TEXT:
        out << "ocr_header";
        break;
      case PBT_PULLOUT_TEXT:
        out << "ocr_textfloat";
        break;
      case PBT_CAPTION_TEXT:
        out << "ocr_caption";
        break;
      default:
        out << "ocr_line";
    }
    out << "' id='"
        << "line_" << page_id << "_" << walk->line_count << "'";
    AddBoxTitle(it, RIL_TEXTLINE, out);
  }
}

// The word's symbols, each with its box and choices when character boxes
// are asked for; the walk ends at the next word.
void WriteSymbols(ResultIterator *it, const HOcrPageSettings &settings, PageWalk *walk,
                  std::ostringstream &out) {
  // A reference, not a copy: the counts made here have to outlast the call, as the symbol number
  // carries on into the next word.
  ChoiceCounters &counters = walk->counters;
  const int page_id = walk->page_id;
  const int word_count = walk->word_count;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  // The body must run before the test: at entry the iterator stands on the start of a word, so a
  // loop that tested first would write nothing.
  do {
    auto symbol_text = Owned(it->GetUTF8Text(RIL_SYMBOL));
    // A symbol without text writes nothing, not even its box, but the iterator still moves past it
    // below.
    if (symbol_text != nullptr && symbol_text[0] != 0) {
      if (settings.char_boxes) {
        it->BoundingBox(RIL_SYMBOL, &left, &top, &right, &bottom);
        out << "\n       <span class='ocrx_cinfo' title='x_bboxes " << left << " " << top << " "
            << right << " " << bottom << "; x_conf " << it->Confidence(RIL_SYMBOL) << "'>";
      }
      out << HOcrEscape(symbol_text.get());
      if (settings.char_boxes) {
        out << "</span>";
        // The choices belong to the symbol the iterator stands on, so they are read before the
        // step to the next one.
        ChoiceIterator choices(*it);
        if (settings.lstm_choice_mode == 1 && choices.Timesteps() != nullptr) {
          out << "\n        <span class='ocr_symbol'"
              << " id='"
              << "symbol_" << page_id << "_" << word_count << "_" << counters.symbol << "'>";
          WriteTimesteps(*choices.Timesteps(), 9, &counters, out);
          out << "\n        </span>";
          ++counters.symbol;
        } else if (settings.lstm_choice_mode == 2) {
          out << "\n        <span class='ocrx_cinfo'"
              << " id='"
              << "lstm_choices_" << page_id << "_" << word_count << "_" << counters.timestep
              << "'>";
          // The choice iterator already stands on its first choice, hence the test at the end. A
          // choice without text is passed over and uses up no choice id.
          do {
            const char *choice = choices.GetUTF8Text();
            float confidence = choices.Confidence();
            if (choice != nullptr) {
              WriteChoice(choice, FloatText(confidence), 9, &counters, out);
            }
          } while (choices.Next());
          out << "\n        </span>";
          ++counters.timestep;
        }
      }
    }
    // This step leaves the word once its last symbol is done. The end of the page is tested first,
    // so the last word ends the loop without a following word to find.
    it->Next(RIL_SYMBOL);
  } while (!it->Empty(RIL_BLOCK) && !it->IsAtBeginningOf(RIL_WORD));
}

// Without character boxes, the word's choices after its text: its time
// steps, or its line recogniser's alternatives per character.
void WriteWordChoices(const HOcrPageSettings &settings,
                      const std::vector<std::vector<TimestepAlternative>> *ctc_choices,
                      const std::vector<std::vector<std::vector<TimestepAlternative>>> *timesteps,
                      PageWalk *walk, std::ostringstream &out) {
  ChoiceCounters &counters = walk->counters;
  const int page_id = walk->page_id;
  const int word_count = walk->word_count;
  // The table is nested by symbol, then time step, then alternative: one ocr_symbol element is
  // written per outer entry, and WriteTimesteps handles the inner two levels.
  if (settings.lstm_choice_mode == 1 && timesteps != nullptr) {
    for (const auto &symbol : *timesteps) {
      out << "\n       <span class='ocr_symbol'"
          << " id='"
          << "symbol_" << page_id << "_" << word_count << "_" << counters.symbol << "'>";
      WriteTimesteps(symbol, 8, &counters, out);
      out << "</span>";
      ++counters.symbol;
    }
  } else if (settings.lstm_choice_mode == 2 && ctc_choices != nullptr) {
    for (const auto &list : *ctc_choices) {
      // An empty list is skipped before the counter moves, so it leaves neither an element nor a
      // gap in the ids.
      if (list.empty()) {
        continue;
      }
      out << "\n       <span class='ocrx_cinfo'"
          << " id='"
          << "lstm_choices_" << page_id << "_" << word_count << "_" << counters.timestep << "'>";
      for (const auto &entry : list) {
        // The second value is a cost, so a larger one lowers the confidence. With a coefficient of
        // 5, a cost of 2.5 gives 100 - 12.5 = 87.5, while a cost of 30 gives -50, which is clipped
        // to 0.
        float confidence = ClippedConfidence(100.0 - settings.rating_coefficient * entry.second);
        WriteChoice(entry.first, FloatText(confidence), 8, &counters, out);
      }
      out << "</span>";
      ++counters.timestep;
    }
  }
}

// The word element and the line, paragraph and block elements it ends; the
// walk moves to the next word.
void WriteWord(ResultIterator *it, const HOcrPageSettings &settings, PageWalk *walk,
               std::ostringstream &out) {
  // The word's choice tables, read before the walk leaves the word.
  const std::vector<std::vector<TimestepAlternative>> *ctc_choices = nullptr;
  const std::vector<std::vector<std::vector<TimestepAlternative>>> *timesteps = nullptr;
  // In mode 0 both tables stay null, and WriteWordChoices then writes nothing.
  if (settings.lstm_choice_mode != 0) {
    ctc_choices = it->GetBestLSTMSymbolChoices();
    timesteps = it->GetRawLSTMTimesteps();
  }

  out << "\n      <span class='ocrx_word'"
      << " id='"
      << "word_" << walk->page_id << "_" << walk->word_count << "'";
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  it->BoundingBox(RIL_WORD, &left, &top, &right, &bottom);
  bool bold = false;
  bool italic = false;
  bool underlined = false;
  bool monospace = false;
  bool serif = false;
  bool smallcaps = false;
  int pointsize = 0;
  int font_id = -1;
  const char *font_name = it->WordFontAttributes(&bold, &italic, &underlined, &monospace, &serif,
                                                 &smallcaps, &pointsize, &font_id);
  out << " title='bbox " << left << " " << top << " " << right << " " << bottom << "; x_wconf "
      << static_cast<int>(it->Confidence(RIL_WORD));
  // The size is written even when the font has no name; only the x_font field depends on the name.
  if (settings.font_info) {
    if (font_name != nullptr) {
      out << "; x_font " << HOcrEscape(font_name);
    }
    out << "; x_fsize " << pointsize;
  }
  out << "'";
  const char *lang = it->WordRecognitionLanguage();
  // A word names its language only when it differs from the paragraph's, or when the paragraph has
  // none. The texts are compared, not the pointers.
  if (lang != nullptr &&
      (walk->paragraph_language == nullptr || strcmp(lang, walk->paragraph_language) != 0)) {
    out << " lang='" << HOcrEscape(lang) << "'";
  }
  StrongScriptDirection direction = it->WordDirection();
  // Only a clearly left-to-right or right-to-left word can override the paragraph; with other
  // directions it inherits the paragraph's without a dir attribute.
  if (direction == StrongScriptDirection::DIR_LTR && !walk->paragraph_ltr) {
    out << " dir='ltr'";
  } else if (direction == StrongScriptDirection::DIR_RTL && walk->paragraph_ltr) {
    out << " dir='rtl'";
  }
  out << ">";
  // These must be asked before WriteSymbols, which moves the iterator on to the next word. Asked
  // afterwards, they would describe that word, and the closing tags would land in the wrong place.
  bool ends_line = it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD);
  bool ends_paragraph = it->IsAtFinalElement(RIL_PARA, RIL_WORD);
  bool ends_block = it->IsAtFinalElement(RIL_BLOCK, RIL_WORD);
  if (bold) {
    out << "<strong>";
  }
  if (italic) {
    out << "<em>";
  }
  // The time step and choice numbers start over here and stay distinct through the word number in
  // their ids. The symbol number is left alone and runs on through the page.
  walk->counters.word = walk->word_count;
  walk->counters.timestep = 1;
  walk->counters.choice = 1;
  WriteSymbols(it, settings, walk, out);
  // Closed in the reverse of the opening order, as XHTML requires: em lies inside strong.
  if (italic) {
    out << "</em>";
  }
  if (bold) {
    out << "</strong>";
  }
  // With character boxes on, WriteSymbols has already put the choices beside each symbol, so
  // writing them here would repeat them.
  if (!settings.char_boxes) {
    WriteWordChoices(settings, ctc_choices, timesteps, walk, out);
  }
  if (settings.char_boxes || settings.lstm_choice_mode > 0) {
    out << "\n      ";
  }
  out << "</span>";
  // Closing goes from line to paragraph to block. Each counter moves only with its own closing
  // tag, so the next opening finds a fresh number.
  if (ends_line) {
    out << "\n     </span>";
    ++walk->line_count;
  }
  if (ends_paragraph) {
    out << "\n    </p>\n";
    ++walk->para_count;
    walk->paragraph_ltr = true;
  }
  if (ends_block) {
    out << "   </div>\n";
    ++walk->block_count;
  }
  ++walk->word_count;
}

} // namespace

std::string HOcrPageText(ResultIterator *it, const HOcrPageSettings &settings) {
  // Walks the iterator from where it stands to the end of the page and does not rewind it: the
  // caller hands it over at the start, and a second call with the same iterator would add no
  // elements.
  PageWalk walk;
  // Ids count pages from 1, while ppageno below keeps the caller's number: page_number 0 gives
  // page_1 and ppageno 0.
  walk.page_id = settings.page_number + 1;
  walk.counters.page_id = walk.page_id;

  std::ostringstream out;
  // A global locale that groups digits could write 1234 as 1,234 and spoil the boxes; the classic
  // locale rules that out for the whole page.
  out.imbue(std::locale::classic());
  out.precision(8);
  out << "  <div class='ocr_page'"
      << " id='"
      << "page_" << walk.page_id << "'"
      << " title='image \"";
  if (!settings.input_name.empty()) {
    // The name lies in double quotes inside a single-quoted attribute, so markup characters in it
    // have to be escaped.
    out << HOcrEscape(settings.input_name.c_str());
  } else {
    out << "unknown";
  }
  // The box is written as corners, not as a size: left 50 with width 200 gives a right edge of
  // 250.
  out << "\"; bbox " << settings.rect_left << " " << settings.rect_top << " "
      << settings.rect_left + settings.rect_width << " " << settings.rect_top + settings.rect_height
      << "; ppageno " << settings.page_number << "; scan_res " << settings.y_resolution << " "
      << settings.y_resolution << "'>\n";

  // Each pass has to move the iterator or the loop would not end: the two skips call Next
  // themselves, and for a word the step is made by WriteSymbols inside WriteWord.
  while (!it->Empty(RIL_BLOCK)) {
    const PolyBlockType block_type = it->BlockType();
    if (WriteBlockWithoutText(it, block_type, &walk, out)) {
      it->Next(RIL_BLOCK);
      continue;
    }
    // A place without a word is passed over before anything is opened, since the closing tags are
    // written only by WriteWord and an opened element would otherwise be left without its end.
    if (it->Empty(RIL_WORD)) {
      it->Next(RIL_WORD);
      continue;
    }
    WriteRegionOpenings(it, block_type, &walk, out);
    WriteWord(it, settings, &walk, out);
  }
  out << "  </div>\n";
  return out.str();
}

std::string HOcrDocumentHead(const char *title, const char *version, bool font_info) {
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
      "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n"
      " <head>\n  <title>";
  // A title with markup characters would make the file ill-formed.
  head += HOcrEscape(title != nullptr ? title : "");
  head +=
      "</title>\n"
      "  <meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"/>\n"
      "  <meta name='ocr-system' content='zorvangel ";
  head += version;
  head +=
      "' />\n"
      "  <meta name='ocr-capabilities' content='ocr_page ocr_carea ocr_par ocr_line ocrx_word "
      "ocrp_dir ocrp_lang ocrp_wconf";
  // This flag comes from the renderer, whereas the font fields of the words follow the
  // hocr_font_info variable read in GetHOCRText. The two are set separately and must agree for the
  // head to describe the pages.
  if (font_info) {
    head += " ocrp_font ocrp_fsize";
  }
  head += "'/>\n </head>\n <body>\n";
  return head;
}

const char *HOcrDocumentTail() {
  // Matches the body and html elements that HOcrDocumentHead leaves open for the page elements to
  // go between.
  return " </body>\n</html>\n";
}

char *ZorvBaseAPI::GetHOCRText(ETEXT_DESC *monitor, int page_number) {
  // The order of the tests matters: the engine is checked first because its choice settings are
  // read below, and Recognize runs only when no results are held.
  if (engine_ == nullptr || (page_results_ == nullptr && Recognize(monitor) < 0)) {
    return nullptr;
  }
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
  // The text is built as a string and then copied into an array that outlives this call and
  // belongs to the caller.
  return NewCharArrayCopy(HOcrPageText(it.get(), settings));
}

char *ZorvBaseAPI::GetHOCRText(int page_number) {
  return GetHOCRText(nullptr, page_number);
}

// Without the flag the head does not claim the font capabilities.
ZorvHOcrRenderer::ZorvHOcrRenderer(const char *outputbase) : ZorvHOcrRenderer(outputbase, false) {}

ZorvHOcrRenderer::ZorvHOcrRenderer(const char *outputbase, bool font_info)
    : ZorvResultRenderer(outputbase, "hocr", "the hOCR output"), font_info_(font_info) {}

bool ZorvHOcrRenderer::BeginDocumentHandler() {
  AppendString(HOcrDocumentHead(doc_title.c_str(), ZorvBaseAPI::Version(), font_info_).c_str());
  // A short write must not pass for a finished head.
  return write_ok;
}

bool ZorvHOcrRenderer::AddImageHandler(ZorvBaseAPI *api) {
  // The index becomes the page number in each id, which keeps the ids of different pages apart
  // within one document. No monitor is passed, so recognition started from here runs without one.
  return AppendPageText(api->GetHOCRText(nullptr, page_index));
}

bool ZorvHOcrRenderer::EndDocumentHandler() {
  AppendString(HOcrDocumentTail());
  return write_ok;
}

} // namespace zorvangel
