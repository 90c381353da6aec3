// The summary the integer feature extractor gives of one blob, beside its
// feature lists.
#ifndef ZORVANGEL_CLASSIFY_FEATURE_SUMMARY_H_
#define ZORVANGEL_CLASSIFY_FEATURE_SUMMARY_H_

#include <cstdint>

namespace zorvangel {

struct INT_FX_RESULT_STRUCT {
  int32_t Length = 0; // total outline length
  int16_t Xmean = 0;  // centre of mass, rounded
  int16_t Ymean = 0;
  int16_t Rx = 0; // second moment along y, rounded
  int16_t Ry = 0; // second moment along x, rounded
  int16_t NumBL = 0;
  int16_t NumCN = 0;
  int16_t Width = 0;   // 0 when the box has no positive width and height
  uint8_t YBottom = 0; // low 8 bits of the box's bottom and top
  uint8_t YTop = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_FEATURE_SUMMARY_H_
