// The console program: parses the command line, answers the help, version
// and listing requests, initialises the API, builds the renderer chain
// from the output parameters and processes the input.
#include <allheaders.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "alto_output.h"
#include "baseapi.h"
#include "box_output.h"
#include "console.h"
#include "dict.h"
#include "document_input.h"
#include "file_gate.h"
#include "hocr_output.h"
#include "page_xml.h"
#include "pageiterator.h"
#include "params.h"
#include "pdf_renderer.h"
#include "renderer.h"
#include "simddetect.h"
#include "tprintf.h"
#include "tsv_output.h"
#include "unlv_text.h"

using namespace zorvangel;

namespace {

struct ModeName {
  int value;
  const char *name;
  const char *help;
};

const ModeName kPsmNames[] = {
    {0, "osd_only", "Orientation and script detection (OSD) only."},
    {1, "auto_osd", "Automatic page segmentation with OSD."},
    {2, "auto_only", "Automatic page segmentation, but no OSD, or OCR. (not implemented)"},
    {3, "auto", "Fully automatic page segmentation, but no OSD. (Default)"},
    {4, "single_column", "Assume a single column of text of variable sizes."},
    {5, "single_block_vert_text", "Assume a single uniform block of vertically aligned text."},
    {6, "single_block", "Assume a single uniform block of text."},
    {7, "single_line", "Treat the image as a single text line."},
    {8, "single_word", "Treat the image as a single word."},
    {9, "circle_word", "Treat the image as a single word in a circle."},
    {10, "single_char", "Treat the image as a single character."},
    {11, "sparse_text", "Sparse text. Find as much text as possible in no particular order."},
    {12, "sparse_text_osd", "Sparse text with OSD."},
    {13, "raw_line", "Raw line. Treat the image as a single text line,"},
};

const ModeName kOemNames[] = {
    {0, "zorvangel_only", "Legacy engine only."},
    {1, "lstm_only", "Neural nets LSTM engine only."},
    {2, "zorvangel_lstm_combined", "Legacy + LSTM engines."},
    {3, "default", "Default, based on what is available."},
};

// The mode named by text (a name or a plain decimal number), or -1.
template <size_t N>
int StringToMode(const ModeName (&names)[N], const std::string &text) {
  std::map<std::string, int> table;
  for (const ModeName &mode : names) {
    table[std::to_string(mode.value)] = mode.value;
    table[mode.name] = mode.value;
  }
  auto found = table.find(text);
  return found == table.end() ? -1 : found->second;
}

int stringToPSM(const std::string &text) {
  return StringToMode(kPsmNames, text);
}

int stringToOEM(const std::string &text) {
  return StringToMode(kOemNames, text);
}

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

void PrintHelpForPSM() {
  printf("Page segmentation modes (PSM):\n");
  for (const ModeName &mode : kPsmNames) {
    printf("%3d|%-24s%s\n", mode.value, mode.name, mode.help);
  }
  printf("%28s%s\n", "", "bypassing hacks that are Zorvangel-specific.");
}

void PrintHelpForOEM() {
  printf("OCR Engine modes (OEM):\n");
  for (const ModeName &mode : kOemNames) {
    printf("%3d|%-24s%s\n", mode.value, mode.name, mode.help);
  }
}

// The refusal of a mode number outside 0 to count - 1; kind is "PSM" or "OEM".
void PrintInvalidMode(const char *kind, int count) {
  printf("Invalid %s value, please enter a symbolic %s value or a number between 0-%d\n", kind,
         kind, count - 1);
}

void PrintHelpExtra(const char *program) {
  printf(
      "Usage:\n"
      "  %s --help | --help-extra | --help-psm | --help-oem | --version\n"
      "  %s --list-langs [--zorvdata-dir PATH]\n"
      "  %s --print-fonts-table [options...] [configfile...]\n"
      "  %s --print-parameters [options...] [configfile...]\n"
      "  %s imagename|imagelist|stdin outputbase|stdout [options...] [configfile...]\n"
      "\n"
      "OCR options:\n"
      "  --zorvdata-dir PATH   Specify the location of zorvdata path.\n"
      "  --user-words PATH     Specify the location of user words file.\n"
      "  --user-patterns PATH  Specify the location of user patterns file.\n"
      "  --dpi VALUE           Specify DPI for input image.\n"
      "  --loglevel LEVEL      Specify logging level. LEVEL can be\n"
      "                        ALL, TRACE, DEBUG, INFO, WARN, ERROR, FATAL or OFF.\n"
      "  -l LANG[+LANG]        Specify language(s) used for OCR.\n"
      "  -c VAR=VALUE          Set value for config variables.\n"
      "                        Multiple -c arguments are allowed.\n"
      "  --psm PSM|NUM         Specify page segmentation mode.\n"
      "  --oem OEM|NUM         Specify OCR Engine mode.\n"
      "NOTE: These options must occur before any configfile.\n"
      "\n"
      "\n",
      program, program, program, program, program);
  PrintHelpForPSM();
  printf("\n");
  PrintHelpForOEM();
  printf(
      "\n"
      "Single options:\n"
      "  -h, --help            Show minimal help message.\n"
      "  --help-extra          Show extra help for advanced users.\n"
      "  --help-psm            Show page segmentation modes.\n"
      "  --help-oem            Show OCR Engine modes.\n"
      "  -v, --version         Show version information.\n"
      "  --list-langs          List available languages for zorvangel engine.\n"
      "  --print-fonts-table   Print zorvangel fonts table.\n"
      "  --print-parameters    Print zorvangel parameters.\n");
}

void PrintVersionInfo() {
  printf("zorvangel %s\n", ZorvBaseAPI::Version());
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
  const struct {
    bool found;
    const char *name;
  } features[] = {
      {SIMDDetect::avx512BW_available(), "AVX512BW"},
      {SIMDDetect::avx512F_available(), "AVX512F"},
      {SIMDDetect::avx512VNNI_available(), "AVX512VNNI"},
      {SIMDDetect::avx2_available(), "AVX2"},
      {SIMDDetect::avx_available(), "AVX"},
      {SIMDDetect::fma_available(), "FMA"},
      {SIMDDetect::sse_available(), "SSE4.1"},
  };
  for (const auto &feature : features) {
    if (feature.found) {
      printf(" Found %s\n", feature.name);
    }
  }
}

// The --loglevel names; built on first use.
const std::map<std::string, int> &LogLevels() {
  static const std::map<std::string, int> levels = {
      {"ALL", -2147483647 - 1}, {"TRACE", 5000},  {"DEBUG", 10000}, {"INFO", 20000},
      {"WARN", 30000},          {"ERROR", 40000}, {"FATAL", 50000}, {"OFF", 2147483647},
  };
  return levels;
}

// What the command line asked for.
struct Arguments {
  const char *lang = nullptr;
  const char *image = nullptr;
  const char *outputbase = nullptr;
  const char *datapath = nullptr;
  int dpi = 0;
  bool list_langs = false;
  bool print_parameters = false;
  bool print_fonts_table = false;
  // A help, version or listing option was met.
  bool noocr = false;
  std::vector<std::string> vars_vec;
  std::vector<std::string> vars_values;
  int arg_i = 0; // first parameter file
  PageSegMode pagesegmode = kPsmAuto;
  OcrEngineMode enginemode = kOemDefault;
};

// Reads --dpi as atoi does (leading blanks, a sign and the digits; 0 when
// there are none), but refuses, after saying why, a value beyond an int
// rather than let it wrap round.
bool ReadResolution(const char *text, int *dpi) {
  errno = 0;
  const long long value = strtoll(text, nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    fprintf(stderr, "Error, the resolution %s dpi (--dpi) is out of range\n", text);
    return false;
  }
  *dpi = static_cast<int>(value);
  return true;
}

// Visits the arguments in order; help and version texts print as they are
// met. False when an argument ends the run (*exit_code says how).
bool ParseArgs(int argc, char **argv, Arguments *args, int *exit_code) {
  int i = 1;
  for (; i < argc; ++i) {
    const char *arg = argv[i];
    if (args->outputbase != nullptr && arg[0] != '-') {
      break; // This and every later argument is a parameter file.
    }
    if (args->image != nullptr && args->outputbase == nullptr) {
      args->outputbase = arg; // Taken as it is, even when it looks like an option.
      continue;
    }
    bool has_value = i + 1 < argc;
    if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
      PrintUsage(argv[0]);
      args->noocr = true;
    } else if (strcmp(arg, "--help-extra") == 0) {
      PrintHelpExtra(argv[0]);
      args->noocr = true;
    } else if (strcmp(arg, "--help-psm") == 0) {
      PrintHelpForPSM();
      args->noocr = true;
    } else if (strcmp(arg, "--help-oem") == 0) {
      PrintHelpForOEM();
      args->noocr = true;
    } else if (strcmp(arg, "-v") == 0 || strcmp(arg, "--version") == 0) {
      PrintVersionInfo();
      args->noocr = true;
    } else if (strcmp(arg, "-l") == 0 && has_value) {
      args->lang = argv[++i];
    } else if (strcmp(arg, "--zorvdata-dir") == 0 && has_value) {
      args->datapath = argv[++i];
    } else if (strcmp(arg, "--dpi") == 0 && has_value) {
      if (!ReadResolution(argv[++i], &args->dpi)) {
        *exit_code = 1;
        return false;
      }
    } else if (strcmp(arg, "--loglevel") == 0 && has_value) {
      const char *name = argv[++i];
      auto found = LogLevels().find(name);
      if (found == LogLevels().end()) {
        tprintf("Error, unsupported --loglevel %s\n", name);
        *exit_code = 1;
        return false;
      }
      log_level = found->second;
    } else if (strcmp(arg, "--user-words") == 0 && has_value) {
      args->vars_vec.emplace_back("user_words_file");
      args->vars_values.emplace_back(argv[++i]);
    } else if (strcmp(arg, "--user-patterns") == 0 && has_value) {
      args->vars_vec.emplace_back("user_patterns_file");
      args->vars_values.emplace_back(argv[++i]);
    } else if (strcmp(arg, "--list-langs") == 0) {
      args->noocr = true;
      args->list_langs = true;
    } else if (strcmp(arg, "--psm") == 0 && has_value) {
      int psm = stringToPSM(argv[++i]);
      if (psm < kPsmOsdOnly || psm >= kPsmCount) {
        PrintInvalidMode("PSM", kPsmCount);
        *exit_code = 1;
        return false;
      }
      args->pagesegmode = static_cast<PageSegMode>(psm);
    } else if (strcmp(arg, "--oem") == 0 && has_value) {
      int oem = stringToOEM(argv[++i]);
      if (oem < kOemLegacyOnly || oem >= kOemCount) {
        PrintInvalidMode("OEM", kOemCount);
        *exit_code = 1;
        return false;
      }
      args->enginemode = static_cast<OcrEngineMode>(oem);
    } else if (strcmp(arg, "--print-parameters") == 0) {
      args->noocr = true;
      args->print_parameters = true;
    } else if (strcmp(arg, "--print-fonts-table") == 0) {
      args->noocr = true;
      args->print_fonts_table = true;
    } else if (strcmp(arg, "-c") == 0 && has_value) {
      const std::string setting = argv[++i];
      size_t equals = setting.find('=');
      if (equals == std::string::npos) {
        throw std::invalid_argument("Missing '=' in configvar assignment");
      }
      args->vars_vec.push_back(setting.substr(0, equals));
      args->vars_values.push_back(setting.substr(equals + 1));
    } else if (args->image == nullptr) {
      args->image = arg;
    } else {
      fprintf(stderr, "Error, unknown command line argument '%s'\n", arg);
      *exit_code = 1;
      return false;
    }
  }
  args->arg_i = i;
  return true;
}

