// The blocks of bytes handed to Python streams' readinto and write.

#include "call_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// qpdf reads and writes mostly a few bytes at a time and searches for line
// ends 4096 bytes at a time, so one block of this size serves most calls.
constexpr size_t least_capacity = 4096;
// A larger block is made for its call only: one large write must not hold
// its size for the life of a document.
constexpr size_t kept_capacity = 65536;

struct Block {
  PyObject ob_base;
  char *data;
  Py_ssize_t capacity;
  Py_ssize_t length; // of the next view made over it
  int readonly;
};

Block *as_block(PyObject *o) {
  return reinterpret_cast<Block *>(o);
}

int block_getbuffer(PyObject *self, Py_buffer *view, int flags) {
  Block *b = as_block(self);
  return PyBuffer_FillInfo(view, self, b->data, b->length, b->readonly, flags);
}

void block_dealloc(PyObject *self) {
  PyTypeObject *type = Py_TYPE(self);
  std::free(as_block(self)->data);
  auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_object(self);
  Py_DECREF(type);
}

// The blocks' Python type, made on first use and kept for the process. It
// has no methods: Python code that reaches a block (memoryview.obj) can
// only make further views of it.
PyTypeObject *block_type() {
  static PyType_Slot slots[] = {
      {Py_bf_getbuffer, reinterpret_cast<void *>(block_getbuffer)},
      {Py_tp_dealloc, reinterpret_cast<void *>(block_dealloc)},
      {0, nullptr},
  };
  static PyType_Spec spec = {"vexopdf._core.CallBuffer", sizeof(Block), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, slots};
  static PyObject *type = nullptr;
  if (!type) {
    type = PyType_FromSpec(&spec);
    if (!type)
      throw nb::python_error();
  }
  return reinterpret_cast<PyTypeObject *>(type);
}

nb::object new_block(size_t capacity, bool readonly) {
  PyObject *o = PyType_GenericAlloc(block_type(), 0);
  if (!o)
    throw nb::python_error();
  nb::object block = nb::steal(o);
  Block *b = as_block(o);
  // Zeroed: a stream sees the view before it fills it.
  b->data = static_cast<char *>(std::calloc(capacity, 1));
  if (!b->data) {
    PyErr_NoMemory();
    throw nb::python_error();
  }
  b->capacity = static_cast<Py_ssize_t>(capacity);
  b->readonly = readonly ? 1 : 0;
  return block;
}

// The C function behind io.BytesIO's method of that name.
PyCFunction bytesio_function(const char *name) {
  nb::object method = nb::module_::import_("io").attr("BytesIO")().attr(name);
  PyCFunction function =
      PyCFunction_Check(method.ptr()) ? PyCFunction_GetFunction(method.ptr()) : nullptr;
  if (PyErr_Occurred())
    throw nb::python_error();
  return function;
}

// Written and read with the interpreter lock held.
size_t copied_to_blocks = 0;

} // namespace

size_t CallBuffer::bytes_copied() {
  return copied_to_blocks;
}

void CallBuffer::set_method(nb::handle method) {
  static PyCFunction readinto = bytesio_function("readinto");
  static PyCFunction write = bytesio_function("write");
  PyCFunction expected = writable_ ? readinto : write;
  direct_ = expected && method.is_valid() && PyCFunction_Check(method.ptr()) &&
            PyCFunction_GetFunction(method.ptr()) == expected;
}

PyObject *CallBuffer::View::over_block(size_t length) {
  if (length > static_cast<size_t>(PY_SSIZE_T_MAX))
    throw std::length_error("buffer too large for a memory view");
  CallBuffer &owner = owner_;
  // A block that something else refers to is not taken: a call made from
  // within the stream's method (a read of the same document) finds the
  // block of the call that is still running.
  if (!owner.block_.is_valid() || Py_REFCNT(owner.block_.ptr()) > 1 ||
      static_cast<size_t>(as_block(owner.block_.ptr())->capacity) < length) {
    // After a block that Python code kept, the next is made to measure, so
    // that a stream keeping every view holds no more than it was shown.
    size_t capacity = owner.kept_ ? std::max<size_t>(length, 1) : std::max(length, least_capacity);
    owner.block_ = new_block(capacity, !owner.writable_);
    owner.kept_ = false;
  }
  Block *b = as_block(owner.block_.ptr());
  b->length = static_cast<Py_ssize_t>(length);
  if (!owner.writable_) {
    std::memcpy(b->data, data_, length);
    copied_to_blocks += length;
  }
  PyObject *view = PyMemoryView_FromObject(owner.block_.ptr());
  if (view) {
    block_ = owner.block_;
    block_data_ = b->data;
  }
  return view;
}

PyObject *CallBuffer::View::tail(size_t from) const {
  PyObject *start = PyLong_FromSize_t(from);
  PyObject *range = start ? PySlice_New(start, nullptr, nullptr) : nullptr;
  PyObject *part = range ? PyObject_GetItem(view_, range) : nullptr;
  Py_XDECREF(range);
  Py_XDECREF(start);
  return part;
}

void CallBuffer::View::let_go_of_tail(PyObject *tail) noexcept {
  if (Py_REFCNT(tail) > 1) {
    nb::error_scope scope;
    PyObject *result = PyObject_CallMethod(tail, "release", nullptr);
    if (result == nullptr)
      PyErr_Clear();
    else
      Py_DECREF(result);
  }
  Py_DECREF(tail);
}

void CallBuffer::View::deliver(size_t count) const {
  if (block_data_)
    std::memcpy(data_, block_data_, count);
}

// Releases a view that Python code still holds, so that using it raises;
// one with buffer exports of its own cannot be released and stays valid,
// over the block it keeps alive.
void CallBuffer::View::release() noexcept {
  nb::error_scope scope;
  static PyObject *release_name = PyUnicode_InternFromString("release");
  PyObject *args[1] = {view_};
  PyObject *result =
      release_name ? PyObject_VectorcallMethod(release_name, args, 1, nullptr) : nullptr;
  if (result == nullptr)
    PyErr_Clear();
  else
    Py_DECREF(result);
}

void CallBuffer::View::let_go_of_block() noexcept {
  // Views made from the one handed over refer to the block, as does a
  // stream that took the block itself: it is theirs from now on. Besides
  // the owner, this view holds it too. A call made while this one ran may
  // have given the owner another block, which stays.
  PyObject *block = block_.ptr();
  if (owner_.block_.ptr() == block) {
    if (Py_REFCNT(block) > 2) {
      owner_.block_.reset();
      owner_.kept_ = true;
    } else if (static_cast<size_t>(as_block(block)->capacity) > kept_capacity) {
      owner_.block_.reset();
    }
  }
  block_.reset();
}
