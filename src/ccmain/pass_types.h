// What the engine's recognition passes share: a word of a pass, a word
// classifier, a file the engine made for a while, and the margin of word
// images.
#ifndef ZORVANGEL_CCMAIN_PASS_TYPES_H_
#define ZORVANGEL_CCMAIN_PASS_TYPES_H_

#include <cstdio>
#include <string>

#include "genericvector.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"

namespace zorvangel {

class Zorvangel;

// One word of a recognition pass: the page's result for it (which the
// words a classifier returns may replace), its row and block, the record
// before it in the pass, and one scratch result per language engine,
// sub-language engines first and the primary engine last.
struct WordData {
  WordData() = default;
  // The iterator's current word, row and block.
  explicit WordData(const PAGE_RES_IT &page_res_it)
      : word(page_res_it.word()), row(page_res_it.row()->row), block(page_res_it.block()->block) {}

  WERD_RES *word = nullptr;
  ROW *row = nullptr;
  BLOCK *block = nullptr;
  WordData *previous_word = nullptr;
  PointerVector<WERD_RES> language_results;
};

// A file that its holder made: removed when another takes its place, when
// it is dropped, and with the holder.
class OwnedFile {
 public:
  OwnedFile() = default;
  ~OwnedFile() { Remove(); }
  OwnedFile(const OwnedFile &) = delete;
  OwnedFile &operator=(const OwnedFile &) = delete;

  const std::string &path() const { return path_; }
  bool empty() const { return path_.empty(); }
  void Take(const std::string &path) {
    Remove();
    path_ = path;
  }
  void Remove() {
    if (!path_.empty()) {
      std::remove(path_.c_str());
      path_.clear();
    }
  }

 private:
  std::string path_;
};

// A word classifier of a pass: it fills out_words with new results, or
// leaves it empty and puts its result into *in_word.
using WordRecognizer = void (Zorvangel::*)(const WordData &word_data, WERD_RES **in_word,
                                           PointerVector<WERD_RES> *out_words);

// Word images are cut with this much margin on each side.
constexpr int kWordImagePadding = 4;

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PASS_TYPES_H_
