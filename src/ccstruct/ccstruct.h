// CCStruct: the engine base above CCUtil that carries the proportions of a
// line of text assumed when nothing better is known.
#ifndef ZORVANGEL_CCSTRUCT_CCSTRUCT_H_
#define ZORVANGEL_CCSTRUCT_CCSTRUCT_H_

#include "ccutil.h"

namespace zorvangel {

class CCStruct : public CCUtil {
 public:
  CCStruct() = default;
  ~CCStruct() override;

  // Shares of the line size taken by the descender, the x-height and the
  // ascender above the x-height; they add up to 1.
  static const double kDescenderFraction;
  static const double kXHeightFraction;
  static const double kAscenderFraction;
  // x-height over cap height.
  static const double kXHeightCapRatio;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_CCSTRUCT_H_
