// ColumnFinder members (colfind.h): the partition passes.
// The partition passes of the column finder: splitting across column gaps,
// merging within a column, the remaining noise, rule lines, types,
// underlines and partner runs.
#include <cstdint>

#include "aligned_runs.h"
#include "colfind.h"
#include "errcode.h"
#include "normalis.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

using PartGridSearch = GridSearch<ColPartition, ColPartition_CLIST, ColPartition_C_IT>;

// Pixels kept clear at each side of a column gap when testing it for blobs.
const int kGapShrink = 2;
// A merge across a horizontal gap of this fraction of the mean column gap
// is refused between wide pieces.
const double kHorizontalGapMergeFraction = 0.5;

// The merge and noise passes below use this to keep rule lines and pictures out, so text neither
// absorbs them nor collects stray blobs into them.
bool IsLineOrImageBlobType(BlobRegionType type) {
  return type == BRT_HLINE || type == BRT_VLINE || type == BRT_RECTIMAGE || type == BRT_POLYIMAGE;
}

// A box without positive width and height counts as width 0.
int UsableWidth(const TBOX &box) {
  // The merge pass compares this with the mean column gap, so a degenerate box counts as a narrow
  // piece and a wide gap does not block its merge.
  return box.null_box() ? 0 : box.width();
}

// The overlap and type test of a merge within a column.
bool MediansOverlapAndTypesMatch(const ColPartition &part, const ColPartition &neighbour) {
  // INT32_MAX in the median bottom marks medians that were not computed. Testing for it first
  // keeps it out of the subtractions below.
  if (part.median_bottom() == INT32_MAX || neighbour.median_bottom() == INT32_MAX) {
    return false;
  }
  // Negative when the two cores are apart vertically, which the next test then refuses.
  const int overlap = std::min(part.median_top(), neighbour.median_top()) -
                      std::max(part.median_bottom(), neighbour.median_bottom());
  const int min_height = std::min(part.median_top() - part.median_bottom(),
                                  neighbour.median_top() - neighbour.median_bottom());
  // The cores must share more than a third of the shorter one. Cores 100-130 and 118-160 share 12
  // of a height of 30, and 36 > 30 passes; a share of 10 gives 30 <= 30 and fails.
  if (overlap * 3 <= min_height) {
    return false;
  }
  const BlobRegionType type1 = part.blob_type();
  const BlobRegionType type2 = neighbour.blob_type();
  if (type1 == BRT_HLINE || type1 == BRT_VLINE || type2 == BRT_HLINE || type2 == BRT_VLINE) {
    return false;
  }
  // An unknown type goes with whatever is left here. Images are not filtered out by this function,
  // so the caller has to do that beforehand.
  return type1 == type2 || type1 == BRT_UNKNOWN || type2 == BRT_UNKNOWN;
}

// The box of a rule line, never of zero height (width for a vertical one).
void HLineBox(const TabVector &line, int *bottom, int *top) {
  *bottom = std::min(line.start().y(), line.end().y());
  *top = std::max(line.start().y(), line.end().y()) + line.mean_width();
  // This happens for a level line with a mean width of 0. The box grows downwards, 50-50 becoming
  // 49-50, except where bottom is below 1: there it grows upwards, so that a line at 0 does not
  // get a negative bottom.
  if (*top == *bottom) {
    if (*bottom < 1) {
      *top = *bottom + 1;
    } else {
      --*bottom;
    }
  }
}

// Whether an image partition overlaps the box.
bool OverlapsImage(ColPartitionGrid *grid, const TBOX &box) {
  PartGridSearch search(grid);
  search.SetUniqueReturns(true);
  search.StartRectSearch(box);
  ColPartition *covered;
  while ((covered = search.NextRectSearch()) != nullptr) {
    if (covered->IsImageType()) {
      return true;
    }
  }
  return false;
}

// Inserts a new rule-line partition unless it would lie over an image.
void InsertLinePartition(ColPartitionGrid *grid, ColPartition *part) {
  // Takes over the partition: it ends up either in the grid or deleted, so a caller must not use
  // the pointer after this call.
  if (OverlapsImage(grid, part->bounding_box())) {
    delete part;
  } else {
    grid->InsertBBox(true, true, part);
  }
}

} // namespace

