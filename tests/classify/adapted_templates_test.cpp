// Adapted templates: construction, the summary and the adapted-templates
// file, its damaged forms, and saving and reading through the life cycle.
#include "adapted_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hostile_bytes.h"
#include "matching_fixtures.h"
#include "scoped_setting.h"
#include "scoped_temp_dir.h"
#include "serialis.h"

namespace zorvangel {
namespace {

// Byte sizes of the file's fixed parts.
constexpr size_t kHeaderBytes = 262152;
// The last two terms are the count of temporary prototypes, at byte 616 of a class record, and the
// count of configurations, at byte 620. Both are zero in an empty class, so nothing follows them
// and the record ends after 624 bytes. LaidOutFile builds on the same positions.
constexpr size_t kEmptyClassBytes = 544 + 64 + 8 + 4 + 4;

// A character set made from these names has three ids ahead of the letters: 109 letters make 112
// classes, and "u0" gets id 3.
std::vector<std::string> Letters(int count) {
  std::vector<std::string> letters;
  for (int i = 0; i < count; ++i) {
    letters.push_back("u" + std::to_string(i));
  }
  return letters;
}

// Two prototypes on a horizontal stroke and one on a vertical one.
std::vector<PROTO_STRUCT> SomeProtos(int count, float shift) {
  // Each step adds 20 and 10 to the first two values and switches the third between 128 and 192.
  // Three features with shift 0 are (60, 100, 128), (80, 110, 192) and (100, 120, 128). Another
  // shift gives different prototypes for the same count; its fraction is cut off.
  std::vector<INT_FEATURE_STRUCT> features;
  for (int i = 0; i < count; ++i) {
    features.emplace_back(60 + 20 * i + static_cast<int>(shift), 100 + 10 * i, 128 + 64 * (i % 2));
  }
  return ProtosAlong(features);
}

// Walks from the head of the list, so the newest prototype comes first. The nodes are untyped, and
// the cast holds for this list because its nodes are TEMP_PROTO_ENTRY records.
std::vector<int> TempProtoIds(const ADAPT_CLASS_STRUCT &c) {
  std::vector<int> ids;
  for (const list_rec *cell = c.TempProtoList; cell != nullptr; cell = cell->next) {
    ids.push_back(static_cast<const TEMP_PROTO_ENTRY *>(cell->node)->ProtoIndex);
  }
  return ids;
}

// The list carries no length: it ends at the first negative number, and 0 still counts as an id.
// Without the terminator the loop would run past the array.
std::vector<int32_t> AmbigsOf(const PERM_CONFIG_STRUCT &config) {
  std::vector<int32_t> ids;
  for (const int32_t *id = config.AmbigList; *id >= 0; ++id) {
    ids.push_back(*id);
  }
  return ids;
}

// Everything the file keeps, compared class by class.
void ExpectSameTemplates(const ADAPT_TEMPLATES_STRUCT &a, const ADAPT_TEMPLATES_STRUCT &b) {
  EXPECT_EQ(a.NonEmptyClassCount, b.NonEmptyClassCount);
  EXPECT_EQ(a.PermClassCount, b.PermClassCount);
  // The counts are asserted because b is indexed with the counts of a. A failed ASSERT leaves this
  // function, not the test that called it.
  ASSERT_EQ(a.IntTemplates->NumClasses, b.IntTemplates->NumClasses);
  for (uint32_t c = 0; c < a.IntTemplates->NumClasses; ++c) {
    SCOPED_TRACE(testing::Message() << "class " << c);
    const ADAPT_CLASS_STRUCT &ca = *a.Classes[c];
    const ADAPT_CLASS_STRUCT &cb = *b.Classes[c];
    const INT_CLASS_STRUCT &ia = *a.IntTemplates->Class[c];
    const INT_CLASS_STRUCT &ib = *b.IntTemplates->Class[c];
    EXPECT_EQ(ia.NumProtos, ib.NumProtos);
    ASSERT_EQ(ia.NumConfigs, ib.NumConfigs);
    EXPECT_EQ(ca.PermConfigCount, cb.PermConfigCount);
    EXPECT_EQ(ca.MaxTimesSeen, cb.MaxTimesSeen);
    // The masks are arrays of 32-bit words, hence 4 bytes for each word.
    EXPECT_EQ(0, memcmp(ca.PermProtoBits, cb.PermProtoBits, kAdaptedProtoWords * 4));
    EXPECT_EQ(0, memcmp(ca.PermConfigBits, cb.PermConfigBits, kAdaptedConfigWords * 4));
    EXPECT_EQ(TempProtoIds(ca), TempProtoIds(cb));
    const list_rec *pa = ca.TempProtoList;
    const list_rec *pb = cb.TempProtoList;
    // Stops at the end of the shorter list; a difference in length has already been caught by
    // comparing the ids.
    for (; pa != nullptr && pb != nullptr; pa = pa->next, pb = pb->next) {
      const PROTO_STRUCT &x = static_cast<const TEMP_PROTO_ENTRY *>(pa->node)->Proto;
      const PROTO_STRUCT &y = static_cast<const TEMP_PROTO_ENTRY *>(pb->node)->Proto;
      // Compares raw bytes, so the numbers must come back exactly and not merely close.
      EXPECT_EQ(0, memcmp(&x, &y, sizeof(x)));
    }
    for (int k = 0; k < ia.NumConfigs; ++k) {
      // The bit in PermConfigBits tells whether the slot holds a Perm or a Temp record. It has to
      // be tested first, since following the wrong one would read a record of another type.
      if (BitIsSet(ca.PermConfigBits, k)) {
        EXPECT_EQ(ca.Configs[k].Perm->FontInfoId, cb.Configs[k].Perm->FontInfoId);
        EXPECT_EQ(AmbigsOf(*ca.Configs[k].Perm), AmbigsOf(*cb.Configs[k].Perm));
      } else {
        const TEMP_CONFIG_STRUCT &ta = *ca.Configs[k].Temp;
        const TEMP_CONFIG_STRUCT &tb = *cb.Configs[k].Temp;
        EXPECT_EQ(ta.NumTimesSeen, tb.NumTimesSeen);
        EXPECT_EQ(ta.LastProtoId, tb.LastProtoId);
        EXPECT_EQ(ta.FontInfoId, tb.FontInfoId);
        // Asserted because this count sets how many bytes the next comparison reads from both
        // arrays.
        ASSERT_EQ(ta.ProtoWordCount, tb.ProtoWordCount);
        EXPECT_EQ(0, memcmp(ta.ProtoBits, tb.ProtoBits, ta.ProtoWordCount * 4u));
      }
    }
    // Slots beyond NumConfigs must be null in the copy, so that nothing takes leftover data for a
    // configuration.
    for (int k = ia.NumConfigs; k < MAX_NUM_CONFIGS; ++k) {
      EXPECT_EQ(cb.Configs[k].Temp, nullptr);
    }
  }
}

class AdaptedTemplatesTest : public testing::Test {
 protected:
  std::string Written(ADAPT_TEMPLATES_STRUCT *templates) {
    return WrittenBytes([&](FILE *fp) {
      classify_.WriteAdaptedTemplates(fp, templates);
      return true;
    });
  }
  // The caller owns the result, which is null when the bytes are refused. Each call captures
  // stderr, and gtest allows one such capture at a time, so Read must not be called while another
  // is running.
  ADAPT_TEMPLATES_STRUCT *Read(const std::string &bytes, std::string *err = nullptr) {
    TFile fp;
    fp.Open(bytes.data(), bytes.size());
    testing::internal::CaptureStderr();
    ADAPT_TEMPLATES_STRUCT *templates = classify_.ReadAdaptedTemplates(&fp);
    std::string text = testing::internal::GetCapturedStderr();
    if (err != nullptr) {
      *err = text;
    }
    return templates;
  }

