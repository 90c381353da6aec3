"""Page: a page dictionary read and changed through qpdf's page helper."""

import copy
import gc
import io
import json
import re
import sys
import warnings
import weakref

import pytest

from conftest import GS_PATTERN, GS_SMALL_IMAGE, GS_TYPE3_FONT, make_pdf, run_ghostscript, stream_object
from vexopdf import _core
from vexopdf._core import Page, Rectangle, StreamParser, Token, TokenFilter, TokenType

name = _core._new_name

IMAGE = b"/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray " \
        b"/BitsPerComponent 8 "
FORM = b"/Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ] "


def three_pages(extra=b"", catalog=b""):
    """Three pages under one /Pages node; extra goes into the node, catalog
    into the catalog."""
    return make_pdf(
        {
            1: b"<< /Type /Catalog /Pages 2 0 R " + catalog + b">>",
            2: b"<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 200 100 ] "
            + extra
            + b">>",
            3: b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
            4: b"<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
            5: b"<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
            6: stream_object(b"0 0 m 10 10 l S"),
            7: stream_object(b"1 0 0 rg 0 0 5 5 re f"),
            8: stream_object(b""),
        }
    )


def one_page(page=b"", node=b"", contents=b"0 0 m 10 10 l S", catalog=b"", more=None):
    """One page: page and node are extra entries of the page and of its /Pages node."""
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R " + catalog + b">>",
        2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 " + node + b">>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page + b">>",
        4: stream_object(contents),
    }
    objects.update(more or {})
    return make_pdf(objects)


def open_bytes(data, **kw):
    return _core.Pdf._open(io.BytesIO(data), **kw)


def first_page(data, **kw):
    """The first page of a document opened from data, and the document."""
    pdf = open_bytes(data, **kw)
    return Page(pdf.Root.Pages.Kids[0]), pdf


def as_tree(data):
    """A document whose pages inherit from their /Pages node as it is stored."""
    return first_page(data, inherit_page_attributes=False)


@pytest.fixture(name="doc")
def doc_fixture():
    return open_bytes(three_pages())


def pages_of(pdf):
    return [Page(kid) for kid in pdf.Root.Pages.Kids]


def saved(pdf):
    """The document written and read back (keep it while its objects are used)."""
    out = io.BytesIO()
    pdf._save(out)
    return open_bytes(out.getvalue())


def content_of(page):
    """The page's content, all streams joined."""
    page.contents_coalesce()
    return page.obj.Contents.read_bytes()


class TestIdentity:
    def test_page_is_an_object_helper_over_the_page_dictionary(self, doc):
        page = pages_of(doc)[1]
        assert isinstance(page, _core.ObjectHelper)
        assert page.obj.objgen == (4, 0)
        # A page made from a page shares the dictionary.
        again = Page(page)
        assert again.obj.objgen == (4, 0) and again == page
        again.Marker = 1
        assert page.Marker == 1
        with pytest.raises(TypeError):
            Page(42)

    def test_pages_are_unhashable(self, doc):
        assert Page.__hash__ is None
        with pytest.raises(TypeError, match="unhashable"):
            hash(pages_of(doc)[0])
        with pytest.raises(TypeError):
            {pages_of(doc)[0]}

    def test_shallow_copy_is_a_new_page_object(self, doc):
        page = pages_of(doc)[0]
        other = copy.copy(page)
        assert type(other) is Page
        assert other.obj.is_indirect and other.obj.objgen != page.obj.objgen
        assert other.obj.Contents.objgen == page.obj.Contents.objgen
        # Not in the page tree until someone puts it there.
        with pytest.raises(ValueError, match="^Page is not consistently registered with Pdf$"):
            other.index

    def test_pdf_takes_attributes_of_its_own(self, doc):
        doc.anything = [1, 2]
        assert doc.anything == [1, 2]
        del doc.anything
        assert not hasattr(doc, "anything")


class TestIndexAndLabel:
    def test_index_is_the_position_in_the_document(self, doc):
        assert [p.index for p in pages_of(doc)] == [0, 1, 2]

    def test_index_errors(self, doc):
        loose = Page(_core._new_dictionary({"/Type": name("/Page")}))
        for member in ("index", "label"):
            with pytest.raises(ValueError, match="^Page is not attached to a Pdf$"):
                getattr(loose, member)
        # A page object of the document that is not in its page tree.
        stray = doc.make_indirect(_core._new_dictionary({"/Type": name("/Page")}))
        with pytest.raises(ValueError, match="^Page is not consistently registered with Pdf$"):
            Page(stray).index

    def test_labels_without_page_labels_count_from_one(self, doc):
        assert [p.label for p in pages_of(doc)] == ["1", "2", "3"]

    def test_labels_from_the_document_page_labels(self):
        pdf = open_bytes(three_pages(catalog=b"/PageLabels << /Nums [ 0 << /S /r >> "
                                     b"2 << /S /D /P (A-) /St 5 >> ] >> "))
        assert [p.label for p in pages_of(pdf)] == ["i", "ii", "A-5"]

    def test_labels_set_by_the_qpdf_command_line(self, qpdf_exe, tmp_path):
        import subprocess

        src = tmp_path / "in.pdf"
        out = tmp_path / "out.pdf"
        src.write_bytes(three_pages())
        subprocess.run([qpdf_exe, str(src), str(out), "--set-page-labels", "1:R", "3:a/2/x-",
                        "--"], check=True)
        pdf = open_bytes(out.read_bytes())
        assert [p.label for p in pages_of(pdf)] == ["I", "II", "x-b"]

    def test_label_goes_through_the_package_helper(self, doc, monkeypatch):
        import vexopdf._cpphelpers as helpers

        labelled = open_bytes(three_pages(catalog=b"/PageLabels << /Nums [ 0 << /S /D >> ] >> "))
        page = pages_of(labelled)[2]
        seen = []

        def fake(label_dict):
            seen.append(label_dict)
            return "page-three"

        monkeypatch.setattr(helpers, "label_from_label_dict", fake)
        assert page.label == "page-three"
        assert isinstance(seen[0], _core.Object) and seen[0].St == 3

        def boom(label_dict):
            raise LookupError("no label here")

        monkeypatch.setattr(helpers, "label_from_label_dict", boom)
        with pytest.raises(LookupError, match="no label here"):
            page.label
        # The result is a str as it stands, or refused.
        monkeypatch.setattr(helpers, "label_from_label_dict", lambda d: "p\x00 3\udc80")
        assert page.label == "p\x00 3\udc80"
        monkeypatch.setattr(helpers, "label_from_label_dict", lambda d: 7)
        with pytest.raises(RuntimeError):
            page.label
        # The helper module is imported on every call.
        monkeypatch.setitem(sys.modules, "vexopdf._cpphelpers", None)
        with pytest.raises(ImportError):
            page.label
        # Pages without labels never need it.
        assert pages_of(doc)[0].label == "1"


