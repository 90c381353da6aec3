// ShapeTable (shape_table.h), with the ShapeRating member FirstResultWithUnichar.
#include "shape_table.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "helpers.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A font's support for an answer of this rating: 0 to 32767.
uint16_t FontScore(float rating) {
  // Clipping comes before the cast because a 16-bit cast would wrap: a rating of 1.2 rounds to
  // 39320 and is held at 32767, and a negative rating gives 0.
  return static_cast<uint16_t>(ClipToRange(IntCastRounded(rating * 32767.0), 0, 32767));
}

// The font count once font_id is seen: font_id + 1 when larger, held at
// the int32 limit (a damaged file may name the largest id).
int32_t FontCountWith(int32_t num_fonts, int font_id) {
  // The sum is made in 64 bits because INT32_MAX + 1 does not fit in an int. With a count of 4,
  // font 9 gives 10 and font 2 leaves 4.
  int64_t count = std::max<int64_t>(num_fonts, static_cast<int64_t>(font_id) + 1);
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// Every character id of from is in to.
bool AllUnicharsIn(const Shape &from, const Shape &to) {
  // Fonts play no part here. An empty from passes, so an empty shape counts as contained in
  // whatever it is compared with.
  for (int e = 0; e < from.size(); ++e) {
    if (!to.ContainsUnichar(from[e].unichar_id)) {
      return false;
    }
  }
  return true;
}

} // namespace

const Shape &ShapeTable::GetShape(int shape_id) const {
  // One empty shape shared by all null slots, static so that the returned reference stays valid.
  // shape_id itself is not range checked: it must be below NumShapes().
  static const Shape kEmptySlot;
  const Shape *shape = shapes_[shape_id];
  return shape != nullptr ? *shape : kEmptySlot;
}

ShapeTable::~ShapeTable() {
  DeleteShapes();
}

// The table owns its shapes through raw pointers; clearing the vector afterwards leaves no
// dangling slot, so the table can be filled again.
void ShapeTable::DeleteShapes() {
  for (Shape *shape : shapes_) {
    delete shape;
  }
  shapes_.clear();
}

// Writes the slot count, then for each slot a present byte and, when that is 1, the shape. Null
// slots are written too, so that the shapes after them keep their ids. Shape::Serialize writes no
// destination index, so the links made by MergeShapes do not travel with the file.
bool ShapeTable::Serialize(FILE *fp) const {
  uint32_t count = static_cast<uint32_t>(shapes_.size());
  if (fwrite(&count, sizeof(count), 1, fp) != 1) {
    return false;
  }
  for (const Shape *shape : shapes_) {
    uint8_t present = shape != nullptr ? 1 : 0;
    if (fwrite(&present, 1, 1, fp) != 1 || (shape != nullptr && !shape->Serialize(fp))) {
      return false;
    }
  }
  return true;
}

bool ShapeTable::DeSerialize(TFile *fp) {
  // The old contents go before the first read, so a failure does not bring them back: the table
  // then holds just the slots read so far.
  DeleteShapes();
  num_fonts_ = 0;
  uint32_t count;
  if (fp->FReadEndian(&count, sizeof(count), 1) != 1) {
    return false;
  }
  // Every slot takes at least its present byte: a larger count is damage.
  if (count > kMaxShapeCount || count > fp->Remaining()) {
    return false;
  }
  // Slots start as null, so if a later read fails the destructor and the other methods meet either
  // a whole shape or an empty slot.
  shapes_.resize(count, nullptr);
  for (Shape *&slot : shapes_) {
    uint8_t present;
    if (fp->FReadEndian(&present, 1, 1) != 1) {
      return false;
    }
    if (present == 0) {
      continue;
    }
    auto *shape = new Shape;
    if (!shape->DeSerialize(fp)) {
      // The shape is not in its slot yet, so nothing else would free it.
      delete shape;
      return false;
    }
    // Stored before the id check below: the table owns the shape from here on, and a refusal leaks
    // nothing.
    slot = shape;
    if (unicharset_ == nullptr) {
      continue;
    }
    // A shape naming an id outside the character set would end recognition
    // later, when its answer is expanded; such a table is refused now.
    for (int e = 0; e < shape->size(); ++e) {
      int id = (*shape)[e].unichar_id;
      if (id < 0 || id >= unicharset_->size()) {
        tprintf("Shape table names character id %d, outside its character set of %d\n", id,
                unicharset_->size());
        return false;
      }
    }
  }
  return true;
}

