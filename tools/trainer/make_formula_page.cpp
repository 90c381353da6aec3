// Writes the data of the program's equation-detection run into one folder:
// the tiny language, the trainer's "equ" language and formula.png, two
// lines of tiny text, a display formula and two more lines.
// Usage: make_formula_page FOLDER
#include <allheaders.h>

#include <cstdio>
#include <string>

#include "formula_page.h"
#include "tiny_language.h"

int main(int argc, char **argv) {
  using namespace zorvangel;
  if (argc != 2) {
    fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  if (WriteTinyGlyphLanguage(dir, "tiny").empty() ||
      !WriteEquationLanguage(dir + "equ.traineddata")) {
    fprintf(stderr, "Cannot write the languages into %s\n", dir.c_str());
    return 1;
  }
  Box *formula = nullptr;
  Image page = DisplayFormulaPage(&formula);
  boxDestroy(&formula);
  const bool ok = pixWrite((dir + "formula.png").c_str(), page, IFF_PNG) == 0;
  page.destroy();
  if (!ok) {
    fprintf(stderr, "Cannot write %sformula.png\n", dir.c_str());
    return 1;
  }
  return 0;
}
