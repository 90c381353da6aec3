// The partition grid: construction, walks shared by its operations, and
// the operations whose bodies are still to come.
#include "colpartitiongrid.h"

#include "colpartitionset.h"
#include "tab_finder.h"

namespace zorvangel {

// Not yet built: stops loudly if reached before its body lands.
#define ZORV_GRID_NOT_BUILT() ASSERT_HOST(!"ColPartitionGrid operation not yet built")

// The cell size and the two corners go straight to the base grid; this constructor sets up nothing
// of its own.
ColPartitionGrid::ColPartitionGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BBGrid<ColPartition, ColPartition_CLIST, ColPartition_C_IT>(gridsize, bleft, tright) {}

ColPartitionGrid::~ColPartitionGrid() = default;

// The macro negates a string literal, which is a non-null pointer, so its condition is false and
// the assertion fires on each call. The parameters are unnamed because the body reads none of
// them.
void ColPartitionGrid::HandleClick(int, int) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::Merges(const PartBoxCallback &, const PartConfirmCallback &) {
  ZORV_GRID_NOT_BUILT();
}
bool ColPartitionGrid::MergePart(const PartBoxCallback &, const PartConfirmCallback &,
                                 ColPartition *) {
  ZORV_GRID_NOT_BUILT();
  // The assertion comes first, so this value is there to give a bool function a return on its last
  // line; it does not report a merge that was tried and refused.
  return false;
}
void ColPartitionGrid::FindMergeCandidates(const ColPartition *, const TBOX &, bool,
                                           ColPartition_CLIST *) {
  ZORV_GRID_NOT_BUILT();
}
ColPartition *ColPartitionGrid::BestMergeCandidate(const ColPartition *, ColPartition_CLIST *, bool,
                                                   const PartConfirmCallback &, int *) {
  // The assertion is raised before anything is written, so the int that the last parameter points
  // to keeps its value.
  ZORV_GRID_NOT_BUILT();
  return nullptr;
}
void ColPartitionGrid::FindOverlappingPartitions(const TBOX &, const ColPartition *,
                                                 ColPartition_CLIST *) {
  ZORV_GRID_NOT_BUILT();
}
int ColPartitionGrid::ComputeTotalOverlap(ColPartitionGrid **) {
  ZORV_GRID_NOT_BUILT();
  return 0;
}
void ColPartitionGrid::SplitOverlappingPartitions(ColPartition_LIST *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::FindPartitionPartners() {
  ZORV_GRID_NOT_BUILT();
}
// Differs from the overload above by its parameters alone, so a call without arguments picks the
// other one.
void ColPartitionGrid::FindPartitionPartners(bool, ColPartition *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::FindVPartitionPartners(bool, ColPartition *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::RefinePartitionPartners(bool) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::FindFigureCaptions() {
  ZORV_GRID_NOT_BUILT();
}
int ColPartitionGrid::FindMargin(int, bool, int, int, int, const ColPartition *) {
  ZORV_GRID_NOT_BUILT();
  return 0;
}
void ColPartitionGrid::FindPartitionMargins(ColPartitionSet *, ColPartition *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::GridFindMargins(ColPartitionSet **) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::ListFindMargins(ColPartitionSet **, ColPartition_LIST *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::SetTabStops(TabFind *) {
  ZORV_GRID_NOT_BUILT();
}
// The vector is left as the caller passed it, and the false below carries no finding about
// columns.
bool ColPartitionGrid::MakeColPartSets(std::vector<ColPartitionSet *> *) {
  ZORV_GRID_NOT_BUILT();
  return false;
}
ColPartitionSet *ColPartitionGrid::MakeSingleColumnSet(const WidthCallback &) {
  ZORV_GRID_NOT_BUILT();
  return nullptr;
}
bool ColPartitionGrid::GridSmoothNeighbours(BlobTextFlowType, Image, const TBOX &, const FCOORD &) {
  ZORV_GRID_NOT_BUILT();
  return false;
}
bool ColPartitionGrid::SmoothRegionType(Image, const TBOX &, const FCOORD &, bool, ColPartition *) {
  ZORV_GRID_NOT_BUILT();
  return false;
}
BlobRegionType ColPartitionGrid::SmoothInOneDirection(BlobNeighbourDir, Image, const TBOX &,
                                                      const FCOORD &, bool, const ColPartition &,
                                                      int *) {
  ZORV_GRID_NOT_BUILT();
  // The neutral region type closes the function without claiming text or image, and the int output
  // is not set.
  return BRT_UNKNOWN;
}
void ColPartitionGrid::AccumulatePartDistances(const ColPartition &, const ICOORD &, const TBOX &,
                                               Image, const TBOX &, const FCOORD &, bool,
                                               std::vector<int> *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::ReTypeBlobs(BLOBNBOX_LIST *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::DeleteUnknownParts(TO_BLOCK *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::DeleteNonLeaderParts() {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::DeleteParts() {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::ReflectInYAxis() {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::Deskew(const FCOORD &) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::RecomputeBounds(int, const ICOORD &, const ICOORD &, const ICOORD &) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::ExtractPartitionsAsBlocks(BLOCK_LIST *, TO_BLOCK_LIST *) {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::ClaimBoxes() {
  ZORV_GRID_NOT_BUILT();
}
void ColPartitionGrid::CollectAllParts(ColPartition_LIST *) {
  ZORV_GRID_NOT_BUILT();
}

} // namespace zorvangel
