// Times qpdf opening a file and writing it out again, the two steps every
// document of the module goes through. Built once per qpdf to compare (see
// scripts/bench-qpdf); uses only interfaces that qpdf 11 and 12 share.
//   qpdf_open_write make FILE PAGES   writes a fixture of PAGES text pages
//   qpdf_open_write run FILE ROUNDS   prints the fastest open and write times

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <qpdf/DLL.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

void make_fixture(const char *path, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  QPDFPageDocumentHelper doc(pdf);
  for (int i = 0; i < pages; ++i) {
    std::string content = "BT /F1 10 Tf 72 720 Td 12 TL\n";
    for (int line = 0; line < 50; ++line)
      content += "(Page " + std::to_string(i) + " line " + std::to_string(line) +
                 " of the benchmark fixture text) '\n";
    content += "ET\n";
    QPDFObjectHandle page = QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>");
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    page.replaceKey("/Contents",
                    pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, content)));
    // An annotation per page adds small objects, as real files have.
    QPDFObjectHandle annot = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Link /Rect [72 72 144 96] /Border [0 0 0] >>"));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    annots.appendItem(annot);
    page.replaceKey("/Annots", annots);
    doc.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  }
  QPDFWriter writer(pdf, path);
  writer.setObjectStreamMode(qpdf_o_generate);
  writer.write();
}

// The fastest round: on a shared machine the others mostly measure the load.
double fastest(const std::vector<double> &v) {
  return *std::min_element(v.begin(), v.end());
}

void run(const char *path, int rounds) {
  using clock = std::chrono::steady_clock;
  std::vector<double> open_ms, write_ms;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = clock::now();
    QPDF pdf;
    pdf.processFile(path);
    pdf.getAllPages();
    auto t1 = clock::now();
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    auto t2 = clock::now();
    open_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    write_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::printf("%s %.3f %.3f\n", QPDF_VERSION, fastest(open_ms), fastest(write_ms));
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s make FILE PAGES | run FILE ROUNDS\n", argv[0]);
    return 2;
  }
  std::string mode = argv[1];
  int count = std::atoi(argv[3]);
  if (count <= 0) {
    std::fprintf(stderr, "count must be positive\n");
    return 2;
  }
  try {
    if (mode == "make")
      make_fixture(argv[2], count);
    else if (mode == "run")
      run(argv[2], count);
    else
      return 2;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
