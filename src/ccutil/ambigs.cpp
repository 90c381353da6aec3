// Character ambiguities: loading the rule tables from ambiguity files.
#include "ambigs.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "errcode.h"
#include "scanutils.h"
#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Lines are read in pieces of at most this many bytes less one.
constexpr int kBufferSize = 670;
// Field separators of the counted (version 0 and 1) form.
constexpr const char *kAmbigDelimiters = "\t ";

// A decimal integer in the manner of strtol, whatever the locale; what
// follows its digits is ignored. False when no digit comes; values beyond
// int saturate.
bool ParseInt(const char *text, int *value) {
  const char *end = text;
  const long result = ParseDecimal(text, &end);
  if (end == text) {
    return false;
  }
  *value = static_cast<int>(std::clamp<long>(result, INT_MIN, INT_MAX));
  return true;
}

// Splits text at any of the delimiter bytes, dropping empty fields.
std::vector<std::string> SplitFields(const char *text, const char *delimiters) {
  std::vector<std::string> fields;
  std::string field;
  for (const char *p = text; *p != '\0'; ++p) {
    if (strchr(delimiters, *p) != nullptr) {
      if (!field.empty()) {
        fields.push_back(field);
        field.clear();
      }
    } else {
      field += *p;
    }
  }
  if (!field.empty()) {
    fields.push_back(field);
  }
  return fields;
}

// "label" and the texts, or "[Empty]", then the ids in brackets.
void PrintIdArray(const char *label, const UNICHAR_ID *ids, const UNICHARSET &unicharset) {
  tprintf("%s", label);
  if (ids[0] == INVALID_UNICHAR_ID) {
    tprintf("[Empty]");
  }
  for (int i = 0; i <= MAX_AMBIG_SIZE && ids[i] != INVALID_UNICHAR_ID; ++i) {
    tprintf("%s ", unicharset.id_to_unichar(ids[i]));
  }
  tprintf("( ");
  for (int i = 0; i <= MAX_AMBIG_SIZE && ids[i] != INVALID_UNICHAR_ID; ++i) {
    tprintf("%d ", ids[i]);
  }
  tprintf(")\n");
}

template <typename T>
void DeleteAll(std::vector<T *> *table) {
  for (T *entry : *table) {
    delete entry;
  }
  table->clear();
}

} // namespace

AmbigSpec::AmbigSpec() : correct_id(INVALID_UNICHAR_ID), type(DANGEROUS_AMBIG), wrong_size(0) {
  wrong_ngram[0] = INVALID_UNICHAR_ID;
  correct_fragments[0] = INVALID_UNICHAR_ID;
}

namespace {

int CompareIdArrays(const UNICHAR_ID *a, const UNICHAR_ID *b) {
  for (int i = 0; i <= MAX_AMBIG_SIZE; ++i) {
    if (a[i] != b[i]) {
      // INVALID_UNICHAR_ID (-1) is below every id: the shorter goes first.
      return a[i] < b[i] ? -1 : 1;
    }
    if (a[i] == INVALID_UNICHAR_ID) {
      return 0;
    }
  }
  return 0;
}

} // namespace

int AmbigSpec::compare_ambig_specs(const AmbigSpec *s1, const AmbigSpec *s2) {
  int result = CompareIdArrays(s1->wrong_ngram, s2->wrong_ngram);
  if (result != 0) {
    return result;
  }
  return CompareIdArrays(s1->correct_fragments, s2->correct_fragments);
}

UnicharAmbigs::~UnicharAmbigs() {
  DeleteTables();
}

void UnicharAmbigs::DeleteTables() {
  DeleteAll(&dangerous_ambigs);
  DeleteAll(&replaceable_ambigs);
  DeleteAll(&definite_one_to_one);
  DeleteAll(&adaption_ambigs);
  DeleteAll(&reverse_adaption_ambigs);
}

void UnicharAmbigs::InitUnicharAmbigs(const UNICHARSET &unicharset, bool use_ambigs_for_adaption) {
  // An engine whose first language failed loads the next one into the same
  // tables: the rules read before are under ids of another set and must go.
  DeleteTables();
  for (int i = 0; i < unicharset.size(); ++i) {
    dangerous_ambigs.push_back(nullptr);
    replaceable_ambigs.push_back(nullptr);
    definite_one_to_one.push_back(nullptr);
    if (use_ambigs_for_adaption) {
      adaption_ambigs.push_back(nullptr);
      reverse_adaption_ambigs.push_back(nullptr);
    }
  }
}