class TestRotation:
    @pytest.mark.parametrize(
        "where, value, expected",
        [
            ("page", b"-90", 270),
            ("node", b"-90", 270),
            ("page", b"450", 90),
            ("node", b"450", 90),
            ("page", b"-720", 0),
            ("page", b"90.0", 0),
            ("page", b"/Ninety", 0),
            ("page", b"null", 0),
            (None, None, 0),
        ],
    )
    def test_rotation_is_read_and_folded(self, where, value, expected):
        entry = b"/Rotate " + value + b" " if value else b""
        page, _ = as_tree(one_page(page=entry if where == "page" else b"",
                                   node=entry if where == "node" else b""))
        assert page.rotation == expected
        # Reading changes nothing (qpdf drops a key whose value is null).
        assert ("/Rotate" in page.obj) == (where == "page" and value != b"null")

    def test_setting_rotation_is_absolute_on_the_page(self):
        page, pdf = as_tree(one_page(node=b"/Rotate 180 "))
        page.rotation = 90
        assert page.rotation == 90 and page.obj.Rotate == 90
        assert pdf.Root.Pages.Rotate == 180

    def test_qpdf_decides_which_angles_it_takes(self):
        page, _ = as_tree(one_page())
        with pytest.raises(_core.QpdfRuntimeError, match="multiple of 90"):
            page.rotation = 45
        with pytest.raises(TypeError):
            page.rotation = 2**31
        with pytest.raises(TypeError):
            page.rotation = "90"
        assert page.rotation == 0

    RELATIVE = object()

    @pytest.mark.parametrize(
        "args, kwargs, expected, warns",
        [
            ((90,), {}, 90, False),
            ((90,), {"relative": True}, 180, False),
            ((90,), {"relative": False}, 90, False),
            ((90, True), {}, 180, True),
            # The positional value wins over the keyword.
            ((90, True), {"relative": False}, 180, True),
            ((90, 0), {"relative": True}, 90, True),
            # Any object is tested for truth.
            ((90,), {"relative": [1]}, 180, False),
            ((90,), {"relative": []}, 90, False),
            ((-90,), {"relative": True}, 0, False),
        ],
    )
    def test_rotate(self, args, kwargs, expected, warns):
        page, _ = as_tree(one_page(page=b"/Rotate 90 "))
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            page.rotate(*args, **kwargs)
        assert page.rotation == expected
        deprecations = [w for w in caught if w.category is DeprecationWarning]
        assert len(deprecations) == (1 if warns else 0)
        if warns:
            assert str(deprecations[0].message) == (
                "Passing 'relative' as a positional argument to Page.rotate() is deprecated; "
                "pass it as a keyword argument instead, e.g. page.rotate(90, relative=True). "
                "Positional support will be removed in vexopdf 11."
            )
            # Attributed to the caller's line.
            assert deprecations[0].filename == __file__

    def test_rotate_refusals_leave_the_page_alone(self):
        page, _ = as_tree(one_page(page=b"/Rotate 90 "))
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            with pytest.raises(TypeError) as err:
                page.rotate(90, True, 1)
            assert str(err.value) == "rotate() takes at most 2 positional arguments but 3 were given"
            with pytest.raises(TypeError, match="but 4 were given"):
                page.rotate(90, True, 1, 2)
        assert not caught
        # A warning made an error stops the call before it rotates.
        with warnings.catch_warnings():
            warnings.simplefilter("error", DeprecationWarning)
            with pytest.raises(DeprecationWarning):
                page.rotate(90, True)

        class Undecided:
            def __bool__(self):
                raise ZeroDivisionError("cannot tell")

        with pytest.raises(ZeroDivisionError, match="cannot tell"):
            page.rotate(90, relative=Undecided())
        with pytest.raises(TypeError):
            page.rotate("90")
        assert page.rotation == 90 and page.obj.Rotate == 90


BOXES = [
    ("mediabox", "/MediaBox"),
    ("cropbox", "/CropBox"),
    ("artbox", "/ArtBox"),
    ("bleedbox", "/BleedBox"),
    ("trimbox", "/TrimBox"),
]


