// ZorvBaseAPI members (baseapi.h) and the renderer: PAGE XML output.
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

// Serves as the default namespace, as the first half of the schemaLocation pair and, with the
// schema file's name added, as the second half.
const char kPageNamespace[] = "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15";
// A fixed seed makes the reading order id depend on the input name alone, so the same name gives
// the same id in each run.
constexpr uint64_t kNameHashSeed = 0xc70f6907;

// Confidences: 4 significant digits, trailing zeros dropped.
std::string Confidence(float conf) {
  // For example 0.912345 is written as 0.9123 and 1.0 as 1. The classic locale keeps the decimal
  // point a point.
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(4);
  text << conf;
  return text.str();
}

void TextEquiv(std::stringstream &str, const std::string &tabs, float conf,
               const std::string &text) {
  // The text goes in as it is, so callers must pass it already escaped. The confidence is a
  // fraction, not a percentage.
  str << tabs << "<TextEquiv index=\"1\" conf=\"" << Confidence(conf) << "\">\n"
      << tabs << "\t<Unicode>" << text << "</Unicode>\n"
      << tabs << "</TextEquiv>\n";
}

// The points of a list joined with the reversed points of another.
Pta *JoinReversed(Pta *first, Pta *second) {
  // Turns two edge lists that run the same way into one ring. A top of (0,0) (10,0) and a bottom
  // of (0,5) (10,5) give (0,0) (10,0) (10,5) (0,5). Both inputs stay unchanged and the caller owns
  // the result.
  Pta *joined = ptaCopy(first);
  Pta *reversed = ptaReverse(second, L_COPY);
  JoinPoints(joined, reversed);
  ptaDestroy(&reversed);
  return joined;
}