bool BoolParameter(const ZorvBaseAPI &api, const char *name) {
  bool value = false;
  api.GetBoolVariable(name, &value);
  return value;
}

// PDF bytes must reach standard output unchanged. POSIX streams are always
// binary; elsewhere the stream is switched, and a failure only warns.
void SetStdoutBinary() {
#ifdef _WIN32
  if (_setmode(_fileno(stdout), _O_BINARY) == -1) {
    tprintf("ERROR: cin to binary: %s", strerror(errno));
  }
#endif
}

// One output format the program can write.
struct RendererRow {
  const char *parameter;
  const char *extension;
  // How the run's file gate names the renderer's output (as the renderer
  // itself asks it).
  const char *role;
  const char *message;
  std::unique_ptr<ZorvResultRenderer> (*make)(ZorvBaseAPI *api, const char *outputbase);
};

// The renderer formats, in the order their renderers are made.
const RendererRow kRendererRows[] = {
    {"zorvedit_create_hocr", "hocr", "the hOCR output",
     "Error, could not create hOCR output file: %s\n",
     [](ZorvBaseAPI *a, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       bool font_info = false;
       a->GetBoolVariable("hocr_font_info", &font_info);
       return std::make_unique<ZorvHOcrRenderer>(base, font_info);
     }},
    {"zorvedit_create_alto", "xml", "the ALTO output",
     "Error, could not create ALTO output file: %s\n",
     [](ZorvBaseAPI *, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       return std::make_unique<ZorvAltoRenderer>(base);
     }},
    {"zorvedit_create_page_xml", "page.xml", "the PAGE output",
     "Error, could not create PAGE output file: %s\n",
     [](ZorvBaseAPI *, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       return std::make_unique<ZorvPAGERenderer>(base);
     }},
    {"zorvedit_create_tsv", "tsv", "the TSV output",
     "Error, could not create TSV output file: %s\n",
     [](ZorvBaseAPI *a, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       bool font_info = false;
       a->GetBoolVariable("hocr_font_info", &font_info);
       return std::make_unique<ZorvTsvRenderer>(base, font_info);
     }},
    {"zorvedit_create_pdf", "pdf", "the PDF output",
     "Error, could not create PDF output file: %s\n",
     [](ZorvBaseAPI *a, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       SetStdoutBinary();
       bool text_only = false;
       a->GetBoolVariable("textonly_pdf", &text_only);
       return std::make_unique<ZorvPDFRenderer>(base, a->GetDatapath(), text_only);
     }},
    {"zorvedit_write_unlv", "unlv", "the UNLV output",
     "Error, could not create UNLV output file: %s\n",
     [](ZorvBaseAPI *a, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       // The crunch marks of the UNLV text come from the tilde pass.
       a->SetVariable("unlv_tilde_crunching", "true");
       return std::make_unique<ZorvUnlvRenderer>(base);
     }},
    {"zorvedit_create_lstmbox", "box", "the LSTM box output",
     "Error, could not create LSTM BOX output file: %s\n",
     [](ZorvBaseAPI *, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       return std::make_unique<ZorvLSTMBoxRenderer>(base);
     }},
    {"zorvedit_create_boxfile", "box", "the box output",
     "Error, could not create BOX output file: %s\n",
     [](ZorvBaseAPI *, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       return std::make_unique<ZorvBoxTextRenderer>(base);
     }},
    {"zorvedit_create_wordstrbox", "box", "the WordStr box output",
     "Error, could not create WordStr BOX output file: %s\n",
     [](ZorvBaseAPI *, const char *base) -> std::unique_ptr<ZorvResultRenderer> {
       return std::make_unique<ZorvWordStrBoxRenderer>(base);
     }},
};

