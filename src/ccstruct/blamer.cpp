#include "blamer.h"

#include <cstdlib>
#include <cstring>

#include "blobs.h"
#include "choices.h"
#include "normalis.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

const char *const kIncorrectResultReasonNames[BLAME_REASON_COUNT] = {
    "corr",  "cl",        "chop",  "cl/LM",     "pglt",  "ss_heur",
    "ss_pp", "cl/old_LM", "adapt", "no_tr_spl", "no_tr", "unkn",
};

const char *BlamerBundle::IncorrectReasonName(IncorrectResultReason irr) {
  // Values outside the table are never passed; answer the last name
  // rather than read beyond it.
  int index = static_cast<int>(irr);
  if (index < 0 || index >= BLAME_REASON_COUNT) {
    index = BLAME_UNKNOWN;
  }
  return kIncorrectResultReasonNames[index];
}

BlamerBundle::BlamerBundle(const BlamerBundle &other) : BlamerBundle() {
  TakeTruthFrom(other);
  TakeResultsFrom(other);
}

void BlamerBundle::ResetResults() {
  norm_truth_word_.DeleteAllBoxes();
  norm_tolerance_ = 0;
  if (!LacksTruth()) {
    reason_ = BLAME_CORRECT;
  }
  debug_text_.clear();
  guided_search_running_ = false;
  best_correct_segmentation_rating_ = WERD_CHOICE::kBadRating;
  correct_segmentation_cols_.clear();
  correct_segmentation_rows_.clear();
  choice_is_dict_and_top_ = false;
  lattice_bytes_.reset();
  lattice_length_ = 0;
}

void BlamerBundle::TakeTruthFrom(const BlamerBundle &other) {
  has_truth_char_boxes_ = other.has_truth_char_boxes_;
  truth_boxes_ = other.truth_boxes_;
  truth_chars_ = other.truth_chars_;
  reason_ = other.LacksTruth() ? other.reason_ : BLAME_CORRECT;
}

void BlamerBundle::TakeResultsFrom(const BlamerBundle &other) {
  norm_truth_word_ = other.norm_truth_word_;
  norm_tolerance_ = other.norm_tolerance_;
  reason_ = other.reason_;
  guided_search_running_ = other.guided_search_running_;
  best_correct_segmentation_rating_ = other.best_correct_segmentation_rating_;
  correct_segmentation_cols_ = other.correct_segmentation_cols_;
  correct_segmentation_rows_ = other.correct_segmentation_rows_;
  choice_is_dict_and_top_ = other.choice_is_dict_and_top_;
  if (other.lattice_bytes_ != nullptr && other.lattice_length_ > 0) {
    lattice_length_ = other.lattice_length_;
    lattice_bytes_ = std::make_unique<char[]>(lattice_length_);
    memcpy(lattice_bytes_.get(), other.lattice_bytes_.get(), lattice_length_);
  } else {
    lattice_bytes_.reset();
    lattice_length_ = 0;
  }
}

void BlamerBundle::SetWordTruth(const UNICHARSET &unicharset, const char *truth_str,
                                const TBOX &word_box) {
  truth_boxes_.InsertBox(0, word_box);
  has_truth_char_boxes_ = false;
  std::vector<UNICHAR_ID> encoding;
  std::vector<char> lengths;
  unicharset.encode_string(truth_str, false, &encoding, &lengths, nullptr);
  size_t total_length = strlen(truth_str);
  size_t offset = 0;
  for (size_t i = 0; i < encoding.size() && i < lengths.size(); ++i) {
    size_t length = std::min(static_cast<size_t>(lengths[i]), total_length - offset);
    std::string text(truth_str + offset, length);
    if (encoding[i] != INVALID_UNICHAR_ID) {
      text = unicharset.get_normed_unichar(encoding[i]);
    }
    truth_chars_.push_back(text);
    offset += length;
  }
}

void BlamerBundle::SetSymbolTruth(const UNICHARSET &unicharset, const char *char_str,
                                  const TBOX &char_box) {
  std::string symbol_str(char_str);
  UNICHAR_ID id = unicharset.unichar_to_id(char_str);
  if (id != INVALID_UNICHAR_ID) {
    const std::string &normed = unicharset.get_normed_unichar(id);
    if (!normed.empty()) {
      symbol_str = normed;
    }
  }
  unsigned length = truth_boxes_.length();
  truth_chars_.push_back(symbol_str);
  truth_boxes_.InsertBox(length, char_box);
  if (length == 0) {
    has_truth_char_boxes_ = true;
  } else if (truth_boxes_.BlobBox(length - 1) == char_box) {
    // The word box repeated for every character is whole-word truth.
    has_truth_char_boxes_ = false;
  }
}

void BlamerBundle::SetRejectedTruth() {
  reason_ = BLAME_NO_TRUTH;
  has_truth_char_boxes_ = false;
}

std::string BlamerBundle::TruthText() const {
  std::string truth_str;
  for (const std::string &text : truth_chars_) {
    truth_str += text;
  }
  return truth_str;
}

bool BlamerBundle::ChoiceIsCorrect(const WERD_CHOICE *word_choice) const {
  if (word_choice == nullptr) {
    return false;
  }
  const UNICHARSET *uni_set = word_choice->unicharset();
  std::string normed_choice_str;
  for (unsigned i = 0; i < word_choice->length(); ++i) {
    UNICHAR_ID id = word_choice->unichar_id(i);
    // An invalid id spells its placeholder text, which no truth equals.
    normed_choice_str +=
        id == INVALID_UNICHAR_ID ? uni_set->id_to_unichar(id) : uni_set->get_normed_unichar(id);
  }
  return normed_choice_str == TruthText();
}

