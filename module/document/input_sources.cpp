// The input sources qpdf reads documents through.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <unistd.h>

#include <qpdf/QPDFSystemError.hh>

#include "errors.h"
#include "fdio.h"
#include "io_streams.h"
#include "mapped_memory.h"

namespace {

bool is_eol(char c) {
  return c == '\r' || c == '\n';
}

// Runs body for a destructor: nothing escapes. Python errors go to the
// unraisable hook, runtime errors to standard error.
template <class F>
void run_quietly(const char *place, F &&body) noexcept {
  try {
    body();
  } catch (nb::python_error &e) {
    e.discard_as_unraisable(place);
  } catch (const std::runtime_error &e) {
    const char *text = e.what();
    // Messages that begin with the 13 characters of "StopIteration" are dropped without being
    // printed.
    if (std::strncmp(text, "StopIteration", 13) != 0)
      std::fprintf(stderr, "Exception in %s: %s\n", place, text);
  } catch (...) {
  }
}

} // namespace

// Looks the method up once so that later calls skip the attribute search. A missing attribute is
// no error yet: bound_ stays empty, and call() looks the name up again and reports the
// AttributeError when the method is needed.
void StreamMethod::bind(nb::handle stream, const char *name) {
  stream_ = stream;
  name_ = nb::steal(PyUnicode_InternFromString(name));
  if (!name_.is_valid())
    throw nb::python_error();
  PyObject *bound = PyObject_GetAttr(stream.ptr(), name_.ptr());
  if (bound)
    bound_ = nb::steal(bound);
  else if (PyErr_ExceptionMatches(PyExc_AttributeError))
    PyErr_Clear();
  else
    throw nb::python_error();
}

// The caller supplies nargs + 1 slots with slot 0 free: a seek passes {null, offset, whence} and
// nargs 2. A bound method gets the array from slot 1, and the offset flag lets Python borrow slot
// 0 to put self in front without copying. Otherwise slot 0 holds the stream and is counted as an
// argument. Returns a new reference, or null with a Python error set.
PyObject *StreamMethod::call(PyObject **args, size_t nargs) const {
  if (bound_.is_valid())
    return PyObject_Vectorcall(bound_.ptr(), args + 1, nargs | PY_VECTORCALL_ARGUMENTS_OFFSET,
                               nullptr);
  args[0] = stream_.ptr();
  return PyObject_VectorcallMethod(name_.ptr(), args, nargs + 1, nullptr);
}

// Gives the references up without decrementing them, for the time after the interpreter has shut
// down, when reset() could not run.
void StreamMethod::abandon() noexcept {
  bound_.release();
  name_.release();
}

void StreamMethod::reset() noexcept {
  bound_.reset();
  name_.reset();
}

// Needs a pending Python error. Throwing and catching it at once gives rethrow_for_qpdf() both the
// exception object and a handler to run in.
[[noreturn]] void raise_call_error_for_qpdf() {
  try {
    throw nb::python_error();
  } catch (nb::python_error &e) {
    rethrow_for_qpdf(e);
  }
}

// ------------------------------------------------------------ lost input

namespace {

std::string lost_input_text(const std::string &name, const std::string &why) {
  std::string text = "the input can no longer be read: " + why;
  return name.empty() ? text : name + ": " + text;
}

} // namespace

std::string closed_input_text(const std::string &name) {
  return lost_input_text(name,
                         "it was closed (Pdf._close, or a job's write with --replace-input), "
                         "and this needs parts of the document that were not read before the "
                         "close");
}

std::string changed_input_text(const std::string &name) {
  return lost_input_text(name,
                         "the file was changed while the document was open (rewritten in place?)");
}

// The losses reported in this file all pass through here, so the count and the kept copy agree
// with what was thrown. The copy is made only while something watches, and it lets
// raise_last_loss() repeat the error later.
void ModuleInputSource::lose(InputLost lost) {
  ++losses_;
  if (watches_ > 0)
    last_loss_ = std::make_shared<InputLost>(lost);
  throw lost;
}

// Needs a pending Python error, which it takes over and carries inside the InputLost.
void ModuleInputSource::lose_python_error() {
  lose(InputLost(std::make_exception_ptr(nb::python_error())));
}

