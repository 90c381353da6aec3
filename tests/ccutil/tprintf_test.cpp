#include "tprintf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scoped_temp_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "params.h"

namespace zorvangel {
namespace {

std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void SetDebugFile(const std::string &name) {
  ASSERT_TRUE(ParamUtils::SetParam("debug_file", name.c_str(), SPC_NONE, nullptr));
}

std::string DebugFile() {
  std::string value;
  ParamUtils::GetParamAsString("debug_file", nullptr, &value);
  return value;
}

// Every test leaves diagnostics on standard error again, which also closes a
// debug file a test opened.
class TprintfTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = tmp_.str(); }
  void TearDown() override {
    SetDebugFile("");
    testing::internal::CaptureStderr();
    tprintf("%s", "");
    testing::internal::GetCapturedStderr();
  }
  ScopedTempDir tmp_{"tprintf"};
  std::string dir_;
};

TEST_F(TprintfTest, GlobalParametersAreRegistered) {
  std::string value;
  ASSERT_TRUE(ParamUtils::GetParamAsString("log_level", nullptr, &value));
  EXPECT_EQ(value, "2147483647");
  EXPECT_EQ(log_level.value(), 2147483647);
  EXPECT_FALSE(log_level.is_debug());
  ASSERT_TRUE(ParamUtils::GetParamAsString("debug_file", nullptr, &value));
  EXPECT_EQ(value, "");
  // debug_file is a debug parameter: debug-only setters may change it.
  EXPECT_TRUE(ParamUtils::SetParam("debug_file", "x", SPC_NON_DEBUG_ONLY, nullptr));
  EXPECT_EQ(DebugFile(), "");
}

TEST_F(TprintfTest, WithoutDebugFileWritesToStandardError) {
  testing::internal::CaptureStderr();
  tprintf("value %d and %s\n", 42, "text");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "value 42 and text\n");
  EXPECT_EQ(get_debugfp(), stderr);
}

// Engines on several threads print warnings at once; the destination is
// shared, and only read while it stays the same (a data race otherwise,
// which the thread sanitizer reports).
TEST_F(TprintfTest, ThreadsPrintingAtOnceLoseNothing) {
  const int kThreads = 8;
  const int kLines = 2000;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        tprintf("%c\n", 'a' + t);
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  const std::string text = testing::internal::GetCapturedStderr();
  ASSERT_EQ(text.size(), static_cast<size_t>(2 * kThreads * kLines));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::count(text.begin(), text.end(), 'a' + t), kLines);
  }
  EXPECT_EQ(get_debugfp(), stderr);
}

// Threads print while debug_file is set: the first prints open the file
// once (a second open would truncate it under the first one's lines); then
// the name is emptied and set again while they go on printing, with
// tprintf and with streams: the file is closed once each time and never
// written after its close. The thread sanitizer reports any race on the
// name or the destination.
TEST_F(TprintfTest, TheDebugFileOpensAndClosesOnceWithThreadsPrinting) {
  const int kThreads = 4;
  const int kLines = 500;
  const std::string path = dir_ + "tprintf_threads.log";
  SetDebugFile(path);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < kThreads) {
      }
      for (int i = 0; i < kLines; ++i) {
        tprintf("%c%d\n", 'a' + t, i);
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  threads.clear();
  SetDebugFile("");
  testing::internal::CaptureStderr();
  tprintf("%s", "");
  const std::string text = ReadWhole(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kThreads * kLines);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::count(text.begin(), text.end(), 'a' + t), kLines);
  }

  std::atomic<bool> done{false};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ZorvErrStream stream;
      while (!done.load()) {
        tprintf("%c\n", 'a' + t);
        stream << static_cast<char>('A' + t) << '\n';
      }
    });
  }
  for (int turn = 0; turn < 50; ++turn) {
    SetDebugFile(path);
    tprintf("turn %d\n", turn);
    SetDebugFile("");
    tprintf("%s", "");
  }
  done = true;
  for (std::thread &thread : threads) {
    thread.join();
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_debugfp(), stderr);
  EXPECT_NE(ReadWhole(path).find("turn 49\n"), std::string::npos);
  remove(path.c_str());
}