// The rows of the formats the parameters ask for, in table order.
std::vector<const RendererRow *> AskedRows(const ZorvBaseAPI &api) {
  std::vector<const RendererRow *> rows;
  for (const RendererRow &row : kRendererRows) {
    if (BoolParameter(api, row.parameter)) {
      rows.push_back(&row);
    }
  }
  return rows;
}

// Plain text is written when asked for, and when no other format is.
bool AsksForText(const ZorvBaseAPI &api, const std::vector<const RendererRow *> &rows) {
  return rows.empty() || BoolParameter(api, "zorvedit_create_txt");
}

// Creates the renderers asked for, in table order. A renderer whose output
// cannot be created is reported and left out; *failed remembers it. Two
// renderers of one file are refused before, by DeclareOutputs.
std::vector<std::unique_ptr<ZorvResultRenderer>> MakeRenderers(ZorvBaseAPI *api,
                                                               const char *outputbase,
                                                               bool osd_only, bool *failed) {
  std::vector<std::unique_ptr<ZorvResultRenderer>> renderers;
  auto add = [&](const char *message,
                 const std::function<std::unique_ptr<ZorvResultRenderer>()> &make) {
    std::unique_ptr<ZorvResultRenderer> renderer = make();
    if (!renderer->happy()) {
      tprintf(message, strerror(errno));
      *failed = true;
      return;
    }
    renderers.push_back(std::move(renderer));
  };
  if (osd_only) {
    // Orientation detection alone: its report is the only output.
    add("Error, could not create OSD output file: %s\n",
        [&] { return std::make_unique<ZorvOsdRenderer>(outputbase); });
    return renderers;
  }
  const std::vector<const RendererRow *> rows = AskedRows(*api);
  for (const RendererRow *row : rows) {
    add(row->message, [&] { return row->make(api, outputbase); });
  }
  if (AsksForText(*api, rows)) {
    add("Error, could not create TXT output file: %s\n",
        [&] { return std::make_unique<ZorvTextRenderer>(outputbase); });
  }
  return renderers;
}

