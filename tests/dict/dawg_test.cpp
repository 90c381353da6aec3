#include "dawg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "dict_fixtures.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

class DawgTest : public testing::Test {
 protected:
  void SetUp() override { FillCharset(&set_); }

  // Reads the bytes as a squished dawg; the messages printed go to log.
  std::unique_ptr<SquishedDawg> Read(const std::vector<char> &bytes, std::string *log = nullptr,
                                     bool *ok = nullptr) {
    auto dawg = std::make_unique<SquishedDawg>(DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, 0);
    TFile file;
    file.Open(bytes.data(), bytes.size());
    testing::internal::CaptureStderr();
    bool read = dawg->read_squished_dawg(&file);
    std::string out = testing::internal::GetCapturedStderr();
    if (log != nullptr) {
      *log = out;
    }
    if (ok != nullptr) {
      *ok = read;
    }
    if (read) {
      dawg->set_root_edge_count();
    }
    return dawg;
  }

  UNICHARSET set_;
};

// A squished dawg file made by hand: magic, size, count, records.
std::vector<char> RawFile(int16_t magic, int32_t size, int32_t count,
                          const std::vector<uint64_t> &records) {
  std::vector<char> bytes(10 + 8 * records.size());
  memcpy(&bytes[0], &magic, 2);
  memcpy(&bytes[2], &size, 4);
  memcpy(&bytes[6], &count, 4);
  if (!records.empty()) {
    memcpy(&bytes[10], records.data(), 8 * records.size());
  }
  return bytes;
}

// A dawg whose layout is derived for one character-set size.
class LayoutProbe : public SquishedDawg {
 public:
  explicit LayoutProbe(int size) : SquishedDawg(DAWG_KIND_WORD, "x", 0, 0) { init(size); }
  uint64_t letters() const { return letter_mask_; }
  uint64_t nexts() const { return next_node_mask_; }
  uint64_t flags() const { return flags_mask_; }
};

TEST_F(DawgTest, LayoutFollowsTheBinaryDigitsOfTheSize) {
  struct Case {
    int size;
    int shift;
  } cases[] = {{1, 1}, {2, 2}, {112, 7}, {127, 7}, {128, 8}, {255, 8}, {256, 9}};
  for (const Case &c : cases) {
    LayoutProbe probe(c.size);
    EXPECT_EQ(probe.flag_shift(), c.shift) << c.size;
    EXPECT_EQ(probe.letters(), (uint64_t{1} << c.shift) - 1) << c.size;
    EXPECT_EQ(probe.flags(), uint64_t{7} << c.shift) << c.size;
    EXPECT_EQ(probe.nexts(), ~uint64_t{0} << (c.shift + 3)) << c.size;
  }
}

TEST_F(DawgTest, WordListSurvivesPackingWritingAndReading) {
  std::vector<std::string> words = {"the", "of", "cat", "co-op", "cats",  "hats",
                                    "a",   "an", "and", "The",   "zebra", "x"};
  auto packed = PackWords(words, set_);
  auto loaded = Read(DawgBytes(*packed));
  ASSERT_GT(loaded->NumEdges(), 0);
  std::vector<std::string> found = AllWords(*loaded, set_);
  EXPECT_THAT(found, testing::UnorderedElementsAreArray(words));
  for (const std::string &w : words) {
    EXPECT_TRUE(loaded->word_in_dawg(Word(w.c_str(), set_))) << w;
  }
  for (const char *w : {"ca", "th", "cot", "co", "catss", "ze", "b", "hat"}) {
    EXPECT_FALSE(loaded->word_in_dawg(Word(w, set_))) << w;
  }
  EXPECT_TRUE(loaded->prefix_in_dawg(Word("co-", set_), false));
  EXPECT_FALSE(loaded->prefix_in_dawg(Word("co-", set_), true));
  // Writing the loaded automaton again gives the same bytes.
  EXPECT_EQ(DawgBytes(*loaded), DawgBytes(*packed));
}

