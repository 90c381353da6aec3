// Descriptor I/O of the C runtime, in the few calls the descriptor source
// and pipeline make. Each returns -1 with errno set on failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fdio {

// The most one read or write call moves: the largest signed 32-bit value.
constexpr size_t max_count = 2147483647;

// Reads at offset without moving the descriptor's file offset, which a
// duplicate of the descriptor shares with every other holder of the file.
inline long long read_at(int fd, void *buffer, unsigned int count, int64_t offset) {
  return static_cast<long long>(::pread(fd, buffer, count, static_cast<off_t>(offset)));
}

inline long long write(int fd, const void *buffer, unsigned int count) {
  return static_cast<long long>(::write(fd, buffer, count));
}

inline int64_t file_length(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

// What tells one state of a file from another: which file it is, its size,
// when its bytes last changed, to the nanosecond, and its mode, owner and
// group. The inode's change time is left out: a rename of the file, or a
// link made or removed, moves it and leaves the bytes as they were.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  struct timespec modified {};
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;

  bool operator==(const FileState &o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           mode == o.mode && owner == o.owner && group == o.group;
  }
  bool operator!=(const FileState &o) const { return !(*this == o); }
};

// The state of the regular file open on fd: 1 when it was read, 0 when fd is
// no regular file (a pipe or a device has no such state), -1 with errno set
// when it cannot be asked.
inline int file_state(int fd, FileState &out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return -1;
  if (!S_ISREG(st.st_mode))
    return 0;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.size = static_cast<int64_t>(st.st_size);
  out.modified = st.st_mtim;
  out.mode = st.st_mode;
  out.owner = st.st_uid;
  out.group = st.st_gid;
  return 1;
}

// Whether two descriptors are open on the same file (device and inode);
// false when either is -1 or cannot be asked.
inline bool same_file(int fd_a, int fd_b) {
  struct stat a {
  }, b{};
  if (fd_a < 0 || fd_b < 0 || ::fstat(fd_a, &a) != 0 || ::fstat(fd_b, &b) != 0)
    return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace fdio