// Fills in what the command line left to defaults. False when the run ends
// here (*exit_code says how): a usage error, or only help and version texts.
bool CompleteArguments(const char *program, Arguments *args, int *exit_code) {
  if (args->pagesegmode == kPsmOsdOnly && args->lang != nullptr && strcmp(args->lang, "osd") != 0) {
    fprintf(stderr, "Warning, detects only orientation with -l %s\n", args->lang);
  }
  if (args->outputbase == nullptr && !args->noocr) {
    PrintUsage(program);
    *exit_code = 1;
    return false;
  }
  if (args->pagesegmode == kPsmOsdOnly && args->lang == nullptr) {
    args->lang = "osd";
  }
  const bool recognition = !args->list_langs && !args->print_parameters && !args->print_fonts_table;
  if (recognition && args->lang == nullptr) {
    args->lang = "eng";
  }
  if (recognition && args->image == nullptr) {
    *exit_code = 0; // Only help or version texts were asked for.
    return false;
  }
  return true;
}

// The listings that need an initialised API object. True when one was
// asked for or the initialisation failed: the run ends with *exit_code.
bool RunListing(ZorvBaseAPI *api, const Arguments &args, bool init_failed, int *exit_code) {
  if (args.list_langs) {
    std::vector<std::string> languages;
    api->GetAvailableLanguagesAsVector(&languages);
    printf("List of available languages in \"%s\" (%zu):\n", api->GetDatapath(), languages.size());
    for (const std::string &language : languages) {
      printf("%s\n", language.c_str());
    }
    api->End();
    *exit_code = 0;
    return true;
  }
  if (init_failed) {
    fprintf(stderr, "Could not initialize zorvangel.\n");
    *exit_code = 1;
    return true;
  }
  if (args.print_parameters) {
    printf("Zorvangel parameters:\n");
    api->PrintVariables(stdout);
    api->End();
    *exit_code = 0;
    return true;
  }
  if (args.print_fonts_table) {
    printf("Zorvangel fonts table:\n");
    api->PrintFontsTable(stdout);
    api->End();
    *exit_code = 0;
    return true;
  }
  return false;
}

