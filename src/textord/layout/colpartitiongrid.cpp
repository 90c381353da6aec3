// The partition grid: construction, merging and splitting of overlapping
// partitions, partners and captions, margins and column candidates,
// region-type smoothing, blob retyping, disposal, rebuilds and extraction
// as blocks.
#include "colpartitiongrid.h"

#include <algorithm>
#include <cstdint>

#include "aligned_runs.h"
#include "colpartitionset.h"
#include "errcode.h"
#include "ocrblock.h"
#include "photo_mask.h"
#include "polyblk.h"
#include "tab_finder.h"
#include "tab_vectors.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Debug output of the grid operations is limited to the test region.
const int kGridTestLevel = 2;

// Region-type smoothing: the search box reaches this many times
// max(gridsize, smaller box side) beyond the partition.
const int kSmoothPadding = 6;
// A neighbour counts at most this many times, once per blob.
const int kMaxNeighbourEntries = 4;
// A kind must lead the others by this count to decide a direction.
const int kSmoothDecisionMargin = 4;
// Image pixels in the search box give image this head start.
const int kImageBias = kSmoothDecisionMargin / 2;
// Decisions farther than this many times the smaller box side are ignored,
const int kMaxDecisionSideMultiple = 4;
// ...but never below this many cells.
const int kMinDecisionGridMultiple = 2;

// Partners lie at most this many median heights (widths for vertical
// partitions) away.
const double kMaxPartnerDepth = 1.75;
// A caption has at most this many lines.
const int kMaxCaptionLines = 7;
// A caption ends at a gap greater than this fraction of the mean line
// height...
const double kMinCaptionGapHeightRatio = 0.5;
// ...and greater than this multiple of the smallest gap seen.
const double kMinCaptionGapRatio = 2.0;
// The smallest gap before any is measured.
const int kInitialSmallestGap = 32767;

// Margins: the column limits are widened by this many pixels each side,
const int kColumnWidthMargin = 20;
// and a partition limits a margin only when it overlaps the range by this
// fraction of the smaller height.
const double kMarginOverlapFraction = 0.25;

// A big blob is split out of a partition when it is taller than this many
// times the rest of the partition.
const double kBigPartSizeRatio = 1.75;

// The small overlap that merging tolerates between partitions.
int OverlapAllowance(int gridsize) {
  // Adding 0.5 before the cast rounds to the nearest pixel: a grid size of 30 allows 8, a grid
  // size of 1 allows 0.
  return static_cast<int>(0.25 * gridsize + 0.5);
}

// Blob types that may merge or link: equal or unknown, never rule lines.
bool TypesMatch(const ColPartition &part1, const ColPartition &part2) {
  // Unknown matches horizontal text and vertical text alike, although those two do not match each
  // other, so a match between A and B and between B and C says nothing about A and C. Two rule
  // lines of the same kind still fail.
  BlobRegionType type1 = part1.blob_type();
  BlobRegionType type2 = part2.blob_type();
  return (type1 == type2 || type1 == BRT_UNKNOWN || type2 == BRT_UNKNOWN) && type1 != BRT_HLINE &&
         type1 != BRT_VLINE && type2 != BRT_HLINE && type2 != BRT_VLINE;
}

// Rule lines, images and noise never merge.
bool IsUnMergeableType(const ColPartition &part) {
  // Noise is read here from the block type, which comes from the column span, while the other
  // tests read the blob type. The two are set at different times and need not agree.
  BlobRegionType type = part.blob_type();
  return type == BRT_HLINE || type == BRT_VLINE || type == BRT_RECTIMAGE || type == BRT_POLYIMAGE ||
         part.type() == PBT_NOISE;
}

// Whether candidate may be merged into part: matching types, close enough,
// and overlapping in their cores or a diacritic over its base.
bool OKMergeCandidate(const ColPartition *part, const ColPartition *candidate, bool debug) {
  const TBOX &part_box = part->bounding_box();
  if (candidate == part) {
    return false;
  }
  // Mergeability is tested for the candidate alone, so the two arguments are not interchangeable.
  // The caller has to vouch for part, as MergePart does before its loop starts.
  if (!TypesMatch(*part, *candidate) || IsUnMergeableType(*candidate)) {
    return false;
  }
  const TBOX &c_box = candidate->bounding_box();
  if (debug) {
    tprintf("Examining merge candidate:");
    c_box.print();
  }
  // When either one is vertical, the distance across decides alone and no core overlap is asked
  // for. Medians of 100 to 120 and 126 to 146 are 6 apart, which passes if the wider box is 20
  // wide, the limit then being 10. Overlapping medians give a negative distance and pass as well.
  if (part->IsVerticalType() || candidate->IsVerticalType()) {
    int h_dist = std::max(part->median_left(), candidate->median_left()) -
                 std::min(part->median_right(), candidate->median_right());
    if (h_dist >= std::max(part_box.width(), c_box.width()) / 2) {
      if (debug) {
        tprintf("Too far away: h_dist = %d\n", h_dist);
      }
      return false;
    }
    return true;
  }
  int v_dist = 0;
  // A median bottom of INT32_MAX marks medians that were never measured. Subtracting with it would
  // give a meaningless distance, so v_dist stays 0 and the overlap and diacritic tests decide.
  if (part->median_bottom() != INT32_MAX && candidate->median_bottom() != INT32_MAX) {
    v_dist = std::max(part->median_bottom(), candidate->median_bottom()) -
             std::min(part->median_top(), candidate->median_top());
  }
  if (v_dist >= std::max(part_box.height(), c_box.height()) / 2) {
    if (debug) {
      tprintf("Too far away: v_dist = %d\n", v_dist);
    }
    return false;
  }
  if (part->VSignificantCoreOverlap(*candidate) || part->OKDiacriticMerge(*candidate, debug) ||
      candidate->OKDiacriticMerge(*part, debug)) {
    return true;
  }
  if (debug) {
    tprintf("Candidate fails overlap and diacritic tests!\n");
  }
  return false;
}

// The area by which merging merge1 and merge2 would increase their overlap
// with the partitions of parts; negative when the merge removes overlap.
int IncreaseInOverlap(const ColPartition *merge1, const ColPartition *merge2, int ok_overlap,
                      ColPartition_CLIST *parts) {
  ASSERT_HOST(merge1 != nullptr && merge2 != nullptr);
  int total_area = 0;
  ColPartition_C_IT it(parts);
  TBOX merged_box(merge1->bounding_box());
  merged_box += merge2->bounding_box();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    if (part == merge1 || part == merge2) {
      continue;
    }
    TBOX part_box = part->bounding_box();
    int overlap_area = part_box.intersection(merged_box).area();
    // A partition that tolerates the merged box adds nothing to the sum. For the others, take
    // boxes one unit high: merge1 spans 0 to 10, merge2 8 to 20 and part 5 to 15. The merged box
    // covers 10 of part, merge1 alone covered 5 and merge2 7, and they share 2 of it, so the
    // increase is 10 - 5 - 7 + 2 = 0.
    if (overlap_area > 0 && !part->OKMergeOverlap(*merge1, *merge2, ok_overlap, false)) {
      total_area += overlap_area;
      // Take away the overlap that existed before, counting the three-way
      // overlap only once.
      overlap_area = part_box.intersection(merge1->bounding_box()).area();
      total_area -= overlap_area;
      TBOX intersection_box = part_box.intersection(merge2->bounding_box());
      overlap_area = intersection_box.area();
      if (overlap_area > 0) {
        total_area -= overlap_area;
        intersection_box &= merge1->bounding_box();
        total_area += intersection_box.area();
      }
    }
  }
  return total_area;
}

// The test of SplitOverlappingPartitions for taking the biggest blob out of
// part: true, with the blob in *excluded, when the rest of part clears
// other_box and the blob is much taller than the rest.
bool BigBlobStandsOut(ColPartition *part, const TBOX &other_box, BLOBNBOX **excluded) {
  // Needs a partition of at least two blobs, which both callers check, because the rest has to
  // have a height to compare with. If the rest is 20 high, the biggest blob must be more than 35
  // high. Nothing is removed here; taking the blob out is left to the caller.
  BLOBNBOX *biggest = part->BiggestBox();
  TBOX shrunken = part->BoundsWithoutBox(biggest);
  if (!shrunken.overlap(other_box) &&
      biggest->bounding_box().height() > kBigPartSizeRatio * shrunken.height()) {
    *excluded = biggest;
    return true;
  }
  return false;
}

// Keeps a padded edge inside the 16-bit range of a box.
int ClampToBoxRange(int value) {
  // Box coordinates are 16 bits wide, so a padded edge beyond them would wrap round to the
  // opposite side and turn the search box inside out. The lower bound is -32767, which keeps the
  // range symmetric.
  return std::clamp(value, -INT16_MAX, static_cast<int>(INT16_MAX));
}

} // namespace

ColPartitionGrid::ColPartitionGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BBGrid<ColPartition, ColPartition_CLIST, ColPartition_C_IT>(gridsize, bleft, tright) {}

ColPartitionGrid::~ColPartitionGrid() = default;

// After the base class has had the click, a radius search around the point supplies nearby
// partitions, and those whose box holds the point, edges included, are printed. Unique returns
// keep a partition that spans several cells from being printed more than once.
void ColPartitionGrid::HandleClick(int x, int y) {
  BBGrid<ColPartition, ColPartition_CLIST, ColPartition_C_IT>::HandleClick(x, y);
  ColPartitionGridSearch radsearch(this);
  radsearch.SetUniqueReturns(true);
  radsearch.StartRadiusSearch(x, y, 1);
  ColPartition *neighbour;
  FCOORD click(static_cast<float>(x), static_cast<float>(y));
  while ((neighbour = radsearch.NextRadiusSearch()) != nullptr) {
    const TBOX &nbox = neighbour->bounding_box();
    if (nbox.left() <= click.x() && click.x() <= nbox.right() && nbox.bottom() <= click.y() &&
        click.y() <= nbox.top()) {
      tprintf("Block box:");
      nbox.print();
      neighbour->Print();
    }
  }
}

