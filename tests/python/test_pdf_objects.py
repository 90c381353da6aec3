"""Object access, object-table editing and document locks held from Python."""

import gc
import io
import threading
import time

import pytest

from conftest import json_objects, make_pdf, page_objects
from vexopdf import _core

FOREIGN_INDIRECT = (
    "Attempting to add an object from a different vexopdf.Pdf. "
    "Use vexopdf.copy_foreign to add objects from another file, or construct a new object."
)
FOREIGN_DIRECT = (
    "This object belongs to another Pdf. Remove it from that document first, "
    "or make it indirect there and use Pdf.copy_foreign()."
)


@pytest.fixture(name="pdf")
def pdf_fixture():
    return _core.Pdf._open(io.BytesIO(make_pdf(page_objects(2))), inherit_page_attributes=False)


def value_of(pdf, n):
    return json_objects(pdf)["obj:%d 0 R" % n]["value"]


def test_get_object_forms(pdf):
    a = pdf.get_object((2, 0))
    b = pdf.get_object(2, 0)
    c = pdf.get_object([2, 0])
    assert a.is_same_object_as(b) and b.is_same_object_as(c)
    assert a.is_indirect


@pytest.mark.parametrize("args", [((2,),), ((2, 0, 0),), ("2", 0), ((2.0, 0),), ((2**40, 0),)])
def test_get_object_refuses_bad_identities(pdf, args):
    with pytest.raises(TypeError):
        pdf.get_object(*args)


def test_get_object_of_a_missing_number_is_null(pdf):
    assert pdf.get_object(999, 0) is None


def test_make_indirect_of_a_python_value(pdf):
    obj = pdf.make_indirect([1, 2, 3])
    assert obj.is_indirect and obj.is_owned_by(pdf)
    again = pdf.make_indirect(obj)
    assert again.is_same_object_as(obj)


def test_make_indirect_keeps_a_kept_conversion_error(pdf):
    with pytest.raises(Exception) as info:
        pdf.make_indirect(object())
    assert not isinstance(info.value, SystemError)


def test_make_indirect_refuses_an_indirect_object_of_another_document(pdf):
    other = _core.Pdf.new()
    theirs = other.make_indirect({"/A": 1})
    with pytest.raises(_core.ForeignObjectError) as info:
        pdf.make_indirect(theirs)
    assert str(info.value) == FOREIGN_INDIRECT
    # Nothing was added to this document.
    assert not any(v.get("value") == {"/A": 1} for v in json_objects(pdf).values())


def test_make_indirect_refuses_a_direct_object_of_another_document(pdf):
    other = _core.Pdf.new()
    inner = _core._new_dictionary({"/B": 2})
    other.make_indirect([inner])  # inner now belongs to other
    assert inner.is_owned_by(other)
    with pytest.raises(_core.ForeignObjectError) as info:
        pdf.make_indirect(inner)
    assert str(info.value) == FOREIGN_DIRECT


def test_make_indirect_refuses_a_container_holding_foreign_objects(pdf):
    other = _core.Pdf.new()
    theirs = other.make_indirect({"/A": 1})
    with pytest.raises(_core.ForeignObjectError, match=r"\(found at "):
        pdf.make_indirect([1, theirs])


def test_copy_foreign_copies_and_adopts(pdf):
    other = _core.Pdf.new()
    theirs = other.make_indirect({"/A": [1, 2], "/B": _core._new_string("x")})
    copy = pdf.copy_foreign(theirs)
    assert copy.is_indirect and copy.is_owned_by(pdf)
    assert not copy.is_same_object_as(theirs)
    n = json_objects(pdf)
    assert {"/A": [1, 2], "/B": "u:x"} in [v.get("value") for v in n.values()]


def test_copy_foreign_of_a_direct_object_is_qpdfs_error(pdf):
    with pytest.raises(_core.ForeignObjectError, match="copy_foreign called with direct object"):
        pdf.copy_foreign(_core._new_dictionary({}))


def test_replace_object_repoints_the_callers_object(pdf):
    new = _core._new_dictionary({"/Replaced": True})
    pdf._replace_object((4, 0), new)
    assert new.is_indirect
    assert new.is_same_object_as(pdf.get_object(4, 0))
    assert value_of(pdf, 4) == {"/Replaced": True}


def saved(pdf):
    out = io.BytesIO()
    pdf._save(out, static_id=True)
    return out.getvalue()


