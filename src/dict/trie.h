// Trie: the growable word automaton behind user words, user patterns and
// the document dictionary. Every node keeps its outgoing (forward) records
// and one backward twin of every record that arrives at it; the root doubles
// as the common end node of word-final edges. trie_to_dawg merges equivalent
// word endings and packs the result into a SquishedDawg.
#ifndef ZORVANGEL_DICT_TRIE_H_
#define ZORVANGEL_DICT_TRIE_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dawg.h"

namespace zorvangel {

class UNICHARSET;

// How words of right-to-left scripts are stored.
enum RTLReversePolicy {
  RRP_DO_NO_REVERSE = 0,
  RRP_REVERSE_IF_HAS_RTL = 1,
  RRP_FORCE_REVERSE = 2,
};

const char *get_reverse_policy_name(RTLReversePolicy policy);

// Reserved characters that stand for the pattern classes.
constexpr const char *kAlphaPatternUnicode = "\u2000";
constexpr const char *kDigitPatternUnicode = "\u2001";
constexpr const char *kAlphanumPatternUnicode = "\u2002";
constexpr const char *kPuncPatternUnicode = "\u2003";
constexpr const char *kLowerPatternUnicode = "\u2004";
constexpr const char *kUpperPatternUnicode = "\u2005";

struct TrieNode {
  std::vector<EdgeRecord> forward;
  std::vector<EdgeRecord> backward;
};

class Trie : public Dawg {
 public:
  Trie(DawgKind kind, const std::string &lang, int permuter, int unicharset_size, int debug_level);
  ~Trie() override;

  EdgeRef edge_char_of(NodeRef node, UNICHAR_ID unichar_id, bool word_end) const override;
  void unichar_ids_of(NodeRef node, NodeChildVector *vec, bool word_end) const override;
  NodeRef next_node(EdgeRef edge) const override;
  bool end_of_word(EdgeRef edge) const override;
  UNICHAR_ID edge_letter(EdgeRef edge) const override;
  void print_node(NodeRef node, int max_edges) const override;
  void unichar_id_to_patterns(UNICHAR_ID unichar_id, const UNICHARSET &unicharset,
                              std::vector<UNICHAR_ID> *vec) const override;
  EdgeRef pattern_loop_edge(EdgeRef edge, UNICHAR_ID unichar_id, bool word_end) const override;

  // The internal search: a record of node_ref in that direction with the
  // letter, leading to next_node (any when NO_EDGE), with the word-end bit
  // when word_end.
  bool edge_char_of(NodeRef node_ref, NodeRef next_node, int direction, bool word_end,
                    UNICHAR_ID unichar_id, EdgeRecord **edge_ptr, int64_t *edge_index) const;
  bool add_edge_linkage(NodeRef node1, NodeRef node2, bool marker, int direction, bool word_end,
                        UNICHAR_ID unichar_id);
  void remove_edge_linkage(NodeRef node1, NodeRef node2, int direction, bool word_end,
                           UNICHAR_ID unichar_id);
  void add_word_ending(EdgeRecord *edge_ptr, NodeRef the_next_node, bool marker,
                       UNICHAR_ID unichar_id);
  NodeRef new_dawg_node();
  // Back to a root without edges.
  void clear();

  // False for an empty word or one holding an id outside the set; nothing
  // is added then.
  bool add_word_to_dawg(const WERD_CHOICE &word, const std::vector<bool> *repetitions);
  bool add_word_to_dawg(const WERD_CHOICE &word) { return add_word_to_dawg(word, nullptr); }

  // Lines of a text file; false when it cannot be opened.
  bool read_word_list(const char *filename, std::vector<std::string> *words);
  bool add_word_list(const std::vector<std::string> &words, const UNICHARSET &unicharset,
                     RTLReversePolicy policy);
  bool read_and_add_word_list(const char *filename, const UNICHARSET &unicharset,
                              RTLReversePolicy policy);

  // Adds the six class characters to the set and widens the record layout
  // for the enlarged set.
  void initialize_patterns(UNICHARSET *unicharset);
  UNICHAR_ID character_class_to_pattern(char ch) const;
  bool read_pattern_list(const char *filename, const UNICHARSET &unicharset);

  // Reduces the trie and packs it; the result is the caller's.
  SquishedDawg *trie_to_dawg();

  void reduce_node_input(NodeRef node, std::vector<bool> &reduced);
  bool reduce_lettered_edges(int64_t edge_index, UNICHAR_ID unichar_id, NodeRef node,
                             std::vector<EdgeRecord> *backward, std::vector<bool> &reduced);
  bool eliminate_redundant_edges(NodeRef node, const EdgeRecord &edge1, const EdgeRecord &edge2);
  void sort_edges(std::vector<EdgeRecord> *vec) const;

  size_t num_nodes() const { return nodes_.size(); }
  uint64_t num_edges() const { return edge_count_; }
  const TrieNode &node(NodeRef index) const { return *nodes_[index]; }
  const std::vector<int64_t> &root_back_free() const { return root_back_free_; }
  bool patterns_ready() const { return patterns_ready_; }

 private:
  EdgeRef make_edge_ref(NodeRef node, int64_t index) const { return (node << flag_shift_) | index; }
  // The forward record named by a reference, or null when it names none.
  const EdgeRecord *deref(EdgeRef edge) const;
  bool is_dead(EdgeRecord rec) const { return RecordLetter(rec) == unicharset_size_; }
  bool can_be_eliminated(EdgeRecord rec) const {
    NodeRef next = RecordNextNode(rec);
    return next >= 0 && static_cast<size_t>(next) < nodes_.size() &&
           nodes_[next]->forward.size() == 1;
  }
  void print_record(EdgeRecord rec) const;
  void print_title(const char *title) const;
  // The slot of the root's live backward record of a letter from a node,
  // kept while words are added (the root gathers one record per word
  // ending); dropped for good at the first reduction of the root or at a
  // second record of the same letter and node, when searches scan again.
  static uint64_t root_back_key(UNICHAR_ID letter, NodeRef next) {
    return (static_cast<uint64_t>(next) << 32) ^ static_cast<uint32_t>(letter);
  }
  void index_root_back(EdgeRecord rec, int64_t slot);
  void drop_root_back_index() {
    root_back_slots_.clear();
    root_back_indexed_ = false;
  }
  // Lines of the file with their numbers; lines longer than the buffer are
  // reported and left out. False when the file cannot be opened.
  bool read_numbered_lines(const char *filename, std::vector<std::pair<int, std::string>> *lines,
                           bool report_progress);

  std::vector<TrieNode *> nodes_;
  std::vector<int64_t> root_back_free_;
  std::unordered_map<uint64_t, int64_t> root_back_slots_;
  bool root_back_indexed_ = true;
  uint64_t edge_count_ = 0;
  uint64_t node_index_mask_ = 0;
  UNICHAR_ID alpha_pattern_ = 0;
  UNICHAR_ID digit_pattern_ = 0;
  UNICHAR_ID alphanum_pattern_ = 0;
  UNICHAR_ID punc_pattern_ = 0;
  UNICHAR_ID lower_pattern_ = 0;
  UNICHAR_ID upper_pattern_ = 0;
  bool patterns_ready_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_DICT_TRIE_H_
