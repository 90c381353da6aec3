// Every loader of stored data in this library, fed truncated, mutated and
// random copies of a valid stored form: each call must return, and what a
// successful load produced must be usable and no larger than its input.
// Where the library also writes the form, whatever loaded must save and load
// again to an equal object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ambigs.h"
#include "bitvector.h"
#include "generic2darray.h"
#include "genericvector.h"
#include "hostile_bytes.h"
#include "params.h"
#include "points.h"
#include "scanutils.h"
#include "scoped_temp_dir.h"
#include "serialis.h"
#include "unicharset.h"
#include "unicharset_summary.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

constexpr int kMutations = 3000;
constexpr int kNoise = 300;

// Loaders print one line per refusal; thousands of them are only noise.
class HostileInputTest : public testing::Test {
 protected:
  void SetUp() override { testing::internal::CaptureStderr(); }
  void TearDown() override { testing::internal::GetCapturedStderr(); }
};

// A read stream over bytes: null for an empty buffer, which some C
// libraries refuse to open, so callers skip it.
class MemoryStream {
 public:
  explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {
    if (!bytes_.empty()) {
      fp_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
    }
  }
  ~MemoryStream() {
    if (fp_ != nullptr) {
      fclose(fp_);
    }
  }
  FILE *get() const { return fp_; }

 private:
  std::string bytes_;
  FILE *fp_ = nullptr;
};

template <typename Write>
std::string WrittenByFile(Write write) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&buffer, &size);
  EXPECT_NE(fp, nullptr);
  EXPECT_TRUE(write(fp));
  fclose(fp);
  std::string out(buffer, size);
  free(buffer);
  return out;
}

template <typename Write>
std::string WrittenByTFile(Write write) {
  std::vector<char> data;
  TFile fp;
  fp.OpenWrite(&data);
  EXPECT_TRUE(write(&fp));
  return std::string(data.begin(), data.end());
}

// Opens fp over bytes; an empty buffer leaves it with nothing to read.
void OpenBytes(TFile *fp, const std::string &bytes) {
  if (!bytes.empty()) {
    fp->Open(bytes.data(), bytes.size());
  }
}

// A character set with cases, mirrors, normed forms, scripts, a fragment
// and an n-gram, so its text uses every field.
UNICHARSET RichSet() {
  UNICHARSET set;
  for (const char *text : {"a", "A", "(", ")", "1", "fi", "|a|0|2"}) {
    set.unichar_insert(text);
  }
  UNICHAR_ID a = set.unichar_to_id("a");
  UNICHAR_ID A = set.unichar_to_id("A");
  set.set_isalpha(a, true);
  set.set_islower(a, true);
  set.set_isalpha(A, true);
  set.set_isupper(A, true);
  set.set_other_case(a, A);
  set.set_other_case(A, a);
  set.set_mirror(set.unichar_to_id("("), set.unichar_to_id(")"));
  set.set_mirror(set.unichar_to_id(")"), set.unichar_to_id("("));
  set.set_isdigit(set.unichar_to_id("1"), true);
  set.set_script(a, "Latin");
  set.set_script(A, "Latin");
  set.set_normed(set.unichar_to_id("fi"), "fi");
  set.set_top_bottom(a, 10, 20, 100, 120);
  set.set_width_stats(a, 12.5f, 0.5f);
  return set;
}

void ExpectUsable(const UNICHARSET &set, size_t input_size) {
  ASSERT_LE(static_cast<size_t>(set.size()), input_size + 3);
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    UNICHAR_ID other = set.get_other_case(id);
    UNICHAR_ID mirror = set.get_mirror(id);
    ASSERT_TRUE(other == INVALID_UNICHAR_ID || set.contains_unichar_id(other));
    ASSERT_TRUE(mirror == INVALID_UNICHAR_ID || set.contains_unichar_id(mirror));
    set.id_to_unichar(id);
    set.id_to_unichar_ext(id);
    set.get_script_from_script_id(set.get_script(id));
    set.get_normed_unichar(id);
    for (UNICHAR_ID normed : set.normed_ids(id)) {
      ASSERT_TRUE(set.contains_unichar_id(normed));
    }
    set.get_fragment(id);
    set.get_direction(id);
    set.get_properties(id);
    set.get_chartype(id);
    set.debug_str(id);
    // A name the set gave must lead back to an id of the set.
    const char *text = set.id_to_unichar(id);
    if (set.contains_unichar(text)) {
      ASSERT_TRUE(set.contains_unichar_id(set.unichar_to_id(text)));
    }
  }
  std::string again;
  set.save_to_string(again);
}

