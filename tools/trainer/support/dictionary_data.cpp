// Word, number and punctuation automata of the trainer's language data.
#include "dictionary_data.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "choices.h"
#include "dawg.h"
#include "serialis.h"
#include "trainer_charset.h"
#include "trie.h"
#include "unichar.h"

namespace zorvangel {

const char kWordListFile[] = "/usr/share/dict/american-english";

namespace {

// The language name the automata carry.
const char kLanguage[] = "eng";

// The automaton's class character: in a number automaton any digit, in a
// punctuation automaton the word between the marks.
constexpr UNICHAR_ID kClassId = 0;

// The ids of text, one character (of one or more UTF-8 bytes) a unichar;
// in_class (when given) picks the ASCII characters that become the class
// character. Empty when a character is not in the set.
template <typename InClass>
std::vector<UNICHAR_ID> Spell(const std::string &text, const UNICHARSET &unicharset,
                              InClass in_class) {
  std::vector<UNICHAR_ID> ids;
  for (size_t i = 0; i < text.size();) {
    const int step = UNICHAR::utf8_step(text.c_str() + i);
    if (step <= 0 || i + step > text.size()) {
      return {};
    }
    if (step == 1 && in_class(text[i])) {
      ids.push_back(kClassId);
      ++i;
      continue;
    }
    const std::string one = text.substr(i, step);
    if (!unicharset.contains_unichar(one.c_str())) {
      return {};
    }
    ids.push_back(unicharset.unichar_to_id(one.c_str()));
    i += step;
  }
  return ids;
}

// The word spelled with the set's ligature entries where its letters allow
// them, the groups tried in order at each place; empty when the word holds
// none or the set has none.
std::vector<UNICHAR_ID> LigatureSpelling(const std::string &word, const UNICHARSET &unicharset,
                                         const std::vector<const char *> &groups) {
  std::vector<UNICHAR_ID> ids;
  bool joined = false;
  for (size_t i = 0; i < word.size();) {
    size_t taken = 0;
    for (const char *group : groups) {
      const size_t length = strlen(group);
      if (word.compare(i, length, group) == 0 && unicharset.contains_unichar(group)) {
        ids.push_back(unicharset.unichar_to_id(group));
        taken = length;
        joined = true;
        break;
      }
    }
    if (taken == 0) {
      const std::string one(1, word[i]);
      if (!unicharset.contains_unichar(one.c_str())) {
        return {};
      }
      ids.push_back(unicharset.unichar_to_id(one.c_str()));
      taken = 1;
    }
    i += taken;
  }
  return joined ? ids : std::vector<UNICHAR_ID>();
}

// The automaton of the spelled words, stored.
std::string StoredDawg(const std::vector<std::vector<UNICHAR_ID>> &words, DawgKind kind,
                       int permuter, const UNICHARSET &unicharset) {
  Trie trie(kind, kLanguage, permuter, unicharset.size(), 0);
  for (const std::vector<UNICHAR_ID> &ids : words) {
    WERD_CHOICE word(&unicharset, static_cast<int>(ids.size()));
    for (UNICHAR_ID id : ids) {
      word.append_unichar_id(id, 1, 0.0f, 0.0f);
    }
    if (!word.empty() && !trie.word_in_dawg(word)) {
      trie.add_word_to_dawg(word);
    }
  }
  std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
  std::vector<char> bytes;
  TFile file;
  file.OpenWrite(&bytes);
  dawg->write_squished_dawg(&file);
  return std::string(bytes.begin(), bytes.end());
}

// Every text of a followed by one of b.
std::vector<std::string> Joined(const std::vector<std::string> &a,
                                const std::vector<std::string> &b) {
  std::vector<std::string> joined;
  for (const std::string &first : a) {
    for (const std::string &second : b) {
      joined.push_back(first + second);
    }
  }
  return joined;
}

// Month and day names: the names that dates in ordinary prose need.
const char *const kCalendarNames[] = {"January",  "February", "March",    "April",     "May",
                                      "June",     "July",     "August",   "September", "October",
                                      "November", "December", "Monday",   "Tuesday",   "Wednesday",
                                      "Thursday", "Friday",   "Saturday", "Sunday"};

// Whether a word of the list is a name: a capital first letter, a
// lower-case letter after it, and no entry that is the same word with its
// first letter in lower case. All-capital words (abbreviations) are not
// names, nor are their plurals and possessives ("CDs", "USA's"), nor the
// pronoun's contractions ("I'm", "I've"), which are among the commonest
// words of prose; month and day names, their plurals and possessives are
// kept.
bool IsName(const std::string &word, const std::vector<std::string> &sorted_list) {
  const auto upper = [](char c) { return isupper(static_cast<unsigned char>(c)) != 0; };
  const auto lower = [](char c) { return islower(static_cast<unsigned char>(c)) != 0; };
  if (word.empty() || !upper(word[0]) || word.compare(0, 2, "I'") == 0) {
    return false;
  }
  size_t stem = word.size();
  if (word.size() > 2 && word.compare(word.size() - 2, 2, "'s") == 0) {
    stem -= 2;
  } else if (word.size() > 1 && word.back() == 's') {
    stem -= 1;
  }
  if (std::none_of(word.begin() + 1, word.begin() + static_cast<std::ptrdiff_t>(stem), lower)) {
    return false;
  }
  for (const char *name : kCalendarNames) {
    const std::string month_or_day = name;
    if (word == month_or_day || word == month_or_day + "s" || word == month_or_day + "'s") {
      return false;
    }
  }
  std::string common = word;
  common[0] = static_cast<char>(tolower(static_cast<unsigned char>(common[0])));
  return !std::binary_search(sorted_list.begin(), sorted_list.end(), common);
}

} // namespace

bool ReadDictionaryWords(const std::string &file, const UNICHARSET &unicharset,
                         std::vector<std::string> *words) {
  words->clear();
  FILE *fp = fopen(file.c_str(), "r");
  if (fp == nullptr) {
    fprintf(stderr, "Cannot read the word list %s\n", file.c_str());
    return false;
  }
  const auto none = [](char) { return false; };
  std::vector<std::string> list;
  char line[256];
  bool whole_lines = true;
  int malformed_line = 0;
  std::vector<int32_t> code_points;
  for (int number = 1; fgets(line, sizeof(line), fp) != nullptr; ++number) {
    std::string word(line);
    if (word.empty() || word.back() != '\n') {
      whole_lines = whole_lines && feof(fp);
    }
    while (!word.empty() && isspace(static_cast<unsigned char>(word.back()))) {
      word.pop_back();
    }
    if (malformed_line == 0 && !Utf8CodePoints(word, &code_points)) {
      malformed_line = number;
    }
    if (!word.empty()) {
      list.push_back(word);
    }
  }
  const bool read = ferror(fp) == 0;
  fclose(fp);
  if (!read || !whole_lines) {
    fprintf(stderr, "The word list %s is unreadable or has an overlong line\n", file.c_str());
    return false;
  }
  if (malformed_line != 0) {
    fprintf(stderr, "The word list %s is not UTF-8 at line %d\n", file.c_str(), malformed_line);
    return false;
  }
  std::vector<std::string> sorted_list = list;
  std::sort(sorted_list.begin(), sorted_list.end());
  for (std::string &word : list) {
    // Names are left out: in a long list most are rare and differ from a
    // common word by one confusable letter ("Cali", "Call"), and a second
    // dictionary reading keeps the engine from accepting the common one.
    if (IsName(word, sorted_list) || Spell(word, unicharset, none).empty()) {
      continue; // a name, or letters the data does not know
    }
    words->push_back(word);
    if (islower(static_cast<unsigned char>(word[0]))) {
      word[0] = static_cast<char>(toupper(static_cast<unsigned char>(word[0])));
      words->push_back(word);
    }
  }
  std::sort(words->begin(), words->end());
  words->erase(std::unique(words->begin(), words->end()), words->end());
  if (words->empty()) {
    fprintf(stderr, "The word list %s holds no word of the character set (names are left out)\n",
            file.c_str());
    return false;
  }
  return true;
}

std::string WordDawgBytes(const std::vector<std::string> &words, const UNICHARSET &unicharset) {
  const auto none = [](char) { return false; };
  std::vector<std::vector<UNICHAR_ID>> spelled;
  // A typeset word comes with its ligature glyphs, read as their entries:
  // the word is stored with the three-letter groups taken first, and with
  // the two-letter ones only (faces without ffi set ff and i).
  const std::vector<const char *> longest = {"ffi", "ffl", "ff", "fi", "fl"};
  const std::vector<const char *> pairs = {"ff", "fi", "fl"};
  for (const std::string &word : words) {
    spelled.push_back(Spell(word, unicharset, none));
    for (const auto *groups : {&longest, &pairs}) {
      std::vector<UNICHAR_ID> joined = LigatureSpelling(word, unicharset, *groups);
      if (!joined.empty()) {
        spelled.push_back(std::move(joined));
      }
    }
  }
  return StoredDawg(spelled, DAWG_KIND_WORD, PERM_SYSTEM_DICT, unicharset);
}

std::vector<std::string> NumberPatterns() {
  // Whole numbers up to ten digits, and grouped in thousands up to nine.
  std::vector<std::string> whole;
  for (int digits = 1; digits <= 10; ++digits) {
    whole.push_back(std::string(digits, '0'));
  }
  for (int lead = 1; lead <= 3; ++lead) {
    std::string grouped(lead, '0');
    for (int group = 0; group < 2; ++group) {
      grouped += ",000";
      whole.push_back(grouped);
    }
  }
  std::vector<std::string> decimals;
  for (int digits = 1; digits <= 4; ++digits) {
    decimals.push_back("." + std::string(digits, '0'));
  }
  std::vector<std::string> amounts = whole;
  for (const std::string &number : Joined(whole, decimals)) {
    amounts.push_back(number);
  }
  amounts.insert(amounts.end(), decimals.begin(), decimals.end()); // .5
  std::vector<std::string> patterns = amounts;
  for (const char *sign : {"-", "+", "$", "-$"}) {
    for (const std::string &amount : amounts) {
      patterns.push_back(sign + amount);
    }
  }
  for (const std::string &amount : amounts) {
    patterns.push_back(amount + "%");
    patterns.push_back("-" + amount + "%");
    patterns.push_back("+" + amount + "%");
  }
  // Dates, times, ranges and telephone numbers.
  const std::vector<std::string> day = {"0", "00"};
  const std::vector<std::string> year = {"00", "0000"};
  for (const char *separator : {"/", "-", "."}) {
    for (const std::string &date : Joined(Joined(Joined(day, {separator}), day), {separator})) {
      for (const std::string &end : Joined({date}, year)) {
        patterns.push_back(end);
      }
    }
    patterns.push_back(std::string("0000") + separator + "00" + separator + "00");
  }
  for (const char *first : {"0", "00", "000", "0000"}) {
    for (const char *second : {"0", "00", "000", "0000"}) {
      patterns.push_back(std::string(first) + "-" + second);
      patterns.push_back(std::string(first) + "/" + second);
    }
  }
  for (const std::string &time : Joined(day, {":00"})) {
    patterns.push_back(time);
    patterns.push_back(time + ":00");
  }
  patterns.push_back("000-000-0000");
  patterns.push_back("0-000-000-0000");
  std::sort(patterns.begin(), patterns.end());
  patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
  return patterns;
}

std::string NumberDawgBytes(const UNICHARSET &unicharset) {
  const auto digit = [](char c) { return isdigit(static_cast<unsigned char>(c)) != 0; };
  std::vector<std::vector<UNICHAR_ID>> spelled;
  for (const std::string &pattern : NumberPatterns()) {
    spelled.push_back(Spell(pattern, unicharset, digit));
  }
  return StoredDawg(spelled, DAWG_KIND_NUMBER, PERM_NUMBER, unicharset);
}

std::vector<std::string> PunctuationPatterns() {
  const std::vector<std::string> opening = {"",    "(",   "[",      "\"",     "'",
                                            "(\"", "\"(", "\u201C", "\u2018", "<"};
  const std::vector<std::string> closing = {
      "",        ".",       ",",       ";",       ":",   "!",   "?",   ")",      "]",
      "\"",      "'",       ".\"",     ",\"",     "?\"", "!\"", ";\"", ":\"",    "\".",
      "\",",     "\";",     "\":",     ".'",      ",'",  "'.",  "',",  ").",     "),",
      ");",      "):",      ")?",      ")!",      ".)",  "?)",  "!)",  "\")",    "\").",
      "\"),",    ")\"",     "...",     "?!",      "!?",  "].",  "],",  "\u201D", "\u2019",
      ".\u201D", ",\u201D", "\u201D.", "\u201D,", ">",   ">.",  ">,",  "\u2026"};
  std::vector<std::string> patterns = Joined(Joined(opening, {" "}), closing);
  for (const char *alone :
       {"-", "--", "&", "...", "/", "*",      "+",      "=",      "#",      "@",     "%",
        "|", "<",  ">", "{",   "}", "\u2022", "\u2013", "\u2014", "\u2026", "\u00A7"}) {
    patterns.emplace_back(alone);
  }
  std::sort(patterns.begin(), patterns.end());
  return patterns;
}

std::string PunctuationDawgBytes(const UNICHARSET &unicharset) {
  const auto blank = [](char c) { return c == ' '; };
  std::vector<std::vector<UNICHAR_ID>> spelled;
  for (const std::string &pattern : PunctuationPatterns()) {
    spelled.push_back(Spell(pattern, unicharset, blank));
  }
  return StoredDawg(spelled, DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION, unicharset);
}

} // namespace zorvangel
