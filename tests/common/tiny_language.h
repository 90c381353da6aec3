// A tiny but valid language-data file built with the project's own writers:
// a character set of a few letters (keeping the three special entries), a
// recoder, a network of an input and a softmax layer with hand-set weights
// that turns one ink row per column into one output code, and optional
// LSTM dictionaries made with Trie. Writers put whole containers into a
// folder for the loading, API and program tests.
#ifndef ZORVANGEL_TESTS_COMMON_TINY_LANGUAGE_H_
#define ZORVANGEL_TESTS_COMMON_TINY_LANGUAGE_H_

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../dict/dict_fixtures.h"
#include "choices.h"
#include "dawg.h"
#include "fullyconnected.h"
#include "image.h"
#include "input.h"
#include "lstmrecognizer.h"
#include "networkio.h"
#include "quiet_stderr.h"
#include "reconfig.h"
#include "serialis.h"
#include "series.h"
#include "trie.h"
#include "unicharset.h"
#include "zorvdatamanager.h"

#include <allheaders.h>

namespace zorvangel {

// The letters of the tiny language after the three special entries.
inline const std::vector<std::string> &TinyLetters() {
  static const std::vector<std::string> letters = {"a", "b", "c", "o", "e"};
  return letters;
}

inline UNICHARSET TinyCharset(const std::vector<std::string> &letters = TinyLetters()) {
  UNICHARSET set;
  for (const std::string &letter : letters) {
    set.unichar_insert(letter.c_str());
    UNICHAR_ID id = set.unichar_to_id(letter.c_str());
    set.set_isalpha(id, true);
    set.set_islower(id, true);
  }
  for (int id = 0; id < set.size(); ++id) {
    set.set_normed(id, set.id_to_unichar(id));
    set.set_normed_ids(id);
  }
  return set;
}

inline UNICHAR_ID TinyId(const UNICHARSET &set, const char *text) {
  return set.unichar_to_id(text);
}

// Input of the given height, its columns as feature vectors, and a softmax
// over num_outputs codes. Prepared input is about -1 for ink and +1 for
// paper: ink at row r of a column gives output row_codes[r] (score 16
// against the null's 12), a blank column gives the null (16 against 0).
inline Network *TinyNetwork(int height, int num_outputs, const std::vector<int> &row_codes,
                            int null_code) {
  auto *series = new Series("tiny");
  StaticShape shape;
  shape.Assign(1, height, 0, 1);
  series->AddToStack(new Input("input", shape));
  // Every row of a column becomes one feature of its timestep.
  series->AddToStack(new Reconfig("columns", 1, 1, height));
  auto *softmax = new FullyConnected("softmax", height, num_outputs, NT_SOFTMAX);
  series->AddToStack(softmax);
  TRand randomizer;
  randomizer.set_seed(7);
  // Weight set-up lists the layers; the tests do not need the listing.
  {
    QuietStderr quiet;
    series->InitWeights(0.1f, &randomizer);
  }
  GENERIC_2D_ARRAY<float> &weights = softmax->matrix().float_weights();
  for (int o = 0; o < num_outputs; ++o) {
    for (int i = 0; i <= height; ++i) {
      weights[o][i] = 0.0f;
    }
  }
  // Each row's code rises with ink there; the null rises with background.
  for (int r = 0; r < height && r < static_cast<int>(row_codes.size()); ++r) {
    if (row_codes[r] >= 0) {
      weights[row_codes[r]][r] = -8.0f;
      weights[row_codes[r]][height] = 8.0f;
    }
  }
  for (int i = 0; i < height; ++i) {
    weights[null_code][i] = 2.0f;
  }
  return series;
}

// A recogniser holding the tiny model with a pass-through recoder.
inline std::unique_ptr<LSTMRecognizer> TinyRecognizer(int height = 8) {
  auto recognizer = std::make_unique<LSTMRecognizer>();
  recognizer->CharacterSet() = TinyCharset();
  const UNICHARSET &set = recognizer->CharacterSet();
  recognizer->MutableRecoder()->SetupPassThrough(set);
  // Row r carries letter r, the row after the letters the space.
  std::vector<int> row_codes(height, -1);
  const int letters = static_cast<int>(TinyLetters().size());
  for (int i = 0; i < letters && i < height; ++i) {
    row_codes[i] = TinyId(set, TinyLetters()[i].c_str());
  }
  if (letters < height) {
    row_codes[letters] = UNICHARSET::UNICHAR_SPACE;
  }
  const int null_code = UNICHARSET::UNICHAR_BROKEN;
  recognizer->SetNetwork(TinyNetwork(height, set.size(), row_codes, null_code));
  recognizer->SetModelFields(kRecodeFlag, 11, 42, null_code, 0.5f, -1.25f, 3.0f);
  recognizer->SetModelText("tiny model");
  return recognizer;
}

inline std::vector<char> ModelBytes(const LSTMRecognizer &recognizer,
                                    const ZorvdataManager *mgr = nullptr) {
  std::vector<char> bytes;
  TFile fp;
  fp.OpenWrite(&bytes);
  if (!recognizer.Serialize(mgr, &fp)) {
    bytes.clear();
  }
  return bytes;
}

inline std::vector<char> CharsetBytes(const UNICHARSET &set) {
  std::string text;
  set.save_to_string(text);
  return std::vector<char>(text.begin(), text.end());
}

inline std::vector<char> RecoderBytes(const UnicharCompress &recoder) {
  std::vector<char> bytes;
  TFile fp;
  fp.OpenWrite(&bytes);
  recoder.Serialize(&fp);
  return bytes;
}

// The stored automaton of the words.
inline std::vector<char> WordDawgBytes(const std::vector<std::string> &words, const UNICHARSET &set,
                                       const std::string &lang) {
  return DawgBytes(*PackWords(words, set, DAWG_KIND_WORD, PERM_SYSTEM_DICT, lang));
}

using TinyParts = std::vector<std::pair<ZorvdataType, std::vector<char>>>;

// A language-data container, loaded from memory under the given name.
inline void TinyContainer(ZorvdataManager *mgr, const std::string &name, const TinyParts &parts) {
  MakeContainer(mgr, name, parts);
}

// The row of the tiny line image that carries a character ("" for space).
inline int TinyRow(const std::string &text) {
  if (text == " ") {
    return static_cast<int>(TinyLetters().size());
  }
  for (size_t i = 0; i < TinyLetters().size(); ++i) {
    if (TinyLetters()[i] == text) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// An 8-bit line image of the given height for the text: every character is
// two columns inked at its row, followed by two blank columns. Inverted
// draws light ink on a dark ground.
inline Image TinyLineImage(const std::string &text, int height = 8, bool inverted = false) {
  const int width = static_cast<int>(text.size()) * 4 + 2;
  Image pix(pixCreate(width, height, 8));
  const int paper = inverted ? 0 : 255;
  const int ink = inverted ? 255 : 0;
  pixSetAllArbitrary(pix, paper);
  for (size_t i = 0; i < text.size(); ++i) {
    int row = TinyRow(text.substr(i, 1));
    for (int dx = 0; dx < 2; ++dx) {
      pixSetPixel(pix, 2 + static_cast<int>(i) * 4 + dx, row, ink);
    }
  }
  return pix;
}

// Network outputs of one row of probabilities per timestep.
inline NetworkIO MakeOutputs(const std::vector<std::vector<float>> &rows) {
  NetworkIO outputs;
  outputs.Resize2d(false, static_cast<int>(rows.size()),
                   rows.empty() ? 1 : static_cast<int>(rows[0].size()));
  for (size_t t = 0; t < rows.size(); ++t) {
    for (size_t k = 0; k < rows[t].size(); ++k) {
      outputs.float_row(static_cast<int>(t))[k] = rows[t][k];
    }
  }
  return outputs;
}

// A row of num_outputs probabilities: code gets p, the null the rest, a
// small floor everywhere else.
inline std::vector<float> PeakRow(int num_outputs, int null_code,
                                  const std::vector<std::pair<int, float>> &peaks) {
  const float floor = 1e-4f;
  std::vector<float> row(num_outputs, floor);
  float used = floor * num_outputs;
  for (const auto &peak : peaks) {
    row[peak.first] = peak.second;
    used += peak.second - floor;
  }
  row[null_code] += 1.0f - used;
  return row;
}

// What a container written by WriteTinyLanguage holds besides the version.
struct TinyLanguageOptions {
  // The "lstm" component: the tiny model with its character set inside.
  bool lstm = true;
  // A "unicharset" component: the tiny set, or entries_in_charset entries
  // when that is above 0 (more than 32767 makes the set oversized).
  bool charset = false;
  int entries_in_charset = 0;
  // A "config" component when not empty: parameter lines.
  std::string config;
  // A "params-model" component when not empty.
  std::string params_model;
  // An "lstm-word-dawg" of these words when not empty.
  std::vector<std::string> words;
};

// A character set of the three special entries and more made-up ones, up to
// entries in all.
inline UNICHARSET SizedCharset(int entries) {
  UNICHARSET set;
  for (int i = set.size(); i < entries; ++i) {
    set.unichar_insert(("u" + std::to_string(i)).c_str());
  }
  return set;
}

inline std::vector<char> TextBytes(const std::string &text) {
  return std::vector<char>(text.begin(), text.end());
}

// The container's parts as the options say.
inline TinyParts TinyLanguageParts(const std::string &lang, const TinyLanguageOptions &options) {
  TinyParts parts;
  if (options.lstm) {
    parts.emplace_back(ZORV_LSTM, ModelBytes(*TinyRecognizer()));
  }
  if (options.charset) {
    parts.emplace_back(ZORV_UNICHARSET, CharsetBytes(options.entries_in_charset > 0
                                                         ? SizedCharset(options.entries_in_charset)
                                                         : TinyCharset()));
  }
  if (!options.config.empty()) {
    parts.emplace_back(ZORV_CONFIG, TextBytes(options.config));
  }
  if (!options.params_model.empty()) {
    parts.emplace_back(ZORV_PARAMS_MODEL, TextBytes(options.params_model));
  }
  if (!options.words.empty()) {
    parts.emplace_back(ZORV_LSTM_WORD_DAWG, WordDawgBytes(options.words, TinyCharset(), lang));
  }
  return parts;
}

// Writes dir/lang.traineddata (dir ends in '/'; lang may hold a sub-folder
// that exists) and returns its path; an empty path when it cannot be
// written.
inline std::string WriteTinyLanguage(const std::string &dir, const std::string &lang,
                                     const TinyLanguageOptions &options = {}) {
  ZorvdataManager builder;
  builder.OverwriteEntry(ZORV_VERSION, "test", 4);
  for (const auto &part : TinyLanguageParts(lang, options)) {
    builder.OverwriteEntry(part.first, part.second.data(), static_cast<int>(part.second.size()));
  }
  std::vector<char> image;
  builder.Serialize(&image);
  const std::string path = dir + lang + ".traineddata";
  FILE *fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) {
    return std::string();
  }
  const bool written = fwrite(image.data(), 1, image.size(), fp) == image.size();
  fclose(fp);
  return written ? path : std::string();
}

// The container kinds the loading tests need.
inline std::string WritePlainTinyLanguage(const std::string &dir, const std::string &lang) {
  return WriteTinyLanguage(dir, lang);
}

inline std::string WriteTinyLanguageWithConfig(const std::string &dir, const std::string &lang,
                                               const std::string &config) {
  TinyLanguageOptions options;
  options.config = config;
  return WriteTinyLanguage(dir, lang, options);
}

// A character set only: the legacy engine's, without its templates.
inline std::string WriteTinyLanguageWithoutLstm(const std::string &dir, const std::string &lang) {
  TinyLanguageOptions options;
  options.lstm = false;
  options.charset = true;
  return WriteTinyLanguage(dir, lang, options);
}

inline std::string WriteTinyLanguageWithBadParamsModel(const std::string &dir,
                                                       const std::string &lang) {
  TinyLanguageOptions options;
  options.params_model = "no_such_feature 1.5\n";
  return WriteTinyLanguage(dir, lang, options);
}

// A legacy character set of 32768 entries, one more than the classifier
// takes.
inline std::string WriteTinyLanguageWithOversizedCharset(const std::string &dir,
                                                         const std::string &lang) {
  TinyLanguageOptions options;
  options.lstm = false;
  options.charset = true;
  options.entries_in_charset = 32768;
  return WriteTinyLanguage(dir, lang, options);
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_TINY_LANGUAGE_H_
