"""The page list of a document: reading, editing, iteration and copying pages."""

import gc
import io
import json
import os
import random
import re
import threading
import warnings

import pytest

from conftest import assert_waits_for_lock, json_objects, make_pdf
from vexopdf import _core
from vexopdf._core import Array, Dictionary, Name
from vexopdf._exceptions import PageCopyWarning

NONEXISTENT = "Accessing nonexistent PDF page number"
ONE_BASED = "page access out of range in 1-based indexing"
NOT_A_PAGE = "only vexopdf pages can be assigned to a page list; tried to assign "
COPY_WARNING = (
    "Copying pages from another Pdf with pages.extend() does not preserve {}; "
    "form fields may not display in Adobe Acrobat and internal links may not resolve. "
    "Use Pdf.add_pages_from() to preserve them."
)


def doc(*marks, annots=None, extra=None, **open_options):
    """A document whose pages carry /Mark n, in the order given.

    annots maps a page's position to the bytes of its /Annots array; extra
    adds objects (numbered from 50); open_options go to the open.
    """
    annots = annots or {}
    kids = b" ".join(b"%d 0 R" % (3 + i) for i in range(len(marks)))
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ %s ] /Count %d >>" % (kids, len(marks)),
    }
    for i, mark in enumerate(marks):
        more = b" /Annots %s" % annots[i] if i in annots else b""
        objects[3 + i] = b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Mark %d%s >>" % (
            mark,
            more,
        )
    objects.update(extra or {})
    return _core.Pdf._open(io.BytesIO(make_pdf(objects)), **open_options)


def marks(pdf):
    return [int(page.obj.Mark) for page in pdf.pages]


def ids(pdf):
    return [page.obj.objgen for page in pdf.pages]


def reopened(pdf):
    out = io.BytesIO()
    pdf._save(out)
    return _core.Pdf._open(io.BytesIO(out.getvalue()))


@pytest.fixture(name="abc")
def abc_fixture():
    return doc(1, 2, 3)


@pytest.fixture(name="donor")
def donor_fixture():
    return doc(8, 9)


def test_index_reading_and_errors(abc):
    pages = abc.pages
    for index, mark in [(0, 1), (2, 3), (-1, 3), (-3, 1)]:
        assert int(pages[index].obj.Mark) == mark
    for index in (-4, 3, 2**62, -(2**62)):
        with pytest.raises(IndexError, match="^" + NONEXISTENT + "$"):
            pages[index]
    assert len(pages) == 3
    assert repr(pages) == "<vexopdf._core.PageList len=3>"
    with pytest.raises(TypeError):
        pages["0"]


def test_one_based_access_and_removal(abc):
    assert abc.pages.p(1).obj.is_same_object_as(abc.pages[0].obj)
    assert abc.pages.p(pnum=3).obj.is_same_object_as(abc.pages[2].obj)
    for call in (lambda: abc.pages.p(0), lambda: abc.pages.p(-1), lambda: abc.pages.remove(p=0)):
        with pytest.raises(IndexError, match="^" + ONE_BASED + "$"):
            call()
    for call in (lambda: abc.pages.p(4), lambda: abc.pages.remove(p=4)):
        with pytest.raises(IndexError, match="^" + NONEXISTENT + "$"):
            call()
    abc.pages.remove(p=2)
    assert marks(abc) == [1, 3]


def test_list_is_live_and_new_on_every_read(abc):
    pages = abc.pages
    assert abc.pages is not pages
    del abc.pages[0]
    assert len(pages) == 2 and repr(pages) == "<vexopdf._core.PageList len=2>"


@pytest.mark.parametrize(
    "index, expected",
    [(3, [1, 2, 3, 9]), (0, [9, 1, 2, 3]), (1, [1, 9, 2, 3]), (-1, [1, 2, 9, 3]), (-3, [9, 1, 2, 3])],
)
def test_insert_positions(abc, donor, index, expected):
    abc.pages.insert(index, donor.pages[1])
    assert marks(abc) == expected
    assert abc.pages[expected.index(9)].obj.is_owned_by(abc)


@pytest.mark.parametrize("index", [4, -4])
def test_insert_out_of_range_adds_nothing(abc, donor, index):
    with pytest.raises(IndexError, match="^" + NONEXISTENT + "$"):
        abc.pages.insert(index, donor.pages[0])
    assert marks(abc) == [1, 2, 3]


@pytest.mark.parametrize("value", ["page", None, 3])
def test_append_and_insert_refuse_other_objects(abc, value):
    with pytest.raises(TypeError, match="^only vexopdf.Page can be appended to PageList$"):
        abc.pages.append(value)
    with pytest.raises(TypeError, match="^only vexopdf.Page can be inserted to PageList$"):
        abc.pages.insert(0, value)
    with pytest.raises(TypeError, match="^only vexopdf.Page can be inserted to PageList$"):
        abc.pages.insert(index=0, obj=abc.Root)
    assert marks(abc) == [1, 2, 3]


def test_a_direct_page_is_made_indirect_and_adopted(abc):
    page = _core.Page(Dictionary(Type=Name.Page, MediaBox=[0, 0, 50, 50], Mark=7))
    abc.pages.append(page)
    added = abc.pages[-1]
    assert added.obj.is_indirect and added.obj.is_owned_by(abc)
    assert added.obj.MediaBox.is_owned_by(abc)
    assert marks(abc) == [1, 2, 3, 7]
    assert marks(reopened(abc)) == [1, 2, 3, 7]


