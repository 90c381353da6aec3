// The legacy classifier's three required language-data components in their
// smallest valid form, made with the project's own writer: integer templates
// without classes, a cutoff table without lines and normalisation prototypes
// of the four "cn" dimensions without characters.
#ifndef ZORVANGEL_TESTS_COMMON_CLASSIFIER_COMPONENTS_H_
#define ZORVANGEL_TESTS_COMMON_CLASSIFIER_COMPONENTS_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classify.h"
#include "integer_templates.h"

namespace zorvangel {

// The dimension lines of the "cn" feature as normproto stores them.
inline std::string NormProtoDimensions() {
  return "4\n"
         "linear essential -0.25 0.75\n"
         "linear essential 0 1\n"
         "linear essential 0 1\n"
         "linear essential 0 1\n";
}

inline std::vector<char> EmptyIntTemplatesBytes() {
  Classify writer;
  INT_TEMPLATES_STRUCT templates;
  char *data = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&data, &size);
  writer.WriteIntTemplates(fp, &templates, writer.unicharset);
  fclose(fp);
  std::vector<char> bytes(data, data + size);
  free(data);
  return bytes;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_CLASSIFIER_COMPONENTS_H_
