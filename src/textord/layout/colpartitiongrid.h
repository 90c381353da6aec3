// The partition grid: the spatial index of one page's column partitions, and
// the operations that merge, split, link, type and finally extract them.
// The grid never owns its partitions; each operation says where a partition
// it takes out goes.
#ifndef ZORVANGEL_TEXTORD_COLPARTITIONGRID_H_
#define ZORVANGEL_TEXTORD_COLPARTITIONGRID_H_

#include <functional>
#include <vector>

#include "bbgrid.h"
#include "blobbox.h"
#include "colpartition.h"
#include "image.h"
#include "points.h"
#include "rect.h"
#include "stop_test.h"

namespace zorvangel {

class ColPartitionSet;
class TabFind;

// Turns a partition's box (in and out) into the area where merge candidates
// are sought; false stops merging that partition.
using PartBoxCallback = std::function<bool(ColPartition *, TBOX *)>;
// Vetoes a candidate for merging into a partition; an empty one confirms all.
using PartConfirmCallback = std::function<bool(const ColPartition *, const ColPartition *)>;

// The kinds of neighbour that region-type smoothing counts.
enum NeighbourKind {
  NK_HTEXT,      // Strong horizontal text.
  NK_VTEXT,      // Strong vertical text.
  NK_WEAK_HTEXT, // Weak horizontal text.
  NK_WEAK_VTEXT, // Weak vertical text.
  NK_IMAGE,      // Everything else.
  NK_COUNT
};

using ColPartitionGridSearch = GridSearch<ColPartition, ColPartition_CLIST, ColPartition_C_IT>;

class ColPartitionGrid : public BBGrid<ColPartition, ColPartition_CLIST, ColPartition_C_IT> {
 public:
  ColPartitionGrid() = default;
  ColPartitionGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright);
  ~ColPartitionGrid() override;

  // Prints the partitions under a point.
  void HandleClick(int x, int y) override;

  // Merging and splitting overlapping partitions.

  // Merges every partition with its best neighbours until nothing merges.
  void Merges(const PartBoxCallback &box_cb, const PartConfirmCallback &confirm_cb);
  // Merges one partition repeatedly; true when anything merged.
  bool MergePart(const PartBoxCallback &box_cb, const PartConfirmCallback &confirm_cb,
                 ColPartition *part);
  // Appends the partitions of search_box that may merge with part.
  void FindMergeCandidates(const ColPartition *part, const TBOX &search_box, bool debug,
                           ColPartition_CLIST *candidates);
  // The candidate whose merge adds least overlap, or null; overlap_increase
  // may be null.
  ColPartition *BestMergeCandidate(const ColPartition *part, ColPartition_CLIST *candidates,
                                   bool debug, const PartConfirmCallback &confirm_cb,
                                   int *overlap_increase);
  // The partitions whose boxes overlap box, other than not_this (may be
  // null), sorted and without repeats.
  void FindOverlappingPartitions(const TBOX &box, const ColPartition *not_this,
                                 ColPartition_CLIST *parts);
  // The summed pairwise overlap area, each pair counted from both sides;
  // with overlap_grid given, copies of the overlapping partitions go into a
  // grid made on first need, which the caller then owns.
  int ComputeTotalOverlap(ColPartitionGrid **overlap_grid);
  // Splits or trims badly overlapping partitions; removed big blobs become
  // partitions on big_parts, which owns them.
  // deskew turns the page's lines level: partitions that only overlap
  // because their lines are turned are left whole.
  void SplitOverlappingPartitions(ColPartition_LIST *big_parts,
                                  const FCOORD &deskew = FCOORD(1.0f, 0.0f));

  // Partners and figure captions.

  void FindPartitionPartners();
  void FindPartitionPartners(bool upper, ColPartition *part);
  void FindVPartitionPartners(bool to_the_left, ColPartition *part);
  void RefinePartitionPartners(bool get_desperate);
  void FindFigureCaptions();

  // Margins, tab stops and column-set candidates.

  int FindMargin(int x, bool right_to_left, int x_limit, int y_bottom, int y_top,
                 const ColPartition *not_this);
  // columns may be null.
  void FindPartitionMargins(ColPartitionSet *columns, ColPartition *part);
  // best_columns holds one entry per grid row and may be null.
  void GridFindMargins(ColPartitionSet **best_columns);
  void ListFindMargins(ColPartitionSet **best_columns, ColPartition_LIST *parts);
  void SetTabStops(TabFind *tabgrid);
  // Appends one set per grid row (null for an empty row); false, adding
  // nothing, when no usable partition exists. The sets' partitions stay in
  // the grid: relinquish them before deleting a set.
  bool MakeColPartSets(std::vector<ColPartitionSet *> *part_sets);
  // One column spanning every chained text and image partition, or null.
  ColPartitionSet *MakeSingleColumnSet(const WidthCallback &cb);

  // Region-type smoothing. One pass over the grid; true when a type
  // changed. stop_test is asked per partition (a pass over a page of many
  // specks takes long); a stopped pass ends where it is.

  bool GridSmoothNeighbours(BlobTextFlowType source_type, Image nontext_map, const TBOX &im_box,
                            const FCOORD &rerotation, const StopTest &stop_test = StopTest());
  bool SmoothRegionType(Image nontext_map, const TBOX &im_box, const FCOORD &rerotation, bool debug,
                        ColPartition *part);
  BlobRegionType SmoothInOneDirection(BlobNeighbourDir direction, Image nontext_map,
                                      const TBOX &im_box, const FCOORD &rerotation, bool debug,
                                      const ColPartition &part, int *best_distance);
  // dists is an array of NK_COUNT distance lists, indexed by NeighbourKind.
  void AccumulatePartDistances(const ColPartition &base_part, const ICOORD &dist_scaling,
                               const TBOX &search_box, Image nontext_map, const TBOX &im_box,
                               const FCOORD &rerotation, bool debug, std::vector<int> *dists);

  // Blob retyping, disposal, rebuilds and extraction.

  void ReTypeBlobs(BLOBNBOX_LIST *im_blobs);
  void DeleteUnknownParts(TO_BLOCK *block);
  // Joins each label that hangs in the left margin ("A.", "12.") to the
  // entry line it opens, so that it is read on that line and is never taken
  // for a column of its own.
  void MergeHangingLabels(TO_BLOCK *block, const WidthCallback &cb);
  void DeleteNonLeaderParts();
  // Deletes every partition (not their blobs) and empties the grid.
  void DeleteParts();
  void ReflectInYAxis();
  // deskew is the rotation already applied to the blobs.
  void Deskew(const FCOORD &deskew);
  void RecomputeBounds(int gridsize, const ICOORD &bleft, const ICOORD &tright,
                       const ICOORD &vertical);
  // One block per text partition, appended to both lists; empties the grid.
  void ExtractPartitionsAsBlocks(BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks);
  // Makes every partition the owner of its blobs.
  void ClaimBoxes();

 private:
  ColPartition *HangingLabelEntry(const ColPartition *label, const TBOX &box);
  bool MarginHoldsOnlyLabels(const ColPartition *label, const TBOX &box, const ColPartition &entry);
  bool LabelEntries(ColPartition *label, std::vector<ColPartition *> *entries);
  void AddLabelBlob(BLOBNBOX *blob, ColPartition *entry, const WidthCallback &cb);
  // Moves every partition onto parts in full-walk order and empties the grid.
  void CollectAllParts(ColPartition_LIST *parts);
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_COLPARTITIONGRID_H_
