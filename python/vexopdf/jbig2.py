"""JBIG2 decoding for the native /JBIG2Decode stream filter.

The default decoder runs the jbig2dec program when it is installed.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile

from vexopdf._exceptions import DependencyError


def _decoding_error(msg: str) -> Exception:
    from vexopdf._core import DataDecodingError

    return DataDecodingError(msg)


def _read_pbm(data: bytes) -> bytes:
    """Raster bytes of a binary (P4) PBM file."""
    fields: list[bytes] = []
    pos = 0
    while len(fields) < 3:
        while pos < len(data) and data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            end = data.find(b"\n", pos)
            pos = len(data) if end < 0 else end + 1
            continue
        start = pos
        while pos < len(data) and not data[pos : pos + 1].isspace():
            pos += 1
        if start == pos:
            raise _decoding_error("jbig2dec produced a truncated PBM header")
        fields.append(data[start:pos])
    if fields[0] != b"P4":
        raise _decoding_error("jbig2dec produced no binary PBM image")
    try:
        width, height = int(fields[1]), int(fields[2])
    except ValueError as e:
        raise _decoding_error("jbig2dec produced a damaged PBM header") from e
    pos += 1  # the single whitespace byte before the raster
    size = (width + 7) // 8 * height
    raster = data[pos : pos + size]
    if width < 0 or height < 0 or len(raster) != size:
        raise _decoding_error("jbig2dec produced a truncated PBM image")
    return raster


class JBIG2Decoder:
    """Decodes embedded JBIG2 streams with the jbig2dec program."""

    def __init__(self, program: str = "jbig2dec", timeout: float = 60.0):
        self._program = program
        self._timeout = timeout

    def _path(self) -> str | None:
        return shutil.which(self._program)

    def check_available(self) -> None:
        if self._path() is None:
            raise DependencyError("jbig2dec - not installed")

    def decode_jbig2(self, data: bytes, globals: bytes) -> bytes:
        program = self._path()
        if program is None:
            raise DependencyError("jbig2dec - not installed")
        with tempfile.TemporaryDirectory(prefix="vexopdf-jbig2-") as tmp:
            page = os.path.join(tmp, "page.jb2")
            out = os.path.join(tmp, "page.pbm")
            with open(page, "wb") as f:
                f.write(data)
            argv = [program, "--embedded", "--format", "pbm", "--output", out]
            if globals:
                glob = os.path.join(tmp, "globals.jb2")
                with open(glob, "wb") as f:
                    f.write(globals)
                argv.append(glob)
            argv.append(page)
            try:
                subprocess.run(
                    argv, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.PIPE, timeout=self._timeout)
            except OSError as e:
                raise DependencyError(f"jbig2dec could not be run: {e}") from e
            except subprocess.CalledProcessError as e:
                detail = e.stderr.decode("utf-8", "replace").strip() if e.stderr else ""
                raise _decoding_error(f"jbig2dec failed: {detail or e}") from e
            except subprocess.TimeoutExpired as e:
                raise _decoding_error(f"jbig2dec timed out after {e.timeout} s") from e
            with open(out, "rb") as f:
                raster = _read_pbm(f.read())
        # JBIG2 marks black with 1; PDF image samples mark black with 0.
        return bytes(b ^ 0xFF for b in raster)


_decoder = JBIG2Decoder()


def get_decoder() -> JBIG2Decoder:
    """The decoder the native stream filter uses."""
    return _decoder