int ShapeTable::NumFonts() const {
  // 0 stands for "not counted": methods that change the shapes in bulk reset the cache to 0, and
  // the next call here scans the fonts again. A table without fonts stays at 0 and is scanned on
  // each call.
  if (num_fonts_ <= 0) {
    for (const Shape *shape : shapes_) {
      if (shape == nullptr) {
        continue;
      }
      for (int e = 0; e < shape->size(); ++e) {
        for (int font : (*shape)[e].font_ids) {
          num_fonts_ = FontCountWith(num_fonts_, font);
        }
      }
    }
  }
  return num_fonts_;
}

std::string ShapeTable::DebugStr(uint32_t shape_id) const {
  // The id is unsigned, so a caller's -1 arrives as a huge number and is caught here as well.
  if (shape_id >= shapes_.size()) {
    return "INVALID_UNICHAR_ID";
  }
  std::string result = "Shape" + std::to_string(shape_id);
  const Shape *shape = shapes_[shape_id];
  if (shape == nullptr) {
    return result;
  }
  // The detail shrinks as the shape grows: above 100 characters just their number, from 10 to 100
  // the characters without fonts, below 10 the fonts too. Of more than 10 fonts only the first and
  // last in stored order are shown, as in "12 fonts = 3 ... 40".
  if (shape->size() > 100) {
    return result + " Num unichars=" + std::to_string(shape->size());
  }
  for (int e = 0; e < shape->size(); ++e) {
    const UnicharAndFonts &entry = (*shape)[e];
    result += " c_id=" + std::to_string(entry.unichar_id) + "=";
    if (unicharset_ != nullptr) {
      result += unicharset_->id_to_unichar(entry.unichar_id);
    }
    if (shape->size() < 10) {
      const std::vector<int32_t> &fonts = entry.font_ids;
      result += ", " + std::to_string(fonts.size()) + " fonts =";
      if (fonts.size() > 10) {
        result += " " + std::to_string(fonts.front()) + " ... " + std::to_string(fonts.back());
      } else {
        for (int font : fonts) {
          result += " " + std::to_string(font);
        }
      }
    }
  }
  return result;
}

std::string ShapeTable::SummaryStr() const {
  int masters = 0;
  int max_unichars = 0;
  int multiple = 0;
  for (int s = 0; s < NumShapes(); ++s) {
    // Merged shapes are left out, since their characters are already part of their master and
    // would be counted twice.
    if (shapes_[s] == nullptr || MasterDestinationIndex(s) != s) {
      continue;
    }
    ++masters;
    int size = shapes_[s]->size();
    max_unichars = std::max(max_unichars, size);
    if (size > 1) {
      ++multiple;
    }
  }
  return "Number of shapes = " + std::to_string(masters) +
         " max unichars = " + std::to_string(max_unichars) +
         " number with multiple unichars = " + std::to_string(multiple);
}

int ShapeTable::AddShape(int unichar_id, int font_id) {
  int index = NumShapes();
  auto *shape = new Shape;
  shape->AddToShape(unichar_id, font_id);
  shapes_.push_back(shape);
  num_fonts_ = FontCountWith(num_fonts_, font_id);
  return index;
}

int ShapeTable::AddShape(const Shape &other) {
  num_fonts_ = 0;
  for (int s = 0; s < NumShapes(); ++s) {
    // Equality is by character and font pairs in any order, so a shape listing the same pairs
    // differently is found and its id returned. The search is linear in the number of shapes.
    if (shapes_[s] != nullptr && *shapes_[s] == other) {
      return s;
    }
  }
  shapes_.push_back(new Shape(other));
  return NumShapes() - 1;
}

void ShapeTable::DeleteShape(uint32_t shape_id) {
  delete shapes_[shape_id];
  // Erasing moves each later shape down by one: after deleting shape 2, the former shape 3 answers
  // to id 2. Ids held by a caller must be adjusted.
  shapes_.erase(shapes_.begin() + shape_id);
}

void ShapeTable::AddToShape(uint32_t shape_id, int unichar_id, int font_id) {
  if (shapes_[shape_id] == nullptr) {
    return;
  }
  shapes_[shape_id]->AddToShape(unichar_id, font_id);
  num_fonts_ = FontCountWith(num_fonts_, font_id);
}

void ShapeTable::AddShapeToShape(uint32_t shape_id, const Shape &other) {
  if (shapes_[shape_id] == nullptr) {
    return;
  }
  shapes_[shape_id]->AddShape(other);
  // The added fonts are not looked at here, so the cached count is dropped and NumFonts scans for
  // it.
  num_fonts_ = 0;
}

