"""Checking content streams against an operator table and limits, and the raw content scan."""

import collections
import random
import warnings

import pytest

from conftest import assert_waits_for_lock
from vexopdf import _core
from vexopdf._core import (
    Array,
    ContentStreamInlineImage,
    Dictionary,
    Name,
    Stream,
    _ContentChecker,
    _scan_raw_content,
)

LIMITS = dict(min_integer=-(2**31), max_integer=2**31 - 1, max_real=32767.0, min_real=0.0,
              max_string=65535, max_name=127, max_array=None, max_dict=None, max_nesting=28)

# 1e-38, 1e-41 and a value a little above 1e-38, written as PDF reals are:
# without an exponent.
E38 = b"0." + b"0" * 37 + b"1"
E41 = b"0." + b"0" * 40 + b"1"
ABOVE_E38 = E38 + b"0000001"

UNDELIMITED = ("inline-image", "inline image data cannot be delimited")
ODD = ("6.1.6-1", "hex string has an odd number of digits")
NON_HEX = ("6.1.6-2", "hex string contains non-hex characters")


@pytest.fixture(autouse=True)
def implicit():
    previous = _core._set_explicit_conversion_mode(False)
    yield
    _core._set_explicit_conversion_mode(previous)


def make_checker(operators=None, handlers=None, **limits):
    return _ContentChecker(operators if operators is not None else {"op": "*"}, handlers or {},
                           **{**LIMITS, **limits})


def check(pdf, data, operators=None, handlers=None, **limits):
    return make_checker(operators, handlers, **limits).check(Stream(pdf, data))


def findings(pdf, data, operators=None, handlers=None, **limits):
    return check(pdf, data, operators, handlers, **limits)[0]


class TestFindings:
    def test_signature_mismatch_is_reported_with_all_operands(self, pdf):
        result = check(pdf, b"1 2 m BT 3 BT", {"m": "nn", "BT": ""})
        assert result == ([("operands", 2, "BT", [3])], 3)

    @pytest.mark.parametrize(
        "signature, operands, matches",
        [
            ("*", b"", True),
            ("*", b"1 (s) /N [1] << /A 1 >> true null", True),
            ("**", b"1 2", False),  # only a lone "*" accepts anything
            ("", b"", True),
            ("", b"1", False),
            ("x", b"1", False),
            ("n", b"", False),
            ("n", b"1 2", False),
            ("n", b"1", True),
            ("n", b"1.5", True),
            ("n", b"true", False),
            ("n", b"(1)", False),
            ("i", b"-7", True),
            ("i", b"1.0", False),
            ("N", b"/Name", True),
            ("N", b"(Name)", False),
            ("N", b"<< >>", False),
            ("D", b"/Name", True),
            ("D", b"<< /A 1 >>", True),
            ("D", b"[1]", False),
            ("a", b"[1 2]", True),
            ("a", b"<< >>", False),
            ("s", b"(text)", True),
            ("s", b"<616263>", True),
            ("s", b"/text", False),
            ("ns", b"1 (x)", True),
            ("ns", b"(x) 1", False),
            ("nnnnnn", b"1 0 0 1 0 0", True),
        ],
    )
    def test_signatures(self, pdf, signature, operands, matches):
        out = findings(pdf, operands + b" op", {"op": signature})
        if matches:
            assert out == []
        else:
            # The operands as a handler that takes anything receives them.
            (seen,) = findings(pdf, operands + b" op", {"op": "*"}, {"op": True})
            assert out == [("operands", 0, "op", seen[3])]

    @pytest.mark.parametrize("pass_operands, listed", [(True, [1, 2]), (False, [])])
    def test_handlers(self, pdf, pass_operands, listed):
        out = findings(pdf, b"q 1 2 m Q", {"m": "nn", "q": "", "Q": ""}, {"m": pass_operands})
        assert out == [("op", 1, "m", listed)]

    def test_a_signature_mismatch_suppresses_the_handler(self, pdf):
        out = findings(pdf, b"1 m 1 2 m", {"m": "nn"}, {"m": True})
        assert out == [("operands", 0, "m", [1]), ("op", 1, "m", [1, 2])]

    def test_undefined_operators_come_back_as_latin1(self, pdf):
        result = check(pdf, b"1 2 zz q \xe9 Q", {"q": "", "Q": ""})
        assert result == ([("undefined", 0, "zz"), ("undefined", 2, "\u00e9")], 4)

    def test_limits_come_before_the_table(self, pdf):
        out = findings(pdf, b"9 1 9 zz 9 op", {"op": ""}, max_integer=5)
        assert out == [("limits", 0, 9), ("limits", 0, 9), ("undefined", 0, "zz"),
                       ("limits", 1, 9), ("operands", 1, "op", [9])]

    def test_findings_report_the_table_key_object(self, pdf):
        class Key(str):
            pass

        key = Key("m")
        out = findings(pdf, b"1 m 1 2 m", {key: "nn"}, {"m": True})
        assert out[0][2] is key and out[1][2] is key

    def test_operands_arrive_converted(self, pdf):
        out = findings(pdf, b"/N (s) 1.5 [1 /A] op", {"op": "x"})
        operands = out[0][3]
        assert operands[0] == Name("/N")
        assert bytes(operands[1]) == b"s"
        assert float(operands[2]) == 1.5
        assert list(operands[3]) == [1, Name("/A")]

    def test_inline_images_count_as_instructions(self, pdf):
        content = b"1 2 m BI /W 1 /H 1 /BPC 8 /CS /G ID x EI zz BI /W 99 ID y EI 3 m"
        # The image's keys and values are under no limits and no table.
        out, count = check(pdf, content, {"m": "nn"}, max_integer=5, max_name=0)
        assert count == 5
        assert [f[:2] for f in out] == [("inline", 1), ("undefined", 2), ("inline", 3),
                                        ("operands", 4)]
        image = out[0][2]
        assert isinstance(image, ContentStreamInlineImage)
        assert len(image.iimage._image_object) == 8

    def test_inline_image_keeps_the_stream_resources(self, pdf):
        stream = Stream(pdf, b"BI /W 1 /H 1 /BPC 8 /CS /G ID x EI")
        stream[Name("/Resources")] = Dictionary({"/Font": Dictionary()})
        (finding,), count = make_checker().check(stream)
        assert count == 1
        assert Name("/Font") in finding[2].iimage._resources

    def test_array_of_streams_is_one_content(self, pdf):
        parts = Array([Stream(pdf, b"1 2"), Stream(pdf, b"m zz")])
        assert make_checker({"m": "nn"}).check(parts) == ([("undefined", 1, "zz")], 2)

    def test_empty_content(self, pdf):
        assert check(pdf, b"") == ([], 0)
        assert check(pdf, b"% only a comment\n") == ([], 0)


