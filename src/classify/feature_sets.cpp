#include "feature_sets.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

#include "scanutils.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

constexpr int kTokenSize = 256;

// The next token, when it is shorter than the buffer.
bool ReadToken(FILE *file, char (&token)[kTokenSize]) {
  return tfscanf(file, "%255s", token) == 1 && strlen(token) < kTokenSize - 1;
}

// Skips digits; returns how many there were.
int SkipDigits(const char **p) {
  int count = 0;
  while (isdigit(static_cast<unsigned char>(**p))) {
    ++*p;
    ++count;
  }
  return count;
}

// A sign, digits with an optional fraction (at least one digit in all), and
// an optional exponent with digits.
bool IsFloatText(const char *p) {
  if (*p == '-' || *p == '+') {
    ++p;
  }
  int digits = SkipDigits(&p);
  if (*p == '.') {
    ++p;
    digits += SkipDigits(&p);
  }
  if (digits == 0) {
    return false;
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '-' || *p == '+') {
      ++p;
    }
    if (SkipDigits(&p) == 0) {
      return false;
    }
  }
  return *p == '\0';
}

// A linear parameter may lie this many ranges beyond its declared range:
// the extractors do not keep to it (character-normalised coordinates, box
// tops and widths run past it in ordinary training), but all they can write
// (int16 coordinates scaled at most 51.2 times, an int32 outline length over
// 2560) lies within it, and values so bounded keep squared distances and sums
// of samples far inside float's range.
constexpr double kLinearSlack = 1048576.0;

// The bounds a value of the parameter is read within. A circular parameter
// keeps to its range, ends included: the extractors write directions in it,
// and the circular distance and mean know nothing of values beyond it.
void AcceptedRange(const PARAM_DESC &desc, double *low, double *high) {
  *low = desc.Min;
  *high = desc.Max;
  if (!desc.Circular) {
    const double range = *high - *low;
    *low -= kLinearSlack * range;
    *high += kLinearSlack * range;
  }
}

// The line (from 1) of the stream's position, found by reading the stream
// again from its start; 0 when it cannot be sought. The position is kept.
int LineOfPosition(FILE *file) {
  const long position = ftell(file);
  if (position < 0 || fseek(file, 0, SEEK_SET) != 0) {
    return 0;
  }
  int line = 1;
  for (long i = 0; i < position; ++i) {
    const int c = getc(file);
    if (c == EOF) {
      break;
    }
    if (c == '\n') {
      ++line;
    }
  }
  fseek(file, position, SEEK_SET);
  return line;
}

// Refuses (false, after a message naming the line and the source when
// known) a value just read that lies outside its parameter's bounds.
bool ValueInFeatureSpace(FILE *file, const char *source_name, const FEATURE_DESC_STRUCT *desc,
                         int param, float value) {
  double low;
  double high;
  AcceptedRange(desc->ParamDesc[param], &low, &high);
  if (value >= low && value <= high) {
    return true;
  }
  std::string where;
  const int line = LineOfPosition(file);
  if (line > 0) {
    where = " at line " + std::to_string(line);
    if (source_name != nullptr) {
      where += std::string(" of ") + source_name;
    }
  } else if (source_name != nullptr) {
    where = std::string(" in ") + source_name;
  }
  tprintf("Feature value %g of parameter %d of \"%s\" is outside %.10g..%.10g%s%s\n",
          static_cast<double>(value), param, desc->ShortName, low, high,
          desc->ParamDesc[param].Circular ? " (circular)" : "", where.c_str());
  return false;
}

} // namespace

bool ReadTextInt(FILE *file, int *value) {
  char token[kTokenSize];
  if (!ReadToken(file, token)) {
    return false;
  }
  const char *end;
  long number = ParseDecimal(token, &end);
  if (end == token || *end != '\0' || number < INT_MIN || number > INT_MAX) {
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

bool ReadTextFloat(FILE *file, float *value) {
  char token[kTokenSize];
  if (!ReadToken(file, token) || !IsFloatText(token)) {
    return false;
  }
  // The checked token goes through the locale-free scanner.
  FILE *number = fmemopen(token, strlen(token), "r");
  if (number == nullptr) {
    return false;
  }
  float parsed = 0.0f;
  bool ok = tfscanf(number, "%f", &parsed) == 1;
  fclose(number);
  // A number beyond float range would come back as infinity, which the
  // writer cannot store as a number.
  if (!ok || !std::isfinite(parsed)) {
    return false;
  }
  *value = parsed;
  return true;
}

bool AddFeature(FEATURE_SET_STRUCT *feature_set, FEATURE_STRUCT *feature) {
  if (feature_set->NumFeatures >= feature_set->MaxNumFeatures) {
    delete feature;
    return false;
  }
  feature_set->Features.push_back(feature);
  ++feature_set->NumFeatures;
  return true;
}

void WriteFeatureSet(const FEATURE_SET_STRUCT *feature_set, std::string &str) {
  if (feature_set == nullptr) {
    return;
  }
  // Eight significant digits in the shorter of fixed and exponent form, the
  // same in every locale.
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(8);
  text << feature_set->NumFeatures << "\n";
  for (int f = 0; f < feature_set->NumFeatures; ++f) {
    for (float value : feature_set->Features[f]->Params) {
      text << " " << static_cast<double>(value);
    }
    text << "\n";
  }
  str += text.str();
}

FEATURE_SET_STRUCT *ReadFeatureSet(FILE *file, const FEATURE_DESC_STRUCT *feature_desc,
                                   const char *source_name) {
  int num_features;
  if (!ReadTextInt(file, &num_features) || num_features < 0 || num_features > kMaxFeaturesPerSet) {
    tprintf("Bad feature count in a feature set\n");
    return nullptr;
  }
  auto *feature_set = new FEATURE_SET_STRUCT(num_features);
  for (int f = 0; f < num_features; ++f) {
    auto *feature = new FEATURE_STRUCT(feature_desc);
    for (int p = 0; p < feature_desc->NumParams; ++p) {
      float &param = feature->Params[p];
      if (!ReadTextFloat(file, &param)) {
        tprintf("Missing parameter of feature %d in a feature set\n", f);
        delete feature;
        delete feature_set;
        return nullptr;
      }
      if (!ValueInFeatureSpace(file, source_name, feature_desc, p, param)) {
        delete feature;
        delete feature_set;
        return nullptr;
      }
    }
    AddFeature(feature_set, feature);
  }
  return feature_set;
}

} // namespace zorvangel
