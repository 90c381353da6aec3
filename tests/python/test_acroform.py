"""Interactive forms: fields, the document's form, and forms made by other producers."""

import enum
import gc
import io
import json
import os
import subprocess

import pytest

from conftest import assert_waits_for_lock, make_pdf, run_ghostscript, stream_object
from vexopdf import _core
from vexopdf._core import AcroForm, AcroFormField, Annotation, FormFieldFlag

name = _core._new_name
string = _core._new_string
array = _core._new_array
dictionary = _core._new_dictionary

APPEARANCE = b"/Type /XObject /Subtype /Form /BBox [ 0 0 20 20 ] "


def widget(rect=b"0 0 20 20", extra=b""):
    return b"/Type /Annot /Subtype /Widget /Rect [ %s ] /P 4 0 R /F 4 %s" % (rect, extra)


# Object number -> body. Top-level fields are listed in /Fields (72 before
# 71 on purpose); every terminal field is also a widget on page 4.
FORM_OBJECTS = {
    1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
    2: b"<< /Type /Pages /Kids [ 4 0 R ] /Count 1 >>",
    3: b"<< /Fields [ 10 0 R 20 0 R 21 0 R 22 0 R 23 0 R 30 0 R 40 0 R 50 0 R 60 0 R 70 0 R"
    b" 72 0 R 71 0 R ] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 90 0 R >> >> >>",
    4: b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents 5 0 R /Annots [ 11 0 R"
    b" 12 0 R 20 0 R 21 0 R 22 0 R 23 0 R 32 0 R 33 0 R 40 0 R 50 0 R 60 0 R 70 0 R 71 0 R"
    b" 72 0 R 95 0 R ] >>",
    5: stream_object(b""),
    # A text field whose two kids inherit its type, flags, quadding and value.
    10: b"<< /FT /Tx /T (person) /Ff 1 /Q 2 /DA (/Helv 10 Tf 0 g) /V (inherited)"
    b" /Kids [ 11 0 R 12 0 R ] >>",
    11: b"<< %s /Parent 10 0 R /T (first) /TU (First name) /TM (given) >>" % widget(),
    12: b"<< %s /Parent 10 0 R /T (last) /V (Lovelace) /DV (Byron) >>" % widget(),
    # Check boxes: on, off, without a value, and a value that is a string.
    20: b"<< %s /FT /Btn /T (on) /V /Yes /AS /Yes /AP << /N << /Yes 80 0 R /Off 81 0 R >> >> >>"
    % widget(),
    21: b"<< %s /FT /Btn /T (off) /V /Off /AS /Off /AP << /N << /Yes 80 0 R /Off 81 0 R >> >> >>"
    % widget(),
    22: b"<< %s /FT /Btn /T (unset) /AP << /N << /Yes 80 0 R /Off 81 0 R >> >> >>" % widget(),
    23: b"<< %s /FT /Btn /T (string) /V (Yes) /AS /Yes /AP << /N << /Yes 80 0 R /Off 81 0 R >> >> >>"
    % widget(),
    # A radio group of two buttons.
    30: b"<< /FT /Btn /T (colour) /Ff 49152 /V /Red /Kids [ 32 0 R 33 0 R ] >>",
    32: b"<< %s /Parent 30 0 R /AS /Red /AP << /N << /Red 80 0 R /Off 81 0 R >> >> >>" % widget(),
    33: b"<< %s /Parent 30 0 R /AS /Off /AP << /N << /Green 80 0 R /Off 81 0 R >> >> >>" % widget(),
    40: b"<< %s /FT /Btn /Ff 65536 /T (go) >>" % widget(),
    50: b"<< %s /FT /Ch /Ff 131072 /T (size) /Opt [ (small) [ (l) (large) ] ] /V (small) >>"
    % widget(b"100 500 300 520"),
    # No field type anywhere in its chain.
    60: b"<< %s /T (typeless) >>" % widget(),
    # A type and a value that are names whose text is not UTF-8.
    70: b"<< %s /FT /Tx#E9 /T (bad) /V /Caf#E9 >>" % widget(),
    71: b"<< %s /FT /Tx /T (twin) /V (one) >>" % widget(),
    72: b"<< %s /FT /Tx /T (twin) /V (two) >>" % widget(),
    80: stream_object(b"0 0 1 rg 0 0 20 20 re f", APPEARANCE),
    81: stream_object(b"", APPEARANCE),
    90: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    95: b"<< /Type /Annot /Subtype /Text /Rect [ 0 0 10 10 ] /Contents (a note) >>",
}


def open_bytes(data):
    return _core.Pdf._open(io.BytesIO(data))


@pytest.fixture(name="form_pdf")
def form_pdf_fixture():
    return open_bytes(make_pdf(FORM_OBJECTS))


def field(pdf, number):
    return AcroFormField(pdf.get_object(number, 0))


def saved(pdf):
    out = io.BytesIO()
    pdf._save(out)
    return out.getvalue()


def qpdf_form_json(qpdf_exe, path):
    """The interactive form as the qpdf command line reads it from a file."""
    run = subprocess.run([qpdf_exe, "--json=2", "--json-key=acroform", str(path)],
                         capture_output=True, check=True)
    # Names are written as their bytes stand, which need not be UTF-8.
    return json.loads(run.stdout.decode("utf-8", "replace"))["acroform"]


def qpdf_check(qpdf_exe, path):
    run = subprocess.run([qpdf_exe, "--check", str(path)], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert "No syntax or stream encoding errors found" in run.stdout


# --- FormFieldFlag ---------------------------------------------------------

def test_flag_enumeration():
    assert issubclass(FormFieldFlag, enum.IntFlag)
    assert FormFieldFlag.__doc__ is None
    members = [(n, int(v)) for n, v in FormFieldFlag.__members__.items()]
    assert members == [
        ("read_only", 1), ("required", 2), ("no_export", 4), ("btn_no_toggle_off", 0x4000),
        ("btn_radio", 0x8000), ("btn_pushbutton", 0x10000), ("btn_radios_in_unison", 0x20000),
        ("tx_multiline", 0x1000), ("tx_password", 0x2000), ("tx_file_select", 0x100000),
        ("tx_do_not_spell_check", 0x400000), ("tx_do_not_scroll", 0x800000),
        ("tx_comb", 0x1000000), ("tx_rich_text", 0x2000000), ("ch_combo", 0x20000),
        ("ch_edit", 0x40000), ("ch_sort", 0x80000), ("ch_multi_select", 0x200000),
        ("ch_do_not_spell_check", 0x400000), ("ch_commit_on_sel_change", 0x4000000),
    ]
    assert FormFieldFlag.ch_combo == FormFieldFlag.btn_radios_in_unison
    assert FormFieldFlag.tx_do_not_spell_check == FormFieldFlag.ch_do_not_spell_check


# --- AcroFormField ---------------------------------------------------------

# number: (fully qualified, partial, alternate, mapping, type, flags, quadding)
NAMES = {
    10: ("person", "person", "person", "person", "/Tx", 1, 2),
    11: ("person.first", "first", "First name", "given", "/Tx", 1, 2),
    12: ("person.last", "last", "person.last", "person.last", "/Tx", 1, 2),
    32: ("colour", "", "colour", "colour", "/Btn", 49152, 0),
    50: ("size", "size", "size", "size", "/Ch", 131072, 0),
    60: ("typeless", "typeless", "typeless", "typeless", "", 0, 0),
}


@pytest.mark.parametrize("number", sorted(NAMES))
def test_names_type_and_inherited_entries(form_pdf, number):
    f = field(form_pdf, number)
    got = (f.fully_qualified_name, f.partial_name, f.alternate_name, f.mapping_name,
           f.field_type, f.flags, f.quadding)
    assert got == NAMES[number]
    assert type(f.flags) is int and type(f.quadding) is int
    assert bool(f.flags & FormFieldFlag.read_only) is (number in (10, 11, 12))
    assert bool(f.flags & FormFieldFlag.ch_combo) is (number == 50)
    assert isinstance(f, _core.ObjectHelper) and not f.is_null


# number: (is_text, is_checkbox, is_checked, is_radio_button, is_pushbutton, is_choice)
KINDS = {
    11: (True, False, False, False, False, False),
    20: (False, True, True, False, False, False),     # /V /Yes
    21: (False, True, False, False, False, False),    # /V /Off
    22: (False, True, False, False, False, False),    # no /V
    23: (False, True, False, False, False, False),    # /V is a string
    32: (False, False, False, True, False, False),
    40: (False, False, False, False, True, False),
    50: (False, False, False, False, False, True),
    60: (False, False, False, False, False, False),
}


@pytest.mark.parametrize("number", sorted(KINDS))
def test_kind_predicates_and_checked(form_pdf, number):
    f = field(form_pdf, number)
    got = (f.is_text, f.is_checkbox, f.is_checked, f.is_radio_button, f.is_pushbutton, f.is_choice)
    assert got == KINDS[number]


def test_checked_follows_any_name_but_off(form_pdf):
    box = field(form_pdf, 21)
    for value, checked in [("/Off", False), ("/Yes", True), ("/On", True), ("/OffState", True),
                           ("/off", True)]:
        box.obj.V = name(value)
        assert box.is_checked is checked, value
    box.obj.V = 1
    assert box.is_checked is False


def test_values_defaults_and_choices(form_pdf):
    first, last = field(form_pdf, 11), field(form_pdf, 12)
    assert first.value_as_string == "inherited" and last.value_as_string == "Lovelace"
    assert isinstance(first.value, _core.Object)
    assert first.default_value is None and first.default_value_as_string == ""
    assert last.default_value_as_string == "Byron"
    assert field(form_pdf, 20).value == name("/Yes")
    assert field(form_pdf, 50).choices == ["small", "large"]
    assert field(form_pdf, 11).choices == []
    # The field's own /DA, then the form's.
    assert field(form_pdf, 11).default_appearance == b"/Helv 10 Tf 0 g"
    da = field(form_pdf, 60).default_appearance
    assert type(da) is bytes and da == b"/Helv 0 Tf 0 g"
    assert field(form_pdf, 60).default_resources.Font.Helv.objgen == (90, 0)


def test_inheritable_values(form_pdf):
    first, typeless = field(form_pdf, 11), field(form_pdf, 60)
    assert first.get_inheritable_field_value("/FT") == name("/Tx")
    assert first.get_inheritable_field_value("/Ff") == 1
    assert typeless.get_inheritable_field_value("/FT") is None
    assert first.get_inheritable_field_value_as_string("/V") == "inherited"
    assert typeless.get_inheritable_field_value_as_string("/V") == ""
    assert first.get_inheritable_field_value_as_name("/FT") == name("/Tx")
    # Found nowhere in the chain: the empty name, not None.
    empty = typeless.get_inheritable_field_value_as_name("/FT")
    assert isinstance(empty, _core.Object) and empty == name("/")
    with pytest.raises(TypeError):
        first.get_inheritable_field_value(name("/FT"))


def test_parent_and_top_level_field(form_pdf):
    first = field(form_pdf, 11)
    parent = first.parent
    assert type(parent) is AcroFormField and parent.obj.objgen == (10, 0)
    assert first.top_level_field.obj.objgen == (10, 0)
    # Every access is a new object over the same dictionary.
    assert first.parent is not first.parent and first.parent == first.parent
    # A top-level field is its own top-level field; its parent is a null field.
    assert parent.top_level_field.obj.objgen == (10, 0)
    assert parent.parent.is_null
    assert parent.parent.fully_qualified_name == ""


def test_name_text_that_is_not_utf8(form_pdf):
    bad = field(form_pdf, 70)
    with pytest.raises(UnicodeDecodeError):
        bad.field_type
    assert bad.obj.V.unparse() == b"/Caf#e9"
    assert bad.get_inheritable_field_value_as_name("/V").unparse() == b"/Caf#e9"
    # Only string values have a text.
    assert bad.value_as_string == ""


def test_value_property_and_set_value_agree():
    def after(change):
        pdf = open_bytes(make_pdf(FORM_OBJECTS))
        box = field(pdf, 21)
        change(box)
        return (box.obj.V, box.obj.AS, box.is_checked)

    def assign(box):
        box.value = name("/Yes")

    # The check box takes the state its appearance dictionary offers.
    expected = (name("/Yes"), name("/Yes"), True)
    assert after(assign) == expected
    assert after(lambda box: box.set_value(name("/Yes"))) == expected
    assert after(lambda box: box.set_value(name("/Yes"), True)) == expected
    assert after(lambda box: box.set_value(name("/Off"))) == (name("/Off"), name("/Off"), False)


def test_text_setters(form_pdf):
    last = field(form_pdf, 12)
    last.value_as_string = "Ada \u00e9"
    assert last.value_as_string == "Ada \u00e9"
    assert form_pdf.Root.AcroForm.NeedAppearances is True
    form_pdf.Root.AcroForm.NeedAppearances = False
    last.set_value("King", False)
    assert last.value_as_string == "King"
    assert form_pdf.Root.AcroForm.NeedAppearances is False
    # A string object goes through the first overload.
    last.set_value(string("Countess"), False)
    assert last.value_as_string == "Countess"
    assert form_pdf.Root.AcroForm.NeedAppearances is False
    # Assigning an object always marks appearances as stale.
    last.value = string("Ada")
    assert last.value_as_string == "Ada"
    assert form_pdf.Root.AcroForm.NeedAppearances is True


def test_setter_argument_types(form_pdf):
    last = field(form_pdf, 12)
    with pytest.raises(TypeError):
        last.set_value("x", 1)
    with pytest.raises(TypeError):
        last.set_value(name("/X"), 0)
    with pytest.raises(TypeError):
        last.set_value(3)
    with pytest.raises(TypeError):
        last.value = "text"
    with pytest.raises(TypeError):
        last.value_as_string = b"bytes"
    assert last.value_as_string == "Lovelace"


def test_stored_values_follow_the_document_rules(form_pdf):
    other = _core.Pdf.new()
    foreign = other.make_indirect(string("elsewhere"))
    last = field(form_pdf, 12)
    with pytest.raises(_core.ForeignObjectError):
        last.value = foreign
    assert last.value_as_string == "Lovelace"
    # A new direct value becomes part of the field's document (checked before
    # reading it back, which would adopt it on the way out).
    multi = field(form_pdf, 50)
    value = array([string("small"), string("large")])
    multi.value = value
    assert value.is_owned_by(form_pdf)
    assert [str(v) for v in multi.obj.V] == ["small", "large"]


def test_values_of_a_closed_document_are_refused(form_pdf):
    gone = _core.Pdf.new()
    value = gone.make_indirect(string("gone"))
    gone._close()
    del gone
    last = field(form_pdf, 12)
    for store in (lambda: setattr(last, "value", value), lambda: last.set_value(value, False)):
        with pytest.raises(_core.DeletedObjectError):
            store()
        assert last.value_as_string == "Lovelace"
    saved(form_pdf)


def test_generate_appearance_of_text_field(form_pdf):
    last = field(form_pdf, 12)
    last.set_value("Hopper")
    last.generate_appearance(Annotation(last.obj))
    stream = last.obj.AP.N
    assert b"(Hopper) Tj" in stream.read_bytes()
    with pytest.raises(TypeError):
        last.generate_appearance(last.obj)
    # The widget of another document would be given a stream of this one.
    other = open_bytes(make_pdf(FORM_OBJECTS))
    with pytest.raises(_core.ForeignObjectError, match="generate_appearance"):
        last.generate_appearance(Annotation(other.get_object(12, 0)))
    assert "/AP" not in other.get_object(12, 0)
    saved(other)


# Each case builds a direct widget whose appearance is another document's:
# its /AP /N stream, the stream of its state there, or its /AP dictionary.
def foreign_appearances(other):
    stream = other.get_object(81, 0)
    stream.Resources = dictionary({})
    states = dictionary({"/Off": stream})
    holder = other.make_indirect(dictionary({}))
    return {
        "stream": (dictionary({"/N": stream}), None),
        "state": (dictionary({"/N": states}), name("/Off")),
        "dictionary": (holder, None),
    }


@pytest.mark.parametrize("case", ["stream", "state", "dictionary"])
def test_generate_appearance_refuses_another_documents_appearance(form_pdf, case):
    other = open_bytes(make_pdf(FORM_OBJECTS))
    appearance, state = foreign_appearances(other)[case]
    annot = dictionary({"/Type": name("/Annot"), "/Subtype": name("/Widget"),
                        "/Rect": array([0, 0, 20, 20]), "/AP": appearance})
    if state is not None:
        annot.AS = state
    last = field(form_pdf, 12)
    keys = list(appearance.keys())
    with pytest.raises(_core.ForeignObjectError, match="generate_appearance: the appearance"):
        last.generate_appearance(Annotation(annot))
    # Nothing of this document was written into the other one, which still
    # saves whole, plainly and linearized.
    assert other.get_object(81, 0).Resources == dictionary({})
    assert sorted(other.get_object(81, 0).keys()) == ["/BBox", "/Length", "/Resources",
                                                    "/Subtype", "/Type"]
    assert list(appearance.keys()) == keys
    for linearize in (False, True):
        reopened = open_bytes(saved_with(other, linearize=linearize))
        assert [o.Resources for o in reopened.objects if "/Resources" in o] == [{}]
    # The field's own widget still gets its appearance.
    last.generate_appearance(Annotation(last.obj))
    assert b"(Lovelace) Tj" in last.obj.AP.N.read_bytes()


def saved_with(pdf, **options):
    out = io.BytesIO()
    pdf._save(out, **options)
    return out.getvalue()


def test_constructor_takes_an_object_only(form_pdf):
    with pytest.raises(TypeError):
        AcroFormField("field")
    with pytest.raises(TypeError):
        AcroFormField(obj=form_pdf.get_object(11, 0))
    # Any object is taken as it stands.
    loose = AcroFormField(dictionary({"/T": string("loose"), "/FT": name("/Tx")}))
    assert loose.fully_qualified_name == "loose" and loose.is_text


def test_field_of_a_closed_document():
    pdf = open_bytes(make_pdf(FORM_OBJECTS))
    f = field(pdf, 12)
    assert f.partial_name == "last"
    # A field does not keep its document: once it is gone, the field says so.
    del pdf
    gc.collect()
    with pytest.raises(_core.DeletedObjectError):
        f.partial_name
    with pytest.raises(_core.DeletedObjectError):
        f.set_value("x")


def test_damaged_field_chains_end():
    depth = 3000
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 10 0 R 20 0 R 100 0 R ] >> >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] /Annots [ 11 0 R 21 0 R ] >>",
        # Two fields that are each other's parent and kid.
        10: b"<< /T (a) /FT /Tx /Parent 11 0 R /Kids [ 11 0 R ] >>",
        11: b"<< %s /T (b) /Parent 10 0 R /Kids [ 10 0 R ] >>" % widget(),
        # A field that is its own parent and kid.
        20: b"<< /T (self) /Parent 20 0 R /Kids [ 20 0 R 21 0 R ] >>",
        21: b"<< %s /Parent 20 0 R >>" % widget(),
    }
    # And a chain of parents deeper than any real form.
    for i in range(depth):
        up = b"/Parent %d 0 R" % (99 + i) if i else b"/FT /Tx"
        objects[100 + i] = b"<< /T (n%d) %s >>" % (i, up)
    objects[100 + depth] = b"<< %s /T (leaf) /Parent %d 0 R >>" % (widget(), 99 + depth)
    pdf = open_bytes(make_pdf(objects))
    assert field(pdf, 11).fully_qualified_name == "a.b"
    assert field(pdf, 21).fully_qualified_name == "self"
    assert field(pdf, 21).top_level_field.obj.objgen == (20, 0)
    assert field(pdf, 20).get_inheritable_field_value_as_name("/FT") == name("/")
    leaf = field(pdf, 100 + depth)
    assert leaf.field_type == "/Tx" and leaf.top_level_field.obj.objgen == (100, 0)
    assert leaf.fully_qualified_name.endswith("n%d.leaf" % (depth - 1))
    form = pdf.acroform
    assert len(form.fields) >= 2
    assert any("loop detected" in w for w in pdf.get_warnings())
    field(pdf, 11).value_as_string = "typed"
    form.generate_appearances_if_needed()
    assert field(pdf, 11).value_as_string == "typed"


