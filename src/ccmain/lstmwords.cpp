// Zorvangel members (zorvangelclass.h): the line recogniser's words and training lines.
// Words through the line recogniser: cutting a word's image from the page,
// finishing the words that come back, and line images with their truth for
// training the recogniser from a box file.
#include "lstmwords.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>

#include "boxread.h"
#include "boxword.h"
#include "dict.h"
#include "file_gate.h"
#include "helpers.h"
#include "imagedata.h"
#include "lstmrecognizer.h"
#include "polyblk.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Certainties of the line recogniser are this many times those of the
// legacy classifier.
constexpr float kCertaintyScale = 7.0f;
// The worst certainty of a dictionary word handed to the beam search.
constexpr float kWorstDictCertainty = -25.0f / kCertaintyScale;

// A block without a polygon, or one whose polygon holds text.
bool BlockHoldsText(const BLOCK &block) {
  const POLY_BLOCK *poly = block.pdblk.poly_block();
  return poly == nullptr || PTIsTextType(poly->isA());
}

} // namespace

// The box only grows: an edge that already reaches past the row stays, and left and right are
// untouched. With baseline 100, x-height 30, ascenders 15 and descenders -20, a box from 95 to 125
// becomes one from 80 to 145.
TBOX WidenToRow(const TBOX &word_box, const ROW &row) {
  TBOX widened = word_box;
  const float baseline = row.base_line((word_box.left() + word_box.right()) / 2);
  // Edges past the coordinate range stop at it rather than wrap round.
  const float limit = static_cast<float>(INT16_MAX);
  const float bottom = baseline + row.descenders();
  if (bottom < word_box.bottom()) {
    widened.set_bottom(static_cast<int>(std::max(bottom, -limit)));
  }
  const float top = baseline + row.x_height() + row.ascenders();
  if (top > word_box.top()) {
    widened.set_top(static_cast<int>(std::min(top, limit)));
  }
  return widened;
}

ImageData *CutRectImage(Image page_image, const TBOX &box, const BLOCK &block, int padding,
                        TBOX *revised_box) {
  // The padding stops at the coordinate range: a box that reaches the edge
  // of the widest page must not wrap round to the other side.
  const auto padded = [padding](int coord, int direction) {
    // With a padding of 10, a right edge at 32760 stops at 32767.
    return ClipToRange(coord + direction * padding, -INT16_MAX, static_cast<int>(INT16_MAX));
  };
  TBOX wbox = box;
  wbox.set_left(padded(box.left(), -1));
  wbox.set_bottom(padded(box.bottom(), -1));
  wbox.set_right(padded(box.right(), 1));
  wbox.set_top(padded(box.top(), 1));
  *revised_box = wbox;
  const FCOORD rotation = block.re_rotation();
  // Quarter turns back to the image.
  int turns = 0;
  // A quarter turn has a y other than zero, so y is tested first. The half turn (-1, 0) is told by
  // its negative x, and the upright (1, 0) leaves turns at 0.
  if (rotation.y() > 0.0f) {
    turns = 1;
  } else if (rotation.x() < 0.0f) {
    turns = 2;
  } else if (rotation.y() < 0.0f) {
    turns = 3;
  }
  // The overlap tells a box in the block's own coordinates, which must be turned to the image,
  // from one that refers to the image already, such as a training line. From here on revised_box
  // is in image coordinates.
  if (block.pdblk.bounding_box().major_overlap(*revised_box)) {
    revised_box->rotate(rotation);
  }
  if (page_image == nullptr) {
    return nullptr;
  }
  const int width = pixGetWidth(page_image);
  const int height = pixGetHeight(page_image);
  *revised_box &= TBOX(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  if (revised_box->null_box()) {
    return nullptr;
  }
  // Leptonica counts y from the top of the image, the box from the bottom: on a page 1000 high, a
  // box with its top at 800 is cut from y 200 down.
  Box *clip = boxCreate(revised_box->left(), height - revised_box->top(), revised_box->width(),
                        revised_box->height());
  Image piece = pixClipRectangle(page_image, clip, nullptr);
  boxDestroy(&clip);
  if (piece == nullptr) {
    return nullptr;
  }
  bool vertical = false;
  if (turns > 0) {
    Image turned = pixRotateOrth(piece, turns);
    piece.destroy();
    piece = turned;
  }
  // Images of 1, 2 or 4 bits become 8-bit grey; deeper ones keep their depth, colour included.
  if (piece != nullptr && pixGetDepth(piece) < 8) {
    Image grey = pixConvertTo8(piece, false);
    piece.destroy();
    piece = grey;
  }
  if (piece == nullptr) {
    return nullptr;
  }
  if (turns > 0) {
    // Negating y gives the opposite turn, which brings the clipped box back to internal
    // coordinates. Only the quarter turns mark the image as vertical; a half turn leaves the text
    // horizontal.
    revised_box->rotate(FCOORD(rotation.x(), -rotation.y()));
    vertical = turns == 1 || turns == 3;
  }
  return new ImageData(vertical, piece);
}

BLOCK *FindLineBlock(const TBOX &line_box, BLOCK_LIST *blocks) {
  BLOCK *best_block = nullptr;
  int best_overlap = 0;
  BLOCK_IT b_it(blocks);
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    BLOCK *block = b_it.data();
    if (!BlockHoldsText(*block)) {
      continue;
    }
    // Line boxes refer to the image, so the block's box is turned to the image before the two are
    // compared.
    TBOX block_box = block->pdblk.bounding_box();
    block_box.rotate(block->re_rotation());
    if (block_box.major_overlap(line_box)) {
      const int overlap = block_box.intersection(line_box).area();
      // Strictly greater, so of two blocks with equal overlap the first stays, and an overlap of
      // no area picks nothing.
      if (overlap > best_overlap) {
        best_overlap = overlap;
        best_block = block;
      }
    }
  }
  return best_block;
}

