// Packed low-depth samples spread over the full byte range: each sample is
// multiplied by a scale that maps its largest value to 255 (or kept as is
// with scale 1). Both buffers are used in place, under the interpreter lock.
#include "unpack.h"

#include <Python.h>

#include <cstdint>
#include <string>

namespace {

// Owns one buffer view so that every path releases it.
class BufferView {
 public:
  BufferView() = default;
  BufferView(const BufferView &) = delete;
  BufferView &operator=(const BufferView &) = delete;
  ~BufferView() {
    if (held)
      PyBuffer_Release(&view);
  }
  void request(PyObject *obj, int flags) {
    if (PyObject_GetBuffer(obj, &view, flags) != 0)
      throw nb::python_error();
    held = true;
  }
  Py_buffer view{};
  bool held = false;
};

template <int Bits>
void unpack(nb::handle in, nb::handle out, int scale) {
  constexpr int per_byte = 8 / Bits;
  constexpr int mask = (1 << Bits) - 1;
  constexpr int max_scale = 255 / mask;
  const std::string form = std::to_string(Bits) + "-bit unpack";
  if (scale < 0 || scale > max_scale)
    throw nb::value_error(
        ("scale must be in [0, " + std::to_string(max_scale) + "] for " + form).c_str());

  // Destroyed in reverse order: the output is released before the input.
  BufferView input;
  input.request(in.ptr(), PyBUF_SIMPLE);
  BufferView output;
  output.request(out.ptr(), PyBUF_SIMPLE | PyBUF_WRITABLE);

  const Py_ssize_t n = input.view.len;
  if (output.view.len / per_byte < n)
    throw nb::value_error(("output buffer too small for " + form).c_str());

  const auto *src = static_cast<const uint8_t *>(input.view.buf);
  auto *dst = static_cast<uint8_t *>(output.view.buf);
  const unsigned s = static_cast<unsigned>(scale);
  for (Py_ssize_t i = 0; i < n; ++i) {
    const unsigned b = src[i];
    for (int k = 0; k < per_byte; ++k) {
      const int shift = 8 - Bits * (k + 1);
      *dst++ = static_cast<uint8_t>(s * ((b >> shift) & mask));
    }
  }
}

} // namespace

void init_unpack(nb::module_ &m) {
  m.def(
      "_unpack_subbyte_2bit",
      [](nb::handle in_, nb::handle out, int scale) { unpack<2>(in_, out, scale); },
      nb::arg("in_").none(), nb::arg("out").none(), nb::arg("scale"));
  m.def(
      "_unpack_subbyte_4bit",
      [](nb::handle in_, nb::handle out, int scale) { unpack<4>(in_, out, scale); },
      nb::arg("in_").none(), nb::arg("out").none(), nb::arg("scale"));
}