// A loaded set saves and loads again to the same set, whose text is the same
// again.
void ExpectCharacterSetReadsBack(const UNICHARSET &set, bool skip_fragments) {
  std::string first;
  ASSERT_TRUE(set.save_to_string(first));
  UNICHARSET again;
  TFile fp;
  OpenBytes(&fp, first);
  ASSERT_TRUE(again.load_from_file(&fp, skip_fragments)) << first;
  ASSERT_EQ(DescribeUnicharset(again), DescribeUnicharset(set)) << first;
  std::string second;
  again.save_to_string(second);
  ASSERT_EQ(second, first);
}

// What copying keeps of an entry the source spells as that one entry;
// copying by text also orders inverted ranges and gives an entry its own
// id where the source stores none.
std::string CopiedFields(const UNICHARSET &set, UNICHAR_ID id) {
  const CHAR_FRAGMENT *fragment = set.get_fragment(id);
  return std::to_string(set.get_properties(id)) + " " + std::to_string(set.get_enabled(id)) + " " +
         set.get_script_from_script_id(set.get_script(id)) + " " +
         std::to_string(set.get_direction(id)) + " [" + set.get_normed_unichar(id) + "] " +
         (fragment == nullptr ? "-" : fragment->to_string());
}

// A loaded set copies to one that finds every text as the source does.
// An entry the source cannot find (an over-long text's placeholder) is
// copied as it is; one the source spells as itself keeps its properties.
// An entry whose text the source spells with other entries takes their
// combined properties, as copying does by design.
void ExpectCopyable(const UNICHARSET &set) {
  UNICHARSET copy;
  copy.CopyFrom(set);
  copy.post_load_setup();
  ASSERT_EQ(copy.size(), set.size());
  const std::vector<std::string> copied = DescribeUnicharset(copy);
  const std::vector<std::string> source = DescribeUnicharset(set);
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    const char *text = set.id_to_unichar(id);
    ASSERT_STREQ(copy.id_to_unichar(id), text);
    ASSERT_EQ(copy.unichar_to_id(text), set.unichar_to_id(text)) << text;
    std::vector<UNICHAR_ID> spelled;
    const bool alone = set.encode_string(text, true, &spelled, nullptr, nullptr) &&
                       spelled == std::vector<UNICHAR_ID>{id};
    if (set.unichar_to_id(text) != id) {
      ASSERT_EQ(copied[id], source[id]);
    } else if (alone) {
      ASSERT_EQ(CopiedFields(copy, id), CopiedFields(set, id));
    }
  }
}

TEST_F(HostileInputTest, CharacterSetText) {
  std::string valid;
  ASSERT_TRUE(RichSet().save_to_string(valid));
  // Also a set holding the placeholder of an over-long text, followed by
  // an entry that has the placeholder's cut text.
  UNICHARSET overlong = RichSet();
  overlong.unichar_insert(std::string(31, 'q').c_str());
  overlong.unichar_insert(std::string(30, 'q').c_str());
  std::string overlong_valid;
  ASSERT_TRUE(overlong.save_to_string(overlong_valid));
  HostileBytes hostile(1);
  auto load = [](const std::string &bytes) {
    for (bool skip_fragments : {false, true}) {
      UNICHARSET set;
      TFile fp;
      OpenBytes(&fp, bytes);
      if (set.load_from_file(&fp, skip_fragments)) {
        ExpectUsable(set, bytes.size());
        ExpectCharacterSetReadsBack(set, skip_fragments);
        ExpectCopyable(set);
      }
    }
    MemoryStream stream(bytes);
    if (stream.get() != nullptr) {
      UNICHARSET set;
      if (set.load_from_file(stream.get(), false)) {
        ExpectUsable(set, bytes.size());
        ExpectCharacterSetReadsBack(set, false);
        ExpectCopyable(set);
      }
    }
  };
  hostile.Sweep(valid, kMutations, kNoise, load);
  hostile.Sweep(overlong_valid, kMutations, kNoise, load);
}

