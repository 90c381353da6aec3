"""Keys, items, attributes, name paths and array editing on objects, and how
values move between documents while they are stored and removed."""

import copy
import io
import os

import pytest

from conftest import make_pdf
from vexopdf import _core
from vexopdf._core import Array, Dictionary, Name, NamePath, String


pytestmark = pytest.mark.usefixtures("explicit")


def ints(array):
    return [int(x) for x in array]


class TestKeys:
    def test_key_shapes_read_the_same_entry(self):
        d = Dictionary(Type=Name.Page)
        assert d["/Type"] == d[b"/Type"] == d[Name.Type] == d.Type == Name("/Page")

    @pytest.mark.parametrize(
        "action, error, text",
        [
            (lambda d: d["Type"], KeyError, "Type"),
            (lambda d: d.__setitem__("Type", 1), KeyError, "PDF Dictionary keys must begin with '/'"),
            (lambda d: d.__setitem__("Type", None), ValueError, "may not be set to None"),
            (lambda d: d[True], TypeError, "Key must be str or bytes"),
            (lambda d: d[2**40], TypeError, "Key must be str or bytes"),
            (lambda d: d[0], TypeError, "cannot index object of type dictionary"),
            (lambda d: d[1:2], TypeError, "cannot slice object of type dictionary"),
        ],
    )
    def test_refusals(self, action, error, text):
        d = Dictionary(Type=Name.Page)
        with pytest.raises(error, match=text):
            action(d)

    def test_none_check_comes_after_the_container_check(self):
        with pytest.raises(ValueError, match="is not a Dictionary or Stream: cannot set key"):
            Array([1])["Type"] = None

    def test_stream_length_is_protected_but_a_dictionary_length_is_not(self, pdf):
        s = _core.Stream(pdf, b"abc")
        with pytest.raises(KeyError, match="/Length may not be modified"):
            s.Length = 5
        with pytest.raises(KeyError, match="/Length may not be deleted"):
            del s["/Length"]
        d = Dictionary()
        d.Length = 5
        del d.Length
        assert "/Length" not in d

    def test_attributes(self):
        d = Dictionary(Type=Name.Page)
        assert callable(d.keys)
        with pytest.raises(AttributeError, match="/Foo"):
            d.Foo
        with pytest.raises(AttributeError, match="^foo$"):
            d.foo
        with pytest.raises(KeyError):
            del d.Foo
        d.stream_dict = 1
        assert "/stream_dict" in d
        with pytest.raises(ValueError, match="not a Dictionary or Stream"):
            Array([]).Foo
        with pytest.raises(AttributeError, match="__name__"):
            Array([]).__name__
        names = dir(d)
        assert "Type" in names and "stream_dict" in names and "keys" in names

    def test_update_is_not_transactional_and_takes_name_keys(self):
        d = Dictionary()
        with pytest.raises(KeyError, match="must begin with '/'"):
            d.update({"/A": 1, "B": 2})
        assert set(d.keys()) == {"/A"}
        d.update({Name.C: 3})
        assert "/C" in d
        with pytest.raises(TypeError, match="must be a dictionary"):
            d.update(Array([]))
        Array([]).update(Dictionary())

    def test_emplace_keeps_retained_keys(self):
        p, q = Dictionary(P=1), Dictionary(P=2)
        d = Dictionary({"/Parent": p, "/X": 1, "/Y": 2})
        d._emplace(other=Dictionary({"/X": 3, "/Z": 4, "/Parent": q}), retain=["/Parent"])
        assert sorted(d.keys()) == ["/Parent", "/X", "/Z"]
        assert d.Parent == p and int(d.X) == 3

    def test_copy_shares_children(self):
        inner = Dictionary(A=1)
        d = Dictionary(I=inner)
        c = d.copy()
        c.New = 1
        assert "/New" not in d
        c.I.B = 2
        assert "/B" in d.I
        with pytest.raises(TypeError, match="cannot copy an object of type integer"):
            _core.Integer(1).copy()

    def test_stream_dict_property(self, pdf):
        s = _core.Stream(pdf, b"data", Type=Name.XObject)
        a, b = s.stream_dict, s.stream_dict
        a.Extra = 1
        assert "/Extra" in b and s.Type == Name.XObject
        assert bytes(s) == b"data"


class TestLookups:
    def test_get_and_get_raw(self):
        d = Dictionary(A=1)
        assert d.get("/Missing", 7) == 7
        assert _core.Integer(1).get("/A", 7) == 7
        assert d.get(NamePath()) is not None
        _core._set_explicit_conversion_mode(False)
        assert d.get("/A") == 1 and type(d.get("/A")) is int
        assert isinstance(d.get_raw("/A"), _core.Object)

    @pytest.mark.parametrize(
        "container, key, expected",
        [
            (Array([Name.A]), Name.A, True),
            (Array([_core.Integer(1)]), _core.Real(1.0), True),
            (Dictionary(A=1), 5, False),
            (Dictionary(A=1), "/A", True),
            (Dictionary(A=1), NamePath.A, True),
            (Dictionary(A=1), NamePath.B.C, False),
            (Dictionary(A=1), NamePath(), True),
        ],
    )
    def test_contains(self, container, key, expected):
        assert (key in container) is expected

    def test_contains_refusals(self):
        with pytest.raises(TypeError, match="Testing `str in vexopdf.Array`"):
            "/A" in Array([])
        with pytest.raises(TypeError, match="Dictionaries can only contain Names"):
            _core.Integer(1) in Dictionary()
        with pytest.raises(ValueError, match="check existence of"):
            "/Type" in _core.Integer(1)

    def test_iteration_and_views(self, pdf):
        d = Dictionary({"/B": 2, "/A": 1})
        assert list(d) == ["/A", "/B"]
        assert list(d.items())[0][0] == "/A"
        s = _core.Stream(pdf, b"x", Type=Name.T)
        assert "/Type" in list(s) and "/Type" in s.keys()
        with pytest.raises(TypeError, match="Expected dictionary, got stream"):
            s.as_dict()
        with pytest.raises(TypeError, match="__iter__ not available"):
            iter(_core.Integer(1))
        with pytest.raises(TypeError, match="items\\(\\) not available on this type"):
            Array([]).items()

    def test_text_forms(self):
        assert str(Name.A) == "/A"
        assert str(_core.Boolean(True)) == "True"
        assert str(_core.Integer(-3)) == "-3"
        assert bytes(Name.A) == b"/A"


