// The byte sources qpdf reads documents from and the sinks it writes them
// to: memory maps, file descriptors and Python streams.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <nanobind/nanobind.h>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>

#include "call_buffer.h"
#include "errors.h"
#include "fdio.h"

namespace nb = nanobind;

// The text of the error of a read after Pdf._close of the input named.
std::string closed_input_text(const std::string &name);
// The text of the error of a read of the input named, a file that changed
// since the document was read from it.
std::string changed_input_text(const std::string &name);

// Calls the stream's close method, if it has one. Never throws.
void close_owned_stream(nb::handle stream) noexcept;

// Raises the Python error that a failed call left set, in the form that can
// cross qpdf (as rethrow_for_qpdf).
[[noreturn]] void raise_call_error_for_qpdf();

// One method of a Python stream, looked up once when the source or sink is
// made: qpdf calls these hundreds of thousands of times per document, and a
// lookup by name per call costs as much as the call. A stream that lacks the
// method at that time is asked for it by name at each call, so a missing
// method is reported when it is called, as it always was. Used with the
// interpreter lock held.
class StreamMethod {
 public:
  StreamMethod() = default;
  StreamMethod(const StreamMethod &) = delete;
  StreamMethod &operator=(const StreamMethod &) = delete;

  void bind(nb::handle stream, const char *name);
  // Calls the method with args[1] to args[nargs] (borrowed); args[0] is
  // scratch room for the call machinery. A new reference, or null with the
  // Python error set.
  PyObject *call(PyObject **args, size_t nargs) const;
  // Drops the references without the interpreter (it is gone).
  void abandon() noexcept;
  void reset() noexcept;
  // The method bound at bind time, or an invalid handle.
  nb::handle bound() const { return bound_; }

 private:
  nb::handle stream_; // the owner keeps the stream alive
  nb::object name_;
  nb::object bound_;
};

// What the module's sources share: the failures that mean the input is lost
// (not damage of the file, which qpdf recovers from and reports), and what a
// save asks to refuse writing into the file it reads.
class ModuleInputSource : public InputSource {
 public:
  // Whether `out`, the stream a save writes to (with its descriptor, or -1),
  // is the open file this source reads: the same stream, or the same device
  // and inode. With the interpreter lock held.
  virtual bool same_file_as(nb::handle out, int out_fd) = 0;

  // Lets go of the file or stream read from, so it may be removed or
  // replaced, and fails every later read as a lost input: what was not read
  // before is gone. qpdf's own closeInputSource would put a source in this
  // one's place whose failures qpdf takes for damage, and a save would write
  // the shell of null objects left by them. With the interpreter lock held.
  void close_input();
  bool input_closed() const { return closed_; }

  // Fails as a lost input when the file read from (for a source backed by
  // one) is no longer as it was at the open: a save checks this before it
  // reports success, since what it wrote may mix the two files.
  void check_unchanged() {
    if (!closed_)
      check_file_state();
  }

  // qpdf may keep a loss from its caller (a handler that takes any
  // exception): an operation watches the source while it runs and raises
  // such a loss afterwards. The last loss is kept only while a watch runs:
  // the traceback of a Python error raised to the caller comes to hold the
  // caller's frames, and with them the document that holds this source.
  class Watch {
   public:
    explicit Watch(std::shared_ptr<ModuleInputSource> source) : source_(std::move(source)) {
      if (source_) {
        ++source_->watches_;
        before_ = source_->losses_;
      }
    }
    ~Watch() {
      if (source_ && --source_->watches_ == 0)
        source_->last_loss_.reset();
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    // Raises a loss since the watch began, which qpdf kept from its caller.
    void raise_kept() const {
      if (source_ && source_->losses_ != before_)
        source_->raise_last_loss();
    }

   private:
    std::shared_ptr<ModuleInputSource> source_;
    unsigned before_ = 0;
  };

