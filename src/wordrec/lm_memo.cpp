// The dictionary letter test's answers within one word.
#include "lm_memo.h"

namespace zorvangel {

namespace {

// Must be a power of two: slots are taken with size - 1 as a mask, and Grow keeps the property by
// doubling.
constexpr size_t kFirstTableSize = 256;

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

} // namespace

void LetterMemo::Clear() {
  answers_.clear();
  positions_.clear();
  if (!table_.empty()) {
    // The capacity stays: the next word reuses it without allocating.
    table_.assign(kFirstTableSize, -1);
  }
}

// The hash depends on the order of the positions, as Matches does, so the same positions in
// another order are merely a miss. The permuter is shifted to leave bit 0 for word_end: permuter 5
// at a word end gives 11.
uint64_t LetterMemo::Hash(const DawgPositionVector &active, int permuter, UNICHAR_ID id,
                          bool word_end) {
  uint64_t h = Mix(static_cast<uint32_t>(id),
                   (static_cast<uint64_t>(permuter) << 1) | static_cast<uint64_t>(word_end));
  for (const DawgPosition &pos : active) {
    h = Mix(h, static_cast<uint64_t>(pos.dawg_edge));
    h = Mix(h, static_cast<uint64_t>(pos.punc_edge));
    // The casts to uint8_t keep a negative number from spreading its sign bits over the
    // neighbouring fields. Values that fall together this way cost only a comparison, since
    // Matches looks at the full positions.
    h = Mix(h, static_cast<uint64_t>(static_cast<uint8_t>(pos.dawg_number)) |
                   (static_cast<uint64_t>(static_cast<uint8_t>(pos.punc_number)) << 8) |
                   (static_cast<uint64_t>(pos.returned_to_punc) << 16));
  }
  return h * 0xff51afd7ed558ccdULL;
}

bool LetterMemo::Matches(const Answer &answer, const DawgPositionVector &active, int permuter,
                         UNICHAR_ID id, bool word_end) const {
  if (answer.id != id || answer.word_end != word_end || answer.permuter_in != permuter ||
      answer.key_len != active.size()) {
    return false;
  }
  const DawgPosition *key = positions_.data() + answer.key_at;
  for (size_t i = 0; i < active.size(); ++i) {
    if (!(key[i] == active[i])) {
      return false;
    }
  }
  return true;
}

// Rebuilds the table from the stored hashes without comparing keys, because an answer is added
// only after a failed search. Slots change, so one found before the call is no longer valid.
void LetterMemo::Grow() {
  size_t size = table_.empty() ? kFirstTableSize : table_.size() * 2;
  table_.assign(size, -1);
  size_t mask = size - 1;
  for (size_t a = 0; a < answers_.size(); ++a) {
    size_t slot = answers_[a].hash & mask;
    while (table_[slot] >= 0) {
      slot = (slot + 1) & mask;
    }
    table_[slot] = static_cast<int32_t>(a);
  }
}

int LetterMemo::LetterIsOkay(const Dict &dict, DawgArgs *args, const UNICHARSET &set, UNICHAR_ID id,
                             bool word_end) {
  // The two ids the test turns away leave the reached positions untouched;
  // a replaced or talking test is not ours to repeat.
  if (dict.letter_test != &Dict::def_letter_is_okay || dict.dawg_debug_level != 0 ||
      id == INVALID_UNICHAR_ID || id == kClassUnicharId) {
    return dict.LetterIsOkay(args, set, id, word_end);
  }
  // Positions and ids mean something only for one dictionary and one character set, so a change of
  // either drops the answers.
  if (&dict != dict_ || &set != set_) {
    Clear();
    dict_ = &dict;
    set_ = &set;
  }
  const DawgPositionVector &active = *args->active_positions;
  // The permuter must be copied before the test runs, because args->permuter is overwritten with
  // the answer. The key is also stored after the test, so updated_positions must not be the same
  // vector as active_positions.
  const int permuter = args->permuter;
  const uint64_t hash = Hash(active, permuter, id, word_end);
  size_t slot = 0;
  if (!table_.empty()) {
    size_t mask = table_.size() - 1;
    slot = hash & mask;
    for (; table_[slot] >= 0; slot = (slot + 1) & mask) {
      const Answer &answer = answers_[table_[slot]];
      if (answer.hash == hash && Matches(answer, active, permuter, id, word_end)) {
        args->updated_positions->assign(positions_.begin() + answer.out_at,
                                        positions_.begin() + answer.out_at + answer.out_len);
        args->permuter = answer.permuter_out;
        args->word_can_end = answer.word_can_end;
        // A hit returns the stored args->permuter, which relies on the letter test returning the
        // same value it leaves there.
        return answer.permuter_out;
      }
    }
  }
  int result = dict.def_letter_is_okay(args, set, id, word_end);
  const DawgPositionVector &updated = *args->updated_positions;
  // At the limit the fresh result is still returned and earlier answers go on serving; only
  // storing stops.
  if (answers_.size() >= kMaxAnswers ||
      positions_.size() + active.size() + updated.size() > kMaxPositions) {
    return result;
  }
  // At most half full, so that a probe always ends at an empty slot.
  if (table_.empty() || (answers_.size() + 1) * 2 > table_.size()) {
    Grow();
    size_t mask = table_.size() - 1;
    for (slot = hash & mask; table_[slot] >= 0; slot = (slot + 1) & mask) {
    }
  }
  Answer answer;
  answer.hash = hash;
  answer.key_at = static_cast<uint32_t>(positions_.size());
  answer.key_len = static_cast<uint32_t>(active.size());
  positions_.insert(positions_.end(), active.begin(), active.end());
  answer.out_at = static_cast<uint32_t>(positions_.size());
  answer.out_len = static_cast<uint32_t>(updated.size());
  positions_.insert(positions_.end(), updated.begin(), updated.end());
  answer.permuter_in = permuter;
  answer.permuter_out = args->permuter;
  answer.id = id;
  answer.word_end = word_end;
  answer.word_can_end = args->word_can_end;
  table_[slot] = static_cast<int32_t>(answers_.size());
  answers_.push_back(answer);
  return result;
}

} // namespace zorvangel
