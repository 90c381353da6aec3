// The output pipelines qpdf writes documents and JSON through.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <qpdf/QPDFSystemError.hh>

#include "fdio.h"
#include "io_streams.h"

Pl_PythonOutput::Pl_PythonOutput(const char *identifier, nb::object stream)
    : Pipeline(identifier, nullptr), stream_(std::move(stream)) {}

Pl_PythonOutput::~Pl_PythonOutput() {
  if (!Py_IsInitialized()) {
    stream_.release();
    return;
  }
  nb::gil_scoped_acquire gil;
  stream_.reset();
}

void Pl_PythonOutput::write(const unsigned char *data, size_t len) {
  nb::gil_scoped_acquire gil;
  while (len > 0) {
    size_t offer = std::min(len, static_cast<size_t>(PY_SSIZE_T_MAX));
    PyObject *raw = PyMemoryView_FromMemory(
        reinterpret_cast<char *>(const_cast<unsigned char *>(data)),
        static_cast<Py_ssize_t>(offer), PyBUF_READ);
    if (!raw)
      throw nb::python_error();
    nb::object view = nb::steal(raw);
    nb::object result;
    {
      // The view points into qpdf's buffer: no use of it may outlive the
      // call, also when write() raises after keeping it.
      struct Release {
        nb::handle view;
        ~Release() {
          nb::error_scope scope;
          if (PyObject *r = PyObject_CallMethod(view.ptr(), "release", nullptr))
            Py_DECREF(r);
          else
            PyErr_Clear();
        }
      } release{view};
      result = stream_.attr("write")(view);
    }
    long long written;
    if (!PyLong_Check(result.ptr()))
      throw nb::type_error("Unexpected return type of write()");
    written = PyLong_AsLongLong(result.ptr());
    if (written == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      throw nb::type_error("Unexpected return type of write()");
    }
    if (written <= 0)
      throw QPDFSystemError(identifier, errno);
    if (static_cast<unsigned long long>(written) > offer)
      throw nb::value_error("Wrote more bytes than requested");
    data += written;
    len -= static_cast<size_t>(written);
  }
}

void Pl_PythonOutput::finish() {
  nb::gil_scoped_acquire gil;
  stream_.attr("flush")();
}

Pl_FdOutput::Pl_FdOutput(const char *identifier, int fd) : Pipeline(identifier, nullptr), fd_(fd) {
  buffer_.reserve(block_size);
}

void Pl_FdOutput::write_all(const unsigned char *data, size_t len) {
  while (len > 0) {
    size_t want = std::min(len, fdio::max_count);
    long long got = fdio::write(fd_, data, static_cast<unsigned int>(want));
    if (got > 0) {
      data += got;
      len -= static_cast<size_t>(got);
    } else if (got == 0) {
      errno = EIO;
      throw QPDFSystemError(identifier, EIO);
    } else if (errno != EINTR) {
      throw QPDFSystemError(identifier, errno);
    }
  }
}

void Pl_FdOutput::write(const unsigned char *data, size_t len) {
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

void Pl_FdOutput::finish() {
  if (!buffer_.empty()) {
    write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
}
