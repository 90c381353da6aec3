// Word rejection: reject thresholds and modes, the 1/I/l rules, 0/O and
// dot/hyphen corrections, edge blobs, and the word-shape test.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <memory>
#include <string>
#include <vector>

#include "../ccstruct/block_fixtures.h"
#include "../common/scoped_setting.h"
#include "../wordrec/scripted_wordrec.h"
#include "boxword.h"
#include "pageres.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// Fixture for the rejection tests. SetUp gives one engine a character set and a five-word
// dictionary, Word builds a recognised word by hand so that no image or classifier run is needed,
// and Flags turns one reject flag into a string that a test can compare. Words keep raw pointers
// into engine_, so they have to stay local to a test body, where they are destroyed before the
// fixture.
class RejectTest : public testing::Test {
 protected:
  void SetUp() override {
    // The character set has to be filled first: the container below is built from it, and Word and
    // Shape look their characters up in it.
    FillCharset(&engine_.unicharset);
    engine_.language = "tst";
    mgr_ = std::make_unique<ZorvdataManager>();
    MakeWordrecContainer(engine_.unicharset, mgr_.get(), {"the", "of", "cat", "co-op", "let"},
                         "rejtst.traineddata");
    ASSERT_TRUE(engine_.program_editup("", nullptr, mgr_.get()));
  }
  // Ends the engine while mgr_ is still alive. mgr_ is declared after engine_, so it is destroyed
  // before engine_.
  void TearDown() override { engine_.end_recog(); }
  // A word whose best choice spells text (one character per byte) with the
  // given certainties, over rebuilt blobs from 64 to 192 (x-height high),
  // 20 wide and 30 apart.
  std::unique_ptr<WERD_RES> Word(const std::string &text, std::vector<float> certainties = {},
                                 int permuter = PERM_TOP_CHOICE) {
    auto word = std::make_unique<WERD_RES>();
    word->uch_set = &engine_.unicharset;
    word->engine = &engine_;
    auto *choice = new WERD_CHOICE(&engine_.unicharset, 10);
    word->rebuild_word = new TWERD;
    for (size_t i = 0; i < text.size(); ++i) {
      // A list shorter than the text is padded with -1.0, so an empty list gives equal certainties
      // with no gap between them.
      float certainty = i < certainties.size() ? certainties[i] : -1.0f;
      choice->append_unichar_id(engine_.unicharset.unichar_to_id(text.substr(i, 1).c_str()), 1,
                                1.0f, certainty);
      // Character i spans 30i to 30i + 20: blob 0 is 0 to 20, blob 1 is 30 to 50, blob 2 is 60 to
      // 80. Tests that replace a blob choose their coordinates to fit this layout.
      int left = static_cast<int>(i) * 30;
      word->rebuild_word->blobs.push_back(PolyBlob({Rect(left, 64, left + 20, 192)}));
    }
    choice->set_permuter(static_cast<uint8_t>(permuter));
    word->LogNewCookedChoice(1, false, choice);
    // One map entry per character, matching the one blob per character above, so index i means the
    // same character in the text, the blobs and the map.
    word->reject_map.initialise(static_cast<uint16_t>(text.size()));
    return word;
  }
  // One digit per character, '1' where the flag is set. "001" means that only the third character
  // of three carries it.
  static std::string Flags(const WERD_RES &word, REJ_FLAGS flag) {
    std::string out;
    for (int i = 0; i < word.reject_map.length(); ++i) {
      out += word.reject_map[i].flag(flag) ? '1' : '0';
    }
    return out;
  }
  AcceptableWordType Shape(const char *text) {
    WERD_CHOICE choice(text, engine_.unicharset);
    return engine_.acceptable_word_string(engine_.unicharset, choice.text_string().c_str(),
                                          choice.lengths_string().c_str());
  }

  ScriptedRecogniser<Zorvangel> engine_;
  std::unique_ptr<ZorvdataManager> mgr_;
};

TEST_F(RejectTest, ThresholdSitsInTheWidestCertaintyGap) {
  std::unique_ptr<WERD_RES> three = Word("abc", {-1.0f, -1.2f, -5.0f});
  // The gaps are 0.2 and 3.8. The threshold is the middle of the wider one, (-1.2 + -5.0) / 2 =
  // -3.1.
  EXPECT_FLOAT_EQ(-3.1f, compute_reject_threshold(three->best_choice));
  std::unique_ptr<WERD_RES> two = Word("ab", {-1.0f, -5.0f});
  // With two characters the gap of 4.0 is not used. The threshold is one below the worst
  // certainty, -5.0 - 1 = -6.0, so neither character falls under it.
  EXPECT_FLOAT_EQ(-6.0f, compute_reject_threshold(two->best_choice));
  // An empty choice has no certainty to read and nothing to reject.
  std::unique_ptr<WERD_RES> empty = Word("");
  EXPECT_EQ(0.0f, compute_reject_threshold(empty->best_choice));
  reject_poor_matches(empty.get());
  EXPECT_EQ(0, empty->reject_map.length());
}

