// The photo mask of a binary page, and geometric helpers that look at the
// page image inside boxes.
#ifndef ZORVANGEL_TEXTORD_PHOTO_MASK_H_
#define ZORVANGEL_TEXTORD_PHOTO_MASK_H_

#include "debugpixa.h"
#include "image.h"
#include "intrusivelist.h"
#include "params.h"
#include "points.h"
#include "rect.h"
#include "stop_test.h"

struct Boxa;
struct Pixa;

namespace zorvangel {

class ColPartitionGrid;
class TabFind;
class TO_BLOCK;

INT_VAR_H(textord_tabfind_show_images);

class ImageFind {
 public:
  // A new mask of the page's size, owned by the caller, with the halftone
  // and photo areas set; empty (never null) when there are none.
  static Image FindImages(Image pix, DebugPixa *pixa_debug);

  // Shrinks the rectangle [x_start, x_end) x [y_start, y_end) of pix to the
  // bounds of its set pixels; false, with the rectangle unchanged, when it
  // holds none.
  static bool BoundsWithinRect(Image pix, int *x_start, int *y_start, int *x_end, int *y_end);

  // The set pixels of pix inside box, where pix covers im_box after rotation.
  static int CountPixelsInRotatedBox(TBOX box, const TBOX &im_box, const FCOORD &rotation,
                                     Image pix);
  // Whether CountPixelsInRotatedBox would be above 0, found without counting.
  static bool AnyPixelInRotatedBox(TBOX box, const TBOX &im_box, const FCOORD &rotation, Image pix);
  // Whether no set pixel lies in the gap between the two boxes.
  static bool BlankImageInBetween(const TBOX &box1, const TBOX &box2, const TBOX &im_box,
                                  const FCOORD &rotation, Image pix);

  // The squared distance in RGB of colour point from the line through
  // colour1 and colour2.
  static double ColorDistanceFromLine(const unsigned char *colour1, const unsigned char *colour2,
                                      const unsigned char *point);

  // Image partitions (image_partitions.cpp).

  // Adds to part_grid, which then owns them, one rectangular image
  // partition per connected region of image_pix, or polygonal pieces cut
  // around the strong text lines that cross it; weak partitions under an
  // image become noise, weak big partitions are deleted, small rectangles
  // are dropped. rotation turns mask coordinates into grid coordinates,
  // rerotation back. block and tab_grid are not used. When stop_test says
  // so, the regions not yet reached are left out.
  static void FindImagePartitions(Image image_pix, const FCOORD &rotation, const FCOORD &rerotation,
                                  TO_BLOCK *block, TabFind *tab_grid, DebugPixa *pixa_debug,
                                  ColPartitionGrid *part_grid, ColPartition_LIST *big_parts,
                                  const StopTest &stop_test = StopTest());
  // Paints the grid's image and noise partitions into image_mask (when
  // given) and deletes them.
  static void TransferImagePartsToImageMask(const FCOORD &rerotation, ColPartitionGrid *part_grid,
                                            Image image_mask);
  // The 8-connected components of pix, each nearly rectangular one replaced
  // by a full rectangle; either output may come back null.
  static void ConnCompAndRectangularize(Image pix, DebugPixa *pixa_debug, Boxa **boxa, Pixa **pixa);
  // Narrows slice, left and right only, to the foreground of image_pix,
  // which covers im_box.
  static void AttemptToShrinkBox(const FCOORD &rotation, const FCOORD &rerotation,
                                 const TBOX &im_box, Image image_pix, TBOX *slice);
  // Whether part is weak text lying inside im_box and mostly under the
  // partitions of part_list.
  static bool TestWeakIntersectedPart(const TBOX &im_box, ColPartition_LIST *part_list,
                                      ColPartition *part);
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_PHOTO_MASK_H_