void ColPartitionGrid::ClaimBoxes() {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    part->ClaimBoxes();
  }
}

// Moves the partitions out of the grid: once the cells are cleared, the caller's list is what
// holds them. Clearing has to wait until the search is over, since the search walks those cells.
// The rebuilding methods start with this, because a new origin or a changed box would leave
// partitions filed under cells that no longer fit them.
void ColPartitionGrid::CollectAllParts(ColPartition_LIST *parts) {
  ColPartition_IT part_it(parts);
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    part_it.add_to_end(part);
  }
  Clear();
}

// Merging and splitting.

void ColPartitionGrid::Merges(const PartBoxCallback &box_cb,
                              const PartConfirmCallback &confirm_cb) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    // A merge takes the absorbed partition out of the cells and files the grown one anew, which
    // can pull list entries from under the running search. It has to be repositioned before its
    // next step.
    if (MergePart(box_cb, confirm_cb, part)) {
      gsearch.RepositionIterator();
    }
  }
}

// Grows part greedily: it looks for candidates in the box the callback gives, absorbs the best
// one, and starts again from the larger box until a round brings no merge. A true result means
// part has been changed and filed again, so a caller in the middle of a grid search must
// reposition it.
bool ColPartitionGrid::MergePart(const PartBoxCallback &box_cb,
                                 const PartConfirmCallback &confirm_cb, ColPartition *part) {
  if (IsUnMergeableType(*part)) {
    return false;
  }
  bool any_done = false;
  bool merge_done;
  do {
    merge_done = false;
    TBOX box = part->bounding_box();
    bool debug = AlignedBlob::WithinTestRegion(kGridTestLevel, box.left(), box.bottom());
    if (debug) {
      tprintf("Merge candidate:");
      box.print();
    }
    // The callback can change the search box or refuse the partition. A refusal ends the loop, but
    // merges made in earlier rounds stand and are still reported.
    if (!box_cb(part, &box)) {
      break;
    }
    ColPartition_CLIST merge_candidates;
    FindMergeCandidates(part, box, debug, &merge_candidates);
    int overlap_increase;
    ColPartition *neighbour =
        BestMergeCandidate(part, &merge_candidates, debug, confirm_cb, &overlap_increase);
    // An increase of 0 is accepted, so a merge that leaves the total overlap as it was goes ahead.
    // A positive increase ends the loop: merge_done stays false and no second-best candidate is
    // tried.
    if (neighbour != nullptr && overlap_increase <= 0) {
      if (debug) {
        tprintf("Merging:hoverlap=%d, voverlap=%d, OLI=%d\n", part->HCoreOverlap(*neighbour),
                part->VCoreOverlap(*neighbour), overlap_increase);
      }
      // Both partitions leave the grid before Absorb changes part's box. The grid files its
      // contents by box, so removing part afterwards would search the wrong cells and leave stale
      // pointers in the old ones.
      RemoveBBox(neighbour);
      RemoveBBox(part);
      part->Absorb(neighbour, WidthCallback());
      InsertBBox(true, true, part);
      merge_done = true;
      any_done = true;
    } else if (neighbour != nullptr) {
      if (debug) {
        tprintf("Overlapped when merged with increase %d: ", overlap_increase);
        neighbour->bounding_box().print();
      }
    } else if (debug) {
      tprintf("No candidate neighbour returned\n");
    }
  } while (merge_done);
  return any_done;
}

// A candidate must first suit part by itself, and then the box around the two must be acceptable
// to the partitions it would run into. The result is sorted by left edge and free of repeats, an
// order that BestMergeCandidate relies on when it walks two lists side by side.
void ColPartitionGrid::FindMergeCandidates(const ColPartition *part, const TBOX &search_box,
                                           bool debug, ColPartition_CLIST *candidates) {
  int ok_overlap = OverlapAllowance(gridsize());
  const TBOX &part_box = part->bounding_box();
  ColPartitionGridSearch rsearch(this);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  ColPartition *candidate;
  while ((candidate = rsearch.NextRectSearch()) != nullptr) {
    if (!OKMergeCandidate(part, candidate, debug)) {
      continue;
    }
    const TBOX &c_box = candidate->bounding_box();
    // When one box contains the other, the merged box equals the larger one and cannot reach
    // anything new, so the search for objecting neighbours is skipped.
    if (!part_box.contains(c_box) && !c_box.contains(part_box)) {
      // The merged box must not run into others that cannot stand it.
      TBOX merged_box(part_box);
      merged_box += c_box;
      ColPartitionGridSearch msearch(this);
      msearch.SetUniqueReturns(true);
      msearch.StartRectSearch(merged_box);
      ColPartition *neighbour;
      // The loop breaks at the first neighbour that objects, leaving neighbour set; running to the
      // end leaves it null and the candidate is kept. A neighbour does not object if it tolerates
      // the overlap, if it already overlaps one of the two, or if it could itself merge with one
      // of them.
      while ((neighbour = msearch.NextRectSearch()) != nullptr) {
        if (neighbour == part || neighbour == candidate) {
          continue;
        }
        if (neighbour->OKMergeOverlap(*part, *candidate, ok_overlap, false)) {
          continue;
        }
        TBOX n_box = neighbour->bounding_box();
        if (n_box.overlap(part_box) || n_box.overlap(c_box)) {
          continue;
        }
        if (OKMergeCandidate(part, neighbour, false) ||
            OKMergeCandidate(candidate, neighbour, false)) {
          continue;
        }
        break;
      }
      if (neighbour != nullptr) {
        if (debug) {
          tprintf("Combined box overlaps another that is not OK despite allowance of %d:",
                  ok_overlap);
          neighbour->bounding_box().print();
          tprintf("Reason:");
          // These tests are repeated with debug on for the reasons they print; their results are
          // dropped.
          OKMergeCandidate(part, neighbour, true);
          tprintf("...and:");
          OKMergeCandidate(candidate, neighbour, true);
          tprintf("Overlap:");
          neighbour->OKMergeOverlap(*part, *candidate, ok_overlap, true);
        }
        continue;
      }
    }
    if (debug) {
      tprintf("Adding candidate:");
      candidate->bounding_box().print();
    }
    candidates->add_sorted(SortByBoxLeft<ColPartition>, true, candidate);
  }
}

// Picks the candidate whose merge adds the least overlap, ties going to the one that adds the
// least area. The increase reported is the winner's own, unless all the candidates could be merged
// together, when overlap with fellow candidates is disregarded. If confirm_cb refuses them all the
// result is null and the reported increase means nothing, so test the pointer before the number.
ColPartition *ColPartitionGrid::BestMergeCandidate(const ColPartition *part,
                                                   ColPartition_CLIST *candidates, bool debug,
                                                   const PartConfirmCallback &confirm_cb,
                                                   int *overlap_increase) {
  if (overlap_increase != nullptr) {
    *overlap_increase = 0;
  }
  if (candidates->empty()) {
    return nullptr;
  }
  int ok_overlap = OverlapAllowance(gridsize());
  // Everything the merged result could touch.
  const TBOX &part_box = part->bounding_box();
  TBOX full_box(part_box);
  ColPartition_C_IT it(candidates);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    full_box += it.data()->bounding_box();
  }
  ColPartition_CLIST neighbours;
  // full_box covers part and all the candidates, so this one search finds the neighbours for each
  // possible merge. The candidates themselves are among them; part is left out.
  FindOverlappingPartitions(full_box, part, &neighbours);
  if (debug) {
    tprintf("Finding best merge candidate from %d, %d neighbours for box:", candidates->length(),
            neighbours.length());
    part_box.print();
  }
  // The neighbours that are not candidates, by a walk of both sorted lists.
  ColPartition_CLIST non_candidate_neighbours;
  ColPartition_C_IT n_it(&non_candidate_neighbours);
  ColPartition_C_IT nb_it(&neighbours);
  it.move_to_first();
  it.mark_cycle_pt();
  // Both lists are sorted by left edge, so the candidate iterator moves forward once and never
  // starts again. A neighbour is taken for a candidate when the boxes are equal; the pointers are
  // not compared.
  for (nb_it.mark_cycle_pt(); !nb_it.cycled_list(); nb_it.forward()) {
    ColPartition *neighbour = nb_it.data();
    while (!it.cycled_list() && SortByBoxLeft(it.data(), neighbour) < 0) {
      it.forward();
    }
    if (!it.cycled_list() && it.data()->bounding_box() == neighbour->bounding_box()) {
      continue;
    }
    n_it.add_to_end(neighbour);
  }
  ColPartition *best_candidate = nullptr;
  int best_increase = INT32_MAX;
  int best_area = 0;
  int worst_nc_increase = 0;
  for (it.move_to_first(), it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *candidate = it.data();
    if (confirm_cb && !confirm_cb(part, candidate)) {
      if (debug) {
        tprintf("Candidate not confirmed:");
        candidate->bounding_box().print();
      }
      continue;
    }
    int increase = IncreaseInOverlap(part, candidate, ok_overlap, &neighbours);
    const TBOX &cand_box = candidate->bounding_box();
    if (best_candidate == nullptr || increase < best_increase) {
      best_candidate = candidate;
      best_increase = increase;
      // The added area is the union less the candidate's own box. A candidate 40 by 20 and a part
      // 60 by 20 with a gap of 10 between them on one line give 110 * 20 - 40 * 20 = 1400.
      best_area = cand_box.bounding_union(part_box).area() - cand_box.area();
      if (debug) {
        tprintf("New best merge candidate has increase %d, area %d, over box:", increase,
                best_area);
        full_box.print();
        candidate->Print();
      }
    } else if (increase == best_increase) {
      int area = cand_box.bounding_union(part_box).area() - cand_box.area();
      if (area < best_area) {
        best_area = area;
        best_candidate = candidate;
      }
    }
    increase = IncreaseInOverlap(part, candidate, ok_overlap, &non_candidate_neighbours);
    // The worst increase over all confirmed candidates is kept here, not just the winner's,
    // because the reasoning after the loop is about merging the whole group.
    if (increase > worst_nc_increase) {
      worst_nc_increase = increase;
    }
  }
  int result = best_increase;
  // Suppose the best candidate adds 300 against all neighbours but the worst increase against
  // outsiders is 0. If the candidates all suit one another, 0 is reported and MergePart goes
  // ahead; if a single pair does not, 300 is reported and it stops.
  if (worst_nc_increase < best_increase) {
    // The extra overlap is only with other candidates; it is fine when the
    // candidates could all be merged together.
    bool all_compatible = true;
    for (it.move_to_first(), it.mark_cycle_pt(); !it.cycled_list() && all_compatible;
         it.forward()) {
      ColPartition *candidate = it.data();
      // A candidate that joins part as a diacritic is excused from suiting the other candidates.
      if (candidate->OKDiacriticMerge(*part, false)) {
        continue;
      }
      // The inner iterator starts as a copy of the outer one and cycles round the whole list, so
      // pairs are tried in both orders until one fails. The order matters, since OKMergeCandidate
      // checks the mergeable type of its second argument alone.
      ColPartition_C_IT it2(it);
      for (it2.mark_cycle_pt(); !it2.cycled_list(); it2.forward()) {
        ColPartition *candidate2 = it2.data();
        if (candidate2 != candidate && !OKMergeCandidate(candidate, candidate2, false)) {
          if (debug) {
            tprintf("NC overlap failed:Candidate:");
            candidate2->bounding_box().print();
            tprintf("fails to be a good merge with:");
            candidate->bounding_box().print();
          }
          all_compatible = false;
          break;
        }
      }
    }
    if (all_compatible) {
      result = worst_nc_increase;
    }
  }
  if (overlap_increase != nullptr) {
    *overlap_increase = result;
  }
  return best_candidate;
}

