// The stored integer templates: the current version written and read back
// in both byte orders, every older version read, and damaged files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostile_bytes.h"
#include "template_fixtures.h"
#include "tprintf.h"

namespace zorvangel {
namespace {

// Forty classes at 32 to a pruner fill one pruner and leave eight in a second, so the tests that
// use this count also cover a partly filled last pruner.
constexpr int kClasses = 40;

// A classifier with two fonts (the second with spacing) and the three font
// sets MadeTemplates refers to.
void FillFonts(TableClassify *classify) {
  // The order of the calls matters, because sets name fonts by index and classes name sets by
  // index. Set s holds s + 1 fonts, as many as the configurations of the classes that use it:
  // class 5 has 5 % 3 + 1 = 3 configurations and names set 2, which is {0, 1, 1}. That set repeats
  // a font, so a loader that merged duplicates would be noticed.
  classify->AddFont("Serif", 8, false);
  classify->AddFont("Mono Bold", 6, true);
  classify->AddFontSet({0});
  classify->AddFontSet({1, 0});
  classify->AddFontSet({0, 1, 1});
}

// Owns what the reader returned, null when the load failed, together with all that was printed to
// stderr during it.
struct ReadResult {
  std::unique_ptr<INT_TEMPLATES_STRUCT> templates;
  std::string err;
};

// The byte order is not found from the bytes: swap must say how they were stored. Stderr is
// captured around the load, and gtest allows one such capture at a time, so a caller must not hold
// its own while calling this.
ReadResult Read(Classify *classify, const std::string &bytes, bool swap = false) {
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  fp.set_swap(swap);
  testing::internal::CaptureStderr();
  ReadResult result;
  result.templates.reset(classify->ReadIntTemplates(&fp));
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

// Gives back the bytes the classifier writes for the templates. The set supplies the character-set
// size at the head of the file, and a size other than the class count makes the writer print a
// warning, so tests that expect silence pass a set of matching size.
std::string Written(Classify *classify, INT_TEMPLATES_STRUCT *templates, const UNICHARSET &set) {
  return WrittenBytes([&](FILE *fp) {
    classify->WriteIntTemplates(fp, templates, set);
    return true;
  });
}

UNICHARSET SetOfSize(int size) {
  // The loop starts at the set's present size, so a size below that leaves the set as it is. Each
  // name is one character, '!' + i, which stays within printable ASCII up to i = 93; larger sets
  // need longer names.
  UNICHARSET set; // holds the space character already
  for (int i = set.size(); i < size; ++i) {
    set.unichar_insert(std::string(1, static_cast<char>('!' + i)).c_str());
  }
  return set;
}

// The ASSERT lines end only this helper on failure, not the test that called it. They come before
// the lookups that would otherwise go past a table's end or through a null pointer. Spacing entry
// 0 must come back as null, since AddFont fills entry 1 alone.
void ExpectFontsOfFillFonts(const TableClassify &classify) {
  const FontInfoTable &fonts = classify.font_table_;
  ASSERT_EQ(fonts.size(), 2);
  EXPECT_STREQ(fonts[0].name, "Serif");
  EXPECT_EQ(fonts[0].properties, 8u);
  EXPECT_EQ(fonts[0].spacing_vec, nullptr);
  EXPECT_STREQ(fonts[1].name, "Mono Bold");
  EXPECT_EQ(fonts[1].properties, 6u);
  ASSERT_NE(fonts[1].spacing_vec, nullptr);
  ASSERT_EQ(fonts[1].spacing_vec->size(), 2u);
  EXPECT_EQ(fonts[1].spacing_for(0), nullptr);
  const SpacingEntry *entry = fonts[1].spacing_for(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->gap_before, 3);
  EXPECT_EQ(entry->gap_after, -2);
  EXPECT_EQ(entry->kerned_ids, std::vector<int32_t>{1});
  EXPECT_EQ(entry->kerned_gaps, std::vector<int16_t>{-4});
  const auto &sets = classify.fontset_table_;
  ASSERT_EQ(sets.size(), 3);
  EXPECT_EQ(sets[0], std::vector<int>{0});
  EXPECT_EQ(sets[1], (std::vector<int>{1, 0}));
  EXPECT_EQ(sets[2], (std::vector<int>{0, 1, 1}));
}

TEST(TemplatesFileTest, EmptyTemplatesAreAHeaderAndThreeEmptyTables) {
  Classify classify;
  INT_TEMPLATES_STRUCT empty;
  UNICHARSET none;
  // A new set already holds the space character, so without this the first number stored would not
  // be 0.
  none.clear();
  std::string bytes = Written(&classify, &empty, none);
  // The header is four 4-byte numbers: character-set size, negated version, pruner count and class
  // count. Each of the three tables (fonts, spacings, font sets) adds a reserved size, at least 4
  // even when empty, and a count. That makes 16 + 24 = 40 bytes, the ten numbers compared below.
  ASSERT_EQ(bytes.size(), 16u + 3 * 8u);
  const int32_t expected[] = {0, -5, 0, 0, 4, 0, 4, 0, 4, 0};
  EXPECT_EQ(memcmp(bytes.data(), expected, sizeof(expected)), 0);
  ReadResult back = Read(&classify, bytes);
  ASSERT_NE(back.templates, nullptr) << back.err;
  EXPECT_EQ(back.templates->NumClasses, 0u);
  EXPECT_EQ(back.templates->NumClassPruners, 0u);
}

TEST(TemplatesFileTest, WrittenTemplatesReadBackInBothByteOrders) {
  TableClassify writer;
  FillFonts(&writer);
  auto templates = MadeTemplates(kClasses);
  UNICHARSET set = SetOfSize(kClasses);
  // Both sizes are 40 here, so the writer has nothing to warn about and must stay silent.
  testing::internal::CaptureStderr();
  std::string bytes = Written(&writer, templates.get(), set);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The test's layout writer makes the same bytes, so its other versions and
  // its swapped form stand for the layout too.
  ASSERT_EQ(bytes, StoredTemplates(*templates, 5, false, writer, kClasses));
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "swapped" : "native");
    TableClassify reader;
    // Entries already in the reader must be replaced, not added to: the later check wants exactly
    // two fonts and three sets.
    reader.AddFont("Stale", 1, true);
    reader.AddFontSet({0, 0, 0, 0});
    ReadResult back =
        Read(&reader, swap ? StoredTemplates(*templates, 5, true, writer, kClasses) : bytes, swap);
    ASSERT_NE(back.templates, nullptr) << back.err;
    EXPECT_EQ(back.err, "");
    ExpectSameTemplates(*templates, *back.templates, true);
    ExpectFontsOfFillFonts(reader);
    // What was read writes the same bytes again.
    EXPECT_EQ(Written(&reader, back.templates.get(), set), bytes);
  }
}

// Pruners of zeros, never allocated or allocated and cleared, are stored as
// zeros and read back unallocated; what was read writes the same bytes. Old
// files converted by id leave such pruners unallocated too.
TEST(TemplatesFileTest, BlankPrunersStoreAsZerosAndReadBackUnallocated) {
  TableClassify writer;
  FillFonts(&writer);
  // With 32 classes to a pruner this is 133 classes in five pruners, the last holding five.
  constexpr int kMany = 4 * CLASSES_PER_CP + 5; // the last pruner partial
  auto templates = MadeTemplates(kMany);
  // Pruner 1 becomes one never allocated, and pruner 3 below stays allocated but holds zeros. The
  // pointer is cleared after the delete because the writer and the comparison both look at it.
  delete templates->ClassPruners[1];
  templates->ClassPruners[1] = nullptr;
  memset(templates->ClassPruners[3], 0, sizeof(CLASS_PRUNER_STRUCT));
  UNICHARSET set;
  for (int i = set.size(); i < kMany; ++i) {
    // Numbered names are used because 133 classes are more than SetOfSize can name with single
    // printable characters.
    set.unichar_insert(("c" + std::to_string(i)).c_str());
  }
  ASSERT_EQ(set.size(), kMany);
  auto expect_blank = [](const INT_TEMPLATES_STRUCT &t) {
    // A nonblank pruner must be allocated as well, so the check works in both directions.
    for (int p = 0; p < 5; ++p) {
      EXPECT_EQ(t.ClassPruners[p] == nullptr, p == 1 || p == 3) << "pruner " << p;
    }
  };
  std::string bytes = Written(&writer, templates.get(), set);
  ASSERT_EQ(bytes, StoredTemplates(*templates, 5, false, writer, kMany));
  {
    TableClassify reader;
    ReadResult back = Read(&reader, bytes);
    ASSERT_NE(back.templates, nullptr) << back.err;
    ExpectSameTemplates(*templates, *back.templates, true);
    expect_blank(*back.templates);
    EXPECT_EQ(Written(&reader, back.templates.get(), set), bytes);
  }
  // Old files: class 0 is the reader's own, without pruner bits.
  std::vector<int> order;
  // Leaving out id 0 puts id n at stored index n - 1, so stored pruners no longer line up with the
  // final ones. Class 64 is at index 63, in stored pruner 1, yet its bits belong in pruner 2.
  // Pruner 1 can therefore only be found blank after the bits have moved to their ids.
  for (int id = 1; id < kMany; ++id) {
    order.push_back(id);
  }
  auto expected = MadeTemplates(kMany);
  delete expected->ClassPruners[1];
  expected->ClassPruners[1] = nullptr;
  memset(expected->ClassPruners[3], 0, sizeof(CLASS_PRUNER_STRUCT));
  // The reader makes its own class 0, so the expected set swaps the fixture's class for a plain
  // one.
  delete expected->Class[0];
  expected->Class[0] = new INT_CLASS_STRUCT(1, 1);
  uint32_t *words = &expected->ClassPruners[0]->p[0][0][0][0];
  // Class 0 has its two bits in the first word of each cell, so the loop steps a whole cell at a
  // time and clears only those bits. The other classes sharing the word keep theirs.
  for (size_t w = 0; w < sizeof(CLASS_PRUNER_STRUCT) / 4; w += kClassPrunerCellWords) {
    words[w] &= ~ClassPrunerMask(0);
  }
  TableClassify fonts;
  ReadResult old = Read(&fonts, StoredTemplates(*templates, 1, false, fonts, 12, order));
  ASSERT_NE(old.templates, nullptr) << old.err;
  // Version 1 stores neither font sets nor a second configuration word, so the comparison expects
  // font set -1 and zeros in that word.
  ExpectSameTemplates(*expected, *old.templates, false, 1);
  expect_blank(*old.templates);
}

TEST(TemplatesFileTest, TheWriterWarnsOfACharacterSetOfAnotherSize) {
  TableClassify writer;
  FillFonts(&writer);
  auto templates = MadeTemplates(3);
  UNICHARSET set = SetOfSize(5);
  testing::internal::CaptureStderr();
  std::string bytes = Written(&writer, templates.get(), set);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: executing WriteIntTemplates() with 3 classes in Templates, while "
            "target_unicharset size is 5\n");
  uint32_t stored_size;
  // The mismatch does not stop the write, and the size stored is that of the set, 5, not the class
  // count, 3.
  memcpy(&stored_size, bytes.data(), 4);
  EXPECT_EQ(stored_size, 5u);
}

