// A tiny but valid language-data file built with the project's own writers:
// a character set of a few letters (keeping the three special entries), a
// recoder, a network of an input and a softmax layer with hand-set weights
// that turns one ink row per column into one output code, and optional
// LSTM dictionaries made with Trie.
#ifndef ZORVANGEL_TESTS_LSTM_TINY_LANGUAGE_H_
#define ZORVANGEL_TESTS_LSTM_TINY_LANGUAGE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "choices.h"
#include "dawg.h"
#include "fullyconnected.h"
#include "input.h"
#include "lstmrecognizer.h"
#include "reconfig.h"
#include "networkio.h"
#include "serialis.h"
#include "series.h"
#include "trie.h"
#include "unicharset.h"
#include "zorvdatamanager.h"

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

// Input of the given height, its columns as feature vectors, and a softmax over num_outputs codes: ink at
// row r of a column (input value 1, background -1 after preparation)
// raises output row_codes[r]; a blank column gives the null code.
inline Network *TinyNetwork(int height, int num_outputs, const std::vector<int> &row_codes,
                            int null_code) {
  auto *series = new Series("tiny");
  StaticShape shape;
  shape.SetShape(1, height, 0, 1);
  series->AddToStack(new Input("input", shape));
  // Every row of a column becomes one feature of its timestep.
  series->AddToStack(new Reconfig("columns", 1, 1, height));
  auto *softmax = new FullyConnected("softmax", height, num_outputs, NT_SOFTMAX);
  series->AddToStack(softmax);
  TRand randomizer;
  randomizer.set_seed(7);
  // Weight set-up lists the layers; the tests do not need the listing.
  ::testing::internal::CaptureStderr();
  series->InitWeights(0.1f, &randomizer);
  ::testing::internal::GetCapturedStderr();
  GENERIC_2D_ARRAY<float> &weights = softmax->matrix().float_weights();
  for (int o = 0; o < num_outputs; ++o) {
    for (int i = 0; i <= height; ++i) {
      weights[o][i] = 0.0f;
    }
  }
  // Each row's code rises with ink there; the null rises with background.
  for (int r = 0; r < height && r < static_cast<int>(row_codes.size()); ++r) {
    if (row_codes[r] >= 0) {
      weights[row_codes[r]][r] = 8.0f;
      weights[row_codes[r]][height] = 8.0f;
    }
  }
  for (int i = 0; i < height; ++i) {
    weights[null_code][i] = -2.0f;
  }
  return series;
}

// A recogniser holding the tiny model with a pass-through recoder.
inline std::unique_ptr<LSTMRecognizer> TinyRecognizer(int height = 8) {
  auto recognizer = std::make_unique<LSTMRecognizer>();
  recognizer->CharacterSet() = TinyCharset();
  const UNICHARSET &set = recognizer->CharacterSet();
  recognizer->MutableRecoder()->SetupPassThrough(set);
  // Row r carries letter r (and row 0 the space is never inked).
  std::vector<int> row_codes(height, -1);
  for (size_t i = 0; i < TinyLetters().size() && static_cast<int>(i) < height; ++i) {
    row_codes[i] = TinyId(set, TinyLetters()[i].c_str());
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
inline std::vector<char> WordDawgBytes(const std::vector<std::string> &words,
                                       const UNICHARSET &set, const std::string &lang) {
  Trie trie(DAWG_KIND_WORD, lang, PERM_SYSTEM_DICT, set.size(), 0);
  trie.add_word_list(words, set, RRP_DO_NO_REVERSE);
  std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
  std::vector<char> bytes;
  TFile fp;
  fp.OpenWrite(&bytes);
  dawg->write_squished_dawg(&fp);
  return bytes;
}

using TinyParts = std::vector<std::pair<ZorvdataType, std::vector<char>>>;

// A language-data container, loaded from memory under the given name.
inline void TinyContainer(ZorvdataManager *mgr, const std::string &name, const TinyParts &parts) {
  ZorvdataManager builder;
  builder.OverwriteEntry(ZORV_VERSION, "tiny", 4);
  for (const auto &part : parts) {
    builder.OverwriteEntry(part.first, part.second.data(), static_cast<int>(part.second.size()));
  }
  std::vector<char> image;
  builder.Serialize(&image);
  mgr->LoadMemBuffer(name.c_str(), image.data(), static_cast<int>(image.size()));
}

// Network outputs of one row of probabilities per timestep.
inline NetworkIO MakeOutputs(const std::vector<std::vector<float>> &rows) {
  NetworkIO outputs;
  outputs.Resize2d(false, static_cast<int>(rows.size()),
                   rows.empty() ? 1 : static_cast<int>(rows[0].size()));
  for (size_t t = 0; t < rows.size(); ++t) {
    for (size_t k = 0; k < rows[t].size(); ++k) {
      outputs.f(static_cast<int>(t))[k] = rows[t][k];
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

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_LSTM_TINY_LANGUAGE_H_
