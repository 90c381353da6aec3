// The trainer's replace rules for a one misread for an l: made from the
// places of l in the word list, loaded by the engine with its language, and
// applied by the dictionary's own repair to letters only, never to numbers.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ambiguity_data.h"
#include "baseapi.h"
#include "default_language_data.h"
#include "dict.h"
#include "dictionary_data.h"
#include "matrix.h"
#include "pagemodes.h"
#include "pageres.h"
#include "trainer_charset.h"
#include "zorvangelclass.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

bool Has(const std::vector<std::string> &rules, const std::string &rule) {
  for (const std::string &r : rules) {
    if (r == rule) {
      return true;
    }
  }
  return false;
}

TEST(AmbiguityRules, FollowThePlacesOfLInTheWords) {
  const std::vector<std::string> words = {"mill",   "milk", "nil",  "old",  "blue",
                                          "loaves", "lamb", "lyre", "Lola", "Lee"};
  const std::vector<std::string> rules = AmbiguityRules(words, 1);
  struct Case {
    const char *rule;
    bool made;
  };
  const Case cases[] = {
      // After a letter that doubles an l, the letter after counts too, so
      // that both ones of "mi11" are mended at once.
      {"i11 ill 1", true},
      {"i1k ilk 1", true},
      {"i1. il. 1", true},
      {"i1 il 1", false},
      {"i1d ild 1", false}, // no word holds "ild"
      // After any other letter the one alone.
      {"o1 ol 1", true},
      {"b1 bl 1", true},
      {"l1 ll 1", true},
      {"u1 ul 1", false},
      // An l that starts words, with the two letters after it, unless they
      // could end a number ("1am").
      {"1oa loa 1", true},
      {"1am lam 1", false},
      {"1yr lyr 1", false},
      // Names and capitalised words do not count.
      {"1ee lee 1", false},
      {"1ol lol 1", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Has(rules, c.rule), c.made) << c.rule;
  }
  // A place counts from the given number of words on.
  EXPECT_TRUE(AmbiguityRules(words, 2).empty());
  EXPECT_TRUE(Has(AmbiguityRules({"old", "bold", "cold"}, 3), "o1 ol 1"));
  EXPECT_TRUE(AmbiguityRules({"old", "bold"}, 3).empty());
}

// Whatever the list, a rule mends only a one that stands beside a
// lower-case letter and never one that may start a number's ending; the
// stored text is a version-2 file of replace rules.
TEST(AmbiguityRules, EveryOneMendedSitsBesideALetter) {
  const UNICHARSET set = MakeTrainerCharset(TrainerCharacters());
  std::vector<std::string> words;
  ASSERT_TRUE(ReadDictionaryWords(kWordListFile, set, &words));
  const std::vector<std::string> rules = AmbiguityRules(words);
  EXPECT_GT(rules.size(), 100u);
  EXPECT_LT(rules.size(), 400u); // each adds four unichars to the set
  for (const std::string &rule : rules) {
    SCOPED_TRACE(rule);
    const std::string wrong = rule.substr(0, rule.find(' '));
    ASSERT_GE(wrong.size(), 2u);
    ASSERT_LE(wrong.size(), 3u);
    const bool after_letter = islower(static_cast<unsigned char>(wrong[0])) != 0;
    const bool before_letters = wrong[0] == '1' && wrong.size() == 3 &&
                                islower(static_cast<unsigned char>(wrong[1])) != 0 &&
                                islower(static_cast<unsigned char>(wrong[2])) != 0;
    EXPECT_TRUE(after_letter || before_letters);
    for (char c : wrong) {
      EXPECT_FALSE(c != '1' && isdigit(static_cast<unsigned char>(c)));
    }
    for (const char *ending : {"st", "nd", "rd", "th", "am", "pm", "in", "us", "ea"}) {
      EXPECT_NE(wrong, std::string("1") + ending);
    }
  }
  const std::string text = AmbiguityText(words, set);
  EXPECT_EQ(text.substr(0, 3), "v2\n");
  std::string expected = "v2\n";
  for (const std::string &rule : rules) {
    expected += rule + "\n";
  }
  EXPECT_EQ(text, expected);
}

