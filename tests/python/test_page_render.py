"""Page edits seen in pictures: pages rendered by poppler's pdftoppm."""

import io
import shutil
import subprocess

import pytest

from conftest import make_pdf, stream_object
from vexopdf import _core
from vexopdf._core import Page

DARK = 64
LIGHT = 192


@pytest.fixture(name="render")
def render_fixture(tmp_path):
    """Renders the first page of a document at 72 dpi as gray rows."""
    exe = shutil.which("pdftoppm")
    if exe is None:
        pytest.skip("pdftoppm is not installed (scripts/install-deps installs poppler-utils)")
    count = [0]

    def render(pdf):
        count[0] += 1
        source = tmp_path / ("page%d.pdf" % count[0])
        out = io.BytesIO()
        pdf._save(out)
        source.write_bytes(out.getvalue())
        prefix = tmp_path / ("page%d" % count[0])
        subprocess.run([exe, "-gray", "-r", "72", "-f", "1", "-l", "1", "-singlefile",
                        str(source), str(prefix)], check=True, capture_output=True, timeout=60)
        return read_pgm((tmp_path / ("page%d.pgm" % count[0])).read_bytes())

    return render


def read_pgm(data):
    """Rows of gray values of a binary PGM with 8-bit samples."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P5", fields[0]
    width, height, maxval = (int(f) for f in fields[1:])
    assert maxval == 255
    pos += 1  # the single blank after the header
    samples = data[pos:pos + width * height]
    assert len(samples) == width * height
    return [samples[r * width:(r + 1) * width] for r in range(height)]


def mean(rows, left, top, right, bottom):
    """Mean gray of the pixels in columns left..right-1 and rows top..bottom-1."""
    values = [v for row in rows[top:bottom] for v in row[left:right]]
    return sum(values) / len(values)


def page_pdf(contents, page=b""):
    """A white 200 x 100 point page with the given content."""
    return _core.Pdf._open(io.BytesIO(make_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 100 ] /Contents 4 0 R "
        + page + b">>",
        4: stream_object(contents),
    })))


# A black square at the lower left corner of the page.
CORNER_MARK = b"0 g 0 0 20 20 re f"


def test_unrotated_page(render):
    pdf = page_pdf(CORNER_MARK)
    rows = render(pdf)
    assert (len(rows[0]), len(rows)) == (200, 100)
    # PDF's origin is the lower left; the picture's first row is the top.
    assert mean(rows, 2, 82, 18, 98) < DARK
    assert mean(rows, 182, 2, 198, 18) > LIGHT


@pytest.mark.parametrize(
    "angle, corner",
    [
        # Turned clockwise, the lower left corner goes to the top left.
        (90, (2, 2)),
        (180, (182, 2)),
        (270, (82, 182)),
    ],
)
def test_rotated_page(render, angle, corner):
    pdf = page_pdf(CORNER_MARK)
    page = Page(pdf.Root.Pages.Kids[0])
    page.rotation = angle
    rows = render(pdf)
    size = (100, 200) if angle % 180 else (200, 100)
    assert (len(rows[0]), len(rows)) == size
    left, top = corner
    assert mean(rows, left, top, left + 16, top + 16) < DARK
    # Its old place, the picture's lower left, is white now.
    assert mean(rows, 2, len(rows) - 18, 18, len(rows) - 2) > LIGHT


def test_flattened_rotation_renders_alike(render):
    pdf = page_pdf(CORNER_MARK + b" 0 g 120 60 40 20 re f")
    page = Page(pdf.Root.Pages.Kids[0])
    page.rotate(90, relative=True)
    before = render(pdf)
    page.flatten_rotation()
    assert page.rotation == 0
    after = render(pdf)
    assert after == before


def test_appended_content_is_drawn(render):
    pdf = page_pdf(b"")
    page = Page(pdf.Root.Pages.Kids[0])
    assert mean(render(pdf), 0, 0, 200, 100) > 250
    page._contents_add(b"0 g 50 30 100 40 re f")
    rows = render(pdf)
    # The rectangle covers x 50..150 and y 30..70, rows 30..70 from the top.
    assert mean(rows, 55, 35, 145, 65) < DARK
    assert mean(rows, 0, 0, 45, 100) > LIGHT and mean(rows, 155, 0, 200, 100) > LIGHT
    assert mean(rows, 50, 0, 150, 25) > LIGHT and mean(rows, 50, 75, 150, 100) > LIGHT


@pytest.mark.parametrize("prepend, dark", [(False, True), (True, False)])
def test_prepended_content_is_drawn_beneath(render, prepend, dark):
    # The page paints itself white; black added in front is painted over.
    pdf = page_pdf(b"1 g 0 0 200 100 re f")
    page = Page(pdf.Root.Pages.Kids[0])
    page._contents_add(b"0 g 0 0 200 100 re f", prepend=prepend)
    value = mean(render(pdf), 10, 10, 190, 90)
    assert (value < DARK) == dark and (value > LIGHT) == (not dark)


def test_page_placed_as_a_form_on_another_page(render):
    source = page_pdf(CORNER_MARK)
    form_page = Page(source.Root.Pages.Kids[0])
    pdf = page_pdf(b"")
    page = Page(pdf.Root.Pages.Kids[0])
    form = pdf.copy_foreign(form_page.as_form_xobject())
    page.resources.XObject = _core._new_dictionary({"/Fx0": form})
    # Half size, in the upper right quarter.
    page._contents_add(page.calc_form_xobject_placement(
        form, _core._new_name("/Fx0"), _core.Rectangle(100, 50, 200, 100)))
    rows = render(pdf)
    # The corner mark, halved, lands at the lower left of that quarter.
    assert mean(rows, 101, 41, 109, 49) < DARK
    assert mean(rows, 2, 82, 18, 98) > LIGHT