// Calls visit(replace, spec) for every rule of the replace and the
// dangerous tables.
void ForEachRule(const UnicharAmbigs &ambigs,
                 const std::function<void(bool, const AmbigSpec *)> &visit) {
  for (bool replace : {true, false}) {
    const UnicharAmbigsVector &table = replace ? ambigs.replace_ambigs() : ambigs.dang_ambigs();
    for (AmbigSpec_LIST *list : table) {
      if (list == nullptr) {
        continue;
      }
      AmbigSpec_IT it(list);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        visit(replace, it.data());
      }
    }
  }
}

// The texts of ids up to the first INVALID_UNICHAR_ID (at most count),
// each after a space.
std::string Texts(const UNICHARSET &set, const UNICHAR_ID *ids, int count) {
  std::string out;
  for (int i = 0; i < count && ids[i] != INVALID_UNICHAR_ID; ++i) {
    out += std::string(" ") + set.id_to_unichar(ids[i]);
  }
  return out;
}

// The rules by their texts (ids of added unichars depend on the order rules
// arrive in), and the one-to-one lists.
std::vector<std::string> DescribeRules(const UnicharAmbigs &ambigs, const UNICHARSET &encoder_set,
                                       const UNICHARSET &set) {
  std::vector<std::string> rules;
  ForEachRule(ambigs, [&](bool replace, const AmbigSpec *spec) {
    rules.push_back(std::string(replace ? "replace" : "dangerous") +
                    Texts(encoder_set, spec->wrong_ngram, spec->wrong_size) + " -> " +
                    set.id_to_unichar(spec->correct_id) + " from" +
                    Texts(set, spec->correct_fragments, MAX_AMBIG_SIZE) + " type " +
                    std::to_string(spec->type));
  });
  for (UNICHAR_ID id = 0; id < encoder_set.size(); ++id) {
    if (const UnicharIdVector *ids = ambigs.OneToOneDefiniteAmbigs(id)) {
      for (UNICHAR_ID other : *ids) {
        rules.push_back(std::string("one to one ") + encoder_set.id_to_unichar(id) + " " +
                        set.id_to_unichar(other));
      }
    }
  }
  std::sort(rules.begin(), rules.end());
  return rules;
}

// The project keeps no writer of ambiguity files; this one writes the loaded
// rules in the counted form of version 1, which names each unichar.
std::string WrittenAmbiguities(const UnicharAmbigs &ambigs, const UNICHARSET &encoder_set,
                               const UNICHARSET &set) {
  std::string out = "v1\n";
  ForEachRule(ambigs, [&](bool replace, const AmbigSpec *spec) {
    std::vector<UNICHAR_ID> correct;
    EXPECT_TRUE(encoder_set.encode_string(set.id_to_unichar(spec->correct_id), true, &correct,
                                          nullptr, nullptr));
    // The loader turns a rule of two unichars that differ only in case into
    // type 4, whatever the file said; a one-to-one entry shows that the file
    // said 2.
    int type = replace ? REPLACE_AMBIG : spec->type;
    const UnicharIdVector *definite = ambigs.OneToOneDefiniteAmbigs(spec->wrong_ngram[0]);
    if (!replace && spec->wrong_size == 1 && correct.size() == 1 && definite != nullptr &&
        std::find(definite->begin(), definite->end(), spec->correct_id) != definite->end()) {
      type = DEFINITE_AMBIG;
    }
    out += std::to_string(spec->wrong_size) +
           Texts(encoder_set, spec->wrong_ngram, spec->wrong_size) + " " +
           std::to_string(correct.size()) +
           Texts(encoder_set, correct.data(), static_cast<int>(correct.size())) + " " +
           std::to_string(type) + "\n";
  });
  return out;
}

