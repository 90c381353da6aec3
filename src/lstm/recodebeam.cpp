/*
 * Turns per-timestep network outputs into text by a beam search over recoded character codes, with
 * an optional dictionary. Each timestep has a RecodeBeam whose heaps are split by dictionary use,
 * by what may follow and by how many codes of the current character are read. Nodes point through
 * prev into the heaps of the step before, so steps are decoded in order and earlier beams must
 * stay unchanged while later ones are in use. Decode fills beams_ and the extraction methods trace
 * the best final node back. ExtractBestPathAsWords also sets char_boundaries_, which the symbol
 * choices and secondary beams need.
 */
#include "recodebeam.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "dict.h"
#include "networkio.h"
#include "ocrrow.h"
#include "stepblob.h"
#include "tprintf.h"
#include "unicharset.h"
#include "werd.h"

namespace zorvangel {

// Indexed by the NodeContinuation value in DebugBeams, so the order must match the enumeration.
const char *kNodeContNames[] = {"Anything", "OnlyDup", "NoDup"};

// Heap size limits, indexed by the number of codes read so far of an unfinished character. Entry 0
// applies to completed characters and to nulls between characters.
const int RecodeBeamSearch::kBeamWidths[RecodedCharID::kMaxCodeLength + 1] = {5,  10, 16, 16, 16,
                                                                              16, 16, 16, 16, 16};

// Move assignment hands over dawg_positions, which a node owns, and copies the rest. prev is a
// plain pointer into another beam and is not owned.
RecodeNode &RecodeNode::operator=(RecodeNode &&src) noexcept {
  // Without this test a self-move would delete the positions and then lose the pointer.
  if (this == &src) {
    return *this;
  }
  delete dawg_positions;
  code = src.code;
  unichar_id = src.unichar_id;
  permuter = src.permuter;
  dawg_start = src.dawg_start;
  word_start = src.word_start;
  word_end = src.word_end;
  duplicate = src.duplicate;
  certainty = src.certainty;
  score = src.score;
  prev = src.prev;
  dawg_positions = src.dawg_positions;
  // Leaves the source without positions, so its destructor does not free them a second time.
  src.dawg_positions = nullptr;
  code_hash = src.code_hash;
  return *this;
}

RecodeNode::~RecodeNode() {
  delete dawg_positions;
}

void RecodeNode::Print(int null_char, const UNICHARSET &unicharset, int depth) const {
  if (code == null_char) {
    tprintf("null_char");
  } else {
    tprintf("label=%d, uid=%d=%s", code, unichar_id, unicharset.debug_str(unichar_id).c_str());
  }
  tprintf(" score=%g, c=%g,%s%s%s perm=%d, hash=%llx", score, certainty,
          dawg_start ? " DawgStart" : "", word_start ? " Start" : "", word_end ? " End" : "",
          static_cast<int>(permuter), static_cast<unsigned long long>(code_hash));
  // Follows prev for at most depth further nodes; the line break is printed once, by the last
  // call.
  if (depth > 0 && prev != nullptr) {
    tprintf(" prev:");
    prev->Print(null_char, unicharset, depth - 1);
  } else {
    tprintf("\n");
  }
}

void RecodeBeamSearch::RecodeBeam::Clear() {
  for (RecodeHeap &heap : heaps) {
    heap.clear();
  }
  // The start slots must be reset along with the heaps: a leftover node would be pushed by
  // DecodeStepOn, and its prev could point at a replaced entry.
  for (RecodeNode &node : best_dawg_starts) {
    node = RecodeNode();
  }
}

RecodeBeamSearch::RecodeBeamSearch(const UnicharCompress &recoder, int null_char, bool simple_text,
                                   Dict *dict)
    : recoder_(recoder),
      beam_count_(0),
      best_code_(-1),
      runner_up_code_(-1),
      dict_(dict),
      space_delimited_(true),
      simple_text_(simple_text),
      null_char_(null_char) {
  // Without a dictionary the text counts as space delimited.
  if (dict_ != nullptr && !dict_->IsSpaceDelimitedLang()) {
    space_delimited_ = false;
  }
}

RecodeBeamSearch::~RecodeBeamSearch() {
  for (RecodeBeam *beam : beams_) {
    delete beam;
  }
  for (RecodeBeam *beam : secondary_beams_) {
    delete beam;
  }
}

namespace {

// Outputs that do not cover every code the search may read are refused:
// the rows would be read past their end.
bool OutputsFit(int num_outputs, int code_range, int null_char) {
  if (num_outputs < code_range || null_char < 0 || null_char >= num_outputs) {
    tprintf("Beam search needs %d outputs and null %d, network gives %d\n", code_range, null_char,
            num_outputs);
    return false;
  }
  return true;
}

} // namespace

// Decodes a whole line, one timestep after the other. With a nonzero lstm_choice_mode it also
// records the strong outputs of every step in step_choices, where the index is the timestep.
void RecodeBeamSearch::Decode(const NetworkIO &output, double dict_ratio, double cert_offset,
                              double worst_dict_cert, const UNICHARSET *charset,
                              int lstm_choice_mode) {
  // Reset before the size check, so that after refused or zero-width output the extraction methods
  // find no path instead of reading the previous line's beams.
  beam_count_ = 0;
  if (lstm_choice_mode) {
    step_choices.clear();
  }
  const int width = output.Width();
  const int num_outputs = output.NumFeatures();
  if (!OutputsFit(num_outputs, recoder_.CodeRange(), null_char_)) {
    return;
  }
  for (int t = 0; t < width; ++t) {
    const float *row = output.float_row(t);
    // Must run before DecodeStep, which reads the code classes and the best two codes of this
    // timestep.
    ComputeTopN(row, num_outputs, kTopN);
    DecodeStep(row, t, dict_ratio, cert_offset, worst_dict_cert, charset);
    if (lstm_choice_mode) {
      SaveMostCertainChoices(row, num_outputs, charset, t);
    }
  }
}

// Same search on a plain matrix with timesteps in the first dimension and codes in the second. It
// records no step choices.
void RecodeBeamSearch::Decode(const GENERIC_2D_ARRAY<float> &output, double dict_ratio,
                              double cert_offset, double worst_dict_cert,
                              const UNICHARSET *charset) {
  beam_count_ = 0;
  const int width = output.dim1();
  const int num_outputs = output.dim2();
  if (!OutputsFit(num_outputs, recoder_.CodeRange(), null_char_)) {
    return;
  }
  for (int t = 0; t < width; ++t) {
    ComputeTopN(output[t], num_outputs, kTopN);
    DecodeStep(output[t], t, dict_ratio, cert_offset, worst_dict_cert, charset);
  }
}

// Decodes the line again into secondary_beams_, demoting for each character the codes collected in
// excluded_codes. It needs the boundaries left by ExtractBestPathAsWords; fewer than two of them
// means that no character was found.
void RecodeBeamSearch::DecodeSecondaryBeams(const NetworkIO &output, double dict_ratio,
                                            double cert_offset, double worst_dict_cert,
                                            const UNICHARSET *charset, int) {
  for (RecodeBeam *beam : secondary_beams_) {
    delete beam;
  }
  secondary_beams_.clear();
  if (char_boundaries_.size() < 2) {
    return;
  }
  const int width = output.Width();
  const int num_outputs = output.NumFeatures();
  if (!OutputsFit(num_outputs, recoder_.CodeRange(), null_char_)) {
    return;
  }
  std::unordered_set<int> no_codes;
  size_t bucket = 0;
  for (int t = 0; t < width; ++t) {
    // Finds the character that timestep t belongs to. With boundaries {0, 4, 9}, steps 0 to 3 use
    // bucket 0 and step 4 moves on to bucket 1. A bucket beyond excluded_codes gets the empty set.
    while (bucket + 1 < char_boundaries_.size() && t >= char_boundaries_[bucket + 1]) {
      ++bucket;
    }
    std::unordered_set<int> *excluded =
        bucket < excluded_codes.size() ? &excluded_codes[bucket] : &no_codes;
    ComputeSecTopN(excluded, output.float_row(t), num_outputs, kTopN);
    DecodeSecondaryStep(output.float_row(t), t, dict_ratio, cert_offset, worst_dict_cert, charset);
  }
}

// Collects the outputs that reach kChoiceThreshold, strongest first, and appends one list per
// call. The list is added even when it is empty, so that step_choices stays aligned with the
// timesteps.
void RecodeBeamSearch::SaveMostCertainChoices(const float *outputs, int num_outputs,
                                              const UNICHARSET *charset, int) {
  std::vector<RecodeChoice> choices;
  for (int k = 0; k < num_outputs; ++k) {
    if (outputs[k] < kChoiceThreshold) {
      continue;
    }
    // The output's character comes from the recoder: a code that is the null
    // or only part of a longer sequence names no character.
    const char *text = "";
    if (k != null_char_ && charset != nullptr) {
      RecodedCharID code;
      code.SetCode(0, k);
      int unichar_id = recoder_.DecodeUnichar(code);
      if (charset->contains_unichar_id(unichar_id)) {
        text = charset->id_to_unichar_ext(unichar_id);
      }
    }
    auto pos = choices.begin();
    // Insertion point for descending order; of two equal outputs, the later code goes in front.
    while (pos != choices.end() && pos->second > outputs[k]) {
      ++pos;
    }
    choices.insert(pos, RecodeChoice(text, outputs[k]));
  }
  step_choices.push_back(choices);
}

void RecodeBeamSearch::ComputeTopN(const float *outputs, int num_outputs, int top_n) {
  ComputeSecTopN(nullptr, outputs, num_outputs, top_n);
}

// Sorts the codes of one timestep into classes: the best two, the rest of the top_n, and the
// remainder. Codes in exList are never put in the heap, so they keep TOPN_REST and are tried only
// in the last resort passes of DecodeStepOn. A null exList excludes nothing.
void RecodeBeamSearch::ComputeSecTopN(std::unordered_set<int> *exList, const float *outputs,
                                      int num_outputs, int top_n) {
  code_classes_.assign(num_outputs, TOPN_REST);
  best_code_ = -1;
  runner_up_code_ = -1;
  class_heap_.clear();
  for (int i = 0; i < num_outputs; ++i) {
    // The heap keeps its smallest output on top, so once it is full only a larger output may
    // enter, and the smallest is then dropped.
    if (class_heap_.size() < top_n || outputs[i] > class_heap_.PeekTop().key()) {
      if (exList != nullptr && exList->count(i) > 0) {
        continue;
      }
      KDPairInc<float, int> entry(outputs[i], i);
      class_heap_.Push(&entry);
      if (class_heap_.size() > top_n) {
        class_heap_.Pop(nullptr);
      }
    }
  }
  while (!class_heap_.empty()) {
    KDPairInc<float, int> entry(0.0f, 0);
    class_heap_.Pop(&entry);
    const int code = entry.data();
    // Entries leave in ascending order, and the size after the pop tells the rank. With 0.1, 0.2
    // and 0.6 kept, 0.1 leaves two behind and is TOPN_TOP_N, 0.2 leaves one and is the runner-up,
    // and 0.6 leaves none and is the best.
    if (class_heap_.size() > 1) {
      code_classes_[code] = TOPN_TOP_N;
    } else {
      code_classes_[code] = TOPN_BEST2;
      if (class_heap_.size() == 1) {
        runner_up_code_ = code;
      } else {
        best_code_ = code;
      }
    }
  }
  // The null is put in the best class however low its output is, so the first pass can always
  // consider it. This comes last so that the loop above cannot overwrite it.
  code_classes_[null_char_] = TOPN_BEST2;
}

void RecodeBeamSearch::DecodeStep(const float *outputs, int t, double dict_ratio,
                                  double cert_offset, double worst_dict_cert,
                                  const UNICHARSET *charset, bool debug) {
  // The extraction methods take step beam_count_ - 1 as the end of the line, because beams_ can
  // still hold more steps from a wider line.
  beam_count_ = t + 1;
  DecodeStepOn(&beams_, outputs, t, dict_ratio, cert_offset, worst_dict_cert, charset, debug);
}

// Leaves beam_count_ alone, since that counts the steps of the primary beams only.
void RecodeBeamSearch::DecodeSecondaryStep(const float *outputs, int t, double dict_ratio,
                                           double cert_offset, double worst_dict_cert,
                                           const UNICHARSET *charset, bool debug) {
  DecodeStepOn(&secondary_beams_, outputs, t, dict_ratio, cert_offset, worst_dict_cert, charset,
               debug);
}

// Builds the beam of step t from that of step t - 1. Beams are allocated on first use and then
// recycled, so their number grows only to the widest line decoded.
void RecodeBeamSearch::DecodeStepOn(std::vector<RecodeBeam *> *beams, const float *outputs, int t,
                                    double dict_ratio, double cert_offset, double worst_dict_cert,
                                    const UNICHARSET *charset, bool debug) {
  while (static_cast<int>(beams->size()) <= t) {
    beams->push_back(new RecodeBeam);
  }
  RecodeBeam *step = (*beams)[t];
  step->Clear();
  // The first step has no previous nodes, so it is seeded with empty contexts: one for free text
  // and, if there is a dictionary, one for dictionary text.
  if (t == 0) {
    ContinueContext(nullptr, HeapIndex(false, CONT_ANYTHING, 0), outputs, TOPN_BEST2, charset,
                    dict_ratio, cert_offset, worst_dict_cert, step);
    if (dict_ != nullptr) {
      ContinueContext(nullptr, HeapIndex(true, CONT_ANYTHING, 0), outputs, TOPN_BEST2, charset,
                      dict_ratio, cert_offset, worst_dict_cert, step);
    }
    return;
  }
  RecodeBeam *prev = (*beams)[t - 1];
  if (debug && charset != nullptr) {
    const int dawg_index = HeapIndex(true, CONT_ANYTHING, 0);
    const RecodeHeap &dawg_heap = prev->heaps[dawg_index];
    for (int i = dawg_heap.size() - 1; i >= 0; --i) {
      std::vector<const RecodeNode *> path;
      ExtractPath(&dawg_heap.get(i).data(), &path);
      tprintf("Step %d: Dawg beam %d:\n", t, i);
      DebugPath(charset, path);
    }
    const RecodeHeap &free_heap = prev->heaps[HeapIndex(false, CONT_ANYTHING, 0)];
    for (int i = free_heap.size() - 1; i >= 0; --i) {
      std::vector<const RecodeNode *> path;
      ExtractPath(&free_heap.get(i).data(), &path);
      tprintf("Step %d: Non-Dawg beam %d:\n", t, i);
      DebugPath(charset, path);
    }
  }
  // Tries the code classes one after the other and stops as soon as a class has produced a path.
  // Weaker codes are thus looked at only if the stronger ones led nowhere.
  for (int tn = 0; tn < TOPN_COUNT; ++tn) {
    const TopNState top_n = static_cast<TopNState>(tn);
    for (int index = 0; index < kHeapsPerStep; ++index) {
      const RecodeHeap &heap = prev->heaps[index];
      for (int i = heap.size() - 1; i >= 0; --i) {
        // The address of the heap entry becomes the prev pointer of the new nodes. The previous
        // step's heaps must therefore not be reordered or changed from here on.
        ContinueContext(&heap.get(i).data(), index, outputs, top_n, charset, dict_ratio,
                        cert_offset, worst_dict_cert, step);
      }
    }
    int total_size = 0;
    // Only the CONT_ANYTHING heaps count as progress; entries restricted to or barred from a
    // duplicate do not end the search through the classes.
    for (int length = 0; length < kLengthSlots; ++length) {
      total_size += step->heaps[HeapIndex(false, CONT_ANYTHING, length)].size();
      total_size += step->heaps[HeapIndex(true, CONT_ANYTHING, length)].size();
    }
    if (total_size > 0) {
      break;
    }
  }
  // Dictionary starts wait until all contexts have been extended, so that only the best one per
  // continuation takes a place in the heap.
  for (int c = 0; c < CONT_COUNT; ++c) {
    if (step->best_dawg_starts[c].code >= 0) {
      PushHeapIfBetter(kBeamWidths[0], &step->best_dawg_starts[c],
                       &step->heaps[HeapIndex(true, c, 0)]);
    }
  }
}

// Extends one path by each code of class top_n_flag that may legally follow it. It offers a
// duplicate of the last code, a null inside a character, codes that complete a character and codes
// that continue one. A null prev stands for the start of the line.
void RecodeBeamSearch::ContinueContext(const RecodeNode *prev, int index, const float *outputs,
                                       TopNState top_n_flag, const UNICHARSET *unicharset,
                                       double dict_ratio, double cert_offset,
                                       double worst_dict_cert, RecodeBeam *step) {
  // Takes the heap index apart again, with code length varying fastest, then continuation, then
  // dictionary use. It has to remain the exact inverse of HeapIndex.
  const int length = index % kLengthSlots;
  const bool use_dawgs = index >= kHeapsPerStep / 2;
  const NodeContinuation prev_cont =
      static_cast<NodeContinuation>((index / kLengthSlots) % CONT_COUNT);
  // The codes of the character read so far, without duplicates and nulls.
  RecodedCharID prefix;
  RecodedCharID full_code;
  const RecodeNode *previous = prev;
  // Walks back from prev and fills the prefix from its last position. For length 2 and the path a,
  // duplicate a, null, b, it sets position 1 to b and position 0 to a.
  for (int p = length - 1; p >= 0; --p) {
    while (previous != nullptr && (previous->duplicate || previous->code == null_char_)) {
      previous = previous->prev;
    }
    if (previous != nullptr) {
      prefix.SetCode(p, previous->code);
      full_code.SetCode(p, previous->code);
      previous = previous->prev;
    }
  }
  const float worst = static_cast<float>(worst_dict_cert);
  const float ratio = static_cast<float>(dict_ratio);
  // Simple text has neither duplicates nor nulls inside characters, so this whole block is skipped
  // for it.
  if (prev != nullptr && !simple_text_) {
    if (code_classes_[prev->code] == top_n_flag) {
      // A duplicate repeats the code without adding to the character, so the length stays as it
      // is. Paths marked CONT_NO_DUP may not take one.
      if (prev_cont != CONT_NO_DUP) {
        float cert = NetworkIO::ProbToCertainty(outputs[prev->code]) + cert_offset;
        PushDupOrNoDawgIfBetter(length, true, prev->code, prev->unichar_id, cert, worst, ratio,
                                use_dawgs, CONT_ANYTHING, prev, step);
      }
      // Also offers the duplicate with the null's probability added. Such a node goes to
      // CONT_NO_DUP, so the next step cannot extend it by yet another duplicate.
      if (prev_cont == CONT_ANYTHING && top_n_flag == TOPN_BEST2 && prev->code != null_char_) {
        float cert =
            NetworkIO::ProbToCertainty(outputs[prev->code] + outputs[null_char_]) + cert_offset;
        PushDupOrNoDawgIfBetter(length, true, prev->code, prev->unichar_id, cert, worst, ratio,
                                use_dawgs, CONT_NO_DUP, prev, step);
      }
    }
    // A CONT_ONLY_DUP node may be followed by nothing but the duplicate offered above.
    if (prev_cont == CONT_ONLY_DUP) {
      return;
    }
    // A null between two codes of one character leaves the length unchanged. A null that follows a
    // null was already offered above as a duplicate.
    if (prev->code != null_char_ && length > 0 && code_classes_[null_char_] == top_n_flag) {
      float cert = NetworkIO::ProbToCertainty(outputs[null_char_]) + cert_offset;
      PushDupOrNoDawgIfBetter(length, false, null_char_, INVALID_UNICHAR_ID, cert, worst, ratio,
                              use_dawgs, CONT_ANYTHING, prev, step);
    }
  }
  // The probability of a code merged with the null, and with the previous
  // code when the two are the best two of this timestep.
  auto merged_prob = [&](int code) {
    // Example: with 0.5 for the code, 0.2 for the null and 0.25 for the previous code, the result
    // is 0.95 when the two codes are the best two of the step, and 0.7 otherwise.
    float prob = outputs[code] + outputs[null_char_];
    if (prev != nullptr && prev_cont == CONT_ANYTHING && prev->code != null_char_ &&
        ((prev->code == best_code_ && code == runner_up_code_) ||
         (prev->code == runner_up_code_ && code == best_code_))) {
      prob += outputs[prev->code];
    }
    return prob;
  };
  // Codes of this class only; a repeat of the previous code is a duplicate,
  // offered above.
  auto tried_here = [&](int code) {
    // In simple text a repeated code counts as a new character, because no duplicate was offered
    // for it.
    return code_classes_[code] == top_n_flag &&
           (prev == nullptr || prev->code != code || simple_text_);
  };
  // Codes that complete a character when put after the prefix.
  const std::vector<int> *final_codes = recoder_.FinalCodesFor(prefix);
  if (final_codes != nullptr) {
    for (int code : *final_codes) {
      if (!tried_here(code)) {
        continue;
      }
      float cert = NetworkIO::ProbToCertainty(outputs[code]) + cert_offset;
      // Hopeless codes are dropped here, but the null is exempt so that a path can get through
      // steps without a clear character.
      if (cert < kCertaintyFloor && code != null_char_) {
        continue;
      }
      // Position length is overwritten for each candidate, while the positions before it keep the
      // prefix.
      full_code.SetCode(length, code);
      int unichar_id = recoder_.DecodeUnichar(full_code);
      // A null between characters is not a character, so it carries the invalid id that the
      // extraction methods skip over.
      if (length == 0 && code == null_char_) {
        unichar_id = INVALID_UNICHAR_ID;
      }
      if (unichar_id != INVALID_UNICHAR_ID && unicharset != nullptr &&
          !unicharset->get_enabled(unichar_id)) {
        continue;
      }
      ContinueUnichar(code, unichar_id, cert, worst, ratio, use_dawgs, CONT_ANYTHING, prev, step);
      // The merged version borrows probability from its neighbours and must be confirmed by a
      // plain duplicate in the next step, hence CONT_ONLY_DUP.
      if (top_n_flag == TOPN_BEST2 && code != null_char_) {
        float prob = merged_prob(code);
        ContinueUnichar(code, unichar_id, NetworkIO::ProbToCertainty(prob) + cert_offset, worst,
                        ratio, use_dawgs, CONT_ONLY_DUP, prev, step);
      }
    }
  }
  // Codes that lengthen the prefix without completing a character. They go to the heaps of length
  // + 1 and have no unichar id yet.
  const std::vector<int> *next_codes = recoder_.NextCodesFor(prefix);
  if (next_codes != nullptr) {
    for (int code : *next_codes) {
      if (!tried_here(code)) {
        continue;
      }
      float cert = NetworkIO::ProbToCertainty(outputs[code]) + cert_offset;
      PushDupOrNoDawgIfBetter(length + 1, false, code, INVALID_UNICHAR_ID, cert, worst, ratio,
                              use_dawgs, CONT_ANYTHING, prev, step);
      if (top_n_flag == TOPN_BEST2 && code != null_char_) {
        float prob = merged_prob(code);
        PushDupOrNoDawgIfBetter(length + 1, false, code, INVALID_UNICHAR_ID,
                                NetworkIO::ProbToCertainty(prob) + cert_offset, worst, ratio,
                                use_dawgs, CONT_ONLY_DUP, prev, step);
      }
    }
  }
}

// Adds a completed character, or a null between characters, to the heaps. Dictionary paths go on
// to ContinueDawg if they are certain enough; free paths are pushed directly and may also open a
// dictionary word.
void RecodeBeamSearch::ContinueUnichar(int code, int unichar_id, float cert, float worst_dict_cert,
                                       float dict_ratio, bool use_dawgs, NodeContinuation cont,
                                       const RecodeNode *prev, RecodeBeam *step) {
  if (use_dawgs) {
    if (cert > worst_dict_cert) {
      ContinueDawg(code, unichar_id, cert, cont, prev, step);
    }
    return;
  }
  RecodeHeap *nodawg_heap = &step->heaps[HeapIndex(false, cont, 0)];
  // Free text pays for not being in the dictionary: a certainty of -2 with a ratio of 2.25 counts
  // as -4.5.
  PushHeapIfBetter(kBeamWidths[0], code, unichar_id, PERM_TOP_CHOICE, false, false, false, false,
                   cert * dict_ratio, prev, nullptr, nodawg_heap);
  if (dict_ == nullptr) {
    return;
  }
  if (unichar_id == UNICHARSET::UNICHAR_SPACE && cert > worst_dict_cert) {
    // A space starts a dictionary word without the free paths' penalty.
    PushInitialDawgIfBetter(code, unichar_id, PERM_NONE, false, false, cert, cont, prev, step);
  } else if (unichar_id != INVALID_UNICHAR_ID &&
             !dict_->getUnicharset().IsSpaceDelimited(unichar_id)) {
    // Characters of scripts written without spaces may open a dictionary word anywhere, but the
    // certainty of this step keeps the free text factor.
    PushInitialDawgIfBetter(code, unichar_id, PERM_TOP_CHOICE, false, false, cert * dict_ratio,
                            cont, prev, step);
  }
}

// Extends a dictionary path by one character and drops it if no word continues that way.
// Dictionary state is kept only on nodes with a real character, so it has to be looked up behind
// nulls, partial codes and duplicates.
void RecodeBeamSearch::ContinueDawg(int code, int unichar_id, float cert, NodeContinuation cont,
                                    const RecodeNode *prev, RecodeBeam *step) {
  RecodeHeap *dawg_heap = &step->heaps[HeapIndex(true, cont, 0)];
  RecodeHeap *nodawg_heap = &step->heaps[HeapIndex(false, cont, 0)];
  // Nulls change nothing in the word, so they are pushed without a dictionary lookup and without
  // positions.
  if (unichar_id == INVALID_UNICHAR_ID) {
    PushHeapIfBetter(kBeamWidths[0], code, unichar_id, PERM_NONE, false, false, false, false, cert,
                     prev, nullptr, dawg_heap);
    return;
  }
  float score = cert;
  if (prev != nullptr) {
    score += prev->score;
  }
  // Skips the costly lookup when both target heaps are full and their worst entries are at least
  // as good as this score.
  if (dawg_heap->size() >= kBeamWidths[0] && score <= dawg_heap->PeekTop().data().score &&
      nodawg_heap->size() >= kBeamWidths[0] && score <= nodawg_heap->PeekTop().data().score) {
    return;
  }
  // The last real character of the path.
  const RecodeNode *uni_prev = prev;
  while (uni_prev != nullptr &&
         (uni_prev->unichar_id == INVALID_UNICHAR_ID || uni_prev->duplicate)) {
    uni_prev = uni_prev->prev;
  }
  // A space is accepted only after a complete word. It then starts the next dictionary word and
  // also offers a return to free text.
  if (unichar_id == UNICHARSET::UNICHAR_SPACE) {
    if (uni_prev != nullptr && uni_prev->word_end) {
      PushInitialDawgIfBetter(code, unichar_id, uni_prev->permuter, false, false, cert, cont, prev,
                              step);
      PushHeapIfBetter(kBeamWidths[0], code, unichar_id, uni_prev->permuter, false, false, false,
                       false, cert, prev, nullptr, nodawg_heap);
    }
    return;
  }
  const UNICHARSET &dict_set = dict_->getUnicharset();
  // If the word was opened by a space-delimited character other than a space, a further
  // space-delimited character may not follow directly.
  if (uni_prev != nullptr && uni_prev->dawg_start &&
      uni_prev->unichar_id != UNICHARSET::UNICHAR_SPACE &&
      dict_set.IsSpaceDelimited(uni_prev->unichar_id) && dict_set.IsSpaceDelimited(unichar_id)) {
    return;
  }
  DawgPositionVector initial;
  DawgPositionVector *active = nullptr;
  bool word_start = false;
  // No real character so far means the start of the line, where any dictionary word may begin.
  if (uni_prev == nullptr) {
    dict_->default_dawgs(&initial, false);
    active = &initial;
    word_start = true;
  } else if (uni_prev->dawg_positions != nullptr) {
    active = uni_prev->dawg_positions;
    // The character after a start marker is the first one of its word.
    word_start = uni_prev->dawg_start;
  } else {
    // The last character carries no dictionary state, so there is no word to continue.
    return;
  }
  // Held by the unique_ptr so that it is freed on rejection. On success release() passes it to
  // PushHeapIfBetter, which stores or deletes it.
  auto updated = std::make_unique<DawgPositionVector>();
  DawgArgs dawg_args(active, updated.get(), PERM_NONE);
  auto permuter =
      static_cast<PermuterType>(dict_->def_letter_is_okay(&dawg_args, dict_set, unichar_id, false));
  if (permuter == PERM_NONE) {
    return;
  }
  const bool valid_end = dawg_args.word_can_end;
  PushHeapIfBetter(kBeamWidths[0], code, unichar_id, permuter, false, word_start, valid_end, false,
                   cert, prev, updated.release(), dawg_heap);
  // Without spaces between words, a finished word may be followed at once by another word or by
  // free text, so both are offered in addition to the longer word.
  if (valid_end && !space_delimited_) {
    PushInitialDawgIfBetter(code, unichar_id, permuter, word_start, true, cert, cont, prev, step);
    PushHeapIfBetter(kBeamWidths[0], code, unichar_id, permuter, false, word_start, true, false,
                     cert, prev, nullptr, nodawg_heap);
  }
}

// The caller owns the returned vector; it is passed straight into a RecodeNode, whose destructor
// deletes it.
DawgPositionVector *RecodeBeamSearch::InitialDawgs() const {
  auto *positions = new DawgPositionVector;
  dict_->default_dawgs(positions, false);
  return positions;
}

// Keeps the best start of a dictionary word for each continuation in a slot outside the heaps.
// DecodeStepOn pushes the slots when the step is complete.
void RecodeBeamSearch::PushInitialDawgIfBetter(int code, int unichar_id, PermuterType permuter,
                                               bool start, bool end, float cert,
                                               NodeContinuation cont, const RecodeNode *prev,
                                               RecodeBeam *step) {
  RecodeNode *best = &step->best_dawg_starts[cont];
  float score = cert;
  if (prev != nullptr) {
    score += prev->score;
  }
  // A negative code marks an empty slot. The initial positions are allocated only for a winner,
  // and on a tie the earlier start stays.
  if (best->code < 0 || score > best->score) {
    *best = RecodeNode(code, unichar_id, permuter, true, start, end, false, cert, score, prev,
                       InitialDawgs(), ComputeCodeHash(code, false, prev));
  }
}

// Pushes a node that completes no new character: a duplicate, a null inside a character or a
// partial code. It stores no dictionary positions, so ContinueDawg looks past such nodes to find
// them. The permuter is inherited from prev.
void RecodeBeamSearch::PushDupOrNoDawgIfBetter(int length, bool dup, int code, int unichar_id,
                                               float cert, float worst_dict_cert, float dict_ratio,
                                               bool use_dawgs, NodeContinuation cont,
                                               const RecodeNode *prev, RecodeBeam *step) {
  RecodeHeap *heap = &step->heaps[HeapIndex(use_dawgs, cont, length)];
  const int width = kBeamWidths[length];
  if (use_dawgs) {
    if (cert > worst_dict_cert) {
      PushHeapIfBetter(width, code, unichar_id, prev ? prev->permuter : PERM_NONE, false, false,
                       false, dup, cert, prev, nullptr, heap);
    }
  } else {
    cert *= dict_ratio;
    // The floor is applied after scaling, so with a larger dict_ratio free paths are cut off
    // earlier. Nulls are exempt.
    if (cert >= kCertaintyFloor || code == null_char_) {
      PushHeapIfBetter(width, code, unichar_id, prev ? prev->permuter : PERM_TOP_CHOICE, false,
                       false, false, dup, cert, prev, nullptr, heap);
    }
  }
}

// Adds a node if it is among the max_size best of the heap. It takes ownership of d in every case:
// the node keeps it or frees it, or it is deleted below when the score is too low.
void RecodeBeamSearch::PushHeapIfBetter(int max_size, int code, int unichar_id,
                                        PermuterType permuter, bool dawg_start, bool word_start,
                                        bool end, bool dup, float cert, const RecodeNode *prev,
                                        DawgPositionVector *d, RecodeHeap *heap) {
  float score = cert;
  if (prev != nullptr) {
    score += prev->score;
  }
  // The top of the heap is its lowest score, so a newcomer has to beat only that one. An equal
  // score does not get in.
  if (heap->size() < max_size || score > heap->PeekTop().data().score) {
    uint64_t hash = ComputeCodeHash(code, dup, prev);
    RecodeNode node(code, unichar_id, permuter, dawg_start, word_start, end, dup, cert, score, prev,
                    d, hash);
    if (UpdateHeapIfMatched(&node, heap)) {
      return;
    }
    RecodePair entry(score, std::move(node));
    heap->Push(&entry);
    // The heap may exceed its limit by one entry for a moment; the pop then removes the worst.
    if (heap->size() > max_size) {
      heap->Pop(nullptr);
    }
  } else {
    delete d;
  }
}

// Variant for a finished node. The node is moved from when it is stored and is left as it was when
// its score is too low.
void RecodeBeamSearch::PushHeapIfBetter(int max_size, RecodeNode *node, RecodeHeap *heap) {
  if (heap->size() < max_size || node->score > heap->PeekTop().data().score) {
    if (UpdateHeapIfMatched(node, heap)) {
      return;
    }
    RecodePair entry(node->score, std::move(*node));
    heap->Push(&entry);
    if (heap->size() > max_size) {
      heap->Pop(nullptr);
    }
  }
}

// Merges paths that read the same codes but align them differently in time, which would otherwise
// crowd out other texts. A return of true means that the text is already in the heap, even if the
// older and better entry was kept, so the caller must not push it again.
bool RecodeBeamSearch::UpdateHeapIfMatched(RecodeNode *new_node, RecodeHeap *heap) {
  std::vector<RecodePair> &nodes = heap->heap();
  for (RecodePair &entry : nodes) {
    RecodeNode &node = entry.data();
    if (node.code == new_node->code && node.code_hash == new_node->code_hash &&
        node.permuter == new_node->permuter && node.dawg_start == new_node->dawg_start) {
      if (new_node->score > node.score) {
        node = std::move(*new_node);
        // The key must follow the new score before the entry is moved to its proper place in the
        // heap.
        entry.key() = node.score;
        heap->Reshuffle(&entry);
      }
      return true;
    }
  }
  return false;
}

// Treats the codes read so far as digits of a number in base CodeRange. Nulls and duplicates are
// left out, so different alignments of one text get the same value: with a range of 100, the codes
// 5, 7 and 5, null, 7 both give 507.
uint64_t RecodeBeamSearch::ComputeCodeHash(int code, bool dup, const RecodeNode *prev) const {
  uint64_t hash = prev == nullptr ? 0 : prev->code_hash;
  if (!dup && code != null_char_) {
    const uint64_t range = static_cast<uint64_t>(recoder_.CodeRange());
    // Approximates the part of the product that overflows 64 bits and adds it back, so that early
    // codes of a long path still influence the hash.
    uint64_t carry = ((hash >> 32) * range) >> 32;
    hash = hash * range + carry + static_cast<uint64_t>(static_cast<int64_t>(code));
  }
  return hash;
}

// ---- Results.

void RecodeBeamSearch::ExtractBestPaths(std::vector<const RecodeNode *> *best_nodes,
                                        std::vector<const RecodeNode *> *second_nodes) const {
  // Finds the two best complete paths in the last beam. With no steps decoded both nodes stay
  // null, and ExtractPath then returns empty paths.
  const RecodeNode *best_node = nullptr;
  const RecodeNode *second_best_node = nullptr;
  if (beam_count_ > 0) {
    const RecodeBeam *last_beam = beams_[beam_count_ - 1];
    // CONT_ONLY_DUP is left out because such nodes still wait for their duplicate, and length 0
    // leaves out half-read characters.
    for (int c : {CONT_ANYTHING, CONT_NO_DUP}) {
      for (int is_dawg = 0; is_dawg < 2; ++is_dawg) {
        const RecodeHeap &heap = last_beam->heaps[HeapIndex(is_dawg != 0, c, 0)];
        for (const RecodePair &entry : heap.heap()) {
          const RecodeNode *node = &entry.data();
          if (is_dawg) {
            // A dictionary path must end in a finished word.
            const RecodeNode *dawg_node = node;
            while (dawg_node != nullptr &&
                   (dawg_node->unichar_id == INVALID_UNICHAR_ID || dawg_node->duplicate)) {
              dawg_node = dawg_node->prev;
            }
            // Skips dictionary paths without any real character and those that stop in the middle
            // of a word; ending on a space is accepted.
            if (dawg_node == nullptr ||
                (!dawg_node->word_end && dawg_node->unichar_id != UNICHARSET::UNICHAR_SPACE)) {
              continue;
            }
          }
          if (best_node == nullptr || node->score > best_node->score) {
            // The former best moves down to second place, so both are found in one scan.
            second_best_node = best_node;
            best_node = node;
          } else if (second_best_node == nullptr || node->score > second_best_node->score) {
            second_best_node = node;
          }
        }
      }
    }
  }
  if (second_nodes != nullptr) {
    ExtractPath(second_best_node, second_nodes);
  }
  ExtractPath(best_node, best_nodes);
}

// Each step adds exactly one node, so in a path traced from the last beam the index of a node is
// its timestep.
void RecodeBeamSearch::ExtractPath(const RecodeNode *node,
                                   std::vector<const RecodeNode *> *path) const {
  path->clear();
  while (node != nullptr) {
    path->push_back(node);
    node = node->prev;
  }
  std::reverse(path->begin(), path->end());
}

// Keeps only the last limiter nodes, so here index 0 is the first node kept and not timestep 0.
void RecodeBeamSearch::ExtractPath(const RecodeNode *node, std::vector<const RecodeNode *> *path,
                                   int limiter) const {
  path->clear();
  for (int count = 0; node != nullptr && count < limiter; ++count) {
    path->push_back(node);
    node = node->prev;
  }
  std::reverse(path->begin(), path->end());
}

// Reduces a node path to characters with their certainty (the worst step, in general), rating (the
// negated sum) and first position. For null -0.1, A -0.2, duplicate A -0.3, null -0.4, the result
// is one A at position 1 with certainty -0.4 and rating 1.0. xcoords gets the path width as an
// extra last entry.
void RecodeBeamSearch::ExtractPathAsUnicharIds(const std::vector<const RecodeNode *> &best_nodes,
                                               std::vector<int> *unichar_ids,
                                               std::vector<float> *certs,
                                               std::vector<float> *ratings,
                                               std::vector<int> *xcoords,
                                               std::vector<int> *character_boundaries) {
  unichar_ids->clear();
  certs->clear();
  ratings->clear();
  xcoords->clear();
  std::vector<int> starts;
  std::vector<int> ends;
  const int width = static_cast<int>(best_nodes.size());
  int t = 0;
  while (t < width) {
    double certainty = 0.0;
    double rating = 0.0;
    // Nulls and partial codes are gathered first and counted toward the character that follows
    // them.
    while (t < width && best_nodes[t]->unichar_id == INVALID_UNICHAR_ID) {
      double cert = best_nodes[t++]->certainty;
      if (cert < certainty) {
        certainty = cert;
      }
      rating -= cert;
    }
    // starts and ends mark where characters begin and end, so the gaps between them can be divided
    // later.
    starts.push_back(t);
    if (t < width) {
      const int unichar_id = best_nodes[t]->unichar_id;
      if (unichar_id == UNICHARSET::UNICHAR_SPACE && !certs->empty() &&
          best_nodes[t]->permuter != PERM_NONE) {
        // The nulls before the space belong to the character before it.
        if (certainty < certs->back()) {
          certs->back() = certainty;
        }
        ratings->back() += rating;
        certainty = 0.0;
        rating = 0.0;
      }
      unichar_ids->push_back(unichar_id);
      xcoords->push_back(t);
      do {
        const RecodeNode *node = best_nodes[t++];
        double cert = node->certainty;
        // Normally the worst step decides. A space with PERM_NONE instead takes the value of its
        // latest step, which leaves out the nulls before it.
        if (cert < certainty ||
            (unichar_id == UNICHARSET::UNICHAR_SPACE && node->permuter == PERM_NONE)) {
          certainty = cert;
        }
        rating -= cert;
      } while (t < width && best_nodes[t]->duplicate);
      ends.push_back(t);
      certs->push_back(certainty);
      ratings->push_back(rating);
    } else if (!certs->empty()) {
      if (certainty < certs->back()) {
        certs->back() = certainty;
      }
      ratings->back() += rating;
    }
  }
  // Gives the last character a successor, because calculateCharBoundaries reads starts[i + 1] for
  // each end.
  starts.push_back(width);
  if (character_boundaries != nullptr) {
    calculateCharBoundaries(&starts, &ends, character_boundaries, width);
  }
  xcoords->push_back(width);
}

// Puts each boundary in the middle of the gap between two characters. Ends {3, 8} with starts {1,
// 5, 10} and width 10 give 4 and 9; the last one is replaced by the width, so the result is {0, 4,
// 10}. Without characters only the width remains. Values are appended, so the caller must pass an
// empty vector.
void RecodeBeamSearch::calculateCharBoundaries(std::vector<int> *starts, std::vector<int> *ends,
                                               std::vector<int> *character_boundaries,
                                               int maxWidth) {
  character_boundaries->push_back(0);
  for (size_t i = 0; i < ends->size(); ++i) {
    int middle = (*ends)[i] + ((*starts)[i + 1] - (*ends)[i]) / 2;
    character_boundaries->push_back(middle);
  }
  character_boundaries->pop_back();
  character_boundaries->push_back(maxWidth);
}

// Reads the best path as raw codes, dropping nulls and collapsing runs. The codes 7, 7, null, 7
// give the labels 7, 7 at positions 0 and 3, followed by the width 4.
void RecodeBeamSearch::ExtractBestPathAsLabels(std::vector<int> *labels,
                                               std::vector<int> *xcoords) const {
  labels->clear();
  xcoords->clear();
  std::vector<const RecodeNode *> best_nodes;
  ExtractBestPaths(&best_nodes, nullptr);
  const int width = static_cast<int>(best_nodes.size());
  int t = 0;
  while (t < width) {
    const int label = best_nodes[t]->code;
    if (label != null_char_) {
      labels->push_back(label);
      xcoords->push_back(t);
    }
    // Skips the rest of a run of equal codes; in simple text each timestep counts on its own.
    while (++t < width && !simple_text_ && best_nodes[t]->code == label) {
    }
  }
  xcoords->push_back(width);
}

void RecodeBeamSearch::ExtractBestPathAsUnicharIds(bool debug, const UNICHARSET *unicharset,
                                                   std::vector<int> *unichar_ids,
                                                   std::vector<float> *certs,
                                                   std::vector<float> *ratings,
                                                   std::vector<int> *xcoords) const {
  std::vector<const RecodeNode *> best_nodes;
  ExtractBestPaths(&best_nodes, nullptr);
  ExtractPathAsUnicharIds(best_nodes, unichar_ids, certs, ratings, xcoords);
  if (debug) {
    DebugPath(unicharset, best_nodes);
    DebugUnicharPath(unicharset, best_nodes, *unichar_ids, *certs, *ratings, *xcoords);
  }
}

// Splits the best path into words and builds a WERD_RES for each, with one choice per character.
// The boundaries it leaves in char_boundaries_ are the input for the later symbol choice methods.
void RecodeBeamSearch::ExtractBestPathAsWords(const TBOX &line_box, float scale_factor, bool debug,
                                              const UNICHARSET *unicharset,
                                              PointerVector<WERD_RES> *words, int) {
  words->truncate(0);
  // Cleared here because the boundaries are appended to it.
  char_boundaries_.clear();
  std::vector<int> unichar_ids;
  std::vector<float> certs;
  std::vector<float> ratings;
  std::vector<int> xcoords;
  std::vector<const RecodeNode *> best_nodes;
  std::vector<const RecodeNode *> second_nodes;
  ExtractBestPaths(&best_nodes, &second_nodes);
  if (debug) {
    DebugPath(unicharset, best_nodes);
    // These vectors are borrowed for the second path; the extraction of the best path below clears
    // them again.
    ExtractPathAsUnicharIds(second_nodes, &unichar_ids, &certs, &ratings, &xcoords);
    tprintf("\nSecond choice path:\n");
    DebugUnicharPath(unicharset, second_nodes, unichar_ids, certs, ratings, xcoords);
  }
  ExtractPathAsUnicharIds(best_nodes, &unichar_ids, &certs, &ratings, &xcoords, &char_boundaries_);
  if (debug) {
    DebugUnicharPath(unicharset, best_nodes, unichar_ids, certs, ratings, xcoords);
  }
  const int num_ids = static_cast<int>(unichar_ids.size());
  float prev_space_cert = 0.0f;
  for (int word_start = 0; word_start < num_ids;) {
    // Starting one past word_start guarantees progress, since each word holds at least one
    // character.
    int word_end = word_start + 1;
    for (; word_end < num_ids; ++word_end) {
      if (unichar_ids[word_end] == UNICHARSET::UNICHAR_SPACE) {
        break;
      }
      // xcoords gives the timestep of the character, and with it the node that carries the word
      // flags.
      const RecodeNode *node = best_nodes[xcoords[word_end]];
      if (node->word_start) {
        break;
      }
      // Free text has no word marks from the dictionary, so it is split next to each character of
      // a script written without spaces.
      if (node->permuter == PERM_TOP_CHOICE &&
          (!unicharset->IsSpaceDelimited(unichar_ids[word_end]) ||
           !unicharset->IsSpaceDelimited(unichar_ids[word_end - 1]))) {
        break;
      }
    }
    float space_cert = 0.0f;
    if (word_end < num_ids && unichar_ids[word_end] == UNICHARSET::UNICHAR_SPACE) {
      space_cert = certs[word_end];
    }
    const bool leading_space =
        word_start > 0 && unichar_ids[word_start - 1] == UNICHARSET::UNICHAR_SPACE;
    WERD_RES *word_res =
        InitializeWord(leading_space, line_box, word_start, word_end,
                       std::min(space_cert, prev_space_cert), unicharset, xcoords, scale_factor);
    for (int i = word_start; i < word_end; ++i) {
      auto *choices = new BLOB_CHOICE_LIST;
      BLOB_CHOICE_IT bc_it(choices);
      auto *choice = new BLOB_CHOICE(unichar_ids[i], ratings[i], certs[i], -1, 1.0f,
                                     static_cast<float>(INT16_MAX), 0.0f, CLASSIFIER_STATIC);
      const int col = i - word_start;
      // Each character has its own cell on the diagonal, counted from the start of the word.
      choice->set_matrix_cell(col, col);
      bc_it.add_after_then_move(choice);
      word_res->ratings->put(col, col, choices);
    }
    word_res->FakeWordFromRatings(best_nodes[xcoords[word_end - 1]]->permuter);
    words->push_back(word_res);
    prev_space_cert = space_cert;
    // The space belongs to neither word, so it is stepped over; the next word then finds it at
    // word_start - 1.
    if (word_end < num_ids && unichar_ids[word_end] == UNICHARSET::UNICHAR_SPACE) {
      ++word_end;
    }
    word_start = word_end;
  }
}

// Creates the word with one box per character, spanning the full height of the line. Character i
// lies between boundaries i and i + 1, so char_boundaries_ must stem from the same path as the
// indices.
WERD_RES *RecodeBeamSearch::InitializeWord(bool leading_space, const TBOX &line_box, int word_start,
                                           int word_end, float space_certainty,
                                           const UNICHARSET *unicharset, const std::vector<int> &,
                                           float scale_factor) {
  C_BLOB_LIST blobs;
  C_BLOB_IT b_it(&blobs);
  for (int i = word_start; i < word_end; ++i) {
    if (static_cast<size_t>(i + 1) < char_boundaries_.size()) {
      // Left edges are rounded down and right edges up, so a box covers its timesteps: steps 3 to
      // 6 at scale 2.5 span 7 to 15.
      int left =
          static_cast<int>(std::floor(static_cast<float>(char_boundaries_[i]) * scale_factor));
      int right =
          static_cast<int>(std::ceil(static_cast<float>(char_boundaries_[i + 1]) * scale_factor));
      TBOX box(static_cast<int16_t>(line_box.left() + left), line_box.bottom(),
               static_cast<int16_t>(line_box.left() + right), line_box.top());
      b_it.add_after_then_move(C_BLOB::FakeBlob(box));
    }
  }
  auto *word = new WERD(&blobs, leading_space ? 1 : 0, nullptr);
  auto *word_res = new WERD_RES(word);
  word_res->lstm_choice_count = word_end - word_start + (leading_space ? 1 : 0);
  word_res->uch_set = unicharset;
  word_res->combination = true;
  word_res->space_certainty = space_certainty;
  // A band width of 1 is enough, since only diagonal cells are filled.
  word_res->ratings = new MATRIX(word_end - word_start, 1);
  return word_res;
}

// Adds at most one alternative per character to char_alternatives and notes its codes in
// excluded_codes, so that a following DecodeSecondaryBeams favours other codes. It reads the
// secondary beams if there are any, otherwise the primary ones.
void RecodeBeamSearch::extractSymbolChoices(const UNICHARSET *unicharset) {
  if (char_boundaries_.size() < 2) {
    return;
  }
  char_boundaries_[0] = 0;
  const std::vector<RecodeBeam *> &beams = secondary_beams_.empty() ? beams_ : secondary_beams_;
  for (size_t j = 1; j < char_boundaries_.size(); ++j) {
    const int span = char_boundaries_[j] - char_boundaries_[j - 1];
    // The boundary belongs to the next character, so this character ends one step before it.
    const int last_step = char_boundaries_[j] - 1;
    std::vector<const RecodeNode *> candidates;
    if (last_step >= 0 && static_cast<size_t>(last_step) < beams.size()) {
      // Index 0 decodes to free text, CONT_ANYTHING and length 0, which are complete paths outside
      // the dictionary.
      for (const RecodePair &entry : beams[last_step]->heaps[0].heap()) {
        const RecodeNode *node = &entry.data();
        const RecodeNode *walk = node;
        // Looks back only over the steps of this character; paths with nothing but nulls or
        // partial codes in them offer no alternative.
        for (int count = 0; walk != nullptr && count < span; ++count, walk = walk->prev) {
          if (walk->code != null_char_ && walk->unichar_id != INVALID_UNICHAR_ID) {
            candidates.push_back(node);
            break;
          }
        }
      }
    }
    std::vector<int> unichar_ids;
    std::vector<float> certs;
    std::vector<float> ratings;
    std::vector<int> xcoords;
    std::vector<const RecodeNode *> path;
    if (!candidates.empty()) {
      std::sort(candidates.begin(), candidates.end(),
                [](const RecodeNode *a, const RecodeNode *b) { return a->score > b->score; });
      // Cut to span nodes, so that characters before this one do not enter the choice.
      ExtractPath(candidates[0], &path, span);
      ExtractPathAsUnicharIds(path, &unichar_ids, &certs, &ratings, &xcoords);
    }
    if (!unichar_ids.empty()) {
      size_t best = 0;
      for (size_t i = 1; i < ratings.size(); ++i) {
        // Ratings are negated certainties, so the smallest is the best.
        if (ratings[i] < ratings[best]) {
          best = i;
        }
      }
      // j rises by one per round, so a single new entry is enough to make index j - 1 valid.
      if (excluded_codes.size() < j) {
        excluded_codes.emplace_back();
      }
      for (const RecodeNode *node : path) {
        if (node->code != null_char_) {
          excluded_codes[j - 1].insert(node->code);
        }
      }
      RecodeChoice choice(unicharset->id_to_unichar_ext(unichar_ids[best]), ratings[best]);
      if (char_alternatives.size() < j) {
        char_alternatives.emplace_back();
      }
      char_alternatives[j - 1].push_back(choice);
    } else {
      // Empty entries are added for a character without an alternative too, which keeps both lists
      // aligned with the characters.
      if (excluded_codes.size() < j) {
        excluded_codes.emplace_back();
      }
      if (char_alternatives.size() < j) {
        char_alternatives.emplace_back();
      }
    }
  }
  // These beams are used up. The next call falls back to the primary beams unless
  // DecodeSecondaryBeams has run in between.
  for (RecodeBeam *beam : secondary_beams_) {
    delete beam;
  }
  secondary_beams_.clear();
}

// Groups step_choices by character and appends one group for each pair of boundaries. Steps
// without recorded choices are left out, so a group can be shorter than its span or empty.
void RecodeBeamSearch::segmentTimestepsByCharacters() {
  for (size_t j = 1; j < char_boundaries_.size(); ++j) {
    std::vector<std::vector<RecodeChoice>> timesteps;
    for (int t = char_boundaries_[j - 1]; t < char_boundaries_[j]; ++t) {
      if (t >= 0 && static_cast<size_t>(t) < step_choices.size()) {
        timesteps.push_back(step_choices[t]);
      }
    }
    char_step_choices.push_back(timesteps);
  }
}

std::vector<std::vector<RecodeChoice>> RecodeBeamSearch::combineSegmentedTimesteps(
    std::vector<std::vector<std::vector<RecodeChoice>>> *segmentedTimesteps) {
  // Removes the character level and keeps the timesteps in order, each with its own list.
  std::vector<std::vector<RecodeChoice>> combined;
  for (const auto &character : *segmentedTimesteps) {
    for (const auto &timestep : character) {
      combined.push_back(timestep);
    }
  }
  return combined;
}

// ---- Debug printers.

void RecodeBeamSearch::DebugPath(const UNICHARSET *unicharset,
                                 const std::vector<const RecodeNode *> &path) const {
  // Prints each node together with its predecessor. The charset is dereferenced, so it must not be
  // null for a path with nodes.
  for (size_t c = 0; c < path.size(); ++c) {
    tprintf("%u ", static_cast<unsigned>(c));
    path[c]->Print(null_char_, *unicharset, 1);
  }
}

void RecodeBeamSearch::DebugUnicharPath(const UNICHARSET *unicharset,
                                        const std::vector<const RecodeNode *> &path,
                                        const std::vector<int> &unichar_ids,
                                        const std::vector<float> &certs,
                                        const std::vector<float> &ratings,
                                        const std::vector<int> &xcoords) const {
  float total_rating = 0.0f;
  for (size_t c = 0; c < unichar_ids.size(); ++c) {
    // The position indexes the node path, so xcoords and path must come from the same extraction.
    const int t = xcoords[c];
    const RecodeNode *node = path[t];
    tprintf("%d %d=%s r=%g, c=%g, s=%d, e=%d, perm=%d\n", t, unichar_ids[c],
            unicharset->debug_str(unichar_ids[c]).c_str(), ratings[c], certs[c], node->word_start,
            node->word_end, static_cast<int>(node->permuter));
    total_rating += ratings[c];
  }
  tprintf("Path total rating = %g\n", total_rating);
}

// Prints only the best node for each character, and the best one without a character, to keep the
// listing short.
void RecodeBeamSearch::DebugBeamPos(const UNICHARSET &unicharset, const RecodeHeap &heap) const {
  std::vector<const RecodeNode *> unichar_bests(unicharset.size(), nullptr);
  const RecodeNode *null_best = nullptr;
  for (const RecodePair &entry : heap.heap()) {
    const RecodeNode *node = &entry.data();
    const int unichar_id = node->unichar_id;
    if (unichar_id == INVALID_UNICHAR_ID) {
      if (null_best == nullptr || null_best->score < node->score) {
        null_best = node;
      }
    } else if (unichar_id >= 0 && unichar_id < unicharset.size()) {
      if (unichar_bests[unichar_id] == nullptr || unichar_bests[unichar_id]->score < node->score) {
        unichar_bests[unichar_id] = node;
      }
    }
  }
  for (const RecodeNode *node : unichar_bests) {
    if (node != nullptr) {
      node->Print(null_char_, unicharset, 1);
    }
  }
  if (null_best != nullptr) {
    null_best->Print(null_char_, unicharset, 1);
  }
}

void RecodeBeamSearch::DebugBeams(const UNICHARSET &unicharset) const {
  for (int p = 0; p < beam_count_; ++p) {
    for (int d = 0; d < 2; ++d) {
      for (int c = 0; c < CONT_COUNT; ++c) {
        // Lists completed characters only; partly read codes sit in the heaps of greater length.
        const RecodeHeap &heap = beams_[p]->heaps[HeapIndex(d != 0, c, 0)];
        if (heap.empty()) {
          continue;
        }
        tprintf("Position %d: %s+%s beam\n", p, d ? "Dict" : "Non-Dict", kNodeContNames[c]);
        DebugBeamPos(unicharset, heap);
      }
    }
  }
}

// Prints the free text beam as transitions from node to node, grouped by timestep, with a
// separator at each character boundary.
void RecodeBeamSearch::PrintBeam2(bool uids, int, const UNICHARSET *charset, bool secondary) const {
  const std::vector<RecodeBeam *> &beams = secondary ? secondary_beams_ : beams_;
  const int count = secondary ? static_cast<int>(secondary_beams_.size()) : beam_count_;
  std::vector<std::vector<const RecodeNode *>> layers(count);
  std::unordered_set<const RecodeNode *> visited;
  for (int step = count - 1; step >= 0; --step) {
    for (const RecodePair &entry : beams[step]->heaps[0].heap()) {
      const RecodeNode *node = &entry.data();
      // Paths share their early nodes. Once a visited node is met, all nodes before it are already
      // in their layers, so the walk can stop and no node is printed twice.
      for (int s = step; node != nullptr && s >= 0 && visited.count(node) == 0;
           --s, node = node->prev) {
        visited.insert(node);
        layers[s].push_back(node);
      }
    }
  }
  // A blank stands for the null or the start of the line, and a star for a code that has not
  // completed a character.
  auto text_of = [&](const RecodeNode *node) -> const char * {
    if (node == nullptr) {
      return " ";
    }
    if (node->unichar_id != INVALID_UNICHAR_ID) {
      return charset->id_to_unichar(node->unichar_id);
    }
    return node->code == null_char_ ? " " : "*";
  };
  auto id_of = [&](const RecodeNode *node) -> int {
    if (node == nullptr) {
      return 0;
    }
    if (node->unichar_id != INVALID_UNICHAR_ID) {
      return node->unichar_id;
    }
    return node->code == null_char_ ? 0 : 666;
  };
  size_t boundary = 1;
  // Printing ends at the last boundary, even if the beams hold further steps.
  for (int ct = 0; ct < count && boundary < char_boundaries_.size(); ++ct) {
    if (ct == char_boundaries_[boundary]) {
      tprintf("***\n");
      ++boundary;
    }
    for (const RecodeNode *node : layers[ct]) {
      const RecodeNode *prev = node->prev;
      const float prev_score = prev == nullptr ? 0.0f : prev->score;
      if (uids) {
        tprintf("%x(|)%f(>)%x(|)%f\n", id_of(prev), prev_score, id_of(node), node->score);
      } else {
        tprintf("%s(|)%f(>)%s(|)%f\n", text_of(prev), prev_score, text_of(node), node->score);
      }
    }
    tprintf("-\n");
  }
  tprintf("***\n");
}

} // namespace zorvangel
