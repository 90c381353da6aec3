// ImageFind members (photo_mask.h): image partitions.
// Image partitions: the photo mask's regions become image partitions of the
// partition grid, cut around the text lines that cross them, and image and
// noise partitions are painted back into the mask.
#include <allheaders.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "colpartition.h"
#include "colpartitiongrid.h"
#include "photo_mask.h"
#include "tprintf.h"

namespace zorvangel {

// Rectangular images smaller than this either way are dropped.
const int kMinImageFindSize = 100;
// How near a text partition must be to keep a noise box from growing.
const int kNoisePadding = 4;
// Grid cells around an image within which its merge search walks the grid.
const int kNearReachCells = 2;

// A text partition, for the text-free box.
static bool IsTextFlow(const ColPartition *part) {
  return part->flow() == BTFT_CHAIN || part->flow() == BTFT_STRONG_CHAIN;
}

static bool IsImageRegion(BlobRegionType type) {
  return type == BRT_RECTIMAGE || type == BRT_POLYIMAGE;
}

// The partitions that were text when image finding began, on a grid of their
// own: text only ever leaves the partition grid there, so they are all the
// text it can hold, and the room around an image is found without reading
// the many cells of image and noise partitions between. A partition leaves
// this grid before it is deleted; one that is no longer text stays and is
// passed over. They are listed as well: a page often holds only a few, far
// fewer than the cells of a strip across it, and then reading the list is
// the cheaper way to the same nearest side.
class TextGrid {
 public:
  TextGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright)
      : grid_(gridsize, bleft, tright) {}

  const ICOORD &bleft() const { return grid_.bleft(); }
  const ICOORD &tright() const { return grid_.tright(); }

  void Insert(ColPartition *part) {
    grid_.InsertBBox(true, true, part);
    places_[part] = parts_.size();
    parts_.push_back(part);
  }
  // Nothing happens to a partition that is not here.
  void Remove(ColPartition *part) {
    auto place = places_.find(part);
    if (place == places_.end()) {
      return;
    }
    grid_.RemoveBBox(part);
    ColPartition *last = parts_.back();
    parts_[place->second] = last;
    places_[last] = place->second;
    parts_.pop_back();
    places_.erase(part);
  }

  // BBGrid::NearestFacingEdge, from the list when it is shorter than the
  // strip's cells; the answer is a nearest side, whatever the reading order.
  // The merging loop's debug level reads the grid.
  template <class Accept>
  bool NearestFacingEdge(const TBOX &rect, BlobNeighbourDir dir, Accept accept, int *edge) const {
    if (rect.left() > rect.right() || rect.bottom() > rect.top()) {
      return false;
    }
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
    grid_.GridCoords(rect.left(), rect.bottom(), &left, &bottom);
    grid_.GridCoords(rect.right(), rect.top(), &right, &top);
    const size_t cells = static_cast<size_t>(right - left + 1) * (top - bottom + 1);
    if (cells <= parts_.size() || textord_tabfind_show_images > 1) {
      return grid_.NearestFacingEdge(rect, dir, accept, edge);
    }
    bool found = false;
    int best = 0;
    for (ColPartition *part : parts_) {
      if (rect.overlap(part->bounding_box()) && accept(part)) {
        OfferFacingEdge(part->bounding_box(), dir, &found, &best);
      }
    }
    *edge = best;
    return found;
  }

 private:
  BBGrid<ColPartition, ColPartition_CLIST, ColPartition_C_IT> grid_;
  std::vector<ColPartition *> parts_;
  // Where each partition is in parts_.
  std::unordered_map<ColPartition *, size_t> places_;
};

// Whether a partition may merge into a growing image at all.
static bool MayMergeIntoImage(const ColPartition *part) {
  return part->flow() != BTFT_STRONG_CHAIN && part->flow() != BTFT_IMAGE_TEXT &&
         part->blob_type() != BRT_POLYIMAGE && part->blob_type() != BRT_NOISE;
}

// The squared gap between two boxes, 0 when they touch or overlap.
static int64_t SquaredGap(const TBOX &a, const TBOX &b) {
  int64_t x_gap = std::max(0, std::max(a.left(), b.left()) - std::min(a.right(), b.right()));
  int64_t y_gap = std::max(0, std::max(a.bottom(), b.bottom()) - std::min(a.top(), b.top()));
  return x_gap * x_gap + y_gap * y_gap;
}

// Whether cand_box is near enough to part_box to merge: the squared gap is
// at most either box's area.
static bool NearEnoughToMerge(const TBOX &cand_box, const TBOX &part_box) {
  const int64_t dist = SquaredGap(cand_box, part_box);
  return dist <= cand_box.area() && dist <= part_box.area();
}

