/*
 * Checks a container that packs model components into one image: a 32-bit entry count, one 64-bit
 * offset per entry, then the payload. Many tests build such images by hand with OffsetsFor and
 * RawContainer, load them with LoadMemBuffer and read entries back through ComponentText, so the
 * layout is stated here independently of Serialize. The file tests work in a temporary directory
 * and cover saving, lazy loading, combining, overwriting and extracting. Refusals are judged by
 * the return value together with the captured stderr text or the absence of an output file.
 */
#include "zorvdatamanager.h"

#include <gtest/gtest.h>

#include "scoped_temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// Copies the object bytes of value, so sizeof(T) sets the width: uint32_t gives the 4-byte count,
// int64_t an 8-byte offset. On a little-endian machine 24 as uint32_t becomes 18 00 00 00, or 00
// 00 00 18 when reversed.
template <typename T>
void AppendValue(std::vector<char> *out, T value, bool reversed) {
  char bytes[sizeof(T)];
  memcpy(bytes, &value, sizeof(T));
  if (reversed) {
    std::reverse(bytes, bytes + sizeof(T));
  }
  out->insert(out->end(), bytes, bytes + sizeof(T));
}

// A raw container image: the count, the given offsets and the payload, with
// every number reversed when asked (as a writer of the other byte order
// would store it).
std::vector<char> RawContainer(uint32_t count, const std::vector<int64_t> &offsets,
                               const std::string &payload, bool reversed = false) {
  // The count is not compared with the number of offsets, which lets a test claim 24 entries and
  // supply 23. The payload is copied unreversed, so numbers inside it must already be in the
  // wanted order.
  std::vector<char> out;
  AppendValue(&out, count, reversed);
  for (int64_t offset : offsets) {
    AppendValue(&out, offset, reversed);
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Offsets for entries of the given sizes (0 = absent) placed back to back
// after a table of sizes.size() offsets.
std::vector<int64_t> OffsetsFor(const std::vector<size_t> &sizes) {
  // Sizes {0, 3, 2} give a header of 4 + 8 * 3 = 28 bytes and the offsets {-1, 28, 31}. No sizes
  // are stored: an entry ends where the next present one starts, and the last one ends with the
  // image.
  std::vector<int64_t> offsets;
  int64_t position = 4 + 8 * static_cast<int64_t>(sizes.size());
  for (size_t size : sizes) {
    offsets.push_back(size == 0 ? -1 : position);
    position += static_cast<int64_t>(size);
  }
  return offsets;
}

// The pointer is non-const because GetComponent may first have to read the file named in
// LoadFileLater; on an unloaded const container it aborts instead. The text "<absent>" keeps a
// missing component apart from an empty string.
std::string ComponentText(ZorvdataManager *mgr, ZorvdataType type) {
  TFile fp;
  if (!mgr->GetComponent(type, &fp)) {
    return "<absent>";
  }
  std::string text;
  char ch;
  while (fp.FRead(&ch, 1, 1) == 1) {
    text.push_back(ch);
  }
  return text;
}

// Adds the bools as 0 or 1. The version entry counts too, so a new container given one component
// yields 2.
int PresentEntries(const ZorvdataManager &mgr) {
  int count = 0;
  for (int i = 0; i < ZORV_NUM_ENTRIES; ++i) {
    count += mgr.IsComponentAvailable(static_cast<ZorvdataType>(i));
  }
  return count;
}

// gtest builds a new fixture object for each test, so each has its own directory and a check that
// an output file does not exist cannot be upset by another test.
class ZorvdataFilesTest : public testing::Test {
 protected:
  std::string Path(const std::string &name) const { return tmp_.Path(name); }
  void WriteFile(const std::string &name, const std::string &content) const {
    // A failed ASSERT returns from WriteFile alone; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(
        SaveDataToFile(std::vector<char>(content.begin(), content.end()), Path(name).c_str()));
  }
  ScopedTempDir tmp_{"zorvdata"};
};

TEST(ZorvdataTypesTest, SuffixTableMatchesTheTypes) {
  EXPECT_EQ(ZORV_NUM_ENTRIES, 24);
  EXPECT_STREQ(kZorvdataFileSuffixes[ZORV_CONFIG], "config");
  EXPECT_STREQ(kZorvdataFileSuffixes[ZORV_SHAPETABLE], "shapetable");
  EXPECT_STREQ(kZorvdataFileSuffixes[ZORV_LSTM], "lstm");
  EXPECT_STREQ(kZorvdataFileSuffixes[ZORV_LSTM_RECODER], "lstm-recoder");
  EXPECT_STREQ(kZorvdataFileSuffixes[ZORV_VERSION], "version");
  // A type's value is its index here and also its slot in the offset table, so reordering the
  // types would change the meaning of stored files. Mapping each suffix back to its own index also
  // rules out two equal suffixes.
  for (int i = 0; i < ZORV_NUM_ENTRIES; ++i) {
    ZorvdataType type;
    ASSERT_TRUE(ZorvdataManager::ZorvdataTypeFromFileSuffix(kZorvdataFileSuffixes[i], &type));
    EXPECT_EQ(type, i);
  }
}

TEST(ZorvdataTypesTest, TypeFromFileName) {
  struct Case {
    const char *name;
    bool found;
    int type;
  };
  // The text after the last dot is compared whole and with case. "dir/eng.traineddata.config"
  // gives "config", while "a.config/eng" leaves "config/eng", which matches nothing.
  const Case cases[] = {
      {"eng.lstm-recoder", true, 22},
      {"dir/eng.traineddata.config", true, 0},
      {"x.version", true, 23},
      {"eng.", false, 0},
      {"config", false, 0},
      {"eng.Config", false, 0},
      {"eng.lstm-", false, 0},
      {"a.config/eng", false, 0},
      {"", false, 0},
  };
  for (const auto &c : cases) {
    // Starting from a value that is no type keeps config, which is 0, from passing if the call
    // reports success without setting it.
    ZorvdataType type = ZORV_NUM_ENTRIES;
    EXPECT_EQ(ZorvdataManager::ZorvdataTypeFromFileName(c.name, &type), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(type, c.type) << c.name;
    }
  }
  ZorvdataType type;
  EXPECT_FALSE(ZorvdataManager::ZorvdataTypeFromFileName(nullptr, &type));
}

TEST(ZorvdataManagerTest, NewContainerHoldsOnlyTheVersion) {
  ZorvdataManager mgr;
  // Holding a version entry does not make a container loaded; OverwriteEntry or a successful load
  // does.
  EXPECT_FALSE(mgr.is_loaded());
  EXPECT_FALSE(mgr.VersionString().empty());
  EXPECT_EQ(mgr.VersionString().find_first_not_of("0123456789."), std::string::npos);
  EXPECT_EQ(PresentEntries(mgr), 1);
  EXPECT_TRUE(mgr.GetDataFileName().empty());
}

TEST(ZorvdataManagerTest, SerializeAndLoadRoundTrip) {
  ZorvdataManager mgr;
  mgr.OverwriteEntry(ZORV_LSTM, "network", 7);
  mgr.SetVersionString("9.8.7");
  EXPECT_TRUE(mgr.is_loaded());
  EXPECT_TRUE(mgr.IsLSTMAvailable());
  EXPECT_FALSE(mgr.IsBaseAvailable());
  std::vector<char> image;
  mgr.Serialize(&image);
  // The header takes 4 + 8 * 24 = 196 bytes; the 7 bytes of "network" and 5 of "9.8.7" follow
  // without terminators or padding.
  ASSERT_EQ(image.size(), 196u + 7 + 5);

  ZorvdataManager loaded;
  ASSERT_TRUE(loaded.LoadMemBuffer("mem-name", image.data(), static_cast<int>(image.size())));
  EXPECT_TRUE(loaded.is_loaded());
  EXPECT_FALSE(loaded.swap());
  EXPECT_EQ(loaded.GetDataFileName(), "mem-name");
  EXPECT_EQ(loaded.VersionString(), "9.8.7");
  EXPECT_EQ(PresentEntries(loaded), 2);
  EXPECT_EQ(ComponentText(&loaded, ZORV_LSTM), "network");
  EXPECT_EQ(ComponentText(&loaded, ZORV_UNICHARSET), "<absent>");

  // Serialising again gives the same bytes.
  std::vector<char> again = {'x'};
  // The stray byte already in the vector shows that Serialize replaces the content instead of
  // appending to it.
  loaded.Serialize(&again);
  EXPECT_EQ(again, image);
}

TEST(ZorvdataManagerTest, OtherByteOrderSetsSwapOnComponents) {
  // lstm entry holds a uint32 as a big-endian writer stored it.
  std::vector<char> lstm;
  AppendValue<uint32_t>(&lstm, 0x01020304u, true);
  std::vector<size_t> sizes(24, 0);
  sizes[ZORV_LSTM] = lstm.size();
  sizes[ZORV_VERSION] = 3;
  std::string payload(lstm.begin(), lstm.end());
  payload += "4.1";
  std::vector<char> image = RawContainer(24, OffsetsFor(sizes), payload, true);

  ZorvdataManager mgr;
  ASSERT_TRUE(mgr.LoadMemBuffer("be", image.data(), static_cast<int>(image.size())));
  // The header alone reveals the order: a count of 24 stored reversed reads as 402653184, far
  // above the 1000 entries a table may have.
  EXPECT_TRUE(mgr.swap());
  EXPECT_EQ(mgr.VersionString(), "4.1");
  TFile fp;
  ASSERT_TRUE(mgr.GetComponent(ZORV_LSTM, &fp));
  uint32_t value = 0;
  // GetComponent passes the container's byte order on to fp, so DeSerialize turns the number
  // round; without that it would come out as 0x04030201.
  ASSERT_TRUE(fp.DeSerialize(&value));
  EXPECT_EQ(value, 0x01020304u);

  // Saved again, the container keeps the byte order its components are in:
  // the same bytes, and its components still read right.
  std::vector<char> saved;
  mgr.Serialize(&saved);
  EXPECT_EQ(saved, image);
  ZorvdataManager again;
  ASSERT_TRUE(again.LoadMemBuffer("be", saved.data(), static_cast<int>(saved.size())));
  EXPECT_TRUE(again.swap());
  TFile again_fp;
  ASSERT_TRUE(again.GetComponent(ZORV_LSTM, &again_fp));
  value = 0;
  ASSERT_TRUE(again_fp.DeSerialize(&value));
  EXPECT_EQ(value, 0x01020304u);
}

TEST(ZorvdataManagerTest, ClearedContainerWritesItsNewEntriesNatively) {
  std::vector<size_t> sizes(24, 0);
  sizes[ZORV_VERSION] = 3;
  std::vector<char> image = RawContainer(24, OffsetsFor(sizes), "4.1", true);
  ZorvdataManager mgr;
  ASSERT_TRUE(mgr.LoadMemBuffer("be", image.data(), static_cast<int>(image.size())));
  // Confirms the starting point: if swap were not set here, the checks below would pass even with
  // a Clear that left the flag alone.
  ASSERT_TRUE(mgr.swap());
  // Entries given after a Clear are in this machine's order, whatever the
  // order of the file loaded before.
  mgr.Clear();
  const uint32_t number = 0x01020304u;
  mgr.OverwriteEntry(ZORV_LSTM, reinterpret_cast<const char *>(&number), sizeof(number));
  std::vector<char> saved;
  mgr.Serialize(&saved);
  ZorvdataManager again;
  ASSERT_TRUE(again.LoadMemBuffer("new", saved.data(), static_cast<int>(saved.size())));
  EXPECT_FALSE(again.swap());
  TFile fp;
  ASSERT_TRUE(again.GetComponent(ZORV_LSTM, &fp));
  uint32_t value = 0;
  ASSERT_TRUE(fp.DeSerialize(&value));
  EXPECT_EQ(value, number);
}

TEST(ZorvdataManagerTest, ShortTableOfAnOlderWriter) {
  std::vector<size_t> sizes(17, 0);
  sizes[ZORV_CONFIG] = 2;
  sizes[ZORV_UNICHARSET] = 3;
  sizes[ZORV_INTTEMP] = 1;
  // The header takes 4 + 8 * 17 = 140 bytes, so "c1" starts at 140, "uni" at 142 and "T" at 145.
  // Payload pieces must follow the order of the type indices, because OffsetsFor hands out
  // positions in that order.
  std::vector<char> image = RawContainer(17, OffsetsFor(sizes), "c1uniT");
  ZorvdataManager mgr;
  ASSERT_TRUE(mgr.LoadMemBuffer("old", image.data(), static_cast<int>(image.size())));
  EXPECT_EQ(mgr.VersionString(), "Pre-4.0.0");
  EXPECT_EQ(ComponentText(&mgr, ZORV_CONFIG), "c1");
  EXPECT_EQ(ComponentText(&mgr, ZORV_UNICHARSET), "uni");
  EXPECT_EQ(ComponentText(&mgr, ZORV_INTTEMP), "T");
  EXPECT_TRUE(mgr.IsBaseAvailable());
  // These types have no slot in a 17-entry table. The version is skipped because loading fills it
  // with "Pre-4.0.0" when the image has none.
  for (int i = 17; i < ZORV_NUM_ENTRIES; ++i) {
    if (i != ZORV_VERSION) {
      EXPECT_FALSE(mgr.IsComponentAvailable(static_cast<ZorvdataType>(i))) << i;
    }
  }
}

TEST(ZorvdataManagerTest, EntriesBeyondTheKnownTypesOnlyEndThePreviousOne) {
  std::vector<size_t> sizes(26, 0);
  sizes[ZORV_LSTM] = 4;
  sizes[25] = 6;
  // The payload starts at 4 + 8 * 26 = 212, lstm ends at 216 and slot 25 begins there. If the
  // unknown slot were dropped before the ends are worked out, lstm would read as "lstmfuture".
  std::vector<char> image = RawContainer(26, OffsetsFor(sizes), "lstmfuture");
  ZorvdataManager mgr;
  ASSERT_TRUE(mgr.LoadMemBuffer("new", image.data(), static_cast<int>(image.size())));
  EXPECT_EQ(ComponentText(&mgr, ZORV_LSTM), "lstm");
  EXPECT_EQ(PresentEntries(mgr), 2); // lstm and the default version text
}

// The header of the largest entry count is read whole, in either byte order,
// and refused when one byte of it is missing.
TEST(ZorvdataManagerTest, TheLargestTableIsReadWhole) {
  std::vector<size_t> sizes(1000, 0);
  sizes[ZORV_LSTM] = 4;
  sizes[999] = 6;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "native");
    std::vector<char> image = RawContainer(1000, OffsetsFor(sizes), "lstmfuture", reversed);
    ZorvdataManager mgr;
    ASSERT_TRUE(mgr.LoadMemBuffer("wide", image.data(), static_cast<int>(image.size())));
    EXPECT_EQ(ComponentText(&mgr, ZORV_LSTM), "lstm");
    // Keeps 8003 of the 8004 header bytes, so the last offset lacks one byte. The container is the
    // one that has just loaded well, and that must not help the cut image through.
    const std::vector<char> cut(image.begin(), image.begin() + 4 + 8 * 1000 - 1);
    EXPECT_FALSE(mgr.LoadMemBuffer("cut", cut.data(), static_cast<int>(cut.size())));
  }
}

