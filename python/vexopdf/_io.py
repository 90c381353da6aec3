"""File descriptors behind Python streams, for the native input and output paths."""

from __future__ import annotations

import io
import os


def _seekable_fd(stream) -> int | None:
    try:
        if not stream.seekable():
            return None
        fd = stream.fileno()
    except (AttributeError, OSError, ValueError, io.UnsupportedOperation):
        return None
    if not isinstance(fd, int) or isinstance(fd, bool) or fd < 0:
        return None
    try:
        os.lseek(fd, 0, os.SEEK_CUR)
    except OSError:
        return None
    return fd


def input_fd(stream) -> int | None:
    """The descriptor behind a seekable stream, else None."""
    return _seekable_fd(stream)


def output_fd(stream) -> int | None:
    """The descriptor behind a seekable stream, else None.

    Buffered data is flushed first so that writes through the descriptor land
    after it.
    """
    fd = _seekable_fd(stream)
    if fd is not None:
        try:
            stream.flush()
        except (AttributeError, OSError, ValueError):
            return None
    return fd