// Cuts a partition that reaches over two neighbouring columns, provided that no blob lies in the
// gap between them. Both halves go back into the grid, and the search is repositioned to carry on
// over the changed cells. It relies on best_columns_ holding a column set for the grid rows
// visited.
void ColumnFinder::GridSplitPartitions() {
  PartGridSearch gsearch(&part_grid_);
  gsearch.StartFullSearch();
  ColPartition *dont_repeat = nullptr;
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    // Noise, rule lines and images have types below BRT_UNKNOWN. dont_repeat is the last partition
    // whose split did nothing: it was put back and the search repositioned, so without this test
    // it could come up again and again.
    if (part->blob_type() < BRT_UNKNOWN || part == dont_repeat) {
      continue;
    }
    ColPartitionSet *column_set = best_columns_[gsearch.GridY()];
    int first_col = -1;
    int last_col = -1;
    part->ColumnRange(resolution_, column_set, &first_col, &last_col);
    // ColumnRange numbers gaps and columns alternately, column i being 2 * i + 1. A range of 1 to
    // 3 becomes columns 0 and 1 and qualifies for a split; 1 to 1 becomes 0 and 0, and 1 to 5
    // becomes 0 and 2, and both are skipped.
    if (first_col > 0) {
      first_col = (first_col - 1) / 2;
    } else {
      first_col = 0;
    }
    last_col /= 2;
    if (last_col != first_col + 1) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    const bool debug = AlignedBlob::WithinTestRegion(2, box.left(), box.bottom());
    if (debug) {
      tprintf("Considering partition for GridSplit:");
      part->Print();
    }
    ColPartition *column = column_set->GetColumnByIndex(first_col);
    ColPartition *next_column = column_set->GetColumnByIndex(first_col + 1);
    if (column == nullptr || next_column == nullptr) {
      continue;
    }
    // Column edges may slant, so the gap is measured at the partition's mid height.
    const int mid_y = (box.bottom() + box.top()) / 2;
    // Column edges at 400 and 440 give a test box from 402 to 438 and a split at 420. The shrink
    // keeps blobs that just touch a column edge from blocking the split.
    const int gap_left = column->RightAtY(mid_y) + kGapShrink;
    const int gap_right = next_column->LeftAtY(mid_y) - kGapShrink;
    const TBOX test_box(gap_left, box.bottom(), gap_right, box.top());
    if (debug) {
      tprintf("Searching box (%d,%d)->(%d,%d)\n", test_box.left(), test_box.bottom(),
              test_box.right(), test_box.top());
      part->Print();
    }
    BlobGridSearch rsearch(this);
    rsearch.StartRectSearch(test_box);
    BLOBNBOX *blob = nullptr;
    while ((blob = rsearch.NextRectSearch()) != nullptr) {
      // The search goes by grid cells and can return blobs that are merely near the box, so the
      // real overlap is tested here.
      if (blob->bounding_box().overlap(test_box)) {
        break;
      }
    }
    // Non-null only if the loop stopped at a blob in the gap; a search that ran to its end leaves
    // null.
    if (blob != nullptr) {
      if (debug) {
        const TBOX &blob_box = blob->bounding_box();
        tprintf("Part cannot be split: blob (%d,%d)->(%d,%d) in column gap\n", blob_box.left(),
                blob_box.bottom(), blob_box.right(), blob_box.top());
      }
      continue;
    }
    // The grid files a partition by its box, so it must come out before SplitAt changes that box.
    // Removing it through gsearch keeps the running search valid.
    gsearch.RemoveBBox();
    const int split_x = (gap_right + gap_left) / 2;
    if (debug) {
      tprintf("Splitting part at %d:", split_x);
      part->Print();
    }
    ColPartition *split_part = part->SplitAt(split_x);
    if (split_part != nullptr) {
      if (debug) {
        tprintf("Split result:");
        part->Print();
        split_part->Print();
      }
      part_grid_.InsertBBox(true, true, split_part);
    } else {
      if (debug) {
        tprintf("Split had no effect\n");
      }
      // The partition goes back unchanged below, so it is remembered to stop the loop from trying
      // it again.
      dont_repeat = part;
    }
    part_grid_.InsertBBox(true, true, part);
    // The insertions changed the cell lists under the search, which must find its place again
    // before the next step.
    gsearch.RepositionIterator();
  }
}

