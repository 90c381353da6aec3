/*
 * Checks a mutable trie from single insertions up to its packed automaton. Words become id
 * sequences over one character set, go into the trie, and are then looked up there or in the
 * SquishedDawg that trie_to_dawg builds, whose complete word list is compared with the input. The
 * file tests read word and pattern lists from disk and treat the captured stderr text as part of
 * the behaviour. Pattern lists need initialize_patterns to have run first, because it adds the
 * class ids the escapes stand for. Node 0 is the root throughout.
 */
#include "trie.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "dict_fixtures.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

class TrieTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for every test, so a test may change set_, for instance its
  // directions or letter flags, without touching the others.
  void SetUp() override { FillCharset(&set_); }

  UNICHAR_ID Id(const char *text) const { return set_.unichar_to_id(text); }

  // Writes the lines to a file of the private folder; returns its path.
  std::string File(const std::string &name, const std::string &content) {
    std::string path = dir_.Path(name);
    // Binary mode keeps "\r\n" and "\n" exactly as the test spells them. The stream is a
    // temporary, so it is flushed and closed at the end of this statement, before the path can be
    // opened for reading.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  UNICHARSET set_;
  ScopedTempDir dir_;
};

// "ab" creates the root edge "a" with a child and no word end. Adding "a" afterwards must find
// that edge and mark it final, not add a second one beside it.
TEST_F(TrieTest, PrefixWordAddedAfterItsExtensionOnlySetsFlags) {
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  ASSERT_TRUE(trie.add_word_to_dawg(Word("ab", set_)));
  ASSERT_TRUE(trie.add_word_to_dawg(Word("a", set_)));
  // The false does not ask for a non-final edge: the edge it returns here does end a word.
  EdgeRef a = trie.edge_char_of(0, Id("a"), false);
  ASSERT_NE(a, NO_EDGE);
  EXPECT_TRUE(trie.end_of_word(a));
  // A next node of 0 means that nothing follows, because no forward edge leads back to the root. A
  // nonzero value shows that the path to "b" survived.
  EXPECT_NE(trie.next_node(a), 0);
  EXPECT_EQ(trie.node(0).forward.size(), 1u);
  EXPECT_TRUE(trie.word_in_dawg(Word("a", set_)));
  EXPECT_TRUE(trie.word_in_dawg(Word("ab", set_)));
  EXPECT_FALSE(trie.word_in_dawg(Word("b", set_)));
}

// The opposite order: "a" is first stored as a final edge without a child, and "ab" then needs a
// child below it. The word end of "a" has to be carried over to the new edge.
TEST_F(TrieTest, ExtensionAddedAfterAWordReplacesItsFinalEdge) {
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  ASSERT_TRUE(trie.add_word_to_dawg(Word("a", set_)));
  EdgeRef first = trie.edge_char_of(0, Id("a"), false);
  EXPECT_EQ(trie.next_node(first), 0);
  ASSERT_TRUE(trie.add_word_to_dawg(Word("ab", set_)));
  // The edge is looked up again instead of reusing first, since the insertion of "ab" replaces the
  // record that first referred to.
  EdgeRef a = trie.edge_char_of(0, Id("a"), false);
  EXPECT_TRUE(trie.end_of_word(a));
  EXPECT_NE(trie.next_node(a), 0);
  EXPECT_EQ(trie.node(0).forward.size(), 1u);
  // The root's backward slot of "a" was killed, then reused by "b".
  EXPECT_TRUE(trie.root_back_free().empty());
  ASSERT_EQ(trie.node(0).backward.size(), 1u);
  // The low flag_shift() bits of a record hold its letter, so the mask strips the flags and the
  // node reference above them. With a shift of 7, for example, the mask would be 127.
  EXPECT_EQ(trie.node(0).backward[0] & ((uint64_t{1} << trie.flag_shift()) - 1),
            static_cast<uint64_t>(Id("b")));
  // The unique_ptr takes over the packed dawg that trie_to_dawg returns, here and in the tests
  // below.
  std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
  EXPECT_THAT(AllWords(*dawg, set_), testing::ElementsAre("a", "ab"));
}