// The big image partitions in the grid that grew until nothing more would
// merge with them, each with the text-free box it grew in. A later piece
// inside one of them, with a text-free box inside that one, merges into it
// and gives a new partition of the same box. That one finds nothing more to
// merge unless something came into the grid since that it can reach, and
// its sweep finds nothing left to do but to delete the images that came in
// inside it since, which its search or sweep would delete whatever the
// order; put back in the grid, it would take the old one's place in every
// cell. So the old one can stay and those images go, which saves taking a
// page-sized partition out of every cell and putting it back once a speck.
// A record is dropped when its partition leaves the grid, or when a
// partition comes in that it could reach or that it covers without
// surely deleting it.
class SettledImages {
 public:
  // Small partitions are cheap to take out and put back.
  void Add(ColPartition *part, const TBOX &text_box) {
    const TBOX &box = part->bounding_box();
    if (box.width() >= kMinImageFindSize && box.height() >= kMinImageFindSize) {
      records_.push_back({part, text_box, {}});
    }
  }
  // When part is recorded and a piece of piece_box, growing in text_box,
  // that merges into it may leave it as it is: the images that the merge
  // would delete, else null.
  const std::vector<ColPartition *> *Keeps(const ColPartition *part, const TBOX &piece_box,
                                           const TBOX &text_box) const {
    for (const Record &record : records_) {
      if (record.part == part) {
        return part->bounding_box().contains(piece_box) && record.text_box.contains(text_box)
                   ? &record.covered
                   : nullptr;
      }
    }
    return nullptr;
  }
  // To be called before part leaves the grid.
  void Forget(const ColPartition *part) {
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [part](const Record &record) { return record.part == part; }),
                   records_.end());
    for (Record &record : records_) {
      record.covered.erase(std::remove(record.covered.begin(), record.covered.end(), part),
                           record.covered.end());
    }
  }
  // To be called when the image partition part has come into the grid.
  void NoteInserted(ColPartition *part) {
    const TBOX &box = part->bounding_box();
    std::vector<Record> still;
    for (Record &record : records_) {
      const TBOX &kept = record.part->bounding_box();
      if (kept.contains(box)) {
        // A partition of no area may escape both the search and the sweep.
        if (box.area() <= 0) {
          continue;
        }
        record.covered.push_back(part);
      } else if (MayMergeIntoImage(part) && record.text_box.contains(box) &&
                 NearEnoughToMerge(box, kept)) {
        continue;
      }
      still.push_back(std::move(record));
    }
    records_.swap(still);
  }

 private:
  struct Record {
    ColPartition *part;
    TBOX text_box;
    // The image partitions that came into the grid inside part since.
    std::vector<ColPartition *> covered;
  };
  std::vector<Record> records_;
};

// The partition grid with what image finding keeps beside it, taken out
// of and put into together.
struct ImageGrids {
  explicit ImageGrids(ColPartitionGrid *part_grid)
      : parts(part_grid),
        text(part_grid->gridsize(), part_grid->bleft(), part_grid->tright()),
        near_reach(kNearReachCells * part_grid->gridsize()) {}

  // Takes part out of every grid before it is deleted; search, when given,
  // walks the partition grid and has just returned part.
  void Remove(ColPartition *part, ColPartitionGridSearch *search) {
    settled.Forget(part);
    if (search != nullptr) {
      search->RemoveBBox();
    } else {
      parts->RemoveBBox(part);
    }
    text.Remove(part);
    large.erase(std::remove(large.begin(), large.end(), part), large.end());
    --count;
  }
  void Insert(ColPartition *part) {
    parts->InsertBBox(true, true, part);
    settled.NoteInserted(part);
    NoteIfLarge(part);
    ++count;
  }
  // To be called for each partition in the grid before the first Insert.
  void NoteIfLarge(ColPartition *part) {
    if (Large(part)) {
      large.push_back(part);
    }
  }
  // Whether a partition may merge from further than near_reach away: a
  // merge needs its squared gap to be at most its area.
  bool Large(const ColPartition *part) const {
    return static_cast<int64_t>(part->bounding_box().area()) >
           static_cast<int64_t>(near_reach) * near_reach;
  }

  ColPartitionGrid *parts;
  TextGrid text;
  SettledImages settled;
  // The partitions in the partition grid.
  int count = 0;
  // Partitions nearer than this to an image are searched for in the grid;
  // the large ones in the grid, which may merge from further, are listed.
  int near_reach;
  std::vector<ColPartition *> large;
};

// Deletes a partition taken out of the grid or a list: an image's fake blobs
// go with it, any other partition's blobs become unowned noise.
static void DiscardPartition(ColPartition *part) {
  if (IsImageRegion(part->blob_type())) {
    part->DeleteBoxes();
  } else {
    part->set_blob_type(BRT_NOISE);
    part->set_flow(BTFT_NONTEXT);
    part->SetBlobTypes();
    part->DisownBoxes();
  }
  delete part;
}

