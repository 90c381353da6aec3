/*
 * Loads and saves a line-recognition model and turns the image of one text line into words. A
 * model is a network, a character set, a few fields and a recoder, which maps character ids to the
 * codes the network outputs; one that fails the consistency check is refused. Recognition scales
 * the line image, runs it through the network, perhaps runs it again with inverted colours, and
 * hands the float outputs to a beam search that is built on first use. The generator is reseeded
 * before each stage that draws on it, so a model must be loaded before a line is read. A second
 * set of methods turns outputs into label lists and text, for debug printing as well.
 */
#include "lstmrecognizer.h"

#include <algorithm>
#include <cmath>

#include "dict.h"
#include "imagedata.h"
#include "input.h"
#include "pageres.h"
#include "rect.h"
#include "serialis.h"
#include "statistc.h"
#include "tprintf.h"
#include "zorvdatamanager.h"

#include <allheaders.h>

namespace zorvangel {

namespace {

// The scale of the output statistics and of the debug scores.
const int kStatsScale = 127;
const double kDebugScoreScale = 100.0;
// The generator's seed per line is seed_base times this.
const uint64_t kSeedMultiplier = 0x10000001ULL;

} // namespace

LSTMRecognizer::LSTMRecognizer()
    : model_flags(0),
      stored_int(0),
      seed_base(0),
      null_char_(UNICHARSET::UNICHAR_BROKEN),
      stored_float_1(0.0f),
      stored_float_2(0.0f),
      stored_float_3(0.0f) {
  // A fixed seed until ReseedGenerator() sets one from seed_base at the start of each line.
  generator.set_seed(1);
}

LSTMRecognizer::LSTMRecognizer(const std::string &language_data_path_prefix) : LSTMRecognizer() {
  ccutil.data_path_prefix = language_data_path_prefix;
}

LSTMRecognizer::~LSTMRecognizer() {
  // In this order, before the members: the dictionary's parameters leave
  // ccutil's set while it stands.
  network.reset();
  dictionary.reset();
  beam_search.reset();
}

// Takes ownership of net, and null is allowed. The network is given a pointer to this object's
// generator, so the randomizer has to be set again for every network installed; DeSerialize() does
// the same for one it reads.
void LSTMRecognizer::SetNetwork(Network *net) {
  network.reset(net);
  if (network != nullptr) {
    network->SetRandomizer(&generator);
    network->CacheXScaleFactor(network->XScaleFactor());
  }
}

// Goes by the loss kind the network reports for a default shape, not by the type of its last
// layer. The answer picks the way labels are read in LabelsFromOutputs() and is passed to the beam
// search when that is built.
bool LSTMRecognizer::OutputIsSoftmax() const {
  if (network == nullptr) {
    return false;
  }
  return network->OutputShape(StaticShape()).loss_kind() == LOSS_SOFTMAX;
}

// Puts the generator in a state that depends on seed_base alone, so a line gives the same result
// whatever was read before it. The cast through int64_t keeps the sign of a negative base, and the
// product is taken unsigned, where overflow wraps: a base of 2 gives 0x20000002, a base of -1
// gives 0xFFFFFFFFEFFFFFFF. The first number drawn is thrown away.
void LSTMRecognizer::ReseedGenerator() {
  uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(seed_base)) * kSeedMultiplier;
  generator.set_seed(seed);
  generator.IntRand();
}

bool LSTMRecognizer::Load(const ParamsVectors *params, const std::string &lang,
                          ZorvdataManager *mgr) {
  TFile fp;
  if (!mgr->GetComponent(ZORV_LSTM, &fp)) {
    return false;
  }
  if (!DeSerialize(mgr, &fp)) {
    return false;
  }
  // An empty lang means no dictionary is wanted. The result of LoadDictionary() is ignored on
  // purpose of this flow: the model also works without one, and the beam search then gets a null
  // dictionary.
  if (!lang.empty()) {
    LoadDictionary(params, lang, mgr);
  }
  return true;
}

