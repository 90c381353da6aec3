// PAGE XML output: the page text of the API, the renderer and the line
// geometry it relies on.
#include "page_xml.h"

#include <allheaders.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <locale>
#include <memory>
#include <vector>

#include "baseapi.h"
#include "helpers.h"
#include "page_polygons.h"
#include "polyblk.h"
#include "results_reading_order.h"
#include "tprintf.h"
#include "xml_escape.h"

namespace zorvangel {

namespace {

const char kPageNamespace[] = "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15";
constexpr uint64_t kNameHashSeed = 0xc70f6907;

// Confidences: 4 significant digits, trailing zeros dropped.
std::string Confidence(float conf) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(4);
  text << conf;
  return text.str();
}

void TextEquiv(std::stringstream &str, const std::string &tabs, float conf,
               const std::string &text) {
  str << tabs << "<TextEquiv index=\"1\" conf=\"" << Confidence(conf) << "\">\n"
      << tabs << "\t<Unicode>" << text << "</Unicode>\n"
      << tabs << "</TextEquiv>\n";
}

// The points of a list joined with the reversed points of another.
Pta *JoinReversed(Pta *first, Pta *second) {
  Pta *joined = ptaCopy(first);
  Pta *reversed = ptaReverse(second, L_COPY);
  JoinPoints(joined, reversed);
  ptaDestroy(&reversed);
  return joined;
}

void AddPoint(Pta *target, Pta *source, int index) {
  if (index >= 0 && index < ptaGetCount(source)) {
    float x;
    float y;
    ptaGetPt(source, index, &x, &y);
    ptaAddPt(target, x, y);
  }
}

void AddLastPoint(Pta *target, Pta *source) {
  AddPoint(target, source, ptaGetCount(source) - 1);
}

// The element's two baseline ends, transposed for vertical text.
void AddBaseline(const ResultIterator *it, PageIteratorLevel level, bool transposed, Pta *pts) {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  it->Baseline(level, &x1, &y1, &x2, &y2);
  if (transposed) {
    ptaAddPt(pts, y1, x1);
    ptaAddPt(pts, y2, x2);
  } else {
    ptaAddPt(pts, x1, y1);
    ptaAddPt(pts, x2, y2);
  }
}

void WritePoints(Pta *pts, std::stringstream &str) {
  const int count = ptaGetCount(pts);
  for (int i = 0; i < count; ++i) {
    int x;
    int y;
    ptaGetIPt(pts, i, &x, &y);
    if (i > 0) {
      str << " ";
    }
    str << x << "," << y;
  }
}

// One page as PAGE XML: the Page element (left open), its reading order
// and its regions.
std::string PageText(ResultIterator *res_it, const std::string &input_name, int width, int height,
                     bool polygon, int level) {
  std::stringstream page_str;
  page_str.imbue(std::locale::classic());
  page_str << "\t<Page imageFilename=\"" << HOcrEscape(input_name.c_str()) << "\" imageWidth=\""
           << width << "\" imageHeight=\"" << height << "\">\n"
           << "\t\t<ReadingOrder>\n"
           << "\t\t\t<OrderedGroup id=\"ro"
           << MurmurHash64A(input_name.data(), input_name.size(), kNameHashSeed)
           << "\" caption=\"Regions reading order\">\n";

  std::stringstream region_str;
  region_str.imbue(std::locale::classic());
  std::stringstream lines_str;
  lines_str.imbue(std::locale::classic());
  std::stringstream words_str;
  words_str.imbue(std::locale::classic());

  int rcnt = 0;
  int lcnt = 0;
  int wcnt = 0;
  float r_conf = 0.0f;
  float l_conf = 0.0f;
  float w_conf = 0.0f;
  std::string region_content;
  std::string line_content;
  std::string word_content;

  Pta *line_top = ptaCreate(0);
  Pta *line_bottom = ptaCreate(0);
  Pta *pending_top = ptaCreate(0);
  Pta *pending_bottom = ptaCreate(0);
  Pta *word_top = ptaCreate(0);
  Pta *word_bottom = ptaCreate(0);
  Pta *word_baseline = ptaCreate(0);
  Pta *line_baseline = ptaCreate(0);
  Pta *region_first = ptaCreate(0);
  Pta *region_second = ptaCreate(0);

  zorvangel::Orientation block_orientation = ORIENT_UP;
  WritingDirection block_direction = DIR_LTR;
  bool rotated = false;
  bool ttb = false;
  bool assembled = false;
  bool outlines = false;

  while (!res_it->Empty(RIL_BLOCK)) {
    // Image and rule blocks hold no words: they are taken before the walk
    // skips empty positions, or they would never give their regions.
    const PolyBlockType block_type = res_it->BlockType();
    if (PTIsImageType(block_type) || PTIsLineType(block_type)) {
      const char *element = PTIsImageType(block_type) ? "GraphicRegion" : "SeparatorRegion";
      region_str << "\t\t<" << element << " id=\"r" << rcnt << "\">\n\t\t\t";
      AddBoxToPAGE(res_it, RIL_BLOCK, region_str);
      region_str << "\t\t</" << element << ">\n";
      res_it->Next(RIL_BLOCK);
      ++rcnt;
      continue;
    }
    if (block_type == PBT_NOISE) {
      // Noise has no region in PAGE XML.
      res_it->Next(RIL_BLOCK);
      continue;
    }
    if (res_it->Empty(RIL_WORD)) {
      res_it->Next(RIL_WORD);
      continue;
    }

    if (res_it->IsAtBeginningOf(RIL_BLOCK)) {
      page_str << "\t\t\t\t<RegionRefIndexed index=\"" << rcnt << "\" regionRef=\"r" << rcnt
               << "\"/>\n";
      TextlineOrder textline_order;
      float deskew_angle;
      res_it->Orientation(&block_orientation, &block_direction, &textline_order, &deskew_angle);
      r_conf = res_it->Confidence(RIL_BLOCK) / 100.0f;
      rotated = block_orientation == ORIENT_RIGHT || block_orientation == ORIENT_LEFT;
      ttb = block_direction == DIR_TTB;
      assembled = (polygon && !rotated) || level == 1;
      outlines = polygon && !rotated && !ttb;
      region_str << "\t\t<TextRegion id=\"r" << rcnt << "\" custom=\"readingOrder {index:" << rcnt
                 << ";} ";
      if (block_direction != DIR_LTR) {
        region_str << "readingDirection {" << WritingDirectionToStr(block_direction) << ";} ";
      }
      region_str << "orientation {" << block_orientation << ";}\">\n";
      region_str << "\t\t\t";
      if (!assembled) {
        AddBoxToPAGE(res_it, RIL_BLOCK, region_str);
      }
    }

    WritingDirection word_direction = block_direction;
    if (ttb) {
      word_direction = DIR_TTB;
    } else if (res_it->WordDirection() == StrongScriptDirection::DIR_LTR) {
      word_direction = DIR_LTR;
    } else if (res_it->WordDirection() == StrongScriptDirection::DIR_RTL) {
      word_direction = DIR_RTL;
    }

    if (res_it->IsAtBeginningOf(RIL_TEXTLINE)) {
      l_conf = res_it->Confidence(RIL_TEXTLINE) / 100.0f;
      std::unique_ptr<const char[]> line_text(res_it->GetUTF8Text(RIL_TEXTLINE));
      std::string text = line_text != nullptr ? line_text.get() : "";
      if (!text.empty() && text.back() == '\n') {
        text.pop_back();
      }
      line_content += HOcrEscape(text.c_str());
      lines_str << "\t\t\t<TextLine id=\"r" << rcnt << "l" << lcnt << "\" ";
      if (word_direction != DIR_LTR && word_direction != block_direction) {
        lines_str << "readingDirection=\"" << WritingDirectionToStr(word_direction) << "\" ";
      }
      lines_str << "custom=\"readingOrder {index:" << lcnt << ";}\">\n";
      if (!assembled) {
        AddPointToWordPolygon(res_it, RIL_TEXTLINE, line_top, line_bottom, word_direction);
        AddBaseline(res_it, RIL_TEXTLINE, ttb, line_baseline);
      }
    }

    const bool last_word_in_line = res_it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD);
    const bool last_word_in_block = res_it->IsAtFinalElement(RIL_BLOCK, RIL_WORD);
    w_conf = res_it->Confidence(RIL_WORD) / 100.0f;

    if (level == 1) {
      words_str << "\t\t\t\t<Word id=\"r" << rcnt << "l" << lcnt << "w" << wcnt
                << "\" readingDirection=\"" << WritingDirectionToStr(word_direction)
                << "\" custom=\"readingOrder {index:" << wcnt << ";}\">\n";
      if (!outlines) {
        AddPointToWordPolygon(res_it, RIL_WORD, word_top, word_bottom, word_direction);
      }
    } else if (polygon && ttb && !rotated) {
      // Vertical lines are outlined from their words' boxes.
      AddPointToWordPolygon(res_it, RIL_WORD, word_top, word_bottom, DIR_TTB);
    }
    AddBaseline(res_it, RIL_WORD, false, word_baseline);

    do {
      std::unique_ptr<const char[]> grapheme(res_it->GetUTF8Text(RIL_SYMBOL));
      if (grapheme != nullptr && grapheme[0] != '\0') {
        word_content += HOcrEscape(grapheme.get());
        if (outlines) {
          AddPointToWordPolygon(res_it, RIL_SYMBOL, word_top, word_bottom, word_direction);
        }
      }
      res_it->Next(RIL_SYMBOL);
    } while (!res_it->Empty(RIL_BLOCK) && !res_it->IsAtBeginningOf(RIL_WORD));

    // Word end.
    if (assembled) {
      word_top = RecalcPolygonline(word_top, !ttb);
      word_bottom = RecalcPolygonline(word_bottom, ttb);
      AppendLinePolygon(line_top, pending_top, word_top, word_direction);
      AppendLinePolygon(line_bottom, pending_bottom, word_bottom, word_direction);
      Pta *word_polygon = JoinReversed(word_top, word_bottom);
      if (word_direction == DIR_RTL) {
        word_baseline = ReversePolygonline(word_baseline, L_COPY);
      }
      if (level == 1) {
        if (ttb) {
          word_polygon = TransposePolygonline(word_polygon);
        }
        words_str << "\t\t\t\t\t";
        AddPointsToPAGE(word_polygon, words_str);
        words_str << "\t\t\t\t\t";
        AddBaselinePtsToPAGE(word_baseline, words_str);
        TextEquiv(words_str, "\t\t\t\t\t", w_conf, word_content);
        words_str << "\t\t\t\t</Word>\n";
      }
      ptaDestroy(&word_polygon);
      if (ttb) {
        word_baseline = TransposePolygonline(word_baseline);
      }
      JoinPoints(line_baseline, word_baseline);
    }
    word_top = DestroyAndCreatePta(word_top);
    word_bottom = DestroyAndCreatePta(word_bottom);
    word_baseline = DestroyAndCreatePta(word_baseline);
    word_content.clear();

    if (last_word_in_line) {
      if (ptaGetCount(pending_top) > 0) {
        JoinPoints(line_top, pending_top);
        pending_top = DestroyAndCreatePta(pending_top);
      }
      if (ptaGetCount(pending_bottom) > 0) {
        JoinPoints(line_bottom, pending_bottom);
        pending_bottom = DestroyAndCreatePta(pending_bottom);
      }
      if (assembled) {
        line_top = RecalcPolygonline(line_top, !ttb);
        line_bottom = RecalcPolygonline(line_bottom, ttb);
        SimplifyLinePolygon(line_top, 5, !ttb);
        SimplifyLinePolygon(line_bottom, 5, ttb);
        line_baseline = SortBaseline(line_baseline, word_direction);
        Pta *clipped = ClipAndSimplifyBaseline(line_bottom, line_baseline, word_direction);
        ptaDestroy(&line_baseline);
        line_baseline = clipped;
        // The region's outline takes the line's ends, and the whole first
        // top and last bottom.
        if (lcnt == 0 && !last_word_in_block) {
          JoinPoints(region_first, line_top);
          AddLastPoint(region_first, line_bottom);
          AddPoint(region_second, line_bottom, 0);
        } else if (lcnt == 0) {
          JoinPoints(region_first, line_top);
          JoinPoints(region_second, line_bottom);
        } else if (!last_word_in_block) {
          AddLastPoint(region_first, line_top);
          AddLastPoint(region_first, line_bottom);
          AddPoint(region_second, line_top, 0);
          AddPoint(region_second, line_bottom, 0);
        } else {
          AddLastPoint(region_first, line_top);
          AddPoint(region_second, line_top, 0);
          JoinPoints(region_second, line_bottom);
        }
      }
      Pta *line_polygon = JoinReversed(line_top, line_bottom);
      if (level == 1 && (!polygon || rotated)) {
        line_polygon = PolygonToBoxCoords(line_polygon);
      }
      if (ttb) {
        line_polygon = TransposePolygonline(line_polygon);
        line_baseline = TransposePolygonline(line_baseline);
      }
      lines_str << "\t\t\t\t";
      AddPointsToPAGE(line_polygon, lines_str);
      lines_str << "\t\t\t\t";
      AddBaselinePtsToPAGE(line_baseline, lines_str);
      ptaDestroy(&line_polygon);
      lines_str << words_str.str();
      words_str.str("");
      TextEquiv(lines_str, "\t\t\t\t", l_conf, line_content);
      lines_str << "\t\t\t</TextLine>\n";
      line_top = DestroyAndCreatePta(line_top);
      line_bottom = DestroyAndCreatePta(line_bottom);
      line_baseline = DestroyAndCreatePta(line_baseline);

      region_content += line_content;
      line_content.clear();
      wcnt = 0;
      if (!last_word_in_block) {
        region_content += "\n";
        ++lcnt;
      }
    } else {
      ++wcnt;
    }

    if (last_word_in_block) {
      if (assembled) {
        Pta *outline = JoinReversed(region_first, region_second);
        if (ttb) {
          outline = TransposePolygonline(outline);
        }
        if (ptaGetCount(outline) > 0) {
          float xmin;
          float ymin;
          float xmax;
          float ymax;
          ptaGetMinMax(outline, &xmin, &ymin, &xmax, &ymax);
          const int left = static_cast<int>(xmin);
          const int top = static_cast<int>(ymin);
          const int right = static_cast<int>(xmax);
          const int bottom = static_cast<int>(ymax);
          region_str << "<Coords points=\"" << left << "," << top << " " << right << "," << top
                     << " " << right << "," << bottom << " " << left << "," << bottom << "\"/>\n";
        } else {
          // No symbol gave a box: the block's own box.
          AddBoxToPAGE(res_it, RIL_BLOCK, region_str);
        }
        ptaDestroy(&outline);
        region_first = DestroyAndCreatePta(region_first);
        region_second = DestroyAndCreatePta(region_second);
      }
      region_str << lines_str.str();
      lines_str.str("");
      TextEquiv(region_str, "\t\t\t", r_conf, region_content);
      region_str << "\t\t</TextRegion>\n";
      region_content.clear();
      ++rcnt;
      lcnt = 0;
    }
  }