TEST_F(DawgTest, EmptyWordAndPrefixEnds) {
  auto dawg = PackWords({"ab"}, set_);
  WERD_CHOICE empty(&set_);
  EXPECT_FALSE(dawg->word_in_dawg(empty));
  EXPECT_TRUE(dawg->prefix_in_dawg(empty, false));
  // "ab" ends with nothing after it: "abc" is no prefix even partially.
  EXPECT_FALSE(dawg->prefix_in_dawg(Word("abc", set_), false));
  EXPECT_TRUE(dawg->prefix_in_dawg(Word("a", set_), false));
}

TEST_F(DawgTest, RootSearchWithWordEndNeedsTheWordEndBit) {
  auto dawg = PackWords({"ab", "b"}, set_);
  UNICHAR_ID a = set_.unichar_to_id("a");
  UNICHAR_ID b = set_.unichar_to_id("b");
  EXPECT_NE(dawg->edge_char_of(0, a, false), NO_EDGE);
  EXPECT_EQ(dawg->edge_char_of(0, a, true), NO_EDGE);
  EXPECT_NE(dawg->edge_char_of(0, b, true), NO_EDGE);
  EXPECT_EQ(dawg->edge_char_of(NO_EDGE, a, false), NO_EDGE);
}

// Reading again into the same object: the root's search range is the new
// file's, never the old one's, which would reach past the shorter array.
TEST_F(DawgTest, ReadingAgainTakesTheNewRootRange) {
  std::vector<std::string> words;
  for (char c = 'a'; c <= 'z'; ++c) {
    words.emplace_back(1, c);
  }
  const std::vector<char> wide = DawgBytes(*PackWords(words, set_));
  const std::vector<char> narrow = DawgBytes(*PackWords({"a"}, set_));
  SquishedDawg dawg(DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, 0);
  TFile file;
  file.Open(wide.data(), wide.size());
  ASSERT_TRUE(dawg.read_squished_dawg(&file));
  dawg.set_root_edge_count(); // as the engine's loader does
  ASSERT_EQ(dawg.root_edge_count(), 26);
  file.Open(narrow.data(), narrow.size());
  ASSERT_TRUE(dawg.read_squished_dawg(&file));
  EXPECT_EQ(dawg.root_edge_count(), 1);
  EXPECT_NE(dawg.edge_char_of(0, set_.unichar_to_id("a"), true), NO_EDGE);
  EXPECT_EQ(dawg.edge_char_of(0, set_.unichar_to_id("z"), false), NO_EDGE);
}

TEST_F(DawgTest, IterateReportsShorterWordsFirst) {
  auto dawg = PackWords({"ab", "a"}, set_);
  EXPECT_THAT(AllWords(*dawg, set_), testing::ElementsAre("a", "ab"));
}

