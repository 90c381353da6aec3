// The recoder: code-sequence keys, pass-through and computed encodings, the
// prefix tables the beam search walks, and the stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lstm_test_util.h"
#include "serialis.h"
#include "tiny_language.h"
#include "unichar.h"
#include "unicharcompress.h"
#include "unicharset.h"

namespace zorvangel {
namespace {

RecodedCharID Codes(const std::vector<int> &codes) {
  RecodedCharID code;
  for (size_t i = 0; i < codes.size(); ++i) {
    code.SetCode(static_cast<int>(i), codes[i]);
  }
  return code;
}

std::vector<int> CodesOf(const RecodedCharID &code) {
  return std::vector<int>(code.codes, code.codes + code.length);
}

std::string Utf8(int unicode) {
  char *text = UNICHAR(unicode).utf8_str();
  std::string result(text);
  delete[] text;
  return result;
}

TEST(RecodedCharIDTest, HashAndEqualityUseOnlyTheCodesInUse) {
  RecodedCharID::RecodedCharIDHash hash;
  struct Case {
    std::vector<int> codes;
    uint64_t expected;
  } cases[] = {
      {{}, 0}, {{3}, 3}, {{3, 0}, 3}, {{1, 1}, 129}, {{5, 2, 1}, 16645}, {{-1}, ~0ULL},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(hash(Codes(c.codes)), c.expected) << c.codes.size();
  }
  EXPECT_FALSE(Codes({3}) == Codes({3, 0}));
  RecodedCharID a = Codes({4, 6});
  RecodedCharID b = Codes({4, 6, 9});
  b.ShortenTo(2);
  b.marker = 0;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(hash(a), hash(b));
}

TEST(RecodedCharIDTest, StoredRecordWithImpossibleLengthIsRefused) {
  for (int32_t length : {-1, 10, 1 << 30}) {
    RecordBuilder record;
    record.Put<int8_t>(1).Put<int32_t>(length);
    for (int i = 0; i < 12; ++i) {
      record.Put<int32_t>(i);
    }
    TFile fp;
    fp.Open(record.data.data(), record.data.size());
    RecodedCharID code;
    EXPECT_FALSE(code.DeSerialize(&fp)) << length;
    EXPECT_LE(code.length, RecodedCharID::kMaxCodeLength);
  }
}

TEST(SplitTest, DropsEmptyPieces) {
  EXPECT_EQ(split("", ' '), std::vector<std::string>());
  EXPECT_EQ(split("  a  bc ", ' '), (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(split("x\ny", '\n'), (std::vector<std::string>{"x", "y"}));
}

TEST(UnicharCompressTest, PassThroughWithAndWithoutSpecialCodes) {
  UNICHARSET set = TinyCharset();
  const int n = set.size();
  UnicharCompress recoder;
  recoder.SetupPassThrough(set);
  EXPECT_EQ(recoder.CodeRange(), n);
  EXPECT_EQ(recoder.EncoderSize(), n);
  const std::vector<int> *finals = recoder.FinalCodesFor(RecodedCharID());
  ASSERT_NE(finals, nullptr);
  std::vector<int> all(n);
  for (int i = 0; i < n; ++i) {
    all[i] = i;
    EXPECT_TRUE(recoder.IsValidStartCode(i));
    EXPECT_EQ(recoder.DecodeUnichar(Codes({i})), i);
  }
  EXPECT_EQ(*finals, all);
  EXPECT_EQ(recoder.NextCodesFor(RecodedCharID()), nullptr);

  UNICHARSET plain;
  plain.clear();
  plain.unichar_insert("x");
  plain.unichar_insert("y");
  recoder.SetupPassThrough(plain);
  EXPECT_EQ(recoder.EncoderSize(), 3);
  EXPECT_EQ(recoder.CodeRange(), 3);
  RecodedCharID code;
  EXPECT_EQ(recoder.EncodeUnichar(2, &code), 1);
  EXPECT_EQ(code(0), 2);
}

TEST(UnicharCompressTest, EncodeAndDecodeRefuseWhatTheyCannotHold) {
  UnicharCompress recoder;
  recoder.SetupPassThrough(TinyCharset());
  RecodedCharID code = Codes({7, 7});
  EXPECT_EQ(recoder.EncodeUnichar(1000, &code), 0);
  EXPECT_EQ(CodesOf(code), (std::vector<int>{7, 7}));
  EXPECT_EQ(recoder.DecodeUnichar(RecodedCharID()), -1);
  RecodedCharID too_long;
  too_long.length = 10;
  EXPECT_EQ(recoder.DecodeUnichar(too_long), -1);
  EXPECT_EQ(recoder.DecodeUnichar(Codes({1, 2})), -1);
}

TEST(UnicharCompressTest, HangulDecomposition) {
  struct Case {
    int unicode;
    bool hangul;
    int leading, vowel, trailing;
  } cases[] = {
      {0xAC00, true, 0, 0, 0},
      {0xD7A3, true, 18, 20, 27},
      {0xD7A4, false, 0, 0, 0},
      {0xABFF, false, 0, 0, 0},
      {0xAC00 + 588 + 28 + 1, true, 1, 1, 1},
  };
  for (const Case &c : cases) {
    int l = -1, v = -1, t = -1;
    EXPECT_EQ(UnicharCompress::DecomposeHangul(c.unicode, &l, &v, &t), c.hangul) << c.unicode;
    if (c.hangul) {
      EXPECT_EQ(l, c.leading);
      EXPECT_EQ(v, c.vowel);
      EXPECT_EQ(t, c.trailing);
    }
  }
}

TEST(UnicharCompressTest, DecoderPrefixTables) {
  UnicharCompress recoder;
  recoder.SetupDirect({Codes({5, 7}), Codes({5, 8})});
  EXPECT_EQ(recoder.CodeRange(), 9);
  const std::vector<int> *finals = recoder.FinalCodesFor(Codes({5}));
  ASSERT_NE(finals, nullptr);
  EXPECT_EQ(*finals, (std::vector<int>{7, 8}));
  const std::vector<int> *next = recoder.NextCodesFor(RecodedCharID());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(*next, std::vector<int>{5});
  EXPECT_EQ(recoder.FinalCodesFor(RecodedCharID()), nullptr);
  EXPECT_TRUE(recoder.IsValidStartCode(5));
  EXPECT_FALSE(recoder.IsValidStartCode(7));
  EXPECT_FALSE(recoder.IsValidStartCode(-1));
  EXPECT_FALSE(recoder.IsValidStartCode(100));
  EXPECT_EQ(recoder.DecodeUnichar(Codes({5, 8})), 1);

  // Copies rebuild their own tables.
  UnicharCompress copy(recoder);
  recoder.SetupDirect({Codes({0})});
  ASSERT_NE(copy.FinalCodesFor(Codes({5})), nullptr);
  EXPECT_EQ(copy.DecodeUnichar(Codes({5, 7})), 0);
}

TEST(UnicharCompressTest, DefragmentMovesTheNullToTheEnd) {
  UnicharCompress recoder;
  recoder.SetupDirect({Codes({0}), Codes({1}), Codes({2}), Codes({5, 0})});
  recoder.DefragmentCodeValues(1);
  EXPECT_EQ(recoder.CodeRange(), 4);
  std::vector<std::vector<int>> expected = {{0}, {3}, {1}, {2, 0}};
  for (size_t u = 0; u < expected.size(); ++u) {
    RecodedCharID code;
    recoder.EncodeUnichar(static_cast<unsigned>(u), &code);
    EXPECT_EQ(CodesOf(code), expected[u]) << u;
  }
}

TEST(UnicharCompressTest, EncodingAsString) {
  UNICHARSET set;
  set.unichar_insert("a");
  UnicharCompress recoder;
  EXPECT_EQ(recoder.GetEncodingAsString(set), "");
  recoder.SetupPassThrough(set);
  EXPECT_EQ(recoder.GetEncodingAsString(set), "0\t \n1\t<nul>\n2\t<nul>\n3\ta\n");
  recoder.SetupDirect({Codes({0}), Codes({4, 5}), Codes({4, 5}), Codes({6, 7, 8})});
  EXPECT_EQ(recoder.GetEncodingAsString(set), "0\t \n4,5\t<nul>\n6,7,8\ta\n");
}

TEST(UnicharCompressTest, StoredFormRoundTripsAndEmptyCountLoads) {
  UnicharCompress recoder;
  recoder.SetupDirect({Codes({0}), Codes({3, 1}), Codes({3, 2}), Codes({4})});
  std::vector<char> bytes = RecoderBytes(recoder);
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  UnicharCompress loaded;
  ASSERT_TRUE(loaded.DeSerialize(&fp));
  EXPECT_EQ(loaded.CodeRange(), recoder.CodeRange());
  EXPECT_EQ(loaded.GetEncodingAsString(TinyCharset()), recoder.GetEncodingAsString(TinyCharset()));
  EXPECT_EQ(loaded.DecodeUnichar(Codes({3, 2})), 2);

  RecordBuilder empty;
  empty.Put<uint32_t>(0);
  TFile empty_fp;
  empty_fp.Open(empty.data.data(), empty.data.size());
  ASSERT_TRUE(loaded.DeSerialize(&empty_fp));
  EXPECT_EQ(loaded.CodeRange(), 0);
  EXPECT_EQ(loaded.EncoderSize(), 0);

  RecordBuilder huge;
  huge.Put<uint32_t>(50000001);
  TFile huge_fp;
  huge_fp.Open(huge.data.data(), huge.data.size());
  EXPECT_FALSE(loaded.DeSerialize(&huge_fp));
}

// A stored code is an index of a network output: the largest int would wrap
// the code range round to a negative one, and a negative code indexes
// nothing.
TEST(UnicharCompressTest, StoredCodesOutsideTheirRangeAreRefused) {
  struct Case {
    int code;
    const char *message;
  } cases[] = {
      {2147483647, "Recoder entry 1 has the code 2147483647, above the limit of 50000000"},
      {50000000, "Recoder entry 1 has the code 50000000, above the limit"},
      {-1, "Recoder entry 1 has the negative code -1"},
  };
  for (const Case &c : cases) {
    RecordBuilder record;
    record.Put<uint32_t>(2);
    record.Put<int8_t>(1).Put<int32_t>(1).Put<int32_t>(0);
    record.Put<int8_t>(1).Put<int32_t>(2).Put<int32_t>(3).Put<int32_t>(c.code);
    TFile fp;
    fp.Open(record.data.data(), record.data.size());
    UnicharCompress loaded;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loaded.DeSerialize(&fp)) << c.code;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.message), std::string::npos)
        << c.code;
  }
}

// Every character of a set encodes to a sequence that decodes back to it.
void ExpectRoundTrip(const UnicharCompress &recoder, const UNICHARSET &set) {
  for (int u = 0; u < set.size(); ++u) {
    RecodedCharID code;
    ASSERT_GT(recoder.EncodeUnichar(u, &code), 0) << u;
    for (int i = 0; i < code.length; ++i) {
      EXPECT_GE(code(i), 0);
      EXPECT_LT(code(i), recoder.CodeRange());
    }
    int decoded = recoder.DecodeUnichar(code);
    if (u == UNICHARSET::UNICHAR_JOINED || u == UNICHARSET::UNICHAR_BROKEN) {
      continue; // Both share the null's sequence.
    }
    EXPECT_EQ(decoded, u) << set.id_to_unichar(u);
  }
}

// Text that is not UTF-8 never gets a code: decoded anyway, it would give
// the code of no character (a recoder that is written and then refuses to
// load) or another entry's.
TEST(UnicharCompressTest, EntriesThatAreNotUtf8AreNeverEncoded) {
  UNICHARSET set = TinyCharset();
  const int size = set.size();
  ::testing::internal::CaptureStderr();
  set.unichar_insert(
      "\xC3"
      "A");
  set.unichar_insert(
      "\xC3"
      "B");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(set.size(), size);
  UnicharCompress recoder;
  ASSERT_TRUE(recoder.ComputeEncoding(set, set.size(), nullptr));
  std::vector<char> bytes = RecoderBytes(recoder);
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  UnicharCompress loaded;
  ::testing::internal::CaptureStderr();
  const bool read = loaded.DeSerialize(&fp);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(read);
  ExpectRoundTrip(loaded, set);

  // The set cuts an over-long text at 30 bytes, here inside its last
  // character: that placeholder's text is refused, and the recoder kept.
  UNICHARSET cut = TinyCharset();
  const std::string four = Utf8(0x1F600);
  const std::string long_text = four + four + four + four + four + four + four + Utf8(0x20AC);
  ::testing::internal::CaptureStderr();
  cut.unichar_insert(long_text.c_str());
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(cut.size(), size + 1);
  const std::string before = recoder.GetEncodingAsString(set);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(recoder.ComputeEncoding(cut, cut.size(), nullptr));
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Character set entry " + std::to_string(size) +
                     " is not UTF-8 (the bytes f0 9f 98 80"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("e2 82): it cannot be encoded\n"), std::string::npos) << out;
  EXPECT_EQ(recoder.GetEncodingAsString(set), before);
}