# --- AcroForm --------------------------------------------------------------

def objgens(items):
    return [i.obj.objgen for i in items]


def test_document_without_form(pdf):
    form = pdf.acroform
    assert type(form) is AcroForm
    assert form.exists is False and form.fields == [] and form.needs_appearances is False
    assert pdf.acroform is not pdf.acroform
    assert form.get_fields_with_qualified_name("x") == []
    assert AcroForm(pdf).exists is False
    with pytest.raises(TypeError):
        AcroForm(pdf=pdf)
    with pytest.raises(TypeError):
        AcroForm(None)


def test_fields_of_a_form(form_pdf):
    form = form_pdf.acroform
    assert form.exists
    fields = form.fields
    assert all(type(f) is AcroFormField for f in fields)
    # The terminal fields, in object order.
    assert [og[0] for og in objgens(fields)] == [11, 12, 20, 21, 22, 23, 32, 33, 40, 50, 60, 70,
                                                 71, 72]


def test_needs_appearances(form_pdf):
    form = form_pdf.acroform
    assert form.needs_appearances is False
    form.needs_appearances = True
    assert form.needs_appearances is True and form_pdf.Root.AcroForm.NeedAppearances is True
    for bad in (1, 0, None, "yes"):
        with pytest.raises(TypeError):
            form.needs_appearances = bad
    form.needs_appearances = False
    assert form_pdf.acroform.needs_appearances is False


