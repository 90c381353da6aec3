/*
 * Exercises a cache that shares loaded dawgs between requesters and counts the holders of each.
 * The fixture serializes a small container into a global buffer, and a counting reader hands that
 * buffer to the containers as if it were the file they name. The tests request and release dawgs,
 * then use the holder count and the read count to tell whether a dawg was shared, kept, purged or
 * loaded again. One test skips the cache and drives the loader directly.
 */
#include "dawg_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dict_fixtures.h"

namespace zorvangel {
namespace {

// Container files served from memory, counting how often one is read.
std::vector<char> g_container;
// Atomic because the thread test may call the reader from several threads; the buffer itself is
// only read by then.
std::atomic<int> g_reads{0};

bool CountingReader(const char * /*filename*/, std::vector<char> *data) {
  ++g_reads;
  *data = g_container;
  // Reading succeeds whatever the name, so a failed load in these tests comes from the container's
  // contents.
  return true;
}

class DawgCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    // The charset must be filled first, since the word lists below are packed through it.
    FillCharset(&set_);
    ZorvdataManager builder;
    std::vector<char> words = DawgBytes(*PackWords({"the", "of", "cat"}, set_));
    std::vector<char> punc = DawgBytes(*PackWords({"(", ")"}, set_, DAWG_KIND_PUNCTUATION));
    builder.OverwriteEntry(ZORV_WORD_DAWG, words.data(), static_cast<int>(words.size()));
    builder.OverwriteEntry(ZORV_PUNC_DAWG, punc.data(), static_cast<int>(punc.size()));
    // Not a dawg at all.
    builder.OverwriteEntry(ZORV_NUMBER_DAWG, "junk", 4);
    builder.Serialize(&g_container);
    // The counter is global and outlives a test, while the thread test expects exactly one read.
    g_reads = 0;
  }

  // A container that reads its file on first use.
  std::unique_ptr<ZorvdataManager> Container(const char *name) {
    auto mgr = std::make_unique<ZorvdataManager>(&CountingReader);
    mgr->LoadFileLater(name);
    return mgr;
  }

  UNICHARSET set_;
};

