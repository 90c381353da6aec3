"""Which document locks each bound call waits for.

A direct container belongs to no document, but the objects inside it may:
calls that read or change what such a container holds must also take the
locks of those documents, while calls that only look at the container itself
must not wait for them.
"""

import threading

import pytest

from conftest import assert_waits_for_lock
from vexopdf import _core
from vexopdf._core import (
    AcroFormField,
    Annotation,
    Array,
    Dictionary,
    Integer,
    Matrix,
    Name,
    NamePath,
    NameTree,
    Page,
    Rectangle,
    Stream,
    StreamParser,
    String,
)


pytestmark = pytest.mark.usefixtures("explicit")


@pytest.fixture(name="held")
def held_fixture():
    """The document whose lock the test holds from another thread."""
    return _core.Pdf.new()


def inner(doc):
    """An indirect dictionary of doc, to be put in direct containers."""
    return doc.make_indirect(Dictionary(A=1))


def integers(doc, count):
    """A direct array of count indirect integers of doc."""
    return Array([doc.make_indirect(Integer(i)) for i in range(count)])


def refused(error, call):
    """call, which must raise error once it runs."""

    def run(*args):
        with pytest.raises(error):
            call(*args)

    return run


def helper(obj):
    return _core._test.object_helper(obj)


# Each case is (build, call): build makes the arguments from the held document
# before its lock is taken, call uses them; the call reaches that document only
# through a direct container of no document.
def holding(x):
    return Array([inner(x)])


def keyed(x):
    return Dictionary(K=inner(x))


def page_with(**entries):
    return Page(Dictionary(Type=Name.Page, **entries))


RECEIVER_CASES = {
    # Members whose receiver is the direct container.
    "as_list": (holding, lambda a: a.as_list()),
    "as_dict": (keyed, lambda d: d.as_dict()),
    "copy": (holding, lambda a: a.copy()),
    "__iter__": (holding, iter),
    "items": (lambda x: Dictionary(K=holding(x)), lambda d: d.items()),
    "values": (lambda x: Dictionary(K=holding(x)), lambda d: d.values()),
    "__dir__": (keyed, dir),
    "_ipython_key_completions_": (keyed, lambda d: d._ipython_key_completions_()),
    "wrap_in_array": (keyed, lambda d: d.wrap_in_array()),
    "clear": (holding, lambda a: a.clear()),
    "reverse": (holding, lambda a: a.reverse()),
    "extend": (holding, lambda a: a.extend([1])),
    "update with a dict": (keyed, lambda d: d.update({"/B": 2})),
    "__getitem__ with a slice": (holding, lambda a: a[0:1]),
    "__delitem__ with a slice": (holding, lambda a: a.__delitem__(slice(0, 1))),
    "__delitem__ with a name path": (keyed, lambda d: d.__delitem__(NamePath.K)),
    "__contains__ with a name path": (keyed, lambda d: NamePath.K in d),
    "__contains__ with an object": (holding, lambda a: a.__contains__(Integer(1))),
    "is_rectangle": (lambda x: integers(x, 4), lambda a: a.is_rectangle),
    "_get_resource_names": (lambda x: Dictionary(Font=x.make_indirect(Dictionary(F1=1))),
                            lambda d: d._get_resource_names()),
    "unparse": (holding, lambda a: a.unparse(resolved=True)),
    "module unparse": (holding, _core.unparse),
    "module _encode": (holding, _core._encode),
    "StreamParser.handle_object": (holding, refused(
        _core.QpdfRuntimeError, lambda a: StreamParser.handle_object(StreamParser(), a, 0, 0))),
    # Object helpers over a direct container.
    "ObjectHelper.obj": (lambda x: helper(holding(x)), lambda h: h.obj),
    "ObjectHelper.__eq__": (lambda x: (helper(Array([1])), helper(holding(x))),
                            lambda pair: pair[0] == pair[1]),
    "Page()": (lambda x: Dictionary(Type=Name.Page, K=inner(x)), Page),
    "Page.mediabox": (lambda x: page_with(MediaBox=integers(x, 4)), lambda p: p.mediabox),
    "Page.rotation": (lambda x: page_with(Rotate=x.make_indirect(Integer(90))),
                      lambda p: p.rotation),
    "Annotation()": (lambda x: Dictionary(Subtype=Name.Text, K=inner(x)), Annotation),
    "Annotation.flags": (lambda x: Annotation(Dictionary(F=x.make_indirect(Integer(4)))),
                         lambda a: a.flags),
    "Annotation.get_appearance_stream": (
        lambda x: Annotation(Dictionary(Subtype=Name.Widget,
                                        AP=x.make_indirect(Dictionary(N=Dictionary())))),
        lambda a: a.get_appearance_stream(Name.N)),
    "AcroFormField()": (keyed, AcroFormField),
    "AcroFormField.default_appearance": (
        lambda x: AcroFormField(Dictionary(DA=x.make_indirect(String("x")))),
        lambda f: f.default_appearance),
    "Rectangle()": (lambda x: integers(x, 4), Rectangle),
    "Matrix()": (lambda x: integers(x, 6), Matrix),
}