def test_qualified_name_lookup(form_pdf):
    form = form_pdf.acroform
    assert form.get_fields_with_qualified_name("nobody") == []
    # Listed as 72, 71 in /Fields; returned in object order.
    assert objgens(form.get_fields_with_qualified_name("twin")) == [(71, 0), (72, 0)]
    assert objgens(form.get_fields_with_qualified_name("person.first")) == [(11, 0)]
    # The radio buttons have no name of their own: the name is their parent's.
    found = form.get_fields_with_qualified_name("colour")
    assert objgens(found) == [(30, 0)]
    assert all(type(f) is AcroFormField for f in found)


def test_annotations_and_fields(form_pdf):
    form = form_pdf.acroform
    annots = form.get_annotations_for_field(field(form_pdf, 20))
    assert [type(a) for a in annots] == [Annotation] and objgens(annots) == [(20, 0)]
    # A parent field has no widget of its own.
    assert form.get_annotations_for_field(field(form_pdf, 10)) == []
    found = form.get_field_for_annotation(Annotation(form_pdf.get_object(11, 0)))
    assert type(found) is AcroFormField and found.obj.objgen == (11, 0)
    # An annotation that is no widget has a null field.
    assert form.get_field_for_annotation(Annotation(form_pdf.get_object(95, 0))).is_null
    with pytest.raises(TypeError):
        form.get_field_for_annotation(field(form_pdf, 11))