// The character set and recoder count as separate only if the container has both. With no
// container, or with just one of the two, they are expected inside the model stream itself.
// Reading and writing both ask this, so they agree on the layout.
bool LSTMRecognizer::CharsetsIncluded(const ZorvdataManager *mgr) {
  return mgr == nullptr || !mgr->IsComponentAvailable(ZORV_LSTM_RECODER) ||
         !mgr->IsComponentAvailable(ZORV_LSTM_UNICHARSET);
}

// The order of reads is the file format and has to match Serialize(): network, character set if
// included, fields, recoder if included. The fields also have to come before the recoder because
// model_flags decides whether there is a recoder to read.
bool LSTMRecognizer::DeSerialize(const ZorvdataManager *mgr, TFile *fp) {
  // The old network goes before the new one is read: not two at once.
  network.reset();
  network.reset(Network::CreateFromFile(fp));
  if (network == nullptr) {
    tprintf("Model network could not be read\n");
    return false;
  }
  const bool include_charsets = CharsetsIncluded(mgr);
  if (include_charsets && !ccutil.unicharset.load_from_file(fp, false)) {
    tprintf("Model character set could not be read\n");
    return false;
  }
  if (!fp->DeSerialize(model_text) || !fp->DeSerialize(&model_flags) ||
      !fp->DeSerialize(&stored_int) || !fp->DeSerialize(&seed_base) ||
      !fp->DeSerialize(&null_char_) || !fp->DeSerialize(&stored_float_1) ||
      !fp->DeSerialize(&stored_float_2) || !fp->DeSerialize(&stored_float_3)) {
    tprintf("Model fields are truncated\n");
    return false;
  }
  if (include_charsets) {
    if (!LoadRecoder(fp)) {
      return false;
    }
  } else if (!LoadCharsets(mgr)) {
    return false;
  }
  // Checked last, since it compares the network, the null code, the recoder and the character set
  // with one another.
  if (!ModelIsConsistent()) {
    return false;
  }
  network->SetRandomizer(&generator);
  network->CacheXScaleFactor(network->XScaleFactor());
  return true;
}

bool LSTMRecognizer::ModelIsConsistent() const {
  // Every code the search reads must be a network output, and every id the
  // recoder decodes to must be in the character set (an entry past the set
  // may only stand for the null).
  const int num_outputs = network->NumOutputs();
  if (null_char_ < 0 || null_char_ >= num_outputs || recoder.CodeRange() > num_outputs) {
    tprintf("Model does not fit its network: %d codes and null %d for %d outputs\n",
            recoder.CodeRange(), null_char_, num_outputs);
    return false;
  }
  // Codes are used as indexes into a row of network outputs, so each must lie in [0, num_outputs).
  // With 100 outputs, code 99 passes and code 100 is refused.
  for (int id = 0; id < recoder.EncoderSize(); ++id) {
    RecodedCharID code;
    recoder.EncodeUnichar(id, &code);
    for (int i = 0; i < code.length; ++i) {
      if (code(i) < 0) {
        tprintf("Recoder entry %d has the negative code %d\n", id, code(i));
        return false;
      }
      // Checked code by code: a range computed from a wrapped largest code
      // would pass.
      if (code(i) >= num_outputs) {
        tprintf("Recoder entry %d has the code %d for %d outputs\n", id, code(i), num_outputs);
        return false;
      }
    }
    // Ids inside the set need no further check. Beyond it, an entry must be empty or be the single
    // null code: with a set of 112 and a recoder of 113 entries, entry 112 passes only in one of
    // those two forms, as any other code could decode to an id that has no text.
    if (id < ccutil.unicharset.size()) {
      continue;
    }
    if (code.length > 1 || (code.length == 1 && code(0) != null_char_)) {
      tprintf("Recoder has %d entries for a character set of %d\n", recoder.EncoderSize(),
              ccutil.unicharset.size());
      return false;
    }
  }
  return true;
}

// The character set has to be loaded first, because LoadRecoder() may build the recoder from it.
// The same TFile is pointed at one component and then at the other.
bool LSTMRecognizer::LoadCharsets(const ZorvdataManager *mgr) {
  TFile fp;
  if (!mgr->GetComponent(ZORV_LSTM_UNICHARSET, &fp)) {
    return false;
  }
  if (!ccutil.unicharset.load_from_file(&fp, false)) {
    tprintf("Model character set could not be read\n");
    return false;
  }
  if (!mgr->GetComponent(ZORV_LSTM_RECODER, &fp)) {
    return false;
  }
  return LoadRecoder(&fp);
}