// Versions 2 to 4: classes in id order; font sets and the second
// configuration word arrive only from the versions that store them.
TEST(TemplatesFileTest, VersionsTwoToFourRead) {
  TableClassify fonts;
  FillFonts(&fonts);
  auto templates = MadeTemplates(kClasses);
  for (int version : {2, 3, 4}) {
    for (bool swap : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(version) + (swap ? " swapped" : ""));
      TableClassify reader;
      // These entries show which versions touch the tables: version 4 must replace them, while 2
      // and 3, which store no tables, must leave them alone.
      reader.AddFont("Kept", 1, false);
      reader.AddFontSet({0});
      reader.AddFontSet({0, 0});
      reader.AddFontSet({0, 0, 0});
      // The stored character-set size, 7, differs from the 40 classes on purpose of no check:
      // these versions load all the same.
      ReadResult back = Read(&reader, StoredTemplates(*templates, version, swap, fonts, 7), swap);
      ASSERT_NE(back.templates, nullptr) << back.err;
      // Version 2 expects font set -1 and one configuration word, version 3 adds the second word,
      // and version 4 adds the font sets.
      ExpectSameTemplates(*templates, *back.templates, version >= 4, version >= 3 ? 2 : 1);
      if (version >= 4) {
        // No spacing table before version 5.
        ASSERT_EQ(reader.font_table_.size(), 2);
        EXPECT_STREQ(reader.font_table_[1].name, "Mono Bold");
        EXPECT_EQ(reader.font_table_[1].spacing_vec, nullptr);
        EXPECT_EQ(reader.fontset_table_[2], (std::vector<int>{0, 1, 1}));
      } else {
        ASSERT_EQ(reader.font_table_.size(), 1);
        EXPECT_STREQ(reader.font_table_[0].name, "Kept");
        EXPECT_EQ(reader.fontset_table_.size(), 3);
      }
    }
  }
}