TEST_F(RejectTest, ModeZeroRejectsPoorMatchesOfWordsNotDone) {
  std::unique_ptr<WERD_RES> word = Word("abc", {-1.0f, -1.2f, -5.0f});
  engine_.make_reject_map(word.get(), nullptr, 1);
  EXPECT_FALSE(word->done);
  // The threshold is -3.1 as in the test above, and only the -5.0 of "c" lies below it.
  EXPECT_EQ("001", Flags(*word, R_POOR_MATCH));
  // Two characters: nothing is poor, but a space still fails.
  std::unique_ptr<WERD_RES> spaced = Word("a ", {-1.0f, -9.0f});
  engine_.make_reject_map(spaced.get(), nullptr, 1);
  EXPECT_EQ("00", Flags(*spaced, R_POOR_MATCH));
  EXPECT_EQ("01", Flags(*spaced, R_ZORV_FAILURE));
  // A done word (accepted, a dictionary word) keeps every character.
  std::unique_ptr<WERD_RES> done = Word("cat", {-1.0f, -1.2f, -5.0f}, PERM_SYSTEM_DICT);
  done->zorv_accepted = true;
  engine_.make_reject_map(done.get(), nullptr, 1);
  EXPECT_TRUE(done->done);
  EXPECT_EQ(3, done->reject_map.accept_count());
}

TEST_F(RejectTest, AnUnknownRejectModeRejectsAsModeZero) {
  // Settable by -c: it must not stop the program.
  for (int mode : {7, -1}) {
    ScopedSetting<IntParam> setting(engine_.zorvedit_reject_mode, mode);
    std::unique_ptr<WERD_RES> word = Word("abc", {-1.0f, -1.2f, -5.0f});
    // Only one stderr capture may be active at a time, so each pass collects its output before the
    // next one starts.
    testing::internal::CaptureStderr();
    engine_.make_reject_map(word.get(), nullptr, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("BAD zorvedit_reject_mode\n")) << mode;
    EXPECT_EQ("001", Flags(*word, R_POOR_MATCH));
  }
}

TEST_F(RejectTest, ModeFiveRejectsWholeWordsOfTinyXHeight) {
  ScopedSetting<IntParam> mode(engine_.zorvedit_reject_mode, 5);
  std::unique_ptr<WERD_RES> tiny = Word("ab");
  // 128 normalised units are 8 pixels.
  tiny->denorm.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 16.0f, 16.0f, 0.0f, 0.0f);
  engine_.make_reject_map(tiny.get(), nullptr, 1);
  EXPECT_EQ("11", Flags(*tiny, R_SMALL_XHT));
  // This word was not accepted either, but the size rejection takes the place of that reason.
  EXPECT_EQ("00", Flags(*tiny, R_NOT_ZORV_ACCEPTED));
  // A readable size: not accepted and not a dictionary word.
  std::unique_ptr<WERD_RES> word = Word("ab");
  engine_.make_reject_map(word.get(), nullptr, 1);
  EXPECT_EQ("00", Flags(*word, R_SMALL_XHT));
  EXPECT_EQ("11", Flags(*word, R_NOT_ZORV_ACCEPTED));
}

TEST_F(RejectTest, WordShapes) {
  // Near pairs mark the limits: "co-op" passes but "ab-c", with one letter after the hyphen, does
  // not; "end.)" passes but "(end)." does not; "A" alone is refused while "A." counts as an
  // abbreviation.
  const struct {
    const char *text;
    AcceptableWordType type;
  } cases[] = {
      {"The", WORD_INITIAL_CAP},     {"USA", WORD_UPPER_CASE},
      {"co-op", WORD_LOWER_CASE},    {"well-", WORD_LOWER_CASE},
      {"dog's", WORD_LOWER_CASE},    {"(end)", WORD_LOWER_CASE},
      {"end.)", WORD_LOWER_CASE},    {"ab-c", WORD_UNACCEPTABLE},
      {"(end).", WORD_UNACCEPTABLE}, {"U.S.", WORD_UC_ABBREV},
      {"e.g.", WORD_LC_ABBREV},      {"A", WORD_UNACCEPTABLE},
      {"x1", WORD_UNACCEPTABLE},     {"A.", WORD_UC_ABBREV},
      {"", WORD_UNACCEPTABLE},       {"abcdefghijklmnopqrstu", WORD_UNACCEPTABLE}, // 21 characters
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.type, Shape(c.text)) << c.text;
  }
}