TEST_F(HostileInputTest, Ambiguities) {
  UNICHARSET base;
  for (const char *text : {"r", "n", "m", "a", "A", "'", "\"", "t", "l"}) {
    base.unichar_insert(text);
    base.set_other_case(base.unichar_to_id(text), base.unichar_to_id(text));
  }
  const std::string texts[] = {
      "v2\nrn m 0\nrnn m 0\na A 2\n'' \" 1\nr t 3\nrn mm 0\nl t 1\n",
      "3\nr\tn\t1\tm\t0\n1\tr\t1\tt\t0\n2\tr n\t2\tm m\t1\n",
  };
  HostileBytes hostile(2);
  for (const std::string &valid : texts) {
    hostile.Sweep(valid, kMutations / 2, kNoise / 2, [&](const std::string &bytes) {
      for (bool adaption : {false, true}) {
        UNICHARSET set = base;
        UnicharAmbigs ambigs;
        ambigs.InitUnicharAmbigs(set, adaption);
        TFile fp;
        OpenBytes(&fp, bytes);
        // The adaption run also prints what it loads, so the printing of
        // damaged rules is covered too.
        if (!ambigs.LoadUnicharAmbigs(base, &fp, adaption ? 3 : 0, adaption, &set)) {
          continue;
        }
        {
          const std::string written = WrittenAmbiguities(ambigs, base, set);
          UNICHARSET again_set = base;
          UnicharAmbigs again;
          again.InitUnicharAmbigs(again_set, false);
          TFile again_fp;
          OpenBytes(&again_fp, written);
          ASSERT_TRUE(again.LoadUnicharAmbigs(base, &again_fp, 0, false, &again_set));
          ASSERT_EQ(DescribeRules(again, base, again_set), DescribeRules(ambigs, base, set))
              << written;
        }
        ASSERT_LE(static_cast<size_t>(set.size()), base.size() + bytes.size());
        ForEachRule(ambigs, [&set](bool, const AmbigSpec *spec) {
          ASSERT_TRUE(spec->correct_id == INVALID_UNICHAR_ID ||
                      set.contains_unichar_id(spec->correct_id));
        });
        for (UNICHAR_ID id = 0; id < set.size(); ++id) {
          for (auto *ids :
               {ambigs.OneToOneDefiniteAmbigs(id), ambigs.ReverseAmbigsForAdaption(id)}) {
            if (ids != nullptr) {
              for (UNICHAR_ID other : *ids) {
                ASSERT_TRUE(set.contains_unichar_id(other));
              }
            }
          }
        }
      }
    });
  }
}

