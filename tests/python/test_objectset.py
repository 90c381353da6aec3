"""ObjectSet, _action_chain, _reachable_objects and Pdf.objects: objects
tracked and walked by identity."""

import copy
import io

import pytest

from conftest import make_pdf, page_objects, stream_object
from vexopdf import _core
from vexopdf._core import ObjectSet

NO_IDENTITY = (
    "ObjectSet holds vexopdf.Object, or helpers such as vexopdf.Page; "
    "other values have no identity to track"
)


def open_objects(objects):
    # The fixtures' objects as written: no attributes pushed down to pages.
    return _core.Pdf._open(io.BytesIO(make_pdf(objects)), inherit_page_attributes=False)


def objgens(objects):
    return [o.objgen for o in objects]


@pytest.fixture(name="doc")
def doc_fixture():
    """Two pages; page 3 has a direct /Resources dictionary."""
    objects = page_objects(2)
    objects[3] = b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ProcSet [ /PDF ] >> >>"
    return open_objects(objects)


class TestObjectSet:
    @pytest.mark.parametrize(
        "count, text",
        [
            (0, "<vexopdf.ObjectSet of 0 objects>"),
            (1, "<vexopdf.ObjectSet of 1 object>"),
            (2, "<vexopdf.ObjectSet of 2 objects>"),
        ],
    )
    def test_repr_and_len(self, doc, count, text):
        s = ObjectSet(doc.get_object(n, 0) for n in (3, 5)[:count])
        assert len(s) == count
        assert repr(s) == text

    def test_indirect_object_is_one_member_however_fetched(self, doc):
        s = ObjectSet()
        assert s.add(doc.get_object(3, 0)) is True
        assert s.add(doc.get_object((3, 0))) is False
        assert s.add(doc.Root.Pages.Kids[0]) is False
        assert len(s) == 1
        assert doc.Root.Pages.Kids[0] in s
        assert doc.Root.Pages.Kids[1] not in s

    def test_page_and_its_dictionary_are_one_member(self, doc):
        page_obj = doc.get_object(3, 0)
        s = ObjectSet()
        assert s.add(_core.Page(page_obj)) is True
        assert page_obj in s
        assert s.add(page_obj) is False
        assert _core.Page(doc.get_object(3, 0)) in s
        assert _core.Page(doc.get_object(5, 0)) not in s
        # Other helpers are tracked by the object they wrap just the same.
        assert _core.Annotation(page_obj) in s
        s.discard(_core.Page(page_obj))
        assert len(s) == 0

    def test_direct_object_is_a_member_only_as_itself(self, doc):
        resources = doc.get_object(3, 0).Resources
        s = ObjectSet([resources])
        # The same direct dictionary reached again is the same object...
        assert doc.get_object(3, 0).Resources in s
        # ...but a copy, equal in value, is another.
        duplicate = copy.copy(resources)
        assert duplicate == resources
        assert duplicate not in s
        assert s.add(duplicate) is True
        assert len(s) == 2

    def test_same_number_in_two_documents_is_two_members(self):
        a, b = open_objects(page_objects(1)), open_objects(page_objects(1))
        s = ObjectSet([a.get_object(3, 0), b.get_object(3, 0)])
        assert len(s) == 2

    def test_members_are_kept_alive(self):
        # A member dropped by Python must not free its object: a new object
        # at the same address would otherwise be taken for a member.
        s = ObjectSet()
        for _ in range(50):
            s.add(_core._new_dictionary({}))
        for _ in range(2000):
            assert _core._new_dictionary({}) not in s
        assert len(s) == 50

    def test_construction_collapses_repeats_and_takes_any_iterable(self, doc):
        def fetch():
            for _ in range(3):
                yield doc.get_object(3, 0)
                yield _core.Page(doc.get_object(5, 0))

        assert len(ObjectSet(fetch())) == 2
        assert len(ObjectSet(())) == 0
        assert len(ObjectSet(None)) == 0
        assert len(ObjectSet(objects=[doc.Root])) == 1

    @pytest.mark.parametrize("value", [5, "abc", None, b"x", 1.5])
    def test_values_without_identity(self, doc, value):
        s = ObjectSet([doc.Root])
        with pytest.raises(TypeError) as err:
            s.add(value)
        assert str(err.value) == NO_IDENTITY
        with pytest.raises(TypeError) as err:
            s.discard(value)
        assert str(err.value) == NO_IDENTITY
        assert (value in s) is False
        with pytest.raises(TypeError) as err:
            ObjectSet([doc.Root, value])
        assert str(err.value) == NO_IDENTITY
        assert len(s) == 1

    @pytest.mark.parametrize("value", [5, object()])
    def test_not_iterable_fails_the_cast(self, value):
        # The binding's cast error, as for any conversion that fails.
        with pytest.raises(RuntimeError):
            ObjectSet(value)

    def test_iterables_are_iterated_once_and_keep_their_errors(self, doc):
        # The iterable check looks at the type; it must neither run __iter__
        # an extra time nor turn an error __iter__ raises into a cast error.
        calls = []

        class Counted:
            def __iter__(self):
                calls.append(1)
                return iter([doc.Root, doc.get_object(3, 0)])

        class Failing:
            def __iter__(self):
                raise ValueError("no iterator today")

        class OldSequence:
            def __getitem__(self, i):
                if i > 0:
                    raise IndexError(i)
                return doc.Root

        build = [
            lambda it: len(ObjectSet(it)),
            lambda it: len(_core._reachable_objects(doc, it)),
        ]
        for run in build:
            calls.clear()
            assert run(Counted()) >= 2
            assert calls == [1]
            with pytest.raises(ValueError, match="no iterator today"):
                run(Failing())
            assert run(OldSequence()) >= 1

    def test_discard_and_clear(self, doc):
        s = ObjectSet([doc.get_object(3, 0), doc.get_object(5, 0)])
        s.discard(doc.Root)
        assert len(s) == 2
        s.discard(doc.get_object(3, 0))
        assert doc.get_object(3, 0) not in s
        assert doc.get_object(5, 0) in s
        s.clear()
        assert len(s) == 0
        assert doc.get_object(5, 0) not in s
        assert s.add(doc.get_object(5, 0)) is True

    def test_unhashable_and_no_set_protocol(self):
        s = ObjectSet()
        with pytest.raises(TypeError):
            hash(s)
        with pytest.raises(TypeError):
            {s}
        with pytest.raises(TypeError):
            iter(s)
        assert not hasattr(s, "remove")

    def test_set_outlives_its_documents(self):
        import gc

        pdf = open_objects(page_objects(1))
        s = ObjectSet([pdf.get_object(3, 0)])
        page = pdf.get_object(3, 0)
        s.add(page.Contents)
        del pdf
        gc.collect()
        # With the document gone, the set still holds handles of its torn
        # down objects: membership, counting, clearing and dropping them is
        # safe.
        assert page in s
        del page
        gc.collect()
        assert len(s) == 2
        s.discard(_core._new_dictionary({}))
        s.clear()
        assert len(s) == 0
        other = open_objects(page_objects(1))
        s.add(other.Root)
        del other
        gc.collect()
        del s


