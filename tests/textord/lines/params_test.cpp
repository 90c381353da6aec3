/*
 * Looks parameters up by name in the typed vectors of the global registry and checks that they are
 * there, several of them with their default, address or help text. The lookup is a linear search
 * that gives null for an unknown name, so the test asserts a non-null result before it reads
 * through the pointer.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "devanagari_processing.h"
#include "edgblob.h"
#include "params.h"
#include "rowmaking.h"

namespace zorvangel {
namespace {

// P is deduced from the vector, so one template serves int, bool and double parameters; the entry
// returned still belongs to the registry.
template <class P>
const P *FindParam(const std::vector<P *> &vec, const char *name) {
  for (const P *p : vec) {
    if (strcmp(p->name_str(), name) == 0) {
      return p;
    }
  }
  return nullptr;
}

// A few global parameters of text ordering, checked by name in the registry
// with their defaults and help texts.
TEST(TextordGlobalParams, RegisteredWithDefaults) {
  // Naming the parameters links their source files into the test.
  EXPECT_FALSE(textord_show_final_blobs);
  EXPECT_FALSE(edges_debug);
  EXPECT_EQ(devanagari_split_debuglevel, 0);
  const ParamsVectors *g = GlobalParams();
  const IntParam *test_x = FindParam(g->int_params, "textord_test_x");
  ASSERT_NE(test_x, nullptr);
  // Compares addresses: the registry must hold the global object itself, not another parameter of
  // the same name.
  EXPECT_EQ(test_x, &textord_test_x);
  EXPECT_EQ(test_x->value(), -2147483647);
  EXPECT_STREQ(test_x->info_str(), "coord of test pt");
  const DoubleParam *skew = FindParam(g->double_params, "textord_skew_ile");
  ASSERT_NE(skew, nullptr);
  EXPECT_EQ(skew->value(), 0.5);
  const BoolParam *oldbl = FindParam(g->bool_params, "textord_old_baselines");
  ASSERT_NE(oldbl, nullptr);
  EXPECT_TRUE(oldbl->value());
  const DoubleParam *boxarea = FindParam(g->double_params, "edges_boxarea");
  ASSERT_NE(boxarea, nullptr);
  EXPECT_EQ(boxarea->value(), 0.875);
  EXPECT_NE(FindParam(g->int_params, "devanagari_split_debuglevel"), nullptr);
  EXPECT_NE(FindParam(g->bool_params, "devanagari_split_debugimage"), nullptr);
  int textord_count = 0;
  // The comparison stops after 8 characters, so it matches the prefix, and its bool result adds 0
  // or 1.
  for (auto *p : g->bool_params)
    textord_count += strncmp(p->name_str(), "textord_", 8) == 0;
  for (auto *p : g->int_params)
    textord_count += strncmp(p->name_str(), "textord_", 8) == 0;
  for (auto *p : g->double_params)
    textord_count += strncmp(p->name_str(), "textord_", 8) == 0;
  EXPECT_GE(textord_count, 50);
}

} // namespace
} // namespace zorvangel