  // Writes and reads in the same test go through this object. The character set must keep its size
  // in between, because the reader compares it with the number of classes in the file.
  MatchClassify classify_;
};

TEST_F(AdaptedTemplatesTest, NewTemplatesHoldOneEmptyClassPerCharacter) {
  classify_.UseCharset(Letters(109));
  ASSERT_EQ(classify_.unicharset.size(), 112);
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  EXPECT_EQ(templates.IntTemplates->NumClasses, 112u);
  EXPECT_EQ(templates.NonEmptyClassCount, 0);
  EXPECT_EQ(templates.PermClassCount, 0);
  for (int c = 0; c < 112; ++c) {
    ASSERT_NE(templates.Classes[c], nullptr);
    EXPECT_TRUE(templates.Classes[c]->IsEmpty());
    EXPECT_EQ(templates.IntTemplates->Class[c]->NumProtos, 0);
    EXPECT_EQ(templates.IntTemplates->Class[c]->NumConfigs, 0);
  }
  // 112 is the first id outside the set. The array has MAX_NUM_CLASSES slots, and those without a
  // character must stay null.
  for (int c : {112, 113, 5000, MAX_NUM_CLASSES - 1}) {
    EXPECT_EQ(templates.Classes[c], nullptr) << c;
  }
  std::string summary = WrittenBytes([&](FILE *fp) {
    classify_.PrintAdaptedTemplates(fp, &templates);
    return true;
  });
  // No row follows the dashes, because classes that have learned nothing are left out.
  EXPECT_EQ(summary,
            "\n\nSUMMARY OF ADAPTED TEMPLATES:\n\n"
            "Num classes = 0;  Num permanent classes = 0\n\n"
            "   Id  NC NPC  NP NPP\n"
            "------------------------\n"
            "\n");
}

TEST_F(AdaptedTemplatesTest, TemporaryConfigurationsHaveAWordPerThirtyTwoPrototypes) {
  const struct {
    int last_proto_id;
    int words;
  } cases[] = {{0, 1}, {31, 1}, {32, 2}, {63, 2}, {64, 3}, {511, 16}};
  // The word count is last_proto_id / 32 + 1: 31 gives 1, 32 gives 2 and 511 gives 16, the largest
  // count the reader accepts.
  for (const auto &c : cases) {
    TEMP_CONFIG_STRUCT config(c.last_proto_id, 7);
    EXPECT_EQ(config.ProtoWordCount, c.words) << c.last_proto_id;
    EXPECT_EQ(config.LastProtoId, c.last_proto_id);
    EXPECT_EQ(config.NumTimesSeen, 1);
    EXPECT_EQ(config.FontInfoId, 7);
    for (int w = 0; w < c.words; ++w) {
      EXPECT_EQ(config.ProtoBits[w], 0u);
    }
  }
}

TEST_F(AdaptedTemplatesTest, WrittenTemplatesReadBackWithEverythingInPlace) {
  classify_.UseCharset(Letters(6));
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  // Class 3: a temporary configuration, then a permanent one confused with
  // classes 2 and 7; class 5: only a temporary configuration.
  int temp_config = AddLearnedConfig(&classify_, &templates, 3, SomeProtos(3, 0), false, 4);
  // The three prototypes added before have ids 0 to 2, so these two get 3 and 4. Belonging to a
  // permanent configuration, they stay off the temporary list, which is later expected to hold
  // just 2, 1, 0.
  int perm_config = AddLearnedConfig(&classify_, &templates, 3, SomeProtos(2, 5), true, 1, {2, 7});
  // The font id of -1 checks that a negative id survives the file.
  AddLearnedConfig(&classify_, &templates, 5, SomeProtos(40, 1), false, -1);
  // A new configuration starts at 1, so a 3 after reading can come from the file but not from the
  // constructor. The maximum of the class is raised along with it to keep the two in step.
  templates.Classes[3]->Configs[temp_config].Temp->NumTimesSeen = 3;
  templates.Classes[3]->MaxTimesSeen = 3;
  ASSERT_EQ(templates.PermClassCount, 1);
  ASSERT_EQ(templates.NonEmptyClassCount, 2);

  std::string bytes = Written(&templates);
  std::string err;
  std::unique_ptr<ADAPT_TEMPLATES_STRUCT> read(Read(bytes, &err));
  ASSERT_NE(read, nullptr) << err;
  EXPECT_EQ(err, "");
  ExpectSameTemplates(templates, *read);
  // The newest temporary prototype stays first.
  EXPECT_EQ(TempProtoIds(*read->Classes[3]), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(AmbigsOf(*read->Classes[3]->Configs[perm_config].Perm), (std::vector<int32_t>{2, 7}));
  // 40 prototypes need two words of configuration bits.
  EXPECT_EQ(read->Classes[5]->Configs[0].Temp->ProtoWordCount, 2);
  // Reading and writing again gives the same bytes.
  EXPECT_EQ(Written(read.get()), bytes);
  EXPECT_EQ(bytes.substr(0, 8), std::string(8, '\0'));
}

TEST_F(AdaptedTemplatesTest, AmbiguityListsAreCutAtTheFirstNonPositiveIdOrAt255) {
  // 320 letters make 323 classes, so ids 1 to 300 are all valid and the cut at 255 is due to the
  // length of the list alone.
  classify_.UseCharset(Letters(320));
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  std::vector<int32_t> many;
  for (int i = 1; i <= 300; ++i) {
    many.push_back(i);
  }
  AddLearnedConfig(&classify_, &templates, 4, SomeProtos(1, 0), true, 0, many);
  AddLearnedConfig(&classify_, &templates, 4, SomeProtos(1, 3), true, 0, {9, 0, 5});
  std::unique_ptr<ADAPT_TEMPLATES_STRUCT> read(Read(Written(&templates)));
  ASSERT_NE(read, nullptr);
  std::vector<int32_t> first = AmbigsOf(*read->Classes[4]->Configs[0].Perm);
  ASSERT_EQ(first.size(), 255u);
  EXPECT_EQ(first.back(), 255);
  // The 0 ends the stored list, so the 5 behind it is lost as well.
  EXPECT_EQ(AmbigsOf(*read->Classes[4]->Configs[1].Perm), (std::vector<int32_t>{9}));
}

TEST_F(AdaptedTemplatesTest, FontIdsSurviveAConfigurationBecomingPermanent) {
  classify_.UseCharset(Letters(2));
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  int config = AddLearnedConfig(&classify_, &templates, 3, SomeProtos(2, 0), false, 6);
  ADAPT_CLASS_STRUCT *adapted = templates.Classes[3];
  EXPECT_EQ(classify_.GetFontinfoId(adapted, static_cast<uint8_t>(config)), 6);
  // Promote it as learning does: same font, now a permanent record.
  auto *perm = new PERM_CONFIG_STRUCT;
  // A list holding just the terminator means that there are no ambiguities.
  perm->AmbigList = new int32_t[1]{-1};
  perm->FontInfoId = adapted->Configs[config].Temp->FontInfoId;
  // The font id has to be copied before this delete. The new pointer and the permanent bit must
  // then both be in place before the next lookup, because the bit decides how the slot is read.
  delete adapted->Configs[config].Temp;
  adapted->Configs[config].Perm = perm;
  SetBitOn(adapted->PermConfigBits, config);
  EXPECT_EQ(classify_.GetFontinfoId(adapted, static_cast<uint8_t>(config)), 6);
}

// The count is a byte, as stored; it holds at 255 instead of wrapping: 300
// permanent classes never read as 44, which would be too few for the
// adapted matcher to run.
TEST_F(AdaptedTemplatesTest, ThePermanentClassCountHoldsAtTwoHundredFiftyFive) {
  classify_.UseCharset(Letters(300));
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  // 300 letters have the ids 3 to 302.
  for (int c = 3; c < 303; ++c) {
    AddLearnedConfig(&classify_, &templates, c, SomeProtos(1, 0), true, 0);
    // After class c, c - 2 classes are permanent: class 257 brings the count to 255, and class 258
    // would make it 256 but leaves it there.
    ASSERT_EQ(templates.PermClassCount, std::min(c - 2, 255)) << c;
  }
  std::string bytes = Written(&templates);
  // Byte 12 of the header holds the count.
  EXPECT_EQ(static_cast<uint8_t>(bytes[12]), 255);
  std::unique_ptr<ADAPT_TEMPLATES_STRUCT> read(Read(bytes));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->PermClassCount, 255);
  // The count read back comes from the classes, whatever the stored byte.
  bytes[12] = 0;
  read.reset(Read(bytes));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->PermClassCount, 255);
}

// A class of 64 configurations, the most a class holds, temporary and
// permanent ones past the first mask word among them, reads back whole.
TEST_F(AdaptedTemplatesTest, AClassOfSixtyFourConfigurationsReadsBack) {
  classify_.UseCharset(Letters(6));
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  for (int c = 0; c < MAX_NUM_CONFIGS; ++c) {
    // Every third configuration from 0 to 63 is permanent, 22 against 42 temporary ones, so both
    // kinds occur on either side of bit 32. The font id equals the index, which makes any mix-up
    // between slots visible.
    const bool permanent = c % 3 == 0;
    ASSERT_EQ(AddLearnedConfig(&classify_, &templates, 3, SomeProtos(1, c), permanent, c,
                               permanent ? std::vector<int32_t>{4} : std::vector<int32_t>{}),
              c);
  }
  ASSERT_EQ(templates.IntTemplates->Class[3]->NumConfigs, MAX_NUM_CONFIGS);
  std::string bytes = Written(&templates);
  std::string err;
  std::unique_ptr<ADAPT_TEMPLATES_STRUCT> read(Read(bytes, &err));
  ASSERT_NE(read, nullptr) << err;
  ExpectSameTemplates(templates, *read);
  // From 32 on the permanent bits lie in the second mask word; a lookup confined to the first word
  // would misjudge these slots.
  for (int c = 32; c < MAX_NUM_CONFIGS; ++c) {
    EXPECT_EQ(classify_.GetFontinfoId(read->Classes[3], static_cast<uint8_t>(c)), c);
  }
  EXPECT_EQ(AmbigsOf(*read->Classes[3]->Configs[63].Perm), (std::vector<int32_t>{4}));
  EXPECT_EQ(Written(read.get()), bytes);
}

TEST_F(AdaptedTemplatesTest, TheSummaryListsTheClassesThatLearnedSomething) {
  classify_.UseCharset({"a", "b"});
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  AddLearnedConfig(&classify_, &templates, classify_.Id("b"), SomeProtos(3, 0), false, 0);
  AddLearnedConfig(&classify_, &templates, classify_.Id("b"), SomeProtos(2, 0), true, 0);
  std::string summary = WrittenBytes([&](FILE *fp) {
    classify_.PrintAdaptedTemplates(fp, &templates);
    return true;
  });
  EXPECT_NE(summary.find("Num classes = 1;  Num permanent classes = 1\n"), std::string::npos);
  // Class 4 ("b"): 2 configurations, 1 permanent, 5 prototypes, 2 permanent.
  EXPECT_NE(summary.find("    4  b   2   1   5   2\n"), std::string::npos) << summary;
  // "a" is class 3 and has learned nothing, so it gets no row.
  EXPECT_EQ(summary.find("    3  a"), std::string::npos);
}

// A file whose last class has two temporary prototypes, a temporary and a
// permanent configuration, and where in it each field lies.
struct LaidOutFile {
  std::string bytes;
  size_t last_class = 0; // offset of the last class record
  // Positions count from the start of the last class. Each temporary prototype takes 32 bytes, so
  // with two of them the configuration count lies at 620 + 64 = 684, the temporary configuration
  // at 688 and the permanent one at 716. Any other number of prototypes would shift everything
  // behind first_proto_index.
  size_t temp_count() const { return last_class + 616; }
  size_t first_proto_index() const { return last_class + 620; }
  size_t config_count() const { return last_class + 620 + 2 * 32; }
  size_t temp_config() const { return config_count() + 4; }
  size_t perm_config() const { return temp_config() + 24 + 4; }
};

TEST_F(AdaptedTemplatesTest, DamagedFilesFailWithAMessageAndChangeNoFontTable) {
  classify_.UseCharset({"a"});
  classify_.AddFont("kept-font", 0, false);
  classify_.AddFontSet({0});
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  AddLearnedConfig(&classify_, &templates, 3, SomeProtos(2, 0), false, 0);
  // The class now has three prototypes, 0 and 1 temporary and 2 permanent, and two configurations.
  // The messages expected below quote these totals.
  AddLearnedConfig(&classify_, &templates, 3, SomeProtos(1, 0), true, 0, {1, 2});
  LaidOutFile file;
  file.bytes = Written(&templates);
  // The integer templates lie between the header and the class records. They are written alone
  // here to learn their length, which the position of the last class depends on.
  std::string inttemp = WrittenBytes([&](FILE *fp) {
    classify_.WriteAdaptedIntTemplates(fp, templates.IntTemplates);
    return true;
  });
  // One letter makes four classes, so three empty records of 624 bytes, 1872 in all, come before
  // class 3.
  file.last_class = kHeaderBytes + inttemp.size() + 3 * kEmptyClassBytes;
  // The permanent configuration ends the file with one byte, two 4-byte ids and 4 more bytes. If
  // the format changes, this stops the test before the damage lands on the wrong fields.
  ASSERT_EQ(file.bytes.size(), file.perm_config() + 1 + 2 * 4 + 4);
  ASSERT_NE(std::unique_ptr<ADAPT_TEMPLATES_STRUCT>(Read(file.bytes)), nullptr);

  // The helpers alter a copy and differ in width: 4, 1 or 2 bytes. The width must match the field,
  // or its neighbour would be damaged too and another check might answer first.
  auto with_int = [&](size_t at, int32_t value) {
    std::string damaged = file.bytes;
    memcpy(&damaged[at], &value, 4);
    return damaged;
  };
  auto with_byte = [&](size_t at, uint8_t value) {
    std::string damaged = file.bytes;
    damaged[at] = static_cast<char>(value);
    return damaged;
  };
  auto with_short = [&](size_t at, uint16_t value) {
    std::string damaged = file.bytes;
    memcpy(&damaged[at], &value, 2);
    return damaged;
  };
  // Several values are the first ones out of range: prototype 3 of 3, class id 4 of 4, and 17
  // words where 16 is the most. A last prototype of 32 needs a second word, but the record has
  // one.
  const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"header cut", file.bytes.substr(0, 100), "the header is cut short"},
      {"templates cut", file.bytes.substr(0, kHeaderBytes + 20), "Bad read of inttemp!"},
      {"class cut", file.bytes.substr(0, file.last_class + 300), "class 3 cannot be read"},
      {"last byte gone", file.bytes.substr(0, file.bytes.size() - 1), "class 3 cannot be read"},
      {"temporary protos beyond the class", with_int(file.temp_count(), 4),
       "4 temporary protos in a class of 3"},
      {"negative proto count", with_int(file.temp_count(), -1),
       "-1 temporary protos in a class of 3"},
      {"huge proto count", with_int(file.temp_count(), 0x7fffffff), "temporary protos"},
      {"proto index beyond the class", with_short(file.first_proto_index(), 3),
       "temporary proto 3 of 3"},
      {"configuration count", with_int(file.config_count(), 3), "3 configurations in a class of 2"},
      {"configuration count beyond 64", with_int(file.config_count(), 65),
       "65 configurations in a class of 2"},
      {"17 proto words", with_byte(file.temp_config() + 1, 17), "17 proto words"},
      {"no proto words", with_byte(file.temp_config() + 1, 0), "0 proto words"},
      {"last proto beyond the words", with_short(file.temp_config() + 2, 32),
       "1 proto words for last proto 32"},
      {"ambiguity outside the set", with_int(file.perm_config() + 1, 4),
       "ambiguous class id 4 of 4"},
      {"negative ambiguity", with_int(file.perm_config() + 5, -3), "ambiguous class id -3 of 4"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    std::unique_ptr<ADAPT_TEMPLATES_STRUCT> read(Read(c.bytes, &err));
    EXPECT_EQ(read, nullptr);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The tables must look as they did before the read, so a refused file may not add fonts or
    // clear them.
    ASSERT_EQ(classify_.get_fontinfo_table().size(), 1);
    EXPECT_STREQ(classify_.get_fontinfo_table()[0].name, "kept-font");
    EXPECT_EQ(classify_.get_fontset_table().size(), 1);
  }

