#include "file_gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace zorvangel {

namespace {

std::atomic<FileGate *> run_gate{nullptr};

// Links followed at most, as the system does.
const int kMostLinks = 40;

// '.', '..' and repeated '/' removed from an absolute path.
std::string Lexical(const std::string &path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string &part : parts) {
    result += "/" + part;
  }
  return result.empty() ? "/" : result;
}

std::string CurrentFolder() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      return "/";
    }
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The target of the link at path, or empty when path is no link.
std::string LinkTarget(const std::string &path) {
  struct stat link;
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
    return "";
  }
  std::vector<char> buffer(link.st_size > 0 ? link.st_size + 1 : PATH_MAX);
  const ssize_t size = readlink(path.c_str(), buffer.data(), buffer.size());
  if (size <= 0 || static_cast<size_t>(size) >= buffer.size()) {
    return "";
  }
  return std::string(buffer.data(), size);
}

// The last name of a path, trailing '/' aside.
std::string LastName(const std::string &path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') {
    --end;
  }
  const size_t slash = path.find_last_of('/', end - 1);
  return slash == std::string::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);
}

std::string Folder(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Resolve(const std::string &path, int depth) {
  if (path.empty()) {
    return path;
  }
  std::string current = path;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    char *real = realpath(current.c_str(), nullptr);
    if (real != nullptr) {
      std::string result = real;
      free(real);
      return result;
    }
    const std::string target = LinkTarget(current);
    if (target.empty()) {
      break;
    }
    current = target[0] == '/' ? target : Folder(current) + "/" + target;
  }
  // Not there yet: its folder resolved, its name kept.
  std::string trimmed = current;
  while (trimmed.size() > 1 && trimmed.back() == '/') {
    trimmed.pop_back();
  }
  const size_t slash = trimmed.find_last_of('/');
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  std::string folder;
  if (slash == std::string::npos) {
    folder = CurrentFolder();
  } else if (slash == 0) {
    folder = "/";
  } else if (depth < kMostLinks) {
    folder = Resolve(trimmed.substr(0, slash), depth + 1);
  } else {
    folder = trimmed.substr(0, slash);
  }
  if (folder.empty() || folder[0] != '/') {
    folder = CurrentFolder() + "/" + folder;
  }
  return Lexical(folder + "/" + name);
}

// What a refusal prints for an output that is a file the run reads.
void ReportRead(const std::string &output, const std::string &writer, const std::string &read) {
  fprintf(stderr, "Error, the output file %s (%s) is %s; the run would overwrite its own input\n",
          output.c_str(), writer.c_str(), read.c_str());
}

} // namespace

std::string ResolvedPath(const std::string &path) {
  return Resolve(path, 0);
}

namespace {

// The identity of a file that exists, without its path.
FileIdentity Found(const struct stat &found) {
  FileIdentity id;
  id.exists = true;
  id.plain = S_ISREG(found.st_mode);
  id.fifo = S_ISFIFO(found.st_mode);
  id.device = found.st_dev;
  id.inode = found.st_ino;
  return id;
}

} // namespace

FileIdentity IdentifyFile(const std::string &path) {
  struct stat found;
  FileIdentity id = stat(path.c_str(), &found) == 0 ? Found(found) : FileIdentity();
  id.path = ResolvedPath(path);
  return id;
}

FileGate::FileGate() = default;

FileGate::~FileGate() {
  Discard();
}

void FileGate::Index(std::vector<Entry> *list, std::map<std::pair<dev_t, ino_t>, size_t> *by_inode,
                     std::unordered_map<std::string, size_t> *by_path, Entry entry) {
  const size_t index = list->size();
  // Without a file number (some file systems give none) files cannot be
  // told apart by it.
  if (entry.id.exists && entry.id.inode != 0) {
    by_inode->emplace(std::make_pair(entry.id.device, entry.id.inode), index);
  }
  if (!entry.id.path.empty()) {
    by_path->emplace(entry.id.path, index);
  }
  list->push_back(std::move(entry));
}

int FileGate::Find(const std::vector<Entry> &list,
                   const std::map<std::pair<dev_t, ino_t>, size_t> &by_inode,
                   const std::unordered_map<std::string, size_t> &by_path, const FileIdentity &id) {
  (void)list;
  if (id.exists && id.inode != 0) {
    auto found = by_inode.find(std::make_pair(id.device, id.inode));
    if (found != by_inode.end()) {
      return static_cast<int>(found->second);
    }
  }
  if (!id.path.empty()) {
    auto found = by_path.find(id.path);
    if (found != by_path.end()) {
      return static_cast<int>(found->second);
    }
  }
  return -1;
}