class TestNamePathAccess:
    def make(self):
        return Dictionary({"/Root": Dictionary({"/Pages": Dictionary({"/Kids": [1, 2, 3]})})})

    def test_walk(self):
        d = self.make()
        assert int(d[NamePath.Root.Pages.Kids[-1]]) == 3
        with pytest.raises(IndexError, match=r"^'?Index 5 out of range at NamePath.Root.Pages.Kids"):
            d[NamePath.Root.Pages.Kids[5]]
        with pytest.raises(IndexError, match="Index -2 out of range"):
            d[NamePath.Root.Pages.Kids[-5]]
        with pytest.raises(KeyError, match="Key /Foo not found; traversed NamePath"):
            d[NamePath.Foo]
        with pytest.raises(TypeError, match="Expected Array at NamePath.Root, got dictionary"):
            d[NamePath.Root[0]]

    def test_assign_and_delete(self):
        d = self.make()
        d[NamePath.Root.Pages.Kids[0]] = 10
        d[NamePath.Root.Pages.Count] = 3
        assert int(d.Root.Pages.Kids[0]) == 10 and int(d.Root.Pages.Count) == 3
        with pytest.raises(IndexError, match="Index out of range"):
            d[NamePath.Root.Pages.Kids[3]] = 1
        with pytest.raises(ValueError, match="Cannot assign to empty NamePath"):
            d[NamePath()] = 1
        with pytest.raises(ValueError, match="Cannot delete empty NamePath"):
            del d[NamePath()]
        del d[NamePath.Root.Pages.Kids[0]]
        assert ints(d.Root.Pages.Kids) == [2, 3]
        del d[NamePath.Root.Pages.Count]
        assert "/Count" not in d.Root.Pages


class TestArrayEditing:
    def test_index_assignment(self):
        a = Array([1, 2, 3])
        a[-1] = 9
        assert ints(a) == [1, 2, 9]
        for bad in (3, -4):
            with pytest.raises(IndexError, match="array index out of range"):
                a[bad] = 0
        for key in (True, 1.5, 2**40):
            with pytest.raises(TypeError, match="Key must be str or bytes"):
                a[key] = 0

    @pytest.mark.parametrize(
        "start, sl, values, expected",
        [
            ([0, 1, 2, 3], slice(1, 3), [7, 8, 9], [0, 7, 8, 9, 3]),
            ([0, 1, 2, 3], slice(0, 0), [], [0, 1, 2, 3]),
            ([0, 1, 2, 3], slice(None, None, -1), [4, 5, 6, 7], [7, 6, 5, 4]),
            ([0, 1, 2, 3], slice(None, None, 2), [8, 9], [8, 1, 9, 3]),
        ],
    )
    def test_slice_assignment(self, start, sl, values, expected):
        a = Array(start)
        a[sl] = values
        assert ints(a) == expected

    def test_slice_assignment_refusals_change_nothing(self, pdf):
        a = Array([0, 1, 2, 3])
        with pytest.raises(ValueError, match="sequence of size 1 to extended slice of size 2"):
            a[::2] = [1]
        with pytest.raises(TypeError, match="can only assign an iterable"):
            a[0:1] = 5
        # A value that cannot be converted loses nothing already there.
        with pytest.raises(ValueError):
            a[0:4] = [1, float("nan")]
        assert ints(a) == [0, 1, 2, 3]
        pdf.Root.A = a
        a = pdf.Root.A
        other = _core.Pdf.new()
        with pytest.raises(_core.ForeignObjectError):
            a[0:2] = [5, other.Root]
        assert ints(a) == [0, 1, 2, 3]

    def test_append_and_extend_need_an_array(self, pdf):
        for target in (Dictionary(), pdf.Root):
            with pytest.raises(TypeError, match="is not an Array"):
                target.append(1)
            with pytest.raises(TypeError, match="is not an Array"):
                target.extend([1])
        assert "/Type" in pdf.Root

    def test_extend_is_all_or_nothing(self):
        a = Array([1])
        with pytest.raises(ValueError):
            a.extend([2, float("nan")])
        assert ints(a) == [1]
        a.extend("ab")
        assert [str(x) for x in a[1:]] == ["a", "b"]
        with pytest.raises(TypeError):
            a.extend(5)

    def test_list_like_operations(self):
        a = Array([1, 2, 2, 3, 4])
        a.insert(100, 9)
        a.insert(-100, 0)
        a.insert(-1, 8)
        assert ints(a) == [0, 1, 2, 2, 3, 4, 8, 9]
        assert int(a.pop()) == 9 and a.index(2) == 2 and a.count(2) == 2
        a.remove(2)
        assert ints(a) == [0, 1, 2, 3, 4, 8]
        with pytest.raises(ValueError, match="item not in array"):
            a.remove(99)
        a.reverse()
        assert ints(a) == [8, 4, 3, 2, 1, 0]
        del a[::2]
        assert ints(a) == [4, 2, 0]
        del a[5:9]
        a.clear()
        assert len(a) == 0
        with pytest.raises(IndexError, match="array index out of range"):
            a.pop()
        assert Array([]).wrap_in_array() == Array([])
        assert len(_core.Integer(1).wrap_in_array()) == 1
        with pytest.raises(TypeError, match="cannot reverse object of type integer"):
            _core.Integer(1).reverse()

    def test_slice_read_is_a_new_free_array(self, pdf):
        pdf.Root.Kids = [1, 2, 3]
        part = pdf.Root.Kids[::-1]
        assert ints(part) == [3, 2, 1] and not part.is_owned_by(pdf)


