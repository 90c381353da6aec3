/*
 * Builds a letter graph from word lists and pattern files and packs it into a compact
 * SquishedDawg. Each edge is kept as two records, a forward one in the node it leaves and a
 * backward one in the node it enters. Node 0 is the root, and as a target it means that no letter
 * follows, so the backward records of such final edges gather there. Adding a word follows the
 * stored prefix and then branches off; trie_to_dawg afterwards merges equal endings from node 0
 * backward and writes out the forward records. That reduction changes the trie itself, so words
 * and patterns are added before it, and initialize_patterns has to run before read_pattern_list.
 */
#include "trie.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "choices.h"
#include "errcode.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

namespace {

// Indexed by the policy value, so the order must follow the enum.
const char *const kReversePolicyNames[] = {
    "RRP_DO_NO_REVERSE",
    "RRP_REVERSE_IF_HAS_RTL",
    "RRP_FORCE_REVERSE",
};

// Lines of word lists and pattern files are read through a buffer of this
// size (the line and its terminator).
constexpr int kLineBufferSize = 500;

} // namespace

const char *get_reverse_policy_name(RTLReversePolicy policy) {
  ASSERT_HOST(policy >= RRP_DO_NO_REVERSE && policy <= RRP_FORCE_REVERSE);
  return kReversePolicyNames[policy];
}

// node_index_mask_ is taken from the letter mask that init sets, so init comes first. The node
// made here is the root, number 0.
Trie::Trie(DawgKind kind, const std::string &lang, int permuter, int unicharset_size,
           int debug_level)
    : Dawg(kind, lang, permuter, debug_level) {
  init(unicharset_size);
  node_index_mask_ = ~letter_mask_;
  new_dawg_node();
}

Trie::~Trie() {
  for (TrieNode *node : nodes_) {
    delete node;
  }
}

// nodes_ stores pointers, so references to a node's vectors stay valid when nodes_ itself grows.
// The returned number is the node's index.
NodeRef Trie::new_dawg_node() {
  nodes_.push_back(new TrieNode);
  return static_cast<NodeRef>(nodes_.size()) - 1;
}

// Also drops the free slots and the index of the root's backward records, which would point into
// deleted vectors, and ends with a new empty root.
void Trie::clear() {
  for (TrieNode *node : nodes_) {
    delete node;
  }
  nodes_.clear();
  root_back_free_.clear();
  root_back_slots_.clear();
  root_back_indexed_ = true;
  edge_count_ = 0;
  new_dawg_node();
}

// An EdgeRef packs the node number above the index of the edge in that node's forward vector: with
// 8 letter bits, 0x0203 is node 2, edge 3. Inserting at the root or erasing an edge shifts
// indexes, so a reference holds only until the edges change. Bad references give null.
const EdgeRecord *Trie::deref(EdgeRef edge) const {
  if (edge == NO_EDGE || edge_count_ == 0 || edge < 0) {
    return nullptr;
  }
  auto node = static_cast<uint64_t>(edge & node_index_mask_) >> flag_shift_;
  auto index = static_cast<uint64_t>(edge & letter_mask_);
  if (node >= nodes_.size() || index >= nodes_[node]->forward.size()) {
    return nullptr;
  }
  return &nodes_[node]->forward[index];
}

// 0 means that no letter follows this edge; NO_EDGE means that the reference was bad.
NodeRef Trie::next_node(EdgeRef edge) const {
  const EdgeRecord *rec = deref(edge);
  return rec == nullptr ? NO_EDGE : RecordNextNode(*rec);
}

bool Trie::end_of_word(EdgeRef edge) const {
  const EdgeRecord *rec = deref(edge);
  return rec != nullptr && RecordEndsWord(*rec);
}

UNICHAR_ID Trie::edge_letter(EdgeRef edge) const {
  const EdgeRecord *rec = deref(edge);
  return rec == nullptr ? INVALID_UNICHAR_ID : RecordLetter(*rec);
}