// Replaces every partition of part_list that box touches by the slices of
// it above, left of, right of and below box that hold black pixels.
static void CutBoxFromImageParts(const TBOX &box, const TBOX &im_box, const FCOORD &rotation,
                                 const FCOORD &rerotation, Image image_pix,
                                 ColPartition_LIST *part_list) {
  ASSERT_HOST(!part_list->empty());
  std::vector<ColPartition *> parts;
  ColPartition_IT it(part_list);
  while (!it.empty()) {
    it.move_to_first();
    parts.push_back(it.extract());
  }
  for (ColPartition *part : parts) {
    const TBOX part_box = part->bounding_box();
    if (!part_box.overlap(box)) {
      it.add_to_end(part);
      continue;
    }
    std::vector<TBOX> slices;
    if (box.top() < part_box.top()) {
      TBOX slice(part_box);
      slice.set_bottom(box.top());
      slices.push_back(slice);
    }
    for (bool left_side : {true, false}) {
      bool beyond = left_side ? box.left() > part_box.left() : box.right() < part_box.right();
      if (!beyond) {
        continue;
      }
      TBOX slice(part_box);
      if (left_side) {
        slice.set_right(box.left());
      } else {
        slice.set_left(box.right());
      }
      if (box.top() < part_box.top()) {
        slice.set_top(box.top());
      }
      if (box.bottom() > part_box.bottom()) {
        slice.set_bottom(box.bottom());
      }
      slices.push_back(slice);
    }
    if (box.bottom() > part_box.bottom()) {
      TBOX slice(part_box);
      slice.set_top(box.bottom());
      slices.push_back(slice);
    }
    for (TBOX &slice : slices) {
      if (ImageFind::AnyPixelInRotatedBox(slice, im_box, rerotation, image_pix)) {
        ImageFind::AttemptToShrinkBox(rotation, rerotation, im_box, image_pix, &slice);
        it.add_to_end(ColPartition::FakePartition(slice, PBT_UNKNOWN, BRT_POLYIMAGE, BTFT_NONTEXT));
      }
    }
    part->DeleteBoxes();
    delete part;
  }
}

// The image partitions of one component: the whole image box, or pieces of
// it around the strong text lines that cross it; none when one text
// partition covers it. Text lying on the image is marked as such.
static void CarveImageAroundText(Image image_pix, const TBOX &im_box, const FCOORD &rotation,
                                 const FCOORD &rerotation, ColPartitionGridSearch *rectsearch,
                                 ColPartition_LIST *part_list) {
  ColPartition_IT part_it(part_list);
  part_it.add_to_end(ColPartition::FakePartition(im_box, PBT_UNKNOWN, BRT_RECTIMAGE, BTFT_NONTEXT));
  rectsearch->StartRectSearch(im_box);
  ColPartition *part = nullptr;
  while ((part = rectsearch->NextRectSearch()) != nullptr) {
    TBOX part_box = part->bounding_box();
    if (part_box.contains(im_box) && part->flow() >= BTFT_CHAIN) {
      // The "image" is the inside of a text line's box.
      while (!part_it.empty()) {
        part_it.move_to_first();
        ColPartition *image_part = part_it.extract();
        image_part->DeleteBoxes();
        delete image_part;
      }
      break;
    }
    if (part->flow() == BTFT_STRONG_CHAIN) {
      int black_area = ImageFind::CountPixelsInRotatedBox(part_box, im_box, rerotation, image_pix);
      if (black_area * 2 < part_box.area() || !im_box.contains(part_box)) {
        int padding = part->blob_type() == BRT_VERT_TEXT ? part_box.width() : part_box.height();
        part_box.set_top(part_box.top() + padding / 2);
        part_box.set_bottom(part_box.bottom() - padding / 2);
        CutBoxFromImageParts(part_box, im_box, rotation, rerotation, image_pix, part_list);
      } else {
        part->set_flow(BTFT_IMAGE_TEXT);
      }
    }
    if (part_list->empty()) {
      break;
    }
  }
}