  // A class count other than the reader's character set's, either way.
  const struct {
    std::vector<std::string> letters;
    const char *message;
  } other_sets[] = {{{}, "4 classes for a character set of 3"},
                    {{"a", "b"}, "4 classes for a character set of 5"}};
  // The file has four classes, while no letters make 3 and two letters make 5. A larger set is
  // refused as well, although each stored class would have a character.
  for (const auto &other : other_sets) {
    MatchClassify reader;
    reader.UseCharset(other.letters);
    TFile fp;
    fp.Open(file.bytes.data(), file.bytes.size());
    testing::internal::CaptureStderr();
    EXPECT_EQ(reader.ReadAdaptedTemplates(&fp), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(other.message), std::string::npos)
        << other.message;
  }
}

TEST_F(AdaptedTemplatesTest, HostileCopiesNeverReadOutOfBounds) {
  classify_.UseCharset({"a", "b"});
  ADAPT_TEMPLATES_STRUCT templates(classify_.unicharset);
  AddLearnedConfig(&classify_, &templates, 3, SomeProtos(3, 0), false, 0);
  AddLearnedConfig(&classify_, &templates, 4, SomeProtos(2, 0), true, 0, {3});
  std::string bytes = Written(&templates);
  // The fixed header is mostly ignored bytes: damage what follows it.
  std::string header = bytes.substr(0, kHeaderBytes);
  std::string rest = bytes.substr(kHeaderBytes);
  HostileBytes hostile(43);
  int read_ok = 0;
  // One capture spans all the loads. For that reason load calls ReadAdaptedTemplates directly:
  // Read would start a second capture, which gtest does not allow.
  testing::internal::CaptureStderr();
  auto load = [&](const std::string &tail) {
    std::string damaged = header + tail;
    TFile fp;
    fp.Open(damaged.data(), damaged.size());
    // Whatever was read is freed at the end of each round, so releasing templates built from
    // damaged bytes is exercised too.
    std::unique_ptr<ADAPT_TEMPLATES_STRUCT> read(classify_.ReadAdaptedTemplates(&fp));
    if (read != nullptr) {
      ++read_ok;
      // Whatever reads is sound enough to be written again.
      WrittenBytes([&](FILE *fp) {
        classify_.WriteAdaptedTemplates(fp, read.get());
        return true;
      });
    }
  };
  // Steps of 7 share no factor with field widths of 2, 4 or 8, so the cuts fall at changing places
  // inside the fields.
  for (size_t len = 0; len < rest.size(); len += 7) {
    load(rest.substr(0, len));
  }
  for (int i = 0; i < 400; ++i) {
    load(hostile.Mutate(rest));
  }
  testing::internal::GetCapturedStderr();
  // Some copies must load, or the writing step in load would never have run.
  EXPECT_GT(read_ok, 0);
}

