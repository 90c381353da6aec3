// The activation buffer passed between layers: timesteps x features, float
// or int8, laid over a batch of images by a StrideMap.
#ifndef ZORVANGEL_LSTM_NETWORKIO_H_
#define ZORVANGEL_LSTM_NETWORKIO_H_

#include <cmath>
#include <cstdint>
#include <vector>

#include "errcode.h"
#include "generic2darray.h"
#include "helpers.h"
#include "image.h"
#include "static_shape.h"
#include "stridemap.h"
#include "weightmatrix.h"

namespace zorvangel {

// Stores one row of activations per timestep in either a float or an int8 matrix, with int_mode_
// deciding which of the two is live. A buffer is first sized, usually from another buffer's
// StrideMap, then filled and read by row; the map ties each row to its place in the image batch.
// Size queries and Value() follow the mode, while the row accessors assert that the caller asked
// for the live type. Both matrices stay members whatever the mode, so one object can serve float
// and int8 passes in turn.
class NetworkIO {
 public:
  NetworkIO() = default;
  // Copies both storages, the mode and the map; the int8 copy keeps the
  // padding tail the kernels read into.
  NetworkIO(const NetworkIO &src) { *this = src; }
  NetworkIO &operator=(const NetworkIO &src);

  // Sizing. Storage only grows; contents are not kept when it does.
  void Resize2d(bool int_mode, int width, int num_features);
  void ResizeToMap(bool int_mode, const StrideMap &stride_map, int num_features);
  // The mode comes from src along with its map, so an int8 source makes this buffer int8 too.
  void ResizeToMap(const NetworkIO &src, int num_features) {
    ResizeToMap(src.int_mode(), src.stride_map(), num_features);
  }
  // Forces float even when src is int8, for results that need float precision on the same layout
  // of timesteps.
  void ResizeLikeFloat(const NetworkIO &src, int num_features) {
    ResizeToMap(false, src.stride_map(), num_features);
  }
  void ResizeScaled(const NetworkIO &src, int x_scale, int y_scale, int num_features);
  void ResizeXTo1(const NetworkIO &src, int num_features);
  void Zero();
  void ZeroInvalidElements();
  // The int8 tail that lets the selected kernel read whole registers.
  static int GetPadding(int num_features);

  // Image input.
  void FromPix(const StaticShape &shape, const Image pix, TRand *randomizer);
  void FromPixes(const StaticShape &shape, const std::vector<Image> &pixes, TRand *randomizer);
  void Copy2DImage(int batch, Image pix, float black, float contrast, TRand *randomizer);
  void Copy1DGreyImage(int batch, Image pix, float black, float contrast, TRand *randomizer);
  void SetPixel(int t, int f, int pixel, float black, float contrast);
  void Randomize(int t, int offset, int num_features, TRand *randomizer);
  // Image output and printing, for display.
  Image ToPix() const;
  void Print(int num) const;

  // Reads the live matrix only; the other may still have a different size from earlier use.
  int Width() const { return int_mode_ ? int8s_.dim1() : floats_.dim1(); }
  int NumFeatures() const { return int_mode_ ? int8s_.dim2() : floats_.dim2(); }
  bool int_mode() const { return int_mode_; }
  // Flips the flag and nothing else: no value is converted and no storage resized. Width(),
  // NumFeatures() and the row accessors switch to the other matrix at once, with whatever size and
  // contents it has.
  void set_int_mode(bool is_quantized) { int_mode_ = is_quantized; }
  const StrideMap &stride_map() const { return stride_map_; }
  // Leaves the storage alone, so the caller must keep the number of rows in step with the new map.
  void set_stride_map(const StrideMap &map) { stride_map_ = map; }
  const GENERIC_2D_ARRAY<float> &float_storage() const { return floats_; }
  // Unlike float_row(), this does not check the mode, so in int8 mode it hands out the matrix that
  // is not live.
  GENERIC_2D_ARRAY<float> *mutable_float_storage() { return &floats_; }

  // Points straight into the storage, so don't hold the row across a resize that may grow the
  // buffer. t is not checked here.
  float *float_row(int t) {
    ASSERT_HOST(!int_mode_);
    return floats_[t];
  }
  const float *float_row(int t) const {
    ASSERT_HOST(!int_mode_);
    return floats_[t];
  }
  // Entries are in units of 1/127, the scale that Value() undoes.
  int8_t *int_row(int t) {
    ASSERT_HOST(int_mode_);
    return int8s_[t];
  }
  const int8_t *int_row(int t) const {
    ASSERT_HOST(int_mode_);
    return int8s_[t];
  }