// How far one side of box may move in direction before it meets text, or
// the grid's edge.
static int ExpansionLimit(const TextGrid &text_grid, const TBOX &box, BlobNeighbourDir dir) {
  bool horizontal = dir == BND_LEFT || dir == BND_RIGHT;
  bool toward_high = dir == BND_RIGHT || dir == BND_ABOVE;
  int limit = 0;
  switch (dir) {
    case BND_LEFT:
      limit = text_grid.bleft().x();
      break;
    case BND_BELOW:
      limit = text_grid.bleft().y();
      break;
    case BND_RIGHT:
      limit = text_grid.tright().x();
      break;
    default:
      limit = text_grid.tright().y();
      break;
  }
  int edge = horizontal ? (toward_high ? box.right() : box.left())
                        : (toward_high ? box.top() : box.bottom());
  // A partition overlaps the box across the direction of travel.
  auto across_overlap = [&](const TBOX &other) {
    return horizontal ? std::min(other.top(), box.top()) - std::max(other.bottom(), box.bottom())
                      : std::min(other.right(), box.right()) - std::max(other.left(), box.left());
  };
  // The side of a partition that faces the box.
  auto facing_edge = [&](const TBOX &other) {
    return horizontal ? (toward_high ? other.left() : other.right())
                      : (toward_high ? other.bottom() : other.top());
  };
  auto between = [&](int value) {
    return toward_high ? value > edge && value < limit : value < edge && value > limit;
  };
  // The nearest text facing the box in the strip from it to the grid's
  // edge; the grid reads only the cells up to it.
  TBOX strip;
  switch (dir) {
    case BND_LEFT:
      strip = TBOX(limit, box.bottom(), box.left(), box.top());
      break;
    case BND_BELOW:
      strip = TBOX(box.left(), limit, box.right(), box.bottom());
      break;
    case BND_RIGHT:
      strip = TBOX(box.left(), box.bottom(), limit, box.top());
      break;
    default:
      strip = TBOX(box.left(), box.top(), box.right(), limit);
      break;
  }
  int nearest = 0;
  if (text_grid.NearestFacingEdge(
          strip, dir,
          [&](const ColPartition *part) {
            return IsTextFlow(part) && across_overlap(part->bounding_box()) > 0 &&
                   between(facing_edge(part->bounding_box()));
          },
          &nearest)) {
    limit = nearest;
  }
  return limit;
}

// Grows box, one side at a time and the cheapest side first, as far as it
// can go without meeting text.
static TBOX MaximalTextFreeBox(const TextGrid &text_grid, const TBOX &im_box) {
  static const BlobNeighbourDir kDirs[] = {BND_LEFT, BND_BELOW, BND_RIGHT, BND_ABOVE};
  TBOX box(im_box);
  bool chosen[BND_COUNT] = {};
  for (int round = 0; round < BND_COUNT; ++round) {
    int best_dir = -1;
    int64_t best_added = 0;
    TBOX best_box;
    for (BlobNeighbourDir dir : kDirs) {
      if (chosen[dir]) {
        continue;
      }
      TBOX expanded(box);
      int limit = ExpansionLimit(text_grid, box, dir);
      switch (dir) {
        case BND_LEFT:
          expanded.set_left(limit);
          break;
        case BND_BELOW:
          expanded.set_bottom(limit);
          break;
        case BND_RIGHT:
          expanded.set_right(limit);
          break;
        default:
          expanded.set_top(limit);
          break;
      }
      int64_t added = static_cast<int64_t>(expanded.area()) - box.area();
      if (best_dir < 0 || added < best_added) {
        best_dir = dir;
        best_added = added;
        best_box = expanded;
      }
    }
    chosen[best_dir] = true;
    box = best_box;
  }
  return box;
}

// The nearest rectangular image or weak text partition in search_box that
// text_box holds and that is near enough to merge with part_box, the first
// met of equally near ones; deletes on the way those that part_box already
// covers. *nearest gets every one as near, in the order met.
static ColPartition *NearestImagePart(const TBOX &search_box, const TBOX &text_box,
                                      const TBOX &part_box, bool debug,
                                      ColPartitionGridSearch *rectsearch, ImageGrids *grids,
                                      std::vector<ColPartition *> *nearest) {
  ColPartition *best_part = nullptr;
  int64_t best_dist = 0;
  nearest->clear();
  rectsearch->StartRectSearch(search_box);
  ColPartition *candidate = nullptr;
  while ((candidate = rectsearch->NextRectSearch()) != nullptr) {
    const TBOX cand_box = candidate->bounding_box();
    if (debug) {
      tprintf("Considering merge with part:");
      candidate->Print();
      if (part_box.contains(cand_box)) {
        tprintf("Fully contained\n");
      } else if (!text_box.contains(cand_box)) {
        tprintf("Not within text box\n");
      } else if (candidate->flow() == BTFT_STRONG_CHAIN) {
        tprintf("Too strong text\n");
      } else {
        tprintf("Real candidate\n");
      }
    }
    if (!MayMergeIntoImage(candidate) || !text_box.contains(cand_box)) {
      continue;
    }
    if (part_box.contains(cand_box)) {
      grids->Remove(candidate, rectsearch);
      DiscardPartition(candidate);
      continue;
    }
    if (NearEnoughToMerge(cand_box, part_box)) {
      const int64_t dist = SquaredGap(cand_box, part_box);
      if (best_part == nullptr || dist < best_dist) {
        best_part = candidate;
        best_dist = dist;
        nearest->clear();
        nearest->push_back(candidate);
      } else if (dist == best_dist && candidate != best_part) {
        nearest->push_back(candidate);
      }
    }
  }
  return best_part;
}