TEST_F(DawgTest, SwappedMagicIsRejectedWithBothValues) {
  std::vector<char> bytes = DawgBytes(*PackWords({"a"}, set_));
  std::swap(bytes[0], bytes[1]);
  std::string log;
  bool ok = true;
  Read(bytes, &log, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(log, "Bad magic number on dawg: 10752 vs 42\n");
}

TEST_F(DawgTest, DamagedFilesFailTheLoadWithAMessage) {
  std::vector<char> good = DawgBytes(*PackWords({"ab", "b"}, set_));
  int32_t size = set_.size();
  LayoutProbe layout(size);
  int f = layout.flag_shift();
  uint64_t marker = uint64_t{1} << f;
  uint64_t word_end = uint64_t{4} << f;
  struct Case {
    const char *name;
    std::vector<char> bytes;
    const char *message; // a part of the one line printed, or "" for none
  } cases[] = {
      {"truncated records", std::vector<char>(good.begin(), good.end() - 1), ""},
      {"no count", std::vector<char>(good.begin(), good.begin() + 7), ""},
      {"zero edges", RawFile(42, size, 0, {}), "edge count 0"},
      {"negative edges", RawFile(42, size, -5, {}), "edge count -5"},
      {"edges over the cap", RawFile(42, size, 50000001, {}), "edge count 50000001"},
      {"more edges than bytes", RawFile(42, size, 1000, {marker | word_end}), "1000 edges"},
      {"zero set size", RawFile(42, 0, 1, {marker}), "character-set size 0"},
      {"negative set size", RawFile(42, -3, 1, {marker}), "character-set size -3"},
      {"letter beyond the set", RawFile(42, size, 1, {marker | word_end | uint64_t(size)}),
       "has letter"},
      {"next node beyond the array", RawFile(42, size, 1, {marker | (uint64_t{7} << (f + 3))}),
       "leads to node 7"},
      {"backward record", RawFile(42, size, 1, {marker | (uint64_t{2} << f)}), "backward"},
      {"run without last edge", RawFile(42, size, 2, {word_end | 3, word_end | 4}), "no last edge"},
      // The root leads to edge 2, the second of the run 1..2.
      {"edge into the middle of a run",
       RawFile(42, size, 3,
               {marker | 3 | (uint64_t{2} << (f + 3)), word_end | 4, marker | word_end | 5}),
       "leads to 2, which starts no node"},
      // Node 1 leads to node 2, which leads back to node 1.
      {"cycle",
       RawFile(42, size, 3,
               {marker | 5 | (uint64_t{1} << (f + 3)), marker | 6 | (uint64_t{2} << (f + 3)),
                marker | 7 | (uint64_t{1} << (f + 3))}),
       "lead back"},
  };
  for (const Case &c : cases) {
    std::string log;
    bool ok = true;
    auto dawg = Read(c.bytes, &log, &ok);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_THAT(log, testing::HasSubstr(c.message)) << c.name;
    EXPECT_EQ(dawg->NumEdges(), 0) << c.name;
    EXPECT_EQ(dawg->edge_char_of(0, 3, false), NO_EDGE) << c.name;
  }
}

// The plain reading of a valid file, to set the loader's single pass
// against: every record checked in turn, runs starting at 0 and after each
// marker, every edge into a run start, no cycle reachable from the root.
// Returns the message expected, or "" for a file that loads.
std::string PlainVerdict(const std::vector<uint64_t> &recs, int set_size, int f) {
  const int64_t n = static_cast<int64_t>(recs.size());
  auto letter = [f](uint64_t r) { return static_cast<int>(r & ((uint64_t{1} << f) - 1)); };
  auto flags = [f](uint64_t r) { return static_cast<int>((r >> f) & 7); };
  auto next = [f](uint64_t r) { return static_cast<int64_t>(r >> (f + 3)); };
  for (int64_t e = 0; e < n; ++e) {
    if (letter(recs[e]) >= set_size) {
      return "edge " + std::to_string(e) + " has letter";
    }
    if (flags(recs[e]) & kBackwardBit) {
      return "edge " + std::to_string(e) + " is a backward edge";
    }
    if (next(recs[e]) >= n) {
      return "edge " + std::to_string(e) + " leads to node";
    }
  }
  if (!(flags(recs[n - 1]) & kMarkerBit)) {
    return "no last edge";
  }
  std::vector<bool> start(n, false);
  for (int64_t e = 0; e < n; ++e) {
    start[e] = e == 0 || (flags(recs[e - 1]) & kMarkerBit);
  }
  for (int64_t e = 0; e < n; ++e) {
    if (next(recs[e]) != 0 && !start[next(recs[e])]) {
      return "edge " + std::to_string(e) + " leads to " + std::to_string(next(recs[e])) +
             ", which starts no node";
    }
  }
  std::vector<int> seen(n, 0);
  std::string found;
  std::function<void(int64_t)> visit = [&](int64_t node) {
    seen[node] = 1;
    for (int64_t e = node; found.empty(); ++e) {
      int64_t to = next(recs[e]);
      if (to != 0 && seen[to] == 1) {
        found = "edges of node " + std::to_string(to) + " lead back";
      } else if (to != 0 && seen[to] == 0) {
        visit(to);
      }
      if (flags(recs[e]) & kMarkerBit) {
        break;
      }
    }
    seen[node] = 2;
  };
  visit(0);
  return found;
}

// Small random files, most of them damaged in one way or another: the
// loader accepts exactly those the plain reading accepts, and names the
// same fault.
TEST_F(DawgTest, LoaderAgreesWithThePlainReadingOnRandomFiles) {
  int32_t size = set_.size();
  LayoutProbe layout(size);
  int f = layout.flag_shift();
  std::mt19937 random(69);
  int loaded = 0;
  std::vector<std::pair<std::string, int>> kinds = {
      {"has letter", 0},   {"is a backward edge", 0}, {"leads to node", 0},
      {"no last edge", 0}, {"starts no node", 0},     {"lead back", 0}};
  for (int trial = 0; trial < 20000; ++trial) {
    int count = 1 + static_cast<int>(random() % 7);
    std::vector<uint64_t> recs;
    for (int i = 0; i < count; ++i) {
      uint64_t letter = random() % 50 == 0 ? size : random() % 4;
      uint64_t flags = random() % 2 == 0 ? kMarkerBit : 0;
      flags |= random() % 2 == 0 ? kWordEndBit : 0;
      flags |= random() % 60 == 0 ? kBackwardBit : 0;
      uint64_t next = random() % 3 == 0 ? 0 : random() % (count + (random() % 30 == 0));
      recs.push_back(letter | (flags << f) | (next << (f + 3)));
    }
    std::string expected = PlainVerdict(recs, size, f);
    std::string log;
    bool ok = false;
    Read(RawFile(42, size, count, recs), &log, &ok);
    EXPECT_EQ(ok, expected.empty()) << trial << ": " << log;
    if (expected.empty()) {
      ++loaded;
      EXPECT_EQ(log, "") << trial;
    } else {
      EXPECT_THAT(log, testing::HasSubstr(expected)) << trial;
      for (auto &kind : kinds) {
        kind.second += expected.find(kind.first) != std::string::npos;
      }
    }
  }
  // Both verdicts are well represented, and every fault is met.
  EXPECT_GT(loaded, 1000);
  EXPECT_LT(loaded, 19000);
  for (const auto &kind : kinds) {
    EXPECT_GT(kind.second, 20) << kind.first;
  }
}

// What loads saves every word it holds: an edge to the start of the run
// 1..2 keeps both words behind it through a second load.
TEST_F(DawgTest, EdgeToARunStartKeepsItsWordsThroughSaving) {
  LayoutProbe layout(set_.size());
  int f = layout.flag_shift();
  uint64_t marker = uint64_t{1} << f;
  uint64_t word_end = uint64_t{4} << f;
  UNICHAR_ID a = set_.unichar_to_id("a");
  UNICHAR_ID b = set_.unichar_to_id("b");
  UNICHAR_ID c = set_.unichar_to_id("c");
  bool ok = false;
  auto first =
      Read(RawFile(42, set_.size(), 3,
                   {marker | a | (uint64_t{1} << (f + 3)), word_end | b, marker | word_end | c}),
           nullptr, &ok);
  ASSERT_TRUE(ok);
  EXPECT_THAT(AllWords(*first, set_), testing::ElementsAre("ab", "ac"));
  auto second = Read(DawgBytes(*first), nullptr, &ok);
  ASSERT_TRUE(ok);
  EXPECT_THAT(AllWords(*second, set_), testing::ElementsAre("ab", "ac"));
}

TEST_F(DawgTest, WriterDropsUnoccupiedSlotsAndBackwardRuns) {
  LayoutProbe layout(set_.size());
  int f = layout.flag_shift();
  auto rec = [f](int letter, int flags, int64_t next) {
    return static_cast<uint64_t>(letter) | (static_cast<uint64_t>(flags) << f) |
           (static_cast<uint64_t>(next) << (f + 3));
  };
  UNICHAR_ID a = set_.unichar_to_id("a");
  UNICHAR_ID b = set_.unichar_to_id("b");
  UNICHAR_ID c = set_.unichar_to_id("c");
  uint64_t empty = layout.nexts();
  // Root {a -> 3, b (word end)}, an unoccupied slot, node 3 {c (word end),
  // then a backward run}, another unoccupied slot. Words: ac, b.
  auto *edges = new EdgeRecord[7]{rec(a, 0, 3),
                                  rec(b, kMarkerBit | kWordEndBit, 0),
                                  empty,
                                  rec(c, kMarkerBit | kWordEndBit, 0),
                                  rec(a, kBackwardBit, 0),
                                  rec(b, kBackwardBit | kMarkerBit, 0),
                                  empty};
  SquishedDawg dawg(edges, 7, DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, set_.size(), 0);
  int32_t nodes = 0;
  std::unique_ptr<int64_t[]> map(dawg.build_node_map(&nodes));
  EXPECT_EQ(nodes, 2);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[3], 2);
  auto loaded = Read(DawgBytes(dawg));
  EXPECT_EQ(loaded->NumEdges(), 3);
  EXPECT_THAT(AllWords(*loaded, set_), testing::ElementsAre("ac", "b"));
  EXPECT_EQ(loaded->num_forward_edges(0), 2);
  EXPECT_EQ(dawg.num_forward_edges(2), 0);
  EXPECT_EQ(dawg.num_forward_edges(4), 0);
}