  page_str << "\t\t\t</OrderedGroup>\n\t\t</ReadingOrder>\n" << region_str.str();
  for (Pta *pts : {line_top, line_bottom, pending_top, pending_bottom, word_top, word_bottom,
                   word_baseline, line_baseline, region_first, region_second}) {
    ptaDestroy(&pts);
  }
  return page_str.str();
}

} // namespace

const char *WritingDirectionToStr(int wd) {
  switch (wd) {
    case 0:
      return "left-to-right";
    case 1:
      return "right-to-left";
    case 2:
      return "top-to-bottom";
    default:
      return "bottom-to-top";
  }
}

Pta *RecalcPolygonline(Pta *pts, bool upper) {
  const int count = ptaGetCount(pts);
  if (count == 0) {
    // Nothing to outline: nothing is contributed.
    ptaDestroy(&pts);
    return ptaCreate(0);
  }
  float x_min;
  float y_min;
  float x_max;
  float y_max;
  ptaGetMinMax(pts, &x_min, &y_min, &x_max, &y_max);
  const int num_bin = static_cast<int>(x_max - x_min);
  Pta *pts_recalc;
  if (count == 2) {
    pts_recalc = ptaCopy(pts);
  } else {
    std::vector<float> bin_line(num_bin + 1, -1.0f);
    for (int i = 0; i < count - 1; i += 2) {
      int x0;
      int y0;
      int x1;
      int y1;
      ptaGetIPt(pts, i, &x0, &y0);
      ptaGetIPt(pts, i + 1, &x1, &y1);
      // Rounded ends may fall half a pixel outside the range.
      const int first = std::max(0, static_cast<int>(x0 - x_min));
      for (int j = first; j <= x1 - x_min && j <= num_bin; ++j) {
        if (bin_line[j] == -1.0f || (upper && y0 < bin_line[j]) || (!upper && y0 > bin_line[j])) {
          bin_line[j] = static_cast<float>(y0);
        }
      }
    }
    pts_recalc = ptaCreate(0);
    int y_prev = static_cast<int>(bin_line[0]);
    ptaAddPt(pts_recalc, x_min, y_prev);
    for (int k = 1; k < num_bin; ++k) {
      if (bin_line[k] != static_cast<float>(y_prev)) {
        if (y_prev != -1) {
          ptaAddPt(pts_recalc, x_min + k, y_prev);
        }
        y_prev = static_cast<int>(bin_line[k]);
        if (y_prev != -1) {
          ptaAddPt(pts_recalc, x_min + k, y_prev);
        }
      }
    }
    if (num_bin > 0) {
      ptaAddPt(pts_recalc, x_min + num_bin, y_prev);
    }
  }
  ptaDestroy(&pts);
  return pts_recalc;
}

