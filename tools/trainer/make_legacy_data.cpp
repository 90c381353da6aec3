// Writes the project's own legacy language data: DejaVu characters
// rendered, learned, clustered and compiled by the classifier's own code.
// With --osd it writes the orientation data instead: letters and digits
// learned upright on ink-box rows, with their scripts.
// Usage: make_legacy_data [--osd] OUTPUT_FILE
#include <cstdio>
#include <cstring>
#include <vector>

#include "legacy_trainer.h"

int main(int argc, char **argv) {
  const bool osd = argc == 3 && strcmp(argv[1], "--osd") == 0;
  if (argc != 2 && !osd) {
    fprintf(stderr, "Usage: %s [--osd] OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  const char *output = argv[argc - 1];
  zorvangel::TrainerReport report;
  std::vector<char> data;
  const zorvangel::TrainerSettings settings =
      osd ? zorvangel::OsdTrainerSettings() : zorvangel::DefaultTrainerSettings();
  if (!zorvangel::TrainLegacyData(settings, &data, &report)) {
    return 1;
  }
  FILE *fp = fopen(output, "wb");
  if (fp == nullptr) {
    fprintf(stderr, "Cannot create %s\n", output);
    return 1;
  }
  bool ok = fwrite(data.data(), 1, data.size(), fp) == data.size();
  ok = fclose(fp) == 0 && ok;
  if (!ok) {
    fprintf(stderr, "Cannot write %s\n", output);
    return 1;
  }
  printf(
      "%d samples (%d renders skipped), %d prototypes, %d normalisation prototypes, %d "
      "dictionary words: %zu "
      "bytes written to %s\n",
      report.samples, report.skipped, report.micro_prototypes, report.norm_prototypes,
      report.dictionary_words, data.size(), output);
  return 0;
}
