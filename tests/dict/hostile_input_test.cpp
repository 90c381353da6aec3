// Every loader of stored data in this library, fed truncated, mutated and
// random copies of a valid stored form: each call must return, and what a
// successful load produced must be walkable and no larger than its input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dawg_cache.h"
#include "dict.h"
#include "dict_fixtures.h"
#include "hostile_bytes.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

constexpr int kMutations = 3000;
constexpr int kNoise = 300;

// Loaders print one line per refusal; thousands of them are only noise.
class HostileInputTest : public testing::Test {
 protected:
  void SetUp() override {
    FillCharset(&set_);
    testing::internal::CaptureStderr();
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  UNICHARSET set_;
};

std::vector<std::string> WordsOf(const SquishedDawg &dawg, const UNICHARSET &set) {
  std::vector<std::string> words;
  dawg.iterate_words(set, [&words](const char *word) { words.emplace_back(word); });
  return words;
}

// Walks a loaded automaton every way the dictionary does, then saves it:
// what was saved loads again with the same words and saves to the same
// bytes.
void Exercise(const SquishedDawg &dawg, const UNICHARSET &set) {
  const std::vector<std::string> words = WordsOf(dawg, set);
  NodeChildVector children;
  dawg.unichar_ids_of(0, &children, false);
  for (const NodeChild &child : children) {
    NodeRef next = dawg.next_node(child.edge);
    dawg.edge_char_of(next, 1, true);
    dawg.end_of_word(child.edge);
  }
  for (const char *w : {"the", "of", "cat", "co-op", "zz", "a"}) {
    WERD_CHOICE word(w, set);
    dawg.word_in_dawg(word);
    dawg.prefix_in_dawg(word, false);
  }
  std::vector<char> out;
  TFile file;
  file.OpenWrite(&out);
  ASSERT_TRUE(dawg.write_squished_dawg(&file));
  if (dawg.NumEdges() == 0) {
    return; // An automaton of no words (an empty trie's) is no stored form.
  }
  SquishedDawg again(dawg.type(), "tst", PERM_SYSTEM_DICT, 0);
  TFile in;
  in.Open(out.data(), out.size());
  ASSERT_TRUE(again.read_squished_dawg(&in));
  again.set_root_edge_count();
  ASSERT_EQ(WordsOf(again, set), words);
  std::vector<char> out_again;
  TFile file_again;
  file_again.OpenWrite(&out_again);
  ASSERT_TRUE(again.write_squished_dawg(&file_again));
  ASSERT_EQ(out_again, out);
}

TEST_F(HostileInputTest, SquishedDawgs) {
  std::vector<char> good = DawgBytes(*PackWords({"the", "of", "cat", "cats", "co-op", "a"}, set_));
  HostileBytes hostile(14);
  hostile.Sweep(std::string(good.begin(), good.end()), kMutations, kNoise,
                [&](const std::string &bytes) {
                  for (bool swap : {false, true}) {
                    SquishedDawg dawg(DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, 0);
                    TFile file;
                    file.Open(bytes.data(), bytes.size());
                    file.set_swap(swap);
                    if (dawg.read_squished_dawg(&file)) {
                      dawg.set_root_edge_count();
                      ASSERT_LE(static_cast<size_t>(dawg.NumEdges()) * 8 + 10, bytes.size());
                      Exercise(dawg, set_);
                    }
                  }
                });
}

TEST_F(HostileInputTest, DawgComponentsOfAContainer) {
  std::vector<char> good = DawgBytes(*PackWords({"ab", "b"}, set_));
  HostileBytes hostile(15);
  hostile.Sweep(std::string(good.begin(), good.end()), 500, 100, [&](const std::string &bytes) {
    ZorvdataManager mgr;
    std::vector<char> component(bytes.begin(), bytes.end());
    MakeContainer(&mgr, "hostile", {{ZORV_PUNC_DAWG, component}, {ZORV_WORD_DAWG, component}});
    DawgCache cache;
    for (ZorvdataType type : {ZORV_PUNC_DAWG, ZORV_WORD_DAWG}) {
      Dawg *dawg = cache.GetSquishedDawg("tst", type, 0, &mgr);
      if (dawg != nullptr) {
        Exercise(*static_cast<SquishedDawg *>(dawg), set_);
        cache.ReleaseDawg(dawg);
      }
    }
  });
}

// User words and patterns: files of any bytes are read line by line.
TEST_F(HostileInputTest, UserWordAndPatternFiles) {
  const std::string words =
      "the\nof\ncat\nco-op\n\\d\\*x\n\\\\\n(\\a\\A)\n" + std::string(520, 'q');
  ScopedTempDir dir("hostile");
  std::string path = dir.Path("user");
  HostileBytes hostile(16);
  hostile.Sweep(words, 500, 100, [&](const std::string &bytes) {
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    UNICHARSET set = set_;
    Trie word_trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set.size(), 0);
    ASSERT_TRUE(word_trie.read_and_add_word_list(path.c_str(), set, RRP_REVERSE_IF_HAS_RTL));
    Trie pattern_trie(DAWG_KIND_PATTERN, "tst", PERM_USER_PATTERN, set.size(), 0);
    pattern_trie.initialize_patterns(&set);
    ASSERT_TRUE(pattern_trie.read_pattern_list(path.c_str(), set));
    for (Trie *trie : {&word_trie, &pattern_trie}) {
      std::unique_ptr<SquishedDawg> dawg(trie->trie_to_dawg());
      Exercise(*dawg, set);
    }
  });
}

} // namespace
} // namespace zorvangel