// The root's backward records are searched in slot order: a reused slot is
// found, a killed record is not, and of two records of one letter from one
// node the first wins until it is removed.
TEST_F(TrieTest, RootBackwardSearchFollowsTheSlots) {
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  ASSERT_TRUE(trie.add_word_to_dawg(Word("a", set_)));
  ASSERT_TRUE(trie.add_word_to_dawg(Word("b", set_)));
  // Slots 0 and 1 hold the backward records of "a" and "b". Adding "ac" kills slot 0, as "a" now
  // leads to a node of its own, and the final "c" coming from that node takes the free slot.
  ASSERT_TRUE(trie.add_word_to_dawg(Word("ac", set_)));
  EdgeRecord *rec = nullptr;
  int64_t index = -1;
  NodeRef a = trie.next_node(trie.edge_char_of(0, Id("a"), false));
  ASSERT_TRUE(trie.edge_char_of(0, a, BACKWARD_EDGE, true, Id("c"), &rec, &index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(trie.edge_char_of(0, 0, BACKWARD_EDGE, false, Id("a"), &rec, &index));
  // The letter "c" is present in slot 0, but its record comes from node a and not from node 0, so
  // the node has to match as well as the letter.
  EXPECT_FALSE(trie.edge_char_of(0, 0, BACKWARD_EDGE, false, Id("c"), &rec, &index));
  ASSERT_TRUE(trie.edge_char_of(0, 0, BACKWARD_EDGE, true, Id("b"), &rec, &index));
  EXPECT_EQ(index, 1);
  // A second record equal to the "b" in slot 1 finds no free slot and lands in slot 2. The search
  // still reports 1 until the removal below kills that record, then 2.
  ASSERT_TRUE(trie.add_edge_linkage(0, 0, false, BACKWARD_EDGE, true, Id("b")));
  ASSERT_TRUE(trie.edge_char_of(0, 0, BACKWARD_EDGE, true, Id("b"), &rec, &index));
  EXPECT_EQ(index, 1);
  trie.remove_edge_linkage(0, 0, BACKWARD_EDGE, true, Id("b"));
  ASSERT_TRUE(trie.edge_char_of(0, 0, BACKWARD_EDGE, true, Id("b"), &rec, &index));
  EXPECT_EQ(index, 2);
}

TEST_F(TrieTest, IdsOutsideTheSetAreRefusedAndNothingChanges) {
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  WERD_CHOICE word(&set_);
  word.append_unichar_id(Id("a"), 1, 0.0f, 0.0f);
  // Ids run from 0 to size() - 1, so this one is just past the end. It follows a valid "a" so that
  // a letter-by-letter insertion without a prior check would leave an edge behind, which the
  // counts below would show.
  word.append_unichar_id(set_.size(), 1, 0.0f, 0.0f);
  EXPECT_FALSE(trie.add_word_to_dawg(word));
  WERD_CHOICE empty(&set_);
  EXPECT_FALSE(trie.add_word_to_dawg(empty));
  EXPECT_EQ(trie.num_edges(), 0u);
  EXPECT_EQ(trie.num_nodes(), 1u);
}

TEST_F(TrieTest, ReductionSharesCommonTails) {
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  ASSERT_TRUE(trie.add_word_list({"cats", "hats"}, set_, RRP_DO_NO_REVERSE));
  size_t forward = 0;
  for (size_t i = 0; i < trie.num_nodes(); ++i) {
    forward += trie.node(static_cast<NodeRef>(i)).forward.size();
  }
  // The words differ in their first letter, so the trie shares nothing: 4 + 4 = 8 edges. They are
  // counted before packing to get the size of the unreduced trie.
  EXPECT_EQ(forward, 8u);
  std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
  // Five edges remain: "c" and "h" at the root, then one common chain "a", "t", "s".
  EXPECT_EQ(dawg->NumEdges(), 5);
  EXPECT_THAT(AllWords(*dawg, set_), testing::ElementsAre("cats", "hats"));
  // Both "c" and "h" leave the root, so "h" must not be reachable after "c" once the tails are
  // merged.
  EXPECT_FALSE(dawg->word_in_dawg(Word("chats", set_)));
}

TEST_F(TrieTest, ReducedLargerListKeepsExactlyItsWords) {
  std::vector<std::string> words;
  // Eight stems with four endings give 32 words, and two more follow. All 34 are distinct, which
  // the comparison below needs because it also counts how often a word occurs.
  for (const char *stem : {"walk", "talk", "stalk", "bake", "make", "take", "co-op", "cop"}) {
    for (const char *ending : {"", "s", "ed", "ing"}) {
      words.push_back(std::string(stem) + ending);
    }
  }
  words.push_back("of");
  words.push_back("the");
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  ASSERT_TRUE(trie.add_word_list(words, set_, RRP_DO_NO_REVERSE));
  size_t forward = 0;
  for (size_t i = 0; i < trie.num_nodes(); ++i) {
    forward += trie.node(static_cast<NodeRef>(i)).forward.size();
  }
  std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
  EXPECT_THAT(AllWords(*dawg, set_), testing::UnorderedElementsAreArray(words));
  // Shared endings make the packed form smaller than the trie.
  EXPECT_LT(static_cast<size_t>(dawg->NumEdges()), forward);
}

TEST_F(TrieTest, EmptyTriePacksToNoRecords) {
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
  EXPECT_EQ(dawg->NumEdges(), 0);
  EXPECT_EQ(dawg->root_edge_count(), 0);
  EXPECT_FALSE(dawg->word_in_dawg(Word("a", set_)));
}

// clear() must keep the root node, because every insertion and lookup starts at node 0.
TEST_F(TrieTest, ClearLeavesAnEmptyUsableTrie) {
  Trie trie(DAWG_KIND_WORD, "tst", PERM_DOC_DICT, set_.size(), 0);
  trie.add_word_to_dawg(Word("cat", set_));
  trie.clear();
  EXPECT_FALSE(trie.word_in_dawg(Word("cat", set_)));
  EXPECT_EQ(trie.num_nodes(), 1u);
  EXPECT_EQ(trie.next_node(0), NO_EDGE); // no edges: every reference is none
  EXPECT_TRUE(trie.add_word_to_dawg(Word("dog", set_)));
  EXPECT_TRUE(trie.word_in_dawg(Word("dog", set_)));
}

TEST_F(TrieTest, WordFilesReportLongAndForeignLinesWithTheirNumbers) {
  std::string path = File("user-words", "of\r\n" + std::string(600, 'x') + "\ncat\nca#t\n\nthe");
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  testing::internal::CaptureStderr();
  // Rejected lines do not make the call fail; the remaining words are still added. The list below
  // shows that the carriage return is dropped from "of" and that the empty line adds no word.
  EXPECT_TRUE(trie.read_and_add_word_list(path.c_str(), set_, RRP_REVERSE_IF_HAS_RTL));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, testing::HasSubstr("line 2 of " + path + " is longer than 499 bytes"));
  EXPECT_THAT(log, testing::HasSubstr("line 4 of " + path + " holds characters outside"));
  std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
  EXPECT_THAT(AllWords(*dawg, set_), testing::UnorderedElementsAre("of", "cat", "the"));
}

TEST_F(TrieTest, LineOfExactlyTheBufferIsKept) {
  // 499 bytes is the longest line accepted, and it ends at the end of the file without a newline,
  // so neither the limit nor the missing terminator may cut or drop it.
  std::string line(499, 'y');
  std::string path = File("w", line);
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  std::vector<std::string> words;
  ASSERT_TRUE(trie.read_word_list(path.c_str(), &words));
  EXPECT_THAT(words, testing::ElementsAre(line));
}

// A missing word list returns false without a message, unlike a missing pattern file, which is
// reported on stderr.
TEST_F(TrieTest, MissingWordFileFailsSilently) {
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(trie.read_and_add_word_list(dir_.Path("none").c_str(), set_, RRP_DO_NO_REVERSE));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TrieTest, PatternEscapesRepeatsAndInvalidLines) {
  std::string path = File("user-patterns", "\\d\\*\n\\\\\n\\x\nab\\c\nq#\n\\A\\a\\a\n");
  Trie trie(DAWG_KIND_PATTERN, "tst", PERM_USER_PATTERN, set_.size(), 0);
  testing::internal::CaptureStderr();
  // Without the class ids the reader cannot translate any escape, so it refuses the whole file and
  // tells the caller what to call first.
  EXPECT_FALSE(trie.read_pattern_list(path.c_str(), set_));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("please call initialize_patterns()"));
  trie.initialize_patterns(&set_);
  UNICHAR_ID digit = trie.character_class_to_pattern('d');
  // The classes are entries of the character set itself, so initialize_patterns changes set_ and
  // not just the trie.
  EXPECT_EQ(digit, set_.unichar_to_id(kDigitPatternUnicode));
  EXPECT_EQ(trie.character_class_to_pattern('z'), INVALID_UNICHAR_ID);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(trie.read_pattern_list(path.c_str(), set_));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, testing::HasSubstr("Line 3 of " + path + ": Invalid user pattern \\x\n"));
  EXPECT_THAT(log, testing::HasSubstr("Line 5 of " + path + ": Invalid user pattern q#\n"));
  // "\d\*": one element, the digit class, repeatable.
  EdgeRef d = trie.edge_char_of(0, digit, true);
  ASSERT_NE(d, NO_EDGE);
  EXPECT_EQ(trie.pattern_loop_edge(d, digit, true), d);
  // A loop edge is returned when the letter and the word end both match the edge. Here the word
  // end differs, and in the next check the letter does.
  EXPECT_EQ(trie.pattern_loop_edge(d, digit, false), NO_EDGE);
  EXPECT_EQ(trie.pattern_loop_edge(d, Id("a"), true), NO_EDGE);
  // "\\": the backslash itself.
  EXPECT_NE(trie.edge_char_of(0, Id("\\"), true), NO_EDGE);
  // "ab\c": letters then the letter class; no repeat.
  WERD_CHOICE abc(&set_);
  abc.append_unichar_id(Id("a"), 1, 0, 0);
  abc.append_unichar_id(Id("b"), 1, 0, 0);
  // The class id is appended like a letter, so the lookup compares it with the stored edge
  // directly and does not translate a character into its classes.
  abc.append_unichar_id(trie.character_class_to_pattern('c'), 1, 0, 0);
  EXPECT_TRUE(trie.word_in_dawg(abc));
  EdgeRef a = trie.edge_char_of(0, Id("a"), false);
  // Letter and word end both match this edge, so the missing repeat mark is what gives NO_EDGE.
  EXPECT_EQ(trie.pattern_loop_edge(a, Id("a"), false), NO_EDGE);
}