TEST_F(DawgTest, CheckForWordsCountsMissingLinesAndMatchesTheWildcard) {
  ScopedTempDir dir;
  auto dawg = PackWords({"cat", "cot", "dog"}, set_);
  std::string path = dir.Path("words.txt");
  std::ofstream(path) << "cat\r\nc*t\nd*g\nz*z\nbird\n#\xff\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(dawg->check_for_words(path.c_str(), set_, true), 2);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, testing::HasSubstr("Missing word: z*z\n"));
  EXPECT_THAT(log, testing::HasSubstr("Missing word: bird\n"));
  EXPECT_THAT(log, testing::HasSubstr("Failed to create a valid word from #"));
  // Without the wildcard a "*" is only itself.
  testing::internal::CaptureStderr();
  EXPECT_EQ(dawg->check_for_words(path.c_str(), set_, false), 4);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  EXPECT_EQ(dawg->check_for_words(dir.Path("none").c_str(), set_, true), 0);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Error: Could not open file"));
  EXPECT_EQ(dawg->check_for_words(nullptr, set_, true), 0);
}

TEST_F(DawgTest, WildcardChildCarryingTheWildcardItselfEnds) {
  // The automaton holds "*" itself; matching "*" against it must end.
  auto dawg = PackWords({"a*", "ab"}, set_);
  UNICHAR_ID star = set_.unichar_to_id("*");
  WERD_CHOICE word = Word("a*", set_);
  EXPECT_TRUE(dawg->match_words(&word, 0, 0, star));
  EXPECT_EQ(word.unichar_id(1), star);
  WERD_CHOICE other = Word("**", set_);
  EXPECT_TRUE(dawg->match_words(&other, 0, 0, star));
  WERD_CHOICE none = Word("***", set_);
  EXPECT_FALSE(dawg->match_words(&none, 0, 0, star));
}

