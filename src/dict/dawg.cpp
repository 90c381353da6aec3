#include "dawg.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "choices.h"
#include "errcode.h"
#include "serialis.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

void Dawg::init(int unicharset_size) {
  ASSERT_HOST(unicharset_size > 0);
  unicharset_size_ = unicharset_size;
  // The number of binary digits of the size, so that every letter from 0 to
  // the size (the letter of a dead trie record) fits.
  flag_shift_ = static_cast<int>(ceil(log(unicharset_size + 1.0) / 0.6931471805599453));
  next_node_shift_ = flag_shift_ + 3;
  letter_mask_ = ~(~uint64_t{0} << flag_shift_);
  next_node_mask_ = ~uint64_t{0} << (flag_shift_ + 3);
  flags_mask_ = (~uint64_t{0} << flag_shift_) & ~next_node_mask_;
}

bool Dawg::word_in_dawg(const WERD_CHOICE &word) const {
  return prefix_in_dawg(word, true);
}

bool Dawg::prefix_in_dawg(const WERD_CHOICE &word, bool complete) const {
  if (word.empty()) {
    return !complete;
  }
  NodeRef node = 0;
  int end = word.length() - 1;
  for (int i = 0; i < end; ++i) {
    EdgeRef edge = edge_char_of(node, word.unichar_id(i), false);
    if (edge == NO_EDGE) {
      return false;
    }
    node = next_node(edge);
    if (node == 0) {
      return false;
    }
  }
  return edge_char_of(node, word.unichar_id(end), complete) != NO_EDGE;
}

namespace {

// The literal step of match_words: the character at index must leave node.
bool MatchLetter(const Dawg &dawg, WERD_CHOICE *word, uint32_t index, NodeRef node,
                 UNICHAR_ID wildcard);

bool MatchFrom(const Dawg &dawg, WERD_CHOICE *word, uint32_t index, NodeRef node,
               UNICHAR_ID wildcard) {
  if (wildcard != INVALID_UNICHAR_ID && word->unichar_id(index) == wildcard) {
    NodeChildVector children;
    dawg.unichar_ids_of(node, &children, false);
    bool any = false;
    // Every child is tried, so that each match is reported when debugging.
    for (const NodeChild &child : children) {
      word->set_unichar_id(child.unichar_id, index);
      // A child that itself carries the wildcard letter is matched
      // literally; trying the wildcard again would never end.
      if (MatchLetter(dawg, word, index, node, wildcard)) {
        any = true;
      }
    }
    word->set_unichar_id(wildcard, index);
    return any;
  }
  return MatchLetter(dawg, word, index, node, wildcard);
}

bool MatchLetter(const Dawg &dawg, WERD_CHOICE *word, uint32_t index, NodeRef node,
                 UNICHAR_ID wildcard) {
  bool word_end = index + 1 == static_cast<uint32_t>(word->length());
  EdgeRef edge = dawg.edge_char_of(node, word->unichar_id(index), word_end);
  if (edge == NO_EDGE) {
    return false;
  }
  if (word_end) {
    if (dawg.debug_level() > 1) {
      word->print("match_words() found: ");
    }
    return true;
  }
  NodeRef next = dawg.next_node(edge);
  if (next == 0) {
    return false;
  }
  return MatchFrom(dawg, word, index + 1, next, wildcard);
}

} // namespace

bool Dawg::match_words(WERD_CHOICE *word, uint32_t index, NodeRef node, UNICHAR_ID wildcard) const {
  if (index >= static_cast<uint32_t>(word->length())) {
    return false;
  }
  return MatchFrom(*this, word, index, node, wildcard);
}

int Dawg::check_for_words(const char *filename, const UNICHARSET &unicharset,
                          bool use_wildcard) const {
  if (filename == nullptr) {
    return 0;
  }
  UNICHAR_ID wildcard = use_wildcard ? unicharset.unichar_to_id(kWildcard) : INVALID_UNICHAR_ID;
  FILE *file = fopen(filename, "r");
  if (file == nullptr) {
    tprintf("Error: Could not open file %s\n", filename);
    return 0;
  }
  int misses = 0;
  char line[500];
  while (fgets(line, sizeof(line), file) != nullptr) {
    size_t len = strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) {
      line[--len] = '\0';
    }
    WERD_CHOICE word(line, unicharset);
    if (word.empty() || word.contains_unichar_id(INVALID_UNICHAR_ID)) {
      tprintf("Failed to create a valid word from %s\n", line);
      continue;
    }
    if (!match_words(&word, 0, 0, wildcard)) {
      tprintf("Missing word: %s\n", line);
      ++misses;
    }
  }
  fclose(file);
  if (debug_level_ != 0) {
    tprintf("Number of lost words=%d\n", misses);
  }
  return misses;
}