void ModuleInputSource::lose_shortened(qpdf_offset_t offset) {
  lose(InputLost(lost_input_text(
      getName(), "it gives no bytes at offset " + std::to_string(offset) + ", and it held " +
                     std::to_string(known_end_) +
                     " bytes or more when the document was read (emptied or cut short since?)")));
}

// Moves the kept loss into a heap object that is deliberately never deleted, so the reference
// count cannot reach zero and no Python object is released.
void ModuleInputSource::abandon_loss() noexcept {
  // A Python error it holds cannot be dropped without the interpreter.
  if (last_loss_)
    new std::shared_ptr<InputLost>(std::move(last_loss_));
}

void ModuleInputSource::close_input() {
  if (closed_)
    return;
  // Set before the release, because closing a Python stream can run code that calls back here;
  // that inner call then returns at once.
  closed_ = true;
  release_input();
}

void ModuleInputSource::lose_closed() {
  lose(InputLost(closed_input_text(getName())));
}

void ModuleInputSource::lose_truncated() {
  lose(InputLost(lost_input_text(getName(), "the file was truncated while the document was open")));
}

// Records the state that later checks compare with. The descriptor is borrowed: it must stay open
// until forget_file_state(). For a pipe or device state_fd_ becomes -1, which turns the checks
// off.
void ModuleInputSource::keep_file_state(int fd) {
  int kept = fdio::file_state(fd, opened_state_);
  if (kept < 0)
    lose(InputLost(std::make_exception_ptr(QPDFSystemError(getName(), errno))));
  state_fd_ = kept > 0 ? fd : -1;
}

void ModuleInputSource::check_file_state() {
  if (state_fd_ < 0)
    return;
  fdio::FileState now;
  if (fdio::file_state(state_fd_, now) < 0)
    lose(InputLost(std::make_exception_ptr(QPDFSystemError(getName(), errno))));
  if (now == opened_state_)
    return;
  // A smaller size is reported as truncation, any other difference as a change. With 1000 bytes at
  // opening, 400 now is truncated, while 1200, or 1000 with a newer modification time, is changed.
  if (now.size < opened_state_.size)
    lose_truncated();
  lose(InputLost(changed_input_text(getName())));
}

// Throws a copy, so the kept loss can be raised again.
void ModuleInputSource::raise_last_loss() const {
  if (!last_loss_)
    throw std::logic_error("raise_last_loss: the source has lost nothing");
  throw InputLost(*last_loss_);
}

// Does nothing once the interpreter is gone, as the GIL can no longer be taken. A Python error
// already pending survives the call, and a failing close() is reported without being thrown.
void close_owned_stream(nb::handle stream) noexcept {
  if (!Py_IsInitialized())
    return;
  nb::gil_scoped_acquire gil;
  nb::error_scope scope;
  run_quietly("close_owned_stream", [&] {
    if (nb::hasattr(stream, "close"))
      stream.attr("close")();
  });
}

// ---------------------------------------------------------------- memory map

MmapInputSource::MmapInputSource(nb::object stream, const std::string &description,
                                 bool close_stream)
    : description_(description), stream_(std::move(stream)), close_stream_(close_stream) {
  nb::gil_scoped_acquire gil;
  // A constructor that throws gets no destructor call, so the handler below undoes the steps
  // already taken.
  try {
    int fd = nb::cast<int>(stream_.attr("fileno")());
    nb::module_ mmap_module = nb::module_::import_("mmap");
    // Length 0 maps the whole file as it is now; Python refuses to map an empty one with
    // ValueError.
    mmap_ = mmap_module.attr("mmap")(fd, 0, nb::arg("access") = mmap_module.attr("ACCESS_READ"));
    if (PyObject_GetBuffer(mmap_.ptr(), &view_, PyBUF_SIMPLE) != 0)
      throw nb::python_error();
    view_held_ = true;
    mapped_size_ = static_cast<size_t>(view_.len);
    // The duplicate keeps the file within reach of the checks even if the owner closes the stream.
    size_fd_ = ::dup(fd);
    if (size_fd_ < 0) {
      PyErr_SetFromErrno(PyExc_OSError);
      throw nb::python_error();
    }
    // The state is taken after the mapping, so a file cut in between would have its short size
    // recorded as normal. The length test that follows finds that case, such as 1000 bytes mapped
    // and 600 left.
    keep_file_state(size_fd_);
    // A file cut short before the map was made.
    if (fdio::file_length(size_fd_) < static_cast<int64_t>(mapped_size_))
      lose_truncated();
    mapped_memory::prepare();
    // The Buffer wraps the mapped bytes without owning them, and the inner source points at the
    // Buffer: both must be gone before the view is released.
    buffer_ = std::make_unique<Buffer>(static_cast<unsigned char *>(view_.buf), mapped_size_);
    inner_ = std::make_unique<BufferInputSource>(description, buffer_.get());
  } catch (...) {
    release();
    throw;
  }
}

