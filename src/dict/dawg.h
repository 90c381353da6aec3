// Word automata: the abstract Dawg, its packed 64-bit edge record, and the
// read-only packed form SquishedDawg with its stored file.
//
// A word is in an automaton when a path from the root spells it and the edge
// of its last character carries the word-end flag. Node 0 is the root; no
// edge leads back into it, so a next node of 0 means nothing follows.
//
// Stored form (little-endian as written): int16 magic 42, int32 character-set
// size, int32 edge count N, then N uint64 edge records, the root's run first.
#ifndef ZORVANGEL_DICT_DAWG_H_
#define ZORVANGEL_DICT_DAWG_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "unichar.h"

namespace zorvangel {

class TFile;
class UNICHARSET;
class WERD_CHOICE;

using EdgeRecord = uint64_t;
using NodeRef = int64_t;
using EdgeRef = int64_t;

// No edge or no node.
constexpr int64_t NO_EDGE = -1;

enum DawgKind : int32_t {
  DAWG_KIND_PUNCTUATION = 0,
  DAWG_KIND_WORD = 1,
  DAWG_KIND_NUMBER = 2,
  DAWG_KIND_PATTERN = 3,
};

// Flag values of an edge record (shifted left by flag_shift in the record).
constexpr int kMarkerBit = 1;
constexpr int kBackwardBit = 2;
constexpr int kWordEndBit = 4;

// Direction of a trie record.
constexpr int FORWARD_EDGE = 0;
constexpr int BACKWARD_EDGE = 1;

constexpr int16_t kDawgMagic = 42;

// The character that matches any character in check_for_words.
constexpr const char *kWildcard = "*";

// One child of a node.
struct NodeChild {
  UNICHAR_ID unichar_id;
  EdgeRef edge;
  NodeChild(UNICHAR_ID id, EdgeRef e) : unichar_id(id), edge(e) {}
  NodeChild() : unichar_id(INVALID_UNICHAR_ID), edge(NO_EDGE) {}
};
using NodeChildVector = std::vector<NodeChild>;

class Dawg {
 public:
  Dawg(const Dawg &) = delete;
  Dawg &operator=(const Dawg &) = delete;
  virtual ~Dawg() = default;

  DawgKind type() const { return kind_; }
  const std::string &lang() const { return lang_; }
  // The permuter code (PermuterType) given to a word found here.
  int permuter() const { return permuter_; }
  int unicharset_size() const { return unicharset_size_; }
  int flag_shift() const { return flag_shift_; }
  int debug_level() const { return debug_level_; }

  // The edge leaving node with that letter (a word-end edge when word_end);
  // NO_EDGE when there is none.
  virtual EdgeRef edge_char_of(NodeRef node, UNICHAR_ID unichar_id, bool word_end) const = 0;
  // Appends a NodeChild for every edge leaving node (word-end edges only
  // when word_end), in record order.
  virtual void unichar_ids_of(NodeRef node, NodeChildVector *vec, bool word_end) const = 0;
  virtual NodeRef next_node(EdgeRef edge) const = 0;
  virtual bool end_of_word(EdgeRef edge) const = 0;
  virtual UNICHAR_ID edge_letter(EdgeRef edge) const = 0;
  virtual void print_node(NodeRef node, int max_edges) const = 0;
  // Appends the pattern-class ids the unichar belongs to; none here.
  virtual void unichar_id_to_patterns(UNICHAR_ID /*unichar_id*/, const UNICHARSET & /*unicharset*/,
                                      std::vector<UNICHAR_ID> * /*vec*/) const {}
  // The edge itself when it may repeat for that letter; never here.
  virtual EdgeRef pattern_loop_edge(EdgeRef /*edge*/, UNICHAR_ID /*unichar_id*/,
                                    bool /*word_end*/) const {
    return NO_EDGE;
  }

  // Sets the character-set size and derives the record layout from it.
  void init(int unicharset_size);

  bool word_in_dawg(const WERD_CHOICE &word) const;
  bool prefix_in_dawg(const WERD_CHOICE &word, bool complete) const;
  // Whether the word from index on continues from node; a character equal
  // to wildcard (not -1) matches any child.
  bool match_words(WERD_CHOICE *word, uint32_t index, NodeRef node, UNICHAR_ID wildcard) const;
  // Counts the lines of the file that are not words of the automaton.
  int check_for_words(const char *filename, const UNICHARSET &unicharset, bool use_wildcard) const;
  // Calls cb for every word, depth first in record order, each word before
  // its longer extensions.
  void iterate_words(const UNICHARSET &unicharset,
                     const std::function<void(const WERD_CHOICE *)> &cb) const;
  void iterate_words(const UNICHARSET &unicharset,
                     const std::function<void(const char *)> &cb) const;

 protected:
  Dawg(DawgKind kind, const std::string &lang, int permuter, int debug_level)
      : lang_(lang), kind_(kind), permuter_(permuter), debug_level_(debug_level) {}