class TestOwnership:
    def test_foreign_paths(self, pdf):
        other = _core.Pdf.new()
        with pytest.raises(_core.ForeignObjectError, match=r"different vexopdf.Pdf\. Use"):
            pdf.Root.X = other.Root
        nested = Dictionary({"/Resources": Dictionary({"/Font": [1, 2, other.Root]})})
        with pytest.raises(_core.ForeignObjectError, match=r"found at /Resources/Font\[2\]"):
            pdf.Root.X = nested

    def test_direct_value_moves_after_it_is_removed(self, pdf):
        other = _core.Pdf.new()
        other.Root.D = Dictionary(A=1)
        d = other.Root.D
        with pytest.raises(_core.ForeignObjectError, match="belongs to another Pdf"):
            pdf.Root.D = d
        del other.Root.D
        pdf.Root.D = d
        assert d.is_owned_by(pdf)

    def test_stored_values_are_adopted(self, pdf):
        d = Dictionary(L=[1, 2])
        pdf.Root.D = d
        assert d.is_owned_by(pdf) and d.L.is_owned_by(pdf) and d.L[0].is_owned_by(pdf)

    def test_container_of_a_closed_document_is_free(self):
        first = _core.Pdf.new()
        first.Root.D = Dictionary(A=1)
        d = first.Root.D
        first._close()
        del first
        second = _core.Pdf.new()
        second.Root.D = d
        assert d.is_owned_by(second)
        assert "/A" in d


def remains_of_a_closed_document():
    """An indirect object and a direct array holding it, both taken from a
    document that is then closed."""
    gone = _core.Pdf.new()
    indirect = gone.make_indirect(Dictionary(A=1))
    gone.Root.H = Array([7, indirect])
    holder = gone.Root.H
    gone._close()
    del gone
    return indirect, holder


# Ways of storing a value v into a document's objects, each with what the
# document shows afterwards when nothing was stored.
STORES = {
    "append": (lambda pdf, v: pdf.Root.L.append(v), lambda pdf: len(pdf.Root.L) == 1),
    "extend": (lambda pdf, v: pdf.Root.L.extend([v]), lambda pdf: len(pdf.Root.L) == 1),
    "insert": (lambda pdf, v: pdf.Root.L.insert(0, v), lambda pdf: len(pdf.Root.L) == 1),
    "item set": (lambda pdf, v: pdf.Root.L.__setitem__(0, v), lambda pdf: int(pdf.Root.L[0]) == 1),
    "key set": (lambda pdf, v: pdf.Root.__setitem__("/X", v), lambda pdf: "/X" not in pdf.Root),
    "attribute": (lambda pdf, v: setattr(pdf.Root, "X", v), lambda pdf: "/X" not in pdf.Root),
    "nested in a free array": (lambda pdf, v: setattr(pdf.Root, "X", Array([Array([v])])),
                               lambda pdf: "/X" not in pdf.Root),
    "make_indirect": (lambda pdf, v: pdf.make_indirect(v), lambda pdf: True),
}


class TestObjectsOfClosedDocuments:
    """qpdf would store what is left of them, and the document would then
    fail to save."""

    @pytest.mark.parametrize("which", ["indirect", "direct holding one"])
    @pytest.mark.parametrize("store", list(STORES))
    def test_storing_is_refused_before_anything_changes(self, pdf, store, which):
        indirect, holder = remains_of_a_closed_document()
        value = indirect if which == "indirect" else holder
        pdf.Root.L = [1]
        action, unchanged = STORES[store]
        with pytest.raises(_core.DeletedObjectError, match="closed or deleted vexopdf.Pdf"):
            action(pdf, value)
        assert unchanged(pdf)
        pdf._save(io.BytesIO())

    def test_location_is_given(self, pdf):
        _, holder = remains_of_a_closed_document()
        with pytest.raises(_core.DeletedObjectError, match=r"\(found at /K\[1\]\)$"):
            pdf.Root.X = Dictionary(K=holder)

    def test_free_containers_refuse_it_too(self):
        indirect, holder = remains_of_a_closed_document()
        with pytest.raises(_core.DeletedObjectError):
            Array([]).append(indirect)
        # The direct remains hold only a scalar of their own and stay usable.
        assert int(holder[0]) == 7
        holder[1] = 8
        document = _core.Pdf.new()
        document.Root.H = holder
        assert [int(x) for x in document.Root.H] == [7, 8]


