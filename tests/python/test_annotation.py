"""Annotations: their entries, appearance streams and page content."""

import enum
import io

import pytest

from conftest import make_pdf, stream_object
from vexopdf import _core
from vexopdf._core import Annotation, AnnotationFlag

name = _core._new_name

FORM = b"/Type /XObject /Subtype /Form /BBox [ 0 0 100 50 ] "


def annotated_pdf():
    return make_pdf(
        {
            1: b"<< /Type /Catalog /Pages 2 0 R >>",
            2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents 4 0 R"
            b" /Annots [ 5 0 R 6 0 R 7 0 R ] >>",
            4: stream_object(b""),
            # A check box: its normal appearance has one stream per state.
            5: b"<< /Type /Annot /Subtype /Widget /Rect [ 100 100 200 150 ] /F 20 /AS /On"
            b" /AP << /N << /On 8 0 R /Off 9 0 R >> /D << /On 10 0 R >> >> >>",
            # Hidden, one appearance stream, and an /AS that is a string.
            6: b"<< /Type /Annot /Subtype /Square /Rect [ 0 0 100 50 ] /F 6 /AS (On)"
            b" /AP << /N 10 0 R >> >>",
            7: b"<< /Type /Annot /Rect [ 1 2 3 4 ] >>",
            8: stream_object(b"0 0 1 rg 0 0 100 50 re f", FORM),
            9: stream_object(b"1 0 0 rg 0 0 100 50 re f", FORM),
            10: stream_object(b"0 g 0 0 100 50 re S", FORM),
        }
    )


@pytest.fixture(name="annots")
def annots_fixture():
    pdf = _core.Pdf._open(io.BytesIO(annotated_pdf()))
    return pdf, [Annotation(a) for a in pdf.Root.Pages.Kids[0].Annots]


def test_flag_enumeration():
    assert issubclass(AnnotationFlag, enum.IntFlag)
    members = [(m.name, m.value) for m in AnnotationFlag]
    assert members == [
        ("invisible", 1), ("hidden", 2), ("print", 4), ("no_zoom", 8), ("no_rotate", 16),
        ("no_view", 32), ("read_only", 64), ("locked", 128), ("toggle_no_view", 256),
        ("locked_contents", 512),
    ]


def test_entries(annots):
    _, (box, square, bare) = annots
    assert isinstance(box, _core.ObjectHelper)
    assert box.subtype == name("/Widget") and square.subtype == name("/Square")
    assert bare.subtype is None
    assert box.rect == _core.Rectangle(100, 100, 200, 150)
    assert bare.rect == _core.Rectangle(1, 2, 3, 4)
    assert type(box.flags) is int and box.flags == 20
    assert box.flags & AnnotationFlag.print and not box.flags & AnnotationFlag.hidden
    assert square.flags & AnnotationFlag.hidden and bare.flags == 0
    assert box.appearance_state == name("/On")
    # A string where a name belongs, and no /AS at all, both read as None.
    assert square.appearance_state is None and bare.appearance_state is None
    assert box.appearance_dict.N.On.objgen == (8, 0)
    assert bare.appearance_dict is None


def test_appearance_streams(annots):
    _, (box, square, bare) = annots
    # Without a state qpdf picks the one /AS names.
    assert box.get_appearance_stream(name("/N")).objgen == (8, 0)
    assert box.get_appearance_stream(name("/N"), name("/Off")).objgen == (9, 0)
    assert box.get_appearance_stream(name("/D")).objgen == (10, 0)
    assert box.get_appearance_stream(name("/R")) is None
    assert square.get_appearance_stream(name("/N")).objgen == (10, 0)
    assert bare.get_appearance_stream(name("/N")) is None
    with pytest.raises(TypeError):
        box.get_appearance_stream("/N")


def test_page_content_for_appearance(annots):
    _, (box, square, _bare) = annots
    content = box.get_page_content_for_appearance(name("/Fx0"), 0)
    assert isinstance(content, bytes)
    assert b"/Fx0 Do" in content and content.startswith(b"q")
    # The page's rotation applies to an annotation flagged no_rotate.
    assert box.flags & AnnotationFlag.no_rotate
    assert box.get_page_content_for_appearance(name("/Fx0"), 90) != content
    # Hidden annotations are left out by default, kept when nothing is forbidden.
    assert square.get_page_content_for_appearance(name("/Fx1"), 0) == b""
    assert b"/Fx1 Do" in square.get_page_content_for_appearance(name("/Fx1"), 0, 0, 0)
    # A required flag the annotation lacks excludes it too.
    assert box.get_page_content_for_appearance(
        name("/Fx0"), 0, required_flags=int(AnnotationFlag.locked)) == b""
    with pytest.raises(TypeError):
        box.get_page_content_for_appearance(name("/Fx0"), 0.5)


def test_annotation_does_not_hold_document(annots):
    pdf, (box, _square, _bare) = annots
    del annots
    assert box.rect.width == 100


def test_bad_arguments():
    with pytest.raises(TypeError):
        Annotation("not an object")
    with pytest.raises(TypeError):
        Annotation(obj=_core._new_dictionary({}))
    # A dictionary of no document still reads.
    loose = Annotation(_core._new_dictionary({"/Subtype": name("/Text")}))
    assert loose.subtype == name("/Text") and loose.flags == 0