@pytest.mark.parametrize("shape", ["stream", "array", "mixed array"])
def test_check_waits_for_the_documents_it_reads(shape):
    docs = [_core.Pdf.new(), _core.Pdf.new()]
    parts = [docs[0].make_indirect(Stream(docs[0], b"1 2")),
             docs[1].make_indirect(Stream(docs[1], b"m"))]
    contents = {"stream": parts[1], "array": Array(parts[1:]), "mixed array": Array(parts)}[shape]
    checker = make_checker({"m": "nn"})
    for doc in docs if shape == "mixed array" else docs[1:]:
        assert_waits_for_lock(doc, lambda: checker.check(contents))


class TestLimits:
    @pytest.mark.parametrize(
        "limits, operand, passes",
        [
            (dict(min_integer=-5, max_integer=5), b"-5", True),
            (dict(min_integer=-5, max_integer=5), b"5", True),
            (dict(min_integer=-5, max_integer=5), b"-6", False),
            (dict(min_integer=-5, max_integer=5), b"6", False),
            # 32767 * 0.999999999 is 32766.999967233.
            (dict(max_real=32767.0), b"32767.0", False),
            (dict(max_real=32767.0), b"-32767.0", False),
            (dict(max_real=32767.0), b"32766.99997", False),
            (dict(max_real=32767.0), b"32766.99996", True),
            (dict(max_real=32767.0), b"32766.9", True),
            (dict(max_real=32767.0), b"-32766.9", True),
            (dict(max_real=1.0), b"+.5", True),
            (dict(min_real=1e-38), b"0.0", True),
            (dict(min_real=1e-38), b"-0.0", True),
            (dict(min_real=1e-38), b"-.0", True),
            (dict(min_real=1e-38), b"0", True),  # an integer, not a real
            (dict(min_real=1e-38), E38, False),
            (dict(min_real=1e-38), ABOVE_E38, True),
            (dict(min_real=1e-38), E41, False),
            (dict(min_real=1e-38), b"-" + E41, False),
            (dict(min_real=0.0), E41, True),
            (dict(min_real=-1.0), E41, True),
            (dict(max_string=3), b"(abc)", True),
            (dict(max_string=3), b"(abcd)", False),
            (dict(max_string=3), b"(a\\)c)", True),  # the escape is one byte
            (dict(max_string=3), b"<616263>", True),
            (dict(max_string=3), b"<61626364>", False),
            (dict(max_string=0), b"()", True),
            (dict(max_name=3), b"/abc", True),
            (dict(max_name=3), b"/abcd", False),
            (dict(max_name=3), b"/a#62c", True),  # counted decoded
            (dict(max_name=0), b"/", True),
            (dict(max_array=None), b"[" + b"1 " * 5000 + b"]", True),
            (dict(max_array=2), b"[1 2]", True),
            (dict(max_array=2), b"[1 2 3]", False),
            (dict(max_array=0), b"[]", True),
            (dict(max_array=0), b"[1]", False),
            (dict(max_array=2**40), b"[1 2 3]", True),
            (dict(max_integer=5), b"[1 6]", False),
            (dict(max_dict=None), b"<<" + b"".join(b"/K%d 1 " % i for i in range(500)) + b">>",
             True),
            (dict(max_dict=1), b"<< /A 1 >>", True),
            (dict(max_dict=1), b"<< /A 1 /B 2 >>", False),
            (dict(max_name=3), b"<< /abc 1 >>", True),
            (dict(max_name=3), b"<< /abcd 1 >>", False),
            (dict(max_name=3), b"<< /A /abcd >>", False),
            (dict(max_integer=5), b"<< /A 6 >>", False),
            (dict(max_nesting=2), b"[[[1]]]", False),
            (dict(max_nesting=3), b"[[[1]]]", True),
            (dict(max_nesting=2), b"[[[]]]", True),
            (dict(max_nesting=0), b"1", True),
            (dict(max_nesting=0), b"[]", True),
            (dict(max_nesting=0), b"[1]", False),
            (dict(max_nesting=-1), b"1", False),
            (dict(max_nesting=1), b"<< /A << /B 1 >> >>", False),
            (dict(max_nesting=2), b"<< /A << /B 1 >> >>", True),
            (dict(max_nesting=1), b"[<< /A 1 >>]", False),
            (dict(min_integer=0, max_integer=0, max_string=0, max_name=0, max_nesting=0),
             b"true", True),
            (dict(min_integer=0, max_integer=0, max_string=0, max_name=0, max_nesting=0),
             b"null", True),
        ],
    )
    def test_operand_limits(self, pdf, limits, operand, passes):
        out = findings(pdf, operand + b" op", **limits)
        assert [f[:2] for f in out] == ([] if passes else [("limits", 0)])

    def test_the_offending_operand_is_reported(self, pdf):
        out = findings(pdf, b"1 [1 2 3] (ab) op", max_array=2, max_string=1)
        assert [f[0] for f in out] == ["limits", "limits"]
        assert list(out[0][2]) == [1, 2, 3]
        assert bytes(out[1][2]) == b"ab"

    def test_limits_bind_at_64_bits(self, pdf):
        extreme = dict(min_integer=-(2**63), max_integer=2**63 - 1)
        assert findings(pdf, b"9223372036854775807 -9223372036854775808 op", **extreme) == []