// NearestImagePart over reach, walking the grid only within its near reach
// of part_box: a partition further away merges only when it is large, and
// the large ones are listed. *searched gets the box walked; when that is not
// text_box, equally near ones in *nearest may be in another order than a
// walk of text_box meets them.
static ColPartition *NearestImagePartInReach(const TBOX &reach, const TBOX &text_box,
                                             const TBOX &part_box,
                                             ColPartitionGridSearch *rectsearch, ImageGrids *grids,
                                             std::vector<ColPartition *> *nearest, TBOX *searched) {
  // One pixel more, as a gap of the near reach touches the cell beyond.
  const int pad = grids->near_reach + 1;
  auto clip = [](int value, int low, int high) {
    return static_cast<int16_t>(std::min(std::max(value, low), high));
  };
  const TBOX near(clip(part_box.left() - pad, reach.left(), reach.right()),
                  clip(part_box.bottom() - pad, reach.bottom(), reach.top()),
                  clip(part_box.right() + pad, reach.left(), reach.right()),
                  clip(part_box.top() + pad, reach.bottom(), reach.top()));
  *searched = near;
  ColPartition *best_part =
      NearestImagePart(near, text_box, part_box, false, rectsearch, grids, nearest);
  if (near == reach) {
    return best_part;
  }
  int64_t best_dist = best_part == nullptr ? 0 : SquaredGap(best_part->bounding_box(), part_box);
  for (ColPartition *candidate : grids->large) {
    const TBOX &cand_box = candidate->bounding_box();
    if (!MayMergeIntoImage(candidate) || !text_box.contains(cand_box) ||
        part_box.contains(cand_box) || !NearEnoughToMerge(cand_box, part_box)) {
      continue;
    }
    const int64_t dist = SquaredGap(cand_box, part_box);
    if (best_part == nullptr || dist < best_dist) {
      best_part = candidate;
      best_dist = dist;
      nearest->clear();
      nearest->push_back(candidate);
    } else if (dist == best_dist &&
               std::find(nearest->begin(), nearest->end(), candidate) == nearest->end()) {
      nearest->push_back(candidate);
    }
  }
  return best_part;
}

// Of the parts, the first that a walk of rect returning each once meets;
// null when one of them is not where its box says.
static ColPartition *FirstInRectSearch(ColPartitionGrid *part_grid, const TBOX &rect,
                                       const std::vector<ColPartition *> &parts) {
  ColPartition *first = nullptr;
  int first_rank = 0;
  int first_index = 0;
  for (ColPartition *part : parts) {
    int rank = 0;
    int index = 0;
    if (!part_grid->RectSearchPlace(rect, part, &rank, &index)) {
      return nullptr;
    }
    if (first == nullptr || rank < first_rank || (rank == first_rank && index < first_index)) {
      first = part;
      first_rank = rank;
      first_index = index;
    }
  }
  return first;
}

// The part of text_box within merging distance of part_box: a partition
// merges only when its squared gap to part_box is at most part_box's area,
// so it lies within the square root of that area on every side.
static TBOX MergeReach(const TBOX &text_box, const TBOX &part_box) {
  const int64_t area = part_box.area();
  int64_t reach = static_cast<int64_t>(std::sqrt(static_cast<double>(area)));
  while (reach * reach < area) {
    ++reach;
  }
  auto clip = [](int64_t value, int low, int high) {
    return static_cast<int16_t>(std::min<int64_t>(std::max<int64_t>(value, low), high));
  };
  return TBOX(clip(part_box.left() - reach, text_box.left(), text_box.right()),
              clip(part_box.bottom() - reach, text_box.bottom(), text_box.top()),
              clip(part_box.right() + reach, text_box.left(), text_box.right()),
              clip(part_box.top() + reach, text_box.bottom(), text_box.top()));
}

// The number of partitions in the grid; *text tells whether any of them
// counts as text for MaximalTextFreeBox. The large ones are noted in grids.
static int CountGridParts(ColPartitionGrid *part_grid, bool *text, ImageGrids *grids) {
  ColPartitionGridSearch gsearch(part_grid);
  gsearch.SetUniqueReturns(true);
  gsearch.StartFullSearch();
  int count = 0;
  *text = false;
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    ++count;
    *text = *text || IsTextFlow(part);
    grids->NoteIfLarge(part);
  }
  return count;
}

