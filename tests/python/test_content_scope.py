"""_ContentScopeWalk: the content streams below pages, each with the resources
its names resolve against, each (scope, resources) pair reported once per
walker."""

import enum
import io

import pytest

from conftest import make_pdf, run_ghostscript, stream_object
from vexopdf import _core
from vexopdf._core import ObjectSet, Page, _ContentScopeKind as Kind, _ContentScopeWalk

ALL = 63
FORM = b"/Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ] "


def form(extra=b""):
    return stream_object(b"0 0 m", FORM + extra)


def tiling(extra=b""):
    return stream_object(b"0 0 5 5 re f", b"/PatternType 1 /PaintType 1 /TilingType 1"
                         b" /BBox [ 0 0 10 10 ] /XStep 10 /YStep 10 " + extra)


def document(objects, pages=(3,)):
    """Catalog 1, page tree 2 over the given pages, and the objects."""
    kids = b" ".join(b"%d 0 R" % n for n in pages)
    base = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ %s ] /Count %d >>" % (kids, len(pages)),
    }
    base.update(objects)
    return _core.Pdf._open(io.BytesIO(make_pdf(base)), inherit_page_attributes=False)


def page(number, resources=b"", extra=b""):
    res = b" /Resources %s" % resources if resources else b""
    return b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ]%s %s>>" % (res, extra)


def summary(entries):
    """(kind name, scope number, resources number or None) of each entry."""
    out = []
    for kind, scope, res in entries:
        assert type(kind) is Kind
        out.append((kind.name, scope.objgen[0], None if res is None else res.objgen[0]))
    return out


def walk(pdf, number, kinds=ALL, walker=None):
    walker = walker or _ContentScopeWalk()
    return summary(walker.walk(Page(pdf.get_object(number, 0)), kinds))


def test_kind_is_an_int_flag():
    assert issubclass(Kind, enum.IntFlag)
    assert [(k.name, int(k)) for k in Kind] == [
        ("page", 1), ("form", 2), ("appearance", 4), ("pattern", 8), ("glyph", 16), ("softmask", 32)]
    assert Kind.page | Kind.form == 3
    assert isinstance(Kind.glyph, int)


