#include "input.h"

#include <allheaders.h>

#include "tprintf.h"

namespace zorvangel {

namespace {

// A line is scaled to the stored height, so no stored height (nor the
// number of inputs, nor the depth of a one-row input, which stand for it)
// may exceed this.
constexpr int32_t kMaxInputHeight = 1024;
// The largest stored batch or fixed width.
constexpr int32_t kMaxInputExtent = 65535;

} // namespace

Input::Input(const std::string &name, int ni, int no) : Network(NT_INPUT, name, ni, no) {}

Input::Input(const std::string &name, const StaticShape &shape)
    : Network(NT_INPUT, name, shape.height(), shape.depth()), shape_(shape) {
  if (shape.height() == 1) {
    ni_ = shape.depth();
  }
}

std::string Input::spec() const {
  return std::to_string(shape_.batch()) + "," + std::to_string(shape_.height()) + "," +
         std::to_string(shape_.width()) + "," + std::to_string(shape_.depth());
}

void Input::DebugWeights() {
  tprintf("Must override Network::DebugWeights for type %d\n", type_);
}

bool Input::Serialize(TFile *fp) const {
  if (!Network::Serialize(fp)) {
    return false;
  }
  int32_t fields[5] = {shape_.batch(), shape_.height(), shape_.width(), shape_.depth(),
                       static_cast<int32_t>(shape_.loss_kind())};
  return fp->Serialize(fields, 5);
}

bool Input::DeSerialize(TFile *fp) {
  int32_t fields[5];
  if (fp->FReadEndian(fields, sizeof(fields[0]), 5) != 5) {
    return false;
  }
  // The recogniser sizes the input buffer from this shape and the next
  // layer reads no_ features from it: they must agree.
  if (fields[0] < 0 || fields[1] < 0 || fields[2] < 0 || fields[3] != no_ || fields[4] < 0 ||
      fields[4] > LOSS_LOGISTIC) {
    tprintf("Input layer shape %d,%d,%d,%d does not fit its %d outputs\n", fields[0], fields[1],
            fields[2], fields[3], no_);
    return false;
  }
  // Every line is scaled to the stored height and the stride products grow
  // with the stored sizes: keep them to what a line can be.
  const int32_t line_height = fields[1] == 1 ? fields[3] : fields[1];
  if (fields[0] > kMaxInputExtent || fields[2] > kMaxInputExtent || fields[1] > kMaxInputHeight ||
      line_height > kMaxInputHeight || ni_ > kMaxInputHeight) {
    tprintf("Input layer shape %d,%d,%d,%d with %d inputs is larger than a line can be\n",
            fields[0], fields[1], fields[2], fields[3], ni_);
    return false;
  }
  shape_.Assign(fields[0], fields[1], fields[2], fields[3]);
  shape_.set_loss_kind(static_cast<LossKind>(fields[4]));
  return true;
}

void Input::Forward(bool, const NetworkIO &input, const TransposedArray *, NetworkScratch *,
                    NetworkIO *output) {
  *output = input;
}

bool Input::Backward(bool, const NetworkIO &, NetworkScratch *, NetworkIO *) {
  tprintf("Input::Backward should not be called!!\n");
  return false;
}

Image Input::PrepareLSTMInputs(const ImageData &record, const Network *network, int min_width,
                               TRand *, float *image_scale) {
  // A network of variable height takes the line at its own height, at
  // most 48 pixels.
  int target_height = network->NumInputs();
  int width;
  int height;
  Image pix = record.PreScale(target_height, 48, image_scale, &width, &height, nullptr);
  if (pix == nullptr) {
    tprintf("Bad pix from ImageData!\n");
    return nullptr;
  }
  if (width < min_width || height < min_width) {
    tprintf("Image too small to scale!! (%dx%d vs min width of %d)\n", width, height, min_width);
    pix.destroy();
    return nullptr;
  }
  return pix;
}

void Input::PreparePixInput(const StaticShape &shape, const Image pix, TRand *randomizer,
                            NetworkIO *input) {
  bool color = shape.depth() == 3;
  Image var_pix = pix;
  int depth = pixGetDepth(var_pix);
  Image normed_pix = nullptr;
  if (color) {
    normed_pix = depth == 32 ? var_pix.clone() : Image(pixConvertTo32(var_pix));
  } else {
    normed_pix = depth == 8 ? var_pix.clone() : Image(pixConvertTo8(var_pix, false));
  }
  if (normed_pix == nullptr) {
    tprintf("Cannot convert the line image to network input\n");
    input->Resize2d(input->int_mode(), 0, shape.depth());
    return;
  }
  int height = pixGetHeight(normed_pix);
  int target_height = shape.height() == 1 ? shape.depth() : shape.height();
  if (target_height != 0 && target_height != height) {
    float im_factor = static_cast<float>(target_height) / height;
    Image scaled_pix = pixScale(normed_pix, im_factor, im_factor);
    normed_pix.destroy();
    normed_pix = scaled_pix;
    if (normed_pix == nullptr) {
      tprintf("Cannot scale the line image to network input\n");
      input->Resize2d(input->int_mode(), 0, shape.depth());
      return;
    }
  }
  input->FromPix(shape, normed_pix, randomizer);
  normed_pix.destroy();
}

} // namespace zorvangel