// Whether merging the lone image partition p with its component's single
// piece, inside p's box, can only end with p's box in the grid again: p is
// the grid's only partition and a candidate that swallows the piece.
static bool MergeKeepsLoneImage(ColPartition *lone, const TBOX &piece_box, const TBOX &text_box) {
  const TBOX &lone_box = lone->bounding_box();
  return textord_tabfind_show_images <= 1 && lone->blob_type() == BRT_RECTIMAGE &&
         lone->flow() == BTFT_NONTEXT && lone->type() == PBT_UNKNOWN &&
         lone->upper_partners()->empty() && lone->lower_partners()->empty() &&
         text_box.contains(lone_box) && lone_box.contains(piece_box) &&
         !piece_box.contains(lone_box);
}

// Merges into *part the nearest rectangular image or weak text partition
// that lies in text_box, deleting the ones *part already covers; true when
// one merged, *part then being the new, merged partition. When that one is
// a settled image that may stay as it is (SettledImages), nothing merges
// and *kept is set to it; otherwise *kept is null.
static bool MergeNearestImagePart(const TBOX &text_box, ColPartitionGridSearch *rectsearch,
                                  ImageGrids *grids, ColPartition **part, ColPartition **kept) {
  *kept = nullptr;
  bool debug = textord_tabfind_show_images > 1;
  const TBOX part_box = (*part)->bounding_box();
  if (debug) {
    tprintf("Searching for merge with image part:");
    part_box.print();
    tprintf("Text box=");
    text_box.print();
  }
  // Only the cells within merging reach can hold the answer; the debug
  // trace shows every partition of the text box.
  const TBOX reach = debug ? text_box : MergeReach(text_box, part_box);
  std::vector<ColPartition *> nearest;
  TBOX searched = reach;
  ColPartition *best_part =
      debug ? NearestImagePart(reach, text_box, part_box, debug, rectsearch, grids, &nearest)
            : NearestImagePartInReach(reach, text_box, part_box, rectsearch, grids, &nearest,
                                      &searched);
  if (nearest.size() > 1 && !(searched == text_box)) {
    // Of equally near ones the first in the whole text box's walk wins; a
    // walk of the reach alone may meet them in another order. Their places
    // in that walk tell it without walking the whole box, which on a page
    // of specks holds thousands of partitions.
    best_part = FirstInRectSearch(grids->parts, text_box, nearest);
    if (best_part == nullptr) {
      best_part =
          NearestImagePart(text_box, text_box, part_box, debug, rectsearch, grids, &nearest);
    }
  }
  if (best_part == nullptr) {
    return false;
  }
  if (const std::vector<ColPartition *> *covered =
          debug ? nullptr : grids->settled.Keeps(best_part, part_box, text_box)) {
    // The images the merged partition's search or sweep would delete.
    const std::vector<ColPartition *> doomed(*covered);
    for (ColPartition *image : doomed) {
      grids->Remove(image, nullptr);
      DiscardPartition(image);
    }
    *kept = best_part;
    return false;
  }
  if (debug) {
    tprintf("Merging image part:");
    part_box.print();
    tprintf("with part:");
    best_part->bounding_box().print();
  }
  TBOX merged_box(part_box);
  merged_box += best_part->bounding_box();
  ColPartition *merged =
      ColPartition::FakePartition(merged_box, PBT_UNKNOWN, BRT_RECTIMAGE, BTFT_NONTEXT);
  DiscardPartition(*part);
  *part = merged;
  grids->Remove(best_part, nullptr);
  DiscardPartition(best_part);
  rectsearch->RepositionIterator();
  return true;
}

bool ImageFind::TestWeakIntersectedPart(const TBOX &im_box, ColPartition_LIST *part_list,
                                        ColPartition *part) {
  if (part->flow() >= BTFT_STRONG_CHAIN) {
    return false;
  }
  const TBOX &part_box = part->bounding_box();
  if (!im_box.contains(part_box)) {
    return false;
  }
  int64_t covered = 0;
  ColPartition_IT it(part_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    covered += part_box.intersection(it.data()->bounding_box()).area();
  }
  return part_box.area() < 2 * covered;
}

// Deletes the weak big partitions lying mostly under the image's pieces.
static void SweepWeakBigParts(const TBOX &im_box, ColPartition_LIST *part_list,
                              ColPartition_LIST *big_parts) {
  if (big_parts == nullptr) {
    return;
  }
  ColPartition_IT big_it(big_parts);
  for (big_it.mark_cycle_pt(); !big_it.cycled_list(); big_it.forward()) {
    if (ImageFind::TestWeakIntersectedPart(im_box, part_list, big_it.data())) {
      DiscardPartition(big_it.extract());
    }
  }
}

// SweepWeakBigParts under an image partition of im_box alone.
static void SweepBigPartsUnderImage(const TBOX &im_box, ColPartition_LIST *big_parts) {
  ColPartition_LIST image_list;
  ColPartition_IT image_it(&image_list);
  image_it.add_to_end(
      ColPartition::FakePartition(im_box, PBT_UNKNOWN, BRT_RECTIMAGE, BTFT_NONTEXT));
  SweepWeakBigParts(im_box, &image_list, big_parts);
  image_it.move_to_first();
  DiscardPartition(image_it.extract());
}