bool LSTMRecognizer::LoadRecoder(TFile *fp) {
  // Noted before the flag is set below, while UsesRecoder() still tells what the model itself
  // said. Serialize() needs to know whether the recoder was read or made here.
  recoder_built_ = !UsesRecoder();
  if (UsesRecoder()) {
    if (!recoder.DeSerialize(fp)) {
      return false;
    }
    RecodedCharID code;
    recoder.EncodeUnichar(UNICHARSET::UNICHAR_SPACE, &code);
    // Space must encode to code 0; a recoder that gives it another first code is rejected along
    // with the model.
    if (code(0) != 0) {
      tprintf("Space was garbled in recoding!!\n");
      return false;
    }
  } else {
    // A model without a recoder gets one built from its character set, and the flag is raised so
    // that the rest of the code can go through the recoder in both cases.
    recoder.SetupPassThrough(ccutil.unicharset);
    model_flags |= kRecodeFlag;
  }
  return true;
}

bool LSTMRecognizer::LoadDictionary(const ParamsVectors *params, const std::string &lang,
                                    ZorvdataManager *mgr) {
  // The old one leaves ccutil's parameter set before the new one joins it.
  dictionary.reset();
  dictionary = std::make_unique<Dict>(&ccutil);
  // The user word and pattern settings are copied in before LoadLSTM() runs, so that they are in
  // place while the dictionary loads. A null params leaves them at their defaults.
  if (params != nullptr) {
    dictionary->user_words_file.ResetFrom(params);
    dictionary->user_words_suffix.ResetFrom(params);
    dictionary->user_patterns_file.ResetFrom(params);
    dictionary->user_patterns_suffix.ResetFrom(params);
  }
  dictionary->SetupForLoad(Dict::GlobalDawgCache());
  dictionary->LoadLSTM(lang, mgr);
  if (dictionary->FinishLoad()) {
    return true;
  }
  if (log_level <= 0) {
    tprintf("Failed to load any lstm-specific dictionaries for lang %s!!\n", lang.c_str());
  }
  // An unfinished dictionary is dropped, so a null pointer is the one sign of having none.
  dictionary.reset();
  return false;
}

// Writes the parts in the order DeSerialize() reads them and stops with false at the first failed
// write, which can leave a partial model in fp. Without a network nothing is written.
bool LSTMRecognizer::Serialize(const ZorvdataManager *mgr, TFile *fp) const {
  const bool include_charsets = CharsetsIncluded(mgr);
  if (network == nullptr || !network->Serialize(fp)) {
    return false;
  }
  if (include_charsets) {
    std::string text;
    if (!ccutil.unicharset.save_to_string(text)) {
      return false;
    }
    if (fp->FWrite(text.data(), 1, text.size()) != text.size()) {
      return false;
    }
  }
  // A recoder built at load goes into the model only with the character set;
  // beside a container's own recoder the flag would make the reload take
  // that one instead, so the model is written as it was read.
  int32_t flags = model_flags;
  if (!include_charsets && recoder_built_) {
    flags &= ~kRecodeFlag;
  }
  if (!fp->Serialize(model_text) || !fp->Serialize(&flags) || !fp->Serialize(&stored_int) ||
      !fp->Serialize(&seed_base) || !fp->Serialize(&null_char_) ||
      !fp->Serialize(&stored_float_1) || !fp->Serialize(&stored_float_2) ||
      !fp->Serialize(&stored_float_3)) {
    return false;
  }
  // A recoder built at load is written here too: its flag was kept above, so the reload will look
  // for it in the stream.
  if (include_charsets && UsesRecoder()) {
    return recoder.Serialize(fp);
  }
  return true;
}

// ---- Line recognition.

