// Reads by position from one descriptor shared by many readers.

#include "fdio.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

unsigned char byte_at(int64_t offset) {
  return static_cast<unsigned char>((offset * 131) ^ (offset >> 8));
}

TEST(FdioThreads, ReadsByPositionNeverMoveTheSharedOffset) {
  char name[] = "/tmp/fdio_testXXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  constexpr int64_t size = 1 << 20;
  std::vector<unsigned char> bytes(size);
  for (int64_t i = 0; i < size; ++i)
    bytes[static_cast<size_t>(i)] = byte_at(i);
  ASSERT_EQ(fdio::write(fd, bytes.data(), static_cast<unsigned int>(size)), size);
  ASSERT_EQ(lseek(fd, 777, SEEK_SET), 777);
  // Duplicates share the file offset, as two documents of one file object do.
  int dup_a = dup(fd), dup_b = dup(fd);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      int own = t % 2 ? dup_a : dup_b;
      unsigned int seed = static_cast<unsigned int>(t + 1);
      std::vector<unsigned char> out(4096);
      for (int i = 0; i < 2000; ++i) {
        int64_t at = rand_r(&seed) % (size - 4096);
        if (fdio::read_at(own, out.data(), 4096, at) != 4096) {
          ++wrong;
          continue;
        }
        for (int64_t k = 0; k < 4096; k += 97)
          if (out[static_cast<size_t>(k)] != byte_at(at + k))
            ++wrong;
      }
    });
  for (std::thread &t : threads)
    t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 777);
  close(dup_a);
  close(dup_b);
  close(fd);
}

// A file of six bytes at name (a mkstemp pattern), dated in the past so
// that any later change of its times is seen; its descriptor.
int dated_file(char *name) {
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(fdio::write(fd, "abcdef", 6), 6);
  struct timespec past[2] = {{1000, 5}, {1000, 5}};
  EXPECT_EQ(futimens(fd, past), 0);
  return fd;
}

TEST(Fdio, FileStateTellsAChangeOfSizeOrTime) {
  char name[] = "/tmp/fdio_testXXXXXX";
  int fd = dated_file(name);
  fdio::FileState opened, now;
  ASSERT_EQ(fdio::file_state(fd, opened), 1);
  ASSERT_EQ(fdio::file_state(fd, now), 1);
  EXPECT_TRUE(now == opened);
  // The same bytes written again: only the times tell.
  ASSERT_EQ(pwrite(fd, "abcdef", 6, 0), 6);
  ASSERT_EQ(fdio::file_state(fd, now), 1);
  EXPECT_EQ(now.size, opened.size);
  EXPECT_TRUE(now != opened);
  unlink(name);
  close(fd);
  // A pipe has no such state.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_EQ(fdio::file_state(pipe_fds[0], now), 0);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_EQ(fdio::file_state(-1, now), -1);
}

// A rename or a link made and removed moves only the inode's change time:
// the bytes read are the same. A change of the mode or the owner is noticed.
TEST(Fdio, FileStateTellsAChangeOfModeOrOwnerButNotOfName) {
  char name[] = "/tmp/fdio_testXXXXXX";
  int fd = dated_file(name);
  fdio::FileState opened, now;
  ASSERT_EQ(fdio::file_state(fd, opened), 1);
  std::string moved = std::string(name) + ".moved", linked = std::string(name) + ".link";
  struct Case {
    const char *what;
    std::function<int()> act;
    bool changed;
  };
  std::vector<Case> cases = {
      {"rename", [&] { return rename(name, moved.c_str()); }, false},
      {"rename back", [&] { return rename(moved.c_str(), name); }, false},
      {"link made", [&] { return link(name, linked.c_str()); }, false},
      {"link removed", [&] { return unlink(linked.c_str()); }, false},
      {"chmod", [&] { return fchmod(fd, 0644); }, true},
      {"chmod back", [&] { return fchmod(fd, 0600); }, false},
      {"owner", [&] { return fchown(fd, geteuid() + 1, static_cast<gid_t>(-1)); }, true},
      {"owner back", [&] { return fchown(fd, geteuid(), static_cast<gid_t>(-1)); }, false},
      {"group", [&] { return fchown(fd, static_cast<uid_t>(-1), getegid() + 1); }, true},
  };
  // Each change of time is at least one tick of the file system's clock.
  auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  for (const Case &c : cases) {
    tick();
    int done = c.act();
    if (done != 0 && errno == EPERM && std::string(c.what).find("owner") != std::string::npos)
      continue; // not root: the owner cannot be given away
    ASSERT_EQ(done, 0) << c.what;
    ASSERT_EQ(fdio::file_state(fd, now), 1) << c.what;
    EXPECT_EQ(now != opened, c.changed) << c.what;
  }
  unlink(name);
  close(fd);
}

} // namespace