TEST_F(TrieTest, BackslashOutsideTheSetMakesEscapesInvalid) {
  UNICHARSET plain;
  // The second argument leaves the backslash out of the set. The line with \d is then reported as
  // invalid although its class id exists, while "ab" on the next line is still read.
  FillCharset(&plain, false);
  std::string path = File("p", "\\d\nab\n");
  Trie trie(DAWG_KIND_PATTERN, "tst", PERM_USER_PATTERN, plain.size(), 0);
  trie.initialize_patterns(&plain);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(trie.read_pattern_list(path.c_str(), plain));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Invalid user pattern \\d\n"));
  EXPECT_TRUE(trie.word_in_dawg(Word("ab", plain)));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(trie.read_pattern_list(dir_.Path("none").c_str(), plain));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Error opening pattern file"));
}

// An empty line holds no invalid character, so it passes the parser and fails at insertion. It is
// still counted: "ab", the empty line and "cd" make 3.
TEST_F(TrieTest, EmptyPatternLineFailsInsertionAndStillCounts) {
  std::string path = File("p", "ab\n\ncd\n");
  Trie trie(DAWG_KIND_PATTERN, "tst", PERM_USER_PATTERN, set_.size(), 1);
  trie.initialize_patterns(&set_);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(trie.read_pattern_list(path.c_str(), set_));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, testing::HasSubstr("Error: failed to insert pattern ''\n"));
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("Invalid user pattern")));
  EXPECT_THAT(log, testing::HasSubstr("Read 3 valid patterns from " + path + "\n"));
  EXPECT_TRUE(trie.word_in_dawg(Word("ab", set_)));
  EXPECT_TRUE(trie.word_in_dawg(Word("cd", set_)));
}