void Dawg::iterate_words(const UNICHARSET &unicharset,
                         const std::function<void(const WERD_CHOICE *)> &cb) const {
  WERD_CHOICE word(&unicharset);
  iterate_words_rec(word, 0, cb);
}

namespace {

// Passes the word's UTF-8 text to a text callback.
void CallWithUTF8(const std::function<void(const char *)> &cb, const WERD_CHOICE *word) {
  std::string text;
  word->string_and_lengths(&text, nullptr);
  cb(text.c_str());
}

} // namespace

void Dawg::iterate_words(const UNICHARSET &unicharset,
                         const std::function<void(const char *)> &cb) const {
  iterate_words(unicharset, [&cb](const WERD_CHOICE *word) { CallWithUTF8(cb, word); });
}

void Dawg::iterate_words_rec(const WERD_CHOICE &prefix, NodeRef node,
                             const std::function<void(const WERD_CHOICE *)> &cb) const {
  // An explicit stack: a long chain of nodes must not exhaust the call stack.
  struct Frame {
    NodeChildVector children;
    size_t next = 0;
  };
  std::vector<Frame> stack(1);
  unichar_ids_of(node, &stack.back().children, false);
  WERD_CHOICE word(prefix);
  while (!stack.empty()) {
    Frame &frame = stack.back();
    if (frame.next >= frame.children.size()) {
      stack.pop_back();
      if (!stack.empty()) {
        word.remove_last_unichar_id();
      }
      continue;
    }
    const NodeChild child = frame.children[frame.next++];
    word.append_unichar_id(child.unichar_id, 1, 0.0f, 0.0f);
    if (end_of_word(child.edge)) {
      cb(&word);
    }
    NodeRef next = next_node(child.edge);
    if (next != 0) {
      stack.emplace_back();
      unichar_ids_of(next, &stack.back().children, false);
    } else {
      word.remove_last_unichar_id();
    }
  }
}

// SquishedDawg

namespace {
// The letters the table holds: a character set no larger has its letters
// noted while the loader checks the records; past it, a lookup searches.
constexpr int kMaxNotedLetters = 1 << 16;
} // namespace

SquishedDawg::SquishedDawg(EdgeRecord *edges, int num_edges, DawgKind kind, const std::string &lang,
                           int permuter, int unicharset_size, int debug_level)
    : Dawg(kind, lang, permuter, debug_level), edges_(edges), num_edges_(num_edges) {
  init(unicharset_size);
  set_root_edge_count();
  NoteLetters();
  if (debug_level > 3) {
    tprintf("\n__________________________\n%s\n", "SquishedDawg:");
    for (int i = 0; i < num_edges_; ++i) {
      print_edge(i);
    }
    tprintf("__________________________\n");
  }
}

SquishedDawg::~SquishedDawg() {
  delete[] edges_;
}

int64_t SquishedDawg::RunEnd(int64_t edge) const {
  while (edge < num_edges_) {
    if (RecordHasMarker(edges_[edge])) {
      return edge + 1;
    }
    ++edge;
  }
  return num_edges_;
}

void SquishedDawg::NoteLetters() {
  UNICHAR_ID top = -1;
  for (int e = 0; e < num_edges_; ++e) {
    top = std::max(top, RecordLetter(edges_[e]));
  }
  // One record with a letter near the end of a huge announced set must not
  // size the table: the letters past it are left to the search.
  letters_.assign(static_cast<size_t>(std::min(top + 1, kMaxNotedLetters)), 0);
  search_past_letters_ = top >= kMaxNotedLetters;
  for (int e = 0; e < num_edges_; ++e) {
    const UNICHAR_ID letter = RecordLetter(edges_[e]);
    if (letter < kMaxNotedLetters) {
      letters_[letter] = 1;
    }
  }
}

