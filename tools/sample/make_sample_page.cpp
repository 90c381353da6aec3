// Writes a page of ordinary English prose for a first run of the program:
// FOLDER/page.png, three paragraphs drawn at 300 dpi in Liberation Serif (a
// face the trainer never learns from), and FOLDER/page.txt, the text on it
// line by line with a blank line between paragraphs, laid out as the
// program prints what it reads.
// Usage: make_sample_page FOLDER
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <allheaders.h>

#include "page_drawer.h"
#include "serialis.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
// 11 points at 300 dpi, on 14-point lines.
constexpr int kPixelSize = 46;
constexpr int kLinePitch = 58;
constexpr int kMargin = 150;
constexpr int kTextWidth = 2250;

const std::vector<std::string> kParagraphs = {
    "The old mill on the river was built in 1874 by a family of six brothers. For almost a "
    "century it ground wheat for the farms of the valley, and in a good year it turned out "
    "more than 2,500 sacks of flour. When the railway came, the brothers' grandchildren sold "
    "the mill to a company from the city, which closed it in 1961.",
    "Today the building is a small museum. It opens at 10:30 on weekdays and at noon on "
    "Sundays; the entrance fee is $4 for adults and half of that for children under 12. "
    "Visitors can climb to the third floor, see the great stones (each weighs about 900 kg) "
    "and read the letters the brothers wrote to one another.",
    "\"We have had rain for nine days,\" one of them wrote in April 1889, \"and the water is "
    "higher than it has ever been.\" Two weeks later the flood took the lower wall away. Was "
    "the mill lost? Not at all: by the end of the summer it was working again, and the new "
    "wall still stands.",
};

// The paragraph's words in lines no wider than the text column.
std::vector<std::string> Wrap(const std::string &paragraph) {
  std::vector<std::string> lines;
  std::istringstream words(paragraph);
  std::string word;
  std::string line;
  while (words >> word) {
    const std::string longer = line.empty() ? word : line + " " + word;
    const zorvangel::TextLine run = {zorvangel::TextRun{kFont, kPixelSize, longer}};
    if (!line.empty() && zorvangel::DrawTextLine(nullptr, run, 0, 0) > kTextWidth) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  std::vector<std::string> texts;
  std::string truth;
  for (size_t p = 0; p < kParagraphs.size(); ++p) {
    if (p > 0) {
      texts.emplace_back();
      truth += "\n";
    }
    for (const std::string &line : Wrap(kParagraphs[p])) {
      texts.push_back(line);
      truth += line + "\n";
    }
  }
  zorvangel::PageLayout layout;
  layout.margin = kMargin;
  layout.line_pitch = kLinePitch;
  layout.baseline_drop = kPixelSize;
  layout.text_width = kTextWidth;
  layout.resolution = 300;
  zorvangel::Image page =
      zorvangel::DrawTextPage(zorvangel::LinesInFont(texts, kFont, kPixelSize), layout);
  if (page == nullptr) {
    return 1;
  }
  const std::string image = dir + "page.png";
  const std::string text = dir + "page.txt";
  bool ok = pixWrite(image.c_str(), page, IFF_PNG) == 0;
  page.destroy();
  if (!ok) {
    fprintf(stderr, "Cannot write %s\n", image.c_str());
    return 1;
  }
  if (!zorvangel::SaveDataToFile(std::vector<char>(truth.begin(), truth.end()), text.c_str())) {
    fprintf(stderr, "Cannot write %s\n", text.c_str());
    return 1;
  }
  return 0;
}
