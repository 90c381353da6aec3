// Replace rules for a digit one misread for a lower-case l.
#include "ambiguity_data.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace zorvangel {

namespace {

// Two letters that may follow a number directly: ordinals, times of day
// and units ("1in" an inch, "1us" a microsecond, "1ea" one each). A rule
// that starts with a one fires after digits too, so "21in" is a number.
const char *const kNumberEndings[] = {"st", "nd", "rd", "th", "am", "pm", "kg",
                                      "km", "cm", "mm", "ml", "mg", "lb", "oz",
                                      "ft", "yd", "yr", "hr", "in", "us", "ea"};

// Marks that may close a word ending in l.
const char kClosingMarks[] = ".,;:!?";

bool IsLower(char c) {
  return islower(static_cast<unsigned char>(c)) != 0;
}

// The wrong text and its correct reading, every one an l.
std::string Rule(const std::string &wrong) {
  std::string correct = wrong;
  std::replace(correct.begin(), correct.end(), '1', 'l');
  return wrong + " " + correct + " 1";
}

// Words of the list by the text round each of their l's: "ab" an l between
// a and b, "a$" an l that ends a word after a, "^ab" an l that starts a
// word before ab.
std::map<std::string, int> PlacesOfL(const std::vector<std::string> &words) {
  std::map<std::string, int> places;
  for (const std::string &word : words) {
    if (word.empty() || !IsLower(word[0])) {
      continue; // the capitalised copies and names
    }
    std::map<std::string, bool> seen; // each place once a word
    for (size_t i = 0; i < word.size(); ++i) {
      if (word[i] != 'l') {
        continue;
      }
      if (i == 0) {
        if (word.size() >= 3 && IsLower(word[1]) && IsLower(word[2])) {
          seen["^" + word.substr(1, 2)] = true;
        }
        continue;
      }
      if (!IsLower(word[i - 1])) {
        continue;
      }
      if (i + 1 == word.size()) {
        seen[std::string(1, word[i - 1]) + "$"] = true;
      } else if (IsLower(word[i + 1])) {
        seen[word.substr(i - 1, 1) + word.substr(i + 1, 1)] = true;
      }
    }
    for (const auto &entry : seen) {
      ++places[entry.first];
    }
  }
  return places;
}

} // namespace

std::vector<std::string> AmbiguityRules(const std::vector<std::string> &words, int min_words) {
  std::map<std::string, int> places = PlacesOfL(words);
  auto counts = [&places, min_words](const std::string &place) {
    auto found = places.find(place);
    return found != places.end() && found->second >= min_words;
  };
  std::vector<std::string> rules;
  for (char before = 'a'; before <= 'z'; ++before) {
    const std::string letter(1, before);
    if (counts(letter + "l")) {
      for (char after = 'a'; after <= 'z'; ++after) {
        if (counts(letter + after)) {
          // The second l of a pair is misread as well.
          rules.push_back(Rule(letter + "1" + (after == 'l' ? '1' : after)));
        }
      }
      if (counts(letter + "$")) {
        for (const char *mark = kClosingMarks; *mark != '\0'; ++mark) {
          rules.push_back(Rule(letter + "1" + *mark));
        }
      }
      continue;
    }
    bool before_l = counts(letter + "$");
    for (char after = 'a'; after <= 'z' && !before_l; ++after) {
      before_l = counts(letter + after);
    }
    if (before_l) {
      rules.push_back(Rule(letter + "1"));
    }
  }
  for (const auto &[place, count] : places) {
    if (place[0] != '^' || count < min_words) {
      continue;
    }
    const std::string after = place.substr(1);
    if (std::find(std::begin(kNumberEndings), std::end(kNumberEndings), after) ==
        std::end(kNumberEndings)) {
      rules.push_back(Rule("1" + after));
    }
  }
  std::sort(rules.begin(), rules.end());
  return rules;
}

std::string AmbiguityText(const std::vector<std::string> &words, const UNICHARSET &unicharset) {
  std::string text = "v2\n";
  for (const std::string &rule : AmbiguityRules(words)) {
    bool spelled = true;
    for (size_t i = 0; spelled && i < rule.find(' '); ++i) {
      spelled = unicharset.contains_unichar(std::string(1, rule[i]).c_str());
    }
    if (spelled) {
      text += rule + "\n";
    }
  }
  return text;
}

} // namespace zorvangel