Pta *SortBaseline(Pta *pts, WritingDirection /*direction*/) {
  if (ptaGetCount(pts) == 0) {
    ptaDestroy(&pts);
    return ptaCreate(0);
  }
  Pta *sorted = ptaSort(pts, L_SORT_BY_X, L_SORT_INCREASING, nullptr);
  int i = 0;
  while (i < ptaGetCount(sorted) - 1) {
    float x0;
    float y0;
    float x1;
    float y1;
    ptaGetPt(sorted, i, &x0, &y0);
    ptaGetPt(sorted, i + 1, &x1, &y1);
    if (x0 >= x1) {
      ptaSetPt(sorted, i, x0, std::min(y0, y1));
      ptaRemovePt(sorted, i + 1);
    } else {
      ++i;
    }
  }
  ptaDestroy(&pts);
  return sorted;
}

Pta *ClipAndSimplifyBaseline(Pta *bottom_pts, Pta *baseline_pts, WritingDirection direction) {
  float x_min = 0.0f;
  float y_min = 0.0f;
  float x_max = 0.0f;
  float y_max = 0.0f;
  if (ptaGetCount(bottom_pts) > 0) {
    ptaGetMinMax(bottom_pts, &x_min, &y_min, &x_max, &y_max);
  }
  Pta *clipped = ptaCreate(0);
  const int num = ptaGetCount(baseline_pts);
  for (int p = 0; p < num; ++p) {
    float x;
    float y;
    ptaGetPt(baseline_pts, p, &x, &y);
    if (x < x_min) {
      if (p + 1 == num) {
        ptaAddPt(clipped, x, y);
        break;
      }
      float x_next;
      float y_next;
      ptaGetPt(baseline_pts, p + 1, &x_next, &y_next);
      if (x_next >= x_min) {
        const float m = (y_next - y) / (x_next - x);
        ptaAddPt(clipped, x_min, static_cast<int>(y - x * m + m * x_min));
      }
    } else if (x > x_max) {
      if (p > 0 && ptaGetCount(clipped) > 0) {
        float x_prev;
        float y_prev;
        ptaGetPt(baseline_pts, p - 1, &x_prev, &y_prev);
        int y_clip = static_cast<int>(y);
        // Points of one x give no slope (only an unsorted list has them).
        if (x != x_prev) {
          const float m = (y - y_prev) / (x - x_prev);
          y_clip = static_cast<int>(y_prev - x_prev * m + m * x_max);
        }
        ptaAddPt(clipped, x_max, y_clip);
        break;
      }
      ptaAddPt(clipped, x, y);
    } else {
      ptaAddPt(clipped, x, y);
    }
  }
  const bool upper = direction != DIR_TTB;
  SimplifyLinePolygon(clipped, 3, upper);
  SimplifyLinePolygon(clipped, 3, upper);
  if (ptaGetCount(clipped) >= 2) {
    return clipped;
  }
  ptaDestroy(&clipped);
  Pta *fallback = ptaCreate(2);
  ptaAddPt(fallback, x_min, y_min);
  ptaAddPt(fallback, x_max, y_min);
  return fallback;
}

