// ColPartition members (colpartition.h): blocks and rows. The text row of a
// partition, its baseline test, and the making of a block from a run of
// partitions, its outline traced from their left and right edges.
#include "colpartition.h"

#include "aligned_runs.h"
#include "colpartition_internal.h"
#include "detlinefit.h"
#include "errcode.h"
#include "polyblk.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

// Returns null when the partition has no blobs, because the row is made from the first blob and
// the later ones are added to it. Both the constructor and add_blob get the same line size for the
// whole line.
TO_ROW *ColPartition::MakeToRow() {
  TO_ROW *row = nullptr;
  // The line size is measured across the line of text, so vertical text uses the width of its
  // blobs where horizontal text uses the height.
  int line_size = IsVerticalType() ? median_width_ : median_height_;
  for (BLOBNBOX *blob : TakeAll(&boxes_)) {
    int top = blob->bounding_box().top();
    int bottom = blob->bounding_box().bottom();
    if (row == nullptr) {
      row = new TO_ROW(blob, static_cast<float>(top), static_cast<float>(bottom),
                       static_cast<float>(line_size));
    } else {
      row->add_blob(blob, static_cast<float>(top), static_cast<float>(bottom),
                    static_cast<float>(line_size));
    }
  }
  return row;
}

// Fits a line through one point per blob and accepts it when the fit error is small for the blob
// size and the blobs fill enough of the line. The list must not be empty and must run along the
// line, since its first and last blobs are taken as the line's ends. For vertical types the right
// edges stand in for the bottoms and y takes the role of x.
bool ColPartition::HasGoodBaseline() {
  DetLineFit linepoints;
  BLOBNBOX_C_IT it(&boxes_);
  ASSERT_HOST(!it.empty());
  const bool vertical = IsVerticalType();
  const TBOX &first_box = it.data()->bounding_box();
  // The end blobs give their outer corners rather than their centres, so the fitted points span
  // the full length of the line.
  ICOORD first_pt = vertical ? ICOORD(first_box.right(), first_box.bottom())
                             : ICOORD(first_box.left(), first_box.bottom());
  linepoints.Add(first_pt);
  int total_height = 0;
  int coverage = 0;
  int count = 0;
  // Only the blobs strictly between the first and the last add to the height, coverage and count;
  // the end blobs give points only.
  for (it.forward(); !it.at_last(); it.forward()) {
    const TBOX &box = it.data()->bounding_box();
    ICOORD pt = vertical ? ICOORD(box.right(), (box.top() + box.bottom()) / 2)
                         : ICOORD((box.left() + box.right()) / 2, box.bottom());
    linepoints.Add(pt);
    total_height += vertical ? box.width() : box.height();
    coverage += vertical ? box.height() : box.width();
    ++count;
  }
  const TBOX &last_box = it.data()->bounding_box();
  ICOORD last_pt = vertical ? ICOORD(last_box.right(), last_box.top())
                            : ICOORD(last_box.right(), last_box.bottom());
  linepoints.Add(last_pt);
  int width = vertical ? last_pt.y() - first_pt.y() : last_pt.x() - first_pt.x();
  // With one or two blobs the loop above never runs, so such a partition has no good baseline, and
  // the division by count below is never reached with zero.
  if (count == 0) {
    return false;
  }
  ICOORD start_pt;
  ICOORD end_pt;
  double error = linepoints.Fit(&start_pt, &end_pt);
  // With a mean inner height of 32 the error must stay below 14. Five blobs 20 wide with gaps of 4
  // span 116 and have an inner coverage of 60, which passes the half-width test (58); three such
  // blobs span 68 with a coverage of 20 and fail.
  return error < 0.4375 * total_height / count && coverage >= 0.5 * width;
}

