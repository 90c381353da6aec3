// The dictionary letter test's answers within one word.
#ifndef ZORVANGEL_WORDREC_LM_MEMO_H_
#define ZORVANGEL_WORDREC_LM_MEMO_H_

#include <cstdint>
#include <vector>

#include "dict.h"

namespace zorvangel {

// Remembers each answer of Dict::def_letter_is_okay, keyed on everything
// the test reads of its arguments: the active positions, the permuter
// carried in, the character and whether it ends the word. Paths that spell
// the same text by other segmentations, and a parent met again in a later
// cell, ask the same question many times within a word.
class LetterMemo {
 public:
  // Forgets every answer: the automata (the document words) may change
  // between words.
  void Clear();
  // The same as dict.LetterIsOkay(args, set, id, word_end), with the same
  // effect on args->permuter, args->word_can_end and
  // *args->updated_positions. Asks the dictionary itself when its letter
  // test is replaced or it prints its steps.
  int LetterIsOkay(const Dict &dict, DawgArgs *args, const UNICHARSET &set, UNICHAR_ID id,
                   bool word_end);

  // The answers held.
  size_t size() const { return answers_.size(); }

 private:
  struct Answer {
    uint64_t hash;
    uint32_t key_at;
    uint32_t key_len;
    uint32_t out_at;
    uint32_t out_len;
    int32_t permuter_in;
    int32_t permuter_out;
    UNICHAR_ID id;
    bool word_end;
    bool word_can_end;
  };
  // Bounds on what one word may hold; past them answers are not kept.
  static constexpr size_t kMaxAnswers = size_t{1} << 16;
  static constexpr size_t kMaxPositions = size_t{1} << 20;

  static uint64_t Hash(const DawgPositionVector &active, int permuter, UNICHAR_ID id,
                       bool word_end);
  bool Matches(const Answer &answer, const DawgPositionVector &active, int permuter, UNICHAR_ID id,
               bool word_end) const;
  void Grow();

  const Dict *dict_ = nullptr;
  const UNICHARSET *set_ = nullptr;
  std::vector<Answer> answers_;
  // The key and answer positions of every answer, one after the other.
  std::vector<DawgPosition> positions_;
  // Open addressing over answers_: an index, or -1 for an empty slot.
  std::vector<int32_t> table_;
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_LM_MEMO_H_