TEST_F(DawgTest, WildcardTriesEveryChildAndReportsEachMatch) {
  std::vector<char> bytes = DawgBytes(*PackWords({"cat", "cot", "cut", "cab"}, set_));
  SquishedDawg dawg(DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, 2);
  TFile file;
  file.Open(bytes.data(), bytes.size());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(dawg.read_squished_dawg(&file));
  dawg.set_root_edge_count();
  WERD_CHOICE word = Word("c*t", set_);
  EXPECT_TRUE(dawg.match_words(&word, 0, 0, set_.unichar_to_id("*")));
  std::string log = testing::internal::GetCapturedStderr();
  size_t found = 0;
  for (size_t at = log.find("match_words() found: "); at != std::string::npos;
       at = log.find("match_words() found: ", at + 1)) {
    ++found;
  }
  EXPECT_EQ(found, 3u) << log;
  EXPECT_EQ(word.unichar_id(1), set_.unichar_to_id("*"));
}

TEST_F(DawgTest, LongChainIteratesWithoutDeepRecursion) {
  std::string longest(400, 'a');
  auto dawg = PackWords({longest, "b"}, set_);
  std::vector<std::string> found = AllWords(*dawg, set_);
  EXPECT_THAT(found, testing::UnorderedElementsAre(longest, "b"));
}

