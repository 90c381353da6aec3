// Checks a registry against a table of parameters: each kind's rows must
// sit next to each other in the registry, in table order, with the table's
// help texts, defaults and flags.
#ifndef ZORVANGEL_TESTS_COMMON_PARAM_TABLE_H_
#define ZORVANGEL_TESTS_COMMON_PARAM_TABLE_H_

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "params.h"

namespace zorvangel {

struct ParamRow {
  char kind; // 'i' int, 'b' bool, 'd' double, 's' string
  const char *name;
  double number;    // the default of a numeric or bool parameter
  const char *text; // the default of a string parameter
  const char *help;
  bool init;
};

namespace param_table_internal {

template <class P>
void ExpectRun(const std::vector<P *> &registered, const std::vector<const ParamRow *> &rows) {
  if (rows.empty()) {
    return;
  }
  size_t start = 0;
  while (start < registered.size() && strcmp(registered[start]->name_str(), rows[0]->name) != 0) {
    ++start;
  }
  ASSERT_LT(start, registered.size()) << rows[0]->name << " is not registered";
  ASSERT_LE(start + rows.size(), registered.size()) << "too few follow " << rows[0]->name;
  for (size_t i = 0; i < rows.size(); ++i) {
    const P *param = registered[start + i];
    const ParamRow &row = *rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(param->name_str(), row.name);
    EXPECT_STREQ(param->info_str(), row.help);
    EXPECT_EQ(param->is_init(), row.init);
    bool debug = strstr(row.name, "debug") != nullptr || strstr(row.name, "display") != nullptr;
    EXPECT_EQ(param->is_debug(), debug);
    if constexpr (std::is_same_v<P, StringParam>) {
      EXPECT_EQ(param->default_value(), std::string(row.text));
      EXPECT_EQ(param->value(), std::string(row.text));
    } else {
      EXPECT_EQ(static_cast<double>(param->default_value()), row.number);
      EXPECT_EQ(static_cast<double>(param->value()), row.number);
    }
  }
}

} // namespace param_table_internal

inline void ExpectParamTable(const ParamsVectors &vec, const std::vector<ParamRow> &table) {
  std::vector<const ParamRow *> ints, bools, doubles, strings;
  for (const ParamRow &row : table) {
    switch (row.kind) {
      case 'i':
        ints.push_back(&row);
        break;
      case 'b':
        bools.push_back(&row);
        break;
      case 'd':
        doubles.push_back(&row);
        break;
      default:
        strings.push_back(&row);
        break;
    }
  }
  param_table_internal::ExpectRun(vec.int_params, ints);
  param_table_internal::ExpectRun(vec.bool_params, bools);
  param_table_internal::ExpectRun(vec.double_params, doubles);
  param_table_internal::ExpectRun(vec.string_params, strings);
}

// The registry's entry count over all kinds.
inline size_t ParamCount(const ParamsVectors &vec) {
  return vec.int_params.size() + vec.bool_params.size() + vec.double_params.size() +
         vec.string_params.size();
}

// Where a named parameter sits among its kind; -1 when absent.
template <class P>
int ParamIndex(const std::vector<P *> &registered, const char *name) {
  for (size_t i = 0; i < registered.size(); ++i) {
    if (strcmp(registered[i]->name_str(), name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_PARAM_TABLE_H_