// For each partition that is not noise, a line or an image and lies within one column, searches
// the column's width at the partition's height and absorbs the neighbours that pass the tests on
// cores, types, margins and gap. The partition stays out of the grid from its first merge until
// its neighbours have been tried.
void ColumnFinder::GridMergePartitions() {
  PartGridSearch gsearch(&part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (IsLineOrImageBlobType(part->blob_type()) || part->type() == PBT_NOISE) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    const bool debug = AlignedBlob::WithinTestRegion(1, box.left(), box.bottom());
    if (debug) {
      tprintf("Considering part for merge at:");
      part->Print();
    }
    const int y = part->MidY();
    ColPartitionSet *column_set = best_columns_[gsearch.GridY()];
    ColPartition *left_column = column_set->ColumnContaining(box.left(), y);
    ColPartition *right_column = column_set->ColumnContaining(box.right(), y);
    // Both ends must fall in the same column; a partition that reaches over a gap or lies outside
    // the columns is left as it is.
    if (left_column == nullptr || right_column != left_column) {
      if (debug) {
        tprintf("In different columns\n");
      }
      continue;
    }
    const int left_x = left_column->LeftAtY(y);
    const int right_x = left_column->RightAtY(y);
    // Computed once from the partition as it was found. The search area does not widen as the
    // partition grows.
    const TBOX search_box(left_x, box.bottom(), right_x, box.top());
    PartGridSearch rsearch(&part_grid_);
    rsearch.SetUniqueReturns(true);
    rsearch.StartRectSearch(search_box);
    bool modified_box = false;
    ColPartition *neighbour;
    while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
      if (neighbour == part || IsLineOrImageBlobType(neighbour->blob_type()) ||
          neighbour->type() == PBT_NOISE) {
        continue;
      }
      const TBOX &neighbour_box = neighbour->bounding_box();
      if (debug) {
        tprintf("Considering merge with neighbour at:");
        neighbour->Print();
      }
      if (neighbour_box.right() < left_x || neighbour_box.left() > right_x) {
        continue;
      }
      if (!MediansOverlapAndTypesMatch(*part, *neighbour)) {
        if (debug) {
          tprintf("Neighbour failed overlap or typesmatch test\n");
        }
        continue;
      }
      const TBOX &part_box = part->bounding_box();
      // Refused only if both pieces end short of the other's margin. With a right edge of 300 and
      // right margin of 320 against a left edge of 330 and left margin of 310, 320 < 330 and 300 <
      // 310 refuse the merge; a left margin of 295 would let it through.
      if ((part->right_margin() < neighbour_box.left() &&
           part_box.right() < neighbour->left_margin()) ||
          (neighbour_box.right() < part->left_margin() &&
           neighbour->right_margin() < part_box.left())) {
        continue;
      }
      // Negative when the pieces overlap horizontally. With a mean gap of 40, a gap of 20 or more
      // stops the merge, but only if both pieces are at least 40 wide; a narrow piece may be
      // joined across a larger gap.
      const int h_gap = std::max(part_box.left(), neighbour_box.left()) -
                        std::min(part_box.right(), neighbour_box.right());
      if (h_gap >= mean_gap_ * kHorizontalGapMergeFraction && UsableWidth(part_box) >= mean_gap_ &&
          UsableWidth(neighbour_box) >= mean_gap_) {
        if (debug) {
          tprintf("Neighbour failed hgap test\n");
        }
        continue;
      }
      if (debug) {
        tprintf("Running grid-based merge between:\n");
        part->Print();
        neighbour->Print();
      }
      // The neighbour leaves through the search that found it, so that search can go on. The
      // partition itself is removed once, through gsearch, because its box is about to grow;
      // rsearch did not see that removal and has to be repositioned.
      rsearch.RemoveBBox();
      if (!modified_box) {
        gsearch.RemoveBBox();
        rsearch.RepositionIterator();
        modified_box = true;
      }
      part->Absorb(neighbour, width_callback());
    }
    if (modified_box) {
      part_grid_.InsertBBox(true, true, part);
      gsearch.RepositionIterator();
    }
  }
}