void UnicharAmbigs::LoadUniversal(const UNICHARSET &encoder_set, UNICHARSET *unicharset) {
  TFile file;
  if (!file.Open(kUniversalAmbigsFile, strlen(kUniversalAmbigsFile) + 1)) {
    return;
  }
  LoadUnicharAmbigs(encoder_set, &file, 0, false, unicharset);
}

bool UnicharAmbigs::LoadUnicharAmbigs(const UNICHARSET &encoder_set, TFile *file, int debug_level,
                                      bool use_ambigs_for_adaption, UNICHARSET *unicharset) {
  if (debug_level != 0) {
    tprintf("Reading ambiguities\n");
  }
  // Adaption entries go only into tables that were made for them.
  const bool adaption = use_ambigs_for_adaption && !adaption_ambigs.empty();
  const size_t table_size = dangerous_ambigs.size();

  char buffer[kBufferSize];
  auto strip_line_end = [&buffer]() {
    size_t length = strlen(buffer);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r')) {
      buffer[--length] = '\0';
    }
  };
  if (file->FGets(buffer, kBufferSize) == nullptr || buffer[0] == '\0') {
    tprintf("Ambiguity file has no first line: no ambiguities loaded\n");
    return false;
  }
  int version = 0;
  int line_num = 0;
  if (buffer[0] == 'v') {
    if (!ParseInt(buffer + 1, &version)) {
      version = 0;
    }
    line_num = 1;
  } else {
    file->Rewind();
  }

  int wrong_ids[MAX_AMBIG_SIZE + 1];
  char correct_text[kMaxAmbigStringSize];
  bool map_full = false;
  while (file->FGets(buffer, kBufferSize) != nullptr) {
    strip_line_end();
    if (debug_level > 2) {
      tprintf("read line %s\n", buffer);
    }
    ++line_num;
    int wrong_size = 0;
    int correct_size = 0;
    int type = DANGEROUS_AMBIG;
    if (!ParseAmbiguityLine(line_num, version, debug_level, encoder_set, buffer, &wrong_size,
                            wrong_ids, &correct_size, correct_text, &type)) {
      continue;
    }
    // The ids come from encoder_set: each must index the tables and name a
    // unichar of the set that receives the rule.
    bool ids_fit = true;
    for (int i = 0; i < wrong_size; ++i) {
      if (static_cast<size_t>(wrong_ids[i]) >= table_size ||
          !unicharset->contains_unichar_id(wrong_ids[i])) {
        ids_fit = false;
      }
    }
    if (!ids_fit) {
      if (debug_level != 0) {
        tprintf("Ambiguity on line %d has a unichar outside the tables\n", line_num);
      }
      continue;
    }
    // The rule adds its correct text and, for several wrong unichars, one
    // fragment of it per wrong unichar: a hostile file of many distinct
    // rules must not grow the set's lookup map without bound.
    if (!unicharset->map_has_room(1 + (wrong_size > 1 ? wrong_size : 0))) {
      tprintf(
          "Error: ambiguity on line %d takes the character set's lookup map past the limit of "
          "%zu MB\n",
          line_num, UNICHARSET::map_limit_mb());
      // The rules read so far stay, with their reverse lists built below.
      map_full = true;
      break;
    }
    auto *spec = new AmbigSpec();
    UnicharAmbigsVector &table = type == REPLACE_AMBIG ? replaceable_ambigs : dangerous_ambigs;
    if (!InsertIntoTable(table, wrong_size, wrong_ids, correct_size, correct_text, type, spec,
                         unicharset)) {
      continue;
    }
    // The one-to-one list follows the type read from the line, even when the
    // insertion turned the rule into a case ambiguity.
    if (type == DEFINITE_AMBIG && wrong_size == 1 && correct_size == 1) {
      if (definite_one_to_one[wrong_ids[0]] == nullptr) {
        definite_one_to_one[wrong_ids[0]] = new UnicharIdVector();
      }
      definite_one_to_one[wrong_ids[0]]->push_back(spec->correct_id);
    }
    if (adaption) {
      std::vector<UNICHAR_ID> encoding;
      if (unicharset->encode_string(correct_text, true, &encoding, nullptr, nullptr)) {
        for (int i = 0; i < wrong_size; ++i) {
          UnicharIdVector *&list = adaption_ambigs[wrong_ids[i]];
          if (list == nullptr) {
            list = new UnicharIdVector();
          }
          for (UNICHAR_ID id_to_insert : encoding) {
            ASSERT_HOST(id_to_insert != INVALID_UNICHAR_ID);
            // Descending, without repeats.
            size_t pos = 0;
            while (pos < list->size() && (*list)[pos] > id_to_insert) {
              ++pos;
            }
            if (pos == list->size() || (*list)[pos] != id_to_insert) {
              list->insert(list->begin() + pos, id_to_insert);
            }
          }
        }
      }
    }
  }

  if (adaption) {
    for (size_t j = 0; j < adaption_ambigs.size(); ++j) {
      if (adaption_ambigs[j] == nullptr) {
        continue;
      }
      for (UNICHAR_ID k : *adaption_ambigs[j]) {
        // Unichars added by loading lie beyond the tables: they have no
        // reverse entry.
        if (k < 0 || static_cast<size_t>(k) >= reverse_adaption_ambigs.size()) {
          continue;
        }
        if (reverse_adaption_ambigs[k] == nullptr) {
          reverse_adaption_ambigs[k] = new UnicharIdVector();
        }
        reverse_adaption_ambigs[k]->push_back(static_cast<UNICHAR_ID>(j));
      }
    }
  }

  if (debug_level >= 2) {
    PrintTables(*unicharset);
  }
  return !map_full;
}