def test_rename_field(form_pdf):
    form = form_pdf.acroform
    form.set_field_name(field(form_pdf, 11), "given")
    assert field(form_pdf, 11).fully_qualified_name == "person.given"
    assert objgens(form.get_fields_with_qualified_name("person.given")) == [(11, 0)]
    assert form.get_fields_with_qualified_name("person.first") == []
    # A field of another document would be recorded under its numbers, which
    # name this form's own field 12.
    other = open_bytes(make_pdf(FORM_OBJECTS))
    with pytest.raises(_core.ForeignObjectError, match="set_field_name"):
        form.set_field_name(field(other, 12), "renamed")
    assert field(other, 12).fully_qualified_name == "person.last"
    assert form.get_fields_with_qualified_name("person.renamed") == []
    assert objgens(form.get_fields_with_qualified_name("person.last")) == [(12, 0)]


def top_level_numbers(pdf):
    return [f.objgen[0] for f in pdf.Root.AcroForm.Fields]


def page_annot_numbers(pdf):
    return [a.objgen[0] for a in pdf.Root.Pages.Kids[0].Annots]


@pytest.mark.parametrize("shape", ["list", "tuple", "object_list"])
def test_remove_fields(form_pdf, shape):
    form = form_pdf.acroform
    twin = field(form_pdf, 71)
    items = [twin, field(form_pdf, 20), AcroFormField(form_pdf.get_object(71, 0))]
    if shape == "tuple":
        items = tuple(items)
    elif shape == "object_list":
        items = _core._ObjectList([f.obj for f in items])
    form.remove_fields(items)
    assert 71 not in top_level_numbers(form_pdf) and 20 not in top_level_numbers(form_pdf)
    assert 72 in top_level_numbers(form_pdf)
    # The widgets stay on the page: they are orphans now.
    assert form_pdf._count_orphaned_widgets() == 2
    assert objgens(form.get_fields_with_qualified_name("twin")) == [(72, 0)]
    assert 71 not in [og[0] for og in objgens(form.fields)]


def test_remove_fields_argument_kinds(form_pdf):
    form = form_pdf.acroform
    before = top_level_numbers(form_pdf)
    form.remove_fields([])
    # Any object helper counts: an annotation removes its field.
    form.remove_fields([Annotation(form_pdf.get_object(40, 0))])
    assert top_level_numbers(form_pdf) == [n for n in before if n != 40]
    # A list of objects is taken as an _ObjectList.
    objects = [form_pdf.get_object(50, 0)]
    form.remove_fields(objects)
    assert top_level_numbers(form_pdf) == [n for n in before if n not in (40, 50)]
    assert len(objects) == 1
    for bad in (field(form_pdf, 60), [field(form_pdf, 60), form_pdf.get_object(60, 0)], ["x"]):
        with pytest.raises(TypeError):
            form.remove_fields(bad)
    assert top_level_numbers(form_pdf) == [n for n in before if n not in (40, 50)]


def dropped_document_object(number):
    gone = open_bytes(make_pdf(FORM_OBJECTS))
    obj = gone.get_object(number, 0)
    del gone
    gc.collect()
    return obj