TEST(ZorvdataManagerTest, OnlyTheVersionPresent) {
  std::vector<size_t> sizes(24, 0);
  sizes[ZORV_VERSION] = 5;
  std::vector<char> image = RawContainer(24, OffsetsFor(sizes), "1.2.3");
  ZorvdataManager mgr;
  ASSERT_TRUE(mgr.LoadMemBuffer("v", image.data(), static_cast<int>(image.size())));
  // With the other slots at -1 the version is first and last entry at once, from 196 to the end of
  // the image at 201.
  EXPECT_EQ(PresentEntries(mgr), 1);
  EXPECT_EQ(mgr.VersionString(), "1.2.3");
}

// Damaged or hostile images: each is refused with one line, leaves the
// container unloaded, and never reads outside the buffer.
TEST(ZorvdataManagerTest, DamagedImagesAreRefused) {
  std::vector<size_t> good_sizes(24, 0);
  good_sizes[ZORV_CONFIG] = 3;
  good_sizes[ZORV_LSTM] = 4;
  good_sizes[ZORV_VERSION] = 3;
  const std::vector<int64_t> good = OffsetsFor(good_sizes);
  // The undamaged offsets are config 196, lstm 199 and version 203, in an image of 206 bytes. Each
  // call copies them and replaces one slot, so the neighbours keep their valid values.
  auto with = [&](int index, int64_t value) {
    std::vector<int64_t> offsets = good;
    offsets[index] = value;
    return offsets;
  };
  struct Case {
    const char *name;
    std::vector<char> image;
  };
  // Counts of 5000 and 1001 exceed the limit of 1000. The payload "cfglst" ends the image at 202,
  // short of the version's offset 203. An lstm offset of 190 lies before config's 196, and 303
  // lies past the end at 206. A first offset of 197 leaves a byte after the table that no entry
  // owns, while 8 points into the table itself. Of the negative offsets -1 alone means absent, so
  // -2 is refused.
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {'\x18', 0, 0}},
      {"count 5000 in both orders", RawContainer(5000, {}, "")},
      {"count 1001", RawContainer(1001, {}, "", true)},
      {"short offset table", RawContainer(24, std::vector<int64_t>(23, -1), "")},
      {"cut inside an entry", RawContainer(24, good, "cfglst")},
      {"later offset before earlier", RawContainer(24, with(ZORV_LSTM, 190), "cfglstmv01")},
      {"offset past the end", RawContainer(24, with(ZORV_LSTM, 1000000), "cfglstmv01")},
      {"huge offset", RawContainer(24, with(ZORV_LSTM, INT64_MAX), "cfglstmv01")},
      {"last offset past the end", RawContainer(24, with(ZORV_VERSION, 303), "cfglstmv01")},
      {"gap before first entry", RawContainer(24, with(ZORV_CONFIG, 197), "xcfglstmv01")},
      {"offset inside the table", RawContainer(24, with(ZORV_CONFIG, 8), "cfglstmv01")},
      {"other negative offset ends an entry",
       RawContainer(24, with(ZORV_LSTM - 1, -2), "cfglstmv01")},
  };
  {
    // The undamaged image that the cases alter.
    std::vector<char> image = RawContainer(24, good, "cfglstmv01");
    // Loading this one first shows that the refusals below come from the damage and not from the
    // image builders.
    ZorvdataManager mgr;
    ASSERT_TRUE(mgr.LoadMemBuffer("good", image.data(), static_cast<int>(image.size())));
    EXPECT_EQ(ComponentText(&mgr, ZORV_LSTM), "lstm");
    EXPECT_EQ(mgr.VersionString(), "v01");
  }
  for (const auto &c : cases) {
    ZorvdataManager mgr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mgr.LoadMemBuffer(c.name, c.image.data(), static_cast<int>(c.image.size())))
        << c.name;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(mgr.is_loaded()) << c.name;
    // Counting newlines holds the message to one line without fixing its wording.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
  }
}

