"""Name trees and number trees as mappings."""

import gc
import io

import pytest

from conftest import make_pdf, page_objects
from vexopdf import _core
from vexopdf._core import NameTree, NumberTree

FOREIGN = "Attempting to add an object from a different vexopdf.Pdf"

TREES = [
    # class, two keys in order, a key of the other type
    (NameTree, "alpha", "beta", 7),
    (NumberTree, -3, 12, "7"),
]


@pytest.mark.parametrize("cls, k1, k2, other", TREES)
def test_mapping_round_trip(pdf, cls, k1, k2, other):
    tree = cls.new(pdf)
    assert len(tree) == 0 and list(tree) == []
    tree[k2] = 5
    tree[k1] = pdf.make_indirect({"/X": 1})
    tree[k2] = 6  # replaces
    assert len(tree) == 2
    assert list(tree) == [k1, k2]
    assert tree[k2] == 6 and isinstance(tree[k2], int)
    assert tree[k1].X == 1
    assert k1 in tree and other not in tree and None not in tree
    mapping = tree._as_map()
    assert list(mapping.keys()) == [k1, k2]
    del tree[k1]
    assert list(tree) == [k2]


@pytest.mark.parametrize("cls, k1, k2, other", TREES)
def test_missing_keys(pdf, cls, k1, k2, other):
    tree = cls.new(pdf)
    tree[k2] = 1
    lookup_error = KeyError if cls is NameTree else IndexError
    with pytest.raises(lookup_error, match=str(k1)):
        tree[k1]
    with pytest.raises(KeyError, match=str(k1)) as info:
        del tree[k1]
    assert info.value.args == (k1,)
    assert list(tree) == [k2]
    for bad in (other, 2**63):
        with pytest.raises(TypeError):
            tree[bad] = 1
        with pytest.raises(TypeError):
            tree[bad]


@pytest.mark.parametrize("cls, k1, k2, other", TREES)
def test_refusals(pdf, cls, k1, k2, other):
    with pytest.raises(ValueError, match=f"{cls.__name__} must wrap a Dictionary that is owned by a Pdf"):
        cls(_core._new_dictionary({}))
    tree = cls.new(pdf)
    other_pdf = _core.Pdf.new()
    theirs = other_pdf.make_indirect({"/A": 1})
    with pytest.raises(_core.ForeignObjectError, match=FOREIGN):
        tree[k1] = theirs
    with pytest.raises(Exception):
        tree[k1] = object()  # not encodable
    assert len(tree) == 0
    with pytest.raises(TypeError):
        cls.new(pdf, auto_repair=1)
    with pytest.raises(TypeError):
        cls.new(pdf, True)


@pytest.mark.parametrize("cls, k1, k2, other", TREES)
def test_iteration_is_a_snapshot(pdf, cls, k1, k2, other):
    tree = cls.new(pdf)
    tree[k1] = 1
    seen = []
    for key in tree:
        seen.append(key)
        tree[k2] = 2
    assert seen == [k1]
    assert list(tree) == [k1, k2]


@pytest.mark.parametrize("cls, k1, k2, other", TREES)
def test_tree_keeps_its_document_alive(cls, k1, k2, other):
    pdf = _core.Pdf.new()
    root = pdf.make_indirect(cls.new(pdf).obj)
    made = cls.new(pdf)
    wrapped = cls(root)
    del pdf, root
    gc.collect()
    # The document is still there: editing and reading go through it.
    made[k1] = 1
    wrapped[k2] = [1, 2]
    assert list(made) == [k1] and wrapped[k2][1] == 2
    assert wrapped.obj.is_indirect


def test_name_tree_equality(pdf):
    a, b = NameTree.new(pdf), NameTree.new(pdf)
    a["x"] = b["x"] = 1
    assert a == b
    b["y"] = 2
    assert a != b
    assert a != "x"


def test_trees_survive_a_save(pdf, tmp_path):
    names = NameTree.new(pdf)
    numbers = NumberTree.new(pdf)
    pdf.Root.Names = _core._new_dictionary({"/Dests": names.obj})
    pdf.Root.PageLabels = numbers.obj
    for i in range(200):  # enough to split into kids when qpdf rewrites
        names[f"n{i:03d}"] = i
        numbers[i * 2] = _core._new_dictionary({"/S": _core.Name("/D")})
    out = tmp_path / "trees.pdf"
    with open(out, "wb") as f:
        pdf._save(f)
    again = _core.Pdf._open(io.BytesIO(out.read_bytes()))
    reread = NameTree(again.Root.Names.Dests)
    assert len(reread) == 200 and reread["n150"] == 150
    labels = NumberTree(again.Root.PageLabels)
    assert list(labels)[:3] == [0, 2, 4] and labels[398].S == "/D"


def test_damaged_tree_does_not_abort():
    # A /Kids loop and a /Names array of the wrong shape.
    objects = page_objects(1)
    objects[5] = b"<< /Kids [5 0 R 6 0 R] >>"
    objects[6] = b"<< /Kids [5 0 R] >>"
    objects[7] = b"<< /Names [(a) 1 (b)] /Limits [(a) (b)] >>"
    data = make_pdf(objects)
    pdf = _core.Pdf._open(io.BytesIO(data), inherit_page_attributes=False)
    for num in (5, 6, 7):
        try:
            tree = NameTree(pdf.get_object(num, 0))
            list(tree)
            len(tree)
            "a" in tree
        except (_core.PdfError, RuntimeError, KeyError, ValueError):
            pass