TEST_F(HostileInputTest, LanguageDataContainer) {
  std::string charset;
  ASSERT_TRUE(RichSet().save_to_string(charset));
  ZorvdataManager writer;
  writer.OverwriteEntry(ZORV_UNICHARSET, charset.data(), static_cast<int>(charset.size()));
  writer.OverwriteEntry(ZORV_CONFIG, "m_int 4\n", 8);
  writer.OverwriteEntry(ZORV_LSTM, "network", 7);
  writer.OverwriteEntry(ZORV_LSTM_RECODER, "\x01\x02\x03\x04", 4);
  writer.SetVersionString("1.2.3");
  std::vector<char> image;
  writer.Serialize(&image);
  const std::string valid(image.begin(), image.end());

  // Every component's bytes, the byte order and the version.
  auto described = [](const ZorvdataManager &mgr) {
    std::vector<std::string> out = {mgr.swap() ? "swapped" : "native", mgr.VersionString()};
    for (int type = 0; type < ZORV_NUM_ENTRIES; ++type) {
      TFile fp;
      std::string bytes = "<absent>";
      if (mgr.GetComponent(static_cast<ZorvdataType>(type), &fp)) {
        bytes.assign(fp.Remaining(), '\0');
        if (!bytes.empty()) {
          EXPECT_EQ(fp.FRead(&bytes[0], 1, bytes.size()), bytes.size());
        }
      }
      out.push_back(bytes);
    }
    return out;
  };
  auto check = [&described](ZorvdataManager &mgr, size_t input_size) {
    {
      std::vector<char> saved;
      mgr.Serialize(&saved);
      ZorvdataManager again;
      ASSERT_TRUE(again.LoadMemBuffer("again", saved.data(), static_cast<int>(saved.size())));
      ASSERT_EQ(described(again), described(mgr));
      std::vector<char> saved_again;
      again.Serialize(&saved_again);
      ASSERT_EQ(saved_again, saved);
    }
    size_t total = 0;
    for (int type = 0; type < ZORV_NUM_ENTRIES; ++type) {
      TFile fp;
      if (mgr.GetComponent(static_cast<ZorvdataType>(type), &fp)) {
        total += fp.Remaining();
        if (type == ZORV_UNICHARSET) {
          UNICHARSET set;
          if (set.load_from_file(&fp, false)) {
            ExpectUsable(set, input_size);
          }
        }
      }
    }
    ASSERT_LE(total, input_size);
    mgr.VersionString();
    std::vector<char> again;
    mgr.Serialize(&again);
  };

  // The same image as a machine of the other byte order writes its header.
  std::string swapped = valid;
  uint32_t num_entries;
  memcpy(&num_entries, swapped.data(), sizeof(num_entries));
  ASSERT_LE(4 + num_entries * 8u, swapped.size());
  std::reverse(swapped.begin(), swapped.begin() + 4);
  for (uint32_t i = 0; i < num_entries; ++i) {
    std::reverse(swapped.begin() + 4 + i * 8, swapped.begin() + 12 + i * 8);
  }
  {
    ZorvdataManager mgr;
    ASSERT_TRUE(mgr.LoadMemBuffer("swapped", swapped.data(), static_cast<int>(swapped.size())));
    EXPECT_TRUE(mgr.swap());
  }

  HostileBytes hostile(3);
  for (const std::string &form : {valid, swapped}) {
    hostile.Sweep(form, kMutations / 2, kNoise / 2, [&](const std::string &bytes) {
      ZorvdataManager mgr;
      if (mgr.LoadMemBuffer("hostile", bytes.data(), static_cast<int>(bytes.size()))) {
        check(mgr, bytes.size());
      }
    });
  }

  // The file path: fewer rounds, each one writes a file.
  ScopedTempDir dir("hostile");
  const std::string path = dir.Path("x.traineddata");
  HostileBytes by_file(4);
  for (int i = 0; i < 200; ++i) {
    std::string bytes = by_file.Mutate(valid);
    ASSERT_TRUE(SaveDataToFile(std::vector<char>(bytes.begin(), bytes.end()), path.c_str()));
    ZorvdataManager mgr;
    if (mgr.Init(path.c_str())) {
      check(mgr, bytes.size());
    }
  }
}

TEST_F(HostileInputTest, BitVector) {
  BitVector bits(77);
  for (int i = 0; i < 77; i += 3) {
    bits.SetBit(i);
  }
  const std::string valid = WrittenByFile([&](FILE *fp) { return bits.Serialize(fp); });
  HostileBytes hostile(5);
  hostile.Sweep(valid, kMutations, kNoise, [](const std::string &bytes) {
    for (bool swap : {false, true}) {
      MemoryStream stream(bytes);
      if (stream.get() == nullptr) {
        continue;
      }
      BitVector loaded;
      if (loaded.DeSerialize(swap, stream.get())) {
        ASSERT_GE(loaded.size(), 0);
        ASSERT_LE(static_cast<size_t>(loaded.WordLength()) * 4, bytes.size());
        std::vector<int> walked;
        for (int bit = loaded.NextSetBit(-1); bit >= 0; bit = loaded.NextSetBit(bit)) {
          ASSERT_LT(bit, loaded.size());
          ASSERT_TRUE(loaded[bit]);
          walked.push_back(bit);
        }
        // The count agrees with the bits the vector has.
        ASSERT_EQ(loaded.NumSetBits(), static_cast<int>(walked.size()));
        const std::string saved = WrittenByFile([&](FILE *fp) { return loaded.Serialize(fp); });
        MemoryStream again_stream(saved);
        BitVector again;
        ASSERT_TRUE(again.DeSerialize(false, again_stream.get()));
        ASSERT_EQ(again.size(), loaded.size());
        for (int bit = 0; bit < loaded.size(); ++bit) {
          ASSERT_EQ(again[bit], loaded[bit]) << bit;
        }
        ASSERT_EQ(WrittenByFile([&](FILE *fp) { return again.Serialize(fp); }), saved);
      }
    }
  });
}

