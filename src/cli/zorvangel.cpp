// The console program: version, parameter listing and usage.
#include <allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "params.h"

namespace {

void PrintUsage(const char *program) {
  printf(
      "Usage:\n"
      "  %s --help | --help-extra | --version\n"
      "  %s --list-langs\n"
      "  %s imagename outputbase [options...] [configfile...]\n"
      "\n"
      "OCR options:\n"
      "  -l LANG[+LANG]        Specify language(s) used for OCR.\n"
      "NOTE: These options must occur before any configfile.\n"
      "\n"
      "Single options:\n"
      "  --help                Show this help message.\n"
      "  --help-extra          Show extra help for advanced users.\n"
      "  --version             Show version information.\n"
      "  --list-langs          List available languages for zorvangel engine.\n",
      program, program, program);
}

void PrintVersionInfo() {
  printf("zorvangel %s\n", ZORVANGEL_VERSION);
  char *lept_version = getLeptonicaVersion();
  if (lept_version != nullptr) {
    printf(" %s\n", lept_version);
    lept_free(lept_version);
  }
  char *image_versions = getImagelibVersions();
  if (image_versions != nullptr) {
    printf("  %s\n", image_versions);
    lept_free(image_versions);
  }
}

} // namespace

int main(int argc, char **argv) {
  // Leptonica reports errors only, unless the user asks for its own level.
  setMsgSeverity(getenv("LEPT_MSG_SEVERITY") != nullptr ? 0 : 5);
  if (argc < 2) {
    PrintUsage(argv[0]);
    return 1;
  }
  bool print_parameters = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
      PrintUsage(argv[0]);
    } else if (strcmp(arg, "-v") == 0 || strcmp(arg, "--version") == 0) {
      PrintVersionInfo();
    } else if (strcmp(arg, "--print-parameters") == 0) {
      print_parameters = true;
    } else if (arg[0] == '-') {
      fprintf(stderr, "Error, unknown command line argument '%s'\n", arg);
      return 1;
    } else {
      // Recognition is not available in this program yet.
      PrintUsage(argv[0]);
      return 1;
    }
  }
  if (print_parameters) {
    printf("Zorvangel parameters:\n");
    zorvangel::ParamUtils::PrintParams(stdout, nullptr);
  }
  return 0;
}