# A1 /Next [A2 A3], A2 /Next A4, A4 /Next A1.
ACTIONS = {
    1: b"<< /Type /Catalog /Pages 2 0 R /OpenAction 10 0 R >>",
    2: b"<< /Type /Pages /Kids [ ] /Count 0 >>",
    10: b"<< /S /JavaScript /JS (1) /Next [ 11 0 R 12 0 R ] >>",
    11: b"<< /S /JavaScript /JS (2) /Next 13 0 R >>",
    12: b"<< /S /JavaScript /JS (3) >>",
    13: b"<< /S /JavaScript /JS (4) /Next 10 0 R >>",
    # /Next entries that are not actions are passed over.
    20: b"<< /S /Named /N /NextPage /Next [ 5 (text) 21 0 R null 99 0 R 20 0 R ] >>",
    21: b"<< /S /Named /N /PrevPage /Next << /S /Named /N /FirstPage >> >>",
}


class TestActionChain:
    def test_chain_with_a_cycle(self):
        pdf = open_objects(ACTIONS)
        chain = _core._action_chain(pdf.get_object(10, 0))
        assert isinstance(chain, list)
        assert objgens(chain) == [(10, 0), (11, 0), (13, 0), (12, 0)]

    def test_chain_starting_inside_the_cycle(self):
        pdf = open_objects(ACTIONS)
        assert objgens(_core._action_chain(pdf.get_object(13, 0))) == [
            (13, 0), (10, 0), (11, 0), (12, 0)]

    def test_items_that_are_not_actions_and_direct_actions(self):
        pdf = open_objects(ACTIONS)
        chain = _core._action_chain(pdf.get_object(20, 0))
        assert objgens(chain[:2]) == [(20, 0), (21, 0)]
        assert len(chain) == 3
        assert not chain[2].is_indirect
        assert chain[2].N == _core._new_name("/FirstPage")

    @pytest.mark.parametrize("value", [
        lambda pdf: pdf.get_object(12, 0).JS,
        lambda pdf: _core._new_array([pdf.get_object(10, 0)]),
        lambda pdf: _core._new_name("/Next"),
    ])
    def test_not_a_dictionary_gives_nothing(self, value):
        pdf = open_objects(ACTIONS)
        assert _core._action_chain(value(pdf)) == []

    def test_positional_object_only(self):
        pdf = open_objects(ACTIONS)
        with pytest.raises(TypeError):
            _core._action_chain(5)
        with pytest.raises(TypeError):
            _core._action_chain(action=pdf.get_object(10, 0))

    def test_long_chain_uses_no_call_depth(self):
        count = 20000
        objects = dict(list(ACTIONS.items())[:2])
        for i in range(count):
            objects[10 + i] = b"<< /S /Named /N /NextPage /Next %d 0 R >>" % (10 + (i + 1) % count)
        pdf = open_objects(objects)
        chain = _core._action_chain(pdf.get_object(10, 0))
        assert len(chain) == count
        assert chain[-1].objgen == (10 + count - 1, 0)
        assert [o.objgen for o in _core._reachable_objects(pdf, [pdf.get_object(10, 0)])] == \
            [(10 + i, 0) for i in range(count)]


