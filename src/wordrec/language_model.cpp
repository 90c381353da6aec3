// The language model's parameters, construction and per-word set-up.
#include "language_model.h"

#include "errcode.h"
#include "unichar.h"

namespace zorvangel {

// Sets up the state that a Viterbi search over a word reads: tunable parameters with their
// defaults, the table of normalised ids, dictionary start positions and the n-gram context. The
// constructor registers each parameter in the set reached through the dictionary, using the
// argument because the dict member is initialised after the parameters. InitForWord then has to
// run before a word's paths are extended, since GenerateDawgInfo and GenerateNgramInfo start
// parentless paths from what it leaves behind. The dictionary and font table are borrowed, while
// the position vector in dawg_args is owned.
LanguageModel::LanguageModel(const FontInfoTable *fontinfo_table, Dict *dictionary)
    : INT_MEMBER(language_model_debug_level, 0, "Language model debug level",
                 dictionary->getCCUtil()->params()),
      BOOL_INIT_MEMBER(language_model_ngram_on, false,
                       "Turn on/off the use of character ngram model",
                       dictionary->getCCUtil()->params()),
      INT_MEMBER(language_model_ngram_order, 8, "Maximum order of the character ngram model",
                 dictionary->getCCUtil()->params()),
      INT_MEMBER(language_model_viterbi_list_max_num_prunable, 10,
                 "Maximum number of prunable (those for which PrunablePath() is true) entries in "
                 "each viterbi list recorded in BLOB_CHOICEs",
                 dictionary->getCCUtil()->params()),
      INT_MEMBER(language_model_viterbi_list_max_size, 500,
                 "Maximum size of viterbi lists recorded in BLOB_CHOICEs",
                 dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_ngram_small_prob, 0.000001,
                    "To avoid overly small denominators use this as the floor of the "
                    "probability returned by the ngram model.",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_ngram_nonmatch_score, -40.0,
                    "Average classifier score of a non-matching unichar.",
                    dictionary->getCCUtil()->params()),
      BOOL_MEMBER(language_model_ngram_use_only_first_uft8_step, false,
                  "Use only the first UTF8 step of the given string when computing log "
                  "probabilities.",
                  dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_ngram_scale_factor, 0.03,
                    "Strength of the character ngram model relative to the character "
                    "classifier ",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_ngram_rating_factor, 16.0,
                    "Factor to bring log-probs into the same range as ratings when multiplied "
                    "by outline length ",
                    dictionary->getCCUtil()->params()),
      BOOL_MEMBER(language_model_ngram_space_delimited_language, true,
                  "Words are delimited by space", dictionary->getCCUtil()->params()),
      INT_MEMBER(language_model_min_compound_length, 3, "Minimum length of compound words",
                 dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_non_freq_dict_word, 0.1,
                    "Penalty for words not in the frequent word dictionary",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_non_dict_word, 0.15, "Penalty for non-dictionary words",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_punc, 0.2, "Penalty for inconsistent punctuation",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_case, 0.1, "Penalty for inconsistent case",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_script, 0.5, "Penalty for inconsistent script",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_chartype, 0.3, "Penalty for inconsistent character type",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_font, 0.00, "Penalty for inconsistent font",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_spacing, 0.05, "Penalty for inconsistent spacing",
                    dictionary->getCCUtil()->params()),
      DOUBLE_MEMBER(language_model_penalty_increment, 0.01, "Penalty increment",
                    dictionary->getCCUtil()->params()),
      INT_MEMBER(wordrec_display_segmentations, 0, "Display Segmentations (ScrollView)",
                 dictionary->getCCUtil()->params()),
      BOOL_INIT_MEMBER(language_model_use_sigmoidal_certainty, false,
                       "Use sigmoidal score for certainty", dictionary->getCCUtil()->params()),
      dawg_args(nullptr, new DawgPositionVector, PERM_NONE),
      fontinfo_table_(fontinfo_table),
      dict(dictionary) {}

// Frees the vector allocated in the constructor's dawg_args initialiser; the class deletes its
// copy operations, so two objects cannot end up owning the same one.
LanguageModel::~LanguageModel() {
  delete dawg_args.updated_positions;
}

// Has to run before each word's search. Fields are overwritten rather than added to, so nothing of
// the previous word remains, apart from the n-gram context, which is rebuilt only while the n-gram
// model is on.
void LanguageModel::InitForWord(const WERD_CHOICE *prev_word, bool fixed_pitch_word,
                                float max_ratio, float rating_cert_scale_word) {
  fixed_pitch = fixed_pitch_word;
  max_char_wh_ratio = max_ratio;
  rating_cert_scale = rating_cert_scale_word;
  acceptable_choice_found = false;
  const UNICHARSET &set = dict->getUnicharset();
  // Ids run from 0 to size - 1, so the table covers the whole set, and NormedIs falls back to
  // NormedIsPlain for an id outside it. Resizing on each call keeps the table in step with a set
  // that has grown.
  single_normed.resize(set.size());
  for (int id = 0; id < set.size(); ++id) {
    const std::vector<UNICHAR_ID> &normed = set.normed_ids(id);
    // An id that normalises to several ids, or to none, gets the sentinel, which makes NormedIs
    // answer false for it: {5} stores 5, {5, 9} stores kNoSingleNormed.
    single_normed[id] = normed.size() == 1 ? normed[0] : kNoSingleNormed;
  }

  // A word hyphenated at the end of the previous line continues here.
  word_start_dawgs.clear();
  // GenerateDawgInfo points at this vector for each path without a parent, so it is filled once
  // here and has to stay unchanged during the search.
  dict->init_active_dawgs(&word_start_dawgs, false);
  compound_restart_dawgs.clear();
  dict->default_dawgs(&compound_restart_dawgs, false);

  if (language_model_ngram_on) {
    std::string text;
    if (prev_word != nullptr) {
      prev_word->string_and_lengths(&text, nullptr);
    }
    // A missing or empty previous word gives a single space, so the context is not left empty.
    // With space delimiting on, "cat" becomes "cat" plus a space, four characters.
    if (!text.empty()) {
      prev_word_context = text;
      if (language_model_ngram_space_delimited_language) {
        prev_word_context += ' ';
      }
    } else {
      prev_word_context = " ";
    }
    const char *str_ptr = prev_word_context.c_str();
    const char *str_end = str_ptr + prev_word_context.length();
    // Counted in UTF-8 characters, not bytes, because GenerateNgramInfo trims the context by
    // characters. A two-byte letter followed by a space takes three bytes but counts as 2.
    prev_word_context_length = 0;
    while (str_ptr < str_end) {
      int step = UNICHAR::utf8_step(str_ptr);
      if (step == 0) {
        break;
      }
      str_ptr += step;
      ++prev_word_context_length;
    }
    // A zero step ends the loop short of the end, and this check then stops the program rather
    // than letting it go on with too small a count.
    ASSERT_HOST(str_ptr == str_end);
  }
}

} // namespace zorvangel
