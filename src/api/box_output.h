// The box formats: one line per character, the line recogniser's
// character entries with their line's box, and one "WordStr" entry per
// line; the page texts and their renderers. The three share the extension
// "box"; the command line refuses a second renderer on one file.
#ifndef ZORVANGEL_API_BOX_OUTPUT_H_
#define ZORVANGEL_API_BOX_OUTPUT_H_

#include <string>

#include "renderer.h"
#include "results_stored_order.h"

namespace zorvangel {

// One entry per symbol with its line's box, a space entry between words
// and a tab entry at each line end; it walks it to the end.
std::string LSTMBoxPageText(LTRResultIterator *it, int image_height, int page_number);
// Fields 3 to 6 of an LSTM box entry.
void AddBoxToLSTM(int right, int bottom, int top, int image_height, int page_number,
                  std::string *text);

// One "WordStr" entry per line with its words, each followed by its
// end-of-line entry; it walks it to the end.
std::string WordStrBoxPageText(LTRResultIterator *it, int image_height, int page_number);

// One box-file line per character.
class ZorvBoxTextRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvBoxTextRenderer(const char *outputbase);

 protected:
  bool AddImageHandler(ZorvBaseAPI *api) override;
};

// Character entries with their line's box, for training the line
// recogniser.
class ZorvLSTMBoxRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvLSTMBoxRenderer(const char *outputbase);

 protected:
  bool AddImageHandler(ZorvBaseAPI *api) override;
};

// One "WordStr" entry per text line.
class ZorvWordStrBoxRenderer : public ZorvResultRenderer {
 public:
  explicit ZorvWordStrBoxRenderer(const char *outputbase);

 protected:
  bool AddImageHandler(ZorvBaseAPI *api) override;
};

} // namespace zorvangel

#endif // ZORVANGEL_API_BOX_OUTPUT_H_
