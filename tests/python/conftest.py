"""Shared helpers of the vexopdf._core tests."""

import os
import subprocess
import sys

import pytest


def run_python(code, env_update=None, env_remove=()):
    """Runs code in a fresh interpreter with this test's environment."""
    env = dict(os.environ)
    for name in env_remove:
        env.pop(name, None)
    env.update(env_update or {})
    return subprocess.run(
        [sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=120
    )


@pytest.fixture(name="run_python")
def run_python_fixture():
    return run_python


@pytest.fixture(name="explicit")
def explicit_fixture():
    """The explicit conversion mode for one test, restored afterwards."""
    from vexopdf import _core

    previous = _core._set_explicit_conversion_mode(True)
    yield
    _core._set_explicit_conversion_mode(previous)


@pytest.fixture(name="pdf")
def pdf_fixture():
    """A new empty document."""
    from vexopdf import _core

    return _core.Pdf.new()


@pytest.fixture(name="qpdf_exe")
def qpdf_exe_fixture():
    """The qpdf command line of the qpdf the module is built against."""
    exe = os.environ.get("ZORV_QPDF_EXE", "")
    if not exe:
        pytest.skip("ZORV_QPDF_EXE is not set (run the tests through ctest)")
    assert os.access(exe, os.X_OK), exe
    return exe


# PostScript that defines the Type 3 font /BoxFont, whose "A" is a filled box.
GS_TYPE3_FONT = b"""8 dict begin
/FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def
/Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for Encoding 65 /box put
/BuildChar {pop 1000 0 0 0 1000 1000 setcachedevice 0 0 1000 1000 rectfill} def
currentdict end /BoxFont exch definefont pop
"""

# PostScript that makes a red tiling pattern the current colour.
GS_PATTERN = b"""<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10
   /PaintProc { pop 1 0 0 setrgbcolor 0 0 5 5 rectfill } >> matrix makepattern setpattern
"""

# PostScript that draws a small checkered image, which ghostscript writes
# inline, at 72 600.
GS_SMALL_IMAGE = b"""gsave 72 600 translate 40 40 scale
8 8 8 [8 0 0 8 0 0] {<00ff00ff00ff00ff ff00ff00ff00ff00 00ff00ff00ff00ff ff00ff00ff00ff00
00ff00ff00ff00ff ff00ff00ff00ff00 00ff00ff00ff00ff ff00ff00ff00ff00>} image
grestore
"""


def assert_waits_for_lock(pdf, call):
    """Runs call while another thread holds pdf's lock for a moment, and checks
    that the call finished only after the lock was let go."""
    import threading

    held, release, order = threading.Event(), threading.Event(), []

    def holder():
        pdf._acquire_lock()
        held.set()
        release.wait()
        order.append("released")
        pdf._release_lock()

    thread = threading.Thread(target=holder)
    thread.start()
    held.wait()
    threading.Timer(0.05, release.set).start()
    call()
    order.append("called")
    thread.join()
    assert order == ["released", "called"]


def stream_object(data, extra=b""):
    """The body of a stream object holding data as it stands."""
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def make_pdf(objects, root=1, trailer_extra=b"", eol=b"\n"):
    """A PDF file with a correct cross-reference table.

    objects maps object numbers to the bytes between "obj" and "endobj".
    """
    out = bytearray(b"%PDF-1.7" + eol + b"%\xe2\xe3\xcf\xd3" + eol)
    offsets = {}
    for n in sorted(objects):
        offsets[n] = len(out)
        out += b"%d 0 obj" % n + eol + objects[n] + eol + b"endobj" + eol
    size = max(objects) + 1
    xref = len(out)
    out += b"xref" + eol + b"0 %d" % size + eol
    for n in range(size):
        if n in offsets:
            out += b"%010d 00000 n \n" % offsets[n]
        else:
            out += b"0000000000 65535 f \n"
    out += b"trailer" + eol + b"<< /Size %d /Root %d 0 R %s>>" % (size, root, trailer_extra)
    out += eol + b"startxref" + eol + b"%d" % xref + eol + b"%%EOF" + eol
    return bytes(out)


def page_objects(count=1, first=3):
    """Catalog (1), page tree (2) and count pages with one content stream each."""
    kids = b" ".join(b"%d 0 R" % (first + 2 * i) for i in range(count))
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ %s ] /Count %d /MediaBox [ 0 0 200 200 ] >>" % (kids, count),
    }
    for i in range(count):
        page, content = first + 2 * i, first + 2 * i + 1
        objects[page] = b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R >>" % content
        objects[content] = stream_object(b"BT /F1 12 Tf 10 10 Td (page %d) Tj ET" % (i + 1))
    return objects


def json_objects(pdf):
    """Every object of a document as qpdf's JSON (version 2) gives it."""
    import io
    import json

    out = io.BytesIO()
    pdf._write_qpdf_json(out)
    return json.loads(out.getvalue())["qpdf"][1]


@pytest.fixture(name="gs_exe")
def gs_exe_fixture():
    """Ghostscript, for documents made by another producer."""
    import shutil

    exe = shutil.which("gs")
    if exe is None:
        pytest.skip("ghostscript is not installed (scripts/install-deps installs it)")
    return exe


def run_ghostscript(gs_exe, folder, postscript):
    """The PDF file that ghostscript's pdfwrite makes of a PostScript program."""
    import subprocess

    ps = folder / "in.ps"
    ps.write_bytes(postscript)
    out = folder / "gs.pdf"
    # Its scratch files go to the test's own folder, not the shared temp
    # folder that other tests watch.
    env = dict(os.environ, TMPDIR=str(folder))
    subprocess.run([gs_exe, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + str(out), str(ps)], check=True, capture_output=True, env=env)
    return out


def document_shape(pdf):
    """The objects reachable from the catalog, in the order a walk meets them.

    References become ("ref", index) so that documents compare equal however
    a writer numbered their objects.
    """
    import re

    objects = json_objects(pdf)
    order = {}
    shapes = []

    def walk(value):
        if isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
            if value not in order:
                order[value] = len(shapes)
                shapes.append(None)
                shapes[order[value]] = walk_object(objects.get("obj:" + value, {"value": None}))
            return ("ref", order[value])
        if isinstance(value, dict):
            return {k: walk(v) for k, v in value.items()}
        if isinstance(value, list):
            return [walk(v) for v in value]
        return value

    def walk_object(obj):
        if "stream" in obj:
            return {"dict": walk(obj["stream"]["dict"]), "data": obj["stream"].get("data")}
        return walk(obj["value"])

    walk(objects["trailer"]["value"]["/Root"])
    return shapes