def test_a_direct_page_holding_another_documents_object_is_refused(abc, donor):
    page = _core.Page(Dictionary(Type=Name.Page, Mark=7, Other=donor.pages[0].obj))
    with pytest.raises(_core.ForeignObjectError, match="different vexopdf.Pdf"):
        abc.pages.append(page)
    with pytest.raises(_core.ForeignObjectError):
        abc.pages.insert(0, page)
    assert marks(abc) == [1, 2, 3]


@pytest.mark.parametrize(
    "add",
    [
        lambda pages, page: pages.append(page),
        lambda pages, page: pages.insert(0, page),
        lambda pages, page: pages.__setitem__(0, page),
        lambda pages, page: pages.__setitem__(slice(0, 0), [page]),
        lambda pages, page: pages.extend([page]),
    ],
)
def test_a_page_of_a_document_that_is_gone_is_refused(abc, add):
    page = doc(8).pages[0]
    gc.collect()
    with pytest.raises(_core.DeletedObjectError, match="^the page belongs to a closed or deleted vexopdf.Pdf$"):
        add(abc.pages, page)
    assert marks(abc) == [1, 2, 3]
    assert marks(reopened(abc)) == [1, 2, 3]


class Foo:
    pass


@pytest.mark.parametrize(
    "value, type_name",
    [(42, "int"), (None, "NoneType"), ("x", "str"), (Foo(), Foo.__module__ + ".Foo")],
)
def test_non_pages_are_refused_with_their_type_name(abc, donor, value, type_name):
    message = "^" + NOT_A_PAGE + type_name + "$"
    with pytest.raises(TypeError, match=message):
        abc.pages[0] = value
    with pytest.raises(TypeError, match=message):
        abc.pages[0:1] = [donor.pages[0], value]
    with pytest.raises(TypeError, match=message):
        abc.pages.extend([donor.pages[0], value])
    assert marks(abc) == [1, 2, 3]


@pytest.mark.parametrize(
    "index, expected", [(0, [9, 2, 3]), (2, [1, 2, 9]), (-1, [1, 2, 9]), (3, [1, 2, 3, 9])]
)
def test_item_assignment(abc, donor, index, expected):
    abc.pages[index] = donor.pages[1]
    assert marks(abc) == expected


@pytest.mark.parametrize("index", [4, -4])
def test_item_assignment_out_of_range_changes_nothing(abc, donor, index):
    with pytest.raises(IndexError, match="^" + NONEXISTENT + "$"):
        abc.pages[index] = donor.pages[0]
    assert marks(abc) == [1, 2, 3]


def test_item_assignment_takes_its_arguments_by_position(abc, donor):
    with pytest.raises(TypeError):
        abc.pages.__setitem__(index=0, value=donor.pages[0])
    assert marks(abc) == [1, 2, 3]


def test_assigning_a_page_to_its_own_place_keeps_it(abc):
    before = ids(abc)
    abc.pages[1] = abc.pages[1]
    assert ids(abc) == before


SLICES = [
    slice(None),
    slice(1, None),
    slice(None, -1),
    slice(None, None, 2),
    slice(None, None, -1),
    slice(-2, None, -1),
    slice(5, 9),
    slice(2, 0),
]


@pytest.mark.parametrize("s", SLICES)
def test_slice_reading_follows_python_lists(abc, s):
    result = abc.pages[s]
    assert isinstance(result, list)
    assert [int(p.obj.Mark) for p in result] == [1, 2, 3][s]


@pytest.mark.parametrize(
    "s, new",
    [
        (slice(1, 1), [8, 9]),
        (slice(0, 2), []),
        (slice(0, 3), [9]),
        (slice(1, 2), [8, 9]),
        (slice(None), [9, 8]),
        (slice(5, 9), [8]),
        (slice(2, 0), [8]),
        (slice(None, None, 2), [8, 9]),
        (slice(None, None, -1), [8, 9, 9]),
        (slice(1, None, 2), [9]),
    ],
)
def test_slice_assignment_follows_python_lists(abc, s, new):
    donor = doc(*new)
    abc.pages[s] = list(donor.pages)
    expected = [1, 2, 3]
    expected[s] = new
    assert marks(abc) == expected
    assert all(page.obj.is_owned_by(abc) for page in abc.pages)


def test_slice_assignment_takes_any_iterable(abc, donor):
    abc.pages[0:1] = (page for page in donor.pages)
    assert marks(abc) == [8, 9, 2, 3]
    abc.pages[0:2] = donor.pages
    assert marks(abc) == [8, 9, 2, 3]
    with pytest.raises(TypeError):
        abc.pages[0:1] = 5


def test_extended_slice_assignment_of_another_length(abc, donor):
    message = "^attempt to assign sequence of length 1 to extended slice of size 2$"
    with pytest.raises(ValueError, match=message):
        abc.pages[::2] = [donor.pages[0]]
    with pytest.raises(ValueError, match="length 0 to extended slice of size 3$"):
        abc.pages[::-1] = []
    assert marks(abc) == [1, 2, 3]