def deepest(value):
    """How many containers nest from value down its first items."""
    levels = 0
    while isinstance(value, (Array, Dictionary)):
        levels += 1
        items = list(value.values()) if isinstance(value, Dictionary) else list(value)
        if not items:
            break
        value = items[0]
    return levels


# One more level below a container, each step returning the new container.
GROWTH = {
    "append": (Array, lambda c: (c.append(Array([])), c[-1])[1]),
    "insert": (Array, lambda c: (c.insert(0, Array([])), c[0])[1]),
    "index": (Array, lambda c: (c.append(0), c.__setitem__(0, Array([])), c[0])[2]),
    "slice": (Array, lambda c: (c.__setitem__(slice(None), [Array([])]), c[0])[1]),
    "extend": (Array, lambda c: (c.extend([Array([])]), c[0])[1]),
    "key": (Dictionary, lambda c: (c.__setitem__("/K", Dictionary()), c["/K"])[1]),
    "attribute": (Dictionary, lambda c: (setattr(c, "K", Dictionary()), c.K)[1]),
    "name path": (Dictionary, lambda c: (c.__setitem__(NamePath.K, Dictionary()), c[NamePath.K])[1]),
}

# Where a structure starts: its first container, and the document if any.
def start_under_root(kind):
    pdf = _core.Pdf.new()
    pdf.Root.A = kind([])
    return pdf, pdf.Root.A


def start_under_trailer(kind):
    pdf = _core.Pdf.new()
    pdf.trailer.A = kind([]) if kind is Array else kind()
    return pdf, pdf.trailer.A


def start_in_a_stream(kind):
    pdf = _core.Pdf.new()
    pdf.Root.S = _core.Stream(pdf, b"")
    pdf.Root.S.A = kind([]) if kind is Array else kind()
    return pdf, pdf.Root.S.A


def start_in_a_stream_dict(kind):
    pdf = _core.Pdf.new()
    pdf.Root.S = _core.Stream(pdf, b"")
    pdf.Root.S.stream_dict.A = kind([]) if kind is Array else kind()
    return pdf, pdf.Root.S.stream_dict.A


def start_free(kind):
    return None, kind([]) if kind is Array else kind()


STARTS = {
    "root": start_under_root,
    "trailer": start_under_trailer,
    "stream": start_in_a_stream,
    "stream_dict": start_in_a_stream_dict,
    "free": start_free,
}


def saved(pdf):
    out = io.BytesIO()
    pdf._save(out)
    return out.getvalue()