@pytest.mark.parametrize("items, error", [
    (lambda pdf, other: [field(pdf, 20), other.acroform.fields[-2]], _core.ForeignObjectError),
    (lambda pdf, other: _core._ObjectList([pdf.get_object(20, 0), other.get_object(71, 0)]),
     _core.ForeignObjectError),
    (lambda pdf, other: [pdf.get_object(20, 0), dropped_document_object(71)],
     _core.DeletedObjectError),
    (lambda pdf, other: [field(pdf, 20), AcroFormField(dropped_document_object(71))],
     _core.DeletedObjectError),
], ids=["field", "object_list", "dropped_object", "dropped_field"])
def test_remove_fields_of_another_document(form_pdf, items, error):
    # The other document's field 71 has the numbers of this form's field 71:
    # qpdf, which removes by number, would take this form's field away.
    other = open_bytes(make_pdf(FORM_OBJECTS))
    before = top_level_numbers(form_pdf)
    with pytest.raises(error, match="remove_fields"):
        form_pdf.acroform.remove_fields(items(form_pdf, other))
    assert top_level_numbers(form_pdf) == before
    assert len(form_pdf.acroform.get_fields_with_qualified_name("twin")) == 2


def new_text_field(pdf, title, value):
    page = pdf.Root.Pages.Kids[0]
    obj = pdf.make_indirect(dictionary({
        "/Type": name("/Annot"), "/Subtype": name("/Widget"), "/Rect": array([0, 0, 50, 20]),
        "/FT": name("/Tx"), "/T": string(title), "/V": string(value), "/P": page,
    }))
    page.Annots.append(obj)
    return obj


def test_add_field(form_pdf):
    form = form_pdf.acroform
    obj = new_text_field(form_pdf, "extra", "added")
    form.add_field(AcroFormField(obj))
    assert obj.objgen[0] in top_level_numbers(form_pdf)
    assert objgens(form.get_fields_with_qualified_name("extra")) == [obj.objgen]
    with pytest.raises(TypeError):
        form.add_field(obj)
    # A field of another document is refused, by add_field and by
    # add_and_rename_fields alike, and /Fields stays as it was.
    other = open_bytes(make_pdf(FORM_OBJECTS))
    before = top_level_numbers(form_pdf)
    with pytest.raises(_core.ForeignObjectError):
        form.add_field(field(other, 72))
    with pytest.raises(_core.ForeignObjectError):
        form.add_and_rename_fields(_core._ObjectList([other.get_object(72, 0)]))
    assert top_level_numbers(form_pdf) == before
    assert all(f.is_owned_by(form_pdf) for f in form_pdf.Root.AcroForm.Fields)


def text_field_dictionary(title):
    return dictionary({"/FT": name("/Tx"), "/T": string(title)})


def direct_field_of(other):
    return other.make_indirect(dictionary({"/F": text_field_dictionary("theirs")})).F


def indirect_field_of(other):
    return other.make_indirect(text_field_dictionary("theirs"))


@pytest.mark.parametrize("make", [direct_field_of, indirect_field_of], ids=["direct", "indirect"])
@pytest.mark.parametrize(
    "add",
    [
        lambda form, obj: form.add_field(AcroFormField(obj)),
        lambda form, obj: form.add_and_rename_fields(_core._ObjectList([obj])),
    ],
    ids=["add_field", "add_and_rename_fields"],
)
def test_fields_of_another_document_are_refused_by_a_document_without_form(make, add):
    # With no /Fields array yet, qpdf itself would take the field as it is,
    # and the document would share the other's object.
    pdf = _core.Pdf.new()
    other = _core.Pdf.new()
    obj = make(other)
    before = saved(pdf)
    with pytest.raises(_core.ForeignObjectError):
        add(AcroForm(pdf), obj)
    assert saved(pdf) == before
    # A free field is taken and becomes the document's own.
    free = text_field_dictionary("mine")
    add(AcroForm(pdf), free)
    assert free.is_owned_by(pdf)
    assert pdf.Root.AcroForm.Fields[0].T == "mine"


def test_add_and_rename_fields(form_pdf):
    form = form_pdf.acroform
    clash = new_text_field(form_pdf, "twin", "three")
    fresh = new_text_field(form_pdf, "single", "four")
    given = _core._ObjectList([clash, fresh])
    form.add_and_rename_fields(given)
    assert len(given) == 2
    assert clash.objgen[0] in top_level_numbers(form_pdf)
    assert fresh.objgen[0] in top_level_numbers(form_pdf)
    # The clashing field took a new name; the two old twins keep theirs.
    assert AcroFormField(clash).fully_qualified_name != "twin"
    assert objgens(form.get_fields_with_qualified_name("twin")) == [(71, 0), (72, 0)]
    assert objgens(form.get_fields_with_qualified_name("single")) == [fresh.objgen]
    with pytest.raises(TypeError):
        form.add_and_rename_fields([field(form_pdf, 71)])


def test_transform_annotations_identity(form_pdf):
    form = form_pdf.acroform
    old = array([form_pdf.get_object(20, 0), form_pdf.get_object(32, 0)])
    result = form.transform_annotations(old)
    assert type(result) is tuple and len(result) == 3
    new_annots, new_fields, old_fields = result
    assert type(new_annots) is _core._ObjectList and type(new_fields) is _core._ObjectList
    assert len(new_annots) == 2
    assert [list(a.Rect) for a in new_annots] == [[0, 0, 20, 20]] * 2
    # New objects of this document, not the old ones.
    assert all(a.is_indirect and a.objgen not in ((20, 0), (32, 0)) for a in new_annots)
    assert all(a.is_owned_by(form_pdf) for a in new_annots)
    assert old_fields == [(20, 0), (30, 0)]
    assert all(type(og) is tuple and all(type(n) is int for n in og) for og in old_fields)
    assert len(new_fields) == 2


def test_transform_annotations_from_its_own_document(form_pdf):
    form = form_pdf.acroform
    old = form_pdf.Root.Pages.Kids[0].Annots
    # Naming the form's own document, without its form, once crashed in qpdf.
    same = form.transform_annotations(old, from_qpdf=form_pdf)
    plain = form.transform_annotations(old)
    assert [len(same[0]), len(same[1])] == [len(plain[0]), len(plain[1])] == [15, 12]
    assert same[2] == plain[2] and (10, 0) in same[2] and (30, 0) in same[2]
    assert form.transform_annotations(old, from_qpdf=form_pdf, from_acroform=form)[2] == plain[2]


def test_transform_annotations_with_matrix(form_pdf):
    form = form_pdf.acroform
    old = array([form_pdf.get_object(50, 0)])
    new_annots, _, _ = form.transform_annotations(old, _core.Matrix(2, 0, 0, 2, 10, 0))
    assert list(new_annots[0].Rect) == [210, 1000, 610, 1040]
    new_annots, _, _ = form.transform_annotations(old, matrix=None)
    assert list(new_annots[0].Rect) == [100, 500, 300, 520]
    with pytest.raises(TypeError):
        form.transform_annotations(None)
    with pytest.raises(TypeError):
        form.transform_annotations(old, (2, 0, 0, 2, 0, 0))