bool FileGate::NoteReadIdentity(const FileIdentity &id, const std::string &name,
                                const std::string &role) {
  if (id.exists && !id.plain && !id.fifo) {
    return true; // A device: no write can destroy it.
  }
  std::lock_guard<std::mutex> hold(lock_);
  // A name not there may still be an output, written under a staged name.
  const int written = Find(writes_, write_inodes_, write_paths_, id);
  if (written >= 0) {
    const Entry &output = writes_[written];
    ReportRead(output.name, output.role, role);
    failed_ = refused_ = true;
    return false;
  }
  if (id.exists && Find(reads_, read_inodes_, read_paths_, id) < 0) {
    Index(&reads_, &read_inodes_, &read_paths_, Entry{name, role, id});
  }
  return true;
}

bool FileGate::NoteRead(const std::string &path, const std::string &role) {
  if (path.empty()) {
    return true;
  }
  struct stat found;
  const bool exists = stat(path.c_str(), &found) == 0;
  // A file that exists is told by its inode; its path is resolved only
  // when it could be an output known by its path alone (one not there
  // when it was asked for: a link to it, or a name ending as it does).
  // Long lists are noted here, a name at a time.
  bool resolve = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!writes_.empty()) {
      struct stat link;
      resolve = !exists || (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) ||
                write_names_.count(LastName(path)) != 0;
    }
  }
  if (!exists && !resolve) {
    return true;
  }
  FileIdentity id = exists ? Found(found) : FileIdentity();
  if (resolve) {
    id.path = ResolvedPath(path);
  }
  return NoteReadIdentity(id, path, role);
}

bool FileGate::NoteReadDescriptor(int fd, const std::string &role) {
  struct stat found;
  return fstat(fd, &found) != 0 || NoteReadIdentity(Found(found), role, role);
}

std::string FileGate::StageFor(const FileIdentity &id, bool append) {
  if ((id.exists && !id.plain) || id.path.empty()) {
    return ""; // A device or a FIFO is written as it is.
  }
  // A file the user may not write is opened as it is, and refused as it
  // would be without staging.
  if (id.exists && access(id.path.c_str(), W_OK) != 0) {
    return "";
  }
  const std::string folder = Folder(id.path);
  if (access(folder.c_str(), W_OK) != 0) {
    return "";
  }
  const size_t slash = id.path.find_last_of('/');
  std::string pattern = folder + "/." + id.path.substr(slash + 1) + ".staged-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    return "";
  }
  // The final file keeps the mode it has, or gets the one a new file gets;
  // given when the file moves into place, so that the writer can open it
  // whatever the mode.
  struct stat existing;
  const bool exists = stat(id.path.c_str(), &existing) == 0;
  const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~umask_);
  bool ok = true;
  if (append && exists) {
    // The staged file starts with the bytes it is to be appended to.
    const int from = ::open(id.path.c_str(), O_RDONLY);
    ok = from >= 0;
    char chunk[65536];
    ssize_t got = 0;
    while (ok && (got = read(from, chunk, sizeof(chunk))) > 0) {
      ok = write(fd, chunk, got) == got;
    }
    ok = ok && got == 0;
    if (from >= 0) {
      close(from);
    }
  }
  if (close(fd) != 0 || !ok) {
    unlink(name.data());
    return "";
  }
  staged_.push_back(Staged{name.data(), id.path, mode});
  return name.data();
}

bool FileGate::MayWrite(const std::string &path, const std::string &writer, std::string *name,
                        bool append) {
  if (name != nullptr) {
    *name = path;
  }
  const FileIdentity id = IdentifyFile(path);
  std::lock_guard<std::mutex> hold(lock_);
  if (refused_) {
    return false; // A refused run writes nothing more; it has said why.
  }
  const int read = Find(reads_, read_inodes_, read_paths_, id);
  if (read >= 0 && (id.plain || id.fifo)) {
    ReportRead(path, writer, reads_[read].role);
    failed_ = refused_ = true;
    return false;
  }
  if (id.exists && !id.plain) {
    return true; // A device such as /dev/null takes any number of writers.
  }
  const int written = Find(writes_, write_inodes_, write_paths_, id);
  if (written >= 0) {
    const Entry &earlier = writes_[written];
    if (earlier.role != writer) {
      if (earlier.name == path) {
        fprintf(stderr, "Error, %s (%s) is already written by another output of this run (%s)\n",
                path.c_str(), writer.c_str(), earlier.role.c_str());
      } else {
        fprintf(stderr,
                "Error, the outputs %s (%s) and %s (%s) are one file; the run would write both "
                "into it\n",
                earlier.name.c_str(), earlier.role.c_str(), path.c_str(), writer.c_str());
      }
      failed_ = refused_ = true;
      return false;
    }
    Stage(static_cast<size_t>(written), id, append, name);
    return true;
  }
  const size_t index = writes_.size();
  write_names_.insert(LastName(id.path));
  Index(&writes_, &write_inodes_, &write_paths_, Entry{path, writer, id});
  Stage(index, id, append, name);
  return true;
}