class TestDepth:
    """qpdf reads back at most 500 nested containers in one object, so a
    direct structure stored under an indirect one may be 499 deep, however
    it is built."""

    def deep(self, levels):
        a = Array([])
        for _ in range(levels - 1):
            a = Array([a])
        return a

    def test_building_too_deep_is_refused(self):
        a = self.deep(499)
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            Array([a])
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            Dictionary(X=a)

    def test_storing_too_deep_is_refused(self, pdf):
        a = self.deep(499)
        pdf.Root.Deep = a
        holder = Dictionary()
        # One level down, in a container of its own, it would be 500 deep.
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            holder.X = a
        assert "/X" not in holder
        assert deepest(pdf.Root.Deep) == 499

    @pytest.mark.parametrize("how", GROWTH)
    @pytest.mark.parametrize("where", STARTS)
    def test_growing_one_level_at_a_time_stops_at_the_bound(self, where, how):
        kind, step = GROWTH[how]
        pdf, top = STARTS[where](kind)
        inner, levels = top, 1
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            for _ in range(1000):
                inner = step(inner)
                levels += 1
        assert levels == 499
        # The refused step left the innermost container as it was.
        assert len(inner) == (1 if how == "index" else 0)
        if pdf is not None:
            reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
            holder = {"root": reopened.Root, "trailer": reopened.trailer,
                      "stream": reopened.Root.get("/S"),
                      "stream_dict": reopened.Root.get("/S")}[where]
            assert deepest(holder.A) == 499

    def test_a_part_stored_twice_counts_at_its_deeper_place(self, pdf):
        pdf.Root.A = Array([])
        inner = pdf.Root.A
        for _ in range(299):
            inner = GROWTH["append"][1](inner)
        pdf.Root.B = Array([inner])
        # Below Root.B it lies at level 2, below Root.A at level 300.
        shallow = pdf.Root.B[0]
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            for _ in range(250):
                shallow = GROWTH["append"][1](shallow)
        assert deepest(pdf.Root.A) == 499
        _core.Pdf._open(io.BytesIO(saved(pdf)))

    # The reproducers: a save that wrote a file without its /Root, and
    # chains deep enough to overflow the stack in unparse(), in a save and
    # in the teardown of a document that made the chain indirect.
    REPRODUCERS = r"""
import io
from vexopdf import _core
for levels, then in [(600, "save"), (30000, "unparse"), (30000, "save"), (200000, "indirect")]:
    pdf = _core.Pdf.new()
    pdf.Root.A = _core.Array([])
    inner = pdf.Root.A
    try:
        for _ in range(levels):
            inner.append(_core.Array([]))
            inner = inner[0]
    except ValueError as e:
        print(e)
    if then == "save":
        out = io.BytesIO()
        pdf._save(out)
        reopened = _core.Pdf._open(io.BytesIO(out.getvalue()))
        print(sorted(reopened.Root.keys()))
    elif then == "unparse":
        print(len(pdf.Root.A.unparse()))
    else:
        pdf.Root.A = pdf.make_indirect(pdf.Root.A)
        del inner
        pdf._close()
        del pdf
        print("closed")
"""

    def test_the_reproducers_end_in_a_refusal(self, run_python):
        result = run_python(self.REPRODUCERS)
        assert result.returncode == 0, result.stderr
        refusal = "PDF objects may not be nested more than 499 levels deep"
        keys = "['/A', '/Pages', '/Type']"
        unparsed = len("[ " * 498 + "[ ]" + " ]" * 498)
        assert result.stdout.splitlines() == [refusal, keys, refusal, str(unparsed), refusal, keys,
                                              refusal, "closed"]

    @pytest.mark.parametrize(
        "make",
        [
            lambda: _core.Object.parse(b"[" * 500 + b"]" * 500),
            lambda: Dictionary(X=TestDepth().deep(498)).wrap_in_array(),
        ],
        ids=["parse", "wrap_in_array"],
    )
    def test_one_level_too_many_elsewhere(self, make):
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            make()

    def test_parsing_the_bound_is_accepted(self):
        assert deepest(_core.Object.parse(b"[" * 499 + b"]" * 499)) == 499
        assert deepest(Dictionary(X=self.deep(497)).wrap_in_array()) == 499

    def test_tree_values_count_below_the_node(self, pdf):
        tree = _core.NameTree.new(pdf)
        # The value lies in the node's /Names array, two levels below it.
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            tree["a"] = self.deep(499)
        tree["b"] = self.deep(498)
        pdf.Root.Names = Dictionary(Dests=tree.obj)
        reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
        assert deepest(_core.NameTree(reopened.Root.Names.Dests)["b"]) == 498

    # Every way a value goes into a document, or into a new container.
    SINKS = {
        "key": lambda pdf, v: setattr(pdf.Root, "K", v),
        "append": lambda pdf, v: pdf.Root.Pages.Kids.append(v),
        "make_indirect": lambda pdf, v: pdf.make_indirect(v),
        "_replace_object": lambda pdf, v: pdf._replace_object(pdf.Root.Pages.objgen, v),
        "stream_dict": lambda pdf, v: setattr(_core.Stream(pdf, b""), "stream_dict", v),
        "tree": lambda pdf, v: _core.NameTree.new(pdf).__setitem__("k", v),
        "page": lambda pdf, v: pdf.pages.append(_core.Page(v)),
        "new array": lambda pdf, v: Array([v]),
    }

    @pytest.mark.parametrize("sink", SINKS)
    def test_a_free_value_deepened_inside_goes_nowhere(self, pdf, sink):
        # Stored into a free container built with it, a chain counts from
        # that container: the free value ends up far deeper than the bound,
        # and each way into a document measures it whole.
        value = Dictionary(Type=Name.Page, X=self.deep(497))
        inner = value.X
        while len(inner):
            inner = inner[0]
        inner.append(self.deep(497))
        before = saved(pdf)
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            self.SINKS[sink](pdf, value)
        assert "/K" not in pdf.Root and len(pdf.pages) == 0
        assert saved(pdf) == before

    def test_many_stores_at_unknown_levels_are_not_refused(self, pdf):
        # Each store into a tree raises the document's bound a little;
        # past a ceiling the document is measured afresh.
        tree = _core.NameTree.new(pdf)
        for i in range(700):
            tree["k%03d" % i] = Array([Array([i])])
        pdf.Root.Names = Dictionary(Dests=tree.obj)
        reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
        tree = _core.NameTree(reopened.Root.Names.Dests)
        assert len(tree) == 700 and int(tree["k699"][0][0]) == 699


def chain(levels):
    return b"[" * levels + b"]" * levels


# A name tree whose value is a parsed chain 400 levels deep; page 1 refers
# to the tree node too.
PARSED_DEEP = make_pdf(
    {
        1: b"<< /Type /Catalog /Pages 2 0 R /Names << /Dests 3 0 R >> >>",
        2: b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        3: b"<< /Names [ (deep) " + chain(400) + b" ] >>",
        4: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Tree 3 0 R >>",
    }
)


class TestDepthOfParsedStructures:
    """A container that qpdf parsed has no level the module knows when it
    is reached through a tree: a store into it is taken, and the save of
    its document checks what it writes."""

    def grown(self, levels):
        pdf = _core.Pdf._open(io.BytesIO(PARSED_DEEP))
        tree = _core.NameTree(pdf.Root.Names.Dests)
        inner = tree["deep"]
        while len(inner):
            inner = inner[0]
        for _ in range(levels):
            inner.append(Array([]))
            inner = inner[-1]
        return pdf, tree

    def test_a_save_that_would_not_reopen_is_refused(self):
        # The chain starts at level 2, in the /Names array of the node.
        pdf, tree = self.grown(99)
        out = io.BytesIO()
        with pytest.raises(ValueError, match=r"nested more than 499 levels deep \(object 3 0 is\)"):
            pdf._save(out)
        assert out.getvalue() == b""
        # The document is still usable: without the deep value it saves.
        del tree["deep"]
        reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
        assert len(_core.NameTree(reopened.Root.Names.Dests)) == 0

    def test_a_job_does_not_write_it_either(self, tmp_path):
        pdf, _ = self.grown(99)
        source, out = tmp_path / "in.pdf", tmp_path / "out.pdf"
        source.write_bytes(PARSED_DEEP)
        job = _core.Job(["qpdf", str(source), str(out)])
        with pytest.raises(ValueError, match="nested more than 499 levels deep"):
            job.write_pdf(pdf)
        assert not out.exists()

    def test_within_the_bound_it_saves(self):
        pdf, _ = self.grown(98)
        reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
        assert deepest(_core.NameTree(reopened.Root.Names.Dests)["deep"]) == 498

    @pytest.mark.parametrize(
        "copy",
        [
            lambda src, dst: setattr(dst.Root, "C", dst.copy_foreign(src.Root.Names.Dests)),
            lambda src, dst: dst.pages.append(src.pages[0]),
        ],
        ids=["copy_foreign", "page"],
    )
    def test_copies_carry_the_check_along(self, copy):
        src, _ = self.grown(150)
        dst = _core.Pdf.new()
        copy(src, dst)
        with pytest.raises(ValueError, match="nested more than 499 levels deep"):
            saved(dst)