TEST_F(RejectTest, OneEllConflicts) {
  // Every alphanumeric in the conflict set.
  std::unique_ptr<WERD_RES> ones = Word("Il1");
  EXPECT_TRUE(engine_.one_ell_conflict(ones.get(), true));
  EXPECT_EQ("111", Flags(*ones, R_1IL_CONFLICT));
  // No conflict-set byte at all.
  std::unique_ptr<WERD_RES> plain = Word("cat");
  EXPECT_FALSE(engine_.one_ell_conflict(plain.get(), true));
  // A digit other than 1 among letters: the conflict characters are doubtful.
  std::unique_ptr<WERD_RES> mixed = Word("a1l2");
  EXPECT_TRUE(engine_.one_ell_conflict(mixed.get(), true));
  // Only the 1 and the l are flagged. The 2 that makes the word doubtful is left alone.
  EXPECT_EQ("0110", Flags(*mixed, R_1IL_CONFLICT));
}

TEST_F(RejectTest, LeadingCapitalIBecomesEllWhenThatMakesADictionaryWord) {
  std::unique_ptr<WERD_RES> word = Word("Iet");
  // The correction rewrites best_choice in place and settles the conflict, hence the false result
  // and the map without flags.
  EXPECT_FALSE(engine_.one_ell_conflict(word.get(), true));
  EXPECT_EQ("let", word->best_choice->text_string());
  EXPECT_EQ("000", Flags(*word, R_1IL_CONFLICT));
}

TEST_F(RejectTest, ZeroAndCapitalOFlipByContext) {
  struct Case {
    const char *before;
    const char *after;
  };
  const Case cases[] = {{"B0B", "BOB"}, {"10.0O", "10.00"}, {"1O1", "101"}, {"AB0", "ABO"}};
  for (const Case &c : cases) {
    std::unique_ptr<WERD_RES> word = Word(c.before);
    engine_.flip_0O(word.get());
    EXPECT_EQ(c.after, word->best_choice->text_string()) << c.before;
  }
  // A capital or digit whose blob sits low may be a subscript: no change.
  std::unique_ptr<WERD_RES> low = Word("B0B");
  // The blob list holds raw pointers, so the old blob is deleted before its slot is overwritten.
  // The new one keeps the place of the last B but its top is at 150 instead of 192.
  delete low->rebuild_word->blobs[2];
  low->rebuild_word->blobs[2] = PolyBlob({Rect(60, 64, 80, 150)});
  engine_.flip_0O(low.get());
  EXPECT_EQ("B0B", low->best_choice->text_string());
  ScopedSetting<BoolParam> off(engine_.zorvedit_flip_0O, false);
  std::unique_ptr<WERD_RES> word = Word("B0B");
  engine_.flip_0O(word.get());
  EXPECT_EQ("B0B", word->best_choice->text_string());
}

TEST_F(RejectTest, DotsAndHyphensFollowTheirShape) {
  // A "." blob twice as wide as high is a hyphen; a "-" only 1.2 wide is
  // suspect.
  std::unique_ptr<WERD_RES> word = Word("a.-");
  delete word->rebuild_word->blobs[1];
  // 40 wide and 20 high, a ratio of 2.
  word->rebuild_word->blobs[1] = PolyBlob({Rect(30, 100, 70, 120)});
  delete word->rebuild_word->blobs[2];
  // 24 wide and 20 high. It starts at 80 rather than the usual 60 to stay clear of the widened
  // blob before it, which ends at 70.
  word->rebuild_word->blobs[2] = PolyBlob({Rect(80, 100, 104, 120)});
  engine_.flip_hyphens(word.get());
  EXPECT_EQ("a--", word->best_choice->text_string());
  // Both characters carry the flag, although only the first had its text changed.
  EXPECT_EQ("011", Flags(*word, R_HYPHEN));
}

TEST_F(RejectTest, CharactersAtTheImageEdgeAreRejected) {
  Image image(pixCreate(200, 100, 1));
  *engine_.pix_binary_address() = image;
  std::unique_ptr<WERD> page_word(
      testing_blocks::MakeWord({TBOX(150, 10, 170, 40), TBOX(180, 10, 198, 40)}));
  std::unique_ptr<WERD_RES> word = Word("ab");
  word->word = page_word.get();
  word->box_word = new BoxWord;
  word->box_word->InsertBox(0, TBOX(150, 10, 170, 40));
  word->box_word->InsertBox(1, TBOX(180, 10, 198, 40)); // right + 2 reaches the width
  {
    // A border of -1 switches the edge check off. This pass runs first and leaves no flag, so the
    // "01" below can only come from the second call.
    ScopedSetting<IntParam> none(engine_.zorvedit_image_border, -1);
    engine_.make_reject_map(word.get(), nullptr, 1);
    EXPECT_EQ("00", Flags(*word, R_EDGE_CHAR));
  }
  engine_.make_reject_map(word.get(), nullptr, 1);
  EXPECT_EQ("01", Flags(*word, R_EDGE_CHAR));
  // page_word owns the WERD and word merely borrows it, so the link is dropped before the two are
  // destroyed.
  word->word = nullptr;
}

