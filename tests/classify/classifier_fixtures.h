// A classifier the tests can look into, over a small character set written
// and read back with the project's own character-set code, and helpers to
// feed it text components.
#ifndef ZORVANGEL_TESTS_CLASSIFY_CLASSIFIER_FIXTURES_H_
#define ZORVANGEL_TESTS_CLASSIFY_CLASSIFIER_FIXTURES_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serialis.h"
#include "template_fixtures.h"
#include "unicharset.h"

namespace zorvangel {

class TestClassify : public TableClassify {
 public:
  using Classify::CharNormCutoffTable;
  using Classify::NormPrototypes;
  using Classify::shape_cutoffs_;
  using Classify::static_shape_table_;
  using Classify::StaticTemplates;

  // The character set becomes the three special entries and letters, in
  // that order (the first letter has id 3), written and read back.
  void UseCharset(const std::vector<std::string> &letters) {
    UNICHARSET set;
    for (const std::string &letter : letters) {
      set.unichar_insert(letter.c_str());
    }
    std::string text;
    ASSERT_TRUE(set.save_to_string(text));
    TFile fp;
    fp.Open(text.data(), text.size());
    ASSERT_TRUE(unicharset.load_from_file(&fp, false));
  }
  int Id(const char *text) const { return unicharset.unichar_to_id(text); }

  // Empty static templates of the character set's size, so that the
  // normalisation array covers every character.
  void UseEmptyStaticTemplates(int num_classes) {
    StaticTemplates = std::make_unique<INT_TEMPLATES_STRUCT>();
    for (int c = 0; c < num_classes; ++c) {
      AddIntClass(StaticTemplates.get(), c, new INT_CLASS_STRUCT(0, 0));
    }
  }
};

// Opens text as a component to read.
inline void OpenText(const std::string &text, TFile *fp) {
  fp->Open(text.data(), text.size());
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CLASSIFY_CLASSIFIER_FIXTURES_H_
