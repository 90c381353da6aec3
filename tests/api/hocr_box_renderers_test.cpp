// The hOCR, LSTM-box and WordStr-box renderers: files, document frame,
// failures and short writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "baseapi.h"
#include "box_output.h"
#include "hocr_output.h"
#include "scoped_temp_dir.h"
#include "well_formed_xml.h"

namespace zorvangel {
namespace {

// Reads in binary mode, so line ends come back as written. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An hOCR renderer whose output is the full device: every write fails.
class FullDiskHOcrRenderer : public ZorvHOcrRenderer {
 public:
  explicit FullDiskHOcrRenderer(const char *base) : ZorvHOcrRenderer(base) {
    if (out_stream != nullptr) {
      // The base class has already opened its own file, which is closed here before the pointer is
      // replaced.
      fclose(out_stream);
    }
    out_stream = fopen("/dev/full", "wb");
    if (out_stream != nullptr) {
      // Without a buffer each write reaches the device and fails at once; with one, the error
      // would show only at a later flush or close.
      setvbuf(out_stream, nullptr, _IONBF, 0);
    }
  }
  // False where the device could not be opened, which lets the test skip instead of failing.
  bool has_stream() const { return out_stream != nullptr; }
};

TEST(HOcrRenderer, DocumentWithoutPagesIsHeadAndTail) {
  ScopedTempDir dir("hocr");
  std::string base = dir.Path("out");
  {
    // The second argument turns font information on, which adds ocrp_font and ocrp_fsize to the
    // capabilities checked below. The inner scope ends the renderer before its file is read.
    ZorvHOcrRenderer renderer(base.c_str(), true);
    ASSERT_TRUE(renderer.happy());
    EXPECT_TRUE(renderer.BeginDocument("Scans of <A & B>"));
    EXPECT_TRUE(renderer.EndDocument());
  }
  std::string text = ReadFile(base + ".hocr");
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
  EXPECT_NE(text.find("<title>Scans of &lt;A &amp; B&gt;</title>"), std::string::npos) << text;
  EXPECT_NE(text.find("content='zorvangel " + std::string(ZorvBaseAPI::Version()) + "' />"),
            std::string::npos);
  EXPECT_NE(text.find("ocrp_font ocrp_fsize'/>"), std::string::npos);
  const std::string tail = " <body>\n </body>\n</html>\n";
  // With no pages the body opens and closes directly, so the tail here includes the opening body
  // line that ends the head.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  std::string complaint;
  EXPECT_TRUE(WellFormedXmlFile(base + ".hocr", &complaint)) << complaint;
}

TEST(HOcrRenderer, ShortWritesFailTheDocument) {
  ScopedTempDir dir("hocr");
  std::string base = dir.Path("out");
  FullDiskHOcrRenderer renderer(base.c_str());
  if (!renderer.has_stream()) {
    GTEST_SKIP() << "no /dev/full";
  }
  // The head could not be written: the document must not count as begun.
  EXPECT_FALSE(renderer.BeginDocument("t"));
  // The failed write has to stick: the renderer stays unhappy and EndDocument reports failure too,
  // so a caller that checks only the last result still learns of it.
  EXPECT_FALSE(renderer.happy());
  EXPECT_FALSE(renderer.EndDocument());
}

TEST(BoxRenderers, PagesNeedAnEngine) {
  ScopedTempDir dir("box");
  struct Case {
    const char *name;
    ZorvResultRenderer *renderer;
    const char *file;
  };
  std::string hocr_base = dir.Path("h");
  std::string lstm_base = dir.Path("l");
  std::string wordstr_base = dir.Path("w");
  Case cases[] = {
      {"hocr", new ZorvHOcrRenderer(hocr_base.c_str()), "h.hocr"},
      {"lstm", new ZorvLSTMBoxRenderer(lstm_base.c_str()), "l.box"},
      {"wordstr", new ZorvWordStrBoxRenderer(wordstr_base.c_str()), "w.box"},
  };
  ZorvBaseAPI api;
  // BeginDocument succeeds without an engine, as it needs nothing from the API object; AddImage is
  // the first step that does. The case name is streamed so that a failure tells which renderer it
  // was.
  for (Case &c : cases) {
    ASSERT_TRUE(c.renderer->happy()) << c.name;
    EXPECT_TRUE(c.renderer->BeginDocument("")) << c.name;
    // No engine: no page text, nothing written for the page.
    EXPECT_FALSE(c.renderer->AddImage(&api)) << c.name;
    delete c.renderer;
  }
  // Nothing but page text goes into a box file, so a refused page leaves it empty, while the hOCR
  // file already holds its head.
  EXPECT_EQ(ReadFile(dir.Path("l.box")), "");
  EXPECT_EQ(ReadFile(dir.Path("w.box")), "");
  std::string hocr = ReadFile(dir.Path("h.hocr"));
  EXPECT_EQ(hocr.find("class='ocr_page'"), std::string::npos);
  // The direct calls report the missing engine with a null pointer, not with an empty text.
  EXPECT_EQ(api.GetHOCRText(0), nullptr);
  EXPECT_EQ(api.GetLSTMBoxText(0), nullptr);
  EXPECT_EQ(api.GetWordStrBoxText(0), nullptr);
}

TEST(BoxRenderers, UnopenableFilesLeaveTheRendererUnhappy) {
  const char *base = "/nonexistent-folder/for/renderers";
  ZorvHOcrRenderer hocr(base);
  ZorvLSTMBoxRenderer lstm(base);
  ZorvWordStrBoxRenderer wordstr(base);
  EXPECT_FALSE(hocr.happy());
  EXPECT_FALSE(lstm.happy());
  EXPECT_FALSE(wordstr.happy());
  // Starting a document on a renderer that never opened its file must fail as well, not write to a
  // null stream.
  EXPECT_FALSE(hocr.BeginDocument("t"));
}

} // namespace
} // namespace zorvangel
