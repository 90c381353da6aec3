/*
 * Compares the recognition of a word with its known truth and records which stage went wrong, with
 * a text saying why. Truth goes in through SetWordTruth or SetSymbolTruth, and SetupNormTruthWord
 * maps its boxes to normalised coordinates, where later rules compare them with blob edges within
 * norm_tolerance_. The rules share reason_ and debug_text_, written through SetBlame, and several
 * act only while reason_ is still BLAME_CORRECT. SplitBundle and JoinBlames carry truth and blame
 * across the division of a word, and LastChanceBlame settles the reason after recognition.
 */
#include "blamer.h"

#include <cstdlib>
#include <cstring>

#include "blobs.h"
#include "choices.h"
#include "normalis.h"
#include "pageres.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

// Indexed by the value of IncorrectResultReason, so the order must follow that enum. A new reason
// needs a name here as well: a missing entry at the end would be a null pointer.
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

// The truth goes first, because TakeResultsFrom then replaces the reason_ that TakeTruthFrom has
// set. The debug and misadaption texts are not copied.
BlamerBundle::BlamerBundle(const BlamerBundle &other) : BlamerBundle() {
  TakeTruthFrom(other);
  TakeResultsFrom(other);
}

// Clears what recognition found and keeps the truth text and boxes, so the word can be recognised
// again. A bundle that lacks truth keeps its reason, since resetting it would make the word look
// correct.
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

// Takes the truth without the other bundle's findings: a reason is carried over only if it says
// that truth is lacking. The normalised boxes are not taken, so SetupNormTruthWord has to run
// before the rules that compare boxes.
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
  // The lattice is copied byte by byte, so each bundle owns its own buffer. A null or empty
  // lattice clears this one, so an old lattice does not survive beside new results.
  if (other.lattice_bytes_ != nullptr && other.lattice_length_ > 0) {
    lattice_length_ = other.lattice_length_;
    lattice_bytes_ = std::make_unique<char[]>(lattice_length_);
    memcpy(lattice_bytes_.get(), other.lattice_bytes_.get(), lattice_length_);
  } else {
    lattice_bytes_.reset();
    lattice_length_ = 0;
  }
}

// Stores one box for the whole word and one text per encoded unit, so truth_boxes_ and
// truth_chars_ usually differ in length here. Texts are appended, so the bundle should hold no
// truth yet.
void BlamerBundle::SetWordTruth(const UNICHARSET &unicharset, const char *truth_str,
                                const TBOX &word_box) {
  truth_boxes_.InsertBox(0, word_box);
  has_truth_char_boxes_ = false;
  std::vector<UNICHAR_ID> encoding;
  std::vector<char> lengths;
  // The lengths say how many bytes of truth_str each id covers, and offset follows them through
  // the string. A unit without a valid id keeps its raw bytes, while the others take their
  // normalised form, which is also what ChoiceIsCorrect compares.
  unicharset.encode_string(truth_str, false, &encoding, &lengths, nullptr);
  size_t total_length = strlen(truth_str);
  size_t offset = 0;
  for (size_t i = 0; i < encoding.size() && i < lengths.size(); ++i) {
    // Limited to the bytes that are left, so a wrong length cannot carry the copy past the end of
    // truth_str.
    size_t length = std::min(static_cast<size_t>(lengths[i]), total_length - offset);
    std::string text(truth_str + offset, length);
    if (encoding[i] != INVALID_UNICHAR_ID) {
      text = unicharset.get_normed_unichar(encoding[i]);
    }
    truth_chars_.push_back(text);
    offset += length;
  }
}