class AdaptedFileTest : public testing::Test {
 protected:
  // Both classifiers get the same image name, so the file that first_ saves as "page.a" is the one
  // second_ looks for. The same three letters give both 6 classes; with different counts the file
  // would be refused.
  void SetUp() override {
    for (MatchClassify *c : {&first_, &second_}) {
      c->UseCharset({"a", "b", "c"});
      c->image_file = dir_.Path("page");
    }
  }
  // Returns the stdout text followed by the stderr text, so the order between the two streams is
  // lost. An ASSERT inside step leaves step alone, and step must not start captures of its own.
  std::string Run(const std::function<void()> &step) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    step();
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
  }

  ScopedTempDir dir_;
  MatchClassify first_;
  MatchClassify second_;
};

TEST_F(AdaptedFileTest, TemplatesInitialisedWithoutDataSaveAndReadBack) {
  ASSERT_TRUE(first_.InitAdaptiveClassifier(nullptr));
  {
    ScopedSetting<BoolParam> save(first_.classify_save_adapted_templates, true);
    // Ending the classifier is what writes the file, and it does so while the save setting is on.
    std::string out = Run([&] { first_.EndAdaptiveClassifier(); });
    EXPECT_NE(out.find("\nSaving adapted templates to " + dir_.Path("page.a") + " ..."),
              std::string::npos)
        << out;
  }
  ScopedSetting<BoolParam> use(second_.classify_use_pre_adapted_templates, true);
  bool ok = false;
  std::string out = Run([&] { ok = second_.InitAdaptiveClassifier(nullptr); });
  ASSERT_TRUE(ok);
  EXPECT_NE(out.find("Reading pre-adapted templates from " + dir_.Path("page.a")),
            std::string::npos);
  EXPECT_NE(out.find("SUMMARY OF ADAPTED TEMPLATES"), std::string::npos);
  ASSERT_NE(second_.AdaptedTemplates, nullptr);
  EXPECT_EQ(second_.AdaptedTemplates->IntTemplates->NumClasses, 6u);
}

