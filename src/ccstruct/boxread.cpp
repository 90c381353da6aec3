/*
 * Turns box-file text into boxes with their texts and page numbers, and writes such lines back.
 * Every line read goes through ParseBoxFileStr, whether it comes from a caller's open file one box
 * at a time (ReadNextBox) or from a whole buffer (ReadMemBoxes, which ReadAllBoxes feeds with a
 * file's contents). The readers then filter by page, and ReadMemBoxes can drop blank texts too.
 * BoxFileName derives the path for both functions that open a file. No state is kept between
 * calls: position and line count live in the caller's FILE and counter.
 */
#include "boxread.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

#include "tprintf.h"
#include "unichar.h"

namespace zorvangel {

namespace {

// The longest text of a line, without terminator.
constexpr size_t kMaxTextLength = kBoxReadBufSize - 1;
// The byte-order mark that may start any line.
constexpr char kUtf8Bom[] = "\xef\xbb\xbf";
constexpr size_t kUtf8BomLength = 3;
// The marker of a line whose text follows a hash sign.
constexpr char kWordStr[] = "WordStr";

const char *SkipBom(const char *str) {
  // strncmp stops at the terminator, so a string shorter than the mark is not read beyond its end.
  return strncmp(str, kUtf8Bom, kUtf8BomLength) == 0 ? str + kUtf8BomLength : str;
}

// Reads the next whitespace-separated decimal integer of int range, in the
// classic manner of a scanner: leading blanks, an optional sign, digits.
// Stops (false) at anything else or at a value out of range.
bool ReadInt(const char **pos, int *value) {
  // Work goes on in a local pointer; *pos and *value change only on success, so ParseBoxFileStr
  // keeps its preset values for a number that is missing.
  const char *p = *pos;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const char *digits = p;
  while (*p >= '0' && *p <= '9') {
    ++p;
  }
  if (p == digits) {
    return false;
  }
  // One more than INT_MAX passes here so that -2147483648 can be read; without the minus sign the
  // same digits fail the signed check below. from_chars itself reports digit runs too long for 64
  // bits.
  int64_t magnitude = 0;
  auto result = std::from_chars(digits, p, magnitude);
  if (result.ec != std::errc() || magnitude > static_cast<int64_t>(INT_MAX) + 1) {
    return false;
  }
  int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > INT_MAX || signed_value < INT_MIN) {
    return false;
  }
  *value = static_cast<int>(signed_value);
  *pos = p;
  return true;
}

} // namespace

// image_filename must not be null. "page.bin.png" gives "page.box", while "page.old.png" loses
// only its last extension and gives "page.old.box"; "scans.v1/page" has no extension to lose and
// gives "scans.v1/page.box".
std::string BoxFileName(const char *image_filename) {
  std::string name = image_filename;
  static const char *const kSuffixes[] = {".nrm.png", ".bin.png", ".raw.png"};
  constexpr size_t kSuffixLength = 8;
  bool cut = false;
  if (name.size() > kSuffixLength) {
    for (const char *suffix : kSuffixes) {
      if (name.compare(name.size() - kSuffixLength, kSuffixLength, suffix) == 0) {
        name.resize(name.size() - kSuffixLength);
        cut = true;
        break;
      }
    }
  }
  if (!cut) {
    // A dot in a directory name is no extension.
    size_t component = name.find_last_of("/\\");
    size_t start = component == std::string::npos ? 0 : component + 1;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot >= start) {
      name.resize(dot);
    }
  }
  return name + ".box";
}

// The caller owns the returned file; handing it to ReadNextBox until that returns false closes it.
FILE *OpenBoxFile(const char *fname) {
  std::string filename = BoxFileName(fname);
  FILE *box_file = fopen(filename.c_str(), "rb");
  if (box_file == nullptr) {
    // Callers check for null: a missing box file does not end the program.
    CANTOPENFILE.error("read_next_box", LOG_CONTINUE, "Can't open box file %s", filename.c_str());
  }
  return box_file;
}