// Settles the page segmentation mode and the resolution. False for a mode
// out of range in a parameter file or -c.
bool ApplyPageSettings(ZorvBaseAPI *api, const Arguments &args) {
  // A parameter file or -c may set any number; only the modes there are run.
  int configured_mode = kPsmSingleBlock;
  if (api->GetIntVariable("zorvedit_pageseg_mode", &configured_mode) &&
      (configured_mode < kPsmOsdOnly || configured_mode >= kPsmCount)) {
    PrintInvalidMode("PSM", kPsmCount);
    return false;
  }
  // A mode from a parameter file or -c wins over --psm.
  if (api->GetPageSegMode() == kPsmSingleBlock) {
    api->SetPageSegMode(args.pagesegmode);
  }
  if (args.dpi != 0) {
    api->SetVariable("user_defined_dpi", std::to_string(args.dpi).c_str());
  }
  // No output can show a page at a negative resolution. The value given is
  // checked, not only the parameter's, which may not have taken it.
  int dpi = args.dpi;
  if (dpi == 0) {
    api->GetIntVariable("user_defined_dpi", &dpi);
  }
  if (dpi < 0) {
    fprintf(stderr, "Error, the resolution %d dpi (--dpi, user_defined_dpi) is negative\n", dpi);
    return false;
  }
  return true;
}