// Gives each noise blob without an owner to the nearest suitable partition around it, if that is
// close enough for its text height. Blobs left without an owner are dropped at the end.
void ColumnFinder::InsertRemainingNoise(TO_BLOCK *block) {
  BLOBNBOX_IT blob_it(&block->noise_blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    if (blob->owner() != nullptr) {
      continue;
    }
    TBOX search_box(blob->bounding_box());
    const bool debug = AlignedBlob::WithinTestRegion(2, search_box.left(), search_box.bottom());
    // One grid cell of padding on each side bounds how far away a partition can be and still be a
    // candidate.
    search_box.pad(gridsize(), gridsize());
    PartGridSearch rsearch(&part_grid_);
    rsearch.SetUniqueReturns(true);
    rsearch.StartRectSearch(search_box);
    ColPartition *best_part = nullptr;
    int best_distance = 0;
    ColPartition *part;
    while ((part = rsearch.NextRectSearch()) != nullptr) {
      if (IsLineOrImageBlobType(part->blob_type()) || part->type() == PBT_NOISE) {
        continue;
      }
      const int distance =
          line_projection_.DistanceOfBoxFromPartition(blob->bounding_box(), *part, denorm_, debug);
      // On equal distances the partition found first is kept.
      if (best_part == nullptr || distance < best_distance) {
        best_part = part;
        best_distance = distance;
      }
    }
    // The limit grows with the text height. AddBox leaves the medians alone, so blobs added here
    // do not shift the limit for later ones.
    if (best_part != nullptr &&
        best_distance < kMaxNeighbourDistFactor * best_part->median_height()) {
      if (debug) {
        tprintf("Adding noise blob with distance %d, thr=%g:box:", best_distance,
                kMaxNeighbourDistFactor * best_part->median_height());
        blob->bounding_box().print();
        tprintf("To partition:");
        best_part->Print();
      }
      // Removed before AddBox and put back after it, because the grid files the partition by the
      // box that AddBox extends.
      part_grid_.RemoveBBox(best_part);
      best_part->AddBox(blob);
      part_grid_.InsertBBox(true, true, best_part);
      // AddBox does not set the owner, so it is done here; the owner is what spares the blob from
      // the clean-up after the loop.
      blob->set_owner(best_part);
      blob->set_flow(best_part->flow());
      blob->set_region_type(best_part->blob_type());
    } else {
      blob->set_region_type(BRT_NOISE);
    }
  }
  block->DeleteUnownedNoise();
}

void ColumnFinder::GridInsertHLinePartitions() {
  TabVector_IT hline_it(&hline_vectors_);
  for (hline_it.mark_cycle_pt(); !hline_it.cycled_list(); hline_it.forward()) {
    TabVector *hline = hline_it.data();
    int bottom, top;
    HLineBox(*hline, &bottom, &top);
    ColPartition *part = ColPartition::MakeLinePartition(
        BRT_HLINE, vertical_skew_, hline->start().x(), bottom, hline->end().x(), top);
    part->set_type(PBT_HORZ_LINE);
    InsertLinePartition(&part_grid_, part);
  }
}

void ColumnFinder::GridInsertVLinePartitions() {
  TabVector_IT vline_it(dead_vectors());
  for (vline_it.mark_cycle_pt(); !vline_it.cycled_list(); vline_it.forward()) {
    TabVector *vline = vline_it.data();
    // The list can hold vectors that are not separators, and those get no line partition.
    if (!vline->IsSeparator()) {
      continue;
    }
    int left = std::min(vline->start().x(), vline->end().x());
    int right = std::max(vline->start().x(), vline->end().x()) + vline->mean_width();
    // The same widening as in HLineBox, turned on its side: 80-80 becomes 79-80, and 0-0 becomes
    // 0-1.
    if (left == right) {
      if (left < 1) {
        right = left + 1;
      } else {
        --left;
      }
    }
    ColPartition *part = ColPartition::MakeLinePartition(
        BRT_VLINE, vertical_skew_, left, vline->start().y(), right, vline->end().y());
    part->set_type(PBT_VERT_LINE);
    InsertLinePartition(&part_grid_, part);
  }
}

