"""Sequence arguments that misbehave while the binding converts them.

A conversion that fails must leave no Python error behind, or the binding's
own "incompatible function arguments" message ends the interpreter. Each
hostile case runs in a fresh interpreter, so that such an end shows as a
failure of the case.
"""

import textwrap

import pytest

from vexopdf import _core

# Sequences that cannot be read as arguments. Each reads as two ints where it
# reads at all.
HOSTILE = {
    "getitem_raises": """
        class Seq:
            def __len__(self):
                return 2
            def __getitem__(self, i):
                raise RuntimeError("no item")
    """,
    "len_raises": """
        class Seq(TwoOnes):
            def __len__(self):
                raise RuntimeError("no length")
    """,
    "len_too_long": "Seq = claiming(5)",
    # Lengths whose room in pointers overflows a size: sys.maxsize + 1
    # pointers is no bytes at all, 2**62 + 1 pointers is 8 bytes.
    "len_maxsize": "import sys; Seq = claiming(sys.maxsize)",
    "len_2_62": "Seq = claiming(2**62)",
    # A mapping looked up by position.
    "dictionary": """
        def Seq():
            return _core.Dictionary({"/A": 1})
    """,
}

# Every bound call with a parameter that takes a list or a pair.
CALLS = {
    "emplace_retain": "_core.Dictionary(A=1)._emplace(_core.Dictionary(B=2), Seq())",
    "job_args": "_core.Job(Seq())",
    "remove_fields": "_core.AcroForm(_core.Pdf.new()).remove_fields(Seq())",
    "scan_raw_content": "_core._scan_raw_content(b'q Q', Seq())",
    "matrix_transform": "_core.Matrix().transform(Seq())",
    "get_object": "_core.Pdf.new().get_object(Seq())",
    "replace_object": "_core.Pdf.new()._replace_object(Seq(), _core.Dictionary({}))",
    "swap_objects": "_core.Pdf.new()._swap_objects((1, 0), Seq())",
    "pages_from_objgen": "_core.Pdf.new().pages.from_objgen(Seq())",
}

PROGRAM = """
from vexopdf import _core

class TwoOnes:
    def __getitem__(self, i):
        if i < 2:
            return 1
        raise IndexError(i)

def claiming(length):
    class Seq(TwoOnes):
        def __len__(self):
            return length
    return Seq

{hostile}
for name, call in {calls!r}.items():
    try:
        exec(call)
        print(name, "accepted")
    except TypeError as e:
        print(name, "TypeError", "incompatible function arguments" in str(e))
    except BaseException as e:
        print(name, type(e).__name__, e)
"""


@pytest.mark.parametrize("kind", sorted(HOSTILE))
def test_hostile_sequence_is_a_type_error_in_every_call(run_python, kind):
    code = PROGRAM.format(hostile=textwrap.dedent(HOSTILE[kind]), calls=CALLS)
    run = run_python(code)
    assert run.returncode == 0, run.stdout + run.stderr
    results = dict(line.split(" ", 1) for line in run.stdout.splitlines())
    assert results == {name: "TypeError True" for name in CALLS}, run.stderr


def test_emplace_with_a_dictionary_for_retain(run_python):
    run = run_python(
        "from vexopdf import _core\n"
        "d = _core.Dictionary(A=1)\n"
        "try:\n"
        "    d._emplace(_core.Dictionary(B=2), _core.Dictionary({'/A': 1}))\n"
        "except TypeError:\n"
        "    print('TypeError')\n"
        # The call failed before it changed anything, and the next call works.
        "print(sorted(d.keys()))\n"
        "d._emplace(_core.Dictionary(B=2), ['/A'])\n"
        "print(sorted(d.keys()))\n"
    )
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["TypeError", "['/A']", "['/A', '/B']"]



class Text(str):
    pass


class Data(bytes):
    pass


@pytest.mark.parametrize(
    "call",
    [
        lambda: _core.Dictionary(A=1)._emplace(_core.Dictionary(B=2), "/A"),
        lambda: _core.Dictionary(A=1)._emplace(_core.Dictionary(B=2), Text("/A")),
        lambda: _core._scan_raw_content(b"q Q", b"ab"),
        lambda: _core._scan_raw_content(b"q Q", Data(b"ab")),
    ],
    ids=["str", "str_subclass", "bytes", "bytes_subclass"],
)
def test_text_is_not_a_list_of_its_characters(call):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call()