// False, after saying why, when the PDF asked for could not hold the first
// page at the resolution given: it is known before the PDF is opened, and
// an earlier PDF of the base stays as it was. (The image's own resolution
// is kept within bounds where every page fits.)
bool FirstPageFitsPdf(const ZorvBaseAPI &api, const DocumentInput &input) {
  int dpi = 0;
  const Pix *first = input.first_page();
  return !BoolParameter(api, "zorvedit_create_pdf") || first == nullptr ||
         !api.GetIntVariable("user_defined_dpi", &dpi) || dpi == 0 ||
         ZorvPDFRenderer::PageFits(pixGetWidth(first), pixGetHeight(first), dpi);
}

// --psm 2: the layout of the first image and its orientation, printed; no
// recognition. Returns the exit code.
int ReportLayoutOrientation(ZorvBaseAPI *api, const char *image) {
  Pix *pixs = pixRead(image);
  if (pixs == nullptr) {
    fprintf(stderr, "Leptonica can't process input file: %s\n", image);
    return 2;
  }
  api->SetImage(pixs);
  std::unique_ptr<PageIterator> it(api->AnalyseLayout());
  pixDestroy(&pixs);
  if (it == nullptr) {
    return 1;
  }
  zorvangel::Orientation orientation;
  WritingDirection direction;
  TextlineOrder order;
  float deskew_angle = 0.0f;
  it->Orientation(&orientation, &direction, &order, &deskew_angle);
  tprintf("Orientation: %d\nWritingDirection: %d\nTextlineOrder: %d\nDeskew angle: %.4f\n",
          orientation, direction, order, static_cast<double>(deskew_angle));
  return 0;
}

// Whether the parameters ask for a training run, which writes its own files.
bool IsTrainingRun(const ZorvBaseAPI &api) {
  for (const char *name : {"zorvedit_ambigs_training", "zorvedit_resegment_from_boxes",
                           "zorvedit_make_boxes_from_boxes", "zorvedit_train_line_recognizer"}) {
    if (BoolParameter(api, name)) {
      return true;
    }
  }
  // Box training leaves the words without a reading unless line boxes gave
  // them their text: such a run writes its training file and nothing else.
  return BoolParameter(api, "zorvedit_train_from_boxes") &&
         !BoolParameter(api, "zorvedit_resegment_from_line_boxes");
}

// Whether the run reads text or the orientation, which takes models. The
// layout alone (--psm 2, answered before) and the training runs that write
// only their training files from the boxes read nothing.
bool ReadsWithModels(const ZorvBaseAPI &api) {
  const int mode = api.GetPageSegMode();
  if (mode == kPsmOsdOnly || mode == kPsmAutoOsd || mode == kPsmSparseTextOsd) {
    return true;
  }
  // A run that writes text, even text the line boxes give, finds the
  // characters in the models' character set.
  if (!IsTrainingRun(api)) {
    return true;
  }
  for (const char *name : {"zorvedit_train_line_recognizer", "zorvedit_make_boxes_from_boxes",
                           "zorvedit_train_from_boxes"}) {
    if (BoolParameter(api, name)) {
      return false;
    }
  }
  return true;
}

// Declares to the run's file gate every file the run would write whose
// name is known before any output is opened: the renderers' (when they
// write files) and the engine's for this input. False, after the gate's
// message, when one clashes with a file the run reads or another output.
bool DeclareOutputs(ZorvBaseAPI *api, const Arguments &args, bool training,
                    const DocumentInput &input, FileGate *gate) {
  const std::string base = args.outputbase;
  const bool to_stdout = base == "-" || base == "stdout";
  if (!training && !to_stdout) {
    if (args.pagesegmode == kPsmOsdOnly) {
      if (!gate->MayWrite(base + ".osd", "the orientation output")) {
        return false;
      }
    } else {
      const std::vector<const RendererRow *> rows = AskedRows(*api);
      for (const RendererRow *row : rows) {
        if (!gate->MayWrite(base + "." + row->extension, row->role)) {
          return false;
        }
      }
      if (AsksForText(*api, rows) && !gate->MayWrite(base + ".txt", "the text output")) {
        return false;
      }
    }
  }
  for (const auto &file : api->RunOutputFiles(input)) {
    if (!gate->MayWrite(file.first, file.second)) {
      return false;
    }
  }
  if (gate->failed()) {
    return false;
  }
  // An ambiguous-words file that cannot be opened ends the run: what can
  // be known of that before any page is read, without making the file.
  std::string ambig_words;
  if (api->GetVariableAsString("output_ambig_words_file", &ambig_words) && !ambig_words.empty() &&
      !CanCreate(ambig_words)) {
    tprintf("Failed to open output_ambig_words_file %s\n", ambig_words.c_str());
    return false;
  }
  return true;
}

