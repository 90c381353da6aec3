// UNLV zone files, their names, and the page-sized block.
#include "blread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "helpers.h"
#include "scanutils.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The largest page coordinate a block can hold.
constexpr int64_t kMaxCoord = std::numeric_limits<int16_t>::max();

// The longest token kept whole; a longer one is no zone number.
constexpr int kMaxTokenLength = 255;

// Reads the next run of non-blank bytes with the locale-independent
// scanner; false at the end of the input (end of file or a zero byte).
// too_long tells that the run goes on beyond the bytes read.
bool ReadToken(FILE *fp, std::string *token, bool *too_long) {
  char buffer[kMaxTokenLength + 1];
  if (tfscanf(fp, "%255s", buffer) != 1) {
    token->clear();
    return false;
  }
  *token = buffer;
  *too_long = false;
  if (token->size() >= static_cast<size_t>(kMaxTokenLength)) {
    int next = fgetc(fp);
    if (next != EOF) {
      ungetc(next, fp);
    }
    // Bytes above 127 are never blanks.
    *too_long = next != EOF && next != 0 && (next > 127 || !isspace(next));
  }
  return true;
}

// A decimal integer with an optional sign and nothing else, assembled from
// its digits whatever the locale; false for anything else or a value beyond
// int32.
bool ParseInt(const std::string &token, int64_t *value) {
  size_t pos = 0;
  bool negative = false;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
    negative = token[pos] == '-';
    ++pos;
  }
  if (pos == token.size()) {
    return false;
  }
  int64_t result = 0;
  for (; pos < token.size(); ++pos) {
    if (token[pos] < '0' || token[pos] > '9') {
      return false;
    }
    result = result * 10 + (token[pos] - '0');
    if (result > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) {
      return false;
    }
  }
  result = negative ? -result : result;
  if (result > std::numeric_limits<int32_t>::max() ||
      result < std::numeric_limits<int32_t>::min()) {
    return false;
  }
  *value = result;
  return true;
}

} // namespace

bool read_unlv_file(std::string &name, int32_t xsize, int32_t ysize, BLOCK_LIST *blocks) {
  name += ".uzn";
  FILE *pdfp = fopen(name.c_str(), "rb");
  if (pdfp == nullptr) {
    return false;
  }
  // Zones are clipped to the page, which a block can hold up to 32767.
  int64_t page_width = ClipToRange<int64_t>(xsize, 0, kMaxCoord);
  int64_t page_height = ClipToRange<int64_t>(ysize, 0, kMaxCoord);
  BLOCK_IT block_it(blocks);
  block_it.move_to_last();
  int record = 0;
  int skipped = 0;
  bool malformed = false;
  std::string token;
  bool too_long = false;
  while (ReadToken(pdfp, &token, &too_long)) {
    ++record;
    int64_t values[4];
    int count = 0;
    do {
      if (too_long || !ParseInt(token, &values[count])) {
        break;
      }
      ++count;
    } while (count < 4 && ReadToken(pdfp, &token, &too_long));
    if (count < 4) {
      malformed = true;
      break;
    }
    // The zone's type word, of any length; the last record may lack it.
    while (ReadToken(pdfp, &token, &too_long) && too_long) {
    }
    int64_t x = values[0];
    int64_t y = values[1];
    int64_t width = values[2];
    int64_t height = values[3];
    // Zone y runs down from the top of the page, block y up from its bottom.
    int64_t left = ClipToRange<int64_t>(x, 0, page_width);
    int64_t right = ClipToRange<int64_t>(x + width, 0, page_width);
    int64_t bottom = ClipToRange<int64_t>(ysize - y - height, 0, page_height);
    int64_t top = ClipToRange<int64_t>(ysize - y, 0, page_height);
    if (right <= left || top <= bottom) {
      ++skipped;
      continue;
    }
    block_it.add_after_then_move(new BLOCK(name.c_str(), true, 0, 0, static_cast<int16_t>(left),
                                           static_cast<int16_t>(bottom),
                                           static_cast<int16_t>(right), static_cast<int16_t>(top)));
  }
  fclose(pdfp);
  if (malformed) {
    tprintf("UZN file %s: record %d is not four integers; the zones before it were kept.\n",
            name.c_str(), record);
    return true;
  }
  if (skipped > 0) {
    tprintf("UZN file %s: %d zones outside the page were skipped.\n", name.c_str(), skipped);
  }
  tprintf("UZN file %s loaded.\n", name.c_str());
  return true;
}

void FullPageBlock(int width, int height, BLOCK_LIST *blocks) {
  BLOCK_IT block_it(blocks);
  block_it.move_to_last();
  block_it.add_after_then_move(
      new BLOCK("", true, 0, 0, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)));
}

std::string ZoneFileBase(const char *image_name) {
  std::string base = image_name != nullptr ? image_name : "";
  const size_t slash = base.find_last_of("/\\");
  const size_t dot = base.rfind('.');
  // A dot in a folder name is no extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    base.resize(dot);
  }
  return base;
}

} // namespace zorvangel