void LSTMRecognizer::CreateBeamSearchIfNeeded() {
  // Built late because it needs the recoder, the null code, the network's loss kind and the
  // dictionary, all of which come from loading. It is then kept from line to line, so
  // DecodeOutputs() has to clear what an earlier line left in it.
  if (beam_search == nullptr) {
    beam_search = std::make_unique<RecodeBeamSearch>(recoder, null_char_, OutputIsSoftmax(),
                                                     dictionary.get());
  }
}

void LSTMRecognizer::RecognizeLine(const ImageData &image_data, float invert_threshold, bool debug,
                                   double worst_dict_cert, const TBOX &line_box,
                                   PointerVector<WERD_RES> *words, int lstm_choice_mode,
                                   int lstm_choice_iterations) {
  NetworkIO outputs;
  float scale_factor;
  NetworkIO inputs;
  // The line is read upright and without a rerun on the original colours, as only the outputs
  // matter here. If it cannot be read, words is left as it was.
  if (!RecognizeLine(image_data, invert_threshold, debug, false, false, &scale_factor, &inputs,
                     &outputs)) {
    return;
  }
  DecodeOutputs(outputs, scale_factor, debug, worst_dict_cert, line_box, words, lstm_choice_mode,
                lstm_choice_iterations);
}

void LSTMRecognizer::DecodeOutputs(const NetworkIO &outputs, float scale_factor, bool debug,
                                   double worst_dict_cert, const TBOX &line_box,
                                   PointerVector<WERD_RES> *words, int lstm_choice_mode,
                                   int lstm_choice_iterations) {
  CreateBeamSearchIfNeeded();
  beam_search->excluded_codes.clear();
  beam_search->Decode(outputs, kBeamDictRatio, kBeamCertOffset, worst_dict_cert, &ccutil.unicharset,
                      lstm_choice_mode);
  beam_search->ExtractBestPathAsWords(line_box, scale_factor, debug, &ccutil.unicharset, words,
                                      lstm_choice_mode);
  // Mode 0 asks for the words alone; everything below gathers alternative choices for each
  // character.
  if (lstm_choice_mode == 0) {
    return;
  }
  beam_search->extractSymbolChoices(&ccutil.unicharset);
  // Each round decodes the same outputs again and then extracts choices from that new result, so
  // the two calls must stay paired and in this order.
  for (int i = 0; i < lstm_choice_iterations; ++i) {
    beam_search->DecodeSecondaryBeams(outputs, kBeamDictRatio, kBeamCertOffset, worst_dict_cert,
                                      &ccutil.unicharset, lstm_choice_mode);
    beam_search->extractSymbolChoices(&ccutil.unicharset);
  }
  beam_search->segmentTimestepsByCharacters();
  // The beam search holds one flat list for the whole line, and the words take consecutive slices
  // of it. If two words have 3 and 2 choices, the first takes entries 0 to 2 and the second 3 and
  // 4. The index moves on even when a list has run out, which keeps both lists in step with the
  // words.
  size_t char_index = 0;
  for (int w = 0; w < words->size(); ++w) {
    WERD_RES *word = (*words)[w];
    for (int i = 0; i < word->lstm_choice_count; ++i) {
      if (char_index < beam_search->char_alternatives.size()) {
        word->ctc_symbol_choices.push_back(beam_search->char_alternatives[char_index]);
      }
      if (char_index < beam_search->char_step_choices.size()) {
        word->segmented_timesteps.push_back(beam_search->char_step_choices[char_index]);
      }
      ++char_index;
    }
    word->timesteps = RecodeBeamSearch::combineSegmentedTimesteps(&word->segmented_timesteps);
  }
  beam_search->char_step_choices.clear();
  beam_search->char_alternatives.clear();
  beam_search->excluded_codes.clear();
}

void LSTMRecognizer::RunNetwork(bool debug, const NetworkIO &inputs, NetworkIO *outputs) {
  network->Forward(debug, inputs, nullptr, &scratch, outputs);
}

