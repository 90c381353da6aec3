// The dictionaries of the trainer's language data: a word automaton from a
// word list, and number and punctuation automata from the patterns the
// trainer states, each built with the dictionary's own trie and stored as
// the squished form the engine loads.
#ifndef ZORVANGEL_TOOLS_TRAINER_DICTIONARY_DATA_H_
#define ZORVANGEL_TOOLS_TRAINER_DICTIONARY_DATA_H_

#include <string>
#include <vector>

#include "unicharset.h"

namespace zorvangel {

// Debian's American English word list (package wamerican).
extern const char kWordListFile[];

// The words of a word list file (one a line) that the character set can
// spell, each lower-case word also with its first letter in capitals (the
// form that starts a sentence), sorted and without repeats. Names (a
// capitalised entry whose lower-case form the list lacks) are left out,
// except month and day names. False after a message on stderr when the
// file cannot be read or holds no such word.
bool ReadDictionaryWords(const std::string &file, const UNICHARSET &unicharset,
                         std::vector<std::string> *words);

// The stored word automaton ("word-dawg") of the words.
std::string WordDawgBytes(const std::vector<std::string> &words, const UNICHARSET &unicharset);

// The number patterns: digits (any digit stands for every digit) with
// thousands separators, decimals, signs, currency, percentages, dates,
// times and telephone numbers.
std::vector<std::string> NumberPatterns();
// The stored number automaton ("number-dawg"): each digit of a pattern is
// stored as the automaton's class character.
std::string NumberDawgBytes(const UNICHARSET &unicharset);

// The punctuation patterns round a word, a blank standing for the word:
// opening marks before it, closing marks after it, and a few marks that
// stand alone.
std::vector<std::string> PunctuationPatterns();
// The stored punctuation automaton ("punc-dawg").
std::string PunctuationDawgBytes(const UNICHARSET &unicharset);

} // namespace zorvangel

#endif // ZORVANGEL_TOOLS_TRAINER_DICTIONARY_DATA_H_