// Finds a record by letter, with two loose arguments: NO_EDGE as next_node fits any node, and
// word_end = false fits records with or without the end flag. The pointer handed back points into
// the vector and is invalid once that vector changes.
bool Trie::edge_char_of(NodeRef node_ref, NodeRef next_node, int direction, bool word_end,
                        UNICHAR_ID unichar_id, EdgeRecord **edge_ptr, int64_t *edge_index) const {
  if (debug_level_ == 3) {
    tprintf("edge_char_of() given node_ref %" PRId64 " next_node %" PRId64
            " direction %d word_end %d unichar_id %d, exploring node:\n",
            node_ref, next_node, direction, word_end, unichar_id);
    if (node_ref != NO_EDGE && node_ref >= 0 && static_cast<size_t>(node_ref) < nodes_.size()) {
      print_node(node_ref, static_cast<int>(nodes_[node_ref]->forward.size()));
    }
  }
  if (node_ref == NO_EDGE || node_ref < 0 || static_cast<size_t>(node_ref) >= nodes_.size()) {
    return false;
  }
  std::vector<EdgeRecord> &vec =
      direction == FORWARD_EDGE ? nodes_[node_ref]->forward : nodes_[node_ref]->backward;
  auto matches = [&](EdgeRecord rec) {
    return RecordLetter(rec) == unichar_id &&
           (next_node == NO_EDGE || next_node == RecordNextNode(rec)) &&
           (!word_end || RecordEndsWord(rec));
  };
  // The index needs an exact node and a real letter. Dead records carry the letter
  // unicharset_size_, so they are not looked up this way.
  if (node_ref == 0 && direction == BACKWARD_EDGE && root_back_indexed_ && next_node != NO_EDGE &&
      unichar_id >= 0 && unichar_id < unicharset_size_) {
    // The only live record of that letter and node, if any; a slot that no
    // longer holds it sends the search on to the scan.
    auto found = root_back_slots_.find(root_back_key(unichar_id, next_node));
    // While the index is in use it covers each live backward record of the root, so a missing key
    // settles the question without a scan.
    if (found == root_back_slots_.end()) {
      return false;
    }
    int64_t k = found->second;
    if (k < static_cast<int64_t>(vec.size()) && RecordLetter(vec[k]) == unichar_id &&
        RecordNextNode(vec[k]) == next_node) {
      // The right record lacks the requested end flag, and there is no second live one with the
      // same letter and node.
      if (!matches(vec[k])) {
        return false;
      }
      *edge_ptr = &vec[k];
      *edge_index = k;
      return true;
    }
  }
  // A binary search works here because add_edge_linkage keeps the root's forward edges sorted by
  // letter, next node and word end.
  if (node_ref == 0 && direction == FORWARD_EDGE) {
    int64_t start = 0;
    int64_t end = static_cast<int64_t>(vec.size()) - 1;
    while (start <= end) {
      int64_t k = (start + end) >> 1;
      EdgeRecord rec = vec[k];
      if (matches(rec)) {
        *edge_ptr = &vec[k];
        *edge_index = k;
        return true;
      }
      // Compare (letter, next node, word end) of the request with the
      // record's, in that order.
      int64_t request[3] = {unichar_id, next_node, word_end ? 1 : 0};
      int64_t have[3] = {RecordLetter(rec), RecordNextNode(rec), RecordEndsWord(rec) ? 1 : 0};
      int cmp = 0;
      for (int f = 0; f < 3 && cmp == 0; ++f) {
        cmp = request[f] > have[f] ? 1 : request[f] < have[f] ? -1 : 0;
      }
      if (cmp > 0) {
        start = k + 1;
      } else {
        end = k - 1;
      }
    }
    return false;
  }
  // Other vectors are in order of insertion and have to be scanned.
  for (size_t k = 0; k < vec.size(); ++k) {
    if (matches(vec[k])) {
      *edge_ptr = &vec[k];
      *edge_index = static_cast<int64_t>(k);
      return true;
    }
  }
  return false;
}

EdgeRef Trie::edge_char_of(NodeRef node, UNICHAR_ID unichar_id, bool word_end) const {
  EdgeRecord *rec;
  int64_t index;
  if (!edge_char_of(node, NO_EDGE, FORWARD_EDGE, word_end, unichar_id, &rec, &index)) {
    return NO_EDGE;
  }
  return make_edge_ref(node, index);
}

// Appends to vec without clearing it, so a caller can gather the children of several nodes.
void Trie::unichar_ids_of(NodeRef node, NodeChildVector *vec, bool word_end) const {
  if (node < 0 || static_cast<size_t>(node) >= nodes_.size()) {
    return;
  }
  const std::vector<EdgeRecord> &forward = nodes_[node]->forward;
  for (size_t k = 0; k < forward.size(); ++k) {
    if (!word_end || RecordEndsWord(forward[k])) {
      vec->emplace_back(RecordLetter(forward[k]), make_edge_ref(node, static_cast<int64_t>(k)));
    }
  }
}