// Drops a line's partition if text rests on the line and no table is near it. The whole search is
// read before anything is removed, since a table found late must still save the line.
void ColumnFinder::GridRemoveUnderlinePartitions() {
  TabVector_IT hline_it(&hline_vectors_);
  for (hline_it.mark_cycle_pt(); !hline_it.cycled_list(); hline_it.forward()) {
    TabVector *hline = hline_it.data();
    // A line that crosses others is kept, whatever text stands on it.
    if (hline->intersects_other_lines()) {
      continue;
    }
    int bottom, top;
    HLineBox(*hline, &bottom, &top);
    const TBOX line_box(hline->start().x(), bottom, hline->end().x(), top);
    // The search reaches one line height beyond the line both ways: a line at 100-104 is searched
    // from 96 to 108, and text counts if its median bottom lies from 100 to 108. An empty line box
    // is searched as it is.
    TBOX search_box = line_box;
    int search_top = top;
    if (!line_box.null_box()) {
      // Text underlined by the line sits within the line's height above it.
      search_box = TBOX(line_box.left(), 2 * bottom - top, line_box.right(), 2 * top - bottom);
      search_top = 2 * top - bottom;
    }
    bool touched_table = false;
    bool any_part = false;
    ColPartition *line_part = nullptr;
    PartGridSearch part_search(&part_grid_);
    part_search.SetUniqueReturns(true);
    part_search.StartRectSearch(search_box);
    ColPartition *covered;
    while ((covered = part_search.NextRectSearch()) != nullptr) {
      if (covered->type() == PBT_TABLE) {
        touched_table = true;
        break;
      } else if (covered->IsTextType()) {
        const int text_bottom = covered->median_bottom();
        if (text_bottom >= bottom && text_bottom <= search_top) {
          any_part = true;
        }
      } else if (covered->blob_type() == BRT_HLINE && line_box.contains(covered->bounding_box()) &&
                 !(covered->bounding_box() == line_box)) {
        // Remembered only, as removing it now would change the grid under the running search. If
        // several match, the last one found is kept.
        line_part = covered;
      }
    }
    if (line_part != nullptr && !touched_table && any_part) {
      // It must leave the grid before it is deleted, or the cells would keep a dangling pointer.
      part_grid_.RemoveBBox(line_part);
      delete line_part;
    }
  }
}

// Whether no other text partition lies within two of the partition's
// heights above or below it, anywhere across the page.
bool ColumnFinder::LoneLine(const ColPartition &part) {
  const TBOX &box = part.bounding_box();
  // A line at 200-230 has a reach of 60, so the band runs from 140 to 290, cut to the page and as
  // wide as the page.
  const int reach = 2 * box.height();
  TBOX band(bleft_.x(), std::max(box.bottom() - reach, int{bleft_.y()}), tright_.x(),
            std::min(box.top() + reach, int{tright_.y()}));
  PartGridSearch rsearch(&part_grid_);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(band);
  ColPartition *other;
  while ((other = rsearch.NextRectSearch()) != nullptr) {
    if (other != &part && other->blob_type() == BRT_TEXT) {
      return false;
    }
  }
  return true;
}

// Types each partition against the column set of its grid row. Changing a type does not move a
// box, so nothing is reinserted, and LoneLine only reads the grid through a search of its own,
// which leaves this one undisturbed.
void ColumnFinder::SetPartitionTypes() {
  PartGridSearch gsearch(&part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    part->SetPartitionType(resolution_, best_columns_[gsearch.GridY()]);
    // A short line in a column gap is taken for a mark in the gutter; alone
    // across the page (a page number under the columns) it is text, kept
    // as a line of its own.
    if (part->type() == PBT_NOISE && part->blob_type() == BRT_TEXT && LoneLine(*part)) {
      part->set_type(PBT_PULLOUT_TEXT);
    }
  }
}

// Works on chains of partitions that are each other's single partner. A partition with a single
// upper partner is only checked for consistency; one without it but with a single lower partner is
// the top of a chain, and smoothing starts there. A chain is thus handled from its top and not
// again from its middle.
void ColumnFinder::SmoothPartnerRuns() {
  PartGridSearch gsearch(&part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    ColPartition *partner = part->SingletonPartner(true);
    if (partner != nullptr) {
      // The link must hold both ways. Both partitions are printed first because the assertion
      // below ends the program.
      if (partner->SingletonPartner(false) != part) {
        tprintf("Ooops! Partition:(%d partners)", part->upper_partners()->length());
        part->Print();
        tprintf("has singleton partner:(%d partners", partner->lower_partners()->length());
        partner->Print();
        tprintf("but its singleton partner is:");
        if (partner->SingletonPartner(false) == nullptr) {
          tprintf("NULL\n");
        } else {
          partner->SingletonPartner(false)->Print();
        }
      }
      ASSERT_HOST(partner->SingletonPartner(false) == part);
    } else if (part->SingletonPartner(false) != nullptr) {
      // Three columns give 7 positions, the columns plus the gaps between and outside them, which
      // is the numbering that GridSplitPartitions decodes.
      ColPartitionSet *column_set = best_columns_[gsearch.GridY()];
      const int column_count = column_set->ColumnCount();
      part->SmoothPartnerRun(column_count * 2 + 1);
    }
  }
}

} // namespace zorvangel
