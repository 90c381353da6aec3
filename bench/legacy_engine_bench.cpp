// Time to read one rendered page with the legacy engine (--oem 0) and with
// the line recogniser (--oem 1), through the API, language data loaded once.
// The legacy data is the trainer's own; the line recogniser is the tests'
// tiny model, so its time is that of layout plus a minimal network and the
// ratio is an upper bound of the legacy engine's cost against it. Run by
// hand; the page is a paragraph of DejaVu Sans at 28 pixels. A dense page
// read as one raw line (one word of thousands of pieces, split and joined
// again) against the same page read as a block shows that setting up a
// word's boxes does not grow with the word.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>
#include <benchmark/benchmark.h>

#include "baseapi.h"
#include "legacy_trainer.h"
#include "page_drawer.h"
#include "pagemodes.h"
#include "scoped_temp_dir.h"
#include "tiny_language.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

// The language file, written once: the trainer's legacy data with the tiny
// line recogniser beside it, so that both engine modes load the same file.
const std::string &DataDir() {
  static ScopedTempDir dir("legacy_bench");
  static const bool written = [] {
    std::vector<char> data;
    TrainerReport report;
    if (!TrainLegacyData(DefaultTrainerSettings(), &data, &report)) {
      return false;
    }
    ZorvdataManager manager;
    if (!manager.LoadMemBuffer("bench", data.data(), static_cast<int>(data.size()))) {
      return false;
    }
    const std::vector<char> model = ModelBytes(*TinyRecognizer());
    manager.OverwriteEntry(ZORV_LSTM, model.data(), static_cast<int>(model.size()));
    return manager.SaveFile(dir.Path("bench.traineddata").c_str(), nullptr);
  }();
  static const std::string path = written ? dir.str() : std::string();
  return path;
}

Pix *Page() {
  static Image page = DrawTextPage(
      LinesInFont(
          {"The morning train left the old station", "at seven and reached the coast before",
           "noon, where the fishing boats were", "coming back with their nets full."},
          std::string(kDejaVuFolder) + "DejaVuSans.ttf", 28),
      30);
  return page;
}

// Forty lines of DejaVu Sans at 14 pixels.
Pix *DensePage() {
  static Image page = DrawTextPage(
      LinesInFont(
          std::vector<std::string>(40, "the coast before noon, where 12 fishing boats were back"),
          std::string(kDejaVuFolder) + "DejaVuSans.ttf", 14),
      30);
  return page;
}

void ReadPage(benchmark::State &state, OcrEngineMode mode, PageSegMode psm = kPsmAuto,
              Pix *(*page)() = &Page) {
  if (DataDir().empty()) {
    state.SkipWithError("the language data could not be made");
    return;
  }
  ZorvBaseAPI api;
  if (api.Init(DataDir().c_str(), "bench", mode) != 0) {
    state.SkipWithError("the language data did not load");
    return;
  }
  api.SetPageSegMode(psm);
  for (auto _ : state) {
    // A fresh adaptive classifier each time, so every read does the same work.
    api.ClearAdaptiveClassifier();
    api.SetImage(page());
    if (api.Recognize(nullptr) != 0) {
      state.SkipWithError("recognition failed");
      return;
    }
  }
}

void LegacyEngine(benchmark::State &state) {
  ReadPage(state, kOemLegacyOnly);
}
void LineRecogniser(benchmark::State &state) {
  ReadPage(state, kOemLstmOnly);
}

void DensePageAsBlock(benchmark::State &state) {
  ReadPage(state, kOemLegacyOnly, kPsmSingleBlock, &DensePage);
}
void DensePageAsOneLine(benchmark::State &state) {
  ReadPage(state, kOemLegacyOnly, kPsmRawLine, &DensePage);
}

BENCHMARK(LegacyEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(LineRecogniser)->Unit(benchmark::kMillisecond);
BENCHMARK(DensePageAsBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(DensePageAsOneLine)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorvangel

BENCHMARK_MAIN();