// Fills inputs and outputs, and sets scale_factor to the network's x scale divided by the scale
// that image preparation reported: 4 and 0.5 give 8. On false these may be partly set and must not
// be used. The image belongs to this method once prepared, so each later return destroys it first.
bool LSTMRecognizer::RecognizeLine(const ImageData &image_data, float invert_threshold, bool debug,
                                   bool re_invert, bool upside_down, float *scale_factor,
                                   NetworkIO *inputs, NetworkIO *outputs) {
  if (network == nullptr) {
    return false;
  }
  ReseedGenerator();
  const int min_width = network->XScaleFactor();
  Image pix =
      Input::PrepareLSTMInputs(image_data, network.get(), min_width, &generator, scale_factor);
  if (pix == nullptr) {
    tprintf("Line cannot be recognized!!\n");
    return false;
  }
  const int width = pixGetWidth(pix);
  const int height = pixGetHeight(pix);
  // Only for a network in training: a line too wide for its height is refused before any forward
  // pass is run on it.
  if (network->training() && width > kMaxTrainWidthFactor * height) {
    tprintf("Image too large to learn!! Size = %dx%d\n", width, height);
    pix.destroy();
    return false;
  }
  if (upside_down) {
    pixRotate180(pix, pix);
  }
  *scale_factor = min_width / *scale_factor;
  inputs->set_int_mode(UsesIntMode());
  ReseedGenerator();
  Input::PreparePixInput(network->InputShape(), pix, &generator, inputs);
  RunNetwork(debug, *inputs, outputs);
  // Only a softmax gives float output from int8 input; the statistics and
  // the decoding read floats, so a model that ends in another layer cannot
  // be read in int8.
  if (outputs->int_mode()) {
    tprintf("Network output is int8: the model has no softmax to decode in int mode\n");
    pix.destroy();
    return false;
  }
  // A line whose labels score below the threshold on average may be light text on dark, so it is
  // tried with inverted colours too. A threshold of zero or less turns this off.
  if (invert_threshold > 0.0f) {
    float pos_min, pos_mean, pos_sd;
    OutputStats(*outputs, &pos_min, &pos_mean, &pos_sd);
    if (pos_mean < invert_threshold) {
      // The second try has its own inputs and outputs, so the first result survives if it turns
      // out better. The generator is reseeded so that both tries draw the same random numbers and
      // differ in the colours alone.
      NetworkIO inv_inputs;
      NetworkIO inv_outputs;
      inv_inputs.set_int_mode(UsesIntMode());
      ReseedGenerator();
      pixInvert(pix, pix);
      Input::PreparePixInput(network->InputShape(), pix, &generator, &inv_inputs);
      RunNetwork(debug, inv_inputs, &inv_outputs);
      float inv_min, inv_mean, inv_sd;
      OutputStats(inv_outputs, &inv_min, &inv_mean, &inv_sd);
      if (inv_mean > pos_mean) {
        if (debug) {
          tprintf("Inverting image: old min=%g, mean=%g, sd=%g, inv %g,%g,%g\n", pos_min, pos_mean,
                  pos_sd, inv_min, inv_mean, inv_sd);
        }
        outputs->CopyAll(inv_outputs);
        inputs->CopyAll(inv_inputs);
      } else if (re_invert) {
        ReseedGenerator();
        RunNetwork(debug, *inputs, outputs);
      }
    }
  }
  pix.destroy();
  if (debug) {
    std::vector<int> labels;
    std::vector<int> coords;
    LabelsFromOutputs(*outputs, &labels, &coords);
    DebugActivationPath(*outputs, labels, coords);
  }
  return true;
}

// Summarises how sure the network is, from the best output of each time step whose best label is
// not the null. Values go into whole buckets of 1/127 and are scaled back afterwards: 0.5 becomes
// bucket 63 and comes back as about 0.496. The outputs must be floats.
void LSTMRecognizer::OutputStats(const NetworkIO &outputs, float *min_output, float *mean_output,
                                 float *sd) const {
  const int kOutputScale = kStatsScale;
  STATS stats(0, kOutputScale);
  for (int t = 0; t < outputs.Width(); ++t) {
    int best_label = outputs.BestLabel(t, nullptr);
    // No label at all means outputs that are not numbers.
    if (best_label >= 0 && best_label != null_char_) {
      float best_output = outputs.float_row(t)[best_label];
      stats.add(static_cast<int>(kOutputScale * best_output), 1);
    }
  }
  // A line with nothing but nulls gets a mean of 0, which is below any positive invert threshold.
  // RecognizeLine() therefore tries such a line inverted, and keeps that try if it finds any label
  // with a mean above 0.
  if (stats.get_total() == 0) {
    *min_output = 0.0f;
    *mean_output = 0.0f;
    *sd = 1.0f;
  } else {
    *min_output = static_cast<float>(stats.min_bucket()) / kOutputScale;
    *mean_output = stats.mean() / kOutputScale;
    *sd = stats.sd() / kOutputScale;
  }
}

