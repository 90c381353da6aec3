// Writes the sample data of the program tests and of the README's first
// run into one folder: a tiny language file, pages in it that the tiny
// model reads as known text, blank pages, a page too wide for layout boxes
// and a list of pages.
//   make_sample FOLDER
#include <allheaders.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tiny_language.h"
#include "tiny_page.h"

using namespace zorvangel;

namespace {

bool WriteText(const std::string &path, const std::string &text) {
  FILE *fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) {
    return false;
  }
  const bool written = fwrite(text.data(), 1, text.size(), fp) == text.size();
  return fclose(fp) == 0 && written;
}

bool WritePage(const std::string &path, Image pix, int format) {
  pixSetResolution(pix, 300, 300);
  const bool ok = pixWrite(path.c_str(), pix, format) == 0;
  pix.destroy();
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const std::vector<std::string> page_lines = {"abc      oe", "cab      be"};
  Image page = TinyGlyphPage(page_lines);
  const int page_height = pixGetHeight(page);
  Image blank(pixCreate(640, 480, 1));
  pixSetResolution(blank, 300, 300);
  bool ok = !WriteTinyGlyphLanguage(dir, "tiny").empty() &&
            WritePage(dir + "tiny.png", page, IFF_PNG) &&
            WriteText(dir + "tiny.box", TinyPageBoxes(page_lines, page_height)) &&
            WritePage(dir + "line.png", TinyGlyphPage({"abc      oe      cab"}), IFF_PNG) &&
            WritePage(dir + "blank.png", blank.clone(), IFF_PNG) &&
            WritePage(dir + "wide.png", pixCreate(32768, 4, 1), IFF_PNG) &&
            WriteText(dir + "pages.txt", dir + "line.png\n" + dir + "tiny.png\n");
  // Three blank pages in one TIFF.
  const std::string tiff = dir + "blank3.tif";
  for (int page = 0; ok && page < 3; ++page) {
    ok = pixWriteTiff(tiff.c_str(), blank, IFF_TIFF_G4, page == 0 ? "w" : "a") == 0;
  }
  blank.destroy();
  // The page at 16 bits a sample.
  if (ok) {
    Image text = TinyGlyphPage(page_lines);
    Image grey = pixConvertTo8(text, false);
    ok = WritePage(dir + "deep.tif", pixConvert8To16(grey, 8), IFF_TIFF_ZIP);
    grey.destroy();
    text.destroy();
  }
  // Three pages of text in one TIFF, cut short in the middle of the last
  // one (each page is appended at the end of the file).
  const std::string cut = dir + "cut3.tif";
  long two_pages = 0;
  for (int p = 0; ok && p < 3; ++p) {
    Image text = TinyGlyphPage(page_lines);
    pixSetResolution(text, 300, 300);
    ok = pixWriteTiff(cut.c_str(), text, IFF_TIFF_G4, p == 0 ? "w" : "a") == 0;
    text.destroy();
    if (p == 1) {
      FILE *fp = fopen(cut.c_str(), "rb");
      ok = ok && fp != nullptr && fseek(fp, 0, SEEK_END) == 0 && (two_pages = ftell(fp)) > 0;
      if (fp != nullptr) {
        fclose(fp);
      }
    }
  }
  if (ok) {
    size_t size = 0;
    l_uint8 *bytes = l_binaryRead(cut.c_str(), &size);
    ok = bytes != nullptr && size > static_cast<size_t>(two_pages) &&
         WriteText(
             cut, std::string(reinterpret_cast<char *>(bytes), two_pages + (size - two_pages) / 2));
    lept_free(bytes);
  }
  if (!ok) {
    fprintf(stderr, "Cannot write the sample data into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