TEST_F(TrieTest, PatternClassesOfACharacter) {
  Trie trie(DAWG_KIND_PATTERN, "tst", PERM_USER_PATTERN, set_.size(), 0);
  trie.initialize_patterns(&set_);
  UNICHAR_ID both = set_.unichar_to_id("0");
  set_.set_isalpha(both, true); // a character that is a letter and a digit
  auto classes = [&](UNICHAR_ID id) {
    std::vector<UNICHAR_ID> out;
    trie.unichar_id_to_patterns(id, set_, &out);
    return out;
  };
  auto cls = [&](char c) { return trie.character_class_to_pattern(c); };
  EXPECT_THAT(classes(Id("Q")), testing::ElementsAre(cls('c'), cls('n'), cls('A')));
  EXPECT_THAT(classes(Id("q")), testing::ElementsAre(cls('c'), cls('n'), cls('a')));
  EXPECT_THAT(classes(Id("7")), testing::ElementsAre(cls('d'), cls('n')));
  // The letter test comes first and gives c and n; the digit test then adds d but not a second n.
  // A plain digit such as "7" gets d before n.
  EXPECT_THAT(classes(both), testing::ElementsAre(cls('c'), cls('n'), cls('d')));
  EXPECT_THAT(classes(Id("(")), testing::ElementsAre(cls('p')));
  EXPECT_TRUE(classes(INVALID_UNICHAR_ID).empty());
}