// Weak partitions lying mostly under the image's pieces: image ones are
// deleted, others become noise; weak big partitions are deleted.
static void SweepWeakParts(ImageGrids *grids, const TBOX &im_box, ColPartition_LIST *part_list,
                           ColPartition_LIST *big_parts) {
  ColPartitionGridSearch rectsearch(grids->parts);
  rectsearch.StartRectSearch(im_box);
  ColPartition *part = nullptr;
  while ((part = rectsearch.NextRectSearch()) != nullptr) {
    if (!ImageFind::TestWeakIntersectedPart(im_box, part_list, part)) {
      continue;
    }
    if (IsImageRegion(part->blob_type())) {
      grids->Remove(part, &rectsearch);
      DiscardPartition(part);
    } else {
      part->set_blob_type(BRT_NOISE);
      part->set_flow(BTFT_NONTEXT);
      part->SetBlobTypes();
    }
  }
  SweepWeakBigParts(im_box, part_list, big_parts);
}

// Removes rectangular images too small to be pictures.
static void DropSmallImages(ColPartitionGrid *part_grid) {
  ColPartitionGridSearch gsearch(part_grid);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->blob_type() != BRT_RECTIMAGE) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    if (box.null_box() || box.width() < kMinImageFindSize || box.height() < kMinImageFindSize) {
      gsearch.RemoveBBox();
      DiscardPartition(part);
    }
  }
}

void ImageFind::FindImagePartitions(Image image_pix, const FCOORD &rotation,
                                    const FCOORD &rerotation, TO_BLOCK *, TabFind *,
                                    DebugPixa *pixa_debug, ColPartitionGrid *part_grid,
                                    ColPartition_LIST *big_parts, const StopTest &stop_test) {
  bool debug = pixa_debug != nullptr && textord_tabfind_show_images != 0;
  int imageheight = pixGetHeight(image_pix);
  Boxa *boxa = nullptr;
  Pixa *pixa = nullptr;
  ConnCompAndRectangularize(image_pix, pixa_debug, &boxa, &pixa);
  int nboxes = 0;
  if (boxa != nullptr && pixa != nullptr) {
    nboxes = std::min(boxaGetCount(boxa), pixaGetCount(pixa));
  }
  // Text only ever leaves the grid here (it becomes image text or noise, or
  // is merged away, and what comes in is image), so a grid without text
  // stays so, and every text-free box is then the whole grid.
  bool text_in_grid = false;
  ImageGrids grids(part_grid);
  grids.count = nboxes > 0 ? CountGridParts(part_grid, &text_in_grid, &grids) : 0;
  if (text_in_grid) {
    ColPartitionGridSearch gsearch(part_grid);
    gsearch.StartFullSearch();
    ColPartition *part = nullptr;
    while ((part = gsearch.NextFullSearch()) != nullptr) {
      if (IsTextFlow(part)) {
        grids.text.Insert(part);
      }
    }
  }

  // The grid's only partition while it holds one that this loop put there.
  // Once an image covers the page, every later piece inside it would take
  // it out of every cell and put an equal one back.
  ColPartition *lone = nullptr;
  // The partition the last component put in the grid, when that component
  // was a lone rectangle that grew until nothing more would merge with it.
  // Nothing near it can merge since: the sweep after it only deletes
  // partitions or makes them noise.
  ColPartition *settled = nullptr;
  for (int i = 0; i < nboxes && !ShouldStop(stop_test); ++i) {
    l_int32 x = 0;
    l_int32 y = 0;
    l_int32 width = 0;
    l_int32 height = 0;
    boxaGetBoxGeometry(boxa, i, &x, &y, &width, &height);
    Image pix = pixaGetPix(pixa, i, L_CLONE);
    TBOX im_box(x, imageheight - y - height, x + width, imageheight - y);
    im_box.rotate(rotation);
    ColPartitionGridSearch rectsearch(part_grid);
    rectsearch.SetUniqueReturns(true);
    ColPartition_LIST part_list;
    CarveImageAroundText(pix, im_box, rotation, rerotation, &rectsearch, &part_list);
    if (debug) {
      pixa_debug->AddPix(pix, "ImageComponent");
      tprintf("Component has %d parts\n", part_list.length());
    }
    pix.destroy();
    ColPartition_IT part_it(&part_list);
    bool grew_until_done = false;
    // The text-free box of a lone rectangle.
    TBOX grown_in;
    if (part_list.singleton()) {
      // A lone rectangle grows over the image and weak text around it.
      part_it.move_to_first();
      ColPartition *part = part_it.extract();
      const TBOX text_box = text_in_grid ? MaximalTextFreeBox(grids.text, im_box)
                                         : TBOX(part_grid->bleft(), part_grid->tright());
      bool stop = ShouldStop(stop_test);
      ColPartition *keeper = nullptr;
      if (!stop && grids.count == 1 && lone != nullptr &&
          MergeKeepsLoneImage(lone, part->bounding_box(), text_box)) {
        // The merge would leave an empty grid to search and sweep, and a
        // new partition of lone's box, of which lone is the equal.
        keeper = lone;
      } else if (!stop && settled != nullptr && !text_in_grid &&
                 MergeKeepsLoneImage(settled, part->bounding_box(), text_box)) {
        // The piece lies inside settled, which is the nearest to it and the
        // only one that near; the merge gives a new partition of settled's
        // box, which finds nothing more to merge, and the sweep then finds
        // nothing the sweep after settled left to do. Put back in the grid,
        // the new partition would take settled's place in every cell, as
        // nothing came into the grid after settled.
        keeper = settled;
      }
      if (keeper != nullptr) {
        // The stop test is asked as often as the merging loop would.
        ShouldStop(stop_test);
        DiscardPartition(part);
        im_box = keeper->bounding_box();
        SweepBigPartsUnderImage(im_box, big_parts);
        continue;
      }
      ColPartition *kept = nullptr;
      while (!stop) {
        if (!MergeNearestImagePart(text_box, &rectsearch, &grids, &part, &kept)) {
          grew_until_done = kept == nullptr;
          break;
        }
        stop = ShouldStop(stop_test);
      }
      if (kept != nullptr) {
        // The merge into kept gives a partition of kept's box that would
        // take kept's place in the grid; the stop test is asked as often as
        // the merging loop would after it.
        stop = ShouldStop(stop_test);
        DiscardPartition(part);
        im_box = kept->bounding_box();
        SweepBigPartsUnderImage(im_box, big_parts);
        lone = grids.count == 1 ? kept : nullptr;
        settled = stop ? nullptr : kept;
        continue;
      }
      grown_in = text_box;
      part_it.add_to_end(part);
      im_box = part->bounding_box();
    }
    lone = nullptr;
    settled = nullptr;
    if (!part_list.empty()) {
      SweepWeakParts(&grids, im_box, &part_list, big_parts);
      ColPartition *prev = nullptr;
      while (!part_list.empty()) {
        part_it.move_to_first();
        ColPartition *part = part_it.extract();
        grids.Insert(part);
        if (grids.count == 1) {
          lone = part;
        }
        if (grew_until_done) {
          settled = part;
          grids.settled.Add(part, grown_in);
        }
        if (prev != nullptr) {
          prev->AddPartner(false, part);
        }
        prev = part;
      }
    }
  }
  boxaDestroy(&boxa);
  pixaDestroy(&pixa);
  DropSmallImages(part_grid);
}

