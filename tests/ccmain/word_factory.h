// Page words for tests: words of fake blobs, and results over them with a
// best choice of a given score.
#ifndef ZORVANGEL_TESTS_CCMAIN_WORD_FACTORY_H_
#define ZORVANGEL_TESTS_CCMAIN_WORD_FACTORY_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "choices.h"
#include "pageres.h"
#include "rect.h"
#include "stepblob.h"
#include "tiny_language.h"
#include "unicharset.h"
#include "werd.h"

namespace zorvangel {

// Words of one fake blob per box; the fixture owns the page words.
class WordFactory {
 public:
  WERD *Word(std::initializer_list<TBOX> boxes) {
    C_BLOB_LIST blobs;
    C_BLOB_IT it(&blobs);
    for (const TBOX &box : boxes) {
      it.add_to_end(C_BLOB::FakeBlob(box));
    }
    words_.emplace_back(new WERD(&blobs, 1, nullptr));
    return words_.back().get();
  }

  // A result over a word of one box with a best choice of the given score;
  // no_choice leaves it without one.
  WERD_RES *Result(int left, int right, float rating, float certainty, uint8_t permuter,
                   bool no_choice = false) {
    auto *res = new WERD_RES(Word({TBOX(left, 0, right, 10)}));
    if (!no_choice) {
      auto *choice = new WERD_CHOICE(&charset_, 1);
      choice->append_unichar_id(3, 1, rating, certainty);
      choice->set_rating(rating);
      choice->set_certainty(certainty);
      choice->set_permuter(permuter);
      res->LogNewCookedChoice(1, false, choice);
    }
    return res;
  }

  const UNICHARSET &charset() const { return charset_; }

 private:
  UNICHARSET charset_ = TinyCharset();
  std::vector<std::unique_ptr<WERD>> words_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCMAIN_WORD_FACTORY_H_