TEST_F(HostileInputTest, GenericVectors) {
  GenericVector<int32_t> numbers;
  for (int i = 0; i < 9; ++i) {
    numbers.push_back(i * 1000 - 3);
  }
  const std::string raw = WrittenByFile([&](FILE *fp) { return numbers.write(fp, nullptr); });
  GenericVector<ICOORD> points;
  points.push_back(ICOORD(1, 2));
  points.push_back(ICOORD(-300, 7));
  points.push_back(ICOORD(32767, -32767));
  const std::string classes = WrittenByFile([&](FILE *fp) { return points.SerializeClasses(fp); });
  HostileBytes hostile(6);

  hostile.Sweep(raw, kMutations, kNoise, [](const std::string &bytes) {
    for (bool with_callback : {false, true}) {
      GenericVector<int32_t> loaded;
      TFile fp;
      OpenBytes(&fp, bytes);
      std::function<bool(TFile *, int32_t *)> cb;
      if (with_callback) {
        cb = [](TFile *f, int32_t *value) { return f->DeSerialize(value); };
      }
      bool ok = loaded.read(&fp, cb);
      // A false capacity or count must not cost memory the data cannot back.
      ASSERT_LE(static_cast<size_t>(loaded.size_reserved()), 1024 + bytes.size());
      if (ok) {
        ASSERT_LE(static_cast<size_t>(loaded.size()) * 4, bytes.size());
        for (int i = 0; i < loaded.size(); ++i) {
          (void)loaded[i];
        }
        std::function<bool(FILE *, const int32_t &)> write_cb;
        if (with_callback) {
          write_cb = [](FILE *f, const int32_t &value) {
            return fwrite(&value, sizeof(value), 1, f) == 1;
          };
        }
        const std::string saved = WrittenByFile([&](FILE *f) { return loaded.write(f, write_cb); });
        GenericVector<int32_t> again;
        TFile again_fp;
        OpenBytes(&again_fp, saved);
        ASSERT_TRUE(again.read(&again_fp, cb));
        ASSERT_EQ(again.size(), loaded.size());
        for (int i = 0; i < loaded.size(); ++i) {
          ASSERT_EQ(again[i], loaded[i]);
        }
      }
    }
  });
  // The largest capacity allowed, with nothing in it: an empty vector, not
  // the capacity's worth of memory.
  const int32_t empty_but_huge[] = {50000000, 0};
  TFile huge;
  ASSERT_TRUE(huge.Open(reinterpret_cast<const char *>(empty_but_huge), sizeof(empty_but_huge)));
  GenericVector<int32_t> empty;
  EXPECT_TRUE(empty.read(&huge, nullptr));
  EXPECT_EQ(empty.size(), 0);
  EXPECT_LE(empty.size_reserved(), 1024);

  hostile.Sweep(classes, kMutations, kNoise, [](const std::string &bytes) {
    GenericVector<ICOORD> loaded;
    TFile fp;
    OpenBytes(&fp, bytes);
    if (loaded.DeSerializeClasses(&fp)) {
      ASSERT_LE(static_cast<size_t>(loaded.size()) * 4, bytes.size());
      const std::string saved = WrittenByFile([&](FILE *f) { return loaded.SerializeClasses(f); });
      GenericVector<ICOORD> again;
      TFile again_fp;
      OpenBytes(&again_fp, saved);
      ASSERT_TRUE(again.DeSerializeClasses(&again_fp));
      ASSERT_EQ(again.size(), loaded.size());
      for (int i = 0; i < loaded.size(); ++i) {
        ASSERT_TRUE(again[i] == loaded[i]);
      }
    }
  });
}