// Called once per character, in reading order. The first call assumes that there are character
// boxes, and a box equal to the one before withdraws this. For boxes A, A, B the flag goes true,
// false, false: a later different box does not restore it.
void BlamerBundle::SetSymbolTruth(const UNICHARSET &unicharset, const char *char_str,
                                  const TBOX &char_box) {
  std::string symbol_str(char_str);
  UNICHAR_ID id = unicharset.unichar_to_id(char_str);
  if (id != INVALID_UNICHAR_ID) {
    const std::string &normed = unicharset.get_normed_unichar(id);
    // An empty normalised form is not used, because the character would then vanish from the truth
    // text.
    if (!normed.empty()) {
      symbol_str = normed;
    }
  }
  // Taken before the insertion, so it is the index of the new box and length - 1 is the previous
  // one.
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

// Compares the joined normalised texts and not the characters one by one, so a different division
// of the same text is still correct: "f" and "i" match a truth stored as the single text "fi". A
// null choice counts as incorrect.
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

// Appends to debug and leaves what is already there, so callers can put their own heading first.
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

// Replaces the reason and the whole debug text, so earlier findings are lost unless the caller has
// put them into msg. As debug_text_ is rewritten before msg is read, msg must not refer to this
// bundle's debug_text_.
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

// Builds the truth boxes in the normalised space where the blobs are measured. Expects
// norm_truth_word_ to be empty, as ResetResults leaves it.
void BlamerBundle::SetupNormTruthWord(const DENORM &denorm) {
  // The tolerance is five source pixels after scaling, cut to a whole number: a scale of 0.5 gives
  // 2, and a scale below 0.2 gives 0.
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
    // The box constructor takes left, bottom, right, top, so the values come from the two corners
    // in turn.
    TBOX norm_box(norm_topleft.x, norm_botright.y, norm_botright.x, norm_topleft.y);
    norm_truth_word_.InsertBox(b, norm_box);
  }
}

// Divides the truth between the two parts of a word that was cut between word1_right and
// word2_left. Both are compared with normalised boxes, so they must be normalised x positions.
// When no place for the cut is found, both parts are marked BLAME_NO_TRUTH_SPLIT and receive no
// truth.
void BlamerBundle::SplitBundle(int word1_right, int word2_left, bool debug, BlamerBundle *bundle1,
                               BlamerBundle *bundle2) const {
  std::string debug_str;
  // Zero stands for not found. It cannot be a real split, because the first part would then have
  // no character.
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
        // The right edge of one character and the left edge of the next must both be near the cut.
        // With tolerance 10, edges at 40 and 52 match a cut from 43 to 50, as the distances are 3
        // and 2. The comparison is strict, so a tolerance of 0 finds no split.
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
      // The index counts from the start of the whole word: characters before it go to the first
      // part, and the split character itself begins the second.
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
    // JoinBlames passes over this reason, so a truth that could not be divided does not become a
    // blame on the joined word.
    bundle1->SetBlame(BLAME_NO_TRUTH_SPLIT, debug_str, nullptr, debug);
    bundle2->SetBlame(BLAME_NO_TRUTH_SPLIT, debug_str, nullptr, debug);
  }
}

// Merges the findings of two parts into this bundle. If one part blames the chopper and the other
// agrees or has no blame, the chopper is blamed, provided this bundle had no reason of its own. If
// the parts blame different stages, the result is BLAME_UNKNOWN.
void BlamerBundle::JoinBlames(const BlamerBundle &bundle1, const BlamerBundle &bundle2,
                              bool debug) {
  std::string debug_str;
  IncorrectResultReason irr = reason_;
  // Correct results and both kinds of lacking truth say nothing about a faulty stage, so they are
  // left out of the merge.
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
    // At this point irr holds the blame of part 1, or else this bundle's earlier reason. An
    // earlier reason that differs from part 2 therefore also leads to BLAME_UNKNOWN.
    if (irr == BLAME_CORRECT) {
      irr = bundle2.reason_;
    } else if (irr != bundle2.reason_) {
      irr = BLAME_UNKNOWN;
    }
  }
  reason_ = irr;
  // SetBlame is skipped for these two reasons, because its text would say that they are to blame.
  if (irr != BLAME_CORRECT && irr != BLAME_NO_TRUTH) {
    SetBlame(irr, debug_str, nullptr, debug);
  }
}