bool ReadAllBoxes(int target_page, bool skip_blanks, const char *filename, std::vector<TBOX> *boxes,
                  std::vector<std::string> *texts, std::vector<std::string> *box_texts,
                  std::vector<int> *pages) {
  std::string box_filename = BoxFileName(filename);
  FILE *box_file = fopen(box_filename.c_str(), "rb");
  if (box_file == nullptr) {
    tprintf("Cannot read box data from '%s'.\n", box_filename.c_str());
    tprintf("Does it exists?\n");
    return false;
  }
  std::vector<char> box_data;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), box_file)) > 0) {
    box_data.insert(box_data.end(), buffer, buffer + got);
  }
  fclose(box_file);
  if (box_data.empty()) {
    tprintf("No box data found in '%s'.\n", box_filename.c_str());
    return false;
  }
  // ReadMemBoxes takes a C string, so the terminator is needed, and a zero byte inside the file
  // ends the data there.
  box_data.push_back('\0');
  return ReadMemBoxes(target_page, skip_blanks, box_data.data(), true, boxes, texts, box_texts,
                      pages);
}

// The vectors may each be null; those given grow in step, one entry per accepted box. Without
// continue_on_failure the first bad line ends the call with false, but boxes appended before it
// stay in the vectors.
bool ReadMemBoxes(int target_page, bool skip_blanks, const char *box_data, bool continue_on_failure,
                  std::vector<TBOX> *boxes, std::vector<std::string> *texts,
                  std::vector<std::string> *box_texts, std::vector<int> *pages) {
  std::string data(box_data);
  int num_boxes = 0;
  bool any_line = false;
  int line_number = 0;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) {
      end = data.size();
    }
    // Empty lines count too, so the number in a message matches the line in the data.
    ++line_number;
    std::string line = data.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      continue;
    }
    any_line = true;
    int page = 0;
    std::string utf8_str;
    TBOX box;
    if (!ParseBoxFileStr(line.c_str(), &page, utf8_str, &box)) {
      if (continue_on_failure) {
        tprintf("Box file format error on line %i; ignored\n", line_number);
        continue;
      }
      return false;
    }
    if (skip_blanks && (utf8_str == " " || utf8_str == "\t")) {
      continue;
    }
    if (target_page >= 0 && page != target_page) {
      continue;
    }
    if (boxes != nullptr) {
      boxes->push_back(box);
    }
    if (texts != nullptr) {
      texts->push_back(utf8_str);
    }
    if (box_texts != nullptr) {
      std::string encoded_str;
      // The line is rebuilt from the parsed values, not copied: "WordStr 1 2 3 4 0 #cat" is stored
      // as "cat 1 2 3 4 0".
      MakeBoxFileStr(utf8_str.c_str(), box, page, encoded_str);
      box_texts->push_back(encoded_str);
    }
    if (pages != nullptr) {
      pages->push_back(page);
    }
    ++num_boxes;
  }
  return any_line && num_boxes > 0;
}

bool ReadNextBox(int *line_number, FILE *box_file, std::string &utf8_str, TBOX *bounding_box) {
  return ReadNextBox(-1, line_number, box_file, utf8_str, bounding_box);
}

bool ReadNextBox(int target_page, int *line_number, FILE *box_file, std::string &utf8_str,
                 TBOX *bounding_box) {
  char buff[kBoxReadBufSize];
  while (fgets(buff, sizeof(buff) - 1, box_file) != nullptr) {
    // The counter is the caller's and runs on across calls, so it must be set before the first
    // one.
    ++*line_number;
    // The mark goes before the blank test, which looks at the first character only.
    const char *buffptr = SkipBom(buff);
    // Blank boxes are not read from files.
    if (*buffptr == '\n' || *buffptr == '\0' || *buffptr == ' ' || *buffptr == '\t') {
      continue;
    }
    int page = 0;
    if (!ParseBoxFileStr(buffptr, &page, utf8_str, bounding_box)) {
      tprintf("Box file format error on line %i; ignored\n", *line_number);
      continue;
    }
    if (target_page >= 0 && target_page != page) {
      continue;
    }
    return true;
  }
  // After false the caller must neither read nor close box_file; a caller that stops earlier still
  // has to close it.
  fclose(box_file);
  return false;
}