EdgeRef SquishedDawg::FindEdge(NodeRef node, UNICHAR_ID unichar_id, bool word_end) const {
  if (node == 0) {
    int lo = 0;
    int hi = root_edge_count_ - 1;
    while (lo <= hi) {
      int mid = (lo + hi) >> 1;
      int32_t letter = RecordLetter(edges_[mid]);
      if (unichar_id > letter) {
        lo = mid + 1;
      } else if (unichar_id < letter) {
        hi = mid - 1;
      } else if (!word_end || RecordEndsWord(edges_[mid])) {
        return mid;
      } else {
        // A word end is asked for and this record has none: the request
        // ranks below it.
        hi = mid - 1;
      }
    }
    return NO_EDGE;
  }
  if (node == NO_EDGE || node < 0 || node >= num_edges_ || !occupied(node)) {
    return NO_EDGE;
  }
  // The fields as masks over the whole record, so that each record costs
  // two tests; a letter the field cannot hold (negative ones included)
  // matches no record, as before.
  const EdgeRecord *const edges = edges_;
  const int64_t count = num_edges_;
  const uint64_t letter_mask = letter_mask_;
  const uint64_t letter = static_cast<uint32_t>(unichar_id);
  const uint64_t marker = uint64_t{kMarkerBit} << flag_shift_;
  const uint64_t ends = uint64_t{kWordEndBit} << flag_shift_;
  for (EdgeRef edge = node; edge < count; ++edge) {
    const EdgeRecord rec = edges[edge];
    if ((rec & letter_mask) == letter && (!word_end || (rec & ends) != 0)) {
      return edge;
    }
    if ((rec & marker) != 0) {
      break;
    }
  }
  return NO_EDGE;
}

void SquishedDawg::unichar_ids_of(NodeRef node, NodeChildVector *vec, bool word_end) const {
  if (node == NO_EDGE || node < 0 || node >= num_edges_ || !occupied(node)) {
    return;
  }
  for (EdgeRef edge = node; edge < num_edges_; ++edge) {
    EdgeRecord rec = edges_[edge];
    if (!word_end || RecordEndsWord(rec)) {
      vec->emplace_back(RecordLetter(rec), edge);
    }
    if (RecordHasMarker(rec)) {
      break;
    }
  }
}

int SquishedDawg::num_forward_edges(NodeRef node) const {
  if (node < 0 || node >= num_edges_ || !forward_occupied(node)) {
    return 0;
  }
  return static_cast<int>(RunEnd(node) - node);
}

void SquishedDawg::print_edge(EdgeRef edge) const {
  if (edge == NO_EDGE) {
    tprintf("NO_EDGE\n");
    return;
  }
  EdgeRecord rec = edges_[edge];
  tprintf("%" PRId64 " : next = %" PRId64 ", unichar_id = '%d', %s %s %s\n", edge,
          RecordNextNode(rec), RecordLetter(rec), forward_occupied(edge) ? "FORWARD" : "       ",
          RecordHasMarker(rec) ? "LAST" : "    ", RecordEndsWord(rec) ? "EOW" : "");
}

void SquishedDawg::print_node(NodeRef node, int max_edges) const {
  if (node == NO_EDGE) {
    return;
  }
  if (node < 0 || node >= num_edges_ || !occupied(node)) {
    tprintf("%" PRId64 " : no edges in this node\n", node);
    return;
  }
  auto print_run = [this, node](EdgeRef edge, int limit) {
    for (; edge < num_edges_; ++edge) {
      EdgeRecord rec = edges_[edge];
      tprintf("%" PRId64 " : next = %" PRId64 ", unichar_id = %d, %s %s %s\n", edge,
              RecordNextNode(rec), RecordLetter(rec),
              forward_occupied(edge) ? "FORWARD" : "       ",
              RecordHasMarker(rec) ? "LAST" : "    ", RecordEndsWord(rec) ? "EOW" : "   ");
      if (edge - node > limit) {
        return static_cast<EdgeRef>(-1);
      }
      if (RecordHasMarker(rec)) {
        return edge + 1;
      }
    }
    return static_cast<EdgeRef>(num_edges_);
  };
  EdgeRef after = print_run(node, max_edges);
  if (after < 0) {
    return;
  }
  if (after < num_edges_ && occupied(after) && RecordIsBackward(edges_[after])) {
    if (print_run(after, 100) < 0) {
      return;
    }
  }
  tprintf("\n");
}

int64_t *SquishedDawg::build_node_map(int32_t *node_count) const {
  auto *map = new int64_t[num_edges_ > 0 ? num_edges_ : 1];
  for (int i = 0; i < num_edges_; ++i) {
    map[i] = -1;
  }
  int64_t counter = num_forward_edges(0);
  *node_count = 0;
  ForEachNode([&](int64_t e, int n) {
    ++*node_count;
    map[e] = e == 0 ? 0 : counter;
    if (e != 0) {
      counter += n;
    }
    return true;
  });
  return map;
}