TEST(UnicharCompressTest, ComputedEncodingOfLatinHangulAndHan) {
  UNICHARSET set = TinyCharset();
  const int hangul1 = 0xAC00;
  const int hangul2 = 0xAC00 + 588 * 3 + 28 * 2 + 5;
  set.unichar_insert(Utf8(hangul1).c_str());
  set.unichar_insert(Utf8(hangul2).c_str());
  // Two Han characters with the same radicals get told apart by an extra code.
  set.unichar_insert(Utf8(0x4E00).c_str());
  set.unichar_insert(Utf8(0x4E8C).c_str());
  set.unichar_insert(Utf8(0x4E09).c_str());
  std::string table = "# radicals\n19968 1\n20108 7 2\n19977 7 2\n";
  UnicharCompress recoder;
  ASSERT_TRUE(recoder.ComputeEncoding(set, set.size(), &table));
  RecodedCharID space;
  recoder.EncodeUnichar(UNICHARSET::UNICHAR_SPACE, &space);
  EXPECT_EQ(CodesOf(space), std::vector<int>{0});
  RecodedCharID code;
  EXPECT_EQ(recoder.EncodeUnichar(set.unichar_to_id(Utf8(hangul2).c_str()), &code), 3);
  EXPECT_EQ(recoder.EncodeUnichar(set.unichar_to_id(Utf8(0x4E8C).c_str()), &code), 2);
  EXPECT_EQ(recoder.EncodeUnichar(set.unichar_to_id(Utf8(0x4E09).c_str()), &code), 3);
  EXPECT_EQ(recoder.EncodeUnichar(set.unichar_to_id(Utf8(0x4E00).c_str()), &code), 1);
  ExpectRoundTrip(recoder, set);
  // The null sits at the top of the code range.
  RecodedCharID null_code;
  recoder.EncodeUnichar(set.size(), &null_code);
  EXPECT_EQ(CodesOf(null_code), std::vector<int>{recoder.CodeRange() - 1});
}