class TestFormsAndPages:
    def test_two_forms_with_own_resources(self):
        pdf = document({
            3: page(3, b"5 0 R"),
            5: b"<< /XObject << /F2 7 0 R /F1 6 0 R /Im 10 0 R >> >>",
            6: form(b"/Resources 8 0 R"),
            7: form(b"/Resources 9 0 R"),
            8: b"<< >>",
            9: b"<< >>",
            10: stream_object(b"\x00", b"/Type /XObject /Subtype /Image /Width 1 /Height 1 "),
        })
        walker = _ContentScopeWalk()
        assert walk(pdf, 3, ALL, walker) == [("page", 3, 5), ("form", 6, 8), ("form", 7, 9)]
        # A second walk of the same page finds nothing new.
        assert walk(pdf, 3, ALL, walker) == []

    def test_direct_page_resources_and_kinds_as_flags(self):
        pdf = document({3: page(3, b"<< /XObject << /F 6 0 R >> >>"), 6: form()})
        page_obj = pdf.get_object(3, 0)
        entries = _ContentScopeWalk().walk(Page(page_obj), Kind.page | Kind.form)
        assert [(k, s.objgen) for k, s, _ in entries] == [(Kind.page, (3, 0)), (Kind.form, (6, 0))]
        # The form takes the page's own (direct) resources dictionary.
        resources = ObjectSet([page_obj.Resources])
        assert entries[0][2] in resources and entries[1][2] in resources

    def test_page_without_resources(self):
        pdf = document({3: page(3)})
        assert walk(pdf, 3) == [("page", 3, None)]

    def test_resources_inherited_through_the_page_tree(self):
        pdf = document({
            2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Resources 5 0 R >>",
            3: page(3),
            5: b"<< /XObject << /F 6 0 R >> >>",
            6: form(),
        })
        assert walk(pdf, 3) == [("page", 3, 5), ("form", 6, 5)]

    def test_page_tree_loop(self):
        # Inheritance through /Parent ends at a loop of parents.
        pdf = document({
            3: b"<< /Type /Page /Parent 4 0 R >>",
            4: b"<< /Type /Pages /Parent 5 0 R >>",
            5: b"<< /Type /Pages /Parent 4 0 R >>",
        })
        assert walk(pdf, 3) == [("page", 3, None)]

    def test_stream_root_that_is_not_a_form(self):
        # An image stream is no page: its dictionary is neither searched for
        # resources nor for annotations.
        pdf = document({
            3: page(3),
            6: stream_object(b"\x00", b"/Subtype /Image /Resources << /XObject << /F 7 0 R >> >>"
                             b" /Annots [ 8 0 R ] "),
            7: form(),
            8: b"<< /AP << /N 9 0 R >> >>",
            9: form(),
        })
        assert walk(pdf, 6) == [("page", 6, None)]
        assert pdf.get_warnings() == []

    # A form without resources is reported once for each page whose
    # resources it takes; with resources of its own only the first time.
    @pytest.mark.parametrize("form_extra, second_page", [
        (b"", [("page", 4, 11), ("form", 7, 11)]),
        (b"/Resources 8 0 R", [("page", 4, 11)]),
    ])
    def test_form_shared_by_two_pages(self, form_extra, second_page):
        pdf = document({
            3: page(3, b"10 0 R"),
            4: page(4, b"11 0 R"),
            10: b"<< /XObject << /F 7 0 R >> >>",
            11: b"<< /XObject << /G 7 0 R >> >>",
            7: form(form_extra),
            8: b"<< >>",
        }, pages=(3, 4))
        walker = _ContentScopeWalk()
        first = walk(pdf, 3, ALL, walker)
        assert first == [("page", 3, 10), ("form", 7, 8 if form_extra else 10)]
        assert walk(pdf, 4, ALL, walker) == second_page
        assert walk(pdf, 3, ALL, walker) == []

    def test_pages_sharing_one_resources_dictionary(self):
        pdf = document({
            3: page(3, b"10 0 R"),
            4: page(4, b"10 0 R"),
            10: b"<< /XObject << /F 7 0 R >> >>",
            7: form(),
        }, pages=(3, 4))
        walker = _ContentScopeWalk()
        assert walk(pdf, 3, ALL, walker) == [("page", 3, 10), ("form", 7, 10)]
        assert walk(pdf, 4, ALL, walker) == [("page", 4, 10)]

    def test_inheriting_form_below_a_form_with_resources(self):
        # F1 has resources of its own that name F2, which has none: F2 takes
        # the resources of whichever page is walked, so F1's resources are
        # scanned again under the second page.
        pdf = document({
            3: page(3, b"10 0 R"),
            4: page(4, b"11 0 R"),
            10: b"<< /XObject << /A 6 0 R >> >>",
            11: b"<< /XObject << /B 6 0 R >> >>",
            6: form(b"/Resources 8 0 R"),
            8: b"<< /XObject << /Inner 7 0 R >> >>",
            7: form(),
        }, pages=(3, 4))
        walker = _ContentScopeWalk()
        assert walk(pdf, 3, ALL, walker) == [("page", 3, 10), ("form", 6, 8), ("form", 7, 10)]
        assert walk(pdf, 4, ALL, walker) == [("page", 4, 11), ("form", 7, 11)]

    def test_mask_records_what_it_does_not_report(self):
        pdf = document({
            3: page(3, b"5 0 R"),
            5: b"<< /XObject << /F 6 0 R >> >>",
            6: form(b"/Resources 8 0 R"),
            8: b"<< >>",
        })
        walker = _ContentScopeWalk()
        assert walk(pdf, 3, Kind.form, walker) == [("form", 6, 8)]
        assert walk(pdf, 3, Kind.page, walker) == []
        assert walk(pdf, 3, ALL, walker) == []
        assert walk(pdf, 3, 0) == []

    @pytest.mark.parametrize("objects, expected", [
        # A form naming itself through its own resources.
        ({5: b"<< /XObject << /F 6 0 R >> >>", 6: form(b"/Resources 7 0 R"),
          7: b"<< /XObject << /Self 6 0 R >> >>"},
         [("page", 3, 5), ("form", 6, 7)]),
        # A form without resources: the page's resources name it again.
        ({5: b"<< /XObject << /F 6 0 R >> >>", 6: form()},
         [("page", 3, 5), ("form", 6, 5)]),
        # Two forms naming each other through direct resources (number 0).
        ({5: b"<< /XObject << /F 6 0 R >> >>", 6: form(b"/Resources << /XObject << /G 8 0 R >> >>"),
          8: form(b"/Resources << /XObject << /F 6 0 R >> >>")},
         [("page", 3, 5), ("form", 6, 0), ("form", 8, 0)]),
    ])
    def test_cycles_end(self, objects, expected):
        objects[3] = page(3, b"5 0 R")
        pdf = document(objects)
        assert walk(pdf, 3) == expected

    def test_form_as_xobject_and_as_soft_mask(self):
        # 6 is named as an XObject by the page's resources, and as a soft
        # mask group by the resources of form 7: one entry, the first kind.
        pdf = document({
            3: page(3, b"5 0 R"),
            5: b"<< /XObject << /A 6 0 R /B 7 0 R >> >>",
            6: form(b"/Resources 9 0 R"),
            7: form(b"/Resources 8 0 R"),
            8: b"<< /ExtGState << /GS << /SMask << /S /Luminosity /G 6 0 R >> >> >> >>",
            9: b"<< >>",
        })
        assert walk(pdf, 3) == [("page", 3, 5), ("form", 6, 9), ("form", 7, 8)]

    def test_root_that_is_not_a_page(self):
        pdf = document({
            3: page(3, b"5 0 R"),
            5: b"<< /XObject << /F 6 0 R >> >>",
            # A form root: its annotations are not looked at, and a nested
            # form without resources has none to inherit.
            6: form(b"/Resources 8 0 R /Annots [ 12 0 R ]"),
            8: b"<< /XObject << /Inner 7 0 R >> >>",
            7: form(),
            12: b"<< /Subtype /Widget /AP << /N 13 0 R >> >>",
            13: stream_object(b"", b"/Subtype /Form /BBox [ 0 0 1 1 ] "),
            14: b"[ 1 2 ]",
        })
        walker = _ContentScopeWalk()
        assert walk(pdf, 6, ALL, walker) == [("form", 6, 8), ("form", 7, None)]
        assert walk(pdf, 14, ALL, walker) == []
        assert summary(walker.walk(Page(_core._new_name("/X")), ALL)) == []
        # Walking the page afterwards reports only what is new: the page, and
        # the nested form under the page's resources.
        assert walk(pdf, 3, ALL, walker) == [("page", 3, 5), ("form", 7, 5)]

    def test_walker_outlives_a_document(self):
        import gc

        walker = _ContentScopeWalk()
        objects = {
            3: page(3, b"5 0 R"),
            5: b"<< /XObject << /F 6 0 R >> >>",
            6: form(b"/Resources 8 0 R"),
            8: b"<< >>",
        }
        pdf = document(objects)
        assert len(walk(pdf, 3, ALL, walker)) == 2
        del pdf
        gc.collect()
        # Objects of another document are other objects, even at the same
        # numbers.
        assert walk(document(objects), 3, ALL, walker) == [("page", 3, 5), ("form", 6, 8)]

    def test_arguments(self):
        pdf = document({3: page(3)})
        walker = _ContentScopeWalk()
        page_obj = pdf.get_object(3, 0)
        with pytest.raises(TypeError):
            walker.walk(page_obj, ALL)
        with pytest.raises(TypeError):
            walker.walk(Page(page_obj), -1)
        with pytest.raises(TypeError):
            walker.walk(Page(page_obj), 1 << 32)
        with pytest.raises(TypeError):
            walker.walk(Page(page_obj), "1")
        assert summary(walker.walk(page=Page(page_obj), kinds=1)) == [("page", 3, None)]