// Writes one of the two records of an edge. Callers add the other with the nodes swapped and the
// opposite direction; the search for backward records and the reduction rely on both being there.
bool Trie::add_edge_linkage(NodeRef node1, NodeRef node2, bool marker, int direction, bool word_end,
                            UNICHAR_ID unichar_id) {
  int flags = (marker ? kMarkerBit : 0) | (direction == BACKWARD_EDGE ? kBackwardBit : 0) |
              (word_end ? kWordEndBit : 0);
  EdgeRecord rec = MakeRecord(unichar_id, flags, node2);
  TrieNode *node = nodes_[node1];
  if (node1 == 0 && direction == FORWARD_EDGE) {
    auto key = [this](EdgeRecord r) {
      return std::make_tuple(static_cast<int64_t>(RecordLetter(r)), RecordNextNode(r),
                             RecordEndsWord(r));
    };
    // Finds the first record that is not smaller than the new one. Inserting there keeps the order
    // that the binary search in edge_char_of needs.
    auto at = std::find_if(node->forward.begin(), node->forward.end(),
                           [&](EdgeRecord r) { return !(key(rec) > key(r)); });
    node->forward.insert(at, rec);
  } else if (node1 == 0 && direction == BACKWARD_EDGE && !root_back_free_.empty()) {
    // Reuses a slot freed by remove_edge_linkage, so that the root's backward vector does not grow
    // with each replaced word ending.
    int64_t slot = root_back_free_.back();
    root_back_free_.pop_back();
    node->backward[slot] = rec;
    index_root_back(rec, slot);
  } else if (direction == FORWARD_EDGE) {
    node->forward.push_back(rec);
  } else {
    node->backward.push_back(rec);
    if (node1 == 0) {
      index_root_back(rec, static_cast<int64_t>(node->backward.size()) - 1);
    }
  }
  if (debug_level_ > 1) {
    tprintf("new edge in nodes_[%" PRId64 "]: ", node1);
    print_record(rec);
    tprintf("\n");
  }
  // Counts records, so a complete edge adds 2.
  ++edge_count_;
  return true;
}

// Removes one of an edge's two records; the record must exist. For the other one the caller makes
// a second call.
void Trie::remove_edge_linkage(NodeRef node1, NodeRef node2, int direction, bool word_end,
                               UNICHAR_ID unichar_id) {
  EdgeRecord *edge_ptr = nullptr;
  int64_t edge_index = 0;
  ASSERT_HOST(edge_char_of(node1, node2, direction, word_end, unichar_id, &edge_ptr, &edge_index));
  if (debug_level_ > 1) {
    tprintf("removed edge in nodes_[%" PRId64 "]: ", node1);
    print_record(*edge_ptr);
    tprintf("\n");
  }
  if (direction == FORWARD_EDGE) {
    nodes_[node1]->forward.erase(nodes_[node1]->forward.begin() + edge_index);
  } else if (node1 == 0) {
    if (root_back_indexed_) {
      // The key is read from the record, so this has to happen before the letter is overwritten
      // below.
      root_back_slots_.erase(root_back_key(RecordLetter(*edge_ptr), RecordNextNode(*edge_ptr)));
    }
    // The letter one past the last valid id marks the record dead. Erasing it would shift the
    // later records and make the slot numbers in the index and the free list wrong.
    SetRecordLetter(edge_ptr, unicharset_size_);
    root_back_free_.push_back(edge_index);
  } else {
    nodes_[node1]->backward.erase(nodes_[node1]->backward.begin() + edge_index);
  }
  --edge_count_;
}

// If the key is already taken, one slot per key is not enough, so the whole index is dropped and
// searches go back to scanning.
void Trie::index_root_back(EdgeRecord rec, int64_t slot) {
  if (!root_back_indexed_ || is_dead(rec)) {
    return;
  }
  if (!root_back_slots_.emplace(root_back_key(RecordLetter(rec), RecordNextNode(rec)), slot)
           .second) {
    drop_root_back_index();
  }
}

// Makes an existing edge end a word too, in both of its records.
void Trie::add_word_ending(EdgeRecord *edge_ptr, NodeRef the_next_node, bool marker,
                           UNICHAR_ID unichar_id) {
  EdgeRecord *back_edge_ptr = nullptr;
  int64_t back_edge_index = 0;
  // A node made by add_word_to_dawg is entered by a single edge, so the letter is enough to find
  // its backward record.
  ASSERT_HOST(edge_char_of(the_next_node, NO_EDGE, BACKWARD_EDGE, false, unichar_id, &back_edge_ptr,
                           &back_edge_index));
  if (marker) {
    SetRecordMarker(back_edge_ptr);
    SetRecordMarker(edge_ptr);
  }
  SetRecordWordEnd(back_edge_ptr);
  SetRecordWordEnd(edge_ptr);
}