class TestBoxes:
    @pytest.mark.parametrize("prop, key", BOXES)
    @pytest.mark.parametrize("value", [Rectangle(0, 0, 612, 792), [0, 0, 612, 792],
                                       (0, 0, 612, 792)])
    def test_setting_a_box_writes_it_on_the_page(self, prop, key, value):
        page, pdf = as_tree(one_page(node=b"/MediaBox [ 0 0 200 100 ] "))
        setattr(page, prop, value)
        assert [int(v) for v in page.obj[key]] == [0, 0, 612, 792]
        assert [int(v) for v in getattr(page, prop)] == [0, 0, 612, 792]
        # Never on the ancestor.
        assert [int(v) for v in pdf.Root.Pages.MediaBox] == [0, 0, 200, 100]
        assert sorted(pdf.Root.Pages.keys()) == ["/Count", "/Kids", "/MediaBox", "/Type"]

    @pytest.mark.parametrize("prop, key", BOXES)
    @pytest.mark.parametrize("value", [[0, 0, 612], [0, 0, "a", 1], object(), "0 0 1 1", None,
                                       {"/A": 1}])
    def test_values_that_are_no_rectangle_are_refused(self, prop, key, value):
        page, _ = as_tree(one_page(page=b"/MediaBox [ 0 0 200 100 ] "))
        before = sorted(page.obj.keys())
        with pytest.raises(ValueError, match="^object is not a rectangle$"):
            setattr(page, prop, value)
        assert sorted(page.obj.keys()) == before
        assert [int(v) for v in page.obj.MediaBox] == [0, 0, 200, 100]

    def test_a_box_of_another_document_is_refused(self):
        page, _ = as_tree(one_page(page=b"/MediaBox [ 0 0 200 100 ] "))
        other = _core.Pdf.new()
        foreign = other.make_indirect(_core._new_array([0, 0, 1, 1]))
        with pytest.raises(_core.ForeignObjectError):
            page.mediabox = foreign
        # A direct box read out of another document's page.
        other_page, other_pdf = as_tree(one_page(page=b"/MediaBox [ 0 0 1 1 ] "))
        with pytest.raises(_core.ForeignObjectError):
            page.cropbox = other_page.obj.MediaBox
        assert [int(v) for v in page.obj.MediaBox] == [0, 0, 200, 100]
        assert "/CropBox" not in page.obj

    def test_reading_copies_a_shared_box_but_never_a_fallback(self):
        page, pdf = as_tree(one_page(node=b"/MediaBox [ 0 0 200 100 ] "))
        assert "/MediaBox" not in page.obj
        assert [int(v) for v in page.cropbox] == [0, 0, 200, 100]
        assert "/CropBox" not in page.obj
        assert [int(v) for v in page.mediabox] == [0, 0, 200, 100]
        # The inherited box is now the page's own copy.
        assert "/MediaBox" in page.obj
        page.obj.MediaBox[2] = 300
        assert pdf.Root.Pages.MediaBox[2] == 200

    def test_missing_boxes_read_none(self):
        page, _ = as_tree(one_page())
        assert [getattr(page, prop) for prop, _ in BOXES] == [None] * 5


class TestResources:
    RESOURCES = b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "

    def test_inherited_resources_are_read_without_change(self):
        page, _ = as_tree(one_page(node=self.RESOURCES))
        for attempt in range(2):
            inherited = page.get_resources()
            assert "/F1" in inherited.Font
            assert "/Resources" not in page.obj
        assert "/F1" in page._get_inherited("/Resources").Font

    def test_own_resources_are_made_when_only_inherited_ones_exist(self):
        page, pdf = as_tree(one_page(node=self.RESOURCES))
        own = page.resources
        assert isinstance(own, _core.Object) and len(own) == 0
        assert "/Resources" in page.obj
        assert len(page.get_resources()) == 0 and len(page._get_inherited("/Resources")) == 0
        # The caller fills them in place.
        own.Marker = 1
        assert page.obj.Resources.Marker == 1
        assert "/F1" in pdf.Root.Pages.Resources.Font

    def test_resources_that_are_no_dictionary(self):
        page, _ = as_tree(one_page(page=b"/Resources 5 "))
        with pytest.raises(TypeError, match="^Page /Resources exists but is not a dictionary$"):
            page.resources
        assert page.get_resources() is None
        assert page.obj.Resources == 5

    def test_get_inherited_takes_the_key_as_given(self):
        page, _ = as_tree(one_page(node=b"/MediaBox [ 0 0 1 2 ] /Rotate 90 "))
        assert page._get_inherited("/Rotate") == 90
        assert [int(v) for v in page._get_inherited("/MediaBox")] == [0, 0, 1, 2]
        assert page._get_inherited("Rotate") is None
        assert page._get_inherited("/Nothing") is None

    def test_remove_unreferenced_resources(self):
        more = {5: stream_object(b"\x00", IMAGE), 6: stream_object(b"\xff", IMAGE)}
        page, _ = as_tree(one_page(page=b"/Resources << /XObject << /Used 5 0 R /Unused 6 0 R >> >> ",
                                   contents=b"q 10 0 0 10 0 0 cm /Used Do Q", more=more))
        page.remove_unreferenced_resources()
        assert list(page.obj.Resources.XObject.keys()) == ["/Used"]


class TestDelegation:
    def test_attributes_of_the_page_dictionary(self, doc):
        page = pages_of(doc)[0]
        assert page.Type == name("/Page")
        page.Foo = 3
        assert page.obj.Foo == 3 and page.Foo == 3
        del page.Foo
        assert "/Foo" not in page.obj
        with pytest.raises(AttributeError):
            page.Foo
        # A missing key is refused as the Object itself refuses it.
        with pytest.raises(Exception) as direct:
            del page.obj.Foo
        with pytest.raises(type(direct.value)):
            del page.Foo
        # None reaches the Object, which refuses it for a dictionary key.
        with pytest.raises(ValueError, match="may not be set to None"):
            page.Foo = None

    def test_names_of_the_class_keep_their_meaning(self, doc):
        page = pages_of(doc)[0]
        page.rotation = 90
        assert page.obj.Rotate == 90 and "/rotation" not in page.obj
        page.mediabox = [0, 0, 5, 5]
        assert "/mediabox" not in page.obj and page.obj.MediaBox[2] == 5
        with pytest.raises(AttributeError):
            page.index = 3
        with pytest.raises(AttributeError):
            del page.rotation

    def test_items_of_the_page_dictionary(self, doc):
        page = pages_of(doc)[0]
        assert "/Type" in page and "/Nothing" not in page
        assert page["/Type"] == name("/Page")
        page["/Bar"] = name("/Baz")
        assert page.obj.Bar == name("/Baz")
        del page["/Bar"]
        assert "/Bar" not in page
        with pytest.raises(KeyError):
            page["/Bar"]
        with pytest.raises(KeyError):
            del page["/Bar"]
        assert page.get("/Type") == name("/Page")
        assert page.get("/Nothing") is None and page.get("/Nothing", 5) == 5
        assert page.get(key="/Nothing", default="x") == "x"
        with pytest.raises(TypeError):
            page.__getitem__(key="/Type")

    def test_get_lets_errors_other_than_key_error_through(self, doc):
        page = pages_of(doc)[0]
        with pytest.raises(TypeError):
            page.get(3.5)


