// The character ambiguities of the trainer's language data: replace rules
// that mend a digit one read where a lower-case l stood. Faces whose l has
// a foot slab give a shape the classifier takes for a one; beside
// lower-case letters a digit is implausible, so the rules turn it back
// into the letter wherever the word list shows an l in that place, and
// never touch a one beside digits or before the ending of a number.
#ifndef ZORVANGEL_TOOLS_TRAINER_AMBIGUITY_DATA_H_
#define ZORVANGEL_TOOLS_TRAINER_AMBIGUITY_DATA_H_

#include <string>
#include <vector>

#include "unicharset.h"

namespace zorvangel {

// A place of an l counts when at least this many words of the list hold
// it: rare places would only grow the character set (every rule adds its
// correct text and its fragments to it, and the adaptive classifier's
// class pruner works through all of them on every blob).
constexpr int kMinAmbiguityWords = 20;

// The rules as lines of the version-2 ambiguity file ("wrong correct 1",
// type 1: replace), sorted, from the places of l that at least min_words
// lower-case words of the list hold:
// - after a letter that the list doubles an l after: that letter and "11",
//   and that letter, a one and a following letter or closing mark (a rule
//   for the letter and one alone would leave the second one of "mi11");
// - after any other letter: that letter and a one;
// - an l that starts words: a one and the two letters after it, unless
//   they could end a number ("1st", "1am", "1kg").
std::vector<std::string> AmbiguityRules(const std::vector<std::string> &words,
                                        int min_words = kMinAmbiguityWords);

// The stored "unicharambigs" component: the version line and every rule
// whose characters the set holds.
std::string AmbiguityText(const std::vector<std::string> &words, const UNICHARSET &unicharset);

} // namespace zorvangel

#endif // ZORVANGEL_TOOLS_TRAINER_AMBIGUITY_DATA_H_
