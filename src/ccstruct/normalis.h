// DENORM: one step of a chain of normalisations between image coordinates
// and normalised spaces, linear (translate, scale, optionally rotate, shift)
// or nonlinear (per-column and per-row lookup tables that even out the edge
// density of a character), with the way back.
#ifndef ZORVANGEL_CCSTRUCT_NORMALIS_H_
#define ZORVANGEL_CCSTRUCT_NORMALIS_H_

#include <memory>
#include <vector>

#include "image.h"
#include "points.h"
#include "rect.h"

namespace zorvangel {

// Baseline-normalised space: the x-height is 128, the baseline lies at
// y = 64 and the usable cell is 256 high.
constexpr int kBlnCellHeight = 256;
constexpr int kBlnXHeight = 128;
constexpr int kBlnBaselineOffset = 64;

class BLOCK;
class UNICHARSET;
struct TBLOB;
struct TPOINT;

class DENORM {
 public:
  DENORM();
  // Copies everything but the nonlinear tables: a copy of a nonlinear step
  // is a linear step with its origins, scales and shifts.
  DENORM(const DENORM &);
  DENORM &operator=(const DENORM &);
  ~DENORM();

  // Sets a linear step. pix and inverse are kept.
  void SetupNormalization(const BLOCK *block, const FCOORD *rotation, const DENORM *predecessor,
                          float x_origin, float y_origin, float x_scale, float y_scale,
                          float final_xshift, float final_yshift);

  // Sets a nonlinear step that spreads the outline edges of box evenly over
  // the target size. x_coords[iy] holds the edge crossings of row iy and
  // y_coords[ix] those of column ix, relative to the box's bottom-left.
  void SetupNonLinear(const DENORM *predecessor, const TBOX &box, float target_width,
                      float target_height, float final_xshift, float final_yshift,
                      const std::vector<std::vector<int>> &x_coords,
                      const std::vector<std::vector<int>> &y_coords);

  // This step alone, forwards.
  void LocalNormTransform(const TPOINT &pt, TPOINT *transformed) const;
  void LocalNormTransform(const FCOORD &pt, FCOORD *transformed) const;
  // The chain from first_norm (null: the whole chain, from the image) up to
  // this step. Integer points are rounded only at the end.
  void NormTransform(const DENORM *first_norm, const TPOINT &pt, TPOINT *transformed) const;
  void NormTransform(const DENORM *first_norm, const FCOORD &pt, FCOORD *transformed) const;
  // This step alone, backwards.
  void LocalDenormTransform(const TPOINT &pt, TPOINT *original) const;
  void LocalDenormTransform(const FCOORD &pt, FCOORD *original) const;
  // Backwards from this step down to and including last_denorm (null: all
  // the way to the image).
  void DenormTransform(const DENORM *last_denorm, const TPOINT &pt, TPOINT *original) const;
  void DenormTransform(const DENORM *last_denorm, const FCOORD &pt, FCOORD *original) const;

  // Applies this linear step to a polygonal blob in place.
  void LocalNormBlob(TBLOB *blob) const;

  // The range of image x-heights (pixels) that agree with what the character
  // set records for unichar_id, given the character's box bbox in this
  // normalised space, and how far the character sits off its expected
  // vertical position.
  void XHeightRange(int unichar_id, const UNICHARSET &unicharset, const TBOX &bbox, float *min_xht,
                    float *max_xht, float *yshift) const;

  // Lists this step and its predecessors.
  void Print() const;

  // Every field at its initial value, freeing nothing: for fresh objects.
  void Init();
  // Frees the tables and the rotation; every other field stays.
  void Clear();

  // The first step of the chain: the one without a predecessor.
  const DENORM *RootDenorm() const {
    const DENORM *denorm = this;
    while (denorm->predecessor_ != nullptr) {
      denorm = denorm->predecessor_;
    }
    return denorm;
  }
  const DENORM *predecessor() const { return predecessor_; }

  Image pix() const { return pix_; }
  void set_pix(Image pix) { pix_ = pix; }
  bool inverse() const { return inverse_; }
  void set_inverse(bool value) { inverse_ = value; }
  const BLOCK *block() const { return block_; }
  void set_block(const BLOCK *block) { block_ = block; }
  const FCOORD *rotation() const { return rotation_.get(); }
  float x_origin() const { return x_origin_; }
  float y_origin() const { return y_origin_; }
  float x_scale() const { return x_scale_; }
  float y_scale() const { return y_scale_; }
  float final_xshift() const { return final_xshift_; }
  float final_yshift() const { return final_yshift_; }
  const std::vector<float> *x_map() const { return x_map_.get(); }
  const std::vector<float> *y_map() const { return y_map_.get(); }

 private:
  Image pix_;
  bool inverse_;
  const BLOCK *block_;
  std::unique_ptr<const FCOORD> rotation_;
  const DENORM *predecessor_;
  std::unique_ptr<std::vector<float>> x_map_;
  std::unique_ptr<std::vector<float>> y_map_;
  float x_origin_;
  float y_origin_;
  float x_scale_;
  float y_scale_;
  float final_xshift_;
  float final_yshift_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_NORMALIS_H_