// The order matters: the inner source uses the buffer, the buffer uses the view, and Python
// refuses to close a map while a view of it is held. Each step leaves its member empty, so a
// second call does nothing. It calls into Python without taking the GIL, so the caller must hold
// it. The stream is left alone.
void MmapInputSource::release() noexcept {
  forget_file_state();
  inner_.reset();
  buffer_.reset();
  if (view_held_) {
    PyBuffer_Release(&view_);
    view_held_ = false;
  }
  if (mmap_.is_valid() && !mmap_.is_none()) {
    run_quietly("~MmapInputSource", [&] { mmap_.attr("close")(); });
  }
  mmap_.reset();
  if (size_fd_ >= 0) {
    ::close(size_fd_);
    size_fd_ = -1;
  }
}

MmapInputSource::~MmapInputSource() {
  // Without an interpreter the Python references are given up, not decremented.
  if (!Py_IsInitialized()) {
    abandon_loss();
    inner_.reset();
    mmap_.release();
    stream_.release();
    return;
  }
  nb::gil_scoped_acquire gil;
  nb::error_scope scope;
  release();
  run_quietly("~MmapInputSource", [&] {
    if (close_stream_ && nb::hasattr(stream_, "close"))
      stream_.attr("close")();
  });
  stream_.reset();
}

void MmapInputSource::release_input() {
  release();
  if (close_stream_)
    close_owned_stream(stream_);
  // Cleared so that the destructor does not try to close the stream, which is empty by then, a
  // second time.
  close_stream_ = false;
  stream_.reset();
}

namespace {

// The guarded body of the map's line search (plain code, see run_guarded),
// as qpdf's buffer source finds a line's end: the offset of the first
// end-of-line byte from `at` on (or the size when there is none), and past
// the run of end-of-line bytes that begins there.
struct MapScan {
  const char *data;
  size_t size;
  size_t at;
  size_t eol;
  size_t after;
};

// For "ab\r\n\ncd" from 0, eol becomes 2 and after becomes 5. With no end-of-line byte both become
// size. Results go back through the context, as the guarded call gives only success or failure.
void scan_body(void *context) {
  auto *c = static_cast<MapScan *>(context);
  size_t i = c->at;
  while (i < c->size && !is_eol(c->data[i]))
    ++i;
  c->eol = i;
  if (i < c->size) {
    ++i;
    while (i < c->size && is_eol(c->data[i]))
      ++i;
  }
  c->after = i;
}

} // namespace

// The range must lie inside the map; callers clamp it first. A guarded copy is needed although the
// file state was just checked: the file can shrink between check and copy, and touching a mapped
// page past its new end faults.
void MmapInputSource::copy_mapped(char *to, qpdf_offset_t offset, size_t count) {
  if (!mapped_memory::copy(to, static_cast<const char *>(view_.buf) + offset, count, view_.buf,
                           mapped_size_))
    lose_truncated();
}

bool MmapInputSource::same_file_as(nb::handle out, int out_fd) {
  if (input_closed())
    return false;
  // The descriptor comparison also recognizes another stream object opened on the same file.
  return out.is(stream_) || fdio::same_file(size_fd_, out_fd);
}