class TestConstruction:
    def test_handler_for_an_unknown_operator(self):
        with pytest.raises(ValueError, match="^handler for an operator not in the table$"):
            make_checker({"m": "nn"}, {"m": True, "l": False})

    @pytest.mark.parametrize(
        "operators, handlers",
        [
            ({1: "nn"}, {}),
            ({b"m": "nn"}, {}),
            ({"m": 2}, {}),
            ({"m": None}, {}),
            ({"m": "nn"}, {"m": 1}),
            ({"m": "nn"}, {"m": None}),
            ({"m": "nn"}, {b"m": True}),
        ],
    )
    def test_non_text_and_non_bool_entries_fail_conversion(self, operators, handlers):
        with pytest.raises(RuntimeError):
            make_checker(operators, handlers)

    @pytest.mark.parametrize(
        "change",
        [
            dict(max_string=-1),
            dict(max_name=-1),
            dict(max_array=-1),
            dict(max_dict=1.5),
            dict(max_nesting=2**31),
            dict(min_integer=2**63),
            dict(max_real="1"),
            dict(min_integer=None),
        ],
    )
    def test_limits_of_the_wrong_type(self, change):
        with pytest.raises(TypeError, match="incompatible function arguments"):
            make_checker(**change)

    def test_tables_must_be_dicts_and_nothing_has_a_default(self):
        with pytest.raises(TypeError):
            _ContentChecker([("m", "nn")], {}, **LIMITS)
        with pytest.raises(TypeError):
            _ContentChecker({}, {})
        partial = dict(LIMITS)
        del partial["max_nesting"]
        with pytest.raises(TypeError):
            _ContentChecker({}, {}, **partial)

    def test_dict_subclasses_are_tables(self, pdf):
        ordered = collections.OrderedDict([("m", "nn")])
        checker = make_checker(ordered, collections.OrderedDict(m=False))
        assert checker.check(Stream(pdf, b"1 2 m")) == ([("op", 0, "m", [])], 1)

    def test_positional_order_puts_max_real_before_min_real(self, pdf):
        checker = _ContentChecker({"op": "*"}, {}, -10, 10, 10.0, 1.0, 10, 10, None, None, 5)
        out, _ = checker.check(Stream(pdf, b"5.0 op 0.5 op 20.0 op"))
        assert [f[:2] for f in out] == [("limits", 1), ("limits", 2)]

    def test_a_checker_is_reusable(self, pdf):
        checker = make_checker({"m": "nn"})
        first = checker.check(Stream(pdf, b"1 m"))
        assert checker.check(Stream(pdf, b"1 m")) == first == ([("operands", 0, "m", [1])], 1)