// Follows the stored letters as far as they agree and adds nodes from there on. With "car" stored,
// adding "cart" follows c and a, swaps the final r edge for one that leads to a new node and still
// ends a word, then adds t as an edge to node 0. Returns false, with nothing changed, for an empty
// word or an id out of range.
bool Trie::add_word_to_dawg(const WERD_CHOICE &word, const std::vector<bool> *repetitions) {
  if (word.empty()) {
    return false;
  }
  if (repetitions != nullptr) {
    ASSERT_HOST(repetitions->size() == word.length());
  }
  // All ids are tested before the first edge is added, so a refused word leaves no partial path
  // behind.
  for (unsigned i = 0; i < word.length(); ++i) {
    UNICHAR_ID id = word.unichar_id(i);
    if (id < 0 || id >= unicharset_size_) {
      return false;
    }
  }
  if (debug_level_ > 1) {
    word.print("\nAdding word: ");
  }
  NodeRef last = 0;
  bool finding = true;
  bool word_end = false;
  unsigned end = word.length() - 1;
  for (unsigned i = 0; i < end; ++i) {
    UNICHAR_ID letter = word.unichar_id(i);
    bool marker = repetitions != nullptr && (*repetitions)[i];
    if (debug_level_ > 1) {
      tprintf("Adding letter %d\n", letter);
    }
    if (finding) {
      EdgeRecord *edge_ptr = nullptr;
      int64_t edge_index = 0;
      if (edge_char_of(last, NO_EDGE, FORWARD_EDGE, false, letter, &edge_ptr, &edge_index)) {
        if (debug_level_ > 1) {
          tprintf("exploring edge %" PRId64 " in node %" PRId64 "\n", edge_index, last);
        }
        NodeRef next = RecordNextNode(*edge_ptr);
        if (next == 0) {
          // A stored word ends here without extension: its final edge is
          // replaced by one that leads on.
          word_end = true;
          finding = false;
          // Both records of the final edge go. word_end carries its flag to the replacement, or
          // the shorter word would be lost.
          remove_edge_linkage(last, 0, FORWARD_EDGE, true, letter);
          remove_edge_linkage(0, last, BACKWARD_EDGE, true, letter);
        } else {
          if (marker) {
            SetRecordMarker(edge_ptr);
          }
          last = next;
        }
      } else {
        finding = false;
      }
    }
    // Not an else branch: the letter at which the search just failed needs its node in this same
    // pass.
    if (!finding) {
      NodeRef n = new_dawg_node();
      if (debug_level_ > 1) {
        tprintf("adding node %" PRId64 "\n", n);
      }
      add_edge_linkage(last, n, marker, FORWARD_EDGE, word_end, letter);
      add_edge_linkage(n, last, marker, BACKWARD_EDGE, word_end, letter);
      // Only the edge that replaces a final one ends a stored word; the new edges after it do not.
      word_end = false;
      last = n;
    }
  }
  UNICHAR_ID letter = word.unichar_id(end);
  bool marker = repetitions != nullptr && (*repetitions)[end];
  if (debug_level_ > 1) {
    tprintf("Adding letter %d\n", letter);
  }
  EdgeRecord *edge_ptr = nullptr;
  int64_t edge_index = 0;
  // After branching off, last is a new node without forward edges, so the lookup is made only
  // while the path is still a stored one.
  if (finding && edge_char_of(last, NO_EDGE, FORWARD_EDGE, false, letter, &edge_ptr, &edge_index)) {
    add_word_ending(edge_ptr, RecordNextNode(*edge_ptr), marker, letter);
  } else {
    // A last letter that is not stored yet leads to node 0, and its backward record is kept there
    // with those of the other word endings.
    add_edge_linkage(last, 0, marker, FORWARD_EDGE, true, letter);
    add_edge_linkage(0, last, marker, BACKWARD_EDGE, true, letter);
  }
  return true;
}

// Reads the lines with their numbers in the file. Lines that are too long are reported and left
// out but still counted, so later numbers stay right. Empty lines are passed on to the caller.
bool Trie::read_numbered_lines(const char *filename,
                               std::vector<std::pair<int, std::string>> *lines,
                               bool report_progress) {
  FILE *file = fopen(filename, "rb");
  if (file == nullptr) {
    return false;
  }
  int line_number = 0;
  int count = 0;
  std::string line;
  bool too_long = false;
  bool at_end = false;
  while (!at_end) {
    int c = getc(file);
    if (c != EOF && c != '\n') {
      // Bytes beyond 499 are read and dropped until the line ends, so the rest of a long line is
      // not taken for a new one.
      if (line.size() < kLineBufferSize - 1) {
        line.push_back(static_cast<char>(c));
      } else {
        too_long = true;
      }
      continue;
    }
    at_end = c == EOF;
    // A final newline does not make an extra line: "a\n" gives one line, and so does "a".
    if (at_end && line.empty() && !too_long) {
      break;
    }
    ++line_number;
    if (too_long) {
      tprintf("Error: line %d of %s is longer than %d bytes, skipped\n", line_number, filename,
              kLineBufferSize - 1);
    } else {
      // Drops the carriage returns of files with CR LF line ends.
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
      }
      // The text ends at a NUL byte, as a C string does.
      line.resize(strlen(line.c_str()));
      lines->emplace_back(line_number, line);
      ++count;
      if (report_progress && debug_level_ != 0 && count % 10000 == 0) {
        tprintf("Read %d words so far\n", count);
      }
    }
    line.clear();
    too_long = false;
  }
  fclose(file);
  if (report_progress && debug_level_ != 0) {
    tprintf("Read %d words total.\n", count);
  }
  return true;
}

bool Trie::read_word_list(const char *filename, std::vector<std::string> *words) {
  std::vector<std::pair<int, std::string>> lines;
  if (!read_numbered_lines(filename, &lines, true)) {
    return false;
  }
  for (auto &line : lines) {
    words->push_back(std::move(line.second));
  }
  return true;
}