qpdf_offset_t MmapInputSource::findAndSkipNextEOL() {
  require_open();
  check_file_state();
  qpdf_offset_t at = inner_->tell();
  if (at < 0 || static_cast<uint64_t>(at) >= mapped_size_) {
    // Past the end no mapped byte is read.
    qpdf_offset_t result = inner_->findAndSkipNextEOL();
    last_offset = inner_->getLastOffset();
    return result;
  }
  MapScan scan{static_cast<const char *>(view_.buf), mapped_size_, static_cast<size_t>(at), 0, 0};
  if (!mapped_memory::run_guarded(view_.buf, mapped_size_, scan_body, &scan))
    lose_truncated();
  // The position moves past the whole run of end-of-line bytes, while the returned offset is that
  // of the first one.
  inner_->seek(static_cast<qpdf_offset_t>(scan.after), SEEK_SET);
  last_offset = inner_->getLastOffset();
  return static_cast<qpdf_offset_t>(scan.eol);
}

const std::string &MmapInputSource::getName() const {
  return description_;
}

qpdf_offset_t MmapInputSource::tell() {
  require_open();
  qpdf_offset_t result = inner_->tell();
  last_offset = inner_->getLastOffset();
  return result;
}

void MmapInputSource::seek(qpdf_offset_t offset, int whence) {
  require_open();
  inner_->seek(offset, whence);
  last_offset = inner_->getLastOffset();
}

void MmapInputSource::rewind() {
  require_open();
  inner_->rewind();
  last_offset = inner_->getLastOffset();
}

size_t MmapInputSource::read(char *buffer, size_t length) {
  require_open();
  check_file_state();
  qpdf_offset_t at = inner_->tell();
  if (at < 0 || static_cast<uint64_t>(at) >= mapped_size_) {
    size_t result = inner_->read(buffer, length);
    last_offset = inner_->getLastOffset();
    return result;
  }
  // Clamped to the map: at 990 of 1000 mapped bytes, a request for 64 gives 10.
  size_t count = std::min(mapped_size_ - static_cast<size_t>(at), length);
  copy_mapped(buffer, at, count);
  inner_->seek(at + static_cast<qpdf_offset_t>(count), SEEK_SET);
  // Set by hand, since the bytes were copied without the inner source's read() and its own record
  // does not show where this read began.
  last_offset = at;
  return count;
}

void MmapInputSource::unreadCh(char ch) {
  require_open();
  inner_->unreadCh(ch);
  last_offset = inner_->getLastOffset();
}

// ------------------------------------------------------------- Python stream

PythonStreamInputSource::PythonStreamInputSource(nb::object stream, std::string description,
                                                 bool close_stream)
    : stream_(std::move(stream)),
      description_(std::move(description)),
      close_stream_(close_stream) {
  nb::gil_scoped_acquire gil;
  if (!nb::cast<bool>(stream_.attr("readable")()))
    throw nb::value_error("not readable");
  if (!nb::cast<bool>(stream_.attr("seekable")()))
    throw nb::value_error("not seekable");
  tell_.bind(stream_, "tell");
  seek_.bind(stream_, "seek");
  readinto_.bind(stream_, "readinto");
  buffer_.set_method(readinto_.bound());
  // A stream of a file: the file is checked for changes as a descriptor's
  // is. A stream without a file number (or whose fileno fails) is no file.
  PyObject *fileno = PyObject_CallMethod(stream_.ptr(), "fileno", nullptr);
  // Stays -1 when there is no usable file number. The error of a failed fileno() or of a number
  // too large for long is cleared below, since neither makes the stream unusable.
  long number = -1;
  if (fileno && PyLong_Check(fileno))
    number = PyLong_AsLong(fileno);
  Py_XDECREF(fileno);
  PyErr_Clear();
  if (number >= 0 && number <= INT_MAX) {
    // If the duplicate cannot be made the source still works, only without the change checks.
    file_fd_ = ::dup(static_cast<int>(number));
    if (file_fd_ >= 0) {
      try {
        keep_file_state(file_fd_);
      } catch (...) {
        ::close(file_fd_);
        throw;
      }
    }
  }
}

PythonStreamInputSource::~PythonStreamInputSource() {
  if (!Py_IsInitialized()) {
    abandon_loss();
    tell_.abandon();
    seek_.abandon();
    readinto_.abandon();
    buffer_.abandon();
    stream_.release();
    if (file_fd_ >= 0)
      ::close(file_fd_);
    return;
  }
  release_now();
}