// The edge search as it stood before any shortcut: halves over the root's
// run, the records of any other node one by one.
EdgeRef PlainSearch(const std::vector<uint64_t> &recs, int shift, NodeRef node, UNICHAR_ID id,
                    bool word_end) {
  const uint64_t unused = ~uint64_t{0} << (shift + 3);
  auto letter = [shift](uint64_t rec) {
    return static_cast<UNICHAR_ID>(rec & ((1u << shift) - 1));
  };
  auto flag = [shift](uint64_t rec, int bit) { return ((rec >> shift) & bit) != 0; };
  const auto n = static_cast<int64_t>(recs.size());
  if (node == 0) {
    int64_t root = 0;
    if (recs[0] != unused && !flag(recs[0], kBackwardBit)) {
      while (root < n && !flag(recs[root], kMarkerBit)) {
        ++root;
      }
      root = std::min(root + 1, n);
    }
    int64_t lo = 0;
    int64_t hi = root - 1;
    while (lo <= hi) {
      int64_t mid = (lo + hi) >> 1;
      if (id > letter(recs[mid])) {
        lo = mid + 1;
      } else if (id < letter(recs[mid]) || (word_end && !flag(recs[mid], kWordEndBit))) {
        hi = mid - 1;
      } else {
        return mid;
      }
    }
    return NO_EDGE;
  }
  if (node < 0 || node >= n || recs[node] == unused) {
    return NO_EDGE;
  }
  for (int64_t e = node; e < n; ++e) {
    if (letter(recs[e]) == id && (!word_end || flag(recs[e], kWordEndBit))) {
      return e;
    }
    if (flag(recs[e], kMarkerBit)) {
      break;
    }
  }
  return NO_EDGE;
}

// The ids worth asking: the first ids of a set of size (all of a small
// one), those round its end and past it, far past it, and negative ones.
std::vector<UNICHAR_ID> ProbeIds(int size) {
  std::vector<UNICHAR_ID> ids = {-1000, -2, INVALID_UNICHAR_ID, 1 << 30};
  for (UNICHAR_ID id = 0; id < std::min(size, 300); ++id) {
    ids.push_back(id);
  }
  for (UNICHAR_ID id = std::max(300, size - 3); id < size + 70; ++id) {
    ids.push_back(id);
  }
  return ids;
}

// Every lookup of a loaded automaton (random small files, many of them with
// few letters, unsorted roots and repeated letters) answers as the plain
// search over its records does, for every node, letter and word-end wish.
TEST_F(DawgTest, LookupsAgreeWithThePlainSearchOnRandomFiles) {
  std::mt19937 random(70);
  int tried = 0;
  int found = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    // A size large enough that most letters are in no record; now and then
    // one larger than the loader notes letters for while checking.
    const int32_t size = trial % 50 == 0 ? 70000 + static_cast<int32_t>(random() % 200000)
                                         : 2 + static_cast<int32_t>(random() % 200);
    const int f = LayoutProbe(size).flag_shift();
    const int count = 1 + static_cast<int>(random() % 9);
    std::vector<uint64_t> recs;
    for (int i = 0; i < count; ++i) {
      uint64_t letter = random() % 3 == 0 ? size - 1 : random() % 5;
      uint64_t flags = random() % 2 == 0 ? kMarkerBit : 0;
      flags |= random() % 2 == 0 ? kWordEndBit : 0;
      uint64_t next = random() % 3 == 0 ? 0 : random() % count;
      recs.push_back(letter | (flags << f) | (next << (f + 3)));
    }
    bool ok = false;
    auto dawg = Read(RawFile(42, size, count, recs), nullptr, &ok);
    if (!ok) {
      continue;
    }
    ++tried;
    for (NodeRef node = -2; node <= count + 1; ++node) {
      for (UNICHAR_ID id : ProbeIds(size)) {
        for (bool word_end : {false, true}) {
          EdgeRef expected = PlainSearch(recs, f, node, id, word_end);
          ASSERT_EQ(dawg->edge_char_of(node, id, word_end), expected)
              << "trial " << trial << " node " << node << " id " << id << " end " << word_end;
          found += expected != NO_EDGE;
        }
      }
    }
  }
  EXPECT_GT(tried, 200);
  EXPECT_GT(found, 1000);
}

