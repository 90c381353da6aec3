// Copies from a memory map whose file is cut short under it.

#include "mapped_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kSize = 16 * kPage;

// A file of kSize patterned bytes, mapped for reading.
class MappedFile {
 public:
  MappedFile() {
    char name[] = "/tmp/mapped_memory_testXXXXXX";
    fd_ = mkstemp(name);
    EXPECT_GE(fd_, 0);
    unlink(name);
    std::vector<unsigned char> bytes(kSize);
    for (size_t i = 0; i < kSize; ++i)
      bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    EXPECT_EQ(write(fd_, bytes.data(), kSize), static_cast<ssize_t>(kSize));
    map_ = static_cast<const char *>(mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd_, 0));
    EXPECT_NE(map_, MAP_FAILED);
  }
  ~MappedFile() {
    munmap(const_cast<char *>(map_), kSize);
    close(fd_);
  }
  void cut_to(size_t size) { EXPECT_EQ(ftruncate(fd_, static_cast<off_t>(size)), 0); }
  const char *map() const { return map_; }

 private:
  int fd_ = -1;
  const char *map_ = nullptr;
};

bool guarded_copy(const MappedFile &file, char *to, size_t offset, size_t count) {
  return mapped_memory::copy(to, file.map() + offset, count, file.map(), kSize);
}

TEST(MappedMemory, CopiesWhatTheFileHolds) {
  ASSERT_TRUE(mapped_memory::prepare());
  MappedFile file;
  std::vector<char> out(kSize);
  ASSERT_TRUE(guarded_copy(file, out.data(), 0, kSize));
  EXPECT_EQ(std::memcmp(out.data(), file.map(), kSize), 0);
}

TEST(MappedMemory, AFaultPastTheCutIsReportedEveryTime) {
  ASSERT_TRUE(mapped_memory::prepare());
  MappedFile file;
  file.cut_to(kPage);
  std::vector<char> out(kSize);
  // Again and again: the fault leaves the signal deliverable.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(guarded_copy(file, out.data(), 0, kSize));
    EXPECT_FALSE(guarded_copy(file, out.data(), 5 * kPage, 10));
  }
  // What the file still holds is read as ever.
  ASSERT_TRUE(guarded_copy(file, out.data(), 100, kPage - 100));
  EXPECT_EQ(static_cast<unsigned char>(out[0]), static_cast<unsigned char>(100 * 7 + 3));
}

void read_past_the_cut_unguarded() {
  mapped_memory::prepare();
  MappedFile file;
  file.cut_to(kPage);
  volatile char c = file.map()[5 * kPage];
  (void)c;
}

void read_past_the_cut_of_another_map() {
  mapped_memory::prepare();
  MappedFile file;
  MappedFile other;
  other.cut_to(kPage);
  char out[16];
  mapped_memory::copy(out, other.map() + 5 * kPage, sizeof out, file.map(), kSize);
}

// Faults that are not a guarded read of the map end the process as they
// would without the handler: one outside any guard, and one inside a guard
// at an address of another map.
TEST(MappedMemoryDeathTest, OtherFaultsStillEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(read_past_the_cut_unguarded(), "");
  EXPECT_DEATH(read_past_the_cut_of_another_map(), "");
}

// The earlier action decides what a fault outside the guards does, as it
// would without the handler: one that ignores a fault or resets itself
// after one run ends the process at the repeat instead of faulting for
// ever (the alarm tells such a loop from the end).
void count_and_return(int, siginfo_t *, void *) {}

void fault_after(int previous) {
  alarm(20);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (previous == 0) {
    action.sa_handler = SIG_IGN;
  } else {
    action.sa_sigaction = count_and_return;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  }
  sigaction(SIGBUS, &action, nullptr);
  read_past_the_cut_unguarded();
}

TEST(MappedMemoryDeathTest, AFaultOutsideTheGuardsEndsAsTheEarlierActionWould) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int previous : {0, 1})
    EXPECT_EXIT(fault_after(previous), testing::KilledBySignal(SIGBUS), "") << previous;
}

// A handler installed after the guard's that passes a fault on as Python's
// faulthandler does: it puts the handler it found back and raises the
// signal, which then carries neither the fault's code nor its address.
struct sigaction found_before_later {};

void pass_on_by_raising(int signal, siginfo_t *, void *) {
  sigaction(signal, &found_before_later, nullptr);
  raise(signal);
}

void install_later_handler(int flags) {
  struct sigaction action {};
  action.sa_sigaction = pass_on_by_raising;
  action.sa_flags = SA_SIGINFO | flags;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &found_before_later);
}

// Exits 0 when the guarded copy past the cut reports its fault, twice (the
// later handler has put the guard's back by the second).
void copy_under_a_later_handler(int flags) {
  alarm(20);
  mapped_memory::prepare();
  MappedFile file;
  file.cut_to(kPage);
  install_later_handler(flags);
  std::vector<char> out(kSize);
  bool first = guarded_copy(file, out.data(), 0, kSize);
  bool second = guarded_copy(file, out.data(), 5 * kPage, 10);
  std::exit(!first && !second ? 0 : 1);
}

// Raises the signal outside any guard, under the same later handler, with
// the default action found first (a sanitizer's handler would report it).
void raise_under_a_later_handler() {
  signal(SIGBUS, SIG_DFL);
  mapped_memory::prepare();
  install_later_handler(SA_NODEFER);
  raise(SIGBUS);
}

TEST(MappedMemoryDeathTest, AFaultPassedOnByALaterHandlerIsTheCopysFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With the signal deliverable inside the later handler (as faulthandler
  // installs its own), and blocked there until it returns.
  for (int flags : {SA_NODEFER, 0})
    EXPECT_EXIT(copy_under_a_later_handler(flags), testing::ExitedWithCode(0), "") << flags;
  // A signal raised while no copy runs ends the process as ever.
  EXPECT_EXIT(raise_under_a_later_handler(), testing::KilledBySignal(SIGBUS), "");
}

TEST(MappedMemoryThreads, AFaultOnOneThreadLeavesTheOthersReading) {
  ASSERT_TRUE(mapped_memory::prepare());
  MappedFile whole;
  MappedFile cut;
  cut.cut_to(kPage);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::vector<char> out(kSize);
      for (int i = 0; i < 200; ++i) {
        bool faulting = (t + i) % 2 == 0;
        bool ran = guarded_copy(faulting ? cut : whole, out.data(), 0, kSize);
        if (ran == faulting || (ran && std::memcmp(out.data(), whole.map(), kSize) != 0))
          ++wrong;
      }
    });
  for (std::thread &t : threads)
    t.join();
  EXPECT_EQ(wrong.load(), 0);
}

} // namespace