class TestOtherScopes:
    def test_tiling_and_shading_patterns(self):
        pdf = document({
            3: page(3, b"5 0 R"),
            5: b"<< /Pattern << /P1 10 0 R /P2 11 0 R /S1 13 0 R /S2 14 0 R /S3 15 0 R >> >>",
            10: tiling(),
            11: tiling(b"/Resources 12 0 R"),
            12: b"<< /XObject << /F 16 0 R >> >>",
            13: b"<< /PatternType 2 /Shading << /ShadingType 2 >> >>",
            14: stream_object(b"", b"/PatternType 2 "),
            15: stream_object(b"", b"/PatternType /One "),
            16: form(),
        })
        # A tiling pattern never takes the page's resources; a form inside
        # a pattern's resources does, as forms always do.
        assert walk(pdf, 3) == [
            ("page", 3, 5), ("pattern", 10, None), ("pattern", 11, 12), ("form", 16, 5)]

    @pytest.mark.parametrize("font_resources, glyph_resources", [
        (b"/Resources 9 0 R", 9),
        (b"", 5),
    ])
    def test_type3_glyphs(self, font_resources, glyph_resources):
        pdf = document({
            3: page(3, b"5 0 R"),
            5: b"<< /Font << /T3 20 0 R /H 23 0 R >> >>",
            9: b"<< >>",
            20: b"<< /Type /Font /Subtype /Type3 /CharProcs << /A 21 0 R /B 22 0 R /N 5 >> %s >>"
            % font_resources,
            21: stream_object(b"0 0 d0"),
            22: stream_object(b"0 0 d0"),
            23: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /CharProcs << /A 21 0 R >> >>",
        })
        assert walk(pdf, 3) == [
            ("page", 3, 5), ("glyph", 21, glyph_resources), ("glyph", 22, glyph_resources)]

    def test_graphics_states(self):
        pdf = document({
            3: page(3, b"5 0 R"),
            5: b"<< /ExtGState << /A 6 0 R /B << /SMask /None >> /C << /Font [ 20 0 R 12 ] >>"
            b" /D << /Font [ ] /SMask << /G 7 0 R >> >> >> >>",
            6: b"<< /SMask << /S /Luminosity /G 30 0 R >> >>",
            7: stream_object(b"", b"/Subtype /Image "),
            20: b"<< /Subtype /Type3 /CharProcs << /A 21 0 R >> >>",
            21: stream_object(b"0 0 d0"),
            30: form(b"/Group << /S /Transparency >> /Resources 31 0 R"),
            31: b"<< >>",
        })
        assert walk(pdf, 3) == [("page", 3, 5), ("softmask", 30, 31), ("glyph", 21, 5)]

    def test_widget_appearances_and_icon(self):
        pdf = document({
            3: page(3, b"5 0 R", b"/Annots [ 40 0 R 50 0 R 60 0 R ]"),
            5: b"<< >>",
            40: b"<< /Subtype /Widget /AP << /N << /On 41 0 R /Off 42 0 R >> /D 45 0 R >>"
            b" /MK << /I 43 0 R /RI 46 0 R /IX 47 0 R >> >>",
            41: form(b"/Resources 44 0 R"),
            42: form(),
            43: form(),
            44: b"<< /XObject << /Inner 48 0 R >> >>",
            45: form(),
            46: form(),
            47: form(),
            48: form(),
            # Not dictionaries, or no /AP: passed over.
            50: b"<< /Subtype /Link /AP 5 /MK (x) >>",
            60: b"[ 1 ]",
        })
        # Appearance streams without resources never take the page's; the
        # form inside an appearance stream's resources does.
        assert walk(pdf, 3) == [
            ("page", 3, 5), ("appearance", 45, None), ("appearance", 42, None),
            ("appearance", 41, 44), ("appearance", 43, None), ("appearance", 46, None),
            ("appearance", 47, None), ("form", 48, 5)]

    def test_annotations_of_a_page_are_looked_at_once_per_pair(self):
        pdf = document({
            3: page(3, b"5 0 R", b"/Annots [ 40 0 R ]"),
            4: page(4, b"6 0 R", b"/Annots [ 40 0 R ]"),
            5: b"<< >>",
            6: b"<< >>",
            40: b"<< /Subtype /Square /AP << /N 41 0 R >> >>",
            41: form(),
        }, pages=(3, 4))
        walker = _ContentScopeWalk()
        assert walk(pdf, 3, Kind.appearance, walker) == [("appearance", 41, None)]
        assert walk(pdf, 4, Kind.appearance, walker) == []