// The same for automata the writer packs from random word lists: the one
// it holds in memory and the one read back from its file. The first letters
// come from a few only, so that letters met deeper are missing at the root;
// and some nodes have one edge, some many.
TEST_F(DawgTest, LookupsAgreeWithThePlainSearchOnPackedWordLists) {
  std::mt19937 random(71);
  const std::string first = "abcxyz";
  const std::string rest = "abcdefghijklmnopqrstuvwxyzQRS09'-.";
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<std::string> words;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int w = 0; w < count; ++w) {
      std::string word(1, first[random() % first.size()]);
      const int length = static_cast<int>(random() % 7);
      // Half the lists keep to a few letters, so that nodes branch widely.
      const size_t spread = trial % 2 == 0 ? 4 : rest.size();
      for (int i = 0; i < length; ++i) {
        word += rest[random() % spread];
      }
      words.push_back(word);
    }
    auto packed = PackWords(words, set_);
    const std::vector<char> bytes = DawgBytes(*packed);
    std::vector<uint64_t> recs((bytes.size() - 10) / 8);
    memcpy(recs.data(), &bytes[10], 8 * recs.size());
    auto loaded = Read(bytes);
    ASSERT_EQ(loaded->NumEdges(), static_cast<int>(recs.size()));
    const int f = loaded->flag_shift();
    for (NodeRef node = -1; node <= loaded->NumEdges(); ++node) {
      // The packed form may keep slots the file drops: compare it by the
      // letters it reaches, node by node, with the children it lists.
      NodeChildVector children;
      packed->unichar_ids_of(node, &children, false);
      for (UNICHAR_ID id : ProbeIds(set_.size())) {
        for (bool word_end : {false, true}) {
          ASSERT_EQ(loaded->edge_char_of(node, id, word_end),
                    PlainSearch(recs, f, node, id, word_end))
              << "trial " << trial << " node " << node << " id " << id << " end " << word_end;
          EdgeRef plain = NO_EDGE;
          for (const NodeChild &child : children) {
            if (child.unichar_id == id && (!word_end || packed->end_of_word(child.edge))) {
              plain = child.edge;
              break;
            }
          }
          if (node != 0) {
            ASSERT_EQ(packed->edge_char_of(node, id, word_end), plain)
                << "trial " << trial << " node " << node << " id " << id << " end " << word_end;
          }
        }
      }
    }
    // Each word is found letter by letter in both.
    for (const std::string &word : words) {
      EXPECT_TRUE(packed->word_in_dawg(Word(word.c_str(), set_))) << word;
      EXPECT_TRUE(loaded->word_in_dawg(Word(word.c_str(), set_))) << word;
    }
  }
}

// A file with more records than the loader notes letters for: one long
// chain whose letters walk through the set. Lookups still agree with the
// plain search, found or not.
TEST_F(DawgTest, LookupsInALargeAutomatonAgreeWithThePlainSearch) {
  const int32_t size = set_.size();
  const int f = LayoutProbe(size).flag_shift();
  const int count = 70000;
  std::vector<uint64_t> recs;
  for (int e = 0; e < count; ++e) {
    const uint64_t letter = 1 + static_cast<uint64_t>(e) % (size - 2);
    const uint64_t flags = kMarkerBit | (e % 5 == 0 ? kWordEndBit : 0);
    const uint64_t next = e + 1 < count ? e + 1 : 0;
    recs.push_back(letter | (flags << f) | (next << (f + 3)));
  }
  bool ok = false;
  auto dawg = Read(RawFile(42, size, count, recs), nullptr, &ok);
  ASSERT_TRUE(ok);
  int found = 0;
  for (NodeRef node : {NodeRef{0}, NodeRef{1}, NodeRef{777}, NodeRef{count - 1}, NodeRef{count}}) {
    for (UNICHAR_ID id : ProbeIds(size)) {
      for (bool word_end : {false, true}) {
        EdgeRef expected = PlainSearch(recs, f, node, id, word_end);
        EXPECT_EQ(dawg->edge_char_of(node, id, word_end), expected)
            << "node " << node << " id " << id << " end " << word_end;
        found += expected != NO_EDGE;
      }
    }
  }
  EXPECT_GE(found, 4);
}

