// The first layer of a network: records the input shape and turns a line
// image into the network's input buffer; its forward pass is a copy.
#ifndef ZORVANGEL_LSTM_INPUT_H_
#define ZORVANGEL_LSTM_INPUT_H_

#include "imagedata.h"
#include "network.h"

namespace zorvangel {

class Input : public Network {
 public:
  Input(const std::string &name, int ni, int no);
  Input(const std::string &name, const StaticShape &shape);
  ~Input() override = default;

  std::string spec() const override;
  StaticShape InputShape() const override { return shape_; }
  StaticShape OutputShape(const StaticShape &) const override { return shape_; }
  int XScaleFactor() const override { return 1; }
  void CacheXScaleFactor(int factor) override { cached_x_scale_ = factor; }
  void DebugWeights() override;
  bool Serialize(TFile *fp) const override;
  bool DeSerialize(TFile *fp) override;
  void Forward(bool debug, const NetworkIO &input, const TransposedArray *input_transpose,
               NetworkScratch *scratch, NetworkIO *output) override;
  bool Backward(bool debug, const NetworkIO &fwd_deltas, NetworkScratch *scratch,
                NetworkIO *back_deltas) override;

  // The record's line image scaled for network (owned by the caller), or
  // null with a message. image_scale receives the scale factor.
  static Image PrepareLSTMInputs(const ImageData &record, const Network *network, int min_width,
                                 TRand *randomizer, float *image_scale);
  // Fills input from a line image in the buffer's current int mode; the
  // caller keeps its image.
  static void PreparePixInput(const StaticShape &shape, const Image pix, TRand *randomizer,
                              NetworkIO *input);

  int cached_x_scale() const { return cached_x_scale_; }

 private:
  StaticShape shape_;
  int cached_x_scale_ = 1;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_INPUT_H_