// The blame rules of the legacy word route. Each does nothing when its
// preconditions fail; none changes the word's text.

void BlamerBundle::BlameClassifier(const UNICHARSET &unicharset, const TBOX &blob_box,
                                   const BLOB_CHOICE_LIST &choices, bool debug) {
  if (!has_truth_char_boxes_ || reason_ != BLAME_CORRECT) {
    return;
  }
  // A single blob has no neighbours to compare with: both of its edges
  // must match a truth box closely.
  for (unsigned b = 0; b < norm_truth_word_.length() && b < truth_chars_.size(); ++b) {
    const TBOX &truth_box = norm_truth_word_.BlobBox(b);
    // Half the tolerance is used here, in whole numbers: 5 allows 2.
    if (!blob_box.x_almost_equal(truth_box, norm_tolerance_ / 2)) {
      continue;
    }
    const char *truth_str = truth_chars_[b].c_str();
    bool found = false;
    bool incorrect_adapted = false;
    UNICHAR_ID incorrect_adapted_id = INVALID_UNICHAR_ID;
    // The list is only read; the iterator wants a mutable one.
    BLOB_CHOICE_IT choices_it(const_cast<BLOB_CHOICE_LIST *>(&choices));
    for (choices_it.mark_cycle_pt(); !choices_it.cycled_list(); choices_it.forward()) {
      const BLOB_CHOICE *choice = choices_it.data();
      UNICHAR_ID id = choice->unichar_id();
      // The id is checked before its normalised form is looked up, and a space is accepted without
      // asking the set.
      bool same = (id == UNICHARSET::UNICHAR_SPACE || unicharset.contains_unichar_id(id)) &&
                  strcmp(truth_str, unicharset.get_normed_unichar(id).c_str()) == 0;
      if (same) {
        found = true;
        break;
      }
      // Reached only for wrong choices that come before the right one, since a match ends the
      // loop. The last such id is kept for the message, which counts on the list being ordered
      // best first.
      if (choice->classifier() == CLASSIFIER_ADAPTED) {
        incorrect_adapted = true;
        incorrect_adapted_id = id;
      }
    }
    if (!found) {
      std::string msg = "unichar ";
      msg += truth_str;
      msg += " not found in classification list";
      SetBlame(BLAME_CLASSIFIER, msg, nullptr, debug);
    } else if (incorrect_adapted) {
      std::string msg = "better rating for adapted ";
      msg += unicharset.id_to_unichar(incorrect_adapted_id);
      msg += " than for correct ";
      msg += truth_str;
      SetBlame(BLAME_ADAPTATION, msg, nullptr, debug);
    }
    // The first truth box that fits decides, and later boxes are not tried.
    break;
  }
}