// The texts tab, a, b, tab, tab, c give the pairs (1, 3) and (5, 6). Runs of tabs are skipped
// before a line starts, so each pair holds at least one box and callers may read the first without
// a check.
std::vector<std::pair<int, int>> BoxFileLines(const std::vector<std::string> &texts) {
  std::vector<std::pair<int, int>> lines;
  const int count = static_cast<int>(texts.size());
  int start = 0;
  while (start < count && texts[start] == "\t") {
    ++start;
  }
  while (start < count) {
    int end = start;
    while (end < count && texts[end] != "\t") {
      ++end;
    }
    lines.emplace_back(start, end);
    start = end;
    while (start < count && texts[start] == "\t") {
      ++start;
    }
  }
  return lines;
}

void Zorvangel::LSTMRecognizeWord(const BLOCK &block, ROW *row, WERD_RES *word,
                                  PointerVector<WERD_RES> *words) {
  TBOX word_box = word->word->bounding_box();
  const int mode = zorvedit_pageseg_mode;
  // In these two modes the whole binary image is the word, and row is not read.
  if (mode == kPsmSingleWord || mode == kPsmRawLine) {
    word_box = TBOX(0, 0, static_cast<int16_t>(pixGetWidth(pix_binary_)),
                    static_cast<int16_t>(pixGetHeight(pix_binary_)));
  } else {
    // The whole height of the row, so that every word of a line is cut alike.
    word_box = WidenToRow(word_box, *row);
  }
  // word_box is input and output at once. This works because CutRectImage copies the box before it
  // writes the revised one, so that order must stay. Afterwards word_box is the clipped area that
  // the recogniser is told the image covers.
  std::unique_ptr<ImageData> im_data(GetRectImage(word_box, block, kWordImagePadding, &word_box));
  if (im_data == nullptr) {
    // Nothing of the word lies on the page, or the cut failed; words stays as it was.
    return;
  }
  const float threshold = zorvedit_do_invert ? static_cast<float>(invert_threshold) : 0.0f;
  lstm_recognizer_->RecognizeLine(*im_data, threshold, classify_debug_level > 0,
                                  kWorstDictCertainty, word_box, words, lstm_choice_mode,
                                  lstm_choice_iterations);
  im_data.reset();
  SearchWords(words);
}

// Completes the records that RecognizeLine made so that later passes can treat them like finished
// words: blob states, character boxes, reject map, flags and a certainty on the legacy scale. It
// reads the pointers in place and adds or removes no words.
void Zorvangel::SearchWords(PointerVector<WERD_RES> *words) {
  const Dict *stopper_dict = lstm_recognizer_->GetDictionary();
  // A recogniser without a dictionary of its own is judged by the engine's.
  if (stopper_dict == nullptr) {
    stopper_dict = &getDict();
  }
  for (int w = 0; w < words->size(); ++w) {
    WERD_RES *word = (*words)[w];
    if (word->best_choice == nullptr) {
      // A word without a reading gets a fake one and skips the rest, which reads best_choice
      // freely.
      word->SetupFake(lstm_recognizer_->GetUnicharset());
      continue;
    }
    const unsigned length = word->best_choice->length();
    for (unsigned i = 0; i < length; ++i) {
      word->best_state.push_back(word->best_choice->state(i));
    }
    // The recogniser's words have one blob per character; their boxes are
    // the word's character boxes.
    if (word->box_word == nullptr) {
      word->box_word = new BoxWord;
      C_BLOB_IT b_it(word->word->cblob_list());
      for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
        word->box_word->InsertBox(word->box_word->length(), b_it.data()->bounding_box());
      }
    }
    word->reject_map.initialise(static_cast<uint16_t>(length));
    word->zorv_failed = false;
    word->zorv_accepted = true;
    word->zorv_would_adapt = false;
    word->done = true;
    word->engine = this;
    // The weaker of the word and the space before it counts. A space at -1.5 and a word at -2 give
    // -2, scaled to -14.
    const float lowest = std::min(word->space_certainty, word->best_choice->certainty());
    const float word_certainty = lowest * kCertaintyScale;
    if (getDict().stopper_debug_level >= 1) {
      tprintf("Best choice certainty=%g, space=%g, scaled=%g, final=%g\n",
              word->best_choice->certainty(), word->space_certainty, lowest * kCertaintyScale,
              word_certainty);
      word->best_choice->print("");
    }
    word->best_choice->set_certainty(word_certainty);
    // The scaled certainty must be set first, since the acceptance test is handed the word itself.
    // Its answer replaces the provisional true from above.
    word->zorv_accepted = stopper_dict->AcceptableResult(word);
  }
}

