// CCStruct: the level of the engine's class chain above CCUtil, with the
// proportions of a text line that the engine assumes when it has nothing
// better.
#ifndef ZORVANGEL_CCSTRUCT_CCSTRUCT_H_
#define ZORVANGEL_CCSTRUCT_CCSTRUCT_H_

#include "ccutil.h"

namespace zorvangel {

class CCStruct : public CCUtil {
 public:
  CCStruct() = default;
  ~CCStruct() override;

  // Fractions of the text height.
  static constexpr double kDescenderFraction = 0.25;
  static constexpr double kXHeightFraction = 0.5;
  static constexpr double kAscenderFraction = 0.25;
  // x-height over cap height.
  static constexpr double kXHeightCapRatio =
      kXHeightFraction / (kXHeightFraction + kAscenderFraction);
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_CCSTRUCT_H_
