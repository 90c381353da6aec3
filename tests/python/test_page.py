"""Page: a page dictionary read and changed through qpdf's page helper."""

import io

import pytest

from conftest import make_pdf, stream_object
from vexopdf import _core
from vexopdf._core import Page

name = _core._new_name


def three_pages(extra=b""):
    """Three pages under one /Pages node; extra goes into the node."""
    return make_pdf(
        {
            1: b"<< /Type /Catalog /Pages 2 0 R >>",
            2: b"<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 200 100 ] "
            + extra
            + b">>",
            3: b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
            4: b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
            5: b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
            6: stream_object(b"0 0 m 10 10 l S"),
        }
    )


def open_bytes(data, **kw):
    return _core.Pdf._open(io.BytesIO(data), **kw)


@pytest.fixture(name="doc")
def doc_fixture():
    return open_bytes(three_pages())


def pages_of(pdf):
    return [Page(kid) for kid in pdf.Root.Pages.Kids]


def test_page_is_an_object_helper_over_the_page_dictionary(doc):
    page = pages_of(doc)[1]
    assert isinstance(page, _core.ObjectHelper)
    assert page.obj.objgen == (4, 0)
    # A page made from a page shares the dictionary.
    again = Page(page)
    assert again.obj.objgen == (4, 0) and again == page
    with pytest.raises(TypeError):
        Page(42)


def test_pages_are_unhashable(doc):
    assert Page.__hash__ is None
    with pytest.raises(TypeError, match="unhashable"):
        hash(pages_of(doc)[0])
    with pytest.raises(TypeError):
        {pages_of(doc)[0]}


def test_index_is_the_position_in_the_document(doc):
    assert [p.index for p in pages_of(doc)] == [0, 1, 2]


def test_index_errors(doc):
    # A dictionary of no document.
    loose = Page(_core._new_dictionary({"/Type": name("/Page")}))
    with pytest.raises(ValueError, match="^Page is not attached to a Pdf$"):
        loose.index
    # A page object of the document that is not in its page tree.
    stray = doc.make_indirect(_core._new_dictionary({"/Type": name("/Page")}))
    with pytest.raises(ValueError, match="^Page is not consistently registered with Pdf$"):
        Page(stray).index


def test_pdf_takes_attributes_of_its_own(doc):
    doc.anything = [1, 2]
    assert doc.anything == [1, 2]
    del doc.anything
    assert not hasattr(doc, "anything")