// A tiny file may announce a character set far larger than any real one and
// carry a letter near its end: the letters it carries are still found, and
// loading it costs no memory in proportion to that letter. So too for the
// letters round the end of the loader's table.
TEST_F(DawgTest, ALetterFarPastAnyRealSetIsFoundWithoutATableToIt) {
  struct File {
    int32_t size;
    UNICHAR_ID far;
  } files[] = {
      {50000000, 50000000 - 1}, {65537, 65536}, {65537, 65535}, {65536, 65535}, {70000, 65537}};
  for (const File &file : files) {
    const int f = LayoutProbe(file.size).flag_shift();
    const std::vector<uint64_t> recs = {
        5 | (uint64_t{kWordEndBit} << f),
        static_cast<uint64_t>(file.far) | (uint64_t{kMarkerBit | kWordEndBit} << f),
    };
    const struct mallinfo2 before = mallinfo2();
    bool ok = false;
    auto dawg = Read(RawFile(42, file.size, 2, recs), nullptr, &ok);
    const struct mallinfo2 after = mallinfo2();
    ASSERT_TRUE(ok) << file.size;
    const size_t held_before = before.uordblks + before.hblkhd;
    const size_t held_after = after.uordblks + after.hblkhd;
    EXPECT_LT(held_after, held_before + (size_t{1} << 20)) << file.size;
    struct Case {
      UNICHAR_ID id;
      EdgeRef edge;
    } cases[] = {{5, 0},
                 {file.far, 1},
                 {file.far - 1, NO_EDGE},
                 {file.far + 1, NO_EDGE},
                 {4, NO_EDGE},
                 {65535 + (file.far == 65535), NO_EDGE},
                 {-1, NO_EDGE},
                 {file.size, NO_EDGE}};
    for (const Case &c : cases) {
      EXPECT_EQ(dawg->edge_char_of(0, c.id, true), c.edge) << file.size << " " << c.id;
      EXPECT_EQ(dawg->edge_char_of(0, c.id, false), c.edge) << file.size << " " << c.id;
    }
  }
}

// Reading a second automaton into the same object: its letters, not the
// first one's, answer the lookups.
TEST_F(DawgTest, ReadingAgainFindsTheNewLetters) {
  const std::vector<char> first = DawgBytes(*PackWords({"a"}, set_));
  const std::vector<char> second = DawgBytes(*PackWords({"xq", "bz", "c"}, set_));
  SquishedDawg dawg(DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, 0);
  TFile file;
  file.Open(first.data(), first.size());
  ASSERT_TRUE(dawg.read_squished_dawg(&file));
  file.Open(second.data(), second.size());
  ASSERT_TRUE(dawg.read_squished_dawg(&file));
  for (const char *word : {"xq", "bz", "c"}) {
    EXPECT_TRUE(dawg.word_in_dawg(Word(word, set_))) << word;
  }
  EXPECT_EQ(dawg.edge_char_of(0, set_.unichar_to_id("a"), false), NO_EDGE);
}

// A failed read leaves an automaton that finds nothing, whatever it held.
TEST_F(DawgTest, FailedReadFindsNothing) {
  const std::vector<char> good = DawgBytes(*PackWords({"ab", "b"}, set_));
  std::vector<char> bad = good;
  // The first record's letter, all ones, is past the set.
  bad[10] = static_cast<char>(bad[10] | 0x7f);
  ASSERT_EQ(LayoutProbe(set_.size()).flag_shift(), 7);
  SquishedDawg dawg(DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, 0);
  TFile file;
  file.Open(good.data(), good.size());
  ASSERT_TRUE(dawg.read_squished_dawg(&file));
  const UNICHAR_ID b = set_.unichar_to_id("b");
  ASSERT_NE(dawg.edge_char_of(0, b, true), NO_EDGE);
  file.Open(bad.data(), bad.size());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dawg.read_squished_dawg(&file));
  testing::internal::GetCapturedStderr();
  for (NodeRef node : {NodeRef{0}, NodeRef{1}, NodeRef{2}}) {
    EXPECT_EQ(dawg.edge_char_of(node, b, false), NO_EDGE) << node;
  }
}

} // namespace
} // namespace zorvangel