# Chains 498 levels below the catalog, a stream and the trailer: the
# innermost container has room for one more level.
PARSED_AT_THE_TOP = make_pdf(
    {
        1: b"<< /Type /Catalog /Pages 2 0 R /A " + chain(498) + b" /S 3 0 R >>",
        2: b"<< /Type /Pages /Kids [] /Count 0 >>",
        3: b"<< /Length 0 /A " + chain(498) + b" >>\nstream\n\nendstream",
    },
    trailer_extra=b"/A " + chain(498) + b" ",
)

# Ways down into the first item of a parsed array.
READ_DOWN = {
    "index": lambda a: a[0],
    "list": lambda a: a.as_list()[0],
    "iteration": lambda a: next(iter(a)),
    "name path": lambda a: a[NamePath[0]],
}


class TestDepthOfParsedTops:
    """A container that qpdf parsed lies as deep as the holder it is read
    out of puts it, whatever way it is read."""

    @pytest.mark.parametrize("how", READ_DOWN)
    @pytest.mark.parametrize("holder", ["Root", "stream", "stream_dict", "trailer"])
    def test_growing_a_parsed_chain_stops_at_the_bound(self, holder, how):
        pdf = _core.Pdf._open(io.BytesIO(PARSED_AT_THE_TOP))
        top = {"Root": lambda: pdf.Root, "stream": lambda: pdf.Root.S,
               "stream_dict": lambda: pdf.Root.S.stream_dict, "trailer": lambda: pdf.trailer}[holder]()
        inner = top.A
        while len(inner):
            inner = READ_DOWN[how](inner)
        inner.append(Array([]))
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            inner[0].append(Array([]))
        assert len(inner[0]) == 0
        reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
        again = {"Root": reopened.Root, "stream": reopened.Root.S,
                 "stream_dict": reopened.Root.S, "trailer": reopened.trailer}
        assert deepest(again[holder].A) == 499


def helper_fixture(levels):
    """A page whose /Resources, fonts and form XObjects are indirect objects
    with chains levels deep; it shows text, a form, an inline image and a
    widget with an appearance."""
    content = b"BT /F1 12 Tf (x) Tj ET /Fm1 Do BI /W 1 /H 1 /BPC 8 /CS /G ID \x00 EI"
    deep = b" /X " + chain(levels)
    return make_pdf(
        {
            1: b"<< /Type /Catalog /Pages 2 0 R >>",
            2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources 5 0 R"
               b" /Contents 4 0 R /Annots [8 0 R] >>",
            4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
            5: b"<< /Font 6 0 R /XObject 7 0 R" + deep + b" >>",
            6: b"<< /F1 9 0 R /Unused 9 0 R" + deep + b" >>",
            7: b"<< /Fm1 10 0 R /Unused 10 0 R" + deep + b" >>",
            8: b"<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R /F 4"
               b" /AP << /N 10 0 R >> >>",
            9: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            10: b"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources 5 0 R"
                b" /Length 0 >>\nstream\n\nendstream",
        }
    )


# qpdf's page helpers that copy a page's indirect /Resources (and the
# dictionaries in it) into direct places, one or two levels deeper.
COPYING_HELPERS = {
    "page remove_unreferenced_resources": lambda pdf: pdf.pages[0].remove_unreferenced_resources(),
    "remove_unreferenced_resources": lambda pdf: pdf.remove_unreferenced_resources(),
    "as_form_xobject": lambda pdf: setattr(pdf.Root, "Form", pdf.pages[0].as_form_xobject()),
    "flatten_annotations": lambda pdf: pdf.flatten_annotations(),
    "externalize_inline_images": lambda pdf: pdf.pages[0].externalize_inline_images(),
}