// The map is indexed by the old character id and gives the new one. It must cover each id in the
// table, because the lookup is unchecked.
void ShapeTable::ReMapClassIds(const std::vector<int> &unicharset_map) {
  for (Shape *shape : shapes_) {
    if (shape == nullptr) {
      continue;
    }
    for (int e = 0; e < shape->size(); ++e) {
      shape->SetUnicharId(e, unicharset_map[(*shape)[e].unichar_id]);
    }
  }
}

void ShapeTable::MergeShapes(uint32_t shape_id1, uint32_t shape_id2) {
  // Both ids are first resolved to their masters, so merging shapes that were merged before joins
  // the whole groups. If 1 already points to 0, merging 1 with 2 makes 2 point to 0 and adds its
  // fonts and characters to 0. The merged shape keeps its slot, so ids stay valid until a
  // compaction.
  int master1 = MasterDestinationIndex(shape_id1);
  int master2 = MasterDestinationIndex(shape_id2);
  if (shapes_[master1] == nullptr || shapes_[master2] == nullptr) {
    return;
  }
  shapes_[master2]->set_destination_index(master1);
  shapes_[master1]->AddShape(*shapes_[master2]);
}

void ShapeTable::SwapShapes(uint32_t shape_id1, uint32_t shape_id2) {
  std::swap(shapes_[shape_id1], shapes_[shape_id2]);
}

void ShapeTable::ForceFontMerges(uint32_t start, uint32_t end) {
  for (uint32_t s1 = start; s1 < end; ++s1) {
    // Only unmerged shapes with a single character take part. Both tests are repeated for s2,
    // which drops out once an earlier s1 has taken it. Shapes {5: font 1}, {5: font 3} and {7:
    // font 0} become {5: fonts 1, 3} and {7: font 0}, with ids 0 and 1. The end of the range may
    // not exceed NumShapes().
    if (shapes_[s1] == nullptr || MasterDestinationIndex(s1) != static_cast<int>(s1) ||
        shapes_[s1]->size() != 1) {
      continue;
    }
    int unichar_id = (*shapes_[s1])[0].unichar_id;
    for (uint32_t s2 = s1 + 1; s2 < end; ++s2) {
      if (shapes_[s2] != nullptr && MasterDestinationIndex(s2) == static_cast<int>(s2) &&
          shapes_[s2]->size() == 1 && (*shapes_[s2])[0].unichar_id == unichar_id) {
        MergeShapes(s1, s2);
      }
    }
  }
  // Compaction: only the shapes that were never merged away remain.
  ShapeTable compacted;
  compacted.unicharset_ = unicharset_;
  // The masters are copied, so this must come before DeleteShapes. The compaction covers the whole
  // table, not just the range from start to end, and renumbers the shapes: ids taken earlier no
  // longer apply.
  compacted.AppendMasterShapes(*this, nullptr);
  DeleteShapes();
  shapes_.swap(compacted.shapes_);
  num_fonts_ = 0;
}

void ShapeTable::AppendMasterShapes(const ShapeTable &other, std::vector<int> *shape_map) {
  if (shape_map != nullptr) {
    // Entries stay at -1 for empty slots and merged shapes. A master equal to a shape already held
    // maps to that shape's id, so two entries of the map can agree.
    shape_map->assign(other.NumShapes(), -1);
  }
  for (int s = 0; s < other.NumShapes(); ++s) {
    const Shape *shape = other.shapes_[s];
    if (shape != nullptr && shape->destination_index() < 0) {
      int index = AddShape(*shape);
      if (shape_map != nullptr) {
        (*shape_map)[s] = index;
      }
    }
  }
}

int ShapeTable::BuildFromShape(const Shape &shape, const ShapeTable &master_shapes) {
  // Marks each master once however many pairs lead to it. For a character 4 with fonts 0 and 1,
  // both held by master 2, that master is added once and the result is 1.
  std::vector<bool> used(master_shapes.NumShapes(), false);
  for (int e = 0; e < shape.size(); ++e) {
    const UnicharAndFonts &entry = shape[e];
    for (int font : entry.font_ids) {
      int master = master_shapes.FindShape(entry.unichar_id, font);
      if (master >= 0) {
        used[master] = true;
      } else if (FindShape(entry.unichar_id, font) < 0) {
        AddShape(entry.unichar_id, font);
      }
    }
  }
  int num_used = 0;
  for (int m = 0; m < master_shapes.NumShapes(); ++m) {
    if (used[m]) {
      AddShape(master_shapes.GetShape(m));
      ++num_used;
    }
  }
  return num_used;
}

