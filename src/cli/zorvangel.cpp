// The console program. It answers the help, version and parameter listing
// requests; recognition comes with the engine.
#include <allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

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

// What the command line asked for.
struct Arguments {
  const char *image = nullptr;
  const char *outputbase = nullptr;
  bool print_parameters = false;
  // A help, version or listing option was met.
  bool noocr = false;
};

// Visits the arguments in order; help and version texts print as they are
// met. False when an argument ends the run (*exit_code says how).
bool ParseArgs(int argc, char **argv, Arguments *args, int *exit_code) {
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (args->outputbase != nullptr && arg[0] != '-') {
      break; // This and every later argument is a parameter file.
    }
    if (args->image != nullptr && args->outputbase == nullptr) {
      args->outputbase = arg; // Taken as it is, even when it looks like an option.
      continue;
    }
    if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
      PrintUsage(argv[0]);
      args->noocr = true;
    } else if (strcmp(arg, "-v") == 0 || strcmp(arg, "--version") == 0) {
      PrintVersionInfo();
      args->noocr = true;
    } else if (strcmp(arg, "--print-parameters") == 0) {
      args->print_parameters = true;
      args->noocr = true;
    } else if (args->image == nullptr) {
      args->image = arg;
    } else {
      fprintf(stderr, "Error, unknown command line argument '%s'\n", arg);
      *exit_code = 1;
      return false;
    }
  }
  return true;
}

} // namespace

// The program's entry; the result is the exit code.
int main1(int argc, char **argv) {
  // Leptonica reports errors only, unless the user asks for its own level.
  setMsgSeverity(getenv("LEPT_MSG_SEVERITY") != nullptr ? 0 : 5);
  if (argc < 2) {
    PrintUsage(argv[0]);
    return 1;
  }
  Arguments args;
  int exit_code = 0;
  if (!ParseArgs(argc, argv, &args, &exit_code)) {
    return exit_code;
  }
  if (args.outputbase == nullptr && !args.noocr) {
    PrintUsage(argv[0]);
    return 1;
  }
  if (args.print_parameters) {
    printf("Zorvangel parameters:\n");
    zorvangel::ParamUtils::PrintParams(stdout, nullptr);
    return 0;
  }
  if (args.image == nullptr) {
    return 0; // Only help or version texts were asked for.
  }
  // Recognition needs an engine, and this program has none yet: it fails as
  // an engine that cannot be initialised does.
  fprintf(stderr, "Could not initialize zorvangel.\n");
  return 1;
}

int main(int argc, char **argv) {
  try {
    return main1(argc, argv);
  } catch (const std::exception &error) {
    fprintf(stderr, "exception: %s\n", error.what());
  } catch (...) {
    fprintf(stderr, "unknown exception\n");
  }
  return 1;
}
