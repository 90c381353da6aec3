// ColPartitionGrid members (colpartitiongrid.h): merging and splitting.
// The search for merge candidates and the best of them, the overlaps a
// merge would add, and the splitting of overlapping partitions.
#include "colpartitiongrid.h"

#include <algorithm>
#include <cstdint>

#include "aligned_runs.h"
#include "colpartitiongrid_internal.h"
#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A big blob is split out of a partition when it is taller than this many
// times the rest of the partition.
const double kBigPartSizeRatio = 1.75;

// The small overlap that merging tolerates between partitions.
int OverlapAllowance(int gridsize) {
  // Rounds to the nearest pixel: a grid size of 10 gives 3, and 20 gives 5.
  return static_cast<int>(0.25 * gridsize + 0.5);
}

// Whether candidate may be merged into part: matching types, close enough,
// and overlapping in their cores or a diacritic over its base.
bool OKMergeCandidate(const ColPartition *part, const ColPartition *candidate, bool debug) {
  const TBOX &part_box = part->bounding_box();
  if (candidate == part) {
    return false;
  }
  // Only the candidate is tested for an unmergeable type here. MergePart has already turned away
  // such a part before it searches.
  if (!TypesMatch(*part, *candidate) || IsUnMergeableType(*candidate)) {
    return false;
  }
  const TBOX &c_box = candidate->bounding_box();
  if (debug) {
    tprintf("Examining merge candidate:");
    c_box.print();
  }
  if (part->IsVerticalType() || candidate->IsVerticalType()) {
    // The gap between the median edges, negative when they overlap. For medians 100 to 120 and 130
    // to 150 it is 130 - 120 = 10. With the wider box 20 across, the limit is 10, so this pair is
    // refused. Vertical pairs that pass need no core overlap test.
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
  // INT32_MAX marks a median that was never set. The distance then stays 0 instead of being worked
  // out from an extreme value, and the decision normally falls to the overlap and diacritic tests
  // below.
  if (part->median_bottom() != INT32_MAX && candidate->median_bottom() != INT32_MAX) {
    v_dist = std::max(part->median_bottom(), candidate->median_bottom()) -
             std::min(part->median_top(), candidate->median_top());
  }
  // The taller box sets the limit: with heights 20 and 30, a gap of 14 passes and 15 fails.
  if (v_dist >= std::max(part_box.height(), c_box.height()) / 2) {
    if (debug) {
      tprintf("Too far away: v_dist = %d\n", v_dist);
    }
    return false;
  }
  // The diacritic test is tried both ways round, because either of the two may be the mark and the
  // other its base.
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
    // The list passed in may hold the candidates themselves, so merge2 would otherwise be counted
    // as an overlap with its own merged box.
    if (part == merge1 || part == merge2) {
      continue;
    }
    TBOX part_box = part->bounding_box();
    int overlap_area = part_box.intersection(merged_box).area();
    // A partition that tolerates this merge adds nothing, however large the shared area is.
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
        // Each partition contributes the part of the merged box it covers that neither input box
        // covered. With 100 shared with the merged box, 30 with merge1, 40 with merge2 and 10 with
        // both, the sum is 100 - 30 - 40 + 10 = 40.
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
  BLOBNBOX *biggest = part->BiggestBox();
  TBOX shrunken = part->BoundsWithoutBox(biggest);
  // Both conditions must hold. If the rest is 20 high, the limit is 35, so a blob of 36 qualifies
  // and one of 35 does not. Callers check first that the partition has more than one blob, so that
  // something remains to measure.
  if (!shrunken.overlap(other_box) &&
      biggest->bounding_box().height() > kBigPartSizeRatio * shrunken.height()) {
    *excluded = biggest;
    return true;
  }
  return false;
}

} // namespace

// Offers each partition in the grid to MergePart, which does the searching and the merging.
void ColPartitionGrid::Merges(const PartBoxCallback &box_cb,
                              const PartConfirmCallback &confirm_cb) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (MergePart(box_cb, confirm_cb, part)) {
      // MergePart has taken partitions out of the grid and put one back, so the search must find
      // its place again before it goes on.
      gsearch.RepositionIterator();
    }
  }
}