  // Single timesteps.
  void CopyTimeStepFrom(int dest_t, const NetworkIO &src, int src_t);
  void CopyTimeStepGeneral(int dest_t, int dest_offset, int num_features, const NetworkIO &src,
                           int src_t, int src_offset);
  void ReadTimeStep(int t, float *output) const;
  void AddTimeStep(int t, float *inout) const;
  void AddTimeStepPart(int t, int offset, int num_features, float *inout) const;
  void WriteTimeStep(int t, const float *input);
  void WriteTimeStepPart(int t, int offset, int num_features, const float *input);
  void MaxpoolTimeStep(int dest_t, const NetworkIO &src, int src_t, int *max_line);
  void ClipVector(int t, float range);

  // Whole buffers.
  void CopyAll(const NetworkIO &src);
  void AddAllToFloat(const NetworkIO &src);
  void SubtractAllFromFloat(const NetworkIO &src);
  void CopyWithNormalization(const NetworkIO &src, const NetworkIO &scale);
  void CopyWithYReversal(const NetworkIO &src);
  void CopyWithXReversal(const NetworkIO &src);
  void CopyWithXYTranspose(const NetworkIO &src);
  int CopyPacking(const NetworkIO &src, int feature_offset);
  void CopyUnpacking(const NetworkIO &src, int feature_offset, int num_features);
  void Transpose(TransposedArray *dest) const;
  void MaxpoolBackward(const NetworkIO &fwd, const GENERIC_2D_ARRAY<int> &maxes);

  // product[i] = func(this(t, i)) * v_io(t, i).
  template <class Func>
  void FuncProduct(const NetworkIO &v_io, int t, float *product) const {
    ASSERT_HOST(!int_mode_);
    ASSERT_HOST(!v_io.int_mode_);
    // Func is default-constructed here, so it has to work without arguments or outside state.
    Func func;
    const float *u = floats_[t];
    const float *v = v_io.floats_[t];
    // The count comes from this buffer alone: v_io must have at least as many features, and
    // product must have room for that many floats.
    int dim = floats_.dim2();
    for (int i = 0; i < dim; ++i) {
      // With func(u) = 1 - u * u, u = 0.5 and v = 2 give 0.75 * 2 = 1.5.
      product[i] = func(u[i]) * v[i];
    }
  }

  // Questions asked of a softmax output.
  static float ProbToCertainty(float prob);
  int BestLabel(int t, int not_this, int not_that, float *score) const;
  // Feature indices start at 0, so -1 matches no label and nothing is excluded.
  int BestLabel(int t, float *score) const { return BestLabel(t, -1, -1, score); }
  void ScoresOverRange(int t_start, int t_end, int choice, int null_ch, float *rating,
                       float *certainty) const;
  int BestChoiceOverRange(int t_start, int t_end, int not_this, int null_ch, float *rating,
                          float *certainty) const;
  double ScoreOfLabels(const std::vector<int> &labels, int start) const;
  int PositionOfBestMatch(const std::vector<int> &labels, int start, int end) const;
  float MinOfMaxes() const;

  // Training helpers.
  void SetActivations(int t, int label, float ok_score);
  void EnsureBestLabel(int t, int label);
  bool AnySuspiciousTruth(float confidence_thr) const;
  void CombineOutputs(const NetworkIO &base_output, const NetworkIO &combiner_output);
  void ComputeCombinerDeltas(const NetworkIO &fwd_deltas, const NetworkIO &base_output);

 private:
  // Gives both modes one float scale: int8 127 reads as 1.0, -127 as -1.0 and 64 as about 0.504.
  // The divisor must stay a float, since integer division would turn nearly every value into 0.
  float Value(int t, int f) const { return int_mode_ ? int8s_(t, f) / 127.0f : floats_(t, f); }

  GENERIC_2D_ARRAY<float> floats_;
  GENERIC_2D_ARRAY<int8_t> int8s_;
  bool int_mode_ = false;
  StrideMap stride_map_;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_NETWORKIO_H_
