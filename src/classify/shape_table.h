// ShapeTable: the shapes the static templates tell apart; a shape's index
// is its shape id. It travels in the language data as "shapetable", expands
// shape answers into character answers, and merges and compacts shapes for
// the trainers.
#ifndef ZORVANGEL_CLASSIFY_SHAPE_TABLE_H_
#define ZORVANGEL_CLASSIFY_SHAPE_TABLE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "serialis.h"
#include "shapes.h"
#include "unicharset.h"

namespace zorvangel {

class ShapeTable {
 public:
  ShapeTable() = default;
  // unicharset must outlive the table; a table read over it refuses shapes
  // naming ids outside it.
  explicit ShapeTable(const UNICHARSET &unicharset) : unicharset_(&unicharset) {}
  ~ShapeTable();
  ShapeTable(const ShapeTable &) = delete;
  ShapeTable &operator=(const ShapeTable &) = delete;

  bool Serialize(FILE *fp) const;
  // Empties the table, then reads it; false on damaged or inconsistent data.
  bool DeSerialize(TFile *fp);

  const UNICHARSET *unicharset() const { return unicharset_; }
  int NumShapes() const { return static_cast<int>(shapes_.size()); }
  // An empty slot (only a file can make one) reads as an empty shape.
  const Shape &GetShape(int shape_id) const;
  // The largest font id in any shape plus 1 (cached).
  int NumFonts() const;

  // One line describing a shape; any id is accepted.
  std::string DebugStr(uint32_t shape_id) const;
  std::string SummaryStr() const;

  int AddShape(int unichar_id, int font_id);
  // Adds a copy unless an equal shape is held; the id either way.
  int AddShape(const Shape &other);
  void DeleteShape(uint32_t shape_id);
  void AddToShape(uint32_t shape_id, int unichar_id, int font_id);
  void AddShapeToShape(uint32_t shape_id, const Shape &other);
  void ReMapClassIds(const std::vector<int> &unicharset_map);
  void MergeShapes(uint32_t shape_id1, uint32_t shape_id2);
  void SwapShapes(uint32_t shape_id1, uint32_t shape_id2);
  void ForceFontMerges(uint32_t start, uint32_t end);
  void AppendMasterShapes(const ShapeTable &other, std::vector<int> *shape_map);
  int BuildFromShape(const Shape &shape, const ShapeTable &master_shapes);

  int FindShape(int unichar_id, int font_id) const;
  void GetFirstUnicharAndFont(uint32_t shape_id, int *unichar_id, int *font_id) const;
  int MasterDestinationIndex(uint32_t shape_id) const;
  bool AlreadyMerged(uint32_t shape_id1, uint32_t shape_id2) const;
  int MasterUnicharCount(uint32_t shape_id) const;
  int MasterFontCount(uint32_t shape_id) const;
  int MergedUnicharCount(uint32_t shape_id1, uint32_t shape_id2) const;
  int NumMasterShapes() const;
  bool AnyMultipleUnichars() const;
  int MaxNumUnichars() const;
  bool SubsetUnichar(uint32_t shape_id1, uint32_t shape_id2) const;
  bool MergeSubsetUnichar(int merge_id1, int merge_id2, uint32_t shape_id) const;
  bool EqualUnichars(uint32_t shape_id1, uint32_t shape_id2) const;
  bool MergeEqualUnichars(int merge_id1, int merge_id2, uint32_t shape_id) const;
  bool CommonUnichars(uint32_t shape_id1, uint32_t shape_id2) const;
  bool CommonFont(uint32_t shape_id1, uint32_t shape_id2) const;

  // The index in results of unichar_id's answer, appended with rating when
  // there is none; unichar_map holds that index per id (-1 for none). An id
  // outside the map throws std::out_of_range.
  int AddUnicharToResults(int unichar_id, float rating, std::vector<int> *unichar_map,
                          std::vector<UnicharRating> *results) const;
  // Expands a shape answer into answers for its character ids and fonts.
  void AddShapeToResults(const ShapeRating &shape_rating, std::vector<int> *unichar_map,
                         std::vector<UnicharRating> *results) const;

 private:
  void DeleteShapes();

  const UNICHARSET *unicharset_ = nullptr;
  std::vector<Shape *> shapes_;
  mutable int32_t num_fonts_ = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_SHAPE_TABLE_H_