TEST_F(TprintfTest, LongTextIsWrittenWhole) {
  std::string big(8000, 'k');
  big += "end";
  testing::internal::CaptureStderr();
  tprintf("%s|%s", big.c_str(), big.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), big + "|" + big);
}

TEST_F(TprintfTest, DebugFileIsKeptUntilTheNameIsEmptied) {
  const std::string first = dir_ + "tprintf_first.log";
  const std::string second = dir_ + "tprintf_second.log";
  remove(first.c_str());
  remove(second.c_str());
  {
    std::ofstream stale(first);
    stale << "old content\n";
  }

  SetDebugFile(first);
  testing::internal::CaptureStderr();
  tprintf("one %d\n", 1);
  SetDebugFile(second);
  tprintf("two\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(Exists(second));

  SetDebugFile("");
  testing::internal::CaptureStderr();
  tprintf("three\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "three\n");
  // Truncated when opened, closed (and so complete) when the name emptied.
  EXPECT_EQ(ReadWhole(first), "one 1\ntwo\n");
  EXPECT_FALSE(Exists(second));
  remove(first.c_str());
}

TEST_F(TprintfTest, DevNullStaysTheNullDevice) {
  SetDebugFile("/dev/null");
  testing::internal::CaptureStderr();
  tprintf("discarded\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // No rewrite to a Windows device name: that would create a file "nul".
  EXPECT_EQ(DebugFile(), "/dev/null");
  EXPECT_FALSE(Exists("nul"));
}

TEST_F(TprintfTest, UnopenableDebugFileLosesNothingAndIsRetried) {
  const std::string folder = dir_ + "tprintf_later_dir";
  const std::string path = folder + "/debug.log";
  remove(path.c_str());
  rmdir(folder.c_str());
  SetDebugFile(path);
  EXPECT_EQ(get_debugfp(), nullptr);
  testing::internal::CaptureStderr();
  tprintf("kept\n");
  ZorvErrStream stream;
  stream << "streamed\n";
  stream.flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kept\nstreamed\n");
  EXPECT_TRUE(stream.good());

  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  tprintf("now in the file\n");
  SetDebugFile("");
  tprintf("%s", "");
  EXPECT_EQ(ReadWhole(path), "now in the file\n");
  remove(path.c_str());
  rmdir(folder.c_str());
}

TEST_F(TprintfTest, StreamKeepsItsFirstDestination) {
  const std::string path = dir_ + "tprintf_stream.log";
  remove(path.c_str());
  ZorvErrStream stream;
  testing::internal::CaptureStderr();
  stream << "first " << 1 << '\n';
  SetDebugFile(path);
  tprintf("to file\n");
  stream << "still stderr\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "first 1\nstill stderr\n");
  SetDebugFile("");
  tprintf("%s", "");
  EXPECT_EQ(ReadWhole(path), "to file\n");
  remove(path.c_str());
}

TEST_F(TprintfTest, StreamFollowsWhenItsFileIsClosed) {
  const std::string path = dir_ + "tprintf_closed.log";
  remove(path.c_str());
  SetDebugFile(path);
  ZorvErrStream stream;
  stream << "in file\n";
  tprintf("tprintf too\n");
  SetDebugFile("other_name_ignored.log");
  stream << "still in file\n";

  SetDebugFile("");
  testing::internal::CaptureStderr();
  tprintf("closes\n");
  // The file is closed now: the stream must not write through it.
  stream << "after close\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "closes\nafter close\n");
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(ReadWhole(path), "in file\ntprintf too\nstill in file\n");
  EXPECT_FALSE(Exists("other_name_ignored.log"));
  remove(path.c_str());
}

TEST_F(TprintfTest, GlobalStreamWritesDiagnostics) {
  testing::internal::CaptureStderr();
  zorverr << "Invalid arguments rows[" << 3 << ", " << 1 << ")\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid arguments rows[3, 1)\n");
}

TEST_F(TprintfTest, StreamBufferWritesBytesAndSingleCharacters) {
  ZorvErrStream stream;
  testing::internal::CaptureStderr();
  stream.write("abc\0def", 7);
  stream.put('\xff');
  stream.put('\n');
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, std::string("abc\0def\xff\n", 9));
}

} // namespace
} // namespace zorvangel
