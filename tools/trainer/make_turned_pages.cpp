// Writes the orientation runs' text page upright and turned clockwise by
// each quarter turn: FOLDER/turned_0.png ... turned_3.png, and the list of
// the four, FOLDER/turned.txt.
// Usage: make_turned_pages FOLDER
#include <cstdio>
#include <string>

#include <allheaders.h>

#include "page_drawer.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::string list;
  for (int turns = 0; turns < 4; ++turns) {
    const std::string path = std::string(argv[1]) + "/turned_" + std::to_string(turns) + ".png";
    zorvangel::Image page = zorvangel::TurnedTextPage(turns);
    const bool ok = page != nullptr && pixWrite(path.c_str(), page, IFF_PNG) == 0;
    page.destroy();
    if (!ok) {
      fprintf(stderr, "Cannot write %s\n", path.c_str());
      return 1;
    }
    list += path + "\n";
  }
  const std::string list_path = std::string(argv[1]) + "/turned.txt";
  FILE *fp = fopen(list_path.c_str(), "wb");
  bool ok = fp != nullptr && fwrite(list.data(), 1, list.size(), fp) == list.size();
  ok = fp != nullptr && fclose(fp) == 0 && ok;
  if (!ok) {
    fprintf(stderr, "Cannot write %s\n", list_path.c_str());
    return 1;
  }
  return 0;
}
