// Words, blank-normalised text and edit distance, for the suites that
// measure how closely a page was read against its truth.
#ifndef ZORVANGEL_TESTS_COMMON_TEXT_ERRORS_H_
#define ZORVANGEL_TESTS_COMMON_TEXT_ERRORS_H_

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace zorvangel {

// The blank-separated words of a text.
inline std::vector<std::string> Words(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

// The words joined by single blanks: line breaks and runs of blanks do not
// count as errors.
inline std::string Normalised(const std::string &text) {
  std::string joined;
  for (const std::string &word : Words(text)) {
    joined += (joined.empty() ? "" : " ") + word;
  }
  return joined;
}

// Insertions, deletions and substitutions that turn a into b (characters of
// strings, or words of word lists).
template <typename Sequence>
int EditDistance(const Sequence &a, const Sequence &b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) {
    row[j] = static_cast<int>(j);
  }
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_TEXT_ERRORS_H_
