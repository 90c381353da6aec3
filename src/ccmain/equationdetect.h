// The equation detector: types blobs as math, digits or italics by reading
// them with an equation language and the page's own, picks partitions dense
// in them as equation seeds, grows the seeds and merges what lies round them.
#ifndef ZORVANGEL_CCMAIN_EQUATIONDETECT_H_
#define ZORVANGEL_CCMAIN_EQUATIONDETECT_H_

#include <memory>
#include <string>
#include <vector>

#include "blobbox.h"
#include "choices.h"
#include "equationdetectbase.h"
#include "params.h"
#include "rect.h"
#include "unicharset.h"
#include "zorvangelclass.h"

namespace zorvangel {

class ColPartition;
class ColPartitionGrid;
class ColPartitionSet;

BOOL_VAR_H(equationdetect_save_bi_image);
BOOL_VAR_H(equationdetect_save_spt_image);
BOOL_VAR_H(equationdetect_save_seed_image);
BOOL_VAR_H(equationdetect_save_merged_image);

// The partition orderings the detector sorts with: strict less-than on the
// box's bottom, the top descending, and the height.
bool SortCPByBottom(const ColPartition *cp1, const ColPartition *cp2);
bool SortCPByTopReverse(const ColPartition *cp1, const ColPartition *cp2);
bool SortCPByHeight(const ColPartition *cp1, const ColPartition *cp2);

class EquationDetect : public EquationDetectBase {
 public:
  // Which side of its neighbours text reaches past a partition.
  enum IndentType { INDENT_NONE, INDENT_LEFT, INDENT_RIGHT, INDENT_BOTH };

  // Loads lang ("equ" when null) from equ_datapath into an engine of its
  // own; a failure is reported and leaves the detector inactive.
  EquationDetect(const char *equ_datapath, const char *equ_name);
  ~EquationDetect() override;

  // The engine whose page is analysed.
  void SetLangZorvangel(Zorvangel *lang_zorvangel);
  void SetResolution(int resolution);

  int LabelSpecialText(TO_BLOCK *to_block) override;
  int FindEquationParts(ColPartitionGrid *part_grid, ColPartitionSet **best_columns) override;

  // Whether the equation language loaded.
  bool equ_loaded() const { return equ_loaded_; }
  const std::vector<ColPartition *> &cp_seeds() const { return cp_seeds_; }
  const TBOX *cps_super_bbox() const { return cps_super_bbox_.get(); }
  int page_count() const { return page_count_; }

  // Special text.
  void IdentifySpecialText();
  void IdentifySpecialText(BLOBNBOX *blobnbox, int height_th);
  // The type that the two engines' answers for one blob give it.
  BlobSpecialTextType TypeFromChoices(BLOB_CHOICE_LIST *equ_choices,
                                      BLOB_CHOICE_LIST *lang_choices) const;
  BlobSpecialTextType EstimateTypeForUnichar(const UNICHARSET &unicharset, UNICHAR_ID id) const;
  void IdentifyBlobsToSkip(ColPartition *part);
  float ComputeForegroundDensity(const TBOX &tbox);

  // Seeds.
  void IdentifySeedParts();
  bool CheckSeedFgDensity(float density_th, ColPartition *part);
  bool CheckSeedBlobsCount(ColPartition *part);
  bool CheckSeedDensity(float math_density_high, float math_density_low,
                        const ColPartition *part) const;
  bool CheckForSeed2(const std::vector<int> &indented_texts_left, float foreground_density_th,
                     ColPartition *part);
  int CountAlignment(const std::vector<int> &sorted_vec, int val) const;
  IndentType IsIndented(ColPartition *part);
  void SplitCPHorLite(ColPartition *part, std::vector<TBOX> *splitted_boxes);
  // Deletes what parts_splitted held and fills it with new partitions the
  // caller owns; a part without boxes or median width leaves it untouched.
  void SplitCPHor(ColPartition *part, std::vector<ColPartition *> *parts_splitted);
  void ComputeCPsSuperBBox();
  int EstimateTextPartLineSpacing();
  bool IsNearSmallNeighbor(const TBOX &seed_box, const TBOX &part_box) const;
  bool CheckSeedNeighborDensity(const ColPartition *part) const;
  bool IsNearMathNeighbor(int y_gap, const ColPartition *neighbor) const;

  // Expansion, inline parts, satellites and merging.
  void MergePartsByLocation();
  void SearchByOverlap(ColPartition *seed, std::vector<ColPartition *> *parts_overlap);
  void InsertPartAfterAbsorb(ColPartition *part);
  void IdentifyInlineParts();
  void IdentifyInlinePartsHorizontal();
  void IdentifyInlinePartsVertical(bool top_to_bottom, int textparts_linespacing);
  bool IsInline(bool search_bottom, int textparts_linespacing, ColPartition *part);
  bool ExpandSeed(ColPartition *seed);
  void ExpandSeedHorizontal(bool search_left, ColPartition *seed,
                            std::vector<ColPartition *> *parts_to_merge);
  void ExpandSeedVertical(bool search_bottom, ColPartition *seed,
                          std::vector<ColPartition *> *parts_to_merge);
  void ProcessMathBlockSatelliteParts();
  bool IsMathBlockSatellite(ColPartition *part, std::vector<ColPartition *> *math_blocks);
  ColPartition *SearchNNVertical(bool search_bottom, const ColPartition *part);

  // Debug output.
  void GetOutputTiffName(const char *name, std::string &image_name) const;
  void PaintSpecialTexts(const std::string &outfile) const;
  void PaintColParts(const std::string &outfile) const;
  void PrintSpecialBlobsDensity(const ColPartition *part) const;

 protected:
  // The main engine's best page image: the original when it matches the
  // binary image's width, else the grey image, else the binary one.
  Image BestPix() const;
  // The nearest integer to factor times the resolution.
  int ResolutionFraction(double factor) const;

  Zorvangel equ_engine_;
  Zorvangel *lang_zorvangel_ = nullptr;
  ColPartitionGrid *part_grid_ = nullptr;
  ColPartitionSet **best_columns_ = nullptr;
  std::unique_ptr<TBOX> cps_super_bbox_;
  std::vector<ColPartition *> cp_seeds_;
  int resolution_ = 0;
  int page_count_ = 0;
  bool equ_loaded_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_EQUATIONDETECT_H_