// With a set of 2^k - 6 .. 2^k - 1 entries the six class ids and the dead
// letter no longer fit in the letters the layout was made for.
TEST_F(TrieTest, PatternLayoutWidensForTheEnlargedSet) {
  // 58 + 6 = 64 ids use up every six-bit value and leave none for the dead letter, so a seventh
  // bit is needed. 122 + 6 = 128 does the same one bit higher.
  for (int size : {58, 60, 63, 122}) {
    UNICHARSET set;
    for (int i = set.size(); i < size; ++i) {
      set.unichar_insert(("u" + std::to_string(i)).c_str());
    }
    ASSERT_EQ(set.size(), size);
    UNICHAR_ID first = set.unichar_to_id("u10");
    // The highest id exercises the top of the letter field, where a wrong conversion to the wider
    // layout would show first.
    UNICHAR_ID last = set.unichar_to_id(("u" + std::to_string(size - 1)).c_str());
    Trie trie(DAWG_KIND_PATTERN, "tst", PERM_USER_PATTERN, set.size(), 0);
    // A word stored before the classes must survive the new layout.
    WERD_CHOICE before(&set);
    before.append_unichar_id(first, 1, 0, 0);
    before.append_unichar_id(last, 1, 0, 0);
    ASSERT_TRUE(trie.add_word_to_dawg(before));
    // The old shift must be read before initialize_patterns, which rewrites the layout.
    int old_shift = trie.flag_shift();
    trie.initialize_patterns(&set);
    EXPECT_EQ(trie.unicharset_size(), size + 6);
    EXPECT_GT(trie.flag_shift(), old_shift) << size;
    WERD_CHOICE pattern(&set);
    pattern.append_unichar_id(trie.character_class_to_pattern('A'), 1, 0, 0);
    pattern.append_unichar_id(trie.character_class_to_pattern('p'), 1, 0, 0);
    ASSERT_TRUE(trie.add_word_to_dawg(pattern));
    EXPECT_TRUE(trie.word_in_dawg(pattern)) << size;
    EXPECT_TRUE(trie.word_in_dawg(before)) << size;
    std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
    EXPECT_TRUE(dawg->word_in_dawg(pattern)) << size;
    EXPECT_TRUE(dawg->word_in_dawg(before)) << size;
    EXPECT_EQ(dawg->unicharset_size(), size + 6);
  }
}