def test_transform_annotations_of_no_field(form_pdf):
    form = form_pdf.acroform
    new_annots, new_fields, old_fields = form.transform_annotations(
        array([form_pdf.get_object(95, 0)]))
    assert len(new_annots) == 1 and len(new_fields) == 0 and old_fields == []


def test_transform_annotations_from_another_document(form_pdf):
    target = open_bytes(make_pdf(FORM_OBJECTS))
    form = target.acroform
    old = form_pdf.Root.Pages.Kids[0].Annots
    new_annots, new_fields, old_fields = form.transform_annotations(
        old, from_qpdf=form_pdf, from_acroform=form_pdf.acroform)
    assert len(new_annots) == len(old)
    assert all(a.is_owned_by(target) for a in new_annots)
    assert all(f.is_owned_by(target) for f in new_fields)
    # Fields are copied over; qpdf lists old fields only within one document.
    assert len(new_fields) == 12 and old_fields == []
    with pytest.raises(TypeError):
        form.transform_annotations(old, from_qpdf=form_pdf.acroform)


def test_validate(form_pdf):
    form = form_pdf.acroform
    if os.environ.get("ZORV_QPDF_FORM_VALIDATE") == "1":
        form.validate()
        form.validate(repair=False)
    else:
        # This qpdf cannot validate forms; saying so beats a silent success.
        with pytest.raises(NotImplementedError, match="validate"):
            form.validate()
    with pytest.raises(TypeError):
        form.validate(1)


def test_disable_digital_signatures():
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 5 0 R 6 0 R ] /SigFlags 3 >> >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Annots [ 5 0 R 6 0 R ] >>",
        5: b"<< /Type /Annot /Subtype /Widget /Rect [ 0 0 10 10 ] /FT /Sig /T (signature)"
        b" /V << /Type /Sig /Filter /Adobe.PPKLite >> >>",
        6: b"<< /Type /Annot /Subtype /Widget /Rect [ 0 0 10 10 ] /FT /Tx /T (text) >>",
    }
    pdf = open_bytes(make_pdf(objects))
    form = pdf.acroform
    form.disable_digital_signatures()
    assert pdf.Root.AcroForm.get("/SigFlags", 0) == 0
    assert top_level_numbers(pdf) == [6]
    assert [f.fully_qualified_name for f in form.fields] == ["text"]


def test_generate_appearances_if_needed(form_pdf):
    form = form_pdf.acroform
    last = field(form_pdf, 12)
    last.value_as_string = "Fresh"
    assert form.needs_appearances
    form.generate_appearances_if_needed()
    assert not form.needs_appearances
    assert b"(Fresh) Tj" in last.obj.AP.N.read_bytes()


def test_invalidate_cache(form_pdf):
    form = form_pdf.acroform
    assert form.get_fields_with_qualified_name("late") == []
    new_text_field(form_pdf, "late", "v")
    form_pdf.Root.AcroForm.Fields.append(form_pdf.Root.Pages.Kids[0].Annots[-1])
    # The cache still holds the old form until it is dropped.
    assert form.get_fields_with_qualified_name("late") == []
    form.invalidate_cache()
    assert len(form.get_fields_with_qualified_name("late")) == 1


@pytest.mark.parametrize("make", [AcroForm, lambda pdf: pdf.acroform],
                         ids=["constructor", "property"])
def test_form_keeps_its_document_alive(make):
    pdf = open_bytes(make_pdf(FORM_OBJECTS))
    form = make(pdf)
    # A field alone would not keep the document (see above): it shows whether
    # the document is still there.
    probe = field(pdf, 12)
    del pdf
    gc.collect()
    assert probe.partial_name == "last"
    assert len(form.fields) == 14
    assert objgens(form.get_fields_with_qualified_name("person.last")) == [(12, 0)]
    form.needs_appearances = True
    assert form.needs_appearances
    del form
    gc.collect()
    with pytest.raises(_core.DeletedObjectError):
        probe.partial_name


@pytest.mark.parametrize("call", [
    lambda form, f: form.fields,
    lambda form, f: form.needs_appearances,
    lambda form, f: f.value_as_string,
    lambda form, f: f.set_value("waited"),
], ids=["fields", "needs_appearances", "value_as_string", "set_value"])
def test_members_wait_for_the_document_lock(call):
    pdf = open_bytes(make_pdf(FORM_OBJECTS))
    form, f = pdf.acroform, field(pdf, 12)
    assert_waits_for_lock(pdf, lambda: call(form, f))


def refused_value(f, value):
    with pytest.raises(_core.ForeignObjectError):
        f.value = value


# Each case prepares its arguments, then gives the call to make.
def wait_cases():
    def annotations_for_field(form, other):
        f = field(other, 12)
        return lambda: form.get_annotations_for_field(f)

    def field_for_annotation(form, other):
        annot = Annotation(other.get_object(12, 0))
        return lambda: form.get_field_for_annotation(annot)

    def widgets_for_page(form, other):
        page = _core.Page(other.Root.Pages.Kids[0])
        return lambda: form.get_widget_annotations_for_page(page)

    def fields_for_page(form, other):
        page = _core.Page(other.Root.Pages.Kids[0])
        return lambda: form.get_form_fields_for_page(page)

    def transform_from_qpdf(form, other):
        annots = other.Root.Pages.Kids[0].Annots
        return lambda: form.transform_annotations(annots, from_qpdf=other)

    def transform_from_acroform(form, other):
        source = other.acroform
        return lambda: form.transform_annotations(array([]), from_qpdf=other,
                                                  from_acroform=source)

    def generate_appearance(form, other):
        f, annot = field(other, 12), Annotation(other.get_object(12, 0))
        return lambda: f.generate_appearance(annot)

    def value(form, other):
        f, foreign = form.fields[1], other.make_indirect(string("x"))
        return lambda: refused_value(f, foreign)

    return [annotations_for_field, field_for_annotation, widgets_for_page, fields_for_page,
            transform_from_qpdf, transform_from_acroform, generate_appearance, value]


@pytest.mark.parametrize("case", wait_cases(), ids=lambda case: case.__name__)
def test_members_wait_for_the_documents_of_their_arguments(case):
    # The form's document is free; the call must still wait for the document
    # of its argument, which another thread holds.
    pdf, other = open_bytes(make_pdf(FORM_OBJECTS)), open_bytes(make_pdf(FORM_OBJECTS))
    call = case(pdf.acroform, other)
    assert_waits_for_lock(other, call)


# --- Forms as real documents -------------------------------------------------