ImageData *Zorvangel::GetRectImage(const TBOX &box, const BLOCK &block, int padding,
                                   TBOX *revised_box) const {
  return CutRectImage(BestPageImage(), box, block, padding, revised_box);
}

ImageData *Zorvangel::GetLineData(const TBOX &line_box, const std::vector<TBOX> &boxes,
                                  const std::vector<std::string> &texts, int start_box, int end_box,
                                  const BLOCK &block) {
  TBOX revised_box;
  ImageData *image_data = GetRectImage(line_box, block, kWordImagePadding, &revised_box);
  if (image_data == nullptr) {
    return nullptr;
  }
  image_data->set_page_number(applybox_page);
  // Boxes relative to the line image, turned as the image was.
  const FCOORD block_rotation(block.re_rotation().x(), -block.re_rotation().y());
  const ICOORD shift(-revised_box.left(), -revised_box.bottom());
  std::vector<TBOX> line_boxes;
  std::vector<std::string> line_texts;
  for (int b = start_box; b < end_box; ++b) {
    TBOX box = boxes[b];
    box.rotate(block_rotation);
    box.move(shift);
    line_boxes.push_back(box);
    line_texts.push_back(texts[b]);
  }
  std::vector<int> page_numbers(line_boxes.size(), applybox_page);
  image_data->AddBoxes(line_boxes, line_texts, page_numbers);
  return image_data;
}

void Zorvangel::TrainFromBoxes(const std::vector<TBOX> &boxes,
                               const std::vector<std::string> &texts, BLOCK_LIST *block_list,
                               DocumentData *training_data) {
  // Indices found in used_texts must be valid in boxes as well, so the longer list is cut to the
  // shorter.
  const size_t count = std::min(boxes.size(), texts.size());
  const std::vector<std::string> used_texts(texts.begin(), texts.begin() + count);
  for (const auto &line : BoxFileLines(used_texts)) {
    // The line's box is the union of its character boxes, and its text serves only the message
    // below.
    TBOX line_box = boxes[line.first];
    std::string line_str = texts[line.first];
    for (int b = line.first + 1; b < line.second; ++b) {
      line_box += boxes[b];
      line_str += texts[b];
    }
    BLOCK *best_block = FindLineBlock(line_box, block_list);
    if (best_block == nullptr) {
      tprintf("No block overlapping textline: %s\n", line_str.c_str());
      // A line without a block is reported and dropped; the other lines still count.
      continue;
    }
    ImageData *imagedata =
        GetLineData(line_box, boxes, texts, line.first, line.second, *best_block);
    if (imagedata != nullptr) {
      training_data->AddPageToDocument(imagedata);
    }
  }
}

// Permission to write comes before any reading, and the file is saved only after boxes were read
// and lines collected, so a failure on the way leaves it unwritten. Messages name the final file,
// while loading and saving use the name the gate gave.
bool Zorvangel::TrainLineRecognizer(const char *input_imagename, const std::string &output_basename,
                                    BLOCK_LIST *block_list) {
  const std::string lstmf_name = output_basename + ".lstmf";
  // The name the run's file gate gives: the file, or its staged stand-in.
  std::string open_name;
  if (!GateMayWrite(lstmf_name, "zorvedit_train_line_recognizer", &open_name)) {
    return false;
  }
  DocumentData images(lstmf_name);
  // Page 0 or a negative page number starts with an empty document, so saving does not bring in
  // earlier lines.
  if (applybox_page > 0) {
    // Later pages add their lines to the file of the earlier ones.
    if (!images.LoadDocument(open_name.c_str(), 0, 0, nullptr)) {
      tprintf("Failed to read training data from %s!\n", lstmf_name.c_str());
      return false;
    }
  }
  std::vector<TBOX> boxes;
  std::vector<std::string> texts;
  if (!ReadAllBoxes(applybox_page, false, input_imagename, &boxes, &texts, nullptr, nullptr) ||
      boxes.empty()) {
    tprintf("Failed to read boxes from %s\n", input_imagename);
    return false;
  }
  TrainFromBoxes(boxes, texts, block_list, &images);
  if (images.HeldPages() == 0) {
    tprintf("Failed to read pages from %s\n", input_imagename);
    return false;
  }
  // Shuffling follows the adding of this page's lines, so on later pages old and new lines are
  // mixed before they are saved together.
  images.Shuffle();
  if (!images.SaveDocument(open_name.c_str(), nullptr)) {
    tprintf("Failed to write training data to %s!\n", lstmf_name.c_str());
    return false;
  }
  return true;
}

} // namespace zorvangel
