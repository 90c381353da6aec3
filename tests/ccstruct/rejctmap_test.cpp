/*
 * Checks how the flags of a REJ combine into a verdict, and how a REJMAP applies them across a
 * word. Single REJ objects are tested against a table of flag sets; maps are mostly compared
 * through their printed form, a quoted string with one display character per position. The last
 * test covers indexes past the end.
 */
#include "rejctmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace zorvangel {
namespace {

REJ With(std::initializer_list<REJ_FLAGS> flags) {
  REJ rej;
  for (REJ_FLAGS flag : flags) {
    rej.set_flag(flag);
  }
  return rej;
}

// What print writes for the map.
std::string Printed(const REJMAP &map) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  map.print(out);
  // Closing the stream brings buffer and size up to date, so the text is read only afterwards. The
  // string copies it, and the buffer is then ours to free.
  fclose(out);
  std::string text(buffer, size);
  free(buffer);
  return text;
}

TEST(RejTest, Verdicts) {
  // The rows show which accept flag outweighs which reject flag: R_NN_ACCEPT clears R_BAD_PERMUTER
  // but not R_HYPHEN, R_MM_ACCEPT clears R_HYPHEN but not R_BAD_QUALITY, and R_QUALITY_ACCEPT
  // clears that but not R_ROW_REJ. The second row is accepted yet still permanently rejected, so
  // perm can't be derived from rejected.
  struct Case {
    std::initializer_list<REJ_FLAGS> flags;
    bool rejected;
    bool perm;
    char display;
  } cases[] = {
      {{}, false, false, '1'},
      {{R_MINIMAL_REJ_ACCEPT, R_EDGE_CHAR}, false, true, '0'},
      {{R_MINIMAL_REJ_ACCEPT, R_DOC_REJ}, false, false, '1'},
      {{R_BAD_PERMUTER}, true, false, '3'},
      {{R_BAD_PERMUTER, R_NN_ACCEPT}, false, false, '1'},
      {{R_BAD_PERMUTER, R_HYPHEN_ACCEPT}, false, false, '1'},
      {{R_BAD_PERMUTER, R_DUBIOUS}, true, false, '2'},
      {{R_HYPHEN, R_NN_ACCEPT}, true, false, '2'},
      {{R_HYPHEN, R_NN_ACCEPT, R_MM_ACCEPT}, false, false, '1'},
      {{R_BAD_QUALITY, R_MM_ACCEPT}, true, false, '2'},
      {{R_BAD_QUALITY, R_MM_ACCEPT, R_QUALITY_ACCEPT}, false, false, '1'},
      {{R_ROW_REJ, R_QUALITY_ACCEPT}, true, false, '2'},
      {{R_ZORV_FAILURE}, true, true, '0'},
      {{R_UNLV_REJ}, true, false, '2'},
  };
  for (const Case &c : cases) {
    REJ rej = With(c.flags);
    EXPECT_EQ(c.rejected, rej.is_rejected());
    EXPECT_EQ(!c.rejected, rej.is_accepted());
    EXPECT_EQ(c.perm, rej.is_perm_rejected());
    EXPECT_EQ(c.rejected && !c.perm, rej.is_recoverable());
    EXPECT_EQ(c.display, rej.display_char());
  }
}

TEST(RejTest, FullPrintOrder) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  With({R_HYPHEN_ACCEPT}).full_print(out);
  fclose(out);
  std::string text(buffer, size);
  free(buffer);
  EXPECT_EQ(0u, text.find("R_ZORV_FAILURE: F\nR_SMALL_XHT: F\n"));
  EXPECT_NE(std::string::npos,
            text.find("R_UNLV_REJ: F\nR_HYPHEN_ACCEPT: T\nR_NN_ACCEPT: F\nR_MM_ACCEPT: F\n"));
  EXPECT_NE(std::string::npos, text.find("R_MINIMAL_REJ_ACCEPT: F\n"));
  int lines = 0;
  for (char ch : text) {
    lines += ch == '\n';
  }
  EXPECT_EQ(27, lines);
}

TEST(RejmapTest, WholeWordSettersTouchAcceptedPositionsOnly) {
  REJMAP map;
  map.initialise(3);
  map[1].set_flag(R_ZORV_FAILURE);
  map[2].set_flag(R_DUBIOUS);
  EXPECT_EQ("\"102\"", Printed(map));
  map.rej_word_bad_quality();
  EXPECT_TRUE(map[0].flag(R_BAD_QUALITY));
  EXPECT_FALSE(map[1].flag(R_BAD_QUALITY));
  EXPECT_FALSE(map[2].flag(R_BAD_QUALITY));
  // Unlike the bad quality call, this one also marks positions already rejected: 0 and 2 were
  // recoverable and now print as 0.
  map.rej_word_small_xht();
  EXPECT_EQ("\"000\"", Printed(map));
  EXPECT_EQ(0, map.accept_count());
  EXPECT_FALSE(map.recoverable_rejects());

  REJMAP empty;
  empty.rej_word_small_xht();
  EXPECT_EQ(0, empty.accept_count());
  EXPECT_EQ("\"\"", Printed(empty));
}

TEST(RejmapTest, CountsCopiesAndRemoval) {
  REJMAP map;
  map.initialise(4);
  map[1].set_flag(R_BAD_QUALITY);
  EXPECT_EQ("\"1211\"", Printed(map));
  EXPECT_EQ(3, map.accept_count());
  EXPECT_TRUE(map.recoverable_rejects());
  // R_BAD_QUALITY alone is recoverable but doesn't count here; the R_BAD_PERMUTER set next does.
  EXPECT_FALSE(map.quality_recoverable_rejects());
  map[3].set_flag(R_BAD_PERMUTER);
  EXPECT_TRUE(map.quality_recoverable_rejects());

  REJMAP copy(map);
  map.remove_pos(0);
  EXPECT_EQ("\"213\"", Printed(map));
  EXPECT_EQ("\"1213\"", Printed(copy));
  copy = map;
  EXPECT_EQ(3, copy.length());

  REJMAP one;
  one.initialise(1);
  one.remove_pos(0);
  EXPECT_EQ(0, one.length());
}

TEST(RejmapDeathTest, RemovingPastTheEndAborts) {
  REJMAP map;
  map.initialise(2);
  // The statement runs in a child process, so this map still has its two positions, 0 and 1, for
  // the next check.
  EXPECT_DEATH(map.remove_pos(2), "pos < len");
  EXPECT_DEATH(map[2], "index < len");
}

} // namespace
} // namespace zorvangel
