// Character ambiguities: rules saying that a wrong n-gram of unichars may
// really be a correct n-gram ("rn" for "m"), indexed by unichar id.
#ifndef ZORVANGEL_CCUTIL_AMBIGS_H_
#define ZORVANGEL_CCUTIL_AMBIGS_H_

#include <cstdint>
#include <vector>

#include "intrusivelist.h"
#include "unichar.h"
#include "unicharset.h"

namespace zorvangel {

class TFile;

// The longest n-gram on either side of a rule.
constexpr int MAX_AMBIG_SIZE = 10;
// Room for the text of a correct n-gram with its terminating zero.
constexpr int kMaxAmbigStringSize = kMaxUnicharLen * (MAX_AMBIG_SIZE + 1);

// The type number that ambiguity files carry. Any other number behaves like
// DANGEROUS_AMBIG.
enum AmbigType : int32_t {
  DANGEROUS_AMBIG = 0, // the word may be wrong
  REPLACE_AMBIG = 1,   // always replace the wrong n-gram by the correct one
  DEFINITE_AMBIG = 2,  // dangerous, and a one-to-one definite alternative
  SIMILAR_AMBIG = 3,   // kept as a dangerous rule
  CASE_AMBIG = 4,      // set by the loader: the two sides differ only in case
};

// One rule. The id arrays end in INVALID_UNICHAR_ID.
class AmbigSpec : public ELIST_LINK {
 public:
  AmbigSpec();
  ~AmbigSpec() = default;

  // Orders rules by wrong_ngram, then by correct_fragments, comparing the id
  // arrays element by element; the shorter array of an equal start comes
  // first.
  static int compare_ambig_specs(const AmbigSpec *s1, const AmbigSpec *s2);

  UNICHAR_ID wrong_ngram[MAX_AMBIG_SIZE + 1];
  // With one wrong unichar the correct n-gram's id; with n > 1 the ids of
  // the n fragments of the correct n-gram.
  UNICHAR_ID correct_fragments[MAX_AMBIG_SIZE + 1];
  UNICHAR_ID correct_id;
  int32_t type;
  int32_t wrong_size;
};

ELISTIZEH(AmbigSpec)

// Per unichar id: the rules whose wrong n-gram starts with it (null for
// none).
using UnicharAmbigsVector = std::vector<AmbigSpec_LIST *>;
using UnicharIdVector = std::vector<UNICHAR_ID>;

// The built-in rules that every language gets, in the version-2 file format.
extern const char kUniversalAmbigsFile[];

// The ambiguity tables of one engine. The tables own their lists, rules and
// vectors.
class UnicharAmbigs {
 public:
  UnicharAmbigs() = default;
  ~UnicharAmbigs();
  UnicharAmbigs(const UnicharAmbigs &) = delete;
  UnicharAmbigs &operator=(const UnicharAmbigs &) = delete;

  // Gives every table one empty entry per unichar id of the set; the
  // adaption tables only when use_ambigs_for_adaption is set. Rules loaded
  // before are dropped.
  void InitUnicharAmbigs(const UNICHARSET &unicharset, bool use_ambigs_for_adaption);

  // Loads the built-in rules: encoder_set parses them and unicharset
  // receives their n-gram and fragment unichars.
  void LoadUniversal(const UNICHARSET &encoder_set, UNICHARSET *unicharset);

  // Reads an ambiguity file and adds its rules. The text is parsed against
  // encoder_set; unicharset receives the new n-gram and fragment unichars.
  // Lines that do not parse, or whose rule is already present, are skipped.
  // False, with one diagnostic line and nothing loaded, when the file has no
  // first line; false, with one diagnostic line and the rules before it
  // kept, at a rule that would take unicharset's lookup map past its limit.
  bool LoadUnicharAmbigs(const UNICHARSET &encoder_set, TFile *file, int debug_level,
                         bool use_ambigs_for_adaption, UNICHARSET *unicharset);

  // Parses one line of the given file version. True with the outputs set,
  // false when the line is to be skipped. wrong_ids has room for
  // MAX_AMBIG_SIZE + 1 ids, correct_text for kMaxAmbigStringSize bytes.
  bool ParseAmbiguityLine(int line_num, int version, int debug_level, const UNICHARSET &unicharset,
                          char *buffer, int *wrong_size, int *wrong_ids, int *correct_size,
                          char *correct_text, int *type);

  // Fills spec and inserts it, sorted, into the table's list of the first
  // wrong id. False, and spec deleted, when an equal rule is already there
  // or the rule does not fit the tables or the set.
  bool InsertIntoTable(UnicharAmbigsVector &table, int wrong_size, const int *wrong_ids,
                       int correct_size, const char *correct_text, int type, AmbigSpec *spec,
                       UNICHARSET *unicharset);

  const UnicharAmbigsVector &dang_ambigs() const { return dangerous_ambigs; }
  const UnicharAmbigsVector &replace_ambigs() const { return replaceable_ambigs; }
  // The correct ids of the one-to-one definite rules of the wrong unichar;
  // null for none.
  const UnicharIdVector *OneToOneDefiniteAmbigs(UNICHAR_ID unichar_id) const {
    return Lookup(definite_one_to_one, unichar_id);
  }
  // The unichars that the correct n-grams of the rules involving unichar_id
  // encode to, in descending id order; null for none.
  const UnicharIdVector *AmbigsForAdaption(UNICHAR_ID unichar_id) const {
    return Lookup(adaption_ambigs, unichar_id);
  }
  // The ids whose adaption list holds unichar_id, ascending; null for none.
  const UnicharIdVector *ReverseAmbigsForAdaption(UNICHAR_ID unichar_id) const {
    return Lookup(reverse_adaption_ambigs, unichar_id);
  }

 private:
  static const UnicharIdVector *Lookup(const std::vector<UnicharIdVector *> &table,
                                       UNICHAR_ID unichar_id) {
    if (unichar_id < 0 || static_cast<size_t>(unichar_id) >= table.size()) {
      return nullptr;
    }
    return table[unichar_id];
  }
  void PrintTables(const UNICHARSET &unicharset) const;
  void DeleteTables();

  UnicharAmbigsVector dangerous_ambigs;
  UnicharAmbigsVector replaceable_ambigs;
  std::vector<UnicharIdVector *> definite_one_to_one;
  std::vector<UnicharIdVector *> adaption_ambigs;
  std::vector<UnicharIdVector *> reverse_adaption_ambigs;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_AMBIGS_H_
