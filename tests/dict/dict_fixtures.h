// Small character sets, word automata and containers built with the
// project's own writers, shared by the dictionary tests.
#ifndef ZORVANGEL_TESTS_DICT_DICT_FIXTURES_H_
#define ZORVANGEL_TESTS_DICT_DICT_FIXTURES_H_

#include <memory>
#include <string>
#include <vector>

#include "ccutil.h"
#include "choices.h"
#include "dawg.h"
#include "serialis.h"
#include "trie.h"
#include "unicharset.h"
#include "zorvdatamanager.h"

namespace zorvangel {

// Lower and upper case letters, digits and some punctuation, with their
// properties set. with_backslash adds "\" (needed by pattern escapes).
inline void FillCharset(UNICHARSET *set, bool with_backslash = true,
                        const char *punctuation = "().,-'?/*!:;\"") {
  for (char c = 'a'; c <= 'z'; ++c) {
    std::string s(1, c);
    set->unichar_insert(s.c_str());
    UNICHAR_ID id = set->unichar_to_id(s.c_str());
    set->set_isalpha(id, true);
    set->set_islower(id, true);
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    std::string s(1, c);
    set->unichar_insert(s.c_str());
    UNICHAR_ID id = set->unichar_to_id(s.c_str());
    set->set_isalpha(id, true);
    set->set_isupper(id, true);
  }
  for (char c = '0'; c <= '9'; ++c) {
    std::string s(1, c);
    set->unichar_insert(s.c_str());
    set->set_isdigit(set->unichar_to_id(s.c_str()), true);
  }
  for (const char *p = punctuation; *p != '\0'; ++p) {
    std::string s(1, *p);
    set->unichar_insert(s.c_str());
    set->set_ispunctuation(set->unichar_to_id(s.c_str()), true);
  }
  if (with_backslash) {
    set->unichar_insert("\\");
  }
  // Other-case links and normalised forms, as a loaded set has them.
  for (int id = 0; id < set->size(); ++id) {
    set->set_normed(id, set->id_to_unichar(id));
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    UNICHAR_ID lower = set->unichar_to_id(std::string(1, c).c_str());
    UNICHAR_ID upper = set->unichar_to_id(std::string(1, c - 'a' + 'A').c_str());
    set->set_other_case(lower, upper);
    set->set_other_case(upper, lower);
  }
  for (int id = 0; id < set->size(); ++id) {
    set->set_normed_ids(id);
  }
}

inline WERD_CHOICE Word(const char *text, const UNICHARSET &set) {
  return WERD_CHOICE(text, set);
}

// A packed automaton holding the words.
inline std::unique_ptr<SquishedDawg> PackWords(const std::vector<std::string> &words,
                                               const UNICHARSET &set,
                                               DawgKind kind = DAWG_KIND_WORD,
                                               int permuter = PERM_SYSTEM_DICT,
                                               const std::string &lang = "tst") {
  Trie trie(kind, lang, permuter, set.size(), 0);
  trie.add_word_list(words, set, RRP_DO_NO_REVERSE);
  return std::unique_ptr<SquishedDawg>(trie.trie_to_dawg());
}

// The stored form of an automaton.
inline std::vector<char> DawgBytes(const SquishedDawg &dawg) {
  std::vector<char> bytes;
  TFile file;
  file.OpenWrite(&bytes);
  dawg.write_squished_dawg(&file);
  return bytes;
}

inline std::vector<std::string> AllWords(const Dawg &dawg, const UNICHARSET &set) {
  std::vector<std::string> words;
  dawg.iterate_words(set, [&words](const char *w) { words.emplace_back(w); });
  return words;
}

// A container named name holding the given components.
inline void MakeContainer(ZorvdataManager *mgr, const std::string &name,
                          const std::vector<std::pair<ZorvdataType, std::vector<char>>> &parts) {
  ZorvdataManager builder;
  builder.OverwriteEntry(ZORV_VERSION, "test", 4);
  for (const auto &part : parts) {
    builder.OverwriteEntry(part.first, part.second.data(), static_cast<int>(part.second.size()));
  }
  std::vector<char> image;
  builder.Serialize(&image);
  mgr->LoadMemBuffer(name.c_str(), image.data(), static_cast<int>(image.size()));
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_DICT_DICT_FIXTURES_H_