TEST(ZorvdataManagerTest, EveryTruncationAndByteFlipIsHandled) {
  ZorvdataManager source;
  source.OverwriteEntry(ZORV_CONFIG, "abc", 3);
  source.OverwriteEntry(ZORV_LSTM, "lstm-bytes", 10);
  std::vector<char> image;
  source.Serialize(&image);
  // The last entry (the version) runs to the end of the file, so a cut is
  // detectable only before that entry starts; inside it the text is shorter.
  const std::string version = source.VersionString();
  // Config takes bytes 196 to 199 and lstm 199 to 209, so the version starts at 209. A cut at 205
  // is refused because the version's offset then lies past the end; a cut at 211 leaves the first
  // two characters of the version.
  const size_t version_start = image.size() - version.size();
  for (size_t size = 0; size < image.size(); ++size) {
    ZorvdataManager mgr;
    testing::internal::CaptureStderr();
    bool ok = mgr.LoadMemBuffer("cut", image.data(), static_cast<int>(size));
    testing::internal::GetCapturedStderr();
    if (size < version_start) {
      EXPECT_FALSE(ok) << size;
    } else {
      ASSERT_TRUE(ok) << size;
      EXPECT_EQ(ComponentText(&mgr, ZORV_LSTM), "lstm-bytes");
      // A cut exactly at version_start leaves the version zero bytes long, which counts as absent
      // and brings in the default text.
      const std::string expected =
          size == version_start ? "Pre-4.0.0" : version.substr(0, size - version_start);
      EXPECT_EQ(mgr.VersionString(), expected) << size;
    }
  }
  // Flipping any header byte either still loads or is refused; loading a
  // damaged image never aborts or reads outside it (checked under ASan).
  for (size_t pos = 0; pos < 196; ++pos) {
    // The masks flip the lowest bit, the highest bit and the whole byte, giving near misses as
    // well as huge and negative offsets: 196 * 3 = 588 images.
    for (char mask : {'\x01', '\x80', '\xff'}) {
      std::vector<char> damaged = image;
      damaged[pos] ^= mask;
      ZorvdataManager mgr;
      testing::internal::CaptureStderr();
      bool ok = mgr.LoadMemBuffer("flip", damaged.data(), static_cast<int>(damaged.size()));
      testing::internal::GetCapturedStderr();
      if (ok) {
        size_t total = 0;
        for (int i = 0; i < ZORV_NUM_ENTRIES; ++i) {
          TFile fp;
          if (mgr.GetComponent(static_cast<ZorvdataType>(i), &fp)) {
            char ch;
            while (fp.FRead(&ch, 1, 1) == 1) {
              ++total;
            }
          }
        }
        // Entries of an accepted image do not overlap, so a larger sum would mean that some entry
        // was read beyond its end.
        EXPECT_LE(total, damaged.size());
      }
    }
  }
}