TEST_F(RejectTest, AdaptableWordsByTheModeBits) {
  struct Case {
    const char *text;
    int permuter;
    bool would_adapt;
    bool accepted;
    uint16_t mode;
    bool adaptable;
  };
  // The mode is a sum of bits: 39 = 32 + 4 + 2 + 1, 9 = 8 + 1 and 17 = 16 + 1. Bit 2 asks for an
  // accepted word, bit 8 refuses spaces and bit 16 refuses ell conflicts, which is why "Il1"
  // passes with 1 but not with 17.
  const Case cases[] = {
      {"cat", PERM_SYSTEM_DICT, true, true, 0, false},  // adaption off
      {"cat", PERM_SYSTEM_DICT, true, false, 2, false}, // not accepted
      {"cat", PERM_SYSTEM_DICT, true, false, 1, true},
      {"cat", PERM_SYSTEM_DICT, true, true, 39, true}, // the default
      {"cax", PERM_TOP_CHOICE, true, true, 39, false}, // not in the dictionaries
      {"12", PERM_NUMBER, true, true, 39, true},
      {"a b", PERM_SYSTEM_DICT, true, true, 9, false},  // a space
      {"Il1", PERM_SYSTEM_DICT, true, true, 17, false}, // an ell conflict
      {"Il1", PERM_SYSTEM_DICT, true, true, 1, true},
  };
  for (const Case &c : cases) {
    std::unique_ptr<WERD_RES> word = Word(c.text, {}, c.permuter);
    word->zorv_would_adapt = c.would_adapt;
    word->zorv_accepted = c.accepted;
    EXPECT_EQ(c.adaptable, engine_.word_adaptable(word.get(), c.mode))
        << c.text << " mode " << c.mode;
  }
  std::unique_ptr<WERD_RES> ambiguous = Word("cat", {}, PERM_SYSTEM_DICT);
  ambiguous->zorv_accepted = true;
  ambiguous->best_choice->set_dangerous_ambig_found(true);
  EXPECT_FALSE(engine_.word_adaptable(ambiguous.get(), 39));
}

TEST_F(RejectTest, MostlyRejectedWordsAreRejectedWhole) {
  std::unique_ptr<WERD_RES> word = Word("abcdefg");
  for (int i = 0; i < 6; ++i) {
    word->reject_map[i].set_flag(R_POOR_MATCH);
  }
  engine_.reject_mostly_rejects(word.get());
  // Six of seven characters are already rejected. The new flag goes only to the one still
  // accepted, and the others keep their earlier reason.
  EXPECT_EQ("0000001", Flags(*word, R_MOSTLY_REJ));
  // "a.b" has two alphanumerics, as the dot is not counted, and 2 - 1 = 1. The temporary word
  // lives until the end of the full expression, so the raw pointer stays valid during the call.
  EXPECT_EQ(1, engine_.count_alphanums(Word("a.b").get()) - 1);
}

// A word of one repeated character of the allowed set ("-?*=") counts only
// when every character kept its starting blob and is accepted.
TEST_F(RejectTest, RepeatedNonAlphanumericWords) {
  struct Case {
    const char *text;
    bool matched;
    int rejected; // index of a rejected character, or -1
    bool expected;
  };
  const Case cases[] = {
      {"---", true, -1, true},   {"**", true, -1, true},   {"-", true, -1, false},
      {"-*-", true, -1, false},  {"aaa", true, -1, false}, {"...", true, -1, false},
      {"---", false, -1, false}, {"---", true, 2, false},  {"", true, -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.matched << " " << c.rejected);
    std::unique_ptr<WERD_RES> word = Word(c.text);
    if (c.matched) {
      // Taking the starting boxes from the rebuilt blobs makes every character match its own box.
      // Without them even "---" is refused.
      word->bln_boxes = BoxWord::CopyFromNormalized(word->rebuild_word);
    }
    if (c.rejected >= 0) {
      word->reject_map[c.rejected].set_flag(R_POOR_MATCH);
    }
    EXPECT_EQ(engine_.repeated_nonalphanum_wd(word.get(), nullptr), c.expected);
  }
}

} // namespace
} // namespace zorvangel