def build_form():
    """A one-page form with text, check-box, radio and choice fields."""
    pdf = _core.Pdf.new()
    helv = pdf.make_indirect(dictionary({
        "/Type": name("/Font"), "/Subtype": name("/Type1"), "/BaseFont": name("/Helvetica"),
        "/Encoding": name("/WinAnsiEncoding")}))
    pdf._add_page(pdf.make_indirect(dictionary({
        "/Type": name("/Page"), "/MediaBox": array([0, 0, 612, 792]),
        "/Contents": pdf.make_indirect(_core._new_stream(pdf, b"")),
        "/Resources": dictionary({})})))
    page = pdf.Root.Pages.Kids[0]

    def appearance(content):
        stream = pdf.make_indirect(_core._new_stream(pdf, content))
        stream.Type, stream.Subtype, stream.BBox = name("/XObject"), name("/Form"), array([0, 0, 20, 20])
        return stream

    on, off = appearance(b"0 0 1 rg 0 0 20 20 re f"), appearance(b"")

    def widget(rect, **entries):
        d = {"/Type": name("/Annot"), "/Subtype": name("/Widget"), "/Rect": array(rect),
             "/P": page, "/F": 4}
        d.update({"/" + k: v for k, v in entries.items()})
        return pdf.make_indirect(dictionary(d))

    text = widget([100, 700, 300, 720], FT=name("/Tx"), T=string("name"),
                  DA=string("/Helv 12 Tf 0 g"), V=string(""))
    check = widget([100, 650, 120, 670], FT=name("/Btn"), T=string("agree"), V=name("/Off"),
                   AS=name("/Off"), AP=dictionary({"/N": dictionary({"/Yes": on, "/Off": off})}))
    radio = pdf.make_indirect(dictionary({
        "/FT": name("/Btn"), "/T": string("colour"), "/V": name("/Off"), "/Kids": array([]),
        "/Ff": int(FormFieldFlag.btn_radio | FormFieldFlag.btn_no_toggle_off)}))
    for i, state in enumerate(["/Red", "/Green"]):
        radio.Kids.append(widget([100 + 30 * i, 600, 120 + 30 * i, 620], Parent=radio,
                                 AS=name("/Off"),
                                 AP=dictionary({"/N": dictionary({state: on, "/Off": off})})))
    choice = widget([100, 550, 300, 570], FT=name("/Ch"), T=string("size"),
                    Ff=int(FormFieldFlag.ch_combo), Opt=array([string("small"), string("large")]),
                    DA=string("/Helv 10 Tf 0 g"), V=string("small"))
    page.Annots = array([text, check, radio.Kids[0], radio.Kids[1], choice])
    pdf.Root.AcroForm = dictionary({
        "/Fields": array([text, check, radio, choice]), "/DA": string("/Helv 0 Tf 0 g"),
        "/DR": dictionary({"/Font": dictionary({"/Helv": helv})})})
    return pdf


def fill_and_save(pdf, path):
    """Fills every kind of field the way a user would, then saves."""
    form = pdf.acroform
    by_name = {}
    for f in form.fields:
        by_name.setdefault(f.fully_qualified_name, []).append(f)
    by_name["name"][0].value_as_string = "Ada"
    by_name["agree"][0].value = name("/Yes")
    if "colour" in by_name:
        by_name["colour"][0].parent.set_value(name("/Green"))
    if "size" in by_name:
        by_name["size"][0].value_as_string = "large"
    assert form.needs_appearances
    form.generate_appearances_if_needed()
    assert not form.needs_appearances
    path.write_bytes(saved(pdf))


def qpdf_values(qpdf_exe, path):
    return {f["fullname"]: (f["value"], f["annotation"]["appearancestate"])
            for f in qpdf_form_json(qpdf_exe, path)["fields"]}


def test_module_built_form_filled_and_saved(qpdf_exe, tmp_path):
    pdf = build_form()
    form = pdf.acroform
    kinds = [(f.fully_qualified_name, f.is_text, f.is_checkbox, f.is_radio_button, f.is_choice)
             for f in form.fields]
    assert kinds == [("name", True, False, False, False), ("agree", False, True, False, False),
                     ("colour", False, False, True, False), ("colour", False, False, True, False),
                     ("size", False, False, False, True)]
    out = tmp_path / "filled.pdf"
    fill_and_save(pdf, out)
    qpdf_check(qpdf_exe, out)
    data = qpdf_form_json(qpdf_exe, out)
    assert data["hasacroform"] and not data["needappearances"]
    values = [(f["fullname"], f["value"], f["annotation"]["appearancestate"])
              for f in data["fields"]]
    assert values == [("name", "u:Ada", ""), ("agree", "/Yes", "/Yes"),
                      ("colour", "/Green", "/Off"), ("colour", "/Green", "/Green"),
                      ("size", "u:large", "")]

    again = _core.Pdf._open(io.BytesIO(out.read_bytes()))
    form = again.acroform
    text, = form.get_fields_with_qualified_name("name")
    choice, = form.get_fields_with_qualified_name("size")
    assert text.value_as_string == "Ada"
    assert form.get_fields_with_qualified_name("agree")[0].is_checked
    assert b"(Ada) Tj" in Annotation(text.obj).appearance_dict.N.read_bytes()
    assert b"(large) Tj" in Annotation(choice.obj).appearance_dict.N.read_bytes()


def test_module_built_form_renamed_and_pruned(qpdf_exe, tmp_path):
    pdf = build_form()
    form = pdf.acroform
    agree = form.get_fields_with_qualified_name("agree")[0]
    form.set_field_name(agree, "consent")
    size = form.get_fields_with_qualified_name("size")
    form.remove_fields(size)
    # Removing a field leaves its widget: take it off the page as well.
    annots = pdf.Root.Pages.Kids[0].Annots
    annots.remove(size[0].obj)
    assert pdf._count_orphaned_widgets() == 0
    out = tmp_path / "pruned.pdf"
    out.write_bytes(saved(pdf))
    qpdf_check(qpdf_exe, out)
    # qpdf reads it without a warning (it exits 3 on one).
    names = [f["fullname"] for f in qpdf_form_json(qpdf_exe, out)["fields"]]
    assert names == ["name", "consent", "colour", "colour"]


GS_FORM = b"""%!PS
/Helvetica findfont 12 scalefont setfont
72 720 moveto (Name:) show 72 680 moveto (Agree:) show
[ /_objdef {onap} /type /stream /OBJ pdfmark
[ {onap} (0 0 1 rg 0 0 20 20 re f) /PUT pdfmark
[ {onap} << /Type /XObject /Subtype /Form /BBox [0 0 20 20] >> /PUT pdfmark
[ /_objdef {helv} /type /dict /OBJ pdfmark
[ {helv} << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /PUT pdfmark
[ /_objdef {wname} /Subtype /Widget /Rect [150 710 350 730] /FT /Tx /T (name) /V (Grace)
  /DA (/Helv 12 Tf 0 g) /F 4 /ANN pdfmark
[ /_objdef {wagree} /Subtype /Widget /Rect [150 670 170 690] /FT /Btn /T (agree) /V /Off
  /AS /Off /F 4 /AP << /N << /Yes {onap} >> >> /ANN pdfmark
[ {Catalog} << /AcroForm << /Fields [ {wname} {wagree} ] /DA (/Helv 0 Tf 0 g)
  /DR << /Font << /Helv {helv} >> >> >> >> /PUT pdfmark
showpage
"""