void FileGate::Stage(size_t index, const FileIdentity &id, bool append, std::string *name) {
  // Only a write that opens is staged: a declaration makes no file.
  if (!staging_ || name == nullptr) {
    return;
  }
  auto staged = staged_names_.find(index);
  if (staged == staged_names_.end()) {
    const std::string temporary = StageFor(id, append);
    if (temporary.empty()) {
      return;
    }
    staged = staged_names_.emplace(index, temporary).first;
  }
  *name = staged->second;
}

bool FileGate::is_open() const {
  std::lock_guard<std::mutex> hold(lock_);
  return open_;
}

void FileGate::Defer(const std::string &key, std::function<void()> write) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto &deferred : deferred_) {
    if (deferred.first == key) {
      deferred.second = std::move(write);
      return;
    }
  }
  deferred_.emplace_back(key, std::move(write));
}

bool FileGate::Open() {
  std::vector<std::pair<std::string, std::function<void()>>> deferred;
  {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    deferred.swap(deferred_);
  }
  // Run without the lock: each asks MayWrite itself.
  for (auto &write : deferred) {
    write.second();
  }
  return !failed();
}

void FileGate::SetStaging(bool staging) {
  std::lock_guard<std::mutex> hold(lock_);
  staging_ = staging;
  if (staging) {
    // Read once, while the run is still on one thread: umask has no form
    // that only reads it.
    umask_ = umask(022);
    umask(umask_);
  }
}

bool FileGate::Commit() {
  std::lock_guard<std::mutex> hold(lock_);
  bool ok = true;
  for (const Staged &staged : staged_) {
    struct stat found;
    if (lstat(staged.temporary.c_str(), &found) != 0) {
      continue; // Removed by its writer (a file left unfinished).
    }
    if (chmod(staged.temporary.c_str(), staged.mode) != 0 ||
        rename(staged.temporary.c_str(), staged.final_path.c_str()) != 0) {
      fprintf(stderr, "Error, could not move %s into place as %s: %s\n", staged.temporary.c_str(),
              staged.final_path.c_str(), strerror(errno));
      unlink(staged.temporary.c_str());
      ok = false;
    }
  }
  staged_.clear();
  staged_names_.clear();
  return ok;
}

void FileGate::Discard() {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Staged &staged : staged_) {
    unlink(staged.temporary.c_str());
  }
  staged_.clear();
  staged_names_.clear();
}

bool FileGate::refused() const {
  std::lock_guard<std::mutex> hold(lock_);
  return refused_;
}

bool FileGate::failed() const {
  std::lock_guard<std::mutex> hold(lock_);
  return failed_;
}

void FileGate::Fail() {
  std::lock_guard<std::mutex> hold(lock_);
  failed_ = true;
}

void GateFail() {
  FileGate *gate = RunFileGate();
  if (gate != nullptr) {
    gate->Fail();
  }
}

bool CanCreate(const std::string &path) {
  if (path.empty()) {
    return false;
  }
  const FileIdentity id = IdentifyFile(path);
  if (id.exists) {
    return access(path.c_str(), W_OK) == 0;
  }
  struct stat folder;
  const std::string name = Folder(id.path);
  return stat(name.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
         access(name.c_str(), W_OK | X_OK) == 0;
}

FileGate *RunFileGate() {
  return run_gate.load();
}

void SetRunFileGate(FileGate *gate) {
  run_gate.store(gate);
}

bool GateMayWrite(const std::string &path, const std::string &writer, std::string *name,
                  bool append) {
  FileGate *gate = RunFileGate();
  if (gate == nullptr) {
    if (name != nullptr) {
      *name = path;
    }
    return true;
  }
  return gate->MayWrite(path, writer, name, append);
}

FILE *GateOpen(const std::string &path, const char *mode, const std::string &writer) {
  std::string name;
  const bool append = mode[0] == 'a';
  if (!GateMayWrite(path, writer, &name, append)) {
    errno = EACCES;
    return nullptr;
  }
  return fopen(name.c_str(), mode);
}

bool GateNoteRead(const std::string &path, const std::string &role) {
  FileGate *gate = RunFileGate();
  return gate == nullptr || gate->NoteRead(path, role);
}

} // namespace zorvangel