// Versions 0 and 1 store classes in any order under an id map, with pruners
// by stored index; the reader moves the pruner bits to the ids and adds
// class 0.
TEST(TemplatesFileTest, OldVersionsMapClassIdsAndGainClassZero) {
  TableClassify fonts;
  auto templates = MadeTemplates(kClasses);
  std::vector<int> order;
  // Descending ids make most classes change pruner. Id 39 is stored at index 0, in the first
  // stored pruner, and must end in pruner 1; id 7 is at index 32, in the second, and must end in
  // pruner 0.
  for (int id = kClasses - 1; id >= 1; --id) {
    order.push_back(id);
  }
  // What the reader should make: a one-prototype class 0 with no pruner bits.
  auto expected = MadeTemplates(kClasses);
  delete expected->Class[0];
  expected->Class[0] = new INT_CLASS_STRUCT(1, 1);
  uint32_t *words = &WritableClassPruner(expected.get(), 0)->p[0][0][0][0];
  for (size_t w = 0; w < sizeof(CLASS_PRUNER_STRUCT) / 4; w += kClassPrunerCellWords) {
    words[w] &= ~ClassPrunerMask(0);
  }
  for (int version : {0, 1}) {
    for (bool swap : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(version) + (swap ? " swapped" : ""));
      ReadResult back =
          Read(&fonts, StoredTemplates(*templates, version, swap, fonts, 12, order), swap);
      ASSERT_NE(back.templates, nullptr) << back.err;
      // The file holds 39 classes; the one the reader makes brings the count to 40.
      EXPECT_EQ(back.templates->NumClasses, static_cast<uint32_t>(kClasses));
      ExpectSameTemplates(*expected, *back.templates, false, 1);
      EXPECT_EQ(back.templates->Class[0]->NumProtoSets, 1);
    }
  }
}