bool SquishedDawg::ForEachNode(const std::function<bool(int64_t, int)> &visit) const {
  int64_t e = 0;
  while (e < num_edges_) {
    if (!forward_occupied(e)) {
      ++e;
      continue;
    }
    int n = num_forward_edges(e);
    if (!visit(e, n)) {
      return false;
    }
    e += n;
    if (e < num_edges_ && occupied(e) && RecordIsBackward(edges_[e])) {
      e = RunEnd(e);
    }
  }
  return true;
}

bool SquishedDawg::read_squished_dawg(TFile *file) {
  if (debug_level_ != 0) {
    tprintf("Reading squished dawg\n");
  }
  int16_t magic;
  if (!file->DeSerialize(&magic)) {
    return false;
  }
  if (magic != kDawgMagic) {
    tprintf("Bad magic number on dawg: %d vs %d\n", magic, kDawgMagic);
    return false;
  }
  int32_t size;
  int32_t count;
  if (!file->DeSerialize(&size) || !file->DeSerialize(&count)) {
    return false;
  }
  if (size < 1 || static_cast<uint32_t>(size) > kMaxSerializedCount) {
    tprintf("Invalid dawg: character-set size %d is not in 1..%u\n", size, kMaxSerializedCount);
    return false;
  }
  if (count < 1 || static_cast<uint32_t>(count) > kMaxSerializedCount) {
    tprintf("Invalid dawg: edge count %d is not in 1..%u\n", count, kMaxSerializedCount);
    return false;
  }
  if (file->Remaining() / sizeof(EdgeRecord) < static_cast<uint64_t>(count)) {
    tprintf("Invalid dawg: %d edges announced, %" PRIu64 " bytes present\n", count,
            file->Remaining());
    return false;
  }
  init(size);
  delete[] edges_;
  edges_ = new EdgeRecord[count];
  num_edges_ = count;
  if (!file->DeSerialize(edges_, count) || !Validate(&letters_)) {
    delete[] edges_;
    edges_ = nullptr;
    num_edges_ = 0;
    root_edge_count_ = 0;
    letters_.clear();
    search_past_letters_ = false;
    return false;
  }
  search_past_letters_ = false;
  if (letters_.empty()) {
    NoteLetters();
  }
  // The loader sets it again; a count kept from an earlier, longer array
  // would send the root's search past this one.
  set_root_edge_count();
  if (debug_level_ > 2) {
    tprintf("type: %d lang: %s perm: %d unicharset_size: %d num_edges: %d\n", kind_, lang_.c_str(),
            permuter_, unicharset_size_, num_edges_);
    for (int i = 0; i < num_edges_; ++i) {
      print_edge(i);
    }
  }
  return true;
}