Pta *PolygonToBoxCoords(Pta *pts) {
  Pta *box = ptaCreate(4);
  if (ptaGetCount(pts) > 0) {
    float x_min;
    float y_min;
    float x_max;
    float y_max;
    ptaGetMinMax(pts, &x_min, &y_min, &x_max, &y_max);
    ptaAddPt(box, x_min, y_min);
    ptaAddPt(box, x_max, y_min);
    ptaAddPt(box, x_max, y_max);
    ptaAddPt(box, x_min, y_max);
  }
  ptaDestroy(&pts);
  return box;
}

Pta *TransposePolygonline(Pta *pts) {
  Pta *transposed = ptaTranspose(pts);
  ptaDestroy(&pts);
  return transposed != nullptr ? transposed : ptaCreate(0);
}

Pta *ReversePolygonline(Pta *pts, int type) {
  Pta *reversed = ptaReverse(pts, type);
  ptaDestroy(&pts);
  return reversed != nullptr ? reversed : ptaCreate(0);
}

Pta *DestroyAndCreatePta(Pta *pts) {
  ptaDestroy(&pts);
  return ptaCreate(0);
}

void AddBoxToPAGE(const ResultIterator *it, PageIteratorLevel level, std::stringstream &page_str) {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  it->BoundingBox(level, &left, &top, &right, &bottom);
  page_str << "<Coords points=\"" << left << "," << top << " " << right << "," << top << " "
           << right << "," << bottom << " " << left << "," << bottom << "\"/>\n";
}