void ColPartitionGrid::FindOverlappingPartitions(const TBOX &box, const ColPartition *not_this,
                                                 ColPartition_CLIST *parts) {
  ColPartitionGridSearch rsearch(this);
  // The search can return a partition once for each cell it covers. The sorted insertion with its
  // unique flag drops the repeats, so unique returns are not switched on here.
  rsearch.StartRectSearch(box);
  ColPartition *part;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    if (part != not_this) {
      parts->add_sorted(SortByBoxLeft<ColPartition>, true, part);
    }
  }
}

// Sums the overlap as seen from each partition, so an overlapping pair is met from both sides and
// its area counts twice. Pass null to get the number alone. Otherwise a grid is created at the
// first real overlap, filled with shallow copies and left to the caller; with no overlap the
// caller's pointer stays as it was.
int ColPartitionGrid::ComputeTotalOverlap(ColPartitionGrid **overlap_grid) {
  int total_overlap = 0;
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    ColPartition_CLIST neighbors;
    const TBOX &part_box = part->bounding_box();
    FindOverlappingPartitions(part_box, part, &neighbors);
    ColPartition_C_IT n_it(&neighbors);
    bool any_part_overlap = false;
    for (n_it.mark_cycle_pt(); !n_it.cycled_list(); n_it.forward()) {
      const TBOX &n_box = n_it.data()->bounding_box();
      int overlap = n_box.intersection(part_box).area();
      if (overlap > 0 && overlap_grid != nullptr) {
        if (*overlap_grid == nullptr) {
          *overlap_grid = new ColPartitionGrid(gridsize(), bleft(), tright());
        }
        (*overlap_grid)->InsertBBox(true, true, n_it.data()->ShallowCopy());
        if (!any_part_overlap) {
          (*overlap_grid)->InsertBBox(true, true, part->ShallowCopy());
        }
      }
      any_part_overlap = true;
      total_overlap += overlap;
    }
  }
  return total_overlap;
}

// For an overlap beyond the allowance the remedies are tried in a fixed order: lift a big blob out
// of part, lift one out of the neighbour, then split one of the two. Any repair leaves the inner
// search, because the boxes it was working with have changed, so one visit to a partition makes at
// most one repair. Blobs that are lifted out end up in big_parts.
void ColPartitionGrid::SplitOverlappingPartitions(ColPartition_LIST *big_parts,
                                                  const FCOORD &deskew) {
  int ok_overlap = OverlapAllowance(gridsize());
  // A deskew vector of (1, 0) is no rotation at all, so the further look at an overlap in levelled
  // coordinates is taken just when the page is really turned.
  const bool turned = deskew.x() != 1.0f || deskew.y() != 0.0f;
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    int unresolved_overlaps = 0;
    ColPartitionGridSearch rsearch(this);
    rsearch.SetUniqueReturns(true);
    rsearch.StartRectSearch(part->bounding_box());
    ColPartition *neighbour;
    while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
      if (neighbour == part) {
        continue;
      }
      const TBOX &neighbour_box = neighbour->bounding_box();
      // Passing the same partition as both halves of the merge asks whether the other one can live
      // with it as it stands. Both have to agree before an overlap is let through.
      if (neighbour->OKMergeOverlap(*part, *part, ok_overlap, false) &&
          part->OKMergeOverlap(*neighbour, *neighbour, ok_overlap, false)) {
        continue;
      }
      if (turned && part->OKLevelOverlap(*neighbour, deskew, ok_overlap)) {
        continue;
      }
      // Take a big blob out of part when that ends the overlap.
      BLOBNBOX *excluded = nullptr;
      if (part->boxes_count() > 1) {
        if (BigBlobStandsOut(part, neighbour_box, &excluded)) {
          // The outer search stands on part and the inner one on neighbour, so each partition is
          // removed through its own search. It has to happen before RemoveBox shrinks the box by
          // which the partition is filed.
          gsearch.RemoveBBox();
          part->RemoveBox(excluded);
          ColPartition::MakeBigPartition(excluded, big_parts);
          InsertBBox(true, true, part);
          gsearch.RepositionIterator();
          break;
        }
      } else if (part->IsSingleton() && part->bounding_box().contains(neighbour_box)) {
        // A single blob cannot be split, and cutting a neighbour that lies wholly inside it would
        // leave both pieces inside. The overlap is therefore just counted, and the total is judged
        // after the inner search.
        ++unresolved_overlaps;
        continue;
      }
      // The same for a big blob of the neighbour.
      if (neighbour->boxes_count() > 1 &&
          BigBlobStandsOut(neighbour, part->bounding_box(), &excluded)) {
        rsearch.RemoveBBox();
        neighbour->RemoveBox(excluded);
        ColPartition::MakeBigPartition(excluded, big_parts);
        InsertBBox(true, true, neighbour);
        gsearch.RepositionIterator();
        break;
      }
      // Otherwise split one of them where it overlaps the other.
      int part_overlap_count = part->CountOverlappingBoxes(neighbour_box);
      int neighbour_overlap_count = neighbour->CountOverlappingBoxes(part->bounding_box());
      ColPartition *right_part = nullptr;
      // The partition with fewer blobs in the overlap is split, the neighbour on a tie. With 2
      // overlapping blobs in the neighbour and 5 in part, the neighbour is cut. A part of one blob
      // cannot be cut, so then the neighbour is chosen whatever the counts are.
      if (neighbour_overlap_count <= part_overlap_count || part->IsSingleton()) {
        BLOBNBOX *split_blob = neighbour->OverlapSplitBlob(part->bounding_box());
        if (split_blob == nullptr) {
          continue;
        }
        rsearch.RemoveBBox();
        right_part = neighbour->SplitAtBlob(split_blob);
        InsertBBox(true, true, neighbour);
        ASSERT_HOST(right_part != nullptr);
      } else {
        BLOBNBOX *split_blob = part->OverlapSplitBlob(neighbour_box);
        if (split_blob == nullptr) {
          continue;
        }
        gsearch.RemoveBBox();
        right_part = part->SplitAtBlob(split_blob);
        InsertBBox(true, true, part);
        ASSERT_HOST(right_part != nullptr);
      }
      // The piece cut off is a new partition that no cell knows yet. Left out, its blobs would be
      // missing from all later grid searches.
      InsertBBox(true, true, right_part);
      gsearch.RepositionIterator();
      rsearch.RepositionIterator();
      break;
    }
    if (unresolved_overlaps > 2 && part->IsSingleton()) {
      // A lone blob over several others belongs to no text line.
      RemoveBBox(part);
      part->set_block_owned(true);
      ColPartition_IT big_it(big_parts);
      big_it.add_to_end(part);
      gsearch.RepositionIterator();
    }
  }
}

// Partners and figure captions.

void ColPartitionGrid::FindPartitionPartners() {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    // Vertical partitions store their partners in the same two lists, turned sideways: the left
    // partner goes where an upper one would, the right partner where a lower one would.
    if (part->IsVerticalType()) {
      FindVPartitionPartners(true, part);
      FindVPartitionPartners(false, part);
    } else {
      FindPartitionPartners(true, part);
      FindPartitionPartners(false, part);
    }
  }
}