// Finds which run of blobs makes up each truth character and stores its first blob as the column
// and its last as the row. With tolerance 3, truth edges at 20 and 45 and blob edges at 10, 21 and
// 44 give column 0, row 1 and column 2, row 2. If the blobs cannot be matched completely,
// BLAME_UNKNOWN is set and both lists end up empty.
void BlamerBundle::SetupCorrectSegmentation(const TWERD *word, bool debug) {
  // Comes before the early returns, so it also runs for bundles without usable truth.
  BeginHypothesisList();
  if (reason_ != BLAME_CORRECT || !has_truth_char_boxes_) {
    return;
  }
  if (word == nullptr || word->blobs.empty()) {
    return;
  }
  std::string debug_str = "Blamer computing correct_segmentation_cols\n";
  int curr_box_col = 0;
  int next_box_col = 0;
  unsigned num_blobs = word->NumBlobs();
  unsigned truth_index = 0;
  int next_box_x = word->blobs[0]->bounding_box().right();
  unsigned b;
  for (b = 0; b < num_blobs && truth_index < norm_truth_word_.length(); ++b) {
    ++next_box_col;
    int curr_box_x = next_box_x;
    if (b + 1 < num_blobs) {
      next_box_x = word->blobs[b + 1]->bounding_box().right();
    }
    int16_t truth_x = norm_truth_word_.BlobBox(truth_index).right();
    debug_str += "Box x coord vs. truth: " + std::to_string(curr_box_x) + " " +
                 std::to_string(truth_x) + "\n";
    // Leaving early keeps b below num_blobs, which the test after the loop takes as failure.
    if (curr_box_x > truth_x + norm_tolerance_) {
      break; // this blob overshoots the truth character
    }
    // A character ends at the last blob within tolerance, not the first. With truth at 20,
    // tolerance 3 and blob edges at 19 and 21, the blob at 19 waits because 21 is still within 23,
    // and the blob at 21 closes the character.
    if (curr_box_x >= truth_x - norm_tolerance_ &&
        (b + 1 >= num_blobs || next_box_x > truth_x + norm_tolerance_)) {
      correct_segmentation_cols_.push_back(curr_box_col);
      correct_segmentation_rows_.push_back(next_box_col - 1);
      ++truth_index;
      debug_str +=
          "col=" + std::to_string(curr_box_col) + " row=" + std::to_string(next_box_col - 1) + "\n";
      curr_box_col = next_box_col;
    }
  }
  // Both sides must be used up: blobs left after the last truth character are as much a failure as
  // truth characters without blobs.
  if (b < num_blobs || correct_segmentation_cols_.size() != norm_truth_word_.length()) {
    debug_str +=
        "Blamer failed to find correct segmentation (tolerance=" + std::to_string(norm_tolerance_);
    if (b >= num_blobs) {
      debug_str += " blob == nullptr";
    }
    debug_str += ")\n";
    debug_str += " path length " + std::to_string(correct_segmentation_cols_.size()) +
                 " vs. truth " + std::to_string(norm_truth_word_.length()) + "\n";
    SetBlame(BLAME_UNKNOWN, debug_str, nullptr, debug);
    // A partial path would look like a correct one to a reader of the lists, so both are emptied
    // together.
    correct_segmentation_cols_.clear();
    correct_segmentation_rows_.clear();
  }
}

// Decides between the classifier and the old language model for a wrong best choice. If the choice
// is a valid word made of the classifier's own top characters, the language model had no reason to
// prefer another, so the classifier is blamed. Otherwise the trade-off between the two is blamed.
// The word must have a best choice.
void BlamerBundle::BlameClassifierOrLangModel(const WERD_RES *word, const UNICHARSET &unicharset,
                                              bool valid_permuter, bool debug) {
  if (valid_permuter) {
    // The best choice is of the classifier's top choices when each of its
    // characters is the first whole character of its cell.
    choice_is_dict_and_top_ = true;
    for (unsigned i = 0; i < word->best_choice->length(); ++i) {
      BLOB_CHOICE_IT blob_choice_it(word->GetBlobChoices(i));
      ASSERT_HOST(!blob_choice_it.empty());
      BLOB_CHOICE *first_choice = nullptr;
      for (blob_choice_it.mark_cycle_pt(); !blob_choice_it.cycled_list();
           blob_choice_it.forward()) {
        UNICHAR_ID id = blob_choice_it.data()->unichar_id();
        // Fragments of characters are passed over, because the best choice is made of whole ones.
        // Invalid or unknown ids end the search as well, before the set is asked for their
        // fragment.
        if (id == INVALID_UNICHAR_ID || !unicharset.contains_unichar_id(id) ||
            unicharset.get_fragment(id) == nullptr) {
          first_choice = blob_choice_it.data();
          break;
        }
      }
      ASSERT_HOST(first_choice != nullptr);
      // One character that is not the top of its cell is enough to settle the question. The flag
      // stays in the bundle, and FinishSegSearch reads it later.
      if (first_choice->unichar_id() != word->best_choice->unichar_id(i)) {
        choice_is_dict_and_top_ = false;
        break;
      }
    }
  }
  std::string debug_str;
  if (choice_is_dict_and_top_) {
    debug_str = "Best choice is: incorrect, top choice, dictionary word";
    debug_str += " with permuter ";
    debug_str += word->best_choice->permuter_name();
    SetBlame(BLAME_CLASSIFIER, debug_str, word->best_choice, debug);
  } else {
    debug_str = "Classifier/Old LM tradeoff is to blame";
    SetBlame(BLAME_CLASSIFIER_OLD_LM_TRADEOFF, debug_str, word->best_choice, debug);
  }
}

