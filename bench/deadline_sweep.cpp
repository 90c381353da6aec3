// How late a deadline stops a page, run by hand:
//   deadline_sweep DATA_DIR LANGUAGE IMAGE PSM MS...
// reads IMAGE once in full, then once for each deadline of MS
// milliseconds, and prints for each the seconds taken, how far past the
// deadline that was and Recognize's result.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <allheaders.h>

#include "baseapi.h"
#include "pagemodes.h"
#include "progress.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point &start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: %s DATA_DIR LANGUAGE IMAGE PSM MS...\n", argv[0]);
    return 1;
  }
  Pix *pix = pixRead(argv[3]);
  if (pix == nullptr) {
    fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[3]);
    return 1;
  }
  zorvangel::ZorvBaseAPI api;
  if (api.Init(argv[1], argv[2]) != 0) {
    fprintf(stderr, "%s: the language did not load\n", argv[0]);
    pixDestroy(&pix);
    return 1;
  }
  api.SetPageSegMode(static_cast<zorvangel::PageSegMode>(atoi(argv[4])));
  api.SetImage(pix);
  auto start = std::chrono::steady_clock::now();
  const int full = api.Recognize(nullptr);
  printf("full read: %d in %.2f s\n", full, Seconds(start));
  for (int i = 5; i < argc; ++i) {
    const int ms = atoi(argv[i]);
    api.SetImage(pix);
    zorvangel::ETEXT_DESC monitor;
    start = std::chrono::steady_clock::now();
    monitor.SetDeadlineAfter(ms);
    const int result = api.Recognize(&monitor);
    const double taken = Seconds(start);
    printf("deadline %6d ms: %d after %.2f s, %.3f s late\n", ms, result, taken,
           taken - ms / 1000.0);
    fflush(stdout);
  }
  api.End();
  pixDestroy(&pix);
  return 0;
}