TEST_F(AdaptedFileTest, LearnedTemplatesReadBackWithTheirCutoffs) {
  ASSERT_TRUE(first_.InitAdaptiveClassifier(nullptr));
  AddLearnedConfig(&first_, first_.AdaptedTemplates.get(), 4, SomeProtos(4, 0), false, 0);
  // This is the one permanent configuration, so a count of 1 is expected after reading; the
  // temporary one in class 4 does not add to it.
  AddLearnedConfig(&first_, first_.AdaptedTemplates.get(), 5, SomeProtos(3, 2), true, 0, {4});
  {
    ScopedSetting<BoolParam> save(first_.classify_save_adapted_templates, true);
    Run([&] { first_.InitAdaptiveClassifier(nullptr); }); // the implicit end saves
  }
  for (int c = 0; c < MAX_NUM_CLASSES; ++c) {
    // Classes 0 to 5 get 100 to 105, so a copied value shows which class it came from. Class 6
    // holds 106 here, and the 0 expected for it later shows that copying stops at the class count.
    second_.CharNormCutoffTable[c] = static_cast<uint16_t>(100 + c % 50);
  }
  ScopedSetting<BoolParam> use(second_.classify_use_pre_adapted_templates, true);
  Run([&] { ASSERT_TRUE(second_.InitAdaptiveClassifier(nullptr)); });
  ASSERT_NE(second_.AdaptedTemplates, nullptr);
  EXPECT_EQ(second_.AdaptedTemplates->PermClassCount, 1);
  EXPECT_EQ(TempProtoIds(*second_.AdaptedTemplates->Classes[4]), (std::vector<int>{3, 2, 1, 0}));
  // The classes present take the character-normalised cutoffs; the rest 0.
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(second_.BaselineCutoffTable[c], 100 + c) << c;
  }
  EXPECT_EQ(second_.BaselineCutoffTable[6], 0);
  EXPECT_EQ(second_.BaselineCutoffTable[MAX_NUM_CLASSES - 1], 0);
}