void AddPointsToPAGE(Pta *pts, std::stringstream &str) {
  str << "<Coords points=\"";
  WritePoints(pts, str);
  str << "\"/>\n";
}

void AddBaselinePtsToPAGE(Pta *pts, std::stringstream &str) {
  str << "<Baseline points=\"";
  WritePoints(pts, str);
  str << "\"/>\n";
}

std::string PAGEDocumentHead(const char *input_name, const char *version) {
  const std::string name = input_name != nullptr ? input_name : "";
  // Taken once: Created and LastChange are the same moment.
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) != nullptr) {
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%dT%H:%M:%S", &utc);
  }
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  head += std::string("<PcGts xmlns=\"") + kPageNamespace +
          "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" +
          kPageNamespace + " " + kPageNamespace + "/pagecontent.xsd\">\n";
  head += "\t<Metadata";
  // A name that is a web or transfer address is referenced from the head.
  bool locator = false;
  for (const char *scheme : {"http:", "https:", "ftp:", "ssh:"}) {
    locator = locator || name.compare(0, strlen(scheme), scheme) == 0;
  }
  if (locator) {
    head += " externalRef=\"" + HOcrEscape(name.c_str()) + "\" ";
  }
  head += ">\n";
  head += std::string("\t\t<Creator>Zorvangel - ") + version + "</Creator>\n";
  head += std::string("\t\t<Created>") + stamp + "</Created>\n";
  head += std::string("\t\t<LastChange>") + stamp + "</LastChange>\n";
  head += "\t</Metadata>\n";
  return head;
}