TEST(UnicharCompressTest, ComputedEncodingFailures) {
  UNICHARSET set = TinyCharset();
  UnicharCompress recoder;
  recoder.SetupPassThrough(set);
  const std::string before = recoder.GetEncodingAsString(set);
  for (std::string table : {"19968\n", "19968 x\n", "19968 1x\n", "# ok\n19968 1 2\n1 \n"}) {
    EXPECT_FALSE(recoder.ComputeEncoding(set, set.size(), &table)) << table;
    EXPECT_EQ(recoder.GetEncodingAsString(set), before);
  }
  // A character of ten code points cannot be encoded.
  UNICHARSET long_set;
  long_set.unichar_insert("abcdefghij");
  for (char c = 'a'; c <= 'j'; ++c) {
    long_set.unichar_insert(std::string(1, c).c_str());
  }
  ASSERT_EQ(long_set.size(), 14);
  EXPECT_FALSE(recoder.ComputeEncoding(long_set, long_set.size(), nullptr));
  // A set read with its space after entry 0: both would take code 0.
  UNICHARSET late_space;
  std::string text = "3\na 3 Latin 0\nNULL 0 NULL 0\nb 3 Latin 2\n";
  TFile text_fp;
  text_fp.Open(text.data(), text.size());
  ASSERT_TRUE(late_space.load_from_file(&text_fp, false));
  ASSERT_EQ(late_space.unichar_to_id(" "), 1);
  recoder.SetupPassThrough(set);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(recoder.ComputeEncoding(late_space, late_space.size(), nullptr));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Character set entry 0 is \"a\", not the space: it cannot be encoded\n");
  EXPECT_EQ(recoder.GetEncodingAsString(set), before);
  // A multi-letter entry whose letters the set lacks grows the code space.
  UNICHARSET grown;
  grown.unichar_insert("xy");
  grown.unichar_insert("zw");
  EXPECT_FALSE(recoder.ComputeEncoding(grown, grown.size(), nullptr));
}

} // namespace
} // namespace zorvangel