  // Fields of a record.
  NodeRef RecordNextNode(EdgeRecord rec) const {
    return static_cast<NodeRef>((rec & next_node_mask_) >> next_node_shift_);
  }
  bool RecordHasMarker(EdgeRecord rec) const { return ((rec >> flag_shift_) & kMarkerBit) != 0; }
  bool RecordIsBackward(EdgeRecord rec) const { return ((rec >> flag_shift_) & kBackwardBit) != 0; }
  bool RecordEndsWord(EdgeRecord rec) const { return ((rec >> flag_shift_) & kWordEndBit) != 0; }
  UNICHAR_ID RecordLetter(EdgeRecord rec) const {
    return static_cast<UNICHAR_ID>(rec & letter_mask_);
  }
  void SetRecordNextNode(EdgeRecord *rec, NodeRef value) const {
    *rec = (*rec & ~next_node_mask_) |
           ((static_cast<uint64_t>(value) << next_node_shift_) & next_node_mask_);
  }
  void SetRecordMarker(EdgeRecord *rec) const {
    *rec |= static_cast<uint64_t>(kMarkerBit) << flag_shift_;
  }
  void SetRecordWordEnd(EdgeRecord *rec) const {
    *rec |= static_cast<uint64_t>(kWordEndBit) << flag_shift_;
  }
  void SetRecordLetter(EdgeRecord *rec, UNICHAR_ID letter) const {
    *rec = (*rec & ~letter_mask_) | (static_cast<uint64_t>(letter) & letter_mask_);
  }
  // A record from its parts, the letter stored unmasked.
  EdgeRecord MakeRecord(UNICHAR_ID letter, int flags, NodeRef next) const {
    return static_cast<uint64_t>(static_cast<uint32_t>(letter)) |
           (static_cast<uint64_t>(flags) << flag_shift_) |
           (static_cast<uint64_t>(next) << next_node_shift_);
  }

  void iterate_words_rec(const WERD_CHOICE &prefix, NodeRef node,
                         const std::function<void(const WERD_CHOICE *)> &cb) const;

  std::string lang_;
  DawgKind kind_;
  int permuter_;
  uint64_t next_node_mask_ = 0;
  uint64_t flags_mask_ = 0;
  uint64_t letter_mask_ = 0;
  int unicharset_size_ = 0;
  int flag_shift_ = 0;
  int next_node_shift_ = 0;
  int debug_level_;
};

class SquishedDawg : public Dawg {
 public:
  // Empty; read_squished_dawg fills it.
  SquishedDawg(DawgKind kind, const std::string &lang, int permuter, int debug_level)
      : Dawg(kind, lang, permuter, debug_level) {}
  // Takes the array (allocated with new[]).
  SquishedDawg(EdgeRecord *edges, int num_edges, DawgKind kind, const std::string &lang,
               int permuter, int unicharset_size, int debug_level);
  ~SquishedDawg() override;

  int NumEdges() const { return num_edges_; }
  int root_edge_count() const { return root_edge_count_; }
  void set_root_edge_count() { root_edge_count_ = num_forward_edges(0); }

  EdgeRef edge_char_of(NodeRef node, UNICHAR_ID unichar_id, bool word_end) const override {
    // Most letters asked of the punctuation automaton, and the marks asked
    // of the word automata, are in none of their records, and the search
    // would walk a whole node to learn it.
    const auto index = static_cast<uint32_t>(unichar_id);
    if (index < letters_.size()) {
      if (letters_[index] == 0) {
        return NO_EDGE;
      }
    } else if (!search_past_letters_) {
      return NO_EDGE;
    }
    return FindEdge(node, unichar_id, word_end);
  }
  void unichar_ids_of(NodeRef node, NodeChildVector *vec, bool word_end) const override;
  NodeRef next_node(EdgeRef edge) const override { return RecordNextNode(edges_[edge]); }
  bool end_of_word(EdgeRef edge) const override { return RecordEndsWord(edges_[edge]); }
  UNICHAR_ID edge_letter(EdgeRef edge) const override { return RecordLetter(edges_[edge]); }
  void print_node(NodeRef node, int max_edges) const override;

  // Reads the stored form and sets the root's search range from it. False,
  // with a message for damage, when it is not a valid automaton; the object
  // then holds no records.
  bool read_squished_dawg(TFile *file);
  bool write_squished_dawg(TFile *file) const;
  // Per record, the index its node's first record takes in the written
  // file (-1 for records that open no node); node_count receives the count.
  int64_t *build_node_map(int32_t *node_count) const;

  int num_forward_edges(NodeRef node) const;
  void print_edge(EdgeRef edge) const;

 private:
  bool occupied(EdgeRef edge) const { return edges_[edge] != next_node_mask_; }
  bool forward_occupied(EdgeRef edge) const {
    return occupied(edge) && !RecordIsBackward(edges_[edge]);
  }
  // Structure checks of a loaded array; prints why it is refused. Notes
  // the letters of the records in letters (one byte per letter of the set)
  // on the way.
  bool Validate(std::vector<uint8_t> *letters) const;
  // Calls visit(first record, forward records) for every node in array
  // order, passing over unoccupied slots and backward runs; stops early
  // (false) when visit answers false.
  bool ForEachNode(const std::function<bool(int64_t, int)> &visit) const;
  // The index after the run starting at edge (past its marker record), or
  // num_edges_ when no marker ends it.
  int64_t RunEnd(int64_t edge) const;
  // Notes the letter of every record (occupied or not, so that no search
  // can find a letter left out) for edge_char_of.
  void NoteLetters();
  // The search behind edge_char_of once the letter is known to be in some
  // record (or past the table).
  EdgeRef FindEdge(NodeRef node, UNICHAR_ID unichar_id, bool word_end) const;

  EdgeRecord *edges_ = nullptr;
  int num_edges_ = 0;
  int root_edge_count_ = 0;
  // Per letter, 1 when a record carries it.
  std::vector<uint8_t> letters_;
  // Some record carries a letter past the table.
  bool search_past_letters_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_DICT_DAWG_H_