def test_deep_nesting_uses_no_call_depth():
    depth = 5000
    objects = {3: page(3, b"<< /XObject << /X 10 0 R >> >>")}
    for i in range(depth):
        nested = b"/Resources << /XObject << /X %d 0 R >> >>" % (11 + i) if i + 1 < depth else b""
        objects[10 + i] = form(nested)
    pdf = document(objects)
    entries = _ContentScopeWalk().walk(Page(pdf.get_object(3, 0)), ALL)
    assert len(entries) == depth + 1
    assert [s.objgen[0] for _, s, _ in entries[1:]] == list(range(10, 10 + depth))
    assert entries[-1][2] in ObjectSet([pdf.get_object(3, 0).Resources])


# Two pages drawn by ghostscript: a form (drawn on both pages), a Type 3
# font with two glyph procedures and a tiling pattern.
POSTSCRIPT = b"""%!PS
/BoxForm << /FormType 1 /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0]
  /PaintProc { pop 0 0 1 setrgbcolor 10 10 80 80 rectfill
     /Helvetica findfont 10 scalefont setfont 0 setgray 20 50 moveto (in a form) show } >> def
gsave 72 500 translate BoxForm execform grestore
8 dict begin
/FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def
/Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for
Encoding 65 /box put Encoding 66 /tri put
/CharProcs 3 dict def CharProcs begin
/.notdef {} def
/box {0 0 1000 1000 rectfill} def
/tri {0 0 moveto 1000 0 lineto 500 1000 lineto closepath fill} def
end
/BuildGlyph {1000 0 0 0 1000 1000 setcachedevice exch /CharProcs get exch get exec} def
/BuildChar {1 index /Encoding get exch get 1 index /BuildGlyph get exec} def
currentdict end /BoxFont exch definefont pop
/BoxFont findfont 24 scalefont setfont 72 700 moveto (ABAB) show
<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10
   /PaintProc { pop 1 0 0 setrgbcolor 0 0 5 5 rectfill } >> matrix makepattern setpattern
72 300 200 100 rectfill
showpage
0 setgray /Helvetica findfont 12 scalefont setfont 72 100 moveto (Page two) show
gsave 300 400 translate BoxForm execform grestore
showpage
"""