@pytest.fixture(name="gs_form")
def gs_form_fixture(gs_exe, tmp_path):
    return run_ghostscript(gs_exe, tmp_path, GS_FORM)


def test_ghostscript_form(gs_form, qpdf_exe, tmp_path):
    pdf = _core.Pdf._open(io.BytesIO(gs_form.read_bytes()))
    form = pdf.acroform
    assert form.exists
    fields = form.fields
    assert [(f.fully_qualified_name, f.field_type) for f in fields] == [("name", "/Tx"),
                                                                        ("agree", "/Btn")]
    assert fields[0].value_as_string == "Grace" and not fields[1].is_checked
    assert [objgens(form.get_annotations_for_field(f)) for f in fields] == [
        [f.obj.objgen] for f in fields]
    out = tmp_path / "filled.pdf"
    fill_and_save(pdf, out)
    qpdf_check(qpdf_exe, out)
    assert qpdf_values(qpdf_exe, out) == {"name": ("u:Ada", ""), "agree": ("/Yes", "/Yes")}


# --- Pages -----------------------------------------------------------------

WIDGETS_ON_PAGE = [11, 12, 20, 21, 22, 23, 32, 33, 40, 50, 60, 70, 71, 72]


def test_widgets_and_fields_of_a_page(form_pdf):
    form = form_pdf.acroform
    page = _core.Page(form_pdf.Root.Pages.Kids[0])
    widgets = form.get_widget_annotations_for_page(page)
    assert all(type(w) is Annotation for w in widgets)
    # The text annotation (95) is no widget.
    assert [og[0] for og in objgens(widgets)] == WIDGETS_ON_PAGE
    fields = form.get_form_fields_for_page(page)
    assert all(type(f) is AcroFormField for f in fields)
    # Each widget's top-level field, once.
    assert sorted(og[0] for og in objgens(fields)) == [10, 20, 21, 22, 23, 30, 40, 50, 60, 70,
                                                        71, 72]
    with pytest.raises(TypeError):
        form.get_widget_annotations_for_page(form_pdf.Root.Pages.Kids[0])
    bare = _core.Pdf.new()
    bare._add_page(bare.make_indirect(dictionary({"/Type": name("/Page"),
                                                  "/MediaBox": array([0, 0, 10, 10])})))
    assert bare.acroform.get_widget_annotations_for_page(_core.Page(bare.Root.Pages.Kids[0])) == []


def copy_first_page(source, target):
    """Appends a copy of the first page of source to target through the page list."""
    target.pages.append(source.pages[0])
    return target.pages[-1], source.pages[0]


def test_fix_copied_annotations_between_documents(form_pdf, qpdf_exe, tmp_path):
    target = build_form()
    before = len(target.acroform.fields)
    to_page, from_page = copy_first_page(form_pdf, target)
    added = target.acroform.fix_copied_annotations(to_page, from_page, form_pdf.acroform)
    assert added and all(type(f) is AcroFormField for f in added)
    assert all(f.obj.is_owned_by(target) for f in added)
    assert objgens(added) == sorted(objgens(added))
    form = target.acroform
    assert len(form.fields) == before + len(WIDGETS_ON_PAGE)
    # The copied page's widgets are its own, and the clashing names were changed.
    assert all(w.obj.is_owned_by(target) for w in form.get_widget_annotations_for_page(to_page))
    assert len(form.get_fields_with_qualified_name("size")) == 1
    assert len(form.get_fields_with_qualified_name("person.last")) == 1
    out = tmp_path / "merged.pdf"
    out.write_bytes(saved(target))
    qpdf_check(qpdf_exe, out)
    listed = qpdf_form_json(qpdf_exe, out)["fields"]
    assert len(listed) == before + len(WIDGETS_ON_PAGE)
    assert sorted(f["pageposfrom1"] for f in listed) == [1] * before + [2] * len(WIDGETS_ON_PAGE)
    # The source is as it was.
    assert len(form_pdf.acroform.fields) == len(WIDGETS_ON_PAGE)


def test_fix_copied_annotations_without_fields():
    source = open_bytes(make_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] /Annots [ 4 0 R ] >>",
        4: b"<< /Type /Annot /Subtype /Text /Rect [ 0 0 5 5 ] >>",
    }))
    target = build_form()
    to_page, from_page = copy_first_page(source, target)
    assert target.acroform.fix_copied_annotations(to_page, from_page, source.acroform) == []
    annots = to_page.obj.Annots
    assert len(annots) == 1 and annots[0].is_owned_by(target)
    with pytest.raises(TypeError):
        target.acroform.fix_copied_annotations(to_page, from_page, source)


def test_copy_methods_refuse_mismatched_documents(form_pdf):
    target, third = build_form(), build_form()
    to_page, from_page = copy_first_page(form_pdf, target)
    form = target.acroform
    before = len(form.fields)
    # A source form of a third document would have its fields copied.
    with pytest.raises(ValueError, match="from_acroform must be the form of from_page"):
        form.fix_copied_annotations(to_page, from_page, third.acroform)
    # A receiving page of another document would be given this one's objects.
    third_annots = [a.objgen for a in third.Root.Pages.Kids[0].Annots]
    with pytest.raises(_core.ForeignObjectError, match="to_page"):
        form.fix_copied_annotations(third.pages[0], from_page, form_pdf.acroform)
    assert [a.objgen for a in third.Root.Pages.Kids[0].Annots] == third_annots
    saved(third)
    assert len(target.acroform.fields) == before
    old = form_pdf.Root.Pages.Kids[0].Annots
    own = target.Root.Pages.Kids[0].Annots
    for source, source_form in [(form_pdf, third.acroform), (target, form_pdf.acroform),
                                (None, form_pdf.acroform)]:
        with pytest.raises(ValueError, match="from_acroform must be the form of from_qpdf"):
            form.transform_annotations(old, from_qpdf=source, from_acroform=source_form)
    # Annotations of a document other than the source: qpdf would read them as
    # the source's objects of the same numbers.
    mixed = array([own[0], form_pdf.get_object(20, 0)])
    for annots, source in [(old, None), (mixed, None), (own, form_pdf), (mixed, target)]:
        with pytest.raises(_core.ForeignObjectError, match="old_annots"):
            form.transform_annotations(annots, from_qpdf=source)
    # The matching form still works.
    assert len(form.fix_copied_annotations(to_page, from_page, form_pdf.acroform)) == 12
