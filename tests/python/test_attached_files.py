"""Attached file specifications and the embedded files they hold."""

import hashlib
import io
import subprocess

import pytest

from conftest import make_pdf, page_objects
from vexopdf import _core
from vexopdf._core import AttachedFileSpec, Name, NameTree


def test_spec_from_bytes_alone(pdf):
    spec = AttachedFileSpec(pdf, b"abc")
    assert spec.relationship == Name("/Unspecified")
    assert spec.description == "" and spec.filename == ""
    assert repr(spec) == "<vexopdf._core.AttachedFileSpec description ''>"
    f = spec.get_file()
    assert f.read_bytes() == b"abc" and f.size == 3
    assert f.mime_type == "" and f._creation_date == "" and f._mod_date == ""
    assert "/Subtype" not in f.obj
    assert f.md5 == hashlib.md5(b"abc").digest()
    # nothing registered in the document
    assert "/AF" not in pdf.Root and "/Names" not in pdf.Root


def test_metadata_round_trip(pdf):
    spec = AttachedFileSpec(
        pdf,
        b"\x00\x01data",
        description="Überblick",
        filename="notes é.txt",
        mime_type="text/plain",
        creation_date="D:20200102030405Z",
        mod_date="D:20210102030405Z",
        relationship=Name("/Data"),
    )
    assert repr(spec) == "<vexopdf._core.AttachedFileSpec for 'notes é.txt', description 'Überblick'>"
    assert spec.relationship == Name("/Data")
    names = spec.get_all_filenames()
    assert names == {Name("/F"): "notes é.txt".encode(), Name("/UF"): "notes é.txt".encode()}
    assert all(isinstance(v, bytes) for v in names.values())
    f = spec.get_file(Name("/UF"))
    assert (f.mime_type, f._creation_date, f._mod_date) == (
        "text/plain",
        "D:20200102030405Z",
        "D:20210102030405Z",
    )
    f.mime_type = "application/octet-stream"
    f._mod_date = "D:20220101000000Z"
    spec.description = "new"
    spec.filename = "b.bin"
    again = spec.get_file()
    assert again.mime_type == "application/octet-stream" and again._mod_date == "D:20220101000000Z"
    assert spec.description == "new" and spec.filename == "b.bin"


def test_relationship_property(pdf):
    spec = AttachedFileSpec(pdf, b"x", relationship=_core.String("text"))
    assert spec.relationship is None
    with pytest.raises(KeyError, match="/AFRelationship"):
        spec.relationship = None
    spec.relationship = _core.String("kept")
    assert spec.relationship == _core.String("kept")
    spec.relationship = Name("/Source")
    assert spec.relationship == Name("/Source")
    other = _core.Pdf.new()
    with pytest.raises(_core.ForeignObjectError):
        spec.relationship = other.make_indirect({"/A": 1})
    with pytest.raises(Exception):
        spec.relationship = object()
    assert spec.relationship == Name("/Source")
    spec.relationship = None
    assert spec.relationship is None


@pytest.mark.parametrize(
    "call",
    [
        lambda pdf: AttachedFileSpec(pdf, "text"),
        lambda pdf: AttachedFileSpec(pdf, b"x", description=None),
        lambda pdf: AttachedFileSpec(pdf, b"x", "positional description"),
        lambda pdf: AttachedFileSpec(pdf, b"x").get_file(_core.String("/F")),
        lambda pdf: _core.AttachedFile(),
    ],
)
def test_refused_arguments(pdf, call):
    with pytest.raises(TypeError):
        call(pdf)


def test_qpdf_reads_the_attachment(pdf, qpdf_exe, tmp_path):
    base = _core.Pdf._open(io.BytesIO(make_pdf(page_objects(1))))
    spec = AttachedFileSpec(base, b"payload bytes\n", filename="p.txt", description="about p",
                            mime_type="text/plain")
    tree = NameTree.new(base)
    tree["p.txt"] = spec.obj
    base.Root.Names = _core._new_dictionary({"/EmbeddedFiles": tree.obj})
    out = tmp_path / "attached.pdf"
    with open(out, "wb") as f:
        base._save(f)
    shown = subprocess.run([qpdf_exe, str(out), "--show-attachment=p.txt"], capture_output=True)
    assert shown.returncode == 0, shown.stderr
    assert shown.stdout == b"payload bytes\n"
    listed = subprocess.run([qpdf_exe, str(out), "--list-attachments", "--verbose"],
                            capture_output=True, text=True)
    assert "text/plain" in listed.stdout and "about p" in listed.stdout