bool UnicharAmbigs::ParseAmbiguityLine(int line_num, int version, int debug_level,
                                       const UNICHARSET &unicharset, char *buffer, int *wrong_size,
                                       int *wrong_ids, int *correct_size, char *correct_text,
                                       int *type) {
  // Messages of parsing appear only with a non-zero debug level.
  auto illegal = [debug_level, line_num]() {
    if (debug_level != 0) {
      tprintf("Illegal ambiguity specification on line %d\n", line_num);
    }
    return false;
  };
  auto too_many = [debug_level, line_num]() {
    if (debug_level != 0) {
      tprintf("Too many unichars in ambiguity on line %d\n", line_num);
    }
    return false;
  };
  if (version > 1) {
    std::vector<std::string> fields = SplitFields(buffer, " ");
    if (fields.size() != 3) {
      return illegal();
    }
    // Both sides: whole unichars of the set, at most MAX_AMBIG_SIZE. A side
    // that the set cannot spell skips the line silently.
    std::vector<UNICHAR_ID> unichars;
    auto encode_side = [&](const std::string &field, int *size) {
      if (!unicharset.encode_string(field.c_str(), true, &unichars, nullptr, nullptr)) {
        return false;
      }
      if (unichars.size() > static_cast<size_t>(MAX_AMBIG_SIZE)) {
        return too_many();
      }
      *size = static_cast<int>(unichars.size());
      return true;
    };
    if (!encode_side(fields[0], wrong_size)) {
      return false;
    }
    for (size_t i = 0; i < unichars.size(); ++i) {
      wrong_ids[i] = unichars[i];
    }
    wrong_ids[unichars.size()] = INVALID_UNICHAR_ID;
    if (!encode_side(fields[1], correct_size)) {
      return false;
    }
    if (!ParseInt(fields[2].c_str(), type)) {
      return illegal();
    }
    // At most MAX_AMBIG_SIZE unichars of at most kMaxUnicharLen bytes each:
    // the text always fits.
    if (fields[1].size() >= static_cast<size_t>(kMaxAmbigStringSize)) {
      return false;
    }
    strcpy(correct_text, fields[1].c_str());
    return true;
  }

  std::vector<std::string> fields = SplitFields(buffer, kAmbigDelimiters);
  size_t next = 0;
  // A count of unichars, 1 to MAX_AMBIG_SIZE.
  auto read_count = [&](int *count) {
    if (next >= fields.size() || !ParseInt(fields[next].c_str(), count) || *count < 1) {
      return illegal();
    }
    ++next;
    if (*count > MAX_AMBIG_SIZE) {
      return too_many();
    }
    return true;
  };
  // Up to count fields that are whole unichars of the set; false when fewer.
  auto read_unichars = [&](int count, std::vector<UNICHAR_ID> *ids, std::string *text) {
    for (int i = 0; i < count && next < fields.size(); ++i, ++next) {
      const char *token = fields[next].c_str();
      if (!unicharset.contains_unichar(token)) {
        if (debug_level != 0) {
          tprintf("Illegal unichar %s in ambiguity specification\n", token);
        }
        break;
      }
      ids->push_back(unicharset.unichar_to_id(token));
      *text += token;
    }
    if (ids->size() < static_cast<size_t>(count)) {
      return illegal();
    }
    return true;
  };

  std::vector<UNICHAR_ID> ids;
  std::string text;
  if (!read_count(wrong_size) || !read_unichars(*wrong_size, &ids, &text)) {
    return false;
  }
  for (int i = 0; i < *wrong_size; ++i) {
    wrong_ids[i] = ids[i];
  }
  wrong_ids[*wrong_size] = INVALID_UNICHAR_ID;

  ids.clear();
  text.clear();
  if (!read_count(correct_size) || !read_unichars(*correct_size, &ids, &text)) {
    return false;
  }
  if (text.size() >= static_cast<size_t>(kMaxAmbigStringSize)) {
    return false;
  }
  strcpy(correct_text, text.c_str());

  if (version == 1) {
    if (next >= fields.size() || !ParseInt(fields[next].c_str(), type)) {
      return illegal();
    }
  } else {
    *type = DANGEROUS_AMBIG;
  }
  return true;
}

