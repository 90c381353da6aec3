#include "params.h"

#include <climits>
#include <locale>
#include <mutex>
#include <sstream>

#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Parameters that only the user may set: a language-data file must not pick
// a file that the engine creates or overwrites (the diagnostics file, the
// dictionary's ambiguous-words file, the engine's parameter listing).
bool ReservedForUser(const char *name) {
  return strcmp(name, "debug_file") == 0 || strcmp(name, "output_ambig_words_file") == 0 ||
         strcmp(name, "zorvedit_write_params_to_file") == 0;
}

// Numbers in parameter texts use the classic "C" conventions whatever the
// user's locale, so a file reads the same everywhere.
bool ReadInt(const char *text, int32_t *out) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  int32_t value = INT_MIN;
  stream >> value;
  // A failed read with nothing converted yields 0; an out-of-range one yields
  // the nearest limit, which is kept. INT_MIN marks "nothing read".
  if (stream.fail() && value == 0) {
    return false;
  }
  if (value == INT_MIN) {
    return false;
  }
  *out = value;
  return true;
}

bool ReadDouble(const char *text, double *out) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  double value = 0.0;
  stream >> value;
  // Out of range reads as the largest finite value of that sign, with the
  // failure bit set; only "nothing converted" leaves 0 behind a failure.
  if (stream.fail() && value == 0.0) {
    return false;
  }
  *out = value;
  return true;
}

// Guards the global string parameters. Constant-initialised, so it is
// ready for the parameters that static objects set before main.
std::mutex global_string_lock;

// Cuts a parameter line at its first space or tab into the name (the line
// itself, terminated there) and the value after the blanks; the line's end
// is cut off. False for a comment or an empty line.
bool SplitParamLine(char *line, char **value) {
  if (line[0] == '#' || line[0] == '\r' || line[0] == '\n') {
    return false;
  }
  size_t length = strlen(line);
  while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) {
    line[--length] = '\0';
  }
  char *rest = line;
  while (*rest != '\0' && *rest != ' ' && *rest != '\t') {
    ++rest;
  }
  if (*rest != '\0') {
    *rest++ = '\0';
    while (*rest == ' ' || *rest == '\t') {
      ++rest;
    }
  }
  *value = rest;
  return true;
}

// The next line of the rest of fp, whole however long, with its line feed;
// false when no byte is left. A line is read in pieces and joined, so a long
// value (a path, a list of words) is never cut into lines of its own.
bool ReadWholeLine(TFile *fp, std::string *line) {
  constexpr int kPieceSize = 4096;
  char piece[kPieceSize];
  line->clear();
  for (;;) {
    const uint64_t before = fp->Remaining();
    if (fp->FGets(piece, kPieceSize) == nullptr) {
      break;
    }
    // The bytes taken, counted from the position: a NUL inside the line
    // must not hide the rest of the piece.
    const size_t length = static_cast<size_t>(before - fp->Remaining());
    line->append(piece, length);
    if (piece[length - 1] == '\n') {
      break;
    }
  }
  return !line->empty();
}

} // namespace

void GlobalParamLock::Lock() {
  global_string_lock.lock();
}

void GlobalParamLock::Unlock() {
  global_string_lock.unlock();
}

ParamsVectors *GlobalParams() {
  static ParamsVectors global_params;
  return &global_params;
}

bool ParamUtils::OpenParamsFile(const char *file, TFile *fp) {
  if (!fp->Open(file, nullptr)) {
    tprintf("read_params_file: Can't open %s\n", file);
    return false;
  }
  return true;
}

bool ParamUtils::ReadParamsFile(const char *file, SetParamConstraint constraint,
                                ParamsVectors *member_params, ParamSource source) {
  TFile fp;
  if (!OpenParamsFile(file, &fp)) {
    return true;
  }
  return ReadParamsFromFp(constraint, &fp, member_params, source);
}

bool ParamUtils::ReadParamsFromFp(SetParamConstraint constraint, TFile *fp,
                                  ParamsVectors *member_params, ParamSource source) {
  std::string text;
  bool anyerr = false;
  while (ReadWholeLine(fp, &text)) {
    char *line = text.data();
    char *value;
    if (!SplitParamLine(line, &value)) {
      continue;
    }
    if (source == ParamSource::kLanguageData && ReservedForUser(line)) {
      tprintf("Warning: Parameter %s is not taken from language data\n", line);
      continue;
    }
    if (!SetParam(line, value, constraint, member_params)) {
      tprintf("Warning: Parameter not found: %s\n", line);
      anyerr = true;
    }
  }
  return anyerr;
}

