// DebugPixa: captioned debug images through Leptonica's image arrays.
#include "debugpixa.h"

#include <leptonica/allheaders.h>

#include <string>

#include "file_gate.h"

namespace zorvangel {

// The font is drawn from its built-in strings, which costs more than the rest
// of an engine's construction; it waits for the first caption.
DebugPixa::DebugPixa() : pixa_(pixaCreate(0)) {}

DebugPixa::~DebugPixa() {
  pixaDestroy(&pixa_);
  bmfDestroy(&fonts_);
}

void DebugPixa::AddPix(Image pix, const char *caption) {
  if (pix == nullptr || pixa_ == nullptr) {
    return;
  }
  if (fonts_ == nullptr) {
    fonts_ = bmfCreate(nullptr, 14);
  }
  // A caption colour that shows on each kind of image: black on binary and
  // grey images, red on colour ones.
  int depth = pixGetDepth(pix);
  l_uint32 color = depth == 1 ? 1 : (depth == 32 ? 0xff000000 : 0);
  Image captioned = pixAddSingleTextblock(pix, fonts_, caption != nullptr ? caption : "", color,
                                          L_ADD_BELOW, nullptr);
  if (captioned == nullptr) {
    return;
  }
  pixaAddPix(pixa_, captioned, L_INSERT);
}

int DebugPixa::size() const {
  return pixa_ != nullptr ? pixaGetCount(pixa_) : 0;
}

void DebugPixa::WritePDF(const char *filename) {
  if (size() > 0) {
    std::string name;
    if (GateMayWrite(filename, "the debug images", &name)) {
      pixaConvertToPdf(pixa_, 300, 1.0f, L_DEFAULT_ENCODE, 0, "AllDebugImages", name.c_str());
    }
    Clear();
  }
}

void DebugPixa::Clear() {
  if (pixa_ != nullptr) {
    pixaClear(pixa_);
  }
}

} // namespace zorvangel