bool UnicharAmbigs::InsertIntoTable(UnicharAmbigsVector &table, int wrong_size,
                                    const int *wrong_ids, int correct_size,
                                    const char *correct_text, int type, AmbigSpec *spec,
                                    UNICHARSET *unicharset) {
  // A rule whose texts cannot be unichars of the set would get invalid ids
  // (and placeholder entries in the set): refuse it before touching
  // anything.
  bool fits = wrong_size >= 1 && wrong_size <= MAX_AMBIG_SIZE &&
              static_cast<size_t>(wrong_ids[0]) < table.size() &&
              strlen(correct_text) <= static_cast<size_t>(kMaxUnicharLen);
  for (int i = 0; fits && i < wrong_size; ++i) {
    fits = unicharset->contains_unichar_id(wrong_ids[i]);
  }
  for (int j = 0; fits && wrong_size > 1 && j < wrong_size; ++j) {
    fits = CHAR_FRAGMENT::to_string(correct_text, j, wrong_size, false).size() <=
           static_cast<size_t>(kMaxUnicharLen);
  }
  if (!fits) {
    delete spec;
    return false;
  }

  spec->type = type;
  if (wrong_size == 1 && correct_size == 1 &&
      unicharset->to_lower(wrong_ids[0]) ==
          unicharset->to_lower(unicharset->unichar_to_id(correct_text))) {
    spec->type = CASE_AMBIG;
  }
  for (int i = 0; i < wrong_size; ++i) {
    spec->wrong_ngram[i] = wrong_ids[i];
  }
  spec->wrong_ngram[wrong_size] = INVALID_UNICHAR_ID;
  spec->wrong_size = wrong_size;

  unicharset->unichar_insert(correct_text, OldUncleanUnichars::kTrue);
  spec->correct_id = unicharset->unichar_to_id(correct_text);
  if (correct_size > 1) {
    unicharset->set_isngram(spec->correct_id, true);
  }
  if (wrong_size == 1) {
    spec->correct_fragments[0] = spec->correct_id;
  } else {
    for (int j = 0; j < wrong_size; ++j) {
      std::string fragment = CHAR_FRAGMENT::to_string(correct_text, j, wrong_size, false);
      unicharset->unichar_insert(fragment.c_str(), OldUncleanUnichars::kTrue);
      spec->correct_fragments[j] = unicharset->unichar_to_id(fragment.c_str());
    }
  }
  spec->correct_fragments[wrong_size] = INVALID_UNICHAR_ID;

  AmbigSpec_LIST *&list = table[wrong_ids[0]];
  if (list == nullptr) {
    list = new AmbigSpec_LIST();
  }
  if (!list->add_sorted(AmbigSpec::compare_ambig_specs, true, spec)) {
    delete spec;
    return false;
  }
  return true;
}

