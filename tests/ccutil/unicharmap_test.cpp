/*
 * Checks UNICHARMAP, which maps byte strings to ids by walking one level per byte. Small fixed
 * sets first pin down prefixes, length limits, replacement, clearing and extreme ids. Then random
 * sets go into both the map and PlainMap, a simple model with the same lookups, and the two must
 * give the same answers. Both have to receive the same inserts in the same order and be emptied
 * together, or the comparison means nothing.
 */
#include "unicharmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// One key is a prefix of the other, so the node for "a" both carries an id and leads on to "ab". A
// fresh fixture is built for each test, so inserts do not leak between them.
class UnicharmapTest : public testing::Test {
 protected:
  void SetUp() override {
    map_.insert("a", 3);
    map_.insert("ab", 4);
  }
  UNICHARMAP map_;
};

TEST_F(UnicharmapTest, LookupsFollowTheStoredPaths) {
  // The shortest stored prefix wins: "ab" matches too, but the answer is 1.
  EXPECT_EQ(map_.minmatch("abc"), 1);
  EXPECT_TRUE(map_.contains("ab", 2));
  EXPECT_TRUE(map_.contains("abc", 2));
  EXPECT_FALSE(map_.contains("abc", 3)); // No level below ab.
  EXPECT_TRUE(map_.contains("a", 1));
  EXPECT_EQ(map_.unichar_to_id("ab", 30), 4); // The walk stops at the NUL.
  EXPECT_EQ(map_.unichar_to_id("abc", 1), 3);
  EXPECT_FALSE(map_.contains("b", 1));
  EXPECT_EQ(map_.minmatch("b"), 0);
}

TEST_F(UnicharmapTest, LengthsOutsideOneToThirtyFindNothing) {
  EXPECT_FALSE(map_.contains("a", 0));
  // The length is judged by itself: 31 is refused although the text ends after one byte.
  EXPECT_FALSE(map_.contains("a", 31));
  EXPECT_FALSE(map_.contains("a", -1));
  EXPECT_FALSE(map_.contains("", 1));
  EXPECT_FALSE(map_.contains(nullptr, 1));
  EXPECT_EQ(map_.unichar_to_id("a", 0), INVALID_UNICHAR_ID);
  EXPECT_EQ(map_.unichar_to_id("", 1), INVALID_UNICHAR_ID);
}

TEST_F(UnicharmapTest, MissingPathIsAbsentNotACrash) {
  // This path fails at its first byte, while the next one follows "ab" and fails at the level
  // below.
  EXPECT_EQ(map_.unichar_to_id("xyz", 3), INVALID_UNICHAR_ID);
  EXPECT_EQ(map_.unichar_to_id("abz", 3), INVALID_UNICHAR_ID);
}

TEST_F(UnicharmapTest, ReinsertKeepsTheLaterIdAndEmptyTextIsIgnored) {
  // The second insert replaces id 4 from the fixture.
  map_.insert("ab", 7);
  map_.insert("", 9);
  EXPECT_EQ(map_.unichar_to_id("ab", 2), 7);
  EXPECT_EQ(map_.minmatch(""), 0);
}

TEST_F(UnicharmapTest, ClearEmptiesTheMap) {
  map_.clear();
  EXPECT_FALSE(map_.contains("a", 1));
  EXPECT_FALSE(map_.contains("ab", 2));
  EXPECT_EQ(map_.minmatch("abc"), 0);
  // A cleared map must still accept new entries.
  map_.insert("b", 1);
  EXPECT_TRUE(map_.contains("b", 1));
}

TEST(UnicharmapPrefixTest, PrefixOnlyNodeCarriesNoId) {
  UNICHARMAP map;
  // Only "ab" is stored; the node for "a" exists just as a step on the way and must not count as a
  // match.
  map.insert("ab", 4);
  EXPECT_FALSE(map.contains("a", 1));
  EXPECT_EQ(map.minmatch("a"), 0);
  EXPECT_EQ(map.minmatch("abc"), 2);
}

TEST(UnicharmapBytesTest, HighBytesIndexAsUnsigned) {
  UNICHARMAP map;
  const std::string euro = "\xE2\x82\xAC";
  // The largest byte value at the greatest length that contains() accepts, so the last slot is
  // used on all 30 levels.
  const std::string last(30, '\xFF');
  map.insert(euro.c_str(), 5);
  map.insert(last.c_str(), 6);
  EXPECT_EQ(map.unichar_to_id(euro.c_str(), 3), 5);
  EXPECT_TRUE(map.contains(last.c_str(), 30));
  EXPECT_EQ(map.minmatch((euro + "x").c_str()), 3);
}

// The ids at the ends of their range come back as stored; the negative ones
// are kept but count as absent.
TEST(UnicharmapIdsTest, ExtremeIdsComeBackAsStored) {
  const struct {
    const char *text;
    UNICHAR_ID id;
    bool present;
  } kCases[] = {
      {"a", 0, true},
      {"ab", 1, true},
      {"b", INT_MAX, true},
      {"ba", INT_MAX - 1, true},
      {"c", -2, false},
      {"ca", INT_MIN, false},
      {"d", INVALID_UNICHAR_ID, false},
  };
  UNICHARMAP map;
  for (const auto &c : kCases) {
    map.insert(c.text, c.id);
  }
  // Lookups start only after all inserts, so this also shows that adding "ab" leaves the id of "a"
  // untouched.
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text);
    const int length = static_cast<int>(strlen(c.text));
    EXPECT_EQ(map.unichar_to_id(c.text, length), c.id);
    EXPECT_EQ(map.contains(c.text, length), c.present);
  }
  // Both "c" and "ca" hold negative ids, so no prefix counts as a match.
  EXPECT_EQ(map.minmatch("ca"), 0);
  EXPECT_EQ(map.minmatch("ba"), 1);
}

