"""vexopdf: PDF documents over qpdf.

The native part is ``vexopdf._core``; this package adds the small Python
pieces that the native code calls back into.
"""

from __future__ import annotations

import sys


def _check_python(version_info) -> None:
    """Refuses an interpreter older than the native module needs.

    The module uses the stable C API of Python 3.12, and an older interpreter
    would otherwise fail on a missing symbol while loading it.
    """
    if tuple(version_info[:2]) < (3, 12):
        running = ".".join(str(part) for part in version_info[:3])
        raise ImportError(f"vexopdf needs Python 3.12 or later; this is Python {running}")


_check_python(sys.version_info)

from vexopdf import _core  # noqa: E402  (only after the version check)

__all__ = ["PdfInlineImage"]


def _unparse_operand(item) -> bytes:
    """Content-stream text of one operand of an inline image's dictionary."""
    from decimal import Decimal

    unparse = getattr(item, "unparse", None)
    if unparse is not None:
        out = unparse()
        return out.encode() if isinstance(out, str) else bytes(out)
    if item is None:
        return b"null"
    if isinstance(item, bool):
        return b"true" if item else b"false"
    if isinstance(item, (int, Decimal)):
        return str(item).encode("ascii")
    if isinstance(item, float):
        return repr(item).encode("ascii")
    if isinstance(item, str):
        return item.encode()
    if isinstance(item, (bytes, bytearray)):
        return bytes(item)
    raise TypeError(f"cannot unparse inline image operand of type {type(item).__name__}")


class PdfInlineImage:
    """An inline image of a content stream (``BI`` ... ``ID`` ... ``EI``)."""

    def __init__(self, *, image_data, image_object, resources=None):
        self._data = image_data
        self._image_object = tuple(image_object)
        self._resources = resources

    def _raw_data(self) -> bytes:
        data = self._data
        if isinstance(data, (bytes, bytearray)):
            return bytes(data)
        unparse = getattr(data, "unparse", None)
        if unparse is not None:
            out = unparse()
            return out.encode() if isinstance(out, str) else bytes(out)
        return bytes(data)

    def unparse(self) -> bytes:
        head = b" ".join([b"BI", *(_unparse_operand(x) for x in self._image_object), b"ID"])
        return head + b" " + self._raw_data() + b" EI"

    def __repr__(self) -> str:
        return f"<vexopdf.PdfInlineImage operands={len(self._image_object)}>"