void LSTMRecognizer::LabelsFromOutputs(const NetworkIO &outputs, std::vector<int> *labels,
                                       std::vector<int> *xcoords) {
  if (OutputIsSoftmax()) {
    LabelsViaSimpleText(outputs, labels, xcoords);
  } else {
    LabelsViaReEncode(outputs, labels, xcoords);
  }
}

// Each time step whose best label is not the null gives one label, and repeats are not merged. The
// closing width makes xcoords one longer than labels, so label i spans xcoords[i] to xcoords[i +
// 1]. Best labels null, 7, 7, null, 3 give labels 7, 7, 3 and xcoords 1, 2, 4, 5.
void LSTMRecognizer::LabelsViaSimpleText(const NetworkIO &outputs, std::vector<int> *labels,
                                         std::vector<int> *xcoords) const {
  labels->clear();
  xcoords->clear();
  const int width = outputs.Width();
  for (int t = 0; t < width; ++t) {
    float score = 0.0f;
    const int label = outputs.BestLabel(t, &score);
    if (label >= 0 && label != null_char_) {
      labels->push_back(label);
      xcoords->push_back(t);
    }
  }
  xcoords->push_back(width);
}

void LSTMRecognizer::LabelsViaReEncode(const NetworkIO &outputs, std::vector<int> *labels,
                                       std::vector<int> *xcoords) {
  CreateBeamSearchIfNeeded();
  // A ratio of 1.0, an offset of 0.0 and the lowest certainty leave the scores unweighted, and no
  // character set is passed: labels are wanted here, not words.
  beam_search->Decode(outputs, 1.0, 0.0, RecodeBeamSearch::kCertaintyFloor, nullptr, 0);
  beam_search->ExtractBestPathAsLabels(labels, xcoords);
}

// Decodes the one character that begins at start, which must be a valid index, and sets end to the
// first label after it. If no run of codes fits, end is start + 1, so a caller's loop still
// advances, and decoded is not written.
const char *LSTMRecognizer::DecodeLabel(const std::vector<int> &labels, unsigned start,
                                        unsigned *end, int *decoded) const {
  *end = start + 1;
  if (!UsesRecoder()) {
    const int id = labels[start];
    if (decoded != nullptr) {
      *decoded = id;
    }
    if (id == null_char_) {
      return "<null>";
    }
    return UnicharText(id);
  }
  if (labels[start] == null_char_) {
    if (decoded != nullptr) {
      RecodedCharID code;
      code.SetCode(0, null_char_);
      *decoded = recoder.DecodeUnichar(code);
    }
    return "<null>";
  }
  RecodedCharID code;
  unsigned index = start;
  // Codes are added one at a time, with nulls between them skipped. A decodable run is accepted
  // only if the labels end, the code is full, or the next label can start a character; otherwise
  // it may be the beginning of a longer code. For 5, null, 9, 12, where 5 with 9 is a character
  // and only 12 can start another, 5 alone is passed over and end becomes 3.
  while (index < labels.size() && code.length < RecodedCharID::kMaxCodeLength) {
    code.SetCode(code.length, labels[index++]);
    while (index < labels.size() && labels[index] == null_char_) {
      ++index;
    }
    const int unichar_id = recoder.DecodeUnichar(code);
    if (unichar_id >= 0 &&
        (index == labels.size() || code.length == RecodedCharID::kMaxCodeLength ||
         recoder.IsValidStartCode(labels[index]))) {
      *end = index;
      if (decoded != nullptr) {
        *decoded = unichar_id;
      }
      return UnicharText(unichar_id);
    }
  }
  return "<Undecodable>";
}