def identities_after(before, s, order):
    """The object numbers a slice assignment of before[i] for i in order must
    leave, as Python's list would: a replaced page assigned again is put back
    as itself (its first occurrence); any other page of the tree is copied
    (None: a new object), and the original stays where it was. None in order
    stands for a page of another document."""
    replaced = set(before[s])
    new = []
    for i in order:
        if i is not None and before[i] in replaced:
            replaced.discard(before[i])
            new.append(before[i])
        else:
            new.append(None)
    result = list(before)
    result[s] = new
    return result


def check_slice_assignment(pdf, s, order):
    before_marks, before = marks(pdf), ids(pdf)
    other = doc(99)
    pdf.pages[s] = [other.pages[0] if i is None else pdf.pages[i] for i in order]
    expected = list(before_marks)
    expected[s] = [99 if i is None else before_marks[i] for i in order]
    assert marks(pdf) == expected
    after = ids(pdf)
    assert len(set(after)) == len(after)
    for got, want in zip(after, identities_after(before, s, order)):
        assert got == want if want is not None else got not in before
    assert marks(reopened(pdf)) == expected


@pytest.mark.parametrize(
    "order, s",
    [
        # Reorders within the slice.
        ([2, 0, 1], slice(0, 3)),
        ([2, 0], slice(None, None, 2)),
        ([2, 1, 0], slice(None, None, -1)),
        ([1, 0], slice(0, 2)),
        # The page already there.
        ([0], slice(0, 1)),
        ([1, 2], slice(1, 3)),
        # A replaced page assigned twice keeps its identity once.
        ([0, 0], slice(0, 2)),
        ([1, 1, 1], slice(None)),
        # A page from outside the slice is copied; the original stays.
        ([2], slice(1, 1)),
        ([0], slice(3, 3)),
        ([2], slice(0, 1)),
        ([0, 2], slice(1, 2)),
        ([1, 1], slice(None, None, 2)),
        ([1, 0], slice(None, None, 2)),
        ([0, 1, 2, 0], slice(1, 2)),
        # With pages of another document among them.
        ([None, 1, 0], slice(0, 2)),
        ([2, None], slice(None, None, -2)),
    ],
)
def test_slice_assignment_within_the_document(abc, order, s):
    check_slice_assignment(abc, s, order)


def test_slice_assignment_within_the_document_sweep():
    # Many slices and orders against what Python's list gives.
    rng = random.Random(12)
    for _ in range(150):
        count = rng.randint(1, 6)
        pdf = doc(*range(1, count + 1))
        start, stop = (rng.choice([None] + list(range(-count - 1, count + 2))) for _ in "ab")
        s = slice(start, stop, rng.choice([None, 1, 2, 3, -1, -2]))
        length = len(range(count)[s])
        if s.step in (None, 1):
            length = rng.randint(0, count + 1)
        choices = list(range(count)) + [None]
        check_slice_assignment(pdf, s, [rng.choice(choices) for _ in range(length)])


@pytest.mark.parametrize(
    "s, order",
    [(slice(None), [2, 0, None]), (slice(0, 2), [1, 0, None]), (slice(None, None, 2), [2, None])],
)
def test_a_bad_page_late_in_a_slice_assignment_changes_nothing(abc, donor, s, order):
    foreign = _core.Page(Dictionary(Type=Name.Page, Mark=7, Other=donor.pages[0].obj))
    gone = doc(8).pages[0]
    gc.collect()
    before = ids(abc)
    for bad, error in [(foreign, _core.ForeignObjectError), (gone, _core.DeletedObjectError)]:
        value = [bad if i is None else abc.pages[i] for i in order]
        with pytest.raises(error):
            abc.pages[s] = value
        assert ids(abc) == before


LINKED = dict(
    # Page 1 has a link to page 3 whose /P is page 1; the outline points at
    # page 2.
    annots={0: b"[ 10 0 R ]"},
    extra={
        1: b"<< /Type /Catalog /Pages 2 0 R /Outlines 11 0 R >>",
        10: b"<< /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] /P 3 0 R /Dest [ 5 0 R /Fit ] >>",
        11: b"<< /Type /Outlines /First 12 0 R /Last 12 0 R /Count 1 >>",
        12: b"<< /Title (Two) /Parent 11 0 R /Dest [ 4 0 R /Fit ] >>",
    },
)


def link_targets(pdf):
    """Marks of the link's page (/P), of its destination and of the outline's."""
    first = [p for p in pdf.pages if int(p.obj.Mark) == 1][0]
    link = first.obj.Annots[0]
    outline = pdf.Root.Outlines.First
    in_tree = {p.obj.objgen for p in pdf.pages}
    targets = (link.P, link.Dest[0], outline.Dest[0])
    assert all(t.objgen in in_tree for t in targets)
    return [int(t.Mark) for t in targets]


@pytest.mark.parametrize(
    "edit, expected",
    [
        (lambda pages: pages.reverse(), [3, 2, 1]),
        (lambda pages: pages.__setitem__(slice(None), [pages[1], pages[2], pages[0]]), [2, 3, 1]),
        (lambda pages: pages.__setitem__(slice(None, None, 2), [pages[2], pages[0]]), [3, 2, 1]),
    ],
)
def test_reordering_keeps_links_and_outlines_resolving(edit, expected):
    pdf = doc(1, 2, 3, **LINKED)
    assert link_targets(pdf) == [1, 3, 2]
    before = sorted(ids(pdf))
    edit(pdf.pages)
    assert marks(pdf) == expected
    assert sorted(ids(pdf)) == before
    assert link_targets(pdf) == [1, 3, 2]
    again = reopened(pdf)
    assert marks(again) == expected
    assert link_targets(again) == [1, 3, 2]