char *ZorvBaseAPI::GetPAGEText(ETEXT_DESC *monitor, int /*page_number*/) {
  if (engine_ == nullptr || (page_results_ == nullptr && Recognize(monitor) < 0)) {
    return nullptr;
  }
  bool polygon = true;
  GetBoolVariable("page_xml_polygon", &polygon);
  int level = 0;
  GetIntVariable("page_xml_level", &level);
  if (level != 0 && level != 1) {
    tprintf(
        "For now, only line level and word level are available, and the level is reset to line "
        "level.\n");
    level = 0;
  }
  std::unique_ptr<ResultIterator> res_it(GetIterator());
  if (res_it == nullptr) {
    return nullptr;
  }
  // An empty input name is written as the empty name.
  const std::string text =
      PageText(res_it.get(), input_name_, roi_width_, roi_height_, polygon, level);
  return NewCharArrayCopy(text);
}

char *ZorvBaseAPI::GetPAGEText(int page_number) {
  return GetPAGEText(nullptr, page_number);
}

ZorvPAGERenderer::ZorvPAGERenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "page.xml") {}

bool ZorvPAGERenderer::BeginDocumentHandler() {
  begin_document = true;
  page_open = false;
  return true;
}

bool ZorvPAGERenderer::AddImageHandler(ZorvBaseAPI *api) {
  if (begin_document) {
    AppendString(PAGEDocumentHead(api->GetInputName(), ZorvBaseAPI::Version()).c_str());
    begin_document = false;
  }
  std::unique_ptr<char[]> text(api->GetPAGEText(page_index));
  if (text == nullptr) {
    return false;
  }
  // Each Page element is closed before the next one opens.
  if (page_open) {
    AppendString("\t\t</Page>\n");
  }
  AppendString(text.get());
  page_open = true;
  return write_ok;
}

bool ZorvPAGERenderer::EndDocumentHandler() {
  // A document without pages still gets its head, so that it is whole.
  if (begin_document) {
    AppendString(PAGEDocumentHead(nullptr, ZorvBaseAPI::Version()).c_str());
    begin_document = false;
  }
  if (page_open) {
    AppendString("\t\t</Page>\n");
  }
  AppendString("</PcGts>\n");
  return write_ok;
}

} // namespace zorvangel
