// ColPartitionGrid members (colpartitiongrid.h): region-type smoothing.
// Partitions of uncertain type take the type their neighbours agree on, in
// each direction, as far as the image and the nearest decision allow.
#include "colpartitiongrid.h"

#include <algorithm>
#include <cstdint>

#include "aligned_runs.h"
#include "colpartitiongrid_internal.h"
#include "errcode.h"
#include "photo_mask.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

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

// Keeps a padded edge inside the 16-bit range of a box.
int ClampToBoxRange(int value) {
  // Box edges are 16-bit, so an edge pushed past the limit would wrap round: 32500 padded by 600
  // is 33100 and is cut to 32767.
  return std::clamp(value, -INT16_MAX, static_cast<int>(INT16_MAX));
}

} // namespace

// One pass over the grid. A change is stored in the partition at once, so partitions visited later
// in the same pass already see the new type, and the result depends on the visiting order. Returns
// true if at least one partition changed.
bool ColPartitionGrid::GridSmoothNeighbours(BlobTextFlowType source_type, Image nontext_map,
                                            const TBOX &im_box, const FCOORD &rerotation,
                                            const StopTest &stop_test) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  bool any_changed = false;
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

// Text is accepted only if no direction decided for image, whereas image needs only to be the
// nearest decision, so a doubtful part beside a picture leans away from text.
bool ColPartitionGrid::SmoothRegionType(Image nontext_map, const TBOX &im_box,
                                        const FCOORD &rerotation, bool debug, ColPartition *part) {
  const TBOX &part_box = part->bounding_box();
  if (debug) {
    tprintf("Smooothing part at:");
    part_box.print();
  }
  BlobRegionType best_type = BRT_UNKNOWN;
  int best_dist = INT32_MAX;
  // The reach follows the smaller side, so a long line does not listen to far neighbours. With
  // cells of 20, a part of 200 by 30 accepts decisions up to max(4 * 30, 2 * 20) = 120 away, and
  // one of 200 by 5 up to 40.
  int max_dist = std::max(kMaxDecisionSideMultiple * std::min(static_cast<int>(part_box.width()),
                                                              static_cast<int>(part_box.height())),
                          kMinDecisionGridMultiple * gridsize());
  bool any_image = false;
  bool all_image = true;
  for (int d = 0; d < BND_COUNT; ++d) {
    int dist;
    auto dir = static_cast<BlobNeighbourDir>(d);
    BlobRegionType type =
        SmoothInOneDirection(dir, nontext_map, im_box, rerotation, debug, *part, &dist);
    if (debug) {
      tprintf("Result in dir %d = %d at dist %d\n", dir, type, dist);
    }
    // The test is strict, so of two decisions at equal distance the earlier direction wins.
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
  // With no decision at all best_dist is still INT32_MAX, so that case leaves here as well.
  if (best_dist > max_dist) {
    return false;
  }
  // Strong chains give way only when surrounded by image.
  if (part->flow() == BTFT_STRONG_CHAIN && !all_image) {
    return false;
  }
  BlobRegionType new_type = part->blob_type();
  BlobTextFlowType new_flow = part->flow();
  // One image decision, however far off, blocks both text branches; if the nearest decision was
  // text, the part then stays as it was.
  if (best_type == BRT_TEXT && !any_image) {
    new_flow = BTFT_STRONG_CHAIN;
    new_type = BRT_TEXT;
  } else if (best_type == BRT_VERT_TEXT && !any_image) {
    new_flow = BTFT_STRONG_CHAIN;
    new_type = BRT_VERT_TEXT;
  } else if (best_type == BRT_POLYIMAGE) {
    new_flow = BTFT_NONTEXT;
    new_type = BRT_UNKNOWN;
  }
  // A part that already holds the chosen type and flow must not count as changed, or a caller
  // looping until nothing changes would not end.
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

// Gathers sorted neighbour distances per kind, then widens the radius one distance at a time until
// some kind leads. An undecided direction returns BRT_UNKNOWN with best_distance at INT32_MAX.
BlobRegionType ColPartitionGrid::SmoothInOneDirection(BlobNeighbourDir direction, Image nontext_map,
                                                      const TBOX &im_box, const FCOORD &rerotation,
                                                      bool debug, const ColPartition &part,
                                                      int *best_distance) {
  // The search box reaches out on three sides; the cut side's distance
  // counts double.
  const TBOX &part_box = part.bounding_box();
  int padding =
      kSmoothPadding * std::max(gridsize(), std::min(static_cast<int>(part_box.width()),
                                                     static_cast<int>(part_box.height())));
  int left = part_box.left() - padding;
  int bottom = part_box.bottom() - padding;
  int right = part_box.right() + padding;
  int top = part_box.top() + padding;
  ICOORD dist_scaling;
  switch (direction) {
    // The named side is the one cut off: BND_LEFT looks above, below and to the right. The scaling
    // covers the whole x axis, so gaps to the right count double here too.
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
  if (ImageFind::AnyPixelInRotatedBox(search_box, im_box, rerotation, nontext_map)) {
    image_bias = kImageBias;
  }
  std::vector<int> dists[NK_COUNT];
  AccumulatePartDistances(part, dist_scaling, search_box, nontext_map, im_box, rerotation, debug,
                          dists);
  // Counts every kind up to the nearest unconsumed distance, until one
  // kind leads by the margin.
  size_t counts[NK_COUNT] = {};
  int min_dist;
  do {
    // counts[i] is both the tally and the index of the next unread entry. INT32_MAX survives only
    // when all lists are used up, which ends the loop.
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
    int image_count = static_cast<int>(counts[NK_IMAGE]);
    // Weak text of the other direction counts against a score, strong text of the other direction
    // does not. With 4 strong and 1 weak horizontal entries and 2 image entries the score is 5 - 2
    // = 3, one short of the margin.
    int htext_score = static_cast<int>(counts[NK_HTEXT] + counts[NK_WEAK_HTEXT]) - image_count -
                      static_cast<int>(counts[NK_WEAK_VTEXT]);
    int vtext_score = static_cast<int>(counts[NK_VTEXT] + counts[NK_WEAK_VTEXT]) - image_count -
                      static_cast<int>(counts[NK_WEAK_HTEXT]);
    // Four image entries and no text give 0 - (-4) = 4 and decide; with image pixels in the box,
    // the bias of 2 makes two entries enough. Pixels alone cannot decide, as image_count must be
    // above 0, which also ensures that the image list has an entry 0.
    if (image_count > 0 && image_bias - htext_score >= kSmoothDecisionMargin &&
        image_bias - vtext_score >= kSmoothDecisionMargin) {
      *best_distance = dists[NK_IMAGE][0];
      if (!dists[NK_WEAK_VTEXT].empty() && *best_distance > dists[NK_WEAK_VTEXT][0]) {
        *best_distance = dists[NK_WEAK_VTEXT][0];
      }
      if (!dists[NK_WEAK_HTEXT].empty() && *best_distance > dists[NK_WEAK_HTEXT][0]) {
        *best_distance = dists[NK_WEAK_HTEXT][0];
      }
      return BRT_POLYIMAGE;
    }
    // A part already chained as vertical text is not turned horizontal. Weak entries add to the
    // score but cannot decide alone: one strong entry is required, and its distance is the one
    // reported.
    if ((part.blob_type() != BRT_VERT_TEXT || part.flow() != BTFT_CHAIN) && counts[NK_HTEXT] > 0 &&
        htext_score >= kSmoothDecisionMargin) {
      *best_distance = dists[NK_HTEXT][0];
      return BRT_TEXT;
    }
    // Reached only if horizontal text did not qualify, so when both lead by the margin, as with 4
    // strong entries each at one distance, horizontal wins.
    if ((part.blob_type() != BRT_TEXT || part.flow() != BTFT_CHAIN) && counts[NK_VTEXT] > 0 &&
        vtext_score >= kSmoothDecisionMargin) {
      *best_distance = dists[NK_VTEXT][0];
      return BRT_VERT_TEXT;
    }
  } while (min_dist < INT32_MAX);
  return BRT_UNKNOWN;
}

void ColPartitionGrid::AccumulatePartDistances(const ColPartition &base_part,
                                               const ICOORD &dist_scaling, const TBOX &search_box,
                                               Image nontext_map, const TBOX &im_box,
                                               const FCOORD &rerotation, bool debug,
                                               std::vector<int> *dists) {
  const TBOX &part_box = base_part.bounding_box();
  ColPartitionGridSearch rsearch(this);
  // A partition can lie in several grid cells; without this it could be returned more than once
  // and its votes multiplied.
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  ColPartition *neighbour;
  while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
    // The part itself lies in the search box at distance 0 and would otherwise vote for its own
    // type.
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
    // An overlap gives a negative gap, which must not shorten the distance along the other axis.
    // Gaps of 10 and 5 with scaling (2, 1) give 25.
    int x_gap = std::max(part_box.x_gap(nbox), 0);
    int y_gap = std::max(part_box.y_gap(nbox), 0);
    int n_dist = x_gap * dist_scaling.x() + y_gap * dist_scaling.y();
    if (debug) {
      tprintf("Part has x-gap=%d, y=%d, dist=%d at:", x_gap, y_gap, n_dist);
      nbox.print();
    }
    // The cap equals the decision margin, so one neighbour of four or more blobs can decide a
    // direction if nothing opposes it, while a single blob cannot.
    int n_boxes = std::min(neighbour->boxes_count(), kMaxNeighbourEntries);
    BlobTextFlowType n_flow = neighbour->flow();
    std::vector<int> *count_vector = nullptr;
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
  // The caller walks these lists with an index and reads entry 0 as the nearest, so both need
  // ascending order.
  for (int i = 0; i < NK_COUNT; ++i) {
    std::sort(dists[i].begin(), dists[i].end());
  }
}

} // namespace zorvangel