// An empty language list, or one of exclusions only, loads nothing: the
// engine would have no classifier to read with.
bool LoadedAnyLanguage(const ZorvBaseAPI &api) {
  std::vector<std::string> languages;
  api.GetLoadedLanguagesAsVector(&languages);
  return !languages.empty() && !languages[0].empty();
}

// Reads the input through the chain of renderers the parameters ask for.
// Returns the exit code.
int RecognizeToOutputs(ZorvBaseAPI *api, const Arguments &args, DocumentInput *input) {
  bool renderer_failed = false;
  std::vector<std::unique_ptr<ZorvResultRenderer>> renderers =
      MakeRenderers(api, args.outputbase, args.pagesegmode == kPsmOsdOnly, &renderer_failed);
  if (renderers.empty()) {
    return renderer_failed ? 1 : 0;
  }
  // The head owns the chain; each later renderer goes right behind it.
  for (size_t r = 1; r < renderers.size(); ++r) {
    renderers[0]->insert(renderers[r].release());
  }
  const bool processed = api->ProcessPages(input, nullptr, 0, renderers[0].get());
  if (!processed) {
    // A run that stops at a page keeps the pages before it, each output a
    // whole document; the run still fails.
    renderers[0]->EndUnfinishedDocument();
  }
  // Closed before the exit code is chosen: a file system may refuse the
  // written text only when its file is closed.
  const bool closed = renderers[0]->close();
  if (!processed) {
    fprintf(stderr, "Error during processing.\n");
    return 1;
  }
  return renderer_failed || !closed ? 1 : 0;
}

// Standard input, output and error closed when the program starts are
// taken on /dev/null before any file is opened: the next file opened
// would get the lowest free descriptor, and the messages or the text of
// standard output would go into it. Taken for reading, they read nothing
// and refuse writes, as the closed descriptors did.
void TakeClosedStandardDescriptors() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    // The lower ones are open by now: the lowest free descriptor is fd.
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDONLY) == -1) {
      return;
    }
  }
#endif
}

// The run's file gate, installed for the program's run. Writes the engine
// makes while it starts (and at its end, when the run ends before reading
// its input) wait for it to open; a run that ends before it opened (a
// listing, a failed start) lets them through then, checked against the
// files the command line names, unless the run was refused.
class RunGate {
 public:
  explicit RunGate(const char *image) : image_(image) { SetRunFileGate(&gate_); }
  ~RunGate() {
    if (gate_.refused()) {
      RefuseDebugFile();
    } else if (!gate_.is_open()) {
      NoteNamedInput(image_);
      gate_.Open();
    }
    SetRunFileGate(nullptr);
  }
  RunGate(const RunGate &) = delete;
  RunGate &operator=(const RunGate &) = delete;
  FileGate *get() { return &gate_; }

 private:
  FileGate gate_;
  const char *image_;
};

