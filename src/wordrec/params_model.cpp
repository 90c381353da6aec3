// The path-cost weights: their text form, the cost they give a path, and
// copying and comparing them between languages.
#include "params_model.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>

#include "file_gate.h"
#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

// Turns a path's feature values into a cost through a weighted sum, and moves the weights to and
// from a text of one name and value per line. Each recognition pass has its own weight vector;
// loading, saving and costing work on the selected pass, while copying, comparing and printing
// cover both. A pass is either fully loaded or empty, and must be loaded before a cost is asked
// for. The names below are both the keys of the text and the index into the vectors, so their
// order must match the enum, and a changed spelling makes existing texts fail to load.
const char *const kParamsTrainingFeatureTypeName[PTRAIN_NUM_FEATURE_TYPES] = {
    "PTRAIN_DIGITS_SHORT",
    "PTRAIN_DIGITS_MED",
    "PTRAIN_DIGITS_LONG",
    "PTRAIN_NUM_SHORT",
    "PTRAIN_NUM_MED",
    "PTRAIN_NUM_LONG",
    "PTRAIN_DOC_SHORT",
    "PTRAIN_DOC_MED",
    "PTRAIN_DOC_LONG",
    "PTRAIN_DICT_SHORT",
    "PTRAIN_DICT_MED",
    "PTRAIN_DICT_LONG",
    "PTRAIN_FREQ_SHORT",
    "PTRAIN_FREQ_MED",
    "PTRAIN_FREQ_LONG",
    "PTRAIN_SHAPE_COST_PER_CHAR",
    "PTRAIN_NGRAM_COST_PER_CHAR",
    "PTRAIN_NUM_BAD_PUNC",
    "PTRAIN_NUM_BAD_CASE",
    "PTRAIN_XHEIGHT_CONSISTENCY",
    "PTRAIN_NUM_BAD_CHAR_TYPE",
    "PTRAIN_NUM_BAD_SPACING",
    "PTRAIN_NUM_BAD_FONT",
    "PTRAIN_RATING_PER_CHAR",
};

int ParamsTrainingFeatureByName(const char *name) {
  if (name == nullptr) {
    return -1;
  }
  for (int i = 0; i < PTRAIN_NUM_FEATURE_TYPES; ++i) {
    if (strcmp(name, kParamsTrainingFeatureTypeName[i]) == 0) {
      return i;
    }
  }
  return -1;
}

namespace {

// The text of the weights files is the same in every locale.
bool ReadWeight(const char *text, float *value) {
  // A locale with a decimal comma would stop at the point and read "0.5" as 0. Text after the
  // number is ignored, and on failure *value is left untouched.
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  float read = 0.0f;
  stream >> read;
  if (stream.fail()) {
    return false;
  }
  *value = read;
  return true;
}

// Spelled out rather than left to isspace, whose answer depends on the C locale and which must not
// be given a negative char.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool ParamsModel::LoadFromFp(const char *lang, TFile *fp) {
  const int kMaxLineSize = 100;
  char line[kMaxLineSize];
  std::vector<bool> present(PTRAIN_NUM_FEATURE_TYPES, false);
  lang_ = lang;
  std::vector<float> &weights = weights_vec_[pass_];
  // Whatever the pass held before is dropped here, even if this load then fails.
  weights.assign(PTRAIN_NUM_FEATURE_TYPES, 0.0f);

  while (fp->FGets(line, kMaxLineSize) != nullptr) {
    if (line[0] == '#') {
      continue;
    }
    char *key_end = line;
    while (*key_end != '\0' && !IsBlank(*key_end)) {
      ++key_end;
    }
    // A newline counts as a blank, so this catches only a line with no blank at all. A bare name
    // or an empty line ending in a newline passes, then fails in ReadWeight on the empty rest and
    // is skipped without a message.
    if (*key_end == '\0') {
      tprintf("ParamsModel::Incomplete line %s\n", line);
      continue;
    }
    float value;
    if (!ReadWeight(key_end + 1, &value)) {
      continue;
    }
    *key_end = '\0';
    // The line was cut at the blank only after the value was read, so that it now holds the name
    // alone for the lookup and the message.
    int index = ParamsTrainingFeatureByName(line);
    if (index < 0) {
      tprintf("ParamsModel::Unknown parameter %s\n", line);
      continue;
    }
    // A name given twice keeps its last value. Unknown names do not make the load fail; only
    // missing ones do.
    present[index] = true;
    weights[index] = value;
  }
  bool complete = true;
  for (int i = 0; i < PTRAIN_NUM_FEATURE_TYPES; ++i) {
    if (!present[i]) {
      tprintf("Missing field %s.\n", kParamsTrainingFeatureTypeName[i]);
      complete = false;
    }
  }
  // Clearing the vector is what makes Initialized false and SaveToFile refuse the pass, so
  // zero-filled gaps are never used as weights.
  if (!complete) {
    lang_ = "";
    weights.clear();
  }
  return complete;
}