void AddPoint(Pta *target, Pta *source, int index) {
  // An index outside the list adds nothing. AddLastPoint relies on this: for an empty list it asks
  // for index -1.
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

// Where the walk of a page stands: the texts of the open region, line and
// word, their counters, confidences and outlines, and how the current block
// is read.
struct PageState {
  PageState(ResultIterator *iterator, bool polygon_wanted, int detail)
      : it(iterator), polygon(polygon_wanted), level(detail) {
    // The classic locale keeps coordinates and counters free of digit grouping, which another
    // global locale could add.
    for (std::stringstream *stream : {&page_str, &region_str, &lines_str, &words_str}) {
      stream->imbue(std::locale::classic());
    }
  }
  ~PageState() {
    // Frees the ten lists through a loop copy of each pointer. Code that replaces a list must
    // therefore store the new one back in its member before the state goes away.
    for (Pta *pts : {line_top, line_bottom, pending_top, pending_bottom, word_top, word_bottom,
                     word_baseline, line_baseline, region_first, region_second}) {
      ptaDestroy(&pts);
    }
  }
  // A copy would share the point lists, and both destructors would release them.
  PageState(const PageState &) = delete;
  PageState &operator=(const PageState &) = delete;

  ResultIterator *it;
  bool polygon;
  // 1 writes Word elements; 0 stops at the lines.
  int level;
  // The texts nest: words_str is poured into lines_str when a line closes, and lines_str into
  // region_str when a region closes. page_str holds the page opening and the reading order, and
  // takes the regions at the end.
  std::stringstream page_str;
  std::stringstream region_str;
  std::stringstream lines_str;
  std::stringstream words_str;

  // These form the ids, as in r2l0w3. The region counter runs through the whole page, the line
  // counter restarts with each text region and the word counter with each line.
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
  // Edges of right-to-left words that wait until the run of such words ends, because the last word
  // read lies leftmost.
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
  // The next four flags are set by OpenRegion and hold for the whole block, so its lines and words
  // are handled one way throughout.
  bool rotated = false;
  bool ttb = false;
  // Line and region outlines are put together from the words, rather than taken from the
  // iterator's boxes.
  bool assembled = false;
  // Word outlines are put together from the symbols' boxes.
  bool outlines = false;
};

// The region of an image or rule block, or nothing for noise. False, with
// nothing written, for a block of text.
bool WriteRegionWithoutText(PageState *s, PolyBlockType block_type) {
  // True tells PageText to step over the block. A written region uses up a number without entering
  // the reading order: text, image, text gives regions r0, r1 and r2, while the order lists r0 and
  // r2.
  if (PTIsImageType(block_type) || PTIsLineType(block_type)) {
    const char *element = PTIsImageType(block_type) ? "GraphicRegion" : "SeparatorRegion";
    s->region_str << "\t\t<" << element << " id=\"r" << s->rcnt << "\">\n\t\t\t";
    AddBoxToPAGE(s->it, RIL_BLOCK, s->region_str);
    s->region_str << "\t\t</" << element << ">\n";
    ++s->rcnt;
    return true;
  }
  if (block_type == PBT_NOISE) {
    // Noise has no region in PAGE XML.
    return true;
  }
  return false;
}

// The region opening at a block's first word, and how the block is read.
void OpenRegion(PageState *s) {
  s->page_str << "\t\t\t\t<RegionRefIndexed index=\"" << s->rcnt << "\" regionRef=\"r" << s->rcnt
              << "\"/>\n";
  TextlineOrder textline_order;
  float deskew_angle;
  s->it->Orientation(&s->block_orientation, &s->block_direction, &textline_order, &deskew_angle);
  // The iterator's percentage becomes a fraction, so 91.5 is written as 0.915.
  s->r_conf = s->it->Confidence(RIL_BLOCK) / 100.0f;
  s->rotated = s->block_orientation == ORIENT_RIGHT || s->block_orientation == ORIENT_LEFT;
  s->ttb = s->block_direction == DIR_TTB;
  // The word level needs assembly even for rotated blocks or without polygons, since its words
  // have outlines of their own; CloseLine then reduces the line's outline to a box.
  s->assembled = (s->polygon && !s->rotated) || s->level == 1;
  s->outlines = s->polygon && !s->rotated && !s->ttb;
  s->region_str << "\t\t<TextRegion id=\"r" << s->rcnt
                << "\" custom=\"readingOrder {index:" << s->rcnt << ";} ";
  if (s->block_direction != DIR_LTR) {
    s->region_str << "readingDirection {" << WritingDirectionToStr(s->block_direction) << ";} ";
  }
  s->region_str << "orientation {" << s->block_orientation << ";}\">\n";
  s->region_str << "\t\t\t";
  // An assembled region gets its Coords in CloseRegion, when its lines are known. The indent just
  // written serves either case, so nothing else may go to region_str in between.
  if (!s->assembled) {
    AddBoxToPAGE(s->it, RIL_BLOCK, s->region_str);
  }
}

// The direction of the word: the block's, or the word's own script's.
WritingDirection DirectionOfWord(const PageState *s) {
  // A top-to-bottom block overrides the script. Otherwise a word with a strong script direction
  // uses it, and a word with none, or with a mixture, falls back to the block's direction.
  WritingDirection word_direction = s->block_direction;
  if (s->ttb) {
    word_direction = DIR_TTB;
  } else if (s->it->WordDirection() == StrongScriptDirection::DIR_LTR) {
    word_direction = DIR_LTR;
  } else if (s->it->WordDirection() == StrongScriptDirection::DIR_RTL) {
    word_direction = DIR_RTL;
  }
  return word_direction;
}

// The line opening at a line's first word.
void OpenLine(PageState *s, WritingDirection word_direction) {
  s->l_conf = s->it->Confidence(RIL_TEXTLINE) / 100.0f;
  std::unique_ptr<const char[]> line_text(s->it->GetUTF8Text(RIL_TEXTLINE));
  std::string text = line_text != nullptr ? line_text.get() : "";
  // CloseLine puts its own line breaks between the lines of a region, so one left here would
  // appear twice.
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  s->line_content += HOcrEscape(text.c_str());
  s->lines_str << "\t\t\t<TextLine id=\"r" << s->rcnt << "l" << s->lcnt << "\" ";
  // The attribute marks a departure from the region: a right-to-left line in a left-to-right block
  // gets it, one in a right-to-left block does not.
  if (word_direction != DIR_LTR && word_direction != s->block_direction) {
    s->lines_str << "readingDirection=\"" << WritingDirectionToStr(word_direction) << "\" ";
  }
  s->lines_str << "custom=\"readingOrder {index:" << s->lcnt << ";}\">\n";
  // Without assembly WriteWord adds nothing to the line's lists, so outline and baseline come from
  // the iterator now, while it still stands in this line.
  if (!s->assembled) {
    AddPointToWordPolygon(s->it, RIL_TEXTLINE, s->line_top, s->line_bottom, word_direction);
    AddBaseline(s->it, RIL_TEXTLINE, s->ttb, s->line_baseline);
  }
}

// The word: its element at the word level, its outline points and its text;
// the walk moves to the next word.
void WriteWord(PageState *s, WritingDirection word_direction) {
  // Whatever is needed of the word as a whole must be read before the symbol loop below, which
  // leaves the iterator on the next word or at the end of the page.
  s->w_conf = s->it->Confidence(RIL_WORD) / 100.0f;

  if (s->level == 1) {
    s->words_str << "\t\t\t\t<Word id=\"r" << s->rcnt << "l" << s->lcnt << "w" << s->wcnt
                 << "\" readingDirection=\"" << WritingDirectionToStr(word_direction)
                 << "\" custom=\"readingOrder {index:" << s->wcnt << ";}\">\n";
    // Where symbols do not supply the outline, the word's own box does.
    if (!s->outlines) {
      AddPointToWordPolygon(s->it, RIL_WORD, s->word_top, s->word_bottom, word_direction);
    }
  } else if (s->polygon && s->ttb && !s->rotated) {
    // Vertical lines are outlined from their words' boxes.
    AddPointToWordPolygon(s->it, RIL_WORD, s->word_top, s->word_bottom, DIR_TTB);
  }
  // Added in image coordinates even for vertical text, and transposed only after the Word element
  // has been written.
  AddBaseline(s->it, RIL_WORD, false, s->word_baseline);

  do {
    std::unique_ptr<const char[]> grapheme(s->it->GetUTF8Text(RIL_SYMBOL));
    // A symbol without text adds neither characters nor outline points.
    if (grapheme != nullptr && grapheme[0] != '\0') {
      s->word_content += HOcrEscape(grapheme.get());
      if (s->outlines) {
        AddPointToWordPolygon(s->it, RIL_SYMBOL, s->word_top, s->word_bottom, word_direction);
      }
    }
    s->it->Next(RIL_SYMBOL);
  } while (!s->it->Empty(RIL_BLOCK) && !s->it->IsAtBeginningOf(RIL_WORD));

  // Word end.
  if (s->assembled) {
    // In transposed lists the top list is the right edge, whose outermost value is the largest, so
    // the upper flag is inverted for vertical text. The bottom list takes the opposite flag.
    s->word_top = RecalcPolygonline(s->word_top, !s->ttb);
    s->word_bottom = RecalcPolygonline(s->word_bottom, s->ttb);
    AppendLinePolygon(s->line_top, s->pending_top, s->word_top, word_direction);
    AppendLinePolygon(s->line_bottom, s->pending_bottom, s->word_bottom, word_direction);
    Pta *word_polygon = JoinReversed(s->word_top, s->word_bottom);
    if (word_direction == DIR_RTL) {
      // Puts the baseline in reading order, with the right end first. The reversed list replaces
      // the old one, which the helper frees.
      s->word_baseline = ReversePolygonline(s->word_baseline, L_COPY);
    }
    if (s->level == 1) {
      // Vertical words were collected with x and y swapped; swapping them again gives image
      // coordinates for the XML. This changes the joined copy, not the lists the line was fed
      // from.
      if (s->ttb) {
        word_polygon = TransposePolygonline(word_polygon);
      }
      s->words_str << "\t\t\t\t\t";
      AddPointsToPAGE(word_polygon, s->words_str);
      s->words_str << "\t\t\t\t\t";
      AddBaselinePtsToPAGE(s->word_baseline, s->words_str);
      TextEquiv(s->words_str, "\t\t\t\t\t", s->w_conf, s->word_content);
      s->words_str << "\t\t\t\t</Word>\n";
    }
    ptaDestroy(&word_polygon);
    if (s->ttb) {
      // From here on the baseline must match the line's transposed lists, which CloseLine sorts
      // and clips together.
      s->word_baseline = TransposePolygonline(s->word_baseline);
    }
    JoinPoints(s->line_baseline, s->word_baseline);
  }
  // Fresh lists are needed in the unassembled case as well, as the baseline was collected there
  // too.
  s->word_top = DestroyAndCreatePta(s->word_top);
  s->word_bottom = DestroyAndCreatePta(s->word_bottom);
  s->word_baseline = DestroyAndCreatePta(s->word_baseline);
  s->word_content.clear();
}

// The line closing after its last word: its outline, baseline, words and
// text; at the line level its share of the region's outline.
void CloseLine(PageState *s, WritingDirection word_direction, bool last_word_in_block) {
  // A line that ends in right-to-left words still has them waiting. Left there, they would be
  // added to the next line.
  if (ptaGetCount(s->pending_top) > 0) {
    JoinPoints(s->line_top, s->pending_top);
    s->pending_top = DestroyAndCreatePta(s->pending_top);
  }
  if (ptaGetCount(s->pending_bottom) > 0) {
    JoinPoints(s->line_bottom, s->pending_bottom);
    s->pending_bottom = DestroyAndCreatePta(s->pending_bottom);
  }
  if (s->assembled) {
    // The order matters: overlapping word edges are first merged into one profile, then thinned,
    // and the baseline is sorted before it is clipped against the finished bottom edge.
    s->line_top = RecalcPolygonline(s->line_top, !s->ttb);
    s->line_bottom = RecalcPolygonline(s->line_bottom, s->ttb);
    SimplifyLinePolygon(s->line_top, 5, !s->ttb);
    SimplifyLinePolygon(s->line_bottom, 5, s->ttb);
    s->line_baseline = SortBaseline(s->line_baseline, word_direction);
    Pta *clipped = ClipAndSimplifyBaseline(s->line_bottom, s->line_baseline, word_direction);
    ptaDestroy(&s->line_baseline);
    s->line_baseline = clipped;
    // The region's outline takes the line's ends, and the whole first
    // top and last bottom.
    if (s->lcnt == 0 && !last_word_in_block) {
      // region_first goes down the side where lines end and region_second down the side where they
      // begin, so that joining one with the reverse of the other goes round the region. A line
      // that is both first and last gives its whole top and whole bottom.
      JoinPoints(s->region_first, s->line_top);
      AddLastPoint(s->region_first, s->line_bottom);
      AddPoint(s->region_second, s->line_bottom, 0);
    } else if (s->lcnt == 0) {
      JoinPoints(s->region_first, s->line_top);
      JoinPoints(s->region_second, s->line_bottom);
    } else if (!last_word_in_block) {
      AddLastPoint(s->region_first, s->line_top);
      AddLastPoint(s->region_first, s->line_bottom);
      AddPoint(s->region_second, s->line_top, 0);
      AddPoint(s->region_second, s->line_bottom, 0);
    } else {
      AddLastPoint(s->region_first, s->line_top);
      AddPoint(s->region_second, s->line_top, 0);
      JoinPoints(s->region_second, s->line_bottom);
    }
  }
  Pta *line_polygon = JoinReversed(s->line_top, s->line_bottom);
  // At the word level the line was assembled from words even when no polygon is wanted or the
  // block is rotated; such a line is written as its bounding box.
  if (s->level == 1 && (!s->polygon || s->rotated)) {
    line_polygon = PolygonToBoxCoords(line_polygon);
  }
  // Done after the region has taken its points, which stay transposed until CloseRegion.
  if (s->ttb) {
    line_polygon = TransposePolygonline(line_polygon);
    s->line_baseline = TransposePolygonline(s->line_baseline);
  }
  s->lines_str << "\t\t\t\t";
  AddPointsToPAGE(line_polygon, s->lines_str);
  s->lines_str << "\t\t\t\t";
  AddBaselinePtsToPAGE(s->line_baseline, s->lines_str);
  ptaDestroy(&line_polygon);
  s->lines_str << s->words_str.str();
  // Emptied so that the next line does not repeat these words.
  s->words_str.str("");
  TextEquiv(s->lines_str, "\t\t\t\t", s->l_conf, s->line_content);
  s->lines_str << "\t\t\t</TextLine>\n";
  s->line_top = DestroyAndCreatePta(s->line_top);
  s->line_bottom = DestroyAndCreatePta(s->line_bottom);
  s->line_baseline = DestroyAndCreatePta(s->line_baseline);

  s->region_content += s->line_content;
  s->line_content.clear();
  s->wcnt = 0;
  // Line breaks separate the lines, so none follows the last one. The line counter is left alone
  // there because CloseRegion resets it.
  if (!last_word_in_block) {
    s->region_content += "\n";
    ++s->lcnt;
  }
}

// The region closing after its last word: its outline, lines and text.
void CloseRegion(PageState *s) {
  if (s->assembled) {
    // The outline serves to find the extremes; what is written is the upright rectangle around it.
    // Points (10,20) (90,22) (88,60) (12,58) give the corners 10,20 90,20 90,60 10,60.
    Pta *outline = JoinReversed(s->region_first, s->region_second);
    if (s->ttb) {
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
      s->region_str << "<Coords points=\"" << left << "," << top << " " << right << "," << top
                    << " " << right << "," << bottom << " " << left << "," << bottom << "\"/>\n";
    } else {
      // No symbol gave a box: the block's own box.
      AddBoxToPAGE(s->it, RIL_BLOCK, s->region_str);
    }
    ptaDestroy(&outline);
    s->region_first = DestroyAndCreatePta(s->region_first);
    s->region_second = DestroyAndCreatePta(s->region_second);
  }
  // The lines follow the region's Coords and precede its TextEquiv.
  s->region_str << s->lines_str.str();
  s->lines_str.str("");
  TextEquiv(s->region_str, "\t\t\t", s->r_conf, s->region_content);
  s->region_str << "\t\t</TextRegion>\n";
  s->region_content.clear();
  // The number moves on only now, because the ids of the region's lines and words were built from
  // it.
  ++s->rcnt;
  s->lcnt = 0;
}

// One page as PAGE XML: the Page element (left open), its reading order
// and its regions.
std::string PageText(ResultIterator *res_it, const std::string &input_name, int width, int height,
                     bool polygon, int level) {
  // Owns the lists and texts of the whole walk and frees them on return.
  PageState state(res_it, polygon, level);
  std::stringstream &page_str = state.page_str;
  page_str << "\t<Page imageFilename=\"" << HOcrEscape(input_name.c_str()) << "\" imageWidth=\""
           << width << "\" imageHeight=\"" << height << "\">\n"
           << "\t\t<ReadingOrder>\n"
           << "\t\t\t<OrderedGroup id=\"ro"
           << MurmurHash64A(input_name.data(), input_name.size(), kNameHashSeed)
           << "\" caption=\"Regions reading order\">\n";

  while (!res_it->Empty(RIL_BLOCK)) {
    // Image and rule blocks hold no words: they are taken before the walk
    // skips empty positions, or they would never give their regions.
    if (WriteRegionWithoutText(&state, res_it->BlockType())) {
      res_it->Next(RIL_BLOCK);
      continue;
    }
    // Positions without a word are stepped over one at a time, so the calls below can count on a
    // current word.
    if (res_it->Empty(RIL_WORD)) {
      res_it->Next(RIL_WORD);
      continue;
    }
    // Must come before DirectionOfWord, which reads the block direction and the vertical flag set
    // here.
    if (res_it->IsAtBeginningOf(RIL_BLOCK)) {
      OpenRegion(&state);
    }
    const WritingDirection word_direction = DirectionOfWord(&state);
    if (res_it->IsAtBeginningOf(RIL_TEXTLINE)) {
      OpenLine(&state, word_direction);
    }
    // Both answers are taken before WriteWord, because that call moves the iterator past the word
    // they are about.
    const bool last_word_in_line = res_it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD);
    const bool last_word_in_block = res_it->IsAtFinalElement(RIL_BLOCK, RIL_WORD);
    WriteWord(&state, word_direction);
    // The line closes before the region, so its text and outline are in place when the region is
    // written.
    if (last_word_in_line) {
      CloseLine(&state, word_direction, last_word_in_block);
    } else {
      ++state.wcnt;
    }
    if (last_word_in_block) {
      CloseRegion(&state);
    }
  }

  // The regions were held back in their own stream because the reading order, which grows during
  // the walk, has to stand before them.
  page_str << "\t\t\t</OrderedGroup>\n\t\t</ReadingOrder>\n" << state.region_str.str();
  return page_str.str();
}

} // namespace

