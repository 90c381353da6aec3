// Classify members (classify.h): reading the pffmtable component.
// The pffmtable component: the number of features a well-formed sample of
// each class (and, with a shape table, of each shape) is expected to give.
#include <locale>
#include <sstream>
#include <string>

#include "classify.h"
#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

constexpr int kCutoffLineBytes = 100;
constexpr uint32_t kMaxShapeCutoffs = 50000000;
constexpr uint16_t kDefaultCutoff = 1000;

} // namespace

bool Classify::ReadNewCutoffs(TFile *fp, uint16_t *Cutoffs) {
  if (static_shape_table_ != nullptr) {
    uint32_t count;
    bool ok = fp->FReadEndian(&count, sizeof(count), 1) == 1;
    // The count is checked against what is left before the vector grows.
    if (ok && count > kMaxShapeCutoffs) {
      ok = false;
    } else if (ok && count > fp->Remaining() / sizeof(uint16_t)) {
      ok = false;
    } else if (ok) {
      shape_cutoffs_.assign(count, 0);
      ok = fp->FReadEndian(shape_cutoffs_.data(), sizeof(uint16_t), count) == count;
    }
    if (!ok) {
      tprintf("Error during read of shapetable pffmtable!\n");
    }
  }

  for (int i = 0; i < MAX_NUM_CLASSES; ++i) {
    Cutoffs[i] = kDefaultCutoff;
  }

  char line[kCutoffLineBytes];
  int line_number = 0;
  while (fp->FGets(line, kCutoffLineBytes) != nullptr) {
    ++line_number;
    std::istringstream stream(line);
    stream.imbue(std::locale::classic());
    std::string text;
    int cutoff;
    stream >> text >> cutoff;
    if (stream.fail()) {
      break; // the first line that does not parse ends the table
    }
    int class_id;
    if (text == "NULL") {
      class_id = unicharset.unichar_to_id(" ");
    } else if (unicharset.contains_unichar(text.c_str())) {
      class_id = unicharset.unichar_to_id(text.c_str());
    } else {
      class_id = INVALID_UNICHAR_ID;
    }
    if (class_id < 0 || class_id >= MAX_NUM_CLASSES) {
      tprintf("Damaged pffmtable: line %d names \"%s\", which is not in the character set\n",
              line_number, text.c_str());
      return false;
    }
    Cutoffs[class_id] = static_cast<uint16_t>(cutoff);
  }
  return true;
}

} // namespace zorvangel