@pytest.mark.parametrize("count", [0, 1, 2, 5])
def test_reverse(count):
    pdf = doc(*range(1, count + 1))
    before = ids(pdf)
    pdf.pages.reverse()
    assert marks(pdf) == list(range(count, 0, -1))
    assert ids(pdf) == before[::-1]


@pytest.mark.parametrize("s", SLICES + [slice(None, None, 3), slice(0, 2)])
def test_slice_deletion_follows_python_lists(s):
    pdf = doc(1, 2, 3, 4)
    del pdf.pages[s]
    expected = [1, 2, 3, 4]
    del expected[s]
    assert marks(pdf) == expected


def test_item_deletion(abc):
    with pytest.raises(IndexError, match="^" + NONEXISTENT + "$"):
        del abc.pages[3]
    with pytest.raises(IndexError, match="^" + NONEXISTENT + "$"):
        del abc.pages[-4]
    del abc.pages[-1]
    del abc.pages[0]
    assert marks(abc) == [2]


def test_remove_a_page_and_remove_it_again(abc, donor):
    page = abc.pages[1]
    abc.pages.remove(page)
    assert marks(abc) == [1, 3]
    message = "^vexopdf.Page is not referenced in the PDF$"
    with pytest.raises(ValueError, match=message):
        abc.pages.remove(page)
    with pytest.raises(ValueError, match=message):
        abc.pages.remove(donor.pages[0])
    assert marks(abc) == [1, 3]


def test_index(abc, donor):
    for i, page in enumerate(abc.pages):
        assert abc.pages.index(page) == i
        assert abc.pages.index(page.obj) == i
    with pytest.raises(ValueError, match="^Page is not in this Pdf$"):
        abc.pages.index(donor.pages[0])
    with pytest.raises(ValueError, match="^Page is not in this Pdf$"):
        abc.pages.index(_core.Page(Dictionary(Type=Name.Page)))
    removed = abc.pages[0]
    del abc.pages[0]
    with pytest.raises(ValueError, match="^Page is not consistently registered with Pdf$"):
        abc.pages.index(removed)


