// A word recogniser whose classifier is a script: each run of pieces is
// answered by the x range of its joined box, so the search, the chopper and
// the blame rules run on fixed answers whatever the cuts. Also polygonal
// blobs drawn from vertex lists and word results over them.
#ifndef ZORVANGEL_TESTS_WORDREC_SCRIPTED_WORDREC_H_
#define ZORVANGEL_TESTS_WORDREC_SCRIPTED_WORDREC_H_

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../ccstruct/outline_builder.h"
#include "blobs.h"
#include "pageres.h"
#include "seam.h"
#include "wordrec.h"
#include "wordrec_fixtures.h"

namespace zorvangel {

// One scripted classifier answer.
struct ScriptedAnswer {
  std::string text;
  float rating;
  float certainty;
  BlobChoiceClassifier classifier = CLASSIFIER_STATIC;
};

// Recogniser is Wordrec or a class derived from it (the engine).
template <class Recogniser>
class ScriptedRecogniser : public Recogniser {
 public:
  // The answers for every run of pieces whose joined box spans exactly
  // left..right.
  void Answer(int left, int right, std::vector<ScriptedAnswer> answers) {
    script_[{left, right}] = std::move(answers);
  }

  BLOB_CHOICE_LIST *classify_piece(const std::vector<SEAM *> & /*seams*/, int16_t start,
                                   int16_t end, const char *description, TWERD *word,
                                   BlamerBundle *blamer_bundle) override {
    const TBOX box = RecordCall(start, end, description, word);
    auto *choices = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(choices);
    auto found = script_.find({box.left(), box.right()});
    const std::vector<ScriptedAnswer> &answers =
        found != script_.end() ? found->second : default_answers;
    for (const ScriptedAnswer &answer : answers) {
      EXPECT_NE(INVALID_UNICHAR_ID, this->unicharset.unichar_to_id(answer.text.c_str()))
          << answer.text;
      it.add_to_end(NewChoice(answer, start, end));
    }
    if (blamer_bundle != nullptr) {
      blamer_bundle->BlameClassifier(this->unicharset, box, *choices, this->wordrec_debug_blamer);
    }
    return choices;
  }

  // The answers for every other run: like a real classifier, never none.
  std::vector<ScriptedAnswer> default_answers = {{"?", 20.0f, -10.0f}};

  struct Call {
    int start;
    int end;
    std::string description;
    TBOX box;
  };
  std::vector<Call> calls;

 protected:
  // The joined box of the run of pieces start..end, recorded as a call.
  TBOX RecordCall(int16_t start, int16_t end, const char *description, TWERD *word) {
    TBOX box;
    for (int b = start; b <= end; ++b) {
      box += word->blobs[b]->bounding_box();
    }
    calls.push_back({start, end, description, box});
    return box;
  }
  // The answer as a choice of the run of pieces start..end.
  BLOB_CHOICE *NewChoice(const ScriptedAnswer &answer, int16_t start, int16_t end) const {
    auto *choice =
        new BLOB_CHOICE(this->unicharset.unichar_to_id(answer.text.c_str()), answer.rating,
                        answer.certainty, 0, 0.0f, 1000.0f, 0.0f, answer.classifier);
    choice->set_matrix_cell(start, end);
    return choice;
  }

 private:
  std::map<std::pair<int, int>, std::vector<ScriptedAnswer>> script_;
};

using ScriptedWordrec = ScriptedRecogniser<Wordrec>;

// The words of a page, in reading order.
inline std::vector<WERD_RES *> PageWords(PAGE_RES *page) {
  std::vector<WERD_RES *> words;
  PAGE_RES_IT it(page);
  for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
    words.push_back(word);
  }
  return words;
}

// A blob of one polygon per vertex list, in order.
inline TBLOB *PolyBlob(const std::vector<std::vector<TPOINT>> &polygons) {
  auto *blob = new TBLOB;
  ZORVLINE **tail = &blob->outlines;
  for (const auto &polygon : polygons) {
    auto *outline = new ZORVLINE;
    outline->loop = MakeRing(polygon)[0];
    outline->ComputeBoundingBox();
    *tail = outline;
    tail = &outline->next;
  }
  return blob;
}

// A counter-clockwise rectangle starting at its bottom-left corner.
inline std::vector<TPOINT> Rect(int left, int bottom, int right, int top) {
  auto l = static_cast<int16_t>(left);
  auto b = static_cast<int16_t>(bottom);
  auto r = static_cast<int16_t>(right);
  auto t = static_cast<int16_t>(top);
  return {TPOINT(l, b), TPOINT(r, b), TPOINT(r, t), TPOINT(l, t)};
}

// Two squares side by side, side high, joined at mid height by a bridge of
// the given width and height: two touching characters with four inward
// corners where a cut belongs.
inline std::vector<TPOINT> Dumbbell(int left, int side, int bridge_width, int bridge_height) {
  auto v = [](int x, int y) { return TPOINT(static_cast<int16_t>(x), static_cast<int16_t>(y)); };
  int mid_left = left + side;
  int mid_right = mid_left + bridge_width;
  int right = mid_right + side;
  int low = (side - bridge_height) / 2;
  int high = low + bridge_height;
  return {v(left, 0),         v(mid_left, 0),    v(mid_left, low),  v(mid_right, low),
          v(mid_right, 0),    v(right, 0),       v(right, side),    v(mid_right, side),
          v(mid_right, high), v(mid_left, high), v(mid_left, side), v(left, side)};
}

// The positions of an outline's ring from its start.
inline std::vector<std::pair<int, int>> RingPositions(const ZORVLINE &outline) {
  std::vector<std::pair<int, int>> out;
  const EDGEPT *pt = outline.loop;
  do {
    out.emplace_back(pt->pos.x, pt->pos.y);
    pt = pt->next;
  } while (pt != outline.loop && out.size() < 1000);
  return out;
}

// A recogniser with the wordrec fixtures' character set and dictionaries,
// and word results made of the given blobs.
class ScriptedWordrecTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartTestRecogniser(&wordrec_, &mgr_)); }
  void TearDown() override { wordrec_.end_recog(); }

  // A word result over the blobs (owned by it), with seams, widths and gaps.
  std::unique_ptr<WERD_RES> MakeWord(const std::vector<TBLOB *> &blobs) {
    auto word = std::make_unique<WERD_RES>();
    word->chopped_word = new TWERD;
    word->chopped_word->blobs = blobs;
    word->uch_set = &wordrec_.unicharset;
    word->x_height = 128.0f;
    word->SetupBasicsFromChoppedWord(wordrec_.unicharset);
    return word;
  }

  UNICHAR_ID Id(const char *text) const { return wordrec_.unicharset.unichar_to_id(text); }

  // "of" with its "o" broken in two: c | j | f, where the join of the first
  // two reads "o".
  std::unique_ptr<WERD_RES> BrokenOf() {
    wordrec_.Answer(0, 28, {{"c", 3.0f, -1.0f}});
    wordrec_.Answer(31, 60, {{"j", 3.0f, -1.0f}});
    wordrec_.Answer(0, 60, {{"o", 1.0f, -0.5f}});
    wordrec_.Answer(70, 110, {{"f", 1.0f, -0.5f}});
    return MakeWord({PolyBlob({Rect(0, 0, 28, 60)}), PolyBlob({Rect(31, 0, 60, 60)}),
                     PolyBlob({Rect(70, 0, 110, 60)})});
  }

  ScriptedWordrec wordrec_;
  ZorvdataManager mgr_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_WORDREC_SCRIPTED_WORDREC_H_
