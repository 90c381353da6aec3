// Rows for the paragraph detector's tests and a capture of its diagnostics.
#ifndef ZORVANGEL_TESTS_CCMAIN_PARAGRAPH_TEST_UTIL_H_
#define ZORVANGEL_TESTS_CCMAIN_PARAGRAPH_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "paragraphs_internal.h"

namespace zorvangel {

// What the code run by action wrote to the diagnostic stream (standard
// error while debug_file is empty, as in every test).
inline std::string Diagnostics(const std::function<void()> &action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

// A row with words, its left-most word w pixels wide and 10 high.
inline RowInfo WordRow(int32_t left, int32_t right, int32_t first_word_width = 30,
                       int32_t space = 10) {
  RowInfo info;
  info.left_to_right = true;
  info.left_distance = left;
  info.right_distance = right;
  info.interword_space = space;
  info.word_count = 5;
  info.lword_box = TBOX(0, 0, static_cast<int16_t>(first_word_width), 10);
  info.rword_box = TBOX(0, 0, static_cast<int16_t>(first_word_width), 10);
  info.x_height = 8;
  return info;
}

// Scratch rows bound to the infos, which must outlive them.
inline std::vector<RowScratchRegisters> BindRows(const std::vector<RowInfo> &infos) {
  std::vector<RowScratchRegisters> rows(infos.size());
  for (size_t i = 0; i < infos.size(); ++i) {
    rows[i].Init(infos[i]);
  }
  return rows;
}
// The rows would point into a vector gone at the end of the statement.
std::vector<RowScratchRegisters> BindRows(std::vector<RowInfo> &&infos) = delete;

// Frees the models of a caller's model list.
struct OwnedModels {
  OwnedModels() = default;
  OwnedModels(const OwnedModels &) = delete;
  OwnedModels &operator=(const OwnedModels &) = delete;
  ~OwnedModels() {
    for (auto *model : list) {
      delete model;
    }
  }
  std::vector<ParagraphModel *> list;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCMAIN_PARAGRAPH_TEST_UTIL_H_