class TestContents:
    def test_bytes_are_appended_or_prepended(self, doc):
        page = pages_of(doc)[0]
        page._contents_add(b"1 w")
        page._contents_add(b"0 g", prepend=True)
        streams = list(page.obj.Contents)
        assert [s.read_bytes() for s in streams] == [b"0 g", b"0 0 m 10 10 l S", b"1 w"]
        assert all(s.is_indirect for s in streams)
        page.contents_coalesce()
        assert page.obj.Contents.read_bytes().split() == b"0 g 0 0 m 10 10 l S 1 w".split()
        back = saved(doc)
        assert back.Root.Pages.Kids[0].Contents.read_bytes() == page.obj.Contents.read_bytes()

    def test_a_stream_object_is_added(self, doc):
        page = pages_of(doc)[1]
        stream = _core._new_stream(doc, b"0 0 1 rg")
        page._contents_add(stream, prepend=True)
        assert page.obj.Contents[0].read_bytes() == b"0 0 1 rg"

    def test_a_stream_of_another_document_is_refused(self, doc):
        other = open_bytes(three_pages())
        foreign = _core._new_stream(other, b"0 g")
        page = pages_of(doc)[0]
        with pytest.raises(_core.ForeignObjectError):
            page._contents_add(foreign)
        with pytest.raises(_core.ForeignObjectError):
            page._contents_add(foreign, prepend=True)
        assert page.obj.Contents.read_bytes() == b"0 0 m 10 10 l S"
        # The page is still saved as it was, also once the other document is gone.
        del foreign, other
        gc.collect()
        back = saved(doc)
        assert back.Root.Pages.Kids[0].Contents.read_bytes() == b"0 0 m 10 10 l S"

    def test_prepend_is_keyword_only(self, doc):
        page = pages_of(doc)[0]
        with pytest.raises(TypeError):
            page._contents_add(b"0 g", True)
        with pytest.raises(TypeError):
            page._contents_add("0 g")
        assert page.obj.Contents.read_bytes() == b"0 0 m 10 10 l S"

    def test_a_page_of_no_document_takes_no_bytes(self):
        loose = Page(_core._new_dictionary({"/Type": name("/Page")}))
        with pytest.raises(_core.PdfError, match="^vexopdf.Page not attached to vexopdf.Pdf$"):
            loose._contents_add(b"0 g")
        assert "/Contents" not in loose.obj


class Recorder(StreamParser):
    def __init__(self):
        super().__init__()
        self.objects = []
        self.ends = 0

    def handle_object(self, obj, offset, length):
        self.objects.append(obj)

    def handle_eof(self):
        self.ends += 1


def test_parse_contents_passes_every_object_and_the_end():
    page, _ = as_tree(one_page(contents=b"1 0 0 rg /F1 12 Tf (hi) Tj"))
    page._contents_add(b"[1 2] 0 d")
    parser = Recorder()
    page.parse_contents(parser)
    # The two streams are parsed as one content.
    assert len(parser.objects) == 12 and parser.ends == 1
    assert [str(parser.objects[i]) for i in (3, 6, 8, 11)] == ["rg", "Tf", "Tj", "d"]
    assert parser.objects[4] == name("/F1") and parser.objects[5] == 12
    assert bytes(parser.objects[7]) == b"hi"
    assert list(parser.objects[9]) == [1, 2]


class Drop(TokenFilter):
    def handle_token(self, token):
        return None


class Same(TokenFilter):
    def handle_token(self, token):
        return token


class Twice(TokenFilter):
    def handle_token(self, token):
        return [token, token]


class Generated(TokenFilter):
    def handle_token(self, token):
        return (t for t in [token])


class NotAToken(TokenFilter):
    def handle_token(self, token):
        return 42


class BadItem(TokenFilter):
    def handle_token(self, token):
        return [token, "S"]


class Raises(TokenFilter):
    def handle_token(self, token):
        raise LookupError("filter failed")


class Lower(TokenFilter):
    """Turns the stroke operator S into the closing stroke s."""

    def handle_token(self, token):
        if token.type_ == TokenType.word and token.raw_value == b"S":
            return Token(TokenType.word, b"s")
        return token