int ShapeTable::FindShape(int unichar_id, int font_id) const {
  for (int s = 0; s < NumShapes(); ++s) {
    const Shape *shape = shapes_[s];
    if (shape == nullptr) {
      continue;
    }
    for (int e = 0; e < shape->size(); ++e) {
      const UnicharAndFonts &entry = (*shape)[e];
      if (entry.unichar_id != unichar_id) {
        continue;
      }
      // A negative font_id matches on the character alone. The lowest shape id that fits is
      // returned, merged shapes included.
      if (font_id < 0) {
        return s;
      }
      if (std::find(entry.font_ids.begin(), entry.font_ids.end(), font_id) !=
          entry.font_ids.end()) {
        return s;
      }
    }
  }
  return -1;
}

void ShapeTable::GetFirstUnicharAndFont(uint32_t shape_id, int *unichar_id, int *font_id) const {
  // The shape must have at least one character, and that character at least one font: neither
  // index is checked.
  const UnicharAndFonts &entry = GetShape(shape_id)[0];
  *unichar_id = entry.unichar_id;
  *font_id = entry.font_ids[0];
}

int ShapeTable::MasterDestinationIndex(uint32_t shape_id) const {
  int index = static_cast<int>(shape_id);
  for (;;) {
    int destination = GetShape(index).destination_index();
    // The walk ends at a shape that points nowhere or to itself. If 4 points to 2 and 2 to 0, the
    // master of 4 is 0. An empty slot reads as the shared empty shape.
    if (destination == index || destination < 0) {
      return index;
    }
    index = destination;
  }
}

bool ShapeTable::AlreadyMerged(uint32_t shape_id1, uint32_t shape_id2) const {
  return MasterDestinationIndex(shape_id1) == MasterDestinationIndex(shape_id2);
}

int ShapeTable::MasterUnicharCount(uint32_t shape_id) const {
  return GetShape(MasterDestinationIndex(shape_id)).size();
}

int ShapeTable::MasterFontCount(uint32_t shape_id) const {
  const Shape &shape = GetShape(MasterDestinationIndex(shape_id));
  int count = 0;
  for (int e = 0; e < shape.size(); ++e) {
    // A font counts once for each character it supports: character 3 with fonts 0 and 1 and
    // character 5 with font 0 give 3.
    count += static_cast<int>(shape[e].font_ids.size());
  }
  return count;
}

int ShapeTable::MergedUnicharCount(uint32_t shape_id1, uint32_t shape_id2) const {
  // The merge is tried on a copy, so the table stays unchanged. Characters in both shapes count
  // once: {1, 2} and {2, 3} give 3.
  Shape combined(GetShape(MasterDestinationIndex(shape_id1)));
  combined.AddShape(GetShape(MasterDestinationIndex(shape_id2)));
  return combined.size();
}

int ShapeTable::NumMasterShapes() const {
  int count = 0;
  for (const Shape *shape : shapes_) {
    if (shape != nullptr && shape->destination_index() < 0) {
      ++count;
    }
  }
  return count;
}

bool ShapeTable::AnyMultipleUnichars() const {
  for (int s = 0; s < NumShapes(); ++s) {
    if (shapes_[s] != nullptr && MasterDestinationIndex(s) == s && shapes_[s]->size() > 1) {
      return true;
    }
  }
  return false;
}

int ShapeTable::MaxNumUnichars() const {
  int most = 0;
  for (const Shape *shape : shapes_) {
    if (shape != nullptr) {
      most = std::max(most, shape->size());
    }
  }
  return most;
}

bool ShapeTable::SubsetUnichar(uint32_t shape_id1, uint32_t shape_id2) const {
  const Shape &shape1 = GetShape(shape_id1);
  const Shape &shape2 = GetShape(shape_id2);
  return AllUnicharsIn(shape1, shape2) || AllUnicharsIn(shape2, shape1);
}

bool ShapeTable::MergeSubsetUnichar(int merge_id1, int merge_id2, uint32_t shape_id) const {
  const Shape &merge1 = GetShape(merge_id1);
  const Shape &merge2 = GetShape(merge_id2);
  const Shape &shape = GetShape(shape_id);
  bool shape_in_merge = true;
  for (int e = 0; e < shape.size(); ++e) {
    int id = shape[e].unichar_id;
    if (!merge1.ContainsUnichar(id) && !merge2.ContainsUnichar(id)) {
      shape_in_merge = false;
      break;
    }
  }
  // Holds when the shape adds nothing to the two merged shapes, or when it contains both. For
  // merges {1} and {2}, a shape {1, 2, 3} passes by the second test; {1, 3} fails both.
  return shape_in_merge || (AllUnicharsIn(merge1, shape) && AllUnicharsIn(merge2, shape));
}