TEST_F(HostileInputTest, TwoDimensionalArray) {
  GENERIC_2D_ARRAY<float> array(5, 7, -1.0f);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 7; ++j) {
      array.put(i, j, i * 10.0f + j);
    }
  }
  const std::string valid = WrittenByTFile([&](TFile *fp) { return array.Serialize(fp); });
  HostileBytes hostile(7);
  hostile.Sweep(valid, kMutations, kNoise, [](const std::string &bytes) {
    GENERIC_2D_ARRAY<float> loaded;
    TFile fp;
    OpenBytes(&fp, bytes);
    if (loaded.DeSerialize(&fp)) {
      ASSERT_LE(static_cast<size_t>(loaded.dim1()) * loaded.dim2() * 4, bytes.size());
      for (int i = 0; i < loaded.dim1(); ++i) {
        for (int j = 0; j < loaded.dim2(); ++j) {
          (void)loaded.get(i, j);
        }
      }
      // Cells compare by their bytes: a damaged cell may be a NaN.
      const std::string saved = WrittenByTFile([&](TFile *f) { return loaded.Serialize(f); });
      GENERIC_2D_ARRAY<float> again;
      TFile again_fp;
      OpenBytes(&again_fp, saved);
      ASSERT_TRUE(again.DeSerialize(&again_fp));
      ASSERT_EQ(again.dim1(), loaded.dim1());
      ASSERT_EQ(again.dim2(), loaded.dim2());
      ASSERT_EQ(WrittenByTFile([&](TFile *f) { return again.Serialize(f); }), saved);
    }
  });
}

TEST_F(HostileInputTest, TFileContainers) {
  const std::string valid = WrittenByTFile([](TFile *fp) {
    std::string text = "stored text";
    std::vector<char> chars = {'a', 'b', '\0', 'c'};
    std::vector<int32_t> ints = {1, -2, 0x7fffffff, 4};
    std::vector<std::string> strings = {"one", "", "three"};
    std::vector<ICOORD> points = {ICOORD(1, 2), ICOORD(3, 4)};
    int32_t size = 5;
    return fp->Serialize(text) && fp->Serialize(chars) && fp->Serialize(ints) &&
           fp->Serialize(strings) && fp->Serialize(points) && fp->Serialize(&size) &&
           fp->Serialize(std::string("line one\nline two\n"));
  });
  // A size too large in both byte orders is refused, not taken for a byte
  // order; one that fits after reversal still flips the order.
  struct SizeCase {
    uint32_t stored;
    bool ok;
    int32_t size;
    bool swap;
  };
  for (const SizeCase &c :
       {SizeCase{0xffffffffu, false, 0, false}, SizeCase{0x80ffffffu, false, 0, false},
        SizeCase{0x01000000u, true, 1, true}, SizeCase{3, true, 3, false}}) {
    const uint32_t words[4] = {c.stored, 0x02000000u, 0, 0};
    TFile fp;
    ASSERT_TRUE(fp.Open(reinterpret_cast<const char *>(words), sizeof(words)));
    int32_t size = 0;
    EXPECT_EQ(fp.DeSerializeSize(&size), c.ok) << c.stored;
    if (c.ok) {
      EXPECT_EQ(size, c.size);
      uint32_t next = 0;
      // The swap flag shows in how the next value reads.
      ASSERT_TRUE(fp.DeSerialize(&next));
      EXPECT_EQ(next, c.swap ? 2u : 0x02000000u);
    }
  }

  // A value that loaded is written and read back equal.
  auto reads_back = [](const auto &value) {
    const std::string saved = WrittenByTFile([&](TFile *f) { return f->Serialize(value); });
    std::remove_const_t<std::remove_reference_t<decltype(value)>> again;
    TFile fp;
    OpenBytes(&fp, saved);
    ASSERT_TRUE(fp.DeSerialize(again));
    ASSERT_TRUE(again == value);
  };
  HostileBytes hostile(8);
  hostile.Sweep(valid, kMutations, kNoise, [&reads_back](const std::string &bytes) {
    for (bool swap : {false, true}) {
      TFile fp;
      OpenBytes(&fp, bytes);
      fp.set_swap(swap);
      std::string text;
      std::vector<char> chars;
      std::vector<int32_t> ints;
      std::vector<std::string> strings;
      std::vector<ICOORD> points;
      int32_t size;
      // Each read must stay within what the data holds, whether or not the
      // ones before it succeeded.
      if (fp.DeSerialize(text)) {
        ASSERT_LE(text.size(), bytes.size());
        reads_back(text);
      }
      if (fp.DeSerialize(chars)) {
        ASSERT_LE(chars.size(), bytes.size());
        reads_back(chars);
      }
      if (fp.DeSerialize(ints)) {
        ASSERT_LE(ints.size() * 4, bytes.size());
        reads_back(ints);
      }
      if (fp.DeSerialize(strings)) {
        ASSERT_LE(strings.size() * 4, bytes.size());
        reads_back(strings);
      }
      if (fp.DeSerialize(points)) {
        ASSERT_LE(points.size() * 4, bytes.size());
        reads_back(points);
      }
      if (fp.DeSerializeSize(&size)) {
        ASSERT_GE(size, 0);
        fp.DeSerializeSkip(size);
      }
      char line[16];
      for (int i = 0; i < 1000 && fp.FGets(line, sizeof(line)) != nullptr; ++i) {
        ASSERT_LT(strlen(line), sizeof(line));
      }
      ASSERT_LE(fp.Remaining(), bytes.size());
    }
  });
}

