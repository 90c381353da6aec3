// The run's files through one gate: every file a run writes is asked for
// here before it is opened, against every file the run reads and every
// file it has written, so that no file but the outputs asked for is ever
// changed. The program installs one gate for its run; without one (an API
// caller that set none) every write goes ahead as asked.
#ifndef ZORVANGEL_CCUTIL_FILE_GATE_H_
#define ZORVANGEL_CCUTIL_FILE_GATE_H_

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zorvangel {

// What a file is, found with stat alone (never an open: a FIFO read once
// must stay unread): its device and inode when it exists, and its path
// made absolute with the folder resolved, ".", ".." and "//" removed and
// links followed, also a link whose target does not exist yet.
struct FileIdentity {
  bool exists = false;
  // A regular file, or a name that is not there yet: files a write can
  // destroy. Devices, FIFOs and folders are not.
  bool plain = true;
  bool fifo = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
};

FileIdentity IdentifyFile(const std::string &path);

// The resolved path of IdentifyFile; empty for an empty path.
std::string ResolvedPath(const std::string &path);

class FileGate {
 public:
  FileGate();
  FileGate(const FileGate &) = delete;
  FileGate &operator=(const FileGate &) = delete;
  ~FileGate();

  // A file the run reads, named by role in a refusal ("the input file
  // a.png"). A path that names no file, or names a device, is left out.
  // False, after the message, when the file is one the run writes.
  bool NoteRead(const std::string &path, const std::string &role);
  // The file open on descriptor fd (standard input), likewise.
  bool NoteReadDescriptor(int fd, const std::string &role);

  // Asks whether writer may open path for writing now. A path that is a
  // file the run reads, or a file another writer of the run writes, is
  // refused with one message naming both roles, and the run is marked
  // refused. The same writer reopening its file is no second writer.
  // *name is the name to open: path, or with staging a temporary name
  // beside it that Commit moves into place. append: the staged file starts
  // as a copy of the file's bytes.
  bool MayWrite(const std::string &path, const std::string &writer, std::string *name = nullptr,
                bool append = false);

  // Until Open, the run's reads are not all known: writers that must write
  // then (while the engine starts) hand their write over instead, to be
  // run by Open, in order. A later write of the same key replaces an
  // earlier one.
  bool is_open() const;
  void Defer(const std::string &key, std::function<void()> write);
  // Lets writes through and runs the deferred ones. False when the run was
  // refused, by now or before.
  bool Open();

  // Outputs written under a temporary name beside each final file (used
  // when the run cannot know every file it reads before its outputs open).
  // Called while the run is on one thread.
  void SetStaging(bool staging);
  // Moves every staged file into place; false, after the message, when
  // one could not be moved.
  bool Commit();
  // Removes every staged file: the final files stay as they were.
  void Discard();

  // True once a write or a read was refused, or Fail was called: the run
  // has failed.
  bool failed() const;
  // A writer lost what it was asked to write: the run fails.
  void Fail();
  // True once a write or a read was refused.
  bool refused() const;

 private:
  struct Entry {
    std::string name;
    std::string role;
    FileIdentity id;
  };
  struct Staged {
    std::string temporary;
    std::string final_path;
    // The mode the final file gets.
    mode_t mode;
  };

  // The entry of list matching id (by device and inode, or by resolved
  // path), or -1; the caller holds lock_.
  static int Find(const std::vector<Entry> &list,
                  const std::map<std::pair<dev_t, ino_t>, size_t> &by_inode,
                  const std::unordered_map<std::string, size_t> &by_path, const FileIdentity &id);
  static void Index(std::vector<Entry> *list, std::map<std::pair<dev_t, ino_t>, size_t> *by_inode,
                    std::unordered_map<std::string, size_t> *by_path, Entry entry);
  bool NoteReadIdentity(const FileIdentity &id, const std::string &name, const std::string &role);
  // A temporary file beside final_path; empty when staging cannot work
  // there. The caller holds lock_.
  std::string StageFor(const FileIdentity &id, bool append);
  // Gives *name the staged file of written entry index (made at its first
  // write) when the run stages; the caller holds lock_.
  void Stage(size_t index, const FileIdentity &id, bool append, std::string *name);

  mutable std::mutex lock_;
  std::vector<Entry> reads_;
  std::map<std::pair<dev_t, ino_t>, size_t> read_inodes_;
  std::unordered_map<std::string, size_t> read_paths_;
  std::vector<Entry> writes_;
  std::map<std::pair<dev_t, ino_t>, size_t> write_inodes_;
  std::unordered_map<std::string, size_t> write_paths_;
  // The last name of every written entry's resolved path.
  std::unordered_set<std::string> write_names_;
  // The staged name of each written entry with one.
  std::unordered_map<size_t, std::string> staged_names_;
  std::vector<Staged> staged_;
  std::vector<std::pair<std::string, std::function<void()>>> deferred_;
  bool open_ = false;
  bool staging_ = false;
  bool failed_ = false;
  bool refused_ = false;
  mode_t umask_ = 022;
};

// The run's gate, or null (the default: no checks).
FileGate *RunFileGate();
void SetRunFileGate(FileGate *gate);

// The run's gate's MayWrite, or true (with *name = path) without a gate.
bool GateMayWrite(const std::string &path, const std::string &writer, std::string *name = nullptr,
                  bool append = false);
// Opens path with mode ("wb", "ab", "a+", …) through the gate: null after
// a refusal (errno is EACCES then) or a failed open.
FILE *GateOpen(const std::string &path, const char *mode, const std::string &writer);
// Fails the run through its gate, when there is one.
void GateFail();
// Whether path could be opened for writing, found without creating it:
// its folder exists and may be written, and so may the file when it
// exists. An approximation (a full disk shows only when written).
bool CanCreate(const std::string &path);
// The run's gate's NoteRead, or true without a gate.
bool GateNoteRead(const std::string &path, const std::string &role);

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_FILE_GATE_H_