def test_ghostscript_document(gs_exe, tmp_path):
    path = run_ghostscript(gs_exe, tmp_path, POSTSCRIPT)
    pdf = _core.Pdf._open(io.BytesIO(path.read_bytes()))
    pages = list(pdf.pages)
    kids = [p.obj for p in pages]
    assert len(pages) == 2
    walker = _ContentScopeWalk()
    per_page = [walker.walk(p, ALL) for p in pages]
    everything = [e for entries in per_page for e in entries]

    scopes = ObjectSet()
    for kind, scope, _ in everything:
        scopes.add(scope)
    kinds = [k for k, _, _ in everything]
    assert kinds.count(Kind.page) == 2
    assert Kind.form in kinds and Kind.pattern in kinds
    assert per_page[0][0][1] == kids[0] and per_page[1][0][1] == kids[1]

    # Each form XObject of ghostscript's has resources of its own and is
    # reported once although both pages draw it.
    forms = [s for k, s, _ in everything if k == Kind.form]
    assert len(forms) == len(ObjectSet(forms)) >= 1
    for f in forms:
        assert f.Subtype == _core._new_name("/Form")

    # Every glyph procedure of the Type 3 font, and nothing else, as glyphs.
    type3 = [f for f in pdf.get_object(kids[0].objgen).Resources.Font.values()
             if f.Subtype == _core._new_name("/Type3")]
    assert len(type3) == 1
    procs = ObjectSet(type3[0].CharProcs.values())
    glyphs = [s for k, s, _ in everything if k == Kind.glyph]
    assert len(glyphs) == len(procs) >= 2
    assert all(g in procs for g in glyphs)

    # No scope twice: the glyphs take page one's resources, and only page
    # one shows text in the Type 3 font.
    assert len(scopes) == len(everything)
    assert walker.walk(pages[0], ALL) == []
    assert walker.walk(Page(kids[1]), ALL) == []


