"""Python helpers that the native module calls back into."""

from __future__ import annotations

import re

_ROMAN = (
    (1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"),
    (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i"),
)


def _roman(n: int) -> str:
    out = []
    for value, letters in _ROMAN:
        count, n = divmod(n, value)
        out.append(letters * count)
    return "".join(out)


def _letters(n: int) -> str:
    # Page-label letters repeat one letter: a..z, aa..zz, aaa..
    count, index = divmod(n - 1, 26)
    return chr(ord("a") + index) * (count + 1)


def _text(obj) -> str:
    return obj if isinstance(obj, str) else str(obj)


def label_from_label_dict(label_dict) -> str:
    """The page label text for a page-label dictionary (/S style, /P prefix, /St number)."""
    style = _text(label_dict["/S"]) if "/S" in label_dict else ""
    prefix = _text(label_dict["/P"]) if "/P" in label_dict else ""
    number = int(label_dict["/St"]) if "/St" in label_dict else 1
    if style == "/D":
        body = str(number)
    elif style in ("/R", "/r"):
        body = _roman(number) if number > 0 else ""
        body = body.upper() if style == "/R" else body
    elif style in ("/A", "/a"):
        body = _letters(number) if number > 0 else ""
        body = body.upper() if style == "/A" else body
    else:
        body = ""
    return prefix + body


_XMP_VERSION = (
    re.compile(rb'(pdf:PDFVersion\s*=\s*")[^"]*(")'),
    re.compile(rb"(pdf:PDFVersion\s*=\s*')[^']*(')"),
    re.compile(rb"(<pdf:PDFVersion>)[^<]*(</pdf:PDFVersion>)"),
)


def update_xmp_pdfversion(pdf, version: str) -> None:
    """Set the PDF version recorded in the document's XMP metadata, if it records one."""
    root = pdf.Root
    try:
        has_metadata = "/Metadata" in root
    except TypeError:
        # Without key lookup on objects the metadata cannot be read or
        # rewritten from here; saving goes on without it.
        return
    if not has_metadata:
        return
    metadata = root["/Metadata"]
    read_bytes = getattr(metadata, "read_bytes", None)
    if read_bytes is None:
        # Stream data cannot be read through this object model yet.
        return
    data = read_bytes()
    new = data
    for pattern in _XMP_VERSION:
        new = pattern.sub(lambda m: m.group(1) + version.encode("ascii") + m.group(2), new)
    if new != data:
        # The data were decoded on reading, so they are stored unfiltered.
        metadata._write(new, None, None)