// Skips words that are empty or hold characters outside the set, without a message. Words already
// present are not added again. Returns false at the first word that cannot be found after it was
// added; the words before it stay in the trie.
bool Trie::add_word_list(const std::vector<std::string> &words, const UNICHARSET &unicharset,
                         RTLReversePolicy policy) {
  for (const std::string &text : words) {
    WERD_CHOICE word(text.c_str(), unicharset);
    if (word.empty() || word.contains_unichar_id(INVALID_UNICHAR_ID)) {
      continue;
    }
    if (policy == RRP_FORCE_REVERSE ||
        (policy == RRP_REVERSE_IF_HAS_RTL && word.has_rtl_unichar_id())) {
      word.reverse_and_mirror_unichar_ids();
    }
    if (!word_in_dawg(word)) {
      add_word_to_dawg(word);
      // The result of add_word_to_dawg is not used; this lookup catches a refused word as well.
      if (!word_in_dawg(word)) {
        tprintf("Error: word '%s' not in DAWG after adding it\n", text.c_str());
        return false;
      }
    }
  }
  return true;
}

// Reports unusable lines here, while their line numbers are still known; sorting loses them. Empty
// lines pass without a message and are dropped in add_word_list.
bool Trie::read_and_add_word_list(const char *filename, const UNICHARSET &unicharset,
                                  RTLReversePolicy policy) {
  std::vector<std::pair<int, std::string>> lines;
  if (!read_numbered_lines(filename, &lines, true)) {
    return false;
  }
  std::vector<std::string> words;
  for (auto &line : lines) {
    if (!line.second.empty()) {
      WERD_CHOICE word(line.second.c_str(), unicharset);
      if (word.empty() || word.contains_unichar_id(INVALID_UNICHAR_ID)) {
        tprintf("Error: line %d of %s holds characters outside the character set, skipped\n",
                line.first, filename);
        continue;
      }
    }
    words.push_back(std::move(line.second));
  }
  // Longest first, so a word that begins another one comes after it. "car" after "cart" just sets
  // an end flag, while the other order would replace an edge. The stable sort keeps words of equal
  // length in file order.
  std::stable_sort(words.begin(), words.end(),
                   [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
  return add_word_list(words, unicharset, policy);
}

// Adds the six character classes to the character set as entries of their own, so a pattern can be
// stored like a word. The caller's set grows by those it does not hold yet.
void Trie::initialize_patterns(UNICHARSET *unicharset) {
  const char *const texts[] = {kAlphaPatternUnicode, kDigitPatternUnicode, kAlphanumPatternUnicode,
                               kPuncPatternUnicode,  kLowerPatternUnicode, kUpperPatternUnicode};
  UNICHAR_ID *ids[] = {&alpha_pattern_, &digit_pattern_, &alphanum_pattern_,
                       &punc_pattern_,  &lower_pattern_, &upper_pattern_};
  for (int i = 0; i < 6; ++i) {
    unicharset->unichar_insert(texts[i]);
    *ids[i] = unicharset->unichar_to_id(texts[i]);
  }
  patterns_ready_ = true;
  // If the size is as before, the record layout still fits and nothing needs to be re-encoded.
  int new_size = unicharset->size();
  if (new_size == unicharset_size_) {
    return;
  }
  // The class ids and the dead-record letter (the size) must fit in the
  // letter bits, so the layout follows the enlarged set; records already
  // stored are re-encoded in it.
  int old_size = unicharset_size_;
  // init overwrites the layout fields, and the old values are still needed to take the stored
  // records apart.
  uint64_t old_letter_mask = letter_mask_;
  int old_flag_shift = flag_shift_;
  int old_next_shift = next_node_shift_;
  init(new_size);
  node_index_mask_ = ~letter_mask_;
  auto recode = [&](EdgeRecord rec) {
    auto letter = static_cast<UNICHAR_ID>(rec & old_letter_mask);
    // The three flag bits stand between the letter and the next node.
    int flags = static_cast<int>((rec >> old_flag_shift) & 7);
    auto next = static_cast<NodeRef>(rec >> old_next_shift);
    // The dead mark moves with the size. If the set grew from 100 to 106, letter 100 now names a
    // real entry, and a dead record left at 100 would come back to life.
    return MakeRecord(letter == old_size ? new_size : letter, flags, next);
  };
  for (TrieNode *node : nodes_) {
    for (EdgeRecord &rec : node->forward) {
      rec = recode(rec);
    }
    for (EdgeRecord &rec : node->backward) {
      rec = recode(rec);
    }
  }
}

UNICHAR_ID Trie::character_class_to_pattern(char ch) const {
  switch (ch) {
    case 'c':
      return alpha_pattern_;
    case 'd':
      return digit_pattern_;
    case 'n':
      return alphanum_pattern_;
    case 'p':
      return punc_pattern_;
    case 'a':
      return lower_pattern_;
    case 'A':
      return upper_pattern_;
    default:
      return INVALID_UNICHAR_ID;
  }
}

// Appends each class the character belongs to, the wider ones included: a lower-case letter gives
// alpha, alphanum and lower, a digit gives digit and alphanum.
void Trie::unichar_id_to_patterns(UNICHAR_ID unichar_id, const UNICHARSET &unicharset,
                                  std::vector<UNICHAR_ID> *vec) const {
  if (unichar_id == INVALID_UNICHAR_ID) {
    return;
  }
  bool is_alpha = unicharset.get_isalpha(unichar_id);
  if (is_alpha) {
    vec->push_back(alpha_pattern_);
    vec->push_back(alphanum_pattern_);
    if (unicharset.get_islower(unichar_id)) {
      vec->push_back(lower_pattern_);
    } else if (unicharset.get_isupper(unichar_id)) {
      vec->push_back(upper_pattern_);
    }
  }
  if (unicharset.get_isdigit(unichar_id)) {
    vec->push_back(digit_pattern_);
    // A character that is both letter and digit already has the alphanum class from above and must
    // not get it twice.
    if (!is_alpha) {
      vec->push_back(alphanum_pattern_);
    }
  }
  if (unicharset.get_ispunctuation(unichar_id)) {
    vec->push_back(punc_pattern_);
  }
}

// Lets a repeatable pattern element match again by staying on its own edge. The end flag has to
// equal word_end exactly, unlike in edge_char_of, where false fits both.
EdgeRef Trie::pattern_loop_edge(EdgeRef edge, UNICHAR_ID unichar_id, bool word_end) const {
  const EdgeRecord *rec = deref(edge);
  if (rec == nullptr) {
    return NO_EDGE;
  }
  if (RecordHasMarker(*rec) && RecordLetter(*rec) == unichar_id &&
      RecordEndsWord(*rec) == word_end) {
    return edge;
  }
  return NO_EDGE;
}

// Turns each line into a word of character and class ids with a repeat flag for each. "\d\*-\c"
// becomes the digit class with repeat, "-" and the alpha class. Invalid lines are reported and
// skipped, and the result is still true; false means missing initialization or a file that could
// not be opened.
bool Trie::read_pattern_list(const char *filename, const UNICHARSET &unicharset) {
  if (!patterns_ready_) {
    tprintf("please call initialize_patterns() before read_pattern_list()\n");
    return false;
  }
  std::vector<std::pair<int, std::string>> lines;
  if (!read_numbered_lines(filename, &lines, false)) {
    tprintf("Error opening pattern file %s\n", filename);
    return false;
  }
  int pattern_count = 0;
  for (const auto &line : lines) {
    const char *text = line.second.c_str();
    size_t size = line.second.size();
    WERD_CHOICE word(&unicharset);
    std::vector<bool> repetitions;
    bool invalid = false;
    size_t pos = 0;
    int step = unicharset.step(text);
    while (step > 0) {
      UNICHAR_ID id;
      int advance = step;
      if (step == 1 && text[pos] == '\\') {
        // Reading one past the backslash is fine at the end of the line too, since the text ends
        // in NUL. A lone final backslash gives no class and makes the line invalid.
        char next = text[pos + 1];
        id = next == '\\' ? unicharset.unichar_to_id("\\") : character_class_to_pattern(next);
        advance = next == '\0' ? 1 : 2;
      } else {
        id = unicharset.unichar_to_id(text + pos, step);
      }
      if (id == INVALID_UNICHAR_ID) {
        invalid = true;
        break;
      }
      word.append_unichar_id(id, 1, 0.0f, 0.0f);
      repetitions.push_back(false);
      pos += advance;
      step = pos < size ? unicharset.step(text + pos) : 0;
      // A repeat mark is recognized only right after an element. At the start of a line, or after
      // another repeat mark, "\*" is read as a class escape, and the line is invalid.
      if (step == 1 && text[pos] == '\\' && text[pos + 1] == '*') {
        repetitions.back() = true;
        pos += 2;
        step = pos < size ? unicharset.step(text + pos) : 0;
      }
    }
    // Bytes left that no character of the set begins make the line as
    // invalid as an unknown escape: the pattern would silently be cut short.
    // An empty line is no such line: it fails at insertion below.
    if (invalid || pos < size) {
      tprintf("Line %d of %s: ", line.first, filename);
      tprintf("Invalid user pattern %s\n", text);
      continue;
    }
    if (debug_level_ > 2) {
      tprintf("Inserting expanded user pattern %s\n", word.debug_string().c_str());
    }
    if (!word_in_dawg(word)) {
      add_word_to_dawg(word, &repetitions);
      if (!word_in_dawg(word)) {
        tprintf("Error: failed to insert pattern '%s'\n", text);
      }
    }
    ++pattern_count;
  }
  if (debug_level_ != 0) {
    tprintf("Read %d valid patterns from %s\n", pattern_count, filename);
  }
  return true;
}

void Trie::print_record(EdgeRecord rec) const {
  tprintf("|%" PRId64 "|%s%s%s|%d|", RecordNextNode(rec), RecordHasMarker(rec) ? "R," : "",
          RecordIsBackward(rec) ? "B" : "F", RecordEndsWord(rec) ? ",E" : "", RecordLetter(rec));
}

void Trie::print_node(NodeRef node, int max_edges) const {
  if (node == NO_EDGE || node < 0 || static_cast<size_t>(node) >= nodes_.size()) {
    return;
  }
  const TrieNode *n = nodes_[node];
  tprintf("%" PRId64 " (%d %d): ", node, static_cast<int>(n->forward.size()),
          static_cast<int>(n->backward.size()));
  auto print_vec = [this, max_edges](const std::vector<EdgeRecord> &vec) {
    for (size_t i = 0; i < vec.size(); ++i) {
      if (static_cast<int>(i) >= max_edges) {
        tprintf("...");
        break;
      }
      if (!is_dead(vec[i])) {
        print_record(vec[i]);
        tprintf(" ");
      }
    }
    tprintf("\n");
  };
  print_vec(n->forward);
  tprintf("\t");
  print_vec(n->backward);
}

void Trie::print_title(const char *title) const {
  tprintf("\n__________________________\n%s\n", title);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    print_node(static_cast<NodeRef>(i), 100);
  }
  tprintf("__________________________\n");
}

// Dead records carry the highest letter and so end up behind the live ones. Edges with the same
// letter become neighbours, which reduce_lettered_edges relies on.
void Trie::sort_edges(std::vector<EdgeRecord> *vec) const {
  if (vec->size() < 2) {
    return;
  }
  std::stable_sort(vec->begin(), vec->end(), [this](EdgeRecord a, EdgeRecord b) {
    return RecordLetter(a) < RecordLetter(b);
  });
}

// edge1 and edge2 are backward records of node with the same letter, so their next nodes are the
// nodes these edges come from. The second is merged into the first: edges that entered drop now
// enter keep, and drop is left empty. The caller marks the record of edge2 in node dead.
bool Trie::eliminate_redundant_edges(NodeRef node, const EdgeRecord &edge1,
                                     const EdgeRecord &edge2) {
  if (debug_level_ > 1) {
    tprintf("\nCollapsing node %" PRId64 ":\n", node);
    print_node(node, 100);
    tprintf("Candidate edges: ");
    print_record(edge1);
    tprintf(", ");
    print_record(edge2);
    tprintf("\n\n");
  }
  NodeRef keep = RecordNextNode(edge1);
  NodeRef drop = RecordNextNode(edge2);
  // Indexed: add_edge_linkage may grow vectors of other nodes only.
  std::vector<EdgeRecord> back = nodes_[drop]->backward;
  for (EdgeRecord b : back) {
    NodeRef curr_next_node = RecordNextNode(b);
    UNICHAR_ID curr_unichar_id = RecordLetter(b);
    bool curr_word_end = RecordEndsWord(b);
    bool marker = RecordHasMarker(b);
    add_edge_linkage(keep, curr_next_node, marker, BACKWARD_EDGE, curr_word_end, curr_unichar_id);
    EdgeRecord *edge_ptr = nullptr;
    int64_t edge_index = 0;
    // Looks for the edge that leads to drop exactly, since the letter alone need not identify it.
    ASSERT_HOST(edge_char_of(curr_next_node, drop, FORWARD_EDGE, curr_word_end, curr_unichar_id,
                             &edge_ptr, &edge_index));
    SetRecordNextNode(edge_ptr, keep);
  }
  auto removed = static_cast<int>(nodes_[drop]->forward.size() + nodes_[drop]->backward.size());
  if (debug_level_ > 1) {
    tprintf("removed %d edges from node %" PRId64 "\n", removed, drop);
  }
  // The emptied node stays in nodes_, so the numbers of the others remain valid; it adds no edges
  // to the packed array.
  nodes_[drop]->forward.clear();
  nodes_[drop]->backward.clear();
  edge_count_ -= removed;
  return true;
}

// Merges edges within the block of one letter that starts at edge_index; the vector must be sorted
// by letter. Returns true if anything was merged, and the caller then tries the block again.
bool Trie::reduce_lettered_edges(int64_t edge_index, UNICHAR_ID unichar_id, NodeRef node,
                                 std::vector<EdgeRecord> *backward, std::vector<bool> &reduced) {
  if (debug_level_ > 1) {
    tprintf("reduce_lettered_edges(edge=%" PRId64 ")\n", edge_index);
  }
  bool did_something = false;
  auto size = static_cast<int64_t>(backward->size());
  for (int64_t i = edge_index; i < size - 1; ++i) {
    while (i < size) {
      EdgeRecord rec = (*backward)[i];
      if (!is_dead(rec)) {
        if (RecordLetter(rec) != unichar_id) {
          return did_something;
        }
        if (can_be_eliminated(rec)) {
          break;
        }
      }
      ++i;
    }
    if (i == size) {
      break;
    }
    const EdgeRecord edge1 = (*backward)[i];
    for (int64_t j = i + 1; j < size; ++j) {
      EdgeRecord rec = (*backward)[j];
      if (is_dead(rec)) {
        continue;
      }
      if (RecordLetter(rec) != unichar_id) {
        break;
      }
      // The end flags must agree, or the merge would add a word or lose one.
      if (RecordEndsWord(rec) == RecordEndsWord(edge1) && can_be_eliminated(rec) &&
          eliminate_redundant_edges(node, edge1, rec)) {
        // The kept node has gained incoming edges, which may now be merged among themselves, so it
        // has to be visited again.
        reduced[RecordNextNode(edge1)] = false;
        // Marking the record instead of erasing it keeps the indexes i and j of the running loops
        // valid.
        SetRecordLetter(&(*backward)[j], unicharset_size_);
        did_something = true;
      }
    }
  }
  return did_something;
}

// Works from the ends of the words toward their beginnings: first the edges that enter this node,
// then the nodes they come from. Merging "ping" and "sing" at g brings their n edges together in
// one node, where the next step can merge them.
void Trie::reduce_node_input(NodeRef node, std::vector<bool> &reduced) {
  if (node == 0) {
    // Sorting moves the records, so the slot numbers in the index would be wrong.
    drop_root_back_index();
  }
  std::vector<EdgeRecord> &backward = nodes_[node]->backward;
  sort_edges(&backward);
  if (debug_level_ > 1) {
    tprintf("reduce_node_input(node=%" PRId64 ")\n", node);
    print_node(node, 100);
  }
  int64_t i = 0;
  while (i < static_cast<int64_t>(backward.size())) {
    EdgeRecord rec = backward[i];
    if (is_dead(rec)) {
      ++i;
      continue;
    }
    UNICHAR_ID letter = RecordLetter(rec);
    while (reduce_lettered_edges(i, letter, node, &backward, reduced)) {
    }
    // Skips the rest of this letter's block, dead records included, to the first live record of
    // another letter.
    while (++i < static_cast<int64_t>(backward.size())) {
      EdgeRecord next = backward[i];
      if (!is_dead(next) && RecordLetter(next) != letter) {
        break;
      }
    }
  }
  reduced[node] = true;
  if (debug_level_ > 1) {
    tprintf("Node %" PRId64 " after reduction:\n", node);
    print_node(node, 100);
  }
  // The vector is looked up again on each pass, because the recursive calls work on the same graph
  // and can change records.
  for (size_t k = 0; k < nodes_[node]->backward.size(); ++k) {
    EdgeRecord rec = nodes_[node]->backward[k];
    if (is_dead(rec)) {
      continue;
    }
    NodeRef next = RecordNextNode(rec);
    // Edges that come from the root end the recursion, and nodes already done are passed over
    // unless a merge cleared their flag.
    if (next != 0 && !reduced[next]) {
      reduce_node_input(next, reduced);
    }
  }
}

// Reduces the trie in place and packs the forward records node by node into one array. The
// backward records serve the reduction and are not written. The caller receives the new dawg.
SquishedDawg *Trie::trie_to_dawg() {
  // The reduction sorts the root's backward records, so the noted free slots would no longer be
  // the dead ones.
  root_back_free_.clear();
  drop_root_back_index();
  if (debug_level_ > 2) {
    print_title("Before reduction:");
  }
  std::vector<bool> reduced(nodes_.size(), false);
  reduce_node_input(0, reduced);
  if (debug_level_ > 2) {
    print_title("After reduction:");
  }
  // map[i] is the place of node i's first edge in the array: forward sizes 2, 0 and 3 give 0, 2, 2
  // and a total of 5.
  std::vector<int64_t> map(nodes_.size() + 1, 0);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    map[i + 1] = map[i] + static_cast<int64_t>(nodes_[i]->forward.size());
  }
  int64_t total = map[nodes_.size()];
  auto *edges = new EdgeRecord[total > 0 ? total : 1];
  int64_t out = 0;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const std::vector<EdgeRecord> &forward = nodes_[i]->forward;
    for (size_t k = 0; k < forward.size(); ++k) {
      EdgeRecord rec = forward[k];
      NodeRef node_ref = RecordNextNode(rec);
      ASSERT_HOST(static_cast<size_t>(node_ref) < nodes_.size());
      // In the packed form the marker bit flags the last edge of a node, so that a reader knows
      // where the node ends. The trie's own repeat marker is not carried over.
      int flags =
          (RecordEndsWord(rec) ? kWordEndBit : 0) | (k + 1 == forward.size() ? kMarkerBit : 0);
      // The target changes from a node number to the position of that node's first edge. Node 0
      // maps to 0, so a final edge still leads to 0.
      edges[out++] = MakeRecord(RecordLetter(rec), flags, map[node_ref]);
    }
  }
  return new SquishedDawg(edges, static_cast<int>(total), kind_, lang_, permuter_, unicharset_size_,
                          debug_level_);
}

} // namespace zorvangel