class TestTokenFilters:
    @pytest.mark.parametrize(
        "tf, expected",
        [
            (Drop, b""),
            (Same, b"0 0 m 10 10 l S"),
            (Twice, b"00  00  mm  1010  1010  ll  SS"),
            (Generated, b"0 0 m 10 10 l S"),
            (Lower, b"0 0 m 10 10 l s"),
        ],
    )
    def test_what_a_filter_returns_takes_the_token_place(self, doc, tf, expected):
        page = pages_of(doc)[0]
        assert page.get_filtered_contents(tf()) == expected
        # Nothing is stored on the page.
        assert page.obj.Contents.read_bytes() == b"0 0 m 10 10 l S"

    @pytest.mark.parametrize(
        "tf, error, message",
        [
            (NotAToken, TypeError, "returned object that is not a token"),
            (BadItem, TypeError, "returned object that is not a token"),
            (Raises, LookupError, "filter failed"),
        ],
    )
    def test_filter_errors_reach_python(self, doc, tf, error, message):
        page = pages_of(doc)[0]
        with pytest.raises(error, match=message):
            page.get_filtered_contents(tf())
        assert page.get_filtered_contents(Same()) == b"0 0 m 10 10 l S"

    def test_a_filter_without_handle_token_is_refused(self, doc):
        class Empty(TokenFilter):
            pass

        with pytest.raises(RuntimeError, match="pure virtual"):
            pages_of(doc)[0].get_filtered_contents(Empty())

    def test_added_filters_apply_when_the_page_is_written(self, doc):
        page = pages_of(doc)[0]
        tf = Lower()
        page.add_content_token_filter(tf)
        page.add_content_token_filter(tf)
        assert doc._token_filter_refs == [tf, tf]
        pages_of(doc)[1].add_content_token_filter(Drop())
        assert len(doc._token_filter_refs) == 3
        back = saved(doc)
        kids = back.Root.Pages.Kids
        assert kids[0].Contents.read_bytes() == b"0 0 m 10 10 l s"
        assert kids[1].Contents.read_bytes() == b""
        assert kids[2].Contents.read_bytes() == b""

    class Empty(TokenFilter):
        pass

    FAILING = [
        (Raises, LookupError, "filter failed"),
        (NotAToken, TypeError, "returned object that is not a token"),
        (BadItem, TypeError, "returned object that is not a token"),
        (Empty, RuntimeError, "pure virtual"),
    ]

    @pytest.mark.parametrize("tf, error, message", FAILING)
    @pytest.mark.parametrize("to_file", [False, True])
    def test_a_failing_filter_fails_the_save(self, doc, tmp_path, tf, error, message, to_file):
        # qpdf alone would warn (quietly) and write the page unfiltered.
        pages_of(doc)[0].add_content_token_filter(tf())
        for attempt in range(2):
            # A second save must not leave the filter out either.
            if to_file:
                with open(tmp_path / "out.pdf", "wb") as out, pytest.raises(error, match=message):
                    doc._save(out)
            else:
                with pytest.raises(error, match=message):
                    doc._save(io.BytesIO())

    @pytest.mark.parametrize("tf, error, message", FAILING)
    def test_a_failing_installed_filter_fails_what_reads_the_page(self, doc, tf, error, message):
        page = pages_of(doc)[0]
        page.add_content_token_filter(tf())
        with pytest.raises(error, match=message):
            page.obj.Contents.read_bytes()
        with pytest.raises(error, match=message):
            page.get_filtered_contents(Same())
        # The stored data is untouched.
        assert page.obj.Contents.read_raw_bytes() == b"0 0 m 10 10 l S"

    def test_a_filter_that_recovers_applies_at_the_next_save(self, doc):
        class FailsOnce(TokenFilter):
            failed = False

            def handle_token(self, token):
                if not self.failed:
                    self.failed = True
                    raise LookupError("not yet")
                return Lower.handle_token(self, token)

        pages_of(doc)[0].add_content_token_filter(FailsOnce())
        with pytest.raises(LookupError, match="not yet"):
            doc._save(io.BytesIO())
        back = saved(doc)
        assert back.Root.Pages.Kids[0].Contents.read_bytes() == b"0 0 m 10 10 l s"

    def test_filters_failing_in_saves_on_several_threads(self):
        import threading

        class Named(TokenFilter):
            def handle_token(self, token):
                raise LookupError(threading.current_thread().name)

        pdf = open_bytes(three_pages())
        pages_of(pdf)[0].add_content_token_filter(Named())
        raised = {}

        def save(n):
            try:
                pdf._save(io.BytesIO())
                raised[n] = None
            except LookupError as e:
                raised[n] = e.args[0]

        threads = [threading.Thread(target=save, args=(n,), name="saver%d" % n) for n in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        # Each save reports the error of its own thread.
        assert raised == {n: "saver%d" % n for n in range(4)}

    @pytest.mark.parametrize("nested", ["save", "read", "filter", "filter itself"])
    @pytest.mark.parametrize("outer", ["save", "filter"])
    def test_a_filter_that_runs_itself_again_is_refused(self, doc, outer, nested):
        # Python code in a filter that makes qpdf run the same filter again
        # (reading or writing the content it is filtering) must not leave
        # the running filter writing into a stage that is gone.
        page = pages_of(doc)[0]
        inner = []

        class Meddles(TokenFilter):
            def handle_token(self, token):
                if not inner:
                    try:
                        if nested == "save":
                            doc._save(io.BytesIO())
                        elif nested == "read":
                            page.obj.Contents.read_bytes()
                        elif nested == "filter":
                            page.get_filtered_contents(Same())
                        else:
                            page.get_filtered_contents(self)
                        inner.append(None)
                    except RuntimeError as e:
                        inner.append(e)
                return token

        tf = Meddles()
        if outer == "save" or nested != "filter itself":
            page.add_content_token_filter(tf)
        with pytest.raises(RuntimeError, match="^the token filter was run again while it was running$"):
            if outer == "save":
                doc._save(io.BytesIO())
            else:
                page.get_filtered_contents(tf)
        assert len(inner) == 1
        assert page.obj.Contents.read_raw_bytes() == b"0 0 m 10 10 l S"

    def test_keep_alive_list_is_made_when_missing_or_not_a_list(self, doc):
        class Refs(list):
            pass

        page = pages_of(doc)[0]
        doc._token_filter_refs = "not a list"
        page.add_content_token_filter(Same())
        assert type(doc._token_filter_refs) is list and len(doc._token_filter_refs) == 1
        refs = Refs()
        doc._token_filter_refs = refs
        page.add_content_token_filter(Same())
        assert doc._token_filter_refs is refs and len(refs) == 1

    def test_a_page_of_no_document_takes_no_filter(self):
        loose = Page(_core._new_dictionary({"/Type": name("/Page")}))
        with pytest.raises(AttributeError):
            loose.add_content_token_filter(Same())

    def test_the_document_keeps_a_dropped_filter(self, doc):
        page = pages_of(doc)[0]
        tf = Lower()
        alive = weakref.ref(tf)
        page.add_content_token_filter(tf)
        del tf
        gc.collect()
        assert alive() is not None
        back = saved(doc)
        assert back.Root.Pages.Kids[0].Contents.read_bytes() == b"0 0 m 10 10 l s"

    def test_dropping_the_document_lets_the_filter_go(self):
        pdf = open_bytes(three_pages())
        tf = Lower()
        alive = weakref.ref(tf)
        pages_of(pdf)[0].add_content_token_filter(tf)
        del tf
        gc.collect()
        assert alive() is not None
        del pdf
        gc.collect()
        assert alive() is None

    def test_content_stream_that_outlives_its_document(self):
        import threading

        pdf = open_bytes(three_pages())
        page = pages_of(pdf)[0]
        tf = Lower()
        alive = weakref.ref(tf)
        page.add_content_token_filter(tf)
        del tf
        stream = page.obj.Contents
        # The document goes away on another thread.
        holder = [pdf]
        del pdf, page
        worker = threading.Thread(target=holder.clear)
        worker.start()
        worker.join()
        gc.collect()
        with pytest.raises(_core.DeletedObjectError):
            stream.read_bytes()
        del stream
        gc.collect()
        assert alive() is None

    def test_interpreter_exit_with_a_filter_attached(self, run_python):
        code = (
            "import io, sys\n"
            "sys.path.insert(0, %r)\n"
            "from test_page import three_pages, open_bytes, pages_of, Lower\n"
            "pdf = open_bytes(three_pages())\n"
            "pages_of(pdf)[0].add_content_token_filter(Lower())\n"
            "keep = pdf\n"
            "print('ok')\n"
        ) % (str(__import__("pathlib").Path(__file__).parent),)
        result = run_python(code)
        assert result.returncode == 0, result.stderr
        assert result.stdout == "ok\n"


class TestImagesAndForms:
    def nested(self):
        more = {
            5: stream_object(b"\x00", IMAGE),
            6: stream_object(b"/Im0 Do", FORM + b"/Resources << /XObject << /Im0 7 0 R /Im1 8 0 R >> >> "),
            7: stream_object(b"\xff", IMAGE),
            8: stream_object(b"\x80", IMAGE),
        }
        return as_tree(one_page(page=b"/MediaBox [ 0 0 100 100 ] "
                                b"/Resources << /XObject << /Im0 5 0 R /Fm0 6 0 R >> >> ",
                                contents=b"q 10 0 0 10 0 0 cm /Im0 Do Q /Fm0 Do", more=more))

    def test_images_and_forms_by_resource_name(self):
        page, _ = self.nested()
        assert {k: v.objgen for k, v in page._images.items()} == {"/Im0": (5, 0)}
        assert {k: v.objgen for k, v in page.form_xobjects.items()} == {"/Fm0": (6, 0)}
        assert isinstance(page._images, _core._ObjectMapping)

    def test_recursive_images_keep_the_last_under_one_name(self):
        page, _ = self.nested()
        found = page._images_recursive
        assert isinstance(found, _core._ObjectMapping)
        # /Im0 of the form is met after /Im0 of the page.
        assert {k: v.objgen for k, v in found.items()} == {"/Im0": (7, 0), "/Im1": (8, 0)}

    def test_no_resources_no_images(self):
        page, _ = as_tree(one_page())
        assert len(page._images) == 0 and len(page._images_recursive) == 0
        assert len(page.form_xobjects) == 0

    INLINE = b"q 10 0 0 10 0 0 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\xff\xff\x00 EI Q"

    @pytest.mark.parametrize("min_size, converted", [(0, True), (4, True), (100, False)])
    def test_inline_images_become_image_objects(self, min_size, converted):
        page, _ = as_tree(one_page(page=b"/MediaBox [ 0 0 100 100 ] /Resources << >> ",
                                   contents=self.INLINE))
        page.externalize_inline_images(min_size)
        images = page._images
        assert len(images) == (1 if converted else 0)
        if converted:
            (image,) = images.values()
            # qpdf keeps the blank before EI with the data.
            assert image.read_bytes().rstrip(b" ") == b"\x00\xff\xff\x00" and image.Width == 2
            assert b"BI" not in content_of(page)
        else:
            assert b"BI" in content_of(page)

    def test_a_page_as_a_form_placed_on_another_page(self):
        page, pdf = as_tree(one_page(page=b"/MediaBox [ 0 0 200 100 ] "))
        form = page.as_form_xobject()
        assert form.Subtype == name("/Form") and [int(v) for v in form.BBox] == [0, 0, 200, 100]
        assert form.read_bytes().strip() == b"0 0 m 10 10 l S"
        rect = Rectangle(0, 0, 100, 50)
        matrix = page.get_matrix_for_form_xobject_placement(form, rect)
        assert matrix.shorthand == (0.5, 0, 0, 0.5, 0, 0)
        text = page.calc_form_xobject_placement(form, name("/Fx1"), rect)
        assert isinstance(text, bytes)
        assert text.split() == b"q 0.5 0 0 0.5 0 0 cm /Fx1 Do Q".split()
        # A form that fits is not blown up unless asked.
        big = Rectangle(0, 0, 400, 200)
        assert page.get_matrix_for_form_xobject_placement(form, big).shorthand == (1, 0, 0, 1, 100, 50)
        assert page.get_matrix_for_form_xobject_placement(
            form, big, allow_expand=True).shorthand == (2, 0, 0, 2, 0, 0)
        assert page.get_matrix_for_form_xobject_placement(
            form, rect, allow_shrink=False).shorthand == (1, 0, 0, 1, -50, -25)
        with pytest.raises(TypeError):
            page.calc_form_xobject_placement(form, name("/Fx1"), rect, True)

    def test_transformations_of_a_rotated_page(self):
        page, _ = as_tree(one_page(page=b"/MediaBox [ 0 0 200 100 ] /Rotate 90 "))
        assert page.get_matrix_for_transformations().shorthand == (0, -1, 1, 0, 0, 200)
        # The opposite turn.
        inverse = page.get_matrix_for_transformations(invert=True)
        assert inverse.shorthand[:4] == (0, 1, -1, 0)
        form = page.as_form_xobject()
        assert tuple(float(v) for v in form.Matrix) == (0, -1, 1, 0, 0, 200)
        plain = page.as_form_xobject(handle_transformations=False)
        assert "/Matrix" not in plain

    def test_flatten_rotation(self):
        page, _ = as_tree(one_page(page=b"/MediaBox [ 0 0 200 100 ] /Rotate 90 "))
        page.flatten_rotation()
        assert page.rotation == 0 and "/Rotate" not in page.obj
        assert [int(v) for v in page.mediabox] == [0, 0, 100, 200]
        assert content_of(page).split() == b"q 0 -1 1 0 0 200 cm 0 0 m 10 10 l S Q".split()


# A page's form XObject among the contents it is made of, each way of
# putting it there; every read of the loop ends with PdfError, and the
# document, mended, saves and reopens.
FORM_AMONG_ITS_CONTENTS = r"""
import io, json
from vexopdf import _core
from vexopdf._core import ObjectStreamMode, TokenFilter

HOW = %r


def document():
    pdf = _core.Pdf.new()
    for i in range(2):
        pdf._add_page(_core._new_dictionary({
            "/Type": _core._new_name("/Page"),
            "/MediaBox": _core._new_array([0, 0, 100, 100]),
        }))
        pdf.pages[i]._contents_add(b"%%d 0 0 1 0 0 cm" %% (i + 1))
    return pdf


def loop(pdf):
    a, b = pdf.pages
    first, second = a.obj.Contents, b.obj.Contents
    form = a.as_form_xobject()
    if HOW == "contents":
        a.obj.Contents = form
    elif HOW == "array":
        a.obj.Contents = _core._new_array([first[0], form])
    elif HOW == "swap":
        pdf._swap_objects(form.objgen, first[0].objgen)
    elif HOW == "coalesced":
        # The second page, given the first one's streams, coalesces them; the
        # stream made is swapped into the place of the one it reads.
        b.obj.Contents = first
        b.contents_coalesce()
        form = b.obj.Contents
        pdf._swap_objects(form.objgen, first[0].objgen)
    else:
        a.obj.Contents = b.as_form_xobject()
        b.obj.Contents = form

    def mend():
        if HOW in ("swap", "coalesced"):
            pdf._swap_objects(form.objgen, first[0].objgen)
        a.obj.Contents = first
        b.obj.Contents = second

    return form, mend


def streams_of(page):
    contents = page.obj.Contents
    return list(contents) if isinstance(contents, _core.Array) else [contents]


def contents_of(page, raw=False):
    return b"".join(s.read_raw_bytes() if raw else s.read_bytes() for s in streams_of(page))


def save(pdf, **options):
    out = io.BytesIO()
    pdf._save(out, **options)
    return out.getvalue()


READS = {
    "read": lambda pdf: contents_of(pdf.pages[0]),
    "raw read": lambda pdf: contents_of(pdf.pages[0], raw=True),
    "filtered": lambda pdf: pdf.pages[0].get_filtered_contents(TokenFilter()),
    "save": save,
    "linearized save": lambda pdf: save(pdf, linearize=True),
    "object stream save": lambda pdf: save(pdf, object_stream_mode=ObjectStreamMode.generate),
    "json": lambda pdf: pdf._write_qpdf_json(io.BytesIO()),
}

results = {}
for name, read in READS.items():
    pdf = document()
    form, mend = loop(pdf)
    try:
        read(pdf)
        outcome = "no error"
    except _core.PdfError as e:
        outcome = str(e)
    mend()
    back = _core.Pdf._open(io.BytesIO(save(pdf)))
    results[name] = [outcome, form.read_bytes().decode(),
                     [contents_of(p).decode() for p in back.pages]]
print(json.dumps(results))
"""


@pytest.mark.parametrize("how", ["contents", "array", "swap", "two pages"])
def test_a_form_among_the_contents_it_is_made_of(run_python, how):
    # The form's data is the page's contents read when the form is read:
    # qpdf's own provider of it would read itself until the stack ran out.
    result = run_python(FORM_AMONG_ITS_CONTENTS % how)
    assert result.returncode == 0, result.stderr[-3000:]
    results = json.loads(result.stdout)
    assert len(results) == 7
    for read, (outcome, form, contents) in results.items():
        assert re.match(r"^the form XObject of page object \d+ 0 is among that page's own "
                        r"contents: its data would never end$", outcome), (read, outcome)
        # Mended, the form draws its page again and the document reopens.
        assert form == "1 0 0 1 0 0 cm", read
        assert [c.strip() for c in contents] == ["1 0 0 1 0 0 cm", "2 0 0 1 0 0 cm"], read


def test_coalesced_contents_among_the_streams_they_are_made_of(run_python):
    # qpdf's provider of a coalesced stream reads the streams it replaced:
    # swapped into the place of one of them, it would read itself.
    result = run_python(FORM_AMONG_ITS_CONTENTS % "coalesced")
    assert result.returncode == 0, result.stderr[-3000:]
    results = json.loads(result.stdout)
    assert len(results) == 7
    for read, (outcome, coalesced, contents) in results.items():
        assert re.match(r"^the coalesced content stream of page object \d+ 0 is among the "
                        r"streams it was made from: its data would never end$", outcome), (
            read, outcome)
        # Swapped back, it reads the first page's stream it was made from.
        assert coalesced == "1 0 0 1 0 0 cm", read
        assert [c.strip() for c in contents] == ["1 0 0 1 0 0 cm", "2 0 0 1 0 0 cm"], read


@pytest.mark.parametrize(
    "streams, expected",
    [
        ([], b""),
        ([b"0 0 m"], b"0 0 m"),
        # A newline goes between streams unless the one before ends with one.
        ([b"q", b"1 0 0 1 5 5 cm\n", b"Q"], b"q\n1 0 0 1 5 5 cm\nQ"),
        ([b"q\r", b"", b"Q"], b"q\r\n\nQ"),
    ],
)
def test_a_form_reads_the_contents_of_its_page_when_it_is_read(streams, expected):
    page, pdf = as_tree(one_page())
    del page.obj.Contents
    form = page.as_form_xobject()
    for data in streams:
        page._contents_add(data)
    assert form.read_bytes() == expected
    assert "/Filter" not in form.stream_dict
    # Saved with the page, the form holds what the page held then.
    pdf.Root.Form = form
    assert saved(pdf).Root.Form.read_bytes() == expected


class TestCopyAnnotations:
    SQUARE = b"<< /Type /Annot /Subtype /Square /Rect [ 0 0 10 10 ] >>"

    def source(self):
        return as_tree(one_page(page=b"/MediaBox [ 0 0 100 100 ] /Annots [ 5 0 R ] ",
                                more={5: self.SQUARE}))

    @pytest.mark.parametrize("matrix, rect", [
        (None, [0, 0, 10, 10]),
        (_core.Matrix(1, 0, 0, 1, 50, 20), [50, 20, 60, 30]),
        (_core.Matrix(2, 0, 0, 2, 0, 0), [0, 0, 20, 20]),
    ])
    def test_annotations_are_copied_and_moved(self, matrix, rect):
        src, _ = self.source()
        dest, dest_pdf = as_tree(one_page(page=b"/MediaBox [ 0 0 100 100 ] "))
        if matrix is None:
            dest.copy_annotations(src)
        else:
            dest.copy_annotations(src, matrix)
        (annot,) = dest.obj.Annots
        assert [float(v) for v in annot.Rect] == rect
        assert annot.Subtype == name("/Square")
        # A copy in this document; the source keeps its own.
        assert annot.is_owned_by(dest_pdf)
        assert [float(v) for v in src.obj.Annots[0].Rect] == [0, 0, 10, 10]
        back = saved(dest_pdf)
        assert back.Root.Pages.Kids[0].Annots[0].Subtype == name("/Square")

    def test_matrix_that_does_not_convert(self):
        src, _ = self.source()
        dest, _ = as_tree(one_page())
        with pytest.raises(RuntimeError):
            dest.copy_annotations(src, "identity")
        with pytest.raises(TypeError):
            dest.copy_annotations(src.obj)
        assert "/Annots" not in dest.obj


class TestGhostscriptPages:
    """A page as ghostscript writes it: text, an inline image, an image
    object, a form XObject drawn twice that holds the same image, a Type 3
    font and a tiling pattern."""

    POSTSCRIPT = (
        b"""%!PS
/Helvetica findfont 14 scalefont setfont
72 720 moveto (Text, an image and a form) show
"""
        + GS_SMALL_IMAGE
        + b"""/Grad 4096 string def 0 1 4095 { Grad exch dup 7 mul 256 mod put } for
gsave 300 500 translate 200 200 scale 64 64 8 [64 0 0 64 0 0] {Grad} image grestore
/Box << /FormType 1 /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0]
  /PaintProc { pop 0 0 1 setrgbcolor 10 10 80 80 rectfill
    gsave 20 20 translate 60 60 scale 64 64 8 [64 0 0 64 0 0] {Grad} image grestore } >> def
gsave 72 300 translate Box execform grestore
gsave 272 300 translate Box execform grestore
"""
        + GS_TYPE3_FONT
        + b"/BoxFont findfont 24 scalefont setfont 72 200 moveto (AAA) show\n"
        + GS_PATTERN
        + b"300 100 100 100 rectfill\nshowpage\n"
    )

    @pytest.fixture(name="gs_page")
    def gs_page_fixture(self, gs_exe, tmp_path):
        return run_ghostscript(gs_exe, tmp_path, self.POSTSCRIPT).read_bytes()

    def test_images_and_forms(self, gs_page):
        page, _ = first_page(gs_page)
        images = page._images
        forms = page.form_xobjects
        assert len(images) == 1 and len(forms) == 1
        (image,) = images.values()
        (form,) = forms.values()
        assert image.Subtype == name("/Image") and image.Width == 64
        assert form.Subtype == name("/Form")
        # The form draws the page's image again: one entry, the same object.
        recursive = page._images_recursive
        assert len(recursive) == 1
        assert list(recursive.values())[0].objgen == image.objgen
        # The pattern and the Type 3 font are resources, not XObjects.
        resources = page.get_resources()
        assert "/Pattern" in resources
        assert any(f.Subtype == name("/Type3") for f in resources.Font.values())

    def test_inline_image_is_made_an_object(self, gs_page):
        page, pdf = first_page(gs_page)
        assert b"BI" in content_of(page)
        page.externalize_inline_images()
        assert len(page._images) == 2 and b"BI" not in content_of(page)
        back = saved(pdf)
        assert len(pages_of(back)[0]._images) == 2

    def test_parsed_operators(self, gs_page):
        page, _ = first_page(gs_page)
        parser = Recorder()
        page.parse_contents(parser)
        kinds = [o._type_code if isinstance(o, _core.Object) else None for o in parser.objects]
        operators = [str(o) for o, kind in zip(parser.objects, kinds)
                     if kind == _core.ObjectType.operator]
        # The image object once, the form twice; the inline image comes whole.
        assert operators.count("Do") == 3 and operators.count("Tj") == 2
        assert kinds.count(_core.ObjectType.inlineimage) == 1
        assert parser.ends == 1

    def test_filtered_content_of_the_page(self, gs_page):
        page, _ = first_page(gs_page)
        assert page.get_filtered_contents(Same()) == content_of(page)
        assert page.get_filtered_contents(Drop()) == b""

    def test_page_placed_as_a_form_on_a_new_page(self, gs_page):
        page, pdf = first_page(gs_page)
        form = page.as_form_xobject()
        target = Page(pdf.make_indirect(_core._new_dictionary({
            "/Type": name("/Page"), "/MediaBox": _core._new_array([0, 0, 306, 396]),
        })))
        target.resources.XObject = _core._new_dictionary({"/Fx0": form})
        rect = Rectangle(0, 0, 306, 396)
        text = target.calc_form_xobject_placement(form, name("/Fx0"), rect)
        matrix = target.get_matrix_for_form_xobject_placement(form, rect)
        width, height = (float(v) for v in page.mediabox[2:])
        scale = min(306 / width, 396 / height)
        assert matrix.a == pytest.approx(scale) and matrix.d == pytest.approx(scale)
        assert text.startswith(b"q\n") and text.rstrip().endswith(b"/Fx0 Do\nQ")
        target._contents_add(text)
        assert len(page._images_recursive) == 1
        assert sorted(target._images_recursive) == sorted(page._images_recursive)


def looping_document():
    """A page whose ancestors form a loop, drawing a form XObject that draws itself."""
    return make_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Parent 5 0 R >>",
        5: b"<< /Type /Pages /Kids [ 2 0 R ] /Count 1 /Parent 2 0 R >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R "
        b"/Resources << /XObject << /Fm0 6 0 R >> >> >>",
        4: stream_object(b"/Fm0 Do"),
        6: stream_object(b"/Fm0 Do", FORM + b"/Resources << /XObject << /Fm0 6 0 R /Im0 7 0 R >> >> "),
        7: stream_object(b"\x00", IMAGE),
    })


@pytest.mark.parametrize(
    "member, check",
    [
        ("rotation", lambda v: v == 0),
        ("mediabox", lambda v: v is None),
        ("trimbox", lambda v: v is None),
        ("_get_inherited", lambda v: v is None),
        ("_images_recursive", lambda v: sorted(v) == ["/Im0"]),
        ("form_xobjects", lambda v: sorted(v) == ["/Fm0"]),
        ("index", lambda v: v == 0),
        ("label", lambda v: v == "1"),
        ("as_form_xobject", lambda v: v.Subtype == name("/Form")),
        ("flatten_rotation", lambda v: v is None),
        ("remove_unreferenced_resources", lambda v: v is None),
        ("externalize_inline_images", lambda v: v is None),
    ],
)
def test_loops_in_the_document_end(member, check):
    page, _ = as_tree(looping_document())
    value = getattr(page, member)
    if member == "_get_inherited":
        value = value("/Rotate")
    elif callable(value):
        value = value()
    assert check(value)
    assert page.get_filtered_contents(Same()) == b"/Fm0 Do"
