// Writes the project's own legacy language data: DejaVu characters
// rendered, learned, clustered and compiled by the classifier's own code.
// Usage: make_legacy_data OUTPUT_FILE
#include <cstdio>
#include <vector>

#include "legacy_trainer.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: %s OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  zorvangel::TrainerReport report;
  std::vector<char> data;
  if (!zorvangel::TrainLegacyData(zorvangel::DefaultTrainerSettings(), &data, &report)) {
    return 1;
  }
  FILE *fp = fopen(argv[1], "wb");
  if (fp == nullptr) {
    fprintf(stderr, "Cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = fwrite(data.data(), 1, data.size(), fp) == data.size();
  ok = fclose(fp) == 0 && ok;
  if (!ok) {
    fprintf(stderr, "Cannot write %s\n", argv[1]);
    return 1;
  }
  printf(
      "%d samples (%d renders skipped), %d prototypes, %d normalisation prototypes: %zu "
      "bytes written to %s\n",
      report.samples, report.skipped, report.micro_prototypes, report.norm_prototypes, data.size(),
      argv[1]);
  return 0;
}
