"""The attachments mapping of a document."""

import gc
import io
import subprocess

import pytest

from conftest import make_pdf, page_objects
from vexopdf import _core
from vexopdf._core import AttachedFileSpec, Name


def af_items(pdf):
    return list(pdf.Root.AF) if "/AF" in pdf.Root else None


def test_bytes_entry(pdf):
    att = pdf.attachments
    assert repr(att) == "<vexopdf._core.Attachments: []>"
    assert len(att) == 0 and not att._has_embedded_files
    att["a.txt"] = b"hello"
    spec = att["a.txt"]
    assert isinstance(spec, AttachedFileSpec)
    assert spec.filename == "a.txt" and spec.description == ""
    assert spec.relationship == Name("/Unspecified")
    assert spec.get_file().read_bytes() == b"hello" and spec.get_file().mime_type == ""
    assert af_items(pdf) == [spec.obj]
    assert pdf.attachments._has_embedded_files


def test_spec_entries_and_af_array(pdf):
    att = pdf.attachments
    unnamed = AttachedFileSpec(pdf, b"1")
    named = AttachedFileSpec(pdf, b"2", filename="c.txt")
    att["b.txt"] = unnamed
    att["z.txt"] = named
    assert att["b.txt"].filename == "b.txt"
    assert att["z.txt"].filename == "c.txt"
    assert repr(att) == "<vexopdf._core.Attachments: ['b.txt', 'z.txt']>"
    assert list(att) == ["b.txt", "z.txt"] and len(att) == 2
    att["z.txt"] = named  # same spec again: still once in /AF
    assert len(af_items(pdf)) == 2
    replacement = AttachedFileSpec(pdf, b"3", filename="d.txt")
    att["z.txt"] = replacement
    af = af_items(pdf)
    assert len(af) == 2 and replacement.obj in af and att["z.txt"].filename == "d.txt"
    del att["b.txt"]
    del att["z.txt"]
    assert len(att) == 0 and "/AF" not in pdf.Root


def test_missing_names(pdf):
    att = pdf.attachments
    att["x"] = b""
    with pytest.raises(KeyError, match="nothere"):
        att["nothere"]
    with pytest.raises(KeyError, match="nothere"):
        del att["nothere"]
    assert list(att) == ["x"]
    assert "x" in att and "y" not in att
    for bad in (1, None):
        with pytest.raises(TypeError):
            att[bad] = b"1"
    with pytest.raises(TypeError):
        att["v"] = "text"


def test_iteration_is_a_snapshot(pdf):
    att = pdf.attachments
    att["a"] = b"1"
    seen = []
    for name in att:
        seen.append(name)
        att["b"] = b"2"
    assert seen == ["a"] and list(att) == ["a", "b"]


def test_mapping_keeps_its_document_alive():
    pdf = _core.Pdf.new()
    att = pdf.attachments
    del pdf
    gc.collect()
    att["kept"] = b"data"
    assert att["kept"].get_file().read_bytes() == b"data"


def test_against_the_qpdf_command_line(qpdf_exe, tmp_path):
    src = tmp_path / "in.pdf"
    src.write_bytes(make_pdf(page_objects(1)))
    payload = tmp_path / "note.txt"
    payload.write_bytes(b"from qpdf\n")
    made = tmp_path / "made.pdf"
    subprocess.run([qpdf_exe, str(src), str(made), "--add-attachment", str(payload),
                    "--mimetype=text/plain", "--description=by qpdf", "--"], check=True)
    pdf = _core.Pdf._open(io.BytesIO(made.read_bytes()))
    att = pdf.attachments
    assert list(att) == ["note.txt"]
    spec = att["note.txt"]
    assert spec.description == "by qpdf"
    assert spec.get_file().read_bytes() == b"from qpdf\n"
    assert spec.get_file().mime_type == "text/plain"
    att["second.bin"] = b"\x00\x01"
    del att["note.txt"]
    out = tmp_path / "out.pdf"
    with open(out, "wb") as f:
        pdf._save(f)
    listed = subprocess.run([qpdf_exe, str(out), "--list-attachments"], capture_output=True, text=True)
    assert listed.returncode == 0, listed.stderr
    assert "second.bin" in listed.stdout and "note.txt" not in listed.stdout