bool ShapeTable::EqualUnichars(uint32_t shape_id1, uint32_t shape_id2) const {
  const Shape &shape1 = GetShape(shape_id1);
  const Shape &shape2 = GetShape(shape_id2);
  return AllUnicharsIn(shape1, shape2) && AllUnicharsIn(shape2, shape1);
}

bool ShapeTable::MergeEqualUnichars(int merge_id1, int merge_id2, uint32_t shape_id) const {
  const Shape &merge1 = GetShape(merge_id1);
  const Shape &merge2 = GetShape(merge_id2);
  const Shape &shape = GetShape(shape_id);
  for (int e = 0; e < shape.size(); ++e) {
    int id = shape[e].unichar_id;
    if (!merge1.ContainsUnichar(id) && !merge2.ContainsUnichar(id)) {
      return false;
    }
  }
  // With the loop above this makes the shape's characters exactly the union of the two: for {1}
  // and {2} only {1, 2} passes, not {1} or {1, 2, 3}.
  return AllUnicharsIn(merge1, shape) && AllUnicharsIn(merge2, shape);
}

bool ShapeTable::CommonUnichars(uint32_t shape_id1, uint32_t shape_id2) const {
  const Shape &shape1 = GetShape(shape_id1);
  const Shape &shape2 = GetShape(shape_id2);
  for (int e = 0; e < shape1.size(); ++e) {
    if (shape2.ContainsUnichar(shape1[e].unichar_id)) {
      return true;
    }
  }
  return false;
}

bool ShapeTable::CommonFont(uint32_t shape_id1, uint32_t shape_id2) const {
  const Shape &shape1 = GetShape(shape_id1);
  const Shape &shape2 = GetShape(shape_id2);
  for (int e = 0; e < shape1.size(); ++e) {
    for (int font : shape1[e].font_ids) {
      if (shape2.ContainsFont(font)) {
        return true;
      }
    }
  }
  return false;
}

int ShapeTable::AddUnicharToResults(int unichar_id, float rating, std::vector<int> *unichar_map,
                                    std::vector<UnicharRating> *results) const {
  // The cast turns a negative id into a huge index, so at() rejects it too. An id already answered
  // keeps its first rating; the new one is dropped.
  int index = unichar_map->at(static_cast<size_t>(unichar_id));
  if (index >= 0) {
    return index;
  }
  index = static_cast<int>(results->size());
  results->emplace_back(unichar_id, rating);
  (*unichar_map)[unichar_id] = index;
  return index;
}

void ShapeTable::AddShapeToResults(const ShapeRating &shape_rating, std::vector<int> *unichar_map,
                                   std::vector<UnicharRating> *results) const {
  // The two flags are reported as answers under reserved character ids, ahead of the shape's own
  // characters, so unichar_map must be large enough for those ids too.
  if (shape_rating.joined) {
    AddUnicharToResults(UNICHARSET::UNICHAR_JOINED, shape_rating.rating, unichar_map, results);
  }
  if (shape_rating.broken) {
    AddUnicharToResults(UNICHARSET::UNICHAR_BROKEN, shape_rating.rating, unichar_map, results);
  }
  const Shape &shape = GetShape(shape_rating.shape_id);
  uint16_t score = FontScore(shape_rating.rating);
  for (int e = 0; e < shape.size(); ++e) {
    const UnicharAndFonts &entry = shape[e];
    // The index, not a reference, is kept, as results can reallocate when it grows. Fonts are
    // added even when the character was answered before, so one answer can gather fonts from
    // several shapes, each with the score of its own shape.
    int index = AddUnicharToResults(entry.unichar_id, shape_rating.rating, unichar_map, results);
    for (int font : entry.font_ids) {
      (*results)[index].fonts.emplace_back(font, score);
    }
  }
}

int ShapeRating::FirstResultWithUnichar(const std::vector<ShapeRating> &results,
                                        const ShapeTable &shape_table, int unichar_id) {
  for (size_t r = 0; r < results.size(); ++r) {
    // Each shape_id in results must be a valid id of shape_table. The first hit is the best one
    // only if the results are ordered best first.
    if (shape_table.GetShape(results[r].shape_id).ContainsUnichar(unichar_id)) {
      return static_cast<int>(r);
    }
  }
  return -1;
}

} // namespace zorvangel