class TestCheckErrors:
    def test_leftover_operands_warn(self, pdf):
        with pytest.warns(UserWarning, match="^Unexpected end of stream$") as caught:
            result = check(pdf, b"1 2 m 3 4", {"m": "nn"})
        assert len(caught) == 1
        assert result == ([], 1)

    def test_warning_made_an_error_propagates(self, pdf):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            with pytest.raises(UserWarning, match="Unexpected end of stream"):
                check(pdf, b"1 2")

    def test_neither_stream_nor_array(self, pdf):
        with pytest.raises(_core.PdfError, match="stream or an array of streams"):
            make_checker().check(Dictionary())
        with pytest.raises(TypeError):
            make_checker().check(5)

    def test_undecodable_stream(self, pdf):
        stream = Stream(pdf, b"not flate data")
        stream[Name("/Filter")] = Name("/FlateDecode")
        with pytest.raises(_core.DataDecodingError):
            make_checker().check(stream)

    @pytest.mark.parametrize("content", [b"[ foo ] op", b"<< /A foo >> op", b"1 op [1 0 R] op"])
    def test_operators_inside_operands_end_the_check(self, pdf, content):
        # qpdf keeps a word inside an array or dictionary as an operator.
        with pytest.raises(TypeError, match="^Only scalar types, arrays, and dictionaries"):
            check(pdf, content)

    def test_inline_image_without_data_is_an_index_error(self, pdf):
        with pytest.raises(IndexError):
            check(pdf, b"1 op BI EI")


def hostile_contents():
    rng = random.Random(12)
    return {
        "deep arrays": b"[" * 100000 + b" op",
        "deep dictionaries": b"<< /A " * 50000 + b" op",
        "deep closed": b"[" * 3000 + b"1" + b"]" * 3000 + b" op",
        "unterminated string": b"1 op (never closed",
        "unterminated dictionary": b"<< /A 1",
        "unterminated hex": b"<abc",
        "stray closers": b"1 op ) ] >> }",
        "image without EI": b"BI /W 1 ID xy",
        "image without ID": b"BI /W 1",
        "lone BI": b"BI",
        "ID at the end": b"BI /W 1 ID",
        "garbage": rng.randbytes(200000),
        "garbage with operators": bytes(rng.choice(b"[]<>()/\\%BIDE 0123456789.\n")
                                        for _ in range(200000)),
    }


class TestHostileContent:
    @pytest.mark.parametrize("name", list(hostile_contents()))
    def test_check_never_crashes(self, pdf, name):
        data = hostile_contents()[name]
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            try:
                out, count = check(pdf, data, max_nesting=2**31 - 1)
            except (_core.VexopdfError, IndexError, TypeError):
                return
        assert isinstance(out, list) and count >= 0

    @pytest.mark.parametrize("name", list(hostile_contents()))
    def test_scan_never_raises(self, name):
        data = hostile_contents()[name]
        assert isinstance(_scan_raw_content(data, []), list)
        assert isinstance(_scan_raw_content(data, [data[:10], b""]), list)

    def test_ten_megabytes(self, pdf):
        unit = b"1 2 m (a<b) <0a> BI /W 1 ID z EI\n"
        repeat = 10 * 1024 * 1024 // len(unit) + 1
        data = unit * repeat
        out, count = check(pdf, data, {"m": "nn"})
        assert count == 2 * repeat
        assert len(out) == repeat and out[-1][:2] == ("inline", count - 1)
        assert _scan_raw_content(data, [b"z"] * repeat) == []

    def test_ten_megabytes_of_openers(self):
        for byte in (b"(", b"<", b"\\", b"%", b"I"):
            assert isinstance(_scan_raw_content(b"(" + byte * (10 * 1024 * 1024), []), list)
        # Openers pair up as dictionary openers; the last one opens "<a".
        assert _scan_raw_content(b"<" * (10 * 1024 * 1024 + 1) + b"a", []) == [ODD]