TEST(ZorvdataManagerTest, DirectoryListsPresentEntries) {
  ZorvdataManager mgr;
  mgr.OverwriteEntry(ZORV_CONFIG, "0123456789", 10);
  mgr.SetVersionString("5.4.3");
  testing::internal::CaptureStdout();
  mgr.Directory();
  // No image was loaded or written, so the offsets are worked out from the entry sizes: config
  // follows the header at 196 and the version comes 10 bytes later.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Version:5.4.3\n"
            "0:config:size=10, offset=196\n"
            "23:version:size=5, offset=206\n");
}

TEST(ZorvdataManagerTest, ClearAndOverwrite) {
  ZorvdataManager mgr;
  mgr.OverwriteEntry(ZORV_UNICHARSET, "u", 1);
  mgr.OverwriteEntry(ZORV_INTTEMP, "t", 1);
  EXPECT_TRUE(mgr.IsBaseAvailable());
  // Overwriting with zero bytes removes the entry. The base engine needs both the unicharset and
  // inttemp, so losing one turns it off.
  mgr.OverwriteEntry(ZORV_INTTEMP, "", 0);
  EXPECT_FALSE(mgr.IsBaseAvailable());
  mgr.Clear();
  EXPECT_FALSE(mgr.is_loaded());
  // Clear drops even the version, unlike a new container, which counts 1.
  EXPECT_EQ(PresentEntries(mgr), 0);
}

