"""Expansion of packed 2- and 4-bit samples into bytes."""

import array

import pytest

from vexopdf._core import _unpack_subbyte_2bit, _unpack_subbyte_4bit

FORMS = [
    # function, samples per byte, largest scale
    (_unpack_subbyte_2bit, 4, 85),
    (_unpack_subbyte_4bit, 2, 17),
]


@pytest.mark.parametrize(
    "func, data, scale, expected",
    [
        (_unpack_subbyte_2bit, bytes([228]), 85, [255, 170, 85, 0]),
        (_unpack_subbyte_2bit, bytes([228]), 1, [3, 2, 1, 0]),
        (_unpack_subbyte_2bit, bytes([228]), 0, [0, 0, 0, 0]),
        (_unpack_subbyte_2bit, bytes([0xFF, 0x1B]), 85, [255] * 4 + [0, 85, 170, 255]),
        (_unpack_subbyte_4bit, bytes([0xA5]), 17, [170, 85]),
        (_unpack_subbyte_4bit, bytes([0xFF]), 17, [255, 255]),
        (_unpack_subbyte_4bit, bytes([0x0F, 0xF0]), 1, [0, 15, 15, 0]),
    ],
)
def test_values(func, data, scale, expected):
    out = bytearray(len(expected))
    assert func(data, out, scale) is None
    assert list(out) == expected


@pytest.mark.parametrize("func, per, top", FORMS)
def test_every_byte_value(func, per, top):
    data = bytes(range(256))
    out = bytearray(len(data) * per)
    func(in_=data, out=out, scale=top)
    bits = 8 // per
    mask = (1 << bits) - 1
    want = [top * ((b >> (8 - bits * (k + 1))) & mask) for b in data for k in range(per)]
    assert list(out) == want
    assert max(out) == 255


@pytest.mark.parametrize("func, per, top", FORMS)
def test_buffer_kinds_and_longer_output(func, per, top):
    data = memoryview(bytearray([0xFF, 0xFF]))
    out = array.array("B", [7] * (2 * per + 3))
    func(data, memoryview(out), 1)
    assert list(out[: 2 * per]) == [(1 << (8 // per)) - 1] * (2 * per)
    assert list(out[2 * per :]) == [7, 7, 7]  # past the samples: untouched


@pytest.mark.parametrize("func, per, top", FORMS)
def test_empty_input(func, per, top):
    func(b"", bytearray(), top)
    out = bytearray(b"xyz")
    func(b"", out, 0)
    assert out == b"xyz"


@pytest.mark.parametrize("func, per, top", FORMS)
def test_scale_checked_first(func, per, top):
    bits = 8 // per
    msg = rf"scale must be in \[0, {top}\] for {bits}-bit unpack"
    for scale in (top + 1, -1):
        # unusable buffers: the scale test comes first
        with pytest.raises(ValueError, match=msg):
            func(None, b"", scale)
    for bad in (2**31, 1.5, None):
        with pytest.raises(TypeError):
            func(b"\x00", bytearray(per), bad)


@pytest.mark.parametrize("func, per, top", FORMS)
def test_output_too_small(func, per, top):
    bits = 8 // per
    data = b"\xff\x55\xaa"
    exact = bytearray(len(data) * per)
    func(data, exact, top)
    short = bytearray(b"\x01" * (len(data) * per - 1))
    with pytest.raises(ValueError, match=f"output buffer too small for {bits}-bit unpack"):
        func(data, short, top)
    assert short == b"\x01" * (len(data) * per - 1)
    short.extend(b"\x00")  # released on the error path


@pytest.mark.parametrize("func, per, top", FORMS)
def test_refused_buffers(func, per, top):
    data = bytearray(b"\x12\x34")
    with pytest.raises(BufferError):
        func(data, bytes(8), 1)  # read-only output
    assert data == b"\x12\x34"
    with pytest.raises(TypeError):
        func(object(), bytearray(8), 1)
    # a strided view is not contiguous: refused by the buffer request
    with pytest.raises(BufferError):
        func(memoryview(b"abcd")[::2], bytearray(8), 1)
    # the buffers were released: the bytearray can be resized again
    data.extend(b"\x00")