class TrainedAmbiguities : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::internal::CaptureStderr();
    data_ = new std::vector<char>(DefaultLanguageData());
    testing::internal::GetCapturedStderr();
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  // Initialises api with data; the messages of the initialisation in err.
  static bool Init(const std::vector<char> &data, ZorvBaseAPI *api, std::string *err) {
    testing::internal::CaptureStderr();
    const int status = api->Init(data.data(), static_cast<int>(data.size()), "eng", kOemLegacyOnly,
                                 nullptr, 0, nullptr, nullptr, false, nullptr);
    *err = testing::internal::GetCapturedStderr();
    return status == 0;
  }

  // The text the dictionary's repair makes of a word read character by
  // character as text, each character one blob.
  static std::string Repaired(ZorvBaseAPI *api, const std::string &text) {
    Dict &dict = api->zorvangel()->getDict();
    const UNICHARSET &set = dict.getUnicharset();
    WERD_CHOICE word(&set);
    WERD_RES owner; // frees the ratings and their lists
    owner.ratings = new MATRIX(static_cast<int>(text.size()), 1);
    for (size_t i = 0; i < text.size(); ++i) {
      const UNICHAR_ID id = set.unichar_to_id(text.substr(i, 1).c_str());
      auto *list = new BLOB_CHOICE_LIST;
      BLOB_CHOICE_IT it(list);
      it.add_to_end(new BLOB_CHOICE(id, 8.0f, -2.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC));
      owner.ratings->put(static_cast<int>(i), static_cast<int>(i), list);
      word.append_unichar_id(id, 1, 8.0f, -2.0f);
    }
    dict.NoDangerousAmbig(&word, nullptr, true, owner.ratings);
    return word.text_string();
  }

  static std::vector<char> *data_;
};

std::vector<char> *TrainedAmbiguities::data_ = nullptr;

TEST_F(TrainedAmbiguities, TheEngineLoadsThemSilentlyAndMendsLettersNotNumbers) {
  ASSERT_FALSE(data_->empty());
  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("eng", data_->data(), static_cast<int>(data_->size())));
  EXPECT_TRUE(manager.IsComponentAvailable(ZORV_UNICHARAMBIGS));
  ZorvBaseAPI api;
  std::string err;
  ASSERT_TRUE(Init(*data_, &api, &err));
  EXPECT_EQ(err, "");
  const std::pair<const char *, const char *> cases[] = {
      // Letters read as ones, inside, at either end and doubled.
      {"mi11", "mill"},
      {"o1d", "old"},
      {"simp1y", "simply"},
      {"f1oor", "floor"},
      {"1oaves", "loaves"},
      {"he1p!", "help!"},
      {"Ca11", "Call"},
      {"schoo1.", "school."},
      {"a11ow", "allow"},
      // Numbers and their endings stay as they are.
      {"1987", "1987"},
      {"555-0142", "555-0142"},
      {"$310,000", "$310,000"},
      {"2.1%", "2.1%"},
      {"11", "11"},
      {"1st", "1st"},
      {"21st", "21st"},
      {"11th", "11th"},
      {"1am", "1am"},
      {"1kg", "1kg"},
      {"1in", "1in"},
      {"21in", "21in"},
      {"1us", "1us"},
      {"1ea", "1ea"},
      {"1990s", "1990s"},
      {"A1", "A1"},
  };
  for (const auto &[read, mended] : cases) {
    EXPECT_EQ(Repaired(&api, read), mended) << read;
  }
}

// A component whose first line begins with a zero byte is no ambiguity
// file: the engine still starts, says so, and mends nothing.
TEST_F(TrainedAmbiguities, ADamagedComponentLoadsNoRuleAndSaysSo) {
  ASSERT_FALSE(data_->empty());
  const std::string damaged("\0v2\nmi11 mill 1\n", 16);
  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("eng", data_->data(), static_cast<int>(data_->size())));
  manager.OverwriteEntry(ZORV_UNICHARAMBIGS, damaged.data(), static_cast<int>(damaged.size()));
  std::vector<char> data;
  manager.Serialize(&data);
  ZorvBaseAPI api;
  std::string err;
  ASSERT_TRUE(Init(data, &api, &err));
  EXPECT_NE(err.find("no ambiguities loaded"), std::string::npos) << err;
  EXPECT_EQ(Repaired(&api, "mi11"), "mi11");
  EXPECT_EQ(Repaired(&api, "o1d"), "o1d");
}

} // namespace
} // namespace zorvangel