TEST_F(DawgCacheTest, SharedDawgIsCountedAndKeptAtZero) {
  DawgCache cache;
  auto mgr = Container("/d/tst.traineddata");
  Dawg *first = cache.GetSquishedDawg("tst", ZORV_WORD_DAWG, 0, mgr.get());
  Dawg *second = cache.GetSquishedDawg("tst", ZORV_WORD_DAWG, 0, mgr.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // Each request adds a holder even when the object is shared, so two requests need two releases
  // to come back to 0.
  EXPECT_EQ(cache.Count(first), 2);
  EXPECT_EQ(first->type(), DAWG_KIND_WORD);
  EXPECT_EQ(first->permuter(), PERM_SYSTEM_DICT);
  EXPECT_EQ(first->lang(), "tst");
  EXPECT_TRUE(first->word_in_dawg(Word("cat", set_)));
  EXPECT_TRUE(cache.ReleaseDawg(first));
  EXPECT_TRUE(cache.ReleaseDawg(second));
  // Zero means unheld but still cached; a dawg the cache no longer has gives -1, as after the
  // purge in the next test.
  EXPECT_EQ(cache.Count(first), 0);
  // Requested again before a purge: the same object, without a new read.
  int reads = g_reads;
  auto other = Container("/d/tst.traineddata");
  EXPECT_EQ(cache.GetSquishedDawg("tst", ZORV_WORD_DAWG, 0, other.get()), first);
  EXPECT_EQ(cache.Count(first), 1);
  EXPECT_EQ(g_reads, reads);
  EXPECT_FALSE(other->is_loaded()); // same name: its components are never read
  cache.ReleaseDawg(first);
}

TEST_F(DawgCacheTest, PurgeDeletesUnheldDawgsAndTheNextRequestReadsAgain) {
  DawgCache cache;
  auto mgr = Container("/d/tst.traineddata");
  Dawg *word = cache.GetSquishedDawg("tst", ZORV_WORD_DAWG, 0, mgr.get());
  Dawg *punc = cache.GetSquishedDawg("tst", ZORV_PUNC_DAWG, 0, mgr.get());
  ASSERT_NE(punc, nullptr);
  EXPECT_EQ(punc->type(), DAWG_KIND_PUNCTUATION);
  EXPECT_EQ(punc->permuter(), PERM_PUNCTUATION);
  cache.ReleaseDawg(word);
  cache.PurgeUnusedDawgs();
  // Only the word dawg was at 0 when purged. The pointer is dangling from here on and serves only
  // as a value to look up.
  EXPECT_EQ(cache.Count(word), -1);
  EXPECT_EQ(cache.Count(punc), 1);
  auto fresh = Container("/d/tst.traineddata");
  Dawg *again = cache.GetSquishedDawg("tst", ZORV_WORD_DAWG, 0, fresh.get());
  ASSERT_NE(again, nullptr);
  // The loaded container proves the new read; comparing pointers would not, as a new dawg may get
  // the old address.
  EXPECT_TRUE(fresh->is_loaded());
  cache.ReleaseDawg(again);
  cache.ReleaseDawg(punc);
}

TEST_F(DawgCacheTest, FailedLoadsAreRememberedUntilPurged) {
  DawgCache cache;
  auto mgr = Container("/d/tst.traineddata");
  testing::internal::CaptureStderr();
  // Absent, not a dawg type, and damaged.
  EXPECT_EQ(cache.GetSquishedDawg("tst", ZORV_UNAMBIG_DAWG, 0, mgr.get()), nullptr);
  EXPECT_EQ(cache.GetSquishedDawg("tst", ZORV_UNICHARSET, 0, mgr.get()), nullptr);
  // The entry holds the four bytes "junk", too few even for the magic, size and count that open a
  // dawg file.
  EXPECT_EQ(cache.GetSquishedDawg("tst", ZORV_NUMBER_DAWG, 0, mgr.get()), nullptr);
  testing::internal::GetCapturedStderr();
  // A second request answers at once, even from a container that has it.
  std::vector<char> words = DawgBytes(*PackWords({"x"}, set_));
  mgr->OverwriteEntry(ZORV_UNAMBIG_DAWG, words.data(), static_cast<int>(words.size()));
  EXPECT_EQ(cache.GetSquishedDawg("tst", ZORV_UNAMBIG_DAWG, 0, mgr.get()), nullptr);
  cache.PurgeUnusedDawgs();
  // The purge dropped the remembered failure too, so this request reaches the entry overwritten
  // above.
  Dawg *unambig = cache.GetSquishedDawg("tst", ZORV_UNAMBIG_DAWG, 0, mgr.get());
  ASSERT_NE(unambig, nullptr);
  EXPECT_EQ(unambig->permuter(), PERM_SYSTEM_DICT);
  cache.ReleaseDawg(unambig);
}

TEST_F(DawgCacheTest, KindAndPermuterByComponent) {
  struct Case {
    ZorvdataType component;
    DawgKind kind;
    int permuter;
  } cases[] = {
      {ZORV_PUNC_DAWG, DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION},
      {ZORV_LSTM_PUNC_DAWG, DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION},
      {ZORV_WORD_DAWG, DAWG_KIND_WORD, PERM_SYSTEM_DICT},
      {ZORV_LSTM_WORD_DAWG, DAWG_KIND_WORD, PERM_SYSTEM_DICT},
      {ZORV_UNAMBIG_DAWG, DAWG_KIND_WORD, PERM_SYSTEM_DICT},
      {ZORV_NUMBER_DAWG, DAWG_KIND_NUMBER, PERM_NUMBER},
      {ZORV_LSTM_NUMBER_DAWG, DAWG_KIND_NUMBER, PERM_NUMBER},
      {ZORV_FREQ_DAWG, DAWG_KIND_WORD, PERM_FREQ_DICT},
      {ZORV_BIGRAM_DAWG, DAWG_KIND_WORD, PERM_COMPOUND},
  };
  // All components get the same bytes, so the differing kinds and permuters can only come from the
  // component type.
  std::vector<char> bytes = DawgBytes(*PackWords({"ab"}, set_));
  ZorvdataManager mgr;
  std::vector<std::pair<ZorvdataType, std::vector<char>>> parts;
  for (const Case &c : cases) {
    parts.emplace_back(c.component, bytes);
  }
  // Valid dawg bytes again, so the null result at the end is due to the type and not to damaged
  // data.
  parts.emplace_back(ZORV_LSTM, bytes);
  MakeContainer(&mgr, "mem", parts);
  for (const Case &c : cases) {
    DawgLoader loader("tst", &mgr, c.component, 0);
    std::unique_ptr<SquishedDawg> dawg(loader.Load());
    ASSERT_NE(dawg, nullptr) << c.component;
    EXPECT_EQ(dawg->type(), c.kind) << c.component;
    EXPECT_EQ(dawg->permuter(), c.permuter) << c.component;
    // "ab" is the only word, so the root has the single edge for "a".
    EXPECT_EQ(dawg->root_edge_count(), 1) << c.component;
  }
  DawgLoader other("tst", &mgr, ZORV_LSTM, 0);
  EXPECT_EQ(other.Load(), nullptr);
}

TEST_F(DawgCacheTest, ReleasingADawgTheCacheNeverHeldIsRefused) {
  DawgCache cache;
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_.size(), 0);
  EXPECT_FALSE(cache.ReleaseDawg(&trie));
}