bool ParseBoxFileStr(const char *boxfile_str, int *page_number, std::string &utf8_str,
                     TBOX *bounding_box) {
  *bounding_box = TBOX();
  utf8_str = "";
  const char *buffptr = SkipBom(boxfile_str);
  if (*buffptr == '\0') {
    return false;
  }
  // The first byte always belongs to the text, so a blank or a tab can be
  // the text of a box.
  std::string uch;
  uch += *buffptr++;
  while (*buffptr != '\0' && *buffptr != ' ' && *buffptr != '\t' && uch.size() < kMaxTextLength) {
    uch += *buffptr++;
  }
  if (*buffptr != '\0') {
    ++buffptr;
  }
  // These presets make a short line fail the checks below: "a 10 20 30" leaves y_max at INT_MIN,
  // which is less than 20. Only the page may be missing, and it then counts as 0.
  int x_min = INT_MAX;
  int y_min = INT_MAX;
  int x_max = INT_MIN;
  int y_max = INT_MIN;
  int page = 0;
  const char *pos = buffptr;
  if (ReadInt(&pos, &x_min) && ReadInt(&pos, &y_min) && ReadInt(&pos, &x_max) &&
      ReadInt(&pos, &y_max)) {
    if (!ReadInt(&pos, &page)) {
      page = 0;
    }
  }
  if (x_max < x_min || y_max < y_min) {
    tprintf("Bad box coordinates in boxfile string! %s\n", boxfile_str);
    return false;
  }
  // A box holds 16-bit coordinates; larger ones would wrap round.
  if (x_min < -INT16_MAX || x_max > INT16_MAX || y_min < -INT16_MAX || y_max > INT16_MAX) {
    tprintf("Box coordinates out of range in boxfile string! %s\n", boxfile_str);
    return false;
  }
  // Its width and height are 16-bit too: a wider box would read as an empty one.
  if (x_max - x_min > INT16_MAX || y_max - y_min > INT16_MAX) {
    tprintf("Box too wide or too tall in boxfile string! %s\n", boxfile_str);
    return false;
  }
  // The search covers everything after the marker, so "WordStr 10 20 300 60 0 #two words" yields
  // "two words", blanks included. Without a hash sign the text stays "WordStr".
  if (uch == kWordStr) {
    const char *hash = strchr(buffptr, '#');
    if (hash != nullptr) {
      std::string words(hash + 1);
      if (words.size() > kMaxTextLength) {
        words.resize(kMaxTextLength);
      }
      // Lines from fgets still carry their line feed, and lines split in memory may end in a
      // carriage return; neither belongs to the text.
      while (!words.empty() && (words.back() == '\r' || words.back() == '\n')) {
        words.pop_back();
      }
      // An empty text is what a failed parse gives: a word line must carry
      // words, or every reader would hand out a box without text.
      if (words.empty()) {
        tprintf("Box file word line without words! %s\n", boxfile_str);
        return false;
      }
      uch = words;
    }
  }
  const int used = static_cast<int>(uch.size());
  int uch_len = 0;
  // The whole text must split into legal UTF-8 characters. A step of 0 has to end the loop, as
  // uch_len would never advance.
  while (uch_len < used) {
    UNICHAR ch(uch.c_str() + uch_len, used - uch_len);
    int step = ch.utf8_len();
    if (step == 0) {
      tprintf("Bad UTF-8 str %s starts with 0x%02x at col %d\n", uch.c_str() + uch_len,
              static_cast<unsigned>(static_cast<unsigned char>(uch[uch_len])), uch_len + 1);
      return false;
    }
    uch_len += step;
  }
  // Results are stored only after the last check; a failed parse leaves *page_number as it was.
  utf8_str = uch;
  *bounding_box = TBOX(static_cast<int16_t>(x_min), static_cast<int16_t>(y_min),
                       static_cast<int16_t>(x_max), static_cast<int16_t>(y_max));
  *page_number = page;
  return true;
}

// The order left, bottom, right, top, page is the one ParseBoxFileStr reads, so both must change
// together.
void MakeBoxFileStr(const char *unichar_str, const TBOX &box, int page_num, std::string &box_str) {
  box_str = unichar_str;
  box_str += " " + std::to_string(box.left());
  box_str += " " + std::to_string(box.bottom());
  box_str += " " + std::to_string(box.right());
  box_str += " " + std::to_string(box.top());
  box_str += " " + std::to_string(page_num);
}

} // namespace zorvangel