def test_from_objgen():
    pdf = doc(1, 2, extra={50: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"})
    second = pdf.pages[1]
    number, generation = second.obj.objgen
    for found in (pdf.pages.from_objgen(number, generation), pdf.pages.from_objgen((number, generation))):
        assert isinstance(found, _core.Page)
        assert found.obj.is_same_object_as(second.obj)
    for args in [(50, 0), ((50, 0),), (999, 0)]:
        with pytest.raises(ValueError, match="^Object is not a page$"):
            pdf.pages.from_objgen(*args)
    # Membership in the tree is not checked.
    del pdf.pages[1]
    assert int(pdf.pages.from_objgen(number, generation).obj.Mark) == 2


def test_iteration_walks_a_snapshot(abc, donor):
    seen = []
    for page in abc.pages:
        seen.append(int(page.obj.Mark))
        if len(abc.pages):
            del abc.pages[0]
        abc.pages.append(donor.pages[0])
    assert seen == [1, 2, 3]


def test_iterator_copies_continue_independently(abc):
    it = iter(abc.pages)
    assert type(it).__name__ == "_PageListIterator"
    assert int(next(it).obj.Mark) == 1
    copy = iter(it)
    assert copy is not it and type(copy) is type(it)
    assert [int(next(copy).obj.Mark) for _ in range(2)] == [2, 3]
    with pytest.raises(StopIteration):
        next(copy)
    # A for loop iterates a copy too: the iterator itself stays where it was.
    assert [int(p.obj.Mark) for p in it] == [2, 3]
    assert [int(next(it).obj.Mark) for _ in range(2)] == [2, 3]
    with pytest.raises(StopIteration) as info:
        next(it)
    assert info.value.args == ()


def test_one_iterator_shared_by_threads_hands_each_page_out_once():
    pdf = doc(*range(400))
    it = iter(pdf.pages)
    seen = []

    def drain():
        while True:
            try:
                page = next(it)
            except StopIteration:
                return
            seen.append(int(page.obj.Mark))

    threads = [threading.Thread(target=drain) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(seen) == list(range(400))


def test_lists_and_iterators_keep_their_document_alive():
    pages = doc(1, 2).pages
    it = iter(doc(3, 4).pages)
    gc.collect()
    assert marks_of(pages) == [1, 2]
    assert [int(p.obj.Mark) for p in it] == [3, 4]
    with pytest.raises(TypeError):
        _core.PageList()
    with pytest.raises(TypeError):
        type(it)()


def marks_of(pages):
    return [int(p.obj.Mark) for p in pages]


WIDGET = b"<< /Type /Annot /Subtype /Widget /Rect [ 0 0 1 1 ] >>"
# A widget whose /Type is missing still counts.
BARE_WIDGET = b"<< /Subtype /Widget /Rect [ 0 0 1 1 ] >>"
GOTO_NAME = b"<< /Subtype /Link /Rect [ 0 0 1 1 ] /A << /S /GoTo /D /chapter >> >>"
DEST_STRING = b"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Dest (chapter) >>"
EXPLICIT = b"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Dest [ 3 0 R /Fit ] >>"
URI = b"<< /Subtype /Link /Rect [ 0 0 1 1 ] /A << /S /URI /D /chapter >> >>"


@pytest.mark.parametrize(
    "annots, lost",
    [
        ({0: b"[ %s ]" % WIDGET, 1: b"[ %s ]" % GOTO_NAME}, "interactive form fields or named destinations"),
        ({1: b"[ %s %s ]" % (EXPLICIT, BARE_WIDGET)}, "interactive form fields"),
        ({0: b"[ %s ]" % DEST_STRING}, "named destinations"),
        ({0: b"[ %s %s ]" % (EXPLICIT, URI), 1: b"[ 7 ]"}, None),
        ({}, None),
    ],
)
def test_extend_warns_of_what_copying_loses(abc, annots, lost):
    donor = doc(8, 9, annots=annots)
    for source in (lambda: donor.pages, lambda: list(donor.pages)):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            abc.pages.extend(source())
        found = [w for w in caught if issubclass(w.category, PageCopyWarning)]
        if lost is None:
            assert found == []
        else:
            assert [str(w.message) for w in found] == [COPY_WARNING.format(lost)]
    assert marks(abc) == [1, 2, 3, 8, 9, 8, 9]
    assert all(page.obj.is_owned_by(abc) for page in abc.pages)


def test_extend_from_the_same_document_never_warns():
    pdf = doc(1, 2, annots={0: b"[ %s %s ]" % (WIDGET, GOTO_NAME)})
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pdf.pages.extend(pdf.pages)
        pdf.pages.extend([pdf.pages[0]])
    assert marks(pdf) == [1, 2, 1, 2, 1]
    # Copies were added: the originals stay where they were.
    assert len(set(ids(pdf))) == 5


def test_extend_with_warnings_as_errors(abc):
    donor = doc(8, 9, annots={0: b"[ %s ]" % WIDGET})
    with warnings.catch_warnings():
        warnings.simplefilter("error", PageCopyWarning)
        with pytest.raises(PageCopyWarning, match="interactive form fields;"):
            abc.pages.extend(donor.pages)
        assert marks(abc) == [1, 2, 3]
        with pytest.raises(PageCopyWarning, match="interactive form fields;"):
            abc.pages.extend(list(donor.pages))
    assert marks(abc) == [1, 2, 3, 8, 9]


def test_extend_refuses_what_is_not_iterable(abc):
    with pytest.raises(TypeError):
        abc.pages.extend(5)
    with pytest.raises(TypeError, match="^" + NOT_A_PAGE + "int$"):
        abc.pages.extend([1])
    assert marks(abc) == [1, 2, 3]


def test_pages_copied_between_documents_survive_a_save(abc, donor):
    third = doc(5, 6)
    abc.pages.extend(donor.pages)
    abc.pages.insert(0, donor.pages[1])
    abc.pages[1:2] = [donor.pages[0]]
    # Pages of two other documents and of this one in one assignment.
    abc.pages[2:2] = [third.pages[1], donor.pages[0], abc.pages[-1]]
    abc.pages.extend([third.pages[0], donor.pages[1]])
    del donor, third
    gc.collect()
    expected = [9, 8, 6, 8, 9, 2, 3, 8, 9, 5, 9]
    assert marks(abc) == expected
    assert marks(reopened(abc)) == expected


# Every call that hands a page tree to qpdf, on a document whose tree loops
# (made so after qpdf listed its pages, so its own check has passed) or
# from which pages are copied out.
LOOPED_TREE = r"""
import io, json
from conftest import json_objects
from test_pagelist import doc
from vexopdf import _core
from vexopdf._core import Array, Dictionary, Name, ObjectStreamMode

SHAPE = %r


def loop(pdf):
    pages = pdf.pages
    page, third = pages[1].obj, pages[2].obj
    if SHAPE == "itself":
        page.Type = Name.Pages
        page.Kids = Array([page])
    elif SHAPE == "page itself":
        page.Kids = Array([page])
    elif SHAPE == "kids dictionary":
        # qpdf reads a dictionary in place of the array as the one kid.
        page.Kids = page
    elif SHAPE == "root":
        page.Type = Name.Pages
        page.Kids = Array([pdf.Root.Pages])
    else:
        leaf = pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=[0, 0, 9, 9]))
        node = pdf.make_indirect(Dictionary(Type=Name.Pages, Count=1, Kids=Array([leaf])))
        for p in (page, third):
            p.Type = Name.Pages
            p.Kids = Array([node])


def mend(pdf):
    for page in pdf.pages:
        if "/Kids" in page.obj:
            del page.obj.Kids
            page.obj.Type = Name.Page


def save(pdf, **options):
    out = io.BytesIO()
    pdf._save(out, **options)
    return out.getvalue()


CALLS = {
    "reverse": lambda pdf, other: pdf.pages.reverse(),
    "append": lambda pdf, other: pdf.pages.append(pdf.pages[0]),
    "insert": lambda pdf, other: pdf.pages.insert(0, other.pages[0]),
    "delete": lambda pdf, other: pdf.pages.__delitem__(0),
    "delete slice": lambda pdf, other: pdf.pages.__delitem__(slice(0, 1)),
    "remove": lambda pdf, other: pdf.pages.remove(pdf.pages[0]),
    "remove by number": lambda pdf, other: pdf.pages.remove(p=1),
    "assign": lambda pdf, other: pdf.pages.__setitem__(0, other.pages[0]),
    "assign slice": lambda pdf, other: pdf.pages.__setitem__(slice(0, 1), [other.pages[0]]),
    "extend": lambda pdf, other: pdf.pages.extend(other.pages),
    "extend by list": lambda pdf, other: pdf.pages.extend([other.pages[0]]),
    "add page": lambda pdf, other: pdf._add_page(Dictionary(Type=Name.Page, MediaBox=[0, 0, 9, 9])),
    "index": lambda pdf, other: pdf.pages.index(pdf.pages[0]),
    "page index": lambda pdf, other: pdf.pages[0].index,
    "label": lambda pdf, other: pdf.pages[0].label,
    "copied out": lambda pdf, other: other.pages.append(pdf.pages[0]),
    "copied out by extend": lambda pdf, other: other.pages.extend(pdf.pages),
    "save": lambda pdf, other: save(pdf),
    "linearized save": lambda pdf, other: save(pdf, linearize=True),
    "object stream save": lambda pdf, other: save(
        pdf, object_stream_mode=ObjectStreamMode.generate),
}

results = {}
for inherit in (True, False):
    for name, call in CALLS.items():
        pdf = doc(1, 2, 3, inherit_page_attributes=inherit)
        other = doc(8, 9, inherit_page_attributes=inherit)
        loop(pdf)
        before = json_objects(pdf), json_objects(other)
        try:
            call(pdf, other)
            outcome = "no error"
        except _core.PdfError as e:
            outcome = str(e)
        unchanged = (json_objects(pdf), json_objects(other)) == before
        # Mended, the document takes the same call and saves a file that
        # reopens.
        mend(pdf)
        call(pdf, other)
        reopened = _core.Pdf._open(io.BytesIO(save(pdf)))
        results["%%s, inherit %%s" %% (name, inherit)] = [outcome, unchanged, len(reopened.pages) > 0]
print(json.dumps(results))
"""


@pytest.mark.parametrize("shape", ["itself", "page itself", "kids dictionary", "root", "twice"])
def test_a_page_tree_that_loops_is_refused_before_qpdf_walks_it(run_python, shape):
    # qpdf checks the tree for loops when it lists the pages, and its later
    # walks (pushing inherited attributes down before an edit or a page
    # look-up, a linearized save, a copy out) recurse without a check: a
    # node that reaches itself again overflowed the stack, and a plain save
    # wrote a tree that does not reopen.
    here = os.path.dirname(os.path.abspath(__file__))
    result = run_python("import sys; sys.path.insert(0, %r)\n" % here + LOOPED_TREE % shape)
    assert result.returncode == 0, result.stderr[-3000:]
    results = json.loads(result.stdout)
    assert len(results) == 40
    for call, (outcome, unchanged, reopens) in results.items():
        assert reopens, call
        assert re.match(r"^object \d+ 0: Loop detected in /Pages structure: the page tree reaches "
                        r"this node more than once$", outcome), (call, outcome)
        assert unchanged, call


@pytest.mark.parametrize(
    "options",
    [{}, {"compress_streams": False}, {"linearize": True},
     {"object_stream_mode": _core.ObjectStreamMode.generate}],
    ids=["plain", "stored streams", "linearized", "object streams"],
)
def test_a_file_whose_tree_loops_is_not_written(options):
    # Opened without listing its pages, the document was saved without qpdf
    # listing them either where streams are written as stored, loop and all.
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 9 9 ] >>",
        4: b"<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 1 >>",
    }
    pdf = _core.Pdf._open(io.BytesIO(make_pdf(objects)), inherit_page_attributes=False)
    out = io.BytesIO()
    with pytest.raises(_core.PdfError, match=r"^object 4 0: Loop detected in /Pages structure"):
        pdf._save(out, **options)
    assert out.getvalue() == b""


def pages_parent_array(pdf):
    pdf.Root.Pages.Parent = Array([pdf.Root.Pages])


def pages_parent_node(pdf):
    pdf.Root.Pages.Parent = pdf.make_indirect(Dictionary(Type=Name.Pages, Kids=Array([]), Count=0))


def catalog_made_trailer(pdf):
    pdf._replace_object(pdf.Root.objgen, pdf.trailer)


def pages_swapped_with_page(pdf):
    pdf._swap_objects(pdf.Root.Pages.objgen, pdf.pages[0].obj.objgen)


def pages_not_dictionary(pdf):
    pdf.Root.Pages = 5


def null_kid_below_attributes(pdf):
    page = pdf.pages[1].obj
    page.Type = Name.Pages
    page.Kids = Array([None])


def unlisted_page_below_attributes(pdf):
    page = pdf.pages[1].obj
    page.Type = Name.Pages
    page.Kids = Array([pdf.make_indirect(Dictionary(Type=Name.Page))])


# Each breaks the page tree so that the file a save wrote did not open again
# (or opened with no pages), while the save itself returned normally.
BROKEN_TREES = [
    (pages_parent_array, {}, r"^object 2 0, the root of the page tree, has a /Parent: reading the "
     r"file written, qpdf would climb it to a direct array and take that for the root$"),
    (pages_parent_node, {}, r"^object 2 0, the root of the page tree, has a /Parent: .* climb it to "
     r"object \d+ 0 and take that for the root$"),
    (catalog_made_trailer, {}, r"^the catalog's /Pages is missing: the file written would have no "
     r"page tree$"),
    (pages_swapped_with_page, {}, r"^object 2 0, the root of the page tree, has no /Kids: the file "
     r"written would have no page tree$"),
    (pages_not_dictionary, {}, r"^the catalog's /Pages is a direct integer: the file written would "
     r"have no page tree$"),
    (null_kid_below_attributes, {}, r"^object \d+ 0: a kid of this page-tree node is null, and the "
     r"node passes attributes down to its kids: the file written would not open$"),
    (null_kid_below_attributes, {"object_stream_mode": _core.ObjectStreamMode.generate},
     r"^object \d+ 0: a kid of this page-tree node is null"),
    (unlisted_page_below_attributes, {"linearize": True}, r"^object \d+ 0: page object \d+ 0, a kid "
     r"of this page-tree node, is not among the document's pages, and a linearized write leaves "
     r"such a page out"),
]


@pytest.mark.parametrize("break_tree, options, message", BROKEN_TREES,
                         ids=["parent array", "parent node", "trailer as catalog", "root swapped",
                              "root not dictionary", "null kid", "null kid, object streams",
                              "unlisted page, linearized"])
def test_a_save_whose_file_would_have_no_sound_page_tree_is_refused(break_tree, options, message):
    pdf = doc(1, 2, 3)
    # The pages as listed before the change (the kid cases rely on it).
    assert len(pdf.pages) == 3
    break_tree(pdf)
    out = io.BytesIO()
    with pytest.raises(_core.PdfError, match=message):
        pdf._save(out, **options)
    assert out.getvalue() == b""
    # The document still answers.
    assert len(pdf.pages) == 3


def test_an_unlisted_page_below_attributes_is_written_by_a_plain_save():
    # Only a linearized write leaves out pages that qpdf did not list.
    pdf = doc(1, 2, 3)
    assert len(pdf.pages) == 3
    unlisted_page_below_attributes(pdf)
    assert len(reopened(pdf).pages) == 3


DEEP_TREE = r"""
import io, sys
from conftest import make_pdf
from vexopdf import _core

def deep(levels):
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    for i in range(levels):
        parent = b" /Parent %%d 0 R" %% (i + 1) if i else b""
        objects[2 + i] = b"<< /Type /Pages /Kids [ %%d 0 R ] /Count 1%%s >>" %% (i + 3, parent)
    objects[levels + 2] = b"<< /Type /Page /Parent %%d 0 R /MediaBox [ 0 0 9 9 ] >>" %% (levels + 1)
    return make_pdf(objects)

def outcome(call):
    try:
        return repr(call())
    except _core.PdfError as e:
        return str(e)

data = deep(%d)
for inherit in (True, False):
    print(outcome(lambda: len(_core.Pdf._open(io.BytesIO(data), inherit_page_attributes=inherit).pages)))
pdf = _core.Pdf._open(io.BytesIO(data), inherit_page_attributes=False)
print(outcome(lambda: pdf._save(io.BytesIO())))
print(outcome(lambda: pdf.Root.Pages.Count))
# Calls that have qpdf list the pages of a document that has not yet.
CALLS = [
    lambda pdf: pdf.pages.reverse(),
    lambda pdf: pdf.acroform is None,
    lambda pdf: _core.AcroForm(pdf) is None,
    lambda pdf: pdf.flatten_annotations("all"),
    lambda pdf: pdf.remove_unreferenced_resources(),
    lambda pdf: pdf.generate_appearance_streams(),
    lambda pdf: pdf._check_document_structures(),
    lambda pdf: pdf._count_orphaned_widgets(),
    lambda pdf: pdf._decode_all_streams_and_discard(),
    lambda pdf: _core.Pdf.new().copy_foreign(pdf.Root.Pages.Kids[0]) is None,
    lambda pdf: _core.Pdf.new().pages.extend(pdf.pages),
]
print(sorted({outcome(lambda: call(_core.Pdf._open(io.BytesIO(data), inherit_page_attributes=False)))
              for call in CALLS}))
"""


@pytest.mark.parametrize("levels, answers", [
    (30000, ["object 1002 0: the page tree nests more than 1000 levels deep"] * 3 +
     ["1", "['object 1002 0: the page tree nests more than 1000 levels deep']"]),
    (999, ["1", "1", "None", "1", "['0', 'False', 'None', 'True']"]),
], ids=["too deep", "deep"])
def test_a_page_tree_nested_too_deep_is_refused(run_python, levels, answers):
    # qpdf lists the pages and pushes attributes down by recursion, a native
    # frame per level: opening a file nested 30,000 levels deep overflowed
    # the stack.
    here = os.path.dirname(os.path.abspath(__file__))
    result = run_python("import sys; sys.path.insert(0, %r)\n" % here + DEEP_TREE % levels)
    assert result.returncode == 0, result.stderr[-3000:]
    assert result.stdout.splitlines() == answers


def node_that_reaches_itself(pdf):
    node = pdf.make_indirect(Dictionary(Type=Name.Pages, Count=1))
    node.Kids = Array([node])
    return node


@pytest.mark.parametrize(
    "place",
    [
        lambda pdf, node, empty: pdf.pages.append(_core.Page(pdf.Root.Pages)),
        lambda pdf, node, empty: pdf.pages.append(_core.Page(node)),
        lambda pdf, node, empty: pdf.pages.insert(1, _core.Page(node)),
        lambda pdf, node, empty: pdf.pages.__setitem__(0, _core.Page(pdf.Root.Pages)),
        lambda pdf, node, empty: pdf.pages.__setitem__(slice(1, 1), [pdf.pages[0], _core.Page(node)]),
        lambda pdf, node, empty: pdf.pages.extend([pdf.pages[0], _core.Page(node)]),
        lambda pdf, node, empty: pdf._add_page(node),
        # A copy into another document still reaches itself.
        lambda pdf, node, empty: doc(8).pages.append(_core.Page(node)),
        # A node without pages, twice: once placed, the tree would reach it twice.
        lambda pdf, node, empty: pdf.pages.extend([_core.Page(empty)] * 2),
    ],
    ids=["root", "node", "insert", "assign root", "assign slice", "extend", "add page",
         "other document", "one node twice"],
)
def test_a_page_to_add_that_would_make_the_tree_loop_is_refused(abc, place):
    node = node_that_reaches_itself(abc)
    empty = abc.make_indirect(Dictionary(Type=Name.Pages, Count=0, Kids=Array([])))
    before = json_objects(abc)
    with pytest.raises(_core.PdfError, match=r"^object \d+ 0: Loop detected in /Pages structure: "
                       r"the page to add is a node that the page tree would reach more than once$"):
        place(abc, node, empty)
    assert json_objects(abc) == before
    assert marks(reopened(abc)) == [1, 2, 3]


def test_a_page_listed_twice_is_no_loop():
    # Only nodes (dictionaries with /Kids) count: a page may be met twice,
    # and qpdf copies it when it reads the file again.
    pdf = doc(1, 2)
    pdf.Root.Pages.Kids.append(pdf.pages[0].obj)
    assert marks(reopened(pdf)) == [1, 2, 1]


# The check of a linearized file pushes inherited attributes down the tree
# without changing it, as a linearized save does; a node holding none of them
# let it take a loop round until the stack ran out.
LOOPED_LINEARIZATION_CHECK = r"""
import io, sys
from test_pagelist import doc
from vexopdf import _core
from vexopdf._core import Array, Name

out = io.BytesIO()
doc(1, 2)._save(out, linearize=True)
pdf = _core.Pdf._open(io.BytesIO(out.getvalue()), inherit_page_attributes=False)
page = pdf.pages[1].obj
box = page.MediaBox
del page.MediaBox
page.Type = Name.Pages
page.Kids = Array([page])
try:
    pdf.check_linearization(io.StringIO())
    print("no error")
except _core.PdfError as e:
    print(e)
del page.Kids
page.Type = Name.Page
page.MediaBox = box
print(pdf.check_linearization(io.StringIO()))
"""


def test_the_linearization_check_refuses_a_page_tree_that_loops(run_python):
    here = os.path.dirname(os.path.abspath(__file__))
    result = run_python("import sys; sys.path.insert(0, %r)\n" % here + LOOPED_LINEARIZATION_CHECK)
    assert result.returncode == 0, result.stderr[-3000:]
    refused = r"^object \d+ 0: Loop detected in /Pages structure: the page tree reaches this node"
    first, second = result.stdout.splitlines()
    assert re.match(refused, first), first
    assert second == "True"


@pytest.mark.parametrize(
    "locked, call",
    [
        ("target", lambda pages, donor_pages, page: len(pages)),
        ("target", lambda pages, donor_pages, page: pages.reverse()),
        ("target", lambda pages, donor_pages, page: iter(pages)),
        ("target", lambda pages, donor_pages, page: pages.__setitem__(0, page)),
        ("target", lambda pages, donor_pages, page: pages.__setitem__(slice(0, 2), [pages[1]])),
        ("target", lambda pages, donor_pages, page: pages.__delitem__(slice(0, 1))),
        ("target", lambda pages, donor_pages, page: pages.p(1)),
        ("target", lambda pages, donor_pages, page: pages.from_objgen(3, 0)),
        ("target", lambda pages, donor_pages, page: repr(pages)),
        # The other document's lock is taken too.
        ("donor", lambda pages, donor_pages, page: pages.append(page)),
        ("donor", lambda pages, donor_pages, page: pages.extend(donor_pages)),
        ("donor", lambda pages, donor_pages, page: pages.__setitem__(slice(0, 1), [page])),
        ("donor", lambda pages, donor_pages, page: pages.extend([page])),
        ("donor", lambda pages, donor_pages, page: pages.insert(0, page)),
        ("donor", lambda pages, donor_pages, page: pages.__setitem__(0, page)),
        ("donor", lambda pages, donor_pages, page: pytest.raises(ValueError, pages.remove, page)),
        ("donor", lambda pages, donor_pages, page: pytest.raises(ValueError, pages.index, page)),
    ],
)
def test_members_wait_for_the_document_locks(abc, donor, locked, call):
    # Everything is read before the lock is held, so only the call can wait.
    pages, donor_pages, page = abc.pages, donor.pages, donor.pages[0]
    holder_pdf = abc if locked == "target" else donor
    assert_waits_for_lock(holder_pdf, lambda: call(pages, donor_pages, page))