bool ParamsModel::SaveToFile(const char *full_name) const {
  const std::vector<float> &weights = weights_vec_[pass_];
  // Also keeps the loop below from indexing past a short or empty vector.
  if (weights.size() != static_cast<size_t>(PTRAIN_NUM_FEATURE_TYPES)) {
    tprintf("Refusing to save ParamsModel that has not been initialized.\n");
    return false;
  }
  FILE *fp = GateOpen(full_name, "wb", "the parameters model");
  if (fp == nullptr) {
    tprintf("Could not open %s for writing.\n", full_name);
    return false;
  }
  bool all_good = true;
  for (int i = 0; i < PTRAIN_NUM_FEATURE_TYPES; ++i) {
    // "%s %f\n" in the classic locale.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    // Six decimals are kept: -3.25 is written as -3.250000, and 0.0000004 becomes 0.000000. That
    // loss is far below the tolerance of Equivalent.
    stream << kParamsTrainingFeatureTypeName[i] << ' ' << std::fixed << std::setprecision(6)
           << weights[i] << '\n';
    const std::string text = stream.str();
    if (fwrite(text.data(), 1, text.size(), fp) != text.size()) {
      all_good = false;
    }
  }
  // Buffered text may reach the disk only at the close, so a full disk can first show here. A
  // failed save can leave a partial file behind.
  if (fclose(fp) != 0) {
    all_good = false;
  }
  return all_good;
}

// The features array must hold PTRAIN_NUM_FEATURE_TYPES values in enum order.
float ParamsModel::ComputeCost(const float features[]) const {
  const std::vector<float> &weights = weights_vec_[pass_];
  float unnorm_score = 0.0f;
  for (int f = 0; f < PTRAIN_NUM_FEATURE_TYPES; ++f) {
    unnorm_score += weights[f] * features[f];
  }
  // The sign is turned, so a higher score means a lower cost. A sum of -250 costs 2.5; a sum of 40
  // gives -0.4, raised to 0.001; a sum of -20000 gives 200, cut to 100.
  float cost = -unnorm_score / 100.0f;
  const float kMinCost = 0.001f;
  const float kMaxCost = 100.0f;
  if (cost < kMinCost) {
    cost = kMinCost;
  } else if (cost > kMaxCost) {
    cost = kMaxCost;
  }
  return cost;
}

void ParamsModel::Copy(const ParamsModel &other_model) {
  for (int p = 0; p < PTRAIN_NUM_PASSES; ++p) {
    weights_vec_[p] = other_model.weights_vec_[p];
  }
}

bool ParamsModel::Equivalent(const ParamsModel &that) const {
  const float kEpsilon = 0.0001f;
  for (int p = 0; p < PTRAIN_NUM_PASSES; ++p) {
    // Equal sizes keep the index below valid for both vectors. Two unloaded passes count as equal;
    // the language and the selected pass are not compared.
    if (weights_vec_[p].size() != that.weights_vec_[p].size()) {
      return false;
    }
    for (size_t i = 0; i < weights_vec_[p].size(); ++i) {
      // Closeness does not carry over: 0 matches 0.00008 and that matches 0.00016, yet 0 and
      // 0.00016 differ.
      if (weights_vec_[p][i] != that.weights_vec_[p][i] &&
          std::fabs(weights_vec_[p][i] - that.weights_vec_[p][i]) > kEpsilon) {
        return false;
      }
    }
  }
  return true;
}

void ParamsModel::Print() {
  for (int p = 0; p < PTRAIN_NUM_PASSES; ++p) {
    tprintf("ParamsModel for pass %d lang %s\n", p, lang_.c_str());
    // An unloaded pass prints its heading alone.
    for (size_t i = 0; i < weights_vec_[p].size(); ++i) {
      tprintf("%s = %g\n", kParamsTrainingFeatureTypeName[i], weights_vec_[p][i]);
    }
  }
}

} // namespace zorvangel