// Values other than 0, 1 and 2 all read as bottom-to-top.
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

// Merges overlapping boxes' edges into one stepped profile, taking the smallest y at each x for an
// upper edge and the largest for a lower one. Points must come in pairs, the two ends of one level
// edge. Upper pairs (0,5) (4,5) and (2,3) (6,3) become (0,5) (2,5) (2,3) (6,3). It frees pts, so
// callers must use the returned list.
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
  // A single pair is already its own profile.
  if (count == 2) {
    pts_recalc = ptaCopy(pts);
  } else {
    // One bin per pixel column, with -1 for a column no box covers.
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
      // A change of height adds two points at one x, the old height and the new. A gap adds only
      // the end before it and the start after it: (0,5) (3,5) and (6,5) (9,5) give (0,5) (4,5)
      // (6,5) (9,5).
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

// Frees pts and returns a list with strictly rising x, which the slopes in ClipAndSimplifyBaseline
// depend on.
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
    // Of points that share an x the smaller y is kept: (5,12) and (5,9) become (5,9). The index
    // stays put so that a third point at that x is merged as well.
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

// Cuts the baseline to the horizontal range of the bottom edge and returns a new list of at least
// two points. Unlike most helpers here it leaves both inputs to the caller.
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
      // The next point lies at or beyond the edge and this one before it, so the divisor is above
      // zero. From (0,10) to (20,20) with the edge at 10, the slope is 0.5 and the cut falls at
      // (10,15).
      if (x_next >= x_min) {
        const float m = (y_next - y) / (x_next - x);
        ptaAddPt(clipped, x_min, static_cast<int>(y - x * m + m * x_min));
      }
    } else if (x > x_max) {
      // With something already kept, the first point past the right edge is replaced by the
      // crossing and the walk ends. From (10,10) to (30,20) with the edge at 20, that is (20,15).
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
  // The second pass can remove points that became removable only through the first.
  SimplifyLinePolygon(clipped, 3, upper);
  if (ptaGetCount(clipped) >= 2) {
    return clipped;
  }
  ptaDestroy(&clipped);
  // Too few points left: a level line at the smallest y of the bottom edge stands in for the
  // baseline.
  Pta *fallback = ptaCreate(2);
  ptaAddPt(fallback, x_min, y_min);
  ptaAddPt(fallback, x_max, y_min);
  return fallback;
}

