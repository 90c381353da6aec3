// Chopping outlines at a vertical cell boundary of a fixed-pitch row: each
// outline goes whole to one side, or is cut into pieces that are closed again
// along the boundary.
#ifndef ZORVANGEL_TEXTORD_FPCHOP_H_
#define ZORVANGEL_TEXTORD_FPCHOP_H_

#include <cstdint>
#include <memory>

#include "blobbox.h"
#include "coutln.h"
#include "points.h"

namespace zorvangel {

// A piece of an outline between two points on the chop line: a head with
// the steps, or the tail marker of a head, linked to each other.
class C_OUTLINE_FRAG : public ELIST_LINK {
 public:
  C_OUTLINE_FRAG() = default;
  // A head: the steps of src_outline from start_index to end_index.
  C_OUTLINE_FRAG(ICOORD start_pt, ICOORD end_pt, C_OUTLINE *src_outline, int16_t start_index,
                 int16_t end_index);
  // The tail marker of head, meeting the line at tail_y.
  C_OUTLINE_FRAG(C_OUTLINE_FRAG *head, int16_t tail_y);
  C_OUTLINE_FRAG(const C_OUTLINE_FRAG &) = delete;
  // Copies the ends, the meeting y and the steps; the link stays.
  C_OUTLINE_FRAG &operator=(const C_OUTLINE_FRAG &src);

  // The outline closed along the line, or null when it would be too long.
  C_OUTLINE *close();

  ICOORD start;
  ICOORD end;
  std::unique_ptr<DIR128[]> steps;
  int32_t stepcount = 0;
  C_OUTLINE_FRAG *linked_end = nullptr;
  int16_t chop_y = 0;
};

// Cuts the blob (consumed; may be null) and the outlines already in right
// at chop; what lies left goes to left, the rest stays in or goes to right.
void split_to_blob(BLOBNBOX *blob, int16_t chop_coord, float pitch_error,
                   C_OUTLINE_LIST *left_coutlines, C_OUTLINE_LIST *right_coutlines);
void fixed_split_coutline(C_OUTLINE *srcline, int16_t chop_coord, float pitch_error,
                          C_OUTLINE_IT *left_it, C_OUTLINE_IT *right_it);
bool fixed_chop_coutline(C_OUTLINE *srcline, int16_t chop_coord, float pitch_error,
                         C_OUTLINE_FRAG_LIST *left_frags, C_OUTLINE_FRAG_LIST *right_frags);
void save_chop_cfragment(int16_t head_index, ICOORD head_pos, int16_t tail_index, ICOORD tail_pos,
                         C_OUTLINE *srcline, C_OUTLINE_FRAG_LIST *frags);
void add_frag_to_list(C_OUTLINE_FRAG *frag, C_OUTLINE_FRAG_LIST *frags);
void close_chopped_cfragments(C_OUTLINE_FRAG_LIST *frags, C_OUTLINE_LIST *children,
                              float pitch_error, C_OUTLINE_IT *dest_it);
C_OUTLINE *join_chopped_fragments(C_OUTLINE_FRAG *bottom, C_OUTLINE_FRAG *top);
void join_segments(C_OUTLINE_FRAG *bottom, C_OUTLINE_FRAG *top);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_FPCHOP_H_