// Repeats with the grown box until a round merges nothing, since each merge can bring new
// neighbours within reach. It must end, as each merge leaves one partition fewer in the grid. part
// stays the same object throughout, while the neighbour is absorbed into it. The result is true if
// at least one round merged.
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
    // The callback may change box, which is the area to search, or return false to stop. Merges
    // from earlier rounds still count in the return value.
    if (!box_cb(part, &box)) {
      break;
    }
    ColPartition_CLIST merge_candidates;
    FindMergeCandidates(part, box, debug, &merge_candidates);
    int overlap_increase;
    ColPartition *neighbour =
        BestMergeCandidate(part, &merge_candidates, debug, confirm_cb, &overlap_increase);
    // Only the best candidate is tried. If its merge would add overlap, the loop ends without
    // trying the next one.
    if (neighbour != nullptr && overlap_increase <= 0) {
      if (debug) {
        tprintf("Merging:hoverlap=%d, voverlap=%d, OLI=%d\n", part->HCoreOverlap(*neighbour),
                part->VCoreOverlap(*neighbour), overlap_increase);
      }
      // The grid files partitions by their boxes, so both must leave it before Absorb changes
      // part's box. Only part goes back in, under its new box.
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

// Collects partitions in search_box that may merge with part, dropping those whose merged box
// would newly run into a third partition that neither tolerates the merge nor could join it.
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
    // When one box contains the other, the merged box is simply the larger one and covers no new
    // ground, so the search for obstacles is skipped.
    if (!part_box.contains(c_box) && !c_box.contains(part_box)) {
      // The merged box must not run into others that cannot stand it.
      TBOX merged_box(part_box);
      merged_box += c_box;
      ColPartitionGridSearch msearch(this);
      msearch.SetUniqueReturns(true);
      msearch.StartRectSearch(merged_box);
      ColPartition *neighbour;
      while ((neighbour = msearch.NextRectSearch()) != nullptr) {
        if (neighbour == part || neighbour == candidate) {
          continue;
        }
        if (neighbour->OKMergeOverlap(*part, *candidate, ok_overlap, false)) {
          continue;
        }
        TBOX n_box = neighbour->bounding_box();
        // A neighbour that already overlaps one of the two is no new collision, so it does not
        // block the candidate here; BestMergeCandidate weighs the added overlap later.
        if (n_box.overlap(part_box) || n_box.overlap(c_box)) {
          continue;
        }
        // A neighbour that could itself merge with one of the two is no obstacle, since it may
        // join the same partition.
        if (OKMergeCandidate(part, neighbour, false) ||
            OKMergeCandidate(candidate, neighbour, false)) {
          continue;
        }
        // Leaving the loop here keeps neighbour non-null, which is the sign of a blocked merge. A
        // search that runs to its end leaves it null.
        break;
      }
      if (neighbour != nullptr) {
        if (debug) {
          tprintf("Combined box overlaps another that is not OK despite allowance of %d:",
                  ok_overlap);
          neighbour->bounding_box().print();
          tprintf("Reason:");
          // Called again only for the debug output that explains each refusal; the results are
          // ignored.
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
    // The order by left edge matters: BestMergeCandidate walks this list side by side with another
    // one sorted by the same function.
    candidates->add_sorted(SortByBoxLeft<ColPartition>, true, candidate);
  }
}

// Chooses the candidate that adds the least overlap, and among equals the one that adds the least
// area. Callers must test the returned pointer first: it is null when the list is empty or
// confirm_cb refuses each candidate, and the overlap figure then says nothing about a merge.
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
  // The box spans part and its candidates, so this list usually holds the candidates as well as
  // bystanders. Only part itself is left out.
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
  for (nb_it.mark_cycle_pt(); !nb_it.cycled_list(); nb_it.forward()) {
    ColPartition *neighbour = nb_it.data();
    // The candidate iterator only moves forward, which works because both lists share one order.
    // With candidates at 10 and 40 and neighbours at 10, 25 and 40, the neighbour at 10 matches,
    // 25 moves the iterator on to 40 and is kept as a non-candidate, and 40 matches.
    while (!it.cycled_list() && SortByBoxLeft(it.data(), neighbour) < 0) {
      it.forward();
    }
    // The match is by box and not by pointer, so a neighbour with exactly the current candidate's
    // box is treated as that candidate.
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
      // The area the merged box adds beyond the candidate's own: a candidate of 200 in a union of
      // 500 scores 300. It serves only to break ties in overlap.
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
    // Measured for each confirmed candidate, not just the best, because the figure stands in for
    // the case where the whole group is merged. It starts from 0, so it never goes below that.
    increase = IncreaseInOverlap(part, candidate, ok_overlap, &non_candidate_neighbours);
    if (increase > worst_nc_increase) {
      worst_nc_increase = increase;
    }
  }
  int result = best_increase;
  // If the best increase is 40 but bystanders account for 0 of it, the 40 comes from other
  // candidates. When the candidates fit together the result drops to 0 and MergePart goes ahead;
  // with a bystander increase of 12 it would be 12 and the merge would still be refused.
  if (worst_nc_increase < best_increase) {
    // The extra overlap is only with other candidates; it is fine when the
    // candidates could all be merged together.
    bool all_compatible = true;
    for (it.move_to_first(), it.mark_cycle_pt(); !it.cycled_list() && all_compatible;
         it.forward()) {
      ColPartition *candidate = it.data();
      // A candidate that merges with part as a diacritic need not fit the others, so its own round
      // is skipped. It is still tested as candidate2 against the rest.
      if (candidate->OKDiacriticMerge(*part, false)) {
        continue;
      }
      // The copied iterator starts at the current candidate and goes once round the whole list,
      // leaving the outer one in place.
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
  rsearch.StartRectSearch(box);
  ColPartition *part;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    if (part != not_this) {
      // This search does not ask for unique returns, so the true flag of add_sorted is what drops
      // repeats. The sorted order is what BestMergeCandidate relies on.
      parts->add_sorted(SortByBoxLeft<ColPartition>, true, part);
    }
  }
}

// Sums the overlap seen from each partition in turn, so a pair that shares an area of 50 is met
// from both sides and adds 100. If overlap_grid is given, shallow copies go into it and the
// partitions here stay untouched. That grid is created only at the first real overlap, so the
// caller's pointer may remain null.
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

void ColPartitionGrid::SplitOverlappingPartitions(ColPartition_LIST *big_parts,
                                                  const FCOORD &deskew) {
  int ok_overlap = OverlapAllowance(gridsize());
  // The vector (1, 0) is a rotation by nothing, and the deskewed overlap test is then left out.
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
      // Passing the same partition twice asks about its overlap with that one alone. Both must
      // tolerate it before the pair is left as it is.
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
          // part leaves the grid before RemoveBox shrinks it and returns under its new box. The
          // rectangle search was started from the old box, so it is abandoned by the break.
          gsearch.RemoveBBox();
          part->RemoveBox(excluded);
          ColPartition::MakeBigPartition(excluded, big_parts);
          InsertBBox(true, true, part);
          gsearch.RepositionIterator();
          break;
        }
      } else if (part->IsSingleton() && part->bounding_box().contains(neighbour_box)) {
        ++unresolved_overlaps;
        continue;
      }
      // The same for a big blob of the neighbour.
      if (neighbour->boxes_count() > 1 &&
          BigBlobStandsOut(neighbour, part->bounding_box(), &excluded)) {
        // The neighbour is the current item of rsearch, not of gsearch, so it is removed through
        // rsearch.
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
      // The one with fewer blobs in the overlap is split, and a tie goes to the neighbour. With 2
      // in the neighbour and 5 in part, the neighbour is split; with the counts swapped, part is,
      // unless it is a singleton.
      if (neighbour_overlap_count <= part_overlap_count || part->IsSingleton()) {
        BLOBNBOX *split_blob = neighbour->OverlapSplitBlob(part->bounding_box());
        // With no blob to split at, the overlap stays and the search moves on to the next
        // neighbour.
        if (split_blob == nullptr) {
          continue;
        }
        rsearch.RemoveBBox();
        // The neighbour keeps one piece and the other comes back as a new partition. Both need
        // inserting, as the old entry was removed first; the new piece goes in below, in code
        // shared with the other branch.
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
      InsertBBox(true, true, right_part);
      // The grid has changed under both searches, so both are repositioned before the inner one is
      // left.
      gsearch.RepositionIterator();
      rsearch.RepositionIterator();
      break;
    }
    // It takes at least three enclosed neighbours; a lone blob over one or two stays in the grid.
    if (unresolved_overlaps > 2 && part->IsSingleton()) {
      // A lone blob over several others belongs to no text line.
      RemoveBBox(part);
      // The partition has left the grid and is handed over to big_parts, so it must not be
      // inserted again here.
      part->set_block_owned(true);
      ColPartition_IT big_it(big_parts);
      big_it.add_to_end(part);
      gsearch.RepositionIterator();
    }
  }
}

} // namespace zorvangel