TEST_F(DawgCacheTest, DestructionWarnsAboutDawgsStillHeld) {
  auto mgr = Container("/d/tst.traineddata");
  auto *cache = new DawgCache;
  Dawg *held = cache->GetSquishedDawg("tst", ZORV_WORD_DAWG, 0, mgr.get());
  Dawg *released = cache->GetSquishedDawg("tst", ZORV_PUNC_DAWG, 0, mgr.get());
  cache->ReleaseDawg(released);
  testing::internal::CaptureStderr();
  // The cache is on the heap so that its destructor runs while stderr is captured.
  delete cache;
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, testing::HasSubstr("WARNING! LEAK! object"));
  // The id is the container's file name followed directly by the component's name, which is why a
  // second container of the same name finds the same dawg.
  EXPECT_THAT(log, testing::HasSubstr("still has count 1 (id /d/tst.traineddataword-dawg)\n"));
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("punc-dawg")));
  delete held; // the cache left it alone
}

// Engines on threads, each with its own container of the same file (a
// container belongs to one engine: it reads its file on first use).
TEST_F(DawgCacheTest, FirstRequestsOnThreadsLoadOnce) {
  DawgCache cache;
  std::vector<std::unique_ptr<ZorvdataManager>> mgrs;
  for (int i = 0; i < 8; ++i) {
    mgrs.push_back(Container("/d/tst.traineddata"));
  }
  // Sized before the threads start: each thread writes only its own slot, so the vector needs no
  // lock, and the slots are read only after the joins.
  std::vector<Dawg *> got(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back(
        [&, i] { got[i] = cache.GetSquishedDawg("tst", ZORV_WORD_DAWG, 0, mgrs[i].get()); });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  ASSERT_NE(got[0], nullptr);
  for (Dawg *d : got) {
    EXPECT_EQ(d, got[0]);
  }
  EXPECT_EQ(cache.Count(got[0]), 8);
  // Eight containers could each have read the file; one read shows that the other seven requests
  // were served by the first load.
  EXPECT_EQ(g_reads, 1);
  for (Dawg *d : got) {
    cache.ReleaseDawg(d);
  }
}

} // namespace
} // namespace zorvangel