 protected:
  [[noreturn]] void lose(InputLost lost);
  // Drops the last loss without the interpreter (it is gone).
  void abandon_loss() noexcept;
  // Takes the pending Python error.
  [[noreturn]] void lose_python_error();
  // A read at offset that gave nothing, short of bytes the source held.
  [[noreturn]] void lose_shortened(qpdf_offset_t offset);
  // Bytes the source has delivered lie before this offset; reading them
  // again must give them again.
  void note_delivered(qpdf_offset_t end) {
    if (end > known_end_)
      known_end_ = end;
  }
  qpdf_offset_t known_end() const { return known_end_; }
  // Fails a use of the source after close_input.
  void require_open() {
    if (closed_)
      lose_closed();
  }
  // Releases what close_input lets go of; the source's name stays.
  virtual void release_input() = 0;
  [[noreturn]] void lose_closed();

  // Keeps the state of the file open on fd (which the source owns and
  // keeps open until forget_file_state), if it is a regular file, and
  // fails each later check_file_state once the file is no longer in that
  // state: rewritten, replaced in place, cut short or grown.
  void keep_file_state(int fd);
  void check_file_state();
  void forget_file_state() noexcept { state_fd_ = -1; }
  [[noreturn]] void lose_truncated();

 private:
  [[noreturn]] void raise_last_loss() const;

  qpdf_offset_t known_end_ = 0;
  unsigned losses_ = 0;
  unsigned watches_ = 0;
  bool closed_ = false;
  std::shared_ptr<InputLost> last_loss_;
  int state_fd_ = -1;
  fdio::FileState opened_state_;
};

// A read-only memory map of the stream's file. The file's state is checked
// before each read, and the bytes are copied from the map under a guard
// against bus faults: a file cut short while the copy runs gives the same
// error as one cut short before it.
class MmapInputSource : public ModuleInputSource {
 public:
  MmapInputSource(nb::object stream, const std::string &description, bool close_stream);
  ~MmapInputSource() override;
  MmapInputSource(const MmapInputSource &) = delete;
  MmapInputSource &operator=(const MmapInputSource &) = delete;
  // The stream outlives this source after all (another source reads it).
  void keep_stream_open() { close_stream_ = false; }

  qpdf_offset_t findAndSkipNextEOL() override;
  const std::string &getName() const override;
  qpdf_offset_t tell() override;
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override;
  size_t read(char *buffer, size_t length) override;
  void unreadCh(char ch) override;
  bool same_file_as(nb::handle out, int out_fd) override;

 private:
  void release_input() override;
  void release() noexcept;
  // Copies count mapped bytes from offset; a file cut short under the copy
  // loses the input.
  void copy_mapped(char *to, qpdf_offset_t offset, size_t count);

  std::string description_;
  nb::object stream_;
  bool close_stream_;
  nb::object mmap_;
  Py_buffer view_{};
  bool view_held_ = false;
  int size_fd_ = -1; // a duplicate of the file's descriptor, for state checks
  size_t mapped_size_ = 0;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<BufferInputSource> inner_;
};

// Reads through the Python stream's own methods.
class PythonStreamInputSource : public ModuleInputSource {
 public:
  PythonStreamInputSource(nb::object stream, std::string description, bool close_stream);
  ~PythonStreamInputSource() override;
  PythonStreamInputSource(const PythonStreamInputSource &) = delete;
  PythonStreamInputSource &operator=(const PythonStreamInputSource &) = delete;

  qpdf_offset_t findAndSkipNextEOL() override;
  const std::string &getName() const override;
  qpdf_offset_t tell() override;
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override;
  size_t read(char *buffer, size_t length) override;
  void unreadCh(char ch) override;
  bool same_file_as(nb::handle out, int out_fd) override;

 private:
  void release_input() override;
  // tell() without taking the interpreter lock, which the caller holds.
  qpdf_offset_t tell_held();
  void seek_held(qpdf_offset_t offset, int whence);
  // After a failed seek to a negative offset, with its error pending:
  // whether it asked for a place before the start (the stream still tells
  // where it is), rather than found the stream broken.
  bool before_start(qpdf_offset_t offset, int whence);
  // One readinto call into buffer; the count it reports.
  size_t readinto_held(char *buffer, size_t length);
  // Ends a call of the stream that closed its own document: nothing the
  // close let go of may be used after it.
  void end_if_closed() {
    if (input_closed())
      lose_closed();
  }
  void release_now() noexcept;
  // check_file_state at most once per millisecond. Each read of a stream
  // is a few Python calls, and one more system call per read would cost a
  // few per cent of an open; a file's times move by the file system's clock
  // tick, which is coarser, and a save checks the file in any case.
  void check_file_state_now_and_then();