TEST_F(HostileInputTest, ParameterFiles) {
  ParamsVectors registry;
  IntParam int_param(5, "hostile_int", "", false, &registry);
  BoolParam bool_param(false, "hostile_bool", "", false, &registry);
  StringParam string_param("x", "hostile_string", "", false, &registry);
  DoubleParam double_param(0.5, "hostile_double", "", false, &registry);
  const std::string valid =
      "# a comment\nhostile_int 17\nhostile_bool 1\n"
      "hostile_string some words\there\nhostile_double -2.5e3\n\n"
      "hostile_int  " +
      std::string(300, '9') +
      "\n"
      "hostile_unknown 3\nhostile_bool F\n";
  HostileBytes hostile(9);
  hostile.Sweep(valid, kMutations, kNoise, [&](const std::string &bytes) {
    string_param.set_value("");
    TFile fp;
    OpenBytes(&fp, bytes);
    ParamUtils::ReadParamsFromFp(SPC_NONE, &fp, &registry);
    ASSERT_LE(string_param.value().size(), bytes.size());
  });

  ScopedTempDir dir("hostile");
  const std::string path = dir.Path("params");
  HostileBytes by_file(10);
  for (int i = 0; i < 200; ++i) {
    std::string bytes = by_file.Mutate(valid);
    ASSERT_TRUE(SaveDataToFile(std::vector<char>(bytes.begin(), bytes.end()), path.c_str()));
    ParamUtils::ReadParamsFile(path.c_str(), SPC_NONE, &registry);
  }
}

TEST_F(HostileInputTest, FormattedStreamInput) {
  const std::string valid =
      "12 -7 0x1f 3.25 -1e-3 word [abc] z 077 4294967296 1e400 .5\n"
      "18446744073709551616 -9223372036854775809 nan inf 1.e 0x\n";
  HostileBytes hostile(11);
  hostile.Sweep(valid, kMutations, kNoise, [](const std::string &bytes) {
    MemoryStream stream(bytes);
    if (stream.get() == nullptr) {
      return;
    }
    int i = 0;
    unsigned u = 0;
    long l = 0;
    float f = 0;
    double d = 0;
    char word[8];
    char set[8];
    char c;
    int n = 0;
    long double ld = 0;
    // Every round reads at least one byte or stops, so the loop ends.
    for (int round = 0; round < 10000; ++round) {
      long before = ftell(stream.get());
      long long ll = 0;
      short h = 0;
      void *p = nullptr;
      int got = round % 2 == 0 ? tfscanf(stream.get(), "%d %x %ld %f %lf %7s %7[a-z[] %c %n", &i,
                                         &u, &l, &f, &d, word, set, &c, &n)
                               : tfscanf(stream.get(), "%i %o %lld %hd %p %*s %% %5c %7[^\n]%n %Lg",
                                         &i, &u, &ll, &h, &p, word, set, &n, &ld);
      if (got <= 0 && ftell(stream.get()) == before) {
        if (fgetc(stream.get()) == EOF) {
          break;
        }
      }
      ASSERT_LT(round, 9999);
    }
  });
}

} // namespace
} // namespace zorvangel