class TestScanRawContent:
    @pytest.mark.parametrize(
        "data, images, expected",
        [
            (b"(<a b) Tj", [], []),
            (b"(a \\) <z) Tj", [], []),  # an escaped ")" does not end the string
            (b"(a (nested) <z) Tj", [], []),
            (b"(a \\\\) <zz>", [], [NON_HEX]),  # an escaped backslash does
            (b"<a b c> Tj", [], [ODD]),
            (b"<a\x00b\tc\nd\x0ce\rf> Tj", [], []),
            (b"<a\x0bb>", [], [NON_HEX]),  # vertical tab is no PDF whitespace
            (b"<0G> Tj", [], [NON_HEX]),
            (b"<0GG1>", [], [NON_HEX]),  # one finding per string
            (b"<> <AbCdEf>", [], []),
            (b"<abc", [], [ODD]),
            (b"<abc <ab>", [], [NON_HEX]),  # the next ">" ends the string
            (b"<< /A <abc> >>", [], [ODD]),
            (b"<<", [], []),
            (b"<<>>", [], []),
            (b"% <abc\n<ab>", [], []),
            (b"% <abc\r<abc>", [], [ODD]),
            (b"% <abc", [], []),
            (b"<0> (x) <00> <a b c d e> <x>", [], [ODD, ODD, NON_HEX]),
            (b"BI /W 1 ID xyz EI", [b"xyz"], []),
            (b"BI /W 1 ID xyz EI", [b"xyq"], [UNDELIMITED]),
            (b"BI /W 1 ID xyz EI", [], [UNDELIMITED]),
            (b"BI /W 1 ID xyz EI", [b"xyz", b"more"], [UNDELIMITED]),
            (b"BI /W 1 ID xyz EI", [b"xyz EI and beyond the data"], [UNDELIMITED]),
            (b"BI /W 1 ID <( EI <ab>", [b"<("], []),  # image bytes are not content
            (b"BI /W 1 ID x EI <abc>", [b"x"], [ODD]),
            (b"BI /W 1 ID x EI BI ID y EI", [b"x", b"y"], []),
            (b"BI /W 1 ID x EI BI ID y EI", [b"x", b"z"], [UNDELIMITED]),
            (b"<abc> BI ID x EI <abc>", [b"q"], [ODD, UNDELIMITED]),  # stops at once
            (b"ID", [b""], []),
            (b"ID", [b"x"], [UNDELIMITED]),
            (b"ID\nx", [b"x"], []),
            (b"(s)ID x", [b"x"], []),
            (b"[1]ID x", [b"x"], []),
            (b"<ab>ID x", [b"x"], []),
            (b"}ID x", [b"x"], []),
            (b"/WIDTH 4", [], []),
            (b"XID x", [], []),
            (b"IDX", [], []),
            (b"/ID x", [], []),
            (b"WIDTH 4", [b"x"], [UNDELIMITED]),
            (b"", [], []),
            (b"", [b""], [UNDELIMITED]),
        ],
    )
    def test_scan(self, data, images, expected):
        assert _scan_raw_content(data, images) == expected

    def test_images_may_be_any_sequence_of_bytes(self):
        assert _scan_raw_content(b"BI ID x EI", (b"x",)) == []
        for wrong in ("x", [b"x", "y"], [bytearray(b"x")], None):
            with pytest.raises(TypeError):
                _scan_raw_content(b"BI ID x EI", wrong)
        with pytest.raises(TypeError):
            _scan_raw_content("BI ID x EI", [])

    def test_scan_agrees_with_the_parsed_images(self, pdf):
        content = b"q BI /W 2 /H 1 /BPC 8 /CS /G ID \x00) EI Q BI /W 1 /H 1 /BPC 8 ID ( EI"
        images = [f[2] for f in check(pdf, content)[0] if f[0] == "inline"]
        raw = [image.iimage._data._inline_image_raw_bytes() for image in images]
        assert len(raw) == 2
        assert _scan_raw_content(content, [r.rstrip(b" ") for r in raw]) == []