// The documented behaviour over a plain ordered map, to hold the trie to.
class PlainMap {
 public:
  // A repeated text overwrites its id, and an empty one is ignored, as in the map under test.
  void insert(const std::string &text, UNICHAR_ID id) {
    if (!text.empty()) {
      ids_[text] = id;
    }
  }
  UNICHAR_ID unichar_to_id(const char *text, int length) const {
    // Unlike contains(), this lookup has no upper limit on the length.
    if (length < 1 || *text == '\0') {
      return INVALID_UNICHAR_ID;
    }
    auto it = ids_.find(Prefix(text, length));
    return it == ids_.end() ? INVALID_UNICHAR_ID : it->second;
  }
  bool contains(const char *text, int length) const {
    if (*text == '\0' || length < 1 || length > kMaxUnicharLen) {
      return false;
    }
    auto it = ids_.find(Prefix(text, length));
    return it != ids_.end() && it->second >= 0;
  }
  // Tries prefixes from one byte upwards and passes over negative ids. With "a" at -2 and "ab" at
  // 4, "abc" gives 2.
  int minmatch(const char *text) const {
    const int size = static_cast<int>(strlen(text));
    for (int n = 1; n <= size; ++n) {
      auto it = ids_.find(std::string(text, n));
      if (it != ids_.end() && it->second >= 0) {
        return n;
      }
    }
    return 0;
  }
  const std::map<std::string, UNICHAR_ID> &ids() const { return ids_; }

 private:
  // Cuts at the terminator or at length, whichever comes first: "ab" with length 30 stays "ab".
  // Callers refuse lengths below 1 beforehand, since a negative one would become a huge size_t.
  static std::string Prefix(const char *text, int length) {
    return std::string(text, strnlen(text, static_cast<size_t>(length)));
  }
  std::map<std::string, UNICHAR_ID> ids_;
};

// Texts from a few bytes, so that they share prefixes and extend each other;
// the high bytes check the unsigned indexing.
std::string RandomText(std::mt19937 *rng, int max_length) {
  static const char kBytes[] = {'a', 'b', 'c', '\x01', '\x7F', '\x80', '\xC3', '\xFF'};
  std::uniform_int_distribution<int> length(1, max_length);
  // The bounds are inclusive, hence the - 1: eight bytes give indexes 0 to 7. None of them is NUL,
  // so a text's size equals its strlen.
  std::uniform_int_distribution<size_t> byte(0, sizeof(kBytes) - 1);
  std::string text(static_cast<size_t>(length(*rng)), ' ');
  for (char &c : text) {
    c = kBytes[byte(*rng)];
  }
  return text;
}

void ExpectSameAnswers(const UNICHARMAP &map, const PlainMap &plain, const std::string &text,
                       int length) {
  SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes, length " << length);
  EXPECT_EQ(map.unichar_to_id(text.c_str(), length), plain.unichar_to_id(text.c_str(), length));
  EXPECT_EQ(map.contains(text.c_str(), length), plain.contains(text.c_str(), length));
  EXPECT_EQ(map.minmatch(text.c_str()), plain.minmatch(text.c_str()));
}

TEST(UnicharmapRandomTest, AgreesWithAPlainMapOnRandomSets) {
  // The fixed seed makes a failure repeatable within the same build.
  std::mt19937 rng(69);
  for (int round = 0; round < 40; ++round) {
    UNICHARMAP map;
    PlainMap plain;
    std::uniform_int_distribution<int> count(0, 300);
    // Negative ids are drawn too, which covers entries that are stored but count as absent.
    std::uniform_int_distribution<int> id(-2, 5000);
    // Some sets go past the longest character so the walk meets deep levels.
    const int max_length = round % 4 == 0 ? kMaxUnicharLen + 4 : 6;
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
      const int n = count(rng);
      for (int i = 0; i < n; ++i) {
        const std::string text = RandomText(&rng, max_length);
        const UNICHAR_ID value = id(rng);
        map.insert(text.c_str(), value);
        plain.insert(text, value);
      }
      // Reads back from the model and not from the inserted values, because a text drawn twice
      // keeps only its later id.
      for (const auto &[text, value] : plain.ids()) {
        ASSERT_EQ(map.unichar_to_id(text.c_str(), static_cast<int>(text.size())), value);
        // Length 1 asks for a prefix, the full size for the text itself, and three more must stop
        // at the terminator.
        for (int length : {1, static_cast<int>(text.size()), static_cast<int>(text.size()) + 3}) {
          ExpectSameAnswers(map, plain, text, length);
        }
      }
      std::uniform_int_distribution<int> length(-1, kMaxUnicharLen + 2);
      // The range reaches past both ends of the accepted lengths, and the texts may be two bytes
      // longer than the longest stored one.
      for (int i = 0; i < 300; ++i) {
        ExpectSameAnswers(map, plain, RandomText(&rng, max_length + 2), length(rng));
      }
      // Cleared and filled again, nothing of the first set may remain.
      map.clear();
      // The model must be emptied with the map, or the next fill would be compared against entries
      // that the map no longer has.
      plain = PlainMap();
      ExpectSameAnswers(map, plain, "a", 1);
    }
  }
}

} // namespace
} // namespace zorvangel