// Searches away from the middle of part and links the nearest neighbour of matching type whose
// median centre lies on the wanted side. Noise neither gets a partner nor serves as one.
void ColPartitionGrid::FindPartitionPartners(bool upper, ColPartition *part) {
  if (part->type() == PBT_NOISE) {
    return;
  }
  // Wide arithmetic: the medians of a partition without blobs are unset
  // extremes.
  const int64_t top = part->median_top();
  const int64_t bottom = part->median_bottom();
  const int64_t height = top - bottom;
  const int64_t mid_y = (bottom + top) / 2;
  const TBOX &box = part->bounding_box();
  ColPartitionGridSearch vsearch(this);
  vsearch.StartUpDownSearch(box.left(), box.right(), part->MidY());
  ColPartition *neighbour;
  ColPartition *best_neighbour = nullptr;
  int64_t best_dist = INT32_MAX;
  // The search flag is true for going down, so upper is passed negated. The centre test that
  // follows is still needed, as a neighbour met on the way may have its median centre on the other
  // side.
  while ((neighbour = vsearch.NextUpDownSearch(!upper)) != nullptr) {
    if (neighbour == part || neighbour->type() == PBT_NOISE) {
      continue;
    }
    int64_t neighbour_y =
        (static_cast<int64_t>(neighbour->median_bottom()) + neighbour->median_top()) / 2;
    if (upper != (neighbour_y > mid_y)) {
      continue;
    }
    const TBOX &n_box = neighbour->bounding_box();
    bool x_overlap = n_box.left() <= box.right() && n_box.right() >= box.left();
    // Two short lines of one column may share no x range at all, one set left and the other right.
    // They still qualify when each box lies within the other's margins, so margins have to be
    // computed before partners are sought.
    bool same_margins =
        n_box.left() >= part->left_margin() && box.left() >= neighbour->left_margin() &&
        box.right() <= neighbour->right_margin() && n_box.right() <= part->right_margin();
    if (!x_overlap && !same_margins) {
      continue;
    }
    if (!TypesMatch(*part, *neighbour)) {
      // Only a fallback: any acceptable neighbour replaces it.
      if (best_neighbour == nullptr) {
        best_neighbour = neighbour;
      }
      continue;
    }
    int64_t dist = upper ? neighbour->median_bottom() - top : bottom - neighbour->median_top();
    // With a median height of 20 a partner may be at most 35 away. The first matching neighbour
    // beyond that ends the search, as those still to come lie farther out; whatever was found
    // earlier is kept.
    if (static_cast<double>(dist) > kMaxPartnerDepth * static_cast<double>(height)) {
      break;
    }
    if (dist < best_dist) {
      best_dist = dist;
      best_neighbour = neighbour;
    }
  }
  if (best_neighbour != nullptr) {
    part->AddPartner(upper, best_neighbour);
  }
}

// The search for vertical partitions, with widths in the place of heights. It is stricter than the
// one for horizontal text: the boxes must share some height, margins do not help, and a neighbour
// of another type is not kept even as a fallback.
void ColPartitionGrid::FindVPartitionPartners(bool to_the_left, ColPartition *part) {
  if (part->type() == PBT_NOISE) {
    return;
  }
  const int64_t left = part->median_left();
  const int64_t right = part->median_right();
  // Unset medians have right below left. The width then becomes -1 and the distance limit -1.75,
  // which turns away a neighbour at zero or any greater distance.
  const int64_t width = right >= left ? right - left : -1;
  const int64_t mid_x = (left + right) / 2;
  const TBOX &box = part->bounding_box();
  ColPartitionGridSearch hsearch(this);
  hsearch.StartLeftRightSearch(static_cast<int>(mid_x), box.bottom(), box.top());
  ColPartition *neighbour;
  ColPartition *best_neighbour = nullptr;
  int64_t best_dist = INT32_MAX;
  while ((neighbour = hsearch.NextLeftRightSearch(to_the_left)) != nullptr) {
    if (neighbour == part || neighbour->type() == PBT_NOISE) {
      continue;
    }
    int64_t neighbour_x =
        (static_cast<int64_t>(neighbour->median_left()) + neighbour->median_right()) / 2;
    if (to_the_left != (neighbour_x < mid_x)) {
      continue;
    }
    const TBOX &n_box = neighbour->bounding_box();
    if (std::max(n_box.bottom(), box.bottom()) >= std::min(n_box.top(), box.top())) {
      continue;
    }
    if (!TypesMatch(*part, *neighbour)) {
      continue;
    }
    int64_t dist =
        to_the_left ? left - neighbour->median_right() : neighbour->median_left() - right;
    if (static_cast<double>(dist) > kMaxPartnerDepth * static_cast<double>(width)) {
      break;
    }
    if (best_neighbour == nullptr || dist < best_dist) {
      best_dist = dist;
      best_neighbour = neighbour;
    }
  }
  if (best_neighbour != nullptr) {
    part->AddPartner(to_the_left, best_neighbour);
  }
}

void ColPartitionGrid::RefinePartitionPartners(bool get_desperate) {
  ColPartitionGridSearch gsearch(this);
  // Type by type, the final pass last; refinement may merge partitions.
  for (int type = PBT_FLOWING_TEXT; type <= PBT_COUNT; ++type) {
    gsearch.StartFullSearch();
    ColPartition *part;
    while ((part = gsearch.NextFullSearch()) != nullptr) {
      part->RefinePartners(static_cast<PolyBlockType>(type), get_desperate, this);
      gsearch.RepositionIterator();
    }
  }
}

// Works on one image partition at a time in two stages. First the nearest text partner inside the
// image's width is chosen, then the chain of single partners is followed away from the image to
// find where the caption ends. It reads the partner lists and nothing else to move from line to
// line, so partners must have been found beforehand.
void ColPartitionGrid::FindFigureCaptions() {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (!part->IsImageType()) {
      continue;
    }
    const TBOX &part_box = part->bounding_box();
    bool debug = AlignedBlob::WithinTestRegion(kGridTestLevel, part_box.left(), part_box.bottom());
    ColPartition *best_caption = nullptr;
    int best_dist = 0;
    bool best_upper = false;
    // The nearest text partner within the image's width, below or above.
    for (int upper = 0; upper < 2; ++upper) {
      ColPartition_C_IT partner_it(upper ? part->upper_partners() : part->lower_partners());
      bool any_image = false;
      for (partner_it.mark_cycle_pt(); !partner_it.cycled_list(); partner_it.forward()) {
        if (partner_it.data()->IsImageType()) {
          any_image = true;
          break;
        }
      }
      // With another image among the partners on this side, text there cannot be tied to this
      // image alone, so the whole side is passed over.
      if (any_image) {
        continue;
      }
      for (partner_it.mark_cycle_pt(); !partner_it.cycled_list(); partner_it.forward()) {
        ColPartition *partner = partner_it.data();
        if (!partner->IsTextType() || partner->type() == PBT_TABLE) {
          continue;
        }
        const TBOX &partner_box = partner->bounding_box();
        if (debug) {
          tprintf("Finding figure captions for image part:");
          part_box.print();
          tprintf("Considering partner:");
          partner_box.print();
        }
        if (partner_box.left() >= part_box.left() && partner_box.right() <= part_box.right()) {
          int dist = partner_box.y_gap(part_box);
          // The lower side is tried first and a later partner has to be strictly nearer, so text
          // below the image wins over text above at the same distance.
          if (best_caption == nullptr || dist < best_dist) {
            best_dist = dist;
            best_caption = partner;
            best_upper = upper != 0;
          }
        }
      }
    }
    if (best_caption == nullptr) {
      continue;
    }
    if (debug) {
      tprintf("Best caption candidate:");
      best_caption->bounding_box().print();
    }
    // Measure the run of single partners from the candidate on: it ends at
    // a gap much bigger than the lines and the gaps before it.
    int line_count = 0;
    int biggest_gap = 0;
    int smallest_gap = kInitialSmallestGap;
    int total_height = 0;
    int mean_height = 0;
    ColPartition *end_partner = nullptr;
    ColPartition *next_partner = nullptr;
    // The loop may be entered with seven lines counted and then counts an eighth. A count of 8 is
    // what tells the code below that the run is too long for a caption, and nothing is marked
    // then.
    for (ColPartition *partner = best_caption; partner != nullptr && line_count <= kMaxCaptionLines;
         partner = next_partner) {
      if (!partner->IsTextType()) {
        end_partner = partner;
        break;
      }
      ++line_count;
      total_height += partner->bounding_box().height();
      next_partner = partner->SingletonPartner(best_upper);
      if (next_partner != nullptr) {
        int gap = partner->bounding_box().y_gap(next_partner->bounding_box());
        if (gap > biggest_gap) {
          biggest_gap = gap;
          end_partner = next_partner;
          mean_height = total_height / line_count;
        } else if (gap < smallest_gap) {
          smallest_gap = gap;
        }
        if (biggest_gap > mean_height * kMinCaptionGapHeightRatio &&
            biggest_gap > smallest_gap * kMinCaptionGapRatio) {
          break;
        }
      }
    }
    if (debug) {
      tprintf("Line count=%d, biggest gap %d, smallest%d, mean height %d\n", line_count,
              biggest_gap, smallest_gap, mean_height);
      if (end_partner != nullptr) {
        tprintf("End partner:");
        end_partner->bounding_box().print();
      }
    }
    // Each new biggest gap sets end_partner, decisive or not. If the chain ran out without a
    // decisive gap, that mark has to go, or the caption would be cut at a gap that was merely the
    // widest.
    if (next_partner == nullptr && line_count <= kMaxCaptionLines) {
      end_partner = nullptr; // The chain ended within the caption limit.
    }
    if (line_count <= kMaxCaptionLines) {
      // The marked lines are those counted above, so a chain that loops
      // back on itself is marked once round.
      int marked = 0;
      for (ColPartition *partner = best_caption;
           partner != nullptr && partner != end_partner && marked < line_count;
           partner = partner->SingletonPartner(best_upper)) {
        partner->set_type(PBT_CAPTION_TEXT);
        partner->SetBlobTypes();
        ++marked;
        if (debug) {
          tprintf("Set caption type for partition:");
          partner->bounding_box().print();
        }
      }
    }
  }
}

// Margins, tab stops and column-set candidates.

