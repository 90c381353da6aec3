// An engine for the page builder's results: its binary image gives the page
// size that iterator boxes are clipped to; parameters are set per test and
// restored by a scoped setter.
#ifndef ZORVANGEL_TESTS_COMMON_PAGE_ENGINE_H_
#define ZORVANGEL_TESTS_COMMON_PAGE_ENGINE_H_

#include <allheaders.h>

#include <memory>
#include <string>

#include "params.h"
#include "zorvangelclass.h"

namespace zorvangel {

// A new engine with a blank binary page of the given size.
inline std::unique_ptr<Zorvangel> MakePageEngine(int width, int height,
                                                 const char *language = "tst") {
  auto engine = std::make_unique<Zorvangel>();
  *engine->pix_binary_address() = pixCreate(width, height, 1);
  engine->language = language;
  return engine;
}

// Sets an engine parameter by name for one scope, restoring the old text.
class ScopedEngineParam {
 public:
  ScopedEngineParam(Zorvangel *engine, const char *name, const char *value)
      : engine_(engine), name_(name) {
    had_ = ParamUtils::GetParamAsString(name, engine->params(), &old_);
    ParamUtils::SetParam(name, value, SPC_NONE, engine->params());
  }
  ~ScopedEngineParam() {
    if (had_) {
      ParamUtils::SetParam(name_.c_str(), old_.c_str(), SPC_NONE, engine_->params());
    }
  }
  ScopedEngineParam(const ScopedEngineParam &) = delete;
  ScopedEngineParam &operator=(const ScopedEngineParam &) = delete;

 private:
  Zorvangel *engine_;
  std::string name_;
  std::string old_;
  bool had_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_PAGE_ENGINE_H_
