"""Grouping of content streams into instructions and the instruction records."""

import io
import warnings

import pytest

from conftest import make_pdf, stream_object
from vexopdf import PdfInlineImage, _core
from vexopdf._core import (
    Array,
    ContentStreamInlineImage,
    ContentStreamInstruction,
    Dictionary,
    Name,
    Object,
    Operator,
    Stream,
)

CONTENT = b"q 1 0 0 1 0 0 cm Q"
IMAGE = b"BI /W 4 /H 4 /BPC 8 /CS /G ID 0123456789abcdef EI"


pytestmark = pytest.mark.usefixtures("explicit")


def shape(records):
    """Each record as (operand values, operator text)."""
    out = []
    for r in records:
        if isinstance(r, ContentStreamInlineImage):
            out.append(("image", str(r.operator)))
        else:
            out.append(([int(x) for x in r.operands], str(r.operator)))
    return out


def grouped(pdf, data, whitelist=""):
    return Object._parse_stream_grouped(Stream(pdf, data), whitelist)


class TestGrouping:
    @pytest.mark.parametrize(
        "whitelist, expected",
        [
            ("", [([], "q"), ([1, 0, 0, 1, 0, 0], "cm"), ([], "Q")]),
            ("cm", [([1, 0, 0, 1, 0, 0], "cm")]),
            ("q", [([], "q"), ([], "Q")]),
            ("Q", [([], "q"), ([], "Q")]),
            ("cm  Tj", [([1, 0, 0, 1, 0, 0], "cm")]),
            ("cm\tTj", []),
            ("Tj", []),
        ],
    )
    def test_whitelists(self, pdf, whitelist, expected):
        assert shape(grouped(pdf, CONTENT, whitelist)) == expected

    def test_dropped_operators_do_not_leak_operands(self, pdf):
        records = grouped(pdf, b"1 2 m 3 4 l 5 6 m", "m")
        assert shape(records) == [([1, 2], "m"), ([5, 6], "m")]

    def test_inline_image_is_one_record(self, pdf):
        resources = Dictionary(XObject=Dictionary())
        content = Stream(pdf, b"q " + IMAGE + b" Q", Resources=resources)
        records = Object._parse_stream_grouped(content, "")
        assert shape(records) == [([], "q"), ("image", "INLINE IMAGE"), ([], "Q")]
        image = records[1]
        assert len(image) == 2
        assert str(image[1]) == str(image[-1]) == "INLINE IMAGE"
        iimage = image.iimage
        assert isinstance(iimage, PdfInlineImage)
        assert image[0][0]._image_object == iimage._image_object
        assert len(iimage._image_object) == 8
        assert iimage._image_object[0] == Name.W
        assert iimage._data._inline_image_raw_bytes().startswith(b"0123456789abcdef")
        assert iimage._resources == resources
        assert repr(image).startswith("<vexopdf.ContentStreamInlineImage([")
        assert repr(image).endswith("], vexopdf.Operator('INLINE IMAGE'))>")
        with pytest.raises(IndexError, match="Invalid index 2"):
            image[2]

    def test_whitelist_without_id_gives_an_image_without_keys(self, pdf):
        (image,) = grouped(pdf, IMAGE, "BI EI")
        assert len(image.iimage._image_object) == 0

    def test_bi_directly_followed_by_ei_is_an_index_error(self, pdf):
        with pytest.raises(IndexError):
            grouped(pdf, b"BI EI")

    def test_leftover_operands_warn_once(self, pdf):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            records = grouped(pdf, b"q 1 2")
        assert shape(records) == [([], "q")]
        assert [str(w.message) for w in caught] == ["Unexpected end of stream"]
        assert caught[0].category is UserWarning

    def test_warning_made_an_error_propagates(self, pdf):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            with pytest.raises(UserWarning, match="Unexpected end of stream"):
                grouped(pdf, b"q 1 2")

    def test_array_of_streams_has_no_resources(self, pdf):
        parts = Array([Stream(pdf, b"q"), Stream(pdf, IMAGE)])
        records = Object._parse_stream_grouped(parts, "")
        assert records[1].iimage._resources is None

    def test_page_contents(self):
        objects = {
            1: b"<< /Type /Catalog /Pages 2 0 R >>",
            2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>",
            4: stream_object(b"q 1 0 0 1 0 0 cm Q 7 8"),
        }
        pdf = _core.Pdf._open(io.BytesIO(make_pdf(objects)), inherit_page_attributes=False)
        page = pdf.get_object(3, 0)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            records = page._parse_page_contents_grouped("cm")
        assert shape(records) == [([1, 0, 0, 1, 0, 0], "cm")]
        assert caught == []

    def test_whitelist_is_positional_and_a_str(self, pdf):
        with pytest.raises(TypeError):
            Object._parse_stream_grouped(Stream(pdf, CONTENT), whitelist="")
        with pytest.raises(TypeError):
            Object._parse_stream_grouped(Stream(pdf, CONTENT), b"cm")


class TestInstruction:
    def test_items_and_repr(self):
        ins = ContentStreamInstruction([1, 2], Operator("m"))
        assert len(ins) == 2
        assert [int(x) for x in ins[0]] == [int(x) for x in ins[-2]] == [1, 2]
        assert str(ins[1]) == str(ins[-1]) == "m"
        with pytest.raises(IndexError, match="Invalid index 2"):
            ins[2]
        with pytest.raises(IndexError, match="Invalid index -3"):
            ins[-3]
        assert repr(ins) == (
            "vexopdf.ContentStreamInstruction(" + repr(ins.operands) + ', vexopdf.Operator("m"))'
        )

    def test_operands_are_copies(self):
        ins = ContentStreamInstruction([1], Operator("w"))
        ops = ins.operands
        ops.append(5)
        assert len(ins.operands) == 1

    def test_copy_constructor(self):
        ins = ContentStreamInstruction([Name.F1, 12], Operator("Tf"))
        copy = ContentStreamInstruction(ins)
        assert repr(copy) == repr(ins)

    def test_refusals(self, pdf):
        cases = [
            ([1], Name.m, "operator parameter must be a vexopdf.Operator"),
            ([pdf.make_indirect(Array([1]))], Operator("m"), "Indirect arrays"),
            ([Array([pdf.make_indirect(Dictionary(A=1))])], Operator("m"), "Indirect dict"),
            ([Stream(pdf, b"x")], Operator("m"), "Only scalar types"),
            ([Operator("q")], Operator("m"), "Only scalar types"),
        ]
        for operands, op, text in cases:
            with pytest.raises(TypeError, match=text):
                ContentStreamInstruction(operands, op)

    def test_unencodable_operand(self):
        with pytest.raises(RuntimeError, match="don't know how to encode"):
            ContentStreamInstruction([object()], Operator("m"))


class TestInlineImageRecord:
    def test_copy_and_from_a_package_image(self, pdf):
        (image,) = grouped(pdf, IMAGE)
        copy = ContentStreamInlineImage(image)
        assert repr(copy) == repr(image)
        again = ContentStreamInlineImage(image.iimage)
        assert again.iimage._image_object == image.iimage._image_object
        assert again.iimage._resources is None
