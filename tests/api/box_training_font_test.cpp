// The font name that box training gives the classifier.
#include <gtest/gtest.h>

#include <string>

#include "baseapi.h"

namespace zorvangel {
namespace {

TEST(BoxTrainingFontTest, ConfiguredNameOrTheOutputBasesMiddlePart) {
  const struct {
    const char *configured;
    const char *base;
    const char *font;
  } cases[] = {
      {"UnknownFont", "eng.arial.exp0", "arial"},
      {"UnknownFont", "out/eng.arial.bold.exp0", "arial.bold"},
      {"UnknownFont", "run.2/eng.serif.exp1", "serif"}, // the folder's dot is not counted
      {"UnknownFont", "run.2/page", "UnknownFont"},     // only a folder dot
      {"UnknownFont", "eng.exp0", "UnknownFont"},       // one dot only
      {"UnknownFont", "page", "UnknownFont"},
      {"UnknownFont", "", "UnknownFont"},
      {"Mono", "eng.arial.exp0", "Mono"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(BoxTrainingFontName(c.configured, c.base), c.font) << c.base;
  }
}

} // namespace
} // namespace zorvangel