void PythonStreamInputSource::release_input() {
  // A close can arrive from Python code that one of the stream's own methods is running. Releasing
  // now would take the bound methods and the buffer away from that call, so the release is only
  // noted.
  if (depth_ > 0) {
    release_pending_ = true;
    return;
  }
  release_now();
}

// Closing comes before the references are dropped, since it needs the stream. The descriptor and
// the close flag are cleared on the way, so running again from the destructor neither closes a
// reused descriptor number nor closes the stream twice.
void PythonStreamInputSource::release_now() noexcept {
  release_pending_ = false;
  forget_file_state();
  if (file_fd_ >= 0)
    ::close(file_fd_);
  file_fd_ = -1;
  if (close_stream_)
    close_owned_stream(stream_);
  close_stream_ = false;
  nb::gil_scoped_acquire gil;
  tell_.reset();
  seek_.reset();
  readinto_.reset();
  buffer_.reset();
  stream_.reset();
}

const std::string &PythonStreamInputSource::getName() const {
  return description_;
}

bool PythonStreamInputSource::same_file_as(nb::handle out, int out_fd) {
  if (input_closed())
    return false;
  if (out.is(stream_))
    return true;
  // Without a descriptor on the output side only object identity can match, and that was tested
  // above.
  if (out_fd < 0)
    return false;
  PyObject *fileno = PyObject_CallMethod(stream_.ptr(), "fileno", nullptr);
  int fd = -1;
  if (fileno && PyLong_Check(fileno)) {
    long value = PyLong_AsLong(fileno);
    fd = value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
  }
  Py_XDECREF(fileno);
  PyErr_Clear(); // a stream without a file number is no file
  return fd >= 0 && fdio::same_file(fd, out_fd);
}

// A failed call of the stream loses the input (see InputLost); only a seek
// before the start, which a damaged file can ask for, fails in the form that
// qpdf catches and reports while it recovers the file.
namespace {

// The answer of a stream's tell or readinto as a whole number from 0 to
// limit, or -1 with a Python error set: anything else (None, a float, a
// negative or huge number, bytes) is no offset or count, and reading on
// from it would read the wrong bytes.
long long stream_number(PyObject *answer, unsigned long long limit, const char *method,
                        const char *what) {
  long long value = -1;
  int overflow = 0;
  if (PyLong_CheckExact(answer)) {
    value = PyLong_AsLongLongAndOverflow(answer, &overflow);
  } else if (PyIndex_Check(answer)) {
    // Accepts integer-like objects that implement __index__; a float does not and falls to the
    // TypeError below.
    PyObject *index = PyNumber_Index(answer);
    if (index == nullptr)
      return -1;
    value = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
  } else {
    PyErr_Format(PyExc_TypeError, "the stream's %s() returned %R, which is no %s", method, answer,
                 what);
    return -1;
  }
  // -1 alone is ambiguous: only with a pending error did the conversion fail. A number such as
  // 2**70 also gives -1, but sets overflow and no error, and is refused by the next test.
  if (value == -1 && PyErr_Occurred())
    return -1;
  if (overflow != 0 || value < 0 || static_cast<unsigned long long>(value) > limit) {
    PyErr_Format(PyExc_ValueError, "the stream's %s() returned %R, which is no %s", method, answer,
                 what);
    return -1;
  }
  return value;
}

} // namespace

qpdf_offset_t PythonStreamInputSource::tell_held() {
  PyObject *args[1] = {nullptr};
  nb::object result = nb::steal(tell_.call(args, 0));
  // Asked before the result is looked at, because the stream's own code may have closed the input
  // during the call.
  end_if_closed();
  if (!result.is_valid())
    lose_python_error();
  long long value = stream_number(result.ptr(), LLONG_MAX, "tell", "offset");
  if (value < 0)
    lose_python_error();
  return value;
}

