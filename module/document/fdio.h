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

inline long long read(int fd, void *buffer, unsigned int count) {
  return static_cast<long long>(::read(fd, buffer, count));
}

inline long long write(int fd, const void *buffer, unsigned int count) {
  return static_cast<long long>(::write(fd, buffer, count));
}

inline int64_t seek(int fd, int64_t offset, int whence) {
  return static_cast<int64_t>(::lseek(fd, static_cast<off_t>(offset), whence));
}

inline int64_t file_length(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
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