namespace {

// Fits part into the range of x keys that a straight left side may take.
bool UpdateLeftMargin(const ColPartition &part, int *margin_left, int *margin_right) {
  // A straight side must lie between the part's left margin and its box's left edge. Taking the
  // tighter key of top and bottom keeps it there over the part's full height when the vertical is
  // tilted. Keys can be compared between parts only if those parts share the same vertical.
  const TBOX &box = part.bounding_box();
  int top = box.top();
  int bottom = box.bottom();
  int left_key =
      std::max(part.SortKey(part.left_margin(), top), part.SortKey(part.left_margin(), bottom));
  int right_key = std::min(part.SortKey(box.left(), top), part.SortKey(box.left(), bottom));
  // The ranges are intersected only if they meet; otherwise the caller's range is left as it was,
  // so it still describes the run so far. With an upright vertical of (0,1) keys equal x: a range
  // of 80 to 100 met by a part with margin 90 and left edge 150 becomes 90 to 100, while a part
  // with margin 120 is refused.
  if (left_key <= *margin_right && right_key >= *margin_left) {
    *margin_right = std::min(*margin_right, right_key);
    *margin_left = std::max(*margin_left, left_key);
    return true;
  }
  return false;
}

// The mirror for a right side.
bool UpdateRightMargin(const ColPartition &part, int *margin_left, int *margin_right) {
  const TBOX &box = part.bounding_box();
  int top = box.top();
  int bottom = box.bottom();
  // Here the box's right edge is the lower limit and the right margin the upper one.
  int left_key = std::max(part.SortKey(box.right(), top), part.SortKey(box.right(), bottom));
  int right_key =
      std::min(part.SortKey(part.right_margin(), top), part.SortKey(part.right_margin(), bottom));
  if (left_key <= *margin_right && right_key >= *margin_left) {
    *margin_right = std::min(*margin_right, right_key);
    *margin_left = std::max(*margin_left, left_key);
    return true;
  }
  return false;
}

void ClipCoord(const ICOORD &bleft, const ICOORD &tright, ICOORD *pos) {
  pos->set_x(std::max(pos->x(), bleft.x()));
  pos->set_x(std::min(pos->x(), tright.x()));
  pos->set_y(std::max(pos->y(), bleft.y()));
  pos->set_y(std::min(pos->y(), tright.y()));
}

// Moves the blobs of block_parts into a new TO_BLOCK on block and the
// emptied parts to used_parts; null (block deleted) for a text block that
// received no blob.
TO_BLOCK *MoveBlobsToBlock(bool vertical_text, int line_spacing, BLOCK *block,
                           ColPartition_LIST *block_parts, ColPartition_LIST *used_parts) {
  const bool text_type = PTIsTextType(block->pdblk.poly_block()->isA());
  const TBOX &block_box = block->pdblk.bounding_box();
  STATS sizes(0, std::max(block_box.width(), block_box.height()) - 1);
  auto *to_block = new TO_BLOCK(block);
  BLOBNBOX_IT blob_it(&to_block->blobs);
  ColPartition_IT used_it(used_parts);
  ColPartition_IT it(block_parts);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // Each part leaves block_parts as it is visited, so that list ends up empty whatever this
    // function returns.
    ColPartition *part = it.extract();
    for (BLOBNBOX *bblob : TakeAll(part->boxes())) {
      // The details are printed first because the assertion on the same condition follows.
      if (bblob->owner() != part) {
        const TBOX &box = bblob->bounding_box();
        tprintf("Ownership incorrect for blob:");
        tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(),
                box.top());
        tprintf("Part=");
        part->Print();
        if (bblob->owner() == nullptr) {
          tprintf("Not owned\n");
        } else {
          tprintf("Owner part:");
          bblob->owner()->Print();
        }
      }
      ASSERT_HOST(bblob->owner() == part);
      ASSERT_HOST(!text_type || bblob->region_type() >= BRT_UNKNOWN);
      if (text_type) {
        C_OUTLINE_IT ol_it(bblob->cblob()->out_list());
        ASSERT_HOST(!text_type || ol_it.data()->pathlength() > 0);
      }
      const TBOX &box = bblob->bounding_box();
      // Sizes are taken across the text line, so the median below becomes a line size comparable
      // with the one in MakeToRow.
      sizes.add(vertical_text ? box.width() : box.height(), 1);
      blob_it.add_to_end(bblob);
    }
    used_it.add_to_end(part);
  }
  // By now the parts are already in used_parts, so a caller that gets null must not expect to find
  // them in block_parts.
  if (text_type && blob_it.empty()) {
    delete block;
    delete to_block;
    return nullptr;
  }
  to_block->line_size = static_cast<float>(sizes.median());
  int block_extent = vertical_text ? block_box.width() : block_box.height();
  // Spacing is capped by the block's own extent: a spacing of 40 in a block 30 high becomes 30.
  to_block->line_spacing = static_cast<float>(std::min(line_spacing, block_extent));
  // The extra one keeps a blob that fills the whole extent below the limit.
  to_block->max_blob_size = static_cast<float>(block_extent + 1);
  return to_block;
}

} // namespace

