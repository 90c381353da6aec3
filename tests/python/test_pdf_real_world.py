"""Documents made by other producers: ghostscript and the qpdf command line."""

import io
import json
import subprocess

import pytest

from conftest import GS_PATTERN, GS_SMALL_IMAGE, GS_TYPE3_FONT, document_shape, run_ghostscript
from vexopdf import _core

# Text pages, a small image, a Type 3 font and a tiling pattern.
POSTSCRIPT = (
    b"""%!PS
/Helvetica findfont 14 scalefont setfont
72 720 moveto (Page one: plain text in Helvetica) show
"""
    + GS_SMALL_IMAGE
    + b"showpage\n"
    + GS_TYPE3_FONT
    + b"/BoxFont findfont 24 scalefont setfont 72 700 moveto (AAA) show\n"
    + GS_PATTERN
    + b"""72 300 200 200 rectfill
/Helvetica findfont 12 scalefont setfont 0 setgray 72 100 moveto (Page two) show
showpage
"""
)


@pytest.fixture(name="gs_pdf", scope="module")
def gs_pdf_fixture(tmp_path_factory):
    import shutil

    gs = shutil.which("gs")
    if gs is None:
        pytest.skip("ghostscript is not installed (scripts/install-deps installs it)")
    return run_ghostscript(gs, tmp_path_factory.mktemp("gs"), POSTSCRIPT)


def open_path(path, **kw):
    with open(path, "rb") as f:
        return _core.Pdf._open(io.BytesIO(f.read()), **kw)


def saved(pdf, **kw):
    out = io.BytesIO()
    pdf._save(out, **kw)
    return out.getvalue()


def page_count(pdf):
    return json.loads(_json(pdf))["qpdf"][1][document_root_pages(pdf)]["value"]["/Count"]


def _json(pdf):
    out = io.BytesIO()
    pdf._write_qpdf_json(out)
    return out.getvalue()


def document_root_pages(pdf):
    objects = json.loads(_json(pdf))["qpdf"][1]
    root = objects["trailer"]["value"]["/Root"]
    return "obj:" + objects["obj:" + root]["value"]["/Pages"]


@pytest.mark.parametrize("mode", [_core.AccessMode.stream, _core.AccessMode.mmap_only])
def test_ghostscript_file_opens_checks_and_round_trips(gs_pdf, mode):
    with open(gs_pdf, "rb") as f:
        pdf = _core.Pdf._open(f, access_mode=mode)
        assert page_count(pdf) == 2
        pdf._check_document_structures()
        assert pdf._count_orphaned_widgets() == 0
        pdf._decode_all_streams_and_discard()
        shape = document_shape(pdf)
        for kw in ({}, {"object_stream_mode": _core.ObjectStreamMode.generate},
                   {"linearize": True}, {"encryption": {"owner": "o"}}):
            again = _core.Pdf._open(io.BytesIO(saved(pdf, **kw)))
            got = document_shape(again)
            if "encryption" in kw:
                got[0].pop("/Extensions", None)
            assert got == shape, kw


def test_ghostscript_file_through_json(gs_pdf):
    pdf = open_path(gs_pdf)
    again = _core.Pdf._from_qpdf_json(io.BytesIO(_json(pdf)))
    assert document_shape(again) == document_shape(pdf)


def test_qpdf_linearized_file(qpdf_exe, gs_pdf, tmp_path):
    out = tmp_path / "lin.pdf"
    subprocess.run([qpdf_exe, "--linearize", str(gs_pdf), str(out)], check=True)
    pdf = open_path(out)
    assert pdf.is_linearized
    report = io.StringIO()
    assert pdf.check_linearization(report) is True
    assert not open_path(gs_pdf).is_linearized


def test_qpdf_object_streams(qpdf_exe, gs_pdf, tmp_path):
    out = tmp_path / "objstm.pdf"
    subprocess.run([qpdf_exe, "--object-streams=generate", str(gs_pdf), str(out)], check=True)
    pdf = open_path(out)
    entries = pdf.get_xref_table().values()
    assert any(e.type == 2 for e in entries)
    assert all(e.offset is None for e in entries if e.type == 2)
    assert document_shape(pdf) == document_shape(open_path(gs_pdf))
    # Without its cross-reference stream the catalog, kept in an object
    # stream, cannot be found.
    with pytest.raises(_core.PdfError, match="unable to find /Root dictionary"):
        open_path(out, ignore_xref_streams=True)


def test_qpdf_json_v2_output_is_read(qpdf_exe, gs_pdf, tmp_path):
    out = tmp_path / "doc.json"
    subprocess.run([qpdf_exe, "--json-output=2", str(gs_pdf), str(out)], check=True)
    # Stream data is read from the JSON when it is needed: the source stays open.
    source = open(out, "rb")
    pdf = _core.Pdf._from_qpdf_json(source, "qpdf json")
    assert document_shape(pdf) == document_shape(open_path(gs_pdf))
    # And what the module writes, the command line reads.
    mine = tmp_path / "mine.json"
    mine.write_bytes(_json(pdf))
    back = tmp_path / "back.pdf"
    subprocess.run([qpdf_exe, "--json-input", str(mine), str(back)], check=True)
    assert document_shape(open_path(back)) == document_shape(pdf)


def test_module_output_passes_qpdf_check(qpdf_exe, gs_pdf, tmp_path):
    pdf = open_path(gs_pdf)
    for i, kw in enumerate([{}, {"linearize": True}, {"encryption": {"R": 4, "user": "u", "owner": "o"}},
                            {"object_stream_mode": _core.ObjectStreamMode.generate, "qdf": False}]):
        path = tmp_path / f"out{i}.pdf"
        with open(path, "wb") as f:
            pdf._save(f, **kw)
        result = subprocess.run([qpdf_exe, "--check", "--password=u", str(path)],
                                capture_output=True, text=True)
        assert result.returncode == 0, result.stdout + result.stderr
        assert "No syntax or stream encoding errors found" in result.stdout


@pytest.mark.parametrize("damage", ["startxref", "truncate", "shifted_offsets"])
def test_hand_damaged_copies(gs_pdf, damage):
    data = gs_pdf.read_bytes()
    if damage == "startxref":
        at = data.rindex(b"startxref")
        data = data[:at] + b"startxref\n123456\n%%EOF\n"
    elif damage == "truncate":
        data = data[: len(data) * 3 // 4]
    else:
        first_line = data.index(b"\n") + 1
        data = data[:first_line] + b"%shifted\n" + data[first_line:]
    pdf = _core.Pdf._open(io.BytesIO(data))
    assert pdf.get_warnings()
    # What recovery found can be written and read back.
    again = _core.Pdf._open(io.BytesIO(saved(pdf)))
    assert document_shape(again) == document_shape(pdf)