  // Marks a public operation under way, with the interpreter lock held: a
  // close made by the stream's own method while one runs (the method calls
  // Pdf._close) lets go of the stream and its methods only when the
  // outermost one ends, since the call being made still uses them.
  class Operation {
   public:
    explicit Operation(PythonStreamInputSource &source) : source_(source) { ++source_.depth_; }
    ~Operation() {
      if (--source_.depth_ == 0 && source_.release_pending_)
        source_.release_now();
    }
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

   private:
    PythonStreamInputSource &source_;
  };

  nb::object stream_;
  std::string description_;
  bool close_stream_;
  StreamMethod tell_;
  StreamMethod seek_;
  StreamMethod readinto_;
  CallBuffer buffer_{true};
  int file_fd_ = -1; // a duplicate of the stream's file number, if it has one
  int depth_ = 0;
  bool release_pending_ = false;
  std::chrono::steady_clock::time_point next_check_{};
};

// Reads an operating-system file descriptor directly (a duplicate of the
// stream's, which it closes), through a buffer of its own; the stream is
// kept only to be closed at the end. Reads are by position and never move
// the file offset, which the duplicate shares with the stream and with any
// other document opened from it.
class FdInputSource : public ModuleInputSource {
 public:
  static constexpr size_t buffer_size = 16384;

  FdInputSource(nb::object stream, int fd, std::string description);
  ~FdInputSource() override;
  FdInputSource(const FdInputSource &) = delete;
  FdInputSource &operator=(const FdInputSource &) = delete;

  qpdf_offset_t findAndSkipNextEOL() override;
  const std::string &getName() const override;
  qpdf_offset_t tell() override;
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override;
  size_t read(char *buffer, size_t length) override;
  void unreadCh(char ch) override;
  bool same_file_as(nb::handle out, int out_fd) override;

 private:
  void release_input() override;
  size_t read_at(char *buffer, size_t length, qpdf_offset_t offset);
  [[noreturn]] void lose_system_error();
  qpdf_offset_t file_length();
  bool in_buffer(qpdf_offset_t pos) const {
    return pos >= buffer_start_ && pos < buffer_start_ + static_cast<qpdf_offset_t>(buffered_);
  }

  nb::object stream_;
  int fd_;
  std::string description_;
  std::vector<char> buffer_;
  qpdf_offset_t buffer_start_ = 0;
  size_t buffered_ = 0;
  qpdf_offset_t position_ = 0;
};

// The module's sinks. qpdf's writer also calls finish() from a destructor,
// when it pops a pipeline of its own off the sink, and an exception there
// would end the process: a failure of finish is kept instead, and raised by
// the sink's next write or by raise_kept_error once qpdf's call returns.
class OutputSink : public Pipeline {
 public:
  explicit OutputSink(const char *identifier) : Pipeline(identifier, nullptr) {}
  void finish() final;
  // Throws the kept failure of finish, if any.
  void raise_kept_error();

 protected:
  virtual void finish_sink() = 0;
  // Drops a kept failure (a Python error needs the interpreter lock).
  void drop_kept_error() noexcept { kept_ = nullptr; }

 private:
  std::exception_ptr kept_;
};

// Hands each write to the Python stream's write method.
class Pl_PythonOutput : public OutputSink {
 public:
  Pl_PythonOutput(const char *identifier, nb::object stream);
  ~Pl_PythonOutput() override;
  void write(const unsigned char *data, size_t len) override;

 private:
  void finish_sink() override;

  nb::object stream_;
  StreamMethod write_;
  StreamMethod flush_;
  CallBuffer buffer_{false};
};

// Collects writes into blocks and writes them to a file descriptor.
class Pl_FdOutput : public OutputSink {
 public:
  static constexpr size_t block_size = 65536;

  Pl_FdOutput(const char *identifier, int fd);
  void write(const unsigned char *data, size_t len) override;

 private:
  void finish_sink() override;
  void write_all(const unsigned char *data, size_t len);

  int fd_;
  std::vector<unsigned char> buffer_;
};