@pytest.mark.parametrize(
    "options",
    [{}, {"object_stream_mode": _core.ObjectStreamMode.generate}, {"linearize": True}],
    ids=["plain", "object streams", "linearized"],
)
def test_a_stream_put_back_in_its_own_place_stays_as_it_was(pdf, options):
    # qpdf takes a stream in its own place on purpose, and made the object a
    # reference to itself: a plain save wrote "4 0 R" as the object, and a
    # save with object streams overflowed the stack.
    held = pdf.get_object((4, 0))
    data = held.read_bytes()
    before = saved(pdf)
    pdf._replace_object((4, 0), pdf.get_object((4, 0)))
    pdf._replace_object((4, 0), held)
    assert pdf.get_object((4, 0)).read_bytes() == data
    assert held.is_indirect and held.objgen == (4, 0) and held.is_same_object_as(pdf.get_object(4, 0))
    assert saved(pdf) == before
    out = io.BytesIO()
    pdf._save(out, **options)
    back = _core.Pdf._open(io.BytesIO(out.getvalue()))
    assert back.pages[0].obj.Contents.read_bytes() == data


def test_replace_object_refuses_the_trailer_of_another_document():
    # Once the other document is gone, the save would reach its freed objects.
    p = _core.Pdf.new()
    q = _core.Pdf.new()
    before = saved(p)
    with pytest.raises(_core.ForeignObjectError) as info:
        q._replace_object((1, 0), p.trailer)
    assert str(info.value) == FOREIGN_DIRECT
    del q
    gc.collect()
    assert saved(p) == before


def foreign_direct_dictionary(other):
    holder = other.make_indirect({"/D": {"/Kept": 1}})
    return holder, holder.D


def foreign_holding_indirect(other):
    return None, _core._new_dictionary({"/Inner": other.make_indirect({"/A": 1})})


@pytest.mark.parametrize(
    "make, message",
    [
        (foreign_direct_dictionary, FOREIGN_DIRECT),
        (foreign_holding_indirect, "Attempting to add an object from a different vexopdf.Pdf"),
    ],
)
def test_replace_object_refuses_objects_of_another_document(pdf, make, message):
    other = _core.Pdf.new()
    holder, value = make(other)
    before = json_objects(pdf)
    with pytest.raises(_core.ForeignObjectError) as info:
        pdf._replace_object((4, 0), value)
    assert str(info.value).startswith(message)
    assert json_objects(pdf) == before
    # The value stays the other document's own.
    assert not value.is_indirect
    if holder is not None:
        assert holder.D.is_same_object_as(value)


def test_add_page_refuses_a_direct_page_of_another_document(pdf):
    other = _core.Pdf.new()
    holder = other.make_indirect(
        {"/P": {"/Type": _core._new_name("/Page"), "/MediaBox": [0, 0, 1, 1]}}
    )
    before = json_objects(pdf)
    with pytest.raises(_core.ForeignObjectError) as info:
        pdf._add_page(holder.P)
    assert str(info.value) == FOREIGN_DIRECT
    assert json_objects(pdf) == before


# qpdf writes no object number from 2**31 - 2 up, and a linearized save none
# from 2**30: filed under one, an object would make every later save fail.
# New objects take the numbers above the largest, so the largest an identity
# may name leaves room for them.
LARGEST_NUMBER = 2**29 - 1
BAD_IDENTITIES = [(0, 0), (-1, 0), (2, -1), (-(2**31), 0), (LARGEST_NUMBER + 1, 0), (2**30, 0),
                  (2**31 - 3, 0), (2**31 - 2, 0), (2**31 - 1, 0)]


@pytest.mark.parametrize("bad", BAD_IDENTITIES)
@pytest.mark.parametrize(
    "call",
    [
        lambda pdf, og: pdf.get_object(og),
        lambda pdf, og: pdf.get_object(*og),
        lambda pdf, og: pdf._replace_object(og, _core._new_dictionary({"/X": 1})),
        lambda pdf, og: pdf._swap_objects(og, (2, 0)),
        lambda pdf, og: pdf._swap_objects((2, 0), og),
    ],
    ids=["get_object_pair", "get_object_two_ints", "replace", "swap_first", "swap_second"],
)
def test_object_id_calls_refuse_identities_no_pdf_holds(pdf, call, bad):
    before = saved(pdf)
    with pytest.raises(ValueError, match=r"invalid object identity \(%d, %d\)" % bad):
        call(pdf, bad)
    # Nothing was filed under the bad identity: the page tree is still there.
    assert saved(pdf) == before
    assert len(pdf.pages) == 2
    # The smallest identities a PDF holds are served as before.
    assert pdf.get_object((1, 0)).is_same_object_as(pdf.Root)


