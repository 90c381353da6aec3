// DebugPixa: a collection of captioned debug images of one page, written out
// together as one PDF file.
#ifndef ZORVANGEL_CCSTRUCT_DEBUGPIXA_H_
#define ZORVANGEL_CCSTRUCT_DEBUGPIXA_H_

#include "image.h"

struct L_Bmf;
struct Pixa;

namespace zorvangel {

class DebugPixa {
 public:
  // An empty image array; the built-in bitmap font of size 14 is made for
  // the first image.
  DebugPixa();
  ~DebugPixa();
  DebugPixa(const DebugPixa &) = delete;
  DebugPixa &operator=(const DebugPixa &) = delete;

  // Appends a new image: pix with the caption in a text block below it.
  // pix stays the caller's. A null pix adds nothing.
  void AddPix(Image pix, const char *caption);

  // The number of images held.
  int size() const;

  // Writes every image into one PDF file at 300 pixels per inch, titled
  // "AllDebugImages", then empties the collection. With no images nothing
  // is written.
  void WritePDF(const char *filename);

  // Drops every image.
  void Clear();

 private:
  Pixa *pixa_;
  L_Bmf *fonts_ = nullptr;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_DEBUGPIXA_H_