void UnicharAmbigs::PrintTables(const UNICHARSET &unicharset) const {
  const UnicharAmbigsVector *tables[] = {&replaceable_ambigs, &dangerous_ambigs};
  const char *labels[] = {"Replaceable", "Dangerous"};
  for (int t = 0; t < 2; ++t) {
    const UnicharAmbigsVector &table = *tables[t];
    for (size_t id = 0; id < table.size(); ++id) {
      if (table[id] == nullptr || table[id]->empty()) {
        continue;
      }
      tprintf("%s Ambiguities for %s:\n", labels[t],
              unicharset.debug_str(static_cast<UNICHAR_ID>(id)).c_str());
      AmbigSpec_IT it(table[id]);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        const AmbigSpec *spec = it.data();
        PrintIdArray("wrong_ngram:", spec->wrong_ngram, unicharset);
        PrintIdArray("correct_fragments:", spec->correct_fragments, unicharset);
      }
    }
  }
  if (adaption_ambigs.empty()) {
    return;
  }
  const std::vector<UnicharIdVector *> *lists[] = {&adaption_ambigs, &reverse_adaption_ambigs};
  const char *prefixes[] = {"", "Reverse "};
  for (int t = 0; t < 2; ++t) {
    const std::vector<UnicharIdVector *> &table = *lists[t];
    for (size_t id = 0; id < table.size(); ++id) {
      if (table[id] == nullptr) {
        continue;
      }
      tprintf("%sAmbigs for adaption for %s:\n", prefixes[t],
              unicharset.debug_str(static_cast<UNICHAR_ID>(id)).c_str());
      for (UNICHAR_ID listed : *table[id]) {
        tprintf("%s ", unicharset.debug_str(listed).c_str());
      }
      tprintf("\n");
    }
  }
}

// The rules are few on purpose: each says plainly which shapes are confused.
// Quote marks and commas doubled up stand for one double mark; the rest are
// shapes that recognisers mistake for one another.
const char kUniversalAmbigsFile[] =
    "v2\n"
    "'' \" 1\n"
    "'` \" 1\n"
    "'\xE2\x80\x98 \" 1\n"
    "'\xE2\x80\x99 \" 1\n"
    "`' \" 1\n"
    "`` \" 1\n"
    "`\xE2\x80\x98 \" 1\n"
    "`\xE2\x80\x99 \" 1\n"
    "\xE2\x80\x98' \" 1\n"
    "\xE2\x80\x98` \" 1\n"
    "\xE2\x80\x98\xE2\x80\x98 \xE2\x80\x9C 1\n"
    "\xE2\x80\x98\xE2\x80\x99 \" 1\n"
    "\xE2\x80\x99' \" 1\n"
    "\xE2\x80\x99` \" 1\n"
    "\xE2\x80\x99\xE2\x80\x98 \" 1\n"
    "\xE2\x80\x99\xE2\x80\x99 \xE2\x80\x9D 1\n"
    ",, \xE2\x80\x9E 1\n"
    "m rn 0\n"
    "rn m 0\n"
    "m in 0\n"
    "in m 0\n"
    "d cl 0\n"
    "cl d 0\n"
    "nn rm 0\n"
    "rm nn 0\n"
    "n ri 0\n"
    "ri n 0\n"
    "li h 0\n"
    "lr h 0\n"
    "ii u 0\n"
    "ii n 0\n"
    "ni m 0\n"
    "iii m 0\n"
    "ll H 0\n"
    "I-I H 0\n"
    "vv w 0\n"
    "VV W 0\n"
    "t f 0\n"
    "f t 0\n"
    "a o 0\n"
    "o a 0\n"
    "e c 0\n"
    "c e 0\n"
    "rr n 0\n"
    "E fi 0\n"
    "l< k 0\n"
    "ld ki 0\n"
    "lx h 0\n"
    "xn m 0\n"
    "ux in 0\n"
    "r t 0\n"
    "d tl 0\n"
    "di th 0\n"
    "ur in 0\n"
    "un im 0\n"
    "u a 0\n"
    "o \xC3\xB3 0\n"
    "\xC3\xB3 o 0\n"
    "i \xC3\xAD 0\n"
    "\xC3\xAD i 0\n"
    "a \xC3\xA1 0\n"
    "\xC3\xA1 a 0\n"
    "e \xC3\xA9 0\n"
    "\xC3\xA9 e 0\n"
    "u \xC3\xBA 0\n"
    "\xC3\xBA u 0\n"
    "n \xC3\xB1 0\n"
    "\xC3\xB1 n 0\n"
    "0 o 0\n"
    "d tr 0\n"
    "n tr 0\n"
    "\xC3\xB1 fi 0\n"
    "u ti 0\n"
    "\xC3\xB1 ti 0\n"
    "d ti 0\n"
    "d t\xC3\xAD 0\n"
    "d r\xC3\xAD 0\n"
    "a \xC3\xA0 0\n"
    "e \xC3\xA8 0\n"
    "n ij 0\n"
    "g ij 0\n"
    "o \xC3\xB2 0\n"
    "E \xC3\x89 0\n"
    "E \xC3\x88 0\n"
    "u \xC3\xBC 0\n"
    "xnE an 1\n"
    "mYx me 1\n"
    "Tlb le 1\n"
    "cuJ qu 1\n";

} // namespace zorvangel
