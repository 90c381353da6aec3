// The output pipelines qpdf writes documents and JSON through.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <qpdf/QPDFSystemError.hh>

#include "fdio.h"
#include "io_streams.h"

// Nothing thrown by finish_sink() leaves this call; the exception is stored in kept_ and comes out
// later through raise_kept_error(). If one is already stored, the earlier one stays, so the first
// failure is the one reported.
void OutputSink::finish() {
  try {
    finish_sink();
  } catch (...) {
    if (!kept_)
      kept_ = std::current_exception();
  }
}

// Clears kept_ before rethrowing, so a stored error is raised once and a later call passes.
void OutputSink::raise_kept_error() {
  if (kept_) {
    std::exception_ptr e = kept_;
    kept_ = nullptr;
    std::rethrow_exception(e);
  }
}

Pl_PythonOutput::Pl_PythonOutput(const char *identifier, nb::object stream)
    : OutputSink(identifier), stream_(std::move(stream)) {
  nb::gil_scoped_acquire gil;
  write_.bind(stream_, "write");
  flush_.bind(stream_, "flush");
  buffer_.set_method(write_.bound());
}

Pl_PythonOutput::~Pl_PythonOutput() {
  // With the interpreter gone, no reference count may be touched, so the references are given up
  // without being dropped.
  if (!Py_IsInitialized()) {
    write_.abandon();
    flush_.abandon();
    buffer_.abandon();
    stream_.release();
    return;
  }
  nb::gil_scoped_acquire gil;
  // A kept error may be a Python exception, so it is dropped while the interpreter lock is held.
  drop_kept_error();
  write_.reset();
  flush_.reset();
  buffer_.reset();
  stream_.reset();
}

void Pl_PythonOutput::write(const unsigned char *data, size_t len) {
  nb::gil_scoped_acquire gil;
  raise_kept_error();
  while (len > 0) {
    // Python sizes are signed, so one view covers at most PY_SSIZE_T_MAX bytes and the outer loop
    // takes the rest.
    size_t offer = std::min(len, static_cast<size_t>(PY_SSIZE_T_MAX));
    // The bytes are put in a view once; a stream that takes part of them is
    // offered the rest as a view of the same memory, so a stream that takes
    // a few bytes per call costs no copy of what is left each time.
    CallBuffer::View view(buffer_, reinterpret_cast<char *>(const_cast<unsigned char *>(data)),
                          offer);
    // Counts the bytes of this view already taken. With an offer of 10 and a stream that returns
    // 4, then 6, the second call gets view.tail(4) and done reaches 10.
    size_t done = 0;
    while (done < offer) {
      nb::object result;
      if (done == 0) {
        PyObject *args[2] = {nullptr, view.ptr()};
        result = nb::steal(write_.call(args, 1));
      } else {
        PyObject *rest = view.tail(done);
        if (!rest)
          throw nb::python_error();
        PyObject *args[2] = {nullptr, rest};
        result = nb::steal(write_.call(args, 1));
        CallBuffer::View::let_go_of_tail(rest);
      }
      if (!result.is_valid())
        throw nb::python_error();
      size_t rest_length = offer - done;
      long long written;
      // A stream that returns None from write() ends here too.
      if (!PyLong_Check(result.ptr()))
        throw nb::type_error("Unexpected return type of write()");
      written = PyLong_AsLongLong(result.ptr());
      // -1 is also a legal integer, so only a pending Python error marks a failed conversion, such
      // as an integer too large for long long.
      if (written == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        throw nb::type_error("Unexpected return type of write()");
      }
      if (written <= 0)
        throw QPDFSystemError(identifier, errno);
      // Keeps done from passing offer; otherwise the next rest_length would wrap round to a huge
      // size.
      if (static_cast<unsigned long long>(written) > rest_length)
        throw nb::value_error("Wrote more bytes than requested");
      done += static_cast<size_t>(written);
    }
    data += offer;
    len -= offer;
  }
}

void Pl_PythonOutput::finish_sink() {
  nb::gil_scoped_acquire gil;
  PyObject *args[1] = {nullptr};
  nb::object result = nb::steal(flush_.call(args, 0));
  if (!result.is_valid())
    throw nb::python_error();
}

Pl_FdOutput::Pl_FdOutput(const char *identifier, int fd) : OutputSink(identifier), fd_(fd) {
  buffer_.reserve(block_size);
}

// Loops over short writes until len is 0. A call interrupted by a signal (EINTR) matches no branch
// and is repeated with data and len unchanged.
void Pl_FdOutput::write_all(const unsigned char *data, size_t len) {
  while (len > 0) {
    size_t want = std::min(len, fdio::max_count);
    long long got = fdio::write(fd_, data, static_cast<unsigned int>(want));
    if (got > 0) {
      data += got;
      len -= static_cast<size_t>(got);
    } else if (got == 0) {
      // A write that takes nothing is made an error, since repeating it could loop forever.
      errno = EIO;
      throw QPDFSystemError(identifier, EIO);
    } else if (errno != EINTR) {
      throw QPDFSystemError(identifier, errno);
    }
  }
}

void Pl_FdOutput::write(const unsigned char *data, size_t len) {
  raise_kept_error();
  // Buffered bytes go out first to keep the output in order. With 10 bytes of room left and 30
  // arriving, the buffer is written and emptied, then the 30 start it afresh; a block or more
  // skips the buffer.
  if (buffer_.size() + len > block_size) {
    if (!buffer_.empty()) {
      write_all(buffer_.data(), buffer_.size());
      buffer_.clear();
    }
    if (len >= block_size) {
      write_all(data, len);
      return;
    }
  }
  buffer_.insert(buffer_.end(), data, data + len);
}

// Writes out the last partial block; the descriptor stays open.
void Pl_FdOutput::finish_sink() {
  if (!buffer_.empty()) {
    write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
}
