/*
 * Builds and tears down the set of word automata one dictionary works with. SetupForLoad drops the
 * previous set and picks the cache, Load and LoadLSTM append to dawg_list, and FinishLoad works
 * out which entries may follow each other. That order must be kept: the loads use the cache
 * pointer unchecked, and the successor lists hold positions in the finished dawg_list. The list
 * mixes dawgs borrowed from the cache with tries made here, and End tells them apart by offering
 * them to the cache first.
 */
#include "dict.h"

#include <cstring>
#include <memory>

#include "file_gate.h"
#include "tprintf.h"

namespace zorvangel {

// The row is the kind of the dawg being left, the column the kind of the one that may come next,
// both in the order of the DawgKind values, because FinishLoad indexes with type(). [0][1] is
// true, so a word may follow punctuation; [1][1] is false, so a word may not directly follow a
// word. Patterns neither follow nor lead to another dawg.
const bool kDawgSuccessors[4][4] = {
    {false, true, true, false},   // punctuation
    {true, false, false, false},  // word
    {true, false, false, false},  // number
    {false, false, false, false}, // pattern
};

const char *const XHeightConsistencyEnumName[3] = {"XH_GOOD", "XH_SUBNORMAL", "XH_INCONSISTENT"};

// ccutil must outlive this object, since the parameters are tied to its params() until they are
// destroyed and loading reads its data path. The load_ switches and user file names are read at
// load time, so changing one later leaves the dawgs already loaded as they are.
Dict::Dict(CCUtil *ccutil)
    : bound_ccutil(ccutil),
      STRING_MEMBER(user_words_file, "", "A filename of user-provided words.", ccutil->params()),
      STRING_INIT_MEMBER(user_words_suffix, "",
                         "A suffix of user-provided words located in zorvdata.", ccutil->params()),
      STRING_MEMBER(user_patterns_file, "", "A filename of user-provided patterns.",
                    ccutil->params()),
      STRING_INIT_MEMBER(user_patterns_suffix, "",
                         "A suffix of user-provided patterns located in zorvdata.",
                         ccutil->params()),
      BOOL_INIT_MEMBER(load_system_dawg, true, "Load system word dawg.", ccutil->params()),
      BOOL_INIT_MEMBER(load_freq_dawg, true, "Load frequent word dawg.", ccutil->params()),
      BOOL_INIT_MEMBER(load_unambig_dawg, true, "Load unambiguous word dawg.", ccutil->params()),
      BOOL_INIT_MEMBER(load_punc_dawg, true, "Load dawg with punctuation patterns.",
                       ccutil->params()),
      BOOL_INIT_MEMBER(load_number_dawg, true, "Load dawg with number patterns.", ccutil->params()),
      BOOL_INIT_MEMBER(load_bigram_dawg, true, "Load dawg with special word bigrams.",
                       ccutil->params()),
      DOUBLE_MEMBER(xheight_penalty_subscripts, 0.125,
                    "Score penalty (0.1 = 10%) added if there are subscripts or superscripts "
                    "in a word, but it is otherwise OK.",
                    ccutil->params()),
      DOUBLE_MEMBER(xheight_penalty_inconsistent, 0.25,
                    "Score penalty (0.1 = 10%) added if an xheight is inconsistent.",
                    ccutil->params()),
      DOUBLE_MEMBER(segment_penalty_dict_frequent_word, 1.0,
                    "Score multiplier for word matches which have good case and are frequent in "
                    "the given language (lower is better).",
                    ccutil->params()),
      DOUBLE_MEMBER(segment_penalty_dict_case_ok, 1.1,
                    "Score multiplier for word matches that have good case (lower is better).",
                    ccutil->params()),
      DOUBLE_MEMBER(segment_penalty_dict_case_bad, 1.3125,
                    "Default score multiplier for word matches, which may have case issues "
                    "(lower is better).",
                    ccutil->params()),
      DOUBLE_MEMBER(segment_penalty_dict_nonword, 1.25,
                    "Score multiplier for glyph fragment segmentations which do not match a "
                    "dictionary word (lower is better).",
                    ccutil->params()),
      DOUBLE_MEMBER(segment_penalty_garbage, 1.5,
                    "Score multiplier for poorly cased strings that are not in the dictionary "
                    "and generally look like garbage (lower is better).",
                    ccutil->params()),
      STRING_MEMBER(output_ambig_words_file, "",
                    "Output file for ambiguities found in the dictionary", ccutil->params()),
      INT_MEMBER(dawg_debug_level, 0,
                 "Set to 1 for general debug info, to 2 for more details, to 3 to see all the "
                 "debug messages",
                 ccutil->params()),
      INT_MEMBER(hyphen_debug_level, 0, "Debug level for hyphenated words.", ccutil->params()),
      BOOL_MEMBER(use_only_first_uft8_step, false,
                  "Use only the first UTF8 step of the given string when computing log "
                  "probabilities.",
                  ccutil->params()),
      DOUBLE_MEMBER(certainty_scale, 20.0, "Certainty scaling factor", ccutil->params()),
      DOUBLE_MEMBER(stopper_nondict_certainty_base, -2.50, "Certainty threshold for non-dict words",
                    ccutil->params()),
      DOUBLE_MEMBER(stopper_phase2_certainty_rejection_offset, 1.0, "Reject certainty offset",
                    ccutil->params()),
      INT_MEMBER(stopper_smallword_size, 2, "Size of dict word to be treated as non-dict word",
                 ccutil->params()),
      DOUBLE_MEMBER(stopper_certainty_per_char, -0.50,
                    "Certainty to add for each dict char above small word size.", ccutil->params()),
      DOUBLE_MEMBER(stopper_allowable_character_badness, 3.0,
                    "Max certainty variation allowed in a word (in sigma)", ccutil->params()),
      INT_MEMBER(stopper_debug_level, 0, "Stopper debug level", ccutil->params()),
      BOOL_MEMBER(stopper_no_acceptable_choices, false,
                  "Make AcceptableChoice() always return false. Useful when there is a need to "
                  "explore all segmentations",
                  ccutil->params()),
      INT_MEMBER(zorvedit_truncate_wordchoice_log, 10, "Max words to keep in list",
                 ccutil->params()),
      STRING_MEMBER(word_to_debug, "",
                    "Word for which stopper debug information should be printed to stdout",
                    ccutil->params()),
      BOOL_MEMBER(segment_nonalphabetic_script, false,
                  "Don't use any alphabetic-specific tricks. Set to true in the traineddata "
                  "config file for scripts that are cursive or inherently fixed-pitch",
                  ccutil->params()),
      BOOL_MEMBER(save_doc_words, 0, "Save Document Words", ccutil->params()),
      DOUBLE_MEMBER(doc_dict_pending_threshold, 0.0, "Worst certainty for using pending dictionary",
                    ccutil->params()),
      DOUBLE_MEMBER(doc_dict_certainty_threshold, -2.25,
                    "Worst certainty for words that can be inserted into the document "
                    "dictionary",
                    ccutil->params()),
      INT_MEMBER(max_permuter_attempts, 10000,
                 "Maximum number of different character choices to consider during "
                 "permutation. This limit is especially useful when user patterns are "
                 "specified, since overly generic patterns can result in dawg search exploring "
                 "an overly large number of options.",
                 ccutil->params()) {}

Dict::~Dict() {
  // Gives the cached dawgs back; without this their counts in a shared cache would never fall to
  // zero and PurgeUnusedDawgs could not delete them.
  End();
  held_hyphen_word.reset();
  CloseAmbigWordsFile();
  // The parameters unregister themselves, last registered first, as the
  // members are destroyed.
}

// The static is built on the first call and lasts until the process exits. A Dict given this
// pointer does not own it, so End leaves it standing.
DawgCache *Dict::GlobalDawgCache() {
  static DawgCache cache;
  return &cache;
}

void Dict::SetupForLoad(DawgCache *dawg_cache) {
  // Must come before shared_cache is replaced: the old dawgs have to go back to the cache they
  // came from, and a cache owned by this object would otherwise leak.
  End();
  const UNICHARSET &unicharset = getUnicharset();
  // Looked up again at each load because the ids depend on the character set, which may have
  // changed since the last one.
  apostrophe_id = unicharset.unichar_to_id(kApostropheSymbol);
  question_id = unicharset.unichar_to_id(kQuestionSymbol);
  slash_id = unicharset.unichar_to_id(kSlashSymbol);
  hyphen_id = unicharset.unichar_to_id(kHyphenSymbol);
  if (dawg_cache != nullptr) {
    shared_cache = dawg_cache;
    owns_shared_cache = false;
  } else {
    shared_cache = new DawgCache;
    owns_shared_cache = true;
  }
}

void Dict::LoadUserTries(const std::string &lang) {
  const UNICHARSET &unicharset = getUnicharset();
  if (!user_words_suffix.empty() || !user_words_file.empty()) {
    auto trie = std::make_unique<Trie>(DAWG_KIND_WORD, lang, PERM_USER_DICT, unicharset.size(),
                                       dawg_debug_level);
    // A full file name wins over the suffix. The suffix is joined to the prefix as it stands, so
    // "eng." and "words" give "eng.words"; no separator is added.
    std::string name = !user_words_file.empty()
                           ? user_words_file.value()
                           : bound_ccutil->data_path_prefix + user_words_suffix.value();
    GateNoteRead(name, "the user words file " + name);
    // On success dawg_list becomes the owner. On failure the unique_ptr frees the trie and loading
    // goes on without it, with only the message to tell.
    if (trie->read_and_add_word_list(name.c_str(), unicharset, RRP_REVERSE_IF_HAS_RTL)) {
      dawg_list.push_back(trie.release());
    } else {
      tprintf("Error: failed to load %s\n", name.c_str());
    }
  }
  if (!user_patterns_suffix.empty() || !user_patterns_file.empty()) {
    auto trie = std::make_unique<Trie>(DAWG_KIND_PATTERN, lang, PERM_USER_PATTERN,
                                       getUnicharset().size(), dawg_debug_level);
    trie->initialize_patterns(&bound_ccutil->unicharset);
    std::string name = !user_patterns_file.empty()
                           ? user_patterns_file.value()
                           : bound_ccutil->data_path_prefix + user_patterns_suffix.value();
    GateNoteRead(name, "the user patterns file " + name);
    if (trie->read_pattern_list(name.c_str(), getUnicharset())) {
      dawg_list.push_back(trie.release());
    } else {
      tprintf("Error: failed to load %s\n", name.c_str());
    }
  }
}

void Dict::Load(const std::string &lang, ZorvdataManager *container) {
  auto load = [&](ZorvdataType component) {
    // Each dawg obtained here carries one reference, which End must give back once. A component
    // that cannot be loaded yields null and is left out without stopping the load.
    return shared_cache->GetSquishedDawg(lang, component, dawg_debug_level, container);
  };
  if (load_punc_dawg) {
    punctuation_dawg = load(ZORV_PUNC_DAWG);
    if (punctuation_dawg != nullptr) {
      dawg_list.push_back(punctuation_dawg);
    }
  }
  if (load_system_dawg) {
    if (Dawg *dawg = load(ZORV_WORD_DAWG)) {
      dawg_list.push_back(dawg);
    }
  }
  if (load_number_dawg) {
    if (Dawg *dawg = load(ZORV_NUMBER_DAWG)) {
      dawg_list.push_back(dawg);
    }
  }
  if (load_bigram_dawg) {
    // Kept out of dawg_list, so it gets no successor list, and End has to release its reference
    // separately.
    bigram_words = load(ZORV_BIGRAM_DAWG);
  }
  if (load_freq_dawg) {
    frequent_words = load(ZORV_FREQ_DAWG);
    if (frequent_words != nullptr) {
      dawg_list.push_back(frequent_words);
    }
  }
  if (load_unambig_dawg) {
    unambiguous_words = load(ZORV_UNAMBIG_DAWG);
    if (unambiguous_words != nullptr) {
      dawg_list.push_back(unambiguous_words);
    }
  }
  LoadUserTries(lang);
  // Belongs to dawg_list; document_trie is only a second pointer to it. It is pushed whatever the
  // switches say, so FinishLoad cannot find the list empty after Load.
  document_trie =
      new Trie(DAWG_KIND_WORD, lang, PERM_DOC_DICT, getUnicharset().size(), dawg_debug_level);
  dawg_list.push_back(document_trie);
  pending_trie = std::make_unique<Trie>(DAWG_KIND_WORD, lang, PERM_NONE, getUnicharset().size(),
                                        dawg_debug_level);
}

// Sets no bigram, frequent, unambiguous, document or pending dictionary. Nothing is pushed
// unconditionally, so with no usable component and no user files the list can stay empty, and
// FinishLoad then answers false.
void Dict::LoadLSTM(const std::string &lang, ZorvdataManager *container) {
  auto load = [&](ZorvdataType component) {
    return shared_cache->GetSquishedDawg(lang, component, dawg_debug_level, container);
  };
  if (load_punc_dawg) {
    punctuation_dawg = load(ZORV_LSTM_PUNC_DAWG);
    if (punctuation_dawg != nullptr) {
      dawg_list.push_back(punctuation_dawg);
    }
  }
  if (load_system_dawg) {
    if (Dawg *dawg = load(ZORV_LSTM_WORD_DAWG)) {
      dawg_list.push_back(dawg);
    }
  }
  if (load_number_dawg) {
    if (Dawg *dawg = load(ZORV_LSTM_NUMBER_DAWG)) {
      dawg_list.push_back(dawg);
    }
  }
  LoadUserTries(lang);
}

bool Dict::FinishLoad() {
  if (dawg_list.empty()) {
    return false;
  }
  successor_lists.clear();
  for (const Dawg *from : dawg_list) {
    // A list is pushed even when it stays empty, so that successor_lists[i] belongs to
    // dawg_list[i]. With punctuation, word, number and document entries of one language at
    // positions 0 to 3, entry 0 gets {1, 2, 3} and the others get {0} each.
    std::vector<int> list;
    for (size_t j = 0; j < dawg_list.size(); ++j) {
      const Dawg *to = dawg_list[j];
      // Dawgs of different languages are not linked, so a word of one is not followed by the
      // punctuation dawg of another.
      if (from != nullptr && to != nullptr && from->lang() == to->lang() &&
          kDawgSuccessors[from->type()][to->type()]) {
        list.push_back(static_cast<int>(j));
      }
    }
    successor_lists.push_back(std::move(list));
  }
  return true;
}

void Dict::End() {
  // The next load may bring a set of the same size with other contents.
  unigram_records_.clear();
  if (dawg_list.empty()) {
    // Nothing loaded; a cache made for this load goes all the same.
    if (owns_shared_cache) {
      delete shared_cache;
      shared_cache = nullptr;
      owns_shared_cache = false;
    }
    return;
  }
  for (Dawg *dawg : dawg_list) {
    // ReleaseDawg answers false for a dawg the cache does not hold, such as the tries made by Load
    // and LoadUserTries; those belong to this object and are deleted. A cached dawg only loses one
    // reference.
    if (dawg != nullptr && (shared_cache == nullptr || !shared_cache->ReleaseDawg(dawg))) {
      delete dawg;
    }
  }
  if (bigram_words != nullptr && shared_cache != nullptr) {
    shared_cache->ReleaseDawg(bigram_words);
  }
  // Has to wait until the releases above are done, as they still call into the cache.
  if (owns_shared_cache) {
    delete shared_cache;
    shared_cache = nullptr;
    owns_shared_cache = false;
  }
  successor_lists.clear();
  dawg_list.clear();
  // The trie was already deleted in the loop as a list entry, so only the pointer is cleared.
  // pending_trie was never listed and is freed by its own reset.
  document_trie = nullptr;
  pending_trie.reset();
  // The special dawgs were given back above: none may be used until a load
  // sets them again.
  punctuation_dawg = nullptr;
  frequent_words = nullptr;
  unambiguous_words = nullptr;
  bigram_words = nullptr;
}

} // namespace zorvangel