// Checks that the fully chopped word has a cut at the right edge of each truth character. It does
// not ask for BLAME_CORRECT first, so a finding here replaces an earlier reason.
void BlamerBundle::SetChopperBlame(const WERD_RES *word, bool debug) {
  if (LacksTruth() || !has_truth_char_boxes_ || word->chopped_word == nullptr ||
      word->chopped_word->blobs.empty()) {
    return;
  }
  bool missing_chop = false;
  unsigned num_blobs = word->chopped_word->blobs.size();
  unsigned box_index = 0;
  int blob_index = 0;
  int16_t truth_x = -1;
  while (box_index < norm_truth_word_.length() && static_cast<unsigned>(blob_index) < num_blobs) {
    truth_x = norm_truth_word_.BlobBox(box_index).right();
    TBLOB *curr_blob = word->chopped_word->blobs[blob_index];
    // With tolerance 3 and truth edges at 20 and 45, a blob ending at 10 is an extra cut and is
    // skipped, while one ending at 46 runs past 23 and shows that the cut at 20 is missing.
    if (curr_blob->bounding_box().right() < truth_x - norm_tolerance_) {
      ++blob_index;
      continue; // an extra chop inside the character
    }
    if (curr_blob->bounding_box().right() > truth_x + norm_tolerance_) {
      missing_chop = true;
      break;
    }
    ++blob_index;
    ++box_index;
  }
  // Blobs left after the last truth character are not a chopper fault. Truth characters left
  // without blobs are, and they go on to the message below.
  if (!missing_chop && box_index >= norm_truth_word_.length()) {
    return;
  }
  std::string debug_str;
  if (missing_chop) {
    debug_str += "Detected missing chop (tolerance=" + std::to_string(norm_tolerance_);
    debug_str += ") at Bounding Box=";
    word->chopped_word->blobs[blob_index]->bounding_box().print_to_str(debug_str);
    debug_str += "\nNo chop for truth at x=" + std::to_string(truth_x);
  } else {
    debug_str += "Missing chops for last " + std::to_string(norm_truth_word_.length() - box_index);
    debug_str += " truth box(es)";
  }
  debug_str += "\nMaximally chopped word boxes:\n";
  for (TBLOB *blob : word->chopped_word->blobs) {
    blob->bounding_box().print_to_str(debug_str);
    debug_str += "\n";
  }
  debug_str += "Truth  bounding  boxes:\n";
  for (unsigned b = 0; b < norm_truth_word_.length(); ++b) {
    norm_truth_word_.BlobBox(b).print_to_str(debug_str);
    debug_str += "\n";
  }
  SetBlame(BLAME_CHOPPER, debug_str, word->best_choice, debug);
}

// A guided search makes sense only while no stage is blamed yet, the result is wrong and character
// boxes are there to guide it. A null choice counts as wrong.
bool BlamerBundle::GuidedSegsearchNeeded(const WERD_CHOICE *best_choice) const {
  return reason_ == BLAME_CORRECT && !guided_search_running_ && has_truth_char_boxes_ &&
         !ChoiceIsCorrect(best_choice);
}

