// Sets a parameter for the rest of a scope and gives it back the value it
// had before, also when an assertion leaves the test early; a later test
// then never sees what an earlier one changed.
#ifndef ZORVANGEL_TESTS_COMMON_SCOPED_SETTING_H_
#define ZORVANGEL_TESTS_COMMON_SCOPED_SETTING_H_

#include <type_traits>
#include <utility>

namespace zorvangel {

template <class Param>
class ScopedSetting {
 public:
  template <class Value>
  ScopedSetting(Param &param, Value value) : param_(param), saved_(param.value()) {
    param_.set_value(value);
  }
  ~ScopedSetting() { param_.set_value(saved_); }
  ScopedSetting(const ScopedSetting &) = delete;
  ScopedSetting &operator=(const ScopedSetting &) = delete;

 private:
  Param &param_;
  std::decay_t<decltype(std::declval<const Param &>().value())> saved_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_SCOPED_SETTING_H_