@pytest.mark.parametrize("case", list(RECEIVER_CASES))
def test_calls_wait_for_documents_inside_a_direct_receiver(held, case):
    build, call = RECEIVER_CASES[case]
    receiver = build(held)
    assert_waits_for_lock(held, lambda: call(receiver))


# The receiver belongs to a free document or to none; the further argument is
# a direct container holding an object of the held document.
FREE = _core.Pdf.new()


def free_stream():
    return FREE.make_indirect(Stream(FREE, b"x"))


ARGUMENT_CASES = {
    "append": (Array, lambda a, v: a.append(v)),
    "insert": (lambda: Array([1]), lambda a, v: a.insert(0, v)),
    "count": (lambda: Array([1]), lambda a, v: a.count(v)),
    "remove": (lambda: Array([1]), refused(ValueError, lambda a, v: a.remove(v))),
    "__setitem__ with an index": (lambda: Array([1]), lambda a, v: a.__setitem__(0, v)),
    "__setitem__ with a name path": (Dictionary, lambda d, v: d.__setitem__(NamePath.K, v)),
    "update with an object": (Dictionary, lambda d, v: d.update(Dictionary(K=v))),
    "_emplace": (Dictionary, lambda d, v: d._emplace(Dictionary(K=v), [])),
    "stream_dict setter": (free_stream, refused(
        _core.ForeignObjectError,
        lambda s, v: setattr(s, "stream_dict", Dictionary(Length=1, K=v)))),
    "_write": (free_stream, lambda s, v: s._write(b"y", None, Dictionary(K=v))),
    "NameTree.__setitem__": (lambda: NameTree.new(FREE), refused(
        _core.ForeignObjectError, lambda t, v: t.__setitem__("a", v))),
    "AcroForm.get_field_for_annotation": (
        lambda: FREE.acroform,
        lambda form, v: form.get_field_for_annotation(
            Annotation(Dictionary(Subtype=Name.Widget, Parent=v)))),
}


@pytest.mark.parametrize("case", list(ARGUMENT_CASES))
def test_calls_wait_for_documents_inside_a_direct_argument(held, case):
    build, call = ARGUMENT_CASES[case]
    receiver, value = build(), holding(held)
    assert_waits_for_lock(held, lambda: call(receiver, value))


def assert_runs_while_held(pdf, call):
    """Runs call while another thread holds pdf's lock, and checks that the
    call finished before the lock was let go."""
    held, release, order = threading.Event(), threading.Event(), []

    def holder():
        pdf._acquire_lock()
        held.set()
        # A call that wrongly waits is let go after a while, and fails below.
        release.wait(5)
        order.append("released")
        pdf._release_lock()

    thread = threading.Thread(target=holder)
    thread.start()
    held.wait()
    try:
        call()
        order.append("called")
    finally:
        release.set()
        thread.join()
    assert order == ["called", "released"]


def with_j(x):
    return Dictionary(K=inner(x), J=1)


# Calls that look only at the container itself take its own owner's lock; none
# of them gives back an object of the held document, whose conversion would
# take that document's lock.
OWN_OWNER_CASES = {
    "__len__": (holding, len),
    "__bool__": (holding, bool),
    "keys": (keyed, lambda d: d.keys()),
    "is_indirect": (holding, lambda a: a.is_indirect),
    "_type_name": (holding, lambda a: a._type_name),
    "__getitem__ with an index": (lambda x: Array([inner(x), 5]), lambda a: a[1]),
    "__getitem__ with a str": (with_j, lambda d: d["/J"]),
    "__getattr__": (with_j, lambda d: d.J),
    "__delitem__ with a str": (with_j, lambda d: d.__delitem__("/J")),
    "__setattr__": (keyed, lambda d: setattr(d, "J", 2)),
    "__setitem__ with a name": (keyed, lambda d: d.__setitem__(Name.J, Integer(2))),
    "same_owner_as": (lambda x: (holding(x), holding(x)), lambda p: p[0].same_owner_as(p[1])),
}


@pytest.mark.parametrize("case", list(OWN_OWNER_CASES))
def test_calls_on_the_container_itself_do_not_wait(held, case):
    build, call = OWN_OWNER_CASES[case]
    receiver = build(held)
    assert_runs_while_held(held, lambda: call(receiver))
