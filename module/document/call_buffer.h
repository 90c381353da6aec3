// The memory a Python stream's readinto or write is handed.
//
// Python code may keep a view made from the one it is handed (b[0:n],
// memoryview(b), a buffer export of b), and such a view outlives any release
// of b. So the view is not over qpdf's own buffers, which qpdf frees when it
// likes, but over a block owned by a Python object that every view made from
// it keeps alive; the bytes are copied between the block and qpdf's buffer.
// The block is reused for the next call once no view of it is left, so a
// stream that keeps nothing costs no allocation per call. Only io.BytesIO's
// own methods are handed qpdf's memory itself: they copy the bytes and run no
// Python code while they hold the view, so nothing can keep one.
#pragma once

#include <cstddef>

#include <nanobind/nanobind.h>

namespace nb = nanobind;

class CallBuffer {
 public:
  explicit CallBuffer(bool writable) : writable_(writable) {}
  CallBuffer(const CallBuffer &) = delete;
  CallBuffer &operator=(const CallBuffer &) = delete;

  // Takes note of the stream method the views go to (its bound readinto
  // for a writable buffer, write for a read-only one), with the interpreter
  // lock held; an invalid handle is a method looked up at each call.
  void set_method(nb::handle method);

  // One call's memory view of `length` bytes, with the interpreter lock
  // held: for a write it shows the bytes at `data`, for a read its bytes go
  // to `data` through deliver. When it goes, the view is released if Python
  // code still holds it, and the block is kept for the next call if nothing
  // else refers to it.
  class View {
   public:
    View(CallBuffer &owner, char *data, size_t length) : owner_(owner), data_(data) {
      if (owner.direct_ && length <= static_cast<size_t>(PY_SSIZE_T_MAX))
        view_ = PyMemoryView_FromMemory(data, static_cast<Py_ssize_t>(length),
                                        owner.writable_ ? PyBUF_WRITE : PyBUF_READ);
      else
        view_ = over_block(length);
      if (!view_)
        throw nb::python_error();
    }
    ~View() {
      // A view that nothing else holds goes with its last reference, which
      // releases it as release() would, without a call.
      if (Py_REFCNT(view_) > 1)
        release();
      Py_DECREF(view_);
      if (block_.is_valid())
        let_go_of_block();
    }
    View(const View &) = delete;
    View &operator=(const View &) = delete;
    PyObject *ptr() const { return view_; }
    // A view of the bytes from `from` on, over the same memory, as a new
    // reference (null with the Python error set): a write that took part of
    // the bytes is offered the rest without copying them again.
    PyObject *tail(size_t from) const;
    // Releases a view made by tail that Python code still holds, as the
    // view itself is released when it goes.
    static void let_go_of_tail(PyObject *tail) noexcept;
    // After a read: the first count bytes of the view reach `data`.
    void deliver(size_t count) const;

   private:
    // A new reference, or null with the Python error set; other failures
    // throw.
    PyObject *over_block(size_t length);
    void release() noexcept;
    void let_go_of_block() noexcept;

    CallBuffer &owner_;
    PyObject *view_;
    char *data_;
    // The block the view is over, held also when Python code released the
    // view or a call made while this one ran took the owner's block; invalid
    // when the view is over data itself.
    nb::object block_;
    char *block_data_ = nullptr;
  };

  // The bytes copied into blocks for Python so far, for tests.
  static size_t bytes_copied();

  // Drops the block without the interpreter (it is gone).
  void abandon() noexcept { block_.release(); }
  void reset() noexcept { block_.reset(); }

 private:
  bool writable_;
  bool direct_ = false; // the method may be handed qpdf's memory
  bool kept_ = false;   // Python code kept the last block
  nb::object block_;
};