def reachable_fixture():
    return {
        1: b"<< /Type /Catalog /Pages 2 0 R /Extra [ 7 0 R 8 0 R 9 0 R 10 0 R 99 0 R ] >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R"
        b" /Resources << /Font << /F1 6 0 R >> /XObject << /Im 11 0 R >> >> >>",
        4: b"<< /Length 5 0 R >>\nstream\nBT ET\nendstream",
        5: b"5",
        6: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        7: b"null",
        8: b"true",
        9: b"2.5",
        10: b"(an indirect string)",
        11: stream_object(b"\x00", b"/Type /XObject /Subtype /Image /Width 1 /Height 1"
                          b" /ColorSpace 12 0 R /BitsPerComponent 8 "),
        12: b"/DeviceGray",
        13: b"<< /Unreachable true >>",
    }


class TestReachableObjects:
    def test_from_the_catalog(self):
        pdf = open_objects(reachable_fixture())
        found = _core._reachable_objects(pdf, [pdf.Root])
        assert isinstance(found, list)
        # Depth first in dictionary order: /Extra before /Pages, /Contents
        # before /Resources; the indirect /Length, null, boolean and real are
        # not listed, nor is the missing 99 0 R.
        assert objgens(found) == [(1, 0), (10, 0), (2, 0), (3, 0), (4, 0), (6, 0), (11, 0), (12, 0)]

    def test_roots_repeated_or_overlapping(self):
        pdf = open_objects(reachable_fixture())
        page = pdf.get_object(3, 0)
        found = _core._reachable_objects(pdf, (page, pdf.Root, page))
        assert objgens(found) == [(3, 0), (4, 0), (2, 0), (6, 0), (11, 0), (12, 0), (1, 0), (10, 0)]

    def test_direct_roots_are_walked_but_not_listed(self, explicit):
        pdf = open_objects(reachable_fixture())
        direct = _core._new_dictionary({"/A": pdf.get_object(13, 0), "/B": pdf.get_object(6, 0)})
        # An indirect integer root is neither listed nor walked.
        found = _core._reachable_objects(pdf, [direct, _core._new_integer(3), pdf.get_object(5, 0)])
        assert objgens(found) == [(13, 0), (6, 0)]

    def test_roots_of_another_document(self):
        pdf = open_objects(reachable_fixture())
        other = open_objects(page_objects(1))
        assert objgens(_core._reachable_objects(pdf, [other.get_object(3, 0)])) == [
            (3, 0), (4, 0), (2, 0)]

    def test_empty_and_bad_roots(self):
        pdf = open_objects(reachable_fixture())
        assert _core._reachable_objects(pdf, []) == []
        with pytest.raises(TypeError):
            _core._reachable_objects(pdf, 5)
        with pytest.raises(RuntimeError):
            _core._reachable_objects(pdf, [pdf.Root, 5])
        with pytest.raises(TypeError):
            _core._reachable_objects(pdf.Root, [pdf.Root])

    def test_agrees_with_the_references_in_qpdf_json(self):
        from conftest import json_objects
        import re

        pdf = open_objects(reachable_fixture())
        objects = json_objects(pdf)
        scalar = (int, float, bool, type(None))

        def refs(value):
            if isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
                yield value
            elif isinstance(value, dict):
                for v in value.values():
                    yield from refs(v)
            elif isinstance(value, list):
                for v in value:
                    yield from refs(v)

        seen, work = set(), ["1 0 R"]
        while work:
            ref = work.pop()
            body = objects.get("obj:" + ref)
            if ref in seen or body is None:
                continue
            seen.add(ref)
            work.extend(refs(body.get("value", body.get("stream", {}).get("dict"))))
        expected = {r for r in seen if not isinstance(objects["obj:" + r].get("value", {}), scalar)}
        found = {"%d %d R" % o.objgen for o in _core._reachable_objects(pdf, [pdf.Root])}
        assert found == expected


class TestPdfObjects:
    def test_every_indirect_object(self):
        pdf = open_objects(reachable_fixture())
        objects = pdf.objects
        assert type(objects).__name__ == "_ObjectList"
        assert sorted(o.objgen for o in objects if isinstance(o, _core.Object)) == [
            (n, 0) for n in range(1, 14) if n not in (5, 7, 8, 9)]
        # Scalars come back as Python values in implicit mode.
        assert len(objects) == 13

    def test_new_objects_appear(self, pdf):
        before = len(pdf.objects)
        made = pdf.make_indirect(_core._new_dictionary({"/K": 1}))
        objects = pdf.objects
        assert len(objects) == before + 1
        assert made in ObjectSet(o for o in objects if isinstance(o, _core.Object))