class TestDepthThroughHelpers:
    """What qpdf's helpers copy lies deeper than its original: a structure
    at the bound is refused by the next save, one with room to spare saves."""

    @pytest.mark.parametrize("helper", COPYING_HELPERS)
    def test_a_copy_past_the_bound_is_not_written(self, helper):
        pdf = _core.Pdf._open(io.BytesIO(helper_fixture(499)))
        COPYING_HELPERS[helper](pdf)
        out = io.BytesIO()
        with pytest.raises(ValueError, match="nested more than 499 levels deep"):
            pdf._save(out)
        assert out.getvalue() == b""

    @pytest.mark.parametrize("helper", COPYING_HELPERS)
    def test_a_copy_within_the_bound_is_written(self, helper):
        pdf = _core.Pdf._open(io.BytesIO(helper_fixture(497)))
        COPYING_HELPERS[helper](pdf)
        reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
        assert not reopened.get_warnings()
        assert len(reopened.pages) == 1 and "/Resources" in reopened.pages[0].obj

    def test_a_copy_left_out_of_a_save_is_checked_when_referred_to(self):
        pdf = _core.Pdf._open(io.BytesIO(helper_fixture(499)))
        form = pdf.pages[0].as_form_xobject()
        # Not referred to, the form is not written, and the save succeeds;
        # referred to, it would be.
        assert len(_core.Pdf._open(io.BytesIO(saved(pdf))).pages) == 1
        pdf.Root.Form = form
        with pytest.raises(ValueError, match="nested more than 499 levels deep"):
            saved(pdf)

    @pytest.mark.parametrize("levels, fits", [(499, False), (497, True)])
    def test_a_jobs_document_is_checked_too(self, tmp_path, levels, fits):
        source, out = tmp_path / "in.pdf", tmp_path / "out.pdf"
        source.write_bytes(helper_fixture(levels))
        job = _core.Job(["qpdf", str(source), "--flatten-annotations=all", str(out)])
        pdf = job.create_pdf()
        if fits:
            job.write_pdf(pdf)
            assert len(_core.Pdf._open(io.BytesIO(saved(pdf))).pages) == 1
            assert len(_core.Pdf._open(io.BytesIO(out.read_bytes())).pages) == 1
            return
        with pytest.raises(ValueError, match="nested more than 499 levels deep"):
            saved(pdf)
        with pytest.raises(ValueError, match="nested more than 499 levels deep"):
            job.write_pdf(pdf)
        assert not out.exists()


# A form kept direct in the catalog, holding one direct field: its fields
# lie at level 3, and their values at level 4.
DIRECT_FORM = make_pdf(
    {
        1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ << /FT /Tx /T (a) >> ] >> >>",
        2: b"<< /Type /Pages /Kids [] /Count 0 >>",
    }
)

FIELD_STORES = {
    "add_field": lambda pdf, v: pdf.acroform.add_field(
        _core.AcroFormField(Dictionary(FT=Name.Tx, T=String("b"), X=v))),
    "add_and_rename_fields": lambda pdf, v: pdf.acroform.add_and_rename_fields(
        [Dictionary(FT=Name.Tx, T=String("b"), X=v)]),
    "set_value": lambda pdf, v: _core.AcroFormField(pdf.Root.AcroForm.Fields[0]).set_value(v, False),
}


class TestDepthOfFormFields:
    """qpdf puts a field into the form's /Fields array and a value into the
    field, wherever those lie."""

    @pytest.mark.parametrize("store", FIELD_STORES)
    def test_a_field_is_measured_where_it_goes(self, store):
        pdf = _core.Pdf._open(io.BytesIO(DIRECT_FORM))
        with pytest.raises(ValueError, match="nested more than 499 levels"):
            FIELD_STORES[store](pdf, TestDepth().deep(497))
        before = saved(pdf)
        FIELD_STORES[store](pdf, TestDepth().deep(496))
        reopened = _core.Pdf._open(io.BytesIO(saved(pdf)))
        assert not reopened.get_warnings() and saved(pdf) != before
        assert len(reopened.Root.AcroForm.Fields) == (1 if store == "set_value" else 2)


class TestDirectCycles:
    @pytest.mark.parametrize(
        "store",
        [
            lambda a, d: a.append(a),
            lambda a, d: a.extend([1, a]),
            lambda a, d: a.insert(0, a),
            lambda a, d: a.__setitem__(0, a),
            lambda a, d: a.__setitem__(slice(0, 1), [a]),
            lambda a, d: d.__setitem__("/Self", d),
            lambda a, d: d.__setitem__("/Holder", Array([d])),
        ],
    )
    def test_refused(self, store):
        a = Array([1])
        d = Dictionary()
        with pytest.raises(_core.ReferenceCycleError, match="cycle of direct objects"):
            store(a, d)
        assert len(a) == 1 and len(d.keys()) == 0

    def test_indirect_self_reference_is_allowed(self, pdf):
        pdf.Root.Me = pdf.Root
        assert pdf.Root.Me.is_same_object_as(pdf.Root)


