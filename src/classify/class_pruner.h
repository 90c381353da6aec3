// The class pruner's result: one class that came close to the best score.
#ifndef ZORVANGEL_CLASSIFY_CLASS_PRUNER_H_
#define ZORVANGEL_CLASSIFY_CLASS_PRUNER_H_

#include <cstdint>

namespace zorvangel {

struct CP_RESULT_STRUCT {
  float cp_rating = 0.0f; // 0 is a perfect pruner score, smaller is better
  int32_t class_id = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_CLASS_PRUNER_H_