@pytest.mark.parametrize("cut", [0.3, 0.5, 0.7, 0.9])
def test_damaged_ghostscript_document(gs_exe, tmp_path, cut):
    # Truncated and scrambled copies: every walk ends, with results or with
    # the module's PdfError, never with a crash.
    data = run_ghostscript(gs_exe, tmp_path, POSTSCRIPT).read_bytes()
    at = int(len(data) * cut)
    scrambled = bytearray(data)
    for i in range(at, len(data), 97):
        scrambled[i] = ord("R") if scrambled[i] != ord("R") else ord("0")
    for damaged in (data[:at], bytes(scrambled)):
        try:
            pdf = _core.Pdf._open(io.BytesIO(damaged))
            kids = list(pdf.Root.Pages.Kids)
        except (_core.PdfError, AttributeError, KeyError, TypeError):
            continue  # too damaged to find the pages
        walker = _ContentScopeWalk()
        for kid in kids:
            try:
                walker.walk(Page(kid), ALL)
            except _core.PdfError:
                pass
        try:
            _core._reachable_objects(pdf, [pdf.Root, pdf.trailer])
        except _core.PdfError:
            pass


WALK_WHILE_READING = r"""
import io, threading, time
from conftest import make_pdf, stream_object
from vexopdf import _core

FORM = b"/Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ] "
count = 300
objects = {
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /Resources << /XObject << %s >> >> >>"
    % b" ".join(b"/F%d %d 0 R" % (i, 10 + i) for i in range(count)),
}
for i in range(count):
    objects[10 + i] = stream_object(b"%" + b"padding " * 200, FORM)
data = make_pdf(objects)

reading = threading.Event()
armed = False

class Slow(io.BytesIO):
    # Reads give up the interpreter lock, as a file or socket would.
    def readinto(self, b):
        if armed:
            reading.set()
            time.sleep(0.001)
        return super().readinto(b)

first = _core.Pdf._open(Slow(data), access_mode=_core.AccessMode.stream)
second = _core.Pdf._open(io.BytesIO(data))
first_page = _core.Page(first.get_object(3, 0))
second_page = _core.Page(second.get_object(3, 0))
walker = _core._ContentScopeWalk()
other = []

def walk_second():
    reading.wait()
    other.append(walker.walk(second_page, 63))

t = threading.Thread(target=walk_second, daemon=True)
t.start()
armed = True
mine = walker.walk(first_page, 63)
t.join(60)
print(len(mine), len(other[0]) if other else "stuck")
"""


def test_second_thread_waits_for_a_walk_that_reads_its_file(run_python):
    # The first walk reads its objects through Python while it holds the
    # walker; a second thread that wants the walker must let it go on.
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    result = run_python("import sys; sys.path.insert(0, %r)\n" % here + WALK_WHILE_READING)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["301", "301"]


WALK_FROM_INSIDE_A_READ = r"""
import io
from conftest import make_pdf, page_objects, stream_object
from vexopdf import _core

objects = page_objects(1)
objects[3] = b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources 10 0 R >>"
objects[10] = b"<< /XObject << /F 11 0 R >> >>"
objects[11] = stream_object(b"", b"/Type /XObject /Subtype /Form /BBox [ 0 0 1 1 ]")
data = make_pdf(objects)
walker = _core._ContentScopeWalk()
other = _core.Pdf._open(io.BytesIO(data))
other_page = _core.Page(other.get_object(3, 0))
armed = False

class CallingBack(io.BytesIO):
    # A read that starts another walk with the walker that is reading.
    def readinto(self, b):
        global armed
        if armed:
            armed = False
            try:
                walker.walk(other_page, 63)
            except RuntimeError as e:
                print("inner:", e)
        return super().readinto(b)

pdf = _core.Pdf._open(CallingBack(data), access_mode=_core.AccessMode.stream,
                      inherit_page_attributes=False)
page = _core.Page(pdf.get_object(3, 0))
armed = True
print("outer:", [kind.name for kind, _, _ in walker.walk(page, 63)])
print("after:", [kind.name for kind, _, _ in walker.walk(other_page, 63)])
"""


def test_walk_started_again_from_inside_a_walk(run_python):
    # The same thread asking for the walker it holds would wait for itself.
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    result = run_python("import sys; sys.path.insert(0, %r)\n" % here + WALK_FROM_INSIDE_A_READ)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "inner: this walker is already walking on this thread",
        "outer: ['page', 'form']",
        "after: ['page', 'form']",
    ]