class TestClosedOwner:
    def test_values_of_a_closed_document_are_free(self):
        pdf = _core.Pdf.new()
        pdf.Root.Box = Array([1, 2])
        name, box = pdf.Root.Type, pdf.Root.Box
        pdf._close()
        del pdf
        # qpdf warns through an object's owner about calls of the wrong type;
        # none of these may reach the closed document.
        assert not name.is_owned_by(_core.Pdf.new())
        # Without an owner to warn through, qpdf raises, as for any free name.
        with pytest.raises(_core.PdfError, match="operation for dictionary attempted"):
            name.keys()
        assert name == Name.Catalog and repr(box) == "vexopdf.Array([ vexopdf.Integer(1), vexopdf.Integer(2) ])"
        box.append(3)
        assert len(box) == 3

    # Run apart: in a process that has freed little, the freed document may
    # still read as it was.
    TRAILER_KEPT_APART = r"""
from vexopdf import _core
from vexopdf._core import Dictionary, String
pdf = _core.Pdf.new()
trailer = pdf.trailer
trailer.Info = Dictionary(Title=String("t"))
info = trailer.Info
holder = Dictionary(Parent=trailer)
pdf._close()
del pdf
print("Unexpected qpdf object type" in repr(holder), sorted(trailer.keys()), str(info.Title))
other = _core.Pdf.new()
print(trailer.is_owned_by(other), info.is_owned_by(other))
try:
    other.Root.T = trailer
except _core.DeletedObjectError as e:
    print(e)
"""

    def test_a_trailer_kept_apart_loses_its_owner(self, run_python):
        # The trailer and its direct parts outlive the document as free
        # values, as every other direct object does; /Root went with it.
        result = run_python(self.TRAILER_KEPT_APART)
        assert result.returncode == 0, result.stderr
        assert result.stdout.splitlines() == [
            "True ['/Info', '/Root', '/Size'] t",
            "False False",
            "Attempting to add an object from a closed or deleted vexopdf.Pdf (found at /Root)",
        ]

    def test_a_trailer_put_in_an_objects_place(self):
        pdf = _core.Pdf.new()
        trailer = pdf.trailer
        place = pdf.make_indirect({"/X": 1})
        pdf._replace_object(place.objgen, pdf.trailer)
        other = _core.Pdf.new()
        pdf._close()
        del pdf
        with pytest.raises(_core.DeletedObjectError, match="object of type destroyed"):
            trailer.keys()
        with pytest.raises(_core.PdfError, match="shallow copy vexopdf.Object from destroyed"):
            copy.copy(trailer)
        # It keeps the number of the object it took the place of: it is no
        # object of the other document, nor to be copied into it.
        for call in [other.copy_foreign, lambda h: h.with_same_owner_as(other.Root),
                     other.make_indirect]:
            with pytest.raises(_core.DeletedObjectError, match="closed or deleted vexopdf.Pdf"):
                call(trailer)
        assert not trailer.is_owned_by(other)
        assert other.Root.Type == Name.Catalog and len(other.objects) == 2

    @pytest.mark.parametrize(
        "store",
        [
            lambda other, left: setattr(other.Root, "Kept", Array([left])),
            lambda other, left: other.Root.__setitem__("/Kept", left),
            lambda other, left: other._replace_object((2, 0), Array([left])),
            lambda other, left: other.make_indirect(Array([left])),
            lambda other, left: _core.NameTree.new(other).__setitem__("kept", left),
        ],
        ids=["in_a_free_array", "as_a_value", "in_an_objects_place", "made_indirect", "tree_value"],
    )
    # Swapped with a number no object has, the trailer keeps its number and
    # reads as null once its document is gone, not as destroyed.
    @pytest.mark.parametrize("swapped", [False, True], ids=["in_place", "swapped_away"])
    def test_a_left_over_trailer_is_stored_nowhere(self, store, swapped):
        # Inside a container, too: a copy or a save of the other document
        # would read it through the document that is gone.
        pdf = _core.Pdf.new()
        left = pdf.trailer
        place = pdf.make_indirect({"/X": 1})
        pdf._replace_object(place.objgen, pdf.trailer)
        if swapped:
            pdf._swap_objects(place.objgen, (9, 0))
        other = _core.Pdf.new()
        pdf._close()
        del pdf, place
        # Stored on its own, the swapped one reads as None, which no
        # dictionary takes either.
        with pytest.raises((_core.DeletedObjectError, ValueError),
                           match="closed or deleted vexopdf.Pdf|may not be set to None"):
            store(other, left)
        third = _core.Pdf.new()
        third.Root.Copy = third.copy_foreign(other.Root)
        assert _core.Pdf._open(io.BytesIO(saved(other))).Root.Type == Name.Catalog
        assert "/Kept" not in other.Root and other.get_object((2, 0)).Type == Name.Pages

    # Run apart: the fault read the freed document.
    FILLED_PLACE_APART = r"""
import io, sys
from conftest import make_pdf
from vexopdf import _core
data = make_pdf({1: b"<< /Type /Catalog /Pages 2 0 R /D << /A 1 >> >>",
                 2: b"<< /Type /Pages /Kids [ ] /Count 0 >>"}, trailer_extra=b"/X << /A 1 >> ")
pdf = _core.Pdf._open(io.BytesIO(data))
held = {"catalog": lambda: pdf.Root.D, "trailer": lambda: pdf.trailer.X,
        "free": lambda: _core.Dictionary(A=1)}[sys.argv[1]]()
kept = held.wrap_in_array()
pdf._replace_object((2, 0), held)
print(kept[0].objgen, pdf.get_object((2, 0)).A)
pdf._close()
del pdf, held
# New documents take the freed one's memory, and its address among them.
others = [_core.Pdf.new() for _ in range(50)]
print("Unexpected qpdf object type" in repr(kept), any(kept[0].is_owned_by(o) for o in others))
try:
    others[0].copy_foreign(kept[0])
except _core.DeletedObjectError as e:
    print(e)
"""

    # qpdf copies a value put into a place that is already filled and turns
    # the value itself into a reference to the place, in every container
    # that holds it; a value the document read from its file kept the freed
    # document as its owner.
    @pytest.mark.parametrize("held", ["catalog", "trailer", "free"])
    def test_a_value_put_into_a_filled_place_loses_its_owner(self, run_python, held):
        tests = os.path.dirname(os.path.abspath(__file__))
        code = "import sys; sys.argv[1:] = [%r]; sys.path.insert(0, %r)\n" % (held, tests)
        result = run_python(code + self.FILLED_PLACE_APART)
        assert result.returncode == 0, result.stderr
        assert result.stdout.splitlines() == [
            "(2, 0) 1",
            "True False",
            "Attempting to add an object from a closed or deleted vexopdf.Pdf",
        ]