// Frees pts and returns the four corners clockwise from the top left, or an empty list for an
// empty input.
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
  // An empty list replaces a null result, so the lists in PageState stay usable.
  return transposed != nullptr ? transposed : ptaCreate(0);
}

Pta *ReversePolygonline(Pta *pts, int type) {
  Pta *reversed = ptaReverse(pts, type);
  ptaDestroy(&pts);
  return reversed != nullptr ? reversed : ptaCreate(0);
}

// The pointer is passed by value, so the caller must store the result back over the list it passed
// in.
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

// The caller writes the indent first; this ends the line. An empty list leaves the attribute
// empty.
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
  // If the conversion fails, the stamp stays empty and both elements are written without a time.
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
    // Matches at the start of the name only; a name shorter than the scheme does not match.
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
  // Recognition runs only when there are no results yet, and a negative return from it gives null.
  // On success the caller owns the new array.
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
  // The null monitor selects the overload above.
  return GetPAGEText(nullptr, page_number);
}

ZorvPAGERenderer::ZorvPAGERenderer(const char *outputbase)
    : ZorvResultRenderer(outputbase, "page.xml", "the PAGE output") {}

bool ZorvPAGERenderer::BeginDocumentHandler() {
  // The head waits for the first page, because it needs the input name and the API object is first
  // at hand there.
  begin_document = true;
  page_open = false;
  return true;
}

bool ZorvPAGERenderer::AddImageHandler(ZorvBaseAPI *api) {
  if (begin_document) {
    AppendString(PAGEDocumentHead(api->GetInputName(), ZorvBaseAPI::Version()).c_str());
    // Cleared before the page text is fetched, so a page that fails does not lead to a second
    // head.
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
  // Closes the last page that was written, if there was one, before the root element ends.
  if (page_open) {
    AppendString("\t\t</Page>\n");
  }
  AppendString("</PcGts>\n");
  return write_ok;
}

} // namespace zorvangel