// Traces one straight piece of the left side downwards from the part at part_it, and leaves
// part_it on the first part of the next piece, or back on the first part when the list is used up.
// The parts must be ordered from top to bottom.
void ColPartition::LeftEdgeRun(ColPartition_IT *part_it, ICOORD *start, ICOORD *end) {
  ColPartition *part = part_it->data();
  ColPartition *start_part = part;
  int start_y = part->bounding_box().top();
  // Start and end heights follow matching rules, so successive runs meet at one y. If the previous
  // bottom is 120 and this top is 100, both use 110; if they overlap, with a previous bottom of
  // 95, both use 95.
  if (!part_it->at_first()) {
    int prev_bottom = part_it->data_relative(-1)->bounding_box().bottom();
    if (prev_bottom < start_y) {
      start_y = prev_bottom;
    } else if (prev_bottom > start_y) {
      start_y = (start_y + prev_bottom) / 2;
    }
  }
  int margin_right = INT32_MAX;
  int margin_left = -INT32_MAX;
  UpdateLeftMargin(*part, &margin_left, &margin_right);
  do {
    part_it->forward();
    part = part_it->data();
  } while (!part_it->at_first() && UpdateLeftMargin(*part, &margin_left, &margin_right));
  // If the next run lies wholly to the right, it may take this run's tail
  // for a tighter box.
  int next_margin_right = INT32_MAX;
  int next_margin_left = -INT32_MAX;
  UpdateLeftMargin(*part, &next_margin_left, &next_margin_right);
  // Suppose parts A, B and C have margins 80, 90 and 120 and left edges 100, 150 and 150, with an
  // upright vertical. A and B form a run limited to x=100, and C starts the next at 120 to 150. B
  // also fits that range, so it is handed over and its side moves in to x=150.
  if (next_margin_left > margin_right) {
    ColPartition_IT next_it(*part_it);
    do {
      next_it.forward();
      part = next_it.data();
    } while (!next_it.at_first() && UpdateLeftMargin(*part, &next_margin_left, &next_margin_right));
    // The test against start_part comes first, so the starting part is never given away. Each run
    // therefore keeps at least one part, which the loop in MakeBlock needs in order to advance.
    do {
      part_it->backward();
      part = part_it->data();
    } while (part != start_part && UpdateLeftMargin(*part, &next_margin_left, &next_margin_right));
    part_it->forward();
  }
  part = part_it->data_relative(-1);
  int end_y = part->bounding_box().bottom();
  if (!part_it->at_first() && part_it->data()->bounding_box().top() < end_y) {
    end_y = (end_y + part_it->data()->bounding_box().top()) / 2;
  }
  start->set_y(start_y);
  // The upper limit of the range is the smallest left edge key of the run, so the side sits as
  // close to the boxes as a straight line allows.
  start->set_x(part->XAtY(margin_right, start_y));
  end->set_y(end_y);
  end->set_x(part->XAtY(margin_right, end_y));
  if (textord_debug_tabfind && !part_it->at_first()) {
    tprintf("Left run from y=%d to %d terminated with sum %d-%d, new %d-%d\n", start_y, end_y,
            part->XAtY(margin_left, end_y), end->x(), part->left_margin(),
            part->bounding_box().left());
  }
}

// Works as LeftEdgeRun does but from the bottom up: part_it moves backwards and ends on the last
// part when the list is used up.
void ColPartition::RightEdgeRun(ColPartition_IT *part_it, ICOORD *start, ICOORD *end) {
  ColPartition *part = part_it->data();
  ColPartition *start_part = part;
  int start_y = part->bounding_box().bottom();
  if (!part_it->at_last()) {
    int next_top = part_it->data_relative(1)->bounding_box().top();
    if (next_top > start_y) {
      start_y = next_top;
    } else if (next_top < start_y) {
      start_y = (start_y + next_top) / 2;
    }
  }
  int margin_right = INT32_MAX;
  int margin_left = -INT32_MAX;
  UpdateRightMargin(*part, &margin_left, &margin_right);
  do {
    part_it->backward();
    part = part_it->data();
  } while (!part_it->at_last() && UpdateRightMargin(*part, &margin_left, &margin_right));
  int next_margin_right = INT32_MAX;
  int next_margin_left = -INT32_MAX;
  UpdateRightMargin(*part, &next_margin_left, &next_margin_right);
  // The next run lies wholly to the left here, so giving it this run's upper parts lets the side
  // move in for them.
  if (next_margin_right < margin_left) {
    ColPartition_IT next_it(*part_it);
    do {
      next_it.backward();
      part = next_it.data();
    } while (!next_it.at_last() && UpdateRightMargin(*part, &next_margin_left, &next_margin_right));
    do {
      part_it->forward();
      part = part_it->data();
    } while (part != start_part && UpdateRightMargin(*part, &next_margin_left, &next_margin_right));
    part_it->backward();
  }
  part = part_it->data_relative(1);
  int end_y = part->bounding_box().top();
  if (!part_it->at_last() && part_it->data()->bounding_box().bottom() > end_y) {
    end_y = (end_y + part_it->data()->bounding_box().bottom()) / 2;
  }
  start->set_y(start_y);
  // The lower limit is the greatest right edge key in the run, which makes this the tightest side
  // on the right.
  start->set_x(part->XAtY(margin_left, start_y));
  end->set_y(end_y);
  end->set_x(part->XAtY(margin_left, end_y));
  if (textord_debug_tabfind && !part_it->at_last()) {
    tprintf("Right run from y=%d to %d terminated with sum %d-%d, new %d-%d\n", start_y, end_y,
            end->x(), part->XAtY(margin_right, end_y), part->bounding_box().right(),
            part->right_margin());
  }
}