@pytest.mark.parametrize(
    "place",
    [
        lambda pdf, og: pdf._replace_object(og, _core._new_dictionary({"/Far": True})),
        lambda pdf, og: pdf._swap_objects(og, pdf.make_indirect({"/Far": True}).objgen),
    ],
    ids=["replace", "swap"],
)
def test_the_largest_object_number_is_saved(pdf, place):
    place(pdf, (LARGEST_NUMBER, 0))
    pdf.Root.Far = pdf.get_object((LARGEST_NUMBER, 0))
    reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
    assert bool(reopened.Root.Far.Far)
    # New objects go above it, and every kind of save still writes them all:
    # one more object for each save with object streams among them.
    pdf.Root.Next = pdf.make_indirect({"/Near": True})
    for options in [{}, {"linearize": True}, {"qdf": True},
                    {"object_stream_mode": _core.ObjectStreamMode.generate}, {}]:
        out = io.BytesIO()
        pdf._save(out, **options)
        reopened = _core.Pdf._open(io.BytesIO(out.getvalue()))
        assert bool(reopened.Root.Far.Far) and bool(reopened.Root.Next.Near)


def test_swap_objects_twice_restores(pdf):
    before = json_objects(pdf)
    pdf._swap_objects((3, 0), (5, 0))
    swapped = json_objects(pdf)
    assert swapped["obj:3 0 R"] == before["obj:5 0 R"]
    assert swapped["obj:5 0 R"] == before["obj:3 0 R"]
    pdf._swap_objects((3, 0), (5, 0))
    assert json_objects(pdf) == before


def test_add_page_first_and_last(pdf):
    first = pdf.make_indirect({"/Type": _core._new_name("/Page"), "/MediaBox": [0, 0, 1, 1]})
    last = pdf.make_indirect({"/Type": _core._new_name("/Page"), "/MediaBox": [0, 0, 2, 2]})
    pdf._add_page(first, first=True)
    pdf._add_page(last)
    kids = value_of(pdf, 2)["/Kids"]
    assert len(kids) == 4
    assert pdf.get_object(tuple(int(x) for x in kids[0].split()[:2])).is_same_object_as(first)
    assert pdf.get_object(tuple(int(x) for x in kids[-1].split()[:2])).is_same_object_as(last)


# ------------------------------------------------------------------ locks

def blocked_call(target):
    """Starts target in a thread; returns (thread, done event)."""
    done = threading.Event()

    def run():
        target()
        done.set()

    t = threading.Thread(target=run)
    t.start()
    return t, done


def test_owner_lock_exit_on_fresh_and_reentry(pdf):
    lock = _core._OwnerLock([pdf])
    assert lock.__exit__(None, None, None) is None
    with lock as target:
        assert target is None
        with pytest.raises(ValueError, match="_OwnerLock is already held"):
            lock.__enter__()
    with lock:
        pass


def test_owner_lock_over_things_of_no_document():
    items = [1, "two", _core._new_dictionary({}), None]
    with _core._OwnerLock(items):
        pass


def test_owner_lock_refuses_non_iterables_and_consumes_generators(pdf):
    with pytest.raises(TypeError):
        _core._OwnerLock(5)
    seen = []

    def gen():
        for x in (pdf, 1):
            seen.append(x)
            yield x

    lock = _core._OwnerLock(gen())
    assert seen == [pdf, 1]
    with lock:
        pass


def test_owner_lock_holds_every_document_until_the_block_ends(pdf):
    other = _core.Pdf.new()
    obj = pdf.get_object(2, 0)
    with _core._OwnerLock([obj, other, pdf, pdf.get_object(3, 0)]):
        ta, da = blocked_call(lambda: pdf.pdf_version)
        tb, db = blocked_call(lambda: other.pdf_version)
        time.sleep(0.2)
        assert not da.is_set() and not db.is_set()
        # The holder itself goes on using both.
        assert pdf.pdf_version and other.pdf_version
    ta.join(5)
    tb.join(5)
    assert da.is_set() and db.is_set()


def test_dropping_an_entered_owner_lock_releases(pdf):
    lock = _core._OwnerLock([pdf])
    lock.__enter__()
    del lock
    gc.collect()
    t, done = blocked_call(lambda: pdf.pdf_version)
    t.join(5)
    assert done.is_set()


def test_acquire_twice_release_twice(pdf):
    pdf._acquire_lock()
    pdf._acquire_lock()
    t, done = blocked_call(lambda: pdf.pdf_version)
    pdf._release_lock()
    time.sleep(0.2)
    assert not done.is_set()
    pdf._release_lock()
    t.join(5)
    assert done.is_set()