void PythonStreamInputSource::seek_held(qpdf_offset_t offset, int whence) {
  nb::object py_offset = nb::steal(PyLong_FromLongLong(static_cast<long long>(offset)));
  nb::object py_whence = nb::steal(PyLong_FromLong(whence));
  if (!py_offset.is_valid() || !py_whence.is_valid())
    throw nb::python_error();
  PyObject *args[3] = {nullptr, py_offset.ptr(), py_whence.ptr()};
  nb::object result = nb::steal(seek_.call(args, 2));
  end_if_closed();
  if (!result.is_valid()) {
    // Only a negative offset that really leads before the start keeps the recoverable form. Any
    // other failed seek means the stream itself no longer works.
    if (offset < 0 && before_start(offset, whence))
      raise_call_error_for_qpdf();
    lose_python_error();
  }
}

// Called after a failed seek. With whence 0 a negative offset is enough. With whence 1 the
// position decides: from 3, an offset of -5 gives -2 and true; from 10 it gives 5 and false. If
// tell() fails too the answer is false, and the input counts as lost.
bool PythonStreamInputSource::before_start(qpdf_offset_t offset, int whence) {
  nb::error_scope pending; // the seek's own error stays the one to raise
  PyObject *args[1] = {nullptr};
  PyObject *position = tell_.call(args, 0);
  if (position == nullptr) {
    PyErr_Clear();
    return false;
  }
  long long at = PyLong_AsLongLong(position);
  Py_DECREF(position);
  if (at == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  // From the end the stream's length is not at hand; a stream that still
  // tells its place is taken as whole.
  return whence != 1 || at + offset < 0;
}

qpdf_offset_t PythonStreamInputSource::tell() {
  require_open();
  nb::gil_scoped_acquire gil;
  Operation operation(*this);
  return tell_held();
}

void PythonStreamInputSource::seek(qpdf_offset_t offset, int whence) {
  require_open();
  nb::gil_scoped_acquire gil;
  Operation operation(*this);
  seek_held(offset, whence);
}

void PythonStreamInputSource::rewind() {
  seek(0, 0);
}

// The character is ignored: the stream still holds it, so stepping back one byte is enough.
void PythonStreamInputSource::unreadCh(char) {
  seek(-1, 1);
}

size_t PythonStreamInputSource::readinto_held(char *buffer, size_t length) {
  CallBuffer::View view(buffer_, buffer, length);
  PyObject *args[2] = {nullptr, view.ptr()};
  nb::object result = nb::steal(readinto_.call(args, 1));
  end_if_closed();
  if (!result.is_valid())
    lose_python_error();
  // A non-blocking stream answers None when it has no data yet. Taking that as 0 would look like
  // the end of the file.
  if (result.is_none()) {
    PyErr_SetString(PyExc_ValueError,
                    "Stream readinto() returned None; non-blocking streams are not supported");
    lose_python_error();
  }
  long long count = stream_number(result.ptr(), LLONG_MAX, "readinto", "byte count");
  if (count < 0)
    lose_python_error();
  // Must come before deliver(): a larger count would reach past the caller's buffer.
  if (static_cast<unsigned long long>(count) > length) {
    PyErr_SetString(PyExc_ValueError, "Read more bytes than requested");
    lose_python_error();
  }
  view.deliver(static_cast<size_t>(count));
  return static_cast<size_t>(count);
}

// Limits the file check to about one per millisecond, as small reads come in great numbers. The
// next time is set after the check, so a check that throws is repeated at the next read.
void PythonStreamInputSource::check_file_state_now_and_then() {
  auto now = std::chrono::steady_clock::now();
  if (now < next_check_)
    return;
  check_file_state();
  next_check_ = now + std::chrono::milliseconds(1);
}

size_t PythonStreamInputSource::read(char *buffer, size_t length) {
  require_open();
  nb::gil_scoped_acquire gil;
  Operation operation(*this);
  check_file_state_now_and_then();
  // Asked of the stream each time rather than remembered, since other code holding the stream can
  // move it.
  last_offset = tell_held();
  size_t total = readinto_held(buffer, length);
  // A stream may deliver less than it holds; where bytes were delivered
  // before, the rest is asked for, and nothing there means the stream was
  // cut short under the document.
  for (size_t got = total;
       total < length && last_offset + static_cast<qpdf_offset_t>(total) < known_end();
       total += got) {
    // With a known end of 500, a read of 400 at 300 that first gets 100 asks again, because 400 is
    // below 500; another 100 reaches 500 and the loop ends with 200. If a call gives nothing
    // before 500, the input is lost.
    if (got == 0)
      lose_shortened(last_offset + static_cast<qpdf_offset_t>(total));
    got = readinto_held(buffer + total, length - total);
  }
  // At the end of the input last_offset becomes the end itself: a read at 900 in a stream of 500
  // bytes records 500.
  if (total == 0 && length != 0) {
    seek_held(0, 2);
    last_offset = tell_held();
  }
  note_delivered(last_offset + static_cast<qpdf_offset_t>(total));
  return total;
}

qpdf_offset_t PythonStreamInputSource::findAndSkipNextEOL() {
  constexpr size_t chunk_size = 4096;
  char chunk[chunk_size];
  bool seen_eol = false;
  for (;;) {
    size_t count = read(chunk, chunk_size);
    if (count == 0)
      return tell();
    qpdf_offset_t chunk_start = last_offset; // read() recorded where it began
    size_t i = 0;
    // Once a line end was seen, the search for one is skipped in later chunks: a chunk ending in
    // \r followed by one starting with \n is a single run.
    if (!seen_eol) {
      while (i < count && !is_eol(chunk[i]))
        ++i;
      if (i == count)
        continue;
    }
    while (i < count && is_eol(chunk[i]))
      ++i;
    if (i < count) {
      qpdf_offset_t result = chunk_start + static_cast<qpdf_offset_t>(i);
      // The chunk was read beyond the line end, so the stream is put back to the first byte after
      // the run.
      seek(result, 0);
      return result;
    }
    seen_eol = true;
  }
}

// ----------------------------------------------------------- file descriptor

// A duplicate of the stream's descriptor: a stream closed by its owner
// would otherwise leave a number that the next file opened takes over, and
// the document would read that file's bytes as its own.
FdInputSource::FdInputSource(nb::object stream, int fd, std::string description)
    : stream_(std::move(stream)),
      fd_(::dup(fd)),
      description_(std::move(description)),
      buffer_(buffer_size) {
  if (fd_ < 0)
    throw QPDFSystemError(description_, errno);
  try {
    keep_file_state(fd_);
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

FdInputSource::~FdInputSource() {
  if (!Py_IsInitialized()) {
    if (fd_ >= 0)
      ::close(fd_);
    abandon_loss();
    stream_.release();
    return;
  }
  release_input();
}

// Unlike the other two sources, this one has no flag for it and closes its stream whenever it
// still holds one. Each step tests or resets its member, so the destructor can repeat the call
// after an explicit close.
void FdInputSource::release_input() {
  forget_file_state();
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  // Empties the buffer so that no bytes of the closed file can still be served from it.
  buffered_ = 0;
  if (stream_.is_valid())
    close_owned_stream(stream_);
  nb::gil_scoped_acquire gil;
  stream_.reset();
}

const std::string &FdInputSource::getName() const {
  return description_;
}

// The position is kept here and not in the descriptor, whose file offset is shared with its
// duplicates.
qpdf_offset_t FdInputSource::tell() {
  return position_;
}

bool FdInputSource::same_file_as(nb::handle out, int out_fd) {
  if (input_closed())
    return false;
  return out.is(stream_) || fdio::same_file(fd_, out_fd);
}

void FdInputSource::lose_system_error() {
  lose(InputLost(std::make_exception_ptr(QPDFSystemError(description_, errno))));
}

qpdf_offset_t FdInputSource::file_length() {
  check_file_state();
  int64_t length = fdio::file_length(fd_);
  if (length < 0)
    lose_system_error();
  return length;
}

void FdInputSource::seek(qpdf_offset_t offset, int whence) {
  require_open();
  qpdf_offset_t target;
  switch (whence) {
    case 0:
      target = offset;
      break;
    case 1:
      target = position_ + offset;
      break;
    case 2:
      // Only a seek from the end asks the system anything; the others are arithmetic and leave the
      // buffer as it is.
      target = file_length() + offset;
      break;
    default:
      throw std::logic_error("FdInputSource: invalid whence");
  }
  // Thrown as a system error and not through lose(), so the input stays usable and position_ keeps
  // its old value. A target past the end is accepted, and a read there gives 0 bytes.
  if (target < 0) {
    errno = EINVAL;
    throw QPDFSystemError(description_, EINVAL);
  }
  position_ = target;
}

void FdInputSource::rewind() {
  seek(0, 0);
}

void FdInputSource::unreadCh(char) {
  seek(-1, 1);
}

// Fills the request unless the file ends first, since one call may return fewer bytes than asked
// and may be interrupted. Of 3000000000 bytes the first call asks for 2147483647 and, once those
// arrive, the next for 852516353.
size_t FdInputSource::read_at(char *buffer, size_t length, qpdf_offset_t offset) {
  check_file_state();
  size_t done = 0;
  while (done < length) {
    size_t want = std::min(length - done, fdio::max_count);
    long long got = fdio::read_at(fd_, buffer + done, static_cast<unsigned int>(want),
                                  offset + static_cast<qpdf_offset_t>(done));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      lose_system_error();
    }
    if (got == 0)
      break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t FdInputSource::read(char *buffer, size_t length) {
  require_open();
  last_offset = position_;
  size_t total = 0;
  // Takes what the buffer holds first: with offsets 100 to 199 buffered, a read of 50 at 180
  // copies 20 bytes, and the remaining 30 are read from 200 on.
  if (in_buffer(position_)) {
    size_t from = static_cast<size_t>(position_ - buffer_start_);
    size_t n = std::min(buffered_ - from, length);
    std::memcpy(buffer, buffer_.data() + from, n);
    position_ += static_cast<qpdf_offset_t>(n);
    total = n;
  }
  if (total < length) {
    size_t rest = length - total;
    // A small rest refills the whole buffer, so that following reads need no system call. A large
    // one goes straight into the caller's memory and leaves the buffer alone.
    if (rest < buffer_size) {
      buffered_ = 0; // stays empty should the refill fail
      buffer_start_ = position_;
      buffered_ = read_at(buffer_.data(), buffer_size, position_);
      size_t n = std::min(buffered_, rest);
      std::memcpy(buffer + total, buffer_.data(), n);
      position_ += static_cast<qpdf_offset_t>(n);
      total += n;
    } else {
      total += read_at(buffer + total, rest, position_);
      position_ = last_offset + static_cast<qpdf_offset_t>(total);
    }
  }
  // Bytes read before lie where this read stopped: the file was cut short.
  if (total < length && last_offset + static_cast<qpdf_offset_t>(total) < known_end())
    lose_shortened(last_offset + static_cast<qpdf_offset_t>(total));
  // A read at or past the end moves both the position and last_offset to the file's actual end.
  if (total == 0 && length != 0) {
    qpdf_offset_t end = file_length();
    position_ = end;
    last_offset = end;
  }
  note_delivered(last_offset + static_cast<qpdf_offset_t>(total));
  return total;
}

qpdf_offset_t FdInputSource::findAndSkipNextEOL() {
  require_open();
  bool seen_eol = false;
  for (;;) {
    if (!in_buffer(position_)) {
      char c;
      // Reading one byte is how the buffer gets refilled at the current position; the step back
      // below makes that byte the first one examined.
      if (read(&c, 1) == 0)
        return position_;
      position_ -= 1;
    }
    size_t i = static_cast<size_t>(position_ - buffer_start_);
    const char *data = buffer_.data();
    if (!seen_eol) {
      while (i < buffered_ && !is_eol(data[i]))
        ++i;
      // No line end in the rest of the buffer: moving to its end makes the next round refill.
      if (i == buffered_) {
        position_ = buffer_start_ + static_cast<qpdf_offset_t>(buffered_);
        continue;
      }
    }
    while (i < buffered_ && is_eol(data[i]))
      ++i;
    position_ = buffer_start_ + static_cast<qpdf_offset_t>(i);
    // Stopping inside the buffer means a byte of the next line was found. At the buffer's end the
    // run may continue, so seen_eol is set and the next round skips only end-of-line bytes.
    if (i < buffered_)
      return position_;
    seen_eol = true;
  }
}
