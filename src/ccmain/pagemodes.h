// The engine's public mode types: how a page is segmented and which
// recognition engine runs. Both keep int as their underlying type, since
// lower layers declare them opaquely and parameters hold them as ints.
#ifndef ZORVANGEL_CCMAIN_PAGEMODES_H_
#define ZORVANGEL_CCMAIN_PAGEMODES_H_

namespace zorvangel {

// Page-segmentation modes 0 to 13, in the order of their command-line names.
enum PageSegMode : int {
  kPsmOsdOnly = 0,             // osd_only
  kPsmAutoOsd = 1,             // auto_osd
  kPsmAutoOnly = 2,            // auto_only
  kPsmAuto = 3,                // auto
  kPsmSingleColumn = 4,        // single_column
  kPsmSingleBlockVertText = 5, // single_block_vert_text
  kPsmSingleBlock = 6,         // single_block
  kPsmSingleLine = 7,          // single_line
  kPsmSingleWord = 8,          // single_word
  kPsmCircleWord = 9,          // circle_word
  kPsmSingleChar = 10,         // single_char
  kPsmSparseText = 11,         // sparse_text
  kPsmSparseTextOsd = 12,      // sparse_text_osd
  kPsmRawLine = 13,            // raw_line
  kPsmCount = 14,              // number of modes
};

// Recognition engines: the legacy classifier, the line recogniser, both, or
// whatever the language data offers.
enum OcrEngineMode : int {
  kOemLegacyOnly = 0,
  kOemLstmOnly = 1,
  kOemLegacyAndLstm = 2,
  kOemDefault = 3,
  kOemCount = 4,
};

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PAGEMODES_H_