int ColPartitionGrid::FindMargin(int x, bool right_to_left, int x_limit, int y_bottom, int y_top,
                                 const ColPartition *not_this) {
  int height = y_top - y_bottom;
  ColPartitionGridSearch side_search(this);
  side_search.SetUniqueReturns(true);
  side_search.StartLeftRightSearch(x, y_bottom, y_top);
  ColPartition *part;
  while ((part = side_search.NextLeftRightSearch(right_to_left)) != nullptr) {
    if (part == not_this) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    // The overlap needed is a quarter of the smaller height, rounded: a partition 40 high beside a
    // range 100 high must share 10. The smaller height is used so that a low partition can still
    // limit a tall range.
    int min_overlap = std::min(height, static_cast<int>(box.height()));
    min_overlap = static_cast<int>(min_overlap * kMarginOverlapFraction + 0.5);
    int y_overlap = std::min(y_top, static_cast<int>(box.top())) -
                    std::max(y_bottom, static_cast<int>(box.bottom()));
    if (y_overlap < min_overlap) {
      continue;
    }
    // The edge that counts is the one facing the starting point. Looking left from 500 with a
    // limit of 100, right edges at 300 and then 350 move the limit to 300 and on to 350; an edge
    // at 320 met after that lies beyond the limit and ends the search.
    int x_edge = right_to_left ? box.right() : box.left();
    if ((x_edge < x) != right_to_left) {
      continue; // On the wrong side.
    }
    if ((x_edge < x_limit) == right_to_left) {
      break; // Beyond the limit: nothing further out matters.
    }
    x_limit = x_edge;
  }
  return x_limit;
}

// The outer limits start as the page edges and are replaced by the edges of the columns that hold
// the partition's two ends at its middle height. The ends are looked up separately, so a partition
// across two columns gets the left limit of one and the right limit of the other. FindMargin then
// pulls both limits in to the nearest partitions. Without columns the page edges stand.
void ColPartitionGrid::FindPartitionMargins(ColPartitionSet *columns, ColPartition *part) {
  const TBOX &box = part->bounding_box();
  int y = part->MidY();
  int left = bleft().x();
  int right = tright().x();
  if (columns != nullptr) {
    ColPartition *column = columns->ColumnContaining(box.left(), y);
    if (column != nullptr) {
      left = column->LeftAtY(y);
    }
    column = columns->ColumnContaining(box.right(), y);
    if (column != nullptr) {
      right = column->RightAtY(y);
    }
  }
  left -= kColumnWidthMargin;
  right += kColumnWidthMargin;
  // Starting one height inside the box lets partitions that overlap its
  // edge limit the margin.
  int height = box.height();
  part->set_left_margin(FindMargin(box.left() + height, true, left, box.bottom(), box.top(), part));
  part->set_right_margin(
      FindMargin(box.right() - height, false, right, box.bottom(), box.top(), part));
}

void ColPartitionGrid::GridFindMargins(ColPartitionSet **best_columns) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    ColPartitionSet *columns = best_columns != nullptr ? best_columns[gsearch.GridY()] : nullptr;
    FindPartitionMargins(columns, part);
    const TBOX &box = part->bounding_box();
    if (AlignedBlob::WithinTestRegion(kGridTestLevel, box.left(), box.bottom())) {
      tprintf("Computed margins for part:");
      part->Print();
    }
  }
}

// For partitions kept in a list, where no grid search supplies the row: the row comes from the
// lower left corner of the box. A null array, or a null entry for the row, makes the page edges
// the limits.
void ColPartitionGrid::ListFindMargins(ColPartitionSet **best_columns, ColPartition_LIST *parts) {
  ColPartition_IT part_it(parts);
  for (part_it.mark_cycle_pt(); !part_it.cycled_list(); part_it.forward()) {
    ColPartition *part = part_it.data();
    ColPartitionSet *columns = nullptr;
    if (best_columns != nullptr) {
      const TBOX &part_box = part->bounding_box();
      int grid_x, grid_y;
      GridCoords(part_box.left(), part_box.bottom(), &grid_x, &grid_y);
      columns = best_columns[grid_y];
    }
    FindPartitionMargins(columns, part);
  }
}

void ColPartitionGrid::SetTabStops(TabFind *tabgrid) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    const TBOX &part_box = part->bounding_box();
    TabVector *left_line = tabgrid->LeftTabForBox(part_box, true, false);
    // A second lookup, with the first flag off, is made when the first one returned a line that is
    // not a left tab. If no line came back at all there is no second try, and a line that still is
    // not a left tab is ignored. The right side works alike.
    if (left_line != nullptr && !left_line->IsLeftTab()) {
      left_line = tabgrid->LeftTabForBox(part_box, false, false);
    }
    if (left_line != nullptr && left_line->IsLeftTab()) {
      part->SetLeftTab(left_line);
    }
    TabVector *right_line = tabgrid->RightTabForBox(part_box, true, false);
    if (right_line != nullptr && !right_line->IsRightTab()) {
      right_line = tabgrid->RightTabForBox(part_box, false, false);
    }
    if (right_line != nullptr && right_line->IsRightTab()) {
      part->SetRightTab(right_line);
    }
    part->SetColumnGoodness(tabgrid->width_callback());
  }
}

// Groups the partitions by the grid row of their lower left corner and appends one entry for each
// row, null where the row is empty. An index into part_sets is therefore a grid row, provided the
// vector was empty on entry. If no partition qualifies, nothing is appended and the result is
// false.
bool ColPartitionGrid::MakeColPartSets(std::vector<ColPartitionSet *> *part_sets) {
  std::vector<ColPartition_LIST> part_lists(gridheight());
  part_sets->reserve(part_sets->size() + gridheight());
  bool any_parts_found = false;
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BlobRegionType blob_type = part->blob_type();
    // Noise is left out, and so is a single blob of unknown type. An unknown partition that is not
    // a singleton still counts as evidence for columns.
    if (blob_type != BRT_NOISE && (blob_type != BRT_UNKNOWN || !part->IsSingleton())) {
      int grid_x, grid_y;
      const TBOX &part_box = part->bounding_box();
      GridCoords(part_box.left(), part_box.bottom(), &grid_x, &grid_y);
      ColPartition_IT part_it(&part_lists[grid_y]);
      part_it.add_to_end(part);
      any_parts_found = true;
    }
  }
  if (any_parts_found) {
    for (int grid_y = 0; grid_y < gridheight(); ++grid_y) {
      ColPartitionSet *line_set = nullptr;
      if (!part_lists[grid_y].empty()) {
        line_set = new ColPartitionSet(&part_lists[grid_y]);
      }
      part_sets->push_back(line_set);
    }
  }
  return any_parts_found;
}

// Builds one column that stretches from the leftmost to the rightmost edge of all images and
// convincing text. Text with mere neighbour flow does not count. The result is null when nothing
// qualifies; otherwise the caller has to dispose of the new set.
ColPartitionSet *ColPartitionGrid::MakeSingleColumnSet(const WidthCallback &cb) {
  ColPartition *single_column_part = nullptr;
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BlobRegionType blob_type = part->blob_type();
    BlobTextFlowType flow = part->flow();
    if (blob_type == BRT_RECTIMAGE || blob_type == BRT_POLYIMAGE ||
        (blob_type == BRT_TEXT && (flow == BTFT_CHAIN || flow == BTFT_STRONG_CHAIN ||
                                   flow == BTFT_TEXT_ON_IMAGE || flow == BTFT_LEADER))) {
      if (single_column_part == nullptr) {
        // The edges are stretched on a copy, so the partition in the grid keeps its own tabs and
        // type.
        single_column_part = part->ShallowCopy();
        single_column_part->set_blob_type(BRT_TEXT);
        // Margins come from its own tabs.
        single_column_part->CopyLeftTab(*single_column_part, false);
        single_column_part->CopyRightTab(*single_column_part, false);
      } else {
        if (part->left_key() < single_column_part->left_key()) {
          single_column_part->CopyLeftTab(*part, false);
        }
        if (part->right_key() > single_column_part->right_key()) {
          single_column_part->CopyRightTab(*part, false);
        }
      }
    }
  }
  if (single_column_part != nullptr) {
    single_column_part->SetColumnGoodness(cb);
    return new ColPartitionSet(single_column_part);
  }
  return nullptr;
}

// Region-type smoothing.

bool ColPartitionGrid::GridSmoothNeighbours(BlobTextFlowType source_type, Image nontext_map,
                                            const TBOX &im_box, const FCOORD &rerotation,
                                            const StopTest &stop_test) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  bool any_changed = false;
  // The stop test is asked before the next partition is fetched, and changes made up to then stay.
  // Types are changed in place, so partitions visited later are judged by the new types of earlier
  // ones. Boxes do not move, which is why the search needs no repositioning.
  while (!ShouldStop(stop_test) && (part = gsearch.NextFullSearch()) != nullptr) {
    if (part->flow() != source_type || BLOBNBOX::IsLineType(part->blob_type())) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    bool debug = AlignedBlob::WithinTestRegion(kGridTestLevel, box.left(), box.bottom());
    if (SmoothRegionType(nontext_map, im_box, rerotation, debug, part)) {
      any_changed = true;
    }
  }
  return any_changed;
}