// Reads the input into the outputs, after every file the run writes was
// declared to the gate; the engine ends here, so that what it writes at
// its end (adapted templates) goes through the gate too. Returns the exit
// code.
int RunDocument(ZorvBaseAPI *api, const Arguments &args, bool training, FileGate *gate) {
  // The outputs and the input are checked, and the first page read, before
  // any output is opened: a run that fails here leaves every file as it was.
  DocumentInput input;
  if (!api->OpenInput(args.image, &input)) {
    if (gate->refused()) {
      return 1;
    }
    fprintf(stderr, "Error during processing.\n");
    return 1;
  }
  if (args.outputbase != nullptr && !DeclareOutputs(api, args, training, input, gate)) {
    return 1;
  }
  if (!training && args.pagesegmode != kPsmOsdOnly && !FirstPageFitsPdf(*api, input)) {
    return 1;
  }
  // A streamed list's later names are known only as they come: its
  // outputs are written beside their files and moved into place at the
  // end, so that a name refused then leaves every file as it was.
  gate->SetStaging(input.streamed());
  if (!gate->Open()) {
    return 1;
  }
  int exit_code = 0;
  if (training) {
    // Training runs write their own files: no renderer.
    if (!api->ProcessPages(&input, nullptr, 0, nullptr)) {
      fprintf(stderr, "Error during processing.\n");
      exit_code = 1;
    }
  } else {
    exit_code = RecognizeToOutputs(api, args, &input);
  }
  api->End();
  if (gate->refused()) {
    gate->Discard();
    return 1;
  }
  if (!gate->Commit() || gate->failed()) {
    return 1;
  }
  return exit_code;
}

} // namespace

// The program's entry; the result is the exit code.
int main1(int argc, char **argv) {
  TakeClosedStandardDescriptors();
#ifdef __GLIBC__
  // Every page of a long run takes and frees much the same memory: a
  // little freed memory kept at the top of the heap spares handing it back
  // to the system and faulting it in again page after page.
  mallopt(M_TOP_PAD, 1 << 20);
#endif
  // Leptonica reports errors only, unless the user asks for its own level.
  setMsgSeverity(getenv("LEPT_MSG_SEVERITY") != nullptr ? 0 : 5);
  if (argc < 2) {
    PrintUsage(argv[0]);
    return 1;
  }
  Arguments args;
  int exit_code = 0;
  if (!ParseArgs(argc, argv, &args, &exit_code) || !CompleteArguments(argv[0], &args, &exit_code)) {
    return exit_code;
  }

  // The dictionary cache outlives the API object.
  Dict::GlobalDawgCache();
  // Every file the run reads is noted with the gate as it is read, and
  // every file it writes is asked for there; it outlives the API object.
  RunGate gate(args.image);
  ZorvBaseAPI api;
  api.SetOutputName(args.outputbase);
  const int init_failed = api.Init(args.datapath, args.lang, args.enginemode, &argv[args.arg_i],
                                   argc - args.arg_i, &args.vars_vec, &args.vars_values, false);
  SIMDDetect::Update();
  if (RunListing(&api, args, init_failed != 0, &exit_code)) {
    return exit_code;
  }
  if (!LoadedAnyLanguage(api)) {
    fprintf(stderr, "Error, the language list '%s' loads no language\n", args.lang);
    return 1;
  }
  if (!ApplyPageSettings(&api, args)) {
    return 1;
  }
  if (args.pagesegmode == kPsmAutoOnly) {
    GateNoteRead(args.image, std::string("the input file ") + args.image);
    gate.get()->Open();
    return ReportLayoutOrientation(&api, args.image);
  }
  if (!api.HasModels() && ReadsWithModels(api)) {
    fprintf(stderr,
            "Error, zorvedit_init_config_only starts the engine without models: it can analyse "
            "the layout (--psm 2) but not read text\n");
    return 1;
  }
  const bool training = IsTrainingRun(api);
  if (api.GetPageSegMode() == kPsmOsdOnly && api.zorvangel() != nullptr &&
      !api.AnyEngineNotLstmOnly()) {
    fprintf(stderr, "Error, OSD requires a model for the legacy engine\n");
    return 1;
  }
  if (!training && args.outputbase == nullptr) {
    return 0;
  }
  return RunDocument(&api, args, training, gate.get());
}

int main(int argc, char **argv) {
  int exit_code = 1;
  try {
    exit_code = main1(argc, argv);
  } catch (const std::exception &error) {
    fprintf(stderr, "exception: %s\n", error.what());
  } catch (...) {
    fprintf(stderr, "unknown exception\n");
  }
  // Listings and help texts that never reached standard output fail the run.
  if (exit_code == 0 && (fflush(stdout) != 0 || ferror(stdout))) {
    fprintf(stderr, "Error, could not write standard output: %s\n", strerror(errno));
    return 1;
  }
  return exit_code;
}
