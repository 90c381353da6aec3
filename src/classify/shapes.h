// Shapes: sets of character ids whose samples look alike, each id with the
// fonts it was seen in with that look, and the answers the classifier hands
// out per shape (ShapeRating) and per character id (UnicharRating).
#ifndef ZORVANGEL_CLASSIFY_SHAPES_H_
#define ZORVANGEL_CLASSIFY_SHAPES_H_

#include <cstdint>
#include <cstdio>
#include <vector>

#include "choices.h"
#include "fontinfo.h"
#include "serialis.h"

namespace zorvangel {

class ShapeTable;

// The largest entry or font count a stored shape may declare.
constexpr uint32_t kMaxShapeCount = 50000000;

// One character id of a shape with the fonts seen for it.
struct UnicharAndFonts {
  UnicharAndFonts() = default;
  UnicharAndFonts(int unichar, int font) : unichar_id(unichar), font_ids(1, font) {}

  bool Serialize(FILE *fp) const;
  bool DeSerialize(TFile *fp);

  // Three-way comparison by character id, for a C sort.
  static int SortByUnicharId(const void *a, const void *b);
  static bool StdSortByUnicharId(const UnicharAndFonts &a, const UnicharAndFonts &b);

  int32_t unichar_id = 0;
  std::vector<int32_t> font_ids;
};

class Shape {
 public:
  Shape() = default;

  bool Serialize(FILE *fp) const;
  bool DeSerialize(TFile *fp);

  int destination_index() const { return destination_index_; }
  void set_destination_index(int index) { destination_index_ = index; }
  int size() const { return static_cast<int>(unichars_.size()); }
  const UnicharAndFonts &operator[](int index) const { return unichars_[index]; }
  // Changes the character id of one entry; its fonts stay.
  void SetUnicharId(int index, int unichar_id) { unichars_[index].unichar_id = unichar_id; }
  bool unichars_sorted() const { return unichars_sorted_; }

  void AddToShape(int unichar_id, int font_id);
  void AddShape(const Shape &other);
  // Only the first entry with the id is looked at.
  bool ContainsUnicharAndFont(int unichar_id, int font_id) const;
  bool ContainsUnichar(int unichar_id) const;
  bool ContainsFont(int font_id) const;
  // Some font of the shape has exactly these property bits.
  bool ContainsFontProperties(const FontInfoTable &font_table, uint32_t properties) const;
  // The fonts of the shape do not all have the same property bits.
  bool ContainsMultipleFontProperties(const FontInfoTable &font_table) const;
  // Both hold the same (character id, font id) pairs.
  bool operator==(const Shape &other) const;
  bool IsSubsetOf(const Shape &other) const;
  // The same character ids, fonts ignored; sorts both shapes when the
  // counts agree.
  bool IsEqualUnichars(Shape *other);
  void SortUnichars();

 private:
  bool unichars_sorted_ = false;
  int32_t destination_index_ = -1;
  std::vector<UnicharAndFonts> unichars_;
};

// One answer naming a shape.
struct ShapeRating {
  ShapeRating() = default;
  ShapeRating(int s, float r) : shape_id(s), rating(r) {}

  // The first result whose shape holds unichar_id, or -1.
  static int FirstResultWithUnichar(const std::vector<ShapeRating> &results,
                                    const ShapeTable &shape_table, int unichar_id);

  int32_t shape_id = 0;
  float rating = 0.0f;
  bool joined = false;
  bool broken = false;
};

// One answer naming a character id, with the fonts that support it.
struct UnicharRating {
  UnicharRating() = default;
  UnicharRating(int u, float r) : unichar_id(u), rating(r) {}

  // The first result with unichar_id, or -1.
  static int FirstResultWithUnichar(const std::vector<UnicharRating> &results, int unichar_id);

  int32_t unichar_id = 0;
  float rating = 0.0f;
  bool adapted = false;
  uint8_t config = 0;
  uint16_t feature_misses = 0;
  std::vector<ScoredFont> fonts;
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_SHAPES_H_