bool ColPartitionGrid::SmoothRegionType(Image nontext_map, const TBOX &im_box,
                                        const FCOORD &rerotation, bool debug, ColPartition *part) {
  const TBOX &part_box = part->bounding_box();
  if (debug) {
    tprintf("Smooothing part at:");
    part_box.print();
  }
  BlobRegionType best_type = BRT_UNKNOWN;
  int best_dist = INT32_MAX;
  // For a box 200 by 15 on a grid of 20 the limit is the larger of 4 * 15 and 2 * 20, that is 60.
  // A decision drawn from farther away changes nothing.
  int max_dist = std::max(kMaxDecisionSideMultiple * std::min(static_cast<int>(part_box.width()),
                                                              static_cast<int>(part_box.height())),
                          kMinDecisionGridMultiple * gridsize());
  bool any_image = false;
  bool all_image = true;
  // The nearest firm answer supplies best_type, while the two flags gather the image votes of all
  // directions. Image in one direction is enough to block a change to text, and only image in all
  // of them can overturn a strong chain. With no firm answer best_dist stays at INT32_MAX and the
  // distance test below rejects the change.
  for (int d = 0; d < BND_COUNT; ++d) {
    int dist;
    auto dir = static_cast<BlobNeighbourDir>(d);
    BlobRegionType type =
        SmoothInOneDirection(dir, nontext_map, im_box, rerotation, debug, *part, &dist);
    if (debug) {
      tprintf("Result in dir %d = %d at dist %d\n", dir, type, dist);
    }
    if (type != BRT_UNKNOWN && dist < best_dist) {
      best_dist = dist;
      best_type = type;
    }
    if (type == BRT_POLYIMAGE) {
      any_image = true;
    } else {
      all_image = false;
    }
  }
  if (best_dist > max_dist) {
    return false;
  }
  // Strong chains give way only when surrounded by image.
  if (part->flow() == BTFT_STRONG_CHAIN && !all_image) {
    return false;
  }
  BlobRegionType new_type = part->blob_type();
  BlobTextFlowType new_flow = part->flow();
  if (best_type == BRT_TEXT && !any_image) {
    new_flow = BTFT_STRONG_CHAIN;
    new_type = BRT_TEXT;
  } else if (best_type == BRT_VERT_TEXT && !any_image) {
    new_flow = BTFT_STRONG_CHAIN;
    new_type = BRT_VERT_TEXT;
  } else if (best_type == BRT_POLYIMAGE) {
    // An image verdict makes the partition non-text of unknown type, not an image: the evidence
    // comes from its surroundings, not from its own blobs.
    new_flow = BTFT_NONTEXT;
    new_type = BRT_UNKNOWN;
  }
  if (new_type != part->blob_type() || new_flow != part->flow()) {
    part->set_flow(new_flow);
    part->set_blob_type(new_type);
    part->SetBlobTypes();
    if (debug) {
      tprintf("Modified part:");
      part->Print();
    }
    return true;
  }
  return false;
}

BlobRegionType ColPartitionGrid::SmoothInOneDirection(BlobNeighbourDir direction, Image nontext_map,
                                                      const TBOX &im_box, const FCOORD &rerotation,
                                                      bool debug, const ColPartition &part,
                                                      int *best_distance) {
  // The search box reaches out on three sides; the cut side's distance
  // counts double.
  const TBOX &part_box = part.bounding_box();
  // A box 200 by 15 on a grid of 20 is padded by 6 * 20 = 120 pixels, the grid size being the
  // larger of the two. Edges stay plain integers until ClampToBoxRange has brought them into
  // range.
  int padding =
      kSmoothPadding * std::max(gridsize(), std::min(static_cast<int>(part_box.width()),
                                                     static_cast<int>(part_box.height())));
  int left = part_box.left() - padding;
  int bottom = part_box.bottom() - padding;
  int right = part_box.right() + padding;
  int top = part_box.top() + padding;
  ICOORD dist_scaling;
  // The direction names the side that is cut off, not the side looked at: BND_LEFT stops the box
  // at the partition's left edge and takes in what lies right, above and below. Gaps along the
  // axis of the cut are then weighted double.
  switch (direction) {
    case BND_LEFT:
      left = part_box.left();
      dist_scaling = ICOORD(2, 1);
      break;
    case BND_BELOW:
      bottom = part_box.bottom();
      dist_scaling = ICOORD(1, 2);
      break;
    case BND_RIGHT:
      right = part_box.right();
      dist_scaling = ICOORD(2, 1);
      break;
    case BND_ABOVE:
      top = part_box.top();
      dist_scaling = ICOORD(1, 2);
      break;
    default:
      ASSERT_HOST(false);
  }
  TBOX search_box(ClampToBoxRange(left), ClampToBoxRange(bottom), ClampToBoxRange(right),
                  ClampToBoxRange(top));
  int image_bias = 0;
  if (ImageFind::CountPixelsInRotatedBox(search_box, im_box, rerotation, nontext_map) > 0) {
    image_bias = kImageBias;
  }
  std::vector<int> dists[NK_COUNT];
  AccumulatePartDistances(part, dist_scaling, search_box, nontext_map, im_box, rerotation, debug,
                          dists);
  // Counts every kind up to the nearest unconsumed distance, until one
  // kind leads by the margin.
  size_t counts[NK_COUNT] = {};
  int min_dist;
  // Each counter is a tally and at the same time the index of the next unused entry in its sorted
  // distance list. A round takes in the entries of all kinds at the next distance before any score
  // is worked out, so neighbours at equal distances are weighed together. The last round finds
  // nothing left and runs with min_dist at INT32_MAX.
  do {
    min_dist = INT32_MAX;
    for (int i = 0; i < NK_COUNT; ++i) {
      if (counts[i] < dists[i].size() && dists[i][counts[i]] < min_dist) {
        min_dist = dists[i][counts[i]];
      }
    }
    for (int i = 0; i < NK_COUNT; ++i) {
      while (counts[i] < dists[i].size() && dists[i][counts[i]] <= min_dist) {
        ++counts[i];
      }
    }
    *best_distance = min_dist;
    if (debug) {
      tprintf("Totals: htext=%u+%u, vtext=%u+%u, image=%u+%u, at dist=%d\n",
              static_cast<unsigned>(counts[NK_HTEXT]), static_cast<unsigned>(counts[NK_WEAK_HTEXT]),
              static_cast<unsigned>(counts[NK_VTEXT]), static_cast<unsigned>(counts[NK_WEAK_VTEXT]),
              static_cast<unsigned>(counts[NK_IMAGE]), static_cast<unsigned>(image_bias), min_dist);
    }
    // Weak text counts for its own direction and against the other; image counts against both.
    // With 3 strong and 2 weak horizontal entries, 1 image and no weak vertical, htext_score is 3
    // + 2 - 1 = 4, which just reaches the margin.
    int image_count = static_cast<int>(counts[NK_IMAGE]);
    int htext_score = static_cast<int>(counts[NK_HTEXT] + counts[NK_WEAK_HTEXT]) - image_count -
                      static_cast<int>(counts[NK_WEAK_VTEXT]);
    int vtext_score = static_cast<int>(counts[NK_VTEXT] + counts[NK_WEAK_VTEXT]) - image_count -
                      static_cast<int>(counts[NK_WEAK_HTEXT]);
    // With image pixels in the search box, two image entries against no text are enough: 2 - (-2)
    // = 4. Without the pixels it takes four. At least one image neighbour is needed in either
    // case, so pixels alone decide nothing.
    if (image_count > 0 && image_bias - htext_score >= kSmoothDecisionMargin &&
        image_bias - vtext_score >= kSmoothDecisionMargin) {
      *best_distance = dists[NK_IMAGE][0];
      // Weak text that has been outvoted is treated as part of the image area, so the distance
      // reported is that of the nearest entry among image and both kinds of weak text.
      if (!dists[NK_WEAK_VTEXT].empty() && *best_distance > dists[NK_WEAK_VTEXT][0]) {
        *best_distance = dists[NK_WEAK_VTEXT][0];
      }
      if (!dists[NK_WEAK_HTEXT].empty() && *best_distance > dists[NK_WEAK_HTEXT][0]) {
        *best_distance = dists[NK_WEAK_HTEXT][0];
      }
      return BRT_POLYIMAGE;
    }
    // A vertical chain is not turned into horizontal text, nor the reverse in the test below; an
    // image answer knows no such bar. Weak entries can raise the score, but at least one strong
    // horizontal entry must have been counted.
    if ((part.blob_type() != BRT_VERT_TEXT || part.flow() != BTFT_CHAIN) && counts[NK_HTEXT] > 0 &&
        htext_score >= kSmoothDecisionMargin) {
      *best_distance = dists[NK_HTEXT][0];
      return BRT_TEXT;
    }
    if ((part.blob_type() != BRT_TEXT || part.flow() != BTFT_CHAIN) && counts[NK_VTEXT] > 0 &&
        vtext_score >= kSmoothDecisionMargin) {
      *best_distance = dists[NK_VTEXT][0];
      return BRT_VERT_TEXT;
    }
  } while (min_dist < INT32_MAX);
  // Reached when all the distances are used up without a clear lead. The distance handed back is
  // then INT32_MAX, though the caller disregards it for an unknown type.
  return BRT_UNKNOWN;
}

// Gives each neighbour one entry per blob, four at most, all at the partition's distance, so a
// long line weighs more than a stray blob without drowning the rest. dists must point to NK_COUNT
// vectors. They are sorted at the end because SmoothInOneDirection reads them from the nearest
// outwards.
void ColPartitionGrid::AccumulatePartDistances(const ColPartition &base_part,
                                               const ICOORD &dist_scaling, const TBOX &search_box,
                                               Image nontext_map, const TBOX &im_box,
                                               const FCOORD &rerotation, bool debug,
                                               std::vector<int> *dists) {
  const TBOX &part_box = base_part.bounding_box();
  ColPartitionGridSearch rsearch(this);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  ColPartition *neighbour;
  while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
    if (IsUnMergeableType(*neighbour) || !base_part.ConfirmNoTabViolation(*neighbour) ||
        neighbour == &base_part) {
      continue;
    }
    TBOX nbox = neighbour->bounding_box();
    BlobRegionType n_type = neighbour->blob_type();
    if ((n_type == BRT_TEXT || n_type == BRT_VERT_TEXT) &&
        !ImageFind::BlankImageInBetween(part_box, nbox, im_box, rerotation, nontext_map)) {
      continue; // Text on the far side of an image does not count.
    }
    // Boxes that overlap along an axis have a negative gap there, which counts as 0. With a
    // scaling of (2, 1), gaps of 10 across and 30 up make a distance of 50; with (1, 2) the same
    // gaps make 70.
    int x_gap = std::max(part_box.x_gap(nbox), 0);
    int y_gap = std::max(part_box.y_gap(nbox), 0);
    int n_dist = x_gap * dist_scaling.x() + y_gap * dist_scaling.y();
    if (debug) {
      tprintf("Part has x-gap=%d, y=%d, dist=%d at:", x_gap, y_gap, n_dist);
      nbox.print();
    }
    int n_boxes = std::min(neighbour->boxes_count(), kMaxNeighbourEntries);
    BlobTextFlowType n_flow = neighbour->flow();
    std::vector<int> *count_vector = nullptr;
    // Strong-chain flow is set together with a text type, so a strong chain that is not horizontal
    // text is entered as vertical.
    if (n_flow == BTFT_STRONG_CHAIN) {
      if (n_type == BRT_TEXT) {
        count_vector = &dists[NK_HTEXT];
      } else {
        count_vector = &dists[NK_VTEXT];
      }
      if (debug) {
        tprintf("%s %d\n", n_type == BRT_TEXT ? "Htext" : "Vtext", n_boxes);
      }
    } else if ((n_type == BRT_TEXT || n_type == BRT_VERT_TEXT) &&
               (n_flow == BTFT_CHAIN || n_flow == BTFT_NEIGHBOURS ||
                (n_type == BRT_TEXT && n_flow == BTFT_LEADER))) {
      // A dot leader runs along a line of horizontal text: counted as image
      // it would turn the title and page number beside it into non-text.
      count_vector = &dists[n_type == BRT_TEXT ? NK_WEAK_HTEXT : NK_WEAK_VTEXT];
      if (debug) {
        tprintf("Weak %d\n", n_boxes);
      }
    } else {
      // All that remains counts as image here, including unknown partitions with weak flow and
      // text whose flow is non-text.
      count_vector = &dists[NK_IMAGE];
      if (debug) {
        tprintf("Image %d\n", n_boxes);
      }
    }
    for (int n = 0; n < n_boxes; ++n) {
      count_vector->push_back(n_dist);
    }
    if (debug) {
      neighbour->Print();
    }
  }
  for (int i = 0; i < NK_COUNT; ++i) {
    std::sort(dists[i].begin(), dists[i].end());
  }
}

