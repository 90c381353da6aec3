/*
 * Checks the registration of layout parameters: each is looked up by name in the process-wide
 * lists from GlobalParams(), then its current value and help text are compared with literals.
 * Integer and boolean parameters run through tables, while the two double parameters are checked
 * one by one. Because live globals are read, a test in the same process that changes one of these
 * values must restore it, or the default checks here fail.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "aligned_runs.h"
#include "params.h"
#include "tab_vectors.h"

namespace zorvangel {

// Defined without a header by the modules that own them.
extern BoolParam textord_tabfind_find_tables;
extern IntParam textord_tabfind_show_images;
extern IntParam textord_tabfind_show_strokewidths;

namespace {

// P is deduced from the vector, so passing int_params, bool_params or double_params also fixes the
// type of the returned pointer.
template <class P>
const P *FindParam(const std::vector<P *> &vec, const char *name) {
  // The empty braces stand for a second list, so vec alone supplies the candidates.
  return ParamUtils::FindParam<P>(name, vec, {});
}

// Starts with a space because it is appended to an edge name: "Left edge" gives "Left edge of
// debug reporting rectangle in...". The right and bottom texts lack the word "reporting", so they
// are spelled out whole.
const char *const kRegionHelp =
    " of debug reporting rectangle in Leptonica coords (bottom=0/top=height), with horizontal "
    "lines x/y-flipped";

TEST(LayoutParams, FifteenRegisteredWithDefaultsAndHelp) {
  // Naming one parameter of each module links its file into the test.
  EXPECT_TRUE(textord_tabfind_find_tables);
  EXPECT_EQ(textord_tabfind_show_images, 0);
  EXPECT_EQ(textord_tabfind_show_strokewidths, 0);
  EXPECT_EQ(textord_debug_tabfind, 0);
  const ParamsVectors *g = GlobalParams();
  struct IntCase {
    const char *name;
    int value;
    // A std::string, since two entries are joined at run time; comparing it with info_str() then
    // compares characters, not pointers.
    std::string help;
  } ints[] = {
      {"textord_debug_tabfind", 0, "Debug tab finding"},
      {"textord_debug_bugs", 0, "Turn on output related to bugs in tab finding"},
      {"textord_testregion_left", -1, std::string("Left edge") + kRegionHelp},
      {"textord_testregion_top", 2147483647, std::string("Top edge") + kRegionHelp},
      {"textord_testregion_right", 2147483647,
       "Right edge of debug rectangle in Leptonica coords (bottom=0/top=height), with "
       "horizontal lines x/y-flipped"},
      {"textord_testregion_bottom", -1,
       "Bottom edge of debug rectangle in Leptonica coords (bottom=0/top=height), with "
       "horizontal lines x/y-flipped"},
      {"textord_tabfind_show_images", 0, "Show image blobs"},
      {"textord_tabfind_show_strokewidths", 0, "Show stroke widths"},
  };
  for (const IntCase &c : ints) {
    const IntParam *p = FindParam(g->int_params, c.name);
    // Ends the test on a missing name, before p is dereferenced; later entries then go unchecked.
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->value(), c.value) << c.name;
    EXPECT_EQ(p->info_str(), c.help) << c.name;
  }
  struct BoolCase {
    const char *name;
    bool value;
    const char *help;
  } bools[] = {
      {"textord_debug_printable", false, "Make debug windows printable"},
      {"textord_tabfind_find_tables", true, "run table detection"},
      {"textord_tabfind_only_strokewidths", false, "Only run stroke widths"},
      {"textord_tabfind_show_initialtabs", false, "Show tab candidates"},
      {"textord_tabfind_show_finaltabs", false, "Show tab vectors"},
  };
  for (const BoolCase &c : bools) {
    const BoolParam *p = FindParam(g->bool_params, c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->value(), c.value) << c.name;
    EXPECT_STREQ(p->info_str(), c.help) << c.name;
  }
  const DoubleParam *gap = FindParam(g->double_params, "textord_tabvector_vertical_gap_fraction");
  ASSERT_NE(gap, nullptr);
  // Exact comparison works because 0.5 has an exact binary representation.
  EXPECT_EQ(gap->value(), 0.5);
  EXPECT_STREQ(gap->info_str(),
               "max fraction of mean blob width allowed for vertical gaps in vertical text");
  const DoubleParam *ratio = FindParam(g->double_params, "textord_tabvector_vertical_box_ratio");
  ASSERT_NE(ratio, nullptr);
  EXPECT_EQ(ratio->value(), 0.5);
  EXPECT_STREQ(ratio->info_str(), "Fraction of box matches required to declare a line vertical");
}

} // namespace
} // namespace zorvangel