// Whether a text partition touches box. When no text lies even within the
// padding, box grows by the padding.
static bool TextOverlapsPaddedBox(ColPartitionGrid *part_grid, TBOX *box) {
  TBOX padded(*box);
  padded.pad(kNoisePadding, kNoisePadding);
  ColPartitionGridSearch rectsearch(part_grid);
  rectsearch.StartRectSearch(padded);
  bool any_text = false;
  ColPartition *part = nullptr;
  while ((part = rectsearch.NextRectSearch()) != nullptr) {
    if (!IsTextFlow(part)) {
      continue;
    }
    any_text = true;
    if (part->bounding_box().overlap(*box)) {
      return true;
    }
  }
  if (!any_text) {
    *box = padded;
  }
  return false;
}

void ImageFind::TransferImagePartsToImageMask(const FCOORD &rerotation, ColPartitionGrid *part_grid,
                                              Image image_mask) {
  ColPartition_LIST parts;
  ColPartition_IT part_it(&parts);
  ColPartitionGridSearch gsearch(part_grid);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BlobRegionType type = part->blob_type();
    if (type == BRT_NOISE || IsImageRegion(type)) {
      gsearch.RemoveBBox();
      part_it.add_to_end(part);
    }
  }
  int imageheight = image_mask == nullptr ? 0 : pixGetHeight(image_mask);
  while (!parts.empty()) {
    part_it.move_to_first();
    part = part_it.extract();
    if (image_mask != nullptr) {
      TBOX box = part->bounding_box();
      bool text_overlap = TextOverlapsPaddedBox(part_grid, &box);
      if (!text_overlap || IsImageRegion(part->blob_type())) {
        box.rotate(rerotation);
        pixRasterop(image_mask, box.left(), imageheight - box.top(), box.width(), box.height(),
                    PIX_SET, nullptr, 0, 0);
      }
    }
    DiscardPartition(part);
  }
}

} // namespace zorvangel