// Builds a polygon from the edge runs, then moves the blobs into a block with that outline. The
// type, and the line spacing too, come from the first part after sorting.
TO_BLOCK *ColPartition::MakeBlock(const ICOORD &bleft, const ICOORD &tright,
                                  ColPartition_LIST *block_parts, ColPartition_LIST *used_parts) {
  if (block_parts->empty()) {
    return nullptr;
  }
  ColPartition_IT it(block_parts);
  // The edge runs compare each part with its list neighbours, so an unsorted list would give an
  // outline that doubles back on itself.
  it.sort(&ColPartition::SortByBBox);
  ColPartition *part = it.data();
  PolyBlockType type = part->type();
  if (type == PBT_VERTICAL_TEXT) {
    return MakeVerticalTextBlock(bleft, tright, block_parts, used_parts);
  }
  int line_spacing = part->bottom_spacing();
  // A spacing smaller than the text cannot be a line pitch, so the box height replaces it: spacing
  // 0 with median height 20 and box height 26 gives 26.
  if (line_spacing < part->median_height()) {
    line_spacing = part->bounding_box().height();
  }
  ICOORDELT_LIST vertices;
  ICOORDELT_IT vert_it(&vertices);
  ICOORD start;
  ICOORD end;
  int min_x = INT32_MAX;
  int max_x = -INT32_MAX;
  int min_y = INT32_MAX;
  int max_y = -INT32_MAX;
  auto add_side = [&]() {
    // Clipping precedes the measuring, so the block's rectangle matches the vertices that are
    // stored.
    ClipCoord(bleft, tright, &start);
    ClipCoord(bleft, tright, &end);
    vert_it.add_after_then_move(new ICOORDELT(start));
    vert_it.add_after_then_move(new ICOORDELT(end));
    min_x = std::min({min_x, static_cast<int>(start.x()), static_cast<int>(end.x())});
    max_x = std::max({max_x, static_cast<int>(start.x()), static_cast<int>(end.x())});
    min_y = std::min({min_y, static_cast<int>(start.y()), static_cast<int>(end.y())});
    max_y = std::max({max_y, static_cast<int>(start.y()), static_cast<int>(end.y())});
  };
  // Down the left side, then up the right.
  do {
    LeftEdgeRun(&it, &start, &end);
    add_side();
  } while (!it.at_first());
  // The right side starts at the bottom, where the left side ended, so the vertices go round the
  // outline in one direction.
  it.move_to_last();
  do {
    RightEdgeRun(&it, &start, &end);
    add_side();
  } while (!it.at_last());
  if (textord_debug_tabfind) {
    tprintf("Making block at (%d,%d)->(%d,%d)\n", min_x, min_y, max_x, max_y);
  }
  auto *block = new BLOCK("", true, 0, 0, min_x, min_y, max_x, max_y);
  block->pdblk.set_poly_block(new POLY_BLOCK(&vertices, type));
  return MoveBlobsToBlock(false, line_spacing, block, block_parts, used_parts);
}

// Uses the plain union of the part boxes as the outline, with no edge tracing and no clipping to
// the page corners. Type and line spacing, here the box width, come from the first part in the
// list.
TO_BLOCK *ColPartition::MakeVerticalTextBlock(const ICOORD &bleft, const ICOORD &tright,
                                              ColPartition_LIST *block_parts,
                                              ColPartition_LIST *used_parts) {
  (void)bleft;
  (void)tright;
  if (block_parts->empty()) {
    return nullptr;
  }
  ColPartition_IT it(block_parts);
  ColPartition *part = it.data();
  TBOX block_box = part->bounding_box();
  int line_spacing = block_box.width();
  PolyBlockType type = it.data()->type();
  for (it.forward(); !it.at_first(); it.forward()) {
    block_box += it.data()->bounding_box();
  }
  if (textord_debug_tabfind) {
    tprintf("Making block at:");
    tprintf("Bounding box=(%d,%d)->(%d,%d)\n", block_box.left(), block_box.bottom(),
            block_box.right(), block_box.top());
  }
  auto *block = new BLOCK("", true, 0, 0, block_box.left(), block_box.bottom(), block_box.right(),
                          block_box.top());
  block->pdblk.set_poly_block(new POLY_BLOCK(block_box, type));
  return MoveBlobsToBlock(true, line_spacing, block, block_parts, used_parts);
}

} // namespace zorvangel