bool SquishedDawg::Validate(std::vector<uint8_t> *letters) const {
  // The record layout in locals: the byte-sized marks written below may
  // alias anything, so fields read through this would be loaded again for
  // every record.
  const EdgeRecord *const edges = edges_;
  const int64_t count = num_edges_;
  const int flag_shift = flag_shift_;
  const int next_shift = next_node_shift_;
  const uint64_t next_mask = next_node_mask_;
  const uint64_t letter_mask = letter_mask_;
  const int size = unicharset_size_;
  auto flag = [flag_shift](EdgeRecord rec, int bit) { return ((rec >> flag_shift) & bit) != 0; };
  auto next_of = [next_mask, next_shift](EdgeRecord rec) {
    return static_cast<NodeRef>((rec & next_mask) >> next_shift);
  };
  auto run_end = [edges, count, &flag](int64_t edge) {
    while (edge < count) {
      if (flag(edges[edge], kMarkerBit)) {
        return edge + 1;
      }
      ++edge;
    }
    return count;
  };
  // A node is the start of a run of edges: an edge into the middle of a run
  // would be read as a node of its own, which the writer cannot name, so
  // saving would lose every word behind it. The runs are marked in the same
  // pass as the records are checked; with no backward edge (checked below
  // before the marks are used) they are exactly the nodes ForEachNode walks.
  std::vector<uint8_t> run_start(count, 0);
  // Every record of a valid array passes the first test below, its letter
  // below size: the letters are noted there, one byte each. A set far
  // larger than any real one (a damaged size) is left to a pass of its own
  // over the records.
  // Without notes, every letter lands on one byte that is never read.
  uint8_t ignored = 0;
  letters->assign(size <= kMaxNotedLetters ? size : 0, 0);
  uint8_t *const seen = letters->empty() ? &ignored : letters->data();
  const int64_t seen_mask = letters->empty() ? 0 : -1;
  bool in_run = false;
  for (int64_t e = 0; e < count; ++e) {
    const EdgeRecord rec = edges[e];
    if (!in_run && rec != next_mask) {
      run_start[e] = 1;
      in_run = true;
    }
    if (in_run && flag(rec, kMarkerBit)) {
      in_run = false;
    }
    const auto letter = static_cast<UNICHAR_ID>(rec & letter_mask);
    const NodeRef next = next_of(rec);
    // One test for the common record with no fault; the faults are then
    // told apart in the order they are reported.
    if (letter < size && !flag(rec, kBackwardBit) && next < count) {
      seen[letter & seen_mask] = 1;
      continue;
    }
    if (letter >= size) {
      tprintf("Invalid dawg: edge %" PRId64 " has letter %d, the character set has %d\n", e, letter,
              size);
      return false;
    }
    if (flag(rec, kBackwardBit)) {
      tprintf("Invalid dawg: edge %" PRId64 " is a backward edge\n", e);
      return false;
    }
    if (next >= count) {
      tprintf("Invalid dawg: edge %" PRId64 " leads to node %" PRId64 " of %" PRId64 " edges\n", e,
              next, count);
      return false;
    }
  }
  if (!flag(edges[count - 1], kMarkerBit)) {
    tprintf("Invalid dawg: the last node has no last edge\n");
    return false;
  }
  for (int64_t e = 0; e < count; ++e) {
    const NodeRef next = next_of(edges[e]);
    if (next != 0 && !run_start[next]) {
      tprintf("Invalid dawg: edge %" PRId64 " leads to %" PRId64 ", which starts no node\n", e,
              next);
      return false;
    }
  }
  // The walks follow edges until a word ends: a cycle would never end.
  // Depth-first search from the root over the nodes the edges name.
  std::vector<uint8_t> state(count, 0); // 0 unseen, 1 on the path, 2 done
  struct Frame {
    int64_t edge;
    int64_t end;
    int64_t node;
  };
  std::vector<Frame> stack;
  stack.push_back({0, run_end(0), 0});
  state[0] = 1;
  while (!stack.empty()) {
    Frame &frame = stack.back();
    // Passes over the edges that lead nowhere new in one tight loop.
    NodeRef next = 0;
    int64_t e = frame.edge;
    while (e < frame.end) {
      next = next_of(edges[e++]);
      if (next != 0 && state[next] != 2) {
        break;
      }
      next = 0;
    }
    frame.edge = e;
    if (next == 0) {
      state[frame.node] = 2;
      stack.pop_back();
      continue;
    }
    if (state[next] == 1) {
      tprintf("Invalid dawg: the edges of node %" PRId64 " lead back into it\n", next);
      return false;
    }
    state[next] = 1;
    stack.push_back({next, run_end(next), next});
  }
  return true;
}

bool SquishedDawg::write_squished_dawg(TFile *file) const {
  if (debug_level_ != 0) {
    tprintf("write_squished_dawg\n");
  }
  int32_t node_count = 0;
  std::unique_ptr<int64_t[]> map(build_node_map(&node_count));
  int16_t magic = kDawgMagic;
  int32_t size = unicharset_size_;
  if (!file->Serialize(&magic) || !file->Serialize(&size)) {
    return false;
  }
  int32_t forward = 0;
  for (int64_t e = 0; e < num_edges_; ++e) {
    if (forward_occupied(e)) {
      ++forward;
    }
  }
  if (!file->Serialize(&forward)) {
    return false;
  }
  if (debug_level_ != 0) {
    tprintf("%d nodes in DAWG\n", node_count);
    tprintf("%d edges in DAWG\n", forward);
  }
  return ForEachNode([&](int64_t e, int n) {
    for (int64_t k = e; k < e + n; ++k) {
      EdgeRecord rec = edges_[k];
      NodeRef old_next = RecordNextNode(rec);
      NodeRef new_next = old_next < num_edges_ ? map[old_next] : 0;
      SetRecordNextNode(&rec, new_next < 0 ? 0 : new_next);
      if (!file->Serialize(&rec)) {
        return false;
      }
    }
    return true;
  });
}

} // namespace zorvangel