std::vector<std::string> ParamUtils::ParamNamesFromFp(TFile *fp) {
  std::vector<std::string> names;
  std::string text;
  while (ReadWholeLine(fp, &text)) {
    char *value;
    if (SplitParamLine(text.data(), &value)) {
      names.emplace_back(text.c_str());
    }
  }
  return names;
}

bool ParamUtils::SetParam(const char *name, const char *value, SetParamConstraint constraint,
                          ParamsVectors *member_params) {
  static const ParamsVectors kNoMembers;
  const ParamsVectors *members = member_params != nullptr ? member_params : &kNoMembers;
  ParamsVectors *globals = GlobalParams();

  StringParam *sp = FindParam<StringParam>(name, globals->string_params, members->string_params);
  if (sp != nullptr && sp->constraint_ok(constraint)) {
    sp->set_value(value);
  }
  if (*value == '\0') {
    return sp != nullptr;
  }

  IntParam *ip = FindParam<IntParam>(name, globals->int_params, members->int_params);
  if (ip != nullptr && ip->constraint_ok(constraint)) {
    int32_t number;
    if (ReadInt(value, &number)) {
      ip->set_value(number);
    }
  }

  BoolParam *bp = FindParam<BoolParam>(name, globals->bool_params, members->bool_params);
  if (bp != nullptr && bp->constraint_ok(constraint)) {
    switch (value[0]) {
      case '1':
      case 'T':
      case 't':
      case 'Y':
      case 'y':
        bp->set_value(true);
        break;
      case '0':
      case 'F':
      case 'f':
      case 'N':
      case 'n':
        bp->set_value(false);
        break;
      default:
        break;
    }
  }

  DoubleParam *dp = FindParam<DoubleParam>(name, globals->double_params, members->double_params);
  if (dp != nullptr && dp->constraint_ok(constraint)) {
    double number;
    if (ReadDouble(value, &number)) {
      dp->set_value(number);
    }
  }

  return sp != nullptr || ip != nullptr || bp != nullptr || dp != nullptr;
}

namespace {

std::string DoubleAsText(double value) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}

} // namespace

bool ParamUtils::GetParamAsString(const char *name, const ParamsVectors *member_params,
                                  std::string *value) {
  static const ParamsVectors kNoMembers;
  const ParamsVectors *members = member_params != nullptr ? member_params : &kNoMembers;
  const ParamsVectors *globals = GlobalParams();

  if (StringParam *sp =
          FindParam<StringParam>(name, globals->string_params, members->string_params)) {
    *value = sp->value();
    return true;
  }
  if (IntParam *ip = FindParam<IntParam>(name, globals->int_params, members->int_params)) {
    *value = std::to_string(ip->value());
    return true;
  }
  if (BoolParam *bp = FindParam<BoolParam>(name, globals->bool_params, members->bool_params)) {
    *value = bp->value() ? "1" : "0";
    return true;
  }
  if (DoubleParam *dp =
          FindParam<DoubleParam>(name, globals->double_params, members->double_params)) {
    *value = DoubleAsText(dp->value());
    return true;
  }
  return false;
}

void ParamUtils::PrintParams(FILE *fp, const ParamsVectors *member_params) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  const ParamsVectors *registries[] = {GlobalParams(), member_params};
  for (const ParamsVectors *vec : registries) {
    if (vec == nullptr) {
      continue;
    }
    for (const IntParam *param : vec->int_params) {
      stream << param->name_str() << '\t' << param->value() << '\t' << param->info_str() << '\n';
    }
    for (const BoolParam *param : vec->bool_params) {
      stream << param->name_str() << '\t' << (param->value() ? '1' : '0') << '\t'
             << param->info_str() << '\n';
    }
    for (const StringParam *param : vec->string_params) {
      stream << param->name_str() << '\t' << param->value() << '\t' << param->info_str() << '\n';
    }
    for (const DoubleParam *param : vec->double_params) {
      stream << param->name_str() << '\t' << param->value() << '\t' << param->info_str() << '\n';
    }
  }
  fprintf(fp, "%s", stream.str().c_str());
}

void ParamUtils::ResetToDefaults(ParamsVectors *member_params) {
  ParamsVectors *registries[] = {GlobalParams(), member_params};
  for (ParamsVectors *vec : registries) {
    if (vec == nullptr) {
      continue;
    }
    for (IntParam *param : vec->int_params) {
      param->ResetToDefault();
    }
    for (BoolParam *param : vec->bool_params) {
      param->ResetToDefault();
    }
    for (StringParam *param : vec->string_params) {
      param->ResetToDefault();
    }
    for (DoubleParam *param : vec->double_params) {
      param->ResetToDefault();
    }
  }
}

} // namespace zorvangel
