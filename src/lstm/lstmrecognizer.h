// The line recogniser of the neural-network route: a loaded network, the
// character set its outputs stand for, the recoder between the two, an
// optional dictionary and the beam search that reads words off the outputs.
#ifndef ZORVANGEL_LSTM_LSTMRECOGNIZER_H_
#define ZORVANGEL_LSTM_LSTMRECOGNIZER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ccutil.h"
#include "genericvector.h"
#include "helpers.h"
#include "network.h"
#include "networkio.h"
#include "networkscratch.h"
#include "params.h"
#include "recodebeam.h"
#include "unicharcompress.h"
#include "unicharset.h"

namespace zorvangel {

class Dict;
class ImageData;
class TBOX;
class WERD_RES;
class ZorvdataManager;

// Bits of the model's flags.
enum TrainingFlags {
  kIntModeFlag = 1,
  kRecodeFlag = 64,
};

class LSTMRecognizer {
 public:
  // The dictionary ratio and certainty offset of the beam search.
  static constexpr double kBeamDictRatio = 2.25;
  static constexpr double kBeamCertOffset = -0.085;
  // A training line may be at most this many times as wide as it is high.
  static constexpr int kMaxTrainWidthFactor = 128;

  LSTMRecognizer();
  explicit LSTMRecognizer(const std::string &language_data_path_prefix);
  ~LSTMRecognizer();
  LSTMRecognizer(const LSTMRecognizer &) = delete;
  LSTMRecognizer &operator=(const LSTMRecognizer &) = delete;

  // ---- Model and loading.
  bool Load(const ParamsVectors *params, const std::string &lang, ZorvdataManager *mgr);
  bool Serialize(const ZorvdataManager *mgr, TFile *fp) const;
  bool DeSerialize(const ZorvdataManager *mgr, TFile *fp);
  bool LoadCharsets(const ZorvdataManager *mgr);
  bool LoadRecoder(TFile *fp);
  bool LoadDictionary(const ParamsVectors *params, const std::string &lang, ZorvdataManager *mgr);

  bool UsesRecoder() const { return (model_flags & kRecodeFlag) != 0; }
  bool UsesIntMode() const { return (model_flags & kIntModeFlag) != 0; }
  bool OutputIsSoftmax() const;
  UNICHARSET &CharacterSet() { return ccutil.unicharset; }
  const UNICHARSET &GetUnicharset() const { return ccutil.unicharset; }
  const UnicharCompress &GetRecoder() const { return recoder; }
  Dict *GetDictionary() { return dictionary.get(); }
  const Network *GetNetwork() const { return network.get(); }
  int null_char() const { return null_char_; }
  void ReseedGenerator();

  // Model fields that are kept and written back; settable for model building.
  const std::string &GetModelText() const { return model_text; }
  void SetModelText(const std::string &text) { model_text = text; }
  int32_t model_flags_value() const { return model_flags; }
  void SetModelFields(int32_t flags, int32_t stored, int32_t seed, int32_t null_code, float f1,
                      float f2, float f3) {
    model_flags = flags;
    stored_int = stored;
    seed_base = seed;
    null_char_ = null_code;
    stored_float_1 = f1;
    stored_float_2 = f2;
    stored_float_3 = f3;
  }
  void GetStoredFields(int32_t *stored, int32_t *seed, float *f1, float *f2, float *f3) const {
    *stored = stored_int;
    *seed = seed_base;
    *f1 = stored_float_1;
    *f2 = stored_float_2;
    *f3 = stored_float_3;
  }
  // Takes ownership of a network (model building and tests).
  void SetNetwork(Network *net);
  UnicharCompress *MutableRecoder() { return &recoder; }
  const TRand &generator_state() const { return generator; }

  // ---- Line recognition.
  void RecognizeLine(const ImageData &image_data, float invert_threshold, bool debug,
                     double worst_dict_cert, const TBOX &line_box, PointerVector<WERD_RES> *words,
                     int lstm_choice_mode = 0, int lstm_choice_iterations = 5);
  bool RecognizeLine(const ImageData &image_data, float invert_threshold, bool debug,
                     bool re_invert, bool upside_down, float *scale_factor, NetworkIO *inputs,
                     NetworkIO *outputs);
  // Runs the network on prepared inputs (no image handling).
  void RunNetwork(bool debug, const NetworkIO &inputs, NetworkIO *outputs);
  // Decodes network outputs into words as the outer RecognizeLine does.
  void DecodeOutputs(const NetworkIO &outputs, float scale_factor, bool debug,
                     double worst_dict_cert, const TBOX &line_box, PointerVector<WERD_RES> *words,
                     int lstm_choice_mode, int lstm_choice_iterations);

  void OutputStats(const NetworkIO &outputs, float *min_output, float *mean_output,
                   float *sd) const;
  void LabelsFromOutputs(const NetworkIO &outputs, std::vector<int> *labels,
                         std::vector<int> *xcoords);
  void LabelsViaSimpleText(const NetworkIO &outputs, std::vector<int> *labels,
                           std::vector<int> *xcoords) const;
  void LabelsViaReEncode(const NetworkIO &outputs, std::vector<int> *labels,
                         std::vector<int> *xcoords);
  const char *DecodeLabel(const std::vector<int> &labels, unsigned start, unsigned *end,
                          int *decoded) const;
  std::string DecodeLabels(const std::vector<int> &labels) const;
  const char *DecodeSingleLabel(int label) const;
  void DebugActivationPath(const NetworkIO &outputs, const std::vector<int> &labels,
                           const std::vector<int> &xcoords) const;
  void DebugActivationRange(const NetworkIO &outputs, const char *label, int best_choice,
                            int x_start, int x_end) const;

  RecodeBeamSearch *GetBeamSearch() { return beam_search.get(); }

 private:
  // Whether the character set and recoder are stored inside the model.
  static bool CharsetsIncluded(const ZorvdataManager *mgr);
  // The recoder must fit the network's outputs and the character set.
  bool ModelIsConsistent() const;
  void CreateBeamSearchIfNeeded();
  // " " for the space, else the character's normalised text.
  const char *UnicharText(int unichar_id) const;

  std::unique_ptr<Network> network;
  CCUtil ccutil;
  UnicharCompress recoder;
  std::string model_text;
  int32_t model_flags;
  int32_t stored_int;
  int32_t seed_base;
  int32_t null_char_;
  float stored_float_1;
  float stored_float_2;
  float stored_float_3;
  TRand generator;
  NetworkScratch scratch;
  // Its parameters live in ccutil's set, so it goes before ccutil does.
  std::unique_ptr<Dict> dictionary;
  // Reads the dictionary above.
  std::unique_ptr<RecodeBeamSearch> beam_search;
  // The recoder was built as pass-through at load because the model had no
  // recode flag; it is not stored anywhere.
  bool recoder_built_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_LSTMRECOGNIZER_H_