// Blob retyping, disposal, rebuilds and extraction.

void ColPartitionGrid::ReTypeBlobs(BLOBNBOX_LIST *im_blobs) {
  // Brings blobs into line with their partitions. Blobs of image partitions are gathered in
  // im_blobs while their partitions stay in the grid; noise partitions are broken up; the other
  // partitions stamp their type and flow on their blobs, leader flow excepted.
  BLOBNBOX_IT im_blob_it(im_blobs);
  // Partitions taken out of the grid wait here and are deleted when the method ends, so none is
  // freed while the search is still running.
  ColPartition_LIST dead_parts;
  ColPartition_IT dead_part_it(&dead_parts);
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BlobRegionType blob_type = part->blob_type();
    BlobTextFlowType flow = part->flow();
    bool any_blobs_moved = false;
    if (blob_type == BRT_POLYIMAGE || blob_type == BRT_RECTIMAGE) {
      BLOBNBOX_C_IT blob_it(part->boxes());
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        im_blob_it.add_after_then_move(blob_it.data());
      }
    } else if (blob_type != BRT_NOISE) {
      // Noise blobs leave a partition that is not noise.
      BLOBNBOX_C_IT blob_it(part->boxes());
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        BLOBNBOX *blob = blob_it.data();
        if (blob->region_type() == BRT_NOISE) {
          // Zero area marks a fake blob. This branch clears the owner and drops the blob from the
          // partition without freeing it, so a fake one would be lost; the assert makes sure none
          // gets here.
          ASSERT_HOST(blob->cblob()->area() != 0);
          blob->set_owner(nullptr);
          blob_it.extract();
          any_blobs_moved = true;
        } else {
          blob->set_region_type(blob_type);
          if (blob->flow() != BTFT_LEADER) {
            blob->set_flow(flow);
          }
        }
      }
    }
    if (blob_type == BRT_NOISE || part->boxes()->empty()) {
      BLOBNBOX_C_IT blob_it(part->boxes());
      part->DisownBoxes();
      dead_part_it.add_to_end(part);
      gsearch.RemoveBBox();
      // Fake blobs belong to no block list, so nothing else would free them.
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        BLOBNBOX *blob = blob_it.data();
        if (blob->cblob()->area() == 0) {
          // The blob leaves the partition's list before it is deleted, since the partition lives
          // on until the end of the method and would otherwise hold a dangling pointer. The
          // outline is detached and deleted separately from the blob.
          blob_it.extract();
          delete blob->remove_cblob();
          delete blob;
        }
      }
    } else if (any_blobs_moved) {
      // Losing blobs can shrink the box, so the partition is out of the grid while its limits are
      // recomputed and is then filed by the new box.
      gsearch.RemoveBBox();
      part->ComputeLimits();
      InsertBBox(true, true, part);
      gsearch.RepositionIterator();
    }
  }
}

// Hanging labels.

namespace {

// A label is a few narrow blobs, at most this many line heights wide. Alone
// beside an indented entry it is often typed unknown, or chained with the
// labels above and below it into a partition of vertical text.
const int kMaxLabelBlobs = 4;
const double kMaxLabelWidthRatio = 3.0;
// The entry it opens holds a line of words: this many blobs at least, and
// this many times the label's width.
const int kMinEntryBlobs = 8;
const int kMinEntryWidthRatio = 4;
// The white between label and entry, in line heights.
const double kMaxLabelGapRatio = 4.0;
// How far above and below a label, in line heights, the margin it hangs in
// must hold nothing but other labels.
const double kLabelMarginDepth = 2.0;

bool MayBeLabel(const ColPartition &part) {
  const BlobRegionType type = part.blob_type();
  return type == BRT_TEXT || type == BRT_UNKNOWN || type == BRT_VERT_TEXT;
}

bool LabelShaped(const ColPartition &part, int line_height) {
  // With a line height of 20 a label may be up to 60 wide. The blob limit is for text alone: an
  // unknown or vertical partition can be a stack of labels with any number of blobs.
  return part.bounding_box().width() <= kMaxLabelWidthRatio * line_height &&
         (part.blob_type() == BRT_TEXT ? part.boxes_count() <= kMaxLabelBlobs : true);
}

} // namespace

// The entry line a label of the given box opens: the nearest text
// partition to its right, on the label's baseline, a line of words a few
// line heights away at most.
ColPartition *ColPartitionGrid::HangingLabelEntry(const ColPartition *label, const TBOX &box) {
  // The search reaches twice the final gap limit, because the label may be lower than the line it
  // opens. A label 10 high searches 80 pixels to the right; if the entry turns out to be 20 high,
  // the gap limit below is 80 as well, and a search based on the label's height alone would have
  // stopped at 40.
  const int reach = static_cast<int>(kMaxLabelGapRatio * 2 * box.height());
  TBOX search_box(box.right() + 1, box.bottom(), box.right() + reach, box.top());
  ColPartitionGridSearch rsearch(this);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  ColPartition *nearest = nullptr;
  ColPartition *part;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    const TBOX &part_box = part->bounding_box();
    // The nearest partition is chosen before its type is looked at. An image or noise partition
    // between the label and the text therefore makes the lookup fail, where filtering by type
    // first would have jumped over it.
    if (part != label && part_box.left() > box.right() &&
        (nearest == nullptr || part_box.left() < nearest->bounding_box().left())) {
      nearest = part;
    }
  }
  if (nearest == nullptr || nearest->blob_type() != BRT_TEXT ||
      nearest->median_bottom() == INT32_MAX) {
    return nullptr;
  }
  // The entry's median height is often its x-height; the label's capitals
  // or digits measure the line better.
  const int height = std::max(nearest->median_height(), static_cast<int>(box.height()));
  const TBOX &entry_box = nearest->bounding_box();
  // A label 20 by 20 beside an entry with a median height of 14 gives a height of 20. The label
  // may then be 60 wide and the gap 80, and the entry needs 8 blobs and a width of at least 80,
  // four times the label's.
  if (height <= 0 || box.width() > kMaxLabelWidthRatio * height ||
      nearest->boxes_count() < kMinEntryBlobs ||
      entry_box.width() < kMinEntryWidthRatio * box.width() ||
      entry_box.left() - box.right() > kMaxLabelGapRatio * height) {
    return nullptr;
  }
  // On the entry's baseline, at least as tall as its small letters and no
  // taller than its capitals.
  if (std::abs(box.bottom() - nearest->median_bottom()) * 3 > nearest->median_height() ||
      box.height() < nearest->median_height() || box.top() > nearest->median_top() + height / 2) {
    return nullptr;
  }
  return nearest;
}

// True when the margin beside the entry holds, near the label, nothing but
// label-shaped partitions: where a line of prose runs through it, the
// "label" is a short line of a column beside another.
bool ColPartitionGrid::MarginHoldsOnlyLabels(const ColPartition *label, const TBOX &box,
                                             const ColPartition &entry) {
  const int height = std::max(entry.median_height(), static_cast<int>(box.height()));
  // With a height of 20 the depth is 40, so the margin runs from 40 below the label to 40 above
  // it. Its right side stops 10 short of the entry, which keeps the entry itself, and lines that
  // share its left edge, from being counted as lying in the margin.
  const int depth = static_cast<int>(kLabelMarginDepth * height);
  // Held to the page: a box past its last coordinate would wrap and hold
  // nothing.
  TBOX margin(box.left(), std::max(box.bottom() - depth, int{bleft().y()}),
              entry.bounding_box().left() - height / 2,
              std::min(box.top() + depth, int{tright().y()}));
  ColPartitionGridSearch rsearch(this);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(margin);
  ColPartition *part;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    // Noise is overlooked, as is the label's own partition. A wide partition of any other kind, or
    // narrow text of more than four blobs, is enough to reject the label.
    if (part != label && part->blob_type() != BRT_NOISE && !LabelShaped(*part, height)) {
      return false;
    }
  }
  return true;
}