TEST_F(ZorvdataFilesTest, InitAndSaveFile) {
  ZorvdataManager mgr;
  mgr.OverwriteEntry(ZORV_PARAMS_MODEL, "weights", 7);
  ASSERT_TRUE(mgr.SaveFile(Path("xx.traineddata").c_str(), nullptr));

  ZorvdataManager loaded;
  ASSERT_TRUE(loaded.Init(Path("xx.traineddata").c_str()));
  EXPECT_EQ(loaded.GetDataFileName(), Path("xx.traineddata"));
  EXPECT_EQ(ComponentText(&loaded, ZORV_PARAMS_MODEL), "weights");

  // A missing file fails quietly: the caller prints its own message.
  testing::internal::CaptureStderr();
  // Uses the container that was loaded above: a failed Init must also end its loaded state, so old
  // content cannot pass for the file asked for.
  EXPECT_FALSE(loaded.Init(Path("missing.traineddata").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(loaded.is_loaded());
}

TEST_F(ZorvdataFilesTest, LoadFileLaterReadsOnFirstComponent) {
  ZorvdataManager source;
  source.OverwriteEntry(ZORV_LSTM, "model", 5);
  ASSERT_TRUE(source.SaveFile(Path("lazy.traineddata").c_str(), nullptr));

  ZorvdataManager mgr;
  mgr.LoadFileLater(Path("lazy.traineddata").c_str());
  EXPECT_FALSE(mgr.is_loaded());
  EXPECT_EQ(ComponentText(&mgr, ZORV_LSTM), "model");
  EXPECT_TRUE(mgr.is_loaded());

  ZorvdataManager missing;
  missing.LoadFileLater(Path("nothing.traineddata").c_str());
  TFile fp;
  // With LoadFileLater a missing file shows up at the first GetComponent, which returns false
  // instead of aborting.
  EXPECT_FALSE(missing.GetComponent(ZORV_LSTM, &fp));
  EXPECT_FALSE(missing.is_loaded());
}

namespace reader {
// FromMemory receives no context argument, so the bytes it hands out sit at namespace scope, and
// the test must fill them before calling Init.
std::vector<char> image;
bool FromMemory(const char *, std::vector<char> *data) {
  *data = image;
  return !image.empty();
}
} // namespace reader

TEST(ZorvdataReaderTest, CustomReaderIsUsed) {
  ZorvdataManager source;
  source.OverwriteEntry(ZORV_CONFIG, "a 1\n", 4);
  source.Serialize(&reader::image);
  ZorvdataManager mgr(reader::FromMemory);
  ASSERT_TRUE(mgr.Init("no-such-file-on-disk"));
  EXPECT_EQ(ComponentText(&mgr, ZORV_CONFIG), "a 1\n");
}

TEST_F(ZorvdataFilesTest, CombineDataFiles) {
  WriteFile("eng.lstm", "net");
  WriteFile("eng.config", "x 1\n");
  WriteFile("eng.unknown", "ignored");
  ZorvdataManager mgr;
  // Component suffixes are appended to the prefix, which therefore ends in a dot. Types without a
  // file are left out, and a file with an unknown suffix does no harm.
  ASSERT_TRUE(mgr.CombineDataFiles(Path("eng.").c_str(), Path("out.traineddata").c_str()));

  ZorvdataManager loaded;
  ASSERT_TRUE(loaded.Init(Path("out.traineddata").c_str()));
  EXPECT_EQ(ComponentText(&loaded, ZORV_LSTM), "net");
  EXPECT_EQ(ComponentText(&loaded, ZORV_CONFIG), "x 1\n");
  EXPECT_EQ(loaded.VersionString(), ZorvdataManager().VersionString());
  EXPECT_EQ(PresentEntries(loaded), 3);
}

TEST_F(ZorvdataFilesTest, CombineDataFilesFailures) {
  // An empty component file cannot be loaded.
  WriteFile("a.lstm", "");
  ZorvdataManager mgr;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mgr.CombineDataFiles(Path("a.").c_str(), Path("a.traineddata").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Load of file " + Path("a.lstm") + " failed!\n");
  EXPECT_FALSE(std::filesystem::exists(Path("a.traineddata")));

  // A unicharset alone runs neither engine.
  WriteFile("b.unicharset", "3\n");
  ZorvdataManager mgr2;
  testing::internal::CaptureStderr();
  // The component file reads well here; the check for a runnable set fails, and it comes before
  // any output is created.
  EXPECT_FALSE(mgr2.CombineDataFiles(Path("b.").c_str(), Path("b.traineddata").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: traineddata file must contain at least (a unicharset file and inttemp) OR an "
            "lstm file.\n");
  EXPECT_FALSE(std::filesystem::exists(Path("b.traineddata")));
}

TEST_F(ZorvdataFilesTest, OverwriteComponents) {
  ZorvdataManager mgr;
  mgr.OverwriteEntry(ZORV_LSTM, "old", 3);
  WriteFile("new.lstm", "new-net");
  WriteFile("new.word-dawg", "dawg");
  std::string lstm = Path("new.lstm");
  std::string dawg = Path("new.word-dawg");
  std::string other = Path("notes.txt");
  // The parameter is an array of writable char pointers, so the strings are named variables that
  // outlive the call. The file notes.txt was never created: its suffix names no component, so it
  // is passed over without an error.
  char *names[] = {lstm.data(), other.data(), dawg.data()};
  ASSERT_TRUE(mgr.OverwriteComponents(Path("edited.traineddata").c_str(), names, 3));

  ZorvdataManager loaded;
  ASSERT_TRUE(loaded.Init(Path("edited.traineddata").c_str()));
  EXPECT_EQ(ComponentText(&loaded, ZORV_LSTM), "new-net");
  EXPECT_EQ(ComponentText(&loaded, ZORV_WORD_DAWG), "dawg");

  std::string missing = Path("gone.config");
  // Here the suffix is known but the file is missing, which fails the whole call before anything
  // is written.
  char *bad[] = {missing.data()};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mgr.OverwriteComponents(Path("edited2.traineddata").c_str(), bad, 1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed to read component file:" + missing + "\n");
  EXPECT_FALSE(std::filesystem::exists(Path("edited2.traineddata")));
}

TEST_F(ZorvdataFilesTest, OverwriteComponentsNeedsALoadedContainer) {
  WriteFile("c.lstm", "net");
  std::string lstm = Path("c.lstm");
  char *names[] = {lstm.data()};
  ZorvdataManager mgr;
  testing::internal::CaptureStderr();
  // A new container is not loaded, and the refusal leaves its entries alone: the lstm file exists,
  // yet the component stays unavailable.
  EXPECT_FALSE(mgr.OverwriteComponents(Path("c.traineddata").c_str(), names, 1));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_FALSE(std::filesystem::exists(Path("c.traineddata")));
  EXPECT_FALSE(mgr.IsLSTMAvailable());
}

TEST_F(ZorvdataFilesTest, ExtractToFile) {
  ZorvdataManager mgr;
  mgr.OverwriteEntry(ZORV_LSTM_RECODER, "codes", 5);
  // The suffix of the output name picks the component, so the same name serves as request and
  // destination.
  ASSERT_TRUE(mgr.ExtractToFile(Path("eng.lstm-recoder").c_str()));
  std::vector<char> data;
  ASSERT_TRUE(LoadDataFromFile(Path("eng.lstm-recoder").c_str(), &data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "codes");

  // An absent component writes nothing and prints nothing.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mgr.ExtractToFile(Path("eng.lstm").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(std::filesystem::exists(Path("eng.lstm")));

  // A name without a component suffix is refused with one line.
  for (const char *name : {"eng.txt", "eng.", "noext"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mgr.ExtractToFile(Path(name).c_str())) << name;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
  }
}

TEST(ZorvdataManagerDeathTest, UnloadedContainerMisuseAborts) {
  // EXPECT_DEATH runs the block in a child process and matches the pattern against its stderr. The
  // version entry exists in a new container, so this abort comes from the unloaded state and not
  // from a missing entry.
  EXPECT_DEATH(
      {
        const ZorvdataManager mgr;
        TFile fp;
        mgr.GetComponent(ZORV_VERSION, &fp);
      },
      "is_loaded_");
  EXPECT_DEATH(
      {
        ZorvdataManager mgr;
        std::vector<char> data;
        mgr.Serialize(&data);
      },
      "is_loaded_");
}

} // namespace
} // namespace zorvangel