// Turns the outcome of a guided search into a blame. Lower ratings are better: a best choice at 30
// against a correct path at 25 means the normal search missed the better path, so the search
// heuristic is blamed. A best choice at 20 against 25 blames the trade-off between classifier and
// language model.
void BlamerBundle::FinishSegSearch(const WERD_CHOICE *best_choice, bool debug,
                                   std::string &debug_str) {
  if (!guided_search_running_) {
    return;
  }
  // Cleared before any return, so a second call does nothing until another guided search starts.
  guided_search_running_ = false;
  // best_choice is never null once a search ran; a missing one has no
  // rating to compare.
  if (choice_is_dict_and_top_ && best_choice != nullptr) {
    debug_str = "Best choice is: incorrect, top choice, dictionary word";
    debug_str += " with permuter ";
    debug_str += best_choice->permuter_name();
    SetBlame(BLAME_CLASSIFIER, debug_str, best_choice, debug);
    return;
  }
  float best_rating = best_choice != nullptr ? best_choice->rating() : WERD_CHOICE::kBadRating;
  if (best_rating > best_correct_segmentation_rating_) {
    debug_str += "Correct segmentation state was not explored";
    SetBlame(BLAME_SEGSEARCH_PAIN_POINT, debug_str, best_choice, debug);
  } else {
    // The starting value was never improved, so no correct path survived to get a rating. The
    // message then speaks of pruning and gives no numbers.
    if (best_correct_segmentation_rating_ >= WERD_CHOICE::kBadRating) {
      debug_str += "Correct segmentation paths were pruned by LM\n";
    } else {
      char buffer[128];
      snprintf(buffer, sizeof(buffer), "Best correct segmentation rating %f",
               best_correct_segmentation_rating_);
      debug_str += buffer;
      snprintf(buffer, sizeof(buffer), " vs. best choice rating %f", best_rating);
      debug_str += buffer;
    }
    SetBlame(BLAME_CLASSIFIER_LM_TRADEOFF, debug_str, best_choice, debug);
  }
}

// Notes that a wrong word was used for adaptation. The text is kept apart from debug_text_ and
// reason_ is not changed, so the blame itself stays as it was. Each call replaces the previous
// note. best_choice must not be null, since ChoiceIsCorrect lets null through as incorrect and its
// permuter name is read next.
void BlamerBundle::SetMisAdaptionDebug(const WERD_CHOICE *best_choice, bool debug) {
  if (reason_ == BLAME_NO_TRUTH || ChoiceIsCorrect(best_choice)) {
    return;
  }
  misadaption_text_ = "misadapt to word (";
  misadaption_text_ += best_choice->permuter_name();
  misadaption_text_ += "): ";
  FillDebugString("", best_choice, misadaption_text_);
  if (debug) {
    tprintf("%s\n", misadaption_text_.c_str());
  }
}

// Makes the reason agree with the final text of the word. It works on the bundle of the given word
// and creates one, blaming page layout, if there is none. A wrong word that already has a blame
// keeps it.
void BlamerBundle::LastChanceBlame(bool debug, WERD_RES *word) {
  if (word->blamer_bundle == nullptr) {
    word->blamer_bundle = new BlamerBundle();
    word->blamer_bundle->SetBlame(BLAME_PAGE_LAYOUT, "LastChanceBlame", word->best_choice, debug);
  } else if (word->blamer_bundle->incorrect_result_reason() == BLAME_NO_TRUTH) {
    // The reason stays the same here. The call renews the debug text so that it shows the final
    // choice.
    word->blamer_bundle->SetBlame(BLAME_NO_TRUTH, "Rejected truth", word->best_choice, debug);
  } else {
    bool correct = word->blamer_bundle->ChoiceIsCorrect(word->best_choice);
    IncorrectResultReason irr = word->blamer_bundle->incorrect_result_reason();
    if (irr == BLAME_CORRECT && !correct) {
      word->blamer_bundle->SetBlame(BLAME_UNKNOWN, "Choice is incorrect after recognition",
                                    word->best_choice, debug);
    } else if (irr != BLAME_CORRECT && correct) {
      if (debug) {
        tprintf("Corrected %s\n", word->blamer_bundle->debug().c_str());
      }
      // Set directly and not through SetBlame, which would write a text saying that a correct
      // result is to blame.
      word->blamer_bundle->reason_ = BLAME_CORRECT;
      word->blamer_bundle->debug_text_ = "";
    }
  }
}

} // namespace zorvangel