void BlamerBundle::FillDebugString(const std::string &msg, const WERD_CHOICE *choice,
                                   std::string &debug) const {
  debug += "Truth ";
  debug += TruthText();
  if (!has_truth_char_boxes_) {
    debug += " (no char boxes)";
  }
  if (choice != nullptr) {
    debug += " Choice ";
    std::string choice_str;
    choice->string_and_lengths(&choice_str, nullptr);
    debug += choice_str;
  }
  if (!msg.empty()) {
    debug += "\n";
    debug += msg;
  }
  debug += "\n";
}

void BlamerBundle::SetBlame(IncorrectResultReason irr, const std::string &msg,
                            const WERD_CHOICE *choice, bool debug) {
  reason_ = irr;
  debug_text_ = IncorrectReason();
  debug_text_ += " to blame: ";
  FillDebugString(msg, choice, debug_text_);
  if (debug) {
    tprintf("SetBlame(): %s", debug_text_.c_str());
  }
}

void BlamerBundle::SetupNormTruthWord(const DENORM &denorm) {
  norm_tolerance_ = static_cast<int32_t>(5 * denorm.x_scale());
  TPOINT topleft;
  TPOINT botright;
  TPOINT norm_topleft;
  TPOINT norm_botright;
  for (unsigned b = 0; b < truth_boxes_.length(); ++b) {
    const TBOX &box = truth_boxes_.BlobBox(b);
    topleft.x = box.left();
    topleft.y = box.top();
    botright.x = box.right();
    botright.y = box.bottom();
    denorm.NormTransform(nullptr, topleft, &norm_topleft);
    denorm.NormTransform(nullptr, botright, &norm_botright);
    TBOX norm_box(norm_topleft.x, norm_botright.y, norm_botright.x, norm_topleft.y);
    norm_truth_word_.InsertBox(b, norm_box);
  }
}

void BlamerBundle::SplitBundle(int word1_right, int word2_left, bool debug, BlamerBundle *bundle1,
                               BlamerBundle *bundle2) const {
  std::string debug_str;
  unsigned begin2_truth_index = 0;
  if (reason_ == BLAME_NO_TRUTH) {
    bundle1->reason_ = BLAME_NO_TRUTH;
    bundle2->reason_ = BLAME_NO_TRUTH;
    return;
  }
  if (has_truth_char_boxes_) {
    debug_str += "Looking for truth split at";
    debug_str += " end1_x " + std::to_string(word1_right);
    debug_str += " begin2_x " + std::to_string(word2_left);
    debug_str += "\nnorm_truth_word boxes:\n";
    if (norm_truth_word_.length() > 1) {
      norm_truth_word_.BlobBox(0).print_to_str(debug_str);
      for (unsigned b = 1; b < norm_truth_word_.length(); ++b) {
        norm_truth_word_.BlobBox(b).print_to_str(debug_str);
        if (std::abs(word1_right - norm_truth_word_.BlobBox(b - 1).right()) < norm_tolerance_ &&
            std::abs(word2_left - norm_truth_word_.BlobBox(b).left()) < norm_tolerance_) {
          begin2_truth_index = b;
          debug_str += "Split found";
          break;
        }
      }
      debug_str += "\n";
    }
  }
  if (begin2_truth_index > 0) {
    bundle1->has_truth_char_boxes_ = true;
    bundle1->norm_tolerance_ = norm_tolerance_;
    bundle2->has_truth_char_boxes_ = true;
    bundle2->norm_tolerance_ = norm_tolerance_;
    for (unsigned b = 0; b < norm_truth_word_.length(); ++b) {
      BlamerBundle *curr_bb = b < begin2_truth_index ? bundle1 : bundle2;
      curr_bb->norm_truth_word_.InsertBox(curr_bb->norm_truth_word_.length(),
                                          norm_truth_word_.BlobBox(b));
      // The stored truth may hold fewer boxes or texts than the normalised
      // word only through a caller's misuse; never read past them.
      if (b < truth_boxes_.length()) {
        curr_bb->truth_boxes_.InsertBox(curr_bb->truth_boxes_.length(), truth_boxes_.BlobBox(b));
      }
      if (b < truth_chars_.size()) {
        curr_bb->truth_chars_.push_back(truth_chars_[b]);
      }
    }
  } else {
    debug_str += "Truth split not found";
    debug_str += has_truth_char_boxes_ ? "\n" : " (no truth char boxes)\n";
    bundle1->SetBlame(BLAME_NO_TRUTH_SPLIT, debug_str, nullptr, debug);
    bundle2->SetBlame(BLAME_NO_TRUTH_SPLIT, debug_str, nullptr, debug);
  }
}

void BlamerBundle::JoinBlames(const BlamerBundle &bundle1, const BlamerBundle &bundle2,
                              bool debug) {
  std::string debug_str;
  IncorrectResultReason irr = reason_;
  auto blamed = [](const BlamerBundle &bundle) {
    return bundle.reason_ != BLAME_CORRECT && bundle.reason_ != BLAME_NO_TRUTH &&
           bundle.reason_ != BLAME_NO_TRUTH_SPLIT;
  };
  if (blamed(bundle1)) {
    debug_str += "Blame from part 1: ";
    debug_str += bundle1.debug_text_;
    irr = bundle1.reason_;
  }
  if (blamed(bundle2)) {
    debug_str += "Blame from part 2: ";
    debug_str += bundle2.debug_text_;
    if (irr == BLAME_CORRECT) {
      irr = bundle2.reason_;
    } else if (irr != bundle2.reason_) {
      irr = BLAME_UNKNOWN;
    }
  }
  reason_ = irr;
  if (irr != BLAME_CORRECT && irr != BLAME_NO_TRUTH) {
    SetBlame(irr, debug_str, nullptr, debug);
  }
}

} // namespace zorvangel