std::string LSTMRecognizer::DecodeLabels(const std::vector<int> &labels) const {
  std::string result;
  unsigned end = 1;
  for (unsigned start = 0; start < labels.size(); start = end) {
    // Nulls are skipped here because DecodeLabel() would return the text "<null>" for them, which
    // must not get into the result.
    if (labels[start] == null_char_) {
      end = start + 1;
    } else {
      result += DecodeLabel(labels, start, &end, nullptr);
    }
  }
  return result;
}

const char *LSTMRecognizer::DecodeSingleLabel(int label) const {
  if (label == null_char_) {
    return "<null>";
  }
  int unichar_id = label;
  if (UsesRecoder()) {
    RecodedCharID code;
    code.SetCode(0, label);
    unichar_id = recoder.DecodeUnichar(code);
    // The label is a code that means nothing alone, such as one part of a longer code.
    if (unichar_id < 0) {
      return "..";
    }
  }
  return UnicharText(unichar_id);
}

// Space is answered before the character set is asked. The range check matters because without a
// recoder DecodeLabel() passes raw labels on as ids.
const char *LSTMRecognizer::UnicharText(int unichar_id) const {
  if (unichar_id == UNICHARSET::UNICHAR_SPACE) {
    return " ";
  }
  if (!ccutil.unicharset.contains_unichar_id(unichar_id)) {
    return "<Undecodable>";
  }
  return ccutil.unicharset.get_normed_unichar(unichar_id).c_str();
}

// Needs one more coordinate than labels, as LabelsViaSimpleText() provides. The steps before the
// first label are printed as null; with no labels at all, xcoords[0] is the width and the whole
// line is printed that way.
void LSTMRecognizer::DebugActivationPath(const NetworkIO &outputs, const std::vector<int> &labels,
                                         const std::vector<int> &xcoords) const {
  if (xcoords[0] > 0) {
    DebugActivationRange(outputs, "<null>", null_char_, 0, xcoords[0]);
  }
  unsigned end = 1;
  for (unsigned start = 0; start < labels.size(); start = end) {
    if (labels[start] == null_char_) {
      end = start + 1;
      DebugActivationRange(outputs, "<null>", null_char_, xcoords[start], xcoords[end]);
      continue;
    }
    int decoded;
    const char *label = DecodeLabel(labels, start, &end, &decoded);
    DebugActivationRange(outputs, label, labels[start], xcoords[start], xcoords[start + 1]);
    // The first label of a character was printed with the full text; the others follow with their
    // own ranges, including nulls that lay between the codes.
    for (unsigned i = start + 1; i < end; ++i) {
      DebugActivationRange(outputs, DecodeSingleLabel(labels[i]), labels[i], xcoords[i],
                           xcoords[i + 1]);
    }
  }
}

// For each step in the half-open range, prints the score of best_choice and, in brackets, the
// strongest other label. Scores are times 100: outputs of 0.9, 0.6 and 0.9 print as 90, 60 and 90,
// with mean 80 and max 90.
void LSTMRecognizer::DebugActivationRange(const NetworkIO &outputs, const char *label,
                                          int best_choice, int x_start, int x_end) const {
  tprintf("%s=%d On [%d, %d), scores=", label, best_choice, x_start, x_end);
  double max_score = 0.0;
  double mean_score = 0.0;
  const int width = x_end - x_start;
  for (int x = x_start; x < x_end; ++x) {
    const float *line = outputs.float_row(x);
    const double score = line[best_choice] * kDebugScoreScale;
    if (score > max_score) {
      max_score = score;
    }
    // Dividing inside the loop means an empty range never divides by zero; it prints a mean and
    // max of 0.
    mean_score += score / width;
    int best_c = 0;
    double best_score = 0.0;
    for (int c = 0; c < outputs.NumFeatures(); ++c) {
      if (c != best_choice && line[c] > best_score) {
        best_c = c;
        best_score = line[c];
      }
    }
    tprintf(" %.3g(%s=%d=%.3g)", score, DecodeSingleLabel(best_c), best_c,
            best_score * kDebugScoreScale);
  }
  tprintf(", Mean=%g, max=%g\n", mean_score, max_score);
}

} // namespace zorvangel