// The entry of each of the label's blobs, all or none: a text label is one
// label, an unknown or vertical one may be a stack of labels.
bool ColPartitionGrid::LabelEntries(ColPartition *label, std::vector<ColPartition *> *entries) {
  // On success entries holds one partition for each blob, in the order of the blob list, and
  // MergeHangingLabels pairs the two by position. After a failure it may hold the entries of the
  // first few blobs and must not be used.
  entries->clear();
  if (!MayBeLabel(*label)) {
    return false;
  }
  if (label->blob_type() == BRT_TEXT) {
    ColPartition *entry = HangingLabelEntry(label, label->bounding_box());
    if (entry == nullptr || !LabelShaped(*label, entry->median_height()) ||
        !MarginHoldsOnlyLabels(label, label->bounding_box(), *entry)) {
      return false;
    }
    // A text label goes to its entry as a whole, so the same entry is repeated: a label of three
    // blobs gives three equal pointers.
    entries->assign(label->boxes_count(), entry);
    return true;
  }
  BLOBNBOX_C_IT it(label->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const TBOX &box = it.data()->bounding_box();
    ColPartition *entry = HangingLabelEntry(label, box);
    if (entry == nullptr || !MarginHoldsOnlyLabels(label, box, *entry)) {
      return false;
    }
    entries->push_back(entry);
  }
  return true;
}

// Adds the blob to the entry whose label it is.
void ColPartitionGrid::AddLabelBlob(BLOBNBOX *blob, ColPartition *entry, const WidthCallback &cb) {
  // The entry is out of the grid while its box grows. The owner is set before SetBlobTypes runs,
  // because that asserts that a blob is either unowned or owned by the partition. The goodness is
  // worked out after the limits, so that it reflects the widened line.
  RemoveBBox(entry);
  entry->AddBox(blob);
  blob->set_owner(entry);
  entry->ComputeLimits();
  entry->SetBlobTypes();
  entry->SetColumnGoodness(cb);
  InsertBBox(true, true, entry);
}

void ColPartitionGrid::MergeHangingLabels(TO_BLOCK *block, const WidthCallback &cb) {
  // Every label is found on the grid as it stands, before any joins: a
  // label already joined would make its entry a line in the margin.
  std::vector<ColPartition *> labels;
  std::vector<std::vector<ColPartition *>> label_entries;
  std::vector<ColPartition *> entries;
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    // LabelEntries clears the vector on each call, so a copy is kept for each label. labels and
    // label_entries grow together and share their index.
    if (LabelEntries(part, &entries)) {
      labels.push_back(part);
      label_entries.push_back(entries);
    }
  }
  // A label of one blob may have been left out of every partition as noise.
  std::vector<std::pair<BLOBNBOX *, ColPartition *>> noise_labels;
  BLOBNBOX_IT noise_it(&block->noise_blobs);
  for (noise_it.mark_cycle_pt(); !noise_it.cycled_list(); noise_it.forward()) {
    BLOBNBOX *blob = noise_it.data();
    // A blob that has an owner already sits in a partition, and taking it would leave two
    // partitions holding it.
    if (blob->owner() != nullptr) {
      continue;
    }
    ColPartition *entry = HangingLabelEntry(nullptr, blob->bounding_box());
    if (entry != nullptr && MarginHoldsOnlyLabels(nullptr, blob->bounding_box(), *entry)) {
      noise_labels.emplace_back(blob, entry);
    }
  }
  // An entry is never a label (it is too long), so no partition is deleted
  // before its turn.
  for (size_t i = 0; i < labels.size(); ++i) {
    ColPartition *label = labels[i];
    // The label leaves the grid and gives up its blobs before they are handed on, so AddLabelBlob
    // receives blobs without an owner and no cell points at the label when it is deleted. The
    // counter b moves with the iterator to pick the entry of the current blob.
    RemoveBBox(label);
    label->DisownBoxes();
    BLOBNBOX_C_IT it(label->boxes());
    size_t b = 0;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++b) {
      AddLabelBlob(it.data(), label_entries[i][b], cb);
    }
    delete label;
  }
  for (auto &noise_label : noise_labels) {
    AddLabelBlob(noise_label.first, noise_label.second, cb);
  }
}

// Removes the partitions that no earlier step could type, together with their blobs. The blobs go
// in one sweep after the loop, when all of these partitions are gone.
void ColPartitionGrid::DeleteUnknownParts(TO_BLOCK *block) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->blob_type() == BRT_UNKNOWN) {
      gsearch.RemoveBBox();
      // The blobs become noise, to be deleted with the block's noise.
      part->set_flow(BTFT_NONTEXT);
      // The new type has to reach the blobs and the blobs have to be disowned before the partition
      // is deleted: the final sweep goes by noise type and missing owner, and a blob still owned
      // would point to a deleted partition.
      part->set_blob_type(BRT_NOISE);
      part->SetBlobTypes();
      part->DisownBoxes();
      delete part;
    }
  }
  block->DeleteUnownedNoise();
}

// Leaves nothing in the grid but leaders. A partition of another flow gives up its other blobs; if
// leader blobs remain it is filed again, and if none do it is deleted. It is taken out of the grid
// first, as its box may shrink.
void ColPartitionGrid::DeleteNonLeaderParts() {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->flow() != BTFT_LEADER) {
      gsearch.RemoveBBox();
      if (part->ReleaseNonLeaderBoxes()) {
        InsertBBox(true, true, part);
        gsearch.RepositionIterator();
      } else {
        delete part;
      }
    }
  }
}

void ColPartitionGrid::DeleteParts() {
  ColPartition_LIST dead_parts;
  ColPartition_IT dead_it(&dead_parts);
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    // The blobs outlive their partitions, so they are disowned first and do not keep a pointer to
    // a deleted owner. The grid is cleared before the list goes out of scope, so its cells never
    // point at deleted partitions.
    part->DisownBoxes();
    dead_it.add_to_end(part);
  }
  Clear();
  // dead_parts deletes the partitions as it goes out of scope.
}

void ColPartitionGrid::ReflectInYAxis() {
  ColPartition_LIST parts;
  CollectAllParts(&parts);
  // Mirroring negates x and so swaps left and right: a page from 0 to 1000 becomes one from -1000
  // to 0. The new corners are computed before Init replaces the values they are taken from.
  ICOORD bot_left(-tright().x(), bleft().y());
  ICOORD top_right(-bleft().x(), tright().y());
  Init(gridsize(), bot_left, top_right);
  ColPartition_IT it(&parts);
  while (!it.empty()) {
    ColPartition *part = it.extract();
    it.forward();
    part->ReflectInYAxis();
    InsertBBox(true, true, part);
  }
}

void ColPartitionGrid::Deskew(const FCOORD &deskew) {
  ColPartition_LIST parts;
  CollectAllParts(&parts);
  TBOX grid_box(bleft(), tright());
  grid_box.rotate_large(deskew);
  Init(gridsize(), grid_box.botleft(), grid_box.topright());
  ColPartition_IT it(&parts);
  while (!it.empty()) {
    ColPartition *part = it.extract();
    it.forward();
    // Nothing here rotates the blobs. The limits are read afresh from them, so the caller must
    // have turned the blobs by the same vector already; otherwise partitions would be filed at
    // their old places in a grid laid out for the rotated page.
    part->ComputeLimits();
    InsertBBox(true, true, part);
  }
}

void ColPartitionGrid::RecomputeBounds(int gridsize, const ICOORD &bleft, const ICOORD &tright,
                                       const ICOORD &vertical) {
  ColPartition_LIST parts;
  CollectAllParts(&parts);
  Init(gridsize, bleft, tright);
  ColPartition_IT it(&parts);
  while (!it.empty()) {
    ColPartition *part = it.extract();
    it.forward();
    // The new vertical direction goes in before the limits are recomputed, so that whatever
    // depends on it is worked out with the new value.
    part->set_vertical(vertical);
    part->ComputeLimits();
    InsertBBox(true, true, part);
  }
}

// Each text partition, and each unknown one of more than one blob, becomes a BLOCK and a TO_BLOCK
// with a single row. The two are appended together, so the lists stay parallel. Other partitions
// have their blobs deleted, and at the end the grid is empty and the partitions are gone.
void ColPartitionGrid::ExtractPartitionsAsBlocks(BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks) {
  TO_BLOCK_IT to_block_it(to_blocks);
  BLOCK_IT block_it(blocks);
  ColPartition_LIST parts;
  ColPartition_IT part_it(&parts);
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    // The partition goes on the list before anything is decided about it, so those skipped by
    // either continue below are deleted at the end as well.
    part_it.add_after_then_move(part);
    BlobRegionType blob_type = part->blob_type();
    if (blob_type != BRT_TEXT && blob_type != BRT_VERT_TEXT &&
        (blob_type != BRT_UNKNOWN || part->boxes_count() <= 1)) {
      part->DeleteBoxes();
      continue;
    }
    PolyBlockType type = blob_type == BRT_VERT_TEXT ? PBT_VERTICAL_TEXT : PBT_FLOWING_TEXT;
    TBOX box = part->bounding_box();
    TO_ROW *row = part->MakeToRow();
    // Without a row there is no block to take over the blobs, so they are deleted here just like
    // those of the partitions that are not text.
    if (row == nullptr) {
      part->DeleteBoxes();
      continue;
    }
    auto *block = new BLOCK("", true, 0, 0, box.left(), box.bottom(), box.right(), box.top());
    block->pdblk.set_poly_block(new POLY_BLOCK(box, type));
    auto *to_block = new TO_BLOCK(block);
    TO_ROW_IT row_it(&to_block->row_list);
    row_it.add_after_then_move(row);
    // Vertical text is measured across, since blocks are rotated later.
    if (blob_type == BRT_VERT_TEXT) {
      to_block->line_size = static_cast<float>(part->median_width());
      to_block->line_spacing = static_cast<float>(box.width());
      to_block->max_blob_size = static_cast<float>(box.width() + 1);
    } else {
      to_block->line_size = static_cast<float>(part->median_height());
      to_block->line_spacing = static_cast<float>(box.height());
      to_block->max_blob_size = static_cast<float>(box.height() + 1);
    }
    // A median of 0 would give the block a line size of zero, so it is raised to 1.
    if (to_block->line_size == 0) {
      to_block->line_size = 1;
    }
    block_it.add_to_end(block);
    to_block_it.add_to_end(to_block);
  }
  Clear();
  // parts deletes the partitions as it goes out of scope.
}

} // namespace zorvangel