TEST_F(TrieTest, RightToLeftWordsAreStoredReversed) {
  UNICHAR_ID x = Id("x");
  UNICHAR_ID y = Id("y");
  set_.set_direction(x, UNICHARSET::U_RIGHT_TO_LEFT);
  set_.set_direction(y, UNICHARSET::U_RIGHT_TO_LEFT);
  // Each letter is its own mirror, so a reversal that also mirrors changes the order and nothing
  // else.
  set_.set_mirror(x, x);
  set_.set_mirror(y, y);
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  ASSERT_TRUE(trie.add_word_list({"xy", "ab"}, set_, RRP_REVERSE_IF_HAS_RTL));
  // "xy" contains right-to-left letters and is stored as "yx", while "ab" has none and keeps its
  // order under the same policy.
  EXPECT_TRUE(trie.word_in_dawg(Word("yx", set_)));
  EXPECT_FALSE(trie.word_in_dawg(Word("xy", set_)));
  EXPECT_TRUE(trie.word_in_dawg(Word("ab", set_)));
  EXPECT_STREQ(get_reverse_policy_name(RRP_FORCE_REVERSE), "RRP_FORCE_REVERSE");
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

// Random lists over a tiny alphabet share many prefixes and endings: the
// packed automaton, also after writing and reading, holds exactly the list.
TEST(TrieRandomTest, PackedRandomListsKeepExactlyTheirWords) {
  UNICHARSET set;
  FillCharset(&set);
  // The fixed seed and the plain remainders, in place of library distributions, give the same
  // lists on every platform, so a failing round number can be reproduced.
  std::mt19937 rng(1414);
  for (int round = 0; round < 60; ++round) {
    std::set<std::string> unique;
    int count = 1 + static_cast<int>(rng() % 150);
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
      int len = 1 + static_cast<int>(rng() % 7);
      std::string w;
      for (int k = 0; k < len; ++k) {
        w.push_back("abc"[rng() % 3]);
      }
      // words keeps its duplicates, so insertion also meets words it already holds; unique is the
      // expected content.
      words.push_back(w);
      unique.insert(w);
    }
    Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set.size(), 0);
    ASSERT_TRUE(trie.add_word_list(words, set, RRP_DO_NO_REVERSE));
    std::unique_ptr<SquishedDawg> packed(trie.trie_to_dawg());
    std::vector<char> bytes = DawgBytes(*packed);
    SquishedDawg loaded(DAWG_KIND_WORD, "tst", PERM_USER_DICT, 0);
    TFile file;
    file.Open(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.read_squished_dawg(&file)) << round;
    loaded.set_root_edge_count();
    for (const Dawg *dawg :
         {static_cast<const Dawg *>(packed.get()), static_cast<const Dawg *>(&loaded)}) {
      std::vector<std::string> found = AllWords(*dawg, set);
      EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), unique) << round;
      // The set comparison above hides repeats. Equal sizes prove that no word is reached by two
      // paths.
      EXPECT_EQ(found.size(), unique.size()) << round;
      // And nothing else: every string of up to four letters is checked.
      for (int len = 1; len <= 4; ++len) {
        // code is read as a base-three number, lowest digit first: 5 with length 2 gives "cb". 81
        // = 3^4 covers all strings of length 4, and shorter lengths merely repeat some.
        for (int code = 0; code < 81; ++code) {
          std::string w;
          int c = code;
          for (int k = 0; k < len; ++k, c /= 3) {
            w.push_back("abc"[c % 3]);
          }
          EXPECT_EQ(dawg->word_in_dawg(Word(w.c_str(), set)), unique.count(w) == 1)
              << round << " " << w;
        }
      }
    }
  }
}

} // namespace
} // namespace zorvangel