TEST(TemplatesFileTest, OldVersionWithNoClassesHoldsClassZeroOnly) {
  TableClassify fonts;
  INT_TEMPLATES_STRUCT none;
  // Version 0 has no version number: its second number is the class count, which is never
  // negative, while later versions put their negated number there. A 0 in that place thus reads as
  // version 0 with no classes.
  ReadResult back = Read(&fonts, StoredTemplates(none, 0, false, fonts, 3, {}));
  ASSERT_NE(back.templates, nullptr) << back.err;
  EXPECT_EQ(back.templates->NumClasses, 1u);
  EXPECT_EQ(back.templates->NumClassPruners, 1u);
}

// Overwrites the 4 bytes at offset with value.
std::string Patched(std::string bytes, size_t offset, int32_t value) {
  // The value goes in as the machine stores it, so this suits unswapped files only, and offset + 4
  // must not pass the end. The string is taken by value, so the caller's copy stays whole for the
  // next case.
  memcpy(&bytes[offset], &value, 4);
  return bytes;
}

// Damaged files fail the load with a message; the process goes on.
TEST(TemplatesFileTest, DamagedFilesFailTheLoad) {
  TableClassify fonts;
  FillFonts(&fonts);
  auto templates = MadeTemplates(3);
  const std::string v5 = StoredTemplates(*templates, 5, false, fonts, 3);
  // Three classes need one pruner, so class 0 starts right after the header and that pruner.
  const size_t first_class = 16 + sizeof(CLASS_PRUNER_STRUCT);
  // Class 0: 1 prototype in 1 set, 1 configuration.
  const size_t class0_end = first_class + 4 + 2 + 64 + sizeof(PROTO_SET_STRUCT) + 4;
  std::string more_sets = v5;
  // Within the counts, the prototypes take bytes 0 and 1, the proto sets byte 2 and the
  // configurations byte 3.
  more_sets[first_class + 2] = 9;
  std::string more_protos = v5;
  // One more than the 64 prototypes that a single set holds.
  uint16_t protos = 65;
  memcpy(&more_protos[first_class], &protos, 2);
  std::string more_configs = v5;
  more_configs[first_class + 3] = 65;
  auto old = [&](const std::vector<int> &order) {
    // Six classes are made so that an order may name id 4 and leave a gap, as the fixture looks up
    // each id it is given.
    return StoredTemplates(*MadeTemplates(6), 1, false, fonts, 2, order);
  };
  // After the 16-byte header come two 2-byte entries, one for each of the 2 characters, so offset
  // 20 is the first id of the map.
  std::string bad_map_id = Patched(old({1, 2, 3}), 20, 40000);
  std::string old_v2 = StoredTemplates(*templates, 2, false, fonts, 3);
  std::string v2_configs = old_v2;
  // A version 2 class stores 32 configuration lengths, so 33 is already too many there.
  v2_configs[first_class + 3] = 33;
  // Header patches use offset 0 for the character-set size, 4 for the version, 8 for the pruners
  // and 12 for the classes. Messages are compared whole, so a changed wording or a second message
  // fails the case.
  const struct {
    const char *name;
    std::string bytes;
    const char *message;
  } kCases[] = {
      {"nothing", "", "Bad read of inttemp!\n"},
      {"header cut", v5.substr(0, 14), "Bad read of inttemp!\n"},
      {"pruner cut", v5.substr(0, 1000), "Bad read of inttemp!\n"},
      {"class cut", v5.substr(0, first_class + 500), "Bad read of inttemp!\n"},
      {"font set id cut", v5.substr(0, class0_end - 2), "Bad read of inttemp!\n"},
      {"unknown version", Patched(v5, 4, -6), "Unknown inttemp version -6\n"},
      {"too many classes", Patched(v5, 12, 32768),
       "Damaged inttemp: 32768 classes with 1 class pruners\n"},
      {"too many pruners", Patched(v5, 8, 1025),
       "Damaged inttemp: 3 classes with 1025 class pruners\n"},
      {"pruners short of the classes", Patched(Patched(v5, 12, 33), 8, 1),
       "Damaged inttemp: 33 classes with 1 class pruners\n"},
      {"pruners beyond the classes", Patched(v5, 8, 2),
       "Damaged inttemp: 3 classes with 2 class pruners\n"},
      {"nine proto sets", more_sets,
       "Damaged inttemp: a class of 1 prototypes in 9 sets and 1 configurations\n"},
      {"prototypes beyond the sets", more_protos,
       "Damaged inttemp: a class of 65 prototypes in 1 sets and 1 configurations\n"},
      {"65 configurations", more_configs,
       "Damaged inttemp: a class of 1 prototypes in 1 sets and 65 configurations\n"},
      {"33 configurations in version 2", v2_configs,
       "Damaged inttemp: a class of 1 prototypes in 1 sets and 33 configurations\n"},
      {"font set id beyond the table", Patched(v5, class0_end - 4, 3),
       "Damaged inttemp: class 0 names font set 3 of 3\n"},
      {"font set id below -1", Patched(v5, class0_end - 4, -2),
       "Damaged inttemp: class 0 names font set -2 of 3\n"},
      {"old pruners beyond the file", Patched(old({1, 2, 3}), 8, MAX_NUM_CLASS_PRUNERS),
       "Bad read of inttemp!\n"},
      {"old character set too large", Patched(old({1, 2, 3}), 0, 32768),
       "Damaged inttemp: character-set size 32768\n"},
      {"old class id out of range", bad_map_id, "Damaged inttemp: class id 40000\n"},
      {"old gap in the ids", old({1, 2, 4}), "Non-contiguous class ids in inttemp\n"},
      {"old id twice", old({1, 2, 2}), "Non-contiguous class ids in inttemp\n"},
      {"old id zero", old({0, 1, 2}), "Non-contiguous class ids in inttemp\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TableClassify reader;
    ReadResult back = Read(&reader, c.bytes);
    EXPECT_EQ(back.templates, nullptr);
    EXPECT_EQ(back.err, c.message);
  }
}

// The reader survives any damage: a result, when there is one, is
// consistent enough to be written again.
TEST(TemplatesFileTest, HostileBytesNeverAbort) {
  TableClassify fonts;
  FillFonts(&fonts);
  auto templates = MadeTemplates(2);
  UNICHARSET set = SetOfSize(2);
  // Every version in both byte orders: each has sections the others lack.
  for (int version = 0; version <= 5; ++version) {
    for (bool swap : {false, true}) {
      std::vector<int> order = {1};
      std::string valid = StoredTemplates(*templates, version, swap, fonts, 2, order);
      // Each version and byte order gets its own seed, 7 to 12 native and 107 to 112 swapped.
      HostileBytes hostile(7u + static_cast<uint32_t>(version) + (swap ? 100u : 0u));
      auto load = [&](const std::string &bytes) {
        TableClassify reader;
        ReadResult back = Read(&reader, bytes, swap);
        // Templates from versions before 4 carry no font sets, so only later ones are tried with
        // the writer.
        if (back.templates != nullptr && version >= 4) {
          bool consistent = true;
          for (uint32_t c = 0; c < back.templates->NumClasses; ++c) {
            int id = back.templates->Class[c]->font_set_id;
            // The test of id comes first so that -1 never indexes the table; an id past its end is
            // refused by the reader. Once one class fails, the short circuit skips the remaining
            // lookups. A class whose set has another number of fonts than it has configurations
            // also keeps the result from being written.
            consistent = consistent && id >= 0 &&
                         reader.fontset_table_[id].size() == back.templates->Class[c]->NumConfigs;
          }
          if (consistent) {
            Written(&reader, back.templates.get(), set);
          }
        }
      };
      // Every cut near the edges of the sections, then mutations.
      for (size_t len = 0; len < valid.size();
           len += (len < 64 || valid.size() - len < 4096) ? 1 : 997) {
        load(valid.substr(0, len));
      }
      for (int i = 0; i < 300; ++i) {
        load(hostile.Mutate(valid));
      }
      for (int i = 0; i < 50; ++i) {
        load(hostile.Noise(256));
      }
    }
  }
}

} // namespace
} // namespace zorvangel