TEST_F(AdaptedFileTest, AMissingOrRefusedFileStartsEmpty) {
  ScopedSetting<BoolParam> use(second_.classify_use_pre_adapted_templates, true);
  // Missing: silent, and as if the parameter were off.
  std::string out = Run([&] { ASSERT_TRUE(second_.InitAdaptiveClassifier(nullptr)); });
  EXPECT_EQ(out, "");
  ASSERT_NE(second_.AdaptedTemplates, nullptr);
  EXPECT_EQ(second_.AdaptedTemplates->IntTemplates->NumClasses, 6u);

  // Refused: a message, empty templates, and the fonts as they were.
  {
    std::ofstream damaged(dir_.Path("page.a"), std::ios::binary);
    // The bytes cover the whole header and 3 more, so the length of the header is not what gets
    // the file refused.
    damaged << std::string(kHeaderBytes + 3, '\x7f');
  }
  // Added between the two initialisations, so a failed read that emptied the font table would
  // show.
  second_.AddFont("before", 0, false);
  out = Run([&] { ASSERT_TRUE(second_.InitAdaptiveClassifier(nullptr)); });
  EXPECT_NE(out.find("Refused the pre-adapted templates"), std::string::npos) << out;
  ASSERT_NE(second_.AdaptedTemplates, nullptr);
  EXPECT_EQ(second_.AdaptedTemplates->IntTemplates->NumClasses, 6u);
  ASSERT_EQ(second_.get_fontinfo_table().size(), 1);
  EXPECT_STREQ(second_.get_fontinfo_table()[0].name, "before");
}

TEST_F(AdaptedFileTest, AFileThatCannotBeCreatedIsReported) {
  // The folders do not exist and are not created, so opening the file for writing fails.
  first_.image_file = dir_.Path("no/such/folder/page");
  ASSERT_TRUE(first_.InitAdaptiveClassifier(nullptr));
  ScopedSetting<BoolParam> save(first_.classify_save_adapted_templates, true);
  std::string out = Run([&] { first_.EndAdaptiveClassifier(); });
  EXPECT_NE(out.find("Unable to save adapted templates to " + first_.image_file + ".a!"),
            std::string::npos);
  // A failed save does not keep the templates alive; ending the classifier releases them all the
  // same.
  EXPECT_EQ(first_.AdaptedTemplates, nullptr);
}

} // namespace
} // namespace zorvangel
